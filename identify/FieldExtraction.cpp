// Field images of the table of areas of interest cut out of a document image and prepared by each area's
// operation mask (ring-filter threshold of the chosen colour bands, inversion, middle-bar removal,
// erosion), then written to the area's image path for the recognition engines.
#include "QuindleBinarise.h"

#include "identify/AoiTable.h"
#include "imaging/colour/AreaTools.h"
#include "imaging/colour/BandMasks.h"
#include "imaging/colour/RingFilter.h"
#include "state/IdentifyGlobals.h"

#include "EntryGuard.h"
#include "QuindleColour.h"
#include "QuindleFilters.h"

#include <algorithm>
#include <cstring>

namespace {

// Operation bits acting here.
constexpr AOI_OperationMasks kBand0 = 0x4; // byte 0 (blue) of the pixel
constexpr AOI_OperationMasks kBand1 = 0x2;
constexpr AOI_OperationMasks kBand2 = 0x1; // byte 2 (red)
constexpr AOI_OperationMasks kInvert = 0x10;
constexpr AOI_OperationMasks kMidBars = 0x40;
constexpr AOI_OperationMasks kErode = 0x80;
constexpr AOI_OperationMasks kBestBand = 0x100;

// The band preparation reads a margin of 3 pixels around the area.
constexpr int kMargin = 3;

int clampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
}

// Of the selected bands keeps only the one of highest contrast over r (the first on ties, band 0 when none
// has any contrast).
void keepBestBand(CImage& img, RECT& r, bool bands[3]) {
    int best = 0, bestContrast = 0;
    for (int b = 0; b < 3; ++b) {
        if (!bands[b])
            continue;
        const int contrast = Rect_Histogram_Contrast(img, &r, b, 3, 1.0f);
        if (contrast > bestContrast) {
            bestContrast = contrast;
            best = b;
        }
    }
    bands[0] = bands[1] = bands[2] = false;
    bands[best] = true;
}

// The plain copy of the rectangle left .. right - 1, top .. bottom - 1 at the image's depth and palette.
// The copy takes the darker of both images per byte, so the field starts white.
void plainCopy(CImage& img, CImage& field, int left, int top, int right, int bottom) {
    if (!field.Reallocate(right - left, bottom - top, img.GetBitCount()))
        return;
    const int colours = std::min(img.GetNumColors(), field.GetNumColors());
    if (colours > 0)
        std::memcpy(field.GetColors(), img.GetColors(), sizeof(RGBQUAD) * static_cast<size_t>(colours));
    field.Set(255);
    fnQuindle_CopyImg2Img(field, 0, 0, img, left, top, right, bottom);
}

} // namespace

void Extruct_AOIs_from_image_New(CImage& img, float dx, float dy, int ringOffset, int keep) {
    QUINDLE_GUARDED_ENTRY_VOID("Extruct_AOIs_from_image_New", [&] {
        const int w = img.GetWidth(), h = img.GetHeight();
        if (w <= 0 || h <= 0 || !img.GetBits())
            return;
        CImage paste(img);
        g_workImg = img;
        const long long shiftX = static_cast<long long>(dx), shiftY = static_cast<long long>(dy);
        const bool colour = img.GetBitCount() == 24;

        for (int i = 0; i < g_nAoiCount; ++i) {
            const AOI_INFO& area = g_aoiTable[i];
            const int left = clampToInt(std::max<long long>(area.rect.left + shiftX, 0));
            const int top = clampToInt(std::max<long long>(area.rect.top + shiftY, 0));
            const int right = clampToInt(std::min<long long>(area.rect.right + shiftX, w - 1));
            const int bottom = clampToInt(std::min<long long>(area.rect.bottom + shiftY, h - 1));
            if (right <= left || bottom <= top)
                continue;
            const AOI_OperationMasks mask = area.opMask;
            // A field image of its own per area: an area that yields none writes no file, rather than the
            // image of the area before it.
            CImage field;
            if (mask != 0) {
                // The band steps need the three bytes of a colour pixel.
                if (!colour)
                    continue;
                RECT r{left - kMargin, top - kMargin, right + kMargin, bottom + kMargin};
                bool bands[3] = {(mask & kBand0) != 0, (mask & kBand1) != 0, (mask & kBand2) != 0};
                if (mask & kBestBand)
                    keepBestBand(img, r, bands);
                RingFilter_Threshold_Aoi_Col(img, paste, &r, ringOffset, bands, false);
                Merge_BandMasks_Aoi(paste, field, &r, bands, false);
                if (!field.GetBits())
                    continue;
                if (mask & kInvert)
                    If_Need_Invert_Do(field);
                if (mask & kMidBars)
                    DelMidBars(field, 7, false, false);
                // The mask covers the widened area as clipped to the image: paste it where it was cut.
                if (keep)
                    Copy_Img_2_Img(field, paste, std::max(r.left, 0), std::max(r.top, 0));
            } else {
                plainCopy(img, field, left, top, right, bottom);
                if (!field.GetBits())
                    continue;
            }
            if (mask & kErode)
                ImageErosion(field);
            field.SetXPelsPerMeter(img.GetXPelsPerMeter());
            field.SetYPelsPerMeter(img.GetYPelsPerMeter());
            field.ExportFile(area.imagePath);
        }
        if (keep)
            img = paste;
        else
            img = g_workImg;
    });
}
