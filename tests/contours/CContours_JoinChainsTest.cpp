// Joining chains of one line: the gap limit, stored vertical lines, delimiters that allow wider gaps,
// frame chains, runs of three, the passport joiner's facing-end edge strength, and the line tests.
#include "CContours.h"

#include "contours/ChainStageFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace chainstage_fixtures;

namespace {

using Joiner = bool (CContours::*)(int, int, float, float);

// Box edges are inclusive, so a glyph of 21 rows measures 20 from top to bottom. The gap limits
// below are multiples of that 20, not of kGlyphH.
constexpr int kTop = 100, kGlyphH = 21, kGlyphW = 14, kPitch = 18;
constexpr float kGapFactor = 2.0f, kMinOverlap = 0.5f;

// One row of the table: two chains of five glyphs are laid gap columns apart, and joined gives
// both the expected return value and whether the right chain ends up merged.
struct JoinCase {
    const char* name;
    Joiner joiner;
    int gap; // j.Left - i.Right
    // May be null. It runs after both chains exist, because the obstacle or delimiter is placed
    // from their measured edges.
    std::function<void(CContours&, ChainBuilder&, int iRight, int jLeft)> extra;
    bool joined;
};

// A comma in the left half of the gap box the joiner asks about (margin: 4 for the main joiner, 14 for
// the relative one), on the base line.
void addComma(CContours& store, int iRight, int jLeft, int margin) {
    // With iRight 105 and jLeft 204 the centre is column 154, so the comma takes columns 148..151.
    // Its rows 115..122 straddle the glyphs' bottom row 120.
    const int cxg = ((iRight - margin) + (jLeft + margin)) >> 1;
    CAND_SPOT_INFO d{-1, cxg - 6, kTop + 15, cxg - 3, kTop + 22, cxg - 5, kTop + 18, -1, 22};
    store.delimiters[0].Add(d);
}

// The limits are exclusive, so each is tried one column below and exactly at its value. With a
// measured height of 20 they are 40 for a plain gap (20 x 2.0), 100 for the main joiner with a
// comma and 60 for the relative joiner with one.
TEST(CContoursJoinChainsTest, GapLimitsLinesDelimitersAndFrames) {
    const Joiner kMain = &CContours::ConnectChains_OfSameLine;
    const Joiner kNew = &CContours::ConnectChains_OfSameLine_New;
    auto comma = [](int margin) {
        return [margin](CContours& s, ChainBuilder&, int iRight, int jLeft) {
            addComma(s, iRight, jLeft, margin);
        };
    };
    // A stored vertical line from a spot in the middle of the gap over rows y0..y1.
    auto vline = [](int y0, int y1) {
        // The rows are captured by value because the returned lambda outlives this call and runs
        // later from the table.
        return [y0, y1](CContours& s, ChainBuilder&, int iRight, int jLeft) {
            // The line goes into buffer 1 while the chains are in buffer 0, so the main joiner has
            // to look beyond the chains' own buffer to be stopped by it.
            addVLine(s, 1, (iRight + jLeft) / 2, y0, y1);
        };
    };
    const JoinCase cases[] = {
        {"well inside the gap limit", kMain, 30, nullptr, true},
        {"one below the limit", kMain, 39, nullptr, true},
        {"at the limit (height x factor)", kMain, 40, nullptr, false},
        {"vertical line taller than the ends", kMain, 30, vline(kTop - 5, kTop + 25), false},
        {"vertical line shorter than the mean height", kMain, 30, vline(kTop + 8, kTop + 15), true},
        {"comma allows five heights", kMain, 99, comma(4), true},
        {"comma: at five heights", kMain, 100, comma(4), false},
        {"wide gap without comma", kMain, 99, nullptr, false},
        {"box of a frame chain around both", kMain, 30,
         [](CContours& s, ChainBuilder& b, int, int) {
             // A single spot of 300 x 100 at (5, 60) covers columns 5..304 and rows 60..159, which
             // encloses both text chains. It is added last, so the chains under test keep their
             // indices.
             const int f = b.line(5, kTop - 40, 1, 300, 100, 0);
             b.chain(f).Stat = kChainFrame;
             s.firstChain[0] = 0;
         },
         false},
        {"relative joiner: comma allows three heights", kNew, 59, comma(14), true},
        {"relative joiner: comma at three heights", kNew, 60, comma(14), false},
        {"relative joiner ignores a line short of three heights", kNew, 30, vline(kTop - 5, kTop + 25), true},
        {"relative joiner stops at a long line", kNew, 30, vline(kTop - 25, kTop + 45), false},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A join rewrites chain records and spot links, so each case needs a store of its own.
        auto store = chainloc_fixtures::makeStore();
        ChainBuilder b(*store, 0);
        store->Clear_V_Lines(1);
        const int i = b.line(20, kTop, 5, kGlyphW, kGlyphH, kPitch);
        const int iRight = b.chain(i).Right;
        const int j = b.line(iRight + c.gap, kTop, 5, kGlyphW, kGlyphH, kPitch);
        const int jLeft = b.chain(j).Left;
        ASSERT_EQ(jLeft - iRight, c.gap);
        // The limits of 40, 60 and 100 hold only for a measured height of 20. If the builder
        // measured otherwise, the boundary cases would test the wrong gaps, so the case stops
        // here.
        ASSERT_FLOAT_EQ(b.chain(i).BotYAtCenter - b.chain(i).TopYAtCenter, 20.0f);
        if (c.extra)
            c.extra(*store, b, iRight, jLeft);
        // Read before the join, so that the left chain's new extent is compared with the right
        // chain as it was built.
        const int jRight = b.chain(j).Right;
        EXPECT_EQ(((*store).*c.joiner)(0, 1, kGapFactor, kMinOverlap), c.joined);
        // The absorbed chain keeps its record and index; only its state tells that its spots now
        // belong to the left chain.
        EXPECT_EQ(b.chain(j).Stat, c.joined ? kChainMerged : kChainValid);
        if (c.joined) {
            EXPECT_EQ(b.chain(i).Right, jRight);
            EXPECT_EQ(b.chain(i).nChars, 10);
        }
    }
}

TEST(CContoursJoinChainsTest, ThreeChainsMergeIntoTheFirstInOneRun) {
    auto store = chainloc_fixtures::makeStore();
    ChainBuilder b(*store, 0);
    // Listed out of order: the run is found through the links, not the indices.
    const int c = b.line(230, kTop, 4, kGlyphW, kGlyphH, kPitch);
    const int a = b.line(20, kTop, 4, kGlyphW, kGlyphH, kPitch);
    const int m = b.line(120, kTop, 4, kGlyphW, kGlyphH, kPitch);
    const int right = b.chain(c).Right;
    // The gaps are 33 (87 to 120) and 43 (187 to 230). Factor 3 allows gaps below 60; factor 2
    // would stop at 40 and leave the last chain apart.
    EXPECT_TRUE(store->ConnectChains_OfSameLine(0, 1, 3.0f, kMinOverlap));
    // The leftmost chain survives although the rightmost one has the lower index.
    EXPECT_EQ(b.chain(a).Stat, kChainValid);
    EXPECT_EQ(b.chain(m).Stat, kChainMerged);
    EXPECT_EQ(b.chain(c).Stat, kChainMerged);
    EXPECT_EQ(b.chain(a).Left, 20);
    EXPECT_EQ(b.chain(a).Right, right);
    EXPECT_EQ(b.chain(a).nChars, 12);
    // The spots run through in one walk from the first chain's first spot.
    int n = 0;
    for (int s = b.chain(a).FirstSpot; s >= 0; s = b.spot(s).NextInChain)
        ++n;
    EXPECT_EQ(n, 12);
    // A second run finds nothing more to merge.
    EXPECT_FALSE(store->ConnectChains_OfSameLine(0, 1, 3.0f, kMinOverlap));
}

// The chains are 35 columns apart, below the limit of 40, so only height or edge strength can keep
// them separate. Half the strength is still accepted: 50 against 100 joins, 49 does not.
TEST(CContoursJoinChainsTest, ChainsOfOtherHeightOrContrastStayApart) {
    struct Case {
        const char* name;
        int height;
        float grad;
        bool joined;
    } cases[] = {
        {"same line", kGlyphH, 100.0f, true},
        {"half the edge strength is still one line", kGlyphH, 50.0f, true},
        {"below half the edge strength", kGlyphH, 49.0f, false},
        {"taller by more than the tolerance", kGlyphH + 12, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = chainloc_fixtures::makeStore();
        ChainBuilder b(*store, 0);
        b.line(20, kTop, 5, kGlyphW, kGlyphH, kPitch);
        // The top is moved so that both chains share the bottom row 120: a height of 33 starts at
        // row 88. The taller chain is thus refused for its height and not for a shifted base line.
        b.line(140, kTop + kGlyphH - c.height, 5, kGlyphW, c.height, kPitch, c.grad);
        EXPECT_EQ(store->ConnectChains_OfSameLine(0, 1, kGapFactor, kMinOverlap), c.joined);
    }
}

// With a strong end the first chain averages (8 x 60 + 4 x 200) / 12, about 107, yet its last four
// spots match the next chain's 200. The uniform chain has 60 at the facing end too and must stay
// apart.
TEST(CContoursJoinChainsTest, PassportJoinerComparesTheFacingEnds) {
    for (const bool strongEnd : {true, false}) {
        SCOPED_TRACE(strongEnd ? "last four spots as strong as the next chain" : "uniformly weaker chain");
        auto store = chainloc_fixtures::makeStore();
        ChainBuilder b(*store, 0);
        std::vector<int> ids;
        // The spots are made one by one because the edge strength changes within the chain; the
        // gap of 20 columns is well inside the limit.
        for (int k = 0; k < 12; ++k)
            ids.push_back(b.spots().rect(20 + k * kPitch, kTop, 20 + k * kPitch + kGlyphW - 1,
                                         kTop + kGlyphH - 1, kOuter, (strongEnd && k >= 8) ? 200.0f : 60.0f));
        const int i = b.chainOf(ids);
        const int j = b.line(b.chain(i).Right + 20, kTop, 5, kGlyphW, kGlyphH, kPitch, 200.0f);
        // The mean edge strength alone would keep them apart.
        ASSERT_LT(1.5f * b.chain(i).GradAv, b.chain(j).GradAv);
        EXPECT_EQ(store->ConnectChains_OfSameLine_Pass(0, 1, kGapFactor, kMinOverlap), strongEnd);
        EXPECT_EQ(b.chain(j).Stat, strongEnd ? kChainMerged : kChainValid);
    }
}

// The call links whatever two chains it is given: the gap here is 131 columns, far beyond what the
// joiners accept, so those tests are the caller's duty.
TEST(CContoursJoinChainsTest, Connect2ChainsAppendsAndRemeasures) {
    auto store = chainloc_fixtures::makeStore();
    ChainBuilder b(*store, 0);
    const int a = b.line(20, kTop, 3, kGlyphW, kGlyphH, kPitch);
    const int c = b.line(200, kTop, 2, kGlyphW, kGlyphH, kPitch);
    // The two spots at the seam are noted before the call, since joining changes where the first
    // chain ends.
    const int last = b.chain(a).LastSpot, first = b.chain(c).FirstSpot;
    store->Connect2Chains(0, store->pChains[0], store->pSpots[0], a, c);
    EXPECT_EQ(b.spot(last).NextInChain, first);
    EXPECT_EQ(b.spot(first).PrevInChain, last);
    EXPECT_EQ(b.chain(c).Stat, kChainMerged);
    EXPECT_EQ(b.chain(a).nChars, 5);
    EXPECT_EQ(b.chain(a).Right, b.chain(c).Right);
    // Chain indices outside the buffer change nothing.
    store->Connect2Chains(0, store->pChains[0], store->pSpots[0], a, 5000);
    EXPECT_EQ(b.chain(a).nChars, 5);
}

// The lines pile up in one store, so the order of the steps matters: each new line is the only
// change between one expectation and the next.
TEST(CContoursJoinChainsTest, VerticalLineTestsCountOnlyLinesBetweenTheEnds) {
    auto store = chainloc_fixtures::makeStore();
    for (int buf = 0; buf < 3; ++buf)
        store->Clear_V_Lines(buf);
    // Ends at x 100 and 140, rows 50..70.
    EXPECT_FALSE(store->CheckVlinesCrossing(0, 100, 50, 70, 140, 50, 70));
    addVLine(*store, 2, 160, 40, 80); // outside the gap
    EXPECT_FALSE(store->CheckVlinesCrossing(0, 100, 50, 70, 140, 50, 70));
    addVLine(*store, 2, 120, 80, 40); // entered bottom-up
    EXPECT_TRUE(store->CheckVlinesCrossing(0, 100, 50, 70, 140, 50, 70));
    // The stricter test wants three heights of line and one made from a spot.
    EXPECT_FALSE(store->CheckVlinesCrossing_Enhanced(100, 50, 70, 140, 50, 70));
    // With ends 20 rows tall, three heights are 60. This line is 80 long and lies in the gap, so
    // only its spot of -1 disqualifies it.
    addVLine(*store, 1, 125, 20, 100, -1);
    EXPECT_FALSE(store->CheckVlinesCrossing_Enhanced(100, 50, 70, 140, 50, 70));
    addVLine(*store, 1, 130, 20, 100);
    EXPECT_TRUE(store->CheckVlinesCrossing_Enhanced(100, 50, 70, 140, 50, 70));
}

TEST(CContoursJoinChainsTest, HVLineCrossingOfARectangle) {
    struct Case {
        const char* name;
        VLINE_INFO line;
        // The length must exceed this value: a line of 100 fails at 100. The value -10 lets a line
        // of length 0 pass that rule, so it has to be refused for having no rows.
        int minLen;
        bool crossed;
        // A crossing sets only the coordinate across the line's direction, taken at the
        // rectangle's middle, and leaves the other at -1. The slanted line runs from x 40 to 60
        // and meets the middle row 50 at x 50.
        int x, y;
    } cases[] = {
        {"vertical line through the middle",
         {kVLineVertical, 0, 0, 50, 0, 50, 0, 50, 100, 0},
         20,
         true,
         50,
         -1},
        {"slanted line: x at the middle row",
         {kVLineVertical, 0, 0, 40, 0, 40, 100, 60, 0, 0},
         20,
         true,
         50,
         -1},
        {"ends on one row are ignored", {kVLineVertical, 0, 0, 50, 0, 50, 40, 50, 40, 0}, -10, false, -1, -1},
        {"too short for minLen", {kVLineVertical, 0, 0, 50, 0, 50, 0, 50, 100, 0}, 100, false, -1, -1},
        {"horizontal line through the middle",
         {kVLineHorizontal, 0, 0, 0, 50, 0, 50, 100, 50, 0},
         20,
         true,
         -1,
         50},
        {"horizontal line over a third of the width",
         {kVLineHorizontal, 0, 0, 0, 50, 0, 50, 30, 50, 0},
         20,
         false,
         -1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = chainloc_fixtures::makeStore();
        store->Clear_V_Lines(0);
        store->vLines[0][0] = c.line;
        store->nVLines[0] = 1;
        RECT r{10, 20, 90, 80};
        // The start value 7 is no expected result, so the checks prove that both outputs are
        // written even when nothing crosses.
        int x = 7, y = 7;
        EXPECT_EQ(store->CheckHVlinesCrossing(r, x, y, c.minLen), c.crossed);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(CContoursJoinChainsTest, EmptyAndBadBuffersJoinNothing) {
    auto store = chainloc_fixtures::makeStore();
    store->nChains[0] = 0;
    EXPECT_FALSE(store->ConnectChains_OfSameLine(0, 1, kGapFactor, kMinOverlap));
    EXPECT_FALSE(store->ConnectChains_OfSameLine_Pass(-1, 1, kGapFactor, kMinOverlap));
    EXPECT_FALSE(store->ConnectChains_OfSameLine_New(4, 1, kGapFactor, kMinOverlap));
    EXPECT_EQ(store->GetFrameChainOccluding(0, 0, 10, 10), -1);
}

} // namespace
