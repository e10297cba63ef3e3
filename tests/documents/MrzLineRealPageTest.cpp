// The MRZ lines of the TD3 specimen page read through the passport template search and the field
// analysis with Tesseract: both lines as printed, every check digit valid. Skipped without ../shared/data.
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
#include "identify/TemplateFixtures.h"
#include "identify/TemplateReader.h"
#include "support/DescribedTemplateFile.h"
#include "support/PassportListScope.h"
#include "support/RenderedTd3Page.h"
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

int fieldIndex(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (CString(g_fieldNames[i]).Compare(name) == 0)
            return i;
    return -1;
}

} // namespace

TEST(MrzLineRealPageTest, TheTd3SpecimenLinesReadAsPrinted) {
    const fs::path file = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.png";
    if (!fs::exists(file))
        GTEST_SKIP() << "no shared MRZ pages";
    std::wstring lines[2];
    {
        PassportList list(described_templates::dataText("passport_templates.txt"));
        ASSERT_TRUE(list.ok);
        CImage page;
        ASSERT_TRUE(page.ImportFile(CString(file.string().c_str())));
        list.locate(page);
        for (int k = 0; k < 2; ++k) {
            CString text;
            OCR_RES chars[512] = {};
            fnQuindle_Analyse_Field(fieldIndex(k == 0 ? L"InfoLine1" : L"InfoLine2"), text, chars, 512,
                                    CString(L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<"));
            text.Remove(L' ');
            lines[k] = text.GetString();
        }
    }

    const fs::path truth = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "passport-td3.mrz.txt";
    EXPECT_EQ(lines[0], td3_page::truthLine(truth, 0));
    EXPECT_EQ(lines[1], td3_page::truthLine(truth, 1));
    // Document number, birth, expiry, personal number and the composite of the second line.
    EXPECT_TRUE(td3_page::td3SecondLineValid(lines[1]));
}
