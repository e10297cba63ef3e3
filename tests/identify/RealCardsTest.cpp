// The template location run on the shared card images against the general-cards templates measured on
// them by hand (data/templates/cards.txt, written into the build by the template tool): each image
// selects its own template, a card pasted onto a larger white card and tilted is found at its offset,
// cards scaled across the scaled colour search's range (no resolution in the file) select their own
// template at their scale when the run works on a copy of the templates, a card whose file gives
// another resolution is resampled to 300 DPI first, and a card whose print is turned against its edges
// comes out turned once by the whole angle. Skipped without ../shared/data.
#include "QuindleIdentify.h"

#include "CStatesId.h"
#include "identify/IdentifySettings.h"
#include "identify/LastTemplateInfo.h"
#include "identify/LocateRun.h"
#include "identify/LocateRunGlobals.h"
#include "state/IdentifyGlobals.h"
#include "support/CardCopies.h"

#include <gtest/gtest.h>

#include <cmath>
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

// card pasted at (x, y) onto a 300-DPI sheet of grey ground, wider by addW and higher by addH.
CImage pasted(const CImage& card, int addW, int addH, int x, int y, BYTE ground) {
    CImage sheet(card.GetWidth() + addW, card.GetHeight() + addH, 24);
    sheet.Set(ground);
    for (int row = 0; row < card.GetHeight(); ++row)
        std::memcpy(sheet.GetPtrXY(x, row + y), card.GetPtrXY(0, row),
                    static_cast<size_t>(card.GetWidth()) * 3);
    sheet.SetDPI(300, 300);
    return sheet;
}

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
    CImage sheet = pasted(front, 100, 80, 20, 15, 255);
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

// The host's way of locating: the run on a copy of the templates, which lets the colour search scale.
struct LocateOnACopy {
    const bool saved = g_bTemplateInMemory;
    LocateOnACopy() { fnQuindle_SetDeviceProperties(true, false); }
    ~LocateOnACopy() { g_bTemplateInMemory = saved; }
};

TEST(RealCardsTest, ScaledCardsSelectTheirTemplateAtTheirScale) {
    // Scales near both ends of the searched range and between, on a card front and a passport page; the
    // benchmark runs every shared card at more scales.
    struct Case {
        const char* card;
        double scale;
    };
    const Case cases[] = {{"id_card_td1_a_front", 0.82},
                          {"id_card_td1_a_front", 1.16},
                          {"pp_td3_a_front", 0.9},
                          {"rp_card_td1_back", 1.12}};
    CardTemplates templates;
    ASSERT_TRUE(templates.ok());
    LocateOnACopy onACopy;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " at " + std::to_string(c.scale));
        CImage card, copy;
        if (!loadCard(c.card, card))
            GTEST_SKIP() << "no shared card images";
        ASSERT_TRUE(card_copies::makeCopy(card, {card_copies::Change::Scale, c.scale}, copy));
        fnQuindle_LocateTemplate(copy, templates.state(), 0, 1, 0, nullptr, nullptr);
        CString name;
        ASSERT_GE(fnQuindle_GetLastTemplate(name), 0);
        EXPECT_EQ(std::wstring(name.GetString()), std::wstring(c.card, c.card + std::strlen(c.card)));
        // The scale found is the step of the search nearest the card's (steps of 0.025).
        EXPECT_NEAR(GlobalIdClass.m_scaleX, c.scale, 0.0126);
        EXPECT_NEAR(GlobalIdClass.m_dx, 0, 4);
        EXPECT_NEAR(GlobalIdClass.m_dy, 0, 4);
    }
    // The caller's templates keep their fields: only the run's copy was scaled.
    EXPECT_EQ(templates.state()->Templates[0].Fields[1].Left, 700);
}

TEST(RealCardsTest, ACardOfAnotherResolutionIsResampledTo300Dpi) {
    CImage card;
    if (!loadCard("rp_card_td1_front", card))
        GTEST_SKIP() << "no shared card images";
    CardTemplates templates;
    ASSERT_TRUE(templates.ok());
    struct Case {
        const char* name;
        int dpi;
        int width; // of the image the run hands back, within a pixel (0: the scan's own)
    };
    const Case cases[] = {
        {"600 DPI: halved", 600, 1000},
        {"200 DPI: enlarged by 1.5", 200, 1000},
        {"72 DPI, a camera's default: the resolution only is replaced", 72, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage scan(card);
        ASSERT_TRUE(scan.Scale(card.GetWidth() * c.dpi / 300, card.GetHeight() * c.dpi / 300));
        scan.SetDPI(c.dpi, c.dpi);
        const int width = c.width ? c.width : scan.GetWidth();
        DoLocateTemplate(scan, templates.state(), 0, 1, 0, nullptr, nullptr);
        EXPECT_NEAR(scan.GetWidth(), width, 1);
        EXPECT_EQ(scan.GetDPI(), 300);
        EXPECT_EQ(g_nInputDpiX, c.dpi);
        if (c.width) {
            ASSERT_GE(quindle::identify::g_lastLocateRun.selected, 0);
            EXPECT_EQ(std::wstring(g_LastTemplateInfo.name.GetString()), L"rp_card_td1_front");
            EXPECT_NEAR(GlobalIdClass.m_dx, 0, 3);
        }
    }
}

TEST(RealCardsTest, ACardIsTurnedOnceByTheTiltAndTheSlopeOfItsLines) {
    // The print turned by 2 degrees on a level white card, the card turned by 1 degree on a dark ground:
    // the tilt measured on the card's edges turns it by 1 degree, the slope of its lines by 2 more, and
    // the image handed back is the input turned once by the whole angle.
    CImage front;
    if (!loadCard("id_card_td1_a_front", front))
        GTEST_SKIP() << "no shared card images";
    CardTemplates templates;
    ASSERT_TRUE(templates.ok());
    ASSERT_TRUE(templates.state()->Templates[0].Flags & quindle::identify::kTplAllowSlopeRotation);
    CImage card(front);
    ASSERT_TRUE(card.Rotate(2.0f, 255, 1.0f));
    CImage sheet = pasted(card, 60, 60, 30, 30, 20);
    ASSERT_TRUE(sheet.Rotate(1.0f, 20, 1.0f));
    const CImage input(sheet);
    DoLocateTemplate(sheet, templates.state(), 0, 1, 0, nullptr, nullptr);
    const quindle::identify::LOCATE_RUN_REPORT& run = quindle::identify::g_lastLocateRun;
    ASSERT_TRUE(run.tiltRotated);
    EXPECT_NEAR(run.tiltDeg, -1.0f, 0.3f);
    EXPECT_NEAR(run.slopeRotationDeg, -2.0f, 0.4f);
    EXPECT_EQ(std::wstring(g_LastTemplateInfo.name.GetString()), L"id_card_td1_a_front");
    CImage expected(input);
    quindle::identify::rotateImageBy(expected, run.tiltDeg + run.slopeRotationDeg);
    ASSERT_EQ(sheet.GetWidth(), expected.GetWidth());
    double diff = 0.0;
    for (int y = 0; y < sheet.GetHeight(); ++y) {
        const BYTE* a = sheet.GetPtrXY(0, y);
        const BYTE* b = expected.GetPtrXY(0, y);
        for (int i = 0; i < 3 * sheet.GetWidth(); ++i)
            diff += std::abs(a[i] - b[i]);
    }
    EXPECT_LT(diff / (3.0 * sheet.GetWidth() * sheet.GetHeight()), 0.5) << "mean difference per byte";
}
