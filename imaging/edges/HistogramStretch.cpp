// The library's grey-level stretch: the ends of the central window's histogram are cut at a share of
// its pixels and the range between them is mapped onto 0..250 through a 256-entry table.
#include "HistogramStretch.h"
#include "HistogramStretchRows.h"

#include "CGrad.h"
#include "CStopWatch.h"
#include "ImageAccess.h"
#include "QuindleColour.h"
#include "QuindleImaging.h"

#include <algorithm>

using quindle::imaging::RowTable;

namespace {

// The stretched maximum; 251..255 are the overlay entries of the palette.
constexpr int kTop = 250;

// Builds the table and gives its ends: values below low map to 0, from high on to kTop.
void buildStretchTable(const uint32_t hist[256], float frac, int level, BYTE table[256], int& lowEnd,
                       int& highEnd) {
    // Values 250..255 are overlay colours: left out of the total, though the upper search counts them.
    int64_t total = 0;
    for (int v = 0; v < kTop; ++v)
        total += hist[v];
    // Beyond these bounds the table no longer changes; the clamps keep the count and the spread in range
    // (a share that is not a number cuts nothing).
    frac = frac >= 0.0f ? std::min(frac, 2.0f) : 0.0f;
    level = std::clamp(level, -255, 510);
    const int64_t n = static_cast<int64_t>(static_cast<float>(total) * frac);

    int low = 128;
    int64_t sum = 0;
    for (int v = 0; v <= 127; ++v) {
        sum += hist[v];
        if (sum >= n) {
            low = v;
            break;
        }
    }
    int high = 128;
    sum = 0;
    for (int v = kTop; v >= 129; --v) {
        sum += hist[v];
        if (sum >= n) {
            high = v;
            break;
        }
    }
    high = std::min(high, 249);

    if (high - low < 255 - level) {
        const int spread = (low - high + 255 - level) / 2;
        high = std::min(high + spread, 249);
        low = std::max(low - spread, 0);
    }

    for (int v = 0; v < 256; ++v) {
        if (v < low)
            table[v] = 0;
        else if (v >= high)
            table[v] = kTop;
        else
            table[v] = static_cast<BYTE>(static_cast<int>((v - low) * 250.0 / (high - low)));
    }
    lowEnd = low;
    highEnd = high;
}

// True when the computed mapping gives the table for every value (it always should: then the rows are
// mapped in SIMD).
bool computedMappingIsTheTable(const BYTE table[256], int low, int high) {
    if (low < 0 || high <= low || high > kTop)
        return false;
    BYTE all[256];
    for (int v = 0; v < 256; ++v)
        all[v] = static_cast<BYTE>(v);
    quindle::simd::stretchRow(all, 256, low, high);
    return std::equal(all, all + 256, table);
}

// The histogram of one band over columns x0..x1 and rows y0..y1. Four interleaved tables take
// neighbouring pixels, so that a run of equal values (flat paper) does not wait on one counter.
void centralHistogram(const RowTable<BYTE>& rows, int byteOffset, int step, int x0, int x1, int y0, int y1,
                      uint32_t hist[256]) {
    uint32_t counts[4][256] = {};
    for (int y = y0; y <= y1; ++y) {
        const BYTE* __restrict p = rows[y] + byteOffset;
        int x = x0;
        for (; x + 3 <= x1; x += 4) {
            ++counts[0][p[x * step]];
            ++counts[1][p[(x + 1) * step]];
            ++counts[2][p[(x + 2) * step]];
            ++counts[3][p[(x + 3) * step]];
        }
        for (; x <= x1; ++x)
            ++counts[0][p[x * step]];
    }
    for (int v = 0; v < 256; ++v)
        hist[v] = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
}

} // namespace

void Stretch_Band_Histogram(CImage& img, int byteOffset, int step, float frac, int level) {
    const int w = img.GetWidth(), h = img.GetHeight();
    if (w <= 0 || h <= 0 || !img.GetBits() || step < 1 || byteOffset < 0 || byteOffset >= step ||
        static_cast<int64_t>(step) * w > img.GetSpan())
        return;
    RowTable<BYTE> rows(img);

    const int mx = w / 10, my = h / 10;
    uint32_t hist[256];
    centralHistogram(rows, byteOffset, step, mx, w - mx - 1, my, h - my - 1, hist);

    BYTE table[256];
    int low = 0, high = 0;
    buildStretchTable(hist, frac, level, table, low, high);

    if (step == 1 && computedMappingIsTheTable(table, low, high)) {
        for (int y = 0; y < h; ++y)
            quindle::simd::stretchRow(rows[y], static_cast<size_t>(w), low, high);
        return;
    }
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict p = rows[y] + byteOffset;
        if (step == 1) {
            for (int x = 0; x < w; ++x)
                p[x] = table[p[x]];
        } else {
            for (int x = 0; x < w; ++x)
                p[x * step] = table[p[x * step]];
        }
    }
}

void fnQuindle_HistogramStratch(CImage& img, float frac, int level) {
    img.Smooth();
    if (img.GetBitCount() == 8) {
        Stretch_Band_Histogram(img, 0, 1, frac, level);
    } else if (img.GetBitCount() == 24) {
        for (int band = 0; band < 3; ++band)
            Stretch_Band_Histogram(img, band, 3, frac, level);
    }
}

void fnQuindle_StratchandSmooth(CImage& img, float frac, int level, bool smooth) {
    // Timed like the other filters, though this one traces nothing.
    static CStopWatch stopWatch;
    stopWatch.Start();
    if (img.GetBitCount() == 8) {
        Stretch_Band_Histogram(img, 0, 1, frac, level);
        if (smooth)
            g_Grad.DoGaussianSmooth(img);
    } else if (img.GetBitCount() == 24) {
        CImage bands[3];
        Split_Image_RGB(img, bands[0], bands[1], bands[2]);
        for (CImage& band : bands) {
            Stretch_Band_Histogram(band, 0, 1, frac, level);
            if (smooth)
                g_Grad.DoGaussianSmooth(band);
        }
        Combine_Images_2RGB(bands[0], bands[1], bands[2], img);
    }
}
