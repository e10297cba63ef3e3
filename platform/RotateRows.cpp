// Bilinear runs of the rotations with Highway: 32-bit lanes of stepped positions, one 32-bit gather per
// source row and channel group (the four bytes at a sample hold it and its right neighbour), the weights
// and sums of the pixel loops lane by lane.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/RotateRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "RotateRows.h"

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

using D32 = hn::ScalableTag<int32_t>;
using V32 = hn::Vec<D32>;

// The bytes of the words at offsets off and off + shift of the source (shift 1 for grey: a sample and
// its right neighbour; 3 for colour).
HWY_INLINE V32 gatherWords(const RotateSource& src, V32 off) {
    return hn::GatherOffset(D32(), reinterpret_cast<const int32_t*>(src.bottom), off);
}

HWY_INLINE V32 byteOf(V32 word, int index) {
    return hn::And(hn::ShiftRightSame(word, 8 * index), hn::Set(D32(), 0xFF));
}

// Stores the lanes' pixels (bpp channels of bytes) at out.
HWY_INLINE void storeChannels(const V32* channels, int bpp, uint8_t* out) {
    const hn::Rebind<uint8_t, D32> d8;
    if (bpp == 1) {
        hn::StoreU(hn::DemoteTo(d8, channels[0]), d8, out);
        return;
    }
    hn::StoreInterleaved3(hn::DemoteTo(d8, channels[0]), hn::DemoteTo(d8, channels[1]),
                          hn::DemoteTo(d8, channels[2]), d8, out);
}

// The offset of the word holding picture pixel (ix, iy) of the source.
HWY_INLINE V32 wordOffset(const RotateSource& src, V32 ix, V32 iy) {
    const D32 d;
    const V32 row = hn::Sub(hn::Set(d, src.height - 1), iy);
    return hn::Add(hn::Mul(row, hn::Set(d, static_cast<int32_t>(src.span))),
                   hn::Mul(ix, hn::Set(d, src.bpp)));
}

int Rotate16Run(const RotateSource& src, int32_t sx, int32_t sy, int32_t dx, int32_t dy, uint8_t* out,
                int count) {
    const D32 d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V32 k = hn::Iota(d, 0);
    const V32 stepX = hn::Mul(k, hn::Set(d, dx)), stepY = hn::Mul(k, hn::Set(d, dy));
    const V32 one = hn::Set(d, 65536), low16 = hn::Set(d, 0xFFFF), round = hn::Set(d, 32768);
    const V32 span = hn::Set(d, static_cast<int32_t>(src.span));
    int done = 0;
    for (; done + lanes <= count; done += lanes) {
        const V32 px = hn::Add(hn::Set(d, sx + done * dx), stepX);
        const V32 py = hn::Add(hn::Set(d, sy + done * dy), stepY);
        const V32 ix = hn::ShiftRight<16>(px), iy = hn::ShiftRight<16>(py);
        const V32 fx = hn::And(px, low16), fy = hn::And(py, low16);
        // Halved factors keep every product within 31 bits.
        const V32 gx = hn::ShiftRight<1>(hn::Sub(one, fx)), gy = hn::ShiftRight<1>(hn::Sub(one, fy));
        const V32 hx = hn::ShiftRight<1>(fx), hy = hn::ShiftRight<1>(fy);
        const V32 w00 = hn::ShiftRight<14>(hn::Mul(gx, gy)), w10 = hn::ShiftRight<14>(hn::Mul(hx, gy));
        const V32 w01 = hn::ShiftRight<14>(hn::Mul(gx, hy)), w11 = hn::ShiftRight<14>(hn::Mul(hx, hy));
        const V32 off0 = wordOffset(src, ix, iy), off1 = hn::Sub(off0, span);
        // The gathers wait on memory the streams do not foresee along a slanted line: the source a few
        // vectors ahead is fetched now.
        {
            const int64_t ahead = done + 16 * lanes;
            const int64_t ax = (static_cast<int64_t>(sx) + ahead * dx) >> 16,
                          ay = (static_cast<int64_t>(sy) + ahead * dy) >> 16;
            if (ahead < count) {
                const uint8_t* q = src.bottom + (src.height - 1 - ay) * src.span + ax * src.bpp;
                hwy::Prefetch(q);
                hwy::Prefetch(q - src.span);
            }
        }
        V32 result[3];
        if (src.bpp == 1) {
            const V32 a = gatherWords(src, off0), b = gatherWords(src, off1);
            const V32 sum = hn::Add(hn::Add(hn::Mul(w00, byteOf(a, 0)), hn::Mul(w10, byteOf(a, 1))),
                                    hn::Add(hn::Mul(w01, byteOf(b, 0)), hn::Mul(w11, byteOf(b, 1))));
            result[0] = hn::ShiftRight<16>(hn::Add(sum, round));
        } else {
            const V32 three = hn::Set(d, 3);
            const V32 a = gatherWords(src, off0), ar = gatherWords(src, hn::Add(off0, three));
            const V32 b = gatherWords(src, off1), br = gatherWords(src, hn::Add(off1, three));
            for (int c = 0; c < 3; ++c) {
                const V32 sum = hn::Add(hn::Add(hn::Mul(w00, byteOf(a, c)), hn::Mul(w10, byteOf(ar, c))),
                                        hn::Add(hn::Mul(w01, byteOf(b, c)), hn::Mul(w11, byteOf(br, c))));
                result[c] = hn::ShiftRight<16>(hn::Add(sum, round));
            }
        }
        storeChannels(result, src.bpp, out + src.bpp * done);
    }
    return done;
}

int Rotate20Run(const RotateSource& src, int32_t bx, int32_t fx0, int32_t by, int32_t fy0, int32_t ax,
                int32_t ay, uint8_t* out, int count) {
    const D32 d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V32 k = hn::Iota(d, 0);
    const V32 span = hn::Set(d, static_cast<int32_t>(src.span));
    const V32 mask8 = hn::Set(d, 255), round = hn::Set(d, 32768);
    int done = 0;
    // The fraction parts run on from the first sample; whole pixels they gather are added to the bases.
    int64_t fracX = fx0, fracY = fy0;
    int32_t baseX = bx, baseY = by;
    for (; done + lanes <= count; done += lanes) {
        const V32 px = hn::Add(hn::Set(d, static_cast<int32_t>(fracX)), hn::Mul(k, hn::Set(d, ax)));
        const V32 py = hn::Add(hn::Set(d, static_cast<int32_t>(fracY)), hn::Mul(k, hn::Set(d, ay)));
        const V32 ix = hn::Add(hn::Set(d, baseX), hn::ShiftRight<20>(px));
        const V32 iy = hn::Add(hn::Set(d, baseY), hn::ShiftRight<20>(py));
        const V32 wx = hn::And(hn::ShiftRight<12>(px), mask8), wy = hn::And(hn::ShiftRight<12>(py), mask8);
        const V32 off0 = wordOffset(src, ix, iy), off1 = hn::Sub(off0, span);
        // The source a few vectors ahead is fetched now (see Rotate16Run).
        {
            const int64_t ahead = 16 * static_cast<int64_t>(lanes);
            if (done + ahead < count) {
                const int64_t qx = baseX + ((fracX + ahead * ax) >> 20),
                              qy = baseY + ((fracY + ahead * ay) >> 20);
                const uint8_t* q = src.bottom + (src.height - 1 - qy) * src.span + qx * src.bpp;
                hwy::Prefetch(q);
                hwy::Prefetch(q - src.span);
            }
        }
        auto mix = [&](V32 p00, V32 p01, V32 p10, V32 p11) HWY_ATTR {
            const V32 top = hn::Add(hn::ShiftLeft<8>(p00), hn::Mul(hn::Sub(p01, p00), wx));
            const V32 bottom = hn::Add(hn::ShiftLeft<8>(p10), hn::Mul(hn::Sub(p11, p10), wx));
            return hn::ShiftRight<16>(
                hn::Add(hn::Add(hn::ShiftLeft<8>(top), hn::Mul(hn::Sub(bottom, top), wy)), round));
        };
        V32 result[3];
        if (src.bpp == 1) {
            const V32 a = gatherWords(src, off0), b = gatherWords(src, off1);
            result[0] = mix(byteOf(a, 0), byteOf(a, 1), byteOf(b, 0), byteOf(b, 1));
        } else {
            const V32 three = hn::Set(d, 3);
            const V32 a = gatherWords(src, off0), ar = gatherWords(src, hn::Add(off0, three));
            const V32 b = gatherWords(src, off1), br = gatherWords(src, hn::Add(off1, three));
            for (int c = 0; c < 3; ++c)
                result[c] = mix(byteOf(a, c), byteOf(ar, c), byteOf(b, c), byteOf(br, c));
        }
        storeChannels(result, src.bpp, out + src.bpp * done);
        fracX += static_cast<int64_t>(lanes) * ax;
        fracY += static_cast<int64_t>(lanes) * ay;
        baseX += static_cast<int32_t>(fracX >> 20);
        baseY += static_cast<int32_t>(fracY >> 20);
        fracX &= (1 << 20) - 1;
        fracY &= (1 << 20) - 1;
    }
    return done;
}

#else

int Rotate16Run(const RotateSource&, int32_t, int32_t, int32_t, int32_t, uint8_t*, int) {
    return 0;
}
int Rotate20Run(const RotateSource&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t*, int) {
    return 0;
}

#endif

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(Rotate16Run);
HWY_EXPORT(Rotate20Run);

int rotate16Run(const RotateSource& src, int32_t sx, int32_t sy, int32_t dx, int32_t dy, uint8_t* out,
                int count) {
    return HWY_DYNAMIC_DISPATCH(Rotate16Run)(src, sx, sy, dx, dy, out, count);
}

int rotate20Run(const RotateSource& src, int32_t bx, int32_t fx, int32_t by, int32_t fy, int32_t ax,
                int32_t ay, uint8_t* out, int count) {
    return HWY_DYNAMIC_DISPATCH(Rotate20Run)(src, bx, fx, by, fy, ax, ay, out, count);
}

} // namespace quindle::simd
#endif
