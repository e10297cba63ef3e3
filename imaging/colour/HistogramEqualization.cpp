// Grey-level histogram equalisation of 8-bit images and of each band of 24-bit images: over the whole
// image, over a sliding square window around each pixel, and over a sliding band of rows. The table of
// a histogram h over N pixels is T[v] = floor(255 * (h[0] + ... + h[v]) / N + 0.5).
#include "QuindleColour.h"

#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// Counts reach the pixel total of an image, so they are 32-bit (16-bit bins would wrap at 65,536).
using Histogram = uint32_t[256];

// The caller passes a positive total equal to the sum of h, so the top of the table reaches 255.
// Two pixels of values 10 and 20 give table[10] = floor(127.5 + 0.5) = 128 and table[20] = 255.
void buildTable(const Histogram h, double total, BYTE* table) {
    double cum = 0.0;
    for (int v = 0; v < 256; ++v) {
        cum += h[v];
        const int t = static_cast<int>(255.0 * cum / total + 0.5);
        table[v] = static_cast<BYTE>(std::min(t, 255));
    }
}

// Equalises byte `band` of pixels `step` bytes apart over the whole image.
void equaliseBand(CImage& img, int step, int band) {
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> rows(img);
    Histogram hist = {};
    for (int y = 0; y < h; ++y) {
        const BYTE* p = rows[y] + band;
        for (int x = 0; x < w; ++x)
            ++hist[p[x * step]];
    }
    BYTE table[256];
    buildTable(hist, static_cast<double>(w) * h, table);
    // The histogram is complete before the first write, so the band can be mapped in place.
    for (int y = 0; y < h; ++y) {
        BYTE* p = rows[y] + band;
        for (int x = 0; x < w; ++x)
            p[x * step] = table[p[x * step]];
    }
}

// Ranks each centre by the count of strictly darker window pixels. Two histograms avoid
// recounting: win slides right along a row, and rowStart keeps the leftmost window and slides
// down.
void equaliseLocal8(CImage& img, int r) {
    const int w = img.GetWidth(), h = img.GetHeight();
    if (r < 1 || r > h / 2) {
        Trace("HistogramEqualizationRow: Wrong dimenssion\n");
        return;
    }
    // The window side 2r + 1 must fit both dimensions, so that it overhangs at most one side per
    // axis; w = 10, h = 20, r = 8 gives r = 4.
    r = std::min((std::min(w, h) - 1) / 2, r);
    const int ew = w + 2 * r, eh = h + 2 * r, side = 2 * r + 1;
    // Padding of 255 never counts as darker, since the sum below stops before v. The padded copy
    // also keeps source values readable while img is overwritten.
    std::vector<BYTE> e(static_cast<size_t>(ew) * eh, 255);
    RowTable<BYTE> rows(img);
    for (int y = 0; y < h; ++y)
        std::copy(rows[y], rows[y] + w, e.begin() + static_cast<size_t>(y + r) * ew + r);
    auto at = [&](int x, int y) { return e[static_cast<size_t>(y) * ew + x]; };

    Histogram rowStart = {};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ++rowStart[at(x, y)];
    Histogram win;
    for (int y = 0; y + 1 < h; ++y) {
        std::copy(rowStart, rowStart + 256, win);
        const int ay = r + 1 + std::min({y, r, h - y});
        BYTE* out = rows[y];
        // x ends at w - 2, so the entering column x + side is at most ew - 1, the last padded one.
        for (int x = 0; x + 1 < w; ++x) {
            const int v = at(r + x, r + y);
            uint32_t c = 0;
            for (int b = 0; b < v; ++b)
                c += win[b];
            // The overhang is left out of the area: with r = 2 in a large image, the corner pixel
            // has 3 * 3 = 9 and an inner one 5 * 5 = 25.
            const int area = (r + 1 + std::min({x, r, w - x})) * ay;
            out[x] = static_cast<BYTE>(std::min(255, static_cast<int>(255.0 * c / area + 0.5)));
            for (int k = 0; k < side; ++k) {
                --win[at(x, y + k)];
                ++win[at(x + side, y + k)];
            }
        }
        for (int k = 0; k < side; ++k) {
            --rowStart[at(k, y)];
            ++rowStart[at(k, y + side)];
        }
    }
}

} // namespace

void fnQuindle_HistogramEqualization(CImage& img) {
    if (!hasPixels(img))
        return;
    if (img.GetBitCount() == 8) {
        equaliseBand(img, 1, 0);
    } else if (img.GetBitCount() == 24) {
        // The same as splitting into band images, equalising each and joining them again.
        for (int band = 0; band < 3; ++band)
            equaliseBand(img, 3, band);
    }
}

void fnQuindle_HistogramEqualizationLocal(CImage& img, int r) {
    if (!hasPixels(img))
        return;
    if (img.GetBitCount() == 8) {
        equaliseLocal8(img, r);
    } else if (img.GetBitCount() == 24) {
        // Testing r before the split gives one trace instead of one per band.
        if (r < 1 || r > img.GetHeight() / 2) {
            Trace("HistogramEqualizationRow: Wrong dimenssion\n");
            return;
        }
        CImage red, green, blue;
        Split_Image_RGB(img, red, green, blue);
        equaliseLocal8(red, r);
        equaliseLocal8(green, r);
        equaliseLocal8(blue, r);
        Combine_Images_2RGB(red, green, blue, img);
    }
}

void fnQuindle_HistogramEqualizationRow(CImage& img, int n) {
    if (img.GetBitCount() != 8) {
        Trace("HistogramEqualizationRow: work only on graylevel image\n");
        return;
    }
    if (!hasPixels(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    if (n < 1 || n > h / 2) {
        Trace("HistogramEqualizationRow: Wrong dimenssion\n");
        return;
    }
    // Row k leaves the histogram after its output has been written, so counts must come from an
    // untouched copy; otherwise bins would be decremented for values never added.
    const CImage copy(img);
    RowTable<const BYTE> src(copy);
    RowTable<BYTE> dst(img);
    const double total = static_cast<double>(w) * n;
    auto mapRow = [&](int y, const BYTE* table) {
        for (int x = 0; x < w; ++x)
            dst[y][x] = table[src[y][x]];
    };

    Histogram hist = {};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < w; ++x)
            ++hist[src[y][x]];
    BYTE table[256];
    buildTable(hist, total, table);
    for (int y = 0; y < n / 2; ++y)
        mapRow(y, table);
    // Each step moves the window to rows k + 1 to k + n, whose total stays w * n.
    for (int k = 0; k + n + 2 <= h; ++k) {
        for (int x = 0; x < w; ++x) {
            --hist[src[k][x]];
            ++hist[src[k + n][x]];
        }
        buildTable(hist, total, table);
        mapRow(n / 2 + 1 + k, table);
    }
    // The last table serves the bottom n rows. mapRow reads src, so a row already written above is
    // mapped afresh, not twice.
    for (int y = h - n; y < h; ++y)
        mapRow(y, table);
}
