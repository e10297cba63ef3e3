// Per-band binarisation of card field images: band selection, the edge detector's settings, the level
// image of each band, and the round-spot marking cases.
#include "imaging/binarise/CNormalIDhandling.h"

#include "CContours.h"
#include "imaging/ImageFixtures.h"
#include "imaging/edges/Canny.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace fixtures;

namespace {

// A field of dark strokes (grey 40) on light paper (215): vertical bars three pixels wide.
bool stroke(int x, int y, int h) {
    return y >= h / 4 && y < h - h / 4 && (x % 12) >= 4 && (x % 12) < 7 && x > 8;
}

CImage colourField(int w, int h) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                px24(img, x, y, c) = stroke(x, y, h) ? 40 : 215;
    return img;
}

SPOT_INFO spotBox(int left, int top, int width, int height) {
    SPOT_INFO s{};
    s.Left = static_cast<UINT16>(left);
    s.Top = static_cast<UINT16>(top);
    s.Right = static_cast<UINT16>(left + width);
    s.Bottom = static_cast<UINT16>(top + height);
    s.Area = width * height;
    s.Flags = 0x10 | 0x20;
    return s;
}

FIELD_INFO fieldWith(UINT16 flags4, UINT8 block0) {
    FIELD_INFO f{};
    f.Flags4 = flags4;
    f.Params[0] = block0;
    return f;
}

} // namespace

TEST(CNormalIDhandlingTest, OnlySelectedBandsAreBinarised) {
    const int w = 80, h = 40;
    const CImage original = colourField(w, h);
    const struct {
        const char* name;
        BYTE bands[3]; // blue, green, red
    } cases[] = {
        {"red only", {0, 0, 1}}, {"green and blue", {1, 1, 0}}, {"all", {1, 1, 1}}, {"none", {0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(original);
        int levels[3] = {20, 20, 20};
        BYTE bands[3] = {c.bands[0], c.bands[1], c.bands[2]};
        CNormalIDhandling handler(&mainContours);
        handler.BinarizeByBands(img, levels, bands, nullptr);
        ASSERT_EQ(img.GetBitCount(), 24);
        for (int byte = 0; byte < 3; ++byte) {
            SCOPED_TRACE(byte);
            const bool selected = c.bands[byte] != 0;
            int ink = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int v = px24(img, x, y, byte);
                    ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
                    if (!selected) {
                        ASSERT_EQ(v, 255) << x << "," << y;
                    }
                    ink += v == 0;
                }
            if (selected) {
                // Stroke centres are ink, the paper between strokes is not.
                EXPECT_EQ(px24(img, 12 * 3 + 5, h / 2, byte), 0);
                EXPECT_EQ(px24(img, 12 * 3 + 10, h / 2, byte), 255);
                EXPECT_GT(ink, 0);
            }
        }
    }
    EXPECT_EQ(g_Canny.m_nMaxSpots, 4000);
}

TEST(CNormalIDhandlingTest, OtherDepthsAreLeftUnchanged) {
    CNormalIDhandling handler(&mainContours);
    CImage grey = noise(30, 20, 8, 4);
    const CImage greyCopy(grey);
    int levels[3] = {10, 10, 10};
    BYTE bands[3] = {1, 1, 1};
    handler.BinarizeByBands(grey, levels, bands, nullptr);
    EXPECT_TRUE(samePixels(grey, greyCopy));
    CImage colour = noise(30, 20, 24, 5);
    const CImage colourCopy(colour);
    handler.BinarizeBand(colour, 10, nullptr, 0);
    EXPECT_TRUE(samePixels(colour, colourCopy));
}

TEST(CNormalIDhandlingTest, EdgeThresholdIsCappedUpTo100Rows) {
    // Strong strokes give an automatic edge threshold far above 32; fields up to 100 rows high cap it.
    for (int h : {100, 101}) {
        SCOPED_TRACE(h);
        CImage band = gray(120, h, [h](int x, int y) { return stroke(x, y, h) ? 10 : 245; });
        g_Canny.m_nMaxSpots = 123;
        CNormalIDhandling handler(&mainContours);
        handler.BinarizeBand(band, 20, nullptr, 0);
        if (h == 100) {
            EXPECT_LE(g_Canny.m_nEdgeThreshold, 32);
        } else {
            EXPECT_GT(g_Canny.m_nEdgeThreshold, 32);
        }
        EXPECT_EQ(g_Canny.m_nMaxSpots, 4000);
    }
}

TEST(CNormalIDhandlingTest, WithoutALevelImageEveryPixelIsBackground) {
    // Bands two pixels high have an empty histogram rectangle and no hill: a fresh object has no level
    // image, and one of another size is not read at the new size; the level is then 0 everywhere.
    CNormalIDhandling handler(&mainContours);
    CImage tiny = gray(2, 2, [](int x, int y) { return x + y == 0 ? 0 : 200; });
    handler.BinarizeBand(tiny, 0, nullptr, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(px8(tiny, x, y), 255);
    CImage strip = gray(200, 2, [](int x, int) { return x % 7 ? 200 : 0; });
    handler.BinarizeBand(strip, 0, nullptr, 0);
    for (int x = 0; x < 200; ++x)
        EXPECT_EQ(px8(strip, x, 1), 255) << x;
    EXPECT_EQ(handler.m_LevelImg.GetWidth(), 200);
    // A band with hills builds its own level image again.
    CImage field = gray(80, 40, [](int x, int y) { return stroke(x, y, 40) ? 40 : 215; });
    handler.BinarizeBand(field, 20, nullptr, 0);
    EXPECT_EQ(handler.m_LevelImg.GetWidth(), 80);
    EXPECT_EQ(px8(field, 12 * 3 + 5, 20), 0);
}

TEST(CNormalIDhandlingTest, RoundSpotMarking) {
    const int W = 60, H = 60;
    // Which columns and rows of a spot 40 high and 20 wide (aspect 2) with its box at (20, 10) the
    // ellipse covers: columns cx - k and cx + k for k < r, rows cy - e .. cy + e.
    auto ellipse = [](int x, int y, int cx, int cy, int r, float aspect) {
        const int k = std::abs(x - cx);
        if (k >= r)
            return false;
        const int e =
            static_cast<int>(std::lround(std::cos(std::asin(static_cast<double>(k) / r)) * r * aspect));
        return y >= cy - e && y <= cy + e;
    };
    const struct {
        const char* name;
        SPOT_INFO spot;
        bool wide;
        bool marked;
    } cases[] = {
        {"round spot", spotBox(20, 10, 20, 40), false, true},
        {"round spot, wide", spotBox(20, 10, 20, 40), true, true},
        {"wider than two thirds", spotBox(15, 10, 30, 40), false, false},
        {"narrower than a third", spotBox(24, 10, 12, 40), false, false},
        {"lower than half the field", spotBox(20, 10, 14, 28), false, false},
        {"not an outer character contour",
         [] {
             SPOT_INFO s = spotBox(20, 10, 20, 40);
             s.Flags = 0x10;
             return s;
         }(),
         false, false},
        {"too little area",
         [] {
             SPOT_INFO s = spotBox(20, 10, 20, 40);
             s.Area = 399;
             return s;
         }(),
         false, false},
        {"a sharp turn in the direction function",
         [] {
             SPOT_INFO s = spotBox(20, 10, 20, 40);
             for (int i = 32; i < 64; ++i)
                 s.DirAngles[i] = 20.0f; // the rise from sample 31 is 32 x 20 = 640
             return s;
         }(),
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImage band = constant(W, H, 100);
        SPOT_INFO spot = c.spot;
        CNormalIDhandling handler(&mainContours);
        handler.MarkRoundSpot(band, &spot, c.wide);
        const int cx = 20 + 10, cy = 10 + 20;
        const int r = c.wide ? 7 : 5;
        int marked = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool want = c.marked && ellipse(x, y, cx, cy, r, 2.0f);
                ASSERT_EQ(px8(band, x, y), want ? 250 : 100) << x << "," << y;
                marked += want;
            }
        if (c.marked) {
            EXPECT_GT(marked, 0);
        }
    }
    // The half-heights reach 10 (14 when wide) at the centre column.
    CImage band = constant(W, H, 100);
    SPOT_INFO spot = spotBox(20, 10, 20, 40);
    CNormalIDhandling handler(&mainContours);
    handler.MarkRoundSpot(band, &spot, false);
    EXPECT_EQ(px8(band, 30, 20), 250);
    EXPECT_EQ(px8(band, 30, 19), 100);
    EXPECT_EQ(px8(band, 30, 40), 250);
    EXPECT_EQ(px8(band, 30, 41), 100);
}

TEST(CNormalIDhandlingTest, RoundSpotsNearTheBorderStayInside) {
    // A spot against the right and bottom border: columns cx + k from W - 1 on and the last row are not
    // written (the columns pairs with them neither).
    const int W = 30, H = 40;
    CImage band = constant(W, H, 100);
    SPOT_INFO spot = spotBox(W - 13, H - 36, 12, 35); // cx = W - 7, cy = H - 19
    CNormalIDhandling handler(&mainContours);
    handler.MarkRoundSpot(band, &spot, true);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int k = std::abs(x - (W - 7));
            const bool pairInside = k < 7 && (W - 7) + k < W - 1;
            if (!pairInside || y == H - 1) {
                ASSERT_EQ(px8(band, x, y), 100) << x << "," << y;
            }
        }
    EXPECT_EQ(px8(band, W - 7, H - 19), 250);
}

TEST(CNormalIDhandlingTest, RoundSpotsOfABufferFollowTheFieldSwitches) {
    const int W = 60, H = 60;
    const int savedCount = mainContours.nSpots[3];
    ASSERT_GE(mainContours.maxSpotIdx[3], 1);
    mainContours.pSpots[3][0] = spotBox(20, 10, 20, 40);
    mainContours.pSpots[3][1] = spotBox(2, 2, 3, 3);
    mainContours.nSpots[3] = 2;
    CNormalIDhandling handler(&mainContours);

    FIELD_INFO narrow = fieldWith(0x8000, 0x00), wide = fieldWith(0x8000, 0x80);
    EXPECT_TRUE(CNormalIDhandling::roundSpotMarking(&narrow));
    EXPECT_FALSE(CNormalIDhandling::wideRoundSpots(&narrow));
    EXPECT_TRUE(CNormalIDhandling::wideRoundSpots(&wide));
    FIELD_INFO off = fieldWith(0x7FFF, 0xFF);
    EXPECT_FALSE(CNormalIDhandling::roundSpotMarking(&off));
    EXPECT_FALSE(CNormalIDhandling::roundSpotMarking(nullptr));

    CImage a = constant(W, H, 100), b = constant(W, H, 100);
    handler.MarkRoundSpots(3, a, &narrow);
    handler.MarkRoundSpots(3, b, &wide);
    // Half-width 5 against 7: column 30 + 6 is marked only by the wide form.
    EXPECT_EQ(px8(a, 34, 30), 250);
    EXPECT_EQ(px8(a, 36, 30), 100);
    EXPECT_EQ(px8(b, 36, 30), 250);
    // The small spot is not round enough to be marked.
    EXPECT_EQ(px8(a, 3, 3), 100);
    handler.MarkRoundSpots(7, a, &wide); // no such buffer
    mainContours.nSpots[3] = savedCount;
}
