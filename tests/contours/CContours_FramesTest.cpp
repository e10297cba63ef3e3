// Frame spots: the peak scans of the projection histograms, the side-direction windows, and the frame
// test on drawn outlines (plain, turned, too small, with text touching them).
#include "CContours.h"

#include "contours/ChainLocFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace chainloc_fixtures;

namespace {

TEST(CContoursFramesTest, PeakScansFollowTheNeighbourRule) {
    auto store = makeStore();
    struct Case {
        const char* name;
        std::vector<int> hist;
        int w;
        int first, last;
    };
    // Width 3 over 15 bins: the first scan looks at positions 0 to 7, the last at 14 down to 7.
    const Case cases[] = {
        // Equal values one or two positions apart do not beat a peak; the first (last) of them wins.
        {"tie one apart", {0, 0, 0, 0, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0}, 3, 7, 8},
        {"tie two apart", {0, 0, 0, 0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0}, 3, 7, 9},
        // From three positions on a neighbour must be strictly lower.
        {"tie three apart", {0, 0, 0, 0, 0, 0, 9, 0, 0, 9, 0, 0, 0, 0, 0}, 3, -1, -1},
        {"single peak", {0, 0, 0, 0, 1, 2, 3, 8, 3, 2, 1, 0, 0, 0, 0}, 3, 7, 7},
        {"flat", std::vector<int>(15, 4), 3, -1, -1},
        {"too short for the width", {0, 9, 0, 0, 0}, 3, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> h = c.hist;
        const int to = static_cast<int>(h.size()) - 1;
        EXPECT_EQ(store->Scan4FirstPeek(h.data(), 0, to, c.w), c.first);
        EXPECT_EQ(store->Scan4LastPeek(h.data(), 0, to, c.w), c.last);
    }
    // Width 0: the first position scanned is taken.
    std::vector<int> h = {5, 1, 9};
    EXPECT_EQ(store->Scan4FirstPeek(h.data(), 0, 2, 0), 0);
    EXPECT_EQ(store->Scan4LastPeek(h.data(), 0, 2, 0), 2);
}

TEST(CContoursFramesTest, FirstPeakScanReadsNothingBeforeItsStart) {
    auto store = makeStore();
    // The histogram is its own allocation starting at from: a neighbour test three or more positions
    // before the start would read outside it (the sanitizer build reports it).
    std::unique_ptr<int[]> hist(new int[12]{9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(store->Scan4FirstPeek(hist.get(), 0, 11, 4), 0);
    // Values before from are not the histogram's: a larger one there does not hide the peak at from.
    std::vector<int> withGarbage = {100, 100, 100, 100, 7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(store->Scan4FirstPeek(withGarbage.data(), 4, 15, 4), 4);
}

TEST(CContoursFramesTest, SideWindowWrapsRoundTheFullTurn) {
    auto store = makeStore();
    int counts[100] = {};
    float sums[100] = {};
    // Directions just below a full turn (bins 98, 99 hold values near 98, 99) and just above it.
    const float values[] = {98.2f, 99.1f, -0.3f, 0.4f, 1.2f};
    const int bins[] = {98, 99, 0, 0, 1};
    for (int i = 0; i < 5; ++i) {
        ++counts[bins[i]];
        sums[bins[i]] += values[i];
    }
    int count = 0;
    float mean = 0;
    store->FindFrameSideLen(counts, sums, 0, 100, count, mean);
    EXPECT_EQ(count, 5);
    EXPECT_NEAR(mean, (-1.8f - 0.9f - 0.3f + 0.4f + 1.2f) / 5, 1e-4);

    // An empty window: count 0 and the nominal position.
    int none[100] = {};
    float noSums[100] = {};
    store->FindFrameSideLen(none, noSums, 50, 100, count, mean);
    EXPECT_EQ(count, 0);
    EXPECT_FLOAT_EQ(mean, 50.0f);

    // Of two equally strong windows the first (lowest offset) wins.
    int two[100] = {};
    float twoSums[100] = {};
    two[20] = 3, twoSums[20] = 60;
    two[30] = 3, twoSums[30] = 90;
    store->FindFrameSideLen(two, twoSums, 25, 100, count, mean);
    EXPECT_EQ(count, 3);
    EXPECT_FLOAT_EQ(mean, 20.0f);
}

TEST(CContoursFramesTest, RectangleOutlineIsAFrameWithItsSidesStored) {
    auto store = makeStore();
    store->imgWidth = 800;
    store->imgHeight = 600;
    SpotFactory f(*store, 0);
    const int s = f.rect(100, 50, 400, 250);
    store->Clear_V_Lines(0);
    ASSERT_TRUE(store->Check4FrameSpot(0, s, 100, 50, 400, 250));
    ASSERT_EQ(store->nVLines[0], 2);
    // Unturned: the left and right edges of the box.
    const VLINE_INFO& a = store->vLines[0][0];
    const VLINE_INFO& b = store->vLines[0][1];
    EXPECT_EQ(a.Kind, kVLineVertical);
    EXPECT_EQ(a.Spot, -1);
    EXPECT_EQ(std::vector<int>({a.X0, a.Y0, a.X1, a.Y1}), std::vector<int>({100, 50, 99, 250}));
    EXPECT_EQ(std::vector<int>({b.X0, b.Y0, b.X1, b.Y1}), std::vector<int>({401, 50, 400, 250}));
}

TEST(CContoursFramesTest, SmallBoxesAreRefusedBeforeAnyWork) {
    auto store = makeStore();
    store->imgWidth = 400;
    store->imgHeight = 400;
    struct Case {
        const char* name;
        int w, h;
        bool frame;
    };
    // Least side lengths: 59 gives 49 - 4 = 45 on both sides (refused); 70 gives 60 - 5 = 55.
    const Case cases[] = {{"59 x 59", 59, 59, false},
                          {"70 x 70", 70, 70, true},
                          {"70 x 59: one long side pair suffices to run", 70, 59, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpotFactory f(*store, 0);
        const int s = f.rect(50, 50, 50 + c.w, 50 + c.h);
        store->Clear_V_Lines(0);
        EXPECT_EQ(store->Check4FrameSpot(0, s, 50, 50, 50 + c.w, 50 + c.h), c.frame);
        EXPECT_EQ(store->nVLines[0], c.frame ? 2 : 0);
    }
}

TEST(CContoursFramesTest, CollectedFramesWithAndWithoutTouchingText) {
    const Box frameBox{60, 60, 459, 279};
    struct Case {
        const char* name;
        int textTop; // top of a line of tall glyphs standing on the frame's top side from above
        bool touching;
        bool frame;
    };
    const Case cases[] = {
        {"frame alone", -1, false, true},
        {"text above, apart", 12, false, true},
        {"text touching the frame", 14, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        std::vector<Box> dark = ring(frameBox, 3);
        if (c.textTop >= 0) {
            // Glyphs 46 (or 44) rows tall, ending on the frame line or two rows above it.
            const int bottom = c.touching ? frameBox.top : frameBox.top - 3;
            for (const Box& g : glyphLine(80, c.textTop, 14, 14, bottom - c.textTop + 1, 26))
                dark.push_back(g);
        }
        collectPage(*store, 0, page(520, 340, dark));
        // The outer outline of the ring (with the glyphs when they touch it) is the largest spot.
        int outer = -1, best = 0;
        for (int i = 0; i < store->nSpots[0]; ++i) {
            const SPOT_INFO& s = store->pSpots[0][i];
            const int area = (s.Right - s.Left) * (s.Bottom - s.Top);
            if ((s.Flags & SF_OUTER) && area > best)
                best = area, outer = i;
        }
        ASSERT_GE(outer, 0);
        const SPOT_INFO& s = store->pSpots[0][outer];
        store->Clear_V_Lines(0);
        EXPECT_EQ(store->Check4FrameSpot(0, outer, s.Left, s.Top, s.Right, s.Bottom), c.frame);
        EXPECT_EQ(store->nVLines[0], c.frame ? 2 : 0);
    }
}

TEST(CContoursFramesTest, TurnedFrameShiftsTheSideEnds) {
    // Frame outlines turned by one degree either way, drawn as rings of dark pixels. (Turned much
    // further, a side spreads evenly over many rows of the projection and leaves no peak there.)
    for (const double degrees : {1.0, -1.0}) {
        SCOPED_TRACE(degrees);
        const double angle = degrees * 3.14159265358979 / 180.0;
        const double cx = 300, cy = 200, halfW = 200, halfH = 110;
        CImage img(600, 400, 8);
        img.Set(220);
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 600; ++x) {
                const double u = (x - cx) * std::cos(angle) + (y - cy) * std::sin(angle);
                const double v = -(x - cx) * std::sin(angle) + (y - cy) * std::cos(angle);
                const bool inOuter = std::fabs(u) <= halfW && std::fabs(v) <= halfH;
                const bool inInner = std::fabs(u) <= halfW - 3 && std::fabs(v) <= halfH - 3;
                if (inOuter && !inInner)
                    *img.GetPtrXY(x, y) = 20;
            }
        }
        auto store = makeStore();
        collectPage(*store, 0, img);
        int outer = -1, best = 0;
        for (int i = 0; i < store->nSpots[0]; ++i) {
            const SPOT_INFO& s = store->pSpots[0][i];
            if ((s.Flags & SF_OUTER) && (s.Right - s.Left) > best)
                best = s.Right - s.Left, outer = i;
        }
        ASSERT_GE(outer, 0);
        const SPOT_INFO& s = store->pSpots[0][outer];
        store->Clear_V_Lines(0);
        ASSERT_TRUE(store->Check4FrameSpot(0, outer, s.Left, s.Top, s.Right, s.Bottom));
        ASSERT_EQ(store->nVLines[0], 2);
        // The left side starts s rows below the box top and the right side ends s rows above its
        // bottom, s being the vertical extent of a turned side (its sign that of the turn, at most the
        // side length times the sine of the angle; the path directions see about half the turn).
        const VLINE_INFO& left = store->vLines[0][0];
        const VLINE_INFO& right = store->vLines[0][1];
        const int shift = left.Y0 - s.Top;
        const double full = 2 * halfW * std::sin(std::fabs(angle));
        EXPECT_GE(std::abs(shift), 1);
        EXPECT_LE(std::abs(shift), full + 1);
        EXPECT_EQ(shift<0, degrees> 0);
        EXPECT_EQ(s.Bottom - right.Y1, shift);
        EXPECT_EQ(left.X0, s.Left);
        EXPECT_EQ(right.X1, s.Right);
    }
}

TEST(CContoursFramesTest, BadSpotArgumentsAreRefused) {
    auto store = makeStore();
    store->imgWidth = store->imgHeight = 400;
    SpotFactory f(*store, 0);
    f.rect(10, 10, 300, 300);
    for (int spot : {-1, 1, 5000})
        EXPECT_FALSE(store->Check4FrameSpot(0, spot, 10, 10, 300, 300));
    EXPECT_FALSE(store->Check4FrameSpot(-1, 0, 10, 10, 300, 300));
    EXPECT_FALSE(store->Check4FrameSpot(4, 0, 10, 10, 300, 300));
    EXPECT_EQ(store->nVLines[0], 0);
}

} // namespace
