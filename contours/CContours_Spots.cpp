// Spot services: spots built from traced point lists, their line and box classes, the field box
// search, spot grid registration and path reversal.
#include "CContours.h"

#include "contours/ChainCodeSteps.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using quindle::contours::kMoveCode;
using quindle::contours::kSteps;

namespace {

// Codes kept free behind every path built from a point list: the edge-chain joins append up to 40
// codes (a direction-following join up to 50) right after a spot's last code.
constexpr int kJoinReserve = 50;

inline int packedX(int v) {
    return static_cast<INT16>(static_cast<UINT32>(v) & 0xFFFF);
}
inline int packedY(int v) {
    return static_cast<INT16>(static_cast<UINT32>(v) >> 16);
}

inline int sign(int v) {
    return (v > 0) - (v < 0);
}

// Writes the codes of a path through the points it is given and keeps its box and repeat counters.
// Two consecutive points more than one pixel apart are joined by king's moves, so the path always
// reaches every point.
struct PathWriter {
    BYTE* out;
    int room; // codes that may still be written
    int count = 0;
    int x, y;
    int left, right, top, bottom;
    BYTE lastCode = 0;
    int repeats[256] = {};
    bool full = false;

    PathWriter(BYTE* o, int r, int sx, int sy) : out(o), room(r), x(sx), y(sy) {
        left = right = sx;
        top = bottom = sy;
    }

    void moveTo(int px, int py) {
        while ((px != x || py != y) && !full) {
            const int mx = sign(px - x), my = sign(py - y);
            const BYTE code = kMoveCode[3 * (my + 1) + (mx + 1)];
            if (count >= room) {
                full = true;
                return;
            }
            out[count++] = code;
            // Without a branch: whether a step repeats the one before changes all along a curved path.
            repeats[code] += static_cast<int>(code == lastCode);
            lastCode = code;
            x += mx;
            y += my;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
};

// Projection of a path on the columns and rows of its box widened by kMargin on each side.
struct Projection {
    static constexpr int kMargin = 6;
    std::vector<int> colCount, colMin, colMax; // per column: positions, and their range of y
    std::vector<int> rowCount, rowMin, rowMax; // per row: positions, and their range of x

    void reset(int cols, int rows) {
        colCount.assign(cols, 0);
        colMin.assign(cols, INT32_MAX);
        colMax.assign(cols, INT32_MIN);
        rowCount.assign(rows, 0);
        rowMin.assign(rows, INT32_MAX);
        rowMax.assign(rows, INT32_MIN);
    }
};

struct Peak {
    int index = -1;
    int weight = 0;
};

// The two peaks of largest weight among entries kMargin .. n - 1 - kMargin of counts: an entry above 2
// that is not below its two neighbours and exceeds the entries 2, 3 and 4 away on both sides. Returned
// in index order.
void findPeaks(const std::vector<int>& counts, Peak& first, Peak& second) {
    const int n = static_cast<int>(counts.size());
    Peak a, b;
    for (int i = Projection::kMargin; i < n - Projection::kMargin; ++i) {
        const int c = counts[i];
        if (c <= 2 || counts[i - 1] > c || counts[i + 1] > c)
            continue;
        bool peak = true;
        for (int d = 2; d <= 4 && peak; ++d)
            peak = counts[i - d] < c && counts[i + d] < c;
        if (!peak)
            continue;
        const int w = c + counts[i - 1] + counts[i + 1];
        Peak& weaker = a.weight < b.weight ? a : b;
        if (w > weaker.weight)
            weaker = Peak{i, w};
    }
    if (a.index >= 0 && b.index >= 0 && b.index < a.index)
        std::swap(a, b);
    if (a.index < 0)
        std::swap(a, b);
    first = a;
    second = b;
}

// The library serves one caller at a time, so the projection arrays are kept between calls.
Projection g_projection;

bool boxesOverlap(int l0, int t0, int r0, int b0, int l1, int t1, int r1, int b1) {
    return std::max(l0, l1) <= std::min(r0, r1) && std::max(t0, t1) <= std::min(b0, b1);
}

} // namespace

SPOT_INFO* CContours::AddChainFromCoords(int buf, int idx, int* fwd, int nFwd, int* back, int nBack) {
    if (!validBuf(buf))
        return nullptr;
    if (idx == 0)
        Heap_Clear(buf);
    if (idx < 0 || idx >= maxSpotIdx[buf] || !pSpots[buf])
        return nullptr;
    nFwd = fwd ? std::max(nFwd, 0) : 0;
    nBack = back ? nBack : std::min(nBack, 0);
    if (nFwd + std::max(nBack, 0) < 10)
        return nullptr;

    // The start is the far end of the back list, or the first forward point when the back list has
    // no whole point.
    const int startPacked = nBack >= 2 ? back[nBack - 2] : fwd[0];
    const int sx = packedX(startPacked), sy = packedY(startPacked);

    int left = 0;
    BYTE* const path = Heap_GetFreeSpace(buf, left);
    if (!path || left < kJoinReserve + 1)
        return nullptr;
    PathWriter w(path, left - kJoinReserve, sx, sy);

    for (int e = nBack - 4; e >= 0 && !w.full; e -= 2)
        w.moveTo(packedX(back[e]), packedY(back[e]));
    // A back list that already came round to its start closes the loop alone unless the forward list
    // is the longer one.
    const bool takeForward = nFwd > 0 && (std::abs(w.x - sx) + std::abs(w.y - sy) > 1 || nBack - 2 < nFwd);
    if (takeForward) {
        const int points = ((nFwd - 1) >> 1) + 1;
        for (int p = 0; p < points && !w.full; ++p)
            w.moveTo(packedX(fwd[2 * p]), packedY(fwd[2 * p]));
    }
    if (w.full)
        return nullptr;

    SPOT_INFO* const s = &pSpots[buf][idx];
    s->StartX = static_cast<INT16>(sx);
    s->StartY = static_cast<INT16>(sy);
    s->pPath = path;
    s->Left = static_cast<UINT16>(w.left);
    s->Right = static_cast<UINT16>(w.right);
    s->Top = static_cast<UINT16>(w.top);
    s->Bottom = static_cast<UINT16>(w.bottom);
    s->PathLen = static_cast<UINT32>(w.count);
    s->CenterX = static_cast<float>(s->Left + s->Right) * 0.5f;
    s->CenterY = static_cast<float>(s->Top + s->Bottom) * 0.5f;
    s->Area = (s->Right - s->Left + 1) * (s->Bottom - s->Top + 1);
    s->nUp = static_cast<UINT16>(w.repeats[kCodeUp]);
    s->nDown = static_cast<UINT16>(w.repeats[kCodeDown]);
    s->nRight = static_cast<UINT16>(w.repeats[kCodeRight]);
    s->nLeft = static_cast<UINT16>(w.repeats[kCodeLeft]);
    s->nHorz = static_cast<UINT16>(s->nRight + s->nLeft);
    s->nVert = static_cast<UINT16>(s->nUp + s->nDown);
    s->nDiagDown = static_cast<UINT16>(w.repeats[kCodeUpLeft] + w.repeats[kCodeDownRight]);
    s->nDiagUp = static_cast<UINT16>(w.repeats[kCodeUpRight] + w.repeats[kCodeDownLeft]);
    s->PrevInChain = s->NextInChain = -1;
    s->Kind = 0;
    s->OcrScore = 0;
    s->Flags = 0;
    s->nCorners = 0;
    s->Level = 0;

    if (bRegisterByCenter)
        Add_gSpot(static_cast<unsigned>(idx), (s->Left + s->Right) >> 1, (s->Top + s->Bottom) >> 1);
    else
        Add_gSpot(static_cast<unsigned>(idx), s->Left, s->Bottom);

    CheckForRectOrLines(s, idx, sx - w.x, sy - w.y, w.count);

    Heap_AllocSpace(buf, w.count + kJoinReserve);
    nSpots[buf] = idx + 1;
    return s;
}

void CContours::CheckForRectOrLines(SPOT_INFO* spot, int /*id*/, int dx, int dy, int len) {
    if (!spot)
        return;
    const int wi = spot->Right - spot->Left + 1, hi = spot->Bottom - spot->Top + 1;
    // A path without codes, or a record whose box is inverted, is neither line nor box.
    if (len <= 0 || wi <= 0 || hi <= 0)
        return;
    const float W = static_cast<float>(wi), H = static_cast<float>(hi), L = static_cast<float>(len);
    const float gap = std::sqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy);
    const float r = (2 * H + 2 * W) / (gap + L);
    const bool outlineLike = r > 0.8f && r < 1.2f;

    const float up = spot->nUp / H, down = spot->nDown / H;
    const float lft = spot->nLeft / W, rgt = spot->nRight / W;
    const int v = (up >= 0.7f) + (down >= 0.7f);
    const int h = (lft > 0.7f) + (rgt > 0.7f);
    const float horz = spot->nHorz / L, vert = spot->nVert / L;
    const float straight = (spot->nHorz + spot->nVert) / L;

    UINT32 flags = spot->Flags;
    auto verticalTest = [&](bool q) {
        if (q && hi > minVLineLen && outlineLike && W / H < 0.2f)
            flags |= SF_VLINE;
    };
    auto horizontalTest = [&](bool q) {
        if (q && wi > minHLineLen && outlineLike && H / W < 0.2f)
            flags |= SF_HLINE;
    };

    // One vertical side and one horizontal side, or one horizontal side alone, settle the line
    // tests; the tests of two horizontal sides (and the box of four sides) are skipped then.
    bool settled = false;
    if (v == 1) {
        verticalTest(vert > 0.925f);
        if (h == 1) {
            verticalTest(straight > 0.925f);
            horizontalTest(horz > 0.925f);
            settled = true;
        }
    }
    if (!settled) {
        if (v == 2)
            verticalTest(straight > 0.85f);
        if (h == 1 && v != 1) {
            horizontalTest(horz > 0.925f);
            settled = true;
        }
    }
    if (!settled && h == 2) {
        horizontalTest(straight > 0.85f);
        if (v == 2 && up > 0.95f && down > 0.95f && lft > 0.95f && rgt > 0.95f)
            flags |= SF_BOX;
    }
    if (v + h > 2 && straight > 0.7f && outlineLike) {
        if (W / H < 0.05f && hi > minVLineLen) {
            flags |= SF_VLINE;
        } else if (H / W < 0.05f && wi > minHLineLen) {
            flags |= SF_HLINE;
        } else if ((wi > minHLineLen || hi > minHLineLen) && W / H > 0.66f) {
            flags &= ~(SF_HLINE | SF_VLINE);
            flags |= SF_BOX;
        }
    }
    spot->Flags = flags;
    if ((flags & (SF_HLINE | SF_VLINE | SF_BOX)) && !IsItRealRectOrLines(spot))
        spot->Flags &= ~(SF_HLINE | SF_VLINE | SF_BOX);
}

bool CContours::IsItRealRectOrLines(SPOT_INFO* spot) {
    if (!spot)
        return false;
    const int wi = spot->Right - spot->Left + 1, hi = spot->Bottom - spot->Top + 1;
    const UINT32 len = spot->PathLen;
    if (wi <= 0 || hi <= 0)
        return false;
    if (len == 0)
        return true; // any box is longer than an empty path
    const float W = static_cast<float>(wi), H = static_cast<float>(hi), L = static_cast<float>(len);
    if (W / L > 0.95f || H / L > 0.95f || ((wi >> 5) > hi && 2 * W / L > 0.95f) ||
        ((hi >> 5) > wi && 2 * H / L > 0.95f))
        return true;
    if (!spot->pPath)
        return false;

    // Positions outside the widened box (codes appended by a join may run past the spot's box) are
    // left out of the projection.
    const int m = Projection::kMargin;
    const int projCols = wi + 2 * m, projRows = hi + 2 * m;
    const int x0 = spot->Left - m, y0 = spot->Top - m;
    Projection& p = g_projection;
    p.reset(projCols, projRows);
    int x = spot->StartX, y = spot->StartY;
    const BYTE* codes = spot->pPath;
    for (UINT32 i = 0; i < len; ++i) {
        const unsigned c = static_cast<unsigned>(x - x0), r = static_cast<unsigned>(y - y0);
        if (c < static_cast<unsigned>(projCols) && r < static_cast<unsigned>(projRows)) {
            ++p.colCount[c];
            p.colMin[c] = std::min(p.colMin[c], y);
            p.colMax[c] = std::max(p.colMax[c], y);
            ++p.rowCount[r];
            p.rowMin[r] = std::min(p.rowMin[r], x);
            p.rowMax[r] = std::max(p.rowMax[r], x);
        }
        x += kSteps.dx[codes[i]];
        y += kSteps.dy[codes[i]];
    }

    Peak colA, colB, rowA, rowB;
    findPeaks(p.colCount, colA, colB);
    findPeaks(p.rowCount, rowA, rowB);
    const int colDist = colB.index >= 0 ? colB.index - colA.index : 0;
    const int rowDist = rowB.index >= 0 ? rowB.index - rowA.index : 0;
    const int t = std::max({4, colDist / 5, rowDist / 5});

    // A column peak counts when its y range runs from the upper to the lower row peak, a row peak when
    // its x range runs from the left to the right column peak.
    long long score = 0;
    if (rowA.index >= 0 && rowB.index >= 0) {
        const int upper = y0 + rowA.index, lower = y0 + rowB.index;
        for (const Peak* cp : {&colA, &colB})
            if (cp->index >= 0 && std::abs(p.colMin[cp->index] - upper) < t &&
                std::abs(p.colMax[cp->index] - lower) < t)
                score += cp->weight;
    }
    if (colA.index >= 0 && colB.index >= 0) {
        const int leftX = x0 + colA.index, rightX = x0 + colB.index;
        for (const Peak* rp : {&rowA, &rowB})
            if (rp->index >= 0 && std::abs(p.rowMin[rp->index] - leftX) < t &&
                std::abs(p.rowMax[rp->index] - rightX) < t)
                score += rp->weight;
    }
    return static_cast<float>(score) / L > 0.75f;
}

void CContours::FindBoxField_Rectangle(int fieldNo, RECT r, unsigned char /*c*/) {
    fieldBoxSpot = -1;
    fieldBoxBuf = -1;
    fieldBoxArea = 0x0FFFFFFF;
    const long long fieldArea =
        static_cast<long long>(r.right - r.left + 1) * static_cast<long long>(r.bottom - r.top + 1);
    auto search = [&](bool traced) {
        bool found = false;
        for (int b = 0; b < 3; ++b) {
            const SPOT_INFO* spots = pSpots[b];
            if (!spots)
                continue;
            const int n = std::min(nSpots[b], maxSpotIdx[b] + 1);
            for (int i = 0; i < n; ++i) {
                const SPOT_INFO& s = spots[i];
                if (traced ? !(s.Flags & SF_TRACED) : (s.Flags & SF_CLOSED) != 0)
                    continue;
                if (!boxesOverlap(s.Left, s.Top, s.Right, s.Bottom, r.left, r.top, r.right, r.bottom))
                    continue;
                const long long iw =
                    std::min<long long>(s.Right, r.right) - std::max<long long>(s.Left, r.left) + 1;
                const long long ih =
                    std::min<long long>(s.Bottom, r.bottom) - std::max<long long>(s.Top, r.top) + 1;
                if (static_cast<double>(iw * ih) <= 0.75 * static_cast<double>(fieldArea))
                    continue;
                const long long area = static_cast<long long>(s.Right - s.Left + 1) * (s.Bottom - s.Top + 1);
                if (area < fieldBoxArea) {
                    fieldBoxArea = static_cast<INT32>(area);
                    fieldBoxSpot = i;
                    fieldBoxBuf = b;
                    found = true;
                }
            }
        }
        return found;
    };
    if (!search(true) && !search(false))
        Trace("\n\nField #%d - has no Box related !!!!!!!!!!!!!!\n\n", fieldNo);
}

void CContours::ReInit_gSpots(int buf, int width, int height) {
    InitSpotsSort(width, height, 3, 33);
    if (!validBuf(buf) || !pSpots[buf])
        return;
    const int n = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    for (int i = 0; i < n; ++i) {
        const SPOT_INFO& s = pSpots[buf][i];
        if (bRegisterByCenter)
            Add_gSpot(static_cast<unsigned>(i), (s.Left + s.Right) >> 1, (s.Top + s.Bottom) >> 1);
        else
            Add_gSpot(static_cast<unsigned>(i), s.Left, s.Bottom);
    }
}

void CContours::Select_H_Lines(int buf, int /*n*/) {
    if (!validBuf(buf) || !pSpots[buf])
        return;
    const int n = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    for (int i = 0; i < n; ++i)
        pSpots[buf][i].Kind = 7;
}

// Both reversals work in place: code i and code len - 1 - i swap places and each becomes its opposite.
// Bytes that are not step codes keep their value at the mirrored place, so the path keeps its length
// and its course, and reversing twice restores it exactly.
void CContours::SpotRevers(int buf, int spot) {
    if (!validBuf(buf) || !pSpots[buf] || spot < 0 || spot >= nSpots[buf] || spot > maxSpotIdx[buf])
        return;
    SPOT_INFO& s = pSpots[buf][spot];
    if (s.pPath)
        std::reverse(s.pPath, s.pPath + s.PathLen);
    for (UINT32 i = 0; s.pPath && i < s.PathLen; ++i)
        s.pPath[i] = kSteps.opposite[s.pPath[i]];

    const INT16 endX = s.EndX, endY = s.EndY;
    s.EndX = s.OrgX;
    s.EndY = s.OrgY;
    s.StartX = s.OrgX = endX;
    s.StartY = s.OrgY = endY;
    std::swap(s.EndLink, s.StartLink);
    std::swap(s.nUp, s.nDown);
    std::swap(s.nRight, s.nLeft);
}

void CContours::FullSpotRevers(int buf, int spot) {
    if (!validBuf(buf) || !pSpots[buf] || spot < 0 || spot >= nSpots[buf] || spot > maxSpotIdx[buf])
        return;
    SPOT_INFO& s = pSpots[buf][spot];
    if (!s.pPath)
        return;
    int x = s.StartX, y = s.StartY;
    for (UINT32 i = 0; i < s.PathLen; ++i) {
        const BYTE c = s.pPath[i];
        x += kSteps.dx[c];
        y += kSteps.dy[c];
        s.pPath[i] = kSteps.opposite[c];
    }
    std::reverse(s.pPath, s.pPath + s.PathLen);
    s.StartX = static_cast<INT16>(x);
    s.StartY = static_cast<INT16>(y);
}
