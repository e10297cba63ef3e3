// Trace output: a host sink receives each formatted text as UTF-8; with no sink nothing is formatted.
#include "Trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Texts are kept in order of arrival, one entry per sink call, so a message delivered in pieces
// would show as extra entries.
struct Captured {
    std::vector<std::string> texts;
};

// The text is copied, so the pointer need only be valid during the call. The context must be the
// Captured registered together with this sink.
void capture(const char* text, void* context) {
    static_cast<Captured*>(context)->texts.emplace_back(text);
}

// Sets a capturing sink for one test and puts the previous one back.
class TraceTest : public testing::Test {
protected:
    void SetUp() override { m_previous = SetTraceSink(capture, &m_captured); }
    // Runs before m_captured is destroyed, so the sink never holds a pointer to a dead object.
    void TearDown() override { SetTraceSink(m_previous, nullptr); }

    Captured m_captured;
    QuindleTraceSink m_previous = nullptr;
};

} // namespace

TEST_F(TraceTest, SinkReceivesNarrowAndWideTextsAsUtf8) {
    // The width of 8 counts the whole number: 12.3456 rounds to 12.346, six characters, so two
    // more blanks precede it.
    Trace("Total Time %8.3f\n\n", 12.3456);
    Trace(L"GaussianSmooth Time = %8.3f\n", 1.5);
    // In a wide format %s takes wide text and %S narrow text, as on Windows. In a narrow format %s
    // is narrow and %ls is wide.
    Trace(L"%s=%d\n", L"\u05E9\u05DD", 5);
    Trace(L"file %S\n", "Z\xC3\xBCrich");
    Trace("%s|%ls|%c\n", "Z\xC3\xBCrich", L"\u05E9\u05DD", 'x');
    Trace("Exception On File:%s   Line:%d   Modify:%s   Description:%s\n", "Quindle.cpp", 120,
          "Mon Jan  5 10:00:00 2026", "USA_DL_Mem:ImportFile");
    const std::vector<std::string> want{
        "Total Time   12.346\n\n",
        "GaussianSmooth Time =    1.500\n",
        "\xD7\xA9\xD7\x9D=5\n",
        "file Z\xC3\xBCrich\n",
        "Z\xC3\xBCrich|\xD7\xA9\xD7\x9D|x\n",
        "Exception On File:Quindle.cpp   Line:120   Modify:Mon Jan  5 10:00:00 2026   "
        "Description:USA_DL_Mem:ImportFile\n",
    };
    EXPECT_EQ(m_captured.texts, want);
}

TEST_F(TraceTest, LongTextsArriveWhole) {
    // With the two brackets the text is 2002 bytes, so formatting into a smaller fixed buffer
    // would cut it.
    const std::string longText(2000, 'q');
    Trace("<%s>", longText.c_str());
    Trace(L"<%S>", longText.c_str());
    // The count is asserted because the next lines index both entries.
    ASSERT_EQ(m_captured.texts.size(), 2u);
    EXPECT_EQ(m_captured.texts[0], "<" + longText + ">");
    EXPECT_EQ(m_captured.texts[1], "<" + longText + ">");
}

TEST_F(TraceTest, SetTraceSinkGivesThePreviousSink) {
    EXPECT_TRUE(TraceEnabled());
    // Each call returns the sink it replaces: first the fixture's own, then null, because the call
    // before removed it.
    EXPECT_EQ(SetTraceSink(nullptr, nullptr), &capture);
    EXPECT_FALSE(TraceEnabled());
    EXPECT_EQ(SetTraceSink(capture, &m_captured), nullptr);
    Trace("x");
    EXPECT_EQ(m_captured.texts, std::vector<std::string>{"x"});
}

// Does not use the fixture, since that would install a sink; one set earlier is taken out for the
// test.
TEST(TraceNoSinkTest, NothingIsFormattedWithoutSink) {
    const QuindleTraceSink previous = SetTraceSink(nullptr, nullptr);
    // Formatting would read through this pointer and fault; without a sink the arguments stay untouched.
    const auto* poison = reinterpret_cast<const char*>(uintptr_t{8});
    const auto* widePoison = reinterpret_cast<const wchar_t*>(uintptr_t{8});
    Trace("%s", poison);
    Trace(L"%s", widePoison);
    EXPECT_FALSE(TraceEnabled());
    SetTraceSink(previous, nullptr);
}
