// Profile operations of CMat: median, moving-window averages and sums, narrow-dip filling and the
// phase search of a periodic pattern. Float sums run in single precision, left to right, as callers
// tune their thresholds on these exact results.
#include "CMat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Mean (or sum) over the samples within h of each position, clipped to the profile: the rule for a
// window that does not fit the profile.
template <class T, class Acc, bool kDivide> void clippedWindow(const T* in, T* out, int n, int h) {
    for (int i = 0; i < n; ++i) {
        const int from = std::max(0, i - h), to = std::min(n - 1, i + h);
        Acc s = 0;
        for (int j = from; j <= to; ++j)
            s += in[j];
        if constexpr (kDivide)
            out[i] = static_cast<T>(s / static_cast<Acc>(to - from + 1));
        else
            out[i] = static_cast<T>(s);
    }
}

} // namespace

int CMat::MedianInt(int* a, int n) {
    if (n < 1)
        return 0;
    // Any ascending sort leaves the same integers in the same places.
    std::sort(a, a + n);
    if (n & 1)
        return a[n / 2];
    return static_cast<int>((static_cast<int64_t>(a[n / 2 - 1]) + a[n / 2]) >> 1);
}

void CMat::SmoothPadded(const float* in, float* out, int n, int window, int borderMode, float fill) {
    if (n < 1 || window < 1)
        return;
    const int h = window / 2;
    std::vector<float> padded(static_cast<size_t>(n) + 2 * h, 0.0f);
    float* p = padded.data();
    std::copy(in, in + n, p + h);
    // Each step may read pad values written by the earlier ones (a window wider than the profile).
    for (int k = 0; k < h; ++k) {
        switch (borderMode) {
        case 0:
            if (fill != 0.0f)
                p[k] = p[n + h + k] = fill;
            break;
        case 1:
            p[h - 1 - k] = p[h + k];
            p[n + h + k] = p[n + h - 1 - k];
            break;
        case 2:
            p[k] = p[h];
            p[n + h + k] = p[n + h - 1];
            break;
        case 3:
            p[h - 1 - k] = p[n + h - 1 - k];
            p[n + h + k] = p[h + k];
            break;
        default:
            break;
        }
    }
    const float w = static_cast<float>(window);
    float s = 0.0f;
    for (int j = 0; j < window; ++j)
        s += p[j];
    out[0] = s / w;
    for (int i = 1; i < n; ++i) {
        s = (s - p[i - 1]) + p[i - 1 + window];
        out[i] = s / w;
    }
}

void CMat::SmoothInt(const int* in, int* out, int n, int window) {
    if (n < 1 || window < 1)
        return;
    const int h = window / 2;
    if (window >= n) {
        clippedWindow<int, int64_t, true>(in, out, n, h);
        return;
    }
    // Left border: the first h+i+1 samples. The sum grows by one sample per step.
    int64_t s = 0;
    for (int j = 0; j < h; ++j)
        s += in[j];
    for (int i = 0; i < h; ++i) {
        s += in[h + i];
        out[i] = static_cast<int>(s / (h + i + 1));
    }
    // Right border: the last h+1+k samples.
    s = 0;
    for (int j = n - h; j < n; ++j)
        s += in[j];
    for (int k = 0; k < h; ++k) {
        s += in[n - 1 - h - k];
        out[n - 1 - k] = static_cast<int>(s / (h + 1 + k));
    }
    s = 0;
    for (int j = 0; j < window; ++j)
        s += in[j];
    int next = window;
    for (int i = h; i < n - h; ++i) {
        out[i] = static_cast<int>(s / window);
        if (next < n) {
            s += in[next] - static_cast<int64_t>(in[next - window]);
            ++next;
        }
    }
}

void CMat::SmoothFloat(const float* in, float* out, int n, int window) {
    if (n < 1 || window < 1)
        return;
    const int h = window / 2;
    if (window > n) {
        clippedWindow<float, float, true>(in, out, n, h);
        return;
    }
    // Left border: the first h+i samples, a running sum from the left (the same order as summing each
    // prefix afresh).
    float s = 0.0f;
    for (int j = 0; j < h - 1; ++j)
        s += in[j];
    for (int i = 0; i < h; ++i) {
        s += in[h + i - 1];
        out[i] = s / static_cast<float>(h + i);
    }
    // Right border: the last h+1+k samples, each summed from its first sample on.
    for (int k = 0; k < h; ++k) {
        float r = 0.0f;
        for (int j = n - 1 - h - k; j < n; ++j)
            r += in[j];
        out[n - 1 - k] = r / static_cast<float>(h + 1 + k);
    }
    s = 0.0f;
    for (int j = 0; j < window; ++j)
        s += in[j];
    const float w = static_cast<float>(window);
    int next = window;
    for (int i = h; i < n - h; ++i) {
        out[i] = s / w;
        if (next < n) {
            s = (s - in[next - window]) + in[next];
            ++next;
        }
    }
}

void CMat::SmoothInPlace(float* a, int n, int window) {
    if (window < 1)
        return;
    const int h = window / 2;
    const int width = 2 * h + 1;
    if (n < width)
        return;
    std::vector<float> t(static_cast<size_t>(n));
    float s = 0.0f;
    for (int j = 0; j < h; ++j)
        s += a[j];
    int c = h;
    for (int j = h; j <= 2 * h; ++j) {
        s += a[j];
        ++c;
        t[j - h] = s / static_cast<float>(c);
    }
    const float inv = 1.0f / static_cast<float>(width);
    for (int j = width; j < n; ++j) {
        s = (s + a[j]) - a[j - width];
        t[j - h] = s * inv;
    }
    c = 2 * h;
    for (int k = n - h; k < n; ++k, --c) {
        s = s - a[k - h - 1];
        t[k] = s / static_cast<float>(c);
    }
    std::copy(t.begin(), t.end(), a);
}

int CMat::FillNarrowDips(int* a, int n, int w) {
    if (n < 1)
        return 0;
    int64_t sum = 0;
    if (w < 0 || n <= 2 * w) {
        for (int i = 0; i < n; ++i)
            sum += a[i];
        return static_cast<int>(sum);
    }
    for (int i = 0; i < w; ++i)
        sum += a[i];
    for (int i = n - w; i < n; ++i)
        sum += a[i];
    for (int i = w; i < n - w; ++i) {
        // The left maximum sees the values already filled.
        int left = a[i - w], right = a[i];
        for (int j = i - w + 1; j <= i; ++j)
            left = std::max(left, a[j]);
        for (int j = i + 1; j <= i + w; ++j)
            right = std::max(right, a[j]);
        if (a[i] < (left >> 1) && a[i] < (right >> 1))
            a[i] = static_cast<int>((static_cast<int64_t>(left) + right) >> 1);
        sum += a[i];
    }
    return static_cast<int>(sum);
}

void CMat::RunningSumInt(const int* in, int* out, int n, int window) {
    if (n < 1 || window < 1)
        return;
    const int h = window / 2;
    if (window > n) {
        clippedWindow<int, int64_t, false>(in, out, n, h);
        return;
    }
    // Left border: the first h+i samples.
    int64_t s = 0;
    for (int j = 0; j < h - 1; ++j)
        s += in[j];
    for (int i = 0; i < h; ++i) {
        s += in[h + i - 1];
        out[i] = static_cast<int>(s);
    }
    s = 0;
    for (int j = n - h; j < n; ++j)
        s += in[j];
    for (int k = 0; k < h; ++k) {
        s += in[n - 1 - h - k];
        out[n - 1 - k] = static_cast<int>(s);
    }
    s = 0;
    for (int j = 0; j < window; ++j)
        s += in[j];
    int next = window;
    for (int i = h; i < n - h; ++i) {
        out[i] = static_cast<int>(s);
        if (next < n) {
            s += in[next] - static_cast<int64_t>(in[next - window]);
            ++next;
        }
    }
}

float CMat::FindPeriodPhase(const unsigned char* line, int n, float period) {
    const float half = period * 0.5f;
    int best = -1;
    float runStart = -1.0f;
    float result = 0.0f;
    if (!(period > 0.0f) || !std::isfinite(period))
        return result;
    for (float phase = 0.0f; phase < period; phase += 0.35f) {
        bool level = phase > half;
        float next = level ? phase - half : phase;
        int count = 0;
        for (int i = 0; i < n; ++i) {
            // The edge pixel is next + 0.5 truncated, compared in double so that no edge beyond the int
            // range is converted.
            if (i >= std::trunc(static_cast<double>(next) + 0.5)) {
                level = !level;
                next += half;
                if (level) {
                    count +=
                        (i > 0 && line[i - 1] > 128) + (line[i] > 128) + (i < n - 1 && line[i + 1] > 128);
                }
            }
        }
        if (count == best) {
            if (runStart < 0.0f)
                runStart = phase;
            result = (phase + runStart) * 0.5f;
        } else if (count > best) {
            runStart = phase;
            result = phase;
            best = count;
        } else {
            runStart = -1.0f;
        }
        // A period beyond float resolution would never advance the phase.
        if (phase + 0.35f == phase)
            break;
    }
    return result;
}
