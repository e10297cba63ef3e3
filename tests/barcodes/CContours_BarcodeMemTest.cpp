// The codeword cell grid of the contour store: cells made on demand, emptied for every reading, freed
// with the store's barcode memory.
#include "CContours.h"

#include <gtest/gtest.h>

#include <memory>

TEST(CContoursBarcodeMemTest, InitMakesAndEmptiesTheGridCells) {
    auto store = std::make_unique<CContours>();
    store->barGridRows = 3;
    store->barGridCols = 4;
    BARCODE_CW_ITEM* kept = new BARCODE_CW_ITEM();
    kept->codeword = 5;
    kept->candCount = 2;
    kept->invalid = 0;
    store->barItems.data[1].data[2] = kept;
    store->Init_BarCode_Mem();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const BARCODE_CW_ITEM* cell = store->barItems.data[r].data[c];
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->codeword, -1);
            EXPECT_EQ(cell->candCount, 0);
            EXPECT_EQ(cell->invalid, 1);
        }
    EXPECT_EQ(store->barItems.data[1].data[2], kept);
    EXPECT_EQ(store->barItems.data[3].data[0], nullptr);
    EXPECT_EQ(store->barItems.data[0].data[4], nullptr);

    // A grid larger than the store's 100 x 50 is made within it.
    store->barGridRows = 200;
    store->barGridCols = 80;
    store->Init_BarCode_Mem();
    EXPECT_NE(store->barItems.data[99].data[49], nullptr);
    store->Free_BarCode_Mem();
    EXPECT_EQ(store->barItems.data[99].data[49], nullptr);
    EXPECT_EQ(store->barItems.data[1].data[2], nullptr);
}
