// The contour walk along a drawn square (its order, directions, stop direction and bad starts), the
// centred band crop, and the traced darkness profiles of a date field.
#include "QuindleBinarise.h"

#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace fixtures;

namespace {

// The 5 x 5 ink block has a border of 16 pixels, so a walk of 16 steps goes round it exactly once.
CImage squareImage() {
    return gray(30, 30, [](int x, int y) { return x >= 10 && x <= 14 && y >= 10 && y <= 14 ? 0 : 250; });
}

// The buffers start at -99, which is no coordinate or direction of a walk, so an entry that was
// not written stays visible. The scan gets bare pointers without a length, so maxSteps must not
// exceed 64.
struct Walk {
    std::vector<int> xs = std::vector<int>(64, -99), ys = std::vector<int>(64, -99),
                     dirs = std::vector<int>(64, -99);
    int run(CImage& img, int x, int y, int maxSteps, int startDir, int stopDir) {
        return fnQuindle_SimpleScanCont(img, x, y, xs.data(), ys.data(), dirs.data(), maxSteps, startDir,
                                        stopDir);
    }
};

} // namespace

TEST(SimpleScanContTest, WalksTheBorderOfADrawnSquareClockwise) {
    CImage img = squareImage();
    // Expected: along the top to the right, down the right side, back along the bottom, up the left.
    std::vector<std::array<int, 3>> want;
    // Each entry pairs a pixel with the direction of the step that reached it: 2 right, 4 down, 6
    // left, 0 up. The start pixel carries the start direction. Each later side begins one past the
    // corner, so no corner is listed twice: 5 + 4 + 4 + 3 = 16.
    for (int x = 10; x <= 14; ++x)
        want.push_back({x, 10, 2});
    for (int y = 11; y <= 14; ++y)
        want.push_back({14, y, 4});
    for (int x = 13; x >= 10; --x)
        want.push_back({x, 14, 6});
    for (int y = 13; y >= 11; --y)
        want.push_back({10, y, 0});
    Walk w;
    ASSERT_EQ(w.run(img, 10, 10, 16, 2, -1), 16);
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.xs[i], want[i][0]);
        EXPECT_EQ(w.ys[i], want[i][1]);
        EXPECT_EQ(w.dirs[i], want[i][2]);
    }
    EXPECT_EQ(w.xs[16], -99); // nothing past maxSteps
}

TEST(SimpleScanContTest, StopsOnTheStopDirectionAndRefusesBadStarts) {
    CImage img = squareImage();
    Walk w;
    EXPECT_EQ(w.run(img, 10, 10, 50, 2, 4), 5); // the turn down at the top-right corner
    // A start direction equal to the stop direction ends the walk before its first entry.
    EXPECT_EQ(w.run(img, 10, 10, 50, 3, 3), 0);
    EXPECT_EQ(w.run(img, 10, 10, 0, 2, -1), 0);
    EXPECT_EQ(w.run(img, -1, 10, 50, 2, -1), 0);
    // Row 30 is the first row below the image.
    EXPECT_EQ(w.run(img, 10, 30, 50, 2, -1), 0);
    EXPECT_EQ(w.run(img, 10, 10, 50, 8, -1), 0);
    EXPECT_EQ(fnQuindle_SimpleScanCont(img, 10, 10, nullptr, w.ys.data(), w.dirs.data(), 5, 2, -1), 0);
    CImage colour(30, 30, 24);
    EXPECT_EQ(w.run(colour, 10, 10, 50, 2, -1), 0);
}

TEST(SimpleScanContTest, StaysInsideTheImageFromACornerWithoutInk) {
    CImage img = constant(6, 6, 250);
    img.GetPtrXY(5, 5)[0] = 0;
    Walk w;
    // The start is on paper and the only ink is in the opposite corner. The limit equals the
    // buffer length, so the walk may fill the last entry but not pass it.
    const int n = w.run(img, 0, 0, 64, 2, -1);
    EXPECT_EQ(n, 64);
    for (int i = 0; i < n; ++i) {
        ASSERT_GE(w.xs[i], 0);
        ASSERT_LT(w.xs[i], 6);
        ASSERT_GE(w.ys[i], 0);
        ASSERT_LT(w.ys[i], 6);
    }
}

TEST(GetMidDataTest, CutsTheCentredBandOrCopiesTheSource) {
    CImage src(10, 8, 24);
    // Each value encodes its origin: hundreds for the channel, tens for the row, units for the
    // column. Channel 2 wraps past 255 in the lower rows, so the pixels checked below stay under
    // that.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 3; ++c)
                px24(src, x, y, c) = static_cast<BYTE>(100 * c + 10 * y + x);
    CImage same(10, 8, 8);
    fnQuindle_GetMidData(src, same, 1);
    EXPECT_EQ(px8(same, 0, 0), 100);
    EXPECT_EQ(px8(same, 9, 7), 179);
    // The margins are (10 - 4) / 2 = 3 columns and (8 - 2) / 2 = 3 rows, so target (0, 0) reads
    // source (3, 3).
    CImage mid(4, 2, 8);
    fnQuindle_GetMidData(src, mid, 2);
    EXPECT_EQ(px8(mid, 0, 0), 200 + 10 * 3 + 3);
    EXPECT_EQ(px8(mid, 3, 1), 200 + 10 * 4 + 6);
    // The target is lower than the source but wider, and one side too large is enough to get the
    // whole colour image instead of a band.
    CImage large(12, 4, 8);
    fnQuindle_GetMidData(src, large, 0);
    EXPECT_TRUE(samePixels(large, src));

    CImage untouched(4, 2, 8);
    const CImage before = untouched;
    for (int band : {-1, 3}) {
        fnQuindle_GetMidData(src, untouched, band);
        EXPECT_TRUE(samePixels(untouched, before));
    }
    CImage grey(10, 8, 8);
    fnQuindle_GetMidData(grey, untouched, 0);
    EXPECT_TRUE(samePixels(untouched, before));
}

TEST(CleanCaliforniaDobTest, TracesTheProfilesAndKeepsTheImage) {
    // Ink rows 4..9 across 20 columns of a 30 x 14 image: 20 x 250 = 5000 per ink row.
    CImage img = gray(30, 14, [](int x, int y) { return y >= 4 && y <= 9 && x >= 5 && x < 25 ? 0 : 250; });
    const CImage before = img;
    // The capture must exist before the call whose output it collects.
    TraceCapture trace;
    Clean_California_DOB(img);
    EXPECT_TRUE(samePixels(img, before));
    EXPECT_TRUE(trace.contains("Yhisto:\n  0 - 0\n"));
    EXPECT_TRUE(trace.contains("  4 - 5000\n"));
    EXPECT_TRUE(trace.contains(" 13 - 0\nXhisto:\n"));
    // Columns summed over rows 9 - 3 * 5 / 10 = 8 .. 8: one ink row.
    EXPECT_TRUE(trace.contains("   5 - 250\n"));
    EXPECT_TRUE(trace.contains("  29 - 0\n"));
}
