// The failure answers of the four passport and MRZ-only entries: another depth, no state list, an
// image file that cannot be read.
#include "QuindleCorrection.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"

#include "CImage.h"
#include "documents/DocumentTemplates.h"
#include "identify/DocumentGlobals.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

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
