// The anchor tests of the shipping-label orientation on drawn bands: the bar's side gives the turn, the
// reach near an image edge, the four-group decision table, and the joining of stored straight lines; the
// whole stage on drawn labels in four quarter turns against a label bank built from two drawn anchors.
#include "documents/ShipLabelOrientation.h"

#include "CContours.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "identify/IdentifySettings.h"
#include "support/AoiLineFixtures.h"
#include "support/IdBankCards.h"
#include "support/ScratchDir.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A light 8-bit page with a dark bar (x0..x1 by y0..y1, inclusive).
CImage barPage(int w, int h, int x0, int y0, int x1, int y1) {
    CImage img(w, h, 8);
    img.Set(235);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            *img.GetPtrXY(x, y) = 25;
    return img;
}

TEST(ShipLabelOrientationTest, BarSideGivesTheTurn) {
    const struct {
        const char* name;
        int x0, y0, x1, y1;
        int turn;
    } cases[] = {
        {"right", 560, 200, 579, 600, 3},
        {"left", 220, 200, 239, 600, 1},
        {"above", 200, 220, 600, 239, 2},
        {"below", 200, 560, 600, 579, 0},
        {"none", 0, 0, -1, -1, -1},
        // Thicker than 30 pixels is no bar.
        {"too thick", 560, 200, 600, 600, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage img = barPage(800, 800, c.x0, c.y0, c.x1, c.y1);
        const ShipTurn t = ShipBarTest(img, 400, 400);
        EXPECT_EQ(t.turn, c.turn);
        EXPECT_NEAR(t.slope, 0.0f, 0.01f);
    }
    // A bar leaning by 0.02 (x against y) gives that slope.
    CImage lean(800, 800, 8);
    lean.Set(235);
    for (int y = 200; y <= 600; ++y)
        for (int x = 0; x < 20; ++x)
            *lean.GetPtrXY(560 + x + (y - 400) / 50, y) = 25;
    const ShipTurn t = ShipBarTest(lean, 400, 400);
    EXPECT_EQ(t.turn, 3);
    EXPECT_NEAR(t.slope, 0.02f, 0.006f);
    CImage colour(800, 800, 24);
    EXPECT_EQ(ShipBarTest(colour, 400, 400).turn, -1);
}

// The reach is lowered by 3 at most ten times: 220 is the last tried, so an anchor 219 pixels from an
// edge has no bar test and one 221 pixels from it has.
TEST(ShipLabelOrientationTest, ReachNearAnImageEdge) {
    EXPECT_EQ(ShipBarReach(800, 800, 400, 400), 250);
    EXPECT_EQ(ShipBarReach(800, 800, 223, 400), 223);
    EXPECT_EQ(ShipBarReach(800, 800, 221, 400), 220);
    EXPECT_EQ(ShipBarReach(800, 800, 220, 400), 220);
    EXPECT_EQ(ShipBarReach(800, 800, 219, 400), 0);
    EXPECT_EQ(ShipBarReach(800, 800, 400, 800 - 1 - 219), 0);
    EXPECT_EQ(ShipBarReach(800, 800, 400, 800 - 1 - 221), 220);
    const CImage near = barPage(800, 800, 360, 200, 379, 600);
    EXPECT_EQ(ShipBarTest(near, 219, 400).turn, -1);
    const CImage far = barPage(800, 800, 362, 200, 381, 600);
    EXPECT_EQ(ShipBarTest(far, 221, 400).turn, 3);
}

TEST(ShipLabelOrientationTest, FourGroupDecisionTable) {
    const float slopes[4] = {0.01f, 0.02f, 0.03f, 0.04f};
    const struct {
        int a, b, c, d;
        int turn;
        float slope;
    } cases[] = {
        {101, 0, 0, 0, 0, -0.01f}, {100, 0, 0, 0, -1, 0.0f},   {150, 29, 29, 29, 0, -0.01f},
        {150, 30, 0, 0, -1, 0.0f}, {0, 101, 0, 0, 2, -0.02f},  {0, 0, 101, 0, 1, 0.03f},
        {0, 0, 0, 101, 3, 0.04f},  {0, 0, 101, 101, -1, 0.0f}, {29, 29, 0, 200, 3, 0.04f},
        {0, 30, 0, 200, -1, 0.0f}, {0, 0, 0, 0, -1, 0.0f},     {200, 200, 0, 0, -1, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c) + " " +
                     std::to_string(c.d));
        const int scores[4] = {c.a, c.b, c.c, c.d};
        const ShipTurn t = ShipLineGroupDecision(scores, slopes);
        EXPECT_EQ(t.turn, c.turn);
        EXPECT_FLOAT_EQ(t.slope, c.slope);
    }
}

TABLE_LINE line(UINT16 kind, int x1, int y1, int x2, int y2, int points, float slope) {
    TABLE_LINE l{};
    l.Kind = kind;
    l.X1 = static_cast<INT16>(x1);
    l.Y1 = static_cast<INT16>(y1);
    l.X2 = static_cast<INT16>(x2);
    l.Y2 = static_cast<INT16>(y2);
    l.Points = static_cast<UINT16>(points);
    l.Slope = slope;
    return l;
}

TEST(ShipLabelOrientationTest, LineExtensionJoinsPiecesAndMarksThemDeleted) {
    for (int b = 0; b < 3; ++b)
        mainContours.tableLines[b].SetSize(0);
    CVector<TABLE_LINE>& lines = mainContours.tableLines[1];
    lines.Add(line(kLineDir0, 0, 100, 200, 100, 200, 0.0f));
    lines.Add(line(kLineDir0, 203, 102, 400, 104, 197, 0.01f)); // continues the first: joined
    lines.Add(line(kLineDir0, 404, 104, 600, 110, 196, 0.05f)); // slope too far off: kept
    lines.Add(line(kLineDir90, 401, 104, 402, 300, 196, 0.0f)); // other orientation: kept
    lines.Add(line(kLineDir0, 0, 300, 60, 300, 60, 0.0f));      // short: starts no join
    lines.Add(line(kLineDir0, 62, 300, 200, 300, 138, 0.0f));   // joined by nothing before it
    ExtendShipLines(1210);
    EXPECT_EQ(lines[0].X2, 400);
    EXPECT_EQ(lines[0].Y2, 104);
    EXPECT_NEAR(lines[0].Slope, 0.01f, 1e-4f);
    EXPECT_NEAR(lines[0].Intercept, 100.0f, 1e-3f);
    EXPECT_EQ(lines[0].Points, 400);
    EXPECT_EQ(lines[1].Kind, kShipLineDeleted);
    EXPECT_EQ(lines[2].Kind, kLineDir0);
    EXPECT_EQ(lines[3].Kind, kLineDir90);
    // The long piece of the second row reaches back to nothing; the short one is no start.
    EXPECT_EQ(lines[4].Kind, kLineDir0);
    EXPECT_EQ(lines[5].Kind, kLineDir0);
    lines.SetSize(0);
}

// Many equal horizontal lines right of the anchor make group A alone: turn 0 with the negated slope.
TEST(ShipLabelOrientationTest, LineGroupsAroundTheAnchor) {
    for (int b = 0; b < 3; ++b)
        mainContours.tableLines[b].SetSize(0);
    CVector<TABLE_LINE>& lines = mainContours.tableLines[0];
    for (int i = 0; i < 120; ++i)
        lines.Add(line(kLineDir0, 520, 100 + 5 * i, 520 + 200, 102 + 5 * i, 200 + (i % 5), 0.01f));
    for (int i = 0; i < 20; ++i) // a few vertical lines above: below the weak limit
        lines.Add(line(kLineDir90, 300 + 9 * i, 100, 300 + 9 * i, 300, 200, 0.0f));
    int score[4] = {};
    float slope[4] = {};
    ShipLineGroupScores(500, 600, 850, 800, 130, 350, score, slope);
    EXPECT_EQ(score[0], 120);
    EXPECT_NEAR(slope[0], 0.01f, 1e-4f);
    EXPECT_EQ(score[1], 0);
    EXPECT_EQ(score[2] + score[3], 0);
    const ShipTurn t = ShipLineGroupDecision(score, slope);
    EXPECT_EQ(t.turn, 0);
    EXPECT_NEAR(t.slope, -0.01f, 1e-4f);
    // Too short for the lengths asked: no group.
    ShipLineGroupScores(500, 600, 850, 800, 250, 350, score, slope);
    EXPECT_EQ(score[0], 0);
    lines.SetSize(0);
}

TEST(ShipLabelOrientationTest, FineAngleRule) {
    EXPECT_FALSE(ShipFineAngleApplies(0.005f));
    EXPECT_FALSE(ShipFineAngleApplies(-0.0087f));
    EXPECT_TRUE(ShipFineAngleApplies(0.5f));
    EXPECT_TRUE(ShipFineAngleApplies(-0.01f));
}

// Without the label signatures the stage answers the loader's code and leaves the image as it was; the
// self-test counts no good turn.
TEST(ShipLabelOrientationTest, MissingLabelBankReturnsTheLoadersCode) {
    CString missing(L"/nonexistent/ShipBank.bin");
    fnQuindle_Set_IDbank_FullName(13, missing);
    CImage img = barPage(400, 300, 100, 100, 119, 200);
    const CImage before(img);
    ANALYSE_PARAMS o = aoi_lines::QuietOptions(0, 3.0f);
    const int r = fnQuindle_ShipAutoRotation(img, &o);
    EXPECT_LT(r, 0);
    EXPECT_EQ(img.GetWidth(), 400);
    bool same = true;
    for (int y = 0; y < 300 && same; ++y)
        same = std::equal(img.GetPtrXY(0, y), img.GetPtrXY(0, y) + 400, before.GetPtrXY(0, y));
    EXPECT_TRUE(same);
    EXPECT_EQ(fnQuindle_ShipCheckOrientation(img), 0);
}

} // namespace

// ---- The anchor path against a label bank of two drawn anchors

namespace {

// A ring of outer radius ro and inner radius ri around (cx, cy), dark on the page.
void ring(CImage& img, int cx, int cy, int ro, int ri) {
    for (int y = cy - ro; y <= cy + ro; ++y)
        for (int x = cx - ro; x <= cx + ro; ++x) {
            const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d <= ro * ro && d >= ri * ri && x >= 0 && y >= 0 && x < img.GetWidth() && y < img.GetHeight())
                *img.GetPtrXY(x, y) = 25;
        }
}

// The label anchor: five rings in a cross around (cx, cy), the same in every quarter turn.
void crossAnchor(CImage& img, int cx, int cy) {
    ring(img, cx, cy, 22, 13);
    for (const int d : {-60, 60}) {
        ring(img, cx + d, cy, 22, 13);
        ring(img, cx, cy + d, 22, 13);
    }
}

// The second anchor: four filled squares with square holes at the corners of a square.
void squaresAnchor(CImage& img, int cx, int cy) {
    for (const int dx : {-50, 50})
        for (const int dy : {-50, 50})
            for (int y = -20; y <= 20; ++y)
                for (int x = -20; x <= 20; ++x)
                    if (std::abs(x) > 9 || std::abs(y) > 9)
                        *img.GetPtrXY(cx + dx + x, cy + dy + y) = 25;
}

// An upright label: the anchor at (500, 420), a 20-pixel bar below it, and lines of equal dashes.
CImage uprightLabel() {
    CImage img(1000, 1000, 8);
    img.Set(235);
    crossAnchor(img, 500, 420);
    for (int y = 420 + 150; y < 420 + 170; ++y)
        for (int x = 280; x <= 720; ++x)
            *img.GetPtrXY(x, y) = 25;
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 8; ++k)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 70; ++x)
                    *img.GetPtrXY(120 + 95 * k + x, 700 + 50 * row + y) = 40;
    return img;
}

std::string narrow(const CString& w) {
    std::string s;
    for (const wchar_t* p = w.GetString(); *p; ++p)
        s += char(*p);
    return s;
}

class ShipLabelBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldFile = g_idBankFile[13];
        m_oldDir = g_idBankNamesDir[13];
        std::filesystem::create_directories(narrow(m_dir.path("Labels")));
        CString file = m_dir.path("ShipIDs.bin");
        fnQuindle_Set_IDbank_FullName(13, file);
        CString folder = m_dir.path("Labels/");
        fnQuindle_Set_IDbank_NamesDir(13, folder);
        CImage a(640, 400, 8), b(640, 400, 8);
        a.Set(255);
        b.Set(255);
        crossAnchor(a, 320, 200);
        squaresAnchor(b, 320, 200);
        ASSERT_TRUE(a.ExportFile(m_dir.path("Labels/anchor0.bmp").GetString()));
        ASSERT_TRUE(b.ExportFile(m_dir.path("Labels/anchor1.bmp").GetString()));
        id_bank_cards::seedIdList(13, {{L"anchor0.bmp", 0}, {L"anchor1.bmp", 1}});
        CString version = L"1, 0, 0, 0";
        ASSERT_EQ(fnQuindle_Create_Bank(13, version, 0), 0);
        CompareIDs.m_loadedGroup = -1;
    }
    void TearDown() override {
        fnQuindle_Set_IDbank_FullName(13, m_oldFile);
        fnQuindle_Set_IDbank_NamesDir(13, m_oldDir);
        CompareIDs.FreeSignatures();
        CompareIDs.m_nIds = 0;
        CompareIDs.m_loadedGroup = -1;
    }
    ScratchDir m_dir;
    CString m_oldFile, m_oldDir;
};

// The anchor is found in every quarter turn and the bar below it, wherever it went, gives the turn that
// brings the label back upright.
TEST_F(ShipLabelBankTest, AutoRotationFindsTheTurnOfALabel) {
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        CImage img = uprightLabel();
        if (k)
            img.Rotate90ClockWise(k);
        ANALYSE_PARAMS o = aoi_lines::QuietOptions(0, 0.0f);
        EXPECT_EQ(fnQuindle_ShipAutoRotation(img, &o), k);
        // Brought back upright: the label as drawn.
        const CImage upright = uprightLabel();
        ASSERT_EQ(img.GetWidth(), upright.GetWidth());
        ASSERT_EQ(img.GetHeight(), upright.GetHeight());
        int same = 0, all = 0;
        for (int y = 0; y < img.GetHeight(); y += 5)
            for (int x = 0; x < img.GetWidth(); x += 5) {
                ++all;
                same += std::abs(*img.GetPtrXY(x, y) - *upright.GetPtrXY(x, y)) < 40;
            }
        EXPECT_GT(same, all * 98 / 100);
    }
}

TEST_F(ShipLabelBankTest, CheckOrientationOfAnUprightLabel) {
    CImage img = uprightLabel();
    EXPECT_EQ(fnQuindle_ShipCheckOrientation(img), (0x0F << 16) + 4);
}

} // namespace
