// Direction functions and corners: straight paths in every direction through every kernel, the
// nine-point fits against a plain least-squares reference, the turning sense of closed paths, corners of
// a square and of a circle, the corner rules, and the unwrapped direction function with its signature.
#include "CChains.h"

#include "contours/ChainFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace chain_fixtures;

namespace {

// Least-squares cubic a0 + a1 t + a2 t^2 + a3 t^3 through (t_k, d_k), solved in double.
std::array<double, 4> cubicFit(const std::vector<double>& t, const std::vector<double>& d) {
    // Augmented normal equations: m[r][c] sums t^(r+c) and column 4 sums t^r * d, the right-hand
    // side.
    double m[4][5] = {};
    for (size_t k = 0; k < t.size(); ++k) {
        double pw[4] = {1, t[k], t[k] * t[k], t[k] * t[k] * t[k]};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                m[r][c] += pw[r] * pw[c];
            m[r][4] += pw[r] * d[k];
        }
    }
    // Gaussian elimination without pivoting. The matrix is symmetric and positive definite as long
    // as t holds at least four distinct values, so m[p][p] stays above zero; with fewer the
    // division breaks down.
    for (int p = 0; p < 4; ++p) {
        for (int r = p + 1; r < 4; ++r) {
            const double f = m[r][p] / m[p][p];
            for (int c = p; c < 5; ++c)
                m[r][c] -= f * m[p][c];
        }
    }
    std::array<double, 4> a{};
    // Back substitution has to run from the last row up, since row r uses the coefficients a[c]
    // with c > r.
    for (int r = 3; r >= 0; --r) {
        double v = m[r][4];
        for (int c = r + 1; c < 4; ++c)
            v -= m[r][c] * a[c];
        a[r] = v / m[r][r];
    }
    return a;
}

// Distance on the circle, from 0 to 180. 359 against 1 gives min(358, 2) = 2, and 360 against 0
// gives 0, so callers need not care which whole turn a direction is expressed in.
double angleDistance(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

TEST(CChainsDirectionsTest, StraightPathsRunInTheirDirectionThroughEveryKernel) {
    // Image y grows downwards while angles are counted with y up, so dy = -1 is 90 degrees.
    // Direction +x is expected as 360, not 0, and the plain ASSERT_NEAR below tells the two apart.
    struct Dir {
        const char* name;
        int dx, dy;
        float ang;
    };
    const std::vector<Dir> dirs = {{"+x", 1, 0, 360},         {"up", 0, -1, 90},
                                   {"-x", -1, 0, 180},        {"down", 0, 1, 270},
                                   {"up-right", 1, -1, 45},   {"up-left", -1, -1, 135},
                                   {"down-left", -1, 1, 225}, {"down-right", 1, 1, 315}};
    // The values index names[] and bound the loop over k, so both lists must keep the same order,
    // with kSlops first and kSimp last.
    enum Kernel { kSlops, kSlopsSm, kK4N3, kK4N3Sm, kK4N2, kFirstVer, kSimp };
    const char* names[] = {"CalcPathSlops",         "CalcPathSlopsSm",    "CalcPathSlopsK4_N3",
                           "CalcPathSlopsK4_N3_Sm", "CalcPathSlopsK4_N2", "CalcPathSlops_FirstVer",
                           "CalcPathSlopsSimp"};
    constexpr int n = 40;
    for (const Dir& d : dirs) {
        for (int k = kSlops; k <= kSimp; ++k) {
            SCOPED_TRACE(testing::Message() << d.name << " " << names[k]);
            // A new object for each kernel, so angles left by the previous one cannot satisfy the
            // checks.
            CChains chains(200, 200);
            // The far end lies 39 pixels from (100, 100), so coordinates stay between 61 and 139,
            // inside the 200 by 200 area.
            loadPoints(chains, line(100, 100, 100 + d.dx * (n - 1), 100 + d.dy * (n - 1)));
            SPOT_INFO open{};
            chains.m_bClosedPath = 0;
            chains.Set_VectorLength(n);
            switch (k) {
            case kSlops:
                chains.CalcPathSlops(&open, 0, n);
                break;
            case kSlopsSm:
                // Smoothing has to come before the slopes here; kK4N3Sm is called without this
                // step.
                chains.SmoothXYCoordinates(n);
                chains.CalcPathSlopsSm(&open, 0, n);
                break;
            case kK4N3:
                chains.CalcPathSlopsK4_N3(&open, 0, n);
                break;
            case kK4N3Sm:
                chains.CalcPathSlopsK4_N3_Sm(&open, 0, n);
                break;
            case kK4N2:
                chains.CalcPathSlopsK4_N2(&open, 0, n);
                break;
            case kFirstVer:
                chains.CalcPathSlops_FirstVer(&open, 0, n);
                break;
            default:
                chains.CalcPathSlopsSimp(&open, 0, n);
                break;
            }
            // The last two always treat the path as closed: only points away from its ends qualify.
            const bool wraps = k == kFirstVer || k == kSimp;
            // With n = 40 a wrapping kernel is checked at points 5 to 34. Nearer the ends its
            // window would take in points from the other end of the line, 39 steps away.
            for (int i = wraps ? 5 : 0; i < (wraps ? n - 5 : n); ++i)
                ASSERT_NEAR(chains.m_pPoints[i].ang, d.ang, 1e-3) << "point " << i;
        }
    }
}

TEST(CChainsDirectionsTest, NinePointFitsMatchALeastSquaresReference) {
    // The fixed seed repeats the noise from run to run. The generator lives outside the loop, so
    // the open and the closed path get different noise.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-0.4, 0.4);
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed path" : "open path");
        constexpr int n = 60;
        Points pts;
        CChains chains(400, 400);
        CHAIN_COORD_PARAMS* p = chains.GetChainsParRef();
        std::vector<double> xs(n), ys(n);
        for (int i = 0; i < n; ++i) {
            // The minus sign on the sine in y makes the outline run counter-clockwise on screen.
            // The 3a term varies the curvature, so the higher coefficients are put to the test as
            // well.
            const double a = 2 * M_PI * i / n;
            xs[i] = 200 + 80 * std::cos(a) + 10 * std::cos(3 * a) + noise(rng);
            ys[i] = 200 - 60 * std::sin(a) + noise(rng);
            p[i].x = static_cast<float>(xs[i]);
            p[i].y = static_cast<float>(ys[i]);
        }
        chains.m_bClosedPath = closed;
        // Both orders use the same points. The cubic goes first, so a third-order coefficient left
        // in xFit or yFit would show up when the quadratic pass expects 0 there.
        for (int order : {3, 2}) {
            SCOPED_TRACE(order == 3 ? "cubic" : "quadratic");
            if (order == 3)
                chains.CalcPathSlopsK4_N3(nullptr, 0, n);
            else
                chains.CalcPathSlopsK4_N2(nullptr, 0, n);
            for (int i = 0; i < n; ++i) {
                std::vector<double> t, dx, dy;
                for (int k = -4; k <= 4; ++k) {
                    int j = i + k;
                    // This mirrors how the kernels treat path ends. For i = 0 and k = -4 a closed
                    // path reads point 56, while an open one repeats point 0.
                    j = closed ? (j + n) % n : std::clamp(j, 0, n - 1);
                    // The parameter runs from -1 to 1 over the nine points, so the coefficient of
                    // t is the change over four path steps, not one. Clamping repeats coordinates
                    // but never t, which keeps the system solvable.
                    t.push_back(k / 4.0);
                    // Offsets are taken from the centre point, so coefficient 0 is the distance of
                    // the fitted curve from that point and not an absolute coordinate.
                    dx.push_back(xs[j] - xs[i]);
                    dy.push_back(ys[j] - ys[i]);
                }
                std::array<double, 4> ax = cubicFit(t, dx), ay = cubicFit(t, dy);
                if (order == 2) {
                    // The quadratic keeps the even coefficients of the cubic and fits t alone.
                    double st = 0, stt = 0, sty = 0;
                    // Because t is symmetric about 0, odd and even powers do not mix: the fit of t
                    // alone is sum(t*d) / sum(t*t), with sum(t*t) = 3.75, and dropping t^3 leaves
                    // coefficients 0 and 2 unchanged.
                    for (size_t k = 0; k < t.size(); ++k)
                        stt += t[k] * t[k], st += t[k] * dx[k], sty += t[k] * dy[k];
                    ax[1] = st / stt, ay[1] = sty / stt, ax[3] = ay[3] = 0;
                }
                for (int c = 0; c < 4; ++c) {
                    // The tolerance grows with the coefficient: 0.002 around 0, about 0.1 for a
                    // coefficient of 50. That leaves room for the float coordinates against the
                    // double reference.
                    ASSERT_NEAR(p[i].xFit[c], ax[c], 2e-3 * (1 + std::fabs(ax[c])))
                        << "point " << i << " x" << c;
                    ASSERT_NEAR(p[i].yFit[c], ay[c], 2e-3 * (1 + std::fabs(ay[c])))
                        << "point " << i << " y" << c;
                }
                // The direction follows the slope by the direction rule.
                const double ref = std::atan2(-ay[1], ax[1]) * 180 / M_PI;
                ASSERT_LT(angleDistance(p[i].ang, ref), 0.01) << "point " << i;
            }
        }
    }
}

TEST(CChainsDirectionsTest, TurningSenseOfAClosedPathGivesTheSignOfTheTotal) {
    for (bool ccw : {true, false}) {
        SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
        CChains chains(200, 200);
        const Points ring = circle(100, 100, 30, ccw);
        chains.InitChains(200, 200);
        auto store = std::make_unique<CContours>();
        const int idx = addSpot(*store, 0, ring, true);
        int n = 0;
        // The order of calls matters: Path2Coords loads the points and returns their number in n,
        // the slope kernel turns them into directions, and the gradient call works on those
        // directions.
        chains.Path2Coords(store->pSpots[0], idx, n);
        chains.m_bClosedPath = 1;
        chains.CalcPathSlopsK4_N3(store->pSpots[0], idx, n);
        float total = 0;
        chains.CalcPathSlopsGradients(total, n);
        // Every step of the direction counts twice in d1 and twice, halved, in d2: four turns.
        EXPECT_NEAR(total, ccw ? 1440.0f : -1440.0f, 1.0f);
        // The second pair of calls recomputes the directions on the same loaded points, so both
        // pairs must reach the same total independently.
        chains.CalcPathSlopsSimp(store->pSpots[0], idx, n);
        float totalSimp = 0;
        chains.CalcPathSlopsGradientsSimp(totalSimp, n);
        EXPECT_NEAR(totalSimp, ccw ? 1440.0f : -1440.0f, 1.0f);
    }
}

TEST(CChainsDirectionsTest, SquareHasFourCornersAtItsCorners) {
    for (bool ccw : {true, false}) {
        SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
        auto store = std::make_unique<CContours>();
        const int idx = addSpot(*store, 0, rectangle(20, 20, 60, 60, ccw), true);
        CChains chains(100, 100);
        int n = 0;
        chains.Path2Coords(store->pSpots[0], idx, n);
        chains.m_bClosedPath = 1;
        chains.CalcPathSlopsK4_N3(store->pSpots[0], idx, n);
        float total = 0;
        chains.CalcPathSlopsGradients(total, n);
        const int count = chains.Select_Corners(n, false, 60);
        ASSERT_EQ(count, 4);
        const Points corners = {{20, 20}, {20, 60}, {60, 60}, {60, 20}};
        // The starting point and sense of the outline differ between the two runs, so each result
        // is matched to the nearest true corner instead of a fixed index.
        for (int c = 0; c < count; ++c) {
            const CORNER_POINT& cp = chains.m_Corners[c];
            double best = 1e9;
            for (const Pt& k : corners)
                best = std::min(best, std::hypot(double(cp.x - k.first), double(cp.y - k.second)));
            // 1.5 pixels admits a direct or diagonal neighbour of the true corner (distance 1.41)
            // but not a point two pixels away.
            EXPECT_LE(best, 1.5) << "corner " << c;
            EXPECT_GT(std::fabs(cp.dAng), 60.0f);
            if (c > 0) {
                EXPECT_GT(cp.position, chains.m_Corners[c - 1].position);
            }
            // The bisector of the two arms points into the square, whichever way the outline runs.
            const float inX = 40 - cp.x, inY = cp.y - 40; // towards the centre, y up
            const float bis = static_cast<float>(cp.bisAng * M_PI / 180);
            // The dot product with the unit bisector must exceed 0.9 of the distance to the
            // centre, so the bisector may be off by at most about 26 degrees.
            EXPECT_GT(std::cos(bis) * inX + std::sin(bis) * inY, 0.9f * std::hypot(inX, inY));
        }
    }
}

TEST(CChainsDirectionsTest, CircleGivesTheFourPointsNearestTheDiagonals) {
    auto store = std::make_unique<CContours>();
    const int idx = addSpot(*store, 0, circle(100, 100, 40), true);
    CChains chains(200, 200);
    int n = 0;
    chains.Path2Coords(store->pSpots[0], idx, n);
    chains.m_bClosedPath = 1;
    chains.CalcPathSlopsK4_N3(store->pSpots[0], idx, n);
    float total = 0;
    chains.CalcPathSlopsGradients(total, n);
    ASSERT_EQ(chains.Select_Corners(n, false, 60), 4);
    // From the rightmost point counter-clockwise the tangent runs 135, 225, 315, then 45 degrees.
    const float expected[4] = {135, 225, 315, 45};
    for (int c = 0; c < 4; ++c) {
        // One pixel of arc at radius 40 turns the tangent by about 1.4 degrees, so 3 degrees
        // leaves room for the path point nearest the diagonal.
        EXPECT_LT(angleDistance(chains.m_Corners[c].ang, expected[c]), 3.0) << "corner " << c;
        if (c > 0) {
            EXPECT_GT(chains.m_Corners[c].position, chains.m_Corners[c - 1].position);
        }
    }
}

TEST(CChainsDirectionsTest, CornerRulesOnTheChangeOfDirection) {
    CChains chains(100, 100);
    CHAIN_COORD_PARAMS* p = chains.GetChainsParRef();
    // 0: the last point before it is lower, the next equal: a corner; 1 is skipped after it; 2 equals
    // the point before it: not a corner; 5 and 9 are plain peaks.
    const std::vector<float> dAng = {70, 70, 70, 0, 0, -90, 0, 0, 0, 80, 0, 0};
    for (size_t i = 0; i < dAng.size(); ++i) {
        // Fields are cleared first, so the selection depends on nothing but the values set here.
        p[i] = {};
        p[i].x = static_cast<float>(i);
        p[i].dAng = dAng[i];
        p[i].ang = 10.0f * i;
    }
    const int n = static_cast<int>(dAng.size());
    // The path is cyclic: the point before 0 is point 11 with a change of 0, which is why point 0
    // can qualify.
    ASSERT_EQ(chains.Select_Corners(n, false, 60), 3);
    EXPECT_EQ(chains.m_Corners[0].position, 0);
    EXPECT_EQ(chains.m_Corners[1].position, 5);
    // Turns are compared with the limit by size, but the stored change keeps its sign.
    EXPECT_EQ(chains.m_Corners[1].dAng, -90.0f);
    EXPECT_EQ(chains.m_Corners[2].position, 9);
    EXPECT_EQ(chains.m_Corners[2].ang, 90.0f);

    // At most 25 corners come from the turns.
    for (int i = 0; i < 80; ++i)
        p[i].dAng = i % 2 ? 0.0f : 100.0f;
    // The 40 even points are each a peak of 100 between zeros, so there are more candidates than
    // the limit lets through.
    EXPECT_EQ(chains.Select_Corners(80, false, 60), 25);

    // Few turns: the diagonal points are added unless a turn lies within 2 pixels of one.
    for (int i = 0; i < 80; ++i) {
        p[i].dAng = 0;
        // 80 steps of 4.5 degrees make one full turn, which puts 45, 135, 225 and 315 exactly at
        // points 10, 30, 50 and 70. With 10 pixels between points, no neighbour falls within the
        // 2-pixel distance.
        p[i].ang = 4.5f * i;
        p[i].x = static_cast<float>(i * 10);
        p[i].y = 0;
    }
    p[30].dAng = 90; // at 135 degrees: suppresses the 135 point
    const int count = chains.Select_Corners(80, false, 60);
    // Point 30 counts once, as a turn. Were its diagonal point added too, there would be five. The
    // added points are also merged into path order, not appended.
    ASSERT_EQ(count, 4);
    const int positions[4] = {10, 30, 50, 70};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(chains.m_Corners[c].position, positions[c]);
}

TEST(CChainsDirectionsTest, DirectionFunctionIsUnwrappedAlongThePath) {
    auto store = std::make_unique<CContours>();
    const int idx = addSpot(*store, 0, circle(100, 100, 30), true);
    CChains chains(200, 200);
    int n = 0;
    chains.Path2Coords(store->pSpots[0], idx, n);
    chains.m_bClosedPath = 1;
    chains.CalcPathSlopsK4_N3(store->pSpots[0], idx, n);
    // A planted value, to prove that NormalizeDirFunc resets mmKind.
    chains.m_pPoints[5].mmKind = 7;
    chains.NormalizeDirFunc(n, false);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const CHAIN_COORD_PARAMS& p = chains.m_pPoints[i];
        if (i > 0) {
            EXPECT_LE(std::fabs(p.dirFunc - chains.m_pPoints[i - 1].dirFunc), 180.0f);
        }
        // The unwrapped value is written back to ang as well, so after this call ang need not stay
        // between 0 and 360.
        EXPECT_EQ(p.ang, p.dirFunc);
        EXPECT_EQ(p.ordX, p.x);
        EXPECT_EQ(p.mmKind, 0);
        sum += p.dirFunc;
    }
    // One counter-clockwise turn climbs by nearly 360; the mean lies within (-270, 270).
    EXPECT_NEAR(chains.m_pPoints[n - 1].dirFunc - chains.m_pPoints[0].dirFunc, 360.0f, 15.0f);
    // Shifting every value by 360 would pass the step and climb checks alike; the mean is what
    // pins down the whole-turn offset.
    EXPECT_LT(std::fabs(sum / n), 270.0);
}

TEST(CChainsDirectionsTest, SignatureResamplesTheDirectionFunction) {
    CChains chains(200, 200);
    CHAIN_COORD_PARAMS* p = chains.GetChainsParRef();
    constexpr int n = 32;
    // A clockwise turn: the direction falls by 11.25 degrees a point.
    for (int i = 0; i < n; ++i) {
        p[i] = {};
        p[i].x = static_cast<float>(i);
        p[i].y = static_cast<float>(i);
        p[i].ang = 360.0f - 11.25f * i;
    }
    chains.m_fSpotCx = -100; // no crossing of the centre line: start at point 0
    chains.m_fSpotBottom = 1000;
    float out[64];
    chains.NormalizeDirFuncForRot(n, false, out, 64);
    // Twice as many samples as points: odd samples fall midway between two points. Sample 63 lies
    // between point 31 (11.25) and point 0 continued to 0, so 5.625 also proves the wrap is
    // interpolated without a jump to 360.
    for (int k = 0; k < 64; ++k)
        ASSERT_NEAR(out[k], 360.0f - 5.625f * k, 1e-3) << "sample " << k;

    // Walked backwards the values are the opposite directions, in reverse order.
    chains.NormalizeDirFuncForRot(n, true, out, 32);
    for (int k = 0; k < 32; ++k) {
        // Sample 0 is point 0, sample 1 is point 31, and sample 8 is point 24, where 90 becomes
        // -90. The comparison ignores whole turns.
        const float ang = p[(n - k) % n].ang - 180.0f;
        ASSERT_LT(angleDistance(out[k], ang), 1e-3) << "sample " << k;
    }
}

TEST(CChainsDirectionsTest, SignatureStartsAtTheTopCrossingOfTheCentreLine) {
    auto store = std::make_unique<CContours>();
    const Points ring = circle(100, 100, 30);
    const int idx = addSpot(*store, 0, ring, true);
    CChains chains(200, 200);
    int n = 0;
    chains.Path2Coords(store->pSpots[0], idx, n);
    chains.m_bClosedPath = 1;
    chains.CalcPathSlopsK4_N3(store->pSpots[0], idx, n);
    // The line x = 100 meets the circle at y = 70 and y = 130; the checks below expect the start
    // at the upper one.
    chains.m_fSpotCx = 100;
    chains.m_fSpotBottom = 130;
    float out[64];
    chains.NormalizeDirFuncForRot(n, false, out, 64);
    EXPECT_EQ(chains.m_pPoints[0].ordX, 100.0f);
    EXPECT_EQ(chains.m_pPoints[0].ordY, 70.0f);
    // At the top of a counter-clockwise circle the path runs along -x.
    EXPECT_LT(angleDistance(out[0], 180), 3.0);
    // A limit above every point leaves the start at point 0.
    chains.m_fSpotBottom = 60;
    chains.NormalizeDirFuncForRot(n, false, out, 64);
    // The reordered coordinates are rebuilt on each call: the 100 stored by the previous call must
    // give way to the x of point 0.
    EXPECT_EQ(chains.m_pPoints[0].ordX, chains.m_pPoints[0].x);
}

TEST(CChainsDirectionsTest, DegenerateSlopesTakeThePreviousAngle) {
    // The capture has to exist before the kernel runs, or the message checked below would be
    // missed.
    TraceCapture trace;
    CChains chains(100, 100);
    // Twelve identical points make every offset 0, so both slopes vanish and no direction can be
    // derived from them.
    loadPoints(chains, Points(12, Pt{5, 5}));
    chains.m_bClosedPath = 0;
    chains.CalcPathSlopsK4_N3(nullptr, 7, 12);
    EXPECT_TRUE(trace.contains("xSlope=0 , ySlope=0 - Spot:7 pos:0\n"));
    // Point 0 has no earlier angle to take and gets 0, which is then handed on from point to point
    // up to point 11.
    EXPECT_EQ(chains.m_pPoints[0].ang, 0.0f);
    EXPECT_EQ(chains.m_pPoints[11].ang, 0.0f);
    // The windowed kernels give a defined angle too.
    chains.CalcPathSlops_FirstVer(nullptr, 7, 12);
    chains.CalcPathSlopsSimp(nullptr, 7, 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(std::isfinite(chains.m_pPoints[i].ang));
}

TEST(CChainsDirectionsTest, SlopeToAngleAndAngleNormalisation) {
    CChains chains(10, 10);
    struct Case {
        float sxx, syy, sxy, dx, dy, ang, err;
    };
    // The sums fix a line but not which way it runs: {4, 0, 0} gives 360 or 180 by the sign of dx.
    // {2, 2, 2} with dx = dy = 1 runs right and down, hence 315. The error is 0 when the spread
    // lies wholly along the line and 1 for {4, 1, 0}.
    const std::vector<Case> cases = {
        {4, 0, 0, 1, 0, 360, 0}, {4, 0, 0, -1, 0, 180, 0}, {0, 4, 0, 0, 1, 270, 0}, {0, 4, 0, 0, -1, 90, 0},
        {2, 2, 2, 1, 1, 315, 0}, {0, 0, 0, 1, 0, 360, 0},  {4, 1, 0, 1, 0, 360, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sxx << " " << c.syy << " " << c.sxy);
        // Starting from -1 makes the check fail if Slope2Ang leaves err unset.
        float err = -1;
        EXPECT_NEAR(chains.Slope2Ang(c.sxx, c.syy, c.sxy, c.dx, c.dy, err), c.ang, 1e-4);
        EXPECT_NEAR(err, c.err, 1e-5);
    }
    CHAIN_COORD_PARAMS* p = chains.GetChainsParRef();
    // Both ends of the range 0 to 360 are kept: whole turns are applied just until the angle is
    // inside, so 720 stops at 360, -360 stops at 0, and -725 needs three turns to reach 355.
    const std::vector<std::pair<float, float>> angles = {{-10, 350}, {370, 10},  {720, 360}, {-360, 0},
                                                         {0, 0},     {360, 360}, {-725, 355}};
    for (size_t i = 0; i < angles.size(); ++i)
        p[i].ang = angles[i].first;
    chains.Normalize_Angles(static_cast<int>(angles.size()));
    for (size_t i = 0; i < angles.size(); ++i)
        EXPECT_FLOAT_EQ(p[i].ang, angles[i].second) << angles[i].first;
}
