// Codeword grids for the PDF417 decoder tests: a zint symbol's rows read module by module into cells, as
// the contour store's reader would leave them, upright or upside down.
#pragma once

#include "barcodes/CPdf417.h"
#include "support/ZintSymbols.h"

#include "CImage.h"
#include "Trace.h"

#include <zint.h>

#include <memory>
#include <string>
#include <vector>

namespace pdf417_grids {

struct Grid {
    CSafeArray<CSafeArray<BARCODE_CW_ITEM*>> cells; // 100 x 50, as in the contour store
    int rows = 0, columns = 0;                      // columns with the row indicators
    std::vector<int> codewords;                     // reading order of the symbol (indicators left out)

    Grid() {
        cells.init(100);
        for (int r = 0; r < 100; ++r) {
            cells.data[r].init(50);
            cells.data[r].Set(nullptr);
        }
    }
    // The grid owns its cells, also those that the code under test adds.
    ~Grid() {
        for (int r = 0; r < 100; ++r)
            clearRow(r);
    }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    BARCODE_CW_ITEM* at(int r, int c) { return cells.data[r].data[c]; }
    BARCODE_CW_ITEM* make(int r, int c) {
        delete cells.data[r].data[c];
        BARCODE_CW_ITEM* cell = new BARCODE_CW_ITEM();
        cell->codeword = -1;
        cell->invalid = 1;
        cells.data[r].data[c] = cell;
        return cell;
    }
    void clearRow(int r) {
        for (int c = 0; c < 50; ++c) {
            delete cells.data[r].data[c];
            cells.data[r].data[c] = nullptr;
        }
    }
    // Removes the first n grid rows, as an image analysis that missed them would leave the grid.
    void dropTopRows(int n) {
        for (int r = 0; r < n; ++r)
            clearRow(r);
        for (int r = 0; r + n < 100; ++r)
            for (int c = 0; c < 50; ++c) {
                cells.data[r].data[c] = cells.data[r + n].data[c];
                cells.data[r + n].data[c] = nullptr;
            }
        rows -= n;
    }
    // The row clusters that the reader's first pass would leave in the decoder.
    void setRowClusters(CPdf417& d) {
        for (int r = 0; r < rows && r < d.m_RowClusters.count; ++r)
            d.m_RowClusters.data[r] = at(r, 1) ? at(r, 1)->cluster : -1;
    }
};

// Fills grid with the symbol's codewords; compact symbols end in a one-module stop. reversed lays the
// grid out as the symbol is seen turned by 180 degrees. False when zint refuses the data or a pattern is
// not a codeword of its row's cluster.
inline bool fromZint(Grid& grid, const zint_symbols::Symbol& symbol, bool compact, bool reversed) {
    const std::vector<std::vector<bool>> modules = zint_symbols::encodeRows(symbol);
    if (modules.empty())
        return false;
    const int width = static_cast<int>(modules[0].size());
    grid.rows = static_cast<int>(modules.size());
    grid.columns = (width - 17 - (compact ? 1 : 18)) / 17;
    grid.codewords.clear();
    if (grid.rows > 100 || grid.columns > 50)
        return false;
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c) {
            UINT32 pattern = 0;
            for (int m = 0; m < 17; ++m)
                pattern = (pattern << 1) | (modules[size_t(r)][size_t(17 + 17 * c + m)] ? 1u : 0u);
            const int cluster = (r % 3) * 3;
            const int codeword = CPdf417::Pattern_To_Codeword(pattern, cluster);
            if (codeword < 0)
                return false;
            const int gr = reversed ? grid.rows - 1 - r : r;
            const int gc = reversed ? grid.columns - 1 - c : c;
            BARCODE_CW_ITEM* cell = grid.make(gr, gc);
            cell->codeword = static_cast<INT16>(codeword);
            cell->cluster = static_cast<BYTE>(cluster);
            cell->invalid = 0;
            cell->pattern = pattern;
            cell->candCount = 1;
            cell->candCodewords[0] = static_cast<INT16>(codeword);
            cell->candConfidences[0] = 1;
            const bool indicator = c == 0 || (!compact && c == grid.columns - 1);
            if (!indicator)
                grid.codewords.push_back(codeword);
        }
    return true;
}

// An upper-case text of n letters.
inline std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char>('A' + i % 26));
    return s;
}

// A PDF417 of the given data columns and level whose text (upper-case letters) makes exactly `rows`
// rows; empty data when no length does.
inline zint_symbols::Symbol symbolWithRows(int dataColumns, int level, int rows, bool compact = false) {
    for (int n = 1; n < 1800; ++n) {
        zint_symbols::Symbol s{compact ? BARCODE_PDF417COMP : BARCODE_PDF417, letters(n), dataColumns, 0,
                               level};
        const auto m = zint_symbols::encodeRows(s);
        if (static_cast<int>(m.size()) == rows)
            return s;
        if (static_cast<int>(m.size()) > rows)
            break;
    }
    return {};
}

// A decoder holding the grid's parameters as the parameter check leaves them (the given level, the
// descriptor as read), with the codewords copied in.
inline std::unique_ptr<CPdf417> prepared(Grid& g, int level, bool reversed = false) {
    auto d = std::make_unique<CPdf417>();
    d->m_bReversed = reversed;
    d->m_iRows = g.rows;
    d->m_iColumns = g.columns;
    d->m_iEcLevel = level;
    d->m_iEcCount = 2 << level;
    d->m_iDataCount = g.codewords.empty() ? 0 : g.codewords[0];
    d->Copy_Codewords_In(g.cells);
    return d;
}

// Collects the library's traces while it lives.
struct TraceCapture {
    std::string text;
    QuindleTraceSink old;
    TraceCapture() { old = SetTraceSink(collect, &text); }
    ~TraceCapture() { SetTraceSink(old, nullptr); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    static void collect(const char* t, void* context) { static_cast<std::string*>(context)->append(t); }
};

// Marks every pixel of an 8-bit image whose grey differs from its left neighbour, as an edge image
// would mark the element boundaries of a scan line.
inline CImage edgeMarks(CImage& grey) {
    CImage marks(grey.GetWidth(), grey.GetHeight(), 8);
    marks.Set(0);
    for (int y = 0; y < grey.GetHeight(); ++y) {
        const BYTE* g = grey.GetPtrXY(0, y);
        BYTE* m = marks.GetPtrXY(0, y);
        for (int x = 1; x < grey.GetWidth(); ++x)
            m[x] = g[x] != g[x - 1] ? 255 : 0;
    }
    return marks;
}

// A small or low-row symbol drawn for both PDF417 readers: its module and row sizes, data columns,
// blur, and the trace that shows the route by which it is read; all carry kSmallSymbolText.
struct SmallSymbolCase {
    const char* name;
    int modulePx, rowPx, columns;
    bool blurred;
    const char* trace;
};
inline const std::string kSmallSymbolText = "ROWS OF EQUAL HEIGHT 0123456789 abc";

} // namespace pdf417_grids
