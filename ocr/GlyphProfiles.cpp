// Ink profiles and run walks over glyph boxes: dark-pixel histograms per column and row, their peak and
// first inked run, gap tests, and the walks that meet dark runs along a line or a slope.
#include "ocr/GlyphProfiles.h"

#include "QuindleOcr.h"

#include "CImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Box edges as plain ints.
struct Box {
    int left, top, right, bottom;
    explicit Box(const OCR_RES& g) : left(g.left), top(g.top), right(g.right), bottom(g.bottom) {}
};

// Counts the dark pixels of the image part of columns x0..x1 and rows y0..y1 into hist, per column
// (index x - x0) or per row (index y - y0).
void countDark(const GlyphPixels& px, int* hist, int x0, int y0, int x1, int y1, bool perColumn) {
    const int cx0 = std::max(x0, 0), cx1 = std::min(x1, px.width() - 1);
    const int cy0 = std::max(y0, 0), cy1 = std::min(y1, px.height() - 1);
    for (int y = cy0; y <= cy1; ++y) {
        const BYTE* row = px.row(y);
        if (perColumn) {
            for (int x = cx0; x <= cx1; ++x)
                hist[x - x0] += row[x] < kDarkGrey;
        } else {
            int n = 0;
            for (int x = cx0; x <= cx1; ++x)
                n += row[x] < kDarkGrey;
            hist[y - y0] = n;
        }
    }
}

// The bounds every line and slope walk shares.
struct WalkLimits {
    int xMin, xMax, yLimit;
    WalkLimits(const GlyphPixels& px, const OCR_RES& g, int x, bool alongColumns)
        : xMin(std::min<int>(x, g.left)), xMax(std::max<int>(x, g.right)),
          yLimit(alongColumns ? g.bottom : std::min<int>(g.bottom + 5, px.height() - 1)) {}
};

// The run state of a walk: a run starts at a pixel below 128 and ends at one of 250 or more (or where the
// caller closes it).
class RunTracker {
public:
    // Returns true when this pixel ended a run (its start in m_start, the end coordinate given).
    bool step(int value, int coord, bool closeHere) {
        if (!m_inRun) {
            if (value < kDarkGrey) {
                m_inRun = true;
                m_start = coord;
            }
            return false;
        }
        if (value >= kLightGrey || closeHere) {
            m_inRun = false;
            return true;
        }
        return false;
    }
    int start() const { return m_start; }

private:
    bool m_inRun = false;
    int m_start = 0;
};

} // namespace

namespace {

// The column (perColumn) or row histogram of the box, cut to 512 entries along the histogram's axis.
void darkHistogram(const CImage& image, int* hist, OCR_RES& glyph, bool perColumn) {
    Box b(glyph);
    int& last = perColumn ? b.right : b.bottom;
    const int first = perColumn ? b.left : b.top;
    const bool crossEmpty = perColumn ? b.top > b.bottom : b.left > b.right;
    if (!hist || last - first + 1 < 2 || crossEmpty)
        return;
    if (last - first + 1 > kMaxGlyphRows) {
        last = first + kMaxGlyphRows - 1;
        (perColumn ? glyph.right : glyph.bottom) = static_cast<int16_t>(last);
    }
    std::memset(hist, 0, sizeof(int) * static_cast<size_t>(last - first + 1));
    countDark(GlyphPixels(image), hist, b.left, b.top, b.right, b.bottom, perColumn);
}

} // namespace

void GlyphColumnDarkHistogram(const CImage& image, int* hist, OCR_RES& glyph) {
    darkHistogram(image, hist, glyph, true);
}

void GlyphRowDarkHistogram(const CImage& image, int* hist, OCR_RES& glyph) {
    darkHistogram(image, hist, glyph, false);
}

void ImageDarkProfiles(const CImage& image, int* columns, int* rows) {
    const int w = std::max(image.GetWidth(), 0), h = std::max(image.GetHeight(), 0);
    if (columns)
        std::fill(columns, columns + w, 0);
    if (rows)
        std::fill(rows, rows + h, 0);
    const GlyphPixels px(image);
    for (int y = 0; y < px.height(); ++y) {
        const BYTE* row = px.row(y);
        int n = 0;
        for (int x = 0; x < px.width(); ++x) {
            const int dark = row[x] < kDarkGrey;
            n += dark;
            if (columns)
                columns[x] += dark;
        }
        if (rows)
            rows[y] = n;
    }
}

int FindHistogramMaxIndex(const int* hist, int from, int to) {
    from = std::max(from, 0);
    if (!hist || from > to)
        return 0;
    int best = from;
    for (int i = from + 1; i <= to; ++i)
        if (hist[i] >= hist[best])
            best = i;
    return best;
}

void FindFirstNonZeroRun(const int* hist, int n, int& from, int& to) {
    if (static_cast<long long>(to) - from + 1 > kMaxGlyphRows)
        to = from + kMaxGlyphRows - 1;
    const int limit = std::min({to, n, kMaxGlyphRows});
    int start = -1, end = 0;
    if (hist && from <= to) {
        int i = std::max(from, 0);
        for (; i <= limit; ++i) {
            if (start < 0) {
                if (hist[i] != 0)
                    start = i;
            } else if (hist[i] == 0) {
                end = i - 1;
                break;
            }
        }
        if (start >= 0 && i > limit)
            end = limit;
    }
    from = start >= 0 ? start : 0;
    to = start >= 0 ? end : 0;
}

namespace {

// The gap test over columns or rows: the first inked run of the box's histogram and what lies past it.
bool hasGap(const CImage& image, OCR_RES& glyph, int* hist, int& end, int minGap, bool columns) {
    const int lo = columns ? glyph.left : glyph.top;
    const int hiBefore = columns ? glyph.right : glyph.bottom;
    const int crossLo = columns ? glyph.top : glyph.left, crossHi = columns ? glyph.bottom : glyph.right;
    if (hiBefore - lo < 1 || crossLo > crossHi) {
        end = hiBefore;
        return false;
    }
    int work[kHistogramEntries];
    int* h = hist ? hist : work;
    if (columns)
        GlyphColumnDarkHistogram(image, h, glyph);
    else
        GlyphRowDarkHistogram(image, h, glyph);
    const int hi = columns ? glyph.right : glyph.bottom;
    int from = 0, to = hi - lo;
    FindFirstNonZeroRun(h, hi - lo, from, to);
    end = lo + to;
    return hi - end >= minGap;
}

} // namespace

bool bGlyphHasColumnGap(const CImage& image, OCR_RES& glyph, int* hist, int& xEnd, int minGap) {
    return hasGap(image, glyph, hist, xEnd, minGap, true);
}

bool bGlyphHasRowGap(const CImage& image, OCR_RES& glyph, int* hist, int& yEnd, int minGap) {
    return hasGap(image, glyph, hist, yEnd, minGap, false);
}

namespace {

// A walk that has left the image in the direction it moves only meets light pixels from there on.
bool pastImage(const GlyphPixels& px, int x, int y, double dx, double dy) {
    return (dx > 0 && x >= px.width()) || (dx < 0 && x < 0) || (dy > 0 && y >= px.height()) ||
           (dy < 0 && y < 0);
}

// The steps along one axis that a walk from c in steps of d can skip because the positions they reach
// truncate outside [0, size) on that axis (pixels there are light, and no run is open before the image
// is entered); -1 when the walk never enters that range. Conservative by one step.
double stepsToEnter(double c, double d, int size) {
    if (c > -1 && c < size)
        return 0;
    if (c <= -1) {
        if (d <= 0)
            return -1;
        return std::max(0.0, std::floor((-1 - c) / d) - 1.0);
    }
    if (d >= 0)
        return -1;
    return std::max(0.0, std::floor((c - size) / -d) - 1.0);
}

// The steps both axes can skip, or -1 when the walk never meets the image. A skip is held below 10^15
// steps (a walk that far has passed every limit), which keeps it exact in a double and a long long.
long long stepsToImage(const GlyphPixels& px, double x, double y, double dx, double dy) {
    const double sx = stepsToEnter(x, dx, px.width()), sy = stepsToEnter(y, dy, px.height());
    if (sx < 0 || sy < 0)
        return -1;
    return static_cast<long long>(std::min(std::max(sx, sy), 1e15));
}

// Calls visit(x, y, pixel) at every position of a line walk, in order, from where it can first meet the
// image. Positions above the image are passed as row -1 (outside, light).
template <typename Visit>
void walkLine(const GlyphPixels& px, const WalkLimits& lim, int x, int y, int dx, int dy, Visit&& visit) {
    const long long skip = stepsToImage(px, x, y, dx, dy);
    if (skip < 0)
        return;
    long long cx = x + skip * dx, cy = y + skip * dy;
    while (cx >= lim.xMin && cx <= lim.xMax && cy <= lim.yLimit) {
        const int ix = static_cast<int>(cx), iy = static_cast<int>(std::max(cy, -1LL));
        visit(ix, iy, px.at(ix, iy));
        if (pastImage(px, ix, iy, dx, dy))
            break;
        cx += dx;
        cy += dy;
    }
}

} // namespace

int CountDarkRunsAlongLine(const CImage& image, const OCR_RES& glyph, int& x, int& y, int dx, int dy,
                           bool record) {
    if (dx == 0 && dy == 0)
        return 0;
    const GlyphPixels px(image);
    const WalkLimits lim(px, glyph, x, dx != 0);
    int count = 0, lastX = x, lastY = y;
    RunTracker run;
    int prevX = x, prevY = y;
    walkLine(px, lim, x, y, dx, dy, [&](int cx, int cy, int value) {
        if (run.step(value, 0, false)) {
            ++count;
            // The position before the light pixel: the previous one of the walk.
            lastX = prevX;
            lastY = prevY;
        }
        prevX = cx;
        prevY = cy;
    });
    if (record && count > 0) {
        if (dx != 0)
            x = lastX;
        else
            y = lastY;
    }
    return count;
}

int CollectDarkRunsAlongLine(const CImage& image, const OCR_RES& glyph, DarkRunList& runs, int x, int y,
                             int dx, int dy) {
    runs.clear();
    if (dx == 0 && dy == 0)
        return 0;
    const GlyphPixels px(image);
    const WalkLimits lim(px, glyph, x, dx != 0);
    RunTracker run;
    walkLine(px, lim, x, y, dx, dy, [&](int cx, int cy, int value) {
        const int coord = dx != 0 ? cx : cy;
        if (run.step(value, coord, dx != 0 && cx == lim.xMax))
            runs.push_back({run.start(), coord, coord - run.start()});
    });
    return static_cast<int>(runs.size());
}

int CollectDarkRunsAlongSlope(const CImage& image, const OCR_RES& glyph, DarkRunList& runs, int x, int y,
                              float dx, float dy) {
    runs.clear();
    constexpr float kMinStep = 1e-3f;
    if (!std::isfinite(dx) || !std::isfinite(dy) || (std::fabs(dx) < kMinStep && std::fabs(dy) < kMinStep))
        return 0;
    const GlyphPixels px(image);
    const WalkLimits lim(px, glyph, x, dx != 0.0f);
    if (y > lim.yLimit)
        return 0;
    // Positions are kept in double so that long walks of small steps still advance. The first position
    // read is one step on, so a skip counts from there.
    const long long skip = stepsToImage(px, x + static_cast<double>(dx), y + static_cast<double>(dy), dx, dy);
    if (skip < 0)
        return 0;
    double xf = x + static_cast<double>(skip) * dx, yf = y + static_cast<double>(skip) * dy;
    RunTracker run;
    for (;;) {
        xf += dx;
        yf += dy;
        const double tx = std::trunc(xf), ty = std::trunc(yf);
        if (tx < lim.xMin || tx > lim.xMax || ty > lim.yLimit)
            break;
        const int cx = static_cast<int>(tx), cy = static_cast<int>(std::max(ty, -1.0));
        const int coord = dx > dy ? cx : cy;
        if (run.step(px.at(cx, cy), coord, dx != 0.0f && cx == lim.xMax))
            runs.push_back({run.start(), coord, coord - run.start()});
        if (pastImage(px, cx, cy, dx, dy))
            break;
    }
    return static_cast<int>(runs.size());
}
