// Line fits of CMat: least-squares lines and their errors, consensus means, the weighted histogram mode
// and the robust slope and intercept estimates built on it. Single precision, sums in index order.
//
// The point lists are read through const references: the operations change nothing in them, so the
// caller's vectors stay untouched without the copy that passing them by value would cost.
#include "CMat.h"

#include "numeric/CMat_Internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Every robust estimate of this file uses the mode with these bin rules.
constexpr int kModeMaxBins = 50;
constexpr int kModeBinArray = 256;

float meanOf(const float* v, int n) {
    if (n <= 0)
        return 0.0f;
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s += v[i];
    return s / static_cast<float>(n);
}

// Weight of a difference in the slope modes: long differences count in proportion to their length.
inline float slopeWeight(float dx) {
    return dx < 50 ? 1.0f : dx / 50;
}

float dominantSlope(const float* dx, const float* dy, int n) {
    std::vector<float> values, weights;
    values.reserve(n);
    weights.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (std::fabs(dx[i]) > 1) {
            values.push_back(dy[i] / dx[i]);
            weights.push_back(slopeWeight(dx[i]));
        }
    }
    return quindle::detail::weightedHistMode(values.data(), weights.data(), static_cast<int>(values.size()),
                                             kModeMaxBins, 0.0f);
}

// Differences of all pairs i < j of the first n points, appended to dx and dy.
void appendPairDifferences(const CVector<float>& x, const CVector<float>& y, std::vector<float>& dx,
                           std::vector<float>& dy) {
    const int n = std::min(x.count, y.count);
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            dx.push_back(x[j] - x[i]);
            dy.push_back(y[j] - y[i]);
        }
    }
}

// The greatest (or least) intercept y - slope*x of the selected points, the search starting from
// start, and the list of those intercepts.
template <class Keep>
float extremeIntercept(const CVector<float>& x, const CVector<float>& y, float slope, bool greatest,
                       float start, Keep keep, std::vector<float>& b) {
    const int n = std::min(x.count, y.count);
    float extreme = start;
    for (int i = 0; i < n; ++i) {
        if (!keep(i))
            continue;
        const float bi = y[i] - slope * x[i];
        b.push_back(bi);
        if (greatest ? bi > extreme : bi < extreme)
            extreme = bi;
    }
    return extreme;
}

float unitWeightMode(const std::vector<float>& b) {
    const std::vector<float> ones(b.size(), 1.0f);
    return quindle::detail::weightedHistMode(b.data(), ones.data(), static_cast<int>(b.size()), kModeMaxBins,
                                             0.0f);
}

void interceptAndMode(const CVector<float>& x, const CVector<float>& y, float slope, bool greatest,
                      float* extreme, float* intercept) {
    const int n = std::min(x.count, y.count);
    if (n == 0) {
        *extreme = 0.0f;
        *intercept = 0.0f;
        return;
    }
    std::vector<float> b;
    b.reserve(n);
    const float start = n == 1 ? y[0] : (greatest ? -100000.0f : 100000.0f);
    *extreme = extremeIntercept(
        x, y, slope, greatest, start, [](int) { return true; }, b);
    *intercept = n >= 5 ? unitWeightMode(b) : *extreme;
}

void interceptAndModeMasked(const CVector<float>& x, const CVector<float>& y, const int* mask, float slope,
                            bool greatest, float* extreme, float* intercept) {
    std::vector<float> b;
    const float found = extremeIntercept(
        x, y, slope, greatest, greatest ? -100000.0f : 100000.0f, [mask](int i) { return mask[i] != 0; }, b);
    if (b.empty()) {
        *intercept = *extreme;
        return;
    }
    *extreme = found;
    *intercept = b.size() >= 4 ? unitWeightMode(b) : found;
}

} // namespace

namespace quindle::detail {

float weightedHistMode(const float* v, const float* w, int n, int maxBins, float binWidth) {
    float lo = 100000.0f, hi = -100000.0f;
    for (int i = 0; i < n; ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    const float range = hi - lo;
    if (static_cast<double>(range) < 0.05)
        return meanOf(v, n);

    int bins = n < 51 ? n >> 3 : n >> 2;
    bins = std::max(bins, 13);
    if (bins >= maxBins)
        bins = maxBins - 1;
    // The bin arrays hold 256 bins; a maxBins outside 2 .. 257 is clamped into them.
    bins = std::clamp(bins, 1, kModeBinArray);
    float width = range / static_cast<float>(bins);
    if (width > 0.02f && maxBins < 250 && n >= 1001) {
        bins = std::clamp(n >> 3, 13, 250);
        width = range / static_cast<float>(bins);
    }
    if (binWidth > 0 && width > binWidth) {
        bins = static_cast<int>(std::min(std::ceil(range / binWidth), 250.0f));
        bins = std::max(bins, 1);
        width = range / static_cast<float>(bins);
    }

    float weight[kModeBinArray] = {}, sum[kModeBinArray] = {};
    for (int i = 0; i < n; ++i) {
        const float pos = (v[i] - lo) / width;
        // Limited before the conversion, so no value (not even a NaN) indexes outside the bins.
        int k = 0;
        if (pos >= static_cast<float>(bins - 1))
            k = bins - 1;
        else if (pos > 0.0f)
            k = static_cast<int>(pos);
        weight[k] += w[i];
        sum[k] += v[i] * w[i];
    }
    int best = 5; // the documented bin when no weight is positive
    float bestWeight = 0.0f;
    for (int k = 0; k < bins; ++k) {
        if (weight[k] > bestWeight) {
            bestWeight = weight[k];
            best = k;
        }
    }
    return sum[best] / weight[best];
}

float dominantSlopeSlack(const float* dx, const float* dy, int n) {
    std::vector<float> values, weights;
    values.reserve(n);
    weights.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (dx[i] > 1) {
            values.push_back(dy[i] > 0 ? (dy[i] - 1) / (dx[i] - 1) : (dy[i] + 1) / (dx[i] - 1));
            weights.push_back(slopeWeight(dx[i]));
        }
    }
    return weightedHistMode(values.data(), weights.data(), static_cast<int>(values.size()), kModeMaxBins,
                            0.0f);
}

} // namespace quindle::detail

namespace {

template <class T>
void linearRegression(const CVector<T>& x, const CVector<T>& y, float* slope, float* intercept, int n) {
    *slope = 0.0f;
    *intercept = 0.0f;
    if (y.count == 0)
        return;
    if (n < 1)
        n = x.count;
    *intercept = static_cast<float>(y[0]);
    if (x.count != y.count)
        return;
    n = std::min(n, x.count); // never past the points there are
    float sx = 0.0f, sy = 0.0f, sxx = 0.0f, sxy = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float xi = static_cast<float>(x[i]), yi = static_cast<float>(y[i]);
        sx += xi;
        sy += yi;
        sxx += xi * xi;
        sxy += xi * yi;
    }
    const float count = static_cast<float>(n);
    const float den = count * sxx - sx * sx;
    if (std::fabs(den) > 1e-10) {
        *slope = (count * sxy - sy * sx) / den;
        *intercept = (sy - *slope * sx) / count;
    }
}

// Mean squared residual; alongX measures x - (slope*y + intercept) instead of along y.
template <class T>
float fitError(const CVector<T>& x, const CVector<T>& y, float slope, float intercept, float* maxSq,
               bool alongX) {
    if (x.count != y.count)
        return 10000.0f;
    const int n = x.count;
    *maxSq = 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float xi = static_cast<float>(x[i]), yi = static_cast<float>(y[i]);
        const float e = alongX ? (yi * slope + intercept) - xi : (xi * slope + intercept) - yi;
        const float e2 = e * e;
        if (e2 > *maxSq)
            *maxSq = e2;
        sum += e2;
    }
    return sum / static_cast<float>(n);
}

} // namespace

void CMat::LinearRegression(const CVector<float>& x, const CVector<float>& y, float* slope, float* intercept,
                            int n) {
    linearRegression(x, y, slope, intercept, n);
}

void CMat::LinearRegressionInt(const CVector<int>& x, const CVector<int>& y, float* slope, float* intercept,
                               int n) {
    linearRegression(x, y, slope, intercept, n);
}

float CMat::FitErrorInt(const CVector<int>& x, const CVector<int>& y, float slope, float intercept,
                        float* maxSq) {
    return fitError(x, y, slope, intercept, maxSq, false);
}

float CMat::FitError(const CVector<float>& x, const CVector<float>& y, float slope, float intercept,
                     float* maxSq) {
    bool alongX = false;
    if (x.count == y.count && x.count > 0) {
        const float spanX = x[x.count - 1] - x[0], spanY = y[y.count - 1] - y[0];
        alongX = !(std::fabs(spanX) > std::fabs(spanY));
    }
    return fitError(x, y, slope, intercept, maxSq, alongX);
}

float CMat::Mean(const CVector<float>& v) {
    return meanOf(v.GetData(), v.count);
}

float CMat::ConsensusMean(const CVector<float>& v, float factor) {
    const int n = v.count;
    const float thr = 2 * static_cast<float>(n);
    std::vector<float> kept;
    for (int i = 0; i < n; ++i) {
        int far = 0;
        for (int j = 0; j < n; ++j)
            if (j != i && std::fabs(v[j] - v[i]) * factor > thr)
                ++far;
        if (far <= n / 2)
            kept.push_back(v[i]);
    }
    return meanOf(kept.data(), static_cast<int>(kept.size()));
}

float CMat::ConsensusMeanRelative(const CVector<float>& v, float tolerance, int* kept) {
    const int n = v.count;
    std::vector<float> keptValues;
    auto pass = [&](float t) {
        keptValues.clear();
        for (int i = 0; i < n; ++i) {
            int far = 0;
            for (int j = 0; j < n; ++j)
                if (j != i && std::fabs((v[j] - v[i]) * 2 / (v[i] + v[j])) > t)
                    ++far;
            if (far <= n / 2)
                keptValues.push_back(v[i]);
        }
    };
    pass(tolerance);
    if (keptValues.size() < 2)
        pass(2 * tolerance);
    *kept = static_cast<int>(keptValues.size());
    if (*kept > 1)
        return meanOf(keptValues.data(), *kept);
    return meanOf(v.GetData(), n);
}

void CMat::WeightedHistMode(const CVector<float>& v, const CVector<float>& w, float* result, int maxBins,
                            float binWidth) {
    // The values and weights go together; a weight list shorter than the values limits both.
    const int n = std::min(v.count, w.count);
    *result = quindle::detail::weightedHistMode(v.GetData(), w.GetData(), n, maxBins, binWidth);
}

void CMat::DominantRatio(const CVector<float>& a, const CVector<float>& b, float* result) {
    *result = 0.0f;
    if (a.count == 0 || b.count == 0 || a.count != b.count)
        return;
    std::vector<float> values;
    for (int i = 0; i < a.count; ++i)
        if (a[i] != 0)
            values.push_back(b[i] / a[i]);
    *result = unitWeightMode(values);
}

void CMat::DominantSlope(const CVector<float>& dx, const CVector<float>& dy, float* result) {
    *result = 0.0f;
    if (dx.count == 0 || dy.count == 0 || dx.count != dy.count)
        return;
    *result = dominantSlope(dx.GetData(), dy.GetData(), dx.count);
}

void CMat::DominantSlopeSlack(const CVector<float>& dx, const CVector<float>& dy, float* result) {
    *result = 0.0f;
    if (dx.count == 0 || dy.count == 0 || dx.count != dy.count)
        return;
    *result = quindle::detail::dominantSlopeSlack(dx.GetData(), dy.GetData(), dx.count);
}

void CMat::PairwiseSlope(const CVector<float>& x, const CVector<float>& y, float* slope) {
    std::vector<float> dx, dy;
    appendPairDifferences(x, y, dx, dy);
    *slope = dominantSlope(dx.data(), dy.data(), static_cast<int>(dx.size()));
}

void CMat::PairwiseSlopeTwoSets(const CVector<float>& x1, const CVector<float>& y1, const CVector<float>& x2,
                                const CVector<float>& y2, float* slope) {
    std::vector<float> dx, dy;
    appendPairDifferences(x1, y1, dx, dy);
    appendPairDifferences(x2, y2, dx, dy);
    *slope = dominantSlope(dx.data(), dy.data(), static_cast<int>(dx.size()));
}

void CMat::RobustLineFit(const CVector<float>& x, const CVector<float>& y, float* slope, float* intercept) {
    const int n = std::min(x.count, y.count);
    const int step = std::clamp(n / 3, 1, 3);
    const int h = n / 2;
    std::vector<float> dx, dy;
    for (int i = 0; i < h; i += step) {
        for (int j = i + h; j < n; j += step) {
            dx.push_back(x[j] - x[i]);
            dy.push_back(y[j] - y[i]);
        }
    }
    *slope = dominantSlope(dx.data(), dy.data(), static_cast<int>(dx.size()));
    *intercept = 0.0f;
    if (n == 0)
        return;
    const float s = *slope;
    float meanR = 0.0f;
    for (int i = 0; i < n; ++i)
        meanR += y[i] - s * x[i];
    meanR /= static_cast<float>(n);

    // Residual bands one unit wide around the mean residual; bin 32 spans (-1, 1).
    int count[64] = {};
    float sum[64] = {};
    for (int i = 0; i < n; ++i) {
        const float r = y[i] - s * x[i];
        const float off = r - meanR;
        if (!(std::fabs(off) < 32.0f))
            continue;
        const int k = static_cast<int>(off);
        count[k + 32] += 1;
        sum[k + 32] += r;
    }
    int m = -1, best = 0;
    for (int k = 0; k < 64; ++k) {
        if (count[k] > best) {
            best = count[k];
            m = k;
        }
    }
    if (m >= 1 && m <= 62)
        *intercept =
            (sum[m - 1] + sum[m] + sum[m + 1]) / static_cast<float>(count[m - 1] + count[m] + count[m + 1]);
}

void CMat::InterceptMaxAndMode(const CVector<float>& x, const CVector<float>& y, float slope,
                               float* maxIntercept, float* intercept) {
    interceptAndMode(x, y, slope, true, maxIntercept, intercept);
}

void CMat::InterceptMinAndMode(const CVector<float>& x, const CVector<float>& y, float slope,
                               float* minIntercept, float* intercept) {
    interceptAndMode(x, y, slope, false, minIntercept, intercept);
}

void CMat::InterceptMinAndModeMasked(const CVector<float>& x, const CVector<float>& y, const int* mask,
                                     float slope, float* minIntercept, float* intercept) {
    interceptAndModeMasked(x, y, mask, slope, false, minIntercept, intercept);
}

void CMat::InterceptMaxAndModeMasked(const CVector<float>& x, const CVector<float>& y, const int* mask,
                                     float slope, float* maxIntercept, float* intercept) {
    interceptAndModeMasked(x, y, mask, slope, true, maxIntercept, intercept);
}
