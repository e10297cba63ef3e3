// The OCR dispatcher: hands one field image to the driver of the engine type of the first OCR language.
// Stateless; built on the stack for each read.
#pragma once

#include "CString.h"

class CImage;
struct OCR_RES;

class OCR_Analyse {
public:
    OCR_Analyse() = default;
    virtual ~OCR_Analyse() = default;

    // The file read of the text builders (the TOCR glyph read). Sets the second OCR language to 32 (26
    // for ABBYY, which gets both). An exception from the driver is traced as "Exception On OCR calling
    // %1d\n" and gives 0. secondFile is the VORN library's second image of the field ("" for none).
    int Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, int capacity,
                bool singleBlock, const wchar_t* secondFile);
    // The image read of the text builders: TOCR's glyph read of an image and the VORN image read; the
    // other types give 0. unused is not read. Exceptions pass to the caller.
    int AnalyseImage(CImage& image, const wchar_t* allowed, CString& text, OCR_RES* records, int capacity,
                     bool unused, CImage* secondImage);
    // The field read of fnQuindle_Analyse_File (the TOCR text read): leaves the first OCR language at 0
    // (or as chosen for ABBYY from the allowed characters) and the second at 32 or 26. Type 1 refuses a
    // field whose allowed characters hold accented Latin or Hebrew letters. Exceptions pass.
    int Analyse_File(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                     int capacity, bool singleBlock);
    // As AnalyseImage, with the TOCR text read instead of the glyph read.
    int Analyse_FileImage(CImage& image, const wchar_t* allowed, CString& text, OCR_RES* records,
                          int capacity, bool singleBlock, CImage* secondImage);
    // Resets the ABBYY run statistics when the first OCR language's engine is ABBYY and its object exists.
    void InitStatistics();
};
