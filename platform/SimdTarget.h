// The SIMD level the dispatched loops of the library run at on this machine. Not exported.
#pragma once

namespace quindle::simd {

// The name of the target the dispatched loops choose now ("AVX2", "SSE4", ..., "Scalar" or "EMU128" for
// the portable fallback).
const char* dispatchedTarget();

} // namespace quindle::simd
