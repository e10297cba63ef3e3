// A small memo of a function of two floats, for path measures whose inputs repeat along chain-coded
// paths (unit steps give few distinct values). Keys are the exact bit patterns of the two inputs, so a
// hit returns the very float the function gives for them. One memo per thread.
#pragma once

#include <cstdint>
#include <cstring>

template <int Bits, float (*Fn)(float, float)> class FloatPairMemo {
public:
    // Every entry starts as the pair (0, 0) with Fn's value for it, so that every entry, looked up or
    // not, holds a key and its value: no mark of a filled entry is needed, and an entry takes 12 bytes.
    FloatPairMemo() {
        const float zero = Fn(0.0f, 0.0f);
        for (Entry& e : m_entries)
            e = {0u, 0u, zero};
    }

    float operator()(float a, float b) {
        uint32_t ka, kb;
        std::memcpy(&ka, &a, sizeof ka);
        std::memcpy(&kb, &b, sizeof kb);
        Entry& e = m_entries[slot(ka, kb)];
        if (e.ka != ka || e.kb != kb)
            e = {ka, kb, Fn(a, b)};
        return e.value;
    }

    // Whether the pair is held, without computing or storing anything; value gets what the pair's entry
    // holds, which is Fn(a, b) when it is. No branch: a loop of peeks runs without mispredictions.
    bool peek(float a, float b, float& value) const {
        uint32_t ka, kb;
        std::memcpy(&ka, &a, sizeof ka);
        std::memcpy(&kb, &b, sizeof kb);
        const Entry& e = m_entries[slot(ka, kb)];
        value = e.value;
        return (e.ka == ka) & (e.kb == kb);
    }

private:
    static uint32_t slot(uint32_t ka, uint32_t kb) {
        return ((ka * 0x9E3779B1u) ^ (kb * 0x85EBCA77u)) >> (32 - Bits);
    }

    struct Entry {
        uint32_t ka, kb;
        float value;
    };
    Entry m_entries[1 << Bits];
};
