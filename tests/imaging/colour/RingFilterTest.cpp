// Ring filter: the ring table for a radius and scale, its reuse and rebuild, flat images with and
// without offset, strokes on an uneven background, regions too small for blocks, areas at the border,
// the colour variant against the grey one, and that nothing is written left of an area.
#include "imaging/colour/RingFilter.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace fixtures;

namespace {

bool allEqual(const CImage& img, int x0, int y0, int x1, int y1, int v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (px8(img, x, y) != v)
                return false;
    return true;
}

// Dark vertical strokes, 4 pixels wide, on a background that brightens from 100 to 219 left to right.
CImage strokesOnRamp(int w, int h, std::vector<int> strokeStarts) {
    return gray(w, h, [strokeStarts](int x, int) {
        const int background = 100 + x * 120 / 120;
        for (int s : strokeStarts)
            if (x >= s && x < s + 4)
                return background - 80;
        return background;
    });
}

bool inStroke(int x, const std::vector<int>& starts) {
    for (int s : starts)
        if (x >= s && x < s + 4)
            return true;
    return false;
}

} // namespace

TEST(RingFilterTest, TableOfTheTwoRadiiAndItsMirror) {
    RingFilter_Table(6, 1000, 3, 2.0f);
    const RingFilterTable& t = RingFilter_CurrentTable();
    ASSERT_EQ(t.count, 50);
    // The first entries of the half built from the angles 0, 3, 6, ...: (6, 0) at 3 degrees repeats
    // 0 degrees' pair and is skipped; even positions are scaled by two.
    const int first[][2] = {{12, 0}, {6, 1}, {12, 4}, {5, 2}, {10, 6}, {5, 4}, {8, 8}, {4, 5}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.entries[i][0], first[i][0]);
        EXPECT_EQ(t.entries[i][1], first[i][1]);
    }
    EXPECT_EQ(t.entries[24][0], -12);
    EXPECT_EQ(t.entries[24][1], 0);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const int dx = t.entries[i][0], dy = t.entries[i][1];
        EXPECT_EQ(t.entries[i][2], dy * 1000 + dx * 3);
        const double d = std::hypot(dx, dy);
        // Mirrored from position 25 on, so there the outer points sit at odd positions.
        const bool outer = i < 25 ? i % 2 == 0 : i % 2 == 1;
        if (outer)
            EXPECT_NEAR(d, 12.0, 1.2);
        else
            EXPECT_NEAR(d, 6.0, 0.8);
        if (i < 25) {
            EXPECT_EQ(t.entries[25 + i][0], -dx);
            EXPECT_EQ(t.entries[25 + i][1], -dy);
            EXPECT_EQ(t.entries[25 + i][2], -t.entries[i][2]);
        }
    }
    // Another radius and scale: the scaled points round away from zero (3 x 1.5 gives 5).
    RingFilter_Table(4, 200, 1, 1.5f);
    ASSERT_EQ(t.count, 34);
    const int small[][2] = {{6, 0}, {4, 1}, {6, 3}, {3, 2}, {5, 5}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.entries[i][0], small[i][0]);
        EXPECT_EQ(t.entries[i][1], small[i][1]);
        EXPECT_EQ(t.entries[i][2], small[i][1] * 200 + small[i][0]);
    }
}

TEST(RingFilterTest, TableIsReusedForTheSameKeyAndRebuiltWhenAnyPartChanges) {
    const RingFilterTable& t = RingFilter_CurrentTable();
    RingFilter_Table(6, 400, 1, 2.0f);
    struct Step {
        const char* name;
        int radius, span, bpp;
        float scale;
        bool rebuilds;
    };
    const Step steps[] = {{"same key", 6, 400, 1, 2.0f, false},   {"span", 6, 404, 1, 2.0f, true},
                          {"same again", 6, 404, 1, 2.0f, false}, {"bytes per pixel", 6, 404, 3, 2.0f, true},
                          {"scale", 6, 404, 3, 1.0f, true},       {"radius", 5, 404, 3, 1.0f, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const unsigned before = t.builds;
        RingFilter_Table(s.radius, s.span, s.bpp, s.scale);
        EXPECT_EQ(t.builds - before, s.rebuilds ? 1u : 0u);
        EXPECT_EQ(t.span, s.span);
        EXPECT_EQ(t.entries[1][2], t.entries[1][1] * s.span + t.entries[1][0] * s.bpp);
    }
    // Through the threshold: images whose rows have one span share the table, another span rebuilds it.
    struct Width {
        int w;
        bool rebuilds;
    };
    const Width widths[] = {{101, true}, {102, false}, {104, false}, {105, true}, {105, false}};
    for (const Width& wd : widths) {
        SCOPED_TRACE(wd.w);
        CImage src = constant(wd.w, 20, 90), dst(wd.w, 20, 8);
        const unsigned before = t.builds;
        RingFilter_Threshold(src, dst, nullptr, 0, false);
        EXPECT_EQ(t.builds - before, wd.rebuilds ? 1u : 0u);
        EXPECT_EQ(t.span, src.GetSpan());
        EXPECT_EQ(t.count, 50);
    }
}

TEST(RingFilterTest, FlatImagesWithAndWithoutOffset) {
    struct Case {
        const char* name;
        int value, offset;
        bool invert;
        int inside; // what every pixel but the first and last columns becomes
    };
    const Case cases[] = {{"offset 0", 120, 0, false, 0},         {"offset 2", 120, 2, false, 250},
                          {"offset 1", 120, 1, false, 250},       {"negative offset", 120, -4, false, 0},
                          {"inverted, offset 0", 30, 0, true, 0}, {"inverted, offset 2", 30, 2, true, 250},
                          {"black, offset 2", 0, 2, false, 0},    {"white, offset 0", 255, 0, false, 0}};
    for (const Case& c : cases)
        for (int h : {4, 37, 60}) {
            SCOPED_TRACE(::testing::Message() << c.name << " height " << h);
            CImage src = constant(50, h, c.value), dst = constant(50, h, 77);
            RingFilter_Threshold(src, dst, nullptr, c.offset, c.invert);
            EXPECT_TRUE(allEqual(dst, 1, 0, 48, h - 1, c.inside));
            EXPECT_TRUE(allEqual(dst, 0, 0, 0, h - 1, 250));
            EXPECT_TRUE(allEqual(dst, 49, 0, 49, h - 1, 250));
        }
}

TEST(RingFilterTest, StrokesOnAnUnevenBackgroundBecomeInk) {
    const std::vector<int> strokes = {30, 58, 90};
    CImage src = strokesOnRamp(120, 48, strokes), dst(120, 48, 8);
    RingFilter_Threshold(src, dst, nullptr, 20, false);
    for (int y = 0; y < 48; ++y)
        for (int x = 1; x < 119; ++x)
            ASSERT_EQ(px8(dst, x, y), inStroke(x, strokes) ? 0 : 250) << x << "," << y;
    // The same strokes inverted are bright on dark: ink becomes the dark surroundings instead.
    CImage inverted(120, 48, 8);
    RingFilter_Threshold(src, inverted, nullptr, 20, true);
    for (int y = 0; y < 48; ++y)
        for (int s : strokes)
            ASSERT_EQ(px8(inverted, s + 1, y), 250) << s << "," << y;
}

TEST(RingFilterTest, RegionsOfFewerThanFourRowsHoldOnlyTheirGridPoints) {
    CImage src = constant(20, 10, 100), level = constant(20, 10, 77), work = constant(20, 10, 77);
    RingFilter_Surface(src, level, work, 2, 4, 15, 6, 0, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            // Grid rows 6 and 3 would be 6 and 3, but 3 lies above the region: only row 6, columns 2, 5,
            // ..., 14.
            const bool grid = y == 6 && x >= 2 && x < 15 && (x - 2) % 3 == 0;
            EXPECT_EQ(px8(level, x, y), grid ? 100 : 77);
            EXPECT_EQ(px8(work, x, y), grid ? 100 : 77);
        }
}

TEST(RingFilterTest, SurfaceStaysInsideItsRegion) {
    // Rows above the blocks are filled from the region's left edge: nothing left of it is written. The
    // level image starts as its row number, so a row copied outside the region would show.
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {{"middle", 20, 10, 40, 30},       {"rows left over", 7, 3, 33, 24},
                          {"at the origin", 0, 0, 25, 19},  {"to the far corner", 31, 22, 59, 39},
                          {"three columns", 10, 5, 13, 30}, {"one column", 10, 5, 11, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = constant(60, 40, 140), level = gray(60, 40, [](int, int y) { return y; }),
               work(60, 40, 8);
        RingFilter_Surface(src, level, work, c.x0, c.y0, c.x1, c.y1, 0, 4);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(px8(level, x, y), inside ? 138 : y) << x << "," << y;
            }
    }
}

TEST(RingFilterTest, AreaThresholdClipsItsWidenedAreaAndLeavesTheRest) {
    struct Case {
        const char* name;
        RECT area;
        RECT region; // widened by 4 and clipped to 40 x 30
    };
    const Case cases[] = {{"inside", {10, 8, 25, 20}, {6, 4, 29, 24}},
                          {"over the top left corner", {-5, -5, 10, 10}, {0, 0, 14, 14}},
                          {"over the bottom right corner", {30, 20, 60, 50}, {26, 16, 39, 29}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = constant(40, 30, 160), dst = constant(40, 30, 77);
        RECT area = c.area;
        RingFilter_Threshold_Aoi(src, dst, &area, 2);
        const RECT& r = c.region;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                int want = 77;
                if (x >= r.left && x < r.right && y > r.top && y <= r.bottom)
                    want = 250;
                else if (x >= r.left && x < r.right && y == r.top)
                    want = 159; // the region's top row holds the surface, not thresholded
                ASSERT_EQ(px8(dst, x, y), want) << x << "," << y;
            }
    }
}

TEST(RingFilterTest, ColourBandsMatchTheGreyAreaThreshold) {
    const std::vector<int> strokes = {30, 58};
    CImage green = strokesOnRamp(96, 50, strokes);
    CImage img(96, 50, 24);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 96; ++x) {
            px24(img, x, y, 0) = static_cast<BYTE>(255 - px8(green, x, y));
            px24(img, x, y, 1) = px8(green, x, y);
            px24(img, x, y, 2) = 180;
        }
    RECT area = {20, 10, 70, 38}; // widened: 16..74 x 6..42
    bool greenRed[3] = {false, true, true}, blueOnly[3] = {true, false, false};

    CImage colourDst(96, 50, 24), greyDst(96, 50, 8);
    for (DWORD i = 0; i < colourDst.GetSize(); ++i)
        colourDst.GetBits()[i] = 77;
    RingFilter_Threshold_Aoi_Col(img, colourDst, &area, 20, greenRed, false);
    RECT greyArea = area;
    RingFilter_Threshold_Aoi(green, greyDst, &greyArea, 20);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 96; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const bool thresholded = x >= 16 && x < 74 && y >= 6 && y <= 42;
            ASSERT_EQ(px24(colourDst, x, y, 0), 77); // blue not selected
            if (!thresholded) {
                ASSERT_EQ(px24(colourDst, x, y, 1), 77);
                ASSERT_EQ(px24(colourDst, x, y, 2), 77);
                continue;
            }
            ASSERT_EQ(px24(colourDst, x, y, 2), 250); // flat red
            if (y > 6) {
                ASSERT_EQ(px24(colourDst, x, y, 1), px8(greyDst, x, y));
            }
            ASSERT_EQ(px24(colourDst, x, y, 1), inStroke(x, strokes) ? 0 : 250);
        }
    // The blue band is the green one inverted: inverting it on the way in gives the green result.
    CImage blueDst(96, 50, 24);
    RingFilter_Threshold_Aoi_Col(img, blueDst, &area, 20, blueOnly, true);
    for (int y = 6; y <= 42; ++y)
        for (int x = 16; x < 74; ++x) {
            ASSERT_EQ(px24(blueDst, x, y, 0), px24(colourDst, x, y, 1)) << x << "," << y;
            ASSERT_EQ(px24(blueDst, x, y, 1), 0);
        }
}

TEST(RingFilterTest, BadInputChangesNothing) {
    CImage grey = constant(30, 30, 100), colour(30, 30, 24), small = constant(29, 30, 5);
    CImage dst = constant(30, 30, 77), colourDst(30, 30, 24);
    const CImage before(dst), colourBefore(colourDst);
    RECT area = {5, 5, 20, 20}, outside = {40, 40, 50, 50}, backward = {20, 20, 5, 5};
    bool all[3] = {true, true, true};
    RingFilter_Threshold(colour, colourDst, nullptr, 0, false);
    RingFilter_Threshold(grey, small, nullptr, 0, false);
    RingFilter_Threshold(grey, colourDst, nullptr, 0, false);
    RingFilter_Threshold_Aoi(grey, dst, nullptr, 0);
    RingFilter_Threshold_Aoi(grey, dst, &outside, 0);
    RingFilter_Threshold_Aoi(grey, dst, &backward, 0);
    RingFilter_Threshold_Aoi(colour, colourDst, &area, 0);
    RingFilter_Threshold_Aoi_Col(grey, dst, &area, 0, all, false);
    RingFilter_Threshold_Aoi_Col(colour, colourDst, &area, 0, nullptr, false);
    RingFilter_Threshold_Aoi_Col(colour, colourDst, &outside, 0, all, false);
    RingFilter_Threshold_Aoi_Col(colour, dst, &area, 0, all, false);
    CImage work(30, 30, 8);
    RingFilter_Surface(grey, dst, work, 0, 0, 29, 29, 3, 0); // byte offset ignored for 8 bits: runs
    CImage level = constant(30, 30, 77);
    RingFilter_Surface(colour, level, work, 0, 0, 29, 29, 0, 0); // depths differ
    RingFilter_Surface(grey, level, small, 0, 0, 29, 29, 0, 0);  // sizes differ
    RingFilter_Surface(grey, level, work, 40, 40, 50, 50, 0, 0); // region outside
    EXPECT_TRUE(samePixels(level, before));
    EXPECT_TRUE(samePixels(colourDst, colourBefore));
    // Tiny images run without reading outside.
    for (int w : {1, 2, 3, 5})
        for (int h : {1, 2, 3, 4, 5}) {
            CImage s = constant(w, h, 60), d(w, h, 8);
            RingFilter_Threshold(s, d, nullptr, 0, false);
            RECT a = {0, 0, w - 1, h - 1};
            RingFilter_Threshold_Aoi(s, d, &a, 0);
        }
}
