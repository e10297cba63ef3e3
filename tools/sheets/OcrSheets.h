// The glyph sheets of the built-in readers' databases: the E-13B sheet cut from real magnetic-ink lines
// (an image per line with its text beside it), and the medical-card digit and letter sheets rendered
// with FreeType. Used by the sheet tool, the tests and the benchmarks; not part of the library.
#pragma once

#include "tools/render/GlyphCells.h"

#include "WinTypes.h"

#include <string>
#include <vector>

class CImage;

namespace ocr_sheets {

// The letters by which the line texts name the four E-13B symbols (transit, amount, on-us, dash), in the
// order of the reader's classes ":;<=".
constexpr const wchar_t* kMicrTextClasses = L"0123456789ABCD";
constexpr const wchar_t* kMicrCodes = L"0123456789:;<=";

// A line text as the reader's output is compared with it: the letters A to D as the reader's symbol codes,
// a run of spaces as one space, no space at the end.
std::wstring ComparableMicrText(const std::wstring& text);

// One line of a folder of magnetic-ink lines: "<name>.tif" with its text in "<name>.gt.txt".
struct MicrLine {
    std::string name; // the file name without the extension
    std::string imagePath;
    std::wstring text;
};
// The lines of a folder in order of name; empty when it has none.
std::vector<MicrLine> ListMicrLines(const std::string& folder);

// The glyphs of a line, one per character of text other than a space, left to right: ink columns (any
// pixel below 250) joined across gaps of up to 8 columns (the parts of a symbol lie 4 to 7 apart,
// characters 12 or more). inkTop and inkBottom are the rows of the line's ink. False when the ink does
// not divide into as many glyphs as the text has characters.
bool CutMicrGlyphs(const CImage& line, const std::wstring& text, std::vector<RECT>& glyphs, int& inkTop,
                   int& inkBottom);

// The sheet "E13B_FullSet_Smooth.bmp": an 8-bit white 512 x 52 image at 300 DPI holding, for class k
// of "0123456789:;<=", one real glyph in the 28 x 36 cell at (8 + 36k, 8), centred across the cell, the
// ink rows of its line centred down it (so each symbol keeps its height above the base line). The lines
// are chosen greedily, each adding the most classes still missing (the first by name on ties), from
// those whose ink divides into their text; the first occurrence of each class is taken. linesUsed gets
// their names. False when the folder's lines do not hold all 14 classes.
bool MakeE13BSheet(const std::string& folder, CImage& sheet, std::vector<std::string>& linesUsed);

// ---- Medical cards

constexpr const wchar_t* kMedicalDigits = L"0123456789";
constexpr const wchar_t* kMedicalLetters = L"ABCDEGHIJKLNORSTUVWXYZ";
constexpr int kMedicalDpiX = 565;
constexpr int kMedicalDpiY = 570;

// DejaVu Sans Mono Bold at the sizes whose digits fill 61 x 101 and whose letters fill 36 x 62 pixels
// at 565 x 570 DPI. False without the font.
bool MedicalDigitFont(CellFont& font);
bool MedicalLetterFont(CellFont& font);

// "numbers_smooth.bmp" (806 x 117: digit d in the 61 x 101 cell at (8 + 81d, 8)) and
// "letters_smooth.bmp" (1228 x 78: letter k of kMedicalLetters in the 36 x 62 cell at (8 + 56k, 8)),
// 8-bit, white, at 565 x 570 DPI. False without the font.
bool MakeMedicalSheets(CImage& numbers, CImage& letters);

} // namespace ocr_sheets
