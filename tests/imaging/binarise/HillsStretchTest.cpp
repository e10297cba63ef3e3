// Local contrast stretches of the hills object: strips and tiles, flat and overlay-white neighbourhoods,
// the wide colour strip stretch, the blend of tile tables against a slow reference, and the painters.
#include "CHills_Detection.h"
#include "QuindleBinarise.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

using namespace fixtures;

namespace {

CImage colourConstant(int w, int h, int v) {
    CImage img(w, h, 24);
    img.Set(static_cast<BYTE>(v));
    return img;
}

// Every pixel of the image (each byte of a colour pixel) satisfies pred(x, y, value).
bool allPixels(const CImage& img, const std::function<bool(int, int, int)>& pred) {
    const int bpp = img.GetBitCount() / 8;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            for (int c = 0; c < bpp; ++c)
                if (!pred(x, y, img.GetPtrXY(x, y)[c]))
                    return false;
    return true;
}

// The tile stretch written out pixel by pixel: tables from the histograms, then for every pixel the
// four tables around it (a tile beyond the grid replaced by the nearest inside it) weighted by distance.
CImage refStretch2D(const CImage& src, int nTiles, float fracLow, float fracHigh) {
    const int W = src.GetWidth(), H = src.GetHeight();
    const int n = std::min(nTiles, 32);
    const int tw0 = (n + W - 1) / n, th0 = (n + H - 1) / n;
    const int tw = std::max(tw0, th0 / 2), th = std::max(th0, tw / 2);
    const int nx = (tw + W - 1) / tw, ny = (th + H - 1) / th;
    std::vector<std::vector<int>> maps(static_cast<size_t>(nx * ny), std::vector<int>(256));
    for (int ty = 0; ty < ny; ++ty)
        for (int tx = 0; tx < nx; ++tx) {
            const int cx = tx * W / nx, cy = ty * H / ny;
            std::vector<long long> h(256);
            for (int y = std::max(cy - th / 2, 0); y < std::min(cy + th + th / 2, H - 1); ++y)
                for (int x = std::max(cx - tw / 2, 0); x < std::min(cx + tw + tw / 2, W - 1); ++x)
                    ++h[px8(src, x, y)];
            long long total = 0;
            for (int l = 0; l <= 253; ++l)
                total += h[static_cast<size_t>(l)];
            const long long cutLo = static_cast<long long>(static_cast<float>(total) * fracLow);
            const long long cutHi = static_cast<long long>(static_cast<float>(total) * fracHigh);
            int lo = 160;
            long long run = 0;
            for (int l = 0; l <= 159; ++l)
                if ((run += h[static_cast<size_t>(l)]) >= cutLo) {
                    lo = l;
                    break;
                }
            int hi = lo;
            run = 0;
            for (int l = 254; l > lo; --l)
                if ((run += h[static_cast<size_t>(l)]) >= cutHi) {
                    hi = l;
                    break;
                }
            auto& m = maps[static_cast<size_t>(ty * nx + tx)];
            for (int l = 0; l < 256; ++l)
                m[static_cast<size_t>(l)] =
                    hi - lo <= 25 ? l
                    : l < lo      ? 20
                    : l >= hi     ? 240
                              : static_cast<int>(static_cast<float>(l - lo) * 220.0f / (hi - lo) + 0.5f) + 20;
        }
    CImage out(src);
    for (int y = 0; y < H - 1; ++y)
        for (int x = 0; x < W - 1; ++x) {
            const int tx = std::min(x / tw, nx - 1), ty = std::min(y / th, ny - 1);
            const int ccx = tx * tw + tw / 2, ccy = ty * th + th / 2;
            const double u = std::abs(x - ccx) / static_cast<double>(tw);
            const double w = std::abs(y - ccy) / static_cast<double>(th);
            const int sx = std::clamp(x < ccx ? tx - 1 : tx + 1, 0, nx - 1);
            const int sy = std::clamp(y < ccy ? ty - 1 : ty + 1, 0, ny - 1);
            const int v = px8(src, x, y);
            auto map = [&](int i, int j) {
                return maps[static_cast<size_t>(j * nx + i)][static_cast<size_t>(v)];
            };
            const double r = (1 - u) * (1 - w) * map(tx, ty) + u * (1 - w) * map(sx, ty) +
                             w * (1 - u) * map(tx, sy) + u * w * map(sx, sy);
            px8(out, x, y) = static_cast<BYTE>(static_cast<int>(r + 1e-9));
        }
    return out;
}

} // namespace

TEST(HillsStretchTest, StripStretchOfOverlayWhiteFlatAndTwoLevelImages) {
    CHills_Detection hills(1, 1);

    // Strips holding only overlay white (255) count nothing: lo 0, hi 250, the identity up to 249 and
    // 250 above, after the 5 x 5 smoothing of the tables (which moves only the ends: 0 -> 1, 1 -> 2,
    // 250 -> 249). The ramp lies in the top rows, which the histogram leaves out.
    CImage white = gray(64, 40, [](int x, int y) { return y == 0 ? x * 4 : 255; });
    hills.HistogramStratch(white, 16, 0.005f);
    for (int x = 0; x < 64; ++x) {
        const int v = x * 4;
        const int want = v == 0 ? 1 : v >= 252 ? 250 : v;
        ASSERT_EQ(px8(white, x, 0), want) << x;
    }
    EXPECT_TRUE(allPixels(white, [](int, int y, int v) { return y == 0 || v == 250; }));

    // A flat strip stretches its level 16 levels wide: lo 120, hi 136, so 120 maps near black.
    CImage flat = constant(64, 40, 120);
    hills.HistogramStratch(flat, 16, 0.005f);
    EXPECT_TRUE(allPixels(flat, [](int, int, int v) { return v == 9; })); // (0+0+0+15.6+31.3)/5

    // One strip over two levels: 50 -> 0 and 200 -> 250 before smoothing, 1 and 249 after.
    CImage two = gray(60, 30, [](int x, int) { return x < 30 ? 50 : 200; });
    hills.HistogramStratch(two, 1, 0.01f);
    EXPECT_TRUE(allPixels(two, [](int x, int, int v) { return v == (x < 30 ? 1 : 249); }));

    // Strips of one column, more strips asked than columns, strip counts below 1, other depths.
    for (int strips : {16, 0, -5, 40}) {
        SCOPED_TRACE(strips);
        CImage narrow = gray(5, 30, [](int x, int y) { return (x * 50 + y * 3) % 250; });
        hills.HistogramStratch(narrow, strips, 0.02f);
        EXPECT_TRUE(allPixels(narrow, [](int, int, int v) { return v <= 250; }));
    }
    const CImage colour = noise(30, 20, 24, 2);
    CImage c(colour);
    hills.HistogramStratch(c, 16, 0.005f);
    EXPECT_TRUE(samePixels(c, colour));
    CImage empty;
    hills.HistogramStratch(empty, 16, 0.005f);
    hills.HistogramStratch2D(empty, 16, 0.1f, 0.1f);
    hills.HistogramStratch2D_Col(empty, 16, 0.1f, 0.1f);
    EXPECT_EQ(empty.GetBits(), nullptr);
}

TEST(HillsStretchTest, TileStretch) {
    CHills_Detection hills(1, 1);
    // A flat tile (range 25 or less) keeps its levels. (Tiles of fewer than 50 pixels would cut 0
    // pixels at 2 per cent, which every level reaches: lo 0.)
    CImage flat = gray(80, 50, [](int x, int y) { return 120 + (x + y) % 3; });
    const CImage flatBefore(flat);
    hills.HistogramStratch2D(flat, 4, 0.02f, 0.5f);
    EXPECT_TRUE(samePixels(flat, flatBefore));

    // One tile over two levels: lo 50, hi 200, so 50 -> 20 and 200 -> 240; the last column and row keep
    // their values.
    const CImage two = gray(40, 40, [](int x, int) { return x < 20 ? 50 : 200; });
    CImage t(two);
    hills.HistogramStratch2D(t, 1, 0.02f, 0.02f);
    EXPECT_TRUE(allPixels(t, [&](int x, int y, int v) {
        const int s = px8(two, x, y);
        return v == (x == 39 || y == 39 ? s : s == 50 ? 20 : 240);
    }));

    // Tiles with tables of their own, blended: against the slow reference, within one level for the
    // rounding of the weights.
    std::mt19937 rng(6);
    const CImage uneven = gray(157, 93, [&](int x, int y) {
        const int light = 60 + x / 2 + y / 3; // uneven lighting
        return std::min(250, ((x / 5 + y / 7) % 4 == 0 ? light / 3 : light) + static_cast<int>(rng() % 9));
    });
    for (int tiles : {1, 3, 16, 40}) {
        SCOPED_TRACE(tiles);
        CImage img(uneven);
        hills.HistogramStratch2D(img, tiles, 0.02f, 0.1f);
        const CImage want = refStretch2D(uneven, tiles, 0.02f, 0.1f);
        int exact = 0;
        for (int y = 0; y < 93; ++y)
            for (int x = 0; x < 157; ++x) {
                const int d = px8(img, x, y) - px8(want, x, y);
                ASSERT_LE(std::abs(d), 1) << x << "," << y;
                exact += d == 0;
            }
        EXPECT_GT(exact, 157 * 93 * 99 / 100);
    }

    // Tiny images and other depths.
    for (int size : {1, 2, 5}) {
        CImage tiny = noise(size, size, 8, 1);
        hills.HistogramStratch2D(tiny, 32, 0.02f, 0.1f);
    }
    const CImage colour = noise(30, 20, 24, 2);
    CImage c(colour);
    hills.HistogramStratch2D(c, 16, 0.02f, 0.1f);
    EXPECT_TRUE(samePixels(c, colour));
}

TEST(HillsStretchTest, ColourTileStretch) {
    CHills_Detection hills(1, 1);
    // One tile over every byte of two colours: lo 50, hi 200, so 50 -> 10 and 200 -> 230; the last
    // column and row are not mapped.
    CImage two(40, 30, 24);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                px24(two, x, y, c) = x < 20 ? 50 : 200;
    CImage t(two);
    hills.HistogramStratch2D_Col(t, 1, 0.02f, 0.02f);
    EXPECT_TRUE(allPixels(t, [&](int x, int y, int v) {
        const int s = px24(two, x, y, 0);
        return v == (x == 39 || y == 29 ? s : s == 50 ? 10 : 230);
    }));

    // A flat image: each tile's range is at least 16 wide, so the mapping exists and stays monotone.
    CImage flat = colourConstant(50, 40, 128);
    hills.HistogramStratch2D_Col(flat, 16, 0.02f, 0.1f);
    const int v0 = px24(flat, 0, 0, 0);
    EXPECT_TRUE(allPixels(flat, [&](int x, int y, int v) { return x == 49 || y == 39 || v == v0; }));

    // 8-bit images are left alone.
    const CImage grey = noise(30, 20, 8, 3);
    CImage g(grey);
    hills.HistogramStratch2D_Col(g, 16, 0.02f, 0.1f);
    EXPECT_TRUE(samePixels(g, grey));
}

TEST(HillsStretchTest, WideColourStripStretch) {
    // Exactly five times as wide as high: strips. A flat strip has no span (lo = hi = 128 with the
    // minimum span 0 of level 255) and keeps its levels; the smoothing keeps a flat image flat.
    CImage strips = colourConstant(100, 20, 128);
    ImageHistogramStratch_ByStrips_Color(strips, 0.02f, 255);
    EXPECT_TRUE(allPixels(strips, [](int, int, int v) { return v == 128; }));
    // The same with level 254: a span of 1 is widened by nothing (d / 2 = 0).
    CImage strips254 = colourConstant(100, 20, 128);
    ImageHistogramStratch_ByStrips_Color(strips254, 0.02f, 254);
    EXPECT_TRUE(allPixels(strips254, [](int, int, int v) { return v == 128; }));

    // One pixel narrower: the whole-image stretch, which maps a flat 128 to 250.
    CImage whole = colourConstant(99, 20, 128);
    ImageHistogramStratch_ByStrips_Color(whole, 0.02f, 255);
    EXPECT_TRUE(allPixels(whole, [](int, int, int v) { return v == 250; }));

    // A strip of overlay white counts nothing (lo 0, hi 249): 255 maps to 250. The last column is never
    // mapped and the smoothing carries it two columns in.
    CImage white = colourConstant(100, 20, 255);
    ImageHistogramStratch_ByStrips_Color(white, 0.02f, 95);
    EXPECT_TRUE(allPixels(white, [](int x, int, int v) { return x > 96 || v == 250; }));
    EXPECT_EQ(px24(white, 99, 10, 0), 255);

    // Two levels per strip with the minimum span: every value lands in 0..250 and the order is kept.
    CImage ramp(120, 20, 24);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x)
            for (int c = 0; c < 3; ++c)
                px24(ramp, x, y, c) = static_cast<BYTE>((x % 2) ? 80 + x / 4 : 160);
    ImageHistogramStratch_ByStrips_Color(ramp, 0.02f, 95);
    EXPECT_TRUE(allPixels(ramp, [](int, int, int v) { return v <= 250; }));

    // Other depths are left alone.
    const CImage grey = noise(100, 20, 8, 4);
    CImage g(grey);
    ImageHistogramStratch_ByStrips_Color(g, 0.02f, 95);
    EXPECT_TRUE(samePixels(g, grey));
}

TEST(HillsStretchTest, HillsAndValleysPainters) {
    CHills_Detection hills(1, 1);
    // Rows of 100 with a dip of 60 at column 3 and a hill of 180 at 5..6: the hill paints 254, the
    // valley 255 on rows 1..H-2; columns are constant and paint nothing; every level is capped at 249.
    auto row = [](int x) { return x == 3 ? 60 : x == 5 || x == 6 ? 180 : x == 11 ? 255 : 100; };
    CImage img = gray(12, 8, [&](int x, int) { return row(x); });
    hills.HistogramStratch2D_HillsVallysByMinMax(img, 0.0f, 0.0f);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const int capped = std::min(row(x), 249);
            const bool inner = y >= 1 && y <= 6;
            const int want = inner && x == 3 ? 255 : inner && (x == 5 || x == 6) ? 254 : capped;
            ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
        }
    EXPECT_EQ(img.GetPaletteColor(255).rgbRed, 0xA0);
    EXPECT_EQ(img.GetPaletteColor(250).rgbBlue, 0xFF);

    // A bar 6..9 of 200 on 50: the derivative rises at 5 and 6 and falls at 9 and 10; the fall after the
    // rise paints the samples strictly between 6 and 9 with 170.
    CImage bar = gray(14, 6, [](int x, int) { return x >= 6 && x <= 9 ? 200 : 50; });
    hills.HistogramStratch2D_HillsVallysByGrad(bar, 50);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 14; ++x) {
            const int want = x == 7 || x == 8 ? 170 : x >= 6 && x <= 9 ? 200 : 50;
            ASSERT_EQ(px8(bar, x, y), want) << x << "," << y;
        }

    // Other depths are left alone.
    const CImage colour = noise(20, 10, 24, 5);
    CImage c(colour);
    hills.HistogramStratch2D_HillsVallysByMinMax(c, 0.0f, 0.0f);
    hills.HistogramStratch2D_HillsVallysByGrad(c, 0);
    EXPECT_TRUE(samePixels(c, colour));
}
