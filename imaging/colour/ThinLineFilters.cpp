// Removal of thin dark lines from 8-bit images: line pixels are marked against their neighbours across
// the line, then replaced by the mean of those neighbours where enough marks line up along the line.
#include "QuindleColour.h"

#include "ImageAccess.h"

#include <cstddef>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

constexpr BYTE kVertical = 1;
constexpr BYTE kHorizontal = 2;
// A line pixel is darker than its neighbours across the line by more than this.
constexpr int kLineContrast = 40;

// Marks of one image, one byte per pixel, all 0 at start; rows top-down, stride = width.
struct MarkImage {
    int width, height;
    std::vector<BYTE> data;
    MarkImage(int w, int h) : width(w), height(h), data(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}
    BYTE* row(int y) { return data.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

} // namespace

void Filter_HV_pixels(CImage& img) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    if (W < 3 || H < 3)
        return;
    const RowTable<BYTE> rows(img);
    MarkImage marks(W, H);
    for (int y = 1; y <= H - 2; ++y) {
        const BYTE* __restrict up = rows[y - 1];
        const BYTE* __restrict p = rows[y];
        const BYTE* __restrict down = rows[y + 1];
        BYTE* __restrict m = marks.row(y);
        for (int x = 1; x <= W - 2; ++x) {
            const int v = p[x] + kLineContrast;
            const BYTE vertical = (p[x - 1] > v) & (p[x + 1] > v);
            const BYTE horizontal = (up[x] > v) & (down[x] > v);
            m[x] = horizontal ? kHorizontal : vertical;
        }
    }
    // The windows reach 5 rows (columns) back and 4 on, and the repair reads the image as repaired so
    // far, as the raster order leaves it.
    for (int y = 8; y <= H - 9; ++y) {
        BYTE* p = rows[y];
        const BYTE* m = marks.row(y);
        for (int x = 8; x <= W - 9; ++x) {
            if (m[x] == kVertical) {
                int n = 0;
                for (int yy = y - 5; yy <= y + 4; ++yy) {
                    const BYTE* mm = marks.row(yy);
                    n += (mm[x - 1] == kVertical) + (mm[x] == kVertical) + (mm[x + 1] == kVertical);
                }
                if (n > 8)
                    p[x] = static_cast<BYTE>((p[x - 1] + p[x + 1]) >> 1);
            } else if (m[x] == kHorizontal) {
                int n = 0;
                for (int yy = y - 1; yy <= y + 1; ++yy) {
                    const BYTE* mm = marks.row(yy);
                    for (int xx = x - 5; xx <= x + 4; ++xx)
                        n += mm[xx] == kHorizontal;
                }
                if (n > 8)
                    p[x] = static_cast<BYTE>((rows[y - 1][x] + rows[y + 1][x]) >> 1);
            }
        }
    }
}

void Filter_H_thinLines(CImage& img) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    if (W < 5 || H < 5)
        return;
    const RowTable<BYTE> rows(img);
    MarkImage marks(W, H);
    for (int y = 2; y <= H - 3; ++y) {
        const BYTE* __restrict p = rows[y];
        const BYTE* __restrict below = rows[y + 1];
        const BYTE* __restrict below2 = rows[y + 2];
        BYTE* __restrict m = marks.row(y);
        for (int x = 1; x <= W - 2; ++x)
            m[x] = static_cast<BYTE>(((below2[x] > p[x] + kLineContrast) & (below[x] > p[x] + 10)) *
                                     kHorizontal);
    }
    for (int y = 2; y <= H - 3; ++y) {
        BYTE* p = rows[y];
        const BYTE* above2 = rows[y - 2];
        const BYTE* below2 = rows[y + 2];
        const BYTE* m = marks.row(y);
        for (int x = 2; x <= W - 3; ++x)
            if (m[x] & m[x - 1] & m[x - 2] & m[x + 1] & m[x + 2])
                p[x] = static_cast<BYTE>((above2[x] + below2[x]) >> 1);
    }
}
