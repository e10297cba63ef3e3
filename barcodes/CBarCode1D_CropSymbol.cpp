// Measurement of a PDF417 candidate: rows sampled between its two side lines are summed into one
// profile of a 4-tap edge operator, whose strong peaks of one sign are the bars that open each codeword;
// their most frequent spacing is the codeword width, and walking codeword by codeword from a pair of
// peaks that far apart finds the first and last codeword boundaries.
#include "CBarCode1D.h"

#include "CContours.h"
#include "numeric/Rounding.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr int kOrigin = 50;      // pixels of profile before the first line
constexpr int kTail = 50;        // and after the last one
constexpr int kSideInset = 10;   // rows kept clear of each side line
constexpr int kMinCodeword = 30; // pixels: narrower codewords cannot be read

} // namespace

void CBarCode1D::MeasureSymbol(const std::vector<SLine>& lines, int first, int last, bool horizontal,
                               int candidate2D, const CImage& crop) {
    CContours& store = mainContours;
    const int c2d = std::clamp(candidate2D, 0, 9);
    // A candidate whose measurement stores nothing is refused by the readers' width check.
    store.barAreaCwWidth[c2d] = 0;
    store.barAreaReversed[c2d] = 0;
    for (int k = 0; k < 4; ++k)
        store.barSymbolEnds[k][c2d] = 0;
    const int n = static_cast<int>(lines.size());
    if (n == 0 || !quindle::imaging::hasPixels(crop, 8))
        return;
    first = std::clamp(first, 0, n - 1);
    last = std::clamp(last, first, n - 1);
    const auto s = [&](int k) { return horizontal ? lines[size_t(k)].y1 : lines[size_t(k)].x1; };
    const auto e = [&](int k) { return horizontal ? lines[size_t(k)].y2 : lines[size_t(k)].x2; };
    const float a1 = store.barSide1Slope[c2d], b1 = store.barSide1Intercept[c2d];
    const float a2 = store.barSide2Slope[c2d], b2 = store.barSide2Intercept[c2d];
    const float D = b2 - b1;
    const float lead = std::min(s(first), e(first));
    const float u = std::min(float(kOrigin), lead);
    const float start = lead - u, end = std::max(s(last), e(last)) + float(kTail);
    // Rows run across the bars: along x for vertical bars, along y for horizontal ones.
    const int rowExtent = horizontal ? crop.GetHeight() : crop.GetWidth();
    const int P = std::min(RoundFloatToInt(end - start) + 15, rowExtent - 2);
    if (P < 8)
        return;
    std::vector<float> profile(size_t(P) + 1, 0.0f);
    const quindle::imaging::RowTable<const BYTE> rows(crop);
    const auto pixel = [&](int x, int y) -> int {
        // x along the row, y across it.
        return horizontal ? rows[x][y] : rows[y][x];
    };
    const int lenAcross = horizontal ? crop.GetWidth() : crop.GetHeight();
    const int tEnd = RoundFloatToInt(D) - 11;
    for (int t = kSideInset; t <= tEnd; ++t) {
        const float f = float(t) / D;
        const float slope = (1 - f) * a1 + f * a2;
        const int x0 = RoundFloatToInt((1 - f) * (s(first) - u) + f * (e(first) - u));
        float y = (1 - f) * b1 + f * b2 + slope * float(x0);
        for (int entry = 2; entry <= P - 3; ++entry, y += slope) {
            const int x = x0 + entry - 2;
            const int yr = RoundFloatToInt(y);
            if (x < 0 || x + 3 >= rowExtent || yr < 0 || yr >= lenAcross)
                continue;
            profile[size_t(entry)] +=
                float(2 * pixel(x, yr) + pixel(x + 1, yr) - pixel(x + 2, yr) - 2 * pixel(x + 3, yr));
        }
    }
    float maxV = 0, minV = 0;
    for (int i = P / 3; i <= 2 * P / 3 - 1; ++i) {
        maxV = std::max(maxV, profile[size_t(i)]);
        minV = std::min(minV, profile[size_t(i)]);
    }
    const float M = std::max(maxV, -minV);
    int sg = maxV >= -minV ? 1 : -1;
    if (maxV == -minV && M > 0) {
        // Both signs reach the same extreme when a few sampled rows happen to align some bar ends as
        // well as the codeword starts: the sign with more local extremes that high is the one of the
        // codeword starts, which align at every codeword.
        int high[2] = {0, 0};
        for (int i = std::max(P / 3, 1); i <= 2 * P / 3 - 1 && i < P; ++i) {
            const float v = profile[size_t(i)];
            if (v >= 0.9f * M && v >= profile[size_t(i) - 1] && v > profile[size_t(i) + 1])
                ++high[0];
            else if (v <= -0.9f * M && v <= profile[size_t(i) - 1] && v < profile[size_t(i) + 1])
                ++high[1];
        }
        sg = high[1] > high[0] ? -1 : 1;
    }
    const bool flip = sg < 0;
    const auto sv = [&](int i) { return float(sg) * profile[size_t(i)]; };
    const float peakFloor = float(RoundFloatToInt(0.6f * M));
    const float peakSum = float(RoundFloatToInt(1.2f * M));
    std::vector<int> peaks;
    for (int i = P / 8; i <= P - P / 8 - 1;) {
        if (sv(i) < 0) {
            ++i;
            continue;
        }
        int best = i, j = i + 1;
        while (j <= P - P / 8 - 1 && sv(j) >= 1) {
            if (sv(j) > sv(best))
                best = j;
            ++j;
        }
        if (best > 0 && best < P) {
            const float v = sv(best), l = std::fabs(profile[size_t(best) - 1]),
                        r = std::fabs(profile[size_t(best) + 1]);
            if (v > peakFloor && l + std::fabs(profile[size_t(best)]) + r > peakSum && v >= l && v >= r)
                peaks.push_back(best);
        }
        i = std::max(j, i + 1);
    }
    if (peaks.size() < 2)
        return;
    std::vector<int> dists;
    for (size_t k = 1; k < peaks.size(); ++k)
        dists.push_back(peaks[k] - peaks[k - 1]);
    // The narrow bars of the start and stop patterns give peaks a module or two apart: in a symbol of
    // few columns they are as many as the codeword boundaries, and a distance under the narrowest
    // readable codeword is never the codeword width while a wider one is there to vote for.
    if (std::any_of(dists.begin(), dists.end(), [](int d) { return d >= kMinCodeword; }))
        dists.erase(std::remove_if(dists.begin(), dists.end(), [](int d) { return d < kMinCodeword; }),
                    dists.end());
    std::map<int, int> counts;
    for (int d : dists)
        ++counts[d];
    int w = 0, wCount = 0;
    for (int d : dists)
        if (counts[d] > wCount)
            w = d, wCount = counts[d];
    if (wCount < 2) {
        int bestNear = -1;
        for (int d : dists) {
            int near = 0;
            for (int o : dists)
                near += std::abs(o - d) <= 2;
            if (near > bestNear)
                bestNear = near, w = d;
        }
    }
    store.barAreaCwWidth[c2d] = float(w);
    store.barAreaReversed[c2d] = flip ? 1 : 0;
    if (w < kMinCodeword)
        return;
    const float tau = std::max(2.0f * float(w) / 17.0f, 5.0f);
    size_t anchor = peaks.size();
    for (size_t k = 1; k < peaks.size(); ++k)
        if (std::fabs(float(peaks[k] - peaks[k - 1] - w)) <= tau) {
            anchor = k - 1;
            break;
        }
    if (anchor == peaks.size())
        return;
    const int p0 = peaks[anchor], p1 = peaks[anchor + 1];
    // One walk codeword by codeword; dir -1 toward the start, +1 toward the end. Returns the boundaries
    // found, outermost last. The outermost is the guard pattern's first bar (the start pattern's, or the
    // stop pattern's last one-module bar, which lies a codeword after the stop's start), so the boundary
    // one step inward of it is the row indicator's start or the stop's: a walk goes on while its window
    // begins inside the profile, and a boundary less than a codeword from the origin is taken and ends it.
    // Stopping before such a boundary, or before a window that the profile's end cuts, would leave an end
    // a codeword inside whenever the crop's margin is narrower than a codeword.
    const auto walk = [&](int from, int dir) {
        std::vector<int> found;
        float R = std::min(peakFloor, sv(p0));
        int c = from;
        for (;;) {
            if (dir > 0 && !(RoundFloatToInt(float(c + w) - tau) < P - 2))
                break;
            const float centre = dir < 0 ? std::max(float(c - w), 1.0f) : float(c + w);
            const int lo = std::max(1, RoundFloatToInt(centre - tau));
            const int hi = std::min(P - 2, RoundFloatToInt(centre + tau));
            int best = -1;
            for (int i = lo; i < hi; ++i)
                if (sv(i) > 0.6f * R && (best < 0 || sv(i) > sv(best)))
                    best = i;
            if (best < 0)
                break;
            found.push_back(best);
            if (dir < 0 && best < w)
                break;
            R = std::min(R, sv(best));
            c = best;
        }
        return found;
    };
    const std::vector<int> back = walk(p0, -1);
    const std::vector<int> ahead = walk(p1, +1);
    // One step inward of the outermost boundary found.
    const int B1 = back.empty() ? p1 : (back.size() >= 2 ? back[back.size() - 2] : p0);
    const int B2 = ahead.empty() ? p0 : (ahead.size() >= 2 ? ahead[ahead.size() - 2] : p1);
    store.barSymbolEnds[0][c2d] = float(B1) + s(first) - u;
    store.barSymbolEnds[1][c2d] = float(B1) + e(first) - u;
    store.barSymbolEnds[2][c2d] = float(B2) + s(first) - u;
    store.barSymbolEnds[3][c2d] = float(B2) + e(first) - u;
}
