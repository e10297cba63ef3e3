// The Thai field fixer: the Latin text of a Thai-issued document, first its letter case by glyph height
// (small capitals and lower-case letters of these fonts are read interchangeably), then the shape
// confusions of its fonts settled on the field image by the tests of CThaiFunctions.
#include "correction/ThaiFieldFixer.h"

#include "CThaiFunctions.h"
#include "QuindleCorrection.h"
#include "numeric/Saturate.h"

#include "correction/FieldGlyphEdits.h"
#include "ocr/GlyphPredicates.h"

#include "CImage.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

constexpr AOI_OperationMasks kThaiShapes = 0x400;

// The letters whose capital and small forms differ only in size in these fonts.
constexpr const wchar_t* kSizeOnlyLetters = L"ACMSWacmsw";

using quindle::saturateToInt16;

bool setHasBothCases(const wchar_t* set) {
    bool upper = false, lower = false;
    for (const wchar_t* p = set; p && *p; ++p) {
        upper = upper || bIsUpperLatin(*p);
        lower = lower || bIsLowerLatin(*p);
    }
    return upper && lower;
}

// Case by height: the glyphs that straddle the middle of the line's ink give the small and the capital
// height; a capital no taller than their mean (less a margin) is lowered, a small letter as tall as it
// (plus the margin) raised, within the letters of the table and the field's character set.
void repairCase(CThaiFunctions& thai, CImage& img, const wchar_t* enChars, CString& text, OCR_RES* res,
                int n) {
    std::vector<int> inkTop(n), inkBottom(n);
    int top0 = img.GetHeight(), bottom0 = -1;
    for (int i = 0; i < n; ++i) {
        int t = res[i].top, b = res[i].bottom;
        thai.CheckTopBotGliph(img, res[i].left, res[i].right, t, b);
        inkTop[i] = t;
        inkBottom[i] = b;
        if (res[i].code == ' ')
            continue;
        top0 = std::min(top0, t);
        bottom0 = std::max(bottom0, b);
    }
    const int mid = (top0 + bottom0) / 2;
    int hmin = 0, hmax = 0, c = 0;
    for (int i = 0; i < n; ++i) {
        if (!(res[i].top < mid && mid < res[i].bottom))
            continue;
        const int h = inkBottom[i] - inkTop[i] + 1;
        hmin = c == 0 ? h : std::min(hmin, h);
        hmax = c == 0 ? h : std::max(hmax, h);
        ++c;
    }
    if (!(hmax * 3 > hmin * 4 && c > n / 2))
        return;
    const int a = (hmax + hmin) / 2;
    const int e = std::max((hmax - hmin) / 16, 1);
    for (int i = 0; i < n; ++i) {
        const int code = res[i].code;
        const int h = res[i].bottom - res[i].top + 1;
        int to = 0;
        if (bIsUpperLatin(code) && h <= a - e)
            to = ToLowerLatin(code);
        else if (bIsLowerLatin(code) && h >= a + e)
            to = ToUpperLatin(code);
        if (to && bIsCharInSet(enChars, to) && bIsCharInSet(kSizeOnlyLetters, to))
            SetGlyphCode(text, res, i, to);
    }
}

// Glyph i takes glyph i + 1's right edge and code, and glyph i + 1 goes.
void joinWithNext(CString& text, OCR_RES* res, int& n, int i, int code) {
    res[i].right = res[i + 1].right;
    SetGlyphCode(text, res, i, code);
    RemoveGlyph(text, res, n, i + 1);
}

} // namespace

int GetLowerPairPitch(const OCR_RES* glyphs, int n) {
    int sum = 0, pairs = 0;
    for (int k = 0; glyphs && k + 1 < n; ++k) {
        const OCR_RES& a = glyphs[k];
        const OCR_RES& b = glyphs[k + 1];
        if (!bIsLowerLatin(a.code) || !bIsLowerLatin(b.code))
            continue;
        sum += (b.left + b.right) - (a.left + a.right);
        ++pairs;
    }
    return pairs ? sum / (2 * pairs) : 0;
}

void fnQuindle_FixThailand_Results(CImage& img, CImage& colour, wchar_t* fldName, const wchar_t* enChars,
                                   CString& text, OCR_RES* res, int& n, AOI_OperationMasks mask) {
    (void)fldName;
    if (!(mask & kThaiShapes) || !res || n <= 0 || text.GetLength() != n)
        return;
    CThaiFunctions thai;
    if (setHasBothCases(enChars))
        repairCase(thai, img, enChars, text, res, n);

    for (int i = 0; i < n; ++i) {
        if (res[i].code == 'r' && i < n - 1 && res[i + 1].code == 'n') {
            thai.SetBox(res[i].left, std::max(res[i].top, res[i + 1].top), res[i + 1].right,
                        std::max(res[i].bottom, res[i + 1].bottom));
            if (thai.CheckIf_m_Or_rn(img, colour))
                joinWithNext(text, res, n, i, 'm');
        }
        if (res[i].code == 'd') {
            thai.SetBox(res[i].left, res[i].top, res[i].right, res[i].bottom);
            if (!thai.CheckIf_Close_d(img)) {
                OCR_RES split = res[i];
                split.code = 'i';
                if (InsertGlyph(text, res, n, i + 1, split)) {
                    SetGlyphCode(text, res, i, 'r');
                    const int m = (res[i].left + res[i].right) / 2;
                    res[i].right = saturateToInt16(m - 1);
                    res[i + 1].left = saturateToInt16(m + 1);
                    for (int k = i; k <= i + 1; ++k) {
                        int top = (res[k].top + res[k].bottom) / 2, bottom = res[k].bottom;
                        thai.CheckTopBotGliph(img, res[k].left, res[k].right, top, bottom);
                        res[k].top = saturateToInt16(top);
                        res[k].bottom = saturateToInt16(bottom);
                    }
                }
            }
        }
        if ((res[i].code == 'l' || res[i].code == 'i' || res[i].code == 't') && i > 0) {
            thai.SetBox((res[i - 1].right + res[i].left) / 2, res[i].top, res[i].right, res[i].bottom);
            const wchar_t r = thai.CheckIf_i_l_Or_t_By_Glyph(img);
            if (r == L'i' || r == L'l' || r == L't')
                SetGlyphCode(text, res, i, r);
        }
        if (res[i].code == 'c' && i < n - 1 && res[i + 1].code == 'l') {
            thai.SetBox(res[i].left, std::min(res[i].top, res[i + 1].top), res[i + 1].right,
                        std::max(res[i].bottom, res[i + 1].bottom));
            if (thai.CheckIf_d_or_cl(img, GetLowerPairPitch(res, n)))
                joinWithNext(text, res, n, i, 'd');
        }
        if (res[i].code == 'r') {
            thai.SetBox(res[i].left, res[i].top, res[i].right, res[i].bottom);
            if (thai.CheckIf_t_or_r(img) == L't')
                SetGlyphCode(text, res, i, 't');
        }
        if (res[i].code == 'h') {
            thai.SetBox(res[i].left, res[i].top, res[i].right, res[i].bottom);
            if (thai.CheckIf_h_or_k(img) == L'k')
                SetGlyphCode(text, res, i, 'k');
        }
        if (res[i].code == 'O') {
            thai.SetBox(res[i].left, res[i].top, res[i].right, res[i].bottom);
            if (thai.CheckIf_O_or_Q(img) == L'Q')
                SetGlyphCode(text, res, i, 'Q');
        }
    }
}
