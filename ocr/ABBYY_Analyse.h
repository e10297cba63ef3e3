// The ABBYY FineReader Engine driver (engine type 3): loads "FREngine.dll" from the OCR folder, reads a
// field image through the engine's objects with a text language limited to the field's allowed
// characters, and puts the characters it reads through the library's own post-processing: line order
// and space repair, glyph statistics, Hebrew glyph verification on the image, the missing-character
// check of a template run, the removal of disallowed characters and the merge of stacked copies.
#pragma once

#include "ocr/OcrDriver.h"

#include "CString.h"

class CImage;
struct OCR_RES;

class ABBYY_Analyse : public OcrDriver {
public:
    // Result of Analyse when an engine call failed.
    static constexpr int kEngineCallFailed = -1;
    // The narrow-stroke ratio of a line without statistics.
    static constexpr float kDefaultNarrowRatio = 0.375f;

    // Stores folder as the ABBYY folder and loads the engine: "<folder>\FREngine.dll", started with the
    // start-up values of the settings (key "SOFTWARE\Belmarst\Pelrune\ABBYY", values "StartupKey",
    // "StartupParameter", "StartupFlags"). m_loaded tells whether it loaded.
    explicit ABBYY_Analyse(const CString& folder);
    // Frees the language names and unloads the engine.
    ~ABBYY_Analyse() override;

    // True when one of the first 256 characters of text (up to its terminator) is a letter A to Z or a
    // to z; null gives false.
    static bool HasLatinLetter(const wchar_t* text);
    // The same for the Hebrew letters U+05D0 to U+05EA.
    static bool HasHebrewLetter(const wchar_t* text);

    // The recognition languages of the next runs: each code 0 to 30 names a language of the table
    // (LanguageName), another code (32: none) leaves its slot empty; the second slot stays empty when
    // it repeats the first. 26 (Hebrew) in either slot sets m_hebrew.
    void SetLanguages(int first, int second) override;
    // The engine's name of language code 0 to 30; null for another code.
    static const char* LanguageName(int code);
    // The characters the engine is told never to read when one language is set: every character of the
    // Latin and then the Hebrew base alphabet that allowed lacks, in alphabet order, then the four extra
    // symbols while the set is under 256 characters.
    static CString ExcludedCharacters(const wchar_t* allowed);
    // The names in the two language slots ("" for an empty slot).
    static CString LanguageSlot(int slot);
    // Whether "FREngine.dll" is loaded; a failed deinitialisation keeps it loaded.
    static bool ModuleLoaded();

    // Reads the field image at file: returns the number of records written to records (at most
    // capacity - 1, line ends included), 0 when the engine is not loaded (text untouched), or
    // kEngineCallFailed when an engine call failed (text untouched, records unprocessed). The text
    // receives one character per record. image receives the field image read from file, on which the
    // post-processing looks; spare is not used. singleBlock reads the image (less a 3-pixel margin) as
    // one text block; otherwise the engine's page analysis lays out the blocks and reports the page
    // rotation and skew.
    int Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, CImage& image,
                bool spare, int capacity, bool singleBlock);
    int ReadFile(const OcrRead& r) override;

    bool EngineLoaded() const override { return m_loaded; }
    // The rotation code (0, or the engine's codes 1, 2, 3 mapped to 3, 1, 2) and skew of the last run.
    bool PageRotation(int& rotation, float& skew) const override;
    // Narrow-stroke ratio back to 0.375, the six line statistics to 0.
    void ResetStatistics() override;

    // --- Post-processing of the records 0 .. m_count - 1 of the current run (ABBYY_LineOrder.cpp,
    // ABBYY_LineModel.cpp, ABBYY_Checks.cpp, HebrewGlyphVerify.cpp). m_capacity bounds what is added.

    // Line by line (a line ends at a CR record): U+2028 ends a line as CR; spaces are made thin boxes
    // beside a neighbour; the records are put into left-to-right order; spaces overlapping their
    // neighbours are trimmed, and deleted (code 2048) where two spaces meet.
    void OrderLines(OCR_RES* records);
    // m_avgHeight (mean of bottom - top over every record) and m_typicalGap (mean of the n / 2 + 1
    // smallest of the n gaps between neighbours that lie from 1 to two thirds of that height).
    void GlyphStatistics(const OCR_RES* records);
    // Fits the top line and base line of the text line holding records[start] and sets m_lineFirst and
    // m_lineLast, the line fields and, with statistics, the narrow-stroke ratio and the line statistics.
    // False when the line has too few reference glyphs, no intercept, or is under 5 pixels high.
    bool BuildLineModel(const OCR_RES* records, int start, bool backward, bool forward, bool statistics);
    // The top line and base line of the current line model at the glyph's centre x.
    void LinePosition(const OCR_RES& glyph, float& topLine, float& baseLine) const;
    // Compares the ink columns of field with the widths of the allowed records and hands the estimated
    // number of missing characters to fnQuindle_SetReDo_Aoi for path; false (after a trace) when one or
    // more are missing.
    bool CheckMissingChars(const CImage& field, const OCR_RES* records, const wchar_t* path,
                           const wchar_t* allowed);
    // Removes every record that is not a space or CR and not in allowed (deleted marks included).
    void RemoveDisallowed(OCR_RES* records, const wchar_t* allowed);
    // The field image holds copies stacked copies of the field in bands of equal height (at most 3 are
    // merged): each character is kept once, the most confident reading, moved into the top band.
    void MergeStackedCopies(OCR_RES* records, int imageHeight, int copies);
    // Checks the Hebrew letters of every line against the field image: codes change, boxes move, records
    // merge into a neighbour (U+05B0) or are deleted (2048), and a record may split in two.
    void VerifyHebrewGlyphs(const CImage& field, OCR_RES* records, const wchar_t* allowed);

    // The state of the current run, in the order of the engine's run (see the post-processing above).
    bool m_loaded = false;
    int m_count = 0;
    float m_avgHeight = 0.0f;
    float m_typicalGap = 0.0f;
    int m_lineBottom = 0, m_lineTop = 0;
    int m_lineFirst = 0, m_lineLast = 0;
    float m_lineSlope = 0.0f, m_topIntercept = 0.0f, m_baseIntercept = 0.0f;
    float m_baseLineAtFirst = 0.0f, m_topLineAtFirst = 0.0f;
    float m_narrowRatio = kDefaultNarrowRatio;
    float m_broadSum = 0.0f, m_broadMean = 0.0f, m_broadCount = 0.0f;
    float m_narrowSum = 0.0f, m_narrowMean = 0.0f, m_narrowCount = 0.0f;
    bool m_hebrew = false;
    int m_capacity = 0;

private:
    int run(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records, CImage& image,
            bool singleBlock);
};

// The ABBYY folder, as the last driver made was given it.
extern CString g_abbyyFolder;
