// Card tilt on cards drawn in code at known angles, and the level, strip and line-fit steps on their own.
#include "imaging/edges/FindImageTilt.h"

#include "QuindleFilters.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fixtures;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct CardDrawing {
    int width = 1000, height = 640;
    double angleDeg = 0;             // positive: the card turned clockwise (edges descend to the right)
    double cx = 500, cy = 320;       // card centre in the image
    double halfW = 600, halfH = 290; // wider than the image: the card fills the width
    int background = 20, card = 235;
    int bits = 24;
};

// A bright rectangle on a dark background, turned about its centre; a pixel is card when its centre lies
// inside the turned rectangle.
CImage drawCard(const CardDrawing& c) {
    CImage img(c.width, c.height, c.bits);
    const double a = c.angleDeg * kPi / 180.0, cs = std::cos(a), sn = std::sin(a);
    for (int y = 0; y < c.height; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < c.width; ++x) {
            const double dx = x - c.cx, dy = y - c.cy;
            const double u = dx * cs + dy * sn, v = -dx * sn + dy * cs;
            const bool inside = std::fabs(u) <= c.halfW && std::fabs(v) <= c.halfH;
            const BYTE value = static_cast<BYTE>(inside ? c.card : c.background);
            for (int k = 0; k < c.bits / 8; ++k)
                row[x * (c.bits / 8) + k] = value;
        }
    }
    return img;
}

} // namespace

TEST(FindImageTiltTest, TurnedCardsMeasureTheirAngle) {
    struct Case {
        const char* name;
        double angle;
        int bits;
    };
    const Case cases[] = {
        {"plus 2 degrees, 24-bit", 2.0, 24},   {"minus 2 degrees, 24-bit", -2.0, 24},
        {"plus 1.3 degrees, 24-bit", 1.3, 24}, {"minus 0.7 degrees, 24-bit", -0.7, 24},
        {"plus 2 degrees, 8-bit", 2.0, 8},     {"minus 2 degrees, 8-bit", -2.0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardDrawing card;
        card.angleDeg = c.angle;
        card.bits = c.bits;
        CImage img = drawCard(card);
        const CImage before(img);
        EXPECT_NEAR(Find_Image_Tilt(img, 3), c.angle, 0.1);
        EXPECT_TRUE(samePixels(img, before)) << "the measure must not change the image";
    }
}

TEST(FindImageTiltTest, StraightCardMeasuresExactlyZero) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        CardDrawing card;
        card.bits = bits;
        CImage img = drawCard(card);
        EXPECT_EQ(Find_Image_Tilt(img, 3), 0.0f);
    }
}

TEST(FindImageTiltTest, CardRunningOutAtTheTopIsMeasuredByItsBottomEdge) {
    // A white card whose top edge lies above the image left of column 750: those strips meet the card on
    // row 0 (saturated), and only the three rightmost strips see the edge. Were the top edge counted, its
    // fit over three points would fail and count as zero, halving the mean; it is left out, and the bottom
    // edge alone gives the angle.
    CardDrawing card;
    card.angleDeg = 2.0;
    card.halfH = 300;
    card.cy = 300 / std::cos(2.0 * kPi / 180.0) - 250 * std::tan(2.0 * kPi / 180.0);
    card.card = 255;
    CImage img = drawCard(card);
    ASSERT_EQ(*img.GetPtrXY(725, 0), 255) << "fixture: the card covers row 0 at strip 12";
    ASSERT_EQ(*img.GetPtrXY(775, 0), 20) << "fixture: row 0 is background at strip 13";
    EXPECT_NEAR(Find_Image_Tilt(img, 3), 2.0, 0.1);
}

TEST(FindImageTiltTest, UnsupportedOrEmptyImagesGiveZero) {
    struct Case {
        const char* name;
        CImage img;
    };
    CardDrawing card;
    card.angleDeg = 2.0;
    CImage oneBit = drawCard(card);
    oneBit.DitherTo1Bit();
    std::vector<Case> cases;
    cases.push_back({"1-bit card", oneBit});
    cases.push_back({"16-bit", CImage(1000, 640, 16)});
    cases.push_back({"empty", CImage()});
    cases.push_back({"1 x 1", CImage(1, 1, 24)});
    cases.push_back({"tiny 8-bit", constant(3, 2, 200)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find_Image_Tilt(c.img, 3), 0.0f);
    }
}

TEST(FindImageTiltTest, SideVariantMeasuresTheSameSign) {
    // A card narrower than the image, its side edges inside the 700 columns scanned from each border.
    for (double angle : {2.0, -2.0}) {
        SCOPED_TRACE(angle);
        CardDrawing card;
        card.width = 1100;
        card.height = 700;
        card.cx = 550;
        card.cy = 350;
        card.halfW = 450;
        card.halfH = 400; // taller than the image: only the sides show
        card.angleDeg = angle;
        CImage img = drawCard(card);
        EXPECT_NEAR(Find_Image_Tilt_BySides(img, 3), angle, 0.15);
    }
    CImage grey = constant(1100, 700, 100);
    EXPECT_EQ(Find_Image_Tilt_BySides(grey, 3), 0.0f) << "24-bit only";
    // Height 200: every scanned row is row 100, so all points share one coordinate; no slope, no fault.
    CardDrawing flat;
    flat.width = 1100;
    flat.height = 200;
    flat.cx = 550;
    flat.cy = 100;
    flat.halfW = 450;
    flat.halfH = 400;
    flat.angleDeg = 2.0;
    CImage low = drawCard(flat);
    EXPECT_EQ(Find_Image_Tilt_BySides(low, 3), 0.0f);
}

TEST(FindImageTiltTest, ColumnVariantGivesAngleSlopeAndOffsets) {
    CardDrawing card;
    card.angleDeg = 1.5;
    CImage img = drawCard(card);
    float slope = -7, top = -7, bottom = -7;
    EXPECT_NEAR(Find_Image_Tilt_TopBottom(img, 6, slope, top, bottom), 1.5, 0.1);
    EXPECT_NEAR(slope, std::tan(1.5 * kPi / 180.0), 0.002);
    // The fitted edges at column 0: the last dark row above the card and below it.
    const double t = std::tan(1.5 * kPi / 180.0), halfH = card.halfH / std::cos(1.5 * kPi / 180.0);
    EXPECT_NEAR(top, card.cy - halfH - card.cx * t, 2.0);
    EXPECT_NEAR(bottom, card.cy + halfH - card.cx * t, 2.0);

    // An 8-bit image is refused with the outputs untouched.
    CImage grey = constant(1000, 640, 100);
    slope = top = bottom = -7;
    EXPECT_EQ(Find_Image_Tilt_TopBottom(grey, 6, slope, top, bottom), 0.0f);
    EXPECT_EQ(slope, -7);
    EXPECT_EQ(top, -7);
    EXPECT_EQ(bottom, -7);

    // A uniform image has no edge: both offsets report that no fit ran.
    CImage blank(1000, 640, 24);
    EXPECT_EQ(Find_Image_Tilt_TopBottom(blank, 6, slope, top, bottom), 0.0f);
    EXPECT_EQ(top, -100000.0f);
    EXPECT_EQ(bottom, 100000.0f);
    EXPECT_EQ(slope, 0.0f);
}

TEST(FindImageTiltTest, LineAngleFromPairwiseSlopes) {
    // Eight points on y = 0.05 x + 30 with one outlier and one missing point.
    std::vector<int> x, y;
    for (int i = 0; i < 10; ++i) {
        x.push_back(100 + 80 * i);
        y.push_back(30 + (5 * (100 + 80 * i)) / 100);
    }
    y[3] += 12;         // outlier
    y[6] = kTiltNoEdge; // missing
    float slope = 0, offset = 0;
    const float angle = Find_Image_Tilt_LineAngle(x.data(), y.data(), 10, slope, offset, 3);
    EXPECT_NEAR(slope, 0.05, 0.002);
    EXPECT_NEAR(angle, std::atan(0.05) * 180.0 / kPi, 0.1);
    EXPECT_NEAR(offset, 30.0, 1.0) << "the outlier is dropped from the offset";

    // Three points make three pairs, fewer than five in any bin: no fit, outputs untouched.
    slope = offset = 42;
    EXPECT_EQ(Find_Image_Tilt_LineAngle(x.data(), y.data(), 3, slope, offset, 3), -1000.0f);
    EXPECT_EQ(slope, 42);
    EXPECT_EQ(offset, 42);

    // Points sharing one x give no slope: they are skipped, not divided by zero.
    const int sameX[6] = {50, 50, 50, 50, 50, 50};
    const int rows[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Find_Image_Tilt_LineAngle(sameX, rows, 6, slope, offset, 3), -1000.0f);
    // Mixed: pairs within a column are skipped, the others still give the slope.
    const int xs[8] = {0, 0, 100, 100, 200, 200, 300, 300};
    const int ys[8] = {10, 10, 20, 20, 30, 30, 40, 40};
    EXPECT_NEAR(Find_Image_Tilt_LineAngle(xs, ys, 8, slope, offset, 3), std::atan(0.1) * 180.0 / kPi, 0.05);
    EXPECT_NEAR(offset, 10.0, 0.01);
}

TEST(FindImageTiltTest, LineOffsetDropsTheWorstPointWhileEnoughRemain) {
    const int x[6] = {0, 10, 20, 30, 40, 50};
    const int y[6] = {10, 15, 20, 40, 30, 35}; // y = x / 2 + 10 but for x = 30
    EXPECT_NEAR(Find_Image_Tilt_LineOffset(x, y, 6, 0.5f, 3), 10.0, 1e-4);
    // With no point to spare, the first offset (all points) stands.
    EXPECT_NEAR(Find_Image_Tilt_LineOffset(x, y, 6, 0.5f, 6), 12.5, 1e-4);
    const int none[3] = {kTiltNoEdge, kTiltNoEdge, kTiltNoEdge};
    EXPECT_EQ(Find_Image_Tilt_LineOffset(x, none, 3, 0.5f, 3), 0.0f) << "no valid point, no division";
}

TEST(FindImageTiltTest, StripAndDarkLevels) {
    int thresholds[16];
    std::fill(thresholds, thresholds + 16, 191);
    // Equal values: none is below the running maximum, so V = 0 and the level is round(191 x 0.425).
    EXPECT_EQ(Find_Image_Tilt_StripLevel(thresholds, 16, 0.85f), 81);
    const int values[5] = {100, 200, 150, 180, 200};
    EXPECT_EQ(Find_Image_Tilt_StripLevel(values, 5, 1.0f), 190); // (200 + 180) / 2
    const int rising[3] = {10, 20, 30};
    EXPECT_EQ(Find_Image_Tilt_StripLevel(rising, 3, 1.0f), 15) << "nothing below the maximum: V = 0";
    EXPECT_EQ(Find_Image_Tilt_StripLevel(values, 0, 1.0f), 0);

    int hist[256] = {};
    hist[0] = 50;
    hist[10] = 100;
    hist[200] = 850;
    EXPECT_EQ(Find_Image_Tilt_DarkLevel(hist, 0.04f), 0);  // 50 > 40
    EXPECT_EQ(Find_Image_Tilt_DarkLevel(hist, 0.05f), 10); // 50 is not above 50; 150 is
    EXPECT_EQ(Find_Image_Tilt_DarkLevel(hist, 0.5f), 129); // never within 0..128
}

TEST(FindImageTiltTest, BrightLevelFromPeakAndHills) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> counts; // level, count
        int expected;
    };
    // A narrow hill: 100 at the top, flanks falling to below a tenth.
    auto hill = [](int p) {
        return std::vector<std::pair<int, int>>{{p - 5, 50},  {p - 4, 200}, {p - 3, 400}, {p - 2, 600},
                                                {p - 1, 800}, {p, 1000},    {p + 1, 800}, {p + 2, 600},
                                                {p + 3, 400}, {p + 4, 200}, {p + 5, 50}};
    };
    auto join = [](std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        // Peak outside 33..189: the level where the bright 5 % begin.
        {"black and white", {{0, 500}, {255, 500}}, 255},
        {"dark only", {{5, 1000}}, 127},
        // One hill holding nearly everything, below the bright level: just under its peak.
        {"one grey hill", hill(100), 97},
        // Two hills sharing the histogram: two thirds of the sum of their positions.
        {"two grey hills", join(hill(60), hill(150)), 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int hist[256] = {};
        for (const auto& [level, count] : c.counts)
            hist[level] += count;
        EXPECT_EQ(Find_Image_Tilt_BrightLevel(hist, 0.05f), c.expected);
    }
    int empty[256] = {};
    EXPECT_EQ(Find_Image_Tilt_BrightLevel(empty, 0.05f), 127);
}
