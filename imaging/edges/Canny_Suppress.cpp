// Non-maximum suppression of a 16-bit gradient magnitude over 16 direction codes, and the automatic edge
// threshold read off the histogram of the surviving ridge magnitudes.
#include "Canny.h"

#include "ImageAccess.h"
#include "imaging/edges/Canny_SuppressRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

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

template <bool OddRule>
void Canny::nonMaxSuppress16(CImage& magnitude, CImage& direction, CImage& edges, int threshold) {
    const int w = magnitude.GetWidth(), h = magnitude.GetHeight();
    if (w <= 0 || h <= 0)
        return;
    // The edge image is written whole below, frame and padding included, unless it is one of the inputs,
    // which then read as the zeroed image it becomes.
    const bool aliased = &edges == &magnitude || &edges == &direction;
    if (aliased || magnitude.GetBitCount() != 16 || !sharesSpan(magnitude, direction) || h < 5 || w < 5) {
        if (edges.Reallocate(w, h, 8, 0) && !aliased)
            return;
        if (magnitude.GetBitCount() != 16 || !sharesSpan(magnitude, direction) || h < 5 || w < 5)
            return;
    } else if (!quindle::imaging::reallocateForOverwrite(edges, w, h, 8)) {
        return;
    }
    const int span16 = magnitude.GetSpan() / 2;
    InitNmsOffsets(span16);

    // Local copies: the edge rows are bytes and could alias the object's tables.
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
    const size_t span = static_cast<size_t>(edges.GetSpan());
    // Rows within 2 of the border, and the two columns at each side of the others, are 0.
    for (int y = 0; y < h; ++y) {
        BYTE* e = edgeRows[y];
        if (y < 2 || y > h - 3) {
            std::memset(e, 0, span);
        } else {
            e[0] = e[1] = 0;
            std::memset(e + (w - 2), 0, span - static_cast<size_t>(w - 2));
        }
    }

    // The ring at distance 2 from the border walks with checks, since its steps can leave the image.
    auto checkedPixel = [&](int x, int y) {
        const uint16_t* mrow = magRows[y];
        const int m = mrow[x];
        const int d = dirRows[y][x];
        BYTE& e = edgeRows[y][x];
        e = 0;
        if (m < thr || d >= kDirections)
            return;
        const uint16_t* p = mrow + x;
        if (m > walkEnd<1, OddRule, true>(p, m, d, offsets[d], counts[d], steps[d], x, y, w, h) &&
            m > walkEnd<-1, OddRule, true>(p, m, d, offsets[d], counts[d], steps[d], x, y, w, h))
            e = kCandidate;
    };
    std::vector<BYTE> verdicts(static_cast<size_t>(w));
    std::vector<int> walkList(static_cast<size_t>(w));
    BYTE* out = verdicts.data();
    const uint16_t thr16 = static_cast<uint16_t>(std::min(thr, 65535));
    const int x0 = 3, x1 = w - 4;
    for (int y = 2; y <= h - 3; ++y) {
        if (y == 2 || y == h - 3 || x0 > x1) {
            for (int x = 2; x <= w - 3; ++x)
                checkedPixel(x, y);
            continue;
        }
        checkedPixel(2, y);
        checkedPixel(w - 3, y);
        // Pixels at least 3 from every border reach all their list steps (at most 3 pixels away).
        const uint16_t* mrow = magRows[y];
        const int walks =
            quindle::simd::nmsVerdictRow(magRows[y - 1] + x0, mrow + x0, magRows[y + 1] + x0, dirRows[y] + x0,
                                         x1 - x0 + 1, thr16, OddRule, out + x0, walkList.data());
        // Only the plateau pixels walk.
        {
            for (int i = 0; i < walks; ++i) {
                const int x = x0 + walkList[static_cast<size_t>(i)];
                const int m = mrow[x];
                const int d = dirRows[y][x];
                const uint16_t* p = mrow + x;
                out[x] =
                    m > walkEnd<1, OddRule, false>(p, m, d, offsets[d], counts[d], nullptr, x, y, w, h) &&
                            m > walkEnd<-1, OddRule, false>(p, m, d, offsets[d], counts[d], nullptr, x, y, w,
                                                            h)
                        ? quindle::simd::kNmsMax
                        : quindle::simd::kNmsNotMax;
            }
        }
        BYTE* __restrict erow = edgeRows[y];
        for (int x = x0; x <= x1; ++x)
            erow[x] = static_cast<BYTE>(out[x] << 7);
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
