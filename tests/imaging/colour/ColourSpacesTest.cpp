// Colour-space conversions: greys and primaries through the pixel functions, the round trips of the image
// conversions within their truncation, the L*a*b* white point, the hue, saturation and lightness shifts,
// the depth checks, the value equalisation, the reference plane and the sorted palette.
#include "QuindleColour.h"
#include "QuindleFilters.h"

#include "imaging/ImageFixtures.h"
#include "imaging/colour/ColorClasses.h"
#include "imaging/colour/ColourFixtures.h"
#include "imaging/colour/ColourSpaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

using namespace colour_fixtures;
using namespace quindle::colour;

TEST(ColourSpacesTest, GreysHaveNoHueOrSaturation) {
    for (const float v : {0.0f, 1.0f, 77.0f, 128.0f, 254.0f, 255.0f}) {
        SCOPED_TRACE(v);
        float h, s, val;
        RGB2HSV(v, v, v, h, s, val);
        EXPECT_EQ(h, 0.0f);
        EXPECT_EQ(s, 0.0f);
        EXPECT_EQ(val, v);
        float l;
        RGB2HLS(v, v, v, h, l, s);
        EXPECT_EQ(h, 170.0f);
        EXPECT_EQ(s, 0.0f);
        EXPECT_NEAR(l, v + 0.5f, 1e-3f); // (2v * 255 + 255) / 510
        float r, g, b;
        HLS2RGB(r, g, b, 33.0f, l, 0.0f);
        EXPECT_EQ(r, l);
        EXPECT_EQ(g, l);
        EXPECT_EQ(b, l);
        HSV2RGB(r, g, b, 99.0f, 0.0f, v);
        EXPECT_EQ(r, v);
        EXPECT_EQ(b, v);
    }
}

TEST(ColourSpacesTest, PrimariesLandOnTheirHues) {
    struct Case {
        const char* name;
        Rgb c;
        int hsvHue, hlsHue;
    };
    const Case cases[] = {
        {"red", {255, 0, 0}, 0, 0},        {"green", {0, 255, 0}, 85, 85},    {"blue", {0, 0, 255}, 170, 170},
        {"yellow", {255, 255, 0}, 42, 42}, {"cyan", {0, 255, 255}, 127, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage hsv = plain(1, 1, c.c), hls = plain(1, 1, c.c);
        Image_RGB_2_HSV(hsv);
        Image_RGB_2_HLS(hls);
        EXPECT_EQ(rgbAt(hsv, 0, 0).r, c.hsvHue);
        EXPECT_EQ(rgbAt(hsv, 0, 0).g, 255); // full saturation
        EXPECT_EQ(rgbAt(hsv, 0, 0).b, 255); // value
        EXPECT_EQ(rgbAt(hls, 0, 0).r, c.hlsHue);
        EXPECT_EQ(rgbAt(hls, 0, 0).g, 255); // saturation
        EXPECT_EQ(rgbAt(hls, 0, 0).b, 128); // lightness (255 * 255 + 255) / 510 = 128
    }
}

// Every conversion and its inverse over a chart of colours: each channel comes back within the loss of
// storing the components as bytes. One hue step is chroma / 42.5 (about 6 levels of a saturated channel),
// and HSV adds the gap between its two hue scales. L*a*b* is tested from channel 60 up: a and b stored as
// whole units move a channel near 0 by up to 20 levels, where the sRGB curve is steepest.
TEST(ColourSpacesTest, ImageRoundTripsStayWithinTheirTolerance) {
    struct Case {
        const char* name;
        void (*forward)(CImage&);
        void (*back)(CImage&);
        int from, tolerance;
    };
    const Case cases[] = {
        {"HSV", Image_RGB_2_HSV, Image_HSV_2_RGB, 0, 10},
        {"HLS", Image_RGB_2_HLS, Image_HLS_2_RGB, 0, 8},
        {"YCbCr", image_RGB_2_YCbCr, image_YCbCr_2_RGB, 0, 4},
        {"Lab", image_RGB_2_Lab, image_Lab_2_RGB, 60, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage original = chart(15, c.from);
        CImage img(original);
        c.forward(img);
        EXPECT_FALSE(fixtures::samePixels(img, original));
        c.back(img);
        EXPECT_LE(maxChannelDifference(img, original), c.tolerance);
    }
}

TEST(ColourSpacesTest, LabOfWhiteAndBlackAndXyzOfWhite) {
    CImage img = plain(2, 1, {255, 255, 255});
    setRgb(img, 1, 0, {0, 0, 0});
    image_RGB_2_Lab(img);
    EXPECT_EQ(rgbAt(img, 0, 0).r, 250); // 2.5 x L = 100
    EXPECT_EQ(rgbAt(img, 0, 0).g, 127);
    EXPECT_EQ(rgbAt(img, 0, 0).b, 127);
    EXPECT_EQ(rgbAt(img, 1, 0).r, 0);
    EXPECT_EQ(rgbAt(img, 1, 0).g, 127);
    EXPECT_EQ(rgbAt(img, 1, 0).b, 127);

    double X, Y, Z;
    RGB2XYZ(255, 255, 255, X, Y, Z);
    EXPECT_NEAR(X, 95.047, 1e-3);
    EXPECT_NEAR(Y, 100.0, 1e-3);
    EXPECT_NEAR(Z, 108.883, 1e-3);
    BYTE r, g, b;
    XYZ2RGB(X, Y, Z, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);
    // Outside the gamut the channels clamp rather than wrap.
    XYZ2RGB(0.0, 0.0, 200.0, r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 255);
}

TEST(ColourSpacesTest, ColourShiftWrapsHueOnceAndSaturatesTheOthers) {
    const CImage original = chart(51);
    auto shifted = [&](int dh, int ds, int dl) {
        CImage img(original);
        Image_Colors_Shift(img, dh, ds, dl);
        return img;
    };
    // A hue shift of 300 is one of 45 after one wrap of 255; 255 is a full turn.
    EXPECT_TRUE(fixtures::samePixels(shifted(300, 0, 0), shifted(45, 0, 0)));
    EXPECT_TRUE(fixtures::samePixels(shifted(-255, 0, 0), shifted(0, 0, 0)));

    // No saturation leaves greys; full lightness leaves white.
    const CImage grey = shifted(0, -300, 0), white = shifted(0, 0, 300);
    for (int y = 0; y < original.GetHeight(); ++y)
        for (int x = 0; x < original.GetWidth(); ++x) {
            const Rgb g = rgbAt(grey, x, y), w = rgbAt(white, x, y);
            ASSERT_TRUE(g.r == g.g && g.g == g.b) << x << "," << y;
            ASSERT_TRUE(w.r == 255 && w.g == 255 && w.b == 255) << x << "," << y;
        }

    // Red turned a third of the circle becomes green (within the rounding terms of the HLS formulas).
    CImage red = plain(1, 1, {255, 0, 0});
    Image_Colors_Shift(red, 85, 0, 0);
    EXPECT_LE(rgbAt(red, 0, 0).r, 2);
    EXPECT_GE(rgbAt(red, 0, 0).g, 253);
    EXPECT_LE(rgbAt(red, 0, 0).b, 2);
}

TEST(ColourSpacesTest, FaceCorrectionWithoutShiftsOrStretchChangesNothing) {
    const CImage original = chart(51);
    CImage img(original);
    fnSorbrelFaceCorrection(img, 0, 0, 0, false);
    EXPECT_TRUE(fixtures::samePixels(img, original));
    fnSorbrelFaceCorrection(img, 10, 0, 0, false);
    CImage viaShift(original);
    Image_Colors_Shift(viaShift, 10, 0, 0);
    EXPECT_TRUE(fixtures::samePixels(img, viaShift));
}

// The conversions read three bytes per pixel; an 8-bit image has one, so it is left alone (as are 1-bit
// and empty images) instead of being read past its rows.
TEST(ColourSpacesTest, ConversionsLeaveOtherDepthsAndEmptyImagesUnchanged) {
    const std::pair<const char*, std::function<void(CImage&)>> ops[] = {
        {"RGB to HSV", Image_RGB_2_HSV},
        {"HSV to RGB", Image_HSV_2_RGB},
        {"RGB to HLS", Image_RGB_2_HLS},
        {"HLS to RGB", Image_HLS_2_RGB},
        {"RGB to Lab", image_RGB_2_Lab},
        {"Lab to RGB", image_Lab_2_RGB},
        {"RGB to YCbCr", image_RGB_2_YCbCr},
        {"YCbCr to RGB", image_YCbCr_2_RGB},
        {"shift", [](CImage& i) { Image_Colors_Shift(i, 20, 20, 20); }},
        {"face correction", [](CImage& i) { fnSorbrelFaceCorrection(i, 20, 20, 20, false); }},
        {"post-process", SorbrelPostProcess},
        {"basic colours", MapBasicColors},
        {"clustering", Image_Clustering},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        for (const int bits : {1, 8}) {
            if (bits == 8 && (std::string(name) == "post-process" || std::string(name) == "clustering"))
                continue; // these two take 8-bit images as well
            const CImage original = fixtures::noise(13, 5, bits, 7);
            CImage img(original);
            op(img);
            EXPECT_TRUE(fixtures::samePixels(img, original)) << bits << " bits";
        }
        CImage empty;
        op(empty);
        EXPECT_EQ(empty.GetWidth(), 0);
    }
}

TEST(ColourSpacesTest, PostProcessEqualisesTheValueOfColourAndGreyImages) {
    // A low-contrast grey ramp: its value spreads over the whole scale and the pixels stay grey.
    CImage colour(64, 4, 24);
    for (int x = 0; x < 64; ++x)
        fillRgb(colour, x, 0, x, 3, {100 + x / 4, 100 + x / 4, 100 + x / 4});
    SorbrelPostProcess(colour);
    EXPECT_LT(rgbAt(colour, 0, 0).r, 30);
    EXPECT_EQ(rgbAt(colour, 63, 0).r, 255);
    for (int x = 0; x < 64; ++x) {
        const Rgb c = rgbAt(colour, x, 2);
        ASSERT_TRUE(c.r == c.g && c.g == c.b) << x;
    }

    CImage grey = fixtures::gray(64, 4, [](int x, int) { return 100 + x / 4; });
    CImage equalised(grey);
    fnQuindle_HistogramEqualization(equalised);
    SorbrelPostProcess(grey);
    EXPECT_TRUE(fixtures::samePixels(grey, equalised));
}

TEST(ColourSpacesTest, UvPlaneReplacesAnyImage) {
    for (const int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        CImage img = fixtures::noise(7, 3, bits, 3);
        fnQuindle_UVcol_Space(img);
        ASSERT_EQ(img.GetWidth(), 256);
        ASSERT_EQ(img.GetHeight(), 256);
        ASSERT_EQ(img.GetBitCount(), 24);
        for (const auto& [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {17, 200}}) {
            EXPECT_EQ(img.GetPtrXY(x, y)[0], x);
            EXPECT_EQ(img.GetPtrXY(x, y)[1], 128);
            EXPECT_EQ(img.GetPtrXY(x, y)[2], y);
        }
    }
}

TEST(ColourSpacesTest, ClusteringSortsThePaletteAndKeepsThePicture) {
    const CImage original = chart(51);
    CImage dithered(original);
    ASSERT_TRUE(dithered.DitherTo8Bit());
    CImage img(original);
    Image_Clustering(img);
    ASSERT_EQ(img.GetBitCount(), 8);
    const RGBQUAD* pal = img.GetColors();
    auto key = [](const RGBQUAD& c) {
        return c.rgbRed * c.rgbRed + c.rgbGreen * c.rgbGreen + c.rgbBlue * c.rgbBlue;
    };
    for (int k = 1; k < img.GetNumColors(); ++k)
        ASSERT_LE(key(pal[k - 1]), key(pal[k])) << k;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) {
            const RGBQUAD a = img.GetPaletteColor(*img.GetPtrXY(x, y));
            const RGBQUAD b = dithered.GetPaletteColor(*dithered.GetPtrXY(x, y));
            ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue)
                << x << "," << y;
        }
    CImage kept;
    fnQuindle_img_ResLay(kept);
    EXPECT_TRUE(fixtures::samePixels(kept, img));

    // A basic-colour map is the plain dither.
    CImage basic(original);
    MapBasicColors(basic);
    EXPECT_TRUE(fixtures::samePixels(basic, dithered));
}

// XYZ2RGB looks its companding up in a threshold table; it must give exactly the byte that the formula,
// rounded, gives. The reference here is the plain formula.
TEST(ColourSpacesTest, TabledCompandingMatchesTheFormula) {
    auto reference = [](double linear) {
        const double c = linear > 0.0031308 ? 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055 : 12.92 * linear;
        return static_cast<int>(std::clamp(std::floor(c * 255.0 + 0.5), 0.0, 255.0));
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> any(-0.1, 1.1);
    for (int i = 0; i < 200000; ++i) {
        // Random grey linear values, so that X, Y and Z map to the same linear value in every channel.
        const double lin = i < 100000 ? any(rng) : (i - 100000) / 100000.0;
        const double X = 95.047 * lin, Y = 100.0 * lin, Z = 108.883 * lin;
        BYTE r, g, b;
        XYZ2RGB(X, Y, Z, r, g, b);
        const double linR = (3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z) / 100.0;
        ASSERT_EQ(r, reference(linR)) << lin;
        const double linB = (0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z) / 100.0;
        ASSERT_EQ(b, reference(linB)) << lin;
    }
    // Every byte survives RGB2XYZ and XYZ2RGB.
    for (int v = 0; v < 256; ++v) {
        double X, Y, Z;
        RGB2XYZ(static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v), X, Y, Z);
        BYTE r, g, b;
        XYZ2RGB(X, Y, Z, r, g, b);
        ASSERT_EQ(r, v);
        ASSERT_EQ(g, v);
        ASSERT_EQ(b, v);
    }
}
