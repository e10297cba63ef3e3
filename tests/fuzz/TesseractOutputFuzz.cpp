// Fuzz target of the Tesseract driver's reading of a finished run's output files (ReadTesseractOutput,
// the steps after the process): the bytes up to the first NUL are "output.txt", those after it (when
// there is one) "output.rects.txt", read for a field image of 60 x 20 pixels.
//
// Promises checked: a read gives -1 or at most capacity records, no more than the text holds, each with
// its character of the text and its equal slice of the image; the text holds no line end and no more
// than the bound on the output; an output read is removed. A box line with fewer than four fields ends
// the read with std::invalid_argument.
//
// Seeds (seeds/TesseractOutput/, written by quindle_fuzz_seeds): texts as "tesseract.exe" writes them
// with and without their boxes, Hebrew letters, and hostile ones (a text past the bound, a character
// cut at the end, lines of no characters, a short box line, more boxes than characters).
#include "ocr/TESS_Analyse.h"
#include "support/FuzzCheck.h"
#include "support/ScratchFile.h"

#include "CImage.h"
#include "QuindleOcr.h"
#include "TextCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kCapacity = 24;

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
    FUZZ_CHECK(std::fclose(f) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ScratchFile field("tess", "field.bmp");
    static const std::wstring fieldPath = [] {
        CImage image(60, 20, 8);
        image.Set(255);
        const std::wstring path = Utf8ToWide(field.folder() + "/field.bmp");
        FUZZ_CHECK(image.ExportFile(path.c_str()));
        return path;
    }();
    if (size > 4 * static_cast<size_t>(TESS_Analyse::kMaxOutputBytes))
        return -1;
    const std::string base = field.folder() + "/output";
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textBytes = nul ? static_cast<size_t>(nul - data) : size;
    writeFile(base + ".txt", data, textBytes);
    std::filesystem::remove(base + ".rects.txt");
    if (nul)
        writeFile(base + ".rects.txt", nul + 1, size - textBytes - 1);

    CString text;
    std::vector<OCR_RES> records(kCapacity, OCR_RES{0xFFFF, -1.0f, 0, 0, 0, 0});
    CImage image;
    int n = 0;
    try {
        n = ReadTesseractOutput(CString(base.c_str()), fieldPath.c_str(), text, records.data(), image,
                                kCapacity);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (n < 0) {
        FUZZ_CHECK(n == -1);
        return 0;
    }
    FUZZ_CHECK(n <= kCapacity && n <= text.GetLength() && text.GetLength() > 0);
    FUZZ_CHECK(static_cast<size_t>(text.GetLength()) <= static_cast<size_t>(TESS_Analyse::kMaxOutputBytes));
    FUZZ_CHECK(!std::filesystem::exists(base + ".txt"));
    for (int k = 0; k < text.GetLength(); ++k)
        FUZZ_CHECK(text.GetAt(k) != L'\r' && text.GetAt(k) != L'\n');
    for (int k = 0; k < n; ++k) {
        FUZZ_CHECK(records[size_t(k)].code == static_cast<decltype(records[0].code)>(text.GetAt(k)));
        FUZZ_CHECK(records[size_t(k)].top == 0 && records[size_t(k)].bottom == 20);
        FUZZ_CHECK(records[size_t(k)].right <= 60);
    }
    return 0;
}
