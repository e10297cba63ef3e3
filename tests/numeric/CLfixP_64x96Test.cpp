// Tests of the multi-precision fixed-point number <1, 5> (32 fraction bits, 128 integer bits) against a
// 128-bit integer reference of its raw value (the magnitude times 2^32).
#include "numeric/CLfixP_64x96.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

using Fix = CLfixP_64x96<1, 5>;
using u128 = unsigned __int128;
using i128 = __int128;

constexpr u128 kOne = u128(1) << 32; // raw value of 1.0

Fix fromDouble(double d) {
    Fix f;
    f.SetDouble(d);
    return f;
}

// Sets the magnitude from a raw value below 2^128 (the top word stays 0).
Fix fromRaw(u128 raw, bool negative = false) {
    Fix f;
    for (int w = 0; w < 4; ++w)
        f.words[w] = static_cast<uint32_t>(raw >> (32 * w));
    f.words[4] = 0;
    f.negative = negative ? 1 : 0;
    return f;
}

Fix fromSigned(i128 raw) {
    return raw < 0 ? fromRaw(u128(-raw), true) : fromRaw(u128(raw));
}

// The raw magnitude; the top word must be 0.
u128 rawOf(const Fix& f) {
    EXPECT_EQ(f.words[4], 0u) << "value beyond the 128-bit reference";
    u128 raw = 0;
    for (int w = 3; w >= 0; --w)
        raw = (raw << 32) | f.words[w];
    return raw;
}

i128 signedRawOf(const Fix& f) {
    const i128 magnitude = static_cast<i128>(rawOf(f));
    return f.negative ? -magnitude : magnitude;
}

std::string decimal(u128 v) {
    if (v == 0)
        return "";
    std::string s;
    while (v) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return s;
}

std::string narrow(const CString& s) {
    return s.ToUtf8();
}

// Raw values spread over all magnitudes below 2^bits: a random mantissa at a random bit length.
u128 randomRaw(std::mt19937_64& gen, int maxBits) {
    const int bits = static_cast<int>(gen() % static_cast<uint64_t>(maxBits)) + 1;
    const u128 v = (u128(gen()) << 64) | gen();
    return bits >= 128 ? v : v & ((u128(1) << bits) - 1);
}

} // namespace

TEST(CLfixP_64x96Test, SetDoubleMatchesTheScaledValue) {
    const Fix minusTwoAndHalf = fromDouble(-2.5);
    EXPECT_EQ(minusTwoAndHalf.negative, 1u);
    EXPECT_EQ(minusTwoAndHalf.words[1], 2u);
    EXPECT_EQ(minusTwoAndHalf.words[0], 0x80000000u);

    const double cases[] = {0.0,
                            1.0,
                            1234.75,
                            1.0 / 3.0,
                            0.1,
                            -7e-10,
                            4294967296.0 + 0.5,
                            9e15 + 1.0 / 64,
                            std::ldexp(1.0, 63) * 1.5,
                            1e20,
                            std::ldexp(1.0, 90) + std::ldexp(1.0, 40) + 0.25};
    for (double d : cases) {
        SCOPED_TRACE(d);
        const Fix f = fromDouble(d);
        // The raw value is |d| x 2^32 truncated; scaling by a power of two is exact.
        EXPECT_EQ(rawOf(f), static_cast<u128>(std::ldexp(std::fabs(d), 32)));
        EXPECT_EQ(f.negative, d < 0 ? 1u : 0u);
        EXPECT_EQ(f.MagnitudeToDouble(), std::ldexp(std::trunc(std::ldexp(std::fabs(d), 32)), -32));
    }

    const Fix top = fromDouble(std::ldexp(1.0, 127));
    EXPECT_EQ(top.words[4], 0x80000000u);
    const Fix beyond = fromDouble(std::ldexp(1.0, 128) + std::ldexp(1.0, 100));
    EXPECT_EQ(beyond.words[4], 1u << 4) << "2^128 is lost above the top word, 2^100 stays";
    EXPECT_EQ(beyond.words[3], 0u);
    for (double d : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        const Fix f = fromDouble(d);
        for (uint32_t w : f.words)
            EXPECT_EQ(w, 0u);
    }
    const Fix unset;
    for (uint32_t w : unset.words)
        EXPECT_EQ(w, 0u);
}

TEST(CLfixP_64x96Test, AdditionAndSubtractionMatchReference) {
    std::mt19937_64 gen(1);
    for (int i = 0; i < 2000; ++i) {
        const i128 a = static_cast<i128>(randomRaw(gen, 125)) * ((gen() & 1) ? -1 : 1);
        const i128 b = static_cast<i128>(randomRaw(gen, 125)) * ((gen() & 1) ? -1 : 1);
        Fix sum = fromSigned(a);
        sum += fromSigned(b);
        Fix diff = fromSigned(a);
        diff -= fromSigned(b);
        ASSERT_EQ(signedRawOf(sum), a + b) << i;
        ASSERT_EQ(signedRawOf(diff), a - b) << i;
        ASSERT_EQ(signedRawOf(fromSigned(a) - fromSigned(b)), a - b) << i;
    }
    // A carry runs through every word; one out of the top word is lost.
    Fix allOnes;
    for (uint32_t& w : allOnes.words)
        w = 0xFFFFFFFFu;
    Fix carried = fromRaw(u128(0xFFFFFFFFFFFFFFFFull) << 32 | 0xFFFFFFFFu);
    carried += fromRaw(1);
    EXPECT_EQ(rawOf(carried), u128(1) << 96);
    allOnes += fromRaw(1);
    for (uint32_t w : allOnes.words)
        EXPECT_EQ(w, 0u);
}

TEST(CLfixP_64x96Test, SignOfZeroDependsOnTheOperands) {
    Fix f = fromDouble(-5);
    f += fromDouble(5);
    EXPECT_EQ(f.negative, 1u);
    EXPECT_FALSE(f == 0.0) << "a zero of sign - is not the zero of sign +";
    EXPECT_TRUE(f < fromDouble(0.0));

    Fix g = fromDouble(5);
    g -= fromDouble(5);
    EXPECT_EQ(g.negative, 0u);
    EXPECT_TRUE(g == 0.0);

    Fix h = fromDouble(-5);
    h -= fromDouble(-5);
    EXPECT_EQ(h.negative, 1u);
}

TEST(CLfixP_64x96Test, ComparisonsOrderBySignThenMagnitude) {
    struct Case {
        double a, b;
    };
    const Case cases[] = {{-3, -2},
                          {-2, -3},
                          {-3, 2},
                          {2, -3},
                          {2, 3},
                          {3, 2},
                          {1.5, 1.5},
                          {-0.25, -0.25},
                          {1e30, 1e30 * (1 + 1e-15)},
                          {0.5, 0.5 + 1.0 / 4294967296.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        const Fix a = fromDouble(c.a), b = fromDouble(c.b);
        EXPECT_EQ(a < b, c.a < c.b);
        EXPECT_EQ(a >= b, c.a >= c.b);
        EXPECT_EQ(a > c.b, c.a > c.b);
        EXPECT_EQ(a == c.b, c.a == c.b);
    }
}

TEST(CLfixP_64x96Test, ProductsMatchReferenceTruncatedToTheFraction) {
    std::mt19937_64 gen(2);
    for (int i = 0; i < 2000; ++i) {
        const u128 a = randomRaw(gen, 64), b = randomRaw(gen, 64);
        const bool na = gen() & 1, nb = gen() & 1;
        const Fix p = fromRaw(a, na) * fromRaw(b, nb);
        ASSERT_EQ(rawOf(p), (a * b) >> 32) << i;
        ASSERT_EQ(p.negative, na != nb ? 1u : 0u) << i;
    }
    // Partial products that carry across several words.
    const u128 ones64 = 0xFFFFFFFFFFFFFFFFull;
    EXPECT_EQ(rawOf(fromRaw(ones64) * fromRaw(ones64)), (ones64 * ones64) >> 32);
    const u128 ones96 = (u128(1) << 96) - 1;
    EXPECT_EQ(rawOf(fromRaw(ones96) * fromRaw(0xFFFFFFFFull)), (ones96 * 0xFFFFFFFFull) >> 32);

    // Integer products up to 2^127 are exact; bits above the top word are dropped.
    const Fix big = fromDouble(std::ldexp(1.0, 60)) * fromRaw(((u128(1) << 60) + 3) << 32);
    EXPECT_EQ(big.words[4], 1u << 24);
    EXPECT_EQ(big.words[3], 0u);
    EXPECT_EQ(big.words[2], 3u << 28);
    const Fix lost = fromDouble(std::ldexp(1.0, 100)) * fromDouble(std::ldexp(1.0, 30));
    for (uint32_t w : lost.words)
        EXPECT_EQ(w, 0u);
}

TEST(CLfixP_64x96Test, QuotientsMatchReferenceTruncatedToTheFraction) {
    std::mt19937_64 gen(3);
    for (int i = 0; i < 2000; ++i) {
        const u128 a = randomRaw(gen, 95);
        u128 d = randomRaw(gen, 120);
        if (d == 0)
            d = 1;
        const bool na = gen() & 1, nd = gen() & 1;
        const Fix divisor = fromRaw(d, nd);
        Fix q = fromRaw(a, na);
        q /= divisor;
        ASSERT_EQ(rawOf(q), (a << 32) / d) << i;
        ASSERT_EQ(q.negative, na != nd ? 1u : 0u) << i;
        ASSERT_EQ(rawOf(divisor), d) << "the divisor is unchanged";
    }
    EXPECT_EQ(rawOf(fromDouble(1) / fromDouble(3)), kOne / 3);
    EXPECT_EQ(rawOf(fromDouble(7) / fromDouble(2)), kOne * 7 / 2);

    // A divisor with the top bit set: the doubled remainder needs a bit beyond the top word.
    Fix a;
    for (uint32_t& w : a.words)
        w = 0xFFFFFFFFu;
    Fix d;
    d.words[4] = 0x80000000u;
    a /= d;
    EXPECT_EQ(a.words[0], 0xFFFFFFFFu);
    EXPECT_EQ(a.words[1], 1u);
    EXPECT_EQ(a.words[2], 0u);

    Fix byZero = fromDouble(-12.5);
    byZero /= fromDouble(0);
    EXPECT_EQ(byZero.negative, 1u);
    for (uint32_t w : byZero.words)
        EXPECT_EQ(w, 0xFFFFFFFFu) << "a zero divisor gives the largest magnitude";
}

TEST(CLfixP_64x96Test, ShiftLeftMovesBitsAcrossWords) {
    // Reference: steps of 15 bits while 16 or more remain, each ORing fill into the lowest bits.
    auto reference = [](u128 v, int n, uint32_t fill) {
        while (n >= 16) {
            v = (v << 15) | fill;
            n -= 15;
        }
        return (v << (n > 0 ? n : 0)) | fill;
    };
    struct Case {
        u128 raw;
        int n;
        uint32_t fill;
    };
    const Case cases[] = {{0x1234567890ABCDEFull, 1, 0},
                          {0x1234567890ABCDEFull, 15, 0},
                          {0x1234567890ABCDEFull, 16, 0},
                          {0x1234567890ABCDEFull, 31, 1},
                          {0xFFFFFFFFull, 32, 0},
                          {0xFFFFFFFFFFFFFFFFull, 40, 3},
                          {1, 60, 0},
                          {0xABCull, 0, 5},
                          {0xABCull, -4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Fix f = fromRaw(c.raw);
        f.ShiftLeft(c.n, c.fill);
        EXPECT_EQ(rawOf(f), reference(c.raw, c.n, c.fill));
    }
    Fix top = fromRaw(0);
    top.words[4] = 0xC0000000u;
    top.words[3] = 0x80000000u;
    top.ShiftLeft(1, 0);
    EXPECT_EQ(top.words[4], 0x80000001u) << "the top bit leaves, the bit from below comes in";
    EXPECT_EQ(top.words[3], 0u);
}

TEST(CLfixP_64x96Test, PowersRootsAndAbsoluteValues) {
    const Fix two = fromDouble(2);
    EXPECT_TRUE(two.Power(0) == 1.0);
    EXPECT_TRUE(two.Power(-3) == 1.0);
    EXPECT_TRUE(two.Power(3) == 8.0);
    const Fix big = two.Power(100);
    EXPECT_EQ(big.words[4], 16u);
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(big.words[w], 0u) << w;
    EXPECT_TRUE(fromDouble(-1.5).Power(3) == -3.375);

    Fix any;
    EXPECT_TRUE(any.Sqrt(fromDouble(16)) == 4.0);
    EXPECT_TRUE(any.Sqrt(fromDouble(-2.25)) == 1.5);
    const Fix absolute = any.Abs(fromDouble(-7.25));
    EXPECT_TRUE(absolute == 7.25);
    Fix cleared = fromDouble(-3);
    cleared.ClearSign();
    EXPECT_TRUE(cleared == 3.0);
    EXPECT_TRUE((-fromDouble(3)) == -3.0);
}

TEST(CLfixP_64x96Test, ToStringFormats) {
    struct Case {
        const char* name;
        double value;
        int minWidth, minFraction, maxFraction;
        const char* expected;
    };
    const Case cases[] = {
        {"integer", 1234, 0, 0, -1, " 1234."},
        {"half", 0.5, 0, 0, -1, " .500000"},
        {"zero-padded integer", 42, 6, 0, 0, " 00042."},
        {"fraction padded to eight digits", 0.25, 0, 8, 6, " .25000000"},
        {"zero", 0, 0, 0, -1, " ."},
        {"no fraction digits allowed", 3.75, 0, 0, 0, " 3."},
        {"two groups when the limit is past six", 0.1, 0, 0, 7, " .099999999860"},
        {"negative with fraction", -2.5, 0, 0, -1, "-2.500000"},
        {"negative integer", -17, 4, 2, 6, "-017.00"},
        {"exact binary fraction to the end", 1.0 / 4294967296.0, 0, 0, -1,
         " .000000000232830643653869628906250000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fix f = fromDouble(c.value);
        EXPECT_EQ(narrow(f.ToString(c.minWidth, c.minFraction, c.maxFraction)), c.expected);
        EXPECT_EQ(narrow(f.text), c.expected);
        EXPECT_TRUE(f.textValid);
    }
}

TEST(CLfixP_64x96Test, ToStringPrintsEveryIntegerBelow2To128) {
    std::vector<u128> values = {u128(10) << 40 | 123, (u128(1) << 127) - 1 + (u128(1) << 127), u128(1) << 64,
                                u128(999999999999999999ull) * 1000000000000ull};
    std::mt19937_64 gen(4);
    for (int i = 0; i < 300; ++i)
        values.push_back(randomRaw(gen, 128));
    for (u128 v : values) {
        Fix f;
        for (int w = 0; w < 4; ++w)
            f.words[w + 1] = static_cast<uint32_t>(v >> (32 * w));
        ASSERT_EQ(narrow(f.ToString(0, 0, -1)), std::string(" ").append(decimal(v)).append("."));
    }
}

TEST(CLfixP_64x96Test, NumericCompactionAccumulatesBase900) {
    // value = value x 900 + codeword over thirteen codewords, the largest group below 2^128.
    const int codewords[] = {899, 1, 450, 0, 777, 898, 12, 345, 600, 899, 899, 3, 250};
    Fix value = fromDouble(0);
    const Fix base = fromDouble(900);
    u128 reference = 0;
    for (int cw : codewords) {
        value *= base;
        value += fromDouble(cw);
        reference = reference * 900 + static_cast<u128>(cw);
    }
    EXPECT_EQ(narrow(value.ToString(0, 0, 0)), std::string(" ").append(decimal(reference)).append("."));
}

TEST(CLfixP_64x96Test, TextValidTracksTheArithmetic) {
    Fix f = fromDouble(5);
    EXPECT_FALSE(f.textValid);
    f.ToString(0, 0, 0);
    EXPECT_TRUE(f.textValid);
    const Fix copy(f);
    EXPECT_TRUE(copy.textValid);
    EXPECT_EQ(narrow(copy.text), " 5.");
    f.SetDouble(6);
    EXPECT_TRUE(f.textValid) << "SetDouble leaves the flag as it is";
    f += fromDouble(1);
    EXPECT_FALSE(f.textValid);
    f.ToString(0, 0, 0);
    f.ShiftLeft(1, 0);
    EXPECT_FALSE(f.textValid);
    f.ToString(0, 0, 0);
    f *= fromDouble(2);
    EXPECT_FALSE(f.textValid);
}
