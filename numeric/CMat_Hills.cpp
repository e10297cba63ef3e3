// Histogram hills of CMat: hills of a caller's histogram with flank widths, slopes and masses; three
// finders on the 64-bin grey histogram of an image rectangle; and the grey threshold read from a hill.
#include "CMat.h"

#include "numeric/CMat_Internal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kBins = 64;
// Zero bins on each side of a padded 64-bin histogram, enough for the seven-bin hill tests.
constexpr int kPad = 8;
// Records the extremum scan can write for 64 samples (two per examined sample).
constexpr int kMaxExtrema = 2 * kBins;

// The 16 smallest values offered, as the noise estimate of a histogram. The slot replaced is always
// the current largest (the first of equal ones).
template <class T> class NoiseSlots {
public:
    explicit NoiseSlots(T start) { std::fill(m_slots, m_slots + 16, start); }
    void offer(T v) {
        if (!(v < m_slots[m_largest]))
            return;
        m_slots[m_largest] = v;
        m_largest = 0;
        for (int i = 1; i < 16; ++i)
            if (m_slots[i] > m_slots[m_largest])
                m_largest = i;
    }
    template <class Sum> Sum sum() const {
        Sum s = 0;
        for (T v : m_slots)
            s += v;
        return s;
    }

private:
    T m_slots[16];
    int m_largest = 0;
};

// Counts the 64-bin histogram (grey g in bin g >> 2) of the rectangle clipped to the image. False for
// a missing rectangle or an image that is not 8-bit; area is the clipped rectangle's pixel count.
bool imageHistogram64(CImage& image, const CRect* rect, int64_t hist[kBins], int& area) {
    std::fill(hist, hist + kBins, 0);
    area = 0;
    if (!rect || image.GetBitCount() != 8)
        return false;
    const int left = std::max<int>(rect->left, 0), right = std::min<int>(rect->right, image.GetWidth());
    const int top = std::max<int>(rect->top, 0), bottom = std::min<int>(rect->bottom, image.GetHeight());
    if (left >= right || top >= bottom)
        return true;
    area = (bottom - top) * (right - left);
    // Four interleaved tables break the store-to-load chain of runs of equal pixels (paper is mostly
    // one grey). A table counts at most a quarter of the pixels, which fits 32 bits.
    uint32_t grey[4][256] = {};
    const int width = right - left;
    for (int y = top; y < bottom; ++y) {
        const BYTE* __restrict row = image.GetPtrXY(0, y, nullptr, false) + left;
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            ++grey[0][row[x]];
            ++grey[1][row[x + 1]];
            ++grey[2][row[x + 2]];
            ++grey[3][row[x + 3]];
        }
        for (; x < width; ++x)
            ++grey[0][row[x]];
    }
    for (int g = 0; g < 256; ++g)
        hist[g >> 2] += int64_t(grey[0][g]) + grey[1][g] + grey[2][g] + grey[3][g];
    return true;
}

// Three passes of the width-5 float moving average over the 64 bins, into s[kPad .. kPad+63] of a
// padded array whose margins stay 0.
void smoothThreeTimes(const int64_t hist[kBins], float* padded) {
    CMat mat;
    float a[kBins], b[kBins];
    for (int k = 0; k < kBins; ++k)
        a[k] = static_cast<float>(hist[k]);
    mat.SmoothFloat(a, b, kBins, 5);
    mat.SmoothFloat(b, a, kBins, 5);
    std::fill(padded, padded + kBins + 2 * kPad, 0.0f);
    mat.SmoothFloat(a, padded + kPad, kBins, 5);
}

// One side of a hill's widening walk: takes bins while they stay non-zero, below the peak, and not
// three in a row below the half level. Returns the number of bins taken and adds them to sum.
template <class T, class Sum> int widen(const T* s, int from, int to, int step, T half, T peak, Sum& sum) {
    int below = 0, taken = 0;
    for (int c = from; step < 0 ? c >= to : c <= to; c += step) {
        const T v = s[c];
        if (v == 0)
            break;
        if (v < half) {
            if (++below > 2)
                break;
        } else {
            below = 0;
        }
        if (v >= peak)
            break;
        sum += v;
        ++taken;
    }
    return taken;
}

} // namespace

int CMat::FindHistHills(const int* hist, int n, HIST_HILL* out, int maxHills, int* bestIndex,
                        int* bestValue) {
    if (n < 1)
        return 0;
    NoiseSlots<int> slots(10000000);
    for (int i = 0; i < n; ++i)
        if (hist[i] >= 5)
            slots.offer(hist[i]);
    const int64_t noise = (slots.sum<int64_t>() + 8) >> 4;

    int stored = 0;
    int i = 0;
    while (i < n) {
        const int v = hist[i];
        if (v <= noise) {
            ++i;
            continue;
        }
        bool higher = false, lowerLeft = false, lowerRight = false;
        for (int d = 1; d <= 7 && !higher; ++d) {
            const int l = hist[std::max(i - d, 0)], r = hist[std::min(i + d, n - 1)];
            higher = l > v || r > v;
            lowerLeft = lowerLeft || l < v;
            lowerRight = lowerRight || r < v;
        }
        if (higher || !lowerLeft || !lowerRight) {
            ++i;
            continue;
        }
        if (stored < maxHills) {
            out[stored].height = v;
            out[stored].position = i;
            ++stored;
        }
        i += 9;
    }

    int64_t total = 0;
    for (int k = 0; k < n; ++k)
        total += hist[k];
    // Percentages in 64 bits: a page at 600 DPI holds more than 2^31 / 100 pixels.
    auto percent = [total](int64_t part) { return total != 0 ? static_cast<int>(part * 100 / total) : 0; };

    for (int k = 0; k < stored; ++k) {
        HIST_HILL& hill = out[k];
        const int p = hill.position;
        const int v = hist[p];
        const int half = v / 2;
        if (v > *bestValue) {
            *bestValue = v;
            *bestIndex = k;
        }
        int j = p - 1;
        int64_t sumL = half;
        while (j > 0 && hist[j] >= half)
            sumL += hist[j--];
        hill.leftWidth = p - j;
        hill.leftMass = percent(sumL);
        int best = 1;
        hill.risePosition = j;
        for (int m = std::max(j - 10, 1); m <= p - 1; ++m) {
            if (hist[m + 1] - hist[m - 1] > best) {
                best = hist[m + 1] - hist[m - 1];
                hill.risePosition = m;
            }
        }
        hill.leftSlope = half / best;

        int u = p + 1;
        int64_t sumR = half;
        while (u < n - 1 && hist[u] >= half)
            sumR += hist[u++];
        hill.rightWidth = u - p;
        hill.rightMass = percent(sumR);
        best = 1;
        hill.fallPosition = u;
        for (int m = p + 1; m < std::min(u + 10, n - 1); ++m) {
            if (hist[m - 1] - hist[m + 1] > best) {
                best = hist[m - 1] - hist[m + 1];
                hill.fallPosition = m;
            }
        }
        hill.rightSlope = half / best;
        hill.mass = hill.leftMass + hill.rightMass;
    }
    return stored;
}

int CMat::FindImageHistHills(CImage& image, const CRect* rect, HIST_HILL* out, int maxHills) {
    int64_t h[kBins];
    int area;
    if (!imageHistogram64(image, rect, h, area))
        return 0;
    // 1-2-4-2-1 smoothing with the weights renormalised at the ends; bin 63 is cleared.
    int64_t padded[kBins + 2 * kPad] = {};
    int64_t* s = padded + kPad;
    s[0] = (4 * h[0] + 2 * h[1] + h[2]) / 7;
    s[1] = (2 * h[0] + 4 * h[1] + 2 * h[2] + h[3]) / 9;
    for (int k = 2; k <= 60; ++k)
        s[k] = (h[k - 2] + 2 * h[k - 1] + 4 * h[k] + 2 * h[k + 1] + h[k + 2]) / 10;
    s[61] = (2 * h[60] + 4 * h[61] + 2 * h[62] + h[63]) / 9;
    s[62] = (4 * h[62] + 2 * h[63]) / 7;
    s[63] = 0;

    NoiseSlots<int64_t> slots(area);
    int stored = 0;
    for (int b = 0; b < kBins - 1; ++b) {
        const int64_t v = s[b];
        if (v == 0)
            continue;
        slots.offer(v);
        bool higher = false, lowerLeft = false, lowerRight = false;
        for (int d = 1; d <= 7 && !higher; ++d) {
            higher = s[b - d] > v || s[b + d] > v;
            lowerLeft = lowerLeft || s[b - d] < v;
            lowerRight = lowerRight || s[b + d] < v;
        }
        if (!higher && lowerLeft && lowerRight && stored < maxHills) {
            out[stored].height = static_cast<int>(v);
            out[stored].position = 4 * b;
            out[stored].area = area;
            ++stored;
        }
    }
    const int64_t noise = slots.sum<int64_t>() >> 4;

    for (int k = 0; k < stored; ++k) {
        const int b = out[k].position >> 2;
        const int64_t peak = s[b];
        const int64_t half = (peak + noise) / 2;
        int64_t sum = peak;
        // The left walk may take the previous hill's bin; the right walk stops before the next one's.
        const int leftEnd = k > 0 ? out[k - 1].position >> 2 : 0;
        const int rightEnd = k + 1 < stored ? (out[k + 1].position >> 2) - 1 : kBins - 1;
        const int left = widen<int64_t>(s, b - 1, leftEnd, -1, half, peak, sum);
        const int right = widen<int64_t>(s, b + 1, rightEnd, 1, half, peak, sum);
        out[k].leftWidth = 4 * (1 + left);
        out[k].rightWidth = 4 * (1 + right);
        out[k].mass = static_cast<int>(sum);
    }
    return stored;
}

int CMat::FindImageHistHillsSmooth(CImage& image, const CRect* rect, HIST_HILL* out, int maxHills) {
    int64_t h[kBins];
    int area;
    if (!imageHistogram64(image, rect, h, area))
        return 0;
    float padded[kBins + 2 * kPad];
    smoothThreeTimes(h, padded);
    const float* s = padded + kPad;

    NoiseSlots<float> slots(static_cast<float>(area));
    int stored = 0;
    for (int b = 0; b < kBins - 1; ++b) {
        const float v = s[b];
        if (v == 0.0f)
            continue;
        slots.offer(v);
        bool hill = true;
        for (int d = 1; d <= 3 && hill; ++d)
            hill = !(s[b - d] > v) && !(s[b + d] > v);
        for (int d = 4; d <= 7 && hill; ++d)
            hill = s[b - d] < v && s[b + d] < v;
        if (hill && stored < maxHills) {
            out[stored].height = static_cast<int>(v + 0.5f);
            out[stored].position = 4 * b;
            out[stored].area = area;
            ++stored;
        }
    }
    const float noise = slots.sum<float>() * 0.0625f;

    for (int k = 0; k < stored; ++k) {
        const int b = out[k].position >> 2;
        const float peak = s[b];
        const float half = (peak + noise) * 0.5f;
        float sum = peak;
        const int left = widen<float>(s, b - 1, 0, -1, half, peak, sum);
        const int right = widen<float>(s, b + 1, kBins - 2, 1, half, peak, sum);
        out[k].leftWidth = 4 * (1 + left);
        out[k].rightWidth = 4 * (1 + right);
        out[k].mass = static_cast<int>(sum);
    }
    return stored;
}

int CMat::FindImageHistHillsByDerivative(CImage& image, const CRect* rect, HIST_HILL* out, int maxHills,
                                         int radius) {
    using quindle::detail::findExtrema;
    using quindle::detail::Outside;
    int64_t h[kBins];
    int area;
    if (!imageHistogram64(image, rect, h, area))
        return 0;
    float padded[kBins + 2 * kPad];
    smoothThreeTimes(h, padded);
    const float* s = padded + kPad;

    float all = 0.0f;
    for (int k = 0; k < kBins; ++k)
        all += s[k];
    const float total = s[0] + s[63] + all; // the end bins count twice
    if (!(total > 0.0f))
        return 0; // an empty rectangle has no hills
    float d[kBins];
    for (int k = 0; k < kBins; ++k)
        d[k] = s[k + 1] - s[k - 1];

    // The scans see zeros beyond both ends of each profile, however wide the radius.
    EXTREMUM_INFO dEx[kMaxExtrema], sEx[kMaxExtrema];
    const int nD = findExtrema<Outside::kZero>(d, kBins, dEx, radius);
    const int nS = findExtrema<Outside::kZero>(s, kBins, sEx, radius);

    auto percentOf = [s, total](int from, int to) {
        float sum = 0.0f;
        for (int k = from; k <= to; ++k)
            sum += s[k];
        return static_cast<int>(sum * 100 / total);
    };
    auto setPeak = [&](HIST_HILL& hill, int c) {
        hill.height = static_cast<int>(s[c] + 0.5f);
        hill.position = 4 * c;
        hill.area = area;
    };

    int stored = 0;
    int sel = -1; // rise-and-fall pair of dEx enclosing the first hill
    for (int e = 0; e < nS && stored < maxHills; ++e) {
        if (sEx[e].type != 1)
            continue;
        const int b = sEx[e].position;
        HIST_HILL& hill = out[stored];
        hill.height = sEx[e].value;
        hill.position = 4 * b;
        hill.leftWidth = 4;
        hill.rightWidth = 4;
        hill.area = area;
        hill.mass = static_cast<int>((s[b - 1] + s[b] + s[b + 1]) * 100 / total);
        int hillSel = -1;
        for (int j = 0; j + 1 < nD; ++j) {
            if (dEx[j].type == 1 && dEx[j + 1].type == 2 && dEx[j].position <= b &&
                b <= dEx[j + 1].position) {
                const int l = dEx[j].position, r = dEx[j + 1].position;
                hill.leftWidth = (b - l) * 4 + 4;
                hill.rightWidth = (r - b) * 4 + 4;
                hill.mass = percentOf(l, r);
                hillSel = j;
            }
        }
        if (stored == 0)
            sel = hillSel;
        ++stored;
    }

    // A lone hill is paired with a second population where the derivative or the tails show one. The
    // caller's array must hold two records for that, so it is skipped when maxHills is below 2.
    if (stored != 1 || maxHills < 2)
        return stored;
    const int j = sel;
    if (j + 2 < nD && dEx[j + 2].type == 2) {
        // A second fall right of the hill.
        const int r1 = dEx[j + 1].position, r2 = dEx[j + 2].position;
        const int c = (r1 + 3 * r2) >> 2;
        setPeak(out[1], c);
        out[1].leftWidth = (c - r1) * 4;
        out[1].rightWidth = (r2 - c) * 4;
        out[1].mass = percentOf(r1, r2);
        return 2;
    }
    if (j >= 1 && dEx[j - 1].type == 1) {
        // A second rise left of the hill.
        out[1] = out[0];
        const int l0 = dEx[j - 1].position, l1 = dEx[j].position;
        const int c = (3 * l0 + l1) >> 2;
        setPeak(out[0], c);
        out[0].leftWidth = (c - l0) * 4;
        out[0].rightWidth = (l1 - c) * 4;
        out[0].mass = percentOf(l0, l1);
        return 2;
    }
    if (j >= 2 && dEx[j - 1].type == 2) {
        int k = j - 2;
        while (k >= 0 && dEx[k].type != 1)
            --k;
        if (k < 0)
            return 1;
        out[1] = out[0];
        const int l = dEx[k].position, r = dEx[j - 1].position;
        const int c = (l + r) >> 1;
        setPeak(out[0], c);
        out[0].leftWidth = (c - l) * 4;
        out[0].rightWidth = (r - c) * 4;
        out[0].mass = percentOf(l, r);
        return 2;
    }
    // The 5 % tails: a second hill at the far tail when the histogram spreads over more than half the
    // grey range.
    const float limit = static_cast<float>(0.05 * total);
    int hi = kBins - 1, lo = 0;
    float run = 0.0f;
    for (hi = kBins - 1; hi > 0; --hi) {
        run += s[hi];
        if (run > limit)
            break;
    }
    run = 0.0f;
    for (lo = 0; lo < kBins - 1; ++lo) {
        run += s[lo];
        if (run > limit)
            break;
    }
    if (hi - lo <= 32)
        return 1;
    const int p = out[0].position;
    if (std::abs(p - 4 * lo) < std::abs(p - 4 * hi)) {
        setPeak(out[1], hi);
        out[1].leftWidth = 4;
        out[1].rightWidth = 4;
        out[1].mass = 0; // a tail hill has no mass of its own
    } else {
        out[1] = out[0];
        setPeak(out[0], lo);
        out[0].leftWidth = 4;
        out[0].rightWidth = 4;
    }
    return 2;
}

int CMat::ThresholdFromHills(const HIST_HILL* hills, int n, int inverted, int factor, int* confidence) {
    if (n <= 0)
        return 255;
    int s;
    if (n == 1) {
        s = 0;
    } else if (n == 2) {
        s = inverted ? 0 : 1;
    } else if (!inverted) {
        s = n - 1;
        if (hills[n - 1].mass < hills[n - 2].mass && hills[n - 2].position > 128 &&
            hills[n - 1].height < hills[n - 2].height)
            s = n - 2;
    } else {
        s = (hills[1].mass > hills[0].mass && hills[1].position < 128 && hills[1].height > hills[0].height)
                ? 1
                : 0;
    }
    const HIST_HILL& hill = hills[s];
    if (inverted)
        return 255 - ((hill.rightWidth * factor) >> 7) - hill.position;
    *confidence = 10;
    const float m = static_cast<float>(hill.mass) / 100;
    if (hill.leftWidth + hill.rightWidth < 20 && m > 0.25) {
        const int c = 10 - static_cast<int>((static_cast<double>(m) - 0.25) * 80);
        *confidence = std::max(c, -10);
    }
    return hill.position - ((hill.leftWidth * factor) >> 7);
}
