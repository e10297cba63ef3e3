// Rectangle cuts and centred copies between images, and the 5 % to 95 % grey-level spread of a
// rectangle.
#include "imaging/colour/AreaTools.h"

#include "GvkMisc.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cstring>

using quindle::imaging::hasPixels;

// An inverted crop flips each byte, so the three bands of a 24-bit pixel are inverted separately.
void Crop_Rect_2_Img(CImage& src, CImage& dst, RECT* rect, bool invert) {
    const int bits = src.GetBitCount();
    if ((bits != 8 && bits != 24) || !hasPixels(src) || !rect)
        return;
    if (rect->right < rect->left || rect->bottom < rect->top)
        return;
    // Reallocate below replaces dst's pixels, so a source that is also dst is read from this copy.
    // With two different images the copy stays empty and costs nothing.
    const CImage srcCopy = &src == &dst ? src : CImage();
    const CImage& in = &src == &dst ? srcCopy : src;
    const int left = rect->left, top = rect->top;
    // The sides are computed in 64 bits because the corners of a rectangle can lie further apart
    // than an int holds. The size test below then refuses what cannot be passed on as an int.
    const long long w = static_cast<long long>(rect->right) - left + 1;
    const long long h = static_cast<long long>(rect->bottom) - top + 1;
    const int depth = bits / 8;
    // A rectangle reaching outside the source keeps its size; only the part inside is copied.
    if (w > 0x7FFFFFFF / depth || h > 0x7FFFFFFF ||
        !dst.Reallocate(static_cast<int>(w), static_cast<int>(h), bits))
        return;
    // With left = -5 and right = 4, w is 10 but x0..x1 is 0..4. These five columns land in columns
    // 5..9 of dst, because the row pointer below starts at x0 - left = 5.
    const int x0 = std::max(left, 0),
              x1 = static_cast<int>(std::min<long long>(left + w - 1, in.GetWidth() - 1));
    const int y0 = std::max(top, 0),
              y1 = static_cast<int>(std::min<long long>(top + h - 1, in.GetHeight() - 1));
    if (x1 < x0 || y1 < y0)
        return;
    const size_t bytes = static_cast<size_t>(x1 - x0 + 1) * depth;
    for (int y = y0; y <= y1; ++y) {
        const BYTE* __restrict s = in.GetPtrXY(x0, y);
        BYTE* __restrict d = dst.GetPtrXY(x0 - left, y - top);
        if (invert) {
            for (size_t i = 0; i < bytes; ++i)
                d[i] = static_cast<BYTE>(255 - s[i]);
        } else {
            std::memcpy(d, s, bytes);
        }
    }
}

void Copy_Rect_2_ImgCenter(CImage& src, CImage& dst, RECT* rect) {
    if (src.GetBitCount() != 8 || dst.GetBitCount() != 8 || !hasPixels(src) || !hasPixels(dst) || !rect)
        return;
    const int srcW = src.GetWidth(), srcH = src.GetHeight();
    const int dstW = dst.GetWidth(), dstH = dst.GetHeight();
    // The shrinking is written into the caller's rectangle (callers read the copied size from it).
    if (static_cast<long long>(rect->right) - rect->left + 1 > std::min(dstW, srcW))
        rect->right = rect->left + std::min(dstW, srcW) - 1;
    // The row limit is one less than the source height, while the column limit above is the full
    // source width. A rectangle of 50 rows from a source of 50 rows therefore gives up its last
    // row even when dst is higher.
    if (static_cast<long long>(rect->bottom) - rect->top + 1 > std::min(dstH, srcH - 1))
        rect->bottom = rect->top + std::min(dstH, srcH - 1) - 1;
    if (rect->top > rect->bottom || rect->left > rect->right)
        return;
    const CImage srcCopy = &src == &dst ? src : CImage();
    const CImage& in = &src == &dst ? srcCopy : src;
    const int w = rect->right - rect->left + 1, h = rect->bottom - rect->top + 1;
    // The offsets already contain the subtraction of left and top, so adding them to a source
    // position gives the target directly. With dstW = 100, left = 10 and w = 60, offX is 20 - 10 =
    // 10 and column 10 goes to column 20. An odd remainder leaves the extra column at the right.
    const int offX = (dstW - w) / 2 - rect->left, offY = (dstH - h) / 2 - rect->top;
    // Only source pixels inside src are copied; their targets then lie inside dst.
    const int x0 = std::max<int>(rect->left, 0), x1 = std::min<int>(rect->right, srcW - 1);
    const int y0 = std::max<int>(rect->top, 0), y1 = std::min<int>(rect->bottom, srcH - 1);
    // A negative column count would turn into a huge size_t in the memcpy. Rows need no such test,
    // since the loop does not run when y1 < y0.
    if (x1 < x0)
        return;
    for (int y = y0; y <= y1; ++y)
        std::memcpy(dst.GetPtrXY(x0 + offX, y + offY), in.GetPtrXY(x0, y), static_cast<size_t>(x1 - x0 + 1));
}

int Rect_Histogram_Contrast(CImage& img, RECT* rect, int byteOffset, int bytesPerPixel, float factor) {
    if (!hasPixels(img) || img.GetBitCount() < 8 || !rect || bytesPerPixel < 1 || byteOffset < 0)
        return 0;
    // Columns are clipped so that the byte read stays inside the row's pixel bytes.
    const int rowBytes = img.GetWidth() * quindle::imaging::bytesPerPixel(img);
    const int maxX = (rowBytes - 1 - byteOffset) / bytesPerPixel; // last column whose byte exists
    // The division above rounds towards zero, so an offset just past the row would still give
    // column 0: with rowBytes = 30 and byteOffset = 30, -1 / 3 is 0. This test rejects such an
    // offset before any pixel is read.
    if (byteOffset >= rowBytes)
        return 0;
    const int left = std::max<int>(rect->left, 0);
    // Right and bottom are exclusive here, unlike in the two copying functions above. The limit is
    // therefore one past the last readable column.
    const int right = static_cast<int>(std::min<long long>(rect->right, maxX + 1LL));
    const int top = std::max<int>(rect->top, 0), bottom = std::min<int>(rect->bottom, img.GetHeight());
    if (right <= left || bottom <= top)
        return 0;
    int hist[256] = {};
    for (int y = top; y < bottom; ++y) {
        const BYTE* p = img.GetPtrXY(0, y) + byteOffset;
        for (int x = left; x < right; ++x)
            ++hist[p[x * bytesPerPixel]];
    }
    const int n = (right - left) * (bottom - top);
    const int lo = gvkmisc::round(0.05 * n), hi = gvkmisc::round(0.95 * n);
    // With fewer than ten pixels hi rounds up to n, and the sum can't exceed it. For nine pixels
    // of value 80, lower becomes 80, upper stays -1 and the spread is -81 times factor.
    int sum = 0, lower = 0, upper = -1;
    bool lowerFound = false;
    for (int v = 0; v < 256; ++v) {
        sum += hist[v];
        // The flag is needed because 0 is a valid lower bin and can't stand for "not found". The
        // lower bin is tested before the upper one, so one bin can be both: 200 equal pixels give
        // a spread of 0.
        if (!lowerFound && sum > lo) {
            lower = v;
            lowerFound = true;
        }
        if (sum > hi) {
            upper = v;
            break;
        }
    }
    return gvkmisc::round(static_cast<float>(upper - lower) * factor);
}
