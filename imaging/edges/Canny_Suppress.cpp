// Non-maximum suppression of a 16-bit gradient magnitude over 16 direction codes, and the automatic edge
// threshold read off the histogram of the surviving ridge magnitudes.
#include "Canny.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using quindle::imaging::RowTable;

namespace {

// Codes in the order of their angles 0, 22.5, ... 337.5 degrees from +x toward +y (y downward).
constexpr int kAngleOrder[Canny::kDirections] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3};

// The same span for the three images of a suppression: the magnitude's span in 16-bit values.
bool sharesSpan(const CImage& magnitude, const CImage& other) {
    return other.GetWidth() == magnitude.GetWidth() && other.GetHeight() == magnitude.GetHeight() &&
           other.GetBitCount() == 8 && other.GetSpan() * 2 == magnitude.GetSpan();
}

} // namespace

void Canny::InitNmsOffsets(int span16) {
    if (m_bNmsReady && m_nNmsSpan == span16)
        return;
    std::memset(m_NmsCount, 0, sizeof m_NmsCount);
    double angle = 0.0;
    for (int k = 0; k < kDirections; ++k, angle += 22.5) {
        const int d = kAngleOrder[k];
        const float x = static_cast<float>(angle) * 0.017453292f;
        const float c = std::cos(x), s = std::sin(x);
        for (float r = 0.0f; r < 3.0f; r += 0.2f) {
            const int dx = static_cast<int>(std::round(c * r));
            const int dy = static_cast<int>(std::round(s * r));
            if (dx == 0 && dy == 0)
                continue;
            bool known = false;
            for (int i = 0; i < m_NmsCount[d] && !known; ++i)
                known = m_NmsSteps[d][i][0] == dx && m_NmsSteps[d][i][1] == dy;
            if (known || m_NmsCount[d] == kNmsListRoom)
                continue;
            const int n = m_NmsCount[d]++;
            m_NmsSteps[d][n][0] = dx;
            m_NmsSteps[d][n][1] = dy;
            m_NmsOffsets[d][n] = dx - dy * span16;
        }
    }
    m_nNmsSpan = span16;
    m_bNmsReady = true;
}

namespace {

// The value that ends the walk from pixel p (magnitude m) along the direction list of code d, forward
// (Sign 1) or backward (Sign -1): equal values (a plateau) are passed over, and with the odd-code rule a
// larger first value of an odd code too. The last value read, also when the list runs out. Checked walks
// (pixels near the border, at (x, y) of an image w x h) stop before a step that leaves the image.
template <int Sign, bool OddRule, bool Checked>
[[gnu::always_inline]] inline int walkEnd(const uint16_t* p, int m, int d, const int* offsets, int count,
                                          const int (*steps)[2], int x, int y, int w, int h) {
    int v = m;
    for (int k = 0; k < count; ++k) {
        if constexpr (Checked) {
            const int nx = x + Sign * steps[k][0], ny = y + Sign * steps[k][1];
            if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                break;
        }
        v = p[Sign * offsets[k]];
        if (OddRule && k == 0 && (d & 1) && v > m)
            continue;
        if (v != m)
            break;
    }
    return v;
}

} // namespace

namespace {

// The inner pixels of one row (at least 3 from every border, so every list step is inside the image),
// without branches: every list is padded to 4 steps with its last step (reading it again ends the walk
// on the same value, as a list that runs out does), and the pixels without a direction take the lists of
// code 16, whose steps stay on the pixel and so never end below it. OddLanes marks the codes of the
// odd-code rule.
template <bool OddRule>
void suppressRowInner(const uint16_t* __restrict mrow, const BYTE* __restrict drow, BYTE* __restrict erow,
                      int x0, int x1, const int (*lists)[4], int threshold) {
    for (int x = x0; x <= x1; ++x) {
        const int m = mrow[x];
        const int dv = drow[x];
        const int d = dv < Canny::kDirections ? dv : Canny::kDirections;
        const int* o = lists[d];
        const uint16_t* p = mrow + x;
        const int f0 = p[o[0]], f1 = p[o[1]], f2 = p[o[2]], f3 = p[o[3]];
        const int b0 = p[-o[0]], b1 = p[-o[1]], b2 = p[-o[2]], b3 = p[-o[3]];
        bool skipF = f0 == m, skipB = b0 == m;
        if constexpr (OddRule) {
            const bool odd = (d & 1) != 0;
            skipF = skipF || (odd && f0 > m);
            skipB = skipB || (odd && b0 > m);
        }
        int f = f2 != m ? f2 : f3;
        f = f1 != m ? f1 : f;
        f = skipF ? f : f0;
        int b = b2 != m ? b2 : b3;
        b = b1 != m ? b1 : b;
        b = skipB ? b : b0;
        erow[x] = (m >= threshold) & (m > f) & (m > b) ? Canny::kCandidate : 0;
    }
}

} // namespace

template <bool OddRule>
void Canny::nonMaxSuppress16(CImage& magnitude, CImage& direction, CImage& edges, int threshold) {
    const int w = magnitude.GetWidth(), h = magnitude.GetHeight();
    if (w <= 0 || h <= 0 || !edges.Reallocate(w, h, 8, 0))
        return;
    if (magnitude.GetBitCount() != 16 || !sharesSpan(magnitude, direction) || h < 5 || w < 5)
        return;
    const int span16 = magnitude.GetSpan() / 2;
    InitNmsOffsets(span16);

    // Local copies: the edge rows are bytes and could alias the object's tables.
    int lists[kDirections + 1][4] = {};
    for (int d = 0; d < kDirections; ++d)
        for (int k = 0; k < 4; ++k)
            lists[d][k] = m_NmsOffsets[d][std::min(k, m_NmsCount[d] - 1)];
    int counts[kDirections];
    int offsets[kDirections][kNmsListRoom];
    int steps[kDirections][kNmsListRoom][2];
    std::memcpy(counts, m_NmsCount, sizeof counts);
    std::memcpy(offsets, m_NmsOffsets, sizeof offsets);
    std::memcpy(steps, m_NmsSteps, sizeof steps);

    const RowTable<const uint16_t> magRows(magnitude);
    const RowTable<const BYTE> dirRows(direction);
    const RowTable<BYTE> edgeRows(edges);
    const int thr = std::max(threshold, 0);

    // The ring at distance 2 from the border walks with checks, since its steps can leave the image.
    auto checkedPixel = [&](int x, int y) {
        const uint16_t* mrow = magRows[y];
        const int m = mrow[x];
        const int d = dirRows[y][x];
        if (m < thr || d >= kDirections)
            return;
        const uint16_t* p = mrow + x;
        if (m > walkEnd<1, OddRule, true>(p, m, d, offsets[d], counts[d], steps[d], x, y, w, h) &&
            m > walkEnd<-1, OddRule, true>(p, m, d, offsets[d], counts[d], steps[d], x, y, w, h))
            edgeRows[y][x] = kCandidate;
    };
    for (int y = 2; y <= h - 3; ++y) {
        if (y == 2 || y == h - 3 || w < 7) {
            for (int x = 2; x <= w - 3; ++x)
                checkedPixel(x, y);
            continue;
        }
        checkedPixel(2, y);
        suppressRowInner<OddRule>(magRows[y], dirRows[y], edgeRows[y], 3, w - 4, lists, thr);
        checkedPixel(w - 3, y);
    }
}

void Canny::NonMaxSuppress16(CImage& magnitude, CImage& direction, CImage& edges, int threshold) {
    nonMaxSuppress16<true>(magnitude, direction, edges, threshold);
}

void Canny::NonMaxSuppress16Plain(CImage& magnitude, CImage& direction, CImage& edges, int threshold) {
    nonMaxSuppress16<false>(magnitude, direction, edges, threshold);
}

void Canny::FindEdgeThreshold(uint32_t* histogram, uint32_t* smoothed, int bins) {
    // The minimum and peak tests look 7 bins past the last one computed; those bins count as 0.
    const int n = std::clamp(bins, 1, kHistBins - 8);
    uint32_t* s = smoothed;
    const uint32_t* hst = histogram;
    s[0] = 0;
    long long total = 0;
    for (int i = 1; i < n; ++i) {
        s[i] = static_cast<uint32_t>((static_cast<unsigned long long>(hst[i - 1]) + hst[i] + hst[i + 1]) / 3);
        total += s[i];
    }
    std::fill(s + n, s + kHistBins, 0u);

    m_nMinimaCount = 0;
    bool peakFound = false;
    m_nFirstPeak = 1;
    long long area = 0, moment = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = s[i];
        area += v;
        moment += static_cast<long long>(i) * v;
        bool minimum = true;
        for (int k = 1; k <= 7 && minimum; ++k)
            minimum = s[i + k] > v && (i - k <= 0 || s[i - k] > v);
        if (minimum && m_nMinimaCount < kMaxMinima)
            m_Minima[m_nMinimaCount++] = i;
        if (!peakFound) {
            bool peak = s[i + 1] < v && s[i + 2] < v;
            if (i - 1 > 0)
                peak = peak && s[i - 1] < v;
            if (i - 2 > 0)
                peak = peak && s[i - 2] < v;
            if (peak) {
                m_nFirstPeak = i;
                peakFound = true;
            }
        }
    }

    const int p = m_nFirstPeak;
    long long areaLow = 0, momentLow = 0;
    for (int i = 0; i < p && i < n; ++i) {
        areaLow += s[i];
        momentLow += static_cast<long long>(i) * s[i];
    }
    // Fewer than a tenth of the candidates below the first peak: the mean is pulled down by a tenth.
    if (areaLow < total / 10)
        area += total / 10;
    const long long areaHigh = area - areaLow;
    int t = 10;
    if (areaHigh > 0)
        t = static_cast<int>(static_cast<float>(moment - momentLow) / static_cast<float>(areaHigh));
    if (m_nMinimaCount > 0)
        t = std::min(t, m_Minima[0]);
    t = std::clamp(t, 0, n - 1);

    // More than a tenth of the image at or above t: raise t bin by bin until less than a tenth lies above
    // it, but not past 4 x the first peak (or the second minimum, when that is further).
    if (m_nPixelCount > 0) {
        long long tail = 0;
        for (int i = t; i < n; ++i)
            tail += s[i];
        const float pixels = static_cast<float>(m_nPixelCount);
        if (static_cast<double>(static_cast<float>(tail) / pixels) > 0.1) {
            int limit = 4 * p;
            if (m_nMinimaCount >= 2)
                limit = std::max(limit, m_Minima[1]);
            if (t < limit) {
                int i = t;
                bool found = false;
                for (; i < limit && i < n; ++i) {
                    tail -= s[i];
                    if (static_cast<double>(static_cast<float>(tail) / pixels) < 0.1) {
                        found = true;
                        break;
                    }
                }
                t = found ? i : limit;
            }
        }
    }
    m_nEdgeThreshold = t;
}
