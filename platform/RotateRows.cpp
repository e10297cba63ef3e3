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

// The 16-byte block loads read from a sample's pixel (at most column width - 2) up to 16 bytes on, into
// the row above it in the picture (which lies after it in memory): they must stay inside those two rows.
HWY_INLINE bool readsAheadFit(const RotateSource& src) {
    return src.width > 0 && 2 * src.span >= 3 * static_cast<ptrdiff_t>(src.width) + 10;
}

#undef QUINDLE_ROTATE_COLOUR_BLOCKS
#undef QUINDLE_ROTATE_BLOCK_BYTES
#if HWY_TARGET == HWY_AVX2
#define QUINDLE_ROTATE_BLOCK_BYTES 32
#elif HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
#define QUINDLE_ROTATE_BLOCK_BYTES 16
#endif
#ifdef QUINDLE_ROTATE_BLOCK_BYTES
// Colour blocks without gathers. Along a row turned a little the samples of four neighbouring pixels lie
// on at most four consecutive source pixels of one or two neighbouring source rows: the 15 bytes of a row
// they read (pixels ix .. ix + 4) then come from one 16-byte load per source row and 128-bit block, and a
// byte shuffle
// puts each sample's pixel and right neighbour of a channel into the two 16-bit halves of its lane,
// ready for the paired multiply-add.
#define QUINDLE_ROTATE_COLOUR_BLOCKS 1
using D8 = hn::Repartition<uint8_t, D32>;
using D16 = hn::Repartition<int16_t, D32>;
using V8 = hn::Vec<D8>;
using V16 = hn::Vec<D16>;

// The 16 source bytes at base + off of every block's first lane.
HWY_INLINE V8 loadBlocks(const uint8_t* base, V32 off) {
    const D8 d8;
#if QUINDLE_ROTATE_BLOCK_BYTES == 16
    return hn::LoadU(d8, base + hn::GetLane(off));
#else
    const hn::Half<D8> h8;
    return hn::Combine(d8, hn::LoadU(h8, base + hn::ExtractLane(off, 4)),
                       hn::LoadU(h8, base + hn::GetLane(off)));
#endif
}

// For each lane, channel c of its pixel (low half) and of the pixel to the right (high half) from the
// block's bytes, given the shuffle base of the lanes' distances (see pairIndex).
HWY_INLINE V16 channelPairs(V8 bytes, V32 index, int c) {
    const D32 d;
    const V32 at = hn::Add(index, hn::Set(d, c * 0x10001));
    return hn::BitCast(D16(), hn::TableLookupBytesOr0(bytes, hn::BitCast(D8(), at)));
}

// Shuffle bytes 3 rel, 0x80, 3 rel + 3, 0x80 of every lane (0x80 gives a zero byte).
HWY_INLINE V32 pairIndex(V32 rel) {
    const D32 d;
    const V32 rel3 = hn::Add(hn::Add(rel, rel), rel);
    return hn::Add(hn::Mul(rel3, hn::Set(d, 0x10001)), hn::Set(d, static_cast<int32_t>(0x80038000u)));
}

// Two 16-bit weights lo (low half) and hi (high half) of every lane, each below 2^15.
HWY_INLINE V16 weightPair(V32 lo, V32 hi) {
    return hn::BitCast(D16(), hn::Or(lo, hn::ShiftLeft<16>(hi)));
}

// Paired products a.lo b.lo + a.hi b.hi added to sum.
HWY_INLINE V32 pairedMulAdd(V16 a, V16 b, V32 sum) {
    V32 unused = hn::Zero(D32());
    return hn::ReorderWidenMulAccumulate(D32(), a, b, sum, unused);
}

// The source bytes of a vector of samples read block by block: every block's lanes lie 0 to 3 pixels to
// the right of its first lane, on its row or (where a slanted row crosses a source row) on the next one
// down (Up false) or up (Up true: the rows of a run that climbs); the rows stepped along are monotone,
// so a block's last lane has the farthest row. rows[0] and rows[1] hold the first lanes' row and the one
// below it; where a lane steps, moved[0] and moved[1] hold the upper and lower rows of the stepping lanes.
struct ColourBlocks {
    V8 rows[2];
    V8 moved[2];
    hn::Mask<D32> stepping; // the lanes on another row than their block's first
    bool steps;
};

template <bool Up>
HWY_INLINE bool colourBlocks(const RotateSource& src, V32 ix, V32 iy, V32 off0, ColourBlocks& b, V32& index) {
    const D32 d;
    const V32 rel = hn::Sub(ix, hn::Broadcast<0>(ix)), t = hn::Sub(iy, hn::Broadcast<0>(iy));
    const V32 away = Up ? hn::Neg(t) : t; // 0 or 1 rows from the first lane's
    const V32 spread = hn::Or(hn::And(rel, hn::Set(d, ~3)), hn::And(away, hn::Set(d, ~1)));
    if (!hn::AllTrue(d, hn::Eq(spread, hn::Zero(d))))
        return false;
    const V32 span = hn::Set(d, static_cast<int32_t>(src.span));
    index = pairIndex(rel);
    b.stepping = hn::Ne(t, hn::Zero(d));
    b.steps = !hn::AllFalse(d, b.stepping);
    b.rows[0] = loadBlocks(src.bottom, off0);
    b.rows[1] = loadBlocks(src.bottom, hn::Sub(off0, span));
    if (b.steps) {
        // A lane a row down reads rows[1] and the second row below; a lane a row up the row above and
        // rows[0]. A block that keeps its first lane's row reads its second row again: the rows beyond
        // may lie outside the image.
        const V32 last = hn::Broadcast<3>(away);
        const V32 extra = Up ? hn::Sub(hn::Add(off0, hn::Mul(last, hn::Add(span, span))), span)
                             : hn::Sub(hn::Sub(off0, span), hn::Mul(last, span));
        const V8 other = loadBlocks(src.bottom, extra);
        b.moved[0] = Up ? other : b.rows[1];
        b.moved[1] = Up ? b.rows[0] : other;
    }
    return true;
}

// Channel c's pairs of every lane from its own upper (lower = false) or lower source row.
HWY_INLINE V16 blockPairs(const ColourBlocks& b, V32 index, int c, bool lower) {
    const V16 own = channelPairs(b.rows[lower ? 1 : 0], index, c);
    if (!b.steps)
        return own;
    const D32 d;
    const V16 next = channelPairs(b.moved[lower ? 1 : 0], index, c);
    return hn::BitCast(D16(), hn::IfThenElse(b.stepping, hn::BitCast(d, next), hn::BitCast(d, own)));
}
#endif

int Rotate16Run(const RotateSource& src, int32_t sx, int32_t sy, int32_t dx, int32_t dy, uint8_t* out,
                int count) {
    const D32 d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V32 k = hn::Iota(d, 0);
    const V32 stepX = hn::Mul(k, hn::Set(d, dx)), stepY = hn::Mul(k, hn::Set(d, dy));
    const V32 one = hn::Set(d, 65536), low16 = hn::Set(d, 0xFFFF), round = hn::Set(d, 32768);
    const V32 span = hn::Set(d, static_cast<int32_t>(src.span));
    [[maybe_unused]] const bool blocksNear = readsAheadFit(src);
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
#if QUINDLE_ROTATE_COLOUR_BLOCKS
        ColourBlocks blocks;
        V32 index;
        if (src.bpp == 3 && blocksNear &&
            (dy < 0 ? colourBlocks<true>(src, ix, iy, off0, blocks, index)
                    : colourBlocks<false>(src, ix, iy, off0, blocks, index))) {
            // A weight up to 2^16 splits into its high and low bytes; each part times a byte stays
            // inside the paired products' 16-bit factors.
            const V32 mask8 = hn::Set(d, 255);
            const V16 topHigh = weightPair(hn::ShiftRight<8>(w00), hn::ShiftRight<8>(w10));
            const V16 bottomHigh = weightPair(hn::ShiftRight<8>(w01), hn::ShiftRight<8>(w11));
            const V16 topLow = weightPair(hn::And(w00, mask8), hn::And(w10, mask8));
            const V16 bottomLow = weightPair(hn::And(w01, mask8), hn::And(w11, mask8));
            for (int c = 0; c < 3; ++c) {
                const V16 pt = blockPairs(blocks, index, c, false), pb = blockPairs(blocks, index, c, true);
                const V32 high = pairedMulAdd(pb, bottomHigh, pairedMulAdd(pt, topHigh, hn::Zero(d)));
                const V32 sum = pairedMulAdd(pb, bottomLow, pairedMulAdd(pt, topLow, hn::ShiftLeft<8>(high)));
                result[c] = hn::ShiftRight<16>(hn::Add(sum, round));
            }
            storeChannels(result, 3, out + 3 * done);
            continue;
        }
#endif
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
    [[maybe_unused]] const bool blocksNear = readsAheadFit(src);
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
#if QUINDLE_ROTATE_COLOUR_BLOCKS
        ColourBlocks blocks;
        V32 index;
        if (src.bpp == 3 && blocksNear &&
            (ay < 0 ? colourBlocks<true>(src, ix, iy, off0, blocks, index)
                    : colourBlocks<false>(src, ix, iy, off0, blocks, index))) {
            // top = p00 (256 - wx) + p01 wx is the first blend; the second keeps the pixel loop's form.
            const V16 weights = weightPair(hn::Sub(hn::Set(d, 256), wx), wx);
            for (int c = 0; c < 3; ++c) {
                const V32 top = pairedMulAdd(blockPairs(blocks, index, c, false), weights, hn::Zero(d));
                const V32 bottom = pairedMulAdd(blockPairs(blocks, index, c, true), weights, hn::Zero(d));
                result[c] = hn::ShiftRight<16>(
                    hn::Add(hn::Add(hn::ShiftLeft<8>(top), hn::Mul(hn::Sub(bottom, top), wy)), round));
            }
            storeChannels(result, 3, out + 3 * done);
            fracX += static_cast<int64_t>(lanes) * ax;
            fracY += static_cast<int64_t>(lanes) * ay;
            baseX += static_cast<int32_t>(fracX >> 20);
            baseY += static_cast<int32_t>(fracY >> 20);
            fracX &= (1 << 20) - 1;
            fracY &= (1 << 20) - 1;
            continue;
        }
#endif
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
