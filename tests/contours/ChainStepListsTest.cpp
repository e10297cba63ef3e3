// The step lists of the min/max search against a plain reading of their rule, on every SIMD target:
// random coordinate arrays with long flat runs, repeated values, values that are not numbers and lengths
// around the vector widths, open (first step from the array's first value) and closed (from a given one).
#include "contours/ChainStepLists.h"

#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Lists {
    std::vector<int> moving, ends, starts;
};

// The rule step by step: a step that is not flat is listed; a listed step whose direction differs from
// the one listed before it turns.
Lists reference(const std::vector<float>& v, int first, int last, float prev) {
    Lists r;
    for (int k = first; k <= last; ++k) {
        const float from = k == first ? prev : v[static_cast<size_t>(k - 1)];
        const float now = v[static_cast<size_t>(k)];
        if (now > from)
            r.moving.push_back(2 * k);
        else if (now < from)
            r.moving.push_back(2 * k + 1);
    }
    for (size_t j = 1; j < r.moving.size(); ++j)
        if ((r.moving[j] & 1) != (r.moving[j - 1] & 1)) {
            r.ends.push_back(r.moving[j]);
            r.starts.push_back(r.moving[j - 1] / 2);
        }
    return r;
}

Lists listed(const std::vector<float>& v, int first, int last, float prev) {
    const size_t room = v.size() + quindle::simd::kStepListSlack;
    std::vector<int> moving(room), ends(room), starts(room);
    const int nMoving = quindle::simd::listMovingSteps(v.data(), first, last, prev, moving.data());
    const int found = quindle::simd::listTurns(moving.data(), nMoving, ends.data(), starts.data());
    Lists r;
    r.moving.assign(moving.begin(), moving.begin() + nMoving);
    r.ends.assign(ends.begin(), ends.begin() + found);
    r.starts.assign(starts.begin(), starts.begin() + found);
    return r;
}

TEST(ChainStepListsTest, ListsEqualThePlainRuleOnEveryTarget) {
    simd_targets::forEachSimdTarget([&] {
        std::mt19937 rng(76);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        int turns = 0;
        for (int trial = 0; trial < 600; ++trial) {
            const int n = 2 + trial % 70;
            std::vector<float> v(static_cast<size_t>(n));
            // Walks of small steps with flat runs (a smoothed staircase), now and then a value that is not
            // a number or a large jump.
            float at = 100.0f;
            for (float& x : v) {
                const unsigned r = rng() % 16;
                if (r < 6)
                    at += 0.25f * static_cast<float>(rng() % 3);
                else if (r < 11)
                    at -= 0.25f * static_cast<float>(rng() % 3);
                else if (r == 11)
                    at += 40.0f;
                x = r == 12 && trial % 3 == 0 ? nan : at;
            }
            const bool closed = trial % 2 == 0;
            const int first = closed ? 0 : 1;
            const int last = closed ? n - 1 : n - 2;
            const float prev = closed ? v.back() : v.front();
            SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << n << " values");
            const Lists want = reference(v, first, last, prev), got = listed(v, first, last, prev);
            EXPECT_EQ(got.moving, want.moving);
            EXPECT_EQ(got.ends, want.ends);
            EXPECT_EQ(got.starts, want.starts);
            turns += static_cast<int>(want.ends.size());
        }
        // The yardstick: the arrays turned often enough for the lists to mean something.
        EXPECT_GT(turns, 3000);
    });
}

TEST(ChainStepListsTest, EmptyAndFlatArraysListNothing) {
    simd_targets::forEachSimdTarget([&] {
        const std::vector<float> flat(40, 3.0f);
        const Lists f = listed(flat, 1, 38, 3.0f);
        EXPECT_TRUE(f.moving.empty());
        EXPECT_TRUE(f.ends.empty());
        const Lists none = listed(flat, 5, 4, 0.0f);
        EXPECT_TRUE(none.moving.empty());
        // One step up from the given value, then flat: one entry, no turn.
        const Lists one = listed(flat, 0, 39, 2.0f);
        EXPECT_EQ(one.moving, std::vector<int>{0});
        EXPECT_TRUE(one.ends.empty());
    });
}

} // namespace
