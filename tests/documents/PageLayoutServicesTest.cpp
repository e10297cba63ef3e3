// The page-layout services the OCR front relies on: binarisation against a level map.
#include "QuindleDocuments.h"

#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "documents/Quindle_Tables.h"
#include "identify/AoiTable.h"

#include "CImage.h"

#include <gtest/gtest.h>

TEST(PageLayoutServicesTest, PixelsBelowTheLevelBecomeTenOthers248) {
    CImage page(3, 2, 8), map(3, 2, 8);
    const BYTE pixels[2][3] = {{0, 127, 128}, {200, 99, 255}};
    const BYTE levels[2][3] = {{1, 128, 128}, {200, 100, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            *page.GetPtrXY(x, y) = pixels[y][x];
            *map.GetPtrXY(x, y) = levels[y][x];
        }
    GlobalTables().BinarizeByLevelMap(page, map);
    const BYTE expected[2][3] = {{10, 10, 248}, {248, 10, 248}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(*page.GetPtrXY(x, y), expected[y][x]) << x << "," << y;
}

TEST(PageLayoutServicesTest, LevelMapOfAnotherSizeOrDepthChangesNothing) {
    CImage page(4, 4, 8), small(3, 4, 8), colour(4, 4, 24);
    page.Set(50);
    small.Set(200);
    colour.Set(200);
    GlobalTables().BinarizeByLevelMap(page, small);
    GlobalTables().BinarizeByLevelMap(page, colour);
    EXPECT_EQ(*page.GetPtrXY(1, 1), 50);
    // The map keeps its start value where no edge contributes.
    CImage map(4, 4, 8);
    map.Set(128);
    GlobalTables().BuildEdgeLevelMap(0, page, map, 15, 640, 20, 240, 100, 40.0f);
    EXPECT_EQ(*map.GetPtrXY(3, 3), 128);
}
