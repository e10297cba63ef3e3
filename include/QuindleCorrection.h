// Exported interface of the field-text correction.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "WinTypes.h"

// The linked-field pass over one area's reading, with the parameter list of the field-correction
// dispatcher: area index, field name, text, character set, glyph records, glyph count, field rectangle,
// operation mask, option word and the area's 16 extra bytes. Answers whether the pass changed the
// reading. Text, glyphs and count are the caller's reading and are kept as given.
QUINDLE_API bool fnQuindle_FixLinkedFields(int area, wchar_t* fieldName, CString& text,
                                           const wchar_t* enChars, OCR_RES* glyphs, int& count,
                                           RECT fieldRect, AOI_OperationMasks mask, unsigned short options,
                                           unsigned char* extra);

// How much of a text line its reading leaves uncovered, in characters: the spots of chain `chain` of
// contour-store buffer `buffer` (the contour store's spot list is refilled with them) are compared with
// the non-space glyphs; a spot that no glyph overlaps counts with its whole extent, one covered over less
// than three quarters of its extent with the part left over. The sum is divided by the chain's average
// character width (its width over its character count, rounded). 0 for a chain without spots, a width
// below 1, or a buffer or chain outside the store.
QUINDLE_API float fnQuindle_fNeedReDoOcr(OCR_RES* glyphs, int count, int buffer, int chain);

// The correction of one field's reading right after the OCR front read it, with the parameters of the
// linked-field pass. The text, glyphs and count are kept as read; the template-process flag is cleared,
// since the field reads of a location run have begun.
QUINDLE_API void fnQuindle_FixFldText_AddDiacritics(int area, wchar_t* fieldName, CString& text,
                                                    const wchar_t* enChars, OCR_RES* glyphs, int& count,
                                                    RECT fieldRect, AOI_OperationMasks mask,
                                                    unsigned short options, unsigned char* extra);
