// Image maps of the contour store: the summed-area (integral) image and box means taken from it in four
// reads whatever the window, 8-, 16-bit and float conversions, the per-column ink-depth profile, and the
// level and edge maps that class every pixel by how far it lies below or above its local mean.
#include "CContours.h"

#include "CMat.h"
#include "ImageAccess.h"
#include "PrefixRows.h"
#include "imaging/edges/CGrad.h"

#include "CImage.h"
#include "GvkMisc.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// An image of the given depth covering at least w x h pixels.
bool covers(const CImage& img, int bits, int w, int h) {
    return hasPixels(img, bits) && img.GetWidth() >= w && img.GetHeight() >= h;
}

// The window of one axis for AvlImage, as exclusive-inclusive bounds (lo, hi] of the integral image:
// sums run over lo + 1 .. hi. lo is -1 only on an axis of one pixel, where the rule of the first row
// (lo 0, hi 1) would reach past the image; the caller reads -1 as the zero sum before the image.
struct Span {
    int lo, hi;
};
Span windowSpan(int i, int half, int n) {
    const int r = std::min({i, half, n - 1 - i});
    Span s{std::max(i - r - 1, 0), i + r};
    if (s.hi <= s.lo)
        s.hi = s.lo + 1;
    if (s.hi > n - 1)
        s = {-1, 0};
    return s;
}

// b[i] lies at least margin above a[i] while a 4-neighbour does not (the strides of the two images may
// differ, so each has its own).
inline bool borderPixel(const float* a, ptrdiff_t aStride, const float* b, ptrdiff_t bStride, int i,
                        float margin) {
    if (a[i] + margin > b[i])
        return false;
    return a[i + 1] + margin > b[i + 1] || a[i - 1] + margin > b[i - 1] ||
           a[i - aStride] + margin > b[i - bStride] || a[i + aStride] + margin > b[i + bStride];
}

// Signed element step from row y to row y + 1 (the rows are stored bottom-up, so it is negative).
template <typename T> ptrdiff_t rowStride(CImage& img) {
    return -static_cast<ptrdiff_t>(img.GetSpan() / static_cast<int>(sizeof(T)));
}

// Integral images of at least this many bytes (a page at 300 DPI; not a card) are written around the
// cache.
constexpr size_t kStreamedIntegralBytes = size_t{8} << 20;

} // namespace

void CContours::IntegralImage(CImage& src, CImage& integral) {
    if (!hasPixels(src, 8))
        return;
    // The caller may pass one image for both; the source rows must outlive the reallocation.
    CImage copy;
    CImage* source = &src;
    if (&src == &integral) {
        copy = src;
        source = &copy;
    }
    const int w = source->GetWidth(), h = source->GetHeight();
    // Every sum is written: the memory needs no fill first (32-bit rows have no padding).
    if (!quindle::imaging::reallocateForOverwrite(integral, w, h, 32))
        return;
    RowTable<const BYTE> in(*source);
    RowTable<uint32_t> out(integral);
    const size_t n = static_cast<size_t>(w);
    if (static_cast<size_t>(h) * n * sizeof(uint32_t) < kStreamedIntegralBytes) {
        for (int y = 0; y < h; ++y)
            quindle::simd::integralRow(in[y], y ? out[y - 1] : nullptr, out[y], n);
        return;
    }
    // Larger than the cache: the running row stays in a buffer of its own and the image is written
    // around the cache (the same sums, in the same order).
    // Rows go in pairs where the two destinations share their alignment (a width that is a multiple of 4).
    std::vector<uint32_t> running(n);
    const bool pairs = n % 4 == 0;
    int y = 0;
    for (; pairs && y + 1 < h; y += 2)
        quindle::simd::integralTwoRowsStreamed(in[y], in[y + 1], running.data(), out[y], out[y + 1], n,
                                               y == 0);
    for (; y < h; ++y)
        quindle::simd::integralRowStreamed(in[y], running.data(), out[y], n, y == 0);
    quindle::simd::flushStreams();
}

void CContours::AvlImage(CImage& integral, CImage& mean, int size) {
    if (!hasPixels(integral, 32))
        return;
    CImage copy;
    CImage* source = &integral;
    if (&integral == &mean) {
        copy = integral;
        source = &copy;
    }
    const int w = source->GetWidth(), h = source->GetHeight();
    if (!mean.Reallocate(w, h, 32))
        return;
    const int half = std::max(size >> 1, 0);

    // Column bounds shifted by one, so that the zero entry d[0] stands for the sum before column 0.
    std::vector<int> lo(static_cast<size_t>(w)), hi(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        const Span s = windowSpan(x, half, w);
        lo[static_cast<size_t>(x)] = s.lo + 1;
        hi[static_cast<size_t>(x)] = s.hi + 1;
    }
    // Columns whose window is the full square: lo = x - half, hi = x + half + 1 after the shift.
    const int innerFrom = half + 1, innerTo = w - 1 - half;

    RowTable<const uint32_t> in(*source);
    RowTable<float> out(mean);
    std::vector<uint32_t> colSums(static_cast<size_t>(w) + 1, 0);
    uint32_t* __restrict d = colSums.data();
    const int* __restrict loP = lo.data();
    const int* __restrict hiP = hi.data();
    for (int y = 0; y < h; ++y) {
        const Span rowSpan = windowSpan(y, half, h);
        const uint32_t* __restrict bottom = in[rowSpan.hi];
        // Column sums of rows lo + 1 .. hi up to each column (wrapping arithmetic keeps the differences
        // exact while a window's sum fits in 32 bits).
        if (rowSpan.lo >= 0) {
            const uint32_t* __restrict top = in[rowSpan.lo];
            for (int x = 0; x < w; ++x)
                d[x + 1] = bottom[x] - top[x];
        } else {
            for (int x = 0; x < w; ++x)
                d[x + 1] = bottom[x];
        }
        const int rowCount = rowSpan.hi - rowSpan.lo;
        float* __restrict m = out[y];
        auto general = [&](int x) {
            const uint32_t sum = d[hiP[x]] - d[loP[x]];
            m[x] = static_cast<float>(sum) / static_cast<float>((hiP[x] - loP[x]) * rowCount);
        };
        const int leftEnd = std::min(innerFrom, w);
        for (int x = 0; x < leftEnd; ++x)
            general(x);
        if (innerFrom <= innerTo) {
            const float area = static_cast<float>((2 * half + 1) * rowCount);
            for (int x = innerFrom; x <= innerTo; ++x)
                m[x] = static_cast<float>(d[x + half + 1] - d[x - half]) / area;
        }
        for (int x = std::max(innerTo + 1, leftEnd); x < w; ++x)
            general(x);
    }
}

void CContours::WORD2floatImg(CImage& src, CImage& dst) {
    CImage copy;
    CImage* source = &src;
    if (&src == &dst) {
        copy = src;
        source = &copy;
    }
    const int w = source->GetWidth(), h = source->GetHeight();
    if (!dst.Reallocate(w, h, 32))
        return;
    RowTable<float> out(dst);
    if (hasPixels(*source, 8)) {
        RowTable<const BYTE> in(*source);
        for (int y = 0; y < h; ++y) {
            const BYTE* __restrict s = in[y];
            float* __restrict d = out[y];
            for (int x = 0; x < w; ++x)
                d[x] = static_cast<float>(s[x]);
        }
    } else if (hasPixels(*source, 16)) {
        RowTable<const uint16_t> in(*source);
        for (int y = 0; y < h; ++y) {
            const uint16_t* __restrict s = in[y];
            float* __restrict d = out[y];
            for (int x = 0; x < w; ++x)
                d[x] = static_cast<float>(s[x]);
        }
    }
}

void CContours::float2ByteImg(CImage& src, CImage& dst) {
    CImage copy;
    CImage* source = &src;
    if (&src == &dst) {
        copy = src;
        source = &copy;
    }
    const int w = source->GetWidth(), h = source->GetHeight();
    if (!dst.Reallocate(w, h, 8))
        return;
    if (!hasPixels(*source, 32))
        return;
    RowTable<const float> in(*source);
    RowTable<BYTE> out(dst);
    for (int y = 0; y < h; ++y) {
        const float* __restrict s = in[y];
        BYTE* __restrict d = out[y];
        for (int x = 0; x < w; ++x) {
            // A float beyond the int range (or NaN) has no defined conversion; it gives the low byte of
            // the processor's "integer indefinite" 0x80000000, that is 0.
            const float f = s[x];
            const int v = (f > -2147483648.0f && f < 2147483648.0f) ? static_cast<int>(f) : 0;
            d[x] = static_cast<BYTE>(v & 0xFF);
        }
    }
}

void CContours::Av2Real_Dif_Map(CImage& real, CImage& average, float* profile, int radius) {
    if (!profile || !hasPixels(real, 32))
        return;
    const int w = real.GetWidth(), h = real.GetHeight();
    std::fill(profile, profile + w, 0.0f);
    if (!covers(average, 32, w, h))
        return;
    // An image narrower than one bin has no bins: the profile stays 0.
    const int bins = w / 16;
    if (bins == 0)
        return;
    radius = std::max(radius, 0);

    std::vector<double> sums(static_cast<size_t>(bins), 0.0);
    std::vector<int> counts(static_cast<size_t>(bins), 0);
    RowTable<const float> re(real), av(average);
    const int binnedWidth = 16 * bins;
    for (int y = 10; y <= h - 11; ++y) {
        const float* __restrict r = re[y];
        const float* __restrict a = av[y];
        for (int b = 0; b < bins; ++b) {
            double s = 0.0;
            int c = 0;
            for (int x = 16 * b; x < 16 * b + 16; ++x) {
                const float d = a[x] - r[x];
                if (d > 0.0f) {
                    s += d;
                    ++c;
                }
            }
            sums[static_cast<size_t>(b)] += s;
            counts[static_cast<size_t>(b)] += c;
        }
    }

    std::vector<float> pooled(static_cast<size_t>(bins), 0.0f);
    for (int b = 0; b < bins; ++b) {
        double total = 0.0;
        long long number = 0;
        for (int k = std::max(b - radius, 0); k <= std::min(b + radius, bins - 1); ++k) {
            total += sums[static_cast<size_t>(k)];
            number += counts[static_cast<size_t>(k)];
        }
        pooled[static_cast<size_t>(b)] =
            number ? static_cast<float>(total / static_cast<double>(number)) : 0.0f;
    }
    for (int x = 0; x < binnedWidth; ++x)
        profile[x] = pooled[static_cast<size_t>(x / 16)];
    for (int x = binnedWidth; x < w; ++x)
        profile[x] = pooled[static_cast<size_t>(bins - 1)];
    CMat mat;
    mat.SmoothInPlace(profile, w, 15);
}

bool CContours::IsEdgePix(float* a, float* b, int stride, int index, float margin) {
    return borderPixel(a, stride, b, stride, index, margin);
}

void CContours::CreateEdgesMap(CImage& real, CImage& average, CImage& map, CImage& magnitude,
                               CImage& direction, float m1, float m2, float m3) {
    if (!hasPixels(map, 8))
        return;
    const int w = map.GetWidth(), h = map.GetHeight();
    if (!covers(real, 32, w, h) || !covers(average, 32, w, h) || !covers(magnitude, 16, w, h) ||
        !covers(direction, 8, w, h))
        return;
    g_Grad.InitGradTables(CGrad::kKey3x3, 16);
    const uint16_t* magTable = g_Grad.m_pMagTable;
    const BYTE* dirTable = g_Grad.m_pDirTable;

    RowTable<const float> re(real), av(average);
    RowTable<BYTE> mp(map), dir(direction);
    RowTable<uint16_t> mag(magnitude);
    const ptrdiff_t reStride = rowStride<float>(real), avStride = rowStride<float>(average);
    const float margins[3] = {m1, m2, m3};
    auto component = [](float g) {
        return std::clamp(gvkmisc::round(g * 4.0f + 256.0f), 0, CGrad::kTableSide - 1);
    };
    for (int y = 2; y <= h - 3; ++y) {
        const float* r = re[y];
        const float* a = av[y];
        BYTE* m = mp[y];
        for (int x = 2; x <= w - 3; ++x) {
            if (m[x] < 16)
                m[x] = 16;
            int bits = 0;
            for (int k = 0; k < 3; ++k)
                if (borderPixel(a, avStride, r, reStride, x, margins[k]))
                    bits |= 1 << k;
            if (!bits)
                continue;
            const float gx = r[x + 1] - r[x - 1];
            const float gy = re[y + 1][x] - re[y - 1][x];
            const int index = component(gy) * CGrad::kTableSide + component(gx);
            const uint16_t g = magTable[index];
            mag[y][x] = g;
            if (g >= 10)
                dir[y][x] = dirTable[index];
            m[x] = static_cast<BYTE>(bits);
        }
    }
}

void CContours::CreateLowLevelsMap(CImage& real, CImage& average, CImage& map, float t1, float t2, float t3) {
    if (!hasPixels(map, 8))
        return;
    const int w = map.GetWidth(), h = map.GetHeight();
    if (!covers(real, 32, w, h) || !covers(average, 32, w, h))
        return;
    RowTable<const float> re(real), av(average);
    RowTable<BYTE> mp(map);
    for (int y = 0; y < h; ++y) {
        const float* __restrict r = re[y];
        const float* __restrict a = av[y];
        BYTE* __restrict m = mp[y];
        for (int x = 0; x < w; ++x) {
            const float v = r[x], mean = a[x];
            m[x] = v < mean + t3 ? 64 : v < mean + t2 ? 128 : v < mean + t1 ? 192 : 255;
        }
    }
}

void CContours::CreateLowLevelsMap_ByGrad(CImage& real, CImage& average, CImage& gradient, CImage& map,
                                          float t) {
    if (!hasPixels(map, 8))
        return;
    const int w = map.GetWidth(), h = map.GetHeight();
    if (!covers(real, 32, w, h) || !covers(average, 32, w, h) || !covers(gradient, 16, w, h))
        return;
    RowTable<const float> re(real), av(average);
    RowTable<const uint16_t> gr(gradient);
    RowTable<BYTE> mp(map);
    for (int y = 0; y < h; ++y) {
        const float* __restrict r = re[y];
        const float* __restrict a = av[y];
        const uint16_t* __restrict g = gr[y];
        BYTE* __restrict m = mp[y];
        for (int x = 0; x < w; ++x)
            m[x] = r[x] < t + a[x] - static_cast<float>(g[x] >> 1) ? 10 : 240;
    }
}

void CContours::CreateHighLowLevelsMap(CImage& real, CImage& average, CImage& map, float t1, float t2,
                                       float t3) {
    if (!hasPixels(map, 8))
        return;
    const int w = map.GetWidth(), h = map.GetHeight();
    if (!covers(real, 32, w, h) || !covers(average, 32, w, h))
        return;
    RowTable<const float> re(real), av(average);
    RowTable<BYTE> mp(map);
    for (int y = 0; y < h; ++y) {
        const float* __restrict r = re[y];
        const float* __restrict a = av[y];
        BYTE* __restrict m = mp[y];
        for (int x = 0; x < w; ++x) {
            const float v = r[x], mean = a[x];
            m[x] = v > mean - t3 ? 192 : v > mean - t2 ? 128 : v > mean - t1 ? 64 : 0;
        }
    }
}
