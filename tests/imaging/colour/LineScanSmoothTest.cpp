// Streak correction of line-scan images: drawn streaks corrected back to their surroundings, the 80%
// detection bound, bands of colour images kept apart, and the exported wrapper.
#include "QuindleColour.h"
#include "QuindleFilters.h"

#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace fixtures;

namespace {

// The ground of the scans: flat along each row, a slow ramp down the scan (one grey level per row), so
// that a streak column meets many values.
int ground(int y) {
    return 60 + y;
}

// What a weak sensor element makes of a value: 70% of it plus 5.
int weak(int v) {
    return static_cast<int>(0.7 * v) + 5;
}

// A w x h scan with weak sensor elements at the given columns in the rows y with streak(y).
template <typename Streak>
CImage streakedScan(int w, int h, std::initializer_list<int> columns, Streak streak) {
    CImage img = gray(w, h, [](int, int y) { return ground(y); });
    for (int x : columns)
        for (int y = 0; y < h; ++y)
            if (streak(y))
                px8(img, x, y) = static_cast<BYTE>(weak(ground(y)));
    return img;
}

TEST(LineScanSmoothTest, StreakColumnsAreCorrectedToTheirSurroundings) {
    CImage img = streakedScan(40, 120, {7, 30}, [](int) { return true; });
    DoLineScanSmooth(img, 0, 1);
    for (int y = 0; y < 120; ++y) {
        for (int x : {7, 30}) {
            SCOPED_TRACE("column " + std::to_string(x) + ", row " + std::to_string(y));
            EXPECT_LE(std::abs(px8(img, x, y) - ground(y)), 1);
        }
        EXPECT_EQ(px8(img, 8, y), ground(y)); // other columns as they were
    }
}

TEST(LineScanSmoothTest, DetectionNeedsEightyPerCentOfTheRows) {
    struct Case {
        const char* name;
        int streakRows; // of 100
        bool corrected;
    } cases[] = {{"79 rows", 79, false}, {"80 rows", 80, true}, {"all rows", 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage source = streakedScan(20, 100, {10}, [&](int y) { return y < c.streakRows; });
        CImage img(source);
        DoLineScanSmooth(img, 0, 1);
        bool changed = false;
        for (int y = 0; y < 100; ++y)
            changed = changed || px8(img, 10, y) != px8(source, 10, y);
        EXPECT_EQ(changed, c.corrected);
    }
}

TEST(LineScanSmoothTest, ColumnsNearTheEdgesAndTooFewValues) {
    // Columns 2 and width - 3 are the outermost examined; their surroundings lie partly outside.
    CImage edge = streakedScan(30, 60, {2, 27}, [](int) { return true; });
    DoLineScanSmooth(edge, 0, 1);
    for (int y = 5; y < 55; ++y) {
        EXPECT_LE(std::abs(px8(edge, 2, y) - ground(y)), 1);
        EXPECT_LE(std::abs(px8(edge, 27, y) - ground(y)), 1);
    }
    // A streak over a flat ground gives one sampled value: no fit, nothing changes.
    CImage flat = constant(20, 50, 150);
    for (int y = 0; y < 50; ++y)
        px8(flat, 9, y) = 100;
    const CImage flatSource(flat);
    DoLineScanSmooth(flat, 0, 1);
    EXPECT_TRUE(samePixels(flat, flatSource));
    // Four columns leave nothing to examine.
    const CImage narrow = streakedScan(4, 50, {1, 2}, [](int) { return true; });
    CImage n(narrow);
    DoLineScanSmooth(n, 0, 1);
    EXPECT_TRUE(samePixels(n, narrow));
}

TEST(LineScanSmoothTest, BadBandArgumentsChangeNothing) {
    const CImage source = streakedScan(20, 40, {10}, [](int) { return true; });
    struct Case {
        const char* name;
        int offset, step;
    } cases[] = {
        {"negative offset", -1, 1}, {"zero step", 0, 0}, {"step past the row", 0, 2}, {"offset past", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(source);
        DoLineScanSmooth(img, c.offset, c.step);
        EXPECT_TRUE(samePixels(img, source));
    }
    CImage mono(64, 20, 1), none;
    const CImage monoSource(mono);
    DoLineScanSmooth(mono, 0, 1);
    EXPECT_TRUE(samePixels(mono, monoSource));
    DoLineScanSmooth(none, 0, 1);
}

// A colour scan whose green elements are weak at column 12; red and blue are flat at very different
// levels, so surroundings taken from the wrong channel would be far off.
CImage streakedColourScan() {
    CImage img(30, 90, 24);
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 30; ++x) {
            px24(img, x, y, 0) = 240;
            px24(img, x, y, 1) = static_cast<BYTE>(x == 12 ? weak(ground(y)) : ground(y));
            px24(img, x, y, 2) = 20;
        }
    }
    return img;
}

TEST(LineScanSmoothTest, ColourBandsTakeTheirNeighboursFromTheirOwnBand) {
    CImage img = streakedColourScan();
    DoLineScanSmooth(img, 1, 3);
    for (int y = 0; y < 90; ++y) {
        SCOPED_TRACE(y);
        EXPECT_LE(std::abs(px24(img, 12, y, 1) - ground(y)), 1);
        EXPECT_EQ(px24(img, 12, y, 0), 240);
        EXPECT_EQ(px24(img, 12, y, 2), 20);
    }
}

TEST(LineScanSmoothTest, ExportedCorrectionRunsEveryBand) {
    CImage colour = streakedColourScan();
    TraceCapture trace;
    fnQuindle_LineScanCorrection(colour);
    EXPECT_LE(std::abs(px24(colour, 12, 40, 1) - ground(40)), 1);
    EXPECT_EQ(px24(colour, 12, 40, 0), 240);
    const std::string& t = trace.text();
    const size_t c0 = t.find("Correct Color 0\n"), c1 = t.find("Correct Color 1\n"),
                 c2 = t.find("Correct Color 2\n"), done = t.find("Line Scan Correction Time = ");
    ASSERT_NE(c0, std::string::npos);
    ASSERT_NE(done, std::string::npos);
    EXPECT_LT(c0, c1);
    EXPECT_LT(c1, c2);
    EXPECT_LT(c2, done);

    CImage grey = streakedScan(20, 50, {6}, [](int) { return true; });
    trace.clear();
    fnQuindle_LineScanCorrection(grey);
    EXPECT_LE(std::abs(px8(grey, 6, 25) - ground(25)), 1);
    EXPECT_FALSE(trace.contains("Correct Color"));
    EXPECT_TRUE(trace.contains("Line Scan Correction Time = "));

    const CImage wide = noise(20, 20, 16, 1);
    CImage w(wide);
    trace.clear();
    fnQuindle_LineScanCorrection(w);
    EXPECT_TRUE(samePixels(w, wide));
    EXPECT_TRUE(trace.contains("Line Scan Correction Time = "));
}

} // namespace
