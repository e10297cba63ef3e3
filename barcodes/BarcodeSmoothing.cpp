// Row smoothing for the barcode detectors: every block of rows (or, transposed, of columns) of an 8-bit
// image becomes one row holding the integer mean of its first four rows, every first or second column
// kept. Bars stay sharp across and lose their noise along.
#include "QuindleBarcodes.h"

#include "EntryGuard.h"
#include "ImageAccess.h"

#include <algorithm>
#include <vector>

namespace {

using quindle::imaging::RowTable;

// Pages and high resolutions are halved across as well and take blocks of eight rows.
bool largeSource(const CImage& src) {
    int xDpi = 0, yDpi = 0;
    src.GetDPI(xDpi, yDpi);
    return (xDpi > 450 && yDpi > 450) || (src.GetWidth() >= 1451 && src.GetHeight() >= 851);
}

void smoothRows(const CImage& src, CImage& out, int factor, int block) {
    const RowTable<const BYTE> in(src);
    const RowTable<BYTE> rows(out);
    const int ow = rows.width();
    for (int y = 0; y < rows.height(); ++y) {
        const BYTE* __restrict r0 = in[y * block];
        const BYTE* __restrict r1 = in[y * block + 1];
        const BYTE* __restrict r2 = in[y * block + 2];
        const BYTE* __restrict r3 = in[y * block + 3];
        BYTE* __restrict dst = rows[y];
        if (factor == 1) {
            for (int x = 0; x < ow; ++x)
                dst[x] = static_cast<BYTE>((r0[x] + r1[x] + r2[x] + r3[x]) >> 2);
        } else {
            for (int x = 0; x < ow; ++x) {
                const int sx = 2 * x;
                dst[x] = static_cast<BYTE>((r0[sx] + r1[sx] + r2[sx] + r3[sx]) >> 2);
            }
        }
    }
}

// Result pixel (x, y) from source row x * factor, columns y * block to y * block + 3. A tile of 32 source
// rows is reduced row by row into a scratch block (the sums of each row's groups of four, a loop the
// compiler vectorises), which is then written out transposed.
void smoothColumns(const CImage& src, CImage& out, int factor, int block) {
    constexpr int kTile = 32;
    const RowTable<const BYTE> in(src);
    const RowTable<BYTE> rows(out);
    const int ow = rows.width(), oh = rows.height();
    std::vector<BYTE> scratch(static_cast<size_t>(kTile) * oh);
    for (int x0 = 0; x0 < ow; x0 += kTile) {
        const int n = std::min(kTile, ow - x0);
        for (int k = 0; k < n; ++k) {
            const BYTE* __restrict p = in[(x0 + k) * factor];
            BYTE* __restrict t = scratch.data() + static_cast<size_t>(k) * oh;
            if (block == 4)
                for (int y = 0; y < oh; ++y)
                    t[y] = static_cast<BYTE>((p[4 * y] + p[4 * y + 1] + p[4 * y + 2] + p[4 * y + 3]) >> 2);
            else
                for (int y = 0; y < oh; ++y)
                    t[y] = static_cast<BYTE>((p[8 * y] + p[8 * y + 1] + p[8 * y + 2] + p[8 * y + 3]) >> 2);
        }
        for (int y = 0; y < oh; ++y) {
            BYTE* __restrict dst = rows[y] + x0;
            const BYTE* __restrict t = scratch.data() + y;
            for (int k = 0; k < n; ++k)
                dst[k] = t[static_cast<size_t>(k) * oh];
        }
    }
}

} // namespace

void fnQuindle_Smooth4BarCodes(CImage& source, CImage& target, bool vertical) {
    QUINDLE_GUARDED_ENTRY_VOID("Smooth4BarCodes", [&] {
        if (!quindle::imaging::hasPixels(source, 8))
            return;
        const int factor = largeSource(source) ? 2 : 1;
        const int block = 4 * factor;
        const int w = source.GetWidth(), h = source.GetHeight();
        const int ow = vertical ? h / factor : w / factor;
        const int oh = vertical ? w / block : h / block;
        int xDpi = 0, yDpi = 0;
        source.GetDPI(xDpi, yDpi);
        if (ow <= 0 || oh <= 0) {
            target = CImage();
            return;
        }
        CImage out(ow, oh, 8);
        if (vertical)
            smoothColumns(source, out, factor, block);
        else
            smoothRows(source, out, factor, block);
        out.SetDPI(xDpi, yDpi);
        target = std::move(out);
    });
}
