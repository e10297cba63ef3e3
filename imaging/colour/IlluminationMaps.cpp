// Illumination and local-contrast maps of document images: per-column bright levels, local minimum and
// maximum of the colour channels, the contrast map of local minima and maxima, the local average and two
// ridge maps on top of them. The square-window minima and maxima use van Herk / Gil-Werman running
// extremes (three comparisons per pixel and pass, whatever the window).
#include "QuindleColour.h"

#include "CContours.h"
#include "CHills_Detection.h"
#include "ImageAccess.h"
#include "imaging/edges/CGrad.h"

#include "EntryGuard.h"
#include "GvkMisc.h"
#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

constexpr BYTE kFlat = 220;   // contrast map: no contrast in the window
constexpr BYTE kBright = 200; // contrast map: bright side; ridge maps: a ridge

// One channel of an image as a plain top-down plane, W x H bytes.
struct Plane {
    int w = 0, h = 0;
    std::vector<BYTE> px;
    BYTE* row(int y) { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(w); }
    const BYTE* row(int y) const { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(w); }
};

Plane channelPlane(const CImage& img, int channel) {
    Plane p;
    p.w = img.GetWidth();
    p.h = img.GetHeight();
    p.px.resize(static_cast<size_t>(p.w) * static_cast<size_t>(p.h));
    const int bpp = quindle::imaging::bytesPerPixel(img);
    RowTable<const BYTE> rows(img);
    for (int y = 0; y < p.h; ++y)
        quindle::imaging::extractBand(rows[y] + channel, bpp, p.row(y), p.w);
    return p;
}

struct MinOp {
    static BYTE apply(BYTE a, BYTE b) { return a < b ? a : b; }
};
struct MaxOp {
    static BYTE apply(BYTE a, BYTE b) { return a > b ? a : b; }
};

// out[i] = Op over in[i - r .. i + r] for r <= i < n - r (the other entries are not written). The
// input is cut into blocks of k = 2r + 1; a window then covers the tail of one block and the head of the
// next, whose running extremes from the block edges give it in one comparison.
template <typename Op>
void runningExtreme(const BYTE* in, ptrdiff_t inStep, BYTE* out, ptrdiff_t outStep, int n, int r,
                    std::vector<BYTE>& g, std::vector<BYTE>& hbuf) {
    const int k = 2 * r + 1;
    if (n < k)
        return;
    g.resize(static_cast<size_t>(n));
    hbuf.resize(static_cast<size_t>(n));
    for (int b = 0; b < n; b += k) {
        const int e = std::min(b + k, n) - 1;
        g[b] = in[b * inStep];
        for (int i = b + 1; i <= e; ++i)
            g[i] = Op::apply(g[i - 1], in[i * inStep]);
        hbuf[e] = in[e * inStep];
        for (int i = e - 1; i >= b; --i)
            hbuf[i] = Op::apply(hbuf[i + 1], in[i * inStep]);
    }
    for (int i = r; i < n - r; ++i)
        out[i * outStep] = Op::apply(hbuf[i - r], g[i + r]);
}

// The same running extreme down the columns, a whole row at a time so that the inner loops run along
// rows (and vectorise): g and hb hold the per-block running extremes of every column.
template <typename Op> void runningExtremeRows(const Plane& in, Plane& out, int r, Plane& g, Plane& hb) {
    const int k = 2 * r + 1, n = in.h, w = in.w;
    if (n < k)
        return;
    auto combine = [w](BYTE* __restrict d, const BYTE* a, const BYTE* b) {
        for (int x = 0; x < w; ++x)
            d[x] = Op::apply(a[x], b[x]);
    };
    for (int b = 0; b < n; b += k) {
        const int e = std::min(b + k, n) - 1;
        std::copy(in.row(b), in.row(b) + w, g.row(b));
        for (int i = b + 1; i <= e; ++i)
            combine(g.row(i), g.row(i - 1), in.row(i));
        std::copy(in.row(e), in.row(e) + w, hb.row(e));
        for (int i = e - 1; i >= b; --i)
            combine(hb.row(i), hb.row(i + 1), in.row(i));
    }
    for (int i = r; i < n - r; ++i)
        combine(out.row(i), hb.row(i - r), g.row(i + r));
}

// The (2r + 1)-square window extreme of a plane at the centres r <= x < W - r, r <= y < H - r; the other
// entries of the result are 0. Rows first, then columns of the row results.
template <typename Op> Plane windowExtreme(const Plane& src, int r) {
    Plane rowPass{src.w, src.h, std::vector<BYTE>(src.px.size(), 0)};
    Plane out{src.w, src.h, std::vector<BYTE>(src.px.size(), 0)};
    // In 64 bits: a radius near the end of the int range must not wrap round to a small window.
    if (src.w < 2 * int64_t(r) + 1 || src.h < 2 * int64_t(r) + 1)
        return out;
    std::vector<BYTE> g, hb;
    for (int y = 0; y < src.h; ++y)
        runningExtreme<Op>(src.row(y), 1, rowPass.row(y), 1, src.w, r, g, hb);
    Plane gRows{src.w, src.h, std::vector<BYTE>(src.px.size())};
    Plane hRows{src.w, src.h, std::vector<BYTE>(src.px.size())};
    runningExtremeRows<Op>(rowPass, out, r, gRows, hRows);
    // Columns outside r .. W - r - 1 have no full window.
    for (int y = 0; y < src.h; ++y) {
        std::fill(out.row(y), out.row(y) + r, BYTE{0});
        std::fill(out.row(y) + (src.w - r), out.row(y) + src.w, BYTE{0});
    }
    return out;
}

// Per pixel the smallest (Op = MinOp) or largest channel of a 24-bit image.
template <typename Op> Plane channelExtreme(const CImage& img) {
    Plane p = channelPlane(img, 0);
    for (int c = 1; c < 3; ++c) {
        const Plane q = channelPlane(img, c);
        for (size_t i = 0; i < p.px.size(); ++i)
            p.px[i] = Op::apply(p.px[i], q.px[i]);
    }
    return p;
}

template <typename Op> void rgbWindowExtreme(CImage& img, int r) {
    if (img.GetBitCount() != 24 || !hasPixels(img) || r < 0)
        return;
    const Plane extreme = windowExtreme<Op>(channelExtreme<Op>(img), r);
    const int w = img.GetWidth(), h = img.GetHeight();
    if (!img.Reallocate(w, h, 8))
        return;
    if (w < 2 * int64_t(r) + 1)
        return;
    RowTable<BYTE> out(img);
    for (int y = r; y < h - r; ++y)
        std::copy(extreme.row(y) + r, extreme.row(y) + (w - r), out[y] + r);
}

// The contrast rule of one channel: d the window's range, q its quarter.
struct Contrast {
    int d, q, m, M;
};
inline Contrast contrastOf(BYTE lo, BYTE hi) {
    const int d = hi - lo;
    return {d, d / 4, lo, hi};
}

void contrastMap(CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    const int r = std::max(h / 12, 4);
    const int bits = img.GetBitCount();
    const int channels = bits == 24 ? 3 : 1;
    std::vector<Plane> lo, hi, val;
    // Channel 2 first: the 24-bit rule takes the first channel's range as it is.
    for (int c = channels - 1; c >= 0; --c) {
        val.push_back(channelPlane(img, c));
        lo.push_back(windowExtreme<MinOp>(val.back(), r));
        hi.push_back(windowExtreme<MaxOp>(val.back(), r));
    }
    if (!img.Reallocate(w, h, 8))
        return;
    img.Set(kFlat);
    RowTable<BYTE> out(img);
    for (int y = r; y < h - r; ++y) {
        BYTE* o = out[y];
        if (channels == 1) {
            const BYTE *m = lo[0].row(y), *M = hi[0].row(y), *v = val[0].row(y);
            for (int x = r; x < w - r; ++x) {
                const Contrast k = contrastOf(m[x], M[x]);
                if (k.d < 25)
                    o[x] = kFlat;
                else if (v[x] <= k.m + k.q)
                    o[x] = 0;
                else if (v[x] >= k.M - k.q)
                    o[x] = kBright;
                else
                    o[x] = static_cast<BYTE>(k.d);
            }
            continue;
        }
        for (int x = r; x < w - r; ++x) {
            int flatOrBright = 0, g = 0;
            for (int c = 0; c < 3; ++c) {
                const Contrast k = contrastOf(lo[c].row(y)[x], hi[c].row(y)[x]);
                const int v = val[c].row(y)[x];
                if (k.d < 25 || v >= k.M - k.q)
                    ++flatOrBright;
                if (v > k.m + k.q && v < k.M - k.q)
                    g = std::max(g, k.d);
            }
            o[x] = flatOrBright == 3 ? kFlat : static_cast<BYTE>(g);
        }
    }
}

// The float local average of an 8-bit image over the window 2 (H / 12) + 1, through the store's maps.
bool localAverage(CImage& img, CImage& average) {
    CImage integral;
    mainContours.IntegralImage(img, integral);
    mainContours.AvlImage(integral, average, 2 * (img.GetHeight() / 12) + 1);
    return average.GetBitCount() == 32 && average.GetWidth() == img.GetWidth() &&
           average.GetHeight() == img.GetHeight();
}

} // namespace

void fnQuindle_MapSurfaceIllumination(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("MapSurfaceIllumination", [&] {
        if (img.GetBitCount() < 8 || !hasPixels(img) || !TraceEnabled())
            return;
        const int w = img.GetWidth(), h = img.GetHeight();
        const int channels = img.GetBitCount() / 8;
        RowTable<const BYTE> rows(img);
        std::vector<int> hist(static_cast<size_t>(w) * 64);
        for (int c = 0; c < channels; ++c) {
            Trace("\nCol: %1d\n\n", c);
            std::fill(hist.begin(), hist.end(), 0);
            for (int y = 0; y < h; ++y) {
                const BYTE* p = rows[y] + c;
                for (int x = 0; x < w; ++x)
                    ++hist[static_cast<size_t>(x) * 64 + (p[x * channels] >> 2)];
            }
            for (int x = 0; x < w; ++x) {
                const int* bins = hist.data() + static_cast<size_t>(x) * 64;
                int b = 62;
                while (b >= 1 && !(bins[b] > (h >> 5) && bins[b] >= bins[b + 1]))
                    --b;
                Trace("%4d - %3d\n", x, 4 * std::max(b, 0));
            }
        }
    });
}

void fnQuindle_RGB_MinV(CImage& img, int r) {
    QUINDLE_GUARDED_ENTRY_VOID("RGB_MinV", [&] { rgbWindowExtreme<MinOp>(img, r); });
}

void fnQuindle_RGB_MaxV(CImage& img, int r) {
    QUINDLE_GUARDED_ENTRY_VOID("RGB_MaxV", [&] { rgbWindowExtreme<MaxOp>(img, r); });
}

void fnQuindle_RGB_MaxV_Minus_MinV(CImage& img, int) {
    QUINDLE_GUARDED_ENTRY_VOID("RGB_MaxV_Minus_MinV", [&] {
        img.ExportFile(L"\\results\\MinMaxSrcImg.bmp");
        if ((img.GetBitCount() == 8 || img.GetBitCount() == 24) && hasPixels(img))
            contrastMap(img);
        img.ExportFile(L"\\results\\MinMaxGrad.bmp");
    });
}

void fnQuindle_Img_Av(CImage& img, int) {
    QUINDLE_GUARDED_ENTRY_VOID("Img_Av", [&] {
        if (!hasPixels(img, 8))
            return;
        CImage average;
        if (!localAverage(img, average))
            return;
        const int w = img.GetWidth(), h = img.GetHeight();
        RowTable<const float> in(average);
        RowTable<BYTE> out(img);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[y][x] = static_cast<BYTE>(std::clamp(gvkmisc::round(in[y][x]), 0, 255));
    });
}

void fnQuindle_Laplasian_On_fAv(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("Laplasian_On_fAv", [&] {
        if (!hasPixels(img, 8))
            return;
        CImage average, mag;
        if (!localAverage(img, average))
            return;
        g_Grad.SobelMag2_Float(average, mag);
        if (mag.GetBitCount() != 32 || mag.GetWidth() != img.GetWidth() || mag.GetHeight() != img.GetHeight())
            return;
        const int w = img.GetWidth(), h = img.GetHeight();
        RowTable<const float> g(mag);
        RowTable<BYTE> out(img);
        for (int y = 1; y <= h - 2; ++y) {
            const float *u = g[y - 1], *c = g[y], *d = g[y + 1];
            BYTE* o = out[y];
            for (int x = 1; x <= w - 2; ++x) {
                const bool ridge = (c[x] > c[x - 1] && c[x] > c[x + 1]) || (c[x] > u[x] && c[x] > d[x]);
                o[x] = ridge ? kBright : 0;
            }
        }
    });
}

void fnQuindle_Laplasian_On_Soble(CImage&) {}

void fnQuindle_Laplasian_On_MaxMin(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("Laplasian_On_MaxMin", [&] {
        fnQuindle_RGB_MaxV_Minus_MinV(img, 0);
        // Only a made map is analysed: the rows of other depths are no byte profiles.
        if (!hasPixels(img, 8))
            return;
        const CImage map(img);
        img.Set(0);
        const int w = img.GetWidth(), h = img.GetHeight();
        CHills_Detection hills(w, h);
        std::vector<ST_HILL_VALLY> recs(static_cast<size_t>(std::max(w, h)));
        RowTable<BYTE> out(img);
        for (int y = 0; y < h; ++y) {
            auto* row = const_cast<BYTE*>(map.GetPtrXY(0, y));
            const int n = hills.FillHillsVallys(row, y, recs.data(), 1, w);
            for (int k = 1; k < n - 1; ++k)
                if (recs[static_cast<size_t>(k)].kind == 3)
                    out[y][(recs[static_cast<size_t>(k)].first + recs[static_cast<size_t>(k)].last) / 2] =
                        kBright;
        }
        // Columns from the bottom row upward: sample k is row h - 1 - k.
        int down = 0;
        const BYTE* bottom = map.GetPtrXY(0, h - 1, &down);
        for (int x = 0; x < w; ++x) {
            const int n = hills.FillHillsVallys(const_cast<BYTE*>(bottom + x), x, recs.data(), -down, h);
            for (int k = 1; k < n - 1; ++k)
                if (recs[static_cast<size_t>(k)].kind == 3)
                    out[h - 1 - (recs[static_cast<size_t>(k)].first + recs[static_cast<size_t>(k)].last) / 2]
                       [x] = kBright;
        }
    });
}
