// Uneven illumination and colour sharpening: the test for a card lit unevenly (brightest 5 % of the
// halves of its central part) with histogram equalisation and tile stretch of every band, and the green
// band weighted by how far red and blue lie from their local means.
#include "QuindleBinarise.h"

#include "CContours.h"
#include "ImageAccess.h"
#include "imaging/colour/AreaTools.h"

#include "CHills_Detection.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "GvkMisc.h"
#include "QuindleColour.h"
#include "Trace.h"

#include <algorithm>
#include <cstdlib>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// The unevenness test: the halves differ by more than kMinSpread and less than kMaxSpread, all lie
// below kAllBelow and one at least below kOneBelow.
constexpr int kMinSpread = 20;
constexpr int kMaxSpread = 90;
constexpr int kAllBelow = 200;
constexpr int kOneBelow = 100;
// Above this whole-image bright level the bands are also stretched tile by tile.
constexpr int kStretchAbove = 140;

// The level above which the brightest 5 % of the inclusive rectangle of an 8-bit image lie (255 when the
// rectangle holds too few pixels to reach that share). The count is taken from the rectangle as given;
// only its part inside the image is read.
int brightLevel(const CImage& img, int left, int top, int right, int bottom) {
    const int need = static_cast<int>((right - left + 1) * 0.05 * (bottom - top + 1));
    int hist[256] = {};
    const int x0 = std::max(left, 0), x1 = std::min(right, img.GetWidth() - 1);
    const int y0 = std::max(top, 0), y1 = std::min(bottom, img.GetHeight() - 1);
    if (x0 <= x1) {
        RowTable<const BYTE> rows(img);
        for (int y = y0; y <= y1; ++y) {
            const BYTE* p = rows[y];
            for (int x = x0; x <= x1; ++x)
                ++hist[p[x]];
        }
    }
    int sum = 0;
    for (int v = 255; v >= 0; --v) {
        sum += hist[v];
        if (sum >= need)
            return v;
    }
    return 255;
}

bool between(int a, int b) {
    const int d = std::abs(a - b);
    return d > kMinSpread && d < kMaxSpread;
}

void adjustNonHomogenous(CImage& img) {
    const int bits = img.GetBitCount();
    if ((bits != 8 && bits != 24) || !hasPixels(img))
        return;
    const int width = img.GetWidth(), height = img.GetHeight();
    RECT centre;
    centre.left = static_cast<int>(static_cast<float>(width) * 0.1f);
    centre.top = static_cast<int>(static_cast<float>(height) * 0.1f);
    centre.right = static_cast<int>(static_cast<float>(width) * 0.9f);
    centre.bottom = static_cast<int>(static_cast<float>(height) * 0.9f);

    CImage bands[3];
    CImage work;
    int nBands = 1;
    if (bits == 24) {
        Split_Image_RGB(img, bands[0], bands[1], bands[2]);
        Crop_Rect_2_Img(bands[1], work, &centre, false);
        nBands = 3;
    } else {
        bands[0] = img;
        Crop_Rect_2_Img(bands[0], work, &centre, false);
    }
    if (!hasPixels(work))
        return;

    const int w = work.GetWidth(), h = work.GetHeight();
    const int left = brightLevel(work, 0, 0, w / 2, h - 1);
    const int right = brightLevel(work, w / 2 + 1, 0, w - 1, h - 1);
    const int upper = brightLevel(work, 0, 0, w - 1, h / 2);
    const int lower = brightLevel(work, 0, h / 2 + 1, w - 1, h - 1);
    const int highest = std::max({left, right, upper, lower});
    const int lowest = std::min({left, right, upper, lower});
    if (!between(left, right) || !between(upper, lower) || highest >= kAllBelow || lowest >= kOneBelow)
        return;

    const int whole = brightLevel(work, 0, 0, w - 1, h - 1);
    CHills_Detection hills(width, height);
    for (int b = 0; b < nBands; ++b) {
        fnQuindle_HistogramEqualization(bands[b]);
        if (whole > kStretchAbove)
            hills.HistogramStratch2D(bands[b], 16, 0.02f, 0.5f);
    }
    if (bits == 24)
        Combine_Images_2RGB(bands[0], bands[1], bands[2], img);
    else
        img = std::move(bands[0]);
}

// The window of the local means: two thirds of the height less a margin, 10 to 60 pixels.
int sharpKernel(int h) {
    const int k = h > 60 ? (2 * h - 60) / 3 : (2 * h - 40) / 3;
    return std::clamp(k, 10, 60);
}

void sharpByColors(CImage& img) {
    static CStopWatch watch;
    watch.Start();
    if (img.GetBitCount() != 24 || !hasPixels(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    int xDpi = 0, yDpi = 0;
    img.GetDPI(xDpi, yDpi);
    CImage red, green, blue;
    Split_Image_RGB(img, red, green, blue);
    const int kernel = sharpKernel(h);
    CImage integral, meanRed, meanBlue;
    mainContours.IntegralImage(red, integral);
    mainContours.AvlImage(integral, meanRed, kernel);
    mainContours.IntegralImage(blue, integral);
    mainContours.AvlImage(integral, meanBlue, kernel);
    if (meanRed.GetWidth() != w || meanRed.GetHeight() != h || meanBlue.GetWidth() != w ||
        meanBlue.GetHeight() != h)
        return;

    RowTable<const BYTE> rRows(red), bRows(blue);
    RowTable<BYTE> gRows(green);
    RowTable<const float> arRows(meanRed), abRows(meanBlue);
    for (int y = 0; y < h; ++y) {
        const BYTE* __restrict r = rRows[y];
        const BYTE* __restrict b = bRows[y];
        BYTE* __restrict g = gRows[y];
        const float* __restrict ar = arRows[y];
        const float* __restrict ab = abRows[y];
        for (int x = 0; x < w; ++x) {
            // A mean of 0 means a black neighbourhood, so the pixel itself is 0 and equals its mean:
            // the ratio is 1 there, as everywhere a band matches its surroundings.
            const float qr = ar[x] > 0.0f ? static_cast<float>(r[x]) / ar[x] : 1.0f;
            const float qb = ab[x] > 0.0f ? static_cast<float>(b[x]) / ab[x] : 1.0f;
            const float v = std::min(static_cast<float>(g[x]) * qr * qb, 255.0f);
            g[x] = static_cast<BYTE>(gvkmisc::round(v));
        }
    }
    green.SetDPI(xDpi, yDpi);
    img = std::move(green);
    Trace("Sharppen By Color Time  = %8.3f\n", watch.ElapsedMicro() / 1000.0);
}

} // namespace

void AdjustNonHomogenousImage(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("AdjustNonHomogenousImage", [&] { adjustNonHomogenous(img); });
}

void fnQuindle_SharpImageByColors(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("SharpImageByColors", [&] { sharpByColors(img); });
}
