// Reading of 16-bit colour BMP files, which the decoder would give as 16-bit values: each pixel is
// split by the channel masks (5-5-5 without compression, the header's masks with bit fields) and each
// channel widened to 8 bits, so the image reads as the 24-bit colour it shows.
#include "CImageFile.h"

#include "ByteReader.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace quindle::detail {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitFields = 3;
constexpr uint32_t kBiAlphaBitFields = 6;
constexpr uint64_t kFileHeaderBytes = 14;
constexpr double kInchesPerMetre = 0.0254;

// One channel: where it lies in the pixel and its values widened to 8 bits, v * 255 / max rounded.
struct Channel {
    int shift = 0;
    uint32_t mask = 0;
    std::vector<BYTE> widen;

    // False for a mask that is empty, not one run of bits, or reaches beyond 16 bits.
    bool set(uint32_t m) {
        if (m == 0 || m > 0xFFFF)
            return false;
        shift = std::countr_zero(m);
        const uint32_t run = m >> shift;
        if ((run & (run + 1)) != 0)
            return false;
        mask = m;
        widen.resize(run + 1);
        for (uint32_t v = 0; v <= run; ++v)
            widen[v] = static_cast<BYTE>((v * 255 + run / 2) / run);
        return true;
    }
    BYTE operator()(uint32_t pixel) const { return widen[(pixel & mask) >> shift]; }
};

} // namespace

bool importBmp16(const uint8_t* data, size_t size, CImage& out) {
    const ByteReader r(data, size, false);
    if (!r.has(0, kFileHeaderBytes + 40) || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint64_t infoBytes = r.get(14, 4);
    const int64_t width = int32_t(uint32_t(r.get(18, 4)));
    const int64_t storedHeight = int32_t(uint32_t(r.get(22, 4)));
    const uint32_t compression = uint32_t(r.get(30, 4));
    if (infoBytes < 40 || r.get(28, 2) != 16 || width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN)
        return false;
    const bool topDown = storedHeight < 0;
    const int64_t height = topDown ? -storedHeight : storedHeight;

    // The masks follow a 40-byte header, or lie inside a longer one, at the same file offset.
    Channel red, green, blue;
    if (compression == kBiRgb) {
        red.set(0x7C00);
        green.set(0x03E0);
        blue.set(0x001F);
    } else if (compression == kBiBitFields || compression == kBiAlphaBitFields) {
        const uint64_t at = kFileHeaderBytes + 40;
        if (!r.has(at, 12) || !red.set(uint32_t(r.get(at, 4))) || !green.set(uint32_t(r.get(at + 4, 4))) ||
            !blue.set(uint32_t(r.get(at + 8, 4))))
            return false;
    } else {
        return false;
    }

    const uint64_t pixelsAt = r.get(10, 4);
    const uint64_t stride = (uint64_t(width) * 16 + 31) / 32 * 4;
    uint64_t pixelBytes = 0;
    if (pixelsAt < kFileHeaderBytes + infoBytes ||
        __builtin_mul_overflow(stride, uint64_t(height), &pixelBytes) || !r.has(pixelsAt, pixelBytes))
        return false;

    CImage img(static_cast<int>(width), static_cast<int>(height), 24);
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* __restrict src = data + pixelsAt + uint64_t(row) * stride;
        BYTE* __restrict dst = img.GetPtrXY(0, static_cast<int>(topDown ? row : height - 1 - row));
        for (int64_t x = 0; x < width; ++x) {
            const uint32_t pixel = src[2 * x] | (uint32_t(src[2 * x + 1]) << 8);
            dst[3 * x] = blue(pixel);
            dst[3 * x + 1] = green(pixel);
            dst[3 * x + 2] = red(pixel);
        }
    }
    const auto dpi = [](uint64_t pelsPerMetre) {
        return static_cast<int64_t>(int32_t(uint32_t(pelsPerMetre)) * kInchesPerMetre + 0.5);
    };
    setFileResolution(img, dpi(r.get(38, 4)), dpi(r.get(42, 4)));
    out = std::move(img);
    return true;
}

} // namespace quindle::detail
