// The eight font sheets of the simple font reader's database, rendered with FreeType from Debian fonts,
// and the drawn sheets of diacritic marks: the tags-bank sheet and a tag sheet of accented letters. Used
// by the sheet tool, the tests and the benchmarks; not part of the library.
#pragma once

#include "tools/render/GlyphCells.h"

#include <string>

class CImage;

namespace ocr_sheets {

// The sheet files the reader's builder opens in "\fonts\", font 0 to 7, and the Debian font behind each.
struct FontSheet {
    const char* file;     // "BasicEng_*.bmp"
    const char* fontFile; // the face rendered into it
};
extern const FontSheet kBasicEngSheets[8];

// The 68 glyphs "0123456789A..Za..z-+/*<>" of a font in one row on a white 8-bit sheet at 300 DPI:
// each character's ink centred in a cell of cellHeight x cellHeight pixels (the tallest ink of the set
// exactly cellHeight high, all on one base line), cells 16 pixels apart so that no two glyphs share a
// column, and a margin of 16 round the row. False when the font cannot be opened or lacks a character.
bool MakeFontSheet(const char* fontFile, int cellHeight, CImage& sheet);

// The cell height of the sheets the tool writes: glyphs of about 100 pixels give outer contours long
// enough for the largest size class at a scale below 1.5.
constexpr int kFontCellHeight = 96;

// "LatinTags.bmp": count marks (up to 25) drawn black on a white 8-bit sheet, from left to right, one
// every 40 columns, cycling through: acute, grave, caron, ring, one dot, a dot inside a ring (nested),
// and with pairs two dots (each dot a mark of its own in the bank).
void MakeTagsSheet(int count, CImage& sheet, bool pairs = true);

// Geometry of the drawn tag sheet: column k of group g has its letter in the columns
// TagSheetColumn(g, k) .. + 19; row r has its ink in rows TagSheetRow(r) .. + 49 (a dot mark near the
// top, the letter body in the last 30 rows).
constexpr int TagSheetColumn(int group, int column) {
    return 30 + 220 * group + 40 * column;
}
constexpr int TagSheetRow(int row) {
    return 30 + 70 * row;
}
// A tag sheet of rows rows in two groups of four columns: column 0 a tall letter reaching from the top
// of the marks to the base line (so every row's ink is one band), column 1 a letter with one dot, column
// 2 with two dots level with each other, column 3 with two dots, the right one 8 rows lower.
void MakeTagSheet(CImage& sheet, int rows = 3);

} // namespace ocr_sheets
