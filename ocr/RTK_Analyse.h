// The RTK OCR engine driver (engine type 4): loads "RTK.dll" at run time, runs the engine's page pipeline
// (binarisation, layout location, recognition) on a field image file, walks the page result and filters
// every character through the field's allowed characters and the engine's substitutes.
#pragma once

#include "RTK_Api.h"
#include "ocr/OcrDriver.h"

#include "CString.h"
#include "DynamicLibrary.h"

#include <cstdint>

class CImage;
struct OCR_RES;

class RTK_Analyse : public OcrDriver {
public:
    // Failure codes of Analyse.
    static constexpr int kNotReady = -7;  // the engine's client could not be created
    static constexpr int kNotLoaded = -3; // "RTK.dll" missing, or lacking an entry point the driver calls
    static constexpr int kStepFailed = -4;
    static constexpr int kNothingLocated = 802; // the layout location found no text region

    // Loads "<folder>\RTK.dll" (the application folder when folder is empty) and creates the engine's
    // client. A library lacking one of the entry points the driver calls is released and counts as not
    // loaded.
    explicit RTK_Analyse(const CString& folder);
    ~RTK_Analyse() override;

    // Stores the language's RTK language bit and hands it to the client.
    void SetLanguage(int lang);
    static int LanguageBit(int lang);

    // Reads the field image file. Returns the number of records written (at most capacity): the
    // characters that pass the filter, spaces before words (confidence 0.01) and a line end (CR,
    // confidence 0) after each line; the text holds the characters and spaces, each character as its
    // filtered code's low byte in the ANSI code page, without line ends. Or a failure code above: a
    // missing library -3, no client -7, a failing engine step -4 (the text stays empty), an empty layout
    // 802. image is not read; skipRecognition reads the page result of the previous run; fixBoxes makes
    // neighbouring boxes meet (FixBoxes). The engine's busy steps are repeated until they finish.
    int Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, CImage& image,
                bool skipRecognition, int capacity, bool fixBoxes);

    void SetLanguages(int first, int second) override;
    // The dispatcher's read: recognition always, fix boxes as its option says.
    int ReadFile(const OcrRead& r) override;

    bool IsLoaded() const { return m_module != nullptr; }
    bool IsClientReady() const { return m_clientReady; }

    // The character filter: 149, LF and CR pass; other codes below 32, 126 and 127 give 0 (dropped); an
    // allowed code below 256 passes; otherwise the first allowed of its substitutes (at most 20 bytes up
    // to a NUL; null for none), or the code itself when none is allowed.
    static uint16_t FilterChar(uint16_t code, const uint8_t* substitutes, const bool allowed[256]);
    // Neighbouring records, neither a CR nor a space, that overlap by less than a quarter of the wider
    // one horizontally (or leave a gap) and share at least 0.7 of the height of one of them vertically
    // are made to meet at the middle of their overlap or gap. A pair with a zero width or height to
    // divide by is left as it is.
    static void FixBoxes(OCR_RES* records, int count);

private:
    bool resolve();
    int recognise(const wchar_t* file);
    int walkPage(CString& text, OCR_RES* records, int capacity, bool fixBoxes);

    HMODULE m_module = nullptr;
    bool m_allowed[256] = {};
    HRTKCLIENT m_client = nullptr;
    HRTKPAGE m_page = nullptr;
    HRTKIMAGE m_pageImage = nullptr;
    const uint8_t* m_pageResult = nullptr;
    const uint8_t* m_substitutes = nullptr;
    int m_blockCount = 0;
    int m_languageBit = 1;
    bool m_clientReady = false;
    FARPROC m_entries[kRtkEntryCount] = {};
};

// The RTK folder, as the last driver made was given it; empty stands for the application folder.
extern CString g_rtkFolder;
