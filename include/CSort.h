// The spatial grid behind the contour store: a grid of square cells holding caller-chosen ids, with
// scans by rows, bands and boxes, and 64 gradient buckets scanned from the strongest down.
#pragma once

#include "QuindleExport.h"
#include "WinTypes.h"

// Thrown by value when a grid cell, row or gradient page cannot be allocated.
class QUINDLE_API CSortAllocT {};
// Thrown by value by CSort::Add_gSpot when the cell already holds cellCap - 1 ids.
class QUINDLE_API CSortBoxOverflowError {};

class CSortBoxIterator;

class QUINDLE_API CSort {
public:
    // Row table size: a grid covers at most kMaxRows << shift pixel rows.
    static constexpr int kMaxRows = 1024;
    static constexpr int kGradBuckets = 64;
    static constexpr int kGradPageEntries = 512;

    // One page of a gradient bucket; a bucket is a doubly linked list of pages.
    struct GradPage {
        INT32 count;
        UINT32 ids[kGradPageEntries];
        UINT16 xs[kGradPageEntries];
        UINT16 ys[kGradPageEntries];
        GradPage* next;
        GradPage* prev;
    };

    CSort();
    CSort(const CSort&) = delete;
    CSort& operator=(const CSort&) = delete;
    virtual ~CSort();

    // Gradient buckets: bucket min(grad >> 2, 63); GetNextGrad returns ids from bucket 63 down to 1 (bucket
    // 0, gradients 0 to 3, is never returned) and -1 when done. Throw CSortAllocT when a page cannot be had.
    void InitGradSort();
    void AddGrad(int grad, unsigned id, unsigned short x, unsigned short y);
    void StartGradScan();
    int GetNextGrad(unsigned& x, unsigned& y);
    void FreeGradSort();

    // Spot grid of cells 2^shift pixels square; a cell holds its count and up to cellCap - 1 ids. The row
    // table holds kMaxRows rows: a taller grid is cut to that many rows (traced), and points outside the
    // grid are not stored. Throws CSortAllocT when a row array cannot be had.
    void InitSpotsSort(int width, int height, int shift, int cellCap);
    // Stores id in the cell of (x, y) and returns the cell's new count; 0 for a point outside the grid.
    // Throws CSortBoxOverflowError (nothing stored) when the cell is full, CSortAllocT when a new cell
    // cannot be had.
    int Add_gSpot(unsigned id, int x, int y);
    // Counts a point in its cell (density grid: cells hold counts, not ids).
    void Add_gCount(int x, int y);
    void FreeSpotsSort();

    // Whole-grid scan: direction 0 from the last row to the first, 1 from the first to the last; columns
    // left to right. GetNextSpot returns -1 (all bits set) at the end.
    void StartSpotsScan(int direction);
    unsigned GetNextSpot();

    // Box scans over the cells covering a rectangle of pixels (x1 < 0 reaches the last column). Modes 0 and
    // 1 walk row by row (0 from the bottom row up, 1 from the top down), 2 and 3 column by column (2 left to
    // right, 3 right to left); order picks the direction of the minor walk. Other modes give an empty scan.
    void SetScanBox(int mode, int order, int y0, int y1, int x0, int x1);
    // Row-by-row scan of all columns over the cell rows covering y0..y1 (mode 0 upward from y1).
    void SetRowsBand(int mode, int y0, int y1);
    int GetNextBoxSpot();
    // Column-by-column walk of the current box, also usable after a row-mode set-up.
    int GetNextBoxSpotByColumns();
    // True when the spot grid exists and its cells hold ids (not counts), so that rows[r][c] may be read
    // as a count followed by that many ids.
    bool HoldsIds() const { return scannable(); }

    INT32 bGradReady = 0;
    INT32 gradBucket = 0;
    INT32 gradIndex = 0;
    GradPage* pGradPage = nullptr;
    INT32 bSpotsReady = 0;
    UINT32** rows[kMaxRows] = {};
    INT32 nRows = 0, nCols = 0;
    UINT32 nItems = 0;
    UINT32 nCells = 0;
    INT32 shift = 0;
    INT32 cellCap = 0;

private:
    friend class CSortBoxIterator;

    // A walk over a rectangle of cells; shared by the box scans of the grid and the iterators.
    struct BoxWalk {
        INT32 row = 0, startRow = 0, rowStep = 1, endRow = 0;
        INT32 col = 0, startCol = 0, colStep = 1, endCol = 0;
        INT32 index = 1;
        INT32 mode = 0;

        void setEmpty() {
            row = endRow = 0;
            col = endCol = 0;
        }
        void setBox(int mode, int order, int y0, int y1, int x0, int x1, int shift, int nRows, int nCols);
        int nextByRows(UINT32** const* rows);
        int nextByColumns(UINT32** const* rows);
    };

    enum class CellUse { kNone, kIds, kCounts };

    void releaseGradPages();
    UINT32** cellSlot(int x, int y) const;
    bool scannable() const { return bSpotsReady && m_use != CellUse::kCounts && nRows > 0 && nCols > 0; }

    // A grid holds ids or counts, never both: the first registration decides until the next set-up.
    CellUse m_use = CellUse::kNone;

    BoxWalk m_all; // whole-grid scan
    BoxWalk m_box; // box and band scans

public:
    GradPage* pFirstPage[kGradBuckets] = {};
    GradPage* pLastPage[kGradBuckets] = {};
};

// A box scan over a grid that keeps its own state, so several can run over one grid at once.
class QUINDLE_API CSortBoxIterator {
public:
    explicit CSortBoxIterator(const CSort* grid) : m_grid(grid) {}

    // As CSort::SetScanBox, with the iterator's own cell shift and the grid's size.
    void SetBox(int mode, int order, int y0, int y1, int x0, int x1, int shift);
    // Next id, -1 (all bits set) at the end; by rows for modes 0 and 1, by columns for 2 and 3.
    unsigned GetNext();
    unsigned GetNextByColumns();

private:
    bool usable() const;

    CSort::BoxWalk m_walk;
    const CSort* m_grid;
    INT32 m_shift = 3;
    INT32 m_nRows = 0, m_nCols = 0; // grid size when the box was set
};
