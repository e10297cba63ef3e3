// Command-line host: prints the barcodes the library finds in an image, one line per result of the
// barcode result store as "FORMAT TEXT", or with --json one JSON array of objects with "format" and
// "text" (a symbol found but not read has an empty text). The whole-image location runs armed, linear
// symbols and PDF417 alike; an image in which it finds nothing is read whole by the linear reader, as it
// stands and upside down. Compact PDF417 symbols are not read.
//
//   quindle_barcode IMAGE [--json]
#include "BarcodeImageRead.h"
#include "HostCommand.h"

#include "CImage.h"
#include "CString.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace quindle_tools;
    HostCommand args(
        "quindle_barcode", {"quindle_barcode IMAGE [--json]"},
        "Prints the linear and PDF417 barcodes found in an image, one \"FORMAT TEXT\" line each.");
    bool json = false;
    args.flag("--json", "print one JSON array of objects with \"format\" and \"text\"", json);
    std::vector<std::string> paths;
    if (!args.parse(argc, argv, paths) || !args.expect(paths, {"IMAGE"}))
        return args.exitCode();
    // The location reads 8-bit grey and 24-bit colour images; other depths are read as 8-bit grey.
    CImage img;
    int bitsRead = 0;
    std::string why;
    if (!readImage(paths[0], img, bitsRead, why))
        return args.fail(kExitBadInput, "cannot read %s: %s", paths[0].c_str(), why.c_str());
    std::vector<FoundBarcode> symbols;
    int bits = 0;
    if (!readBarcodeImage(img, symbols, bits))
        return args.fail(kExitBadInput, "cannot read a %d-bit image", bits);
    if (json) {
        std::printf("[");
        for (size_t i = 0; i < symbols.size(); ++i)
            std::printf("%s{\"format\": %s, \"text\": %s}", i ? ", " : "",
                        jsonString(symbols[i].format).c_str(), jsonString(symbols[i].text).c_str());
        std::printf("]\n");
    } else {
        for (const FoundBarcode& f : symbols)
            std::printf("%s %s\n", f.format.c_str(), f.text.c_str());
    }
    return symbols.empty() ? kExitNothingFound : kExitRead;
}
