// The vehicle-document template search on rendered pages: the template file written from the description
// of tests/data, the rendered pages of four kinds finding their template and fields, the straightening by
// the text slope, the orientation by quarter turns, the resolution relabelling and the refusals.
#include "documents/VehicleTemplateSearch.h"

#include "CContours.h"
#include "CStatesId.h"
#include "QuindleBanks.h"
#include "QuindleIdentify.h"
#include "QuindleTemplates.h"
#include "identify/DocumentTemplates.h"
#include "identify/LastTemplateInfo.h"
#include "identify/TemplateReader.h"
#include "tools/TemplateText.h"

#include "contours/TraceCapture.h"
#include "identify/TemplateFixtures.h"
#include "support/RotationSheet.h"
#include "support/ScratchDir.h"
#include "support/VehiclePages.h"
#include "support/VehicleTemplateFile.h"

#include "WinPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace template_fixtures;

namespace {

constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kUkV5 = 0;
constexpr int kUkSorn = 1;
constexpr int kUkDeReg = 2;
constexpr int kGermanV5 = 3;
constexpr int kIsraeliVE = 4;
constexpr int kUsaGeorgia = 5;

// The vehicle-document template file written into a scratch folder from its description, read back with
// the template reader and normalised as the entry points prepare it; the rotation bank of the Latin
// sheet beside it on demand.
class VehicleTemplateSearchTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vehicle_templates::writeFile(m_dir, m_file));
        ASSERT_TRUE(vehicle_templates::readStates(m_file, m_states));
        m_count = m_states.count();
        m_oldBase = GetPathBase();
    }
    void TearDown() override {
        GlobalIdClass.SetTemplateList(nullptr, 0);
        ResetLastTemplateInfo(&g_LastTemplateInfo);
        if (m_bank) {
            CompareIDs.ReleaseRotationBank();
            SetPathBase(m_oldBase.GetString());
        }
    }
    STATES_LIST_ITEM* state(int kind) { return kind < m_count ? &m_states.get()[kind] : nullptr; }

    bool buildRotationBank() {
        m_bank = true;
        return BuildLatinRotationBankIn(m_dir);
    }

    struct Search {
        int selected;
        int turns;
        float fine;
    };
    Search search(CImage& page, int kind, int orient = 0, int stateKind = -1, float limitDeg = 0.25f) {
        Search r{-9, -9, limitDeg};
        const int stretch = kind == kGermanV5 ? 0 : 95;
        r.selected = LocateDVLATemplate(page, state(stateKind < 0 ? kind : stateKind), orient, r.turns,
                                        r.fine, stretch, false, kind, 0);
        return r;
    }

    // The names of the fields the matcher gave lines.
    static std::set<std::wstring> matchedFields() {
        std::set<std::wstring> names;
        CStatesId& m = GlobalIdClass;
        m.ResetMatchResults();
        int plane = 0, level = 0;
        RECT box;
        FIELD_INFO* field = nullptr;
        CHAIN_INFO* line = nullptr;
        CString name;
        while (m.GetNextMatchedField(&plane, &box, &field, &line, name, &level) >= 0)
            names.insert(name.str());
        return names;
    }

    ScratchDir m_dir;
    CString m_file;
    OwnedList m_states;
    int m_count = 0;
    CString m_oldBase;
    bool m_bank = false;
};

TEST_F(VehicleTemplateSearchTest, TheTemplateFileHoldsSixKindsOfOneTemplate) {
    ASSERT_EQ(m_count, 6);
    const wchar_t* names[] = {L"UK_V5", L"UK_SORN", L"UK_DEREG", L"GERMAN_V5", L"ISRAEL_VE", L"USA_GEORGIA"};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(std::wstring(state(k)->Name), names[k]);
        EXPECT_EQ(state(k)->nTemplates, 1);
    }
    // The region loader reads the same file for region 9.
    CString saved, empty;
    fnQuindle_Get_IDTemplates_FullName(9, 0, saved, 0);
    fnQuindle_DoSet_IDTemplates_FullName(9, m_file, empty, empty, 0);
    LoadTemplates_DVLA(0);
    EXPECT_EQ(g_DVLAStateCount, 6);
    ASSERT_NE(g_DVLAStates, nullptr);
    EXPECT_EQ(std::wstring(g_DVLAStates[3].Name), L"GERMAN_V5");
    g_TemplateFile.Cleanup();
    g_DVLAStates = nullptr;
    g_DVLAStateCount = 0;
    fnQuindle_DoSet_IDTemplates_FullName(9, saved, empty, empty, 0);
}

TEST_F(VehicleTemplateSearchTest, RenderedPagesChooseTheirTemplateAndFields) {
    struct Case {
        const char* name;
        int kind;
        bool (*draw)(CImage&);
        std::vector<std::wstring> fields;
    } cases[] = {
        {"UK V5", kUkV5, vehicle_pages::ukV5Page, {L"RegNo", L"Address1", L"Address2", L"FrontTiers1"}},
        {"UK SORN", kUkSorn, vehicle_pages::ukSornPage, {L"RegNo", L"Address1", L"Address2", L"Make"}},
        {"UK DeReg", kUkDeReg, vehicle_pages::ukDeRegPage, {L"RegNo", L"Address1", L"Address2", L"VIN"}},
        {"German V5", kGermanV5, vehicle_pages::germanV5Page, {L"RegNo", L"CarHolder", L"FrontTiers1"}},
        {"Israeli VE", kIsraeliVE, vehicle_pages::israeliVEPage, {L"RegNo", L"Owner"}},
        {"USA Georgia", kUsaGeorgia, vehicle_pages::usaGeorgiaPage, {L"VIN", L"Owner"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage page;
        if (!c.draw(page))
            GTEST_SKIP() << "DejaVu Sans or the Culmus face not installed";
        const Search r = search(page, c.kind);
        EXPECT_EQ(r.selected, 0);
        EXPECT_EQ(r.turns, 0);
        EXPECT_EQ(r.fine, 0.0f);
        EXPECT_EQ(g_DVLAHillFactor, 115); // 90 percent of 128
        EXPECT_EQ(g_LastTemplateInfo.index, 0);
        EXPECT_EQ(g_LastTemplateInfo.name.str(), std::wstring(state(c.kind)->Templates[0].Name));
        const std::set<std::wstring> found = matchedFields();
        for (const std::wstring& f : c.fields)
            EXPECT_TRUE(found.count(f)) << std::string(f.begin(), f.end());
    }
}

TEST_F(VehicleTemplateSearchTest, OnlyTheGermanPageIsFilteredInPlace) {
    CImage german;
    if (!vehicle_pages::germanV5Page(german))
        GTEST_SKIP() << "DejaVu Sans not installed";
    for (const int kind : {kUkV5, kGermanV5}) {
        SCOPED_TRACE(kind);
        CImage page = german;
        search(page, kind, 0, kGermanV5);
        const bool same = std::memcmp(page.GetBits(), german.GetBits(), german.GetSize()) == 0;
        EXPECT_EQ(same, kind != kGermanV5);
        // The reference copy is the page as given.
        EXPECT_EQ(std::memcmp(g_DVLAWorkImage.GetBits(), german.GetBits(), german.GetSize()), 0);
    }
}

TEST_F(VehicleTemplateSearchTest, SlopedPagesAreStraightenedOnceBeyondTheLimit) {
    CImage upright;
    if (!vehicle_pages::ukV5Page(upright))
        GTEST_SKIP() << "DejaVu Sans not installed";
    // The measured slope of the drawn page follows its turn to about 0.15 degrees (short words measure
    // level), so the turns stand well clear of the limit.
    struct Case {
        float turnDeg; // counter-clockwise on the page
        float limitDeg;
        bool straightened;
    } cases[] = {{0.1f, 0.25f, false},
                 {-0.1f, 0.25f, false},
                 {0.6f, 0.25f, true},
                 {-0.6f, 0.25f, true},
                 {0.6f, 1.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turnDeg << " limit " << c.limitDeg);
        CImage page = upright;
        ASSERT_TRUE(page.Rotate(c.turnDeg));
        const Search r = search(page, kUkV5, 0, -1, c.limitDeg);
        EXPECT_EQ(r.selected, 0);
        if (c.straightened) {
            // Turned back against the angle it stood at (CImage::Rotate turns counter-clockwise for a
            // positive angle), once: what is left of the slope is near level.
            EXPECT_NEAR(r.fine, -c.turnDeg, 0.2f);
            EXPECT_LT(std::fabs(std::atan(mainContours.m_AvSlope) * 57.29578), 0.1);
        } else {
            EXPECT_EQ(r.fine, 0.0f);
        }
    }
}

// The number of straightenings a search traced.
int straightenings(const TraceCapture& trace) {
    int n = 0;
    for (size_t at = trace.text().find("Fine Rotate Image Angle: "); at != std::string::npos;
         at = trace.text().find("Fine Rotate Image Angle: ", at + 1))
        ++n;
    return n;
}

// On a sheet of long text lines, which reads its slope to about 0.015 degree, the 0.25-degree limit is
// met as it stands: a turn of 0.2 degree is left, one of 0.3 is straightened once, back by about the
// turn. At the limit itself: a page whose measured angle equals the limit is left, one just above it is
// straightened by exactly the measured angle, and the second pass never straightens again.
TEST_F(VehicleTemplateSearchTest, LongTextLinesMeetTheStraighteningLimit) {
    CImage sheet;
    if (!vehicle_pages::longLinesSheet(sheet))
        GTEST_SKIP() << "DejaVu Sans not installed";
    struct Case {
        float turnDeg; // counter-clockwise on the page
        bool straightened;
    } cases[] = {{0.2f, false}, {-0.2f, false}, {0.3f, true}, {-0.3f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turnDeg);
        CImage page = sheet;
        ASSERT_TRUE(page.Rotate(c.turnDeg));
        TraceCapture trace;
        const Search r = search(page, kUkV5);
        EXPECT_EQ(straightenings(trace), c.straightened ? 1 : 0);
        if (c.straightened)
            EXPECT_NEAR(r.fine, -c.turnDeg, 0.03f);
        else
            EXPECT_EQ(r.fine, 0.0f);
    }

    CImage turned = sheet;
    ASSERT_TRUE(turned.Rotate(0.3f));
    CImage page = turned;
    EXPECT_EQ(search(page, kUkV5, 0, -1, 10.0f).fine, 0.0f);
    const float measured = static_cast<float>(std::atan(mainContours.m_AvSlope) * 57.29578);
    ASSERT_GT(std::fabs(measured), 0.2f);
    page = turned;
    EXPECT_EQ(search(page, kUkV5, 0, -1, std::fabs(measured)).fine, 0.0f);
    page = turned;
    TraceCapture trace;
    EXPECT_EQ(search(page, kUkV5, 0, -1, std::nextafter(std::fabs(measured), 0.0f)).fine, measured);
    EXPECT_EQ(straightenings(trace), 1);
    // A limit far below what is left after the turn back: still once.
    page = turned;
    trace.clear();
    search(page, kUkV5, 0, -1, 1e-6f);
    EXPECT_EQ(straightenings(trace), 1);
}

TEST_F(VehicleTemplateSearchTest, QuarterTurnsByKind) {
    CImage upright;
    if (!vehicle_pages::ukV5Page(upright))
        GTEST_SKIP() << "DejaVu Sans not installed";
    if (!buildRotationBank())
        GTEST_SKIP() << "DejaVu Sans Bold not installed";
    struct Case {
        const char* name;
        int turned; // clockwise quarter turns given to the page
        int kind;
        int turns; // quarter turns the search makes
    } cases[] = {
        {"upside down", 2, kUkV5, 2},
        {"upright", 0, kUkV5, 0},
        {"a quarter turn is not searched for the UK page", 1, kUkV5, 0},
        {"the Israeli kind takes every turn", 1, kIsraeliVE, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage page = upright;
        page.Rotate90ClockWise(c.turned);
        const Search r = search(page, c.kind, 1, kUkV5);
        EXPECT_EQ(r.turns, c.turns);
        if ((c.turned + c.turns) % 4 == 0) {
            EXPECT_EQ(r.selected, 0);
            EXPECT_EQ(page.GetWidth(), vehicle_pages::kPageWidth);
            EXPECT_EQ(g_DVLAWorkImage.GetWidth(), vehicle_pages::kPageWidth);
        }
    }
}

TEST_F(VehicleTemplateSearchTest, ResolutionsFarFrom300AreRelabelled) {
    CImage upright;
    if (!vehicle_pages::ukV5Page(upright))
        GTEST_SKIP() << "DejaVu Sans not installed";
    for (const auto& [given, kept] : {std::pair{200, 300}, std::pair{295, 295}, std::pair{311, 300}}) {
        SCOPED_TRACE(given);
        CImage page = upright;
        page.SetDPI(given, given);
        search(page, kUkV5);
        int x = 0, y = 0;
        page.GetDPI(x, y);
        EXPECT_EQ(x, kept);
        EXPECT_EQ(y, kept);
    }
}

TEST_F(VehicleTemplateSearchTest, RefusalsAndPagesWithoutTheTemplate) {
    CImage grey(300, 200, 8);
    grey.Set(200);
    const CImage before = grey;
    Search r = search(grey, kUkV5);
    EXPECT_EQ(r.selected, -1);
    EXPECT_EQ(r.turns, 0);
    EXPECT_EQ(std::memcmp(grey.GetBits(), before.GetBits(), before.GetSize()), 0);

    CImage page(vehicle_pages::kPageWidth, vehicle_pages::kPageHeight, 24);
    page.Set(255);
    r = {-9, -9, 0.25f};
    EXPECT_EQ(LocateDVLATemplate(page, nullptr, 0, r.turns, r.fine, 95, false, kUkV5, 0), -1);
    // A blank page has no lines to fit.
    EXPECT_EQ(search(page, kUkV5).selected, -1);
}

TEST(VehicleTemplateSearchTurnsTest, AllowedTurnsByKind) {
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        int turns[4];
        DVLAAllowedTurns(kind, turns);
        EXPECT_EQ(turns[0], 1);
        EXPECT_EQ(turns[2], 1);
        EXPECT_EQ(turns[1], kind == kIsraeliVE ? 1 : 0);
        EXPECT_EQ(turns[3], kind == kIsraeliVE ? 1 : 0);
    }
}

} // namespace
