// Diagnostic drawing on the image class: Bresenham lines clipped to the image (Liang-Barsky clipping of
// the segment first, so far-away end points cost nothing), thick colour lines, rectangle outlines and
// crosses. Values follow pixelFromValue: a palette index, or 0x00RRGGBB with blue in the low byte.
#include "CImage.h"

#include "CImageDraw.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using quindle::imaging::Painter;
using quindle::imaging::pixelFromValue;
namespace {

// Clips the segment to the box [lo, hi] in both coordinates; false when nothing of it is inside.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double loX, double loY, double hiX,
                 double hiY) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - loX, hiX - x0, y0 - loY, hiY - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double ox = x0, oy = y0;
    x0 = ox + t0 * dx, y0 = oy + t0 * dy;
    x1 = ox + t1 * dx, y1 = oy + t1 * dy;
    return true;
}

// Visits the pixels of the Bresenham line from (x0, y0) to (x1, y1), both included, that lie within
// margin pixels of the image. A segment reaching outside that band is clipped to it first and its new
// end points rounded; a segment inside is walked exactly.
template <class Visit>
void walkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int width, int height, int margin,
              Visit visit) {
    const double lo = -margin - 0.5;
    const double hiX = width - 1 + margin + 0.5, hiY = height - 1 + margin + 0.5;
    const auto inside = [&](int64_t x, int64_t y) { return x >= lo && y >= lo && x <= hiX && y <= hiY; };
    if (!inside(x0, y0) || !inside(x1, y1)) {
        double fx0 = double(x0), fy0 = double(y0), fx1 = double(x1), fy1 = double(y1);
        if (!clipSegment(fx0, fy0, fx1, fy1, lo, lo, hiX, hiY))
            return;
        x0 = std::llround(fx0), y0 = std::llround(fy0);
        x1 = std::llround(fx1), y1 = std::llround(fy1);
    }
    const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (;;) {
        visit(static_cast<int>(x0), static_cast<int>(y0));
        if (x0 == x1 && y0 == y1)
            break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

} // namespace

void CImage::Line(int x0, int y0, int x1, int y1, int value) {
    if (!m_bits)
        return;
    const Painter paint(*this, static_cast<DWORD>(value));
    walkLine(x0, y0, x1, y1, m_width, m_height, 0, [&](int x, int y) { paint.plot(x, y); });
}

// A width above 1 stamps a width x width square centred on every point of the line; a width beyond
// twice the image's larger side paints no more than that does and is cut to it.
void CImage::LineRGB(int x0, int y0, int x1, int y1, DWORD rgb, int width) {
    if (!m_bits)
        return;
    const int64_t widest = 2 * int64_t(std::max(m_width, m_height)) + 1;
    if (width > widest)
        width = static_cast<int>(widest);
    const Painter paint(*this, rgb);
    if (width <= 1) {
        walkLine(x0, y0, x1, y1, m_width, m_height, 0, [&](int x, int y) { paint.plot(x, y); });
        return;
    }
    const int before = (width - 1) / 2, after = width - 1 - before;
    walkLine(x0, y0, x1, y1, m_width, m_height, after > before ? after : before, [&](int x, int y) {
        paint.fillRect(int64_t(x) - before, int64_t(y) - before, int64_t(x) + after, int64_t(y) + after);
    });
}

// One-pixel outline of the inclusive rectangle; corners given in either order.
void CImage::FrameRectangle(int left, int top, int right, int bottom, int value) {
    if (!m_bits)
        return;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const Painter paint(*this, static_cast<DWORD>(value));
    paint.fillRect(left, top, right, top);
    paint.fillRect(left, bottom, right, bottom);
    paint.fillRect(left, top, left, bottom);
    paint.fillRect(right, top, right, bottom);
}

// A horizontal and a vertical stroke through (x, y), each reaching size pixels to either side.
void CImage::DrawCross(int x, int y, int size, int value) {
    if (!m_bits)
        return;
    const int64_t arm = std::llabs(int64_t(size));
    const Painter paint(*this, static_cast<DWORD>(value));
    paint.fillRect(x - arm, y, x + arm, y);
    paint.fillRect(x, y - arm, x, y + arm);
}
