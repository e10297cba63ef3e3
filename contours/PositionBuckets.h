// Ids sorted by position: a bucket grid over one integer key point per id, for the neighbour searches of
// chain location, joining and filtering, which would otherwise compare every spot or chain with every
// other. A query visits the ids whose point lies in a rectangle, plus those whose point could not be
// placed (a key that is not a number, say), which every query visits; the callers test each visited id
// in full, so the rectangle only has to contain every id that could pass.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quindle::contours {

class PositionBuckets {
public:
    // Cells of 2^cellShift key units; the grid covers the placed points and grows its cells where the
    // points are spread so far that the grid would have many more cells than points.
    explicit PositionBuckets(int cellShift) : m_shift(cellShift) {}

    void add(int id, int x, int y) { m_points.push_back({id, x, y}); }
    void addUnplaced(int id) { m_unplaced.push_back(id); }

    // Builds the buckets; call once after the last add.
    void finish() {
        if (m_points.empty())
            return;
        m_x0 = m_x1 = m_points.front().x;
        m_y0 = m_y1 = m_points.front().y;
        for (const Point& p : m_points) {
            m_x0 = std::min(m_x0, p.x), m_x1 = std::max(m_x1, p.x);
            m_y0 = std::min(m_y0, p.y), m_y1 = std::max(m_y1, p.y);
        }
        const long long cellBudget = 4LL * static_cast<long long>(m_points.size()) + 1024;
        for (;;) {
            m_cols = static_cast<int>(((static_cast<long long>(m_x1) - m_x0) >> m_shift) + 1);
            m_rows = static_cast<int>(((static_cast<long long>(m_y1) - m_y0) >> m_shift) + 1);
            if (static_cast<long long>(m_cols) * m_rows <= cellBudget || m_shift >= 30)
                break;
            ++m_shift;
        }
        m_start.assign(static_cast<size_t>(m_cols) * m_rows + 1, 0);
        for (const Point& p : m_points)
            ++m_start[cellOf(p.x, p.y) + 1];
        for (size_t c = 1; c < m_start.size(); ++c)
            m_start[c] += m_start[c - 1];
        m_sorted.resize(m_points.size());
        std::vector<int> fill(m_start.begin(), m_start.end() - 1);
        for (const Point& p : m_points)
            m_sorted[static_cast<size_t>(fill[cellOf(p.x, p.y)]++)] = p;
    }

    // Visits every id whose point lies in [x0, x1] x [y0, y1] (bounds in key units, inclusive, any
    // magnitude; a NaN bound leaves that side open), and every unplaced id. visit(id) returns false to
    // end the query.
    template <class Visit> void query(double x0, double x1, double y0, double y1, Visit visit) const {
        for (int id : m_unplaced)
            if (!visit(id))
                return;
        if (m_sorted.empty())
            return;
        const long long qx0 = lowBound(x0, m_x0), qx1 = highBound(x1, m_x1);
        const long long qy0 = lowBound(y0, m_y0), qy1 = highBound(y1, m_y1);
        if (qx0 > qx1 || qy0 > qy1)
            return;
        const int c0 = static_cast<int>((qx0 - m_x0) >> m_shift),
                  c1 = static_cast<int>((qx1 - m_x0) >> m_shift);
        const int r0 = static_cast<int>((qy0 - m_y0) >> m_shift),
                  r1 = static_cast<int>((qy1 - m_y0) >> m_shift);
        for (int r = r0; r <= r1; ++r) {
            const size_t rowCell = static_cast<size_t>(r) * m_cols;
            for (int k = m_start[rowCell + c0]; k < m_start[rowCell + c1 + 1]; ++k) {
                const Point& p = m_sorted[static_cast<size_t>(k)];
                if (p.x >= qx0 && p.x <= qx1 && p.y >= qy0 && p.y <= qy1 && !visit(p.id))
                    return;
            }
        }
    }

private:
    struct Point {
        int id, x, y;
    };

    size_t cellOf(int x, int y) const {
        const long long c = (static_cast<long long>(x) - m_x0) >> m_shift;
        const long long r = (static_cast<long long>(y) - m_y0) >> m_shift;
        return static_cast<size_t>(r * m_cols + c);
    }
    // A query bound clamped to the placed points' range; an open or not-a-number bound takes the range's
    // own end.
    static long long lowBound(double v, int lo) {
        if (!(v > lo))
            return lo;
        return static_cast<long long>(std::ceil(std::min(v, 4.0e18)));
    }
    static long long highBound(double v, int hi) {
        if (!(v < hi))
            return hi;
        return static_cast<long long>(std::floor(std::max(v, -4.0e18)));
    }

    int m_shift;
    std::vector<Point> m_points, m_sorted;
    std::vector<int> m_unplaced;
    std::vector<int> m_start; // first sorted entry of each cell, row by row; one more entry at the end
    int m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0;
    int m_cols = 0, m_rows = 0;
};

} // namespace quindle::contours
