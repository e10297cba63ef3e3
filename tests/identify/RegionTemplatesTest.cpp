// The region template lists: loading through the library's reader, the Europe slots, the holders that
// the cache clears when it releases their lists, normalising once, and the queries on the lists.
#include "identify/RegionTemplates.h"
#include "DocumentGlobals.h"
#include "QuindleIdentify.h"
#include "identify/DocumentTemplates.h"
#include "identify/TemplateReader.h"
#include "state/IdentifyGlobals.h"

#include "identify/TemplateFixtures.h"

#include <gtest/gtest.h>

using namespace template_fixtures;

namespace {

// Each test starts with an empty reader and no current region, and gives back the paths it set.
class RegionTemplatesTest : public testing::Test {
protected:
    void SetUp() override {
        g_TemplateFile.Cleanup();
        g_docGroup = -1;
        for (int region : {0, 1, 3, 8, 9, 10, 12, 14})
            for (int s = 0; s < 3; ++s)
                fnQuindle_Get_IDTemplates_FullName(region, s, m_saved[region][s], 0);
        m_device = g_nConnectedDevice;
    }
    void TearDown() override {
        g_TemplateFile.Cleanup();
        g_docGroup = -1;
        for (int region : {0, 1, 3, 8, 9, 10, 12, 14})
            fnQuindle_DoSet_IDTemplates_FullName(region, m_saved[region][0], m_saved[region][1],
                                                 m_saved[region][2], 0);
        fnQuindle_SetConnectedDevice(m_device);
    }

    // Stores the files of the region's slots (empty names: empty paths) and loads the region.
    void load(int region, const std::string& f0, const std::string& f1 = "", const std::string& f2 = "") {
        CString p[3] = {f0.empty() ? CString() : m_dir.path(f0), f1.empty() ? CString() : m_dir.path(f1),
                        f2.empty() ? CString() : m_dir.path(f2)};
        fnQuindle_Set_IDTemplates_FullName(region, p[0], p[1], p[2], 0);
    }

    ScratchDir m_dir;
    CString m_saved[16][3];
    int m_device = 0;
};

} // namespace

TEST_F(RegionTemplatesTest, ARegionLoadsItsSlot0FileAsTheCurrentRegion) {
    ASSERT_TRUE(writeList(m_dir, "UsaIDs.dat", 63, 2));
    load(0, "UsaIDs.dat");
    EXPECT_EQ(g_docGroup, 0);
    ASSERT_NE(g_regionStates[0], nullptr);
    EXPECT_EQ(g_regionStateCount[0], 63);
    EXPECT_EQ(str(g_regionStates[0][62].Name), L"S62");

    // A file that cannot be read leaves no list.
    load(1, "missing.dat");
    EXPECT_EQ(g_docGroup, 1);
    EXPECT_EQ(g_regionStates[1], nullptr);
    EXPECT_EQ(g_regionStateCount[1], 0);
}

TEST_F(RegionTemplatesTest, ReleasedListsLeaveNoHolderBehind) {
    ASSERT_TRUE(writeList(m_dir, "UsaIDs.dat", 63, 1));
    ASSERT_TRUE(writeList(m_dir, "DVLA.dat", 6, 1));
    ASSERT_TRUE(writeList(m_dir, "Passports.dat", 4, 1));
    load(0, "UsaIDs.dat");
    ASSERT_NE(g_regionStates[0], nullptr);
    g_regionNormalised[0] = 1;

    // The vehicle-document load keys the reader to another region: the USA list is released, and its
    // holder with it.
    load(9, "DVLA.dat");
    ASSERT_NE(g_DVLAStates, nullptr);
    EXPECT_EQ(g_DVLAStateCount, 6);
    EXPECT_EQ(g_regionStates[0], nullptr);
    EXPECT_EQ(g_regionStateCount[0], 0);
    EXPECT_EQ(g_regionNormalised[0], 0);

    g_DVLATemplatesReady = 1;
    load(10, "Passports.dat");
    EXPECT_EQ(g_PassportStateCount, 4);
    EXPECT_EQ(g_DVLAStates, nullptr);
    EXPECT_EQ(g_DVLAStateCount, 0);
    EXPECT_EQ(g_DVLATemplatesReady, 0);

    load(0, "UsaIDs.dat");
    EXPECT_EQ(g_PassportStates, nullptr);
    EXPECT_EQ(g_PassportStateCount, 0);
    EXPECT_EQ(g_regionStateCount[0], 63);
    // At unload (or any release) the last holder is cleared too.
    g_TemplateFile.Cleanup();
    EXPECT_EQ(g_regionStates[0], nullptr);
}

TEST_F(RegionTemplatesTest, ACachedListIsNormalisedOnce) {
    ASSERT_TRUE(writeList(m_dir, "UsaIDs.dat", 63, 1));
    load(0, "UsaIDs.dat");
    EXPECT_EQ(fnQuindle_Init_USA_States(), 0);
    const STATE_INFO& t = g_regionStates[0][5].Templates[0];
    // The fields of state 5 span 20..400 by 50..200 (makeList).
    EXPECT_EQ(t.FieldBox.left, 20);
    EXPECT_EQ(t.FieldBox.top, 50);
    EXPECT_EQ(t.Fields[1].Left, 0);
    STATES_LIST_ITEM* const first = g_regionStates[0];

    // Loading the same region and device again hands out the cached, normalised list: it is not
    // normalised a second time, so its field box stays.
    load(0, "UsaIDs.dat");
    EXPECT_EQ(g_regionStates[0], first);
    fnQuindle_Init_USA_States();
    EXPECT_EQ(g_regionStates[0][5].Templates[0].FieldBox.left, 20);
    EXPECT_EQ(g_regionStates[0][5].Templates[0].FieldBox.top, 50);

    // A list read afresh is normalised again.
    load(1, "missing.dat");
    load(0, "UsaIDs.dat");
    EXPECT_EQ(g_regionNormalised[0], 0);
    fnQuindle_Init_USA_States();
    EXPECT_EQ(g_regionStates[0][5].Templates[0].FieldBox.left, 20);
    EXPECT_EQ(g_regionStates[0][5].Templates[0].Fields[0].Left, 150 - 20);
}

TEST_F(RegionTemplatesTest, EuropeSlots) {
    ASSERT_TRUE(writeList(m_dir, "EuropeIDs.dat", 55, 1));
    ASSERT_TRUE(writeList(m_dir, "EuropeSIDs.dat", 55, 2));
    ASSERT_TRUE(writeList(m_dir, "EuropeBwIDs.dat", 55, 3));
    ASSERT_TRUE(writeList(m_dir, "Europe54.dat", 54, 1));
    struct Case {
        const char* name;
        const char *f0, *f1, *f2;
        bool slots[3];
    } cases[] = {
        {"three files", "EuropeIDs.dat", "EuropeSIDs.dat", "EuropeBwIDs.dat", {true, true, true}},
        {"slots 1 and 2 empty", "EuropeIDs.dat", "", "", {true, false, false}},
        {"slot 2 empty", "EuropeIDs.dat", "EuropeSIDs.dat", "", {true, true, false}},
        {"empty slot 1, missing slot 2", "EuropeIDs.dat", "", "missing.dat", {false, false, false}},
        {"missing slot 1", "EuropeIDs.dat", "missing.dat", "", {false, false, false}},
        {"missing slot 0", "missing.dat", "EuropeSIDs.dat", "EuropeBwIDs.dat", {false, false, false}},
        {"slot 1 of other states", "EuropeIDs.dat", "Europe54.dat", "", {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_TemplateFile.Cleanup();
        load(3, c.f0, c.f1, c.f2);
        STATES_LIST_ITEM* lists[3] = {g_regionStates[3], g_europeStates[0], g_europeStates[1]};
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(lists[s] != nullptr, c.slots[s]) << "slot " << s;
        EXPECT_EQ(g_regionStateCount[3], c.slots[0] ? 55 : 0);
        if (c.slots[1]) {
            EXPECT_EQ(lists[1][0].nTemplates, 2);
        }
    }
}

TEST_F(RegionTemplatesTest, EuropeNormalisesEachListOnce) {
    ASSERT_TRUE(writeList(m_dir, "EuropeIDs.dat", 55, 1));
    ASSERT_TRUE(writeList(m_dir, "EuropeSIDs.dat", 55, 1));
    load(3, "EuropeIDs.dat");
    fnQuindle_Init_Europe_States();
    EXPECT_EQ(g_regionStates[3][0].Templates[0].FieldBox.left, 20);
    // Slot 1 read later under the same keys: slot 0 comes from the cache and keeps its box.
    load(3, "EuropeIDs.dat", "EuropeSIDs.dat");
    ASSERT_NE(g_europeStates[0], nullptr);
    fnQuindle_Init_Europe_States();
    EXPECT_EQ(g_regionStates[3][0].Templates[0].FieldBox.left, 20);
    EXPECT_EQ(g_regionStates[3][0].Templates[0].Fields[0].Left, 80);
    EXPECT_EQ(g_europeStates[0][0].Templates[0].FieldBox.left, 20);
    EXPECT_EQ(g_europeStates[0][0].Templates[0].Fields[0].Left, 80);
}

TEST_F(RegionTemplatesTest, UltravioletAuthenticationNeedsTheCurrentRegionAndTheTemplateBit) {
    ASSERT_TRUE(writeList(m_dir, "UsaIDs.dat", 63, 2)); // every template of makeList carries bit 16
    ASSERT_TRUE(writeList(m_dir, "Medical.dat", 3, 1));
    load(0, "UsaIDs.dat");
    g_regionStates[0][4].Templates[1].Flags &= ~kTemplateFlagUvAvailable;
    struct Case {
        int region, state, tmpl, result;
    } cases[] = {
        {0, 0, 0, 1},  {0, 62, 1, 1}, {0, 4, 1, 0},  {0, 4, 0, 1}, {0, 63, 0, 0},
        {0, -1, 0, 0}, {0, 0, 2, 0},  {0, 0, -1, 0}, {1, 0, 0, 0}, // another region than the current one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.region) + "/" + std::to_string(c.state) + "/" + std::to_string(c.tmpl));
        EXPECT_EQ(fnQuindle_UV_Authenticate(c.region, c.state, c.tmpl), c.result);
    }
    // Medical cards are no region of ultraviolet checks, even when current and loaded.
    load(12, "Medical.dat");
    ASSERT_NE(g_regionStates[12], nullptr);
    EXPECT_EQ(fnQuindle_UV_Authenticate(12, 0, 0), 0);
    EXPECT_EQ(fnQuindle_UV_Authenticate(0, 0, 0), 0);
}

TEST_F(RegionTemplatesTest, ClearStateFlagBit8TouchesOneState) {
    ASSERT_TRUE(writeList(m_dir, "UsaIDs.dat", 63, 1));
    load(0, "UsaIDs.dat");
    ClearStateFlagBit8(0, 3);
    EXPECT_EQ(g_regionStates[0][3].Flags, 0x0200 | 3);
    EXPECT_EQ(g_regionStates[0][2].Flags, 0x0300 | 2);
    ClearStateFlagBit8(0, 63);
    ClearStateFlagBit8(0, -1);
    ClearStateFlagBit8(9, 0);
    EXPECT_EQ(g_regionStates[0][62].Flags, 0x0300 | 62);
}

TEST_F(RegionTemplatesTest, TemplateNamesOfAFile) {
    ASSERT_TRUE(writeList(m_dir, "invoices.dat", 2, 3));
    ASSERT_TRUE(writeList(m_dir, "none.dat", 2, 0));
    CString path = m_dir.path("invoices.dat"), empty;
    fnQuindle_DoSet_IDTemplates_FullName(14, path, empty, empty, 0);
    CStringArray names;
    names.Add(L"stale");
    EXPECT_EQ(fnQuindle_GetTemplateNames(0, 14, 0, names), 0);
    ASSERT_EQ(names.GetSize(), 6);
    const wchar_t* expected[] = {L"S0 T0", L"S0 T1", L"S0 T2", L"S1 T0", L"S1 T1", L"S1 T2"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(names[i], CString(expected[i]));
    // The names come from a reader of their own: the library's cache is not touched.
    EXPECT_EQ(g_regionStates[14], nullptr);

    EXPECT_EQ(fnQuindle_GetTemplateNames(0, 14, 1, names), -1); // empty path
    EXPECT_EQ(names.GetSize(), 0);
    CString missing = m_dir.path("missing.dat"), none = m_dir.path("none.dat");
    fnQuindle_DoSet_IDTemplates_FullName(14, missing, none, empty, 0);
    EXPECT_EQ(fnQuindle_GetTemplateNames(0, 14, 0, names), -1);
    EXPECT_EQ(fnQuindle_GetTemplateNames(0, 14, 1, names), -1); // states without templates
    EXPECT_EQ(fnQuindle_GetTemplateNames(0, 16, 0, names), -1);
}

TEST_F(RegionTemplatesTest, RegionsWithoutTemplatesAndTheEmptyStateList) {
    // Region 8 and regions above 12 load nothing but become current (8) or none (16).
    load(8, "UsaIDs.dat");
    EXPECT_EQ(g_docGroup, 8);
    CString empty;
    fnQuindle_Set_IDTemplates_FullName(16, empty, empty, empty, 0);
    EXPECT_EQ(g_docGroup, 8); // a region out of range is not loaded at all
    LoadRegionTemplates(16, 0);
    EXPECT_EQ(g_docGroup, -1);
    for (auto init :
         {fnQuindle_Init_USA_States, fnQuindle_Init_Canada_States, fnQuindle_Init_SouthAmerica_States,
          fnQuindle_Init_Europe_States, fnQuindle_Init_Australia_States, fnQuindle_Init_Asia_States,
          fnQuindle_Init_Africa_States, fnQuindle_Init_GeneralCards_States, fnQuindle_Init_MedicalCards})
        EXPECT_EQ(init(), 0);

    STATES_LIST_ITEM dummy{};
    STATES_LIST_ITEM* list = &dummy;
    int count = 5;
    fnQuindle_GetStateList(0, 0, &list, count);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    fnQuindle_GetStateList(0, 0, nullptr, count);
}
