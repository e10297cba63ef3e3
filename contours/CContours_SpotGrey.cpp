// Grey measurements along spot paths on 8-bit images: grey statistics on and beside the paths, the
// inverted-print tests, straight-stroke counts, edge contrast raising, and two background line tests.
#include "CContours.h"

#include "contours/ChainCodeSteps.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using quindle::contours::kSteps;
using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// Normal of a step code for the contrast raising: across straight steps, back along diagonal ones.
struct Normal {
    int x, y;
};
bool contrastNormal(BYTE code, Normal& n) {
    switch (code) {
    case kCodeLeft:
    case kCodeRight:
        n = {0, 1};
        return true;
    case kCodeUp:
    case kCodeDown:
        n = {1, 0};
        return true;
    case kCodeUpLeft:
        n = {1, 1};
        return true;
    case kCodeUpRight:
        n = {-1, 1};
        return true;
    case kCodeDownLeft:
        n = {1, -1};
        return true;
    case kCodeDownRight:
        n = {-1, -1};
        return true;
    default:
        return false;
    }
}

struct SpotBox {
    int left, top, right, bottom, spot;
};

// nested[a] is 1 when box a lies inside another box of the list (edges on edges count as inside;
// two equal boxes lie inside each other). Every box that holds a is registered in the grid cell of a's
// top-left corner, so each box is compared only with the boxes covering that cell. Lists whose boxes
// would fill the grid many times over are compared pairwise.
std::vector<BYTE> nestedBoxes(const std::vector<SpotBox>& boxes) {
    const size_t n = boxes.size();
    std::vector<BYTE> nested(n, 0);
    if (n < 2)
        return nested;
    auto holds = [](const SpotBox& out, const SpotBox& in) {
        return in.left >= out.left && in.right <= out.right && in.top >= out.top && in.bottom <= out.bottom;
    };
    int maxX = 0, maxY = 0;
    for (const SpotBox& b : boxes) {
        maxX = std::max(maxX, b.right);
        maxY = std::max(maxY, b.bottom);
    }
    // Cells of 2^shift pixels, at most 64K of them.
    int shift = 4;
    while ((static_cast<long long>(maxX >> shift) + 1) * ((maxY >> shift) + 1) > 65536)
        ++shift;
    const int cols = (maxX >> shift) + 1, rows = (maxY >> shift) + 1;
    long long entries = 0;
    for (const SpotBox& b : boxes)
        entries += static_cast<long long>((b.right >> shift) - (b.left >> shift) + 1) *
                   ((b.bottom >> shift) - (b.top >> shift) + 1);
    if (entries > 16 * static_cast<long long>(n) + (1 << 20)) {
        for (size_t a = 0; a < n; ++a)
            for (size_t b = 0; b < n && !nested[a]; ++b)
                nested[a] = b != a && holds(boxes[b], boxes[a]);
        return nested;
    }
    // Cell lists in one array: start[c] .. start[c + 1] - 1 are the boxes covering cell c.
    std::vector<int> start(static_cast<size_t>(cols) * rows + 1, 0);
    auto forCells = [&](const SpotBox& b, auto&& fn) {
        for (int r = b.top >> shift; r <= b.bottom >> shift; ++r)
            for (int c = b.left >> shift; c <= b.right >> shift; ++c)
                fn(static_cast<size_t>(r) * cols + c);
    };
    for (const SpotBox& b : boxes)
        forCells(b, [&](size_t cell) { ++start[cell + 1]; });
    for (size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    std::vector<int> fillAt(start.begin(), start.end() - 1);
    std::vector<int> members(static_cast<size_t>(entries));
    for (size_t i = 0; i < n; ++i)
        forCells(boxes[i], [&](size_t cell) { members[fillAt[cell]++] = static_cast<int>(i); });
    for (size_t a = 0; a < n; ++a) {
        const SpotBox& in = boxes[a];
        const size_t cell = static_cast<size_t>(in.top >> shift) * cols + (in.left >> shift);
        for (int k = start[cell]; k < start[cell + 1] && !nested[a]; ++k) {
            const size_t b = static_cast<size_t>(members[k]);
            nested[a] = b != a && holds(boxes[b], in);
        }
    }
    return nested;
}
} // namespace

void CContours::Calc_Spots_Gvalues(int buf, CImage& img, int x0, int y0, int x1, int y1) {
    if (!validBuf(buf) || !pSpots[buf])
        return;
    if (!hasPixels(img, 8))
        return;
    const RowTable<BYTE> view(img);
    // Open window: a position counts when it lies strictly between the bounds. Upper bounds beyond the
    // image are taken as the image edge, so no position outside it is read.
    const int lx = std::max(x0, 0), ly = std::max(y0, 0);
    const int ux = x1 < 0 ? view.width() : std::min(x1, view.width());
    const int uy = y1 < 0 ? view.height() : std::min(y1, view.height());
    const int n = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    for (int i = 0; i < n; ++i) {
        SPOT_INFO& s = pSpots[buf][i];
        int lo = 255, hi = 0, taken = 0;
        long long sum = 0;
        int x = s.StartX, y = s.StartY;
        for (UINT32 k = 0; s.pPath && k < s.PathLen; ++k) {
            if (x > lx && x < ux && y > ly && y < uy) {
                const int g = view[y][x];
                lo = std::min(lo, g);
                hi = std::max(hi, g);
                sum += g;
                ++taken;
            }
            const BYTE c = s.pPath[k];
            x += kSteps.dx[c];
            y += kSteps.dy[c];
        }
        s.MinGrey = static_cast<BYTE>(lo);
        s.MaxGrey = static_cast<BYTE>(hi);
        s.AvGrey = static_cast<BYTE>(taken ? sum / taken : 0);
    }
}

void CContours::Calc_Spots_GvaluesAndInvers(int buf, CImage& img, int d) {
    if (!validBuf(buf) || !pSpots[buf])
        return;
    if (!hasPixels(img, 8))
        return;
    const RowTable<BYTE> view(img);
    // Samples are d pixels to either side of the path; positions closer than that to the edge are
    // skipped (a negative d samples the sides the other way round, with the same margin).
    const int margin = std::abs(d) + 1;
    const int n = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    for (int i = 0; i < n; ++i) {
        SPOT_INFO& s = pSpots[buf][i];
        // The near side is the left-hand side of the path for inner contours, the right-hand side else.
        const int side = (s.Flags & SF_INNER) ? d : -d;
        int px = 0, py = 0; // left-hand normal of the last step; none before the first
        long long nearSum = 0, farSum = 0;
        int nearMax = 0, farMin = 255;
        int x = s.StartX, y = s.StartY;
        for (UINT32 k = 0; s.pPath && k < s.PathLen; ++k) {
            if (x > margin && x < view.width() - margin && y > margin && y < view.height() - margin) {
                const int nearG = view[y + side * py][x + side * px];
                const int farG = view[y - side * py][x - side * px];
                nearSum += nearG;
                farSum += farG;
                nearMax = std::max(nearMax, nearG);
                farMin = std::min(farMin, farG);
            }
            const BYTE c = s.pPath[k];
            if (kSteps.isStep[c]) {
                px = kSteps.dy[c];
                py = -kSteps.dx[c];
                x += kSteps.dx[c];
                y += kSteps.dy[c];
            }
        }
        s.MaxGrey = static_cast<BYTE>(nearMax);
        s.MinGrey = static_cast<BYTE>(farMin);
        s.AvGrey = static_cast<BYTE>(s.PathLen ? std::llabs(nearSum - farSum) / s.PathLen : 0);
        if (nearSum < farSum)
            s.Flags |= SF_INVERS;
        else
            s.Flags &= ~SF_INVERS;
    }
}

void CContours::GetClsNonClsLength(int buf, float& closed, float& open) {
    closed = open = 0;
    if (!validBuf(buf) || !pSpots[buf])
        return;
    const int n = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    for (int i = 0; i < n; ++i) {
        const SPOT_INFO& s = pSpots[buf][i];
        const float weight = static_cast<float>(s.AvGrey) * static_cast<float>(s.PathLen) * 0.01f;
        if (s.Flags & SF_CLOSED)
            closed += weight;
        else
            open += weight;
    }
}

int CContours::IsIt_Invers_Field(int buf) {
    if (!validBuf(buf) || !pSpots[buf])
        return 0;
    const int n = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    std::vector<SpotBox> boxes;
    for (int i = 0; i < n; ++i) {
        const SPOT_INFO& s = pSpots[buf][i];
        if ((s.Flags & (SF_CLOSED | SF_TRACED)) == (SF_CLOSED | SF_TRACED))
            boxes.push_back({s.Left, s.Top, s.Right, s.Bottom, i});
    }
    const std::vector<BYTE> nested = nestedBoxes(boxes);
    long long inverse = 0, normal = 0;
    for (size_t a = 0; a < boxes.size(); ++a) {
        if (nested[a])
            continue;
        const SPOT_INFO& s = pSpots[buf][boxes[a].spot];
        const long long g = static_cast<long long>(s.GradAv);
        if (s.Flags & SF_INVERS)
            inverse += static_cast<long long>(s.PathLen >> 3) * g;
        else
            normal += static_cast<long long>(s.PathLen >> 4) * g;
    }
    return inverse > normal ? 1 : 0;
}

void CContours::Count_HV_parts(int buf, CImage& img, unsigned char hColour, unsigned char vColour) {
    if (!validBuf(buf) || !pSpots[buf])
        return;
    // The counts are kept also when the image cannot be painted.
    const bool paintable = hasPixels(img, 8);
    const RowTable<BYTE> view(img);
    const int n = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    for (int i = 0; i < n; ++i) {
        SPOT_INFO& s = pSpots[buf][i];
        UINT32 horz = 0, vert = 0;
        const UINT32 len = s.PathLen;
        const BYTE* codes = s.pPath;
        int x = s.StartX, y = s.StartY;
        for (UINT32 k = 0; codes && k < len; ++k) {
            const BYTE c = codes[k];
            const BYTE before = codes[k ? k - 1 : len - 1];
            const BYTE after = codes[k + 1 < len ? k + 1 : 0];
            if (c == before && c == after) {
                if (c == kCodeLeft || c == kCodeRight) {
                    ++horz;
                    if (paintable && view.inside(x, y))
                        view[y][x] = hColour;
                } else if (c == kCodeUp || c == kCodeDown) {
                    ++vert;
                    if (paintable && view.inside(x, y))
                        view[y][x] = vColour;
                }
            }
            // Only the four straight codes move this walk.
            if (c >= kCodeLeft && c <= kCodeDown) {
                x += kSteps.dx[c];
                y += kSteps.dy[c];
            }
        }
        s.nHorz = static_cast<UINT16>(horz);
        s.nVert = static_cast<UINT16>(vert);
    }
}

void CContours::IncreaseEdgeContrast(int buf, CImage& img) {
    if (img.GetBitCount() != 8 || !validBuf(buf) || !pSpots[buf])
        return;
    if (!hasPixels(img, 8))
        return;
    const RowTable<BYTE> out(img);
    CImage copy(img);
    const RowTable<BYTE> src(copy);
    const int w = out.width(), h = out.height();
    auto inner = [&](int x, int y) { return x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2; };

    // Raises (brighter) or lowers the pixels p + k * (nx, ny), k = 1, 2, while each keeps the trend.
    auto walk = [&](int x, int y, int nx, int ny, bool brighter) {
        int prev = src[y][x];
        for (int k = 1; k <= 2; ++k) {
            const int qx = x + k * nx, qy = y + k * ny;
            if (!src.inside(qx, qy))
                return;
            const int v = src[qy][qx];
            if (brighter ? v <= prev : v >= prev)
                return;
            out[qy][qx] = static_cast<BYTE>(brighter ? std::min(v + 10, 255) : std::max(v - 10, 0));
            if (!inner(qx, qy))
                return;
            prev = v;
        }
    };

    for (int i = 0; i < nSpots[buf] && i <= maxSpotIdx[buf]; ++i) {
        Minimaize_Contours_Length(buf, i);
        const SPOT_INFO& s = pSpots[buf][i];
        int x = s.StartX, y = s.StartY;
        for (UINT32 k = 0; s.pPath && k < s.PathLen; ++k) {
            const BYTE c = s.pPath[k];
            Normal nv;
            if (contrastNormal(c, nv) && src.inside(x, y) && src.inside(x + nv.x, y + nv.y) &&
                src.inside(x - nv.x, y - nv.y)) {
                const int diff = src[y + nv.y][x + nv.x] - src[y - nv.y][x - nv.x];
                if (diff > 0) {
                    walk(x, y, nv.x, nv.y, true);
                    walk(x, y, -nv.x, -nv.y, false);
                } else if (diff < 0) {
                    walk(x, y, nv.x, nv.y, false);
                    walk(x, y, -nv.x, -nv.y, true);
                }
            }
            x += kSteps.dx[c];
            y += kSteps.dy[c];
        }
    }
}

void CContours::sumLineBg(unsigned char* p, int n, int step, unsigned char* /*q*/, int* counts, int* sums) {
    if (!p || !counts || !sums)
        return;
    for (int k = 0; k < n; ++k) {
        const int v = p[static_cast<ptrdiff_t>(k) * step];
        counts[v >> 2] += 1;
        sums[v >> 2] += v;
    }
}

bool CContours::bCheckBgLine(unsigned char* p, int step, int cross, int n, int bg, int level) {
    const int lo = level < bg ? bg - 60 : 0;
    const int hi = level < bg ? 256 : bg + 60;
    auto good = [&](int v) { return v >= lo && v <= hi; };
    if (!p)
        return n < 1;
    for (int k = 0; k < n; ++k) {
        const unsigned char* q = p + static_cast<ptrdiff_t>(k) * step;
        if (!good(q[0]) && !good(q[cross]) && !good(q[-cross]))
            return false;
    }
    return true;
}
