// Rotation into a target image against a plain floating-point bilinear reference.
#include "QuindleFilters.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fixtures;

namespace {

// A smooth pattern (every channel its own), so that a small difference in position gives a small
// difference in value.
CImage pattern(int w, int h, int bits) {
    CImage img(w, h, bits);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < bits / 8; ++c) {
                // The values stay within 28..228, so a 250 in a rotated image can only be the fill
                // for positions off the source, not a sample.
                const double v = 128 + 100 * std::sin(x / (7.0 + c)) * std::cos(y / (5.0 + 2 * c));
                img.GetPtrXY(x, y)[c] = static_cast<BYTE>(std::lround(v));
            }
        }
    }
    return img;
}

// Tells whether all four neighbours may be used. The limits of size - 2 leave room for the pixel
// to the right and the one below. Row 0 is not sampled, though column 0 is: at 40 rows the upper
// row of the four may be 1..38.
bool covered(const CImage& src, double px, double py) {
    const double ix = std::floor(px), iy = std::floor(py);
    return ix >= 0 && ix <= src.GetWidth() - 2 && iy >= 1 && iy <= src.GetHeight() - 2;
}

// Target pixel (X, Y) samples the source at (srcX, srcY) + R(angle) (X - W/2, Y - H/2), bilinearly; 250
// where the four source pixels are not all inside the sampled part of the source. Returns -1 where the
// position lies so close to the border of that part that rounding may decide either way.
int reference(const CImage& src, float srcX, float srcY, const CImage& dst, float angleDeg, int X, int Y,
              int c) {
    // Degrees to radians in float, so 90 degrees gives a cosine close to 0 but not exactly 0, and
    // positions can miss whole pixels by a tiny amount.
    const float a = angleDeg * 0.017453292f;
    const double s = std::sin(a), co = std::cos(a);
    // The pivot is at W/2, not (W - 1)/2: for a width of 120 it is column 60 that has u = 0.
    const double u = X - dst.GetWidth() * 0.5, v = Y - dst.GetHeight() * 0.5;
    const double px = srcX + co * u - s * v, py = srcY + s * u + co * v;
    // The position is moved by 0.01 along both diagonals, and the pixel is given up if any of the
    // four answers differs. At px = 0.005, for instance, the move to -0.005 falls off the left
    // edge.
    const double eps = 0.01;
    const bool in = covered(src, px, py);
    for (double ex : {-eps, eps})
        for (double ey : {-eps, eps})
            if (covered(src, px + ex, py + ey) != in)
                return -1;
    if (!in)
        return 250;
    const int ix = static_cast<int>(std::floor(px)), iy = static_cast<int>(std::floor(py));
    const double fx = px - ix, fy = py - iy;
    auto at = [&](int x, int y) { return static_cast<double>(src.GetPtrXY(x, y)[c]); };
    // The weights are products of the two fractions and sum to 1. With fx = 0.25 and fy = 0 the
    // result is three quarters of the left pixel and one quarter of the right.
    return static_cast<int>(std::lround((1 - fx) * (1 - fy) * at(ix, iy) + fx * (1 - fy) * at(ix + 1, iy) +
                                        (1 - fx) * fy * at(ix, iy + 1) + fx * fy * at(ix + 1, iy + 1)));
}

} // namespace

// One grey level of difference is allowed, which leaves room for arithmetic coarser than the
// reference's doubles. The target sizes differ from the source in most cases, so a mix-up of the
// two centres shows.
TEST(RotateImage2ImageTest, MatchesBilinearReference) {
    struct Case {
        const char* name;
        int bits;
        float angle, srcX, srcY;
        int dstW, dstH;
    };
    const Case cases[] = {
        {"0 degrees, 8-bit", 8, 0.0f, 60.0f, 40.0f, 120, 80},
        {"90 degrees, 8-bit", 8, 90.0f, 60.0f, 40.0f, 70, 110},
        {"90 degrees, 24-bit", 24, 90.0f, 60.0f, 40.0f, 70, 110},
        {"-90 degrees, 24-bit", 24, -90.0f, 55.5f, 41.25f, 60, 60},
        {"7.3 degrees, 8-bit", 8, 7.3f, 61.4f, 38.7f, 100, 64},
        {"-12.5 degrees, 24-bit", 24, -12.5f, 50.0f, 45.0f, 90, 70},
        {"a corner off the source", 8, 30.0f, 5.0f, 5.0f, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage src = pattern(120, 80, c.bits);
        CImage dst(c.dstW, c.dstH, c.bits);
        RotateImage2Image(const_cast<CImage&>(src), c.srcX, c.srcY, dst, c.angle);
        int worst = 0, checked = 0;
        for (int y = 0; y < c.dstH; ++y) {
            for (int x = 0; x < c.dstW; ++x) {
                for (int ch = 0; ch < c.bits / 8; ++ch) {
                    const int want = reference(src, c.srcX, c.srcY, dst, c.angle, x, y, ch);
                    // The undecided border positions are left out rather than guessed.
                    if (want < 0)
                        continue;
                    ++checked;
                    const int got = dst.GetPtrXY(x, y)[ch];
                    worst = std::max(worst, std::abs(got - want));
                    ASSERT_LE(std::abs(got - want), 1) << x << "," << y << " channel " << ch;
                }
            }
        }
        // Guards against a test that passes because nearly everything was skipped. Channels are
        // counted one by one, so at 24 bits the bound is a sixth of the samples, not half.
        EXPECT_GT(checked, c.dstW * c.dstH / 2);
    }
}

// With the pivot at the middle of two equal images, each target pixel samples its own position
// with zero fractions, so the values must match exactly. Row 0 is not sampled, and row 39 and
// column 63 have no neighbour beyond them.
TEST(RotateImage2ImageTest, ZeroAngleAboutTheCentreCopiesAllButThreeBorders) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const CImage src = pattern(64, 40, bits);
        CImage dst(64, 40, bits);
        RotateImage2Image(const_cast<CImage&>(src), 32.0f, 20.0f, dst, 0.0f);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 64; ++x) {
                const bool border = y == 0 || y == 39 || x == 63;
                for (int c = 0; c < bits / 8; ++c)
                    ASSERT_EQ(dst.GetPtrXY(x, y)[c], border ? 250 : src.GetPtrXY(x, y)[c]) << x << "," << y;
            }
        }
    }
}

TEST(RotateImage2ImageTest, NinetyDegreesTakesRowsDownSourceColumns) {
    // c = 0, s = 1: target pixel (X, Y) samples source (srcX - (Y - H/2), srcY + (X - W/2)), exactly.
    const CImage src = pattern(50, 50, 8);
    CImage dst(20, 30, 8);
    // The 20 x 30 target reads source rows 15..34 and columns 11..40, all well inside the 50 x 50
    // source, so no pixel here is expected to be the fill.
    RotateImage2Image(const_cast<CImage&>(src), 25.0f, 25.0f, dst, 90.0f);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(px8(dst, x, y), px8(src, 25 - (y - 15), 25 + (x - 10))) << x << "," << y;
}

TEST(RotateImage2ImageTest, PointsOffTheSourceAndBadDepths) {
    const CImage src = pattern(40, 30, 8);
    // Far outside, even where a 32-bit position would overflow: all 250.
    for (float far : {500.0f, -500.0f, 1.0e6f, -3.0e9f}) {
        SCOPED_TRACE(far);
        // The target starts as noise, so the fill has to be written over it and not merely left
        // there.
        CImage dst = noise(16, 12, 8, 3);
        RotateImage2Image(const_cast<CImage&>(src), far, far, dst, 10.0f);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(px8(dst, x, y), 250);
    }

    struct Case {
        const char* name;
        CImage source, target;
    };
    Case cases[] = {
        {"8-bit source, 24-bit target", pattern(40, 30, 8), noise(16, 12, 24, 5)},
        {"24-bit source, 8-bit target", pattern(40, 30, 24), noise(16, 12, 8, 6)},
        {"16-bit both", noise(40, 30, 16, 7), noise(16, 12, 16, 8)},
        {"1-bit both", CImage(40, 30, 1), CImage(16, 12, 1)},
        {"empty target", pattern(40, 30, 8), CImage()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage before(c.target);
        // The position is the middle of the 40 x 30 sources. A refused pair must leave the target
        // as it was, without even the 250 fill.
        RotateImage2Image(c.source, 20.0f, 15.0f, c.target, 5.0f);
        EXPECT_TRUE(samePixels(c.target, before));
    }
}
