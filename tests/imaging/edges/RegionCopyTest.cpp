// Rectangle copies between images: the darkening paste on every depth, the plain 8-bit copy, clipping.
#include "QuindleFilters.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

// Pixel (x, y) of a 1- or 4-bit image as its index, read plainly from the row bytes.
int packedPixel(const CImage& img, int x, int y) {
    // Taking the row start at column 0 and doing the byte arithmetic here keeps this check apart
    // from however an image addresses packed columns.
    const BYTE* row = img.GetPtrXY(0, y);
    // The leftmost pixel sits in the highest bit: column 10 is byte 1, shifted right by 7 - 2 = 5.
    if (img.GetBitCount() == 1)
        return (row[x / 8] >> (7 - x % 8)) & 1;
    // Even columns are in the high nibble and odd ones in the low: column 3 is row[1] & 0x0F,
    // column 2 is row[1] >> 4.
    return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
}

// Writes one pixel and leaves the others in the same byte alone, with the same bit order as
// packedPixel. Bits of v beyond the pixel's depth are masked off.
void setPackedPixel(CImage& img, int x, int y, int v) {
    BYTE* row = img.GetPtrXY(0, y);
    if (img.GetBitCount() == 1) {
        const int bit = 7 - x % 8;
        // Clear the pixel's bit first, then or the new one in; or alone could never turn a set bit
        // to 0. For column 10 the mask is ~0x20.
        row[x / 8] = static_cast<BYTE>((row[x / 8] & ~(1 << bit)) | ((v & 1) << bit));
    } else {
        const int shift = x % 2 ? 0 : 4;
        row[x / 2] = static_cast<BYTE>((row[x / 2] & ~(0x0F << shift)) | ((v & 0x0F) << shift));
    }
}

// White 24-bit image.
CImage white24(int w, int h) {
    CImage img(w, h, 24);
    img.Set(255);
    return img;
}

// The copy pixel by pixel, every source pixel of the rectangle tested on its own. Pixels outside the
// source are never copied, so the walk need not go further than one step beyond it.
void referenceCopy(CImage& dst, int dx, int dy, const CImage& src, int left, int top, int right, int bottom,
                   bool darker) {
    // The depth is read from the source only, so the caller must pass a destination of the same
    // depth.
    const int bits = src.GetBitCount();
    // The 64-bit counters keep the sums below from overflowing at the int limits: with dx INT_MAX
    // and left INT_MIN, column 0 goes to 4294967295 and is simply skipped. Clamping the start to
    // -1 and the end to one past the height keeps the huge rectangles from walking billions of
    // rows.
    for (long long y = std::max(top, -1); y < std::min(bottom, src.GetHeight() + 1); ++y) {
        // The offset is taken from the rectangle's own top, not from the clamped start, so
        // clipping doesn't shift the picture. With top -2 and dy 0, source row 0 lands on row 2.
        const long long ty = y + dy - top;
        if (y < 0 || y >= src.GetHeight() || ty < 0 || ty >= dst.GetHeight())
            continue;
        for (long long x = std::max(left, -1); x < std::min(right, src.GetWidth() + 1); ++x) {
            const long long tx = x + dx - left;
            if (x < 0 || x >= src.GetWidth() || tx < 0 || tx >= dst.GetWidth())
                continue;
            // Below 8 bits a pixel is an index, so it replaces the old one even when darker is
            // set.
            if (bits < 8) {
                setPackedPixel(dst, int(tx), int(ty), packedPixel(src, int(x), int(y)));
                continue;
            }
            const BYTE* s = src.GetPtrXY(int(x), int(y));
            BYTE* d = dst.GetPtrXY(int(tx), int(ty));
            // The minimum is taken byte by byte. At 24 bits that means channel by channel; at 16
            // bits the two bytes of a pixel are compared separately, not as one number.
            for (int b = 0; b < bits / 8; ++b)
                d[b] = darker ? std::min(d[b], s[b]) : s[b];
        }
    }
}

// (dx, dy) is where the corner (left, top) lands. right and bottom are exclusive, so left 4 and
// right 12 cover eight columns, and right <= left covers none.
struct CopyCase {
    const char* name;
    int dx, dy, left, top, right, bottom;
};

// Placements of a 23 x 17 source onto a 19 x 13 destination, clipped on every side.
const CopyCase kPlacements[] = {
    {"inside both", 2, 3, 4, 5, 12, 10},
    {"whole source at the origin", 0, 0, 0, 0, 23, 17},
    {"past the destination's right and bottom", 12, 9, 0, 0, 23, 17},
    {"negative destination position", -5, -4, 0, 0, 10, 10},
    {"rectangle starting left of and above the source", 0, 0, -3, -2, 6, 5},
    {"rectangle past the source's right and bottom", 1, 1, 15, 10, 40, 30},
    {"single pixel at an odd column", 7, 6, 9, 4, 10, 5},
    {"byte boundaries crossed at odd offsets", 3, 2, 5, 1, 22, 9},
    {"wholly outside the source", 0, 0, 30, 0, 40, 10},
    {"wholly outside the destination", 19, 0, 0, 0, 5, 5},
    {"empty rectangle", 2, 2, 5, 5, 5, 9},
    {"reversed rectangle", 2, 2, 9, 9, 5, 5},
    {"offsets at the int limits", INT_MIN, INT_MAX, 0, 0, 23, 17},
    {"rectangle at the int limits", 0, 0, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    {"far placement with a huge rectangle", INT_MAX, 0, INT_MIN, 0, INT_MAX, 5},
};

} // namespace

// Both packed depths are included, although nothing is darkened there: the reference expects a
// straight replacement of indices for 1 and 4 bits.
TEST(RegionCopyTest, DarkerPasteMatchesThePixelByPixelCopyOnEveryDepth) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        for (const CopyCase& c : kPlacements) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + c.name);
            CImage src = noise(23, 17, bits, 11u + bits), dst = noise(19, 13, bits, 97u + bits);
            // Starting from a copy of the destination makes the comparison cover the pixels
            // outside the rectangle too, so a stray write fails the test as surely as a missing
            // one.
            CImage expected(dst);
            referenceCopy(expected, c.dx, c.dy, src, c.left, c.top, c.right, c.bottom, true);
            const CImage srcBefore(src);
            fnQuindle_CopyImg2Img(dst, c.dx, c.dy, src, c.left, c.top, c.right, c.bottom);
            EXPECT_TRUE(samePixels(dst, expected));
            EXPECT_TRUE(samePixels(src, srcBefore)) << "the source is not changed";
        }
    }
}

// Same placements as the darkening paste, at 8 bits only, with the reference set to overwrite.
TEST(RegionCopyTest, PlainCopyMatchesThePixelByPixelCopy) {
    for (const CopyCase& c : kPlacements) {
        SCOPED_TRACE(c.name);
        CImage src = noise(23, 17, 8, 5), dst = noise(19, 13, 8, 6);
        CImage expected(dst);
        referenceCopy(expected, c.dx, c.dy, src, c.left, c.top, c.right, c.bottom, false);
        fnQuindle_CopyBwImg2BwImg(dst, c.dx, c.dy, src, c.left, c.top, c.right, c.bottom);
        EXPECT_TRUE(samePixels(dst, expected));
    }
}

// The rings cover columns 1..5 and 3..7. The white inside of the second falls on column 5, the
// right edge of the first, and the minimum of 0 and 255 keeps that edge; an overwriting copy would
// erase it.
TEST(RegionCopyTest, OverlappingGlyphPastesKeepAllInk) {
    // A 5 x 5 ring of ink on white pasted twice, the second copy shifted by two columns: every ink pixel
    // of either paste stays ink.
    const CImage glyph =
        gray(5, 5, [](int x, int y) { return x == 0 || x == 4 || y == 0 || y == 4 ? 0 : 255; });
    CImage glyphArg(glyph);
    CImage page = constant(12, 8, 255);
    fnQuindle_CopyImg2Img(page, 1, 1, glyphArg, 0, 0, 5, 5);
    fnQuindle_CopyImg2Img(page, 3, 1, glyphArg, 0, 0, 5, 5);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            // The range tests come first so that px8 is only asked for glyph columns and rows
            // 0..4.
            const bool inFirst = x >= 1 && x < 6 && y >= 1 && y < 6 && px8(glyph, x - 1, y - 1) == 0;
            const bool inSecond = x >= 3 && x < 8 && y >= 1 && y < 6 && px8(glyph, x - 3, y - 1) == 0;
            ASSERT_EQ(px8(page, x, y), inFirst || inSecond ? 0 : 255) << "at " << x << "," << y;
        }
}

TEST(RegionCopyTest, WhitePasteDarkensNothingButThePlainCopyWhitens) {
    CImage white = constant(4, 4, 255);
    // Values stay below 200, so a pixel whitened to 255 can't be mistaken for one that was left
    // alone.
    CImage dark = gray(10, 10, [](int x, int y) { return (x * 7 + y * 13) % 200; });
    const CImage before(dark);
    fnQuindle_CopyImg2Img(dark, 3, 3, white, 0, 0, 4, 4);
    EXPECT_TRUE(samePixels(dark, before));

    // The image can be used again because the check above has just shown it still equals before.
    fnQuindle_CopyBwImg2BwImg(dark, 3, 3, white, 0, 0, 4, 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 3 && y < 7;
            ASSERT_EQ(px8(dark, x, y), inside ? 255 : px8(before, x, y)) << "at " << x << "," << y;
        }
}

// The expected pixel mixes both images: blue 100 from the destination, green 10 and red 90 from
// the source. Choosing the darker pixel as a whole would give 200, 10, 90 or 100, 100, 100
// instead. The target is the last column of the last row, so the far edge is covered as well.
TEST(RegionCopyTest, ColourPasteTakesTheDarkerOfEachChannel) {
    CImage src(1, 1, 24), dst(3, 2, 24);
    px24(src, 0, 0, 0) = 200; // blue
    px24(src, 0, 0, 1) = 10;  // green
    px24(src, 0, 0, 2) = 90;  // red
    dst.Set(100);
    fnQuindle_CopyImg2Img(dst, 2, 1, src, 0, 0, 1, 1);
    EXPECT_EQ(px24(dst, 2, 1, 0), 100);
    EXPECT_EQ(px24(dst, 2, 1, 1), 10);
    EXPECT_EQ(px24(dst, 2, 1, 2), 90);
    EXPECT_EQ(px24(dst, 1, 1, 1), 100) << "the neighbour is untouched";
}

TEST(RegionCopyTest, OneBitColumnsLandExactly) {
    // Source row 0: columns 3 to 12 alternate set and clear in pairs; the destination starts with every
    // bit set in row 0 and every bit clear in row 1, so both directions of the copy show.
    const std::string pattern = "1100110011";
    CImage src(16, 1, 1);
    for (int i = 0; i < 10; ++i)
        setPackedPixel(src, 3 + i, 0, pattern[i] - '0');
    // Column 2 would land on bit 4 and show up when the destination starts clear; the clear column
    // 13 below would land on bit 15 and show up when it starts set.
    setPackedPixel(src, 2, 0, 1); // just outside the rectangle: must not travel
    setPackedPixel(src, 13, 0, 0);
    for (int fill : {1, 0}) {
        SCOPED_TRACE(fill ? "onto set bits" : "onto clear bits");
        CImage dst(24, 1, 1);
        for (int x = 0; x < 24; ++x)
            setPackedPixel(dst, x, 0, fill);
        // Columns 3..12 go to 5..14, so the bits change their place within a byte and the run
        // crosses a byte boundary in both images.
        fnQuindle_CopyImg2Img(dst, 5, 0, src, 3, 0, 13, 1);
        for (int x = 0; x < 24; ++x) {
            const int expected = x >= 5 && x <= 14 ? pattern[x - 5] - '0' : fill;
            EXPECT_EQ(packedPixel(dst, x, 0), expected) << "bit " << x;
        }
    }
}

// Each paste moves one pixel. The first takes the high nibble 9 to column 1, turning 0x57 into
// 0x59; the second takes the low nibble C to column 3, turning 0xAB into 0xAC. The other nibble of
// each byte must survive.
TEST(RegionCopyTest, FourBitCopyToAnOddColumnWritesTheLowNibbleOnly) {
    CImage src(2, 1, 4), dst(4, 1, 4);
    src.GetPtrXY(0, 0)[0] = 0x9C; // columns 0 and 1: 9 and 12
    dst.GetPtrXY(0, 0)[0] = 0x57;
    dst.GetPtrXY(0, 0)[1] = 0xAB;
    fnQuindle_CopyImg2Img(dst, 1, 0, src, 0, 0, 1, 1);
    EXPECT_EQ(dst.GetPtrXY(0, 0)[0], 0x59);
    EXPECT_EQ(dst.GetPtrXY(0, 0)[1], 0xAB);
    fnQuindle_CopyImg2Img(dst, 3, 0, src, 1, 0, 2, 1);
    EXPECT_EQ(dst.GetPtrXY(0, 0)[1], 0xAC);
}

TEST(RegionCopyTest, NegativeLeftEdgeSkipsTheMissingColumns) {
    CImage src = gray(6, 1, [](int x, int) { return 10 + x; });
    CImage dst = constant(10, 1, 255);
    // Source column 0 lands at 0 + 0 - (-3) = 3, and the exclusive right edge 4 ends the run at
    // column 3, which lands on 6. On a destination of 255 the minimum is the source value itself.
    fnQuindle_CopyImg2Img(dst, 0, 0, src, -3, 0, 4, 1);
    const int expected[10] = {255, 255, 255, 10, 11, 12, 13, 255, 255, 255};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(px8(dst, x, 0), expected[x]) << "column " << x;
}

TEST(RegionCopyTest, MismatchedDepthsAndEmptyImagesCopyNothing) {
    struct Case {
        const char* name;
        CImage src, dst;
    };
    Case cases[] = {
        {"8-bit source onto 24-bit", noise(8, 8, 8, 1), white24(8, 8)},
        {"24-bit source onto 8-bit", noise(8, 8, 24, 2), noise(8, 8, 8, 3)},
        {"1-bit source onto 8-bit", noise(8, 8, 1, 4), noise(8, 8, 8, 5)},
        {"empty source", CImage(), noise(8, 8, 8, 6)},
        {"empty destination", noise(8, 8, 8, 7), CImage()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage before(c.dst);
        // The 8 x 8 rectangle fits both images wherever neither is empty, so it is the depths and
        // not the clipping that must stop the copy.
        fnQuindle_CopyImg2Img(c.dst, 0, 0, c.src, 0, 0, 8, 8);
        EXPECT_TRUE(samePixels(c.dst, before));
        fnQuindle_CopyBwImg2BwImg(c.dst, 0, 0, c.src, 0, 0, 8, 8);
        EXPECT_TRUE(samePixels(c.dst, before));
    }
    // The plain copy takes 8-bit images only, even when both share another depth.
    CImage src24 = noise(8, 8, 24, 8), dst24 = noise(8, 8, 24, 9);
    const CImage before24(dst24);
    fnQuindle_CopyBwImg2BwImg(dst24, 0, 0, src24, 0, 0, 8, 8);
    EXPECT_TRUE(samePixels(dst24, before24));
}

// The source and target rectangles overlap. Copying forwards in place would read pixels already
// pasted: (3, 2) receives (0, 0) before it is itself read as a source. The reference avoids this
// by reading from a separate copy.
TEST(RegionCopyTest, PastingAnImageIntoItselfReadsTheOriginal) {
    for (int bits : {1, 8, 24}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        CImage img = noise(20, 12, bits, 40u + bits);
        CImage expected(img);
        const CImage original(img);
        referenceCopy(expected, 3, 2, original, 0, 0, 15, 9, true);
        fnQuindle_CopyImg2Img(img, 3, 2, img, 0, 0, 15, 9);
        EXPECT_TRUE(samePixels(img, expected));
    }
    // The plain copy has the same duty. Here the target ends at column 16 and row 11, so nothing
    // is clipped.
    CImage img = noise(20, 12, 8, 77);
    CImage expected(img);
    const CImage original(img);
    referenceCopy(expected, 2, 3, original, 0, 0, 15, 9, false);
    fnQuindle_CopyBwImg2BwImg(img, 2, 3, img, 0, 0, 15, 9);
    EXPECT_TRUE(samePixels(img, expected));
}
