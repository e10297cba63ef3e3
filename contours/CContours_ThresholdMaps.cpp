// Threshold and grey-level maps from the contours of a buffer: a local grey threshold is written along
// every contour into an 8-bit map of the source's size and spread to the empty pixels by linear
// interpolation (8.8 fixed point), for a binarisation that compares each pixel with its local value. The
// plain map builder also decides for each closed spot whether its inner side is the darker one.
#include "CContours.h"

#include "CMat.h"
#include "contours/ChainCodeSteps.h"
#include "contours/ContourPaint.h"

#include "CImage.h"
#include "CRect.h"
#include "ImageAccess.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using quindle::contours::spotCount;
using quindle::contours::walkPath;
using quindle::imaging::RowTable;

namespace {

// Source and map must be 8-bit images of one size.
bool matchingPlanes(const RowTable<BYTE>& src, const RowTable<BYTE>& map) {
    return !src.empty() && src.bits() == 8 && map.bits() == 8 && src.width() == map.width() &&
           src.height() == map.height();
}

// Threshold at path point (x, y): the mean of the pixel and its right neighbour, averaged with the same
// mean one row further down except on the last row (integer halvings), less offset, clamped into
// [min(maxValue, 32), maxValue]. Reads are clamped into the image.
int pathThreshold(const RowTable<BYTE>& src, int x, int y, int offset, int maxValue) {
    const int x0 = std::clamp(x, 0, src.width() - 1), x1 = std::min(x0 + 1, src.width() - 1);
    const int y0 = std::clamp(y, 0, src.height() - 1);
    int g = (src[y0][x0] + src[y0][x1]) / 2;
    if (y0 < src.height() - 1)
        g = (g + (src[y0 + 1][x0] + src[y0 + 1][x1]) / 2) / 2;
    return std::min(std::max(g - offset, std::min(maxValue, 32)), maxValue);
}

// Linear interpolation in 8.8 fixed point between the set pixels at a and b of a line of pixels.
template <class At> void interpolateGap(At at, int a, int b) {
    const int va = at(a), vb = at(b);
    const int step = (vb - va) * 256 / (b - a);
    int acc = va * 256 + 128;
    for (int i = a + 1; i < b; ++i) {
        acc += step;
        at(i) = static_cast<BYTE>(acc >> 8);
    }
}

// Fills every gap of more than one pixel between consecutive non-zero pixels of row[from..to].
void interpolateRow(BYTE* row, int from, int to) {
    int prev = -1;
    for (int x = from; x <= to; ++x) {
        if (!row[x])
            continue;
        if (prev >= 0 && x - prev > 1)
            interpolateGap([row](int i) -> BYTE& { return row[i]; }, prev, x);
        prev = x;
    }
}

// Paints the thresholds of every spot whose GradAv reaches minGrad (see Draw_All_Contours_OnTimg);
// writable(x, y) limits the pixels written.
template <class Writable>
void paintThresholds(CContours& store, int buf, const RowTable<BYTE>& src, const RowTable<BYTE>& map,
                     int offset, int maxValue, float minGrad, Writable writable) {
    int count = 0;
    if (!spotCount(store, buf, count))
        return;
    const int w = src.width(), h = src.height();
    maxValue &= 0xFF;
    for (int k = 0; k < count; ++k) {
        SPOT_INFO& s = store.pSpots[buf][k];
        if (!(s.GradAv >= minGrad))
            continue;
        long long side = 0;
        int x = s.StartX, y = s.StartY;
        const UINT32 len = s.pPath ? s.PathLen : 0;
        for (UINT32 i = 0; i < len; ++i) {
            const BYTE code = s.pPath[i];
            if (!quindle::contours::kSteps.isStep[code])
                continue;
            const int t = pathThreshold(src, x, y, offset, maxValue);
            const int dx = quindle::contours::kSteps.dx[code], dy = quindle::contours::kSteps.dy[code];
            x += dx;
            y += dy;
            if (x >= 1 && x < w && y >= 1 && y < h && writable(x, y))
                map[y][x] = static_cast<BYTE>(t);
            if (x >= 3 && x < w - 2 && y >= 3 && y < h - 2) {
                constexpr int kNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (const auto& d : kNeighbours)
                    if (writable(x + d[0], y + d[1]))
                        map[y + d[1]][x + d[0]] = static_cast<BYTE>(t);
                // The step turned a quarter: one row down for a step left, one row up for a step right.
                const int nx = dy, ny = -dx;
                side += static_cast<int>(src[y + ny][x + nx]) - static_cast<int>(src[y - ny][x - nx]);
            }
        }
        s.Flags &= ~SF_INVERS;
        if (s.Flags & SF_CLOSED) {
            const bool inner = (s.Flags & SF_INNER) != 0;
            if ((inner && side < 0) || (!inner && side > 0))
                s.Flags |= SF_INVERS;
        }
    }
}

// The receipt maps: rows start and end at maxValue and are interpolated; then each column is
// interpolated between the pixels the contours painted, raising pixels only.
void completeReceiptMap(const RowTable<BYTE>& map, int maxValue) {
    const int w = map.width(), h = map.height();
    std::vector<BYTE> painted(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::copy(map[y], map[y] + w, painted.begin() + static_cast<std::ptrdiff_t>(y) * w);
    const BYTE edge = static_cast<BYTE>(maxValue & 0xFF);
    for (int y = 0; y < h; ++y) {
        BYTE* row = map[y];
        row[0] = edge;
        row[w - 1] = edge;
        interpolateRow(row, 0, w - 1);
    }
    for (int x = 0; x < w; ++x) {
        int prev = -1;
        for (int y = 0; y < h; ++y) {
            const BYTE v = painted[static_cast<size_t>(y) * w + x];
            if (!v)
                continue;
            if (prev >= 0 && y - prev > 1) {
                const int va = painted[static_cast<size_t>(prev) * w + x];
                const int step = (v - va) * 256 / (y - prev);
                int acc = va * 256 + 128;
                for (int i = prev + 1; i < y; ++i) {
                    acc += step;
                    BYTE& p = map[i][x];
                    p = std::max(p, static_cast<BYTE>(acc >> 8));
                }
            }
            prev = y;
        }
    }
}

// Mean grey of the path pixels of a spot and of the spots of the edge chain it heads (at most Level
// spots along EndLink); the pixel after the last code counts. x range of those spots in left, right.
// False when no path pixel lies in the image.
bool chainPathMean(const CContours& store, int buf, int count, int spot, const RowTable<BYTE>& src, int floor,
                   int& mean, int& left, int& right) {
    long long sum = 0, n = 0;
    left = INT_MAX, right = INT_MIN;
    const SPOT_INFO* spots = store.pSpots[buf];
    const int limit = std::max<int>(spots[spot].Level, 1);
    for (int k = 0, cur = spot; k < limit && cur >= 0 && cur < count; ++k, cur = spots[cur].EndLink) {
        const SPOT_INFO& s = spots[cur];
        if (s.PathLen == 0)
            continue;
        left = std::min<int>(left, s.Left);
        right = std::max<int>(right, s.Right);
        walkPath(s, true, [&](int x, int y, int, int) {
            if (!src.inside(x, y))
                return;
            sum += std::max<int>(src[y][x], floor);
            ++n;
        });
        if (k > 0 && cur == spot)
            break;
    }
    if (n == 0)
        return false;
    mean = static_cast<int>(sum / n);
    return true;
}

// Fills each run of empty pixels of row mid between two filled ones with the mean of the two, over the
// rows top..bottom where they are still empty.
void fillBandGaps(const RowTable<BYTE>& map, int mid, int top, int bottom) {
    if (mid < 0 || mid >= map.height())
        return;
    top = std::max(top, 0), bottom = std::min(bottom, map.height() - 1);
    const BYTE* row = map[mid];
    int prev = -1;
    for (int x = 0; x < map.width(); ++x) {
        if (!row[x])
            continue;
        if (prev >= 0 && x - prev > 1) {
            const BYTE v = static_cast<BYTE>((row[prev] + row[x]) / 2);
            for (int y = top; y <= bottom; ++y) {
                BYTE* r = map[y];
                for (int i = prev + 1; i < x; ++i)
                    if (!r[i])
                        r[i] = v;
            }
        }
        prev = x;
    }
}

} // namespace

void CContours::Draw_All_Contours_OnTimg(int buf, CImage& src, CImage& tImg, int offset, int maxValue,
                                         int /*unused*/, float minGrad, bool exportImage) {
    const RowTable<BYTE> s(src), t(tImg);
    if (!matchingPlanes(s, t))
        return;
    paintThresholds(*this, buf, s, t, offset, maxValue, minGrad, [](int, int) { return true; });
    if (exportImage)
        tImg.ExportFile(L"\\results\\tImg1.bmp");
    for (int y = 1; y < t.height(); ++y)
        interpolateRow(t[y], 0, t.width() - 1);
}

void CContours::Draw_All_Contours_OnTimg_4Recipts(int buf, CImage& src, CImage& tImg, int offset,
                                                  int maxValue, int /*unused*/, float minGrad,
                                                  const RECT* rect) {
    const RowTable<BYTE> s(src), t(tImg);
    if (!matchingPlanes(s, t))
        return;
    const RECT r = rect ? *rect : RECT{0, 0, t.width() - 1, t.height() - 1};
    const int left = r.left + 2, top = r.top + 2, right = r.right - 2, bottom = r.bottom - 2;
    paintThresholds(*this, buf, s, t, offset, maxValue, minGrad,
                    [&](int x, int y) { return x >= left && x <= right && y >= top && y <= bottom; });
    completeReceiptMap(t, maxValue);
}

void CContours::Draw_All_Contours_OnTimg_4ReciptsChain(int buf, CImage& src, CImage& tImg, int offset,
                                                       int maxValue, int /*unused*/, float minGrad,
                                                       const CHAIN_INFO* line) {
    const RowTable<BYTE> s(src), t(tImg);
    if (!matchingPlanes(s, t))
        return;
    const int w = t.width(), h = t.height();
    // Band of each column from the text line's top and bottom lines, 16.16 fixed point, rounded.
    std::vector<int> bandTop(static_cast<size_t>(w), 0), bandBottom(static_cast<size_t>(w), h - 1);
    if (line) {
        auto fixed = [](float v) {
            return static_cast<long long>(
                std::llround(std::clamp(static_cast<double>(v), -1.0e9, 1.0e9) * 65536.0));
        };
        const long long slope = fixed(line->Slope), top = fixed(line->TopIntercept),
                        bot = fixed(line->BotIntercept);
        for (int x = 0; x < w; ++x) {
            bandTop[x] = static_cast<int>((top + slope * x + 0x8000) >> 16);
            bandBottom[x] = static_cast<int>((bot + slope * x + 0x8000) >> 16);
        }
    }
    paintThresholds(*this, buf, s, t, offset, maxValue, minGrad, [&](int x, int y) {
        return x >= 2 && x <= w - 3 && y >= 2 && y <= h - 3 && y >= bandTop[x] && y <= bandBottom[x];
    });
    completeReceiptMap(t, maxValue);
}

void CContours::Draw_All_ContoursChains_OnTimg(int buf, CImage& src, CImage& tImg, int offset, int packed,
                                               bool takeOpen) {
    const RowTable<BYTE> s(src), t(tImg);
    int count = 0;
    if (!matchingPlanes(s, t) || !spotCount(*this, buf, count) || !pChains[buf])
        return;
    const int w = t.width(), h = t.height();
    const int factor = packed >> 16;
    const int inverted = (packed & 0xFFFF) != 0;
    const int nCh = std::clamp(nChains[buf], 0, maxChainIdx[buf] + 1);
    CHAIN_INFO* chains = pChains[buf];

    // Valid chains in 50 bins of GradAv, taken from the strongest bin down.
    std::vector<int> valid;
    float lo = 0, hi = 0;
    for (int c = 0; c < nCh; ++c) {
        if (chains[c].Stat != kChainValid)
            continue;
        const float g = chains[c].GradAv;
        if (valid.empty())
            lo = hi = g;
        lo = std::min(lo, g), hi = std::max(hi, g);
        valid.push_back(c);
    }
    constexpr int kBins = 50;
    const float binWidth = std::max((hi - lo) / kBins, 1.0f);
    std::vector<std::vector<int>> bins(kBins);
    for (int c : valid) {
        const float f = (chains[c].GradAv - lo) / binWidth;
        const int b = f == f ? std::clamp(static_cast<int>(f), 0, kBins - 1) : 0;
        bins[b].push_back(c);
    }

    CMat mat;
    const long long areaLimit = static_cast<long long>(w) * h / 8;
    for (int b = kBins - 1; b >= 0; --b) {
        for (int c : bins[b]) {
            const CHAIN_INFO& ch = chains[c];
            const int bandTop = std::max<int>(ch.Top, 1), bandBottom = std::min<int>(ch.Bottom + 2, h - 1);
            if (bandTop > bandBottom)
                continue;
            int level = 255;
            if (factor) {
                HIST_HILL hills[8] = {};
                const CRect box(ch.Left, bandTop, ch.Right + 1, bandBottom + 1);
                const int nHills = mat.FindImageHistHills(src, &box, hills, 8);
                if (nHills <= 0)
                    continue;
                int confidence = 0;
                level = mat.ThresholdFromHills(hills, nHills, inverted, factor, &confidence);
            }
            const int bandH = bandBottom - bandTop + 1;
            auto overlaps = [&](const SPOT_INFO& sp) {
                const int ov = std::min<int>(sp.Bottom, bandBottom) - std::max<int>(sp.Top, bandTop) + 1;
                const int ownH = sp.Bottom - sp.Top + 1;
                return ov > 0 &&
                       (2 * ov >= bandH || static_cast<float>(ov) >= 0.4f * static_cast<float>(ownH));
            };
            auto value = [&](int x, int y) { return std::min(level, std::max(s[y][x] - offset, 32)); };
            auto inBand = [&](int x, int y) { return t.inside(x, y) && y >= bandTop && y <= bandBottom; };

            for (int k = 0; k < count; ++k) {
                const SPOT_INFO& sp = pSpots[buf][k];
                const bool closed = (sp.Flags & SF_CLOSED) != 0;
                if (sp.Area > areaLimit || !(closed || takeOpen || !factor) || !overlaps(sp))
                    continue;
                // The inner side of a path: left of the direction of travel on an outer contour.
                const int sideSign = (sp.Flags & SF_INNER) ? -1 : 1;
                walkPath(sp, true, [&](int x, int y, int dx, int dy) {
                    if (!inBand(x, y))
                        return;
                    const int v = value(x, y);
                    t[y][x] = static_cast<BYTE>(v);
                    for (int d = 1; d <= 2; ++d) {
                        const int ix = x + sideSign * d * dy, iy = y - sideSign * d * dx;
                        if (!t.inside(ix, iy))
                            continue;
                        BYTE& p = t[iy][ix];
                        if (!(p != 0 && p < v))
                            p = static_cast<BYTE>(v);
                    }
                });
            }
            for (int k = 0; k < count; ++k) {
                const SPOT_INFO& sp = pSpots[buf][k];
                if ((factor && !(sp.Flags & SF_CLOSED)) || !overlaps(sp))
                    continue;
                walkPath(sp, true, [&](int x, int y, int, int) {
                    if (inBand(x, y))
                        t[y][x] = static_cast<BYTE>(value(x, y));
                });
            }

            const int left = std::max(ch.Left - 2, 0), right = std::min(ch.Right + 2, w - 1);
            const int top = std::max(ch.Top - 2, 0), bottom = std::min(ch.Bottom + 2, h - 1);
            if (left > right || top > bottom)
                continue;
            for (int y = top; y <= bottom; ++y)
                interpolateRow(t[y], left, right);
            if (!factor)
                continue;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x) {
                    BYTE& p = t[y][x];
                    if (p)
                        continue;
                    const int above = y > 0 ? t[y - 1][x] : 0, below = y + 1 < h ? t[y + 1][x] : 0;
                    if (above && below)
                        p = static_cast<BYTE>((above + below) / 2);
                    else if (above || below)
                        p = static_cast<BYTE>(above ? above : below);
                }
        }
    }
}

void CContours::Draw_ChainsContours_OnTimg(int buf, CImage& src, CImage& out) {
    const RowTable<BYTE> s(src), o(out);
    int count = 0;
    if (!matchingPlanes(s, o) || !spotCount(*this, buf, count) || !pChains[buf])
        return;
    const int w = o.width(), h = o.height();
    const int nCh = std::clamp(nChains[buf], 0, maxChainIdx[buf] + 1);
    // The chain that last visited each spot: a walk along NextInChain stops at a spot seen before.
    std::vector<int> seen(static_cast<size_t>(count), -1);
    for (int c = 0; c < nCh; ++c) {
        const CHAIN_INFO& ch = pChains[buf][c];
        if (ch.Stat != kChainValid)
            continue;
        const int top = std::max(ch.Top - 5, 0), bottom = std::min(ch.Bottom + 5, h - 1);
        for (int sp = ch.FirstSpot; sp >= 0 && sp < count && seen[sp] != c;
             sp = pSpots[buf][sp].NextInChain) {
            seen[sp] = c;
            int mean = 0, left = 0, right = 0;
            if (!chainPathMean(*this, buf, count, sp, s, 32, mean, left, right))
                continue;
            left = std::max(left - 5, 0), right = std::min(right + 5, w - 1);
            for (int y = top; y <= bottom; ++y) {
                BYTE* row = o[y];
                for (int x = left; x <= right; ++x)
                    row[x] = row[x] ? std::min(row[x], static_cast<BYTE>(mean)) : static_cast<BYTE>(mean);
            }
        }
    }
    for (int c = 0; c < nCh; ++c) {
        const CHAIN_INFO& ch = pChains[buf][c];
        if (ch.Stat != kChainValid)
            continue;
        const int top = std::max(ch.Top - 5, 0), bottom = std::min(ch.Bottom + 5, h - 1);
        fillBandGaps(o, (top + bottom) / 2, top, bottom);
    }
}

void CContours::Draw_CloseContours_OnTimg(int buf, CImage& src, CImage& out) {
    const RowTable<BYTE> s(src), o(out);
    int count = 0;
    if (!matchingPlanes(s, o) || !spotCount(*this, buf, count))
        return;
    const int w = o.width(), h = o.height();
    for (int k = 0; k < count; ++k) {
        const SPOT_INFO& sp = pSpots[buf][k];
        if (sp.Flags < SF_TRACED)
            continue;
        int mean = 0, left = 0, right = 0;
        if (!chainPathMean(*this, buf, count, k, s, 0, mean, left, right))
            continue;
        left = std::max(left - 5, 0), right = std::min(right + 5, w - 1);
        const int top = std::max(std::min<int>(sp.Top, 10), 0);
        const int bottom = std::min(std::max<int>(sp.Bottom, h - 10), h - 1);
        for (int y = top; y <= bottom; ++y) {
            BYTE* row = o[y];
            for (int x = left; x <= right; ++x)
                row[x] = row[x] ? static_cast<BYTE>((row[x] + mean) / 2) : static_cast<BYTE>(mean);
        }
    }
    fillBandGaps(o, h / 2, 5, h - 5);
}
