// Life cycle of the OCR records that own memory: segments with their glyph arrays and the magnetic-ink
// bands with their text buffers.
#include "QuindleOcr.h"

#include <algorithm>

OCR_SEG_RESULTS::~OCR_SEG_RESULTS() {
    if (nGlyphs != 0)
        delete[] pGlyphs;
}

MICR_AOI::~MICR_AOI() {
    for (int i = 0; i < kMaxBands; ++i)
        if (owned[i])
            delete[] texts[i];
}

void MICR_AOI::AddBand(const RECT& r) {
    const LONG h = r.bottom - r.top + 1;
    for (int i = 0; i < nBands; ++i) {
        RECT& b = bands[i];
        const LONG overlap = std::min(r.bottom, b.bottom) - std::max(r.top, b.top) + 1;
        const LONG bh = b.bottom - b.top + 1;
        if (2 * overlap > h || 2 * overlap > bh) {
            b.left = std::min(b.left, r.left);
            b.top = std::min(b.top, r.top);
            b.right = std::max(b.right, r.right);
            b.bottom = std::max(b.bottom, r.bottom);
            return;
        }
    }
    if (nBands >= kMaxBands)
        return;
    bands[nBands] = r;
    texts[nBands] = new wchar_t[kBandText]();
    owned[nBands] = 1;
    charCounts[nBands] = 0;
    ++nBands;
}

ANALYSE_PARAMS::~ANALYSE_PARAMS() = default;
