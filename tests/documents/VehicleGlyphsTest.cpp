// The glyph cutting of the vehicle documents: the cut box of a matched line and its clamping to the page,
// and the field images of a rendered UK V5 page cut per enabled plane, doubled on request, binarised to
// ink 0 on 250 and written to the results folder.
#include "documents/VehicleGlyphs.h"

#include "QuindleIdentify.h"
#include "documents/VehicleTemplateSearch.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "identify/LastTemplateInfo.h"

#include "support/ScratchDir.h"
#include "support/VehiclePages.h"
#include "support/VehicleTemplateFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

TEST(VehicleGlyphCutTest, BoxSizeAndClampingToThePage) {
    struct Case {
        const char* name;
        RECT line;
        int scale, pageW, pageH;
        bool cut;
        int w, h;
    } cases[] = {
        // 2 (100 + 2) beats (int)(2 x 100 + 0.5); the same for the rows; 10 more each way.
        {"scaled", {300, 200, 400, 220}, 2, 2400, 1700, true, 214, 54},
        {"scale 1", {300, 200, 400, 220}, 1, 2400, 1700, true, 112, 32},
        // Centre x 30, width 80: narrowed to 2 x 30 - 2.
        {"near the left edge", {-4, 200, 64, 220}, 1, 2400, 1700, true, 58, 32},
        // Centre x 2370 of 2400: 2 (2400 - 2370) - 2.
        {"near the right edge", {2336, 200, 2404, 220}, 1, 2400, 1700, true, 58, 32},
        // Centre y 1694 of 1700: 2 (1700 - 1694) - 2.
        {"near the bottom", {300, 1690, 400, 1698}, 1, 2400, 1700, true, 112, 10},
        // A line on the first or last rows leaves no pixel inside the border: not cut.
        {"first row", {300, 0, 400, 0}, 1, 2400, 1700, false, 0, 0},
        {"second row", {300, 1, 400, 1}, 1, 2400, 1700, false, 0, 0},
        {"last row", {300, 1699, 400, 1699}, 1, 2400, 1700, false, 0, 0},
        {"first column", {0, 200, 0, 220}, 1, 2400, 1700, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DvlaFieldCut cut;
        EXPECT_EQ(DVLAFieldCutBox(c.line, c.scale, c.pageW, c.pageH, cut), c.cut);
        if (c.cut) {
            EXPECT_EQ(cut.w, c.w);
            EXPECT_EQ(cut.h, c.h);
        } else {
            EXPECT_TRUE(cut.w < 3 || cut.h < 3);
        }
    }
    DvlaFieldCut cut;
    ASSERT_TRUE(DVLAFieldCutBox(RECT{300, 200, 401, 221}, 2, 2400, 1700, cut));
    EXPECT_FLOAT_EQ(cut.cx, 701.0f);
    EXPECT_FLOAT_EQ(cut.cy, 421.0f);
}

// The UK V5 template with RegNo enabled on the green plane only and Make cut at double size, searched on
// the rendered page; the results folder is a scratch folder.
class VehicleGlyphsTest : public testing::Test {
protected:
    void SetUp() override {
        CString file;
        ASSERT_TRUE(vehicle_templates::writeFile(m_dir, file, [](STATES_LIST_ITEM* list, int) {
            FIELD_INFO* reg = vehicle_templates::field(list, 0, L"RegNo");
            reg->PlaneEnable[0] = reg->PlaneEnable[2] = 0;
            vehicle_templates::field(list, 0, L"Make")->Flags2 |= 0x80;
        }));
        ASSERT_TRUE(vehicle_templates::readStates(file, m_states));
        m_savedFolder = g_resultsFolder;
        CString folder = m_dir.path("");
        fnQuindle_Set_Results_Folder(folder);
    }
    void TearDown() override {
        fnQuindle_Set_Results_Folder(m_savedFolder);
        GlobalIdClass.SetTemplateList(nullptr, 0);
        ResetLastTemplateInfo(&g_LastTemplateInfo);
        fnQuindle_Init_AOIs();
    }

    ScratchDir m_dir;
    template_fixtures::OwnedList m_states;
    CString m_savedFolder;
};

TEST_F(VehicleGlyphsTest, FieldsAreCutPerEnabledPlane) {
    CImage page;
    if (!vehicle_pages::ukV5Page(page))
        GTEST_SKIP() << "DejaVu Sans not installed";
    int turns = 0;
    float fine = 0.25f;
    ASSERT_EQ(LocateDVLATemplate(page, &m_states.get()[0], 0, turns, fine, 95, false, 0, 0), 0);
    const CImage before = page;
    EXPECT_EQ(fnQuindle_ExtractGliphs4DVLACards(page, 0, 95, false, 1), 0);
    // Without draw the page is not touched.
    EXPECT_EQ(std::memcmp(page.GetBits(), before.GetBits(), before.GetSize()), 0);

    std::map<std::wstring, std::vector<int>> planes;
    for (int i = 0; i < g_nAoiCount; ++i) {
        const AOI_INFO& r = g_aoiTable[i];
        planes[r.fieldName.str()].push_back(r.plane);
        SCOPED_TRACE(testing::Message() << i);
        EXPECT_EQ(r.kind, 0);
        EXPECT_EQ(r.rect.left, 1);
        EXPECT_EQ(r.rect.top, 1);
        EXPECT_EQ(r.fieldImage.GetBitCount(), 8);
        EXPECT_EQ(r.fieldImage.GetXPelsPerMeter(), 11811);
        // The record's file holds its image.
        CImage back;
        ASSERT_TRUE(back.ImportFile(r.imagePath.GetString()));
        EXPECT_EQ(back.GetWidth(), r.fieldImage.GetWidth());
        // Ink 0 on 250, 255 where nothing was written; the text is there.
        int ink = 0, other = 0;
        for (int y = 0; y < r.fieldImage.GetHeight(); ++y) {
            const BYTE* row = r.fieldImage.GetPtrXY(0, y);
            for (int x = 0; x < r.fieldImage.GetWidth(); ++x) {
                ink += row[x] == 0;
                other += row[x] != 0 && row[x] != 250 && row[x] != 255;
            }
        }
        EXPECT_GT(ink, 50);
        EXPECT_EQ(other, 0);
    }
    ASSERT_TRUE(planes.count(L"RegNo"));
    EXPECT_EQ(planes[L"RegNo"], std::vector<int>{1});
    EXPECT_TRUE(m_dir.exists("RegNo_1.bmp"));
    EXPECT_FALSE(m_dir.exists("RegNo_0.bmp"));
    EXPECT_FALSE(m_dir.exists("RegNo_2.bmp"));
    EXPECT_EQ(planes[L"Address1"], (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(m_dir.exists("Address1_2.bmp"));

    // Make: the image is twice its area rectangle ({1, 1, w - 1, h - 1}) each way; the others match it.
    for (int i = 0; i < g_nAoiCount; ++i) {
        const AOI_INFO& r = g_aoiTable[i];
        const int k = r.fieldName.str() == L"Make" ? 2 : 1;
        SCOPED_TRACE(testing::Message() << r.fieldName.str().size() << " " << k);
        EXPECT_EQ(r.fieldImage.GetWidth(), k * (r.rect.right + 1));
        EXPECT_EQ(r.fieldImage.GetHeight(), k * (r.rect.bottom + 1));
        EXPECT_EQ((r.opMask & 0x1000) != 0, k == 2);
    }
    EXPECT_TRUE(planes.count(L"Make"));
}

TEST_F(VehicleGlyphsTest, DrawMarksTheChainsOnThePage) {
    CImage page;
    if (!vehicle_pages::ukV5Page(page))
        GTEST_SKIP() << "DejaVu Sans not installed";
    int turns = 0;
    float fine = 0.25f;
    ASSERT_EQ(LocateDVLATemplate(page, &m_states.get()[0], 0, turns, fine, 95, false, 0, 0), 0);
    const CImage before = page;
    fnQuindle_ExtractGliphs4DVLACards(page, 1, 95, false, 1);
    EXPECT_NE(std::memcmp(page.GetBits(), before.GetBits(), before.GetSize()), 0);
}

} // namespace
