// Draws characters one per cell at a fixed pitch with FreeType, at separate horizontal and vertical
// resolutions, for the glyph sheets of the built-in readers and the fixed-pitch fields of their tests.
// Not part of the library.
#pragma once

class CImage;

// DejaVu Sans Mono Bold (fonts-dejavu-core), the face of the medical-card sheets and fields.
constexpr const char* kDejaVuSansMonoBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// A face at a character width and height (26.6 points) and the ink box of a set of characters in it.
struct CellFont {
    const char* fontFile = nullptr;
    long charWidth = 0;  // 26.6 points, across
    long charHeight = 0; // 26.6 points, down
};

// The character width and height at which the widest ink of chars spans at most cellWidth pixels at
// dpiX and the tallest at most cellHeight at dpiY, each as near to it as a 1/64 point allows. False when
// the font cannot be opened, a character is missing or a size is not positive.
bool FitFontToCell(const char* fontFile, const wchar_t* chars, int cellWidth, int cellHeight, int dpiX,
                   int dpiY, CellFont& font);

// Draws text darkening img (8-bit, left as it is otherwise) at dpiX x dpiY: character i with its ink
// centred across the cell that starts at x0 + i * pitch and is cellWidth wide, all characters on one
// base line placed so that the tallest ink of alignChars starts at row y0. A space leaves its cell
// blank. Ink outside img is dropped. False when the font cannot be opened or a character is missing.
bool DrawGlyphCells(const CellFont& font, int dpiX, int dpiY, const wchar_t* text, const wchar_t* alignChars,
                    int x0, int y0, int pitch, int cellWidth, CImage& img);
