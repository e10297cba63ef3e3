// PDF417 symbol parameters from the row indicators: votes of the left and right indicator codewords over
// the rows for the row count, the error-correction level and the data columns, checked against the grid
// that the image analysis found; rows missed at the top or bottom are added as empty rows.
#include "barcodes/CPdf417.h"

#include "Trace.h"

#include <algorithm>

namespace {

constexpr int kKinds = 3; // 0: (rows - 1) / 3, 1: level x 3 + (rows - 1) mod 3, 2: data columns - 1

using Grid = CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>;

BARCODE_CW_ITEM* cellAt(Grid& grid, int r, int c) {
    if (r < 0 || r >= grid.count || c < 0 || c >= grid.data[r].count)
        return nullptr;
    return grid.data[r].data[c];
}

int codewordAt(Grid& grid, int r, int c) {
    const BARCODE_CW_ITEM* cell = cellAt(grid, r, c);
    return cell ? cell->codeword : -1;
}

// Exchanges two grid rows without copying their cells.
void swapRows(CSafeArray<BARCODE_CW_ITEM*>& a, CSafeArray<BARCODE_CW_ITEM*>& b) {
    std::swap(a.data, b.data);
    std::swap(a.count, b.count);
}

void emptyRow(CSafeArray<BARCODE_CW_ITEM*>& row, int columns) {
    for (int c = 0; c < columns && c < row.count; ++c) {
        if (row.data[c] == nullptr)
            row.data[c] = new BARCODE_CW_ITEM();
        row.data[c]->candCount = 0;
        row.data[c]->codeword = -1;
        row.data[c]->invalid = 1;
    }
}

} // namespace

int CPdf417::Check_BarCode_Params(int& rows, int& columns, int /*firstRow*/, Grid& grid) {
    m_iRows = rows;
    m_iColumns = columns;
    m_iEcLevel = -1;
    m_iVotedRows = m_iVotedDataColumns = 0;
    if (rows <= 0 || columns <= 0 || rows > grid.count || rows > m_RowClusters.count)
        return 1;
    const bool reversed = m_bReversed != 0;
    const bool compact = m_bCompact != 0;
    const int leftColumn = reversed ? columns - 1 : 0;
    const int rightColumn = reversed ? 0 : columns - 1;
    const auto gridRow = [&](int t, int n) { return reversed ? n - 1 - t : t; };

    int votes[kKinds][30] = {};
    int bad = 0, good = 0;
    int k = 0;
    for (int t = 0; t < rows; ++t, k = (k + 1) % 3) {
        const int r = gridRow(t, rows);
        INT32& rowCluster = m_RowClusters.data[r];
        if (rowCluster >= 0)
            k = rowCluster / 3;
        const int left = codewordAt(grid, r, leftColumn);
        if (left >= 0)
            ++votes[k][left % 30];
        const int right = compact ? -1 : codewordAt(grid, r, rightColumn);
        if (right >= 0)
            ++votes[(k + 2) % 3][right % 30];

        int byCluster[3] = {};
        for (int c = 0; c < columns; ++c) {
            const BARCODE_CW_ITEM* cell = cellAt(grid, r, c);
            if (cell && cell->codeword >= 0 && cell->cluster % 3 == 0 && cell->cluster <= 6)
                ++byCluster[cell->cluster / 3];
        }
        int dominant = -1;
        for (int q = 0; q < 3; ++q)
            if (byCluster[q] > byCluster[(q + 1) % 3] && byCluster[q] > byCluster[(q + 2) % 3] &&
                byCluster[q] > columns / 3)
                dominant = 3 * q;
        if (rowCluster < 0)
            rowCluster = dominant;
        else if (dominant == rowCluster)
            ++good;
        else
            ++bad;
    }
    Trace("bacCnt = %d, goodCnt = %d\n", bad, good);

    int best[kKinds], second[kKinds];
    bool weak = false;
    for (int kind = 0; kind < kKinds; ++kind) {
        int total = 0, most = 0;
        best[kind] = 0;
        for (int v = 0; v < 30; ++v) {
            total += votes[kind][v];
            if (votes[kind][v] > most) {
                most = votes[kind][v];
                best[kind] = v;
            }
        }
        int secondMost = 0;
        second[kind] = 0;
        for (int v = 0; v < 30; ++v)
            if (votes[kind][v] < most && votes[kind][v] > secondMost) {
                secondMost = votes[kind][v];
                second[kind] = v;
            }
        if (most == 0 || 3 * most < total)
            weak = true;
    }
    if (weak)
        return 1;
    Trace("maxv: %d %d %d. secv: %d %d %d\n", best[0], best[1], best[2], second[0], second[1], second[2]);

    const int level = best[1] / 3;
    // Indicator values 27 to 29 of the level kind would mean level 9, which the standard does not have:
    // the votes are taken as misread and the next binarisation is tried.
    if (level > 8)
        return 1;
    const int symbolRows = 3 * best[0] + (best[1] - 3 * level) + 1;
    const int dataColumns = best[2] + 1;
    m_iVotedRows = symbolRows;
    m_iVotedDataColumns = dataColumns;

    // Rows the image analysis missed are added empty for the error correction to rebuild: up to three
    // rows, and beyond three as many as it can rebuild (their codewords are erasures at known places, and
    // the EC codewords less two of them can be rebuilt, two being kept to detect a wrong correction), as
    // in a symbol cut across its rows.
    const int missingRows = symbolRows - rows;
    const bool rebuildable = missingRows <= 3 || missingRows * dataColumns <= (2 << level) - 2;
    if (missingRows >= 1 && rebuildable) {
        int before = -1;
        k = 0;
        for (int t = 0; t < rows && before < 0; ++t, k = (k + 1) % 3) {
            const int r = gridRow(t, rows);
            const int cluster = m_RowClusters.data[r];
            if (cluster < 0)
                continue;
            const int kind = cluster / 3;
            const int left = codewordAt(grid, r, leftColumn);
            const int right = compact ? -1 : codewordAt(grid, r, rightColumn);
            int group = -1;
            if (left >= 0 && left % 30 == best[kind])
                group = left / 30;
            else if (right >= 0 && right % 30 == best[(kind + 2) % 3])
                group = right / 30;
            if (group >= 0)
                before = std::max(0, 3 * group + kind - t);
        }
        if (before < 0)
            return 1;
        if (before > 0)
            Trace("Missing lines before. diff = %d\n", before);
        if (symbolRows < rows + before) {
            Trace("Check_BarCode_Params: missing lines before but diff is too big. org = %d, new = %d and "
                  "diff = %d\n",
                  rows, symbolRows, before);
            return 1;
        }
        if (symbolRows > grid.count || symbolRows > m_RowClusters.count)
            return 1;
        const int after = symbolRows - rows - before;
        // Rows missing before the first row in reading order go on top of an upright grid; their
        // indicator clusters are unknown.
        const int onTop = reversed ? after : before;
        for (int r = rows - 1; r >= 0; --r) {
            swapRows(grid.data[r + onTop], grid.data[r]);
            m_RowClusters.data[r + onTop] = m_RowClusters.data[r];
        }
        for (int r = 0; r < onTop; ++r) {
            emptyRow(grid.data[r], columns);
            m_RowClusters.data[r] = -1;
        }
        for (int r = rows + onTop; r < symbolRows; ++r) {
            emptyRow(grid.data[r], columns);
            m_RowClusters.data[r] = -1;
        }
        if (after > 0)
            Trace("Check_BarCode_Params: added %d rows at the end\n", after);
        rows = symbolRows;
        m_iRows = symbolRows;
    }

    const int descriptorRow = reversed ? rows - 1 : 0;
    const int descriptorColumn = reversed ? columns - 2 : 1;
    m_iEcLevel = level;
    m_iEcCount = 2 << level;
    m_iDataCount = codewordAt(grid, descriptorRow, descriptorColumn);

    const int indicatorColumns = compact ? 1 : 2;
    if (dataColumns != columns - indicatorColumns || rows > symbolRows || !rebuildable)
        return 3;

    if (m_iDataCount + m_iEcCount != dataColumns * symbolRows) {
        Trace("Read number of codewords does not match the calculated one !!! comp. total = %d, error "
              "correction = %d. read %d\n",
              m_iDataCount, m_iEcCount, dataColumns * symbolRows);
        Trace("Calculated rows: %d and columns: %d\n", symbolRows, dataColumns);
        m_iDataCount = dataColumns * symbolRows - m_iEcCount;
        if (BARCODE_CW_ITEM* cell = cellAt(grid, descriptorRow, descriptorColumn))
            cell->codeword = static_cast<INT16>(m_iDataCount);
    }

    if (bad + good > 0 && static_cast<double>(bad) / (bad + good) > 0.33) {
        Trace("Check_BarCode_Params: final error is too large: %f\n",
              static_cast<double>(bad) / (bad + good));
        return 1;
    }
    return 0;
}
