// In-place operations of the image class: smoothing, JPEG round trip, rotation, quarter turns, shear,
// scaling, cropping, depth conversions, grey-level caps and inversion.
#include "CImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

// Returns the stored value, not a colour: up to 8 bits this is the palette index, from 24 bits on
// blue is the lowest byte. Rows are reached through GetPtrXY, so callers need not know how they
// lie in memory. x and y are not checked.
int getPx(const CImage& img, int x, int y) {
    const BYTE* p = img.GetPtrXY(0, y);
    switch (img.GetBitCount()) {
    case 1:
        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted right by 5.
        return (p[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (p[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8:
        return p[x];
    case 16:
        return p[2 * x] | (p[2 * x + 1] << 8);
    case 24:
        return p[3 * x] | (p[3 * x + 1] << 8) | (p[3 * x + 2] << 16);
    default: // 32 bits: the low three bytes and the top byte's low bits, enough to tell pixels apart
        return p[4 * x] | (p[4 * x + 1] << 8) | (p[4 * x + 2] << 16) | ((p[4 * x + 3] & 0x3F) << 24);
    }
}

// Counterpart of getPx with the same bit and byte order. Pixels sharing a byte keep their values,
// so an image can be filled in any order. A depth not listed here is silently left alone.
void setPx(CImage& img, int x, int y, int v) {
    BYTE* p = img.GetPtrXY(0, y);
    switch (img.GetBitCount()) {
    case 1:
        // Clears the pixel's bit, then sets it from v: x = 10, v = 1 clears and sets 0x20 in byte
        // 1.
        p[x >> 3] = BYTE((p[x >> 3] & ~(0x80 >> (x & 7))) | ((v & 1) << (7 - (x & 7))));
        break;
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        p[x >> 1] = BYTE((p[x >> 1] & ~(15 << shift)) | ((v & 15) << shift));
        break;
    }
    case 8:
        p[x] = BYTE(v);
        break;
    case 16:
        p[2 * x] = BYTE(v), p[2 * x + 1] = BYTE(v >> 8);
        break;
    case 24:
        p[3 * x] = BYTE(v), p[3 * x + 1] = BYTE(v >> 8), p[3 * x + 2] = BYTE(v >> 16);
        break;
    case 32:
        p[4 * x] = BYTE(v), p[4 * x + 1] = BYTE(v >> 8), p[4 * x + 2] = BYTE(v >> 16),
              p[4 * x + 3] = BYTE(v >> 24);
        break;
    }
}

// Largest value that setPx followed by getPx gives back unchanged. At 32 bits it stops at 30 bits
// to match the mask in getPx, which also keeps values positive in an int; the general formula
// would shift by too much there.
int maxValue(int bits) {
    return bits == 32 ? 0x3FFFFFFF : bits == 24 ? 0xFFFFFF : (1 << bits) - 1;
}

// An image whose pixels are pseudo-random values of its depth.
CImage randomImage(int w, int h, int bits, unsigned seed) {
    CImage img(w, h, bits);
    // The generator's sequence is fixed by the C++ standard, so a seed gives the same pixels on
    // every run and a failure can be repeated.
    std::mt19937 rng(seed);
    // maxValue(bits) + 1 is a power of two, so the remainder below favours no value; it is
    // computed unsigned to match the generator's output.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPx(img, x, y, int(rng() % (unsigned(maxValue(bits)) + 1)));
    return img;
}

// Compares size, depth and pixel values only. Palette, resolution and row padding may differ, and
// at 32 bits the top two bits of a pixel are ignored because getPx drops them.
bool samePixels(const CImage& a, const CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (getPx(a, x, y) != getPx(b, x, y))
                return false;
    return true;
}

// Takes a copy, so the snapshot stays valid when a later operation replaces the pixel buffer. It
// is stricter than samePixels, since it covers every byte counted by GetSize(), but says nothing
// about width or depth; tests check those separately.
std::vector<BYTE> bytesOf(const CImage& img) {
    return std::vector<BYTE>(img.GetBits(), img.GetBits() + img.GetSize());
}

// The image operations tested here treat right and bottom as part of the rectangle, so rc(1, 1, 2,
// 3) covers 2 x 3 pixels.
RECT rc(int l, int t, int r, int b) {
    return RECT{l, t, r, b};
}

} // namespace

TEST(CImageOpsTest, QuarterTurnsMoveEveryPixelAndFourAreIdentity) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const int w = 11, h = 6;
        const CImage src = randomImage(w, h, bits, 7u + bits);
        // Counts below zero and above three must act like their remainder modulo 4.
        for (int n : {1, 2, 3, -1, 5, -6}) {
            SCOPED_TRACE(n);
            CImage img(src);
            img.SetDPI(200, 100);
            ASSERT_TRUE(img.Rotate90ClockWise(n));
            // The % operator keeps the sign of n, hence the added 4: -1 becomes 3, -6 becomes -2
            // and then 2, and 5 becomes 1.
            const int q = ((n % 4) + 4) % 4;
            ASSERT_EQ(img.GetWidth(), q % 2 ? h : w);
            ASSERT_EQ(img.GetHeight(), q % 2 ? w : h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Clockwise on the page: the top-left corner goes to the top-right.
                    const int dx = q == 1 ? h - 1 - y : q == 2 ? w - 1 - x : y;
                    // For the 11 x 6 source, pixel (0, 0) goes to (5, 0) for q = 1, to (10, 5) for
                    // q = 2 and to (0, 10) for q = 3. The mapping is one to one, so walking over
                    // the source also covers every target pixel.
                    const int dy = q == 1 ? x : q == 2 ? h - 1 - y : w - 1 - x;
                    ASSERT_EQ(getPx(img, dx, dy), getPx(src, x, y)) << x << "," << y;
                }
            int xd, yd;
            img.GetDPI(xd, yd);
            // The two resolutions trade places together with the axes on an odd number of turns;
            // 200 and 100 differ so that a missing swap shows.
            EXPECT_EQ(xd, q % 2 ? 100 : 200);
        }
        CImage img(src);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(img.Rotate90ClockWise(1));
        EXPECT_TRUE(samePixels(img, src));
        // Zero turns count as success, not as a refused argument.
        EXPECT_TRUE(img.Rotate90ClockWise(0));
        EXPECT_TRUE(samePixels(img, src));
    }
}

TEST(CImageOpsTest, QuarterTurnMapsMarkedCorner) {
    for (int bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        CImage img(5, 3, bits);
        setPx(img, 0, 0, 1); // top-left
        ASSERT_TRUE(img.Rotate90ClockWise(1));
        EXPECT_EQ(getPx(img, 2, 0), 1); // now top-right of the 3 x 5 image
        // This pixel comes from the bottom-left source pixel (0, 2), which was never written, so
        // the check also relies on a new image starting with zero pixels.
        EXPECT_EQ(getPx(img, 0, 0), 0);
    }
}

TEST(CImageOpsTest, PositiveRotationTurnsContentCounterClockwiseOnThePage) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        CImage img(101, 101, bits);
        // Set writes the byte everywhere, which is white at both depths.
        img.Set(255);
        for (int x = 10; x <= 90; ++x)
            setPx(img, x, 50, 0); // horizontal black line through the centre
        struct Case {
            float degrees;
            int expectY; // row of the line at x = 80 (30 right of the centre)
        };
        // The centre is (50, 50). A counter-clockwise turn lifts the right half of the line, which
        // means a smaller y: 50 - 5.3 is nearest to row 45.
        for (const Case& c : {Case{10.0f, 50 - 5}, Case{-10.0f, 50 + 5}}) {
            SCOPED_TRACE(c.degrees);
            CImage r(img);
            ASSERT_TRUE(r.Rotate(c.degrees));
            // Starting above the largest byte value makes the first row always count, so darkest
            // never stays -1.
            int darkest = -1, best = 256;
            for (int y = 0; y < 101; ++y) {
                // The picture holds only greys, so the lowest byte stands for the whole pixel at
                // 24 bits.
                const int v = getPx(r, 80, y) & 0xFF;
                if (v < best)
                    best = v, darkest = y;
            }
            // The turned line is one pixel thick and passes between rows, so its darkest pixel
            // need not be pure black.
            EXPECT_LT(best, 128);
            EXPECT_EQ(darkest, c.expectY); // 30 * tan(10 deg) = 5.3
        }
    }
}

TEST(CImageOpsTest, RotationByNinetyAgreesWithQuarterTurnsAndKeepsZero) {
    for (int bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        // A square keeps its shape in a quarter turn, so both results can be compared pixel by
        // pixel. With random content, any blending of neighbours or shift by one pixel would show.
        const CImage src = randomImage(9, 9, bits, 3u);
        CImage a(src), b(src);
        ASSERT_TRUE(a.Rotate(90.0f));
        // Positive angles turn counter-clockwise while this method counts clockwise, hence -1 for
        // +90 degrees.
        ASSERT_TRUE(b.Rotate90ClockWise(-1));
        EXPECT_TRUE(samePixels(a, b));
        CImage c(src);
        // The fill of 0 must not appear anywhere, because a half turn leaves no pixel uncovered.
        ASSERT_TRUE(c.Rotate(-180.0f, 0, 1.0f));
        CImage d(src);
        ASSERT_TRUE(d.Rotate90ClockWise(2));
        EXPECT_TRUE(samePixels(c, d));
        CImage e(src);
        ASSERT_TRUE(e.Rotate(0.0f));
        EXPECT_TRUE(samePixels(e, src));
    }
}

TEST(CImageOpsTest, RotationFillsUncoveredCorners) {
    struct Case {
        int bits;
        bool defaultFill;
        BYTE fill;
        int expect;
    };
    // Without a fill argument the corners become white in each depth's own terms: 1, 15, 255 or
    // 0xFFFFFF. An explicit fill is a byte value, repeated in all three channels at 24 bits, so 9
    // gives 0x090909.
    const Case cases[] = {{8, true, 0, 255}, {24, true, 0, 0xFFFFFF},  {1, true, 0, 1},
                          {8, false, 7, 7},  {24, false, 9, 0x090909}, {1, false, 0, 0},
                          {4, true, 0, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits * 1000 + c.fill);
        CImage img(40, 20, c.bits);
        // The background must differ from the expected fill, or the corner checks would pass on an
        // image that was never turned. At one bit that means choosing the opposite colour.
        img.Set(c.bits == 1 ? (c.expect ? 0x00 : 0xFF) : 0x11);
        const int inner = getPx(img, 20, 10);
        ASSERT_TRUE(c.defaultFill ? img.Rotate(30.0f) : img.Rotate(30.0f, c.fill, 1.0f));
        // Turning this corner back by 30 degrees lands about 18 rows or 21.6 columns from the
        // centre, depending on direction. The image reaches only 10 and 20 from its centre, so the
        // corner is uncovered either way.
        EXPECT_EQ(getPx(img, 0, 0), c.expect);
        EXPECT_EQ(getPx(img, 39, 19), c.expect);
        EXPECT_EQ(getPx(img, 20, 10), inner);
    }
}

TEST(CImageOpsTest, RotationScaleMagnifiesAboutTheCentre) {
    CImage img(41, 41, 8);
    img.Set(255);
    for (int y = 18; y <= 22; ++y)
        for (int x = 18; x <= 22; ++x)
            setPx(img, x, y, 0); // 5 x 5 black square in the middle
    // With scale 2 a pixel at distance d from the centre takes its value from distance d / 2.
    // Column 16 reads source column 18, still black; column 26 reads column 23, just outside the
    // square.
    ASSERT_TRUE(img.Rotate(0.0f, 255, 2.0f));
    EXPECT_EQ(getPx(img, 20, 20), 0);
    EXPECT_EQ(getPx(img, 16, 20), 0); // 4 from the centre: inside the doubled square
    EXPECT_EQ(getPx(img, 26, 20), 255);
    CImage bad(4, 4, 8);
    EXPECT_FALSE(bad.Rotate(10.0f, 255, 0.0f));
    // Comparisons with NaN are false, so a plain range check could let it through; it has to be
    // refused all the same.
    EXPECT_FALSE(bad.Rotate(NAN));
}

TEST(CImageOpsTest, SkewYMovesColumnsDownByShearTimesX) {
    CImage img(61, 40, 8);
    img.Set(255);
    for (int x = 0; x < 61; ++x)
        setPx(img, x, 10, 0);
    ASSERT_TRUE(img.SkewY(0.1));
    // Column 0 is the fixed point of the shear.
    EXPECT_EQ(getPx(img, 0, 10), 0);
    // Column 50 moves down by 0.1 * 50 = 5 rows, so the line at row 10 arrives at row 15 and row
    // 10 now shows the white of row 5.
    EXPECT_EQ(getPx(img, 50, 15), 0);
    EXPECT_EQ(getPx(img, 50, 10), 255);
    EXPECT_EQ(getPx(img, 50, 0), 255); // uncovered top of a shifted column is white
}

TEST(CImageOpsTest, ScaleOfConstantStaysConstant) {
    struct Case {
        int bits, w, h;
    };
    // From 101 x 63 these cover enlarging both ways, reducing both ways and mixing the two, such
    // as 1011 x 5 and 37 x 149. A flat image must come out exactly flat, which fails if the
    // weights of any output pixel do not add up to one.
    const Case cases[] = {{8, 300, 200}, {8, 7, 3}, {8, 1, 1}, {24, 1011, 5}, {24, 37, 149}, {8, 9, 640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits * 100000 + c.w * 1000 + c.h);
        CImage img(101, 63, c.bits);
        img.Set(173);
        ASSERT_TRUE(img.Scale(c.w, c.h));
        ASSERT_EQ(img.GetWidth(), c.w);
        ASSERT_EQ(img.GetHeight(), c.h);
        const int expect = c.bits == 24 ? 0xADADAD : 173;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(getPx(img, x, y), expect) << x << "," << y;
    }
}

TEST(CImageOpsTest, ScaleDownAveragesAreasAndUpInterpolates) {
    CImage img(4, 2, 8);
    const int v[2][4] = {{0, 100, 200, 40}, {20, 60, 0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            setPx(img, x, y, v[y][x]);
    CImage down(img);
    // Each output pixel covers a 2 x 2 block of the source.
    ASSERT_TRUE(down.Scale(2, 1));
    EXPECT_EQ(getPx(down, 0, 0), 45); // (0 + 100 + 20 + 60) / 4
    EXPECT_EQ(getPx(down, 1, 0), 60); // (200 + 40 + 0 + 0) / 4

    CImage ramp(2, 1, 8);
    setPx(ramp, 0, 0, 0);
    setPx(ramp, 1, 0, 200);
    // Pixel centres are matched: output x reads source (x + 0.5) * 2 / 4 - 0.5, giving -0.25,
    // 0.25, 0.75 and 1.25. The first and last lie beyond the outer centres and take the edge
    // value.
    ASSERT_TRUE(ramp.Scale(4, 1));
    EXPECT_EQ(getPx(ramp, 0, 0), 0);   // clamped at the edge
    EXPECT_EQ(getPx(ramp, 1, 0), 50);  // source 0.25
    EXPECT_EQ(getPx(ramp, 2, 0), 150); // source 0.75
    EXPECT_EQ(getPx(ramp, 3, 0), 200);
}

TEST(CImageOpsTest, ScaleKeepsPaletteAndResolutionAndUsesNearestOnOneBit) {
    CImage img(8, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            setPx(img, x, y, x < 4);
    img.SetDPI(150, 150);
    // The edge between ones and zeros at column 4 falls between output columns 1 and 2, so the
    // result does not depend on which of two equally near source pixels is taken.
    ASSERT_TRUE(img.Scale(4, 2));
    EXPECT_EQ(getPx(img, 0, 0), 1);
    EXPECT_EQ(getPx(img, 1, 1), 1);
    EXPECT_EQ(getPx(img, 2, 0), 0);
    EXPECT_EQ(img.GetDPI(), 150);

    CImage pal(4, 4, 8);
    // One entry is given an unusual colour, so that a palette rebuilt with default values would be
    // noticed.
    pal.SetPaletteColor(3, RGB(1, 2, 3));
    ASSERT_TRUE(pal.Scale4Tulk(8, 8));
    EXPECT_EQ(pal.GetPaletteColor(3).rgbBlue, 3);
}

TEST(CImageOpsTest, ScaleBWKeepsInkProportionAndRefusesOtherDepths) {
    CImage img(40, 40, 1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            setPx(img, x, y, x >= 20); // left half black
    // Each output pixel stands for a 4 x 4 block, and the edge at column 20 falls on a block
    // border. Every block is therefore wholly black or wholly white and no rounding of mixed
    // blocks is tested.
    ASSERT_TRUE(img.ScaleBW(10, 10));
    ASSERT_EQ(img.GetBitCount(), 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(getPx(img, x, y), x >= 5 ? 1 : 0);
    CImage grey(4, 4, 8);
    grey.Set(3);
    EXPECT_FALSE(grey.ScaleBW(2, 2));
    EXPECT_EQ(grey.GetWidth(), 4);
}

TEST(CImageOpsTest, SimpleZoomDoublesPixels) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const CImage src = randomImage(5, 3, bits, 11u);
        CImage img(src);
        ASSERT_TRUE(img.SimpleZoom_x2());
        ASSERT_EQ(img.GetWidth(), 10);
        ASSERT_EQ(img.GetHeight(), 6);
        // Integer division finds the source pixel: output (7, 3) must equal source (3, 1).
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(getPx(img, x, y), getPx(src, x / 2, y / 2));
    }
}

TEST(CImageOpsTest, CropReachingOutsideTakesFill) {
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        const CImage src = randomImage(6, 5, bits, 5u);
        CImage img(src);
        img.SetDPI(240, 240);
        // Only the 8-bit palette has an entry 250; it serves to show that Crop carries the palette
        // over.
        if (bits == 8)
            img.SetPaletteColor(250, RGB(255, 0, 0));
        CImage out;
        ASSERT_TRUE(img.Crop(rc(-2, 3, 7, 6), 255, &out)); // inclusive: 10 x 4
        EXPECT_TRUE(samePixels(img, src));                 // the source is untouched
        ASSERT_EQ(out.GetWidth(), 10);
        ASSERT_EQ(out.GetHeight(), 4);
        ASSERT_EQ(out.GetBitCount(), bits);
        EXPECT_EQ(out.GetDPI(), 240);
        if (bits == 8) {
            EXPECT_EQ(out.GetPaletteColor(250).rgbRed, 255);
        }
        // The fill byte 255 as getPx reports it. At 32 bits all bits are set, but the mask leaves
        // 0x3FFFFFFF.
        const int fill = bits == 1    ? 1
                         : bits == 4  ? 15
                         : bits == 8  ? 255
                         : bits == 24 ? 0xFFFFFF
                                      : 0x3FFFFFFF;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x) {
                // Output (0, 0) corresponds to source (-2, 3). Since sy starts at 3, only its
                // upper limit needs checking.
                const int sx = x - 2, sy = y + 3;
                const bool inside = sx >= 0 && sx < 6 && sy < 5;
                ASSERT_EQ(getPx(out, x, y), inside ? getPx(src, sx, sy) : fill) << x << "," << y;
            }
        ASSERT_TRUE(img.Crop(rc(1, 1, 2, 3), 0)); // in place
        ASSERT_EQ(img.GetWidth(), 2);
        ASSERT_EQ(img.GetHeight(), 3);
        EXPECT_EQ(getPx(img, 1, 2), getPx(src, 2, 3));
        // The image is now 2 x 3, so nothing of it lies in the rectangle and the result is 2 x 2
        // pixels of fill. Source and target are the same object, so the source must not be needed
        // any more once the target is replaced.
        ASSERT_TRUE(img.Crop(rc(5, 5, 6, 6), 0, &img)); // wholly outside, into itself
        EXPECT_EQ(getPx(img, 0, 0), 0);
    }
    CImage img(4, 4, 8);
    // A right edge left of the left edge is refused, unlike a rectangle that merely lies outside.
    EXPECT_FALSE(img.Crop(rc(3, 0, 1, 2), 0));
    EXPECT_EQ(img.GetWidth(), 4);
}

TEST(CImageOpsTest, ColorToGrayUsesRoundedLuminance) {
    struct Case {
        int r, g, b, grey;
    };
    // Weights of 0.299, 0.587 and 0.114 give 76.2 for red, 149.7 for green, 29.1 for blue and
    // 18.15 for (10, 20, 30), each rounded to the nearest integer.
    const Case cases[] = {{255, 0, 0, 76},      {0, 255, 0, 150}, {0, 0, 255, 29},
                          {255, 255, 255, 255}, {10, 20, 30, 18}, {0, 0, 0, 0}};
    CImage img(6, 1, 24);
    for (int i = 0; i < 6; ++i)
        setPx(img, i, 0, cases[i].b | (cases[i].g << 8) | (cases[i].r << 16));
    ASSERT_TRUE(img.ColorToGray(0));
    ASSERT_EQ(img.GetBitCount(), 8);
    EXPECT_TRUE(img.IsItGrayScaleImg());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(getPx(img, i, 0), cases[i].grey) << i;

    CImage pal(2, 1, 8);
    pal.SetPaletteColor(5, RGB(0, 255, 0));
    setPx(pal, 0, 0, 5);
    setPx(pal, 1, 0, 9);
    ASSERT_TRUE(pal.ColorToGray());
    EXPECT_EQ(getPx(pal, 0, 0), 150);
    // Entry 9 was not changed, so it still holds grey 9 from the palette a new 8-bit image starts
    // with; only entry 5 needs a new pixel value.
    EXPECT_EQ(getPx(pal, 1, 0), 9);
    EXPECT_TRUE(pal.IsItGrayScaleImg());

    // An image that is already grey reports success and must not change by a single byte.
    CImage grey(3, 3, 8);
    grey.Set(77);
    const std::vector<BYTE> before = bytesOf(grey);
    EXPECT_TRUE(grey.ColorToGray());
    EXPECT_EQ(bytesOf(grey), before);
}

TEST(CImageOpsTest, DitherConversionsGoThroughThePalette) {
    CImage pal(3, 1, 8);
    pal.SetPaletteColor(1, RGB(10, 20, 30));
    setPx(pal, 0, 0, 1);
    setPx(pal, 1, 0, 200);
    ASSERT_TRUE(pal.DitherTo24Bit());
    ASSERT_EQ(pal.GetBitCount(), 24);
    EXPECT_EQ(getPx(pal, 0, 0), 30 | (20 << 8) | (10 << 16)); // blue, green, red
    // Index 200 has its default grey, and 200 is 0xC8 in all three channels.
    EXPECT_EQ(getPx(pal, 1, 0), 0xC8C8C8);
    EXPECT_TRUE(pal.DitherTo24Bit()); // already 24 bits

    CImage bw(2, 1, 1);
    setPx(bw, 1, 0, 1);
    ASSERT_TRUE(bw.DitherTo24Bit());
    EXPECT_EQ(getPx(bw, 0, 0), 0);
    EXPECT_EQ(getPx(bw, 1, 0), 0xFFFFFF);

    CImage colour(3, 1, 24);
    setPx(colour, 0, 0, 153 | (102 << 8) | (51 << 16)); // a cube colour: r 51, g 102, b 153
    setPx(colour, 1, 0, 0x646464);                      // grey 100
    setPx(colour, 2, 0, 0xF00000);                      // nearly pure red
    ASSERT_TRUE(colour.DitherTo8Bit());
    ASSERT_EQ(colour.GetBitCount(), 8);
    // Colours are looked up through the resulting palette, so the test does not fix the order of
    // its entries.
    const RGBQUAD c0 = colour.GetPaletteColor(getPx(colour, 0, 0));
    EXPECT_EQ(c0.rgbRed, 51);
    EXPECT_EQ(c0.rgbGreen, 102);
    EXPECT_EQ(c0.rgbBlue, 153);
    const RGBQUAD c1 = colour.GetPaletteColor(getPx(colour, 1, 0));
    EXPECT_EQ(c1.rgbRed, c1.rgbBlue);
    // Grey 100 is not a multiple of 51, so a small deviation is allowed; the nearest cube grey,
    // 102, would pass.
    EXPECT_LE(std::abs(c1.rgbRed - 100), 3);
    const RGBQUAD c2 = colour.GetPaletteColor(getPx(colour, 2, 0));
    // Red 240 is 15 away from 255 but 36 away from 204, the next lower cube level.
    EXPECT_EQ(c2.rgbRed, 255);
    EXPECT_EQ(c2.rgbGreen, 0);

    CImage grey(4, 1, 8);
    // 127 and 128 lie on either side of the threshold, and 128 itself already becomes white.
    const int values[4] = {0, 127, 128, 255};
    for (int i = 0; i < 4; ++i)
        setPx(grey, i, 0, values[i]);
    ASSERT_TRUE(grey.DitherTo1Bit());
    ASSERT_EQ(grey.GetBitCount(), 1);
    EXPECT_EQ(grey.GetPaletteColor(0).rgbRed, 0);
    EXPECT_EQ(grey.GetPaletteColor(1).rgbRed, 255);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(getPx(grey, i, 0), values[i] >= 128 ? 1 : 0);
    CImage rgb(2, 1, 24);
    setPx(rgb, 0, 0, 0x0000FF); // red 255: luminance 76
    setPx(rgb, 1, 0, 0x00FF00); // green 255: luminance 150
    ASSERT_TRUE(rgb.DitherTo1Bit());
    EXPECT_EQ(getPx(rgb, 0, 0), 0);
    EXPECT_EQ(getPx(rgb, 1, 0), 1);
}

TEST(CImageOpsTest, GreyLevelCaps) {
    CImage img(4, 1, 8);
    // 49 and 200 lie one step beyond the limits 50 and 199 used below, so an off-by-one comparison
    // would show.
    const int values[4] = {0, 49, 200, 255};
    for (int i = 0; i < 4; ++i)
        setPx(img, i, 0, values[i]);
    CImage top(img), top2(img), bot(img);
    ASSERT_TRUE(top.CropImageGrayLevels(199));
    // With -1 as second argument the result must match CropImageGrayLevels.
    ASSERT_TRUE(top2.CropImageTopGrayLevels(199, -1));
    ASSERT_TRUE(bot.CropImageBotGrayLevels(50));
    const int expectTop[4] = {0, 49, 199, 199}, expectBot[4] = {50, 50, 200, 255};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(getPx(top, i, 0), expectTop[i]);
        EXPECT_EQ(getPx(top2, i, 0), expectTop[i]);
        EXPECT_EQ(getPx(bot, i, 0), expectBot[i]);
    }
}

TEST(CImageOpsTest, InversionChangesOnlyTheRectangle) {
    for (int bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        const CImage src = randomImage(7, 6, bits, 9u);
        // The second and third rectangles reach outside the 7 x 6 image and must be cut to it,
        // with the operation still succeeding.
        for (const RECT& r : {rc(1, 2, 4, 3), rc(-5, -5, 2, 1), rc(5, 4, 100, 100)}) {
            CImage img(src);
            ASSERT_TRUE(img.UnaryOperation(7, r, 0.0f));
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 7; ++x) {
                    const bool inside = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
                    const int v = getPx(src, x, y);
                    // All bits of maxValue are set at these depths, so the subtraction never
                    // borrows and inverts each channel separately.
                    ASSERT_EQ(getPx(img, x, y), inside ? maxValue(bits) - v : v) << x << "," << y;
                }
        }
        CImage img(src);
        EXPECT_FALSE(img.UnaryOperation(6, rc(0, 0, 6, 5), 0.0f));
        // A rectangle with no pixel in common with the image is refused here, whereas Crop accepts
        // one and returns fill.
        EXPECT_FALSE(img.UnaryOperation(7, rc(10, 10, 12, 12), 0.0f));
        EXPECT_TRUE(samePixels(img, src));
    }
}

// Clamped-border 3 x 3 mean, written plainly.
static int referenceMean(const CImage& img, int x, int y, int channel) {
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Clamping repeats border pixels, so there are always nine samples; at a corner of a
            // larger image the corner pixel itself counts four times.
            const int sx = std::min(std::max(x + dx, 0), img.GetWidth() - 1);
            const int sy = std::min(std::max(y + dy, 0), img.GetHeight() - 1);
            sum += (getPx(img, sx, sy) >> (8 * channel)) & 0xFF;
        }
    // Adding 4 rounds to nearest: 13 gives 17 / 9 = 1 and 14 gives 18 / 9 = 2. Ninths never fall
    // exactly halfway.
    return (sum + 4) / 9;
}

TEST(CImageOpsTest, SmoothIsTheRoundedThreeByThreeMean) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const CImage src = randomImage(13, 9, bits, 21u);
        const int channels = bits / 8;
        CImage all(src);
        ASSERT_TRUE(all.Smooth());
        const RECT r = rc(3, -2, 7, 4);
        CImage part(src);
        ASSERT_TRUE(part.Smooth(r));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x) {
                int expect = 0;
                for (int c = 0; c < channels; ++c)
                    expect |= referenceMean(src, x, y, c) << (8 * c);
                // The expected value is computed from the untouched source, so smoothing in place
                // must not feed already smoothed pixels into their neighbours.
                ASSERT_EQ(getPx(all, x, y), expect) << x << "," << y;
                // Pixels just inside the rectangle still average neighbours outside it; the
                // rectangle limits what is written, not what is read.
                const bool inside = x >= 3 && x <= 7 && y <= 4;
                ASSERT_EQ(getPx(part, x, y), inside ? expect : getPx(src, x, y)) << x << "," << y;
            }
    }
    CImage tiny(1, 1, 8);
    tiny.Set(9);
    // All nine samples are the same pixel here: (81 + 4) / 9 = 9.
    EXPECT_TRUE(tiny.Smooth());
    EXPECT_EQ(getPx(tiny, 0, 0), 9);
}

TEST(CImageOpsTest, JpgSmoothGivesACloseImageOfTheSameKind) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        CImage img(64, 48, bits);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // Gentle ramps without hard edges keep JPEG losses small. At x = 63 the value is
                // 252 and at y = 47 the second channel is 235, so neither wraps around.
                const int v = (x * 4) & 0xFF;
                setPx(img, x, y, bits == 8 ? v : v | ((y * 5) << 8) | (128 << 16));
            }
        img.SetDPI(200, 200);
        CImage target;
        ASSERT_TRUE(img.JpgSmooth(target, 75));
        ASSERT_EQ(target.GetWidth(), 64);
        ASSERT_EQ(target.GetHeight(), 48);
        ASSERT_EQ(target.GetBitCount(), bits);
        EXPECT_EQ(target.GetDPI(), 200);
        double err = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < bits / 8; ++c)
                    err += std::abs(((getPx(target, x, y) >> (8 * c)) & 0xFF) -
                                    ((getPx(img, x, y) >> (8 * c)) & 0xFF));
        // Mean absolute difference per channel value; single pixels may differ by more than the
        // limit.
        EXPECT_LT(err / (64 * 48 * (bits / 8)), 4.0);
        ASSERT_TRUE(img.JpgSmooth(img, 90)); // into itself
        EXPECT_EQ(img.GetBitCount(), bits);
    }
    CImage bw(8, 8, 1);
    CImage target(2, 2, 8);
    EXPECT_FALSE(bw.JpgSmooth(target, 75));
    // A refused call must leave the caller's target as it was, not clear it.
    EXPECT_EQ(target.GetWidth(), 2);
}

TEST(CImageOpsTest, WrongDepthOrEmptyImageLeavesImageUnchanged) {
    CImage empty;
    CImage sink;
    EXPECT_FALSE(empty.Smooth());
    EXPECT_FALSE(empty.JpgSmooth(sink, 75));
    EXPECT_FALSE(empty.Rotate(5.0f));
    EXPECT_FALSE(empty.Rotate90ClockWise(1));
    EXPECT_FALSE(empty.SkewY(0.1));
    EXPECT_FALSE(empty.Scale(4, 4));
    EXPECT_FALSE(empty.SimpleZoom_x2());
    EXPECT_FALSE(empty.Crop(rc(0, 0, 3, 3), 0));
    EXPECT_FALSE(empty.ColorToGray());
    EXPECT_FALSE(empty.DitherTo8Bit());
    EXPECT_FALSE(empty.DitherTo24Bit());
    EXPECT_FALSE(empty.DitherTo1Bit());
    EXPECT_FALSE(empty.CropImageGrayLevels(10));
    EXPECT_FALSE(empty.UnaryOperation(7, rc(0, 0, 3, 3), 0.0f));
    // None of the refused calls may have given the empty image a size.
    EXPECT_EQ(empty.GetWidth(), 0);

    struct Case {
        const char* name;
        int bits;
        bool (*op)(CImage&);
    };
    // Already having the target depth is not treated alike: DitherTo8Bit refuses an 8-bit image,
    // while DitherTo24Bit accepts a 24-bit one and ColorToGray accepts a grey one.
    const Case cases[] = {
        {"Smooth 1-bit", 1, [](CImage& i) { return i.Smooth(); }},
        {"Smooth 16-bit", 16, [](CImage& i) { return i.Smooth(rc(0, 0, 2, 2)); }},
        {"GrayLevels 24-bit", 24, [](CImage& i) { return i.CropImageGrayLevels(100); }},
        {"BotGrayLevels 1-bit", 1, [](CImage& i) { return i.CropImageBotGrayLevels(100); }},
        {"DitherTo8Bit 8-bit", 8, [](CImage& i) { return i.DitherTo8Bit(); }},
        {"DitherTo24Bit 16-bit", 16, [](CImage& i) { return i.DitherTo24Bit(); }},
        {"DitherTo1Bit 16-bit", 16, [](CImage& i) { return i.DitherTo1Bit(); }},
        {"ColorToGray 16-bit", 16, [](CImage& i) { return i.ColorToGray(); }},
        {"ScaleBW 24-bit", 24, [](CImage& i) { return i.ScaleBW(3, 3); }},
        {"Scale to zero", 8, [](CImage& i) { return i.Scale(0, 3); }},
        {"Invert 32-bit", 32, [](CImage& i) { return i.UnaryOperation(7, rc(0, 0, 2, 2), 0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(5, 4, c.bits);
        // 37 is odd, so the byte pattern repeats only after 256 bytes and moved or overwritten
        // data would be seen.
        for (DWORD i = 0; i < img.GetSize(); ++i)
            img.GetBits()[i] = BYTE(i * 37);
        const std::vector<BYTE> before = bytesOf(img);
        EXPECT_FALSE(c.op(img));
        EXPECT_EQ(img.GetBitCount(), c.bits);
        EXPECT_EQ(img.GetWidth(), 5);
        EXPECT_EQ(bytesOf(img), before);
    }
}

TEST(CImageOpsTest, ExtremeSizesAndArgumentsStayInsideTheImage) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        // Single pixels, rows and columns leave interpolation without a second neighbour in at
        // least one direction.
        for (const auto& size : {std::pair{1, 1}, std::pair{1, 7}, std::pair{13, 1}, std::pair{9, 5}}) {
            CImage img = randomImage(size.first, size.second, bits, 1u);
            CImage work(img);
            EXPECT_TRUE(work.Rotate(33.0f));
            // Each operation starts again from the original, because the one before may have
            // changed size and content.
            work = img;
            EXPECT_TRUE(work.Rotate(-271.0f, 0, 3.5f));
            work = img;
            EXPECT_TRUE(work.SkewY(-0.7));
            work = img;
            EXPECT_TRUE(work.Scale(1, 1));
            // Continues from the 1 x 1 result above on purpose, enlarging a single pixel.
            EXPECT_TRUE(work.Scale(17, 3));
            EXPECT_EQ(work.GetWidth(), 17);
            work = img;
            // Right and bottom are inclusive, so this adds a border of three pixels on every side.
            EXPECT_TRUE(work.Crop(rc(-3, -3, size.first + 2, size.second + 2), 0));
            work = img;
            // The width of this rectangle does not fit in an int, so it has to be cut to the image
            // before any size is computed. Inversion refuses 32-bit images, hence the comparison
            // with the depth.
            EXPECT_TRUE(work.UnaryOperation(7, rc(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 0.0f) == (bits != 32));
            if (bits == 8 || bits == 24) {
                work = img;
                EXPECT_TRUE(work.Smooth());
                EXPECT_TRUE(work.Smooth(rc(INT_MIN, 0, INT_MAX, 0)));
            }
        }
        CImage img = randomImage(6, 4, bits, 2u);
        const CImage copy(img);
        EXPECT_FALSE(img.Crop(rc(INT_MIN, 0, INT_MAX, 1), 0)); // wider than any image can be
        // The resulting column shifts are far beyond the range of an int, and converting such a
        // double is undefined, so the value must be refused beforehand. The tiny scale below leads
        // to the same trouble through division.
        EXPECT_FALSE(img.SkewY(1e300));
        EXPECT_FALSE(img.Rotate(10.0f, 0, 1e-30f));
        EXPECT_FALSE(img.Scale(-1, 5));
        // Checked once for all four refused calls, since none of them may alter the image.
        EXPECT_TRUE(samePixels(img, copy));
    }
    CImage big(5000, 3, 8);
    big.Set(200);
    ASSERT_TRUE(big.Scale(1, 1)); // one output sample over 15,000 source samples
    // The samples add up to 3,000,000, so the sum needs far more than 16 bits and must still
    // divide back to exactly 200.
    EXPECT_EQ(getPx(big, 0, 0), 200);
}

// Capture parameters belong to the image object: an operation that rebuilds the pixels in place keeps
// them, so a camera image read, scaled and turned still says where it came from.
TEST(CImageOpsTest, InPlaceOperationsKeepTheCameraData) {
    struct Case {
        const char* name;
        int bits;
        bool (*run)(CImage&);
    };
    // Each operation gets a depth it accepts, because a refused call would keep the data trivially
    // and prove nothing.
    const Case cases[] = {
        {"Rotate", 24, [](CImage& img) { return img.Rotate(3.0f); }},
        {"Rotate90ClockWise", 24, [](CImage& img) { return img.Rotate90ClockWise(1); }},
        {"SkewY", 8, [](CImage& img) { return img.SkewY(0.05); }},
        {"Scale", 24, [](CImage& img) { return img.Scale(30, 20); }},
        {"ScaleBW", 1, [](CImage& img) { return img.ScaleBW(30, 20); }},
        {"SimpleZoom_x2", 8, [](CImage& img) { return img.SimpleZoom_x2(); }},
        {"Crop", 24, [](CImage& img) { return img.Crop(RECT{2, 2, 30, 20}, 255, nullptr); }},
        {"ColorToGray", 24, [](CImage& img) { return img.ColorToGray(0); }},
        {"DitherTo8Bit", 24, [](CImage& img) { return img.DitherTo8Bit(); }},
        {"DitherTo24Bit", 8, [](CImage& img) { return img.DitherTo24Bit(); }},
        {"DitherTo1Bit", 8, [](CImage& img) { return img.DitherTo1Bit(); }},
    };
    const CPCameraData cam{1.25f, 0.8f, 97.0, 120, 540};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(64, 40, c.bits);
        // The second argument is what GetCmosType returns later.
        img.GetImageConfigParams().SetCamData(cam, 0x0304);
        ASSERT_TRUE(c.run(img));
        // Filled in by GetCamData. The test only reads through the pointer, while img is still
        // alive, and does not free it.
        CPCameraData* kept = nullptr;
        ASSERT_TRUE(img.GetImageConfigParams().GetCamData(kept));
        // 1.25 has an exact binary form and is only carried along, so comparing for equality is
        // sound.
        EXPECT_EQ(kept->horizontalScale, 1.25f);
        EXPECT_EQ(kept->expectedBottomRow, 540);
        EXPECT_EQ(img.GetImageConfigParams().GetCmosType(), 0x0304);
    }
}
