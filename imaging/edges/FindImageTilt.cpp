// Card tilt estimation: per-strip grey thresholds from border histograms, the edge row (or column) of
// each strip where the dark background turns into the bright card, and a robust line through those
// points from a histogram of pairwise slopes.
#include "FindImageTilt.h"

#include "CMat.h"
#include "GvkMisc.h"
#include "ImageAccess.h"
#include "QuindleFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using quindle::imaging::RowTable;

namespace {

constexpr float kFraction = 0.05f;
constexpr float kDegPerRad = 57.29578f;
constexpr float kFailedFit = -1000.0f;
constexpr int kStrips = 16;
constexpr int kColumns = 17;

using Histogram = int[256];

// The value tested at pixel x: the largest of the three bytes from the pixel's first byte on, that is the
// brightest channel of a 24-bit pixel, or for 8 bits the pixel and its right neighbours inside the row.
inline int sampleAt(const BYTE* row, int x, int bpp, int width) {
    if (bpp == 3) {
        const BYTE* p = row + 3 * x;
        return std::max({p[0], p[1], p[2]});
    }
    int v = row[x];
    if (x + 1 < width)
        v = std::max<int>(v, row[x + 1]);
    if (x + 2 < width)
        v = std::max<int>(v, row[x + 2]);
    return v;
}

// Counts the samples at columns x0, x0 + xStep, ... below x1 of the given rows, skipping what lies
// outside the image (the phase of the sampling grid is kept).
template <typename Rows>
void addSamples(const RowTable<const BYTE>& rows, int width, int bpp, Rows&& rowList, int x0, int x1,
                int xStep, Histogram& hist) {
    const int from = x0 >= 0 ? x0 : x0 + ((-x0 + xStep - 1) / xStep) * xStep;
    const int to = std::min(x1, width);
    rowList([&](int y) {
        if (y < 0 || y >= rows.height())
            return;
        const BYTE* r = rows[y];
        for (int x = from; x < to; x += xStep)
            ++hist[sampleAt(r, x, bpp, width)];
    });
}

// One hill accepted by the bright-level search.
struct Hill {
    int position;
    float shape; // s: the share the hill needs to be taken as the card's own level
    float share; // r: the hill's area over the filled histogram's total
};

// Walks one flank of the hill at p (step -1 left, +1 right) while inRange(level) holds. Returns the last
// count added (c when none) and moves end; area grows by the counts added.
template <typename InRange>
int walkFlank(const int* hist, int p, int c, int step, InRange&& inRange, int& end, int& area) {
    int last = c;
    int before = c; // the count added before the current one
    int rises = 0;
    for (int q = p + step; inRange(q); q = end) {
        const int v = hist[q];
        if (v < c / 10)
            break;
        area += v;
        if (v < c / 2) {
            if (v > last)
                ++rises;
            else if (rises > 0)
                --rises;
        }
        before = last;
        last = v;
        if (rises > 2) {
            // A second hill rises behind this one: the last two counts belong to it.
            area -= v + before;
            end = q - 2 * step;
            break;
        }
        end = q + step;
    }
    return last;
}

// Combines the edge fits of one measurement: angles of 85 degrees and more are taken 90 degrees lower,
// only angles above -10 add to the sum, but every edge fitted counts (a failed fit as zero).
class EdgeCombiner {
public:
    // Returns whether the angle was accepted into the sum.
    bool add(float angle, bool negate) {
        ++m_count;
        if (angle >= 85.0f)
            angle -= 90.0f;
        if (angle <= -10.0f)
            return false;
        m_sum += negate ? -angle : angle;
        return true;
    }
    int count() const { return m_count; }
    float result() const {
        const float mean = m_count > 0 ? m_sum / static_cast<float>(m_count) : m_sum;
        const double s = std::sin(static_cast<double>(mean) / kDegPerRad);
        if (s > 0.5)
            return 0.0f;
        return static_cast<float>(std::asin(s) * kDegPerRad);
    }

private:
    float m_sum = 0.0f;
    int m_count = 0;
};

int measuredCount(const int* values, int n) {
    int k = 0;
    for (int i = 0; i < n; ++i)
        k += values[i] >= -10;
    return k;
}

// Edge rows of the columns xs[0..n-1] (skipped where active is false or the column lies outside the
// image): along the rows from `from` in steps of rowStep, `count` rows at most, the last row whose value
// is below the column's threshold before the first that reaches it. A column that never reaches it keeps
// kTiltNoEdge. Returns the number of columns whose first bright sample was 250 or more with no dark row
// before it (a card running out of the image there).
template <typename ValueAt>
int followEdge(int n, const int* xs, const bool* active, const int* thresholds, int height, int from,
               int rowStep, int count, ValueAt&& valueAt, int* edge) {
    int saturated = 0;
    for (int i = 0; i < n; ++i) {
        edge[i] = kTiltNoEdge;
        if (!active[i])
            continue;
        int dark = kTiltNoEdge;
        bool found = false;
        for (int k = 0, y = from; k < count && y >= 0 && y < height; ++k, y += rowStep) {
            const int v = valueAt(xs[i], y);
            if (v < thresholds[i]) {
                dark = y;
            } else {
                found = true;
                if (v >= 250 && dark == kTiltNoEdge)
                    ++saturated;
                break;
            }
        }
        if (found)
            edge[i] = dark;
    }
    return saturated;
}

} // namespace

int Find_Image_Tilt_BrightLevel(int* hist, float fraction) {
    int peak = -1, total = 0;
    for (int v = 0; v < 256; ++v) {
        total += hist[v];
        if (hist[v] > 0 && (peak < 0 || hist[v] > hist[peak]))
            peak = v;
    }
    const int limit = static_cast<int>(static_cast<float>(total) * fraction);
    int level = 127;
    int sum = 0;
    for (int v = 255; v >= 128; --v) {
        sum += hist[v];
        if (sum > limit) {
            level = v;
            break;
        }
    }
    if (peak < 33 || peak > 189)
        return level;

    CMat mat;
    const int filledTotal = mat.FillNarrowDips(hist, 256, 2);
    Hill hills[256];
    int nHills = 0;
    for (int p = 25; p <= 219; ++p) {
        const int c = hist[p];
        if (c < 10)
            continue;
        bool isTop = true;
        for (int q = std::max(0, p - 19); q <= std::min(255, p + 19) && isTop; ++q)
            isTop = hist[q] <= c;
        if (!isTop)
            continue;
        int area = c;
        int left = p - 1, right = p + 1;
        const int leftBound = nHills > 0 ? hills[nHills - 1].position + 4 : 0;
        const int lastLeft = walkFlank(
            hist, p, c, -1, [&](int q) { return q > leftBound; }, left, area);
        if (lastLeft > c / 2)
            continue;
        const int lastRight = walkFlank(
            hist, p, c, +1, [](int q) { return q < 255; }, right, area);
        if (lastRight > c / 2 || right - left >= 48 || p >= level)
            continue;
        const float shape = static_cast<float>(right - left - 45) / 100.0f + 0.65f;
        const float share =
            filledTotal > 0 ? static_cast<float>(area) / static_cast<float>(filledTotal) : 0.0f;
        if (share > 0.25f)
            hills[nHills++] = Hill{p, shape, share};
    }

    if (nHills == 1) {
        const Hill& h = hills[0];
        if (h.share > h.shape)
            return peak - 3;
        if (h.share > h.shape - 0.2f) {
            const int pull =
                gvkmisc::round((h.share - (h.shape - 0.2f)) / 0.2f * static_cast<float>(level - peak + 3));
            return (4 * (level - pull)) / 3;
        }
        return level;
    }
    if (nHills == 2 && hills[0].share > hills[0].shape - 0.2f && hills[1].share > hills[1].shape - 0.2f)
        return (2 * (hills[0].position + hills[1].position)) / 3;
    return level;
}

int Find_Image_Tilt_DarkLevel(const int* hist, float fraction) {
    int total = 0;
    for (int v = 0; v < 256; ++v)
        total += hist[v];
    const int limit = static_cast<int>(static_cast<float>(total) * fraction);
    int sum = 0;
    for (int v = 0; v < 129; ++v) {
        sum += hist[v];
        if (sum > limit)
            return v;
    }
    return 129;
}

int Find_Image_Tilt_StripLevel(const int* values, int n, float factor) {
    if (n < 1)
        return 0;
    int maxV = values[0], below = 0;
    for (int i = 1; i < n; ++i) {
        if (values[i] < maxV)
            below = std::max(below, values[i]);
        else
            maxV = values[i];
    }
    return gvkmisc::round(static_cast<float>(maxV + below) * factor * 0.5f);
}

float Find_Image_Tilt_LineAngle(const int* x, const int* y, int n, float& slope, float& offset,
                                int minCount) {
    int counts[256] = {};
    float sums[256] = {};
    for (int i = 0; i < n; ++i) {
        if (y[i] < -10)
            continue;
        for (int j = i + 1; j < n; ++j) {
            // Points in one column (or row) say nothing about the slope; they would divide by zero.
            if (y[j] < -10 || x[j] == x[i])
                continue;
            const float s = static_cast<float>(y[j] - y[i]) / static_cast<float>(x[j] - x[i]) * 256.0f;
            if (!(std::fabs(s) < 1.0e6f))
                continue;
            const int bin = static_cast<int>(s) + 128;
            if (bin >= 0 && bin <= 255) {
                ++counts[bin];
                sums[bin] += s;
            }
        }
    }
    int best = 0;
    for (int b = 1; b < 256; ++b)
        if (counts[b] > counts[best])
            best = b;
    if (counts[best] < 5)
        return kFailedFit;
    float sum = 0.0f;
    int count = 0;
    for (int b = std::max(0, best - 5); b <= std::min(255, best + 5); ++b) {
        sum += sums[b];
        count += counts[b];
    }
    slope = sum / (static_cast<float>(count) * 256.0f);
    offset = Find_Image_Tilt_LineOffset(x, y, n, slope, minCount);
    return std::atan(slope) * kDegPerRad;
}

float Find_Image_Tilt_LineOffset(const int* x, const int* y, int n, float slope, int minCount) {
    bool valid[255];
    const int m = std::clamp(n, 0, 255);
    int nValid = 0;
    for (int i = 0; i < m; ++i) {
        valid[i] = y[i] > -10;
        nValid += valid[i];
    }
    float first = 0.0f, offset = 0.0f;
    bool haveFirst = false;
    while (nValid > 0) {
        float sx = 0.0f, sy = 0.0f;
        for (int i = 0; i < m; ++i) {
            if (valid[i]) {
                sx += static_cast<float>(x[i]);
                sy += static_cast<float>(y[i]);
            }
        }
        offset = (sy - slope * sx) / static_cast<float>(nValid);
        if (!haveFirst) {
            first = offset;
            haveFirst = true;
        }
        int worst = -1;
        float worstResidual = -1.0f;
        for (int i = 0; i < m; ++i) {
            if (!valid[i])
                continue;
            const float r = std::fabs(slope * static_cast<float>(x[i]) + offset - static_cast<float>(y[i]));
            if (r > worstResidual) {
                worstResidual = r;
                worst = i;
            }
        }
        if (worstResidual > 3.0f && nValid > minCount) {
            valid[worst] = false;
            --nValid;
        } else {
            break;
        }
    }
    return nValid >= minCount ? offset : first;
}

float Find_Image_Tilt(CImage& image, int minStrips) {
    const int bits = image.GetBitCount();
    const int w = image.GetWidth(), h = image.GetHeight();
    if ((bits != 8 && bits != 24) || w <= 0 || h <= 0 || !image.GetBits())
        return 0.0f;
    const int bpp = bits / 8;
    const RowTable<const BYTE> rows(image);

    // Sixteen strips between margins of 100 pixels.
    const float step = static_cast<float>(w - 200) * 0.0625f;
    const int half = gvkmisc::round(step * 0.5f);
    int centre[kStrips];
    for (int i = 0; i < kStrips; ++i)
        centre[i] = gvkmisc::round(static_cast<float>(i) * step) + half + 100;

    int topThr[kStrips], botThr[kStrips];
    for (int i = 0; i < kStrips; ++i) {
        Histogram hist = {};
        addSamples(
            rows, w, bpp,
            [](auto&& visit) {
                for (int y = 0; y <= 99; y += 3)
                    visit(y);
            },
            centre[i] - half - 100, centre[i] + half + 100, 3, hist);
        topThr[i] = std::max((3 * Find_Image_Tilt_BrightLevel(hist, kFraction)) / 4, 64);
        std::memset(hist, 0, sizeof hist);
        addSamples(
            rows, w, bpp,
            [h](auto&& visit) {
                for (int y = h - 2; y > h - 100; y -= 3)
                    visit(y);
            },
            centre[i] - half - 100, centre[i] + half + 100, 3, hist);
        botThr[i] = std::max((3 * Find_Image_Tilt_BrightLevel(hist, kFraction)) / 4, 64);
    }

    // The card's sides, so that the strips stay on the card: three bright pixels in a row within the
    // outer quarter of the row's bytes, on rows through the middle third of the image.
    const int sideLeftThr = (topThr[0] + botThr[0]) / 2;
    const int sideRightThr = (topThr[kStrips - 1] + botThr[kStrips - 1]) / 2;
    const int sideRowStep = std::max(1, h / 30);
    long long sumLeft = 0, sumRight = 0;
    int sideRows = 0;
    for (int y = h / 3; y <= 2 * h / 3; y += sideRowStep) {
        const BYTE* r = rows[y];
        int run = 0, x = 0;
        for (; bpp * x < w / 4; ++x) {
            run = sampleAt(r, x, bpp, w) > sideLeftThr ? run + 1 : 0;
            if (run == 3)
                break;
        }
        sumLeft += x;
        run = 0;
        x = w - 1;
        for (; bpp * x > bpp * w - w / 4; --x) {
            run = sampleAt(r, x, bpp, w) > sideRightThr ? run + 1 : 0;
            if (run == 3)
                break;
        }
        sumRight += x;
        ++sideRows;
    }
    const int left = static_cast<int>(sumLeft / sideRows);
    const int right = static_cast<int>(sumRight / sideRows);

    int first = -1, last = kStrips - 1;
    for (int i = 0; i < kStrips; ++i) {
        if (centre[i] >= left + 100) {
            first = i;
            break;
        }
    }
    for (int i = kStrips - 1; i >= 0; --i) {
        if (centre[i] <= right - 100) {
            last = i;
            break;
        }
    }
    if (first < 0 || first > last)
        return 0.0f;
    const int n = last - first + 1;

    auto valueAt = [&](int x, int y) { return sampleAt(rows[y], x, bpp, w); };
    EdgeCombiner combiner;
    const int* thresholds[2] = {topThr + first, botThr + first};
    for (int side = 0; side < 2; ++side) {
        const int level = Find_Image_Tilt_StripLevel(side == 0 ? topThr : botThr, kStrips, 0.85f);
        bool active[kStrips];
        for (int i = 0; i < n; ++i)
            active[i] = thresholds[side][i] >= level && centre[first + i] >= 0 && centre[first + i] < w;
        int edge[kStrips];
        const int saturated =
            side == 0
                ? followEdge(n, centre + first, active, thresholds[side], h, 0, 1, 100, valueAt, edge)
                : followEdge(n, centre + first, active, thresholds[side], h, h - 1, -1, 99, valueAt, edge);
        if (measuredCount(edge, n) >= minStrips && saturated < 2) {
            float slope = 0.0f, offset = 0.0f;
            combiner.add(Find_Image_Tilt_LineAngle(centre + first, edge, n, slope, offset, minStrips), false);
        }
    }
    return combiner.result();
}

float Find_Image_Tilt_BySides(CImage& image, int minRows) {
    const int w = image.GetWidth(), h = image.GetHeight();
    if (image.GetBitCount() != 24 || w <= 0 || h <= 0 || !image.GetBits())
        return 0.0f;
    const RowTable<const BYTE> rows(image);

    auto middleRows = [h](auto&& visit) {
        for (int y = h - 101; y >= 100; y -= 3)
            visit(y);
    };
    Histogram hist = {};
    addSamples(rows, w, 3, middleRows, 0, 700, 3, hist);
    const int darkLeft = Find_Image_Tilt_DarkLevel(hist, kFraction);
    const int thrLeft = (darkLeft + Find_Image_Tilt_BrightLevel(hist, kFraction)) / 2;
    std::memset(hist, 0, sizeof hist);
    // 233 samples, every third pixel from column width - 2 leftward.
    middleRows([&](int y) {
        const BYTE* r = rows[y];
        for (int k = 0, x = w - 2; k < 233 && x >= 0; ++k, x -= 3)
            ++hist[sampleAt(r, x, 3, w)];
    });
    const int darkRight = Find_Image_Tilt_DarkLevel(hist, kFraction);
    const int thrRight = (darkRight + Find_Image_Tilt_BrightLevel(hist, kFraction)) / 2;

    constexpr int kRows = 10;
    int rowY[kRows], leftX[kRows], rightX[kRows];
    for (int k = 0; k < kRows; ++k) {
        rowY[k] = (k * (h - 200)) / 9 + 100;
        leftX[k] = rightX[k] = kTiltNoEdge;
        if (rowY[k] < 0 || rowY[k] >= h)
            continue;
        const BYTE* r = rows[rowY[k]];
        int dark = kTiltNoEdge;
        for (int x = 0; x < std::min(700, w); ++x) {
            if (sampleAt(r, x, 3, w) >= thrLeft) {
                leftX[k] = dark;
                break;
            }
            dark = x;
        }
        dark = kTiltNoEdge;
        for (int x = w - 1; x >= std::max(0, w - 699); --x) {
            if (sampleAt(r, x, 3, w) >= thrRight) {
                rightX[k] = dark;
                break;
            }
            dark = x;
        }
    }

    EdgeCombiner combiner;
    for (const int* edge : {leftX, rightX}) {
        if (measuredCount(edge, kRows) >= minRows) {
            float slope = 0.0f, offset = 0.0f;
            combiner.add(Find_Image_Tilt_LineAngle(rowY, edge, kRows, slope, offset, minRows), true);
        }
    }
    return combiner.result();
}

float Find_Image_Tilt_TopBottom(CImage& image, int minCols, float& avgSlope, float& topOffset,
                                float& bottomOffset) {
    const int w = image.GetWidth(), h = image.GetHeight();
    if (image.GetBitCount() != 24 || w <= 0 || h <= 0 || !image.GetBits())
        return 0.0f;
    const RowTable<const BYTE> rows(image);

    const int band = (2 * h) / 5;
    Histogram hist = {};
    addSamples(
        rows, w, 3,
        [band](auto&& visit) {
            for (int y = 0; y < band; y += 5)
                visit(y);
        },
        100, w - 100, 5, hist);
    int topThr = std::max((3 * Find_Image_Tilt_BrightLevel(hist, kFraction)) / 4, 64);
    std::memset(hist, 0, sizeof hist);
    addSamples(
        rows, w, 3,
        [h, band](auto&& visit) {
            for (int y = h - 2; y > h - band; y -= 5)
                visit(y);
        },
        100, w - 100, 5, hist);
    int botThr = std::max((3 * Find_Image_Tilt_BrightLevel(hist, kFraction)) / 4, 64);

    int col[kColumns];
    bool active[kColumns];
    for (int k = 0; k < kColumns; ++k) {
        col[k] = (k * (w - 2 * (w / 10))) / 16 + w / 10;
        active[k] = col[k] - 1 >= 0 && col[k] + 2 < w;
    }
    // The brightest of the three channel means over the four pixels col - 1 .. col + 2.
    auto valueAt = [&](int x, int y) {
        const BYTE* p = rows[y] + 3 * (x - 1);
        int best = 0;
        for (int c = 0; c < 3; ++c)
            best = std::max(best, (p[c] + p[3 + c] + p[6 + c] + p[9 + c]) >> 2);
        return best;
    };

    EdgeCombiner combiner;
    float slopeSum = 0.0f;
    float offsets[2] = {-100000.0f, 100000.0f};
    for (int side = 0; side < 2; ++side) {
        int thresholds[kColumns];
        std::fill(thresholds, thresholds + kColumns, side == 0 ? topThr : botThr);
        int edge[kColumns];
        if (side == 0)
            followEdge(kColumns, col, active, thresholds, h, 0, 1, band, valueAt, edge);
        else
            followEdge(kColumns, col, active, thresholds, h, h - 1, -1, band - 1, valueAt, edge);
        if (measuredCount(edge, kColumns) >= minCols) {
            float slope = 0.0f;
            if (combiner.add(Find_Image_Tilt_LineAngle(col, edge, kColumns, slope, offsets[side], minCols),
                             false))
                slopeSum += slope;
        }
    }
    avgSlope = combiner.count() > 0 ? slopeSum / static_cast<float>(combiner.count()) : slopeSum;
    topOffset = offsets[0];
    bottomOffset = offsets[1];
    return combiner.result();
}
