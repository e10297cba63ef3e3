// The PDF417 decoder object of the contour-store reader: the symbol state that the locator, the codeword
// reader, the parameter check, the error correction and the text decoder leave in it, the host's two
// PDF417 options, and the codeword knowledge: the standard's pattern tables sorted for lookup by pattern
// and by edge-distance sequence, and the decoders that turn one codeword's element widths into its value.
#pragma once

#include "BarcodeRecords.h"
#include "CSafeArray.h"

#include "WinTypes.h"

class CImage;

constexpr int kPdf417Clusters = 3;    // clusters 0, 3 and 6, one block each
constexpr int kPdf417Codewords = 929; // codewords per cluster
constexpr int kPdf417Modules = 17;    // modules per codeword: four bars and four spaces of 1 to 6

// The standard's patterns, cluster 0 first: bit 16 is the first module, bars are 1.
extern const UINT32 g_Pdf417CodewordPatterns[kPdf417Clusters][kPdf417Codewords];

// One run of similar grey between two vertical edges on an image row; the guard-pattern templates use
// the record with only the width filled.
struct SCAN_RUN {
    INT32 cls;   // first the run's grey sum, then its mean, then 1 light / 0 dark once classified
    INT32 x;     // the run's first pixel
    float width; // pixels
    INT32 state; // 2 once the run is closed
};

class CPdf417 {
public:
    // Sizes every array (CSafeArray::init, which throws CSafeArrayErrorT when memory is short) and builds
    // the lookup tables.
    CPdf417();
    virtual ~CPdf417();
    CPdf417(const CPdf417&) = delete;
    CPdf417& operator=(const CPdf417&) = delete;

    // The byte written instead of a zero byte in byte-compacted text.
    void SetNullReplace(char c) { m_cNullReplace = static_cast<BYTE>(c); }

    // Decodes eight element widths w1..w8 (modules, first bar first) into cell: the packed widths, the
    // cluster (w1 - w3 + w5 - w7) mod 9, the pattern and the codeword. The cell is invalid when
    // expectedCluster (0, 3 or 6) differs from the cluster, or, with no expected cluster (negative), when
    // the cluster is not 0, 3 or 6, or when the pattern is none of the cluster's. Returns !invalid.
    bool Decode_By_Widths(BARCODE_CW_ITEM* cell, const int* widths, int expectedCluster);
    // The same from the seven sums of adjacent element widths e1..e7 (the edge distances); the cluster
    // is (e1 - e2 + e5 - e6) mod 9.
    bool Decode_By_tSeq(BARCODE_CW_ITEM* cell, const int* edgeDistances, int expectedCluster);

    // The codeword of a pattern or of a packed edge-distance sequence within cluster 0, 3 or 6; -1 when
    // the cluster or the pattern is not in the table.
    static int Pattern_To_Codeword(UINT32 pattern, int cluster);
    static int tSeq_To_Codeword(UINT32 sequence, int cluster);
    // The 17-module pattern of eight packed widths (first bar in the top nibble). Widths that add up to
    // more than 32 modules keep only the modules that fit in 32 bits.
    static UINT32 Widths_To_Pattern(UINT32 packedWidths);
    // The packed edge-distance sequence of a pattern: the seven sums of adjacent runs, read from bit 16
    // down, the first in bits 24 to 27.
    static UINT32 Pattern_To_tSeq(UINT32 pattern);

    // The codeword cells of a grid (rows x columns, row indicators included) in reading order: row by
    // row from the top, left to right over the data columns; a reversed symbol from the bottom row and
    // right to left. A compact symbol has no right-hand indicator column. Null cells are kept as null.
    // Writes at most capacity cells and returns the number the walk holds.
    int Reading_Order_Cells(int rows, int columns, CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid,
                            BARCODE_CW_ITEM** cells, int capacity) const;

    // ---- Text decoding (Pdf417TextDecode.cpp) -------------------------------------------------------
    // Decodes the data codewords of a read grid into m_Text: text, byte and numeric compaction and ECI
    // escapes, closed by CR, LF and NUL. The text keeps to its 4096 entries; a length descriptor below 1
    // or beyond the grid decodes nothing.
    void Decode_Text(int rows, int columns, CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid);
    // The same from a codeword list whose first entry is the length descriptor.
    void Decode_Codewords(const INT32* codewords, int count);
    // One value (0 to 29) of a text codeword through the sub-mode tables; ignored once the text holds
    // 4095 characters.
    void Text_Value(int value);
    static void Split_Text_Codeword(int codeword, int& high, int& low) {
        high = codeword / 30;
        low = codeword % 30;
    }
    // Each returns the number of codewords it used from the count given.
    int Byte_Compaction(const INT32* codewords, int count, int mode);
    int Numeric_Compaction(const INT32* codewords, int count);
    int ECI_Escape(const INT32* codewords, int count);
    // Drops trailing CR, LF, blanks and NULs from the text, copies at most length characters (no
    // terminator) into buffer and sets length to the number copied.
    void Get_Result_Text(wchar_t* buffer, int& length);

    // ---- Guard patterns (Pdf417GuardPatterns.cpp) ---------------------------------------------------
    // The runs of a binarised scan line of count bytes: a new run wherever a byte differs from the one
    // before, classes alternating from 1 (light) when the first byte is 128 or more, else 0 (dark).
    void InitLineRuns(const BYTE* bytes, int count);
    // Joins runs of similar grey (the cls field holds the mean grey on entry) and, with 30 runs or
    // more left, classifies them light (1), dark (0) or unknown (2) into cls and state.
    void Classify_Runs(int& count);
    // The guard-pattern test of the current runs: the forward start on the left and stop on the
    // right, else the reversed ones, and with compact enabled and allowed a start alone. Sets the
    // found, reversed, compact, one-side and merge flags and the guards' x and widths; answers true
    // for both guards of one orientation, a compact symbol, or a single guard (one side only).
    bool IsIt_Pdf(bool allowCompact);
    // A template of n elements (modules) matched on the left half of the runs (sets m_iStartX and
    // m_fStartWidth) or, from the last run inwards, on the right half (m_iStopX, m_fStopWidth).
    bool Find_Start_Pattern(const int* pattern, int n);
    bool Find_Stop_Pattern(const int* pattern, int n);
    // Rounds n element widths (modules, scaled to the template) into rounded, first moving width
    // from the neighbours of the thin parity into its elements; returns the rounded total.
    static int Fit_Pattern_Widths(float* widths, int n, const int* pattern, int* rounded);
    // The missing right (left, upside down) guard of a compact symbol: its first unusually wide bar.
    void Compact_Right_Edge();

    // ---- Location by guard patterns (Pdf417Locate.cpp) ----------------------------------------------
    // Locates a symbol in an 8-bit grey image from the guard patterns of its rows; vectors holds the
    // chain codes of the image's contours (129 left, 130 right, 131 up, 132 down, 135 to 138 the
    // diagonals, 0 elsewhere), as CContours::Draw_HV_vects_OnImage draws them. Returns 1 when a
    // symbol was located (bounds, corners, skew, guard geometry and reversed flag set), 0 when not,
    // -1 when too few rows agreed and more than 50 rows showed a single guard. Compact symbols are
    // never located here.
    int Locate_By_Patterns(CImage& grey, CImage& vectors);
    // The four corners: top-left x, y, bottom-left x, y, top-right x, y, bottom-right x, y.
    void Get_Corners(int* corners) const;
    // Left, top, right and bottom bound, each rounded.
    void Get_Bounding_Rect(int& left, int& top, int& right, int& bottom) const;
    // Horizontal-step counts of the image rows along rows of slope skew through the band (x from
    // bandLeft to bandRight, y from bandTop to bandBottom, each row counted at x = bandRight), with
    // the leftmost and rightmost x of each row's steps and the rows' raw peaks.
    void Build_Skew_Histograms(const CImage& vectors, float skew, int bandLeft, int bandTop, int bandRight,
                               int bandBottom);
    // Every element but the first two and the last two becomes the integer mean of the five around it.
    static void Smooth5(INT32* values, int n);
    // The summed strength of the sharp row peaks between bandTop and bandBottom.
    int Rows_Peaks_Score(int bandTop, int bandBottom) const;
    // The first and the last strong row boundary of the band under the skew.
    void Find_Top_Bottom_Rows(const CImage& grey, float skew, int bandLeft, int bandTop, int bandRight,
                              int bandBottom, int& top, int& bottom);

    // ---- Codeword reading along rows (Pdf417RowReading.cpp) -----------------------------------------
    // The runs of one scan line (bit mask of the Morse array, m_iMorseWidth columns) of one cell, dark
    // first: from the rising edge nearest leftX (within leftX - 9 to leftX + 10) rightwards until
    // rightX + 10, or, mirrored, from the falling edge nearest rightX leftwards; at most 16 runs.
    void Runs_From_Mors_Left(const UINT32* morse, int leftX, int rightX, UINT32 mask, int& count,
                             int* widths) const;
    void Runs_From_Mors_Right(const UINT32* morse, int leftX, int rightX, UINT32 mask, int& count,
                              int* widths) const;
    // One cell read on the row's scan lines, the lines voting; the first pass measures widths as they
    // are (and infers the row's cluster from the row read before), gathering width statistics of the
    // valid cells. Returns the codeword or -1.
    int Read_Codeword(const UINT32* morse, int lines, int leftX, int rightX, int row, BARCODE_CW_ITEM* cell);
    // The second pass: widths rounded against the first pass's statistics, one-module variants of
    // lines that decode to nothing, the winner added to the cell's candidates. Returns it or -1.
    int Read_Codeword_Calibrated(const UINT32* morse, int lines, int leftX, int rightX, int row,
                                 BARCODE_CW_ITEM* cell);
    // Sets the row's cluster to the one that most of its read cells show, when it outvotes both others
    // and columns / 3; false leaves the row undecided.
    bool Vote_Row_Cluster(int row, int columns, CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid);
    void Reset_Row_Clusters(int rows);
    // The width statistics' sums turned into means (once per reading, before the second pass).
    void Width_Statistics_To_Means();
    // A measured width (modules) rounded to the nearer of the two nominal widths whose means enclose
    // it; 6 when none do, never 0.
    static int Nominal_Width(float measured, const float* means);

    // ---- Symbol parameters (Pdf417Params.cpp) -------------------------------------------------------
    // Votes the row indicators of the grid (rows x columns, indicators included) for the symbol's rows,
    // error-correction level and data columns; sets m_iRows, m_iColumns, m_iEcLevel, m_iEcCount,
    // m_iDataCount and the row clusters, and inserts up to three empty rows that the image analysis
    // missed. Answers 0 when the parameters agree with the grid, 1 when the votes are too weak or too
    // many rows disagree with their clusters (level 9 included), 3 when the indicators contradict the
    // grid. The first-row index is not used.
    int Check_BarCode_Params(int& rows, int& columns, int firstRow,
                             CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid);

    // ---- Error detection and correction (Pdf417ErrorCorrection.cpp) ------------------------------
    // Selects the generator coefficients of the current level (0 to 8); another level keeps the table.
    void Select_EC_Coefficients();
    // Codewords between the grid (m_iRows x m_iColumns) and the decoder, in reading order: the first
    // m_iDataCount are the data codewords (descriptor included), the next m_iEcCount the read EC ones.
    void Copy_Codewords_In(CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid);
    void Copy_Codewords_Out(CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid);
    // Re-encodes the data codewords and compares the computed EC codewords with the read ones; passes
    // when at most m_iEcCount / 8 known read ones differ. Traces the outcome when asked.
    bool Check_EC(bool trace);
    // Searches the candidate codewords of the data cells (at most 2000 combinations).
    bool Try_Candidates();
    // Searches values for one or two unread data codewords that make the check pass.
    bool Solve_Erasures();
    // For each chosen EC position, the change of its computed codeword since m_SavedEc, mod 929.
    void EC_Differences(const int* positions, int count, int* output) const;
    // Reed-Solomon correction of the grid's data columns, errors and then erasures (unread cells). Both
    // answer true only when the corrected codewords leave no syndrome.
    bool CorrectErrors(int rows, int columns, CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid);
    bool CorrectErasures(int rows, int columns, CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>& grid);

    CSafeArray<SCAN_RUN> m_ScanRuns; // 1000: the runs of the image row being examined
    CSafeArray<UINT16> m_Text;       // 4096: decoded text, wide characters
    INT32 m_iTextLen = 0;            // characters of the text, closing CR, LF and NUL included
    INT32 m_iRunCount = 0;           // runs of the current image row
    BYTE m_bStartFound = 0;          // left-hand guard matched on the current row
    BYTE m_bStopFound = 0;           // right-hand guard matched on the current row
    BYTE m_bOneSideOnly = 0;         // only one guard found on the row, and the symbol is not compact
    BYTE m_bReversed = 0;            // read right to left and bottom to top (upside down)
    INT32 m_iScanRow = 0;            // image row of the last row with both guards
    INT32 m_iStartX = 0;             // first run of the left-hand guard
    float m_fStartWidth = 0;         // pixels
    INT32 m_iStopX = 0;              // first run of the right-hand guard
    float m_fStopWidth = 0;          // pixels
    float m_fLeftBound = 0;          // smallest start x over the rows that agree
    float m_fRightBound = 0;         // largest stop x over those rows
    float m_fTopBound = 0, m_fBottomBound = 0;
    // Side-edge slope of the located symbol, pixels right per pixel down; its rows run at -m_fSkew
    // pixels down per pixel right.
    float m_fSkew = 0;
    INT32 m_Corners[8] = {};           // x, y of top-left, bottom-left, top-right, bottom-right
    CSafeArray<INT32> m_RowClusters;   // 100: cluster 0, 3 or 6 of each symbol row, -1 unknown
    INT32 m_iRows = 0, m_iColumns = 0; // row indicators included in the columns
    INT32 m_iEcLevel = -1;             // 0 to 8, -1 unknown
    // The rows and data columns the row indicators voted for in the last parameter check, 0 when the
    // votes were too weak to name them.
    INT32 m_iVotedRows = 0, m_iVotedDataColumns = 0;
    CSafeArray<BARCODE_CW_ITEM*> m_DataCells; // 1024: the cell behind each data codeword
    INT32 m_iDataCount = 0;                   // the symbol length descriptor
    CSafeArray<INT32> m_DataCodewords;        // 1024, -1 unread
    INT32 m_iEcCount = 0;                     // 2^(level + 1)
    CSafeArray<INT32> m_ReadEc;               // 1024, -1 unread
    CSafeArray<INT32> m_ComputedEc;           // 1024
    CSafeArray<INT32> m_SavedEc;              // 1024: the computed ones kept for the erasure search
    // Measured widths by nominal width (index 1 to 6), in modules: sums and counts, spaces then bars.
    float m_SpaceWidthSum[kPdf417Modules] = {};
    INT32 m_SpaceWidthCount[kPdf417Modules] = {};
    float m_BarWidthSum[kPdf417Modules] = {};
    INT32 m_BarWidthCount[kPdf417Modules] = {};
    BYTE m_bEcCheck = 0;                // outcome of the last error-correction check
    INT32* m_pEcCoefficients = nullptr; // generator coefficients of the current level
    INT32 m_iEcCoefficientCount = 0;
    INT32 m_iRowPeakCount = 0;
    // Work arrays of one location run: column histogram (image width long), row counts, row grey means,
    // leftmost and rightmost x per row, row peaks (image height long each).
    INT32* m_pColumnHisto = nullptr;
    INT32* m_pRowCounts = nullptr;
    INT32* m_pRowGreyMeans = nullptr;
    INT32* m_pRowLeftX = nullptr;
    INT32* m_pRowRightX = nullptr;
    INT32* m_pRowPeaks = nullptr;
    INT32 m_iWorkRows = 0;     // rows of the work arrays (the image height)
    INT32 m_iMorseWidth = 0;   // columns of the Morse array of the row being read
    BYTE m_bWidthMeans = 0;    // the width statistics hold means (second pass), not sums
    BYTE m_bPatternMerged = 0; // a guard matched only after joining two runs
    BYTE m_bStartMerged = 0, m_bStopMerged = 0;
    BYTE m_bCompactEnabled = 0; // host option: compact PDF417 may be accepted
    BYTE m_cNullReplace = 10;   // written instead of a zero byte in byte compaction
    BYTE m_bCompact = 0;        // the symbol being read has no right row indicator
    INT32 m_iEci = 0;           // the last ECI number seen; kept from symbol to symbol
    INT32 m_iTextMode = 0;      // decoding state: 0 text, 1 numeric
    INT32 m_iSubMode = 0;       // text sub-mode (Pdf417TextDecode.cpp)
    INT32 m_iSavedSubMode = 0;  // the sub-mode a shift returns to

    // Run masks indexed by run length: 0, 1, 3, ... 127.
    static const UINT32 s_NibbleMasks[8];

private:
    static void Build_tSeq_Table();
    // One guard template matched from run `first`: the anchor (the wide element) optionally joined with
    // the light run after it, one further join allowed at the first failing element.
    bool Match_Guard_At(const int* pattern, int n, int first, bool joinAnchor, float& x, float& width,
                        bool& merged);
    bool Find_Guard(const int* pattern, int n, bool onRight, float& x, float& width, bool& merged);
    // The runs of scan line `line` of a cell, from the side where the symbol's codewords begin.
    int Line_Runs(const UINT32* morse, int leftX, int rightX, int line, int* widths) const;
    static void Sort_CW_Tables();
};

// The process-wide decoder, alive from load to unload.
extern CPdf417 g_Pdf417;
