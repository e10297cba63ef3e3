// The scan-line PDF417 reader: one object per 8-bit image plane. It resamples the symbol that the crop
// detection located into straight scan lines, finds its rows and columns, matches every codeword cell
// against the three codeword tables, checks and corrects the codewords with Reed-Solomon over GF(929)
// and decodes the text. Object and width table in CPdf417Reader.cpp, the correction in
// CPdf417Reader_Correct.cpp, the table read in CPdf417Reader_Table.cpp, the structure in
// CPdf417Reader_Struct*.cpp.
#pragma once

#include "barcodes/CPolynomialFiniteField.h"
#include "barcodes/Pdf417Compaction.h"

#include "CImage.h"
#include "CString.h"
#include "WinTypes.h"

#include <memory>
#include <vector>

struct BarcodeRect;

// The element widths in modules of every codeword: cluster table (0, 1, 2 for clusters 0, 3, 6), value,
// eight elements bar first.
extern BYTE g_Pdf417Widths[3][929][8];

constexpr UINT16 kNoCodeword = 0xFFFF;
constexpr float kNoScore = 1000.0f;
constexpr int kReaderGridRows = 90;
// Thirty data columns is the largest PDF417 symbol, so every grid row holds a whole symbol row.
constexpr int kReaderGridSlots = 30;

// One codeword cell: its measured element edges and its ranked candidate values.
struct PDF417_CW_CANDIDATES {
    float edges[9] = {};                                                        // pixels along the row
    UINT16 codewords[4] = {kNoCodeword, kNoCodeword, kNoCodeword, kNoCodeword}; // best first
    BYTE clusters[4] = {};
    float scores[4] = {kNoScore, kNoScore, kNoScore, kNoScore}; // ascending, smaller is better
    BYTE valid = 1;                                             // false when the edges could not be measured
};

// Chooses the eight element edges of a codeword cell among lobeCount (at least 9) alternating lobes of
// its derivative profile, bar end first. levels holds lobeCount + 1 grey levels: the first bar's, then the
// level that each lobe leads into (light after a bar end, dark after a bar start), so step k, from
// levels[k] to levels[k + 1], is lobe k's edge and rises for even k. chosen receives the lobe indices of
// the eight edges in order; false when fewer than four bar starts exist.
bool SelectBarEdges(const int* levels, int* chosen, int lobeCount);

class CPdf417Reader {
public:
    // Copies the plane; rect, when given, is the crop detection's rectangle whose origin is subtracted
    // from the candidate geometry, whose vertical flag swaps x and y and whose 2D number, when 0 or more,
    // selects the candidate geometry instead of index.
    CPdf417Reader(const CImage& plane, int index, const BarcodeRect* rect);
    CPdf417Reader(const CPdf417Reader&) = delete;
    CPdf417Reader& operator=(const CPdf417Reader&) = delete;

    // Decodes the symbol. flags: 1 decoded and verified, 4 the structure could not be read, 8 read but
    // not verified or corrected (the text then holds what the uncorrected codewords give).
    bool Decode(int& flags);

    static void ExpandWidthTable();

    // Structure (CPdf417Reader_Struct*.cpp).
    bool GetStructFromLines();

    // Codeword matching and table read (CPdf417Reader_Table.cpp).
    UINT16 CodeToWord(PDF417_CW_CANDIDATES& cell, INT16 cluster, UINT32 mode) const;
    bool TableRead();

    // Reed-Solomon (CPdf417Reader_Correct.cpp).
    bool Calc_ECD_CW();
    void ComputeSyndromes(UINT32* out) const;
    bool FindErrorLocator(const CPolynomialFiniteField& S, int& nErrors, int n,
                          CPolynomialFiniteField& lambda) const;
    static void SumSubsetProducts(int start, int n, const UINT32* locators, int k, UINT32 product,
                                  UINT32& accumulator);
    void ComputeErrorValues(int e, const CPolynomialFiniteField& S, const CPolynomialFiniteField& lambda,
                            const UINT32* rootsAndLocators, CPolynomialFiniteField& values) const;
    bool CorrectErasures();
    bool CorrectErrors();

    // The grid cell of a symbol row and data column, made when missing.
    PDF417_CW_CANDIDATES& Cell(int row, int column);
    // Sets rows, columns (row indicators included) and level, and makes the grid cells of the symbol.
    void SetStructure(int rows, int columns, int level);
    // Fills the data and EC lists from the grid in reading order (n_D data entries, then n_E).
    void ListCodewords();

    CImage m_Image;
    INT32 m_iCandidate = 0;
    BYTE m_bVertical = 0;
    BYTE m_bUpsideDown = 0;
    INT32 m_iRows = 0;
    INT32 m_iCols = 0; // row indicators included
    INT32 m_iErrLvl = 0;
    INT32 m_iDataCount = 0; // n_D, the length descriptor included
    INT32 m_iEcCount = 0;   // n_E
    const BarcodeRect* m_pRect = nullptr;
    float m_fCwWidth = 0;                                      // pixels per codeword (17 modules)
    std::vector<std::unique_ptr<PDF417_CW_CANDIDATES>> m_Grid; // kReaderGridRows x kReaderGridSlots
    std::vector<INT32> m_RowClusters;
    std::vector<UINT32> m_ComputedEc; // 512
    std::vector<UINT16*> m_Data;      // first candidates of the data cells
    std::vector<UINT16*> m_Ec;        // and of the EC cells
    Pdf417TextDecoder m_Text;         // text, compaction state and NUL replacement

    int DataColumns() const { return m_iCols - 2; }
};
