// The real barcode images of the shared data folder (barcodes/<kind>-1/) with their expected text, and
// the comparison rules by which a reading is right: both texts trimmed; EAN-13 and UPC-A as 13 digits;
// Codabar start and stop characters in upper case, its stops t, n, * and e as A to D; Code 128 set-A
// controls as their printable partners '@' to '_'.
#pragma once

#include <string>
#include <vector>

namespace barcode_samples {

struct Sample {
    std::string path;  // the image file
    std::string name;  // its file name
    std::wstring text; // NN.txt as UTF-8, or NN.bin byte for byte
};

// The folder of a kind ("code128", "ean13", ...); empty when the shared data is not there.
std::string folder(const std::string& kind);
// The images of the folder that have an expected text (*.result.txt files are not expected texts),
// sorted by name.
std::vector<Sample> samples(const std::string& kind);
// A text as the rules compare it.
std::wstring normalised(const std::string& kind, const std::wstring& text);
bool sameText(const std::string& kind, const std::wstring& expected, const std::wstring& read);

} // namespace barcode_samples
