// The Tesseract process driver (engine type 6): runs "tesseract.exe" of the OCR folder on a field image
// and reads the text and the character boxes back from the files it leaves. The driver's own files (the
// whitelist configuration and the process's output) live in a working folder of its own, never in the
// OCR folder, which may be an installed one that the host cannot or must not write.
#pragma once

#include "ocr/OcrDriver.h"

#include "CString.h"

class CImage;
struct OCR_RES;

class TESS_Analyse : public OcrDriver {
public:
    // The longest output file taken: a field is one line of text, a few hundred bytes at most.
    static constexpr long kMaxOutputBytes = 64 * 1024;

    // folder: the Tesseract folder holding "tesseract.exe" (the program's path is the folder followed
    // by "/tesseract.exe"). The working folder is made here, inside the results folder when that is a
    // folder the process can write (the host removes it with its own), else under the system's
    // temporary folder, and is removed with its content when the driver ends. HasWorkFolder tells
    // whether it could be made.
    explicit TESS_Analyse(const CString& folder);
    // With a working folder the caller owns (it must exist; it is left in place).
    TESS_Analyse(const CString& folder, const CString& workFolder);
    ~TESS_Analyse() override;

    // The language comes from the allowed characters: nothing to select.
    void SetLanguage(int /*lang*/) {}

    // Reads the field image at file. Returns the number of records, one per character of the text and at
    // most capacity, each with confidence 1.0 and the box of its equal slice of the image; 0 when the
    // field image cannot be opened; -1 when the process interface fails: the whitelist file cannot be
    // written, the process cannot be started, it did not end within the field time limit (it is then
    // killed; traced), it left no text, or a text longer than kMaxOutputBytes (traced). image receives
    // the field image. The two flags are not used.
    //
    // The process is started with one argument per element ("<image> <work>/output [-l heb] -psm 7
    // -nobatch [<work>/configs/enchars]"): Hebrew fields (allowed characters holding alef) are read
    // with the Hebrew model and no whitelist, all others with the whitelist the driver writes before each
    // field ("tessedit_char_whitelist " and the allowed characters, UTF-8). Both output files are removed
    // before the start, so a run never reads what an earlier one left. The boxes of "output.rects.txt"
    // serve the vav, yod and final-nun fixes of Hebrew text; without that file no fix is made. A box line
    // with fewer than four fields ends the run with std::invalid_argument.
    int Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, CImage& image,
                bool flag, int capacity, bool flag2);

    void SetLanguages(int first, int second) override;
    int ReadFile(const OcrRead& r) override;

    const CString& GetFolder() const { return m_folder; }
    const CString& GetWorkFolder() const { return m_workFolder; }
    const CString& GetConfigPath() const { return m_configPath; }
    bool HasWorkFolder() const { return !m_workFolder.IsEmpty(); }

private:
    CString m_folder;
    CString m_workFolder; // empty when none could be made
    CString m_configPath; // working folder + "/configs/enchars"
    bool m_ownsWorkFolder = false;
};

// The reading of a finished run's output files, outputBase + ".txt" and outputBase + ".rects.txt", into
// text and records for the field image at file (loaded into image): the steps after the process of
// TESS_Analyse::Analyse, with its results (-1 for a missing, empty or too long text). The files read
// are removed.
int ReadTesseractOutput(const CString& outputBase, const wchar_t* file, CString& text, OCR_RES* records,
                        CImage& image, int capacity);

// The longest a process engine may take for one field, in milliseconds, before it is killed and the
// field fails; 0 waits without a limit. kDefaultOcrFieldTimeLimitMs at load
// (fnQuindle_SetOcrFieldTimeLimit sets it).
unsigned OcrFieldTimeLimit();
