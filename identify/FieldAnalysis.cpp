// Field analysis after a location run: a field named by its index is read from the image file the run
// wrote for it, through the OCR front and the field-text correction, or as an identity mark by detection.
#include "QuindleCorrection.h"
#include "QuindleIdentify.h"

#include "identify/AoiTable.h"

#include "CSimpleFile.h"
#include "EntryGuard.h"

namespace {

// Reads one field of the last location run from its image file. The field index gives a name, the
// name an entry in the table of areas, and that entry the path, character set and operation mask
// that steer the read. Fields with the identity-mark bit go to mark detection; others are
// recognised and then corrected. The field entries share one routine and differ in whether they
// hand back the rectangle.
constexpr AOI_OperationMasks kIdentityMark = 0x200000; // mask bit 21
// The signature bank of identity marks.
constexpr int kIdMarksGroup = 15;

int analyseField(int field, CString& text, OCR_RES* chars, int capacity, const CString& charSet,
                 CRect* rect) {
    if (field < 0 || field >= kFieldNameCount || !chars || capacity < 1)
        return 0;
    const int index = FindFieldArea(g_fieldNames[field]);
    if (index < 0)
        return 0;
    CString path, name, areaChars;
    int fieldIndex = 0, plane = 0;
    RECT areaRect{};
    float refGradient = 0.0f;
    CImage fieldImage, colourImage;
    AOI_OperationMasks mask = 0;
    unsigned short flags4 = 0;
    unsigned char block[16] = {};
    fnQuindle_GetNext_AOI(index, path, name, areaChars, fieldIndex, plane, areaRect, refGradient, fieldImage,
                          colourImage, mask, flags4, block);
    // Filled before the file is checked, so the caller gets the area's rectangle even when the
    // read then returns 0.
    if (rect)
        *rect = CRect(areaRect);
    // A set given by the caller replaces the area's own.
    if (!charSet.IsEmpty())
        areaChars = charSet;
    // The temporary file object only tests that the path opens, and is gone before the readers
    // below use it.
    if (!CSimpleFile(path, "rb").IsOpen())
        return 0;
    if (mask & kIdentityMark) {
        fnQuindle_Analyse_IDsMarks(const_cast<wchar_t*>(path.GetString()), mask, areaRect, text, chars);
        return text.GetLength();
    }
    // Tested after the identity marks, which need no character set.
    if (areaChars.IsEmpty())
        return 0;
    int n =
        fnQuindle_Analyse_File(path, areaChars, text, chars, fieldImage, false, capacity, true, &colourImage);
    wchar_t nameBuffer[kTemplateStringChars];
    CTemplateMem().CopyText(nameBuffer, name, kTemplateStringChars);
    fnQuindle_FixFldText_AddDiacritics(index, nameBuffer, text, areaChars, chars, n, areaRect, mask, flags4,
                                       block);
    return n;
}

} // namespace

int fnQuindle_Analyse_Field(int field, CString& text, OCR_RES* chars, int capacity, CString charSet,
                            CRect& rect) {
    return QUINDLE_GUARDED_ENTRY("Analyse_Field", 0,
                                 [&] { return analyseField(field, text, chars, capacity, charSet, &rect); });
}

int fnQuindle_Analyse_Field(int field, CString& text, OCR_RES* chars, int capacity, CString charSet) {
    return QUINDLE_GUARDED_ENTRY(
        "Analyse_Field", 0, [&] { return analyseField(field, text, chars, capacity, charSet, nullptr); });
}

int fnQuindle_Fix_Linked_Field(int field, CString& text, OCR_RES* chars, int capacity, CString charSet) {
    return QUINDLE_GUARDED_ENTRY(
        "Fix_Linked_Field", 0, [&] { return analyseField(field, text, chars, capacity, charSet, nullptr); });
}

int fnQuindle_Analyse_IDsMarks(wchar_t* path, AOI_OperationMasks& mask, RECT rect, CString& text,
                               OCR_RES* chars) {
    return QUINDLE_GUARDED_ENTRY("Analyse_IDsMarks", -2, [&] {
        // Refused before text or chars is touched: a mask of 0x200000 passes, 0x100000 returns -2.
        if (!(mask & kIdentityMark))
            return -2;
        int rotation = 0;
        CString name;
        const int r = fnQuindle_FindID(path, kIdMarksGroup, 0, rotation, name);
        static const wchar_t* const kMarks[] = {L"M", L"F", L"R"};
        // Result 1 gives "F"; a negative result or one above 2 empties text, yet is still returned
        // as it is.
        text = r >= 0 && r <= 2 ? CString(kMarks[r]) : CString();
        // At most one character is written, since each mark is a single letter, and it takes the
        // whole field rectangle as its box.
        for (int i = 0; chars && i < text.GetLength(); ++i) {
            chars[i].code = static_cast<uint16_t>(text.GetAt(i));
            chars[i].left = static_cast<int16_t>(rect.left);
            chars[i].top = static_cast<int16_t>(rect.top);
            chars[i].right = static_cast<int16_t>(rect.right);
            chars[i].bottom = static_cast<int16_t>(rect.bottom);
        }
        return r;
    });
}
