// Letter fixers of Turkish (and Cypriot), Kosovar and Lithuanian fields, run after the country's
// mark-to-letter pass: cedilla letters from a small blob under S, s, T and t and a t without a cross bar
// taken for l (Turkish, record codes only); Ë, ë and š from the glyph image (Kosovar); a U that is an L
// and an I, an M that is I, V, I (Lithuanian). All reads go through the clipped view of the field image,
// so a probe beside or below the border reads paper.
#include "QuindleCorrection.h"

#include "correction/FieldGlyphEdits.h"
#include "correction/NationalLetters.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"

#include "CImage.h"

#include <algorithm>
#include <cwchar>

using namespace quindle::national_letters;

namespace {

// Taller boxes are not single letters of a field line; the Turkish rules leave them alone.
constexpr int kMaxLetterRows = 128;
// The band searched under a Turkish glyph for its cedilla holds at most this many rows.
constexpr int kCedillaBandRows = 126;
// Rows above a Kosovar E searched for the two dots of Ë, and rows of the E's own box that the side by
// side test may include (the box of an Ë read as E often holds the dots).
constexpr int kDotsAboveRows = 15;
constexpr int kDotsIntoBoxRows = 5;

int boxWidth(const OCR_RES& g) {
    return g.right - g.left + 1;
}
int boxHeight(const OCR_RES& g) {
    return g.bottom - g.top + 1;
}

int textAt(const CString& text, int i) {
    return i < text.GetLength() ? static_cast<int>(text[i]) : 0;
}

// True when the box holds a pixel below 128 inside the image. The gap tests find a gap in a box without
// ink (its first run sits at 0), so a box that lies off the image or on bare paper is left alone.
bool boxHasInk(const GlyphPixels& px, const OCR_RES& g) {
    const int x0 = std::max<int>(g.left, 0), x1 = std::min<int>(g.right, px.width() - 1);
    const int y0 = std::max<int>(g.top, 0), y1 = std::min<int>(g.bottom, px.height() - 1);
    for (int y = y0; y <= y1; ++y) {
        const BYTE* row = px.row(y);
        for (int x = x0; x <= x1; ++x)
            if (row[x] < kDarkGrey)
                return true;
    }
    return false;
}

// ---- Turkish

// A 't' whose rows above its lowest quarter never hold more than half its width of ink (columns left + 2
// to right) has no cross bar.
bool tHasNoCrossBar(const GlyphPixels& px, const OCR_RES& g) {
    const int w = boxWidth(g), h = boxHeight(g);
    const int rowsEnd = g.bottom - h / 4;
    for (int y = g.top; y < rowsEnd; ++y) {
        int dark = 0;
        for (int x = g.left + 2; x <= g.right; ++x)
            dark += px.at(x, y) < kDarkGrey;
        if (dark > w / 2)
            return false;
    }
    return true;
}

// Anything not pure white in the band under the glyph (rows bottom + 1 up to min(H, bottom + 127),
// columns left to right - 1) spans at least two columns and two rows, and at most half the glyph's
// width: a cedilla. An image that ends under the glyph has no band.
bool hasCedillaBlob(const GlyphPixels& px, const OCR_RES& g) {
    const int w = boxWidth(g);
    const int y0 = g.bottom + 1, y1 = std::min(px.height(), g.bottom + 1 + kCedillaBandRows);
    const int x0 = std::max<int>(g.left, 0), x1 = std::min(g.right - 1, px.width() - 1);
    int c0 = -1, c1 = -1, r0 = -1, r1 = -1;
    for (int y = std::max(y0, 0); y < y1; ++y) {
        const BYTE* row = px.row(y);
        bool rowInked = false;
        for (int x = x0; x <= x1; ++x) {
            if (row[x] >= 255)
                continue;
            rowInked = true;
            if (c0 < 0 || x < c0)
                c0 = x;
            c1 = std::max(c1, x);
        }
        if (rowInked) {
            if (r0 < 0)
                r0 = y;
            r1 = y;
        }
    }
    return c0 >= 0 && c1 > c0 && r1 > r0 && c1 - c0 + 1 <= w / 2;
}

// ---- Kosovar

// Something stands apart above the E (its box raised by 15 rows has a row gap), or two marks stand side
// by side over it: the strip from 15 rows above its top down to at most 5 rows into it (never past its
// bottom or the image) has a column gap of 9. The strip must reach the E's first row; a strip that ends
// above the glyph (a box lying below the image) decides nothing.
bool eHasDiaeresis(const CImage& img, const GlyphPixels& px, const OCR_RES& g) {
    if (!boxHasInk(px, g))
        return false;
    OCR_RES raised = g;
    raised.top = static_cast<int16_t>(std::max(g.top - kDotsAboveRows, 0));
    int yEnd = 0;
    if (bGlyphHasRowGap(img, raised, nullptr, yEnd, 3))
        return true;
    const int y0 = std::max(g.top - kDotsAboveRows, 0);
    const int y1 = std::min({g.top + kDotsIntoBoxRows, static_cast<int>(g.bottom), px.height() - 1});
    if (y1 < g.top || y1 < y0)
        return false;
    OCR_RES strip = g;
    strip.top = static_cast<int16_t>(y0);
    strip.bottom = static_cast<int16_t>(y1);
    int xEnd = 0;
    return bGlyphHasColumnGap(img, strip, nullptr, xEnd, 9);
}

// A 'd' whose densest column is not a full-height stem in its right part.
bool dLacksRightStem(const CImage& img, const GlyphPixels& px, const OCR_RES& g) {
    const int w = boxWidth(g), h = boxHeight(g);
    if (w < 2 || h < 1 || !boxHasInk(px, g))
        return false;
    int hist[kHistogramEntries] = {};
    OCR_RES box = g;
    GlyphColumnDarkHistogram(img, hist, box);
    const int cols = std::min(w, kMaxGlyphRows);
    const int p = FindHistogramMaxIndex(hist, 0, cols - 1);
    const bool stem = static_cast<float>(hist[p]) / static_cast<float>(h) >= 0.8f &&
                      static_cast<float>(p) / static_cast<float>(w) >= 0.6f;
    return !stem;
}

// ---- Lithuanian

// Splits glyph i into two records that start as copies of it (code, confidence, top and bottom
// included); the second is inserted at i + 1 with the code given. False when the array is full or the
// text is not in step with the records.
bool splitGlyph(CString& text, OCR_RES* glyphs, int& n, int i, int secondCode) {
    if (text.GetLength() != n || n >= kFieldGlyphCapacity)
        return false;
    OCR_RES copy = glyphs[i];
    copy.code = static_cast<uint16_t>(secondCode);
    return InsertGlyph(text, glyphs, n, i + 1, copy);
}

} // namespace

void fnQuindle_FixTurkey_OcrResults(CImage& img, wchar_t* /*fldName*/, const wchar_t* /*enChars*/,
                                    CString& text, OCR_RES* glyphs, int n, AOI_OperationMasks /*mask*/) {
    if (!glyphs || n <= 0)
        return;
    const GlyphPixels px(img);
    if (!px.usable())
        return;
    n = std::min(n, kFieldGlyphCapacity);
    for (int i = 0; i < n; ++i) {
        const int c = textAt(text, i);
        if (c != 'S' && c != 's' && c != 'T' && c != 't')
            continue;
        OCR_RES& g = glyphs[i];
        const int w = boxWidth(g), h = boxHeight(g);
        if (!(h > w) || h > kMaxLetterRows || w < 1)
            continue;
        if (c == 't' && tHasNoCrossBar(px, g))
            g.code = 'l';
        if (hasCedillaBlob(px, g))
            g.code = static_cast<uint16_t>(cedillaOf(c));
    }
}

void fnQuindle_FixKosovo_OcrResults(int /*fld*/, CImage& img, wchar_t* /*fldName*/, CString& text,
                                    OCR_RES* glyphs, int& n, AOI_OperationMasks mask) {
    if (!(mask & kAoiOpMarksAbove) || !glyphs || n <= 0)
        return;
    const GlyphPixels px(img);
    if (!px.usable())
        return;
    const int count = std::min(n, kFieldGlyphCapacity);
    long lowTops = 0;
    int lower = 0;
    for (int i = 0; i < count; ++i)
        if (bIsLowerLatin(glyphs[i].code))
            lowTops += glyphs[i].top, ++lower;
    const int meanLowTop = lower ? static_cast<int>(lowTops / lower) : 0;
    const int letters = std::min(count, text.GetLength());
    for (int i = 0; i < letters; ++i) {
        const OCR_RES& g = glyphs[i];
        if (g.top > g.bottom || g.left > g.right)
            continue;
        if (g.code == 'E') {
            if (eHasDiaeresis(img, px, g))
                SetGlyphCode(text, glyphs, i, kCapEDiaeresis);
        } else if (textAt(text, i) == 'd') {
            if (dLacksRightStem(img, px, g))
                SetGlyphCode(text, glyphs, i, kSmallEDiaeresis);
        } else if (g.code == 's' && g.top + 2 < meanLowTop) {
            SetGlyphCode(text, glyphs, i, kSmallSCaron);
        }
    }
}

void fnQuindle_FixLithuania_OcrResults(int /*fld*/, CImage& img, wchar_t* fldName, CString& text,
                                       OCR_RES* glyphs, int& n, AOI_OperationMasks /*mask*/) {
    if (!glyphs || n <= 0 || n > kFieldGlyphCapacity)
        return;
    const GlyphPixels px(img);
    if (!px.usable())
        return;
    const bool sexField = fldName && std::wcscmp(fldName, L"Sex") == 0;
    for (int i = 0; i < n; ++i) {
        const OCR_RES g = glyphs[i];
        if (g.left > g.right || g.top > g.bottom || !boxHasInk(px, g))
            continue;
        if (g.code == 'U') {
            OCR_RES box = g;
            int xEnd = 0;
            if (!bGlyphHasColumnGap(img, box, nullptr, xEnd, 3) || !splitGlyph(text, glyphs, n, i, 'I'))
                continue;
            SetGlyphCode(text, glyphs, i, 'L');
            glyphs[i].right = static_cast<int16_t>(xEnd);
            glyphs[i + 1].left = static_cast<int16_t>(xEnd + 2);
        } else if (g.code == 'M' && !sexField) {
            OCR_RES box = g;
            int xEnd1 = 0, xEnd2 = 0;
            if (!bGlyphHasColumnGap(img, box, nullptr, xEnd1, 3))
                continue;
            box = g;
            box.left = static_cast<int16_t>(xEnd1 + 6);
            if (!bGlyphHasColumnGap(img, box, nullptr, xEnd2, 3))
                continue;
            if (text.GetLength() != n || n + 2 > kFieldGlyphCapacity)
                continue;
            splitGlyph(text, glyphs, n, i, 'I'); // becomes i + 2 once the V is inserted before it
            splitGlyph(text, glyphs, n, i, 'V');
            SetGlyphCode(text, glyphs, i, 'I');
            glyphs[i].right = static_cast<int16_t>(xEnd1);
            glyphs[i + 1].left = static_cast<int16_t>(xEnd1 + 3);
            glyphs[i + 1].right = g.right;
            glyphs[i + 2].left = static_cast<int16_t>(xEnd2 + 3);
        }
    }
}
