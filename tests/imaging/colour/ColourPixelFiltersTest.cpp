// Colour-pixel filters: pages without colour left alone, each rule's colour painted with the paper
// around it, the shares and traces, the area clipping and background rows, the paper colour of the
// whole-image filter and the blend of the selected-class filter.
#include "QuindleColour.h"

#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "imaging/colour/ColourFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace colour_fixtures;

namespace {

constexpr Rgb kPaper{235, 230, 225};
constexpr Rgb kInk{20, 20, 25};

// A 60 x 40 page of paper with a black text block at (5..14, 5..14) and a block of colour c at
// (30..39, 20..29).
CImage page(Rgb c) {
    CImage img = plain(60, 40, kPaper);
    fillRgb(img, 5, 5, 14, 14, kInk);
    fillRgb(img, 30, 20, 39, 29, c);
    return img;
}

bool same(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

struct WholeFilter {
    const char* name;
    std::function<float(CImage&)> run;
    Rgb colour; // one the member's rule matches
};

const std::vector<WholeFilter>& wholeFilters() {
    static const std::vector<WholeFilter> filters = {
        {"green", Filter_Green_Pixels, {40, 160, 50}},
        {"brown", Filter_Brown_Pixels, {170, 120, 40}},
        {"dark brown", Filter_DarkBrown_Pixels, {120, 100, 60}},
        {"cyan", Filter_Cyan_Pixels, {60, 180, 185}},
        {"dark cyan", Filter_DarkCyan_Pixels, {100, 200, 150}},
        {"blue", Filter_Blue_Pixels, {40, 60, 200}},
        {"yellow",
         [](CImage& i) {
             Filter_Yellow_Pixels(i);
             return 0.0f;
         },
         {220, 215, 60}},
        {"coloured",
         [](CImage& i) {
             Filter_Colored_Pixels(i);
             return 0.0f;
         },
         {40, 60, 200}},
    };
    return filters;
}

struct AreaFilter {
    const char* name;
    void (*run)(CImage&, tagRECT);
    Rgb colour;
};

const AreaFilter kAreaFilters[] = {
    {"black", Filter_Black_Pixels_Aoi, {90, 95, 100}},
    {"red", Filter_Red_Pixels_Aoi, {200, 40, 40}},
    {"red by class", Filter_Red_Pixels_Aoi_Tulk, {220, 20, 20}},
    {"green", Filter_Green_Pixels_Aoi, {40, 160, 50}},
    {"blue", Filter_Blue_Pixels_Aoi, {40, 60, 200}},
    {"yellow", Filter_Yellow_Pixels_Aoi, {220, 215, 60}},
};

} // namespace

TEST(ColourPixelFiltersTest, PagesWithoutColourAreLeftUnchanged) {
    // Paper, black text and a grey block: nothing coloured for any filter.
    const CImage original = page({128, 128, 128});
    for (const WholeFilter& f : wholeFilters()) {
        SCOPED_TRACE(f.name);
        CImage img(original);
        EXPECT_EQ(f.run(img), 0.0f);
        EXPECT_TRUE(fixtures::samePixels(img, original));
    }
    for (const AreaFilter& f : kAreaFilters) {
        if (std::string(f.name) == "black")
            continue; // the black filter is the one that takes greys
        SCOPED_TRACE(f.name);
        CImage img(original);
        f.run(img, {0, 0, 60, 40});
        EXPECT_TRUE(fixtures::samePixels(img, original));
    }
}

TEST(ColourPixelFiltersTest, WholeImageFiltersPaintTheirColourWithThePaper) {
    for (const WholeFilter& f : wholeFilters()) {
        SCOPED_TRACE(f.name);
        CImage img = page(f.colour);
        const float share = f.run(img);
        for (int y = 20; y <= 29; ++y)
            for (int x = 30; x <= 39; ++x)
                ASSERT_FALSE(same(rgbAt(img, x, y), f.colour)) << x << "," << y;
        // The block's middle lies too far from the paper for its window, whose maxima have by then been
        // raised by the pixels replaced before it: every replaced pixel ends at the paper colour here.
        if (std::string(f.name) != "coloured") {
            EXPECT_TRUE(same(rgbAt(img, 35, 25), kPaper));
        }
        EXPECT_TRUE(same(rgbAt(img, 10, 10), kInk)); // the black text stays
        EXPECT_TRUE(same(rgbAt(img, 50, 5), kPaper));
        if (share != 0.0f) {
            EXPECT_NEAR(share, 100.0f * 100 / (60 * 40), 1e-3f);
        }
    }
}

TEST(ColourPixelFiltersTest, WholeImageFiltersTraceTheirShare) {
    struct Case {
        const char* name;
        float (*run)(CImage&);
        Rgb colour;
        const char* message;
    };
    const Case cases[] = {
        {"green", Filter_Green_Pixels, {40, 160, 50}, "Green Filter Precents =    4.2\n"},
        {"dark brown shares the brown message",
         Filter_DarkBrown_Pixels,
         {120, 100, 60},
         "Brown Filter Precents =    4.2\n"},
        {"dark cyan", Filter_DarkCyan_Pixels, {100, 200, 150}, "Dark Cyan Filter Precents =    4.2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = plain(60, 40, kPaper);
        fillRgb(img, 30, 20, 39, 29, c.colour); // 100 of 2400 pixels
        TraceCapture trace;
        c.run(img);
        EXPECT_TRUE(trace.contains(c.message)) << trace.text();
        EXPECT_TRUE(trace.contains("Time ")) << trace.text();
    }
}

// The window of a matching pixel: columns x - 5 .. x + 4 without the last column, every second row.
TEST(ColourPixelFiltersTest, WholeImageWindowStopsBeforeTheLastColumn) {
    CImage img = plain(20, 9, {200, 200, 200});
    fillRgb(img, 19, 0, 19, 8, {255, 255, 255}); // a bright last column, never read
    fillRgb(img, 0, 0, 0, 8, {240, 240, 240});   // a brighter first column, read from column 4 leftwards
    setRgb(img, 19, 4, {40, 160, 50});
    setRgb(img, 4, 4, {40, 160, 50});
    setRgb(img, 10, 4, {40, 160, 50});
    Filter_Green_Pixels(img);
    EXPECT_TRUE(same(rgbAt(img, 19, 4), {200, 200, 200}));
    EXPECT_TRUE(same(rgbAt(img, 4, 4), {240, 240, 240}));
    EXPECT_TRUE(same(rgbAt(img, 10, 4), {200, 200, 200}));
}

TEST(ColourPixelFiltersTest, AreaFiltersReplaceInsideTheClippedAreaOnly) {
    for (const AreaFilter& f : kAreaFilters) {
        SCOPED_TRACE(f.name);
        CImage img = plain(60, 40, kPaper);
        fillRgb(img, 0, 0, 59, 39, kPaper);
        fillRgb(img, 10, 10, 49, 29, f.colour); // the colour reaches beyond the area
        const CImage before(img);
        // The area reaches outside the image at the top; its right column is 45.
        f.run(img, {20, -5, 45, 25});
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const bool inside = x >= 20 && x < 45 && y <= 25;
                const Rgb was = rgbAt(before, x, y), now = rgbAt(img, x, y);
                if (inside && same(was, f.colour))
                    ASSERT_TRUE(same(now, kPaper)) << x << "," << y;
                else
                    ASSERT_TRUE(same(now, was)) << x << "," << y;
            }
    }
}

// An area of few rows has no inner rows for the background of the filters that read only those: it must
// still be painted with the paper, not with black. (Green and blue read all rows of a column.)
TEST(ColourPixelFiltersTest, ShortAreasStillTakeThePaper) {
    for (const AreaFilter& f : kAreaFilters) {
        if (std::string(f.name) == "green" || std::string(f.name) == "blue")
            continue;
        SCOPED_TRACE(f.name);
        for (const int rowsHigh : {1, 3, 6}) {
            CImage img = plain(40, 20, kPaper);
            fillRgb(img, 14, 8, 16, 8 + rowsHigh - 1, f.colour);
            f.run(img, {5, 8, 30, 8 + rowsHigh - 1});
            EXPECT_TRUE(same(rgbAt(img, 15, 8), kPaper)) << rowsHigh << " rows";
        }
    }
}

TEST(ColourPixelFiltersTest, FiltersRefuseOtherDepthsAndEmptyAreas) {
    for (const WholeFilter& f : wholeFilters()) {
        SCOPED_TRACE(f.name);
        for (const int bits : {1, 8}) {
            const CImage original = fixtures::noise(17, 9, bits, 5);
            CImage img(original);
            EXPECT_EQ(f.run(img), 0.0f);
            EXPECT_TRUE(fixtures::samePixels(img, original));
        }
        CImage empty;
        EXPECT_EQ(f.run(empty), 0.0f);
    }
    int classes[] = {eRED};
    for (const AreaFilter& f : kAreaFilters) {
        SCOPED_TRACE(f.name);
        const CImage grey = fixtures::noise(17, 9, 8, 5);
        CImage img(grey);
        f.run(img, {0, 0, 16, 8});
        EXPECT_TRUE(fixtures::samePixels(img, grey));
        const CImage colour = page(f.colour);
        for (const RECT r : {RECT{30, 0, 20, 39}, RECT{30, 30, 40, 10}, RECT{100, 0, 120, 39},
                             RECT{-30, -30, -10, -10}, RECT{30, 20, 30, 29}}) {
            CImage c(colour);
            f.run(c, r);
            EXPECT_TRUE(fixtures::samePixels(c, colour)) << r.left << "," << r.top << "," << r.right;
        }
    }
    CImage c = page({220, 20, 20});
    const CImage before(c);
    Filter_SelectedColors_Aoi(c, {0, 0, 59, 39}, nullptr, 1);
    Filter_SelectedColors_Aoi(c, {0, 0, 59, 39}, classes, 0);
    Filter_SelectedColors_Aoi(c, {0, 30, 59, 10}, classes, 1);
    EXPECT_TRUE(fixtures::samePixels(c, before));
}

TEST(ColourPixelFiltersTest, ColouredPixelsTakeThePaperHills) {
    // Paper with a second, darker hill (grey text) in every channel, blue ink and brown-black ink.
    CImage img = plain(80, 40, kPaper);
    fillRgb(img, 0, 0, 79, 9, {90, 90, 90});
    fillRgb(img, 10, 20, 19, 29, {40, 60, 200});  // blue: replaced
    fillRgb(img, 30, 20, 39, 29, {70, 50, 30});   // dark warm ink: kept
    fillRgb(img, 50, 20, 59, 29, {200, 150, 60}); // light brown: replaced
    Filter_Colored_Pixels(img);
    const Rgb blue = rgbAt(img, 15, 25), brown = rgbAt(img, 55, 25);
    EXPECT_TRUE(same(blue, brown));
    EXPECT_NEAR(blue.r, kPaper.r, 3);
    EXPECT_NEAR(blue.g, kPaper.g, 3);
    EXPECT_NEAR(blue.b, kPaper.b, 3);
    EXPECT_TRUE(same(rgbAt(img, 35, 25), {70, 50, 30}));
    EXPECT_TRUE(same(rgbAt(img, 5, 5), {90, 90, 90}));

    // One hill per channel: the paper colour is 250.
    CImage single = plain(30, 30, kPaper);
    setRgb(single, 3, 3, {40, 60, 200});
    Filter_Colored_Pixels(single);
    EXPECT_TRUE(same(rgbAt(single, 3, 3), {250, 250, 250}));
}

TEST(ColourPixelFiltersTest, SelectedClassesTakeTheBlendAboveAndBelow) {
    // A red rule across a page that is darker above it than below it.
    CImage img = plain(30, 40, {200, 200, 200});
    fillRgb(img, 0, 20, 29, 39, {240, 240, 240});
    fillRgb(img, 0, 18, 29, 19, {220, 20, 20});
    fillRgb(img, 0, 1, 29, 2, {220, 20, 20}); // a second rule too near the top to search upward
    int classes[] = {eRED, eLIGHTRED, eDARKRED};
    Filter_SelectedColors_Aoi(img, {0, 0, 29, 39}, classes, 3);
    // Row 18: the pixel above at distance 3, below (row 21) at distance 3: the plain mean.
    EXPECT_TRUE(same(rgbAt(img, 5, 18), {220, 220, 220}));
    // Row 19: above (row 16, d = 3; row 18 now grey but is 1 away and not examined), below row 22, d = 3.
    EXPECT_TRUE(same(rgbAt(img, 5, 19), {220, 220, 220}));
    EXPECT_TRUE(same(rgbAt(img, 5, 1), {220, 20, 20}));
    EXPECT_TRUE(same(rgbAt(img, 5, 2), {220, 20, 20}));
    // The right column of the area is not changed.
    EXPECT_TRUE(same(rgbAt(img, 29, 18), {220, 20, 20}));
}
