// Magnetic-stripe test on drawn cards: a sharp dark band found, and the bands that are no stripe.
#include "QuindleBinarise.h"

#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace fixtures;

namespace {

constexpr int kW = 400, kH = 250;
constexpr int kCard = 215, kStripe = 30;

// A light card with a dark band over rows top .. bottom; blur > 0 ramps each edge linearly over that
// many rows outside the band.
CImage card(int top, int bottom, int blur = 0) {
    return gray(kW, kH, [=](int, int y) {
        if (y >= top && y <= bottom)
            return kStripe;
        const int dist = y < top ? top - y : y - bottom;
        if (dist <= blur)
            return kStripe + (kCard - kStripe) * dist / (blur + 1);
        return kCard;
    });
}

CImage toColour(const CImage& grey, const std::function<void(BYTE*, int, int)>& tint = {}) {
    CImage img(grey.GetWidth(), grey.GetHeight(), 24);
    for (int y = 0; y < grey.GetHeight(); ++y)
        for (int x = 0; x < grey.GetWidth(); ++x) {
            BYTE* p = img.GetPtrXY(x, y);
            p[0] = p[1] = p[2] = px8(grey, x, y);
            if (tint)
                tint(p, x, y);
        }
    return img;
}

TEST(MagneticStripeTest, DrawnStripeIsFound) {
    CImage img = card(40, 99); // 60 rows: 24% of the height
    TraceCapture trace;
    EXPECT_EQ(fnQuindle_IsHMagneticStrip(img, false, true), 1);
    EXPECT_TRUE(
        trace.contains("IsHMagneticStripe: Image Height = 250, Magnetic Stripe width = (40-99), 60, 0.24"));
    CImage colour = toColour(card(40, 99));
    EXPECT_EQ(fnQuindle_IsHMagneticStrip(colour, false, true), 1);
    CImage wideSearch = card(40, 99);
    EXPECT_EQ(fnQuindle_IsHMagneticStrip(wideSearch, false, false), 1);
}

TEST(MagneticStripeTest, DrawDrawsTheFirstAndLastRows) {
    CImage img = toColour(card(40, 99));
    ASSERT_EQ(fnQuindle_IsHMagneticStrip(img, true, true), 1);
    EXPECT_EQ(px24(img, 10, 40, 2), 0xFF); // 0xFF0000: the high byte lands in red
    EXPECT_EQ(px24(img, 10, 40, 0), 0x00);
    EXPECT_EQ(px24(img, 10, 99, 2), 0xFF);
    EXPECT_EQ(px24(img, 10, 70, 2), kStripe);
    CImage quiet = card(40, 99);
    const CImage before(quiet);
    ASSERT_EQ(fnQuindle_IsHMagneticStrip(quiet, false, true), 1);
    EXPECT_TRUE(samePixels(quiet, before));
}

TEST(MagneticStripeTest, ThinLineAboveIsPassedOver) {
    CImage img = card(100, 159);
    for (int y = 30; y < 45; ++y) // 15 rows: 6% of the height
        for (int x = 0; x < kW; ++x)
            px8(img, x, y) = kStripe;
    TraceCapture trace;
    EXPECT_EQ(fnQuindle_IsHMagneticStrip(img, false, true), 1);
    EXPECT_TRUE(trace.contains("(100-159)"));
}

TEST(MagneticStripeTest, BandsThatAreNoStripe) {
    struct Case {
        const char* name;
        CImage img;
    } cases[] = {
        {"white card", constant(kW, kH, kCard)}, {"lower half dark", card(125, kH - 1)},
        {"touching the top", card(0, 59)},       {"touching the bottom", card(190, kH - 1)},
        {"blurred edges", card(50, 109, 20)},    {"band of 10%", card(40, 64)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnQuindle_IsHMagneticStrip(c.img, false, true), 0);
    }
}

TEST(MagneticStripeTest, EdgesStraightOverHalfTheWidthOnly) {
    // Above the band's left 60% the card is as dark as the band's edge ramp: the top edge row is strong
    // on average but not straight across.
    CImage img = card(40, 99);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kW * 6 / 10; ++x)
            px8(img, x, y) = 80;
    EXPECT_EQ(fnQuindle_IsHMagneticStrip(img, false, true), 0);
}

TEST(MagneticStripeTest, SaturatedColourRowsNeverCountAsDark) {
    // The stripe in deep blue (bytes 120, 20, 20): not neutral, so the rows are colour rows.
    CImage img = toColour(card(40, 99), [](BYTE* p, int, int) {
        if (p[0] == kStripe)
            p[0] = 120, p[1] = 20, p[2] = 20;
    });
    EXPECT_EQ(fnQuindle_IsHMagneticStrip(img, false, true), 0);
    // Near-neutral dark pixels (within 13 of the closest pair) still count.
    CImage nearGrey = toColour(card(40, 99), [](BYTE* p, int, int) {
        if (p[0] == kStripe)
            p[0] = 40, p[1] = 36, p[2] = 50;
    });
    EXPECT_EQ(fnQuindle_IsHMagneticStrip(nearGrey, false, true), 1);
}

TEST(MagneticStripeTest, OtherDepthsGiveZero) {
    for (int bits : {1, 4, 16, 32}) {
        SCOPED_TRACE(bits);
        CImage img(kW, kH, bits);
        EXPECT_EQ(fnQuindle_IsHMagneticStrip(img, true, true), 0);
    }
    CImage none;
    EXPECT_EQ(fnQuindle_IsHMagneticStrip(none, true, true), 0);
}

} // namespace
