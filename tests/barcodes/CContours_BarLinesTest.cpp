// Bar lines of the contour store from hand-made chain codes: the cutting of a walk into pieces, the
// line fit, the joining of collinear pieces, the slope flag, bands and bar groups, and the chains of
// bar spots.
#include "CContours.h"

#include "support/SpotFixtures.h"
#include "support/ZintSymbols.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace spot_fixtures;

// Image size shared by the hand-made walks, which have to stay inside it. The widest row of bars,
// 30 of them 7 px apart, starts its last bar at x = 20 + 7 * 29 = 223.
constexpr int kW = 400, kH = 300;

// Stores a walk that starts at (x, y) as a contour of level 0 and returns its index there, the
// number that chain links and a line's spot refer to. R, D, L and U step one pixel; 3 steps one
// right and one down, so 20 R, a 3 and 20 R lead from (10, 10) to (51, 11).
int addPath(CContours& c, int x, int y, const std::string& path) {
    const int s = addRawSpot(c, 0, x, y, codes(path));
    c.pSpots[0][s].Flags |= SF_MINIMISED; // keep the steps as drawn
    return s;
}

// Both grids are set up before the lines are collected, because the joining of pieces looks up its
// candidates in them. The default gap of 5 px is the limit that the joining cases below test from
// both sides.
void collect(CContours& c, int gap = 5) {
    c.barcodeGrid1.InitSpotsSort(kW, kH, 3, 33);
    c.barcodeGrid2.InitSpotsSort(kW, kH, 3, 33);
    c.CollectHorizontalVerticalLines(0, kW, kH, gap);
}

// Copies the lines of one state in index order. In these tests 1 is a line standing on its own, 2
// one absorbed by another, 3 the head of a bar group and 4 a further member. Absorbed lines stay
// in barLines, so its size counts them too.
std::vector<SLine> linesIn(const CContours& c, int state) {
    std::vector<SLine> out;
    for (int i = 0; i < c.barLines.GetSize(); ++i)
        if (c.barLines[i].state == state)
            out.push_back(c.barLines[i]);
    return out;
}

// A vertical bar drawn as a down walk of len steps, with a diagonal step every period steps when tilted.
std::string bar(int len, int period = 0) {
    std::string s;
    // Counting from 1 puts the diagonals at the multiples of period: 150 steps with period 50 turn
    // at 50, 100 and 150, a drift of 3 px. That is less than the 7 px between bars, so tilted
    // neighbours never cross.
    for (int i = 1; i <= len; ++i)
        s += (period && i % period == 0) ? '3' : 'D';
    return s;
}

// The fields not set here are zero, so the state starts at 0. The link has to be -1 because 0 is a
// valid line index and would tie the line to the first one.
SLine seg(float x1, float y1, float x2, float y2) {
    SLine l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    l.next = -1;
    return l;
}

int countState(const CContours& c, int state) {
    return int(linesIn(c, state).size());
}

} // namespace

// lines counts the entries of the store, absorbed ones included: the one-pixel turn leaves two
// entries, the second in state 2, while the two-pixel turn leaves both pieces standing.
TEST(CContoursBarLinesTest, WalksAreCutIntoStraightPieces) {
    struct Case {
        const char* name;
        std::string path;
        int lines;
        int index; // the line checked
        bool horizontal;
        float x1, y1, x2, y2;
        int state;
    };
    const std::string run(20, 'R');
    const Case cases[] = {
        {"right run, diagonal, right run to the end", run + "3" + run, 1, 0, true, 10, 10, 51, 11, 1},
        // The walk cuts at the turn; the second piece, one pixel lower, is then joined by the grid.
        {"a turn between two right runs", run + "D" + run, 2, 1, true, 30, 11, 50, 11, 2},
        {"a two-pixel turn", run + "DD" + run, 2, 1, true, 30, 12, 50, 12, 1},
        {"down run", std::string(30, 'D'), 1, 0, false, 10, 10, 10, 40, 1},
        {"three steps are too short", "RRR", 0, 0, true, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        store->bComputeLinesOnly = 1;
        addPath(*store, 10, 10, c.path);
        collect(*store);
        ASSERT_EQ(store->barLines.GetSize(), c.lines);
        // Without a line there is nothing to index, so the expected ends of that case are
        // placeholders.
        if (!c.lines)
            continue;
        const SLine& l = store->barLines[c.index];
        EXPECT_EQ(bool(l.horizontal), c.horizontal);
        EXPECT_NEAR(l.x1, c.x1, 0.6);
        EXPECT_NEAR(l.y1, c.y1, 0.6);
        EXPECT_NEAR(l.x2, c.x2, 0.6);
        EXPECT_NEAR(l.y2, c.y2, 0.6);
        EXPECT_EQ(l.state, c.state);
        EXPECT_EQ(l.spot, 0);
    }
    // The joined line is fitted over the samples of both runs: a gentle slope, not 0.
    auto store = makeStore();
    addPath(*store, 10, 10, run + "3" + run);
    collect(*store);
    ASSERT_EQ(store->barLines.GetSize(), 1);
    // The walk drops 1 px over 41, a slope of about 0.024, which lies between the two bounds.
    EXPECT_GT(store->barLines[0].slope, 0.005f);
    EXPECT_LT(store->barLines[0].slope, 0.05f);
}

// The ends move only from five samples on; with four the fit is accepted but y stays 10 although
// the samples lie at 11. A fit that strays at one end, here by 6 px, is accepted for a flat line
// and refused for a tall one. A refused line keeps the ends it came with.
TEST(CContoursBarLinesTest, LineFitKeepsOrRefusesTheEnds) {
    struct Case {
        const char* name;
        SLine line;
        std::vector<float> x, y;
        bool ok;
        float y1, y2; // (x1, x2 for the tall line)
    };
    const Case cases[] = {
        {"two points keep the ends", seg(0, 10, 20, 12), {0, 20}, {10, 12}, true, 10, 12},
        {"five points move the ends onto the fit",
         seg(0, 10, 40, 10),
         {0, 10, 20, 30, 40},
         {11, 11, 11, 11, 11},
         true,
         11,
         11},
        {"four points keep the ends", seg(0, 10, 40, 10), {0, 10, 20, 30}, {11, 11, 11, 11}, true, 10, 10},
        {"stray at both ends", seg(0, 10, 40, 10), {0, 10, 20}, {20, 20, 20}, false, 10, 10},
        {"stray at one end only", seg(0, 10, 40, 10), {0, 20, 40}, {10, 13, 16}, true, 10, 10},
        {"fit leaves the image", seg(0, 1, 40, 1), {0, 20, 40}, {1, -1.5f, -4}, false, 1, 1},
        {"tall line strays at one end", seg(10, 0, 10, 40), {10, 13, 16}, {0, 20, 40}, false, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        SLine l = c.line;
        // The fit takes writable arrays and changes the line in place, so each case works on
        // copies.
        std::vector<float> x = c.x, y = c.y;
        EXPECT_EQ(store->LineComputeAndFix(l, x.data(), y.data(), int(x.size()), kW, kH), c.ok);
        // The case name decides which coordinates are compared: a tall line needs the word tall in
        // its name, or its y ends, 0 and 40, would be checked against x values.
        const bool tall = std::string(c.name).find("tall") != std::string::npos;
        EXPECT_NEAR(tall ? l.x1 : l.y1, c.y1, 1e-3);
        EXPECT_NEAR(tall ? l.x2 : l.y2, c.y2, 1e-3);
    }
}

// Both limits are inclusive: 5 px along the bar and 1 px across it still join. The first bar ends
// at y = 40, so with a gap of 5 the second runs from 45 to 75 and the joined line from 10 to 75.
TEST(CContoursBarLinesTest, FacingEndsWithinTheGapAreJoined) {
    struct Case {
        const char* name;
        int gapPx, acrossPx;
        bool joined;
    };
    const Case cases[] = {
        {"5 px apart", 5, 0, true},
        {"6 px apart", 6, 0, false},
        {"5 px apart, 1 px aside", 5, 1, true},
        {"5 px apart, 2 px aside", 5, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        store->bComputeLinesOnly = 1;
        addPath(*store, 50, 10, bar(30));
        addPath(*store, 50 + c.acrossPx, 40 + c.gapPx, bar(30));
        collect(*store);
        const std::vector<SLine> valid = linesIn(*store, 1);
        ASSERT_EQ(int(valid.size()), c.joined ? 1 : 2);
        EXPECT_EQ(countState(*store, 2), c.joined ? 1 : 0);
        if (c.joined) {
            EXPECT_NEAR(valid[0].y1, 10, 0.6);
            EXPECT_NEAR(valid[0].y2, 70 + c.gapPx, 0.6);
        }
    }
}

TEST(CContoursBarLinesTest, APointAtALinesEndIsAbsorbedOnceAndTheJoiningEnds) {
    // Pieces of no length (as noise gives) sit at the end a vertical line already reaches: each is a
    // candidate beyond that end, is absorbed once, and cannot become the same line's candidate again.
    auto store = makeStore();
    store->barcodeGrid2.InitSpotsSort(kW, kH, 3, 33);
    const SLine pieces[] = {seg(50, 10, 50, 40), seg(50, 40, 50, 40), seg(50, 40, 50, 40)};
    for (int i = 0; i < 3; ++i) {
        SLine l = pieces[i];
        l.spot = i;
        store->barLines.Add(l);
        // ConnectHVLines is called directly here, so the test fills the grid itself. The number
        // entered must be the line's index in barLines, and the position is its lower end.
        store->barcodeGrid2.Add_gSpot(static_cast<unsigned>(i), 50, int(l.y2));
    }
    // Starting at -1 shows that the call really writes the count.
    int count = -1;
    store->ConnectHVLines(store->barcodeGrid2, 2, 0, false, 5, count, 0, 10000, 0, -1);
    const std::vector<SLine> valid = linesIn(*store, 1);
    ASSERT_EQ(int(valid.size()), 1);
    EXPECT_EQ(countState(*store, 2), 2);
    EXPECT_NEAR(valid[0].y1, 10, 1e-4);
    EXPECT_NEAR(valid[0].y2, 40, 1e-4);
    EXPECT_EQ(count, 0); // 30 px is not a long line
}

// Twenty bars are the smallest number that forms a band here. A tilt of 1/50 is a slope of 0.02,
// beyond the 0.01 checked below; it raises the slope flag, and 30 such bars stay ungrouped.
TEST(CContoursBarLinesTest, BarsFormBandsAndGroupsOnlyWhenLevelAndMany) {
    struct Case {
        const char* name;
        int bars;
        int tiltPeriod; // a diagonal step every so many steps
        bool slopeFlag;
        bool grouped;
    };
    const Case cases[] = {
        {"30 level bars", 30, 0, false, true},
        {"20 level bars", 20, 0, false, true},
        {"19 level bars form no band", 19, 0, false, false},
        {"30 bars tilted by 1/50", 30, 50, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        for (int k = 0; k < c.bars; ++k)
            addPath(*store, 20 + 7 * k, 40, bar(150, c.tiltPeriod));
        store->Mark_1DBarcode_Spots(kW, kH);
        EXPECT_EQ(store->bBarSlopeFlag != 0, c.slopeFlag);
        if (c.slopeFlag) {
            EXPECT_GT(std::fabs(store->barDominantSlope), 0.01f);
        }
        const int heads = countState(*store, 3), members = countState(*store, 4);
        EXPECT_EQ(heads > 0, c.grouped);
        if (c.grouped) {
            EXPECT_EQ(heads, 1);
            EXPECT_EQ(members, c.bars - 1);
            // The group is linked through next from its head, every bar once.
            int n = 0, id = -1;
            for (int i = 0; i < store->barLines.GetSize(); ++i)
                if (store->barLines[i].state == 3)
                    id = i;
            // The bound on n ends the walk even if the links form a ring: n then reaches bars + 1
            // and the comparison fails instead of the test hanging.
            for (; id >= 0 && n <= c.bars; id = store->barLines[id].next)
                ++n;
            EXPECT_EQ(n, c.bars);
        }
    }
}

// Each refused case misses one limit only: 15 bars are one line short, and 45 px is five positions
// short.
TEST(CContoursBarLinesTest, DominantSlopeRunsGroupLongBars) {
    struct Case {
        const char* name;
        int bars, length;
        bool grouped;
    };
    // Runs need 16 lines overlapping over 50 positions.
    const Case cases[] = {{"30 bars of 150 px", 30, 150, true},
                          {"15 bars of 150 px", 15, 150, false},
                          {"30 bars of 45 px", 30, 45, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        for (int k = 0; k < c.bars; ++k)
            addPath(*store, 20 + 7 * k, 40, bar(c.length));
        store->Mark_Hspots_Chains2(kW, kH);
        EXPECT_EQ(countState(*store, 3) > 0, c.grouped);
        if (c.grouped) {
            EXPECT_EQ(countState(*store, 4), c.bars - 1);
        }
    }
}

TEST(CContoursBarLinesTest, ABandNeedsFiveLinesNoLongerThanItself) {
    struct Case {
        const char* name;
        int shortBars; // 60 px bars; the others are 150 px
        bool grouped;
    };
    const Case cases[] = {{"four short bars", 4, false}, {"five short bars", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        for (int k = 0; k < 10; ++k)
            addPath(*store, 20 + 7 * k, 40, bar(k < c.shortBars ? 60 : 150));
        store->bComputeLinesOnly = 1;
        store->Mark_1DBarcode_Spots(kW, kH);
        // Ten bars are too few for the band search of the full pass, which needs 20, so a group
        // can only come from this direct call. The short bars are exactly the 60 px passed here,
        // so a line of equal length counts towards the five.
        store->ConnectLines4Hspots(store->barcodeGrid2, 60, 0, kH - 1, kW, kH, false);
        EXPECT_EQ(countState(*store, 3) > 0, c.grouped);
    }
}

TEST(CContoursBarLinesTest, BarSpotChainsNeverTakeAChainedContour) {
    // Seven bar spots 30 px tall, 6 px wide, 4 px apart; the fourth already follows another contour.
    auto store = makeStore();
    // The ring closes on its start, as an outline does; the box fields are then written by hand to
    // match it.
    const std::string ring =
        std::string(6, 'R') + std::string(30, 'D') + std::string(6, 'L') + std::string(30, 'U');
    std::vector<int> ids;
    for (int k = 0; k < 7; ++k) {
        const int s = addPath(*store, 20 + 10 * k, 50, ring);
        SPOT_INFO& sp = store->pSpots[0][s];
        sp.Left = UINT16(20 + 10 * k), sp.Right = UINT16(26 + 10 * k), sp.Top = 50, sp.Bottom = 80;
        ids.push_back(s);
    }
    const int other = addPath(*store, 300, 200, ring);
    store->pSpots[0][other].Left = 300, store->pSpots[0][other].Right = 306;
    store->pSpots[0][other].Top = 200, store->pSpots[0][other].Bottom = 210;
    // Only the backward link is set, and before the chaining runs: a predecessor alone must be
    // enough to keep the fourth spot out.
    store->pSpots[0][ids[3]].PrevInChain = INT16(other);
    store->ReInit_gSpots(0, kW, kH);
    store->Mark_Hspots_Chains(0);
    const SPOT_INFO* s = store->pSpots[0];
    EXPECT_EQ(s[ids[0]].Kind, 10);
    EXPECT_EQ(s[ids[0]].NextInChain, ids[1]);
    EXPECT_EQ(s[ids[1]].NextInChain, ids[2]);
    // The chain bridges the skipped spot: from the right side of the third at x = 46 to the left
    // side of the fifth at 60 is 14 px, against 4 px between neighbours.
    EXPECT_EQ(s[ids[2]].NextInChain, ids[4]); // past the chained one
    EXPECT_EQ(s[ids[4]].PrevInChain, ids[2]);
    EXPECT_EQ(s[ids[3]].PrevInChain, other);
    for (int k = 0; k < 7; ++k)
        if (k != 3) {
            EXPECT_NE(s[ids[k]].NextInChain, ids[3]);
        }
    // Kind 10 marks the first spot of the chain and 9 the last, so the chain runs on to the
    // seventh spot.
    EXPECT_EQ(s[ids[6]].Kind, 9);
}

TEST(CContoursBarLinesTest, SegmentationMarksTheBarsOfADrawnCode128) {
    zint_symbols::Drawing d;
    d.modulePx = 3;
    d.barHeightPx = 120;
    CImage img = zint_symbols::drawSymbol({BARCODE_CODE128, "QUINDLE 64"}, d);
    ASSERT_GT(img.GetWidth(), 0);
    // This store is a global that outlives the test, unlike those of makeStore, so both switches
    // are reset before the call.
    auto& store = mainContours;
    store.bBarEdgesReady = 0;
    store.bComputeLinesOnly = 0;
    int flags = 77;
    EXPECT_TRUE(store.Image_Segmentation_For_BarCode(img, 0, flags, true));
    EXPECT_EQ(flags, 77);
    EXPECT_EQ(store.bBarSlopeFlag, 0);
    EXPECT_GT(countState(store, 3), 0);
    // Heads and members together are the grouped lines. In set B the symbol has 12 characters of
    // three bars and a stop of four, 40 bars with two long edges each, so 30 leaves ample room.
    EXPECT_GT(countState(store, 3) + countState(store, 4), 30);
    // With the last argument false the call refuses even the image it has just segmented; the
    // small image below is refused although the argument is true.
    EXPECT_FALSE(store.Image_Segmentation_For_BarCode(img, 0, flags, false));
    CImage bad(40, 40, 1);
    EXPECT_FALSE(store.Image_Segmentation_For_BarCode(bad, 0, flags, true));
}
