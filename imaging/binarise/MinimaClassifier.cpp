// The pixel classifier of the local-minima zones. A row is worked direction by direction: the ray values
// of all its pixels, then per pixel the counts and extremes of rising and falling rays and the census of
// opposite pairs, each as a pass over int16 rows in blocks of 16 pixels (which g++ vectorises at -O2,
// where its cheap cost model takes no loop of unknown count). Only the final decision is per pixel.
#include "imaging/binarise/MinimaClassifier.h"

#include <algorithm>
#include <cstdlib>

namespace quindle::binarise {

namespace {

using S = int16_t; // every ray value and sum fits: |d| <= 255

constexpr int kBlock = 16;

inline S sign16(S v) {
    return static_cast<S>((v > 0) - (v < 0));
}

// At a turn the ray keeps its peak when that passes 10, else the mean of the peak and the turn.
inline S turnValue(S s, S prev, S d) {
    return static_cast<S>(s * prev) > 10 ? prev : static_cast<S>(static_cast<S>(d + prev) >> 1);
}

// The walk "take the trend of the first step that changes, then stop at the first step against it" is
// written without branches: s is the trend (0 when the first two steps are level: a flat ray), and the
// turns are tested from the last step back to the first, so that the earliest turn wins. A turn at step 2
// counts only when the trend was set at step 1.
inline S rayValue16(S d1, S d2, S d3, S d4, S d5) {
    const S s = static_cast<S>(sign16(d1) + static_cast<S>(d1 == 0) * sign16(static_cast<S>(d2 - d1)));
    S r = d5;
    r = static_cast<S>(s * static_cast<S>(d5 - d4)) < 0 ? turnValue(s, d4, d5) : r;
    r = static_cast<S>(s * static_cast<S>(d4 - d3)) < 0 ? turnValue(s, d3, d4) : r;
    r = static_cast<S>(s * static_cast<S>(d3 - d2)) < 0 ? turnValue(s, d2, d3) : r;
    r = ((static_cast<S>(s * static_cast<S>(d2 - d1)) < 0) & (d1 != 0)) ? turnValue(s, d1, d2) : r;
    return s != 0 ? r : S{0};
}

// The ray values of one direction (pixel steps of o1) for n pixels starting at p. The offsets are locals
// so that the compiler sees the stores cannot change them.
void rayRow(const BYTE* __restrict p, ptrdiff_t o1, S* __restrict out, int n) {
    const ptrdiff_t o2 = 2 * o1, o3 = 3 * o1, o4 = 4 * o1, o5 = 5 * o1;
    int x = 0;
    for (; x + kBlock <= n; x += kBlock)
        for (int k = 0; k < kBlock; ++k) {
            const int i = x + k;
            const S g0 = p[i];
            out[i] = rayValue16(static_cast<S>(p[i + o1] - g0), static_cast<S>(p[i + o2] - g0),
                                static_cast<S>(p[i + o3] - g0), static_cast<S>(p[i + o4] - g0),
                                static_cast<S>(p[i + o5] - g0));
        }
    for (; x < n; ++x) {
        const S g0 = p[x];
        out[x] = rayValue16(static_cast<S>(p[x + o1] - g0), static_cast<S>(p[x + o2] - g0),
                            static_cast<S>(p[x + o3] - g0), static_cast<S>(p[x + o4] - g0),
                            static_cast<S>(p[x + o5] - g0));
    }
}

// One direction's rays into the rising and falling counts and extremes; n is a multiple of the block.
void addRiseFall(const S* __restrict r, S* __restrict rising, S* __restrict falling, S* __restrict rMax,
                 S* __restrict fMax, int n) {
    for (int x = 0; x < n; x += kBlock)
        for (int k = 0; k < kBlock; ++k) {
            const int i = x + k;
            const S v = r[i];
            const S up = v >= 10, down = v <= -10;
            rising[i] = static_cast<S>(rising[i] + up);
            falling[i] = static_cast<S>(falling[i] + down);
            rMax[i] = std::max(rMax[i], static_cast<S>(up * v));
            fMax[i] = std::max(fMax[i], static_cast<S>(-down * v));
        }
}

// One axis (directions a and a + 4) into the pair census; n is a multiple of the block. The census
// visits both directions of an axis with the same outcome, so each pair counts twice, and the strongest
// valley axis found first among 0..3 wins a tie.
void addAxis(const S* __restrict ri, const S* __restrict ro, S a, S* __restrict valleys, S* __restrict ridges,
             S* __restrict crossings, S* __restrict sMax, S* __restrict vMax, S* __restrict dMax,
             S* __restrict axis, int n) {
    for (int x = 0; x < n; x += kBlock)
        for (int k = 0; k < kBlock; ++k) {
            const int i = x + k;
            const S u = ri[i], v = ro[i];
            const S sum = static_cast<S>(u + v);
            const S uHi = u > 10, uLo = u<-10, vHi = v> 10, vLo = v < -10;
            const S valley = static_cast<S>(uHi & vHi);
            const S ridge = static_cast<S>(uLo & vLo);
            const S cross = static_cast<S>((uHi & vLo) | (uLo & vHi));
            const S better = static_cast<S>(valley & (sum > sMax[i]));
            valleys[i] = static_cast<S>(valleys[i] + 2 * valley);
            ridges[i] = static_cast<S>(ridges[i] + 2 * ridge);
            crossings[i] = static_cast<S>(crossings[i] + 2 * cross);
            sMax[i] = better ? sum : sMax[i];
            axis[i] = better ? a : axis[i];
            vMax[i] = std::max(vMax[i], static_cast<S>(-ridge * sum));
            const S diff = static_cast<S>(v - u);
            dMax[i] = std::max(dMax[i], static_cast<S>(cross * (diff < 0 ? -diff : diff)));
        }
}

struct Figures {
    int rising, falling, rMax, fMax;
    int valleys, ridges, crossings, others, sMax, vMax, dMax, b;
};

// The first classifier's rules on rising and falling rays, then the pair rules (the second classifier
// has the pair rules alone). rb(k) is the ray k directions on from the strongest valley axis b; a and c
// run along the valley's line.
template <typename RayFrom> MinimaClass decide(const Figures& f, RayFrom&& rb, bool second) {
    const int R = f.rising, F = f.falling;
    if (!second) {
        if (R >= 2 && F == 0)
            return kClassMinimum;
        if (R >= 2 && F <= 2 && f.rMax >= 4 * f.fMax)
            return kClassMinimum;
        if (F >= 2 && R == 0)
            return kClassMaximum;
        if (F >= 2 && R <= 2 && f.fMax >= 4 * f.rMax)
            return kClassMaximum;
        if (R == 1 && F == 0)
            return f.rMax <= 30 ? kClassFlat : kClassMinimum;
        if (F == 1 && R == 0)
            return f.fMax > 30 ? kClassMaximum : kClassFlat;
    }
    const int P = f.valleys, N = f.ridges, X = f.crossings;
    if (N > 0 && N >= X && P == 0)
        return kClassMaximum;
    if (P > 0 && P >= X && N == 0) {
        if (P != 2)
            return kClassMinimum;
        if (second)
            return rb(0) >= 15 && rb(4) >= 15 && f.fMax < 20 ? kClassMinimum : kClassEdge;
        if (rb(0) >= 45 && rb(4) >= 45 && f.fMax < 20)
            return kClassMinimum;
        // Shoulders: the rays beside the valley's line rise well above it.
        const int a = rb(2), c = rb(-2);
        const int e1 = rb(1) - a, e3 = rb(3) - a, f1 = rb(-1) - c, f3 = rb(-3) - c;
        if ((e1 >= 20 && e3 >= 20) || (f1 >= 20 && f3 >= 20) || (e1 > 0 && e3 > 0 && f1 > 0 && f3 > 0))
            return kClassMinimum;
        return kClassEdge;
    }
    if (X > N && X > P) {
        const int a = rb(2), c = rb(-2);
        if (F >= 1 && R == 5 && P == 2 && X >= 4) {
            if (a > 0 && c < 0) {
                if (2 * rb(1) > 3 * a && 2 * rb(3) > 3 * a)
                    return kClassMinimum;
                if (-c > 2 * a)
                    return kClassEdge;
                if (-(rb(-3) + rb(-1) + c) >= 75 && rb(3) + rb(1) + a >= 75)
                    return kClassEdge;
            } else if (a < 0 && c > 0) {
                if (2 * rb(-1) > 3 * c && 2 * rb(-3) > 3 * c)
                    return kClassMinimum;
                if (-a > 2 * c)
                    return kClassEdge;
                if (rb(-3) + rb(-1) + c >= 75 && -(rb(3) + rb(1) + a) >= 75)
                    return kClassEdge;
            }
        } else if (F >= 2 && R == 2 && P == 2 && X >= 4) {
            if (2 * f.sMax < 3 * f.dMax)
                return kClassEdge;
        }
        if (f.dMax > (3 * f.sMax) >> 1 && f.dMax > (3 * f.vMax) >> 1)
            return kClassEdge;
        if (P > 0 && N == 0)
            return kClassMinimum;
        if (P == 0 && N > 0)
            return kClassMaximum;
        return kClassEdge;
    }
    if (P >= N && P >= 2 && f.sMax > 20 && f.sMax > f.vMax)
        return kClassMinimum;
    if (f.others == 8)
        return kClassFlat;
    return kClassEdge;
}

} // namespace

int minimaRayValue(int d1, int d2, int d3, int d4, int d5) {
    return rayValue16(static_cast<S>(d1), static_cast<S>(d2), static_cast<S>(d3), static_cast<S>(d4),
                      static_cast<S>(d5));
}

MinimaRowClassifier::MinimaRowClassifier(int n, ptrdiff_t rowStep, bool second)
    : m_n(std::max(n, 0)), m_padded((m_n + kBlock - 1) / kBlock * kBlock), m_second(second) {
    for (int i = 0; i < 8; ++i)
        m_step[i] = kRayDirX[i] + kRayDirY[i] * rowStep;
    // The rows are padded to whole blocks; the padding of the ray rows stays 0, so the passes over whole
    // blocks count nothing there.
    const size_t len = static_cast<size_t>(m_padded);
    m_rays.assign(8 * len, 0);
    for (auto* v : {&m_rising, &m_falling, &m_rMax, &m_fMax, &m_valleys, &m_ridges, &m_crossings, &m_sMax,
                    &m_vMax, &m_dMax, &m_axis})
        v->resize(len);
}

void MinimaRowClassifier::classify(const BYTE* p, BYTE* cls) {
    const int n = m_n, stride = m_padded;
    if (n == 0)
        return;
    for (auto* v : {&m_rising, &m_falling, &m_rMax, &m_fMax, &m_valleys, &m_ridges, &m_crossings, &m_sMax,
                    &m_vMax, &m_dMax, &m_axis})
        std::fill(v->begin(), v->end(), S{0});
    S* rays = m_rays.data();
    for (int i = 0; i < 8; ++i) {
        rayRow(p, m_step[i], rays + i * stride, n);
        addRiseFall(rays + i * stride, m_rising.data(), m_falling.data(), m_rMax.data(), m_fMax.data(),
                    stride);
    }
    for (int a = 0; a < 4; ++a)
        addAxis(rays + a * stride, rays + (a + 4) * stride, static_cast<S>(a), m_valleys.data(),
                m_ridges.data(), m_crossings.data(), m_sMax.data(), m_vMax.data(), m_dMax.data(),
                m_axis.data(), stride);

    for (int k = 0; k < n; ++k) {
        const size_t i = static_cast<size_t>(k);
        // No ray reaching +-10: flat under both classifiers, with no pair to census.
        if (m_rising[i] == 0 && m_falling[i] == 0) {
            cls[k] = kClassFlat;
            continue;
        }
        Figures f{m_rising[i], m_falling[i], m_rMax[i], m_fMax[i], m_valleys[i], m_ridges[i], m_crossings[i],
                  0,           m_sMax[i],    m_vMax[i], m_dMax[i], m_axis[i]};
        f.others = 8 - f.valleys - f.ridges - f.crossings;
        const int b = f.b;
        cls[k] = decide(
            f, [rays, stride, k, b](int j) { return static_cast<int>(rays[((b + j) & 7) * stride + k]); },
            m_second);
    }
}

} // namespace quindle::binarise
