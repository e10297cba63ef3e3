// The PDF417 parameter check from the row indicators, on grids read from zint symbols.
#include "barcodes/CPdf417.h"

#include "Pdf417Grids.h"
#include "Trace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using pdf417_grids::Grid;
using pdf417_grids::TraceCapture;

namespace {

// A fresh decoder (the global one is shared by the whole process).
std::unique_ptr<CPdf417> decoder(bool reversed = false, bool compact = false) {
    // Unlike prepared(), this fills in no rows, level or counts, since Check_BarCode_Params has to
    // work them out from the grid.
    auto d = std::make_unique<CPdf417>();
    d->m_bReversed = reversed;
    d->m_bCompact = compact;
    return d;
}

} // namespace

TEST(Pdf417ParamsTest, IndicatorsGiveRowsLevelAndColumns) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(5, 2, 12);
    // symbolWithRows returns empty data when no text length gives exactly the wanted rows.
    ASSERT_FALSE(s.data.empty());
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "upside down" : "upright");
        Grid g;
        ASSERT_TRUE(pdf417_grids::fromZint(g, s, false, reversed));
        ASSERT_EQ(g.rows, 12);
        ASSERT_EQ(g.columns, 7);
        auto d = decoder(reversed);
        // The check takes the counts as variables because it can change them: the tests with
        // missing rows see rows grow.
        int rows = 12, columns = 7;
        EXPECT_EQ(d->Check_BarCode_Params(rows, columns, 0, g.cells), 0);
        EXPECT_EQ(d->m_iEcLevel, 2);
        EXPECT_EQ(d->m_iEcCount, 8);
        EXPECT_EQ(d->m_iRows, 12);
        EXPECT_EQ(d->m_iDataCount, g.codewords[0]);
        // Five data columns in 12 rows hold 60 codewords, 8 of them for error correction at level
        // 2, which leaves 52 for the descriptor to count.
        EXPECT_EQ(d->m_iDataCount + 8, 60);
        // Turned by 180 degrees, the symbol's first row, of cluster 0, is the last grid row. Grid
        // row 0 then holds symbol row 11, of cluster 6, so the two layouts cannot be confused.
        const int first = reversed ? 11 : 0;
        EXPECT_EQ(d->m_RowClusters.data[first], 0);
    }
}

TEST(Pdf417ParamsTest, MissingTopRowsAreInserted) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(5, 2, 12);
    Grid g;
    ASSERT_TRUE(pdf417_grids::fromZint(g, s, false, false));
    // The pointer is kept to show that the insertion moves the surviving cells back to their true
    // rows instead of making new ones.
    BARCODE_CW_ITEM* third = g.at(2, 3);
    g.dropTopRows(2);
    auto d = decoder();
    // After the drop, grid row 0 holds symbol row 2 and so has cluster 6. The clusters must be set
    // after dropTopRows, as they are taken from the shifted cells.
    g.setRowClusters(*d);
    int rows = 10, columns = 7;
    TraceCapture trace;
    EXPECT_EQ(d->Check_BarCode_Params(rows, columns, 0, g.cells), 0);
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(g.at(2, 3), third);
    ASSERT_NE(g.at(0, 1), nullptr);
    // Inserted cells are marked unread and invalid, so their codewords count as erasures.
    EXPECT_EQ(g.at(1, 4)->codeword, -1);
    EXPECT_EQ(g.at(1, 4)->invalid, 1);
    EXPECT_NE(trace.text.find("Missing lines before. diff = 2\n"), std::string::npos);
    // The lost descriptor is rebuilt from the symbol's size.
    EXPECT_EQ(d->m_iDataCount, 5 * 12 - 8);
    // This cell is the exception among the inserted ones: it gets 60 - 8 = 52 in place of -1.
    EXPECT_EQ(g.at(0, 1)->codeword, 5 * 12 - 8);
}

TEST(Pdf417ParamsTest, MissingBottomRowsAreAddedAtTheEnd) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(5, 2, 12);
    Grid g;
    ASSERT_TRUE(pdf417_grids::fromZint(g, s, false, false));
    // Clearing the row leaves null cells, and the count of 11 handed over agrees with that. The
    // cells that the check adds belong to the grid, which deletes them.
    g.clearRow(11);
    auto d = decoder();
    int rows = 11, columns = 7;
    TraceCapture trace;
    EXPECT_EQ(d->Check_BarCode_Params(rows, columns, 0, g.cells), 0);
    EXPECT_EQ(rows, 12);
    ASSERT_NE(g.at(11, 2), nullptr);
    EXPECT_EQ(g.at(11, 2)->codeword, -1);
    EXPECT_NE(trace.text.find("Check_BarCode_Params: added 1 rows at the end\n"), std::string::npos);
}

TEST(Pdf417ParamsTest, RowsCutAtTheBottomAreAddedWhileTheCorrectionCanRebuildThem) {
    // Beyond three rows, the missing rows are added only while their codewords, erasures, number no more
    // than the EC codewords less two (6 at level 2, 14 at level 3).
    const struct {
        // With one data column, six lost rows are 6 erasures and just fit level 2, while seven do
        // not. With two columns, four lost rows make 8 erasures: too many for level 2, but within
        // the 14 of level 3.
        const char* name;
        int dataColumns, level, symbolRows, keptRows;
        int answer;
    } cases[] = {
        {"4 of 16 rows lost, 1 data column, level 2", 1, 2, 16, 12, 0},
        {"6 of 18 rows lost, 1 data column, level 2", 1, 2, 18, 12, 0},
        {"7 of 19 rows lost, 1 data column, level 2", 1, 2, 19, 12, 3},
        {"4 of 16 rows lost, 2 data columns, level 2", 2, 2, 16, 12, 3},
        {"4 of 16 rows lost, 2 data columns, level 3", 2, 3, 16, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(c.dataColumns, c.level, c.symbolRows);
        ASSERT_FALSE(s.data.empty());
        Grid g;
        ASSERT_TRUE(pdf417_grids::fromZint(g, s, false, false));
        ASSERT_EQ(g.rows, c.symbolRows);
        for (int r = c.keptRows; r < c.symbolRows; ++r)
            g.clearRow(r);
        auto d = decoder();
        int rows = c.keptRows, columns = c.dataColumns + 2;
        TraceCapture trace;
        EXPECT_EQ(d->Check_BarCode_Params(rows, columns, 0, g.cells), c.answer);
        // A refusal is judged by its answer alone; the row count and the cells are looked at only
        // after an accepted repair.
        if (c.answer == 0) {
            EXPECT_EQ(rows, c.symbolRows);
            ASSERT_NE(g.at(c.symbolRows - 1, 1), nullptr);
            EXPECT_EQ(g.at(c.symbolRows - 1, 1)->codeword, -1);
            EXPECT_NE(
                trace.text.find("added " + std::to_string(c.symbolRows - c.keptRows) + " rows at the end"),
                std::string::npos)
                << trace.text;
        }
    }
}

TEST(Pdf417ParamsTest, ContradictionsAndWeakVotes) {
    struct Case {
        const char* name;
        int symbolRows, keptRows, columns; // keptRows: upright rows handed over
        int answer;
    };
    // The grid keeps all the rows zint drew; only the counts handed over disagree with the
    // indicators. In the first case four missing rows of five columns would be 20 erasures,
    // against 6 allowed. In the last, the tenth row has only null cells.
    const Case cases[] = {
        {"12 of 16 rows", 16, 12, 7, 3},
        {"columns differ", 12, 12, 8, 3},
        {"a row more than the symbol", 9, 10, 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(5, 2, c.symbolRows);
        Grid g;
        ASSERT_TRUE(pdf417_grids::fromZint(g, s, false, false));
        auto d = decoder();
        int rows = c.keptRows, columns = c.columns;
        EXPECT_EQ(d->Check_BarCode_Params(rows, columns, 0, g.cells), c.answer);
    }
    // Every indicator unread: no vote, answer 1.
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(5, 2, 12);
    Grid g;
    ASSERT_TRUE(pdf417_grids::fromZint(g, s, false, false));
    // Columns 0 and 6 are the two row indicators. The data codewords stay readable, yet they give
    // no vote on rows, level or columns.
    for (int r = 0; r < 12; ++r) {
        g.at(r, 0)->codeword = -1;
        g.at(r, 6)->codeword = -1;
    }
    auto d = decoder();
    int rows = 12, columns = 7;
    EXPECT_EQ(d->Check_BarCode_Params(rows, columns, 0, g.cells), 1);
}

TEST(Pdf417ParamsTest, BadDescriptorIsReplacedWithBothTraces) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(5, 2, 12);
    Grid g;
    ASSERT_TRUE(pdf417_grids::fromZint(g, s, false, false));
    // The first data cell is the descriptor. 7 + 8 = 15 does not match the 60 codewords of the
    // grid, so the check puts 60 - 8 = 52 into both the cell and m_iDataCount.
    g.at(0, 1)->codeword = 7;
    auto d = decoder();
    int rows = 12, columns = 7;
    TraceCapture trace;
    EXPECT_EQ(d->Check_BarCode_Params(rows, columns, 0, g.cells), 0);
    EXPECT_EQ(d->m_iDataCount, 52);
    EXPECT_EQ(g.at(0, 1)->codeword, 52);
    EXPECT_NE(
        trace.text.find("Read number of codewords does not match the calculated one !!! comp. total = 7, "
                        "error correction = 8. read 60\n"),
        std::string::npos);
    EXPECT_NE(trace.text.find("Calculated rows: 12 and columns: 5\n"), std::string::npos);
}

TEST(Pdf417ParamsTest, LevelNineAsksForTheNextThreshold) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(5, 2, 12);
    Grid g;
    ASSERT_TRUE(pdf417_grids::fromZint(g, s, false, false));
    // Level values 27 to 29 sit in the left indicators of cluster 3 and the right ones of cluster 6.
    for (int r = 0; r < 12; ++r) {
        // An indicator codeword is 30 * (r / 3) plus a value, and here the value is 3 * level +
        // (rows - 1) % 3. So 28 means level 9, one above the highest that exists. The row part
        // stays right: row 4 gets 30 + 28 = 58. All eight cells that carry the level agree on it,
        // so no good vote is left.
        if (r % 3 == 1)
            g.at(r, 0)->codeword = static_cast<INT16>((r / 3) * 30 + 28);
        if (r % 3 == 2)
            g.at(r, 6)->codeword = static_cast<INT16>((r / 3) * 30 + 28);
    }
    auto d = decoder();
    int rows = 12, columns = 7;
    EXPECT_EQ(d->Check_BarCode_Params(rows, columns, 0, g.cells), 1);
}

TEST(Pdf417ParamsTest, CompactSymbolUsesTheLeftIndicatorsOnly) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(4, 1, 9, true);
    ASSERT_FALSE(s.data.empty());
    Grid g;
    // A compact symbol has no right indicator, so its five columns are the left indicator and four
    // data columns. The decoder must be told as well, or it would take the last data column for an
    // indicator.
    ASSERT_TRUE(pdf417_grids::fromZint(g, s, true, false));
    ASSERT_EQ(g.columns, 5);
    auto d = decoder(false, true);
    int rows = 9, columns = 5;
    EXPECT_EQ(d->Check_BarCode_Params(rows, columns, 0, g.cells), 0);
    EXPECT_EQ(d->m_iEcLevel, 1);
    // Four data columns in nine rows hold 36 codewords, and level 1 uses 4 of them.
    EXPECT_EQ(d->m_iDataCount + 4, 36);
}
