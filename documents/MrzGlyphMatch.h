// The zone's own glyphs as a second opinion on a cell: the digits, letters and filler of OCR-B, sampled on
// a small grid in a few stroke weights, matched against a glyph cell of a read line.
#pragma once

#include <array>
#include <cstdint>

class CImage;
struct OCR_RES;

// The grid a glyph is sampled on: its ink box brought to the whole grid.
constexpr int kMRZGlyphCols = 20, kMRZGlyphRows = 20;
using MRZGlyphGrid = std::array<uint8_t, kMRZGlyphCols * kMRZGlyphRows>;

// The characters whose glyphs are matched (the digits, the letters and the filler), in the order of the
// grids.
extern const wchar_t kMRZGlyphChars[];
// The stroke weights the glyphs are kept in: the font's own strokes and strokes widened by 2, 4 and 6
// pixels on each side at a cap height of 80 (real print is often bolder than the font; on the tuning
// lines the four weights give 1.88 % CER, the font's strokes with one widening by 4 2.02 %).
constexpr int kMRZGlyphWeights[] = {0, 2, 4, 6};
constexpr int kMRZGlyphCapHeight = 80;

// The ink (below 128) of the cell box of an 8-bit image sampled on the grid: each grid square the share of
// ink over the points it covers, 0 to 255. False when the box holds no ink or the image is not 8-bit.
bool SampleMRZGlyph(const CImage& line, const OCR_RES& cell, MRZGlyphGrid& grid);

// What the glyphs make of a sampled cell: the likest two characters and the likeness of each
// character's glyph (normalised correlation of the blurred grids, -1 to 1; that of its likest weight).
struct MRZGlyphMatch {
    wchar_t best = 0, next = 0;
    float bestScore = -1.0f, nextScore = -1.0f;
    std::array<float, 37> scores{};
    // The likeness of a character's glyph; -1 for a character the glyphs lack.
    float scoreOf(wchar_t c) const;
};
MRZGlyphMatch MatchMRZGlyph(const MRZGlyphGrid& grid);
