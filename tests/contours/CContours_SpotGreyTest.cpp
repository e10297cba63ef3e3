// Grey measurements along spot paths: statistics on and beside the path, inverted print, straight
// stroke counts, edge contrast raising and the background line tests.
#include "CContours.h"

#include "support/SpotFixtures.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <random>

using namespace spot_fixtures;

namespace {

void fill(CImage& img, int left, int top, int right, int bottom, BYTE v) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            *img.GetPtrXY(x, y) = v;
}

BYTE px(CImage& img, int x, int y) {
    return *img.GetPtrXY(x, y);
}

// A ring path round the square [l, r] x [t, b] on its border pixels, walked with the square on the
// walker's left (right along the bottom, up the right side, left along the top, down the left side).
int addSquareRing(CContours& c, int buf, int l, int t, int r, int b) {
    std::string path =
        std::string(r - l, 'R') + std::string(b - t, 'U') + std::string(r - l, 'L') + std::string(b - t, 'D');
    return addRawSpot(c, buf, l, b, codes(path));
}

} // namespace

TEST(CContoursSpotGreyTest, PathGreyValuesInsideAWindow) {
    CImage img(40, 30, 8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            *img.GetPtrXY(x, y) = static_cast<BYTE>(x + 4 * y);
    auto store = makeStore();
    // Along row 0 from (0, 0) to (9, 0), then down column 9 to (9, 9).
    addRawSpot(*store, 0, 0, 0, codes(std::string(9, 'R') + std::string(10, 'D')));
    SPOT_INFO& s = store->pSpots[0][0];

    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        int minG, avG, maxG;
    };
    const Case cases[] = {
        // Row 0 and column 0 are never inside: positions (9, 1) .. (9, 9).
        {"whole image", -1, -1, -1, -1, 13, 29, 45},
        {"window rows 2..5", -5, 1, -1, 6, 17, 23, 29},
        {"upper bounds past the image", -1, -1, 5000, 5000, 13, 29, 45},
        {"empty window", 20, 20, 21, 21, 255, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->Calc_Spots_Gvalues(0, img, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(s.MinGrey, c.minG);
        EXPECT_EQ(s.AvGrey, c.avG);
        EXPECT_EQ(s.MaxGrey, c.maxG);
    }
    // Other depths are not read.
    CImage colour(40, 30, 24);
    s.MinGrey = 1;
    store->Calc_Spots_Gvalues(0, colour, -1, -1, -1, -1);
    CImage empty;
    store->Calc_Spots_Gvalues(0, empty, -1, -1, -1, -1);
    EXPECT_EQ(s.MinGrey, 1);
}

TEST(CContoursSpotGreyTest, SidesOfThePathAndInvertedPrint) {
    struct Case {
        const char* name;
        BYTE square, background;
        bool inner;
        bool invers;
        int nearMax, farMin;
    };
    // Outer contours compare the outside (near) with the inside; inner contours the other way. The
    // first position has no step before it and samples the square's own pixel on both sides.
    const Case cases[] = {
        {"dark print, outer contour", 20, 200, false, false, 200, 20},
        {"light print, outer contour", 200, 20, false, true, 200, 200},
        {"dark hole, inner contour", 20, 200, true, true, 20, 20},
        {"light hole, inner contour", 200, 20, true, false, 200, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(60, 60, 8);
        img.Set(c.background);
        fill(img, 20, 20, 39, 39, c.square);
        auto store = makeStore();
        addSquareRing(*store, 0, 20, 20, 39, 39);
        SPOT_INFO& s = store->pSpots[0][0];
        if (c.inner)
            s.Flags |= SF_INNER;
        if (!c.invers)
            s.Flags |= SF_INVERS; // cleared by the measurement
        store->Calc_Spots_GvaluesAndInvers(0, img, 2);
        EXPECT_EQ((s.Flags & SF_INVERS) != 0, c.invers);
        EXPECT_EQ(s.MaxGrey, c.nearMax);
        EXPECT_EQ(s.MinGrey, c.farMin);
        // Every position but the first (which samples itself) and the corners sees 180 across the path.
        EXPECT_GT(s.AvGrey, 150);
        EXPECT_LE(s.AvGrey, 180);
    }
}

TEST(CContoursSpotGreyTest, SideSamplesStayInsideTheImage) {
    CImage img(30, 30, 8);
    img.Set(100);
    auto store = makeStore();
    addSquareRing(*store, 0, 0, 0, 29, 29); // along the image border
    addSquareRing(*store, 0, 10, 10, 19, 19);
    for (int d : {2, -3, 40, -40}) {
        SCOPED_TRACE(d);
        store->Calc_Spots_GvaluesAndInvers(0, img, d);
        const SPOT_INFO& border = store->pSpots[0][0];
        EXPECT_EQ(border.MaxGrey, 0);
        EXPECT_EQ(border.MinGrey, 255);
        EXPECT_EQ(border.AvGrey, 0);
        EXPECT_FALSE(border.Flags & SF_INVERS);
    }
    store->Calc_Spots_GvaluesAndInvers(0, img, 3);
    EXPECT_EQ(store->pSpots[0][1].MaxGrey, 100);
}

TEST(CContoursSpotGreyTest, ClosedAndOpenWeights) {
    auto store = makeStore();
    addRawSpot(*store, 0, 0, 0, codes("RRRRRRRRRR"));
    addRawSpot(*store, 0, 0, 0, codes("RRRRR"));
    addRawSpot(*store, 0, 0, 0, codes("RR"));
    SPOT_INFO* s = store->pSpots[0];
    s[0].AvGrey = 100;
    s[0].Flags = SF_CLOSED;
    s[1].AvGrey = 40;
    s[2].AvGrey = 50;
    float closed = -1, open = -1;
    store->GetClsNonClsLength(0, closed, open);
    EXPECT_FLOAT_EQ(closed, 10.0f);
    EXPECT_FLOAT_EQ(open, 3.0f);
    store->GetClsNonClsLength(9, closed, open);
    EXPECT_EQ(closed, 0.0f);
    EXPECT_EQ(open, 0.0f);
}

TEST(CContoursSpotGreyTest, InverseFieldLooksAtOutermostTracedSpots) {
    auto store = makeStore();
    EXPECT_EQ(store->IsIt_Invers_Field(0), 0);
    auto addBox = [&](int l, int t, int r, int b, UINT32 flags, size_t len, float grad) {
        const int i = addRawSpot(*store, 0, l, t, std::vector<BYTE>(len, kCodeRight));
        SPOT_INFO& s = store->pSpots[0][i];
        s.Left = static_cast<UINT16>(l);
        s.Top = static_cast<UINT16>(t);
        s.Right = static_cast<UINT16>(r);
        s.Bottom = static_cast<UINT16>(b);
        s.Flags = flags;
        s.GradAv = grad;
    };
    const UINT32 traced = SF_CLOSED | SF_TRACED;
    addBox(10, 10, 100, 100, traced, 160, 10.9f);              // normal: (160 >> 4) x 10 = 100
    addBox(20, 20, 90, 90, traced | SF_INVERS, 800, 10);       // nested: left out
    addBox(10, 10, 100, 60, traced | SF_INVERS, 800, 10);      // edge on edge: still inside
    addBox(200, 10, 300, 100, SF_CLOSED | SF_INVERS, 800, 10); // not traced: left out
    EXPECT_EQ(store->IsIt_Invers_Field(0), 0);
    addBox(400, 10, 500, 100, traced | SF_INVERS, 88, 10); // (88 >> 3) x 10 = 110
    EXPECT_EQ(store->IsIt_Invers_Field(0), 1);
}

TEST(CContoursSpotGreyTest, StraightStrokePointsAreCountedAndPainted) {
    CImage img(20, 20, 8);
    img.Set(7);
    auto store = makeStore();
    // 4 x 4 square from (5, 5): each side of four codes has two inner positions.
    addRawSpot(*store, 0, 5, 5, codes("DDDDRRRRUUUULLLL"));
    addRawSpot(*store, 0, 18, 18, codes("RRRRRR")); // runs off the image: counted, not painted
    store->Count_HV_parts(0, img, 200, 100);
    const SPOT_INFO& s = store->pSpots[0][0];
    EXPECT_EQ(s.nHorz, 4);
    EXPECT_EQ(s.nVert, 4);
    EXPECT_EQ(store->pSpots[0][1].nHorz, 6);
    // Down the left side: positions (5,6) and (5,7) are mid-run; right along the bottom (6,9), (7,9).
    EXPECT_EQ(px(img, 5, 6), 100);
    EXPECT_EQ(px(img, 5, 7), 100);
    EXPECT_EQ(px(img, 5, 5), 7);
    EXPECT_EQ(px(img, 5, 8), 7);
    EXPECT_EQ(px(img, 6, 9), 200);
    EXPECT_EQ(px(img, 7, 9), 200);
    EXPECT_EQ(px(img, 9, 8), 100);
    EXPECT_EQ(px(img, 8, 5), 200);
    EXPECT_EQ(px(img, 18, 18), 200);
    EXPECT_EQ(px(img, 19, 18), 200);
}

TEST(CContoursSpotGreyTest, EdgeContrastIsRaisedAcrossThePath) {
    struct Case {
        const char* name;
        BYTE ramp[7];     // columns 17 .. 23; the path runs down column 20
        BYTE expected[7]; // the same columns afterwards
    };
    const Case cases[] = {
        {"rising to the right", {100, 100, 105, 110, 115, 120, 120}, {100, 90, 95, 110, 125, 130, 120}},
        {"falling to the right", {120, 120, 115, 110, 105, 100, 100}, {120, 130, 125, 110, 95, 90, 100}},
        // The walk on the bright side stops where the ramp levels off.
        {"plateau after one step", {100, 100, 105, 110, 115, 115, 120}, {100, 90, 95, 110, 125, 115, 120}},
        {"no difference across", {100, 100, 110, 110, 110, 100, 100}, {100, 100, 110, 110, 110, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(40, 40, 8);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                *img.GetPtrXY(x, y) = x < 17 ? c.ramp[0] : (x > 23 ? c.ramp[6] : c.ramp[x - 17]);
        auto store = makeStore();
        addRawSpot(*store, 0, 20, 5, codes(std::string(30, 'D')));
        store->IncreaseEdgeContrast(0, img);
        EXPECT_TRUE(store->pSpots[0][0].Flags & SF_MINIMISED);
        for (int y = 5; y < 35; ++y)
            for (int x = 17; x <= 23; ++x)
                ASSERT_EQ(px(img, x, y), c.expected[x - 17]) << x << ", " << y;
        // Rows before the first position and from the end point on are not touched.
        for (int x = 17; x <= 23; ++x) {
            EXPECT_EQ(px(img, x, 4), c.ramp[x - 17]);
            EXPECT_EQ(px(img, x, 35), c.ramp[x - 17]);
        }
    }

    // Paths on the image border and other depths change nothing and read nothing outside.
    CImage small(10, 10, 8);
    small.Set(50);
    *small.GetPtrXY(1, 0) = 90;
    auto edge = makeStore();
    addRawSpot(*edge, 0, 0, 0, codes("RRRRRRRRRDDDDDDDDDLLLLLLLLLUUUUUUUU"));
    edge->IncreaseEdgeContrast(0, small);
    CImage colour(10, 10, 24);
    edge->IncreaseEdgeContrast(0, colour);
}

TEST(CContoursSpotGreyTest, BackgroundLineTests) {
    CContours& c = mainContours;
    // 64-bin histogram of every second byte.
    BYTE line[8] = {0, 9, 3, 9, 4, 9, 255, 9};
    int counts[64] = {}, sums[64] = {};
    c.sumLineBg(line, 4, 2, nullptr, counts, sums);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(sums[0], 3);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(sums[1], 4);
    EXPECT_EQ(counts[63], 1);
    EXPECT_EQ(sums[63], 255);
    EXPECT_EQ(counts[2], 0) << "the bytes in between are not read";

    // Three rows of 6 bytes: the middle row is tested, the others are its cross neighbours.
    BYTE rows[3][6] = {{200, 200, 10, 10, 200, 10}, {200, 10, 200, 10, 10, 10}, {10, 10, 10, 200, 10, 10}};
    BYTE* mid = rows[1];
    struct Case {
        const char* name;
        int n, bg, level;
        bool expected;
    };
    const Case cases[] = {
        {"no positions", 0, 200, 100, true},
        // Light background: [140, 256]; column 1 passes through the row above, column 2 itself.
        {"light, first three", 3, 200, 100, true},
        {"light, column 5 has no light byte", 6, 200, 100, false},
        // Dark background: [0, 70]; column 0 passes by the row below.
        {"dark, first two", 2, 10, 100, true},
        {"dark, level equal to background", 6, 10, 10, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(c.bCheckBgLine(mid, 1, 6, k.n, k.bg, k.level), k.expected);
    }
}

TEST(CContoursSpotGreyTest, InverseFieldNestingMatchesPairwiseReference) {
    // One inverted spot X outweighs all others together, so the answer is 1 exactly when X is not
    // nested in another traced spot. Boxes of all sizes, repeated boxes, and lists of huge boxes that
    // take the pairwise path.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        auto store = makeStore();
        const bool huge = trial % 10 == 9;
        const int n = huge ? 100 : 1 + static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i) {
            const int i0 = addRawSpot(*store, 0, 0, 0, std::vector<BYTE>(16, kCodeRight));
            SPOT_INFO& s = store->pSpots[0][i0];
            const int w = huge ? 3000 + static_cast<int>(rng() % 1000)
                               : (rng() % 8 == 0 ? 1 + rng() % 600 : 1 + rng() % 30);
            const int h = huge ? 3000 + static_cast<int>(rng() % 1000)
                               : (rng() % 8 == 0 ? 1 + rng() % 400 : 1 + rng() % 30);
            s.Left = static_cast<UINT16>(rng() % 1000);
            s.Top = static_cast<UINT16>(rng() % 600);
            s.Right = static_cast<UINT16>(s.Left + w - 1);
            s.Bottom = static_cast<UINT16>(s.Top + h - 1);
            if (i > 0 && rng() % 20 == 0) {
                const SPOT_INFO& twin = store->pSpots[0][rng() % i];
                s.Left = twin.Left;
                s.Top = twin.Top;
                s.Right = twin.Right;
                s.Bottom = twin.Bottom;
            }
            s.Flags = SF_CLOSED | (rng() % 6 ? SF_TRACED : 0);
            s.GradAv = 1;
        }
        const int x = static_cast<int>(rng() % n);
        SPOT_INFO& sx = store->pSpots[0][x];
        sx.Flags = SF_CLOSED | SF_TRACED | SF_INVERS;
        sx.PathLen = 1u << 20;
        sx.GradAv = 100;
        bool nested = false;
        for (int b = 0; b < n && !nested; ++b) {
            const SPOT_INFO& o = store->pSpots[0][b];
            nested = b != x && (o.Flags & SF_TRACED) && sx.Left >= o.Left && sx.Right <= o.Right &&
                     sx.Top >= o.Top && sx.Bottom <= o.Bottom;
        }
        EXPECT_EQ(store->IsIt_Invers_Field(0), nested ? 0 : 1);
    }
}
