// The field of the letter-fixer benchmarks: a 400 x 60 grey field of hollow blocks 14 wide every 24
// columns from column 10, rows 12..47 (ink 30 on paper 235), optionally with a small mark 6 rows above
// every other block, and the glyph records of the blocks read as given codes.
#pragma once

#include "QuindleOcr.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <cstdint>
#include <vector>

namespace block_fields {

inline CImage blockField(int blocks, bool marks = false) {
    CImage f(400, 60, 8);
    quindle::imaging::RowTable<BYTE> rows(f);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            const int k = (x - 10) / 24, dx = (x - 10) % 24;
            const bool inBlock = x >= 10 && k < blocks && dx < 14 && y >= 12 && y < 48;
            const bool edge = dx < 3 || dx >= 11 || y < 15 || y >= 45;
            const bool mark =
                marks && x >= 10 && k < blocks && (k & 1) && dx >= 5 && dx < 9 && y >= 3 && y < 6;
            rows[y][x] = static_cast<BYTE>((inBlock && edge) || mark ? 30 : 235);
        }
    return f;
}

// Room for 512 records; the first blocks are the blocks read as codes[0..blocks-1].
inline std::vector<OCR_RES> blockGlyphs(int blocks, const wchar_t* codes) {
    std::vector<OCR_RES> g(512);
    for (int k = 0; k < blocks; ++k)
        g[static_cast<size_t>(k)] =
            OCR_RES{static_cast<uint16_t>(codes[k]),        0.8f, static_cast<int16_t>(10 + 24 * k), 12,
                    static_cast<int16_t>(10 + 24 * k + 13), 47};
    return g;
}

} // namespace block_fields
