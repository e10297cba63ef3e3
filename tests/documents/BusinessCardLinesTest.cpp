// The business-card line locator: what it refuses, the resolution rule, the glyph scale and the size of
// the composed band images, the record kinds, the OCR front's gap settings, and the address-label
// preparation on a dot-matrix texture and on plain print.
#include "QuindleDocuments.h"

#include "QuindleOcr.h"
#include "documents/BusinessCardLines.h"
#include "documents/DocumentLines.h"
#include "identify/AoiTable.h"
#include "ocr/ReceiptLayout.h"

#include "contours/TraceCapture.h"

#include "CImage.h"
#include "support/AoiLineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using BusinessCardLinesTest = aoi_lines::AoiTableTest;

// The 7 and 9.0 serve as markers: a call that leaves value2 or value3 alone still shows them
// afterwards, while one that writes a result replaces them.
ANALYSE_PARAMS quietOptions() {
    return aoi_lines::QuietOptions(7, 9.0f);
}

// Size and depth are compared first, so the row loop can use a's dimensions for both images. Rows
// are compared one at a time through GetPtrXY, which keeps padding at the row ends out of the
// result.
bool sameBytes(CImage& a, CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return false;
    // Width times depth must come to whole bytes for the last pixels to count: 40 pixels at 1 bit
    // give 5 bytes.
    const int rowBytes = a.GetWidth() * a.GetBitCount() / 8;
    for (int y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetPtrXY(0, y), b.GetPtrXY(0, y), static_cast<size_t>(rowBytes)) != 0)
            return false;
    return true;
}

TEST_F(BusinessCardLinesTest, OnlyColourImagesAreSearched) {
    CImage r(8, 8, 8);
    // This record is in the table before the call, so a count still at 1 afterwards shows that a
    // refused image neither clears the table nor adds to it.
    fnQuindle_Add_Ship_AOI(RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1}, 0, L"kept", L"", 0, 0, -1, r);
    for (int bits : {1, 8, 32}) {
        SCOPED_TRACE(bits);
        CImage img(40, 30, bits);
        // An accepted image would have 1200 dpi replaced by 300, so finding 1200 again shows that
        // the refusal comes before the resolution rule.
        img.SetDPI(1200, 1200);
        img.Set(80);
        CImage before(img);
        ANALYSE_PARAMS o = quietOptions();
        EXPECT_EQ(fnQuindle_LocateLines4BusinessCards(img, &o), -100);
        EXPECT_TRUE(sameBytes(img, before));
        EXPECT_EQ(img.GetDPI(), 1200);
        EXPECT_EQ(o.value2, 7);
        EXPECT_EQ(g_nAoiCount, 1);
    }
}

TEST_F(BusinessCardLinesTest, ResolutionOutsideTheRuleBecomes300Dpi) {
    struct Case {
        int dpi;
        bool kept;
    } cases[] = {{100, false}, {150, true}, {300, true}, {1190, true}, {1199, false}, {1200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        CImage img(60, 40, 24);
        img.Set(255);
        img.SetDPI(c.dpi, c.dpi);
        // The rule has to be asked before the locator runs, because the locator may overwrite the
        // image's resolution.
        EXPECT_EQ(KeepsCardResolution(img.GetXPelsPerMeter()), c.kept);
        ANALYSE_PARAMS o = quietOptions();
        // A blank card still returns 0, so 0 means the image was accepted, not that lines were
        // found.
        ASSERT_EQ(fnQuindle_LocateLines4BusinessCards(img, &o), 0);
        EXPECT_EQ(img.GetDPI(), c.kept ? c.dpi : 300);
    }
}

TEST_F(BusinessCardLinesTest, NarrowCardsAreComposedAtDoubleSize) {
    struct Case {
        int width, scale;
    } cases[] = {{1500, 2}, {1501, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The limit is inclusive: 1500 pixels still double, 1501 do not.
        EXPECT_EQ(CardGlyphScale(c.width), c.scale);
        CImage img(c.width, 24, 24);
        img.Set(255);
        ANALYSE_PARAMS o = quietOptions();
        TraceCapture trace;
        ASSERT_EQ(fnQuindle_LocateLines4BusinessCards(img, &o), 0);
        EXPECT_EQ(fnQuindle_GetGliphsScale(), c.scale);
        // A blank card leaves the three band records only, each its band's composed image.
        ASSERT_EQ(g_nAoiCount, 3);
        for (int b = 0; b < 3; ++b) {
            const AOI_INFO& a = g_aoiTable[b];
            EXPECT_EQ(a.kind, 2);
            EXPECT_EQ(a.plane, b);
            EXPECT_EQ(a.fieldIndex, b);
            EXPECT_EQ(a.chainIndex, -1);
            // At scale 2 the 1500 x 24 card gives images of 3000 x 48; at scale 1 the 1501 x 24
            // card keeps its size.
            EXPECT_EQ(a.fieldImage.GetWidth(), c.scale * c.width);
            EXPECT_EQ(a.fieldImage.GetHeight(), c.scale * 24);
            EXPECT_EQ(a.rect.right, c.scale * c.width);
            // Resolution grows with the pixel count, so the composed band keeps the card's
            // physical size.
            EXPECT_EQ(a.fieldImage.GetXPelsPerMeter(), c.scale * img.GetXPelsPerMeter());
        }
        EXPECT_EQ(o.value2, -1);
        EXPECT_FLOAT_EQ(o.value3, 9.0f); // no rotate-output flag
        EXPECT_TRUE(trace.contains("Average Slope = 0.000\n"));
        EXPECT_TRUE(trace.contains("Locate Line 4 BusinessCards Time = "));
    }
}

TEST_F(BusinessCardLinesTest, LargeLinesAreKindThree) {
    struct Case {
        float h;
        // There are two ways to kind 3: an m of 75 is enough even with h at 20, while an h of 50
        // also needs an m of at least 15. The pair 49 and 74 falls one short on both.
        int m, kind;
    } cases[] = {{60, 10, 0}, {40, 80, 3}, {50, 15, 3}, {50, 14, 0}, {49, 74, 0}, {20, 75, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(BusinessLineKind(c.h, c.m), c.kind) << c.h << " " << c.m;
}

TEST_F(BusinessCardLinesTest, CameraSizedCardsWidenTheCharacterGaps) {
    struct Case {
        int w, h;
        // The second case has as many pixels as the first but stands upright and keeps the narrow
        // gaps, so width and height are tested separately. The third is a single row short.
        float floor, tolerance;
    } cases[] = {{2048, 1536, 4.0f, 0.5f}, {1536, 2048, 2.0f, 0.25f}, {2048, 1535, 2.0f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w * 10000 + c.h);
        // Set on purpose, so that the check at the end proves the call switches it off.
        g_bReceiptLayout = true;
        CImage img(c.w, c.h, 24);
        img.Set(255);
        ANALYSE_PARAMS o = quietOptions();
        ASSERT_EQ(fnQuindle_LocateLines4BusinessCards(img, &o), 0);
        EXPECT_FLOAT_EQ(g_fCharGapFloor, c.floor);
        EXPECT_FLOAT_EQ(g_fCharGapTolerance, c.tolerance);
        EXPECT_FALSE(g_bReceiptLayout);
    }
}

TEST_F(BusinessCardLinesTest, RotateOutputStoresTheAngle) {
    CImage img(200, 120, 24);
    img.Set(255);
    ANALYSE_PARAMS o = quietOptions();
    o.flags[2] = true;
    ASSERT_EQ(fnQuindle_LocateLines4BusinessCards(img, &o), 0);
    // The marker 9.0 gives way to the measured angle, which is 0 on a blank card.
    EXPECT_FLOAT_EQ(o.value3, 0.0f);
    // Null options read as all off.
    EXPECT_EQ(fnQuindle_LocateLines4BusinessCards(img, nullptr), 0);
}

// A label of 2 x 2 dots on a 4-pixel pitch over 300 x 200 pixels, as a dot-matrix printer leaves it.
CImage dotMatrixLabel() {
    CImage img(400, 300, 24);
    img.Set(255);
    // This gives 50 rows of 75 dots, the last dot ending at pixel (347, 249).
    for (int y = 50; y < 250; y += 4)
        for (int x = 48; x < 348; x += 4)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    BYTE* p = img.GetPtrXY(x + dx, y + dy);
                    p[0] = p[1] = p[2] = 20;
                }
    return img;
}

// The same area in solid strokes.
CImage plainLabel() {
    CImage img(400, 300, 24);
    img.Set(255);
    for (int y = 50; y < 250; y += 30)
        for (int yy = y; yy < y + 12; ++yy)
            for (int x = 48; x < 348; ++x) {
                // Strokes are 40 pixels long with gaps of 20: x from 60 to 99 is dark, 100 to 119
                // stays white because 100 / 20 = 5 and 5 % 3 = 2.
                if ((x / 20) % 3 == 2)
                    continue;
                BYTE* p = img.GetPtrXY(x, yy);
                p[0] = p[1] = p[2] = 20;
            }
    return img;
}

TEST_F(BusinessCardLinesTest, DotMatrixLabelsAreSoftenedPlainOnesLeft) {
    CImage dots = dotMatrixLabel(), dotsBefore = dots;
    {
        TraceCapture trace;
        EXPECT_TRUE(NeedToPrepareImage4AddressLabels(dots));
        EXPECT_TRUE(trace.contains("NeedToPrepareImage4AddressLabels, H=51\n")) << trace.text();
    }
    fnQuindle_PrepareImage4AddressLabels(dots);
    // Pixel (51, 53), read next, lies between dots both across and down, so it was white before
    // the call.
    EXPECT_FALSE(sameBytes(dots, dotsBefore));
    // Erosion joins the dots: the gaps between them darken.
    EXPECT_LT(dots.GetPtrXY(51, 53)[1], 128);

    CImage plain = plainLabel(), plainBefore = plain;
    EXPECT_FALSE(NeedToPrepareImage4AddressLabels(plain));
    // Called despite the negative answer: the preparation must leave plain print unchanged without
    // its caller checking first.
    fnQuindle_PrepareImage4AddressLabels(plain);
    EXPECT_TRUE(sameBytes(plain, plainBefore));

    // Other depths are never textured.
    CImage grey(400, 300, 8);
    grey.Set(255);
    EXPECT_FALSE(NeedToPrepareImage4AddressLabels(grey));
}

} // namespace
