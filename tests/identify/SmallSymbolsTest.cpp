// Small-symbol location: delimiter candidates of an 8-bit line with commas, the drawing and its palette,
// and a 24-bit image kept unsearched.
#include "QuindleIdentify.h"

#include "CContours.h"
#include "contours/TraceCapture.h"
#include "imaging/edges/KeptImages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A white 8-bit strip with a line of words parted by commas, drawn in the built-in font.
CImage commaLine(int bits = 8) {
    CImage img(900, 120, 24);
    img.Set(255);
    img.AddText(L"ALPHA, BETA, GAMMA, DELTA", RECT{20, 30, 880, 90}, 0, 0x000000, 32);
    if (bits == 8)
        img.ColorToGray();
    return img;
}

bool samePixels(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetBitCount() == b.GetBitCount() && std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0;
}

struct LayerScope {
    explicit LayerScope(int layer) { g_curLayer = layer; }
    ~LayerScope() {
        g_curLayer = 0;
        g_resImg.Reallocate(1, 1, 24);
    }
};

} // namespace

TEST(SmallSymbolsTest, CommasOfAnEightBitLineBecomeDelimiterCandidatesOfTheCurrentLayer) {
    for (int layer : {0, 2}) {
        SCOPED_TRACE(layer);
        LayerScope scope(layer);
        CImage img = commaLine();
        const CImage before(img);
        TraceCapture trace;
        fnQuindle_LocateSmallSymbols(img, false);
        EXPECT_GT(GetDelimiters(layer).count, 0);
        EXPECT_GT(mainContours.nChains[layer], 0);
        EXPECT_TRUE(trace.contains("Small Symbols Search Time = ")) << trace.text();
        EXPECT_TRUE(trace.contains("Total Time "));
        // Without drawing the image keeps its pixels and palette, and is kept as the result.
        EXPECT_TRUE(samePixels(img, before));
        EXPECT_EQ(std::memcmp(img.GetColors(), before.GetColors(), 256 * sizeof(RGBQUAD)), 0);
        EXPECT_TRUE(samePixels(g_resImg, before));
    }
}

TEST(SmallSymbolsTest, DrawingSetsThePaletteAndMarksTheFinds) {
    LayerScope scope(1);
    CImage img = commaLine();
    fnQuindle_LocateSmallSymbols(img, true);
    const RGBQUAD c249 = img.GetPaletteColor(249);
    // COLORREF 0x40C0E0: red 0xE0, green 0xC0, blue 0x40.
    EXPECT_EQ(c249.rgbRed, 0xE0);
    EXPECT_EQ(c249.rgbGreen, 0xC0);
    EXPECT_EQ(c249.rgbBlue, 0x40);
    int marked = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            marked += img.GetPtrXY(x, y)[0] >= 249;
    EXPECT_GT(marked, 0);
    EXPECT_TRUE(samePixels(g_resImg, img));
}

TEST(SmallSymbolsTest, AColourImageIsKeptUnsearchedAndUntraced) {
    LayerScope scope(0);
    CImage img = commaLine(24);
    const CImage before(img);
    mainContours.ReInitializMem(4000, 1024);
    GetDelimiters(0).RemoveAll();
    TraceCapture trace;
    fnQuindle_LocateSmallSymbols(img, true);
    EXPECT_TRUE(trace.text().empty()) << trace.text();
    EXPECT_TRUE(samePixels(img, before));
    EXPECT_TRUE(samePixels(g_resImg, before));
    EXPECT_EQ(GetDelimiters(0).count, 0);
}
