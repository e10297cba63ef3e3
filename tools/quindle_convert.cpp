// Command-line host: reads an image file, writes it back in the format of the output's extension
// (optionally converted to grey or to another depth) and prints its size and depth.
//
//   quindle_convert INPUT OUTPUT [--gray | --bits 1|8|24]
#include "CImage.h"
#include "CString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
    std::fprintf(stderr, "usage: quindle_convert INPUT OUTPUT [--gray | --bits 1|8|24]\n");
    return 2;
}

void describe(const char* what, const CImage& img) {
    std::printf("%s: %d x %d, %d bits per pixel, %d DPI\n", what, img.GetWidth(), img.GetHeight(),
                img.GetBitCount(), img.GetDPI());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4 && argc != 5)
        return usage();
    int bits = 0;
    if (argc >= 4) {
        if (std::strcmp(argv[3], "--gray") == 0 && argc == 4)
            bits = 8;
        else if (std::strcmp(argv[3], "--bits") == 0 && argc == 5)
            bits = std::atoi(argv[4]);
        else
            return usage();
        if (bits != 1 && bits != 8 && bits != 24)
            return usage();
    }

    CImage img;
    if (!img.ImportFile(CString(argv[1]))) {
        std::fprintf(stderr, "cannot read image: %s\n", argv[1]);
        return 1;
    }
    describe("read", img);

    bool ok = true;
    if (bits == 8 && img.GetBitCount() != 8)
        ok = img.ColorToGray(0);
    else if (bits == 24 && img.GetBitCount() != 24)
        ok = img.DitherTo24Bit();
    else if (bits == 1 && img.GetBitCount() != 1)
        ok = img.DitherTo1Bit();
    if (!ok) {
        std::fprintf(stderr, "cannot convert a %d-bit image to %d bits\n", img.GetBitCount(), bits);
        return 1;
    }

    if (!img.ExportFile(CString(argv[2]))) {
        std::fprintf(stderr, "cannot write image: %s\n", argv[2]);
        return 1;
    }
    describe("wrote", img);
    return 0;
}
