// Writes a Ligature result text of format 1990, as the engine delivers it: used by the engine stand-in,
// by the tests that script its results and by the seeds of the parser's fuzz target.
#pragma once

#include "LigatureApi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace quindle::engines {

struct LigatureResultChar {
    uint8_t byte = 0;
    int16_t codePageFlag = 0; // 1: bytes 0x80 to 0x9A are Hebrew letters
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    int16_t confidence = 100; // percent
};

// The signature, the count (chars.size(), or count when given: a count that disagrees with the
// characters makes a hostile result), the characters with their NUL, one record per character and one
// empty one, and the unused tail.
inline std::vector<uint8_t> WriteLigatureResult(const std::vector<LigatureResultChar>& chars,
                                                std::optional<int16_t> count = std::nullopt,
                                                bool withSignature = true) {
    using namespace quindle::lig_result;
    const size_t n = chars.size();
    std::vector<uint8_t> out(kCharsOffset + (n + 1) + (n + 1) * kRecordBytes + 2 + 6 * (n + 1), 0);
    if (withSignature)
        std::copy(kSignature, kSignature + kSignatureBytes, out.begin() + kSignatureOffset);
    const int16_t stored = count ? *count : static_cast<int16_t>(n);
    std::memcpy(out.data() + kCountOffset, &stored, 2);
    uint8_t* records = out.data() + kCharsOffset + n + 1;
    for (size_t i = 0; i < n; ++i) {
        out[kCharsOffset + i] = chars[i].byte;
        int16_t v[kRecordValues] = {};
        v[kValueCodePage] = chars[i].codePageFlag;
        v[kValueLeft] = chars[i].left;
        v[kValueTop] = chars[i].top;
        v[kValueRight] = chars[i].right;
        v[kValueBottom] = chars[i].bottom;
        v[kValueConfidence] = chars[i].confidence;
        std::memcpy(records + i * kRecordBytes, v, kRecordBytes);
    }
    return out;
}

} // namespace quindle::engines
