// Gradient kinds 0 to 8 and the two colour forms: whole results against a reference built from the
// kernels as written out in full, a table of step and flat cases, sizes, padding and wrong depths.
#include "imaging/edges/CGrad.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace fixtures;

namespace {

// A kind as its full gx kernel over a square window starting at offset `first` from the output pixel;
// gy is the transposed kernel. Rows and columns of the computed range are counted as in the kind table.
struct KindDef {
    int kind;
    // The window covers offsets first to first + size - 1 in both directions. An even size
    // therefore sits off centre: size 4 with first -1 reads x - 1 to x + 2.
    int size, first;
    std::vector<int> k; // size x size, row-major
    // Right shift applied to each kernel sum before the table lookup, rounding towards minus
    // infinity.
    int shift;
    // True: a component outside -256..255 wraps modulo 512. False: it is clamped to that range.
    bool wrap;
    // The computed range is inclusive: rows y0 to h - 1 - yMargin, and columns x0 to the row
    // length - 1 - xMargin.
    int y0, yMargin, x0, xMargin;
    // fromAligned counts the right margin from the width rounded up to 4, so the window may reach
    // padding columns. border gives the uncomputed columns of computed rows direction 254. bright
    // scales the magnitude by the 2 x 2 pixels at the output position.
    bool fromAligned, border, bright;
};

// Entries stand in the order of their kind number, because StepAndFlatCases uses the kind as an
// index into this list. The initialisers are positional, so a field added to KindDef in the middle
// shifts the values of every entry.
const std::vector<KindDef>& kinds() {
    static const std::vector<KindDef> defs = {
        {0, 3, -1, {-7, 0, 7, -10, 0, 10, -7, 0, 7}, 4, true, 1, 1, 1, 1, false, true, false},
        {1, 3, -1, {-17, 0, 17, -12, 0, 12, -17, 0, 17}, 5, true, 1, 1, 1, 1, false, true, false},
        {2,
         5,
         -2,
         {-6, -8, 0, 8, 6, -8, -13, 0, 13, 8, -9, -18, 0, 18, 9, -8, -13, 0, 13, 8, -6, -8, 0, 8, 6},
         6,
         true,
         2,
         2,
         2,
         2,
         false,
         true,
         false},
        {3,
         5,
         -2,
         {-6, -5, 0, 5, 6, -5, -3, 0, 3, 5, -4, -3, 0, 3, 4, -5, -3, 0, 3, 5, -6, -5, 0, 5, 6},
         5,
         true,
         2,
         2,
         2,
         2,
         false,
         true,
         false},
        {4,
         4,
         -1,
         {0, -1, 1, 0, -3, -1, 1, 3, -3, -1, 1, 3, 0, -1, 1, 0},
         3,
         false,
         2,
         2,
         2,
         2,
         true,
         false,
         false},
        {5,
         4,
         -1,
         {0, 0, 0, 0, -1, -2, 2, 1, -1, -2, 2, 1, 0, 0, 0, 0},
         2,
         false,
         2,
         2,
         2,
         2,
         true,
         false,
         false},
        {6,
         4,
         -1,
         {0, -1, 1, 0, -3, -1, 1, 3, -3, -1, 1, 3, 0, -1, 1, 0},
         3,
         false,
         2,
         2,
         2,
         2,
         true,
         false,
         true},
        {7,
         5,
         -2,
         {0, 0, 0, 0, 0, -1, -2, 0, 2, 1, -2, -4, 0, 4, 2, -1, -2, 0, 2, 1, 0, 0, 0, 0, 0},
         3,
         false,
         2,
         3,
         2,
         3,
         true,
         false,
         false},
        {8,
         6,
         -2,
         {0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -2, -4, 4, 2, 1,
          -1, -2, -4, 4, 2, 1, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0, 0, 0},
         4,
         false,
         2,
         3,
         2,
         3,
         true,
         false,
         false},
    };
    return defs;
}

// Both planes are row-major with aw entries per row, padding columns included, so a stray write
// beyond the image width also shows up in a comparison.
struct Result {
    int aw = 0, h = 0;
    std::vector<int> mag, dir;
    int m(int x, int y) const { return mag[static_cast<size_t>(y * aw + x)]; }
    int d(int x, int y) const { return dir[static_cast<size_t>(y * aw + x)]; }
};

// One shared table set, key 20 with 16 sectors, serves the reference for all kinds. Kinds 0 to 3
// run under keys 32 and 33 in the tested class; here their wrapping is done on the coordinate in
// tableComp instead.
const CGrad& tables() {
    static CGrad g;
    g.InitGradTables(20, 16);
    return g;
}

int tableComp(int v, bool wrap) {
    // The second + 512 and % 512 are needed because % keeps the sign of a negative operand.
    // Component 382 gives 638, which wraps to 126 and stands for -130; clamped it gives 511, which
    // stands for 255.
    return wrap ? (((v + 256) % 512) + 512) % 512 : std::clamp(v + 256, 0, 511);
}

// floor(v / 2^s), independent of how the compiler shifts negative numbers.
int floorShift(int v, int s) {
    // Integer division truncates towards zero, so negative values are rounded up in size first:
    // -6120 with s = 4 gives -(6135 / 16) = -383, while +6120 gives 382. That is why the rising
    // and falling steps of 255 in StepAndFlatCases wrap to 130 and 129.
    const int d = 1 << s;
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

Result reference(const KindDef& def, const CImage& src) {
    // Rounds the width up to a multiple of 4: 21 to 24 become 24.
    const int w = src.GetWidth(), h = src.GetHeight(), aw = (w + 3) & ~3;
    Result r;
    r.aw = aw;
    r.h = h;
    r.mag.assign(static_cast<size_t>(aw * h), 0);
    r.dir.assign(static_cast<size_t>(aw * h), 0);
    // Kinds that pad read the last pixel of the row beyond the width.
    auto P = [&](int x, int y) { return int(px8(src, std::min(x, w - 1), y)); };
    // Both ends are inclusive. Width 23 with kind 4 gives aw = 24 and xEnd = 21, whose window
    // reads column 23, a padding column that P replaces with column 22. Rows need no such clamp,
    // as the margins keep the window inside the image.
    const int yEnd = h - 1 - def.yMargin, xEnd = (def.fromAligned ? aw : w) - 1 - def.xMargin;
    const CGrad& g = tables();
    for (int y = def.y0; y <= yEnd; ++y) {
        // With no column to compute, the loop ends before the border step, so no 254 is written
        // either and both planes stay zero.
        if (def.x0 > xEnd)
            break;
        for (int x = def.x0; x <= xEnd; ++x) {
            int gx = 0, gy = 0;
            for (int i = 0; i < def.size; ++i) {
                for (int j = 0; j < def.size; ++j) {
                    const int p = P(x + def.first + j, y + def.first + i);
                    gx += def.k[static_cast<size_t>(i * def.size + j)] * p;
                    // Swapping i and j reads the same kernel transposed, which turns the
                    // horizontal derivative into the vertical one.
                    gy += def.k[static_cast<size_t>(j * def.size + i)] * p;
                }
            }
            // gy selects the table row and gx the column, 512 entries to a row; a zero gradient
            // lands on 256 * 512 + 256.
            const int idx = tableComp(floorShift(gy, def.shift), def.wrap) * 512 +
                            tableComp(floorShift(gx, def.shift), def.wrap);
            int m = g.m_pMagTable[idx];
            // The four pixels sum to 0..1020, so the factor runs from 1024/2048, one half on
            // black, to 2044/2048, almost one on white. The direction is left alone.
            if (def.bright)
                m = (m * (P(x, y) + P(x + 1, y) + P(x, y + 1) + P(x + 1, y + 1) + 1024)) >> 11;
            r.mag[static_cast<size_t>(y * aw + x)] = m;
            r.dir[static_cast<size_t>(y * aw + x)] = g.m_pDirTable[idx];
        }
        // Only computed rows get the marked border; rows above y0 and below yEnd keep direction 0.
        // For width 23 and kind 0 the marked columns are 0, 22 and 23, the last being padding.
        if (def.border) {
            for (int x = 0; x < aw; ++x) {
                if (x < def.x0 || x > xEnd) {
                    r.mag[static_cast<size_t>(y * aw + x)] = 0;
                    r.dir[static_cast<size_t>(y * aw + x)] = 254;
                }
            }
        }
    }
    return r;
}

// The size is taken from the magnitude alone, so the direction image must be at least as large.
Result readBack(const CImage& mag, const CImage& dir) {
    Result r;
    r.aw = mag.GetWidth();
    r.h = mag.GetHeight();
    for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.aw; ++x) {
            r.mag.push_back(px16(mag, x, y));
            r.dir.push_back(px8(dir, x, y));
        }
    }
    return r;
}

// Sizes are compared first because the loops index both results with the wanted size. A failed
// ASSERT leaves only this helper, and the calling test goes on with its next case.
void expectSame(const Result& got, const Result& want) {
    ASSERT_EQ(got.aw, want.aw);
    ASSERT_EQ(got.h, want.h);
    for (int y = 0; y < want.h; ++y) {
        for (int x = 0; x < want.aw; ++x) {
            ASSERT_EQ(got.m(x, y), want.m(x, y)) << "magnitude at " << x << "," << y;
            ASSERT_EQ(got.d(x, y), want.d(x, y)) << "direction at " << x << "," << y;
        }
    }
}

// The source is taken by value because kinds 4 to 8 fill the padding of the image they are given,
// and the caller still needs its own for the reference.
Result runKind(int kind, CImage src) {
    CGrad g;
    CImage mag, dir;
    // EXPECT rather than ASSERT: a fatal assertion needs a function returning void.
    EXPECT_TRUE(g.GradMagDirOfKind(kind, src, mag, dir));
    EXPECT_EQ(mag.GetBitCount(), 16);
    EXPECT_EQ(dir.GetBitCount(), 8);
    return readBack(mag, dir);
}

} // namespace

TEST(CGradKindsTest, EveryKindMatchesItsKernelOnNoise) {
    struct Size {
        int w, h;
    };
    // Widths on and off a multiple of 4, so padding and the aligned border both show.
    const Size sizes[] = {{23, 17}, {32, 12}, {7, 7}};
    for (const KindDef& def : kinds()) {
        for (const Size& s : sizes) {
            SCOPED_TRACE(testing::Message() << "kind " << def.kind << " " << s.w << "x" << s.h);
            // The seed changes with kind and width, so the cases do not all run on the same noise.
            const CImage src = noise(s.w, s.h, 8, 100u + def.kind + s.w);
            expectSame(runKind(def.kind, src), reference(def, src));
        }
    }
}

TEST(CGradKindsTest, StepAndFlatCases) {
    enum Shape { kVertical, kHorizontal, kFlat };
    struct Case {
        const char* name;
        int kind;
        Shape shape;
        int lo, hi;
        int x, y; // the pixel checked (for flat: every computed pixel)
        // Magnitudes follow from the positive kernel weights times the step. Kind 8 at x = 7 has 2
        // x (4 + 2 + 1) = 14, and 14 x 255 = 3570, >> 4 = 223. Kind 1 has 46 x 255 >> 5 = 366,
        // which wraps to -146. Direction 4 is a rise to the right, 8 a rise downwards, and 12 the
        // opposite of 4, as wrapping flips the sign.
        int mag, dir;
    };
    // Vertical steps rise between columns 7 and 8, horizontal ones between rows 7 and 8.
    const Case cases[] = {
        {"kind 4, step 255 clamps", 4, kVertical, 0, 255, 7, 6, 255, 4},
        {"kind 0, step 255 wraps to -130", 0, kVertical, 0, 255, 7, 6, 130, 12},
        {"kind 0, step 170 reads correctly", 0, kVertical, 0, 170, 7, 6, 255, 4},
        {"kind 1, step 255 wraps", 1, kVertical, 0, 255, 7, 6, 146, 12},
        {"kind 0, falling step 255 wraps", 0, kVertical, 255, 0, 7, 6, 129, 4},
        {"kind 8, largest component 223", 8, kVertical, 0, 255, 7, 6, 223, 4},
        {"kind 0, horizontal 100", 0, kHorizontal, 0, 100, 6, 7, 150, 8},
        {"kind 2, horizontal 100", 2, kHorizontal, 0, 100, 6, 7, 151, 8},
        {"kind 3, horizontal 100", 3, kHorizontal, 0, 100, 6, 7, 140, 8},
        {"kind 4, horizontal 100", 4, kHorizontal, 0, 100, 6, 7, 125, 8},
        {"kind 5, horizontal 100", 5, kHorizontal, 0, 100, 6, 7, 150, 8},
        {"kind 7, horizontal 100", 7, kHorizontal, 0, 100, 6, 7, 150, 8},
        {"kind 8, horizontal 100", 8, kHorizontal, 0, 100, 6, 7, 87, 8},
        {"kind 0, flat", 0, kFlat, 90, 90, 0, 0, 0, 254},
        {"kind 3, flat", 3, kFlat, 90, 90, 0, 0, 0, 254},
        {"kind 6, flat", 6, kFlat, 200, 200, 0, 0, 0, 254},
        {"kind 8, flat", 8, kFlat, 0, 0, 0, 0, 0, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage src = c.shape == kVertical     ? verticalStep(16, 14, 8, c.lo, c.hi)
                           : c.shape == kHorizontal ? horizontalStep(16, 14, 8, c.lo, c.hi)
                                                    : constant(16, 14, c.lo);
        const Result r = runKind(c.kind, src);
        if (c.shape != kFlat) {
            EXPECT_EQ(r.m(c.x, c.y), c.mag);
            EXPECT_EQ(r.d(c.x, c.y), c.dir);
            continue;
        }
        // Flat cases ignore x and y and walk the whole computed range, which comes from the kernel
        // list.
        const KindDef& def = kinds()[static_cast<size_t>(c.kind)];
        const int xEnd = (def.fromAligned ? r.aw : 16) - 1 - def.xMargin;
        for (int y = def.y0; y <= 14 - 1 - def.yMargin; ++y) {
            for (int x = def.x0; x <= xEnd; ++x) {
                ASSERT_EQ(r.m(x, y), 0) << x << "," << y;
                // 254 marks a pixel that was computed and found without gradient, whereas a pixel
                // never written holds 0.
                ASSERT_EQ(r.d(x, y), 254) << x << "," << y;
            }
        }
    }
}

TEST(CGradKindsTest, BrightnessScalingHalvesDarkSteps) {
    // Both pairs use a step of 60, so kind 4 gives (10 x 60) >> 3 = 75 for each and only the
    // brightness differs.
    const Result dark4 = runKind(4, verticalStep(16, 10, 8, 0, 60));
    const Result dark6 = runKind(6, verticalStep(16, 10, 8, 0, 60));
    const Result bright4 = runKind(4, verticalStep(16, 10, 8, 195, 255));
    const Result bright6 = runKind(6, verticalStep(16, 10, 8, 195, 255));
    // The four inner pixels of (7, y) straddle the step: S = 2 x 60 and 2 x 195 + 2 x 255.
    EXPECT_EQ(dark4.m(7, 4), 75);
    // 75 x 1144 = 85800, >> 11 = 41: a little over half of the unscaled 75.
    EXPECT_EQ(dark6.m(7, 4), (75 * (120 + 1024)) >> 11);
    // 75 x 1924 = 144300, >> 11 = 70, which also clears the nine-tenths bound of 67 below.
    EXPECT_EQ(bright6.m(7, 4), (bright4.m(7, 4) * (900 + 1024)) >> 11);
    EXPECT_GE(bright6.m(7, 4), bright4.m(7, 4) * 9 / 10);
    EXPECT_EQ(dark6.d(7, 4), dark4.d(7, 4));
}

TEST(CGradKindsTest, ColourKind4TakesTheStrongestChannel) {
    struct Case {
        const char* name;
        int redStep, greenStep, blueStep; // 0 none, 1 vertical, 2 horizontal
        int expectDir;
    };
    const Case cases[] = {
        {"edge only in red", 1, 0, 0, 4},
        {"edge only in blue", 0, 0, 2, 8},
        {"equal magnitudes: green wins", 1, 2, 1, 8},
        {"red wins a tie with blue", 2, 0, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src(16, 12, 24);
        // Channels are stored blue, green, red, so the case's order is reversed here.
        const int steps[3] = {c.blueStep, c.greenStep, c.redStep};
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    px24(src, x, y, ch) = steps[ch] == 1   ? (x < 8 ? 20 : 60)
                                          : steps[ch] == 2 ? (y < 6 ? 20 : 60)
                                                           : 40;
        CGrad g;
        CImage mag, dir;
        g.GradMagDir4x4RGB(src, mag, dir);
        ASSERT_EQ(mag.GetWidth(), 16);
        // (7, 5) sits on both steps: 40 across either edge gives kind-4 magnitude (10 x 40) >> 3.
        EXPECT_EQ(px16(mag, 7, 5), 50);
        // In the tie cases the expected winner has the horizontal step and its rivals the vertical
        // one. All magnitudes are 50, so only the direction, 8 against 4, tells which channel was
        // taken.
        EXPECT_EQ(px8(dir, 7, 5), c.expectDir);
    }
}

TEST(CGradKindsTest, ColourFormsMatchGreyKindsOnGreyImages) {
    // On a grey colour image kind 4's colour form equals the grey kind over its own range, and kind 7's
    // colour form sees three times the grey value through its own kernel.
    const CImage grey = noise(21, 15, 8, 9);
    CImage colour(21, 15, 24);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 21; ++x)
            for (int ch = 0; ch < 3; ++ch)
                px24(colour, x, y, ch) = px8(grey, x, y);
    CGrad g;
    CImage m8, d8, m24, d24;
    // The grey kind pads its source in place, so it works on a copy.
    CImage src8(grey);
    g.GradMagDir4x4(src8, m8, d8);
    g.GradMagDir4x4RGB(colour, m24, d24);
    ASSERT_EQ(m24.GetWidth(), 24);
    for (int y = 1; y <= 15 - 3; ++y) {
        for (int x = 1; x <= 21 - 3; ++x) {
            // The colour form starts at row and column 1, the grey kind at 2, so only the overlap
            // is compared. Stopping at column 18 also keeps out the columns where the grey kind
            // reads padding.
            if (y >= 2 && x >= 2) {
                ASSERT_EQ(px16(m24, x, y), px16(m8, x, y)) << x << "," << y;
                ASSERT_EQ(px8(d24, x, y), px8(d8, x, y)) << x << "," << y;
            }
        }
    }

    // Margins of 2 from the true width give rows 2 to 12 and columns 2 to 18 on the 21 x 15 image,
    // the same bounds as the loops below.
    const KindDef rgb7 = {
        7,    5,     -2,    {0, 0, 0, 0, 0, 0, -2, 0, 2, 0, -4, -1, 0, 1, 4, 0, -2, 0, 2, 0, 0, 0, 0, 0, 0},
        3,    false, 2,     2,
        2,    2,     false, false,
        false};
    // This supplies the aligned size and the zero frame; each value inside the range is replaced
    // below.
    Result want = reference(rgb7, grey);
    // The reference kernel runs on one channel; the colour form sums three.
    for (int y = 2; y <= 12; ++y) {
        for (int x = 2; x <= 18; ++x) {
            int gx = 0, gy = 0;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j) {
                    // The factor 3 has to go in before the shift, since rounding does not scale: a
                    // sum of 5 gives 15 >> 3 = 1, but 3 x (5 >> 3) = 0.
                    const int p = 3 * px8(grey, x - 2 + j, y - 2 + i);
                    gx += rgb7.k[static_cast<size_t>(i * 5 + j)] * p;
                    gy += rgb7.k[static_cast<size_t>(j * 5 + i)] * p;
                }
            const int idx = tableComp(floorShift(gy, 3), false) * 512 + tableComp(floorShift(gx, 3), false);
            want.mag[static_cast<size_t>(y * want.aw + x)] = tables().m_pMagTable[idx];
            want.dir[static_cast<size_t>(y * want.aw + x)] = tables().m_pDirTable[idx];
        }
    }
    CImage m7, d7;
    g.GradMagDir5x3RGB(colour, m7, d7);
    // Compares the whole planes, so it also checks that the frame and the padding columns stay
    // zero.
    expectSame(readBack(m7, d7), want);
}

TEST(CGradKindsTest, PaddedKindsFillRowEndsWithLastPixel) {
    CImage src = noise(10, 6, 8, 4); // stored rows of 12 bytes
    CGrad g;
    CImage mag, dir;
    g.GradMagDir4x4(src, mag, dir);
    EXPECT_EQ(mag.GetWidth(), 12);
    EXPECT_EQ(dir.GetWidth(), 12);
    for (int y = 0; y < 6; ++y) {
        // Columns 10 and 11 lie past the width of 10 but inside the stored row of 12 bytes.
        const BYTE* row = src.GetPtrXY(0, y);
        EXPECT_EQ(row[10], row[9]);
        EXPECT_EQ(row[11], row[9]);
    }
    // Kinds 0 to 3 leave the source as it was, padding included.
    CImage src0 = noise(10, 6, 8, 4);
    const CImage before(src0);
    g.GradMagDir3x3(src0, mag, dir);
    EXPECT_TRUE(samePixels(src0, before));
}

TEST(CGradKindsTest, WrongDepthWritesNoPixel) {
    for (int kind = 0; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        CImage src = noise(13, 9, 24, 2);
        const CImage before(src);
        // Small results with marker values tell the two outcomes apart: left untouched they keep
        // their size and markers, reallocated they change size and read zero.
        CImage mag(3, 3, 16), dir(3, 3, 8);
        setPx16(mag, 1, 1, 4321);
        px8(dir, 1, 1) = 77;
        CGrad g;
        g.GradMagDirOfKind(kind, src, mag, dir);
        EXPECT_TRUE(samePixels(src, before));
        if (kind <= 3) {
            // Checked before anything is touched.
            EXPECT_EQ(mag.GetWidth(), 3);
            EXPECT_EQ(px16(mag, 1, 1), 4321);
            EXPECT_EQ(px8(dir, 1, 1), 77);
        } else {
            // Reallocated to the source's aligned size first, then nothing computed.
            EXPECT_EQ(mag.GetWidth(), 16);
            EXPECT_EQ(mag.GetHeight(), 9);
            EXPECT_TRUE(samePixels(mag, CImage(16, 9, 16)));
            EXPECT_TRUE(samePixels(dir, CImage(16, 9, 8)));
        }
        // The key is still -1, so the depth is rejected before any table is built.
        EXPECT_EQ(g.m_nTableKey, -1);
    }
    // The colour forms want 24 bits.
    CGrad g;
    CImage grey = noise(13, 9, 8, 2), mag, dir;
    g.GradMagDir4x4RGB(grey, mag, dir);
    EXPECT_TRUE(samePixels(mag, CImage(16, 9, 16)));
    g.GradMagDir5x3RGB(grey, mag, dir);
    EXPECT_TRUE(samePixels(dir, CImage(16, 9, 8)));
    // Kind numbers end at 8; the next one is refused through the return value.
    EXPECT_FALSE(g.GradMagDirOfKind(9, grey, mag, dir));
}

TEST(CGradKindsTest, TinyAndEmptySourcesComputeNothing) {
    for (int kind = 0; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        CGrad g;
        // A 2 x 2 image is smaller than the smallest window, 3 x 3, so the row range is already
        // empty: kind 0 would run from row 1 to row 0.
        CImage src = noise(2, 2, 8, 1), mag, dir;
        g.GradMagDirOfKind(kind, src, mag, dir);
        // The depth is right, so here kinds 0 to 3 reallocate as well, to the width 2 rounded up
        // to 4.
        EXPECT_EQ(mag.GetWidth(), 4);
        EXPECT_TRUE(samePixels(mag, CImage(4, 2, 16)));
        // An empty source returns before reallocation, and results from earlier work keep their
        // size.
        CImage empty, m2(3, 3, 16), d2(3, 3, 8);
        g.GradMagDirOfKind(kind, empty, m2, d2);
        EXPECT_EQ(m2.GetWidth(), 3);
    }
}

TEST(CGradKindsTest, KindsUseTheirOwnTableKeys) {
    struct Case {
        int kind, key;
    };
    const Case cases[] = {{0, 32}, {1, 33}, {2, 32}, {3, 33}, {4, 20}, {5, 20}, {6, 20}, {7, 20}, {8, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fresh object per case, so the key read below can only come from this kind's own run.
        CGrad g;
        // 12 x 12 leaves every kind a non-empty range; the pixel values do not matter, only which
        // tables get built.
        CImage src = constant(12, 12, 5), mag, dir;
        g.GradMagDirOfKind(c.kind, src, mag, dir);
        EXPECT_EQ(g.m_nTableKey, c.key);
        // Sixteen sectors to a full turn make direction codes 4, 8 and 12 quarter turns apart, as
        // the step cases expect.
        EXPECT_EQ(g.m_nDirSectors, 16);
    }
}
