// Writing OCR_RES records from an engine's values: box coordinates saturate at the 16-bit range of the
// record rather than wrap (a box of a wide image or a hostile file stays a box on the same side).
#pragma once

#include "QuindleOcr.h"

#include <algorithm>
#include <cstdint>

inline int16_t SaturateToInt16(long long v) {
    return static_cast<int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
}

inline void SetOcrRecord(OCR_RES& r, unsigned code, float confidence, long long left, long long top,
                         long long right, long long bottom) {
    r.code = static_cast<uint16_t>(code);
    r.confidence = confidence;
    r.left = SaturateToInt16(left);
    r.top = SaturateToInt16(top);
    r.right = SaturateToInt16(right);
    r.bottom = SaturateToInt16(bottom);
}
