// Line-height test of the Czech field fixers, also used by the Dominican fixer.
#pragma once

struct OCR_RES;

// True when glyph i of glyphs[0..n-1] is short against the tallest capital of the line: the bottom line
// is fitted through the glyphs' bottom centres (dominant pairwise slope, mode intercept), H is the
// largest height over it among the glyphs coded A-Z (0 without any), and the glyph's box height
// (bottom - top + 1) is at most 0.8 H. False for a null array or i outside 0..n-1.
bool bIsGlyphShortOfLine(const OCR_RES* glyphs, int i, int n);
