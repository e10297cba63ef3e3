// PDF417 error detection and correction of the contour-store reader, on codewords read from zint
// symbols (an encoder of its own) with drawn damage.
#include "barcodes/CPdf417.h"

#include "Pdf417Grids.h"
#include "Trace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using pdf417_grids::Grid;
using pdf417_grids::prepared;
using pdf417_grids::TraceCapture;

namespace {

// EC codewords number 2 << level, so level 2 gives 8 of them; the tests size their damage against
// that count.
zint_symbols::Symbol symbol(int level, int dataColumns, int letters) {
    return {BARCODE_PDF417, pdf417_grids::letters(letters), dataColumns, 0, level};
}

// Cell of the p-th codeword in reading order of an upright grid.
BARCODE_CW_ITEM* nth(Grid& g, int p) {
    // Both row indicators count as columns, so the data width is two less. With five data columns,
    // codeword 7 is at row 1, column 3. A grid laid out upside down needs Reading_Order_Cells
    // instead.
    const int w = g.columns - 2;
    return g.at(p / w, 1 + p % w);
}

} // namespace

// The coefficients are held constant term first, without the leading 1, modulo 929. At level 0, (x
// - 3)(x - 9) = x^2 - 12x + 27 gives 27 and 929 - 12 = 917.
TEST(Pdf417ErrorCorrectionTest, GeneratorsAreTheStandardOnes) {
    CPdf417 d;
    d.m_iEcLevel = 0;
    d.Select_EC_Coefficients();
    ASSERT_EQ(d.m_iEcCoefficientCount, 2);
    EXPECT_EQ(d.m_pEcCoefficients[0], 27);
    EXPECT_EQ(d.m_pEcCoefficients[1], 917);
    d.m_iEcLevel = 1;
    d.Select_EC_Coefficients();
    ASSERT_EQ(d.m_iEcCoefficientCount, 4);
    EXPECT_EQ(std::vector<INT32>(d.m_pEcCoefficients, d.m_pEcCoefficients + 4),
              (std::vector<INT32>{522, 568, 723, 809}));
    // The highest level has 2 << 8 = 512 coefficients, of which only the number is checked.
    d.m_iEcLevel = 8;
    d.Select_EC_Coefficients();
    EXPECT_EQ(d.m_iEcCoefficientCount, 512);
}

TEST(Pdf417ErrorCorrectionTest, ZintSymbolsPassTheCheckAtEveryLevel) {
    for (int level : {0, 1, 2, 3, 4, 5, 8}) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "level " << level << (reversed ? " reversed" : ""));
            Grid g;
            // Level 8 alone brings 512 EC codewords. Over 28 data columns they need at least 19
            // rows, where six columns would need at least 86.
            ASSERT_TRUE(pdf417_grids::fromZint(g, symbol(level, level == 8 ? 28 : 6, 40), false, reversed));
            auto d = prepared(g, level, reversed);
            EXPECT_TRUE(d->Check_EC(false));
            // A true answer still allows a few differences at the higher levels, so the computed
            // and the read EC codewords are also compared one by one.
            for (int i = 0; i < d->m_iEcCount; ++i)
                ASSERT_EQ(d->m_ComputedEc.data[i], d->m_ReadEc.data[i]) << i;
        }
    }
}

TEST(Pdf417ErrorCorrectionTest, CheckToleratesAnEighthOfTheEcCodewords) {
    // The number of differing EC codewords may reach an eighth of their count: 16 / 8 = 2 at level
    // 3, and 2 / 8 = 0 at level 0. Unread ones do not count as differing, so level 0 passes with
    // both of its EC codewords unread.
    struct Case {
        const char* name;
        int level;
        int differing, unread;
        bool passes;
    };
    const Case cases[] = {
        {"level 0, one differs", 0, 1, 0, false},           {"level 3, two differ", 3, 2, 0, true},
        {"level 3, three differ", 3, 3, 0, false},          {"level 0, unread EC", 0, 0, 2, true},
        {"level 3, two differ, six unread", 3, 2, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        ASSERT_TRUE(pdf417_grids::fromZint(g, symbol(c.level, 6, 40), false, false));
        auto d = prepared(g, c.level);
        // Adding 1 modulo 929 keeps the value a valid codeword that surely differs from the right
        // one.
        for (int i = 0; i < c.differing; ++i)
            d->m_ReadEc.data[i] = (d->m_ReadEc.data[i] + 1) % 929;
        // The unread codewords start after the differing ones, so that neither kind of damage
        // overwrites the other.
        for (int i = 0; i < c.unread; ++i)
            d->m_ReadEc.data[c.differing + i] = -1;
        EXPECT_EQ(d->Check_EC(false), c.passes);
    }
}

// One or two unread data codewords are found again, but three are refused, although level 2 has
// eight EC codewords. The damage goes into the decoder's own array, which is where Solve_Erasures
// leaves its result.
TEST(Pdf417ErrorCorrectionTest, UnreadDataCodewordsAreSearched) {
    for (int unread : {1, 2, 3}) {
        SCOPED_TRACE(unread);
        Grid g;
        ASSERT_TRUE(pdf417_grids::fromZint(g, symbol(2, 5, 30), false, false));
        auto d = prepared(g, 2);
        const int positions[3] = {3, 7, 11};
        for (int i = 0; i < unread; ++i)
            d->m_DataCodewords.data[positions[i]] = -1;
        TraceCapture trace;
        const bool solved = d->Solve_Erasures();
        if (unread <= 2) {
            EXPECT_TRUE(solved);
            for (int i = 0; i < unread; ++i)
                EXPECT_EQ(d->m_DataCodewords.data[positions[i]], g.codewords[positions[i]]);
            EXPECT_NE(trace.text.find("O.K\n"), std::string::npos);
            d->Copy_Codewords_Out(g.cells);
            EXPECT_EQ(nth(g, positions[0])->codeword, g.codewords[positions[0]]);
        } else {
            EXPECT_FALSE(solved);
            EXPECT_EQ(trace.text, ""); // not searched, not even checked
        }
    }
}

TEST(Pdf417ErrorCorrectionTest, CandidateSearchIsBoundedAndFindsTheCodewords) {
    struct Case {
        const char* name;
        int counts[3];
        bool searched;
    };
    // The number of combinations is the product of the candidate counts: 10 * 10 * 21 = 2,100 is
    // refused and 10 * 10 * 20 = 2,000 is still searched. The untouched cells have one candidate
    // each and leave the product as it is.
    const Case cases[] = {
        {"2,100 combinations", {10, 10, 21}, false},
        {"2,000 combinations", {10, 10, 20}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        ASSERT_TRUE(pdf417_grids::fromZint(g, symbol(1, 5, 30), false, false));
        auto d = prepared(g, 1);
        const int positions[3] = {2, 5, 9};
        for (int i = 0; i < 3; ++i) {
            BARCODE_CW_ITEM* cell = d->m_DataCells.data[positions[i]];
            const int right = cell->codeword;
            cell->candCount = static_cast<INT16>(c.counts[i]);
            // These candidates start one above the right codeword and run at most 21 further, so
            // all of them are wrong until the last is replaced. The right combination is thus the
            // last one of all three lists.
            for (int k = 0; k < c.counts[i]; ++k)
                cell->candCodewords[k] = static_cast<INT16>((right + 1 + k) % 929);
            cell->candCodewords[c.counts[i] - 1] = static_cast<INT16>(right); // the last is right
        }
        EXPECT_EQ(d->Try_Candidates(), c.searched);
        if (c.searched) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(d->m_DataCodewords.data[positions[i]], g.codewords[positions[i]]);
        }
    }
    Grid g;
    ASSERT_TRUE(pdf417_grids::fromZint(g, symbol(1, 5, 30), false, false));
    auto d = prepared(g, 1);
    // A data cell without candidates leaves no combination to try.
    d->m_DataCells.data[4]->candCount = 0;
    EXPECT_FALSE(d->Try_Candidates());
}

TEST(Pdf417ErrorCorrectionTest, ErasurePassTakesUpToAllEcCodewords) {
    // An erasure uses up one EC codeword, so the eight of level 2 cover eight erasures and a ninth
    // is too many.
    for (const int erasures : {8, 9}) {
        SCOPED_TRACE(erasures);
        Grid g;
        ASSERT_TRUE(pdf417_grids::fromZint(g, symbol(2, 8, 60), false, false));
        const std::vector<int> original = g.codewords;
        auto d = prepared(g, 2);
        // The cells are damaged after prepared() has copied them, because CorrectErasures is
        // handed the grid itself. The positions run 2, 5, 8 and so on up to 26 for the ninth.
        for (int i = 0; i < erasures; ++i)
            nth(g, 2 + 3 * i)->codeword = -1;
        EXPECT_EQ(d->CorrectErasures(g.rows, g.columns, g.cells), erasures <= 8);
        for (int i = 0; i < erasures && erasures <= 8; ++i)
            EXPECT_EQ(nth(g, 2 + 3 * i)->codeword, original[size_t(2 + 3 * i)]);
    }
}

TEST(Pdf417ErrorCorrectionTest, ReedSolomonRepairsErrorsAndErasures) {
    struct Case {
        const char* name;
        int level;
        bool reversed;
        int errors, erasures;
        bool repaired;
    };
    // An error uses up two EC codewords and an erasure one. Four errors take all 8 of level 2,
    // three errors with four erasures take 10 of 16 at level 3, and thirty errors take 60 of 64 at
    // level 5. Three errors would need 6, but level 1 has 4.
    const Case cases[] = {
        {"level 2, four errors", 2, false, 4, 0, true},
        {"level 2, four errors upside down", 2, true, 4, 0, true},
        {"level 2, two erasures", 2, false, 0, 2, true},
        {"level 3, three errors and four erasures", 3, false, 3, 4, true},
        {"level 5, thirty errors", 5, false, 30, 0, true},
        {"level 8, two erasures", 8, false, 0, 2, true},
        {"level 1, three errors", 1, false, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        ASSERT_TRUE(pdf417_grids::fromZint(g, symbol(c.level, c.level == 8 ? 28 : 8, 60), false, c.reversed));
        const std::vector<int> original = g.codewords;
        auto d = prepared(g, c.level, c.reversed);
        // Sized for the whole grid, which leaves room to spare since the row indicators are left
        // out of the reading order.
        std::vector<BARCODE_CW_ITEM*> order(static_cast<size_t>(g.rows * g.columns));
        const int n = d->Reading_Order_Cells(g.rows, g.columns, g.cells, order.data(), int(order.size()));
        ASSERT_EQ(n, static_cast<int>(original.size()));
        // Errors sit at 1, 4, 7 and so on, erasures at 2, 5, 8, so they never meet. The shift of
        // 17 + i stays far below 929, so each value really changes.
        for (int i = 0; i < c.errors; ++i)
            order[size_t(1 + 3 * i)]->codeword =
                static_cast<INT16>((original[size_t(1 + 3 * i)] + 17 + i) % 929);
        for (int i = 0; i < c.erasures; ++i)
            order[size_t(2 + 3 * i)]->codeword = -1;
        const bool repaired = d->CorrectErrors(g.rows, g.columns, g.cells);
        EXPECT_EQ(repaired, c.repaired);
        if (!c.repaired)
            continue;
        // All codewords are compared, the undamaged ones too, so a repair that altered a good cell
        // would show.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(order[size_t(i)]->codeword, original[size_t(i)]) << i;
    }
}
