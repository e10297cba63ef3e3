// Path smoothing (Gaussian taps over the path), the slope kernel length, angle and cyclic-index
// utilities, the strongest turns of the direction function, quarter turns of the points and the copy of
// the corners into the contour store's corner records.
#include "CChains.h"
#include "contours/ChainAngleWrap.h"
#include "contours/ChainPathArrays.h"
#include "contours/ChainPathStages.h"
#include "contours/FloatPairMemo.h"

#include "CContours.h"

#include "Trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using quindle::contours::wrapIndex;

constexpr float kRadToDeg = 57.29578f;

// 4 exp(-i^2 / 4), i = 0..7.
constexpr float kSmoothWeights[8] = {4.0f,         3.1152031f,    1.4715178f,     0.42159688f,
                                     0.073262557f, 0.0077218171f, 0.00049363897f, 0.0000191405f};

// a reduced by whole periods into [lo, hi) as the two loops "while a >= hi: a -= period; while a < lo:
// a += period" would leave it, without their cost on large values.
void reduceInto(float& a, float lo, float hi, float period) {
    if (!std::isfinite(a) || !std::isfinite(lo) || !std::isfinite(hi))
        return;
    if (a >= hi)
        a -= period * std::floor((a - hi) / period + 1.0f);
    if (a < lo)
        a += period * std::ceil((lo - a) / period);
    // Rounding of the closed forms: finish with the loops themselves, a step or two at most.
    for (int k = 0; a >= hi && k < 4; ++k)
        a -= period;
    for (int k = 0; a < lo && k < 4; ++k)
        a += period;
}

} // namespace

void CChains::Set_VectorLength(int n) {
    // A negative point count is taken as an empty path.
    const int k = (std::max(n, 0) >> 7) * 2 + 5;
    g_nVectLen = k;
    g_nVectHalf = k / 2;
    g_nVectLenM1 = k - 1;
    g_fVectInv = 1.0f / static_cast<float>(k);
}

void quindle::contours::path_stages::smooth(float* __restrict x, float* __restrict y, int n,
                                            float* __restrict xSm, float* __restrict ySm) {
    if (n < 1)
        return;
    const int k = std::min(((std::max(n, 32) - 32) >> 5) + 2, 7);
    const float ex = x[0] - x[n - 1], ey = y[0] - y[n - 1];
    const bool closed = ex * ex + ey * ey < 16.0f;
    // k - 1 points of margin (wrapped on a closed path), the sums formed one tap at a time over all
    // points in xSm, ySm: each point's sum takes its terms in the order of the point-by-point loop, and
    // the passes over plain arrays run in vector lanes.
    const int m = k - 1;
    for (int j = -m; j < 0; ++j) {
        const int src = closed ? wrapIndex(j, n) : 0;
        x[j] = x[src], y[j] = y[src];
    }
    for (int j = n; j < n + m; ++j) {
        const int src = closed ? wrapIndex(j, n) : 0;
        x[j] = x[src], y[j] = y[src];
    }
    for (int i = 0; i < n; ++i)
        xSm[i] = kSmoothWeights[0] * x[i], ySm[i] = kSmoothWeights[0] * y[i];
    if (closed) {
        float weightSum = kSmoothWeights[0];
        for (int t = 1; t < k; ++t)
            weightSum += 2.0f * kSmoothWeights[t];
        const float c = 1.0f / weightSum;
        for (int t = 1; t < k; ++t) {
            const float wt = kSmoothWeights[t];
            for (int i = 0; i < n; ++i) {
                xSm[i] += wt * (x[i - t] + x[i + t]);
                ySm[i] += wt * (y[i - t] + y[i + t]);
            }
        }
        for (int i = 0; i < n; ++i) {
            xSm[i] = c * xSm[i];
            ySm[i] = c * ySm[i];
        }
        return;
    }
    // An open path: the points with all taps on the path in lanes, the first and last k - 1 with the
    // taps they have and the weights of those.
    const int first = std::min(m, n), last = std::max(n - m, first);
    float used = kSmoothWeights[0];
    for (int t = 1; t < k; ++t) {
        const float wt = kSmoothWeights[t];
        for (int i = first; i < last; ++i)
            xSm[i] += wt * x[i - t], ySm[i] += wt * y[i - t];
        for (int i = first; i < last; ++i)
            xSm[i] += wt * x[i + t], ySm[i] += wt * y[i + t];
        used += wt;
        used += wt;
    }
    for (int i = first; i < last; ++i) {
        xSm[i] = xSm[i] / used;
        ySm[i] = ySm[i] / used;
    }
    auto edgePoint = [&](int i) {
        float px = kSmoothWeights[0] * x[i], py = kSmoothWeights[0] * y[i];
        float wsum = kSmoothWeights[0];
        for (int t = 1; t < k; ++t) {
            if (i - t >= 0) {
                px += kSmoothWeights[t] * x[i - t];
                py += kSmoothWeights[t] * y[i - t];
                wsum += kSmoothWeights[t];
            }
            if (i + t < n) {
                px += kSmoothWeights[t] * x[i + t];
                py += kSmoothWeights[t] * y[i + t];
                wsum += kSmoothWeights[t];
            }
        }
        xSm[i] = px / wsum;
        ySm[i] = py / wsum;
    };
    for (int i = 0; i < first; ++i)
        edgePoint(i);
    for (int i = last; i < n; ++i)
        edgePoint(i);
}

void CChains::SmoothXYCoordinates(int n) {
    n = pointRoom(n);
    if (n < 1)
        return;
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    quindle::contours::PathArrays& a = quindle::contours::recordArrays();
    a.reserve(n);
    for (int i = 0; i < n; ++i)
        a.x[i] = pts[i].x, a.y[i] = pts[i].y;
    quindle::contours::path_stages::smooth(a.x, a.y, n, a.xSm, a.ySm);
    for (int i = 0; i < n; ++i)
        pts[i].xSm = a.xSm[i], pts[i].ySm = a.ySm[i];
}

void CChains::SetGradValue(float a, float b, int i) {
    if (!m_pPoints || i < 0 || i >= m_nPointCap + 8)
        return;
    const float deciding = std::fabs(a) >= std::fabs(b) ? a : b;
    m_pPoints[i].gradVal = std::max(std::fabs(a), std::fabs(b));
    m_pPoints[i].mmKind = deciding >= 0 ? 2 : 1;
}

void CChains::LocateMinimasMaximas(int n) {
    m_nDirExtrema = 0;
    n = pointRoom(n);
    // A path of fewer than five points has no two distinct neighbours on each side: no turns.
    if (n < 5)
        return;
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    // The direction function across the path end: one turn less ahead, one more behind.
    auto dir = [&](int j) {
        if (j >= n)
            return pts[j - n].dirFunc - 360.0f;
        if (j < 0)
            return pts[j + n].dirFunc + 360.0f;
        return pts[j].dirFunc;
    };
    for (int i = 0; i < n; ++i)
        SetGradValue(2.0f * (dir(i + 1) - dir(i - 1)), dir(i + 2) - dir(i - 2), i);

    const int w = std::max(n / 25, 3);
    const float threshold = 2160.0f / static_cast<float>(n);
    auto grad = [&](int j) { return pts[wrapIndex(j, n)].gradVal; };
    auto plainDir = [&](int j) { return pts[wrapIndex(j, n)].dirFunc; };

    for (int j = 0; j < n; ++j) {
        const float g = pts[j].gradVal;
        if (g < threshold)
            continue;
        bool peak = true;
        float dropLeft = 0, dropRight = 0;
        for (int t = 1; t < w && peak; ++t) {
            const float l = grad(j - t), r = grad(j + t);
            if (l > g || r > g)
                peak = false;
            dropLeft = std::max(dropLeft, g - l);
            dropRight = std::max(dropRight, g - r);
        }
        if (!peak || !(dropLeft > 30.0f && dropRight > 30.0f) || m_nDirExtrema >= kMaxDirExtrema)
            continue;

        // Change of direction across the turn, from the pairs of points around it.
        int nonNegative = 0, negative = -1;
        float smallestNonNeg = 180.0f, meanNonNeg = 0;
        float largestNeg = -180.0f, meanNeg = 0;
        for (int t = 1; t <= w; ++t) {
            const float ahead = plainDir(j + t), behind = plainDir(j - t);
            const float d = NormalizeAngle360(ahead - behind) - 180.0f;
            if (d >= 0) {
                ++nonNegative;
                if (d < smallestNonNeg)
                    smallestNonNeg = d, meanNonNeg = (ahead + behind) * 0.5f;
            } else {
                ++negative;
                if (d > largestNeg)
                    largestNeg = d, meanNeg = (ahead + behind) * 0.5f;
            }
        }
        const bool useNegative = nonNegative < negative;
        DIR_EXTREMUM e;
        e.Pos = static_cast<float>(j);
        e.Angle = useNegative ? largestNeg : smallestNonNeg;
        e.Dir = NormalizeAngle360((useNegative ? meanNeg : meanNonNeg) + 90.0f);
        const float r = NormalizeAngle360(pts[j].dirFunc + 90.0f);
        const float gap = std::fabs(e.Dir - r);
        if (gap > 90.0f && gap < 270.0f)
            e.Dir = NormalizeAngle360(e.Dir + 180.0f);
        e.Kind = 0;
        if (pts[j].mmKind == 1)
            e.Kind = 4, pts[j].mmKind = 4;
        else if (pts[j].mmKind == 2)
            e.Kind = 3, pts[j].mmKind = 3;

        const int m = m_nDirExtrema;
        m_DirExtrema[m] = e;
        if (m > 0 && e.Pos - m_DirExtrema[m - 1].Pos <= static_cast<float>(w) && e.Angle < -70.0f &&
            m_DirExtrema[m - 1].Angle < -70.0f) {
            // Two sharp turns close together are one turn: keep the sharper.
            if (e.Angle < m_DirExtrema[m - 1].Angle)
                m_DirExtrema[m - 1] = e;
            continue;
        }

        // A flat peak: the turn lies in the middle of its plateau.
        int plateau = 0;
        for (int t = 1; t < w && grad(j + t) >= g; ++t)
            ++plateau;
        if (plateau >= 1) {
            int pos = j + (plateau + 1) / 2;
            if (pos >= n)
                pos = n - 1;
            m_DirExtrema[m].Pos = static_cast<float>(pos);
            j += plateau;
        }
        ++m_nDirExtrema;
    }
}

void CChains::Scale_MinimasMaximas(int from, int to) {
    if (from == 0)
        return;
    const float factor = static_cast<float>(to) / static_cast<float>(from);
    const int count = std::clamp(m_nDirExtrema, 0, static_cast<int>(kDirExtremaRoom));
    for (int i = 0; i < count; ++i)
        m_DirExtrema[i].Pos *= factor;
}

void CChains::Rotate_Coordinates(int turns, int n) {
    n = pointRoom(n);
    // Any number of quarter turns, negative ones counter-clockwise.
    turns = ((turns % 4) + 4) % 4;
    if (turns == 0)
        return;
    const float cx = m_fSpotCx, cy = m_fSpotCy;
    for (int i = 0; i < n; ++i) {
        CHAIN_COORD_PARAMS& p = m_pPoints[i];
        const float dx = p.x - cx, dy = p.y - cy;
        switch (turns) {
        case 1:
            p.x = cx - dy, p.y = cy + dx;
            break;
        case 2:
            p.x = cx - dx, p.y = cy - dy;
            break;
        default:
            p.x = cx + dy, p.y = cy - dx;
            break;
        }
    }
}

int CChains::MoveCornersData2SpotStruct(SPOT_INFO* spots, int spot, int n, int nCorners) {
    if (!m_bCornerMode || !spots || spot < 0)
        return 0;
    n = pointRoom(n);
    nCorners = std::clamp(nCorners, 0, static_cast<int>(kMaxCorners));
    const SPOT_INFO& s = spots[spot];
    CORNER_POINT* dst = s.FirstCorner.pointer;
    const bool inner = s.Flags & SF_INNER;
    const bool outer = s.Flags & SF_OUTER;
    if (!dst || n <= 0 || nCorners == 0 || (!inner && !outer))
        return 0;
    // Inside the store's corner array the records must fit in what is left of it.
    if (m_pContours && m_nBuf >= 0 && m_nBuf < CContours::kBuffers) {
        CORNER_POINT* base = m_pContours->CornerPoints(m_nBuf);
        const long long cap = m_pContours->cornerCap[m_nBuf];
        if (base && dst >= base && dst <= base + cap) {
            const long long room = (base + cap - dst) / 5;
            if (room < nCorners) {
                Trace("MoveCornersData2SpotStruct: spot %d keeps %lld of its %d corners; the corner array is "
                      "full\n",
                      spot, room, nCorners);
                nCorners = static_cast<int>(room);
            }
        }
    }
    const CHAIN_COORD_PARAMS* pts = m_pPoints;
    auto halfTurn = [](float a) { return a + 180.0f >= 360.0f ? a + 180.0f - 360.0f : a + 180.0f; };
    int written = 0;
    for (int k = 0; k < nCorners; ++k) {
        if (inner) {
            const CORNER_POINT& c = m_Corners[k];
            const CORNER_POINT& next = m_Corners[k + 1 < nCorners ? k + 1 : 0];
            const int p = c.position, q = next.position;
            const int d = q > p ? q - p : q - p + n;
            dst[written++] = {c.x, c.y, c.bisAng, 180.0f - std::fabs(c.dAng), c.ang, c.position};
            for (int i = 1; i <= 4; ++i) {
                const CHAIN_COORD_PARAMS& pt = pts[wrapIndex(p + (i * d) / 5, n)];
                dst[written++] = {pt.x, pt.y, pt.bisAng, pt.dAng, pt.ang, i};
            }
        } else {
            const int ci = nCorners - 1 - k;
            const CORNER_POINT& c = m_Corners[ci];
            const CORNER_POINT& next = m_Corners[ci > 0 ? ci - 1 : nCorners - 1];
            const int p = c.position, q = next.position;
            const int d = p > q ? p - q : p - q + n;
            dst[written++] = {c.x, c.y, c.bisAng, 180.0f - std::fabs(c.dAng), halfTurn(c.ang), c.position};
            for (int i = 1; i <= 4; ++i) {
                const CHAIN_COORD_PARAMS& pt = pts[wrapIndex(p - (i * d) / 5, n)];
                dst[written++] = {pt.x, pt.y, 360.0f - pt.bisAng, 180.0f - pt.dAng, halfTurn(pt.ang), i};
            }
        }
    }
    return written;
}

// ---------------------------------------------------------------------------------------------------
// Angle and index utilities

int CChains::gCyclicDist(int a, int b, int n) {
    return quindle::contours::cyclicDistance(a, b, n);
}

int CChains::SetNewIndModulu(int i, int n) {
    if (n <= 0)
        return i;
    return wrapIndex(i, n);
}

float CChains::SubAngles(float a, float b) {
    float d = a - b;
    if (!std::isfinite(d))
        return d;
    // Into (-180, 180]: reduce below 180 first, then lift above -180.
    if (d > 180.0f)
        d -= 360.0f * std::ceil((d - 180.0f) / 360.0f);
    if (d <= -180.0f)
        d += 360.0f * (std::floor((-180.0f - d) / 360.0f) + 1.0f);
    for (int k = 0; d > 180.0f && k < 4; ++k)
        d -= 360.0f;
    for (int k = 0; d <= -180.0f && k < 4; ++k)
        d += 360.0f;
    return d;
}

int CChains::SubAngles(int a, int b) {
    long long d = static_cast<long long>(a) - b;
    if (d >= 180)
        d -= 360 * ((d + 180) / 360);
    if (d <= -180)
        d += 360 * ((-180 - d) / 360) + 360;
    return static_cast<int>(d);
}

void CChains::NormalizeAngle(float& a, float lo, float hi) {
    reduceInto(a, lo, hi, 360.0f);
}

void CChains::NormalizeAngle(int& a, int lo, int hi) {
    long long v = a;
    if (v >= hi)
        v -= 360 * ((v - hi) / 360 + 1);
    if (v < lo)
        v += 360 * ((lo - v + 359) / 360);
    a = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

float CChains::NormalizeAngle360(float a) {
    if (!std::isfinite(a))
        return a;
    float r = std::fmod(a, 360.0f);
    if (r < 0.0f)
        r += 360.0f;
    if (r >= 360.0f)
        r -= 360.0f;
    return r;
}

void CChains::NormalizeAngle180(float& a, float lo, float hi) {
    reduceInto(a, lo, hi, 180.0f);
}

namespace {

// The angle of CalcAngle within its quadrant, from the magnitudes of the two differences. The arm ends of
// a min/max point are measured from both ends (the same differences with both signs turned), so the
// last values are kept: a hit gives the float that the computation gives for the same magnitudes. The
// quotient of two magnitudes is the magnitude of the quotient, so |dy / dx| = ay / ax exactly.
float quadrantAngle(float ax, float ay) {
    return ax > ay ? std::atan(std::fabs(ay / ax)) * kRadToDeg
                   : 90.0f - std::atan(std::fabs(ax / ay)) * kRadToDeg;
}

using QuadrantAngleCache = FloatPairMemo<8, quadrantAngle>;

QuadrantAngleCache& quadrantAngleCache() {
    static thread_local QuadrantAngleCache cache;
    return cache;
}

} // namespace

float CChains::CalcAngle(float dx, float dy) {
    if (dx == 0 && dy == 0)
        return 0.0f;
    const float a = quadrantAngleCache()(std::fabs(dx), std::fabs(dy));
    float angle;
    if (dx >= 0)
        angle = dy >= 0 ? a : 360.0f - a;
    else
        angle = dy >= 0 ? 180.0f - a : 180.0f + a;
    return angle >= 360.0f ? angle - 360.0f : angle;
}

float CChains::CalcAngle(CTPoint<float>& p1, CTPoint<float>& p2) {
    return CalcAngle(p2.x - p1.x, p1.y - p2.y);
}
