// Segment classification and filtering of the table finder: orientation and bright side of every
// segment, the rows of the page per 128-pixel band (peaks of the horizontal segments' length profile),
// and the cancelling of short segments that are not parts of rules (no contrast, loose ends without an
// inked parallel partner, verticals not spanning row to row, horizontals away from any row).
#include "documents/Quindle_Tables.h"

#include "documents/CCoordsSort.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Pixels outside the page read as paper, so that no test finds ink or contrast beyond the border.
constexpr int kPaper = 249;

struct GreyView {
    quindle::imaging::RowTable<BYTE> rows;
    int w, h;
    explicit GreyView(CImage& img) : rows(img), w(img.GetWidth()), h(rows.height()) {}
    int at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? kPaper : rows[y][x]; }
};

// Both extents must stay below their limits, so one long direction is enough to exempt a segment
// from the filters: with minX 20, a segment 320 wide is not short.
bool isShort(const TABLE_LINE& s, int minX, int minY) {
    return std::abs(s.X2 - s.X1) < 16 * minX && std::abs(s.Y2 - s.Y1) < 8 * minY;
}

} // namespace

void Quindle_Tables::ClassifyOrientation() {
    for (int i = 0; i < m_LineRecs.count; ++i) {
        TABLE_LINE& s = m_LineRecs[i];
        if (s.Kind == kLineDir0 || s.Kind == kLineDir180) {
            s.Orient = kHorizontal;
            // Ends are ordered so that X1 <= X2, or Y1 <= Y2 for a vertical. Length formulas, the
            // row search and the left-to-right and top-to-bottom links rely on it.
            if (s.X1 > s.X2) {
                std::swap(s.X1, s.X2);
                std::swap(s.Y1, s.Y2);
            }
        } else if (s.Kind == kLineDir90 || s.Kind == kLineDir270) {
            s.Orient = kVertical;
            if (s.Y1 > s.Y2) {
                std::swap(s.X1, s.X2);
                std::swap(s.Y1, s.Y2);
            }
        }
    }
}

void Quindle_Tables::BuildRowBands() {
    for (CVector<float>& band : m_RowBands)
        band.RemoveAll();
    const int w = m_nImgWidth, h = m_nImgHeight;
    if (w <= 0 || h <= 0)
        return;
    // Bands past the 64th do not exist: a page of 8192 pixels ends with band 63.
    const int lastBand = std::min(w / kBandWidth, kRowBands - 1);
    const int bandsUsed = lastBand + 1;
    // One run of h counters per band, each holding how many pixels of horizontal segments cross
    // that band at that height. A segment from x = 100 to 300 adds 28 to band 0, 128 to band 1 and
    // 45 to band 2.
    std::vector<UINT32> profile(static_cast<size_t>(bandsUsed) * h, 0);
    for (int i = 0; i < m_LineRecs.count; ++i) {
        const TABLE_LINE& s = m_LineRecs[i];
        if (s.Orient != kHorizontal)
            continue;
        const int k0 = std::max(static_cast<int>(s.X1), 0) / kBandWidth;
        const int k1 = std::min(std::max(static_cast<int>(s.X2), 0) / kBandWidth, lastBand);
        for (int k = k0; k <= k1; ++k) {
            const int xs = std::max(k * kBandWidth, static_cast<int>(s.X1));
            const int xe = std::min(k * kBandWidth + kBandWidth - 1, static_cast<int>(s.X2));
            if (xe < xs)
                continue;
            const float ys = s.Slope * xs + s.Intercept, ye = s.Slope * xe + s.Intercept;
            const float yf = (ys + ye) * 0.5f + 0.5f;
            // A NaN height goes to row 0 and others are clamped, so a wild fit cannot index
            // outside the profile.
            const int row =
                !(yf == yf) ? 0 : static_cast<int>(std::clamp(yf, 0.0f, static_cast<float>(h - 1)));
            profile[static_cast<size_t>(k) * h + row] += static_cast<UINT32>(xe - xs + 1);
        }
    }

    std::vector<UINT32> smooth(static_cast<size_t>(h), 0);
    for (int k = 0; k <= lastBand; ++k) {
        const int kFrom = k > 0 ? k - 1 : k;
        const int kTo = k + 1 < w / kBandWidth ? k + 1 : k;
        std::fill(smooth.begin(), smooth.end(), 0u);
        // Summing five rows and up to three bands lets a slightly sloping or broken rule add up to
        // one peak.
        for (int y = 3; y <= h - 4; ++y) {
            UINT32 sum = 0;
            for (int kk = kFrom; kk <= std::min(kTo, lastBand); ++kk) {
                const UINT32* p = &profile[static_cast<size_t>(kk) * h];
                for (int yy = y - 2; yy <= y + 2; ++yy)
                    sum += p[yy];
            }
            smooth[static_cast<size_t>(y)] = sum;
        }
        int y = 3;
        while (y <= h - 4) {
            if (smooth[static_cast<size_t>(y)] <= 128) {
                ++y;
                continue;
            }
            // From the first row above 128 the loop climbs while the sum does not fall, then takes
            // the middle of the top plateau. A level rule in row 50 smooths to equal sums in rows
            // 48 to 52, so the row stored is 50. Rows are added in rising order, which the binary
            // search in FindRowsAround needs.
            UINT32 best = smooth[static_cast<size_t>(y)];
            int first = y, j = y + 1;
            while (j <= h - 4 && smooth[static_cast<size_t>(j)] >= smooth[static_cast<size_t>(j - 1)]) {
                if (smooth[static_cast<size_t>(j)] > best) {
                    best = smooth[static_cast<size_t>(j)];
                    first = j;
                }
                ++j;
            }
            int last = first;
            while (last + 1 < j && smooth[static_cast<size_t>(last + 1)] == best)
                ++last;
            m_RowBands[k].Add((first + last) * 0.5f);
            y = j + 1;
        }
    }
}

int Quindle_Tables::FindRowsAround(int x, int y0, int y1, int* rowTop, int* rowBottom) const {
    const int band = std::clamp(x / kBandWidth, 0, kRowBands - 1);
    const CVector<float>& r = m_RowBands[x < 0 ? 0 : band];
    const int n = r.count;
    if (n == 0) {
        // No row in the band: the stretch's own ends stand for the rows.
        *rowTop = y0;
        *rowBottom = y1;
        return 0;
    }
    // Last row at or above v (index from when none) and first row below it (last index when none).
    auto bracket = [&](float v, int from, int& lo, int& hi) {
        int a = from, b = n; // first index in [from, n) with r > v
        while (a < b) {
            const int m = (a + b) / 2;
            if (r[m] <= v)
                a = m + 1;
            else
                b = m;
        }
        lo = a > from ? a - 1 : from;
        hi = a < n ? a : n - 1;
    };
    int lo = 0, hi = 0, lo2 = 0, hi2 = 0;
    bracket(static_cast<float>(y0), 0, lo, hi);
    bracket(static_cast<float>(y1), lo, lo2, hi2);
    // p1 and p2 are the row distances around the top and the bottom end; beyond the first or last
    // row both neighbours coincide and the distance is 0.
    const float p1 = r[hi] - r[lo], p2 = r[hi2] - r[lo2];
    // An end that overshoots a row by less than 45 percent of the row distance belongs to that
    // row. With rows 100, 150 and 200 a stretch from 140 to 195 gets top 150, as 10 < 22.5, and
    // bottom 200.
    const float top = (r[hi] - y0 < 0.45f * p1 && lo2 >= hi) ? r[hi] : r[lo];
    const float bottom = (y1 - r[lo2] < 0.45f * p2 && hi <= lo2) ? r[lo2] : r[hi2];
    *rowTop = static_cast<int>(top + 0.5f);
    *rowBottom = static_cast<int>(bottom + 0.5f);
    // Distances of 10 or less do not count as a row pitch. The smaller usable one is returned;
    // with neither usable the result can be zero or negative, so callers must not divide by it.
    if (p1 <= 10.0f)
        return p2 > 10.0f ? static_cast<int>(p2) : static_cast<int>(r[lo2] - r[hi]);
    return (p2 <= 10.0f || p2 > p1) ? static_cast<int>(p1) : static_cast<int>(p2);
}

void Quindle_Tables::MarkEdgeSides(CImage& img) {
    if (!quindle::imaging::hasPixels(img, 8))
        return;
    const GreyView g(img);
    for (int i = 0; i < m_LineRecs.count; ++i) {
        TABLE_LINE& s = m_LineRecs[i];
        if (s.Kind == kCancelled)
            continue;
        const bool horizontal = s.Orient == kHorizontal;
        if (!horizontal && s.Orient != kVertical)
            continue;
        // Each step point votes up to twice, at 1 and 2 pixels across, when the two sides differ
        // by more than 10; the majority decides and a tie sets both bits.
        int first = 0, second = 0; // brighter above / left, brighter below / right
        int x = s.X1, y = s.Y1;
        const int steps = std::min<int>(s.ShapeSteps, 128);
        for (int k = 0; k < steps; ++k) {
            const bool inside = x >= 0 && x < g.w && y >= 0 && y < g.h;
            if (inside) {
                const int pos = horizontal ? y : x, size = horizontal ? g.h : g.w;
                for (int d = 1; d <= 2; ++d) {
                    if (pos < d || pos > size - 1 - d)
                        break;
                    const int diff =
                        horizontal ? g.at(x, y - d) - g.at(x, y + d) : g.at(x - d, y) - g.at(x + d, y);
                    if (diff > 10)
                        ++first;
                    else if (diff < -10)
                        ++second;
                }
            }
            x += s.Shape[k][0];
            y += s.Shape[k][1];
        }
        const UINT16 a = horizontal ? 4 : 1, b = horizontal ? 8 : 2;
        // Bits 1 and 2 mean brighter left and right, 4 and 8 brighter above and below; other bits
        // survive. ConnectHorizontalLines takes its reference row from 4 and 8, and
        // CancelStrayHorizontals reads them too.
        s.SideFlags = static_cast<UINT16>(s.SideFlags & ~(a | b));
        if (first > second)
            s.SideFlags |= a;
        else if (second > first)
            s.SideFlags |= b;
        else
            s.SideFlags |= a | b;
    }
}

float Quindle_Tables::ContrastThreshold(float mean) {
    // The branches meet at 20 for a mean of 70. Darkness raises the demand up to 70 at mean 0; a
    // bright mean of 200 asks for about 30.5.
    if (mean <= 70.0f)
        return 70.0f - 0.71428f * mean;
    return 20.0f + 0.081f * (mean - 70.0f);
}

bool Quindle_Tables::HasLineContrast(CImage& img, int seg) const {
    // What cannot be judged, such as an image without pixels, an end near the page border or a
    // segment without length, returns true, since false would make FilterSegments cancel the
    // segment.
    if (seg < 0 || seg >= m_LineRecs.count || !quindle::imaging::hasPixels(img, 8))
        return true;
    const TABLE_LINE& s = m_LineRecs[seg];
    const GreyView g(img);
    const bool horizontal = s.Orient == kHorizontal;
    // Along: x for a horizontal segment, y for a vertical one; across: the other.
    const int a0 = horizontal ? s.X1 : s.Y1, a1 = horizontal ? s.X2 : s.Y2;
    const int c0 = horizontal ? s.Y1 : s.X1, c1 = horizontal ? s.Y2 : s.X2;
    const int acrossSize = horizontal ? g.h : g.w, alongSize = horizontal ? g.w : g.h;
    if (c0 < 2 || c0 > acrossSize - 2 || c1 < 2 || c1 > acrossSize - 2)
        return true;
    if (a0 >= a1)
        return true;
    // Positions run in 16.16 fixed point; the added half makes the shift round to the nearest
    // pixel.
    long long pos = static_cast<long long>((c0 + 0.5) * 65536.0);
    const long long step = static_cast<long long>(s.Slope * 65536.0f);
    int count = 0;
    for (int a = a0; a < a1; ++a, pos += step) {
        const int c = static_cast<int>(pos >> 16);
        if (c < 2 || c > acrossSize - 3 || a < 0 || a >= alongSize)
            continue;
        int mn = 255, mx = 0, sum = 0;
        for (int d = -2; d <= 2; ++d) {
            const int v = horizontal ? g.at(a, c + d) : g.at(c + d, a);
            mn = std::min(mn, v);
            mx = std::max(mx, v);
            sum += v;
        }
        if (static_cast<float>(mx - mn) >= ContrastThreshold(sum * 0.2f))
            ++count;
    }
    return count >= (a1 - a0) / 2;
}

bool Quindle_Tables::HasInkBetween(CImage& img, int a, int b) const {
    if (a < 0 || b < 0 || a >= m_LineRecs.count || b >= m_LineRecs.count ||
        !quindle::imaging::hasPixels(img, 8))
        return false;
    const TABLE_LINE& p = m_LineRecs[a];
    const TABLE_LINE& q = m_LineRecs[b];
    const bool horizontal = p.Orient == kHorizontal;
    if (!horizontal && p.Orient != kVertical)
        return false;
    const GreyView g(img);
    // The tested line runs halfway between the two segments, over the stretch they share. Sharing
    // a single position passes, no common stretch fails.
    const int across = horizontal ? (p.Y1 + p.Y2 + q.Y1 + q.Y2) / 4 : (p.X1 + p.X2 + q.X1 + q.X2) / 4;
    const int start = horizontal ? std::max(p.X1, q.X1) : std::max(p.Y1, q.Y1);
    const int end = horizontal ? std::min(p.X2, q.X2) : std::min(p.Y2, q.Y2);
    if (start > end)
        return false;
    if (start == end)
        return true;
    int count = 0;
    for (int t = start; t < end; ++t) {
        bool ink = false;
        for (int d = -1; d <= 1 && !ink; ++d)
            ink = (horizontal ? g.at(t, across + d) : g.at(across + d, t)) <= m_nBlackLevel;
        count += ink;
    }
    return count >= (end - start) / 2;
}

void Quindle_Tables::FilterSegments(CImage& img) {
    std::vector<int> lines;
    std::vector<float> values;
    auto cancel = [this](TABLE_LINE& s) {
        s.Kind = kCancelled;
        ++m_nCancelled;
    };
    for (int i = 0; i < m_LineRecs.count; ++i) {
        TABLE_LINE& s = m_LineRecs[i];
        if (!isShort(s, m_nMinLineWidth, m_nMinLineHeight))
            continue;
        if (!HasLineContrast(img, i)) {
            cancel(s);
        } else {
            // Without a grid both distances keep their huge start value, so both ends count as
            // loose and the segment needs a parallel partner with ink between.
            int kind = 0, d0 = 1000000, d1 = 1000000;
            if (m_pSegmentGrid) {
                m_pSegmentGrid->FindNearest(s.X1, s.Y1, &kind, &d0);
                m_pSegmentGrid->FindNearest(s.X2, s.Y2, &kind, &d1);
            }
            if (d0 >= 150 && d1 >= 150) {
                const bool partner = FindParallels(i, false, lines, values) > 0 && values[0] < 11.0f &&
                                     HasInkBetween(img, i, lines[0]);
                if (!partner)
                    cancel(s);
            }
        }
        if (s.Orient == kVertical) {
            int rowTop = s.Y1, rowBottom = s.Y2;
            const int p = FindRowsAround((s.X1 + s.X2) / 2, s.Y1, s.Y2, &rowTop, &rowBottom);
            // With p = 64 the ends may miss their rows by 12 and the height must reach 48. The
            // lower bound of 1 covers a zero or negative p; in a band without rows the segment's
            // own ends stand in and this test lets it pass.
            const int d = std::max(3 * p / 16, 1);
            if (!(s.Y1 - rowTop <= d && rowBottom - s.Y2 <= d && s.Y2 - s.Y1 + 1 >= p - p / 4))
                cancel(s);
        }
    }
}

void Quindle_Tables::CancelStrayHorizontals(CImage& /*img*/) {
    for (int i = 0; i < m_LineRecs.count; ++i) {
        TABLE_LINE& s = m_LineRecs[i];
        if (s.Orient != kHorizontal || s.Kind == kBoxSide || !isShort(s, m_nMinLineWidth, m_nMinLineHeight))
            continue;
        int rowTop = 0, rowBottom = 0;
        const int p = FindRowsAround((s.X1 + s.X2) / 2, s.Y1, s.Y2, &rowTop, &rowBottom);
        // Rows closer than 20, and bands without rows, give no basis for a decision.
        if (p < 20)
            continue;
        // Needs the flags of MarkEdgeSides and the rows of BuildRowBands. A segment bright on one
        // side alone must lie near the row on its other side: bright above with p = 60 and the row
        // below more than 15 away is cancelled.
        const bool above = (s.SideFlags & 4) && !(s.SideFlags & 8);
        const bool below = (s.SideFlags & 8) && !(s.SideFlags & 4);
        if ((above && rowBottom - s.Y2 > p / 4) || (below && s.Y1 - rowTop > p / 4)) {
            s.Kind = kCancelled;
            ++m_nCancelled;
        }
    }
}
