// Integral-image thresholds: window sizes, the per-column gradient limits (narrow images included), the
// marking and growth, and the branches of the configurable form against brute-force means.
#include "imaging/binarise/IntegralThresholds.h"

#include "CContours.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "imaging/edges/CGrad.h"
#include "support/BoxMeanReference.h"

#include "GvkMisc.h"
#include "QuindleThresholds.h"
#include "WinPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace fixtures;
using namespace quindle::binarise;

namespace {

void setPxF(CImage& img, int x, int y, float v) {
    std::memcpy(img.GetPtrXY(x, y), &v, 4);
}
CImage floatImage(int w, int h, const std::function<float(int, int)>& f) {
    CImage img(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPxF(img, x, y, f(x, y));
    return img;
}
CImage words(int w, int h, const std::function<int(int, int)>& f) {
    CImage img(w, h, 16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPx16(img, x, y, static_cast<uint16_t>(f(x, y)));
    return img;
}

// The limit estimate written out plainly from its description; rows 0 and 1 of the expected image start
// as those of the input.
void referenceLimits(const CImage& in, std::vector<int>& low, std::vector<int>& high) {
    const int w = in.GetWidth(), h = in.GetHeight(), groups = w / 16;
    low.assign(w, 0);
    high.assign(w, 0);
    for (int x = 0; x < w; ++x) {
        low[x] = px16(in, x, 0);
        high[x] = px16(in, x, 1);
    }
    for (int g = 5; g < groups; ++g) {
        std::vector<long> hist(128, 0);
        for (int k = g - 4; k <= g; ++k)
            for (int y = 10; y <= h - 11; ++y)
                for (int x = 16 * k; x < 16 * k + 16; ++x)
                    ++hist[std::min<int>(px16(in, x, y), 127)];
        long total = 0;
        int highest = -1;
        for (int b = 0; b < 128; ++b) {
            total += hist[b];
            if (hist[b])
                highest = b;
        }
        int q = 8;
        long sum = 0;
        for (int b = highest + 1; b >= 8; --b) {
            sum += b < 128 ? hist[b] : 0;
            if (sum > total / 8) {
                q = b + 1;
                break;
            }
        }
        for (int x = 16 * g; x < 16 * g + 16; ++x) {
            low[x] = std::max(q / 3, 5);
            high[x] = std::max(q / 2, 7);
        }
    }
    if (w > 81)
        for (int x = 0; x <= 79; ++x) {
            low[x] = low[81];
            high[x] = high[81];
        }
    const int src = 16 * groups - 18;
    if (src >= 0 && src < w)
        for (int x = std::max(16 * groups - 16, 0); x < w; ++x) {
            low[x] = low[src];
            high[x] = high[src];
        }
}

std::filesystem::path scratchFolder(const char* name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "results");
    return dir;
}

// Drawn text: dark bars (grey 40) of a few pixels' width on a bright, slightly shaded ground.
CImage textLine(int w, int h) {
    return gray(w, h, [=](int x, int y) {
        const bool bar = y >= h / 3 && y < 2 * h / 3 && (x % 14) >= 4 && (x % 14) < 8 && x > 20 && x < w - 20;
        return bar ? 40 : 200 + (x * 20) / w;
    });
}

} // namespace

TEST(IntegralThresholdsTest, KernelSizeFromTheImageExtent) {
    const struct {
        int given, m, want;
    } cases[] = {{0, 60, 26},   {0, 61, 20}, {0, 100, 46}, {0, 20, 10},  {0, 300, 60},
                 {100, 60, 60}, {3, 60, 10}, {-5, 60, 10}, {33, 999, 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.given << " " << c.m);
        EXPECT_EQ(integralKernelSize(c.given, c.m), c.want);
    }
    // The configurable form takes the smaller side and traces the size: 100 x 60 gives 26.
    TraceCapture trace;
    CImage src = constant(100, 60, 120), grad, dir;
    IntegralContorsParams p{};
    fnQuindle_LocateMinimasZones_Int(src, grad, dir, p);
    EXPECT_TRUE(trace.contains("Kernal Size = 26\n"));
    EXPECT_TRUE(trace.contains("Dynamic Thresholds Integral -  Time = "));
}

TEST(IntegralThresholdsTest, GradientLimitsFollowThePooledHistograms) {
    const int widths[] = {8, 15, 16, 20, 31, 32, 40, 64, 81, 82, 90, 95, 96, 97, 130, 203};
    for (int w : widths) {
        SCOPED_TRACE(::testing::Message() << "width " << w);
        const int h = 40;
        // Magnitudes rise from group to group and vary within a group; rows 0 and 1 start with a marker
        // that shows where no limit is written.
        CImage grad = words(w, h, [](int x, int y) { return y < 2 ? 999 : (x / 16) * 9 + (x * 7 + y) % 11; });
        std::vector<int> low, high;
        referenceLimits(grad, low, high);
        estimateGradientLimits(grad);
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(px16(grad, x, 0), low[x]) << x;
            ASSERT_EQ(px16(grad, x, 1), high[x]) << x;
        }
        if (w >= 96) {
            EXPECT_LT(px16(grad, 0, 0), 999); // the first groups took the limits of column 81
        }
    }
}

TEST(IntegralThresholdsTest, GradientLimitsOfAClearedImage) {
    CImage grad(200, 50, 16);
    estimateGradientLimits(grad);
    for (int x = 0; x < 200; ++x) {
        EXPECT_EQ(px16(grad, x, 0), 5) << x;
        EXPECT_EQ(px16(grad, x, 1), 7) << x;
    }
    CImage grey = constant(200, 50, 3);
    estimateGradientLimits(grey); // not a 16-bit image
    EXPECT_EQ(px8(grey, 0, 0), 3);
}

TEST(IntegralThresholdsTest, MarkingAndGrowth) {
    const int w = 40, h = 30;
    // Every pixel dark against its mean (value 50, mean 100, margin 0); the gradient is 0 except where
    // a case sets it. Limits: low 5, high 7.
    CImage value = floatImage(w, h, [](int, int) { return 50.0f; });
    CImage mean = floatImage(w, h, [](int, int) { return 100.0f; });
    CImage mean7 = floatImage(w, h, [](int, int) { return 60.0f; });
    // A strong-edge column at x = 20 (gradient 6: not below the low limit, within the high one) and a
    // stronger one at x = 30 (gradient 8, above the high limit).
    CImage grad = words(w, h, [](int x, int y) {
        if (y == 0)
            return 5;
        if (y == 1)
            return 7;
        return x == 20 ? 6 : x == 30 ? 8 : 0;
    });
    // One pixel of the x = 20 column is brighter than its 7-window mean.
    setPxF(mean7, 20, 15, 40.0f);
    CImage mark(w, h, 8);
    markAndGrow(value, mean, mean7, grad, 0.0f, mark);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const int m = px8(mark, x, y);
            const bool frame = x < 2 || x > w - 3 || y < 2 || y > h - 3;
            if (frame) {
                EXPECT_EQ(m, 0);
            } else if (x == 20) {
                // Grown where its marked neighbours lie in the seed box, examined only where it is
                // brighter than its 7-window mean; outside rows 9 .. h - 10 never queued.
                const int want = y < 10 || y > h - 11 ? 0 : y == 15 ? 10 : 128;
                EXPECT_EQ(m, want);
            } else if (x == 30) {
                EXPECT_EQ(m, y >= 10 && y <= h - 11 ? 10 : 0);
            } else {
                EXPECT_EQ(m, 200);
            }
        }

    // Without a margin a pixel equal to its mean is not ink; with one it is.
    CImage flat = floatImage(w, h, [](int, int) { return 100.0f; });
    CImage none(w, h, 8), some(w, h, 8);
    markAndGrow(flat, flat, flat, grad, 0.0f, none);
    markAndGrow(flat, flat, flat, grad, 0.5f, some);
    EXPECT_EQ(px8(none, 5, 5), 0);
    EXPECT_EQ(px8(some, 5, 5), 200);
}

TEST(IntegralThresholdsTest, GrowthStaysInsideItsBox) {
    // One marked seed region in the middle of a field of strong-edge pixels that pass the growth test:
    // growth floods the field but queues no neighbour beyond 11 .. size - 11 (the seeds' own
    // neighbours may lie one further out, at 9 .. size - 10).
    const int w = 50, h = 44;
    CImage value = floatImage(w, h, [](int, int) { return 50.0f; });
    CImage mean = floatImage(w, h, [](int, int) { return 100.0f; });
    CImage grad = words(w, h, [&](int x, int y) {
        if (y == 0)
            return 5;
        if (y == 1)
            return 7;
        return (x >= 24 && x <= 26 && y >= 20 && y <= 22) ? 0 : 6;
    });
    CImage mark(w, h, 8);
    markAndGrow(value, mean, value, grad, 0.0f, mark);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int m = px8(mark, x, y);
            const bool seed = x >= 24 && x <= 26 && y >= 20 && y <= 22;
            const bool box = x >= 11 && x <= w - 11 && y >= 11 && y <= h - 11;
            ASSERT_EQ(m, seed ? 200 : box ? 128 : 0) << x << "," << y;
        }
}

TEST(IntegralThresholdsTest, ShortFormOnNarrowImagesMarksNothing) {
    for (int w : {20, 50, 81, 82, 88, 95}) {
        SCOPED_TRACE(::testing::Message() << "width " << w);
        CImage src = textLine(w, 70), work16, work8;
        fnQuindle_LocateMinimasZones_NewIntImg(src, work16, work8, 0, 30.0f);
        ASSERT_EQ(src.GetBitCount(), 8);
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(px8(src, x, y), 255) << x << "," << y;
        EXPECT_EQ(work8.GetWidth(), w);
        EXPECT_EQ(px8(work8, 3, 3), 255);
        EXPECT_EQ(work16.GetBitCount(), 16);
    }
}

TEST(IntegralThresholdsTest, ShortFormMarksDarkPixelsAndInverts) {
    const int w = 160, h = 80;
    // A uniform image is ink wherever the margin is above 0 (every pixel equals its mean).
    CImage uniform = constant(w, h, 120), work16, work8;
    fnQuindle_LocateMinimasZones_NewIntImg(uniform, work16, work8, 0, 1.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 2 && x <= w - 3 && y >= 2 && y <= h - 3;
            ASSERT_EQ(px8(uniform, x, y), inside ? 255 - 200 : 255) << x << "," << y;
        }
    CImage none = constant(w, h, 120);
    fnQuindle_LocateMinimasZones_NewIntImg(none, work16, work8, 0, 0.0f);
    EXPECT_EQ(px8(none, 50, 40), 255);

    // Text: bar pixels are ink, the bright ground between bars is not (with margin 0).
    CImage text = textLine(w, h);
    CImage smoothed(text);
    g_Grad.DoGaussianSmooth(smoothed);
    fnQuindle_LocateMinimasZones_NewIntImg(text, work16, work8, 20, 0.0f);
    EXPECT_EQ(px8(text, 4 * 14 + 5, h / 2), 55);
    EXPECT_NE(px8(text, 4 * 14 + 12, h / 2), 55);
    for (int y = 2; y <= h - 3; ++y)
        for (int x = 2; x <= w - 3; ++x) {
            const bool dark = px8(smoothed, x, y) < reference::boxMean(smoothed, x, y, 20) - 0.01f;
            const bool bright = px8(smoothed, x, y) > reference::boxMean(smoothed, x, y, 20) + 0.01f;
            if (dark) {
                ASSERT_EQ(px8(text, x, y), 55) << x << "," << y;
            }
            if (bright) {
                ASSERT_NE(px8(text, x, y), 55) << x << "," << y;
            }
        }
}

TEST(IntegralThresholdsTest, LevelBranchesUseTheBoxMeans) {
    const int w = 70, h = 50;
    const struct {
        const char* name;
        bool low, smooth;
    } cases[] = {{"low levels", true, false},
                 {"high-low levels", false, false},
                 {"low levels of the smoothed source", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = noise(w, h, 8, 91), grad, dir;
        CImage pixelSource(src);
        if (c.smooth)
            g_Grad.DoGaussianSmooth(pixelSource);
        IntegralContorsParams p{};
        p.bLowLevels = c.low;
        p.bHighLowLevels = !c.low;
        p.bSmoothGrad = c.smooth;
        p.nKernelSize = 15;
        p.fFactor1 = 30.0f;
        p.fFactor2 = 0.0f;
        p.fFactor3 = -30.0f;
        fnQuindle_LocateMinimasZones_Int(src, grad, dir, p);
        int checked = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float v = c.smooth ? static_cast<float>(px8(pixelSource, x, y))
                                         : reference::boxMean(pixelSource, x, y, 3);
                const float a = reference::boxMean(pixelSource, x, y, 15);
                // Skip values within rounding distance of a class boundary.
                const float d = v - a;
                if (std::abs(d - 30) < 0.01f || std::abs(d) < 0.01f || std::abs(d + 30) < 0.01f)
                    continue;
                const int want = c.low ? (d < -30  ? 64
                                          : d < 0  ? 128
                                          : d < 30 ? 192
                                                   : 255)
                                       : (d > 30    ? 192
                                          : d > 0   ? 128
                                          : d > -30 ? 64
                                                    : 0);
                ASSERT_EQ(px8(src, x, y), want) << x << "," << y;
                ++checked;
            }
        EXPECT_GT(checked, w * h * 9 / 10);
    }
}

TEST(IntegralThresholdsTest, NoBranchChangesOnlyBySmoothingAndWritesTheMeans) {
    const std::filesystem::path dir = scratchFolder("quindle_integral_test");
    SetPathBase(dir.wstring().c_str());
    CImage src = noise(40, 30, 8, 4), grad, dirImg;
    const CImage original(src);
    IntegralContorsParams p{};
    fnQuindle_LocateMinimasZones_Int(src, grad, dirImg, p);
    EXPECT_TRUE(samePixels(src, original));
    EXPECT_TRUE(std::filesystem::exists(dir / "results" / "Intgal_avImage.bmp"));
    CImage written;
    ASSERT_TRUE(written.ImportFile((dir / "results" / "Intgal_avImage.bmp").wstring().c_str()));
    EXPECT_EQ(px24(written, 20, 15, 0), gvkmisc::round(reference::boxMean(original, 20, 15, 3)));
    EXPECT_EQ(px24(written, 20, 15, 1), gvkmisc::round(reference::boxMean(original, 20, 15, 7)));
    EXPECT_EQ(px24(written, 20, 15, 2), gvkmisc::round(reference::boxMean(original, 20, 15, 10)));

    p.bSmoothGrad = 1;
    CImage smoothed(original);
    g_Grad.DoGaussianSmooth(smoothed);
    fnQuindle_LocateMinimasZones_Int(src, grad, dirImg, p);
    EXPECT_TRUE(samePixels(src, smoothed));
    EXPECT_EQ(grad.GetBitCount(), 16);
    SetPathBase(L"");
    std::filesystem::remove_all(dir);
}

TEST(IntegralThresholdsTest, GradientPathKeepsFlatDarkPixels) {
    const std::filesystem::path dir = scratchFolder("quindle_integral_grad_test");
    SetPathBase(dir.wstring().c_str());
    const int w = 200, h = 90;
    // Bars 8 pixels wide, so that their centres stay flat after smoothing.
    CImage src = gray(w, h, [](int x, int y) {
        const bool bar = y >= 30 && y < 60 && (x % 20) >= 4 && (x % 20) < 12 && x > 20 && x < 180;
        return bar ? 40 : 200 + x / 10;
    });
    CImage grad, dirImg;
    IntegralContorsParams p{};
    p.bGradient = 1;
    p.fFactor2 = 4.4f; // margin 4
    fnQuindle_LocateMinimasZones_Int(src, grad, dirImg, p);
    EXPECT_EQ(grad.GetBitCount(), 16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int m = px8(src, x, y);
            ASSERT_TRUE(m == 0 || m == 10 || m == 128 || m == 200) << x << "," << y;
        }
    // The centre of a bar is flat and dark; the bright ground between bars is not ink.
    EXPECT_EQ(px8(src, 5 * 20 + 8, 45), 200);
    const int between = px8(src, 5 * 20 + 16, 45);
    EXPECT_TRUE(between == 0 || between == 10) << between;
    for (const char* name : {"Intgal_avImage.bmp", "Intgal_angImg.bmp", "Intgal_mskImg.bmp"})
        EXPECT_TRUE(std::filesystem::exists(dir / "results" / name)) << name;
    SetPathBase(L"");
    std::filesystem::remove_all(dir);
}

TEST(IntegralThresholdsTest, ContourBranchFillsBufferZero) {
    const int w = 120, h = 60;
    // Three dark blocks on a bright ground.
    CImage src = gray(w, h, [](int x, int y) {
        const bool block =
            y > 20 && y < 40 && ((x > 15 && x < 30) || (x > 50 && x < 65) || (x > 85 && x < 100));
        return block ? 30 : 210;
    });
    CImage grad, dirImg;
    IntegralContorsParams p{};
    p.bContours = 1;
    p.nSelect = 1;
    p.nKernelSize = 40;
    p.fFactor1 = -10.0f;
    p.fFactor2 = -30.0f;
    p.fFactor3 = -60.0f;
    TraceCapture trace;
    mainContours.nSpots[0] = 0;
    fnQuindle_LocateMinimasZones_Int(src, grad, dirImg, p);
    EXPECT_GE(mainContours.nSpots[0], 3);
    EXPECT_TRUE(trace.contains("Edge By Dynamic Integral -  Time = "));
    // The grey levels start at 16; below them only the paths of the second level's spots, drawn with
    // 1 (outer contours) or 9.
    int drawn = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = px8(src, x, y);
            ASSERT_TRUE(v >= 16 || v == 1 || v == 9) << x << "," << y << ": " << v;
            drawn += v < 16;
        }
    EXPECT_GT(drawn, 150); // the outlines of the three blocks, about 60 pixels each
    // The chain features gave the spots their direction signatures.
    bool signature = false;
    for (int i = 0; i < mainContours.nSpots[0]; ++i)
        for (float a : mainContours.pSpots[0][i].DirAngles)
            signature |= a != 0.0f;
    EXPECT_TRUE(signature);
    const RGBQUAD c1 = src.GetPaletteColor(1);
    EXPECT_EQ(c1.rgbRed, 0xFF);
    EXPECT_EQ(c1.rgbBlue, 0x80);
    EXPECT_EQ(c1.rgbGreen, 0x00);
    const RGBQUAD c2 = src.GetPaletteColor(2);
    EXPECT_EQ(c2.rgbRed, 0x00);
    EXPECT_EQ(c2.rgbGreen, 0xFF);
    EXPECT_EQ(c2.rgbBlue, 0xFF);
}

TEST(IntegralThresholdsTest, OtherDepthsOnlySetTheWorkImages) {
    CImage colour = noise(30, 20, 24, 8);
    const CImage original(colour);
    CImage grad, dirImg;
    IntegralContorsParams p{};
    p.bGradient = 1;
    fnQuindle_LocateMinimasZones_Int(colour, grad, dirImg, p);
    EXPECT_TRUE(samePixels(colour, original));
    EXPECT_EQ(grad.GetBitCount(), 16);
    EXPECT_EQ(dirImg.GetWidth(), 30);
    EXPECT_EQ(px8(dirImg, 1, 1), 255);

    fnQuindle_LocateMinimasZones_NewIntImg(colour, grad, dirImg, 0, 5.0f);
    EXPECT_TRUE(samePixels(colour, original));

    CImage empty;
    fnQuindle_LocateMinimasZones_NewIntImg(empty, grad, dirImg, 0, 5.0f);
    EXPECT_EQ(empty.GetWidth(), 0);
}
