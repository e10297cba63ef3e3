// The whole-image colour conversions of 24-bit rows (bytes blue, green, red) in SIMD, dispatched at run
// time: each function converts the leading pixels of a row in place, exactly as the pixel functions of
// ColourSpaces.cpp do, and returns how many it took (a multiple of the vector width, 0 on the portable
// fallback), leaving the rest to the caller's pixel loop. Not exported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::simd {

size_t rgbToYCbCrRow(uint8_t* p, size_t n);
size_t yCbCrToRgbRow(uint8_t* p, size_t n);
size_t rgbToHsvRow(uint8_t* p, size_t n);
size_t hsvToRgbRow(uint8_t* p, size_t n);
size_t rgbToHlsRow(uint8_t* p, size_t n);
size_t hlsToRgbRow(uint8_t* p, size_t n);

// The pixel function that converts a pixel the float lanes cannot call, with its context.
struct PixelRedo {
    void (*convert)(uint8_t* p, void* context);
    void* context;
    void operator()(uint8_t* p) const { convert(p, context); }
};

// L*a*b* from the linear channels (linear, the 256 companded levels on 0..1 as floats) in float lanes;
// where an output lies too close to a rounding step for the float value to decide it, the pixel goes
// through pixel() instead, which is the pixel function itself.
size_t rgbToLabRow(uint8_t* p, size_t n, const float* linear, const PixelRedo& pixel);
// One 32-bit entry per 1/kBuckets of linear channel values on 0..1, from which the float lanes take the
// byte of a value c (the number of companding thresholds at or below c) without a power: bits 0..7 the
// byte at the start b / kBuckets of the bucket; bits 8..20 where the bucket's threshold lies (no bucket
// holds two), as the floor of its offset in 1/4096 of the bucket, 8191 for a bucket with none; bits
// 21..25 and 26..30 how far the nearest threshold below the start and the nearest one past the end lie,
// in 1/32 of a bucket rounded down, 31 for anything farther (or none).
struct LabBackLanes {
    static constexpr int kBuckets = 4096;
    uint32_t entry[kBuckets];
};

// The way back from L*a*b*, likewise in float lanes with the pixel function for the pixels too close to
// call.
size_t labToRgbRow(uint8_t* p, size_t n, const LabBackLanes& tables, const PixelRedo& pixel);

} // namespace quindle::simd
