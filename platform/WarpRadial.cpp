// Radial lens warp by inverse mapping: a table of source-to-target radius ratios over the squared
// normalised radius, then one bilinear sample per target pixel.
#include "WarpRadial.h"

#include "CImagePixels.h"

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

// ratio[i] = s / t where the model moves radius s onto t = sqrt(i * step); negative where no radius of
// the rising branch (from 0 to where the model's slope first drops to 0) reaches t.
std::vector<float> ratioTable(const RadialModel& m, double step) {
    const double tMax = std::sqrt(kTableRange) * 1.001;
    // The rising branch ends where the slope first drops to 0 (none within reach: the branch goes on).
    double sEnd = 0;
    const double sReach = 4.0 * tMax;
    for (int i = 1; i <= 4000; ++i) {
        const double s = sReach * i / 4000.0;
        if (m.slope(s) <= 0)
            break;
        sEnd = s;
    }
    const double tEnd = m.moved(sEnd);
    std::vector<float> ratio(kTableSize + 1);
    ratio[0] = 1.0f;
    for (int i = 1; i <= kTableSize; ++i) {
        const double t = std::sqrt(i * step);
        if (!(t <= tEnd)) {
            ratio[i] = -1.0f;
            continue;
        }
        double lo = 0, hi = sEnd;
        for (int it = 0; it < 60; ++it) {
            const double mid = 0.5 * (lo + hi);
            (m.moved(mid) < t ? lo : hi) = mid;
        }
        ratio[i] = static_cast<float>(0.5 * (lo + hi) / t);
    }
    return ratio;
}

template <int C> void warp(const CImage& src, CImage& dst, const std::vector<float>& ratio, float invStep) {
    const int w = src.GetWidth(), h = src.GetHeight();
    const cimage::ConstRows in(src);
    const cimage::Rows out(dst);
    const int cxi = w / 2, cyi = h / 2;
    const float sx = 2.0f / w, sy = 2.0f / h;
    const float maxX = static_cast<float>(w - 1), maxY = static_cast<float>(h - 1);
    const float* table = ratio.data();
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict d = out.row(y);
        const float dy = static_cast<float>(y - cyi);
        const float v2 = (dy * sy) * (dy * sy);
        for (int x = 0; x < w; ++x) {
            const float dx = static_cast<float>(x - cxi);
            const float u = dx * sx;
            float pos = (u * u + v2) * invStep;
            pos = std::min(pos, static_cast<float>(kTableSize) - 1e-3f);
            const int i = static_cast<int>(pos);
            const float f = pos - i;
            const float r0 = table[i], r1 = table[i + 1];
            BYTE* p = d + x * C;
            if (r0 < 0 || r1 < 0) {
                for (int c = 0; c < C; ++c)
                    p[c] = 0;
                continue;
            }
            const float r = r0 + f * (r1 - r0);
            const float xs = cxi + dx * r, ys = cyi + dy * r;
            if (!(xs >= 0 && ys >= 0 && xs <= maxX && ys <= maxY)) {
                for (int c = 0; c < C; ++c)
                    p[c] = 0;
                continue;
            }
            const int x0 = static_cast<int>(xs), y0 = static_cast<int>(ys);
            const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
            const float fx = xs - x0, fy = ys - y0;
            const BYTE* a = in.row(y0) + x0 * C;
            const BYTE* b = in.row(y0) + x1 * C;
            const BYTE* e = in.row(y1) + x0 * C;
            const BYTE* g = in.row(y1) + x1 * C;
            for (int c = 0; c < C; ++c) {
                const float top = a[c] + fx * (b[c] - a[c]);
                const float bottom = e[c] + fx * (g[c] - e[c]);
                p[c] = static_cast<BYTE>(top + fy * (bottom - top) + 0.5f);
            }
        }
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
    const std::vector<float> ratio = ratioTable(model, step);
    // The source is read whole while the target is written, so an aliased target works on a copy.
    const CImage copy = &source == &target ? source : CImage();
    const CImage& src = &source == &target ? copy : source;
    if (&source != &target) {
        target.Reallocate(src.GetWidth(), src.GetHeight(), bits);
        cimage::carryPaletteAndResolution(src, target);
    }
    const float invStep = static_cast<float>(1.0 / step);
    switch (channels) {
    case 1:
        warp<1>(src, target, ratio, invStep);
        break;
    case 3:
        warp<3>(src, target, ratio, invStep);
        break;
    default:
        warp<4>(src, target, ratio, invStep);
        break;
    }
    return true;
}
