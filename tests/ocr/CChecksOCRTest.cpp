// The magnetic-ink reader: its database (build, load, version, hostile files), the band rectangle, the
// column levels and the fit on hostile counts, lines set from drawn glyphs (words and spaces, trim,
// quality gate, colour channels, upside-down lines, stray ink), the drawing of cells and results, and the
// character error rate on the shared E-13B lines.
#include "ocr/CChecksOCR.h"

#include "QuindleIdentify.h"
#include "QuindleOcrReaders.h"
#include "identify/IdentifySettings.h"
#include "ocr/MicrFixtures.h"
#include "ocr/OcrDbFile.h"
#include "support/DbFileBytes.h"
#include "support/EditDistance.h"

#include "CImage.h"
#include "MessageBox.h"
#include "TextCodec.h"
#include "contours/TraceCapture.h"
#include "tools/sheets/OcrSheets.h"
#include "tools/sheets/RealLineSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace micr_fixtures;

namespace {

// Floors of the character error rates on the measuring part of the shared lines (what the reader reaches,
// rounded up: 2.30 % on the real lines tested, 4.29 % on the rendered ones). The rendered lines print
// three quarters of the E-13B height at the full pitch, proportions no real print has: brought to the
// fit's pitch across and to 300 DPI down, their glyphs stand narrower than real print's, so they are read
// with a database sampled from rendered lines alone (with the real lines' database they read 12.7 %).
constexpr double kRenderedFloor = 0.044;
constexpr double kRealFloor = 0.0235;

const std::string kSheetName = "E13B_FullSet_Smooth.bmp";

// Builds the database from sheet through the exported builder into folder/name.
void buildDatabase(SheetFolder& folder, const CImage& sheet, const std::string& name,
                   const wchar_t* version = L"1, 2, 3, 4") {
    ASSERT_TRUE(folder.putSheet(sheet, kSheetName));
    CString v(version);
    fnOCR_Create_MicrOcr_DataBase(folder.path(name), v);
}

void useDrawnTemplates() {
    ASSERT_TRUE(g_checksOCR.BuildFromSheet(drawnSheet()));
}

std::wstring readLine(CImage& img, int rotated = 0, int maxChars = 256) {
    std::vector<wchar_t> text(size_t(maxChars) + 1, L'#');
    const int n = fnOCR_Read_Micr(img, halfBox(img), rotated, text.data(), maxChars);
    return n > 0 ? std::wstring(text.data(), size_t(n)) : std::wstring();
}

// The last message box shown since count boxes were.
struct Box {
    bool shown;
    CString text, caption;
    UINT type;
};
Box boxSince(int count) {
    Box b{};
    b.shown = GetLastMessageBox(&b.text, &b.caption, &b.type) > count;
    return b;
}

} // namespace

// ---- Database

TEST(CChecksOCRDatabaseTest, BuiltFileHoldsTheSheetAndReadsBack) {
    SheetFolder folder;
    const CImage sheet = drawnSheet();
    buildDatabase(folder, sheet, "ChecksDB.bin");
    const std::vector<uint8_t> bytes = folder.read("ChecksDB.bin");
    ASSERT_EQ(bytes.size(), 17716u);

    g_checksDbPath = folder.path("ChecksDB.bin");
    CString version;
    EXPECT_EQ(ReadChecksFileVersion(version), 1);
    EXPECT_EQ(version, CString(L"1, 2, 3, 4"));

    CChecksOCR loaded;
    ASSERT_EQ(loaded.LoadDataBase(folder.path("ChecksDB.bin")), 0);
    for (int k = 0; k < CChecksOCR::kClasses; ++k) {
        SCOPED_TRACE(k);
        const CChecksOCR::ClassRecord& r = loaded.m_records[k];
        int dark = 0;
        for (int y = 0; y < kCellH; ++y)
            for (int x = 0; x < kCellW; ++x) {
                ASSERT_EQ(r.pixels[y * kCellW + x], glyphInk(k, x, y) ? 0 : 255);
                dark += glyphInk(k, x, y);
            }
        // Column 0 and rows 0, 1 lie outside every drawn glyph; column 1 is solid from row 2 to 33.
        EXPECT_EQ(r.columnDark[0], 0u);
        EXPECT_EQ(r.columnDark[1], 32u);
        EXPECT_EQ(r.rowDark[0], 0u);
        EXPECT_EQ(r.rowDark[2], 26u);
        uint32_t sum = 0;
        for (uint32_t c : r.columnDark)
            sum += c;
        EXPECT_EQ(int(sum), dark);
    }
    EXPECT_EQ(loaded.m_magic, 0x5355u);
    EXPECT_EQ(loaded.m_version[3], 4);
    g_checksDbPath = L"\\MyBin\\ChecksDB.bin";
}

TEST(CChecksOCRDatabaseTest, HostileFilesAreRefusedAndKeepTheTemplates) {
    SheetFolder folder;
    CChecksOCR writer;
    ASSERT_TRUE(writer.BuildFromSheet(drawnSheet()));
    writer.m_version[0] = 7;
    const std::vector<uint8_t> good = writer.SerializeDataBase();

    const std::vector<uint8_t> older = db_bytes::olderFormat(good);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        const char* trace;
    };
    std::vector<Case> cases = {
        {"current", good, 0, "Loading ChecksOcrDB file: "},
        {"older", older, 0, "Loading ChecksOcrDB file: "},
        {"magic", good, -2, "is not an ChecksDatabase file"},
        {"classes13", good, -3, "Wrong ChecksDatabase file Version"},
        {"fonts2", good, -3, "Wrong ChecksDatabase file Version"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), -3,
         "Wrong ChecksDatabase file Version"},
        {"headonly", std::vector<uint8_t>(good.begin(), good.begin() + 20), -3,
         "Wrong ChecksDatabase file Version"},
        {"cutversion", std::vector<uint8_t>(good.begin(), good.begin() + 10), -3,
         "Wrong ChecksDatabase file Version"},
        {"empty", {}, -2, "is not an ChecksDatabase file"},
    };
    db_bytes::setU32(cases[2].bytes, 0, 0x1234);
    db_bytes::setU32(cases[3].bytes, 16, 13);
    db_bytes::setU32(cases[4].bytes, 12, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(c.name, c.bytes);
        CChecksOCR reader;
        reader.m_records[3].pixels[100] = 77; // what was held before
        TraceCapture trace;
        EXPECT_EQ(reader.LoadDataBase(folder.path(c.name)), c.result);
        EXPECT_TRUE(trace.contains(c.trace)) << trace.text();
        if (c.result == 0) {
            EXPECT_EQ(std::memcmp(reader.m_records, writer.m_records, sizeof(writer.m_records)), 0);
            EXPECT_EQ(reader.m_version[0], std::string(c.name) == "older" ? 1 : 7);
        } else {
            EXPECT_EQ(reader.m_records[3].pixels[100], 77);
        }
    }
    CChecksOCR reader;
    TraceCapture trace;
    EXPECT_EQ(reader.LoadDataBase(folder.path("missing.bin")), -1);
    EXPECT_TRUE(trace.contains("Can not load ChecksOcrDB file: ")) << trace.text();
}

TEST(CChecksOCRDatabaseTest, VersionOfOlderAndForeignFiles) {
    SheetFolder folder;
    std::vector<uint8_t> older(17708, 0), foreign(17716, 0), shortCurrent = {0x55, 0x53, 0, 0, 1, 0};
    db_bytes::setU32(older, 0, 0x5354);
    db_bytes::setU32(foreign, 0, 0x5356);
    folder.write("older.bin", older);
    folder.write("foreign.bin", foreign);
    folder.write("short.bin", shortCurrent);
    struct Case {
        const char* file;
        int result;
        const wchar_t* version;
    } cases[] = {{"older.bin", 1, L"1, 0, 0, 0"},
                 {"foreign.bin", 0, L"unchanged"},
                 {"short.bin", 0, L"unchanged"},
                 {"missing.bin", 0, L"unchanged"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        g_checksDbPath = folder.path(c.file);
        CString version(L"unchanged");
        EXPECT_EQ(ReadChecksFileVersion(version), c.result);
        EXPECT_EQ(version, CString(c.version));
    }
    g_checksDbPath = L"\\MyBin\\ChecksDB.bin";
}

TEST(CChecksOCRDatabaseTest, BuilderRefusalsShowTheirMessageAndWriteNothing) {
    CImage rgb(512, 52, 24), narrow(503, 52, 8), low(512, 43, 8);
    rgb.Set(255);
    narrow.Set(255);
    low.Set(255);
    struct Case {
        const char* name;
        const wchar_t* version;
        const CImage* sheet; // null: no sheet in the fonts folder
        bool missingFolder;
        const wchar_t* text;
    };
    const CImage sheet = drawnSheet();
    const Case cases[] = {
        {"three numbers", L"1,2,3", &sheet, false, L"File version error"},
        {"letter", L"1, 2a, 3, 4", &sheet, false, L"File version error"},
        {"empty number", L"1,,2,3", &sheet, false, L"File version error"},
        {"no sheet", L"1,2,3,4", nullptr, false,
         L"Failed to read image file \\fonts\\E13B_FullSet_Smooth.bmp"},
        {"24-bit sheet", L"1,2,3,4", &rgb, false,
         L"Failed to read image file \\fonts\\E13B_FullSet_Smooth.bmp"},
        {"503 wide", L"1,2,3,4", &narrow, false,
         L"Failed to read image file \\fonts\\E13B_FullSet_Smooth.bmp"},
        {"43 high", L"1,2,3,4", &low, false, L"Failed to read image file \\fonts\\E13B_FullSet_Smooth.bmp"},
        {"no output folder", L"1,2,3,4", &sheet, true, L"Failed to open data file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetFolder folder;
        if (c.sheet) {
            ASSERT_TRUE(folder.putSheet(*c.sheet, kSheetName));
        }
        const std::string out = c.missingFolder ? "none/ChecksDB.bin" : "ChecksDB.bin";
        const int before = GetLastMessageBox(nullptr, nullptr, nullptr);
        CString version(c.version);
        fnOCR_Create_MicrOcr_DataBase(folder.path(out), version);
        const Box box = boxSince(before);
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.caption, CString(L"MicR Creation"));
        EXPECT_EQ(box.type, MB_ICONERROR);
        EXPECT_EQ(box.text.Left(int(std::wcslen(c.text))), CString(c.text)) << box.text.ToUtf8();
        EXPECT_FALSE(folder.exists(out));
    }
}

// ---- The band

TEST(CChecksOCRBandTest, BandRectangles) {
    struct Case {
        const char* name;
        RECT rc;
        int width, height;
        RECT band;
    } cases[] = {
        // 2 * 60 + 181 = 301 columns: widened by 3, 1 to the left and 2 to the right.
        {"widened", {100, 20, 160, 30}, 1000, 200, {109, 30, 412, 70}},
        // 313 columns: by 7, 3 to the left and 4 to the right.
        {"widened by 7", {100, 20, 166, 30}, 1000, 200, {107, 30, 426, 70}},
        // 20 columns past the left edge: shifted right by as much, keeping its 320 columns.
        {"past left", {35, 20, 104, 30}, 1000, 200, {0, 30, 319, 70}},
        // Past the right edge: shifted left, keeping its width.
        {"past right", {400, 20, 469, 30}, 1000, 200, {680, 30, 999, 70}},
        // Wider than the image: cut to it.
        {"wider", {0, 0, 150, 20}, 200, 60, {0, -10, 199, 50}},
        // Rows beyond the image are cut to 10 past it.
        {"rows", {100, -500, 169, 900}, 1000, 200, {110, -10, 429, 209}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT band{};
        ASSERT_TRUE(CChecksOCR::BandRect(c.rc, c.width, c.height, band));
        EXPECT_EQ(band.left, c.band.left);
        EXPECT_EQ(band.top, c.band.top);
        EXPECT_EQ(band.right, c.band.right);
        EXPECT_EQ(band.bottom, c.band.bottom);
    }
    // A width that is already a multiple of 16 is kept as it is.
    int64_t left = 4, right = 323;
    CChecksOCR::WidenToStripes(left, right);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(right, 323);
    right = 322;
    CChecksOCR::WidenToStripes(left, right);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(right, 323);

    RECT band;
    EXPECT_FALSE(CChecksOCR::BandRect({10, 200, 50, 210}, 1000, 100, band)); // below the image
    EXPECT_FALSE(CChecksOCR::BandRect({10, 10, -100, 20}, 1000, 100, band)); // inverted
    EXPECT_FALSE(CChecksOCR::BandRect({10, 10, 50, 20}, 0, 100, band));
    // Coordinates near the limits of a 32-bit value do not overflow.
    EXPECT_TRUE(CChecksOCR::BandRect({-2000000000, -2000000000, 2000000000, 2000000000}, 640, 48, band));
    EXPECT_EQ(band.left, 0);
    EXPECT_EQ(band.right, 639);
}

// Stripe levels keep 0 <= dark < light and a positive gain, also where the low-contrast rule would put
// the dark level below 0 and where the band has no contrast at all.
TEST(CChecksOCRBandTest, ColumnLevelsStayWithinTheirRange) {
    struct Case {
        const char* name;
        BYTE left, right; // grey of the left and the right half
    } cases[] = {{"flat", 128, 128}, {"black", 0, 0}, {"dark and white", 20, 255}, {"ink and paper", 0, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage band(160, 40, 8);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 160; ++x)
                band.GetPtrXY(x, y)[0] = x < 80 ? c.left : c.right;
        // Ink in the right half of "ink and paper": a stripe of full contrast beside dark ones.
        if (c.left == 0 && c.right == 90)
            for (int y = 0; y < 40; ++y)
                for (int x = 120; x < 160; ++x)
                    band.GetPtrXY(x, y)[0] = (x + y) % 2 ? 0 : 255;
        CChecksOCR ocr;
        ocr.AllocColumnsMem(160);
        ocr.CalcColumnsLevels(band);
        for (int x = 0; x < 160; ++x) {
            ASSERT_LT(ocr.m_darkLevel[x], ocr.m_lightLevel[x]) << x;
            ASSERT_GT(ocr.m_gain[x], 0) << x;
        }
    }
}

// A phase whose first gap lies at or beyond the word's end is no candidate (no division by zero), and a
// band of more than 100 characters keeps 100 cells.
TEST(CChecksOCRBandTest, FitSurvivesShortWordsAndLongBands) {
    CChecksOCR ocr;
    ocr.AllocColumnsMem(60);
    ocr.m_background = 0;
    ocr.m_inkCount[30] = 20;
    ocr.m_nCells = 0;
    EXPECT_EQ(ocr.LocateCharsCells(0, 60), 40);
    EXPECT_EQ(ocr.m_nCells, 0);

    useDrawnTemplates();
    CImage img = drawnLine(std::wstring(110, L'7'), 37);
    const std::wstring text = readLine(img, 0, 256);
    EXPECT_EQ(text, std::wstring(100, L'7'));
}

// Fifteen blocks of ink at pitch 37. With 10 white columns between them the 9-column gap window fits in two
// places and the first is kept, so each cell starts 2 columns before its block. With 20 white columns
// twelve placements cost the same and the first is kept again: the window lies right after the block
// before, and each cell starts 12 columns before its own block (print brought to 300 DPI leaves no more
// white than the templates' slack covers).
TEST(CChecksOCRBandTest, FitTakesTheFirstOfEquallyGoodPhases) {
    struct Case {
        const char* name;
        int inkWidth;
        int cellLeftFromInk;
    };
    const Case cases[] = {{"10 white columns", 27, -2}, {"20 white columns", 17, -12}};
    constexpr int kPitch = 37, kBlocks = 15, kFirstInk = 40, kWidth = kFirstInk + kBlocks * kPitch + 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChecksOCR ocr;
        ocr.AllocColumnsMem(kWidth);
        ocr.m_background = 0;
        ocr.m_nCells = 0;
        for (int b = 0; b < kBlocks; ++b)
            for (int x = 0; x < c.inkWidth; ++x)
                ocr.m_inkCount[size_t(kFirstInk + b * kPitch + x)] = 20;
        ocr.LocateCharsCells(0, kWidth);
        EXPECT_EQ(ocr.m_pitch, kPitch);
        ASSERT_EQ(ocr.m_nCells, kBlocks);
        for (int b = 0; b < kBlocks; ++b) {
            EXPECT_EQ(ocr.m_cells[b].left, kFirstInk + b * kPitch + c.cellLeftFromInk) << b;
            EXPECT_EQ(ocr.m_cells[b].right - ocr.m_cells[b].left, kPitch - 8) << b;
        }
    }
}

// ---- Lines of drawn glyphs

TEST(CChecksOCRLineTest, WordsAndSpaces) {
    useDrawnTemplates();
    struct Case {
        const char* name;
        std::wstring text;
        int pitch;
        std::wstring expected;
    } cases[] = {
        {"one word", L"0123456789", 37, L"0123456789"},
        {"symbols", L":;<=:;<=", 36, L":;<=:;<="},
        {"two words", L"<123<  :4567:", 37, L"<123< :4567:"},
        {"pitch 33", L"98765", 33, L"98765"},
        {"pitch 39", L"98765", 39, L"98765"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = drawnLine(c.text, c.pitch);
        EXPECT_EQ(readLine(img), c.expected);
    }
}

TEST(CChecksOCRLineTest, MaxCharsBoundsTheText) {
    useDrawnTemplates();
    CImage img = drawnLine(L"12  34", 37);
    wchar_t text[8];
    std::fill(text, text + 8, L'#');
    EXPECT_EQ(fnOCR_Read_Micr(img, halfBox(img), 0, text, 3), 3);
    EXPECT_EQ(std::wstring(text), L"12 ");
    EXPECT_EQ(text[4], L'#');
    EXPECT_EQ(fnOCR_Read_Micr(img, halfBox(img), 0, text, 0), 0);
    EXPECT_EQ(text[0], 0);
}

// Poor cells at the ends of a line are dropped; a poor cell inside it stays.
TEST(CChecksOCRLineTest, PoorEndCellsAreTrimmed) {
    useDrawnTemplates();
    CImage img = drawnLine(L"??12?34??", 37);
    const std::wstring text = readLine(img);
    ASSERT_EQ(text.size(), 5u);
    EXPECT_EQ(text.substr(0, 2), L"12");
    EXPECT_EQ(text.substr(3), L"34");
}

// A character at the end of a line that no template matches closely but one matches clearly better than
// every other (real print: bold, blotted, on tinted paper) is kept; the stranger beside it is trimmed.
TEST(CChecksOCRLineTest, EndCellsMatchedClearlyAreKept) {
    useDrawnTemplates();
    CImage img = drawnLine(L"?12345", 37);
    // The '1' stands on grey paper: every template lies far from it, its own still clearly nearest.
    const int left = 120 + 37;
    for (int y = 10; y < 10 + kCellH; ++y)
        for (int x = left - 4; x < left + kCellW + 4; ++x)
            if (img.GetPtrXY(x, y)[0] == 255)
                img.GetPtrXY(x, y)[0] = 110;
    EXPECT_EQ(readLine(img), L"12345");
}

// Nine characters of which two score below 40: fewer than a third are good, the line reads nothing and
// the text keeps what it held.
TEST(CChecksOCRLineTest, MostlyPoorLineIsRefused) {
    useDrawnTemplates();
    CImage img = drawnLine(L"1???????2", 37);
    wchar_t text[16] = L"untouched";
    EXPECT_EQ(fnOCR_Read_Micr(img, halfBox(img), 0, text, 15), 0);
    EXPECT_EQ(std::wstring(text), L"untouched");
    // Three of nine are enough.
    img = drawnLine(L"1?3?????2", 37);
    EXPECT_EQ(readLine(img).size(), 9u);
}

// A line of smaller or larger print is brought to the 300 DPI geometry first (its characters' height
// measured on its ink): it reads as the same line printed at 300 DPI does, whatever its size. The drawn
// glyphs are 32 rows high; at pitch 34 they keep E-13B's proportions (0.125 in apart, 0.117 in high).
TEST(CChecksOCRLineTest, LinesOfOtherSizesAreBroughtTo300Dpi) {
    useDrawnTemplates();
    const CImage drawn = drawnLine(L"<0451< :7789:", 34);
    auto scaled = [&](double factor) {
        CImage img(drawn);
        EXPECT_TRUE(img.Scale(int(drawn.GetWidth() * factor), int(drawn.GetHeight() * factor)));
        return img;
    };
    CImage at300 = scaled(CChecksOCR::kCharHeight300 / 32);
    const std::wstring reference = readLine(at300);
    EXPECT_EQ(g_checksOCR.m_geometry.yScale, 1.0);
    EXPECT_NE(reference.find(L"0451< :77"), std::wstring::npos) << reference;
    for (double factor : {0.75, 1.5, 2.5}) {
        SCOPED_TRACE(factor);
        CImage img = scaled(CChecksOCR::kCharHeight300 / 32 * factor);
        EXPECT_EQ(readLine(img), reference);
        EXPECT_NEAR(g_checksOCR.m_geometry.yScale, 1.0 / factor, 0.1 / factor);
    }
}

// Two drawn words side by side, the first set at pitchA, the second at pitchB, 3 pitches of white apart.
CImage twoPitchLine(const std::wstring& a, int pitchA, const std::wstring& b, int pitchB) {
    const CImage first = drawnLine(a, pitchA), second = drawnLine(b, pitchB);
    const int gap = 3 * std::max(pitchA, pitchB);
    const int w1 = 120 + pitchA * int(a.size());
    CImage img(w1 + gap + second.GetWidth() - 120, first.GetHeight(), 8);
    img.Set(255);
    for (int y = 0; y < img.GetHeight(); ++y) {
        std::memcpy(img.GetPtrXY(0, y), first.GetPtrXY(0, y), size_t(w1));
        std::memcpy(img.GetPtrXY(w1 + gap, y), second.GetPtrXY(120, y), size_t(second.GetWidth() - 120));
    }
    return img;
}

// The geometry of a band is measured on its ink: the digits' height, whatever the lower symbols and
// specks, and the pitch, apart across and down (a crop squeezed across keeps its height); each word long
// enough to show its own pitch gets its own factor across. The factor down leaves print within a tenth
// of 300 DPI as it is; the factor across brings every measured pitch to the fit's whole 37 columns.
TEST(CChecksOCRBandTest, GeometryAcrossAndDown) {
    struct Case {
        const char* name;
        CImage band;
        int height;            // expected character height
        double pitch;          // expected pitch, 0 for none
        double xScale, yScale; // expected factors
    };
    auto scaled = [](CImage img, double fx, double fy) {
        EXPECT_TRUE(img.Scale(int(img.GetWidth() * fx), int(img.GetHeight() * fy)));
        return img;
    };
    const CImage line = drawnLine(L"12:34<5678", 37);
    CImage blank(400, 40, 8);
    blank.Set(255);
    const Case cases[] = {
        {"300 DPI", line, 32, 37.0, 1.0, 1.0},
        {"squeezed across", scaled(line, 0.7, 1.0), 32, 25.9, 37.0 / 25.9, 1.0},
        {"half size", scaled(line, 0.5, 0.5), 16, 18.5, 2.0, 35.1 / 16},
        {"quarter size", scaled(drawnLine(L"12:34<5678;0012345;", 37), 0.25, 0.25), 8, 9.25, 4.0, 35.1 / 8},
        {"few characters", drawnLine(L"123", 37), 32, 0.0, 1.0, 1.0},
        {"blank", blank, 0, 0.0, 1.0, 1.0},
    };
    CChecksOCR ocr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CChecksOCR::BandGeometry g = ocr.MeasureGeometry(c.band);
        EXPECT_NEAR(g.charHeight, c.height, 1);
        EXPECT_NEAR(g.pitch, c.pitch, 0.5);
        EXPECT_NEAR(g.xScale, c.xScale, 0.03 * c.xScale);
        EXPECT_NEAR(g.yScale, c.yScale, 0.07 * c.yScale);
        ASSERT_FALSE(g.segments.empty());
        EXPECT_EQ(g.segments.front().left, 0);
        EXPECT_EQ(g.segments.back().right, c.band.GetWidth() - 1);
        EXPECT_EQ(g.segments.back().outRight + 1, g.scaledWidth);
        CImage out;
        CChecksOCR::ScaleBand(c.band, g, out);
        EXPECT_EQ(out.GetWidth(), g.scaledWidth);
        EXPECT_EQ(out.GetHeight(), g.scaledHeight);
    }
    // Two words at pitches a fifth apart: each is brought to 37 columns by its own factor.
    const CImage two = twoPitchLine(L"<0451<78", 33, L";0012345;", 41);
    const CChecksOCR::BandGeometry g = ocr.MeasureGeometry(two);
    ASSERT_EQ(g.segments.size(), 2u);
    EXPECT_NEAR(g.segments[0].xScale, 37.0 / 33, 0.02);
    EXPECT_NEAR(g.segments[1].xScale, 37.0 / 41, 0.02);
    EXPECT_EQ(g.segments[0].right + 1, g.segments[1].left);
    // Scaled columns map back onto the columns they came from.
    for (const CChecksOCR::BandSegment& seg : g.segments) {
        EXPECT_EQ(CChecksOCR::BandColumn(g, seg.outLeft), seg.left);
        EXPECT_NEAR(CChecksOCR::BandColumn(g, seg.outRight), seg.right, 1);
    }
}

// Fields printed apart at pitches that differ by a fifth read as one line: no single pitch of the fit
// holds for both.
TEST(CChecksOCRLineTest, FieldsAtTheirOwnPitchesRead) {
    useDrawnTemplates();
    CImage img = twoPitchLine(L"<0451<78", 33, L";0012345;", 41);
    EXPECT_EQ(readLine(img), L"<0451<78 ;0012345;");
}

// A line photographed at a slant: the pitch grows along it from pitchFrom to pitchTo columns.
CImage slantedLine(const std::wstring& text, double pitchFrom, double pitchTo) {
    std::vector<int> lefts;
    double x = 120.0;
    for (size_t i = 0; i < text.size(); ++i) {
        lefts.push_back(int(std::lround(x)));
        x += pitchFrom + (pitchTo - pitchFrom) * double(i) / double(text.size() - 1);
    }
    CImage img(int(x) + 120, 56, 8);
    img.Set(255);
    for (size_t i = 0; i < text.size(); ++i) {
        const int k = classOf(text[i]);
        for (int y = 0; y < kCellH; ++y)
            for (int xx = 0; xx < kCellW; ++xx)
                if (k >= 0 && glyphInk(k, xx, y))
                    img.GetPtrXY(lefts[i] + xx, 10 + y)[0] = 0;
    }
    return img;
}

// The fit follows a pitch that changes along a word: a line of 20 characters whose pitch grows from 34
// to 40 columns (no single pitch and phase keeps its gaps in the white between the characters at both
// ends) reads whole.
TEST(CChecksOCRLineTest, PitchChangingAlongTheLineIsFollowed) {
    useDrawnTemplates();
    const std::wstring text = L"<0451<7789:012345=67";
    CImage img = slantedLine(text, 34.0, 40.0);
    EXPECT_EQ(readLine(img), text);
}

TEST(CChecksOCRLineTest, UpsideDownLineReadsInReadingOrder) {
    useDrawnTemplates();
    CImage img = drawnLine(L"<0451<  :77:", 37);
    ASSERT_TRUE(img.Rotate90ClockWise(2));
    EXPECT_EQ(readLine(img, 1), L"<0451< :77:");
}

TEST(CChecksOCRLineTest, StrayInkNearTheBandEndReadsCleanly) {
    useDrawnTemplates();
    CImage img = drawnLine(L"123456", 37);
    const int end = 120 + 6 * 37;
    // Specks of a few pixels and a stroke through the whole height, beyond the last character.
    for (int i = 0; i < 6; ++i) {
        img.GetPtrXY(end + 20 + 9 * i, 12 + 5 * i)[0] = 0;
        img.GetPtrXY(end + 21 + 9 * i, 12 + 5 * i)[0] = 0;
        img.GetPtrXY(end + 20 + 9 * i, 13 + 5 * i)[0] = 0;
    }
    for (int y = 0; y < img.GetHeight(); ++y)
        img.GetPtrXY(end + 80, y)[0] = img.GetPtrXY(end + 81, y)[0] = 0;
    EXPECT_EQ(readLine(img), L"123456");
}

// Thin print (the drawn glyphs with every stroke two pixels narrower on each side across) is thickened
// before its cells are matched again: it reads right, its cells within 15 of the mean distance of the
// same line at the templates' weight (56 when it is matched as it is, 44 thickened, 32 at full weight).
TEST(CChecksOCRLineTest, ThinPrintIsThickenedToTheTemplatesWeight) {
    useDrawnTemplates();
    const std::wstring text = L"0123456789:;<=";
    const CImage normal = drawnLine(text, 37);
    CImage thin(normal);
    for (int y = 0; y < normal.GetHeight(); ++y)
        for (int x = 2; x + 2 < normal.GetWidth(); ++x) {
            bool ink = true;
            for (int d = -2; d <= 2; ++d)
                ink = ink && normal.GetPtrXY(x + d, y)[0] == 0;
            thin.GetPtrXY(x, y)[0] = ink ? 0 : 255;
        }
    const auto meanScore = [](const CImage& img, std::wstring& read) {
        CImage band(img);
        CChecksOCR& ocr = g_checksOCR;
        ocr.AllocColumnsMem(band.GetWidth());
        std::vector<wchar_t> chars(CChecksOCR::kMaxLineChars + 1);
        std::vector<int> scores(CChecksOCR::kMaxLineChars);
        std::vector<RECT> boxes(CChecksOCR::kMaxLineChars);
        const int n =
            ocr.ReadMicrLine(band, chars.data(), scores.data(), boxes.data(), CChecksOCR::kMaxLineChars);
        ocr.FreeColumnsMem();
        read.assign(chars.data(), size_t(std::max(n, 0)));
        int sum = 0;
        for (int i = 0; i < n; ++i)
            sum += scores[size_t(i)];
        return n > 0 ? sum / n : CChecksOCR::kNoMatch;
    };
    std::wstring readNormal, readThin;
    const int normalScore = meanScore(normal, readNormal), thinScore = meanScore(thin, readThin);
    EXPECT_EQ(readNormal, text);
    EXPECT_EQ(readThin, text);
    EXPECT_LE(thinScore, normalScore + 15);
    EXPECT_EQ(readLine(thin), text);
}

// A 24-bit line is read in each colour channel; the channel with the most characters speaks, and a
// character of another channel replaces one only where it matches strictly better.
TEST(CChecksOCRLineTest, ColourChannelsAreMerged) {
    useDrawnTemplates();
    const CImage clean = drawnLine(L"1234", 37);
    // In the blue channel (the first) the '3' has its windows filled: it reads as a poor match.
    CImage blue = clean;
    for (int y = 0; y < blue.GetHeight(); ++y)
        for (int x = 120 + 2 * 37; x < 120 + 2 * 37 + kCellW; ++x)
            if (blue.GetPtrXY(x, y)[0] == 255 && y >= 12 && y <= 43 && x >= 120 + 2 * 37 + 1 &&
                x <= 120 + 2 * 37 + 26)
                blue.GetPtrXY(x, y)[0] = 0;
    CImage rgb(clean.GetWidth(), clean.GetHeight(), 24);
    for (int y = 0; y < rgb.GetHeight(); ++y)
        for (int x = 0; x < rgb.GetWidth(); ++x) {
            BYTE* p = rgb.GetPtrXY(x, y);
            p[0] = blue.GetPtrXY(x, y)[0];
            p[1] = p[2] = clean.GetPtrXY(x, y)[0];
        }
    CImage blueOnly = blue;
    const std::wstring alone = readLine(blueOnly);
    ASSERT_EQ(alone.size(), 4u);
    EXPECT_NE(alone[2], L'3');
    EXPECT_EQ(readLine(rgb), L"1234");
}

TEST(CChecksOCRLineTest, AssemblyOfChannelReadings) {
    auto reading = [](const std::wstring& chars, std::vector<int> scores, std::vector<RECT> boxes) {
        CChecksOCR::ChannelReading r{};
        r.count = int(chars.size());
        for (int i = 0; i < r.count; ++i) {
            r.chars[i] = chars[size_t(i)];
            r.scores[i] = scores[size_t(i)];
            r.boxes[i] = boxes[size_t(i)];
        }
        return r;
    };
    const RECT a{10, 5, 38, 40}, b{67, 5, 95, 40}, c{66, 5, 94, 40};
    struct Case {
        const char* name;
        std::vector<CChecksOCR::ChannelReading> reads;
        int result;
        std::wstring text;
    };
    std::vector<Case> cases;
    // b starts 29 columns after a ends: a space; c 28 columns after: none.
    cases.push_back({"gap 29", {reading(L"12", {5, 5}, {a, b})}, 3, L"1 2"});
    cases.push_back({"gap 28", {reading(L"12", {5, 5}, {a, c})}, 2, L"12"});
    // The second channel's '7' scores strictly better, the third's '9' only as well as the first's.
    cases.push_back(
        {"strictly better",
         {reading(L"12", {20, 10}, {a, c}), reading(L"7", {19}, {a}), reading(L"89", {20, 10}, {a, c})},
         2,
         L"72"});
    // The channel with most characters is chosen; ties go to the first.
    cases.push_back({"most characters", {reading(L"1", {5}, {a}), reading(L"34", {5, 5}, {a, c})}, 2, L"34"});
    // 9 characters, 2 good: refused.
    cases.push_back({"gate",
                     {reading(L"123456789", {1, 1, 45, 45, 45, 45, 45, 45, 45}, std::vector<RECT>(9, a))},
                     0,
                     L"untouched"});
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        wchar_t text[16] = L"untouched";
        EXPECT_EQ(CChecksOCR::AssembleText(t.reads.data(), int(t.reads.size()), text, 15), t.result);
        EXPECT_EQ(std::wstring(text), t.text);
    }
}

TEST(CChecksOCRLineTest, BadInputReadsNothing) {
    useDrawnTemplates();
    CImage line = drawnLine(L"1234", 37);
    CImage bw = line, empty;
    bw.DitherTo1Bit();
    wchar_t text[8] = L"keep";
    EXPECT_EQ(fnOCR_Read_Micr(bw, halfBox(line), 0, text, 7), 0);
    EXPECT_EQ(fnOCR_Read_Micr(empty, halfBox(line), 0, text, 7), 0);
    EXPECT_EQ(fnOCR_Read_Micr(line, {5000, 5000, 5100, 5010}, 0, text, 7), 0);
    EXPECT_EQ(fnOCR_Read_Micr(line, halfBox(line), 0, nullptr, 7), 0);
    EXPECT_EQ(std::wstring(text), L"keep");
}

// A cell shorter than the template still gets window positions; a band that is not 8-bit, or a cell too
// near its right end, gets no match.
TEST(CChecksOCRLineTest, RecognizeCharBounds) {
    useDrawnTemplates();
    CImage band(200, 60, 8);
    band.Set(255);
    for (int y = 0; y < kCellH; ++y)
        for (int x = 0; x < kCellW; ++x)
            if (glyphInk(5, x, y))
                band.GetPtrXY(50 + x, 12 + y)[0] = 0;
    wchar_t code = 0;
    int score = 0;
    // The glyph's ink spans rows 14 to 45; a cell of its rows with 2 more on each side is 36 high, one
    // of its ink only is 32.
    for (const CChecksOCR::Cell cell : {CChecksOCR::Cell{48, 12, 80, 47}, CChecksOCR::Cell{48, 14, 80, 45}}) {
        g_checksOCR.RecognizeChar(band, cell, code, score);
        EXPECT_EQ(code, L'5');
        EXPECT_EQ(score, 0);
    }
    g_checksOCR.RecognizeChar(band, {174, 12, 199, 47}, code, score);
    EXPECT_EQ(score, CChecksOCR::kNoMatch);
    CImage rgb(200, 60, 24);
    g_checksOCR.RecognizeChar(rgb, {48, 12, 80, 47}, code, score);
    EXPECT_EQ(score, CChecksOCR::kNoMatch);
}

// ---- Drawing

TEST(CChecksOCRDrawTest, CellsAreFramedInTheirChannel) {
    useDrawnTemplates();
    const CImage grey = drawnLine(L"12", 37);
    CImage rgb(grey.GetWidth(), grey.GetHeight(), 24);
    for (int y = 0; y < rgb.GetHeight(); ++y)
        for (int x = 0; x < rgb.GetWidth(); ++x) {
            BYTE* p = rgb.GetPtrXY(x, y);
            p[0] = p[1] = p[2] = grey.GetPtrXY(x, y)[0];
        }
    CImage plain = rgb;
    ASSERT_EQ(readLine(rgb), L"12");
    // Every channel framed its cells: white pixels turned 0 in all three bytes, and only on frames.
    int changed = 0;
    for (int y = 0; y < rgb.GetHeight(); ++y)
        for (int x = 0; x < rgb.GetWidth(); ++x) {
            const BYTE* p = rgb.GetPtrXY(x, y);
            const BYTE* q = plain.GetPtrXY(x, y);
            if (std::memcmp(p, q, 3) != 0) {
                ++changed;
                EXPECT_EQ(p[0], 0);
                EXPECT_EQ(p[1], 0);
                EXPECT_EQ(p[2], 0);
            }
        }
    EXPECT_GT(changed, 100);

    // A rotated band frames the cells where the glyphs lie in the image.
    CChecksOCR ocr;
    ocr.m_nCells = 1;
    ocr.m_cells[0] = {10, 5, 20, 15};
    CImage img(100, 40, 24);
    img.Set(255);
    ocr.DrawCells(img, {30, 2, 89, 37}, true, 1);
    EXPECT_EQ(img.GetPtrXY(89 - 20, 37 - 15)[1], 0);
    EXPECT_EQ(img.GetPtrXY(89 - 20, 37 - 15)[0], 255);
    EXPECT_EQ(img.GetPtrXY(30 + 10, 2 + 5)[1], 255);
}

TEST(CChecksOCRDrawTest, AreasAndCandidateSegmentsAreFramed) {
    CImage img(100, 80, 24);
    img.Set(0);
    RECT_AOI area{};
    area.left = 10;
    area.top = 10;
    area.right = 30;
    area.bottom = 20;
    OCR_SEG_RESULTS segs[2];
    segs[0].left = 50;
    segs[0].top = 40;
    segs[0].right = 70;
    segs[0].bottom = 50;
    segs[0].micrFlag = 1;
    segs[1].left = 5;
    segs[1].top = 60;
    segs[1].right = 20;
    segs[1].bottom = 70; // not a candidate
    fnOCR_Draw_ChecksResults(img, segs, 2, &area, 1);
    auto lit = [&](int x, int y) {
        const BYTE* p = img.GetPtrXY(x, y);
        return p[0] || p[1] || p[2];
    };
    EXPECT_TRUE(lit(10, 15));
    EXPECT_TRUE(lit(9, 15));
    EXPECT_FALSE(lit(11, 15));
    EXPECT_TRUE(lit(47, 45));
    EXPECT_TRUE(lit(46, 45));
    EXPECT_FALSE(lit(48, 45));
    EXPECT_FALSE(lit(2, 65));
    // Rectangles at the limits of a 32-bit value are drawn where they meet the image, without overflow.
    area.left = INT32_MIN;
    area.right = INT32_MAX;
    fnOCR_Draw_ChecksResults(img, nullptr, 0, &area, 1);
    fnOCR_Draw_ChecksResults(img, nullptr, -1, nullptr, 5);
}

// ---- The shared E-13B lines

namespace {

// The sheet of the tools (sampled from the tuning part of the shared lines, rendered and real or rendered
// alone), loaded through the exported builder and loader.
void loadSharedSheet(ocr_sheets::MicrSamples samples) {
    CImage sheet;
    std::vector<std::string> used;
    ASSERT_TRUE(
        ocr_sheets::MakeE13BSheet(std::string(QUINDLE_SHARED_DATA_DIR) + "/micr", sheet, used, samples));
    SheetFolder folder;
    buildDatabase(folder, sheet, "ChecksDB.bin");
    g_checksDbPath = folder.path("ChecksDB.bin");
    fnOCR_Load_MicrOcr_DataBase();
    g_checksDbPath = L"\\MyBin\\ChecksDB.bin";
}

std::wstring withoutSpaces(std::wstring s) {
    s.erase(std::remove(s.begin(), s.end(), L' '), s.end());
    return s;
}

} // namespace

// The lines of the measuring part (neither the sheet nor the reader was tuned on them), each on paper of
// its own border's grey (the reader widens its band by 90 columns on each side, as a check gives it)
// and read on its box: the rendered lines (three quarters of the 300 DPI size, brought to it by the
// reader) and every third real line (crops of checks of every size and print weight). The real lines'
// texts have no spaces, so spaces are left out of the comparison. The error rates are floors of what
// the reader reaches (bench/ocr/MicrRealLinesBench.cpp measures the whole measuring part beside
// Tesseract).
TEST(CChecksOCRAccuracyTest, SharedLinesReadWithinTheirFloors) {
    const std::string dir = std::string(QUINDLE_SHARED_DATA_DIR) + "/micr";
    if (!std::filesystem::exists(dir + "/real"))
        GTEST_SKIP() << "no shared E-13B lines";
    struct Set {
        const char* name;
        std::vector<real_lines::Line> lines;
        ocr_sheets::MicrSamples samples; // the lines the database is sampled from
        double floor;                    // the highest character error rate accepted
    };
    std::vector<real_lines::Line> rendered;
    for (const ocr_sheets::MicrLine& l : ocr_sheets::ListMicrLines(dir))
        if (real_lines::partOf(l.name) == real_lines::Part::Measuring)
            rendered.push_back({l.name, l.imagePath, WideToUtf8(l.text.c_str(), l.text.size())});
    const Set sets[] = {
        {"rendered", rendered, ocr_sheets::MicrSamples::RenderedOnly, kRenderedFloor},
        {"real",
         real_lines::EveryNth(real_lines::ListLines(dir + "/real", real_lines::Part::Measuring, false), 3),
         ocr_sheets::MicrSamples::RenderedAndReal, kRealFloor},
    };
    constexpr int kPaper = 100;
    for (const Set& set : sets) {
        SCOPED_TRACE(set.name);
        ASSERT_GT(set.lines.size(), 40u);
        loadSharedSheet(set.samples);
        int errors = 0, total = 0;
        for (const real_lines::Line& l : set.lines) {
            CImage line;
            ASSERT_TRUE(line.ImportFile(Utf8ToWide(l.imagePath).c_str()));
            ASSERT_TRUE(line.ColorToGray());
            CImage page;
            const RECT box = ocr_sheets::PlaceLineOnPaper(line, ocr_sheets::BorderGrey(line), kPaper, page);
            wchar_t text[257];
            const int n = fnOCR_Read_Micr(page, box, 0, text, 256);
            const std::wstring expected = withoutSpaces(ocr_sheets::ComparableMicrText(Utf8ToWide(l.text)));
            const std::wstring read = n > 0 ? std::wstring(text, size_t(n)) : L"";
            errors += int(
                text_distance::editDistance(expected, withoutSpaces(ocr_sheets::ComparableMicrText(read))));
            total += int(expected.size());
        }
        const double rate = double(errors) / total;
        RecordProperty(std::string(set.name) + "CharacterErrorRate", std::to_string(rate));
        std::printf("E-13B %s lines: %zu, CER %.2f %%\n", set.name, set.lines.size(), 100.0 * rate);
        EXPECT_LE(rate, set.floor) << errors << " errors in " << total << " characters";
    }
}
