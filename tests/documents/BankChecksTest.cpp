// Bank checks on a drawn check (DejaVu Sans lines on tinted paper, an E-13B line from the shared data
// pasted low when it is there): the depth refusal, the landscape turn, the rules of tilt and line size,
// the line variant's records and band images, and the segment variant's files and reading order.
#include "QuindleDocuments.h"

#include "CContours.h"
#include "QuindleBanks.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "QuindleOcrReaders.h"
#include "documents/BankChecks.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "imaging/edges/FindImageTilt.h"
#include "ocr/CChecksOCR.h"
#include "ocr/EngineFixtures.h"
#include "ocr/MicrFixtures.h"
#include "ocr/SheetFolder.h"
#include "support/AoiLineFixtures.h"
#include "support/DrawnCard.h"
#include "support/DrawnCheck.h"
#include "support/EditDistance.h"
#include "support/RotationSheet.h"
#include "support/ScratchDir.h"
#include "tools/sheets/OcrSheets.h"
#include "tools/sheets/RealLineSets.h"

#include "CImage.h"
#include "TextCodec.h"
#include "WinPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

using namespace ocrtest;
using namespace drawn_check;
using BankChecksTest = aoi_lines::AoiTableTest;

// Results folder set for a test, put back after it.
class ResultsFolder {
public:
    ResultsFolder() : m_saved(g_resultsFolder) {
        CString f = m_dir.wide() + L"/";
        fnQuindle_Set_Results_Folder(f);
    }
    ~ResultsFolder() {
        CString back = m_saved;
        fnQuindle_Set_Results_Folder(back);
    }
    std::string file(const std::string& name) const { return m_dir.file(name); }

private:
    TempFolder m_dir;
    CString m_saved;
};

TEST_F(BankChecksTest, RulesOfTiltAndLineSize) {
    const struct {
        float tilt;
        bool corrected;
    } tilts[] = {{0.4f, false}, {-0.49f, false}, {0.5f, true}, {0.6f, true}, {-0.6f, true}};
    for (const auto& t : tilts) {
        SCOPED_TRACE(t.tilt);
        EXPECT_EQ(CheckTiltIsCorrected(t.tilt), t.corrected);
    }
    EXPECT_TRUE(CheckLineIsCut(50.0f, 75));
    EXPECT_FALSE(CheckLineIsCut(50.5f, 10));
    EXPECT_FALSE(CheckLineIsCut(20.0f, 76));
}

TEST_F(BankChecksTest, EightBitsAreRefused) {
    CImage grey(600, 300, 8);
    grey.Set(200);
    CImage full;
    ANALYSE_PARAMS o = aoi_lines::QuietOptions(5);
    EXPECT_EQ(fnQuindle_ChecksAnalyse(grey, full, &o), -100);
    EXPECT_EQ(o.value2, -1);
    EXPECT_EQ(fnQuindle_ChecksAnalyse_BySegments(grey, &o), -100);
    EXPECT_EQ(g_nAoiCount, 0);
    CImage empty;
    EXPECT_EQ(fnQuindle_ChecksAnalyse(empty, full, nullptr), -100);
    EXPECT_EQ(fnQuindle_ChecksAnalyse_File(nullptr, full, nullptr), -100);
}

// The line variant on a landscape check: every drawn line is a record (the placed rectangle halved is
// the area), field images are 300 DPI binary images, and the three band images follow at full size.
TEST_F(BankChecksTest, LineVariantRecordsTheSmallLines) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    ResultsFolder results;
    drawn_card::Card card;
    ASSERT_TRUE(drawCheck(card));
    CImage img(card.img), full;
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    o.flags[2] = true;
    ASSERT_EQ(fnQuindle_ChecksAnalyse(img, full, &o), 0);
    EXPECT_FALSE(o.flags[2]);
    EXPECT_EQ(o.value2, -1);
    // The frame detection may leave the check a pixel larger; the search image is half the full copy.
    EXPECT_NEAR(full.GetWidth(), 1500, 2);
    EXPECT_NEAR(full.GetHeight(), 680, 2);
    EXPECT_EQ(img.GetWidth(), (full.GetWidth() + 1) / 2);
    EXPECT_EQ(img.GetHeight(), (full.GetHeight() + 1) / 2);
    ASSERT_GE(g_nAoiCount, 3);
    // The chain search of the half-size image cuts these lines into words: every drawn line holds at
    // least one record, and every record lies on a drawn line (its centre inside the line's box).
    std::vector<int> perLine(card.truth.size(), 0);
    for (int i = 0; i < g_nAoiCount - 3; ++i) {
        const RECT& r = g_aoiTable[i].lineRect;
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        bool onText = false;
        for (size_t t = 0; t < card.truth.size(); ++t) {
            const drawn_card::Box& b = card.truth[t];
            if (cx >= b.left && cx <= b.right && cy >= b.top && cy <= b.bottom) {
                ++perLine[t];
                onText = true;
            }
        }
        EXPECT_TRUE(onText) << i;
    }
    for (size_t t = 0; t < perLine.size(); ++t)
        EXPECT_GE(perLine[t], 1) << t;
    for (int i = 0; i < g_nAoiCount - 3; ++i) {
        SCOPED_TRACE(i);
        const AOI_INFO& a = g_aoiTable[i];
        EXPECT_EQ(a.kind, 0);
        EXPECT_EQ(a.fieldImage.GetXPelsPerMeter(), 11811);
        EXPECT_EQ(a.rect.left, a.lineRect.left / 2);
        EXPECT_EQ(a.rect.bottom, a.lineRect.bottom / 2);
    }
    for (int b = 0; b < 3; ++b) {
        const AOI_INFO& band = g_aoiTable[g_nAoiCount - 3 + b];
        EXPECT_EQ(band.kind, 2);
        EXPECT_EQ(band.plane, b);
        EXPECT_EQ(band.fieldImage.GetWidth(), full.GetWidth());
        EXPECT_TRUE(std::filesystem::exists(results.file("all_col" + std::to_string(b) + ".bmp")));
    }
}

// With the diagnostic images the threshold maps of the cut lines are composed per band like the lines
// themselves: "cnt_col<b>.bmp" holds a map under every record of the band and paper elsewhere.
TEST_F(BankChecksTest, DiagnosticMapsLieUnderTheirRecords) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    ResultsFolder results;
    drawn_card::Card card;
    ASSERT_TRUE(drawCheck(card));
    CImage img(card.img), full;
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    o.flags[1] = true;
    ASSERT_EQ(fnQuindle_ChecksAnalyse(img, full, &o), 0);
    ASSERT_GE(g_nAoiCount, 4);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        CImage map;
        ASSERT_TRUE(map.ImportFile(Utf8ToWide(results.file("cnt_col" + std::to_string(b) + ".bmp")).c_str()));
        ASSERT_EQ(map.GetWidth(), full.GetWidth());
        ASSERT_EQ(map.GetBitCount(), 8);
        std::vector<char> covered(size_t(map.GetWidth()) * size_t(map.GetHeight()), 0);
        int records = 0;
        for (int i = 0; i < g_nAoiCount - 3; ++i) {
            const AOI_INFO& a = g_aoiTable[i];
            if (a.plane != b)
                continue;
            ++records;
            int mapped = 0;
            for (int y = std::max<int>(a.lineRect.top, 0);
                 y < std::min<int>(a.lineRect.bottom, map.GetHeight()); ++y)
                for (int x = std::max<int>(a.lineRect.left, 0);
                     x < std::min<int>(a.lineRect.right, map.GetWidth()); ++x) {
                    covered[size_t(y) * size_t(map.GetWidth()) + size_t(x)] = 1;
                    mapped += *map.GetPtrXY(x, y) < 250;
                }
            EXPECT_GT(mapped, 0) << i;
        }
        ASSERT_GT(records, 0);
        int stray = 0;
        for (int y = 0; y < map.GetHeight(); ++y)
            for (int x = 0; x < map.GetWidth(); ++x)
                stray +=
                    !covered[size_t(y) * size_t(map.GetWidth()) + size_t(x)] && *map.GetPtrXY(x, y) != 250;
        EXPECT_EQ(stray, 0);
    }
}

// The full copy shows the check as drawn (1500 x 680): nine tenths of a sampling grid within 40 grey
// levels.
bool showsTheDrawnCheck(const CImage& full, const CImage& drawn) {
    int same = 0, all = 0;
    for (int y = 0; y < std::min(680, full.GetHeight()); y += 7)
        for (int x = 0; x < std::min(1500, full.GetWidth()); x += 7) {
            ++all;
            same += std::abs(*full.GetPtrXY(x, y) - *drawn.GetPtrXY(x, y)) < 40;
        }
    return same > all * 9 / 10;
}

TEST_F(BankChecksTest, PortraitScanIsTurnedOnce) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    ResultsFolder results;
    drawn_card::Card card;
    ASSERT_TRUE(drawCheck(card));
    CImage portrait(card.img);
    ASSERT_TRUE(portrait.Rotate90ClockWise(3));
    CImage full;
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    ASSERT_EQ(fnQuindle_ChecksAnalyse(portrait, full, &o), 0);
    EXPECT_EQ(o.value2, 1);
    EXPECT_NEAR(full.GetWidth(), 1500, 2);
    EXPECT_NEAR(full.GetHeight(), 680, 2);
    // Turned back upright: the full copy shows the check as drawn.
    EXPECT_TRUE(showsTheDrawnCheck(full, card.img));
}

// The Latin rotation bank built from a rendered sheet in a scratch folder and named in the settings for
// one test; the path base, the bank name and the loaded bank are put back after it.
class RotationBankFolder {
public:
    RotationBankFolder() : m_oldBase(GetPathBase()) { fnQuindle_Get_RotBank_FullName(m_oldName, m_language); }
    ~RotationBankFolder() {
        CompareIDs.ReleaseRotationBank();
        fnQuindle_Set_RotBank_FullName(m_oldName);
        SetPathBase(m_oldBase.GetString());
    }
    bool build() { return BuildLatinRotationBankIn(m_dir); }

private:
    ScratchDir m_dir;
    CString m_oldBase, m_oldName;
    int m_language = 0;
};

// With the automatic orientation a portrait scan of an upside-down check is turned once to landscape and
// then found upside down: the orientation result reads 3 and the full copy shows the check as drawn.
TEST_F(BankChecksTest, UpsideDownPortraitScanReadsThree) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    ResultsFolder results;
    RotationBankFolder bank;
    if (!bank.build())
        GTEST_SKIP() << "DejaVu Sans Bold not installed";
    drawn_card::Card card;
    ASSERT_TRUE(drawCheck(card));
    CImage scan(card.img);
    // Upside down, then lying on its side: one quarter turn clockwise brings it upside down again.
    ASSERT_TRUE(scan.Rotate90ClockWise(2));
    ASSERT_TRUE(scan.Rotate90ClockWise(3));
    CImage full;
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    o.flags[3] = true;
    ASSERT_EQ(fnQuindle_ChecksAnalyse(scan, full, &o), 0);
    EXPECT_EQ(o.value2, 3);
    ASSERT_NEAR(full.GetWidth(), 1500, 2);
    ASSERT_NEAR(full.GetHeight(), 680, 2);
    EXPECT_TRUE(showsTheDrawnCheck(full, card.img));
}

// A check lying tilted on a dark scanner lid comes back straight on both the work image and the
// full-size copy handed back: the frame detection takes out the card's tilt, and what it leaves is
// turned only from half a degree on (the rule's own cases are in the table above).
TEST_F(BankChecksTest, TiltedScanComesBackStraightOnBothImages) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    ResultsFolder results;
    drawn_card::Card card;
    ASSERT_TRUE(drawCheck(card));
    for (const float tilt : {0.4f, 0.6f, -0.6f}) {
        SCOPED_TRACE(tilt);
        CImage scan(1700, 880, 24);
        scan.Set(0x30);
        for (int y = 0; y < card.img.GetHeight(); ++y)
            std::copy(card.img.GetPtrXY(0, y), card.img.GetPtrXY(0, y) + 3 * card.img.GetWidth(),
                      scan.GetPtrXY(100, 100 + y));
        scan.SetDPI(300, 300);
        ASSERT_TRUE(scan.Rotate(tilt, 0x30, 1.0f));
        float slope = 0, top = 0, bottom = 0;
        const float scanned = Find_Image_Tilt_TopBottom(scan, 6, slope, top, bottom);
        ASSERT_NEAR(std::fabs(scanned), 0.5f, 0.15f);
        CImage img(scan), full;
        ANALYSE_PARAMS o = aoi_lines::QuietOptions();
        ASSERT_EQ(fnQuindle_ChecksAnalyse(img, full, &o), 0);
        const float left = Find_Image_Tilt_TopBottom(full, 6, slope, top, bottom);
        const float leftWork = Find_Image_Tilt_TopBottom(img, 6, slope, top, bottom);
        EXPECT_LT(std::fabs(left), 0.15f);
        EXPECT_LT(std::fabs(leftWork), 0.15f);
        EXPECT_NEAR(full.GetWidth(), 1500, 40);
        EXPECT_NEAR(img.GetWidth(), full.GetWidth() / 2, 1);
    }
}

// The segment variant names each mask after its field with ".bmp" once more and leaves the table in
// reading order: no record's centre lies above the centre of an earlier one on another line.
TEST_F(BankChecksTest, SegmentVariantWritesSortedFieldMasks) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    ResultsFolder results;
    drawn_card::Card card;
    ASSERT_TRUE(drawCheck(card));
    CImage img(card.img);
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    o.flags[4] = false;
    ASSERT_EQ(fnQuindle_ChecksAnalyse_BySegments(img, &o), 0);
    ASSERT_GE(g_nAoiCount, 3);
    EXPECT_TRUE(std::filesystem::exists(results.file("F000.bmp.bmp")));
    for (int i = 0; i < g_nAoiCount; ++i) {
        SCOPED_TRACE(i);
        const AOI_INFO& a = g_aoiTable[i];
        const std::wstring name(a.imagePath.GetString());
        EXPECT_EQ(name.substr(name.size() - 8), L".bmp.bmp");
        EXPECT_EQ(std::wstring(a.charSet.GetString()), std::wstring(kCheckSegmentCharSet));
        EXPECT_EQ(a.fieldImage.GetBitCount(), 8);
        if (i > 0) {
            const RECT& p = g_aoiTable[i - 1].rect;
            const RECT& r = a.rect;
            const bool sameLine = std::min(p.bottom, r.bottom) >= std::max(p.top, r.top);
            EXPECT_TRUE(sameLine || (r.top + r.bottom) / 2 >= (p.top + p.bottom) / 2);
        }
    }
}

// The E-13B sheet of the tools, sampled from the tuning part of the shared lines, made once.
struct E13BSheet {
    CImage sheet;
    std::vector<std::string> used;
    bool made = false;
};

const E13BSheet& e13bSheet() {
    static const E13BSheet s = [] {
        E13BSheet e;
        e.made = ocr_sheets::MakeE13BSheet(std::string(QUINDLE_SHARED_DATA_DIR) + "/micr", e.sheet, e.used);
        return e;
    }();
    return s;
}

// The real lines of the measuring part whose first and last characters are digits or the transit and
// on-us symbols (the lines' A and C), which stand as tall as the digits.
std::vector<real_lines::Line> measuringLinesEndingInTallGlyphs(const std::string& dir) {
    std::vector<real_lines::Line> lines;
    const auto tall = [](char c) { return (c >= '0' && c <= '9') || c == 'A' || c == 'C'; };
    for (const real_lines::Line& l : real_lines::ListLines(dir + "/real", real_lines::Part::Measuring, false))
        if (!l.text.empty() && tall(l.text.front()) && tall(l.text.back()))
            lines.push_back(l);
    return lines;
}

// The drawn, tinted check with the magnetic-ink line printed low on it, through the line variant (its
// records in the table); ink receives the line's ink box, full the full-resolution copy.
void analyseCheckWithLine(const CImage& line, drawn_card::Box& ink, CImage& full) {
    drawn_card::Card card;
    ASSERT_TRUE(drawCheck(card));
    tintCheck(card.img);
    printMicrLine(card.img, line, 200, 560, ink);
    CImage img(card.img);
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    ASSERT_EQ(fnQuindle_ChecksAnalyse(img, full, &o), 0);
}

// A real E-13B line printed low on a tinted check comes out of the line variant as one record per band
// that spans the whole line, and the record's own image, on white paper where it was placed, reads as
// the line's text. The lines hold digits with transit or on-us symbols at their ends: the parts of the
// smaller symbols (amount, dash) are lower than the chain search's least character height on the
// half-size image, so such a symbol at a line end is no member of the line's chain.
TEST_F(BankChecksTest, MagneticInkLineIsOneRecordThatReads) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    const std::string dir = std::string(QUINDLE_SHARED_DATA_DIR) + "/micr";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "no shared E-13B lines";
    const E13BSheet& sheet = e13bSheet();
    ASSERT_TRUE(sheet.made);
    const std::vector<std::string>& used = sheet.used;
    ASSERT_TRUE(g_checksOCR.BuildFromSheet(sheet.sheet));
    ResultsFolder results;
    // Three real lines of the measuring part (the sheet samples the tuning part only) whose ends are
    // digits or transit and on-us symbols, their texts without spaces. Not every such line gives one
    // record: of the 122, 16 come out as two records or more (32 before the fields of a line were joined
    // across blank positions), and on some the last symbol is left out of the record.
    const char* const names[] = {"reallife_cgi_1212991980-0", "reallife_cgi_1212991991-0",
                                 "reallife_cgi_1212992035-0"};
    std::vector<real_lines::Line> lines;
    for (const real_lines::Line& l : measuringLinesEndingInTallGlyphs(dir))
        if (std::find_if(std::begin(names), std::end(names), [&](const char* n) { return l.name == n; }) !=
            std::end(names))
            lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    int errors = 0, total = 0;
    for (const real_lines::Line& l : lines) {
        SCOPED_TRACE(l.name);
        ASSERT_EQ(std::find(used.begin(), used.end(), l.name), used.end());
        CImage line;
        ASSERT_TRUE(line.ImportFile(Utf8ToWide(l.imagePath).c_str()));
        ASSERT_TRUE(line.ColorToGray());
        const std::wstring truth = ocr_sheets::ComparableMicrText(Utf8ToWide(l.text));
        drawn_card::Box ink{};
        CImage full;
        ASSERT_NO_FATAL_FAILURE(analyseCheckWithLine(line, ink, full));
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE(b);
            const std::vector<int> onLine = recordsOnInk(ink, b);
            ASSERT_EQ(onLine.size(), 1u);
            const AOI_INFO& a = g_aoiTable[onLine[0]];
            // The record spans the ink (within a few pixels of its anti-aliased edge).
            EXPECT_LE(a.lineRect.left, ink.left + 4);
            EXPECT_GE(a.lineRect.right, ink.right - 4);
            CImage page(full.GetWidth(), full.GetHeight(), 8);
            page.Set(255);
            for (int y = 0; y < a.fieldImage.GetHeight(); ++y)
                for (int x = 0; x < a.fieldImage.GetWidth(); ++x)
                    if (BYTE* p = page.GetPtrXY(a.lineRect.left + x, a.lineRect.top + y))
                        *p = *a.fieldImage.GetPtrXY(x, y);
            wchar_t text[257];
            const int n = fnOCR_Read_Micr(page, a.rect, 0, text, 256);
            const std::wstring read = n > 0 ? std::wstring(text, size_t(n)) : std::wstring();
            std::wstring got = ocr_sheets::ComparableMicrText(read);
            got.erase(std::remove(got.begin(), got.end(), L' '), got.end());
            errors += int(text_distance::editDistance(truth, got));
            total += int(truth.size());
        }
    }
    std::printf("E-13B lines on a check: %d errors in %d characters\n", errors, total);
    // A floor of what the reader reaches on these lines (none wrong): at most 2 %.
    EXPECT_LE(errors * 50, total) << errors << " errors in " << total << " characters";
}

// The fields of a magnetic-ink line stand one or two blank character positions apart, wider than the
// caller's gap factor for the words of a line (1.5 heights), and a field printed later may stand a few
// rows off the others: the line still comes out of the line variant as one record per band spanning it
// (all but a small end symbol). Cases: drawn E-13B glyphs with two blank positions between fields, the
// same with the last field lower, and real lines of the tuning part that came out in two records.
TEST_F(BankChecksTest, MagneticInkFieldsAreOneRecord) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    struct Case {
        std::string name;
        CImage line;
    };
    std::vector<Case> cases;
    const CImage drawn = micr_fixtures::drawnLine(L"<0451<  :7789:  0123<", 37, 8, 0, 64, 8);
    cases.push_back({"drawn", drawn});
    // The last field printed 10 rows lower (of 36), as a later encoder prints the amount.
    CImage offset(drawn);
    for (int x = 8 + 37 * 16; x < offset.GetWidth(); ++x)
        for (int y = offset.GetHeight() - 1; y >= 0; --y)
            *offset.GetPtrXY(x, y) = y >= 10 ? *drawn.GetPtrXY(x, y - 10) : BYTE(255);
    cases.push_back({"drawn, last field lower", offset});
    const std::string dir = std::string(QUINDLE_SHARED_DATA_DIR) + "/micr/real/";
    for (const char* name : {"reallife_cgi_1212991954-0", "reallife_gi_1200254731-0"}) {
        CImage line;
        if (line.ImportFile(Utf8ToWide(dir + name + ".tif").c_str()) && line.ColorToGray())
            cases.push_back({name, line});
    }
    ResultsFolder results;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawn_card::Box ink{};
        CImage full;
        ASSERT_NO_FATAL_FAILURE(analyseCheckWithLine(c.line, ink, full));
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE(b);
            const std::vector<int> onLine = recordsOnInk(ink, b);
            ASSERT_EQ(onLine.size(), 1u);
            // The record spans the line but for a small end symbol the chain search may leave out.
            const RECT& r = g_aoiTable[onLine[0]].lineRect;
            EXPECT_GE(std::min<int>(r.right, ink.right) - std::max<int>(r.left, ink.left),
                      9 * (ink.right - ink.left) / 10);
        }
    }
}

// The chain search of a check starts from the delimiter candidates of its own chains: candidates left
// in the store before it (by searches run on the store before, for this image or an earlier one) no
// longer let the joining link the chains of a line across a gap where the check has no delimiter. The
// drawn line's two fields stand four blank positions apart, beyond the gaps fields are joined across; a
// full stop left in the store in that gap made them one record (and real lines read after a hundred
// other checks came out otherwise than read first).
TEST_F(BankChecksTest, EarlierDelimitersDoNotJoinTheLine) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    const CImage line = micr_fixtures::drawnLine(L"<0451<    :7789:", 37, 8, 0, 64, 8);
    ResultsFolder results;
    const auto records = [&](bool staleStop) {
        for (int b = 0; b < 3; ++b) {
            mainContours.delimiters[b].RemoveAll();
            // A full stop (kind 19) in the gap between the fields, on the half-size image.
            if (staleStop)
                mainContours.delimiters[b].Add(CAND_SPOT_INFO{-1, 238, 296, 242, 300, 240, 298, -1, 19});
        }
        drawn_card::Box ink{};
        CImage full;
        analyseCheckWithLine(line, ink, full);
        std::vector<std::vector<RECT>> onInk(3);
        for (int b = 0; b < 3; ++b)
            for (int i : recordsOnInk(ink, b))
                onInk[size_t(b)].push_back(g_aoiTable[i].lineRect);
        return onInk;
    };
    const std::vector<std::vector<RECT>> clean = records(false), stale = records(true);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        ASSERT_EQ(clean[size_t(b)].size(), 2u);
        ASSERT_EQ(stale[size_t(b)].size(), clean[size_t(b)].size());
        for (size_t i = 0; i < clean[size_t(b)].size(); ++i) {
            EXPECT_EQ(stale[size_t(b)][i].left, clean[size_t(b)][i].left);
            EXPECT_EQ(stale[size_t(b)][i].right, clean[size_t(b)][i].right);
        }
    }
}

// The card-read host's check mode on a check file: the database written by the exported builder from the
// sheet, named with --templates, the check given as it was scanned; --json prints the line read, the
// check upright is written to OUT. Without the database the host names it and ends with 1.
TEST_F(BankChecksTest, CheckHostPrintsTheMagneticInkLine) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    const std::string dir = std::string(QUINDLE_SHARED_DATA_DIR) + "/micr";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "no shared E-13B lines";
    const E13BSheet& sheet = e13bSheet();
    ASSERT_TRUE(sheet.made);
    const std::vector<real_lines::Line> lines = measuringLinesEndingInTallGlyphs(dir);
    ASSERT_FALSE(lines.empty());
    const real_lines::Line& l = lines[0];
    ASSERT_EQ(std::find(sheet.used.begin(), sheet.used.end(), l.name), sheet.used.end());
    CImage line;
    ASSERT_TRUE(line.ImportFile(Utf8ToWide(l.imagePath).c_str()));
    ASSERT_TRUE(line.ColorToGray());
    drawn_card::Card card;
    ASSERT_TRUE(drawCheck(card));
    tintCheck(card.img);
    drawn_card::Box ink{};
    printMicrLine(card.img, line, 200, 560, ink);
    SheetFolder folder;
    ASSERT_TRUE(folder.putSheet(sheet.sheet, "E13B_FullSet_Smooth.bmp"));
    CString version(L"1, 2, 3, 4");
    fnOCR_Create_MicrOcr_DataBase(folder.path("ChecksDB.bin"), version);
    ASSERT_TRUE(folder.exists("ChecksDB.bin"));
    ASSERT_TRUE(card.img.ExportFile(folder.path("check.png")));
    const std::string base = folder.path("").ToUtf8();
    struct Run {
        int rc;
        std::string out;
    };
    const auto run = [&](const std::string& database) {
        const std::string command = std::string("'") + QUINDLE_READCARD_TOOL + "' '" + base + "check.png' '" +
                                    base + "upright.png' --micr --json --templates '" + database +
                                    "' 2>/dev/null";
        Run r{-1, ""};
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return r;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            r.out += buffer;
        const int status = pclose(pipe);
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    };
    const Run read = run(base + "ChecksDB.bin");
    ASSERT_EQ(read.rc, 0) << read.out;
    const std::string prefix = "{\"micr\": \"";
    ASSERT_EQ(read.out.rfind(prefix, 0), 0u) << read.out;
    const size_t end = read.out.find('"', prefix.size());
    ASSERT_NE(end, std::string::npos) << read.out;
    std::wstring got =
        ocr_sheets::ComparableMicrText(Utf8ToWide(read.out.substr(prefix.size(), end - prefix.size())));
    got.erase(std::remove(got.begin(), got.end(), L' '), got.end());
    const std::wstring truth = ocr_sheets::ComparableMicrText(Utf8ToWide(l.text));
    EXPECT_LE(text_distance::editDistance(truth, got) * 50, truth.size()) << read.out;
    EXPECT_TRUE(folder.exists("upright.png"));
    const Run missing = run(base + "no_such_database.bin");
    EXPECT_EQ(missing.rc, 1);
    EXPECT_EQ(missing.out, "");
}

// More small lines than the table holds: the line records stop at 2044 and the three band records follow
// them. The half-size page is a grid of 750 ink words per band, each with its chain, so 2250 lines could
// be cut; the records are those of the first lines in band order.
TEST_F(BankChecksTest, LineRecordsStopAt2044BeforeTheBandRecords) {
    ResultsFolder results;
    constexpr int kCols = 30, kRows = 25, kCellW = 40, kCellH = 24;
    const int w = kCols * kCellW, h = kRows * kCellH;
    CImage full(2 * w, 2 * h, 24);
    full.Set(236);
    full.SetDPI(300, 300);
    CImage img(w, h, 24);
    img.SetDPI(150, 150);
    // A word: two ink bars 8 x 20 at full resolution, 4 apart, in the cell's top-left part.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    if (x < 8 || x >= 12)
                        std::fill_n(full.GetPtrXY(2 * (c * kCellW + 8) + x, 2 * (r * kCellH + 6) + y), 3,
                                    BYTE(30));
    mainContours.ReInitializMem(3000, 1024);
    g_fCheckAngle = 0.0f;
    g_fCheckAngleSin = 0.0f;
    g_fCheckAngleCos = 1.0f;
    for (int b = 0; b < 3; ++b) {
        mainContours.nChains[b] = kRows * kCols;
        for (int i = 0; i < kRows * kCols; ++i) {
            CHAIN_INFO& chain = mainContours.pChains[b][i];
            chain = CHAIN_INFO{};
            const int left = (i % kCols) * kCellW + 8, top = (i / kCols) * kCellH + 6;
            chain.Stat = kChainValid;
            chain.Left = INT16(left);
            chain.Right = INT16(left + 10);
            chain.Top = INT16(top);
            chain.Bottom = INT16(top + 10);
            chain.TopIntercept = float(top);
            chain.BotIntercept = float(top + 10);
            chain.TopYAtCenter = float(top);
            chain.BotYAtCenter = float(top + 10);
            chain.avTopY = INT16(top);
            chain.avBotY = INT16(top + 10);
            chain.nChars = 2;
            chain.ColorClass = i;
        }
    }
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    RecordCheckLines(img, full, &o);
    ASSERT_EQ(g_nAoiCount, kMaxCheckLineAois + 3);
    for (int i = 0; i < kMaxCheckLineAois; ++i) {
        SCOPED_TRACE(i);
        const AOI_INFO& a = g_aoiTable[i];
        const int band = i / (kRows * kCols), chain = i % (kRows * kCols);
        ASSERT_EQ(a.kind, 0);
        EXPECT_EQ(a.plane, band);
        EXPECT_EQ(a.chainIndex, chain);
        // The record lies on its word: the placed rectangle holds the word's ink.
        const int inkLeft = 2 * ((chain % kCols) * kCellW + 8), inkTop = 2 * ((chain / kCols) * kCellH + 6);
        EXPECT_LE(a.lineRect.left, inkLeft);
        EXPECT_GE(a.lineRect.right, inkLeft + 20);
        EXPECT_LE(a.lineRect.top, inkTop);
        EXPECT_GE(a.lineRect.bottom, inkTop + 20);
    }
    for (int b = 0; b < 3; ++b) {
        const AOI_INFO& band = g_aoiTable[kMaxCheckLineAois + b];
        EXPECT_EQ(band.kind, 2);
        EXPECT_EQ(band.plane, b);
        EXPECT_EQ(band.chainIndex, -1);
        EXPECT_EQ(band.fieldImage.GetWidth(), full.GetWidth());
        EXPECT_TRUE(std::filesystem::exists(results.file("all_col" + std::to_string(b) + ".bmp")));
    }
}

} // namespace
