// The passport, MRZ-line and vehicle-document loaders: the file of the device's set, the keys of the
// shared reader, slot 0, and no list after a failed read.
#include "identify/DocumentTemplates.h"

#include "QuindleIdentify.h"
#include "identify/TemplateReader.h"

#include "identify/TemplateFixtures.h"

#include <gtest/gtest.h>

using namespace template_fixtures;

namespace {

class DocumentTemplatesTest : public testing::Test {
protected:
    void SetUp() override {
        g_TemplateFile.Cleanup();
        for (int region = 9; region <= 11; ++region)
            for (int device : {0, 2})
                fnQuindle_Get_IDTemplates_FullName(region, 0, m_saved[region - 9][device], device);
    }
    void TearDown() override {
        g_TemplateFile.Cleanup();
        CString empty;
        for (int region = 9; region <= 11; ++region)
            for (int device : {0, 2})
                fnQuindle_DoSet_IDTemplates_FullName(region, m_saved[region - 9][device], empty, empty,
                                                     device);
    }
    void setPath(int region, int device, const std::string& file) {
        CString path = m_dir.path(file), empty;
        fnQuindle_DoSet_IDTemplates_FullName(region, path, empty, empty, device);
    }

    ScratchDir m_dir;
    CString m_saved[3][3];
};

} // namespace

TEST_F(DocumentTemplatesTest, EachLoaderReadsSlot0OfItsRegionForTheDevice) {
    ASSERT_TRUE(writeList(m_dir, "DVLA.dat", 6, 1));
    ASSERT_TRUE(writeList(m_dir, "Tlks_Passports.dat", 5, 2));
    ASSERT_TRUE(writeList(m_dir, "MRZlines.dat", 2, 1));
    setPath(9, 2, "DVLA.dat");
    setPath(10, 2, "Tlks_Passports.dat");
    setPath(11, 2, "MRZlines.dat");

    LoadTemplates_DVLA(2);
    EXPECT_EQ(g_DVLAStateCount, 6);
    ASSERT_NE(g_DVLAStates, nullptr);

    g_MRZStateNamesReady = 1;
    LoadTemplates_Passports(2);
    EXPECT_EQ(g_MRZStateNamesReady, 0);
    EXPECT_EQ(g_PassportStateCount, 5);
    ASSERT_NE(g_PassportStates, nullptr);
    EXPECT_EQ(g_PassportStates[0].nTemplates, 2);
    EXPECT_EQ(g_DVLAStates, nullptr); // released with the keys of region 9

    LoadTemplates_MRZlines(2);
    EXPECT_EQ(g_MRZStateCount, 2);
    EXPECT_EQ(g_PassportStates, nullptr);
}

TEST_F(DocumentTemplatesTest, ThePreparedListOfTheSameKeysStaysPrepared) {
    ASSERT_TRUE(writeList(m_dir, "Passports.dat", 3, 1));
    setPath(10, 0, "Passports.dat");
    LoadTemplates_Passports(0);
    ASSERT_NE(g_PassportStates, nullptr);
    STATES_LIST_ITEM* const first = g_PassportStates;
    g_PassportTemplatesReady = 1;
    // The reader answers the same keys from its cache, without the file.
    m_dir.remove("Passports.dat");
    LoadTemplates_Passports(0);
    EXPECT_EQ(g_PassportStates, first);
    EXPECT_EQ(g_PassportStateCount, 3);
    EXPECT_EQ(g_PassportTemplatesReady, 1);
    // Another device is another key: the list is released and the device-2 file is missing.
    LoadTemplates_Passports(2);
    EXPECT_EQ(g_PassportStates, nullptr);
    EXPECT_EQ(g_PassportStateCount, 0);
    EXPECT_EQ(g_PassportTemplatesReady, 0);
}

TEST_F(DocumentTemplatesTest, AFailedReadLeavesNoList) {
    setPath(9, 0, "missing.dat");
    g_DVLATemplatesReady = 1;
    LoadTemplates_DVLA(0);
    EXPECT_EQ(g_DVLAStates, nullptr);
    EXPECT_EQ(g_DVLAStateCount, 0);
    EXPECT_EQ(g_DVLATemplatesReady, 0);
    LoadTemplates_MRZlines(7); // a device without a file-name set: an empty path
    EXPECT_EQ(g_MRZStates, nullptr);
    EXPECT_EQ(g_MRZStateCount, 0);
}
