// Writing OCR_RES records from an engine's values: box coordinates saturate at the 16-bit range of the
// record rather than wrap (a box of a wide image or a hostile file stays a box on the same side).
#pragma once

#include "QuindleOcr.h"
#include "numeric/Saturate.h"

#include <algorithm>
#include <cstdint>

inline void SetOcrRecord(OCR_RES& r, unsigned code, float confidence, long long left, long long top,
                         long long right, long long bottom) {
    r.code = static_cast<uint16_t>(code);
    r.confidence = confidence;
    r.left = quindle::saturateToInt16(left);
    r.top = quindle::saturateToInt16(top);
    r.right = quindle::saturateToInt16(right);
    r.bottom = quindle::saturateToInt16(bottom);
}
