// Pixel tests and geometry of the barcode section segmentation: the dark border trim of the reduced
// image, the least-area rectangle of a group (rotating calipers over its convex hull) and the mapping
// of a group's box back to the full image.
#include "barcodes/CPossibleBarcodes.h"

#include "ImageAccess.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int kBorderDark = 75;   // a border pixel below this is frame or scanner background
constexpr int kBorderSlack = 5;   // pixels of a border row or column that may be lighter
constexpr int kScale = 16;        // the reduction of the pyramid level
constexpr int kMargin = 70;       // full-image pixels kept around a group
constexpr int kMinShortSide = 10; // crops thinner than this hold no symbol
constexpr int kMinLongSide = 50;

// The grey of a pixel for the border trim.
int greyOf(const BYTE* p, int bpp) {
    return bpp == 1 ? p[0] : quindle::imaging::luminance(p[2], p[1], p[0]);
}

} // namespace

void CPossibleBarcodes::TrimDarkBorders(CImage& img, int& left, int& top) {
    left = top = 0;
    const int bits = img.GetBitCount();
    if (!quindle::imaging::hasPixels(img) || (bits != 8 && bits != 24))
        return;
    const int w = img.GetWidth(), h = img.GetHeight(), bpp = bits / 8;
    const quindle::imaging::RowTable<const BYTE> rows(img);
    const auto darkRow = [&](int y) {
        int n = 0;
        for (int x = 0; x < w; ++x)
            n += greyOf(rows[y] + x * bpp, bpp) < kBorderDark;
        return n >= w - kBorderSlack;
    };
    const auto darkColumn = [&](int x) {
        int n = 0;
        for (int y = 0; y < h; ++y)
            n += greyOf(rows[y] + x * bpp, bpp) < kBorderDark;
        return n >= h - kBorderSlack;
    };
    int t = 0, b = 0, l = 0, r = 0;
    while (t < h && darkRow(t))
        ++t;
    while (b < h && darkRow(h - 1 - b))
        ++b;
    while (r < w && darkColumn(w - 1 - r))
        ++r;
    while (l < w && darkColumn(l))
        ++l;
    if (t + 1 < h - b - 1 && l + 1 < w - r - 1) {
        const RECT keep{l + 1, t + 1, w - r - 1, h - b - 1};
        CImage cut;
        if (img.Crop(keep, 0, &cut)) {
            img = std::move(cut);
            left = l + 1;
            top = t + 1;
        }
    }
}

float CPossibleBarcodes::SectionOrientation(const BarcodeLabelImage& labels, const BARCODE_SECTION& section) {
    using Point = std::pair<float, float>;
    std::vector<Point> pts;
    const int x0 = std::max<int>(section.rect.left, 0),
              x1 = std::min<int>(section.rect.right, labels.width - 1);
    const int y0 = std::max<int>(section.rect.top, 0),
              y1 = std::min<int>(section.rect.bottom, labels.height - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const UINT16 l = labels.at(x, y);
            if (l && std::find(section.labels.begin(), section.labels.end(), l) != section.labels.end())
                pts.emplace_back(float(x), float(y));
        }
    if (pts.size() < 2)
        return 0;
    std::sort(pts.begin(), pts.end());
    // Monotone chain; the hull closes on its first point.
    std::vector<Point> hull(2 * pts.size());
    size_t k = 0;
    for (const Point& p : pts) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    hull.resize(k);
    const size_t n = hull.size() - 1; // the closing point repeats the first
    if (n < 2)
        return 0;
    float mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += hull[i].first;
        my += hull[i].second;
    }
    mx /= float(n);
    my /= float(n);
    float bestArea = INFINITY, bestDx = 1, bestDy = 0;
    for (size_t i = 0; i < n; ++i) {
        float dx = hull[i + 1].first - hull[i].first, dy = hull[i + 1].second - hull[i].second;
        const float len = std::hypot(dx, dy);
        if (len == 0)
            continue;
        dx /= len;
        dy /= len;
        float dMin = 10000, dMax = 0, nMin = 10000, nMax = 0;
        for (size_t j = 0; j < n; ++j) {
            const float px = hull[j].first - mx, py = hull[j].second - my;
            const float along = px * dx + py * dy, across = -px * dy + py * dx;
            dMin = std::min(dMin, along);
            dMax = std::max(dMax, along);
            nMin = std::min(nMin, across);
            nMax = std::max(nMax, across);
        }
        const float area = (dMax - dMin) * (nMax - nMin);
        if (area < bestArea) {
            bestArea = area;
            bestDx = dx;
            bestDy = dy;
        }
    }
    constexpr float kDeg = 180.0f / std::numbers::pi_v<float>;
    float angle = std::fabs(bestDx) > std::fabs(bestDy) ? -std::atan2(bestDy, bestDx) * kDeg
                                                        : std::atan2(bestDx, bestDy) * kDeg;
    if (angle >= 90)
        angle -= 180;
    else if (angle <= -90)
        angle += 180;
    return angle;
}

bool CPossibleBarcodes::FullImageRect(const RECT& reduced, int offsetX, int offsetY, int width, int height,
                                      RECT& out) {
    out.left = std::max<LONG>((reduced.left + offsetX) * kScale - kMargin, 0);
    out.top = std::max<LONG>((reduced.top + offsetY) * kScale - kMargin, 0);
    out.right = std::min<LONG>((reduced.right + offsetX) * kScale + kMargin, width - 1);
    out.bottom = std::min<LONG>((reduced.bottom + offsetY) * kScale + kMargin, height - 1);
    const long w = long(out.right) - out.left + 1, h = long(out.bottom) - out.top + 1;
    return std::min(w, h) >= kMinShortSide && std::max(w, h) >= kMinLongSide;
}
