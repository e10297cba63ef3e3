// Shape tests of the field fixers: the straight right stroke of a '3' that was a '1' or a 'J'.
#include "correction/GlyphShapeTests.h"

#include "QuindleOcr.h"

#include "CImage.h"

#include <algorithm>
#include <climits>

namespace {

// The bit of the field's operation mask that makes a straight '3' a '1' rather than a 'J'.
constexpr AOI_OperationMasks kAoiOpDigitsFirst = 0x800;

} // namespace

bool Fix3_AsJor1(CImage& field, OCR_RES& glyph, AOI_OperationMasks mask) {
    if (glyph.code != '3' || field.GetBitCount() != 8)
        return false;
    const int L = glyph.left, T = glyph.top, R = glyph.right, B = glyph.bottom;
    const int q = (B - T) >> 2;
    const int y0 = T + q, y1 = B - q;
    const int rows = std::min(field.GetHeight(), kMaxGlyphRows);
    // The box and its rows must lie in the image: the scan reads columns L + 1 to R of rows y0 to y1.
    if (L < 0 || R >= field.GetWidth() || R < L || y0 < 0 || y1 >= rows || y1 < y0)
        return false;
    int step = 0;
    const BYTE* top = field.GetPtrXY(0, 0, &step);
    if (!top)
        return false;
    int rightEdge[kMaxGlyphRows], leftEdge[kMaxGlyphRows];
    int maxRight = INT_MIN, maxLeft = INT_MIN;
    for (int y = y0; y <= y1; ++y) {
        const BYTE* row = top + static_cast<ptrdiff_t>(y) * step;
        int right = R, left = L;
        int x = R;
        while (x > L && row[x] >= kDarkGrey)
            --x;
        if (x > L) {
            right = x;
            while (x > L && row[x] <= kDarkGrey)
                --x;
            if (x > L)
                left = x + 1;
        }
        rightEdge[y] = right;
        leftEdge[y] = left;
        maxRight = std::max(maxRight, right);
        maxLeft = std::max(maxLeft, left);
    }
    long rightSum = 0, leftSum = 0;
    for (int y = y0; y <= y1; ++y) {
        rightSum += maxRight - rightEdge[y];
        leftSum += maxLeft - leftEdge[y];
    }
    const long span = y1 - y0;
    if (rightSum <= 2 * span && leftSum <= 2 * span)
        glyph.code = (mask & kAoiOpDigitsFirst) ? '1' : 'J';
    return false;
}
