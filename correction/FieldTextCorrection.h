// Internal pieces of the field-correction dispatcher that the country rows and the tests reach.
#pragma once

#include "QuindleCorrection.h"

// True when needle occurs in haystack at a start p with 0 <= p < length(haystack) - length(needle): a
// needle not shorter than the haystack, or found only at its very end, gives false. Exact comparison;
// null strings give false.
bool bContainsWStr(const wchar_t* haystack, const wchar_t* needle);
// The European country index of a passport template name: the first of the country names it contains
// (in the dispatch order, "MONTENEGRO" before "MOLDOVA"); -1 for none.
int GetEuropeCountryIndex(const wchar_t* templateName);

// The engine flags of the dispatch, from the selected and the last working OCR engine types.
struct EngineFlags {
    bool tocr = false;             // TOCR in the OCR server, directly or as the last working engine
    bool abbyyOrTesseract = false; // ABBYY or Tesseract
};
EngineFlags DispatchEngineFlags(int type, int lastWorkingType);
// The glyph scale of the mark search: 2.0 with mask bit 0x1000, else 1.0; option bit 0x80 sets mask bit
// 0x1000 and takes the scale from extra[7] in sixteenths.
float FieldMarkScale(AOI_OperationMasks& mask, unsigned short options, const unsigned char* extra);
