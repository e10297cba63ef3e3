// Dot-printer stroke repair: dots are the isolated grey minima of a plane, the dot spacing is the most
// common nearest-neighbour distance, and every dot is joined by black lines to those of its three nearest
// neighbours that lie near that spacing, preferring lines that cross no background.
#include "imaging/binarise/DotPrinter.h"

#include "EntryGuard.h"
#include "ImageAccess.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using quindle::imaging::RowTable;

// Start of the best-distance search: farther than any two pixels of an image.
constexpr double kFarAway = 99999999.0;

// The sixteen pixels one and two steps away in the eight directions.
struct Offset {
    int dx, dy;
};
// Steps such as (2, 1) are not in the ring, so a darker pixel there does not rule a dot out.
constexpr Offset kRing[16] = {{-1, 0},  {-2, 0},  {1, 0},  {2, 0},  {0, -1}, {0, -2}, {0, 1}, {0, 2},
                              {-1, -1}, {-2, -2}, {1, -1}, {2, -2}, {-1, 1}, {-2, 2}, {1, 1}, {2, 2}};

double distanceOf(const PRINT_DOT& a, const PRINT_DOT& b) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// Detection and the brightness counts read the untouched plane while lines and marks go into
// m_work, so a stroke drawn for one dot cannot change the count taken for a later one. The steps
// depend on their order: linking needs the dot list, drawing needs the links and the spacing.
void CDotPrinter::Process(CImage& plane) {
    m_nSpacing = -1;
    m_histogram.clear();
    m_dots.clear();
    m_work = plane;
    const int w = plane.GetWidth(), h = plane.GetHeight();
    // Capping the copy at 253 frees entry 254 for the dot marks; detection still sees the original
    // levels.
    if (m_bDraw) {
        m_work.SetPaletteColor(255, 0xFF0000);
        m_work.SetPaletteColor(254, 0x00FF00);
        RowTable<BYTE> rows(m_work);
        for (int y = 0; y < h; ++y) {
            BYTE* row = rows[y];
            for (int x = 0; x < w; ++x)
                row[x] = row[x] >= 254 ? 253 : row[x];
        }
    }
    DetectDots(plane);
    LinkDots();
    DrawStrokes(plane);
    // The marks come after the strokes, which run from centre to centre and would cover them.
    if (m_bDraw)
        for (const PRINT_DOT& d : m_dots)
            *m_work.GetPtrXY(d.x, d.y) = 254;
    plane = m_work;
}

// The outer loop runs over x, which leaves m_dots sorted by x. IsNewDot and FindNearest end their
// scans early on the strength of that order, so swapping the loops would break both.
void CDotPrinter::DetectDots(CImage& plane) {
    m_dots.clear();
    const int w = plane.GetWidth(), h = plane.GetHeight();
    // With a border of 3 pixels, a 7 x 7 image has a single candidate, (3, 3).
    if (w < 7 || h < 7)
        return;
    const RowTable<const BYTE> rows(static_cast<const CImage&>(plane));
    for (int x = 3; x <= w - 4; ++x) {
        for (int y = 3; y <= h - 4; ++y) {
            const int c = rows[y][x];
            if (c > kMaxDotValue)
                continue;
            bool isolated = true;
            int equal = 0;
            for (const Offset& o : kRing) {
                const int v = rows[y + o.dy][x + o.dx];
                // One darker ring pixel rejects the candidate, while up to three equal ones are
                // tolerated. Each pixel of an even 2 x 2 block on lighter ground has three equals
                // and passes; inside a flat area the fourth equal rejects.
                if (v < c || (v == c && ++equal >= 4)) {
                    isolated = false;
                    break;
                }
            }
            if (!isolated || !IsNewDot(x, y))
                continue;
            PRINT_DOT d{};
            d.x = x;
            d.y = y;
            d.Near[0] = d.Near[1] = d.Near[2] = -1;
            m_dots.push_back(d);
        }
    }
}

// Keeps one dot per small flat minimum. If a 2 x 2 block starts at (10, 10), that pixel is stored
// first, and (10, 11), (11, 10) and (11, 11) are then refused as lying within one pixel of it.
bool CDotPrinter::IsNewDot(int x, int y) const {
    // Dots are found column by column, so the ones within a column of x are at the end of the list.
    for (auto it = m_dots.rbegin(); it != m_dots.rend() && std::abs(it->x - x) <= 1; ++it)
        if (std::abs(it->y - y) <= 1)
            return false;
    return true;
}

// Scans outward from dot i, first to higher and then to lower indices. An excluded index of -1
// matches no dot, so it excludes nothing. With no candidate, dist is left at kFarAway and must not
// be used as a distance.
int CDotPrinter::FindNearest(int i, int excluded1, int excluded2, double& dist) const {
    double best = kFarAway;
    int index = -1;
    const PRINT_DOT& p = m_dots[static_cast<size_t>(i)];
    const int n = static_cast<int>(m_dots.size());
    // The list is sorted by x, so each scan ends once the x distance alone exceeds the best distance.
    auto consider = [&](int j) {
        if (j == excluded1 || j == excluded2)
            return true;
        const PRINT_DOT& q = m_dots[static_cast<size_t>(j)];
        // A dot too far off in y is passed over without ending the scan, as a later one may be
        // closer in y.
        if (std::abs(q.y - p.y) > best)
            return true;
        const double d = distanceOf(p, q);
        // The strict comparison keeps the first of equally distant dots, so a higher index wins
        // over a lower one.
        if (d >= 2.0 && d < best) {
            best = d;
            index = j;
        }
        return std::abs(q.x - p.x) <= best;
    };
    for (int j = i + 1; j < n; ++j)
        if (!consider(j))
            break;
    for (int j = i - 1; j >= 0; --j)
        if (!consider(j))
            break;
    dist = best;
    return index;
}

// Links are one-way: a dot's nearest neighbour may itself have another dot as its nearest. Only
// the nearest distance of each dot enters the histogram, truncated, so 5.83 counts as 5.
void CDotPrinter::LinkDots() {
    m_histogram.clear();
    const int n = static_cast<int>(m_dots.size());
    for (int i = 0; i < n; ++i) {
        PRINT_DOT& p = m_dots[static_cast<size_t>(i)];
        double d1 = 0, d2 = 0, d3 = 0;
        const int n1 = FindNearest(i, -1, -1, d1);
        const int n2 = FindNearest(i, n1, -1, d2);
        const int n3 = FindNearest(i, n1, n2, d3);
        p.Near[0] = n1, p.Near[1] = n2, p.Near[2] = n3;
        p.Dist[0] = n1 >= 0 ? static_cast<INT32>(d1) : 0;
        p.Dist[1] = n2 >= 0 ? static_cast<INT32>(d2) : 0;
        p.Dist[2] = n3 >= 0 ? static_cast<INT32>(d3) : 0;
        if (n1 < 0)
            continue;
        const int d = p.Dist[0];
        auto at = std::lower_bound(m_histogram.begin(), m_histogram.end(), d,
                                   [](const std::pair<int, int>& e, int v) { return e.first < v; });
        if (at != m_histogram.end() && at->first == d)
            ++at->second;
        else
            m_histogram.insert(at, {d, 1});
    }
    // The list ascends and a later entry needs a strictly higher count, so the smaller distance
    // wins a tie: three dots at 4 and three at 5 give 4. The spacing stays -1 when no dot has a
    // neighbour.
    int bestCount = 0;
    m_nSpacing = -1;
    for (const auto& [distance, count] : m_histogram)
        if (count > bestCount) {
            bestCount = count;
            m_nSpacing = distance;
        }
}

// Accepts exact distances up to four times the spacing: at spacing 5, 20 passes and 20.1 fails.
// The lower limit would be negative and never rejects.
bool CDotPrinter::inRange(const PRINT_DOT& p, int q) const {
    const double d = distanceOf(p, m_dots[static_cast<size_t>(q)]);
    return std::fabs(d - m_nSpacing) <= 3.0 * m_nSpacing;
}

// Marks the slot of p alone; if q also links back to p, that slot is handled when q has its turn.
void CDotPrinter::drawLine(PRINT_DOT& p, int slot) {
    const PRINT_DOT& q = m_dots[static_cast<size_t>(p.Near[slot])];
    m_work.Line(p.x, p.y, q.x, q.y, 0);
    p.Drawn[slot] = 1;
}

void CDotPrinter::DrawStrokes(CImage& plane) {
    if (m_nSpacing == -1)
        return;
    for (PRINT_DOT& p : m_dots) {
        auto counts = [&](int slot) { return p.Near[slot] >= 0 && !p.Drawn[slot]; };
        if (counts(0)) {
            // The neighbours are ordered by distance, so when the nearest is out of range the
            // other two are as well.
            if (!inRange(p, p.Near[0]))
                continue;
            drawLine(p, 0);
        }
        bool in2 = false, in3 = false;
        int k2 = 0, k3 = 0;
        if (counts(1)) {
            if (!inRange(p, p.Near[1]))
                continue;
            in2 = true;
            k2 = CountBrightOnLine(plane, p, m_dots[static_cast<size_t>(p.Near[1])]);
        }
        if (counts(2)) {
            if (!inRange(p, p.Near[2]))
                continue;
            in3 = true;
            k3 = CountBrightOnLine(plane, p, m_dots[static_cast<size_t>(p.Near[2])]);
        }
        if (in2 && in3) {
            // From three bright pixels on, a line counts as crossing background, and just the line
            // with fewer of them is drawn, the third neighbour's on a tie. Counts 4 and 1 draw the
            // third neighbour's line, 1 and 4 the second's, 2 and 2 both.
            if (k2 >= 3 || k3 >= 3) {
                drawLine(p, k2 >= k3 ? 2 : 1);
            } else {
                drawLine(p, 1);
                drawLine(p, 2);
            }
        } else if (in2) {
            drawLine(p, 1);
        } else if (in3) {
            drawLine(p, 2);
        }
    }
}

int CountBrightOnLine(const CImage& img, const PRINT_DOT& p, const PRINT_DOT& q) {
    const int w = img.GetWidth(), h = img.GetHeight();
    int count = 0;
    auto visit = [&](int x, int y) {
        if (x < 0 || x >= w || y < 0 || y >= h)
            return;
        const BYTE v = *img.GetPtrXY(x, y);
        if (v > CDotPrinter::kBrightValue)
            ++count;
    };
    // Halving is an arithmetic shift (-5 halves to -3); the divisions truncate toward zero.
    int dx = q.x - p.x, dy = q.y - p.y;
    if (std::abs(dx) <= std::abs(dy)) {
        // Here dx is 0 too, so both points coincide; returning now avoids a division by zero.
        if (dy == 0) {
            visit(p.x, p.y);
            return count;
        }
        const PRINT_DOT& start = p.y <= q.y ? p : q;
        const PRINT_DOT& end = p.y <= q.y ? q : p;
        // Steps one row at a time from the upper point. From (0, 0) to (3, 5) the x offsets are 0,
        // 1, 1, 2, 2, 3. When q is the upper point, dx and dy are both reversed, and the quotient
        // keeps the right sign.
        for (int k = 0; start.y + k <= end.y; ++k)
            visit(start.x + ((dy >> 1) + k * dx) / dy, start.y + k);
    } else {
        const bool fromP = p.x <= q.x;
        const PRINT_DOT& start = fromP ? p : q;
        const PRINT_DOT& end = fromP ? q : p;
        if (!fromP)
            dx = -dx, dy = -dy;
        for (int k = 0; start.x + k <= end.x; ++k)
            visit(start.x + k, start.y + ((dx >> 1) + k * dy) / dx);
    }
    return count;
}

void fnQuindle_DotPrinter(CImage& img, bool draw) {
    QUINDLE_GUARDED_ENTRY_VOID("DotPrinter", [&] {
        const int bits = img.GetBitCount();
        if ((bits != 8 && bits != 24) || !quindle::imaging::hasByteRows(img))
            return;
        CDotPrinter printer(draw);
        if (bits == 8) {
            printer.Process(img);
            return;
        }
        // Each colour plane gets its own dots and spacing, so a stroke may appear in one plane and
        // not in another.
        CImage red, green, blue;
        Split_Image_RGB(img, red, green, blue);
        printer.Process(red);
        printer.Process(green);
        printer.Process(blue);
        Combine_Images_2RGB(red, green, blue, img);
    });
}
