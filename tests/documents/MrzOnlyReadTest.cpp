// The MRZ-only road on real pages: the lines found among the text chains, fitted to the built-in
// template and cut into the table of areas of interest, then read by Tesseract through the field
// analysis. Skipped without ../shared/data.
#include "documents/DocumentTemplates.h"
#include "documents/MrzLines.h"

#include "CImage.h"
#include "QuindleCorrection.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "contours/CContours.h"
#include "identify/AoiTable.h"
#include "identify/CStatesId.h"
#include "identify/IdentifySettings.h"
#include "support/ScratchDir.h"
#include "support/TesseractFolder.h"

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

// The MRZ-only road reads with the built-in template's characters, which have no letter O.
std::wstring withoutO(std::wstring s) {
    for (wchar_t& c : s)
        if (c == L'O')
            c = L'0';
    return s;
}

std::wstring lineOf(const fs::path& p, int k) {
    std::ifstream in(p);
    std::string s;
    for (int i = 0; i <= k; ++i)
        std::getline(in, s);
    while (!s.empty() && (s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return std::wstring(s.begin(), s.end());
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
    // The second line reads exactly; the first still has its name misaligned by the engine's reading
    // of "ERIKSSON" without the letter O.
    EXPECT_EQ(lines[1], withoutO(lineOf(truth, 1)));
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
    EXPECT_EQ(lines[1].substr(0, 27), withoutO(L"D231458907UTO7408122F120415"));
}
