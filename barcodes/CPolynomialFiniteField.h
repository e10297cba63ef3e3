// Polynomials over a prime field, as the PDF417 Reed-Solomon code over GF(929) uses them: a fixed block of
// coefficients (lowest power first) whose count is kept as stated by each operation, never trimmed.
#pragma once

#include "WinTypes.h"

constexpr UINT32 kPdf417Field = 929; // the prime of the PDF417 code
constexpr int kPolynomialCapacity = 3000;

class CPolynomialFiniteField {
public:
    // Modulus 0 and count 0; the coefficients are left as they are.
    CPolynomialFiniteField() {}
    // count coefficients over modulus, copied from values when it is not null; the rest are zero.
    CPolynomialFiniteField(UINT32 n, UINT32 mod, const UINT32* values) { Set(n, mod, values); }
    CPolynomialFiniteField(const CPolynomialFiniteField& other) { *this = other; }
    CPolynomialFiniteField& operator=(const CPolynomialFiniteField& other);
    virtual ~CPolynomialFiniteField() = default;

    void Set(UINT32 n, UINT32 mod, const UINT32* values);
    // Multiplies by x: count grows by one and the constant term becomes 0.
    void MultiplyByX();
    void Scale(UINT32 s);
    // this - other; count becomes the larger of the two counts.
    void Subtract(const CPolynomialFiniteField& other);
    UINT32 Evaluate(UINT32 x) const;
    // Every field element where the polynomial is 0, ascending, into roots; returns their number. The
    // caller gives room for count - 1 roots of a non-zero polynomial.
    int FindRoots(UINT32* roots) const;
    // Sum over i = 0..j of this_i x other_(k-i): the Berlekamp-Massey discrepancy.
    UINT32 ProductTerm(const CPolynomialFiniteField& other, int k, int j) const;

    UINT32 modulus = 0;
    UINT32 count = 0;
    UINT32 coefficients[kPolynomialCapacity];
};

// The t in 1..m with a t mod m = 1, by trial; -1 when m < 1 or when none exists.
INT32 InverseMod(INT32 a, INT32 m);

// The coefficients a_0 .. a_(k-1) of the PDF417 generator of EC level 0..8 (k = 2^(level + 1)): the
// monic product of (x - 3^j) for j = 1..k over GF(929). Computed once; null for a level out of range.
const UINT32* Pdf417Generator(int level);
