// The template location run on the shared card images against the general-cards templates measured on
// them (data/templates/cards.txt, written into the build by the template tool): each image selects its
// own template, and a card pasted onto a larger white card and tilted is found at its offset. Skipped
// without ../shared/data.
#include "QuindleIdentify.h"

#include "identify/CStatesId.h"
#include "identify/IdentifyGlobals.h"
#include "identify/LastTemplateInfo.h"
#include "identify/LocateRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string cardPath(const std::string& name) {
    return std::string(QUINDLE_SHARED_DATA_DIR) + "/cards/" + name + ".png";
}

bool loadCard(const std::string& name, CImage& img) {
    const std::string p = cardPath(name);
    if (!std::filesystem::exists(p))
        return false;
    const std::wstring w(p.begin(), p.end());
    return img.ImportFile(w.c_str()) && img.GetBitCount() == 24;
}

// The card templates as the template reader gives them, freed when the test ends.
class CardTemplates {
public:
    CardTemplates() {
        CTemplateFile reader;
        CString version;
        m_ok = reader.ReadTemplateFile(CString(QUINDLE_CARD_TEMPLATES), version, &m_list, m_count) &&
               m_count == 1;
    }
    ~CardTemplates() {
        CTemplateMem().FreeStateList(m_list, m_count);
        delete[] m_list;
        GlobalIdClass.SetTemplateList(nullptr, 0);
    }
    CardTemplates(const CardTemplates&) = delete;
    CardTemplates& operator=(const CardTemplates&) = delete;
    bool ok() const { return m_ok; }
    STATES_LIST_ITEM* state() { return m_list; }

private:
    STATES_LIST_ITEM* m_list = nullptr;
    int m_count = 0;
    bool m_ok = false;
};

} // namespace

TEST(RealCardsTest, EachCardSelectsItsOwnTemplate) {
    if (!std::filesystem::exists(cardPath("id_card_td1_a_front")))
        GTEST_SKIP() << "no shared card images";
    CardTemplates templates;
    ASSERT_TRUE(templates.ok());
    const char* names[] = {"id_card_td1_a_front", "id_card_td1_a_back", "rp_card_td1_front",
                           "rp_card_td1_back", "pp_td3_a_front"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        CImage card;
        ASSERT_TRUE(loadCard(name, card));
        DoLocateTemplate(card, templates.state(), 0, 1, 0, nullptr, nullptr);
        ASSERT_GE(quindle::identify::g_lastLocateRun.selected, 0);
        EXPECT_EQ(std::wstring(g_LastTemplateInfo.name.GetString()),
                  std::wstring(name, name + std::strlen(name)));
        EXPECT_NEAR(GlobalIdClass.m_dx, 0, 3);
        EXPECT_NEAR(GlobalIdClass.m_dy, 0, 3);
    }
}

TEST(RealCardsTest, APastedAndTiltedFrontIsFoundAtItsOffset) {
    CImage front;
    if (!loadCard("id_card_td1_a_front", front))
        GTEST_SKIP() << "no shared card images";
    CardTemplates templates;
    ASSERT_TRUE(templates.ok());
    CImage sheet(front.GetWidth() + 100, front.GetHeight() + 80, 24);
    sheet.Set(255);
    for (int y = 0; y < front.GetHeight(); ++y)
        std::memcpy(sheet.GetPtrXY(20, y + 15), front.GetPtrXY(0, y),
                    static_cast<size_t>(front.GetWidth()) * 3);
    sheet.SetDPI(300, 300);
    sheet.Rotate(1.5f);
    // The white sheet gives the card's edges no contrast to measure the tilt by; the slope of the text
    // lines straightens it.
    templates.state()->Templates[0].Flags |= 0x1;
    DoLocateTemplate(sheet, templates.state(), 0, 1, 0, nullptr, nullptr);
    ASSERT_GE(quindle::identify::g_lastLocateRun.selected, 0);
    EXPECT_EQ(std::wstring(g_LastTemplateInfo.name.GetString()), L"id_card_td1_a_front");
    EXPECT_NEAR(GlobalIdClass.m_dx, 20, 3);
    EXPECT_NEAR(GlobalIdClass.m_dy, 15, 3);
    EXPECT_NEAR(quindle::identify::g_lastLocateRun.slopeRotationDeg, -1.5f, 0.3f);
}
