// The name of the SIMD target chosen by the run-time dispatch, from a function compiled for every target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/SimdTarget.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "SimdTarget.h"

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {

const char* TargetName() {
    return hwy::TargetName(HWY_TARGET);
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(TargetName);

const char* dispatchedTarget() {
    return HWY_DYNAMIC_DISPATCH(TargetName)();
}

} // namespace quindle::simd
#endif
