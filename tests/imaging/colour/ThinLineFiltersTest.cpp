// Thin-line filters: one-pixel lines across a white image are repaired from their neighbours across the
// line, while isolated pixels, short segments and short runs stay; other depths are left alone.
#include "QuindleColour.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fixtures;

namespace {

// Number of pixels below 128 in the inclusive window.
int darkIn(const CImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += px8(img, x, y) < 128;
    return n;
}

} // namespace

TEST(FilterHVPixelsTest, LongLinesAreRepairedShortOnesAndDotsStay) {
    const int W = 60, H = 50;
    // A horizontal line on row 20, a vertical one on column 40 from row 25 down, a single dot, and an
    // 8-pixel horizontal segment (window of 10 columns: at most 8 marks per row, not enough).
    CImage img = gray(W, H, [](int x, int y) {
        if (y == 20 || (x == 40 && y >= 25))
            return 20;
        if ((x == 15 && y == 35) || (y == 30 && x >= 10 && x < 18))
            return 20;
        return 250;
    });
    Filter_HV_pixels(img);
    // Inside the repaired frame (8 from each edge) the long lines become the mean of their sides.
    for (int x = 8; x <= W - 9; ++x) {
        if (x == 40)
            continue;
        EXPECT_EQ(px8(img, x, 20), 250) << "x " << x;
    }
    // The vertical line starts on row 25: a window of rows y - 5 .. y + 4 holds more than 8 of its
    // pixels from row 29 on, so its first four pixels stay.
    for (int y = 25; y <= H - 9; ++y)
        EXPECT_EQ(px8(img, 40, y), y >= 29 ? 250 : 20) << "y " << y;
    // Outside it they are kept.
    EXPECT_EQ(px8(img, 3, 20), 20);
    EXPECT_EQ(px8(img, 40, H - 3), 20);
    EXPECT_EQ(px8(img, 15, 35), 20);
    EXPECT_EQ(darkIn(img, 10, 30, 17, 30), 8);
}

TEST(FilterHVPixelsTest, LowContrastAndOtherDepthsAreLeftAlone) {
    CImage faint = gray(40, 40, [](int, int y) { return y == 20 ? 215 : 250; }); // 35 darker: no line
    CImage colour(40, 40, 24);
    CImage tiny = constant(2, 2, 0);
    CImage empty;
    for (CImage* img : {&faint, &colour, &tiny, &empty}) {
        const CImage before = *img;
        Filter_HV_pixels(*img);
        EXPECT_TRUE(samePixels(*img, before));
    }
}

TEST(FilterHThinLinesTest, NeedsFiveMarkedPixelsSideBySide) {
    struct Case {
        const char* name;
        int runLength;
        int repaired; // pixels of the run that become light
    };
    const Case cases[] = {{"four", 4, 0}, {"five", 5, 1}, {"twelve", 12, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img =
            gray(30, 12, [&](int x, int y) { return y == 5 && x >= 5 && x < 5 + c.runLength ? 30 : 240; });
        Filter_H_thinLines(img);
        int light = 0;
        for (int x = 5; x < 5 + c.runLength; ++x)
            light += px8(img, x, 5) == 240;
        EXPECT_EQ(light, c.repaired);
        EXPECT_EQ(darkIn(img, 0, 0, 29, 11), c.runLength - c.repaired);
    }
}

TEST(FilterHThinLinesTest, OnlyTheLowerEdgeOfAThickBarIsMarked) {
    // A bar of rows 4..7: only row 7 has light rows below it; the rows above it stay dark.
    CImage img = gray(30, 14, [](int x, int y) { return y >= 4 && y <= 7 && x >= 3 && x < 27 ? 30 : 240; });
    Filter_H_thinLines(img);
    EXPECT_EQ(px8(img, 15, 6), 30);
    EXPECT_EQ(px8(img, 15, 7), (30 + 240) / 2); // from the rows two above (bar) and two below (paper)
    CImage colour(30, 14, 24);
    const CImage before = colour;
    Filter_H_thinLines(colour);
    EXPECT_TRUE(samePixels(colour, before));
}
