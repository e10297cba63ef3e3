// Margins and slope of the card: a dark threshold from the grey histogram of the reduced image, row and
// column brightness profiles walked outward from their brightest part until they turn dark, the margins
// widened to at least the expected card size, the dominant slope of the long line records (devices other
// than 0) and the drop of records lying mostly outside the margins.
#include "frame/CFrameDetection.h"

#include "CContours.h"
#include "CMat.h"
#include "ImageAccess.h"

#include "GvkMisc.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using quindle::imaging::RowTable;

constexpr int kHistBins = 128;
constexpr int kHistSmooth = 7;
constexpr int kProfileSmooth = 5;
// The half-resolution profiles skip this many pixels along every border.
constexpr int kBorderSkip = 3;
constexpr int kDarkSharePercent = 10;
constexpr int kSlopeBins = 180;
constexpr float kRadToDeg = 57.29578f;

// One brightness profile: means per row (column) or per pair of rows (columns).
struct Profile {
    std::vector<int> values;
    std::vector<int> smoothed;
    int size() const { return static_cast<int>(values.size()); }
};

// The outcome of a walk outward along a profile.
struct Walk {
    int margin;    // the margin it gives (the walk's default when it finds nothing)
    int maxBright; // largest bright value passed
};

// Walks from start in direction dir (-1 toward index 0, +1 toward the end) for run consecutive values
// below thr; bright values reset the count. Half-resolution profiles give 2 x the index of the run's value
// nearest the start, 0 (2n - 1 at the far end) for a shorter run at the end and keep the default without
// one; full-resolution profiles give the last bright index before the run, or the number of pending dark
// values (n less that number at the far end).
Walk walkOutward(const std::vector<int>& p, int start, int dir, int run, int thr, bool halfRes,
                 int fallback) {
    const int n = static_cast<int>(p.size());
    int count = 0, first = -1, maxBright = 0;
    for (int i = start; i >= 0 && i < n; i += dir) {
        if (p[static_cast<size_t>(i)] < thr) {
            if (count == 0)
                first = i;
            if (++count == run)
                return {halfRes ? 2 * first : first - dir, maxBright};
        } else {
            count = 0;
            maxBright = std::max(maxBright, p[static_cast<size_t>(i)]);
        }
    }
    if (halfRes) {
        if (count == 0)
            return {fallback, maxBright};
        return {dir < 0 ? 0 : 2 * n - 1, maxBright};
    }
    return {dir < 0 ? count : n - count, maxBright};
}

// Index of the largest smoothed value in [n/8, n - n/8); the first maximum wins, an empty range gives 0.
int startPosition(const Profile& p) {
    const int n = p.size();
    int best = 0;
    for (int i = n / 8, bestValue = 0; i < n - n / 8; ++i)
        if (i == n / 8 || p.smoothed[static_cast<size_t>(i)] > bestValue) {
            best = i;
            bestValue = p.smoothed[static_cast<size_t>(i)];
        }
    return best;
}

// The dark threshold from the smoothed 128-bin histogram: the scan stops where the dark share is
// exceeded or at the first valley, and takes the lower of that and the lowest dark bin, at least floor.
int darkThreshold(const std::vector<float>& hist, long long limit, int floor) {
    int lowestPos = 0;
    float lowest = 0.0f;
    float sum = 0.0f;
    int stop = 0;
    for (int b = 0; b < kHistBins; ++b) {
        const float v = hist[static_cast<size_t>(b)];
        if (b < kHistBins / 2 && (b == 0 || v < lowest)) {
            lowest = v;
            lowestPos = 2 * b;
        }
        sum += v;
        if (sum > static_cast<float>(limit)) {
            stop = 2 * b;
            break;
        }
        // A valley needs three bins on either side.
        if (b > 3 && b + 3 < kHistBins) {
            const auto at = [&](int k) { return hist[static_cast<size_t>(k)]; };
            if (v <= at(b - 1) && v <= at(b + 1) && v < at(b - 2) && v < at(b + 2) && v < at(b - 3) &&
                v < at(b + 3)) {
                stop = 2 * b;
                break;
            }
        }
    }
    return std::max(std::min(stop, lowestPos), floor);
}

// Margins (lo, hi) of one axis after widening toward the expected size: need r, profile p, threshold thr,
// limit the largest value the far margin may take in the symmetric growth.
void widenAxis(int& lo, int& hi, int r, const std::vector<int>& p, int thr, bool halfRes,
               bool startAtCandidate, int limit) {
    const int n = static_cast<int>(p.size());
    const int s = halfRes ? 1 : 0;
    int a = halfRes ? lo >> 1 : std::max(lo - 2, 0);
    int b = halfRes ? hi >> 1 : std::min(n - 1, hi + 2);
    int candLo = -1, candHi = -1;
    for (int k = 0; k < r + 3 && a - k >= 1 && a - k < n; ++k)
        if (p[static_cast<size_t>(a - k)] > thr) {
            candLo = a - k;
            break;
        }
    for (int k = 0; k < r + 3 && b + k <= n - 1; ++k)
        if (b + k >= 0 && p[static_cast<size_t>(b + k)] > thr) {
            candHi = b + k;
            break;
        }
    int newLo = lo, newHi = hi, vA = 0, vB = 0;
    if (candLo >= 0) {
        const Walk wk = walkOutward(p, candLo, -1, 2, thr, halfRes, startAtCandidate ? candLo : lo);
        newLo = wk.margin;
        vA = wk.maxBright;
    }
    if (candHi >= 0) {
        const Walk wk = walkOutward(p, candHi, +1, 2, thr, halfRes, startAtCandidate ? candHi : hi);
        newHi = wk.margin;
        vB = wk.maxBright;
    }
    int gLo = lo - newLo, gHi = newHi - hi;
    if (vA == vB) {
        for (int moves = r + 2; moves > 0;) {
            bool moved = false;
            if (lo > 0) {
                --lo;
                --moves;
                moved = true;
            }
            if (moves > 0 && hi < limit) {
                ++hi;
                --moves;
                moved = true;
            }
            if (!moved)
                break;
        }
        return;
    }
    for (int pass = 0; pass < 2 && r >= 1; ++pass) {
        const bool loFirst = vA > vB;
        auto apply = [&](bool low) {
            if (low) {
                lo = newLo;
                r -= gLo >> s;
                gLo = 0;
            } else {
                hi = newHi;
                r -= gHi >> s;
                gHi = 0;
            }
        };
        const int gFirst = loFirst ? gLo : gHi, gOther = loFirst ? gHi : gLo;
        if (gFirst > 0)
            apply(loFirst);
        else if (gOther > 0)
            apply(!loFirst);
        else
            break;
    }
}

} // namespace

void CFrameDetection::FindMarginsHalfRes(CContours& store, const CImage& reduced, bool red, bool altMode) {
    findMargins(store, reduced, true, red, altMode);
}

void CFrameDetection::FindMarginsFullRes(CContours& store, const CImage& reduced) {
    findMargins(store, reduced, false, false, false);
}

void CFrameDetection::findMargins(CContours& store, const CImage& reduced, bool halfRes, bool red,
                                  bool altMode) {
    m_avgSlope = 0.0f;
    const int w = reduced.GetWidth(), h = reduced.GetHeight();
    const int skip = halfRes ? kBorderSkip : 0;
    // The half-resolution profiles need a pixel inside the skipped border.
    if (reduced.GetBitCount() != 8 || !reduced.GetBits() || w <= 2 * skip || h <= 2 * skip)
        return;
    const int shift = halfRes ? 1 : 0;

    // A. Histogram and profiles.
    std::vector<float> hist(kHistBins, 0.0f);
    Profile rowP, colP;
    rowP.values.assign(static_cast<size_t>((h + shift) >> shift), 0);
    colP.values.assign(static_cast<size_t>((w + shift) >> shift), 0);
    {
        std::vector<int> counts(kHistBins, 0);
        const RowTable<const BYTE> rows(reduced);
        for (int y = skip; y < h - skip; ++y) {
            const BYTE* r = rows[y];
            int rowSum = 0;
            for (int x = skip; x < w - skip; ++x) {
                const int p = r[x];
                ++counts[static_cast<size_t>(p >> 1)];
                rowSum += p;
                colP.values[static_cast<size_t>(x >> shift)] += p;
            }
            rowP.values[static_cast<size_t>(y >> shift)] += rowSum;
        }
        for (int b = 0; b < kHistBins; ++b)
            hist[static_cast<size_t>(b)] = static_cast<float>(counts[static_cast<size_t>(b)]);
    }
    const int colDiv = halfRes ? 2 * h - 4 * skip : h;
    const int rowDiv = halfRes ? 2 * w - 4 * skip : w;
    for (int& v : colP.values)
        v /= colDiv;
    for (int& v : rowP.values)
        v /= rowDiv;

    CMat mat;
    std::vector<float> smoothHist(kHistBins, 0.0f);
    mat.SmoothFloat(hist.data(), smoothHist.data(), kHistBins, kHistSmooth);
    for (Profile* p : {&rowP, &colP}) {
        p->smoothed.assign(p->values.size(), 0);
        mat.SmoothInt(p->values.data(), p->smoothed.data(), p->size(), kProfileSmooth);
    }

    long long limit = static_cast<long long>(h - 2 * skip) * (w - 2 * skip) * kDarkSharePercent / 100;
    if (m_wideDarkShare)
        limit *= 2;
    const int floor = halfRes && m_wideDarkShare && m_type != 0 ? 30 : 20;
    const int thr = darkThreshold(smoothHist, limit, floor);

    // B. Margins from the brightest part of each profile outward.
    const int run = halfRes ? (m_type != 0 ? 2 : 3) : 3;
    const int startRow = startPosition(rowP), startCol = startPosition(colP);
    m_marginT = walkOutward(rowP.values, startRow, -1, run, thr, halfRes, m_marginT).margin;
    m_marginB = walkOutward(rowP.values, startRow, +1, run, thr, halfRes, m_marginB).margin;
    m_marginL = walkOutward(colP.values, startCol, -1, run, thr, halfRes, m_marginL).margin;
    m_marginR = walkOutward(colP.values, startCol, +1, run, thr, halfRes, m_marginR).margin;

    // C. Widening to the card size.
    const int mw = m_marginR - m_marginL, mh = m_marginB - m_marginT;
    if (mw > mh && 0.9f * m_cardWr > static_cast<float>(mh)) {
        m_tightLandscape = 1;
        m_tightPortrait = 0;
    } else if (mw <= mh && 0.9f * m_cardWr > static_cast<float>(mw)) {
        m_tightLandscape = 0;
        m_tightPortrait = 1;
    }
    int rowsNeeded = 0, colsNeeded = 0;
    auto need = [&](float card, int have) {
        return card > static_cast<float>(have) ? gvkmisc::round(card - static_cast<float>(have)) >> shift : 0;
    };
    if (m_tightLandscape) {
        rowsNeeded = need(m_cardHr, mh);
        colsNeeded = need(m_cardWr, mw);
    } else if (m_tightPortrait) {
        colsNeeded = need(m_cardHr, mw);
        rowsNeeded = need(m_cardWr, mh);
    }
    // The far margins may grow to the last row and column of the reduced image.
    if (rowsNeeded >= 1)
        widenAxis(m_marginT, m_marginB, rowsNeeded, rowP.values, thr, halfRes, !halfRes, h - 1);
    if (colsNeeded >= 1)
        widenAxis(m_marginL, m_marginR, colsNeeded, colP.values, thr, halfRes, false, w - 1);

    if (halfRes && red && altMode && m_type == 3) {
        m_marginL = std::max(m_marginL, 6);
        m_marginR = std::min(m_marginR, w - 6);
        m_marginT = std::max(m_marginT, 6);
    }

    if (halfRes)
        estimateSlope(store, altMode, w, h);
    dropRecordsOutsideMargins(store);
}

void CFrameDetection::estimateSlope(CContours& store, bool altMode, int w, int h) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    std::vector<float> weights(kSlopeBins, 0.0f), slopes(kSlopeBins, 0.0f);
    auto sideSlope = [](const TABLE_LINE& l) { return isVerticalMark(l.Orient) ? -l.Slope : l.Slope; };
    for (int i = 0; i < lines.count; ++i) {
        const TABLE_LINE& l = lines[i];
        if (!(l.AvGrad > 40.0f) || l.Points < 41)
            continue;
        const float s = sideSlope(l);
        if (!std::isfinite(s))
            continue;
        const float weight = static_cast<float>(l.Points) * l.AvGrad / 2048.0f;
        float angle = std::atan(s) * kRadToDeg;
        while (angle < 0.0f)
            angle += 360.0f;
        const int bin = std::min(gvkmisc::round(angle) / 2, kSlopeBins - 1);
        weights[static_cast<size_t>(bin)] += weight;
        slopes[static_cast<size_t>(bin)] += weight * s;
    }
    int best = 0;
    float bestWeight = weights[0] + weights[1];
    for (int b = 1; b + 1 < kSlopeBins; ++b) {
        const float pair = weights[static_cast<size_t>(b)] + weights[static_cast<size_t>(b + 1)];
        if (pair > bestWeight) {
            bestWeight = pair;
            best = b;
        }
    }
    if (bestWeight > 4.0f) {
        m_avgSlope = (slopes[static_cast<size_t>(best)] + slopes[static_cast<size_t>(best + 1)]) / bestWeight;
        if (altMode && bestWeight > 8.0f && std::fabs(m_avgSlope) > 0.1f)
            for (int i = 0; i < lines.count; ++i) {
                TABLE_LINE& l = lines[i];
                if (l.Points >= 41 && std::fabs(sideSlope(l) - m_avgSlope) > 0.1f)
                    l.Orient = kMarkDropped;
            }
    }
    if (std::fabs(m_avgSlope) > 0.1f) {
        const int d = std::abs(gvkmisc::round(30.0f * m_avgSlope / (m_avgSlope * m_avgSlope + 1.0f)));
        m_marginL = std::max(m_marginL - d, 0);
        m_marginT = std::max(m_marginT - d, 0);
        m_marginR = std::min(m_marginR + d, w - 1);
        m_marginB = std::min(m_marginB + d, h - 1);
        Trace("Average slope = %6.3f  CorrectionDist = %3d\n", m_avgSlope, d);
    }
}

void CFrameDetection::dropRecordsOutsideMargins(CContours& store) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    for (int i = 0; i < lines.count; ++i) {
        TABLE_LINE& l = lines[i];
        if (!isSideMark(l.Orient))
            continue;
        const int minX = std::min(l.X1, l.X2), maxX = std::max(l.X1, l.X2);
        const int minY = std::min(l.Y1, l.Y2), maxY = std::max(l.Y1, l.Y2);
        const long long ow = std::min(maxX, m_marginR + 1) - std::max(m_marginL - 1, minX) + 1;
        const long long oh = std::min(maxY, m_marginB + 1) - std::max(m_marginT - 1, minY) + 1;
        const long long box = static_cast<long long>(maxX - minX + 1) * (maxY - minY + 1) / 2;
        if (ow <= 0 || oh <= 0 || ow * oh < box)
            l.Orient = kMarkDropped;
    }
}
