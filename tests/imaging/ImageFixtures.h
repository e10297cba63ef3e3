// Small images drawn in code for the imaging tests, and plain pixel accessors.
#pragma once

#include "CImage.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>

namespace fixtures {

inline BYTE& px8(CImage& img, int x, int y) {
    return *img.GetPtrXY(x, y);
}
inline BYTE px8(const CImage& img, int x, int y) {
    return *img.GetPtrXY(x, y);
}
inline uint16_t px16(const CImage& img, int x, int y) {
    uint16_t v;
    std::memcpy(&v, img.GetPtrXY(x, y), 2);
    return v;
}
inline void setPx16(CImage& img, int x, int y, uint16_t v) {
    std::memcpy(img.GetPtrXY(x, y), &v, 2);
}
// Byte c (0 blue, 1 green, 2 red) of a 24-bit pixel.
inline BYTE& px24(CImage& img, int x, int y, int c) {
    return img.GetPtrXY(x, y)[c];
}
inline BYTE px24(const CImage& img, int x, int y, int c) {
    return img.GetPtrXY(x, y)[c];
}

// An 8-bit image with pixel (x, y) = f(x, y).
inline CImage gray(int w, int h, const std::function<int(int, int)>& f) {
    CImage img(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px8(img, x, y) = static_cast<BYTE>(f(x, y));
    return img;
}

inline CImage constant(int w, int h, int v) {
    return gray(w, h, [v](int, int) { return v; });
}

// Dark left of column `at` (columns < at), bright from it on.
inline CImage verticalStep(int w, int h, int at, int lo, int hi) {
    return gray(w, h, [=](int x, int) { return x < at ? lo : hi; });
}

// Dark above row `at`, bright from it on.
inline CImage horizontalStep(int w, int h, int at, int lo, int hi) {
    return gray(w, h, [=](int, int y) { return y < at ? lo : hi; });
}

inline CImage noise(int w, int h, int bits, unsigned seed) {
    CImage img(w, h, bits);
    std::mt19937 rng(seed);
    // Every stored byte, padding included, so the tests also see what operators do with it.
    for (DWORD i = 0; i < img.GetSize(); ++i)
        img.GetBits()[i] = static_cast<BYTE>(rng());
    return img;
}

// Byte-for-byte equality of the stored pixels (padding included) and of the geometry.
inline bool samePixels(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetBitCount() == b.GetBitCount() && a.GetSize() == b.GetSize() &&
           (a.GetSize() == 0 || std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0);
}

// The number of pixels of an 8-bit image equal to v.
inline int countValue(const CImage& img, int v) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            n += px8(img, x, y) == v;
    return n;
}

} // namespace fixtures
