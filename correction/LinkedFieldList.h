// The pending linked-field list: every field the correction stage has finished, with its final text and
// glyph records, waiting for the linked-field pass that completes fields from one another.
#pragma once

#include "QuindleCorrection.h"
#include "QuindleOcr.h"

#include "MfcCollections.h"

// One pending field, allocated on the heap and owned by the list.
struct LINKED_FIELD_ENTRY {
    static constexpr int kMaxGlyphs = kMaxLinkedFieldGlyphs;
    CString name;
    CString text;
    OCR_RES glyphs[kMaxGlyphs];
    int32_t count = -1; // -1 until filled
};

// The pending list in recording order; at most one entry per field name.
extern CPtrArray g_linkedFields;

// Records a finished field: an entry of the same name (exact comparison) is destroyed and its place
// closed, then a new entry with the name, text and count is appended; the glyph records are copied when
// the count lies in 1 .. 4999.
void RecordLinkedField(const wchar_t* name, const CString& text, const OCR_RES* glyphs, int count);
// Number of pending entries and entry i (null outside the list).
int LinkedFieldCount();
const LINKED_FIELD_ENTRY* LinkedFieldAt(int i);
// Destroys every entry and empties the list.
void ClearLinkedFieldList();

// The owner of the pending list: one instance lives from load to unload, and its destruction destroys
// the entries left.
class OCR_Analyse_Tools {
public:
    OCR_Analyse_Tools() = default;
    OCR_Analyse_Tools(const OCR_Analyse_Tools&) = delete;
    OCR_Analyse_Tools& operator=(const OCR_Analyse_Tools&) = delete;
    virtual ~OCR_Analyse_Tools();
};
extern OCR_Analyse_Tools g_analyseTools;
