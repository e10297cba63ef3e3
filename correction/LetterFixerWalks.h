// Small pieces shared by the letter fixers of the Central European documents: the run walks over a
// glyph box as the fixers name them, and the boxes derived from a glyph. Every read goes through the
// profiles' clipped accessors, so a walk that leaves the image meets background there.
#pragma once

#include "correction/FieldGlyphEdits.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"

#include "CImage.h"
#include "CString.h"
#include "QuindleIdentify.h"

#include <algorithm>
#include <cstdint>

namespace quindle::letter_fixer {

// The operation-mask bit of fields whose marks above the glyphs were searched.
constexpr AOI_OperationMasks kMarksSearched = 0x2000;

// The text character at i, 0 outside the text.
inline int charAt(const CString& text, int i) {
    return text.GetAt(i);
}

// A copy of glyph g with the given edges.
inline OCR_RES boxOf(const OCR_RES& g, int left, int top, int right, int bottom) {
    OCR_RES r = g;
    r.left = static_cast<int16_t>(left);
    r.top = static_cast<int16_t>(top);
    r.right = static_cast<int16_t>(right);
    r.bottom = static_cast<int16_t>(bottom);
    return r;
}

// The dark runs crossed walking down column x from the box top (runs still open where the walk ends,
// five rows under the box at most, are not counted).
inline int runsDownFromTop(const CImage& image, const OCR_RES& g, int x) {
    int cx = x, cy = g.top;
    return CountDarkRunsAlongLine(image, g, cx, cy, 0, 1, false);
}

// The dark runs crossed walking row y from the box's left edge to its right edge; a run that reaches
// the right edge counts, so the right stroke of a glyph boxed tight to its ink is seen.
inline int runsAlongRow(const CImage& image, const OCR_RES& g, int y, DarkRunList& runs) {
    return CollectDarkRunsAlongLine(image, g, runs, g.left, y, 1, 0);
}

// Rows from mid - 1 to mid + 1 (mid = (top + bottom) / 2) walked from the left edge in turn, stopping
// at the first row crossed by exactly one run; the number of runs of the last row examined.
inline int runsOfMiddleRows(const CImage& image, const OCR_RES& g, DarkRunList& runs) {
    const int mid = (g.top + g.bottom) / 2;
    int count = 0;
    for (int y = mid - 1; y <= mid + 1; ++y) {
        count = runsAlongRow(image, g, y, runs);
        if (count == 1)
            break;
    }
    return count;
}

// The box of glyph g with its top raised by `rise` rows, not above row 0.
inline OCR_RES raisedBox(const OCR_RES& g, int rise) {
    return boxOf(g, g.left, std::max(g.top - rise, 0), g.right, g.bottom);
}

// Inserts after place i a copy of glyph i with code `code` and left edge `left` (appended when i is the
// last glyph); false when the array is full.
inline bool insertSplitAfter(CString& text, OCR_RES* glyphs, int& n, int i, int code, int left) {
    OCR_RES rec = glyphs[i];
    rec.code = static_cast<uint16_t>(code);
    rec.left = static_cast<int16_t>(left);
    return InsertGlyph(text, glyphs, n, i + 1, rec);
}

} // namespace quindle::letter_fixer
