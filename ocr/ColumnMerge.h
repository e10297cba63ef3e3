// The column merge of the multi-line text builders: the pass lists of the pass store are walked left to
// right together, each column of overlapping glyphs gives the most confident one, and gaps between
// columns become spaces counted in the space unit. The builders differ in a few rules, chosen here once
// per field.
#pragma once

#include "QuindleOcr.h"
#include "ocr/PassMerge.h"

class CString;

// How a builder fills the pass lists and merges them.
struct ColumnRules {
    // Pass lists: a line break as the first glyph of a reading of more than two glyphs stands for a
    // space (otherwise any line break ends the list).
    bool leadingBreakAsSpace = false;
    enum class Width { Table, Pixels, TableBelow128 } width = Width::Table;
    float minSpaceUnit = 0.0f; // the unit's lower bound (0: the plain mean, 0 when nothing measured)

    // The first column's right bound is the glyph's right edge less one.
    bool firstRightLessOne = true;
    // Overlaps and widths counted inclusively (right - left + 1), at least one pixel of overlap.
    bool inclusiveOverlap = false;
    // Only candidates of a confidence above 0 take part.
    bool positiveCandidates = false;
    // The chosen glyph enters the merge only with a confidence above 0.
    bool positiveChoice = false;
    // Among candidates of confidence 0 the last one wins (ABBYY's unrated glyphs).
    bool zeroConfidenceLastWins = false;
    // Two of three passes that agree outvote the third.
    bool vote = true;
    // The next column skips the glyphs whose left edge lies left of R (else those whose centre does),
    bool skipByLeft = false;
    // and the merge ends when nothing was skipped.
    bool endWhenNothingSkipped = false;
    // Each pass list is traced as it is copied: its codes, then the space unit.
    bool traceLists = false;
};

// Copies the readings of the three passes into the pass lists (a pass whose count is not positive gets an
// empty list) and sets the space unit from the mean unit width of each pass that has glyphs, the last
// such pass deciding.
void FillPassLists(const ColumnRules& rules, const OCR_RES* const readings[kPasses],
                   const int counts[kPasses]);
// Merges the pass lists into merged (room for kPassGlyphs) and answers the number of glyphs.
int MergeColumns(const ColumnRules& rules, OCR_RES* merged);
// A text of the glyph codes: each code above 255 as itself, each lower one as a byte of the ANSI code
// page (ansi), or every code as itself.
CString GlyphText(const OCR_RES* glyphs, int n, bool ansi);
