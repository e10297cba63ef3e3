// Pin dots of dot-matrix print found by the contour store's pin-dot scan on an image or on its colour
// bands, marked on the image or drawn with the image's Canny contours.
#include "QuindleColour.h"

#include "CContours.h"
#include "CStopWatch.h"
#include "Trace.h"
#include "imaging/edges/Canny.h"
#include "state/IdentifyGlobals.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr BYTE kMark = 255;
constexpr int kSpotLimit = 4000; // store capacities used when the store has none yet
constexpr int kChainLimit = 1024;

// Sets byte `byteIndex` of the pixels of the 3 x 3 square centred on every candidate of buffer bufN,
// clipped to the image.
void markCandidates(CImage& img, int bufN, int bytesPerPixel, int byteIndex) {
    const CVector<CAND_SPOT_INFO>& list = GetDelimiters(bufN);
    const int w = img.GetWidth(), h = img.GetHeight();
    for (int i = 0; i < list.count; ++i) {
        const int cx = list[i].cx, cy = list[i].cy;
        for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, h - 1); ++y) {
            BYTE* row = img.GetPtrXY(0, y);
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, w - 1); ++x)
                row[x * bytesPerPixel + byteIndex] = kMark;
        }
    }
}

} // namespace

void fnQuindle_FindPinDots(CImage& img) {
    static CStopWatch watch;
    watch.Start();
    for (int b = 0; b < 3; ++b)
        GetDelimiters(b).RemoveAll();
    const int bits = img.GetBitCount();
    if ((bits != 8 && bits != 24) || !img.GetBits() || img.GetWidth() <= 0 || img.GetHeight() <= 0)
        return;
    if (bits == 8) {
        mainContours.FindAndAddPinDotsDelimiters(0, img, true);
    } else {
        Split_Image_RGB(img, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
        for (int b = 0; b < 3; ++b)
            mainContours.FindAndAddPinDotsDelimiters(b, g_bandImg[b], true);
    }
    Trace("Find And Add Pin Dots Delimiters Time = %8.1f  - %4d,%4d,%4d Candidates has been found\n",
          watch.ElapsedMicro() / 1000.0, GetDelimiters(0).count, GetDelimiters(1).count,
          GetDelimiters(2).count);
    if (bits == 8) {
        markCandidates(img, 0, 1, 0);
    } else {
        // Buffer k holds the dots of band k (red, green, blue): red is byte 2 of the pixel, blue byte 0.
        for (int b = 0; b < 3; ++b)
            markCandidates(img, b, 3, 2 - b);
    }
}

void fnQuindle_FindPinDotsSpots(CImage& img) {
    static CStopWatch watch;
    GetDelimiters(0).RemoveAll();
    if (img.GetBitCount() != 8 || !img.GetBits() || img.GetWidth() <= 0 || img.GetHeight() <= 0)
        return;
    // A store that nobody has sized yet gets the capacities of the exported Canny interface, so that a
    // first call on a freshly loaded library has room for its spots.
    if (!mainContours.pSpots[0] || mainContours.maxSpotIdx[0] < 0)
        mainContours.ReInitializMem(kSpotLimit, kChainLimit);
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    std::vector<uint32_t> table(16384 / sizeof(uint32_t), 0u);
    g_Canny.Edges2Contours(img, gradient, edges, 0, table.data(), 5, 0, 1, 95, false, true, 4);
    watch.Start();
    mainContours.FindAndAddPinDotsDelimiters(0, img, false);
    const double ms = watch.ElapsedMicro() / 1000.0;

    img.CropImageGrayLevels(249);
    mainContours.Draw_Selected_Contours(0, 13, 0x4000000, img, 250, 250);
    mainContours.Draw_Selected_Contours(0, 13, 1, img, 251, 251);
    mainContours.Draw_Selected_Contours(0, 30, 1, img, 254, 254);
    constexpr COLORREF kPalette[6] = {0x18A8D8, 0x1020C0, 0xC000D0, 0xC04000, 0x10E020, 0xD0C010};
    for (int i = 0; i < 6; ++i)
        img.SetPaletteColor(250 + i, kPalette[i]);
    Trace("Find And Add Pin Dots Delimiters Time = %8.1f\n", ms);
}
