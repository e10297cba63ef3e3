// Dense matrix template with strided (transposable) views, products, and two solvers for A x = b:
// LU decomposition with partial pivoting and one refinement step, and Gaussian elimination with partial
// pivoting. Tall systems are solved in the least-squares sense through their normal equations.
#pragma once

#include "MfcExceptions.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace VornMatrix {

// Pivots and residuals below this magnitude count as zero.
inline constexpr double kSingularLimit = 1e-20;

template <class T> class CMatrix {
public:
    uint32_t allocRows = 0; // rows of the storage as allocated
    uint32_t allocCols = 0; // columns of the storage as allocated
    uint32_t rows = 0;      // rows as seen; exchanged with cols by transposition
    uint32_t cols = 0;      // columns as seen
    T* block = nullptr;     // owned storage of allocRows x allocCols elements, row after row
    T* first = nullptr;     // element (0, 0)
    T* last = nullptr;      // last element of the storage (block itself when the storage is empty)
    bool transposed = false;
    uint32_t colStride = 1; // elements between (i, j) and (i, j + 1)
    uint32_t rowStride = 0; // elements between (i, j) and (i + 1, j)

    // Every element set to fill, then the leading diagonal to diag: CMatrix(n, n, 0, 1) is the identity,
    // CMatrix(n, 1, 0, 0) a zero column. Throws the framework's memory exception when the storage cannot
    // be had.
    CMatrix(uint32_t nRows, uint32_t nCols, T fill, T diag) {
        Allocate(nRows, nCols);
        fillStorage(fill, diag);
    }

    // Independent copy: storage of its own, same view (transposition, strides, seen shape).
    CMatrix(const CMatrix& source) {
        Allocate(source.allocRows, source.allocCols);
        takeView(source);
        copyStorage(source);
    }

    virtual ~CMatrix() {
        release();
        allocRows = allocCols = rows = cols = 0;
    }

    // Fresh storage of nRows x nCols elements (contents undefined) seen untransposed. A block held
    // before is released first, so calling it on a live matrix does not leak.
    void Allocate(uint32_t nRows, uint32_t nCols) {
        release();
        allocRows = allocCols = rows = cols = 0;
        rowStride = 0;
        colStride = 1;
        transposed = false;
        const size_t count = static_cast<size_t>(nRows) * nCols;
        try {
            block = new T[count];
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
        allocRows = rows = nRows;
        allocCols = cols = nCols;
        first = block;
        last = count ? block + count - 1 : block;
        rowStride = nCols;
        colStride = 1;
    }

    // Replaces the storage with nRows x nCols elements, filled as by the constructor when data is null,
    // else copied from data in storage order (nRows x nCols values). Always returns true; an allocation
    // failure throws the framework's memory exception and leaves an empty matrix.
    bool Create(uint32_t nRows, uint32_t nCols, T fill, T diag, const T* data) {
        Allocate(nRows, nCols);
        if (data)
            std::copy(data, data + storageCount(), block);
        else
            fillStorage(fill, diag);
        return true;
    }

    // Every element seen set to fill and the leading diagonal to diag, through the strides.
    void Fill(T fill, T diag) {
        for (uint32_t i = 0; i < rows; ++i)
            for (uint32_t j = 0; j < cols; ++j)
                (*this)(i, j) = fill;
        for (uint32_t i = 0; i < std::min(rows, cols); ++i)
            (*this)(i, i) = diag;
    }

    // Copies the source's storage and view over this matrix. Between matrices of one shape (all uses in
    // the library) the storage is overwritten in place and this matrix keeps its own row and column
    // counts. A source of another shape makes this matrix a full copy of it, reallocating when the
    // element counts differ, so that no access can leave the storage.
    CMatrix& operator=(const CMatrix& source) {
        if (this == &source)
            return *this;
        const bool sameShape =
            rows == source.rows && cols == source.cols && storageCount() == source.storageCount() && block;
        if (!sameShape) {
            if (storageCount() != source.storageCount() || !block)
                Allocate(source.allocRows, source.allocCols);
            allocRows = source.allocRows;
            allocCols = source.allocCols;
            rows = source.rows;
            cols = source.cols;
        }
        first = block + (source.first - source.block);
        last = block + (source.last - source.block);
        transposed = source.transposed;
        rowStride = source.rowStride;
        colStride = source.colStride;
        copyStorage(source);
        return *this;
    }

    // A copy seen transposed: strides and seen dimensions exchanged, no element moved.
    CMatrix Transpose() const {
        CMatrix result(*this);
        result.transposed = !transposed;
        std::swap(result.rowStride, result.colStride);
        std::swap(result.rows, result.cols);
        return result;
    }

    T& operator()(uint32_t i, uint32_t j) {
        assert(i < rows && j < cols);
        return first[static_cast<size_t>(i) * rowStride + static_cast<size_t>(j) * colStride];
    }
    const T& operator()(uint32_t i, uint32_t j) const {
        assert(i < rows && j < cols);
        return first[static_cast<size_t>(i) * rowStride + static_cast<size_t>(j) * colStride];
    }

    // Element-wise difference over the common shape (both matrices are expected to have one shape).
    CMatrix& operator-=(const CMatrix& b) {
        assert(rows == b.rows && cols == b.cols);
        const uint32_t nRows = std::min(rows, b.rows);
        const uint32_t nCols = std::min(cols, b.cols);
        for (uint32_t i = 0; i < nRows; ++i)
            for (uint32_t j = 0; j < nCols; ++j)
                (*this)(i, j) -= b(i, j);
        return *this;
    }

    CMatrix& operator*=(T s) {
        for (uint32_t i = 0; i < rows; ++i)
            for (uint32_t j = 0; j < cols; ++j)
                (*this)(i, j) *= s;
        return *this;
    }

    // Scalar product of two columns of one length, accumulated in ascending order.
    T Dot(const CMatrix& v) const {
        assert(rows == v.rows);
        T sum = 0;
        if (cols == 0 || v.cols == 0)
            return sum;
        const uint32_t n = std::min(rows, v.rows);
        for (uint32_t i = 0; i < n; ++i)
            sum += (*this)(i, 0) * v(i, 0);
        return sum;
    }

    // In-place LU decomposition with partial pivoting, row by row: afterwards the matrix holds the unit
    // lower triangle L below the diagonal and U on and above it, and perm(i, 0) is the input row that
    // became row i. The pivot of column k is the row with the largest reduced value in that column (what
    // the entry would become as U(k, k)), so a regular matrix never meets a zero pivot only because a
    // row's unreduced entry was the larger one. Returns false when the matrix is not square, perm is not
    // a column of as many rows, or a pivot's magnitude is below 1e-20.
    bool DecomposeLU(CMatrix<int>& perm) requires std::is_floating_point_v<T> {
        if (rows != cols || perm.rows != rows || perm.cols == 0)
            return false;
        const uint32_t n = rows;
        perm.Fill(0, 0);
        for (uint32_t i = 0; i < n; ++i)
            perm(i, 0) = static_cast<int>(i);

        CMatrix& m = *this;
        std::vector<T> lower(n);
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t p = k;
            T best = -1;
            for (uint32_t r = k; r < n; ++r) {
                const T reduced = std::abs(reducedPivotCandidate(r, k, lower));
                if (reduced > best) {
                    best = reduced;
                    p = r;
                }
            }
            if (p != k) {
                std::swap(perm(k, 0), perm(p, 0));
                for (uint32_t j = 0; j < n; ++j)
                    std::swap(m(k, j), m(p, j));
            }
            for (uint32_t j = 0; j < k; ++j) {
                T sum = 0;
                for (uint32_t q = 0; q < j; ++q)
                    sum += m(k, q) * m(q, j);
                m(k, j) = (m(k, j) - sum) / m(j, j);
            }
            for (uint32_t j = k; j < n; ++j) {
                T sum = 0;
                for (uint32_t q = 0; q < k; ++q)
                    sum += m(k, q) * m(q, j);
                m(k, j) = m(k, j) - sum;
            }
            if (std::abs(m(k, k)) < kSingularLimit)
                return false;
        }
        return true;
    }

    // Solves with the factors of DecomposeLU: x holds the right-hand side on entry and the solution on
    // return. Leaves x unchanged when x or perm does not fit the factors.
    void SubstituteLU(const CMatrix<int>& perm, CMatrix& x) const requires std::is_floating_point_v<T> {
        const uint32_t n = rows;
        assert(x.rows == n && perm.rows == n);
        if (x.rows != n || x.cols == 0 || perm.rows != n || perm.cols == 0 || cols != n)
            return;
        for (uint32_t i = 0; i < n; ++i)
            if (perm(i, 0) < 0 || static_cast<uint32_t>(perm(i, 0)) >= n)
                return;
        const CMatrix& m = *this;
        CMatrix t(n, 1, 0, 0);
        for (uint32_t i = 0; i < n; ++i)
            t(i, 0) = x(static_cast<uint32_t>(perm(i, 0)), 0);
        for (uint32_t i = 0; i < n; ++i) {
            T sum = 0;
            for (uint32_t q = 0; q < i; ++q)
                sum += m(i, q) * x(q, 0);
            x(i, 0) = t(i, 0) - sum;
        }
        for (uint32_t i = n; i-- > 0;) {
            T sum = 0;
            for (uint32_t q = i + 1; q < n; ++q)
                sum += x(q, 0) * m(i, q);
            x(i, 0) = (x(i, 0) - sum) / m(i, i);
        }
    }

    // Solves A x = b (A this m x n matrix, b an m x 1 column, x an n x 1 column made by the caller) by LU
    // decomposition of the normal matrix, with one refinement step when the residual's squared norm is
    // not already below 1e-20. Returns false on a shape mismatch (b not m rows, x not n rows, n > m) or a
    // singular system; x then holds no solution.
    bool SolveLU(const CMatrix& b, CMatrix& x) const requires std::is_floating_point_v<T> {
        CMatrix m(cols, cols, 0, 1);
        if (!normalEquations(b, x, m, x))
            return false;
        const uint32_t n = cols;
        const CMatrix rhs(x);
        CMatrix<int> perm(n, 1, 0, 0);
        const CMatrix normal(m);
        if (!m.DecomposeLU(perm))
            return false;
        m.SubstituteLU(perm, x);
        CMatrix d = rhs - MultiplyVector(normal, x);
        if (std::abs(d.Dot(d)) < kSingularLimit)
            return true;
        m.SubstituteLU(perm, d);
        for (uint32_t i = 0; i < n; ++i)
            x(i, 0) += d(i, 0);
        return true;
    }

    // Solves A x = b as SolveLU does, by Gaussian elimination with partial pivoting on the normal matrix
    // and back substitution. x is written only when the elimination succeeds.
    bool SolveGauss(const CMatrix& b, CMatrix& x) const requires std::is_floating_point_v<T> {
        CMatrix m(cols, cols, 0, 1);
        CMatrix r(cols, 1, 0, 0);
        if (!normalEquations(b, x, m, r))
            return false;
        const uint32_t n = cols;
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t p = k;
            T best = std::abs(m(k, k));
            for (uint32_t i = k + 1; i < n; ++i) {
                if (std::abs(m(i, k)) > best) {
                    best = std::abs(m(i, k));
                    p = i;
                }
            }
            if (best < kSingularLimit)
                return false;
            const T v = m(p, k);
            for (uint32_t j = k; j < n; ++j) {
                if (p != k)
                    std::swap(m(k, j), m(p, j));
                m(k, j) = m(k, j) / v;
            }
            if (p != k)
                std::swap(r(k, 0), r(p, 0));
            r(k, 0) = r(k, 0) / v;
            for (uint32_t i = k + 1; i < n; ++i) {
                const T f = m(i, k);
                m(i, k) = 0;
                for (uint32_t j = k + 1; j < n; ++j)
                    m(i, j) -= f * m(k, j);
                r(i, 0) -= f * r(k, 0);
            }
        }
        for (uint32_t i = n; i-- > 0;) {
            T sum = 0;
            for (uint32_t j = n - 1; j > i; --j)
                sum += m(i, j) * x(j, 0);
            x(i, 0) = r(i, 0) - sum;
        }
        return true;
    }

private:
    size_t storageCount() const { return static_cast<size_t>(allocRows) * allocCols; }

    void release() {
        delete[] block;
        block = first = last = nullptr;
    }

    void fillStorage(T fill, T diag) {
        const size_t count = storageCount();
        std::fill(block, block + count, fill);
        const uint32_t nDiag = std::min(allocRows, allocCols);
        for (uint32_t i = 0; i < nDiag; ++i)
            block[static_cast<size_t>(i) * (allocCols + 1)] = diag;
    }

    // Seen shape and view of source, at the same offsets into this matrix's own storage.
    void takeView(const CMatrix& source) {
        rows = source.rows;
        cols = source.cols;
        transposed = source.transposed;
        rowStride = source.rowStride;
        colStride = source.colStride;
        first = block + (source.first - source.block);
        last = block + (source.last - source.block);
    }

    void copyStorage(const CMatrix& source) {
        const size_t count = std::min(storageCount(), source.storageCount());
        if (count)
            std::memmove(block, source.block, count * sizeof(T));
    }

    // The value row r would give U(k, k) if it were exchanged into row k, with rows 0 .. k-1 already
    // decomposed: its multipliers against those rows, then its reduced entry in column k.
    T reducedPivotCandidate(uint32_t r, uint32_t k, std::vector<T>& lower) const {
        const CMatrix& m = *this;
        for (uint32_t j = 0; j < k; ++j) {
            T sum = 0;
            for (uint32_t q = 0; q < j; ++q)
                sum += lower[q] * m(q, j);
            lower[j] = (m(r, j) - sum) / m(j, j);
        }
        T sum = 0;
        for (uint32_t q = 0; q < k; ++q)
            sum += lower[q] * m(q, k);
        return m(r, k) - sum;
    }

    // First steps of both solvers: checks the shapes, then sets normal to AᵀA and rhs to Aᵀb for a tall
    // system, or to A and b for a square one.
    bool normalEquations(const CMatrix& b, const CMatrix& x, CMatrix& normal, CMatrix& rhs) const;
};

template <class T> CMatrix<T> operator*(const CMatrix<T>& a, const CMatrix<T>& b) {
    assert(a.cols == b.rows);
    CMatrix<T> p(a.rows, b.cols, 0, 0);
    const uint32_t inner = std::min(a.cols, b.rows);
    for (uint32_t i = 0; i < a.rows; ++i)
        for (uint32_t j = 0; j < b.cols; ++j)
            for (uint32_t k = 0; k < inner; ++k)
                p(i, j) += b(k, j) * a(i, k);
    return p;
}

// M x for a column x, as a fresh column of M.rows elements.
template <class T> CMatrix<T> MultiplyVector(const CMatrix<T>& m, const CMatrix<T>& x) {
    CMatrix<T> result(m.rows, 1, 0, 0);
    result = m * x;
    return result;
}

// Aᵀ b as a column of A.cols elements, computed as (bᵀ A)ᵀ.
template <class T> CMatrix<T> TransposeTimes(const CMatrix<T>& b, const CMatrix<T>& a) {
    CMatrix<T> result(a.cols, 1, 0, 0);
    result = (b.Transpose() * a).Transpose();
    return result;
}

template <class T> CMatrix<T> operator-(const CMatrix<T>& a, const CMatrix<T>& b) {
    CMatrix<T> result(a);
    result -= b;
    return result;
}

template <class T>
bool CMatrix<T>::normalEquations(const CMatrix& b, const CMatrix& x, CMatrix& normal, CMatrix& rhs) const {
    const uint32_t m = rows;
    const uint32_t n = cols;
    if (b.rows != m || x.rows != n || n > m)
        return false;
    if (m != n) {
        normal = Transpose() * *this;
        rhs = TransposeTimes(b, *this);
    } else {
        normal = *this;
        rhs = b;
    }
    return true;
}

} // namespace VornMatrix
