// The simple font reader: every closed contour of a glyph is described by its direction function (the
// tangent angle along the contour, resampled to a sample count that grows with the contour's length) and
// the extrema of that function; the outer contour of an unknown glyph is aligned, extremum to extremum,
// with the glyphs of eight font sheets at five sizes and compared sample by sample.
#pragma once

#include "OCR_CdetectTags.h"

#include "CString.h"
#include "WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CChains;
class CContours;
class CImage;
struct SPOT_INFO;

// One extremum of a contour's direction function, in samples once rescaled.
struct OCR_FEATURE {
    float pos;    // position along the contour
    float step;   // change of direction across it, degrees
    float dir;    // direction of its normal, degrees
    int32_t type; // 0 UNDEFINED_PO, 1 DOWN_SLOPE, 2 UP_SLOPE, 3 MAXIMA_PO, 4 MINIMA_PO
};

// One closed contour of a glyph, the main (largest) contour first.
struct OCR_SEGMENT {
    uint16_t left = 0, right = 0, top = 0, bottom = 0;
    uint16_t cx = 0, cy = 0;
    uint16_t nPoints = 0;
    uint32_t area = 0;
    int16_t nSamples = 0;
    uint16_t sizeClass = 0;
    uint16_t nFeatures = 0;
    uint16_t level = 0; // 1 main contour, 2 within the line, 4 above it, 8 below it
    OCR_FEATURE features[16] = {};
    std::vector<int16_t> samples; // nSamples direction values in degrees
};

// One glyph of a font at one size class, or the work record of the glyph being read.
struct OCR_GLYPH {
    static constexpr uint16_t kEmpty = 0xFFFF;
    static constexpr int kCandidates = 8;
    uint16_t number = kEmpty; // glyph number on the sheet
    uint16_t code = 0, code2 = 0;
    uint16_t left = 0, right = 0, top = 0, bottom = 0;
    float relTop = 0, relBottom = 0, relHeight = 0, relWidth = 0; // in line heights of the sheet
    uint16_t nAbove = 0, nBelow = 0;
    uint16_t nSegments = 0; // 0 when the glyph was not built at this size
    uint16_t candCodes[kCandidates] = {};
    uint16_t candFonts[kCandidates] = {};
    float candScores[kCandidates] = {};
    std::vector<OCR_SEGMENT> segments;
};

class CSimpleOCR : public OCR_CdetectTags {
public:
    static constexpr int kFonts = 8;       // fonts in a database
    static constexpr int kFontSlots = 10;  // fonts 8 and 9 stay empty
    static constexpr int kSizeClasses = 5; // 256, 192, 128, 96 and 64 samples
    static constexpr int kMaxGlyphs = 100; // per font
    static constexpr int kMaxSegments = 10;
    static constexpr int kMaxFeatures = 16;
    static constexpr int kMaxSamples = 256;
    static constexpr int kMaxHoles = 3;
    static constexpr uint16_t kMagic = 0x51EC;
    static constexpr size_t kGlyphRecordBytes = 112;
    static constexpr size_t kSegmentRecordBytes = 296;
    // A font without an aligned glyph keeps this distance, which no similarity threshold passes.
    static constexpr int kNoDistance = 268435455;
    // The database run's identifier.
    static constexpr int kRunId = 10;

    static constexpr const wchar_t* kCharset =
        L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+/*<>";
    static constexpr int kSheetGlyphs = 68;
    static const wchar_t* const kFontSheets[kFonts];

    explicit CSimpleOCR(CContours* contours);
    ~CSimpleOCR() override;

    // ---- Database (CSimpleOCR_Database.cpp)

    void FreeFontsData();
    // 0 loaded, or already loaded with this id; -1 the file cannot be opened; -2 not a simple-OCR
    // database; -3 a font count other than 8, or a glyph, segment, sample or feature count the format
    // does not allow or the file's length does not hold. On any failure the glyph data held before stays.
    int LoadDataBase(const wchar_t* path, int id);
    // Traces "Failed to Create SimpleOCR Data base file: %s\n" and answers false when it cannot be
    // written.
    bool SaveDataBase(const wchar_t* path) const;
    // A whole file judged as LoadDataBase judges it (0, -2 or -3); glyphs and counts written only on 0.
    static int ParseDataBase(const uint8_t* data, size_t size, std::vector<OCR_GLYPH>& glyphs,
                             int counts[kFontSlots]);
    std::vector<uint8_t> SerializeDataBase() const;

    OCR_GLYPH& Glyph(int font, int sizeClass, int glyph) { return m_glyphs[index(font, sizeClass, glyph)]; }
    const OCR_GLYPH& Glyph(int font, int sizeClass, int glyph) const {
        return m_glyphs[index(font, sizeClass, glyph)];
    }

    // ---- Contour description and matching (CSimpleOCR_Match.cpp)

    // Size class of a contour of p points: with allowLarge p > 224 is 0 and p > 160 is 1; then p > 112
    // is 2, p < 81 is 4 and anything else 3.
    static int GetSizeClass(int p, bool allowLarge);
    static int SamplesOfClass(int sizeClass);
    // The direction function of p points (angles) at n samples, linearly interpolated, truncated.
    static void ResampleDirFunction(const float* angles, int p, int16_t* out, int n);
    // Direction function and features of a spot of the run's buffer into the work object; the point
    // count, 0 (features none) when the contour has fewer than 10 points.
    int CalcSegmentFeatures(SPOT_INFO* spots, int spot, CChains& chains);
    // Fills seg from the work object's last description: n samples, the features rescaled to n.
    static void DescribeSegment(const CChains& chains, int nPoints, const SPOT_INFO& s, int n, int sizeClass,
                                OCR_SEGMENT& seg);
    // Pairs the features of a (database) and b (work); false when they cannot be aligned.
    bool AlignFeatures(const OCR_SEGMENT& a, const OCR_SEGMENT& b);
    // The distance of the main segments after AlignFeatures, from the pairs it left.
    int SegmentDistance(const OCR_SEGMENT& a, const OCR_SEGMENT& b) const;
    // Candidates of the work record b against every font; the best candidate's code, 0 for none.
    int ClassifyGlyph(OCR_GLYPH& b);

    struct FeaturePair {
        float a, b; // positions in A's and B's samples
    };
    const FeaturePair* Pairs() const { return m_pairs; }
    int PairCount() const { return m_nPairs; }

    // ---- Reading (CSimpleOCR_Read.cpp)

    void ResetSpotsHoles(int buf);
    void FindSpotHoles(SPOT_INFO* spots, int nSpots, int spot);
    void FindAllSpotsHoles(int buf, int areaLimit);
    // Describes the spot (flag 0x80) into the work record and classifies it.
    void RecognizeSpot(SPOT_INFO* spots, int spot, CChains& chains);
    void DoSimpleOcr(CImage& img, bool draw, bool byChains, bool keepChains);

    // ---- Building (CSimpleOCR_Build.cpp)

    int GetMaxSpotsGroupLength(SPOT_INFO* spots, int nSpots);
    // The glyph boxes of a font sheet and its lines; the number of glyphs found.
    int LocateFontSheetChars(const CImage& sheet);
    void InitGlyphRecord(OCR_GLYPH& g, int number, wchar_t code, const SPOT_INFO& main, int nSegments);
    static int ClassifySegmentLevel(const OCR_SEGMENT& main, const OCR_SEGMENT& seg, int tolerance);
    void AddGlyphSegment(OCR_GLYPH& g, int k, SPOT_INFO* spots, int spot, int n, CChains& chains);
    void PrintSegmentFeatures(const OCR_SEGMENT& seg) const;
    // Builds every font from the sheets in "\fonts\" and writes outPath; false when nothing was built
    // or the file cannot be written.
    bool CreateDataBase(const wchar_t* outPath);

    // ---- State

    CContours* m_pContours;
    std::vector<OCR_GLYPH> m_glyphs; // font x size class x glyph
    int m_glyphCounts[kFontSlots] = {};
    struct SheetBox {
        float left, right, top, bottom;
    };
    SheetBox m_sheetBoxes[kMaxGlyphs] = {};
    int m_sheetFirstRow = 0, m_sheetLastRow = 0;
    float m_topLine = 0, m_baseLine = 0, m_lineHeight = 0;
    uint16_t m_magic = kMagic;
    int m_loadedId = -1;
    CString m_dbPath;
    SPOT_INFO* m_pSpots = nullptr;
    int m_nSpots = 0; // spots of the run's buffer, which bounds the hole links
    OCR_GLYPH* m_pWork = nullptr;
    FeaturePair m_pairs[kMaxFeatures] = {};
    int m_nPairs = 0;
    int m_runCounter = 0;

private:
    static size_t index(int font, int sizeClass, int glyph) {
        return (static_cast<size_t>(font) * kSizeClasses + sizeClass) * kMaxGlyphs + glyph;
    }
};

extern CSimpleOCR g_simpleOCR;

// The edge run of the built-in readers: Canny contours of img into buffer 0 of the contour store, at most
// 4000 spots and 1024 chains.
void SimpleOcrEdges(CImage& img);
