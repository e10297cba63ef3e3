// Ridge amplification: humps between dips in the profiles of colour images (each channel brightened by
// its own product), and raising of bright one-pixel lines to their brighter neighbours five columns
// away, with the depths, rectangles and marks each form accepts.
#include "QuindleBinarise.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fixtures;

namespace {

struct Rgb {
    int b, g, r;
};

CImage colour(int w, int h, const std::function<Rgb(int, int)>& f) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = f(x, y);
            px24(img, x, y, 0) = static_cast<BYTE>(c.b);
            px24(img, x, y, 1) = static_cast<BYTE>(c.g);
            px24(img, x, y, 2) = static_cast<BYTE>(c.r);
        }
    return img;
}

// A profile across a thin bright line: paper, a dark dip, the line, a dark dip, paper. Distances count
// from the line's first sample; the line may differ per channel (blue, green + spread, red + 2 spread).
Rgb acrossLine(int d, int lineWidth, int paper = 150, int dip = 60, int line = 100, int spread = 10) {
    if (d == -1 || d == lineWidth)
        return {dip, dip, dip};
    if (d >= 0 && d < lineWidth)
        return {line, line + spread, line + 2 * spread};
    return {paper, paper, paper};
}

} // namespace

TEST(RidgeAmplifyTest, ProfileHumpsAreBrightenedPerChannel) {
    // A vertical line at column 15, rows 3..16, found in the row profiles; a horizontal one at row 7,
    // columns 3..16, found in the column profiles.
    const CImage vertical = colour(30, 20, [](int x, int y) {
        return y >= 3 && y <= 16 ? acrossLine(x - 15, 1) : Rgb{150, 150, 150};
    });
    const CImage horizontal = colour(20, 30, [](int x, int y) {
        return x >= 3 && x <= 16 ? acrossLine(y - 7, 1) : Rgb{150, 150, 150};
    });
    struct Case {
        const char* name;
        const CImage& src;
        std::function<void(CImage&, RECT)> op;
        std::function<bool(int, int)> onLine;
    };
    const Case cases[] = {
        {"rows", vertical, [](CImage& i, RECT r) { fnQuindle_Amplify_Vertical_Ridges(i, r, 0); },
         [](int x, int y) { return x == 15 && y >= 3 && y <= 16; }},
        {"columns", horizontal, [](CImage& i, RECT r) { fnQuindle_Amplify_Horizontal_Ridges(i, r, 0); },
         [](int x, int y) { return y == 7 && x >= 3 && x <= 16; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(c.src);
        c.op(img, RECT{0, 0, c.src.GetWidth() - 1, c.src.GetHeight() - 1});
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const int v = px24(c.src, x, y, ch);
                    // 100, 110, 120 times 1.4: every channel by its own product.
                    const int want = c.onLine(x, y) ? static_cast<int>(v * 1.4) : v;
                    ASSERT_EQ(px24(img, x, y, ch), want) << x << "," << y << " channel " << ch;
                }
        // A rectangle reaching outside the image is clipped to it.
        CImage clipped(c.src);
        c.op(clipped, RECT{-40, -40, 400, 400});
        EXPECT_TRUE(samePixels(clipped, img));
    }
}

TEST(RidgeAmplifyTest, ProfileHumpsThatDoNotQualify) {
    struct Case {
        const char* name;
        int lineWidth, paper, dip, line, spread, firstRow, lastRow;
        RECT rect;
        bool changed;
    };
    const Case cases[] = {
        {"reference: a hump 8 wide, dips 9 samples apart", 8, 150, 60, 100, 10, 3, 16, {0, 0, 39, 19}, true},
        {"dips 10 samples apart", 9, 150, 60, 100, 10, 3, 16, {0, 0, 39, 19}, false},
        {"dips at 160 on bright paper", 1, 250, 160, 200, 10, 3, 16, {0, 0, 39, 19}, true},
        {"dips at 161 on bright paper", 1, 250, 161, 200, 10, 3, 16, {0, 0, 39, 19}, false},
        {"a hump 8 above its dips", 1, 150, 60, 68, 0, 3, 16, {0, 0, 39, 19}, true},
        {"a hump 7 above its dips", 1, 150, 60, 67, 0, 3, 16, {0, 0, 39, 19}, false},
        {"marks of two rows are dropped", 1, 150, 60, 100, 10, 3, 4, {0, 0, 39, 19}, false},
        {"marks of three rows stay", 1, 150, 60, 100, 10, 3, 5, {0, 0, 39, 19}, true},
        {"the rectangle leaves the line out", 1, 150, 60, 100, 10, 3, 16, {0, 0, 14, 19}, false},
        {"an inverted rectangle", 1, 150, 60, 100, 10, 3, 16, {20, 0, 10, 19}, false},
        {"a rectangle outside the image", 1, 150, 60, 100, 10, 3, 16, {50, 30, 60, 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage src = colour(40, 20, [&](int x, int y) {
            if (y < c.firstRow || y > c.lastRow)
                return Rgb{c.paper, c.paper, c.paper};
            return acrossLine(x - 15, c.lineWidth, c.paper, c.dip, c.line, c.spread);
        });
        CImage img(src);
        fnQuindle_Amplify_Vertical_Ridges(img, c.rect, 0);
        EXPECT_EQ(!samePixels(img, src), c.changed);
    }

    // Other depths are left alone.
    CImage grey = gray(30, 20, [](int x, int) { return x == 15 ? 100 : x == 14 || x == 16 ? 60 : 150; });
    const CImage before(grey);
    fnQuindle_Amplify_Vertical_Ridges(grey, RECT{0, 0, 29, 19}, 0);
    fnQuindle_Amplify_Horizontal_Ridges(grey, RECT{0, 0, 29, 19}, 0);
    EXPECT_TRUE(samePixels(grey, before));
}

TEST(RidgeAmplifyTest, BrightLineRaisedButNotItsEnds) {
    // Paper 100; a one-pixel line at row 10 from column 8 to 31, 200 with a dimmer stretch (150) at
    // 18..20 and dim ends (150) at 8 and 31. Every line pixel is a ridge; the stretch has marks on both
    // sides and is raised to 200, the ends lack a marked neighbour on one side and stay.
    auto line = [](int x, int y) {
        if (y != 10 || x < 8 || x > 31)
            return 100;
        return x == 8 || x == 31 || (x >= 18 && x <= 20) ? 150 : 200;
    };
    const CImage src = gray(40, 20, line);
    CImage img(src);
    CImage mark = constant(40, 20, 77);
    fnQuindle_AmplifyRidges(img, mark, RECT{0, 0, 39, 20});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const int want = y == 10 && x >= 18 && x <= 20 ? 200 : line(x, y);
            ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
            // Marks: 255 on the line, 0 elsewhere inside the rectangle kept 5 from the edges, untouched
            // outside it.
            const bool inside = x >= 5 && x <= 35 && y >= 5 && y <= 15;
            const int wantMark = !inside ? 77 : y == 10 && x >= 8 && x <= 31 ? 255 : 0;
            ASSERT_EQ(px8(mark, x, y), wantMark) << x << "," << y;
        }

    // A mark image of another size is reallocated; the result is the same.
    CImage img2(src), fresh;
    fnQuindle_AmplifyRidges(img2, fresh, RECT{0, 0, 39, 20});
    EXPECT_EQ(fresh.GetWidth(), 40);
    EXPECT_EQ(fresh.GetBitCount(), 8);
    EXPECT_TRUE(samePixels(img2, img));

    // Marks the caller left beside the cleared area count as unmarked: the line's first pixel inside
    // the rectangle (column 5) has only caller marks to its left and is not raised.
    auto early = [](int x, int y) { return y != 10 || x > 20 ? 100 : x == 5 ? 150 : 200; };
    CImage img3 = gray(40, 20, early);
    CImage full = constant(40, 20, 255);
    fnQuindle_AmplifyRidges(img3, full, RECT{0, 0, 39, 20});
    EXPECT_EQ(px8(img3, 5, 10), 150);
}

TEST(RidgeAmplifyTest, NeighbourRaisingLeavesWhatItDoesNotTake) {
    // A 24-bit image into the 8-bit form, an 8-bit image into the colour form, images under 11 pixels:
    // nothing changes, not even the mark image.
    const CImage colourLine = colour(40, 20, [](int x, int y) {
        return y == 10 && x > 5 && x < 30 ? Rgb{200, 200, x == 18 ? 150 : 200} : Rgb{100, 100, 100};
    });
    CImage c(colourLine), mark = constant(5, 5, 9);
    fnQuindle_AmplifyRidges(c, mark, RECT{0, 0, 39, 19});
    EXPECT_TRUE(samePixels(c, colourLine));
    EXPECT_TRUE(samePixels(mark, constant(5, 5, 9)));

    bool all[3] = {true, true, true};
    const CImage greyLine =
        gray(40, 20, [](int x, int y) { return y == 10 && x > 5 && x < 30 ? (x == 18 ? 150 : 200) : 100; });
    CImage g(greyLine);
    fnQuindle_AmplifyRidges_4Color(g, RECT{0, 0, 39, 19}, all);
    EXPECT_TRUE(samePixels(g, greyLine));

    for (int size : {10, 6, 1}) {
        SCOPED_TRACE(size);
        const CImage small = gray(size, size, [](int x, int y) { return y == 5 && x % 3 ? 200 : 100; });
        CImage s(small), m;
        fnQuindle_AmplifyRidges(s, m, RECT{0, 0, size - 1, size});
        EXPECT_TRUE(samePixels(s, small));
    }

    // The colour form raises only the selected channels, with its stricter test.
    struct Case {
        const char* name;
        bool bands[3];
        int raisedChannel; // -1 none
    };
    const Case cases[] = {
        {"red selected", {false, false, true}, 2},
        {"blue and green selected", {true, true, false}, -1},
        {"all selected", {true, true, true}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CImage img(colourLine);
        bool bands[3] = {k.bands[0], k.bands[1], k.bands[2]};
        fnQuindle_AmplifyRidges_4Color(img, RECT{0, 0, 39, 19}, bands);
        for (int ch = 0; ch < 3; ++ch) {
            const int want = ch == k.raisedChannel ? 200 : px24(colourLine, 18, 10, ch);
            EXPECT_EQ(px24(img, 18, 10, ch), want) << ch;
        }
        // Only that pixel changes.
        px24(img, 18, 10, 2) = px24(colourLine, 18, 10, 2);
        EXPECT_TRUE(samePixels(img, colourLine));
    }
    CImage img(colourLine);
    fnQuindle_AmplifyRidges_4Color(img, RECT{0, 0, 39, 19}, nullptr);
    EXPECT_TRUE(samePixels(img, colourLine));

    // The stricter test: a line only 15 above the pixels three rows away is no ridge in the colour form.
    const CImage faint = colour(40, 20, [](int x, int y) {
        const int base = y == 7 || y == 13 ? 190 : 100;
        return y == 10 && x > 5 && x < 30 ? Rgb{0, 0, x == 18 ? 150 : 200} : Rgb{0, 0, base};
    });
    CImage f(faint);
    fnQuindle_AmplifyRidges_4Color(f, RECT{0, 0, 39, 19}, all);
    EXPECT_TRUE(samePixels(f, faint));
}
