// The tag layer with Highway: the dark pairs (x, x + 1) of each pixel row are taken once and kept for
// the row below, the pairs of a window's bottom row moved up beside those of its top row, and one
// in-register table lookup per 16 bytes turns the masks into codes. The last vector of a row overlaps
// the one before it rather than going through copies (a small copy read back as a vector stalls the
// store forwarding once a row). The portable fallback reads the table per window.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "contours/TagLayerRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/aligned_allocator.h>
#include <hwy/highway.h>

#include "contours/TagLayerRows.h"

#ifndef QUINDLE_TAG_LAYER_ROWS_ONCE
#define QUINDLE_TAG_LAYER_ROWS_ONCE
namespace quindle::simd::detail {

// Window by window: the portable fallback, and the way when the row of kept pairs cannot be had.
inline void plainTagLayer(const uint8_t* src, ptrdiff_t srcStep, uint8_t* out, ptrdiff_t outStep, int windows,
                          int pixelRows, uint8_t t, const uint8_t* codes) {
    for (int y = 0; y + 1 < pixelRows; ++y) {
        const uint8_t* top = src + y * srcStep;
        const uint8_t* bot = top + srcStep;
        uint8_t* o = out + y * outStep;
        for (int x = 0; x < windows; ++x)
            o[x] =
                codes[(top[x + 1] < t) | ((top[x] < t) << 1) | ((bot[x + 1] < t) << 2) | ((bot[x] < t) << 3)];
    }
}

} // namespace quindle::simd::detail
#endif

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

using D8 = hn::ScalableTag<uint8_t>;
using V8 = hn::Vec<D8>;

// The dark pairs of the lanes from p on (p[i + 1] read too) as 0 .. 3: bit 0 the right pixel, bit 1 the
// left one (a dark lane's mask is -1, so subtracting it adds 1).
HWY_INLINE V8 darkPairs(D8 d, const uint8_t* p, V8 tv) {
    const auto right = hn::VecFromMask(d, hn::Lt(hn::LoadU(d, p + 1), tv));
    const auto left = hn::VecFromMask(d, hn::Lt(hn::LoadU(d, p), tv));
    return hn::Sub(hn::And(left, hn::Set(d, 2)), right);
}

// The window masks from the pairs of the row above (bits 0 and 1) and of the row below (moved to bits 2
// and 3; the pairs are below 64, so a shift of 16-bit lanes carries nothing across bytes).
HWY_INLINE V8 windowMasks(D8 d, V8 above, V8 below) {
    const hn::Repartition<uint16_t, D8> d16;
    return hn::Or(above, hn::BitCast(d, hn::ShiftLeft<2>(hn::BitCast(d16, below))));
}

void TagLayer(const uint8_t* src, ptrdiff_t srcStep, uint8_t* out, ptrdiff_t outStep, int windows,
              int pixelRows, uint8_t t, const uint8_t* codes, bool inPlace) {
    if (windows <= 0 || pixelRows < 2)
        return;
    const D8 d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto tv = hn::Set(d, t);
    const auto table = hn::LoadDup128(d, codes);
    // Rows narrower than a vector go window by window. Otherwise whole vectors cover [0, body) and one
    // more, ending at the last window, covers the rest: it overlaps the body, whose codes and pairs it
    // gives again. Its kept pairs are read before the body's blocks change them; its pixels after the
    // body, so that each row is read in the order of memory (in place, only the row above becomes codes).
    if (windows < lanes) {
        detail::plainTagLayer(src, srcStep, out, outStep, windows, pixelRows, t, codes);
        return;
    }
    const int body = windows / lanes * lanes;
    const int last = windows - lanes;
    // The pairs of the pixel row above the current tag row.
    auto tops = hwy::AllocateAligned<uint8_t>(static_cast<size_t>(body + lanes));
    if (!tops) {
        detail::plainTagLayer(src, srcStep, out, outStep, windows, pixelRows, t, codes);
        return;
    }
    uint8_t* const kept = tops.get();
    // The pairs of the row that the next tag row shares with the last, in the order the rows are taken:
    // top-down when out may be src (a tag row may overwrite its top pixel row only), otherwise in the
    // order of memory, which the streams of the caches follow best.
    const bool downward = inPlace || srcStep > 0;
    auto pairsRow = [&](const uint8_t* row) {
        for (int x = 0; x < body; x += lanes)
            hn::Store(darkPairs(d, row + x, tv), d, kept + x);
        hn::StoreU(darkPairs(d, row + last, tv), d, kept + last);
    };
    // One tag row from the new pixel row and the kept pairs; the new row's pairs are kept after.
    auto tagRow = [&](const uint8_t* row, bool rowIsBelow, uint8_t* codesOut) {
        auto masks = [&](V8 above, V8 pairs) {
            return rowIsBelow ? windowMasks(d, above, pairs) : windowMasks(d, pairs, above);
        };
        const V8 lastKept = hn::LoadU(d, kept + last);
        auto block = [&](int x) {
            const V8 pairs = darkPairs(d, row + x, tv);
            const V8 mask = masks(hn::Load(d, kept + x), pairs);
            hn::Store(pairs, d, kept + x);
            hn::StoreU(hn::TableLookupBytes(table, mask), d, codesOut + x);
        };
        int x = 0;
        for (; x + 2 * lanes <= body; x += 2 * lanes) {
            block(x);
            block(x + lanes);
        }
        if (x < body)
            block(x);
        const V8 lastPairs = darkPairs(d, row + last, tv);
        hn::StoreU(hn::TableLookupBytes(table, masks(lastKept, lastPairs)), d, codesOut + last);
        hn::StoreU(lastPairs, d, kept + last);
    };
    if (downward) {
        pairsRow(src);
        for (int y = 0; y + 1 < pixelRows; ++y)
            tagRow(src + (y + 1) * srcStep, true, out + y * outStep);
    } else {
        pairsRow(src + (pixelRows - 1) * srcStep);
        for (int y = pixelRows - 2; y >= 0; --y)
            tagRow(src + y * srcStep, false, out + y * outStep);
    }
}

#else

void TagLayer(const uint8_t* src, ptrdiff_t srcStep, uint8_t* out, ptrdiff_t outStep, int windows,
              int pixelRows, uint8_t t, const uint8_t* codes, bool) {
    detail::plainTagLayer(src, srcStep, out, outStep, windows, pixelRows, t, codes);
}

#endif

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(TagLayer);

void tagLayer(const uint8_t* src, ptrdiff_t srcStep, uint8_t* out, ptrdiff_t outStep, int windows,
              int pixelRows, uint8_t t, const uint8_t codes[16], bool inPlace) {
    HWY_DYNAMIC_DISPATCH(TagLayer)(src, srcStep, out, outStep, windows, pixelRows, t, codes, inPlace);
}

} // namespace quindle::simd
#endif
