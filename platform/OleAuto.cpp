// The thread's error information slot and the conversions of the library's strings to and from BSTRs.
#include "OleAuto.h"

#include "AnsiCodePage.h"

#include <cstring>

namespace {

// The slot releases what it still holds when its thread ends.
struct ErrorSlot {
    IErrorInfo* info = nullptr;
    ~ErrorSlot() {
        if (info)
            info->Release();
    }
};

thread_local ErrorSlot t_errorSlot;

} // namespace

extern "C" HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info) {
    if (reserved != 0)
        return E_INVALIDARG;
    if (info)
        info->AddRef();
    IErrorInfo* previous = t_errorSlot.info;
    t_errorSlot.info = info;
    if (previous)
        previous->Release();
    return S_OK;
}

extern "C" HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    *info = t_errorSlot.info;
    t_errorSlot.info = nullptr;
    return *info ? S_OK : S_FALSE;
}

BSTR BstrFromWide(const wchar_t* text, size_t length) {
    std::u16string units;
    size_t i = 0;
    for (; text && i < length && text[i]; ++i) {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        if (c > 0xFFFF && c <= 0x10FFFF) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c);
        }
    }
    // The units past the text (a terminator the caller counted in length) stay 0.
    const size_t total = units.size() + (length - i);
    if (total > 0x7FFFFFFFu)
        return nullptr;
    BSTR s = SysAllocStringLen(nullptr, static_cast<UINT>(total));
    if (s && !units.empty())
        std::memcpy(s, units.data(), units.size() * sizeof(OLECHAR));
    return s;
}

BSTR BstrFromAnsi(const char* text) {
    if (!text)
        return nullptr;
    const std::wstring wide = AnsiToWide(text, std::strlen(text));
    return BstrFromWide(wide.c_str(), wide.size());
}

std::string AnsiFromBstr(const OLECHAR* s) {
    const std::wstring wide = WideFromBstr(s);
    return WideToAnsi(wide.c_str(), wide.size());
}
