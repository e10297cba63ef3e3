// Dynamic (local) thresholds of grey images into ink 10 and background 250: a bright envelope from
// maximum reductions, cross filters and a bilinear expansion; a dark and bright envelope pair; and the
// box mean of an integral image (Bradley and Roth's adaptive threshold, percentage or absolute offset).
#include "imaging/colour/DynamicThresholds.h"

#include "ImageAccess.h"
#include "PrefixRows.h"
#include "imaging/binarise/IntegralThresholds.h"
#include "imaging/edges/CGrad.h"

#include "QuindleThresholds.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

constexpr BYTE kInk = 10;
constexpr BYTE kBackground = 250;

bool sameSize(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// A read-only view of src that survives the reallocation of any of the destinations: a copy when src is
// one of them.
class Source {
public:
    Source(CImage& src, std::initializer_list<const CImage*> destinations) : m_img(&src) {
        for (const CImage* d : destinations)
            if (d == &src) {
                m_copy = src;
                m_img = &m_copy;
            }
    }
    CImage& get() { return *m_img; }

private:
    CImage m_copy;
    CImage* m_img;
};

struct MaxOp {
    static BYTE apply(BYTE a, BYTE b) { return a > b ? a : b; }
};
struct MinOp {
    static BYTE apply(BYTE a, BYTE b) { return a < b ? a : b; }
};

// Block reduction by three with Op (min or max).
template <typename Op> void reduce3(CImage& srcImg, CImage& dst) {
    const int w = srcImg.GetWidth(), h = srcImg.GetHeight();
    const int dw = (w + 2) / 3, dh = (h + 2) / 3;
    if (!dst.Reallocate(dw, dh, 8))
        return;
    const int bw = w / 3, bh = h / 3;
    RowTable<const BYTE> src(srcImg);
    RowTable<BYTE> out(dst);
    std::vector<BYTE> colBuf(static_cast<size_t>(3 * bw) + 1);
    BYTE* __restrict col = colBuf.data();
    for (int j = 0; j < bh; ++j) {
        const BYTE* __restrict r0 = src[3 * j];
        const BYTE* __restrict r1 = src[3 * j + 1];
        const BYTE* __restrict r2 = src[3 * j + 2];
        for (int x = 0; x < 3 * bw; ++x)
            col[x] = Op::apply(Op::apply(r0[x], r1[x]), r2[x]);
        BYTE* d = out[j];
        for (int i = 0; i < bw; ++i)
            d[i] = Op::apply(Op::apply(col[3 * i], col[3 * i + 1]), col[3 * i + 2]);
    }
    // Of a block clipped to the image: the partial blocks of an image under 3 pixels across, which has
    // no complete block whose value could be repeated.
    auto clippedBlock = [&](int i, int j) {
        BYTE v = src[3 * j][3 * i];
        for (int y = 3 * j; y < std::min(3 * j + 3, h); ++y)
            for (int x = 3 * i; x < std::min(3 * i + 3, w); ++x)
                v = Op::apply(v, src[y][x]);
        return v;
    };
    if (w % 3)
        for (int j = 0; j < bh; ++j)
            out[j][bw] = bw > 0 ? out[j][bw - 1] : clippedBlock(bw, j);
    if (h % 3) {
        if (bh > 0) {
            std::copy(out[bh - 1], out[bh - 1] + dw, out[bh]);
        } else {
            for (int i = 0; i < dw; ++i)
                out[bh][i] = clippedBlock(i, bh);
        }
    }
}

inline bool inside(int v, int n) {
    return v >= 0 && v < n;
}

// The arm values of the paired filters along one axis: the pixels at p1 (distance d) and p2 (2d).
struct Arm {
    int lo, hi;
};

// The nine-fold bilinear expansion of one small image into big.
void expand9(CImage& smallImg, CImage& bigImg) {
    const int w = smallImg.GetWidth(), h = smallImg.GetHeight();
    const int bigW = bigImg.GetWidth(), bigH = bigImg.GetHeight();
    const int last = std::min(9 * (w - 1) + 4, bigW - 1);
    if (last < 5)
        return;
    RowTable<const BYTE> small(smallImg);
    RowTable<BYTE> big(bigImg);
    // Per big column: the small column on its left and the weight j of the one on its right.
    const int n = last - 5 + 1;
    std::vector<int> colIndex(static_cast<size_t>(n)), colWeight(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        colIndex[static_cast<size_t>(k)] = k / 9;
        colWeight[static_cast<size_t>(k)] = k % 9;
    }
    std::vector<int> vertical(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const BYTE* a = small[y];
        const BYTE* c = small[std::min(y + 1, h - 1)];
        for (int k = 0; k < 9; ++k) {
            const int by = 9 * y + 5 + k;
            if (by >= bigH)
                break;
            int* __restrict v = vertical.data();
            for (int x = 0; x < w; ++x)
                v[x] = (9 - k) * a[x] + k * c[x];
            BYTE* __restrict out = big[by] + 5;
            const int* __restrict xi = colIndex.data();
            const int* __restrict xj = colWeight.data();
            for (int i = 0; i < n; ++i)
                out[i] = static_cast<BYTE>((v[xi[i]] * (9 - xj[i]) + v[xi[i] + 1] * xj[i]) / 81);
        }
    }
}

} // namespace

void ReduceMax3(CImage& src, CImage& dst) {
    if (!hasPixels(src, 8))
        return;
    Source s(src, {&dst});
    reduce3<MaxOp>(s.get(), dst);
}

void ReduceMinMax3(CImage& src, CImage& minDst, CImage& maxDst) {
    if (!hasPixels(src, 8))
        return;
    Source s(src, {&minDst, &maxDst});
    reduce3<MinOp>(s.get(), minDst);
    reduce3<MaxOp>(s.get(), maxDst);
}

void ReduceMinMax3_Pair(CImage& minSrc, CImage& maxSrc, CImage& minDst, CImage& maxDst) {
    if (!hasPixels(minSrc, 8) || !hasPixels(maxSrc, 8) || !sameSize(minSrc, maxSrc))
        return;
    Source lo(minSrc, {&minDst, &maxDst}), hi(maxSrc, {&minDst, &maxDst});
    reduce3<MinOp>(lo.get(), minDst);
    reduce3<MaxOp>(hi.get(), maxDst);
}

void MaxCrossFilter(CImage& src, CImage& dst, int step) {
    if (!hasPixels(src, 8))
        return;
    Source s(src, {&dst});
    CImage& in = s.get();
    const int w = in.GetWidth(), h = in.GetHeight(), d = step;
    if (!dst.Reallocate(w, h, 8))
        return;
    RowTable<const BYTE> sr(in);
    RowTable<BYTE> out(dst);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = sr[y][x];
            auto vertical = [&](int y1, int y2) {
                return inside(y1, h) && inside(y2, h) ? std::max<int>(sr[y1][x], sr[y2][x]) : c;
            };
            auto horizontal = [&](int x1, int x2) {
                return inside(x1, w) && inside(x2, w) ? std::max<int>(sr[y][x1], sr[y][x2]) : c;
            };
            const int up = vertical(y - d, y - 2 * d), down = vertical(y + d, y + 2 * d);
            const int left = horizontal(x - d, x - 2 * d), right = horizontal(x + d, x + 2 * d);
            out[y][x] = static_cast<BYTE>(std::max({c, (left + right) / 2, (up + down) / 2}));
        }
}

void MinMaxCrossFilter(CImage& minSrc, CImage& maxSrc, CImage& minDst, CImage& maxDst, int step) {
    if (!hasPixels(minSrc, 8) || !hasPixels(maxSrc, 8) || !sameSize(minSrc, maxSrc))
        return;
    Source lo(minSrc, {&minDst, &maxDst}), hi(maxSrc, {&minDst, &maxDst});
    const int w = minSrc.GetWidth(), h = minSrc.GetHeight(), d = step;
    if (!minDst.Reallocate(w, h, 8) || !maxDst.Reallocate(w, h, 8))
        return;
    RowTable<const BYTE> mn(lo.get()), mx(hi.get());
    RowTable<BYTE> outMin(minDst), outMax(maxDst);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cmin = mn[y][x], cmax = mx[y][x];
            // Pixels (x1, y1) at distance d and (x2, y2) at 2d along one arm.
            auto arm = [&](int x1, int y1, int x2, int y2) {
                const bool near = inside(x1, w) && inside(y1, h);
                const bool far = inside(x2, w) && inside(y2, h);
                if (near && far)
                    return Arm{std::min<int>(mn[y1][x1], mn[y2][x2]), std::max<int>(mx[y1][x1], mx[y2][x2])};
                if (near)
                    return Arm{mn[y1][x1], mx[y1][x1]};
                return Arm{cmin, cmax};
            };
            const Arm up = arm(x, y - d, x, y - 2 * d), down = arm(x, y + d, x, y + 2 * d);
            const Arm left = arm(x - d, y, x - 2 * d, y), right = arm(x + d, y, x + 2 * d, y);
            outMax[y][x] =
                static_cast<BYTE>(std::max({cmax, (left.hi + right.hi) / 2, (up.hi + down.hi) / 2}));
            outMin[y][x] =
                static_cast<BYTE>(std::min({cmin, (left.lo + right.lo) / 2, (up.lo + down.lo) / 2}));
        }
}

void MinMaxArmFilter(CImage& minSrc, CImage& maxSrc, CImage& minDst, CImage& maxDst, int length) {
    if (!hasPixels(minSrc, 8) || !hasPixels(maxSrc, 8) || !sameSize(minSrc, maxSrc))
        return;
    Source lo(minSrc, {&minDst, &maxDst}), hi(maxSrc, {&minDst, &maxDst});
    const int w = minSrc.GetWidth(), h = minSrc.GetHeight(), r = length;
    if (!minDst.Reallocate(w, h, 8) || !maxDst.Reallocate(w, h, 8))
        return;
    RowTable<const BYTE> mn(lo.get()), mx(hi.get());
    RowTable<BYTE> outMin(minDst), outMax(maxDst);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cmin = mn[y][x], cmax = mx[y][x];
            // The arm from (x, y) in direction (dx, dy), r pixels, those outside the image skipped.
            auto arm = [&](int dx, int dy) {
                Arm a{cmin, cmax};
                for (int k = 1; k <= r; ++k) {
                    const int px = x + k * dx, py = y + k * dy;
                    if (!inside(px, w) || !inside(py, h))
                        break;
                    a.lo = std::min<int>(a.lo, mn[py][px]);
                    a.hi = std::max<int>(a.hi, mx[py][px]);
                }
                return a;
            };
            const Arm left = arm(-1, 0), right = arm(1, 0), up = arm(0, -1), down = arm(0, 1);
            outMax[y][x] =
                static_cast<BYTE>(std::max({cmax, (left.hi + right.hi) / 2, (up.hi + down.hi) / 2}));
            outMin[y][x] =
                static_cast<BYTE>(std::min({cmin, (left.lo + right.lo) / 2, (up.lo + down.lo) / 2}));
        }
}

void Expand9_Bilinear(CImage& small, CImage& big) {
    if (!hasPixels(small, 8) || !hasPixels(big, 8) || &small == &big)
        return;
    expand9(small, big);
}

void Expand9_Bilinear_MinMax(CImage& minSmall, CImage& maxSmall, CImage& minBig, CImage& maxBig) {
    Expand9_Bilinear(minSmall, minBig);
    Expand9_Bilinear(maxSmall, maxBig);
}

namespace {

// The bright envelope of a smoothed grey image: two maximum reductions, three maximum cross filters
// (steps 2, 1, 2) and the expansion into a fresh image of the image's size (0 where it does not reach).
CImage brightEnvelope(CImage& img) {
    CImage r1, r2, f1;
    ReduceMax3(img, r1);
    ReduceMax3(r1, r2);
    MaxCrossFilter(r2, f1, 2);
    MaxCrossFilter(f1, r2, 1);
    MaxCrossFilter(r2, f1, 2);
    CImage background(img.GetWidth(), img.GetHeight(), 8);
    Expand9_Bilinear(f1, background);
    return background;
}

// Every pixel becomes ink when below threshold(x, y) (an int, compared signed), else background.
template <typename Threshold> void thresholdPixels(CImage& img, Threshold&& threshold) {
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> rows(img);
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict p = rows[y];
        for (int x = 0; x < w; ++x)
            p[x] = static_cast<int>(p[x]) < threshold(x, y) ? kInk : kBackground;
    }
}

// The ink test of the integral mean over a run of pixels whose windows share one pixel count, in the
// integer type Int (32 bits where the products fit). Window sums are hi[i] - lo[i].
template <typename Int>
void thresholdRun(BYTE* __restrict px, const uint32_t* __restrict hi, const uint32_t* __restrict lo, int n,
                  int64_t count, int offset, int64_t factor, bool absolute) {
    const Int c = static_cast<Int>(count);
    if (absolute) {
        const Int bias = static_cast<Int>(offset) + 1;
        for (int i = 0; i < n; ++i) {
            const Int sum = static_cast<Int>(hi[i] - lo[i]);
            const bool ink = (static_cast<Int>(px[i]) + bias) * c <= sum;
            px[i] = static_cast<BYTE>(kBackground - ink * (kBackground - kInk));
        }
    } else {
        const Int f = static_cast<Int>(factor);
        for (int i = 0; i < n; ++i) {
            const Int sum = static_cast<Int>(hi[i] - lo[i]);
            const bool ink = 100 * (static_cast<Int>(px[i]) * c + 1) <= sum * f;
            px[i] = static_cast<BYTE>(kBackground - ink * (kBackground - kInk));
        }
    }
}

} // namespace

void OptimizeNewDynamic_Thresh(CImage& img) {
    if (!hasPixels(img, 8))
        return;
    g_Grad.DoGaussianSmooth(img);
    CImage background = brightEnvelope(img);
    RowTable<const BYTE> bg(background);
    thresholdPixels(img, [&](int x, int y) { return static_cast<int>(bg[y][x]) - 64; });
}

void OptimizeNewDynamic_Thresh_Band(CImage& band) {
    if (!hasPixels(band, 8))
        return;
    g_Grad.DoGaussianSmooth(band);
    CImage background = brightEnvelope(band);
    RowTable<const BYTE> bg(background);
    thresholdPixels(band, [&](int x, int y) {
        const int g = bg[y][x];
        return g - (g < 100 ? std::max(g / 2, 20) : 50);
    });
}

void OptimizeDynamic_Thresh_MinMax(CImage& img, bool wideArms) {
    if (!hasPixels(img, 8))
        return;
    g_Grad.DoGaussianSmooth(img);
    CImage q, p, r, s, t, u;
    ReduceMinMax3(img, q, p);
    ReduceMinMax3_Pair(q, p, r, s);
    if (wideArms) {
        MinMaxArmFilter(r, s, t, u, 4);
    } else {
        MinMaxCrossFilter(r, s, t, u, 1);
        MinMaxCrossFilter(t, u, r, s, 1);
        MinMaxCrossFilter(r, s, t, u, 1);
    }
    const int w = img.GetWidth(), h = img.GetHeight();
    CImage dark(w, h, 8), bright(w, h, 8);
    Expand9_Bilinear_MinMax(t, u, dark, bright);
    RowTable<const BYTE> lo(dark), hi(bright);
    thresholdPixels(img, [&](int x, int y) {
        const int v = hi[y][x], d = lo[y][x];
        return v - d > 100 ? (v + d) / 2 : v - 50;
    });
}

void OptimizeDynamic_Thresh_IntImg(CImage& img, int winX, int winY, int offset, bool smooth, bool /*unused*/,
                                   bool absolute, bool zones) {
    if (zones) {
        CImage work1, work2;
        fnQuindle_LocateMinimasZones_NewIntImg(img, work1, work2, winX, static_cast<float>(offset));
        return;
    }
    if (!hasPixels(img, 8))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    if (!absolute && (winX <= 0 || winY <= 0))
        return;
    if (smooth)
        g_Grad.DoGaussianSmooth(img);

    RowTable<BYTE> rows(img);
    const int winW = absolute ? winX : w / winX;
    const int winH = absolute ? winY : h / winY;
    const int hx = std::max(winW / 2, 0), hy = std::max(winH / 2, 0);
    // The tests without a division: with q = sum / count (truncated, sum >= 0, count > 0),
    // p < q - offset  <=>  (p + offset + 1) count <= sum, and with r = sum (100 - offset),
    // p count < r / 100 (truncated toward zero)  <=>  100 (p count + 1) <= r.
    const int64_t factor = 100 - static_cast<int64_t>(offset);
    auto isInk = [&](int p, int64_t sum, int64_t count) {
        return absolute ? (p + static_cast<int64_t>(offset) + 1) * count <= sum
                        : 100 * (p * count + 1) <= sum * factor;
    };
    // Column sums of rows y1 .. y2, entry x + 1 for column x and entry 0 the empty sum. Windows run
    // over columns max(x - hx, 1) .. min(x + hx, w - 1): column 0 and row 0 never take part, as in the
    // summed-area formula that reads the sums at x1 - 1 and y1 - 1. The sums slide down the image with
    // the window: each row enters once and leaves once, unsigned arithmetic modulo 2^32 giving the
    // differences of a summed-area table exactly, without one. A row leaving the window has been
    // thresholded already, so the rows are kept as they were in a ring until they leave.
    std::vector<uint32_t> colSums(static_cast<size_t>(w) + 1, 0);
    std::vector<uint32_t> columns(static_cast<size_t>(w), 0);
    // A row leaves at most hy + 1 rows after it was thresholded.
    const int ringRows = std::min(hy + 2, h);
    std::vector<BYTE> ring(static_cast<size_t>(ringRows) * w);
    auto kept = [&](int r) { return ring.data() + static_cast<size_t>(r % ringRows) * w; };
    int top = 1, bottom = 0; // rows top .. bottom are in the column sums
    const int innerFrom = hx + 1, innerTo = w - 1 - hx;
    const size_t width = static_cast<size_t>(w);
    for (int y = 0; y < h; ++y) {
        const int y1 = std::max(y - hy, 1), y2 = std::min(y + hy, h - 1);
        BYTE* __restrict p = rows[y];
        if (y2 < y1) {
            // A window without rows (an image one pixel high): no mean to compare with.
            std::fill(p, p + w, kBackground);
            continue;
        }
        // Rows entering lie at or below y and are as they were; rows leaving lie above y, in the ring.
        for (; bottom < y2; ++bottom)
            quindle::simd::slideColumnSums(columns.data(), rows[bottom + 1], nullptr, width);
        for (; top < y1; ++top)
            quindle::simd::slideColumnSums(columns.data(), nullptr, kept(top), width);
        uint32_t* __restrict d = colSums.data();
        quindle::simd::prefixSums32(columns.data(), d + 1, width);
        std::memcpy(kept(y), p, width);
        const int64_t rowsSummed = y2 - y1 + 1;
        // The number of pixels each window actually sums divides the sum.
        auto general = [&](int x) {
            const int x1 = std::max(x - hx, 1), x2 = std::min(x + hx, w - 1);
            const int64_t count = static_cast<int64_t>(x2 - x1 + 1) * rowsSummed;
            p[x] = count > 0 && isInk(p[x], static_cast<uint32_t>(d[x2 + 1] - d[x1]), count) ? kInk
                                                                                             : kBackground;
        };
        const int leftEnd = std::min(innerFrom, w);
        for (int x = 0; x < leftEnd; ++x)
            general(x);
        if (innerFrom <= innerTo) {
            const int64_t count = static_cast<int64_t>(2 * hx + 1) * rowsSummed;
            const uint32_t* __restrict hiSums = d + innerFrom + hx + 1;
            const uint32_t* __restrict loSums = d + innerFrom - hx;
            const int n = innerTo - innerFrom + 1;
            // In 32 bits where every product fits (sum <= 255 count), which lets the loop vectorise.
            const int64_t reach = absolute ? (256 + std::abs(static_cast<int64_t>(offset))) * count
                                           : 100 * (255 * count + 1) + 255 * count * std::abs(factor);
            if (reach < (int64_t(1) << 31))
                thresholdRun<int32_t>(p + innerFrom, hiSums, loSums, n, count, offset, factor, absolute);
            else
                thresholdRun<int64_t>(p + innerFrom, hiSums, loSums, n, count, offset, factor, absolute);
        }
        for (int x = std::max(innerTo + 1, leftEnd); x < w; ++x)
            general(x);
    }
}
