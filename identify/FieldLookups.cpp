// Fields asked for by name: the character set of a field's area, the linked-field pass over it, and a
// field of the vehicle-document results.
#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "identify/AoiTable.h"

#include "CSimpleFile.h"
#include "EntryGuard.h"
#include "WinPath.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Gives null for a field number outside the table, so callers test the name before they search
// with it.
const wchar_t* fieldName(int field) {
    return field >= 0 && field < kFieldNameCount ? g_fieldNames[field] : nullptr;
}

// The first segment whose name matches, ignoring case, supplies text, glyphs and rectangle. The
// result is the number of glyphs copied, so 0 can mean either no match or a match without glyphs.
// Without a match the outputs keep what the caller had in them.
int copySegmentField(int field, CString& text, OCR_RES* chars, int capacity, int n, OCR_SEG_RESULTS* segments,
                     CRect* rect) {
    const wchar_t* name = fieldName(field);
    if (!name || !segments)
        return 0;
    for (int i = 0; i < n; ++i) {
        const OCR_SEG_RESULTS& s = segments[i];
        if (s.fieldName.CompareNoCase(name) != 0)
            continue;
        text = s.text;
        // Limited by both the caller's room and the segment's glyphs: capacity 10 with 14 glyphs
        // copies 10, a negative capacity copies none. A null array on either side also gives 0,
        // which makes the copy below an empty range.
        const int copied = chars && s.pGlyphs ? std::clamp(std::min(capacity, s.nGlyphs), 0, s.nGlyphs) : 0;
        std::copy(s.pGlyphs, s.pGlyphs + copied, chars);
        if (rect)
            *rect = CRect(s.left, s.top, s.right, s.bottom);
        return copied;
    }
    return 0;
}

} // namespace

int fnQuindle_GetFieldEnableChars(int field, CString& chars) {
    return QUINDLE_GUARDED_ENTRY("GetFieldEnableChars", 0, [&] {
        const wchar_t* name = fieldName(field);
        const int area = name ? FindFieldArea(name) : -1;
        if (area < 0)
            return 0;
        // Written only once the area is found; on a result of 0 the caller's string is unchanged.
        chars = g_aoiTable[area].charSet;
        return 1;
    });
}

int fnQuindle_Fix_Linked_Field(int field, CString& text, OCR_RES* chars, int capacity, CString charSet,
                               CRect& rect) {
    return QUINDLE_GUARDED_ENTRY("Fix_Linked_Field", 0, [&] {
        const wchar_t* name = fieldName(field);
        const int index = name ? FindFieldArea(name) : -1;
        if (index < 0)
            return 0;
        AOI_INFO& area = g_aoiTable[index];
        // Set before the checks on characters and image, so the caller receives the area's
        // rectangle even when those end the call with 0.
        rect = CRect(area.rect);
        // A set given by the caller wins over the area's own.
        const CString enChars = charSet.IsEmpty() ? area.charSet : charSet;
        // The file is opened only to learn whether the area's image is there; the temporary ends
        // with this condition.
        if (enChars.IsEmpty() || !CSimpleFile(area.imagePath, "rb").IsOpen())
            return 0;
        wchar_t nameBuffer[kTemplateStringChars];
        CTemplateMem().CopyText(nameBuffer, name, kTemplateStringChars);
        // A pending reading may hold more records than the caller has room for: the pass works in a
        // buffer of the list's own size and the caller receives what its capacity takes.
        const int room = chars ? std::max(capacity, 0) : 0;
        std::vector<OCR_RES> records(kMaxLinkedFieldGlyphs);
        // With chars null, room is 0 and nothing is read. Records beyond the caller's stay zeroed.
        std::copy(chars, chars + std::min(room, kMaxLinkedFieldGlyphs), records.begin());
        int count = 0;
        const bool fixed = fnQuindle_FixLinkedFields(index, nameBuffer, text, enChars, records.data(), count,
                                                     area.rect, area.opMask, area.flags4, area.params);
        // The count comes back from the pass and is limited again: 30 records with a capacity of
        // 20 return 20.
        std::copy(records.begin(),
                  records.begin() + std::clamp(count, 0, std::min(room, kMaxLinkedFieldGlyphs)), chars);
        // The area keeps the text whether or not the pass reports a fix.
        area.lineText = text;
        return fixed ? 1 : 0;
    });
}

int fnQuindle_Analyse_DVLAField(int field, CString& text, OCR_RES* chars, int capacity, int n,
                                OCR_SEG_RESULTS* segments, CRect& rect) {
    return QUINDLE_GUARDED_ENTRY("Analyse_DVLAField", 0, [&] {
        return copySegmentField(field, text, chars, capacity, n, segments, &rect);
    });
}

// The same lookup for callers that don't need the segment's rectangle.
int fnQuindle_Analyse_DVLAField(int field, CString& text, OCR_RES* chars, int capacity, int n,
                                OCR_SEG_RESULTS* segments) {
    return QUINDLE_GUARDED_ENTRY("Analyse_DVLAField", 0, [&] {
        return copySegmentField(field, text, chars, capacity, n, segments, nullptr);
    });
}
