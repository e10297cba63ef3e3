// Marking of minima zones: uniform images, dark lines of each orientation, the band vote, and images
// taller than wide, whose row-started diagonals must stay inside the image.
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include "QuindleThresholds.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// A dark line (grey 30, width pixels) on a bright ground (220), vertical at column at or horizontal at
// row at.
CImage line(int w, int h, bool vertical, int at, int width) {
    return gray(w, h, [=](int x, int y) {
        const int c = vertical ? x : y;
        return c >= at && c < at + width ? 30 : 220;
    });
}

} // namespace

TEST(MarkMinimaZonesTest, UniformImagesMarkNothing) {
    for (int g : {0, 40, 128, 220}) {
        SCOPED_TRACE(g);
        CImage src = constant(37, 29, g), dst;
        SCOPED_TRACE(::testing::Message() << "grey " << g);
        TraceCapture trace;
        fnQuindle_MarkMinimasZones(src, dst, 0);
        EXPECT_EQ(countValue(dst, 255), 37 * 29);
        EXPECT_TRUE(trace.contains("fnQuindle_MarkMinimasZones Time = "));
        fnQuindle_MarkMinimasZones_3(src, dst, 0);
        EXPECT_EQ(countValue(dst, 0), 37 * 29);
        // The flooded copy of a uniform page is one grey: its strip levels lie a bin apart and the page
        // is above its threshold, except a black one, whose darkest bin is clamped to bin 1 and lies
        // below it: all ink inside the frame.
        fnQuindle_MarkMinimasZones_2(src, dst, 0);
        EXPECT_EQ(countValue(dst, 255), g == 0 ? 37 * 29 - 26 * 18 : 37 * 29);
        EXPECT_EQ(countValue(dst, 1), g == 0 ? 26 * 18 : 0);
    }
}

TEST(MarkMinimaZonesTest, GradientFramedMinimaPerOrientation) {
    const int w = 60, h = 50;
    // A vertical line is confirmed along the rows (mark 1) at its middle column, a horizontal one along
    // the columns (mark 2) at its middle row; nothing else is marked.
    const struct {
        const char* name;
        bool vertical;
        int mark;
    } cases[] = {{"vertical", true, 1}, {"horizontal", false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = line(w, h, c.vertical, 25, 3), dst;
        fnQuindle_MarkMinimasZones(src, dst, 0);
        ASSERT_EQ(dst.GetBitCount(), 8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = px8(dst, x, y);
                const int across = c.vertical ? x : y, along = c.vertical ? y : x;
                if (across != 26) {
                    ASSERT_EQ(v, 255) << x << "," << y;
                } else if (along >= 4 && along < (c.vertical ? h : w) - 4) {
                    ASSERT_EQ(v, c.mark) << x << "," << y;
                }
            }
        const RGBQUAD red = dst.GetPaletteColor(1), magenta = dst.GetPaletteColor(4);
        EXPECT_EQ(red.rgbBlue, 0xFF); // 0xFF0000 as a COLORREF is blue
        EXPECT_EQ(magenta.rgbRed, 0xFF);
        EXPECT_EQ(magenta.rgbGreen, 0x00);
    }
    // A weak line (15 grey levels) has edges below the magnitude 20.
    CImage weak = gray(w, h, [](int x, int) { return x >= 25 && x < 28 ? 205 : 220; }), dst;
    fnQuindle_MarkMinimasZones(weak, dst, 0);
    EXPECT_EQ(countValue(dst, 255), w * h);
}

TEST(MarkMinimaZonesTest, BandVote) {
    const int w = 60, h = 50;
    // A vertical line in red only and a horizontal one in red and green.
    CImage src(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool v = x >= 25 && x < 28, hz = y >= 20 && y < 23;
            px24(src, x, y, 2) = v || hz ? 30 : 220;
            px24(src, x, y, 1) = hz ? 30 : 220;
            px24(src, x, y, 0) = 220;
        }
    const struct {
        const char* name;
        bool bands[3]; // red, green, blue
        bool verticalInk, horizontalInk;
    } cases[] = {{"red alone", {true, false, false}, true, true},
                 {"red and green", {true, true, false}, false, true},
                 {"green and blue", {false, true, true}, false, false},
                 {"none", {false, false, false}, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool bands[3] = {c.bands[0], c.bands[1], c.bands[2]};
        CImage dst;
        fnQuindle_MarkMinimasZonesCol(src, dst, bands, 0);
        ASSERT_EQ(dst.GetBitCount(), 8);
        EXPECT_EQ(px8(dst, 26, 10), c.verticalInk ? 0 : 255);
        EXPECT_EQ(px8(dst, 40, 21), c.horizontalInk ? 0 : 255);
        EXPECT_EQ(px8(dst, 40, 10), 255);
    }
    CImage grey = constant(10, 10, 5), dst = constant(3, 3, 7);
    bool bands[3] = {true, true, true};
    fnQuindle_MarkMinimasZonesCol(grey, dst, bands, 0);
    EXPECT_EQ(dst.GetWidth(), 3);
    fnQuindle_MarkMinimasZones(src, dst, 0); // a 24-bit image is not a grey image
    EXPECT_EQ(dst.GetWidth(), 3);
}

TEST(MarkMinimaZonesTest, DeepValleysFloodedAndThresholded) {
    // Wide and tall images; in the tall ones the diagonals that start on rows below the width run into
    // the right side.
    const struct { int w, h; } sizes[] = {{70, 40}, {24, 90}, {13, 60}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.w << " x " << s.h);
        CImage src = line(s.w, s.h, true, s.w / 2, 1), dst;
        fnQuindle_MarkMinimasZones_2(src, dst, 0);
        ASSERT_EQ(dst.GetWidth(), s.w);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const bool frame = x < 5 || y < 5 || x > s.w - 7 || y > s.h - 7;
                const int v = px8(dst, x, y);
                if (frame || x != s.w / 2)
                    ASSERT_EQ(v, 255) << x << "," << y;
                else
                    ASSERT_EQ(v, 1) << x << "," << y;
            }
    }
    CImage colour = noise(20, 20, 24, 1), dst;
    fnQuindle_MarkMinimasZones_2(colour, dst, 0);
    EXPECT_EQ(countValue(dst, 255), 400);
}

TEST(MarkMinimaZonesTest, MeanValleyDepthWhereMoreThanTwoValleysCentre) {
    // One-pixel dark lines every six columns (grey 30 on 220): each row and diagonal crossing them finds
    // valleys 190 deep centred on the lines (less where a short corner diagonal crosses a single line,
    // whose lone extreme has no depth).
    const struct { int w, h, bits; } cases[] = {{70, 40, 8}, {24, 90, 8}, {13, 60, 8}, {40, 30, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " at " << c.bits << " bits");
        CImage src = gray(c.w, c.h, [](int x, int) { return x % 6 == 3 ? 30 : 220; });
        if (c.bits == 24)
            src.DitherTo24Bit();
        CImage dst;
        TraceCapture trace;
        fnQuindle_MarkMinimasZones_3(src, dst, 0);
        EXPECT_TRUE(trace.contains("fnQuindle_MarkMinimasZones Time = "));
        ASSERT_EQ(dst.GetBitCount(), 8);
        int marked = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int v = px8(dst, x, y);
                if (x % 6 != 3) {
                    ASSERT_EQ(v, 0) << x << "," << y;
                } else {
                    ASSERT_LE(v, 190) << x << "," << y;
                    marked += v == 190;
                }
            }
        EXPECT_GT(marked, (c.w / 6) * c.h / 2);
    }
    // A single line gives every scan one extreme, which carries no depth: nothing accumulates.
    CImage single = line(40, 30, true, 20, 1), dst;
    fnQuindle_MarkMinimasZones_3(single, dst, 0);
    EXPECT_EQ(countValue(dst, 0), 40 * 30);

    CImage bits1(16, 16, 1);
    fnQuindle_MarkMinimasZones_3(bits1, dst, 0);
    EXPECT_EQ(countValue(dst, 0), 256);
}
