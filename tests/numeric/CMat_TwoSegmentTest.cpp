// Line levels and the two-segment test on character chains drawn in code.
#include "CMat.h"

#include "Trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace {

CVector<float> vec(const std::vector<float>& values) {
    CVector<float> v;
    for (float x : values)
        v.Add(x);
    return v;
}

struct TraceCapture {
    std::vector<std::string> lines;
    QuindleTraceSink old;
    TraceCapture() {
        old = SetTraceSink(
            [](const char* text, void* ctx) { static_cast<TraceCapture*>(ctx)->lines.emplace_back(text); },
            this);
    }
    ~TraceCapture() { SetTraceSink(old, nullptr); }
};

// A chain of n characters 15 px apart; the first half has box (top0, bottom0), the rest (top1, bottom1).
struct Chain {
    CVector<float> x, top, bottom;
    Chain(int n, float top0, float bottom0, float top1, float bottom1) {
        for (int i = 0; i < n; ++i) {
            const bool second = i >= n / 2;
            x.Add(10.0f + 15.0f * i);
            top.Add(second ? top1 : top0);
            bottom.Add(second ? bottom1 : bottom0);
        }
    }
};

} // namespace

TEST(CMatTwoSegmentTest, LevelsOfOneHeight) {
    CMat mat;
    for (bool second : {false, true}) {
        for (float h : {0.0f, 37.0f, 10000.0f}) {
            SCOPED_TRACE(::testing::Message() << "second " << second << " h " << h);
            float levels[4] = {-1, -1, -1, -1};
            int counts[4] = {-1, -1, -1, -1};
            ASSERT_EQ(mat.FindLineLevels(vec({1, 5, 9, 30}), vec({h, h, h, h}), 0.0f, 12.0f, levels, counts,
                                         second),
                      2);
            EXPECT_EQ(levels[0], h + 1);
            EXPECT_EQ(levels[1], h + 1);
            EXPECT_EQ(counts[0], 4);
            EXPECT_EQ(counts[1], 4);
        }
    }
    float levels[4] = {-1, -1, -1, -1};
    int counts[4] = {-1, -1, -1, -1};
    EXPECT_EQ(mat.FindLineLevels(vec({3}), vec({8}), 0.0f, 0.0f, levels, counts, false), 0);
    EXPECT_EQ(levels[0], 0.0f);
    EXPECT_EQ(levels[1], 0.0f);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 0);
}

TEST(CMatTwoSegmentTest, LevelsFollowTheSlopeAndNeedTwoPoints) {
    CMat mat;
    struct Case {
        const char* name;
        std::vector<float> x, y;
        float slope, x0;
        bool second;
        float level0, level1;
        int count0, count1;
    };
    const Case cases[] = {
        // Heights 10 (x5) and 20 (x4), both peaks kept; bin k is height lo + k, lo = 10.
        {"two levels",
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {10, 10, 10, 10, 10, 20, 20, 20, 20},
         0,
         0,
         false,
         11,
         21,
         5,
         4},
        // A lone point at 30 is no level: the bottom side falls back to the top bin.
        {"single point ignored", {0, 1, 2, 3}, {10, 10, 10, 30}, 0, 0, false, 11, 31, 3, 1},
        // The top side with one peak above bin 1 moves it to entry 1 and takes bin 1 as entry 0.
        {"top side moves the peak", {0, 1, 2, 3}, {5, 20, 20, 20}, 0, 0, true, 6, 21, 1, 3},
        // Points on y = 100 + 0.1 x meet at x0 = 50 at height 105.
        {"moved along the slope",
         {0, 20, 40, 60, 80, 100},
         {100, 102, 104, 106, 108, 110},
         0.1f,
         50,
         false,
         106,
         106,
         6,
         6},
        // Three peaks, the strongest in the middle: bottoms take the strongest and the last.
        {"three peaks, bottom side",
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {10, 10, 20, 20, 20, 20, 30, 30, 40},
         0,
         0,
         false,
         21,
         31,
         4,
         2},
        // ... the top side keeps the first and takes the strongest as entry 1.
        {"three peaks, top side",
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {10, 10, 20, 20, 20, 20, 30, 30, 40},
         0,
         0,
         true,
         11,
         21,
         2,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float levels[4];
        int counts[4];
        ASSERT_EQ(mat.FindLineLevels(vec(c.x), vec(c.y), c.slope, c.x0, levels, counts, c.second), 2);
        EXPECT_NEAR(levels[0], c.level0, 1e-3);
        EXPECT_NEAR(levels[1], c.level1, 1e-3);
        EXPECT_EQ(counts[0], c.count0);
        EXPECT_EQ(counts[1], c.count1);
    }
}

TEST(CMatTwoSegmentTest, LevelsSurviveFarOutliersAndBadSlopes) {
    CMat mat;
    float levels[4];
    int counts[4];
    // One point a million pixels away spans a million bins; the levels are those of the rest.
    ASSERT_EQ(
        mat.FindLineLevels(vec({0, 1, 2, 3, 4}), vec({10, 10, 10, 20, 1e6f}), 0, 0, levels, counts, true), 2);
    EXPECT_EQ(levels[0], 11.0f);
    EXPECT_EQ(counts[0], 3);
    // An infinite slope leaves no finite height: no levels.
    EXPECT_EQ(mat.FindLineLevels(vec({0, 1, 2}), vec({1, 2, 3}), INFINITY, 5, levels, counts, false), 0);
    EXPECT_EQ(mat.FindLineLevels(vec({0, 1, 2}), vec({1, 2, 3}), NAN, 5, levels, counts, false), 0);
}

TEST(CMatTwoSegmentTest, DoubleSegmentVerdicts) {
    struct Case {
        const char* name;
        float top0, bottom0, top1, bottom1;
        bool split;
    };
    const Case cases[] = {
        {"one line", 0, 20, 0, 20, false},
        {"slightly shifted", 0, 20, 2, 22, false},
        {"second line lower", 0, 20, 15, 35, true},
        {"small print beside tall print", 0, 30, 20, 30, true},
        {"half height sharing the band", 0, 20, 5, 15, false},
    };
    CMat mat;
    const int debug = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(20, c.top0, c.bottom0, c.top1, c.bottom1);
        TraceCapture trace;
        EXPECT_EQ(mat.IsDoubleSegmentLine(chain.x, chain.top, chain.bottom, 20, &debug), c.split);
        EXPECT_EQ(trace.lines.size(), c.split ? 5u : 0u);
        if (c.split) {
            EXPECT_EQ(trace.lines[0].rfind("!!!!  Double Segment Line !!!!!! -> (cmnHp:", 0), 0u);
        }
    }
}

TEST(CMatTwoSegmentTest, DebugTracesEveryFirstPartPair) {
    CMat mat;
    Chain chain(20, 0, 20, 15, 35); // m = 8: 28 pairs per part
    TraceCapture trace;
    const int debug = 1;
    ASSERT_TRUE(mat.IsDoubleSegmentLine(chain.x, chain.top, chain.bottom, 20, &debug));
    ASSERT_EQ(trace.lines.size(), 28u + 5u);
    EXPECT_EQ(trace.lines[0], "dx=  15.0, y1=     0, y2=   0.0\n");
    EXPECT_EQ(trace.lines[28].rfind("!!!!  Double Segment Line", 0), 0u);
    // Then the top and bottom levels, two lines each.
    const std::regex levelLine(R"(L: *-?[0-9]+\.[0-9],[ 0-9]{3}  \| R: *-?[0-9]+\.[0-9],[ 0-9]{3}\n)");
    for (size_t i = 29; i < 33; ++i)
        EXPECT_TRUE(std::regex_match(trace.lines[i], levelLine)) << trace.lines[i];
}

TEST(CMatTwoSegmentTest, ShortChainsAreNoDoubleSegment) {
    CMat mat;
    Chain chain(7, 0, 20, 15, 35);
    EXPECT_FALSE(mat.IsDoubleSegmentLine(chain.x, chain.top, chain.bottom, 7, nullptr));
    // n beyond the vectors is refused rather than read past their ends.
    Chain longer(20, 0, 20, 15, 35);
    EXPECT_FALSE(mat.IsDoubleSegmentLine(longer.x, longer.top, longer.bottom, 25, nullptr));
}
