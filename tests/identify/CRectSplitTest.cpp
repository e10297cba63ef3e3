// CRectSplit: the disjoint pieces of a union of rectangles against a bitmap of the same rectangles, its
// capacity, and the mean of the upper values.
#include "CRectSplit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 64;

struct Box {
    int l, t, r, b;
};

} // namespace

TEST(CRectSplitTest, PiecesAreDisjointAndCoverExactlyTheUnion) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> coord(0, kSide - 1);
    std::uniform_int_distribution<int> count(1, 40);
    CRectSplit set(200);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        set.Clear();
        std::vector<int> want(kSide * kSide, 0);
        const int n = count(rng);
        int minLeft = 100000, maxRight = 0;
        for (int k = 0; k < n; ++k) {
            int x0 = coord(rng), x1 = coord(rng), y0 = coord(rng), y1 = coord(rng);
            const Box box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
            set.Add(0, box.l, box.t, box.r, box.b, static_cast<float>(k));
            minLeft = std::min(minLeft, box.l);
            maxRight = std::max(maxRight, box.r);
            for (int y = box.t; y <= box.b; ++y)
                for (int x = box.l; x <= box.r; ++x)
                    want[y * kSide + x] = 1;
        }
        ASSERT_LT(set.Count(), set.Capacity()) << "the trial must not fill the set";
        std::vector<int> got(kSide * kSide, 0);
        for (int i = 0; i < set.Count(); ++i) {
            const CRectSplit::Piece& p = set.At(i);
            for (int y = p.top; y <= p.bottom; ++y)
                for (int x = p.left; x <= p.right; ++x)
                    ++got[y * kSide + x];
        }
        long long area = 0;
        for (int i = 0; i < kSide * kSide; ++i) {
            ASSERT_EQ(got[i], want[i]) << "pixel " << i % kSide << ", " << i / kSide;
            area += want[i];
        }
        EXPECT_EQ(set.UnionArea(), area);
        EXPECT_EQ(set.SmallestLeft(), minLeft);
        EXPECT_EQ(set.LargestRight(), maxRight);
    }
}

TEST(CRectSplitTest, AFullSetDropsWhatFindsNoRoom) {
    CRectSplit set(200);
    set.Clear();
    for (int k = 0; k < 201; ++k)
        set.Add(0, 3 * k, 0, 3 * k + 1, 1, 1.0f); // 2 x 2, apart
    EXPECT_EQ(set.Count(), 200);
    EXPECT_EQ(set.UnionArea(), 200 * 4);
    // A rectangle over the first two pieces finds no room for its parts between them either.
    set.Add(0, 0, 0, 4, 1, 1.0f);
    EXPECT_EQ(set.Count(), 200);
    EXPECT_EQ(set.UnionArea(), 200 * 4);
    set.Clear();
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(set.UnionArea(), 0);
    EXPECT_EQ(set.SmallestLeft(), 100000);
    EXPECT_EQ(set.LargestRight(), 0);
}

TEST(CRectSplitTest, MeanOfTheUpperValues) {
    struct Case {
        const char* name;
        std::vector<float> values; // one 1 x 1 rectangle each, apart
        float mean;
    };
    const Case cases[] = {
        {"empty set", {}, 0.0f},
        {"one value", {42.0f}, 42.0f},
        {"all equal", {7.0f, 7.0f, 7.0f}, 7.0f},
        {"values at and above the middle of 10 and 100", {10.0f, 20.0f, 55.0f, 90.0f, 100.0f}, 245.0f / 3.0f},
    };
    CRectSplit set(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.Clear();
        for (size_t k = 0; k < c.values.size(); ++k)
            set.Add(0, 2 * static_cast<int>(k), 0, 2 * static_cast<int>(k), 0, c.values[k]);
        EXPECT_FLOAT_EQ(set.MeanOfUpperValues(), c.mean);
    }
    // Where a later rectangle overlaps an earlier one the earlier keeps its value: the strong line covers
    // only what the weak one left, one piece of 100 and the weak piece of 10 remain.
    set.Clear();
    set.Add(0, 0, 0, 9, 9, 10.0f);
    set.Add(0, 0, 0, 9, 19, 100.0f);
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(set.UnionArea(), 200);
    EXPECT_FLOAT_EQ(set.MeanOfUpperValues(), 100.0f);
}
