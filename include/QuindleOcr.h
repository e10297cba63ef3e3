// Records that carry OCR results and text areas between the OCR front, the engine drivers, the built-in
// readers, the multi-line text builders and the host: characters, segments, candidate text areas, the
// bands of a magnetic-ink line and the options of the page and check analyses.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "WinTypes.h"

#include <cstdint>
#include <type_traits>

struct AOI_INFO;
class CImage;

// One recognised character. Code 13 ends a line of a multi-line result, 32 is a space, 127 marks a space
// the narrow-space pass took out of the line (its left and right then carry 10,000 more).
struct OCR_RES {
    uint16_t code;
    float confidence;                 // 0.0 to 1.0, higher is better; barcode text carries 1.0
    int16_t left, top, right, bottom; // inclusive, in pixels of the image read
};

// One text segment (a text line or a field) with its result. The glyph array is owned: the destructor
// releases it when the glyph count is not zero (a writer that got no glyph releases it itself).
class QUINDLE_API OCR_SEG_RESULTS {
public:
    OCR_SEG_RESULTS() = default;
    // A segment owns its glyph array; copying would release it twice.
    OCR_SEG_RESULTS(const OCR_SEG_RESULTS&) = delete;
    OCR_SEG_RESULTS& operator=(const OCR_SEG_RESULTS&) = delete;
    virtual ~OCR_SEG_RESULTS();

    AOI_INFO* pAoi = nullptr; // the area the segment was made from; not owned
    CString fieldName;        // "MICR%03d" for a segment taken as the magnetic-ink line
    CString areaName;         // the area's image path
    CString text;
    int32_t nGlyphs = 0;
    OCR_RES* pGlyphs = nullptr; // allocated with new[]
    float heightMeasure = 14.0f;
    float widthMeasure = 14.0f;
    float lineMeasure = 0.0f;
    float gradMeasure = 0.0f; // two segments whose measures differ by more than 1.5 times are not joined
    float spareMeasure = 0.0f;
    int32_t chainRef = 0;
    int32_t chainValue = 0;
    int32_t callIndex = 0;
    BYTE colourTag[4] = {};  // COLOR_CLASS index, then red, green, blue
    BYTE colourTag2[4] = {}; // second colour class and three colour bytes
    float textTopOffset = 0.0f;
    float textBottomOffset = 0.0f;
    int32_t left = 0, top = 0, right = 0, bottom = 0; // glyph-scale pixels
    int32_t band = 0;
    int32_t micrFlag = 0;
    int32_t kind = 0;
};

// RECT_AOI::flags bits.
constexpr uint32_t kAoiSecondKind = 0x2; // made from a segment of kind 3; never joined with the others
constexpr uint32_t kAoiMicr = 0x20;      // covers the magnetic-ink line

// One candidate text area made of segments (indices below 256 into the segment array).
struct RECT_AOI {
    static constexpr int kMaxMembers = 32;
    int32_t left, top, right, bottom;
    BYTE members[kMaxMembers];
    int32_t nMembers; // 0 to 32
    int32_t spare;    // copied with the record, not otherwise used
    BYTE textTag[4];
    BYTE backgroundTag[4];
    uint32_t flags;
};

// Appends a member segment; false (and nothing changes) when the area already holds 32 members or the
// index does not fit a member byte.
inline bool AddAoiMember(RECT_AOI& aoi, int segment) {
    if (aoi.nMembers < 0 || aoi.nMembers >= RECT_AOI::kMaxMembers || segment < 0 || segment > 255)
        return false;
    aoi.members[aoi.nMembers++] = static_cast<BYTE>(segment);
    return true;
}

// The candidate bands of a magnetic-ink line, at most five.
class QUINDLE_API MICR_AOI {
public:
    static constexpr int kMaxBands = 5;
    static constexpr int kBandText = 256;

    MICR_AOI() = default;
    MICR_AOI(const MICR_AOI&) = delete;
    MICR_AOI& operator=(const MICR_AOI&) = delete;
    virtual ~MICR_AOI();

    // Merges r into the first band it overlaps vertically by more than half of its own height or of the
    // band's height (the band becomes the union); otherwise starts a new band with a fresh text buffer
    // and count 0. A rectangle that overlaps none when five bands are held is dropped.
    void AddBand(const RECT& r);

    RECT bands[kMaxBands] = {};
    BYTE owned[kMaxBands] = {};
    wchar_t* texts[kMaxBands] = {};
    int32_t charCounts[kMaxBands] = {};
    int32_t nBands = 0;
};

// Options of the page and check analyses.
class QUINDLE_API ANALYSE_PARAMS {
public:
    ANALYSE_PARAMS() = default;
    virtual ~ANALYSE_PARAMS();

    bool flags[6];
    int32_t value1;
    float factor1; // callers set 1.5 by default
    float factor2; // likewise
    int32_t value2;
    float value3;
};

static_assert(std::is_trivially_copyable_v<OCR_RES> && std::is_trivially_copyable_v<RECT_AOI>,
              "OCR records are plain data");

// ---- Engine and language selection
//
// OCR engine types: 0 none, 1 TOCR in the 32-bit OCR server, 2 TOCR in process, 3 ABBYY FineReader
// Engine, 4 RTK, 5 Ligature OCR, 6 Tesseract, 7 the VORN OCR library; values above 7 are refused. OCR
// languages: 0 to 31 (0 English, 26 Hebrew), 32 none. Each of the 32 languages has an engine type; a
// read goes to the engine of the first current OCR language.

// Selects type for all 32 languages. When type is the current type already, answers true and changes
// nothing else. Otherwise type (when not 0) becomes the last working type, every engine object of
// another type is destroyed, the folder is stored and the type's driver object is made: true when it
// exists (for ABBYY, when its engine also loaded). Type 0 or above 7: false, with no object left.
QUINDLE_API bool fnQuindle_InitOcr(int type, CString folder);
// Selects type for language lang only: false, with nothing changed, for type 0 or lang outside 0 to 31.
// Otherwise the language's entry, the folder and the current type are set, and the type's object is
// made unless it exists already (answered as above; true for an object already there). No other object
// is destroyed and the last working type stays.
QUINDLE_API bool fnQuindle_InitOcr(int type, CString folder, int lang);
// Destroys every engine object (the all-languages selection of type 0); false.
QUINDLE_API bool fnQuindle_CloseOcr();
// The engine type last selected by either form of fnQuindle_InitOcr.
QUINDLE_API int fnQuindle_GetOcrType();
// The last non-zero type the all-languages form selected.
QUINDLE_API int fnQuindle_GetLastWorkingOcrType();
// The engine type of language lang; 0 for a language outside 0 to 31.
QUINDLE_API int fnQuindle_GetLangOcrType(int lang);
// Makes lang (0 to 31, 32 none) the first OCR language, which decides the engine of the next reads.
QUINDLE_API void fnQuindle_SelectOcrLanguage(int lang);
// Sets OCR language number index (0 or 1) to lang; another index changes nothing.
QUINDLE_API void fnQuindle_SelectOcrLanguage(int lang, int index);
// Sets the document language (26 Hebrew selects the Hebrew rotation bank).
QUINDLE_API void fnQuindle_SelectDocLanguage(int lang);
// The page rotation code and skew angle ABBYY found on the last page it analysed, while the current type
// is ABBYY and its object exists; 0 and 0.0 otherwise.
QUINDLE_API void fnQuindle_GetOcr_RotAndSkewAngs(int& rotation, float& skew);
// The text builders also allow the pound and euro signs to ABBYY.
QUINDLE_API void fnQuindle_SetLocateCurrenciesSymbols(bool on);
// Milliseconds of OCR accumulated by the business-card area text builder.
QUINDLE_API float fnQuindle_GetOcrTime();
// Resets the ABBYY run statistics when the first OCR language's engine is ABBYY.
QUINDLE_API void fnQuindle_InitOcrStatistics();

// The longest an engine run as a process (Tesseract) may take for one field, in milliseconds: past it
// the process is stopped and the field fails (-1). 0 waits without a limit. The default, 15 s, is about
// fifty times the slowest field of the shared card material (0.31 s, a card-wide line; 0.93 s in the
// sanitizer build, both on a loaded machine), so that only an engine that hangs reaches it.
constexpr unsigned kDefaultOcrFieldTimeLimitMs = 15000;
QUINDLE_API void fnQuindle_SetOcrFieldTimeLimit(unsigned milliseconds);
QUINDLE_API unsigned fnQuindle_GetOcrFieldTimeLimit();

// ---- Reading one field

// Reads one field image into text and at most capacity records (one per character) and answers their
// number, 0 when nothing was read, or the negative failure code of the engine's driver.
// - A file named "BarCode_1D.bmp" (the part after the last '\' or '/', compared exactly) is imported
//   into image and read as a linear barcode; "BarCode_2D.bmp" and "BarCode_2DCompact.bmp" are read as
//   PDF417 from image as it is (the compact name in the compact mode). Barcode records carry confidence
//   1.0 and boxes drawn side by side from x = 10 (y 10 to 30); a PDF417 text ends, unrecorded, at its
//   first character that is no line break, not in 32 to 127 and not above 192.
// - Any other file goes to the engine of the first OCR language: the file itself, or image when
//   fromImage is set or the engine is the VORN library (which also gets secondImage, may be null).
//   singleBlock makes ABBYY read the image as one text block. After a file read the text (not the
//   records) is put into logical order when fnQuindle_SetLogicalOrder asked for it.
// The read leaves the first OCR language at 0 (ABBYY: as chosen from the allowed characters) and the
// second at 32 or 26. An exception of an engine driver is not caught here.
QUINDLE_API int fnQuindle_Analyse_File(const wchar_t* file, const wchar_t* allowed, CString& text,
                                       OCR_RES* records, CImage& image, bool fromImage, int capacity,
                                       bool singleBlock, CImage* secondImage);

// ---- Right-to-left text

// Turns a right-to-left text given in visual order into logical order, in place: the reordering of the
// Unicode Bidirectional Algorithm with explicit embeddings and overrides (no isolates) and a right-to-left
// base level, over the library's own class table. Texts without a character of U+0590 to U+05FF, empty
// ones and those of 500 characters or more are left unchanged; so is everything after the first
// paragraph separator (a line feed, carriage return, U+001C to U+001E or '|'). U+0015 ends a line.
QUINDLE_API void fnQuindle_BidiVisual2Logical(wchar_t* text);
QUINDLE_API void fnQuindle_BidiVisual2Logical(CString& text);

// ---- Segments and text areas
//
// Segment boxes and areas are in glyph-scale pixels (the image over fnQuindle_GetGliphsScale). Areas of
// the table: kind 0 text, 2 the page, 3 text of a second kind; the field index is the segment index.

// Makes one segment per segment index of the table's text areas (kind 0 or 3, index below 2,048; a page
// whose only index is 0 makes one): the union of the areas' line rectangles at glyph scale, taken in by
// (2, 1) on each side, the areas' measures and the characters cut from the contour store; an index
// without characters makes no segment. With micr, the magnetic-ink line is looked for and read; when it
// reads better upside down the image, the table and the segments are turned by half a turn and rotation
// is 2 (else 0). micrText receives the line's text. Answers the number of segments.
QUINDLE_API int fnQuindle_FillSegmentsInfo(OCR_SEG_RESULTS* segments, CImage& image, bool micr,
                                           CString& micrText, int& rotation);
// Marks the segments of a magnetic-ink line near the top (upper band, the page upside down) or the bottom
// of the page, reads both bands and keeps the better: band 1 upper, 0 lower. The chosen band's segments
// are named "MICR%03d" with their index and take its text; the others lose their mark.
QUINDLE_API void fnQuindle_MarkMicRCandidates(OCR_SEG_RESULTS* segments, int count, CImage& image,
                                              CString& micrText, int& band);
// Turns the page areas' images of the table by half a turn and the text areas (kind 0 and 3) with them;
// nothing without a page area.
QUINDLE_API void fnQuindle_RotateGlyphsBy180();
// Groups the segments into candidate text areas (at most capacity), the magnetic-ink segments apart in
// one last area flagged 0x20. Answers the number of areas. Measured (AoiCollectBench, one thread, a
// shared machine): drawn pages of 500 and 2,000 segments in 0.18 and 0.47 ms.
QUINDLE_API int fnQuindle_CollectAois(OCR_SEG_RESULTS* segments, int count, RECT_AOI* areas, int capacity);
// Absorbs the areas lying inside others; answers the number kept.
QUINDLE_API int fnQuindle_CancelInternalAois(OCR_SEG_RESULTS* segments, RECT_AOI* areas, int count,
                                             int capacity);
// Joins overlapping areas of compatible colour; answers the new count.
QUINDLE_API int fnQuindle_ConnectAois(RECT_AOI* areas, int count);
// Splits areas of 4 or more members where their line spacing changes; answers the new count.
QUINDLE_API int fnQuindle_SeparateAois(RECT_AOI* areas, int count, int capacity, OCR_SEG_RESULTS* segments,
                                       int segmentCount);
QUINDLE_API int fnQuindle_SeparateAois_New(RECT_AOI* areas, int count, int capacity,
                                           OCR_SEG_RESULTS* segments, int segmentCount);
// Splits areas along the table lines of the contour store that cross them and no segment; answers the
// new count.
QUINDLE_API int fnQuindle_SeparateAois_HVLines(RECT_AOI* areas, int count, int capacity,
                                               OCR_SEG_RESULTS* segments, int segmentCount);
// Lays the segment texts (of 2 characters or more, 10 pixels tall or more) out on a character grid in
// lines (at most 2,048); answers the number of lines written.
QUINDLE_API int fnQuindle_LineRes2Text_ForMedical(OCR_SEG_RESULTS* segments, int count, CString* lines);

// ---- Multi-line text builders

// Reads the areas of the table of areas of interest, segment by segment (an area's field index is its
// segment number, its plane the pass 0 to 2; a non-zero area kind ends the table), and writes one
// record per segment into segments (the caller's, at least one per segment; records must be constructed).
// The passes of a segment are merged glyph by glyph: where they overlap, the most confident reading wins,
// and two of three passes that agree outvote the third; gaps become spaces measured in the mean glyph
// width. fromImage hands each area's field image to the engine instead of its image path. Answers the
// number of records written; a failed read counts as a pass without glyphs.
QUINDLE_API int fnQuindle_Build_MultyLineText(bool fromImage, OCR_SEG_RESULTS* segments);
// The medical-card form: the same reading and merge without the majority vote and without glyph fixes,
// and only the segment texts are written (the records' glyphs are left as they were).
QUINDLE_API int fnQuindle_Build_MultyLineText_ForMedical(bool fromImage, OCR_SEG_RESULTS* segments);

// The read-once form for medical cards: the areas of kind 2 are whole-card readings, one per pass
// (plane); their glyphs are split among the text lines (kind 0 areas, field index the line 0 to 2047,
// plane the pass) by the lines' line rectangles, lines read poorly are read again from their own images
// (a new reading replaces the old only with more non-space glyphs), and the passes of each line are
// merged into one record with its text and glyphs (boxes divided by the glyph scale, and halved when the
// medical image was zoomed). Lines without glyphs in any pass get no record. Answers the records written.
QUINDLE_API int fnQuindle_Build_MultyLineText_ForMedical_Once(bool fromImage, OCR_SEG_RESULTS* segments);
// The invoice form: one split and one merge whatever the engine; lines that every pass left empty are
// read again from their own images.
QUINDLE_API int fnQuindle_Build_MultyLineText_ForInvoice_Once(bool fromImage, OCR_SEG_RESULTS* segments);
// The business-card form within one region (inclusive, image pixels over the glyph scale): the text
// lines (kind 0 or 3) lying inside the region widened by 4 take part; each pass's reading area (kind 2,
// field index below 3) is cut to the region (doubled at glyph scale 2), cleaned, written as
// "<band path less its last 12 characters>R%2d_B%1d.bmp" with the call index and pass, and read once;
// an image with fewer than 30 dark pixels reads nothing. Call index 0 resets the OCR time and writes the
// first reading area's image to its path again. A region without width or height answers 0.
QUINDLE_API int fnQuindle_Build_MultyLineText_ForBusiness_AOIs(bool fromImage, RECT region, int call,
                                                               OCR_SEG_RESULTS* segments);
// The bank-check form: kind 0 lines only, the region always doubled, no cleaning, no narrow-space pass.
QUINDLE_API int fnQuindle_Build_MultyLineText_ForChecks_AOIs(bool fromImage, RECT region, int call,
                                                             OCR_SEG_RESULTS* segments);

// ---- Whole documents

// Reads the text areas of the table of areas of interest (kind 0 up to the first other kind, with an
// image path and a field name) with one OCR run per OCR language (byte 4 of an area's parameter block):
// the field images of a language are pasted one under the other into a page (right-aligned for Hebrew,
// areas with mask bit 0x1000 after the others; namesake fields merged into one image first), written to
// "<working folder>Merge_<language>.Bmp" (".tif", 1 bit, for Ligature OCR) and read once with the
// characters of all their character sets; each field then takes the characters of its band. Writes one
// segment per field from segments[0] and answers their number; OCR language 0 is selected at the end.
QUINDLE_API int fnQuindle_MergeGliphsByLanguage(OCR_SEG_RESULTS* segments);

// Reads a business card from an image file: locates its text lines, reads them with the business-card
// area builder over (0, 0)-(2048, 2048) and copies each line's text into lines (room for 2,048). flag goes
// to the locator's options and is the builder's image flag. Answers the number of lines; any exception
// is traced as "Exeption on fnQuindle_DoFull_BusinessCards_Analysis!!!!\n" and gives 0.
QUINDLE_API int fnQuindle_DoFull_BusinessCards_Analysis(wchar_t* file, CString lines[], bool flag);
// Reads a whole A4 page (8 or 24 bits; a 24-bit page is made grey in place) with the engine of OCR
// language 0: the page is stretched, binarised to 10 and 248 against a level map from its edges, written
// to "<working folder>\A4page.bmp" and read as one field with the printable ASCII characters less space,
// '`', '|' and '~' (and the Hebrew letters for ABBYY). rotation receives the quarter turns the engine
// found the page rotated by (ABBYY only), and the page is turned upright in place. Answers the number of
// characters or a driver's negative code; 0 for an empty page, another depth or no records.
QUINDLE_API int fnOCR_OCR_A4(CImage& page, CString& text, OCR_RES* records, int& rotation, int capacity);
