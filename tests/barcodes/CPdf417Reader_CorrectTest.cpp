/*
 * Checks the PDF417 error correction on codeword grids held in memory, with no image involved. The
 * generator polynomials and the arithmetic modulo 929 are tested first, as the later tests rest on
 * them. Those tests have fillReader lay out a valid grid and return its codewords, damage cells
 * through the reader's own pointers, run a correction pass and compare the cells with the returned
 * copy. Random damage comes from generators with fixed seeds, so a failure repeats from run to
 * run.
 */
#include "barcodes/CPdf417Reader.h"

#include "support/Pdf417ReaderGrids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

using pdf417_test::fillReader;

// Coefficients are stored lowest power first, without the leading 1. Level 0 is (x - 3)(x - 9) =
// x^2 - 12x + 27, and -12 is 917 modulo 929, which gives 27, 917.
TEST(CPdf417ReaderCorrectTest, GeneratorsAreTheStandardProducts) {
    const UINT32* g0 = Pdf417Generator(0);
    ASSERT_NE(g0, nullptr);
    EXPECT_EQ(g0[0], 27u);
    EXPECT_EQ(g0[1], 917u);
    const UINT32* g1 = Pdf417Generator(1);
    EXPECT_EQ(g1[0], 522u);
    EXPECT_EQ(g1[1], 568u);
    EXPECT_EQ(g1[2], 723u);
    EXPECT_EQ(g1[3], 809u);
    EXPECT_EQ(Pdf417Generator(9), nullptr);
    EXPECT_EQ(Pdf417Generator(-1), nullptr);
    // Every generator vanishes at 3^1 .. 3^k.
    for (int level = 0; level <= 8; ++level) {
        const int k = 2 << level;
        // One place more than the table supplies: the leading 1 has to be added by hand, or the
        // roots would not come out.
        CPolynomialFiniteField g(UINT32(k) + 1, 929, nullptr);
        std::copy(Pdf417Generator(level), Pdf417Generator(level) + k, g.coefficients);
        g.coefficients[k] = 1;
        UINT32 x = 1;
        for (int j = 1; j <= k; ++j) {
            x = x * 3 % 929;
            ASSERT_EQ(g.Evaluate(x), 0u) << "level " << level << " root " << j;
        }
    }
}

TEST(CPdf417ReaderCorrectTest, PolynomialKeepsCountsAndInverseIsByTrial) {
    const UINT32 a[] = {5, 0, 0};
    CPolynomialFiniteField p(3, 929, a), q(3, 929, a);
    p.Subtract(q);
    EXPECT_EQ(p.count, 3u); // not trimmed when the leading terms cancel
    p.MultiplyByX();
    EXPECT_EQ(p.count, 4u);
    const UINT32 lin[] = {928, 1}; // x - 1
    CPolynomialFiniteField r(2, 929, lin);
    UINT32 roots[2];
    ASSERT_EQ(r.FindRoots(roots), 1);
    EXPECT_EQ(roots[0], 1u);
    // 3 * 310 = 930, which is 1 modulo 929. Zero has no inverse and a modulus of 0 allows none;
    // both are answered with -1.
    EXPECT_EQ(InverseMod(3, 929), 310);
    EXPECT_EQ(InverseMod(0, 929), -1);
    EXPECT_EQ(InverseMod(5, 0), -1);
}

// Levels 0 to 8 with e wrong and f unread cells. The error pass takes an unread cell for an error of
// value 0, so it corrects while 2 (e + f) <= n_E; the erasure pass alone corrects f <= min(n_E, 15).
TEST(CPdf417ReaderCorrectTest, ErrorsAndErasuresWithinCapacityAreCorrected) {
    std::mt19937 rng(57);
    for (int level = 0; level <= 8; ++level) {
        const int nE = 2 << level;
        struct Mix {
            int e, f;
            bool erasuresOnly;
        };
        // At level 3 (16 EC codewords) the third mix is 4 errors and 4 unread cells, exactly the
        // limit: 2 * (4 + 4) = 16. At level 0 it comes to no damage at all, which the error pass
        // must accept too.
        const std::vector<Mix> mixes = {{nE / 2, 0, false},
                                        {0, std::min(15, nE / 2), false},
                                        {nE / 4, std::min(15, nE / 4), false},
                                        {1, 0, false},
                                        {0, 1, false},
                                        {0, std::min(15, nE), true}};
        for (const Mix& m : mixes) {
            SCOPED_TRACE(testing::Message() << "level " << level << " e " << m.e << " f " << m.f
                                            << (m.erasuresOnly ? " erasure pass" : " error pass"));
            CPdf417Reader reader(CImage(), 0, nullptr);
            std::vector<UINT16> data(30);
            for (auto& d : data)
                d = UINT16(rng() % 900);
            const std::vector<UINT16> all = fillReader(reader, data, level, 8);
            // These point at the reader's own codewords, data first and then EC, the order of the
            // returned copy. Writing through them damages the grid itself.
            std::vector<UINT16*> cells = reader.m_Data;
            cells.insert(cells.end(), reader.m_Ec.begin(), reader.m_Ec.end());
            std::set<size_t> touched;
            // A set, so that a position drawn twice does not lower the number of damaged cells.
            while (int(touched.size()) < m.e + m.f)
                touched.insert(rng() % cells.size());
            int n = 0;
            for (size_t i : touched) {
                // The shift is 1 to 927, never a multiple of 929, so the cell is sure to change.
                // The set iterates in ascending order, hence the errors take the lower positions
                // and the unread cells the higher ones.
                if (n++ < m.e)
                    *cells[i] = UINT16((*cells[i] + 1 + rng() % 927) % 929);
                else
                    *cells[i] = kNoCodeword;
            }
            ASSERT_TRUE(m.erasuresOnly ? reader.CorrectErasures() : reader.CorrectErrors());
            for (size_t i = 0; i < cells.size(); ++i)
                ASSERT_EQ(*cells[i], all[i]) << "cell " << i;
            // The check cannot succeed at levels 0 and 1 even on a corrected grid, so they are let
            // through here.
            EXPECT_TRUE(reader.Calc_ECD_CW() || level < 2);
        }
    }
}

TEST(CPdf417ReaderCorrectTest, BeyondCapacityIsRefusedOrMiscorrected) {
    std::mt19937 rng(7);
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        CPdf417Reader reader(CImage(), 0, nullptr);
        std::vector<UINT16> data(40);
        for (auto& d : data)
            d = UINT16(rng() % 900);
        const std::vector<UINT16> all = fillReader(reader, data, level, 6);
        const int nE = 2 << level;
        // Two writes more than the correctable number: at level 1, 4 against 2.
        for (int i = 0; i < nE / 2 + 2; ++i) {
            UINT16& cell = *reader.m_Data[size_t(3 * i + 1) % reader.m_Data.size()];
            cell = UINT16((cell + 5) % 929);
        }
        const bool ok = reader.CorrectErrors();
        std::vector<UINT32> s(static_cast<size_t>(nE));
        bool same = true;
        for (size_t i = 0; i < reader.m_Data.size(); ++i)
            same = same && *reader.m_Data[i] == all[i];
        // Holds for either result: the original data cannot come back from this much damage.
        EXPECT_FALSE(same);
        if (ok) { // a miscorrection lands on another codeword: its syndromes are zero
            reader.ComputeSyndromes(s.data());
            for (UINT32 v : s)
                EXPECT_EQ(v, 0u);
        }
    }
}

TEST(CPdf417ReaderCorrectTest, SixteenUnreadNeedTheErrorPass) {
    for (int level : {3, 4, 8}) {
        SCOPED_TRACE(level);
        CPdf417Reader reader(CImage(), 0, nullptr);
        std::vector<UINT16> data(60, 17);
        const std::vector<UINT16> all = fillReader(reader, data, level, 10);
        // Sixteen is one above the erasure pass's limit of 15. The error pass needs 2 * 16 = 32 EC
        // codewords: level 3 has 16 and fails, level 4 has exactly 32.
        for (int i = 0; i < 16; ++i)
            *reader.m_Data[size_t(2 * i + 1)] = kNoCodeword;
        EXPECT_FALSE(reader.CorrectErasures());
        // Runs on the same reader after the refusal, so a refused erasure pass must leave the grid
        // in a state that can still be corrected.
        const bool ok = reader.CorrectErrors();
        EXPECT_EQ(ok, level >= 4);
        if (ok) {
            for (size_t i = 0; i < reader.m_Data.size(); ++i)
                ASSERT_EQ(*reader.m_Data[i], all[i]);
        }
    }
}

TEST(CPdf417ReaderCorrectTest, CleanSymbolIsCheckedAndLeftAlone) {
    CPdf417Reader reader(CImage(), 0, nullptr);
    const std::vector<UINT16> all = fillReader(reader, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2, 4);
    EXPECT_TRUE(reader.Calc_ECD_CW());
    EXPECT_TRUE(reader.CorrectErrors());
    for (size_t i = 0; i < reader.m_Data.size(); ++i)
        EXPECT_EQ(*reader.m_Data[i], all[i]);
    // Levels 0 and 1 never pass the check (fewer than k / 8 differences is none at all).
    CPdf417Reader low(CImage(), 0, nullptr);
    fillReader(low, {1, 2, 3}, 0, 3);
    EXPECT_FALSE(low.Calc_ECD_CW());
    // Set after the grid is filled: a level outside 0 to 8 must fail the check.
    low.m_iErrLvl = 9;
    EXPECT_FALSE(low.Calc_ECD_CW());
}

} // namespace
