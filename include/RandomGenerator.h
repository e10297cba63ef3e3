// The library's pseudo-random generator: PCG32 (O'Neill's permuted congruential generator, XSH-RR
// output), so that sequences are the same on every platform and compiler, unlike the C library's rand.
#pragma once

#include <cstdint>

// A 64-bit linear congruential state with a 32-bit permuted output. seed(s) reproduces the reference
// pcg32_srandom_r(s, stream), so seed(42, 54) yields 0xa15c02b7, 0x7b47f409, 0xba1d3330, ... . Every
// output is a full 32-bit value; below(n) takes the unsigned remainder, whose bias is below n / 2^32.
class RandomGenerator {
public:
    static constexpr uint64_t kDefaultStream = 54;

    explicit RandomGenerator(uint64_t initState = 0, uint64_t stream = kDefaultStream) {
        seed(initState, stream);
    }

    void seed(uint64_t initState, uint64_t stream = kDefaultStream) {
        m_state = 0;
        m_increment = (stream << 1u) | 1u;
        next();
        m_state += initState;
        next();
    }

    uint32_t next() {
        const uint64_t old = m_state;
        m_state = old * kMultiplier + m_increment;
        const uint32_t xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorShifted >> rot) | (xorShifted << ((0u - rot) & 31u));
    }

    // A value in 0 .. n-1 (0 for n = 0, without drawing).
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }

private:
    static constexpr uint64_t kMultiplier = 6364136223846793005ULL;
    uint64_t m_state = 0;
    uint64_t m_increment = 1;
};
