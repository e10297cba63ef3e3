// Neighbour queries of the table finder over the end-point grids: the cells around a place are scanned
// row by row, column by column, entries in registration order, and the lines met are filtered by
// orientation, side flags, slope and distance; results are sorted ascending by an exchange sort.
#include "documents/Quindle_Tables.h"

#include "documents/CCoordsSort.h"

#include <algorithm>
#include <cmath>

namespace {

// Entry i is exchanged with every later entry whose value is smaller.
void exchangeSort(std::vector<int>& lines, std::vector<float>& values) {
    // Both vectors are exchanged together, so lines[i] keeps belonging to values[i]. Equal values
    // may change their order: 5a 5b 3 becomes 3 5b 5a. Another sort could hand ties to the callers
    // in a different order.
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (values[j] < values[i]) {
                std::swap(values[i], values[j]);
                std::swap(lines[i], lines[j]);
            }
}

// A line has two end points in the grid and can be met twice in one scan; the queries that call
// this report it once.
bool listed(const std::vector<int>& lines, int l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// Visits the entries of the cells rows r0..r1 x columns c0..c1 (clipped to the grid).
template <typename F> void scanCells(const CCoordsSort& grid, int r0, int r1, int c0, int c1, F&& visit) {
    // Callers pass ranges that may reach past the grid. One that lies wholly outside ends up with
    // its start after its end and visits nothing.
    r0 = std::max(r0, 0);
    c0 = std::max(c0, 0);
    r1 = std::min(r1, grid.m_nRows - 1);
    c1 = std::min(c1, grid.m_nCols - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            int n = 0;
            const CCoordsSort::Entry* e = grid.CellEntries(r, c, n);
            for (int i = 0; i < n; ++i)
                visit(e[i]);
        }
}

int midX(const TABLE_LINE& l) {
    return (l.X1 + l.X2) / 2;
}
int midY(const TABLE_LINE& l) {
    return (l.Y1 + l.Y2) / 2;
}

} // namespace

// The slope of a short line is less certain, since one pixel across 40 is already 0.025. The
// limits belong to the next step: 49 allows 0.075, 50 allows 0.0625, 100 allows 0.05 and 300
// allows 0.03.
float Quindle_Tables::SlopeTolerance(int n) {
    if (n < 50)
        return 0.075f;
    if (n < 100)
        return 0.0625f;
    if (n < 300)
        return 0.05f;
    return 0.03f;
}

// Finds segments that could continue seg beyond one of its ends, nearest first. They must have the
// same orientation, share a side flag, have nearly the same slope and lie nearly on the same line.
// Returns their number, with the gaps in values.
int Quindle_Tables::FindEndNeighbours(int seg, bool atEnd, std::vector<int>& lines,
                                      std::vector<float>& values) const {
    // Cleared before the checks, so a refused call leaves empty lists, not those of the last
    // query.
    lines.clear();
    values.clear();
    if (!m_pSegmentGrid || seg < 0 || seg >= m_LineRecs.count)
        return 0;
    const TABLE_LINE& s = m_LineRecs[seg];
    const bool horizontal = s.Orient == kHorizontal;
    if (!horizontal && s.Orient != kVertical)
        return 0;
    const int px = atEnd ? s.X2 : s.X1, py = atEnd ? s.Y2 : s.Y1;
    // Counted in grid cells. With a shift of 5, an x of 100 is in column 3, and a horizontal
    // segment scans columns 0 to 6.
    const int reach = horizontal ? 3 : 2;
    const int shift = m_pSegmentGrid->m_nShift;
    // Horizontal segments compare bits 4 and 8, vertical ones bits 1 and 2. One common bit is
    // enough: 12 and 8 match, 4 and 8 do not.
    const int sideMask = horizontal ? 12 : 3;
    const int lenS = horizontal ? s.X2 - s.X1 + 1 : s.Y2 - s.Y1 + 1;
    // The end of one segment is matched with the start of another and the reverse. As a line has
    // one point of each sort, it cannot be listed twice.
    const UINT8 wantedEnd = atEnd ? 0 : 1;
    scanCells(*m_pSegmentGrid, (py >> shift) - reach, (py >> shift) + reach, (px >> shift) - reach,
              (px >> shift) + reach, [&](const CCoordsSort::Entry& e) {
                  // The count test guards against a grid built when the store held more lines.
                  if (e.end != wantedEnd || e.line == seg || e.line >= m_LineRecs.count)
                      return;
                  const TABLE_LINE& c = m_LineRecs[e.line];
                  if (c.Orient != s.Orient || !(c.SideFlags & s.SideFlags & sideMask))
                      return;
                  const int lenC = horizontal ? c.X2 - c.X1 + 1 : c.Y2 - c.Y1 + 1;
                  // The shorter of the two lengths sets the tolerance, since its slope is the less
                  // certain one.
                  if (std::fabs(c.Slope - s.Slope) > SlopeTolerance(std::min(lenS, lenC)))
                      return;
                  // Two pixels of sideways offset are accepted, three are not.
                  const int across = horizontal ? e.y - py : e.x - px;
                  if (std::abs(across) >= 3)
                      return;
                  const int along = horizontal ? e.x - px : e.y - py;
                  // Turned so that a positive gap points away from seg at either end. From an end
                  // at 100, a start at 112 gives 12; from a start at 100, an end at 90 also gives
                  // 12 less 2, that is 10. Overlapping ends give a negative gap and are dropped.
                  const int gap = atEnd ? along : -along;
                  if (gap < 0)
                      return;
                  lines.push_back(e.line);
                  values.push_back(static_cast<float>(gap));
              });
    exchangeSort(lines, values);
    return static_cast<int>(lines.size());
}

// Finds horizontal final lines that fit one straight line together with f, best fit first. Kind is
// not tested, so cancelled lines come back unless the grid was built with skipCancelled.
int Quindle_Tables::FindCollinearFinals(int f, std::vector<int>& lines, std::vector<float>& values) const {
    lines.clear();
    values.clear();
    if (!m_pFinalGrid || f < 0 || f >= m_FinalLines.count)
        return 0;
    const TABLE_LINE& a = m_FinalLines[f];
    if (a.Orient != kHorizontal)
        return 0;
    const int shift = m_pFinalGrid->m_nShift;
    const int row = midY(a) >> shift;
    const float la = static_cast<float>(a.X2 - a.X1 + 1);
    // The full width is scanned, because a collinear line may be far away along the row; it is met
    // when one of its ends lies within three cell rows of the middle of f.
    scanCells(*m_pFinalGrid, row - 3, row + 3, 0, m_pFinalGrid->m_nCols - 1,
              [&](const CCoordsSort::Entry& e) {
                  if (e.line == f || e.line >= m_FinalLines.count || listed(lines, e.line))
                      return;
                  const TABLE_LINE& b = m_FinalLines[e.line];
                  if (b.Orient != kHorizontal || !(a.SideFlags & b.SideFlags & 12))
                      return;
                  if (std::fabs(a.Slope - b.Slope) > 0.05f)
                      return;
                  const float lb = static_cast<float>(b.X2 - b.X1 + 1);
                  // Guards the division below, as lines with reversed ends could make the sum of
                  // lengths zero or negative.
                  if (la + lb <= 0.0f)
                      return;
                  // The common line is the mean of both, weighted by length: slope 0 over 300
                  // pixels and 0.04 over 100 give 0.01.
                  const float slope = (la * a.Slope + lb * b.Slope) / (la + lb);
                  const float icpt = (la * a.Intercept + lb * b.Intercept) / (la + lb);
                  auto res = [&](int x, int y) { return std::fabs(slope * x + icpt - y); };
                  // The vertical distances of the four ends from the common line are added up, so
                  // 0.5, 0.5, 1.0 and 0.8 make 2.8 and pass. The sum is also the sort value.
                  const float sum = res(a.X1, a.Y1) + res(a.X2, a.Y2) + res(b.X1, b.Y1) + res(b.X2, b.Y2);
                  if (sum > 3.0f)
                      return;
                  lines.push_back(e.line);
                  values.push_back(sum);
              });
    exchangeSort(lines, values);
    return static_cast<int>(lines.size());
}

// Finds lines of the same orientation that run beside l, nearest first, among either the segments
// or the final lines. Slopes are not compared, just orientation and overlap.
int Quindle_Tables::FindParallels(int l, bool finals, std::vector<int>& lines,
                                  std::vector<float>& values) const {
    lines.clear();
    values.clear();
    const CCoordsSort* grid = finals ? m_pFinalGrid : m_pSegmentGrid;
    const CVector<TABLE_LINE>& store = finals ? m_FinalLines : m_LineRecs;
    if (!grid || l < 0 || l >= store.count)
        return 0;
    const TABLE_LINE& a = store[l];
    const bool horizontal = a.Orient == kHorizontal;
    if (!horizontal && a.Orient != kVertical)
        return 0;
    const int shift = grid->m_nShift;
    const int la = horizontal ? a.X2 - a.X1 + 1 : a.Y2 - a.Y1 + 1;
    auto visit = [&](const CCoordsSort::Entry& e) {
        if (e.line == l || e.line >= store.count || listed(lines, e.line))
            return;
        const TABLE_LINE& b = store[e.line];
        if (b.Orient != a.Orient)
            return;
        const int lb = horizontal ? b.X2 - b.X1 + 1 : b.Y2 - b.Y1 + 1;
        const int overlap = horizontal ? std::min(a.X2, b.X2) - std::max(a.X1, b.X1) + 1
                                       : std::min(a.Y2, b.Y2) - std::max(a.Y1, b.Y1) + 1;
        const int part = horizontal ? 4 : 2;
        // The overlap must exceed a quarter of either length for horizontal lines, half for
        // vertical ones. With lengths 400 and 60 and an overlap of 20, horizontal lines pass since
        // 80 > 60, while vertical ones fail with 40.
        if (!(overlap * part > la || overlap * part > lb) || overlap <= 0)
            return;
        lines.push_back(e.line);
        values.push_back(
            static_cast<float>(horizontal ? std::abs(midY(b) - midY(a)) : std::abs(midX(b) - midX(a))));
    };
    if (horizontal) {
        // The band is narrow across the line and spans the grid along it, since the ends of a
        // parallel line can be anywhere in that direction.
        const int row = midY(a) >> shift;
        scanCells(*grid, row - 3, row + 3, 0, grid->m_nCols - 1, visit);
    } else {
        const int col = midX(a) >> shift;
        scanCells(*grid, 0, grid->m_nRows - 1, col - 3, col + 3, visit);
    }
    exchangeSort(lines, values);
    return static_cast<int>(lines.size());
}

// Finds segments near a place that may be sides of a small box, closest first. Bit 1 of labelMask
// measures the offset in y, bit 2 in x; bit 1 wins when both are set. A short side with both ends
// nearby is listed once for each end.
int Quindle_Tables::FindBoxSideLines(int x, int y, int labelMask, int maxLen, std::vector<int>& lines,
                                     std::vector<float>& values) const {
    lines.clear();
    values.clear();
    if (!m_pSegmentGrid)
        return 0;
    const int shift = m_pSegmentGrid->m_nShift;
    scanCells(*m_pSegmentGrid, (y >> shift) - 2, (y >> shift) + 2, (x >> shift) - 2, (x >> shift) + 2,
              [&](const CCoordsSort::Entry& e) {
                  if (e.line >= m_LineRecs.count)
                      return;
                  const TABLE_LINE& s = m_LineRecs[e.line];
                  if (!(s.Kind & labelMask))
                      return;
                  int offset = 0, span = 0;
                  if (labelMask & 1) {
                      offset = e.y - y;
                      span = s.X2 - s.X1;
                  } else if (labelMask & 2) {
                      offset = e.x - x;
                      span = s.Y2 - s.Y1;
                  } else {
                      return;
                  }
                  // Squares below 250 allow an offset of up to 15 pixels, as 15 * 15 is 225 and 16
                  // * 16 is 256. The distance along the side is limited just by the scanned cells.
                  if (offset * offset >= 250 || span >= maxLen)
                      return;
                  lines.push_back(e.line);
                  values.push_back(static_cast<float>(offset * offset));
              });
    exchangeSort(lines, values);
    return static_cast<int>(lines.size());
}

// Returns the upright final lines that cross rect, sorted from left to right by their middle x.
// The scan covers the full height because their ends can lie far above or below it.
int Quindle_Tables::FindVerticalsAcross(const RECT& rect, std::vector<int>& lines,
                                        std::vector<float>& values) const {
    lines.clear();
    values.clear();
    if (!m_pFinalGrid)
        return 0;
    const int shift = m_pFinalGrid->m_nShift;
    const int midRow = (rect.top + rect.bottom) / 2;
    const int height = rect.bottom - rect.top;
    scanCells(*m_pFinalGrid, 0, m_pFinalGrid->m_nRows - 1, (rect.left - 3) >> shift,
              (rect.right + 3) >> shift, [&](const CCoordsSort::Entry& e) {
                  if (e.line >= m_FinalLines.count)
                      return;
                  const TABLE_LINE& f = m_FinalLines[e.line];
                  if (f.Orient != kVertical || f.Kind == kCancelled)
                      return;
                  // For a rect from 100 to 140 the middle is 120. A line from 90 to 125 passes
                  // with an overlap of 25; one from 110 to 128 crosses the middle, but its overlap
                  // of 18 is not more than half the height.
                  if (!(f.Y1 < midRow && midRow < f.Y2))
                      return;
                  const int overlap = std::min<int>(f.Y2, rect.bottom) - std::max<int>(f.Y1, rect.top);
                  if (overlap * 2 <= height)
                      return;
                  lines.push_back(e.line);
                  values.push_back(static_cast<float>(midX(f)));
              });
    exchangeSort(lines, values);
    return static_cast<int>(lines.size());
}

// The sign of *dir on entry picks the side, negative for left. On return it holds the distance to
// the line found, or 100000 with a result of -1, so the caller has to set it again before another
// call.
int Quindle_Tables::FindNearestVertical(int x, int y, int* dir) const {
    const bool left = *dir < 0;
    int best = -1;
    float bestDist = 0.0f;
    if (m_pFinalGrid) {
        const int col = x >> m_pFinalGrid->m_nShift;
        scanCells(*m_pFinalGrid, 0, m_pFinalGrid->m_nRows - 1, col - 1, col + 1,
                  [&](const CCoordsSort::Entry& e) {
                      if (e.line >= m_FinalLines.count)
                          return;
                      const TABLE_LINE& f = m_FinalLines[e.line];
                      // Lines shorter than 40 pixels are ignored, and y may lie up to 10 pixels
                      // beyond either end.
                      if (f.Kind == kHorizontal || f.Y2 - f.Y1 + 1 < 40 || f.Y1 > y + 10 || f.Y2 < y - 10)
                          return;
                      // Upright lines are kept as x = Slope * y + Intercept, so this is the x of
                      // the line at the height asked for. For x 200 and a line at 188, a search to
                      // the left gives 12. A line exactly at x counts for both sides.
                      const float lx = f.Slope * static_cast<float>(y) + f.Intercept;
                      const float d = left ? static_cast<float>(x) - lx : lx - static_cast<float>(x);
                      if (d >= 0.0f && (best < 0 || d < bestDist)) {
                          best = e.line;
                          bestDist = d;
                      }
                  });
    }
    *dir = best < 0 ? 100000 : static_cast<int>(bestDist);
    return best;
}

// Replaces the chosen grid by one holding both ends of the lines in the store. It must run again
// after lines are moved, merged or cancelled, because the queries rely on the stored points and
// indices.
void Quindle_Tables::RebuildEndPointGrid(bool finals, bool skipCancelled) {
    // A reference to the member pointer, so the delete and the new grid act on the member itself.
    CCoordsSort*& grid = finals ? m_pFinalGrid : m_pSegmentGrid;
    const CVector<TABLE_LINE>& store = finals ? m_FinalLines : m_LineRecs;
    delete grid;
    grid = new CCoordsSort(m_nImgWidth, m_nImgHeight, 5);
    // Entries hold 16-bit indices, so lines after index 65535 are not entered and the queries do
    // not find them.
    for (int i = 0; i < store.count && i <= 0xFFFF; ++i) {
        const TABLE_LINE& l = store[i];
        if (skipCancelled && l.Kind == kCancelled)
            continue;
        // Just the low byte fits, and a Kind of 256 or 512 becomes 0 here. The queries above read
        // Kind from the line record instead.
        const UINT8 kind = static_cast<UINT8>(l.Kind & 0xFF);
        // The last argument marks the end, 0 for the first point and 1 for the second;
        // FindEndNeighbours depends on this.
        grid->AddPoint(static_cast<UINT16>(i), l.X1, l.Y1, kind, 0);
        grid->AddPoint(static_cast<UINT16>(i), l.X2, l.Y2, kind, 1);
    }
}
