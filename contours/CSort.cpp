// The spatial grid (cells of ids with row, band and box scans) and the gradient buckets.
#include "CSort.h"

#include "contours/ContoursAlloc.h"

#include "Trace.h"

#include <algorithm>
#include <cstring>

using quindle::contours::allocate;
using quindle::contours::memoryErrorText;
using quindle::contours::release;

namespace {

// Largest cell shift accepted: cells of 2^24 pixels already cover any image in one cell.
constexpr int kMaxShift = 24;

void traceAllocFailure(const wchar_t* format) {
    wchar_t message[500];
    memoryErrorText(message, 500);
    Trace(format, message);
}

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

CSort::CSort() = default;

CSort::~CSort() {
    FreeGradSort();
    FreeSpotsSort();
}

// ---------------------------------------------------------------------------------------------------
// Gradient buckets

void CSort::releaseGradPages() {
    for (int b = 0; b < kGradBuckets; ++b) {
        GradPage* page = pLastPage[b];
        while (page) {
            GradPage* prev = page->prev;
            release(page);
            page = prev;
        }
        pFirstPage[b] = pLastPage[b] = nullptr;
    }
    pGradPage = nullptr;
}

void CSort::InitGradSort() {
    FreeGradSort();
    for (int b = 0; b < kGradBuckets; ++b) {
        auto* page = static_cast<GradPage*>(allocate(sizeof(GradPage)));
        if (!page) {
            releaseGradPages();
            traceAllocFailure(L"CSort::InitGradSort: allocation failed. Failure: %s\n");
            throw CSortAllocT();
        }
        page->count = 0;
        page->next = page->prev = nullptr;
        pFirstPage[b] = pLastPage[b] = page;
    }
    gradBucket = 0;
    gradIndex = 0;
    pGradPage = nullptr;
    bGradReady = 1;
}

void CSort::AddGrad(int grad, unsigned id, unsigned short x, unsigned short y) {
    if (!bGradReady)
        return;
    // A negative gradient is a caller error; it lands in bucket 0, which no scan returns.
    const int bucket = grad < 0 ? 0 : std::min(grad >> 2, kGradBuckets - 1);
    GradPage* page = pLastPage[bucket];
    if (page->count == kGradPageEntries) {
        auto* fresh = static_cast<GradPage*>(allocate(sizeof(GradPage)));
        if (!fresh) {
            traceAllocFailure(L"AddGrad: allocation failed. Failure: %s\n");
            throw CSortAllocT();
        }
        fresh->count = 0;
        fresh->next = nullptr;
        fresh->prev = page;
        page->next = fresh;
        pLastPage[bucket] = fresh;
        page = fresh;
    }
    const int i = page->count++;
    page->ids[i] = id;
    page->xs[i] = x;
    page->ys[i] = y;
}

void CSort::StartGradScan() {
    gradBucket = kGradBuckets - 1;
    gradIndex = 0;
    pGradPage = bGradReady ? pFirstPage[gradBucket] : nullptr;
}

int CSort::GetNextGrad(unsigned& x, unsigned& y) {
    if (!bGradReady)
        return -1;
    while (gradBucket >= 1) {
        while (pGradPage) {
            if (gradIndex < pGradPage->count) {
                const int i = gradIndex++;
                x = pGradPage->xs[i];
                y = pGradPage->ys[i];
                return static_cast<int>(pGradPage->ids[i]);
            }
            pGradPage = pGradPage->next;
            gradIndex = 0;
        }
        --gradBucket;
        gradIndex = 0;
        pGradPage = gradBucket >= 1 ? pFirstPage[gradBucket] : nullptr;
    }
    return -1;
}

void CSort::FreeGradSort() {
    if (!bGradReady)
        return;
    releaseGradPages();
    bGradReady = 0;
}

// ---------------------------------------------------------------------------------------------------
// Spot grid

void CSort::InitSpotsSort(int width, int height, int cellShift, int capacity) {
    FreeSpotsSort();
    shift = clampInt(cellShift, 0, kMaxShift);
    cellCap = std::max(capacity, 1);
    const long long side = 1LL << shift;
    long long wantRows = (side + std::max(height, 0) - 1) >> shift;
    const long long wantCols = (side + std::max(width, 0) - 1) >> shift;
    if (wantRows > kMaxRows) {
        Trace("InitSpotsSort: %lld rows of %d pixels exceed the row table; the grid keeps the top %d rows\n",
              wantRows, 1 << shift, kMaxRows);
        wantRows = kMaxRows;
    }
    nRows = static_cast<INT32>(wantRows);
    nCols = static_cast<INT32>(std::min<long long>(wantCols, 0x7fffffff / sizeof(UINT32*)));
    nItems = 0;
    nCells = 0;
    for (int r = 0; r < nRows; ++r) {
        auto* row = static_cast<UINT32**>(allocate(static_cast<size_t>(nCols) * sizeof(UINT32*)));
        if (!row) {
            for (int k = 0; k < r; ++k) {
                release(rows[k]);
                rows[k] = nullptr;
            }
            wchar_t message[500];
            memoryErrorText(message, 500);
            Trace(L"InitSpotsSort: allocation of %d items failed. Failure: %s\n", nCols, message);
            nRows = nCols = 0;
            throw CSortAllocT();
        }
        if (nCols > 0)
            std::memset(row, 0, static_cast<size_t>(nCols) * sizeof(UINT32*));
        rows[r] = row;
    }
    m_use = CellUse::kNone;
    m_all.setEmpty();
    m_box.setEmpty();
    bSpotsReady = 1;
}

UINT32** CSort::cellSlot(int x, int y) const {
    const int r = y >> shift;
    const int c = x >> shift;
    if (r < 0 || r >= nRows || c < 0 || c >= nCols)
        return nullptr;
    return &rows[r][c];
}

int CSort::Add_gSpot(unsigned id, int x, int y) {
    if (!bSpotsReady || m_use == CellUse::kCounts)
        return 0;
    UINT32** slot = cellSlot(x, y);
    if (!slot)
        return 0;
    UINT32* cell = *slot;
    if (!cell) {
        cell = static_cast<UINT32*>(allocate(static_cast<size_t>(cellCap) * sizeof(UINT32)));
        if (!cell) {
            Trace("Add_gSpot: allocation failed\n");
            throw CSortAllocT();
        }
        cell[0] = 0;
        *slot = cell;
        ++nCells;
    }
    m_use = CellUse::kIds;
    if (cell[0] >= static_cast<UINT32>(cellCap - 1))
        throw CSortBoxOverflowError();
    cell[++cell[0]] = id;
    ++nItems;
    return static_cast<int>(cell[0]);
}

void CSort::Add_gCount(int x, int y) {
    if (!bSpotsReady || m_use == CellUse::kIds)
        return;
    UINT32** slot = cellSlot(x, y);
    if (!slot)
        return;
    UINT32* cell = *slot;
    if (!cell) {
        cell = static_cast<UINT32*>(allocate(sizeof(UINT32)));
        if (!cell) {
            Trace("Add_gSpot: allocation failed\n");
            throw CSortAllocT();
        }
        cell[0] = 0;
        *slot = cell;
        ++nCells;
    }
    m_use = CellUse::kCounts;
    ++cell[0];
}

void CSort::FreeSpotsSort() {
    if (!bSpotsReady)
        return;
    quindle::contours::releaseCellRows(rows, nRows, nCols, nCells);
    nRows = nCols = 0;
    m_use = CellUse::kNone;
    m_all.setEmpty();
    m_box.setEmpty();
    bSpotsReady = 0;
}

// ---------------------------------------------------------------------------------------------------
// Scans

void CSort::BoxWalk::setBox(int scanMode, int order, int y0, int y1, int x0, int x1, int cellShift,
                            int gridRows, int gridCols) {
    setEmpty();
    mode = scanMode;
    index = 1;
    if (gridRows <= 0 || gridCols <= 0 || scanMode < 0 || scanMode > 3)
        return;
    const int r0 = y0 >> cellShift;
    int r1 = y1 >> cellShift;
    if (r1 <= r0)
        r1 = r0 + 1;
    const int rA = clampInt(r0, 0, gridRows - 1);
    const int rB = clampInt(r1, 0, gridRows - 1);
    int c1 = x1 < 0 ? gridCols - 1 : x1 >> cellShift;
    const int cA = clampInt(x0 >> cellShift, 0, gridCols - 1);
    if (c1 <= cA)
        c1 = cA + 1;
    const int cB = std::min(c1, gridCols - 1);

    auto rowsUp = [&] { startRow = rA, rowStep = 1, endRow = rB + 1; };
    auto rowsDown = [&] { startRow = rB, rowStep = -1, endRow = rA - 1; };
    auto colsRight = [&] { startCol = cA, colStep = 1, endCol = cB + 1; };
    auto colsLeft = [&] { startCol = cB, colStep = -1, endCol = cA - 1; };
    switch (scanMode) {
    case 0:
        rowsDown();
        order == 2 ? colsRight() : colsLeft();
        break;
    case 1:
        rowsUp();
        order == 2 ? colsRight() : colsLeft();
        break;
    case 2:
        order == 1 ? rowsUp() : rowsDown();
        colsRight();
        break;
    default:
        order == 1 ? rowsUp() : rowsDown();
        colsLeft();
        break;
    }
    row = startRow;
    col = startCol;
}

int CSort::BoxWalk::nextByRows(UINT32** const* gridRows) {
    while (row != endRow) {
        const UINT32* cell = gridRows[row][col];
        if (cell && static_cast<UINT32>(index) <= cell[0])
            return static_cast<int>(cell[index++]);
        index = 1;
        col += colStep;
        if (col == endCol) {
            col = startCol;
            row += rowStep;
        }
    }
    return -1;
}

int CSort::BoxWalk::nextByColumns(UINT32** const* gridRows) {
    while (col != endCol) {
        const UINT32* cell = gridRows[row][col];
        if (cell && static_cast<UINT32>(index) <= cell[0])
            return static_cast<int>(cell[index++]);
        index = 1;
        row += rowStep;
        if (row == endRow) {
            row = startRow;
            col += colStep;
        }
    }
    return -1;
}

void CSort::StartSpotsScan(int direction) {
    m_all.setEmpty();
    m_all.index = 1;
    if (!scannable())
        return;
    if (direction == 0) {
        m_all.startRow = nRows - 1, m_all.rowStep = -1, m_all.endRow = -1;
    } else {
        m_all.startRow = 0, m_all.rowStep = 1, m_all.endRow = nRows;
    }
    m_all.startCol = 0, m_all.colStep = 1, m_all.endCol = nCols;
    m_all.row = m_all.startRow;
    m_all.col = 0;
}

unsigned CSort::GetNextSpot() {
    if (!scannable())
        return 0xFFFFFFFFu;
    return static_cast<unsigned>(m_all.nextByRows(rows));
}

void CSort::SetScanBox(int mode, int order, int y0, int y1, int x0, int x1) {
    if (!scannable()) {
        m_box.setEmpty();
        return;
    }
    m_box.setBox(mode, order, y0, y1, x0, x1, shift, nRows, nCols);
}

void CSort::SetRowsBand(int mode, int y0, int y1) {
    m_box.setEmpty();
    m_box.mode = mode;
    m_box.index = 1;
    if (!scannable())
        return;
    const int r0 = y0 >> shift;
    int r1 = y1 >> shift;
    if (r1 < r0)
        r1 = r0 + 1;
    const int rA = clampInt(r0, 0, nRows - 1);
    const int rB = clampInt(r1, 0, nRows - 1);
    if (mode == 0) {
        m_box.startRow = rB, m_box.rowStep = -1, m_box.endRow = rA - 1;
    } else {
        m_box.startRow = rA, m_box.rowStep = 1, m_box.endRow = rB + 1;
    }
    m_box.startCol = 0, m_box.colStep = 1, m_box.endCol = nCols;
    m_box.row = m_box.startRow;
    m_box.col = 0;
}

int CSort::GetNextBoxSpot() {
    if (!scannable())
        return -1;
    return m_box.mode >= 2 ? m_box.nextByColumns(rows) : m_box.nextByRows(rows);
}

int CSort::GetNextBoxSpotByColumns() {
    if (!scannable())
        return -1;
    return m_box.nextByColumns(rows);
}

// ---------------------------------------------------------------------------------------------------
// Stand-alone box iterator

bool CSortBoxIterator::usable() const {
    // The grid must still have the size it had when the box was set: its rows may have been rebuilt.
    return m_grid && m_grid->scannable() && m_grid->nRows == m_nRows && m_grid->nCols == m_nCols;
}

void CSortBoxIterator::SetBox(int mode, int order, int y0, int y1, int x0, int x1, int cellShift) {
    m_shift = clampInt(cellShift, 0, kMaxShift);
    m_nRows = m_grid ? m_grid->nRows : 0;
    m_nCols = m_grid ? m_grid->nCols : 0;
    if (!m_grid || !m_grid->scannable()) {
        m_walk.setEmpty();
        return;
    }
    m_walk.setBox(mode, order, y0, y1, x0, x1, m_shift, m_nRows, m_nCols);
}

unsigned CSortBoxIterator::GetNext() {
    if (!usable())
        return 0xFFFFFFFFu;
    const int id = m_walk.mode >= 2 ? m_walk.nextByColumns(m_grid->rows) : m_walk.nextByRows(m_grid->rows);
    return static_cast<unsigned>(id);
}

unsigned CSortBoxIterator::GetNextByColumns() {
    if (!usable())
        return 0xFFFFFFFFu;
    return static_cast<unsigned>(m_walk.nextByColumns(m_grid->rows));
}
