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
// passport location, cleared by the field-text correction and the page pipelines).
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

// ---- Machine type

// The machine type the host set (fnQuindle_SetMachineType); 0 at load. Card frame detection takes it
// when called with device -1.
QUINDLE_API int fnQuindle_GetMachineType();
// Stores the machine type and changes nothing else.
QUINDLE_API void fnQuindle_SetMachineType(int type);
