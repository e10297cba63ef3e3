// Quick tests of one camera-scanner image: darkness (the median of each colour byte over the central
// area) and column stripes (peaks and valleys of the column-to-column difference profile, paired).
#include "QuindleCameraImages.h"

#include "EntryGuard.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using quindle::imaging::RowTable;

namespace {

constexpr int kDarkMedian = 155;
constexpr int kStripePairs = 20;

bool needSmooth(const CImage& image, int skip) {
    if (skip)
        return false;
    const int bits = image.GetBitCount();
    if ((bits != 8 && bits != 24) || !image.GetBits())
        return false;
    const int bpp = bits / 8;
    const int w = image.GetWidth(), h = image.GetHeight();
    const int x0 = w / 8, x1 = w - w / 8, y0 = h / 8, y1 = h - h / 8;
    int64_t hist[3][256] = {};
    const RowTable<const BYTE> rows(image);
    for (int y = y0; y < y1; ++y) {
        const BYTE* p = rows[y] + x0 * bpp;
        for (int x = x0; x < x1; ++x, p += bpp)
            for (int b = 0; b < bpp; ++b)
                ++hist[b][p[b]];
    }
    const int64_t half = static_cast<int64_t>(x1 - x0) * (y1 - y0) / 2;
    int dark = 0;
    for (int b = 0; b < bpp; ++b) {
        int64_t running = 0;
        int median = 0;
        while (median < 255 && running + hist[b][median] < half)
            running += hist[b][median++];
        dark += median < kDarkMedian;
    }
    return bpp == 1 ? dark == 1 : dark >= 2;
}

// Column stripes of a 24-bit image wider than high. P(x) sums, over the central rows, the three bytes
// of pixel x minus those of pixel x + 1; a bright one-pixel column gives a peak at itself and a valley
// just left of it, and each such pair counts once.
bool hasStripes(const CImage& image) {
    if (image.GetBitCount() != 24 || !image.GetBits())
        return false;
    const int w = image.GetWidth(), h = image.GetHeight();
    // Images at most as wide as high are measured row against row, which never gives a valley, so they
    // never show stripes.
    if (w <= h)
        return false;
    const int x0 = w / 8, x1 = std::min(w - w / 8, w - 1), y0 = h / 8, y1 = h - h / 8;
    const int64_t n = h - 2 * (h / 8);
    const int64_t t1 = 10 * n, t2 = (30 * n) / 4;
    // The profile over every column that has a right neighbour; places beyond it read 0.
    std::vector<int64_t> profile(static_cast<size_t>(w) + 4, 0);
    const RowTable<const BYTE> rows(image);
    for (int y = y0; y < y1; ++y) {
        const BYTE* p = rows[y];
        for (int x = 0; x + 1 < w; ++x) {
            const BYTE* a = p + 3 * x;
            profile[x + 2] += (a[0] + a[1] + a[2]) - (a[3] + a[4] + a[5]);
        }
    }
    auto at = [&](int x) { return x < -2 || x >= w + 2 ? int64_t(0) : profile[static_cast<size_t>(x + 2)]; };
    std::vector<int> marks(static_cast<size_t>(w), 0); // 1 peak, -1 valley, only in [x0, x1)
    for (int x = x0; x < x1; ++x) {
        const int64_t v = at(x);
        if (v > t1 && v > at(x - 1) && v > at(x + 1) && v > at(x - 2) && v > at(x + 2))
            marks[x] = 1;
        else if (v < -t1 && v < at(x - 1) && v < at(x + 1) && v < at(x - 2) && v < at(x + 2))
            marks[x] = -1;
    }
    auto markAt = [&](int x) { return x >= x0 && x < x1 ? marks[x] : 0; };
    int counted = 0;
    for (int x = x0; x < x1; ++x) {
        const int m = marks[x];
        if (!m)
            continue;
        int partner = -1;
        for (int d : {-1, 1, -2, 2})
            if (markAt(x + d) == -m) {
                partner = x + d;
                break;
            }
        if (partner < 0)
            for (int d : {-1, 0, 1})
                if (m > 0 ? at(x + d) < -t2 : at(x + d) > t2) {
                    partner = x + d;
                    break;
                }
        if (partner < 0)
            continue;
        ++counted;
        marks[x] = 0;
        if (partner >= x0 && partner < x1)
            marks[partner] = 0;
    }
    return counted >= kStripePairs;
}

} // namespace

bool fnQuindle_bCheckNeed4Smooth(CImage& image, int, int skip) {
    return QUINDLE_GUARDED_ENTRY("bCheckNeed4Smooth", false, [&] { return needSmooth(image, skip); });
}

bool fnQuindle_bCheck4Stripes(CImage& image) {
    return QUINDLE_GUARDED_ENTRY("bCheck4Stripes", false, [&] { return hasStripes(image); });
}
