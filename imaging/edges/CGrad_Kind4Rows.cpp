// Gradient kind 4 row by row in SIMD: components in 16-bit lanes, the length as the rounded float root
// of the exact sum of squares (the tables' own arithmetic), the direction from the octant tests of
// CGrad_Kind4Rows.h without a division or a table. The portable fallback looks both up in the tables.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/edges/CGrad_Kind4Rows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "imaging/edges/CGrad.h"
#include "imaging/edges/CGrad_Kind4Rows.h"

#include <algorithm>

#ifndef QUINDLE_KIND4_ROWS_ONCE
#define QUINDLE_KIND4_ROWS_ONCE
namespace quindle::simd::detail {

// Kind 4's components at column x, clamped after the shift by 3 (the table coordinates less 256).
inline void kind4Components(const uint8_t* u, const uint8_t* c, const uint8_t* d, const uint8_t* e, int x,
                            int& dx, int& dy) {
    const int gx = (u[x + 1] - u[x]) + 3 * (c[x + 2] - c[x - 1]) + (c[x + 1] - c[x]) +
                   3 * (d[x + 2] - d[x - 1]) + (d[x + 1] - d[x]) + (e[x + 1] - e[x]);
    const int gy = (d[x - 1] - c[x - 1]) + 3 * (e[x] - u[x]) + (d[x] - c[x]) + 3 * (e[x + 1] - u[x + 1]) +
                   (d[x + 1] - c[x + 1]) + (d[x + 2] - c[x + 2]);
    dx = std::clamp(static_cast<int16_t>(gx) >> 3, -256, 255);
    dy = std::clamp(static_cast<int16_t>(gy) >> 3, -256, 255);
}

inline int tableIndex(int dx, int dy) {
    return CGrad::TableIndex(dx, dy);
}

// The table loops: the portable fallback, and the tails of the SIMD rows.
inline void tableRow(const uint8_t* u, const uint8_t* c, const uint8_t* d, const uint8_t* e, int x0, int x1,
                     uint16_t* mag, uint8_t* dir, const uint16_t* magTable, const uint8_t* dirTable) {
    for (int x = x0; x <= x1; ++x) {
        int dx, dy;
        kind4Components(u, c, d, e, x, dx, dy);
        const int i = tableIndex(dx, dy);
        mag[x] = magTable[i];
        dir[x] = dirTable[i];
    }
}

inline void tableRowRgb(const uint8_t* const rows[3][4], int x0, int x1, uint16_t* mag, uint8_t* dir,
                        const uint16_t* magTable, const uint8_t* dirTable) {
    for (int x = x0; x <= x1; ++x) {
        int idx[3];
        for (int ch = 0; ch < 3; ++ch) {
            int dx, dy;
            kind4Components(rows[ch][0], rows[ch][1], rows[ch][2], rows[ch][3], x, dx, dy);
            idx[ch] = tableIndex(dx, dy);
        }
        const int mb = magTable[idx[0]], mg = magTable[idx[1]], mr = magTable[idx[2]];
        const int best = (mg >= mb && mg >= mr) ? idx[1] : (mb > mr ? idx[0] : idx[2]);
        mag[x] = magTable[best];
        dir[x] = dirTable[best];
    }
}

inline void tableComponents(const int16_t* dx, const int16_t* dy, int i0, int n, uint16_t* mag, uint8_t* dir,
                            const uint16_t* magTable, const uint8_t* dirTable) {
    for (int i = i0; i < n; ++i) {
        const int t = tableIndex(dx[i], dy[i]);
        mag[i] = magTable[t];
        dir[i] = dirTable[t];
    }
}

} // namespace quindle::simd::detail
#endif

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

void Kind4Row(const uint8_t* u, const uint8_t* c, const uint8_t* d, const uint8_t* e, int x0, int x1,
              uint16_t* mag, uint8_t* dir, const Kind4Octant&, const uint16_t* magTable,
              const uint8_t* dirTable) {
    detail::tableRow(u, c, d, e, x0, x1, mag, dir, magTable, dirTable);
}

void Kind4RowRgb(const uint8_t* const rows[3][4], int x0, int x1, uint16_t* mag, uint8_t* dir,
                 const Kind4Octant&, const uint16_t* magTable, const uint8_t* dirTable) {
    detail::tableRowRgb(rows, x0, x1, mag, dir, magTable, dirTable);
}

void Kind4Rows2(const uint8_t* const r[5], int x0, int x1, uint16_t* const mag[2], uint8_t* const dir[2],
                const Kind4Octant&, const uint16_t* magTable, const uint8_t* dirTable) {
    for (int k = 0; k < 2; ++k)
        detail::tableRow(r[k], r[k + 1], r[k + 2], r[k + 3], x0, x1, mag[k], dir[k], magTable, dirTable);
}

void Kind4FromComponents(const int16_t* dx, const int16_t* dy, int n, uint16_t* mag, uint8_t* dir,
                         const Kind4Octant&, const uint16_t* magTable, const uint8_t* dirTable) {
    detail::tableComponents(dx, dy, 0, n, mag, dir, magTable, dirTable);
}

#else

using D16 = hn::ScalableTag<int16_t>;
using V16 = hn::Vec<D16>;

// a >= b of integer lanes.
template <class V> HWY_INLINE auto ge(V a, V b) {
    return hn::Not(hn::Lt(a, b));
}

// A row of bytes from p as 16-bit lanes.
HWY_INLINE V16 load16(D16 d, const uint8_t* p) {
    return hn::PromoteTo(d, hn::LoadU(hn::Rebind<uint8_t, D16>(), p));
}

// The clamped components from the widened source pixels around a column: u and e of the rows y - 1
// and y + 2 at x and x + 1, c and d of the rows y and y + 1 at x - 1 .. x + 2.
HWY_INLINE void componentsOf(D16 d, V16 u0, V16 u1, V16 cm, V16 c0, V16 c1, V16 c2, V16 dm, V16 d0, V16 d1,
                             V16 d2, V16 e0, V16 e1, V16& dx, V16& dy) {
    // Integer sums are exact in any order: the weights of 3 are gathered into one product.
    const V16 gx3 = hn::Add(hn::Sub(c2, cm), hn::Sub(d2, dm));
    const V16 gx =
        hn::Add(hn::Add(hn::Add(hn::Sub(u1, u0), hn::Sub(c1, c0)), hn::Add(hn::Sub(d1, d0), hn::Sub(e1, e0))),
                hn::Add(hn::Add(gx3, gx3), gx3));
    const V16 gy3 = hn::Add(hn::Sub(e0, u0), hn::Sub(e1, u1));
    const V16 gy =
        hn::Add(hn::Add(hn::Add(hn::Sub(dm, cm), hn::Sub(d0, c0)), hn::Add(hn::Sub(d1, c1), hn::Sub(d2, c2))),
                hn::Add(hn::Add(gy3, gy3), gy3));
    const V16 lo = hn::Set(d, -256), hi = hn::Set(d, 255);
    dx = hn::Min(hn::Max(hn::ShiftRight<3>(gx), lo), hi);
    dy = hn::Min(hn::Max(hn::ShiftRight<3>(gy), lo), hi);
}

// The clamped components of the lanes from column x on.
HWY_INLINE void components(D16 d, const uint8_t* HWY_RESTRICT u, const uint8_t* HWY_RESTRICT c,
                           const uint8_t* HWY_RESTRICT dn, const uint8_t* HWY_RESTRICT e, int x, V16& dx,
                           V16& dy) {
    componentsOf(d, load16(d, u + x), load16(d, u + x + 1), load16(d, c + x - 1), load16(d, c + x),
                 load16(d, c + x + 1), load16(d, c + x + 2), load16(d, dn + x - 1), load16(d, dn + x),
                 load16(d, dn + x + 1), load16(d, dn + x + 2), load16(d, e + x), load16(d, e + x + 1), dx,
                 dy);
}

#if HWY_ARCH_X86 && HWY_TARGET != HWY_EMU128
// The float lanes rounded to the nearest integer by the conversion instruction itself (the rounding
// mode is left at its default, to nearest): for the roots below, which are never at a half, that is
// the table's rounding, and no lane can overflow, which Highway's NearestInt would check.
template <size_t N> HWY_INLINE hn::Vec128<int32_t, N> roundedRoot(hn::Vec128<float, N> v) {
    return hn::Vec128<int32_t, N>{_mm_cvtps_epi32(v.raw)};
}
#if HWY_TARGET <= HWY_AVX2
HWY_INLINE hn::Vec256<int32_t> roundedRoot(hn::Vec256<float> v) {
    return hn::Vec256<int32_t>{_mm256_cvtps_epi32(v.raw)};
}
#endif
#if HWY_TARGET <= HWY_AVX3
HWY_INLINE hn::Vec512<int32_t> roundedRoot(hn::Vec512<float> v) {
    return hn::Vec512<int32_t>{_mm512_cvtps_epi32(v.raw)};
}
#endif
#endif

// The rounded length (int)(sqrt(dx^2 + dy^2) + 0.5f) of every lane, in 16-bit lanes. The root of an
// integer s is never within 3e-4 of a half (the nearest s to (k + 1/2)^2 are k^2 + k and k^2 + k + 1), so
// the table's truncation of root + 1/2 is the nearest integer to the root. On x86 the conversion rounds
// it; elsewhere adding 1.5 x 2^23 rounds the root to that integer and leaves it in the low mantissa
// bits.
HWY_INLINE V16 magnitude(D16 d, V16 dx, V16 dy) {
    const hn::Repartition<int32_t, D16> d32;
    const hn::RebindToFloat<decltype(d32)> df;
#if HWY_ARCH_X86 && HWY_TARGET != HWY_EMU128
    auto rounded = [&](auto s) { return roundedRoot(hn::Sqrt(hn::ConvertTo(df, s))); };
#else
    const auto magic = hn::Set(df, 12582912.0f);
    const auto low16 = hn::Set(d32, 0xFFFF);
    auto rounded = [&](auto s) {
        return hn::And(hn::BitCast(d32, hn::Add(hn::Sqrt(hn::ConvertTo(df, s)), magic)), low16);
    };
#endif
#if HWY_ARCH_X86
    // x86 interleaves and packs within 128-bit blocks, and multiplies and adds adjacent 16-bit pairs, so
    // the pairs (dx, dy) give dx^2 + dy^2 in 32 bits and the pack restores the lane order.
    const auto lo = hn::BitCast(d, hn::InterleaveLower(d, dx, dy));
    const auto hi = hn::BitCast(d, hn::InterleaveUpper(d, dx, dy));
    auto sumSq = [&](V16 pairs) {
        auto unused = hn::Zero(d32);
        return hn::ReorderWidenMulAccumulate(d32, pairs, pairs, hn::Zero(d32), unused);
    };
    return hn::ReorderDemote2To(d, rounded(sumSq(lo)), rounded(sumSq(hi)));
#else
    const hn::Half<D16> dh;
    auto half = [&](auto vx, auto vy) {
        const auto x32 = hn::PromoteTo(d32, vx), y32 = hn::PromoteTo(d32, vy);
        return hn::DemoteTo(dh, rounded(hn::Add(hn::Mul(x32, x32), hn::Mul(y32, y32))));
    };
    const auto lo = half(hn::LowerHalf(dh, dx), hn::LowerHalf(dh, dy));
    const auto up = half(hn::UpperHalf(dh, dx), hn::UpperHalf(dh, dy));
    return hn::Combine(d, up, lo);
#endif
}

// The octant multipliers in lanes, set once per row rather than once per vector.
struct OctantLanes {
    V16 mul4, mul5, mul12, mul13;
    explicit OctantLanes(D16 d, const Kind4Octant& oct)
        : mul4(hn::Set(d, oct.mul4)), mul5(hn::Set(d, oct.mul5)), mul12(hn::Set(d, oct.mul12)),
          mul13(hn::Set(d, oct.mul13)) {}
};

// The 16-sector direction (254 for the zero vector) of every lane, below. With X = |dx| > |dy| the raw
// direction (1/128 turn) is base + t or base - t, t the octant arctangent of min / max; the sector
// ((raw + 35) >> 3) & 15 is (base + 32) / 8 moved up by t >= 5 and t >= 13, or down by t >= 4 and
// t >= 12. Up when X differs from (dx < 0) != (dy < 0); (base + 32) / 8 modulo 16 is 4 or 12 (dx < 0)
// when X holds, else 8 or 0 (dy < 0).
// The sector of every lane before it is taken modulo 16 (-2..14), and in none the lanes of the zero
// vector, which have no direction.
HWY_INLINE V16 sectorSteps(D16 d, V16 dx, V16 dy, const OctantLanes& oct, V16& none) {
    const V16 ax = hn::Abs(dx), ay = hn::Abs(dy);
    const V16 mn = hn::Min(ax, ay), mx = hn::Max(ax, ay);
    const V16 zero = hn::Zero(d);
    const auto wide = hn::Gt(ax, ay);
    const V16 sx = hn::ShiftRight<15>(dx), sy = hn::ShiftRight<15>(dy); // -1 where negative
    const auto up = hn::Xor(wide, hn::MaskFromVec(hn::Xor(sx, sy)));
    // 128 min, with min held to 255: the single case min = 256 (both components -256) passes every test
    // either way, and the product stays inside 16 bits.
    const V16 a = hn::ShiftLeft<7>(hn::Min(mn, hn::Set(d, 255)));
    const V16 mulA = hn::IfThenElse(up, oct.mul5, oct.mul4);
    const V16 mulB = hn::IfThenElse(up, oct.mul13, oct.mul12);
    // The tests that fail, counted as -1 each: the steps that pass are 2 + failed, taken up or down
    // from the base.
    const V16 failed = hn::Add(hn::VecFromMask(d, hn::Lt(a, hn::Mul(mx, mulA))),
                               hn::VecFromMask(d, hn::Lt(a, hn::Mul(mx, mulB))));
    const V16 eight = hn::Set(d, 8);
    const V16 base = hn::IfThenElse(wide, hn::Add(hn::Set(d, 6), hn::And(sx, eight)),
                                    hn::Sub(hn::Set(d, 10), hn::And(sy, eight)));
    // base + 2 above; moved down it is base - 2 - failed = (base + 2) - 4 - failed.
    const V16 moved =
        hn::IfThenElse(up, hn::Add(base, failed), hn::Sub(hn::Sub(base, hn::Set(d, 4)), failed));
    none = hn::VecFromMask(d, hn::Eq(hn::Or(dx, dy), zero));
    return moved;
}

HWY_INLINE V16 direction(D16 d, V16 dx, V16 dy, const OctantLanes& oct) {
    V16 none;
    const V16 sector = hn::And(sectorSteps(d, dx, dy, oct, none), hn::Set(d, 15));
    return hn::IfThenElse(hn::MaskFromVec(none), hn::Set(d, CGrad::kNoDirection), sector);
}

HWY_INLINE void storeRow(D16 d, V16 m, V16 dir, uint16_t* mag, uint8_t* dirOut, int x) {
    hn::StoreU(hn::BitCast(hn::RebindToUnsigned<D16>(), m), hn::RebindToUnsigned<D16>(), mag + x);
    const hn::Rebind<uint8_t, D16> d8;
    hn::StoreU(hn::DemoteTo(d8, dir), d8, dirOut + x);
    (void)d;
}

// Length and direction of the lanes from column x on, stored.
HWY_INLINE void lengthAndDirection(D16 d, V16 dx, V16 dy, const OctantLanes& oct, uint16_t* mag, uint8_t* dir,
                                   int x) {
    storeRow(d, magnitude(d, dx, dy), direction(d, dx, dy, oct), mag, dir, x);
}

// The colour form of the lanes from column x on: the channel of the largest length wins.
HWY_INLINE void bestOfThree(D16 d, const V16 (&dx)[3], const V16 (&dy)[3], const OctantLanes& oct,
                            uint16_t* mag, uint8_t* dir, int x) {
    V16 m[3];
    for (int ch = 0; ch < 3; ++ch)
        m[ch] = magnitude(d, dx[ch], dy[ch]);
    const auto green = hn::And(ge(m[1], m[0]), ge(m[1], m[2]));
    const auto blue = hn::Gt(m[0], m[2]);
    const V16 bestX = hn::IfThenElse(green, dx[1], hn::IfThenElse(blue, dx[0], dx[2]));
    const V16 bestY = hn::IfThenElse(green, dy[1], hn::IfThenElse(blue, dy[0], dy[2]));
    const V16 bestM = hn::IfThenElse(green, m[1], hn::IfThenElse(blue, m[0], m[2]));
    storeRow(d, bestM, direction(d, bestX, bestY, oct), mag, dir, x);
}

// Lengths and directions of two vectors of columns, a from x and b after it. AVX2 packs both
// directions to bytes before it wraps them and marks the zero vectors, once for the two.
HWY_INLINE void lengthAndDirection2(D16 d, V16 ax, V16 ay, V16 bx, V16 by, const OctantLanes& oct,
                                    uint16_t* mag, uint8_t* dir, int x) {
#if HWY_TARGET == HWY_AVX2
    const hn::RebindToUnsigned<D16> du;
    hn::StoreU(hn::BitCast(du, magnitude(d, ax, ay)), du, mag + x);
    hn::StoreU(hn::BitCast(du, magnitude(d, bx, by)), du, mag + x + 16);
    V16 noneA, noneB;
    const V16 a = sectorSteps(d, ax, ay, oct, noneA), b = sectorSteps(d, bx, by, oct, noneB);
    // The packs work within 128-bit halves: the quarter swap restores the column order.
    const __m256i sectors = _mm256_and_si256(_mm256_packs_epi16(a.raw, b.raw), _mm256_set1_epi8(15));
    const __m256i marked =
        _mm256_blendv_epi8(sectors, _mm256_set1_epi8(static_cast<char>(CGrad::kNoDirection)),
                           _mm256_packs_epi16(noneA.raw, noneB.raw));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dir + x), _mm256_permute4x64_epi64(marked, 0xD8));
#else
    lengthAndDirection(d, ax, ay, oct, mag, dir, x);
    lengthAndDirection(d, bx, by, oct, mag, dir, x + static_cast<int>(hn::Lanes(d)));
#endif
}

void Kind4FromComponents(const int16_t* dx, const int16_t* dy, int n, uint16_t* mag, uint8_t* dir,
                         const Kind4Octant& octant, const uint16_t* magTable, const uint8_t* dirTable) {
    const D16 d;
    const OctantLanes oct(d, octant);
    const int lanes = static_cast<int>(hn::Lanes(d));
    int i = 0;
    // In pairs, as the rows take them (AVX2 packs the directions of a pair together).
    for (; i + 2 * lanes <= n; i += 2 * lanes)
        lengthAndDirection2(d, hn::LoadU(d, dx + i), hn::LoadU(d, dy + i), hn::LoadU(d, dx + i + lanes),
                            hn::LoadU(d, dy + i + lanes), oct, mag, dir, i);
    for (; i + lanes <= n; i += lanes)
        lengthAndDirection(d, hn::LoadU(d, dx + i), hn::LoadU(d, dy + i), oct, mag, dir, i);
    detail::tableComponents(dx, dy, i, n, mag, dir, magTable, dirTable);
}

// Components of a block of columns are taken first, then length and direction: two short loops keep
// their values in registers where one long one spills.
constexpr int kBlock = 256;

// Lengths and directions of the n columns from x whose components the block holds, any the bits of all
// of them.
HWY_INLINE void blockLengths(D16 d, V16 any, const int16_t* bx, const int16_t* by, int n,
                             const OctantLanes& oct, uint16_t* mag, uint8_t* dir, int x) {
    const int lanes = static_cast<int>(hn::Lanes(d));
    if (hn::AllTrue(d, hn::Eq(any, hn::Zero(d)))) {
        // A blank stretch (paper): length 0 and no direction throughout, no root taken.
        for (int i = 0; i < n; i += lanes)
            storeRow(d, hn::Zero(d), hn::Set(d, CGrad::kNoDirection), mag, dir, x + i);
        return;
    }
    int i = 0;
    for (; i + 2 * lanes <= n; i += 2 * lanes)
        lengthAndDirection2(d, hn::Load(d, bx + i), hn::Load(d, by + i), hn::Load(d, bx + i + lanes),
                            hn::Load(d, by + i + lanes), oct, mag, dir, x + i);
    if (i < n)
        lengthAndDirection(d, hn::Load(d, bx + i), hn::Load(d, by + i), oct, mag, dir, x + i);
}

// The columns x..x1 left after the blocks: as one vector ending at x1 where the row is that wide,
// which writes some columns again with the values they already hold (the tables' cache misses cost
// more than the repeat), else from the tables.
HWY_INLINE void lastColumns(D16 d, const uint8_t* u, const uint8_t* c, const uint8_t* dn, const uint8_t* e,
                            int x0, int x, int x1, uint16_t* mag, uint8_t* dir, const OctantLanes& oct,
                            const uint16_t* magTable, const uint8_t* dirTable) {
    const int lanes = static_cast<int>(hn::Lanes(d));
    if (x <= x1 && x1 - x0 + 1 >= lanes) {
        V16 dx, dy;
        components(d, u, c, dn, e, x1 - lanes + 1, dx, dy);
        lengthAndDirection(d, dx, dy, oct, mag, dir, x1 - lanes + 1);
        return;
    }
    detail::tableRow(u, c, dn, e, x, x1, mag, dir, magTable, dirTable);
}

void Kind4Row(const uint8_t* u, const uint8_t* c, const uint8_t* dn, const uint8_t* e, int x0, int x1,
              uint16_t* mag, uint8_t* dir, const Kind4Octant& octant, const uint16_t* magTable,
              const uint8_t* dirTable) {
    const D16 d;
    const OctantLanes oct(d, octant);
    const int lanes = static_cast<int>(hn::Lanes(d));
    HWY_ALIGN int16_t bx[kBlock], by[kBlock];
    int x = x0;
    while (x + lanes - 1 <= x1) {
        const int n = std::min(kBlock, (x1 - x + 1) / lanes * lanes);
        V16 any = hn::Zero(d); // the bits of every component of the block
        for (int i = 0; i < n; i += lanes) {
            V16 dx, dy;
            components(d, u, c, dn, e, x + i, dx, dy);
            hn::Store(dx, d, bx + i);
            hn::Store(dy, d, by + i);
            any = hn::Or(any, hn::Or(dx, dy));
        }
        blockLengths(d, any, bx, by, n, oct, mag, dir, x);
        x += n;
    }
    lastColumns(d, u, c, dn, e, x0, x, x1, mag, dir, oct, magTable, dirTable);
}

// Two output rows from the five source rows r[0..4] (y - 1 .. y + 3): the rows they share are widened
// once for both, 16 loads for two rows where one takes 12.
void Kind4Rows2(const uint8_t* const r[5], int x0, int x1, uint16_t* const mag[2], uint8_t* const dir[2],
                const Kind4Octant& octant, const uint16_t* magTable, const uint8_t* dirTable) {
    const D16 d;
    const OctantLanes oct(d, octant);
    const int lanes = static_cast<int>(hn::Lanes(d));
    HWY_ALIGN int16_t bx[2][kBlock], by[2][kBlock];
    int x = x0;
    while (x + lanes - 1 <= x1) {
        const int n = std::min(kBlock, (x1 - x + 1) / lanes * lanes);
        V16 any0 = hn::Zero(d), any1 = hn::Zero(d);
        for (int i = 0; i < n; i += lanes) {
            const int at = x + i;
            const V16 u0 = load16(d, r[0] + at), u1 = load16(d, r[0] + at + 1);
            const V16 cm = load16(d, r[1] + at - 1), c0 = load16(d, r[1] + at), c1 = load16(d, r[1] + at + 1),
                      c2 = load16(d, r[1] + at + 2);
            const V16 dm = load16(d, r[2] + at - 1), d0 = load16(d, r[2] + at), d1 = load16(d, r[2] + at + 1),
                      d2 = load16(d, r[2] + at + 2);
            const V16 em = load16(d, r[3] + at - 1), e0 = load16(d, r[3] + at), e1 = load16(d, r[3] + at + 1),
                      e2 = load16(d, r[3] + at + 2);
            const V16 f0 = load16(d, r[4] + at), f1 = load16(d, r[4] + at + 1);
            V16 dx, dy;
            componentsOf(d, u0, u1, cm, c0, c1, c2, dm, d0, d1, d2, e0, e1, dx, dy);
            hn::Store(dx, d, bx[0] + i);
            hn::Store(dy, d, by[0] + i);
            any0 = hn::Or(any0, hn::Or(dx, dy));
            componentsOf(d, c0, c1, dm, d0, d1, d2, em, e0, e1, e2, f0, f1, dx, dy);
            hn::Store(dx, d, bx[1] + i);
            hn::Store(dy, d, by[1] + i);
            any1 = hn::Or(any1, hn::Or(dx, dy));
        }
        blockLengths(d, any0, bx[0], by[0], n, oct, mag[0], dir[0], x);
        blockLengths(d, any1, bx[1], by[1], n, oct, mag[1], dir[1], x);
        x += n;
    }
    lastColumns(d, r[0], r[1], r[2], r[3], x0, x, x1, mag[0], dir[0], oct, magTable, dirTable);
    lastColumns(d, r[1], r[2], r[3], r[4], x0, x, x1, mag[1], dir[1], oct, magTable, dirTable);
}

void Kind4RowRgb(const uint8_t* const rows[3][4], int x0, int x1, uint16_t* mag, uint8_t* dir,
                 const Kind4Octant& octant, const uint16_t* magTable, const uint8_t* dirTable) {
    const D16 d;
    const OctantLanes oct(d, octant);
    const int lanes = static_cast<int>(hn::Lanes(d));
    constexpr int kBlock = 128;
    HWY_ALIGN int16_t bx[3][kBlock], by[3][kBlock];
    auto channelComponents = [&](int ch, int at, V16& dx, V16& dy) {
        components(d, rows[ch][0], rows[ch][1], rows[ch][2], rows[ch][3], at, dx, dy);
    };
    int x = x0;
    while (x + lanes - 1 <= x1) {
        const int n = std::min(kBlock, (x1 - x + 1) / lanes * lanes);
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < n; i += lanes) {
                V16 dx, dy;
                channelComponents(ch, x + i, dx, dy);
                hn::Store(dx, d, bx[ch] + i);
                hn::Store(dy, d, by[ch] + i);
            }
        for (int i = 0; i < n; i += lanes) {
            V16 dx[3], dy[3];
            for (int ch = 0; ch < 3; ++ch) {
                dx[ch] = hn::Load(d, bx[ch] + i);
                dy[ch] = hn::Load(d, by[ch] + i);
            }
            bestOfThree(d, dx, dy, oct, mag, dir, x + i);
        }
        x += n;
    }
    if (x <= x1 && x1 - x0 + 1 >= lanes) {
        // As in the grey rows: the last columns as one vector ending at x1.
        V16 dx[3], dy[3];
        for (int ch = 0; ch < 3; ++ch)
            channelComponents(ch, x1 - lanes + 1, dx[ch], dy[ch]);
        bestOfThree(d, dx, dy, oct, mag, dir, x1 - lanes + 1);
        return;
    }
    detail::tableRowRgb(rows, x, x1, mag, dir, magTable, dirTable);
}

#endif

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(Kind4Row);
HWY_EXPORT(Kind4Rows2);
HWY_EXPORT(Kind4RowRgb);
HWY_EXPORT(Kind4FromComponents);

const Kind4Octant& kind4Octant() {
    static const Kind4Octant oct = [] {
        const int* atan = CGrad::AtanOctant();
        auto mul = [&](int k) {
            int first = 0;
            while (first < 64 && atan[first] < k)
                ++first;
            return static_cast<int16_t>(2 * first - 1);
        };
        return Kind4Octant{mul(4), mul(5), mul(12), mul(13)};
    }();
    return oct;
}

void kind4Row(const uint8_t* u, const uint8_t* c, const uint8_t* d, const uint8_t* e, int x0, int x1,
              uint16_t* mag, uint8_t* dir, const uint16_t* magTable, const uint8_t* dirTable) {
    HWY_DYNAMIC_DISPATCH(Kind4Row)(u, c, d, e, x0, x1, mag, dir, kind4Octant(), magTable, dirTable);
}

void kind4Rows2(const uint8_t* const rows[5], int x0, int x1, uint16_t* const mag[2], uint8_t* const dir[2],
                const uint16_t* magTable, const uint8_t* dirTable) {
    HWY_DYNAMIC_DISPATCH(Kind4Rows2)(rows, x0, x1, mag, dir, kind4Octant(), magTable, dirTable);
}

void kind4RowRgb(const uint8_t* const rows[3][4], int x0, int x1, uint16_t* mag, uint8_t* dir,
                 const uint16_t* magTable, const uint8_t* dirTable) {
    HWY_DYNAMIC_DISPATCH(Kind4RowRgb)(rows, x0, x1, mag, dir, kind4Octant(), magTable, dirTable);
}

void kind4FromComponents(const int16_t* dx, const int16_t* dy, int n, uint16_t* mag, uint8_t* dir,
                         const uint16_t* magTable, const uint8_t* dirTable) {
    HWY_DYNAMIC_DISPATCH(Kind4FromComponents)(dx, dy, n, mag, dir, kind4Octant(), magTable, dirTable);
}

} // namespace quindle::simd
#endif
