// The fixers of the fixed-value fields of Turkish and Cypriot identity cards: the marital status, set to
// the nearer of the two Turkish words for married and single, and the sex, decided by the colour of the
// field image.
#include "correction/TurkishStatusFixers.h"

#include "QuindleCorrection.h"
#include "correction/NationalLetters.h"

#include "correction/FieldGlyphEdits.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <cstdint>
#include <cwchar>

using namespace quindle::national_letters;

namespace {

// Sets the field to value: text, count and the codes of records 0 .. length - 1. Records past the ones
// the reading gave are copies of the last given record (an empty box with confidence 0 when there was
// none), so every record the count covers has a defined box and confidence. The caller's array holds
// the field capacity, far more than these short values.
void setFixedValue(CString& text, OCR_RES* glyphs, int& n, const wchar_t* value, const wchar_t* codes) {
    const int len = static_cast<int>(std::wcslen(value));
    const int given = n < 0 ? 0 : n;
    OCR_RES filler{};
    if (given > 0)
        filler = glyphs[given - 1];
    for (int i = given; i < len; ++i)
        glyphs[i] = filler;
    for (int i = 0; i < len; ++i)
        glyphs[i].code = static_cast<uint16_t>(codes[i]);
    text = value;
    n = len;
}

} // namespace

void MatchWordIgnoringSpaces(const CString& word, const CString& text, CMatchRank* rank) {
    if (!rank)
        return;
    const CWString separators(L" ,");
    const CWString w = CWString(word).RemoveChars(separators);
    const CWString t = CWString(text).RemoveChars(separators);
    MatchWStrings(w, t, rank);
}

void fnQuindle_FixTurkey_MeritalStatus(CImage& img, wchar_t* fldName, const wchar_t* enChars, CString& text,
                                       OCR_RES* glyphs, int& n, AOI_OperationMasks mask) {
    (void)img;
    (void)enChars;
    (void)mask;
    if (!fldName || !glyphs || std::wcscmp(fldName, L"MeritalStatus") != 0)
        return;
    CMatchRank married, single;
    MatchWordIgnoringSpaces(CString(L"EVLI"), text, &married);
    MatchWordIgnoringSpaces(CString(L"BEKAR"), text, &single);
    if (married.hits > single.hits) {
        // The glyph records take the dotted capital I; the text keeps the plain 'I'.
        const wchar_t codes[] = {L'E', L'V', L'L', kCapIDot, 0};
        setFixedValue(text, glyphs, n, L"EVLI", codes);
    } else if (single.hits > married.hits) {
        setFixedValue(text, glyphs, n, L"BEKAR", L"BEKAR");
    }
}

void fnQuindle_FixTurkey_SexStatus(CImage& img, wchar_t* fldName, const wchar_t* enChars, CString& text,
                                   OCR_RES* glyphs, int& n, AOI_OperationMasks mask) {
    (void)enChars;
    (void)mask;
    if (!fldName || !glyphs || std::wcscmp(fldName, L"C") != 0)
        return;
    // Blue against red over the whole colour image; any other depth reads as the red-dominant case.
    bool male = false;
    if (img.GetBitCount() == 24) {
        const quindle::imaging::RowTable<const BYTE> rows(static_cast<const CImage&>(img));
        uint64_t blue = 0, red = 0;
        for (int y = 0; y < rows.height(); ++y) {
            const BYTE* p = rows[y];
            for (int x = 0; x < rows.width(); ++x, p += 3) {
                blue += p[0];
                red += p[2];
            }
        }
        male = red <= blue;
    }
    const wchar_t* value = male ? L"M" : L"F";
    setFixedValue(text, glyphs, n, value, value);
}
