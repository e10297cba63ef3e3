// Border lines from spot contours: the runs of contour points with one direction (21 points make a line),
// the joining of two runs of one edge, the spot selection (perimeter, box, the image's outline, the bed
// along the frame, nesting), the expansion of a line by the contour pixels on it (20 make it valid), the
// edge validation on the min-max image and the drawing of the lines.
#include "frame/CFrameDetection.h"

#include "CChains.h"
#include "CContours.h"

#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using spot_fixtures::codes;

constexpr int kQw = 200, kQh = 120;

CHAIN_COORD_PARAMS point(float x, float y, float dir) {
    CHAIN_COORD_PARAMS p{};
    p.x = x, p.y = y, p.ang = dir;
    return p;
}

// A path of points: `n` along y = row from x = x0 in direction 360 (along +x), then five points going
// down at direction 270 to close the path.
void straight(std::vector<CHAIN_COORD_PARAMS>& pts, int x0, float row, int n, float dir = 360.0f) {
    for (int i = 0; i < n; ++i)
        pts.push_back(point(static_cast<float>(x0 + i), row, dir));
}
void turn(std::vector<CHAIN_COORD_PARAMS>& pts, int x, int y0, int n, float dir) {
    for (int i = 0; i < n; ++i)
        pts.push_back(point(static_cast<float>(x), static_cast<float>(y0 + i), dir));
}

class ContourLinesTest : public ::testing::Test {
protected:
    void SetUp() override { det = std::make_unique<CFrameDetection>(); }
    void TearDown() override { det->Reset(0, 0); }
    int runLines(const std::vector<CHAIN_COORD_PARAMS>& pts) {
        det->AddContourRuns(pts.data(), static_cast<int>(pts.size()), kQw, kQh);
        return det->m_borderLines.count;
    }
    std::unique_ptr<CFrameDetection> det;
};

TEST_F(ContourLinesTest, TwentyOnePointsOfOneDirectionMakeALine) {
    // The last point of a straight piece ends the run: its successor turns away.
    struct Case {
        int straightPoints;
        int lines;
    };
    for (const Case& c : {Case{21, 0}, Case{22, 1}, Case{40, 1}}) {
        SCOPED_TRACE(c.straightPoints);
        det->Reset(0, 0);
        std::vector<CHAIN_COORD_PARAMS> pts;
        straight(pts, 20, 30.0f, c.straightPoints);
        turn(pts, 20 + c.straightPoints, 31, 5, 270.0f);
        ASSERT_EQ(runLines(pts), c.lines);
        if (c.lines == 0)
            continue;
        const CBorderLine& l = *det->m_borderLines[0];
        EXPECT_EQ(static_cast<int>(l.segments.size()), c.straightPoints - 1);
        EXPECT_EQ(l.orientation, CBorderLine::kHorizontal);
        EXPECT_NEAR(l.A, 0.0f, 1e-6);
        EXPECT_NEAR(l.B, 30.0f, 1e-4);
        EXPECT_EQ(l.start.x, 20.0f);
        EXPECT_EQ(l.end.x, 20.0f + c.straightPoints - 2);
        EXPECT_NEAR(l.length, c.straightPoints - 2, 1e-4);
    }
}

TEST_F(ContourLinesTest, DirectionsAcrossThe360WrapStayOneRun) {
    std::vector<CHAIN_COORD_PARAMS> pts;
    for (int i = 0; i < 30; ++i)
        pts.push_back(point(static_cast<float>(20 + i), 30.0f, i % 2 ? 358.0f : 2.0f));
    turn(pts, 50, 31, 5, 270.0f);
    ASSERT_EQ(runLines(pts), 1);
    EXPECT_EQ(det->m_borderLines[0]->segments.size(), 29u);
}

TEST_F(ContourLinesTest, PointsOnTheImagesOutlineBelongToNoLine) {
    // Row 1 is the outline that the segmentation draws round the image.
    std::vector<CHAIN_COORD_PARAMS> pts;
    straight(pts, 20, 1.0f, 40);
    turn(pts, 60, 2, 5, 270.0f);
    EXPECT_EQ(runLines(pts), 0);
    det->Reset(0, 0);
    pts.clear();
    straight(pts, 20, 2.0f, 40);
    turn(pts, 60, 3, 5, 270.0f);
    EXPECT_EQ(runLines(pts), 1);
}

TEST_F(ContourLinesTest, TwoRunsOfOneEdgeCutByAKinkJoinWhenTheirEndsAgree) {
    struct Case {
        float secondRow;
        int lines;
    };
    // The kink's three points (direction 45) cut the edge into two runs of 29 points.
    for (const Case& c : {Case{30.0f, 1}, Case{31.0f, 1}, Case{32.0f, 2}}) {
        SCOPED_TRACE(c.secondRow);
        det->Reset(0, 0);
        std::vector<CHAIN_COORD_PARAMS> pts;
        straight(pts, 20, 30.0f, 30);
        pts.push_back(point(50.0f, 29.0f, 45.0f));
        pts.push_back(point(51.0f, 29.0f, 45.0f));
        pts.push_back(point(52.0f, 29.0f, 45.0f));
        straight(pts, 53, c.secondRow, 30);
        turn(pts, 83, 31, 5, 270.0f);
        ASSERT_EQ(runLines(pts), c.lines);
        const CBorderLine& l = *det->m_borderLines[0];
        if (c.lines == 1) {
            EXPECT_EQ(l.segments.size(), 58u);
            EXPECT_EQ(l.start.x, 20.0f);
            EXPECT_EQ(l.end.x, 81.0f);
            EXPECT_NEAR(l.length, 61.0f, 0.05f);
            EXPECT_NEAR(l.B + l.A * 50.0f, (30.0f + c.secondRow) / 2, 0.3f);
        } else {
            EXPECT_EQ(l.segments.size(), 29u);
        }
    }
}

// A rectangle spot walked right, down, left and up from (x, y), with its box.
int rectangleSpot(CContours& store, int x, int y, int w, int h, int area = 0) {
    std::string path = std::string(static_cast<size_t>(w), 'R') + std::string(static_cast<size_t>(h), 'D') +
                       std::string(static_cast<size_t>(w), 'L') + std::string(static_cast<size_t>(h), 'U');
    const int i = spot_fixtures::addRawSpot(store, kFrameBuffer, x, y, codes(path));
    SPOT_INFO& s = store.pSpots[kFrameBuffer][i];
    s.Left = static_cast<UINT16>(x), s.Top = static_cast<UINT16>(y);
    s.Right = static_cast<UINT16>(x + w), s.Bottom = static_cast<UINT16>(y + h);
    s.Area = area;
    return i;
}

struct SelectionCase {
    const char* name;
    int x, y, w, h;
    bool selected;
};

// The paths of the spots that pass the first test (perimeter and box) are minimised.
void expectSelection(const std::vector<SelectionCase>& cases, bool minimisedAsSelected = true) {
    auto store = spot_fixtures::makeStore();
    for (const SelectionCase& c : cases)
        rectangleSpot(*store, c.x, c.y, c.w, c.h);
    CFrameDetection det;
    det.SelectCandidateContours(*store, kFrameBuffer, kQw, kQh);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const SPOT_INFO& s = store->pSpots[kFrameBuffer][i];
        EXPECT_EQ(s.Kind, cases[i].selected ? 1 : 0);
        if (minimisedAsSelected)
            EXPECT_EQ((s.Flags & SF_MINIMISED) != 0, cases[i].selected);
        else
            EXPECT_NE(s.Flags & SF_MINIMISED, 0u);
    }
}

TEST(ContourSelectionTest, SpotsLongAndLargeEnoughAreSelected) {
    expectSelection({
        {"perimeter 20", 10, 10, 5, 5, false},
        {"perimeter 22", 10, 30, 5, 6, true},
        {"one pixel wide", 10, 60, 1, 20, false},
        {"one pixel high", 30, 60, 20, 1, false},
        {"two by nine", 50, 60, 2, 9, true},
    });
}

TEST(ContourSelectionTest, TheImagesOutlineAndSpotsInsideASelectedOneAreNot) {
    expectSelection({
        {"the image outline", 1, 1, kQw - 4, kQh - 4, false},
        {"one pixel inside the outline", 2, 1, kQw - 5, kQh - 4, true},
    });
    expectSelection(
        {
            {"one pixel inside the outline", 2, 1, kQw - 5, kQh - 4, true},
            {"nested, though minimised", 40, 40, 30, 30, false},
        },
        false);
    // Nested in a spot that is not selected, a spot stays selected.
    expectSelection({
        {"the image outline", 1, 1, kQw - 4, kQh - 4, false},
        {"inside the outline", 40, 40, 30, 30, true},
        {"touching its box", 40, 50, 20, 10, true},
    });
}

TEST(ContourSelectionTest, BedAlongTheWholeFrameIsUnselected) {
    // A spot running along the inner frame on all four sides and never into the image: the bed.
    for (int area : {0, (kQw - 6) * (kQh - 6)}) {
        SCOPED_TRACE(area);
        auto store = spot_fixtures::makeStore();
        rectangleSpot(*store, 2, 2, kQw - 6, kQh - 6, area);
        CFrameDetection det;
        det.SelectCandidateContours(*store, kFrameBuffer, kQw, kQh);
        // Only a spot with an area is examined.
        EXPECT_EQ(store->pSpots[kFrameBuffer][0].Kind, area > 0 ? 0 : 1);
    }
}

TEST(ContourExpansionTest, TwentyContourPixelsOnTheLineKeepItValid) {
    // The top of a rectangle spot w wide: its right steps but the first and last have right steps beside
    // them, w - 2 positions on the line y = 20.
    struct Case {
        int width;
        bool valid;
    };
    for (const Case& c : {Case{21, false}, Case{22, true}}) {
        SCOPED_TRACE(c.width);
        auto store = spot_fixtures::makeStore();
        rectangleSpot(*store, 30, 20, c.width, 10);
        CFrameDetection det;
        auto* l = new CBorderLine;
        l->orientation = CBorderLine::kHorizontal;
        l->A = 0.0f, l->B = 20.0f;
        det.m_borderLines.Add(l);
        det.ExpandBorderLines(*store, kQw, kQh);
        ASSERT_EQ(l->valid, c.valid ? 1 : 0);
        if (!c.valid) {
            EXPECT_TRUE(l->segments.empty());
            continue;
        }
        ASSERT_EQ(l->segments.size(), 20u);
        EXPECT_EQ(l->start.x, 31.0f);
        EXPECT_EQ(l->end.x, 50.0f);
        EXPECT_EQ(l->start.y, 20.0f);
        EXPECT_NEAR(l->B, 20.0f, 1e-4);
        det.Reset(0, 0);
    }
}

TEST(ContourExpansionTest, VerticalLinesGatherOnlyFromSelectedSpots) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        auto store = spot_fixtures::makeStore();
        const int s = rectangleSpot(*store, 30, 20, 40, 25);
        store->pSpots[kFrameBuffer][s].Kind = static_cast<UINT16>(kind);
        CFrameDetection det;
        auto* l = new CBorderLine;
        l->orientation = CBorderLine::kVertical;
        l->A = 0.0f, l->B = 30.0f; // the spot's left side, walked upward
        det.m_borderLines.Add(l);
        det.ExpandBorderLines(*store, kQw, kQh);
        EXPECT_EQ(l->valid, kind);
        if (kind) {
            EXPECT_EQ(l->segments.size(), 25u);
            EXPECT_EQ(l->start.y, 21.0f);
            EXPECT_EQ(l->end.y, 45.0f);
        }
        det.Reset(0, 0);
    }
}

TEST(ContourValidationTest, LinesMustFollowAGreyEdgeUnlessTrustedOrOnTheBorder) {
    // A min-max image 200 wide with a grey ramp across rows 39 to 41 (its strongest difference one row
    // above row 40), or flat.
    CImage edge(200, 100, 8), flat(200, 100, 8);
    flat.Set(120);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            edge.GetPtrXY(x, y)[0] = static_cast<BYTE>(y < 39 ? 20 : y == 39 ? 60 : y == 40 ? 170 : 200);
    struct Case {
        const char* name;
        float B;
        int segments;
        bool onEdge;
        bool valid;
    };
    const Case cases[] = {
        {"along the edge", 40.0f, 10, true, true},          {"flat", 40.0f, 10, false, false},
        {"101 segments", 40.0f, 101, false, true},          {"100 segments", 40.0f, 100, false, false},
        {"on the top border", 2.0f, 10, false, true},       {"on the bottom border", 97.5f, 10, false, true},
        {"off the bottom border", 97.0f, 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFrameDetection det;
        auto* l = new CBorderLine;
        l->orientation = CBorderLine::kHorizontal;
        l->A = 0.0f, l->B = c.B;
        for (int i = 0; i < c.segments; ++i) {
            CPathPos p;
            p.x = static_cast<float>(50 + i % 100), p.y = c.B;
            l->segments.push_back(p);
        }
        det.m_borderLines.Add(l);
        det.ValidateBorderLines(c.onEdge ? edge : flat);
        EXPECT_EQ(l->valid, c.valid ? 1 : 0);
        det.Reset(0, 0);
    }
}

TEST(ContourDrawingTest, LinesInTheirSideColoursAndPointsOfValidLines) {
    CFrameDetection det;
    auto add = [&](int side, int orientation, float B, int valid) {
        auto* l = new CBorderLine;
        l->side = side, l->orientation = orientation, l->B = B, l->valid = valid;
        CPathPos p;
        p.x = 30.0f, p.y = 30.0f;
        l->segments.push_back(p);
        det.m_borderLines.Add(l);
    };
    add(CBorderLine::kLeft, CBorderLine::kVertical, 10.0f, 1);
    add(CBorderLine::kTop, CBorderLine::kHorizontal, 12.0f, 1);
    add(CBorderLine::kRight, CBorderLine::kVertical, 50.0f, 0);
    CImage img(64, 40, 8);
    img.Set(0);
    det.DrawContourLines(img, 255, 254);
    EXPECT_EQ(img.GetPtrXY(10, 20)[0], 254);
    EXPECT_EQ(img.GetPtrXY(20, 12)[0], 253);
    EXPECT_EQ(img.GetPtrXY(50, 20)[0], 0);
    EXPECT_EQ(img.GetPtrXY(30, 30)[0], 255);
    det.Reset(0, 0);
}

} // namespace
