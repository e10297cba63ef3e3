// The passport template search on the TD3 specimen: the MRZ read names the "P<UTO" state, whose template
// is fitted in colour and cut into the table of areas of interest, and its fields and the two lines read
// by Tesseract through the field analysis. Skipped without ../shared/data.
#include "QuindleCorrection.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "documents/MrzLines.h"
#include "documents/PassportGlobals.h"
#include "identify/DocumentTemplates.h"

#include "CContours.h"
#include "CStatesId.h"
#include "DocumentGlobals.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "identify/LastTemplateInfo.h"
#include "identify/TemplateFixtures.h"
#include "identify/TemplateReader.h"
#include "support/DescribedTemplateFile.h"
#include "support/PassportListScope.h"
#include "support/RenderedTd3Page.h"
#include "support/ScratchDir.h"
#include "support/TesseractFolder.h"
#include "support/TraceLog.h"
#include "tools/TemplateText.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace template_fixtures;

namespace {

namespace fs = std::filesystem;

// The text with every occurrence of from replaced by to; empty when there is none.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at == std::string::npos)
        return {};
    for (; at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

int fieldIndex(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (CString(g_fieldNames[i]).Compare(name) == 0)
            return i;
    return -1;
}

// The visual-zone fields of the specimen as the page prints them, with their position on the page.
struct PrintedField {
    const wchar_t* name;
    const wchar_t* text;
    int left, top; // where the text starts on the page
};
constexpr PrintedField kPrinted[] = {
    {L"PassportNo", L"L898902C3", 955, 175},
    {L"LastName", L"ERIKSSON", 479, 239},
    {L"Name", L"ANNA MARIA", 481, 302},
    {L"Nationality", L"UTOPIAN", 481, 363},
    {L"Birthdate", L"12 AUGUST/AOUT 74", 481, 421},
    {L"PlaceOfBirth", L"ZENITH", 742, 480},
    {L"Issued", L"16 APR/AVR 07", 481, 541},
    {L"Authority", L"PASSPORT OFFICE", 918, 541},
};

int areaOf(const wchar_t* name) {
    for (int i = 0; i < g_nAoiCount; ++i)
        if (g_aoiTable[i].fieldName.Compare(name) == 0)
            return i;
    return -1;
}

std::wstring readField(const wchar_t* name) {
    CString text;
    OCR_RES chars[512] = {};
    fnQuindle_Analyse_Field(fieldIndex(name), text, chars, 512, CString());
    return text.GetString();
}

} // namespace

TEST(PassportTemplateLocateTest, TheTd3SpecimenIsFittedToItsStateAndCut) {
    const fs::path file = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.png";
    if (!fs::exists(file))
        GTEST_SKIP() << "no shared MRZ pages";
    int state = -1, areas = 0, dx = 0, dy = 0;
    std::wstring code, chosen, lines[2];
    bool picture = false;
    struct Read {
        std::wstring text;
        RECT rect{};
        bool cut = false;
    };
    Read printed[std::size(kPrinted)];
    {
        PassportList list(described_templates::dataText("passport_templates.txt"));
        ASSERT_TRUE(list.ok);
        CImage page;
        ASSERT_TRUE(page.ImportFile(CString(file.string().c_str())));
        list.locate(page);
        state = g_docState;
        areas = g_nAoiCount;
        code.assign(g_StateCode, 3);
        chosen = g_lastPassportTemplateName.GetString();
        dx = GlobalIdClass.m_dx, dy = GlobalIdClass.m_dy;
        picture = fs::exists(list.dir.path("Picture.bmp").ToUtf8());
        for (size_t i = 0; i < std::size(kPrinted); ++i) {
            const int a = areaOf(kPrinted[i].name);
            printed[i].cut = a >= 0;
            if (a >= 0)
                printed[i].rect = g_aoiTable[a].rect;
            printed[i].text = readField(kPrinted[i].name);
        }
        for (int k = 0; k < 2; ++k) {
            lines[k] = readField(k == 0 ? L"InfoLine1" : L"InfoLine2");
            lines[k].erase(std::remove(lines[k].begin(), lines[k].end(), L' '), lines[k].end());
        }
        std::printf("state %d code %ls areas %d template %ls offset %d %d\n%ls\n%ls\n", state, code.c_str(),
                    areas, chosen.c_str(), dx, dy, lines[0].c_str(), lines[1].c_str());
    }

    // The MRZ names the specimen's state and its template is fitted in colour: the field box starts at
    // the left end of the first MRZ line and the top of the passport number.
    EXPECT_EQ(code, L"UTO");
    EXPECT_EQ(state, 1);
    EXPECT_EQ(chosen, L"UTO Passport");
    EXPECT_NEAR(dx, 116, 3);
    EXPECT_NEAR(dy, 171, 3);
    // Every text field of the template and the picture.
    EXPECT_EQ(areas, 13);
    EXPECT_TRUE(picture);
    for (size_t i = 0; i < std::size(kPrinted); ++i) {
        SCOPED_TRACE(testing::Message() << CString(kPrinted[i].name).ToUtf8());
        ASSERT_TRUE(printed[i].cut);
        // The area lies on the printed text: the line stretched to its field's edge, 10 pixels of margin
        // and the 15 by which the record is moved.
        EXPECT_NEAR(printed[i].rect.left, kPrinted[i].left, 8);
        EXPECT_NEAR((printed[i].rect.top + printed[i].rect.bottom) / 2, kPrinted[i].top + 10, 6);
        EXPECT_EQ(printed[i].text, kPrinted[i].text);
    }
    const fs::path truth = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.mrz.txt";
    EXPECT_EQ(lines[1], td3_page::truthLine(truth, 1));
    EXPECT_EQ(lines[0].size(), 44u);
}

namespace {} // namespace

TEST(PassportTemplateLocateTest, ATemplateWhoseMrzFieldsMissTheLinesGivesWayToTheBuiltInTemplate) {
    const fs::path file = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.png";
    if (!fs::exists(file))
        GTEST_SKIP() << "no shared MRZ pages";
    // The Utopia template placed by its surname (an anchor field is within a few pixels of its text's
    // size), its MRZ fields covering only the left half of the lines.
    std::string text = described_templates::dataText("passport_templates.txt");
    text = replaced(text, "rect 472 235 628 265 planes 1 1 1 kind",
                    "rect 477 237 622 262 planes 1 1 1 anchor 1 kind");
    text = replaced(text, "rect 116 670 1177 697 planes 1 1 1 anchor 1", "rect 116 670 600 697 planes 1 1 1");
    text = replaced(text, "rect 116 725 1177 752 planes 1 1 1 anchor 1", "rect 116 725 600 752 planes 1 1 1");
    ASSERT_FALSE(text.empty());
    PassportList list(text);
    ASSERT_TRUE(list.ok);
    CImage page;
    ASSERT_TRUE(page.ImportFile(CString(file.string().c_str())));
    const std::string trace = list.locate(page);

    // The template is fitted, but its InfoLine fields disagree with the lines: the page is read with the
    // built-in MRZ template, under the state the MRZ names.
    EXPECT_NE(trace.find("Bad Template Has been Found - Read MRZ lines only"), std::string::npos);
    EXPECT_EQ(g_docState, 1);
    EXPECT_EQ(std::wstring(g_lastPassportTemplateName.GetString()), L"UTO Passport");
    EXPECT_EQ(std::wstring(g_LastTemplateInfo.name.GetString()),
              std::wstring(GetMRZTemplateState()->Templates[0].Name));
    EXPECT_GE(areaOf(L"InfoLine1"), 0);
    EXPECT_GE(areaOf(L"InfoLine2"), 0);
    EXPECT_LT(areaOf(L"LastName"), 0);
    EXPECT_EQ(readField(L"InfoLine2"),
              td3_page::truthLine(fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.mrz.txt", 1));
}

TEST(PassportTemplateLocateTest, APageWithoutMrzLinesIsFittedAgainstTheNonMrzState) {
    const fs::path file = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.png";
    if (!fs::exists(file))
        GTEST_SKIP() << "no shared MRZ pages";
    // The NonMRZ template holds the specimen's surname and given names, placed by the surname.
    std::string text = described_templates::dataText("passport_templates.txt");
    text = replaced(
        text,
        "field \"Surname\" chars \"ABCDEFGHIJKLMNOPQRSTUVWXYZ -'\" rect 345 156 475 186 planes 1 1 1 kind 3 "
        "chain 1\n",
        "field \"LastName\" chars \"ABCDEFGHIJKLMNOPQRSTUVWXYZ -'\" rect 477 237 622 262 planes 1 1 1 "
        "anchor 1 kind 3 chain 1\nfield \"Name\" chars \"ABCDEFGHIJKLMNOPQRSTUVWXYZ -'\" rect 474 298 661 "
        "328 planes 1 1 1 kind 3 chain 1\n");
    ASSERT_FALSE(text.empty());
    PassportList list(text);
    ASSERT_TRUE(list.ok);
    // The specimen page without its zone.
    CImage full, page;
    ASSERT_TRUE(full.ImportFile(CString(file.string().c_str())));
    RECT top{0, 0, full.GetWidth() - 1, 640};
    ASSERT_TRUE(full.Crop(top, 255, &page));
    const std::string trace = list.locate(page);

    EXPECT_NE(trace.find("NO MRZ Lines has been found - Try the NonMRZ template Folder"), std::string::npos);
    EXPECT_EQ(g_docState, 0);
    EXPECT_EQ(std::wstring(g_lastPassportTemplateName.GetString()), L"NonMRZ Generic");
    EXPECT_EQ(readField(L"LastName"), L"ERIKSSON");
    EXPECT_EQ(readField(L"Name"), L"ANNA MARIA");
    EXPECT_LT(areaOf(L"InfoLine1"), 0);
}
