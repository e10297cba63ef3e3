// Non-maximum suppression of a 16-bit gradient magnitude over 16 direction codes, and the automatic edge
// threshold read off the histogram of the surviving ridge magnitudes.
#include "Canny.h"

#include "ImageAccess.h"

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

namespace {

// Verdicts of the first steps of a pixel: 0 not a maximum, 1 a maximum, 2 a plateau that needs the walk.
constexpr uint16_t kNotMax = 0, kMax = 1, kWalk = 2;
// Direction class of a pixel: codes d and d + 8 have mirrored lists, so the verdict depends on d mod 8
// only; class 8 is a pixel without a direction or below the threshold.
constexpr uint16_t kNoClass = 8;

// Pixels per block of a row; blocks of flat ground (no pixel with a class) are passed over.
constexpr int kClassBlock = 256;

// The direction classes of one row: d mod 8, or kNoClass; present[b] tells whether block b of the row
// (from x0) holds a pixel with a class.
void classRow(const uint16_t* __restrict mrow, const BYTE* __restrict drow, uint16_t* __restrict cls, int x0,
              int x1, int threshold, bool* present) {
    const uint16_t thr = static_cast<uint16_t>(std::min(threshold, 65535));
    for (int xb = x0, b = 0; xb <= x1; xb += kClassBlock, ++b) {
        const int xe = std::min(xb + kClassBlock - 1, x1);
        uint16_t any = 0;
        for (int x = xb; x <= xe; ++x) {
            const uint16_t d = drow[x];
            const uint16_t ok = (d < Canny::kDirections) & (mrow[x] >= thr);
            cls[x] = ok ? static_cast<uint16_t>(d & 7) : kNoClass;
            any |= ok;
        }
        present[b] = any != 0;
    }
}

// The verdicts of every pixel of one row in a single pass, from the pixel's 8 neighbours: the first step
// of every class's list is a neighbour, and so is the second step of the odd classes (the diagonal behind
// the axis neighbour). Per class (forward first, second; backward first, second), with N the neighbour
// above and so on: 0 N; S. 1 N, NE; S, SW. 2 NE; SW. 3 E, NE; W, SW. 4 E; W. 5 E, SE; W, NW. 6 SE; NW.
// 7 S, SE; N, NW. Selecting by class lane by lane lets the compiler vectorise the whole pass.
template <bool OddRule>
void fusedVerdictRow(const uint16_t* __restrict up, const uint16_t* __restrict mid,
                     const uint16_t* __restrict dn, const uint16_t* __restrict cls, uint16_t* __restrict out,
                     int x0, int x1) {
    for (int x = x0; x <= x1; ++x) {
        const uint16_t v = mid[x];
        const uint16_t n = up[x], ne = up[x + 1], nw = up[x - 1];
        const uint16_t s = dn[x], se = dn[x + 1], sw = dn[x - 1];
        const uint16_t e = mid[x + 1], w = mid[x - 1];
        const uint16_t c = cls[x];
        const uint16_t c01 = c <= 1, c2 = c == 2, c345 = (c >= 3) & (c <= 5), c6 = c == 6;
        const uint16_t c13 = (c == 1) | (c == 3);
        uint16_t fa = c6 ? se : s, ba = c6 ? nw : n;
        fa = c345 ? e : fa;
        ba = c345 ? w : ba;
        fa = c2 ? ne : fa;
        ba = c2 ? sw : ba;
        fa = c01 ? n : fa;
        ba = c01 ? s : ba;
        const uint16_t fb = c13 ? ne : se;
        const uint16_t bb = c13 ? sw : nw;
        const uint16_t odd = c & 1;
        uint16_t fallFo, riseFo, fallBo, riseBo;
        if constexpr (OddRule) {
            fallFo = (fa < v) | (fb < v);
            riseFo = (fa >= v) & (fb > v);
            fallBo = (ba < v) | (bb < v);
            riseBo = (ba >= v) & (bb > v);
        } else {
            fallFo = (fa < v) | ((fa == v) & (fb < v));
            riseFo = (fa > v) | ((fa == v) & (fb > v));
            fallBo = (ba < v) | ((ba == v) & (bb < v));
            riseBo = (ba > v) | ((ba == v) & (bb > v));
        }
        const uint16_t fallF = odd ? fallFo : static_cast<uint16_t>(fa < v);
        const uint16_t riseF = odd ? riseFo : static_cast<uint16_t>(fa > v);
        const uint16_t fallB = odd ? fallBo : static_cast<uint16_t>(ba < v);
        const uint16_t riseB = odd ? riseBo : static_cast<uint16_t>(ba > v);
        const uint16_t rise = riseF | riseB;
        const uint16_t fall = fallF & fallB;
        const uint16_t verdict = rise ? kNotMax : (fall ? kMax : kWalk);
        out[x] = c < kNoClass ? verdict : kNotMax;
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
    std::vector<uint16_t> clsRow(static_cast<size_t>(w)), verdicts(static_cast<size_t>(w));
    uint16_t* cls = clsRow.data();
    std::unique_ptr<bool[]> presentBlocks(new bool[static_cast<size_t>(w / kClassBlock + 2)]());
    bool* presentFlags = presentBlocks.get();
    uint16_t* out = verdicts.data();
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
        classRow(mrow, dirRows[y], cls, x0, x1, thr, presentFlags);
        for (int xb = x0, blk = 0; xb <= x1; xb += kClassBlock, ++blk) {
            const int xe = std::min(xb + kClassBlock - 1, x1);
            if (presentFlags[blk])
                fusedVerdictRow<OddRule>(magRows[y - 1], mrow, magRows[y + 1], cls, out, xb, xe);
            else
                std::fill(out + xb, out + xe + 1, kNotMax);
        }
        // Plateaus are rare: blocks without one are passed by one vectorised test.
        for (int xb = x0; xb <= x1; xb += 16) {
            const int xe = std::min(xb + 15, x1);
            uint16_t any = 0;
            for (int x = xb; x <= xe; ++x)
                any |= out[x] & kWalk;
            if (!any)
                continue;
            for (int x = xb; x <= xe; ++x) {
                if (out[x] != kWalk)
                    continue;
                const int m = mrow[x];
                const int d = dirRows[y][x];
                const uint16_t* p = mrow + x;
                out[x] =
                    m > walkEnd<1, OddRule, false>(p, m, d, offsets[d], counts[d], nullptr, x, y, w, h) &&
                            m > walkEnd<-1, OddRule, false>(p, m, d, offsets[d], counts[d], nullptr, x, y, w,
                                                            h)
                        ? kMax
                        : kNotMax;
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
