// Signature extraction from a signature field: binarisation against a threshold surface drawn along the
// field's Canny contours, the ink box grown to the field's proportions, scaled to about half the field,
// framed in white and binarised again.
#include "QuindleBinarise.h"

#include "CContours.h"
#include "CMat.h"
#include "ImageAccess.h"
#include "imaging/colour/BandCopy.h"
#include "imaging/edges/Canny.h"

#include "CRect.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using quindle::imaging::RowTable;

namespace {

constexpr int kSpots = 4000;
constexpr int kChains = 1024;
constexpr int kBuffer = 0;
constexpr int kMaxHills = 8;
constexpr int kDpi = 300;
constexpr int kDpiTolerance = 10;
// Dark specks of fewer pixels than this are dirt, not pen strokes.
constexpr int kMinSpeck = 20;
constexpr int kInk = 0;
constexpr int kPaper = 255;

// One binarisation pass: whether Canny smooths first, and the threshold settings: the confidence the
// hills threshold starts from, its factor, the offset of the surface below the contour greys and the
// margin below the hills threshold that caps it.
struct PassSettings {
    bool smooth;
    int confidence;
    int factor;
    int offset;
    int margin;
};
constexpr PassSettings kFieldPass{false, 10, 150, 20, 10};
constexpr PassSettings kSignaturePass{true, 20, 120, 0, 20};

// J (8-bit) becomes 0 where it lies below the threshold surface of its contours, else 255, without specks.
// A pass that finds no histogram hill has no surface: the field has no ink to tell from the paper and
// becomes background.
void binarise(CImage& img, const PassSettings& pass) {
    const int w = img.GetWidth(), h = img.GetHeight();
    CImage magnitude(1, 1, 8), edges(1, 1, 8);
    uint32_t histogram[256] = {};
    g_Canny.Edges2Contours(img, magnitude, edges, kBuffer, histogram, 32, 32, 1, 95, pass.smooth, true, 4);
    mainContours.Calc_Spots_Gvalues(kBuffer, img, -1, -1, -1, -1);

    CMat mat;
    HIST_HILL hills[kMaxHills] = {};
    const CRect area(1, 1, w - 1, h - 1);
    const int nHills = mat.FindImageHistHills(img, &area, hills, kMaxHills);
    RowTable<BYTE> px(img);
    if (nHills < 1) {
        for (int y = 0; y < h; ++y)
            std::fill_n(px[y], w, BYTE(kPaper));
        return;
    }
    int confidence = pass.confidence;
    const int t = mat.ThresholdFromHills(hills, nHills, 0, pass.factor, &confidence);
    CImage level(w, h, 8);
    mainContours.Draw_All_Contours_OnTimg(kBuffer, img, level, pass.offset, t - pass.margin,
                                          std::max(h / 2, 20), 0.0f, false);
    level.Smooth();
    RowTable<const BYTE> lv(level);
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict p = px[y];
        const BYTE* __restrict l = lv[y];
        for (int x = 0; x < w; ++x)
            p[x] = p[x] < l[x] ? kInk : kPaper;
    }
    ImageClrDirth(img, kMinSpeck, 0);
}

// The ink box of a binarised field (ink below 128), one pixel inside the ink on every side; each scan
// from the far side stops a quarter in, or five lines past the near side's find.
struct InkBox {
    int left, top, right, bottom;
};
InkBox findInkBox(const CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<const BYTE> rows(img);
    auto rowInk = [&](int y) {
        const BYTE* p = rows[y];
        for (int x = 0; x < w; ++x)
            if (p[x] < 128)
                return true;
        return false;
    };
    auto columnInk = [&](int x) {
        for (int y = 0; y < h; ++y)
            if (rows[y][x] < 128)
                return true;
        return false;
    };
    InkBox box{};
    bool found = false;
    for (box.top = 0; box.top < h - h / 4 && !found; ++box.top)
        found = rowInk(box.top);
    found = false;
    for (box.bottom = h - 1; box.bottom > h / 4 && box.bottom > box.top + 4 && !found; --box.bottom)
        found = rowInk(box.bottom);
    box.bottom = std::min(box.bottom, h - 1);
    found = false;
    for (box.left = 0; box.left < w - w / 4 && !found; ++box.left)
        found = columnInk(box.left);
    found = false;
    for (box.right = w - 1; box.right > w / 4 && box.right > box.left + 4 && !found; --box.right)
        found = columnInk(box.right);
    box.right = std::min(box.right, w - 1);
    return box;
}

void extractSignature(CImage& img) {
    static CStopWatch watch;
    watch.Start();
    g_Canny.m_nMaxSpots = kSpots;
    mainContours.ReInitializMem(kSpots, kChains);

    const int w = img.GetWidth(), h = img.GetHeight(), bits = img.GetBitCount();
    int xDpi = 0, yDpi = 0;
    img.GetDPI(xDpi, yDpi);
    if (std::abs(xDpi - kDpi) > kDpiTolerance || std::abs(yDpi - kDpi) > kDpiTolerance)
        return;
    if ((bits != 8 && bits != 24) || !img.GetBits() || w <= 0 || h <= 0)
        return;

    CImage field;
    if (bits == 24)
        Get_Image_Band(img, field, 2);
    else
        field = img;
    CImage signature(field);
    // The first pass works on the field; the caller's image is replaced only by the finished signature,
    // so a field whose box cannot be formed comes back as it was.
    binarise(field, kFieldPass);

    InkBox box = findInkBox(field);
    const int bw = box.right - box.left + 1, bh = box.bottom - box.top + 1;
    if (bw < 1 || bh < 1)
        return;
    const float sx = static_cast<float>(w) / static_cast<float>(2 * bw);
    const float sy = static_cast<float>(h) / static_cast<float>(2 * bh);
    if (sy > sx) {
        const int g = (static_cast<int>(static_cast<float>(h) / (2.0f * sx)) - bh) >> 1;
        box.top -= g;
        box.bottom += g;
    } else if (sx > sy) {
        const int g = (static_cast<int>(static_cast<float>(w) / (2.0f * sy)) - bw) >> 1;
        box.left -= g;
        box.right += g;
    }
    const int gw = box.right - box.left + 1, gh = box.bottom - box.top + 1;
    if (gw < 1 || gh < 1)
        return;
    const float s = (static_cast<float>(w) / static_cast<float>(2 * gw) +
                     static_cast<float>(h) / static_cast<float>(2 * gh)) *
                    0.5f;

    const RECT cut{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, w - 1),
                   std::min(box.bottom, h - 1)};
    if (!signature.Crop(cut, kPaper))
        return;
    const int sw = static_cast<int>(static_cast<float>(signature.GetWidth()) * s);
    const int sh = static_cast<int>(static_cast<float>(signature.GetHeight()) * s);
    if (sw < 1 || sh < 1)
        return;
    // The grey signature is resampled with the filters of the image layer's scaling (its black-and-white
    // form takes 1-bit images only); the second pass binarises the result.
    signature.Scale(sw, sh);
    const RECT framed{-2, -2, signature.GetWidth() + 2, signature.GetHeight() + 2};
    signature.Crop(framed, kPaper);
    binarise(signature, kSignaturePass);

    const int outW = signature.GetWidth();
    img = signature;
    img.SetDPI(xDpi * outW / w, yDpi * outW / w);
    Trace(L"Total Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
}

} // namespace

void fnOCR_Extruct_Signature(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("Extruct_Signature", [&] { extractSignature(img); });
}
