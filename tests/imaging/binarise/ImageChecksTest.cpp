// Input tests of the entry points and the min-max gradient, against a plain reference on every SIMD
// target.
#include "QuindleBinarise.h"

#include "imaging/ImageFixtures.h"
#include "support/EqualityImages.h"
#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

// Ink means a level of 127 or lower, and the image is empty only while its ink count stays below
// the limit. Three ink pixels therefore fail limit 3 and pass limit 4, and limit 0 can't be met by
// a count.
TEST(ImageChecksTest, EmptyImageCountsInkAgainstTheLimit) {
    CImage three = constant(20, 10, 200);
    px8(three, 1, 1) = 0;
    px8(three, 5, 5) = 127; // the last ink level
    px8(three, 9, 2) = 10;
    px8(three, 10, 3) = 128; // not ink
    struct Case {
        const char* name;
        int limit;
        bool empty;
    } cases[] = {
        {"limit 0", 0, false}, {"limit equal to the ink", 3, false}, {"limit above the ink", 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isImageEmpty(three, c.limit), c.empty);
    }
    // Its 200 black pixels would far exceed limit 1, so the true result comes from the depth and
    // not from a count. The image without pixels is likewise empty at limit 0, where an 8-bit
    // image is not.
    CImage colour(20, 10, 24); // black everywhere, still "empty"
    EXPECT_TRUE(isImageEmpty(colour, 1));
    CImage none;
    EXPECT_TRUE(isImageEmpty(none, 0));
}

TEST(ImageChecksTest, ImageTypeSizeFlag) {
    // The cases sit on both sides of two thresholds: with the longer side above 1400 the image is
    // small if the shorter is below 700, with the longer side below 1400 if the shorter is below
    // 450. A longer side of exactly 1400 is not small, even at 1400 x 400. Swapped sides give the
    // same answer.
    struct Case {
        int w, h;
        bool small;
    } cases[] = {{1400, 400, false}, {1401, 699, true},  {1401, 700, false}, {1399, 449, true},
                 {1399, 450, false}, {699, 1401, true},  {449, 1399, true},  {2000, 1500, false},
                 {1, 1, true},       {1400, 1400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        CImage img(c.w, c.h, 24);
        // Both flags start at the opposite of the expected result, so a call that leaves them
        // unwritten fails.
        bool sizeFlag = !c.small, greyFlag = true;
        EXPECT_EQ(AnalyseImageType(img, sizeFlag, greyFlag), 0);
        EXPECT_EQ(sizeFlag, c.small);
        EXPECT_FALSE(greyFlag);
        EXPECT_EQ(img.GetBitCount(), 24);
    }
}

TEST(ImageChecksTest, ImageTypeGreyFlagAndConversion) {
    // The largest level is 30 x 7 + 5 = 215, so nothing wraps; pixel (3, 2) holds 30 x 3 + 2 = 92,
    // which each colour byte must repeat after the conversion.
    CImage grey = gray(8, 6, [](int x, int y) { return 30 * x + y; });
    bool sizeFlag = false, greyFlag = false;
    EXPECT_EQ(AnalyseImageType(grey, sizeFlag, greyFlag), 0);
    EXPECT_TRUE(greyFlag);
    ASSERT_EQ(grey.GetBitCount(), 24);
    EXPECT_EQ(px24(grey, 3, 2, 0), 92);
    EXPECT_EQ(px24(grey, 3, 2, 2), 92);

    CImage palette = constant(8, 6, 7);
    // Every pixel uses entry 7, so one coloured entry is enough to clear the grey flag. Pixel
    // bytes run blue, green, red, hence the 255 at index 2.
    palette.SetPaletteColor(7, 0x0000FF); // red
    greyFlag = true;
    EXPECT_EQ(AnalyseImageType(palette, sizeFlag, greyFlag), 0);
    EXPECT_FALSE(greyFlag);
    ASSERT_EQ(palette.GetBitCount(), 24);
    EXPECT_EQ(px24(palette, 0, 0, 2), 255);
    EXPECT_EQ(px24(palette, 0, 0, 0), 0);

    // A 1-bit image is refused with -1, and neither the flags nor the depth may change.
    CImage mono(16, 4, 1);
    sizeFlag = greyFlag = true;
    EXPECT_EQ(AnalyseImageType(mono, sizeFlag, greyFlag), -1);
    EXPECT_TRUE(sizeFlag);
    EXPECT_TRUE(greyFlag);
    EXPECT_EQ(mono.GetBitCount(), 1);
}

// Maximum minus minimum over the neighbourhood written out by its definition.
CImage referenceGradient(const CImage& img, int kind) {
    // Starting from a copy leaves the border of b pixels at its source values.
    CImage out(img);
    const int w = img.GetWidth(), h = img.GetHeight();
    // Kinds 3 and 4 reach two steps from the centre, the others one.
    const int b = (kind == 3 || kind == 4) ? 2 : 1;
    auto inNeighbourhood = [kind](int dx, int dy) {
        if (dx == 0 && dy == 0)
            return false;
        const int ax = std::abs(dx), ay = std::abs(dy);
        switch (kind) {
        // Kind 2 has the 8 surrounding pixels, kind 3 adds the 4 lying two steps along the axes,
        // kind 4 is the 5 x 5 square without its corners (20 pixels), and any other number means
        // the 4 direct neighbours.
        case 2:
            return ax <= 1 && ay <= 1;
        case 3:
            return (ax <= 1 && ay <= 1) || (ax == 2 && ay == 0) || (ax == 0 && ay == 2);
        case 4:
            return !(ax == 2 && ay == 2);
        default:
            return ax + ay == 1;
        }
    };
    for (int y = b; y < h - b; ++y) {
        for (int x = b; x < w - b; ++x) {
            int lo = 255, hi = 0;
            // The offsets always span 5 x 5, but a pixel is read only after the neighbourhood
            // test, so a border of 1 is enough for the one-step kinds.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (inNeighbourhood(dx, dy)) {
                        lo = std::min<int>(lo, px8(img, x + dx, y + dy));
                        hi = std::max<int>(hi, px8(img, x + dx, y + dy));
                    }
            px8(out, x, y) = static_cast<BYTE>(hi - lo);
        }
    }
    return out;
}

TEST(ImageChecksTest, MinMaxGradientMatchesReferenceForEveryKind) {
    const CImage source = noise(37, 23, 8, 5);
    // 0 and 9 are outside the named kinds and must act like kind 1.
    for (int kind : {0, 1, 2, 3, 4, 9}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        CImage img(source);
        MinMaxGradient(img, kind);
        const CImage expected = referenceGradient(source, kind);
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x)
                ASSERT_EQ(px8(img, x, y), px8(expected, x, y)) << x << "," << y;
    }
}

// The SIMD rows on every target against the reference: rows shorter and longer than a vector, with
// tails, and the shared card.
TEST(ImageChecksTest, MinMaxGradientRowsMatchTheReferenceOnEveryTarget) {
    std::vector<CImage> images;
    // Seeds derived from the size keep the images the same on every run.
    for (const equality::Size s : equality::awkwardSizes())
        images.push_back(equality::randomImage(s.w, s.h, 8, static_cast<uint32_t>(s.w * 5 + s.h)));
    if (equality::sharedCard(false).GetBits())
        images.push_back(equality::sharedCard(false));
    for (int kind : {1, 2, 3, 4}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // The reference doesn't depend on the SIMD target, so it is computed once per kind.
        std::vector<CImage> expected;
        for (const CImage& img : images)
            expected.push_back(referenceGradient(img, kind));
        simd_targets::forEachSimdTarget([&] {
            for (size_t i = 0; i < images.size(); ++i) {
                // The gradient overwrites its image, so each target needs a fresh copy.
                CImage img(images[i]);
                MinMaxGradient(img, kind);
                ASSERT_TRUE(equality::sameImage(img, expected[i]))
                    << img.GetWidth() << " x " << img.GetHeight();
            }
        });
    }
}

TEST(ImageChecksTest, MinMaxGradientFlatStepAndBadInput) {
    CImage flat = constant(12, 9, 77);
    // Kind 4 has a border of two pixels, which is why (1, 1) still holds 77.
    MinMaxGradient(flat, 4);
    EXPECT_EQ(px8(flat, 5, 4), 0);
    EXPECT_EQ(px8(flat, 0, 0), 77); // the border keeps its value
    EXPECT_EQ(px8(flat, 1, 1), 77);

    // A lone bright pixel: its own value is not in its neighbourhood, so it gets 0 and its neighbours the
    // full step.
    CImage dot = constant(9, 9, 20);
    px8(dot, 4, 4) = 220;
    MinMaxGradient(dot, 1);
    EXPECT_EQ(px8(dot, 4, 4), 0);
    EXPECT_EQ(px8(dot, 4, 3), 200);
    EXPECT_EQ(px8(dot, 3, 3), 0); // diagonal: not a 4-neighbour

    const CImage colour = noise(10, 10, 24, 3);
    CImage c(colour);
    MinMaxGradient(c, 2);
    EXPECT_TRUE(samePixels(c, colour));
    const CImage tiny = noise(4, 4, 8, 4); // no pixel two steps inside
    CImage t(tiny);
    MinMaxGradient(t, 3);
    EXPECT_TRUE(samePixels(t, tiny));
    // Passes if the call simply returns.
    CImage none;
    MinMaxGradient(none, 1);
}

} // namespace
