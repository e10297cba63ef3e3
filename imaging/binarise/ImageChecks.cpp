// Input tests of the entry points: empty field image, image type and size class.
#include "QuindleBinarise.h"

#include "ImageAccess.h"

#include <algorithm>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

constexpr int kInk = 128; // below this a pixel is ink

// Size classes: a long side above 1400 with a short side under 700, or a long side under 1400 with a
// short side under 450, marks a small image (a card scanned at a low resolution or cut from a page).
constexpr int kLongSide = 1400;
constexpr int kShortSideLong = 700;
constexpr int kShortSideShort = 450;

} // namespace

bool isImageEmpty(CImage& img, int limit) {
    if (img.GetBitCount() != 8)
        return true;
    if (!hasByteRows(img))
        return limit > 0;
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<const BYTE> rows(img);
    long long ink = 0;
    for (int y = 0; y < h && ink < limit; ++y) {
        const BYTE* __restrict row = rows[y];
        int n = 0;
        for (int x = 0; x < w; ++x)
            n += row[x] < kInk;
        ink += n;
    }
    return ink < limit;
}

int AnalyseImageType(CImage& img, bool& sizeFlag, bool& greyFlag) {
    const int bits = img.GetBitCount();
    if (bits != 8 && bits != 24)
        return -1;
    sizeFlag = false;
    greyFlag = false;
    const int longSide = std::max(img.GetWidth(), img.GetHeight());
    const int shortSide = std::min(img.GetWidth(), img.GetHeight());
    sizeFlag = (longSide > kLongSide && shortSide < kShortSideLong) ||
               (longSide < kLongSide && shortSide < kShortSideShort);
    if (bits == 8) {
        greyFlag = img.IsItGrayScaleImg();
        img.DitherTo24Bit();
    }
    return 0;
}
