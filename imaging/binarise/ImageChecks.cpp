// Input tests of the entry points (empty field image, image type and size class) and the morphological
// min-max gradient over small neighbourhoods.
#include "QuindleBinarise.h"

#include "ImageAccess.h"

#include <algorithm>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

constexpr int kInk = 128; // below this a pixel is ink

// Size classes: a long side above 1400 with a short side under 700, or a long side under 1400 with a
// short side under 450, marks a small image (a card scanned at a low resolution or cut from a page).
constexpr int kLongSide = 1400;
constexpr int kShortSideLong = 700;
constexpr int kShortSideShort = 450;

struct Offset {
    int dx, dy;
};

// The neighbourhoods of the min-max gradient; the centre is never part of them.
constexpr Offset kCross4[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr Offset kSquare8[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr Offset kSquare8Axes12[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0},  {-1, 1},
                                     {0, 1},   {1, 1},  {-2, 0}, {2, 0},  {0, -2}, {0, 2}};
constexpr Offset kRound20[] = {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1},
                               {2, -1},  {-2, 0}, {-1, 0}, {1, 0},   {2, 0},   {-2, 1}, {-1, 1},
                               {0, 1},   {1, 1},  {2, 1},  {-1, 2},  {0, 2},   {1, 2}};

struct Neighbourhood {
    const Offset* offsets;
    int count;
    int border;
};

Neighbourhood neighbourhoodOf(int kind) {
    switch (kind) {
    case 2:
        return {kSquare8, 8, 1};
    case 3:
        return {kSquare8Axes12, 12, 2};
    case 4:
        return {kRound20, 20, 2};
    default:
        return {kCross4, 4, 1};
    }
}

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

void MinMaxGradient(CImage& img, int kind) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const Neighbourhood nb = neighbourhoodOf(kind);
    const int w = img.GetWidth(), h = img.GetHeight(), b = nb.border;
    if (w <= 2 * b || h <= 2 * b)
        return;
    const CImage source(img);
    RowTable<const BYTE> src(source);
    RowTable<BYTE> dst(img);
    const int n = w - 2 * b;
    std::vector<BYTE> lo(static_cast<size_t>(n)), hi(static_cast<size_t>(n));
    for (int y = b; y < h - b; ++y) {
        BYTE* __restrict mn = lo.data();
        BYTE* __restrict mx = hi.data();
        std::fill(mn, mn + n, BYTE{255});
        std::fill(mx, mx + n, BYTE{0});
        // One offset at a time over the whole row: the inner loops are plain element-wise min and max.
        for (int k = 0; k < nb.count; ++k) {
            const BYTE* __restrict s = src[y + nb.offsets[k].dy] + b + nb.offsets[k].dx;
            for (int i = 0; i < n; ++i) {
                mn[i] = std::min(mn[i], s[i]);
                mx[i] = std::max(mx[i], s[i]);
            }
        }
        BYTE* __restrict out = dst[y] + b;
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<BYTE>(mx[i] - mn[i]);
    }
}
