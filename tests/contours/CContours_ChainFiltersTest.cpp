// Chain filters: one table of chain layouts and the states each filter leaves (duplicates, inner and
// enclosing chains, width and slope limits, populations below the minimum, same-place contrast, chains
// between two lines), the gradient thresholds with their traces, and the chain spot list.
#include "CContours.h"

#include "contours/ChainStageFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace chainstage_fixtures;

namespace {

// A pitch of 18 leaves 4 free columns between glyphs 14 wide, so neighbouring spots of a line do
// not touch.
constexpr int kTop = 100, kGlyphH = 21, kGlyphW = 14, kPitch = 18;

// Collects the states of all chains in index order. Filters mark a chain and leave it in the
// array, so the vector's length also shows that no chain was removed.
std::vector<int> stats(CContours& store, int buf) {
    std::vector<int> out;
    for (int c = 0; c < store.nChains[buf]; ++c)
        out.push_back(store.pChains[buf][c].Stat);
    return out;
}

// One row of the filter table. Set-up and filter call are separate functions, so several filters
// can run on the same layout.
struct FilterCase {
    const char* name;
    std::function<void(CContours&)> setup; // builds the chains
    std::function<void(CContours&)> run;
    int buf; // buffer whose states are checked
    // One state per chain in building order. In this table 1 is a chain that stays, 3 one inside
    // another, 4 one too small or too weak, 5 a weaker copy at the same place, 6 one too sloped
    // and 8 one that encloses a line.
    std::vector<int> expected;
};

// Writes the slope straight into the chain record after the line is built, so the slope filters
// are tested on the stored value, whatever the boxes would give.
void sloped(CContours& s, int n, int w, int pitch, float slope) {
    ChainBuilder b(s, 0);
    // The row covers (n - 1) * pitch + w columns. Four spots with w = 14 and pitch 29 cover 101, a
    // difference of 100 between first and last column; w = 15 makes it 101, just past the width up
    // to which four spots keep any slope.
    const int c = b.line(20, kTop, n, w, kGlyphH, pitch);
    b.chain(c).Slope = slope;
}

TEST(CContoursChainFiltersTest, FilterTable) {
    auto twoLines = [](int dx) {
        // dx is captured by value because the returned function runs after twoLines has ended.
        return [dx](CContours& s) {
            ChainBuilder b(s, 0);
            b.line(20, kTop, 5, kGlyphW, kGlyphH, kPitch);
            b.line(20 + dx, kTop, 5, kGlyphW, kGlyphH, kPitch);
        };
    };
    auto lineInBox = [](CContours& s) {
        ChainBuilder b(s, 0);
        // The box covers columns 10 to 209 and rows 90 to 135, the text line columns 20 to 105 and
        // rows 100 to 120, so the line lies fully inside. The enhanced filter and the outer filter
        // mark the same box differently, 3 and 8.
        b.line(10, 90, 1, 200, 46, 0); // one spot around the line
        b.line(20, kTop, 5, kGlyphW, kGlyphH, kPitch);
    };
    // Chains of grad 40 and 60, five spots each, in buffer 0.
    auto twoContrasts = [](CContours& s) {
        ChainBuilder b(s, 0);
        // With enough spots a chain is held against half the threshold: at 100 the limit is 50, so
        // 40 goes and 60 stays. With fewer spots than minChars the full value counts: five spots
        // against a minimum of 6 at threshold 70 lose both chains. The population minimum is
        // compared with 2 chains in the old filter and 10 spots in the new one.
        b.line(20, kTop, 5, kGlyphW, kGlyphH, kPitch, 40.0f);
        b.line(20, 200, 5, kGlyphW, kGlyphH, kPitch, 60.0f);
    };
    auto samePlace = [](float weakGrad) {
        return [weakGrad](CContours& s) {
            ChainBuilder strong(s, 0);
            strong.line(20, kTop, 5, kGlyphW, kGlyphH, kPitch, 100.0f);
            // The weaker copy goes into another buffer, shifted by 4 columns and 3 rows so that
            // the two still overlap almost completely. Against a strength of 100, a copy of
            // exactly 50 is dropped and one of 51 stays.
            ChainBuilder weak(s, 1);
            weak.line(24, kTop + 3, 5, kGlyphW, kGlyphH, kPitch, weakGrad);
        };
    };
    const auto internal = [](CContours& s) { s.Cancel_Internal_Chains(0); };
    const auto enhanced = [](CContours& s) { s.Cancel_Internal_Chains_Enhanced(0, false); };
    const auto sloppy = [](CContours& s) { s.Cancel_Sloppy_Chains(0, 0.1f); };

    // The reference-slope rows compare differences: |0.5 - 0.45| = 0.05 is within the limit of
    // 0.1, |0.5 - 0.3| = 0.2 is not. The degree-based filter gets a stored slope of tan(3
    // degrees), about 0.052, against a limit of 2 degrees.
    const FilterCase cases[] = {
        {"identical chains: the later one is inside", twoLines(0), internal, 0, {1, 3}},
        {"chains side by side stay", twoLines(150), internal, 0, {1, 1}},
        {"enhanced: identical chains, the later one is inside", twoLines(0), enhanced, 0, {1, 3}},
        {"enhanced: a one-spot chain round a text line is itself inside", lineInBox, enhanced, 0, {3, 1}},
        {"enhanced: a single spot inside a glyph of a longer chain",
         [](CContours& s) {
             ChainBuilder b(s, 0);
             b.line(20, kTop, 3, 30, 40, 40);
             // This spot covers columns 25 to 34 and rows 105 to 114, inside the first glyph of
             // the longer chain (columns 20 to 49, rows 100 to 139).
             b.line(25, kTop + 5, 1, 10, 10, 0);
         },
         enhanced,
         0,
         {1, 3}},
        {"a box round a text line encloses it",
         lineInBox,
         [](CContours& s) { s.Cancel_BigOuter_Chains(0); },
         0,
         {8, 1}},
        {"4 spots exactly 100 wide keep any slope",
         [](CContours& s) { sloped(s, 4, 14, 29, 0.5f); },
         sloppy,
         0,
         {1}},
        {"4 spots 101 wide are too sloped", [](CContours& s) { sloped(s, 4, 15, 29, 0.5f); }, sloppy, 0, {6}},
        {"5 spots are too sloped at any width",
         [](CContours& s) { sloped(s, 5, 5, 6, 0.5f); },
         sloppy,
         0,
         {6}},
        {"5 spots below the slope limit", [](CContours& s) { sloped(s, 5, 5, 6, 0.1f); }, sloppy, 0, {1}},
        {"2 spots keep any slope", [](CContours& s) { sloped(s, 2, 60, 100, 0.9f); }, sloppy, 0, {1}},
        {"slope near the reference",
         [](CContours& s) { sloped(s, 5, 14, 18, 0.5f); },
         [](CContours& s) { s.Cancel_Sloppy_Chains_Dif(0, 0.1f, 0.45f); },
         0,
         {1}},
        {"slope far from the reference",
         [](CContours& s) { sloped(s, 5, 14, 18, 0.5f); },
         [](CContours& s) { s.Cancel_Sloppy_Chains_Dif(0, 0.1f, 0.3f); },
         0,
         {6}},
        {"three degrees off a two-degree limit",
         [](CContours& s) { sloped(s, 3, 14, 18, std::tan(3.0f / 57.29578f)); },
         [](CContours& s) { EXPECT_TRUE(s.DeleteNonStandartSlops_Chains(0.0f, 2.0f)); },
         0,
         {6}},
        {"reference slope below -10 cancels nothing",
         [](CContours& s) { sloped(s, 3, 14, 18, 1.0f); },
         [](CContours& s) { EXPECT_TRUE(s.DeleteNonStandartSlops_Chains(-11.0f, 2.0f)); },
         0,
         {1}},
        {"population below the minimum changes nothing",
         twoContrasts,
         [](CContours& s) { s.Cancel_SmallAndLowContrast_Chains(0, 3, 3, 0, 1000.0f, nullptr); },
         0,
         {1, 1}},
        {"below half the threshold",
         twoContrasts,
         [](CContours& s) { s.Cancel_SmallAndLowContrast_Chains(0, 3, 2, 0, 100.0f, nullptr); },
         0,
         {4, 1}},
        {"fewer spots than minChars: below the threshold itself",
         twoContrasts,
         [](CContours& s) { s.Cancel_SmallAndLowContrast_Chains(0, 6, 2, 0, 70.0f, nullptr); },
         0,
         {4, 4}},
        {"chains narrower than 3 pixels",
         [](CContours& s) {
             // The contrast threshold is 0, so size alone decides. Sizes are differences of box
             // edges: 3 columns give 2 and fall below the limit of 3, while 4 columns give 3 and
             // stay.
             ChainBuilder b(s, 0);
             b.line(20, kTop, 1, 3, kGlyphH, 0);
             b.line(40, kTop, 1, 4, kGlyphH, 0);
         },
         [](CContours& s) { s.Cancel_SmallAndLowContrast_Chains(0, 1, 0, 0, 0.0f, nullptr); },
         0,
         {4, 1}},
        {"new: population counts spots",
         twoContrasts,
         [](CContours& s) { s.Cancel_SmallAndLowContrast_Chains_New(0, 3, 11, 0, 1000.0f, nullptr); },
         0,
         {1, 1}},
        {"new: below half the threshold",
         twoContrasts,
         [](CContours& s) { s.Cancel_SmallAndLowContrast_Chains_New(0, 3, 10, 1, 100.0f, nullptr); },
         0,
         {4, 1}},
        {"new: five rows high is small",
         [](CContours& s) {
             // The same edge-difference rule for heights: 5 rows give 4 and the chain is dropped,
             // 6 rows give 5 and it stays.
             ChainBuilder b(s, 0);
             b.line(20, kTop, 5, kGlyphW, 5, kPitch);
             b.line(20, 200, 5, kGlyphW, 6, kPitch);
         },
         [](CContours& s) { s.Cancel_SmallAndLowContrast_Chains_New(0, 1, 0, 0, 0.0f, nullptr); },
         0,
         {4, 1}},
        {"weak copy at the same place in another plane",
         samePlace(50.0f),
         [](CContours& s) { s.Cancel_LowContrastSamePlaceChains(); },
         1,
         {5}},
        {"copy stronger than half",
         samePlace(51.0f),
         [](CContours& s) { s.Cancel_LowContrastSamePlaceChains(); },
         1,
         {1}},
        {"small chain between two close lines",
         [](CContours& s) {
             ChainBuilder b(s, 0);
             b.line(20, kTop, 12, kGlyphW, kGlyphH, kPitch);
             b.line(20, kTop + 22, 12, kGlyphW, kGlyphH, kPitch);
             // Rows 115 to 125 reach into both lines, which cover rows 100 to 120 and 122 to 142.
             b.line(60, kTop + 15, 1, 8, 11, 0);
         },
         [](CContours& s) { s.CancelSmallChainsInMiddleOfOtherChains(0); },
         0,
         {1, 1, 4}},
        {"small chain below a line, apart from the next",
         [](CContours& s) {
             ChainBuilder b(s, 0);
             b.line(20, kTop, 12, kGlyphW, kGlyphH, kPitch);
             b.line(20, kTop + 60, 12, kGlyphW, kGlyphH, kPitch);
             // The same rows still overlap the upper line, but the lower one now starts at row
             // 160, so the small chain is not caught between two lines and stays.
             b.line(60, kTop + 15, 2, 8, 11, 10);
         },
         [](CContours& s) { s.CancelSmallChainsInMiddleOfOtherChains(0); },
         0,
         {1, 1, 1}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each row, since the filters change the chain states in place.
        auto store = chainloc_fixtures::makeStore();
        c.setup(*store);
        c.run(*store);
        EXPECT_EQ(stats(*store, c.buf), c.expected);
    }
}

TEST(CContoursChainFiltersTest, FiltersLeaveChainsBeforeFirstChainAlone) {
    auto store = chainloc_fixtures::makeStore();
    ChainBuilder b(*store, 0);
    b.line(20, kTop, 5, kGlyphW, kGlyphH, kPitch);
    b.line(20, kTop, 5, kGlyphW, kGlyphH, kPitch);
    b.line(20, kTop, 5, kGlyphW, kGlyphH, kPitch);
    store->firstChain[0] = 1;
    store->Cancel_Internal_Chains(0);
    // Chain 0 is neither judged nor used as a container: chain 1 is identical to it and still
    // stays. Chain 2 is dropped because of chain 1.
    EXPECT_EQ(stats(*store, 0), (std::vector<int>{1, 1, 3}));
    // Bad buffers are ignored.
    store->Cancel_Internal_Chains(-1);
    store->Cancel_Sloppy_Chains(4, 0.0f);
    store->CancelSmallChainsInMiddleOfOtherChains(9);
}

TEST(CContoursChainFiltersTest, GradientThresholdsAndTraces) {
    // Three chains of edge strength 100 (bin 33): the smoothed histogram holds 3 in bins 31 to 35.
    struct Case {
        const char* name;
        bool newFilter;
        int mode;
        // Not used by every mode: new mode 3 is passed 90 and still reports 35.
        float thrValue;
        const char* trace; // nullptr: no trace at all
    } cases[] = {
        {"mode 0 never traces", false, 0, 50.0f, nullptr},
        {"mode 1: three times the bin reaching the top count", false, 1, 5.0f, "Up2MinGrad_Delta= 100.00"},
        {"mode 2: no fall after a rise below bin 20 gives bin 10", false, 2, 5.0f,
         "Up2MinGrad_Delta=  25.00"},
        {"new mode 1 takes the value", true, 1, 42.0f, "Up2MinGrad_Delta=  42.00"},
        {"new mode 2 seeks the fall from bin 11", true, 2, 5.0f, "Up2MinGrad_Delta=  25.00"},
        {"new mode 3 uses 35 whatever is passed", true, 3, 90.0f, "Up2MinGrad_Delta=  35.00"},
        {"new mode 0 never traces", true, 0, 50.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = chainloc_fixtures::makeStore();
        ChainBuilder b(*store, 0);
        // The lines start 40 rows apart and are 21 high, so no chain touches another and each
        // counts separately in the histogram.
        for (int k = 0; k < 3; ++k)
            b.line(20, 40 + 40 * k, 5, kGlyphW, kGlyphH, kPitch, 100.0f);
        int hist[192];
        // -7 cannot be a count, so entries still holding it were not written by the filter.
        std::fill(hist, hist + 192, -7);
        TraceCapture trace;
        if (c.newFilter)
            store->Cancel_SmallAndLowContrast_Chains_New(0, 3, 0, c.mode, c.thrValue, hist);
        else
            store->Cancel_SmallAndLowContrast_Chains(0, 3, 0, c.mode, c.thrValue, hist);
        if (!c.trace) {
            EXPECT_EQ(trace.text(), "");
            // Entry 99 is bin 33, the bin of these chains, and would hold a count if the histogram
            // had been written.
            EXPECT_EQ(hist[99], -7);
            continue;
        }
        EXPECT_TRUE(trace.contains(c.trace)) << trace.text();
        EXPECT_TRUE(trace.contains(c.newFilter ? "  0 of   3 has been deleted totChains=   3, totSpots=  15\n"
                                               : "  0 of   3 has been deleted\n"))
            << trace.text();
        // The smoothed histogram counts chains in the old filter, spots in the new one.
        const int n = c.newFilter ? 15 : 3;
        // Each bin takes three entries: the bin's own value at 3 * bin, then two steps of linear
        // interpolation towards the next bin.
        EXPECT_EQ(hist[3 * 33], n);
        // One third of the way from bin 35 (n) to bin 36 (0), which is two thirds of n: 2 for 3
        // chains, 10 for 15 spots. The next check is the mirror case, two thirds of the way from
        // bin 30 (0) to bin 31 (n).
        EXPECT_EQ(hist[3 * 35 + 1], (0 + 2 * n) / 3);
        EXPECT_EQ(hist[3 * 30 + 2], (0 + 2 * n) / 3);
        // The last bin, 63, has no neighbour to interpolate towards, so its two in-between entries
        // keep the fill value.
        EXPECT_EQ(hist[190], -7);
        EXPECT_EQ(hist[191], -7);
        // Nothing is dropped: five spots meet the minimum of 3, so half the threshold applies, and
        // even the largest one here, 100, gives a limit of 50 against a strength of 100.
        EXPECT_EQ(stats(*store, 0), (std::vector<int>{1, 1, 1}));
    }
}

TEST(CContoursChainFiltersTest, SpotListCutsTheLinkThatClosesALoop) {
    auto store = chainloc_fixtures::makeStore();
    ChainBuilder b(*store, 0);
    for (int k = 0; k < 4; ++k)
        b.spots().rect(20 + 20 * k, kTop, 30 + 20 * k, kTop + 10);
    // Sets all four links at once, so each layout replaces the cuts made by the call before it.
    auto link = [&](std::vector<int> next) {
        for (int k = 0; k < 4; ++k)
            b.spot(k).NextInChain = static_cast<INT16>(next[k]);
    };
    // Twice as long as the chain, so in the loop cases the walk has to end at the loop and not at
    // the list's capacity.
    int list[8] = {};
    // 0 -> 1 -> 2 -> 3 -> 1: the loop closes at spot 3's link.
    link({1, 2, 3, 1});
    EXPECT_EQ(store->Get_Spots_List(0, list, 8, store->pSpots[0]), 4);
    EXPECT_EQ(std::vector<int>(list, list + 4), (std::vector<int>{0, 1, 2, 3}));
    // The cut is written into the spot record itself, so later walks over this chain end here as
    // well.
    EXPECT_EQ(b.spot(3).NextInChain, -1);
    EXPECT_EQ(b.spot(0).NextInChain, 1); // the chain still starts as it did
    // A loop back to the first spot.
    link({1, 2, 0, -1});
    EXPECT_EQ(store->Get_Spots_List(0, list, 8, store->pSpots[0]), 3);
    EXPECT_EQ(b.spot(2).NextInChain, -1);
    EXPECT_EQ(b.spot(0).NextInChain, 1);
    // A spot linked to itself.
    link({0, -1, -1, -1});
    EXPECT_EQ(store->Get_Spots_List(0, list, 8, store->pSpots[0]), 1);
    EXPECT_EQ(b.spot(0).NextInChain, -1);
    // Capacity, a negative first spot, a link past the buffer's spots.
    link({1, 2, 3, -1});
    EXPECT_EQ(store->Get_Spots_List(0, list, 2, store->pSpots[0]), 2);
    EXPECT_EQ(store->Get_Spots_List(-3, list, 8, store->pSpots[0]), 0);
    // The first index is stored before it is checked. A caller must go by the returned count of 0
    // and not read the list.
    EXPECT_EQ(list[0], -3);
    link({1, 2, 3000, -1});
    // 3000 is beyond the four spots of the buffer, so the walk ends after spots 0, 1 and 2, and
    // the bad index is not counted.
    EXPECT_EQ(store->Get_Spots_List(0, list, 8, store->pSpots[0]), 3);
}

TEST(CContoursChainFiltersTest, IsInternalNeedsHalfTheInnerSpots) {
    auto store = chainloc_fixtures::makeStore();
    ChainBuilder b(*store, 0);
    const int outer = b.spots().rect(10, 10, 50, 50);
    // The second inner box shares the edge at 50 with the outer one, and touching edges still
    // count as inside.
    const int in1 = b.spots().rect(20, 20, 30, 30), in2 = b.spots().rect(25, 25, 50, 50);
    const int out1 = b.spots().rect(60, 20, 70, 30), out2 = b.spots().rect(45, 20, 55, 30);
    SPOT_INFO* s = store->pSpots[0];
    int o[] = {outer};
    int empty[1] = {};
    // With no inner spots the requirement is zero, so an empty chain counts as internal.
    EXPECT_TRUE(store->isInternal(s, o, 1, empty, 0));
    int a[] = {in1, out1}; // 1 of 2
    EXPECT_TRUE(store->isInternal(s, o, 1, a, 2));
    int c[] = {in1, out1, out2}; // 1 of 3, half rounded down is 2
    EXPECT_FALSE(store->isInternal(s, o, 1, c, 3));
    int d[] = {in1, in2, out2};
    // Two of three are inside, which meets the required two; in2 has to count here, as the third
    // box reaches to column 55 and lies partly outside.
    EXPECT_TRUE(store->isInternal(s, o, 1, d, 3));
}

} // namespace
