// Matching one magnetic-ink cell: every 28 x 36 window position around the cell against the 14 grey
// templates by the sum of absolute differences, the smallest mean difference winning.
#include "ocr/CChecksOCR.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cstdint>

namespace {

// Sum of absolute differences of one 28 x 36 window against a template; the 28-byte rows vectorise.
inline int windowSad(const BYTE* const* rows, int x, const BYTE* __restrict tmpl) {
    constexpr int kW = CChecksOCR::kTemplateWidth;
    int sum = 0;
    for (int r = 0; r < CChecksOCR::kTemplateHeight; ++r) {
        const BYTE* __restrict p = rows[r] + x;
        const BYTE* __restrict t = tmpl + r * kW;
        int rowSum = 0;
        for (int i = 0; i < kW; ++i)
            rowSum += std::abs(int(p[i]) - int(t[i]));
        sum += rowSum;
    }
    return sum;
}

} // namespace

void CChecksOCR::RecognizeChar(const CImage& band, const Cell& cell, wchar_t& code, int& score,
                               int* margin) const {
    code = m_codes[0];
    score = kNoMatch;
    if (margin)
        *margin = 0;
    if (!quindle::imaging::hasPixels(band, 8))
        return;
    const int w = band.GetWidth(), h = band.GetHeight();
    if (cell.left + 26 >= w)
        return;
    const quindle::imaging::RowTable<const BYTE> rows(band);
    int distance[kClasses];
    std::fill(distance, distance + kClasses, kNoMatch);
    const BYTE* windowRows[kTemplateHeight];
    // The template's top runs from 2 rows above the cell's top to where its bottom lies 2 rows below the
    // cell's bottom; a cell shorter than the template (a symbol) has no placement of its own, and takes the
    // rows of its neighbours first (ExtendShortCells).
    const int yFirst = cell.top - 2, yLast = cell.bottom + 3 - kTemplateHeight;
    for (int y = std::max(yFirst, 0); y <= yLast && y + kTemplateHeight < h; ++y) {
        for (int r = 0; r < kTemplateHeight; ++r)
            windowRows[r] = rows[y + r];
        for (int x = std::max(cell.left - 2, 0); x <= cell.right - 25 && x + kTemplateWidth < w; ++x) {
            for (int k = 0; k < kClasses; ++k) {
                const int d = windowSad(windowRows, x, m_records[k].pixels) / kTemplateBytes;
                distance[k] = std::min(distance[k], d);
            }
        }
    }
    const int best = int(std::min_element(distance, distance + kClasses) - distance);
    code = m_codes[best];
    score = distance[best];
    if (margin && score < kNoMatch) {
        int next = kNoMatch;
        for (int k = 0; k < kClasses; ++k)
            if (k != best)
                next = std::min(next, distance[k]);
        *margin = next - score;
    }
}
