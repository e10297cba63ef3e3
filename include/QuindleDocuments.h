// Exported interface of the page-layout and other-document readers.
#pragma once

#include "CString.h"
#include "QuindleExport.h"

struct OCR_RES;

// ---- Passports

// The issuing-state code of the last machine-readable zone read: three wide letters and a terminating 0
// (all zero until the first read, three spaces while a code is searched). The buffer lives as long as
// the library.
QUINDLE_API wchar_t* fnQuindle_GetStateCodeP();

// ---- One-band processing
// Sets the process-wide one-band switch (false at load; it stays as set until the next call). With it
// on, the receipt search reads a single grey band, and the vertical-line cleaning of the contour store
// cleans buffer 0 only. Does nothing else.
QUINDLE_API void fnQuindle_SetProcessOneBandOnly(bool on);

// ---- Vehicle documents

// Puts back the German umlauts of one field read by the multi-line text builder: each A, E, O or U (either
// case) of the text whose glyph has a dot mark of field `field` above it in the diacritic tag store
// becomes Ä (two dots only), Ë, Ö or Ü (lower case for a lower-case letter), in the text and in the
// glyph's code alike. Positions beyond the shorter of the text and the n glyphs are left.
QUINDLE_API void fnQuindle_Add_GE_DVLA_Tags_2_Results(int field, CString& text, OCR_RES* glyphs, int n);

// ---- Business cards and medical cards

class ANALYSE_PARAMS;
class CImage;

// Locates the text lines of a business card into the table of areas of interest, one area per line and
// one per band image. Answers 0, or -100 for an image that is not 24 bits per pixel. Traces
// "Average Slope = %5.3f\n" and its time.
QUINDLE_API int fnQuindle_LocateLines4BusinessCards(CImage& image, ANALYSE_PARAMS* options);
// True when the medical-card line locator doubled a small image before locating its lines.
QUINDLE_API bool IsMedicalImageZoomed();
