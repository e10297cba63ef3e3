// The four passport and MRZ-only entries: their failure answers (another depth, no state list, an image
// file that cannot be read); the shared specimen pages and a card front through both roads, fields and
// MRZ lines against their truth (skipped without ../shared/data); and rendered pages turned by a fifth
// and by three tenths of a degree, with infrared and ultraviolet pages, and with a wavy zone.
#include "QuindleCorrection.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"

#include "CContours.h"
#include "CImage.h"
#include "CStatesId.h"
#include "DocumentGlobals.h"
#include "documents/MrzLines.h"
#include "documents/MrzTextFixes.h"
#include "documents/PassportGlobals.h"
#include "identify/AoiTable.h"
#include "identify/DocumentTemplates.h"
#include "identify/IdentifySettings.h"
#include "identify/TemplateFixtures.h"
#include "identify/TemplateReader.h"
#include "support/DescribedTemplateFile.h"
#include "support/RenderedTd3Page.h"
#include "support/ScratchDir.h"
#include "support/TesseractFolder.h"
#include "tools/TemplateText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

TEST(PassportEntriesTest, BadPagesAndMissingListsGiveTheirCodes) {
    fnQuindle_ResetPassportTemplates();
    CString saved[2];
    for (int region = 10; region <= 11; ++region)
        fnQuindle_Get_IDTemplates_FullName(region, 0, saved[region - 10], 0);
    ScratchDir dir;
    CString empty, none = dir.path("none.dat");
    for (int region = 10; region <= 11; ++region)
        fnQuindle_DoSet_IDTemplates_FullName(region, none, empty, empty, 0);

    // A 1-bit page: -10 and the page as it was.
    CImage bits(40, 30, 1);
    EXPECT_EQ(fnQuindle_PassPorts_Mem(bits, 0, 0, nullptr, nullptr), -10);
    EXPECT_EQ(bits.GetBitCount(), 1);
    // An 8-bit page is dithered to 24 bits, at 300 DPI; without a passport list: -9.
    CImage grey(400, 300, 8);
    grey.Set(200);
    grey.SetDPI(200, 200);
    EXPECT_EQ(fnQuindle_PassPorts_Mem(grey, 0, 0, nullptr, nullptr), -9);
    EXPECT_EQ(grey.GetBitCount(), 24);
    EXPECT_EQ(grey.GetDPI(), 300);
    EXPECT_EQ(g_docGroup, 10);
    // The file entries: a page that exists but no list, -9; the MRZ entries alike under group 11.
    CString file = dir.path("page.png");
    ASSERT_TRUE(grey.ExportFile(file));
    EXPECT_EQ(fnQuindle_PassPorts(const_cast<wchar_t*>(file.GetString()), 0), -9);
    int orient = 0;
    EXPECT_EQ(fnQuindle_FindMRZline(const_cast<wchar_t*>(file.GetString()), 0, orient), -9);
    EXPECT_EQ(g_docGroup, 11);
    EXPECT_EQ(fnQuindle_FindMRZlines_Mem(grey, 0, orient), -9);

    fnQuindle_ResetPassportTemplates();
    for (int region = 10; region <= 11; ++region)
        fnQuindle_DoSet_IDTemplates_FullName(region, saved[region - 10], empty, empty, 0);
    fnQuindle_SetGroupNo_stateNum(0, 0);
}

namespace {

namespace fs = std::filesystem;

using described_templates::writeDescribed;

int fieldIndex(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (CString(g_fieldNames[i]).Compare(name) == 0)
            return i;
    return -1;
}

std::wstring truthLine(const char* file, int k) {
    return td3_page::truthLine(fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / file, k);
}

// The test templates of both roads in a scratch folder as the template paths of regions 10 and 11,
// Tesseract reading the fields, the results folder in the scratch folder; all put back afterwards.
class PassportEntriesPagesTest : public testing::Test {
protected:
    void SetUp() override {
        for (int region = 10; region <= 11; ++region)
            fnQuindle_Get_IDTemplates_FullName(region, 0, m_saved[region - 10], 0);
        m_savedFolder = g_resultsFolder;
        ASSERT_TRUE(writeDescribed(m_dir, "passport_templates.txt", "Passports.dat"));
        ASSERT_TRUE(writeDescribed(m_dir, "mrz_templates.txt", "MRZlines.dat"));
        CString empty, passports = m_dir.path("Passports.dat"), lines = m_dir.path("MRZlines.dat");
        fnQuindle_ResetPassportTemplates();
        fnQuindle_DoSet_IDTemplates_FullName(10, passports, empty, empty, 0);
        fnQuindle_DoSet_IDTemplates_FullName(11, lines, empty, empty, 0);
        CString results = m_dir.path("") + L"/";
        fnQuindle_Set_Results_Folder(results);
        ASSERT_TRUE(StartTesseractIn(m_dir));
        m_started = true;
    }
    void TearDown() override {
        if (m_started)
            fnQuindle_CloseOcr();
        fnQuindle_Set_Results_Folder(m_savedFolder);
        fnQuindle_Init_AOIs();
        fnQuindle_SetGroupNo_stateNum(0, 0);
        GlobalIdClass.SetTemplateList(nullptr, 0);
        fnQuindle_ResetPassportTemplates();
        CString empty;
        for (int region = 10; region <= 11; ++region)
            fnQuindle_DoSet_IDTemplates_FullName(region, m_saved[region - 10], empty, empty, 0);
        mainContours.ReInitializMem(CContours::kDefaultSpots, CContours::kDefaultChains);
        g_PassportAngle = 0.0f;
    }
    static std::wstring read(const wchar_t* field, bool dropSpaces = true) {
        CString text;
        OCR_RES chars[512] = {};
        fnQuindle_Analyse_Field(fieldIndex(field), text, chars, 512, CString());
        if (dropSpaces)
            text.Remove(L' ');
        return text.GetString();
    }
    static bool hasArea(const wchar_t* field) {
        for (int i = 0; i < g_nAoiCount; ++i)
            if (g_aoiTable[i].fieldName.Compare(field) == 0)
                return true;
        return false;
    }
    static std::wstring chosenTemplate() {
        CString name;
        return fnQuindle_GetLastTemplate(name) >= 0 ? std::wstring(name.GetString()) : std::wstring();
    }

    ScratchDir m_dir;
    CString m_saved[2], m_savedFolder;
    bool m_started = false;
};

bool samePixels(const CImage& a, const CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
        a.GetBitCount() != b.GetBitCount() || a.GetSpan() != b.GetSpan())
        return false;
    return std::memcmp(a.GetBits(), b.GetBits(), static_cast<size_t>(a.GetSpan()) * a.GetHeight()) == 0;
}

fs::path sharedPage(const char* folder, const char* file) {
    return fs::path(QUINDLE_SHARED_DATA_DIR) / folder / file;
}

} // namespace

TEST_F(PassportEntriesPagesTest, TheTd3SpecimenIsReadThroughBothPassportEntries) {
    const fs::path file = sharedPage("mrz", "passport-td3.png");
    if (!fs::exists(file))
        GTEST_SKIP() << "no shared MRZ pages";
    CString path(file.string().c_str());
    ASSERT_EQ(fnQuindle_PassPorts(const_cast<wchar_t*>(path.GetString()), 0), 0);
    EXPECT_EQ(g_docGroup, 10);
    ASSERT_EQ(g_docState, 1);
    EXPECT_EQ(std::wstring(g_StateCode, 3), L"UTO");
    EXPECT_EQ(chosenTemplate(), L"UTO Passport");
    EXPECT_EQ(std::wstring(g_lastPassportTemplateName.GetString()), L"UTO Passport");
    EXPECT_EQ(std::wstring(g_PassportStates[1].Templates[0].String2), L"P<UTO");
    EXPECT_EQ(g_nAoiCount, 13);
    // The visual zone as printed, the second MRZ line exactly with its five check digits valid.
    struct Field {
        const wchar_t* name;
        const wchar_t* text;
    } printed[] = {{L"LastName", L"ERIKSSON"},
                   {L"Name", L"ANNA MARIA"},
                   {L"PassportNo", L"L898902C3"},
                   {L"Nationality", L"UTOPIAN"}};
    for (const Field& f : printed)
        EXPECT_EQ(read(f.name, false), f.text) << CString(f.name).ToUtf8();
    const std::wstring line1 = read(L"InfoLine1"), line2 = read(L"InfoLine2");
    std::printf("%ls\n%ls\n", line1.c_str(), line2.c_str());
    EXPECT_EQ(line2, truthLine("passport-td3.mrz.txt", 1));
    EXPECT_TRUE(td3_page::td3SecondLineValid(line2));
    // The first line as printed: type, state, surname and given names, fillers.
    EXPECT_EQ(line1, truthLine("passport-td3.mrz.txt", 0));

    // The image entry answers the state and leaves the page at 24 bits.
    CImage page;
    ASSERT_TRUE(page.ImportFile(path));
    EXPECT_EQ(fnQuindle_PassPorts_Mem(page, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(g_nAoiCount, 13);
    EXPECT_EQ(page.GetBitCount(), 24);
    EXPECT_EQ(page.GetDPI(), 300);
}

TEST_F(PassportEntriesPagesTest, TheTd2SpecimenHasNoPassportStateAndIsReadByItsMrzAlone) {
    const fs::path file = sharedPage("mrz", "passport-td2.png");
    if (!fs::exists(file))
        GTEST_SKIP() << "no shared MRZ pages";
    CString path(file.string().c_str());
    // No state owns an "I" line: the image entry answers -1 and the file entry 0, nothing cut.
    CImage page;
    ASSERT_TRUE(page.ImportFile(path));
    EXPECT_EQ(fnQuindle_PassPorts_Mem(page, 0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(g_nAoiCount, 0);
    EXPECT_EQ(fnQuindle_PassPorts(const_cast<wchar_t*>(path.GetString()), 0), 0);
    EXPECT_EQ(g_docState, -1);
    EXPECT_EQ(g_nAoiCount, 0);

    // The MRZ-only road reads both lines, 36 characters each; the second line's document number, birth
    // date and expiry agree with the truth (its 'O's read as '0', the road's alphabet has none) and with
    // their check digits.
    int orient = 0;
    ASSERT_EQ(fnQuindle_FindMRZline(const_cast<wchar_t*>(path.GetString()), 0, orient), 0);
    EXPECT_EQ(g_docGroup, 11);
    EXPECT_EQ(orient, 0);
    const std::wstring line1 = read(L"InfoLine1"), line2 = read(L"InfoLine2");
    std::printf("%ls\n%ls\n", line1.c_str(), line2.c_str());
    EXPECT_EQ(line1.size(), 36u);
    ASSERT_EQ(line2.size(), 36u);
    EXPECT_EQ(line2.substr(0, 28), truthLine("passport-td2.mrz.txt", 1).substr(0, 28));
    EXPECT_EQ(td3_page::checkDigit(line2.substr(0, 9)), line2[9]);
    EXPECT_EQ(td3_page::checkDigit(line2.substr(13, 6)), line2[19]);
    EXPECT_EQ(td3_page::checkDigit(line2.substr(21, 6)), line2[27]);
}

TEST_F(PassportEntriesPagesTest, TheCardFrontMrzIsFoundByBothRoadsWithoutATemplate) {
    const fs::path file = sharedPage("cards", "pp_td3_a_front.png");
    if (!fs::exists(file))
        GTEST_SKIP() << "no shared card images";
    CString path(file.string().c_str());
    const std::wstring lines[2] = {L"MRZ<LINE<1" + std::wstring(34, L'<'),
                                   L"MRZ<LINE<2" + std::wstring(34, L'<')};
    // The passport road finds and reads the two lines, but they name no state and are no passport's:
    // no template, nothing cut.
    EXPECT_EQ(fnQuindle_PassPorts(const_cast<wchar_t*>(path.GetString()), 0), 0);
    EXPECT_EQ(g_docState, -1);
    EXPECT_EQ(g_nAoiCount, 0);
    EXPECT_EQ(g_MRZLineCount, 2);
    EXPECT_EQ(chosenTemplate(), L"");
    // The MRZ-only road cuts and reads them.
    int orient = 0;
    ASSERT_EQ(fnQuindle_FindMRZline(const_cast<wchar_t*>(path.GetString()), 0, orient), 0);
    EXPECT_TRUE(hasArea(L"InfoLine1"));
    EXPECT_EQ(read(L"InfoLine1"), lines[0]);
    EXPECT_EQ(read(L"InfoLine2"), lines[1]);
    // The image form crops the page to the card first and reads the same lines.
    CImage page;
    ASSERT_TRUE(page.ImportFile(path));
    ASSERT_EQ(fnQuindle_FindMRZlines_Mem(page, 0, orient), 0);
    EXPECT_EQ(read(L"InfoLine1").size(), 44u);
    EXPECT_EQ(read(L"InfoLine2"), lines[1]);
}

TEST_F(PassportEntriesPagesTest, APageTurnedBy0_3DegreesIsStraightenedWithItsInfraredAndUvAnd0_2IsNot) {
    if (!FontAvailable(td3_page::kOcrBFont))
        GTEST_SKIP() << "no OCR-B font";
    // The zone alone: the short printed lines of a page measure flatter than they lie.
    CImage upright;
    ASSERT_TRUE(td3_page::render(upright, false));
    struct Case {
        float degrees;
        bool turned;
    } cases[] = {{0.2f, false}, {-0.2f, false}, {0.3f, true}, {-0.3f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        CImage page(upright);
        ASSERT_TRUE(page.Rotate(c.degrees));
        const CImage before(page);
        // Infrared and ultraviolet pages of their own, grey: a turn brings white into their corners.
        CImage ir(page), uv(page);
        ir.Set(90);
        uv.Set(160);
        const CImage irBefore(ir), uvBefore(uv);
        fnQuindle_PassPorts_Mem(page, 0, 0, &ir, &uv);
        // The angle measured on the zone's lines, in degrees (the image turns counter-clockwise).
        EXPECT_NEAR(g_PassportAngle, -c.degrees, 0.05f);
        EXPECT_EQ(!samePixels(page, before), c.turned);
        EXPECT_EQ(!samePixels(ir, irBefore), c.turned);
        EXPECT_EQ(!samePixels(uv, uvBefore), c.turned);
        EXPECT_EQ(g_MRZLineCount, 2);
    }
}

namespace {

// A wave of 4 pixels either way over 12 characters.
int wave(int x) {
    return static_cast<int>(std::lround(4.0 * std::sin(2.0 * 3.14159265358979 * x / 360.0)));
}

} // namespace

// The top rows of the tall glyphs of an 8-bit glyph image (ink below 128), one per run of inked columns.
std::vector<int> tallGlyphTops(const CImage& img) {
    struct Box {
        int top, bottom;
    };
    std::vector<Box> boxes;
    const int w = img.GetWidth(), h = img.GetHeight(), span = img.GetSpan();
    const BYTE* bits = img.GetBits();
    bool inGlyph = false;
    for (int x = 0; x < w; ++x) {
        int top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            if (bits[static_cast<size_t>(y) * span + x] < 128)
                top = std::min(top, y), bottom = std::max(bottom, y);
        if (bottom < 0) {
            inGlyph = false;
            continue;
        }
        if (!inGlyph)
            boxes.push_back(Box{top, bottom});
        inGlyph = true;
        boxes.back().top = std::min(boxes.back().top, top);
        boxes.back().bottom = std::max(boxes.back().bottom, bottom);
    }
    int tallest = 0;
    for (const Box& b : boxes)
        tallest = std::max(tallest, b.bottom - b.top + 1);
    std::vector<int> tops;
    for (const Box& b : boxes)
        if (10 * (b.bottom - b.top + 1) >= 8 * tallest)
            tops.push_back(b.top);
    return tops;
}

TEST_F(PassportEntriesPagesTest, AWavyMrzIsLevelledByTheMrzEntry) {
    if (!FontAvailable(td3_page::kOcrBFont))
        GTEST_SKIP() << "no OCR-B font";
    CImage page;
    ASSERT_TRUE(td3_page::render(page, true, wave));
    const CString file = m_dir.path("wavy.png");
    ASSERT_TRUE(page.ExportFile(file));
    int orient = 0;
    ASSERT_EQ(fnQuindle_FindMRZline(const_cast<wchar_t*>(file.GetString()), 0, orient), 0);
    // The glyph image of each line has its capitals and digits on one row, where the page has them up to
    // 8 rows apart.
    for (const char* name : {"InfoLine1.bmp", "InfoLine2.bmp"}) {
        SCOPED_TRACE(name);
        CImage glyphs;
        ASSERT_TRUE(glyphs.ImportFile(m_dir.path(name)));
        ASSERT_EQ(glyphs.GetBitCount(), 8);
        const std::vector<int> tops = tallGlyphTops(glyphs);
        ASSERT_GE(tops.size(), 20u);
        const auto [lo, hi] = std::minmax_element(tops.begin(), tops.end());
        // As on a straight line: the rounded tops of the capitals spread over 3 rows.
        EXPECT_LE(*hi - *lo, 3);
    }
    EXPECT_EQ(read(L"InfoLine1"), td3_page::line1());
    EXPECT_EQ(read(L"InfoLine2").size(), 44u);
}
