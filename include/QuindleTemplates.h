// Document templates: the records of a region's template tree (states, templates, fields and the records
// kept for the host), the editor of that tree (CTemplateMem) and the reader and writer of template files
// (CTemplateFile).
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "WinTypes.h"

#include <cstddef>

// Characters of every string buffer of the template tree (the last one the terminator at the latest).
constexpr int kTemplateStringChars = 250;
// Fields and host records of one template.
constexpr int kMaxTemplateFields = 60;
constexpr int kMaxSdkFields = 60;
// Value counts of one host record.
constexpr int kSdkFirstValues = 8;
constexpr int kSdkSecondValues = 16;

// One field of a template.
struct FIELD_INFO {
    // Inclusive pixel coordinates in the reference image; after normalisation relative to the field box.
    INT16 Left, Top, Right, Bottom;
    // Non-zero: the field's text is sought in the text lines of colour plane 0, 1, 2. A field enabled
    // for no plane is a non-text field (picture, signature, barcode).
    UINT8 PlaneEnable[3];
    // Bits 0 to 2 the field's role in template grading (0 text, 1 and 2 must stay empty, 3 penalises
    // ink, 4 takes no part, 5 text that must not run past its sides, 6 text, 7 colour check; any role but
    // 0 keeps the field out of the plane areas); bit 3 the field must lie inside the image in the colour
    // fit; bit 4 an empty text field does not count there.
    UINT8 Flags;
    UINT8 Found;  // set by the matcher when a text line was matched to the field
    UINT8 Anchor; // non-zero: the field's size may anchor the offset search of template grading
    // Stretching of matched text lines: bit 0 to the left and right edges, bit 1 to top and bottom (2
    // pixels to spare), bit 2 cut horizontally (10 to spare), bit 3 cut vertically (4 to spare); 3 also
    // marks a required field.
    UINT8 Kind;
    // The pre-processing and reading options of the field (first to third flag words).
    UINT16 Flags1, Flags2, Flags3;
    UINT8 ChainMatch; // non-zero: the matcher collects text lines for the field
    UINT32 Value;     // threshold level and ring radius of the field steps
    WCHAR* Name;      // owned, kTemplateStringChars: one of the field names, such as "Name"
    WCHAR* CharSet;   // owned, kTemplateStringChars: the characters the field may hold
    UINT16 Flags4;    // fourth flag word
    UINT8 Params[16]; // per-field parameters of the field steps
    UINT32 Flags5;    // fifth flag word
};

// A record kept with a template for the host, copied as a whole.
struct SDK_FIELD_INFO {
    UINT16 Id;
    UINT16 nFirst;  // 0 to 8 values used in First
    UINT16 nSecond; // 0 to 16 values used in Second
    UINT16 First[kSdkFirstValues];
    UINT16 Second[kSdkSecondValues];
    // Extra[i] means something only where bit 15 of Second[i] is set; 0 otherwise.
    UINT16 Extra[kSdkSecondValues];
};

// State flag word bits that the template files treat specially.
constexpr UINT16 kStateFlagInfraredInRed = 0x0100; // copy the infrared image into the red band
constexpr UINT16 kStateFlagStoredBit8 = 0x0200;    // the value bit 8 had when the file was read
// Template flag word: ultraviolet authentication is available for the template.
constexpr UINT32 kTemplateFlagUvAvailable = 0x10000;

// One template of a document state.
struct STATE_INFO {
    WCHAR* Name;    // owned, kTemplateStringChars: the template's name
    WCHAR* String2; // owned, kTemplateStringChars: the passport templates' MRZ name
    WCHAR* String3; // owned, kTemplateStringChars: validation keywords separated by blanks
    // Bit 5 second grading subset; bits 10 to 15 the base field (63 none); bit 16 ultraviolet
    // authentication available; bits 17-18, 19-20, 21-22 three 2-bit back-side values.
    UINT32 Flags;
    INT32 Param;    // handed out by the matcher for the selected template
    INT16 nFields;  // 0 to 60
    INT16 DocType;  // index into the document type names
    INT16 RefWidth; // reference image size of the field coordinates: 1009 x 634 for a new template
    INT16 RefHeight;
    // Per colour plane: the summed area of the text fields (role 0) enabled for it. Set by normalisation.
    UINT32 PlaneArea[3];
    // Bounding box of the fields before normalisation (left, top, right, bottom). Set by normalisation.
    RECT FieldBox;
    FIELD_INFO Fields[kMaxTemplateFields];
    INT16 nSdkFields; // 0 to 60
    SDK_FIELD_INFO SdkFields[kMaxSdkFields];
};

// One document state (a state, country or document family of a region) with its templates.
struct STATES_LIST_ITEM {
    WCHAR* Name;           // owned, kTemplateStringChars
    STATE_INFO* Templates; // owned array of nTemplates (new[]); null when nTemplates is 0
    INT32 nTemplates;      // a state without templates cannot be identified
    INT32 Param1;          // 90 for a new state
    INT32 Param2;          // 80 for a new state
    // Bit 8 copies the infrared image into the red band; bit 9 keeps what bit 8 was when read from a file.
    UINT16 Flags;
    INT32 Param3; // 2 for a new state
    INT32 Param4; // 2 for a new state
};

// The editor of template trees. Every string buffer is an array of kTemplateStringChars wide characters
// made with new[]; template and state arrays are new[] arrays of STATE_INFO and STATES_LIST_ITEM. Copies
// are deep. Counts outside their ranges are taken as 0 (below 0) or the largest allowed, so no operation
// reaches outside a record; a null record does nothing (or gives null).
//
// The list operations (insert, duplicate, delete of states and templates) replace the affected array by
// a new one: pointers into the old array are invalid afterwards, and a returned record points into the
// new array. The state or template passed must belong to the given list or state: one that does not
// changes nothing (null, or the list as it was, is returned).
class QUINDLE_API CTemplateMem {
public:
    CTemplateMem() = default;
    virtual ~CTemplateMem();

    // Allocates the field's name and character-set buffers (empty strings).
    void AllocField(FIELD_INFO* field);
    void FreeField(FIELD_INFO* field);
    // Scalar fields copied, new buffers holding at most 249 characters of each string.
    void CopyField(FIELD_INFO* dst, FIELD_INFO* src);
    void CopySdkField(SDK_FIELD_INFO* dst, SDK_FIELD_INFO* src);
    // Allocates the three string buffers of a template (empty strings).
    void AllocTemplate(STATE_INFO* tmpl);
    // Frees the buffers of the used fields and the three strings.
    void FreeTemplate(STATE_INFO* tmpl);
    void CopyTemplate(STATE_INFO* dst, STATE_INFO* src);
    // Allocates the name buffer and an array of nTemplates templates (none when 0) whose strings are
    // not yet allocated.
    void AllocState(STATES_LIST_ITEM* state);
    // Frees every template, the name and the template array.
    void FreeState(STATES_LIST_ITEM* state);
    void CopyState(STATES_LIST_ITEM* dst, STATES_LIST_ITEM* src);
    // An array of n states, all fields zero; the owner frees the states with FreeStateList and then the
    // array with delete[]. Null for n below 1.
    STATES_LIST_ITEM* AllocStateList(int n);
    // Frees n states, not the array.
    void FreeStateList(STATES_LIST_ITEM* list, int n);
    // *out := a new array of n states deep-copied from src.
    void CopyStateList(STATES_LIST_ITEM** out, STATES_LIST_ITEM* src, int n);
    // A list of one state "New State" (parameters and flag word 0) holding one template "New Template"
    // (empty second and third strings, no fields, reference size 1009 x 634, all else 0).
    STATES_LIST_ITEM* CreateStateList();

    // Appends a new template as in CreateStateList, or a deep copy of tmpl, and returns it.
    STATE_INFO* InsertTemplate(STATES_LIST_ITEM* state);
    STATE_INFO* DuplicateTemplate(STATES_LIST_ITEM* state, STATE_INFO* tmpl);
    // Removes tmpl; the others keep their order.
    void DeleteTemplate(STATES_LIST_ITEM* state, STATE_INFO* tmpl);
    // Swaps tmpl with its predecessor (up non-zero) or successor and returns it at its new place; at the
    // first (last) place nothing moves and tmpl is returned.
    STATE_INFO* MoveTemplate(STATES_LIST_ITEM* state, STATE_INFO* tmpl, int up);

    // Each returns a new list of n + 1 (n - 1) states and frees the old one; n is updated. InsertState
    // appends "New State" without templates, parameters 90, 80, 2, 2 and flag word 0; DuplicateState
    // appends a deep copy of state; DeleteState drops state, keeping the order.
    STATES_LIST_ITEM* InsertState(STATES_LIST_ITEM* list, int& n);
    STATES_LIST_ITEM* DuplicateState(STATES_LIST_ITEM* list, STATES_LIST_ITEM* state, int& n);
    STATES_LIST_ITEM* DeleteState(STATES_LIST_ITEM* list, STATES_LIST_ITEM* state, int& n);
    // Swaps state with its predecessor (up non-zero) or successor; newIndex := its place afterwards
    // (unchanged at the boundary). Returns the list.
    STATES_LIST_ITEM* MoveState(STATES_LIST_ITEM* list, STATES_LIST_ITEM* state, int& newIndex, int& n,
                                int up);

    // Plane areas and field box of the template, then every field moved so that the box starts at 0, 0.
    // A template without fields gets the box 10000, 10000, 0, 0 and plane areas 0.
    void NormalizeFields(STATE_INFO* tmpl);
    // Adds the field box's left and top back to every field, then clears the plane areas and the box.
    void UnormalizeFields(STATE_INFO* tmpl);

    // Copies at most n characters of src (up to its terminator) and writes a terminator into dst[n - 1].
    // A null src gives an empty string; n 0 writes nothing.
    void CopyText(wchar_t* dst, const wchar_t* src, size_t n);
};

// Template files (".dat"): little-endian, kind 107 and four version numbers, then the states with their
// templates, fields and host records; every string masked by a random byte of its own and stored in the
// ANSI code page (AnsiCodePage.h). The reader trusts no count or length: a file that ends early, a
// negative count, a field or host record count above 60, a first value count above 8, a second above
// 16 or a string longer than 250 bytes refuses the file (0) and leaves nothing allocated.
//
// One object keeps the lists of the last loaded region and device in three slots.
class QUINDLE_API CTemplateFile {
public:
    CTemplateFile() = default;
    CTemplateFile(const CTemplateFile&) = delete;
    CTemplateFile& operator=(const CTemplateFile&) = delete;
    // Runs Cleanup.
    virtual ~CTemplateFile();

    // Reads the whole file into a new list; 1 with list, count and version ("%d, %d, %d, %d") set, 0
    // (all three untouched) for an empty path, a file that cannot be opened, another kind (a compact 106
    // file included) or a damaged file. The caller owns the list (FreeStateList, then delete[]). A path
    // naming a region whose number of states is known ("USA" 63, ...) and a file holding another number
    // shows the message "States number mismatch in file %s.\nDefined=%d, Read=%d." and reads on.
    int ReadTemplateFile(CString path, CString& version, STATES_LIST_ITEM** list, int& count);
    // The cached read for slot 0 to 2 under the keys (region, device). When the keys are those cached
    // and the slot holds a list, answers 1 at once with that list and its count. Other keys release
    // every cached list first. A read failure gives 0; a slot whose count differs from a non-zero count
    // of its neighbouring slot (0 and 1, 1 and 2) releases all slots and gives 0. The cache owns the
    // lists until Cleanup.
    int ReadTemplateFileEx(int key1, int key2, int slot, CString path, STATES_LIST_ITEM** list, int& count);
    // Writes the list in full form (compact 0) or compact form (kind 106, no reference sizes); 1, or 0
    // with no file written when the path is empty, the version text is not four decimal numbers
    // separated by ',' or '.', the list breaks the record limits above, a "Tulk72_UsaIDs.dat" path gets
    // a version above 3.99, or the file cannot be created.
    int WriteTemplateFile(CString path, CString& version, STATES_LIST_ITEM* list, int count, int compact);
    // Reads the file and writes it back in full form under the new version; the write's result, 0 when
    // the read fails.
    int WriteVersion(CString path, CString& version);
    // The file's version as "%d, %d, %d, %d"; 1, or 0 when the file cannot be opened or is of another
    // kind.
    int ReadVersion(CString path, CString& version);
    // Frees every cached list and forgets the keys (-1). The library's own holders of those lists are
    // cleared with them.
    void Cleanup();

private:
    STATES_LIST_ITEM* m_pStates[3] = {nullptr, nullptr, nullptr};
    UINT32 m_nStates[3] = {0, 0, 0};
    INT32 m_bLoaded = 0;
    INT32 m_nKey1 = -1;
    INT32 m_nKey2 = -1;
};

// The four version numbers of a template file into version[0..3]; false for a null or empty path, a
// null version, a file that cannot be read or a kind other than 107.
QUINDLE_API bool fnQuindle_GetDatFileVersion(wchar_t* path, unsigned short* version);
