// The MRZ lines of the TD3 specimen page read through the passport template search and the field
// analysis with Tesseract: both lines as printed, every check digit valid. Skipped without ../shared/data.
#include "QuindleCorrection.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "documents/DocumentTemplates.h"
#include "documents/MrzLines.h"
#include "documents/PassportGlobals.h"

#include "contours/CContours.h"
#include "identify/AoiTable.h"
#include "identify/CStatesId.h"
#include "identify/DocumentGlobals.h"
#include "identify/IdentifySettings.h"
#include "identify/TemplateFixtures.h"
#include "identify/TemplateReader.h"
#include "support/ScratchDir.h"
#include "support/TesseractFolder.h"
#include "tools/TemplateText.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace template_fixtures;

namespace {

namespace fs = std::filesystem;

bool writePassports(const ScratchDir& dir) {
    std::ifstream in(std::string(QUINDLE_TEST_DATA_DIR "/passport_templates.txt"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    quindle_tools::TemplateDescription d;
    std::string error;
    if (!quindle_tools::parseTemplateDescription(s.str(), d, error))
        return false;
    int count = 0;
    STATES_LIST_ITEM* built = d.buildList(count); // count is set by the call
    OwnedList list(built, count);
    CString version(d.version.c_str());
    return CTemplateFile().WriteTemplateFile(dir.path("Passports.dat"), version, list.get(), count, 0) == 1;
}

int fieldIndex(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (CString(g_fieldNames[i]).Compare(name) == 0)
            return i;
    return -1;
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

// ICAO 9303: digits their value, A..Z 10..35, '<' 0, weights 7, 3, 1.
wchar_t checkDigit(const std::wstring& s) {
    static const int weights[3] = {7, 3, 1};
    int sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        const int v = c >= L'0' && c <= L'9' ? c - L'0' : (c >= L'A' && c <= L'Z' ? c - L'A' + 10 : 0);
        sum += v * weights[i % 3];
    }
    return static_cast<wchar_t>(L'0' + sum % 10);
}

} // namespace

TEST(MrzLineRealPageTest, TheTd3SpecimenLinesReadAsPrinted) {
    const fs::path file = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.png";
    if (!fs::exists(file))
        GTEST_SKIP() << "no shared MRZ pages";
    ScratchDir dir;
    ASSERT_TRUE(writePassports(dir));
    CString saved[2];
    for (int region = 10; region <= 11; ++region)
        fnQuindle_Get_IDTemplates_FullName(region, 0, saved[region - 10], 0);
    CString empty, passports = dir.path("Passports.dat");
    fnQuindle_ResetPassportTemplates();
    fnQuindle_DoSet_IDTemplates_FullName(10, passports, empty, empty, 0);
    LoadTemplates_Passports(0);
    fnQuindle_Init_PassPorts();
    const CString savedFolder = g_resultsFolder;
    CString results = dir.path("") + L"/";
    fnQuindle_Set_Results_Folder(results);
    ASSERT_TRUE(StartTesseractIn(dir));

    CImage page;
    ASSERT_TRUE(page.ImportFile(CString(file.string().c_str())));
    fnQuindle_SetGroupNo_stateNum(10, -1);
    g_docState = -1;
    fnQuindle_LocateTemplate4Pasport(page, g_PassportStates, 0, 0, 0, nullptr, nullptr);
    std::wstring lines[2];
    for (int k = 0; k < 2; ++k) {
        CString text;
        OCR_RES chars[512] = {};
        fnQuindle_Analyse_Field(fieldIndex(k == 0 ? L"InfoLine1" : L"InfoLine2"), text, chars, 512,
                                CString(L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<"));
        text.Remove(L' ');
        lines[k] = text.GetString();
    }
    fnQuindle_CloseOcr();
    fnQuindle_Set_Results_Folder(const_cast<CString&>(savedFolder));
    fnQuindle_Init_AOIs();
    fnQuindle_SetGroupNo_stateNum(0, 0);
    GlobalIdClass.SetTemplateList(nullptr, 0);
    fnQuindle_ResetPassportTemplates();
    for (int region = 10; region <= 11; ++region)
        fnQuindle_DoSet_IDTemplates_FullName(region, saved[region - 10], empty, empty, 0);
    mainContours.ReInitializMem(CContours::kDefaultSpots, CContours::kDefaultChains);

    const fs::path truth = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.mrz.txt";
    EXPECT_EQ(lines[0], lineOf(truth, 0));
    EXPECT_EQ(lines[1], lineOf(truth, 1));
    // Document number, birth, expiry, personal number and the composite of the second line.
    const std::wstring& l = lines[1];
    ASSERT_EQ(l.size(), 44u);
    EXPECT_EQ(checkDigit(l.substr(0, 9)), l[9]);
    EXPECT_EQ(checkDigit(l.substr(13, 6)), l[19]);
    EXPECT_EQ(checkDigit(l.substr(21, 6)), l[27]);
    EXPECT_EQ(checkDigit(l.substr(28, 14)), l[42]);
    EXPECT_EQ(checkDigit(l.substr(0, 10) + l.substr(13, 7) + l.substr(21, 22)), l[43]);
}
