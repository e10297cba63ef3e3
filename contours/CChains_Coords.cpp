// Path coordinates: a spot's chain codes, or those of the edge chain it heads, unrolled into the point
// buffer, with the enclosed area of a closed result counted along the way (signed sum of x over the
// vertical steps).
#include "CChains.h"

#include "contours/CChainsWalk.h"
#include "contours/ChainPathArrays.h"

#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using quindle::contours::codeStep;

namespace {

// A stable 32-bit identification of a code byte for the diagnostic traces.
unsigned codeAddress(const BYTE* p) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

// The code at pos of a path, 0 outside it.
unsigned codeAt(const SPOT_INFO& s, long long pos) {
    return pos >= 0 && pos < static_cast<long long>(s.PathLen) && s.pPath ? s.pPath[pos] : 0u;
}

// Visits the spots of the edge chain headed by spot: at most Level spots along EndLink, stopping at a
// link below 0.
template <class Visit> void walkChain(SPOT_INFO* spots, int spot, Visit visit) {
    // A spot with Level 0 gets no visit, so single spots must be handled apart by the caller. The
    // visitor runs before EndLink is read.
    int cur = spot;
    for (int k = 0; k < spots[spot].Level && cur >= 0; ++k) {
        visit(cur);
        cur = spots[cur].EndLink;
    }
}

} // namespace

// Shared unroll behind Path2Coords and Path2Arrays; the sink decides where points go. Besides the
// points it updates the head spot's Area and, depending on Level, its links or the flags of the
// chain's spots, so it is no read-only operation on spots.
template <class Sink> void CChains::unrollPath(SPOT_INFO* spots, int spot, int& n, Sink& sink) {
    n = 0;
    if (!spots || spot < 0)
        return;
    SPOT_INFO& first = spots[spot];
    const bool single = first.Level == 0;
    long long expected = 0;
    if (single) {
        first.EndLink = first.StartLink = -1;
        // The start point is not counted here, unlike in a chain: a single path of 8 valid codes
        // writes 9 points and reports n = 8, while the same path in a chain counts 9.
        expected = first.PathLen;
    } else {
        walkChain(spots, spot, [&](int s) {
            spots[s].Flags |= SF_POINTLIST;
            expected += static_cast<long long>(spots[s].PathLen) + 1;
        });
        if (m_nSelectMode || (m_bCornerMode && !(first.Flags & SF_OPENCHAIN)))
            first.Flags |= SF_POINTSEL;
    }
    reservePoints(expected);
    sink.reserve(expected);

    long long written = 0, invalid = 0, area = 0;
    int lastY = 0;
    bool havePrevious = false;
    auto unroll = [&](int s) {
        const SPOT_INFO& rec = spots[s];
        int x = rec.StartX, y = rec.StartY;
        // A change of row between the end of one spot and the start of the next counts as one
        // vertical step at the new spot's x.
        if (havePrevious && y != lastY)
            area += y < lastY ? x : -x;
        sink.put(written++, x, y);
        const UINT32 len = rec.pPath ? rec.PathLen : 0;
        for (UINT32 i = 0; i < len; ++i) {
            const BYTE code = rec.pPath[i];
            int dx, dy;
            // A byte without movement yields no point, so it is taken off n at the end. Zero bytes
            // are skipped without a trace.
            if (!codeStep(code, dx, dy)) {
                ++invalid;
                if (code != 0)
                    Trace("BadContour: Buf:%1d  Spt:%4d, pos:%3d(%3d)  %8X:%2X %2X %2X\n", m_nBuf, s,
                          static_cast<int>(i), static_cast<int>(rec.PathLen), codeAddress(rec.pPath + i),
                          codeAt(rec, static_cast<long long>(i) - 1), static_cast<unsigned>(code),
                          codeAt(rec, static_cast<long long>(i) + 1));
                continue;
            }
            x += dx;
            y += dy;
            // Steps up add x, steps down subtract it. For a square from (5, 5) to (7, 7) run
            // right, down, left, up, the two steps down give -14 and the two up +10, so -4; the
            // sign shows only the running direction and is dropped later.
            if (dy < 0)
                area += x;
            else if (dy > 0)
                area -= x;
            sink.put(written++, x, y);
        }
        lastY = y;
        havePrevious = true;
    };
    if (single)
        unroll(spot);
    else
        walkChain(spots, spot, unroll);

    if (!(first.Flags & SF_CLOSED)) {
        // An open path encloses nothing, so the box stands in: rows 10 to 14 and columns 3 to 8
        // give 4 * 5 = 20.
        first.Area = (first.Bottom - first.Top) * (first.Right - first.Left);
    } else {
        if (written > 0) {
            // Close the outline by a vertical run from the last point back to the first point's row.
            const long long lastX = sink.x(written - 1);
            const long long lastPy = sink.y(written - 1);
            const long long firstPy = sink.y(0);
            // Same sign rule as for the steps: from a last point (7, 9) back to row 5 the run goes
            // up four rows and adds 28.
            area += (lastPy - firstPy) * lastX;
        }
        first.Area = static_cast<INT32>(std::min<long long>(std::llabs(area), 0x7FFFFFFF));
        if (written > m_nPointCap)
            Trace("Bad Spot = %d\n", spot);
    }
    n = static_cast<int>(std::max<long long>(expected - invalid, 0));
}

namespace {

// Where an unrolled path goes: the chain object's point records, or the arrays of the working form.
// The records are taken once the unroll has sized the buffer.
struct RecordSink {
    const CChains& chains;
    CHAIN_COORD_PARAMS* pts = nullptr;
    void reserve(long long) { pts = chains.m_pPoints; }
    void put(long long i, int x, int y) {
        pts[i].x = static_cast<float>(x);
        pts[i].y = static_cast<float>(y);
    }
    // Coordinates were stored from integers, so the way back from float is exact for values up to
    // 2^24.
    long long x(long long i) const { return static_cast<long long>(pts[i].x); }
    long long y(long long i) const { return static_cast<long long>(pts[i].y); }
};

struct ArraySink {
    quindle::contours::PathArrays& a;
    void reserve(long long expected) { a.reserve(static_cast<int>(expected)); }
    void put(long long i, int x, int y) {
        a.x[i] = static_cast<float>(x);
        a.y[i] = static_cast<float>(y);
    }
    long long x(long long i) const { return static_cast<long long>(a.x[i]); }
    long long y(long long i) const { return static_cast<long long>(a.y[i]); }
};

} // namespace

void CChains::Path2Coords(SPOT_INFO* spots, int spot, int& n) {
    RecordSink sink{*this};
    unrollPath(spots, spot, n, sink);
}

// The point records are still sized by the shared unroll, although the points themselves go to the
// caller's arrays.
void CChains::Path2Arrays(SPOT_INFO* spots, int spot, int& n, quindle::contours::PathArrays& arrays) {
    ArraySink sink{arrays};
    unrollPath(spots, spot, n, sink);
}

// Unrolls the chain into the point records without touching the spots' flags, links or areas. A
// single spot, Level 0, gives n = 0.
void CChains::Path2Coords4AllSpots(SPOT_INFO* spots, int spot, int& n) {
    n = 0;
    if (!spots || spot < 0 || spots[spot].Level == 0)
        return;
    long long expected = 0;
    walkChain(spots, spot, [&](int s) { expected += static_cast<long long>(spots[s].PathLen) + 1; });
    reservePoints(expected);

    // Taken only after reservePoints, which may change the buffer.
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    long long written = 0, invalid = 0;
    walkChain(spots, spot, [&](int s) {
        const SPOT_INFO& rec = spots[s];
        int x = rec.StartX, y = rec.StartY;
        pts[written].x = static_cast<float>(x);
        pts[written].y = static_cast<float>(y);
        ++written;
        const UINT32 len = rec.pPath ? rec.PathLen : 0;
        for (UINT32 i = 0; i < len; ++i) {
            const BYTE code = rec.pPath[i];
            int dx, dy;
            if (!codeStep(code, dx, dy)) {
                ++invalid;
                if (code != 0)
                    Trace("BadContour: %d, pos: %d  V=%2x\n", s, static_cast<int>(i),
                          static_cast<unsigned>(code));
                continue;
            }
            x += dx;
            y += dy;
            pts[written].x = static_cast<float>(x);
            pts[written].y = static_cast<float>(y);
            ++written;
        }
    });
    n = static_cast<int>(std::max<long long>(expected - invalid, 0));
}

// Keeps a fixed relation between codes and points: point i + 1 is the position after code i, and
// point 0 is the start. n is PathLen, so the last point written is not counted.
void CChains::Path2CoordsSimp(SPOT_INFO* spots, int spot, int& n) {
    n = 0;
    if (!spots || spot < 0)
        return;
    const SPOT_INFO& rec = spots[spot];
    reservePoints(rec.PathLen);
    n = static_cast<int>(rec.PathLen);
    CHAIN_COORD_PARAMS* pts = m_pPoints;
    int x = rec.StartX, y = rec.StartY;
    pts[0].x = static_cast<float>(x);
    pts[0].y = static_cast<float>(y);
    const UINT32 len = rec.pPath ? rec.PathLen : 0;
    for (UINT32 i = 0; i < len; ++i) {
        int dx, dy;
        // A byte without movement repeats the previous position instead of dropping the point,
        // which keeps the indices aligned.
        if (codeStep(rec.pPath[i], dx, dy)) {
            x += dx;
            y += dy;
        }
        pts[i + 1].x = static_cast<float>(x);
        pts[i + 1].y = static_cast<float>(y);
    }
}

// Widens minX and maxX by the points whose y lies in yFrom..yTo, both ends included. The caller
// must set both beforehand; if no point falls in the band they stay unchanged.
void CChains::SetSpotBoundRect(int& minX, int yFrom, int& maxX, int yTo, int n) {
    const int count = pointRoom(n);
    for (int i = 0; i < count; ++i) {
        const float y = m_pPoints[i].y;
        if (y < static_cast<float>(yFrom) || y > static_cast<float>(yTo))
            continue;
        const int x = static_cast<int>(m_pPoints[i].x);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
}

// Only traces: the code at pos with its two neighbours, where a position outside the path shows as
// 0.
void CChains::CheckPathCoords(const char* text, SPOT_INFO* spot, int pos) {
    if (!spot)
        return;
    const unsigned at = codeAddress(spot->pPath) + static_cast<unsigned>(pos);
    Trace("Checking Spot - %s    %8X:%2X %2X %2X\n", text ? text : "", at, codeAt(*spot, pos - 1LL),
          codeAt(*spot, pos), codeAt(*spot, pos + 1LL));
}
