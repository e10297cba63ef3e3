// Picture fields, the wipe image and the drawing at the end of the location run.
#include "identify/PictureFields.h"

#include "CStatesId.h"
#include "identify/AoiTable.h"
#include "identify/LocateRunGlobals.h"
#include "identify/TextFieldImages.h"
#include "imaging/colour/AoiWipe.h"
#include "state/IdentifyGlobals.h"

#include "QuindleBinarise.h"
#include "QuindleContours.h"
#include "QuindleFilters.h"
#include "QuindleFrame.h"
#include "QuindleIdentify.h"
#include "Trace.h"

#include <cmath>

namespace {

// Cuts the selected template's non-text fields out of the card image, frames, turns and exports
// them, and records them in the AOI table. The wipe step then walks that table and marks the
// fields whose mask has the re-do bit. Drawing into the image comes last, so that the overlay does
// not get into the field pictures.
constexpr int kKindPhoto = 3;
constexpr int kKindSignature = 0x8000;
constexpr AOI_OperationMasks kMaskReDo = 0x20000;      // bit 17
constexpr AOI_OperationMasks kMaskPicture = 0x4000000; // bit 26
constexpr UINT16 kF1ReDo = 0x400;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
constexpr int kWipeSuffixChars = 6; // "_WipeF"

float distance(const F_POINT& a, const F_POINT& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The Spanish signature cut straight out of its skewed rectangle.
CImage straightSignature(CImage& image, const SIGNATURE_CORNERS& s) {
    const F_POINT& lt = s.corner[0];
    const F_POINT& rt = s.corner[1];
    const F_POINT& rb = s.corner[2];
    const F_POINT& lb = s.corner[3];
    const float left = distance(lt, lb), right = distance(rt, rb);
    const float top = distance(rt, lt), bottom = distance(rb, lb);
    const float topDx = rt.x - lt.x, bottomDx = rb.x - lb.x;
    // A side without horizontal extent counts as slope 0, which avoids a division by zero.
    const float topSlope = topDx != 0.0f ? (rt.y - lt.y) / topDx : 0.0f;
    const float bottomSlope = bottomDx != 0.0f ? (rb.y - lb.y) / bottomDx : 0.0f;
    const float cx = (lt.x + rt.x + rb.x + lb.x) / 4.0f, cy = (lt.y + rt.y + rb.y + lb.y) / 4.0f;
    // The tilt is the mean of both slopes: 0.02 and 0.04 give 0.03, about 1.72 degrees.
    const float angle = static_cast<float>(std::atan((topSlope + bottomSlope) * 0.5) * kRadToDeg);
    // Opposite sides are averaged and trimmed by 1.5 pixels: 1012 and 1016 give 1012.5, cut to
    // 1012.
    const int w = static_cast<int>((top + bottom) * 0.5f - 1.5f),
              h = static_cast<int>((left + right) * 0.5f - 1.5f);
    CImage out(std::max(1, w), std::max(1, h), 24);
    out.Set(255);
    RotateImage2Image(image, cx, cy, out, angle);
    return out;
}

} // namespace

// The path changes even when the result is false. "scan0001.jpg" becomes "scan0001_WipeF.jpg" and
// is written; the next call leaves "scan0001_WipeF" and returns false, and a third finds no dot
// and empties it.
bool NextWipePath(CString& stored) {
    const int dot = stored.ReverseFind(L'.');
    stored = dot < 0 ? CString() : stored.Left(dot);
    if (stored.GetLength() <= kWipeSuffixChars || stored.Right(kWipeSuffixChars).Compare(L"_WipeF") == 0)
        return false;
    stored += L"_WipeF.jpg";
    return true;
}

void AddPictureFields(CImage& image, const CImage& work, bool spanish, const SIGNATURE_CORNERS& signature,
                      int draw) {
    Trace("Add picture fields ...\n");
    if (!spanish)
        image = work;
    CStatesId& matcher = GlobalIdClass;
    // Fields are numbered from 1; a negative index or a missing field ends the list.
    for (int n = 1;; ++n) {
        RECT r{};
        FIELD_INFO* field = nullptr;
        CString name;
        int kind = 0, turn = 0;
        unsigned char turns = 0;
        const int index = matcher.GetNthNonTextField(&r, &field, name, n, &kind, &turn, &turns);
        if (index < 0 || !field)
            break;
        CImage f;
        // Corners left at -1 fail this test, and the signature is then cut upright like any other
        // field.
        if (kind == kKindSignature && signature.corner[0].x >= 0.0f && signature.corner[0].y >= 0.0f) {
            f = straightSignature(image, signature);
        } else {
            // An empty or reversed rectangle still gives a 1 x 1 image.
            f.Reallocate(std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top), 24);
            f.Set(255);
            fnQuindle_CopyImg2Img(f, 0, 0, image, r.left, r.top, r.right, r.bottom);
        }
        f.SetXPelsPerMeter(image.GetXPelsPerMeter());
        f.SetYPelsPerMeter(image.GetYPelsPerMeter());
        if (kind == kKindPhoto)
            fnQuindle_PicFrameDetection_1(f, false, g_nPicFrameMode);
        else if (kind == kKindSignature)
            fnOCR_Extruct_Signature(f);
        // Framing and signature extraction come before the turn, so they see the field as it lies
        // on the card.
        if (turn)
            f.Rotate90ClockWise(turns);
        const CString path = FieldImagePath(name, L".bmp");
        f.ExportFile(path);
        const AOI_OperationMasks mask = kMaskPicture | ((field->Flags1 & kF1ReDo) ? kMaskReDo : 0);
        CImage noColour;
        fnQuindle_Add_AOI(r, 0, mask, path, L"", L"", index, 0, 0.0f, f, noColour, 1.0f, 0, nullptr);
    }
    // With the wipe switched off, the short circuit leaves the stored path as it is.
    if (g_bWipeImage && NextWipePath(g_wipeImagePath)) {
        // The loop starts at record 0, so it also covers records that were in the table before the
        // picture fields were added.
        for (int i = 0; i < g_nAoiCount && i < kMaxAois; ++i) {
            AOI_INFO& a = g_aoiTable[i];
            if (!(a.opMask & kMaskReDo))
                continue;
            // Rectangle and mask are passed by pointer, so copies keep the table's record from
            // being changed.
            RECT area = a.rect;
            unsigned int mask = a.opMask;
            Mark_Aoi_Glyphs_In_Source(g_wipeSourceImg, a.fieldImage, &area, &mask, a.scale);
        }
        g_wipeSourceImg.ExportFile(g_wipeImagePath);
    }
    if (draw) {
        Draw_Segmentation_Res(image, -1, 0);
        Draw_Template(image, 0xC020C0, true);
    }
}
