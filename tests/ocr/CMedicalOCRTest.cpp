// The medical-card reader: its database (build, load, version, hostile files), the scaled geometry and
// the digit count, distance maps and enclosed runs against slow references, the assembly of a field's
// text, and fields rendered at 300 DPI read end to end (digits, the split four-digit field, a two-word
// name), with the resolution of the last location run and the diagnostic image.
#include "ocr/CMedicalOCR.h"

#include "QuindleOcrReaders.h"
#include "identify/IdentifySettings.h"
#include "identify/RunResolution.h"
#include "ocr/SheetFolder.h"
#include "support/DbFileBytes.h"

#include "CImage.h"
#include "MessageBox.h"
#include "contours/TraceCapture.h"
#include "tools/render/TextRender.h"
#include "tools/sheets/OcrSheets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

const CMedicalOCR::Geometry kAt300 = CMedicalOCR::ScaledGeometry(300, 300);

// The reader as at load, with the given database path.
void resetReader(const CString& path) {
    g_medicalOCR.m_loaded = false;
    g_medicalOCR.m_preparedSx = g_medicalOCR.m_preparedSy = 0.0f;
    g_medicalOCR.FreeTemplates();
    std::memset(g_medicalOCR.m_digits, 0, sizeof(g_medicalOCR.m_digits));
    std::memset(g_medicalOCR.m_letters, 0, sizeof(g_medicalOCR.m_letters));
    g_medicalDbPath = path;
}

// Digits at 300 DPI: groups of characters, each starting at its own column, in cells of the scaled digit
// size at the digit pitch, on white. The field is cut round its text as the location run cuts fields,
// with twice the vertical margin of paper above and below: in a much taller field the row comb can take
// the edges of a 4's heavy bar (three rows of 23 columns of ink) for its top or bottom, which beat the
// narrow top (10 columns) and foot of the digit itself.
CImage digitField(const std::vector<std::pair<std::wstring, int>>& groups, int width) {
    CellFont font;
    EXPECT_TRUE(ocr_sheets::MedicalDigitFont(font));
    const int margin = 2 * kAt300.verticalMargin;
    CImage f(width, kAt300.digitHeight + 2 * margin, 8);
    f.Set(255);
    for (const auto& g : groups)
        EXPECT_TRUE(DrawGlyphCells(font, 300, 300, g.first.c_str(), ocr_sheets::kMedicalDigits, g.second,
                                   margin, kAt300.digitPitch, kAt300.digitWidth, f));
    f.SetDPI(300, 300);
    return f;
}

// A name at 300 DPI as it stands on a card: letters at the letter pitch on paper with a little scanner
// noise, inside the card's field box, whose lighter edges lie 8 columns before the first letter and one
// letter pitch after the last (where the name estimate takes the name's start and end from), the box
// itself plain.
CImage nameField(const std::wstring& name) {
    CellFont font;
    EXPECT_TRUE(ocr_sheets::MedicalLetterFont(font));
    const int x0 = 45, n = int(name.size()), pitch = kAt300.letterPitch;
    const int lastCell = x0 + (n - 1) * pitch, boxEdge = x0 + n * pitch;
    CImage f(lastCell + 80, kAt300.letterHeight + 24, 8);
    unsigned seed = 12345;
    for (int y = 0; y < f.GetHeight(); ++y)
        for (int x = 0; x < f.GetWidth(); ++x) {
            seed = seed * 1103515245u + 12345u;
            int v = 247 + int((seed >> 16) % 6);
            if ((x >= x0 - 14 && x < x0 - 7) || (x >= boxEdge && x < boxEdge + 7))
                v = 255;
            else if (x >= lastCell && x < boxEdge)
                v = 249;
            f.GetPtrXY(x, y)[0] = BYTE(v);
        }
    EXPECT_TRUE(DrawGlyphCells(font, 300, 300, name.c_str(), ocr_sheets::kMedicalLetters, x0, 12, pitch,
                               kAt300.letterWidth, f));
    f.SetDPI(300, 300);
    return f;
}

std::wstring readField(CImage& field, const wchar_t* name, std::vector<OCR_RES>* records = nullptr) {
    CString text;
    std::vector<OCR_RES> res(64);
    const int n = fnOCR_ReadForMedical(field, text, res.data(), 64, name);
    if (records)
        *records = std::vector<OCR_RES>(res.begin(), res.begin() + std::max(n, 0));
    return std::wstring(text.GetString(), size_t(std::max(n, 0)));
}

// A database built from the rendered sheets by the exported builder, and the reader reset to use it at
// 300 DPI.
class MedicalFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FontAvailable(kDejaVuSansMonoBoldFont))
            GTEST_SKIP() << "no DejaVu Sans Mono Bold";
        CImage numbers, letters;
        ASSERT_TRUE(ocr_sheets::MakeMedicalSheets(numbers, letters));
        ASSERT_TRUE(m_folder.putSheet(numbers, "numbers_smooth.bmp"));
        ASSERT_TRUE(m_folder.putSheet(letters, "letters_smooth.bmp"));
        CString version(L"1, 2, 3, 4");
        fnOCR_Create_MedOcr_DataBase(m_folder.path("MedDB.bin"), version);
        ASSERT_TRUE(m_folder.exists("MedDB.bin"));
        resetReader(m_folder.path("MedDB.bin"));
        SetRunInputResolution(300, 300);
    }
    void TearDown() override {
        resetReader(L"\\MyBin\\MedDB.bin");
        SetRunInputResolution(0, 0);
    }
    SheetFolder m_folder;
};

} // namespace

// ---- Database

TEST_F(MedicalFieldTest, BuiltFileHoldsTheSheetsAndReadsBack) {
    const std::vector<uint8_t> bytes = m_folder.read("MedDB.bin");
    ASSERT_EQ(bytes.size(), 110734u);
    CString version;
    EXPECT_EQ(ReadMedFileVersion(version), 1);
    EXPECT_EQ(version, CString(L"1, 2, 3, 4"));

    CImage numbers, letters;
    ASSERT_TRUE(ocr_sheets::MakeMedicalSheets(numbers, letters));
    CMedicalOCR loaded;
    TraceCapture trace;
    ASSERT_EQ(loaded.LoadDataBase(m_folder.path("MedDB.bin")), 0);
    EXPECT_TRUE(trace.contains("Loading MedOcrDB file: "));
    EXPECT_TRUE(loaded.m_loaded);
    for (int y = 0; y < CMedicalOCR::kDigitHeight; ++y)
        for (int x = 0; x < CMedicalOCR::kDigitWidth; ++x)
            ASSERT_EQ(loaded.m_digits[7][y * CMedicalOCR::kDigitWidth + x],
                      numbers.GetPtrXY(8 + 81 * 7 + x, 8 + y)[0]);
    for (int y = 0; y < CMedicalOCR::kLetterHeight; ++y)
        for (int x = 0; x < CMedicalOCR::kLetterWidth; ++x)
            ASSERT_EQ(loaded.m_letters[21][y * CMedicalOCR::kLetterWidth + x],
                      letters.GetPtrXY(8 + 56 * 21 + x, 8 + y)[0]);
}

TEST_F(MedicalFieldTest, HostileFilesAreRefusedAndKeepTheTemplates) {
    const std::vector<uint8_t> good = m_folder.read("MedDB.bin");
    ASSERT_EQ(good.size(), 110734u);
    const std::vector<uint8_t> older = db_bytes::olderFormat(good);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        const char* trace;
    };
    std::vector<Case> cases = {
        {"older", older, 0, "Loading MedOcrDB file: "},
        {"magic", good, -2, "is not an MedDatabase file"},
        {"digits9", good, -3, "Wrong MedDatabase file Version"},
        {"fonts0", good, -3, "Wrong MedDatabase file Version"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), -3,
         "Wrong MedDatabase file Version"},
        {"no letters", std::vector<uint8_t>(good.begin(), good.begin() + 61630), -3,
         "Wrong MedDatabase file Version"},
        {"empty", {}, -2, "is not an MedDatabase file"},
    };
    db_bytes::setU32(cases[1].bytes, 0, 0x1234);
    db_bytes::setU32(cases[2].bytes, 16, 9);
    db_bytes::setU32(cases[3].bytes, 12, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.write(c.name, c.bytes);
        CMedicalOCR reader;
        reader.m_letters[4][17] = 99; // what was held before
        TraceCapture trace;
        EXPECT_EQ(reader.LoadDataBase(m_folder.path(c.name)), c.result);
        EXPECT_TRUE(trace.contains(c.trace)) << trace.text();
        EXPECT_EQ(reader.m_loaded, c.result == 0);
        if (c.result == 0)
            EXPECT_EQ(std::memcmp(reader.m_letters, good.data() + 20 + 61610, sizeof(reader.m_letters)), 0);
        else
            EXPECT_EQ(reader.m_letters[4][17], 99);
    }
    g_medicalDbPath = m_folder.path("older");
    CString version;
    EXPECT_EQ(ReadMedFileVersion(version), 1);
    EXPECT_EQ(version, CString(L"1, 0, 0, 0"));
    g_medicalDbPath = m_folder.path("magic");
    EXPECT_EQ(ReadMedFileVersion(version), 0);
    CMedicalOCR reader;
    TraceCapture trace;
    EXPECT_EQ(reader.LoadDataBase(m_folder.path("missing")), -1);
    EXPECT_TRUE(trace.contains("Can not load MedOcrDB file: "));
}

TEST_F(MedicalFieldTest, BuilderRefusalsShowTheirMessageAndWriteNothing) {
    CImage numbers, letters;
    ASSERT_TRUE(ocr_sheets::MakeMedicalSheets(numbers, letters));
    CImage rgb(806, 117, 24), narrowNumbers(797, 117, 8), lowNumbers(806, 108, 8), narrowLetters(1219, 78, 8),
        lowLetters(1228, 69, 8);
    struct Case {
        const char* name;
        const wchar_t* version;
        const CImage* numbers; // null: no such sheet
        const CImage* letters;
        bool missingFolder;
        const wchar_t* text;
        const wchar_t* caption;
    };
    const wchar_t* kNumbersFailed = L"Failed to read image file \\fonts\\numbers_smooth.bmp";
    const wchar_t* kLettersFailed = L"Failed to read image file \\fonts\\letters_smooth.bmp";
    const Case cases[] = {
        {"three numbers", L"1,2,3", &numbers, &letters, false, L"File version error", L"MicR Creation"},
        {"letter", L"1, 2a, 3, 4", &numbers, &letters, false, L"File version error", L"MicR Creation"},
        {"no numbers", L"1,2,3,4", nullptr, &letters, false, kNumbersFailed, L"MicR Creation"},
        {"24-bit numbers", L"1,2,3,4", &rgb, &letters, false, kNumbersFailed, L"MicR Creation"},
        {"797 wide", L"1,2,3,4", &narrowNumbers, &letters, false, kNumbersFailed, L"MicR Creation"},
        {"108 high", L"1,2,3,4", &lowNumbers, &letters, false, kNumbersFailed, L"MicR Creation"},
        {"no letters", L"1,2,3,4", &numbers, nullptr, false, kLettersFailed, L"Medical Creation"},
        {"1219 wide", L"1,2,3,4", &numbers, &narrowLetters, false, kLettersFailed, L"Medical Creation"},
        {"69 high", L"1,2,3,4", &numbers, &lowLetters, false, kLettersFailed, L"Medical Creation"},
        {"no output folder", L"1,2,3,4", &numbers, &letters, true, L"Failed to open data file ",
         L"Med Creation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetFolder folder;
        if (c.numbers) {
            ASSERT_TRUE(folder.putSheet(*c.numbers, "numbers_smooth.bmp"));
        }
        if (c.letters) {
            ASSERT_TRUE(folder.putSheet(*c.letters, "letters_smooth.bmp"));
        }
        const std::string out = c.missingFolder ? "none/MedDB.bin" : "MedDB.bin";
        std::memset(g_medicalOCR.m_digits, 3, sizeof(g_medicalOCR.m_digits));
        const int before = GetLastMessageBox(nullptr, nullptr, nullptr);
        CString version(c.version);
        fnOCR_Create_MedOcr_DataBase(folder.path(out), version);
        CString text, caption;
        UINT type = 0;
        ASSERT_EQ(GetLastMessageBox(&text, &caption, &type), before + 1);
        EXPECT_EQ(caption, CString(c.caption));
        EXPECT_EQ(type, MB_ICONERROR);
        EXPECT_EQ(text.Left(int(std::wcslen(c.text))), CString(c.text)) << text.ToUtf8();
        EXPECT_FALSE(folder.exists(out));
        // A refused sheet leaves the templates in memory as they were.
        if (!c.missingFolder) {
            EXPECT_EQ(g_medicalOCR.m_digits[5][9], 3);
        }
    }
}

// ---- Geometry

TEST(CMedicalOCRGeometryTest, ScaledSizes) {
    struct Case {
        int dpiX, dpiY;
        int digitW, digitH, letterW, letterH, gap, margin, vmargin;
    } cases[] = {
        {600, 600, 61, 101, 36, 62, 20, 50, 10},
        {565, 300, 61, 101, 36, 62, 20, 50, 10}, // at 565 across and more the base sizes hold
        {300, 300, 32, 53, 19, 33, 11, 27, 5},
        {300, 600, 32, 106, 19, 65, 11, 27, 11},
        {400, 400, 43, 71, 25, 44, 14, 35, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpiX) + " x " + std::to_string(c.dpiY));
        const CMedicalOCR::Geometry g = CMedicalOCR::ScaledGeometry(c.dpiX, c.dpiY);
        EXPECT_EQ(g.digitWidth, c.digitW);
        EXPECT_EQ(g.digitHeight, c.digitH);
        EXPECT_EQ(g.letterWidth, c.letterW);
        EXPECT_EQ(g.letterHeight, c.letterH);
        EXPECT_EQ(g.gap, c.gap);
        EXPECT_EQ(g.digitMargin, c.margin);
        EXPECT_EQ(g.verticalMargin, c.vmargin);
        EXPECT_EQ(g.digitPitch, c.digitW + c.gap);
        EXPECT_EQ(g.letterPitch, c.letterW + c.gap);
    }
    // The prepared templates take those sizes.
    CMedicalOCR ocr;
    ocr.PrepareTemplates(600, 600);
    EXPECT_EQ(ocr.m_prepared[0].width, 61);
    EXPECT_EQ(ocr.m_prepared[0].height, 101);
    ocr.PrepareTemplates(300, 450);
    EXPECT_EQ(ocr.m_prepared[0].width, 32);
    EXPECT_EQ(ocr.m_prepared[0].height, int(std::lround(101 * 450 / 570.0)));
    EXPECT_EQ(ocr.m_prepared[CMedicalOCR::kDigits].width, 19);
}

// 2, 4 or 10 digits, whichever the band fits most nearly (the smaller on ties): a band fitting 6 or 7 is
// read as 4.
TEST(CMedicalOCRGeometryTest, DigitCountIsTheNearestOfTwoFourAndTen) {
    const struct {
        int fits, count;
    } cases[] = {{1, 2}, {3, 2}, {4, 4}, {6, 4}, {7, 4}, {8, 10}, {10, 10}, {25, 10}};
    CMedicalOCR ocr;
    ocr.m_geometry = kAt300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fits);
        const int width = 2 * kAt300.digitMargin + c.fits * kAt300.digitPitch;
        ocr.BuildDigitsComb(width, 90, false);
        EXPECT_EQ(ocr.m_digitCount, c.count);
        const int len = c.count == 4 ? 4 * kAt300.digitWidth + 7 * kAt300.gap
                                     : c.count * kAt300.digitWidth + (c.count - 1) * kAt300.gap;
        EXPECT_EQ(int(ocr.m_horizontalComb.size()), len);
    }
    // The vertical comb: three rows of the character width times 255 at each end of the character height.
    ocr.BuildDigitsComb(300, 90, true);
    ASSERT_EQ(int(ocr.m_verticalComb.size()), kAt300.letterHeight + 6);
    EXPECT_EQ(ocr.m_verticalComb[2], kAt300.letterWidth * 255);
    EXPECT_EQ(ocr.m_verticalComb[3], 0);
    EXPECT_EQ(ocr.m_verticalComb[size_t(kAt300.letterHeight + 3)], kAt300.letterWidth * 255);
}

// ---- Templates against slow references

namespace {

CMedicalOCR::Prepared drawnTemplate(int w, int h, const std::vector<std::string>& rows) {
    CMedicalOCR::Prepared t;
    t.width = w;
    t.height = h;
    t.mask.assign(size_t(w) * size_t(h), 250);
    for (int y = 0; y < h && y < int(rows.size()); ++y)
        for (int x = 0; x < w && x < int(rows[size_t(y)].size()); ++x)
            if (rows[size_t(y)][size_t(x)] == '#') {
                t.mask[size_t(y) * size_t(w) + size_t(x)] = 0;
                ++t.ink;
            }
    return t;
}

bool inkAt(const CMedicalOCR::Prepared& t, int x, int y) {
    return x >= 0 && x < t.width && y >= 0 && y < t.height &&
           t.mask[size_t(y) * size_t(t.width) + size_t(x)] == 0;
}

int slowDistance(const CMedicalOCR::Prepared& t, int x, int y) {
    if (inkAt(t, x, y))
        return 0;
    for (int r = 1; r < t.height; ++r)
        for (int k = 0; k < 8 * r; ++k) {
            const double a = 2 * std::numbers::pi * k / (8 * r);
            if (inkAt(t, x + int(std::floor(r * std::cos(a) + 0.5)),
                      y + int(std::floor(r * std::sin(a) + 0.5))))
                return r;
        }
    return t.height;
}

bool slowEnclosed(const CMedicalOCR::Prepared& t, int x, int y) {
    for (int deg = 0; deg < 360; deg += 3) {
        const double a = deg * std::numbers::pi / 180;
        bool closed = false;
        for (int r = 1; r < t.height && !closed; ++r)
            closed = inkAt(t, x + int(std::floor(r * std::cos(a) + 0.5)),
                           y + int(std::floor(r * std::sin(a) + 0.5)));
        if (!closed)
            return false;
    }
    return true;
}

const std::vector<std::string> kRing = {
    "............", "...######...", "..##....##..", ".##......##.", ".#........#.", ".#........#.",
    ".#........#.", ".##......##.", "..##....##..", "...######...", "............", "............",
};
// Two bowls on a stem, an open cup and a bar: rows with one, two and three runs.
const std::vector<std::string> kShapes = {
    "..............", ".#####..#...#.", ".#...#..#...#.", ".#####..#...#.", ".#...#..#...#.",
    ".#####..#####.", "..............", "....########..", "..............",
};

} // namespace

TEST(CMedicalOCRTemplatesTest, DistanceMapMatchesTheRingSearch) {
    for (const auto& rows : {kRing, kShapes}) {
        CMedicalOCR::Prepared t = drawnTemplate(int(rows[0].size()), int(rows.size()), rows);
        CMedicalOCR::DistanceMap(t);
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                ASSERT_EQ(int(t.distance[size_t(y) * size_t(t.width) + size_t(x)]), slowDistance(t, x, y))
                    << x << "," << y;
    }
    // Without ink every pixel is at the template height.
    CMedicalOCR::Prepared blank = drawnTemplate(5, 7, {});
    CMedicalOCR::DistanceMap(blank);
    for (uint8_t d : blank.distance)
        EXPECT_EQ(d, 7);
}

TEST(CMedicalOCRTemplatesTest, EnclosedRunsMatchTheRayTest) {
    for (const auto& rows : {kRing, kShapes}) {
        CMedicalOCR::Prepared t = drawnTemplate(int(rows[0].size()), int(rows.size()), rows);
        CMedicalOCR::DistanceMap(t);
        std::vector<uint8_t> before = t.distance;
        CMedicalOCR::ClearEnclosedRuns(t);
        for (int y = 0; y < t.height; ++y) {
            // The row's runs: from ink met outside a run to before the ink that follows its background.
            std::vector<std::pair<int, int>> runs;
            bool in = false, bg = false;
            int start = 0;
            for (int x = 0; x < t.width; ++x) {
                const bool ink = inkAt(t, x, y);
                if (!in && ink) {
                    in = true;
                    bg = false;
                    start = x;
                } else if (in && !ink) {
                    bg = true;
                } else if (in && ink && bg) {
                    runs.push_back({start, x});
                    in = false;
                }
            }
            if (in)
                runs.push_back({start, t.width});
            const int n = int(runs.size());
            for (int i = 0; i < n; ++i) {
                bool enclosed = n % 2 == 1 && n != 1 ? i % 2 == 0 : true;
                if (!(n % 2 == 1 && n != 1))
                    for (int x = runs[size_t(i)].first; x < runs[size_t(i)].second; ++x)
                        if (!inkAt(t, x, y) && !slowEnclosed(t, x, y))
                            enclosed = false;
                for (int x = runs[size_t(i)].first; x < runs[size_t(i)].second; ++x) {
                    const size_t at = size_t(y) * size_t(t.width) + size_t(x);
                    ASSERT_EQ(int(t.distance[at]), enclosed ? 0 : int(before[at])) << x << "," << y;
                }
            }
        }
        // The ring's inside is enclosed and its outside is not.
        if (&rows == &kRing || rows == kRing) {
            EXPECT_EQ(t.distance[5 * 12 + 5], 0);
            EXPECT_GT(t.distance[5 * 12 + 0], 0);
        }
    }
}

// The prepared templates of the rendered sheets, whose strokes leave background up to about 20 pixels from
// ink: the distance maps match the ring search run from radius 1 (digits at both scales; letters at 300
// DPI, where no enclosed run is cleared).
TEST_F(MedicalFieldTest, PreparedDistanceMapsMatchTheRingSearch) {
    CImage numbers, letters;
    ASSERT_TRUE(ocr_sheets::MakeMedicalSheets(numbers, letters));
    CMedicalOCR ocr;
    ASSERT_EQ(ocr.BuildFromSheets(numbers, letters), 0);
    const struct {
        int dpiX, dpiY;
        std::vector<int> classes;
    } cases[] = {{565, 570, {0, 4, 8}}, {300, 300, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 31}}};
    for (const auto& c : cases) {
        ocr.PrepareTemplates(c.dpiX, c.dpiY);
        for (int k : c.classes) {
            SCOPED_TRACE(std::to_string(c.dpiX) + " class " + std::to_string(k));
            const CMedicalOCR::Prepared& t = ocr.m_prepared[k];
            ASSERT_GT(t.ink, 0);
            for (int y = 0; y < t.height; ++y)
                for (int x = 0; x < t.width; ++x)
                    ASSERT_EQ(int(t.distance[size_t(y) * size_t(t.width) + size_t(x)]), slowDistance(t, x, y))
                        << x << "," << y;
        }
    }
}

// ---- Assembly of a field's text

TEST(CMedicalOCRAssemblyTest, SpacesSubstitutionAndEmptyFields) {
    auto reading = [](const std::wstring& chars, std::vector<float> scores, std::vector<RECT> boxes) {
        CMedicalOCR::ChannelReading r{};
        r.count = int(chars.size());
        for (int i = 0; i < r.count; ++i) {
            r.chars[i] = chars[size_t(i)];
            r.scores[i] = scores[size_t(i)];
            r.boxes[i] = boxes[size_t(i)];
        }
        return r;
    };
    const int digitWidth = CMedicalOCR::ScaledGeometry(600, 600).digitWidth; // 61 at scale 1
    const RECT a{10, 4, 70, 104}, b{132, 6, 192, 106}, c{131, 6, 191, 106};
    struct Case {
        const char* name;
        std::vector<CMedicalOCR::ChannelReading> reads;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {"gap 62", {reading(L"12", {0.9f, 0.9f}, {a, b})}, L"1 2"},
        {"gap 61", {reading(L"12", {0.9f, 0.9f}, {a, c})}, L"12"},
        {"higher score replaces", {reading(L"12", {0.5f, 0.9f}, {a, c}), reading(L"7", {0.6f}, {a})}, L"72"},
        {"equal score keeps", {reading(L"12", {0.5f, 0.9f}, {a, c}), reading(L"7", {0.5f}, {a})}, L"12"},
        {"nothing above 0.1", {reading(L"12", {0.1f, -3.0f}, {a, c})}, L""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        CString text(L"ABCDEFGH");
        OCR_RES res[8] = {};
        const int n =
            CMedicalOCR::AssembleText(t.reads.data(), int(t.reads.size()), digitWidth, text, res, 8);
        ASSERT_EQ(n, int(t.text.size()));
        // Written from position 0, the rest of the text kept.
        EXPECT_EQ(std::wstring(text.GetString()), t.text + std::wstring(L"ABCDEFGH").substr(t.text.size()));
        if (t.text == L"1 2") {
            // The space spans this box across and the previous one down.
            EXPECT_EQ(res[1].code, L' ');
            EXPECT_EQ(res[1].left, 132);
            EXPECT_EQ(res[1].right, 192);
            EXPECT_EQ(res[1].top, 4);
            EXPECT_EQ(res[1].bottom, 104);
            EXPECT_EQ(res[2].top, 6);
        }
    }
    // Appended past the end of a shorter text, and bounded by the record count.
    CString text(L"x");
    OCR_RES res[2];
    const CMedicalOCR::ChannelReading r = reading(L"345", {0.9f, 0.9f, 0.9f}, {a, c, c});
    EXPECT_EQ(CMedicalOCR::AssembleText(&r, 1, digitWidth, text, res, 2), 2);
    EXPECT_EQ(text, CString(L"34"));
}

// A cell scoring exactly 0.1 is empty: it is trimmed at the ends and kept inside.
TEST(CMedicalOCRAssemblyTest, TrimDropsEmptyEndCells) {
    wchar_t chars[6] = L"abcde";
    float scores[5] = {0.1f, 0.5f, 0.1f, 0.7f, 0.1f};
    RECT boxes[5] = {};
    CMedicalOCR::Cell cells[5] = {};
    for (int i = 0; i < 5; ++i)
        boxes[i].left = cells[i].left = i;
    ASSERT_EQ(CMedicalOCR::TrimEmptyEnds(chars, scores, boxes, cells, 5), 3);
    EXPECT_EQ(std::wstring(chars, 3), L"bcd");
    EXPECT_EQ(boxes[0].left, 1);
    EXPECT_EQ(cells[2].left, 3);
    float none[2] = {0.1f, 0.0f};
    EXPECT_EQ(CMedicalOCR::TrimEmptyEnds(chars, none, boxes, cells, 2), 0);
}

// ---- Rendered fields

TEST_F(MedicalFieldTest, TenDigitsReadExactly) {
    const int x0 = 40, width = x0 + 9 * kAt300.digitPitch + kAt300.digitWidth + 40;
    for (const wchar_t* name : {L"Number", L"Names"}) {
        SCOPED_TRACE(std::wstring(name).size());
        CImage field = digitField({{L"0123456789", x0}}, width);
        std::vector<OCR_RES> res;
        EXPECT_EQ(readField(field, name, &res), L"0123456789");
        ASSERT_EQ(res.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_NEAR(res[size_t(i)].left, x0 + i * kAt300.digitPitch, 3) << i;
            EXPECT_EQ(res[size_t(i)].right - res[size_t(i)].left + 1, kAt300.digitWidth);
        }
    }
    // The same field in colour is read in its three bands.
    CImage grey = digitField({{L"9081726354", x0}}, width);
    CImage rgb(grey.GetWidth(), grey.GetHeight(), 24);
    for (int y = 0; y < rgb.GetHeight(); ++y)
        for (int x = 0; x < rgb.GetWidth(); ++x) {
            BYTE* p = rgb.GetPtrXY(x, y);
            p[0] = p[1] = p[2] = grey.GetPtrXY(x, y)[0];
        }
    EXPECT_EQ(readField(rgb, L"Number"), L"9081726354");
}

// Four digits in two pairs five gaps apart, as the four-digit comb expects them; the wide gap reads as a
// space.
TEST_F(MedicalFieldTest, FourDigitsSplitByTheFiveGapComb) {
    const int x0 = 30, third = x0 + 2 * kAt300.digitWidth + 6 * kAt300.gap;
    CImage field =
        digitField({{L"48", x0}, {L"15", third}}, 2 * x0 + 4 * kAt300.digitWidth + 7 * kAt300.gap + 20);
    EXPECT_EQ(readField(field, L"Code"), L"48 15");
}

TEST_F(MedicalFieldTest, TwoWordNameReadsExactly) {
    CImage field = nameField(L"JOHN BAKER");
    EXPECT_EQ(readField(field, L"Name"), L"JOHN BAKER");
    EXPECT_EQ(g_medicalOCR.m_wordCount, 2);
    // Read as any other field, the same image gives digits only.
    CImage again = nameField(L"JOHN BAKER");
    for (wchar_t c : readField(again, L"Names"))
        EXPECT_TRUE(c == L' ' || (c >= L'0' && c <= L'9')) << int(c);
}

TEST_F(MedicalFieldTest, TextAndRecordsAreBounded) {
    const int x0 = 40, width = x0 + 9 * kAt300.digitPitch + kAt300.digitWidth + 40;
    CImage field = digitField({{L"0123456789", x0}}, width);
    CString text(L"################");
    OCR_RES res[4];
    EXPECT_EQ(fnOCR_ReadForMedical(field, text, res, 4, L"Number"), 4);
    EXPECT_EQ(text, CString(L"0123############"));
}

TEST_F(MedicalFieldTest, ResolutionOfTheLastRunDecides) {
    const int x0 = 40, width = x0 + 9 * kAt300.digitPitch + kAt300.digitWidth + 40;
    CImage field = digitField({{L"0123456789", x0}}, width);
    // No run measured a resolution (or a broken one): nothing is read.
    for (const auto& dpi : {std::pair{0, 0}, std::pair{300, 0}, std::pair{-300, 300}}) {
        SetRunInputResolution(dpi.first, dpi.second);
        CString text(L"kept");
        OCR_RES res[16];
        EXPECT_EQ(fnOCR_ReadForMedical(field, text, res, 16, L"Number"), 0);
        EXPECT_EQ(text, CString(L"kept"));
    }
    // The image's own resolution is not read.
    field.SetDPI(600, 600);
    SetRunInputResolution(300, 300);
    EXPECT_EQ(readField(field, L"Number"), L"0123456789");
    EXPECT_EQ(g_medicalOCR.m_prepared[0].height, kAt300.digitHeight);
    // A run of the same horizontal factor and another vertical one keeps the templates as prepared.
    SetRunInputResolution(300, 200);
    readField(field, L"Number");
    EXPECT_EQ(g_medicalOCR.m_prepared[0].height, kAt300.digitHeight);
    SetRunInputResolution(200, 200);
    readField(field, L"Number");
    EXPECT_EQ(g_medicalOCR.m_prepared[0].height, int(std::lround(101 * 200 / 570.0)));
}

// A database that cannot be loaded leaves the solid templates, and every later field tries again.
TEST_F(MedicalFieldTest, FailedLoadIsRetried) {
    const CString good = g_medicalDbPath;
    resetReader(m_folder.path("missing.bin"));
    const int x0 = 40, width = x0 + 9 * kAt300.digitPitch + kAt300.digitWidth + 40;
    CImage field = digitField({{L"0123456789", x0}}, width);
    readField(field, L"Number");
    EXPECT_FALSE(g_medicalOCR.m_loaded);
    g_medicalDbPath = good;
    EXPECT_EQ(readField(field, L"Number"), L"0123456789");
    EXPECT_TRUE(g_medicalOCR.m_loaded);
}

TEST_F(MedicalFieldTest, BadFieldsReadNothing) {
    const int x0 = 40, width = x0 + 9 * kAt300.digitPitch + kAt300.digitWidth + 40;
    CImage field = digitField({{L"0123456789", x0}}, width);
    CImage bw = field, empty;
    bw.DitherTo1Bit();
    CString text;
    OCR_RES res[16];
    EXPECT_EQ(fnOCR_ReadForMedical(bw, text, res, 16, L"Number"), 0);
    EXPECT_EQ(fnOCR_ReadForMedical(empty, text, res, 16, L"Number"), 0);
    EXPECT_EQ(fnOCR_ReadForMedical(field, text, nullptr, 16, L"Number"), 0);
    EXPECT_EQ(fnOCR_ReadForMedical(field, text, res, 0, L"Number"), 0);
    EXPECT_TRUE(text.IsEmpty());
    // A field too small for any comb or template reads nothing and does not fail.
    CImage tiny(12, 9, 8);
    tiny.Set(255);
    EXPECT_EQ(fnOCR_ReadForMedical(tiny, text, res, 16, L"Name"), 0);
    EXPECT_EQ(fnOCR_ReadForMedical(tiny, text, res, 16, L"Number"), 0);
}

// The diagnostic image lands in its folder, named after the field, only for a plain file name.
TEST_F(MedicalFieldTest, DiagnosticImageOnlyForPlainNames) {
    const std::string results = "VORN/Code/Project_Quindle/Pelrune/results";
    m_folder.makeFolder(results + "/sub");
    const int x0 = 40, width = x0 + 9 * kAt300.digitPitch + kAt300.digitWidth + 40;
    CImage field = digitField({{L"0123456789", x0}}, width);
    for (const wchar_t* name : {L"Number", L"..\\up", L"../up", L"sub/in", L"sub\\in", L"a..b", L""})
        readField(field, name);
    EXPECT_TRUE(m_folder.exists(results + "/Number.bmp"));
    EXPECT_FALSE(m_folder.exists("VORN/Code/Project_Quindle/Pelrune/up.bmp"));
    EXPECT_FALSE(m_folder.exists(results + "/sub/in.bmp"));
    EXPECT_FALSE(m_folder.exists(results + "/a..b.bmp"));
    EXPECT_FALSE(m_folder.exists(results + "/.bmp"));
    CImage written;
    ASSERT_TRUE(written.ImportFile(m_folder.path(results + "/Number.bmp")));
    EXPECT_EQ(written.GetWidth(), width);
}
