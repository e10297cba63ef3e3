// The UTF-16LE decoder and encoder of the files that store wide text. Decoding gives only Unicode
// scalar values (a surrogate pair becomes one, an unpaired surrogate the replacement character), and
// text decoded without a replacement encodes back to the very bytes it came from.
#include "TextCodec.h"

#include "fuzz/support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t units = size / 2;
    const std::wstring wide = Utf16LEToWide(data, units);
    FUZZ_CHECK(wide.size() <= units);
    bool replaced = false;
    for (wchar_t c : wide) {
        const uint32_t v = uint32_t(c);
        FUZZ_CHECK(v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF));
        replaced = replaced || v == 0xFFFD;
    }
    std::vector<uint8_t> again;
    WideToUtf16LE(wide.data(), wide.size(), again);
    FUZZ_CHECK(Utf16LEToWide(again.data(), again.size() / 2) == wide);
    if (!replaced)
        FUZZ_CHECK(again.size() == 2 * units &&
                   (units == 0 || std::memcmp(again.data(), data, again.size()) == 0));
    return 0;
}
