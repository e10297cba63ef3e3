// Rows of the summed-area (integral) image in SIMD, dispatched at run time. Not exported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::simd {

// out[x] = above[x] + src[0] + ... + src[x] for x < n (above null: no row above), in unsigned 32-bit
// arithmetic modulo 2^32.
void integralRow(const uint8_t* src, const uint32_t* above, uint32_t* out, size_t n);

// The same row for an image larger than the cache: rows holds the row above on entry (ignored when first)
// and this row on return, and out receives it through stores that bypass the cache. flushStreams()
// orders those stores before the image is read.
void integralRowStreamed(const uint8_t* src, uint32_t* rows, uint32_t* out, size_t n, bool first);
// Two rows so (src1 and out1 the row after src0 and out0), the buffer holding the second on return; out1
// must share out0's alignment to 16 bytes.
void integralTwoRowsStreamed(const uint8_t* src0, const uint8_t* src1, uint32_t* rows, uint32_t* out0,
                             uint32_t* out1, size_t n, bool first);
void flushStreams();

// out[x] = v[0] + ... + v[x] for x < n, modulo 2^32 (out and v apart).
void prefixSums32(const uint32_t* v, uint32_t* out, size_t n);

// sums[x] += add[x] - sub[x] for x < n, modulo 2^32 (either row may be null: nothing added or taken).
void slideColumnSums(uint32_t* sums, const uint8_t* add, const uint8_t* sub, size_t n);

} // namespace quindle::simd
