// Writes the glyph sheets of the built-in readers' databases into a folder (the host's "\fonts\"):
// "E13B_FullSet_Smooth.bmp" sampled from the tuning part of a folder of magnetic-ink lines and of its
// real/ folder, listing the lines it used (they belong to no accuracy measure), with the checks
// database "ChecksDB.bin" built from it; "numbers_smooth.bmp" and "letters_smooth.bmp" rendered in
// DejaVu Sans Mono Bold at 565 x 570 DPI.
//
//     quindle_ocr_sheets MICR_LINES_FOLDER OUTPUT_FOLDER
#include "OcrSheets.h"
#include "ocr/CChecksOCR.h"

#include "CImage.h"
#include "TextCodec.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool writeImage(const CImage& img, const std::filesystem::path& file) {
    if (img.ExportFile(Utf8ToWide(file.string()).c_str())) {
        std::printf("wrote %s (%d x %d)\n", file.c_str(), img.GetWidth(), img.GetHeight());
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MICR_LINES_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);

    CImage sheet;
    std::vector<std::string> used;
    if (!ocr_sheets::MakeE13BSheet(argv[1], sheet, used)) {
        std::fprintf(stderr, "the lines of %s do not hold every E-13B class\n", argv[1]);
        return 1;
    }
    for (const std::string& name : used)
        std::printf("used line %s\n", name.c_str());
    bool ok = writeImage(sheet, out / "E13B_FullSet_Smooth.bmp");
    // The checks database built from the sheet, as the library's builder builds it.
    CChecksOCR reader;
    if (reader.BuildFromSheet(sheet) &&
        reader.SaveDataBase(Utf8ToWide((out / "ChecksDB.bin").string()).c_str()))
        std::printf("wrote %s\n", (out / "ChecksDB.bin").c_str());
    else
        ok = false;

    CImage numbers, letters;
    if (!ocr_sheets::MakeMedicalSheets(numbers, letters)) {
        std::fprintf(stderr, "cannot render the medical sheets (is %s installed?)\n",
                     kDejaVuSansMonoBoldFont);
        return 1;
    }
    ok = writeImage(numbers, out / "numbers_smooth.bmp") && ok;
    ok = writeImage(letters, out / "letters_smooth.bmp") && ok;
    return ok ? 0 : 1;
}
