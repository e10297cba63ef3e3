// Reduction by sampling: output pixel (ox, oy) reads 13 source pixels around
//   x = (ox sx + sx / 2 + 32768) >> 16,  y = (oy sy + sy / 2 + 32768) >> 16
// (sx, sy the source-to-output steps in 16.16 fixed point), weighted 8 at the centre, 4 at the axis
// neighbours, 3 at the diagonal ones and 2 at distance 2 along the axes, the sum divided by 44.
// Only 13 of every f x f source pixels are read, so the reduction costs little beside the edge stage.
#include "frame/FrameReducers.h"

#include "ImageAccess.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using quindle::imaging::RowTable;

struct Tap {
    int dx, dy, weight;
};
constexpr std::array<Tap, 13> kTaps = {{{0, 0, 8},
                                        {-1, 0, 4},
                                        {1, 0, 4},
                                        {0, -1, 4},
                                        {0, 1, 4},
                                        {-1, -1, 3},
                                        {1, -1, 3},
                                        {-1, 1, 3},
                                        {1, 1, 3},
                                        {-2, 0, 2},
                                        {2, 0, 2},
                                        {0, -2, 2},
                                        {0, 2, 2}}};
constexpr int kWeightSum = 44;
static_assert(
    [] {
        int s = 0;
        for (const Tap& t : kTaps)
            s += t.weight;
        return s;
    }() == kWeightSum,
    "the weights sum to 44");
// A pixel is reduced from the brightest channels when at least this many of its samples are colourful.
constexpr int kColourfulSamples = 5;
constexpr int kColourfulSpread = 51;

enum class Mode { Grey8, Channel24, ColourAware24 };

// Sampling coordinates along one axis: for each output index the source coordinates at offsets -2 .. 2,
// clamped to the image (they are always inside for a source of at least 6 pixels per output pixel).
std::vector<std::array<int, 5>> samplePositions(int srcLen, int outLen) {
    const int64_t step =
        static_cast<int64_t>(static_cast<float>(srcLen) / static_cast<float>(outLen) * 65536.0f);
    std::vector<std::array<int, 5>> pos(static_cast<size_t>(outLen));
    for (int o = 0; o < outLen; ++o) {
        const int c = static_cast<int>((o * step + step / 2 + 32768) >> 16);
        for (int d = -2; d <= 2; ++d)
            pos[static_cast<size_t>(o)][static_cast<size_t>(d + 2)] = std::clamp(c + d, 0, srcLen - 1);
    }
    return pos;
}

bool outputSize(const CImage& src, int factor, int& outW, int& outH) {
    if (factor < 1 || src.GetWidth() < 1 || src.GetHeight() < 1 || !src.GetBits())
        return false;
    outW = (src.GetWidth() + factor / 2) / factor;
    outH = (src.GetHeight() + factor / 2) / factor;
    return outW > 0 && outH > 0;
}

template <Mode M> void reduce(const CImage& src, CImage& dst, int outW, int outH, int channel) {
    const auto xs = samplePositions(src.GetWidth(), outW);
    const auto ys = samplePositions(src.GetHeight(), outH);
    constexpr int bpp = M == Mode::Grey8 ? 1 : 3;
    // Byte offsets of the five sampled columns of every output pixel.
    std::vector<std::array<int, 5>> cols(xs.size());
    for (size_t o = 0; o < xs.size(); ++o)
        for (int d = 0; d < 5; ++d)
            cols[o][static_cast<size_t>(d)] = xs[o][static_cast<size_t>(d)] * bpp;

    CImage out(outW, outH, 8);
    RowTable<const BYTE> in(src);
    RowTable<BYTE> rows(out);
    for (int oy = 0; oy < outH; ++oy) {
        const std::array<int, 5>& ry = ys[static_cast<size_t>(oy)];
        const BYTE* srcRows[5];
        for (int d = 0; d < 5; ++d)
            srcRows[d] = in[ry[static_cast<size_t>(d)]];
        BYTE* __restrict o = rows[oy];
        for (int ox = 0; ox < outW; ++ox) {
            const std::array<int, 5>& cx = cols[static_cast<size_t>(ox)];
            int sumChosen = 0;
            int sumMax = 0;
            int colourful = 0;
            // The 13 taps unrolled, so that their offsets and weights are constants.
            [&]<size_t... I>(std::index_sequence<I...>) {
                (
                    [&] {
                        constexpr Tap t = kTaps[I];
                        const BYTE* p = srcRows[t.dy + 2] + cx[static_cast<size_t>(t.dx + 2)];
                        if constexpr (M == Mode::Grey8) {
                            sumChosen += t.weight * p[0];
                        } else {
                            sumChosen += t.weight * p[channel];
                            if constexpr (M == Mode::ColourAware24) {
                                const int b = p[0], g = p[1], r = p[2];
                                const int hi = std::max(b, std::max(g, r));
                                const int lo = std::min(b, std::min(g, r));
                                const int spread = hi - lo;
                                colourful += (spread >= kColourfulSpread) | (spread > (lo >> 1));
                                sumMax += t.weight * hi;
                            }
                        }
                    }(),
                    ...);
            }
            (std::make_index_sequence<kTaps.size()>{});
            if constexpr (M == Mode::ColourAware24)
                o[ox] = static_cast<BYTE>((colourful >= kColourfulSamples ? sumMax : sumChosen) / kWeightSum);
            else
                o[ox] = static_cast<BYTE>(sumChosen / kWeightSum);
        }
    }
    dst = std::move(out);
}

// The reducer of the given 24-bit mode, or the grey one for 8-bit images.
template <Mode M24> bool reduceImage(const CImage& src, CImage& dst, int factor, int channel) {
    int outW = 0, outH = 0;
    if (!outputSize(src, factor, outW, outH))
        return false;
    if (src.GetBitCount() == 8) {
        reduce<Mode::Grey8>(src, dst, outW, outH, 0);
        return true;
    }
    if (src.GetBitCount() == 24 && channel >= kChannelBlue && channel <= kChannelRed) {
        reduce<M24>(src, dst, outW, outH, channel);
        return true;
    }
    return false;
}

} // namespace

bool ReduceWeightedMean(const CImage& src, CImage& dst, int factor, int channel) {
    return reduceImage<Mode::Channel24>(src, dst, factor, channel);
}

bool ReduceColourAware(const CImage& src, CImage& dst, int factor, int channel) {
    return reduceImage<Mode::ColourAware24>(src, dst, factor, channel);
}
