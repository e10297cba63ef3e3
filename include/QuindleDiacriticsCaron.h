// Exported mark-to-letter passes of the caron languages (Bosnian, Croatian with Montenegrin and Serbian,
// Czech, Slovenian, Slovak). Each pass walks one field's glyphs, asks the diacritic tag store for marks
// over each glyph's box (mapped into document coordinates), probes the glyph's pixels on the field image
// of area fld where the tags cannot decide, and rewrites the glyph codes and, where the language's rules
// say so, the text in place. No glyph is added, removed or moved.
//
// fld: the area index in the table of areas of interest (its field image is the image the glyph boxes
// refer to); fieldRect: the field in document coordinates (only left and top are read); text: one
// character per glyph; mask: the area's operation bits (0x2000 marks above were searched, 0x1000 and
// 0x40000 choose the field-image border); scale: the scale the field image was read at; enChars: the
// field's allowed characters. Every pass does nothing without mask bit 0x2000, apart from the capital
// lowering that opens the Czech, Slovenian and Slovak passes.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "WinTypes.h"

QUINDLE_API void fnQuindle_AddBosniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                   int n, AOI_OperationMasks& mask, float scale);
QUINDLE_API void fnQuindle_AddCroatiaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                    int n, AOI_OperationMasks& mask, float scale);
QUINDLE_API void fnQuindle_AddCzechTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                  int n, CString enChars, AOI_OperationMasks& mask,
                                                  float scale);
QUINDLE_API void fnQuindle_AddSloveniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                     int n, AOI_OperationMasks& mask, const wchar_t* enChars,
                                                     float scale);
QUINDLE_API void fnQuindle_AddSlovakiaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs,
                                                     int n, AOI_OperationMasks& mask, const wchar_t* enChars,
                                                     float scale);
