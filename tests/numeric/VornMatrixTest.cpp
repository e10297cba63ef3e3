// Tests of the dense matrix template: storage and views, products, and the two linear solvers against
// a reference least-squares solve in long double.
#include "VornMatrix.h"

#include "MfcExceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using VornMatrix::CMatrix;

namespace {

// Create receives only a pointer, so values must hold at least nRows * nCols entries, one row
// after the other. The 1 x 1 or larger matrix made first gives Create something to replace; its
// zero fill and diagonal do not show afterwards.
CMatrix<double> fromRows(uint32_t nRows, uint32_t nCols, const std::vector<double>& values) {
    CMatrix<double> m(nRows, nCols, 0, 0);
    m.Create(nRows, nCols, 0, 0, values.data());
    return m;
}

// An n x 1 matrix, the shape in which the solvers take right-hand sides and return solutions.
CMatrix<double> column(const std::vector<double>& values) {
    return fromRows(static_cast<uint32_t>(values.size()), 1, values);
}

// Least-squares solution of A x = b through AᵀA x = Aᵀb, by Gauss-Jordan elimination with full pivoting
// in long double. Returns false when the normal matrix is (numerically) singular.
bool referenceSolve(uint32_t m, uint32_t n, const std::vector<double>& a, const std::vector<double>& b,
                    std::vector<long double>& x) {
    // Both sums build up from zero. In the products one factor is cast before the multiplication,
    // so the product itself is formed in long double and not rounded to double first.
    std::vector<long double> ata(n * n, 0), atb(n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j)
            for (uint32_t k = 0; k < m; ++k)
                ata[i * n + j] += static_cast<long double>(a[k * n + i]) * a[k * n + j];
        for (uint32_t k = 0; k < m; ++k)
            atb[i] += static_cast<long double>(a[k * n + i]) * b[k];
    }
    // colOf[k] is the unknown that currently stands in column k. Exchanging columns renames
    // unknowns, so without this record the results would come out in pivot order.
    std::vector<uint32_t> colOf(n);
    for (uint32_t i = 0; i < n; ++i)
        colOf[i] = i;
    for (uint32_t k = 0; k < n; ++k) {
        // Only rows and columns from k on are searched, since the earlier ones already hold their
        // pivots. The comparison is strict, so the first of several equal entries is taken.
        uint32_t pr = k, pc = k;
        for (uint32_t i = k; i < n; ++i)
            for (uint32_t j = k; j < n; ++j)
                if (std::fabs(ata[i * n + j]) > std::fabs(ata[pr * n + pc])) {
                    pr = i;
                    pc = j;
                }
        // The pivot is the largest entry left, so a tiny one means that the whole remaining block
        // is practically zero and some unknown is not determined. The limit is absolute, and x is
        // not touched on this path.
        if (std::fabs(ata[pr * n + pc]) < 1e-12L)
            return false;
        // A row exchange must take the right-hand side along, and a column exchange must take
        // colOf along; otherwise equations or unknowns would be mixed up.
        for (uint32_t j = 0; j < n; ++j)
            std::swap(ata[k * n + j], ata[pr * n + j]);
        std::swap(atb[k], atb[pr]);
        for (uint32_t i = 0; i < n; ++i)
            std::swap(ata[i * n + k], ata[i * n + pc]);
        std::swap(colOf[k], colOf[pc]);
        for (uint32_t i = 0; i < n; ++i) {
            if (i == k)
                continue;
            // The factor is taken before the inner loop, because that loop turns ata[i * n + k]
            // into zero. Rows above the pivot are cleared as well as those below, so no back
            // substitution is needed at the end.
            const long double f = ata[i * n + k] / ata[k * n + k];
            for (uint32_t j = 0; j < n; ++j)
                ata[i * n + j] -= f * ata[k * n + j];
            atb[i] -= f * atb[k];
        }
    }
    x.assign(n, 0);
    // Only the diagonal is left. For A = [0 2; 1 3] and b = (4, 11) the normal matrix is [1 3; 3
    // 13] with right side (11, 41). The pivot 13 makes colOf = {1, 0}, and the divisions give x[1]
    // = 26 / 13 = 2 and x[0] = (20/13) / (4/13) = 5.
    for (uint32_t k = 0; k < n; ++k)
        x[colOf[k]] = atb[k] / ata[k * n + k];
    return true;
}

// One linear system: a has m * n entries and b has one entry per row, so m. The tests index both
// vectors by these sizes without checking them.
struct SystemCase {
    const char* name;
    uint32_t m;
    uint32_t n;
    std::vector<double> a; // m x n, row after row
    std::vector<double> b;
};

// Each system has at least as many equations as unknowns and independent columns, so the normal
// matrix can be inverted and the solution is unique. The list is built on the first call and the
// reference stays valid afterwards.
const std::vector<SystemCase>& solvableSystems() {
    static const std::vector<SystemCase> cases = {
        {"2x2 with zero pivot in the first row", 2, 2, {0, 2, 1, 3}, {4, 11}},
        {"2x2 general", 2, 2, {4, -1, 2, 5}, {3.5, -1}},
        {"3x3 diagonally dominant", 3, 3, {10, 2, -1, 3, 12, 4, -2, 1, 9}, {7, -3, 20}},
        {"3x3 needing row exchanges", 3, 3, {0, 0, 2, 0, 3, 1, 5, 1, 1}, {4, 5, 13}},
        // Choosing the pivot of column 1 by unreduced entries would take row 1, whose reduced entry is 0.
        {"3x3 whose pivot must follow reduced values", 3, 3, {1, 1, 0, 1, 1, 1, 0, 1, 1}, {2, 3, 5}},
        {"3x3 with large and small scales", 3, 3, {1e3, 1, 0, 1, 1e-3, 1, 0, 1, 1e2}, {1, 2, 3}},
        {"tall 5x2 line fit", 5, 2, {0, 1, 1, 1, 2, 1, 3, 1, 4, 1}, {1.1, 2.9, 5.2, 6.8, 9.1}},
        {"tall 6x3 quadratic fit",
         6,
         3,
         {0, 0, 1, 1, 1, 1, 4, 2, 1, 9, 3, 1, 16, 4, 1, 25, 5, 1},
         {1, 2.2, 4.9, 10.1, 17.2, 25.8}},
        {"tall 4x3 consistent", 4, 3, {1, 2, 3, 2, 0, 1, 1, 1, 1, 3, -1, 2}, {14, 5, 6, 7}},
    };
    return cases;
}

// Reads column 0 through operator(), so a transposed view gives its seen order and not its storage
// order. Further columns are ignored.
std::vector<double> values(const CMatrix<double>& x) {
    std::vector<double> v;
    for (uint32_t i = 0; i < x.rows; ++i)
        v.push_back(x(i, 0));
    return v;
}

} // namespace

// The third constructor argument fills the matrix and the fourth goes on the diagonal, which in a
// 3 x 2 matrix ends after two entries and leaves the last row all fill.
TEST(VornMatrixTest, ConstructionFillsStorageAndDiagonal) {
    CMatrix<double> m(3, 2, 0, 1);
    EXPECT_EQ(m.rows, 3u);
    EXPECT_EQ(m.cols, 2u);
    EXPECT_EQ(m.allocRows, 3u);
    EXPECT_EQ(m.allocCols, 2u);
    EXPECT_EQ(m.first, m.block);
    // last points at the final element, not one past it: 3 * 2 - 1 = 5.
    EXPECT_EQ(m.last, m.block + 5);
    EXPECT_FALSE(m.transposed);
    // Element (i, j) lies at i * rowStride + j * colStride, so here (2, 1) is at 2 * 2 + 1 * 1 =
    // 5.
    EXPECT_EQ(m.colStride, 1u);
    EXPECT_EQ(m.rowStride, 2u);
    const double expected[3][2] = {{1, 0}, {0, 1}, {0, 0}};
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t j = 0; j < 2; ++j)
            EXPECT_EQ(m(i, j), expected[i][j]) << i << "," << j;

    // In storage the diagonal of a 2 x 4 matrix falls on elements 0 and 1 * 4 + 1 = 5.
    CMatrix<int> wide(2, 4, 7, -1);
    EXPECT_EQ(std::vector<int>(wide.block, wide.block + 8), (std::vector<int>{-1, 7, 7, 7, 7, -1, 7, 7}));
}

// The elements keep their order in the new block and only the strides change places: t(2, 0) reads
// element 2 * 1 + 0 * 3 = 2, which is a(0, 2) = 3.
TEST(VornMatrixTest, TransposeIsAViewOfAnUnchangedCopy) {
    const CMatrix<double> a = fromRows(2, 3, {1, 2, 3, 4, 5, 6});
    const CMatrix<double> t = a.Transpose();
    EXPECT_EQ(t.rows, 3u);
    EXPECT_EQ(t.cols, 2u);
    EXPECT_TRUE(t.transposed);
    EXPECT_EQ(t.rowStride, 1u);
    EXPECT_EQ(t.colStride, 3u);
    EXPECT_NE(t.block, a.block);
    EXPECT_EQ(std::vector<double>(t.block, t.block + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    for (uint32_t i = 0; i < 2; ++i)
        for (uint32_t j = 0; j < 3; ++j)
            EXPECT_EQ(t(j, i), a(i, j));

    const CMatrix<double> back = t.Transpose();
    EXPECT_FALSE(back.transposed);
    EXPECT_EQ(back.rows, 2u);
    EXPECT_EQ(back(1, 2), 6);
}

TEST(VornMatrixTest, CopiesOwnTheirStorage) {
    CMatrix<double> a = fromRows(2, 2, {1, 2, 3, 4});
    CMatrix<double> copy(a);
    copy(0, 1) = 9;
    EXPECT_EQ(a(0, 1), 2);
    EXPECT_NE(copy.block, a.block);

    // Copying a view keeps its orientation: viewCopy(1, 0) is a(0, 1) = 2.
    const CMatrix<double> view = a.Transpose();
    CMatrix<double> viewCopy(view);
    EXPECT_TRUE(viewCopy.transposed);
    EXPECT_EQ(viewCopy(1, 0), 2);

    CMatrix<double> target(2, 2, 0, 0);
    double* const storage = target.block;
    target = view;
    EXPECT_EQ(target.block, storage) << "assignment between equal shapes keeps the storage";
    EXPECT_TRUE(target.transposed);
    EXPECT_EQ(target(0, 1), 3);
    EXPECT_EQ(target(1, 0), 2);
    // A write to the target must not show in the view it was assigned from, so the elements were
    // copied into the kept storage and not shared.
    target(0, 0) = -1;
    EXPECT_EQ(view(0, 0), 1);
}

TEST(VornMatrixTest, AssignmentBetweenShapesBecomesAFullCopy) {
    // Shapes are the caller's duty, but a mismatch must never reach outside the storage.
    CMatrix<double> small(1, 1, 5, 5);
    // Six elements do not fit the single one of small, so the assignment has to find new storage.
    // The last element, (2, 1), is read to show that the copy is complete.
    const CMatrix<double> big = fromRows(3, 2, {1, 2, 3, 4, 5, 6});
    small = big;
    EXPECT_EQ(small.rows, 3u);
    EXPECT_EQ(small.cols, 2u);
    EXPECT_EQ(small(2, 1), 6);

    // The same seen shape over storage of another layout: the view is taken over, the storage kept.
    CMatrix<double> sameCount(2, 3, 0, 0);
    // Traced through the strides, (1, 2) is element 1 * 1 + 2 * 2 = 5 with value 6, and (0, 1) is
    // element 2 with value 3. Keeping the old row stride of 3 would read other elements.
    sameCount = big.Transpose(); // 2 x 3 seen over 3 x 2 storage
    EXPECT_EQ(sameCount(1, 2), 6);
    EXPECT_EQ(sameCount(0, 1), 3);

    CMatrix<double> shrink(4, 4, 1, 1);
    shrink = CMatrix<double>(2, 1, 3, 3);
    EXPECT_EQ(shrink.rows, 2u);
    EXPECT_EQ(shrink(1, 0), 3);
}

TEST(VornMatrixTest, CreateAndFill) {
    CMatrix<double> m(1, 1, 0, 0);
    // Without data the fill and diagonal values are used: 4 everywhere but at elements 0 and 1 * 3
    // + 1 = 4.
    EXPECT_TRUE(m.Create(2, 3, 4, 1, nullptr));
    EXPECT_EQ(m.rows, 2u);
    EXPECT_EQ(m.cols, 3u);
    EXPECT_EQ(std::vector<double>(m.block, m.block + 6), (std::vector<double>{1, 4, 4, 4, 1, 4}));
    const double data[] = {9, 8, 7, 6};
    EXPECT_TRUE(m.Create(4, 1, 0, 0, data));
    EXPECT_EQ(values(m), (std::vector<double>{9, 8, 7, 6}));

    // Fill works through the strides, so on a transposed view the diagonal is the seen one.
    CMatrix<int> p(2, 3, 0, 0);
    CMatrix<int> t = p.Transpose();
    // Element (1, 1) of this 3 x 2 view is at 1 * 1 + 1 * 3 = 4 in storage. A fill that took the
    // storage for plain rows of two would put the second 1 at element 3.
    t.Fill(5, 1);
    EXPECT_EQ(t(0, 0), 1);
    EXPECT_EQ(t(1, 1), 1);
    EXPECT_EQ(t(2, 0), 5);
    EXPECT_EQ(t(2, 1), 5);
}

TEST(VornMatrixTest, ProductsAndElementwiseOperations) {
    const CMatrix<double> a = fromRows(2, 3, {1, 2, 3, 4, 5, 6});
    const CMatrix<double> b = fromRows(3, 2, {7, 8, 9, 10, 11, 12});
    // The first entry is 1 * 7 + 2 * 9 + 3 * 11 = 58.
    const CMatrix<double> p = a * b;
    ASSERT_EQ(p.rows, 2u);
    ASSERT_EQ(p.cols, 2u);
    EXPECT_EQ(p(0, 0), 58);
    EXPECT_EQ(p(0, 1), 64);
    EXPECT_EQ(p(1, 0), 139);
    EXPECT_EQ(p(1, 1), 154);

    // The left factor is a transposed view, so the product must follow its strides: entry (1, 2)
    // is 2 * 3 + 5 * 6 = 36. The result is symmetric, hence the same value at (2, 1).
    const CMatrix<double> ata = a.Transpose() * a;
    ASSERT_EQ(ata.rows, 3u);
    EXPECT_EQ(ata(0, 0), 17);
    EXPECT_EQ(ata(1, 2), 36);
    EXPECT_EQ(ata(2, 1), 36);

    const CMatrix<double> x = column({1, -1, 2});
    EXPECT_EQ(values(MultiplyVector(a, x)), (std::vector<double>{5, 11}));

    const CMatrix<double> y = column({1, 2});
    // The product of the transposed y with a comes back as a column, not a row: 1 * 1 + 2 * 4 = 9,
    // then 12 and 15.
    const CMatrix<double> aty = TransposeTimes(y, a);
    ASSERT_EQ(aty.rows, 3u);
    ASSERT_EQ(aty.cols, 1u);
    EXPECT_EQ(values(aty), (std::vector<double>{9, 12, 15}));
    EXPECT_EQ(aty.Dot(aty), 81 + 144 + 225);

    CMatrix<double> d = a - a.Transpose().Transpose();
    for (uint32_t i = 0; i < 2; ++i)
        for (uint32_t j = 0; j < 3; ++j)
            EXPECT_EQ(d(i, j), 0);
    CMatrix<double> s(a);
    s *= -2;
    EXPECT_EQ(s(1, 2), -12);
}

TEST(VornMatrixTest, SolversMatchReferenceOnWellConditionedSystems) {
    for (const SystemCase& c : solvableSystems()) {
        SCOPED_TRACE(c.name);
        std::vector<long double> expected;
        ASSERT_TRUE(referenceSolve(c.m, c.n, c.a, c.b, expected));
        const CMatrix<double> a = fromRows(c.m, c.n, c.a);
        const CMatrix<double> b = column(c.b);
        CMatrix<double> xLU(c.n, 1, 0, 0);
        CMatrix<double> xGauss(c.n, 1, 0, 0);
        ASSERT_TRUE(a.SolveLU(b, xLU));
        ASSERT_TRUE(a.SolveGauss(b, xGauss));
        for (uint32_t i = 0; i < c.n; ++i) {
            // The tolerance grows with the size of the unknown but does not fall below 1e-9: an
            // expected 5 allows 6e-9, an expected 0 still 1e-9.
            const double tol = 1e-9 * (1 + std::fabs(static_cast<double>(expected[i])));
            EXPECT_NEAR(xLU(i, 0), static_cast<double>(expected[i]), tol) << "LU, unknown " << i;
            EXPECT_NEAR(xGauss(i, 0), static_cast<double>(expected[i]), tol) << "Gauss, unknown " << i;
        }
        // The least-squares solution leaves a residual orthogonal to every column of A.
        for (uint32_t j = 0; j < c.n; ++j) {
            // g is column j of A times the residual A x - b. This check needs no reference
            // solution, so it would also expose an error in referenceSolve that the comparison
            // above shares.
            double g = 0;
            for (uint32_t k = 0; k < c.m; ++k) {
                double r = -c.b[k];
                for (uint32_t q = 0; q < c.n; ++q)
                    r += c.a[k * c.n + q] * xLU(q, 0);
                g += c.a[k * c.n + j] * r;
            }
            EXPECT_NEAR(g, 0, 1e-8) << "normal equation " << j;
        }
        EXPECT_EQ(b.rows, c.m) << "the right-hand side is not changed";
        EXPECT_EQ(b(0, 0), c.b[0]);
    }
}

TEST(VornMatrixTest, ExchangedRowsGiveTheExactSolution) {
    // First column (0, 1): the decomposition must exchange the rows; the solution is exact.
    const CMatrix<double> a = fromRows(2, 2, {0, 2, 1, 3});
    const CMatrix<double> b = column({4, 11});
    CMatrix<double> x(2, 1, 0, 0);
    // By hand, 2 * 2 = 4 from the first row and 5 + 3 * 2 = 11 from the second, so x = (5, 2).
    ASSERT_TRUE(a.SolveLU(b, x));
    EXPECT_EQ(values(x), (std::vector<double>{5, 2}));

    // DecomposeLU overwrites the matrix it is called on with the factors, so it works on a copy.
    // perm(i, 0) is the source row that ended up in row i.
    CMatrix<double> lu(a);
    CMatrix<int> perm(2, 1, 0, 0);
    ASSERT_TRUE(lu.DecomposeLU(perm));
    EXPECT_EQ(perm(0, 0), 1);
    EXPECT_EQ(perm(1, 0), 0);
    // L = [1 0; 0 1], U = [1 3; 0 2].
    EXPECT_EQ(std::vector<double>(lu.block, lu.block + 4), (std::vector<double>{1, 3, 0, 2}));
}

TEST(VornMatrixTest, DecompositionReproducesThePermutedMatrix) {
    const std::vector<double> src = {2, -1, 0, 4, 1, 3, -2, 5, 1};
    CMatrix<double> lu = fromRows(3, 3, src);
    CMatrix<int> perm(3, 1, 0, 0);
    ASSERT_TRUE(lu.DecomposeLU(perm));
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            double sum = 0;
            // Both factors share one block: L lies below the diagonal with its ones not stored, U
            // on and above it. Terms beyond min(i, j) are zero in one of the factors, and reading
            // them from the block would pick up entries of the other.
            for (uint32_t k = 0; k <= std::min(i, j); ++k)
                sum += (k == i ? 1.0 : lu(i, k)) * lu(k, j);
            EXPECT_NEAR(sum, src[perm(i, 0) * 3 + j], 1e-12) << i << "," << j;
        }
    }
    CMatrix<double> notSquare(2, 3, 1, 1);
    EXPECT_FALSE(notSquare.DecomposeLU(perm));
    CMatrix<int> shortPerm(2, 1, 0, 0);
    EXPECT_FALSE(lu.DecomposeLU(shortPerm)) << "a permutation column of the wrong length is refused";
}

// Singular means no unique solution, even if solutions exist: the two equal rows have equal
// right-hand sides, and the call must still fail. In the tall case the first column is three times
// the second, so the normal matrix [36 12; 12 4] has determinant 0.
TEST(VornMatrixTest, SingularSystemsFail) {
    const std::vector<SystemCase> cases = {
        {"two equal rows", 3, 3, {1, 2, 3, 1, 2, 3, 0, 1, 4}, {1, 1, 2}},
        {"zero matrix", 2, 2, {0, 0, 0, 0}, {1, 2}},
        {"dependent columns", 3, 3, {1, 2, 3, 2, 4, 6.5, 3, 6, 1}, {1, 2, 3}},
        {"tall with equal x only", 4, 2, {3, 1, 3, 1, 3, 1, 3, 1}, {1, 2, 3, 4}},
        {"tall with zero column", 3, 2, {0, 1, 0, 2, 0, 3}, {1, 2, 3}},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CMatrix<double> a = fromRows(c.m, c.n, c.a);
        const CMatrix<double> b = column(c.b);
        CMatrix<double> x(c.n, 1, 0, 0);
        EXPECT_FALSE(a.SolveLU(b, x));
        EXPECT_FALSE(a.SolveGauss(b, x));
    }
}

// The solvers ask for n <= m, a right-hand side of m rows and a solution of n rows; each case
// breaks one of these.
TEST(VornMatrixTest, ShapeMismatchesFail) {
    struct Case {
        const char* name;
        uint32_t m, n, bRows, xRows;
    };
    const Case cases[] = {
        {"more unknowns than equations", 2, 3, 2, 3},
        {"right-hand side too short", 3, 2, 2, 2},
        {"right-hand side too long", 2, 2, 3, 2},
        {"solution too short", 3, 2, 3, 1},
        {"solution too long", 2, 2, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fill 1 with diagonal 2 gives independent columns whenever m >= n, as in [2 1; 1 2; 1 1],
        // so in those cases the refusal comes from the shapes and not from a singular matrix.
        const CMatrix<double> a(c.m, c.n, 1, 2);
        const CMatrix<double> b(c.bRows, 1, 1, 1);
        CMatrix<double> x(c.xRows, 1, 0, 0);
        EXPECT_FALSE(a.SolveLU(b, x));
        EXPECT_FALSE(a.SolveGauss(b, x));
    }
}

// With no unknowns there is no pivot that could fail, so both solvers report success and leave the
// empty solution as it is.
TEST(VornMatrixTest, EmptySystemIsHarmless) {
    const CMatrix<double> a(0, 0, 0, 0);
    const CMatrix<double> b(0, 1, 0, 0);
    CMatrix<double> x(0, 1, 0, 0);
    EXPECT_TRUE(a.SolveLU(b, x));
    EXPECT_TRUE(a.SolveGauss(b, x));
    EXPECT_EQ(x.rows, 0u);
}

TEST(VornMatrixTest, UnobtainableStorageThrowsTheMemoryException) {
    bool thrown = false;
    try {
        // The element count has to be checked in wide arithmetic: multiplied in 32 bits, these
        // sizes wrap round to 1 and a tiny block would pass for the huge matrix.
        CMatrix<double> huge(0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0);
    } catch (CMemoryException* e) {
        thrown = true;
        // MFC exceptions are thrown as pointers, and the handler that ends one has to release it
        // with Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);

    CMatrix<double> m(2, 2, 1, 1);
    thrown = false;
    try {
        m.Create(0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, nullptr);
    } catch (CMemoryException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    // A failed Create leaves an empty matrix, not the former 2 x 2 one: sizes and block agree, so
    // nothing can index storage that is gone.
    EXPECT_EQ(m.block, nullptr);
    EXPECT_EQ(m.rows, 0u);
}
