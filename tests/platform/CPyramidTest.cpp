/*
 * Checks Gaussian and Laplacian image pyramids against slow, plain filters written out here in
 * integer arithmetic. The reference reduction turns one byte plane into the next coarser one, and
 * the reference Laplacian subtracts the expanded coarse plane from the fine one and adds 128. Both
 * must round and treat borders exactly as the pyramid does, because the results are compared for
 * equality. Further cases pin down level sizes, flat images, output into a second pyramid, images
 * that cannot be filtered and blank mask levels.
 */
#include "CPyramid.h"

#include "ImageAccess.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using fixtures::px24;
using fixtures::px8;

namespace {

// Reflects an index at the borders without repeating the border pixel: for n = 5, -1 becomes 1 and
// 5 becomes 3. The loop matters for tiny planes, where one reflection can land outside on the
// other side: for n = 2, -2 becomes 2 and then 0.
int mirrorIndex(int i, int n) {
    // With a single sample the loop would never end, since 1 becomes -1 and -1 becomes 1 again.
    if (n == 1)
        return 0;
    while (i < 0 || i >= n)
        i = i < 0 ? -i : 2 * (n - 1) - i;
    return i;
}

// The weights add up to 16, so the 2-D kernel adds up to 256, which is why the reduction divides
// by a shift of 8.
const int kTaps[5] = {1, 4, 6, 4, 1};

// Plain 2-D reduction of one byte plane: the 5 x 5 binomial at every second pixel, borders mirrored.
std::vector<int> referenceReduce(const std::vector<int>& s, int w, int h, int& ow, int& oh) {
    // Halving rounds up, so 101 gives 51 and a size of 1 stays 1.
    ow = (w + 1) / 2;
    oh = (h + 1) / 2;
    std::vector<int> out(static_cast<size_t>(ow) * oh);
    for (int j = 0; j < oh; ++j)
        for (int i = 0; i < ow; ++i) {
            int sum = 0;
            for (int a = 0; a < 5; ++a)
                for (int b = 0; b < 5; ++b)
                    sum += kTaps[a] * kTaps[b] *
                           s[mirrorIndex(2 * j + a - 2, h) * w + mirrorIndex(2 * i + b - 2, w)];
            // Adding 128 rounds to nearest. A constant plane keeps its value: (97 * 256 + 128) >>
            // 8 = 97.
            out[j * ow + i] = (sum + 128) >> 8;
        }
    return out;
}

// Expansion weights per axis, times 8: even positions (1 6 1) round the coarse sample, odd ones (4 4)
// between two; a coarse index past the end repeats the last sample.
int expandAxis(int pos, int n, const std::function<int(int)>& at) {
    // Position 5 lies between coarse samples 2 and 3, position 4 on sample 2.
    const int i = pos / 2;
    auto clampHi = [n](int k) { return std::min(k, n - 1); };
    if (pos & 1)
        return 4 * at(clampHi(i)) + 4 * at(clampHi(i + 1));
    // The two borders differ. At position 0 the left neighbour is mirrored to sample 1, while past
    // the end the last sample is repeated.
    return at(mirrorIndex(i - 1, n)) + 6 * at(clampHi(i)) + at(clampHi(i + 1));
}

// Coarse must be the reduction of fine, with cw and ch half of fw and fh rounded up.
std::vector<int> referenceLaplacian(const std::vector<int>& fine, int fw, int fh,
                                    const std::vector<int>& coarse, int cw, int ch) {
    std::vector<int> out(fine.size());
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
            // The outer expansion runs down the column and asks the inner one for each row value
            // it needs, so the factors of 8 multiply to 64; the + 32 and >> 6 below undo this with
            // rounding.
            const int up = expandAxis(
                y, ch, [&](int j) { return expandAxis(x, cw, [&](int i) { return coarse[j * cw + i]; }); });
            // The difference is stored around 128 so that negative detail fits a byte. What still
            // falls outside is clamped: 255 over an expanded 0 would give 383 and becomes 255.
            out[y * fw + x] = std::clamp(fine[y * fw + x] - ((up + 32) >> 6) + 128, 0, 255);
        }
    return out;
}

// Copies channel c in reading order from the top row, leaving out row padding, so planes compare
// directly with the reference vectors.
std::vector<int> plane(const CImage& img, int c) {
    const int bpp = img.GetBitCount() / 8;
    std::vector<int> v;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            v.push_back(img.GetPtrXY(x, y)[c * (bpp > 1)]);
    return v;
}

} // namespace

TEST(CPyramidTest, LevelsHalveRoundingUpAndStopAtOnePixel) {
    struct Case {
        const char* name;
        int w, h, levels;
        std::vector<std::pair<int, int>> sizes;
    };
    // The number asked for includes the input itself. Asking for 9 levels of a 3 x 1 row gives 3,
    // as nothing is made below 1 x 1, and asking for none still gives the input.
    const Case cases[] = {
        {"odd card", 101, 64, 5, {{101, 64}, {51, 32}, {26, 16}, {13, 8}, {7, 4}}},
        {"one pixel", 1, 1, 3, {{1, 1}}},
        {"a row", 3, 1, 9, {{3, 1}, {2, 1}, {1, 1}}},
        {"no levels asked", 8, 8, 0, {{8, 8}}},
        {"barcode section level", 1600, 960, 5, {{1600, 960}, {800, 480}, {400, 240}, {200, 120}, {100, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage img = fixtures::noise(c.w, c.h, 8, 3);
        CPyramid pyr(c.levels, img);
        ASSERT_TRUE(pyr.MakeGaussian());
        // Must be fatal, because the loop indexes the expected sizes by level.
        ASSERT_EQ(pyr.GetLevels(), static_cast<int>(c.sizes.size()));
        for (int k = 0; k < pyr.GetLevels(); ++k) {
            EXPECT_EQ(pyr[k].GetWidth(), c.sizes[k].first);
            EXPECT_EQ(pyr[k].GetHeight(), c.sizes[k].second);
            EXPECT_EQ(pyr[k].GetBitCount(), 8);
        }
    }
}

TEST(CPyramidTest, GaussianAndLaplacianMatchThePlainFilters) {
    // Every byte plane of every depth against the 2-D reference, at sizes that exercise both borders.
    for (int bits : {8, 24, 32}) {
        // The 2 x 9 image becomes 1 x 5 and then 1 x 3, so the filters also run on a plane one
        // pixel wide, where every horizontal tap reads the same column.
        for (auto [w, h] : {std::pair{37, 23}, std::pair{6, 5}, std::pair{2, 9}}) {
            SCOPED_TRACE(testing::Message() << bits << " bits " << w << " x " << h);
            const CImage img = fixtures::noise(w, h, bits, 11u + w);
            CPyramid gauss(3, img);
            ASSERT_TRUE(gauss.MakeGaussian());
            CPyramid lap(3, img);
            ASSERT_TRUE(lap.MakeLaplacian(nullptr));
            for (int c = 0; c < bits / 8; ++c) {
                int w1, h1, w2, h2;
                const std::vector<int> g0 = plane(img, c);
                // The reference builds each level from its own previous level and not from the
                // pyramid's, so an error in level 1 cannot cancel itself out in level 2.
                const std::vector<int> g1 = referenceReduce(g0, w, h, w1, h1);
                const std::vector<int> g2 = referenceReduce(g1, w1, h1, w2, h2);
                EXPECT_EQ(plane(gauss[1], c), g1);
                EXPECT_EQ(plane(gauss[2], c), g2);
                EXPECT_EQ(plane(lap[0], c), referenceLaplacian(g0, w, h, g1, w1, h1));
                EXPECT_EQ(plane(lap[1], c), referenceLaplacian(g1, w1, h1, g2, w2, h2));
                EXPECT_EQ(plane(lap[2], c), g2) << "the coarsest level stays Gaussian";
            }
        }
    }
}

TEST(CPyramidTest, FinestLaplacianShowsDetailAboveTheOffset) {
    // A smooth ramp on the left, a one-pixel checkerboard on the right: the finest level sits at 128 on
    // the ramp and swings far from it on the checkerboard, at the input's size and depth.
    CImage img(64, 32, 24);
    // The ramp climbs by 2 a pixel, from 60 to 122, and symmetric filters reproduce a straight
    // slope up to rounding. On the board the alternating weights 1 - 4 + 6 - 4 + 1 cancel, so the
    // coarse level is the mean 125 and the detail is 220 - 125 + 128 = 223 or 30 - 125 + 128 = 33.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                px24(img, x, y, c) = static_cast<BYTE>(x < 32 ? 60 + 2 * x : ((x + y) & 1) ? 220 : 30);
    CPyramid pyr(2, img);
    ASSERT_TRUE(pyr.MakeLaplacian(nullptr));
    const CImage& fine = *pyr.m_levels;
    ASSERT_EQ(fine.GetWidth(), 64);
    ASSERT_EQ(fine.GetHeight(), 32);
    ASSERT_EQ(fine.GetBitCount(), 24);
    int rampMax = 0, boardAbove = 0;
    // The column ranges stay clear of the image's sides and of the seam at column 32, whose step
    // would reach the ramp through the filter taps.
    for (int y = 2; y < 30; ++y) {
        for (int x = 4; x < 26; ++x)
            rampMax = std::max(rampMax, std::abs(px24(fine, x, y, 1) - 128));
        for (int x = 40; x < 60; ++x)
            boardAbove += px24(fine, x, y, 1) > 140;
    }
    EXPECT_LE(rampMax, 1);
    // There are 28 rows of 20 columns and half of these pixels are bright, about 280, so the bound
    // of 186 leaves a margin.
    EXPECT_GT(boardAbove, 28 * 20 / 3);
}

TEST(CPyramidTest, ConstantImagesStayConstant) {
    const CImage img = fixtures::constant(33, 17, 97);
    CPyramid pyr(4, img);
    ASSERT_TRUE(pyr.MakeGaussian());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(fixtures::countValue(pyr[k], 97), pyr[k].GetWidth() * pyr[k].GetHeight()) << k;
    // The same object goes from Gaussian to Laplacian levels in place.
    ASSERT_TRUE(pyr.MakeLaplacian(nullptr));
    // Three of the four levels are checked: with no detail the difference is 0 and is stored as
    // 128, but the coarsest level stays Gaussian and still holds 97.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(fixtures::countValue(pyr[k], 128), pyr[k].GetWidth() * pyr[k].GetHeight()) << k;
}

TEST(CPyramidTest, FlatColourImagesStayFlatPerChannel) {
    CImage img(45, 29, 24);
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) {
            BYTE* p = img.GetPtrXY(x, y);
            // The channels are far apart, so a filter that read a neighbouring channel would shift
            // at least one of them.
            p[0] = 10, p[1] = 150, p[2] = 240;
        }
    CPyramid pyr(5, img);
    ASSERT_TRUE(pyr.MakeGaussian());
    for (int k = 0; k < pyr.GetLevels(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(pyr[k].GetBitCount(), 24);
        // Wrong pixels are counted and checked once per level, so a failure prints one total and
        // not a line for each pixel.
        int off = 0;
        for (int y = 0; y < pyr[k].GetHeight(); ++y)
            for (int x = 0; x < pyr[k].GetWidth(); ++x) {
                const BYTE* p = pyr[k].GetPtrXY(x, y);
                off += p[0] != 10 || p[1] != 150 || p[2] != 240;
            }
        EXPECT_EQ(off, 0);
    }
}

TEST(CPyramidTest, LaplacianIntoAnotherPyramidKeepsThisOneGaussian) {
    const CImage img = fixtures::noise(40, 30, 8, 5);
    CPyramid gauss(3, img);
    ASSERT_TRUE(gauss.MakeGaussian());
    // A copy taken before the Laplacian is made, to compare with afterwards.
    const CImage level1 = gauss[1];
    // The target starts with one small level that has nothing to do with the image, so the call
    // must replace both its number of levels and their sizes.
    CPyramid other(1, CImage(4, 4, 8));
    ASSERT_TRUE(gauss.MakeLaplacian(&other));
    EXPECT_TRUE(fixtures::samePixels(gauss[0], img));
    EXPECT_TRUE(fixtures::samePixels(gauss[1], level1));
    ASSERT_EQ(other.GetLevels(), 3);
    CPyramid lap(3, img);
    ASSERT_TRUE(lap.MakeLaplacian(nullptr));
    // Writing into another pyramid must give the same bytes as working in place.
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(fixtures::samePixels(other[k], lap[k])) << k;
    // Gaussian levels again after the Laplacian: made from the image as given, not from level 0.
    ASSERT_TRUE(lap.MakeGaussian());
    EXPECT_TRUE(fixtures::samePixels(lap[0], img));
    EXPECT_TRUE(fixtures::samePixels(lap[1], level1));
}

TEST(CPyramidTest, UnhandledImagesKeepOnlyTheirCopy) {
    struct Case {
        const char* name;
        CImage img;
    };
    const Case cases[] = {
        {"empty", CImage()},
        {"1-bit", CImage(16, 16, 1)},
        {"16-bit", CImage(16, 16, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPyramid pyr(3, c.img);
        // Three levels were asked for, but a depth that is not filtered, or an empty image, leaves
        // one level holding the given image.
        EXPECT_EQ(pyr.GetLevels(), 1);
        EXPECT_FALSE(pyr.MakeGaussian());
        EXPECT_FALSE(pyr.MakeLaplacian(nullptr));
        EXPECT_TRUE(fixtures::samePixels(pyr[0], c.img));
    }
}

TEST(CPyramidTest, MaskLevelsAreBlankAndHoldEveryRoundedCoordinate) {
    struct Case {
        int w, h;
    };
    for (const Case& c : {Case{1011, 638}, Case{101, 9}, Case{8, 8}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        CPyramid pyr(4, c.w, c.h, 1);
        // Mask pyramids keep the number of levels asked for, even at 1 x 1, where the image
        // pyramids above stop early.
        ASSERT_EQ(pyr.GetLevels(), 4);
        EXPECT_EQ(pyr[0].GetWidth(), c.w);
        EXPECT_EQ(pyr[0].GetHeight(), c.h);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(pyr[k].GetBitCount(), 8);
            // The last pixel, divided by 2^k and rounded half away from zero, still lies inside.
            const double d = double(1 << k);
            // For a width of 8 at level 3 the last pixel gives 7 / 8 + 0.5 = 1.375, so column 1
            // must exist, although halving 8 three times leaves a single column. Mask levels
            // therefore cannot simply be sized by halving.
            EXPECT_LT(int((c.w - 1) / d + 0.5), pyr[k].GetWidth()) << k;
            EXPECT_LT(int((c.h - 1) / d + 0.5), pyr[k].GetHeight()) << k;
            const quindle::imaging::RowTable<const BYTE> rows(pyr[k]);
            for (int y = 0; y < rows.height(); ++y)
                for (int x = 0; x < rows.width(); ++x)
                    ASSERT_EQ(rows[y][x], 0);
        }
    }
}
