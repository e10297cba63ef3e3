// What the three TOCR drivers share: the load and the initialisation of the engine, one TOCR job per
// field (job type from the field's file or the clipboard, the allowed characters as the engine's
// disable flags), the results buffer, and the two conversions (TOCR_Convert.h). The drivers differ in
// their engine (in process or through the OCR server) and in a few rules (TocrDriverRules).
#pragma once

#include "TOCR_Records.h"
#include "ocr/OcrDriver.h"
#include "ocr/TOCR_Engine.h"

#include "CString.h"

#include <cstdint>
#include <memory>

class CImage;
struct OCR_RES;

struct TocrDriverRules {
    // Initialisation: through the server any non-zero result fails (-2); in process a positive one.
    bool anyNonZeroInitFails = false;
    // The text read shuts every job down and initialises again before answering a failed wait.
    bool reinitialiseAfterFailedTextWait = false;
    // The glyph read appends each 16-bit character to the text (else its low byte as ANSI).
    bool wideGlyphText = false;
};

class TocrDriver : public OcrDriver {
public:
    // Failure codes of both reads.
    static constexpr int kNotReady = -7;       // the engine is not initialised
    static constexpr int kNotLoaded = -3;      // the engine library is not loaded
    static constexpr int kJobNotStarted = -2;  // the job could not be started (or its file name is too long)
    static constexpr int kWaitFailed = -3;     // the wait for the job failed
    static constexpr int kJobNotDone = -6;     // not done, no results, or no memory for them
    static constexpr int kSizeNotRead = -4;    // the results size could not be read
    static constexpr int kResultsNotRead = -5; // the results could not be read
    // A results size beyond this is taken as a buffer that cannot be allocated: a field's results are a
    // few kilobytes.
    static constexpr int32_t kMaxResultsBytes = 16 << 20;

    ~TocrDriver() override;

    // The text read of single fields and the glyph read of the text builders: the number of records
    // written (at most capacity) or a failure code. With fromImage the image is read through the
    // clipboard, else the file. When a call cannot reach the engine at all (the OCR server has ended
    // or does not answer), the read fails with its code and the engine is taken as not ready: later
    // reads fail at once with kNotReady instead of each waiting for a server that is gone.
    int TextRead(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, CImage& image,
                 bool fromImage, int capacity);
    virtual int GlyphRead(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                          CImage& image, bool fromImage, int capacity);

    // TOCR takes no language.
    void SetLanguages(int, int) override {}
    // The read the dispatcher asks for (r.form), of the file or, for ReadImage, of r.image.
    int ReadFile(const OcrRead& r) override;
    int ReadImage(const OcrRead& r) override;

    bool IsLoaded() const { return m_engine->IsLoaded(); }
    bool IsReady() const { return m_ready; }
    int32_t JobNumber() const { return m_jobNo; }
    const TOCRJOBINFO& JobInfo() const { return m_jobInfo; }
    TocrEngine& Engine() { return *m_engine; }

    // The job type of a field image file: 0 for the extension "TIF" in any case, 1 otherwise.
    static int32_t JobTypeOf(const wchar_t* file);
    // Process options for the allowed characters: every switch off but the lexicon, which a leading
    // "&" turns off; every character disabled but the low bytes of the allowed ones and the classes of
    // classBits (1 digits, 2 capitals, 4 small letters, 8 "-+=.,:;'\"/", 16 "!?@#$%^&*()[]{}<>").
    static void SetProcessOptions(TOCRPROCESSOPTIONS& options, const wchar_t* allowed, int classBits = 0);
    // The eight start-up bytes of the engine's initialisation: the setting "TOCRStartupData" under
    // HKLM\SOFTWARE\Belmarst\Pelrune (16 hexadecimal digits), else eight zero bytes.
    static void StartupData(uint8_t out[kTocrStartupBytes]);

protected:
    // Stores folder in the driver class's folder string, loads the engine and, when it loaded,
    // initialises it.
    TocrDriver(std::unique_ptr<TocrEngine> engine, CString& classFolder, const CString& folder,
               TocrDriverRules rules);

    // Loads the engine library from the class's folder (the application folder when empty).
    void load();
    // 0, -3 not loaded, -1 the error mode was refused, -2 the initialisation failed; sets the ready flag.
    int initialise();
    void shutdownAll();

private:
    int read(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, CImage& image,
             bool fromImage, int capacity, OcrReadForm form);
    int readWith(const OcrRead& r, bool fromImage);
    // The failure code of a failed engine call; an unreachable engine is no longer used.
    int failed(int code);
    void releaseResults();

    std::unique_ptr<TocrEngine> m_engine;
    CString& m_classFolder;
    TocrDriverRules m_rules;
    bool m_ready = false;
    int m_lastResult = 0;
    int32_t m_jobNo = 0;
    int32_t m_jobStatus = 0;
    int32_t m_resultsSize = 0;
    int m_resultIndex = 0;
    uint8_t* m_results = nullptr;
    TOCRJOBINFO m_jobInfo{};
    char m_inputFile[kTocrInputFileBytes] = {};
};
