// Local contrast stretches of CHills_Detection: linear stretches measured per vertical strip or per tile,
// mapped through 256-entry tables and blended between neighbours; the strip stretch of wide colour
// images; and the two painters that show the hills and valleys of an image's profiles.
#include "CHills_Detection.h"

#include "ImageAccess.h"
#include "QuindleBinarise.h"
#include "QuindleImaging.h"
#include "imaging/binarise/HillsValleys.h"
#include "imaging/edges/CGrad.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

using Hist = std::array<int64_t, 256>;
using ByteMap = std::array<BYTE, 256>;

bool isUsable(const CImage& img, int bits) {
    return img.GetBitCount() == bits && hasByteRows(img);
}

// Grey-level histogram of the columns [x0, x1) and rows [y0, y1) of an image of bpp bytes per pixel,
// every byte of a pixel counted.
Hist countWindow(const RowTable<const BYTE>& rows, int bpp, int x0, int x1, int y0, int y1) {
    Hist h{};
    for (int y = y0; y < y1; ++y) {
        const BYTE* p = rows[y];
        for (int i = x0 * bpp; i < x1 * bpp; ++i)
            ++h[p[i]];
    }
    return h;
}

// The first level from 0 up to lastLevel at which the running count reaches cut; none found if -1.
int lowCut(const Hist& h, int lastLevel, int64_t cut) {
    int64_t run = 0;
    for (int l = 0; l <= lastLevel; ++l) {
        run += h[static_cast<size_t>(l)];
        if (run >= cut)
            return l;
    }
    return -1;
}

// The first level from top downward, while the level is above floor, at which the running count
// reaches cut; -1 if none.
int highCut(const Hist& h, int top, int floor, int64_t cut) {
    int64_t run = 0;
    for (int l = top; l > floor; --l) {
        run += h[static_cast<size_t>(l)];
        if (run >= cut)
            return l;
    }
    return -1;
}

int64_t share(int64_t total, float frac) {
    // Shares beyond 0..2 cut as those ends do; one that is not a number cuts nothing (the cast of an
    // infinite or undefined product would be undefined).
    frac = frac >= 0.0f ? std::min(frac, 2.0f) : 0.0f;
    return static_cast<int64_t>(static_cast<float>(total) * frac);
}

int64_t sumLevels(const Hist& h, int from, int to) {
    int64_t s = 0;
    for (int l = from; l <= to; ++l)
        s += h[static_cast<size_t>(l)];
    return s;
}

// The tile table: out below lo, hiOut from hi up, and (l - lo) * 220 / (hi - lo) rounded plus loOut
// between. The callers guarantee hi > lo.
ByteMap tileMap(int lo, int hi, int loOut, int hiOut) {
    ByteMap m{};
    for (int l = 0; l < 256; ++l) {
        if (l < lo)
            m[static_cast<size_t>(l)] = static_cast<BYTE>(loOut);
        else if (l >= hi)
            m[static_cast<size_t>(l)] = static_cast<BYTE>(hiOut);
        else
            m[static_cast<size_t>(l)] = static_cast<BYTE>(
                static_cast<int>(static_cast<float>(l - lo) * 220.0f / (hi - lo) + 0.5f) + loOut);
    }
    return m;
}

ByteMap identityMap() {
    ByteMap m{};
    for (int l = 0; l < 256; ++l)
        m[static_cast<size_t>(l)] = static_cast<BYTE>(l);
    return m;
}

} // namespace

void CHills_Detection::HistogramStratch(CImage& img, int nStrips, float frac) {
    if (!isUsable(img, 8))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    // At least one strip, and at least one column per strip.
    const int n = std::min(std::clamp(nStrips, 1, 16), W);
    const int stripW = W / n;
    const int margin = H / 10;
    const RowTable<const BYTE> src(static_cast<const CImage&>(img));

    // Float tables from the histogram of each strip and its two neighbours, shifted to lie inside the
    // image (and, on images of one or two strips, clipped to it).
    std::vector<std::array<float, 256>> fmap(static_cast<size_t>(n));
    for (int s = 0; s < n; ++s) {
        int a = (s - 1) * stripW, b = a + 3 * stripW;
        if (a < 0) {
            b += -a;
            a = 0;
        }
        if (b >= W) {
            a += W - b;
            b = W - 1;
        }
        a = std::max(a, 0);
        const Hist h = countWindow(src, 1, a, b, margin, H - margin);
        const int64_t cut = share(sumLevels(h, 0, 249), frac);
        int lo = lowCut(h, 231, cut);
        if (lo < 0)
            lo = 232;
        int hi = 250;
        if (lo + 16 < 250) {
            hi = highCut(h, 250, lo + 16, cut);
            if (hi < 0)
                hi = lo + 16;
        }
        auto& f = fmap[static_cast<size_t>(s)];
        for (int l = 0; l < 256; ++l)
            f[static_cast<size_t>(l)] = l < lo ? 0.0f : l >= hi ? 250.0f : 250.0f * (l - lo) / (hi - lo);
    }

    // Byte tables: the mean over the strips within two of s and the levels within two of l.
    std::vector<ByteMap> bmap(static_cast<size_t>(n));
    for (int s = 0; s < n; ++s) {
        const int s0 = std::max(s - 2, 0), s1 = std::min(s + 2, n - 1);
        for (int l = 0; l < 256; ++l) {
            const int l0 = std::max(l - 2, 0), l1 = std::min(l + 2, 255);
            float sum = 0.0f;
            for (int t = s0; t <= s1; ++t)
                for (int k = l0; k <= l1; ++k)
                    sum += fmap[static_cast<size_t>(t)][static_cast<size_t>(k)];
            const float mean = sum / static_cast<float>((s1 - s0 + 1) * (l1 - l0 + 1));
            bmap[static_cast<size_t>(s)][static_cast<size_t>(l)] =
                static_cast<BYTE>(static_cast<int>(mean + 0.5f));
        }
    }

    // Columns left of the first strip's centre use its table alone, those right of the last strip's
    // centre the last table; between two centres the tables are mixed linearly.
    const int half = stripW / 2;
    const RowTable<BYTE> rows(img);
    for (int y = 0; y < H; ++y) {
        BYTE* __restrict p = rows[y];
        const BYTE* m0 = bmap[0].data();
        for (int x = 0; x < std::min(half, W); ++x)
            p[x] = m0[p[x]];
        for (int s = 0; s + 1 < n; ++s) {
            const BYTE* a = bmap[static_cast<size_t>(s)].data();
            const BYTE* b = bmap[static_cast<size_t>(s + 1)].data();
            const int x0 = half + s * stripW;
            for (int t = 0; t < stripW; ++t) {
                const int v = p[x0 + t];
                p[x0 + t] = static_cast<BYTE>((b[v] * t + a[v] * (stripW - t)) / stripW);
            }
        }
        const BYTE* mLast = bmap[static_cast<size_t>(n - 1)].data();
        for (int x = half + (n - 1) * stripW; x < W; ++x)
            p[x] = mLast[p[x]];
    }
}

void CHills_Detection::HistogramStratch2D(CImage& img, int nTiles, float fracLow, float fracHigh) {
    if (!isUsable(img, 8))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const int n = std::clamp(nTiles, 1, 32);
    const int tw0 = (n + W - 1) / n, th0 = (n + H - 1) / n;
    // Tiles are kept no more than twice as long as they are wide.
    const int tw = std::max(tw0, th0 / 2);
    const int th = std::max(th0, tw / 2);
    const int nx = (tw + W - 1) / tw, ny = (th + H - 1) / th;
    const RowTable<const BYTE> src(static_cast<const CImage&>(img));

    std::vector<ByteMap> maps(static_cast<size_t>(nx * ny));
    for (int ty = 0; ty < ny; ++ty) {
        for (int tx = 0; tx < nx; ++tx) {
            const int cx = tx * W / nx, cy = ty * H / ny;
            const Hist h = countWindow(src, 1, std::max(cx - tw / 2, 0), std::min(cx + tw + tw / 2, W - 1),
                                       std::max(cy - th / 2, 0), std::min(cy + th + th / 2, H - 1));
            const int64_t total = sumLevels(h, 0, 253);
            int lo = lowCut(h, 159, share(total, fracLow));
            if (lo < 0)
                lo = 160;
            int hi = highCut(h, 254, lo, share(total, fracHigh));
            if (hi < 0)
                hi = lo;
            maps[static_cast<size_t>(ty * nx + tx)] = hi - lo > 25 ? tileMap(lo, hi, 20, 240) : identityMap();
        }
    }

    // Tile of every column and row, and per column (row) the neighbouring tile on the pixel's side of
    // the cell centre with the pixel's distance from that centre in tile widths (heights). A neighbour
    // beyond the grid is the nearest tile inside it: the tile itself.
    struct Axis {
        std::vector<int> tile, neighbour;
        std::vector<float> frac;
    };
    auto layout = [](int size, int step, int count) {
        Axis a;
        int x0 = 0;
        for (int t = 0; t < count; ++t) {
            const int x1 = x0 + step >= size - 1 ? size - 1 : x0 + step;
            const int centre = t * step + step / 2;
            for (int x = x0; x < x1; ++x) {
                a.tile.push_back(t);
                a.neighbour.push_back(std::clamp(x < centre ? t - 1 : t + 1, 0, count - 1));
                a.frac.push_back(static_cast<float>(std::abs(x - centre)) / static_cast<float>(step));
            }
            x0 = x1;
        }
        return a;
    };
    const Axis ax = layout(W, tw, nx), ay = layout(H, th, ny);

    const RowTable<BYTE> rows(img);
    const int cols = static_cast<int>(ax.tile.size());
    for (int y = 0; y < static_cast<int>(ay.tile.size()); ++y) {
        BYTE* __restrict p = rows[y];
        const int rowOwn = ay.tile[static_cast<size_t>(y)] * nx;
        const int rowNext = ay.neighbour[static_cast<size_t>(y)] * nx;
        const float w = ay.frac[static_cast<size_t>(y)];
        for (int x = 0; x < cols; ++x) {
            const int tx = ax.tile[static_cast<size_t>(x)], txn = ax.neighbour[static_cast<size_t>(x)];
            const float u = ax.frac[static_cast<size_t>(x)];
            const BYTE v = p[x];
            const float own = maps[static_cast<size_t>(rowOwn + tx)][v];
            const float side = maps[static_cast<size_t>(rowOwn + txn)][v];
            const float vert = maps[static_cast<size_t>(rowNext + tx)][v];
            const float diag = maps[static_cast<size_t>(rowNext + txn)][v];
            // (1-u)(1-w) own + u(1-w) side + w(1-u) vert + uw diag, written as three mixes so that four
            // equal values give that value exactly.
            const float top = own + u * (side - own);
            const float bottom = vert + u * (diag - vert);
            p[x] = static_cast<BYTE>(static_cast<int>(top + w * (bottom - top)));
        }
    }
}

void CHills_Detection::HistogramStratch2D_Col(CImage& img, int nTiles, float fracLow, float fracHigh) {
    if (!isUsable(img, 24))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const int n = std::clamp(nTiles, 1, 16);
    const int tw = (n + W - 1) / n, th = (n + H - 1) / n;
    const RowTable<const BYTE> src(static_cast<const CImage&>(img));

    std::vector<int> los(static_cast<size_t>(n * n)), his(static_cast<size_t>(n * n));
    for (int ty = 0; ty < n; ++ty) {
        for (int tx = 0; tx < n; ++tx) {
            const int cx = tx * W / n, cy = ty * H / n;
            const Hist h = countWindow(src, 3, std::max(cx - tw / 2, 0), std::min(cx + tw + tw / 2, W - 1),
                                       std::max(cy - th / 2, 0), std::min(cy + th + th / 2, H - 1));
            const int64_t total = sumLevels(h, 0, 253);
            int lo = lowCut(h, 159, share(total, fracLow));
            if (lo < 0)
                lo = 160;
            int hi = 254;
            if (lo + 16 < 254) {
                hi = highCut(h, 254, lo + 16, share(total, fracHigh));
                if (hi < 0)
                    hi = lo + 16;
            }
            los[static_cast<size_t>(ty * n + tx)] = lo;
            his[static_cast<size_t>(ty * n + tx)] = hi;
        }
    }

    // Each tile's range is the mean of the ranges of the tiles within two rows and columns of it. Every
    // tile's hi lies at least 16 above its lo, so the means keep hi above lo.
    std::vector<ByteMap> maps(static_cast<size_t>(n * n));
    for (int ty = 0; ty < n; ++ty) {
        for (int tx = 0; tx < n; ++tx) {
            int64_t sumLo = 0, sumHi = 0, count = 0;
            for (int j = std::max(ty - 2, 0); j <= std::min(ty + 2, n - 1); ++j)
                for (int i = std::max(tx - 2, 0); i <= std::min(tx + 2, n - 1); ++i) {
                    sumLo += los[static_cast<size_t>(j * n + i)];
                    sumHi += his[static_cast<size_t>(j * n + i)];
                    ++count;
                }
            const int lo = static_cast<int>(static_cast<float>(sumLo) / static_cast<float>(count) + 0.5f);
            const int hi = static_cast<int>(static_cast<float>(sumHi) / static_cast<float>(count) + 0.5f);
            maps[static_cast<size_t>(ty * n + tx)] = hi > lo ? tileMap(lo, hi, 10, 230) : identityMap();
        }
    }

    const RowTable<BYTE> rows(img);
    int y0 = 0;
    for (int ty = 0; ty < n; ++ty) {
        const int y1 = y0 + th >= H ? H - 1 : y0 + th;
        int x0 = 0;
        for (int tx = 0; tx < n; ++tx) {
            const int x1 = x0 + tw >= W ? W - 1 : x0 + tw;
            const BYTE* m = maps[static_cast<size_t>(ty * n + tx)].data();
            for (int y = y0; y < y1; ++y) {
                BYTE* __restrict p = rows[y];
                for (int i = 3 * x0; i < 3 * x1; ++i)
                    p[i] = m[p[i]];
            }
            x0 = x1;
        }
        y0 = y1;
    }
}

void ImageHistogramStratch_ByStrips_Color(CImage& img, float frac, int level) {
    if (!isUsable(img, 24))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    if (5 * H > W) {
        fnQuindle_HistogramStratch(img, frac, level);
        return;
    }
    // Beyond -255 and 510 the span no longer changes a strip's range; the clamp keeps it in range.
    const int minSpan = 255 - std::clamp(level, -255, 510);
    const int margin = H / 10;
    const int nStrips = W / H;
    const int stripW = W / nStrips;
    // The histograms come from the original pixels, the strips are mapped as they are measured.
    const CImage original(img);
    const RowTable<const BYTE> src(original);
    const RowTable<BYTE> rows(img);

    for (int k = 0; k * stripW < W; ++k) {
        // Brightness (R + G + B) / 4, 0..191, leaving out the overlay colours (any channel of 250 up).
        std::array<int64_t, 192> hist{};
        const int x0 = std::max((k - 2) * stripW, 0), x1 = std::min((k + 3) * stripW, W - 1);
        for (int y = margin; y < H - margin; ++y) {
            const BYTE* p = src[y];
            for (int x = x0; x < x1; ++x) {
                const BYTE b = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
                if (b < 250 && g < 250 && r < 250)
                    ++hist[static_cast<size_t>((b + g + r) / 4)];
            }
        }
        int64_t total = 0;
        for (int64_t c : hist)
            total += c;
        const int64_t cut = share(total, frac);
        int loBin = 96, hiBin = 96;
        int64_t run = 0;
        for (int b = 0; b <= 95; ++b) {
            run += hist[static_cast<size_t>(b)];
            if (run >= cut) {
                loBin = b;
                break;
            }
        }
        run = 0;
        for (int b = 190; b >= 97; --b) {
            run += hist[static_cast<size_t>(b)];
            if (run >= cut) {
                hiBin = b;
                break;
            }
        }
        int lo = loBin * 4 / 3;
        int hi = std::min(hiBin * 4 / 3, 249);
        if (hi - lo < minSpan) {
            const int d = minSpan - (hi - lo);
            lo = std::max(lo - d / 2, 0);
            hi = std::min(hi + d / 2, 249);
        }

        // A strip without contrast (all its measured pixels in one brightness bin, and no minimum span
        // to widen it) has no ramp to stretch: it keeps its levels.
        ByteMap m = identityMap();
        if (hi > lo) {
            const int step = 64000 / (hi - lo);
            for (int l = 0; l < 256; ++l)
                m[static_cast<size_t>(l)] = static_cast<BYTE>(l < lo    ? 0
                                                              : l >= hi ? 250
                                                                        : ((l - lo + 1) * step) >> 8);
        }
        const int mx0 = k * stripW, mx1 = std::min((k + 1) * stripW, W - 1);
        for (int y = 0; y < H; ++y) {
            BYTE* __restrict p = rows[y];
            for (int i = 3 * mx0; i < 3 * mx1; ++i)
                p[i] = m[p[i]];
        }
    }
    g_Grad.DoGaussianSmooth(img);
}

void CHills_Detection::HistogramStratch2D_HillsVallysByMinMax(CImage& img, float, float) {
    if (!isUsable(img, 8))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const RowTable<BYTE> rows(img);
    for (int y = 0; y < H; ++y) {
        BYTE* p = rows[y];
        for (int x = 0; x < W; ++x)
            p[x] = std::min<BYTE>(p[x], 249);
    }
    // The row profiles are read from the capped image before the column marks are painted into it.
    const CImage capped(img);
    const RowTable<const BYTE> src(capped);
    int colStep = 0;
    capped.GetPtrXY(0, 0, &colStep);

    std::vector<ST_HILL_VALLY> recs(static_cast<size_t>(std::max(W, H)));
    using quindle::binarise::cancelLowHillsValleys;
    using quindle::binarise::fillHillsValleys;

    for (int x = 1; x <= W - 2; ++x) {
        const int n = fillHillsValleys(src[0] + x, x, recs.data(), colStep, H - 2);
        cancelLowHillsValleys(recs.data(), n);
        for (int k = 0; k < n; ++k) {
            const ST_HILL_VALLY& r = recs[static_cast<size_t>(k)];
            BYTE mark = 0;
            if (r.kind == 3 && r.level < 200)
                mark = 252;
            else if (r.kind == 4 && r.level > 40)
                mark = 253;
            if (mark)
                for (int y = r.first; y <= r.last; ++y)
                    rows[y][x] = mark;
        }
    }
    for (int y = 1; y <= H - 2; ++y) {
        const int n = fillHillsValleys(src[y], y, recs.data(), 1, W - 2);
        cancelLowHillsValleys(recs.data(), n);
        BYTE* p = rows[y];
        for (int k = 0; k < n; ++k) {
            const ST_HILL_VALLY& r = recs[static_cast<size_t>(k)];
            if (r.kind == 3 && r.level < 200) {
                for (int x = r.first; x <= r.last; ++x)
                    p[x] = p[x] == 252 ? 250 : 254;
            } else if (r.kind == 4 && r.level > 40) {
                for (int x = r.first; x <= r.last; ++x)
                    p[x] = p[x] == 253 ? 251 : 255;
            }
        }
    }
    img.SetPaletteColor(255, 0x0020A0);
    img.SetPaletteColor(254, 0x20A000);
    img.SetPaletteColor(253, 0x006080);
    img.SetPaletteColor(252, 0x608000);
    img.SetPaletteColor(251, 0x00FFFF);
    img.SetPaletteColor(250, 0xFFFF00);
}

void CHills_Detection::HistogramStratch2D_HillsVallysByGrad(CImage& img, int threshold) {
    if (!isUsable(img, 8))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    // The derivatives of the rows come from the image before the columns are painted.
    const CImage original(img);
    const RowTable<const BYTE> src(original);
    const RowTable<BYTE> rows(img);
    int colStep = 0;
    original.GetPtrXY(0, 0, &colStep);
    std::vector<int> work(static_cast<size_t>(std::max(W, H)));
    std::vector<ST_GRAD> recs(static_cast<size_t>(std::max(W, H)));
    using quindle::binarise::fillGrads;

    // Consecutive records of one list, which runs through all columns (rows) one after another, so the
    // last record of one column pairs with the first of the next; a pair paints the samples strictly
    // between its positions in the column (row) of its first record.
    struct Pending {
        bool any = false;
        ST_GRAD rec{};
    };
    auto paintPairs = [&](Pending& prev, int n, auto&& paint) {
        for (int k = 0; k < n; ++k) {
            const ST_GRAD& r = recs[static_cast<size_t>(k)];
            if (prev.any)
                paint(prev.rec, r);
            prev.any = true;
            prev.rec = r;
        }
    };

    Pending prevCol;
    for (int x = 0; x < W; ++x) {
        const int n = fillGrads(src[0] + x, x, recs.data(), colStep, H, work.data(), threshold);
        paintPairs(prevCol, n, [&](const ST_GRAD& a, const ST_GRAD& b) {
            const BYTE v = a.kind == 1 && b.kind == 2 ? 90 : a.kind == 2 && b.kind == 1 ? 170 : 0;
            if (v)
                for (int y = a.pos + 1; y < b.pos; ++y)
                    rows[y][a.line] = v;
        });
    }
    Pending prevRow;
    for (int y = 0; y < H; ++y) {
        const int n = fillGrads(src[y], y, recs.data(), 1, W, work.data(), threshold);
        paintPairs(prevRow, n, [&](const ST_GRAD& a, const ST_GRAD& b) {
            BYTE* p = rows[a.line];
            if (a.kind == 1 && b.kind == 2) {
                for (int x = a.pos + 1; x < b.pos; ++x)
                    p[x] = p[x] == 90 ? 10 : 90;
            } else if (a.kind == 2 && b.kind == 1) {
                for (int x = a.pos + 1; x < b.pos; ++x)
                    p[x] = p[x] == 170 ? 250 : 170;
            }
        });
    }
}
