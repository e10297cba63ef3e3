// Reed-Solomon check and correction of the scan-line PDF417 reader over GF(929): the EC check by the
// generator's division register, syndromes, the Berlekamp-Massey error locator, Forney's error values and
// the erasure and error passes.
#include "barcodes/CPdf417Reader.h"

#include "Trace.h"

#include <vector>

namespace {

constexpr UINT32 P = kPdf417Field;

// A cell value as the arithmetic sees it: unread cells (above 929) count as 0, 929 is 0 of the field.
UINT32 fieldValue(UINT32 v) {
    return v > P ? 0 : v % P;
}

// Sizes the fixed arrays of CorrectErasures and bounds its subset sums: 15 locators have 32767
// non-empty subsets, and each further one would double the work.
constexpr int kMaxErasures = 15;

} // namespace

// Divides the data codewords by the level's generator. reg is the running remainder with its
// highest power in reg[k - 1], and k runs from 2 at level 0 to 512 at level 8.
bool CPdf417Reader::Calc_ECD_CW() {
    if (m_iErrLvl < 0 || m_iErrLvl > 8) {
        Trace("Calc_ECD_CW: m_iErrLvl = %d. This is not supported in PDF417\n", m_iErrLvl);
        return false;
    }
    const int k = 2 << m_iErrLvl;
    const UINT32* a = Pdf417Generator(m_iErrLvl);
    std::vector<UINT32> reg(size_t(k), 0);
    for (UINT16* d : m_Data) {
        const UINT32 t = (UINT32(*d) + reg[size_t(k) - 1]) % P;
        for (int j = k - 1; j >= 1; --j)
            reg[size_t(j)] = (reg[size_t(j) - 1] + P - (t * a[j] % P)) % P;
        // Not reduced, so reg[0] can hold P itself, which stands for 0; the negation below
        // therefore tests for both.
        reg[0] = P - (t * a[0] % P);
    }
    int differences = 0;
    for (int i = 0; i < k; ++i) {
        const UINT32 r = reg[size_t(k - 1 - i)];
        const UINT32 ec = (r == 0 || r == P) ? 0 : P - r;
        m_ComputedEc[size_t(i)] = ec;
        if (i >= int(m_Ec.size()) || *m_Ec[size_t(i)] != ec)
            ++differences;
    }
    // True does not mean that every EC codeword agrees: at level 5, k is 64 and up to 7 may differ
    // or be absent.
    return differences < k / 8;
}

// Evaluates the codeword polynomial by Horner's rule at 3, 9, 27 and so on, one power per EC
// codeword. Data comes before EC, so the last EC codeword is the constant term; the position
// counts in the correction passes rely on that order. All results are 0 for a valid word.
void CPdf417Reader::ComputeSyndromes(UINT32* out) const {
    UINT32 x = 3;
    for (int j = 0; j < m_iEcCount; ++j) {
        UINT32 s = 0;
        for (UINT16* c : m_Data)
            s = (s * x + fieldValue(*c)) % P;
        for (UINT16* c : m_Ec)
            s = (s * x + fieldValue(*c)) % P;
        out[j] = s;
        x = x * 3 % P;
    }
}

// lambda must come in as the constant 1. d is the amount by which the current locator fails to
// predict syndrome k, and B is an earlier locator divided by its own d. With a nonzero first
// syndrome d, lambda becomes 1 - d*x and nErrors 1.
bool CPdf417Reader::FindErrorLocator(const CPolynomialFiniteField& S, int& nErrors, int n,
                                     CPolynomialFiniteField& lambda) const {
    const UINT32 one = 1;
    CPolynomialFiniteField B(1, P, &one);
    CPolynomialFiniteField T, D;
    nErrors = 0;
    for (int k = 0; k < n; ++k) {
        const UINT32 d = lambda.ProductTerm(S, k, nErrors);
        if (d == 0) {
            B.MultiplyByX();
            continue;
        }
        T = B;
        T.MultiplyByX();
        T.Scale(d);
        D = lambda;
        D.Subtract(T);
        T = D;
        if (2 * nErrors > k) {
            lambda = T;
            B.MultiplyByX();
        } else {
            // B must take the old lambda before lambda is overwritten.
            B = lambda;
            B.Scale(UINT32(InverseMod(INT32(d), INT32(P))));
            lambda = T;
            nErrors = k - nErrors + 1;
        }
    }
    return int(lambda.count) == nErrors + 1;
}

// Adds to accumulator the products of all k-element subsets of the locators after index start;
// callers pass start -1 and product 1. For n = 3 and k = 2 the pairs are (0,1), (0,2) and (1,2).
void CPdf417Reader::SumSubsetProducts(int start, int n, const UINT32* locators, int k, UINT32 product,
                                      UINT32& accumulator) {
    if (k == 0) {
        accumulator = (accumulator + product) % P;
        return;
    }
    for (int i = start + 1; i <= n - k; ++i)
        SumSubsetProducts(i, n, locators, k - 1, product * locators[i] % P, accumulator);
}

// Expects e roots followed by their e inverses, the locators, in the same order, and lambda with
// constant term 1. The values are the errors negated, so callers add them to the cells.
void CPdf417Reader::ComputeErrorValues(int e, const CPolynomialFiniteField& S,
                                       const CPolynomialFiniteField& lambda, const UINT32* rootsAndLocators,
                                       CPolynomialFiniteField& values) const {
    const int nE = m_iEcCount;
    CPolynomialFiniteField omega(UINT32(nE) + 1, P, nullptr);
    for (int m = 1; m <= nE; ++m) {
        UINT32 v = S.coefficients[m - 1];
        for (int j = 1; j <= std::min(m - 1, e); ++j)
            v = (v + lambda.coefficients[j] * S.coefficients[m - 1 - j]) % P;
        omega.coefficients[m] = v;
    }
    const UINT32* roots = rootsAndLocators;
    const UINT32* locators = rootsAndLocators + e;
    values.Set(UINT32(e), P, nullptr);
    for (int i = 0; i < e; ++i) {
        // 930 is P + 1, so the factor 1 - root * locator stays positive in unsigned arithmetic.
        UINT32 prod = 1;
        for (int j = 0; j < e; ++j)
            if (j != i)
                prod = prod * ((930 - roots[i] * locators[j] % P) % P) % P;
        const INT32 inv = InverseMod(INT32(prod), INT32(P));
        const UINT32 num = inv < 0 ? 0 : (UINT32(inv) * omega.Evaluate(roots[i])) % P;
        values.coefficients[i] = (P - num) % P;
    }
}

bool CPdf417Reader::CorrectErasures() {
    int unread = 0;
    for (UINT16* c : m_Data)
        unread += *c >= P;
    for (UINT16* c : m_Ec)
        unread += *c >= P;
    if (unread == 0)
        return true;
    if (unread > m_iEcCount || unread > kMaxErasures)
        return false;
    std::vector<UINT32> syndromes(size_t(m_iEcCount), 0);
    ComputeSyndromes(syndromes.data());
    const CPolynomialFiniteField S(UINT32(m_iEcCount), P, syndromes.data());
    const int W = DataColumns();
    UINT32 rootsAndLocators[2 * kMaxErasures];
    UINT32 locators[kMaxErasures];
    int positions[kMaxErasures];
    int e = 0;
    // X is 3 to the power p, with p counted from the last cell backwards to match the syndromes.
    // Both advance over skipped cells too.
    UINT32 X = 1;
    int p = 0;
    for (int r = m_iRows - 1; r >= 0; --r)
        for (int c = W - 1; c >= 0; --c, ++p, X = X * 3 % P) {
            const auto& slot = m_Grid[size_t(r) * kReaderGridSlots + size_t(c)];
            if (!slot || slot->codewords[0] < P || e >= kMaxErasures)
                continue;
            rootsAndLocators[e] = UINT32(InverseMod(INT32(X), INT32(P)));
            locators[e] = X;
            positions[e] = p;
            ++e;
        }
    for (int k = 0; k < e; ++k)
        rootsAndLocators[e + k] = locators[k];
    CPolynomialFiniteField lambda(UINT32(e) + 1, P, nullptr);
    lambda.coefficients[0] = 1;
    for (int k = 1; k <= e; ++k) {
        UINT32 sum = 0;
        SumSubsetProducts(-1, e, locators, k, 1, sum);
        // The product of (1 - X*x) over the locators has alternating signs: locators 3 and 9 give
        // 1, 917 (929 - 12) and 27.
        lambda.coefficients[k] = (k % 2 ? (P - sum) % P : sum) % P;
    }
    CPolynomialFiniteField values;
    ComputeErrorValues(e, S, lambda, rootsAndLocators, values);
    for (int k = 0; k < e; ++k) {
        // Undoes the backward count: with W = 4, position 5 is the second row from the bottom,
        // second column from the right.
        const int q = positions[k] / W, r = positions[k] % W;
        if (q < 0 || r < 0 || r > W || q > m_iRows - 1)
            return false;
        UINT16& cell = Cell(m_iRows - 1 - q, W - 1 - r).codewords[0];
        cell = UINT16((values.coefficients[k] + fieldValue(cell)) % P);
    }
    return true;
}

// Unread cells enter as value 0, so here they are errors at unknown places, each costing two EC
// codewords.
bool CPdf417Reader::CorrectErrors() {
    if (m_iEcCount <= 0 || DataColumns() <= 0)
        return false;
    std::vector<UINT32> syndromes(size_t(m_iEcCount), 0);
    ComputeSyndromes(syndromes.data());
    const CPolynomialFiniteField S(UINT32(m_iEcCount), P, syndromes.data());
    const UINT32 one = 1;
    CPolynomialFiniteField lambda(1, P, &one);
    int nErrors = 0;
    if (!FindErrorLocator(S, nErrors, m_iEcCount, lambda))
        return false;
    if (nErrors == 0)
        return CorrectErasures();
    std::vector<UINT32> rootsAndLocators(size_t(2 * nErrors) + P, 0);
    const int roots = lambda.FindRoots(rootsAndLocators.data());
    // A locator with fewer distinct roots than its degree does not describe nErrors separate
    // positions.
    if (roots != nErrors)
        return false;
    for (int i = 0; i < nErrors; ++i)
        rootsAndLocators[size_t(nErrors + i)] =
            UINT32(InverseMod(INT32(rootsAndLocators[size_t(i)]), INT32(P)));
    CPolynomialFiniteField values;
    ComputeErrorValues(nErrors, S, lambda, rootsAndLocators.data(), values);
    const int W = DataColumns();
    const int cells = m_iRows * W;
    for (int i = 0; i < nErrors; ++i) {
        const UINT32 Xi = rootsAndLocators[size_t(nErrors + i)];
        int p = 0;
        // Finds the exponent p with 3^p equal to the locator; powers of 3 do not repeat below
        // exponent 928, so the first match is the only one.
        UINT32 X = 1;
        while (p < cells && X != Xi) {
            X = X * 3 % P;
            ++p;
        }
        // A locator that is no position of the grid means more errors than the code can locate; taking
        // the rest as corrected would report a wrong text as verified.
        if (p >= cells)
            return false;
        const int q = p / W, r = p % W;
        if (q < 0 || r < 0 || r > W || q > m_iRows - 1)
            return false;
        UINT16& cell = Cell(m_iRows - 1 - q, W - 1 - r).codewords[0];
        cell = UINT16((values.coefficients[i] + fieldValue(cell)) % P);
    }
    // An unread cell whose true value is 0 causes no error and gets no locator, so it is still
    // marked unread here and is filled by this pass.
    return CorrectErasures();
}
