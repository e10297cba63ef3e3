// Direction functions and corners of an unrolled path: the path direction at every point from a local
// polynomial fit (nine-point least-squares cubic or quadratic in the path parameter), a sliding principal
// axis or two half-window line fits; the change of direction, the corners and the unwrapped direction
// function with its fixed-length signature.
#include "CChains.h"
#include "contours/ChainAngleWrap.h"
#include "contours/ChainFitRows.h"
#include "contours/ChainPathArrays.h"
#include "contours/ChainPathStages.h"
#include "contours/FloatPairMemo.h"

#include "Trace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using quindle::contours::wrapIndex;

constexpr float kRadToDeg = 57.29578f;

// Direction of the vector (sx, sy) in degrees, (0, 360], counter-clockwise on the page (y downward).
float directionRule(float sx, float sy) {
    if (std::fabs(sx) >= std::fabs(sy)) {
        const float a = std::atan(sy / sx) * kRadToDeg;
        if (sx > 0)
            return a < 0 ? -a : 360.0f - a;
        return 180.0f - a;
    }
    const float a = std::atan(sx / sy) * kRadToDeg;
    return sy > 0 ? a + 270.0f : a + 90.0f;
}

// directionRule of recent slope pairs. The nine-point fits of a chain-coded path take few distinct
// values (the neighbour steps are unit moves), so most points of a page find their direction here instead
// of in atan; a hit returns the very float directionRule gave for the same two inputs.
using DirectionCache = FloatPairMemo<12, directionRule>;

DirectionCache& directionCache() {
    static thread_local DirectionCache cache;
    return cache;
}

// The points of a path whose direction the memo did not hold, kept from path to path.
std::vector<int>& missedPoints() {
    static thread_local std::vector<int> points;
    return points;
}

// Index i + d on a closed path of n points for |d| <= 2, without a division once the path is longer.
int nearIndex(int i, int d, int n) {
    if (n <= 2)
        return wrapIndex(i + d, n);
    const int j = i + d;
    return j < 0 ? j + n : (j >= n ? j - n : j);
}

int neighbour(int j, int n, bool closed) {
    if (closed)
        return wrapIndex(j, n);
    return std::clamp(j, 0, n - 1);
}

// Unwraps v against prev: within 180 of it.
float unwrapAgainst(float v, float prev) {
    while (v - prev > 180.0f)
        v -= 360.0f;
    while (prev - v > 180.0f)
        v += 360.0f;
    return v;
}

// a where c holds, else b, through the bits: a loop of such choices has no branch and vectorises.
inline float choose(bool c, float a, float b) {
    const uint32_t m = 0u - static_cast<uint32_t>(c);
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & m) | (std::bit_cast<uint32_t>(b) & ~m));
}

// halfTurnDifference and meanDirection (below) without a branch.
inline float laneHalfTurnDifference(float a, float b) {
    float d = a - b;
    d = choose(d > 180.0f, d - 360.0f, d);
    d = choose(d < -180.0f, d + 360.0f, d);
    return d;
}

inline float laneMeanDirection(float a, float b) {
    const float mean = (a + b) * 0.5f;
    const float turned = mean + 180.0f;
    return choose(std::fabs(a - b) > 180.0f, choose(turned >= 360.0f, turned - 360.0f, turned), mean);
}

} // namespace

void quindle::contours::path_stages::fitDirections(float* x, float* y, int n, bool closed, bool cubic,
                                                   float* const xFit[4], float* const yFit[4], float* ang,
                                                   int spot) {
    if (n <= 0)
        return;
    // The eight neighbours of a point are at offsets -4..4; only near the path ends do they wrap or stop
    // at the end points, which the margins hold.
    for (int j = -4; j < 0; ++j) {
        const int src = neighbour(j, n, closed);
        x[j] = x[src], y[j] = y[src];
    }
    for (int j = n; j < n + 4; ++j) {
        const int src = neighbour(j, n, closed);
        x[j] = x[src], y[j] = y[src];
    }
    quindle::simd::ninePointFits(x, y, n, cubic, xFit, yFit);

    // The directions held in the memo first, in one pass without branches; the points whose slope pair
    // it does not hold, or that have no slope, are listed and done after it in path order, so that a
    // point falling back on the direction before it finds that one done.
    DirectionCache& direction = directionCache();
    std::vector<int>& rest = missedPoints();
    if (rest.size() < static_cast<size_t>(n))
        rest.resize(static_cast<size_t>(n));
    int* __restrict missed = rest.data();
    int nMissed = 0;
    for (int i = 0; i < n; ++i) {
        const float sx = xFit[1][i], sy = yFit[1][i];
        float held;
        const bool hit = direction.peek(sx, sy, held);
        ang[i] = held;
        missed[nMissed] = i;
        nMissed += static_cast<int>(!hit) | ((sx == 0) & (sy == 0));
    }
    for (int m = 0; m < nMissed; ++m) {
        const int i = missed[m];
        float slopeX = xFit[1][i], slopeY = yFit[1][i];
        if (slopeX == 0 && slopeY == 0) {
            const int next = i + 1 < n ? i + 1 : 0;
            slopeX = x[next] - x[i];
            slopeY = y[next] - y[i];
            if (slopeX == 0 && slopeY == 0) {
                Trace("xSlope=0 , ySlope=0 - Spot:%d pos:%d\n", spot, i);
                ang[i] = i > 0 ? ang[i - 1] : 0.0f;
                continue;
            }
        }
        ang[i] = direction(slopeX, slopeY);
    }
}

// order 3: cubic fit; order 2: quadratic. allCoefficients: write the four coefficients, else only the
// slope.
void CChains::fitSlopes(int spot, int n, bool closed, bool smoothed, int order, bool allCoefficients) {
    n = pointRoom(n);
    if (n <= 0)
        return;
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    quindle::contours::PathArrays& a = quindle::contours::recordArrays();
    a.reserve(n);
    for (int i = 0; i < n; ++i) {
        a.x[i] = smoothed ? pts[i].xSm : pts[i].x;
        a.y[i] = smoothed ? pts[i].ySm : pts[i].y;
    }
    quindle::contours::path_stages::fitDirections(a.x, a.y, n, closed, order == 3, a.xFit, a.yFit, a.ang,
                                                  spot);
    for (int i = 0; i < n; ++i) {
        if (allCoefficients) {
            for (int c = 0; c < 4; ++c)
                pts[i].xFit[c] = a.xFit[c][i], pts[i].yFit[c] = a.yFit[c][i];
        } else {
            pts[i].xFit[1] = a.xFit[1][i];
            pts[i].yFit[1] = a.yFit[1][i];
        }
        pts[i].ang = a.ang[i];
    }
}

void CChains::CalcPathSlops(SPOT_INFO* spots, int spot, int n) {
    const bool closed = spots && spot >= 0 && (spots[spot].Flags & SF_CLOSED);
    fitSlopes(spot, n, closed, false, 3, false);
}

void CChains::CalcPathSlopsSm(SPOT_INFO*, int spot, int n) {
    fitSlopes(spot, n, m_bClosedPath != 0, true, 3, false);
}

void CChains::CalcPathSlopsK4_N3(SPOT_INFO*, int spot, int n) {
    fitSlopes(spot, n, m_bClosedPath != 0, false, 3, true);
}

void CChains::CalcPathSlopsK4_N3_Sm(SPOT_INFO* spots, int spot, int n) {
    CalcPathSlopsK4_N3(spots, spot, n);
}

void CChains::CalcPathSlopsK4_N2(SPOT_INFO*, int spot, int n) {
    fitSlopes(spot, n, m_bClosedPath != 0, false, 2, true);
}

void CChains::CalcPathSlops_FirstVer(SPOT_INFO*, int, int n) {
    n = pointRoom(n);
    if (n <= 0)
        return;
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    const int h = std::max(g_nVectHalf, 0);
    const double k = 2.0 * h + 1.0;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    auto addPoint = [&](int j, double sign) {
        const double x = pts[wrapIndex(j, n)].x, y = pts[wrapIndex(j, n)].y;
        sx += sign * x, sy += sign * y;
        sxx += sign * x * x, syy += sign * y * y, sxy += sign * x * y;
    };
    for (int j = -h; j <= h; ++j)
        addPoint(j, 1.0);
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            addPoint(i + h, 1.0);
            addPoint(i - h - 1, -1.0);
        }
        const double varX = k * sxx - sx * sx;
        const double varY = k * syy - sy * sy;
        const double cov = k * sxy - sx * sy;
        const int ahead = wrapIndex(i + h, n), behind = wrapIndex(i - h - 1, n);
        if (varX <= 0 && varY <= 0) {
            // All points of the window coincide: no direction of its own.
            pts[i].ang = i > 0 ? pts[i - 1].ang : 0.0f;
            continue;
        }
        if (varX >= varY) {
            const float a = static_cast<float>(std::atan(cov / varX)) * kRadToDeg;
            const float dx = pts[ahead].x - pts[behind].x;
            pts[i].ang = dx > 0 ? (a < 0 ? -a : 360.0f - a) : 180.0f - a;
        } else {
            const float a = static_cast<float>(std::atan(cov / varY)) * kRadToDeg;
            const float dy = pts[ahead].y - pts[behind].y;
            pts[i].ang = dy > 0 ? a + 270.0f : a + 90.0f;
        }
    }
}

float CChains::Slope2Ang(float Sxx, float Syy, float Sxy, float dx, float dy, float& err) {
    if (Sxx >= Syy) {
        // A window of coinciding points has no spread: its slope is taken as 0.
        const float s = Sxx != 0 ? Sxy / Sxx : 0.0f;
        err = (s * Sxx - 2.0f * Sxy) * s + Syy;
        const float a = std::atan(s) * kRadToDeg;
        if (dx > 0)
            return a < 0 ? -a : 360.0f - a;
        return 180.0f - a;
    }
    const float s = Sxy / Syy;
    err = (s * Syy - 2.0f * Sxy) * s + Sxx;
    const float a = std::atan(s) * kRadToDeg;
    return dy > 0 ? a + 270.0f : a + 90.0f;
}

void CChains::CalcPathSlopsSimp(SPOT_INFO*, int, int n) {
    n = pointRoom(n);
    if (n <= 0)
        return;
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    const int m = (n >> 6) + 4;
    for (int i = 0; i < n; ++i) {
        const CHAIN_COORD_PARAMS& a = pts[wrapIndex(i - 1, n)];
        const CHAIN_COORD_PARAMS& c = pts[i];
        const CHAIN_COORD_PARAMS& b = pts[wrapIndex(i + 1, n)];
        const float cx = (a.x + c.x + b.x) / 3.0f, cy = (a.y + c.y + b.y) / 3.0f;
        auto halfWindow = [&](int dir, float& err) {
            float sxx = 0, syy = 0, sxy = 0;
            for (int k = 0; k < m; ++k) {
                const CHAIN_COORD_PARAMS& p = pts[wrapIndex(i + dir * k, n)];
                const float dx = p.x - cx, dy = p.y - cy;
                sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
            }
            const CHAIN_COORD_PARAMS& last = pts[wrapIndex(i + dir * (m - 1), n)];
            return Slope2Ang(sxx, syy, sxy, last.x - cx, last.y - cy, err);
        };
        float errF = 0, errB = 0;
        const float angF = halfWindow(1, errF);
        float angB = halfWindow(-1, errB) + 180.0f;
        if (angB - angF > 180.0f)
            angB -= 360.0f;
        else if (angF - angB > 180.0f)
            angB += 360.0f;
        pts[i].angF = angF, pts[i].errF = errF;
        pts[i].angB = angB, pts[i].errB = errB;
        pts[i].ang = errF + errB > 0.1f ? (angF * errB + angB * errF) / (errF + errB) : (angF + angB) * 0.5f;
    }
}

void CChains::Normalize_Angles(int n) {
    n = pointRoom(n);
    for (int i = 0; i < n; ++i) {
        float& a = m_pPoints[i].ang;
        if (!std::isfinite(a))
            continue;
        // As many whole turns as needed, in one step: 720 becomes 360 and -360 becomes 0.
        if (a > 360.0f)
            a -= 360.0f * std::ceil((a - 360.0f) / 360.0f);
        else if (a < 0.0f)
            a += 360.0f * std::ceil(-a / 360.0f);
    }
}

namespace {

// a - b brought into [-180, 180] by one turn either way.
float halfTurnDifference(float a, float b) {
    float d = a - b;
    if (d > 180.0f)
        d -= 360.0f;
    if (d < -180.0f)
        d += 360.0f;
    return d;
}

// Mean of two directions, turned by half a turn when they lie more than half a turn apart.
float meanDirection(float a, float b) {
    float mean = (a + b) * 0.5f;
    if (std::fabs(a - b) > 180.0f) {
        mean += 180.0f;
        if (mean >= 360.0f)
            mean -= 360.0f;
    }
    return mean;
}

} // namespace

float quindle::contours::path_stages::turnsAndBisectors(float* ang, int n, float* __restrict turn,
                                                        float* __restrict bisector) {
    if (n <= 0)
        return 0.0f;
    // Two points of margin on each side (only the first and last two points reach across the path end),
    // and the two results per point formed side by side in vector lanes.
    ang[-2] = ang[wrapIndex(-2, n)], ang[-1] = ang[wrapIndex(-1, n)];
    ang[n] = ang[wrapIndex(n, n)], ang[n + 1] = ang[wrapIndex(n + 1, n)];
    const float* __restrict a = ang;
    for (int i = 0; i < n; ++i) {
        const float back2 = a[i - 2], back1 = a[i - 1], ahead1 = a[i + 1], ahead2 = a[i + 2];
        turn[i] = laneHalfTurnDifference(ahead1, back1) + laneHalfTurnDifference(ahead2, back2) * 0.5f;
        const float turned = back2 + 180.0f;
        bisector[i] = laneMeanDirection(ahead2, choose(turned >= 360.0f, turned - 360.0f, turned));
    }
    float total = 0;
    for (int i = 0; i < n; ++i)
        total += turn[i];
    return total;
}

void CChains::CalcPathSlopsGradients(float& total, int n) {
    total = 0;
    n = pointRoom(n);
    if (n <= 0)
        return;
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    quindle::contours::PathArrays& a = quindle::contours::recordArrays();
    a.reserve(n);
    for (int i = 0; i < n; ++i)
        a.ang[i] = pts[i].ang;
    total = quindle::contours::path_stages::turnsAndBisectors(a.ang, n, a.dAng, a.bisAng);
    for (int i = 0; i < n; ++i) {
        pts[i].dAng = a.dAng[i];
        pts[i].bisAng = a.bisAng[i];
    }
}

void CChains::CalcPathSlopsGradientsSimp(float& total, int n) {
    total = 0;
    n = pointRoom(n);
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    for (int i = 0; i < n; ++i) {
        const float d1 = halfTurnDifference(pts[nearIndex(i, 1, n)].ang, pts[nearIndex(i, -1, n)].ang);
        const float d2 = halfTurnDifference(pts[nearIndex(i, 2, n)].ang, pts[nearIndex(i, -2, n)].ang);
        pts[i].dAng = d1 + d2 * 0.5f;
        total += pts[i].dAng;
        pts[i].bisAng = meanDirection(pts[i].angF, pts[i].angB);
    }
}

int CChains::Select_Corners(int n, bool, float threshold) {
    n = pointRoom(n);
    if (n <= 0)
        return 0;
    const CHAIN_COORD_PARAMS* pts = m_pPoints;
    constexpr int kMaxTurnCorners = 25;
    int count = 0;
    auto store = [&](int i) {
        const CHAIN_COORD_PARAMS& p = pts[i];
        m_Corners[count++] = {p.x, p.y, p.bisAng, p.dAng, p.ang, i};
    };
    for (int i = 0; i < n && count < kMaxTurnCorners; ++i) {
        const float d = std::fabs(pts[i].dAng);
        if (d > threshold && std::fabs(pts[wrapIndex(i - 1, n)].dAng) < d &&
            std::fabs(pts[wrapIndex(i + 1, n)].dAng) <= d) {
            store(i);
            ++i; // the point after a corner is not examined
        }
    }
    if (count >= 3)
        return count;

    // Too few turns: take the points whose directions lie nearest the four diagonals.
    const int turnCorners = count;
    for (const float dir : {45.0f, 135.0f, 225.0f, 315.0f}) {
        int best = 0;
        float bestDist = 1000.0f;
        for (int i = 0; i < n; ++i) {
            const float d = std::fabs(std::fabs(pts[i].ang) - dir);
            if (d < bestDist)
                best = i, bestDist = d;
        }
        bool nearTurn = false;
        for (int c = 0; c < turnCorners && !nearTurn; ++c) {
            const float dx = m_Corners[c].x - pts[best].x, dy = m_Corners[c].y - pts[best].y;
            nearTurn = dx * dx + dy * dy <= 4.0f;
        }
        if (!nearTurn)
            store(best);
    }
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int c = 0; c + 1 < count; ++c) {
            if (m_Corners[c].position > m_Corners[c + 1].position) {
                std::swap(m_Corners[c], m_Corners[c + 1]);
                swapped = true;
            }
        }
    }
    return count;
}

void quindle::contours::path_stages::unwrapDirections(const float* ang, float* out, int n) {
    if (n <= 0)
        return;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        out[i] = i == 0 ? ang[0] : unwrapAgainst(ang[i], out[i - 1]);
        sum += out[i];
    }
    float mean = static_cast<float>(sum / n);
    float shift = 0;
    while (mean >= 270.0f)
        mean -= 360.0f, shift -= 360.0f;
    while (mean <= -270.0f)
        mean += 360.0f, shift += 360.0f;
    for (int i = 0; i < n; ++i)
        out[i] += shift;
}

void CChains::NormalizeDirFunc(int n, bool) {
    n = pointRoom(n);
    if (n <= 0)
        return;
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    quindle::contours::PathArrays& a = quindle::contours::recordArrays();
    a.reserve(n);
    for (int i = 0; i < n; ++i)
        a.ang[i] = pts[i].ang;
    quindle::contours::path_stages::unwrapDirections(a.ang, a.dirFunc, n);
    for (int i = 0; i < n; ++i) {
        pts[i].dirFunc = a.dirFunc[i];
        pts[i].ang = a.dirFunc[i];
        pts[i].ordX = pts[i].x;
        pts[i].ordY = pts[i].y;
        pts[i].mmKind = 0;
    }
}

void quindle::contours::path_stages::signature(const float* x, const float* y, const float* ang, int n,
                                               bool reverse, float cx, float bottom, float* dirFunc,
                                               float* ordX, float* ordY, float* out, int len) {
    if (n <= 0 || !out || len <= 0)
        return;
    // Start at the topmost crossing of the vertical centre line of the spot's box.
    int start = 0;
    float bestY = bottom;
    for (int i = 0; i < n; ++i) {
        const float xPrev = x[i > 0 ? i - 1 : n - 1], xi = x[i];
        if (cx >= std::min(xPrev, xi) && cx <= std::max(xPrev, xi) && y[i] < bestY) {
            bestY = y[i];
            start = i;
        }
    }

    // The path from start on, once round, forward or backward: two runs of plain indices each, so the
    // loops carry no wrap and no choice of direction.
    double sum = 0;
    int k = 0;
    auto take = [&](int j, float value, float& prev) {
        prev = unwrapAgainst(value, prev);
        dirFunc[k] = prev;
        ordX[k] = x[j];
        ordY[k] = y[j];
        sum += prev;
        ++k;
    };
    if (reverse) {
        float prev = ang[start + 1 < n ? start + 1 : 0] - 180.0f;
        for (int j = start; j >= 0; --j)
            take(j, ang[j] - 180.0f, prev);
        for (int j = n - 1; j > start; --j)
            take(j, ang[j] - 180.0f, prev);
    } else {
        float prev = ang[start > 0 ? start - 1 : n - 1];
        for (int j = start; j < n; ++j)
            take(j, ang[j], prev);
        for (int j = 0; j < start; ++j)
            take(j, ang[j], prev);
    }
    const double mean = sum / n;
    const float shift = static_cast<float>(360.0 * (std::ceil(mean / 360.0) - 1.0));

    // The sample positions first, in a loop of lanes, then the two reads and the blend of each sample.
    const float stride = static_cast<float>(n) / static_cast<float>(len);
    constexpr int kChunk = 64;
    int i0s[kChunk];
    float fs[kChunk];
    for (int from = 0; from < len; from += kChunk) {
        const int count = std::min(kChunk, len - from);
        for (int c = 0; c < count; ++c) {
            const float t = static_cast<float>(from + c) * stride;
            const int i0 = std::min(static_cast<int>(t), n - 1);
            i0s[c] = i0;
            fs[c] = t - static_cast<float>(i0);
        }
        for (int c = 0; c < count; ++c) {
            const int i0 = i0s[c];
            const int i1 = i0 + 1 < n ? i0 + 1 : 0;
            const float f = fs[c];
            const float v1 = dirFunc[i1] - shift - (i1 < i0 ? 360.0f : 0.0f);
            out[from + c] = (dirFunc[i0] - shift) * (1.0f - f) + v1 * f;
        }
    }
}

void CChains::NormalizeDirFuncForRot(int n, bool reverse, float* out, int len) {
    n = pointRoom(n);
    if (n <= 0 || !out || len <= 0)
        return;
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    quindle::contours::PathArrays& a = quindle::contours::recordArrays();
    a.reserve(n);
    for (int i = 0; i < n; ++i)
        a.x[i] = pts[i].x, a.y[i] = pts[i].y, a.ang[i] = pts[i].ang;
    quindle::contours::path_stages::signature(a.x, a.y, a.ang, n, reverse, m_fSpotCx, m_fSpotBottom,
                                              a.dirFunc, a.ordX, a.ordY, out, len);
    for (int i = 0; i < n; ++i) {
        pts[i].dirFunc = a.dirFunc[i];
        pts[i].ordX = a.ordX[i];
        pts[i].ordY = a.ordY[i];
    }
}
