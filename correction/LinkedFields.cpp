// The linked-field hand-back: a field's pending reading (its final text and glyph records after the
// correction) is given back once and dropped, and on an Israeli document the Israeli linked-field pass
// completes names, ID number and dates from the fields read before.
#include "QuindleCorrection.h"

#include "DocumentGlobals.h"
#include "correction/CIsraelFixer.h"
#include "correction/LinkedFieldList.h"

#include <cstring>
#include <cwchar>

namespace {

// Takes the pending entry named name out of the list: text, count and (for a count in 1 .. 4999) the
// glyph records go to the caller, the entry is destroyed and the order of the others kept. False, with
// nothing touched, when no entry has that name.
bool takeLinkedField(const wchar_t* name, CString& text, OCR_RES* glyphs, int& count) {
    for (INT_PTR i = 0; i < g_linkedFields.GetSize(); ++i) {
        auto* entry = static_cast<LINKED_FIELD_ENTRY*>(g_linkedFields[i]);
        if (std::wcscmp(entry->name.GetString(), name) != 0)
            continue;
        text = entry->text;
        count = entry->count;
        if (glyphs && count >= 1 && count < LINKED_FIELD_ENTRY::kMaxGlyphs)
            std::memcpy(glyphs, entry->glyphs, sizeof(OCR_RES) * static_cast<size_t>(count));
        g_linkedFields.RemoveAt(i);
        delete entry;
        return true;
    }
    return false;
}

} // namespace

bool fnQuindle_FixLinkedFields(int /*area*/, wchar_t* fieldName, CString& text, const wchar_t* enChars,
                               OCR_RES* glyphs, int& count, RECT /*fieldRect*/, AOI_OperationMasks mask,
                               unsigned short /*options*/, unsigned char* /*extra*/) {
    const wchar_t* name = fieldName ? fieldName : L"";
    takeLinkedField(name, text, glyphs, count);
    const bool israeli = (g_docGroup == 3 || g_docGroup == 5) && g_docState >= 6 && g_docState <= 25;
    if (!israeli)
        return false;
    return IsraelFixer().FixIsrael_LinkedFieldsResults(name, enChars ? enChars : L"", text, glyphs, count,
                                                       mask);
}

void fnQuindle_ClearLinkedFields() {
    ClearLinkedFieldList();
    IsraelFixer().ClearLinkedFields();
}
