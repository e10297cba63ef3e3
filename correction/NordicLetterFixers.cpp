// The Danish, Norwegian and Icelandic letter fixers: Æ, Ø, Å and Í that the engines read as plain
// letters or as two letters, decided from the glyph boxes, the neighbouring letters and run counts on
// the field image.
#include "QuindleCorrection.h"

#include "correction/FieldGlyphEdits.h"
#include "correction/NationalLetters.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"

#include "CImage.h"

#include <algorithm>

using namespace quindle::national_letters;

namespace {

constexpr int kDenmark = 10;

int columnRuns(CImage& img, const OCR_RES& g, DarkRunList& runs, int x) {
    return CollectDarkRunsAlongLine(img, g, runs, x, g.top, 0, 1);
}

// A K or k of a Danish field is Æ unless the densest column holds 85 % of the height in the left third
// of the box (the straight stem of a K).
bool hasKStem(CImage& img, const OCR_RES& g) {
    const int w = g.right - g.left + 1, h = g.bottom - g.top + 1;
    if (w < 2 || h < 1)
        return false;
    int hist[kHistogramEntries] = {};
    OCR_RES box = g;
    GlyphColumnDarkHistogram(img, hist, box);
    const int p = FindHistogramMaxIndex(hist, 0, box.right - box.left);
    return static_cast<float>(hist[p]) / static_cast<float>(h) >= 0.85f &&
           static_cast<float>(p) / static_cast<float>(w) <= 0.333f;
}

// An A clearly wider than tall, or whose columns three quarters across each cross three strokes (the
// A's bar and the E's arms).
bool isWideA(CImage& img, const OCR_RES& g, int width) {
    if ((g.right - g.left) - 3 > (g.bottom - g.top))
        return true;
    const int c = (g.left + g.right) / 2, cq = (g.right + c) / 2;
    DarkRunList runs;
    for (int x = cq - 1; x <= cq + 1; ++x) {
        const int count = x <= width - 1 ? columnRuns(img, g, runs, x) : 0;
        if (count != 3)
            return false;
    }
    return true;
}

// Å or å for an A or R with the ring read into its box: 0 when the columns round the centre do not show
// it.
wchar_t ringedA(CImage& img, const CString& s, const OCR_RES* glyphs, int n, int i) {
    const OCR_RES& g = glyphs[i];
    bool capital = false;
    if (s[i] == 'A') {
        if (i < n - 1 && g.top + 5 < glyphs[i + 1].top && bIsUpperLatin(s[i + 1]))
            capital = true;
        else if (i >= 1 && g.top + 5 < glyphs[i - 1].top && bIsUpperLatin(s[i - 1]))
            capital = true;
    }
    const int c = (g.left + g.right) / 2;
    int largest = 2, run1 = 0, run2 = 0;
    DarkRunList runs;
    for (int x = c - 1; x <= c + 1; ++x) {
        const int count = columnRuns(img, g, runs, x);
        largest = std::max(largest, count);
        if (count == 3 && largest == 3)
            run1 = runs[1].length, run2 = runs[2].length;
    }
    if (largest == 3 && run1 > 1 && run2 > 1)
        return kCapARing;
    if (capital)
        return kCapARing;
    if (largest == 4)
        return kSmallARing;
    return 0;
}

// Ø for a G, O or U whose rows round the middle cross three strokes; a G's first single-stroke row
// keeps it a G.
bool isSlashedO(CImage& img, const OCR_RES& g, wchar_t letter, int height) {
    const int m = (g.top + g.bottom) / 2;
    DarkRunList runs;
    for (int y = std::max(m - 5, 0); y < std::min(height - 1, m + 3); ++y) {
        const int count = CollectDarkRunsAlongLine(img, g, runs, g.left, y, 1, 0);
        if (count == 1 && letter == 'G')
            return false;
        if (count == 3)
            return true;
    }
    return false;
}

} // namespace

void fnQuindle_FixNorway_Results(CImage& img, int, int, CString& text, OCR_RES* glyphs, int n,
                                 AOI_OperationMasks& mask, float, int state) {
    if (!(mask & kAoiOpMarksAbove) || !glyphs || n < 1 || text.GetLength() != n)
        return;
    const GlyphPixels px(img);
    if (!px.usable())
        return;
    const auto at = [&text](int k) { return text[k]; };
    for (int i = 0; i < n; ++i) {
        // 1. K in a Danish field.
        if (at(i) == 'K' || at(i) == 'k') {
            if (state == kDenmark && !hasKStem(img, glyphs[i])) {
                SetGlyphCode(text, glyphs, i, kCapAE);
                continue;
            }
        }
        // 2. Æ read as I + E or A + E, the two boxes touching or overlapping.
        bool join = false;
        if (i > 0 && at(i) == 'E' && at(i - 1) == 'I' && glyphs[i].left - glyphs[i - 1].right < 2) {
            --i;
            join = true;
        } else if (i < n - 1 && at(i) == 'A' && at(i + 1) == 'E' &&
                   glyphs[i + 1].left - glyphs[i].right < 2) {
            join = true;
        }
        // 3. Æ read as A.
        if (!join && at(i) == 'A' && i >= 1 && i < n - 1 && at(i + 1) != 'E' && at(i - 1) != 'I' &&
            isWideA(img, glyphs[i], px.width()))
            SetGlyphCode(text, glyphs, i, kCapAE);
        // 4. The join: the letter in hand takes Æ, the rest moves one place left, a space fills the end
        // and the count stays.
        if (join) {
            SetGlyphCode(text, glyphs, i, kCapAE);
            for (int k = i + 1; k <= n - 2; ++k) {
                glyphs[k] = glyphs[k + 1];
                text.SetAt(k, at(k + 1));
            }
            text.SetAt(n - 1, L' ');
            glyphs[n - 1].code = ' ';
        }
        // 5. Å read as A or R.
        if (!join && (at(i) == 'A' || at(i) == 'R')) {
            if (const wchar_t r = ringedA(img, text, glyphs, n, i))
                SetGlyphCode(text, glyphs, i, r);
        }
        // 6. Ø read as G, O or U.
        if (at(i) == 'G' || at(i) == 'O' || at(i) == 'U') {
            if (isSlashedO(img, glyphs[i], at(i), px.height()))
                SetGlyphCode(text, glyphs, i, kCapOSlash);
        }
    }
}

void fnQuindle_FixIsland_OcrResults(int, CImage& img, wchar_t*, CString& text, OCR_RES* glyphs, int& n,
                                    AOI_OperationMasks mask) {
    if (!(mask & kAoiOpMarksAbove) || !glyphs || n < 1 || text.GetLength() != n || !GlyphPixels(img).usable())
        return;
    for (int i = 0; i < n; ++i) {
        if (text[i] != 'I' && text[i] != 'i')
            continue;
        for (int k = 0; k < n; ++k) {
            const bool ascender = text[k] == 'h' || (text[k] == 'l' && k != i);
            if (!ascender || glyphs[i].top + 3 >= glyphs[k].top)
                continue;
            // An acute merged with the stem; an i whose dot stands apart keeps its dot.
            OCR_RES box = glyphs[i];
            int yEnd = 0;
            if (!bGlyphHasRowGap(img, box, nullptr, yEnd, 3)) {
                SetGlyphCode(text, glyphs, i, kCapIAcute);
                break;
            }
        }
    }
}
