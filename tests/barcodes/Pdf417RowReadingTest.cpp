// Reading PDF417 codeword cells along the rows of a grid in the contour store: whole zint symbols read
// upright and upside down, the row-height rules, the scan-line vote, the row-indicator cells and the
// one-module variants of the calibrated pass.
#include "barcodes/CPdf417.h"

#include "CContours.h"
#include "Pdf417Grids.h"
#include "support/ZintSymbols.h"

#include "CImage.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kModulePx = 3, kQuietModules = 2;

struct DrawnGrid {
    CImage img;
    pdf417_grids::Grid truth;
    int rowHeightPx = 0;
};

// A symbol drawn with whole-pixel modules and its codewords as the grid should hold them.
void drawGrid(DrawnGrid& g, int dataColumns, int rows, int rowHeightPx, bool reversed) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(dataColumns, 2, rows);
    zint_symbols::MatrixDrawing how;
    how.modulePx = kModulePx;
    how.rowHeightPx = rowHeightPx;
    how.quietModules = kQuietModules;
    g.img = zint_symbols::drawMatrixSymbol(s, how);
    g.rowHeightPx = rowHeightPx;
    ASSERT_TRUE(pdf417_grids::fromZint(g.truth, s, false, reversed));
    if (reversed)
        g.img.Rotate90ClockWise(2);
}

// The grid geometry of the drawn symbol in the global contour store: level rows and upright columns,
// row indicators included.
void setGeometry(CContours& store, const DrawnGrid& g) {
    const int quiet = kQuietModules * kModulePx;
    store.Free_BarCode_Mem();
    store.barTopSlope = store.barBotSlope = 0;
    store.barSymbolRect[0] = quiet;
    store.barSymbolRect[1] = g.img.GetWidth() - quiet;
    store.barSymbolRect[2] = quiet;
    store.barSymbolRect[3] = g.img.GetHeight() - quiet;
    store.barRowCount = g.truth.rows + 1;
    for (int r = 0; r <= g.truth.rows; ++r)
        store.barRowLines[r] = static_cast<float>(quiet + r * g.rowHeightPx);
    store.barColCount = g.truth.columns;
    // Upside down the 18-module stop is on the left.
    const int guard = g_Pdf417.m_bReversed ? 18 : 17;
    for (int c = 0; c <= g.truth.columns; ++c) {
        store.barColLinesX[c] = static_cast<float>(quiet + (guard + 17 * c) * kModulePx);
        store.barColLinesSlope[c] = 0;
    }
    store.barGridRows = g.truth.rows;
    store.barGridCols = g.truth.columns;
    store.Init_BarCode_Mem();
}

void resetDecoder(bool reversed) {
    g_Pdf417.m_bReversed = reversed;
    g_Pdf417.m_bCompact = 0;
    g_Pdf417.m_iEcLevel = -1;
    std::fill(std::begin(g_Pdf417.m_SpaceWidthSum), std::end(g_Pdf417.m_SpaceWidthSum), 0.0f);
    std::fill(std::begin(g_Pdf417.m_BarWidthSum), std::end(g_Pdf417.m_BarWidthSum), 0.0f);
    std::fill(std::begin(g_Pdf417.m_SpaceWidthCount), std::end(g_Pdf417.m_SpaceWidthCount), 0);
    std::fill(std::begin(g_Pdf417.m_BarWidthCount), std::end(g_Pdf417.m_BarWidthCount), 0);
}

// One cell's scan lines in a Morse array: line j shows the eight element widths patterns[j] (modules
// of kModulePx pixels) from x = left.
std::vector<UINT32> morseOf(const std::vector<std::vector<int>>& patterns, int left, int width) {
    std::vector<UINT32> morse(size_t(width), 0u);
    for (size_t j = 0; j < patterns.size(); ++j) {
        int x = left;
        for (size_t e = 0; e < patterns[j].size(); ++e) {
            for (int k = 0; k < patterns[j][e] * kModulePx; ++k, ++x)
                if (e % 2 == 0)
                    morse[size_t(x)] |= 1u << j;
        }
        // The next codeword's first bar closes the last space.
        for (int k = 0; k < kModulePx; ++k)
            morse[size_t(x + k)] |= 1u << j;
    }
    return morse;
}

// The eight element widths of codeword cw of a cluster.
std::vector<int> widthsOf(int cw, int cluster) {
    const UINT32 p = g_Pdf417CodewordPatterns[cluster / 3][cw];
    std::vector<int> w;
    int bit = 16;
    for (int e = 0; e < 8; ++e) {
        const UINT32 colour = e % 2 == 0 ? 1u : 0u;
        int n = 0;
        while (bit >= 0 && ((p >> bit) & 1u) == colour) {
            ++n;
            --bit;
        }
        w.push_back(n);
    }
    return w;
}

} // namespace

TEST(Pdf417RowReadingTest, DrawnSymbolsReadCellForCell) {
    struct Case {
        const char* name;
        int dataColumns, rows, rowHeightPx;
        bool reversed;
    } cases[] = {
        {"upright", 5, 12, 9, false}, {"upside down", 4, 9, 8, true}, {"tall rows", 3, 6, 45, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnGrid g;
        resetDecoder(c.reversed);
        drawGrid(g, c.dataColumns, c.rows, c.rowHeightPx, c.reversed);
        setGeometry(mainContours, g);
        EXPECT_EQ(mainContours.Collect_BarCode_tSeq(0, g.img, true, true), 0);
        int wrong = 0;
        for (int r = 0; r < g.truth.rows; ++r)
            for (int col = 0; col < g.truth.columns; ++col) {
                const BARCODE_CW_ITEM* got = mainContours.barItems.data[r].data[col];
                ASSERT_NE(got, nullptr);
                wrong += got->codeword != g.truth.at(r, col)->codeword || got->invalid;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(g_Pdf417.m_iEcLevel, 2);
        mainContours.Free_BarCode_Mem();
    }
    CImage none;
    EXPECT_EQ(mainContours.Collect_BarCode_tSeq(0, none, false, false), -1);
}

TEST(Pdf417RowReadingTest, RowHeightSetsTheScanLines) {
    DrawnGrid g;
    resetDecoder(false);
    drawGrid(g, 3, 6, 9, false);
    setGeometry(mainContours, g);
    std::vector<UINT32> morse(size_t(g.img.GetWidth()), 0u);
    struct Case {
        float heightPx;
        int halfBand;
    } cases[] = {{45, 15}, {60, 15}, {9, 3}, {4, 1}, {2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heightPx);
        mainContours.barRowLines[1] = mainContours.barRowLines[0] + c.heightPx;
        EXPECT_TRUE(mainContours.Build_Mors_Func(g.img, morse.data(), 0, 0));
        EXPECT_EQ(mainContours.barHalfBand, c.halfBand);
    }
    // Rows 4 pixels high make every cell invalid (and the row indicators then say nothing); 5 read.
    for (int heightPx : {4, 5}) {
        SCOPED_TRACE(heightPx);
        DrawnGrid low;
        resetDecoder(false);
        drawGrid(low, 3, 6, heightPx, false);
        setGeometry(mainContours, low);
        const int unread = mainContours.Collect_BarCode_tSeq(0, low.img, true, true);
        int empty = 0;
        for (int r = 0; r < low.truth.rows; ++r)
            for (int col = 0; col < low.truth.columns; ++col) {
                const BARCODE_CW_ITEM* cell = mainContours.barItems.data[r].data[col];
                empty += cell->codeword == -1 && cell->candCount == 0 && cell->invalid == 1;
            }
        EXPECT_EQ(unread, heightPx == 4 ? 1000 : 0);
        EXPECT_EQ(empty, heightPx == 4 ? low.truth.rows * low.truth.columns : 0);
    }
    setGeometry(mainContours, g);
    // A range that leaves the image builds no Morse function.
    mainContours.barColLinesX[0] = 2;
    EXPECT_FALSE(mainContours.Build_Mors_Func(g.img, morse.data(), 1, 1));
    EXPECT_FALSE(mainContours.Build_Mors_Func(g.img, morse.data(), 99, 1));
    mainContours.Free_BarCode_Mem();
}

TEST(Pdf417RowReadingTest, ScanLinesVoteAndTheFirstToReachTheCountWins) {
    auto d = std::make_unique<CPdf417>();
    const int left = 20, right = left + 17 * kModulePx - 1;
    const std::vector<int> a = widthsOf(100, 3), b = widthsOf(200, 3);
    // Six lines split 3 to 3: a, b, b, a, a, b. b leads at 2, a reaches 3 first.
    std::vector<UINT32> morse = morseOf({a, b, b, a, a, b}, left, 120);
    d->m_iMorseWidth = 120;
    d->m_RowClusters.data[4] = 3;
    BARCODE_CW_ITEM cell{};
    EXPECT_EQ(d->Read_Codeword(morse.data(), 6, left, right, 4, &cell), 100);
    EXPECT_FLOAT_EQ(cell.confidence, 0.5f);
    EXPECT_EQ(cell.cluster, 3);
    // A cluster the row does not expect reads nothing; the most frequent widths stay.
    d->m_RowClusters.data[4] = 6;
    EXPECT_EQ(d->Read_Codeword(morse.data(), 6, left, right, 4, &cell), -1);
    EXPECT_EQ(cell.codeword, -1);
    // An unknown row cluster follows from the row read before: 0 above gives 3.
    d->m_RowClusters.data[4] = -1;
    d->m_RowClusters.data[3] = 0;
    EXPECT_EQ(d->Read_Codeword(morse.data(), 6, left, right, 4, &cell), 100);
    EXPECT_EQ(d->m_RowClusters.data[4], 3);
    // A first line whose second bar a light dot splits is read with the split runs joined.
    int cw = 0;
    while (widthsOf(cw, 3)[2] < 2)
        ++cw;
    const std::vector<int> wide = widthsOf(cw, 3);
    std::vector<UINT32> dotted = morseOf({wide}, left, 120);
    const int secondBar = left + (wide[0] + wide[1]) * kModulePx;
    dotted[size_t(secondBar + 3)] &= ~1u;
    d->m_RowClusters.data[4] = 3;
    EXPECT_EQ(d->Read_Codeword(dotted.data(), 1, left, right, 4, &cell), cw);
}

TEST(Pdf417RowReadingTest, IndicatorCellKeepsItsCandidate) {
    DrawnGrid g;
    resetDecoder(false);
    drawGrid(g, 4, 9, 9, false);
    // Row 4's left indicator painted over.
    const int quiet = kQuietModules * kModulePx;
    for (int y = quiet + 4 * 9; y < quiet + 5 * 9; ++y) {
        BYTE* p = g.img.GetPtrXY(quiet + 17 * kModulePx, y);
        std::fill(p, p + 17 * kModulePx, BYTE(235));
    }
    setGeometry(mainContours, g);
    mainContours.Collect_BarCode_tSeq(0, g.img, true, false);
    const BARCODE_CW_ITEM* indicator = mainContours.barItems.data[4].data[0];
    EXPECT_EQ(indicator->candCount, 1);
    EXPECT_EQ(indicator->codeword, -1);
    EXPECT_EQ(indicator->invalid, 0);
    mainContours.Free_BarCode_Mem();
}

TEST(Pdf417RowReadingTest, CalibratedPassTriesOneModuleVariants) {
    auto d = std::make_unique<CPdf417>();
    for (int n = 0; n < kPdf417Modules; ++n)
        d->m_SpaceWidthSum[n] = d->m_BarWidthSum[n] = static_cast<float>(n);
    d->m_bWidthMeans = 1;
    d->m_iMorseWidth = 120;
    d->m_RowClusters.data[2] = 6;
    const int left = 20, right = left + 17 * kModulePx - 1;
    const std::vector<int> truth = widthsOf(321, 6);
    struct Case {
        const char* name;
        int change; // to the first bar, in modules
        int expected;
    } cases[] = {
        {"as drawn", 0, 321}, {"one short (16)", -1, 321}, {"one over (18)", 1, 321}, {"two short", -2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> w = truth;
        w[0] += c.change;
        if (w[0] < 1)
            continue;
        std::vector<UINT32> morse = morseOf({w, w, w}, left, 120);
        BARCODE_CW_ITEM cell{};
        cell.codeword = -1;
        EXPECT_EQ(d->Read_Codeword_Calibrated(morse.data(), 3, left, right, 2, &cell), c.expected);
        EXPECT_EQ(cell.codeword, c.expected);
        EXPECT_EQ(cell.candCount, c.expected >= 0 ? 1 : 0);
        EXPECT_EQ(cell.invalid, c.expected >= 0 ? 0 : 1);
    }
    // A cell read in the first pass adds a new winner to its candidates, once.
    BARCODE_CW_ITEM cell{};
    cell.codeword = 5;
    cell.candCount = 1;
    cell.candCodewords[0] = 5;
    std::vector<UINT32> morse = morseOf({truth}, left, 120);
    EXPECT_EQ(d->Read_Codeword_Calibrated(morse.data(), 1, left, right, 2, &cell), 321);
    EXPECT_EQ(d->Read_Codeword_Calibrated(morse.data(), 1, left, right, 2, &cell), 321);
    EXPECT_EQ(cell.codeword, 5);
    EXPECT_EQ(cell.candCount, 2);
    EXPECT_EQ(cell.candCodewords[1], 321);
    // Nominal widths from the means: nearer of the two around it, 6 beyond them, never 0.
    EXPECT_EQ(CPdf417::Nominal_Width(2.4f, d->m_BarWidthSum), 2);
    EXPECT_EQ(CPdf417::Nominal_Width(2.5f, d->m_BarWidthSum), 3);
    EXPECT_EQ(CPdf417::Nominal_Width(0.3f, d->m_BarWidthSum), 1);
    EXPECT_EQ(CPdf417::Nominal_Width(7.5f, d->m_BarWidthSum), 6);
}
