// Dot-printer stroke repair: dots joined into strokes at the dot spacing, far dots left alone, the
// choice between lines across background, and the plane-by-plane repair of colour images.
#include "imaging/binarise/DotPrinter.h"

#include "QuindleBinarise.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace fixtures;

namespace {

constexpr int kPaper = 220;

// A printed dot: darkest pixel 40 with its eight neighbours at 90.
void stampDot(CImage& img, int x, int y, int byteIndex = 0) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            img.GetPtrXY(x + dx, y + dy)[byteIndex] = (dx || dy) ? 90 : 40;
}

// The dots of an "L": a column at x = 20 from y = 10 to 40 and a row at y = 40 from x = 20 to 45, every
// 5 pixels.
std::vector<std::pair<int, int>> letterL(int ox = 0, int oy = 0) {
    std::vector<std::pair<int, int>> dots;
    for (int y = 10; y <= 40; y += 5)
        dots.push_back({20 + ox, y + oy});
    for (int x = 25; x <= 45; x += 5)
        dots.push_back({x + ox, 40 + oy});
    return dots;
}

PRINT_DOT at(int x, int y) {
    PRINT_DOT d{};
    d.x = x;
    d.y = y;
    return d;
}

} // namespace

TEST(DotPrinterTest, DottedLetterBecomesContinuousStrokes) {
    CImage img = constant(80, 70, kPaper);
    for (auto [x, y] : letterL())
        stampDot(img, x, y);
    // A lone dot 40 pixels from the letter: farther than four spacings, so it gets no line.
    stampDot(img, 70, 10);

    fnQuindle_DotPrinter(img, false);

    for (int y = 10; y <= 40; ++y)
        EXPECT_EQ(px8(img, 20, y), 0) << "column gap at y=" << y;
    for (int x = 20; x <= 45; ++x)
        EXPECT_EQ(px8(img, x, 40), 0) << "row gap at x=" << x;
    // Only the lone dot's own pixels remain dark around it; nothing leads away from it.
    EXPECT_EQ(px8(img, 70, 10), 40);
    for (int x = 50; x < 68; ++x)
        for (int y = 3; y < 30; ++y)
            ASSERT_EQ(px8(img, x, y), kPaper) << x << "," << y;
    // Paper beside the column stays paper: the lines to the dots two steps away cross background and
    // are not drawn next to the shorter ones.
    EXPECT_EQ(px8(img, 23, 20), kPaper);
    EXPECT_EQ(px8(img, 17, 20), kPaper);
}

TEST(DotPrinterTest, SpacingIsTheCommonestNearestDistance) {
    CImage img = constant(80, 70, kPaper);
    for (auto [x, y] : letterL())
        stampDot(img, x, y);
    stampDot(img, 70, 60);
    CDotPrinter printer(false);
    printer.DetectDots(img);
    printer.LinkDots();
    EXPECT_EQ(printer.Dots().size(), letterL().size() + 1);
    EXPECT_EQ(printer.Spacing(), 5);
    // Found column by column.
    for (size_t i = 1; i < printer.Dots().size(); ++i)
        EXPECT_LE(printer.Dots()[i - 1].x, printer.Dots()[i].x);
}

TEST(DotPrinterTest, PlaneWithoutDotsComesBackAsCopy) {
    struct Case {
        const char* name;
        CImage img;
    };
    std::vector<Case> cases;
    cases.push_back({"flat light", constant(40, 30, 200)});
    cases.push_back({"ramp, no isolated minimum", gray(40, 30, [](int x, int y) { return 100 + x + y; })});
    cases.push_back({"dark plateau", constant(40, 30, 60)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage original(c.img);
        fnQuindle_DotPrinter(c.img, false);
        EXPECT_TRUE(samePixels(c.img, original));
    }

    // In draw mode only 254 and 255 move, to 253.
    CImage img = gray(40, 30, [](int x, int y) { return 200 + (x + y) % 56; });
    const CImage original(img);
    fnQuindle_DotPrinter(img, true);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const int v = px8(original, x, y);
            ASSERT_EQ(px8(img, x, y), v >= 254 ? 253 : v) << x << "," << y;
        }
}

TEST(DotPrinterTest, DrawModeMarksEveryDot) {
    CImage img = constant(80, 70, kPaper);
    for (auto [x, y] : letterL())
        stampDot(img, x, y);
    fnQuindle_DotPrinter(img, true);
    for (auto [x, y] : letterL())
        EXPECT_EQ(px8(img, x, y), 254) << x << "," << y;
    EXPECT_EQ(px8(img, 20, 12), 0); // the strokes are drawn as well
    const RGBQUAD mark = img.GetPaletteColor(254), centre = img.GetPaletteColor(255);
    EXPECT_EQ(mark.rgbGreen, 0xFF);
    EXPECT_EQ(mark.rgbRed, 0);
    EXPECT_EQ(centre.rgbBlue, 0xFF);
}

TEST(DotPrinterTest, TouchingMinimaGiveOneDot) {
    CImage img = constant(30, 30, kPaper);
    stampDot(img, 10, 10);
    px8(img, 11, 10) = 40; // a second minimum of the same value right beside the first
    stampDot(img, 20, 20);
    px8(img, 21, 21) = 40; // and one diagonally beside
    CDotPrinter printer(false);
    printer.DetectDots(img);
    ASSERT_EQ(printer.Dots().size(), 2u);
    EXPECT_EQ(printer.Dots()[0].x, 10);
    EXPECT_EQ(printer.Dots()[1].x, 20);
}

TEST(DotPrinterTest, LinesAcrossBackgroundKeepOnlyTheClearerOne) {
    // P's nearest neighbour lies 5 to the right; its second (7 below) and third (8 to the left) both lie
    // across paper, the line to the second crossing fewer bright pixels.
    CImage img = constant(50, 50, kPaper);
    stampDot(img, 20, 20);
    stampDot(img, 25, 20);
    stampDot(img, 20, 27);
    stampDot(img, 12, 20);
    CDotPrinter printer(false);
    printer.Process(img);
    const PRINT_DOT* p = nullptr;
    for (const PRINT_DOT& d : printer.Dots())
        if (d.x == 20 && d.y == 20)
            p = &d;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(printer.Spacing(), 5);
    EXPECT_TRUE(p->Drawn[0]);
    EXPECT_TRUE(p->Drawn[1]);
    EXPECT_FALSE(p->Drawn[2]);
    EXPECT_EQ(printer.Dots()[static_cast<size_t>(p->Near[1])].y, 27);
    EXPECT_EQ(p->Dist[1], 7);
    EXPECT_EQ(p->Dist[2], 8);
}

TEST(DotPrinterTest, BrightPixelsCountedOnDigitalLines) {
    // Dark image with a bright band over columns 5..7.
    const CImage img = gray(20, 20, [](int x, int) { return x >= 5 && x <= 7 ? 200 : 50; });
    struct Case {
        const char* name;
        PRINT_DOT p, q;
        int expected;
    };
    const Case cases[] = {
        {"across the band", at(0, 3), at(12, 3), 3},
        {"across, reversed", at(12, 3), at(0, 3), 3},
        {"along the band", at(6, 0), at(6, 10), 11},
        {"along, reversed", at(6, 10), at(6, 0), 11},
        {"diagonal", at(0, 0), at(10, 10), 3},
        {"starting outside the image", at(-4, 3), at(6, 3), 2},
        {"ending outside the image", at(6, 15), at(6, 25), 5},
        {"one point", at(6, 6), at(6, 6), 1},
        {"one dark point", at(2, 6), at(2, 6), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountBrightOnLine(img, c.p, c.q), c.expected);
    }
}

TEST(DotPrinterTest, ColourImageIsRepairedBandByBand) {
    CImage img(80, 70, 24);
    img.Set(kPaper);
    for (auto [x, y] : letterL())
        stampDot(img, x, y, 2); // red band
    for (auto [x, y] : letterL(30, 20))
        stampDot(img, x, y, 0); // blue band, elsewhere
    fnQuindle_DotPrinter(img, false);
    for (int y = 10; y <= 40; ++y) {
        EXPECT_EQ(px24(img, 20, y, 2), 0) << y;
        EXPECT_EQ(px24(img, 20, y, 0), kPaper) << y;
        EXPECT_EQ(px24(img, 20, y, 1), kPaper) << y;
    }
    for (int y = 30; y <= 60; ++y) {
        EXPECT_EQ(px24(img, 50, y, 0), 0) << y;
        EXPECT_EQ(px24(img, 50, y, 2), kPaper) << y;
    }
}

TEST(DotPrinterTest, OtherDepthsAndEmptyImagesAreLeftAlone) {
    CImage wide = noise(30, 20, 16, 3), empty;
    const CImage wideCopy(wide);
    fnQuindle_DotPrinter(wide, true);
    fnQuindle_DotPrinter(empty, true);
    EXPECT_TRUE(samePixels(wide, wideCopy));
    EXPECT_EQ(empty.GetWidth(), 0);
    CImage tiny = constant(5, 5, 40); // too small for any dot
    const CImage tinyCopy(tiny);
    fnQuindle_DotPrinter(tiny, false);
    EXPECT_TRUE(samePixels(tiny, tinyCopy));
}

TEST(DotPrinterTest, NoiseIsRepairedWithoutLeavingTheImage) {
    // Many dots at every spacing, lines reaching the borders; the sanitizer build checks the accesses.
    CImage img = noise(61, 47, 24, 21);
    fnQuindle_DotPrinter(img, true);
    EXPECT_EQ(img.GetBitCount(), 24);
    EXPECT_EQ(img.GetWidth(), 61);
}
