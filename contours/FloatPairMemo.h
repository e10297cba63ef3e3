// A small memo of a function of two floats, for path measures whose inputs repeat along chain-coded
// paths (unit steps give few distinct values). Keys are the exact bit patterns of the two inputs, so a
// hit returns the very float the function gives for them. One memo per thread.
#pragma once

#include <cstdint>
#include <cstring>

template <int Bits, float (*Fn)(float, float)> class FloatPairMemo {
public:
    float operator()(float a, float b) {
        uint32_t ka, kb;
        std::memcpy(&ka, &a, sizeof ka);
        std::memcpy(&kb, &b, sizeof kb);
        Entry& e = m_entries[((ka * 0x9E3779B1u) ^ (kb * 0x85EBCA77u)) >> (32 - Bits)];
        if (!e.filled || e.ka != ka || e.kb != kb)
            e = {ka, kb, Fn(a, b), true};
        return e.value;
    }

private:
    struct Entry {
        uint32_t ka = 0, kb = 0;
        float value = 0;
        bool filled = false;
    };
    Entry m_entries[1 << Bits];
};
