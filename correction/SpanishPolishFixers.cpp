// The Spanish and Polish letter fixers: accented and stroked capitals that the engines read as other
// letters or digits (É and Ó read as A, Q as G, Ó as 6; Ó as O, Ł as L or C, Ż as Z), re-decided in
// place from the glyph boxes and run counts on the field image.
#include "correction/NationalLetterChecks.h"

#include "QuindleCorrection.h"
#include "correction/NationalLetters.h"

#include "correction/FieldGlyphEdits.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <vector>

using namespace quindle::national_letters;

namespace {

// Mask bit required for turning G into Q; the other rules here do not look at it.
constexpr AOI_OperationMasks kLetterShapes = 0x400;
constexpr int kMinGap = 3;
// Ink of the row-extent test of a plain L.
constexpr int kExtentDark = 100;

// Case-sensitive; a null field name matches no prefix, so it counts neither as an address nor as
// an InfoLine field.
bool startsWith(const wchar_t* s, const wchar_t* prefix) {
    return s && std::wcsncmp(s, prefix, std::wcslen(prefix)) == 0;
}

} // namespace

// Measures how far the ink spreads in each row and looks for a bulge in the upper half, the stroke
// of an Ł. Input that cannot be judged (empty box, unusable image, fewer than six rows) returns
// true, which makes the Polish fixer keep the letter.
bool bIsPlainLByRowExtents(CImage& img, int left, int top, int right, int bottom) {
    const GlyphPixels px(img);
    const int rows = bottom - top + 1, w = right - left + 1;
    if (rows < 1 || w < 1 || !px.usable())
        return true;
    const int cap = (3 * w) / 4;
    // Rows outside the image keep 0, the same value as a blank row or one with a single dark
    // pixel.
    std::vector<int> extent(static_cast<size_t>(rows), 0);
    for (int r = 0; r < rows; ++r) {
        const int y = top + r;
        if (y < 0 || y >= px.height())
            continue;
        int first = -1;
        for (int x = std::max(left, 0); x <= std::min(right, px.width() - 1); ++x) {
            if (px.row(y)[x] >= kExtentDark)
                continue;
            if (first < 0)
                first = x;
            extent[static_cast<size_t>(r)] = x - first;
            // Past three quarters of the width the row is wide enough to count as a bulge, so the
            // scan stops early.
            if (extent[static_cast<size_t>(r)] > cap)
                break;
        }
    }
    if (bottom - top < 5)
        return true;
    const auto e = [&extent](int r) { return extent[static_cast<size_t>(r)]; };
    // Starts above any possible sum of three extents, so if no window qualifies the final test
    // passes as plain.
    int lo = 3 * w, hi = 0;
    for (int j = 0; j <= rows - 6; ++j) {
        // A row four below with no spread ends the scan.
        if (e(j + 4) == 0)
            break;
        const int s = e(j) + e(j + 1) + e(j + 2);
        // A window whose middle row is at least as wide as its neighbours. Equal rows qualify, so
        // a straight stem sets lo.
        if (e(j + 1) >= e(j) && e(j + 1) >= e(j + 2))
            lo = std::min(lo, s);
        // Windows centred in the lower half are left out, or the foot of the L would count as a
        // bulge.
        if (j + 1 < rows / 2)
            hi = std::max(hi, s);
    }
    // A stem five pixels wide has extents of 4 and lo = 12, so the bound is 24; a stroke with
    // extents 10, 12, 10 sums to 32 and the letter is not plain. The floor of 12 keeps small
    // irregularities on a thin stem from exceeding the bound.
    return hi <= 2 * std::max(12, lo);
}

// Text and records are edited by the same index, so nothing is touched unless their lengths agree.
void fnQuindle_FixSpain_OcrResults(int, CImage& img, wchar_t* fldName, const wchar_t*, CString& text,
                                   OCR_RES* glyphs, int& n, AOI_OperationMasks mask) {
    if (!glyphs || n <= 0 || text.GetLength() != n || !GlyphPixels(img).usable())
        return;
    const bool above = (mask & kAoiOpMarksAbove) != 0;
    const bool address = startsWith(fldName, L"Add");
    long long topSum = 0, bottomSum = 0;
    int capitals = 0;
    for (int k = 0; k < n; ++k)
        if (bIsUpperLatin(text[k])) {
            topSum += glyphs[k].top, bottomSum += glyphs[k].bottom;
            ++capitals;
        }
    // Means are taken before any letter is changed and serve the A rule below, with the misread
    // glyphs included.
    const int meanTop = capitals ? static_cast<int>(topSum / capitals) : 0;
    const int meanBottom = capitals ? static_cast<int>(bottomSum / capitals) : 0;

    for (int i = 0; i < n; ++i) {
        const OCR_RES& g = glyphs[i];
        const wchar_t letter = text[i];
        if (letter == 'A') {
            if (!above)
                continue;
            // É is decided first and ends the work on this glyph; the Ó test sees what this one
            // rejects.
            if (bHasLeftStemWithThreeRuns(img, g, nullptr)) {
                SetGlyphCode(text, glyphs, i, kCapEAcute);
                continue;
            }
            OCR_RES box = g;
            int yEnd = 0;
            // The gap has to come in the upper half of an average capital: with mean top 20 and
            // mean bottom 60, yEnd must be less than 40.
            if (bGlyphHasRowGap(img, box, nullptr, yEnd, kMinGap) && yEnd < (meanTop + meanBottom) / 2) {
                // The body under the mark: its centre column crosses the top and the bottom of an O.
                OCR_RES body = g;
                body.top = static_cast<int16_t>(yEnd + 1);
                DarkRunList runs;
                // The second run must also end within one row of the mean bottom (59 to 61 for
                // 60). The centre column of a real A meets the apex and the bar, and the bar ends
                // well above the base line.
                if (CollectDarkRunsAlongLine(img, body, runs, (g.left + g.right) / 2, yEnd + 1, 0, 1) == 2 &&
                    std::abs(runs[1].end - meanBottom) < 2)
                    SetGlyphCode(text, glyphs, i, kCapOAcute);
            }
        } else if (letter == 'G') {
            if (bHasTwoUpperStrokes(img, g) && (mask & kLetterShapes))
                SetGlyphCode(text, glyphs, i, L'Q');
        } else if (letter == '6') {
            // Needs a capital on both sides, so a 6 in a house number such as 16 or 6A stays a
            // digit.
            if (address && above && i >= 1 && i < n - 1 && bIsUpperLatin(text[i - 1]) &&
                bIsUpperLatin(text[i + 1]))
                SetGlyphCode(text, glyphs, i, kCapOAcute);
        }
    }
}

// Fields starting with InfoLine skip the O, L and C rules, but the Z rule still applies to them.
void fnQuindle_FixPoland_OcrResults(CImage& img, wchar_t* fldName, const wchar_t*, CString& text,
                                    OCR_RES* glyphs, int& n, AOI_OperationMasks mask) {
    if (!glyphs || n <= 0 || text.GetLength() != n || !GlyphPixels(img).usable())
        return;
    const bool infoLine = startsWith(fldName, L"InfoLine");
    for (int i = 0; i < n; ++i) {
        const OCR_RES& g = glyphs[i];
        const wchar_t letter = text[i];
        if (letter == 'O' && !infoLine) {
            // The mark makes the box start higher than a capital beside it: top 30 against 36
            // passes (35 < 36), against 35 it does not. One such neighbour is enough.
            if ((i > 0 && bIsUpperLatin(text[i - 1]) && g.top + 5 < glyphs[i - 1].top) ||
                (i < n - 1 && bIsUpperLatin(text[i + 1]) && g.top + 5 < glyphs[i + 1].top))
                SetGlyphCode(text, glyphs, i, kCapOAcute);
        } else if ((letter == 'L' || letter == 'C') && !infoLine) {
            if (letter == 'C') {
                DarkRunList runs;
                // A true C shows its upper and lower arcs in the centre column, the first starting
                // within two rows of the box top. Without this check its arcs could pass for the
                // stroke of an Ł.
                if (CollectDarkRunsAlongLine(img, g, runs, (g.left + g.right) / 2, g.top, 0, 1) == 2 &&
                    std::abs(runs[0].start - g.top) < 3)
                    continue; // an arched C
            }
            if (!bIsPlainLByRowExtents(img, g.left, g.top, g.right, g.bottom))
                SetGlyphCode(text, glyphs, i, kCapLStroke);
        } else if (letter == 'Z' && (mask & kAoiOpMarksAbove)) {
            // The dot over a Z: the first inked rows of the box raised by 20 rows lie wholly above it.
            OCR_RES box = g;
            // Clamped at the image's first row. For a Z at top 50 the search starts at 30; a dot
            // ending at row 42 gives yEnd 42 < 50 and a Ż, while a gap inside the Z itself ends
            // too low to count.
            box.top = static_cast<int16_t>(std::max(g.top - 20, 0));
            int yEnd = 0;
            if (bGlyphHasRowGap(img, box, nullptr, yEnd, kMinGap) && yEnd < g.top)
                SetGlyphCode(text, glyphs, i, kCapZDot);
        }
    }
}
