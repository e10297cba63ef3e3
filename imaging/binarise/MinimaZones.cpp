// Binarisation by local-minima zones: each pixel is classed by the grey profile along eight rays of five
// pixels (local minimum, local maximum, flat or edge), ink and background levels are estimated per strip
// of 32 columns from the classes, the minima are kept against their strip's threshold and the ink is grown
// into slightly brighter neighbours.
#include "QuindleBinarise.h"

#include "CMat.h"
#include "ImageAccess.h"
#include "QuindleColour.h"
#include "imaging/binarise/MinimaClassifier.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

using quindle::imaging::RowTable;
using namespace quindle::binarise;

namespace {

constexpr int kStripShift = 5; // strips of 32 columns
constexpr int kBins = 64;      // grey >> 2
// The classified area keeps this margin at the left and top, one more at the right and bottom.
constexpr int kMargin = 5;

constexpr BYTE kMaskMaximum = 248;
constexpr BYTE kMaskFlat = 250;
constexpr BYTE kMaskNoContrast = 251;
constexpr BYTE kMaskBackground = 255;

// Sums the histograms of strip s and its neighbours into sum (the ends use the three nearest strips;
// with fewer than three strips each strip counts its own three times).
void sumNeighbourHist(const std::vector<int>& hist, int strips, int s, int* sum) {
    std::fill(sum, sum + kBins, 0);
    int from = s - 1;
    if (strips < 3) {
        for (int b = 0; b < kBins; ++b)
            sum[b] = 3 * hist[static_cast<size_t>(s * kBins + b)];
        return;
    }
    from = std::clamp(from, 0, strips - 3);
    for (int t = from; t < from + 3; ++t)
        for (int b = 0; b < kBins; ++b)
            sum[b] += hist[static_cast<size_t>(t * kBins + b)];
}

} // namespace

StripLevels quindle::binarise::stripLevels(const std::vector<int>& inkHist, const std::vector<int>& otherHist,
                                           int strips, int width, int level) {
    StripLevels lv;
    lv.ink.assign(static_cast<size_t>(strips), 255);
    lv.background.assign(static_cast<size_t>(strips), -4);
    lv.threshold.assign(static_cast<size_t>(strips), 0);
    int sum[kBins];
    for (int s = 0; s < strips; ++s) {
        // Ink: the darkest eighth of the minima.
        sumNeighbourHist(inkHist, strips, s, sum);
        int total = 0;
        for (int v : sum)
            total += v;
        int run = 0;
        for (int b = 0; b < kBins; ++b) {
            run += sum[b];
            if (run > total >> 3) {
                lv.ink[static_cast<size_t>(s)] = 4 * b;
                break;
            }
        }
        // Background: the brightest quarter of the other pixels.
        sumNeighbourHist(otherHist, strips, s, sum);
        total = 0;
        for (int v : sum)
            total += v;
        run = 0;
        for (int b = kBins - 1; b >= 1; --b) {
            run += sum[b];
            if (run > total >> 2) {
                lv.background[static_cast<size_t>(s)] = 4 * b;
                break;
            }
        }
    }
    // A last strip under 20 columns wide has too few pixels of its own.
    if (strips >= 2 && width - 32 * (strips - 1) < 20) {
        lv.ink[static_cast<size_t>(strips - 1)] = lv.ink[static_cast<size_t>(strips - 2)];
        lv.background[static_cast<size_t>(strips - 1)] = lv.background[static_cast<size_t>(strips - 2)];
    }

    // Spreading: smooth both rows, then take the darkest ink and the brightest background within three
    // strips.
    const int window = strips > 10 ? 7 : strips > 5 ? 3 : 0;
    std::vector<int> ink = lv.ink, bg = lv.background;
    if (window) {
        CMat mat;
        mat.SmoothInt(lv.ink.data(), ink.data(), strips, window);
        mat.SmoothInt(lv.background.data(), bg.data(), strips, window);
    }
    for (int s = 0; s < strips; ++s) {
        int lo = ink[static_cast<size_t>(s)], hi = bg[static_cast<size_t>(s)];
        for (int t = std::max(s - 3, 0); t <= std::min(s + 3, strips - 1); ++t) {
            lo = std::min(lo, ink[static_cast<size_t>(t)]);
            hi = std::max(hi, bg[static_cast<size_t>(t)]);
        }
        lv.ink[static_cast<size_t>(s)] = lo;
        lv.background[static_cast<size_t>(s)] = std::max(hi, 0);
    }

    // Thresholds from the mean of the strongest contrasts.
    std::vector<int> contrast(static_cast<size_t>(strips));
    for (int s = 0; s < strips; ++s)
        contrast[static_cast<size_t>(s)] =
            lv.background[static_cast<size_t>(s)] - lv.ink[static_cast<size_t>(s)];
    int k = strips / 2;
    if (k < 3)
        k = std::min(strips, 3);
    std::partial_sort(contrast.begin(), contrast.begin() + k, contrast.end(), std::greater<int>());
    long long sumTop = 0;
    for (int i = 0; i < k; ++i)
        sumTop += contrast[static_cast<size_t>(i)];
    const int meanContrast = static_cast<int>(sumTop / k);
    const int delta = level == 255 ? meanContrast >> 3
                                   : static_cast<int>(static_cast<long long>(meanContrast) * level / 100);
    for (int s = 0; s < strips; ++s) {
        const int in = lv.ink[static_cast<size_t>(s)], bgs = lv.background[static_cast<size_t>(s)];
        int& t = lv.threshold[static_cast<size_t>(s)];
        if (in < bgs)
            t = level == 255 ? bgs - delta : std::min((bgs + in) >> 1, bgs - delta);
        else
            t = (in + bgs) >> 1;
    }
    return lv;
}

namespace {

void locateMinimaZones(const CImage& src, CImage& dst, int mode, int level) {
    const int W = src.GetWidth(), H = src.GetHeight();
    if (W <= 0 || H <= 0 || !src.GetBits()) {
        dst = CImage();
        return;
    }
    dst.Reallocate(W, H, 8, 0);
    dst.Set(kMaskBackground);
    if (src.GetBitCount() != 8)
        return;

    const bool second = mode >= 64;
    const int strips = (W >> kStripShift) + 1;
    std::vector<int> inkHist(static_cast<size_t>(strips * kBins), 0);
    std::vector<int> otherHist(static_cast<size_t>(strips * kBins), 0);

    const RowTable<const BYTE> in(src);
    const RowTable<BYTE> out(dst);
    int rowStep = 0;
    src.GetPtrXY(0, 0, &rowStep);

    // Classification over 5 <= x <= W - 7, 5 <= y <= H - 7: every ray stays inside the image.
    const int x0 = kMargin, x1 = W - kMargin - 2, y0 = kMargin, y1 = H - kMargin - 2;
    const int n = x1 - x0 + 1;
    MinimaRowClassifier classifier(n, rowStep, second);
    std::vector<BYTE> classes(static_cast<size_t>(std::max(n, 0)));
    for (int y = y0; y <= y1 && n > 0; ++y) {
        const BYTE* __restrict row = in[y] + x0;
        BYTE* __restrict mask = out[y] + x0;
        classifier.classify(row, classes.data());
        for (int k = 0; k < n; ++k) {
            const int g = row[k];
            const size_t base = static_cast<size_t>(((x0 + k) >> kStripShift) * kBins);
            switch (classes[static_cast<size_t>(k)]) {
            case kClassMinimum: {
                // A minimum carries its grey value until the threshold is known.
                mask[k] = static_cast<BYTE>(g);
                const int b = std::clamp(g >> 2, 1, kBins - 2);
                inkHist[base + static_cast<size_t>(b - 1)] += 1;
                inkHist[base + static_cast<size_t>(b)] += 2;
                inkHist[base + static_cast<size_t>(b + 1)] += 1;
                continue;
            }
            case kClassMaximum:
                mask[k] = kMaskMaximum;
                break;
            case kClassFlat:
                mask[k] = kMaskFlat;
                break;
            default:
                break;
            }
            ++otherHist[base + static_cast<size_t>(g >> 2)];
        }
    }

    const StripLevels lv = stripLevels(inkHist, otherHist, strips, W, level);

    for (int y = y0; y <= y1; ++y) {
        const BYTE* __restrict row = in[y];
        BYTE* __restrict mask = out[y];
        for (int x = x0; x <= x1; ++x) {
            const BYTE m = mask[x];
            if (second) {
                if (m < kMaskMaximum)
                    mask[x] = 1;
                continue;
            }
            const size_t s = static_cast<size_t>(x >> kStripShift);
            const int ink = lv.ink[s], thr = lv.threshold[s];
            if (ink >= thr) {
                mask[x] = kMaskNoContrast;
            } else if (m < kMaskMaximum) {
                mask[x] = m < thr ? 1 : kMaskBackground;
            } else if (m == kMaskFlat) {
                const int g = row[x];
                if (g - ink < (lv.background[s] - g) >> 2)
                    mask[x] = 0;
            }
        }
    }

    // Growth: each ink seed marks the brighter pixels of its 5 x 5 square that stay below its limit.
    // Seeds never change and only pixels above 128 are marked, so the order of the scan does not matter.
    const int p = level > 250 ? level - 256 : level;
    const int tolerance = mode & 63;
    for (int y = 2; y <= H - 4; ++y) {
        const BYTE* __restrict row = in[y];
        const BYTE* mask = out[y];
        for (int x = 2; x <= W - 4; ++x) {
            if (mask[x] > 1)
                continue;
            const int c = row[x];
            const int limit =
                std::min(lv.background[static_cast<size_t>(x >> kStripShift)] - p, c + tolerance - 10);
            if (limit <= c + 1)
                continue;
            for (int dy = -2; dy <= 2; ++dy) {
                const BYTE* g = in[y + dy];
                BYTE* m = out[y + dy];
                for (int dx = -2; dx <= 2; ++dx) {
                    const int v = g[x + dx];
                    if (m[x + dx] > 128 && v > c && v < limit)
                        m[x + dx] = 2;
                }
            }
        }
    }
}

} // namespace

void fnQuindle_LocateMinimasZones(CImage& src, CImage& dst, int mode, int level) {
    if (&src == &dst) {
        const CImage copy(src);
        locateMinimaZones(copy, dst, mode, level);
        return;
    }
    locateMinimaZones(src, dst, mode, level);
}

void fnQuindle_LocateMinimasZonesCol(CImage& src, CImage& dst, bool* const bands, int mode, int level) {
    if (src.GetBitCount() != 24 || !quindle::imaging::hasByteRows(src))
        return;
    const int W = src.GetWidth(), H = src.GetHeight();
    CImage planes[3]; // red, green, blue
    Split_Image_RGB(src, planes[0], planes[1], planes[2]);
    // Flags are read blue, green, red; the planes are worked red, green, blue.
    const bool selected[3] = {bands && bands[2], bands && bands[1], bands && bands[0]};
    CImage masks[3];
    int nSelected = 0;
    for (int b = 0; b < 3; ++b) {
        if (selected[b]) {
            locateMinimaZones(planes[b], masks[b], mode, level);
            ++nSelected;
        }
    }
    dst.Reallocate(W, H, 8, 0);
    const int vote = nSelected >= 2 ? 2 : 1;
    const RowTable<BYTE> out(dst);
    std::array<const BYTE*, 3> rows{};
    for (int y = 0; y < H; ++y) {
        for (int b = 0; b < 3; ++b)
            rows[static_cast<size_t>(b)] = selected[b] ? masks[b].GetPtrXY(0, y) : nullptr;
        BYTE* __restrict d = out[y];
        for (int x = 0; x < W; ++x) {
            int votes = 0;
            for (const BYTE* r : rows)
                votes += r && r[x] < 10;
            d[x] = votes >= vote ? 0 : 255;
        }
    }
}
