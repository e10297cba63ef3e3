// The Malaysian and Singaporean field fixers: one pass over the glyphs with letter and punctuation rules
// (mask bit 0x400) and digit rules (0x800) decided by the shape tests of the Asian fixers; the Malaysian
// pass also turns decimal points into commas, the Singaporean one builds '#' from an 'I' and the bars in
// the space after it and drops the spaces around dashes.
#include "QuindleCorrection.h"

#include "correction/AsianGlyphProfileChecks.h"
#include "correction/AsianGlyphRunChecks.h"
#include "correction/FieldGlyphEdits.h"
#include "correction/LicenceNumberTools.h"
#include "ocr/GlyphPredicates.h"

#include "CImage.h"

#include <algorithm>

namespace {

constexpr AOI_OperationMasks kLetterRules = 0x400;
constexpr AOI_OperationMasks kDigitRules = 0x800;

int widthOf(const OCR_RES& g) {
    return g.right - g.left + 1;
}
int heightOf(const OCR_RES& g) {
    return g.bottom - g.top + 1;
}

// A '1' beside a Latin letter (before it, or after it short of the last place) that the 1-or-I test
// reads as 'I' becomes 'I'. The test paints thick strokes touching the column left of the glyph.
bool oneBesideLetterIsI(CImage& image, CString& text, OCR_RES* g, int count, int i) {
    if (g[i].code != '1')
        return false;
    const bool letterBefore = i > 0 && bIsLatinLetter(g[i - 1].code);
    const bool letterAfter = i < count - 2 && bIsLatinLetter(g[i + 1].code);
    if ((letterBefore || letterAfter) && Classify1orI(image, g[i]) == 'I') {
        SetGlyphCode(text, g, i, 'I');
        return true;
    }
    return false;
}

// A '7' with a tall stem in its right half is a '1'.
bool sevenWithStemIsOne(CImage& image, CString& text, OCR_RES* g, int i) {
    if (g[i].code == '7' && bHasTallRightStem(image, g[i])) {
        SetGlyphCode(text, g, i, '1');
        return true;
    }
    return false;
}

// Glyph i takes the right of glyph i + 1, which goes.
void joinWithNext(CString& text, OCR_RES* g, int& count, int i) {
    g[i].right = g[i + 1].right;
    RemoveGlyph(text, g, count, i + 1);
}

} // namespace

void fnQuindle_FixMalaysia_Results(CImage& fieldImage, wchar_t* /*fieldName*/, const wchar_t* charSet,
                                   CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks mask) {
    if (!glyphs || count <= 0 || !(mask & (kLetterRules | kDigitRules)))
        return;
    OCR_RES* g = glyphs;
    const bool commaInSet = bIsCharInSet(charSet, ',');
    for (int i = 0; i < count;) {
        if (mask & kLetterRules) {
            const int c = g[i].code;
            if (c == '.' && commaInSet && i < count - 4) {
                SetGlyphCode(text, g, i, ',');
            } else if (c == '-') {
                if (g[i].right - g[i].left >= 5) {
                    // Two wide dashes at most 3 columns apart are one dash the engine read as two.
                    if (i + 1 < count && g[i + 1].code == '-' && g[i + 1].left - g[i].right <= 3)
                        joinWithNext(text, g, count, i);
                    ++i;
                } else {
                    RemoveGlyph(text, g, count, i); // a speck read as a dash; the next glyph is here now
                }
                continue;
            } else if (oneBesideLetterIsI(fieldImage, text, g, count, i)) {
                ++i;
                continue;
            } else if (c == 'O' && bIsQShape(fieldImage, g[i])) {
                SetGlyphCode(text, g, i, 'Q');
                ++i;
                continue;
            }
        }
        if (mask & kDigitRules) {
            if (sevenWithStemIsOne(fieldImage, text, g, i)) {
                ++i;
                continue;
            }
            if (g[i].code == '8' && Classify6or8BySlants(fieldImage, g[i]) == '6')
                SetGlyphCode(text, g, i, '6');
            if (g[i].code == '6') {
                if (Classify6or8BySlants(fieldImage, g[i]) == '8')
                    SetGlyphCode(text, g, i, '8');
                else if (ClassifyTopBar5or6(fieldImage, g[i]) == 5)
                    SetGlyphCode(text, g, i, '5');
            }
        }
        ++i;
    }
}

void fnQuindle_FixSingapore_Results(CImage& fieldImage, wchar_t* /*fieldName*/, const wchar_t* /*charSet*/,
                                    CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks mask) {
    if (!glyphs || count <= 0)
        return;
    OCR_RES* g = glyphs;
    int widthSum = 0, counted = 0;
    for (int i = 0; i < count; ++i)
        if (bIsDigit(g[i].code) || bIsUpperLatin(g[i].code)) {
            widthSum += widthOf(g[i]);
            ++counted;
        }
    const int averageWidth = counted ? widthSum / counted : 0;

    for (int i = 0; i < count; ++i) {
        if (mask & kLetterRules) {
            const int c = g[i].code;
            if (c == ' ' && i >= 1 && i < count - 2 && g[i + 1].left - g[i - 1].right > averageWidth &&
                ClassifyDashBar(fieldImage, g[i]) == '-') {
                SetGlyphCode(text, g, i, '-');
                continue;
            }
            if ((c == '0' || c == 'O') && bHasStraightLeftStem(fieldImage, g[i]))
                SetGlyphCode(text, g, i, 'D');
            if (g[i].code == 'D') {
                if (ClassifyDorB(fieldImage, g[i]) == 'B')
                    SetGlyphCode(text, g, i, 'B');
                continue;
            }
            if (c == 'I' && i + 1 < count && g[i + 1].code == ' ' && widthOf(g[i]) > heightOf(g[i]) / 4 &&
                widthOf(g[i + 1]) > heightOf(g[i + 1]) / 4) {
                int first = 0, last = 0;
                if (bSpaceHoldsHashBars(fieldImage, g[i + 1], first, last)) {
                    // The 'I' was the first bar of a '#' whose other bar the engine left in the space.
                    SetGlyphCode(text, g, i, '#');
                    g[i].right = static_cast<int16_t>(g[i].right + last);
                    RemoveGlyph(text, g, count, i + 1);
                    continue;
                }
            }
            if (c == '-' && i + 1 < count && g[i + 1].code == '-') {
                const int w1 = widthOf(g[i]), w2 = widthOf(g[i + 1]);
                if (std::min(w1, w2) < std::max(w1, w2) / 2) {
                    joinWithNext(text, g, count, i);
                    continue;
                }
            }
            if (c == 'O' && ((i > 0 && (bIsDigit(g[i - 1].code) || g[i - 1].code == '#')) ||
                             (i + 1 < count && bIsDigit(g[i + 1].code)))) {
                SetGlyphCode(text, g, i, '0');
                continue;
            }
            if (oneBesideLetterIsI(fieldImage, text, g, count, i))
                continue;
        }
        if (mask & kDigitRules) {
            if (sevenWithStemIsOne(fieldImage, text, g, i))
                continue;
            if (g[i].code == '6' || g[i].code == '8') {
                const int verdict = Classify6or8BySlants(fieldImage, g[i]);
                if (g[i].code == '6' && verdict == '8')
                    SetGlyphCode(text, g, i, '8');
                else if (g[i].code == '8' && verdict == '6')
                    SetGlyphCode(text, g, i, '6');
            }
        }
    }

    // Dates and numbers are read without spaces round their dashes, whatever the mask.
    for (int i = 0; i < count; ++i) {
        if (g[i].code == ' ' && i + 1 < count && g[i + 1].code == '-')
            RemoveGlyph(text, g, count, i);
        if (i < count && g[i].code == ' ' && i > 0 && g[i - 1].code == '-')
            RemoveGlyph(text, g, count, i);
    }
}
