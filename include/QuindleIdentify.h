// Exported settings of the document identification pipeline.
#pragma once

#include "QuindleExport.h"

// Stores the glyph scale of the pipelines (1 at load).
QUINDLE_API void fnQuindle_SetGliphsScale(int scale);
// The glyph scale stored by fnQuindle_SetGliphsScale.
QUINDLE_API int fnQuindle_GetGliphsScale();

// Sets the prevent-repeat switch of the library's Canny detector: with it on, a Canny run whose image,
// arguments and settings equal those of the last run into the same contour-store buffer keeps that run's
// spots instead of running again.
QUINDLE_API void fnQuindle_SetPreventRepeatContoursSw(bool on);

// ---- Table of areas of interest

#include "CImage.h"
#include "CString.h"
#include "WinTypes.h"

// Operation bits of one area: how the OCR front and the field-text correction treat it. The identification
// pipeline sets them from the template field (AoiOperationMaskFromField); layout pipelines store their own.
typedef UINT32 AOI_OperationMasks;

constexpr AOI_OperationMasks kAoiOpPlane0 = 0x1;      // field read in colour plane 0
constexpr AOI_OperationMasks kAoiOpPlane1 = 0x2;      // plane 1
constexpr AOI_OperationMasks kAoiOpPlane2 = 0x4;      // plane 2
constexpr AOI_OperationMasks kAoiOpEnlarged = 0x1000; // field image cut at the record's scale (2.0 as a rule)
constexpr AOI_OperationMasks kAoiOpMarksAbove = 0x2000;     // marks above the letters were searched
constexpr AOI_OperationMasks kAoiOpMarksBelow = 0x4000;     // marks below the letters were searched
constexpr AOI_OperationMasks kAoiOpReDoAllowed = 0x20000;   // may be read again; a "_ReDo" image exists
constexpr AOI_OperationMasks kAoiOpMinimaZones = 0x40000;   // field image made by minima zones
constexpr AOI_OperationMasks kAoiOpReDoRequested = 0x80000; // set by fnQuindle_SetReDo_Aoi
constexpr AOI_OperationMasks kAoiOpIdentityMark = 0x200000; // read by detection instead of OCR
constexpr AOI_OperationMasks kAoiOpKeyword = 0x400000;      // keyword field of the validation
constexpr AOI_OperationMasks kAoiOpPicture = 0x4000000;     // picture, signature or barcode field, not text

// One record of the table of areas of interest. Rectangles are inclusive, in source-image pixels.
struct AOI_INFO {
    RECT rect{};       // the area
    RECT lineRect{};   // the text line the area came from (layout pipelines)
    CString imagePath; // full path of the file holding the area's image
    CString lineText;  // layout pipelines; replaced by the linked-field fix
    CString fieldName; // empty for picture fields
    CString charSet;   // the characters the field may hold; empty for picture fields
    AOI_OperationMasks opMask = 0;
    INT32 kind = 0;        // 0 for identification fields; layout pipelines store their own kinds
    INT32 layoutValue = 0; // bank-check pipeline
    INT32 fieldIndex = 0;  // template field index, or the producer's running index
    INT32 plane = 0;       // colour plane (0 red, 1 green, 2 blue) and contour buffer of the matched line
    INT32 lineValue = 0;
    INT32 chainIndex = 0; // index of the text line in its buffer
    INT32 reDoMode = 0;   // re-reading mode of fnQuindle_SetReDo_Aoi
    INT32 lineValue2 = 0;
    BYTE colourTag[4] = {};  // colour class, red, green, blue of the text
    BYTE colourTag2[4] = {}; // the same of the background
    float consistency = 0.0f;
    float charHeight = 14.0f;
    float charWidth = 14.0f;
    float lineSize = 0.0f;
    float topOffset = 0.0f;
    float bottomOffset = 0.0f;
    float scale = 1.0f;       // field image size over source area size
    float refGradient = 0.0f; // average edge strength of the matched text line
    INT32 lineInt1 = 0;
    INT32 lineInt2 = 0;
    UINT16 flags4 = 0;    // the template field's fourth flag word; 0 for picture fields
    BYTE params[16] = {}; // the template field's parameter block
    CImage fieldImage;    // the cleaned image of the area, as the OCR reads it
    CImage colourImage;   // the colour cut of the area
};

// Empties the table: count 0, and the field image of each of the 2048 records becomes 1 x 1, 8 bits.
QUINDLE_API void fnQuindle_Init_AOIs();
// Appends a record (nothing when the table already holds 2048): rectangle, mask, kind, the three strings
// (null taken as empty), field index, plane, reference gradient, copies of both images, scale, the fourth
// flag word and the 16 bytes at block16 (zeros for null); line values and line integers 0, character
// height and width 14.0. The record's other layout fields keep their previous values.
QUINDLE_API void fnQuindle_Add_AOI(RECT rect, int kind, AOI_OperationMasks mask, const wchar_t* path,
                                   const wchar_t* fieldName, const wchar_t* charSet, int fieldIndex,
                                   int plane, float refGradient, CImage& fieldImage, CImage& colourImage,
                                   float scale, unsigned short fourthFlags, unsigned char* block16);
// Copies out the fields of record i (block16, when not null, receives its 16 bytes) and returns i; -1,
// with the outputs untouched, for an index outside 0 .. count - 1.
QUINDLE_API int fnQuindle_GetNext_AOI(int i, CString& path, CString& fieldName, CString& charSet,
                                      int& fieldIndex, int& plane, RECT& rect, float& refGradient,
                                      CImage& fieldImage, AOI_OperationMasks& mask,
                                      unsigned short& fourthFlags, unsigned char* block16);
// The same, also copying the colour image.
QUINDLE_API int fnQuindle_GetNext_AOI(int i, CString& path, CString& fieldName, CString& charSet,
                                      int& fieldIndex, int& plane, RECT& rect, float& refGradient,
                                      CImage& fieldImage, CImage& colourImage, AOI_OperationMasks& mask,
                                      unsigned short& fourthFlags, unsigned char* block16);
// *out := the address of record i and returns i; -1, *out untouched, for an index outside the table.
// The address stays valid until the library unloads; the record's contents until the next emptying.
QUINDLE_API int fnQuindle_GetNext_AOIp(int i, AOI_INFO** out);
// The same operation under the name the medical-card readers use.
QUINDLE_API int fnQuindle_GetNext_Medical_AOI(int i, AOI_INFO** out);
// mask := record i's operation mask, mode := its re-do mode; both untouched for an index outside the table.
QUINDLE_API void fnQuindle_SetOpMaskVal(int i, AOI_OperationMasks& mask, int& mode);
// Asks for a new reading of the area whose image path is path: the path is kept as the last re-do name
// (its first 259 characters); with mode 2 or more, the first record whose image path equals path exactly
// and whose mask allows re-reading (0x20000) gets re-do mode := mode and the bit 0x80000, and the answer
// is 1. Otherwise 0 and no record changes.
QUINDLE_API int fnQuindle_SetReDo_Aoi(const wchar_t* path, int mode);
// True while the table holds the fields of a template location run (set by the identification and
// passport location and after a field re-reading of the field-text correction, cleared by the page
// pipelines and during that re-reading).
QUINDLE_API bool fnQuindle_IsItTemplateProcess();

// An exported class without data, kept for hosts that create one.
class QUINDLE_API CQuindle {
public:
    CQuindle() = default;
    CQuindle(const CQuindle&) = default;
    CQuindle& operator=(const CQuindle&) = default;
    virtual ~CQuindle();
};

// ---- Wiped copy of the document

// Names the file of the wiped copy that the next template location writes (the document with the
// contents of its re-readable areas painted out) and switches the copy on or off. With wipe set and an
// empty path only the switch changes: it is on when a path is stored already. Otherwise the path is
// stored and the switch set to wipe.
QUINDLE_API void fnQuindle_WipeImageData(CString path, bool wipe);

// ---- Settings: folders, capture device, template, bank and database paths
//
// Region and document group indices: 0 USA, 1 Canada, 2 America, 3 Europe, 4 Australia, 5 Asia, 6 Africa,
// 7 general cards, 8 none, 9 vehicle documents, 10 passports, 11 machine-readable-zone lines, 12 medical
// cards, 13 shipping labels, 14 invoices, 15 ID marks. Devices: 0 normal scanner, 1 the camera card
// scanner, 2 TulkPass, 3 Tulk72, 4 the Tulk double scanner, 5 a mobile device; devices 3 and 4 share
// one set of template file names. Every setting holds from the call until the next one or unload.

#include "CRect.h"
#include "MfcCollections.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"

// The results folder, the prefix of every field image the pipelines write (the host ends it with a
// separator); "\results\" at load. Traces "Set results folder %s\n".
QUINDLE_API void fnQuindle_Set_Results_Folder(CString& folder);
// Machine type := device; for devices 0 to 5 also the device code, traced as "Normal Scanner Device\n",
// "Sorbrel Scanner Device\n", "TulkPass Scanner Device\n", "Tulk72 Scanner Device\n", "Tulk Dbl Scanner
// Device\n" or "Mobile Device\n". Another value keeps the device code, silently.
QUINDLE_API void fnQuindle_SetConnectedDevice(int device);
QUINDLE_API void fnQuindle_SetMachineType(int type);
QUINDLE_API int fnQuindle_GetMachineType();

// For region 0 to 15: stores the three slot paths of the device's set, sets the connected device and
// loads the region's templates at once.
QUINDLE_API void fnQuindle_Set_IDTemplates_FullName(int region, CString& path0, CString& path1,
                                                    CString& path2, int device);
// Only stores them; nothing for a region outside 0 to 15 or a device outside 0 to 5.
QUINDLE_API void fnQuindle_DoSet_IDTemplates_FullName(int region, CString& path0, CString& path1,
                                                      CString& path2, int device);
// out := the stored path, or empty for a region, slot (0 to 2) or device out of range. At load the
// device 0 set names "UsaIDs.dat", "EuropeIDs.dat" / "EuropeSIDs.dat" / "EuropeBwIDs.dat" and the like,
// the other sets their prefixed names ("Tulk72_UsaIDs.dat", ...) in slot 0.
QUINDLE_API void fnQuindle_Get_IDTemplates_FullName(int region, int slot, CString& out, int device);

// ID signature banks per document group (0 to 15; other groups are ignored and leave outputs as they
// were): the bank file (also made the current bank path), the folder of the sample images, and the
// enable table of 300 ids per group (all enabled at load; getter false out of range).
QUINDLE_API void fnQuindle_Set_IDbank_FullName(int group, CString& path);
QUINDLE_API void fnQuindle_Get_IDbank_FullName(int group, CString& path);
QUINDLE_API void fnQuindle_Set_IDbank_NamesDir(int group, CString& folder);
QUINDLE_API void fnQuindle_Get_IDbank_NamesDir(int group, CString& folder);
QUINDLE_API void fnQuindle_Set_IDbank_EnableState(int group, int id, bool enable);
QUINDLE_API bool fnQuindle_Get_IDbank_EnableState(int group, int id);

// The rotation banks and the medical-card database live in the drive and folder of path:
// "EngRotDB.bin", "HebRotDB.bin" and "MedDB.bin" there.
QUINDLE_API void fnQuindle_Set_RotBank_FullName(CString& path);
// language := 0 and out := the English rotation bank; with the OCR engine type 3 or the document
// language 26, language := 26 and out := the Hebrew bank.
QUINDLE_API void fnQuindle_Get_RotBank_FullName(CString& out, int& language);
// The magnetic-ink (check) database path ("\MyBin\ChecksDB.bin" at load).
QUINDLE_API void fnQuindle_Set_ChecksBank_FullName(CString& path);

// Right-to-left texts of the OCR front handed back in logical order.
QUINDLE_API void fnQuindle_SetLogicalOrder(bool on);
// inMemory: the template location run works on a rescaled copy of the state; second: stored only.
QUINDLE_API void fnQuindle_SetDeviceProperties(bool inMemory, bool second);
// When the hardware status record is not yet filled: status 0, filled.
QUINDLE_API void fnQuindle_FillHardwareStatus();
// For Europe state 0 to 49: its OCR language becomes the current one.
QUINDLE_API void fnQuindle_SelectEuropeLanguage(int state);
// The fine tilt of the last location or auto-detection run, as the tangent of its angle.
QUINDLE_API float fnQuindle_GetIdFineAngle();
// Whether the results of the last medical-card run must be scaled down: its line locator doubled the
// card image (the flag IsMedicalImageZoomed answers).
QUINDLE_API bool fnQuindle_MedicalNeedScaleDown();

// ---- Region template lists

// Answers no list: list := null (when list is not null), count := 0.
QUINDLE_API void fnQuindle_GetStateList(int region, int device, STATES_LIST_ITEM** list, int& count);
// 1 when region is the current region, one of 0 to 7 or 9 to 11, its list holds the state and the state
// the template, and the template's flag word allows ultraviolet authentication (bit 16); else 0.
QUINDLE_API int fnQuindle_UV_Authenticate(int region, int state, int tmpl);
// Each normalises the templates of its region once after the region was loaded; 0.
QUINDLE_API int fnQuindle_Init_USA_States();
QUINDLE_API int fnQuindle_Init_Canada_States();
QUINDLE_API int fnQuindle_Init_SouthAmerica_States();
QUINDLE_API int fnQuindle_Init_Europe_States();
QUINDLE_API int fnQuindle_Init_Australia_States();
QUINDLE_API int fnQuindle_Init_Asia_States();
QUINDLE_API int fnQuindle_Init_Africa_States();
QUINDLE_API int fnQuindle_Init_GeneralCards_States();
QUINDLE_API int fnQuindle_Init_MedicalCards();
// Empties out, then adds "state template" for every template of the file of the region, slot and
// device, in file order; 0, or -1 when the path is empty, the file unreadable or holds no template.
QUINDLE_API int fnQuindle_GetTemplateNames(int device, int region, int slot, CStringArray& out);

// ---- Fields by name

constexpr int kFieldNameCount = 369;
// The field names of the templates, indexed 0 to 368 ("File:", "18th_Date", ..., "Name", ..., "ID_Type").
QUINDLE_API extern const wchar_t* const g_fieldNames[kFieldNameCount];

// The character set of the first area whose image file's base name is field's name (case ignored); 1,
// or 0 with chars unchanged when field is out of range or no area matches.
QUINDLE_API int fnQuindle_GetFieldEnableChars(int field, CString& chars);
// For the area of field (found as above): rect := its rectangle; with charSet, when not empty, in place
// of the area's own, and when the area's image file opens, runs the linked-field pass
// (fnQuindle_FixLinkedFields) and answers its result (0 or 1); 0 otherwise. The field's pending reading,
// when there is one, comes back once in text and chars (at most capacity records, the room of chars).
QUINDLE_API int fnQuindle_Fix_Linked_Field(int field, CString& text, OCR_RES* chars, int capacity,
                                           CString charSet, CRect& rect);

// ---- Field analysis
//
// Reads field (an index of g_fieldNames) of the last location run: the first area whose image file's base
// name is the field's name (case ignored) is read from its file by the OCR front with charSet (the
// area's own character set when charSet is empty), and the reading goes through the field-text correction;
// rect := the area's rectangle. Answers the characters read (at most capacity records into chars). An
// identity-mark area (mask bit 21) is read by detection instead and answers the length of its text. 0,
// with text and chars untouched, for an index outside 0 to 368, no such area, an image file that cannot be
// opened, or an empty character set.
QUINDLE_API int fnQuindle_Analyse_Field(int field, CString& text, OCR_RES* chars, int capacity,
                                        CString charSet, CRect& rect);
QUINDLE_API int fnQuindle_Analyse_Field(int field, CString& text, OCR_RES* chars, int capacity,
                                        CString charSet);
// The same read as fnQuindle_Analyse_Field, the rectangle discarded.
QUINDLE_API int fnQuindle_Fix_Linked_Field(int field, CString& text, OCR_RES* chars, int capacity,
                                           CString charSet);
// The identity mark of the image file at path: -2 without mask bit 21; otherwise the detection's result r
// against the ID-marks bank (group 15), text := "M", "F" or "R" for r = 0, 1, 2 (empty otherwise) and each
// character's record gets its code and rect as its box (confidence untouched).
QUINDLE_API int fnQuindle_Analyse_IDsMarks(wchar_t* path, AOI_OperationMasks& mask, RECT rect, CString& text,
                                           OCR_RES* chars);

// ---- Automatic detection
//
// The document state of group that the image at path shows (see fnQuindle_AutoDetectIDState in
// QuindleBanks.h), its quarter turns into rotation and the chosen ID into name. Empties the table of areas
// of interest, except for group 15 (identity marks, read while a card's areas are read: no turns, no tilt
// correction). Tilt correction when the machine type is 0. -1 when the image cannot be read or nothing
// is found; exceptions are logged ("FindID") and answered with -1.
QUINDLE_API int fnQuindle_FindID(wchar_t* path, int group, int unused, int& rotation, CString& name);
// The first of the n segments named as field (case ignored): text := its text, chars := at most capacity
// of its records, rect := its box; answers the records copied, 0 when none matches.
QUINDLE_API int fnQuindle_Analyse_DVLAField(int field, CString& text, OCR_RES* chars, int capacity, int n,
                                            OCR_SEG_RESULTS* segments, CRect& rect);
QUINDLE_API int fnQuindle_Analyse_DVLAField(int field, CString& text, OCR_RES* chars, int capacity, int n,
                                            OCR_SEG_RESULTS* segments);

// ---- Image utilities

// The infrared and ultraviolet companions of a page file: the names with "_IR" and "_UV" before the
// first '.' of the file name (after it when it has none: "v1.2/card.bmp" gives "v1.2/card_IR.bmp"),
// imported into ir and uv; *irOut and *uvOut point at the images read, or are null. Traces "Open Image
// 4 Process: %50s\n".
QUINDLE_API void fnQuindle_Get_IR_UV_fNames(wchar_t* file, CImage& ir, CImage& uv, CImage** irOut,
                                            CImage** uvOut);
// Which of two 8-bit (or 24-bit, reduced in place to their green layer) images is sharper over the
// inclusive rectangle x0..x1, y0..y1 (clamped to 2 pixels inside the smaller image): 1 when b is, 0 when
// a is, -1 for another depth or an empty rectangle. Sharpness is the share of the strongest second-
// difference responses max(|p(x-2) + p(x+2) + 2 (p(x-1) - p(x+1))|, the same down the column). About
// 3.5 ms for two 1011 x 638 cards on one core.
QUINDLE_API int fnQuindle_ChooseImg(CImage& a, CImage& b, int x0, int y0, int x1, int y1);
// 8-bit images: cut at their profile valleys, kept as the last result image, traced "Locate PDF Time =
// %8.1f\n"; false always.
QUINDLE_API bool fnQuindle_Locate_PDF417(CImage& img);
// Draws the OCR results of contour-store buffer 0 into the image (8-bit of the image's size, entry 255
// white).
QUINDLE_API void fnQuindle_DrawOcrResults(CImage& img);
// Has no effect.
QUINDLE_API void SaveOrLoadString(int what, CString name, int mode);

// ---- The selected template: drawing, validation and the last-template record

// Frames every field of the template the last location run selected, at its found offset, in colour (a
// palette index on 8-bit images, 0x00RRGGBB on 24-bit ones); with markBase the base field (bits 10 to 15
// of the template flag word, the anchor of the colour offset) gets four more frames 1 to 4 pixels
// outside. Nothing when no template is selected; drawing is clipped to the image.
QUINDLE_API void Draw_Template(CImage& image, unsigned long colour, bool markBase);

// Validation of a chosen template by its keywords (the third string of the template, separated by
// blanks): the areas of interest whose operation mask has the keyword bit (0x400000) are read through
// the OCR front and their text aligned with each keyword of 4 characters or more; a keyword scoring
// above 66 percent validates. One global instance, g_TemplateValid, disabled at load.
class QUINDLE_API CTemplateValid {
public:
    CTemplateValid();
    CTemplateValid(const CTemplateValid&) = default;
    CTemplateValid& operator=(const CTemplateValid&) = default;

    // enabled: ValidateTemplate validates; invalidate: a failed validation empties the areas of
    // interest, drops the matcher's selection and resets the last-template record.
    void SetValidationParams(int enabled, int invalidate);
    // Clears both strings, the match data and score, result -1; then, when enabled, validates template
    // i of the state (result 0 and answer 0 for i outside its templates). -1 when not enabled. The answer
    // is the result: 1 valid, 0 not valid, -1 unknown (no keywords of 4 characters, no keyword area).
    int ValidateTemplate(CImage& image, STATES_LIST_ITEM* state, int i);
    // The same on an array of templates; i below 0 (or no array) gives 0. i must lie inside the array.
    int ValidateTemplate(CImage& image, STATE_INFO* templates, int i);
    // Strings empty, match data and score 0, result -1, disabled, separators " ,.;".
    void Reset();
    // Strings empty, result -1, match data and score 0.
    void SetUnknown();

    CString m_matchedKeyword; // the keyword last compared
    CString m_readText;       // the OCR text of the validation field
    int m_matchData[3];       // aligned start, end and length of the fuzzy match of the valid keyword
    double m_matchScore;      // percent
    int m_result;             // -1 unknown, 0 not valid, 1 valid
    int m_enabled;
    int m_invalidate;
    CString m_separators;

private:
    int DoValidateTemplate(STATE_INFO* tmpl);
    int ValidateResult(const CString& keywords, const CString& text);
    CString StringExcluding(const CString& text, const CString& set) const;
    void Invalidate();
};

QUINDLE_API extern CTemplateValid g_TemplateValid;
// SetValidationParams of g_TemplateValid.
QUINDLE_API void fnOCR_SetTemplateValidationParams(int enabled, int invalidate);

// The document type names by a template's type index: "Not Set", "ID", "DL", "Passport", "Club",
// "Military", "Member", "Resident Permit", "Visa", "Employee", "DVLA", "Gun License", "Social Security",
// "ID/DL", "Professional Regulation Commission", "Unified Multi-Purpose ID", "Travel Document".
constexpr int kTemplateTypeCount = 17;
QUINDLE_API extern const wchar_t* const g_templateType[kTemplateTypeCount];

// The template chosen by the last location run. Each answers the record's template index, -1 when no
// template is chosen (none found, or the validation failed with invalidation on).
// name := the template's name.
QUINDLE_API int fnQuindle_GetLastTemplate(CString& name);
// type := its document type name ("Not Set" for a type index outside the table).
QUINDLE_API int fnQuindle_GetLastTemplateType(CString& type);
// q := the matcher's selection quality.
QUINDLE_API int fnQuindle_GetLastTemplateQuality(float& q);
// back non-zero: the three 2-bit back-side values of the template flag word (bits 17-18, 19-20, 21-22);
// else the front data: 1, then 1 when a field name holds "LINEINFO", "LINE1", "LINE2" or "LINE3" (any
// case) else 3, then 1 when one holds "BARCODE" else 3. All 0 when no template is chosen.
QUINDLE_API int fnQuindle_GetLastTemplateFrontBackData(int back, int& a, int& b, int& c);
// name := the template's name; count and *records := the host records (SDK_FIELD_INFO) of the matcher's
// working template (records is not written when null).
QUINDLE_API int fnQuindle_GetLastSdkTemplate(CString& name, short& count, void** records);

// ---- Template location

// The template location run on a card: prepares the image (the infrared image into the red band when the
// state's flag bit 8 asks for it, 300 DPI, tilt correction when tilt and the device allow it), segments
// its three colour planes into text lines, grades the state's templates, selects one and its offset and
// fits the lines to its fields; publishes the last-template record, the fine angle and the
// template-process flag. The image is changed in place and is the image the host keeps.
//   image   24-bit (8-bit only for the state "SPAINPOLICE", which is turned into 24 bits); another depth
//           ends the run with an empty table of areas of interest and no last template
//   draw    non-zero: the found lines are drawn into the image at the end
//   mode    0xAA55 stops after the segmentation (the table of areas of interest is left as it was)
//   ir      an infrared image of the same card, or null; uv is not read
// Measured (LocateTemplateBench, one thread, a shared machine) on the shared 1000 x 631 card front
// against the five general-cards templates: 57 ms per card, nearly all of it the full-edge segmentation
// of the three planes (58 ms alone, three Canny runs); grading and selection 0.13 ms, the fitting of the
// lines 0.08 ms.
QUINDLE_API void DoLocateTemplate(CImage& image, STATES_LIST_ITEM* state, int draw, int tilt, int mode,
                                  CImage* ir, CImage* uv);
// DoLocateTemplate on the state (on a deep copy of it when the template-in-memory property is set), then
// the validation of the selected template by g_TemplateValid.
QUINDLE_API void fnQuindle_LocateTemplate(CImage& image, STATES_LIST_ITEM* state, int draw, int tilt,
                                          int mode, CImage* ir, CImage* uv);

// ---- Region entry points
//
// Identify a card of a known region and state: the state index is checked against the region's list
// (-10 outside 0 .. count - 1, also for a region whose template file was not read), the region's
// templates are prepared, the state's templates located and validated (fnQuindle_LocateTemplate, with
// draw, tilt, mode, ir and uv as described there), the processed image is copied into the kept result
// image and "Total Time %8.3f\n\n" traced. Results: 0; -9 for a state without templates; -2 when an
// exception ends the run (traced with the operation's name for USA, Australia and Asia). The image forms
// work on the image in place; the file forms import the image (-1 when it cannot be read) and find its
// infrared and ultraviolet companions beside it ("_IR", "_UV"; not for medical cards), with tilt 1.
QUINDLE_API int fnQuindle_USA_DL_Mem(CImage& image, int state, int draw, int tilt, int mode, CImage* ir,
                                     CImage* uv);
QUINDLE_API int fnQuindle_Canada_DL_Mem(CImage& image, int state, int draw, int tilt, int mode, CImage* ir,
                                        CImage* uv);
QUINDLE_API int fnQuindle_Australia_DL_Mem(CImage& image, int state, int draw, int tilt, int mode, CImage* ir,
                                           CImage* uv);
// The fifth integer is not read; AnalyseImageType turns an 8-bit image into 24 bits first.
QUINDLE_API int fnQuindle_Asia_DL_Mem(CImage& image, int state, int draw, int tilt, int ignored, CImage* ir,
                                      CImage* uv);
QUINDLE_API int fnQuindle_America_DL_Mem(CImage& image, int state, int draw, int tilt, CImage* ir,
                                         CImage* uv);
// No infrared or ultraviolet image is ever handed to the run.
QUINDLE_API int fnQuindle_MedicalCards_Mem(CImage& image, int state, int draw, int tilt, int mode);
// Europe: unless the state is 23 or the device is not 0, the image's kind picks the template set (slot 1
// for a low-resolution image, slot 2 for a grey one, else slot 0; -1 for an image neither 8 nor 24 bits;
// -9 when the slot has no list); the state's OCR language is selected. With orient non-zero the card is
// first turned upright; the result is the quarter turns found.
QUINDLE_API int fnQuindle_Europe_DL_Mem(CImage& image, int state, int draw, int tilt, int orient, CImage* ir,
                                        CImage* uv);
QUINDLE_API int fnQuindle_Africa_DL_Mem(CImage& image, int state, int draw, int tilt, int orient, CImage* ir,
                                        CImage* uv);
// orient in: turn upright (-1 for an image neither 8 nor 24 bits; states 0 to 2 turn a portrait image a
// quarter clockwise first); out: the quarter turns found.
QUINDLE_API int fnQuindle_GeneralCards_DL_Mem(CImage& image, int state, int draw, int tilt, int& orient,
                                              CImage* ir, CImage* uv);
QUINDLE_API int fnQuindle_USA_DL(wchar_t* path, int state, int draw, int mode);
QUINDLE_API int fnQuindle_Canada_DL(wchar_t* path, int state, int draw, int mode);
QUINDLE_API int fnQuindle_Australia_DL(wchar_t* path, int state, int draw, int mode);
QUINDLE_API int fnQuindle_Asia_DL(wchar_t* path, int state, int draw, int, int);
QUINDLE_API int fnQuindle_America_DL(wchar_t* path, int state, int draw);
QUINDLE_API int fnQuindle_MedicalCards(wchar_t* path, int state, int draw, int mode);
// These three call their image form and answer its negative result, else 0 (the turns found show only in
// the kept result image). fnQuindle_Europe_DL with an empty path works on the image kept by the
// auto-detection, with tilt 0, and shrinks that image to 1 x 1 afterwards.
QUINDLE_API int fnQuindle_Europe_DL(wchar_t* path, int state, int draw, int orient);
QUINDLE_API int fnQuindle_Africa_DL(wchar_t* path, int state, int draw, int orient);
QUINDLE_API int fnQuindle_GeneralCards_DL(wchar_t* path, int state, int draw, int orient);

// ---- Small symbols

// On an 8-bit layer image: the text lines and, between their characters, the small marks (dots, commas,
// dashes) marked as delimiter candidates in the contour buffer of the layer last selected (0 red, 1
// green, 2 blue); traces "Small Symbols Search Time = %8.3f\n" and "Total Time %8.3f\n". With draw the
// image shows the lines (palette entry 251), the contours by kind and the candidates (249), with palette
// entries 249 to 255 set; without draw it keeps its pixels and palette. Other depths are not searched and
// nothing is traced. The image is always copied into the kept result image.
QUINDLE_API void fnQuindle_LocateSmallSymbols(CImage& image, bool draw);

// ---- Infrared and ultraviolet images

// True when no colour plane of an 8- or 24-bit image (an 8-bit one is one plane) holds more than 5 text
// lines; false at the first plane that does, and for other depths. Uses the contour store's buffers 0 to 2.
QUINDLE_API bool fnQuindle_IsPageEmpty(CImage& image);
// Fills the contour store's buffers 0 to 2 (0 only for 8 bits) with the contours of the image's planes,
// which planes receives; with draw, each plane's grey levels are cut to 249 and its selected contours drawn
// in palette entries 250 and 251 (entries 250 to 255 coloured). Other depths change nothing.
QUINDLE_API void fnQuindle_UV_Segmentation(CImage& image, CImage planes[3], int draw);
// out := the 8-bit infrared image ir with its glare replaced: bright spots of up to 49 pixels in a row
// that the red channel of the 24-bit colour image of the same size does not show are repainted by the red
// channel's relief from the spot's left. The 40-pixel border is copied as it is. Images of other sizes or
// depths leave out unchanged.
QUINDLE_API void fnQuindle_IR_UV_Reflection_Remove(const CImage& ir, const CImage& colour, CImage& out);
