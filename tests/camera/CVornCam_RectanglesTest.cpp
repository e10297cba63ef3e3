// Edge pairing over dark printed lines and rectangles closed from linked edges, on drawn line images and
// hand-made edge lines in buffer 0 of the contour store.
#include "camera/CVornCam_Utils.h"

#include "CContours.h"
#include "camera/CameraFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace camera_fixtures;

namespace {

constexpr UINT16 kH = 16, kV = 32, kUnusable = 4096;

// A straight edge line from `from` to `to` along x (horizontal) or y (vertical) at the given position
// across, as the edge detector's line cutter leaves it.
TABLE_LINE edgeLine(bool vertical, int from, int to, float at, UINT16 kind) {
    TABLE_LINE l;
    std::memset(&l, 0, sizeof l);
    l.Kind = kind;
    INT16* along[2] = {vertical ? &l.Y1 : &l.X1, vertical ? &l.Y2 : &l.X2};
    INT16* across[2] = {vertical ? &l.X1 : &l.Y1, vertical ? &l.X2 : &l.Y2};
    *along[0] = static_cast<INT16>(from), *along[1] = static_cast<INT16>(to);
    *across[0] = *across[1] = static_cast<INT16>(at);
    l.Points = static_cast<UINT16>(to - from + 1);
    l.Slope = 0.0f;
    l.Intercept = at;
    return l;
}

TABLE_LINE horizontalEdge(int x0, int x1, float y, UINT16 kind = kLineDir0) {
    return edgeLine(false, x0, x1, y, kind);
}

TABLE_LINE verticalEdge(int y0, int y1, float x, UINT16 kind = kLineDir90) {
    return edgeLine(true, y0, y1, x, kind);
}

// An edge as the pairing leaves it, for the rectangle tests.
TABLE_LINE paired(TABLE_LINE l, UINT16 side) {
    l.Orient = (l.Kind == kLineDir0 || l.Kind == kLineDir180) ? kH : kV;
    l.Flags = side;
    l.Links[0] = -1;
    INT16 none[2] = {-1, -1};
    std::memcpy(&l.Work[0], none, sizeof none);
    return l;
}

CVector<TABLE_LINE>& storeLines(const std::vector<TABLE_LINE>& lines) {
    CVector<TABLE_LINE>& store = mainContours.tableLines[0];
    store.RemoveAll();
    for (const TABLE_LINE& l : lines)
        store.Add(l);
    return store;
}

void darkRows(CImage& img, int y0, int y1, int x0, int x1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            *img.GetPtrXY(x, y) = 30;
}

CImage paper(int w, int h) {
    CImage img(w, h, 8);
    img.Set(250);
    return img;
}

SPoint cornerOf(const CALIB_CELL& c, int k) {
    return c.corners[k];
}

} // namespace

TEST(CVornCam_RectanglesTest, EdgesOfADarkLineArePairedWithTheirSides) {
    struct Case {
        const char* name;
        bool vertical;
        int overlap;
        int darkFrom, darkTo; // rows (or columns) of the dark band; -1 for none
        float a, b;           // positions of the two edges
        UINT16 sideA, sideB;  // 0: unusable
    } cases[] = {
        {"horizontal line, overlap 40", false, 40, 50, 55, 50.0f, 55.0f, 3, 4},
        {"horizontal line, lower edge first", false, 60, 50, 55, 55.0f, 50.0f, 4, 3},
        {"vertical line", true, 40, 80, 85, 80.0f, 85.0f, 1, 2},
        {"overlap 39", false, 39, 50, 55, 50.0f, 55.0f, 0, 0},
        {"edges 12 apart", false, 60, 50, 61, 50.0f, 62.0f, 0, 0},
        {"edges beside paper", false, 60, -1, -1, 50.0f, 55.0f, 0, 0},
        {"band at the image border", false, 60, 0, 4, 0.0f, 4.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = paper(300, 200);
        if (c.darkFrom >= 0) {
            if (c.vertical)
                for (int y = 20; y < 180; ++y)
                    for (int x = c.darkFrom; x <= c.darkTo; ++x)
                        *img.GetPtrXY(x, y) = 30;
            else
                darkRows(img, c.darkFrom, c.darkTo, 20, 280);
        }
        std::vector<TABLE_LINE> lines;
        if (c.vertical) {
            lines = {verticalEdge(50, 50 + c.overlap, c.a, kLineDir270),
                     verticalEdge(50, 50 + c.overlap, c.b)};
        } else {
            lines = {horizontalEdge(100, 100 + c.overlap, c.a, kLineDir180),
                     horizontalEdge(100, 100 + c.overlap, c.b)};
        }
        CVector<TABLE_LINE>& store = storeLines(lines);
        auto cam = std::make_unique<CVornCam_Utils>();
        EXPECT_EQ(cam->PairEdges(img, 0, 40, 10), 2);
        for (int i = 0; i < 2; ++i) {
            const UINT16 side = i == 0 ? c.sideA : c.sideB;
            SCOPED_TRACE(i);
            if (side) {
                EXPECT_EQ(store[i].Flags, side);
                EXPECT_EQ(store[i].Links[0], 1 - i);
                EXPECT_EQ(store[i].Orient, c.vertical ? kV : kH);
            }
        }
        // Without a decided partner the first edge is unusable; the second was not looked at alone.
        if (!c.sideA) {
            EXPECT_EQ(store[0].Orient, kUnusable);
            EXPECT_EQ(store[0].Kind, kUnusable);
        }
    }
}

TEST(CVornCam_RectanglesTest, EdgeWithDarkBandsOnBothSidesIsUnusable) {
    // Two dark lines with a one-pixel gap: the edge in the gap has a dark band on either side.
    CImage img = paper(300, 200);
    darkRows(img, 50, 55, 20, 280);
    darkRows(img, 57, 62, 20, 280);
    CVector<TABLE_LINE>& store = storeLines(
        {horizontalEdge(100, 200, 56.0f), horizontalEdge(100, 200, 50.0f), horizontalEdge(100, 200, 62.0f)});
    auto cam = std::make_unique<CVornCam_Utils>();
    cam->PairEdges(img, 0, 40, 10);
    EXPECT_EQ(store[0].Orient, kUnusable);
    EXPECT_EQ(store[1].Orient, kUnusable); // its only neighbour within reach is unusable now
}

TEST(CVornCam_RectanglesTest, FourLinkedEdgesCloseOneRectangleOnce) {
    CImage img = paper(400, 300);
    // A cell inside four dark lines: its edges (55 and 350, 55 and 200) and the lines' outer edges.
    CVector<TABLE_LINE>& store = storeLines({
        horizontalEdge(50, 355, 50.0f, kLineDir180),
        horizontalEdge(56, 349, 55.0f),
        horizontalEdge(56, 349, 200.0f, kLineDir180),
        horizontalEdge(50, 355, 205.0f),
        verticalEdge(50, 205, 50.0f, kLineDir270),
        verticalEdge(56, 199, 55.0f),
        verticalEdge(56, 199, 350.0f, kLineDir270),
        verticalEdge(50, 205, 355.0f),
    });
    darkRows(img, 50, 55, 50, 355);
    darkRows(img, 200, 205, 50, 355);
    for (int y = 50; y <= 205; ++y)
        for (int x : {50, 51, 52, 53, 54, 55, 350, 351, 352, 353, 354, 355})
            *img.GetPtrXY(x, y) = 30;
    auto cam = std::make_unique<CVornCam_Utils>();
    cam->PairEdges(img, 0, 40, 10);
    TraceCapture trace;
    ASSERT_EQ(cam->BuildRectangles(img, 0), 1);
    EXPECT_TRUE(trace.contains("Found   1 Rects -   0 of them are 3Lines type\n"));
    const CALIB_CELL& r = cam->m_patches[0];
    EXPECT_NEAR(cornerOf(r, kTopLeft).x, 55.0f, 1e-4);
    EXPECT_NEAR(cornerOf(r, kTopLeft).y, 55.0f, 1e-4);
    EXPECT_NEAR(cornerOf(r, kBottomLeft).y, 200.0f, 1e-4);
    EXPECT_NEAR(cornerOf(r, kTopRight).x, 350.0f, 1e-4);
    EXPECT_NEAR(cornerOf(r, kBottomRight).x, 350.0f, 1e-4);
    EXPECT_NEAR(cornerOf(r, kBottomRight).y, 200.0f, 1e-4);
    // Every edge of the rectangle is marked with its role; the outer edges with none.
    const UINT16 roles[8] = {0, 4, 8, 0, 0, 1, 2, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(store[i].SideFlags, roles[i]) << i;
    // Linking again finds nothing new.
    EXPECT_EQ(cam->BuildRectangles(img, 0), 1);
    EXPECT_EQ(g_calibLineSlope, 0.0f);
}

TEST(CVornCam_RectanglesTest, CellWithoutItsRightEdgeClosesAsAThreeLineRectangle) {
    CImage img = paper(400, 300);
    struct Case {
        const char* name;
        int left, right; // extent of the top and bottom edges
        int rects;
    } cases[] = {
        {"long top and bottom", 56, 349, 1},
        // Both shorter than 0.075 of the width (30): no fourth edge is made.
        {"short top and bottom", 56, 80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVector<TABLE_LINE>& store = storeLines({paired(verticalEdge(56, 199, 55.0f), 2),
                                                 paired(horizontalEdge(c.left, c.right, 55.0f), 4),
                                                 paired(horizontalEdge(c.left, c.right, 200.0f), 3)});
        auto cam = std::make_unique<CVornCam_Utils>();
        TraceCapture trace;
        ASSERT_EQ(cam->BuildRectangles(img, 0), c.rects);
        if (!c.rects)
            continue;
        EXPECT_TRUE(trace.contains("Found   1 Rects -   1 of them are 3Lines type\n"));
        // The made edge runs through the right ends of the horizontal edges with the left edge's slope.
        ASSERT_EQ(store.count, 4);
        const TABLE_LINE& made = store[3];
        EXPECT_EQ(made.Orient, kV);
        EXPECT_EQ(made.X1, c.right);
        EXPECT_EQ(made.Y1, 55);
        EXPECT_EQ(made.Y2, 200);
        EXPECT_EQ(made.Links[0], -1);
        EXPECT_EQ(made.Links[3], -1);
        const CALIB_CELL& r = cam->m_patches[0];
        EXPECT_NEAR(cornerOf(r, kTopRight).x, static_cast<float>(c.right), 1e-4);
        EXPECT_NEAR(cornerOf(r, kTopRight).y, 55.0f, 1e-4);
        EXPECT_NEAR(cornerOf(r, kBottomRight).x, static_cast<float>(c.right), 1e-4);
        EXPECT_NEAR(cornerOf(r, kBottomRight).y, 200.0f, 1e-4);
        EXPECT_NEAR(cornerOf(r, kTopLeft).x, 55.0f, 1e-4);
    }
}

TEST(CVornCam_RectanglesTest, OppositeEdgeAtIndexZeroIsAnEdge) {
    // The right edge is line 0 and starts 50 pixels below the top edge: the top edge (horizontal, reach
    // 0.075 x 1000) still links to it, but it cannot link back (vertical, reach 0.075 x 400), so it is
    // not the edge that closes the cell. The left edge does, with line 0 as the opposite edge: four lines,
    // no made edge.
    CImage img = paper(400, 1000);
    CVector<TABLE_LINE>& store =
        storeLines({paired(verticalEdge(106, 199, 350.0f), 1), paired(verticalEdge(56, 199, 55.0f), 2),
                    paired(horizontalEdge(56, 349, 55.0f), 4), paired(horizontalEdge(56, 349, 200.0f), 3)});
    auto cam = std::make_unique<CVornCam_Utils>();
    TraceCapture trace;
    ASSERT_EQ(cam->BuildRectangles(img, 0), 1);
    EXPECT_TRUE(trace.contains("Found   1 Rects -   0 of them are 3Lines type\n"));
    EXPECT_EQ(store.count, 4);
    EXPECT_EQ(store[0].SideFlags, 2); // the third edge of the cycle from the left edge
    const CALIB_CELL& r = cam->m_patches[0];
    EXPECT_NEAR(cornerOf(r, kTopRight).x, 350.0f, 1e-4);
    EXPECT_NEAR(cornerOf(r, kBottomRight).y, 200.0f, 1e-4);
}

TEST(CVornCam_RectanglesTest, SlopeOfTheHorizontalEdgesIsLengthWeighted) {
    CImage img = paper(400, 300);
    TABLE_LINE top = horizontalEdge(56, 349, 55.0f), bottom = horizontalEdge(56, 349, 200.0f);
    top.Slope = 0.01f, top.Intercept = 55.0f - 0.01f * 56.0f;
    bottom.Slope = 0.02f, bottom.Intercept = 200.0f - 0.02f * 56.0f;
    storeLines({paired(verticalEdge(56, 199, 55.0f), 2), paired(verticalEdge(56, 199, 350.0f), 1),
                paired(top, 4), paired(bottom, 3)});
    auto cam = std::make_unique<CVornCam_Utils>();
    ASSERT_EQ(cam->BuildRectangles(img, 0), 1);
    EXPECT_NEAR(g_calibLineSlope, 0.015f, 1e-6);
    g_calibLineSlope = 0.0f;
}
