// The glyph sheets of the built-in readers' databases: the E-13B sheet sampled from magnetic-ink lines,
// real and rendered (an image per line with its text beside it), and the medical-card digit and letter sheets
// rendered with FreeType. Used by the sheet tool, the tests and the benchmarks; not part of the library.
#pragma once

#include "tools/render/GlyphCells.h"

#include "WinTypes.h"

#include <functional>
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

// The grey of an 8-bit line crop's paper: the median of its top and bottom rows.
BYTE BorderGrey(const CImage& crop);
// The 8-bit crop set on paper of grey `paper` with `margin` pixels on every side, as a check hands the
// magnetic-ink reader its band; returns the crop's box in the half-size coordinates that reader takes.
RECT PlaceLineOnPaper(const CImage& crop, BYTE paper, int margin, CImage& page);

// One line of a folder of magnetic-ink lines: "<name>.tif" with its text in "<name>.gt.txt".
struct MicrLine {
    std::string name; // the file name without the extension
    std::string imagePath;
    std::wstring text;
};
// The lines of a folder in order of name; empty when it has none.
std::vector<MicrLine> ListMicrLines(const std::string& folder);

// The sheet "E13B_FullSet_Smooth.bmp": an 8-bit white 512 x 52 image at 300 DPI holding, for class k
// of "0123456789:;<=", the 28 x 36 template in the cell at (8 + 36k, 8): at every pixel the median of
// the class's samples. The samples are the glyphs of the tuning part (RealLineSets.h) of the rendered
// lines of folder and of the real lines of folder/real, each line brought to 300 DPI by its digits'
// height (0.117 in, 35.1 pixels) as the reader brings its bands, its ink stretched to 0 and its paper to
// 255, smoothed, and cut into one cell per character of its text (the lines whose ink does not divide
// into as many glyphs are left out); each sample is centred across on its glyph and down on the
// digits' rows. linesUsed gets the names of the lines sampled. False when a class has no sample.
// With RenderedOnly only the rendered lines are sampled: a database for print of their own proportions.
// keepReal, when given, chooses the real tuning lines sampled by their text (a database held out from
// some of them, to measure the reader on those).
enum class MicrSamples { RenderedAndReal, RenderedOnly };
bool MakeE13BSheet(const std::string& folder, CImage& sheet, std::vector<std::string>& linesUsed,
                   MicrSamples samples = MicrSamples::RenderedAndReal,
                   const std::function<bool(const std::string& text)>& keepReal = {});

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
