// The ABBYY driver against the "FREngine.dll" stand-in: languages and the excluded set, the layout of a
// run (one block or page analysis, block kinds, rotation), the records read from paragraphs (ratings,
// capacity, line ends), failing calls and objects left alive, loading and unloading, and fields read
// end to end by the default backend.
#include "ocr/ABBYY_Analyse.h"

#include "EngineFixtures.h"
#include "contours/TraceCapture.h"
#include "engines/abbyy/AbbyyStandIn.h"

#include "state/OcrFrontState.h"

#include "CImage.h"
#include "CRegKeyMFC.h"
#include "OleAuto.h"
#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace ocrtest;
using quindle::engines::AbbyyScriptBlock;
using quindle::engines::AbbyyScriptChar;
using quindle::engines::AbbyyScriptParagraph;
using quindle::engines::AbbyyStandInControl;

constexpr const wchar_t* kLatin = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The default rating 0 gives full confidence. With variant false the character carries no
// recognition variant, and the driver then gives it confidence 0. Top and bottom are the same for
// each character, so they form one line unless a test moves them.
AbbyyScriptChar ch(char16_t code, int left, int right, int rating = 0, bool variant = true) {
    AbbyyScriptChar c;
    c.code = code;
    c.left = left;
    c.right = right;
    c.top = 10;
    c.bottom = 40;
    c.rating = rating;
    c.variant = variant;
    return c;
}

// Characters of text side by side, 20 pixels apart, from x.
AbbyyScriptParagraph paragraph(const std::u16string& text, int x = 10) {
    // Boxes are 15 wide with gaps of 5: "AB" from x = 10 gives 10 to 25 and 30 to 45.
    AbbyyScriptParagraph p;
    for (char16_t c : text) {
        p.chars.push_back(ch(c, x, x + 15));
        x += 20;
    }
    return p;
}

// Kind 0 is a text block, one of the two kinds the driver reads; the tests use 2 for a table.
AbbyyScriptBlock textBlock(std::vector<AbbyyScriptParagraph> paragraphs) {
    AbbyyScriptBlock b;
    b.kind = 0;
    b.paragraphs = std::move(paragraphs);
    return b;
}

class AbbyyDriverTest : public ::testing::Test {
public:
    // A failed assertion here keeps the test body from running, so the tests may use abbyy without
    // asking again. The exported field is plain white: the characters come from the script, but
    // the driver still needs an image file to open.
    void SetUp() override {
        ASSERT_TRUE(abbyy) << "stand-in " << EnginesDir() << "/FREngine.dll";
        CImage field(kWidth, kHeight, 8);
        field.Set(255);
        ASSERT_TRUE(field.ExportFile(dir.wideFile("field.bmp")));
    }
    void TearDown() override { EXPECT_EQ(abbyy->liveObjects, 0) << "objects left alive"; }

    void script(std::vector<AbbyyScriptBlock> blocks) {
        abbyy->scripted = true;
        abbyy->blocks = std::move(blocks);
    }

    // The records are made anew and zeroed for each run, so none survives from the one before.
    // text is deliberately not cleared, which lets tests see whether a failing run has touched it.
    // Returns the driver's own result.
    int run(ABBYY_Analyse& driver, const wchar_t* allowed, bool singleBlock = true,
            int capacity = kCapacity) {
        CImage image;
        records.assign(static_cast<size_t>(capacity), OCR_RES{});
        return driver.Analyse(dir.wideFile("field.bmp"), allowed, text, records.data(), image, false,
                              capacity, singleBlock);
    }

    static constexpr int kWidth = 200, kHeight = 60, kCapacity = 64;
    StandIn<AbbyyStandInControl> abbyy{EnginesDir() + "/FREngine.dll",
                                       quindle::engines::kAbbyyStandInControlEntry};
    TempFolder dir;
    CString text;
    std::vector<OCR_RES> records;
};

TEST(AbbyyLanguagesTest, SlotsAndTheHebrewFlag) {
    // No engine is needed for the language slots: a folder without the engine will do.
    TempFolder empty;
    ABBYY_Analyse driver(empty.wide());
    EXPECT_FALSE(driver.EngineLoaded());
    struct Case {
        int first, second;
        const wchar_t* slot0;
        const wchar_t* slot1;
        bool hebrew;
    } cases[] = {
        {0, 0, L"English", L"", false},
        {0, 26, L"English", L"Hebrew", true},
        {26, 32, L"Hebrew", L"", true},
        {32, 26, L"", L"Hebrew", true},
        {32, 32, L"", L"", false},
        {30, 31, L"Romany", L"", false},
        {-1, 3, L"", L"GermanLuxembourg", false},
    };
    // One driver goes through all pairs, so each SetLanguages must also undo the one before: (26,
    // 32) has to empty slot 1, where (0, 26) had put Hebrew. Indices 31, 32 and -1 leave their
    // slot empty, and an equal pair fills only the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second));
        driver.SetLanguages(c.first, c.second);
        // The slots are read through the class and not the driver object, so they are shared by
        // all drivers, unlike m_hebrew.
        EXPECT_EQ(TextOf(ABBYY_Analyse::LanguageSlot(0)), c.slot0);
        EXPECT_EQ(TextOf(ABBYY_Analyse::LanguageSlot(1)), c.slot1);
        EXPECT_EQ(driver.m_hebrew, c.hebrew);
    }
}

TEST(AbbyyLanguagesTest, ExcludedSetFollowsTheAlphabets) {
    const std::wstring digits = TextOf(ABBYY_Analyse::ExcludedCharacters(L"0123456789"));
    ASSERT_EQ(digits.size(), 107u); // 74 Latin, 29 Hebrew, 4 symbols
    EXPECT_EQ(digits.substr(0, 26), L"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The set is in fixed order, so positions can be counted: 26 capitals and 26 small letters,
    // then 22 signs from 52 to 73.
    EXPECT_EQ(digits.substr(52, 22), L"#-+=.,:;'\"/*()<>$?^\u00A6!\u00AB");
    // The Hebrew part starts at 74 with 27 letters, final forms included, so its two punctuation
    // marks stand at 74 + 27 = 101 and the symbols at 103.
    EXPECT_EQ(digits[74], L'\u05D0');
    EXPECT_EQ(digits.substr(101, 2), L"\u05F3\u05F4");
    EXPECT_EQ(digits.substr(103), L"\u25A0\u25A1\u2022^");
    // Everything excluded: 113 base characters and the symbols; nothing allowed in, only the symbols.
    EXPECT_EQ(ABBYY_Analyse::ExcludedCharacters(L"").GetLength(), 117);
    // A null allowed set counts as an empty one.
    EXPECT_EQ(ABBYY_Analyse::ExcludedCharacters(nullptr).GetLength(), 117);
    std::wstring all = std::wstring(L"0123456789") + kLatin + L"abcdefghijklmnopqrstuvwxyz" +
                       L"#-+=.,:;'\"/*()<>$?^\u00A6!\u00AB";
    for (wchar_t c = 0x05D0; c <= 0x05EA; ++c)
        all += c;
    all += L"\u05F3\u05F4";
    // The four symbols stay excluded even when every base character is allowed. That includes '^',
    // which is also among the signs in all.
    EXPECT_EQ(TextOf(ABBYY_Analyse::ExcludedCharacters(all.c_str())), L"\u25A0\u25A1\u2022^");
}

TEST_F(AbbyyDriverTest, TextLanguageOfOneOrTwoLanguages) {
    script({textBlock({paragraph(u"AB")})});
    ABBYY_Analyse driver(Wide(EnginesDir()));
    ASSERT_TRUE(driver.EngineLoaded());

    driver.SetLanguages(0, 0);
    // Two characters give three records, because the paragraph is closed by a carriage return with
    // a record of its own.
    ASSERT_EQ(run(driver, L"0123456789AB"), 3);
    ASSERT_EQ(abbyy->recognised.size(), 1u);
    EXPECT_EQ(abbyy->recognised[0].languages, std::vector<std::wstring>{L"English"});
    EXPECT_EQ(abbyy->recognised[0].languageName, L"VORN");
    EXPECT_EQ(abbyy->recognised[0].excluded, TextOf(ABBYY_Analyse::ExcludedCharacters(L"0123456789AB")));

    // recognised describes the latest run, so index 0 now shows the second one.
    driver.SetLanguages(0, 26);
    ASSERT_EQ(run(driver, L"AB"), 3);
    EXPECT_EQ(abbyy->recognised[0].languages, (std::vector<std::wstring>{L"English", L"Hebrew"}));
    EXPECT_EQ(abbyy->recognised[0].excluded, L"");
    // The log covers both runs, so a count of 1 means that only the single-language run set a
    // letter set. With two languages the excluded characters are not passed on, which is why the
    // set above is empty.
    EXPECT_EQ(abbyy->log.Count("TextLanguage::SetLetterSet"), 1);
}

TEST_F(AbbyyDriverTest, SingleBlockIsTheImageLessAMargin) {
    script({textBlock({paragraph(u"AB")})});
    // The engine is given a rotation and a skew on purpose: a single block skips page analysis, so
    // neither may reach the caller.
    abbyy->rotation = 1;
    abbyy->skew = 2.5;
    ABBYY_Analyse driver(Wide(EnginesDir()));
    driver.SetLanguages(0, 32);
    ASSERT_EQ(run(driver, L"AB"), 3);
    ASSERT_EQ(abbyy->recognised.size(), 1u);
    const auto& b = abbyy->recognised[0];
    EXPECT_EQ(b.kind, 0);
    EXPECT_EQ(b.name, L"MainBlock");
    ASSERT_EQ(b.rects.size(), 1u);
    // A margin of 3 pixels on each side of the 200 x 60 field gives the rectangle 3, 3, 197, 57.
    EXPECT_EQ(b.rects[0], (std::array<int, 4>{3, 3, kWidth - 3, kHeight - 3}));
    EXPECT_EQ(b.switches[0] + b.switches[1] + b.switches[2], 3);
    EXPECT_EQ(abbyy->log.Count("Engine::AnalyseLayout"), 0);
    // The starting values cannot be mistaken for the expected zeros, so the check also proves that
    // PageRotation writes both.
    int rotation = -1;
    float skew = -1.0f;
    EXPECT_TRUE(driver.PageRotation(rotation, skew));
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(skew, 0.0f);
}

TEST_F(AbbyyDriverTest, PageAnalysisReportsRotationAndSkew) {
    script({textBlock({paragraph(u"AB")})});
    ABBYY_Analyse driver(Wide(EnginesDir()));
    driver.SetLanguages(0, 32);
    // The engine's rotation codes are not in the order the driver reports: 1 becomes 3, 2 becomes
    // 1 and 3 becomes 2. Codes outside 0 to 3 count as upright. Since the driver is reused, the 0
    // for code 7 also shows that the 2 of the run before does not linger.
    const struct { int engine, reported; } cases[] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        abbyy->rotation = c.engine;
        abbyy->skew = -1.25;
        ASSERT_EQ(run(driver, L"AB", false), 3);
        int rotation = -1;
        float skew = 0.0f;
        driver.PageRotation(rotation, skew);
        EXPECT_EQ(rotation, c.reported);
        EXPECT_FLOAT_EQ(skew, -1.25f);
    }
}

TEST_F(AbbyyDriverTest, TextAndTableBlocksAreReadAndOthersRemoved) {
    AbbyyScriptBlock picture;
    picture.kind = 1;
    picture.paragraphs = {paragraph(u"XY")};
    AbbyyScriptBlock table;
    table.kind = 2;
    // A table holds a list of paragraphs per cell; here there are two cells with one paragraph
    // each.
    table.cells = {{paragraph(u"CD", 10)}, {paragraph(u"EF", 60)}};
    // One line each, on rows of their own so that the ordering keeps them apart.
    AbbyyScriptParagraph first = paragraph(u"AB");
    // Moves CD down to rows 70 to 100; the next loop moves EF to 130 to 160. With AB at 10 to 40,
    // no two lines overlap in height.
    for (auto& c : table.cells[0][0].chars)
        c.top += 60, c.bottom += 60;
    for (auto& c : table.cells[1][0].chars)
        c.top += 120, c.bottom += 120;
    script({textBlock({first}), picture, table});
    ABBYY_Analyse driver(Wide(EnginesDir()));
    driver.SetLanguages(0, 32);
    // Three lines of two letters and a carriage return each make 9 records; the picture's XY adds
    // none.
    ASSERT_EQ(run(driver, kLatin, false), 9);
    EXPECT_EQ(TextOf(text), L"AB\rCD\rEF\r");
    // The picture stands at index 1, between the text and the table. Once it is removed the table
    // moves up to index 1, where the recognised list shows it. The second count shows that nothing
    // else was removed.
    EXPECT_EQ(abbyy->log.Count("Blocks::Remove 1"), 1);
    EXPECT_EQ(abbyy->log.Count("Blocks::Remove"), 1);
    ASSERT_EQ(abbyy->recognised.size(), 2u);
    EXPECT_EQ(abbyy->recognised[1].kind, 2);
    EXPECT_EQ(abbyy->recognised[1].languageName, L"VORN"); // the cells got the text language
}

TEST_F(AbbyyDriverTest, RatingsGiveConfidences) {
    AbbyyScriptParagraph p;
    // Confidence is 1 - rating / 255, so 51 gives 0.8 and 255 gives 0. A rating of 256 drops the
    // character altogether, while a negative rating or a missing variant keeps it with confidence
    // 0. The line break codes at the end are skipped.
    p.chars = {ch('A', 10, 25, 0),   ch('B', 30, 45, 51),         ch('C', 50, 65, 255), ch('D', 70, 85, 256),
               ch('E', 90, 105, -5), ch('F', 110, 125, 0, false), ch('\n', 130, 135),   ch('\r', 140, 145)};
    script({textBlock({p})});
    ABBYY_Analyse driver(Wide(EnginesDir()));
    driver.SetLanguages(0, 32);
    // A, B, C, E and F are five records, and the carriage return the driver adds is the sixth.
    ASSERT_EQ(run(driver, kLatin), 6);
    EXPECT_EQ(TextOf(text), L"ABCEF\r");
    const float expected[] = {1.0f, 0.8f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(records[i].confidence, expected[i], 1e-6);
    }
    EXPECT_EQ(records[1].left, 30);
    EXPECT_EQ(records[1].top, 10);
    EXPECT_EQ(records[1].right, 45);
    EXPECT_EQ(records[1].bottom, 40);
    // The added carriage return stands for no ink, so its box is empty, though its confidence is
    // 1.
    EXPECT_EQ(records[5].left, 0);
    EXPECT_EQ(records[5].right, 0);
}

TEST_F(AbbyyDriverTest, CapacityLeavesOneRecordSpare) {
    // Capitals 8 pixels apart in one long line.
    const auto line = [](int n, int x) {
        // Boxes are 5 wide with gaps of 3, and k % 26 starts the alphabet again after Z.
        AbbyyScriptParagraph p;
        for (int k = 0; k < n; ++k)
            p.chars.push_back(ch(static_cast<char16_t>('A' + k % 26), x + 8 * k, x + 8 * k + 5));
        return p;
    };
    ABBYY_Analyse driver(Wide(EnginesDir()));
    driver.SetLanguages(0, 32);
    struct Case {
        const char* name;
        std::vector<AbbyyScriptParagraph> paragraphs;
        bool endsWithCr;
    } cases[] = {
        {"a long paragraph is cut", {line(600, 0)}, false},
        {"a paragraph ending at 511 records gets no line end", {line(511, 0)}, false},
        {"a line end fills the last place", {line(510, 0), line(3, 0)}, true},
    };
    // With a capacity of 512 no run fills more than 511 records. 511 letters leave no room for the
    // line end; 510 letters and a carriage return use up the places, so the three letters of the
    // second paragraph are not read.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        script({textBlock(c.paragraphs)});
        ASSERT_EQ(run(driver, kLatin, true, 512), 511);
        EXPECT_EQ(records[510].code == '\r', c.endsWithCr);
        // The text is as long as the record list, so a position in one is the same position in the
        // other.
        EXPECT_EQ(text.GetLength(), 511);
    }
}

TEST_F(AbbyyDriverTest, AFailingCallEndsTheRunAndReleasesEverything) {
    ABBYY_Analyse driver(Wide(EnginesDir()));
    // Each call is made to fail in a run of its own, so every name here must be reached by the
    // setup of the loop below.
    const char* calls[] = {
        "Engine::LoadMessages",
        "Engine::OpenImageFile",
        "Image::GetHeight",
        "Engine::CreateLayout",
        "Engine::CreateTextLanguage",
        "PredefinedLanguages::Find",
        "TextLanguage::SetLetterSet",
        "LanguageCombiner::Combine",
        "RecognitionParams::SetValue",
        "Engine::AnalyseLayout",
        "ImageDocument::GetSkew",
        "Blocks::Remove",
        "BlockRecognitionParams::SetSwitch",
        "Engine::Recognise",
        "Paragraph::GetCharParams",
        "CharVariant::GetRating",
        "Engine::CreateCharParams",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        AbbyyScriptBlock other;
        // Kind 4 is neither text nor table, so the driver has to remove this block; without it
        // Blocks::Remove would not be called.
        other.kind = 4;
        script({textBlock({paragraph(u"AB")}), other});
        abbyy->log.answers[call] = E_FAIL;
        // The combined language is the two-language path; the other calls are on both paths.
        driver.SetLanguages(0, std::string(call) == "LanguageCombiner::Combine" ? 26 : 32);
        text = L"untouched";
        TraceCapture trace;
        // The page is analysed here and not taken as a single block, because the layout and skew
        // calls belong to that path only.
        EXPECT_EQ(run(driver, kLatin, false), ABBYY_Analyse::kEngineCallFailed);
        EXPECT_EQ(TextOf(text), L"untouched");
        // Guards the test itself: had the run ended before this call, the checks above could pass
        // for another reason. A count of 1 also rules out a second try.
        EXPECT_EQ(abbyy->log.Count(call), 1) << "the call was made";
        EXPECT_EQ(abbyy->liveObjects, 0);
        EXPECT_TRUE(trace.contains("ABBYY Ocr: ")) << trace.text();
        // Also drops the forced answer; otherwise an early call would keep failing and the later
        // ones would not be reached.
        abbyy->log.Clear();
    }
    // A failed run gives back its own objects but not the engine, which lives as long as the
    // driver and serves the next run.
    EXPECT_EQ(abbyy->liveEngines, 1);
}

TEST_F(AbbyyDriverTest, StartUpValuesComeFromTheSettings) {
    const wchar_t* key = L"SOFTWARE\\Belmarst\\Pelrune\\ABBYY";
    // The driver reads these values while it is constructed, so they have to be in place before it
    // is made.
    ASSERT_TRUE(SetSettingValue(HKEY_LOCAL_MACHINE, key, L"StartupKey", L"LIC-4471-SECRET"));
    ASSERT_TRUE(SetSettingValue(HKEY_LOCAL_MACHINE, key, L"StartupParameter", L"/opt/engine/data"));
    ASSERT_TRUE(SetSettingValue(HKEY_LOCAL_MACHINE, key, L"StartupFlags", L"7"));
    {
        // Capturing starts before the driver is made, so that anything traced during start-up is
        // included.
        TraceCapture trace;
        ABBYY_Analyse driver(Wide(EnginesDir()));
        EXPECT_TRUE(driver.EngineLoaded());
        EXPECT_EQ(abbyy->startupKey, L"LIC-4471-SECRET");
        EXPECT_EQ(abbyy->startupParameter, L"/opt/engine/data");
        // The flags are stored as text and reach the engine as the number 7.
        EXPECT_EQ(abbyy->startupFlags, 7);
        // The start-up key must not appear in the trace output, not even in part.
        EXPECT_EQ(trace.text().find("LIC-4471"), std::string::npos);
    }
    ClearSettings();
}

TEST_F(AbbyyDriverTest, EngineThatCannotBeLoaded) {
    TempFolder empty;
    const std::string longName(300, 'd');
    struct Case {
        const char* name;
        CString folder;
        const char* failing; // the stand-in's call made to fail
    } cases[] = {
        {"no library in the folder", empty.wide(), nullptr},
        {"path longer than 260", Wide(EnginesDir() + "/" + longName), nullptr},
        {"engine object refused", Wide(EnginesDir()), "GetEngineObject"},
    };
    // The first two cases fail before a library is loaded. In the third the library loads but
    // refuses its engine object, and the module must be let go again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failing)
            abbyy->log.answers[c.failing] = E_FAIL;
        ABBYY_Analyse driver(c.folder);
        EXPECT_FALSE(driver.EngineLoaded());
        EXPECT_FALSE(ABBYY_Analyse::ModuleLoaded());
        text = L"untouched";
        // A driver without an engine can still be asked to read: it returns 0 and leaves the text
        // alone.
        EXPECT_EQ(run(driver, kLatin), 0);
        EXPECT_EQ(TextOf(text), L"untouched");
        // Takes away the forced failure along with the logged calls.
        abbyy->log.Clear();
    }
    EXPECT_EQ(abbyy->liveEngines, 0);
}

TEST_F(AbbyyDriverTest, AFailingDeinitialisationKeepsTheModule) {
    struct Case {
        const char* name;
        int result;
        const wchar_t* description;
        std::vector<std::string> traced;
    } cases[] = {
        {"negative with a description",
         static_cast<int>(E_FAIL),
         L"Engine still holds 2 documents",
         {"Engine still holds 2 documents\n", "DeInitValue = -2147467259\n"}},
        {"positive", 1, L"not shown", {"DeInitValue = 1\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture trace;
        {
            // The inner scope ends the driver, and its destructor deinitialises the engine. The
            // result is set only after the load has succeeded and before the scope closes.
            ABBYY_Analyse driver(Wide(EnginesDir()));
            ASSERT_TRUE(driver.EngineLoaded());
            abbyy->deinitResult = c.result;
            abbyy->deinitDescription = c.description;
        }
        for (const std::string& t : c.traced)
            EXPECT_TRUE(trace.contains(t)) << trace.text();
        // The engine's description is traced only for negative results, which are COM failures;
        // -2147467259 is E_FAIL as a signed number. A positive result is traced by its value
        // alone.
        if (c.result > 0) {
            EXPECT_FALSE(trace.contains("not shown"));
        }
        // An engine that did not shut down may still be using its code, so the module stays
        // loaded.
        EXPECT_TRUE(ABBYY_Analyse::ModuleLoaded());
        EXPECT_EQ(abbyy->liveEngines, 0) << "the engine object is released first";
        // The kept module starts a new engine; a deinitialisation that succeeds then frees it.
        abbyy->deinitResult = 0;
        {
            // Starts from the module that was kept. This time deinitialisation returns 0, and the
            // end of the scope frees the module.
            ABBYY_Analyse again(Wide(EnginesDir()));
            EXPECT_TRUE(again.EngineLoaded());
        }
        EXPECT_FALSE(ABBYY_Analyse::ModuleLoaded());
        // The description was taken off the thread.
        IErrorInfo* left = nullptr;
        // GetErrorInfo hands over the thread's error object and clears it; S_FALSE means that none
        // was waiting.
        EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
    }
}

// Through the OCR front: engine type 3 selected for all languages, fields read by fnQuindle_Analyse_File.
class AbbyyFrontTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(abbyy); }
    // The front keeps its drivers in a global table and not in the test body, so they have to be
    // closed before the counts can be zero.
    void TearDown() override {
        fnQuindle_CloseOcr();
        EXPECT_EQ(abbyy->liveObjects, 0);
        EXPECT_EQ(abbyy->liveEngines, 0);
    }

    StandIn<AbbyyStandInControl> abbyy{EnginesDir() + "/FREngine.dll",
                                       quindle::engines::kAbbyyStandInControlEntry};
    TempFolder dir;
};

TEST_F(AbbyyFrontTest, SelectionReportsTheEngineLoaded) {
    TempFolder empty;
    EXPECT_FALSE(fnQuindle_InitOcr(kOcrAbbyy, empty.wide()));
    // A selection that fails still leaves its driver in the table, so it is closed before the next
    // attempt.
    EXPECT_NE(g_ocrEngines[kOcrAbbyy], nullptr);
    fnQuindle_CloseOcr();
    EXPECT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, Wide(EnginesDir())));
    EXPECT_EQ(abbyy->liveEngines, 1);
}

// The all-languages selection makes its new driver before it destroys one the per-language form made:
// the engine both share stays loaded for the new one.
TEST_F(AbbyyFrontTest, ADriverReplacedByTheSelectionLeavesTheEngineToItsSuccessor) {
    abbyy->scripted = true;
    abbyy->blocks = {textBlock({paragraph(u"12")})};
    CImage field(120, 50, 8);
    field.Set(255);
    ASSERT_TRUE(field.ExportFile(dir.wideFile("Number.bmp")));
    // The third argument selects the engine for one language only; the form without it, used
    // further down, selects for all.
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, Wide(EnginesDir()), 26));
    // Kept only to compare addresses and not used after the driver may have been destroyed.
    OcrDriver* first = g_ocrEngines[kOcrAbbyy];
    fnQuindle_InitOcr(kOcrRtk, Wide(EnginesDir()), 0);
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, Wide(EnginesDir())));
    // The old driver still exists while the new one is made, so the two cannot have the same
    // address.
    ASSERT_NE(g_ocrEngines[kOcrAbbyy], first);
    EXPECT_TRUE(ABBYY_Analyse::ModuleLoaded());
    // One engine, not none: destroying the first driver must not shut down what its successor is
    // using.
    EXPECT_EQ(abbyy->liveEngines, 1);
    CImage image;
    CString read;
    OCR_RES recs[16];
    EXPECT_EQ(fnQuindle_Analyse_File(dir.wideFile("Number.bmp"), L"0123456789", read, recs, image, false, 16,
                                     true, nullptr),
              3);
    EXPECT_EQ(TextOf(read), L"12\r");
    fnQuindle_CloseOcr();
    // With the last driver gone, the module is released too.
    EXPECT_FALSE(ABBYY_Analyse::ModuleLoaded());
}

TEST_F(AbbyyFrontTest, RotationOfTheLastPageThroughTheFront) {
    abbyy->scripted = true;
    abbyy->blocks = {textBlock({paragraph(u"12")})};
    abbyy->rotation = 3;
    abbyy->skew = 0.75;
    CImage field(120, 50, 8);
    field.Set(255);
    ASSERT_TRUE(field.ExportFile(dir.wideFile("Number.bmp")));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, Wide(EnginesDir())));
    // Page analysis runs first, so the single-block run also shows that the rotation and skew of
    // the page before are reset.
    for (bool singleBlock : {false, true}) {
        SCOPED_TRACE(singleBlock);
        CImage image;
        CString read;
        OCR_RES recs[16];
        EXPECT_EQ(fnQuindle_Analyse_File(dir.wideFile("Number.bmp"), L"0123456789", read, recs, image, false,
                                         16, singleBlock, nullptr),
                  3);
        int rotation = -1;
        float skew = -1.0f;
        fnQuindle_GetOcr_RotAndSkewAngs(rotation, skew);
        // The engine's code 3 is reported as 2, the driver's own mapping passed on by the front.
        EXPECT_EQ(rotation, singleBlock ? 0 : 2);
        EXPECT_FLOAT_EQ(skew, singleBlock ? 0.0f : 0.75f);
    }
    // With a digit field the front reads English alone.
    EXPECT_EQ(abbyy->recognised[0].languages, std::vector<std::wstring>{L"English"});
}

// The default backend reads drawn fields; Hebrew comes back in visual order, as it stands on the page.
TEST_F(AbbyyFrontTest, DefaultBackendReadsDrawnFields) {
    // Both fonts are required before anything is drawn, so on a machine without one of them
    // neither case runs.
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    QUINDLE_SKIP_WITHOUT_FONT(kHebrewFont);
    struct Case {
        const char* name;
        const wchar_t* drawn;
        const char* font;
        const wchar_t* allowed;
        std::wstring expected;
    } cases[] = {
        {"digits", L"4071 2256", kDejaVuSansFont, L"0123456789 ", L"4071 2256\r"},
        // The name Moshe Cohen, drawn right to left as it stands on the page.
        {"Hebrew name", L"\u05DF\u05D4\u05DB \u05D4\u05E9\u05DE", kHebrewFont,
         L"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DA\u05DB\u05DC\u05DD\u05DE\u05DF"
         L"\u05E0\u05E1\u05E2\u05E3\u05E4\u05E5\u05E6\u05E7\u05E8\u05E9\u05EA ",
         L"\u05DF\u05D4\u05DB \u05D4\u05E9\u05DE\r"},
    };
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, Wide(EnginesDir())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file, so the result has to come from the field just drawn.
        ASSERT_TRUE(DrawnField(c.drawn, 48, c.font).ExportFile(dir.wideFile("Field.bmp")));
        CImage image;
        CString read;
        OCR_RES recs[64];
        const int n = fnQuindle_Analyse_File(dir.wideFile("Field.bmp"), c.allowed, read, recs, image, false,
                                             64, true, nullptr);
        EXPECT_EQ(TextOf(read), c.expected);
        // Blanks and the closing carriage return have records as well: "4071 2256" gives 9 + 1 =
        // 10.
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
    }
}

} // namespace
