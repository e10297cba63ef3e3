// The UTF-8 decoder and encoder of the text boundary. Decoding gives only Unicode scalar values, never
// more characters than bytes, and text decoded without a replacement character encodes back to the
// very bytes it came from; encoding any wide text (the input read as UTF-32) decodes back to it with
// every value that is not a scalar value replaced.
#include "TextCodec.h"

#include "fuzz/support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool isScalarValue(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const std::wstring wide = Utf8ToWide(text, size);
    FUZZ_CHECK(wide.size() <= size);
    bool replaced = false;
    for (wchar_t c : wide) {
        FUZZ_CHECK(isScalarValue(uint32_t(c)));
        replaced = replaced || c == kReplacement;
    }
    const std::string again = WideToUtf8(wide);
    FUZZ_CHECK(Utf8ToWide(again) == wide);
    if (!replaced)
        FUZZ_CHECK(again.size() == size && (size == 0 || std::memcmp(again.data(), data, size) == 0));

    std::wstring utf32(size / sizeof(wchar_t), L'\0');
    if (!utf32.empty())
        std::memcpy(utf32.data(), data, utf32.size() * sizeof(wchar_t));
    const std::wstring back = Utf8ToWide(WideToUtf8(utf32));
    FUZZ_CHECK(back.size() == utf32.size());
    for (size_t i = 0; i < utf32.size(); ++i)
        FUZZ_CHECK(back[i] == (isScalarValue(uint32_t(utf32[i])) ? utf32[i] : kReplacement));
    return 0;
}
