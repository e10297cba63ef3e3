// Ink profiles and run walks over glyph boxes: histograms against a plain count, peaks and first runs,
// gap tests, and the line and slope walks, including walks that start left of or above the image.
#include "ocr/GlyphProfiles.h"

#include "support/GlyphBitmaps.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace glyph_bitmaps;

namespace {

// A plainly correct count of the pixels below 128 in a column or row range of the box (outside: none).
int darkCount(const CImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const BYTE* p = img.GetPtrXY(x, y);
            n += p && *p < 128;
        }
    return n;
}

const Bitmap kRn = {
    // an 'r' and an 'n' three columns apart
    "11110001111110", //
    "11000001100011", //
    "11000001100011", //
    "11000001100011", //
    "11000001100011", //
};

const Bitmap kDottedI = {
    "0110", //
    "0110", //
    "0000", //
    "0110", //
    "0110", //
    "0110", //
    "0110", //
};

} // namespace

TEST(GlyphProfilesTest, HistogramsCountDarkPixelsOfTheBoxAsAPlainCountDoes) {
    std::mt19937 rng(3);
    CImage img(40, 30, 8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            *img.GetPtrXY(x, y) = static_cast<BYTE>(rng() % 256);
    const OCR_RES boxes[] = {record('A', 3, 4, 20, 25), record('A', -5, -3, 10, 8),
                             record('A', 30, 20, 45, 36), record('A', 0, 0, 39, 29),
                             record('A', 10, 12, 11, 13)};
    for (const OCR_RES& box : boxes) {
        SCOPED_TRACE(testing::Message()
                     << box.left << "," << box.top << "," << box.right << "," << box.bottom);
        int cols[kHistogramEntries], rows[kHistogramEntries];
        OCR_RES g = box;
        GlyphColumnDarkHistogram(img, cols, g);
        GlyphRowDarkHistogram(img, rows, g);
        for (int k = 0; k <= box.right - box.left; ++k)
            EXPECT_EQ(cols[k], darkCount(img, box.left + k, box.top, box.left + k, box.bottom)) << k;
        for (int k = 0; k <= box.bottom - box.top; ++k)
            EXPECT_EQ(rows[k], darkCount(img, box.left, box.top + k, box.right, box.top + k)) << k;
    }
    std::vector<int> cols(40), rows(30);
    ImageDarkProfiles(img, cols.data(), rows.data());
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(cols[x], darkCount(img, x, 0, x, 29));
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(rows[y], darkCount(img, 0, y, 39, y));
}

TEST(GlyphProfilesTest, HistogramsLeaveNarrowBoxesAloneAndCutWideOnes) {
    CImage img(600, 600, 8);
    img.Set(0);
    int hist[kHistogramEntries];
    std::fill(std::begin(hist), std::end(hist), -7);
    OCR_RES one = record('I', 5, 0, 5, 10); // one column
    GlyphColumnDarkHistogram(img, hist, one);
    OCR_RES flat = record('-', 0, 5, 10, 5); // one row
    GlyphRowDarkHistogram(img, hist, flat);
    OCR_RES inverted = record('x', 0, 9, 10, 3);
    GlyphColumnDarkHistogram(img, hist, inverted);
    EXPECT_EQ(hist[0], -7);
    EXPECT_EQ(hist[1], -7);

    OCR_RES wide = record('W', 10, 0, 579, 3);
    GlyphColumnDarkHistogram(img, hist, wide);
    EXPECT_EQ(wide.right, 10 + 511);
    EXPECT_EQ(hist[511], 4);
    EXPECT_EQ(hist[512], -7); // one past the cut is not written
    OCR_RES tall = record('I', 0, 20, 2, 590);
    GlyphRowDarkHistogram(img, hist, tall);
    EXPECT_EQ(tall.bottom, 20 + 511);
    EXPECT_EQ(hist[0], 3);

    // Images that are not 8-bit read as paper.
    CImage colour(20, 20, 24);
    std::vector<int> cols(20, 9), rows(20, 9);
    ImageDarkProfiles(colour, cols.data(), rows.data());
    EXPECT_EQ(cols, std::vector<int>(20, 0));
    EXPECT_EQ(rows, std::vector<int>(20, 0));
    OCR_RES g = record('A', 0, 0, 10, 10);
    GlyphColumnDarkHistogram(colour, hist, g);
    EXPECT_EQ(hist[3], 0);
}

TEST(GlyphProfilesTest, PeakAndFirstRunOfAHistogram) {
    const int h[] = {0, 0, 3, 5, 5, 0, 7, 7, 0, 0};
    EXPECT_EQ(FindHistogramMaxIndex(h, 0, 9), 7); // the last of equal maxima
    EXPECT_EQ(FindHistogramMaxIndex(h, 2, 5), 4);
    EXPECT_EQ(FindHistogramMaxIndex(h, 5, 4), 0);
    EXPECT_EQ(FindHistogramMaxIndex(h, -3, 1), 1);

    struct Case {
        const char* name;
        int n, from, to;
        int wantFrom, wantTo;
    } cases[] = {
        {"the first run", 9, 0, 9, 2, 4},       {"from inside a run", 9, 3, 9, 3, 4},
        {"the second run", 9, 5, 9, 6, 7},      {"open at to", 9, 0, 3, 2, 3},
        {"open at the bound n", 3, 0, 9, 2, 3}, {"no ink in range", 9, 8, 9, 0, 0},
        {"from past to", 9, 6, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int from = c.from, to = c.to;
        FindFirstNonZeroRun(h, c.n, from, to);
        EXPECT_EQ(from, c.wantFrom);
        EXPECT_EQ(to, c.wantTo);
    }
    // Zeros give 0, 0; a range longer than 512 is cut to 512 entries and never read past entry 512.
    std::vector<int> zeros(kHistogramEntries, 0), ones(kHistogramEntries, 1);
    int from = 0, to = 511;
    FindFirstNonZeroRun(zeros.data(), 511, from, to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 0);
    from = 0, to = 5000;
    FindFirstNonZeroRun(ones.data(), 5000, from, to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 511);
    from = 100, to = INT_MAX;
    FindFirstNonZeroRun(ones.data(), INT_MAX, from, to);
    EXPECT_EQ(from, 100);
    EXPECT_EQ(to, 512);
}

TEST(GlyphProfilesTest, GapsAfterTheFirstInkedRun) {
    const CImage rn = field(kRn, 2);
    int hist[kHistogramEntries];
    struct Case {
        const char* name;
        OCR_RES box;
        int minGap;
        bool gap;
        int xEnd;
    } cases[] = {
        {"r and n three apart", record('m', 2, 2, 15, 6), 3, true, 5},
        {"a bigger gap asked for", record('m', 2, 2, 15, 6), 11, false, 5},
        {"the n alone", record('n', 9, 2, 15, 6), 3, false, 15},
        {"one column", record('l', 4, 2, 4, 6), 1, false, 4},
        {"no ink: the run is at 0", record(' ', 0, 0, 9, 1), 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_RES g = c.box;
        int xEnd = -1;
        EXPECT_EQ(bGlyphHasColumnGap(rn, g, hist, xEnd, c.minGap), c.gap);
        EXPECT_EQ(xEnd, c.xEnd);
        OCR_RES again = c.box;
        EXPECT_EQ(bGlyphHasColumnGap(rn, again, nullptr, xEnd, c.minGap), c.gap);
    }
    const CImage i = field(kDottedI, 1);
    OCR_RES g = recordOver('i', kDottedI, 1, 1);
    int yEnd = -1;
    EXPECT_FALSE(bGlyphHasRowGap(i, g, hist, yEnd, 6));
    EXPECT_EQ(yEnd, 2);
    EXPECT_TRUE(bGlyphHasRowGap(i, g, hist, yEnd, 5));
    OCR_RES stem = record('l', 1, 4, 4, 7);
    EXPECT_FALSE(bGlyphHasRowGap(i, stem, hist, yEnd, 1));
    EXPECT_EQ(yEnd, 7);
}

TEST(GlyphProfilesTest, LineWalksCountAndCollectDarkRuns) {
    // Three bars crossed by a vertical walk at column 2; a grey pixel continues the middle bar, a gap of
    // grey (not light) does not end it.
    const Bitmap bars = {
        "000000", //
        "111111", // 1
        "111111", //
        "000000", //
        "111111", // 4
        "ggg111", //
        "111111", //
        "000000", //
        "111111", // 8
        "000000", //
        "000000", //
    };
    const CImage img = field(bars);
    const OCR_RES box = record('E', 0, 0, 5, 8);
    int x = 2, y = 0;
    EXPECT_EQ(CountDarkRunsAlongLine(img, box, x, y, 0, 1, false), 3);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(CountDarkRunsAlongLine(img, box, x, y, 0, 1, true), 3);
    EXPECT_EQ(y, 8); // the row before the light pixel that ended the last run
    DarkRunList runs;
    ASSERT_EQ(CollectDarkRunsAlongLine(img, box, runs, 2, 0, 0, 1), 3);
    EXPECT_EQ(runs[0].start, 1);
    EXPECT_EQ(runs[0].end, 3);
    EXPECT_EQ(runs[0].length, 2);
    EXPECT_EQ(runs[1].start, 4);
    EXPECT_EQ(runs[1].length, 3);
    EXPECT_EQ(runs[2].start, 8);
    EXPECT_EQ(runs[2].end, 9);

    // A vertical walk goes down to bottom + 5, clipped to the image: a bar below the box is still met;
    // one that is still open at the last row is not counted.
    const OCR_RES shortBox = record('E', 0, 0, 5, 3);
    y = 0;
    EXPECT_EQ(CountDarkRunsAlongLine(img, shortBox, x, y, 0, 1, false), 2);
    const OCR_RES lowBox = record('E', 0, 0, 5, 7);
    y = 0;
    EXPECT_EQ(CountDarkRunsAlongLine(img, lowBox, x, y, 0, 1, false), 3);
    y = 20;
    EXPECT_EQ(CountDarkRunsAlongLine(img, box, x, y, 0, 1, false), 0); // start row past the limit

    // Horizontal walks from left - 1 at the image border: outside is light. A run reaching the box's
    // right edge is closed there by the collecting walk and left open (uncounted) by the counting one.
    const Bitmap edge = {
        "1100111", //
    };
    const CImage e = field(edge);
    const OCR_RES ebox = record('x', 0, 0, 6, 0);
    ASSERT_EQ(CollectDarkRunsAlongLine(e, ebox, runs, -1, 0, 1, 0), 2);
    EXPECT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[0].end, 2);
    EXPECT_EQ(runs[1].start, 4);
    EXPECT_EQ(runs[1].end, 6);
    x = -1, y = 0;
    EXPECT_EQ(CountDarkRunsAlongLine(e, ebox, x, y, 1, 0, true), 1);
    EXPECT_EQ(x, 1);
    // A walk down the box's right column is not cut into one-pixel pieces.
    const Bitmap column = {"1", "1", "1", "0"};
    ASSERT_EQ(CollectDarkRunsAlongLine(field(column), record('l', 0, 0, 0, 3), runs, 0, 0, 0, 1), 1);
    EXPECT_EQ(runs[0].length, 3);
    // Walks starting above the image or walking up out of it.
    x = 2, y = -1;
    EXPECT_EQ(CountDarkRunsAlongLine(img, box, x, y, 0, 1, false), 3);
    x = 2, y = 2;
    EXPECT_EQ(CountDarkRunsAlongLine(img, box, x, y, 0, -1, false), 1);
}

TEST(GlyphProfilesTest, SlopeWalksReadTheTruncatedPositionAfterEachStep) {
    // A stroke falling one row every four columns, followed by a walk of the same slope that starts left
    // of the image (outside is light).
    const Bitmap stroke = {
        "1110000000000000", //
        "0001111000000000", //
        "0000000111100000", //
        "0000000000011110", //
        "0000000000000000", //
    };
    const CImage img = field(stroke);
    const OCR_RES box = record('/', 0, 0, 15, 4);
    DarkRunList runs;
    ASSERT_EQ(CollectDarkRunsAlongSlope(img, box, runs, -1, 0, 1.0f, 0.25f), 1);
    // Positions (0, 0.25), (1, 0.5) ... read row 0 up to x = 2 and row 1 from x = 3 on: the walk follows
    // the stroke down to row 4, which is paper at x = 15.
    EXPECT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[0].end, 15);
    ASSERT_EQ(CollectDarkRunsAlongSlope(img, box, runs, -1, 1, 1.0f, 0.0f), 1);
    EXPECT_EQ(runs[0].start, 3);
    EXPECT_EQ(runs[0].end, 7);
    // Vertical slope walks use the row as their coordinate.
    ASSERT_EQ(CollectDarkRunsAlongSlope(img, box, runs, 5, -1, 0.0f, 1.0f), 1);
    EXPECT_EQ(runs[0].start, 1);
    EXPECT_EQ(runs[0].end, 2);
}

TEST(GlyphProfilesTest, BadInputNeverReadsOutsideAndEnds) {
    const CImage img = field(kRn, 2);
    CImage empty, colour(20, 10, 24);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const OCR_RES boxes[] = {record('a', 2, 2, 15, 6), record('a', 15, 6, 2, 2),
                             record('a', -30000, -30000, 30000, 30000),
                             record('a', 32000, 32000, 32767, 32767)};
    for (const CImage* im : {&img, static_cast<const CImage*>(&empty), static_cast<const CImage*>(&colour)})
        for (const OCR_RES& box : boxes) {
            int hist[kHistogramEntries] = {};
            DarkRunList runs;
            int x = box.left, y = box.top, end = 0;
            OCR_RES g = box;
            GlyphColumnDarkHistogram(*im, hist, g);
            g = box;
            GlyphRowDarkHistogram(*im, hist, g);
            g = box;
            bGlyphHasColumnGap(*im, g, hist, end, 3);
            g = box;
            bGlyphHasRowGap(*im, g, nullptr, end, 3);
            for (auto [dx, dy] : {std::pair{0, 0},
                                  {1, 0},
                                  {0, 1},
                                  {-1, 0},
                                  {0, -1},
                                  {INT_MAX, INT_MAX},
                                  {INT_MIN, INT_MIN}}) {
                x = box.left, y = box.top;
                CountDarkRunsAlongLine(*im, box, x, y, dx, dy, true);
                CollectDarkRunsAlongLine(*im, box, runs, INT_MAX, INT_MIN, dx, dy);
            }
            for (auto [dx, dy] : {std::pair{0.0f, 0.0f},
                                  {inf, 1.0f},
                                  {nan, 1.0f},
                                  {1e-7f, 0.0f},
                                  {-0.5f, -0.5f},
                                  {1e30f, 1e30f}})
                CollectDarkRunsAlongSlope(*im, box, runs, box.left - 1, box.top, dx, dy);
        }
    ImageDarkProfiles(empty, nullptr, nullptr);
    SUCCEED();
}
