// The Tesseract process driver (engine type 6): runs "tesseract.exe" of the OCR folder on a field image
// and reads the text and the character boxes back from the files it leaves there.
#pragma once

#include "ocr/OcrDriver.h"

#include "CString.h"

class CImage;
struct OCR_RES;

class TESS_Analyse : public OcrDriver {
public:
    // folder: the Tesseract folder, holding "tesseract.exe" and "configs/"; paths are formed by
    // appending "/tesseract.exe", "/output" and so on.
    explicit TESS_Analyse(const CString& folder);

    // The language comes from the allowed characters: nothing to select.
    void SetLanguage(int /*lang*/) {}

    // Reads the field image at file. Returns the number of records, one per character of the text and at
    // most capacity, each with confidence 1.0 and the box of its equal slice of the image; 0 when the
    // field image cannot be opened; -1 when the process interface fails: the whitelist file cannot be
    // written, the process cannot be started, or it left no text. image receives the field image. The
    // two flags are not used.
    //
    // The process is started with one argument per element ("<image> <folder>/output [-l heb] -psm 7
    // -nobatch [<folder>/configs/enchars]"): Hebrew fields (allowed characters holding alef) are read
    // with the Hebrew model and no whitelist, all others with the whitelist the driver writes before each
    // field ("tessedit_char_whitelist " and the allowed characters, UTF-8). Both output files are removed
    // before the start, so a run never reads what an earlier one left. The boxes of "output.rects.txt"
    // serve the vav, yod and final-nun fixes of Hebrew text; without that file no fix is made. A box line
    // with fewer than four fields ends the run with std::invalid_argument.
    //
    // Waits for the process without a time limit.
    int Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, CImage& image,
                bool flag, int capacity, bool flag2);

    void SetLanguages(int first, int second) override;
    int ReadFile(const OcrRead& r) override;

    const CString& GetFolder() const { return m_folder; }
    const CString& GetConfigPath() const { return m_configPath; }

private:
    CString m_folder;
    CString m_configPath; // folder + "/configs/enchars"
};
