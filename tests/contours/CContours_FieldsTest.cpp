// Cutting chains into fields: the spot division between two rectangles with its midpoint rule, height
// limit, relinking and walk limits; cuts at vertical jumps and bends; the two-segment trace; outer lines
// pulled back from a neighbouring chain.
#include "CContours.h"

#include "contours/ChainLocFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace chainloc_fixtures;

namespace {

// Spots on the boxes, linked in order as members of one chain (Kind 3); returns their indices.
std::vector<int> linkedSpots(SpotFactory& f, const std::vector<Box>& boxes) {
    std::vector<int> ids;
    for (const Box& b : boxes) {
        ids.push_back(f.rect(b.left, b.top, b.right, b.bottom));
        f.spot(ids.back()).Kind = kSpotInChain;
    }
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        f.spot(ids[i]).NextInChain = static_cast<INT16>(ids[i + 1]);
        f.spot(ids[i + 1]).PrevInChain = static_cast<INT16>(ids[i]);
    }
    return ids;
}

// Chain record c of buffer b over the spots from first, measured like a located chain.
void makeChain(CContours& store, int b, int c, int first) {
    store.Calc_Chain_Parameters_New(b, first, c, 7, 0.0f, 0);
    store.nChains[b] = std::max(store.nChains[b], c + 1);
}

std::vector<int> walk(const CContours& store, int b, int first) {
    std::vector<int> out;
    for (int s = first; s >= 0 && out.size() < 100; s = store.pSpots[b][s].NextInChain)
        out.push_back(s);
    return out;
}

struct SplitResult {
    std::vector<int> list1, list2;
    int count1 = -1, count2 = -1;
};

SplitResult split(CContours& store, int chain, RECT r1, RECT r2) {
    SplitResult r;
    // Exactly the room the callers give: the chain's spots and the end mark.
    const size_t room = static_cast<size_t>(store.pChains[0][chain].nChars) + 1;
    r.list1.assign(room, 999);
    r.list2.assign(room, 999);
    store.Split_Chain_2_Fields(0, chain, r1, r2, r.list1.data(), r.list2.data(), r.count1, r.count2);
    return r;
}

} // namespace

TEST(CContoursFieldsTest, SplitGrowsEachRectangleOnlyToTheMiddleOfTheGap) {
    // One spot per case; its list tells how far the two grown rectangles reach.
    struct Case {
        const char* name;
        RECT r1, r2;
        Box spot;
        int list; // 1, 2, or 0 for neither
    };
    const Case cases[] = {
        // Grown by 5, r2's left side would reach x = 17, inside r1: it stops at (19 + 22) / 2 = 20, so
        // the spot at the right end of r1 is r1's alone (with r2 at 17 the tie would go to r2).
        {"left side of r2 at the middle", {0, 0, 19, 19}, {22, 5, 43, 14}, {17, 6, 19, 12}, 1},
        {"right side of r2 at the middle", {22, 5, 43, 14}, {0, 0, 19, 19}, {21, 6, 23, 12}, 1},
        {"top side of r2 at the middle", {0, 0, 40, 9}, {0, 12, 40, 31}, {5, 6, 8, 9}, 1},
        {"bottom side of r2 at the middle", {0, 12, 40, 31}, {0, 0, 40, 9}, {5, 11, 8, 13}, 1},
        {"right side of r1 at the middle", {0, 0, 19, 19}, {22, 5, 43, 14}, {21, 6, 23, 12}, 2},
        {"inside the grown margin of r1", {0, 0, 40, 9}, {100, 0, 140, 9}, {42, 2, 44, 6}, 1},
        {"outside both", {0, 0, 40, 9}, {100, 0, 140, 9}, {60, 30, 65, 35}, 0},
        {"half outside", {0, 0, 40, 9}, {100, 0, 140, 9}, {40, 12, 43, 17}, 0},
        {"tall as 1.5 heights", {0, 0, 40, 9}, {100, 0, 140, 9}, {5, 0, 8, 14}, 0},
        {"just under 1.5 heights", {0, 0, 40, 9}, {100, 0, 140, 9}, {5, 0, 8, 13}, 1},
        {"tall for r2 only", {0, 0, 40, 29}, {100, 0, 140, 9}, {105, 0, 108, 14}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        SpotFactory f(*store, 0);
        const auto ids = linkedSpots(f, {c.spot});
        makeChain(*store, 0, 0, ids[0]);
        const SplitResult r = split(*store, 0, c.r1, c.r2);
        EXPECT_EQ(r.count1, c.list == 1 ? 1 : 0);
        EXPECT_EQ(r.count2, c.list == 2 ? 1 : 0);
        if (c.list) {
            EXPECT_EQ((c.list == 1 ? r.list1 : r.list2)[0], ids[0]);
        }
    }
}

TEST(CContoursFieldsTest, SplitRelinksBothListsInWalkOrder) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    // Interleaved: the walk meets the two fields' spots alternately.
    const auto ids =
        linkedSpots(f, {{2, 2, 8, 8}, {52, 2, 58, 8}, {12, 2, 18, 8}, {62, 2, 68, 8}, {22, 2, 28, 8}});
    makeChain(*store, 0, 0, ids[0]);
    const SplitResult r = split(*store, 0, {0, 0, 30, 10}, {50, 0, 80, 10});
    ASSERT_EQ(r.count1, 3);
    ASSERT_EQ(r.count2, 2);
    EXPECT_EQ(std::vector<int>(r.list1.begin(), r.list1.begin() + 4),
              std::vector<int>({ids[0], ids[2], ids[4], -1}));
    EXPECT_EQ(std::vector<int>(r.list2.begin(), r.list2.begin() + 3), std::vector<int>({ids[1], ids[3], -1}));
    EXPECT_EQ(walk(*store, 0, ids[0]), std::vector<int>({ids[0], ids[2], ids[4]}));
    EXPECT_EQ(walk(*store, 0, ids[1]), std::vector<int>({ids[1], ids[3]}));
    EXPECT_EQ(f.spot(ids[0]).PrevInChain, -1);
    EXPECT_EQ(f.spot(ids[1]).PrevInChain, -1);
    EXPECT_EQ(f.spot(ids[4]).PrevInChain, ids[2]);
    EXPECT_EQ(store->pChains[0][0].nChars, 5); // the record is not touched

    // One rectangle without spots: the lists are filled, the links stay.
    auto store2 = makeStore();
    SpotFactory g(*store2, 0);
    const auto ids2 = linkedSpots(g, {{2, 2, 8, 8}, {12, 2, 18, 8}, {22, 2, 28, 8}});
    makeChain(*store2, 0, 0, ids2[0]);
    const SplitResult r2 = split(*store2, 0, {0, 0, 30, 10}, {50, 0, 80, 10});
    EXPECT_EQ(r2.count1, 3);
    EXPECT_EQ(r2.count2, 0);
    EXPECT_EQ(r2.list1[3], 999); // no end mark either
    EXPECT_EQ(walk(*store2, 0, ids2[0]), ids2);
}

TEST(CContoursFieldsTest, SplitStopsOnLoopsAndAtTheListCapacity) {
    {
        SCOPED_TRACE("loop through spots in neither list");
        auto store = makeStore();
        SpotFactory f(*store, 0);
        const auto ids = linkedSpots(f, {{2, 2, 8, 8}, {200, 200, 205, 205}, {300, 200, 305, 205}});
        makeChain(*store, 0, 0, ids[0]);
        f.spot(ids[2]).NextInChain = static_cast<INT16>(ids[1]); // 1 -> 2 -> 1 -> ...
        const SplitResult r = split(*store, 0, {0, 0, 30, 10}, {50, 0, 80, 10});
        EXPECT_EQ(r.count1, 1);
        EXPECT_EQ(r.count2, 0);
    }
    {
        SCOPED_TRACE("a loop back to a listed spot");
        auto store = makeStore();
        SpotFactory f(*store, 0);
        const auto ids = linkedSpots(f, {{2, 2, 8, 8}, {52, 2, 58, 8}});
        makeChain(*store, 0, 0, ids[0]);
        f.spot(ids[1]).NextInChain = static_cast<INT16>(ids[0]);
        const SplitResult r = split(*store, 0, {0, 0, 30, 10}, {50, 0, 80, 10});
        EXPECT_EQ(r.count1, 1);
        EXPECT_EQ(r.count2, 1);
        EXPECT_EQ(f.spot(ids[1]).NextInChain, -1);
    }
    {
        SCOPED_TRACE("more spots than the chain counts");
        auto store = makeStore();
        SpotFactory f(*store, 0);
        const auto ids = linkedSpots(f, {{2, 2, 8, 8}, {52, 2, 58, 8}, {12, 2, 18, 8}, {22, 2, 28, 8}});
        makeChain(*store, 0, 0, ids[0]);
        store->pChains[0][0].nChars = 2; // the lists have room for 2 spots and the end mark
        const SplitResult r = split(*store, 0, {0, 0, 30, 10}, {50, 0, 80, 10});
        EXPECT_EQ(r.count1, 2);
        EXPECT_EQ(r.count2, 1);
        EXPECT_EQ(r.list1[2], -1);
        EXPECT_EQ(walk(*store, 0, ids[0]), std::vector<int>({ids[0], ids[2]}));
    }
    {
        SCOPED_TRACE("bad arguments");
        auto store = makeStore();
        int l1[4], l2[4], c1 = 7, c2 = 7;
        store->Split_Chain_2_Fields(5, 0, {0, 0, 1, 1}, {2, 2, 3, 3}, l1, l2, c1, c2);
        EXPECT_EQ(c1 + c2, 0);
        c1 = c2 = 7;
        store->Split_Chain_2_Fields(0, 5000, {0, 0, 1, 1}, {2, 2, 3, 3}, l1, l2, c1, c2);
        EXPECT_EQ(c1 + c2, 0);
        store->Split_Chain_2_Fields(0, 0, {0, 0, 1, 1}, {2, 2, 3, 3}, nullptr, l2, c1, c2);
    }
}

namespace {

// 12 glyphs 10 x 20 at a pitch of 12; glyph i has top tops[i].
std::vector<Box> glyphsWithTops(const std::vector<int>& tops) {
    std::vector<Box> out;
    for (size_t i = 0; i < tops.size(); ++i) {
        const int x = 20 + 12 * static_cast<int>(i);
        out.push_back({x, tops[i], x + 9, tops[i] + 19});
    }
    return out;
}

} // namespace

TEST(CContoursFieldsTest, NonLinearChainsAreCutAtJumpsAndBends) {
    struct Case {
        const char* name;
        std::vector<int> tops;
        int firstOfNew; // index of the glyph that starts the new chain, -1 for no cut
    };
    const Case cases[] = {
        {"straight", {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, -1},
        {"vertical jump", {100, 100, 100, 100, 100, 100, 140, 140, 140, 140, 140, 140}, 6},
        // Bending up after glyph 5: the part after it strays from the flat text slope.
        {"bend after", {100, 100, 100, 100, 100, 100, 92, 84, 76, 68, 60, 52}, 6},
        // Rising into glyph 5 and flat after: the part before strays, the cut moves one glyph back.
        {"bend before", {140, 132, 124, 116, 108, 100, 100, 100, 100, 100, 100, 100}, 5},
        // A gentle bend stays one line: its anchors three glyphs away agree within a glyph height.
        {"gentle bend", {100, 100, 100, 100, 100, 100, 94, 88, 82, 76, 70, 64}, -1},
        {"too few characters", {100, 100, 100, 100, 100, 140, 140, 140, 140}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        store->m_AvSlope = 0;
        SpotFactory f(*store, 0);
        const auto ids = linkedSpots(f, glyphsWithTops(c.tops));
        makeChain(*store, 0, 0, ids[0]);
        ASSERT_EQ(store->pChains[0][0].nChars, static_cast<int>(c.tops.size()));
        store->SplitNonLinearChains_New();
        if (c.firstOfNew < 0) {
            EXPECT_EQ(store->nChains[0], 1);
            EXPECT_EQ(walk(*store, 0, ids[0]), ids);
            continue;
        }
        ASSERT_EQ(store->nChains[0], 2);
        const CHAIN_INFO& added = store->pChains[0][1];
        EXPECT_EQ(added.FirstSpot, ids[size_t(c.firstOfNew)]);
        EXPECT_EQ(added.Stat, kChainValid);
        EXPECT_EQ(added.ColorClass, -1);
        EXPECT_EQ(added.nChars, static_cast<int>(ids.size()) - c.firstOfNew);
        EXPECT_EQ(store->pChains[0][0].nChars, c.firstOfNew);
        EXPECT_EQ(f.spot(ids[size_t(c.firstOfNew) - 1]).NextInChain, -1);
        EXPECT_EQ(f.spot(ids[size_t(c.firstOfNew)]).PrevInChain, -1);
    }
}

TEST(CContoursFieldsTest, NoCutWithoutAFreeChainRecord) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const auto ids =
        linkedSpots(f, glyphsWithTops({100, 100, 100, 100, 100, 100, 140, 140, 140, 140, 140, 140}));
    makeChain(*store, 0, 0, ids[0]);
    store->nChains[0] = store->maxChainIdx[0]; // the last record is never handed out
    store->SplitNonLinearChains_New();
    EXPECT_EQ(store->nChains[0], store->maxChainIdx[0]);
    EXPECT_EQ(walk(*store, 0, ids[0]), ids);
}

TEST(CContoursFieldsTest, TwoSegmentChainsAreTracedOnly) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    std::vector<int> tops(24, 100);
    for (size_t i = 12; i < tops.size(); ++i)
        tops[i] = 160;
    std::vector<Box> boxes;
    for (size_t i = 0; i < tops.size(); ++i) {
        const int x = 20 + 12 * static_cast<int>(i);
        boxes.push_back({x, tops[i], x + 9, tops[i] + 19});
    }
    const auto ids = linkedSpots(f, boxes);
    makeChain(*store, 0, 0, ids[0]);
    const auto straight = linkedSpots(f, glyphLine(20, 400, 24, 10, 20, 12));
    makeChain(*store, 0, 1, straight[0]);
    const CHAIN_INFO before = store->pChains[0][0];
    TraceCapture trace;
    store->Separate_NonLinear_Fields();
    const CHAIN_INFO& r = store->pChains[0][0];
    char expected[64];
    snprintf(expected, sizeof expected, " [%3d, %3d, %3d, %3d] bufN=0\n", r.Left, r.Top, r.Right, r.Bottom);
    EXPECT_TRUE(trace.contains(expected)) << trace.text();
    EXPECT_FALSE(trace.contains("400, ")) << trace.text();
    EXPECT_EQ(std::memcmp(&before, &store->pChains[0][0], sizeof before), 0);
}

namespace {

// A flat chain record with outer and mode lines at the given heights.
void flatChain(CContours& store, int b, int c, int left, int right, float top, float topMode, float botMode,
               float bottom, int chars = 5) {
    CHAIN_INFO& r = store.pChains[b][c];
    std::memset(&r, 0, sizeof r);
    r.Stat = kChainValid;
    r.nChars = static_cast<INT16>(chars);
    r.Left = static_cast<INT16>(left), r.Right = static_cast<INT16>(right);
    r.CenterX = (left + right) * 0.5f;
    r.TopIntercept = r.TopYAtCenter = top;
    r.TopInterceptMode = r.TopModeYAtCenter = topMode;
    r.BotInterceptMode = r.BotModeYAtCenter = botMode;
    r.BotIntercept = r.BotYAtCenter = bottom;
    r.LTRB[0] = r.LTRB[2] = static_cast<INT16>(top);
    r.LTRB[1] = r.LTRB[3] = static_cast<INT16>(bottom);
    store.nChains[b] = std::max(store.nChains[b], c + 1);
}

} // namespace

TEST(CContoursFieldsTest, OuterLinesArePulledBackFromANeighbour) {
    {
        SCOPED_TRACE("bottom line over the chain below, in another plane");
        auto store = makeStore();
        flatChain(*store, 0, 0, 0, 100, 100, 100, 120, 150);
        flatChain(*store, 1, 0, 0, 100, 130, 130, 150, 150);
        store->FixOverlapHorizontalChains();
        const CHAIN_INFO& c = store->pChains[0][0];
        EXPECT_FLOAT_EQ(c.BotIntercept, 130.0f);
        EXPECT_FLOAT_EQ(c.BotYAtCenter, 130.0f);
        EXPECT_EQ(c.LTRB[1], 130);
        EXPECT_EQ(c.LTRB[3], 130);
        EXPECT_FLOAT_EQ(c.TopIntercept, 100.0f);
        EXPECT_FLOAT_EQ(store->pChains[1][0].TopIntercept, 130.0f);
    }
    {
        SCOPED_TRACE("top line over the chain above");
        auto store = makeStore();
        flatChain(*store, 0, 0, 0, 100, 80, 120, 140, 140);
        flatChain(*store, 0, 1, 0, 100, 80, 80, 100, 100);
        store->FixOverlapHorizontalChains();
        const CHAIN_INFO& c = store->pChains[0][0];
        EXPECT_FLOAT_EQ(c.TopIntercept, 100.0f);
        EXPECT_FLOAT_EQ(c.TopYAtCenter, 100.0f);
        EXPECT_EQ(c.LTRB[0], 100);
        EXPECT_EQ(c.LTRB[2], 100);
        EXPECT_FLOAT_EQ(c.BotIntercept, 140.0f);
    }
    {
        SCOPED_TRACE("outer line inside the mode line, and chains left alone");
        auto store = makeStore();
        flatChain(*store, 0, 0, 0, 100, 104, 100, 120, 150);      // outer top 4 below the mode top
        flatChain(*store, 0, 1, 200, 300, 100, 100, 120, 150, 4); // too few characters
        flatChain(*store, 0, 2, 200, 300, 130, 130, 150, 150);    // below chain 1
        flatChain(*store, 0, 3, 400, 500, 100, 100, 120, 150);    // nothing beside it
        store->FixOverlapHorizontalChains();
        EXPECT_EQ(store->pChains[0][0].Stat, kChainSloped);
        EXPECT_FLOAT_EQ(store->pChains[0][1].BotIntercept, 150.0f);
        EXPECT_FLOAT_EQ(store->pChains[0][3].BotIntercept, 150.0f);
    }
}
