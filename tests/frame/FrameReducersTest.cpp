// The 1/8 reducers of the card frame detector and the choice of channel and reducer by device and colour.
#include "frame/FrameReducers.h"

#include "frame/CFrameDetection.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using fixtures::samePixels;

using fixtures::px8;

// Writes the three bytes in blue, green, red order, the layout of a 24-bit pixel here. The image
// must be 24-bit and (x, y) inside it, as the three bytes are written without a check; on an 8-bit
// image they would spill over the next two pixels.
void setRgb(CImage& img, int x, int y, int b, int g, int r) {
    BYTE* p = img.GetPtrXY(x, y);
    p[0] = static_cast<BYTE>(b);
    p[1] = static_cast<BYTE>(g);
    p[2] = static_cast<BYTE>(r);
}

// The sampling point and weighted mean written out plainly, for 8-bit images whose sampling points lie
// two pixels inside.
CImage referenceReduce8(const CImage& src) {
    const int w = src.GetWidth(), h = src.GetHeight();
    // Adding half the factor before the division rounds to the nearest eighth: 301 gives 305 / 8 =
    // 38 and 213 gives 217 / 8 = 27. A side under 4 would give 0 and a division by zero in the
    // steps below, so sources must be larger.
    const int ow = (w + 4) / 8, oh = (h + 4) / 8;
    // Source pixels per output pixel in 16.16 fixed point. The step follows the real ratio rather
    // than 8: 301 / 38 is about 7.92, so the samples spread over the whole width even when it is
    // no multiple of 8.
    const long long sx = static_cast<long long>(static_cast<float>(w) / static_cast<float>(ow) * 65536.0f);
    const long long sy = static_cast<long long>(static_cast<float>(h) / static_cast<float>(oh) * 65536.0f);
    CImage out(ow, oh, 8);
    for (int oy = 0; oy < oh; ++oy)
        for (int ox = 0; ox < ow; ++ox) {
            // Half a step moves to the middle of the output pixel's area and 32768 rounds to the
            // nearest source pixel. For a width of 301 the points run from 4 to 297, so the taps
            // two pixels away stay within 0 to 300.
            const int x = static_cast<int>((ox * sx + sx / 2 + 32768) >> 16);
            const int y = static_cast<int>((oy * sy + sy / 2 + 32768) >> 16);
            auto p = [&](int dx, int dy) { return px8(src, x + dx, y + dy); };
            // Thirteen taps in a diamond. The weights add up to 8 + 4 x 4 + 4 x 3 + 4 x 2 = 44,
            // the divisor below, so a uniform area keeps its value; the integer division drops the
            // fraction.
            const int sum = 8 * p(0, 0) + 4 * (p(-1, 0) + p(1, 0) + p(0, -1) + p(0, 1)) +
                            3 * (p(-1, -1) + p(1, -1) + p(-1, 1) + p(1, 1)) +
                            2 * (p(-2, 0) + p(2, 0) + p(0, -2) + p(0, 2));
            out.GetPtrXY(ox, oy)[0] = static_cast<BYTE>(sum / 44);
        }
    return out;
}

// The sizes cover exact multiples (1704 / 8 = 213), rounding up (12 to 2) and down (11 to 1), and
// 4, the smallest side that still yields a pixel. The uniform grey must come through unchanged.
TEST(FrameReducersTest, SizeIsRoundedEighth) {
    struct Case {
        int w, h, ow, oh;
    };
    for (const Case c :
         {Case{1704, 1072, 213, 134}, Case{1256, 878, 157, 110}, Case{12, 11, 2, 1}, Case{4, 4, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        CImage src(c.w, c.h, 24), out;
        src.Set(100);
        ASSERT_TRUE(ReduceColourAware(src, out, 8, kChannelGreen));
        EXPECT_EQ(out.GetWidth(), c.ow);
        EXPECT_EQ(out.GetHeight(), c.oh);
        EXPECT_EQ(out.GetBitCount(), 8);
        EXPECT_EQ(px8(out, 0, 0), 100);
    }
}

TEST(FrameReducersTest, LoneBrightPixelsShowTheWeights) {
    // 64 x 64 to 8 x 8: the sampling point of output (ox, oy) is (8 ox + 4, 8 oy + 4). One bright pixel
    // per output pixel, at a different offset from its sampling point.
    struct Case {
        int dx, dy, expected;
    };
    // 220 is 5 x 44, so each quotient is exact (40, 20, 15, 10) and a wrong weight can't hide
    // behind truncation. The last two offsets lie outside the diamond and must add nothing.
    const Case cases[] = {{0, 0, 220 * 8 / 44},
                          {1, 0, 220 * 4 / 44},
                          {0, -1, 220 * 4 / 44},
                          {1, 1, 220 * 3 / 44},
                          {-1, 1, 220 * 3 / 44},
                          {2, 0, 220 * 2 / 44},
                          {0, 2, 220 * 2 / 44},
                          {2, 1, 0},
                          {3, 0, 0}};
    CImage src(64, 64, 8);
    src.Set(0);
    // Case i belongs to output column i % 8 and row i / 8, so the ninth case wraps to column 0 of
    // row 1. Sampling points are 8 apart and taps reach only 2, so no bright pixel counts in a
    // neighbouring output.
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        src.GetPtrXY(8 * i % 64 + 4 + cases[i].dx, 8 * (i / 8) + 4 + cases[i].dy)[0] = 220;
    for (int mode = 0; mode < 2; ++mode) {
        CImage out;
        ASSERT_TRUE(mode ? ReduceColourAware(src, out, 8, kChannelGreen)
                         : ReduceWeightedMean(src, out, 8, kChannelGreen));
        for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
            SCOPED_TRACE(testing::Message() << "offset " << cases[i].dx << ", " << cases[i].dy);
            EXPECT_EQ(px8(out, i % 8, i / 8), cases[i].expected);
        }
    }
}

TEST(FrameReducersTest, EightBitImagesGiveTheReferenceFromBothReducers) {
    CImage src(301, 213, 8);
    // A fixed seed gives the same noise on every run. The top byte is taken because the low bits
    // of such a generator repeat after short periods.
    unsigned v = 12345;
    for (int y = 0; y < src.GetHeight(); ++y)
        for (int x = 0; x < src.GetWidth(); ++x) {
            v = v * 1103515245u + 12345u;
            src.GetPtrXY(x, y)[0] = static_cast<BYTE>(v >> 24);
        }
    const CImage ref = referenceReduce8(src);
    CImage plain, colour;
    // The two calls ask for different channels, yet both must match the reference: an 8-bit image
    // has a single channel, so the choice may not affect the result.
    ASSERT_TRUE(ReduceWeightedMean(src, plain, 8, kChannelRed));
    ASSERT_TRUE(ReduceColourAware(src, colour, 8, kChannelBlue));
    EXPECT_TRUE(samePixels(plain, ref));
    EXPECT_TRUE(samePixels(colour, ref));
}

TEST(FrameReducersTest, ColourAwareReducerTakesTheBrightestChannelOfColourfulAreas) {
    struct Case {
        const char* name;
        int b, g, r;
        int plain, colourAware; // green channel chosen
    };
    // The plain column is the green value in each row. The colour-aware column turns to the
    // largest channel where the spread between largest and smallest exceeds half the smallest: 60,
    // 70, 90 has a spread of 30, just half of 60, and keeps green 70, while 59, 70, 89 has the
    // same spread over 29.5 and gives 89.
    const Case cases[] = {
        {"saturated red", 0, 0, 255, 0, 255},
        {"saturated blue", 200, 30, 20, 30, 200},
        {"grey", 120, 120, 120, 120, 120},
        {"spread 51 is colourful", 100, 120, 151, 120, 151},
        {"spread 50 over a bright minimum is not", 130, 140, 180, 140, 140},
        {"pale: spread 30 is not above half of 60", 60, 70, 90, 70, 70},
        {"dark: spread 30 is above half of 59", 59, 70, 89, 70, 89},
        {"dark blue: spread above half the darkest", 90, 40, 30, 40, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src(32, 32, 24), plain, colour;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                setRgb(src, x, y, c.b, c.g, c.r);
        ASSERT_TRUE(ReduceWeightedMean(src, plain, 8, kChannelGreen));
        ASSERT_TRUE(ReduceColourAware(src, colour, 8, kChannelGreen));
        EXPECT_EQ(px8(plain, 1, 1), c.plain);
        EXPECT_EQ(px8(colour, 1, 1), c.colourAware);
    }
}

TEST(FrameReducersTest, FiveColourfulSamplesSwitchToTheMaxima) {
    // Grey 100 around the sampling point (12, 12) of output (1, 1); red pixels (green 0) on some taps.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> red;
        int expected;
    };
    // The count of colourful taps decides, not their weight. Four red taps leave the green mean,
    // 2800 / 44 = 63; with the fifth, all thirteen taps use their largest channel, 6800 / 44 =
    // 154, where the green mean would have been 45.
    const Case cases[] = {
        // Four axis neighbours: green mean (8 + 12 + 8) x 100 / 44.
        {"four colourful", {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}, (28 * 100) / 44},
        // And the centre: the maxima, 200 on the five, 100 elsewhere.
        {"five colourful", {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}, (24 * 200 + 20 * 100) / 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src(24, 24, 24), out;
        src.Set(100);
        for (auto [dx, dy] : c.red)
            setRgb(src, 12 + dx, 12 + dy, 0, 0, 200);
        ASSERT_TRUE(ReduceColourAware(src, out, 8, kChannelGreen));
        EXPECT_EQ(px8(out, 1, 1), c.expected);
    }
}

TEST(FrameReducersTest, BadInputLeavesTheOutput) {
    // The output starts with a size and grey of its own, so a refused call that resized, cleared
    // or wrote to it would differ from the copy.
    CImage out(5, 5, 8);
    out.Set(77);
    const CImage keep(out);
    struct Case {
        const char* name;
        int w, h, bits, factor, channel;
    };
    const Case cases[] = {
        {"16-bit", 64, 64, 16, 8, kChannelGreen},        {"1-bit", 64, 64, 1, 8, kChannelGreen},
        {"32-bit", 64, 64, 32, 8, kChannelGreen},        {"factor 0", 64, 64, 24, 0, kChannelGreen},
        {"under one pixel", 3, 3, 24, 8, kChannelGreen}, {"channel 3", 64, 64, 24, 8, 3},
        {"empty", 0, 0, 24, 8, kChannelGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty row uses a default-constructed image. For the 3 x 3 row the rounded size is (3
        // + 4) / 8 = 0, so there is no output pixel to compute.
        CImage src = c.w ? CImage(c.w, c.h, c.bits) : CImage();
        EXPECT_FALSE(ReduceWeightedMean(src, out, c.factor, c.channel));
        EXPECT_FALSE(ReduceColourAware(src, out, c.factor, c.channel));
        EXPECT_TRUE(samePixels(out, keep));
    }
}

TEST(FrameReducersTest, SmallImagesSampleInsideThemselves) {
    // 4 x 4 and 5 x 9 sources put sampling taps past their edges; those are read at the edge.
    for (auto [w, h] : {std::pair{4, 4}, std::pair{5, 9}, std::pair{13, 6}}) {
        // By the reference's formula the 4 x 4 source is sampled at (2, 2), whose taps reach
        // column and row 4, one past the last. With a uniform 90, any value from outside the image
        // would shift the mean.
        CImage src(w, h, 24), out;
        src.Set(90);
        ASSERT_TRUE(ReduceColourAware(src, out, 8, kChannelRed));
        EXPECT_EQ(px8(out, 0, 0), 90);
    }
}

// A card colour over the whole image, with a yellow block over yellowShare of it.
CImage cardImage(int b, int g, int r, double yellowShare) {
    CImage img(400, 256, 24);
    // The share is cut to whole rows from the top: 0.1 gives 25 of the 256 rows, and 0.0 leaves no
    // yellow.
    const int yellowRows = static_cast<int>(256 * yellowShare);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 400; ++x) {
            if (y < yellowRows)
                setRgb(img, x, y, 20, 220, 230);
            else
                setRgb(img, x, y, b, g, r);
        }
    return img;
}

TEST(FrameReducersTest, ChannelAndReducerByDeviceAndCardColour) {
    const CImage red = cardImage(40, 30, 200, 0.0);
    const CImage redYellow = cardImage(40, 30, 200, 0.1);
    const CImage grey = cardImage(150, 150, 150, 0.0);
    struct Case {
        const char* name;
        const CImage* img;
        int device;
        bool trim, altMode;
        bool plain;
        int channel;
        bool red;
    };
    // A red card is reported only where the trim flag is set or altMode is on with device 3; the
    // first three rows use the same red image and expect false. Yellow on a red card changes the
    // channel from blue to green but not the red answer.
    const Case cases[] = {
        {"normal scanner: colour-aware green", &red, 0, false, false, false, kChannelGreen, false},
        {"camera scanner: plain green", &red, 1, false, false, true, kChannelGreen, false},
        {"double scanner: colour-aware red", &red, 4, false, false, false, kChannelRed, false},
        {"Tulk72 with altMode, red card: plain blue", &red, 3, false, true, true, kChannelBlue, true},
        {"trimmed crop, red card: plain blue", &red, 3, true, false, true, kChannelBlue, true},
        {"trimmed crop, red and yellow card: plain green", &redYellow, 3, true, false, true, kChannelGreen,
         true},
        {"trimmed crop, grey card: colour-aware green", &grey, 3, true, false, false, kChannelGreen, false},
        {"trim flag on another device", &red, 0, true, false, true, kChannelBlue, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFrameDetection det;
        det.m_device = c.device;
        det.m_trimCrop = c.trim;
        // The threshold is a global that a red card raises by 10, so each row starts again from
        // 35; otherwise the raise would carry over into the next row.
        g_nFrameEdgeThreshold = 35;
        CImage reduced, expected;
        bool isRed = false;
        ASSERT_TRUE(det.MakeReducedImage(*c.img, reduced, c.altMode, isRed));
        EXPECT_EQ(isRed, c.red);
        EXPECT_EQ(g_nFrameEdgeThreshold, c.red ? 45 : 35);
        // The expected image comes from the reducers themselves, so this checks which reducer and
        // channel were picked; their arithmetic is covered by the tests above.
        if (c.plain)
            ReduceWeightedMean(*c.img, expected, 8, c.channel);
        else
            ReduceColourAware(*c.img, expected, 8, c.channel);
        EXPECT_TRUE(samePixels(reduced, expected));
    }
    // The last row is a red card and leaves 45 behind, which later tests in the same process would
    // inherit.
    g_nFrameEdgeThreshold = 35;
}

TEST(FrameReducersTest, PipelineReducesOnlyEightAndTwentyFourBits) {
    CFrameDetection det;
    // Starts as true so that the first refused call has to clear the flag itself.
    bool red = true;
    CImage out;
    for (int bits : {1, 16, 32}) {
        EXPECT_FALSE(det.MakeReducedImage(CImage(64, 64, bits), out, false, red));
        EXPECT_FALSE(red);
    }
    CImage grey(64, 64, 8);
    grey.Set(50);
    EXPECT_TRUE(det.MakeReducedImage(grey, out, true, red));
    EXPECT_EQ(px8(out, 3, 3), 50);
}

} // namespace
