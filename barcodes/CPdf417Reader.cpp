// The scan-line PDF417 reader object, its element-width table and its decode entry.
#include "barcodes/CPdf417Reader.h"

#include "CBarCode1D.h"
#include "CContours.h"
#include "barcodes/CPdf417.h"

#include "Trace.h"

#include <algorithm>
#include <exception>

BYTE g_Pdf417Widths[3][929][8];

CPdf417Reader::CPdf417Reader(const CImage& plane, int index, const BarcodeRect* rect)
    : m_Image(plane), m_iCandidate(index), m_pRect(rect), m_Grid(size_t(kReaderGridRows) * kReaderGridSlots),
      m_ComputedEc(512, 0) {
    m_Text.m_iNullReplace = 10;
    if (rect) {
        m_bVertical = rect->vertical ? 1 : 0;
        if (rect->candidate2D >= 0)
            m_iCandidate = rect->candidate2D;
    }
    // The flip and the codeword width come from the geometry at the caller's index.
    const int g = std::clamp(index, 0, 9);
    m_bUpsideDown = mainContours.barAreaReversed[g] ? 1 : 0;
    m_fCwWidth = mainContours.barAreaCwWidth[g];
}

// Walks each 17-bit pattern from bit 0, its last module, so the elements fill from index 7 down to
// 0. A pattern ending in binary 1000 stores 3 in element 7 and then starts counting the bar of
// element 6.
void CPdf417Reader::ExpandWidthTable() {
    for (int t = 0; t < 3; ++t)
        for (int v = 0; v < 929; ++v) {
            UINT32 p = g_Pdf417CodewordPatterns[t][v];
            int element = 7, run = 0;
            UINT32 bit = p & 1;
            for (int b = 0; b < 17; ++b, p >>= 1) {
                if ((p & 1) != bit) {
                    if (element >= 0)
                        g_Pdf417Widths[t][v][element--] = BYTE(run);
                    run = 0;
                    bit = p & 1;
                }
                ++run;
            }
            // The loop stores a run only when the next bit differs, so the first bar, which ends
            // at bit 16, is still pending here.
            if (element >= 0)
                g_Pdf417Widths[t][v][element] = BYTE(run);
        }
}

// The row must stay below 90 and the column below 30: column 30 would land on slot 0 of the next
// row.
PDF417_CW_CANDIDATES& CPdf417Reader::Cell(int row, int column) {
    auto& slot = m_Grid[size_t(row) * kReaderGridSlots + size_t(column)];
    if (!slot)
        slot = std::make_unique<PDF417_CW_CANDIDATES>();
    return *slot;
}

// Replaces the symbol's cells with empty ones, so pointers gathered earlier by ListCodewords
// dangle until it runs again.
void CPdf417Reader::SetStructure(int rows, int columns, int level) {
    m_iRows = std::clamp(rows, 0, kReaderGridRows);
    m_iCols = std::clamp(columns, 0, kReaderGridSlots + 2);
    m_iErrLvl = level;
    // This is 2^(level + 1): level 0 gives 2 and level 8 gives 512, the size of m_ComputedEc.
    m_iEcCount = level >= 0 && level <= 8 ? 2 << level : 0;
    m_RowClusters.assign(size_t(m_iRows), 0);
    for (int r = 0; r < m_iRows; ++r) {
        // Holds the table index 0 to 2, not the cluster number: row 4 gets 1, which stands for
        // cluster 3.
        m_RowClusters[size_t(r)] = r % 3;
        for (int c = 0; c < DataColumns(); ++c)
            m_Grid[size_t(r) * kReaderGridSlots + size_t(c)] = std::make_unique<PDF417_CW_CANDIDATES>();
    }
}

// Needs m_iDataCount and m_iEcCount set first. The entries point into the cells, so writing
// through them changes the grid; cells beyond both counts are left out.
void CPdf417Reader::ListCodewords() {
    m_Data.clear();
    m_Ec.clear();
    const int W = DataColumns();
    for (int r = 0; r < m_iRows; ++r)
        for (int c = 0; c < W; ++c) {
            UINT16* first = &Cell(r, c).codewords[0];
            if (int(m_Data.size()) < m_iDataCount)
                m_Data.push_back(first);
            else if (int(m_Ec.size()) < m_iEcCount)
                m_Ec.push_back(first);
        }
}

// An exception returns false and leaves flags as the caller set it.
bool CPdf417Reader::Decode(int& flags) {
    ExpandWidthTable();
    try {
        if (!GetStructFromLines()) {
            flags = 4;
            Trace("Pdf417: failed to read the barcodes structure\n");
            return false;
        }
        if (TableRead()) {
            flags = 1;
            return true;
        }
        Trace("Pdf417: too many errors\n");
        flags = m_iErrLvl >= 0 && m_iErrLvl <= 8 ? 8 : 4;
        return false;
    } catch (...) {
        Trace("Barcode process: undetected crash\n");
        return false;
    }
}
