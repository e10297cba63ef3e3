// Cells printed light on dark in a binarised page (header rows, shaded labels): among the contours of the
// page, a dark spot holding more than three holes that are letters separated by dark bars is inverted in
// place by a queue-based flood fill bounded by the spot's own outline.
#include "documents/Quindle_Tables.h"

#include "CContours.h"

#include "CImage.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

constexpr int kMaxHoles = 256;
// Mark values of the fill: the outline, dark pixels taken, light pixels taken, light pixels next to the
// outline (outside the cell, left alone).
constexpr BYTE kMarkOutline = 1;
constexpr BYTE kMarkDark = 2;
constexpr BYTE kMarkLight = 3;
constexpr BYTE kMarkBeside = 4;
constexpr BYTE kDarkBelow = 128;
constexpr BYTE kInvertedCell = 32;

bool insideBox(const SPOT_INFO& in, const SPOT_INFO& box) {
    return in.Left > box.Left && in.Right < box.Right && in.Top > box.Top && in.Bottom < box.Bottom;
}

bool rowsOverlap(const SPOT_INFO& a, const SPOT_INFO& b) {
    return a.Top <= b.Bottom && a.Bottom >= b.Top;
}

int middleOfOverlap(const SPOT_INFO& a, const SPOT_INFO& b) {
    return (std::max(a.Top, b.Top) + std::min(a.Bottom, b.Bottom)) / 2;
}

} // namespace

void Quindle_Tables::InvertDarkCells(int buf, CImage& img) {
    if (!hasPixels(img, 8) || buf < 0 || buf >= CContours::kBuffers)
        return;
    CImage framed(img), tags(img);
    mainContours.Fill_Frame(framed, 3);
    mainContours.Build_Countours_TagLayyer(framed, tags, 128);
    mainContours.Collect_Contours(buf, tags, 1, 128, 20, 2, 6, true);
    FindInvertedSpots(buf, img);
}

void Quindle_Tables::FindInvertedSpots(int buf, CImage& img) {
    if (!hasPixels(img, 8) || buf < 0 || buf >= CContours::kBuffers)
        return;
    SPOT_INFO* const spots = mainContours.pSpots[buf];
    const int n = spots ? std::min(mainContours.nSpots[buf], mainContours.maxSpotIdx[buf] + 1) : 0;
    if (n <= 0)
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const int hLimit = h <= 800 ? h / 2 : h / 4;
    const int wLimit = w <= 1200 ? w / 2 : w / 4;
    CImage mark(w, h, 8);
    mark.Set(0);
    int holes[kMaxHoles];
    // A collection leaves the spots in the order of their top rows; then the hole search of a spot can
    // start at the first spot below its top, as none above can lie strictly inside it.
    bool topsInOrder = true;
    for (int i = 1; i < n && topsInOrder; ++i)
        topsInOrder = spots[i].Top >= spots[i - 1].Top;

    for (int s = 0; s < n; ++s) {
        SPOT_INFO& cell = spots[s];
        cell.nInnerSpots = 0;
        if (cell.Area < 1)
            continue;
        const int cellW = cell.Right - cell.Left + 1, cellH = cell.Bottom - cell.Top + 1;
        if (cellW >= wLimit && cellH > hLimit)
            continue;
        int nHoles = 0;
        long long holeArea = 0;
        int first = 0;
        if (topsInOrder)
            first = static_cast<int>(
                std::upper_bound(spots, spots + n, cell.Top,
                                 [](UINT16 top, const SPOT_INFO& other) { return top < other.Top; }) -
                spots);
        for (int j = first; j < n && nHoles < kMaxHoles; ++j) {
            const SPOT_INFO& in = spots[j];
            if (in.Area >= 1)
                continue;
            if (in.Top > cell.Bottom)
                break;
            if (insideBox(in, cell)) {
                holes[nHoles++] = j;
                holeArea += std::llabs(static_cast<long long>(in.Area));
            }
        }
        if (nHoles == 0 || holeArea > cell.Area / 2)
            continue;
        cell.nInnerSpots = static_cast<UINT16>(nHoles);
        for (int k = 0; k < nHoles; ++k) {
            spots[holes[k]].Flags |= SF_INTERNAL;
            spots[holes[k]].OuterSpot = static_cast<INT16>(s);
        }
        const int real = CountRealInternals(buf, img, holes, nHoles);
        if (nHoles > 3 && real <= 3) {
            Trace("\n\nInvert Spot #%4d  - Has been Canceled  %3d real_internals found instead of %3d\n\n", s,
                  real, nHoles);
        } else if (real > 3) {
            Trace("\n\nInvert Spot #%4d  - Has %3d internals [%4d,%4d-%4d,%4d]  Area=%8d\n\n", s, nHoles,
                  cell.Left, cell.Top, cell.Right, cell.Bottom, cell.Area);
            cell.Kind = kInvertedCell;
            InvertSpot(buf, img, mark, s);
        }
    }
}

int Quindle_Tables::CountRealInternals(int buf, CImage& img, int* holes, int n) {
    if (!holes || n <= 0 || buf < 0 || buf >= CContours::kBuffers || !mainContours.pSpots[buf])
        return 0;
    const SPOT_INFO* const spots = mainContours.pSpots[buf];
    const int nSpots = std::min(mainContours.nSpots[buf], mainContours.maxSpotIdx[buf] + 1);
    int real = 0;
    for (int i = 0; i < n; ++i) {
        if (holes[i] < 0 || holes[i] >= nSpots)
            continue;
        const SPOT_INFO& hole = spots[holes[i]];
        int right = -1, left = -1, rightGap = 0, leftGap = 0;
        for (int k = 0; k < n; ++k) {
            if (k == i || holes[k] < 0 || holes[k] >= nSpots)
                continue;
            const SPOT_INFO& other = spots[holes[k]];
            if (!rowsOverlap(hole, other))
                continue;
            const int toRight = other.Left - hole.Right, toLeft = hole.Left - other.Right;
            if (toRight > 0 && (right < 0 || toRight < rightGap))
                right = k, rightGap = toRight;
            if (toLeft > 0 && (left < 0 || toLeft < leftGap))
                left = k, leftGap = toLeft;
        }
        bool isReal = false;
        if (right >= 0) {
            const SPOT_INFO& r = spots[holes[right]];
            isReal = IsRowDark(img, middleOfOverlap(hole, r), hole.Right + 1, r.Left - 1);
        }
        if (!isReal && left >= 0) {
            const SPOT_INFO& l = spots[holes[left]];
            isReal = IsRowDark(img, middleOfOverlap(hole, l), l.Right + 1, hole.Left - 1);
        }
        real += isReal;
    }
    return real;
}

bool Quindle_Tables::IsRowDark(CImage& img, int y, int xs, int xe) {
    if (xs + 1 >= xe - 1)
        return true;
    if (!hasPixels(img, 8) || y < 0 || y >= img.GetHeight())
        return false;
    const BYTE* row = img.GetPtrXY(0, y);
    const int first = std::max(xs + 1, 0), last = std::min(xe - 2, img.GetWidth() - 1);
    for (int x = first; x <= last; ++x)
        if (row[x] >= 129)
            return false;
    return true;
}

void Quindle_Tables::InvertSpot(int buf, CImage& img, CImage& mark, int spot) {
    if (!hasPixels(img, 8) || !hasPixels(mark, 8) || img.GetWidth() != mark.GetWidth() ||
        img.GetHeight() != mark.GetHeight() || buf < 0 || buf >= CContours::kBuffers ||
        !mainContours.pSpots[buf] || spot < 0 || spot >= mainContours.nSpots[buf] ||
        spot > mainContours.maxSpotIdx[buf])
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const int span = mark.GetSpan();
    const SPOT_INFO& cell = mainContours.pSpots[buf][spot];
    // The fill stays inside the outline's box and on the page. The box matters for a cell at the page
    // border: its contours were taken inside a frame, so its outline is open towards the border, and a
    // fill let through there would run on over the paper round the cell.
    const int bx0 = std::max<int>(cell.Left, 0), bx1 = std::min<int>(cell.Right, w - 1);
    const int by0 = std::max<int>(cell.Top, 0), by1 = std::min<int>(cell.Bottom, h - 1);
    std::vector<int> outline(cell.PathLen + 1u);
    const int nOutline = mainContours.FillContourQue(buf, spot, mark, kMarkOutline, outline.data());

    const RowTable<BYTE> pix(img), marks(mark);
    // Queue entries are pixel numbers y * w + x.
    std::vector<int> dark, light;
    for (int i = 0; i < nOutline; ++i) {
        // The outline queue holds offsets from the bottom stored row.
        const int x = outline[i] % span, y = h - 1 - outline[i] / span;
        if (x < w && y >= 0 && y < h && pix[y][x] < kDarkBelow)
            dark.push_back(y * w + x);
    }
    auto besideOutline = [&](int x, int y) {
        return (x > 0 && marks[y][x - 1] == kMarkOutline) || (x + 1 < w && marks[y][x + 1] == kMarkOutline) ||
               (y > 0 && marks[y - 1][x] == kMarkOutline) || (y + 1 < h && marks[y + 1][x] == kMarkOutline);
    };
    auto visit = [&](int x, int y) {
        if (x < bx0 || x > bx1 || y < by0 || y > by1 || marks[y][x] != 0)
            return;
        if (pix[y][x] < kDarkBelow) {
            marks[y][x] = kMarkDark;
            dark.push_back(y * w + x);
        } else if (besideOutline(x, y)) {
            marks[y][x] = kMarkBeside;
        } else {
            marks[y][x] = kMarkLight;
            light.push_back(y * w + x);
        }
    };
    auto expand = [&](int p) {
        const int x = p % w, y = p / w;
        visit(x - 1, y);
        visit(x + 1, y);
        visit(x, y - 1);
        visit(x, y + 1);
    };
    size_t nextDark = 0, nextLight = 0;
    while (nextDark < dark.size() || nextLight < light.size()) {
        while (nextDark < dark.size())
            expand(dark[nextDark++]);
        if (nextLight < light.size())
            expand(light[nextLight++]);
    }
    Trace("Spt=%4d -  %5d Black Pix Has been found - %5d White has been found\n", spot,
          static_cast<int>(dark.size()), static_cast<int>(light.size()));
    for (int p : dark)
        pix[p / w][p % w] = 248;
    for (int p : light)
        pix[p / w][p % w] = 10;
}
