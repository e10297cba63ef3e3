// Hologram separation from two captures of one document under different lighting: pixels that are bright
// in the first capture and not in the second, or that stand out of their neighbourhood in the first and
// not in the second, are found on images reduced to a third; they grow into regions, and each region of
// the first capture is replaced by the second capture mapped per band by the line that fits the two along
// the region's edge.
#include "imaging/colour/HologramSeparation.h"

#include "EntryGuard.h"
#include "ImageAccess.h"
#include "QuindleColour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kReduce = 3;
constexpr int kSmoothSize = 3;
constexpr int kMinBlobPixels = 4;
constexpr int kRings = 7;
constexpr BYTE kBlobLevel = 200; // mask values above it belong to a blob (hologram pixels and rings)
constexpr BYTE kEdgeLevel = 128; // a blob pixel beside a value below it lies on the blob's edge
// The fitted line is trusted only near the identity; otherwise the ratio of the sums stands in.
constexpr double kMaxGainDeviation = 0.25;
constexpr double kMaxOffset = 20.0;
// Gains are kept where 16.16 fixed point holds them; no band map needs more than 255.
constexpr double kMaxGain = 255.0;

// The twelve neighbours of the hologram test.
struct Offset {
    int dx, dy;
};
constexpr Offset kProbe[12] = {{-7, -7}, {7, -7}, {-7, 7},  {7, 7},  {0, -7}, {0, 7},
                               {-7, 0},  {7, 0},  {-3, -3}, {3, -3}, {-3, 3}, {3, 3}};

// 8-connected component of values above kBlobLevel from (x0, y0) in work, which is cleared where the
// component lies; offsets receives y * w + x of its pixels in the order they were reached.
void traceComponent(HoloMask& work, int x0, int y0, std::vector<int>& pixels) {
    pixels.clear();
    const int w = work.w, h = work.h;
    work.at(x0, y0) = 0;
    pixels.push_back(y0 * w + x0);
    for (size_t head = 0; head < pixels.size(); ++head) {
        const int x = pixels[head] % w, y = pixels[head] / w;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || work.at(nx, ny) <= kBlobLevel)
                    continue;
                work.at(nx, ny) = 0;
                pixels.push_back(ny * w + nx);
            }
    }
}

// The band line y = g x + o over the edge pairs, in double precision (the sums outgrow 32 bits on long
// edges). A fit that cannot be solved (fewer than two distinct x) or that lies far from the identity is
// replaced by the ratio of the sums; with no x at all the identity stands.
void fitLine(const std::vector<int>& edges, const HoloImage24& r, const HoloImage24& s, int c, INT32& gain,
             INT32& offset) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = static_cast<double>(edges.size());
    for (int e : edges) {
        const double x = s.px[static_cast<size_t>(e) * 3 + c], y = r.px[static_cast<size_t>(e) * 3 + c];
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double denom = n * sxx - sx * sx;
    double g = 1.0, o = 0.0;
    bool fitted = false;
    if (n > 0 && denom != 0) {
        g = (n * sxy - sx * sy) / denom;
        o = (sy - g * sx) / n;
        fitted = std::fabs(g - 1.0) <= kMaxGainDeviation && std::fabs(o) <= kMaxOffset;
    }
    if (!fitted) {
        g = sx > 0 ? std::min(sy / sx, kMaxGain) : 1.0;
        o = 0.0;
    }
    gain = static_cast<INT32>(g * 65536.0);
    offset = static_cast<INT32>(o * 65536.0);
}

} // namespace

Quindle_ImgCorrections::~Quindle_ImgCorrections() {
    for (INT_PTR i = 0; i < m_Blobs.GetSize(); ++i)
        delete m_Blobs[i];
    m_Blobs.RemoveAll();
}

void Quindle_ImgCorrections::Reduce3_MaxPool24(const CImage& src, HoloImage24& dst) {
    const int w = src.GetWidth() / kReduce, h = src.GetHeight() / kReduce;
    dst.resize(w, h);
    for (int j = 0; j < h; ++j) {
        const BYTE* rows[kReduce];
        for (int k = 0; k < kReduce; ++k)
            rows[k] = src.GetPtrXY(0, j * kReduce + k);
        BYTE* out = dst.at(0, j);
        for (int i = 0; i < w; ++i)
            for (int c = 0; c < 3; ++c) {
                BYTE m = 0;
                for (int k = 0; k < kReduce; ++k) {
                    const BYTE* p = rows[k] + (i * kReduce) * 3 + c;
                    m = std::max({m, p[0], p[3], p[6]});
                }
                out[i * 3 + c] = m;
            }
    }
}

void Quindle_ImgCorrections::BoxAverage24(const HoloImage24& src, HoloImage24& dst, int n) {
    dst = src;
    const int w = src.w, h = src.h, half = n / 2, area = n * n;
    if (n < 1)
        return;
    // Column sums of the n rows of the window, slid down one row at a time.
    std::vector<int> column(static_cast<size_t>(w) * 3, 0);
    for (int y = 0; y < std::min(n - 1, h); ++y)
        for (int i = 0; i < w * 3; ++i)
            column[static_cast<size_t>(i)] += src.at(0, y)[i];
    for (int y = half; y <= h - half - 2; ++y) {
        const BYTE* enter = src.at(0, y + half);
        for (int i = 0; i < w * 3; ++i)
            column[static_cast<size_t>(i)] += enter[i];
        BYTE* out = dst.at(0, y);
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (int x = 0; x < n - 1 && x < w; ++x)
                sum += column[static_cast<size_t>(x) * 3 + c];
            for (int x = half; x <= w - half - 2; ++x) {
                sum += column[static_cast<size_t>(x + half) * 3 + c];
                out[x * 3 + c] = static_cast<BYTE>(sum / area);
                sum -= column[static_cast<size_t>(x - half) * 3 + c];
            }
        }
        const BYTE* leave = src.at(0, y - half);
        for (int i = 0; i < w * 3; ++i)
            column[static_cast<size_t>(i)] -= leave[i];
    }
}

void Quindle_ImgCorrections::Find_Hologram_Pixels(const HoloImage24& p, const HoloImage24& q,
                                                  const HoloImage24& r, const HoloImage24& s,
                                                  HoloMask& mask) {
    mask.resize(p.w, p.h);
    const int b = kBorder;
    for (int y = b; y < p.h - b; ++y)
        for (int x = b; x < p.w - b; ++x) {
            const BYTE* pp = p.at(x, y);
            const BYTE* qq = q.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const int pv = pp[c], qv = qq[c];
                if (pv < 96 || qv > pv + 8)
                    continue;
                int darker = 0, similar = 0;
                for (const Offset& o : kProbe) {
                    const int rv = r.at(x + o.dx, y + o.dy)[c], sv = s.at(x + o.dx, y + o.dy)[c];
                    darker += pv > rv;
                    similar += std::abs((pv - rv) - (qv - sv)) < 30;
                }
                if ((pv >= 240 && qv < 231) || (darker >= 8 && similar < 6)) {
                    mask.at(x, y) = kHologram;
                    break;
                }
            }
        }
}

void Quindle_ImgCorrections::Remove_Small_Blobs(HoloMask& mask, int minPixels) {
    HoloMask work = mask;
    std::vector<int> pixels;
    const int b = kBorder;
    for (int y = b; y < mask.h - b; ++y)
        for (int x = b; x < mask.w - b; ++x) {
            if (work.at(x, y) <= kBlobLevel)
                continue;
            traceComponent(work, x, y, pixels);
            if (static_cast<int>(pixels.size()) < minPixels)
                for (int i : pixels)
                    mask.v[static_cast<size_t>(i)] = 0;
        }
}

void Quindle_ImgCorrections::Grow_Mask_Ring(HoloMask& mask, BYTE v) {
    const int b = kBorder;
    const BYTE grown = static_cast<BYTE>(v - 1);
    for (int y = std::max(b, 1); y < std::min(mask.h - b, mask.h - 1); ++y)
        for (int x = std::max(b, 1); x < std::min(mask.w - b, mask.w - 1); ++x)
            if (mask.at(x, y) == 0 && (mask.at(x - 1, y) == v || mask.at(x + 1, y) == v ||
                                       mask.at(x, y - 1) == v || mask.at(x, y + 1) == v))
                mask.at(x, y) = grown;
}

void Quindle_ImgCorrections::Collect_Hologram_Blobs(const HoloMask& mask, const HoloImage24& r,
                                                    const HoloImage24& s) {
    HoloMask work = mask;
    std::vector<int> pixels, edges;
    const int b = kBorder, w = mask.w, h = mask.h;
    auto below = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h || mask.at(x, y) < kEdgeLevel;
    };
    for (int y = b; y < h - b; ++y)
        for (int x = b; x < w - b; ++x) {
            if (work.at(x, y) <= kBlobLevel)
                continue;
            traceComponent(work, x, y, pixels);
            edges.clear();
            for (int i : pixels) {
                const int px = i % w, py = i / w;
                if (below(px - 1, py) || below(px + 1, py) || below(px, py - 1) || below(px, py + 1))
                    edges.push_back(i);
            }
            auto blob = std::make_unique<CHologramBlob>();
            for (int c = 2; c >= 0; --c)
                fitLine(edges, r, s, c, blob->m_Map[(2 - c) * 2], blob->m_Map[(2 - c) * 2 + 1]);
            blob->m_nPixels = static_cast<INT32>(pixels.size());
            blob->m_nEdges = static_cast<INT32>(edges.size());
            blob->m_pPixels = std::make_unique<INT32[]>(pixels.size());
            blob->m_pEdges = std::make_unique<INT32[]>(std::max<size_t>(edges.size(), 1));
            for (size_t k = 0; k < pixels.size(); ++k)
                blob->m_pPixels[k] = pixels[k] * 3;
            for (size_t k = 0; k < edges.size(); ++k)
                blob->m_pEdges[k] = edges[k] * 3;
            m_Blobs.Add(blob.release());
        }
}

void Quindle_ImgCorrections::Apply_Hologram_Blobs(CImage& first, const CImage& second, int scale,
                                                  int reducedWidth) {
    if (reducedWidth <= 0)
        return;
    for (INT_PTR bi = 0; bi < m_Blobs.GetSize(); ++bi) {
        const CHologramBlob& blob = *m_Blobs[bi];
        for (int k = 0; k < blob.m_nPixels; ++k) {
            const int pixel = blob.m_pPixels[k] / 3;
            const int i = pixel % reducedWidth, j = pixel / reducedWidth;
            for (int y = j * scale; y < j * scale + scale; ++y) {
                BYTE* dst = first.GetPtrXY(i * scale, y);
                const BYTE* src = second.GetPtrXY(i * scale, y);
                if (!dst || !src)
                    continue;
                for (int x = 0; x < scale * 3; ++x) {
                    const int c = x % 3;
                    const long long v =
                        (static_cast<long long>(src[x]) * blob.Gain(c) + blob.Offset(c)) >> 16;
                    dst[x] = static_cast<BYTE>(std::clamp<long long>(v, 0, 255));
                }
            }
        }
    }
}

void fnQuindle_HologramsSeperation(CImage& first, CImage& second, CImage& third) {
    (void)third;
    QUINDLE_GUARDED_ENTRY_VOID("HologramsSeperation", [&] {
        if (first.GetBitCount() != 24 || second.GetBitCount() != 24 ||
            !quindle::imaging::hasByteRows(first) || !quindle::imaging::hasByteRows(second) ||
            first.GetWidth() != second.GetWidth() || first.GetHeight() != second.GetHeight())
            return;
        Quindle_ImgCorrections corrections;
        HoloImage24 p, q, r, s;
        corrections.Reduce3_MaxPool24(first, p);
        corrections.Reduce3_MaxPool24(second, q);
        if (p.w <= 2 * Quindle_ImgCorrections::kBorder || p.h <= 2 * Quindle_ImgCorrections::kBorder)
            return;
        corrections.BoxAverage24(p, r, kSmoothSize);
        corrections.BoxAverage24(q, s, kSmoothSize);
        HoloMask mask;
        corrections.Find_Hologram_Pixels(p, q, r, s, mask);
        corrections.Remove_Small_Blobs(mask, kMinBlobPixels);
        for (int k = 0; k < kRings; ++k)
            corrections.Grow_Mask_Ring(mask, static_cast<BYTE>(Quindle_ImgCorrections::kHologram - k));
        corrections.Collect_Hologram_Blobs(mask, r, s);
        corrections.Apply_Hologram_Blobs(first, second, kReduce, p.w);
    });
}
