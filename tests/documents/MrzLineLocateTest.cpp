// Where the MRZ lines lie and how they are read: the candidate chains of the three planes (page height,
// width window and the 300-DPI window, the joining of left neighbours), the fit to the built-in MRZ
// template, the clean-up of one field's glyph image, the cell alignment of a reading, and a rendered
// TD3 page read line by line with Tesseract, its check digits valid.
#include "documents/MrzLines.h"
#include "documents/MrzTextFixes.h"
#include "documents/PassportGlobals.h"
#include "identify/DocumentTemplates.h"

#include "CContours.h"
#include "CImage.h"
#include "CStatesId.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"
#include "identify/IdentifySettings.h"
#include "support/ScratchDir.h"
#include "tools/render/GlyphCells.h"
#include "tools/render/TextRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kOcrBFont = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

struct ChainSpec {
    int left, right, top, bottom, spots;
    float gradient = 150.0f;
    float ratio = 1.6f;
};

// Chains put into buffers 0 to 2 of the library's contour store (one spot per chain), the store's
// capacities and the line table put back when the fixture goes.
class MrzLineLocateTest : public testing::Test {
protected:
    void SetUp() override {
        for (int p = 0; p < 3; ++p)
            mainContours.nChains[p] = 0;
        g_MRZLineCount = 0;
        g_PassportAngle = 0.0f;
    }
    void TearDown() override {
        mainContours.ReInitializMem(CContours::kDefaultSpots, CContours::kDefaultChains);
        for (int p = 0; p < 4; ++p)
            mainContours.nChains[p] = 0, mainContours.nSpots[p] = 0;
        g_MRZLineCount = 0;
        for (int k = 0; k < kMaxMRZTexts; ++k)
            g_MRZTexts[k].Empty();
        g_PassportAngle = 0.0f;
    }
    static void setChains(int p, const std::vector<ChainSpec>& specs) {
        const int n = static_cast<int>(specs.size());
        for (int i = 0; i < n; ++i) {
            const ChainSpec& s = specs[i];
            CHAIN_INFO c{};
            c.FirstSpot = c.LastSpot = static_cast<INT16>(i);
            c.Left = static_cast<INT16>(s.left);
            c.Right = static_cast<INT16>(s.right);
            c.Top = static_cast<INT16>(s.top);
            c.Bottom = static_cast<INT16>(s.bottom);
            c.LTRB[0] = c.LTRB[2] = static_cast<INT16>(s.top);
            c.LTRB[1] = c.LTRB[3] = static_cast<INT16>(s.bottom);
            c.nChars = static_cast<INT16>(s.spots);
            c.Sel = 1;
            c.Stat = kChainValid;
            c.GradAv = s.gradient;
            c.HeightWidthRatio = s.ratio;
            mainContours.pChains[p][i] = c;
            SPOT_INFO spot{};
            spot.PrevInChain = spot.NextInChain = -1;
            mainContours.pSpots[p][i] = spot;
        }
        mainContours.nChains[p] = n;
        mainContours.nSpots[p] = n;
    }
    static void setAllPlanes(const std::vector<ChainSpec>& specs) {
        for (int p = 0; p < 3; ++p)
            setChains(p, specs);
    }
};

// ICAO 9303 check digit: digits their value, A..Z 10..35, '<' 0, weights 7, 3, 1.
int checkDigit(const std::wstring& s) {
    static const int weights[3] = {7, 3, 1};
    int sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        const int v = c >= L'0' && c <= L'9' ? c - L'0' : (c >= L'A' && c <= L'Z' ? c - L'A' + 10 : 0);
        sum += v * weights[i % 3];
    }
    return sum % 10;
}

wchar_t digitOf(const std::wstring& s) {
    return static_cast<wchar_t>(L'0' + checkDigit(s));
}

// A TD3 second line with its four check digits and the composite one.
std::wstring td3SecondLine(const std::wstring& number, const std::wstring& nationality,
                           const std::wstring& birth, wchar_t sex, const std::wstring& expiry,
                           const std::wstring& personal) {
    std::wstring line = number + digitOf(number) + nationality + birth + digitOf(birth) + sex + expiry +
                        digitOf(expiry) + personal + digitOf(personal);
    const std::wstring composite = line.substr(0, 10) + line.substr(13, 7) + line.substr(21, 22);
    return line + digitOf(composite);
}

bool td3CheckDigitsValid(const std::wstring& l) {
    if (l.size() != 44)
        return false;
    const std::wstring composite = l.substr(0, 10) + l.substr(13, 7) + l.substr(21, 22);
    return digitOf(l.substr(0, 9)) == l[9] && digitOf(l.substr(13, 6)) == l[19] &&
           digitOf(l.substr(21, 6)) == l[27] && digitOf(l.substr(28, 14)) == l[42] &&
           digitOf(composite) == l[43];
}

} // namespace

TEST_F(MrzLineLocateTest, APageOf600RowsDropsTheCandidatesOfItsUpperHalf) {
    // Two full-width lines far apart, one in each half.
    const std::vector<ChainSpec> chains = {{100, 1389, 185, 220, 44}, {100, 1389, 480, 515, 44}};
    struct Case {
        int height;
        int lines;
    };
    for (const Case& c : {Case{599, 2}, Case{600, 1}}) {
        SCOPED_TRACE(c.height);
        setAllPlanes(chains);
        EXPECT_EQ(FindMRZLineCandidates(1500, c.height, 0, 2, false), c.lines);
        EXPECT_EQ(g_MRZLines[c.lines - 1].centreY, 497);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(g_MRZLines[c.lines - 1].chain[p], 1);
    }
}

TEST_F(MrzLineLocateTest, TheWidthWindowAndThe300DpiWindow) {
    // Page widths whose upper bound (int)(0.86 W x 1.15) is 1483, 1384 and 1003 pixels.
    struct Case {
        int pageWidth, width, spots;
        bool at300, taken;
    };
    const Case cases[] = {
        {1500, 1483, 44, false, true},  {1500, 1484, 44, false, false}, {1500, 1484, 44, true, false},
        {1400, 1385, 44, false, false}, {1400, 1385, 44, true, true},   {1400, 1385, 30, true, true},
        {1015, 1004, 43, true, true},   {1015, 1004, 42, true, false},  {1015, 1004, 43, false, false},
        {1500, 1031, 44, false, false}, {1500, 1032, 44, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageWidth << " " << c.width << " " << c.spots << " " << c.at300);
        setAllPlanes({{10, 10 + c.width - 1, 480, 515, c.spots}});
        EXPECT_EQ(FindMRZLineCandidates(c.pageWidth, 599, 0, 2, c.at300), c.taken ? 1 : 0);
        EXPECT_EQ(g_MRZCandidateCount[0], c.taken ? 1 : 0);
    }
}

TEST_F(MrzLineLocateTest, AShortLineTakesInItsLeftNeighbours) {
    // Chain 1 (30 spots) is the right part of a line whose left part is chain 0; chain 2 lies on the line
    // too but its edges are too weak; chain 3 lies on another line.
    setAllPlanes({{50, 400, 480, 515, 12},
                  {409, 1440, 480, 515, 30},
                  {20, 40, 480, 515, 2, 20.0f},
                  {60, 300, 600, 635, 8}});
    ASSERT_EQ(FindMRZLineCandidates(1500, 599, 0, 2, false), 1);
    const CHAIN_INFO& joined = mainContours.pChains[0][1];
    EXPECT_EQ(joined.Left, 50);
    EXPECT_EQ(joined.Right, 1440);
    EXPECT_EQ(joined.nChars, 42);
    EXPECT_EQ(joined.FirstSpot, 0);
    EXPECT_EQ(mainContours.pSpots[0][0].NextInChain, 1);
    EXPECT_EQ(g_MRZCandidates[0][0].left, 50);
    EXPECT_EQ(g_MRZCandidates[0][0].width, 1032); // the width before the join
    // The neighbour itself is unchanged, and a second search joins nothing more.
    EXPECT_EQ(mainContours.pChains[0][0].Left, 50);
    EXPECT_FALSE(JoinLeftNeighbourChains(0, 1));
    EXPECT_FALSE(JoinLeftNeighbourChains(3, 0));
    EXPECT_FALSE(JoinLeftNeighbourChains(0, 99));
}

TEST_F(MrzLineLocateTest, TheBuiltInTemplateTakesTheLinesAndPlacesThePicture) {
    STATES_LIST_ITEM* state = GetMRZTemplateState();
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->Name, L"MRZ_Template");
    ASSERT_EQ(state->nTemplates, 1);
    EXPECT_EQ(state->Param1, 90);
    EXPECT_EQ(state->Param2, 80);
    EXPECT_EQ(state->Param3, 2);
    EXPECT_EQ(state->Param4, 1);
    STATE_INFO& t = state->Templates[0];
    EXPECT_STREQ(t.Name, L"GeneralPassport");
    EXPECT_STREQ(t.String2, L"GeneralPassport_Header.bmp");
    EXPECT_EQ(t.nFields, 4);
    EXPECT_EQ(t.RefWidth, 1009);
    EXPECT_EQ(t.RefHeight, 634);
    EXPECT_STREQ(t.Fields[0].CharSet, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<>'.,");
    EXPECT_EQ(t.Fields[3].PlaneEnable[0], 0);

    // Two lines; plane 2 sees only the second, wider.
    setChains(0, {{100, 1419, 780, 815, 44, 110.0f}, {100, 1419, 840, 875, 44, 110.0f}});
    setChains(1, {{102, 1421, 780, 815, 44, 110.0f}, {102, 1421, 840, 875, 44, 110.0f}});
    setChains(2, {{90, 1430, 842, 877, 44, 180.0f}});
    ASSERT_EQ(FindMRZLineCandidates(1500, 1000, 0, 3, false), 2);
    g_MRZTexts[0] = L"P<UTO";
    ASSERT_EQ(SetMRZTemplatLines(&t, 3, false, false, false), 0);
    const FIELD_INFO& l1 = t.Fields[0];
    const FIELD_INFO& l2 = t.Fields[1];
    const FIELD_INFO& l3 = t.Fields[2];
    const FIELD_INFO& picture = t.Fields[3];
    EXPECT_EQ(l1.Left, 100);
    EXPECT_EQ(l1.Right, 1421);
    EXPECT_EQ(l1.Top, 797 - 18);
    EXPECT_EQ(l1.Bottom, 797 + 18);
    EXPECT_EQ(l1.Value, 30u); // (110 - 40) x 30 / 70
    EXPECT_TRUE(l1.Flags1 & 0x10);
    EXPECT_EQ(l2.Left, 90);
    EXPECT_EQ(l2.Right, 1430);
    EXPECT_EQ(l2.Value, 39u);  // the mean gradient 133.33 gives 39.99
    EXPECT_EQ(l3.Left, 32000); // no line for the third field
    EXPECT_EQ(l3.Right, 0);
    EXPECT_EQ(picture.Left, 50);
    EXPECT_EQ(picture.Right, 500);
    EXPECT_EQ(picture.Top, l1.Top - 600);
    EXPECT_EQ(picture.Bottom, l1.Top - 20);
    EXPECT_STREQ(GlobalIdClass.m_workTemplate.Name, L"GeneralPassport");
    EXPECT_EQ(GlobalIdClass.m_workTemplate.Fields[0].Left, 100);
    EXPECT_EQ(GlobalIdClass.m_selected, 0);
    EXPECT_EQ(GlobalIdClass.m_dx, 0);
    EXPECT_EQ(GlobalIdClass.m_dy, 0);

    // With the check, lines no longer than 39 (30 for short lines) characters fail before any change.
    t.Fields[0].Left = 7;
    g_MRZTexts[0] = CString(std::wstring(39, L'<').c_str());
    g_MRZTexts[1] = CString(std::wstring(31, L'<').c_str());
    EXPECT_EQ(SetMRZTemplatLines(&t, 2, false, false, true), -1);
    EXPECT_EQ(t.Fields[0].Left, 7);
    EXPECT_EQ(SetMRZTemplatLines(&t, 2, false, true, true), 0);
    EXPECT_EQ(t.Fields[0].Left, 100);

    // A template without InfoLine fields, and none at all.
    STATE_INFO other{};
    CTemplateMem mem;
    mem.AllocTemplate(&other);
    other.nFields = 1;
    mem.AllocField(&other.Fields[0]);
    std::wcscpy(other.Fields[0].Name, L"Name");
    EXPECT_EQ(SetMRZTemplatLines(&other, 2, false, false, false), -1);
    EXPECT_EQ(SetMRZTemplatLines(nullptr, 2, false, false, false), -1);
    mem.FreeTemplate(&other);
}

TEST_F(MrzLineLocateTest, TheFieldCleanUpFollowsTheFlagWords) {
    // A glyph line with a speck; a field flagged for dirt of 15 pixels loses it, one without keeps it.
    CImage glyphs(200, 40, 8);
    glyphs.Set(255);
    for (int y = 10; y < 30; ++y)
        for (int x = 20; x < 26; ++x)
            *glyphs.GetPtrXY(x, y) = 0;
    *glyphs.GetPtrXY(100, 20) = 0;
    *glyphs.GetPtrXY(101, 20) = 0;
    CImage source(1000, 600, 24);
    FIELD_INFO field{};
    field.Left = 0;
    field.Right = 100;
    CImage plain(glyphs);
    CleanFieldGlyphImage(0, 0, nullptr, plain, source, &field, nullptr, false, false);
    EXPECT_EQ(*plain.GetPtrXY(100, 20), 0);
    field.Flags1 = 0x10;
    CImage cleaned(glyphs);
    CleanFieldGlyphImage(0, 0, nullptr, cleaned, source, &field, nullptr, false, false);
    EXPECT_GE(*cleaned.GetPtrXY(100, 20), 128);
    EXPECT_EQ(*cleaned.GetPtrXY(22, 20), 0);
    // Another depth, and no field, change nothing.
    CImage colour(50, 20, 24);
    colour.Set(0);
    CleanFieldGlyphImage(0, 0, nullptr, colour, source, &field, nullptr, false, false);
    EXPECT_EQ(*colour.GetPtrXY(10, 10), 0);
    CleanFieldGlyphImage(0, 0, nullptr, glyphs, source, nullptr, nullptr, false, false);
    EXPECT_EQ(*glyphs.GetPtrXY(100, 20), 0);
}

TEST_F(MrzLineLocateTest, AReadingIsAlignedToTheCellsOfItsLine) {
    if (!FontAvailable(kOcrBFont))
        GTEST_SKIP() << "no OCR-B font";
    CellFont font;
    ASSERT_TRUE(FitFontToCell(kOcrBFont, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<", 22, 30, 300, 300, font));
    const std::wstring line = L"P<UTAHANSEN<<KARL" + std::wstring(27, L'<');
    CImage img(44 * 30 + 40, 60, 8);
    img.Set(255);
    ASSERT_TRUE(DrawGlyphCells(font, 300, 300, line.c_str(), L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, 15,
                               30, 22, img));
    // Fillers miscounted and read as 'K' and 'E', a filler read in a name.
    struct Case {
        const wchar_t* reading;
    };
    for (const wchar_t* reading :
         {L"P<UTAHANSEN<<KARL<<<<<<<KKKEK", L"P<UTAHANSENKKARL<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<",
          L"P<UTAHANSEN<<KARL"}) {
        SCOPED_TRACE(CString(reading).ToUtf8());
        CString text(reading);
        std::vector<OCR_RES> glyphs(128);
        const int n = AlignMRZLineToCells(img, text, glyphs.data(), text.GetLength(), 128);
        EXPECT_EQ(n, 44);
        EXPECT_EQ(std::wstring(text.GetString()), line);
        EXPECT_EQ(glyphs[0].code, L'P');
        EXPECT_EQ(glyphs[43].code, L'<');
        EXPECT_GT(glyphs[43].left, glyphs[42].right);
    }
    // No line of cells: the reading stays.
    CImage blank(300, 60, 8);
    blank.Set(255);
    CString text(L"P<UTA");
    std::vector<OCR_RES> glyphs(128);
    EXPECT_EQ(AlignMRZLineToCells(blank, text, glyphs.data(), 5, 128), 5);
    EXPECT_EQ(std::wstring(text.GetString()), L"P<UTA");
}

TEST_F(MrzLineLocateTest, ARenderedTd3PageReadsWithValidCheckDigits) {
    if (!FontAvailable(kOcrBFont))
        GTEST_SKIP() << "no OCR-B font";
    // A TD3 data page at 300 DPI: 125 x 88 mm, the two lines 44 characters at the 2.54 mm pitch.
    const std::wstring line1 = L"P<UTAHANSEN<<KARL<MIKAEL" + std::wstring(20, L'<');
    const std::wstring line2 =
        td3SecondLine(L"L898902C3", L"D<<", L"740812", L'M', L"120415", L"ZE184226B<<<<<");
    ASSERT_TRUE(td3CheckDigitsValid(line2));
    const int width = 1476, height = 1039, x0 = 60, pitch = 30;
    const int tops[2] = {850, 920};
    CellFont font;
    ASSERT_TRUE(FitFontToCell(kOcrBFont, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<", 22, 30, 300, 300, font));
    CImage page(width, height, 8);
    page.Set(235);
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(DrawGlyphCells(font, 300, 300, (k == 0 ? line1 : line2).c_str(),
                                   L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", x0, tops[k], pitch, 22, page));
    page.DitherTo24Bit();
    page.SetDPI(300, 300);
    // The text lines as the chain search finds them.
    setAllPlanes({{x0 + 4, x0 + 43 * pitch + 18, tops[0], tops[0] + 29, 44},
                  {x0 + 4, x0 + 43 * pitch + 18, tops[1], tops[1] + 29, 44}});
    mainContours.imgWidth = width;
    mainContours.imgHeight = height;
    ASSERT_EQ(FindMRZLineCandidates(width, height, 0, 2, true), 2);

    ScratchDir dir;
    const fs::path root = dir.path("").ToUtf8();
    std::error_code ec;
    fs::create_directories(root / "tess" / "configs", ec);
    fs::create_symlink(fs::path(QUINDLE_ENGINES_DIR) / "tesseract.exe", root / "tess" / "tesseract.exe", ec);
    const CString saved = g_resultsFolder;
    CString results = dir.path("") + L"/";
    fnQuindle_Set_Results_Folder(results);
    ASSERT_TRUE(fnQuindle_InitOcr(6, CString((root / "tess").string().c_str())));
    fnQuindle_SelectOcrLanguage(0);
    g_MRZStateNames[0] = L"P<UTA";
    g_MRZStateNameOwners[0] = 3;
    g_MRZStateNames[1] = L"VISA_CARD";
    g_MRZStateNameCount = 2;
    const int state = ReadMRZLines(page, 0.0f, 0);
    fnQuindle_CloseOcr();
    fnQuindle_Set_Results_Folder(results);
    EXPECT_TRUE(fs::exists(root / "MRZ_InfoLine1_color.bmp"));
    EXPECT_TRUE(fs::exists(root / "MRZ_InfoLine2.bmp"));
    fnQuindle_Set_Results_Folder(const_cast<CString&>(saved));
    g_MRZStateNames[0].Empty();
    g_MRZStateNames[1].Empty();
    g_MRZStateNameCount = 0;

    EXPECT_EQ(state, 3);
    EXPECT_EQ(std::wstring(g_StateCode, 3), L"UTA");
    EXPECT_EQ(std::wstring(g_MRZTexts[0].GetString()), line1);
    EXPECT_EQ(std::wstring(g_MRZTexts[1].GetString()), line2);
    EXPECT_TRUE(td3CheckDigitsValid(g_MRZTexts[1].GetString()));
    EXPECT_EQ(g_MRZGlyphCount[1], 44);
}
