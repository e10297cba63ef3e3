// Recognition with libtesseract behind the engine stand-ins and the "tesseract.exe" adapter: a grey
// image in, its text lines, words and characters with their boxes out, in visual order (left to right
// within a line, as the characters stand on the page; Hebrew comes out reversed against its logical
// order). One engine per language is made on first use and kept for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quindle::engines {

// 8-bit grey, rows top-down, width bytes each; 0 black, 255 white.
struct GreyImage {
    int width = 0;
    int height = 0;
    int dpi = 300;
    std::vector<uint8_t> pixels;
};

// Reads an image file (any format Leptonica reads) as grey; false when it cannot. tiff receives
// whether the file is a TIFF.
bool LoadGreyImage(const std::string& path, GreyImage& image, bool* tiff = nullptr);

// Pixels in memory as grey: 1, 4 or 8 bits indexing palette (paletteEntries quads of blue, green, red,
// reserved; an index beyond them, or any index without a palette, is its own grey, a 1-bit one black or
// white), or 24 and 32 bits of blue, green, red. The row at y from the top starts at topRow + y * rowStep.
// False for another depth or an empty image.
bool GreyFromPixels(int width, int height, int bitCount, const uint8_t* palette, int paletteEntries,
                    const uint8_t* topRow, ptrdiff_t rowStep, GreyImage& grey);

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // inclusive, y downward
};

struct Symbol {
    std::wstring text; // one character as a rule; a ligature or a letter with marks may hold more
    Box box;
    float confidence = 0.0f;                // 0 to 1
    std::vector<std::wstring> alternatives; // other readings, best first (when asked for)
};

struct Word {
    std::vector<Symbol> symbols;
    Box box;
};

struct Line {
    std::vector<Word> words;
    Box box;
};

struct Options {
    std::string language = "eng"; // a traineddata name: "eng", "heb", "eng+heb"
    int pageSegMode = 7;          // 7: one text line; 6: one block of lines
    bool useWhitelist = false;
    std::wstring whitelist;    // characters allowed when useWhitelist; empty then reads nothing
    bool alternatives = false; // fill Symbol::alternatives
    // Keep each word's symbols in the engine's reading order instead of sorting them by their boxes:
    // for left-to-right text the two agree, except where the recurrent engine's loose symbol boxes
    // overlap out of order, which would swap letters in the text.
    bool readingOrderInWords = false;
    // Further engine variables, as a configuration file gives them.
    std::vector<std::pair<std::string, std::string>> variables;
};

// False when the engine for the language cannot be made (no traineddata); lines then stays empty.
bool Recognise(const GreyImage& image, const Options& options, std::vector<Line>& lines);

// The text of the lines: words joined by one space, lines by '\n'.
std::wstring LinesText(const std::vector<Line>& lines);

std::wstring DecodeUtf8(const std::string& bytes);
std::string EncodeUtf8(const std::wstring& text);

} // namespace quindle::engines
