// Dotted guide lines found and erased with their near misses kept, missing dots inside characters,
// comb-field ticks, the trailing asterisk and single dark pixels, on drawn fields.
#include "QuindleBinarise.h"

#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

struct Dot {
    int x, y, size; // top-left pixel and side of a square dot
};

// A 200 x 60 field of paper 250 with a text block (columns 20..34, rows 10..25) and the given dots.
CImage dottedField(const std::vector<Dot>& dots, int w = 200, int h = 60) {
    CImage img = gray(w, h, [](int x, int y) { return x >= 20 && x < 35 && y >= 10 && y < 26 ? 0 : 250; });
    for (const Dot& d : dots)
        for (int y = d.y; y < d.y + d.size; ++y)
            for (int x = d.x; x < d.x + d.size; ++x)
                px8(img, x, y) = 0;
    return img;
}

std::vector<Dot> dotRow(int n, int x0, int pitch, int y0, float slope = 0.0f, int size = 2) {
    std::vector<Dot> dots;
    for (int i = 0; i < n; ++i)
        dots.push_back({x0 + i * pitch, y0 + static_cast<int>(std::lround(slope * i * pitch)), size});
    return dots;
}

int countValue(const CImage& img, int v) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            n += px8(img, x, y) == v;
    return n;
}

} // namespace

TEST(ClearLinearDotsTest, TwelveEqualDotsOnALineAreErased) {
    const std::vector<Dot> dots = dotRow(12, 40, 12, 40);
    CImage img = dottedField(dots);
    TraceCapture trace;
    ClearLinearDots(img, 40);
    EXPECT_TRUE(trace.contains("dostAvRadius =    1.1\n"));
    // Every dot pixel is erased (253) but for the median dot's centre mark (201).
    int erased = 0;
    for (const Dot& d : dots)
        for (int y = d.y; y < d.y + d.size; ++y)
            for (int x = d.x; x < d.x + d.size; ++x)
                erased += px8(img, x, y) == 253 || px8(img, x, y) == 201;
    EXPECT_EQ(erased, 48);
    EXPECT_EQ(countValue(img, 201), 1);
    EXPECT_EQ(px8(img, 27, 17), 0); // the text block stays
}

TEST(ClearLinearDotsTest, NearMissesAreKept) {
    struct Case {
        const char* name;
        std::vector<Dot> dots;
    };
    std::vector<Dot> mixed = dotRow(12, 40, 12, 40);
    for (size_t i = 0; i < mixed.size(); i += 2)
        mixed[i].size = 4; // 16 against 4 pixels: a factor of 4
    const Case cases[] = {
        {"nine dots", dotRow(9, 40, 12, 40)},
        {"sloped 12 degrees", dotRow(12, 40, 12, 8, std::tan(12.0f * 3.14159265f / 180.0f))},
        {"sizes a factor 3 apart", mixed},
        {"shorter than a quarter of the width", dotRow(12, 60, 4, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = dottedField(c.dots);
        const CImage before = img;
        ClearLinearDots(img, 40);
        EXPECT_TRUE(samePixels(img, before));
    }
    // Sloped by 8 degrees the line is still found.
    CImage sloped = dottedField(dotRow(12, 40, 12, 10, std::tan(8.0f * 3.14159265f / 180.0f)));
    ClearLinearDots(sloped, 40);
    EXPECT_EQ(countValue(sloped, 201), 1);
}

TEST(ClearLinearDotsTest, MissingDotsAreErasedOnlyWhereTheyFaceTheBackground) {
    // Twelve dots at pitch 12 on rows 40..41; the seventh is missing: in the first field it is hidden
    // inside a character (a block around it), in the second a thin stroke ends on its place (the dot
    // faces the background below and beside it), in the third the stroke runs on through it.
    std::vector<Dot> dots = dotRow(12, 40, 12, 40);
    const Dot missing = dots[6];
    dots.erase(dots.begin() + 6);
    CImage inside = dottedField(dots);
    for (int y = missing.y - 8; y < missing.y + 9; ++y)
        for (int x = missing.x - 8; x < missing.x + 9; ++x)
            px8(inside, x, y) = 0;
    ClearLinearDots(inside, 40);
    for (int y = missing.y - 8; y < missing.y + 9; ++y)
        for (int x = missing.x - 8; x < missing.x + 9; ++x)
            ASSERT_LT(px8(inside, x, y), 128) << x << "," << y;

    // The expected place is the centre rounded up: column missing.x + 1, row missing.y + 1.
    for (const int strokeEnd : {missing.y + 1, 55}) {
        SCOPED_TRACE(strokeEnd);
        CImage stroke = dottedField(dots);
        for (int y = 28; y <= strokeEnd; ++y)
            px8(stroke, missing.x, y) = px8(stroke, missing.x + 1, y) = 0;
        ClearLinearDots(stroke, 40);
        const bool ends = strokeEnd == missing.y + 1;
        EXPECT_EQ(px8(stroke, missing.x + 1, missing.y + 1), ends ? 250 : 10);
        EXPECT_EQ(px8(stroke, missing.x, 29), 0); // the stroke beyond the ray radius stays
    }
}

TEST(ClearLinearDotsTest, SmallSizeLimitsAndOtherDepthsChangeNothing) {
    for (int maxSize : {1, 0, -5, 4}) {
        SCOPED_TRACE(maxSize);
        CImage img = dottedField(dotRow(12, 40, 12, 40));
        const CImage before = img;
        ClearLinearDots(img, maxSize); // 4: the 4-pixel dots are not below the limit
        EXPECT_TRUE(samePixels(img, before));
    }
    CImage colour(200, 60, 24);
    const CImage before = colour;
    ClearLinearDots(colour, 40);
    EXPECT_TRUE(samePixels(colour, before));
    // A limit far beyond the usual 160 needs longer rays than the usual table holds.
    CImage big = dottedField(dotRow(12, 10, 16, 30, 0.0f, 12), 220, 60);
    ClearLinearDots(big, 100000);
    EXPECT_EQ(countValue(big, 201), 1);
}

TEST(ClearBotLineTest, ErasesCombTicksAtTheCellBoundaries) {
    // Cells of 20 columns: a character in columns 4..17 of each cell (rows 4..17), ticks of two columns at
    // the cell boundaries (columns 20k - 1 and 20k) in rows 22..29. The boundaries are found where the
    // space runs begin, so the ticks lie within the erased width of them.
    auto field = [](bool ticks) {
        return gray(200, 30, [=](int x, int y) {
            const int c = x % 20;
            if (y >= 4 && y <= 17 && c >= 4 && c <= 17)
                return 0;
            if (ticks && y >= 22 && (c == 0 || c == 19) && x > 0 && x < 199)
                return 0;
            return 250;
        });
    };
    CImage img = field(true);
    fnQuindle_ClearBotLine(img);
    int ticksLeft = 0;
    for (int y = 22; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            ticksLeft += px8(img, x, y) < 128;
    EXPECT_EQ(ticksLeft, 0);
    for (int y = 4; y <= 17; ++y)
        EXPECT_EQ(px8(img, 30, y), 0);

    CImage blank = constant(200, 30, 250);
    CImage colour(200, 30, 24);
    CImage empty;
    for (CImage* i : {&blank, &colour, &empty}) {
        const CImage before = *i;
        fnQuindle_ClearBotLine(*i);
        EXPECT_TRUE(samePixels(*i, before));
    }
}

TEST(RemoveAsterixTest, ErasesOnlyTheRightmostWideBlackMark) {
    // Grey text (30, not exactly black) in columns 10..40; black marks as given, rows 2..17.
    auto field = [](int from, int to) {
        return gray(100, 20, [=](int x, int y) {
            if (y >= 2 && y < 18 && x >= from && x <= to)
                return 0;
            return x >= 10 && x <= 40 && y >= 5 && y < 15 ? 30 : 250;
        });
    };
    CImage wide = field(80, 87);
    fnQuindle_RemoveAsterix(wide);
    for (int x = 79; x <= 86; ++x)
        EXPECT_EQ(px8(wide, x, 10), 250) << x;
    EXPECT_EQ(px8(wide, 87, 10), 0); // the right column itself stays
    EXPECT_EQ(px8(wide, 20, 10), 30);

    CImage narrow = field(83, 87);
    const CImage before = narrow;
    fnQuindle_RemoveAsterix(narrow);
    EXPECT_TRUE(samePixels(narrow, before));

    CImage colour(100, 20, 24);
    const CImage colourBefore = colour;
    fnQuindle_RemoveAsterix(colour);
    EXPECT_TRUE(samePixels(colour, colourBefore));
}

TEST(RemoveBlackDotsTest, ReplacesIsolatedDarkPixelsOnly) {
    CImage img = constant(10, 10, 200);
    px8(img, 3, 3) = 0;                         // isolated
    px8(img, 6, 6) = px8(img, 7, 6) = 0;        // two touching pixels
    px8(img, 0, 5) = 0;                         // on the border
    px8(img, 4, 8) = 100, px8(img, 4, 7) = 210; // darker than its neighbours: up 210, others 200
    fnQuindle_RemoveBlackDots(img);
    EXPECT_EQ(px8(img, 3, 3), 200);
    EXPECT_EQ(px8(img, 6, 6), 0);
    EXPECT_EQ(px8(img, 7, 6), 0);
    EXPECT_EQ(px8(img, 0, 5), 0);
    EXPECT_EQ(px8(img, 4, 8), (210 + 200 + 200 + 200) / 4);
    CImage colour(10, 10, 24);
    const CImage before = colour;
    fnQuindle_RemoveBlackDots(colour);
    EXPECT_TRUE(samePixels(colour, before));
}
