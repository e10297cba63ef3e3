// Gradient image types of the filter interface: known answers on steps, points and flat images, the
// thresholded type 0 against a reference, frames, wrong depths and the dispatch by type number.
#include "imaging/edges/CGrad.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fixtures;

namespace {

// Pixels of an 8-bit image as f(x, y) must hold everywhere.
template <typename F> void expectEvery(const CImage& img, F want) {
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            ASSERT_EQ(px8(img, x, y), want(x, y)) << "at " << x << "," << y;
}

} // namespace

TEST(CGradImageTypesTest, DifferenceTypesOnSteps) {
    CGrad g;
    CImage unused1, unused2;
    struct Case {
        const char* name;
        int type;
        CImage src;
        std::function<int(int, int)> want;
    };
    const int w = 16, h = 10;
    auto inner = [=](int x, int y, int m) { return x >= m && y >= m && x < w - m && y < h - m; };
    const Case cases[] = {
        {"type 7: both columns beside a step of 200", 7, verticalStep(w, h, 8, 0, 200),
         [=](int x, int y) { return inner(x, y, 1) && (x == 7 || x == 8) ? 200 : 0; }},
        {"type 8: a step of 10 doubles to 20, under the threshold", 8, horizontalStep(w, h, 5, 0, 10),
         [](int, int) { return 0; }},
        {"type 8: a step of 100 gives 200 on both rows beside it", 8, horizontalStep(w, h, 5, 0, 100),
         [](int, int y) { return y == 4 || y == 5 ? 200 : 0; }},
        {"type 8: doubled differences saturate", 8, horizontalStep(w, h, 5, 0, 200),
         [](int, int y) { return y == 4 || y == 5 ? 255 : 0; }},
        {"type 1: wide Sobel of a full step saturates", 1, verticalStep(w, h, 8, 0, 255),
         [=](int x, int y) { return inner(x, y, 2) && x >= 6 && x <= 9 ? 255 : 0; }},
        {"type 2: the same as type 1", 2, verticalStep(w, h, 8, 0, 255),
         [=](int x, int y) { return inner(x, y, 2) && x >= 6 && x <= 9 ? 255 : 0; }},
        {"type 3: a step of 100 reads 100", 3, verticalStep(w, h, 8, 0, 100),
         [](int x, int) { return x == 7 || x == 8 ? 100 : 0; }},
        {"type 3: a step of 20 is under the threshold", 3, verticalStep(w, h, 8, 0, 20),
         [](int, int) { return 0; }},
        {"type 5: Prewitt of a full step, frame kept", 5, verticalStep(w, h, 8, 0, 255),
         [=](int x, int y) { return !inner(x, y, 1) ? (x < 8 ? 0 : 255) : (x == 7 || x == 8 ? 255 : 0); }},
        // Beside the step the diagonal term wins: 8 x 30^2 = 7200, whose root is 84.
        {"type 0: dark edge on white, frame kept", 0, verticalStep(w, h, 8, 0, 30),
         [=](int x, int y) {
             return !inner(x, y, 1) ? (x < 8 ? 0 : 30) : (x == 7 || x == 8 ? 255 - 84 : 255);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(c.src);
        EXPECT_TRUE(g.GradImgOfType(img, unused1, unused2, c.type));
        expectEvery(img, c.want);
    }
    EXPECT_EQ(unused1.GetWidth(), 0);
}

TEST(CGradImageTypesTest, PrewittOfAWeakStepIsTwiceItsComponent) {
    CGrad g;
    CImage img = verticalStep(12, 8, 6, 0, 40);
    g.GradImgPrewitt(img, 30);
    // dx = (3 x 40) >> 2 = 30; twice that in single precision, truncated.
    EXPECT_GE(px8(img, 5, 4), 59);
    EXPECT_LE(px8(img, 5, 4), 60);
    EXPECT_EQ(px8(img, 3, 4), 0);
}

TEST(CGradImageTypesTest, MorphAndMaxDiffWindowsAroundAPoint) {
    CGrad g;
    CImage morph = constant(12, 12, 10);
    px8(morph, 5, 5) = 90;
    g.GradImgMorph(morph, 30);
    // The window is columns x-2..x and rows y..y+2: the point is seen from x = 5..7 and y = 3..5.
    expectEvery(morph, [](int x, int y) { return x >= 5 && x <= 7 && y >= 3 && y <= 5 ? 80 : 0; });

    CImage edge = constant(12, 12, 0);
    px8(edge, 6, 6) = 100;
    g.GradImgMaxDiff(edge);
    EXPECT_EQ(px8(edge, 6, 6), 0);   // no pair is centred on itself
    EXPECT_EQ(px8(edge, 5, 6), 100); // horizontal, distance 1
    EXPECT_EQ(px8(edge, 4, 6), 100); // horizontal, distance 2
    EXPECT_EQ(px8(edge, 6, 8), 100); // vertical, distance 2
    EXPECT_EQ(px8(edge, 5, 5), 100); // falling diagonal
    EXPECT_EQ(px8(edge, 4, 4), 100);
    EXPECT_EQ(px8(edge, 7, 5), 0); // the rising diagonal is not among the six
    EXPECT_EQ(px8(edge, 5, 7), 0);

    // Beyond the first column and the bottom row the window repeats them: at the corner itself it holds
    // nothing but the bright pixel, so the range there is 0.
    CImage corner = constant(6, 6, 0);
    px8(corner, 0, 5) = 50;
    g.GradImgMorph(corner, 30);
    expectEvery(corner, [](int x, int y) { return x <= 2 && y >= 3 && !(x == 0 && y == 5) ? 50 : 0; });
}

TEST(CGradImageTypesTest, ThresholdedCentralDifferenceMatchesReference) {
    const CImage src = noise(29, 19, 8, 21);
    CGrad g;
    CImage img(src), none1, none2;
    g.GradImgOfType(img, none1, none2, 0);
    CGrad tables;
    tables.InitThresholdSqrtTable(20);
    for (int y = 0; y < 19; ++y) {
        for (int x = 0; x < 29; ++x) {
            int want = px8(src, x, y);
            if (x >= 1 && y >= 1 && x <= 27 && y <= 17) {
                const int gx = 2 * (px8(src, x + 1, y) - px8(src, x - 1, y));
                const int gy = 2 * (px8(src, x, y + 1) - px8(src, x, y - 1));
                const int d = px8(src, x + 1, y - 1) - px8(src, x - 1, y + 1);
                want = tables.m_pByteTable[std::min(std::max(gx * gx + gy * gy, 8 * d * d), 65535)];
            }
            ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
        }
    }
}

// A full step drives the type-0 lookup to index 65,535, past the last knot of the thresholded table.
TEST(CGradImageTypesTest, StrongEdgesReadWrittenTableEntries) {
    CGrad g;
    std::memset(g.m_pByteTable, 0x77, CGrad::kMagBlockBytes);
    CImage img = verticalStep(12, 8, 6, 0, 255), none1, none2;
    g.GradImgOfType(img, none1, none2, 0);
    for (int y = 1; y <= 6; ++y) {
        EXPECT_EQ(px8(img, 5, y), 0);
        EXPECT_EQ(px8(img, 6, y), 0);
        EXPECT_EQ(px8(img, 3, y), 255);
    }
}

TEST(CGradImageTypesTest, ColourCentralDifferenceBecomesBrightEdgesOnBlack) {
    struct Case {
        const char* name;
        int step, mask, want;
    };
    const Case cases[] = {
        {"red step of 100", 100, 7, 100},
        {"red step of 10 is under the threshold", 10, 7, 0},
        {"red left out", 100, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(14, 9, 24);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 14; ++x) {
                px24(img, x, y, 2) = static_cast<BYTE>(x < 7 ? 0 : c.step);
                px24(img, x, y, 1) = 60;
            }
        CGrad g;
        g.GradImgCentralDiff(img, 20, c.mask);
        ASSERT_EQ(img.GetBitCount(), 8);
        ASSERT_EQ(img.GetWidth(), 14);
        // Every row counts, the first and last included; only the columns beside the step see it.
        expectEvery(img, [&](int x, int) { return x == 6 || x == 7 ? c.want : 0; });
    }
}

TEST(CGradImageTypesTest, CompassTypesPickTheStrongestOppositePair) {
    struct Case {
        const char* name;
        int type;
        int mag, dir;
    };
    // A step 0 -> 100 between columns 7 and 8, read at (7, 5).
    const Case cases[] = {
        {"type 9: sums 400 against 0 on the right, clamped to 255, code 2 + 1", 9, 255, 3},
        {"type 10: 6-3-2 sums, 1100 right against 0 left, 2 x code 2", 10, 1100, 4},
        {"type 11: three pairs of 400 tie, the first wins (code 1 + 1)", 11, 200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGrad g;
        CImage src = verticalStep(14, 11, 8, 0, 100), mag, dir;
        ASSERT_TRUE(g.GradImgOfType(src, mag, dir, c.type));
        ASSERT_EQ(dir.GetWidth(), 14);
        ASSERT_EQ(dir.GetNumColors(), 256);
        if (c.type == 10) {
            EXPECT_EQ(mag.GetBitCount(), 16);
            EXPECT_EQ(mag.GetWidth(), 16); // the stored row length of the source
            EXPECT_EQ(px16(mag, 7, 5), c.mag);
        } else {
            EXPECT_EQ(mag.GetBitCount(), 8);
            EXPECT_EQ(px8(mag, 7, 5), c.mag);
        }
        EXPECT_EQ(px8(dir, 7, 5), c.dir);
        // Far from the step nothing wins, and code 0 marks it.
        EXPECT_EQ(px8(dir, 3, 5), 0);
    }
    // A flat image: magnitude 0, direction 0 everywhere.
    CGrad g;
    CImage flat = constant(10, 10, 140), mag, dir;
    g.GradImgCompass3(flat, mag, dir);
    expectEvery(mag, [](int, int) { return 0; });
    expectEvery(dir, [](int, int) { return 0; });
}

TEST(CGradImageTypesTest, TableTypesOnAFullStep) {
    struct Case {
        const char* name;
        int type, x, mag, dir;
    };
    const Case cases[] = {
        {"type 20: Prewitt >> 2", 20, 7, 191, 4},
        {"type 21: line of five, centre", 21, 7, 191, 4},
        {"type 21: line of five, outer tap only", 21, 6, 127, 4},
        {"type 22: both diagonals see the step", 22, 7, 361, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGrad g;
        CImage src = verticalStep(13, 9, 8, 0, 255), mag, dir;
        ASSERT_TRUE(g.GradImgOfType(src, mag, dir, c.type));
        EXPECT_EQ(mag.GetWidth(), 13); // the source size, not aligned
        EXPECT_EQ(px16(mag, c.x, 4), c.mag);
        EXPECT_EQ(px8(dir, c.x, 4), c.dir);
        EXPECT_EQ(g.m_nTableKey, 20);
        // Outside the computed range nothing is written.
        EXPECT_EQ(px8(dir, 0, 4), 0);
    }
    // A wrong depth: results reallocated to the source size, nothing computed.
    CGrad g;
    CImage colour = noise(13, 9, 24, 1), mag, dir;
    g.GradMagDirPrewitt(colour, mag, dir);
    EXPECT_TRUE(samePixels(mag, CImage(13, 9, 16)));
    EXPECT_TRUE(samePixels(dir, CImage(13, 9, 8)));
}

TEST(CGradImageTypesTest, DispatchByTypeNumber) {
    const int valid[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 20,
                         21, 22, 23, 24, 25, 32, 33, 34, 35, 36, 37, 38};
    for (int type : valid) {
        SCOPED_TRACE(type);
        CGrad g;
        CImage src = noise(16, 12, 8, 3), mag, dir;
        EXPECT_TRUE(g.GradImgOfType(src, mag, dir, type));
    }
    for (int type : {-1, 12, 19, 26, 31, 39, 1000}) {
        SCOPED_TRACE(type);
        CGrad g;
        const CImage before = noise(16, 12, 8, 3);
        CImage src(before), mag(3, 3, 16), dir(3, 3, 8);
        EXPECT_FALSE(g.GradImgOfType(src, mag, dir, type));
        EXPECT_TRUE(samePixels(src, before));
        EXPECT_EQ(mag.GetWidth(), 3);
        EXPECT_EQ(dir.GetWidth(), 3);
    }
    // Type 23 follows the source depth; type 24 is the grey kind only.
    CGrad g;
    CImage colour = verticalStep(16, 12, 8, 0, 100);
    colour.Reallocate(16, 12, 24, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 8; x < 16; ++x)
            px24(colour, x, y, 0) = 100;
    CImage mag, dir;
    g.GradImgOfType(colour, mag, dir, 23);
    EXPECT_EQ(px16(mag, 7, 5), 125);
    EXPECT_EQ(px8(dir, 7, 5), 4);
    g.GradImgOfType(colour, mag, dir, 24);
    EXPECT_TRUE(samePixels(mag, CImage(16, 12, 16)));
}

TEST(CGradImageTypesTest, ByteOperatorsLeaveShortRowsAlone) {
    // 1- and 4-bit rows hold fewer bytes than pixels; the in-place types must not treat them as bytes.
    for (int bits : {1, 4}) {
        for (int type : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, type " << type);
            CGrad g;
            const CImage before = noise(67, 9, bits, 5);
            CImage src(before), mag, dir;
            g.GradImgOfType(src, mag, dir, type);
            EXPECT_TRUE(samePixels(src, before));
        }
    }
    // Type 0 handles 8 and 24 bits only.
    CGrad g;
    const CImage before = noise(9, 9, 16, 5);
    CImage src(before), mag, dir;
    g.GradImgOfType(src, mag, dir, 0);
    EXPECT_TRUE(samePixels(src, before));
}

TEST(CGradImageTypesTest, AbsDiffLineWritesEndsAndInterior) {
    const BYTE s[8] = {10, 50, 20, 90, 90, 0, 30, 200};
    BYTE t[8];
    std::memset(t, 0xAA, sizeof t);
    CGrad::AbsDiffLine(s, 1, t, 1, 8, 2);
    // Positions 2..5 computed, 0 and 7 zero, 1 and 6 untouched.
    const int want[8] = {0, 0xAA, 80, 50, 10, 110, 0xAA, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t[i], want[i]) << i;
    // Steps in elements: every second element of a strided line.
    const BYTE col[10] = {1, 0, 5, 0, 9, 0, 4, 0, 4, 0};
    BYTE out[5] = {};
    CGrad::AbsDiffLine(col, 2, out, 1, 5, 1);
    const int wantCol[5] = {0, 8, 1, 5, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], wantCol[i]) << i;
}
