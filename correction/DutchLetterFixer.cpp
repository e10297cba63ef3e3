// The Dutch letter fixer: after the Dutch mark-to-letter pass, letter pairs read as one glyph (and the
// reverse), the national letters the marks alone did not restore, a dropped leading S with cedilla and
// capitals inside words, all decided from the glyph boxes and run counts on the field image.
#include "correction/NationalLetterChecks.h"

#include "QuindleCorrection.h"
#include "correction/NationalLetters.h"

#include "correction/FieldGlyphEdits.h"
#include "correction/MarkGlyphProbes.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <algorithm>
#include <cwchar>

using namespace quindle::national_letters;

namespace {

// The gap, in columns or rows, that parts two strokes of one box.
constexpr int kMinGap = 3;

// Vertical run list at column x from the box top.
int columnRuns(CImage& img, const OCR_RES& g, DarkRunList& runs, int x) {
    return CollectDarkRunsAlongLine(img, g, runs, x, g.top, 0, 1);
}

bool columnGap(CImage& img, const OCR_RES& g, int& xEnd) {
    OCR_RES box = g;
    return bGlyphHasColumnGap(img, box, nullptr, xEnd, kMinGap);
}

bool rowGap(CImage& img, const OCR_RES& g, int& yEnd) {
    OCR_RES box = g;
    return bGlyphHasRowGap(img, box, nullptr, yEnd, kMinGap);
}

// Glyph i becomes p with right edge rightP; a copy of it, coded q with edges leftQ .. rightQ, is inserted
// after it. False (nothing changed) when the array is full.
bool splitGlyph(CString& text, OCR_RES* glyphs, int& n, int i, wchar_t p, int rightP, wchar_t q, int leftQ,
                int rightQ) {
    OCR_RES second = glyphs[i];
    second.code = static_cast<uint16_t>(q);
    second.left = static_cast<int16_t>(leftQ);
    second.right = static_cast<int16_t>(rightQ);
    if (!InsertGlyph(text, glyphs, n, i + 1, second))
        return false;
    SetGlyphCode(text, glyphs, i, p);
    glyphs[i].right = static_cast<int16_t>(rightP);
    return true;
}

// Columns x - 1 to x + 1 (inside the image) walked down from the box top: one crossing 3 runs or more
// whose second run starts above row limit.
bool centreColumnsStackAbove(CImage& img, const OCR_RES& box, int x, int limit) {
    const int width = GlyphPixels(img).width();
    DarkRunList runs;
    for (int cx = std::max(x - 1, 0); cx <= std::min(x + 1, width - 1); ++cx)
        if (columnRuns(img, box, runs, cx) >= 3 && runs[1].start < limit)
            return true;
    return false;
}

struct DutchLine {
    int meanTop = 0, meanBottom = 0;
};

DutchLine lineStatistics(const OCR_RES* glyphs, int n) {
    long long top = 0, bottom = 0;
    int count = 0;
    for (int k = 0; k < n; ++k)
        if (bIsLatinLetter(glyphs[k].code)) {
            top += glyphs[k].top, bottom += glyphs[k].bottom;
            ++count;
        }
    DutchLine line;
    if (count > 0) {
        line.meanTop = static_cast<int>(top / count);
        line.meanBottom = static_cast<int>(bottom / count);
    }
    return line;
}

// The dropped first letter of a name starting with S with cedilla: ink left of glyph 0 (up to 25 columns,
// 15 rows above to 10 below) whose centre columns cross three strokes, the second above its middle.
// Answers whether the letter was inserted in front.
bool insertLeadingSCedilla(CImage& img, CString& text, OCR_RES* glyphs, int& n) {
    const GlyphPixels px(img);
    const OCR_RES& g0 = glyphs[0];
    OCR_RES box = g0;
    box.left = static_cast<int16_t>(std::max(g0.left - 25, 0));
    box.right = static_cast<int16_t>(g0.left - 1);
    box.top = static_cast<int16_t>(std::max(g0.top - 15, 0));
    box.bottom = static_cast<int16_t>(std::min(g0.bottom + 10, px.height() - 1));
    if (box.right < box.left || box.bottom < box.top)
        return false;
    if (!bShrinkGlyphBoxToInk(img, box, nullptr))
        return false;
    const int c = (box.left + box.right) / 2;
    if (!centreColumnsStackAbove(img, box, c, (box.top + box.bottom) / 2))
        return false;
    box.code = kCapSCedilla;
    return InsertGlyph(text, glyphs, n, 0, box);
}

} // namespace

bool bHasThreeRunsNearCentre(CImage& img, OCR_RES* glyph) {
    if (!glyph)
        return false;
    const int width = GlyphPixels(img).width();
    const int c = (glyph->left + glyph->right) / 2;
    DarkRunList runs;
    for (int x = std::max(c - 1, 0); x <= std::min(c + 1, width - 1); ++x)
        if (columnRuns(img, *glyph, runs, x) > 2)
            return true;
    return false;
}

bool bHasMarkAboveCentre(CImage& img, OCR_RES* glyph) {
    if (!glyph || glyph->bottom < glyph->top)
        return false;
    DarkRunList runs;
    const int count = columnRuns(img, *glyph, runs, (glyph->left + glyph->right) / 2);
    if (count < 2)
        return false;
    const DarkRun& r = runs[static_cast<size_t>(count - 2)];
    return (r.start + r.end) / 2 - glyph->top <= (glyph->bottom - glyph->top) / 4;
}

bool bIsNarrowPeakGlyph(CImage& img, OCR_RES* glyph) {
    if (!glyph)
        return false;
    const int w = glyph->right - glyph->left + 1, h = glyph->bottom - glyph->top + 1;
    if (w < 2 || h < 1)
        return false;
    int hist[kHistogramEntries] = {};
    OCR_RES box = *glyph;
    GlyphColumnDarkHistogram(img, hist, box);
    const int p = FindHistogramMaxIndex(hist, 0, box.right - box.left);
    return static_cast<float>(p) / static_cast<float>(w) < 0.7f &&
           static_cast<float>(hist[p]) / static_cast<float>(h) < 0.7f;
}

void fnQuindle_FixHolland_OcrResults(int, CImage& img, wchar_t* fldName, const wchar_t*, CString& text,
                                     OCR_RES* glyphs, int& n, AOI_OperationMasks mask) {
    if (!glyphs || n <= 0 || text.GetLength() != n || !GlyphPixels(img).usable())
        return;
    const bool above = (mask & kAoiOpMarksAbove) != 0, below = (mask & kAoiOpMarksBelow) != 0;
    const bool lastName = fldName && std::wcscmp(fldName, L"LastName") == 0;
    const DutchLine line = lineStatistics(glyphs, n);
    bool skipNext = false;
    DarkRunList runs;

    for (int i = 0; i < n; ++i) {
        if (skipNext) {
            skipNext = false;
            continue;
        }
        const auto code = [&](int k) { return static_cast<int>(glyphs[k].code); };
        int xEnd = 0, yEnd = 0;
        bool toRule5 = false;

        // 1. Joined and split letter pairs.
        if (i < n - 1) {
            const OCR_RES g = glyphs[i];
            if (code(i) == 'n' && columnGap(img, g, xEnd)) {
                if (splitGlyph(text, glyphs, n, i, L'r', xEnd, L'i', xEnd, g.right))
                    skipNext = true;
            } else if (code(i) == 'r' && code(i + 1) == 'n') {
                OCR_RES pair = g;
                pair.right = glyphs[i + 1].right;
                if (!columnGap(img, pair, xEnd)) {
                    SetGlyphCode(text, glyphs, i, L'm');
                    glyphs[i].right = static_cast<int16_t>(xEnd);
                    RemoveGlyph(text, glyphs, n, i + 1);
                }
            }
        }

        // 2. Letters with marks above.
        if (above) {
            OCR_RES& g = glyphs[i];
            const int right = g.right;
            const int h = g.bottom - g.top + 1;
            if (code(i) == 'O' || code(i) == 'o') {
                const bool round = code(i) == 'O' && bIsRoundTopShape(img, g);
                if (round) {
                    SetGlyphCode(text, glyphs, i, bIsTopCentreOpen(img, g) ? kCapUUmlaut : kCapOUmlaut);
                } else if (columnGap(img, g, xEnd)) {
                    // "ij" read as one round letter; the j is not examined again.
                    if (splitGlyph(text, glyphs, n, i, L'i', xEnd, L'j', xEnd + kMinGap, right))
                        skipNext = true;
                    continue;
                }
            } else if (code(i) == 'i' && bHasThreeRunsNearCentre(img, &g)) {
                if (h >= 2 * (g.right - g.left) + 2) {
                    if (i >= 1 && i < n - 1 && bIsLowerLatin(code(i - 1)) && bIsLowerLatin(code(i + 1)) &&
                        g.bottom > glyphs[i - 1].bottom + 3 && g.bottom > glyphs[i + 1].bottom + 3)
                        SetGlyphCode(text, glyphs, i, L'j');
                } else {
                    SetGlyphCode(text, glyphs, i, kSmallEAcute);
                }
            } else if (code(i) == 'a' && bHasMarkAboveCentre(img, &g)) {
                SetGlyphCode(text, glyphs, i, kSmallOUmlaut);
            } else if (code(i) == 'H') {
                if (columnGap(img, g, xEnd) && rowGap(img, g, yEnd) &&
                    splitGlyph(text, glyphs, n, i, L'i', xEnd, L'l', xEnd + kMinGap, right))
                    skipNext = true;
            } else if (code(i) == 'l') {
                if (rowGap(img, g, yEnd) || g.top > line.meanTop + 3)
                    SetGlyphCode(text, glyphs, i, L'i');
                toRule5 = true;
            } else if (code(i) == 'd') {
                if (!rowGap(img, g, yEnd)) {
                    if (columnGap(img, g, xEnd) &&
                        splitGlyph(text, glyphs, n, i, L'r', xEnd, L'l', xEnd + kMinGap, right))
                        skipNext = true;
                } else {
                    const int c = (g.left + g.right) / 2;
                    if (columnRuns(img, g, runs, c) == 3 &&
                        CollectDarkRunsAlongLine(img, g, runs, g.left, g.bottom, 1, 0) == 1)
                        SetGlyphCode(text, glyphs, i, kSmallCAcute);
                    toRule5 = true;
                }
            }
        }

        // 3. Letters with marks below.
        if (below && !toRule5 && i >= 1) {
            OCR_RES& g = glyphs[i];
            const int c = (g.left + g.right) / 2, m = (g.top + g.bottom) / 2;
            if (code(i) == 'y') {
                if (bHasThreeRunsNearCentre(img, &g))
                    SetGlyphCode(text, glyphs, i, kSmallSCedilla);
                else if ((bIsLatinLetter(code(i - 1)) && g.bottom - glyphs[i - 1].bottom < 5) ||
                         (i < n - 1 && bIsLatinLetter(code(i + 1)) && g.bottom - glyphs[i + 1].bottom < 5))
                    SetGlyphCode(text, glyphs, i, L'v');
            } else if (code(i) == 's' || code(i) == 'S') {
                if (!bIsThreeBarColumnProfile(img, g.left, g.top, g.right, g.bottom) &&
                    line.meanBottom != 0 && g.bottom > line.meanBottom + 3)
                    SetGlyphCode(text, glyphs, i, code(i) == 's' ? kSmallSCedilla : kCapSCedilla);
            } else if (code(i) == 'g' && bIsNarrowPeakGlyph(img, &g)) {
                SetGlyphCode(text, glyphs, i,
                             centreColumnsStackAbove(img, g, c, m) ? kSmallSCedilla : kSmallCCedilla);
            }
        }

        // 4. A dropped leading S with cedilla. The glyph in hand moves to place 1 with the rest, so a skip
        // set by a split of glyph 0 still passes over the glyph split off.
        if (below && !toRule5 && i == 0 && n < kFieldGlyphCapacity &&
            insertLeadingSCedilla(img, text, glyphs, n))
            ++i;

        // 5. "LastName": an l starting a word before a small letter is a J.
        if (lastName && i >= 1 && i < n - 1 && code(i) == 'l' && code(i - 1) == ' ' &&
            bIsLowerLatin(code(i + 1)))
            SetGlyphCode(text, glyphs, i, L'J');

        // 6. A capital after a small letter.
        if (i >= 1 && bIsUpperLatin(code(i)) && bIsLowerLatin(code(i - 1)))
            SetGlyphCode(text, glyphs, i, ToLowerLatin(code(i)));
    }
}
