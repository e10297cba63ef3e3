// Polynomial arithmetic over GF(929) and the PDF417 generator polynomials of EC levels 0 to 8.
#include "barcodes/CPolynomialFiniteField.h"

#include <algorithm>
#include <array>
#include <cstring>

CPolynomialFiniteField& CPolynomialFiniteField::operator=(const CPolynomialFiniteField& other) {
    if (this != &other)
        Set(other.count, other.modulus, other.coefficients);
    return *this;
}

// Counts above kPolynomialCapacity are cut to it. A null values gives n zero coefficients. The
// whole array is cleared because Subtract and ProductTerm can read beyond count.
void CPolynomialFiniteField::Set(UINT32 n, UINT32 mod, const UINT32* values) {
    n = std::min<UINT32>(n, kPolynomialCapacity);
    // values may alias coefficients (self-assignment through Set): copy before clearing.
    UINT32 saved[kPolynomialCapacity];
    if (values)
        std::memcpy(saved, values, n * sizeof(UINT32));
    std::memset(coefficients, 0, sizeof(coefficients));
    count = n;
    modulus = mod;
    if (values)
        std::memcpy(coefficients, saved, n * sizeof(UINT32));
}

void CPolynomialFiniteField::MultiplyByX() {
    if (count >= kPolynomialCapacity)
        return;
    // Runs from the top down so that each coefficient is moved before it is overwritten.
    for (UINT32 i = count; i > 0; --i)
        coefficients[i] = coefficients[i - 1];
    coefficients[0] = 0;
    ++count;
}

void CPolynomialFiniteField::Scale(UINT32 s) {
    if (modulus == 0)
        return;
    // Reducing s first keeps the product within 32 bits for reduced coefficients: over 929 it is
    // at most 928 x 928 = 861184.
    for (UINT32 i = 0; i < count; ++i)
        coefficients[i] = (coefficients[i] * (s % modulus)) % modulus;
}

void CPolynomialFiniteField::Subtract(const CPolynomialFiniteField& other) {
    const UINT32 n = std::max(count, other.count);
    for (UINT32 i = 0; i < n; ++i) {
        const UINT32 a = coefficients[i], b = other.coefficients[i];
        // Adds modulus - b so the unsigned difference cannot wrap: over 929, 3 - 5 becomes 3 + 924
        // = 927.
        coefficients[i] = a >= b ? a - b : a + (modulus - b);
        if (modulus)
            coefficients[i] %= modulus;
    }
    count = n;
}

UINT32 CPolynomialFiniteField::Evaluate(UINT32 x) const {
    if (count == 0 || modulus == 0)
        return 0;
    x %= modulus;
    UINT32 v = 0;
    // Horner's rule from the highest power down. For x + 2 over 929 at x = 927, v goes 1, then 927
    // + 2 = 929, which reduces to 0.
    for (UINT32 i = count; i > 0; --i)
        v = ((v * x) % modulus + coefficients[i - 1]) % modulus;
    return v;
}

// Tries each residue in turn. With count 0 or all coefficients zero every x is a root, so roots
// then receives modulus entries.
int CPolynomialFiniteField::FindRoots(UINT32* roots) const {
    int n = 0;
    for (UINT32 x = 0; x < modulus; ++x)
        if (Evaluate(x) == 0)
            roots[n++] = x;
    return n;
}

UINT32 CPolynomialFiniteField::ProductTerm(const CPolynomialFiniteField& other, int k, int j) const {
    if (modulus == 0)
        return 0;
    UINT32 sum = 0;
    for (int i = 0; i <= j; ++i) {
        const int o = k - i;
        if (i >= kPolynomialCapacity || o < 0 || o >= kPolynomialCapacity)
            continue;
        sum += (coefficients[i] * other.coefficients[o]) % modulus;
        sum %= modulus;
    }
    return sum % modulus;
}

INT32 InverseMod(INT32 a, INT32 m) {
    if (m < 1)
        return -1;
    // The remainder of a negative a is negative, so m is added: -3 over 929 becomes 926.
    const long long r = ((long long)a % m + m) % m;
    for (INT32 t = 1; t <= m; ++t)
        if ((r * t) % m == 1 % m)
            return t;
    return -1;
}

namespace {

constexpr int kLevels = 9;

struct Generators {
    // Level L holds its 2^(L+1) coefficients at offset 2^(L+1) - 2.
    std::array<UINT32, 1022> coefficients{};
    Generators() {
        for (int level = 0; level < kLevels; ++level) {
            const int k = 2 << level;
            // g = 1; g *= (x - 3^j) for j = 1..k; lowest power first, k + 1 entries.
            std::array<UINT32, 513> g{};
            g[0] = 1;
            UINT32 root = 1;
            for (int j = 1; j <= k; ++j) {
                root = root * 3 % kPdf417Field;
                const UINT32 neg = kPdf417Field - root;
                // Descending i keeps g[i - 1] at its value from before this factor. For k = 2 the
                // factors 926 + x and 920 + x give 27, 917, 1, of which 27 and 917 are stored.
                for (int i = j; i >= 0; --i) {
                    const UINT32 shifted = i > 0 ? g[size_t(i) - 1] : 0;
                    g[size_t(i)] = (shifted + g[size_t(i)] * neg) % kPdf417Field;
                }
            }
            // The leading 1 is left out, so the levels fill 2 + 4 + ... + 512 = 1022 entries.
            std::copy(g.begin(), g.begin() + k, coefficients.begin() + (k - 2));
        }
    }
};

} // namespace

const UINT32* Pdf417Generator(int level) {
    // Built on the first call; the returned pointer stays valid afterwards and must not be freed.
    static const Generators generators;
    if (level < 0 || level >= kLevels)
        return nullptr;
    return generators.coefficients.data() + ((2 << level) - 2);
}
