// Photo-box marks on grey images: the runs of a scan line (short runs joined, the recorded-run limit),
// the pattern of a photo box's border, the marks of the best lines of each side, marks on the image's
// edge, and the whole entry on a picture without the pattern.
#include "frame/PicFrameRuns.h"

#include "QuindleFilters.h"
#include "QuindleFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quindle::frame;

constexpr BYTE kLight = 240, kDark = 0;
constexpr BYTE kLightMark = 250, kDarkMark = 10;

// Writes runs of the given lengths, alternating from light (or dark) along row y from column x0 on.
void drawRow(CImage& img, int y, int x0, const std::vector<int>& lengths, bool startDark = false) {
    int x = x0;
    bool dark = startDark;
    for (int n : lengths) {
        for (int i = 0; i < n; ++i)
            img.GetPtrXY(x++, y)[0] = dark ? kDark : kLight;
        dark = !dark;
    }
}

int total(const std::vector<int>& lengths) {
    int t = 0;
    for (int n : lengths)
        t += n;
    return t;
}

TEST(PicFrameRunsTest, ShortRunsJoinTheirNeighboursAndThePatternNeedsSixDarkRuns) {
    struct Case {
        const char* name;
        std::vector<int> lengths; // alternating from light
        size_t runs;
        int dark;
        int shortestInner;
        bool qualifies;
    };
    const std::vector<int> many(60, 6);
    const Case cases[] = {
        {"12 runs, 6 dark", {10, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 10}, 12, 6, 8, true},
        // The 4-pixel dark run is dropped: the light runs beside it become one.
        {"12 runs, one of 4 pixels", {10, 8, 8, 8, 8, 4, 8, 8, 8, 8, 8, 10}, 10, 5, 8, false},
        {"12 runs, one of 5 pixels", {10, 8, 8, 8, 8, 8, 8, 5, 8, 8, 8, 10}, 10, 5, 8, false},
        {"13 runs, 6 dark", {10, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 12}, 13, 6, 7, true},
        {"11 runs, 5 dark", {10, 8, 8, 8, 8, 8, 8, 8, 8, 8, 10}, 11, 5, 8, false},
        // A short first run has no run before it to join: it is kept.
        {"short first run", {3, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 10}, 12, 6, 8, true},
        // 46 runs are recorded, then the run in progress is closed at the end of the line.
        {"60 runs", many, 47, 23, 6, false},
        {"one run", {40}, 1, 0, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = total(c.lengths);
        CImage img(n, 3, 8);
        img.Set(kLight);
        drawRow(img, 1, 0, c.lengths);
        const PIC_LINE_RUNS r = CutPicLineRuns(img, false, 1);
        EXPECT_EQ(r.runs.size(), c.runs);
        EXPECT_EQ(r.dark, c.dark);
        EXPECT_EQ(r.shortestInner, c.shortestInner);
        EXPECT_EQ(r.qualifies(), c.qualifies);
        ASSERT_FALSE(r.runs.empty());
        EXPECT_EQ(r.runs.front().start, 0);
        EXPECT_EQ(r.runs.back().end, n - 1);
    }
}

TEST(PicFrameRunsTest, ColumnsAreReadFromTheBottomRowUpward) {
    CImage img(5, 70, 8);
    img.Set(kLight);
    // Dark rows 60 to 69 at column 2: the first 10 positions of the column.
    for (int y = 60; y < 70; ++y)
        img.GetPtrXY(2, y)[0] = kDark;
    const PIC_LINE_RUNS r = CutPicLineRuns(img, true, 2);
    ASSERT_EQ(r.runs.size(), 2u);
    EXPECT_TRUE(r.runs[0].dark);
    EXPECT_EQ(r.runs[0].end, 9);
    // Out of range or another depth: no runs.
    EXPECT_TRUE(CutPicLineRuns(img, true, 5).runs.empty());
    EXPECT_TRUE(CutPicLineRuns(img, false, -1).runs.empty());
    CImage colour(5, 5, 24);
    EXPECT_TRUE(CutPicLineRuns(colour, false, 0).runs.empty());
}

// The pattern: 12 runs from light, 6 dark, inner runs of `inner` pixels; it starts at column 20.
std::vector<int> pattern(int inner) {
    std::vector<int> l(12, inner);
    l.front() = 20;
    l.back() = 20;
    return l;
}

// Whether the middle of each of the 11 runs from the first dark one carries its mark (and its left and
// right neighbours too).
bool rowMarked(const CImage& img, int y, const std::vector<int>& lengths) {
    int x = 20 + lengths[0];
    for (size_t k = 1; k < lengths.size(); ++k) {
        const int mid = (x + x + lengths[k] - 1) >> 1;
        const BYTE want = k % 2 ? kDarkMark : kLightMark;
        for (int d = -1; d <= 1; ++d)
            if (img.GetPtrXY(mid + d, y)[0] != want)
                return false;
        x += lengths[k];
    }
    return true;
}

TEST(PicFrameMarksTest, BestLinesOfASideAreMarkedUntilThePatternEnds) {
    // The top quarter of a 300 x 200 picture (rows 0 to 49): rows 5 and 6 cross the pattern with inner
    // runs of 9, row 7 with 8, row 8 not at all, row 9 with 12.
    CImage img(300, 200, 8);
    img.Set(kLight);
    const int inner[] = {9, 9, 8, 0, 12};
    for (int i = 0; i < 5; ++i)
        if (inner[i])
            drawRow(img, 5 + i, 20, pattern(inner[i]));
    MarkPicFramePattern(img);
    // Equal lines are both marked, the later last; a worse one is not, and the side's scan ends at the
    // first line without the pattern.
    EXPECT_TRUE(rowMarked(img, 5, pattern(9)));
    EXPECT_TRUE(rowMarked(img, 6, pattern(9)));
    EXPECT_FALSE(rowMarked(img, 7, pattern(8)));
    EXPECT_FALSE(rowMarked(img, 9, pattern(12)));
    // The marks are pluses: the middle of row 5's first dark run also marks rows 4 and 6.
    const int mid = (40 + 40 + 9 - 1) >> 1;
    EXPECT_EQ(img.GetPtrXY(mid, 4)[0], kDarkMark);
    EXPECT_EQ(img.GetPtrXY(mid - 2, 5)[0], kDark);
}

TEST(PicFrameMarksTest, EverySideIsScannedFromTheOutsideIn) {
    struct Case {
        const char* name;
        bool column;
        int index;
        bool marked;
    };
    // 300 x 200: rows 0 to 49 from the top, 199 down to 51 from the bottom; columns 0 to 74 from the left,
    // 299 down to 76 from the right.
    const Case cases[] = {
        {"top quarter", false, 49, true}, {"bottom quarter", false, 51, true}, {"row 50", false, 50, false},
        {"left quarter", true, 74, true}, {"right quarter", true, 76, true},   {"column 75", true, 75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(300, 200, 8);
        img.Set(kLight);
        // Along a column the pattern runs up from the bottom row: position p is row 199 - p.
        const std::vector<int> l = pattern(9);
        int p = 20;
        bool dark = false;
        for (int n : l) {
            for (int i = 0; i < n; ++i, ++p) {
                BYTE* px = c.column ? img.GetPtrXY(c.index, 199 - p) : img.GetPtrXY(p, c.index);
                *px = dark ? kDark : kLight;
            }
            dark = !dark;
        }
        MarkPicFramePattern(img);
        const int mid = 20 + 20 + 4; // the middle of the first dark run
        const BYTE* px = c.column ? img.GetPtrXY(c.index, 199 - mid) : img.GetPtrXY(mid, c.index);
        EXPECT_EQ(*px == kDarkMark, c.marked);
    }
}

TEST(PicFrameMarksTest, MarksOnTheImagesEdgeStayInside) {
    // The pattern along the bottom row and up the last column: the marks' outer arms fall outside the
    // image and are not written (a pixel right of the last column would be the first of the row below
    // in the pixel memory).
    constexpr int n = 170;
    CImage img(n, n, 8);
    img.Set(kLight);
    drawRow(img, n - 1, 20, pattern(9));
    for (int p = 0; p < n; ++p)
        img.GetPtrXY(n - 1, n - 1 - p)[0] = img.GetPtrXY(p, n - 1)[0];
    const CImage before(img);
    MarkPicFramePattern(img);
    EXPECT_TRUE(rowMarked(img, n - 1, pattern(9)));
    // The first dark run's middle: position 44 of both lines, with the inner arm beside it.
    EXPECT_EQ(img.GetPtrXY(44, n - 2)[0], kDarkMark);
    EXPECT_EQ(img.GetPtrXY(n - 1, n - 1 - 44)[0], kDarkMark);
    EXPECT_EQ(img.GetPtrXY(n - 2, n - 1 - 44)[0], kDarkMark);
    for (int y = 0; y < n - 2; ++y)
        for (int x = 0; x < n - 2; ++x)
            ASSERT_EQ(img.GetPtrXY(x, y)[0], before.GetPtrXY(x, y)[0]) << x << "," << y;
}

TEST(PicFrameDetection2Test, PictureWithoutThePatternIsOnlySmoothedAndBinarised) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        // A grey ramp with a dark blob: no line crosses 6 dark runs.
        CImage img(160, 120, bits);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                std::memset(img.GetPtrXY(x, y), (x + 2 * y) % 256, static_cast<size_t>(bits / 8));
        for (int y = 50; y < 70; ++y)
            for (int x = 60; x < 90; ++x)
                std::memset(img.GetPtrXY(x, y), 5, static_cast<size_t>(bits / 8));
        // The reference: grey, smoothed, cut midway between the levels bounding the darkest and the
        // lightest sixteenth of the pixels.
        CImage ref(img);
        if (bits == 24)
            ref.ColorToGray();
        fnQuindle_DoGaussianSmooth(ref);
        int hist[256] = {};
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                ++hist[ref.GetPtrXY(x, y)[0]];
        const int sixteenth = 160 * 120 / 16;
        int lo = 0, hi = 0;
        for (int g = 0, sum = 0; g < 256; ++g)
            if ((sum += hist[g]) >= sixteenth) {
                lo = g;
                break;
            }
        for (int g = 255, sum = 0; g >= 1; --g)
            if ((sum += hist[g]) >= sixteenth) {
                hi = g;
                break;
            }
        const int t = (lo + hi) >> 1;

        fnQuindle_PicFrameDetection_2(img, false);
        ASSERT_EQ(img.GetBitCount(), 8);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                ASSERT_EQ(img.GetPtrXY(x, y)[0], ref.GetPtrXY(x, y)[0] > t ? kLight : kDark) << x << "," << y;
        // The overlay colours: 250 red, 10 yellow.
        const RGBQUAD red = img.GetPaletteColor(kLightMark), yellow = img.GetPaletteColor(kDarkMark);
        EXPECT_EQ(red.rgbRed, 240);
        EXPECT_EQ(red.rgbGreen, 0);
        EXPECT_EQ(red.rgbBlue, 0);
        EXPECT_EQ(yellow.rgbRed, 255);
        EXPECT_EQ(yellow.rgbGreen, 255);
        EXPECT_EQ(yellow.rgbBlue, 0);
    }
}

TEST(PicFrameDetection2Test, DrawnPhotoBoxBorderIsMarkedAndOtherDepthsLeftAlone) {
    // Three nested dark frames of 7-pixel strokes, 8 pixels apart, round a light picture: a row or column
    // inside all three crosses 6 strokes in 13 runs.
    constexpr int n = 300;
    CImage img(n, n, 8);
    img.Set(220);
    for (int s = 0; s < 3; ++s) {
        const int a = 10 + 15 * s, b = n - 1 - a;
        for (int i = a; i <= b; ++i)
            for (int d = 0; d < 7; ++d) {
                img.GetPtrXY(i, a + d)[0] = 20, img.GetPtrXY(i, b - d)[0] = 20;
                img.GetPtrXY(a + d, i)[0] = 20, img.GetPtrXY(b - d, i)[0] = 20;
            }
    }
    fnQuindle_PicFrameDetection_2(img, false);
    // Row 74, the last of the top quarter, is marked at the middle of its first stroke (columns 10 to
    // 16), as is column 74 at the middle of its lowest stroke (rows 283 to 289).
    EXPECT_EQ(img.GetPtrXY(13, 74)[0], kDarkMark);
    EXPECT_EQ(img.GetPtrXY(74, 286)[0], kDarkMark);
    int light = 0, dark = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            light += img.GetPtrXY(x, y)[0] == kLightMark;
            dark += img.GetPtrXY(x, y)[0] == kDarkMark;
        }
    EXPECT_GT(dark, 0);
    EXPECT_GT(light, 0);

    // Images of a pixel or two: no line to scan, nothing marked outside.
    for (int bits : {8, 24})
        for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{7, 1}}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " x " + std::to_string(bits));
            CImage tiny(w, h, bits);
            tiny.Set(100);
            fnQuindle_PicFrameDetection_2(tiny, false);
            EXPECT_EQ(tiny.GetBitCount(), 8);
            EXPECT_EQ(tiny.GetWidth(), w);
        }

    CImage deep(40, 40, 16);
    deep.Set(9);
    const CImage before(deep);
    fnQuindle_PicFrameDetection_2(deep, false);
    EXPECT_EQ(std::memcmp(deep.GetBits(), before.GetBits(), before.GetSize()), 0);
}

} // namespace
