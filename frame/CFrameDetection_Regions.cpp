// The first steps of the older frame pipeline: the card-presence test (a dark band along an image
// border), the quarter-size min-max image, and the grey-level regions of that image, found as the hills
// of its border histogram, with the grey thresholds that the spot segmentation takes from the regions of
// the image's border bands.
#include "frame/CFrameDetection.h"

#include "CStopWatch.h"
#include "GvkMisc.h"
#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Presence test: a band 40 pixels deep along a border, and a window of 200 consecutive rows (columns)
// with 90 % of its band pixels dark: trunc(0.9 x 40 x 200).
constexpr int kBandDepth = 40;
constexpr int kBandWindow = 200;
constexpr int kBandDarkNeeded = 7200;
constexpr int kDarkBelow = 128;

constexpr int kBins = 128;
constexpr int kMaxHills = 8;
// A bin that counts toward the noise level holds at least this much; a missing one counts as huge.
constexpr int kNoiseFloor = 5;
constexpr int kNoiseSamples = 16;
constexpr int64_t kMissingNoise = 10000000;
// Peaks are local maxima over 7 bins to each side; the scan skips 9 bins after one.
constexpr int kPeakReach = 7;
constexpr int kPeakSkip = 9;
constexpr int kEdgeReach = 10;

// Threshold step: the band histograms' quantile and the share above which the margin region, covering
// most of the image, is taken one lower.
constexpr double kBandQuantile = 0.75;
constexpr double kDominantShare = 0.5;
constexpr int kBandRows = 10;

// Sliding window over the profile, from the window ending at entry 200.
bool bandPasses(const std::vector<int>& profile) {
    const int n = static_cast<int>(profile.size());
    if (n <= kBandWindow)
        return false;
    int sum = 0;
    for (int i = 1; i <= kBandWindow; ++i)
        sum += profile[i];
    if (sum >= kBandDarkNeeded)
        return true;
    for (int i = kBandWindow + 1; i < n; ++i) {
        sum += profile[i] - profile[i - kBandWindow];
        if (sum >= kBandDarkNeeded)
            return true;
    }
    return false;
}

// Dark pixel: every channel below 128 (an 8-bit pixel by its own grey value).
template <int Bpp> inline int isDark(const BYTE* p) {
    if constexpr (Bpp == 1)
        return p[0] < kDarkBelow;
    else
        return std::max({p[0], p[1], p[2]}) < kDarkBelow;
}

template <int Bpp> bool darkBorderBand(const CImage& image) {
    const int W = image.GetWidth(), H = image.GetHeight();
    // Left and right bands, one profile entry per row.
    const int leftEnd = std::min(kBandDepth, W);
    const int rightFrom = std::max(W - kBandDepth, 1);
    std::vector<int> left(H), right(H);
    for (int y = 0; y < H; ++y) {
        const BYTE* row = image.GetPtrXY(0, y);
        int l = 0, r = 0;
        for (int x = 0; x < leftEnd; ++x)
            l += isDark<Bpp>(row + Bpp * x);
        for (int x = rightFrom; x < W; ++x)
            r += isDark<Bpp>(row + Bpp * x);
        left[y] = l, right[y] = r;
    }
    if (bandPasses(left))
        return true;
    // Top and bottom bands, one entry per column.
    auto columnCounts = [&](int y0, int y1) {
        std::vector<int> profile(W);
        for (int y = y0; y < y1; ++y) {
            const BYTE* row = image.GetPtrXY(0, y);
            for (int x = 0; x < W; ++x)
                profile[x] += isDark<Bpp>(row + Bpp * x);
        }
        return profile;
    };
    if (bandPasses(columnCounts(0, std::min(kBandDepth, H))))
        return true;
    if (bandPasses(right))
        return true;
    return H > kBandDepth && bandPasses(columnCounts(H - kBandDepth, H));
}

// Checkerboard samples of a 4 x 4 block: columns 1 and 3 of rows 0 and 2, columns 0 and 2 of rows 1
// and 3.
constexpr int kSampleColumn[4][2] = {{1, 3}, {0, 2}, {1, 3}, {0, 2}};

// The weight of the bin at offset d (-4..4) in the smoothing of bin i: a 1-2-4-8-16 peak at the dark end
// flattening out to equal weights at bin 64.
float smoothingWeight(int i, int d) {
    if (i >= 64)
        return 1.0f;
    static constexpr float kPeak[5] = {16.0f, 8.0f, 4.0f, 2.0f, 1.0f};
    const float peak = kPeak[d < 0 ? -d : d];
    return peak - (peak - 1.0f) * static_cast<float>(i) / 64.0f;
}

// The gap limit of the hill filter by grey level: 70 at black down to 20 at 70 and above.
double gapLimitAt(int grey) {
    return grey <= 70 ? 70.0 - 0.71428 * grey : 20.0;
}

void traceHills(const HIST_HILL* hills, int k) {
    for (int i = 0; i < k; ++i) {
        const HIST_HILL& h = hills[i];
        Trace("PeekPos=%3d;%5d, LWidth=%3d, RWidth=%3d, Weight=%d, MinGrad=%.1f\n", 2 * h.position, h.height,
              h.leftWidth, h.rightWidth, h.mass, gapLimitAt(2 * h.position));
    }
}

// The band's margin region: the last region when it is the fullest, else the 0.75 quantile of the
// regions below the last.
int bandQuantile(const int* counts, int k, int n) {
    if (n == 0)
        return 0;
    int fullest = 0;
    for (int i = 1; i < k; ++i)
        if (counts[i] > counts[fullest])
            fullest = i;
    if (fullest == k - 1)
        return k - 1;
    const double target = kBandQuantile * (n - counts[k - 1]);
    int run = 0;
    for (int i = 0; i < k; ++i) {
        run += counts[i];
        if (run >= target)
            return i;
    }
    return k - 1;
}

} // namespace

bool CFrameDetection::HasDarkBorderBand(const CImage& image) {
    if (!image.GetBits())
        return false;
    switch (image.GetBitCount()) {
    case 8:
        return darkBorderBand<1>(image);
    case 24:
        return darkBorderBand<3>(image);
    default:
        return false;
    }
}

bool CFrameDetection::MakeMinMaxImage(const CImage& image, CImage& minMax, bool specialSize) const {
    CStopWatch watch;
    if (!HasDarkBorderBand(image))
        return false;
    const int bits = image.GetBitCount();
    if (bits != 8 && bits != 24)
        return false;
    const int qw = image.GetWidth() / 4 - 1, qh = image.GetHeight() / 4 - 1;
    if (qw < 1 || qh < 1)
        return false;
    minMax.Reallocate(qw, qh, 8);
    const int bpp = bits / 8;
    for (int y = 0; y < qh; ++y) {
        const BYTE* rows[4];
        for (int r = 0; r < 4; ++r)
            rows[r] = image.GetPtrXY(0, 4 * y + r);
        BYTE* out = minMax.GetPtrXY(0, y);
        for (int x = 0; x < qw; ++x) {
            const int bx = 4 * x + 4;
            if (bpp == 1) {
                int sum = 0;
                for (int r = 0; r < 4; ++r)
                    sum += rows[r][bx + kSampleColumn[r][0]] + rows[r][bx + kSampleColumn[r][1]];
                out[x] = static_cast<BYTE>(sum >> 3);
            } else {
                int sum[3] = {};
                for (int r = 0; r < 4; ++r)
                    for (int s = 0; s < 2; ++s) {
                        const BYTE* p = rows[r] + 3 * (bx + kSampleColumn[r][s]);
                        sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                    }
                const int mean = specialSize ? sum[1] / 8 : std::max({sum[0], sum[1], sum[2]}) / 8;
                out[x] = static_cast<BYTE>(mean);
            }
        }
    }
    if (m_debug)
        Trace("MinMax Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
    return true;
}

void CFrameDetection::RegionHistogram(const CImage& minMax, int hist[128]) {
    std::fill(hist, hist + kBins, 0);
    const int qw = minMax.GetWidth(), qh = minMax.GetHeight();
    const int x0 = qw / 4, x1 = 3 * (qw / 4), y0 = qh / 4, y1 = 3 * (qh / 4);
    for (int y = 0; y < qh; ++y) {
        const BYTE* row = minMax.GetPtrXY(0, y);
        const bool outsideRows = y < y0 || y > y1;
        for (int x = 0; x < qw; ++x)
            if (outsideRows || x < x0 || x > x1)
                ++hist[row[x] >> 1];
    }
}

void CFrameDetection::SmoothRegionHistogram(int hist[128]) {
    int smoothed[kBins];
    for (int i = 0; i < kBins; ++i) {
        float sum = 0.0f, weights = 0.0f;
        for (int d = -4; d <= 4; ++d) {
            const int j = i + d;
            if (j < 0 || j >= kBins)
                continue;
            const float w = smoothingWeight(i, d);
            sum += w * static_cast<float>(hist[j]);
            weights += w;
        }
        smoothed[i] = gvkmisc::round(sum / weights);
    }
    std::copy(smoothed, smoothed + kBins, hist);
    if (std::all_of(hist + 1, hist + 6, [](int v) { return v == 0; }))
        hist[0] = 0;
}

int CFrameDetection::FindRegionHills(const int hist[128], HIST_HILL hills[8]) const {
    constexpr int n = kBins;
    // Noise level: the mean of the 16 smallest bins of at least 5, rounded.
    std::vector<int> floorBins;
    for (int i = 0; i < n; ++i)
        if (hist[i] >= kNoiseFloor)
            floorBins.push_back(hist[i]);
    std::sort(floorBins.begin(), floorBins.end());
    int64_t noiseSum = 0;
    for (int s = 0; s < kNoiseSamples; ++s)
        noiseSum += s < static_cast<int>(floorBins.size()) ? floorBins[s] : kMissingNoise;
    const int64_t noise = (noiseSum + 8) >> 4;

    auto bin = [&](int i) { return hist[std::clamp(i, 0, n - 1)]; };
    int k = 0;
    for (int i = 0; i < n;) {
        const int v = hist[i];
        bool peak = v > noise;
        bool lowerLeft = i == 0, lowerRight = i == n - 1;
        for (int d = 1; d <= kPeakReach && peak; ++d) {
            const int l = bin(i - d), r = bin(i + d);
            peak = l <= v && r <= v;
            lowerLeft = lowerLeft || l < v;
            lowerRight = lowerRight || r < v;
        }
        if (peak && lowerLeft && lowerRight) {
            if (k < kMaxHills) {
                hills[k] = HIST_HILL{};
                hills[k].height = v;
                hills[k].position = i;
                ++k;
            }
            i += kPeakSkip;
        } else {
            ++i;
        }
    }

    int64_t total = 0;
    for (int i = 0; i < n; ++i)
        total += hist[i];
    auto percent = [total](int64_t part) { return static_cast<int>(part * 100 / total); };
    for (int h = 0; h < k; ++h) {
        HIST_HILL& hill = hills[h];
        const int p = hill.position, half = hill.height / 2;
        // Left flank down to half the peak, not past the middle between this peak and the one before.
        const int leftLimit = h == 0 ? 0 : (hills[h - 1].position + 1 + p) >> 1;
        int j = p - 1;
        int64_t sum = 0;
        while (j > leftLimit && hist[j] >= half)
            sum += hist[j--];
        hill.leftWidth = p - j;
        hill.leftMass = percent(half + sum);
        int rise = 1;
        hill.risePosition = j;
        for (int m = std::max({j - kEdgeReach, leftLimit, 1}); m < p; ++m)
            if (bin(m + 1) - bin(m - 1) > rise) {
                rise = bin(m + 1) - bin(m - 1);
                hill.risePosition = m;
            }
        hill.leftSlope = half / rise;

        const int rightLimit = h == k - 1 ? n : (hills[h + 1].position - 1 + p) >> 1;
        j = p + 1;
        sum = 0;
        while (j < rightLimit && j < n && hist[j] >= half)
            sum += hist[j++];
        hill.rightWidth = j - p;
        hill.rightMass = percent(half + sum);
        int fall = 1;
        hill.fallPosition = j;
        for (int m = p + 1; m < std::min({j + kEdgeReach, rightLimit, n - 1}); ++m)
            if (bin(m - 1) - bin(m + 1) > fall) {
                fall = bin(m - 1) - bin(m + 1);
                hill.fallPosition = m;
            }
        hill.rightSlope = half / fall;
        hill.mass = hill.leftMass + hill.rightMass;
    }
    if (m_debug) {
        Trace("Histogram peeks:\n");
        traceHills(hills, k);
    }

    // A hill too close to the next one for its grey level, or (counted from the dark end) too light, is
    // dropped, and the scan starts again; the running mass is never reset.
    int runningMass = 0;
    bool removed = true;
    while (k >= 3 && removed) {
        removed = false;
        for (int i = 0; i + 1 < k; ++i) {
            runningMass += hills[i].mass;
            double gap = 0.9 * gapLimitAt(2 * hills[i].position);
            if (hills[i].height > 3 * hills[i + 1].height)
                gap *= 0.5;
            if (2 * hills[i + 1].position - 2 * hills[i].position < gap || runningMass < 5) {
                std::copy(hills + i + 1, hills + k, hills + i);
                --k;
                removed = true;
                break;
            }
        }
    }
    if (m_debug) {
        Trace("Filtered histogram peeks:\n");
        traceHills(hills, k);
    }
    return k;
}

void CFrameDetection::RegionBounds(const HIST_HILL* hills, int k, int* bounds) {
    bounds[0] = 0;
    bounds[k] = 255;
    for (int i = 1; i < k; ++i)
        bounds[i] = hills[i - 1].position + hills[i].position;
    if (k != 2)
        return;
    // Two hills of very different heights: the bound moves from midway to the foot of the higher one.
    const int p0 = hills[0].position, p1 = hills[1].position;
    const int h0 = hills[0].height, h1 = hills[1].height;
    const int rw0 = hills[0].rightWidth, lw1 = hills[1].leftWidth;
    if (h0 > 8 * h1) {
        const int half = (((p1 - lw1) - (p0 + rw0)) >> 1) & ~1;
        bounds[1] = std::min(2 * (p0 + rw0) + half, p0 + p1);
    } else if (h1 > 8 * h0) {
        const int v = p1 - lw1;
        bounds[1] = std::max(2 * (v - ((v - rw0 - p0) >> 3)), p0 + p1);
    }
}

bool CFrameDetection::MakeRegionImage(const CImage& minMax, CImage& regions) {
    CStopWatch watch;
    if (minMax.GetBitCount() != 8 || !minMax.GetBits())
        return false;
    int hist[kBins];
    RegionHistogram(minMax, hist);
    SmoothRegionHistogram(hist);
    HIST_HILL hills[kMaxHills];
    const int k = FindRegionHills(hist, hills);
    if (k < 2)
        return false;
    int bounds[kMaxHills + 1];
    RegionBounds(hills, k, bounds);
    m_regionStep = 255 / k;
    if (m_debug) {
        Trace("Gray level regions:");
        for (int i = 0; i <= k; ++i)
            Trace("%3d ", bounds[i]);
        Trace("\n");
    }
    // Grey level to region value; a grey level belongs to the region of the last bound at or below it.
    BYTE lut[256];
    for (int g = 0; g < 256; ++g) {
        int region = 0;
        for (int i = 1; i < k; ++i)
            region += bounds[i] <= g;
        lut[g] = static_cast<BYTE>(region * m_regionStep);
    }
    const int qw = minMax.GetWidth(), qh = minMax.GetHeight();
    regions.Reallocate(qw, qh, 8);
    for (int y = 0; y < qh; ++y) {
        const BYTE* src = minMax.GetPtrXY(0, y);
        BYTE* dst = regions.GetPtrXY(0, y);
        for (int x = 0; x < qw; ++x)
            dst[x] = lut[src[x]];
    }
    SetGrayThresholds(regions, hills, k);
    if (m_debug)
        Trace("Regions Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
    return true;
}

void CFrameDetection::SetGrayThresholds(const CImage& regions, const HIST_HILL* hills, int k) {
    const int W = regions.GetWidth(), H = regions.GetHeight();
    const int step = std::max(m_regionStep, 1);
    auto regionAt = [&](int x, int y) { return std::min(regions.GetPtrXY(x, y)[0] / step, k - 1); };
    // Border bands, every other pixel along the band: top, bottom, left, right.
    struct Band {
        const char* name;
        int x0, x1, y0, y1; // inclusive-exclusive
        bool alongRows;     // sampled at every other column
    };
    const Band bands[4] = {
        {"Top", 0, W, 0, std::min(kBandRows, H), true},
        {"Bottom", 0, W, std::max(H - kBandRows, 0), H, true},
        {"Left", 0, std::min(kBandRows, W), 0, H, false},
        {"Right", std::max(W - kBandRows, 0), W, 0, H, false},
    };
    int r = k - 1;
    for (const Band& b : bands) {
        int counts[kMaxHills] = {};
        int n = 0;
        for (int y = b.y0; y < b.y1; y += b.alongRows ? 1 : 2)
            for (int x = b.x0; x < b.x1; x += b.alongRows ? 2 : 1) {
                ++counts[regionAt(x, y)];
                ++n;
            }
        const int margin = bandQuantile(counts, k, n);
        if (m_debug) {
            Trace("%s margin = %d\n", b.name, margin);
            for (int i = 0; i < k; ++i)
                Trace("%d\t%d\n", 2 * hills[i].position, counts[i]);
        }
        r = std::min(r, margin);
    }
    if (r == k - 1)
        r = k - 2;
    if (r > 0) {
        // The margin region covering most of the image is the card's own: the threshold goes one lower.
        int inR = 0, n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; x += 2) {
                inR += regionAt(x, y) == r;
                ++n;
            }
        if (n > 0 && static_cast<double>(inR) / n > kDominantShare)
            --r;
    }
    m_grayThresholds[0] = step * r + step / 2;
    if (r == 0 && k >= 3) {
        m_grayThresholds[1] = step + step / 2;
        m_grayThresholds[2] = -1;
    } else {
        m_grayThresholds[1] = -1;
    }
    if (m_debug)
        for (int i = 0; i < 3 && m_grayThresholds[i] != -1; ++i)
            Trace("Gray level threshold: %d\n", m_grayThresholds[i]);
}
