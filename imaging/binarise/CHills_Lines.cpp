// Line tracking of CHills_Detection: bright, roughly horizontal ridges of an 8-bit image are marked as
// vertical profile maxima, kept where they form runs of 15 columns or more, traced column by column into
// polylines, joined across gaps, filtered, smoothed and crossed with a reference circle.
#include "CHills_Detection.h"

#include "ImageAccess.h"
#include "imaging/binarise/HillsLines.h"
#include "numeric/Rounding.h"

#include "QuindleFilters.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::readableSource;
using quindle::imaging::RowTable;

// Indexed by the column gap between two line ends, 0 to 19; the entry is the largest row
// difference at which ConnectLines accepts that gap as near.
int g_maxRowStepByGap[20] = {11, 11, 11, 11, 10, 9, 9, 9, 8, 8, 8, 7, 7, 7, 7, 7, 6, 6, 6, 6};
float g_bladeCentreX = 1200.0f;
float g_bladeCentreY = 350.0f;
float g_bladeRadius = 760.0f;
// Degrees, counter-clockwise from the right; the arc is walked downward from this angle and stops
// before g_bladeArcTo.
float g_bladeArcFrom = 190.0f;
float g_bladeArcTo = 135.0f;

namespace {

// The margin that the marking and tracing keep free, and the least image size that has an inside.
constexpr int kMargin = 16;
constexpr int kMinSize = 2 * kMargin + 1;
constexpr float kDegToRad = 0.017453292f;

using quindle::addHalfTruncate;

// Neighbour offsets of the line trace, tried in this order; the left trace mirrors dx.
struct Step {
    int dx, dy;
};
// Each offset advances by one or two columns, so a trace cannot loop; nearer pixels come first,
// and the two-column offsets step over a missing column.
constexpr Step kTraceSteps[10] = {{1, 0}, {1, -1}, {1, 1}, {2, 0},  {2, -1},
                                  {2, 1}, {1, -2}, {1, 2}, {2, -2}, {2, 2}};
constexpr int kTraceReach = 16;

// Steps a trace of 0 pixels can make from (x, y) in the direction dir (+1 right, -1 left).
int traceSteps(const RowTable<const BYTE>& rows, int width, int height, int x, int y, int dir) {
    int steps = 0;
    for (; steps < kTraceReach; ++steps) {
        bool moved = false;
        for (const Step& s : kTraceSteps) {
            const int nx = x + dir * s.dx, ny = y + s.dy;
            if (nx < 0 || nx >= width || ny < 0 || ny >= height || rows[ny][nx] != 0)
                continue;
            x = nx;
            y = ny;
            moved = true;
            break;
        }
        if (!moved)
            break;
    }
    return steps;
}

} // namespace

void CHills_Detection::MarkVerticalHills(CImage& src, CImage& dst) {
    if (!hasPixels(src, 8) || !hasPixels(dst, 8))
        return;
    const int w = src.GetWidth(), h = src.GetHeight();
    // Only the height needs a test, because the profile reads 15 rows up and down; a narrow image
    // just leaves the column loop empty.
    if (h < kMinSize || dst.GetWidth() < w || dst.GetHeight() < h)
        return;
    CImage holder;
    const CImage* s = &readableSource(src, holder, &src == &dst);
    RowTable<const BYTE> in(*s);
    RowTable<BYTE> out(dst);
    for (int y = kMargin; y < h - kMargin; ++y) {
        BYTE* __restrict o = out[y];
        const BYTE* c = in[y];
        for (int x = kMargin; x < w - kMargin; ++x) {
            const BYTE v = c[x];
            bool hill = true;
            // Equal values are allowed within 3 rows, so a ridge two or three pixels thick still has its
            // pixels marked; beyond that the profile must fall on both sides.
            for (int k = 1; k <= 3 && hill; ++k)
                hill = in[y - k][x] <= v && in[y + k][x] <= v;
            // Together the two loops limit the thickness of a flat ridge: one of 4 rows is marked
            // whole, one of 7 only in its middle row, one of 8 or more not at all.
            for (int k = 4; k < 16 && hill; ++k)
                hill = in[y - k][x] < v && in[y + k][x] < v;
            if (hill)
                o[x] = 0;
        }
    }
}

// Sorts the inner pixels of dst into classes: 0 for marks in a long enough run, 1 for marks in a
// short one, and its own grey level raised to at least 5 elsewhere. CollectLines relies on 0
// meaning a line pixel.
void CHills_Detection::FilterNonLineHils(CImage& marks, CImage& dst) {
    if (!hasPixels(marks, 8) || !hasPixels(dst, 8))
        return;
    const int w = marks.GetWidth(), h = marks.GetHeight();
    if (h < kMinSize || dst.GetWidth() < w || dst.GetHeight() < h)
        return;
    CImage holder;
    const CImage* m = &marks;
    if (&marks == &dst) {
        // The traces look at marks on both sides of a pixel, so they need the marks as they were
        // before this pass writes its classes.
        holder = marks;
        m = &holder;
    }
    RowTable<const BYTE> in(*m);
    RowTable<BYTE> out(dst);
    for (int y = kMargin; y < h - kMargin; ++y) {
        BYTE* __restrict o = out[y];
        const BYTE* c = in[y];
        for (int x = kMargin; x < w - kMargin; ++x) {
            o[x] = std::max<BYTE>(o[x], 5);
            if (c[x] != 0)
                continue;
            // The pixel itself is not counted: in an unbroken straight row of 16 marks each pixel
            // gets 15 steps and stays 0, in a row of 15 it gets 14 and becomes 1.
            const int steps = traceSteps(in, w, h, x, y, 1) + traceSteps(in, w, h, x, y, -1);
            o[x] = steps < 15 ? 1 : 0;
        }
    }
}

void CHills_Detection::CleanLine(int i) {
    if (i < 0 || i >= kMaxLines || !m_pLine[i])
        return;
    std::fill(m_pLine[i], m_pLine[i] + m_nMaxPoints, HILL_POINT{0.0f, 0.0f});
}

// Scans column by column, so a line starts at its leftmost pixel and is then followed to the right
// with one point per column. Pixels taken become 2 and cannot start or join another line; img is
// used up in the process. A line that reaches m_nMaxPoints ends there.
void CHills_Detection::CollectLines(CImage& img) {
    m_nLines = 0;
    CleanLine(0);
    if (!hasPixels(img, 8))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    if (w < kMinSize)
        return;
    RowTable<BYTE> rows(img);
    for (int x = kMargin; x <= w - kMargin - 1; ++x) {
        for (int y = kMargin; y <= h - kMargin - 1; ++y) {
            if (rows[y][x] != 0)
                continue;
            rows[y][x] = 2;
            if (m_nLines >= kMaxLines || m_nMaxPoints < 1)
                continue;
            const int L = m_nLines;
            HILL_POINT* line = m_pLine[L];
            int n = 0;
            // HILL_POINT takes the row first, then the column.
            line[n++] = HILL_POINT{static_cast<float>(y), static_cast<float>(x)};
            int cx = x, cy = y;
            while (cx + 1 < w && n < m_nMaxPoints) {
                const int nx = cx + 1;
                int sum = 0, cnt = 0;
                // All line pixels within three rows of the last position merge into one point at
                // their mean row, so marks at rows 40, 41 and 42 give 41.
                for (int ny = std::max(cy - 3, 0); ny <= std::min(cy + 3, h - 1); ++ny) {
                    if (rows[ny][nx] == 0) {
                        rows[ny][nx] = 2;
                        sum += ny;
                        ++cnt;
                    }
                }
                if (cnt == 0)
                    break;
                const float avg = static_cast<float>(sum) / static_cast<float>(cnt);
                line[n++] = HILL_POINT{avg, static_cast<float>(nx)};
                cx = nx;
                cy = addHalfTruncate(avg);
            }
            m_nLinePoints[L] = n;
            ++m_nLines;
        }
    }
}

// Smoothing changes the rows of points but not m_start and m_end, so ConnectLines calls this again
// before it measures gaps. It passes false there, as true would bring back lines already dropped
// or joined.
void CHills_Detection::InitLinesParameters(bool activate) {
    for (int i = 0; i < m_nLines; ++i) {
        const int n = m_nLinePoints[i];
        m_start[i] = n > 0 ? m_pLine[i][0] : HILL_POINT{0.0f, 0.0f};
        m_end[i] = n > 0 ? m_pLine[i][n - 1] : HILL_POINT{0.0f, 0.0f};
        if (activate)
            m_bActive[i] = 1;
    }
}

void CHills_Detection::Remove1pixLines() {
    for (int i = 0; i < m_nLines; ++i) {
        if (m_nLinePoints[i] != 1)
            continue;
        for (int j = 0; j < m_nLines; ++j) {
            // A single point goes only if another line starts in its column within three rows; one
            // that stands alone stays, as it may still bridge a gap.
            if (j != i && m_start[j].x == m_start[i].x && std::fabs(m_start[j].y - m_start[i].y) <= 3.0f) {
                m_bActive[i] = 0;
                break;
            }
        }
    }
}

// Appends to each active line the nearest active line that starts at or to the right of its end,
// at most one per call. The joined line has a new end, so the caller repeats the call until it
// returns 0 or its pass limit is reached.
int CHills_Detection::ConnectLines() {
    InitLinesParameters(false);
    int joins = 0;
    for (int i = 0; i < m_nLines; ++i) {
        if (!m_bActive[i] || m_nLinePoints[i] < 1)
            continue;
        int best = -1;
        float bestDist = 0.0f;
        for (int j = 0; j < m_nLines; ++j) {
            if (j == i || !m_bActive[j] || m_nLinePoints[j] < 1)
                continue;
            const float dx = m_start[j].x - m_end[i].x;
            if (dx < 0.0f)
                continue;
            const float dy = std::fabs(m_start[j].y - m_end[i].y);
            // The test on dx also keeps the table index in range. A gap of 5 columns allows 9
            // rows; a gap of 24 with 7 rows fails here but passes the flat test, as 24 > 21, and
            // its squared distance of 625 is below the limit of 1000.
            const bool nearGap =
                dx < 20.0f && dy <= static_cast<float>(g_maxRowStepByGap[static_cast<int>(dx)]);
            if (!nearGap && !(dx > 3.0f * dy))
                continue;
            const float dist = dx * dx + dy * dy;
            if (best < 0 || dist < bestDist) {
                best = j;
                bestDist = dist;
            }
        }
        if (best < 0 || bestDist >= 1000.0f)
            continue;
        const int j = best;
        const float dx = m_start[j].x - m_end[i].x;
        // Counts the points that the loop below inserts, so the capacity test comes before any
        // write. From row 100 to row 108 over dx = 4 there are 3 of them, at rows 102, 104 and
        // 106.
        const int gap = std::max(static_cast<int>(std::ceil(dx)) - 1, 0);
        const int n = m_nLinePoints[i];
        if (static_cast<long long>(n) + gap + m_nLinePoints[j] > m_nMaxPoints)
            continue;
        HILL_POINT* line = m_pLine[i];
        const HILL_POINT from = m_end[i];
        int k = n;
        if (dx > 0.0f) {
            const float slope = (m_start[j].y - from.y) / dx;
            for (int t = 1; static_cast<float>(t) < dx; ++t)
                line[k++] =
                    HILL_POINT{from.y + static_cast<float>(t) * slope, from.x + static_cast<float>(t)};
        }
        std::copy(m_pLine[j], m_pLine[j] + m_nLinePoints[j], line + k);
        k += m_nLinePoints[j];
        m_nLinePoints[i] = k;
        m_start[i] = line[0];
        m_end[i] = line[k - 1];
        m_bActive[j] = 0;
        ++joins;
    }
    return joins;
}

// Drops lines shorter than a sixth of the mean length of the five longest, or of all if there are
// fewer. Lengths 120, 90, 60, 30, 30 and 5 have a mean of 66 and a limit of 11, so only the last
// one goes.
void CHills_Detection::FilterLines() {
    if (m_nLines <= 0)
        return;
    std::vector<int> counts(m_nLinePoints, m_nLinePoints + m_nLines);
    std::sort(counts.begin(), counts.end(), std::greater<int>());
    const int top = std::min<int>(5, static_cast<int>(counts.size()));
    long long sum = 0;
    for (int k = 0; k < top; ++k)
        sum += counts[static_cast<size_t>(k)];
    const int least = static_cast<int>(sum / top) / 6;
    for (int i = 0; i < m_nLines; ++i)
        if (m_nLinePoints[i] < least)
            m_bActive[i] = 0;
}

void CHills_Detection::SmoothLines(int r) {
    r = std::max(r, 0);
    for (int i = 0; i < m_nLines; ++i) {
        if (!m_bActive[i])
            continue;
        HILL_POINT* line = m_pLine[i];
        const int n = m_nLinePoints[i];
        // In place on purpose: the points before k already carry their new rows when k is averaged.
        for (int k = 0; k < n; ++k) {
            // The window shrinks at the ends of the line. Rows 0, 9, 0 with r = 1 become 4.5, 4.5
            // and 2.25, since each mean uses the rows already smoothed.
            const int lo = std::max(k - r, 0), hi = std::min(k + r, n - 1);
            float sum = 0.0f;
            for (int q = lo; q <= hi; ++q)
                sum += line[q].y;
            line[k].y = sum / static_cast<float>(hi - lo + 1);
        }
    }
}

// Drops a line when a longer one covers its whole column span and the row ranges of the two
// overlap there; ranges that only touch do not count. Rows 100 to 104 against 103 to 107 overlap,
// so the shorter line goes.
void CHills_Detection::RemoveIdenticalLines() {
    for (int i = 0; i < m_nLines; ++i) {
        for (int j = 0; j < m_nLines; ++j) {
            if (j == i || !m_bActive[i] || !m_bActive[j])
                continue;
            const int ni = m_nLinePoints[i], nj = m_nLinePoints[j];
            if (ni <= nj || nj < 1 || m_start[j].x < m_start[i].x || m_end[i].x < m_end[j].x)
                continue;
            const HILL_POINT* lj = m_pLine[j];
            HILL_POINT a = lj[0], b = lj[nj - 1];
            // Longer lines are compared over their middle 21 points only, which leaves their ends
            // out of the decision.
            if (nj > 20) {
                const int m = nj / 2;
                a = lj[m - 10];
                b = lj[m + 10];
            }
            auto rowOfI = [&](float x) {
                // Lines hold one point per column, so the column offset serves as the index; the
                // clamp keeps it valid where a join placed two points in the same column.
                const int k = std::clamp(static_cast<int>(x - m_start[i].x), 0, ni - 1);
                return m_pLine[i][k].y;
            };
            const float ia = rowOfI(a.x), ib = rowOfI(b.x);
            if (std::min(std::max(ia, ib), std::max(a.y, b.y)) >
                std::max(std::min(ia, ib), std::min(a.y, b.y)))
                m_bActive[j] = 0;
        }
    }
}

void CHills_Detection::Draw_BladesRoots(CImage& img) {
    m_nArc = 0;
    if (!hasPixels(img, 8))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    auto inside = [w, h](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h; };
    int px = -1, py = -1;
    for (float a = g_bladeArcFrom; a > g_bladeArcTo; a -= 1.0f) {
        const float x = g_bladeCentreX + g_bladeRadius * std::cos(a * kDegToRad);
        const float y = g_bladeCentreY - g_bladeRadius * std::sin(a * kDegToRad);
        const int xi = static_cast<int>(x + 0.5f), yi = static_cast<int>(y + 0.5f);
        // A segment needs both ends inside the image; the start value of -1 keeps the first point
        // from being joined to anything. Only the end point of a drawn segment is stored.
        if (inside(px, py) && inside(xi, yi) && m_nArc < kMaxLines) {
            m_arc[m_nArc++] = HILL_POINT{y, x};
            img.Line(px, py, xi, yi, 0);
        }
        px = xi;
        py = yi;
    }
}

void CHills_Detection::FindBladesRoots() {
    const double r2 = static_cast<double>(g_bladeRadius) * g_bladeRadius;
    auto dist2 = [](const HILL_POINT& p) {
        const double dx = p.x - g_bladeCentreX, dy = p.y - g_bladeCentreY;
        return dx * dx + dy * dy;
    };
    m_nRoots = 0;
    for (int i = 0; i < m_nLines; ++i) {
        if (!m_bActive[i] || m_nLinePoints[i] < 2)
            continue;
        const HILL_POINT* line = m_pLine[i];
        for (int k = 0; k + 1 < m_nLinePoints[i]; ++k) {
            const double dP = dist2(line[k]), dQ = dist2(line[k + 1]);
            // Accepts only crossings that enter the circle from left to right; of the two points,
            // the one whose squared distance is closer to the squared radius becomes the root.
            if (!(dP >= r2 && r2 >= dQ))
                continue;
            // The table holds 10 roots; further crossings are dropped.
            if (m_nRoots < kMaxRoots)
                m_roots[m_nRoots++] = r2 - dQ > dP - r2 ? line[k] : line[k + 1];
        }
    }
    // Orders the roots from top to bottom. This comes after the table is filled, so a full table
    // holds the first crossings in line order, not the topmost ones.
    for (int k = 0; k < m_nRoots; ++k)
        for (int q = k + 1; q < m_nRoots; ++q)
            if (m_roots[q].y < m_roots[k].y)
                std::swap(m_roots[q], m_roots[k]);
    for (int k = 0; k < m_nRoots; ++k)
        Trace(L"Blade#%2d) x:%5.1f,y:%7.3f\n", k, static_cast<double>(m_roots[k].x),
              static_cast<double>(m_roots[k].y));
    Trace(L"\n");
}

void CHills_Detection::Locate_Hills(CImage& img) {
    if (!hasPixels(img, 8))
        return;
    // img serves as the working image for the line classes below, so its pixels are kept here and
    // restored before drawing.
    const CImage original(img);
    CImage work(img);
    CImage marks(img);
    HistogramStratch(work, 16, 0.005f);
    fnQuindle_DoGaussianSmooth(work);
    MarkVerticalHills(work, marks);
    FilterNonLineHils(marks, img);
    CollectLines(img);
    InitLinesParameters(true);
    Remove1pixLines();
    for (int pass = 0; pass < 4 && ConnectLines() > 0; ++pass) {
    }
    // Runs after the joins, so that pieces of a broken line are judged by their joined length.
    FilterLines();
    SmoothLines(10);
    RemoveIdenticalLines();
    bool joined = false;
    for (int pass = 0; pass < 4 && ConnectLines() > 0; ++pass)
        joined = true;
    // New joins bring in straight bridges and kinks that the first smoothing did not see.
    if (joined)
        SmoothLines(10);

    img = original;
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> rows(img);
    for (int i = 0; i < m_nLines; ++i) {
        if (!m_bActive[i])
            continue;
        for (int k = 0; k < m_nLinePoints[i]; ++k) {
            const int x = addHalfTruncate(m_pLine[i][k].x), y = addHalfTruncate(m_pLine[i][k].y);
            if (x >= 0 && x < w && y >= 0 && y < h)
                rows[y][x] = 3;
        }
    }
    Draw_BladesRoots(img);
    FindBladesRoots();
    // The arc is drawn in index 0 and the traced lines in 3; grey levels 0 to 3 of the image
    // itself show in these colours too.
    img.SetPaletteColor(0, 0xF02000);
    img.SetPaletteColor(1, 0x108010);
    img.SetPaletteColor(2, 0x102080);
    img.SetPaletteColor(3, 0x1020FF);
}
