// Command-line host: prints the barcodes the library finds in an image, one line per result of the
// barcode result store as "FORMAT TEXT", or with --json one JSON array of objects with "format" and
// "text" (a symbol found but not read has an empty text). The whole-image location runs armed, linear
// symbols and PDF417 alike; an image in which it finds nothing is read whole by the linear reader, as it
// stands and upside down. Compact PDF417 symbols are not read.
//
//   quindle_barcode IMAGE [--json]
#include "tools/BarcodeImageRead.h"

#include "CImage.h"
#include "CString.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: quindle_barcode IMAGE [--json]\n");
    return 2;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3)
        return usage();
    const bool json = argc == 3;
    if (json && std::strcmp(argv[2], "--json") != 0)
        return usage();
    CImage img;
    if (!img.ImportFile(CString(argv[1]))) {
        std::fprintf(stderr, "cannot read image: %s\n", argv[1]);
        return 1;
    }
    std::vector<quindle_tools::FoundBarcode> symbols;
    int bits = 0;
    if (!quindle_tools::readBarcodeImage(img, symbols, bits)) {
        std::fprintf(stderr, "cannot read a %d-bit image\n", bits);
        return 1;
    }
    if (json) {
        std::printf("[");
        for (size_t i = 0; i < symbols.size(); ++i)
            std::printf("%s{\"format\": %s, \"text\": %s}", i ? ", " : "",
                        jsonString(symbols[i].format).c_str(), jsonString(symbols[i].text).c_str());
        std::printf("]\n");
    } else {
        for (const quindle_tools::FoundBarcode& f : symbols)
            std::printf("%s %s\n", f.format.c_str(), f.text.c_str());
    }
    return 0;
}
