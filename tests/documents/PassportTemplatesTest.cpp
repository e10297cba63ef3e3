// The passport and MRZ-line template lists as the passport road prepares them: the MRZ state-name list
// (one entry per MRZ name, first owner, the visa state, the end mark and its bound), the one-time
// normalisation and the reset, over lists drawn in code and over the files written from the template
// descriptions of tests/data.
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "identify/DocumentTemplates.h"
#include "identify/TemplateReader.h"
#include "tools/TemplateText.h"

#include "identify/TemplateFixtures.h"
#include "support/DescribedTemplateFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace template_fixtures;

namespace {

using described_templates::writeDescribed;

class PassportTemplatesTest : public testing::Test {
protected:
    void SetUp() override {
        fnQuindle_ResetPassportTemplates();
        for (int region = 10; region <= 11; ++region)
            fnQuindle_Get_IDTemplates_FullName(region, 0, m_saved[region - 10], 0);
        m_visa = g_VisaStateIndex;
    }
    void TearDown() override {
        // A list drawn in code is the test's own: the globals must not keep it.
        if (m_own.get() && g_PassportStates == m_own.get()) {
            g_PassportStates = nullptr;
            g_PassportStateCount = 0;
        }
        fnQuindle_ResetPassportTemplates();
        g_MRZStates = nullptr;
        g_MRZStateCount = 0;
        g_VisaStateIndex = m_visa;
        CString empty;
        for (int region = 10; region <= 11; ++region)
            fnQuindle_DoSet_IDTemplates_FullName(region, m_saved[region - 10], empty, empty, 0);
    }
    // Hands the drawn list to the passport road as if the loader had read it.
    void useList(STATES_LIST_ITEM* list, int count) {
        m_own.reset(list, count);
        g_PassportStates = list;
        g_PassportStateCount = count;
        g_PassportTemplatesReady = 0;
        g_MRZStateNamesReady = 0;
    }
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        for (int k = 0; k < g_MRZStateNameCount; ++k)
            out.emplace_back(g_MRZStateNames[k].GetString());
        return out;
    }

    ScratchDir m_dir;
    CString m_saved[2];
    OwnedList m_own;
    int m_visa = -2;
};

using Names = std::vector<std::wstring>;

} // namespace

TEST_F(PassportTemplatesTest, WithoutAPassportFileTheListIsTheEndMarkAlone) {
    g_LastPassportState = 7;
    EXPECT_EQ(fnQuindle_Init_PassPorts(), 0);
    EXPECT_EQ(names(), Names({L"VISA_CARD"}));
    EXPECT_EQ(g_LastPassportState, 0);
    EXPECT_EQ(g_MRZStateNamesReady, 1);
}

TEST_F(PassportTemplatesTest, EachMRZNameEntersOnceOwnedByTheFirstStateAndOnlyVISACMarksTheVisa) {
    useList(makeList(4, 2), 4);
    const wchar_t* mrz[4][2] = {
        {L"", L"P<AAA"}, {L"P<AAA", L"VISAC1"}, {L"P<BBB", L"VISAC"}, {L"P<BBB", L""}};
    for (int s = 0; s < 4; ++s)
        for (int t = 0; t < 2; ++t)
            setText(m_own[s].Templates[t].String2, mrz[s][t]);
    g_VisaStateIndex = -2;
    fnQuindle_Init_PassPorts();
    EXPECT_EQ(names(), Names({L"P<AAA", L"VISAC1", L"P<BBB", L"VISAC", L"VISA_CARD"}));
    const int owners[] = {0, 1, 2, 2};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(g_MRZStateNameOwners[k], owners[k]) << k;
    EXPECT_EQ(g_VisaStateIndex, 2);
    EXPECT_EQ(g_LastPassportState, 3);

    // Rebuilt from a list without "VISAC" (only a longer name beginning with it), the visa state stays.
    setText(m_own[2].Templates[1].String2, L"VISACX");
    g_MRZStateNamesReady = 0;
    fnQuindle_Init_PassPorts();
    EXPECT_EQ(names(), Names({L"P<AAA", L"VISAC1", L"P<BBB", L"VISACX", L"VISA_CARD"}));
    EXPECT_EQ(g_VisaStateIndex, 2);

    // A new list whose only visa-like name is longer leaves the index as it was found.
    g_VisaStateIndex = -2;
    g_MRZStateNamesReady = 0;
    fnQuindle_Init_PassPorts();
    EXPECT_EQ(g_VisaStateIndex, -2);
}

TEST_F(PassportTemplatesTest, TheListHoldsAtMost512NamesTheLastOfThemTheEndMark) {
    useList(makeList(1, 600), 1);
    for (int t = 0; t < 600; ++t)
        setText(m_own[0].Templates[t].String2, (L"N" + std::to_wstring(t)).c_str());
    fnQuindle_Init_PassPorts();
    ASSERT_EQ(g_MRZStateNameCount, kMaxMRZStateNames);
    EXPECT_EQ(std::wstring(g_MRZStateNames[510].GetString()), L"N510");
    EXPECT_EQ(std::wstring(g_MRZStateNames[511].GetString()), L"VISA_CARD");
}

TEST_F(PassportTemplatesTest, TemplatesAreNormalisedOncePerLoad) {
    useList(makeList(2, 1), 2);
    fnQuindle_Init_PassPorts();
    EXPECT_EQ(g_PassportTemplatesReady, 1);
    STATE_INFO& t = m_own[0].Templates[0];
    const RECT box = t.FieldBox;
    // A second init normalises nothing again: a field moved in between leaves the box as it was.
    t.Fields[0].Left = static_cast<INT16>(t.Fields[0].Left + 50);
    t.Fields[0].Right = static_cast<INT16>(t.Fields[0].Right + 50);
    fnQuindle_Init_PassPorts();
    EXPECT_EQ(t.FieldBox.left, box.left);
    EXPECT_EQ(t.FieldBox.right, box.right);
    // Once the flag is cleared (a new load), the moved field is taken in.
    g_PassportTemplatesReady = 0;
    fnQuindle_Init_PassPorts();
    EXPECT_NE(t.FieldBox.right, box.right);
}

TEST_F(PassportTemplatesTest, TheDescribedFilesLoadAndGiveTheirStateNames) {
    ASSERT_TRUE(writeDescribed(m_dir, "passport_templates.txt", "Passports.dat"));
    ASSERT_TRUE(writeDescribed(m_dir, "mrz_templates.txt", "MRZlines.dat"));
    CString empty, passports = m_dir.path("Passports.dat"), lines = m_dir.path("MRZlines.dat");
    fnQuindle_DoSet_IDTemplates_FullName(10, passports, empty, empty, 0);
    fnQuindle_DoSet_IDTemplates_FullName(11, lines, empty, empty, 0);

    LoadTemplates_MRZlines(0);
    ASSERT_EQ(g_MRZStateCount, 2);
    EXPECT_EQ(fnQuindle_Init_MRZlines(), 0);
    EXPECT_EQ(g_MRZTemplatesReady, 1);

    // The reader holds the lists of one region at a time: the passport read releases the MRZ lines.
    LoadTemplates_Passports(0);
    ASSERT_EQ(g_PassportStateCount, 3);
    EXPECT_EQ(std::wstring(g_PassportStates[0].Name), L"NonMRZ");
    EXPECT_EQ(g_MRZStates, nullptr);

    g_VisaStateIndex = -2;
    EXPECT_EQ(fnQuindle_Init_PassPorts(), 0);
    EXPECT_EQ(names(), Names({L"P<UTO", L"VISAC", L"VISA_CARD"}));
    EXPECT_EQ(g_MRZStateNameOwners[0], 1);
    EXPECT_EQ(g_VisaStateIndex, 2);
    EXPECT_EQ(g_LastPassportState, 2);
    EXPECT_EQ(g_PassportTemplatesReady, 1);

    STATES_LIST_ITEM* list = nullptr;
    int count = -1;
    fnQuindle_GetPassportTemplates(&list, count);
    EXPECT_EQ(list, g_PassportStates);
    EXPECT_EQ(count, 3);

    // The reset forgets the names and leaves no list.
    fnQuindle_ResetPassportTemplates();
    fnQuindle_GetPassportTemplates(&list, count);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(g_MRZStateNameCount, 0);
    EXPECT_EQ(g_MRZStateNamesReady, 0);

    // A file that cannot be read leaves no list, and the names fall back to the end mark.
    CString missing = m_dir.path("none.dat");
    fnQuindle_DoSet_IDTemplates_FullName(10, missing, empty, empty, 0);
    LoadTemplates_Passports(0);
    EXPECT_EQ(g_PassportStates, nullptr);
    EXPECT_EQ(g_PassportStateCount, 0);
    fnQuindle_Init_PassPorts();
    EXPECT_EQ(names(), Names({L"VISA_CARD"}));
}
