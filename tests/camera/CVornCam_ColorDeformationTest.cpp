// Colour deformation: the radial fall-off fit from points and from a drawn chart, the gain map and its
// correction, and the separable descriptions of the middle row and column.
#include "QuindleCamera.h"

#include "camera/CameraFixtures.h"
#include "imaging/ImageFixtures.h"
#include "support/CalibrationChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace camera_fixtures;

namespace {

struct Samples {
    std::vector<float> xs, ys, values;
};

// A 7 x 7 grid of samples round (0.5, 0.375) with the brightness of the radial model.
Samples modelSamples(float k1, float k2, float k3) {
    Samples s;
    for (int j = -3; j <= 3; ++j)
        for (int i = -3; i <= 3; ++i) {
            const float x = 0.5f + 0.06f * i, y = 0.375f + 0.05f * j;
            const float r2 = (x - 0.5f) * (x - 0.5f) + (y - 0.375f) * (y - 0.375f);
            s.xs.push_back(x);
            s.ys.push_back(y);
            s.values.push_back(1 + r2 * (k1 + r2 * (k2 + r2 * k3)));
        }
    return s;
}

// The map entry of pixel i: integer part and fraction.
std::pair<int, int> entry(const unsigned char* map, int i) {
    uint16_t whole, fraction;
    std::memcpy(&whole, map + 4 * i, 2);
    std::memcpy(&fraction, map + 4 * i + 2, 2);
    return {whole, fraction};
}

struct MapHolder {
    unsigned char* map = nullptr;
    ~MapHolder() { delete[] map; }
};

} // namespace

TEST(CVornCam_ColorDeformationTest, RadialFitFromPoints) {
    struct Case {
        const char* name;
        float k1, k2, k3;
    };
    const Case cases[] = {{"flat", 0, 0, 0}, {"k1 and k2", -0.8f, 0.5f, 0}, {"all three", 0.4f, -1.5f, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Samples s = modelSamples(c.k1, c.k2, c.k3);
        float k[5] = {9, 9, 9, 9, 9};
        ASSERT_TRUE(fnQuindle_ColorDeformationComputeFromPoints(s.xs.data(), s.ys.data(), s.values.data(),
                                                                static_cast<int>(s.xs.size()), k));
        EXPECT_NEAR(k[0], c.k1, 1e-3);
        EXPECT_NEAR(k[1], c.k2, 1e-3);
        EXPECT_NEAR(k[2], c.k3, 1e-2);
        EXPECT_NEAR(k[3], 0.5f, 1e-6);
        EXPECT_NEAR(k[4], 0.375f, 1e-6);
    }
    // Three samples are too few; samples all at one place make a singular system. Both leave the
    // coefficients alone.
    Samples s = modelSamples(0, 0, 0);
    float k[5] = {9, 9, 9, 9, 9};
    EXPECT_FALSE(
        fnQuindle_ColorDeformationComputeFromPoints(s.xs.data(), s.ys.data(), s.values.data(), 3, k));
    std::vector<float> same(10, 0.4f), ones(10, 1.0f);
    EXPECT_FALSE(fnQuindle_ColorDeformationComputeFromPoints(same.data(), same.data(), ones.data(), 10, k));
    EXPECT_FALSE(fnQuindle_ColorDeformationComputeFromPoints(nullptr, same.data(), ones.data(), 10, k));
    for (float v : k)
        EXPECT_EQ(v, 9.0f);
}

TEST(CVornCam_ColorDeformationTest, GainMapAndCorrection) {
    // A flat model: gain 1 everywhere; the correction keeps bytes up to 250 and lowers 251 .. 255 to 250.
    float flat[5] = {0, 0, 0, 0.5f, 0.3f};
    MapHolder m;
    ASSERT_TRUE(fnQuindle_ColorDeformationMapCompute(16, 16, 0, flat, m.map));
    ASSERT_NE(m.map, nullptr);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(entry(m.map, i), std::make_pair(1, 0)) << i;
    CImage img = fixtures::gray(16, 16, [](int x, int y) { return y * 16 + x; });
    ASSERT_TRUE(fnQuindle_FixColorDeformation(img, 0, m.map));
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(fixtures::px8(img, v % 16, v / 16), std::min(v, 250)) << v;

    // A strong fall-off: the gain rises away from the centre and stops at 1 / 0.45 where the modelled
    // brightness drops below 0.45.
    float strong[5] = {-20.0f, 0, 0, 0.5f, 0.5f};
    MapHolder s;
    ASSERT_TRUE(fnQuindle_ColorDeformationMapCompute(100, 100, 0, strong, s.map));
    const auto centre = entry(s.map, 50 * 100 + 50);
    EXPECT_EQ(centre, std::make_pair(1, 0));
    // Pixel (60, 50): r^2 = 0.01, d = 0.8, gain 1.25.
    const auto near = entry(s.map, 50 * 100 + 60);
    EXPECT_EQ(near.first, 1);
    EXPECT_NEAR(near.second, 0.25 * 65536, 2);
    const auto corner = entry(s.map, 0);
    EXPECT_EQ(corner.first, 2);
    EXPECT_EQ(corner.second, static_cast<int>((1 / 0.45 - 2) * 65536));
    CImage colour(100, 100, 24);
    std::memset(colour.GetPtrXY(60, 50), 100, 3);
    std::memset(colour.GetPtrXY(0, 0), 100, 3);
    ASSERT_TRUE(fnQuindle_FixColorDeformation(colour, 0, s.map));
    EXPECT_NEAR(colour.GetPtrXY(60, 50)[2], 125, 1); // 100 x 1.25
    EXPECT_EQ(colour.GetPtrXY(0, 0)[0], 222);
}

TEST(CVornCam_ColorDeformationTest, MapsApplyOnlyToTheirSize) {
    float flat[5] = {0, 0, 0, 0.5f, 0.5f};
    MapHolder small, big;
    ASSERT_TRUE(fnQuindle_ColorDeformationMapCompute(20, 10, 0, flat, small.map));
    ASSERT_TRUE(fnQuindle_ColorDeformationMapCompute(40, 30, 0, flat, big.map));
    std::vector<unsigned char> foreign(40 * 30 * 4, 0);
    struct Case {
        const char* name;
        CImage img;
        unsigned char* map;
        bool applied;
    };
    const Case cases[] = {
        {"its own size", fixtures::constant(20, 10, 255), small.map, true},
        {"a larger image", fixtures::constant(40, 30, 255), small.map, false},
        {"a smaller image", fixtures::constant(20, 10, 255), big.map, false},
        {"transposed", fixtures::constant(10, 20, 255), small.map, false},
        {"a map the library did not make", fixtures::constant(40, 30, 255), foreign.data(), false},
        {"no map", fixtures::constant(40, 30, 255), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = c.img;
        EXPECT_EQ(fnQuindle_FixColorDeformation(img, 0, c.map), c.applied);
        EXPECT_EQ(fixtures::px8(img, 3, 3), c.applied ? 250 : 255);
    }
    CImage packed(20, 10, 1);
    EXPECT_TRUE(fnQuindle_FixColorDeformation(packed, 0, small.map));
    unsigned char* none = reinterpret_cast<unsigned char*>(1);
    EXPECT_FALSE(fnQuindle_ColorDeformationMapCompute(0, 10, 0, flat, none));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(fnQuindle_ColorDeformationMapCompute(10, 10, 0, nullptr, none));
}

TEST(CVornCam_ColorDeformationTest, FallOffOfADrawnChart) {
    // Brightness falling to 0.8 at the corners, quadratically with the distance from the centre: in
    // coordinates divided by the width, 1 - 0.2 (2048 / 1280)^2 r^2. White cells and paper are drawn at
    // 255 so that the cells' brightness is the fall-off itself. The fit is compared with the fit of the
    // exact fall-off at the centres of the cells the location measured (cells whose bottom corners were
    // not found stay out of both), and the fall-off there with the drawn one.
    ScratchDrive drive("falloff");
    resetCalibration();
    chart_fixtures::ChartLayout layout;
    layout.blurSigma = 1.5f;
    layout.fallOff = 0.2f;
    layout.paperColour = PIX_COLOR{255, 255, 255};
    layout.classColours.assign(g_calibRefColors, g_calibRefColors + kColorClasses);
    layout.classColours[WHITE_COLOR] = PIX_COLOR{255, 255, 255};
    CImage img = chart_fixtures::drawChart(layout);
    float k[5] = {};
    ASSERT_TRUE(fnQuindle_CalcSorbrelColorDeformation(img, 0, k));
    std::vector<float> xs, ys, values;
    const float radius2 = 1024.0f * 1024 + 768.0f * 768;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            const CALIB_CELL& cell = g_VornCamUtils.m_cells[r * 9 + c];
            if (!(c == r || c == 8 - r || r == 4 || c == 4) ||
                (cell.corners[kBottomLeft].x == 0 && cell.corners[kBottomRight].x == 0))
                continue;
            const SPoint drawn = chart_fixtures::cellCentre(layout, r, c);
            const float dx = drawn.x - 1024, dy = drawn.y - 768;
            xs.push_back(cell.centre.x / 2048);
            ys.push_back(cell.centre.y / 2048);
            values.push_back(1 - 0.2f * (dx * dx + dy * dy) / radius2);
        }
    ASSERT_GE(xs.size(), 25u);
    float expected[5] = {};
    ASSERT_TRUE(fnQuindle_ColorDeformationComputeFromPoints(xs.data(), ys.data(), values.data(),
                                                            static_cast<int>(xs.size()), expected));
    EXPECT_NEAR(k[0], expected[0], 0.03f);
    EXPECT_NEAR(k[3], expected[3], 1e-4f);
    EXPECT_NEAR(k[4], expected[4], 1e-4f);
    // The fitted fall-off at the samples agrees with the drawn one.
    for (size_t i = 0; i < xs.size(); ++i) {
        const float r2 = (xs[i] - k[3]) * (xs[i] - k[3]) + (ys[i] - k[4]) * (ys[i] - k[4]);
        EXPECT_NEAR(1 + r2 * (k[0] + r2 * (k[1] + r2 * k[2])), values[i], 0.006f) << i;
    }

    // Nothing to locate: false.
    CImage blank = fixtures::constant(400, 300, 200);
    float untouched[5] = {7, 7, 7, 7, 7};
    EXPECT_FALSE(fnQuindle_CalcSorbrelColorDeformation(blank, 0, untouched));
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST(CVornCam_ColorDeformationTest, SeparableDescriptions) {
    // Cells on a regular grid of a 1000 x 800 image: column k at x = 100 (k + 1), row k at y = 80 (k + 1),
    // so u = 0.1 (k + 1) and v = 0.1 (k + 1) run from 0.1 to 0.9 round 0.5. The centre cell is the
    // reference.
    CImage image(1000, 800, 8);
    SPoint centres[81];
    PIX_COLOR colours[81];
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            centres[r * 9 + c] = SPoint{100.0f * (c + 1), 80.0f * (r + 1)};
            colours[r * 9 + c] = PIX_COLOR{200, 200, 200};
        }
    // Middle row: 1 - 0.8 (u - 0.5)^2 (A -0.8, B 0.8, C 0.8); middle column: 1 - 0.4 (v - 0.5)^2.
    auto set = [&](int i, float ratio) {
        const int v = static_cast<int>(std::lround(250 * ratio));
        colours[i] = PIX_COLOR{v, v, v};
    };
    for (int k = 0; k < 9; ++k) {
        const float t = 0.1f * (k + 1) - 0.5f;
        set(36 + k, 1 - 0.8f * t * t);
        if (k != 4)
            set(4 + 9 * k, 1 - 0.4f * t * t);
    }
    float coefficients[8];
    ASSERT_TRUE(fnQuindle_CalcSorbrelColorDeformationNew(image, colours, centres, 0, coefficients));
    EXPECT_NEAR(coefficients[0], 0.5f, 0.01f);
    EXPECT_NEAR(coefficients[1], -0.8f, 0.02f);
    EXPECT_NEAR(coefficients[2], 0.8f, 0.02f);
    EXPECT_NEAR(coefficients[3], 0.8f, 0.01f);
    EXPECT_NEAR(coefficients[4], 0.5f, 0.01f);
    EXPECT_NEAR(coefficients[5], -0.4f, 0.02f);

    // The two-line form: ratios rising linearly on both halves towards the middle (slopes 0.5 and -0.5)
    // cross in the middle of the card.
    for (int k = 0; k < 9; ++k)
        set(36 + k, 1 - 0.5f * std::fabs(0.1f * (k + 1) - 0.5f));
    ASSERT_TRUE(fnQuindle_CalcSorbrelColorDeformationNew4LeftRight(image, colours, centres, 0, coefficients));
    EXPECT_NEAR(coefficients[0], 0.5f, 0.01f);
    EXPECT_NEAR(coefficients[1], 0.5f, 0.02f);
    EXPECT_NEAR(coefficients[2], -0.5f, 0.02f);
    EXPECT_NEAR(coefficients[3], 1.0f, 0.01f);
    EXPECT_NEAR(coefficients[4], 0.5f, 0.01f);
    EXPECT_FALSE(fnQuindle_CalcSorbrelColorDeformationNew(image, nullptr, centres, 0, coefficients));
}
