// Fuzz target of the card-position check of raw scanner bitmaps: the input's first 40 bytes are the
// bitmap header, the rest fills a pixel buffer of exactly the size the header declares (repeated when
// shorter), so that any read past the declared pixels is a fault the sanitizers see.
//
// Seeds (seeds/RawBitmap/): small 24-bit bitmaps (a bright card on a dark ground, a flat grey, ten rows
// only), a grey header, rows stored top-down, a full-size header without pixels and a cut-off header.
#include "QuindleCamera.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Larger bitmaps are skipped: they take long and test nothing the small ones do not.
constexpr int64_t kMaxPixelBytes = int64_t(4) << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BITMAPINFOHEADER header;
    if (size < sizeof header)
        return 0;
    std::memcpy(&header, data, sizeof header);
    data += sizeof header;
    size -= sizeof header;

    // The pixel bytes the header declares: rows of width x bits / 8 bytes without padding. A header that
    // declares none gets an empty buffer, which must not be read at all.
    int64_t declared = 0;
    const int64_t w = header.biWidth, h = header.biHeight, bits = header.biBitCount;
    if (w > 0 && h > 0 && bits > 0) {
        if (w > kMaxPixelBytes || h > kMaxPixelBytes || w * bits / 8 * h > kMaxPixelBytes)
            return 0;
        declared = w * bits / 8 * h;
    }
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(declared)]);
    for (int64_t i = 0; i < declared && size > 0; i += static_cast<int64_t>(size))
        std::memcpy(pixels.get() + i, data,
                    static_cast<size_t>(std::min<int64_t>(declared - i, static_cast<int64_t>(size))));
    if (size == 0 && declared > 0)
        std::memset(pixels.get(), 0, static_cast<size_t>(declared));

    int found = -1, centred = -1;
    fnQuindle_Check4PassportAdjustments(&header, pixels.get(), found, centred);
    if ((found != 0 && found != 1) || (centred != 0 && centred != 1) || (centred && !found))
        __builtin_trap();
    return 0;
}
