// Largest blobs of one value: sizes, order, the 50-pixel floor, the caller's capacity, connectivity.
#include "QuindleColour.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fixtures;

namespace {

constexpr int kValue = 7;

// Paints n pixels of kValue in a block of rows `width` wide from (x, y), row by row.
void blob(CImage& img, int x, int y, int width, int n) {
    for (int i = 0; i < n; ++i)
        px8(img, x + i % width, y + i / width) = kValue;
}

// Blobs of 200, 51, 50 and 300 pixels, found in that order (top row first).
CImage fourBlobs() {
    CImage img = constant(120, 80, 1);
    blob(img, 2, 1, 20, 200);  // rows 1..10
    blob(img, 40, 3, 10, 51);  // rows 3..8
    blob(img, 70, 5, 10, 50);  // rows 5..9
    blob(img, 2, 30, 30, 300); // rows 30..39
    return img;
}

TEST(ColourBlobsTest, SizesCountAndSumByCapacity) {
    struct Case {
        const char* name;
        unsigned capacity;
        std::vector<int> sizes;
        int sum;
    } cases[] = {{"room for ten", 10, {300, 200, 51}, 551},
                 {"room for two", 2, {300, 200}, 500},
                 {"room for none", 0, {}, 0}};
    CImage img = fourBlobs();
    const CImage source(img);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int sizes[12];
        std::fill(std::begin(sizes), std::end(sizes), -1);
        unsigned count = c.capacity;
        EXPECT_EQ(FindBiggestBlobsOnColorsImg(img, kValue, sizes, count), c.sum);
        ASSERT_EQ(count, c.sizes.size()); // never more than the caller can hold
        for (unsigned k = 0; k < count; ++k)
            EXPECT_EQ(sizes[k], c.sizes[k]);
        EXPECT_EQ(sizes[count], -1); // nothing written past the count
    }
    EXPECT_TRUE(samePixels(img, source));
}

TEST(ColourBlobsTest, DiagonalLineIsOneBlobAndCrossingCutsOthers) {
    CImage img = constant(80, 80, 0);
    for (int i = 0; i < 70; ++i)
        px8(img, i + 5, i + 5) = kValue; // joined through corners only
    // A bar of value 8 across the line, cut by it at (40, 40) into 30 and 29 pixels: both too small.
    for (int x = 10; x < 70; ++x)
        if (x != 40)
            px8(img, x, 40) = 8;
    int sizes[10];
    unsigned count = 10;
    EXPECT_EQ(FindBiggestBlobsOnColorsImg(img, kValue, sizes, count), 70);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(sizes[0], 70);
    count = 10;
    EXPECT_EQ(FindBiggestBlobsOnColorsImg(img, 8, sizes, count), 0);
    EXPECT_EQ(count, 0u);
}

TEST(ColourBlobsTest, AtMostTheTenLargestAreListed) {
    CImage img = constant(200, 120, 0);
    // Twelve blobs of 60 + 5 i pixels in a grid; the ten largest are listed.
    for (int i = 0; i < 12; ++i)
        blob(img, 2 + (i % 6) * 32, 2 + (i / 6) * 50, 10, 60 + 5 * i);
    int sizes[16];
    unsigned count = 16;
    int expectedSum = 0;
    for (int i = 11; i >= 2; --i)
        expectedSum += 60 + 5 * i;
    EXPECT_EQ(FindBiggestBlobsOnColorsImg(img, kValue, sizes, count), expectedSum);
    ASSERT_EQ(count, 10u);
    for (unsigned k = 0; k < 10; ++k)
        EXPECT_EQ(sizes[k], 60 + 5 * (11 - static_cast<int>(k)));
}

TEST(ColourBlobsTest, BadInputGivesZero) {
    int sizes[4] = {-1, -1, -1, -1};
    struct Case {
        const char* name;
        CImage img;
        int value;
    } cases[] = {{"24-bit", CImage(20, 20, 24), 0},
                 {"1-bit", CImage(20, 20, 1), 0},
                 {"three pixels", CImage(3, 1, 8), 0},
                 {"value above 255", constant(20, 20, 0), 256},
                 {"empty", CImage(), 0}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned count = 4;
        EXPECT_EQ(FindBiggestBlobsOnColorsImg(c.img, c.value, sizes, count), 0);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(sizes[0], -1);
    }
    CImage img = fourBlobs();
    unsigned count = 4;
    EXPECT_EQ(FindBiggestBlobsOnColorsImg(img, kValue, nullptr, count), 0);
    EXPECT_EQ(count, 0u);
}

} // namespace
