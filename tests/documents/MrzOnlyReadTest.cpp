// The MRZ-only road on real pages: the lines found among the text chains, fitted to the built-in
// template and cut into the table of areas of interest, then read by Tesseract through the field
// analysis (skipped without ../shared/data); and the orientation search on a rendered page turned by
// quarter turns.
#include "documents/MrzLines.h"
#include "identify/DocumentTemplates.h"

#include "CContours.h"
#include "CImage.h"
#include "CStatesId.h"
#include "QuindleCorrection.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "support/RenderedTd3Page.h"
#include "support/RotationSheet.h"
#include "support/ScratchDir.h"
#include "support/TesseractFolder.h"

#include "QuindleBanks.h"
#include "WinPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

int fieldIndex(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (CString(g_fieldNames[i]).Compare(name) == 0)
            return i;
    return -1;
}

struct MrzRoad {
    ScratchDir dir;
    CString saved = g_resultsFolder;
    bool ok = false;
    MrzRoad() {
        CString results = dir.path("") + L"/";
        fnQuindle_Set_Results_Folder(results);
        ok = StartTesseractIn(dir);
    }
    ~MrzRoad() {
        fnQuindle_CloseOcr();
        fnQuindle_Set_Results_Folder(saved);
        fnQuindle_Init_AOIs();
        fnQuindle_SetGroupNo_stateNum(0, 0);
        GlobalIdClass.SetTemplateList(nullptr, 0);
        mainContours.ReInitializMem(CContours::kDefaultSpots, CContours::kDefaultChains);
    }
    // The page through the MRZ-only locator; the texts of InfoLine1 and 2 read by the field analysis.
    int read(const fs::path& file, std::wstring (&lines)[2]) {
        CImage page;
        if (!page.ImportFile(CString(file.string().c_str())))
            return -1;
        if (page.GetBitCount() != 24)
            page.DitherTo24Bit();
        int orient = 0;
        return read(page, orient, lines);
    }
    int read(CImage& page, int& orient, std::wstring (&lines)[2]) {
        fnQuindle_Init_AOIs();
        fnQuindle_SetGroupNo_stateNum(11, 0);
        fnQuindle_LocateMRZline(page, GetMRZTemplateState(), 0, orient, 0);
        for (int k = 0; k < 2; ++k) {
            CString text;
            OCR_RES chars[512] = {};
            fnQuindle_Analyse_Field(fieldIndex(k == 0 ? L"InfoLine1" : L"InfoLine2"), text, chars, 512,
                                    CString());
            text.Remove(L' ');
            lines[k] = text.GetString();
        }
        return g_nAoiCount;
    }
};

constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

using RotationBank = LatinRotationBankScope;

} // namespace

TEST(MrzOnlyReadTest, TheTd3SpecimenReadsItsTwoLines) {
    const fs::path page = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.png";
    if (!fs::exists(page))
        GTEST_SKIP() << "no shared MRZ pages";
    MrzRoad road;
    ASSERT_TRUE(road.ok);
    std::wstring lines[2];
    EXPECT_GE(road.read(page, lines), 2);
    std::printf("%ls\n%ls\n", lines[0].c_str(), lines[1].c_str());
    const fs::path truth = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.mrz.txt";
    // The second line reads exactly, its issuing state with the letter O of the zone's characters.
    EXPECT_EQ(lines[1], td3_page::truthLine(truth, 1));
    EXPECT_EQ(lines[0].size(), 44u);
    EXPECT_EQ(lines[0].substr(0, 2), L"P<");
    EXPECT_EQ(lines[0].substr(25), std::wstring(19, L'<'));
    // Two lines: the third InfoLine field has no chain.
    const STATE_INFO& t = GetMRZTemplateState()->Templates[0];
    EXPECT_EQ(t.Fields[2].Left, 32000);
    EXPECT_EQ(t.Fields[2].Right, 0);
}

TEST(MrzOnlyReadTest, TheMrzOfACardFrontReadsItsTwoLines) {
    const fs::path page = fs::path(QUINDLE_SHARED_DATA_DIR) / "cards" / "pp_td3_a_front.png";
    if (!fs::exists(page))
        GTEST_SKIP() << "no shared card images";
    MrzRoad road;
    ASSERT_TRUE(road.ok);
    std::wstring lines[2];
    EXPECT_GE(road.read(page, lines), 2);
    EXPECT_EQ(lines[0], L"MRZ<LINE<1" + std::wstring(34, L'<'));
    EXPECT_EQ(lines[1], L"MRZ<LINE<2" + std::wstring(34, L'<'));
}

TEST(MrzOnlyReadTest, TheTd2SpecimenIsFoundAndCut) {
    const fs::path page = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td2.png";
    if (!fs::exists(page))
        GTEST_SKIP() << "no shared MRZ pages";
    MrzRoad road;
    ASSERT_TRUE(road.ok);
    std::wstring lines[2];
    EXPECT_GE(road.read(page, lines), 2);
    std::printf("%ls\n%ls\n", lines[0].c_str(), lines[1].c_str());
    EXPECT_EQ(lines[0].size(), 36u);
    EXPECT_EQ(lines[1].size(), 36u);
    EXPECT_EQ(lines[1].substr(0, 27), L"D231458907UTO7408122F120415");
}

TEST(MrzOnlyReadTest, TheOrientationSearchTurnsAnUpsideDownPageBack) {
    if (!FontAvailable(td3_page::kOcrBFont) || !FontAvailable(kBoldFont))
        GTEST_SKIP() << "no OCR-B or DejaVu font";
    CImage upright;
    ASSERT_TRUE(td3_page::render(upright));
    RotationBank bank;
    ASSERT_TRUE(bank.ok);
    MrzRoad road;
    ASSERT_TRUE(road.ok);
    // Turns of the page clockwise; the search asked for or not; the turns it must report and whether
    // the lines are then read. Only upright and upside down are voted between: a page on its side is
    // never reported turned by a quarter.
    struct Case {
        const char* name;
        int turned;
        int ask;
        int found;
        bool reads;
    } cases[] = {
        {"upright, searched", 0, 1, 0, true},
        {"upside down, searched", 2, 1, 2, true},
        {"upside down, not searched", 2, 0, 0, false},
        {"upright, not searched", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage page(upright);
        if (c.turned) {
            ASSERT_TRUE(page.Rotate90ClockWise(c.turned));
        }
        int orient = c.ask;
        std::wstring lines[2];
        const int areas = road.read(page, orient, lines);
        EXPECT_EQ(orient, c.found);
        if (c.reads) {
            EXPECT_GE(areas, 2);
            EXPECT_EQ(lines[0], td3_page::line1());
            EXPECT_EQ(lines[1], td3_page::line2());
            // The page is left upright.
            EXPECT_EQ(page.GetWidth(), upright.GetWidth());
        } else {
            EXPECT_NE(lines[1], td3_page::line2());
        }
    }
    for (int turned : {1, 3}) {
        SCOPED_TRACE(turned);
        CImage page(upright);
        ASSERT_TRUE(page.Rotate90ClockWise(turned));
        int orient = 1;
        std::wstring lines[2];
        road.read(page, orient, lines);
        EXPECT_TRUE(orient == 0 || orient == 2) << orient;
        EXPECT_EQ(page.GetWidth(), upright.GetHeight());
    }
}
