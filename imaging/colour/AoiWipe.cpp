// Wiping of area contents: each run of ink columns of a text area's field image is mapped back to the
// source and painted over with a dark box; a picture area is replaced by its local average over a
// 65-pixel window, band by band.
#include "imaging/colour/AoiWipe.h"

#include "CContours.h"
#include "ImageAccess.h"
#include "QuindleColour.h"

#include "GvkMisc.h"

#include <algorithm>
#include <cmath>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// The margin added around a picture area before it is blurred, and the blur's window size.
constexpr int kBlurMargin = 10;
constexpr int kBlurWindow = 64;
constexpr BYTE kInkBelow = 128;

void blurArea(CImage& source, const RECT& area) {
    const int w = source.GetWidth(), h = source.GetHeight();
    // In 64 bits, so that a rectangle near the integer limits cannot wrap.
    const long long l = std::max<long long>(static_cast<long long>(area.left) - kBlurMargin, 0);
    const long long t = std::max<long long>(static_cast<long long>(area.top) - kBlurMargin, 0);
    const long long r = std::min<long long>(static_cast<long long>(area.right) + kBlurMargin, w - 1);
    const long long b = std::min<long long>(static_cast<long long>(area.bottom) + kBlurMargin, h - 1);
    if (r < l || b < t)
        return; // the area lies outside the source
    const RECT wide{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
    CImage work;
    if (!source.Crop(wide, 10, &work) || work.GetBitCount() != 24)
        return;
    CImage bands[3];
    Split_Image_RGB(work, bands[0], bands[1], bands[2]);
    for (CImage& band : bands) {
        CImage integral, average;
        mainContours.IntegralImage(band, integral);
        mainContours.AvlImage(integral, average, kBlurWindow);
        mainContours.float2ByteImg(average, band);
    }
    Combine_Images_2RGB(bands[0], bands[1], bands[2], work);
    Copy_Img_2_Img(work, source, wide.left, wide.top);
}

void boxInkRuns(CImage& source, const CImage& field, const RECT& area, float s) {
    const int mw = field.GetWidth(), mh = field.GetHeight();
    const long long aw = static_cast<long long>(area.right) - area.left + 1;
    const long long ah = static_cast<long long>(area.bottom) - area.top + 1;
    int padX = (mw - gvkmisc::round(static_cast<float>(aw) * s)) / 2;
    const int padY = (mh - gvkmisc::round(static_cast<float>(ah) * s)) / 2;
    if (area.left == 0 || area.left == 1)
        padX = gvkmisc::round(10.0f * s);
    const int mid = mh / 2;

    // The counted band of the field image, clipped to it (a margin can be negative when the field image
    // is smaller than the scaled area).
    const int rowFrom = std::max(padY, 0), rowTo = std::min(mh - padY - 1, mh - 1);
    const int colEnd = std::min(mw - padX, mw);
    RowTable<const BYTE> rows(field);
    std::vector<int> ink(static_cast<size_t>(std::max(mw, 0)), 0);
    for (int y = rowFrom; y <= rowTo; ++y) {
        const BYTE* r = rows[y];
        for (int x = std::max(padX, 0); x < colEnd; ++x)
            ink[static_cast<size_t>(x)] += r[x] < kInkBelow;
    }
    auto rowHasInk = [&](int y, int xs, int xe) {
        if (y < 0 || y >= mh)
            return false;
        const BYTE* r = rows[y];
        for (int x = xs; x < xe; ++x)
            if (r[x] < kInkBelow)
                return true;
        return false;
    };

    RowTable<BYTE> out(source);
    const int sw = source.GetWidth(), sh = source.GetHeight();
    int x = std::max(padX, 0);
    while (x < colEnd) {
        if (ink[static_cast<size_t>(x)] == 0) {
            ++x;
            continue;
        }
        const int xs = x;
        int xe = xs;
        while (xe < colEnd && ink[static_cast<size_t>(xe)] != 0)
            ++xe;

        int top = padY >= mid - 2 ? padY : mid - 2;
        for (int y = padY; y <= mid - 3; ++y)
            if (rowHasInk(y, xs, xe)) {
                top = y;
                break;
            }
        int bottom = mh - padY - 1 <= mid + 2 ? mh - padY - 1 : mid + 2;
        for (int y = mh - padY - 1; y >= mid + 3; --y)
            if (rowHasInk(y, xs, xe)) {
                bottom = y;
                break;
            }

        // The right end comes from the first column after the run, so the box reaches one field-image
        // column past the ink.
        auto toSource = [s](int v, int pad, LONG origin) {
            return static_cast<long long>(gvkmisc::round(static_cast<float>(v - pad) / s)) + origin;
        };
        const long long x0 = toSource(xs, padX, area.left), x1 = toSource(xe, padX, area.left);
        const long long y0 = toSource(top, padY, area.top), y1 = toSource(bottom, padY, area.top);
        const int cx0 = static_cast<int>(std::max<long long>(x0, 0));
        const int cx1 = static_cast<int>(std::min<long long>(x1, sw - 1));
        const int cy0 = static_cast<int>(std::max<long long>(y0, 0));
        const int cy1 = static_cast<int>(std::min<long long>(y1, sh - 1));
        for (int y = cy0; y <= cy1; ++y) {
            BYTE* r = out[y];
            for (int px = cx0; px <= cx1; ++px)
                r[3 * px] = r[3 * px + 1] = r[3 * px + 2] = kAoiWipeGrey;
        }
        x = xe + 1;
    }
}

} // namespace

void Mark_Aoi_Glyphs_In_Source(CImage& source, CImage& fieldImage, RECT* area, unsigned int* opMask,
                               float scale) {
    if (source.GetBitCount() != 24 || !hasPixels(source) || !area || !opMask)
        return;
    if (*opMask & kAoiWipeBlurBit) {
        blurArea(source, *area);
        return;
    }
    if (fieldImage.GetBitCount() != 8 || !hasPixels(fieldImage) || !(scale > 0.0f) || !std::isfinite(scale))
        return;
    boxInkRuns(source, fieldImage, *area, scale);
}
