// Field colour clustering (refusals, ground and ink of drawn fields, stroke width, statistics of large
// fields), the visible-band test, the colour maps and the soft smoothing against a plain reference.
#include "QuindleColour.h"

#include "imaging/ImageFixtures.h"
#include "imaging/colour/ColorClasses.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fixtures;

namespace {

// Fills a rectangle whose corners are both included, matching the way the fields are given in
// these tests. The colour arrives as red, green, blue but is stored with blue in channel 0.
void fillRgb(CImage& img, int x0, int y0, int x1, int y1, int r, int g, int b) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            px24(img, x, y, 0) = static_cast<BYTE>(b);
            px24(img, x, y, 1) = static_cast<BYTE>(g);
            px24(img, x, y, 2) = static_cast<BYTE>(r);
        }
}

// A white 24-bit page with six blue bars 3 pixels wide and 16 high, 8 apart, from (12, 10).
CImage barsPage(int r = 0, int g = 0, int b = 200) {
    CImage img(100, 40, 24);
    img.Set(255);
    for (int i = 0; i < 6; ++i)
        fillRgb(img, 12 + 8 * i, 10, 14 + 8 * i, 25, r, g, b);
    return img;
}

// Holds the outputs of one clustering call, preset to values that can be recognised later, so a
// test can tell an output left alone from one that was written. A second run on the same object
// overwrites the earlier results.
struct Clustering {
    COLOR_CLASS_STAT stats[25];
    int ground = -7;
    UINT32 ink = 77;
    float result = 0;

    Clustering() { std::memset(stats, 0x5a, sizeof stats); }
    void run(CImage& img, RECT field, bool smooth) {
        result = Field_Colors_Clustering(img, &field, stats, &ground, &ink, smooth);
    }
};

} // namespace

TEST(FieldColoursTest, ClusteringRefusesBadFieldsAndTouchesNothing) {
    // Each clustering test makes this call before its first run, so none of them depends on
    // another test having run earlier.
    Init_ColorClasses_LUT();
    CImage page = barsPage();
    CImage grey(100, 40, 8);
    struct Case {
        const char* name;
        CImage* img;
        RECT field;
    };
    // Field edges are inclusive, so 10 to 16 is 7 rows and 0 to 256 is 257 columns. A right edge
    // one less than the left gives no columns at all.
    const Case cases[] = {
        {"7 rows high", &page, {10, 10, 60, 16}},       {"257 columns wide", &page, {0, 10, 256, 25}},
        {"257 rows high", &page, {10, 0, 60, 256}},     {"no columns", &page, {30, 10, 29, 25}},
        {"off the image", &page, {200, 100, 220, 120}}, {"grey image", &grey, {10, 10, 60, 25}},
    };
    unsigned char untouched[sizeof(COLOR_CLASS_STAT) * 25];
    std::memset(untouched, 0x5a, sizeof untouched);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so the preset values are in place again before the call.
        Clustering k;
        k.run(*c.img, c.field, true);
        EXPECT_FLOAT_EQ(k.result, -1.0f);
        EXPECT_EQ(k.ground, -7);
        EXPECT_EQ(k.ink, 77u);
        EXPECT_EQ(std::memcmp(k.stats, untouched, sizeof untouched), 0);
    }
    // 256 x 256 is still accepted, and no lower limit on the width below that.
    CImage big(300, 300, 24);
    big.Set(255);
    Clustering k;
    // 10 to 265 inclusive is exactly 256 in both directions, the largest field accepted. Any
    // result of 0 or more means accepted, as a refusal returns -1.
    k.run(big, {10, 10, 265, 265}, false);
    EXPECT_GE(k.result, 0.0f);
    k.run(page, {40, 10, 40, 25}, false);
    EXPECT_GE(k.result, 0.0f);
}

TEST(FieldColoursTest, UniformInkOnUniformGroundGivesBothClassesAndTheStrokeWidth) {
    Init_ColorClasses_LUT();
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "raw");
        // The page is drawn again for each mode, so the smoothed pass cannot affect the raw one or
        // the other way round.
        CImage page = barsPage();
        Clustering k;
        // The field is 51 x 16 = 816 pixels. Each of its 16 rows crosses six bars, which makes 96
        // row runs of 3 pixels against 18 column runs of 16.
        k.run(page, {10, 10, 60, 25}, smooth);
        EXPECT_EQ(k.ground, eWHITE);
        EXPECT_EQ(k.ink, static_cast<UINT32>(eBLUE));
        // Row runs of 3 pixels dominate the column runs of 16.
        EXPECT_NEAR(k.result, 3.0f, smooth ? 1.0f : 0.0f);
        // These loose limits hold in both modes. Smoothing mixes the bars' edges with the white
        // around them, so exact colours are expected only from the raw pass.
        EXPECT_GT(k.stats[eBLUE].Blue, 150);
        EXPECT_GT(k.stats[eWHITE].Red, 240);
        if (!smooth) {
            // The ground's colour comes from the margin, the ink's from its pixels.
            EXPECT_EQ(k.stats[eWHITE].Red, 255);
            EXPECT_EQ(k.stats[eBLUE].Blue, 200);
            EXPECT_EQ(k.stats[eBLUE].Red, 0);
            // 288 of the field's 816 pixels are ink.
            EXPECT_EQ(k.stats[eBLUE].Share, 288 * 200 / 816);
            // Shares are in two-hundredths and truncated: 70 for the ink and 129 for the ground,
            // which add up to 199 rather than 200.
            EXPECT_EQ(k.stats[eWHITE].Share, 528 * 200 / 816);
            // The squared statistic is a mean and not a sum: 200 x 200 = 40000, whatever the
            // number of ink pixels.
            EXPECT_EQ(k.stats[eBLUE].Blue2, 40000);
        }
    }
}

TEST(FieldColoursTest, DarkInkOnLightGroundAndLightInkOnDarkGround) {
    Init_ColorClasses_LUT();
    CImage black = barsPage(0, 0, 0);
    Clustering k;
    k.run(black, {10, 10, 60, 25}, false);
    EXPECT_EQ(k.ground, eWHITE);
    EXPECT_EQ(k.ink, static_cast<UINT32>(eBLACK));

    // Inverse print: a black page with white bars.
    CImage inv(100, 40, 24);
    inv.Set(0);
    // These bars are 4 pixels wide, one more than on the other page, so the expected stroke width
    // of 4 cannot be left over from the earlier run on the same object.
    for (int i = 0; i < 6; ++i)
        fillRgb(inv, 12 + 8 * i, 10, 15 + 8 * i, 25, 255, 255, 255);
    k.run(inv, {10, 10, 60, 25}, false);
    EXPECT_EQ(k.ground, eBLACK);
    EXPECT_EQ(k.ink, static_cast<UINT32>(eWHITE));
    EXPECT_FLOAT_EQ(k.result, 4.0f);
}

TEST(FieldColoursTest, FieldWithoutInkKeepsItsGround) {
    Init_ColorClasses_LUT();
    // Nothing differs from the ground: no ink, no stroke, and the ground's statistics stay whole (black
    // would otherwise be taken for the ink's colour and overwrite a black ground).
    for (int v : {0, 255}) {
        SCOPED_TRACE(v);
        CImage flat(60, 40, 24);
        flat.Set(static_cast<BYTE>(v));
        Clustering k;
        k.run(flat, {10, 10, 40, 25}, true);
        EXPECT_EQ(k.ground, v ? eWHITE : eBLACK);
        EXPECT_EQ(k.ink, static_cast<UINT32>(eNOCOL));
        EXPECT_FLOAT_EQ(k.result, 0.0f);
        // 200 is the full share, so all pixels of the field are counted for the ground.
        EXPECT_EQ(k.stats[k.ground].Share, 200);
    }
}

TEST(FieldColoursTest, LargeFieldStatisticsDoNotOverflow) {
    Init_ColorClasses_LUT();
    // 256 x 256 ink pixels: their squared sums pass 2^31.
    CImage img(270, 270, 24);
    img.Set(255);
    // The red square fills the field exactly, leaving no white pixel inside it. The white ground
    // expected below can therefore come only from the margin around the field. The squared sum is
    // 65536 x 40000 = 2,621,440,000.
    fillRgb(img, 6, 6, 261, 261, 200, 0, 0);
    Clustering k;
    k.run(img, {6, 6, 261, 261}, false);
    EXPECT_EQ(k.ground, eWHITE);
    // Stops the test here if the ink is not red, as the statistics read next are those of the red
    // class.
    ASSERT_EQ(k.ink, static_cast<UINT32>(eRED));
    EXPECT_EQ(k.stats[eRED].Share, 200);
    EXPECT_EQ(k.stats[eRED].Red, 200);
    EXPECT_EQ(k.stats[eRED].Red2, 40000);
}

TEST(FieldColoursTest, VisibleBandCases) {
    struct Case {
        const char* name;
        // The first byte is the colour class, followed by red, green and blue. Bands are numbered
        // in the same order, 0 to 2.
        BYTE text[4], ground[4];
        float contrast;
        int band;
        bool visible;
        int weight;
    };
    // The difference in a band does not decide alone. Blue on black differs by 60 in both red and
    // green, yet the red band is expected to be visible and the green one not, so the classes
    // count as well.
    const Case cases[] = {
        {"undefined text class", {255, 0, 0, 0}, {eWHITE, 255, 255, 255}, 2, 0, true, 0},
        {"undefined ground class", {eRED, 9, 9, 9}, {255, 0, 0, 0}, 2, 1, true, 0},
        {"red on white, red band", {eRED, 180, 20, 20}, {eWHITE, 255, 255, 255}, 2, 0, false, 0},
        {"red on white, green band", {eRED, 180, 20, 20}, {eWHITE, 255, 255, 255}, 2, 1, true, 0},
        {"red on white, blue band", {eRED, 180, 20, 20}, {eWHITE, 255, 255, 255}, 2, 2, true, 0},
        {"red on cream keeps its weight", {eRED, 180, 20, 20}, {eWHITE, 248, 248, 240}, 20, 1, true, 19},
        {"blue on black, blue band", {eBLUE, 60, 60, 250}, {eBLACK, 0, 0, 0}, 2, 2, true, 1},
        {"blue on black, red band", {eBLUE, 60, 60, 250}, {eBLACK, 0, 0, 0}, 2, 0, true, 0},
        {"blue on black, green band", {eBLUE, 60, 60, 250}, {eBLACK, 0, 0, 0}, 2, 1, false, 0},
        {"weak, strongest band", {eBLACK, 10, 10, 20}, {eGRAY, 0, 0, 0}, 2, 2, true, -10},
        {"weak, other band", {eBLACK, 10, 10, 20}, {eGRAY, 0, 0, 0}, 2, 0, false, 0},
        {"partial dark on dark", {eBLACK, 20, 20, 100}, {eBLACK, 0, 0, 0}, 8, 2, true, 6},
        {"partial dark on dark, short band", {eBLACK, 20, 20, 100}, {eBLACK, 0, 0, 0}, 8, 0, false, 0},
        {"partial light on white", {eLIGHTBLUE, 200, 200, 255}, {eWHITE, 255, 255, 255}, 2, 0, true, 0},
        {"partial light on white, blue",
         {eLIGHTBLUE, 200, 200, 255},
         {eWHITE, 255, 255, 255},
         2,
         2,
         false,
         0},
        {"fallback on dark magenta", {eRED, 100, 80, 100}, {eDARKMAG, 100, 0, 100}, 2, 1, true, 10},
        {"fallback on dark magenta, red", {eRED, 100, 80, 100}, {eDARKMAG, 100, 0, 100}, 2, 0, false, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are constant and the function takes plain byte pointers, so it works on
        // copies.
        BYTE text[4], ground[4];
        std::memcpy(text, c.text, 4);
        std::memcpy(ground, c.ground, 4);
        // A value that no case expects, so each case also proves that the weight was written, even
        // when it should be 0.
        int weight = 1234;
        EXPECT_EQ(fnQuindle_IsItVisibleBand(c.band, text, ground, c.contrast, weight), c.visible);
        EXPECT_EQ(weight, c.weight);
    }
    BYTE t[4] = {eRED, 1, 2, 3};
    int weight = 5;
    // Band 3 is past the last one, so the answer is false, and the weight must still be reset from
    // 5 to 0. The missing text pointer below is refused as well.
    EXPECT_FALSE(fnQuindle_IsItVisibleBand(3, t, t, 2, weight));
    EXPECT_EQ(weight, 0);
    EXPECT_FALSE(fnQuindle_IsItVisibleBand(0, nullptr, t, 2, weight));
}

TEST(FieldColoursTest, ColourMapsReplaceTheImage) {
    CImage img(4, 2, 24);
    fillRgb(img, 0, 0, 1, 1, 200, 0, 0);
    fillRgb(img, 2, 0, 3, 1, 255, 255, 255);
    // The colour image is replaced in place by an 8-bit one whose pixel values are the class
    // numbers.
    fnQuindle_DoColorMapImg(img);
    ASSERT_EQ(img.GetBitCount(), 8);
    EXPECT_EQ(px8(img, 0, 1), eRED);
    EXPECT_EQ(px8(img, 3, 0), eWHITE);

    CImage grey = constant(7, 5, 90);
    CImage greyColour(7, 5, 24);
    greyColour.Set(90);
    fnQuindle_DoColorMap2DImg(greyColour);
    ASSERT_EQ(greyColour.GetWidth(), 512);
    ASSERT_EQ(greyColour.GetHeight(), 512);
    ASSERT_EQ(greyColour.GetBitCount(), 24);
    // All 35 pixels have the same grey, so they must fall on a single cell of the map and leave
    // the rest of it white. A colourless grey lands at (255, 255).
    int marked = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            marked += px24(greyColour, x, y, 0) != 255 || px24(greyColour, x, y, 1) != 255 ||
                      px24(greyColour, x, y, 2) != 255;
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(px24(greyColour, 255, 255, 2), 254);
    EXPECT_EQ(px24(greyColour, 255, 255, 1), 255);
    EXPECT_EQ(px24(greyColour, 255, 255, 0), 254);

    // A pure red pixel lands in the last row of the green-free half.
    CImage red(1, 1, 24);
    fillRgb(red, 0, 0, 0, 0, 255, 0, 0);
    fnQuindle_DoColorMap2DImg(red);
    EXPECT_EQ(px24(red, 255, 510, 2), 255); // row 511 - 256/256, column 511 - 256 = 255

    // Other depths stay as they are.
    const CImage greyBefore(grey);
    fnQuindle_DoColorMap2DImg(grey);
    EXPECT_TRUE(samePixels(grey, greyBefore));
    CImage deep(3, 3, 32), empty;
    const CImage deepBefore(deep);
    fnQuindle_DoColorMapImg(deep);
    fnQuindle_DoColorMapImg(empty);
    EXPECT_TRUE(samePixels(deep, deepBefore));
    EXPECT_EQ(empty.GetWidth(), 0);
}

TEST(FieldColoursTest, SoftSmoothMatchesAPlainReference) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const CImage src = noise(13, 9, bits, 7);
        CImage out(src);
        // Smooths in place, while the expected values are taken from src. A filter that read
        // neighbours it had already smoothed would not match.
        SoftSmooth(out);
        const int bpp = bits / 8;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x)
                for (int c = 0; c < bpp; ++c) {
                    auto at = [&](int dx, int dy) { return int(src.GetPtrXY(x + dx, y + dy)[c]); };
                    int want = src.GetPtrXY(x, y)[c];
                    // The one-pixel border keeps its values, as its neighbourhood is incomplete.
                    // Inside, the weights are 1 for corners, 2 for sides and 20 for the centre, 32
                    // in all, hence the shift by 5. A lone 100 among zeros becomes 2000 >> 5 = 62,
                    // and a flat area keeps its value.
                    if (x > 0 && y > 0 && x < 12 && y < 8)
                        want = (at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1) +
                                2 * (at(0, -1) + at(0, 1) + at(-1, 0) + at(1, 0)) + 20 * at(0, 0)) >>
                               5;
                    ASSERT_EQ(int(out.GetPtrXY(x, y)[c]), want) << x << "," << y;
                }
    }
    // With two rows every pixel belongs to the border, so nothing may change.
    CImage thin = noise(9, 2, 8, 3);
    const CImage thinBefore(thin);
    SoftSmooth(thin);
    EXPECT_TRUE(samePixels(thin, thinBefore));
}
