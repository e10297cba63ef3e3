// Hills and valleys of profiles: the flat extremes and their slopes, depths, cancellation of shallow
// extremes, the derivative extremes, profiles read with a negative step, and copying the object.
#include "CHills_Detection.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace fixtures;

namespace {

// Records prefilled with a pattern, so that fields an analyser must not write can be checked.
constexpr int32_t kUnset = 0x5A5A5A5A;
constexpr float kUnsetF = -1234.5f;

std::vector<ST_HILL_VALLY> freshRecords(size_t n) {
    ST_HILL_VALLY r;
    r.first = r.last = r.line = r.level = r.depth = r.gradPos = r.nextGradPos = r.kind = r.spare = kUnset;
    r.fLevel = r.fDepth = r.grad = r.nextGrad = kUnsetF;
    return std::vector<ST_HILL_VALLY>(n, r);
}

template <typename T> int fill(std::vector<T> p, std::vector<ST_HILL_VALLY>& out, int line = 7) {
    CHills_Detection hills(16, 1);
    out = freshRecords(p.size() + 1);
    return hills.FillHillsVallys(p.data(), line, out.data(), 1, static_cast<int>(p.size()));
}

// Twelve times the steepest mean slope over one to four samples ending at i, in the direction of the
// step at i (the rule the analyser applies, written out per span).
int slopeAt(const std::vector<int>& p, int i) {
    int g = 12 * (p[i] - p[i - 1]);
    const int mult[] = {0, 0, 6, 4, 3};
    for (int span = 2; span <= 4 && span <= i; ++span) {
        const int s = mult[span] * (p[i] - p[i - span]);
        g = g > 0 ? std::max(g, s) : std::min(g, s);
    }
    return g;
}

// The steepest slope over the steps of samples from..to (inclusive) and its first position.
std::pair<int, int> steepest(const std::vector<int>& p, int from, int to, bool rising) {
    int best = 0, pos = -1;
    for (int i = std::max(from, 1); i <= to; ++i) {
        if (p[i] == p[i - 1])
            continue;
        const int g = slopeAt(p, i);
        if (pos < 0 || (rising ? g > best : g < best)) {
            best = g;
            pos = i;
        }
    }
    return {best, pos};
}

} // namespace

TEST(CHillsDetectionTest, SmallDrawnProfiles) {
    std::vector<ST_HILL_VALLY> r;
    // 1 2 3 3 2 1 2 2: a plateau hill and a one-sample valley.
    ASSERT_EQ(fill<unsigned char>({1, 2, 3, 3, 2, 1, 2, 2}, r), 2);
    EXPECT_EQ(r[0].kind, 3);
    EXPECT_EQ(r[0].first, 2);
    EXPECT_EQ(r[0].last, 3);
    EXPECT_EQ(r[0].level, 3);
    EXPECT_EQ(r[0].line, 7);
    EXPECT_FLOAT_EQ(r[0].grad, 6.0f);
    EXPECT_EQ(r[0].gradPos, 1);
    EXPECT_FLOAT_EQ(r[0].nextGrad, -6.0f);
    EXPECT_EQ(r[0].nextGradPos, 4);
    EXPECT_EQ(r[0].depth, kUnset) << "the byte analyser writes depth for valleys only";
    EXPECT_EQ(r[1].kind, 4);
    EXPECT_EQ(r[1].first, 5);
    EXPECT_EQ(r[1].last, 5);
    EXPECT_EQ(r[1].level, 1);
    EXPECT_FLOAT_EQ(r[1].grad, -6.0f);
    EXPECT_EQ(r[1].gradPos, 4);
    EXPECT_FLOAT_EQ(r[1].nextGrad, 6.0f);
    EXPECT_EQ(r[1].nextGradPos, 6);
    EXPECT_EQ(r[1].depth, 1); // min(3 - 1, 2 - 1)
    for (const auto& rec : {r[0], r[1]}) {
        EXPECT_EQ(rec.fLevel, kUnsetF);
        EXPECT_EQ(rec.fDepth, kUnsetF);
        EXPECT_EQ(rec.spare, kUnset);
    }

    // Without its last sample the rise after the valley lies at the last sample, never examined: one
    // record, whose links and depth the byte analyser leaves alone.
    ASSERT_EQ(fill<unsigned char>({1, 2, 3, 3, 2, 1, 2}, r), 1);
    EXPECT_EQ(r[0].kind, 3);
    EXPECT_EQ(r[0].nextGrad, kUnsetF);
    EXPECT_EQ(r[0].nextGradPos, kUnset);
    EXPECT_EQ(r[0].depth, kUnset);

    struct Case {
        const char* name;
        std::vector<unsigned char> p;
        int count;
    };
    const Case none[] = {
        {"strictly rising", {1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {"constant", {5, 5, 5, 5, 5}, 0},
        {"three samples: only sample 1 examined", {1, 9, 1}, 0},
        {"two samples", {1, 9}, 0},
        {"one sample", {4}, 0},
        {"empty", {}, 0},
        {"a valley at the very start has no record of its start", {1, 5, 9, 5, 1, 1}, 1},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.name);
        CHills_Detection hills(4, 1);
        auto out = freshRecords(c.p.size() + 1);
        EXPECT_EQ(hills.FillHillsVallys(const_cast<unsigned char*>(c.p.data()), 0, out.data(), 1,
                                        static_cast<int>(c.p.size())),
                  c.count);
        EXPECT_EQ(out[static_cast<size_t>(c.count)].first, kUnset) << "nothing written past the records";
    }
}

TEST(CHillsDetectionTest, IntAndFloatProfilesGiveEveryRecordADepth) {
    std::vector<ST_HILL_VALLY> r;
    // 0 10 4 8 8 1 3 3: hill 10, valley 4, hill 8 8, valley 1; last examined sample is 3.
    ASSERT_EQ(fill<int>({0, 10, 4, 8, 8, 1, 3, 3}, r), 4);
    const int depths[] = {6, 4, 4, 2}; // |0-10| vs |4-10|, |10-4| vs |8-4|, |4-8| vs |1-8|, |8-1| vs |3-1|
    const int kinds[] = {3, 4, 3, 4};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r[k].kind, kinds[k]) << k;
        EXPECT_EQ(r[k].depth, depths[k]) << k;
        EXPECT_EQ(r[k].fDepth, kUnsetF);
    }

    ASSERT_EQ(fill<float>({0.f, 1.f, 0.4f, 0.8f, 0.8f, 0.1f, 0.3f, 0.3f}, r), 4);
    const float fDepths[] = {0.6f, 0.4f, 0.4f, 0.2f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r[k].kind, kinds[k]) << k;
        EXPECT_NEAR(r[k].fDepth, fDepths[k], 1e-6) << k;
        EXPECT_EQ(r[k].depth, kUnset);
        EXPECT_EQ(r[k].level, kUnset);
    }
    EXPECT_FLOAT_EQ(r[3].fLevel, 0.1f);
    EXPECT_FLOAT_EQ(r[0].grad, 6.0f); // 12 x 1.0 / 2

    // A lone record is measured against sample 0 and the last sample examined, and is linked to the
    // trailing run.
    ASSERT_EQ(fill<int>({2, 9, 9, 5, 4, 4}, r), 1);
    EXPECT_EQ(r[0].depth, 5); // min(|2 - 9|, |4 - 9|)
    // The fall 9 -> 5 (12 x -4 = -48 at sample 3) is steeper than any span ending at sample 4.
    EXPECT_FLOAT_EQ(r[0].nextGrad, -24.0f);
    EXPECT_EQ(r[0].nextGradPos, 3);

    // Large int profiles: twelve times a difference does not overflow.
    ASSERT_EQ(fill<int>({0, 1000000000, -1000000000, 1000000000, 0}, r), 2);
    EXPECT_FLOAT_EQ(r[0].grad, 6.0e9f);
    EXPECT_EQ(r[1].depth, 2000000000);
}

TEST(CHillsDetectionTest, RandomProfilesAgreeWithTheirDefinition) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 3 + static_cast<int>(rng() % 40);
        std::vector<int> p(static_cast<size_t>(n));
        // Small alphabets give plateaus.
        for (int& v : p)
            v = static_cast<int>(rng() % 5) * 20;
        std::vector<unsigned char> bytes(p.begin(), p.end());
        std::vector<ST_HILL_VALLY> r;
        const int count = fill<unsigned char>(bytes, r, trial);

        // Extremes of the examined samples 0..n-2: a flat run with a rise before and a fall after (hill)
        // or the reverse (valley), the run before the first direction change giving none.
        std::vector<ST_HILL_VALLY> want;
        int lastDir = 0, runStart = 0;
        for (int i = 1; i <= n - 2; ++i) {
            if (p[i] == p[i - 1])
                continue;
            const int dir = p[i] > p[i - 1] ? 1 : -1;
            if (lastDir != 0 && dir != lastDir) {
                ST_HILL_VALLY w{};
                w.first = runStart;
                w.last = i - 1;
                w.kind = lastDir > 0 ? 3 : 4;
                w.level = p[i - 1];
                want.push_back(w);
            }
            // runStart: the sample reached by the latest step, the first of the flat run that follows.
            runStart = i;
            lastDir = dir;
        }
        ASSERT_EQ(count, static_cast<int>(want.size()));
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(r[k].first, want[k].first);
            EXPECT_EQ(r[k].last, want[k].last);
            EXPECT_EQ(r[k].kind, want[k].kind);
            EXPECT_EQ(r[k].level, want[k].level);
            EXPECT_EQ(r[k].line, trial);
            const int from = k == 0 ? 1 : want[k - 1].last + 1;
            const auto [g, pos] = steepest(p, from, want[k].first, want[k].kind == 3);
            EXPECT_FLOAT_EQ(r[k].grad, g * 0.5f);
            EXPECT_EQ(r[k].gradPos, pos);
            if (count >= 2) {
                if (k + 1 < count) {
                    EXPECT_EQ(r[k].nextGrad, r[k + 1].grad);
                } else {
                    // A trailing run without a step leaves the slope of the run before it.
                    const auto [tg, tpos] = steepest(p, want[k].last + 1, n - 2, want[k].kind == 4);
                    EXPECT_FLOAT_EQ(r[k].nextGrad, tpos < 0 ? r[k].grad : tg * 0.5f);
                    EXPECT_EQ(r[k].nextGradPos, tpos < 0 ? r[k].gradPos : tpos);
                }
                if (want[k].kind == 4) {
                    const int before = k > 0 ? want[k - 1].level : p[0];
                    const int after = k + 1 < count ? want[k + 1].level : p[static_cast<size_t>(n - 2)];
                    EXPECT_EQ(r[k].depth, std::min(before - want[k].level, after - want[k].level));
                }
            }
        }
    }
}

TEST(CHillsDetectionTest, ColumnProfilesStepBackwardThroughRows) {
    // Rows are stored bottom-up: a column read from the top steps by minus the span.
    const std::vector<unsigned char> column = {10, 40, 90, 90, 30, 20, 60, 80, 80, 5};
    CImage img =
        gray(3, static_cast<int>(column.size()), [&](int x, int y) { return x == 1 ? column[y] : 0; });
    int step = 0;
    BYTE* top = img.GetPtrXY(1, 0, &step);
    ASSERT_LT(step, 0);
    CHills_Detection hills(3, img.GetHeight());
    auto fromImage = freshRecords(column.size());
    auto fromArray = freshRecords(column.size());
    const int n = hills.FillHillsVallys(top, 1, fromImage.data(), step, static_cast<int>(column.size()));
    ASSERT_EQ(hills.FillHillsVallys(const_cast<unsigned char*>(column.data()), 1, fromArray.data(), 1,
                                    static_cast<int>(column.size())),
              n);
    ASSERT_EQ(n, 2);
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(fromImage[k].first, fromArray[k].first);
        EXPECT_EQ(fromImage[k].last, fromArray[k].last);
        EXPECT_EQ(fromImage[k].level, fromArray[k].level);
        EXPECT_EQ(fromImage[k].grad, fromArray[k].grad);
        EXPECT_EQ(fromImage[k].nextGrad, fromArray[k].nextGrad);
        EXPECT_EQ(fromImage[k].depth, fromArray[k].depth);
    }
    EXPECT_EQ(fromImage[0].first, 2);
    EXPECT_EQ(fromImage[0].last, 3);
    EXPECT_EQ(fromImage[1].level, 20);
}

TEST(CHillsDetectionTest, CancelLowGradHillsVallys) {
    auto rec = [](int kind, int level) {
        ST_HILL_VALLY r{};
        r.kind = kind;
        r.level = level;
        r.depth = -1;
        return r;
    };
    struct Case {
        const char* name;
        std::vector<ST_HILL_VALLY> recs;
        std::vector<int> kinds, depths;
        int cancelled;
    };
    const Case cases[] = {
        // The larger amplitude is kept: hill 100 against valleys 90 and 30 has depth 70.
        {"larger of the two amplitudes", {rec(4, 90), rec(3, 100), rec(4, 30)}, {5, 3, 4}, {10, 70, 70}, 1},
        // The first valley is cancelled (10 < 20); the hill is then measured against the next valley
        // alone (50), not the earlier 95.
        {"cancelled neighbour no longer counts",
         {rec(4, 95), rec(3, 105), rec(4, 55), rec(3, 60)},
         {5, 3, 4, 5},
         {10, 50, 50, 5},
         2},
        // The middle hill's neighbours both have kind 5 when it is reached (the first cancelled in this
        // pass, the last before it): depth 0, cancelled too.
        {"both neighbours cancelled", {rec(4, 99), rec(3, 100), rec(5, 40)}, {5, 5, 5}, {1, 0, 0}, 3},
        {"records already cancelled count again", {rec(5, 40), rec(5, 200)}, {5, 5}, {0, 0}, 2},
        {"other kinds have no amplitude", {rec(0, 40), rec(3, 200)}, {5, 5}, {0, 0}, 2},
        {"empty list", {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ST_HILL_VALLY> r = c.recs;
        CHills_Detection hills(1, 1);
        EXPECT_EQ(hills.CancelLowGradHillsVallys(r.data(), static_cast<int>(r.size())), c.cancelled);
        for (size_t k = 0; k < r.size(); ++k) {
            EXPECT_EQ(r[k].kind, c.kinds[k]) << k;
            EXPECT_EQ(r[k].depth, c.depths[k]) << k;
        }
    }
}

TEST(CHillsDetectionTest, FillGradsFindsDerivativeExtremes) {
    CHills_Detection hills(1, 1);
    std::vector<int> work(32, 777);
    std::vector<ST_GRAD> out(32);

    // A rising step between samples 5 and 6 and a falling one between 11 and 12.
    std::vector<unsigned char> p(18, 10);
    for (int k = 6; k <= 11; ++k)
        p[k] = 110;
    const int n = hills.FillGrads(p.data(), 3, out.data(), 1, 18, work.data(), 50);
    // The derivative -1 -2 0 2 1 is 300 on both samples beside the rise and -300 beside the fall; each
    // of the pair passes the test (equal to its neighbour, strictly beyond the samples two away).
    for (int k = 2; k <= 15; ++k) {
        const int want = p[k + 2] + 2 * (p[k + 1] - p[k - 1]) - p[k - 2];
        EXPECT_EQ(work[k], want) << k;
    }
    for (int k : {0, 1, 16, 17})
        EXPECT_EQ(work[k], 0) << k;
    EXPECT_EQ(work[18], 777) << "work is written over n samples only";
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[0].pos, 5);
    EXPECT_EQ(out[0].kind, 2);
    EXPECT_EQ(out[0].value, 300);
    EXPECT_EQ(out[1].pos, 6);
    EXPECT_EQ(out[1].kind, 2);
    EXPECT_EQ(out[2].pos, 11);
    EXPECT_EQ(out[2].kind, 1);
    EXPECT_EQ(out[2].value, -300);
    EXPECT_EQ(out[3].pos, 12);
    EXPECT_EQ(out[3].kind, 1);
    EXPECT_EQ(out[0].line, 3);

    // A constant profile has no extreme, not even at threshold 0 (|0| is not above 0).
    std::vector<unsigned char> flat(10, 42);
    EXPECT_EQ(hills.FillGrads(flat.data(), 0, out.data(), 1, 10, work.data(), 0), 0);

    // Short profiles: nothing found, and only the samples that exist are cleared.
    for (int len = 0; len < 5; ++len) {
        SCOPED_TRACE(len);
        std::vector<int> guard(8, 777);
        int* w = guard.data() + 2;
        std::vector<unsigned char> s(static_cast<size_t>(std::max(len, 1)), 9);
        EXPECT_EQ(hills.FillGrads(s.data(), 0, out.data(), 1, len, w, 0), 0);
        for (int k = -2; k < 6; ++k)
            EXPECT_EQ(w[k], k >= 0 && k < len ? 0 : 777) << k;
    }
}

TEST(CHillsDetectionTest, ConstructionAndDeepCopies) {
    CHills_Detection a(5, 9);
    EXPECT_EQ(a.m_nMaxPoints, 5);
    EXPECT_EQ(a.m_nHeight, 9);
    for (int i = 0; i < CHills_Detection::kMaxLines; ++i) {
        ASSERT_NE(a.m_pLine[i], nullptr);
        EXPECT_EQ(a.m_nLinePoints[i], 0);
    }
    a.m_pLine[3][4] = {1.5f, 2.5f};
    a.m_nLinePoints[3] = 5;
    a.m_nLines = 4;

    CHills_Detection b(a);
    EXPECT_NE(b.m_pLine[3], a.m_pLine[3]);
    EXPECT_EQ(b.m_pLine[3][4].y, 1.5f);
    EXPECT_EQ(b.m_pLine[3][4].x, 2.5f);
    EXPECT_EQ(b.m_nLinePoints[3], 5);
    EXPECT_EQ(b.m_nLines, 4);
    b.m_pLine[3][4].y = 7.0f;
    EXPECT_EQ(a.m_pLine[3][4].y, 1.5f);

    CHills_Detection c(2, 1);
    c = a;
    EXPECT_EQ(c.m_nMaxPoints, 5);
    EXPECT_EQ(c.m_pLine[3][4].x, 2.5f);
    c = c;
    EXPECT_EQ(c.m_pLine[3][4].x, 2.5f);

    // A negative capacity allocates empty arrays rather than failing.
    CHills_Detection empty(-3, 1);
    EXPECT_EQ(empty.m_nMaxPoints, 0);
}
