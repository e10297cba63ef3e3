// The glyph cells of a machine-readable line read as one clean line: each glyph cell's ink set in a slot
// of one width, an even pitch apart, on white paper, the fillers left out. Read so, the engine counts no
// fillers and meets no neighbour's ink, stray speck or tilt of the print.
#include "documents/MrzLines.h"

#include "ImageAccess.h"

#include "CImage.h"

#include <algorithm>
#include <vector>

namespace {

using quindle::imaging::RowTable;

// The glyphs on either side of a glyph whose tops give the line's capitals there.
constexpr size_t kNeighbours = 3;
constexpr int kReadCap = 36;

int medianOf(std::vector<int> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

} // namespace

bool ComposeMRZGlyphCells(const CImage& lineImage, const OCR_RES* cells,
                          const std::vector<MRZ_CELL_NOTE>& notes, CImage& out) {
    if (!quindle::imaging::hasPixels(lineImage, 8) || !cells)
        return false;
    std::vector<int> tops, bottoms, widths, glyphCells;
    for (size_t j = 0; j < notes.size(); ++j) {
        const OCR_RES& c = cells[j];
        if (notes[j].filler || c.right < c.left || c.bottom < c.top)
            continue;
        glyphCells.push_back(int(j));
        tops.push_back(c.top);
        bottoms.push_back(c.bottom);
        widths.push_back(c.right - c.left + 1);
    }
    if (glyphCells.empty())
        return false;
    const int bandTop = medianOf(tops), bandBottom = medianOf(bottoms);
    const int cap = std::max(1, bandBottom - bandTop + 1);
    std::sort(widths.begin(), widths.end());
    const int slot = widths[widths.size() * 9 / 10];
    // Paper round the line and between the glyphs: the engine reads a line best with white round it and
    // its glyphs about as far apart as print sets them (on the tuning lines a sixth of a cap height gives
    // 5.3 % CER, half a cap height 24 %).
    const int margin = std::max(2, cap / 2), gap = std::max(1, cap / 6), extra = cap / 4;
    const int rows = cap + 2 * extra;
    const int width = 2 * margin + int(glyphCells.size()) * (slot + gap) - gap;
    const int height = 2 * margin + rows;
    CImage img(width, height, 8);
    img.Set(255);
    const RowTable<const BYTE> src(lineImage);
    const RowTable<BYTE> dst(img);
    for (size_t i = 0; i < glyphCells.size(); ++i) {
        const OCR_RES& c = cells[glyphCells[i]];
        // The line's capitals round this glyph: a tilted or wavy line is set straight glyph by glyph.
        std::vector<int> near;
        for (size_t k = i >= kNeighbours ? i - kNeighbours : 0;
             k < std::min(glyphCells.size(), i + kNeighbours + 1); ++k)
            near.push_back(tops[k]);
        const int top = medianOf(near) - extra;
        const int w = std::min(c.right - c.left + 1, slot);
        const int x0 = margin + int(i) * (slot + gap) + (slot - w) / 2;
        for (int r = 0; r < rows; ++r) {
            const int y = top + r;
            if (y < 0 || y >= src.height())
                continue;
            const BYTE* s = src[y];
            BYTE* d = dst[margin + r];
            for (int x = 0; x < w; ++x) {
                const int sx = c.left + x;
                if (sx >= 0 && sx < src.width() && s[sx] < 128)
                    d[x0 + x] = 0;
            }
        }
    }
    // The engine reads capitals of kReadCap pixels well (the shared real lines print 30 to 40); much
    // smaller or larger print is brought to that size.
    if (4 * cap < 3 * kReadCap || 4 * cap > 5 * kReadCap) {
        const double f = double(kReadCap) / cap;
        img.Scale(std::max(1, int(img.GetWidth() * f)), std::max(1, int(img.GetHeight() * f)));
    }
    img.SetXPelsPerMeter(lineImage.GetXPelsPerMeter());
    img.SetYPelsPerMeter(lineImage.GetYPelsPerMeter());
    out = std::move(img);
    return true;
}
