// The SIMD targets the library's dispatched loops were built for: run a check once on each of them that
// this machine supports, the portable fallback included, with the dispatch forced to it.
//
// With QUINDLE_SIMD_FALLBACK=1 in the environment the whole test run is held to the portable fallback
// (a global test environment sets the mask before the first test), and forEachSimdTarget runs only that.
#pragma once

#include <hwy/targets.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace simd_targets {

// Non-zero when the run is held to one target mask (the fallback run).
int64_t& heldMask();

// The targets to run a check on: every compiled and supported one, or the held one.
std::vector<int64_t> targets();

// The dispatch forced to one target (0: back to the held mask, or free choice).
void force(int64_t target);

// body() once per target, each traced with the target's name; the dispatch is released after.
template <class F> void forEachSimdTarget(F&& body) {
    for (const int64_t t : targets()) {
        force(t);
        SCOPED_TRACE(hwy::TargetName(t));
        body();
    }
    force(0);
}

} // namespace simd_targets
