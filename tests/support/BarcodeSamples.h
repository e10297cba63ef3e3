// The real barcode images of the shared data folder (barcodes/<kind>-1/) with their expected text, and
// the comparison rules by which a reading is right: both texts trimmed; EAN-13 and UPC-A as 13 digits;
// Codabar start and stop characters in upper case, its stops t, n, * and e as A to D; Code 128 set-A
// controls as their printable partners '@' to '_'; PDF417 bytes also as code page 437 with NUL as LF, as
// this library gives them. The images are split into a tuning part and a measuring part by the 32-bit
// FNV-1a hash of the file name: even hashes tune, odd ones measure.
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
// Whether any of the texts read is the expected one (PDF417 also in its code page 437 form).
bool anyRight(const std::string& kind, const std::wstring& expected, const std::vector<std::wstring>& read);
// Whether the image file of that name belongs to the tuning part.
bool tuningPart(const std::string& fileName);
// Every image file of the folder (expected text or not), sorted by name: the false-positive images.
std::vector<std::string> imageFiles(const std::string& kind);

} // namespace barcode_samples
