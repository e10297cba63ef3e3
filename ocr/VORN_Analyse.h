// The VORN OCR library driver (engine type 7). The library is imported directly: "VORNOcr64.dll" is
// bound from the library's own folder on first use and stays bound; without it (or without one of its
// five operations) the driver is not set up and answers -7.
#pragma once

#include "ocr/OcrDriver.h"

#include "CString.h"

class CImage;
struct OCR_RES;

class VORN_Analyse : public OcrDriver {
public:
    static constexpr int kNotSetUp = -7;

    // Stores the folder as the VORN folder and hands the engine a copy (its database folder, as the file
    // system takes it).
    explicit VORN_Analyse(const CString& folder);

    void SetLanguage(int /*lang*/) {}

    // Reads the field image (and the second image of the same field, null for none): every character is
    // disabled, then the allowed ones enabled, and the engine's count, records and text are passed on as
    // they are. -7 when the driver is not set up.
    int Analyse(CImage& image, const wchar_t* allowed, CString& text, OCR_RES* records, int capacity,
                CImage* second);
    // Loads the field image from file (and the second image when secondFile is not empty), then reads it.
    int Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, int capacity,
                const wchar_t* secondFile);

    void SetLanguages(int first, int second) override;
    int ReadFile(const OcrRead& r) override;
    int ReadImage(const OcrRead& r) override;

    bool IsSetUp() const { return m_ok; }

private:
    bool m_ok = false;
};

// The VORN folder, as the last driver made was given it.
extern CString g_vornFolder;

// Binds the library's imports to "VORNOcr64.dll" of folder (the library's own folder when empty),
// releasing an earlier binding; false, and nothing bound, when the file or one of its five operations is
// missing. Drivers made afterwards use the new binding.
bool BindVornLibrary(const CString& folder);
