// Watermark blend: the pixels of an image under the non-zero pixels of a mark are remapped through a
// contrast-halving table per band, and on colour images the outline of the mark is softened.
#include "imaging/colour/WaterMark.h"

#include "EntryGuard.h"
#include "ImageAccess.h"
#include "QuindleColour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quindle::colour {

void buildWaterMarkTable(float level, BYTE table[256]) {
    if (std::fabs(level) < 0.01f) {
        for (int v = 0; v < 256; ++v)
            table[v] = static_cast<BYTE>(v);
        return;
    }
    const double k = std::clamp(static_cast<double>(level) * 0.5, -0.5, 0.5);
    const double mid = 127.5;
    for (int v = 0; v < 256; ++v) {
        const int out = static_cast<int>((v - mid) * 0.5 + (1.0 + k) * mid + 0.5);
        table[v] = static_cast<BYTE>(std::clamp(out, 0, 255));
    }
}

} // namespace quindle::colour

namespace {

using quindle::imaging::hasByteRows;

// The mark as a set of pixels: an 8-bit mark by its byte, a 24-bit mark by any of its three bytes.
class MarkView {
public:
    explicit MarkView(const CImage& mark)
        : m_mark(mark), m_bpp(mark.GetBitCount() / 8), m_w(mark.GetWidth()), m_h(mark.GetHeight()) {}
    int width() const { return m_w; }
    int height() const { return m_h; }
    int bytesPerPixel() const { return m_bpp; }
    const BYTE* row(int r) const { return m_mark.GetPtrXY(0, r); }
    // Mark pixels outside the mark count as unset.
    bool set(int c, int r) const {
        if (c < 0 || c >= m_w || r < 0 || r >= m_h)
            return false;
        const BYTE* p = row(r) + c * m_bpp;
        return m_bpp == 1 ? p[0] != 0 : (p[0] | p[1] | p[2]) != 0;
    }

private:
    const CImage& m_mark;
    int m_bpp, m_w, m_h;
};

// (4 x itself + 4 x left + 2 x above + 2 x below + the four diagonals) / 16 per byte, in place; the right
// neighbour takes no part.
void softenPixel(BYTE* above, BYTE* row, BYTE* below, int x) {
    for (int b = 0; b < 3; ++b) {
        const int c = x * 3 + b;
        const int sum = 4 * row[c] + 4 * row[c - 3] + 2 * above[c] + 2 * below[c] + above[c - 3] +
                        above[c + 3] + below[c - 3] + below[c + 3];
        row[c] = static_cast<BYTE>(sum / 16);
    }
}

void putWaterMark(CImage& img, const CImage& mark, int x, int y, float red, float green, float blue) {
    const int bits = img.GetBitCount(), markBits = mark.GetBitCount();
    if ((bits != 8 && bits != 24) || (markBits != 8 && markBits != 24) || !hasByteRows(img) ||
        !hasByteRows(mark))
        return;
    const MarkView view(mark);
    const int imgW = img.GetWidth(), imgH = img.GetHeight();
    int entry = 0, width = view.width();
    // A mark wholly beside, above or below the image changes nothing; returning here also keeps the
    // offsets below from overflowing for positions near the ends of the int range.
    if (int64_t(x) + width <= 0 || x >= imgW || int64_t(y) + view.height() <= 0 || y >= imgH)
        return;
    if (x < 0) {
        entry = -x;
        width += x;
        x = 0;
    }
    if (x + width >= imgW)
        width = imgW - x - 1;
    if (width <= 0)
        return;
    const int mbpp = view.bytesPerPixel();

    if (bits == 8) {
        BYTE table[256];
        quindle::colour::buildWaterMarkTable(green, table);
        // A 24-bit mark is read by its green byte.
        const int markByte = mbpp == 3 ? 1 : 0;
        for (int r = 0; r < view.height(); ++r) {
            if (y + r < 0 || y + r >= imgH)
                continue;
            const BYTE* m = view.row(r) + entry * mbpp + markByte;
            BYTE* p = img.GetPtrXY(x, y + r);
            for (int i = 0; i < width; ++i)
                if (m[i * mbpp])
                    p[i] = table[p[i]];
        }
        return;
    }

    BYTE tables[3][256]; // per image byte: 0 blue, 1 green, 2 red
    quindle::colour::buildWaterMarkTable(blue, tables[0]);
    quindle::colour::buildWaterMarkTable(green, tables[1]);
    quindle::colour::buildWaterMarkTable(red, tables[2]);
    for (int r = 0; r < view.height(); ++r) {
        if (y + r < 0 || y + r >= imgH)
            continue;
        const BYTE* m = view.row(r) + entry * mbpp;
        BYTE* p = img.GetPtrXY(x, y + r);
        for (int i = 0; i < width; ++i)
            for (int b = 0; b < 3; ++b)
                if (m[i * mbpp + (mbpp == 3 ? b : 0)])
                    p[i * 3 + b] = tables[b][p[i * 3 + b]];
    }

    // Outline softening, on the image as softened so far. Each mark pixel is read with the mark's own
    // depth, so a 24-bit mark is walked three bytes a pixel like the blend above.
    for (int r = 1; r <= view.height() - 2; ++r) {
        const int iy = y + r;
        if (iy - 1 < 0 || iy + 1 >= imgH)
            continue;
        BYTE* above = img.GetPtrXY(0, iy - 1);
        BYTE* row = img.GetPtrXY(0, iy);
        BYTE* below = img.GetPtrXY(0, iy + 1);
        for (int c = entry + 1; c < entry + width; ++c) {
            if (view.set(c, r))
                continue;
            if (view.set(c - 1, r) || view.set(c + 1, r) || view.set(c, r - 1) || view.set(c, r + 1))
                softenPixel(above, row, below, x + c - entry);
        }
    }
}

} // namespace

void Put_WaterMark(CImage& img, CImage& mark, int x, int y, float red, float green, float blue) {
    QUINDLE_GUARDED_ENTRY_VOID("Put_WaterMark", [&] { putWaterMark(img, mark, x, y, red, green, blue); });
}
