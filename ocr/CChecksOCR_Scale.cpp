// The geometry of a magnetic-ink band: the height of its characters measured on the ink of the band, and
// the factor that brings the band to 300 DPI E-13B print (characters 0.117 in high, 0.125 in apart), the
// geometry for which the pitch fit, the 10-pixel ink rule, the cells and the templates are made.
#include "ocr/CChecksOCR.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// Groups of ink smaller than this (specks, dust) and lower than kMinPieceHeight say nothing of the height.
constexpr int kMinPieceArea = 8;
constexpr int kMinPieceHeight = 4;

} // namespace

int CChecksOCR::MeasureCharHeight(const CImage& band) {
    if (!hasPixels(band, 8))
        return 0;
    const int w = band.GetWidth(), h = band.GetHeight();
    if (m_columnsWidth < w)
        AllocColumnsMem(w);
    CalcColumnsLevels(band);
    const RowTable<const BYTE> rows(band);
    // Ink as the reading's mask takes it: at or below the column's threshold.
    std::vector<uint8_t> ink(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[size_t(y) * size_t(w) + size_t(x)] = rows[y][x] <= m_threshold[size_t(x)];
    // The height of every 8-connected group of ink; a group reaching from the top rows to the bottom rows
    // is a frame or a stroke across the band, no character.
    std::vector<int> heights, stack;
    for (size_t start = 0; start < ink.size(); ++start) {
        if (!ink[start])
            continue;
        ink[start] = 0;
        stack.assign(1, int(start));
        int top = int(start / size_t(w)), bottom = top, area = 0;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            ++area;
            const int px = p % w, py = p / w;
            top = std::min(top, py);
            bottom = std::max(bottom, py);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = px + dx, ny = py + dy;
                    if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                        continue;
                    const size_t q = size_t(ny) * size_t(w) + size_t(nx);
                    if (ink[q]) {
                        ink[q] = 0;
                        stack.push_back(int(q));
                    }
                }
        }
        const int height = bottom - top + 1;
        if (area >= kMinPieceArea && height >= kMinPieceHeight && !(top <= 1 && bottom >= h - 2))
            heights.push_back(height);
    }
    if (heights.size() < 3)
        return 0;
    // The digits, which stand at the full height, are most of a line's groups; the symbols and broken
    // strokes are lower, merged or blotted characters no taller. The upper quartile lies among the digits,
    // and the median of the groups near it is their height.
    std::sort(heights.begin(), heights.end());
    const int upper = heights[heights.size() * 3 / 4];
    std::vector<int> near;
    for (int v : heights)
        if (4 * v >= 3 * upper && 4 * v <= 5 * upper)
            near.push_back(v);
    return near[near.size() / 2];
}

double CChecksOCR::ScaleFor300Dpi(int charHeight) {
    if (charHeight <= 0)
        return 1.0;
    const double s = kCharHeight300 / double(charHeight);
    // Print within a tenth of the size reads as it is: the fit's pitches and the templates' slack cover it.
    if (std::fabs(s - 1.0) <= 0.1)
        return 1.0;
    return std::clamp(s, kMinBandScale, kMaxBandScale);
}
