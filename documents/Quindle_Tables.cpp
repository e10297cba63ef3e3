// Segment cutter of the table finder: path points are labelled by direction class, runs of one label are
// cut into straight prefixes (chord test on every second point, least-squares line), and collinear
// neighbours of one spot are merged; on a closed path the run across the path's start and end is joined.
#include "documents/Quindle_Tables.h"

#include "CMat.h"
#include "documents/CCoordsSort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Upper limit of the course steps kept for one segment; makeChainSegments stops sampling there and
// mergeSegments refuses to reach it.
constexpr int kMaxSteps = 128;
// A step is sampled every this many path points (pieces of kLongPiece points or more sample every
// points / 512).
constexpr int kStepPoints = 16;
// At this length points / 512 is 16, equal to kStepPoints, so the sampling distance does not jump
// where the rule changes.
constexpr int kLongPiece = 8192;

// Used by mergeSegments, and wider than the test in areSegmentsCollinear, which accepts the four
// direction labels only.
bool horizontalKind(int kind) {
    return kind == kLineDir0 || kind == kLineDir180 || kind == 16;
}
bool verticalKind(int kind) {
    return kind == kLineDir90 || kind == kLineDir270 || kind == 32;
}

// Rounded pixel coordinate: value + 0.5 truncated, saturated to 16 bits.
INT16 round16(float v) {
    // Only NaN differs from itself; it becomes 0 because it would pass through the clamp and
    // converting it to an integer is undefined.
    if (!(v == v))
        return 0;
    return static_cast<INT16>(std::clamp(v + 0.5f, -32768.0f, 32767.0f));
}

// Works like round16, with limits that fit an int. Truncation is towards zero, so 3.6 becomes 4
// while -1.2 becomes -0.7 and then 0.
int roundInt(float v) {
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v + 0.5f, -2.0e9f, 2.0e9f));
}

// Direction label of a path direction: 1 near 0 degrees, 2 near 90, 4 near 180, 8 near 270, else 0.
UINT16 directionLabel(float d, int tol) {
    // The negated test also catches NaN, and the range keeps the loops below to at most four turns
    // of 360 degrees.
    if (!(d > -1440.0f && d <= 1440.0f))
        return 0;
    while (d < 0.0f)
        d += 360.0f;
    while (d >= 360.0f)
        d -= 360.0f;
    const float t = static_cast<float>(tol);
    // The bounds are strict and this sector wraps through 0: with a tolerance of 15, both 10 and
    // 350 get the label, while exactly 15 gets none.
    if (d < t || d > 360.0f - t)
        return kLineDir0;
    if (d > 90.0f - t && d < 90.0f + t)
        return kLineDir90;
    if (d > 180.0f - t && d < 180.0f + t)
        return kLineDir180;
    if (d > 270.0f - t && d < 270.0f + t)
        return kLineDir270;
    return 0;
}

// Path points covered by a segment, counting across the end of a closed path.
int pointSpan(const TABLE_LINE& l, int pathPoints) {
    // On a path of 100 points, a segment from 95 to 4 gives 4 - 95 + 1 = -90, and adding 100
    // yields its 10 points.
    int span = static_cast<int>(l.LastPoint) - static_cast<int>(l.FirstPoint) + 1;
    if (span < 0)
        span += pathPoints;
    return span;
}

// The points of a path as the segment cutter reads them: the chain object's records (the direction
// label kept in mmKind), or separate arrays.
struct RecordPath {
    // Points into the caller's records without owning them; setLabel can be const because it
    // writes through the pointer, so the labels stay in the caller's data.
    CHAIN_COORD_PARAMS* p;
    float x(int i) const { return p[i].x; }
    float y(int i) const { return p[i].y; }
    float ang(int i) const { return p[i].ang; }
    UINT16 label(int i) const { return p[i].mmKind; }
    void setLabel(int i, UINT16 v) const { p[i].mmKind = v; }
};

// The same interface over separate arrays, which lets splitChain serve both layouts. The arrays
// must hold at least the number of points passed along with them.
struct ArrayPath {
    const float* xs;
    const float* ys;
    const float* angs;
    UINT16* labels;
    float x(int i) const { return xs[i]; }
    float y(int i) const { return ys[i]; }
    float ang(int i) const { return angs[i]; }
    UINT16 label(int i) const { return labels[i]; }
    void setLabel(int i, UINT16 v) const { labels[i] = v; }
};

} // namespace

Quindle_Tables::Quindle_Tables() = default;

// ClearLines frees the final grid and the result lists; the segment grid outlives that call and is
// freed only here.
Quindle_Tables::~Quindle_Tables() {
    ClearLines();
    delete m_pSegmentGrid;
    m_pSegmentGrid = nullptr;
    for (CVector<float>& band : m_RowBands)
        band.RemoveAll();
}

// Drops the results of earlier pages or paths. The pointer is nulled after the delete, so a
// repeated call, as from the destructor, does no harm.
void Quindle_Tables::ClearLines() {
    delete m_pFinalGrid;
    m_pFinalGrid = nullptr;
    m_LineRecs.RemoveAll();
    m_FinalLines.RemoveAll();
    m_Boxes.RemoveAll();
    m_Tables.RemoveAll();
}

// Zero selects the default of 5 pixels; any other value is taken unchanged.
void Quindle_Tables::SetMinLineLength(int minX, int minY) {
    m_nMinLineWidth = minX == 0 ? 5 : minX;
    m_nMinLineHeight = minY == 0 ? 5 : minY;
}

void Quindle_Tables::SplitChainIntoLines(CHAIN_COORD_PARAMS* points, SPOT_INFO* /*spot*/, int chain,
                                         int nPoints) {
    if (!points || nPoints <= 0)
        return;
    splitChain(RecordPath{points}, chain, nPoints);
}

void Quindle_Tables::SplitChainIntoLines(const float* x, const float* y, const float* ang, UINT16* labels,
                                         int chain, int nPoints) {
    if (!x || !y || !ang || !labels || nPoints <= 0)
        return;
    splitChain(ArrayPath{x, y, ang, labels}, chain, nPoints);
}

// Labels all points, then collects runs of one label and hands each to makeChainSegments. The
// closing step at the end needs the first run that gave a segment and the last run cut, so both
// are remembered on the way.
template <class Path> void Quindle_Tables::splitChain(const Path& points, int chain, int nPoints) {
    for (int i = 0; i < nPoints; ++i)
        points.setLabel(i, directionLabel(points.ang(i), m_nDirTol));

    // The store may already hold segments of other paths; those of this path are counted from
    // here.
    const int storeStart = m_LineRecs.count;
    bool runOpen = false;
    int runLabel = 0, runFirst = 0, runLast = 0, gap = 0;
    // The first run that gave a segment, and the last run cut.
    bool haveFirstRun = false;
    int firstRunLabel = 0, firstRunLast = 0;
    int lastRunLabel = 0, lastRunFirst = 0;
    bool lastRunGave = false;

    auto cutRun = [&]() {
        const bool gave = makeChainSegments(points, nPoints, chain, runFirst, runLast, runLabel, true);
        if (gave && !haveFirstRun) {
            haveFirstRun = true;
            firstRunLabel = runLabel;
            firstRunLast = runLast;
        }
        lastRunLabel = runLabel;
        lastRunFirst = runFirst;
        lastRunGave = gave;
        runOpen = false;
    };

    for (int i = 0; i < nPoints; ++i) {
        const int label = points.label(i);
        if (label != 0) {
            if (runOpen && label == runLabel) {
                // Unlabelled points since the last labelled one become part of the run, since a
                // run is cut from runFirst to runLast without gaps.
                runLast = i;
            } else {
                // A new label ends the open run at once, without waiting for a gap.
                if (runOpen)
                    cutRun();
                runOpen = true;
                runLabel = label;
                runFirst = runLast = i;
            }
            gap = 0;
            continue;
        }
        if (!runOpen)
            continue;
        ++gap;
        const bool alongX = runLabel == kLineDir0 || runLabel == kLineDir180;
        const float dist =
            alongX ? std::fabs(points.x(i) - points.x(runLast)) : std::fabs(points.y(i) - points.y(runLast));
        // The run ends at the seventh unlabelled point in a row, or earlier when the path has
        // moved 3 pixels along the run's axis. runLast is still the last labelled point, so the
        // trailing gap is not cut.
        if (gap >= 7 || dist >= 3.0f)
            cutRun();
    }
    if (runOpen)
        cutRun();

    // A closed path whose last run continues its first one: the two partial segments become one
    // segment cut across the path's start and end. The last run must have given the last segment and
    // must be another run than the first one.
    const float ex = points.x(0) - points.x(nPoints - 1), ey = points.y(0) - points.y(nPoints - 1);
    const int stored = m_LineRecs.count - storeStart;
    // The path counts as closed when its ends are less than 4 pixels apart (squared distance below
    // 16). Comparing lastRunFirst with firstRunLast makes sure that the two runs are distinct.
    if (ex * ex + ey * ey < 16.0f && haveFirstRun && lastRunGave && lastRunLabel == firstRunLabel &&
        lastRunFirst > firstRunLast && stored >= 2 &&
        areSegmentsCollinear(m_LineRecs[storeStart], m_LineRecs[m_LineRecs.count - 1], nPoints)) {
        const int lastOld = m_LineRecs.count - 1;
        // The start index is above the end index, so the run wraps around. Merging is off, so the
        // joined segment becomes a new record and is not absorbed by the old last one.
        if (makeChainSegments(points, nPoints, chain, lastRunFirst, firstRunLast, firstRunLabel, false) &&
            m_LineRecs.count > lastOld + 1) {
            // The old parts go only once a new record exists. The higher index is removed first,
            // because removing storeStart would shift it.
            m_LineRecs.RemoveAt(lastOld, 1);
            m_LineRecs.RemoveAt(storeStart, 1);
        }
    }
}

// Cuts the run from s to e, which wraps past the path's end when s > e, into straight pieces. Each
// piece is merged into the last stored segment or added to the store; the result is true if either
// happened at least once.
template <class Path>
bool Quindle_Tables::makeChainSegments(const Path& points, int nPoints, int chain, int s, int e, int label,
                                       bool allowMerge) {
    if (s < 0 || e < 0 || s >= nPoints || e >= nPoints)
        return false;
    const float runW = std::fabs(points.x(e) - points.x(s));
    const float runH = std::fabs(points.y(e) - points.y(s));
    // A run is dropped only when its end points are less than 5 pixels apart in both directions.
    if (runW < 5.0f && runH < 5.0f)
        return false;
    const bool wide = runW >= runH;

    // With 100 points, a run from 95 to 4 has (100 - 95) + 4 + 1 = 10 points.
    const int runPoints = s <= e ? e - s + 1 : (nPoints - s) + e + 1;
    CVector<float> xs, ys;
    // The coordinates are copied because fitStraightPrefix changes end values and used points are
    // removed from the front; start tracks which path point the front stands for.
    for (int k = 0, i = s; k < runPoints; ++k, i = i + 1 < nPoints ? i + 1 : 0) {
        xs.Add(points.x(i));
        ys.Add(points.y(i));
    }

    bool any = false;
    int start = s;
    while (xs.count >= 5) {
        TABLE_LINE rec;
        std::memset(&rec, 0, sizeof rec);
        const int len = fitStraightPrefix(xs, ys, rec);
        // No straight prefix here: ten points are skipped and the fit tried again, provided that
        // at least 21 are left, so no fewer than 11 remain for the next attempt.
        if (len < 6) {
            if (xs.count < 21)
                break;
            xs.RemoveAt(0, 10);
            ys.RemoveAt(0, 10);
            start = (start + 10) % nPoints;
            continue;
        }
        const int last = (start + len - 1) % nPoints;
        rec.Spot = static_cast<UINT16>(chain);
        rec.PathPoints = static_cast<UINT16>(nPoints);
        rec.FirstPoint = static_cast<UINT16>(start);
        rec.LastPoint = static_cast<UINT16>(last);
        rec.Kind = static_cast<UINT16>(label);
        rec.Points = static_cast<UINT16>(len);
        for (INT16& l : rec.Links)
            l = -1;

        // The course, sampled in increasing x (horizontal runs) or y (vertical runs).
        const float along = wide ? points.x(last) - points.x(start) : points.y(last) - points.y(start);
        if (along != 0.0f) {
            const bool forward = along > 0.0f;
            const int every = len >= kLongPiece ? len / 512 : kStepPoints;
            int steps = 0;
            int prevX = 0, prevY = 0;
            for (int k = 0; k < len && steps < kMaxSteps; k += every) {
                // A piece running towards smaller coordinates is read from its far end. The first
                // sample only sets the starting position, so 50 points are sampled at 0, 16, 32
                // and 48 and give three steps.
                const int idx = forward ? k : len - 1 - k;
                const int rx = roundInt(xs[idx]), ry = roundInt(ys[idx]);
                if (k > 0) {
                    // A step is stored as two signed bytes, so larger moves are clamped; prevX and
                    // prevY keep the unclamped position.
                    rec.Shape[steps][0] = static_cast<INT8>(std::clamp(rx - prevX, -128, 127));
                    rec.Shape[steps][1] = static_cast<INT8>(std::clamp(ry - prevY, -128, 127));
                    ++steps;
                }
                prevX = rx, prevY = ry;
            }
            rec.ShapeSteps = static_cast<UINT16>(steps);
            // The end points are swapped to match the sampling order, because mergeSegments
            // compares them as low and high ends. FirstPoint and LastPoint stay in path order.
            if (!forward) {
                std::swap(rec.X1, rec.X2);
                std::swap(rec.Y1, rec.Y2);
            }
        }

        bool merged = false;
        if (allowMerge && m_LineRecs.count > 0) {
            TABLE_LINE& prev = m_LineRecs[m_LineRecs.count - 1];
            if (prev.Spot == rec.Spot) {
                int gapPoints = start - static_cast<int>(prev.LastPoint);
                if (gapPoints < 0)
                    gapPoints += nPoints;
                // A gap counts as small below 20 points, or below a quarter of either segment: a
                // gap of 30 passes when one of them has more than 120 points.
                const bool near =
                    gapPoints < 20 || 4 * gapPoints < pointSpan(prev, nPoints) || 4 * gapPoints < len;
                // mergeSegments comes last because it changes prev; the short-circuit leaves prev
                // untouched when either test fails.
                merged = near && areSegmentsCollinear(prev, rec, nPoints) && mergeSegments(prev, rec);
            }
        }
        if (merged) {
            // The limits are compared with the extent of the whole run, and meeting one of them is
            // enough. A piece that is not stored is still consumed below.
            any = true;
        } else if (runW >= static_cast<float>(m_nMinLineWidth) ||
                   runH >= static_cast<float>(m_nMinLineHeight)) {
            m_LineRecs.Add(rec);
            any = true;
        }

        // Fewer than 6 points cannot give another prefix, so the rest is dropped.
        if (xs.count - len < 6)
            break;
        xs.RemoveAt(0, len);
        ys.RemoveAt(0, len);
        start = (start + len) % nPoints;
    }
    return any;
}

// Returns how many leading points form one straight line, or 0, and fills the slope, intercept and
// end points of rec. It also overwrites the across values at both ends of that prefix.
int Quindle_Tables::fitStraightPrefix(CVector<float>& x, CVector<float>& y, TABLE_LINE& rec) {
    const int n = x.count;
    if (y.count != n || n < 2)
        return 0;
    float minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
    for (int i = 1; i < n; i += 2) {
        minX = std::min(minX, x[i]), maxX = std::max(maxX, x[i]);
        minY = std::min(minY, y[i]), maxY = std::max(maxY, y[i]);
    }
    const float w = maxX - minX, h = maxY - minY;
    // One extent must clearly exceed the other: 100 by 79 is horizontal, while 100 by 85 is
    // neither horizontal nor vertical and gives 0.
    const bool horizontal = 0.8f * w > h;
    if (!horizontal && !(0.8f * h > w))
        return 0;
    // Along is the coordinate the line runs in, across the other one.
    CVector<float>& along = horizontal ? x : y;
    CVector<float>& across = horizontal ? y : x;

    // The chord starts at the mean of the first two points, which lessens the effect of one stray
    // pixel.
    const float p0a = (along[0] + along[1]) * 0.5f, p0b = (across[0] + across[1]) * 0.5f;
    int len = n;
    for (int k = 6; k < n; k += 2) {
        const int m = k / 2;
        // This is twice the distance of the middle point from the middle of the chord. The limit
        // 18 thus allows about 2.1 pixels and 9 allows 1.5, so a bend of 2 pixels (squared value
        // 16) passes up to k = 40 and ends the prefix from 42 on.
        const float da = 2.0f * along[m] - p0a - along[k];
        const float db = 2.0f * across[m] - p0b - across[k];
        const float limit = m > 20 ? 9.0f : 18.0f;
        if (da * da + db * db > limit) {
            len = k;
            break;
        }
    }
    if (len <= 5 || std::fabs(along[len - 1] - along[0]) < 5.0f)
        return 0;

    CMat mat;
    float a = 0, b = 0;
    // Across is fitted as a function of along, so a vertical line has a finite slope, in x per y.
    // Slopes of the two orientations must not be mixed.
    mat.LinearRegression(along, across, &a, &b, len);
    rec.Slope = a;
    rec.Intercept = b;
    const float a0 = along[0], a1 = along[len - 1];
    const float b0 = a * a0 + b, b1 = a * a1 + b;
    if (horizontal) {
        rec.X1 = round16(a0), rec.Y1 = round16(b0);
        rec.X2 = round16(a1), rec.Y2 = round16(b1);
    } else {
        rec.X1 = round16(b0), rec.Y1 = round16(a0);
        rec.X2 = round16(b1), rec.Y2 = round16(a1);
    }
    // The caller samples the course from one of these two ends, so the fitted values make it start
    // on the line and not on a raw pixel.
    across[0] = b0;
    across[len - 1] = b1;
    return len;
}

// True when both segments have the same direction label, do not overlap along it and lie close to
// their common line. The order of a and b affects the result, since the end points are not weighed
// alike.
bool Quindle_Tables::areSegmentsCollinear(const TABLE_LINE& a, const TABLE_LINE& b, int pathPoints) const {
    if (a.Kind != b.Kind)
        return false;
    const bool horizontal = a.Kind == kLineDir0 || a.Kind == kLineDir180;
    const bool vertical = a.Kind == kLineDir90 || a.Kind == kLineDir270;
    if (!horizontal && !vertical)
        return false;
    const float la = static_cast<float>(pointSpan(a, pathPoints));
    const float lb = static_cast<float>(pointSpan(b, pathPoints));
    if (la + lb <= 0.0f)
        return false;
    // The common line is weighted by path points: 30 points of slope 0.1 and 10 of slope 0.02 give
    // (3 + 0.2) / 40 = 0.08.
    const float slope = (la * a.Slope + lb * b.Slope) / (la + lb);
    const float intercept = (la * a.Intercept + lb * b.Intercept) / (la + lb);
    // The tolerance stays at 3 up to 768 points and then grows, reaching 4 at 1024.
    const float tol = std::max(3.0f, std::max(la, lb) / 256.0f);

    // Along and across coordinates of the four end points.
    const int aStart = horizontal ? a.X1 : a.Y1, aEnd = horizontal ? a.X2 : a.Y2;
    const int bStart = horizontal ? b.X1 : b.Y1, bEnd = horizontal ? b.X2 : b.Y2;
    // A start strictly inside the other segment means overlap; segments that merely touch pass.
    if (bStart > aStart && aEnd > bStart)
        return false;
    if (bStart < aStart && bEnd > aStart)
        return false;
    auto residual = [&](int x, int y) {
        return horizontal ? slope * static_cast<float>(x) + intercept - static_cast<float>(y)
                          : slope * static_cast<float>(y) + intercept - static_cast<float>(x);
    };
    const float r0 = residual(a.X1, a.Y1), r1 = residual(b.X1, b.Y1), r2 = residual(b.X2, b.Y2);
    // Residuals are added in pairs, so deviations to opposite sides cancel while those to one side
    // add up. The last term alone requires r2 to stay below half the tolerance.
    const float worst =
        std::max({std::fabs(r0 + r1), std::fabs(r0 + r2), std::fabs(r1 + r2), std::fabs(2.0f * r2)});
    return worst < tol;
}

bool Quindle_Tables::mergeSegments(TABLE_LINE& a, const TABLE_LINE& b) const {
    // The check comes before any change, so a refusal leaves a as it was: 60 and 67 steps can be
    // merged, 60 and 68 cannot.
    if (a.ShapeSteps + b.ShapeSteps >= kMaxSteps)
        return false;
    const int pathPoints = a.PathPoints;
    // The spans are the weights of the common line and must be taken before FirstPoint and
    // LastPoint are changed below.
    const float la = static_cast<float>(pointSpan(a, pathPoints));
    const float lb = static_cast<float>(pointSpan(b, pathPoints));
    if (la + lb > 0.0f) {
        a.Slope = (la * a.Slope + lb * b.Slope) / (la + lb);
        a.Intercept = (la * a.Intercept + lb * b.Intercept) / (la + lb);
    }
    a.FirstPoint = std::min(a.FirstPoint, b.FirstPoint);
    a.LastPoint = std::max(a.LastPoint, b.LastPoint);

    auto append = [&]() {
        std::memcpy(a.Shape[a.ShapeSteps], b.Shape, static_cast<size_t>(b.ShapeSteps) * 2);
        a.ShapeSteps = static_cast<UINT16>(a.ShapeSteps + b.ShapeSteps);
    };
    auto prepend = [&]() {
        // The old steps move back within the same array and the ranges can overlap, hence memmove.
        // ShapeSteps is updated last, because the move needs the old count.
        std::memmove(a.Shape[b.ShapeSteps], a.Shape, static_cast<size_t>(a.ShapeSteps) * 2);
        std::memcpy(a.Shape, b.Shape, static_cast<size_t>(b.ShapeSteps) * 2);
        a.ShapeSteps = static_cast<UINT16>(a.ShapeSteps + b.ShapeSteps);
    };
    if (horizontalKind(a.Kind)) {
        // The side on which b lies decides where its steps go, which keeps the course in
        // increasing coordinates and moves only the end point on that side.
        if (a.X2 <= b.X1) {
            append();
            a.X2 = b.X2, a.Y2 = b.Y2;
        } else if (b.X2 <= a.X1) {
            prepend();
            a.X1 = b.X1, a.Y1 = b.Y1;
        }
        // After a merge, Points is the pixel extent and no longer the number of path points: X1 =
        // 10 and X2 = 59 give 50.
        a.Points = static_cast<UINT16>(a.X2 - a.X1 + 1);
    } else if (verticalKind(a.Kind)) {
        if (a.Y2 <= b.Y1) {
            append();
            a.X2 = b.X2, a.Y2 = b.Y2;
        } else if (b.Y2 <= a.Y1) {
            prepend();
            a.X1 = b.X1, a.Y1 = b.Y1;
        }
        a.Points = static_cast<UINT16>(a.Y2 - a.Y1 + 1);
    }
    return true;
}
