// Fuzz target of the Ligature result parser. The bytes are the engine's result, parsed as they stand
// (any read past them is a fault) and from the driver's whole result buffer, left to right and right to
// left; every record written adds one character to the text, and no more records are written than the
// capacity allows.
//
// Seeds (seeds/LigatureResult/, written by quindle_fuzz_seeds with the stand-in's result writer): Latin
// and Hebrew lines with spaces, tabs and line ends, and hostile ones (no signature, count -1, a count
// past the buffer, a result cut short).
#include "LigatureApi.h"
#include "ocr/LigatureResult.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kCapacity = 64;

void parseAndCheck(const uint8_t* data, size_t size, uint16_t bits) {
    CString text;
    OCR_RES records[kCapacity];
    const int n = ParseLigatureResult(data, size, bits, text, records, kCapacity);
    if (n < 0 || n > kCapacity || (n > 0 && text.GetLength() != n))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kLigTextBufferBytes)
        return -1;
    const std::vector<uint8_t> exact(data, data + size);
    std::vector<uint8_t> buffer(kLigTextBufferBytes, 0);
    std::copy(data, data + size, buffer.begin());
    for (uint16_t bits : {uint16_t(2), kLigLanguageHebrew}) {
        parseAndCheck(exact.data(), exact.size(), bits);
        parseAndCheck(buffer.data(), buffer.size(), bits);
    }
    return 0;
}
