// Pin dots between drawn characters: candidates per band, their 3 x 3 marks, and the spot drawing.
#include "QuindleColour.h"

#include "CContours.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace fixtures;

namespace {

using Dots = std::vector<std::pair<int, int>>;

// A text line of block characters (4 x 14 strokes, 12 columns apart) on a light ground with a pin dot in
// each of the first three gaps, centred on (x, 20): one dark pixel, or a square of 2 r + 1 pixels.
const Dots kDots = {{14, 20}, {26, 20}, {38, 20}};

CImage textLine(int r = 0, int ink = 90) {
    CImage img = constant(60, 40, 210);
    for (int c = 0; c < 4; ++c)
        for (int y = 13; y <= 26; ++y)
            for (int x = 8 + 12 * c; x < 12 + 12 * c; ++x)
                if (x < 60)
                    px8(img, x, y) = 40;
    for (auto [x, y] : kDots)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                px8(img, x + dx, y + dy) = static_cast<BYTE>(ink);
    return img;
}

Dots candidates(int buf) {
    Dots out;
    const CVector<CAND_SPOT_INFO>& list = GetDelimiters(buf);
    for (int i = 0; i < list.count; ++i)
        out.emplace_back(list[i].cx, list[i].cy);
    return out;
}

bool inSquare(int x, int y, const Dots& dots) {
    return std::any_of(dots.begin(), dots.end(), [&](const auto& d) {
        return std::abs(x - d.first) <= 1 && std::abs(y - d.second) <= 1;
    });
}

TEST(PinDotsTest, DotsBetweenCharactersAreFoundAndMarked) {
    GetDelimiters(2).Add(CAND_SPOT_INFO{-1, 0, 0, 0, 0, 5, 5, -1, 24}); // stale, must go
    const CImage source = textLine();
    CImage img(source);
    TraceCapture trace;
    fnQuindle_FindPinDots(img);
    EXPECT_EQ(candidates(0), kDots);
    EXPECT_TRUE(candidates(2).empty());
    EXPECT_TRUE(trace.contains("Candidates has been found"));
    EXPECT_TRUE(trace.contains("   3,   0,   0 Candidates"));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(px8(img, x, y), inSquare(x, y, kDots) ? 255 : px8(source, x, y)) << x << "," << y;
}

TEST(PinDotsTest, ColourBandsGoToTheirBuffersAndBytes) {
    // The same text in every band, with the dots only in the red band (byte 2) at one place and only in
    // the blue band (byte 0) at another.
    const CImage grey = textLine();
    CImage img(60, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            for (int c = 0; c < 3; ++c)
                px24(img, x, y, c) = px8(grey, x, y) == 90 ? 210 : px8(grey, x, y);
    px24(img, 10 + 4, 20, 2) = 90; // red dot at (14, 20)
    px24(img, 38, 20, 0) = 90;     // blue dot at (38, 20)
    const CImage source(img);
    fnQuindle_FindPinDots(img);
    EXPECT_EQ(candidates(0), (Dots{{14, 20}}));
    EXPECT_TRUE(candidates(1).empty());
    EXPECT_EQ(candidates(2), (Dots{{38, 20}}));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            ASSERT_EQ(px24(img, x, y, 2), inSquare(x, y, {{14, 20}}) ? 255 : px24(source, x, y, 2));
            ASSERT_EQ(px24(img, x, y, 1), px24(source, x, y, 1));
            ASSERT_EQ(px24(img, x, y, 0), inSquare(x, y, {{38, 20}}) ? 255 : px24(source, x, y, 0));
        }
    }
}

TEST(PinDotsTest, FirstScannedCentreIsMarked) {
    CImage img = constant(12, 12, 200);
    px8(img, 4, 4) = 60; // the scan's first centre: its mark reaches rows and columns 3..5
    fnQuindle_FindPinDots(img);
    ASSERT_EQ(candidates(0), (Dots{{4, 4}}));
    EXPECT_EQ(px8(img, 3, 3), 255);
    EXPECT_EQ(px8(img, 2, 2), 200);
}

TEST(PinDotsTest, OtherDepthsOnlyEmptyTheLists) {
    for (int bits : {1, 16, 32}) {
        SCOPED_TRACE(bits);
        for (int b = 0; b < 3; ++b)
            GetDelimiters(b).Add(CAND_SPOT_INFO{-1, 0, 0, 0, 0, 5, 5, -1, 24});
        const CImage source = noise(20, 20, bits, 9);
        CImage img(source);
        fnQuindle_FindPinDots(img);
        EXPECT_TRUE(samePixels(img, source));
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(GetDelimiters(b).count, 0);
    }
    CImage none;
    fnQuindle_FindPinDots(none);
}

TEST(PinDotsTest, SpotsOfTheDotsAreDrawnWithTheContours) {
    // The image is stretched and its edges traced first; dots of 3 x 3 pixels stand that.
    CImage img = textLine(1, 40);
    GetDelimiters(0).Add(CAND_SPOT_INFO{-1, 0, 0, 0, 0, 5, 5, -1, 24});
    TraceCapture trace;
    fnQuindle_FindPinDotsSpots(img);
    EXPECT_EQ(GetDelimiters(0).count, 0); // the dots become spots, not candidates
    Dots ringCentres;
    for (int i = 0; i < mainContours.nSpots[0]; ++i) {
        const SPOT_INFO& s = mainContours.pSpots[0][i];
        if (s.Kind == 30)
            ringCentres.emplace_back((s.Left + s.Right) / 2, (s.Top + s.Bottom) / 2);
    }
    std::sort(ringCentres.begin(), ringCentres.end());
    EXPECT_EQ(ringCentres, kDots);
    // Each ring is painted in entry 254 two pixels around its dot.
    for (auto [x, y] : kDots) {
        EXPECT_EQ(px8(img, x, y + 2), 254);
        EXPECT_EQ(px8(img, x - 2, y), 254);
    }
    int over249 = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            over249 += px8(img, x, y) > 249 && px8(img, x, y) != 250 && px8(img, x, y) != 251 &&
                       px8(img, x, y) != 254;
    EXPECT_EQ(over249, 0); // grey levels stop at 249; only the three drawing entries lie above
    const RGBQUAD p250 = img.GetPaletteColor(250), p255 = img.GetPaletteColor(255);
    EXPECT_EQ(p250.rgbRed, 0xD8);
    EXPECT_EQ(p250.rgbBlue, 0x18);
    EXPECT_EQ(p255.rgbRed, 0x10);
    EXPECT_EQ(p255.rgbBlue, 0xD0);
    EXPECT_TRUE(trace.contains("Find And Add Pin Dots Delimiters Time = "));

    const CImage colour = noise(30, 30, 24, 2);
    CImage c(colour);
    GetDelimiters(0).Add(CAND_SPOT_INFO{-1, 0, 0, 0, 0, 5, 5, -1, 24});
    fnQuindle_FindPinDotsSpots(c);
    EXPECT_TRUE(samePixels(c, colour));
    EXPECT_EQ(GetDelimiters(0).count, 0);
}

} // namespace
