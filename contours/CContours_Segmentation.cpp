// Segmentation entry points: short fixed sequences of collection, selection and chain location on the
// global store mainContours for callers outside the contour code.
#include "QuindleContours.h"

#include "CContours.h"

namespace {

bool validBuffer(int buf) {
    return buf >= 0 && buf < CContours::kBuffers;
}

} // namespace

void Image_Threshold(CImage& img, unsigned char t) {
    mainContours.Cut_Image(img, t);
}

void Image_Segmentation(CImage& img, unsigned char t, int minArea) {
    CImage tags(img);
    CImage framed(img);
    mainContours.Fill_Frame(framed, 1);
    mainContours.Build_Countours_TagLayyer(framed, tags, t);
    mainContours.Collect_Contours(0, tags, 1, t, minArea, 0, 0, true);

    img.CropImageTopGrayLevels(249, -1);
    img.SetPaletteColor(254, 0xFFFF00);
    img.SetPaletteColor(255, 0x00FFFF);
    img.SetPaletteColor(253, 0x00C000);
    img.SetPaletteColor(252, 0x0000C0);
    mainContours.Draw_All_Contours(0, img, 254, 255);
}

void Image_Segmentation_For_yGrad(CImage& img, unsigned char t, int n) {
    CImage framed(img);
    mainContours.Fill_Frame(framed, 3);
    mainContours.Build_Countours_TagLayyer(framed, img, t);
    mainContours.Collect_Contours(0, img, 0, t, 4, 0, 0, true);
    // Every spot becomes a horizontal piece; the pieces are then linked into runs, and the first spot
    // of each long run (Kind 10) is left out of the drawing below.
    mainContours.Select_H_Lines(0, n);
    mainContours.Locate_HLines_Chains(0);

    img.SetPaletteColor(253, 0x00C0C0);
    img.SetPaletteColor(254, 0xC0C000);
    img.SetPaletteColor(255, 0x0000FF);
    mainContours.Draw_Selected_Contours(0, 7, 0, img, 254, 255);
}

void Image_Segmentation_Col(CImage& img, int buf, unsigned char t) {
    if (!validBuffer(buf))
        return;
    CImage framed(img);
    CImage tags(img.GetWidth(), img.GetHeight(), 8);
    mainContours.Fill_Frame(framed, 2);
    mainContours.Build_Countours_TagLayyer(framed, tags, t);
    mainContours.Collect_Contours(buf, tags, 1, t, 10, 0, 0, true);
    mainContours.Locate_Characters_Chains(buf, 0, 1);
}

void Image_Segmentation_For_Frame(CImage& img, int buf, int* levels, int minArea, bool draw) {
    if (!validBuffer(buf) || levels == nullptr)
        return;
    CImage tags(img.GetWidth(), img.GetHeight(), 8);
    tags.Set(0);
    mainContours.Fill_SimpleFrame(img, 3);
    const int maxW = img.GetWidth() >> 3;
    const int maxH = img.GetHeight() >> 3;
    for (int i = 0; levels[i] > 0; ++i) {
        const int level = levels[i];
        mainContours.Build_Countours_TagLayyer(img, tags, static_cast<unsigned char>(level & 0xFF));
        mainContours.Collect_Contours(buf, tags, 1, level, minArea, maxW, maxH, i == 0);
    }
    if (draw) {
        img.SetPaletteColor(254, 0xFFFF00);
        img.SetPaletteColor(255, 0x00FFFF);
        mainContours.Draw_All_Contours(buf, img, 254, 255);
    }
}
