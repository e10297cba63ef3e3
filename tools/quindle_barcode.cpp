// Command-line host: prints the barcodes the library finds in an image, one line per result of the
// barcode result store as "FORMAT TEXT", or with --json one JSON array of objects with "format" and
// "text" (a symbol found but not read has an empty text). The whole-image location runs armed, linear
// symbols and PDF417 alike; an image in which it finds nothing is read whole by the linear reader, as it
// stands and upside down. Compact PDF417 symbols are not read.
//
//   quindle_barcode IMAGE [--json]
#include "QuindleBarcodes.h"
#include "barcodes/CBarCode1D.h"
#include "tools/HostCommand.h"

#include "CImage.h"
#include "CString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Found {
    std::string format;
    std::string text;
    bool operator==(const Found& o) const { return format == o.format && text == o.text; }
};

// The whole-image linear reading of the grey image turned by quarterTurns; false when nothing was read.
bool readTurned(const CImage& grey, int quarterTurns, Found& found) {
    CImage img = grey;
    if (quarterTurns && !img.Rotate90ClockWise(quarterTurns))
        return false;
    try {
        CBarCode1D reader(img);
        const RECT all{0, 0, img.GetWidth(), img.GetHeight()};
        if (reader.BarCode1D_exist(img, all, true) != 2)
            return false;
        CString text = reader.m_Text;
        text.Trim();
        found = Found{reader.m_Type.ToUtf8(), text.ToUtf8()};
        return !found.text.empty();
    } catch (const Barcode1DAllocationT&) {
        std::fprintf(stderr, "image too large to read\n");
    } catch (const Barcode1DErrorT&) {
        std::fprintf(stderr, "the reader could not be made\n");
    }
    return false;
}

} // namespace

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
    fnQuindle_SetAutoComputeBarcodes(true);
    fnQuindle_LocatBarCodes(img, 0, false);
    std::vector<Found> symbols;
    CString code, type;
    int kind = 0;
    while (fnQuindle_GetNextBarcode(code, type, kind)) {
        CString text = code;
        text.Trim();
        symbols.push_back(Found{type.ToUtf8(), text.ToUtf8()});
    }
    // An image that is little more than one linear symbol holds no section for the location: it is read
    // whole, as it stands and upside down.
    if (symbols.empty() && (img.GetBitCount() == 8 || img.ColorToGray()))
        for (int turns : {0, 2}) {
            Found f;
            if (readTurned(img, turns, f) && std::find(symbols.begin(), symbols.end(), f) == symbols.end())
                symbols.push_back(std::move(f));
        }
    if (json) {
        std::printf("[");
        for (size_t i = 0; i < symbols.size(); ++i)
            std::printf("%s{\"format\": %s, \"text\": %s}", i ? ", " : "",
                        jsonString(symbols[i].format).c_str(), jsonString(symbols[i].text).c_str());
        std::printf("]\n");
    } else {
        for (const Found& f : symbols)
            std::printf("%s %s\n", f.format.c_str(), f.text.c_str());
    }
    return symbols.empty() ? kExitNothingFound : kExitRead;
}
