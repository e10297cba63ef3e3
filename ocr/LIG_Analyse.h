// The Ligature OCR driver (engine type 5): loads "limngr32.dll" at run time and drives it through its
// request record; the engine reads TIFF files only, so other field images are first written as 1-bit
// TIFF copies beside them.
#pragma once

#include "LigatureApi.h"
#include "ocr/OcrDriver.h"

#include "CString.h"
#include "DynamicLibrary.h"
#include "LowAddressMemory.h"

#include <cstdint>

class CImage;
struct OCR_RES;

class LIG_Analyse : public OcrDriver {
public:
    // Loads "<folder>\limngr32.dll" (the application folder when folder is empty) and opens the library
    // session. A library lacking one of the entry points the driver calls is released and counts as not
    // loaded.
    explicit LIG_Analyse(const CString& folder);
    ~LIG_Analyse() override;

    void SetLanguage(int lang);
    static uint16_t LanguageBits(int lang);

    // Reads the field image file: the number of records, 0 on any failure (library not loaded or not
    // initialised, image, recognition or text query failing, a result the parser refuses, or a result in
    // a plain-text format). A field image that is not a TIFF (.tif, .tiff, any case) is read through
    // "<drive><folder><base>.tif" written beside it, dithered to 1 bit; an image that cannot be read or
    // written gives 0. allowed and image are not read.
    int Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, CImage& image,
                bool spare, int capacity);

    void SetLanguages(int first, int second) override;
    int ReadFile(const OcrRead& r) override;

    bool IsLoaded() const { return m_module != nullptr; }
    bool IsInitialised() const { return m_initialised != 0; }
    uint16_t GetLanguageBits() const { return m_languageBits; }
    const CString& GetImageFile() const { return m_imageFile; }

private:
    bool resolve();
    // Calls the entry with the request; on failure queries and traces the engine's error text.
    bool call(LigEntry entry, uint8_t* request);
    int32_t callEntry(LigEntry entry, uint8_t* request) const;

    CString m_folder;
    CString m_imageFile;
    uint32_t m_imageHandle = 0;
    HMODULE m_module = nullptr;
    int32_t m_initialised = 0;
    uint16_t m_languageBits = 2;
    uint16_t m_secondLanguage = 0;
    int32_t m_optionA = 1;
    int32_t m_optionB = 0;
    // Buffers the engine reaches through 32-bit address fields, below 4 GiB.
    LowAddressBlock m_textBuffer;
    LowAddressBlock m_errorText;
    LowAddressBlock m_folderText;
    LowAddressBlock m_tempFolderText;
    FARPROC m_entries[kLigEntryCount] = {};
};
