// Separation of touching characters and removal of middle bars in one-line glyph images: columns that a
// single thin dark run crosses are grouped into strokes; a stroke joining two characters is cut where the
// column ink profile shows a character boundary, and a bar through the text band is detached by short
// vertical cuts at both of its ends.
#include "imaging/binarise/TouchingChars.h"

#include "CMat.h"
#include "ImageAccess.h"
#include "imaging/binarise/ProfileValleys.h"

#include "QuindleBinarise.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

using quindle::imaging::RowTable;

namespace {

// One column crossed by exactly one short dark run, scanned from the bottom row upward.
struct STROKE_CANDIDATE {
    float x;
    float centre; // rows from the bottom row
    float length;
};

// A cut to make (DisconnectChars) or a bar to detach (the middle-bar removals).
struct STROKE_CUT {
    int x;
    int width;
    int y; // image row
    bool atMinimum;
};

constexpr int kExtremaRadius = 16;

struct Band {
    int top;
    int bottom;
};

Band defaultBand(int h) {
    return {(h - 28) / 3 + 14, h - ((h - 28) >> 2)};
}

bool usable(const CImage& img, int minRows, int minCols) {
    return img.GetBitCount() == 8 && img.GetBits() != nullptr && img.GetHeight() >= minRows &&
           img.GetWidth() >= minCols;
}

// The brightest pixel of the 4 x 10 top-left corner, the paper level of the line.
int cornerBackground(const RowTable<BYTE>& rows) {
    int bg = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            bg = std::max<int>(bg, rows[y][x]);
    return bg;
}

// Integer mean of the values of the extremes of the given type; false when there is none.
bool meanOfExtrema(const std::vector<int>& profile, int type, int& mean) {
    const int n = static_cast<int>(profile.size());
    std::vector<EXTREMUM_INFO> ext(2 * static_cast<size_t>(n) + 2);
    CMat mat;
    const int count = mat.FindLocalExtremaInt(profile.data(), n, ext.data(), kExtremaRadius);
    long sum = 0;
    int found = 0;
    for (int k = 0; k < count; ++k)
        if (ext[k].type == type) {
            sum += ext[k].value;
            ++found;
        }
    if (found == 0)
        return false;
    mean = static_cast<int>(sum / found);
    return true;
}

// Measures the band; true in measured when both ends were taken from the image.
Band measureBand(CImage& img, bool& measured) {
    measured = false;
    const int h = img.GetHeight();
    Band band = defaultBand(h);
    if (!usable(img, 5, 11))
        return band;
    const int w = img.GetWidth();
    const RowTable<const BYTE> rows(static_cast<const CImage&>(img));
    std::vector<int> firstTop(w), firstBottom(w);
    for (int x = 0; x < w; ++x) {
        int t = h / 2;
        for (int y = 0; y < h / 2; ++y)
            if (rows[y][x] < 128) {
                t = y;
                break;
            }
        int b = h / 2;
        for (int y = h - 1; y > h / 2; --y)
            if (rows[y][x] < 128) {
                b = y;
                break;
            }
        firstTop[x] = t;
        firstBottom[x] = b;
    }
    int mean = 0;
    const bool gotTop = meanOfExtrema(firstTop, 2, mean);
    if (gotTop)
        band.top = mean;
    const bool gotBottom = meanOfExtrema(firstBottom, 1, mean);
    if (gotBottom)
        band.bottom = mean;
    measured = gotTop && gotBottom;
    return band;
}

void storeBand(const Band& band, int* top, int* bottom) {
    if (top)
        *top = band.top;
    if (bottom)
        *bottom = band.bottom;
}

// Columns 1 .. W - 2 crossed, from the bottom row upward over H - 2 rows, by exactly one run darker than
// threshold and no taller than maxRun. Float run centres for the character cuts, integer ones for bars.
std::vector<STROKE_CANDIDATE> findCandidates(CImage& img, int threshold, int maxRun, bool floatCentre,
                                             bool trace) {
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<STROKE_CANDIDATE> out;
    std::vector<PROFILE_EXTREMUM> runs(static_cast<size_t>(h));
    int step = 0;
    const BYTE* bottomRow = img.GetPtrXY(0, h - 1, &step);
    const int up = -step; // byte step from one image row to the row above it
    for (int x = 1; x < w - 1; ++x) {
        int count = 0;
        if (floatCentre)
            FindDarkRunsF(bottomRow + x, h - 2, up, threshold, runs.data(), &count);
        else
            FindDarkRuns(bottomRow + x, h - 2, up, threshold, runs.data(), &count);
        if (count != 1 || runs[0].width > maxRun)
            continue;
        const float centre = floatCentre ? runs[0].posF : static_cast<float>(runs[0].pos);
        out.push_back({static_cast<float>(x), centre, static_cast<float>(runs[0].width)});
        if (trace)
            Trace("X:%d  - Y:%d - Len:%d \n", x, static_cast<int>(centre), static_cast<int>(runs[0].width));
    }
    return out;
}

// Extends a group from candidate k (step a of the grouping): the index of the candidate that ended it.
int extendGroup(const std::vector<STROKE_CANDIDATE>& c, int k, float centreTolerance) {
    const int nc = static_cast<int>(c.size());
    float sum = c[k].length;
    int members = 1;
    int j = k + 1;
    for (; j < nc; ++j) {
        const STROKE_CANDIDATE& prev = c[j - 1];
        if (c[j].x > prev.x + 1.0f || std::fabs(c[j].centre - c[k].centre) > centreTolerance ||
            std::fabs(c[j].length - prev.length) > 2.0f)
            break;
        const float mean = (sum + c[j].length) / static_cast<float>(members + 1);
        if (std::fabs(c[j].length - mean) > 4.0f)
            break;
        sum += c[j].length;
        ++members;
    }
    return j;
}

// Widens the group first .. last over adjacent candidates that are no longer (step c).
void widenGroup(const std::vector<STROKE_CANDIDATE>& c, int& first, int& last) {
    const int nc = static_cast<int>(c.size());
    while (first > 0 && c[first - 1].x == c[first].x - 1.0f && c[first - 1].length <= c[first].length)
        --first;
    while (last + 1 < nc && c[last + 1].x == c[last].x + 1.0f && c[last + 1].length <= c[last].length)
        ++last;
}

// The first candidate after those, from e on, whose column is below e's column + 5, and after the one
// that follows them.
int passOver(const std::vector<STROKE_CANDIDATE>& c, int e) {
    const int nc = static_cast<int>(c.size());
    int m = e;
    while (m < nc && c[m].x < c[e].x + 5.0f)
        ++m;
    return m + 1;
}

// Bars of the middle-bar removals: every widened group of more than 5 candidates.
std::vector<STROKE_CUT> groupBars(const std::vector<STROKE_CANDIDATE>& c, int h) {
    std::vector<STROKE_CUT> bars;
    const int nc = static_cast<int>(c.size());
    int k = 0;
    while (k < nc) {
        const int j = extendGroup(c, k, 1.0f);
        if (j - k <= 5) {
            k = j + 1;
            continue;
        }
        int first = k, last = j - 1;
        widenGroup(c, first, last);
        bars.push_back({static_cast<int>(c[first].x), last - first,
                        static_cast<int>(static_cast<float>(h) - c[first].centre), false});
        k = passOver(c, last);
    }
    return bars;
}

// Width of a cut or bar from x, kept inside the last column.
int clippedWidth(int x, int width, int w) {
    return x + width > w - 1 ? w - x - 1 : width;
}

} // namespace

void EstimateTextBand(CImage& img, int* top, int* bottom) {
    bool measured = false;
    storeBand(measureBand(img, measured), top, bottom);
}

void EstimateMidBarBand(CImage& img, int* top, int* bottom) {
    bool measured = false;
    Band band = measureBand(img, measured);
    if (measured) {
        const int d = band.bottom - band.top;
        band.top += d / 6;
        band.bottom -= d / 12;
    }
    storeBand(band, top, bottom);
}

float InkRunLengths(const int* ink, int* runs, int n) {
    int inked = 0, closed = 0;
    bool open = false;
    for (int k = 1; k < n - 1; ++k) {
        if (ink[k] > 0) {
            ++inked;
            runs[2 * k] = runs[2 * (k - 1)] + 1;
            open = true;
        } else if (open) {
            ++closed;
            open = false;
        }
    }
    for (int j = n - 2; j >= 1; --j)
        if (ink[j] > 0)
            runs[2 * j + 1] = runs[2 * (j + 1) + 1] + 1;
    return closed > 0 ? static_cast<float>(inked) / static_cast<float>(closed) : static_cast<float>(inked);
}

void DisconnectChars(CImage& img, int maxStroke, bool relaxed, bool measureBandFlag) {
    if (!usable(img, 5, 11))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    Band band = defaultBand(h);
    if (measureBandFlag)
        EstimateTextBand(img, &band.top, &band.bottom);
    RowTable<BYTE> rows(img);
    const int bg = cornerBackground(rows);

    // Column ink over the band widened by 2, and its upper half.
    const int r0 = std::max(band.top - 2, 0);
    const int r1 = std::min(band.bottom + 2, h) - 1;
    const int upperEnd = r0 + (r1 - r0 + 1) / 2;
    std::vector<int> ink(w, 0), inkTop(w, 0);
    for (int y = r0; y <= r1; ++y) {
        const BYTE* row = rows[y];
        const bool upper = y < upperEnd;
        for (int x = 0; x < w; ++x) {
            const int dark = row[x] < 128;
            ink[x] += dark;
            inkTop[x] += upper ? dark : 0;
        }
    }
    // Each neighbour's value is taken when the opposite neighbour has ink, so a one-column gap in a
    // stroke stays a gap; ink[x - 1] is already the smoothed value.
    for (int x = 1; x < w - 1; ++x) {
        const int sum =
            (ink[x - 1] > 0 ? ink[x + 1] : 0) + (ink[x] > 0 ? ink[x] : 0) + (ink[x + 1] > 0 ? ink[x - 1] : 0);
        ink[x] = sum / 3;
    }

    std::vector<int> runs(2 * static_cast<size_t>(w), 0);
    const float avgRun = InkRunLengths(ink.data(), runs.data(), w);
    std::vector<unsigned char> mark(w, 0); // 1 maximum, 2 minimum of ink
    {
        std::vector<EXTREMUM_INFO> ext(2 * static_cast<size_t>(w) + 2);
        CMat mat;
        const int count = mat.FindLocalExtremaInt(ink.data(), w, ext.data(), kExtremaRadius);
        for (int k = 0; k < count; ++k)
            if (ext[k].position >= 0 && ext[k].position < w)
                mark[ext[k].position] = static_cast<unsigned char>(ext[k].type == 1 ? 1 : 2);
    }

    // The threshold is an 8-bit value: under a paper level of 10 it wraps round.
    const int threshold = static_cast<BYTE>(bg - 10);
    const std::vector<STROKE_CANDIDATE> c = findCandidates(img, threshold, maxStroke, true, false);
    const int nc = static_cast<int>(c.size());
    const int minMembers = relaxed ? 2 : 5;

    std::vector<STROKE_CUT> cuts;
    int k = 0;
    while (k < nc) {
        const int j = extendGroup(c, k, 1.5f);
        if (j - k <= minMembers) {
            k = j + 1;
            continue;
        }
        int first = k, e = j - 1;
        widenGroup(c, first, e);
        const int g = e - first;
        int x0 = static_cast<int>(c[first].x), x1 = static_cast<int>(c[e].x);

        const int leftRun = runs[2 * x1], rightRun = runs[2 * x1 + 1];
        if (0.5f * avgRun < leftRun && leftRun < 0.67f * avgRun && rightRun > 1.5f * avgRun)
            break;

        bool atMinimum = false;
        for (int x = x0; x <= x1 && !atMinimum; ++x)
            atMinimum = mark[x] == 2;
        if (!atMinimum) {
            // Outward search for the ends of the ink region around the group. A column belongs to the
            // region while it has ink and its upper ink is at least half the last one taken.
            int a = inkTop[x0], b = inkTop[x1];
            bool leftEnded = false, rightEnded = false, maxNearLeft = false, extremeRight = false;
            int i = 1;
            for (; i < w; ++i) {
                bool stop = false;
                if (!leftEnded && x0 - i > 0) {
                    const int col = x0 - i;
                    if (mark[col] == 1 && i < 10 && g <= 10)
                        maxNearLeft = true;
                    if (ink[col] > 0 && 2 * inkTop[col] >= a) {
                        a = inkTop[col];
                    } else {
                        leftEnded = true;
                        x0 = x0 - i + 1;
                        stop = i <= 10 && g <= 10;
                    }
                }
                if (!stop && !rightEnded) {
                    const int col = x1 + i;
                    const bool inside = col < w;
                    if (inside && mark[col] != 0)
                        extremeRight = true;
                    if (inside && ink[col] > 0 && 2 * inkTop[col] >= b) {
                        b = inkTop[col];
                    } else {
                        rightEnded = true;
                        x1 = x1 + i - 1;
                        stop = i <= 10 && g <= 10;
                    }
                }
                if (stop || (leftEnded && rightEnded))
                    break;
            }
            if (i <= 10 || (maxNearLeft && extremeRight)) {
                k = e + 1;
                continue;
            }
        }

        int maxInk = 0;
        if (!atMinimum)
            for (int x = x0; x <= x1; ++x)
                maxInk = std::max(maxInk, ink[x]);
        if (maxInk < x1 - x0 + 1) {
            // The region is wider than it is inked high: a stroke between characters, not a glyph.
            const int cx = static_cast<int>(c[first].x);
            const int width = 2 * inkTop[cx] > inkTop[cx + 1] ? g : 1;
            cuts.push_back({cx, width, static_cast<int>(static_cast<float>(h) - c[first].centre), atMinimum});
            k = passOver(c, e);
        } else {
            k = e + 1;
        }
    }

    const int hb = std::max(relaxed ? 10 : 5, (band.bottom - band.top) >> 2);
    for (const STROKE_CUT& cut : cuts) {
        const int width = clippedWidth(cut.x, cut.width, w);
        const int y0 = std::max(cut.y - hb, 1);
        const int y1 = std::min(cut.y + hb, h - 2);
        const int mid = (y0 + y1) / 2;
        if (mid < band.top - 5 || mid > band.bottom + 5)
            continue;
        if (std::abs(cut.y - band.top) > hb && std::abs(cut.y - band.bottom) > hb)
            continue;
        for (int y = y0 - 1; y <= y1; ++y) {
            BYTE* row = rows[y];
            if (width < 10) {
                for (int x = cut.x; x < cut.x + width; ++x)
                    row[x] = 255;
            } else {
                // A wide stroke is opened in its middle only.
                row[cut.x + width / 2 - 1] = 255;
                row[cut.x + width / 2] = 255;
            }
        }
    }
}

void DelMidBars(CImage& img, int maxBar, bool tallCut, bool measureBandFlag) {
    if (!usable(img, 5, 11))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    Band band = defaultBand(h);
    if (measureBandFlag)
        EstimateMidBarBand(img, &band.top, &band.bottom);
    RowTable<BYTE> rows(img);
    const int threshold = static_cast<BYTE>(cornerBackground(rows) - 10);
    const std::vector<STROKE_CUT> bars = groupBars(findCandidates(img, threshold, maxBar, false, false), h);
    if (bars.empty())
        return;
    const int hb = std::max((band.bottom - band.top) >> 2, tallCut ? 10 : 5);
    for (const STROKE_CUT& bar : bars) {
        const int width = clippedWidth(bar.x, bar.width, w);
        const int y0 = std::max(bar.y - hb, 0);
        const int y1 = std::min(bar.y + hb, h - 1);
        const int mid = (y0 + y1) / 2;
        if (mid < band.top || mid > band.bottom)
            continue;
        const int cols[] = {bar.x - 1, bar.x, bar.x + 1, bar.x + width - 1, bar.x + width};
        for (int y = std::max(y0 - 1, 0); y <= y1; ++y)
            for (int x : cols)
                if (x >= 0 && x < w)
                    rows[y][x] = 255;
    }
}

void DelMidBars_New(CImage& img, int maxBar, bool large, bool) {
    if (!usable(img, 21, 11))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const int f = large ? 2 : 1;
    RowTable<BYTE> rows(img);

    long edgeSum = 0;
    for (int y : {0, 1, h - 2, h - 1})
        for (int x = 0; x < w; ++x)
            edgeSum += rows[y][x];
    const int level = static_cast<BYTE>(edgeSum / (4L * w) - 5);

    std::vector<long> dark(h, 0);
    long maxDark = 0;
    for (int y = 0; y < h; ++y) {
        long d = 0;
        const BYTE* row = rows[y];
        for (int x = 0; x < w; ++x)
            d += row[x] < level ? level - row[x] : 0;
        dark[y] = d;
        maxDark = std::max(maxDark, d);
    }
    const long thrD = maxDark >> 2;
    int yTop = 0;
    while (yTop < h && dark[yTop] < thrD)
        ++yTop;
    int yBot = 0;
    for (int y = h - 1; y >= 1; --y)
        if (dark[y] >= thrD) {
            yBot = y;
            break;
        }
    const int q = (yBot - yTop + 1) >> 2;
    const Band band{yTop + q, yBot - q + 2 * f};

    const int threshold = static_cast<BYTE>(level - 10);
    const std::vector<STROKE_CUT> bars = groupBars(findCandidates(img, threshold, maxBar, false, true), h);
    const int hb = large ? 8 : 5;
    for (const STROKE_CUT& bar : bars) {
        const int width = clippedWidth(bar.x, bar.width, w);
        const int y0 = std::max(bar.y - hb, 0);
        const int y1 = std::min(bar.y + hb, h - 1);
        const int mid = (y0 + y1) / 2;
        if (mid < band.top || mid > band.bottom)
            continue;
        for (int y = y0; y < y1; ++y) {
            BYTE* row = rows[y];
            row[bar.x] = 255;
            row[bar.x + width] = 255;
            if (width > 16) {
                row[bar.x + 1] = 255;
                row[bar.x + width - 1] = 255;
            }
        }
    }
}
