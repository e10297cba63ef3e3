// Writes the sheets of the simple font reader and the tags bank into a folder (the host's "\fonts\"):
// the eight "BasicEng_*.bmp" font sheets rendered with FreeType from Debian fonts (the face behind each
// name is printed), "LatinTags.bmp" with 22 drawn diacritic marks, and "TagSheet.bmp", a drawn sheet of
// accented letters for the tag-sheet analysis.
//
//     quindle_font_sheets OUTPUT_FOLDER [CELL_HEIGHT]
#include "FontSheets.h"

#include "CImage.h"
#include "TextCodec.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [CELL_HEIGHT]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const int cell = argc == 3 ? std::atoi(argv[2]) : ocr_sheets::kFontCellHeight;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    bool ok = true;
    for (const ocr_sheets::FontSheet& s : ocr_sheets::kBasicEngSheets) {
        CImage sheet;
        if (!ocr_sheets::MakeFontSheet(s.fontFile, cell, sheet)) {
            std::fprintf(stderr, "cannot render %s (is %s installed?)\n", s.file, s.fontFile);
            ok = false;
            continue;
        }
        std::printf("%s from %s\n", s.file, s.fontFile);
        ok = writeImage(sheet, out / s.file) && ok;
    }
    CImage tags, letters;
    ocr_sheets::MakeTagsSheet(22, tags);
    ok = writeImage(tags, out / "LatinTags.bmp") && ok;
    ocr_sheets::MakeTagSheet(letters);
    ok = writeImage(letters, out / "TagSheet.bmp") && ok;
    return ok ? 0 : 1;
}
