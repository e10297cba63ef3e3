// Matching one magnetic-ink cell: every 28 x 36 window position around the cell against the 14 grey
// templates by the sum of absolute differences (ChecksTemplateSad), the smallest mean difference winning.
#include "ocr/CChecksOCR.h"

#include "CImage.h"
#include "ImageAccess.h"
#include "ocr/ChecksTemplateSad.h"

#include <algorithm>
#include <climits>
#include <cstdint>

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
    // Only the best class, its distance and the next best distance come out, so a window is left as soon
    // as it can lower neither its class's distance nor the second best of all classes: the result is the
    // one of every window summed whole.
    int second = kNoMatch;
    auto secondBest = [&] {
        int a = kNoMatch, b = kNoMatch;
        for (int k = 0; k < kClasses; ++k)
            if (distance[k] < a)
                b = a, a = distance[k];
            else if (distance[k] < b)
                b = distance[k];
        return b;
    };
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
                const int64_t bound =
                    int64_t(std::min(distance[k], second == kNoMatch ? kNoMatch : second + 1));
                const int limit = int(std::min<int64_t>(bound * kTemplateBytes, INT32_MAX));
                const int sad = quindle::simd::templateSad28x36(windowRows, x, m_records[k].pixels, limit);
                if (sad >= limit)
                    continue;
                distance[k] = sad / kTemplateBytes;
                second = secondBest();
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
