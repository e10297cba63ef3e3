// Min/max points of a path by coordinates: the extrema of the smoothed x, y and of x, y turned by an
// angle, cleaned of small wiggles and of extrema lying on one straight piece, described by the two arms
// that meet there and written as PATH_MINMAX records into the contour store.
//
// All candidate indices are in the orientation order of the path: index k is path point k of an outer
// contour and path point n - 1 - k otherwise, so every path is examined as an outer contour would run.
#include "CChains.h"

#include "CContours.h"
#include "CMat.h"
#include "CVector.h"
#include "contours/ChainAngleWrap.h"
#include "contours/ChainPathArrays.h"
#include "contours/ChainStepLists.h"
#include "contours/MinMaxShortcuts.h"

#include "Trace.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using quindle::contours::cyclicDistance;
using quindle::contours::wrapIndex;

constexpr float kDegToRad = 0.017453292f;
// Point mark of a chosen min/max point.
constexpr UINT16 kMinMaxMark = 9;

using quindle::contours::into180;
using quindle::contours::into360;

// v within 180 of ref, by whole turns.
float unwrapNear(float v, float ref) {
    return ref + into180(v - ref);
}

// Truncation toward zero into a 16-bit field; values out of range saturate, NaN gives 0.
INT16 toInt16(float v) {
    if (!(v == v))
        return 0;
    return static_cast<INT16>(std::clamp(v, -32768.0f, 32767.0f));
}

// Work arrays of one FindMinMaxPointsByCoords call, kept between calls so that the steady state over a
// buffer of spots allocates nothing.
struct MinMaxScratch {
    std::vector<float> x, y, xr, yr;
    std::vector<int> order, keys;
    std::vector<MIN_MAX_INFO> recs;
    std::vector<float> pa, pb;
    std::vector<STRATE_LINE> lines;
    std::vector<int> extremaEnds, extremaStarts, movingSteps;
};

MinMaxScratch& scratch() {
    static thread_local MinMaxScratch s;
    return s;
}

// The last arm FindLeftRightAngPos_MM walked, valid only while a min/max search of one path runs (session
// set) on the object, point buffer, length and orientation it was walked on.
struct ArmMemo {
    int session = 0;
    const CChains* owner = nullptr;
    const void* points = nullptr;
    int n = 0, outer = 0;
    bool filled = false;
    int from = 0, to = 0, count = 0;
    float meanAng = 0, sx = 0, sy = 0;
};

ArmMemo& armMemo() {
    static thread_local ArmMemo memo;
    return memo;
}

bool& minMaxShortcuts() {
    static thread_local bool enabled = true;
    return enabled;
}

// Opens the arm memo for one min/max search and closes it again, however the search ends.
class ArmMemoSession {
public:
    ArmMemoSession(const CChains& owner, const void* points, int n, int outer)
        : m_memo(armMemo()), m_saved(m_memo) {
        m_memo = ArmMemo{};
        m_memo.session = minMaxShortcuts() ? 1 : 0;
        m_memo.owner = &owner;
        m_memo.points = points;
        m_memo.n = n;
        m_memo.outer = outer;
    }
    ~ArmMemoSession() { m_memo = m_saved; }
    ArmMemoSession(const ArmMemoSession&) = delete;
    ArmMemoSession& operator=(const ArmMemoSession&) = delete;

private:
    ArmMemo& m_memo;
    ArmMemo m_saved;
};

} // namespace

// Extrema of one coordinate array into out (room records at most), then both noise filters. Returns the
// number of records left.
template <class Points>
int CChains::markExtrema(const Points& pts, float* values, float* other, MIN_MAX_INFO* out, int room,
                         int minKind, int maxKind, int minDir, int maxDir, int axis) {
    CChains& c = *this;
    const int n = c.m_nPoints;
    if (!values || !out || room <= 0 || n < 3)
        return 0;
    const bool closed = c.m_bClosedPath != 0;
    int count = 0;
    float lo = FLT_MAX, hi = -FLT_MAX;

    auto record = [&](int s, int k, bool isMax) {
        if (count >= room)
            return;
        int mid = s > k ? (s + k + 1 + n) / 2 : (s + k + 1) / 2;
        if (mid >= n)
            mid -= n;
        const int before = mid > 0 ? mid - 1 : n - 1, after = mid + 1 < n ? mid + 1 : 0;
        if (isMax) {
            if (values[before] > values[mid])
                mid = before;
            else if (values[after] > values[mid])
                mid = after;
        } else {
            if (values[before] < values[mid])
                mid = before;
            else if (values[after] < values[mid])
                mid = after;
        }
        MIN_MAX_INFO& r = out[count++];
        r = MIN_MAX_INFO{};
        r.Index = mid;
        r.Value = values[mid];
        r.Kind = isMax ? maxKind : minKind;
        r.DirCode = isMax ? maxDir : minDir;
        r.DirAngle = static_cast<float>(r.DirCode * 45);
        r.Axis = axis;
        lo = std::min(lo, r.Value);
        hi = std::max(hi, r.Value);
    };

    int fall = -1, rise = -1;
    int first = 1, last = n - 2;
    float prev = values[0];
    if (closed) {
        first = 0;
        last = n - 1;
        prev = values[n - 1];
        // The marker pending across the path end: the values before the end seen from point 0.
        const float end = values[n - 1];
        auto walkBack = [&]() {
            int j = n - 2;
            while (j > n / 2 && values[j] == end)
                --j;
            return j;
        };
        if (values[0] < end) {
            if (values[n - 2] < end) {
                rise = n - 2;
            } else if (values[n - 2] == end) {
                const int j = walkBack();
                if (values[j] < end)
                    rise = j;
            }
        } else if (values[0] > end) {
            if (values[n - 2] > end) {
                fall = n - 2;
            } else if (values[n - 2] == end) {
                const int j = walkBack();
                if (values[j] > end)
                    fall = j;
            }
        } else {
            const int j = walkBack();
            if (values[j] < end)
                rise = j;
            else if (values[j] > end)
                fall = j;
        }
    }
    // A step down after a rise ends a maximum, a step up after a fall a minimum; flat steps change
    // nothing. The steps of a smoothed path change their sign too often for branches on them to be
    // foreseen, and most steps only go on the way the last one went: the steps that are not flat are
    // listed after the marker the path end left (index twice, the low bit telling a step down), and an
    // extremum is an entry of the list whose direction differs from the entry before it, the last step
    // before it that was not flat. Both lists are made in SIMD (the step ending each extremum, the last
    // step before it, and whether it is a maximum), and the records are made from the second.
    MinMaxScratch& w = scratch();
    const size_t listRoom = static_cast<size_t>(n) + 1 + quindle::simd::kStepListSlack;
    if (w.extremaEnds.size() < listRoom)
        w.extremaEnds.resize(listRoom), w.extremaStarts.resize(listRoom), w.movingSteps.resize(listRoom);
    int* ends = w.extremaEnds.data();
    int* starts = w.extremaStarts.data();
    int* moving = w.movingSteps.data();
    int nMoving = 0;
    if (rise >= 0)
        moving[nMoving++] = 2 * rise;
    else if (fall >= 0)
        moving[nMoving++] = 2 * fall + 1;
    nMoving += quindle::simd::listMovingSteps(values, first, last, prev, moving + nMoving);
    const int found = quindle::simd::listTurns(moving, nMoving, ends, starts);
    for (int e = 0; e < found; ++e)
        record(starts[e], ends[e] >> 1, (ends[e] & 1) != 0);
    if (count == 0)
        return 0;

    const float r = hi - lo;
    float tol = r <= 1.0f ? r * 0.5f : std::max(0.5f, 0.02f * r);
    if (!closed)
        tol *= 2.0f;
    tol = std::min(tol, 2.0f);
    c.FilterNoisyMinMaxPoints(out, count, tol, values);
    c.filterByLines(pts, out, count, std::min(2.0f * tol, 1.0f), values, other);
    return count;
}

bool quindle::contours::setMinMaxShortcuts(bool enabled) {
    const bool was = minMaxShortcuts();
    minMaxShortcuts() = enabled;
    return was;
}

int CChains::FindMinMaxPointsByCoords(SPOT_INFO* /*spots*/, PATH_MINMAX* out, int& count, float angle) {
    return findMinMax(quindle::contours::RecordPoints{m_pPoints}, out, count, angle);
}

template <class Points>
int CChains::findMinMax(const Points& pts, PATH_MINMAX* out, int& count, float angle) {
    const int n = pointRoom(m_nPoints);
    if (!out || n < 3 || n != m_nPoints)
        return 0;
    count = std::max(count, 0);
    for (int i = 0; i < n; ++i)
        pts.setMark(i, 0);

    MinMaxScratch& w = scratch();
    const int m = std::max(n, 16);
    // Every value and record read below is written first (values at the n path points, records as the
    // extrema are found), so the arrays only grow and are never cleared.
    w.x.resize(std::max(w.x.size(), static_cast<size_t>(m + 10)));
    w.y.resize(w.x.size());
    w.xr.resize(w.x.size());
    w.yr.resize(w.x.size());
    const int room = m + 8;
    w.recs.resize(std::max(w.recs.size(), static_cast<size_t>(room)));
    auto pathPoint = [&](int k) { return m_bOuterSpot ? k : n - 1 - k; };
    const float cs = std::cos(angle * kDegToRad), sn = std::sin(angle * kDegToRad);
    for (int k = 0; k < n; ++k) {
        const int i = pathPoint(k);
        const float xs = pts.xSm(i), ys = pts.ySm(i);
        w.x[k] = xs;
        w.y[k] = ys;
        w.xr[k] = xs * cs - ys * sn;
        w.yr[k] = ys * cs + xs * sn;
    }

    MIN_MAX_INFO* recs = w.recs.data();
    int total = 0;
    total += markExtrema(pts, w.x.data(), w.y.data(), recs + total, room - total, 1, 3, 0, 4, 0);
    total += markExtrema(pts, w.y.data(), w.x.data(), recs + total, room - total, 2, 4, 6, 2, 1);
    total += markExtrema(pts, w.xr.data(), w.yr.data(), recs + total, room - total, 5, 7, 1, 5, 0);
    total += markExtrema(pts, w.yr.data(), w.xr.data(), recs + total, room - total, 6, 8, 7, 3, 1);

    w.order.resize(total);
    w.keys.resize(std::max(w.keys.size(), static_cast<size_t>(total)));
    int* keys = w.keys.data();
    for (int i = 0; i < total; ++i) {
        recs[i].X = w.x[recs[i].Index];
        recs[i].Y = w.y[recs[i].Index];
        recs[i].Zero = 0;
        w.order[i] = i;
        keys[i] = recs[i].Index;
    }
    // Exchange sort by Index: each position takes any later entry with a strictly smaller Index (the
    // Index of each entry carried beside it in keys). Records of equal Index may change places.
    int* order = w.order.data();
    if (minMaxShortcuts()) {
        for (int i = 0; i < total; ++i)
            for (int j = i + 1; j < total; ++j)
                if (keys[j] < keys[i]) {
                    std::swap(keys[i], keys[j]);
                    std::swap(order[i], order[j]);
                }
    } else {
        for (int i = 0; i < total; ++i)
            for (int j = i + 1; j < total; ++j)
                if (recs[order[j]].Index < recs[order[i]].Index)
                    std::swap(order[i], order[j]);
    }

    int found = total;
    if (m_pContours && m_nBuf >= 0 && m_nBuf < CContours::kBuffers) {
        const long long cap = m_pContours->cornerCap[m_nBuf];
        if (static_cast<long long>(count) + found >= cap)
            found = static_cast<int>(std::max<long long>(cap - count, 0));
    }

    const ArmMemoSession armSession(*this, pts.identity(), n, m_bOuterSpot);
    for (int cur = 0; cur < found; ++cur) {
        const MIN_MAX_INFO& r = recs[w.order[cur]];
        const int corner = pathPoint(r.Index);
        pts.setMark(corner, kMinMaxMark);
        PATH_MINMAX& o = out[count];
        o = PATH_MINMAX{};
        o.X = r.X;
        o.Y = r.Y;
        o.Spot = static_cast<UINT16>(m_nSpot);
        o.Index = static_cast<UINT16>(r.Index);
        const bool isMin = r.Kind == 1 || r.Kind == 2 || r.Kind == 5 || r.Kind == 6;
        o.Flags = static_cast<UINT16>((isMin ? 1 : 0) | ((r.DirCode & 7) << 1) | ((r.Kind & 7) << 4));

        float angIn = 0, angOut = 0;
        int lenIn = 0, lenOut = 0, distBack2 = 0, distFwd2 = 0;
        const bool adjacent = armsOfCorner(pts, recs, w.order.data(), total, cur, angIn, angOut, lenIn,
                                           lenOut, nullptr, nullptr, distBack2, distFwd2);

        // A point on a straight edge, with arms of unequal length, moves to the middle of the edge.
        float a = angIn + 180.0f;
        if (a > 360.0f)
            a -= 360.0f;
        const float t = into180(angOut - a);
        if (std::abs(lenIn - lenOut) > 3 && std::fabs(t) < 30.0f && adjacent) {
            a = unwrapNear(a, angOut);
            const float dir = (static_cast<float>(lenIn) * a + static_cast<float>(lenOut) * angOut) /
                              static_cast<float>(lenIn + lenOut);
            int mid = r.Index;
            const int run = straightRunLength(pts, dir, mid);
            if (run > (lenIn + lenOut) / 2 && mid >= 0 && mid < n) {
                pts.setMark(corner, 0);
                pts.setMark(pathPoint(mid), kMinMaxMark);
                o.X = w.x[mid];
                o.Y = w.y[mid];
                o.Index = static_cast<UINT16>(mid);
            }
        }

        o.BisAng = toInt16(pts.bisAng(corner));
        o.PathAng = toInt16(pts.ang(corner));
        o.AngIn = toInt16(angIn);
        o.AngOut = toInt16(angOut);
        o.LenIn = toInt16(static_cast<float>(lenIn));
        o.LenOut = toInt16(static_cast<float>(lenOut));
        const int side = convexity(pts, corner, lenIn, lenOut, distBack2, distFwd2) & 3;
        o.Flags = static_cast<UINT16>(o.Flags | (side << 7));
        ++count;
    }
    return found;
}

int CChains::MarkMinMax4Vect(float* values, float* other, MIN_MAX_INFO* out, int /*half*/, int minKind,
                             int maxKind, int minDir, int maxDir, int axis) {
    return markExtrema(quindle::contours::RecordPoints{m_pPoints}, values, other, out,
                       std::max(m_nPoints, 16) + 8, minKind, maxKind, minDir, maxDir, axis);
}

int CChains::FilterNoisyMinMaxPoints(MIN_MAX_INFO* recs, int& count, float tol, float* /*values*/) {
    if (!recs || count < 3)
        return 0;
    for (int i = 0; i < count; ++i)
        recs[i].Deleted = 0;
    for (int i = 0; i + 1 < count; ++i)
        if (recs[i].Kind == recs[i + 1].Kind)
            Trace("MinMax Alg Problem !!!\n\n");
    const bool closed = m_bClosedPath != 0;
    for (int i = 0; i < count;) {
        if (recs[i].Deleted) {
            ++i;
            continue;
        }
        const float v = recs[i].Value;
        // Neighbours within tol before and after i; the run never takes a record twice.
        int back = 0;
        for (int j = i - 1; back < count - 1; --j) {
            if (j < 0) {
                if (!closed)
                    break;
                j += count;
            }
            if (!(std::fabs(recs[j].Value - v) < tol))
                break;
            ++back;
        }
        int fwd = 0;
        for (int j = i + 1; back + fwd < count - 1; ++j) {
            if (j >= count) {
                if (!closed)
                    break;
                j -= count;
            }
            if (!(std::fabs(recs[j].Value - v) < tol))
                break;
            ++fwd;
        }
        int at = i;
        if (back >= 1 && i >= back) {
            at = i - back;
            fwd += back;
        }
        if (fwd >= 1)
            MergeMinMaxPoints(recs, count, at, fwd, true);
        i = at + 1;
    }
    return 0;
}

void CChains::MergeMinMaxPoints(MIN_MAX_INFO* recs, int& count, int& at, int m, bool compact) {
    if (!recs || count <= 0 || m <= 0)
        return;
    // A run covers each record at most once.
    m = std::min(m, count - 1);
    if (m <= 0)
        return;
    auto rec = [&](int k) -> MIN_MAX_INFO& { return recs[wrapIndex(k, count)]; };
    auto remove = [&](int from, int to) {
        for (int k = from; k <= to; ++k)
            rec(at + k).Deleted = 1;
    };
    if (m == 1) {
        MIN_MAX_INFO& a = rec(at);
        MIN_MAX_INFO& b = rec(at + 1);
        if (std::fabs(a.Value - b.Value) < 0.2f && b.Index - a.Index < 3) {
            a.Deleted = b.Deleted = 1;
            if (compact) {
                DeleteMinMax(recs, count);
                at -= 1;
            }
        } else {
            at += 1;
        }
        return;
    }
    MIN_MAX_INFO& head = rec(at);
    if (m == 2) {
        const MIN_MAX_INFO& middle = rec(at + 1);
        head.Index = middle.Index;
        head.Value = middle.Value;
        remove(1, 2);
    } else if (m % 2 == 0) {
        const MIN_MAX_INFO& middle = rec(at + m / 2);
        head.Index = middle.Index;
        head.Value = middle.Value;
        remove(1, m);
    } else {
        remove(1, m - 1);
    }
    if (compact)
        DeleteMinMax(recs, count);
}

void CChains::DeleteMinMax(MIN_MAX_INFO* recs, int& count) {
    if (!recs || count <= 0)
        return;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (recs[i].Deleted)
            continue;
        if (kept != i)
            recs[kept] = recs[i];
        ++kept;
    }
    count = kept;
}

int CChains::FilterNoisyMinMaxPointsByLins(MIN_MAX_INFO* recs, int& count, float tol, float* values,
                                           float* other) {
    return filterByLines(quindle::contours::RecordPoints{m_pPoints}, recs, count, tol, values, other);
}

template <class Points>
int CChains::filterByLines(const Points& pts, MIN_MAX_INFO* recs, int& count, float tol, float* values,
                           float* other) {
    if (!recs || !values || !other || count < 3)
        return 0;
    for (int i = 0; i < count; ++i)
        recs[i].Deleted = 0;
    MinMaxScratch& w = scratch();
    w.pa.resize(count);
    w.pb.resize(count);
    for (int k = 0; k < count; ++k) {
        w.pa[k] = values[recs[k].Index];
        w.pb[k] = other[recs[k].Index];
    }
    float* pa = w.pa.data();
    float* pb = w.pb.data();
    std::vector<STRATE_LINE>& lines = w.lines;
    lines.clear();

    for (int i = 0; i < count; ++i) {
        if (recs[i].Deleted)
            continue;
        for (int j = i + 2; j < count; ++j) {
            const float dx = pa[j] - pa[i], dy = pb[j] - pb[i];
            float slope, intercept, errIn, errOut;
            int cntIn, cntOut;
            // Only nearly axis-parallel pieces count; the slope is known before the errors are needed.
            if (std::fabs(dx) > std::fabs(dy)) {
                slope = dy / dx;
                if (!(std::fabs(slope) < 0.1f))
                    continue;
                intercept = pb[i] - slope * pa[i];
                CalcMaxErrors(pa, pb, count, i, j, slope, intercept, errIn, errOut, cntIn, cntOut);
            } else {
                if (dy == 0.0f)
                    continue;
                slope = dx / dy;
                if (!(std::fabs(slope) < 0.1f))
                    continue;
                intercept = pa[i] - slope * pb[i];
                CalcMaxErrors(pb, pa, count, i, j, slope, intercept, errIn, errOut, cntIn, cntOut);
            }
            int from, to, inner, cnt;
            float err;
            if (errIn < tol && straightDirections(pts, recs[i].Index, recs[j].Index)) {
                from = i, to = j, inner = 1, cnt = cntIn, err = errIn;
            } else if (errOut < tol && straightDirections(pts, recs[j].Index, recs[i].Index)) {
                from = j, to = i, inner = 0, cnt = cntOut, err = errOut;
            } else {
                continue;
            }
            if (InLinesList(lines.data(), static_cast<int>(lines.size()), from, to, inner, slope, intercept,
                            cnt, err))
                continue;
            STRATE_LINE l{};
            l.From = static_cast<INT16>(from);
            l.To = static_cast<INT16>(to);
            l.Count = static_cast<INT16>(std::min(cnt, 32767));
            l.Inner = static_cast<INT16>(inner);
            l.Slope = slope;
            l.Intercept = intercept;
            l.Error = err;
            lines.push_back(l);
        }
    }

    // Of two overlapping pieces the one taking more extrema goes (the first on a tie); a dropped
    // piece drops no other.
    const int nLines = static_cast<int>(lines.size());
    for (int a = 0; a < nLines; ++a) {
        if (lines[a].Dropped)
            continue;
        for (int b = 0; b < nLines && !lines[a].Dropped; ++b) {
            if (b == a || lines[b].Dropped)
                continue;
            if (bLinesContained(&lines[a], &lines[b])) {
                if (lines[a].Count >= lines[b].Count)
                    lines[a].Dropped = 1;
                else
                    lines[b].Dropped = 1;
            }
        }
    }
    if (nLines == 0) {
        DeleteMinMax(recs, count);
        return 0;
    }
    for (const STRATE_LINE& l : lines) {
        if (l.Dropped)
            continue;
        int at = l.From;
        MergeMinMaxPoints(recs, count, at, l.Count - 1, false);
    }
    DeleteMinMax(recs, count);
    return 0;
}

void CChains::CalcMaxErrors(float* a, float* b, int n, int i, int j, float slope, float& intercept,
                            float& errIn, float& errOut, int& cntIn, int& cntOut) {
    errIn = errOut = 10000.0f;
    cntIn = cntOut = 0;
    if (!a || !b || n <= 0)
        return;
    const bool closed = m_bClosedPath != 0;
    const float norm = std::sqrt(slope * slope + 1.0f);
    float inLo = FLT_MAX, inHi = -FLT_MAX, outLo = FLT_MAX, outHi = -FLT_MAX;
    auto distance = [&](int k) { return (slope * a[k] + intercept - b[k]) / norm; };
    // Only the points of the piece (i..j) and, on a closed path, those outside it (up to i, from j on)
    // are measured; minima and maxima do not depend on the order of the points.
    for (int k = std::max(i, 0), last = std::min(j, n - 1); k <= last; ++k) {
        const float d = distance(k);
        ++cntIn;
        inLo = std::min(inLo, d);
        inHi = std::max(inHi, d);
    }
    if (closed) {
        auto outside = [&](int from, int to) {
            for (int k = std::max(from, 0), last = std::min(to, n - 1); k <= last; ++k) {
                const float d = distance(k);
                ++cntOut;
                outLo = std::min(outLo, d);
                outHi = std::max(outHi, d);
            }
        };
        if (j <= i + 1) {
            outside(0, n - 1);
        } else {
            outside(0, i);
            outside(j, n - 1);
        }
    }
    if (cntIn >= 3)
        errIn = (inHi - inLo) * 0.5f;
    if (cntOut >= 3)
        errOut = (outHi - outLo) * 0.5f;
}

int CChains::InLinesList(STRATE_LINE* lines, int nLines, int from, int to, int inner, float slope,
                         float intercept, int count, float error) {
    if (!lines)
        return 0;
    for (int k = 0; k < nLines; ++k) {
        STRATE_LINE& l = lines[k];
        if (l.Inner != inner)
            continue;
        if (l.From <= from && l.To >= to)
            return 1;
        if (l.From == from && l.To < to) {
            l.To = static_cast<INT16>(to);
            l.Slope = slope;
            l.Intercept = intercept;
            l.Count = static_cast<INT16>(std::min(count, 32767));
            l.Error = error;
            return 1;
        }
    }
    return 0;
}

int CChains::bLinesContained(STRATE_LINE* a, STRATE_LINE* b) {
    if (!a || !b)
        return 0;
    const int lo = std::min(a->From, a->To), hi = std::max(a->From, a->To);
    return (b->From >= lo && b->From <= hi) || (b->To >= lo && b->To <= hi);
}

int CChains::bLinarLine(int from, int to) {
    return straightDirections(quindle::contours::RecordPoints{m_pPoints}, from, to);
}

template <class Points> int CChains::straightDirections(const Points& pts, int from, int to) {
    const int n = pointRoom(m_nPoints);
    if (n <= 0 || from < 0 || to < 0 || from >= n || to >= n)
        return 0;
    const long long points = from < to ? to - from + 1 : (n - from) + to + 1;
    if (points < 4)
        return 0;
    auto angleAt = [&](int k) { return into360(pts.ang(m_bOuterSpot ? k : n - 1 - k)); };
    // The spread of the directions (each counted by its whole degree) about their mean. Directions are
    // taken relative to the first one, within half a turn of it, so a piece running along +x, whose
    // directions straddle 0/360, is measured like any other; a plain mean of the raw values would put it
    // near 180 and call it bent. For pieces that do not straddle 0/360 the result is the plain mean's.
    const double ref = angleAt(from);
    auto unwrap = [ref](double a) {
        if (a - ref >= 180.0)
            return a - 360.0;
        if (a - ref < -180.0)
            return a + 360.0;
        return a;
    };
    auto unwrapped = [&](int k) {
        return unwrap(static_cast<double>(std::clamp(static_cast<int>(angleAt(k)), 0, 359)));
    };
    double sum = 0;
    for (long long s = 0, k = from; s < points; ++s, k = k + 1 < n ? k + 1 : 0)
        sum += unwrap(angleAt(static_cast<int>(k)));
    const double mean = sum / static_cast<double>(points);
    double spread = 0;
    for (long long s = 0, k = from; s < points; ++s, k = k + 1 < n ? k + 1 : 0) {
        const double d = std::min(std::fabs(unwrapped(static_cast<int>(k)) - mean), 180.0);
        spread += d * d;
    }
    return std::sqrt(spread / static_cast<double>(points)) < 20.0;
}

bool CChains::FindLeftRightAngPos_MM(MIN_MAX_INFO* recs, int* order, int count, int cur, float& angIn,
                                     float& angOut, int& lenIn, int& lenOut, float& angBack2, float& angFwd2,
                                     int& distBack2, int& distFwd2) {
    return armsOfCorner(quindle::contours::RecordPoints{m_pPoints}, recs, order, count, cur, angIn, angOut,
                        lenIn, lenOut, &angBack2, &angFwd2, distBack2, distFwd2);
}

template <class Points>
bool CChains::armsOfCorner(const Points& pts, MIN_MAX_INFO* recs, int* order, int count, int cur,
                           float& angIn, float& angOut, int& lenIn, int& lenOut, float* angBack2,
                           float* angFwd2, int& distBack2, int& distFwd2) {
    angIn = angOut = 0;
    if (angBack2)
        *angBack2 = 0;
    if (angFwd2)
        *angFwd2 = 0;
    lenIn = lenOut = distBack2 = distFwd2 = 0;
    const int n = pointRoom(m_nPoints);
    if (!recs || !order || n <= 1 || cur < 0 || cur >= count)
        return false;
    const bool closed = m_bClosedPath != 0;
    auto pathPoint = [&](int k) { return m_bOuterSpot ? k : n - 1 - k; };
    // Entry at a position of the sorted order; wraps on closed paths, -1 outside an open one.
    auto entry = [&](int pos) {
        if (pos < 0 || pos >= count) {
            if (!closed)
                return -1;
            pos = wrapIndex(pos, count);
        }
        return order[pos];
    };
    const MIN_MAX_INFO& c = recs[order[cur]];
    const int corner = std::clamp(c.Index, 0, n - 1);
    m_nArmCorner = corner;
    const int prev = entry(cur - 1), prev2 = entry(cur - 2), next = entry(cur + 1), next2 = entry(cur + 2);
    m_nPrevExt = prev >= 0 ? recs[prev].Index : 0;
    m_nPrevExt2 = prev2 >= 0 ? recs[prev2].Index : m_nPrevExt;
    m_nNextExt = next >= 0 ? recs[next].Index : n - 1;
    m_nNextExt2 = next2 >= 0 ? recs[next2].Index : m_nNextExt;

    if (m_nPrevExt == corner) {
        m_nArmLFrom = corner == 0 ? 0 : corner - 1;
        m_nArmLTo = corner == 0 ? corner + 1 : corner;
    } else {
        m_nArmLFrom = m_nPrevExt;
        m_nArmLTo = corner;
    }
    if (m_nNextExt == corner) {
        m_nArmRFrom = corner == n - 1 ? corner - 1 : corner;
        m_nArmRTo = corner == n - 1 ? n - 1 : corner + 1;
    } else {
        m_nArmRFrom = corner;
        m_nArmRTo = m_nNextExt;
    }
    m_nArmLFrom = wrapIndex(m_nArmLFrom, n), m_nArmLTo = wrapIndex(m_nArmLTo, n);
    m_nArmRFrom = wrapIndex(m_nArmRFrom, n), m_nArmRTo = wrapIndex(m_nArmRTo, n);

    // Mean direction and point of an arm walked cyclically from..to, the directions unwrapped. The
    // outgoing arm of one extremum is mostly the incoming arm of the next: inside the min/max search,
    // whose points do not change, an arm walked last time is taken as it was.
    ArmMemo& memo = armMemo();
    const bool memoUsable = memo.session != 0 && memo.owner == this && memo.points == pts.identity() &&
                            memo.n == n && memo.outer == m_bOuterSpot;
    auto arm = [&](int from, int to, float& meanAng, float& sx, float& sy) {
        if (memoUsable && memo.filled && memo.from == from && memo.to == to) {
            meanAng = memo.meanAng, sx = memo.sx, sy = memo.sy;
            return memo.count;
        }
        const int points = wrapIndex(to - from, n) + 1;
        float prevAng = pts.ang(pathPoint(from));
        double sum = 0;
        sx = sy = 0;
        for (int s = 0, k = from; s < points; ++s, k = k + 1 < n ? k + 1 : 0) {
            const int i = pathPoint(k);
            const float pa = pts.ang(i);
            const float a = s == 0 ? pa : unwrapNear(pa, prevAng);
            prevAng = a;
            sum += a;
            sx += pts.xSm(i);
            sy += pts.ySm(i);
        }
        meanAng = static_cast<float>(sum / points);
        if (memoUsable) {
            memo.filled = true;
            memo.from = from, memo.to = to, memo.count = points;
            memo.meanAng = meanAng, memo.sx = sx, memo.sy = sy;
        }
        return points;
    };
    float meanIn, meanOut, sxIn, syIn, sxOut, syOut;
    const int cntIn = arm(m_nArmLFrom, m_nArmLTo, meanIn, sxIn, syIn);
    const int cntOut = arm(m_nArmRFrom, m_nArmRTo, meanOut, sxOut, syOut);
    angIn = into360(meanIn + 180.0f);
    angOut = into360(meanOut);
    m_fArmCx = (sxIn + sxOut) / static_cast<float>(cntIn + cntOut);
    m_fArmCy = (syIn + syOut) / static_cast<float>(cntIn + cntOut);
    lenIn = cntIn - 1;
    lenOut = cntOut - 1;
    const int cp = pathPoint(corner);
    m_fCornerAng = pts.ang(cp);

    const int p2 = wrapIndex(m_nPrevExt2, n), q2 = wrapIndex(m_nNextExt2, n);
    const bool withAngles = angBack2 && angFwd2;
    float angP = 0, angQ = 0;
    if (withAngles) {
        const int pp = pathPoint(p2), qp = pathPoint(q2);
        angP = CalcAngle(pts.xSm(pp) - pts.xSm(cp), pts.ySm(cp) - pts.ySm(pp));
        angQ = CalcAngle(pts.xSm(qp) - pts.xSm(cp), pts.ySm(cp) - pts.ySm(qp));
    }
    const int distP = cyclicDistance(corner, p2, n), distQ = cyclicDistance(corner, q2, n);
    // The extremum before the corner in orientation order lies before it on the path of an outer
    // contour and after it on an inner one.
    const bool outer = m_bOuterSpot != 0;
    distBack2 = outer ? distP : distQ;
    distFwd2 = outer ? distQ : distP;
    if (withAngles) {
        *angBack2 = outer ? angP : angQ;
        *angFwd2 = outer ? angQ : angP;
    }

    // Neighbours missing at the ends of an open path count as adjacent.
    const int code = c.DirCode;
    const int prevCode = prev >= 0 ? recs[prev].DirCode : code;
    const int nextCode = next >= 0 ? recs[next].DirCode : code;
    return ((code - prevCode) & 7) < 2 && ((nextCode - code) & 7) < 2;
}

int CChains::CalcLiearLineLen(float angle, int& mid) {
    return straightRunLength(quindle::contours::RecordPoints{m_pPoints}, angle, mid);
}

template <class Points> int CChains::straightRunLength(const Points& pts, float angle, int& mid) {
    const int n = pointRoom(m_nPoints);
    if (n <= 0)
        return 0;
    auto pathPoint = [&](int k) { return m_bOuterSpot ? k : n - 1 - k; };
    const float a = into360(angle);
    const float cs = std::cos(a * kDegToRad), sn = std::sin(a * kDegToRad);
    const bool xOfY = (a > 45.0f && a < 135.0f) || (a > 225.0f && a < 315.0f);
    const float k = xOfY ? -cs / sn : -sn / cs;
    const float c = xOfY ? m_fArmCx - k * m_fArmCy : m_fArmCy - k * m_fArmCx;
    const float norm = std::sqrt(k * k + 1.0f);
    auto farOff = [&](int idx) {
        const int i = pathPoint(idx);
        const float px = pts.x(i), py = pts.y(i);
        const float r = xOfY ? k * py + c - px : k * px + c - py;
        return std::fabs(r) / norm > 2.1f;
    };
    const int corner = wrapIndex(m_nArmCorner, n);
    const int lFrom = wrapIndex(m_nArmLFrom, n), rTo = wrapIndex(m_nArmRTo, n);
    int back = corner;
    for (int s = 0; s < n && back != lFrom; ++s) {
        back = back > 0 ? back - 1 : n - 1;
        if (farOff(back))
            break;
    }
    int fwd = corner;
    for (int s = 0; s < n && fwd != rTo; ++s) {
        fwd = fwd + 1 < n ? fwd + 1 : 0;
        if (farOff(fwd))
            break;
    }
    if (back > fwd) {
        mid = (n + back + fwd) / 2;
        if (mid >= n)
            mid -= n;
    } else {
        mid = (back + fwd) / 2;
    }
    return cyclicDistance(back, fwd, n) + 1;
}

int CChains::bFindInOut2bit(int point, int lenIn, int lenOut, int distBack2, int distFwd2) {
    return convexity(quindle::contours::RecordPoints{m_pPoints}, point, lenIn, lenOut, distBack2, distFwd2);
}

template <class Points>
int CChains::convexity(const Points& pts, int point, int lenIn, int lenOut, int distBack2, int distFwd2) {
    const int n = pointRoom(m_nPoints);
    if (point < 0 || point >= n)
        return 0;
    const float pAng = pts.ang(point);
    if (std::fabs(pts.dAng(point)) > 15.0f)
        return into180(pts.bisAng(point) - pAng) < 0.0f ? 2 : 1;
    const float sn = std::sin(pAng * kDegToRad), cs = std::cos(pAng * kDegToRad);
    auto decide = [](float u, float v) {
        if (u < -0.1f && v < -0.1f)
            return 1;
        if (u > 0.1f && v > 0.1f)
            return 2;
        return 0;
    };
    // The local cubic at both ends of its window, across the path direction.
    const float x0 = pts.xFit(point, 0), x1 = pts.xFit(point, 1), x2 = pts.xFit(point, 2),
                x3 = pts.xFit(point, 3);
    const float y0 = pts.yFit(point, 0), y1 = pts.yFit(point, 1), y2 = pts.yFit(point, 2),
                y3 = pts.yFit(point, 3);
    const float u = (x0 - x1 + x2 - x3) * sn + (y0 - y1 + y2 - y3) * cs;
    const float v = (x0 + x1 + x2 + x3) * sn + (y0 + y1 + y2 + y3) * cs;
    if (const int r = decide(u, v))
        return r;
    const bool closed = m_bClosedPath != 0;
    auto at = [&](long long j) {
        if (closed)
            return wrapIndex(static_cast<int>(j % n), n);
        return static_cast<int>(std::clamp<long long>(j, 0, n - 1));
    };
    const float px = pts.x(point), py = pts.y(point);
    auto offsets = [&](int before, int after) {
        const int b = at(static_cast<long long>(point) - before);
        const int f = at(static_cast<long long>(point) + after);
        return decide((pts.x(b) - px) * sn + (pts.y(b) - py) * cs,
                      (pts.x(f) - px) * sn + (pts.y(f) - py) * cs);
    };
    if (const int r = offsets(lenIn, lenOut))
        return r;
    return offsets(distBack2, distFwd2);
}

int CChains::bFindInOut2bit(float angIn, int lenIn, float angOut, int lenOut) {
    const int m = std::min(lenIn, lenOut);
    float tol = m < 6 ? 27.5f - 2.5f * static_cast<float>(m) : 17.647f - 0.4412f * static_cast<float>(m);
    tol = std::max(tol, 2.0f);
    float back = angIn + 180.0f;
    if (back > 360.0f)
        back -= 360.0f;
    const float t = into180(angOut - back);
    if (t < -tol)
        return m_bOuterSpot ? 2 : 1;
    if (t > tol)
        return m_bOuterSpot ? 1 : 2;
    return 0;
}

bool CChains::bFindInOut(MIN_MAX_INFO* recs, int* order, int count, int cur) {
    const int n = pointRoom(m_nPoints);
    if (!m_bClosedPath || !recs || !order || cur < 0 || cur >= count || n <= 0)
        return false;
    const int r = n < 16 ? 2 : 5;
    const int idx = recs[order[cur]].Index;
    if (idx - r < 0 || idx + r >= n)
        return false;
    const CHAIN_COORD_PARAMS* pts = m_pPoints;
    auto angAt = [&](int k) { return pts[m_bOuterSpot ? k : n - 1 - k].ang; };
    float sum = 0;
    for (int k = idx - r + 1; k <= idx + r; ++k)
        sum += into180(angAt(k) - angAt(k - 1));
    return sum > 0.0f;
}

void CChains::FindLeftRightAngPos(float* values, int n, int pos, int& left, int& right, float tol) {
    if (!values || n <= 0 || pos < 0 || pos >= n)
        return;
    const float v = values[pos];
    for (int s = 1; s < n; ++s) {
        const int j = wrapIndex(pos + s, n);
        if (std::fabs(values[j] - v) > tol) {
            right = j;
            break;
        }
    }
    for (int s = 1; s < n; ++s) {
        const int j = wrapIndex(pos - s, n);
        if (std::fabs(values[j] - v) > tol) {
            left = j;
            break;
        }
    }
}

void CChains::FixLineCenterPOs(SPOT_INFO* /*spots*/, PATH_MINMAX* recs, int count) {
    const int n = pointRoom(m_nPoints);
    if (!recs || count <= 0 || n <= 0)
        return;
    const bool closed = m_bClosedPath != 0;
    const CHAIN_COORD_PARAMS* pts = m_pPoints;
    auto pathPoint = [&](int k) { return m_bOuterSpot ? k : n - 1 - k; };
    CMat mat;
    CVector<float> xs, ys;
    for (int r = closed ? 0 : 1; r < (closed ? count : count - 1); ++r) {
        const PATH_MINMAX& rec = recs[r];
        if (rec.LenIn <= 4 || rec.LenOut <= 4 || std::abs(rec.LenIn - rec.LenOut) <= 2)
            continue;
        if (!(std::fabs(into180(static_cast<float>(rec.AngIn - rec.AngOut))) > 160.0f))
            continue;
        const int from = std::min<int>(recs[wrapIndex(r - 1, count)].Index, n - 1);
        const int to = std::min<int>(recs[wrapIndex(r + 1, count)].Index, n - 1);
        const int step = std::max((rec.LenIn + rec.LenOut) / 16, 1);
        xs.RemoveAll();
        ys.RemoveAll();
        const int span = wrapIndex(to - from, n);
        for (int s = 0; s <= span; s += step) {
            const CHAIN_COORD_PARAMS& p = pts[pathPoint(wrapIndex(from + s, n))];
            xs.Add(p.xSm);
            ys.Add(p.ySm);
        }
        if (xs.count < 2)
            continue;
        // Fit along the coordinate of larger extent, as FitError measures.
        float slope = 0, intercept = 0, maxSq = 0;
        const bool alongY = std::fabs(ys[ys.count - 1] - ys[0]) > std::fabs(xs[xs.count - 1] - xs[0]);
        if (alongY)
            mat.LinearRegression(ys, xs, &slope, &intercept, 0);
        else
            mat.LinearRegression(xs, ys, &slope, &intercept, 0);
        mat.FitError(xs, ys, slope, intercept, &maxSq);
        if (maxSq < 1.0f)
            Trace("Mid Po found !!!\n");
    }
}

template int CChains::findMinMax<quindle::contours::ArrayPoints>(const quindle::contours::ArrayPoints&,
                                                                 PATH_MINMAX*, int&, float);
