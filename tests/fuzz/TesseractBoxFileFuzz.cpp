// Fuzz target of the character-box reader of the Tesseract process. Any bytes are the box file; the
// records of a text with spaces are matched, a short line ends the reading with std::invalid_argument,
// and a space's record is never written.
//
// Seeds (seeds/TesseractBoxFile/, written by quindle_fuzz_seeds): box files as "tesseract.exe" writes
// them, and hostile ones (short lines, blank lines, signs and letters in fields, values past 16 bits, a
// line past 999 bytes).
#include "ocr/TesseractBoxFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
    if (!file)
        return 0;
    const CString text(L"ab c  de f");
    const int count = text.GetLength();
    std::vector<OCR_RES> records(static_cast<size_t>(count), OCR_RES{0xFFFF, -1.0f, 0, 0, 0, 0});
    int matched = 0;
    try {
        matched = ReadTesseractBoxes(file, text, records.data(), count);
    } catch (const std::invalid_argument&) {
        matched = -1;
    }
    std::fclose(file);
    if (matched > 7)
        std::abort(); // seven characters are not spaces
    for (int k = 0; k < count; ++k)
        if (text.GetAt(k) == L' ' && records[static_cast<size_t>(k)].code != 0xFFFF)
            std::abort();
    return 0;
}
