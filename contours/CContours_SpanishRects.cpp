// The ruled rectangle of a Spanish card layout, assembled from the vertical and horizontal lines of a
// buffer's line store, and the merging of the corners found in the three colour-plane buffers.
#include "CContours.h"

#include "CMat.h"

#include <algorithm>
#include <cstdlib>

namespace {

enum Side { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

// The lines gathered for one side of a candidate rectangle.
struct SideLines {
    int ids[CContours::kMaxSpanishSideLines];
    int count = 0;
    int sum = 0; // summed length of the listed lines

    // A full list takes no more lines: their lengths are not counted either, so that the sum stays
    // the length of what the list holds.
    void add(int id, int len) {
        if (count >= CContours::kMaxSpanishSideLines)
            return;
        ids[count++] = id;
        sum += len;
    }
};

// A line's extent along its side: rows for vertical lines, columns for horizontal ones.
void extentOf(const VLINE_INFO& v, bool vertical, int& a, int& b) {
    const int p = vertical ? v.Y0 : v.X0, q = vertical ? v.Y1 : v.X1;
    a = std::min(p, q);
    b = std::max(p, q);
}

// Least-squares line through the end points of the listed lines: v = a u + b, u the coordinate along
// the side (x for the top and bottom sides, y for the left and right ones).
void fitSide(const VLINE_INFO* store, const SideLines& side, bool vertical, float& a, float& b) {
    CVector<float> u, v;
    u.SetSize(2 * side.count);
    v.SetSize(2 * side.count);
    for (int i = 0; i < side.count; ++i) {
        const VLINE_INFO& l = store[side.ids[i]];
        u[2 * i] = static_cast<float>(vertical ? l.Y0 : l.X0);
        v[2 * i] = static_cast<float>(vertical ? l.X0 : l.Y0);
        u[2 * i + 1] = static_cast<float>(vertical ? l.Y1 : l.X1);
        v[2 * i + 1] = static_cast<float>(vertical ? l.X1 : l.Y1);
    }
    a = b = 0;
    CMat mat;
    mat.LinearRegression(u, v, &a, &b, 0);
}

// Crossing of the horizontal side y = ah x + bh with the vertical side x = av y + bv.
F_POINT crossing(float ah, float bh, float av, float bv) {
    F_POINT p;
    p.y = (bv * ah + bh) / (1.0f - av * ah);
    p.x = av * p.y + bv;
    return p;
}

bool present(const F_POINT& p) {
    return p.x > 0 || p.y > 0;
}

} // namespace

int CContours::FilterSpanishRectsLines(int bufN, int* lines, int& count, int cx, int cy, int W, int H) {
    if (!validBuf(bufN) || !lines || count <= 0)
        return 0;
    const int nLines = std::clamp(nVLines[bufN], 0, kMaxVLines);
    const VLINE_INFO* store = vLines[bufN];
    count = std::min(count, kMaxSpanishSideLines);
    auto usable = [&](int id) { return id >= 0 && id < nLines; };
    if (!usable(lines[0]))
        return 0;
    const int kind = store[lines[0]].Kind;
    if (kind != kVLineVertical && kind != kVLineHorizontal)
        return 0;
    const bool vertical = kind == kVLineVertical;
    const int quarter = vertical ? H >> 2 : W >> 2;
    const int centre = vertical ? cx : cy;
    auto middleOf = [&](int id) {
        const VLINE_INFO& l = store[id];
        return vertical ? (l.X0 + l.X1) >> 1 : (l.Y0 + l.Y1) >> 1;
    };

    // Entries that are removed, out of range or of the other kind are marked -1.
    for (int i = 0; i < count; ++i)
        if (!usable(lines[i]) || store[lines[i]].Kind != kind)
            lines[i] = -1;

    int covered = 0;
    for (int i = 0; i < count; ++i) {
        if (lines[i] < 0)
            continue;
        int a, b;
        extentOf(store[lines[i]], vertical, a, b);
        for (int j = i + 1; j < count; ++j) {
            if (lines[j] < 0)
                continue;
            int c, d;
            extentOf(store[lines[j]], vertical, c, d);
            const int o = std::min(b, d) - std::max(a, c);
            if (o <= 0)
                continue;
            const int lenI = b - a + 1, lenJ = d - c + 1;
            const bool dup = o > lenI >> 1 || (o > lenJ >> 1 && std::min(lenI, lenJ) > quarter);
            if (!dup)
                continue;
            if (std::abs(middleOf(lines[j]) - centre) < std::abs(middleOf(lines[i]) - centre)) {
                lines[i] = lines[j];
                a = c;
                b = d;
            }
            lines[j] = -1;
        }
        covered += b - a + 1;
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (lines[i] >= 0)
            lines[kept++] = lines[i];
    count = kept;
    return covered;
}

int CContours::LocateSpanishRects(int bufN, int W, int H, int& x0, int& y0, float& P, F_POINT* corners,
                                  int tol) {
    x0 = y0 = 0;
    P = 0;
    if (corners)
        std::fill(corners, corners + 4, F_POINT{0, 0});
    if (!validBuf(bufN) || !corners || W <= 0 || H <= 0)
        return -1;

    const int perimeter = 2 * (W + H);
    const int lenTol = std::max(16, H >> 4);
    const int nLines = std::clamp(nVLines[bufN], 0, kMaxVLines);
    const VLINE_INFO* store = vLines[bufN];
    int best = 0;
    F_POINT found[4] = {};

    for (int e = 0; e < nLines; ++e) {
        const VLINE_INFO& edge = store[e];
        if (edge.Kind != kVLineVertical || std::abs(std::abs(edge.Y1 - edge.Y0) - H) >= lenTol)
            continue;
        // The edge is the left side, or the right side when it lies in the right half of the width.
        const int left = edge.Xc >= W / 2 ? edge.Xc - W : edge.Xc;
        const int top = std::min(edge.Y0, edge.Y1) - 4;

        SideLines sides[4];
        for (int j = 0; j < nLines; ++j) {
            const VLINE_INFO& l = store[j];
            if (l.Kind == kVLineVertical) {
                const int dx = l.Xc - left;
                const int side = std::abs(dx - W) < tol ? kRight : std::abs(dx) < tol ? kLeft : -1;
                if (side < 0)
                    continue;
                if (l.Y0 - top > -tol && l.Y1 - top < H + tol)
                    sides[side].add(j, std::abs(l.Y1 - l.Y0));
            } else if (l.Kind == kVLineHorizontal) {
                const int dy = l.Yc - top;
                const int side = std::abs(dy - H) < tol ? kBottom : std::abs(dy) < tol ? kTop : -1;
                if (side < 0 || !(l.X0 - left > -tol && l.X1 - left < W + tol))
                    continue;
                SideLines& sl = sides[side];
                const int len = std::abs(l.X1 - l.X0);
                const int r = W - len;
                if (r < -4 || r > 19 || sl.count == 0) {
                    sl.add(j, len);
                    continue;
                }
                // A line nearly as long as the side is kept alone when it fits the side better than the
                // first line listed; otherwise nothing more is gathered for this edge.
                const VLINE_INFO& first = store[sl.ids[0]];
                const int firstMiss = std::abs(W - std::abs(first.X1 - first.X0));
                if (std::abs(r) < firstMiss) {
                    sl.count = 0;
                    sl.sum = 0;
                    sl.add(j, len);
                } else {
                    break;
                }
            }
        }

        for (int k = 0; k < 4; ++k) {
            const int sideLen = (k == kTop || k == kBottom) ? W : H;
            if (sides[k].sum > sideLen + 10)
                sides[k].sum = FilterSpanishRectsLines(bufN, sides[k].ids, sides[k].count, left + W / 2,
                                                       top + H / 2, W, H);
        }
        const int total = std::min(sides[kTop].sum, W) + std::min(sides[kBottom].sum, W) +
                          std::min(sides[kRight].sum, H) + std::min(sides[kLeft].sum, H);
        if (total <= best)
            continue;
        best = total;
        float a[4], b[4];
        for (int k = 0; k < 4; ++k)
            fitSide(store, sides[k], k == kRight || k == kLeft, a[k], b[k]);
        if (a[kRight] == 0 && b[kRight] == 0)
            b[kRight] = static_cast<float>(left + W - 2);
        if (a[kLeft] == 0 && b[kLeft] == 0)
            b[kLeft] = static_cast<float>(left + 2);
        found[0] = crossing(a[kTop], b[kTop], a[kLeft], b[kLeft]);
        found[1] = crossing(a[kTop], b[kTop], a[kRight], b[kRight]);
        found[2] = crossing(a[kBottom], b[kBottom], a[kRight], b[kRight]);
        found[3] = crossing(a[kBottom], b[kBottom], a[kLeft], b[kLeft]);
        x0 = left;
        y0 = top;
    }

    P = static_cast<float>(best) / static_cast<float>(perimeter);
    if (!(P > 0.75f))
        return -1;
    // The outline's lines lie on the edge pixels: the corners move one pixel into the rectangle.
    corners[0] = {found[0].x, found[0].y + 1};
    corners[1] = {found[1].x, found[1].y + 1};
    corners[2] = {found[2].x, found[2].y - 1};
    corners[3] = {found[3].x, found[3].y - 1};
    return 0;
}

bool CContours::bSelectBestSpanishRect(F_POINT* corners) {
    if (!corners)
        return false;
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int k = 0; k < 4; ++k) {
        float bestDist = 1000.0f;
        int bestPair = -1;
        for (int p = 0; p < 3; ++p) {
            const F_POINT& u = corners[4 * kPairs[p][0] + k];
            const F_POINT& v = corners[4 * kPairs[p][1] + k];
            if (!present(u) || !present(v))
                continue;
            const float dx = u.x - v.x, dy = u.y - v.y, dist = dx * dx + dy * dy;
            if (dist < bestDist) {
                bestDist = dist;
                bestPair = p;
            }
        }
        if (bestPair < 0)
            return false;
        const F_POINT& u = corners[4 * kPairs[bestPair][0] + k];
        const F_POINT& v = corners[4 * kPairs[bestPair][1] + k];
        corners[k] = {(u.x + v.x) * 0.5f, (u.y + v.y) * 0.5f};
    }
    return true;
}
