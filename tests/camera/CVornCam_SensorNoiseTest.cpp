// Sensor noise: strong detail bytes counted in the coloured cells' windows against the limit.
#include "QuindleCamera.h"

#include "camera/CameraFixtures.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Centres of a 9 x 9 chart on a 100-pixel grid from (60, 60): windows of 33 rows by 41 columns round
// each (half sizes 100 / 6 and 100 / 5), 25 by 33 with narrow.
void gridCentres(SPoint* centres, float x0 = 60, float y0 = 60) {
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            centres[r * 9 + c] = SPoint{x0 + 100.0f * c, y0 + 100.0f * r};
}

// A flat 24-bit image with n single bright pixels (spikes) spread over the windows of the given cells,
// five pixels apart so that each leaves exactly one strong detail byte.
CImage spiked(int n, const std::vector<std::pair<int, int>>& cells, int w = 960, int h = 960) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        std::memset(img.GetPtrXY(0, y), 100, 3 * w);
    int placed = 0;
    for (const auto& [row, col] : cells) {
        const int cx = 60 + 100 * col, cy = 60 + 100 * row;
        for (int dy = -10; dy <= 10 && placed < n; dy += 5)
            for (int dx = -15; dx <= 15 && placed < n; dx += 5, ++placed)
                img.GetPtrXY(cx + dx, cy + dy)[1] = 255;
    }
    return img;
}

// The coloured cells of the left four columns.
const std::vector<std::pair<int, int>> kLeftCells = {
    {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 3}, {3, 0}, {3, 1}, {3, 2},
    {5, 0}, {5, 1}, {5, 2}, {6, 0}, {6, 1}, {6, 3}, {7, 0}, {7, 2}, {7, 3}, {8, 1}, {8, 2}, {8, 3}};

} // namespace

TEST(CVornCam_SensorNoiseTest, CountAgainstTheLimit) {
    SPoint centres[81];
    gridCentres(centres);
    struct Case {
        const char* name;
        int spikes;
        bool narrow;
        bool noisy;
    };
    const Case cases[] = {
        {"100 strong bytes", 100, false, false},
        {"101 strong bytes", 101, false, true},
        {"65 with narrow windows", 65, true, false},
        {"66 with narrow windows", 66, true, true},
        {"none", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = spiked(c.spikes, kLeftCells);
        TraceCapture trace;
        EXPECT_EQ(fnQuindle_DetectCMOSNoise(img, false, c.narrow, centres), c.noisy);
        char expected[96];
        std::snprintf(expected, sizeof expected, "Level of noise detected: %d. Acceptable is bellow %d\n",
                      c.spikes, c.narrow ? 65 : 100);
        EXPECT_TRUE(trace.contains(expected)) << trace.text();
    }
}

TEST(CVornCam_SensorNoiseTest, OnlyTheChosenHalfAndItsColouredCellsCount) {
    SPoint centres[81];
    gridCentres(centres);
    // Spikes in the white cells of the left half and in the right half's coloured cells (mirrored).
    std::vector<std::pair<int, int>> white = {{0, 0}, {1, 1}, {4, 0}, {4, 2}, {0, 4}};
    std::vector<std::pair<int, int>> right;
    for (const auto& [r, c] : kLeftCells)
        right.emplace_back(8 - r, 8 - c);
    CImage whiteSpikes = spiked(140, white);
    EXPECT_FALSE(fnQuindle_DetectCMOSNoise(whiteSpikes, false, false, centres));
    CImage rightSpikes = spiked(140, right);
    EXPECT_FALSE(fnQuindle_DetectCMOSNoise(rightSpikes, false, false, centres));
    EXPECT_TRUE(fnQuindle_DetectCMOSNoise(rightSpikes, true, false, centres));
}

TEST(CVornCam_SensorNoiseTest, WindowsReachingPastTheImageReadOnlyInside) {
    // Centres shifted so that the windows of the first column and row hang over the image's top and left,
    // and an image that ends inside the last columns' windows.
    SPoint centres[81];
    gridCentres(centres, 5, 5);
    CImage img(420, 420, 24);
    for (int y = 0; y < 420; ++y)
        std::memset(img.GetPtrXY(0, y), 100, 3 * 420);
    TraceCapture trace;
    EXPECT_FALSE(fnQuindle_DetectCMOSNoise(img, false, false, centres));
    EXPECT_TRUE(trace.contains("Level of noise detected: 0."));
    EXPECT_FALSE(fnQuindle_DetectCMOSNoise(img, true, true, centres));
    // Centres that are not numbers are passed over; no centres at all is a refusal.
    centres[1] = SPoint{std::nanf(""), 3};
    EXPECT_FALSE(fnQuindle_DetectCMOSNoise(img, false, false, centres));
    EXPECT_FALSE(fnQuindle_DetectCMOSNoise(img, false, false, nullptr));
    CImage empty;
    gridCentres(centres);
    EXPECT_FALSE(fnQuindle_DetectCMOSNoise(empty, false, false, centres));
}
