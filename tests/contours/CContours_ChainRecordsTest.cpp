// The spot list: chains walked through their links (loops cut, long chains capped, bad links ended),
// and the area filter that marks small marks beside much larger spots.
#include "CContours.h"

#include "contours/ChainLocFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace chainloc_fixtures;

namespace {

// n spots in a row, 10 x 20 each, linked left to right.
std::vector<int> linkedRow(SpotFactory& f, int n) {
    std::vector<int> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(
            f.rect(10 + 12 * (i % 300), 10 + 30 * (i / 300), 20 + 12 * (i % 300), 30 + 30 * (i / 300)));
    for (int i = 0; i + 1 < n; ++i)
        f.spot(ids[i]).NextInChain = static_cast<INT16>(ids[i + 1]);
    return ids;
}

std::vector<int> listed() {
    return std::vector<int>(g_chainSpotList.ids, g_chainSpotList.ids + g_chainSpotList.count);
}

TEST(CContoursChainRecordsTest, SpotListFollowsLinksAndFillsBackLinks) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const std::vector<int> ids = linkedRow(f, 4);
    f.spot(ids[2]).PrevInChain = 77; // an existing back link is kept
    store->FillSpotsList(store->pSpots[0], ids[0]);
    EXPECT_EQ(listed(), ids);
    EXPECT_EQ(g_chainSpotList.areas[0], 11 * 21);
    EXPECT_EQ(f.spot(ids[0]).PrevInChain, -1);
    EXPECT_EQ(f.spot(ids[1]).PrevInChain, ids[0]);
    EXPECT_EQ(f.spot(ids[2]).PrevInChain, 77);
    EXPECT_EQ(f.spot(ids[3]).PrevInChain, ids[2]);
}

TEST(CContoursChainRecordsTest, SpotListCutsLoopsAndCapsLongChains) {
    struct Case {
        const char* name;
        int spots;
        int loopTo; // the last spot links back to this one (-1: no loop)
        int expected;
    };
    const Case cases[] = {
        {"loop to the first", 3, 0, 3},
        {"loop into the middle", 5, 2, 5},
        {"self link", 1, 0, 1},
        {"300 spots", 300, -1, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        SpotFactory f(*store, 0);
        const std::vector<int> ids = linkedRow(f, c.spots);
        if (c.loopTo >= 0)
            f.spot(ids.back()).NextInChain = static_cast<INT16>(ids[c.loopTo]);
        store->FillSpotsList(store->pSpots[0], ids[0]);
        ASSERT_EQ(g_chainSpotList.count, c.expected);
        EXPECT_EQ(listed(), std::vector<int>(ids.begin(), ids.begin() + c.expected));
        if (c.loopTo >= 0) {
            EXPECT_EQ(f.spot(ids.back()).NextInChain, -1) << "the loop is cut";
        }
    }
}

TEST(CContoursChainRecordsTest, SpotListEndsAtBadLinksAndBadStarts) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const std::vector<int> ids = linkedRow(f, 3);
    f.spot(ids[1]).NextInChain = 3000; // beyond the buffer's spots
    store->FillSpotsList(store->pSpots[0], ids[0]);
    EXPECT_EQ(g_chainSpotList.count, 2);
    for (int first : {-1, 3, 32000}) {
        store->FillSpotsList(store->pSpots[0], first);
        EXPECT_EQ(g_chainSpotList.count, 0);
    }
    store->FillSpotsList(nullptr, 0);
    EXPECT_EQ(g_chainSpotList.count, 0);
}

TEST(CContoursChainRecordsTest, AreaRunsEndAfterThreeLargeAreas) {
    auto store = makeStore();
    struct Case {
        const char* name;
        std::vector<int> areas;
        int i, direction;
        int sum, count;
    };
    const Case cases[] = {
        {"upward, all alike", {10, 10, 12, 14, 9}, 0, 1, 45, 4},
        {"upward, two large then alike", {10, 50, 50, 11, 12}, 0, 1, 23, 2},
        {"upward, three large end the walk", {10, 50, 50, 50, 11}, 0, 1, 0, 0},
        {"downward", {7, 8, 9, 40, 10}, 4, 0, 24, 3},
        {"twice the reference still counts", {10, 20, 21}, 0, 1, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> a = c.areas;
        int sum = 0, count = 0;
        store->CountSameSpotsArea(a.data(), static_cast<int>(a.size()), c.i, c.direction, sum, count);
        EXPECT_EQ(sum, c.sum);
        EXPECT_EQ(count, c.count);
    }
}

TEST(CContoursChainRecordsTest, AreaFilterMarksSmallMarksBesideLargeSpots) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    // A large letter, a mark above its level (a 16th of its area or less), four letters of about the
    // mark's size; then a tiny mark low beside the last.
    const int big = f.rect(10, 10, 70, 70);  // 61 x 61 = 3721
    const int above = f.rect(72, 5, 81, 14); // 10 x 10 = 100, centre above the big one's
    const int s1 = f.rect(84, 56, 93, 70);   // 10 x 15 = 150
    const int s2 = f.rect(96, 56, 105, 70);
    const int s3 = f.rect(108, 56, 117, 70);
    const int s4 = f.rect(120, 56, 129, 70);
    const int below = f.rect(131, 72, 131, 72); // 1 x 1 beside s4, lower
    std::vector<int> ids = {big, above, s1, s2, s3, s4, below};
    std::vector<int> areas;
    for (int id : ids) {
        const SPOT_INFO& s = f.spot(id);
        areas.push_back((s.Right - s.Left + 1) * (s.Bottom - s.Top + 1));
    }
    int avg = -1;
    bool found = false;
    store->FilterSpotsListByArea(store->pSpots[0], ids.data(), areas.data(), 7, avg, found);
    EXPECT_EQ(f.spot(above).Kind, kSpotMarkAbove);
    EXPECT_EQ(f.spot(below).Kind, kSpotMarkBelow);
    for (int id : {big, s1, s2, s3, s4})
        EXPECT_EQ(f.spot(id).Kind, 0);
    // The walk away from the big letter counts every area up to twice the mark's: the four letters
    // and the tiny mark.
    EXPECT_TRUE(found);
    EXPECT_EQ(avg, (4 * 150 + 1) / 5);
}

TEST(CContoursChainRecordsTest, AreaFilterLeavesSimilarAreasAlone) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    std::vector<int> ids, areas = {100, 400, 1600, 400, 100, 25};
    for (int i = 0; i < 6; ++i)
        ids.push_back(f.rect(10 * i, 0, 10 * i + 5, 5));
    int avg = -1;
    bool found = true;
    store->FilterSpotsListByArea(store->pSpots[0], ids.data(), areas.data(), 6, avg, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(avg, 0);
    for (int id : ids)
        EXPECT_EQ(f.spot(id).Kind, 0);
}

} // namespace
