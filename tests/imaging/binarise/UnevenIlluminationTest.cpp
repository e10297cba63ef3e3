// Uneven illumination: drawn cards lit from one corner are flattened, evenly lit or bright ones are left
// alone; colour sharpening is compared with a plain box-mean reference.
#include "QuindleBinarise.h"
#include "QuindleColour.h"

#include "imaging/ImageFixtures.h"
#include "support/BoxMeanReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using fixtures::px24;
using fixtures::px8;
using fixtures::samePixels;

namespace {

// Paper lit by light = base + gain * f, f rising from 0 to 1 along the diagonal from the top-left corner
// (s = (x / w + y / h) / 2 between from and to): dim towards the top-left, bright at the bottom-right.
// Rows of "characters" (dark boxes, 30 % of the light) cover the card, so that every tile of a local
// stretch sees ink and paper.
struct Lighting {
    int base, gain;
    float from = 0.5f, to = 0.8f;
};
int lightAt(int x, int y, int w, int h, const Lighting& l) {
    const float s = (static_cast<float>(x) / w + static_cast<float>(y) / h) / 2;
    return l.base + static_cast<int>(l.gain * std::clamp((s - l.from) / (l.to - l.from), 0.0f, 1.0f));
}
bool inkAt(int x, int y) {
    return (y % 24) >= 8 && (y % 24) < 18 && (x % 14) >= 3 && (x % 14) < 10;
}
CImage litCard(int w, int h, const Lighting& lighting, int bits) {
    CImage img(w, h, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int light = lightAt(x, y, w, h, lighting);
            const int v = inkAt(x, y) ? light * 3 / 10 : light;
            if (bits == 8) {
                px8(img, x, y) = static_cast<BYTE>(v);
            } else {
                px24(img, x, y, 0) = static_cast<BYTE>(std::min(v + 10, 255));
                px24(img, x, y, 1) = static_cast<BYTE>(v);
                px24(img, x, y, 2) = static_cast<BYTE>(std::max(v - 10, 0));
            }
        }
    return img;
}

// The brightest 5 % level of an inclusive rectangle of one byte of each pixel, written plainly.
int brightLevel(const CImage& img, int byte, int x0, int y0, int x1, int y1) {
    std::vector<int> v;
    const int bpp = img.GetBitCount() / 8;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            v.push_back(img.GetPtrXY(x, y)[byte * (bpp > 1)]);
    std::sort(v.rbegin(), v.rend());
    const size_t n = static_cast<size_t>(static_cast<double>(x1 - x0 + 1) * 0.05 * (y1 - y0 + 1));
    return n == 0 ? 255 : v[n - 1];
}

struct HalfLevels {
    int left, right, upper, lower;
};
// The four half levels of the central 80 %, as the operation measures them (green byte for colour).
HalfLevels halves(const CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    const int l = static_cast<int>(w * 0.1f), t = static_cast<int>(h * 0.1f);
    const int r = static_cast<int>(w * 0.9f), b = static_cast<int>(h * 0.9f);
    const int cw = r - l + 1, ch = b - t + 1;
    const int byte = img.GetBitCount() == 24 ? 1 : 0;
    return {brightLevel(img, byte, l, t, l + cw / 2, b), brightLevel(img, byte, l + cw / 2 + 1, t, r, b),
            brightLevel(img, byte, l, t, r, t + ch / 2), brightLevel(img, byte, l, t + ch / 2 + 1, r, b)};
}

} // namespace

TEST(UnevenIlluminationTest, CornerLitCardComesOutEvenlyLit) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        CImage card = litCard(600, 380, {60, 100}, bits);
        const HalfLevels before = halves(card);
        ASSERT_GT(before.right - before.left, 20);
        ASSERT_GT(before.lower - before.upper, 20);
        ASSERT_LT(before.left, 100);

        AdjustNonHomogenousImage(card);
        ASSERT_EQ(card.GetBitCount(), bits);
        const HalfLevels after = halves(card);
        // Flat within the operation's own tolerance: the halves now differ by 20 levels at most.
        EXPECT_LE(std::abs(after.right - after.left), 20);
        EXPECT_LE(std::abs(after.lower - after.upper), 20);

        // The paper is bright and the ink dark in the dim corner and in the bright one alike.
        const int byte = bits == 24 ? 1 : 0;
        for (auto [x, y] : {std::pair{80, 60}, std::pair{520, 320}}) {
            SCOPED_TRACE(x);
            const int paperY = y - y % 24 + 2, inkY = y - y % 24 + 12;
            const int inkX = x - x % 14 + 6;
            EXPECT_GT(card.GetPtrXY(inkX, paperY)[byte * (bits / 24)], 170);
            EXPECT_LT(card.GetPtrXY(inkX, inkY)[byte * (bits / 24)], 90);
        }
    }
}

TEST(UnevenIlluminationTest, DimUnevenCardGetsTheEqualisationOnly) {
    // The whole centre's bright level stays at 140 or below: no tile stretch after the equalisation.
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        CImage card = litCard(600, 380, {40, 90, 0.45f}, bits);
        const HalfLevels before = halves(card);
        ASSERT_GT(before.right - before.left, 20);
        ASSERT_LE(brightLevel(card, bits == 24 ? 1 : 0, 60, 38, 540, 342), 140);
        CImage expected(card);
        fnQuindle_HistogramEqualization(expected);
        AdjustNonHomogenousImage(card);
        EXPECT_TRUE(samePixels(card, expected));
    }
}

TEST(UnevenIlluminationTest, ImagesNotUnevenlyLitAreLeftAlone) {
    struct Case {
        const char* name;
        std::function<CImage()> make;
    };
    const Case cases[] = {
        {"evenly lit",
         [] {
             return litCard(400, 260, {150, 0}, 24);
         }},
        {"lit unevenly along rows only",
         [] {
             return fixtures::gray(400, 260,
                                   [](int x, int y) { return inkAt(x, y) ? 20 : 40 + 100 * x / 400; });
         }},
        {"bright card, halves at 144 to 210",
         [] {
             return litCard(600, 380, {110, 100}, 24);
         }},
        {"all halves at 100 or more",
         [] {
             return litCard(600, 380, {75, 85}, 8);
         }},
        {"halves over 100 apart",
         [] {
             return litCard(600, 380, {30, 160}, 8);
         }},
        {"4-bit", [] { return fixtures::noise(64, 40, 4, 3); }},
        {"1-bit", [] { return fixtures::noise(64, 40, 1, 4); }},
        {"empty", [] { return CImage(); }},
        {"one pixel", [] { return fixtures::constant(1, 1, 50); }},
        {"one row", [] { return fixtures::gray(50, 1, [](int x, int) { return x; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = c.make();
        const CImage before(img);
        AdjustNonHomogenousImage(img);
        EXPECT_TRUE(samePixels(img, before));
    }
}

namespace {

// A 24-bit image of pixel (x, y) = (red, green, blue) from f.
CImage colour(int w, int h, const std::function<void(int, int, int&, int&, int&)>& f) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            f(x, y, r, g, b);
            px24(img, x, y, 2) = static_cast<BYTE>(r);
            px24(img, x, y, 1) = static_cast<BYTE>(g);
            px24(img, x, y, 0) = static_cast<BYTE>(b);
        }
    return img;
}

CImage band(const CImage& img, int byte) {
    CImage out(img.GetWidth(), img.GetHeight(), 8);
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            px8(out, x, y) = px24(img, x, y, byte);
    return out;
}

} // namespace

TEST(UnevenIlluminationTest, SharpeningMatchesAPlainBoxMeanReference) {
    // The window follows the height: 10 (clamped up), 40 and 60 (clamped down).
    struct Case {
        int height, kernel;
    };
    for (const Case c : {Case{30, 10}, Case{90, 40}, Case{200, 60}}) {
        SCOPED_TRACE(c.height);
        std::mt19937 rng(static_cast<unsigned>(c.height));
        const CImage src = colour(83, c.height, [&](int x, int y, int& r, int& g, int& b) {
            r = 40 + static_cast<int>(rng() % 180) + (x > 40 ? 30 : 0);
            g = static_cast<int>(rng() % 256);
            b = 20 + static_cast<int>(rng() % 200) + (y % 17 < 5 ? 30 : 0);
        });
        const CImage red = band(src, 2), blue = band(src, 0);
        CImage img(src);
        img.SetDPI(200, 240);
        fnQuindle_SharpImageByColors(img);
        ASSERT_EQ(img.GetBitCount(), 8);
        ASSERT_EQ(img.GetWidth(), 83);
        ASSERT_EQ(img.GetHeight(), c.height);
        int xDpi, yDpi;
        img.GetDPI(xDpi, yDpi);
        EXPECT_EQ(xDpi, 200);
        EXPECT_EQ(yDpi, 240);
        int worst = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < 83; ++x) {
                const double ar = reference::boxMean(red, x, y, c.kernel);
                const double ab = reference::boxMean(blue, x, y, c.kernel);
                const double v = px24(src, x, y, 1) * (px24(src, x, y, 2) / ar) * (px24(src, x, y, 0) / ab);
                const int want = static_cast<int>(std::lround(std::min(v, 255.0)));
                worst = std::max(worst, std::abs(want - px8(img, x, y)));
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(UnevenIlluminationTest, SharpeningKeepsGreenWhereRedAndBlueMatchTheirSurroundings) {
    // Flat red and blue leave green as it is; a patch whose red and blue stand above their surroundings is
    // brightened (up to 255); a black neighbourhood of red is taken as matching its mean, not undefined.
    CImage img = colour(120, 90, [](int x, int y, int& r, int& g, int& b) {
        const bool patch = x >= 50 && x < 56 && y >= 40 && y < 46;
        const bool black = x < 30;
        r = black ? 0 : (patch ? 200 : 100);
        b = patch ? 200 : 100;
        g = (x * 7 + y * 3) % 200 + 20;
    });
    const CImage src(img);
    fnQuindle_SharpImageByColors(img);
    ASSERT_EQ(img.GetBitCount(), 8);
    for (int y = 0; y < 90; y += 3)
        for (int x = 0; x < 10; x += 3) { // the whole 41-pixel window inside the black part
            SCOPED_TRACE(x + 1000 * y);
            EXPECT_EQ(px8(img, x, y), px24(src, x, y, 1));
        }
    EXPECT_EQ(px8(img, 80, 10), px24(src, 80, 10, 1)); // far from the patch and the black part
    // Red and blue at twice their surroundings, which the 41-pixel window barely lifts: green grows by
    // nearly four times, up to 255.
    bool capped = false;
    for (int y = 40; y < 46; ++y)
        for (int x = 50; x < 56; ++x) {
            SCOPED_TRACE(x + 1000 * y);
            const int g = px24(src, x, y, 1);
            EXPECT_GE(px8(img, x, y), std::min(255, g * 7 / 2));
            EXPECT_LE(px8(img, x, y), std::min(255, g * 4));
            capped = capped || px8(img, x, y) == 255;
        }
    EXPECT_TRUE(capped);
}

TEST(UnevenIlluminationTest, SharpeningLeavesOtherDepthsAlone) {
    for (int bits : {1, 4, 8, 32}) {
        SCOPED_TRACE(bits);
        CImage img = fixtures::noise(40, 30, bits, 9);
        const CImage before(img);
        fnQuindle_SharpImageByColors(img);
        EXPECT_TRUE(samePixels(img, before));
    }
    CImage empty;
    fnQuindle_SharpImageByColors(empty);
    EXPECT_EQ(empty.GetWidth(), 0);
}
