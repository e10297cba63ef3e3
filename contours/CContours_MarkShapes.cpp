// Shape tests on one or two spots that the tag finder uses to tell dots, rings, two merged dots, loose
// pieces of a letter and spots inside other letters apart: group boxes, roundness, mirror symmetry,
// straightness of the direction function, and the nearest points of two paths.
#include "CContours.h"

#include "CMat.h"
#include "DocumentGlobals.h"
#include "contours/ChainCodeSteps.h"

#include <algorithm>
#include <cmath>
#include <vector>

using quindle::contours::kSteps;

namespace {

// Calls fn(x, y, code) for every point of the spot group headed by s (Level members linked by EndLink):
// the start point of each member (code 0), the point after each step, and the last point once more
// (with the last step's code).
template <typename F> void forEachGroupPoint(const SPOT_INFO* spots, int s, F&& fn) {
    const int members = spots[s].Level;
    int cur = s;
    for (int m = 0; m < members && cur >= 0; ++m) {
        const SPOT_INFO& sp = spots[cur];
        int x = sp.StartX, y = sp.StartY;
        BYTE last = 0;
        fn(x, y, 0);
        for (UINT32 k = 0; k < sp.PathLen; ++k) {
            const BYTE c = sp.pPath[k];
            x += kSteps.dx[c];
            y += kSteps.dy[c];
            last = c;
            fn(x, y, c);
        }
        fn(x, y, last);
        cur = sp.EndLink;
    }
}

// Direction in degrees of a step code (130 is 0, 136 is 45, 131 is 90 ... 138 is 315).
double stepAngleDeg(BYTE code) {
    switch (code) {
    case kCodeRight:
        return 0;
    case kCodeUpRight:
        return 45;
    case kCodeUp:
        return 90;
    case kCodeUpLeft:
        return 135;
    case kCodeLeft:
        return 180;
    case kCodeDownLeft:
        return 225;
    case kCodeDown:
        return 270;
    case kCodeDownRight:
        return 315;
    default:
        return 0;
    }
}

bool boxInside(const SPOT_INFO& in, const SPOT_INFO& out) {
    return in.Left >= out.Left && in.Top >= out.Top && in.Right <= out.Right && in.Bottom <= out.Bottom;
}

} // namespace

void CContours::Get_Spot_RectParams(SPOT_INFO* spots, int s, int& total, int& x0, int& y0, int& x1, int& y1) {
    const SPOT_INFO* cur = &spots[s];
    x0 = cur->Left, y0 = cur->Top, x1 = cur->Right, y1 = cur->Bottom;
    total = 0;
    for (int k = 0; k < spots[s].Level; ++k) {
        total += static_cast<int>(cur->PathLen) + 1;
        const int next = cur->EndLink;
        if (next < 0)
            break;
        cur = &spots[next];
        x0 = std::min<int>(x0, cur->Left), y0 = std::min<int>(y0, cur->Top);
        x1 = std::max<int>(x1, cur->Right), y1 = std::max<int>(y1, cur->Bottom);
    }
}

bool CContours::CheckCircularity(SPOT_INFO* spots, int s) {
    const SPOT_INFO& sp = spots[s];
    double sum = 0, sumSq = 0;
    int n = 0;
    forEachGroupPoint(spots, s, [&](int x, int y, BYTE) {
        const double d = std::hypot(x - sp.CenterX, y - sp.CenterY);
        sum += d, sumSq += d * d, ++n;
    });
    if (n == 0 || sp.PathLen == 0)
        return false;
    const double r = sum / n, q = sumSq / n;
    const double areaOverLen = static_cast<double>(sp.Area) / sp.PathLen;
    return std::fabs(r / 2 - areaOverLen) < 0.5 && std::sqrt(std::max(0.0, q - r * r)) < 0.3;
}

bool CContours::CheckVerticalSymmetry(SPOT_INFO* spots, int s) {
    const float cx = spots[s].CenterX;
    std::vector<float> px, py;
    forEachGroupPoint(spots, s, [&](int x, int y, BYTE) {
        px.push_back(x - cx);
        py.push_back(static_cast<float>(y));
    });
    const int total = static_cast<int>(px.size());
    int pairs = 0;
    for (int i = 0; i < static_cast<int>(px.size()) - 1; ++i) {
        const float mx = -px[i], my = py[i];
        float best = 10000.0f;
        int found = -1;
        for (int j = 1; j < static_cast<int>(px.size()); ++j) {
            const float d = (px[j] - mx) * (px[j] - mx) + (py[j] - my) * (py[j] - my);
            if (d < best)
                best = d, found = j;
        }
        if (found >= 0 && best < 2.0f) {
            ++pairs;
            px.erase(px.begin() + found), py.erase(py.begin() + found);
            if (i < static_cast<int>(px.size()))
                px.erase(px.begin() + i), py.erase(py.begin() + i);
        }
    }
    return !(pairs < 0.3 * total);
}

bool CContours::bIsItDotSpot(SPOT_INFO* spots, int s) {
    int n = 0, x0, y0, x1, y1;
    Get_Spot_RectParams(spots, s, n, x0, y0, x1, y1);
    const int w = x1 - x0, h = y1 - y0;
    if (n < 8)
        return true;
    if (std::max(w, h) > 50)
        return false;
    const SPOT_INFO& sp = spots[s];
    if (n > 12) {
        if (sp.nDiagDown >= 3 * sp.nDiagUp && sp.nDiagDown > sp.nVert && sp.nDiagDown > sp.nHorz)
            return false;
        if (sp.nDiagUp >= 3 * sp.nDiagDown && sp.nDiagUp > sp.nVert && sp.nDiagUp > sp.nHorz)
            return false;
    }
    CVector<float> xs, ys;
    xs.SetSize(64), ys.SetSize(64);
    for (int i = 0; i < 64; ++i)
        xs[i] = i * 5.625f, ys[i] = sp.DirAngles[i];
    CMat mat;
    float slope = 0, icpt = 0, m = 0;
    mat.LinearRegression(xs, ys, &slope, &icpt, 0);
    float e = mat.FitError(xs, ys, slope, icpt, &m);
    if (n <= 32) {
        float f = (n / 32.0f) * (n / 32.0f), mm = m;
        if (n < 16 && std::abs(w - h) < 2)
            f /= 2, mm = m / 2;
        if (n >= 15 && (3 * sp.nDiagDown < sp.nDiagUp || 3 * sp.nDiagUp < sp.nDiagDown))
            f = 1, mm = 1;
        if (n <= 20 && std::max(w, h) - std::min(w, h) > 2)
            f = 2, mm = 1000;
        e *= f;
        m = mm * f;
    }
    if ((e > 120 || m > 450) && n >= 64) {
        auto angle = [&](int k) {
            if (k < 0)
                return sp.DirAngles[k + 64] + 360.0f;
            if (k > 63)
                return sp.DirAngles[k - 64] - 360.0f;
            return sp.DirAngles[k];
        };
        CVector<float> smooth;
        smooth.SetSize(64);
        for (int k = 0; k < 64; ++k)
            smooth[k] = (angle(k - 2) + angle(k - 1) + angle(k) + angle(k + 1) + angle(k + 2)) / 5.0f;
        e = mat.FitError(xs, smooth, slope, icpt, &m);
    }
    if (sp.GradAv > 30)
        return e < 120 && m < 450;
    if (sp.GradAv > 20)
        return e < 30 && m < 110;
    return false;
}

bool CContours::bCheckForCombinedDotsSpot(float* a) {
    auto at = [a](int k) {
        if (k < 0)
            return a[k + 64] + 360.0f;
        if (k > 63)
            return a[k - 64] - 360.0f;
        return a[k];
    };
    int peaks[3], valleys[3], np = 0, nv = 0;
    for (int k = 0; k < 64; ++k) {
        bool peak = true, valley = true;
        for (int d = 1; d <= 5; ++d) {
            peak = peak && at(k) > at(k - d) && at(k) > at(k + d);
            valley = valley && at(k) < at(k - d) && at(k) < at(k + d);
        }
        if (peak && np < 3)
            peaks[np++] = k;
        else if (peak)
            ++np;
        if (valley && nv < 3)
            valleys[nv++] = k;
        else if (valley)
            ++nv;
    }
    if (np != 2 || nv != 2)
        return false;
    const float minRise = g_docState == 45 ? 0.0f : 40.0f;
    return peaks[0] < 10 && a[peaks[0]] >= 360 && peaks[1] >= 30 && peaks[1] <= 44 && a[peaks[1]] >= 180 &&
           valleys[0] >= 25 && valleys[0] <= 34 && a[valleys[0]] < 180 && valleys[1] >= 55 &&
           a[valleys[1]] < 10 && a[peaks[1]] - a[valleys[0]] > minRise;
}

bool CContours::bCheckForSameDir(SPOT_INFO* spots, int a, int b, int markBottom, int letterTop) {
    struct Pt {
        int x, y;
        BYTE code;
    };
    std::vector<Pt> pa;
    forEachGroupPoint(spots, a, [&](int x, int y, BYTE c) { pa.push_back({x, y, c}); });
    int best = 1000;
    Pt bestA{0, 0, 0}, bestB{0, 0, 0};
    bool found = false;
    forEachGroupPoint(spots, b, [&](int x, int y, BYTE c) {
        for (const Pt& p : pa) {
            const int d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
            if (d < best) {
                best = d, bestA = p, bestB = {x, y, c}, found = true;
            }
        }
    });
    if (!found)
        return false;
    if (bestA.code == bestB.code)
        return true;
    return bestA.x == bestB.x && bestB.y == letterTop && std::abs(bestA.y - markBottom) <= 1 &&
           std::abs(static_cast<int>(bestA.code) - static_cast<int>(bestB.code)) < 10;
}

bool CContours::bIsItInternalSpot(int bufA, int a, int bufB, int b) {
    if (!validBuf(bufA) || !validBuf(bufB) || !pSpots[bufA] || !pSpots[bufB] || a < 0 || b < 0 ||
        a >= nSpots[bufA] || b >= nSpots[bufB])
        return false;
    SPOT_INFO* sa = pSpots[bufA];
    const SPOT_INFO& outer = sa[a];
    const SPOT_INFO& inner = pSpots[bufB][b];
    if (!boxInside(inner, outer))
        return false;
    const int cx = (inner.Left + inner.Right) / 2, cy = (inner.Top + inner.Bottom) / 2;
    // Spots already walked; a fixed capacity ends the walk of a very long StartLink chain.
    constexpr int kMaxWalked = 64;
    int walked[kMaxWalked], nWalked = 0;
    long long best = 160000000;
    int bestDx = 0, bestDy = 0;
    BYTE bestCode = 0;
    bool improved = false;
    for (int cur = a; cur >= 0 && cur < nSpots[bufA] && nWalked < kMaxWalked; cur = sa[cur].StartLink) {
        if (std::find(walked, walked + nWalked, cur) != walked + nWalked)
            break;
        walked[nWalked++] = cur;
        const SPOT_INFO& sp = sa[cur];
        int x = sp.StartX, y = sp.StartY;
        for (UINT32 k = 0; k < sp.PathLen; ++k) {
            const BYTE c = sp.pPath[k];
            x += kSteps.dx[c];
            y += kSteps.dy[c];
            const long long d =
                static_cast<long long>(x - cx) * (x - cx) + static_cast<long long>(y - cy) * (y - cy);
            if (d < best) {
                best = d, bestDx = x - cx, bestDy = y - cy, bestCode = c, improved = true;
            }
        }
    }
    if (!improved)
        return false;
    const double t = stepAngleDeg(bestCode) * M_PI / 180.0;
    const double v = std::cos(t) * bestDy + std::sin(t) * bestDx;
    if (outer.Flags & SF_OUTER)
        return v > 0;
    if (outer.Flags & SF_INNER)
        return v < 0;
    return false;
}
