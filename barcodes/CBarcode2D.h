// The PDF417 scan-line detector: image rows of a symbol region cut into bar and space elements at the
// marked edges, the lines that hold the start and stop patterns, and the row-count estimate voted from
// their row-indicator codewords (CPdf417_2).
#pragma once

#include "CString.h"
#include "WinTypes.h"

#include <memory>
#include <vector>

class CImage;
class CContours;
class CPdf417_2;

// One bar or space of a scan line.
struct BAR_ELEMENT {
    float grey;  // mean grey
    float start; // first pixel along the line
    float width; // pixels
};

// One accepted scan line.
struct SCAN_LINE_REC {
    float leftEdge = 0, rightEdge = 0; // where the data (row indicators included) begins and ends
    BYTE mirrored = 0;                 // the symbol was found right to left
    std::vector<BAR_ELEMENT> elements;
    int count = 0;
    int row = 0;
    // First elements of the row-indicator codewords next to the image's left and right patterns; -1
    // when that side has no pattern (the stop of a compact symbol).
    int leftIndicator = -1, rightIndicator = -1;
};

class CBarcode2D {
public:
    // Element capacity K = width / 5 per line; lineCapacity scan-line records at most.
    CBarcode2D(int width, int lineCapacity);
    virtual ~CBarcode2D();
    CBarcode2D(const CBarcode2D&) = delete;
    CBarcode2D& operator=(const CBarcode2D&) = delete;

    // Scans every second row of the region (clamped to the image) along slope (rows per column); with
    // 40 accepted lines or more a new CPdf417_2 votes the row indicators. True when the vote ran.
    // Refused (false) for a region reaching below row 2000 or a capacity above 1000 elements.
    bool EstimateStructure(CImage* grey, CImage* marks, CContours* store, int left, int top, int right,
                           int bottom, float slope);
    // The estimated symbol rows; 0 when none was estimated (it may be 0 or less when votes lacked).
    int GetRowsNumber() const;

    // Tests the first n elements of elements (n = the runs of pattern, read from the lowest bit) against
    // the pattern, forward or reversed; firstColour 0 wants the first element darker than the second.
    // expectedWidth above 0 bounds the summed width to 0.9 to 1.1 of it. The error is the smaller of the
    // largest per-element module errors measured with the scale of the element's parity and with the
    // scale of the whole pattern.
    static bool TestPattern(const BAR_ELEMENT* elements, UINT32 pattern, int firstColour, float& error,
                            bool reversed, float expectedWidth);
    // The same test against a pattern already split into its n module counts (PatternModules): the
    // row-indicator vote tests every band against each of the 2787 codeword patterns.
    static bool TestModules(const BAR_ELEMENT* elements, const int* modules, int n, int firstColour,
                            float& error, bool reversed, float expectedWidth);
    // The module counts of a pattern bit string's runs, first run (highest bits) first, at most capacity
    // of them written; returns the number of runs.
    static int PatternModules(UINT32 pattern, int* modules, int capacity);
    // The number of runs of a pattern bit string.
    static int PatternRuns(UINT32 pattern);

    // Scans the region; the number of accepted lines, -1 when the scan was abandoned.
    int ScanLines(int left, int top, int right, int bottom);
    // Start and stop patterns on the current elements; true when the line is accepted.
    bool FindStartStop();

    static constexpr UINT32 kStartPattern = 130728; // 11111111010101000: 8, 1, 1, 1, 1, 1, 1, 3
    static constexpr UINT32 kStopPattern = 260649;  // 111111101000101001: 7, 1, 1, 3, 1, 1, 1, 2, 1
    static constexpr int kMinElements = 40;
    static constexpr int kMinLines = 40;

    int m_iState = -1; // 0 once a line was accepted
    CString m_sName;
    CContours* m_pContours = nullptr;
    CImage* m_pGrey = nullptr;
    CImage* m_pMarks = nullptr;
    std::vector<BAR_ELEMENT> m_Elements;
    std::vector<SCAN_LINE_REC> m_Lines;
    int m_iLineCapacity = 0;
    std::unique_ptr<CPdf417_2> m_pEstimate;
    int m_iCount = 0;    // elements of the current line
    int m_iCapacity = 0; // K
    float m_fStartEdge = 0, m_fStartWidth = 0;
    float m_fStopEdge = 0, m_fStopWidth = 0;
    int m_iAfterStart = -1;     // element that follows the start pattern
    int m_iRightIndicator = -1; // first element of the right row indicator
    BYTE m_bMirrored = 0;
    float m_fSlope = 0;
    BYTE m_bCompact = 0; // no stop pattern is required
};

// Row indicators of the accepted lines voted into the symbol's rows, data columns and level.
class CPdf417_2 {
public:
    explicit CPdf417_2(CBarcode2D* owner);
    virtual ~CPdf417_2() = default;

    void Estimate();

    static constexpr int kMaxBands = 270;
    static constexpr float kBandTolerancePx = 7.0f;

    CBarcode2D* m_pOwner;
    int m_iLines = 0;
    BYTE m_bMirrored = 0;
    int m_iRows = -1, m_iColumns = -1, m_iEcLevel = -1;
    BYTE m_bRightOff = 0, m_bLeftOff = 0; // the side groups no bands
};
