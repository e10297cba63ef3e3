// The end-point grid of the table finder: row arrays and cells are allocated on first use.
#include "documents/CCoordsSort.h"

#include "Trace.h"

#include <algorithm>

CCoordsSort::CCoordsSort(int width, int height, int shift) {
    // The finder uses shift 5; larger shifts would make every cell (2 << shift)^2 entries large.
    shift = std::clamp(shift, 0, 8);
    m_nShift = shift;
    m_nCellSize = 2 << shift;
    // At shift 5 the cell size is 64 and a unit 1024 entries, so a cell holds 4096, though it
    // spans only 32 x 32 pixels.
    m_nCapacityUnit = m_nCellSize * m_nCellSize / 4;
    // A height of 1000 at shift 5 gives (1000 + 63) >> 5 = 33 rows, one more than its points use.
    // With 512 rows at most, points from y = 16384 on are dropped.
    m_nRows = std::clamp((std::max(height, 0) + m_nCellSize - 1) >> shift, 0, kMaxRows);
    m_nCols = std::max((std::max(width, 0) + m_nCellSize - 1) >> shift, 0);
}

CCoordsSort::~CCoordsSort() {
    for (int r = 0; r < kMaxRows; ++r) {
        if (!m_pRows[r])
            continue;
        // The row arrays were allocated with m_nCols pointers, so m_nCols must not change during
        // the grid's life.
        for (int c = 0; c < m_nCols; ++c) {
            if (m_pRows[r][c])
                delete[] m_pRows[r][c]->entries;
            delete m_pRows[r][c];
        }
        delete[] m_pRows[r];
        m_pRows[r] = nullptr;
    }
    m_nRows = m_nCols = 0;
}

void CCoordsSort::AddPoint(UINT16 line, int x, int y, UINT8 kind, UINT8 end) {
    if (x < 0 || y < 0)
        return;
    const int r = y >> m_nShift, c = x >> m_nShift;
    if (r >= m_nRows || c >= m_nCols)
        return;
    if (!m_pRows[r]) {
        m_pRows[r] = new Cell*[static_cast<size_t>(m_nCols)];
        // new leaves the pointers unset, while the lookup and the destructor take null as an
        // unused cell.
        std::fill(m_pRows[r], m_pRows[r] + m_nCols, nullptr);
    }
    const int capacity = m_nCapacityUnit * 4;
    Cell*& cell = m_pRows[r][c];
    if (!cell) {
        cell = new Cell;
        // The full room is allocated at once and never moved, so a pointer from CellEntries holds
        // until the grid is destroyed.
        cell->entries = new Entry[static_cast<size_t>(capacity)];
        ++m_nCells;
    }
    if (cell->count >= capacity) {
        if (!m_bFullTraced) {
            m_bFullTraced = true;
            Trace("End-point cell (%d, %d) is full: further points dropped\n", c, r);
        }
        return;
    }
    cell->entries[cell->count++] = Entry{line, kind, end, static_cast<UINT16>(x), static_cast<UINT16>(y)};
    ++m_nPoints;
}

const CCoordsSort::Entry* CCoordsSort::CellEntries(int row, int col, int& count) const {
    count = 0;
    if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols || !m_pRows[row] || !m_pRows[row][col])
        return nullptr;
    count = m_pRows[row][col]->count;
    return m_pRows[row][col]->entries;
}

int CCoordsSort::FindNearest(int x, int y, int* kind, int* dist2) const {
    int best = -1, bestKind = 0, bestD2 = 1000000;
    if (x >= 0 && y >= 0) {
        const int r0 = y >> m_nShift, c0 = x >> m_nShift;
        // Neighbours outside the grid give no entries. At shift 5 a point within 32 pixels is
        // always seen; one farther off is found only if it lies in the nine cells.
        for (int r = r0 - 1; r <= r0 + 1; ++r)
            for (int c = c0 - 1; c <= c0 + 1; ++c) {
                int n = 0;
                const Entry* e = CellEntries(r, c, n);
                for (int i = 0; i < n; ++i) {
                    const int dx = e[i].x - x, dy = e[i].y - y;
                    const int d2 = dx * dx + dy * dy;
                    // Distance 0 is passed over, so a point registered at the queried place is no
                    // answer; on equal distances the first one met stays.
                    if (d2 > 0 && d2 < bestD2) {
                        bestD2 = d2;
                        best = e[i].line;
                        bestKind = e[i].kind;
                    }
                }
            }
    }
    if (kind)
        *kind = bestKind;
    if (dist2)
        *dist2 = bestD2;
    return best;
}
