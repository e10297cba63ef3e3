// Coarse grid of line end points for the table finder: every line is registered by its two end points in
// the cell of each, so that the lines near a place are found by scanning a few cells.
#pragma once

#include "WinTypes.h"

class CCoordsSort {
public:
    static constexpr int kMaxRows = 512;

    // One registered end point.
    struct Entry {
        UINT16 line;
        UINT8 kind; // low byte of the line record's kind
        UINT8 end;  // 0 first end point, 1 second
        UINT16 x, y;
    };

    // An empty grid over width x height pixels in cells of 2^shift pixels (at most 512 cell rows).
    CCoordsSort(int width, int height, int shift);
    CCoordsSort(const CCoordsSort&) = delete;
    CCoordsSort& operator=(const CCoordsSort&) = delete;
    virtual ~CCoordsSort();

    // Appends an entry to the cell of (x, y); a point outside the grid is not kept, nor
    // one for a full cell (traced once).
    void AddPoint(UINT16 line, int x, int y, UINT8 kind, UINT8 end);
    // The entry nearest to (x, y) at a non-zero distance among the 3 x 3 cells around its cell: its line
    // index (-1 none), its kind byte in *kind (0 none) and its squared distance in *dist2 (1,000,000
    // none).
    int FindNearest(int x, int y, int* kind, int* dist2) const;
    // Entries of a cell (null and 0 for an empty cell or one outside the grid).
    const Entry* CellEntries(int row, int col, int& count) const;

    // A cell: its entry count and room for (cell size)^2 entries.
    struct Cell {
        INT32 count = 0;
        Entry* entries = nullptr;
    };

    INT32 m_nCellSize;     // 2 << shift
    INT32 m_nShift;        // a point lies in column x >> shift and row y >> shift
    INT32 m_nCapacityUnit; // cell size squared / 4; a cell holds 4 units
    // Per cell row, an array of cell pointers by column (null until used).
    Cell** m_pRows[kMaxRows] = {};
    INT32 m_nRows = 0;
    INT32 m_nCols = 0;
    INT32 m_nPoints = 0;
    INT32 m_nCells = 0;

private:
    bool m_bFullTraced = false; // a full cell is traced once per grid
};
