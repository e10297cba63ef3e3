// The band split of 24-bit rows with Highway's interleaved loads.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each SIMD target, so the path must keep
// naming this file.
#define HWY_TARGET_INCLUDE "platform/BandRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "BandRows.h"

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void SplitBands3(const uint8_t* HWY_RESTRICT src, uint8_t* HWY_RESTRICT b, uint8_t* HWY_RESTRICT g,
                 uint8_t* HWY_RESTRICT r, size_t n) {
    const hn::ScalableTag<uint8_t> d;
    const size_t lanes = hn::Lanes(d);
    size_t i = 0;
    // Only whole vectors run here, so a load never reads past byte 3n of src: with 16 lanes and n
    // = 40 this covers pixels 0 to 31 and leaves 8 to the scalar loop.
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<decltype(d)> vb, vg, vr;
        hn::LoadInterleaved3(d, src + 3 * i, vb, vg, vr);
        hn::StoreU(vb, d, b + i);
        hn::StoreU(vg, d, g + i);
        hn::StoreU(vr, d, r + i);
    }
    for (; i < n; ++i) {
        b[i] = src[3 * i];
        g[i] = src[3 * i + 1];
        r[i] = src[3 * i + 2];
    }
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

// Builds the table of per-target versions that HWY_DYNAMIC_DISPATCH picks from at run time.
HWY_EXPORT(SplitBands3);

void splitBands3(const uint8_t* src, uint8_t* b, uint8_t* g, uint8_t* r, size_t n) {
    HWY_DYNAMIC_DISPATCH(SplitBands3)(src, b, g, r, n);
}

} // namespace quindle::simd
#endif
