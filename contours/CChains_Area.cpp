// Path area by scan lines: the pixels a spot path (or an edge chain of spots) touches are kept per row as
// runs, touching runs are merged, and each row adds the pixels from a run that opens a span of the region
// to the run that closes it; path pixels count as inside.
#include "CChains.h"

#include "CContours.h"
#include "CVector.h"
#include "contours/ChainCodeSteps.h"

#include "Trace.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

AREA_LINE newRun(int y, int x) {
    AREA_LINE r{};
    r.Y = static_cast<INT16>(y);
    r.Start = r.End = static_cast<INT16>(x);
    r.UpLeft = r.UpMid = r.UpRight = -1;
    r.DownLeft = r.DownMid = r.DownRight = -1;
    r.Partner = -1;
    return r;
}

} // namespace

void CChains::AddYcoords(int& y, int& x, CVector<AREA_LINE>& row) {
    for (int k = 0; k < row.count; ++k) {
        AREA_LINE& r = row[k];
        if (x == r.Start - 1) {
            r.Start = static_cast<INT16>(x);
            return;
        }
        if (x == r.End + 1) {
            r.End = static_cast<INT16>(x);
            return;
        }
    }
    row.Add(newRun(y, x));
}

void CChains::ShrinkYcoords(CVector<AREA_LINE>& row) {
    for (int k = 0; k < row.count - 1;) {
        AREA_LINE& a = row[k];
        const AREA_LINE& b = row[k + 1];
        if (b.Start <= a.End + 1) {
            a.End = std::max(a.End, b.End);
            row.RemoveAt(k + 1, 1);
        } else {
            ++k;
        }
    }
}

int CChains::CountConnectedLines(int start, int end, CVector<AREA_LINE>& row, short& left, short& mid,
                                 short& right) {
    left = mid = right = -1;
    int counted = 0;
    for (int k = 0; k < row.count; ++k) {
        const int s = row[k].Start, e = row[k].End;
        const bool isRight = s >= start && s <= end + 1 && e >= end;
        const bool isLeft = s <= start && e <= end && e >= start - 1;
        const bool isMid = (start < s && e < end) || (s < start && end < e);
        if (isRight)
            right = static_cast<short>(k);
        if (isLeft)
            left = static_cast<short>(k);
        if (isMid)
            mid = static_cast<short>(k);
        if (isRight || isLeft || isMid)
            ++counted;
    }
    return counted;
}

int CChains::CalcPathArea(SPOT_INFO* spots, int spot, int& pathLen) {
    pathLen = 0;
    if (!spots || spot < 0)
        return 0;
    // Links are followed only to spots the store holds, when the object works on one.
    int spotLimit = INT_MAX;
    if (m_pContours && m_nBuf >= 0 && m_nBuf < CContours::kBuffers && m_pContours->pSpots[m_nBuf] == spots)
        spotLimit = m_pContours->nSpots[m_nBuf];
    if (spot >= spotLimit)
        return 0;
    const SPOT_INFO& first = spots[spot];
    if (first.Level < 1)
        return 0;

    // The rows span the outline actually walked; for a single spot this is its box. Pixels above row 0
    // cannot belong to an image and are not kept.
    std::vector<CVector<AREA_LINE>> rows;
    int minY = INT_MAX, maxY = INT_MIN;
    auto record = [&](int x, int y) {
        if (y < 0 || x < SHRT_MIN || x > SHRT_MAX || y > SHRT_MAX)
            return;
        if (y >= static_cast<int>(rows.size()))
            rows.resize(static_cast<size_t>(y) + 5);
        AddYcoords(y, x, rows[static_cast<size_t>(y)]);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    rows.resize(static_cast<size_t>(first.Bottom) + 5);

    int x = first.StartX, y = first.StartY;
    int cur = spot;
    for (int k = 0; k < first.Level && cur >= 0 && cur < spotLimit; ++k) {
        const SPOT_INFO& s = spots[cur];
        x = s.StartX;
        y = s.StartY;
        pathLen += static_cast<int>(std::min<UINT32>(s.PathLen, INT_MAX - pathLen - 1)) + 1;
        record(x, y);
        const UINT32 len = s.pPath ? s.PathLen : 0;
        for (UINT32 i = 0; i < len; ++i) {
            const BYTE code = s.pPath[i];
            x += quindle::contours::kSteps.dx[code];
            y += quindle::contours::kSteps.dy[code];
            record(x, y);
        }
        cur = s.EndLink;
    }
    // Close the outline by a vertical run back to the first point's row.
    while (std::abs(y - first.StartY) > 1) {
        y += y < first.StartY ? 1 : -1;
        record(x, y);
    }
    if (minY > maxY)
        return 0;

    for (int r = minY; r <= maxY; ++r) {
        CVector<AREA_LINE>& row = rows[static_cast<size_t>(r)];
        // Exchange sort by Start, moving only the run bounds.
        for (int i = 0; i < row.count; ++i)
            for (int j = i + 1; j < row.count; ++j)
                if (row[j].Start < row[i].Start) {
                    std::swap(row[i].Start, row[j].Start);
                    std::swap(row[i].End, row[j].End);
                }
        ShrinkYcoords(row);
    }

    long long area = 0;
    for (int r = minY; r <= maxY; ++r) {
        CVector<AREA_LINE>& row = rows[static_cast<size_t>(r)];
        const int count = row.count;
        if (r == minY || r == maxY) {
            for (int k = 0; k < count; ++k) {
                area += row[k].End - row[k].Start + 1;
                row[k].Partner = k;
            }
            continue;
        }
        CVector<AREA_LINE>& above = rows[static_cast<size_t>(r - 1)];
        CVector<AREA_LINE>& below = rows[static_cast<size_t>(r + 1)];
        for (int k = 0; k < count; ++k) {
            AREA_LINE& run = row[k];
            const int c1 = CountConnectedLines(run.Start, run.End, above, run.UpLeft, run.UpMid, run.UpRight);
            const int c2 =
                CountConnectedLines(run.Start, run.End, below, run.DownLeft, run.DownMid, run.DownRight);
            run.Open = c1 == 0 || c2 == 0;
            run.Branch = c1 >= 2 || c2 >= 2;
        }
        // A plain run (neither open nor branching) opens a span that the next plain run closes; the
        // flagged runs between them lie inside it.
        for (int k = 0; k < count;) {
            AREA_LINE& run = row[k];
            if (run.Open || run.Branch) {
                run.Partner = k;
                ++k;
                continue;
            }
            int partner = k + 1;
            while (partner < count && (row[partner].Open || row[partner].Branch)) {
                row[partner].Partner = partner;
                ++partner;
            }
            if (partner >= count)
                partner = count - 1;
            run.Partner = partner;
            if (partner != k)
                row[partner].Partner = partner;
            k = partner + 1;
        }
        for (int k = 0; k < count;) {
            const int p = row[k].Partner;
            if (p < k || p >= count) {
                Trace("\nBug\n");
                break;
            }
            area += row[p].End - row[k].Start + 1;
            k = p + 1;
        }
    }
    return static_cast<int>(std::min<long long>(area, INT_MAX));
}
