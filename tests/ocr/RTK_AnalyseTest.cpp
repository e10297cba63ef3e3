// The RTK driver against the "RTK.dll" stand-in: loading, the page pipeline and its failing steps, the
// walk of a scripted page result (spaces, confidences, the character filter), and the box fix.
#include "ocr/RTK_Analyse.h"

#include "EngineFixtures.h"
#include "contours/TraceCapture.h"
#include "engines/RtkStandIn.h"

#include "AppDir.h"
#include "CImage.h"
#include "WinPath.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ocrtest;
using quindle::engines::RtkScriptBlock;
using quindle::engines::RtkScriptChar;
using quindle::engines::RtkScriptWord;
using quindle::engines::RtkStandInControl;

// Top and bottom are fixed at 10 and 40, so scripted characters share one row and tests vary only
// the horizontal edges. The default rating 0 is the best one and gives confidence 1.
RtkScriptChar ch(uint16_t code, int16_t left, int16_t right, uint8_t rating = 0, const char* subs = "") {
    RtkScriptChar c;
    c.code = code;
    c.left = left;
    c.top = 10;
    c.right = right;
    c.bottom = 40;
    c.rating = rating;
    c.substitutes = subs;
    return c;
}

RtkScriptWord word(int16_t left, int16_t right, uint8_t spaces, std::vector<RtkScriptChar> chars) {
    RtkScriptWord w;
    w.left = left;
    w.top = 10;
    w.right = right;
    w.bottom = 40;
    w.spaces = spaces;
    w.chars = std::move(chars);
    return w;
}

// The whole log entry has to match, arguments included: "RTKPageLocate" does not pick up
// "RTKPageLocateStatusGet", and the deletion of page 0 is found only as "RTKClientPageDelete 0".
int exactCalls(const RtkStandInControl& c, const std::string& name) {
    return static_cast<int>(std::count(c.log.calls.begin(), c.log.calls.end(), name));
}

class RtkDriverTest : public ::testing::Test {
public:
    // The driver takes its page as a file path, so a white field is written first. The expected
    // characters come from the script, not from its pixels; their boxes may even pass the image's
    // 120 columns.
    void SetUp() override {
        ASSERT_TRUE(rtk) << "stand-in " << EnginesDir() << "/RTK.dll";
        CImage field(120, 40, 8);
        field.Set(255);
        ASSERT_TRUE(field.ExportFile(dir.wideFile("field.bmp")));
    }

    // The assignment throws away earlier blocks, so a second call replaces the scripted line
    // instead of adding one.
    void scriptLine(std::vector<RtkScriptWord> words) {
        rtk->scripted = true;
        rtk->blocks.assign(1, RtkScriptBlock());
        rtk->blocks[0].lines.resize(1);
        rtk->blocks[0].lines[0].words = std::move(words);
    }

    // Each run writes over the text and records of the one before, so check them before running
    // again. The capacity must not exceed kCapacity, the length of the records array.
    int run(RTK_Analyse& driver, const wchar_t* allowed, bool fixBoxes = false, int capacity = kCapacity) {
        CImage unused;
        return driver.Analyse(dir.wideFile("field.bmp"), allowed, text, records, unused, false, capacity,
                              fixBoxes);
    }

    static constexpr int kCapacity = 32;
    StandIn<RtkStandInControl> rtk{EnginesDir() + "/RTK.dll", quindle::engines::kRtkStandInControlEntry};
    TempFolder dir;
    CString text;
    OCR_RES records[kCapacity] = {};
};

// The first space begins one pixel after 'A', at 101, and is 12 wide. The second begins on the
// first one's right edge, 113, and ends at 125, which leaves 15 pixels before 'B' at 140.
TEST_F(RtkDriverTest, SpacesBeforeAWordShareItsGap) {
    // Two spaces in the 40 pixels from the previous word's right to this word's left.
    scriptLine({word(60, 100, 0, {ch('A', 60, 100)}), word(140, 180, 2, {ch('B', 140, 180)})});
    RTK_Analyse driver(Wide(EnginesDir()));
    ASSERT_EQ(run(driver, L"AB"), 5);
    EXPECT_EQ(TextOf(text), L"A  B");
    EXPECT_EQ(records[1].code, L' ');
    EXPECT_EQ(records[1].left, 101);
    EXPECT_EQ(records[1].right, 113);
    EXPECT_EQ(records[2].left, 113);
    EXPECT_EQ(records[2].right, 125);
    EXPECT_EQ(records[2].top, 10);
    EXPECT_EQ(records[2].bottom, 40);
    EXPECT_FLOAT_EQ(records[2].confidence, 0.01f);
    // The line ends with a CR record; the text gets no line end.
    EXPECT_EQ(records[4].code, L'\r');
    EXPECT_FLOAT_EQ(records[4].confidence, 0.0f);
    EXPECT_EQ(records[4].right, 0);
}

// The confidence is 1 - rating / 256, so a higher rating means a worse character: 64 gives 1 -
// 0.25 = 0.75. The largest rating, 255, still leaves 1/256, above the 0 of a line end.
TEST_F(RtkDriverTest, ConfidenceFromTheRating) {
    scriptLine({word(0, 90, 0, {ch('1', 0, 20, 0), ch('2', 30, 50, 64), ch('3', 60, 80, 255)})});
    RTK_Analyse driver(Wide(EnginesDir()));
    ASSERT_EQ(run(driver, L"123"), 4);
    EXPECT_FLOAT_EQ(records[0].confidence, 1.0f);
    EXPECT_FLOAT_EQ(records[1].confidence, 0.75f);
    EXPECT_FLOAT_EQ(records[2].confidence, 1.0f / 256);
}

// Only digits are allowed. 'O' becomes '0', its first allowed substitute after 'Q' is passed over;
// 'x' has no allowed substitute and stays as it is; 127 leaves no record. Four characters and the
// CR make five records.
TEST_F(RtkDriverTest, CharactersPassTheFilterWithTheirSubstitutes) {
    scriptLine({word(0, 100, 0,
                     {ch('O', 0, 10, 0, "Q0"), ch('x', 12, 20, 0, "y"), ch(127, 22, 30), ch('7', 32, 40),
                      ch(149, 42, 50)})});
    RTK_Analyse driver(Wide(EnginesDir()));
    ASSERT_EQ(run(driver, L"0123456789"), 5);
    // 149 is the bullet of the ANSI code page.
    EXPECT_EQ(TextOf(text), L"0x7\x2022");
    EXPECT_EQ(records[0].code, L'0');
    EXPECT_EQ(records[1].code, L'x');
    EXPECT_EQ(records[2].code, L'7');
    EXPECT_EQ(records[3].code, 149);
}

// FilterChar answers 0 for a character to drop. The bullet, line feed and carriage return pass
// although the table allows digits only. A printable character without an allowed substitute comes
// back unchanged, so the table steers the choice among substitutes and is no strict limit.
TEST(RtkFilterTest, FilterTable) {
    bool allowed[256] = {};
    for (const char* c = "0123456789"; *c; ++c)
        allowed[static_cast<unsigned char>(*c)] = true;
    const uint8_t subsO[] = {'Q', '0', 0};
    const uint8_t subsNone[] = {'Q', 0};
    // Twenty 'Z' fill the substitutes that are read. Reading one byte more would meet the allowed
    // '5' and turn 'O' into '5'. The last byte stays 0 as a terminator.
    uint8_t long21[22] = {};
    std::fill(long21, long21 + 20, 'Z');
    long21[20] = '5'; // the 21st byte is beyond the substitutes read
    struct Case {
        const char* name;
        // A code may lie beyond the table's 256 flags, as 0x2116 does, and then has to be answered
        // from its substitutes without indexing the table.
        uint16_t code;
        const uint8_t* subs;
        uint16_t expected;
    } cases[] = {
        {"bullet kept", 149, nullptr, 149},
        {"line feed kept", 10, nullptr, 10},
        {"carriage return kept", 13, nullptr, 13},
        {"control dropped", 31, nullptr, 0},
        {"tilde dropped", 126, nullptr, 0},
        {"delete dropped", 127, nullptr, 0},
        {"allowed digit", '5', subsO, '5'},
        {"allowed substitute", 'O', subsO, '0'},
        {"no allowed substitute", 'O', subsNone, 'O'},
        {"no substitutes", 'O', nullptr, 'O'},
        {"wide code, allowed substitute", 0x2116, subsO, '0'},
        {"substitutes end at 20 bytes", 'O', long21, 'O'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RTK_Analyse::FilterChar(c.code, c.subs, allowed), c.expected);
    }
}

// One entry fails in each case. Whichever it is and whatever nonzero value it returns, the result
// is the same, so a caller cannot tell from it which step failed.
TEST_F(RtkDriverTest, EveryFailingStepGivesMinusFour) {
    struct Case {
        const char* entry;
        int answer;
    } cases[] = {{"RTKClientPageInsert", 1},   {"RTKClientPageNLock", 1}, {"RTKImageFileRead", 1},
                 {"RTKPageBWImageConvert", 5}, {"RTKPageLocate", 7},      {"RTKPageInfoExportInit", 1},
                 {"RTKPageRecognize", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Reset has to come before the script and the answer are set. It also removes the failing
        // answer of the previous case, which could otherwise stop the run at the wrong step.
        rtk->Reset();
        scriptLine({word(0, 20, 0, {ch('1', 0, 20)})});
        rtk->log.answers[c.entry] = c.answer;
        RTK_Analyse driver(Wide(EnginesDir()));
        text = L"old";
        EXPECT_EQ(run(driver, L"1"), RTK_Analyse::kStepFailed);
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_EQ(rtk->log.Count("RTKPageREPageGet"), 0);
    }
}

// The page is already inserted and locked when the image is read, so a failure undoes both in
// reverse order: unlock, then delete. The list is compared to its end while the driver is still
// alive, so the calls of its destructor are not in it.
TEST_F(RtkDriverTest, FailedImageReadDeletesTheNewPage) {
    rtk->log.answers["RTKImageFileRead"] = 1;
    RTK_Analyse driver(Wide(EnginesDir()));
    EXPECT_EQ(run(driver, L"1"), RTK_Analyse::kStepFailed);
    const auto& calls = rtk->log.calls;
    const auto read = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c.rfind("RTKImageFileRead", 0) == 0; });
    ASSERT_NE(read, calls.end());
    const std::vector<std::string> after(read + 1, calls.end());
    const std::vector<std::string> expected = {"RTKClientPageNUnlock 0", "RTKClientPageDelete 0"};
    EXPECT_EQ(after, expected);
}

// Three outcomes are kept apart: a one-pixel image is a failed step, a layout with nothing located
// has its own code, and a located page without blocks succeeds with 0 records, not even a line
// end. Reset drops the scripted size, which would make the second driver fail like the first.
TEST_F(RtkDriverTest, OnePixelImageAndEmptyLayout) {
    rtk->scriptSize = true;
    const uint16_t tiny[6] = {300, 300, 1, 1, 1, 1};
    std::copy(tiny, tiny + 6, rtk->size);
    {
        RTK_Analyse driver(Wide(EnginesDir()));
        EXPECT_EQ(run(driver, L"1"), RTK_Analyse::kStepFailed);
    }
    rtk->Reset();
    rtk->scripted = true; // no block: the layout location finds nothing
    {
        RTK_Analyse driver(Wide(EnginesDir()));
        EXPECT_EQ(run(driver, L"1"), RTK_Analyse::kNothingLocated);
    }
    // A page that was located but holds no block reads no record.
    rtk->log.answers["RTKPageLocateStatusGet"] = 1;
    RTK_Analyse driver(Wide(EnginesDir()));
    EXPECT_EQ(run(driver, L"1", true), 0);
}

// A step that is busy n times takes n + 1 calls, the last of which finishes it: 2 gives 3 for the
// conversion. Being busy is no failure, and the run still returns its two records, '1' and the CR.
TEST_F(RtkDriverTest, BusyStepsAreRepeatedUntilTheyFinish) {
    scriptLine({word(0, 20, 0, {ch('1', 0, 20)})});
    rtk->log.busy["RTKPageBWImageConvert"] = 2;
    rtk->log.busy["RTKPageLocate"] = 3;
    rtk->log.busy["RTKPageRecognize"] = 1;
    RTK_Analyse driver(Wide(EnginesDir()));
    EXPECT_EQ(run(driver, L"1"), 2);
    EXPECT_EQ(exactCalls(rtk.get(), "RTKPageBWImageConvert"), 3);
    EXPECT_EQ(exactCalls(rtk.get(), "RTKPageLocate"), 4);
    EXPECT_EQ(exactCalls(rtk.get(), "RTKPageRecognize"), 2);
    // The engine's settings of the run.
    for (const char* call :
         {"RTKClientLocateMethodSet 2", "RTKClientLocatePicturesSet 5", "RTKPageStyleSet 17",
          "RTKClientInverseDetectionSet 0", "RTKClientRecognizeMethodSet 131"})
        EXPECT_EQ(exactCalls(rtk.get(), call), 1) << call;
    // A second run deletes the page of the first before inserting page 0 again.
    rtk->log.calls.clear();
    EXPECT_EQ(run(driver, L"1"), 2);
    EXPECT_EQ(exactCalls(rtk.get(), "RTKClientPageDelete 0"), 1);
    EXPECT_EQ(exactCalls(rtk.get(), "RTKClientPageInsert 0"), 1);
}

// With the CR four records would be due, but two fit and 2 is returned. The text still holds all
// three characters, so its length must not be used as an index limit for the records.
TEST_F(RtkDriverTest, CapacityLimitsRecordsNotText) {
    scriptLine({word(0, 90, 0, {ch('1', 0, 20), ch('2', 30, 50), ch('3', 60, 80)})});
    RTK_Analyse driver(Wide(EnginesDir()));
    EXPECT_EQ(run(driver, L"123", false, 2), 2);
    EXPECT_EQ(TextOf(text), L"123");
    EXPECT_EQ(records[1].code, L'2');
}

TEST_F(RtkDriverTest, LanguageBitsGoToTheClient) {
    RTK_Analyse driver(Wide(EnginesDir()));
    driver.SetLanguages(1, 26);
    EXPECT_EQ(exactCalls(rtk.get(), "RTKClientLanguageSet 2 2"), 1);
    // Codes and bits are paired by index. A bit cannot be had by shifting 1 by the code: 4 gives
    // 16, but 7 gives 8. Codes 0, 26 and 31 share bit 1.
    const int codes[] = {1, 2, 4, 7, 8, 9, 11, 15, 16, 0, 26, 31};
    const int bits[] = {2, 4, 16, 8, 128, 256, 32, 64, 512, 1, 1, 1};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(RTK_Analyse::LanguageBit(codes[i]), bits[i]) << codes[i];
    // The read sets the stored bit once more before recognition.
    scriptLine({word(0, 20, 0, {ch('1', 0, 20)})});
    run(driver, L"1");
    EXPECT_EQ(exactCalls(rtk.get(), "RTKClientLanguageSet 2 2"), 2);
}

// Loaded and ready are separate states. A missing library or entry leaves the driver unloaded, and
// a run gives kNotLoaded. A library whose client cannot be created counts as loaded, yet a run
// gives kNotReady.
TEST_F(RtkDriverTest, LoadingAndItsFailures) {
    {
        // An empty folder stands for the application folder, where the stand-in is copied.
        TraceCapture trace;
        RTK_Analyse driver(CString(L""));
        EXPECT_TRUE(driver.IsLoaded());
        EXPECT_TRUE(driver.IsClientReady());
        EXPECT_TRUE(
            trace.contains("RTK6.0 OCR loaded, " + std::string(MapPath(GetApplicationDir().GetString()))));
    }
    {
        TraceCapture trace;
        RTK_Analyse driver(dir.wide());
        EXPECT_FALSE(driver.IsLoaded());
        EXPECT_EQ(run(driver, L"1"), RTK_Analyse::kNotLoaded);
        EXPECT_TRUE(trace.contains("not found - RTK6.0 OCR did not loaded"));
    }
    {
        // A library without an entry the driver calls is not used.
        RTK_Analyse driver(Wide(PartialEnginesDir()));
        EXPECT_FALSE(driver.IsLoaded());
        EXPECT_EQ(run(driver, L"1"), RTK_Analyse::kNotLoaded);
    }
    rtk->log.answers["RTKClientCreate"] = 1;
    {
        TraceCapture trace;
        RTK_Analyse driver(Wide(EnginesDir()));
        EXPECT_TRUE(driver.IsLoaded());
        EXPECT_EQ(run(driver, L"1"), RTK_Analyse::kNotReady);
        EXPECT_TRUE(trace.contains("RTK_Init failed."));
    }
    EXPECT_EQ(exactCalls(rtk.get(), "RTKClientDestroy"), 1) << "the unloading driver destroys its client";
}

// Pixels 40 to 50 are shared in the first case: the left box keeps those up to 44 and the right
// one starts at 45. In the gap case the free pixels 51 to 60 are split five and five, giving 55
// and 56. Either way the boxes end up adjacent without sharing a column. The other cases must stay
// untouched.
TEST(RtkBoxFixTest, NeighboursMeetAtTheMiddleOfTheirOverlapOrGap) {
    struct Case {
        const char* name;
        OCR_RES a, b;
        int aRight, bLeft;
    } cases[] = {
        {"a fifth of overlap", {'1', 1, 0, 0, 50, 30}, {'2', 1, 40, 0, 90, 30}, 44, 45},
        {"a gap closes", {'1', 1, 0, 0, 50, 30}, {'2', 1, 61, 0, 90, 30}, 55, 56},
        {"half overlap is a real overlap", {'1', 1, 0, 0, 50, 30}, {'2', 1, 25, 0, 75, 30}, 50, 25},
        {"different rows", {'1', 1, 0, 0, 50, 30}, {'2', 1, 45, 20, 95, 50}, 50, 45},
        {"zero width", {'1', 1, 10, 0, 10, 30}, {'2', 1, 10, 0, 10, 30}, 10, 10},
        {"zero height", {'1', 1, 0, 5, 50, 5}, {'2', 1, 45, 0, 95, 30}, 50, 45},
        {"a space is not a glyph", {' ', 1, 0, 0, 50, 30}, {'2', 1, 40, 0, 90, 30}, 50, 40},
        {"a line end is not a glyph", {'1', 1, 0, 0, 50, 30}, {'\r', 1, 40, 0, 90, 30}, 50, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_RES r[2] = {c.a, c.b};
        RTK_Analyse::FixBoxes(r, 2);
        EXPECT_EQ(r[0].right, c.aRight);
        EXPECT_EQ(r[1].left, c.bLeft);
    }
}

// The flag alone decides: the same driver reads the same line twice, and the shared pixels 40 to
// 50 are split only in the second run.
TEST_F(RtkDriverTest, FixBoxesOnlyWhenAsked) {
    scriptLine({word(0, 90, 0, {ch('1', 0, 50), ch('2', 40, 90)})});
    RTK_Analyse driver(Wide(EnginesDir()));
    ASSERT_EQ(run(driver, L"12", false), 3);
    EXPECT_EQ(records[0].right, 50);
    ASSERT_EQ(run(driver, L"12", true), 3);
    EXPECT_EQ(records[0].right, 44);
    EXPECT_EQ(records[1].left, 45);
}

} // namespace
