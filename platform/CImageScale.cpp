// Resampling of the image class: separable bilinear (enlarging) and area-average (reducing) scaling of
// 8- and 24-bit images, nearest-pixel scaling of the other depths, smooth scaling of 1-bit images by way
// of grey, and pixel doubling.
#include "CImage.h"

#include "ImageAccess.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

using quindle::imaging::bytesPerPixel;
using quindle::imaging::carryPaletteAndResolution;
using quindle::imaging::copyPixel;
using quindle::imaging::getPacked;
using quindle::imaging::setPacked;
using ConstRows = quindle::imaging::RowTable<const BYTE>;
using Rows = quindle::imaging::RowTable<BYTE>;

namespace {

// Weights of each axis are fixed point summing to exactly kWeightOne per output sample, so a constant
// image stays constant. The horizontal pass keeps 8 fraction bits (values up to 255 * 256) and the
// vertical pass sums at most 65,280 * 16,384 < 2^31.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kMidShift = kWeightBits - 8;
constexpr int kOutShift = kWeightBits + 8;

// Source taps of every output sample along one axis, the same number k for all: output i reads source
// samples start[i] .. start[i] + k - 1 with weights weight[i * k ...] (padded with zero weights).
struct Taps {
    int k = 1;
    std::vector<int> start;
    std::vector<int32_t> weight;
};

// Bilinear when the axis grows or keeps its length (pixel centres aligned: output i sits at source
// (i + 0.5) * srcN / dstN - 0.5, clamped to the edge samples); area average when it shrinks (output i
// covers source [i * r, (i + 1) * r) with r = srcN / dstN, each source sample weighted by its overlap).
Taps makeTaps(int srcN, int dstN) {
    std::vector<int> start(dstN), count(dstN);
    std::vector<double> w;
    std::vector<int32_t> fixedW;
    const double r = static_cast<double>(srcN) / dstN;
    for (int i = 0; i < dstN; ++i) {
        const size_t first = w.size();
        int j0;
        if (dstN >= srcN) {
            double s = (i + 0.5) * r - 0.5;
            s = s < 0 ? 0 : s > srcN - 1 ? srcN - 1 : s;
            j0 = static_cast<int>(s);
            const double f = s - j0;
            w.push_back(1.0 - f);
            if (j0 + 1 < srcN && f > 0)
                w.push_back(f);
        } else {
            const double a = i * r, b = (i + 1) * r;
            j0 = static_cast<int>(a);
            const int j1 = std::min(srcN - 1, static_cast<int>(std::ceil(b)) - 1);
            for (int j = j0; j <= j1; ++j) {
                const double lo = j > a ? j : a, hi = j + 1 < b ? j + 1 : b;
                w.push_back(hi > lo ? (hi - lo) / r : 0.0);
            }
        }
        start[i] = j0;
        count[i] = static_cast<int>(w.size() - first);
        // Rounding the running sum keeps every weight non-negative and the total exact, however many
        // taps a strong reduction has.
        double cumulative = 0;
        int given = 0;
        for (size_t k = first; k < w.size(); ++k) {
            cumulative += w[k];
            const int upTo =
                k + 1 == w.size()
                    ? kWeightOne
                    : std::min(kWeightOne, static_cast<int>(std::lround(cumulative * kWeightOne)));
            const int q = upTo > given ? upTo - given : 0;
            fixedW.push_back(q);
            given += q;
        }
    }
    Taps t;
    t.k = *std::max_element(count.begin(), count.end());
    t.start.resize(dstN);
    t.weight.assign(static_cast<size_t>(dstN) * t.k, 0);
    size_t next = 0;
    for (int i = 0; i < dstN; ++i) {
        // Shift the window left where it would run past the last sample; the leading taps get zero.
        const int s0 = std::max(0, std::min(start[i], srcN - t.k));
        t.start[i] = s0;
        for (int k = 0; k < count[i]; ++k)
            t.weight[static_cast<size_t>(i) * t.k + (start[i] - s0) + k] = fixedW[next++];
    }
    return t;
}

// Channels are spelled out so the three sums stay in registers.
template <int CH, int K>
void horizontalRow(const BYTE* __restrict s, uint16_t* __restrict m, const Taps& tx, int dstW, int k) {
    const int taps = K ? K : k;
    const int32_t* w = tx.weight.data();
    constexpr int kRound = 1 << (kMidShift - 1);
    for (int x = 0; x < dstW; ++x, m += CH, w += taps) {
        const BYTE* p = s + static_cast<size_t>(tx.start[x]) * CH;
        if constexpr (CH == 1) {
            int a0 = kRound;
            for (int j = 0; j < taps; ++j)
                a0 += w[j] * p[j];
            m[0] = static_cast<uint16_t>(a0 >> kMidShift);
        } else {
            int a0 = kRound, a1 = kRound, a2 = kRound;
            for (int j = 0; j < taps; ++j, p += 3) {
                a0 += w[j] * p[0];
                a1 += w[j] * p[1];
                a2 += w[j] * p[2];
            }
            m[0] = static_cast<uint16_t>(a0 >> kMidShift);
            m[1] = static_cast<uint16_t>(a1 >> kMidShift);
            m[2] = static_cast<uint16_t>(a2 >> kMidShift);
        }
    }
}

template <int CH>
void horizontalPass(const ConstRows& src, const Taps& tx, int dstW, std::vector<uint16_t>& mid) {
    const size_t rowLen = static_cast<size_t>(dstW) * CH;
    mid.resize(rowLen * src.height());
    for (int y = 0; y < src.height(); ++y) {
        uint16_t* m = mid.data() + rowLen * y;
        if (tx.k == 1)
            horizontalRow<CH, 1>(src[y], m, tx, dstW, 1);
        else if (tx.k == 2)
            horizontalRow<CH, 2>(src[y], m, tx, dstW, 2);
        else
            horizontalRow<CH, 0>(src[y], m, tx, dstW, tx.k);
    }
}

void verticalPass(const std::vector<uint16_t>& mid, size_t rowLen, const Taps& ty, const Rows& dst) {
    std::vector<int32_t> acc(ty.k > 2 ? rowLen : 0);
    constexpr int32_t kRound = 1 << (kOutShift - 1);
    for (int y = 0; y < dst.height(); ++y) {
        const int32_t* w = ty.weight.data() + static_cast<size_t>(y) * ty.k;
        const uint16_t* __restrict m0 = mid.data() + rowLen * ty.start[y];
        BYTE* __restrict out = dst[y];
        if (ty.k == 1) {
            for (size_t i = 0; i < rowLen; ++i)
                out[i] = static_cast<BYTE>((m0[i] * kWeightOne + kRound) >> kOutShift);
        } else if (ty.k == 2) {
            const uint16_t* __restrict m1 = m0 + rowLen;
            const int32_t w0 = w[0], w1 = w[1];
            for (size_t i = 0; i < rowLen; ++i)
                out[i] = static_cast<BYTE>((w0 * m0[i] + w1 * m1[i] + kRound) >> kOutShift);
        } else {
            int32_t* __restrict a = acc.data();
            for (size_t i = 0; i < rowLen; ++i)
                a[i] = kRound + w[0] * m0[i];
            for (int j = 1; j < ty.k; ++j) {
                const uint16_t* __restrict mj = m0 + rowLen * j;
                const int32_t wj = w[j];
                for (size_t i = 0; i < rowLen; ++i)
                    a[i] += wj * mj[i];
            }
            for (size_t i = 0; i < rowLen; ++i)
                out[i] = static_cast<BYTE>(a[i] >> kOutShift);
        }
    }
}

// 8-bit (ch 1) or 24-bit (ch 3) source into dst of the new size and the same depth.
void resampleBytes(const ConstRows& src, int ch, const Rows& dst) {
    const Taps tx = makeTaps(src.width(), dst.width());
    const Taps ty = makeTaps(src.height(), dst.height());
    std::vector<uint16_t> mid;
    if (ch == 1)
        horizontalPass<1>(src, tx, dst.width(), mid);
    else
        horizontalPass<3>(src, tx, dst.width(), mid);
    verticalPass(mid, static_cast<size_t>(dst.width()) * ch, ty, dst);
}

// Nearest source sample of output i: the one under the output pixel's centre.
std::vector<int> nearestMap(int srcN, int dstN) {
    std::vector<int> map(dstN);
    for (int i = 0; i < dstN; ++i) {
        const int64_t j = ((2 * int64_t(i) + 1) * srcN) / (2 * int64_t(dstN));
        map[i] = static_cast<int>(j < srcN ? j : srcN - 1);
    }
    return map;
}

void resampleNearest(const ConstRows& src, const Rows& dst) {
    const std::vector<int> mx = nearestMap(src.width(), dst.width());
    const std::vector<int> my = nearestMap(src.height(), dst.height());
    for (int y = 0; y < dst.height(); ++y) {
        const BYTE* s = src[my[y]];
        BYTE* d = dst[y];
        for (int x = 0; x < dst.width(); ++x)
            copyPixel(s, mx[x], d, x, src.bits());
    }
}

} // namespace

// New size width x height. 8- and 24-bit images: each axis separately bilinear when it grows and area
// average when it shrinks, so reducing never skips source pixels. Other depths: nearest pixel. Palette
// and resolution (pixels per metre) are kept. False on an empty image or a size below 1.
bool CImage::Scale(int width, int height) {
    if (!m_bits || width <= 0 || height <= 0)
        return false;
    if (width == m_width && height == m_height)
        return true;
    CImage out(width, height, m_bitCount);
    carryPaletteAndResolution(*this, out);
    const ConstRows src(static_cast<const CImage&>(*this));
    if (m_bitCount == 8 || m_bitCount == 24)
        resampleBytes(src, m_bitCount / 8, Rows(out));
    else
        resampleNearest(src, Rows(out));
    adoptPixels(std::move(out));
    return true;
}

// 1-bit images only: the two indices are scaled as grey 0 and 255 with Scale's filters and the result
// is index 1 where the grey is at least 128, so thin strokes survive a reduction as well as they can.
// False on any other depth, an empty image or a size below 1.
bool CImage::ScaleBW(int width, int height) {
    if (!m_bits || m_bitCount != 1 || width <= 0 || height <= 0)
        return false;
    if (width == m_width && height == m_height)
        return true;
    CImage grey(m_width, m_height, 8);
    {
        const ConstRows src(static_cast<const CImage&>(*this));
        const Rows g(grey);
        for (int y = 0; y < src.height(); ++y) {
            const BYTE* s = src[y];
            BYTE* d = g[y];
            for (int x = 0; x < src.width(); ++x)
                d[x] = static_cast<BYTE>(getPacked(s, x, 1) * 255);
        }
    }
    CImage scaled(width, height, 8);
    resampleBytes(ConstRows(static_cast<const CImage&>(grey)), 1, Rows(scaled));
    CImage out(width, height, 1);
    carryPaletteAndResolution(*this, out);
    const ConstRows s8(static_cast<const CImage&>(scaled));
    const Rows d1(out);
    for (int y = 0; y < d1.height(); ++y) {
        const BYTE* s = s8[y];
        BYTE* d = d1[y];
        for (int x = 0; x < d1.width(); ++x)
            setPacked(d, x, 1, s[x] >= 128);
    }
    adoptPixels(std::move(out));
    return true;
}

// The scanner-specific variant resamples exactly as Scale does.
bool CImage::Scale4Tulk(int width, int height) {
    return Scale(width, height);
}

// Every pixel becomes a 2 x 2 block, on every depth; palette and resolution are kept (the resolution is
// not doubled). False on an empty image or when the doubled size does not fit.
bool CImage::SimpleZoom_x2() {
    if (!m_bits || m_width > INT_MAX / 2 || m_height > INT_MAX / 2)
        return false;
    CImage out(2 * m_width, 2 * m_height, m_bitCount);
    carryPaletteAndResolution(*this, out);
    const ConstRows src(static_cast<const CImage&>(*this));
    const Rows dst(out);
    const int bits = m_bitCount;
    const int bpp = bytesPerPixel(bits);
    for (int y = 0; y < src.height(); ++y) {
        const BYTE* s = src[y];
        BYTE* d = dst[2 * y];
        if (bpp == 1) {
            for (int x = 0; x < src.width(); ++x)
                d[2 * x] = d[2 * x + 1] = s[x];
        } else if (bpp) {
            for (int x = 0; x < src.width(); ++x)
                for (int c = 0; c < bpp; ++c)
                    d[(2 * x) * bpp + c] = d[(2 * x + 1) * bpp + c] = s[x * bpp + c];
        } else {
            for (int x = 0; x < src.width(); ++x) {
                const int v = getPacked(s, x, bits);
                setPacked(d, 2 * x, bits, v);
                setPacked(d, 2 * x + 1, bits, v);
            }
        }
        std::memcpy(dst[2 * y + 1], d, static_cast<size_t>(out.GetSpan()));
    }
    adoptPixels(std::move(out));
    return true;
}
