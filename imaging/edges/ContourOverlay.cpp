// Contour overlay over an 8-bit image, with its six palette colours.
#include "ContourOverlay.h"

#include "CContours.h"

namespace {

// Entries 250 to 255 as SetPaletteColor takes them (red in the low byte).
constexpr COLORREF kOverlayColours[6] = {0x18A8D8, 0x1020C0, 0xC000D0, 0xC04000, 0x10E020, 0xD0C010};

} // namespace

void Draw_Contours_Overlay(CImage& img, int bufN) {
    img.CropImageGrayLevels(249);
    mainContours.Draw_Selected_Contours(bufN, -1, 0x4000000, img, 250, 250);
    mainContours.Draw_Selected_Contours(bufN, -1, 1, img, 251, 251);
    mainContours.Draw_Corners(bufN, -1, 0x4000001, img, 252, 254, 251);
    for (int i = 0; i < 6; ++i)
        img.SetPaletteColor(250 + i, kOverlayColours[i]);
}
