// Line removal: a thin vertical rule across a drawn field found in the bands above and below it and
// repainted except where text crosses it, the cases that leave the image alone, and a horizontal line
// across a field mask measured and erased around the strokes that cross it.
#include "QuindleColour.h"

#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "imaging/colour/ColourFixtures.h"

#include <gtest/gtest.h>

using namespace colour_fixtures;

namespace {

constexpr Rgb kPaper{235, 230, 225};
constexpr Rgb kRule{150, 150, 220};
constexpr Rgb kText{10, 10, 10};

bool same(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// An 80 x 60 card with a one-pixel rule at column 40 from row 0 down to the last row, and a text block
// crossing it at rows 28..32 inside the field (20, 20) .. (60, 40).
CImage ruledCard() {
    CImage img = plain(80, 60, kPaper);
    fillRgb(img, 40, 0, 40, 59, kRule);
    fillRgb(img, 35, 28, 45, 32, kText);
    return img;
}

constexpr RECT kField{20, 20, 60, 40};
constexpr int kLinePos = 40 - (20 - 2); // from the left edge of the widened area

} // namespace

TEST(LineRemovalTest, VerticalRuleIsRepaintedAroundTheText) {
    CImage img = ruledCard();
    TraceCapture trace;
    Remove_Vertical_Line_Aoi(img, kField, kLinePos);
    EXPECT_TRUE(trace.contains("TopLinePos\t= 40 [150,150,220] , BotLinePos = 40 [150,150,220]\n"))
        << trace.text();
    // The widened field is rows 18..42; the strip is repainted from row 16 to row 43.
    for (int y = 0; y < 60; ++y) {
        const Rgb c = rgbAt(img, 40, y);
        if (y >= 28 && y <= 32)
            EXPECT_TRUE(same(c, kText)) << y;
        else if (y >= 16 && y <= 43)
            EXPECT_TRUE(same(c, kPaper)) << y;
        else
            EXPECT_TRUE(same(c, kRule)) << y;
    }
    EXPECT_TRUE(same(rgbAt(img, 36, 30), kText));
    EXPECT_TRUE(same(rgbAt(img, 50, 30), kPaper));
}

TEST(LineRemovalTest, VerticalRuleLeftAloneWhenNotFoundOrUnsafe) {
    struct Case {
        const char* name;
        std::function<void(CImage&)> draw;
        RECT field;
        int linePos;
    };
    const Case cases[] = {
        {"rule only above the field", [](CImage& i) { fillRgb(i, 40, 30, 40, 59, kPaper); }, kField,
         kLinePos},
        {"rule below moved by 4 columns",
         [](CImage& i) {
             fillRgb(i, 40, 30, 40, 59, kPaper);
             fillRgb(i, 44, 30, 44, 59, kRule);
         },
         kField, kLinePos},
        {"rule seen in 3 rows below",
         [](CImage& i) {
             fillRgb(i, 40, 42, 40, 59, kPaper);
             fillRgb(i, 40, 41, 40, 43, kRule);
         },
         kField, kLinePos},
        {"expected column far from the rule", [](CImage&) {}, kField, kLinePos + 30},
        {"area beside the image", [](CImage&) {}, RECT{90, 20, 120, 40}, 5},
        {"area without columns", [](CImage&) {}, RECT{40, 20, 35, 40}, 0},
        {"area without rows", [](CImage&) {}, RECT{20, 50, 60, 30}, kLinePos},
        {"rule at the image's side",
         [](CImage& i) {
             fillRgb(i, 40, 0, 40, 59, kPaper);
             fillRgb(i, 3, 0, 3, 59, kRule);
         },
         RECT{0, 20, 30, 40}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = ruledCard();
        c.draw(img);
        const CImage before(img);
        TraceCapture trace;
        Remove_Vertical_Line_Aoi(img, c.field, c.linePos);
        EXPECT_TRUE(fixtures::samePixels(img, before));
        EXPECT_EQ(trace.text().find("TopLinePos"), std::string::npos);
    }
    // Other depths, and images too low for the bands above and below.
    const CImage grey = fixtures::noise(80, 60, 8, 2);
    CImage g(grey);
    Remove_Vertical_Line_Aoi(g, kField, kLinePos);
    EXPECT_TRUE(fixtures::samePixels(g, grey));
    CImage low = plain(80, 20, kPaper);
    fillRgb(low, 40, 0, 40, 19, kRule);
    const CImage lowBefore(low);
    Remove_Vertical_Line_Aoi(low, {20, 0, 60, 19}, kLinePos);
    EXPECT_TRUE(fixtures::samePixels(low, lowBefore));
}

// The area's top is raised to 10 and its bottom lowered to height - 11: the bands stay in the image.
TEST(LineRemovalTest, VerticalRuleOfAFieldFillingTheCard) {
    CImage img = ruledCard();
    Remove_Vertical_Line_Aoi(img, {20, 0, 60, 59}, kLinePos);
    EXPECT_TRUE(same(rgbAt(img, 40, 25), kPaper));
    EXPECT_TRUE(same(rgbAt(img, 40, 30), kText));
    EXPECT_TRUE(same(rgbAt(img, 40, 0), kRule));
    EXPECT_TRUE(same(rgbAt(img, 40, 59), kRule));
}

namespace {

// A 100 x 30 field mask (background 250, ink 0): four letters of 6 x 16 pixels at rows 5..20 and a line
// across the whole field at rows 14 and 15.
CImage ruledMask(bool withLine) {
    CImage mask = fixtures::constant(100, 30, 250);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 30; ++y) {
            const bool letter = y >= 5 && y <= 20 && x % 25 >= 10 && x % 25 < 16;
            const bool line = withLine && (y == 14 || y == 15);
            if (letter || line)
                fixtures::px8(mask, x, y) = 0;
        }
    return mask;
}

} // namespace

// The horizontal line of a mask is measured (the ink of the 32 rows around the row) and nothing is
// removed: a full-width rule crossing letters, the rule given by a row 15 or 17 rows away, masks without a
// rule and other depths all come back unchanged.
TEST(LineRemovalTest, HorizontalLineIsMeasuredAndEveryMaskLeftUnchanged) {
    struct Case {
        const char* name;
        CImage mask;
        int row;
    };
    CImage halfLine = ruledMask(false);
    for (int x = 0; x < 40; ++x)
        fixtures::px8(halfLine, x, 25) = 0; // under half the width
    CImage tall = fixtures::constant(100, 60, 250);
    for (int x = 0; x < 100; ++x)
        fixtures::px8(tall, x, 10) = 0;
    const Case cases[] = {
        {"rule across letters", ruledMask(true), 12},
        {"rule 15 rows above the row", ruledMask(true), 29},
        {"rule 17 rows above the row", tall, 27},
        {"rule on the row", tall, 10},
        {"letters only", ruledMask(false), 12},
        {"a short rule", halfLine, 25},
        {"row far below the image", ruledMask(true), 100},
        {"row far above the image", ruledMask(true), -40},
        {"24-bit image", plain(100, 30, {0, 0, 0}), 12},
        {"1-bit image", CImage(100, 30, 1), 12},
        {"empty image", CImage(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage mask(c.mask);
        Remove_Horizontal_Line(mask, c.row);
        EXPECT_TRUE(fixtures::samePixels(mask, c.mask));
    }
}
