// Radial lens warp by inverse mapping: a table of source-to-target radius ratios over the squared
// normalised radius, then one bilinear sample per target pixel.
#include "WarpRadial.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Table entries over r^2 of the target; the corners of the image lie at r^2 = 2. With linear
// interpolation between entries the ratio is off by less than 1e-6 for |k| up to 1, far below a pixel.
constexpr int kTableSize = 4096;
constexpr double kTableRange = 2.0;

struct RadialModel {
    double k1, k2, k3;
    double moved(double s) const { // |p| after the model, for |p| = s
        const double s2 = s * s;
        return s * (1.0 + s2 * (k1 + s2 * (k2 + s2 * k3)));
    }
    double slope(double s) const {
        const double s2 = s * s;
        return 1.0 + s2 * (3.0 * k1 + s2 * (5.0 * k2 + s2 * 7.0 * k3));
    }
};

// The rising branch of the model ends where its slope first drops to 0; sEnd is that radius (or the
// end of the search when it goes on), tEnd the radius it moves to.
void risingBranch(const RadialModel& m, double& sEnd, double& tEnd) {
    const double sReach = 4.0 * std::sqrt(kTableRange) * 1.001;
    sEnd = 0;
    for (int i = 1; i <= 4000; ++i) {
        const double s = sReach * i / 4000.0;
        if (m.slope(s) <= 0)
            break;
        sEnd = s;
    }
    tEnd = m.moved(sEnd);
}

// s / t for the radius s of the rising branch that the model moves onto t, by bisection; -1 where the
// branch does not reach t.
double exactRatio(const RadialModel& m, double t, double sEnd, double tEnd) {
    if (t <= 0)
        return 1.0;
    if (!(t <= tEnd))
        return -1.0;
    double lo = 0, hi = sEnd;
    for (int it = 0; it < 60; ++it) {
        const double mid = 0.5 * (lo + hi);
        (m.moved(mid) < t ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi) / t;
}

// ratio[i] = s / t at t = sqrt(i * step).
std::vector<float> ratioTable(const RadialModel& m, double step, double sEnd, double tEnd) {
    std::vector<float> ratio(kTableSize + 1);
    for (int i = 0; i <= kTableSize; ++i)
        ratio[i] = static_cast<float>(exactRatio(m, std::sqrt(i * step), sEnd, tEnd));
    return ratio;
}

// Bilinear weights in 1/32 pixel, as OpenCV's remap keeps them; a weight index runs to 32 so that the
// last column and row are reached from their left and upper neighbours.
constexpr int kFracBits = 5;
constexpr int kFrac = 1 << kFracBits;
constexpr int kFracSteps = kFrac + 1;

struct WeightTable {
    int16_t w[kFracSteps * kFracSteps][4];
    WeightTable() {
        for (int ay = 0; ay <= kFrac; ++ay)
            for (int ax = 0; ax <= kFrac; ++ax) {
                int16_t* t = w[ay * kFracSteps + ax];
                t[0] = static_cast<int16_t>((kFrac - ax) * (kFrac - ay));
                t[1] = static_cast<int16_t>(ax * (kFrac - ay));
                t[2] = static_cast<int16_t>((kFrac - ax) * ay);
                t[3] = static_cast<int16_t>(ax * ay);
            }
    }
};

const WeightTable& weights() {
    static const WeightTable table;
    return table;
}

// The ratio as a polynomial in x = r^2 - 1 over the target's r^2 range [0, 2], made from Chebyshev
// nodes of the exact inverse; used when it matches the table within kPolyTolerance everywhere, which
// lets the per-pixel ratio be computed without table look-ups.
constexpr double kPolyTolerance = 1e-6;
constexpr int kMaxDegree = 12;

struct RatioPolynomial {
    int degree = -1; // -1: no polynomial fits
    float c[kMaxDegree + 1] = {};
};

RatioPolynomial fitRatio(const RadialModel& m, const std::vector<float>& table, double step, double sEnd,
                         double tEnd) {
    RatioPolynomial best;
    for (float r : table)
        if (r < 0)
            return best;
    for (int degree : {4, 6, 8, 10, 12}) {
        const int n = degree + 1;
        double f[kMaxDegree + 1], cheb[kMaxDegree + 1] = {};
        for (int j = 0; j < n; ++j) {
            const double x = std::cos(M_PI * (j + 0.5) / n);
            f[j] = exactRatio(m, std::sqrt(x + 1.0), sEnd, tEnd);
        }
        for (int k = 0; k < n; ++k) {
            double s = 0;
            for (int j = 0; j < n; ++j)
                s += f[j] * std::cos(M_PI * k * (j + 0.5) / n);
            cheb[k] = 2.0 * s / n;
        }
        cheb[0] *= 0.5;
        // Chebyshev series to powers of x: T0 = 1, T1 = x, Tk+1 = 2 x Tk - Tk-1.
        double power[kMaxDegree + 1] = {}, tPrev[kMaxDegree + 1] = {}, tCur[kMaxDegree + 1] = {};
        tPrev[0] = 1;
        tCur[1] = 1;
        power[0] = cheb[0];
        for (int k = 1; k < n; ++k) {
            for (int i = 0; i <= k; ++i)
                power[i] += cheb[k] * tCur[i];
            double tNext[kMaxDegree + 2] = {};
            for (int i = 0; i <= k; ++i) {
                tNext[i + 1] += 2 * tCur[i];
                tNext[i] -= tPrev[i];
            }
            std::copy(tCur, tCur + kMaxDegree + 1, tPrev);
            std::copy(tNext, tNext + kMaxDegree + 1, tCur);
        }
        RatioPolynomial p;
        p.degree = degree;
        for (int i = 0; i <= degree; ++i)
            p.c[i] = static_cast<float>(power[i]);
        double worst = 0;
        for (size_t i = 0; i < table.size(); ++i) {
            const float x = static_cast<float>(i * step - 1.0);
            float v = p.c[degree];
            for (int k = degree - 1; k >= 0; --k)
                v = v * x + p.c[k];
            worst = std::max(worst, std::fabs(static_cast<double>(v) - table[i]));
        }
        if (worst < kPolyTolerance)
            return p;
    }
    return best;
}

// r[x] = the polynomial at u2[x] + v2 - 1, the coefficients held in registers across the row.
template <int D>
void evaluateRow(const RatioPolynomial& poly, const float* __restrict u2, float v2, float* __restrict r,
                 int w) {
    float c[D + 1];
    std::copy(poly.c, poly.c + D + 1, c);
    for (int x = 0; x < w; ++x) {
        const float q = u2[x] + v2 - 1.0f;
        float v = c[D];
        for (int k = D - 1; k >= 0; --k)
            v = v * q + c[k];
        r[x] = v;
    }
}

template <int C>
void warp(const CImage& src, CImage& dst, const std::vector<float>& table, const RatioPolynomial& poly,
          float invStep) {
    const int w = src.GetWidth(), h = src.GetHeight();
    const int span = src.GetSpan();
    const BYTE* base = src.GetBits(); // the bottom row; image row y lies (h - 1 - y) spans above it
    const quindle::imaging::RowTable<BYTE> out(dst);
    const int cxi = w / 2, cyi = h / 2;
    const float sx = 2.0f / w, sy = 2.0f / h;
    const float maxX = static_cast<float>(w - 1), maxY = static_cast<float>(h - 1);
    const float lastPos = static_cast<float>(kTableSize) - 1e-3f;
    const WeightTable& wt = weights();
    std::vector<float> u2(w), ratio(w);
    std::vector<int32_t> offset(w), weightIndex(w);
    for (int x = 0; x < w; ++x) {
        const float u = static_cast<float>(x - cxi) * sx;
        u2[x] = u * u;
    }
    for (int y = 0; y < h; ++y) {
        const float dy = static_cast<float>(y - cyi);
        const float v2 = (dy * sy) * (dy * sy);
        float* __restrict r = ratio.data();
        if (poly.degree >= 0) {
            switch (poly.degree) {
            case 4:
                evaluateRow<4>(poly, u2.data(), v2, r, w);
                break;
            case 6:
                evaluateRow<6>(poly, u2.data(), v2, r, w);
                break;
            case 8:
                evaluateRow<8>(poly, u2.data(), v2, r, w);
                break;
            case 10:
                evaluateRow<10>(poly, u2.data(), v2, r, w);
                break;
            default:
                evaluateRow<kMaxDegree>(poly, u2.data(), v2, r, w);
                break;
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const float pos = std::min((u2[x] + v2) * invStep, lastPos);
                const int i = static_cast<int>(pos);
                const float r0 = table[i], r1 = table[i + 1];
                r[x] = r0 < 0 || r1 < 0 ? -1.0f : r0 + (pos - i) * (r1 - r0);
            }
        }
        int32_t* __restrict off = offset.data();
        int32_t* __restrict wi = weightIndex.data();
        for (int x = 0; x < w; ++x) {
            const float xs = cxi + static_cast<float>(x - cxi) * r[x], ys = cyi + dy * r[x];
            const bool inside = (r[x] >= 0) & (xs >= 0) & (ys >= 0) & (xs <= maxX) & (ys <= maxY);
            const int X = static_cast<int>(std::clamp(xs, 0.0f, maxX) * kFrac + 0.5f);
            const int Y = static_cast<int>(std::clamp(ys, 0.0f, maxY) * kFrac + 0.5f);
            const int x0 = std::min(X >> kFracBits, w - 2), y0 = std::min(Y >> kFracBits, h - 2);
            off[x] = inside ? (h - 1 - y0) * span + x0 * C : -1;
            wi[x] = (Y - y0 * kFrac) * kFracSteps + (X - x0 * kFrac);
        }
        BYTE* __restrict d = out[y];
        for (int x = 0; x < w; ++x) {
            BYTE* p = d + x * C;
            if (off[x] < 0) {
                for (int c = 0; c < C; ++c)
                    p[c] = 0;
                continue;
            }
            const BYTE* a = base + off[x];
            const BYTE* b = a - span; // the row below in the image
            const int16_t* t = wt.w[wi[x]];
            for (int c = 0; c < C; ++c)
                p[c] = static_cast<BYTE>(
                    (a[c] * t[0] + a[c + C] * t[1] + b[c] * t[2] + b[c + C] * t[3] + kFrac * kFrac / 2) >>
                    (2 * kFracBits));
        }
    }
}

// Images of one row or column: the nearest source pixel, no interpolation across the missing axis.
void warpLine(const CImage& src, CImage& dst, const std::vector<float>& table, float invStep, int channels) {
    const int w = src.GetWidth(), h = src.GetHeight();
    const int cxi = w / 2, cyi = h / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x - cxi) * 2.0f / w, v = (y - cyi) * 2.0f / h;
            const float pos = std::min((u * u + v * v) * invStep, static_cast<float>(kTableSize) - 1e-3f);
            const int i = static_cast<int>(pos);
            const float r =
                table[i] < 0 || table[i + 1] < 0 ? -1.0f : table[i] + (pos - i) * (table[i + 1] - table[i]);
            const int xs = static_cast<int>(std::lround(cxi + (x - cxi) * r));
            const int ys = static_cast<int>(std::lround(cyi + (y - cyi) * r));
            BYTE* p = dst.GetPtrXY(x, y);
            const bool inside = r >= 0 && xs >= 0 && ys >= 0 && xs < w && ys < h;
            for (int c = 0; c < channels; ++c)
                p[c] = inside ? src.GetPtrXY(xs, ys)[c] : 0;
        }
}

} // namespace

bool WarpRadial(float* coefficients, const CImage& source, CImage& target) {
    if (!coefficients)
        return false;
    const int bits = source.GetBitCount();
    const int channels = bits == 8 ? 1 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
    if (!channels || source.GetWidth() <= 0 || source.GetHeight() <= 0 || !source.GetBits())
        return false;
    const RadialModel model{coefficients[0], coefficients[1], coefficients[2]};
    if (!std::isfinite(model.k1) || !std::isfinite(model.k2) || !std::isfinite(model.k3))
        return false;
    const double step = kTableRange / kTableSize;
    double sEnd = 0, tEnd = 0;
    risingBranch(model, sEnd, tEnd);
    const std::vector<float> ratio = ratioTable(model, step, sEnd, tEnd);
    const RatioPolynomial poly = fitRatio(model, ratio, step, sEnd, tEnd);
    // The source is read whole while the target is written, so an aliased target works on a copy.
    const CImage copy = &source == &target ? source : CImage();
    const CImage& src = &source == &target ? copy : source;
    if (&source != &target) {
        target.Reallocate(src.GetWidth(), src.GetHeight(), bits);
        quindle::imaging::carryPaletteAndResolution(src, target);
    }
    const float invStep = static_cast<float>(1.0 / step);
    if (src.GetWidth() < 2 || src.GetHeight() < 2) {
        warpLine(src, target, ratio, invStep, channels);
        return true;
    }
    switch (channels) {
    case 1:
        warp<1>(src, target, ratio, poly, invStep);
        break;
    case 3:
        warp<3>(src, target, ratio, poly, invStep);
        break;
    default:
        warp<4>(src, target, ratio, poly, invStep);
        break;
    }
    return true;
}
