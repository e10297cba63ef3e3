// Ring filter: grid maxima and minima over a two-radius ring of offsets, bilinear-like interpolation in
// 3 x 3 blocks between the grid points, and the thresholds of whole images, areas and colour bands
// against that surface.
#include "imaging/colour/RingFilter.h"

#include "GvkMisc.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>

using quindle::imaging::hasPixels;

namespace {

constexpr int kRadius = 6; // the inner ring; the outer lies at twice it
constexpr float kScale = 2.0f;
constexpr int kGridStep = 3;
constexpr BYTE kBackground = 250;
constexpr BYTE kInk = 0;

RingFilterTable g_ringTable = {};

inline int clampByte(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

bool sameGeometry(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetBitCount() == b.GetBitCount();
}

// The inclusive rectangle widened by `by` on each side and clipped to a w x h image; false when empty.
bool widenedRegion(const RECT& area, int by, int w, int h, RECT& out) {
    out.left = static_cast<LONG>(std::max<long long>(static_cast<long long>(area.left) - by, 0));
    out.top = static_cast<LONG>(std::max<long long>(static_cast<long long>(area.top) - by, 0));
    out.right = static_cast<LONG>(std::min<long long>(static_cast<long long>(area.right) + by, w - 1));
    out.bottom = static_cast<LONG>(std::min<long long>(static_cast<long long>(area.bottom) + by, h - 1));
    return out.left <= out.right && out.top <= out.bottom;
}

// One byte of every pixel of an image, addressed by image coordinates.
class BytePlane {
public:
    BytePlane(CImage& img, int byteOffset)
        : m_rows(img), m_bpp(img.GetBitCount() / 8), m_offset(byteOffset) {}
    BYTE& at(int x, int y) const { return m_rows[y][x * m_bpp + m_offset]; }
    BYTE* ptr(int x, int y) const { return &at(x, y); }

private:
    quindle::imaging::RowTable<BYTE> m_rows;
    int m_bpp, m_offset;
};

// The maxima and minima of the ring around every grid point: maxima into level, minima into work.
void gridExtrema(const BytePlane& src, const BytePlane& level, const BytePlane& work, int w, int h, int x0,
                 int y0, int x1, int y1) {
    const RingFilterTable& t = g_ringTable;
    const int n = t.count;
    int offsets[RingFilterTable::kMaxEntries];
    for (int i = 0; i < n; ++i)
        offsets[i] = t.entries[i][2];
    const int reach = kRadius * 2;
    for (int g = y1; g >= y0; g -= kGridStep) {
        const bool rowInterior = g > reach && g < h - reach - 1;
        for (int c = x0; c < x1; c += kGridStep) {
            const BYTE* p = src.ptr(c, g);
            int mx = *p, mn = *p;
            if (rowInterior && c > reach && c < w - reach - 1) {
                // The whole ring lies inside: table offsets without bounds checks. The darkest value is
                // taken over the odd positions only (inner points of the first half, outer of the second).
                for (int i = 0; i < n; ++i)
                    mx = std::max<int>(mx, p[offsets[i]]);
                for (int i = 1; i < n; i += 2)
                    mn = std::min<int>(mn, p[offsets[i]]);
            } else {
                for (int i = 0; i < n; ++i) {
                    const int x = c + t.entries[i][0], y = g - t.entries[i][1];
                    if (x < 0 || y < 0 || x >= w || y >= h)
                        continue;
                    const int v = p[offsets[i]];
                    mx = std::max(mx, v);
                    mn = std::min(mn, v);
                }
            }
            level.at(c, g) = static_cast<BYTE>(mx);
            work.at(c, g) = static_cast<BYTE>(mn);
        }
    }
}

} // namespace

void RingFilter_Table(int radius, int span, int bytesPerPixel, float scale) {
    RingFilterTable& t = g_ringTable;
    if (t.built && t.radius == radius && t.span == span && t.bytesPerPixel == bytesPerPixel &&
        t.scale == scale)
        return;
    int n = 0;
    bool havePrevious = false;
    int prevX = 0, prevY = 0;
    for (int a = 0; a < 180 && n < RingFilterTable::kMaxEntries / 2; a += 3) {
        const double rad = a * 0.01745329238474369;
        int dx = gvkmisc::round(std::cos(rad) * radius), dy = gvkmisc::round(std::sin(rad) * radius);
        if (havePrevious && dx == prevX && dy == prevY)
            continue;
        havePrevious = true;
        prevX = dx;
        prevY = dy;
        if (n % 2 == 0) {
            dx = gvkmisc::round(static_cast<float>(dx) * scale);
            dy = gvkmisc::round(static_cast<float>(dy) * scale);
        }
        t.entries[n][0] = dx;
        t.entries[n][1] = dy;
        t.entries[n][2] = dy * span + dx * bytesPerPixel;
        ++n;
    }
    for (int i = 0; i < n; ++i) {
        t.entries[n + i][0] = -t.entries[i][0];
        t.entries[n + i][1] = -t.entries[i][1];
        t.entries[n + i][2] = -t.entries[i][2];
    }
    t.count = 2 * n;
    t.radius = radius;
    t.span = span;
    t.bytesPerPixel = bytesPerPixel;
    t.scale = scale;
    t.built = true;
    ++t.builds;
}

const RingFilterTable& RingFilter_CurrentTable() {
    return g_ringTable;
}

void RingFilter_Surface(CImage& src, CImage& level, CImage& work, int x0, int y0, int x1, int y1,
                        int byteOffset, int offset) {
    const int w = level.GetWidth(), h = level.GetHeight(), bpp = level.GetBitCount() / 8;
    if (bpp < 1 || !hasPixels(level) || !hasPixels(src) || !hasPixels(work) || !sameGeometry(src, level) ||
        !sameGeometry(work, level))
        return;
    if (bpp == 1)
        byteOffset = 0;
    if (byteOffset < 0 || byteOffset >= bpp)
        return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w - 1);
    y1 = std::min(y1, h - 1);
    if (x0 > x1 || y0 > y1)
        return;
    RingFilter_Table(kRadius, level.GetSpan(), bpp, kScale);

    {
        const BytePlane in(src, byteOffset), lev(level, byteOffset), mins(work, byteOffset);
        gridExtrema(in, lev, mins, w, h, x0, y0, x1, y1);
    }
    if (y1 - y0 < kGridStep)
        return;
    // Planes of their own for the interpolation: their address never leaves this function, so the byte
    // stores below cannot alias their row step and offsets, which stay in registers.
    const BytePlane lev(level, byteOffset), mins(work, byteOffset);

    auto threshold = [offset](int maximum, int m) { return clampByte((maximum - offset + m) / 2); };
    const int blockRows = (y1 - y0 - kGridStep) / kGridStep + 1;
    for (int r = 0; r < blockRows; ++r) {
        const int g = y1 - kGridStep * r;
        int c = x0;
        for (; c < x1 - kGridStep; c += kGridStep) {
            const int m = (mins.at(c, g) + mins.at(c + 3, g) + mins.at(c, g - 3) + mins.at(c + 3, g - 3)) / 4;
            const int p = threshold(lev.at(c, g), m), q = threshold(lev.at(c + 3, g), m);
            const int rr = threshold(lev.at(c, g - 3), m), s = threshold(lev.at(c + 3, g - 3), m);
            const int pq = (q - p) / 3, pr = (rr - p) / 3, ps = (s - p) / 3, qr = (rr - q) / 3;
            lev.at(c, g) = static_cast<BYTE>(p);
            lev.at(c + 1, g) = static_cast<BYTE>(p + pq);
            lev.at(c + 2, g) = static_cast<BYTE>(p + 2 * pq);
            lev.at(c, g - 1) = static_cast<BYTE>(p + pr);
            lev.at(c, g - 2) = static_cast<BYTE>(p + 2 * pr);
            lev.at(c + 1, g - 1) = static_cast<BYTE>(p + ps);
            lev.at(c + 2, g - 2) = static_cast<BYTE>(p + 2 * ps);
            lev.at(c + 2, g - 1) = static_cast<BYTE>(q + qr);
            lev.at(c + 1, g - 2) = static_cast<BYTE>(q + 2 * qr);
        }
        if (c > x0) {
            // The columns after the last block repeat the block row's last cell.
            const BYTE v = lev.at(c - 1, g);
            for (int k = 0; k < 3; ++k)
                for (int x = c; x < x1; ++x)
                    lev.at(x, g - k) = v;
        } else if (x0 < x1) {
            // A region too narrow for a block: the left column of a block, from the grid points (x0, g)
            // and (x0, g - 3) alone, across the region's columns.
            const int m = (mins.at(x0, g) + mins.at(x0, g - 3)) / 2;
            const int p = threshold(lev.at(x0, g), m), rr = threshold(lev.at(x0, g - 3), m);
            const int pr = (rr - p) / 3;
            const int cells[3] = {p, p + pr, p + 2 * pr};
            for (int k = 0; k < 3; ++k)
                for (int x = x0; x < x1; ++x)
                    lev.at(x, g - k) = static_cast<BYTE>(cells[k]);
        }
    }
    // The rows above the blocks repeat the topmost block row, within the region's columns only.
    const int firstFilled = y1 - kGridStep * blockRows + 1;
    for (int y = y0; y < firstFilled; ++y)
        for (int x = x0; x < x1; ++x)
            lev.at(x, y) = lev.at(x, firstFilled);
}

void RingFilter_Threshold(CImage& src, CImage& dst, RECT* /*area*/, int offset, bool invert) {
    if (src.GetBitCount() != 8 || !hasPixels(src) || !sameGeometry(src, dst))
        return;
    const int w = src.GetWidth(), h = src.GetHeight();
    CImage copy(src), scratch(w, h, 8);
    quindle::imaging::RowTable<BYTE> cp(copy), out(dst);
    if (invert)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                cp[y][x] = static_cast<BYTE>(255 - cp[y][x]);
    RingFilter_Surface(copy, dst, scratch, 0, 0, w - 1, h - 1, 0, offset);
    for (int y = 0; y < h; ++y) {
        const BYTE* __restrict s = cp[y];
        BYTE* __restrict d = out[y];
        for (int x = 0; x < w; ++x)
            d[x] = d[x] < s[x] ? kBackground : kInk;
        d[0] = kBackground;
        d[w - 1] = kBackground;
    }
}

void RingFilter_Threshold_Aoi(CImage& src, CImage& dst, RECT* area, int offset) {
    if (src.GetBitCount() != 8 || !hasPixels(src) || !sameGeometry(src, dst) || !area)
        return;
    const int w = src.GetWidth(), h = src.GetHeight();
    RECT region;
    if (!widenedRegion(*area, 4, w, h, region))
        return;
    // The surface is read from the source while it is written into dst: apart when they are one image.
    CImage srcCopy = &src == &dst ? src : CImage();
    CImage& in = &src == &dst ? srcCopy : src;
    CImage scratch(w, h, 8);
    RingFilter_Surface(in, dst, scratch, region.left, region.top, region.right, region.bottom, 0, offset);
    quindle::imaging::RowTable<const BYTE> s(static_cast<const CImage&>(in));
    quindle::imaging::RowTable<BYTE> out(dst);
    for (int y = region.top + 1; y <= region.bottom; ++y) {
        const BYTE* __restrict sr = s[y];
        BYTE* __restrict d = out[y];
        for (int x = region.left; x < region.right; ++x)
            d[x] = d[x] < sr[x] ? kBackground : kInk;
    }
}

void RingFilter_Threshold_Aoi_Col(CImage& img, CImage& dst, RECT* area, int offset, bool* bands,
                                  bool invert) {
    if (img.GetBitCount() != 24 || !hasPixels(img) || !sameGeometry(img, dst) || !area || !bands)
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    RECT region, copyRegion;
    if (!widenedRegion(*area, 4, w, h, region))
        return;
    widenedRegion(region, kRadius * 2, w, h, copyRegion);
    CImage work(w, h, 24), scratch(w, h, 24);
    for (int b = 0; b < 3; ++b) {
        if (!bands[b])
            continue;
        const BytePlane source(img, b), band(work, b), out(dst, b);
        for (int y = copyRegion.top; y <= copyRegion.bottom; ++y)
            for (int x = copyRegion.left; x <= copyRegion.right; ++x)
                band.at(x, y) = invert ? static_cast<BYTE>(255 - source.at(x, y)) : source.at(x, y);
        RingFilter_Surface(work, dst, scratch, region.left, region.top, region.right, region.bottom, b,
                           offset);
        for (int y = region.top; y <= region.bottom; ++y)
            for (int x = region.left; x < region.right; ++x)
                out.at(x, y) = out.at(x, y) < band.at(x, y) ? kBackground : kInk;
    }
}
