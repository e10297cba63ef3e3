// Signature extraction on drawn signature fields: size, resolution and values of the result at 300 DPI,
// other resolutions and bad input left alone, specks and off-plane ink dropped.
#include "QuindleBinarise.h"

#include "CContours.h"
#include "imaging/edges/Canny.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using fixtures::countValue;
using fixtures::px24;
using fixtures::px8;
using fixtures::samePixels;

namespace {

constexpr double kPi = 3.14159265358979;

// A signature field of a card: slightly noisy paper, and a pen stroke three pixels thick following a
// wavy line with two loops over the given box (centre cx, cy, half sizes rx, ry).
struct Stroke {
    int cx, cy, rx, ry;
};
CImage signatureField(int w, int h, const Stroke& s, int bits, const BYTE ink[3], int dpi) {
    CImage img(w, h, bits);
    img.SetDPI(dpi, dpi);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int paper = 220 + static_cast<int>(rng() % 12);
            for (int c = 0; c < bits / 8; ++c)
                img.GetPtrXY(x, y)[c] = static_cast<BYTE>(paper);
        }
    auto dab = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                BYTE* p = img.GetPtrXY(x + dx, y + dy);
                if (!p)
                    continue;
                for (int c = 0; c < bits / 8; ++c)
                    p[c] = bits == 8 ? ink[0] : ink[c];
            }
    };
    for (int i = 0; i <= 4000; ++i) {
        const double t = i / 4000.0;
        const double x = s.cx - s.rx + 2.0 * s.rx * t + 0.15 * s.rx * std::sin(4 * kPi * t);
        const double y = s.cy + s.ry * std::sin(2 * kPi * t) * std::cos(6 * kPi * t);
        dab(static_cast<int>(x), static_cast<int>(y));
    }
    return img;
}

constexpr BYTE kBlack[3] = {30, 30, 30};

} // namespace

TEST(SignatureExtractionTest, FieldAt300DpiBecomesAHalfSizeBlackOnWhiteSignature) {
    struct Case {
        const char* name;
        int bits;
        Stroke stroke;
    };
    const Case cases[] = {
        {"grey, centred", 8, {300, 100, 180, 60}},       {"colour, centred", 24, {300, 100, 180, 60}},
        {"grey, wide and flat", 8, {300, 100, 240, 18}}, {"grey, narrow and tall", 8, {300, 100, 50, 70}},
        {"grey, off centre", 8, {200, 70, 120, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = signatureField(600, 200, c.stroke, c.bits, kBlack, 300);
        fnOCR_Extruct_Signature(img);
        ASSERT_EQ(img.GetBitCount(), 8);
        // Half the field and the white frame of 2 pixels before and 3 after, within a few pixels of
        // rounding: the ink box is grown to the field's proportions before it is scaled.
        EXPECT_NEAR(img.GetWidth(), 300 + 5, 4);
        EXPECT_NEAR(img.GetHeight(), 100 + 5, 4);
        int xDpi, yDpi;
        img.GetDPI(xDpi, yDpi);
        EXPECT_EQ(xDpi, 300 * img.GetWidth() / 600);
        EXPECT_EQ(yDpi, 300 * img.GetWidth() / 600);
        const int ink = countValue(img, 0), paper = countValue(img, 255), specks = countValue(img, 250);
        EXPECT_EQ(ink + paper + specks, img.GetWidth() * img.GetHeight());
        EXPECT_GT(ink, 200);
        EXPECT_GT(paper, ink);
        // The frame is white.
        for (int x = 0; x < img.GetWidth(); ++x) {
            EXPECT_NE(px8(img, x, 0), 0);
            EXPECT_NE(px8(img, x, img.GetHeight() - 1), 0);
        }
        EXPECT_EQ(g_Canny.m_nMaxSpots, 4000);
    }
}

TEST(SignatureExtractionTest, FieldsOutsideTheResolutionOrDepthAreLeftExactlyAsTheyWere) {
    struct Case {
        const char* name;
        std::function<CImage()> make;
    };
    const Case cases[] = {
        {"200 DPI",
         [] {
             return signatureField(400, 134, {200, 67, 120, 40}, 8, kBlack, 200);
         }},
        {"200 DPI colour",
         [] {
             return signatureField(400, 134, {200, 67, 120, 40}, 24, kBlack, 200);
         }},
        {"311 DPI",
         [] {
             return signatureField(300, 100, {150, 50, 90, 30}, 8, kBlack, 311);
         }},
        {"300 by 250 DPI",
         [] {
             CImage img = signatureField(300, 100, {150, 50, 90, 30}, 8, kBlack, 300);
             img.SetDPI(300, 250);
             return img;
         }},
        {"1-bit", [] { return fixtures::noise(64, 32, 1, 2); }},
        {"4-bit", [] { return fixtures::noise(64, 32, 4, 3); }},
        {"16-bit", [] { return fixtures::noise(64, 32, 16, 4); }},
        {"empty", [] { return CImage(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = c.make();
        const CImage before(img);
        fnOCR_Extruct_Signature(img);
        EXPECT_TRUE(samePixels(img, before));
        EXPECT_EQ(img.GetDPI(), before.GetDPI());
    }
}

TEST(SignatureExtractionTest, ColourFieldIsReadThroughItsRedPlane) {
    // Red ink is dark only in green and blue: the red plane shows no signature, so none comes back.
    const BYTE redInk[3] = {40, 40, 230};
    CImage red = signatureField(600, 200, {300, 100, 180, 60}, 24, redInk, 300);
    fnOCR_Extruct_Signature(red);
    ASSERT_EQ(red.GetBitCount(), 8);
    EXPECT_LT(countValue(red, 0), 30);
    // Blue ink is dark in the red plane and is kept.
    const BYTE blueInk[3] = {200, 40, 30};
    CImage blue = signatureField(600, 200, {300, 100, 180, 60}, 24, blueInk, 300);
    fnOCR_Extruct_Signature(blue);
    ASSERT_EQ(blue.GetBitCount(), 8);
    EXPECT_GT(countValue(blue, 0), 200);
}

TEST(SignatureExtractionTest, SpecksDoNotWidenTheSignatureBox) {
    // Dots of 3 x 3 pixels near the field's corners lie outside the pen stroke's box; were they kept,
    // the box would reach them and the stroke would come out smaller.
    CImage clean = signatureField(600, 200, {300, 100, 150, 50}, 8, kBlack, 300);
    CImage dotted(clean);
    for (auto [x, y] : {std::pair{30, 20}, std::pair{570, 25}, std::pair{40, 180}, std::pair{560, 175}})
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                px8(dotted, x + dx, y + dy) = 20;
    fnOCR_Extruct_Signature(clean);
    fnOCR_Extruct_Signature(dotted);
    EXPECT_TRUE(samePixels(clean, dotted));
}

TEST(SignatureExtractionTest, BlankAndTinyFieldsDoNotFail) {
    struct Case {
        const char* name;
        int w, h;
        bool blank;
    };
    for (const Case c :
         {Case{"blank card field", 600, 200, true}, Case{"1 x 1", 1, 1, true}, Case{"3 x 3", 3, 3, true},
          Case{"9 x 2", 9, 2, true}, Case{"2 x 40", 2, 40, true}, Case{"small signature", 24, 12, false}}) {
        SCOPED_TRACE(c.name);
        CImage img = c.blank ? fixtures::constant(c.w, c.h, 225)
                             : signatureField(c.w, c.h, {c.w / 2, c.h / 2, c.w / 3, c.h / 4}, 8, kBlack, 300);
        fnOCR_Extruct_Signature(img);
        ASSERT_EQ(img.GetBitCount(), 8);
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x) {
                const int v = px8(img, x, y);
                if (v != 0 && v != 250 && v != 255 && v != 225)
                    ADD_FAILURE() << "value " << v << " at " << x << "," << y;
            }
    }
}
