// Draws a string in a font with FreeType into an 8-bit grey image (black ink on white), for the drawn
// fields of tests and benchmarks. Not part of the library.
#pragma once

#include <vector>

class CImage;

// The fonts of the drawn fields: DejaVu Sans (fonts-dejavu-core) for Latin text and digits, a Culmus
// face (culmus) for Hebrew.
constexpr const char* kDejaVuSansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kHebrewFont = "/usr/share/fonts/truetype/culmus/FrankRuehlCLM-Medium.ttf";

// Draws text left to right in the order given (a Hebrew word in visual order, as it stands on the page)
// at pixelSize pixels per em, with margin white pixels round the line box (ascender to descender, pen
// start to pen end). The image becomes 8-bit grey at 300 DPI. False, with image untouched, when the font
// cannot be opened, the size or margin is not positive, or a character is missing from the font.
bool RenderText(const wchar_t* text, const char* fontFile, int pixelSize, CImage& image, int margin = 10);

// The ink boxes of a drawn line, left to right: the columns holding ink (below 128) split into runs of
// inked columns, each boxed by the columns of its run and the rows of its own ink (inclusive bounds).
struct InkRun {
    int left, top, right, bottom;
};
std::vector<InkRun> InkColumnRuns(const CImage& image);

// True when the font file exists (tests skip without it).
bool FontAvailable(const char* fontFile);
