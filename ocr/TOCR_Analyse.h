// The older in-process TOCR driver without engine-type information. Nothing in the library makes one,
// but the type-1 reads look for it first (the typeless slot of the OCR front). Its text read
// initialises the engine again after a failed wait; its glyph read, after any failure, reloads the
// engine and reads once more.
#pragma once

#include "ocr/TOCR_Driver.h"

class TOCR_Analyse : public TocrDriver {
public:
    explicit TOCR_Analyse(const CString& folder);

    // The glyph read; a negative result shuts the engine down, frees the library, loads and initialises
    // it again and reads once more, answering that second read.
    int GlyphRead(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, CImage& image,
                  bool fromImage, int capacity) override;
};

extern CString g_tocrFolder;
