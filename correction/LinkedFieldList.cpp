// The pending linked-field list and its owner object.
#include "correction/LinkedFieldList.h"

#include "InitOrder.h"

#include <algorithm>
#include <cstring>

// The array is built before its owner and so released after the owner has destroyed the entries.
CPtrArray g_linkedFields QUINDLE_INIT_ORDER(QUINDLE_ORDER_CORRECTION + 1);
OCR_Analyse_Tools g_analyseTools QUINDLE_INIT_ORDER(QUINDLE_ORDER_CORRECTION + 2);

namespace {

// The array holds untyped pointers, so everything stored in it must be a LINKED_FIELD_ENTRY, or
// this cast and the later deletes are undefined.
LINKED_FIELD_ENTRY* entryAt(INT_PTR i) {
    return static_cast<LINKED_FIELD_ENTRY*>(g_linkedFields[i]);
}

} // namespace

void RecordLinkedField(const wchar_t* name, const CString& text, const OCR_RES* glyphs, int count) {
    const CString key(name);
    for (INT_PTR i = 0; i < g_linkedFields.GetSize(); ++i) {
        // The entry is deleted while its slot still holds the pointer; RemoveAt then closes the
        // gap. One match is enough because names stay unique here.
        if (entryAt(i)->name.Compare(key) == 0) {
            delete entryAt(i);
            g_linkedFields.RemoveAt(i);
            break;
        }
    }
    auto* entry = new LINKED_FIELD_ENTRY();
    entry->name = key;
    entry->count = count;
    entry->text = text;
    // A count outside 1 .. kMaxGlyphs - 1 is still stored, but glyphs is left unfilled, so readers
    // must apply the same range test.
    if (glyphs && count >= 1 && count < LINKED_FIELD_ENTRY::kMaxGlyphs)
        std::memcpy(entry->glyphs, glyphs, sizeof(OCR_RES) * static_cast<size_t>(count));
    // Until Add succeeds the list does not own the new entry, so a failed Add has to free it here.
    try {
        g_linkedFields.Add(entry);
    } catch (...) {
        delete entry;
        throw;
    }
}

int LinkedFieldCount() {
    return static_cast<int>(g_linkedFields.GetSize());
}

const LINKED_FIELD_ENTRY* LinkedFieldAt(int i) {
    return i >= 0 && i < g_linkedFields.GetSize() ? entryAt(i) : nullptr;
}

void ClearLinkedFieldList() {
    for (INT_PTR i = 0; i < g_linkedFields.GetSize(); ++i)
        delete entryAt(i);
    // RemoveAll drops only the pointers, hence the deletes before it.
    g_linkedFields.RemoveAll();
}

OCR_Analyse_Tools::~OCR_Analyse_Tools() {
    ClearLinkedFieldList();
}
