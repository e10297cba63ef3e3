// BSTRs: their length word, embedded zeros and terminator, the conversions of the library's strings; and
// the thread's error information slot with the references it takes and hands on.
#include "OleAuto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

TEST(OleAutoTest, StringsCarryTheirLengthAndATerminator) {
    const char16_t text[] = u"ab\0cd";
    BSTR s = SysAllocStringLen(text, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(std::memcmp(s, text, 5 * sizeof(char16_t)), 0);
    EXPECT_EQ(s[5], 0);
    // The length word before the first unit holds the bytes.
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(s) - 4, 4);
    EXPECT_EQ(bytes, 10u);
    // A wide form stops at the embedded zero, as a C string would.
    EXPECT_EQ(WideFromBstr(s), L"ab");
    SysFreeString(s);

    BSTR zeros = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(SysStringLen(zeros), 3u);
    EXPECT_EQ(zeros[0] | zeros[1] | zeros[2] | zeros[3], 0);
    SysFreeString(zeros);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(OleAutoTest, ConversionsOfTheLibrarysStrings) {
    struct Case {
        const char* name;
        const wchar_t* text;
        size_t length;
        UINT units;
        std::wstring back;
    } cases[] = {
        {"plain", L"MainBlock", 9, 9, L"MainBlock"},
        {"terminator counted", L"VORN", 5, 5, L"VORN"},
        {"Hebrew", L"\u05D0\u05D1", 2, 2, L"\u05D0\u05D1"},
        {"beyond the basic plane", L"a\U0001F600", 2, 3, L"a\U0001F600"},
        {"empty", L"", 1, 1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BSTR s = BstrFromWide(c.text, c.length);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(SysStringLen(s), c.units);
        EXPECT_EQ(WideFromBstr(s), c.back);
        SysFreeString(s);
    }
    BSTR ansi = BstrFromAnsi("Hebrew");
    EXPECT_EQ(SysStringLen(ansi), 6u);
    EXPECT_EQ(AnsiFromBstr(ansi), "Hebrew");
    SysFreeString(ansi);
    EXPECT_EQ(AnsiFromBstr(nullptr), "");
    EXPECT_EQ(BstrFromAnsi(nullptr), nullptr);
}

class CountedError : public IErrorInfo {
public:
    explicit CountedError(int& alive) : m_alive(alive) { ++m_alive; }
    virtual ~CountedError() { --m_alive; }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT GetDescription(BSTR* d) override {
        *d = SysAllocString(u"engine still busy");
        return S_OK;
    }

private:
    int& m_alive;
    ULONG m_refs = 1;
};

TEST(OleAutoTest, ErrorInformationIsHandedOnOnceAndReleased) {
    int alive = 0;
    IErrorInfo* taken = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
    EXPECT_EQ(taken, nullptr);

    auto* info = new CountedError(alive);
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);
    info->Release(); // the slot holds the only reference now
    EXPECT_EQ(alive, 1);
    ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
    ASSERT_EQ(taken, info);
    BStr d;
    taken->GetDescription(d.Out());
    EXPECT_EQ(WideFromBstr(d.Get()), L"engine still busy");
    taken->Release();
    EXPECT_EQ(alive, 0);
    // Taken once, the slot is empty.
    EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);

    // A new one replaces (and releases) the one held; null clears.
    auto* first = new CountedError(alive);
    auto* second = new CountedError(alive);
    SetErrorInfo(0, first);
    first->Release();
    SetErrorInfo(0, second);
    second->Release();
    EXPECT_EQ(alive, 1);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(alive, 0);

    EXPECT_EQ(GetErrorInfo(0, nullptr), E_POINTER);
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

TEST(OleAutoTest, EachThreadHasItsOwnErrorInformation) {
    int alive = 0;
    auto* info = new CountedError(alive);
    SetErrorInfo(0, info);
    info->Release();
    HRESULT other = S_OK;
    std::thread([&] {
        IErrorInfo* taken = nullptr;
        other = GetErrorInfo(0, &taken);
        // Left on this thread, it is released when the thread ends.
        auto* own = new CountedError(alive);
        SetErrorInfo(0, own);
        own->Release();
    }).join();
    EXPECT_EQ(other, S_FALSE);
    EXPECT_EQ(alive, 1);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(alive, 0);
}

} // namespace
