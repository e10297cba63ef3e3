// Letter fixers of the Croatian (also Montenegrin, Serbian and Latvian cards of the national-ID group)
// and the Bosnian documents: Č, Ć, Š and Ž and the confusions of the engines on these fields,
// re-decided on the field image.
#include "QuindleCorrection.h"

#include "correction/LetterFixerWalks.h"
#include "correction/MarkGlyphProbes.h"
#include "correction/NationalLetters.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <algorithm>
#include <cwchar>

using namespace quindle::national_letters;
using namespace quindle::letter_fixer;

namespace {

bool sameName(const wchar_t* a, const wchar_t* b) {
    return std::wcscmp(a, b) == 0;
}

// The older Croatian card layout, whose templates carry "_OLD_" in their names.
bool isOldCroatianLayout() {
    CString name;
    fnQuindle_GetLastTemplate(name);
    return name.Find(L"_OLD_") >= 0;
}

int centreColumn(const OCR_RES& g) {
    return (g.left + g.right) / 2;
}

// "InfoLine1": a '1' opening a long line is an 'I' and a '0' after it an 'O'; from place 4 on the
// line holds digits, so an 'O' there is a '0'.
void fixCroatianInfoLine(CString& text, OCR_RES* glyphs, int n) {
    if (n > 5) {
        if (glyphs[0].code == '1')
            SetGlyphCode(text, glyphs, 0, 'I');
        if (glyphs[1].code == '0')
            SetGlyphCode(text, glyphs, 1, 'O');
    }
    if (n > 4)
        for (int i = 4; i < n; ++i)
            if (glyphs[i].code == 'O')
                SetGlyphCode(text, glyphs, i, '0');
}

// "Name": a final 'd' or 'b' is a Ć whose acute the engine joined to the letter; the text keeps the
// plain 'C' (as it keeps 'Z' for a Ž read as '2') while the glyph record holds the national letter.
void fixCroatianName(const CImage& img, CString& text, OCR_RES* glyphs, int n, bool old) {
    if (n < 1)
        return;
    OCR_RES& last = glyphs[n - 1];
    if (last.code == 'd' || last.code == 'b') {
        text.SetAt(n - 1, L'C');
        last.code = kCapCAcute;
        last.top = static_cast<int16_t>(std::min<int>(last.top + 1, std::max(img.GetHeight() - 1, 0)));
    }
    for (int i = 0; i < n; ++i) {
        OCR_RES& g = glyphs[i];
        const int ch = charAt(text, i);
        if (g.code == '2') {
            text.SetAt(i, L'Z');
            g.code = kCapZCaron;
        } else if (ch == 'A' && old) {
            if (runsDownFromTop(img, g, centreColumn(g)) > 2)
                SetGlyphCode(text, glyphs, i, 'S');
        } else if (ch == 'E' && old) {
            if (runsDownFromTop(img, g, centreColumn(g)) < 3)
                SetGlyphCode(text, glyphs, i, 'C');
        }
    }
}

// Rule c of the other fields: a C that the engine read as a space, or missed left of the first glyph.
// True when glyph i was replaced or a 'C' was inserted at 0.
bool restoreMissedC(const CImage& img, CString& text, OCR_RES* glyphs, int& n, int i) {
    const OCR_RES& g = glyphs[i];
    const bool space = charAt(text, i) == ' ';
    OCR_RES box = g;
    if (!space) {
        // The margin left of the first glyph; it only exists for a glyph near the field's left edge.
        box.left = static_cast<int16_t>(std::max(3 * g.left - g.right, 0));
        box.right = static_cast<int16_t>(std::max(g.left - 1, 0));
    }
    if (box.right - box.left < 1)
        return false;
    int hist[kHistogramEntries] = {};
    if (!bShrinkGlyphBoxToInk(img, box, hist))
        return false;
    if (runsDownFromTop(img, box, centreColumn(box)) >= 3)
        return false;
    box.code = 'C';
    if (space) {
        glyphs[i] = box;
        text.SetAt(i, L'C');
        return true;
    }
    return InsertGlyph(text, glyphs, n, 0, box);
}

void fixCroatianOtherField(CImage& img, CString& text, OCR_RES* glyphs, int& n, bool old, bool marks) {
    DarkRunList runs;
    for (int i = 0; i < n; ++i) {
        int ch = charAt(text, i);
        if (ch == 'O' && old) {
            // A C is open on the right: some middle row is crossed by one stroke only.
            const OCR_RES& g = glyphs[i];
            const int mid = (g.top + g.bottom) / 2;
            const int y0 = std::max(mid - 2, 0), y1 = std::min(mid + 2, img.GetHeight() - 1);
            for (int y = y0; y <= y1; ++y)
                if (runsAlongRow(img, g, y, runs) == 1) {
                    SetGlyphCode(text, glyphs, i, 'C');
                    break;
                }
        } else if (ch == 'N' && old) {
            const OCR_RES& g = glyphs[i];
            if (runsDownFromTop(img, g, centreColumn(g)) > 2 &&
                bIsThreeBarColumnProfile(img, g.left, g.top, g.right, g.bottom))
                SetGlyphCode(text, glyphs, i, kCapSCaron);
        }
        ch = charAt(text, i);
        const bool letter = bIsLatinLetter(ch) || bIsNationalLetter(ch);
        if (old && marks && (ch == ' ' || (i == 0 && letter)) && restoreMissedC(img, text, glyphs, n, i))
            continue; // an inserted 'C' puts the first glyph at i + 1, examined next
        if (charAt(text, i) == 'E' && old) {
            float pos = 0.0f, ratio = 1.0f;
            GlyphProfilePeak(img, glyphs[i], nullptr, pos, ratio, true);
            if (ratio < 0.8f || pos > 0.33f)
                SetGlyphCode(text, glyphs, i, 'S');
        }
    }
}

// Rule c of the Bosnian fixer: an Š in the margin left of the first glyph, taller than the capital
// after it. True when it was inserted at 0.
bool restoreLeadingS(const CImage& img, CString& text, OCR_RES* glyphs, int& n, int pitch) {
    const OCR_RES& g = glyphs[0];
    const int h = g.bottom - g.top + 1;
    int left = g.left - pitch;
    if (left < 1)
        left = 0;
    OCR_RES box = boxOf(g, left, std::max(g.top - h / 4, 0), g.left - 1, g.bottom);
    if (box.right - box.left < 1)
        return false;
    int hist[kHistogramEntries] = {};
    if (!bShrinkGlyphBoxToInk(img, box, hist))
        return false;
    if (n < 2 || !bIsUpperLatin(charAt(text, 1)) || glyphs[1].top <= box.top + 3)
        return false;
    box.code = kCapSCaron;
    return InsertGlyph(text, glyphs, n, 0, box);
}

// Rule d of the Bosnian fixer: "LI" read as one 'U'. True when the 'I' was inserted after glyph i.
bool splitUIntoLI(const CImage& img, CString& text, OCR_RES* glyphs, int& n, int i) {
    OCR_RES g = glyphs[i];
    int hist[kHistogramEntries] = {};
    int xEnd = 0;
    if (!bGlyphHasColumnGap(img, g, hist, xEnd, 3))
        return false;
    const int first = xEnd - g.left + 1;
    int f = first, t = g.right - g.left;
    FindFirstNonZeroRun(hist, g.right - g.left, f, t);
    if (f < first) // no inked column after the gap
        return false;
    const int h = g.bottom - g.top + 1;
    if (h <= 4 * (t - f) + 4)
        return false;
    if (!insertSplitAfter(text, glyphs, n, i, 'I', xEnd + 1))
        return false;
    SetGlyphCode(text, glyphs, i, 'L');
    glyphs[i].right = static_cast<int16_t>(xEnd);
    return true;
}

} // namespace

void fnQuindle_FixCroatia_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs, int& n,
                                  AOI_OperationMasks& mask) {
    if (!fldName || !glyphs || n < 1)
        return;
    if (sameName(fldName, L"InfoLine1")) {
        fixCroatianInfoLine(text, glyphs, n);
        return;
    }
    const bool old = isOldCroatianLayout();
    if (sameName(fldName, L"Name")) {
        fixCroatianName(img, text, glyphs, n, old);
        return;
    }
    fixCroatianOtherField(img, text, glyphs, n, old, (mask & kMarksSearched) != 0);
}

void fnQuindle_FixBosnia_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs, int& n,
                                 AOI_OperationMasks& mask) {
    if (!fldName || !glyphs || n < 1 || sameName(fldName, L"InfoLine1"))
        return;
    const bool marks = (mask & kMarksSearched) != 0;
    const int pitch = n > 1 ? (glyphs[n - 1].left - glyphs[0].left) / (n - 1) : 0;
    for (int i = 0; i < n; ++i) {
        const int ch = charAt(text, i);
        if (ch == 'C' && marks) {
            // A C whose capital neighbour starts lower down carries a mark above it.
            const OCR_RES& g = glyphs[i];
            const bool prevLower =
                i >= 1 && bIsUpperLatin(charAt(text, i - 1)) && glyphs[i - 1].top > g.top + 3;
            const bool nextLower =
                i < n - 1 && bIsUpperLatin(charAt(text, i + 1)) && glyphs[i + 1].top > g.top + 3;
            if (prevLower || nextLower) {
                const bool caron = i < n - 1 && bHasMergedTopMark(img, g.left, g.top, g.right, g.bottom);
                SetGlyphCode(text, glyphs, i, caron ? kCapCCaron : kCapCAcute);
            }
        } else if (ch == 'Z' && marks) {
            OCR_RES band = raisedBox(glyphs[i], 20);
            int yEnd = 0;
            if (bGlyphHasRowGap(img, band, nullptr, yEnd, 3))
                SetGlyphCode(text, glyphs, i, kCapZCaron);
        }
        if (i == 0 && marks && restoreLeadingS(img, text, glyphs, n, pitch))
            i = 1; // the old first glyph, now at 1, goes on with rule d; the inserted Š is done
        if (charAt(text, i) == 'U' && splitUIntoLI(img, text, glyphs, n, i))
            ++i; // the inserted 'I' is not examined again
    }
}
