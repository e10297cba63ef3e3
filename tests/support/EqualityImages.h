// Inputs and the byte-for-byte comparison of the equality tests that hold a rewritten pixel loop to the
// loop it replaced: random images of awkward sizes (every width from 1 to 67, so that every row span
// and every SIMD tail occurs, with a few heights), the shared card when it is there, and a check that
// two images agree in size, depth, palette and every byte of their pixel memory, row padding included.
#pragma once

#include "CImage.h"

#include "support/SyntheticScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace equality {

// A random image; with smooth set, values drift from pixel to pixel as in a photograph (so that
// gradients, plateaus and ties all occur), else every byte is independent.
inline CImage randomImage(int w, int h, int bits, uint32_t seed, bool smooth = false) {
    CImage img(w, h, bits);
    uint32_t s = seed * 2654435761u + 12345u;
    auto next = [&] {
        s = s * 1664525u + 1013904223u;
        return s >> 24;
    };
    const int bytes = w * (bits / 8);
    for (int y = 0; y < h; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        const BYTE* above = y ? img.GetPtrXY(0, y - 1) : nullptr;
        for (int i = 0; i < bytes; ++i) {
            if (!smooth) {
                row[i] = static_cast<BYTE>(next());
                continue;
            }
            const int left = i >= bits / 8 ? row[i - bits / 8] : static_cast<int>(next());
            const int up = above ? above[i] : left;
            const int v = (left + up) / 2 + static_cast<int>(next() % 41) - 20;
            row[i] = static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    return img;
}

struct Size {
    int w, h;
};

// Every width from 1 to 67 with a height that changes with it, and a few taller and wider ones.
inline std::vector<Size> awkwardSizes() {
    std::vector<Size> sizes;
    for (int w = 1; w <= 67; ++w)
        sizes.push_back({w, 1 + (w * 7) % 13});
    for (const Size s : {Size{67, 41}, Size{33, 67}, Size{129, 37}, Size{255, 9}, Size{5, 70}})
        sizes.push_back(s);
    return sizes;
}

// The shared card front in 24 bits, and its luminance; empty images when the shared folder is absent.
inline const CImage& sharedCard(bool colour) {
    static const CImage card = [] {
        CImage c;
        const std::filesystem::path p = synthetic_scan::sharedCardPath();
        if (std::filesystem::exists(p))
            c.ImportFile(p.wstring().c_str());
        return c.GetBitCount() == 24 ? c : CImage();
    }();
    static const CImage grey = [] {
        CImage g(card);
        if (!g.GetBits() || !g.ColorToGray())
            return CImage();
        return g;
    }();
    return colour ? card : grey;
}

// Size, depth, palette and all pixel memory (row padding included) of two images agree.
inline ::testing::AssertionResult sameImage(const CImage& a, const CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return ::testing::AssertionFailure()
               << "geometry " << a.GetWidth() << "x" << a.GetHeight() << "x" << a.GetBitCount() << " vs "
               << b.GetWidth() << "x" << b.GetHeight() << "x" << b.GetBitCount();
    if (a.GetNumColors() != b.GetNumColors() ||
        (a.GetNumColors() &&
         std::memcmp(a.GetColors(), b.GetColors(), sizeof(RGBQUAD) * static_cast<size_t>(a.GetNumColors()))))
        return ::testing::AssertionFailure() << "palettes differ";
    if (!a.GetBits() || !b.GetBits())
        return a.GetBits() == b.GetBits() ? ::testing::AssertionSuccess()
                                          : ::testing::AssertionFailure() << "one image has no pixels";
    const BYTE* pa = a.GetBits();
    const BYTE* pb = b.GetBits();
    for (DWORD i = 0; i < a.GetSize(); ++i)
        if (pa[i] != pb[i]) {
            const int row = a.GetHeight() - 1 - static_cast<int>(i / static_cast<DWORD>(a.GetSpan()));
            return ::testing::AssertionFailure() << "byte " << (i % a.GetSpan()) << " of row " << row << ": "
                                                 << int(pa[i]) << " vs " << int(pb[i]);
        }
    return ::testing::AssertionSuccess();
}

} // namespace equality
