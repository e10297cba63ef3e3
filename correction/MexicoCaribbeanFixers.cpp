// Field fixers of Mexican, Puerto Rican and Dominican documents: digits re-decided by the shared digit
// shape rules, 'Ñ' from a gapped 'R', 'O' for a '0' between capitals, a 'U' that holds an 'L' and an 'I',
// and the number sign and slash of Dominican addresses.
#include "QuindleCorrection.h"

#include "CMat.h"
#include "CVector.h"
#include "correction/CzechFixers.h"
#include "correction/DigitShapeRules.h"
#include "correction/FieldGlyphEdits.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <algorithm>

namespace {

constexpr AOI_OperationMasks kLetterShapes = 0x400;
constexpr AOI_OperationMasks kDigitShapesBit = 0x800;
constexpr AOI_OperationMasks kMarksAbove = 0x2000;
constexpr int kMinGap = 3;

int usableCount(const CString& text, int n) {
    return std::clamp(std::min(n, text.GetLength()), 0, kFieldGlyphCapacity);
}

} // namespace

void fnQuindle_FixMexico_Digits(CImage& fieldImage, wchar_t* /*fieldName*/, const wchar_t* charSet,
                                CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks mask,
                                int place) {
    if (!glyphs || !(mask & kDigitShapesBit) || place < 0 || place >= usableCount(text, count))
        return;
    DigitField field{fieldImage, charSet, text, glyphs, count, kFieldGlyphCapacity, 0};
    ApplyDigitRules(field, place, kMexicanDigitRules);
}

void fnQuindle_FixMexico_Results(CImage& fieldImage, wchar_t* fieldName, const wchar_t* charSet,
                                 CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks mask) {
    if (!glyphs)
        return;
    const bool usable = GlyphPixels(fieldImage).usable();
    // The count grows when a digit is appended after the last glyph; the new glyph is visited too.
    for (int i = 0; i < usableCount(text, count); ++i) {
        if (mask & kDigitShapesBit)
            fnQuindle_FixMexico_Digits(fieldImage, fieldName, charSet, text, glyphs, count, mask, i);
        if (i >= usableCount(text, count))
            break;
        int yEnd = 0;
        OCR_RES probe = glyphs[i];
        if (usable && (mask & kMarksAbove) && text.GetAt(i) == 'R' &&
            bGlyphHasRowGap(fieldImage, probe, nullptr, yEnd, kMinGap))
            SetGlyphCode(text, glyphs, i, 0x00D1);
        if (text.GetAt(i) == '0' && i >= 1 && i < usableCount(text, count) - 1 &&
            bIsUpperLatin(text.GetAt(i - 1)) && bIsUpperLatin(text.GetAt(i + 1)))
            SetGlyphCode(text, glyphs, i, 'O');
    }
}

void fnQuindle_FixPuertoRico_Results(CImage& fieldImage, wchar_t* /*fieldName*/, const wchar_t* /*charSet*/,
                                     CString& text, OCR_RES* glyphs, int& count,
                                     AOI_OperationMasks /*mask*/) {
    if (!glyphs || !GlyphPixels(fieldImage).usable())
        return;
    for (int i = 0; i < usableCount(text, count); ++i) {
        if (text.GetAt(i) != 'U' || usableCount(text, count) >= kFieldGlyphCapacity)
            continue;
        int xEnd = 0;
        OCR_RES probe = glyphs[i];
        if (!bGlyphHasColumnGap(fieldImage, probe, nullptr, xEnd, kMinGap))
            continue;
        OCR_RES stem = glyphs[i];
        stem.code = 'I';
        stem.left = static_cast<int16_t>(xEnd + 3);
        glyphs[i].right = static_cast<int16_t>(xEnd);
        SetGlyphCode(text, glyphs, i, 'L');
        InsertGlyph(text, glyphs, count, i + 1, stem);
    }
}

void fnQuindle_FixDominican_Results(CImage& fieldImage, wchar_t* /*fieldName*/, const wchar_t* /*charSet*/,
                                    CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks mask) {
    if (!glyphs || !(mask & (kLetterShapes | kDigitShapesBit)))
        return;
    const int n = usableCount(text, count);
    // One number sign per field: none is made when the reading already has one.
    bool hash = text.Find(L'#') >= 0;
    for (int i = 0; i < n; ++i) {
        const int c = text.GetAt(i);
        const bool candidate = (c == 'E' && (mask & kLetterShapes)) || (c == '4' && (mask & kDigitShapesBit));
        if (candidate && i >= 1 && text.GetAt(i - 1) == ' ' && !hash && bIsGlyphShortOfLine(glyphs, i, n)) {
            SetGlyphCode(text, glyphs, i, '#');
            hash = true;
        } else if (c == 'I' && (mask & kLetterShapes) && bIsSteeplyForwardSlanted(fieldImage, glyphs[i])) {
            SetGlyphCode(text, glyphs, i, '/');
        }
    }
}
