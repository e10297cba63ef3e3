// PDF417 error detection and correction of the contour-store reader: the check by re-encoding the data
// codewords, Reed-Solomon correction over GF(929) (Berlekamp-Massey, root search and Forney's values for
// errors; the erasure locator for unread cells), and the searches for unread codewords and over the
// candidates of the second reading pass.
#include "barcodes/CPdf417.h"

#include "Trace.h"

#include <chrono>
#include <vector>

namespace {

// Checks and repairs PDF417 codewords along two paths that share the grid's cells. On the first,
// Copy_Codewords_In copies the cells into arrays, Check_EC re-encodes the data and compares the
// result with the error correction codewords read, and Solve_Erasures or Try_Candidates alter the
// data array until that check passes. Copy_Codewords_Out then writes the data back through the
// cell pointers kept by Copy_Codewords_In, so the copy in must come first. On the second path,
// CorrectErrors computes syndromes straight from the cells, writes corrections into them and ends
// in CorrectErasures, which fills the unread cells and gives the final verdict.
constexpr int kPrime = 929;
constexpr int kMaxLevel = 8;

using Grid = CSafeArray<CSafeArray<BARCODE_CW_ITEM*>>;
using Poly = std::vector<int>; // coefficient i of x^i

// GF(929) with 3 as generator.
struct Field {
    // The powers are stored twice in a row so that inv can index without a modulo: for a = 1 it
    // reads exp[928], which the second copy fills with 1.
    int exp[2 * kPrime];
    int log[kPrime];
    Field() {
        int x = 1;
        for (int i = 0; i < kPrime - 1; ++i) {
            exp[i] = x;
            exp[i + kPrime - 1] = x;
            log[x] = i;
            x = x * 3 % kPrime;
        }
        // Zero has no logarithm. inv(0) would still return a number, exp[929] = 3, so callers must
        // rule out zero before they divide.
        log[0] = -1;
    }
    static int add(int a, int b) { return (a + b) % kPrime; }
    // Both operands must already lie in 0..928; adding the prime keeps the remainder from going
    // negative, as in 3 - 5 giving 927.
    static int sub(int a, int b) { return (a - b + kPrime) % kPrime; }
    static int mul(int a, int b) { return a * b % kPrime; }
    int inv(int a) const { return exp[kPrime - 1 - log[a]]; }
    // Horner's scheme from the highest coefficient down, so no powers of x are needed.
    static int eval(const Poly& p, int x) {
        int v = 0;
        for (size_t i = p.size(); i-- > 0;)
            v = add(mul(v, x), p[i]);
        return v;
    }
};

const Field& field() {
    static const Field f;
    return f;
}

// Generator coefficients a_0 .. a_(k-1) of prod (x - 3^i), i = 1 .. k, for k = 2^(level + 1).
struct Generators {
    std::vector<INT32> coefficients[kMaxLevel + 1];
    Generators() {
        const Field& f = field();
        for (int level = 0; level <= kMaxLevel; ++level) {
            const int k = 2 << level;
            // Each pass multiplies g by (x - root). At level 0 the roots are 3 and 9, the product
            // is x^2 - 12x + 27, and the stored coefficients are a_0 = 27 and a_1 = 917.
            Poly g = {1};
            for (int i = 1; i <= k; ++i) {
                const int root = f.exp[i];
                Poly next(g.size() + 1, 0);
                for (size_t j = 0; j < g.size(); ++j) {
                    next[j + 1] = Field::add(next[j + 1], g[j]);
                    next[j] = Field::sub(next[j], Field::mul(root, g[j]));
                }
                g = next;
            }
            // The leading coefficient is 1 at every level and is left out; the division in
            // Check_EC relies on that.
            coefficients[level].assign(g.begin(), g.begin() + k);
        }
    }
};

// The tables live until the program ends, so the pointer that Select_EC_Coefficients stores into
// them stays valid.
Generators& generators() {
    static Generators g;
    return g;
}

// A count of the decoder's kept within its array.
int within(int n, int capacity) {
    return n < 0 ? 0 : (n > capacity ? capacity : n);
}

// Unread cells (-1) and values outside the field count as 0. The syndromes and the re-encoding
// both depend on this, and applyForney starts from the same 0 when it corrects such a cell.
int normalised(int codeword) {
    return codeword < 0 || codeword >= kPrime ? 0 : codeword;
}

// S_j = r(3^(j + 1)), j = 0 .. n - 1, the sequence's first entry the highest power.
Poly syndromes(const std::vector<BARCODE_CW_ITEM*>& seq, int n) {
    const Field& f = field();
    Poly s(static_cast<size_t>(n), 0);
    for (int j = 0; j < n; ++j) {
        const int x = f.exp[(j + 1) % (kPrime - 1)];
        int v = 0;
        // A null cell still takes its turn with the value 0. Skipping it would shift the power of
        // every codeword before it.
        for (const BARCODE_CW_ITEM* cell : seq)
            v = Field::add(Field::mul(v, x), normalised(cell ? cell->codeword : -1));
        s[static_cast<size_t>(j)] = v;
    }
    return s;
}

bool allZero(const Poly& p) {
    for (int v : p)
        if (v != 0)
            return false;
    return true;
}

// Formal derivative: 1 + 5x + 2x^2 becomes 5 + 4x. A constant gives the single coefficient 0, so
// the result is never empty.
Poly derivative(const Poly& p) {
    Poly d(p.size() > 1 ? p.size() - 1 : 1, 0);
    for (size_t i = 1; i < p.size(); ++i)
        d[i - 1] = Field::mul(static_cast<int>(i % kPrime), p[i]);
    return d;
}

// Omega = S x Lambda mod x^n.
Poly evaluator(const Poly& s, const Poly& locator, int n) {
    Poly omega(static_cast<size_t>(n), 0);
    for (size_t i = 0; i < s.size(); ++i)
        for (size_t j = 0; j < locator.size() && i + j < static_cast<size_t>(n); ++j)
            omega[i + j] = Field::add(omega[i + j], Field::mul(s[i], locator[j]));
    return omega;
}

// Corrects the cell at position p (counted from the sequence's end) by Forney's value.
bool applyForney(std::vector<BARCODE_CW_ITEM*>& seq, int p, const Poly& omega, const Poly& locator) {
    const Field& f = field();
    if (p < 0 || p >= static_cast<int>(seq.size()) || seq[seq.size() - 1 - p] == nullptr)
        return false;
    // Position p has the locator 3^p, and the polynomials are evaluated at its inverse, which is a
    // root of the locator polynomial.
    const int xInv = f.inv(f.exp[p % (kPrime - 1)]);
    const int denominator = Field::eval(derivative(locator), xInv);
    // A zero derivative means a repeated root, for which Forney's formula has no value.
    if (denominator == 0)
        return false;
    // The error is -Omega(1/X) / Lambda'(1/X). No extra power of X appears because the first
    // syndrome is taken at 3^1; another first root would need one.
    const int error = Field::sub(0, Field::mul(Field::eval(omega, xInv), f.inv(denominator)));
    BARCODE_CW_ITEM* cell = seq[seq.size() - 1 - p];
    cell->codeword = static_cast<INT16>(Field::sub(normalised(cell->codeword), error));
    cell->invalid = 0;
    return true;
}

std::vector<BARCODE_CW_ITEM*> dataSequence(const CPdf417& d, int rows, int columns, Grid& grid) {
    // Room for a full grid is reserved first, then the list is cut to the count returned. A
    // negative count gives an empty list.
    std::vector<BARCODE_CW_ITEM*> seq(static_cast<size_t>(rows > 0 && columns > 0 ? rows * columns : 0));
    const int n = d.Reading_Order_Cells(rows, columns, grid, seq.data(), static_cast<int>(seq.size()));
    seq.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return seq;
}

double milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

void CPdf417::Select_EC_Coefficients() {
    // A level outside 0..8 leaves the pointer and the count as they were.
    if (m_iEcLevel < 0 || m_iEcLevel > kMaxLevel)
        return;
    std::vector<INT32>& table = generators().coefficients[m_iEcLevel];
    m_pEcCoefficients = table.data();
    m_iEcCoefficientCount = static_cast<INT32>(table.size());
}

void CPdf417::Copy_Codewords_In(Grid& grid) {
    const std::vector<BARCODE_CW_ITEM*> seq = dataSequence(*this, m_iRows, m_iColumns, grid);
    const int nD = within(m_iDataCount, m_DataCodewords.count);
    const int nE = within(m_iEcCount, m_ReadEc.count);
    for (int i = 0; i < nD; ++i) {
        BARCODE_CW_ITEM* cell = i < static_cast<int>(seq.size()) ? seq[static_cast<size_t>(i)] : nullptr;
        m_DataCells.data[i] = cell;
        // -1 marks a position with no cell, the same sign as an unread codeword, so later steps
        // treat both alike.
        m_DataCodewords.data[i] = cell ? cell->codeword : -1;
    }
    for (int i = 0; i < nE; ++i) {
        // The error correction codewords follow the data directly in reading order, so their index
        // starts at nD.
        const size_t at = static_cast<size_t>(nD + i);
        m_ReadEc.data[i] = at < seq.size() && seq[at] ? seq[at]->codeword : -1;
    }
}

void CPdf417::Copy_Codewords_Out(Grid& /*grid*/) {
    const int nD = within(m_iDataCount, m_DataCodewords.count);
    for (int i = 0; i < nD; ++i)
        if (BARCODE_CW_ITEM* cell = m_DataCells.data[i]) {
            cell->codeword = static_cast<INT16>(m_DataCodewords.data[i]);
            // A codeword that is still negative keeps its invalid mark; one that has gained a
            // value loses it.
            if (cell->codeword >= 0)
                cell->invalid = 0;
        }
}

bool CPdf417::Check_EC(bool trace) {
    const auto start = std::chrono::steady_clock::now();
    Select_EC_Coefficients();
    const int k = m_iEcCoefficientCount;
    const int nD = within(m_iDataCount, m_DataCodewords.count);
    const int nE = within(m_iEcCount, m_ReadEc.count);
    int differing = 0;
    if (k > 0 && m_pEcCoefficients != nullptr && k <= m_ComputedEc.count) {
        // Shift register for the polynomial division of the data by the generator; reg[k - 1]
        // holds the highest power. At the end it holds the remainder, whose negative is the error
        // correction part.
        std::vector<int> reg(static_cast<size_t>(k), 0);
        const INT32* a = m_pEcCoefficients;
        for (int i = 0; i < nD; ++i) {
            const int t = (normalised(m_DataCodewords.data[i]) + reg[static_cast<size_t>(k - 1)]) % kPrime;
            // Runs downwards so that reg[j - 1] still holds its value from before this codeword
            // when reg[j] takes it over.
            for (int j = k - 1; j >= 1; --j)
                reg[static_cast<size_t>(j)] =
                    (reg[static_cast<size_t>(j - 1)] + kPrime - t * a[j] % kPrime) % kPrime;
            reg[0] = (kPrime - t * a[0] % kPrime) % kPrime;
        }
        // Negates the remainder and puts the highest power first, the order of m_ReadEc. At level
        // 0 a single data codeword 1 leaves reg = {902, 12} and gives 917, 27. A remainder of 0
        // stays 0 and does not become 929.
        for (int i = 0; i < k; ++i) {
            const int r = reg[static_cast<size_t>(k - 1 - i)];
            m_ComputedEc.data[i] = r == 0 ? 0 : kPrime - r;
        }
        for (int i = 0; i < nE && i < k; ++i)
            if (m_ReadEc.data[i] >= 0 && m_ReadEc.data[i] != m_ComputedEc.data[i])
                ++differing;
    } else {
        // Without usable coefficients the count is set above any tolerance, so the check fails.
        differing = nE + 1;
    }
    // Integer division sets the tolerance: 2 or 4 error correction codewords allow no difference,
    // 8 allow one and 64 allow eight. Unread ones (-1) are not counted as differing.
    const bool passed = nE > 0 && differing <= nE / 8;
    if (trace)
        Trace("\nEC level=%d calc Time = %8.3f  nD=%d, nE=%d - %s", m_iEcLevel, milliseconds(start), nD, nE,
              passed ? "O.K\n" : "Bad !!!\n");
    m_bEcCheck = passed ? 1 : 0;
    return passed;
}

// Runs through the combinations of the cells' candidates like an odometer, the last data cell
// turning fastest. It needs the cells stored by Copy_Codewords_In and changes m_DataCodewords, not
// the cells' own codewords.
bool CPdf417::Try_Candidates() {
    const int nD = within(m_iDataCount, m_DataCodewords.count);
    long long product = 1;
    for (int i = 0; i < nD; ++i) {
        BARCODE_CW_ITEM* cell = m_DataCells.data[i];
        if (cell == nullptr || cell->candCount < 1)
            return false;
        if (cell->candCount > 1) {
            product *= cell->candCount;
            // Each combination costs a full re-encoding, so more than 2000 are refused before any
            // is tried. Three cells with 13 candidates each make 2197 and are turned away.
            if (product > 2000)
                return false;
        }
    }
    for (int i = 0; i < nD; ++i) {
        BARCODE_CW_ITEM* cell = m_DataCells.data[i];
        cell->candCurrent = 0;
        m_DataCodewords.data[i] = cell->candCodewords[0];
    }
    for (;;) {
        if (Check_EC(false))
            break;
        int i = nD - 1;
        for (; i >= 0; --i) {
            BARCODE_CW_ITEM* cell = m_DataCells.data[i];
            if (cell->candCount <= 1)
                continue;
            if (cell->candCurrent + 1 < cell->candCount && cell->candCurrent + 1 < 32) {
                ++cell->candCurrent;
                m_DataCodewords.data[i] = cell->candCodewords[cell->candCurrent];
                break;
            }
            // This cell has used up its candidates: it returns to its first, and the loop carries
            // on to the cell before it.
            cell->candCurrent = 0;
            m_DataCodewords.data[i] = cell->candCodewords[0];
        }
        // Every cell has wrapped round, so all combinations have been tried and the first
        // candidates are in place again.
        if (i < 0)
            break;
    }
    return Check_EC(true);
}

void CPdf417::EC_Differences(const int* positions, int count, int* output) const {
    for (int i = 0; i < count; ++i) {
        const int p = positions[i];
        // % keeps the sign of a negative difference in C++, so the prime is added before the
        // second reduction: 5 - 900 gives 34.
        output[i] = ((m_ComputedEc.data[p] - m_SavedEc.data[p]) % kPrime + kPrime) % kPrime;
    }
}

// Recovers one or two unread data codewords from the fact that the error correction codewords
// depend linearly on the data. Measuring what a step of one in each unknown changes lets candidate
// values be tested by arithmetic instead of by re-encoding.
bool CPdf417::Solve_Erasures() {
    const int nD = within(m_iDataCount, m_DataCodewords.count);
    const int nE = within(m_iEcCount, m_ReadEc.count);
    int unread[20];
    int nUnread = 0;
    for (int i = 0; i < nD && nUnread < 20; ++i)
        if (m_DataCodewords.data[i] < 0)
            unread[nUnread++] = i;
    if (nUnread > 2)
        return false;
    // With the unknowns at 0, the check below yields the base values that the equations start
    // from; it may also pass as it is.
    for (int u = 0; u < nUnread; ++u)
        m_DataCodewords.data[unread[u]] = 0;
    bool passed = Check_EC(true);
    if (nUnread == 0 || passed)
        return passed;

    int positions[2], wanted[2], base[2];
    int chosen = 0;
    // One equation is needed per unknown, so the first error correction codewords that were
    // actually read are taken.
    for (int i = 0; i < nE && chosen < nUnread; ++i)
        if (m_ReadEc.data[i] >= 0) {
            positions[chosen] = i;
            wanted[chosen] = m_ReadEc.data[i];
            base[chosen] = m_ComputedEc.data[i];
            ++chosen;
        }
    if (chosen < nUnread)
        return passed;

    int change[2][2] = {};
    for (int u = 0; u < nUnread; ++u) {
        ++m_DataCodewords.data[unread[u]];
        // The saved result is the one just before this step. In the second round the first unknown
        // already stands at 1, and comparing with the latest result isolates the second unknown's
        // effect.
        for (int i = 0; i < m_iEcCoefficientCount; ++i)
            m_SavedEc.data[i] = m_ComputedEc.data[i];
        Check_EC(false);
        EC_Differences(positions, chosen, change[u]);
    }

    const auto meets = [&](int e, int x1, int x2) {
        return (base[e] + x1 * change[0][e] + x2 * change[1][e]) % kPrime == wanted[e];
    };
    if (nUnread == 1) {
        // At level 0 with a single data codeword, unread, base is 0 and the change in the first
        // error correction codeword is 917. If 905 was read there, x = 2 fits, as 2 * 917 = 1834
        // leaves 905. The full check then confirms it.
        for (int x = 0; x < kPrime; ++x)
            if (meets(0, x, 0)) {
                m_DataCodewords.data[unread[0]] = x;
                if ((passed = Check_EC(true)))
                    return true;
            }
    } else {
        // There are 863041 pairs, so the two cheap equations filter them and Check_EC runs just
        // for those that meet both.
        for (int x1 = 0; x1 < kPrime; ++x1)
            for (int x2 = 0; x2 < kPrime; ++x2)
                if (meets(0, x1, x2) && meets(1, x1, x2)) {
                    m_DataCodewords.data[unread[0]] = x1;
                    m_DataCodewords.data[unread[1]] = x2;
                    if ((passed = Check_EC(true)))
                        return true;
                }
    }
    return passed;
}

bool CPdf417::CorrectErrors(int rows, int columns, Grid& grid) {
    if (m_iEcLevel < 0 || m_iEcLevel > kMaxLevel)
        return false;
    const Field& f = field();
    const int nE = 2 << m_iEcLevel;
    std::vector<BARCODE_CW_ITEM*> seq = dataSequence(*this, rows, columns, grid);
    if (seq.empty())
        return false;
    const Poly s = syndromes(seq, nE);
    // Unread cells that the syndromes already accept as 0 still need their values written.
    if (allZero(s))
        return CorrectErasures(rows, columns, grid);

    // Berlekamp-Massey.
    Poly c = {1}, b = {1};
    // l is the assumed number of errors, b the locator before the last change of l, bScale the
    // discrepancy at that change and m the number of steps since.
    int l = 0, m = 1, bScale = 1;
    for (int n = 0; n < nE; ++n) {
        int d = s[static_cast<size_t>(n)];
        for (int i = 1; i <= l && i < static_cast<int>(c.size()); ++i)
            d = Field::add(d, Field::mul(c[static_cast<size_t>(i)], s[static_cast<size_t>(n - i)]));
        // The present locator already predicts this syndrome, so just the shift applied to b
        // grows.
        if (d == 0) {
            ++m;
            continue;
        }
        const int coef = Field::mul(d, f.inv(bScale));
        // Keeps the locator as it was before the update, since b must take the old one if l grows.
        Poly t = c;
        if (c.size() < b.size() + static_cast<size_t>(m))
            c.resize(b.size() + static_cast<size_t>(m), 0);
        for (size_t i = 0; i < b.size(); ++i)
            c[i + static_cast<size_t>(m)] = Field::sub(c[i + static_cast<size_t>(m)], Field::mul(coef, b[i]));
        if (2 * l <= n) {
            l = n + 1 - l;
            b = t;
            bScale = d;
            m = 1;
        } else {
            ++m;
        }
    }
    while (c.size() > 1 && c.back() == 0)
        c.pop_back();
    // Only up to nE / 2 errors can be located, for example 4 at level 2 with 8 codewords, and the
    // locator's degree must agree with l.
    if (l == 0 || 2 * l > nE || static_cast<int>(c.size()) - 1 != l)
        return false;

    std::vector<int> positions;
    // A root is the inverse of an error's locator, so the logarithm of the root's inverse is the
    // position counted from the end.
    for (int x = 1; x < kPrime; ++x)
        if (Field::eval(c, x) == 0)
            positions.push_back(f.log[f.inv(x)]);
    // Fewer roots than l means that the locator does not describe a set of l distinct positions.
    if (static_cast<int>(positions.size()) != l)
        return false;
    const Poly omega = evaluator(s, c, nE);
    const int cells = static_cast<int>(seq.size());
    for (int p : positions) {
        if (p >= cells)
            continue; // a root beyond the symbol
        if (!applyForney(seq, p, omega, c))
            return false;
    }
    // Unread cells whose true value is 0 show up in no syndrome and are still negative here. This
    // call fills them and checks the syndromes of the corrected cells.
    return CorrectErasures(rows, columns, grid);
}

bool CPdf417::CorrectErasures(int rows, int columns, Grid& grid) {
    if (m_iEcLevel < 0 || m_iEcLevel > kMaxLevel)
        return false;
    const Field& f = field();
    const int nE = 2 << m_iEcLevel;
    std::vector<BARCODE_CW_ITEM*> seq = dataSequence(*this, rows, columns, grid);
    const int cells = static_cast<int>(seq.size());
    std::vector<int> erased;
    for (int p = 0; p < cells; ++p) {
        // Positions count from the end, so that p equals the power of x the cell stands for in the
        // syndromes.
        const BARCODE_CW_ITEM* cell = seq[static_cast<size_t>(cells - 1 - p)];
        if (cell && cell->codeword < 0)
            erased.push_back(p);
    }
    if (erased.empty())
        return allZero(syndromes(seq, nE));
    // Each unread cell uses up one syndrome, so as many as nE can be filled, twice the number of
    // errors that could be located.
    if (static_cast<int>(erased.size()) > nE)
        return false;
    // Product of (1 - 3^p x) over the unread positions. Positions 0 and 1 give 1 - 4x + 3x^2,
    // stored as {1, 925, 3}.
    Poly locator = {1};
    for (int p : erased) {
        const int x = f.exp[p % (kPrime - 1)];
        Poly next(locator.size() + 1, 0);
        for (size_t i = 0; i < locator.size(); ++i) {
            next[i] = Field::add(next[i], locator[i]);
            next[i + 1] = Field::sub(next[i + 1], Field::mul(x, locator[i]));
        }
        locator = next;
    }
    // Must be computed before the loop below, since each value written to a cell changes the
    // syndromes.
    const Poly omega = evaluator(syndromes(seq, nE), locator, nE);
    for (int p : erased)
        if (!applyForney(seq, p, omega, locator))
            return false;
    // A correction that leaves a syndrome found more errors than the unread cells it assumed.
    return allZero(syndromes(seq, nE));
}
