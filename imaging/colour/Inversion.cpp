// Tests whether a field holds light text on a dark ground, from the contours of the contour store or
// from the grey levels of its bands, and the inversion of a whole 8-bit field image when it does.
#include "QuindleColour.h"

#include "CContours.h"
#include "ImageAccess.h"
#include "Trace.h"
#include "contours/ContourPaint.h"

#include <algorithm>
#include <array>
#include <cstdlib>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

// The area widened by one pixel on each side and clipped to the image; false when nothing is left.
struct Window {
    int x0, y0, x1, y1;
};
bool widenedArea(const CImage& img, const RECT& area, Window& w) {
    const long long left = area.left, top = area.top, right = area.right, bottom = area.bottom;
    w.x0 = static_cast<int>(std::max<long long>(left - 1, 0));
    w.y0 = static_cast<int>(std::max<long long>(top - 1, 0));
    w.x1 = static_cast<int>(std::min<long long>(right + 1, img.GetWidth() - 1));
    w.y1 = static_cast<int>(std::min<long long>(bottom + 1, img.GetHeight() - 1));
    return w.x0 <= w.x1 && w.y0 <= w.y1;
}

// The 5 % level (the bin before the one where the running count first exceeds 5 % of the pixels, at
// least 0) and the 95 % level of a 128-bin histogram.
void lowHigh(const std::array<int, 128>& hist, int total, int& low, int& high) {
    const int lowCount = static_cast<int>(total * 0.05);
    const int highCount = static_cast<int>(total * 0.95);
    low = -1;
    high = -1;
    int sum = 0;
    for (int b = 0; b < 128; ++b) {
        sum += hist[static_cast<size_t>(b)];
        if (low < 0 && sum > lowCount)
            low = std::max(b - 1, 0);
        if (high < 0 && sum > highCount)
            high = b;
    }
    low = std::max(low, 0);
    high = std::max(high, 0);
}

} // namespace

bool Need_Invert(CImage& img, RECT area, unsigned char* bufs) {
    Window w{};
    if (!bufs || !widenedArea(img, area, w))
        return false;
    const int perimeter = 2 * ((w.x1 - w.x0) + (w.y1 - w.y0));
    const int tolerance = (perimeter >> 5) + 16;
    for (int k = 0; k < 3; ++k) {
        int count = 0;
        if (!bufs[k] || !quindle::contours::spotCount(mainContours, k, count))
            continue;
        SPOT_INFO* spots = mainContours.pSpots[k];
        long long inner = 0, outer = 0;
        for (int s = 0; s < count; ++s) {
            if (!(spots[s].Flags & SF_TRACED))
                continue;
            int p = 0, sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
            mainContours.Get_Spot_RectParams(spots, s, p, sx0, sy0, sx1, sy1);
            // A spot as long as the area's own border is the frame of the field, not text.
            if (sx0 < w.x0 || sx1 > w.x1 || sy0 < w.y0 - 5 || sy1 > w.y1 + 5 ||
                std::abs(p - perimeter) <= tolerance)
                continue;
            (spots[s].Flags & SF_INNER ? inner : outer) += p;
        }
        if (inner > outer)
            return true;
    }
    return false;
}

bool Need_Invert_Org(CImage& img, RECT area, unsigned char* bands) {
    Window w{};
    if (img.GetBitCount() != 24 || !hasByteRows(img) || !bands || !widenedArea(img, area, w))
        return false;
    const RowTable<const BYTE> rows(img);
    // Rows of the background estimate: two at the top and two at the bottom of the area, kept inside it.
    const int bgRows[4] = {w.y0, std::min(w.y0 + 1, w.y1), std::max(w.y1 - 1, w.y0), w.y1};
    for (int k = 0; k < 3; ++k) {
        if (!bands[k])
            continue;
        std::array<int, 128> hist{};
        for (int y = w.y0; y <= w.y1; ++y) {
            const BYTE* p = rows[y] + 3 * w.x0 + k;
            for (int x = w.x0; x <= w.x1; ++x, p += 3)
                ++hist[*p >> 1];
        }
        long long bgSum = 0;
        for (int y : bgRows) {
            const BYTE* p = rows[y] + 3 * w.x0 + k;
            for (int x = w.x0; x <= w.x1; ++x, p += 3)
                bgSum += *p >> 1;
        }
        const int background = static_cast<int>(bgSum / (4LL * (w.x1 - w.x0 + 1)));
        const int total = (w.x1 - w.x0 + 1) * (w.y1 - w.y0 + 1);
        int low = 0, high = 0;
        lowHigh(hist, total, low, high);
        Trace("[l:%3d t:%3d r:%3d b:%3d], low=%3d high=%3d bg=%3d\n", w.x0, w.y0, w.x1, w.y1, low, high,
              background);
        if (std::abs(background - low) < std::abs(background - high))
            return true;
    }
    return false;
}

void If_Need_Invert_Do(CImage& img) {
    if (img.GetBitCount() != 8 || !hasByteRows(img) || img.GetWidth() < 5 || img.GetHeight() < 5)
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const RowTable<BYTE> rows(img);
    std::array<int, 128> hist{};
    for (int y = 2; y <= H - 3; ++y) {
        const BYTE* p = rows[y];
        for (int x = 2; x <= W - 3; ++x)
            ++hist[p[x] >> 1];
    }
    const int total = (W - 4) * (H - 4);
    int low = 0, high = 0;
    lowHigh(hist, total, low, high);
    const int middle = (low + high) / 2;
    int dark = 0;
    for (int b = 0; b < middle; ++b)
        dark += hist[static_cast<size_t>(b)];
    if (dark <= total / 2)
        return;
    img.UnaryOperation(7, RECT{0, 0, W, H}, 0.0f);
    // Inverting turns the dark margin of a scan into white, but leaves dark the light edge pixels that
    // had no ground: clear them, one column at a time from each edge, until a column is clean.
    auto cleanColumn = [&](int x) {
        bool any = false;
        for (int y = 0; y < H; ++y)
            if (rows[y][x] < 128) {
                rows[y][x] = 255;
                any = true;
            }
        return any;
    };
    if (cleanColumn(0))
        cleanColumn(1);
    if (cleanColumn(W - 1))
        cleanColumn(W - 2);
}
