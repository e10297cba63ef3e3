// Letter fixers of the German, Swiss, Austrian and Hungarian documents: ß, the umlauts of O and U,
// the accents of e and the Hungarian place-name letters that the engines read as other letters,
// re-decided on the field image.
#include "QuindleCorrection.h"

#include "correction/LetterFixerWalks.h"
#include "correction/NationalLetters.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"
#include "CMat.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <vector>

using namespace quindle::national_letters;
using namespace quindle::letter_fixer;

namespace {

// Per-glyph re-decision of confusable letters requested.
constexpr AOI_OperationMasks kRedecideLetters = 0x400;

bool sameName(const wchar_t* a, const wchar_t* b) {
    return std::wcscmp(a, b) == 0;
}

bool isMachineLine(const wchar_t* name) {
    return sameName(name, L"InfoLine1") || sameName(name, L"InfoLine2");
}

bool isNameLike(const wchar_t* name) {
    return sameName(name, L"fName") || sameName(name, L"Address") || sameName(name, L"LastName");
}

// The ß test of glyph i (i >= 1) read as 'S' (or 'G'), marks searched: after a small letter inside the
// field, or, in a name-like field, a middle row crossed by the stem and the bowl of ß.
void sharpSTest(const CImage& img, const wchar_t* name, CString& text, OCR_RES* glyphs, int n, int i,
                DarkRunList& runs) {
    if (i < 1)
        return;
    if (i < n - 1 && bIsLowerLatin(charAt(text, i - 1))) {
        SetGlyphCode(text, glyphs, i, kSmallSharpS);
        return;
    }
    if (isNameLike(name) && runsOfMiddleRows(img, glyphs[i], runs) == 2)
        SetGlyphCode(text, glyphs, i, kSmallSharpS);
}

// Rule 2 of the German fixer: a 'B' without the dense middle row of a B, whose foot shows the stem
// and the separate tail of ß.
bool looksLikeSharpSFromB(const CImage& img, const OCR_RES& glyph, DarkRunList& runs) {
    const int w = glyph.right - glyph.left + 1;
    if (w < 1)
        return false;
    int hist[kHistogramEntries] = {};
    OCR_RES g = glyph;
    GlyphRowDarkHistogram(img, hist, g);
    // Row indices are taken over w / 2 .. w - 1; rows past the glyph's last count as 0 (hist is zeroed).
    const int to = std::min(w - 1, kMaxGlyphRows - 1);
    const int m = FindHistogramMaxIndex(hist, w / 2, to);
    if (static_cast<float>(hist[m]) / static_cast<float>(w) >= 0.7f)
        return false;
    const int c = (glyph.left + glyph.right) / 2;
    auto splitFoot = [&](int count) {
        return count >= 2 && runs[0].end < c && runs[1].end > runs[0].start + 5;
    };
    int count = 0;
    for (int y = glyph.bottom - 4; y <= glyph.bottom; ++y) {
        count = runsAlongRow(img, glyph, y, runs);
        if (splitFoot(count) && runs[0].length > 3 && runs[1].length > 3)
            break;
    }
    return splitFoot(count);
}

// Rule 7 of the German fixer: a U with its dots read as 'O': a centre column crossed by the bowl only,
// and two stems in the upper half.
bool isUmlautUReadAsO(const CImage& img, const OCR_RES& g, DarkRunList& runs) {
    const int c = (g.left + g.right) / 2, mid = (g.top + g.bottom) / 2;
    bool bowlOnly = false;
    for (int x = c - 1; x <= c + 1 && !bowlOnly; ++x)
        bowlOnly = CollectDarkRunsAlongLine(img, g, runs, x, g.top, 0, 1) == 1 && runs[0].end > mid;
    if (!bowlOnly)
        return false;
    OCR_RES upper = boxOf(g, g.left, g.top, g.right, mid);
    int xEnd = 0;
    return bGlyphHasColumnGap(img, upper, nullptr, xEnd, 3);
}

// The grave-slope test over a box: the row where the ink reaches furthest left lies above the row where
// it reaches furthest right (a mark falling to the right). The first (upper) row of each extreme counts.
bool bMarkFallsLikeGrave(const CImage& img, const OCR_RES& box) {
    const GlyphPixels px(img);
    int minX = INT_MAX, minRow = 0, maxX = INT_MIN, maxRow = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        if (y < 0 || y >= px.height())
            continue;
        for (int x = std::max<int>(box.left, 0); x <= std::min<int>(box.right, px.width() - 1); ++x) {
            if (px.at(x, y) >= kDarkGrey)
                continue;
            if (x < minX)
                minX = x, minRow = y;
            if (x > maxX)
                maxX = x, maxRow = y;
        }
    }
    return minX != INT_MAX && minRow < maxRow;
}

} // namespace

wchar_t ChooseTOrL(CImage& img, OCR_RES* glyph) {
    if (!glyph)
        return L't';
    OCR_RES g = *glyph;
    const int h = g.bottom - g.top + 1;
    if (h < 4 || g.right < g.left)
        return L't';
    int hist[kHistogramEntries] = {};
    GlyphRowDarkHistogram(img, hist, g);
    const int rows = std::min(h, kMaxGlyphRows);
    const int radius = h / 4;
    std::vector<EXTREMUM_INFO> ext(static_cast<size_t>(2 * rows + 2));
    CMat mat;
    const int count = mat.FindLocalExtremaInt(hist, rows, ext.data(), radius);
    for (int k = 0; k < count; ++k)
        if (ext[static_cast<size_t>(k)].type == 1 && ext[static_cast<size_t>(k)].position >= h / 4 &&
            ext[static_cast<size_t>(k)].position <= h - h / 4 - 1)
            return L't'; // a cross bar away from both ends
    return L'l';
}

void fnQuindle_FixGermany_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs, int& n,
                                  float scale, AOI_OperationMasks& mask) {
    (void)scale;
    if (!fldName || !glyphs || n < 1 || isMachineLine(fldName))
        return;
    const bool marks = (mask & kMarksSearched) != 0;
    const bool placeOfBirth = sameName(fldName, L"PlaceOfBirth");
    DarkRunList runs;
    for (int i = 0; i < n; ++i) {
        int ch = charAt(text, i);
        if (ch == 'G' || ch == 'S') {
            if (marks)
                sharpSTest(img, fldName, text, glyphs, n, i, runs);
        } else if (ch == 'B' && !sameName(fldName, L"Eyes")) {
            if (marks && looksLikeSharpSFromB(img, glyphs[i], runs))
                SetGlyphCode(text, glyphs, i, kSmallSharpS);
        } else if (placeOfBirth && (ch == 'D' || ch == 'O')) {
            const OCR_RES& g = glyphs[i];
            const int mid = (g.top + g.bottom) / 2;
            for (int y = mid - 1; y <= mid + 1; ++y)
                if (runsAlongRow(img, g, y, runs) == 1) {
                    SetGlyphCode(text, glyphs, i, 'J');
                    break;
                }
        } else if (placeOfBirth && ch == 'r' && i < n - 1 && charAt(text, i + 1) == 'i') {
            OCR_RES g = glyphs[i];
            int xEnd = 0;
            if (!bGlyphHasColumnGap(img, g, nullptr, xEnd, 3)) {
                const int right = glyphs[i + 1].right;
                SetGlyphCode(text, glyphs, i, 'n');
                glyphs[i].right = static_cast<int16_t>(right);
                RemoveGlyph(text, glyphs, n, i + 1);
            }
        }

        ch = charAt(text, i);
        OCR_RES& g = glyphs[i];
        const int w = g.right - g.left + 1, h = g.bottom - g.top + 1;
        if (ch == 'l') {
            if (1.5f * static_cast<float>(w) > static_cast<float>(h))
                SetGlyphCode(text, glyphs, i, 'i');
        } else if (ch == 'o') {
            // Two dots above a small o: a band of inked columns over the rows above the glyph. A glyph at
            // the image top has no such rows.
            if (g.top >= 1) {
                OCR_RES band = boxOf(g, g.left, std::max(g.top - 20, 0), g.right, g.top - 1);
                int hist[kHistogramEntries] = {};
                GlyphColumnDarkHistogram(img, hist, band);
                int f = 0, t = band.right - band.left;
                FindFirstNonZeroRun(hist, band.right - band.left, f, t);
                if (hist[f] != 0 && t - f + 1 > 3)
                    SetGlyphCode(text, glyphs, i, kSmallOUmlaut);
            }
        } else if (ch == 'O') {
            if (isUmlautUReadAsO(img, g, runs)) {
                const bool capitals =
                    bIsUpperLatin(charAt(text, i - 1)) || (i < n - 1 && bIsUpperLatin(charAt(text, i + 1)));
                SetGlyphCode(text, glyphs, i, capitals ? kCapUUmlaut : kSmallUUmlaut);
            }
        }

        ch = charAt(text, i);
        if (sameName(fldName, L"fName") && i > 0 && bIsUpperLatin(ch) && bIsUpperLatin(charAt(text, i - 1)) &&
            ((i < n - 1 && bIsLowerLatin(charAt(text, i + 1))) || n == 2))
            SetGlyphCode(text, glyphs, i, ToLowerLatin(glyphs[i].code));
    }
}

void fnQuindle_FixSwiss_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs, int& n,
                                AOI_OperationMasks mask) {
    if (!fldName || !glyphs || n < 1)
        return;
    const bool marks = (mask & kMarksSearched) != 0;
    int topSum = 0, lowerCount = 0;
    for (int k = 0; k < n; ++k)
        if (bIsLowerLatin(charAt(text, k)))
            topSum += glyphs[k].top, ++lowerCount;
    const int avgTopLower = lowerCount ? topSum / lowerCount : 0;

    DarkRunList runs;
    for (int i = 0; i < n; ++i) {
        OCR_RES& g = glyphs[i];
        const int ch = charAt(text, i);
        const int w = g.right - g.left + 1, h = g.bottom - g.top + 1;
        if (g.code == 'd') {
            // An é read as 'd': no dense stem on the right half.
            if (!marks || w < 2 || h < 1)
                continue;
            int hist[kHistogramEntries] = {};
            OCR_RES cut = g;
            GlyphColumnDarkHistogram(img, hist, cut);
            const int cw = cut.right - cut.left + 1;
            const int m = FindHistogramMaxIndex(hist, 0, cw - 1);
            if (static_cast<float>(hist[m]) / static_cast<float>(h) < 0.6f &&
                static_cast<float>(m) / static_cast<float>(cw) < 0.5f)
                SetGlyphCode(text, glyphs, i, kSmallEAcute);
        } else if (ch == 'h' || (ch == 'b' && marks)) {
            // An accented e whose mark made it as tall as an ascender.
            float pos = 0.0f, ratio = 1.0f;
            GlyphProfilePeak(img, g, nullptr, pos, ratio, true);
            if (!(pos > 0.2f || ratio < 0.8f) || runsDownFromTop(img, g, (g.left + g.right) / 2) < 3 ||
                avgTopLower <= g.top)
                continue;
            const OCR_RES markBox = boxOf(g, g.left, g.top, g.right, avgTopLower);
            SetGlyphCode(text, glyphs, i, bMarkFallsLikeGrave(img, markBox) ? kSmallEGrave : kSmallEAcute);
        } else if (ch == 'e') {
            if (!marks)
                continue;
            OCR_RES band = raisedBox(g, 20);
            int yEnd = 0;
            if (!bGlyphHasRowGap(img, band, nullptr, yEnd, 3) || yEnd >= g.top)
                continue;
            const OCR_RES markBox = boxOf(g, g.left, std::max(g.top - 20, 0), g.right, yEnd);
            if (!bMarkFallsLikeGrave(img, markBox))
                SetGlyphCode(text, glyphs, i, kSmallEAcute);
        } else if (ch == 'n') {
            if (!marks)
                continue;
            OCR_RES cut = g;
            int xEnd = 0;
            if (bGlyphHasColumnGap(img, cut, nullptr, xEnd, 3) && g.bottom - g.top < 3 * (xEnd - g.left) &&
                insertSplitAfter(text, glyphs, n, i, 'i', xEnd + 3)) {
                SetGlyphCode(text, glyphs, i, 'r');
                glyphs[i].right = static_cast<int16_t>(xEnd);
                ++i; // the inserted 'i' is not examined again
            }
        } else if (ch == 't' && (mask & kRedecideLetters) != 0) {
            if (ChooseTOrL(img, &g) == L'l')
                SetGlyphCode(text, glyphs, i, 'l');
        }
    }
}

void fnQuindle_FixAustria_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs, int& n,
                                  float scale, AOI_OperationMasks& mask) {
    (void)scale;
    if (!fldName || !glyphs || n < 1 || isMachineLine(fldName) || (mask & kMarksSearched) == 0)
        return;
    DarkRunList runs;
    for (int i = 1; i < n; ++i)
        if (charAt(text, i) == 'S')
            sharpSTest(img, fldName, text, glyphs, n, i, runs);
}

void fnQuindle_FixHungary_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs, int& n,
                                  float scale) {
    (void)scale;
    if (!fldName || !glyphs || n < 1 || !sameName(fldName, L"PlaceOfBirth"))
        return;
    for (int i = 0; i < n; ++i) {
        const int ch = charAt(text, i);
        if (ch == 'I' && i < n - 1 && charAt(text, i + 1) == 'J') {
            // "IJ" of one U split by the engine: the I side shows no gap of its own.
            OCR_RES g = glyphs[i];
            int xEnd = 0;
            if (!bGlyphHasColumnGap(img, g, nullptr, xEnd, 3)) {
                const int right = glyphs[i + 1].right;
                SetGlyphCode(text, glyphs, i, 'U');
                glyphs[i].right = static_cast<int16_t>(right);
                RemoveGlyph(text, glyphs, n, i + 1);
                continue;
            }
        }
        if (ch == '3' && i >= 1 && i < n - 1 && bIsLatinLetter(charAt(text, i - 1)) &&
            bIsLatinLetter(charAt(text, i + 1)))
            SetGlyphCode(text, glyphs, i, 'J');
    }
}
