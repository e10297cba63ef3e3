#include "WarpRadial.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using fixtures::px8;

namespace {

// Brightness-weighted centre of the pixels above 128 of an 8-bit image.
std::pair<double, double> brightCentre(const CImage& img) {
    double sx = 0, sy = 0, sw = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (px8(img, x, y) > 128) {
                sx += x * px8(img, x, y);
                sy += y * px8(img, x, y);
                sw += px8(img, x, y);
            }
    return {sw ? sx / sw : -1, sw ? sy / sw : -1};
}

// The target pixel a source pixel moves to under the model, in pixels.
std::pair<double, double> movedPixel(double x, double y, int w, int h, double k1, double k2, double k3) {
    const double u = (x - w / 2) * 2.0 / w, v = (y - h / 2) * 2.0 / h;
    const double r2 = u * u + v * v;
    const double f = 1 + r2 * (k1 + r2 * (k2 + r2 * k3));
    return {u * f * w / 2 + w / 2, v * f * h / 2 + h / 2};
}

// One pixel of the warp done the slow way: Newton's method per pixel for the source radius, then a
// bilinear sample; 0 where the model's rising branch does not reach the pixel's radius.
int referencePixel(const CImage& src, int x, int y, double k1) {
    const int w = src.GetWidth(), h = src.GetHeight();
    const double dx = x - w / 2, dy = y - h / 2;
    const double t = std::sqrt(std::pow(dx * 2 / w, 2) + std::pow(dy * 2 / h, 2));
    double s = t;
    for (int i = 0; i < 50; ++i)
        s -= (s * (1 + k1 * s * s) - t) / (1 + 3 * k1 * s * s);
    // No radius of the model's rising branch reaches t: no source point.
    if (std::abs(s * (1 + k1 * s * s) - t) > 1e-9 || s < 0 || 1 + 3 * k1 * s * s <= 0)
        return 0;
    const double ratio = t > 0 ? s / t : 1.0;
    const double xs = w / 2 + dx * ratio, ys = h / 2 + dy * ratio;
    if (xs < 0 || ys < 0 || xs > w - 1 || ys > h - 1)
        return 0;
    const int x0 = static_cast<int>(xs), y0 = static_cast<int>(ys);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double fx = xs - x0, fy = ys - y0;
    const double top = px8(src, x0, y0) * (1 - fx) + px8(src, x1, y0) * fx;
    const double bottom = px8(src, x0, y1) * (1 - fx) + px8(src, x1, y1) * fx;
    return static_cast<int>(top * (1 - fy) + bottom * fy + 0.5);
}

} // namespace

TEST(WarpRadialTest, ZeroModelCopiesEveryDepth) {
    for (int bits : {8, 24, 32}) {
        SCOPED_TRACE(bits);
        const CImage src = fixtures::noise(45, 31, bits, 9);
        CImage dst;
        float k[4] = {0, 0, 0, 0};
        ASSERT_TRUE(WarpRadial(k, src, dst));
        ASSERT_EQ(dst.GetWidth(), 45);
        ASSERT_EQ(dst.GetBitCount(), bits);
        for (int y = 0; y < 31; ++y)
            ASSERT_EQ(std::memcmp(dst.GetPtrXY(0, y), src.GetPtrXY(0, y), 45 * bits / 8), 0) << y;
    }
}

TEST(WarpRadialTest, ContentMovesByTheModel) {
    // A bright 3 x 3 spot at several places: after the warp it sits where the model moves its centre.
    struct Case {
        const char* name;
        double k1, k2, k3;
        int x, y;
    };
    const Case cases[] = {
        {"barrel k1, corner", -0.08, 0, 0, 30, 25},
        {"pincushion k1, edge", 0.06, 0, 0, 180, 100},
        {"k2 and k3", 0.02, 0.03, -0.01, 170, 20},
        {"centre stays", 0.2, 0, 0, 100, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = fixtures::constant(200, 150, 0);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                px8(src, c.x + dx, c.y + dy) = 255;
        float k[4] = {float(c.k1), float(c.k2), float(c.k3), 0};
        CImage dst;
        ASSERT_TRUE(WarpRadial(k, src, dst));
        const auto [ex, ey] = movedPixel(c.x, c.y, 200, 150, c.k1, c.k2, c.k3);
        const auto [gx, gy] = brightCentre(dst);
        EXPECT_NEAR(gx, ex, 0.3);
        EXPECT_NEAR(gy, ey, 0.3);
    }
}

TEST(WarpRadialTest, MatchesNewtonInversionPerPixel) {
    const CImage src = fixtures::gray(120, 90, [](int x, int y) { return x + y; });
    for (float k1 : {-0.15f, 0.1f}) {
        SCOPED_TRACE(k1);
        float k[4] = {k1, 0, 0, 0};
        CImage dst;
        ASSERT_TRUE(WarpRadial(k, src, dst));
        int worst = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                worst = std::max(worst, std::abs(px8(dst, x, y) - referencePixel(src, x, y, k1)));
        EXPECT_LE(worst, 1);
    }
}

TEST(WarpRadialTest, RadiiPastAFoldAndPointsOutsideAreBlack) {
    const CImage src = fixtures::constant(100, 100, 200);
    // k1 = -1: the model rises up to |p| = 1/sqrt(3), where it reaches 0.385; nothing maps further out.
    float fold[4] = {-1, 0, 0, 0};
    CImage dst;
    ASSERT_TRUE(WarpRadial(fold, src, dst));
    EXPECT_EQ(px8(dst, 50, 50), 200);
    EXPECT_EQ(px8(dst, 50 + 17, 50), 200); // r = 0.34
    EXPECT_EQ(px8(dst, 50 + 22, 50), 0);   // r = 0.44
    EXPECT_EQ(px8(dst, 0, 0), 0);
    // A milder negative model folds beyond the corners' radius, so the corners are black again.
    float barrel[4] = {-0.2f, 0, 0, 0};
    ASSERT_TRUE(WarpRadial(barrel, src, dst));
    EXPECT_EQ(px8(dst, 0, 0), 0);
    EXPECT_EQ(px8(dst, 50, 50), 200);
}

TEST(WarpRadialTest, TargetMayBeTheSource) {
    CImage img = fixtures::noise(64, 48, 24, 4);
    float k[4] = {0.05f, -0.02f, 0, 0};
    CImage expected;
    ASSERT_TRUE(WarpRadial(k, img, expected));
    ASSERT_TRUE(WarpRadial(k, img, img));
    EXPECT_TRUE(fixtures::samePixels(img, expected));
}

TEST(WarpRadialTest, BadInputLeavesTheTarget) {
    const CImage good = fixtures::noise(20, 20, 8, 1);
    float k[4] = {0.1f, 0, 0, 0};
    float nan[4] = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
    struct Case {
        const char* name;
        float* k;
        CImage src;
    };
    const Case cases[] = {
        {"null coefficients", nullptr, good}, {"non-finite coefficient", nan, good},
        {"empty source", k, CImage()},        {"1-bit", k, CImage(20, 20, 1)},
        {"16-bit", k, CImage(20, 20, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage target = fixtures::noise(7, 5, 8, 2);
        const CImage before = target;
        EXPECT_FALSE(WarpRadial(c.k, c.src, target));
        EXPECT_TRUE(fixtures::samePixels(target, before));
    }
}
