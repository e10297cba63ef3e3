// Smoothing, the slope kernel length, turn strengths and the extrema of the direction function, quarter
// turns of the points, the corner records written into the store, and the angle and index utilities.
#include "CChains.h"

#include "CContours.h"
#include "contours/ChainFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace chain_fixtures;

namespace {

// Expected weights by distance from the smoothed point: kW[0] for the point itself, kW[k] for a
// neighbour k steps away. They are not normalised, so each expectation divides by the sum of the
// taps it uses.
constexpr float kW[8] = {4.0f,         3.1152031f,    1.4715178f,     0.42159688f,
                         0.073262557f, 0.0077218171f, 0.00049363897f, 0.0000191405f};

// Leaves the process-wide kernel length as it was.
struct KernelGuard {
    // Set_VectorLength(0) alone would leave a length of 5, so the four globals are then written
    // directly. They must agree with each other: half is 7 / 2, LenM1 is 7 - 1, Inv is 1 / 7. The
    // values are fixed, not saved on entry.
    ~KernelGuard() {
        CChains c(1, 1);
        c.Set_VectorLength(0);
        g_nVectLen = 7, g_nVectHalf = 3, g_nVectLenM1 = 6, g_fVectInv = 1.0f / 7.0f;
    }
};

// A direction function of n points falling by `degrees` in each of the given ramps (a ramp of `width`
// points starting after index r); the ramps together make one full clockwise turn.
void loadTurns(CChains& c, int n, const std::vector<int>& ramps, int width, float degrees = 90) {
    // Writes straight into the object's own buffer without growing it, so the buffer must already
    // hold n points.
    CHAIN_COORD_PARAMS* p = c.GetChainsParRef();
    for (int i = 0; i < n; ++i) {
        float d = 0;
        // Each ramp contributes nothing up to index r and its full fall from r + width on. With r
        // = 10, width 4 and 90 degrees, point 11 gets -22.5 and points from 14 on get -90.
        for (int r : ramps)
            d -= degrees / width * std::clamp(i - r, 0, width);
        p[i] = {};
        p[i].dirFunc = d;
    }
}

} // namespace

TEST(CChainsSmoothTest, KernelLengthGrowsWithThePath) {
    // Declared before the CChains object, so it is destroyed last and its values stand when the
    // test ends.
    KernelGuard guard;
    CChains chains(10, 10);
    struct Case {
        int n, k;
    };
    // The length steps from 5 to 7 between 127 and 128 points. The expected lengths are odd, which
    // leaves equal halves around a centre tap (19 gives 9 and 9). Zero and negative counts still
    // give 5, so the inverse never divides by zero.
    for (const Case& c : std::vector<Case>{{127, 5}, {128, 7}, {1000, 19}, {0, 5}, {-300, 5}}) {
        SCOPED_TRACE(c.n);
        chains.Set_VectorLength(c.n);
        EXPECT_EQ(g_nVectLen, c.k);
        EXPECT_EQ(g_nVectHalf, c.k / 2);
        EXPECT_EQ(g_nVectLenM1, c.k - 1);
        EXPECT_FLOAT_EQ(g_fVectInv, 1.0f / c.k);
    }
}

TEST(CChainsSmoothTest, TapsPerSideGrowWithThePathLength) {
    // An open path (ends far apart) with one point lifted: its neighbours within K - 1 taps move.
    struct Case {
        int n, taps;
    };
    // The listed lengths fit n / 32 in whole numbers, held to 1..6: 63 gives 1, 100 gives 3, 191
    // gives 5, and 400 gives 6 rather than 12.
    for (const Case& c :
         std::vector<Case>{{40, 1}, {63, 1}, {64, 2}, {100, 3}, {191, 5}, {192, 6}, {400, 6}}) {
        SCOPED_TRACE(c.n);
        CChains chains(10, 10);
        Points pts;
        for (int i = 0; i < c.n; ++i)
            pts.emplace_back(0, i);
        chains.InitChains(10, 10);
        CHAIN_COORD_PARAMS* p = nullptr;
        {
            // The buffer grows through a spot longer than 128 points.
            auto store = std::make_unique<CContours>();
            const int idx = addSpot(*store, 0, pts);
            int n = 0;
            chains.Path2CoordsSimp(store->pSpots[0], idx, n);
            // Fetched after the load because growing may replace the array. It points into chains,
            // not into the store, so it stays usable after this block ends.
            p = chains.GetChainsParRef();
        }
        const int mid = c.n / 2;
        // All other x values are 0, so a neighbour's smoothed x is simply its weight over the
        // weight sum. The middle lies further from both ends than the widest reach, so end
        // handling plays no part.
        p[mid].x = 1;
        chains.SmoothXYCoordinates(c.n);
        int moved = 0;
        for (int i = mid + 1; i < c.n; ++i)
            moved += p[i].xSm > 0;
        EXPECT_EQ(moved, c.taps);
        // Multiplying by the weight sum must give back kW[1]. With one tap the sum is 4 + 2 *
        // 3.1152 = 10.2304 and xSm is about 0.3045. A wrong number of taps changes the sum and
        // fails here, even if the count above matched.
        EXPECT_FLOAT_EQ(p[mid + 1].xSm * (kW[0] + 2 * kW[1] + (c.taps > 1 ? 2 * kW[2] : 0) +
                                          (c.taps > 2 ? 2 * kW[3] : 0) + (c.taps > 3 ? 2 * kW[4] : 0) +
                                          (c.taps > 4 ? 2 * kW[5] : 0) + (c.taps > 5 ? 2 * kW[6] : 0)),
                        kW[1]);
    }
}

TEST(CChainsSmoothTest, ClosedPathsWrapAndOpenEndsUseTheirInnerTaps) {
    CChains chains(10, 10);
    // Kept across the three loads below, so it relies on none of them replacing the buffer.
    CHAIN_COORD_PARAMS* p = chains.GetChainsParRef();
    // 40 points on a ring: closed (first and last next to each other), one tap per side.
    const Points ring = circle(50, 50, 7);
    // Stops the test before begin() + 40 could run past the end of the ring.
    ASSERT_GE(ring.size(), 40u);
    loadPoints(chains, Points(ring.begin(), ring.begin() + 40));
    const int n = 40;
    const float ex = p[0].x - p[n - 1].x, ey = p[0].y - p[n - 1].y;
    // Same rule as the smoothing is expected to use: closed when the end points are less than 4
    // pixels apart, compared squared. The result depends on where point 39 of the ring falls, so
    // the test works it out and picks the matching formula.
    const bool closed = ex * ex + ey * ey < 16;
    chains.SmoothXYCoordinates(n);
    const float c = 1.0f / (kW[0] + 2 * kW[1]);
    if (closed) {
        EXPECT_FLOAT_EQ(p[0].xSm, c * (kW[0] * p[0].x + kW[1] * (p[n - 1].x + p[1].x)));
    } else {
        // At an open end the missing tap is dropped and the divisor shrinks with it, from 10.2304
        // to 7.1152; otherwise the end would be pulled towards 0.
        EXPECT_FLOAT_EQ(p[0].xSm, (kW[0] * p[0].x + kW[1] * p[1].x) / (kW[0] + kW[1]));
    }
    EXPECT_FLOAT_EQ(p[7].ySm, c * (kW[0] * p[7].y + kW[1] * (p[6].y + p[8].y)));

    // First and last points exactly 4 pixels apart: open.
    Points straight;
    for (int i = 0; i < 20; ++i)
        straight.emplace_back(i < 10 ? i : 19 - i, i < 10 ? 0 : 4);
    loadPoints(chains, straight);
    chains.SmoothXYCoordinates(20);
    // Points 0 and 1 both have y = 0, so an open path gives 0. Had the path wrapped, point 19 with
    // y = 4 would have lifted this to about 1.22.
    EXPECT_FLOAT_EQ(p[0].ySm, (kW[0] * 0 + kW[1] * 0) / (kW[0] + kW[1]));
    EXPECT_FLOAT_EQ(p[19].xSm, (kW[0] * p[19].x + kW[1] * p[18].x) / (kW[0] + kW[1]));
    // 3 pixels apart: closed, the first point takes the last one in.
    straight.back() = {0, 3};
    loadPoints(chains, straight);
    chains.SmoothXYCoordinates(20);
    // Only the wrapped neighbour has a nonzero y: 3 * 3.1152 / 10.2304 is about 0.91.
    EXPECT_FLOAT_EQ(p[0].ySm, c * kW[1] * 3);
}

TEST(CChainsSmoothTest, TurnStrengthTakesTheLargerMagnitude) {
    CChains chains(10, 10);
    struct Case {
        float a, b, grad;
        int kind;
    };
    // The strength is the larger magnitude, and the sign of the value chosen sets the kind:
    // negative gives 1, otherwise 2. On a tie the first value decides, so (-3, 3) is kind 1 but
    // (3, -3) is kind 2.
    for (const Case& c :
         std::vector<Case>{{-3, 3, 3, 1}, {3, -3, 3, 2}, {1, -5, 5, 1}, {0, 0, 0, 2}, {-7, 2, 7, 1}}) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        chains.SetGradValue(c.a, c.b, 3);
        EXPECT_EQ(chains.m_pPoints[3].gradVal, c.grad);
        EXPECT_EQ(chains.m_pPoints[3].mmKind, c.kind);
    }
    chains.SetGradValue(1, 1, 100000); // outside the buffer: nothing
}

TEST(CChainsSmoothTest, DirectionExtremaOfASquareAreItsFourTurns) {
    CChains chains(10, 10);
    // Each fall happens between r and r + 1, so the first turn covers points 12 and 13.
    loadTurns(chains, 100, {12, 37, 62, 87}, 1);
    chains.LocateMinimasMaximas(100);
    ASSERT_EQ(chains.m_nDirExtrema, 4);
    const float pos[4] = {13, 38, 63, 88}; // the middle of each two-point plateau, rounded up
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        const DIR_EXTREMUM& e = chains.m_DirExtrema[m];
        EXPECT_EQ(e.Pos, pos[m]);
        EXPECT_EQ(e.Angle, 90.0f);
        EXPECT_EQ(e.Kind, 4);
        // The direction function runs down to -360 here, so the recorded direction has to be
        // folded into one turn.
        EXPECT_GE(e.Dir, 0.0f);
        EXPECT_LT(e.Dir, 360.0f);
        // The mark sits on the first point of the plateau, one before Pos: point 12 for Pos 13.
        EXPECT_EQ(chains.m_pPoints[static_cast<int>(pos[m]) - 1].mmKind, 4);
        EXPECT_EQ(chains.m_pPoints[static_cast<int>(pos[m]) - 1].gradVal, 180.0f);
    }
    chains.Scale_MinimasMaximas(100, 50);
    // 38 * 50 / 100 = 19.
    EXPECT_EQ(chains.m_DirExtrema[1].Pos, 19.0f);
    chains.Scale_MinimasMaximas(0, 50); // no scale from nothing
    EXPECT_EQ(chains.m_DirExtrema[1].Pos, 19.0f);
}

TEST(CChainsSmoothTest, AFlatTurnLiesInTheMiddleOfItsPlateau) {
    CChains chains(10, 10);
    // Ramps over four points give turn strengths equal over three points.
    loadTurns(chains, 100, {10, 35, 60, 85}, 4);
    chains.LocateMinimasMaximas(100);
    ASSERT_EQ(chains.m_nDirExtrema, 4);
    for (int m = 0; m < 4; ++m) {
        // The first ramp falls over points 11 to 14 and its strengths are equal at 11, 12 and 13,
        // so the middle is 12. The angle is still the whole fall of 90, not the part between two
        // points.
        EXPECT_EQ(chains.m_DirExtrema[m].Pos, 12.0f + 25 * m);
        EXPECT_EQ(chains.m_DirExtrema[m].Angle, 90.0f);
    }
}

TEST(CChainsSmoothTest, AtMostSixteenExtremaAreRecorded) {
    CChains chains(10, 10);
    std::vector<int> ramps;
    for (int r = 10; r < 400; r += 20)
        ramps.push_back(r);
    ASSERT_EQ(ramps.size(), 20u);
    // The buffer has to hold 400 points.
    auto store = std::make_unique<CContours>();
    const int idx = addSpot(*store, 0, line(0, 0, 399, 0));
    int n = 0;
    chains.Path2CoordsSimp(store->pSpots[0], idx, n);
    // Twenty ramps of 18 degrees again make 360. This overwrites the loaded points, which served
    // only to size the buffer.
    loadTurns(chains, 400, ramps, 1, 18);
    chains.LocateMinimasMaximas(400);
    EXPECT_EQ(chains.m_nDirExtrema, 16);
    // The first sixteen in path order are kept: the last comes from the ramp at 10 + 15 * 20 =
    // 310, and later turns are dropped.
    EXPECT_EQ(chains.m_DirExtrema[15].Pos, 311.0f);
    // Paths too short for two neighbours on each side have no turns.
    chains.LocateMinimasMaximas(4);
    // The sixteen extrema of the previous call must not survive, so the count is reset even when
    // there is nothing to search.
    EXPECT_EQ(chains.m_nDirExtrema, 0);
}

TEST(CChainsSmoothTest, QuarterTurnsAboutTheSpotCentre) {
    CChains chains(10, 10);
    CHAIN_COORD_PARAMS* p = chains.GetChainsParRef();
    chains.m_fSpotCx = 10;
    chains.m_fSpotCy = 20;
    struct Case {
        int turns;
        float x, y;
    };
    // (11, 20) lies right of the centre; one clockwise quarter turn on the screen takes it below.
    for (const Case& c :
         std::vector<Case>{{0, 11, 20}, {1, 10, 21}, {2, 9, 20}, {3, 10, 19}, {5, 10, 21}, {-1, 10, 19}}) {
        SCOPED_TRACE(c.turns);
        // The rotation works in place, so the point is set again for each case. Turns count modulo
        // 4: 5 acts like 1 and -1 like 3.
        p[0].x = 11, p[0].y = 20;
        chains.Rotate_Coordinates(c.turns, 1);
        EXPECT_FLOAT_EQ(p[0].x, c.x);
        EXPECT_FLOAT_EQ(p[0].y, c.y);
    }
}

TEST(CChainsSmoothTest, CornerRecordsFollowTheOrientationOfTheSpot) {
    auto store = std::make_unique<CContours>();
    CChains chains(100, 100);
    chains.m_bCornerMode = 1;
    CHAIN_COORD_PARAMS* p = chains.GetChainsParRef();
    constexpr int n = 20;
    // Every field gets its own multiple of i, so a record taken from the wrong point or field
    // shows up.
    for (int i = 0; i < n; ++i) {
        p[i] = {};
        p[i].x = static_cast<float>(i);
        p[i].y = static_cast<float>(100 + i);
        p[i].ang = 10.0f * i;
        p[i].bisAng = 5.0f * i;
        p[i].dAng = static_cast<float>(i);
    }
    // The corners sit on path points 0 and 10 of 20. Each yields five records, its own and four at
    // every second point on the way to the next corner, so out has exactly the 2 * 5 places
    // needed.
    chains.m_Corners[0] = {0, 100, 7, -30, 200, 0};
    chains.m_Corners[1] = {10, 110, 8, 40, 270, 10};
    SPOT_INFO spot{};
    CORNER_POINT out[10] = {};
    spot.FirstCorner.pointer = out;

    struct Case {
        const char* name;
        DWORD flags;
        int written;
        std::vector<int> pointsAt; // path index of each record's point
    };
    // The outer order starts at the last corner and walks down, so after corner 0 it wraps round
    // the path end to 18, 16, 14, 12. SF_INNER wins when both flags are set.
    const std::vector<Case> cases = {
        {"inner", SF_INNER, 10, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {"both flags: forward", SF_INNER | SF_OUTER, 10, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {"outer: backwards", SF_OUTER, 10, {10, 8, 6, 4, 2, 0, 18, 16, 14, 12}},
        {"neither", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spot.Flags = c.flags;
        ASSERT_EQ(chains.MoveCornersData2SpotStruct(&spot, 0, n, 2), c.written);
        const bool outer = !(c.flags & SF_INNER);
        for (int r = 0; r < c.written; ++r) {
            const int i = c.pointsAt[r];
            const CORNER_POINT& rec = out[r];
            EXPECT_EQ(rec.x, static_cast<float>(i)) << "record " << r;
            // Every fifth record is a corner's own and is checked against m_Corners; the four
            // after it are checked against the path points.
            if (r % 5 == 0) {
                const CORNER_POINT& corner = chains.m_Corners[i == 0 ? 0 : 1];
                EXPECT_EQ(rec.position, corner.position);
                EXPECT_EQ(rec.dAng, 180.0f - std::fabs(corner.dAng));
                EXPECT_EQ(rec.bisAng, corner.bisAng);
                // Walking backwards turns the direction by 180 degrees. The corner's bisAng is
                // taken over unchanged on both kinds of spot, unlike that of the points in
                // between.
                EXPECT_EQ(rec.ang, outer ? std::fmod(corner.ang + 180.0f, 360.0f) : corner.ang);
            } else {
                EXPECT_EQ(rec.position, r % 5);
                // For an outer spot, point 8 goes from ang 80 to 260, bisAng 40 to 320 and dAng 8
                // to 172. At point 18 the sum reaches 360 and folds to 0.
                EXPECT_EQ(rec.ang, outer ? std::fmod(p[i].ang + 180.0f, 360.0f) : p[i].ang);
                EXPECT_EQ(rec.bisAng, outer ? 360.0f - p[i].bisAng : p[i].bisAng);
                EXPECT_EQ(rec.dAng, outer ? 180.0f - p[i].dAng : p[i].dAng);
            }
        }
    }
    chains.m_bCornerMode = 0;
    spot.Flags = SF_INNER;
    EXPECT_EQ(chains.MoveCornersData2SpotStruct(&spot, 0, n, 2), 0);
}

TEST(CChainsSmoothTest, CornerRecordsStopAtTheEndOfTheStoresArray) {
    TraceCapture trace;
    auto store = std::make_unique<CContours>();
    CChains chains(100, 100);
    chains.m_bCornerMode = 1;
    chains.m_pContours = store.get();
    chains.m_nBuf = 3;
    chains.m_Corners[0] = {0, 0, 0, 0, 0, 0};
    chains.m_Corners[1] = {0, 0, 0, 0, 0, 5};
    SPOT_INFO spot{};
    spot.Flags = SF_INNER;
    // Seven places are left before the end of the array: enough for one corner's five records but
    // not for ten. A corner is written whole or not at all, so the result is 5, not 7.
    spot.FirstCorner.pointer = store->CornerPoints(3) + store->cornerCap[3] - 7;
    EXPECT_EQ(chains.MoveCornersData2SpotStruct(&spot, 0, 10, 2), 5);
    EXPECT_TRUE(trace.contains("MoveCornersData2SpotStruct: spot 0 keeps 1 of its 2 corners"));
}

TEST(CChainsSmoothTest, AngleUtilities) {
    CChains c(1, 1);
    struct F2 {
        float a, b, expect;
    };
    for (const F2& k : std::vector<F2>{{-180, 0, 180},
                                       {180, 0, 180},
                                       {10, 350, 20},
                                       {350, 10, -20},
                                       {540, 0, 180},
                                       {-539, 0, -179},
                                       {1e9f, 0, std::remainder(1e9f, 360.0f)}}) {
        SCOPED_TRACE(testing::Message() << "SubAngles " << k.a << " " << k.b);
        const float d = c.SubAngles(k.a, k.b);
        EXPECT_GT(d, -180.0f);
        EXPECT_LE(d, 180.0f);
        // At 1e9 neighbouring floats lie 64 apart, so that case checks the range only.
        if (std::fabs(k.a) < 1e6f) {
            EXPECT_FLOAT_EQ(d, k.expect);
        }
    }
    struct I2 {
        int a, b, expect;
    };
    for (const I2& k : std::vector<I2>{{180, 0, 180},
                                       {-180, 0, 180},
                                       {540, 0, 180},
                                       {-540, 0, 180},
                                       {190, 0, -170},
                                       {-190, 0, 170},
                                       {5, 20, -15}}) {
        SCOPED_TRACE(testing::Message() << "SubAngles int " << k.a);
        EXPECT_EQ(c.SubAngles(k.a, k.b), k.expect);
    }
    struct N {
        float a, lo, hi, expect;
    };
    // The range includes lo but not hi: 360 becomes 0 and -180 stays. SubAngles is the other way
    // round and keeps +180.
    for (const N& k : std::vector<N>{{370, 0, 360, 10},
                                     {-10, 0, 360, 350},
                                     {360, 0, 360, 0},
                                     {200, -180, 180, -160},
                                     {-180, -180, 180, -180},
                                     {1000, 0, 360, 280}}) {
        SCOPED_TRACE(testing::Message() << "NormalizeAngle " << k.a);
        float a = k.a;
        c.NormalizeAngle(a, k.lo, k.hi);
        EXPECT_FLOAT_EQ(a, k.expect);
        int ai = static_cast<int>(k.a);
        c.NormalizeAngle(ai, static_cast<int>(k.lo), static_cast<int>(k.hi));
        EXPECT_EQ(ai, static_cast<int>(k.expect));
    }
    float h = 190;
    // The period here is 180, not 360, so opposite directions become equal: 190 and 10 give the
    // same value.
    c.NormalizeAngle180(h, 0, 180);
    EXPECT_FLOAT_EQ(h, 10);
    h = -10;
    c.NormalizeAngle180(h, 0, 180);
    EXPECT_FLOAT_EQ(h, 170);
    float inf = INFINITY; // left alone instead of looping
    c.NormalizeAngle(inf, 0, 360);
    EXPECT_TRUE(std::isinf(inf));

    for (const std::pair<float, float>& k : std::vector<std::pair<float, float>>{
             {0, 0}, {360, 0}, {-1, 359}, {725, 5}, {-720, 0}, {359.5f, 359.5f}}) {
        SCOPED_TRACE(testing::Message() << "NormalizeAngle360 " << k.first);
        EXPECT_FLOAT_EQ(c.NormalizeAngle360(k.first), k.second);
    }

    struct A {
        float dx, dy, expect;
    };
    for (const A& k : std::vector<A>{{0, 0, 0},
                                     {0, 1, 90},
                                     {-1, 0, 180},
                                     {1, 0, 0},
                                     {0, -1, 270},
                                     {1, 1, 45},
                                     {-1, 1, 135},
                                     {-1, -1, 225},
                                     {1, -1, 315},
                                     {2, 1, 26.565051f}}) {
        SCOPED_TRACE(testing::Message() << "CalcAngle " << k.dx << "," << k.dy);
        EXPECT_NEAR(c.CalcAngle(k.dx, k.dy), k.expect, 1e-4);
    }
    CTPoint<float> p1(10, 10), p2(20, 0); // up and to the right on the screen
    // The screen's y grows downwards, so this overload must negate the y difference: the raw
    // differences (10, -10) would give 315.
    EXPECT_NEAR(c.CalcAngle(p1, p2), 45.0f, 1e-4);

    EXPECT_EQ(c.gCyclicDist(1, 9, 10), 2);
    EXPECT_EQ(c.gCyclicDist(2, 7, 10), 5); // half the path counts from the other side
    EXPECT_EQ(c.gCyclicDist(2, 6, 10), 4);
    EXPECT_EQ(c.SetNewIndModulu(-3, 10), 7);
    EXPECT_EQ(c.SetNewIndModulu(23, 10), 3);
    // The remainder in C++ takes the sign of the dividend, here -5, so the expected value adds 7
    // before reducing again and comes to 2.
    EXPECT_EQ(c.SetNewIndModulu(-2000000000, 7), ((-2000000000 % 7) + 7) % 7);
    EXPECT_EQ(c.SetNewIndModulu(5, 0), 5); // no path: unchanged rather than looping
}
