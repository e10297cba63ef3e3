// The loops of feature extraction that were rewritten for speed, against the loops they replaced, kept
// here as slow references: smoothing, the nine-point directions, the change of direction, the signature,
// the straight-piece errors and the whole-turn reductions, bit for bit on random chain-coded paths and on
// the edge paths of the shared card.
#include "CChains.h"

#include "CContours.h"
#include "contours/ChainAngleWrap.h"
#include "contours/ChainFixtures.h"
#include "contours/MinMaxShortcuts.h"
#include "imaging/edges/Canny.h"
#include "support/EqualityImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace chain_fixtures;

namespace {

// The tests compare results as raw bits, so the float precision of the constants and the grouping
// of each expression below are part of the expected result. A rewrite that is equal on paper can
// round differently and make a comparison fail.
constexpr float kRadToDeg = 57.29578f;
// Indexed by distance along the path: entry 0 weighs the point itself, entry t the neighbours t
// steps before and after it.
constexpr float kSmoothWeights[8] = {4.0f,         3.1152031f,    1.4715178f,     0.42159688f,
                                     0.073262557f, 0.0077218171f, 0.00049363897f, 0.0000191405f};

// The C++ remainder takes the sign of the dividend, so a negative j needs one more lap: -1 on 5
// gives -1 and then 4. The addition cannot overflow, because the remainder already lies between -n
// and 0. n must be positive.
int wrapIndex(int j, int n) {
    j %= n;
    return j < 0 ? j + n : j;
}

// Stricter than ==: it tells 0.0 from -0.0, and it accepts a NaN that has the same bits on both
// sides.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

using PointBuf = std::vector<CHAIN_COORD_PARAMS>;

// ---- The replaced loops ----

void refSmooth(PointBuf& pts, int n) {
    // The window grows with the path and reaches k - 1 neighbours on each side. Up to 63 points k
    // is 2; at 64 points (32 >> 5) + 2 gives 3; from 192 points on it stays at 7.
    const int k = std::min(((std::max(n, 32) - 32) >> 5) + 2, 7);
    const float ex = pts[0].x - pts[n - 1].x, ey = pts[0].y - pts[n - 1].y;
    // The distance between the two ends decides here, not a closed flag: ends less than 4 apart
    // make the window wrap round. A single point is at distance 0 from itself and takes this
    // branch too, with each neighbour index wrapping back to 0.
    if (ex * ex + ey * ey < 16.0f) {
        float weightSum = kSmoothWeights[0];
        for (int t = 1; t < k; ++t)
            weightSum += 2.0f * kSmoothWeights[t];
        // With wrapping, each point has its full set of neighbours, so one scale serves them all.
        // This branch multiplies by the reciprocal while the open branch divides; the two can
        // differ in the last bit and are not interchangeable.
        const float c = 1.0f / weightSum;
        for (int i = 0; i < n; ++i) {
            float sx = kSmoothWeights[0] * pts[i].x, sy = kSmoothWeights[0] * pts[i].y;
            for (int t = 1; t < k; ++t) {
                const CHAIN_COORD_PARAMS& a = pts[wrapIndex(i - t, n)];
                const CHAIN_COORD_PARAMS& b = pts[wrapIndex(i + t, n)];
                // The two neighbours are added first and weighted once. Weighting them separately,
                // as the open branch has to, may round differently.
                sx += kSmoothWeights[t] * (a.x + b.x);
                sy += kSmoothWeights[t] * (a.y + b.y);
            }
            // Results go to xSm and ySm while the sums read x and y, so points smoothed earlier in
            // the loop do not feed into later ones.
            pts[i].xSm = c * sx;
            pts[i].ySm = c * sy;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        float sx = kSmoothWeights[0] * pts[i].x, sy = kSmoothWeights[0] * pts[i].y;
        // Near the ends of an open path part of the window is missing, so the weights really used
        // are summed per point. With k = 2, point 0 divides by 4 + 3.1152031; dividing by the full
        // sum would pull the ends toward the origin.
        float used = kSmoothWeights[0];
        for (int t = 1; t < k; ++t) {
            if (i - t >= 0) {
                sx += kSmoothWeights[t] * pts[i - t].x;
                sy += kSmoothWeights[t] * pts[i - t].y;
                used += kSmoothWeights[t];
            }
            if (i + t < n) {
                sx += kSmoothWeights[t] * pts[i + t].x;
                sy += kSmoothWeights[t] * pts[i + t].y;
                used += kSmoothWeights[t];
            }
        }
        pts[i].xSm = sx / used;
        pts[i].ySm = sy / used;
    }
}

// Gives degrees above 0 and up to 360, growing as the direction turns from +x toward -y: (1, -1)
// gives 45, (0, -1) gives 90, (1, 1) gives 315, and (1, 0) gives 360 rather than 0. The larger
// component is the divisor, which keeps the quotient within -1 to 1. The caller must rule out (0,
// 0), which would divide zero by zero.
float refDirectionRule(float sx, float sy) {
    if (std::fabs(sx) >= std::fabs(sy)) {
        const float a = std::atan(sy / sx) * kRadToDeg;
        if (sx > 0)
            return a < 0 ? -a : 360.0f - a;
        return 180.0f - a;
    }
    const float a = std::atan(sx / sy) * kRadToDeg;
    return sy > 0 ? a + 270.0f : a + 90.0f;
}

// The cubic (or quadratic) nine-point fit of every point (unsmoothed coordinates, all coefficients).
void refFitSlopes(PointBuf& pts, int n, bool closed, bool cubic = true) {
    constexpr float kA0S0 = 0.2554113f, kA0S2 = -0.3463204f;
    constexpr float kA1S1 = 1.8294052f, kA1S3 = -2.1189675f;
    constexpr float kA2S2 = 0.8311688f, kA2S0 = -0.3463204f;
    constexpr float kA3S3 = 2.8731761f, kA3S1 = -2.1189675f;
    // On a closed path the neighbours wrap round. On an open one they stick to the end point,
    // which then counts several times: at point 0, all four back neighbours are point 0 itself and
    // add a zero offset.
    auto neighbour = [&](int j) { return closed ? wrapIndex(j, n) : std::clamp(j, 0, n - 1); };
    for (int i = 0; i < n; ++i) {
        float s[2][4] = {};
        const float xi = pts[i].x, yi = pts[i].y;
        for (int k = 1; k <= 4; ++k) {
            const int back = neighbour(i - k), ahead = neighbour(i + k);
            // The fit's parameter is scaled so that the fourth neighbour sits at t = 1, and the
            // slopes are therefore per four points, not per point.
            const float t = static_cast<float>(k) * 0.25f, t2 = t * t, t3 = t2 * t;
            const float xa = pts[ahead].x - xi, xb = pts[back].x - xi;
            const float ya = pts[ahead].y - yi, yb = pts[back].y - yi;
            // s[c][p] sums the neighbour offsets times t to the power p. Back neighbours lie at
            // -t, so even powers take the sum of both sides and odd powers the difference. The
            // centre point has offset 0 and needs no term.
            s[0][0] += xa + xb, s[0][1] += t * (xa - xb), s[0][2] += t2 * (xa + xb),
                s[0][3] += t3 * (xa - xb);
            s[1][0] += ya + yb, s[1][1] += t * (ya - yb), s[1][2] += t2 * (ya + yb),
                s[1][3] += t3 * (ya - yb);
        }
        float fit[2][4];
        for (int c = 0; c < 2; ++c) {
            // Because the window is symmetric, even coefficients depend only on even sums and odd
            // ones only on odd sums. For x growing by 1 per point, s[0][1] is 15 and s[0][3] is
            // 11.0625; the quadratic slope is 0.2666667 * 15 = 4, and the cubic one is 27.44 -
            // 23.44 = 4 as well.
            fit[c][0] = kA0S0 * s[c][0] + kA0S2 * s[c][2];
            fit[c][2] = kA2S2 * s[c][2] + kA2S0 * s[c][0];
            fit[c][1] = cubic ? kA1S1 * s[c][1] + kA1S3 * s[c][3] : 0.2666667f * s[c][1];
            fit[c][3] = cubic ? kA3S3 * s[c][3] + kA3S1 * s[c][1] : 0.0f;
        }
        std::copy(fit[0], fit[0] + 4, pts[i].xFit);
        std::copy(fit[1], fit[1] + 4, pts[i].yFit);
        float slopeX = fit[0][1], slopeY = fit[1][1];
        // A zero slope has no direction, so the step to the next point stands in, with the last
        // point looking at point 0 even on an open path. If that step is zero too, the direction
        // of the previous point is carried on, which relies on the loop running upward; point 0
        // falls back to 0.
        if (slopeX == 0 && slopeY == 0) {
            const int next = i + 1 < n ? i + 1 : 0;
            slopeX = pts[next].x - pts[i].x;
            slopeY = pts[next].y - pts[i].y;
            if (slopeX == 0 && slopeY == 0) {
                pts[i].ang = i > 0 ? pts[i - 1].ang : 0.0f;
                continue;
            }
        }
        pts[i].ang = refDirectionRule(slopeX, slopeY);
    }
}

// Folds the vector into the first quadrant and then mirrors the angle back by the signs. Unlike
// refDirectionRule, the angle grows toward +dy: (1, 1) gives 45, (-1, 1) gives 135 and (1, -1)
// gives 315.
float refCalcAngle(float dx, float dy) {
    if (dx == 0 && dy == 0)
        return 0.0f;
    const float a = std::fabs(dx) > std::fabs(dy) ? std::atan(std::fabs(dy / dx)) * kRadToDeg
                                                  : 90.0f - std::atan(std::fabs(dx / dy)) * kRadToDeg;
    float angle;
    if (dx >= 0)
        angle = dy >= 0 ? a : 360.0f - a;
    else
        angle = dy >= 0 ? 180.0f - a : 180.0f + a;
    // A tiny negative dy beside a positive dx makes 360 - a round to 360, which is folded to 0 so
    // that finite input stays below 360.
    return angle >= 360.0f ? angle - 360.0f : angle;
}

// One addition or subtraction of n is enough when the offset is smaller than n. The callers go up
// to 2 steps, which on a single point is more than one lap, so the shortest paths use the
// remainder.
int refNearIndex(int i, int d, int n) {
    if (n <= 2)
        return wrapIndex(i + d, n);
    const int j = i + d;
    return j < 0 ? j + n : (j >= n ? j - n : j);
}

// Brings the difference of two directions to the shorter way round: 350 - 10 = 340 becomes -20.
// One correction is enough for angles from 0 to 360, and exactly 180 or -180 is left as it is.
float refHalfTurn(float a, float b) {
    float d = a - b;
    if (d > 180.0f)
        d -= 360.0f;
    if (d < -180.0f)
        d += 360.0f;
    return d;
}

// The plain mean of 350 and 30 is 190, which points the wrong way; since they are more than 180
// apart, half a turn is added, giving 370 and then 10.
float refMeanDirection(float a, float b) {
    float mean = (a + b) * 0.5f;
    if (std::fabs(a - b) > 180.0f) {
        mean += 180.0f;
        if (mean >= 360.0f)
            mean -= 360.0f;
    }
    return mean;
}

// Needs ang of every point from the fit before it, and treats the path as cyclic whether it is
// open or closed. The total is a float sum in index order, so adding in another order could change
// its last bits.
void refGradients(PointBuf& pts, int n, float& total) {
    total = 0;
    for (int i = 0; i < n; ++i) {
        const float d1 = refHalfTurn(pts[refNearIndex(i, 1, n)].ang, pts[refNearIndex(i, -1, n)].ang);
        const float d2 = refHalfTurn(pts[refNearIndex(i, 2, n)].ang, pts[refNearIndex(i, -2, n)].ang);
        // The wide difference counts half. For a path turning by 10 degrees per point, d1 is 20
        // and d2 is 40, so dAng is 40, four times the turn per point.
        pts[i].dAng = d1 + d2 * 0.5f;
        total += pts[i].dAng;
        // The direction two points back is reversed so that it points back along the path, and the
        // bisector lies between the two arms. With 90 ahead and 0 behind, the reversed arm is 180
        // and bisAng is 135.
        float back = pts[refNearIndex(i, -2, n)].ang + 180.0f;
        if (back >= 360.0f)
            back -= 360.0f;
        pts[i].bisAng = refMeanDirection(pts[refNearIndex(i, 2, n)].ang, back);
    }
}

// Moves v by whole turns until it is within 180 of prev, so a run of directions has no jump at the
// 0/360 seam: 10 after 350 becomes 370.
float refUnwrap(float v, float prev) {
    while (v - prev > 180.0f)
        v -= 360.0f;
    while (prev - v > 180.0f)
        v += 360.0f;
    return v;
}

void refSignature(PointBuf& pts, int n, bool reverse, float cx, float bottom, float* out, int len) {
    // The signature starts at the point with the smallest y among those whose step from the
    // previous point covers the column cx. Ties keep the lower index because the comparison is
    // strict, and if no such point has y below bottom the start stays 0.
    int start = 0;
    float bestY = bottom;
    for (int i = 0; i < n; ++i) {
        const float xPrev = pts[wrapIndex(i - 1, n)].x, xi = pts[i].x;
        if (cx >= std::min(xPrev, xi) && cx <= std::max(xPrev, xi) && pts[i].y < bestY) {
            bestY = pts[i].y;
            start = i;
        }
    }
    const int step = reverse ? -1 : 1;
    // Walking the path backwards also reverses each direction, hence the half turn taken off.
    auto value = [&](int j) { return reverse ? pts[j].ang - 180.0f : pts[j].ang; };
    // Seeded with the point that precedes the start in walking order, so the first value is
    // unwrapped like the rest.
    float prev = value(wrapIndex(start - step, n));
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        const int j = wrapIndex(start + step * k, n);
        prev = refUnwrap(value(j), prev);
        // Slot k holds the k-th point of the walk, not point k's own value. Writing in place is
        // sound because the walk reads ang, x and y and writes only dirFunc, ordX and ordY.
        pts[k].dirFunc = prev;
        pts[k].ordX = pts[j].x;
        pts[k].ordY = pts[j].y;
        sum += prev;
    }
    const double mean = sum / n;
    // Takes off the whole turns that bring the mean above 0 and up to 360: a mean of 370 gives a
    // shift of 360 and ends at 10, while a mean of exactly 360 gives a shift of 0.
    const float shift = static_cast<float>(360.0 * (std::ceil(mean / 360.0) - 1.0));
    // Resamples n points to len values by linear interpolation. For 100 points and 64 values the
    // stride is 1.5625, so value 3 falls at 4.6875 and mixes points 4 and 5 with weights 0.3125
    // and 0.6875.
    const float stride = static_cast<float>(n) / static_cast<float>(len);
    for (int k = 0; k < len; ++k) {
        const float t = static_cast<float>(k) * stride;
        const int i0 = std::min(static_cast<int>(t), n - 1);
        // Past the last point the interpolation goes on to the first one, which is taken 360 lower
        // as the start of the next lap. With a single point i1 equals i0, and nothing is taken
        // off.
        const int i1 = i0 + 1 < n ? i0 + 1 : 0;
        const float f = t - static_cast<float>(i0);
        const float v1 = pts[i1].dirFunc - shift - (i1 < i0 ? 360.0f : 0.0f);
        out[k] = (pts[i0].dirFunc - shift) * (1.0f - f) + v1 * f;
    }
}

struct MaxErrors {
    float errIn, errOut;
    int cntIn, cntOut;
};

MaxErrors refMaxErrors(const float* a, const float* b, int n, int i, int j, float slope, float intercept,
                       bool closed) {
    // 10000 is the result for a range with fewer than three positions; the counts are still filled
    // in.
    MaxErrors e{10000.0f, 10000.0f, 0, 0};
    const float norm = std::sqrt(slope * slope + 1.0f);
    float inLo = FLT_MAX, inHi = -FLT_MAX, outLo = FLT_MAX, outHi = -FLT_MAX;
    for (int k = 0; k < n; ++k) {
        const float d = (slope * a[k] + intercept - b[k]) / norm;
        // Positions i and j belong to both ranges. For 7 points on a closed path with i = 2 and j
        // = 4, the inside has 3 positions and the outside 6. An open path has no outside, so its
        // cntOut stays 0.
        if (i <= k && k <= j) {
            ++e.cntIn;
            inLo = std::min(inLo, d);
            inHi = std::max(inHi, d);
        }
        if (closed && (k <= i || k >= j)) {
            ++e.cntOut;
            outLo = std::min(outLo, d);
            outHi = std::max(outHi, d);
        }
    }
    // Half the spread is the largest error left once the line is shifted to the middle of the
    // residuals: distances of -1, 0 and 3 give 2, whatever the intercept was.
    if (e.cntIn >= 3)
        e.errIn = (inHi - inLo) * 0.5f;
    if (e.cntOut >= 3)
        e.errOut = (outHi - outLo) * 0.5f;
    return e;
}

// fmod keeps the sign and leaves a value strictly between -360 and 360, so one correction is
// enough. Both ends stay: 540 gives 180 and -540 gives -180. Infinities and NaN give 0.
float refInto180(float d) {
    if (!std::isfinite(d))
        return 0.0f;
    d = std::fmod(d, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d < -180.0f)
        d += 360.0f;
    return d;
}

float refInto360(float a) {
    if (!std::isfinite(a))
        return 0.0f;
    a = std::fmod(a, 360.0f);
    if (a < 0.0f)
        a += 360.0f;
    // Adding 360 to a tiny negative such as -1e-30 rounds to exactly 360, which has to become 0 to
    // keep the result below a full turn.
    return a >= 360.0f ? a - 360.0f : a;
}

// ---- Inputs ----

// A random king-move walk of n points; closed walks end next to their start. Straight runs, turns and
// standing still (repeated points) all occur.
Points randomWalk(int n, bool closed, std::mt19937& rng) {
    // Listed in order round the circle, so changing dir by one is a turn of 45 degrees.
    static const int steps[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    Points pts{{200, 200}};
    int dir = static_cast<int>(rng() % 8);
    while (static_cast<int>(pts.size()) < n) {
        // Of 16 equally likely draws, 3 turn one way, 3 the other, 9 go straight on and 1 repeats
        // the point.
        const unsigned r = rng() % 16;
        if (r < 3)
            dir = (dir + 1) & 7;
        else if (r < 6)
            dir = (dir + 7) & 7;
        const bool stand = r == 15;
        // The new coordinates are computed before emplace_back runs, so the reference is no longer
        // read if the vector reallocates.
        const Pt& last = pts.back();
        pts.emplace_back(last.first + (stand ? 0 : steps[dir][0]), last.second + (stand ? 0 : steps[dir][1]));
    }
    // The last point is overwritten rather than walked to, so the step into it can be a long jump.
    if (closed && n > 1)
        pts.back() = {pts.front().first + 1, pts.front().second};
    return pts;
}

// The edge paths of the shared card as the detector leaves them; empty without the shared folder.
const std::vector<Points>& cardPaths() {
    // Edge detection runs once, on the first call, and later calls share the same list.
    static const std::vector<Points> paths = [] {
        std::vector<Points> out;
        const CImage& card = equality::sharedCard(false);
        if (!card.GetBits())
            return out;
        auto store = std::make_unique<CContours>();
        store->ReInitializMem(4000, 1024);
        Canny canny(store.get());
        canny.m_nMaxSpots = 4000;
        canny.SetPreventRepeatContoursSw(false);
        CImage src(card), mag, edges;
        uint32_t hist[256];
        canny.Edges2Contours(src, mag, edges, 0, hist, 5, 0, 1, 95, false, false, 4);
        for (int i = 0; i < store->nSpots[0]; ++i)
            if (store->pSpots[0][i].pPath && store->pSpots[0][i].PathLen >= 8)
                out.push_back(replay(store->pSpots[0][i]));
        return out;
    }();
    return paths;
}

// Random walks of every length up to the initial point room, both kinds, then the card's paths.
template <typename Check> void forEachPath(Check check) {
    // A fixed seed, together with plain remainders instead of library distributions, gives the
    // same walks on every run and platform.
    std::mt19937 rng(26);
    for (int n = 1; n <= 136; ++n)
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "walk of " << n << (closed ? " closed" : " open"));
            // An ASSERT that fails inside check leaves only that call, so the remaining paths are
            // still tried.
            check(randomWalk(n, closed, rng));
        }
    const std::vector<Points>& card = cardPaths();
    for (size_t i = 0; i < card.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "card path " << i);
        check(card[i]);
    }
}

// A chain object holding the path in its point buffer, with room for it.
struct Loaded {
    std::unique_ptr<CChains> chains = std::make_unique<CChains>(4000, 4000);
    PointBuf ref;
    int n = 0;
};

Loaded load(const Points& pts) {
    Loaded l;
    l.n = static_cast<int>(pts.size());
    // The buffer is taken to hold m_nPointCap + 8 points. For longer paths Path2Coords is called
    // only for its growth; the coordinates it writes are replaced below.
    if (l.n > l.chains->m_nPointCap + 8) {
        // A spot of the path makes the buffer grow as extraction does.
        auto store = std::make_unique<CContours>();
        store->ReInitializMem(4, 64);
        const int spot = addSpot(*store, 0, pts);
        int n = 0;
        l.chains->Path2Coords(store->pSpots[0], spot, n);
    }
    // If there is still too little room, the test is marked as failed and the path is cut, so that
    // the loop below does not write past the buffer.
    if (l.n > l.chains->m_nPointCap + 8) {
        ADD_FAILURE() << "no room for a path of " << l.n << " points";
        l.n = l.chains->m_nPointCap + 8;
    }
    // Fetched after the call that can grow the buffer, so no pointer is held across it.
    CHAIN_COORD_PARAMS* buf = l.chains->GetChainsParRef();
    for (int i = 0; i < l.n; ++i) {
        // Each record is reset before its coordinates go in. The copy in ref then starts out equal
        // in the fields that no stage has written yet, which samePoints compares as well.
        buf[i] = CHAIN_COORD_PARAMS{};
        buf[i].x = static_cast<float>(pts[i].first);
        buf[i].y = static_cast<float>(pts[i].second);
    }
    l.chains->m_nPoints = l.n;
    l.ref.assign(buf, buf + l.n);
    return l;
}

::testing::AssertionResult samePoints(const CHAIN_COORD_PARAMS* got, const PointBuf& want, int n) {
    // Whole records are compared, so a stage that changes a field it should leave alone is caught
    // too. The message shows only ang, which may be equal on both sides when another field
    // differs.
    for (int i = 0; i < n; ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(CHAIN_COORD_PARAMS)) != 0)
            return ::testing::AssertionFailure()
                   << "point " << i << " differs (ang " << got[i].ang << " vs " << want[i].ang << ")";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(CChainsFeatureLoopsEqualityTest, SmoothingDirectionsTurnsAndSignatureMatchTheReplacedLoops) {
    forEachPath([](const Points& pts) {
        Loaded l = load(pts);
        CChains& c = *l.chains;
        CHAIN_COORD_PARAMS* buf = c.GetChainsParRef();
        const int n = l.n;
        // Both sides run the same stages in the same order on one buffer each. Results of earlier
        // stages stay in the records and are compared again, so a stage added or moved on one side
        // needs the same change on the other.
        c.SmoothXYCoordinates(n);
        refSmooth(l.ref, n);
        ASSERT_TRUE(samePoints(buf, l.ref, n)) << "smoothing";
        if (n < 2)
            return;
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(closed ? "fit as closed" : "fit as open");
            c.m_bClosedPath = closed ? 1 : 0;
            c.CalcPathSlopsK4_N2(nullptr, 0, n);
            refFitSlopes(l.ref, n, closed, false);
            ASSERT_TRUE(samePoints(buf, l.ref, n)) << "quadratic directions";
            c.CalcPathSlopsK4_N3(nullptr, 0, n);
            refFitSlopes(l.ref, n, closed);
            ASSERT_TRUE(samePoints(buf, l.ref, n)) << "directions";
            float total = 0, refTotal = 0;
            c.CalcPathSlopsGradients(total, n);
            refGradients(l.ref, n, refTotal);
            ASSERT_TRUE(sameBits(total, refTotal));
            ASSERT_TRUE(samePoints(buf, l.ref, n)) << "change of direction";
            for (const bool reverse : {false, true}) {
                float sig[64], refSig[64];
                // Taking the x of a point of the path makes sure that at least one step covers the
                // column, so the search for the start has a candidate as long as its y is below
                // the bottom of 1e6.
                c.m_fSpotCx = static_cast<float>(pts[n / 2].first);
                c.m_fSpotBottom = 1e6f;
                c.NormalizeDirFuncForRot(n, reverse, sig, 64);
                refSignature(l.ref, n, reverse, c.m_fSpotCx, 1e6f, refSig, 64);
                ASSERT_TRUE(samePoints(buf, l.ref, n)) << "signature points";
                ASSERT_EQ(std::memcmp(sig, refSig, sizeof sig), 0) << "signature";
            }
        }
    });
}

// Straight-piece errors of every pair of positions (ends before, inside and past the arrays included)
// over random extremum coordinates with ties, for open and closed paths.
TEST(CChainsFeatureLoopsEqualityTest, StraightPieceErrorsMatchTheReplacedLoop) {
    std::mt19937 rng(7);
    CChains chains(100, 100);
    for (const int n : {1, 2, 3, 4, 7, 16, 33}) {
        std::vector<float> a(n), b(n);
        for (int k = 0; k < n; ++k) {
            a[k] = static_cast<float>(rng() % 40) * 0.5f;
            // Coarse steps make equal distances frequent, and every fifth value is a negative
            // zero, so ties and the sign of zero both get exercised.
            b[k] = k % 5 == 0 ? -0.0f : static_cast<float>(static_cast<int>(rng() % 21) - 10) * 0.25f;
        }
        for (const bool closed : {false, true}) {
            chains.m_bClosedPath = closed ? 1 : 0;
            // The pairs include i after j, where the inside is empty and, on a closed path, every
            // position counts as outside.
            for (int i = -2; i <= n + 1; ++i)
                for (int j = -2; j <= n + 1; ++j) {
                    SCOPED_TRACE(testing::Message() << n << " points, " << i << ".." << j);
                    const float slope = static_cast<float>(static_cast<int>(rng() % 9) - 4) * 0.02f;
                    float intercept = static_cast<float>(rng() % 7);
                    const MaxErrors want =
                        refMaxErrors(a.data(), b.data(), n, i, j, slope, intercept, closed);
                    // Starts at zero so that an error the call failed to write could not pass for
                    // the 10000 of a short range.
                    MaxErrors got{};
                    chains.CalcMaxErrors(a.data(), b.data(), n, i, j, slope, intercept, got.errIn, got.errOut,
                                         got.cntIn, got.cntOut);
                    ASSERT_TRUE(sameBits(got.errIn, want.errIn));
                    ASSERT_TRUE(sameBits(got.errOut, want.errOut));
                    ASSERT_EQ(got.cntIn, want.cntIn);
                    ASSERT_EQ(got.cntOut, want.cntOut);
                }
        }
    }
}

TEST(CChainsFeatureLoopsEqualityTest, WholeTurnReductionsMatchFmod) {
    std::vector<float> values = {0.0f,    -0.0f,    180.0f,    -180.0f,  360.0f,    -360.0f, 720.0f,
                                 -720.0f, 359.999f, -359.999f, 540.0f,   1e-30f,    -1e-30f, 1e30f,
                                 -1e30f,  FLT_MAX,  -FLT_MAX,  INFINITY, -INFINITY, NAN};
    for (float v = -1100.0f; v <= 1100.0f; v += 0.37f)
        values.push_back(v);
    // Around each seam, in both signs, the base and the next three floats outward are added, then
    // four floats inward: the values where a comparison off by one rounding step would show.
    for (const float base : {180.0f, 360.0f, 540.0f, 720.0f})
        for (const float s : {1.0f, -1.0f}) {
            float v = s * base;
            for (int k = 0; k < 4; ++k) {
                values.push_back(v);
                v = std::nextafter(v, s * 2000.0f);
            }
            v = s * base;
            for (int k = 0; k < 4; ++k) {
                v = std::nextafter(v, 0.0f);
                values.push_back(v);
            }
        }
    for (const float v : values) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(sameBits(quindle::contours::into180(v), refInto180(v)));
        EXPECT_TRUE(sameBits(quindle::contours::into360(v), refInto360(v)));
    }
}

TEST(CChainsFeatureLoopsEqualityTest, CyclicIndicesMatchTheRemainder) {
    // The products are formed in 64 bits because 5 * INT_MAX does not fit an int; results outside
    // the int range are skipped. For n = INT_MAX, base -n with d = -1 is exactly INT_MIN and still
    // gets tested.
    for (const int n : {1, 2, 3, 7, 16, 1000, 65536, INT_MAX})
        for (const long long base : {0LL, static_cast<long long>(n), -static_cast<long long>(n), 2LL * n,
                                     -2LL * n, 5LL * n, -5LL * n})
            for (int d = -3; d <= 3; ++d) {
                const long long j = base + d;
                if (j < INT_MIN || j > INT_MAX)
                    continue;
                SCOPED_TRACE(std::to_string(j) + " on " + std::to_string(n));
                EXPECT_EQ(quindle::contours::wrapIndex(static_cast<int>(j), n),
                          wrapIndex(static_cast<int>(j), n));
            }
    // Here the remainder is -2, so the expected index is 5.
    EXPECT_EQ(quindle::contours::wrapIndex(INT_MIN, 7), wrapIndex(INT_MIN, 7));
    EXPECT_EQ(quindle::contours::wrapIndex(INT_MAX, 7), wrapIndex(INT_MAX, 7));
}

// The min/max search keeps its work arrays from spot to spot without clearing them: what a path gets
// does not depend on the longer paths searched before it.
TEST(CChainsFeatureLoopsEqualityTest, MinMaxPointsDoNotDependOnEarlierPaths) {
    std::mt19937 rng(3);
    auto search = [](const Points& pts) {
        // Every call loads a new CChains, so only state that outlives a chain object can carry
        // over from one search to the next.
        Loaded l = load(pts);
        CChains& c = *l.chains;
        const int n = l.n;
        c.m_bClosedPath = 1;
        c.m_bOuterSpot = 1;
        c.m_nSpot = 0;
        c.Set_VectorLength(n);
        c.SmoothXYCoordinates(n);
        c.CalcPathSlopsK4_N3(nullptr, 0, n);
        c.NormalizeDirFunc(n, true);
        float turning = 0;
        c.CalcPathSlopsGradients(turning, n);
        // Gives the search room for n + 64 records; the vector is then cut to the number reported,
        // with a negative result treated as none.
        std::vector<PATH_MINMAX> out(static_cast<size_t>(n) + 64);
        int count = 0;
        const int found = c.FindMinMaxPointsByCoords(nullptr, out.data(), count, 45.0f);
        out.resize(static_cast<size_t>(std::max(found, 0)));
        return out;
    };
    auto same = [](const std::vector<PATH_MINMAX>& a, const std::vector<PATH_MINMAX>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(PATH_MINMAX) * a.size()) == 0;
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const Points small = randomWalk(20 + static_cast<int>(rng() % 60), true, rng);
        Points large = randomWalk(130, true, rng);
        // Stretching and moving the longer path gives it coordinates far from those of the small
        // one, so leftovers from it would stand out in the second search.
        for (Pt& p : large)
            p = {p.first * 7 + 900, p.second * 5 + 700};
        const std::vector<PATH_MINMAX> alone = search(small);
        search(large);
        ASSERT_TRUE(same(search(small), alone));
    }
}

// The quadrant angles kept between calls give what the computation gives: the same pairs with both signs,
// zeros of both signs, infinities and NaN, repeated so that most calls find a kept value.
TEST(CChainsFeatureLoopsEqualityTest, KeptArmEndAnglesMatchTheComputation) {
    std::mt19937 rng(11);
    std::vector<std::pair<float, float>> pairs;
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 3.0f, -7.25f, 1e-30f, INFINITY, -INFINITY, NAN};
    for (const float a : specials)
        for (const float b : specials)
            pairs.emplace_back(a, b);
    // Quarter steps make many pairs repeat, while every third dx gets an extra fraction for less
    // regular ratios.
    for (int k = 0; k < 3000; ++k) {
        const float dx = static_cast<float>(static_cast<int>(rng() % 41) - 20) * 0.25f +
                         (k % 3 == 0 ? static_cast<float>(rng() % 1000) * 1e-3f : 0.0f);
        const float dy = static_cast<float>(static_cast<int>(rng() % 41) - 20) * 0.25f;
        pairs.emplace_back(dx, dy);
    }
    CChains chains(100, 100);
    // The second round asks the same object for every pair again, after all the others have been
    // through it.
    for (int round = 0; round < 2; ++round)
        for (const auto& [dx, dy] : pairs)
            for (const float sign : {1.0f, -1.0f}) {
                SCOPED_TRACE(testing::Message() << sign * dx << ", " << sign * dy);
                const float got = chains.CalcAngle(sign * dx, sign * dy);
                const float want = refCalcAngle(sign * dx, sign * dy);
                // Two NaNs count as equal even when their bits differ, since the payload is not
                // part of the result being checked.
                ASSERT_TRUE(sameBits(got, want) || (got != got && want != want)) << got << " vs " << want;
            }
}

// The min/max search with its shortcuts (an extremum's outgoing arm taken as the next one's incoming arm,
// the sort on carried keys) writes the very records and point marks of the search that walks every arm
// and sorts through the records, on random walks and the card's paths, as outer and inner, closed and
// open paths.
TEST(CChainsFeatureLoopsEqualityTest, MinMaxPointsWithKeptArmsMatchFreshArms) {
    forEachPath([](const Points& pts) {
        if (pts.size() < 8)
            return;
        for (const int closed : {1, 0})
            for (const int outer : {1, 0}) {
                SCOPED_TRACE(testing::Message() << "closed " << closed << " outer " << outer);
                auto search = [&](bool memo, std::vector<PATH_MINMAX>& out, PointBuf& points) {
                    // The switch lives outside the chain object, so the former setting is kept and
                    // put back at the end of the lambda; otherwise it would leak into later
                    // searches.
                    const bool was = quindle::contours::setMinMaxShortcuts(memo);
                    Loaded l = load(pts);
                    CChains& c = *l.chains;
                    const int n = l.n;
                    c.m_bClosedPath = closed;
                    c.m_bOuterSpot = outer;
                    c.m_nSpot = 0;
                    c.Set_VectorLength(n);
                    c.SmoothXYCoordinates(n);
                    c.CalcPathSlopsK4_N3(nullptr, 0, n);
                    c.NormalizeDirFunc(n, outer != 0);
                    float turning = 0;
                    c.CalcPathSlopsGradients(turning, n);
                    // Cleared records make any field the search leaves unwritten equal in both
                    // runs, which the byte comparison needs.
                    out.assign(static_cast<size_t>(n) + 64, PATH_MINMAX{});
                    int count = 0;
                    const int found = c.FindMinMaxPointsByCoords(nullptr, out.data(), count, 45.0f);
                    out.resize(static_cast<size_t>(std::max(found, 0)));
                    const CHAIN_COORD_PARAMS* buf = c.GetChainsParRef();
                    // The points are copied out because the chain object and its buffer are
                    // destroyed when the lambda returns.
                    points.assign(buf, buf + n);
                    quindle::contours::setMinMaxShortcuts(was);
                };
                std::vector<PATH_MINMAX> kept, fresh;
                PointBuf keptPoints, freshPoints;
                search(true, kept, keptPoints);
                search(false, fresh, freshPoints);
                // The sizes must match first, since the comparison below reads kept.size() records
                // from both vectors.
                ASSERT_EQ(kept.size(), fresh.size());
                ASSERT_EQ(std::memcmp(kept.data(), fresh.data(), sizeof(PATH_MINMAX) * kept.size()), 0);
                ASSERT_TRUE(samePoints(keptPoints.data(), freshPoints, static_cast<int>(freshPoints.size())));
            }
    });
}
