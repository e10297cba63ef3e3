// The first steps of the older frame pipeline: the card-presence test along the four borders of 8- and
// 24-bit images, the min-max image's block and samples, the border histogram and its smoothing, the hills
// and their filter, the region bounds, the region image and the grey thresholds.
#include "frame/CFrameDetection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum Border { kLeft, kTop, kRight, kBottom };

// A light image with `count` consecutive rows (columns for the top and bottom borders) from `first` on
// whose 36 band pixels nearest the border are dark and the 4 innermost light.
CImage bandImage(int bits, Border border, int first, int count, int length = 260) {
    const bool rows = border == kLeft || border == kRight;
    const int w = rows ? 300 : length, h = rows ? length : 300;
    CImage img(w, h, bits);
    img.Set(200);
    for (int i = first; i < first + count; ++i)
        for (int d = 0; d < 36; ++d) {
            const int x = border == kLeft ? d : border == kRight ? w - 1 - d : i;
            const int y = border == kTop ? d : border == kBottom ? h - 1 - d : i;
            std::memset(img.GetPtrXY(x, y), 20, static_cast<size_t>(bits / 8));
        }
    return img;
}

TEST(FramePresenceTest, TwoHundredDarkBandRowsPassFromTheSecondEntryOn) {
    struct Case {
        const char* name;
        Border border;
        int first;
        bool passes;
    };
    // The window of entries 0 to 199 is never tested.
    const Case cases[] = {{"left 1-200", kLeft, 1, true},     {"left 0-199", kLeft, 0, false},
                          {"top 1-200", kTop, 1, true},       {"top 0-199", kTop, 0, false},
                          {"right 1-200", kRight, 1, true},   {"right 0-199", kRight, 0, false},
                          {"bottom 1-200", kBottom, 1, true}, {"bottom 0-199", kBottom, 0, false},
                          {"left 60-259", kLeft, 60, true},   {"right 59-258", kRight, 59, true}};
    for (int bits : {8, 24})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bits) + "-bit");
            EXPECT_EQ(CFrameDetection::HasDarkBorderBand(bandImage(bits, c.border, c.first, 200)), c.passes);
            // One row fewer of the 200 is not enough.
            EXPECT_FALSE(CFrameDetection::HasDarkBorderBand(bandImage(bits, c.border, c.first, 199)));
        }
}

TEST(FramePresenceTest, DarkPixelOfAnEightBitImageIsItsOwnGrey) {
    // The band's innermost dark pixels have light pixels right of them: each still counts, by its own
    // value (width 300: the rows have no padding, the last pixel of the top row ends the pixel memory).
    CImage img = bandImage(8, kRight, 1, 200);
    EXPECT_TRUE(CFrameDetection::HasDarkBorderBand(img));
    img = bandImage(8, kLeft, 1, 200);
    EXPECT_TRUE(CFrameDetection::HasDarkBorderBand(img));
    // A 24-bit pixel is dark only when all three channels are below 128.
    CImage colour = bandImage(24, kLeft, 1, 200);
    for (int y = 1; y <= 200; ++y)
        colour.GetPtrXY(0, y)[2] = 128;
    EXPECT_FALSE(CFrameDetection::HasDarkBorderBand(colour));
}

TEST(FramePresenceTest, ProfileOfTwoHundredEntriesNeverPasses) {
    // A dark square: every band profile has as many entries as the side.
    for (int bits : {8, 24})
        for (int side : {200, 201}) {
            SCOPED_TRACE(std::to_string(side) + " " + std::to_string(bits) + "-bit");
            CImage dark(side, side, bits);
            dark.Set(0);
            EXPECT_EQ(CFrameDetection::HasDarkBorderBand(dark), side == 201);
        }
    CImage other(300, 300, 16);
    EXPECT_FALSE(CFrameDetection::HasDarkBorderBand(other));
}

TEST(FrameMinMaxTest, EachPixelReadsTheCheckerboardOfTheBlockToTheRightOfItsOwn) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        CImage img(220, 220, bits); // dark: the presence test passes
        img.Set(0);
        // Block of min-max pixel (10, 5): columns 44 to 47, rows 20 to 23; its checkerboard samples 255,
        // the other eight 128.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const bool sample = (r % 2 == 0) ? (c == 1 || c == 3) : (c == 0 || c == 2);
                std::memset(img.GetPtrXY(44 + c, 20 + r), sample ? 255 : 128, static_cast<size_t>(bits / 8));
            }
        CFrameDetection det;
        CImage minMax;
        ASSERT_TRUE(det.MakeMinMaxImage(img, minMax, false));
        ASSERT_EQ(minMax.GetWidth(), 220 / 4 - 1);
        ASSERT_EQ(minMax.GetHeight(), 220 / 4 - 1);
        EXPECT_EQ(minMax.GetPtrXY(10, 5)[0], 255);
        EXPECT_EQ(minMax.GetPtrXY(9, 5)[0], 0);
        EXPECT_EQ(minMax.GetPtrXY(11, 5)[0], 0);
        EXPECT_EQ(minMax.GetPtrXY(10, 4)[0], 0);
        EXPECT_EQ(minMax.GetPtrXY(10, 6)[0], 0);
    }
}

TEST(FrameMinMaxTest, ColourTakesTheLargestChannelMeanOrGreenOnTheSpecialSize) {
    CImage img(220, 220, 24);
    img.Set(0);
    for (int y = 40; y < 80; ++y)
        for (int x = 80; x < 120; ++x) {
            BYTE* p = img.GetPtrXY(x, y);
            p[0] = 30, p[1] = 50, p[2] = 201; // blue, green, red
        }
    CFrameDetection det;
    CImage minMax;
    ASSERT_TRUE(det.MakeMinMaxImage(img, minMax, false));
    EXPECT_EQ(minMax.GetPtrXY(20, 12)[0], 201);
    ASSERT_TRUE(det.MakeMinMaxImage(img, minMax, true));
    EXPECT_EQ(minMax.GetPtrXY(20, 12)[0], 50);
}

TEST(FrameMinMaxTest, NoDarkBandOrAnotherDepthMakesNoImage) {
    CFrameDetection det;
    CImage minMax(3, 3, 8);
    CImage light(400, 400, 24);
    light.Set(200);
    EXPECT_FALSE(det.MakeMinMaxImage(light, minMax, false));
    CImage deep(400, 400, 32);
    EXPECT_FALSE(det.MakeMinMaxImage(deep, minMax, false));
    EXPECT_EQ(minMax.GetWidth(), 3);
}

TEST(FrameRegionHistogramTest, CentralQuarterIsLeftOut) {
    CImage minMax(40, 40, 8);
    minMax.Set(100);
    for (int y = 10; y <= 30; ++y)
        for (int x = 10; x <= 30; ++x)
            minMax.GetPtrXY(x, y)[0] = 200;
    int hist[128];
    CFrameDetection::RegionHistogram(minMax, hist);
    EXPECT_EQ(hist[50], 40 * 40 - 21 * 21);
    EXPECT_EQ(hist[100], 0);
}

TEST(FrameRegionHistogramTest, SmoothingSpreadsEvenlyAboveBin64AndClearsALoneBinZero) {
    int hist[128] = {};
    hist[100] = 900;
    CFrameDetection::SmoothRegionHistogram(hist);
    for (int i = 96; i <= 104; ++i)
        EXPECT_EQ(hist[i], 100) << i;
    EXPECT_EQ(hist[95], 0);

    // Near black the weights peak at the bin itself (16 : 8 : 4 : 2 : 1 at bin 0).
    struct Case {
        int raw0, bin0;
    };
    for (const Case& c : {Case{2, 0}, Case{10, 5}, Case{31, 16}}) {
        SCOPED_TRACE(c.raw0);
        int h[128] = {};
        h[0] = c.raw0;
        CFrameDetection::SmoothRegionHistogram(h);
        EXPECT_EQ(h[0], c.bin0);
    }
}

// A histogram on a floor of 5 (so that the noise level is 5) with triangular hills of the given peaks,
// each 5 bins wide on either side.
std::vector<int> hillHistogram(const std::vector<std::pair<int, int>>& peaks) {
    std::vector<int> h(128, 5);
    for (const auto& [pos, height] : peaks)
        for (int d = -5; d <= 5; ++d)
            if (pos + d >= 0 && pos + d < 128)
                h[static_cast<size_t>(pos + d)] += height * (6 - std::abs(d)) / 6;
    return h;
}

TEST(FrameRegionHillsTest, HillsAreFoundAndCloseOrLightOnesFiltered) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> peaks;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {"two apart", {{10, 1000}, {100, 500}}, {10, 100}},
        // Three hills: the first lies too close to the second for its grey level (24 < 0.9 x 55.7).
        {"first too close", {{10, 1000}, {22, 1000}, {100, 500}}, {22, 100}},
        // Two hills are not filtered, however close.
        {"two close", {{10, 1000}, {22, 1000}}, {10, 22}},
        {"one", {{60, 800}}, {60}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> h = hillHistogram(c.peaks);
        CFrameDetection det;
        HIST_HILL hills[8];
        const int k = det.FindRegionHills(h.data(), hills);
        ASSERT_EQ(k, static_cast<int>(c.positions.size()));
        for (int i = 0; i < k; ++i)
            EXPECT_EQ(hills[i].position, c.positions[static_cast<size_t>(i)]);
    }
}

TEST(FrameRegionHillsTest, FlanksStopAtHalfHeightAndTheMiddleToTheNextHill) {
    const std::vector<int> h = hillHistogram({{30, 600}, {100, 600}});
    CFrameDetection det;
    HIST_HILL hills[8];
    ASSERT_EQ(det.FindRegionHills(h.data(), hills), 2);
    // Bins 27 to 33 hold at least half the peak (302 of 605): the flanks stop at bins 26 and 34.
    EXPECT_EQ(hills[0].leftWidth, 4);
    EXPECT_EQ(hills[0].rightWidth, 4);
    EXPECT_EQ(hills[0].height, 605);
    EXPECT_GT(hills[0].mass, 0);
}

TEST(FrameRegionBoundsTest, TwoUnequalHillsMoveTheBoundToTheHigherOnesFoot) {
    struct Case {
        const char* name;
        int h0, h1;
        int b1;
    };
    // Hills at bins 10 (right width 4) and 100 (left width 6): midway is grey 110.
    const Case cases[] = {
        {"first far higher", 1000, 100, 2 * 14 + (((94 - 14) >> 1) & ~1)},
        {"second far higher", 100, 1000, 2 * (94 - ((94 - 14) >> 3))},
        {"first eight times", 800, 100, 110},
        {"equal", 500, 500, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HIST_HILL hills[2] = {};
        hills[0].position = 10, hills[0].height = c.h0, hills[0].rightWidth = 4;
        hills[1].position = 100, hills[1].height = c.h1, hills[1].leftWidth = 6;
        int bounds[3];
        CFrameDetection::RegionBounds(hills, 2, bounds);
        EXPECT_EQ(bounds[0], 0);
        EXPECT_EQ(bounds[1], c.b1);
        EXPECT_EQ(bounds[2], 255);
    }
    // Three hills: midway between neighbours.
    HIST_HILL three[3] = {};
    three[0].position = 10, three[1].position = 60, three[2].position = 110;
    int bounds[4];
    CFrameDetection::RegionBounds(three, 3, bounds);
    EXPECT_EQ(bounds[1], 70);
    EXPECT_EQ(bounds[2], 170);
    EXPECT_EQ(bounds[3], 255);
}

TEST(FrameRegionImageTest, TwoGreyPopulationsBecomeTwoRegions) {
    // A dark bed (grey 12 to 28) with a light card (200 to 220) in the middle.
    CImage minMax(160, 100, 8);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool card = y >= 15 && y < 85 && x >= 20 && x < 140;
            minMax.GetPtrXY(x, y)[0] =
                static_cast<BYTE>(card ? 200 + (5 * x + 3 * y) % 21 : 12 + (7 * x + 13 * y) % 17);
        }
    CFrameDetection det;
    CImage regions;
    ASSERT_TRUE(det.MakeRegionImage(minMax, regions));
    EXPECT_EQ(det.m_regionStep, 127);
    for (int x = 0; x < 160; ++x) {
        EXPECT_EQ(regions.GetPtrXY(x, 5)[0], 0) << x;
        EXPECT_EQ(regions.GetPtrXY(x, 50)[0], x >= 20 && x < 140 ? 127 : 0) << x;
    }
    // The bed is the border's region: the threshold lies in the middle of region 0.
    EXPECT_EQ(det.m_grayThresholds[0], 63);
    EXPECT_EQ(det.m_grayThresholds[1], -1);

    // A single grey level is one hill: no regions.
    CImage flat(160, 100, 8);
    flat.Set(20);
    CImage untouched(4, 4, 8);
    EXPECT_FALSE(det.MakeRegionImage(flat, untouched));
    EXPECT_EQ(untouched.GetWidth(), 4);
}

// A region image of k regions (step 255 / k): the border bands of width 10 in region `border`, the rest
// in region `inside`.
CImage regionImage(int k, int border, int inside) {
    const int step = 255 / k;
    CImage img(100, 80, 8);
    img.Set(static_cast<BYTE>(inside * step));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            if (x < 10 || x >= 90 || y < 10 || y >= 70)
                img.GetPtrXY(x, y)[0] = static_cast<BYTE>(border * step);
    return img;
}

TEST(FrameGrayThresholdsTest, ThresholdLiesInTheMiddleOfTheBordersRegion) {
    struct Case {
        const char* name;
        int k, border, inside;
        int t0, t1, t2;
    };
    const Case cases[] = {
        // Border in region 0: one threshold with two regions, two with three or more.
        {"k2 dark border", 2, 0, 1, 63, -1, -1},
        {"k3 dark border", 3, 0, 2, 42, 127, -1},
        {"k4 dark border", 4, 0, 3, 31, 94, -1},
        // Border in the last region: taken one lower.
        {"k3 light border", 3, 2, 0, 127, -1, -1},
        // Border in region 1, which also covers most of the image: one lower again.
        {"k3 region 1 everywhere", 3, 1, 1, 42, 127, -1},
        {"k4 region 1 border", 4, 1, 3, 94, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFrameDetection det;
        det.m_regionStep = 255 / c.k;
        HIST_HILL hills[8] = {};
        det.SetGrayThresholds(regionImage(c.k, c.border, c.inside), hills, c.k);
        EXPECT_EQ(det.m_grayThresholds[0], c.t0);
        EXPECT_EQ(det.m_grayThresholds[1], c.t1);
        if (c.t1 != -1) {
            EXPECT_EQ(det.m_grayThresholds[2], c.t2);
        }
    }
}

} // namespace
