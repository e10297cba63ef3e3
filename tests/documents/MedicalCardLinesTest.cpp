// The medical-card line locator: which cards are doubled, the output angle written without the rotate
// flag, lines dropped beside a much larger line of their field, and the gradient binarisation of an 8-bit
// card.
#include "QuindleDocuments.h"

#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "documents/MedicalCardLines.h"
#include "identify/AoiTable.h"
#include "imaging/edges/KeptImages.h"
#include "ocr/ReceiptLayout.h"
#include "state/MedicalCardGlobals.h"

#include "contours/TraceCapture.h"

#include "CImage.h"
#include "support/AoiLineFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using MedicalCardLinesTest = aoi_lines::AoiTableTest;

// The 9.0f passed in differs from the 0.0f the runs expect in value3 afterwards.
ANALYSE_PARAMS quietOptions() {
    return aoi_lines::QuietOptions(0, 9.0f);
}

TEST_F(MedicalCardLinesTest, SmallCardsAreDoubled) {
    // Width alone does not decide: 2000 x 899 (1,798,000 pixels) is doubled, while the narrower
    // 1400 x 1300 (1,820,000 pixels) is kept at its size.
    struct Case {
        int w, h;
        bool zoom;
    } cases[] = {
        {1300, 1000, true}, {1500, 1100, true}, {1400, 1300, false}, {2000, 899, true}, {1400, 900, true}};
    for (const Case& c : cases)
        EXPECT_EQ(MedicalCardNeedsZoom(c.w, c.h), c.zoom) << c.w << " x " << c.h;

    // A run on a doubled card and one on a card kept at its size; the angle is written either way.
    struct Run {
        int w, h, bits;
        bool zoom;
    } runs[] = {{120, 80, 24, true}, {1400, 1300, 24, false}, {60, 40, 8, true}};
    // The options are built anew for each run because the locator writes its angle into them. The
    // card is plain white, so the expected angle is 0.
    for (const Run& r : runs) {
        SCOPED_TRACE(r.w);
        CImage img(r.w, r.h, r.bits);
        img.Set(255);
        ANALYSE_PARAMS o = quietOptions();
        TraceCapture trace;
        fnQuindle_LocateLines4Medical(img, &o);
        EXPECT_EQ(IsMedicalImageZoomed(), r.zoom);
        EXPECT_EQ(fnQuindle_MedicalNeedScaleDown(), r.zoom);
        // The caller's image is itself replaced: 120 x 80 comes back 240 wide, and the 8-bit card
        // comes back with 24 bits.
        EXPECT_EQ(img.GetWidth(), r.zoom ? 2 * r.w : r.w);
        EXPECT_EQ(img.GetBitCount(), 24);
        EXPECT_EQ(img.GetDPI(), 500);
        EXPECT_FLOAT_EQ(o.value3, 0.0f);
        EXPECT_EQ(trace.contains("Zoom Time = "), r.zoom);
        EXPECT_TRUE(trace.contains("Locate Line 4 Medical Time = "));
        // Stops the test here on a wrong count, since entry 2 is read next.
        ASSERT_EQ(g_nAoiCount, 3);
        EXPECT_EQ(g_aoiTable[2].kind, 2);
        EXPECT_EQ(g_aoiTable[2].fieldImage.GetWidth(), img.GetWidth());
    }
}

TEST_F(MedicalCardLinesTest, LinesMuchSmallerThanTheirFieldAreDropped) {
    CImage f(1, 1, 8);
    // A recorded line of field 5, buffer 1, chain 2: 120 x 100 = 12,000 pixels.
    fnQuindle_Add_Ship_AOI(RECT{0, 0, 120, 100}, RECT{0, 0, 120, 100}, 0, L"", L"", 5, 1, 2, f);
    // A line is dropped only when the recorded area is more than ten times its own: 12,000 / 1,000
    // = 12 drops it, 12,000 / 1,200 = 10 does not. The last three cases keep the 1,000-pixel line
    // and change one of field, buffer or chain, which is enough to spare it.
    struct Case {
        const char* name;
        RECT r;
        int field, buffer, chain;
        bool dropped;
    } cases[] = {{"twelve times smaller", {0, 0, 10, 100}, 5, 1, 3, true},
                 {"eight times smaller", {0, 0, 15, 100}, 5, 1, 3, false},
                 {"exactly ten times", {0, 0, 12, 100}, 5, 1, 3, false},
                 {"another field", {0, 0, 10, 100}, 6, 1, 3, false},
                 {"another buffer", {0, 0, 10, 100}, 5, 2, 3, false},
                 {"the same chain", {0, 0, 10, 100}, 5, 1, 2, false}};
    for (const Case& c : cases)
        EXPECT_EQ(LineDwarfedByField(c.r, c.field, c.buffer, c.chain), c.dropped) << c.name;
}

TEST_F(MedicalCardLinesTest, GradientBinarisationOfEightBitCards) {
    CImage card(200, 120, 8);
    card.Set(220);
    // Dark bars ten pixels wide, the first at x = 40 and the last at x = 160, with paper between
    // them.
    for (int y = 40; y < 80; ++y)
        for (int x = 30; x < 170; ++x)
            if ((x / 10) % 2 == 0)
                *card.GetPtrXY(x, y) = 30;
    {
        // The block ends this capture before the colour card starts its own.
        TraceCapture trace;
        fnQuindle_img_OCR_ViaGrad_Medical(card);
        EXPECT_TRUE(trace.contains("Total Time "));
    }
    // The card is rewritten in place: x = 45 lies in a bar (45 / 10 = 4, even), x = 35 between
    // bars, and (5, 5) outside the band.
    EXPECT_EQ(*card.GetPtrXY(45, 60), 0);
    EXPECT_EQ(*card.GetPtrXY(35, 60), 255);
    EXPECT_EQ(*card.GetPtrXY(5, 5), 255);
    EXPECT_EQ(g_resImg.GetWidth(), 200);

    // A colour card is only kept.
    CImage colour(30, 20, 24);
    colour.Set(77);
    TraceCapture trace;
    fnQuindle_img_OCR_ViaGrad_Medical(colour);
    EXPECT_TRUE(trace.contains("Total Time "));
    EXPECT_EQ(colour.GetPtrXY(3, 3)[0], 77);
    // The kept image now has the colour card's depth and width, no longer the 200 pixels of the
    // first card.
    EXPECT_EQ(g_resImg.GetBitCount(), 24);
    EXPECT_EQ(g_resImg.GetWidth(), 30);
}

} // namespace
