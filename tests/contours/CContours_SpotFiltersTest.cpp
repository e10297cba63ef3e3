// Spot filters and chain services: the wide-flat and low-gradient limits, replacement of chain spots
// by an enclosing spot, the sloped-chain iterator, the inversion test, counts, the buffer reset and the
// spot-area diagnostic.
#include "CContours.h"

#include "contours/ChainStageFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace chainstage_fixtures;

namespace {

// A traced spot is cancelled only when it is both under 10 high and over 100 wide. Each later row
// changes one property of the first row, so a failure points to the limit that moved.
TEST(CContoursSpotFiltersTest, WideAndShortSpotLimits) {
    struct Case {
        const char* name;
        int w, h; // Right - Left, Bottom - Top
        UINT16 kind;
        bool cancelled;
    } cases[] = {
        {"9 high, 101 wide", 101, 9, kSpotTraced, true},
        {"10 high", 101, 10, kSpotTraced, false},
        {"100 wide", 100, 9, kSpotTraced, false},
        {"not a traced spot", 101, 9, kSpotCandidate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = chainloc_fixtures::makeStore();
        SpotFactory f(*store, 0);
        const int s = f.rect(10, 10, 10 + c.w, 10 + c.h);
        f.spot(s).Kind = c.kind;
        store->Cancel_Wide_and_Short_Spots(0);
        EXPECT_EQ(f.spot(s).Kind, c.cancelled ? kSpotOpen : c.kind);
    }
}

TEST(CContoursSpotFiltersTest, LowGradientSpotsBelowTheMainHill) {
    // One spot at every gradient 0..255 (the noise level of the hill finder), a noise hill of 200 spots
    // and a text hill of 50: the threshold lies at the steepest fall of the noise hill's smoothed right
    // flank (the last bin of its 7-bin plateau); spots below 30 go whatever the threshold.
    struct Case {
        const char* name;
        float noise, text;
        // With noise at 50 the plateau covers bins 47 to 53: the peak is its first bin and the
        // threshold its last. Noise at 10 gives 7 and 13 in the same way.
        int peak, threshold;
        const char* trace;
    } cases[] = {
        {"noise at 10: the floor of 30 holds", 10.0f, 150.0f, 7, 13, "bufN:0  -  Treshold=30.000000\n"},
        {"noise at 50", 50.0f, 150.0f, 47, 53, "bufN:0  -  Treshold=53.000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = chainloc_fixtures::makeStore();
        SpotFactory f(*store, 0);
        for (int k = 0; k < 250; ++k)
            f.rect(10, 10, 20, 20, kOuter, k < 200 ? c.noise : c.text);
        // Index of the first spot of the gradient ramp, so the spot at background + g has gradient
        // g.
        const int background = store->nSpots[0];
        for (int g = 0; g < 256; ++g)
            f.rect(10, 10, 20, 20, kOuter, static_cast<float>(g));
        int peak = -1, threshold = -1;
        TraceCapture trace;
        store->CancelLowGradsSpots(0, peak, threshold);
        EXPECT_EQ(peak, c.peak);
        // The returned threshold is the raw one, 13 in the first case, while the trace text shows
        // 30 after the floor is applied.
        EXPECT_EQ(threshold, c.threshold);
        EXPECT_EQ(trace.text(), c.trace);
        EXPECT_EQ(f.spot(0).Kind, kSpotOpen);
        EXPECT_EQ(f.spot(249).Kind, 0);
        // The cut is 30 in the first case and 53 in the second. The ramp spot one step below it is
        // cancelled and the spot exactly on it stays, so the comparison is strict.
        const int cut = std::max(c.threshold, 30);
        EXPECT_EQ(f.spot(background + cut - 1).Kind, kSpotOpen);
        EXPECT_EQ(f.spot(background + cut).Kind, 0);
    }
}

TEST(CContoursSpotFiltersTest, LowGradientFilterWithoutHillChangesNothing) {
    auto store = chainloc_fixtures::makeStore();
    store->Heap_Clear(0);
    // Both outputs start at 5, so the zeros expected below must have been written by the calls.
    int peak = 5, threshold = 5;
    TraceCapture trace;
    store->CancelLowGradsSpots(0, peak, threshold);
    store->CancelLowGradsSpots(7, peak, threshold);
    EXPECT_EQ(peak, 0);
    EXPECT_EQ(threshold, 0);
    EXPECT_EQ(trace.text(), "");
}

TEST(CContoursSpotFiltersTest, ChainSpotsReplacedByAnEnclosingCharacter) {
    for (const bool twoHoles : {false, true}) {
        SCOPED_TRACE(twoHoles ? "two holes of one glyph" : "one hole");
        auto store = chainloc_fixtures::makeStore();
        ChainBuilder b(*store, 0);
        // Glyphs 20 x 21 with holes; a chain of the holes and a tall spot beside them.
        const int glyphs = b.line(20, 100, 2, 20, 21, 30);
        const int o1 = b.chain(glyphs).FirstSpot;
        // This hole lies inside the first glyph, as does the second one at 26..33 by 106..114. The
        // tall spot starts at x = 80, to the right of both glyphs.
        std::vector<int> ids{b.spots().rect(25, 105, 34, 115, kInner)};
        if (twoHoles)
            ids.push_back(b.spots().rect(26, 106, 33, 114, kInner));
        const int tall = b.spots().rect(80, 95, 90, 125);
        ids.push_back(tall);
        const int holes = b.chainOf(ids);
        b.grid(300, 200);
        store->Replace_Internal_Spots_New(0);
        const CHAIN_INFO& h = b.chain(holes);
        // Two holes of the same glyph stay in the chain with their order and links unchanged.
        if (twoHoles) {
            EXPECT_EQ(h.FirstSpot, ids[0]);
            EXPECT_EQ(b.spot(ids[0]).NextInChain, ids[1]);
            EXPECT_EQ(b.spot(ids[1]).NextInChain, tall);
            continue;
        }
        // The glyph takes the hole's place at the head of the chain. Links are checked in both
        // directions, and the replaced hole must end up with no neighbours.
        EXPECT_EQ(h.FirstSpot, o1);
        EXPECT_EQ(b.spot(o1).NextInChain, tall);
        EXPECT_EQ(b.spot(o1).PrevInChain, -1);
        EXPECT_EQ(b.spot(tall).PrevInChain, o1);
        EXPECT_EQ(b.spot(ids[0]).NextInChain, -1);
        EXPECT_EQ(b.spot(ids[0]).PrevInChain, -1);
    }
}

TEST(CContoursSpotFiltersTest, SlopedChainIterator) {
    auto store = chainloc_fixtures::makeStore();
    ChainBuilder b(*store, 0);
    for (int k = 0; k < 4; ++k)
        b.line(20, 20 + 40 * k, k == 2 ? 2 : 5, 14, 21, 18);
    b.chain(0).Stat = b.chain(2).Stat = b.chain(3).Stat = kChainSloped;
    b.chain(3).Slope = 0.1f;
    RECT box{};
    float angle = 99;
    // A first argument of 0 starts the search from the beginning, and 1 continues after the last
    // chain found. Chain 1 is never returned because it is not marked sloped.
    EXPECT_EQ(store->GetSlopedChain(0, 0, 3, 50.0f, box, angle), 0);
    EXPECT_EQ(box.left, b.chain(0).Left);
    EXPECT_EQ(box.bottom, b.chain(0).Bottom);
    // Chain 2 is too short.
    EXPECT_EQ(store->GetSlopedChain(1, 0, 3, 50.0f, box, angle), 1);
    EXPECT_EQ(box.top, b.chain(3).Top);
    // The slope is a tangent and the angle is in degrees: atan(0.1) is about 0.0997 radians, or
    // 5.71 degrees.
    EXPECT_FLOAT_EQ(angle, std::atan(0.1f) * 57.29578f);
    EXPECT_EQ(store->GetSlopedChain(1, 0, 3, 50.0f, box, angle), -1);
    // Starting again with 0 works after the search has run out.
    EXPECT_EQ(store->GetSlopedChain(0, 0, 3, 50.0f, box, angle), 0);
    // Five glyphs of width 14 at a pitch of 18 span about 86, so a limit of 150 rejects chains
    // that passed at 50.
    EXPECT_EQ(store->GetSlopedChain(0, 0, 3, 150.0f, box, angle), -1);
    EXPECT_EQ(store->GetSlopedChain(0, 5, 3, 0.0f, box, angle), -1);
}

TEST(CContoursSpotFiltersTest, InversionWeighsPathLengthAndGradient) {
    auto store = chainloc_fixtures::makeStore();
    ChainBuilder b(*store, 0);
    const int c = b.line(20, 20, 1, 11, 11, 0); // path of 40 codes
    SPOT_INFO& s = b.spot(b.chain(c).FirstSpot);
    s.Flags |= SF_INVERS;
    // The chain's one spot is inverted and weighs 40 >> 3 = 5 times its gradient, with nothing on
    // the other side.
    EXPECT_EQ(store->IsChain_Inverted(0, c), 1);
    EXPECT_TRUE(b.chain(c).ChainFlags & CF_INVERS);
    s.PathLen = 7; // 7 >> 3 is 0: no weight
    // With no weight on either side the answer is not inverted, and the flag set by the previous
    // call is removed.
    EXPECT_EQ(store->IsChain_Inverted(0, c), 0);
    EXPECT_FALSE(b.chain(c).ChainFlags & CF_INVERS);
    b.chain(c).FirstSpot = -1;
    // The flag is set by hand to show that a chain without spots still gets it cleared.
    b.chain(c).ChainFlags = CF_INVERS;
    EXPECT_EQ(store->IsChain_Inverted(0, c), 0);
    EXPECT_EQ(b.chain(c).ChainFlags, 0);
    EXPECT_EQ(store->IsChain_Inverted(0, 100000), 0);
}

TEST(CContoursSpotFiltersTest, CountsResetAndAreaDiagnostic) {
    auto store = chainloc_fixtures::makeStore();
    ChainBuilder b(*store, 0);
    const int c = b.line(20, 20, 3, 14, 21, 18);
    b.line(20, 80, 3, 14, 21, 18);
    b.line(20, 140, 3, 14, 21, 18);
    b.chain(2).Stat = kChainMerged;
    EXPECT_EQ(store->CountStartChains(0), 2);
    // Counting begins at firstChain: from chain 1 on, only chain 1 is left, since chain 2 is
    // merged.
    store->firstChain[0] = 1;
    EXPECT_EQ(store->CountStartChains(0), 1);
    store->firstChain[0] = 0;
    EXPECT_EQ(store->CountStartChains(8), 0);

    const int first = b.chain(c).FirstSpot;
    b.spot(first).Area = 40;
    b.spot(first + 1).Area = 50;
    b.spot(first + 2).Area = 2000; // counted in the largest area only
    // With chain 1 sloped and chain 2 merged, the expected total of 2 comes from chain 0 alone:
    // areas 40 and 50, average 45.
    b.chain(1).Stat = kChainSloped;
    TraceCapture trace;
    store->Build_SpotsAreaDistributionFunc();
    // rfind with position 0 is a prefix test, so the rest of the distribution table is not
    // compared.
    EXPECT_EQ(trace.text().rfind(
                  "Total Spots = 2\nareaSlice   = 62\nmaxPos      = 1\nAv Area     = 45\n  0   2   0 ", 0),
              0u)
        << trace.text();

    store->nVLines[0] = 3;
    store->nCorners[0][0] = store->nCorners[1][0] = store->nCorners[2][0] = 9;
    store->Init_Buf(0);
    EXPECT_EQ(store->nSpots[0], 0);
    EXPECT_EQ(store->nChains[0], 0);
    EXPECT_EQ(store->nVLines[0], 0);
    EXPECT_EQ(store->heapInd[0], 0);
    EXPECT_EQ(store->heapLeft[0], store->heapSize[0]);
    EXPECT_EQ(store->nCorners[0][0], 0);
    EXPECT_EQ(store->nCorners[1][0], 0);
    // The reset covers the first two corner counters only; the third keeps its 9.
    EXPECT_EQ(store->nCorners[2][0], 9);
    // An index below zero must be tolerated; the call passes by returning.
    store->Init_Buf(-1);
}

} // namespace
