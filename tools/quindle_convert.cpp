// Command-line host: reads an image file, writes it back in the format of the output's extension
// (optionally converted to grey or to another depth) and prints its size and depth. A 16-bit grey image
// keeps its depth in PNG and TIFF; written to BMP or JPEG, which hold no 16-bit grey, it becomes 8-bit
// grey.
//
//   quindle_convert INPUT OUTPUT [--gray | --bits 1|8|24]
#include "HostCommand.h"

#include "CImage.h"
#include "CString.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace quindle_tools;

void describe(const char* what, const CImage& img) {
    std::printf("%s: %d x %d, %d bits per pixel, %d DPI\n", what, img.GetWidth(), img.GetHeight(),
                img.GetBitCount(), img.GetDPI());
}

bool holds16BitGrey(const std::string& path) {
    const std::string ext = lowerExtension(path);
    return ext == ".png" || ext == ".tif" || ext == ".tiff";
}

} // namespace

int main(int argc, char** argv) {
    HostCommand args("quindle_convert", {"quindle_convert INPUT OUTPUT [--gray | --bits 1|8|24]"},
                     "Reads an image and writes it in the format of OUTPUT's extension (.bmp, .png, .tif, "
                     ".jpg),\noptionally at another depth.");
    bool gray = false;
    int bitsChoice = -1;
    args.flag("--gray", "write 8-bit grey (the same as --bits 8)", gray);
    args.choice("--bits", "write at this depth: 1-bit black and white, 8-bit grey or 24-bit colour",
                {"1", "8", "24"}, bitsChoice);
    std::vector<std::string> paths;
    if (!args.parse(argc, argv, paths) || !args.expect(paths, {"INPUT", "OUTPUT"}))
        return args.exitCode();
    if (gray && bitsChoice >= 0)
        return args.usageError("--gray and --bits exclude each other");
    static constexpr int kBits[] = {1, 8, 24};
    const int bits = gray ? 8 : bitsChoice >= 0 ? kBits[bitsChoice] : 0;
    const std::string& input = paths[0];
    const std::string& output = paths[1];
    std::string why;
    if (!imageOutputWritable(output, why))
        return args.fail(kExitBadInput, "cannot write %s: %s", output.c_str(), why.c_str());

    CImage img;
    int bitsRead = 0;
    if (!readImage(input, img, bitsRead, why, true))
        return args.fail(kExitBadInput, "cannot read %s: %s", input.c_str(), why.c_str());
    describe("read", img);

    bool ok = true;
    if (bitsRead == 16 && (bits != 0 || !holds16BitGrey(output)))
        ok = toGrey8(img);
    if (ok && bits == 8)
        ok = img.ColorToGray(0); // an 8-bit colour palette becomes grey too
    else if (ok && bits != 0 && img.GetBitCount() != bits)
        ok = bits == 24 ? img.DitherTo24Bit() : img.DitherTo1Bit();
    if (!ok)
        return args.fail(kExitBadInput, "cannot convert a %d-bit image to %d bits", bitsRead,
                         bits ? bits : 8);

    if (!img.ExportFile(CString(output.c_str())))
        return args.fail(kExitBadInput, "cannot write image %s", output.c_str());
    describe("wrote", img);
    return kExitRead;
}
