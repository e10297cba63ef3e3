// The document readers' first stage: resolution normalisation, the bands it fills and the barcode switch.
#include "QuindleFilters.h"

#include "CContours.h"
#include "barcodes/BarcodeSettings.h"

#include <gtest/gtest.h>

namespace {

// A light image with rows of dark boxes, a text line's worth of spots.
CImage boxes(int bits) {
    CImage img(400, 200, bits);
    img.Set(230);
    for (int k = 0; k < 12; ++k) {
        const RECT r{20 + 30 * k, 80, 38 + 30 * k, 110};
        img.UnaryOperation(7, r, 0);
    }
    return img;
}

TEST(CommonStage1Test, ResolutionIsSetOnlyWhenFarFrom300) {
    const struct {
        int x, y, wantX, wantY;
    } cases[] = {{299, 310, 299, 310}, {289, 300, 300, 300}, {300, 600, 300, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " x " << c.y);
        CImage img = boxes(8);
        img.SetDPI(c.x, c.y);
        fnQuindle_CommonStage1(img, false, false, 0.2f);
        int x = 0, y = 0;
        img.GetDPI(x, y);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
    }
}

TEST(CommonStage1Test, GreyFillsBufferZeroAndLeavesTheStore) {
    CImage colour = boxes(24);
    fnQuindle_CommonStage1(colour, false, false, 0.2f);
    const int before1 = mainContours.nSpots[1];
    EXPECT_GT(before1, 0);
    g_BarcodeResults.count = 1;
    g_BarcodeResults.kind[0] = 1;
    CImage grey = boxes(8);
    fnQuindle_CommonStage1(grey, false, false, 0.2f);
    EXPECT_GT(mainContours.nSpots[0], 0);
    EXPECT_EQ(mainContours.nSpots[1], before1);
    EXPECT_EQ(g_BarcodeResults.count, 1); // no barcode run
    ResetBarcodeResults();
}

} // namespace
