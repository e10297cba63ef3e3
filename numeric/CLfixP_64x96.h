// Signed multi-precision fixed-point number of M 32-bit words in sign-and-magnitude form, the lowest N
// words holding the fraction: exact integer arithmetic beyond 64 bits (the barcode reader's numeric
// compaction uses <1, 5>: 32 fraction bits and 128 integer bits). Carries out of the top word are lost.
#pragma once

#include "CString.h"

#include <cmath>
#include <cstdint>

template <int N, int M> class CLfixP_64x96 {
    static_assert(N >= 0 && M > N, "at least one integer word is needed");

public:
    bool textValid = false; // set by ToString, cleared by the arithmetic operations
    uint32_t negative = 0;  // 0 for sign +, 1 for sign -
    uint32_t words[M] = {}; // the magnitude; word 0 is the least significant
    CString text;           // decimal text made by ToString

    // The value is zero until the holder sets it.
    CLfixP_64x96() = default;
    CLfixP_64x96(const CLfixP_64x96&) = default;
    CLfixP_64x96& operator=(const CLfixP_64x96&) = default;
    virtual ~CLfixP_64x96() = default;

    // Square root of the argument's magnitude, computed in double precision.
    virtual CLfixP_64x96 Sqrt(CLfixP_64x96 number) {
        CLfixP_64x96 result;
        result.SetDouble(std::sqrt(number.MagnitudeToDouble()));
        return result;
    }

    virtual void ClearSign() { negative = 0; }

    virtual CLfixP_64x96 Abs(CLfixP_64x96 number) {
        number.negative = 0;
        return number;
    }

    // This number to the power n, by n multiplications starting from 1; n < 1 gives 1.
    virtual CLfixP_64x96 Power(int n) const {
        CLfixP_64x96 result;
        result.SetDouble(1.0);
        for (int i = 0; i < n; ++i)
            result *= *this;
        return result;
    }

    // Sign, then the integer part of |d| and its fraction truncated to 32 N bits. Integer parts of 2^64 and
    // more are taken word by word (exact, as a double is a binary fraction); bits above the top word are
    // lost. NaN and infinities give a zero magnitude. Leaves textValid as it is.
    void SetDouble(double d) {
        negative = d < 0 ? 1 : 0;
        clearWords(0, M);
        double m = std::fabs(d);
        if (!std::isfinite(m))
            return;
        double t = std::trunc(m);
        double f = m - t;
        for (int w = N; w < M && t > 0; ++w) {
            const double high = std::trunc(t / 4294967296.0);
            words[w] = static_cast<uint32_t>(t - high * 4294967296.0);
            t = high;
        }
        for (int w = N - 1; w >= 0 && f != 0; --w) {
            f = f * 65536;
            const double h = std::trunc(f);
            f = (f - h) * 65536;
            const double l = std::trunc(f);
            words[w] = static_cast<uint32_t>(h) * 65536u + static_cast<uint32_t>(l);
            f = f - l;
        }
    }

    // The magnitude as a double, ignoring the sign: the integer words from the lowest upward, then the
    // fraction words from the highest downward.
    double MagnitudeToDouble() const {
        double sum = 0;
        double scale = 1;
        for (int w = N; w < M; ++w, scale *= 4294967296.0)
            sum += words[w] * scale;
        scale = 1.0 / 4294967296.0;
        for (int w = N - 1; w >= 0; --w, scale /= 4294967296.0)
            sum += words[w] * scale;
        return sum;
    }

    CLfixP_64x96 operator-() const {
        CLfixP_64x96 result(*this);
        result.negative ^= 1u;
        return result;
    }

    // Equal signs add the magnitudes; unequal signs subtract the smaller magnitude from the larger and
    // take that one's sign. Subtracting equal magnitudes keeps this number's sign, so (-5) + 5 is a zero of
    // sign -.
    CLfixP_64x96& operator+=(const CLfixP_64x96& b) {
        textValid = false;
        if (negative == b.negative) {
            addMagnitude(words, b.words);
        } else if (compareMagnitude(words, b.words) >= 0) {
            subtractMagnitude(words, b.words);
        } else {
            uint32_t diff[M];
            copyWords(diff, b.words);
            subtractMagnitude(diff, words);
            copyWords(words, diff);
            negative = b.negative;
        }
        return *this;
    }

    CLfixP_64x96& operator-=(const CLfixP_64x96& b) {
        textValid = false;
        if (negative != b.negative) {
            addMagnitude(words, b.words);
        } else if (compareMagnitude(words, b.words) >= 0) {
            subtractMagnitude(words, b.words);
        } else {
            uint32_t diff[M];
            copyWords(diff, b.words);
            subtractMagnitude(diff, words);
            copyWords(words, diff);
            negative ^= 1u;
        }
        return *this;
    }

    // Exact product of the magnitudes (2 M words), of which words N .. N + M - 1 are kept: the fraction
    // is truncated to 32 N bits and words above are dropped. Zero words of either factor are skipped.
    CLfixP_64x96& operator*=(const CLfixP_64x96& b) {
        textValid = false;
        uint32_t product[2 * M] = {};
        for (int i = 0; i < M; ++i) {
            if (words[i] == 0)
                continue;
            uint64_t carry = 0;
            for (int j = 0; j < M; ++j) {
                if (b.words[j] == 0 && carry == 0)
                    continue;
                const uint64_t t = static_cast<uint64_t>(words[i]) * b.words[j] + product[i + j] + carry;
                product[i + j] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
            for (int k = i + M; carry != 0 && k < 2 * M; ++k) {
                const uint64_t t = static_cast<uint64_t>(product[k]) + carry;
                product[k] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
        }
        for (int w = 0; w < M; ++w)
            words[w] = product[w + N];
        negative = negative != b.negative ? 1u : 0u;
        return *this;
    }

    // Quotient of the magnitudes truncated to 32 N fraction bits; integer bits above the top word are
    // lost. A zero divisor gives the largest magnitude (every bit set), the nearest this type has to an
    // infinite quotient.
    CLfixP_64x96& operator/=(const CLfixP_64x96& b) {
        textValid = false;
        negative = negative != b.negative ? 1u : 0u;
        if (isZeroMagnitude(b.words)) {
            for (int w = 0; w < M; ++w)
                words[w] = 0xFFFFFFFFu;
            return *this;
        }
        // The remainder stays below the divisor, but doubling it needs one bit more than M words hold.
        uint32_t divisor[M + 1];
        copyWords(divisor, b.words);
        divisor[M] = 0;
        uint32_t remainder[M + 1] = {};
        uint32_t quotient[M] = {};
        if (compareMagnitude(words, b.words) < 0) {
            copyWords(remainder, words);
        } else {
            for (int bit = 32 * M - 1; bit >= 0; --bit) {
                shiftLeftOne<M + 1>(remainder, (words[bit / 32] >> (bit % 32)) & 1u);
                shiftLeftOne<M>(quotient, 0);
                if (compareWide(remainder, divisor) >= 0) {
                    quotient[0] |= 1u;
                    subtractWide(remainder, divisor);
                }
            }
        }
        uint32_t fraction[N > 0 ? N : 1] = {};
        for (int bit = 32 * N - 1; bit >= 0 && !isZeroWide(remainder); --bit) {
            shiftLeftOne<M + 1>(remainder, 0);
            if (compareWide(remainder, divisor) >= 0) {
                fraction[bit / 32] |= 1u << (bit % 32);
                subtractWide(remainder, divisor);
            }
        }
        for (int w = 0; w < N; ++w)
            words[w] = fraction[w];
        for (int w = N; w < M; ++w)
            words[w] = quotient[w - N];
        return *this;
    }

    // Shifts the magnitude left by n bits (bits leaving the top word are lost) in steps of 15 while n is
    // 16 or more, then by the rest; each step ORs fill into word 0. n <= 0 only ORs fill into word 0.
    void ShiftLeft(int n, unsigned fill) {
        textValid = false;
        while (n >= 16) {
            shiftBy(15, fill);
            n -= 15;
        }
        shiftBy(n > 0 ? n : 0, fill);
    }

    CLfixP_64x96 operator*(const CLfixP_64x96& b) const {
        CLfixP_64x96 result(*this);
        result *= b;
        return result;
    }
    CLfixP_64x96 operator-(const CLfixP_64x96& b) const {
        CLfixP_64x96 result(*this);
        result -= b;
        return result;
    }
    CLfixP_64x96 operator/(const CLfixP_64x96& b) const {
        CLfixP_64x96 result(*this);
        result /= b;
        return result;
    }

    // Sign - orders below sign +, also for zeros; with equal signs the larger magnitude is the larger
    // number for sign + and the smaller for sign -.
    bool operator<(CLfixP_64x96 b) const { return compare(b) < 0; }
    bool operator>=(CLfixP_64x96 b) const { return !(*this < b); }
    bool operator>(double d) const { return compare(fromDouble(d)) > 0; }
    // All words and the sign equal: a zero of sign - is not equal to 0.0.
    bool operator==(double d) const { return compare(fromDouble(d)) == 0; }

    // Decimal text of the value into text: the sign ("-" or a blank), the integer digits (none for a value
    // below 1) padded with leading zeros to minWidth - 1 characters, a point, then the fraction digits of
    // the magnitude in groups of six, no more groups once maxFraction digits are written (no limit when
    // maxFraction < 0), padded with zeros to minFraction digits. Returns text and sets textValid.
    const CString& ToString(int minWidth, int minFraction, int maxFraction) {
        CLfixP_64x96 ten = fromDouble(10.0);
        CLfixP_64x96 integer(*this);
        integer.negative = 0;
        integer.clearWords(0, N);
        CLfixP_64x96 fraction(*this);
        fraction.negative = 0;
        fraction.clearWords(N, M);

        CString digits;
        CString digit;
        while (integer > 0.0) {
            CLfixP_64x96 q = integer / ten;
            q.clearWords(0, N);
            const CLfixP_64x96 d = integer - q * ten;
            digit.Format(L"%1d", static_cast<int>(d.words[N]));
            digits = digit + digits;
            integer = q;
        }
        if (digits.GetLength() < minWidth - 1)
            digits = CString(L'0', minWidth - 1 - digits.GetLength()) + digits;
        digits += L'.';

        int fractionDigits = 0;
        if (fraction > 0.0) {
            const CLfixP_64x96 million = fromDouble(1000000.0);
            for (;;) {
                if (maxFraction >= 0 && fractionDigits >= maxFraction)
                    break;
                fraction *= million;
                digit.Format(L"%06d", static_cast<int>(fraction.words[N]));
                digits += digit;
                fractionDigits += 6;
                fraction.clearWords(N, M);
                if (fraction == 0.0)
                    break;
            }
        }
        if (fractionDigits < minFraction)
            digits += CString(L'0', minFraction - fractionDigits);

        text = CString(negative ? L"-" : L" ") + digits;
        textValid = true;
        return text;
    }

private:
    static CLfixP_64x96 fromDouble(double d) {
        CLfixP_64x96 result;
        result.SetDouble(d);
        return result;
    }

    void clearWords(int from, int to) {
        for (int w = from; w < to; ++w)
            words[w] = 0;
    }

    static void copyWords(uint32_t* to, const uint32_t* from) {
        for (int w = 0; w < M; ++w)
            to[w] = from[w];
    }

    static bool isZeroMagnitude(const uint32_t* a) {
        for (int w = 0; w < M; ++w)
            if (a[w])
                return false;
        return true;
    }

    // <0, 0, >0 as |a| is below, equal to or above |b|, compared from the top word down.
    static int compareMagnitude(const uint32_t* a, const uint32_t* b) {
        for (int w = M - 1; w >= 0; --w)
            if (a[w] != b[w])
                return a[w] < b[w] ? -1 : 1;
        return 0;
    }

    int compare(const CLfixP_64x96& b) const {
        if (negative != b.negative)
            return negative ? -1 : 1;
        const int c = compareMagnitude(words, b.words);
        return negative ? -c : c;
    }

    static void addMagnitude(uint32_t* a, const uint32_t* b) {
        uint64_t carry = 0;
        for (int w = 0; w < M; ++w) {
            const uint64_t t = static_cast<uint64_t>(a[w]) + b[w] + carry;
            a[w] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
    }

    // a -= b for |a| >= |b|.
    static void subtractMagnitude(uint32_t* a, const uint32_t* b) {
        uint32_t borrow = 0;
        for (int w = 0; w < M; ++w) {
            const uint64_t t = static_cast<uint64_t>(a[w]) - b[w] - borrow;
            a[w] = static_cast<uint32_t>(t);
            borrow = static_cast<uint32_t>(t >> 63);
        }
    }

    // One more word than the magnitude, for the remainder and divisor of a division.
    static int compareWide(const uint32_t* a, const uint32_t* b) {
        for (int w = M; w >= 0; --w)
            if (a[w] != b[w])
                return a[w] < b[w] ? -1 : 1;
        return 0;
    }
    static void subtractWide(uint32_t* a, const uint32_t* b) {
        uint32_t borrow = 0;
        for (int w = 0; w <= M; ++w) {
            const uint64_t t = static_cast<uint64_t>(a[w]) - b[w] - borrow;
            a[w] = static_cast<uint32_t>(t);
            borrow = static_cast<uint32_t>(t >> 63);
        }
    }
    static bool isZeroWide(const uint32_t* a) {
        for (int w = 0; w <= M; ++w)
            if (a[w])
                return false;
        return true;
    }

    template <int K> static void shiftLeftOne(uint32_t* a, uint32_t lowBit) {
        for (int w = K - 1; w > 0; --w)
            a[w] = (a[w] << 1) | (a[w - 1] >> 31);
        a[0] = (a[0] << 1) | lowBit;
    }

    // Shift by 0 .. 31 bits, fill ORed into word 0.
    void shiftBy(int n, uint32_t fill) {
        if (n > 0) {
            for (int w = M - 1; w > 0; --w)
                words[w] = (words[w] << n) | (words[w - 1] >> (32 - n));
            words[0] <<= n;
        }
        words[0] |= fill;
    }
};
