// Test for a horizontal magnetic stripe on a card image: a dark band across the whole width, between a
// tenth and 35% of the height, with sharp straight edges above and below and card surface on both sides.
#include "QuindleBinarise.h"

#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using quindle::imaging::RowTable;

namespace {

constexpr float kColourRow = -10.0f;  // a colour row with too few neutral pixels
constexpr float kDark = 60.0f;        // a row below this mean is dark
constexpr float kBandRise = 20.0f;    // a band ends at a row this much brighter than its first row
constexpr double kNeutralShare = 0.9; // share of neutral pixels a colour row needs
constexpr double kMinDarkShare = 0.1; // dark rows of the whole height, gate
constexpr double kMaxDarkShare = 0.32;
constexpr double kMinBand = 0.1; // band height of the whole height
constexpr double kMaxBand = 0.35;
constexpr int kEdgeMean = 25;       // least mean vertical difference of an edge row
constexpr int kNeutralDark = 35;    // all three bytes at or below: neutral
constexpr int kNeutralBright = 230; // all three at or above: neutral
constexpr int kNeutralSpread = 13;  // all three within this of the mean of the closest pair: neutral

bool isNeutral(int b0, int b1, int b2) {
    if ((b0 <= kNeutralDark && b1 <= kNeutralDark && b2 <= kNeutralDark) ||
        (b0 >= kNeutralBright && b1 >= kNeutralBright && b2 >= kNeutralBright))
        return true;
    const int d01 = std::abs(b0 - b1), d12 = std::abs(b1 - b2), d02 = std::abs(b0 - b2);
    int mean;
    if (d01 <= d12 && d01 <= d02)
        mean = (b0 + b1) >> 1;
    else if (d12 <= d02)
        mean = (b1 + b2) >> 1;
    else
        mean = (b0 + b2) >> 1;
    return std::abs(b0 - mean) <= kNeutralSpread && std::abs(b1 - mean) <= kNeutralSpread &&
           std::abs(b2 - mean) <= kNeutralSpread;
}

std::vector<float> rowProfile(const CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    const RowTable<const BYTE> rows(img);
    std::vector<float> profile(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const BYTE* __restrict p = rows[y];
        if (img.GetBitCount() == 8) {
            long long sum = 0;
            for (int x = 0; x < w; ++x)
                sum += p[x];
            profile[static_cast<size_t>(y)] = static_cast<float>(static_cast<double>(sum) / w);
            continue;
        }
        long long sum = 0;
        int neutral = 0;
        for (int x = 0; x < w; ++x, p += 3) {
            if (isNeutral(p[0], p[1], p[2])) {
                sum += 2 * p[0] + p[1];
                ++neutral;
            }
        }
        profile[static_cast<size_t>(y)] = neutral > kNeutralShare * w
                                              ? static_cast<float>(static_cast<double>(sum) / (3.0 * neutral))
                                              : kColourRow;
    }
    return profile;
}

// Every non-negative row becomes the mean of the rounded non-negative rows within radius.
void smoothProfile(std::vector<float>& profile, int radius) {
    const std::vector<float> source(profile);
    const int h = static_cast<int>(profile.size());
    for (int y = 0; y < h; ++y) {
        if (source[static_cast<size_t>(y)] < 0)
            continue;
        double sum = 0;
        int n = 0;
        for (int k = std::max(y - radius, 0); k <= std::min(y + radius, h - 1); ++k) {
            const float v = source[static_cast<size_t>(k)];
            if (v >= 0) {
                sum += std::round(v);
                ++n;
            }
        }
        profile[static_cast<size_t>(y)] = static_cast<float>(sum / n);
    }
}

// The strongest edge row among rows from .. to (stepping by dir) of the grey copy: the differences of
// row j are G(x, j + dir) - G(x, j - dir), positive from the dark band out to the bright card.
struct Edge {
    int row = -1; // -1: no row with a positive sum
    long long sum = 0;
    std::vector<int> diffs;
};

Edge strongestEdge(const RowTable<const BYTE>& grey, int w, int from, int to, int dir) {
    Edge best;
    std::vector<int> diffs(static_cast<size_t>(w));
    for (int j = from; dir < 0 ? j >= to : j <= to; j += dir) {
        const BYTE* __restrict ahead = grey[j + dir];
        const BYTE* __restrict behind = grey[j - dir];
        long long sum = 0;
        for (int x = 0; x < w; ++x) {
            const int d = static_cast<int>(ahead[x]) - behind[x];
            diffs[static_cast<size_t>(x)] = d;
            sum += d;
        }
        if (sum > 0 && sum > best.sum) {
            best.row = j;
            best.sum = sum;
            best.diffs = diffs;
        }
    }
    return best;
}

bool edgeHolds(const Edge& e, int w, long long half) {
    int strong = 0;
    for (int d : e.diffs)
        strong += d >= half;
    return strong > w / 2;
}

} // namespace

int fnQuindle_IsHMagneticStrip(CImage& img, bool draw, bool narrow) {
    const int bits = img.GetBitCount();
    if ((bits != 8 && bits != 24) || !quindle::imaging::hasByteRows(img))
        return 0;
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<float> profile = rowProfile(img);
    int dark = 0;
    for (float v : profile)
        dark += v >= 0 && v < kDark;
    const double darkShare = static_cast<double>(dark) / h;
    if (darkShare > kMaxDarkShare || darkShare < kMinDarkShare)
        return 0;
    smoothProfile(profile, narrow ? 0 : 5);

    CImage grey;
    bool haveGrey = false;
    for (int y = 0; y < h;) {
        const float start = profile[static_cast<size_t>(y)];
        if (!(start >= 0 && start < kDark)) {
            ++y;
            continue;
        }
        const int y0 = y;
        int y1 = y;
        while (y1 + 1 < h) {
            const float v = profile[static_cast<size_t>(y1 + 1)];
            if (!(v >= 0 && v < kDark && v < start + kBandRise))
                break;
            ++y1;
        }
        const int len = y1 - y0 + 1;
        const int q = narrow ? len / 12 : len / 4;
        const double share = static_cast<double>(len) / h;
        if (share > kMaxBand)
            return 0;
        if (share > kMinBand) {
            if (!haveGrey) {
                grey = img;
                if (bits == 24)
                    grey.ColorToGray(0);
                haveGrey = true;
            }
            const RowTable<const BYTE> g(grey);
            // Top edge: rows y0 - 1 up to y0 - q, not above row 1; bright above, dark below.
            const Edge top = strongestEdge(g, w, y0 - 1, std::max(y0 - q, 1), -1);
            // Bottom edge: rows y1 + 1 down to y1 + q, not below row h - 2; dark above, bright below.
            const Edge bottom = strongestEdge(g, w, y1 + 1, std::min(y1 + q, h - 2), 1);
            if (top.row >= 0 && bottom.row >= 0 && top.sum / w > kEdgeMean && bottom.sum / w > kEdgeMean) {
                const long long m = std::min(top.sum / w, bottom.sum / w);
                if (edgeHolds(top, w, m / 2) && edgeHolds(bottom, w, m / 2) && y0 > q && y1 < h - q) {
                    Trace(L"IsHMagneticStripe: Image Height = %d, Magnetic Stripe width = (%d-%d), %d, %f\n",
                          h, y0, y1, len, share);
                    if (draw) {
                        img.LineRGB(0, y0, w - 1, y0, 0xFF0000);
                        img.LineRGB(0, y1, w - 1, y1, 0xFF0000);
                    }
                    return 1;
                }
            }
        }
        y = y1 + 2;
    }
    return 0;
}
