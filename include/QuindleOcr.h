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

// The engine type last selected (0 none; 1 and 2 TOCR, 3 ABBYY, 4 RTK, 5 Ligature, 6 Tesseract, 7 the
// VORN library).
QUINDLE_API int fnQuindle_GetOcrType();
// Makes lang (0 to 31, 32 none) the first OCR language, which decides the engine of the next reads.
QUINDLE_API void fnQuindle_SelectOcrLanguage(int lang);
// Sets OCR language number index (0 or 1) to lang; another index changes nothing.
QUINDLE_API void fnQuindle_SelectOcrLanguage(int lang, int index);
// Sets the document language (26 Hebrew selects the Hebrew rotation bank).
QUINDLE_API void fnQuindle_SelectDocLanguage(int lang);
