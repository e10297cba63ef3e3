// Histogram stretch to 0..250: the end searches, the minimum range, the central window, bands.
#include "imaging/edges/HistogramStretch.h"
#include "QuindleImaging.h"
#include "imaging/edges/CGrad.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

TEST(HistogramStretchTest, EndSearchesAndMinimumRange) {
    struct Case {
        const char* name;
        CImage img;
        int in, out; // a value present in the image and what it becomes
        int in2, out2;
    };
    const Case cases[] = {
        // low 100, high 200; range 100 < 160 widens by 30 each way: 70..230.
        {"two levels", gray(40, 40, [](int x, int y) { return (x + y) % 2 ? 200 : 100; }), 100, 46, 200, 203},
        // high found nowhere between 250 and 129 stays 128; spread 76: 44..204.
        {"uniform 120", constant(100, 100, 120), 120, 118, 120, 118},
        // total 0 and n 0: low 0, high 250 capped to 249; 0..248 scale by 250 / 249.
        {"all overlay values", constant(30, 30, 252), 252, 250, 252, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(c.img);
        Stretch_Band_Histogram(img, 0, 1, 0.02f, 95);
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x) {
                const int v = px8(c.img, x, y);
                ASSERT_TRUE(v == c.in || v == c.in2);
                ASSERT_EQ(px8(img, x, y), v == c.in ? c.out : c.out2) << x << "," << y;
            }
    }
}

TEST(HistogramStretchTest, PixelsOutsideTheCentralWindowAreMappedButNotCounted) {
    // A 100 x 100 image: the window is rows and columns 10..89. Outside it a ramp that would move both
    // ends if it were counted.
    CImage img = gray(100, 100, [](int x, int y) {
        const bool inside = x >= 10 && x <= 89 && y >= 10 && y <= 89;
        return inside ? 120 : (x * 7 + y) % 250;
    });
    const CImage src(img);
    Stretch_Band_Histogram(img, 0, 1, 0.02f, 95);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const int v = px8(src, x, y);
            const int want = v < 44 ? 0 : v >= 204 ? 250 : static_cast<int>((v - 44) * 250.0 / 160);
            ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
        }

    // With the whole window at overlay values the ramp outside spreads over 0..250 by 250 / 249.
    CImage over = gray(60, 60, [](int x, int y) {
        const bool inside = x >= 6 && x <= 53 && y >= 6 && y <= 53;
        return inside ? 255 : (x * 60 + y) % 256;
    });
    const CImage overSrc(over);
    Stretch_Band_Histogram(over, 0, 1, 0.02f, 95);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const int v = px8(overSrc, x, y);
            ASSERT_EQ(px8(over, x, y), v >= 249 ? 250 : v * 250 / 249) << x << "," << y;
        }
}

TEST(HistogramStretchTest, EachBandByItsOwnHistogram) {
    // Red uniform 120, green uniform 252, blue uniform 0 (low 0, high 128 widened by 16 to 144).
    CImage img(40, 30, 24);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            px24(img, x, y, 2) = 120;
            px24(img, x, y, 1) = 252;
            px24(img, x, y, 0) = 0;
        }
    struct Variant {
        const char* name;
        bool library;
    };
    for (const Variant& v :
         {Variant{"fnQuindle_HistogramStratch", true}, Variant{"fnQuindle_StratchandSmooth", false}}) {
        SCOPED_TRACE(v.name);
        CImage out(img);
        if (v.library)
            fnQuindle_HistogramStratch(out, 0.02f, 95);
        else
            fnQuindle_StratchandSmooth(out, 0.02f, 95, false);
        ASSERT_EQ(out.GetBitCount(), 24);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                ASSERT_EQ(px24(out, x, y, 2), 118) << x << "," << y;
                ASSERT_EQ(px24(out, x, y, 1), 250) << x << "," << y;
                ASSERT_EQ(px24(out, x, y, 0), 0) << x << "," << y;
            }
    }
}

TEST(HistogramStretchTest, StretchAndSmoothIsStretchThenGaussian) {
    const CImage src = gray(50, 40, [](int x, int y) { return 60 + (x * 13 + y * 29) % 97; });
    CImage expect(src);
    Stretch_Band_Histogram(expect, 0, 1, 0.02f, 95);
    CGrad g;
    g.DoGaussianSmooth(expect);

    CImage got(src);
    fnQuindle_StratchandSmooth(got, 0.02f, 95, true);
    EXPECT_TRUE(samePixels(got, expect));

    // The colour form stretches and smooths each band alone.
    CImage colour(50, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            for (int c = 0; c < 3; ++c)
                px24(colour, x, y, c) = px8(src, x, y);
    fnQuindle_StratchandSmooth(colour, 0.02f, 95, true);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(px24(colour, x, y, c), px8(expect, x, y)) << x << "," << y;
}

TEST(HistogramStretchTest, UnsupportedImagesAndBandsStayUnchanged) {
    const CImage deep = noise(20, 20, 16, 3);
    CImage img(deep);
    fnQuindle_StratchandSmooth(img, 0.02f, 95, true);
    EXPECT_TRUE(samePixels(img, deep));

    // A band that would run past the stored row, or an offset outside the pixel.
    const CImage grey = noise(21, 20, 8, 3);
    CImage a(grey), b(grey);
    Stretch_Band_Histogram(a, 0, 3, 0.02f, 95);
    Stretch_Band_Histogram(b, 1, 1, 0.02f, 95);
    EXPECT_TRUE(samePixels(a, grey));
    EXPECT_TRUE(samePixels(b, grey));

    CImage empty;
    fnQuindle_HistogramStratch(empty, 0.02f, 95);
    fnQuindle_StratchandSmooth(empty, 0.02f, 95, true);
    EXPECT_EQ(empty.GetWidth(), 0);
}
