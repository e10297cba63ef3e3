// Frame spots: the outline of a thin rectangular frame printed around a photo, a box or a block of text
// is one large closed spot that encloses others. It is recognised by the projections of its path (one
// strong column peak per vertical side, one row peak per horizontal side) and by the path directions of
// the points on those sides (four strong directions a quarter turn apart); a frame's left and right sides
// go into the line store so that chains are not joined across them.
#include "CContours.h"

#include "CChains.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Direction histogram: 100 bins of 3.6 degrees.
constexpr int kDirBins = 100;
constexpr float kBinsPerDegree = 0.27777f;
constexpr float kDegreesPerBin = 3.6f;
constexpr float kDegToRad = 0.017453292f;
// A side must cover this share of its box side: (len - 10) less a twelfth of it.
constexpr int kMinSideLen = 50;

// Projection histograms of one test, kept from call to call.
struct FrameWork {
    std::vector<int> columns, rows;
};

FrameWork& frameWork() {
    static FrameWork work;
    return work;
}

// Clears hist over [from, from + n) and [lo, hi], both clipped to the array.
void clearRange(std::vector<int>& hist, int from, int n, int lo, int hi) {
    const int size = static_cast<int>(hist.size());
    const int a = std::clamp(std::min(from, lo), 0, size);
    const int b = std::clamp(std::max(from + n, hi + 1), 0, size);
    if (a < b)
        std::fill(hist.begin() + a, hist.begin() + b, 0);
}

} // namespace

bool CContours::Check4FrameSpot(int bufN, int spot, int x0, int y0, int x1, int y1) {
    const int W = x1 - x0, H = y1 - y0;
    const int minX = (W - 10) - (W - 10) / 12;
    const int minY = (H - 10) - (H - 10) / 12;
    if (minX < kMinSideLen && minY < kMinSideLen)
        return false;
    if (!validBuf(bufN) || !pSpots[bufN] || spot < 0 || spot >= nSpots[bufN] || spot > maxSpotIdx[bufN])
        return false;
    SPOT_INFO* const spots = pSpots[bufN];
    const SPOT_INFO& s = spots[spot];

    CChains chains(imgWidth, imgHeight);
    chains.m_fMinChainGrad = 30.0f;
    chains.m_bCornerMode = 0;
    chains.m_nSelectMode = 1;
    chains.m_nBuf = bufN;
    chains.m_nImgStride = (imgWidth + 3) & ~3;
    chains.m_nImgWidth = imgWidth;
    chains.m_nImgHeight = imgHeight;
    chains.m_pContours = this;
    int n = 0;
    chains.Path2Coords(spots, spot, n);
    if (n <= 0)
        return false;
    chains.SmoothXYCoordinates(n);
    chains.CalcPathSlopsK4_N3_Sm(spots, spot, n);
    const CHAIN_COORD_PARAMS* const pts = chains.GetChainsParRef();

    // Projections over the spot's box. Points beyond the arrays (an edge chain headed by the spot may
    // leave its box and the image) are not counted.
    FrameWork& work = frameWork();
    work.columns.resize(static_cast<size_t>(std::max(imgWidth, 0)) + 8);
    work.rows.resize(static_cast<size_t>(std::max(imgHeight, 0)) + 2);
    const int boxW = s.Right - s.Left + 1, boxH = s.Bottom - s.Top + 1;
    clearRange(work.columns, x0, boxW, s.Left, s.Right);
    clearRange(work.rows, y0, boxH, s.Top, s.Bottom);
    const int colLo = std::max(0, std::min<int>(x0, s.Left)), rowLo = std::max(0, std::min<int>(y0, s.Top));
    const int colHi =
        std::min(static_cast<int>(work.columns.size()) - 1, std::max(x0 + boxW - 1, int(s.Right)));
    const int rowHi =
        std::min(static_cast<int>(work.rows.size()) - 1, std::max(y0 + boxH - 1, int(s.Bottom)));
    int* const colHist = work.columns.data();
    int* const rowHist = work.rows.data();
    for (int i = 0; i < n; ++i) {
        const int cx = static_cast<int>(pts[i].x), cy = static_cast<int>(pts[i].y);
        if (cx >= colLo && cx <= colHi)
            ++colHist[cx];
        if (cy >= rowLo && cy <= rowHi)
            ++rowHist[cy];
    }
    const int wX = std::max(boxW >> 3, 5), wY = std::max(boxH >> 3, 5);
    // The scans read only [from, to] of the histograms; the box must lie inside them.
    if (s.Right >= static_cast<int>(work.columns.size()) || s.Bottom >= static_cast<int>(work.rows.size()))
        return false;

    const int xFirst = Scan4FirstPeek(colHist, s.Left, s.Right, wX);
    const int xLast = Scan4LastPeek(colHist, s.Left, s.Right, wX);
    const int yFirst = Scan4FirstPeek(rowHist, s.Top, s.Bottom, wY);
    const int yLast = Scan4LastPeek(rowHist, s.Top, s.Bottom, wY);

    // Points off the side bands, inside or outside the frame, and the runs of the three classes along
    // the path; the side-band points vote for their direction.
    int counts[kDirBins] = {};
    float sums[kDirBins] = {};
    int nOut = 0, nIn = 0, runs = 0, prevClass = -1;
    const float fxFirst = static_cast<float>(xFirst), fxLast = static_cast<float>(xLast);
    const float fyFirst = static_cast<float>(yFirst), fyLast = static_cast<float>(yLast);
    for (int i = 0; i < n; ++i) {
        const float px = pts[i].x, py = pts[i].y;
        int cls;
        if (px < fxFirst - wX || px > fxLast + wX || py < fyFirst - wY || py > fyLast + wY) {
            cls = 0;
            ++nOut;
        } else if (px > fxFirst + wX && px < fxLast - wX && py > fyFirst + wY && py < fyLast - wY) {
            cls = 1;
            ++nIn;
        } else {
            cls = 2;
            float a = pts[i].ang * kBinsPerDegree;
            int bin = static_cast<int>(a + 0.5f);
            if (bin >= kDirBins) {
                bin -= kDirBins;
                a -= kDirBins;
            } else if (bin < 0) {
                bin += kDirBins;
                a += kDirBins;
            }
            if (bin >= 0 && bin < kDirBins) {
                ++counts[bin];
                sums[bin] += a;
            }
        }
        if (cls != prevClass)
            ++runs;
        prevClass = cls;
    }

    int sideCount[4];
    float dev[4];
    for (int k = 0; k < 4; ++k) {
        float mean = 0;
        FindFrameSideLen(counts, sums, 25 * k, kDirBins, sideCount[k], mean);
        dev[k] = mean * kDegreesPerBin - 90.0f * k;
    }
    const bool frame = sideCount[0] >= minX && sideCount[2] >= minX && sideCount[1] >= minY &&
                       sideCount[3] >= minY && (runs < 3 || nOut + nIn < (n >> 3));
    if (!frame)
        return false;

    // The sides of a frame turned by the mean deviation t: a side of length w spans w cos horizontally
    // and w sin vertically, from which the ends of the left and right sides follow.
    const float t = std::tan((dev[0] + dev[1] + dev[2] + dev[3]) * 0.25f * kDegToRad);
    const float wc = ((W + 1) - (H + 1) * t) / (1 - t * t);
    const float ws = wc * t;
    const int c = static_cast<int>(wc + 0.5f), sv = static_cast<int>(ws + 0.5f);
    Add_V_line(bufN, x0, y0 + sv, x1 - c, y1);
    Add_V_line(bufN, x0 + c, y0, x1, y1 - sv);
    return true;
}

int CContours::Scan4FirstPeek(int* hist, int from, int to, int w) {
    if (!hist)
        return -1;
    const int limit = to - 2 * w;
    for (int p = from; p < limit; ++p) {
        const int v = hist[p];
        if (w < 1)
            return p;
        bool peak = true;
        for (int k = 1; k <= w && peak; ++k) {
            // Nothing before from is read: it lies outside the histogram's examined (and cleared) range.
            const bool hasBefore = p - k >= from;
            if (k <= 2)
                peak = !(hasBefore && hist[p - k] > v) && !(hist[p + k] > v);
            else
                peak = (!hasBefore || hist[p - k] < v) && hist[p + k] < v;
        }
        if (peak)
            return p;
    }
    return -1;
}

int CContours::Scan4LastPeek(int* hist, int from, int to, int w) {
    if (!hist)
        return -1;
    const int limit = from + 2 * w;
    for (int p = to; p > limit; --p) {
        const int v = hist[p];
        if (w < 1)
            return p;
        bool peak = true;
        for (int k = 1; k <= w && peak; ++k) {
            const bool hasAfter = p + k <= to;
            if (k <= 2)
                peak = !(hist[p - k] > v) && !(hasAfter && hist[p + k] > v);
            else
                peak = hist[p - k] < v && (!hasAfter || hist[p + k] < v);
        }
        if (peak)
            return p;
    }
    return -1;
}

void CContours::FindFrameSideLen(int* counts, float* sums, int pos, int n, int& count, float& mean) {
    count = 0;
    mean = static_cast<float>(pos);
    if (!counts || !sums || n < 1)
        return;
    auto wrap = [n](int b) {
        b %= n;
        return b < 0 ? b + n : b;
    };
    int bestCount = -1;
    float bestSum = 0;
    for (int o = -5; o <= 5; ++o) {
        int c = 0;
        float sum = 0;
        for (int b = pos + o - 3; b <= pos + o + 3; ++b) {
            const int k = wrap(b);
            c += counts[k];
            // Around the nominal direction 0, directions just below a full turn count as small negative
            // ones.
            sum += pos == 0 && k > ((3 * n) >> 2) ? sums[k] - 100.0f * counts[k] : sums[k];
        }
        if (c > bestCount) {
            bestCount = c;
            bestSum = sum;
        }
    }
    count = bestCount;
    mean = bestCount > 0 ? bestSum / bestCount : static_cast<float>(pos);
}
