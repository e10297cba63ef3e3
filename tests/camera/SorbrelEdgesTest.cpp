#include "camera/SorbrelCrop.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quindle::camera;

namespace {

EDGE_SEGMENT segment(int x1, int y1, int x2, int y2, float strength = 100) {
    EDGE_SEGMENT s{};
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.length = x2 - x1;
    s.strength = strength;
    s.slope = x2 != x1 ? float(y2 - y1) / float(x2 - x1) : 0.0f;
    s.intercept = y1 - s.slope * x1;
    return s;
}

} // namespace

TEST(SorbrelEdgesTest, ProfilePeaksMarkTheMiddleOfEachClosedRun) {
    struct Case {
        const char* name;
        std::vector<int> profile;
        std::vector<std::pair<int, int>> marks; // (row, value)
    };
    const Case cases[] = {
        {"single peak", {0, 10, 60, 20}, {{2, 60}}},
        {"odd plateau: the middle row", {5, 80, 80, 80, 3}, {{2, 80}}},
        {"even plateau: the upper middle row", {50, 50, 90, 90, 90, 90, 1}, {{3, 90}}},
        {"a peak of 40 is not marked", {0, 40, 0}, {}},
        {"values above 255 mark 255", {0, 300, 0}, {{1, 255}}},
        {"a run open at the end is not marked", {0, 70, 80}, {}},
        {"the walk starts from 0: a first high value is a rise", {90, 0}, {{0, 90}}},
        {"two peaks", {0, 50, 0, 0, 70, 60, 0}, {{1, 50}, {4, 70}}},
        {"a fall without a rise before it", {0, 0, 50, 50, 20, 10}, {{2, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int rows = static_cast<int>(c.profile.size());
        const int stride = 4, column = 2;
        std::vector<BYTE> marks(rows * stride, 0);
        MarkProfilePeaks(marks.data(), stride, c.profile.data(), 0, rows, column);
        std::vector<std::pair<int, int>> found;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < stride; ++x)
                if (marks[y * stride + x]) {
                    EXPECT_EQ(x, column);
                    found.emplace_back(y, marks[y * stride + x]);
                }
        EXPECT_EQ(found, c.marks);
    }
}

TEST(SorbrelEdgesTest, RidgesAreFollowedAcrossStepsAndErased) {
    // A ridge along row 10 from column 5, stepping to row 11 at column 40 and to row 13 (two rows, found
    // from six columns ahead) at column 70, ending at column 100 of a 120-column map.
    const int stride = 120, rows = 30;
    std::vector<BYTE> marks(stride * rows, 0);
    for (int c = 5; c <= 100; ++c) {
        const int y = c < 40 ? 10 : c < 70 ? 11 : 13;
        marks[y * stride + c] = 200;
    }
    CVector<int> xs, ys;
    const float mean = TraceRidge(marks.data(), stride, rows, 5, 10, 4, 1, xs, ys);
    EXPECT_FLOAT_EQ(mean, 200.0f);
    ASSERT_GT(xs.count, 60);
    EXPECT_EQ(xs[0], 20);
    EXPECT_EQ(ys[0], 40);
    EXPECT_EQ(xs[xs.count - 1], 400);
    EXPECT_EQ(ys[ys.count - 1], 52);
    // Every mark went, except those of the five columns jumped at the two-row step that the three-column
    // erasure at the landing point does not reach.
    for (int y = 0; y < rows; ++y)
        for (int c = 0; c < stride; ++c)
            EXPECT_EQ(marks[y * stride + c], y == 13 && c >= 70 && c <= 72 ? 200 : 0) << c << "," << y;

    // A ridge that climbs one row every three columns is steeper than the stop rule allows (3 |dy| >
    // |dx| / 2 over seventeen points): it stops at the 18th point.
    std::vector<BYTE> steep(stride * rows, 0);
    for (int c = 0; c < 90; ++c)
        steep[(c / 3) * stride + c] = 99;
    CVector<int> sx, sy;
    TraceRidge(steep.data(), stride, rows, 0, 0, 1, 1, sx, sy);
    EXPECT_EQ(sx.count, 18);

    // A ridge running into the last column of the map ends there without reading past it.
    std::vector<BYTE> edge(stride * rows, 0);
    for (int c = stride - 20; c < stride; ++c)
        edge[(rows - 1) * stride + c] = 50;
    CVector<int> ex, ey;
    TraceRidge(edge.data(), stride, rows, stride - 20, rows - 1, 1, 3, ex, ey);
    EXPECT_EQ(ex[ex.count - 1], (stride - 1) / 3);
}

TEST(SorbrelEdgesTest, CollinearPiecesJoin) {
    struct Case {
        const char* name;
        EDGE_SEGMENT other;
        bool joins;
    };
    const EDGE_SEGMENT main = segment(100, 50, 300, 60); // slope 0.05
    const Case cases[] = {
        {"continues after a 5-column gap", segment(305, 60, 400, 65), true},
        {"continues after a 12-column gap", segment(312, 61, 400, 65), false},
        {"continues 4 rows off", segment(305, 64, 400, 69), false},
        {"precedes with an overlap", segment(20, 46, 110, 50), true},
        {"lies inside, close", segment(150, 54, 250, 56), true},
        {"lies inside, 3.5 rows off", segment(150, 56, 250, 59), false},
        {"shares the first column", segment(100, 50, 200, 55), false},
        {"intercept 30 rows away", segment(305, 90, 400, 95), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EDGE_SEGMENT segs[2] = {main, c.other};
        MergeCollinearSegments(segs, 2, 10);
        if (c.joins) {
            EXPECT_EQ(segs[0].x1, std::min(main.x1, c.other.x1));
            EXPECT_EQ(segs[0].x2, std::max(main.x2, c.other.x2));
            EXPECT_EQ(segs[0].length, segs[0].x2 - segs[0].x1);
            EXPECT_EQ(segs[1].length, 0);
            EXPECT_FLOAT_EQ(segs[1].intercept, -100.0f);
        } else {
            EXPECT_EQ(segs[0].x2, main.x2);
            EXPECT_EQ(segs[1].length, c.other.length);
        }
    }
    // A chain of pieces is joined through repeated passes; the slope and intercept are length-weighted.
    EDGE_SEGMENT chain[3] = {segment(0, 10, 100, 10), segment(104, 10, 200, 10), segment(205, 11, 300, 11)};
    MergeCollinearSegments(chain, 3, 10);
    EXPECT_EQ(chain[0].x1, 0);
    EXPECT_EQ(chain[0].x2, 300);
    // The first join makes a piece of length 200, which then weighs against the third's 95.
    EXPECT_NEAR(chain[0].intercept, (10.0f * 200 + 11.0f * 95) / 295.0f, 1e-4f);
}

TEST(SorbrelEdgesTest, ChosenEdgeWeighsLengthStrengthAndNearness) {
    EDGE_SEGMENT segs[3] = {segment(0, 100, 500, 100, 100), segment(0, 200, 400, 200, 200),
                            segment(0, 150, 100, 150, 250)};
    // 500 * 100 * (256 - 50) against 400 * 200 * (256 - 50): the stronger one wins.
    EXPECT_EQ(ChooseEdgeSegment(segs, 3, 200, 150), 1);
    // Near row 100, the first one: 500 * 100 * 256 > 400 * 200 * 156.
    EXPECT_EQ(ChooseEdgeSegment(segs, 3, 200, 100), 0);
    // The short one is below the minimum length; far from every segment nothing scores above 0.
    EXPECT_EQ(ChooseEdgeSegment(segs, 3, 450, 150), 0);
    EXPECT_EQ(ChooseEdgeSegment(segs, 3, 200, 1000), -1);
    EXPECT_EQ(ChooseEdgeSegment(segs, 0, 0, 0), -1);
    EXPECT_NEAR(PointLineDistance(1.0f, 0.0f, 0, 2), std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(PointLineDistance(0.0f, 10.0f, 5, 30), 20.0f, 1e-5f);
}

TEST(SorbrelEdgesTest, CardTopByBrightness) {
    // 300 x 60 reduced images searched from row 5: ground 30 above row 20, card 200 below; the rise is
    // first strongest at row 18. A dark line at rows 26 and 27 inside the card gives a fall at row 24,
    // 6 rows below the rise, which answers 20 rows past the fall.
    struct Case {
        const char* name;
        int bits;
        bool darkLine;
        int columns; // columns of the card (from the left), the rest ground
        int expected;
    };
    const Case cases[] = {
        {"rise only, 8-bit", 8, false, 300, 18 - 5},  {"rise only, 24-bit", 24, false, 300, 18 - 5},
        {"rise and fall", 8, true, 300, 24 - 5 + 20}, {"too few columns", 8, false, 80, kCardTopNotFound},
        {"16-bit", 16, false, 300, kCardTopNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(300, 60, c.bits);
        const int bpp = c.bits / 8;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 300; ++x) {
                int v = y >= 20 && x < c.columns ? 200 : 30;
                if (c.darkLine && (y == 26 || y == 27))
                    v = 40;
                for (int k = 0; k < bpp; ++k)
                    img.GetPtrXY(x, y)[k] = static_cast<BYTE>(v);
            }
        EXPECT_EQ(FindCardTopByBrightness(img, 5, 30), c.expected);
    }
}
