// Glyph-to-document mapping of the mark search and the capital heights over a field's bottom line.
#include "correction/MarkSearchGeometry.h"

#include "CMat.h"
#include "CVector.h"
#include "QuindleOcr.h"
#include "ocr/GlyphPredicates.h"

#include <cmath>

namespace {

// Moves glyph boxes from a field image into document coordinates and lowers capitals that stand
// too short for their field. Each height function first fits one bottom line through all n glyphs,
// capitals or not, and measures only the capitals from it. The lowering passes survey the whole
// field before their first change, so their limits stay fixed while letters are rewritten. Glyph
// array and text run in parallel: index i must mean the same character in both.
int unscale(int v, float scale) {
    return static_cast<int>(static_cast<float>(v) / scale + 0.5f);
}

// Slope and intercept of the bottom line: the glyphs' bottom centres, the dominant pairwise slope and the
// mode intercept for it.
struct BottomLine {
    float slope = 0.0f;
    float intercept = 0.0f;
    // The line is evaluated at the glyph's own centre, so a tilted field does not distort heights.
    // With y growing downward, slope 0, intercept 40 and top 12 give 28.
    float heightOver(const OCR_RES& g) const {
        const float x = static_cast<float>(g.left + g.right) / 2.0f;
        return slope * x + intercept - static_cast<float>(g.top);
    }
};

BottomLine fitBottomLine(const OCR_RES* glyphs, int n) {
    CVector<float> xs, ys;
    xs.SetSize(n);
    ys.SetSize(n);
    for (int i = 0; i < n; ++i) {
        xs[i] = static_cast<float>(glyphs[i].left + glyphs[i].right) / 2.0f;
        ys[i] = static_cast<float>(glyphs[i].bottom);
    }
    CMat mat;
    BottomLine line;
    // The slope has to be found first, because the intercept is sought for that slope. Callers
    // guarantee n >= 1.
    mat.PairwiseSlope(xs, ys, &line.slope);
    float extreme = 0.0f;
    mat.InterceptMaxAndMode(xs, ys, line.slope, &extreme, &line.intercept);
    return line;
}

// Letter counts and the tallest capital of a field, shared by the two lowering passes.
struct CapitalSurvey {
    int letters = 0;
    int capitals = 0;
    float hMax = 0.0f;
    int hTallest = 0; // bottom - top of the capital that gave hMax
};

CapitalSurvey surveyCapitals(const OCR_RES* glyphs, int n, const BottomLine& line) {
    CapitalSurvey s;
    for (int i = 0; i < n; ++i) {
        const int c = glyphs[i].code;
        if (bIsLatinLetter(c))
            ++s.letters;
        if (!bIsUpperLatin(c))
            continue;
        ++s.capitals;
        const float h = line.heightOver(glyphs[i]);
        // Strictly greater, from a start of 0: the first of equally tall capitals supplies
        // hTallest, and one whose top is not above the line is counted but never measured as
        // tallest.
        if (h > s.hMax) {
            s.hMax = h;
            s.hTallest = glyphs[i].bottom - glyphs[i].top;
        }
    }
    return s;
}

void setBoth(CString& text, OCR_RES* glyphs, int i, wchar_t c) {
    glyphs[i].code = static_cast<uint16_t>(c);
    text.SetAt(i, c);
}

} // namespace

RECT MapGlyphToSearchBox(const OCR_RES* glyph, int originX, int originY, AOI_OperationMasks mask, RECT* out,
                         float scale) {
    RECT box{glyph->left, glyph->top, glyph->right, glyph->bottom};
    const bool minima = (mask & kAoiOpMinimaZones) != 0;
    int marginX = minima ? kFieldMarginMinima : kFieldMargin;
    int marginY = marginX;
    if (mask & kAoiOpEnlarged) {
        // Written as a negated comparison so that NaN is caught along with zero and negatives
        // before the division.
        if (!(scale > 0.0f) || !std::isfinite(scale))
            scale = 1.0f;
        box.left = unscale(box.left, scale);
        box.top = unscale(box.top, scale);
        box.right = unscale(box.right, scale);
        box.bottom = unscale(box.bottom, scale);
        marginX = minima ? kEnlargedMarginMinimaX : kEnlargedMarginX;
        marginY = minima ? kEnlargedMarginMinimaY : kEnlargedMarginY;
    }
    // Example, enlarged without minima zones: left 101 at scale 2 becomes 51, and origin 200 less
    // margin 6 adds 194, giving 245.
    const int dx = originX - marginX;
    const int dy = originY - marginY;
    box.left += dx;
    box.right += dx;
    box.top += dy;
    box.bottom += dy;
    if (out)
        *out = box;
    return box;
}

float MeanCapitalHeight(const OCR_RES* glyphs, int n) {
    if (!glyphs || n < 1)
        return 0.0f;
    const BottomLine line = fitBottomLine(glyphs, n);
    float sum = 0.0f;
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (!bIsUpperLatin(glyphs[i].code))
            continue;
        sum += line.heightOver(glyphs[i]);
        ++k;
    }
    return k ? sum / static_cast<float>(k) : 0.0f;
}

float TallestCapitalHeight(const OCR_RES* glyphs, int n) {
    if (!glyphs || n < 1)
        return 0.0f;
    return surveyCapitals(glyphs, n, fitBottomLine(glyphs, n)).hMax;
}

void LowerShortCapitals(CString& text, OCR_RES* glyphs, int n, const wchar_t* allowed) {
    if (!glyphs || n < 1)
        return;
    const BottomLine line = fitBottomLine(glyphs, n);
    const CapitalSurvey s = surveyCapitals(glyphs, n, line);
    // At least two Latin letters must not be capitals: 3 capitals among 5 letters go on, 4 among 5
    // stop here, which spares fields set in capitals.
    if (s.capitals + 1 >= s.letters)
        return;
    const float limit = s.hMax - 0.2f * s.hMax;
    for (int i = 0; i < n; ++i) {
        const int c = glyphs[i].code;
        if (!bIsUpperLatin(c) && c != '7')
            continue;
        // The height counts both edge rows. With hMax 30 the limit is about 24, so a box of 23
        // rows is lowered and one of 25 stays.
        const int boxHeight = glyphs[i].bottom - glyphs[i].top + 1;
        if (static_cast<float>(boxHeight) > limit)
            continue;
        // A '7' is replaced without consulting the allowed set, and it took no part in the survey.
        if (c == '7')
            setBoth(text, glyphs, i, L'i');
        else if (bIsCharInSet(allowed, ToLowerLatin(c)))
            setBoth(text, glyphs, i, static_cast<wchar_t>(ToLowerLatin(c)));
    }
}

void LowerShortCapitalsInWords(CString& text, OCR_RES* glyphs, int n, const wchar_t* allowed) {
    if (!glyphs || n < 1)
        return;
    const BottomLine line = fitBottomLine(glyphs, n);
    const CapitalSurvey s = surveyCapitals(glyphs, n, line);
    if (s.capitals + 1 >= s.letters)
        return;
    const float hMax = s.hMax;
    const float hTallest = static_cast<float>(s.hTallest);
    // Starts at 1 because the preceding character is read; the field's first glyph is therefore
    // never lowered.
    for (int i = 1; i < n; ++i) {
        const int c = glyphs[i].code;
        if (!bIsUpperLatin(c) || text.GetAt(i - 1) == L' ' || !bIsCharInSet(allowed, ToLowerLatin(c)))
            continue;
        const float hb = static_cast<float>(glyphs[i].bottom - glyphs[i].top);
        // The second test reaches further when the tallest capital's box extends well below the
        // line. With hMax 30 and hTallest 36 the first accepts hb up to about 27, the second up to
        // about 30.
        if (hMax >= hb + 0.1f * hMax || hTallest >= hb + 0.2f * hMax)
            setBoth(text, glyphs, i, static_cast<wchar_t>(ToLowerLatin(c)));
    }
}
