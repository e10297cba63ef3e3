// A 64-bit FNV-1a digest of everything an operation leaves (tables, records, images), for tests that
// hold a whole output against the value it had: equal digests, equal outputs.
#pragma once

#include "CImage.h"

#include <cstdint>
#include <string>

struct OutputDigest {
    uint64_t h = 1469598103934665603ull;
    void byte(unsigned v) {
        h ^= v & 0xFF;
        h *= 1099511628211ull;
    }
    // Eight bytes, lowest first.
    void add(long long v) {
        for (int b = 0; b < 8; ++b)
            byte(static_cast<unsigned>(v >> (8 * b)));
    }
    void add(const std::string& s) {
        add(static_cast<long long>(s.size()));
        for (char c : s)
            byte(static_cast<unsigned char>(c));
    }
    void add(const RECT& r) { add(r.left), add(r.top), add(r.right), add(r.bottom); }
    // The size, the depth and every byte of the rows.
    void add(const CImage& img) {
        add(img.GetWidth()), add(img.GetHeight()), add(img.GetBitCount());
        const BYTE* p = img.GetBits();
        for (DWORD i = 0; p && i < img.GetSize(); ++i)
            byte(p[i]);
    }
};
