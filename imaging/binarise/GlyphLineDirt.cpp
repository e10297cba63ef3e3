// Removal of dirt along the top and bottom edges of glyph-line images: outline tracers that erase dark
// shapes staying within a band along the edge, and row-histogram cutters.
#include "QuindleBinarise.h"

#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

// Turns dark marks near the top or bottom edge of an 8-bit image light, in place, by two separate
// routes. The tracing entry points clamp N and L and pass scanTop or scanBottom a band and a path
// capacity; a Tracer then takes the rows from the edge inward, and trace decides whether scanRow
// erases the outline, skips the run or moves on one pixel. The outline stays in m_path, from which
// growRegion continues, so it must run straight after an erasing trace. The histogram entry points
// clear whole rows by their dark-pixel counts instead.
constexpr BYTE kInkLimit = 128;

struct Pos {
    int x, y;
};

// One edge family of the tracers: its direction table (counter-clockwise from up for the top family,
// clockwise for the bottom one) and its start direction (right in both).
struct Family {
    int dx[8];
    int dy[8];
    int startDir;
    // Must not be below kInkLimit: dark would find erased positions again, and growRegion would
    // keep adding them.
    BYTE erased;
    bool top;
};
// Opposite directions lie 4 apart in both tables, which the neighbour search in trace relies on.
// The bottom walk is the top one mirrored vertically, so both start out towards the middle of the
// image.
constexpr Family kTop{{0, -1, -1, -1, 0, 1, 1, 1}, {-1, -1, 0, 1, 1, 1, 0, -1}, 6, 251, true};
constexpr Family kBottom{{0, 1, 1, 1, 0, -1, -1, -1}, {-1, -1, 0, 1, 1, 1, 0, -1}, 2, 250, false};

// Traces, erases and grows for one image; the band limit and capacity are fixed per call.
class Tracer {
public:
    Tracer(CImage& img, const Family& f, int band, int capacity, bool grow)
        : m_rows(img), m_w(img.GetWidth()), m_h(img.GetHeight()), m_f(f), m_band(band),
          m_capacity(std::max(capacity, 1)), m_grow(grow) {
        m_path.reserve(static_cast<size_t>(m_capacity));
    }

    // Scans one row; true when a shape was erased on it.
    bool scanRow(int y) {
        bool erased = false;
        for (int x = 0; x < m_w;) {
            if (m_rows[y][x] >= kInkLimit) {
                ++x;
                continue;
            }
            const int action = trace(x, y);
            if (action == kSkipRun) {
                // Passes the whole run, so that a shape reaching too far is not traced again from
                // each of its pixels on this row. The start pixel is below the limit, so x moves
                // on by at least one.
                while (x < m_w && m_rows[y][x] <= kInkLimit)
                    ++x;
                continue;
            }
            if (action == kErase) {
                for (const Pos& p : m_path)
                    m_rows[p.y][p.x] = m_f.erased;
                erased = true;
                // A shape met on the edge row itself loses only its outline; further in, its
                // inside is cleared as well.
                const int edgeRow = m_f.top ? 0 : m_h - 1;
                if (m_grow && y != edgeRow)
                    growRegion();
            }
            ++x;
        }
        return erased;
    }

private:
    enum { kKeep, kSkipRun, kErase };

    bool dark(int x, int y) const {
        return x >= 0 && x < m_w && y >= 0 && y < m_h && m_rows[y][x] < kInkLimit;
    }

    // Walks the outline from (sx, sy) and leaves the visited positions in m_path. The walk ends
    // back at the start, at the band limit, at the capacity, or at once for a lone pixel, which is
    // kept.
    int trace(int sx, int sy) {
        m_path.clear();
        m_path.push_back({sx, sy});
        int dir = m_f.startDir;
        // side tells which way the shape's extent last widened: 0 for left, 1 for right.
        int leftX = sx, rightX = sx, side = 0;
        int extreme = m_f.top ? 0 : sy; // deepest row (top family), highest row (bottom family)
        Pos cur{sx, sy};
        for (;;) {
            int found = -1;
            for (int k = 0; k < 8; ++k) {
                // Starts just past the way back, which is therefore tried last. After a step right
                // in the top family (6) the search begins at (6 + 5) & 7 = 3, down-left, and ends
                // with 2, left, so a stroke one pixel wide is followed to its tip and back.
                const int d = (dir + 5 + k) & 7;
                if (dark(cur.x + m_f.dx[d], cur.y + m_f.dy[d])) {
                    found = d;
                    break;
                }
            }
            // Possible on the first step only: later the position just left is still dark.
            if (found < 0)
                break;
            dir = found;
            cur = {cur.x + m_f.dx[found], cur.y + m_f.dy[found]};
            if (cur.x < leftX) {
                leftX = cur.x;
                side = 0;
            }
            if (cur.x > rightX) {
                rightX = cur.x;
                side = 1;
            }
            if ((cur.x == sx && cur.y == sy) || static_cast<int>(m_path.size()) >= m_capacity)
                break;
            m_path.push_back(cur);
            if (m_f.top) {
                extreme = std::max(extreme, cur.y);
                if (cur.y >= m_band)
                    break;
            } else {
                extreme = std::min(extreme, cur.y);
                if (cur.y < m_band)
                    break;
            }
        }
        // A trace that came back beside and behind its start turned around the shape's far side: treat
        // it as reaching beyond the band.
        const bool behind = cur.x < sx && (m_f.top ? cur.y <= sy : cur.y >= sy);
        // A closed trace ends on its start, where behind is false, and one stopped by the band has
        // already passed the limit. So behind changes the result only for a trace cut off at the
        // capacity.
        if (m_f.top) {
            const int depth = behind ? m_band + 1 : extreme;
            if (depth >= m_band)
                return kSkipRun;
        } else {
            const int depth = behind ? m_band - 1 : extreme;
            if (depth < m_band)
                return kSkipRun;
        }
        // An upright stroke one pixel wide never widens to the right, so it is kept.
        return side == 1 ? kErase : kKeep;
    }

    // Clears the inside of an erased outline: dark axis neighbours of the last positions added, pass
    // after pass, within the capacity.
    void growRegion() {
        // One position adds at most four more and the size is tested before each, so growth ends
        // at capacity - 4 at the latest and stays within the reserved storage.
        const int limit = m_capacity - 8;
        size_t from = 0;
        while (static_cast<int>(m_path.size()) <= limit) {
            const size_t to = m_path.size();
            if (from == to)
                break;
            for (size_t i = from; i < to && static_cast<int>(m_path.size()) <= limit; ++i) {
                const Pos p = m_path[i];
                // Positions on the first and last rows are erased but not grown from.
                if (p.y == 0 || p.y == m_h - 1)
                    continue;
                const Pos next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
                for (const Pos& q : next)
                    if (dark(q.x, q.y))
                        m_path.push_back(q);
            }
            // Erasing waits for the end of the pass, so a pixel beside two positions can be added
            // twice. It must come before the next pass, or the same pixels would be added again.
            for (size_t i = to; i < m_path.size(); ++i)
                m_rows[m_path[i].y][m_path[i].x] = m_f.erased;
            from = to;
        }
    }

    RowTable<BYTE> m_rows;
    int m_w, m_h;
    const Family& m_f;
    int m_band;
    int m_capacity;
    bool m_grow;
    std::vector<Pos> m_path;
};

bool usable(const CImage& img, int N) {
    return img.GetBitCount() == 8 && hasByteRows(img) && N >= 0;
}

bool scanTop(CImage& img, int N, int band, int capacity, bool grow) {
    Tracer t(img, kTop, band, capacity, grow);
    const int last = std::min(N, img.GetHeight() - 1);
    bool erased = false;
    for (int y = 0; y <= last; ++y)
        erased = t.scanRow(y);
    return erased;
}

bool scanBottom(CImage& img, int N, int band, int capacity, bool grow) {
    Tracer t(img, kBottom, band, capacity, grow);
    const int H = img.GetHeight();
    const int last = std::max(H - 1 - N, 0);
    bool erased = false;
    for (int y = H - 1; y >= last; --y)
        erased = t.scanRow(y);
    return erased;
}

// Path capacity of the entry points without L: a longer outline is judged, and erased, by its
// first 512 positions only.
constexpr int kShortPath = 512;

// Dark pixels per row.
std::vector<int> rowInk(const RowTable<BYTE>& rows, int W, int H) {
    std::vector<int> c(static_cast<size_t>(H), 0);
    for (int y = 0; y < H; ++y) {
        int n = 0;
        for (int x = 0; x < W; ++x)
            n += rows[y][x] < kInkLimit;
        c[static_cast<size_t>(y)] = n;
    }
    return c;
}

void fillRows(const RowTable<BYTE>& rows, int W, int from, int to, BYTE v) {
    for (int y = from; y <= to; ++y)
        std::fill(rows[y], rows[y] + W, v);
}

} // namespace

bool fnQuindle_Remove_Top_Dirth(CImage& img, int N) {
    if (!usable(img, N))
        return false;
    N = std::min(N, img.GetHeight() - 1);
    const int H = img.GetHeight();
    // With H = 40 and N = 8 the band limit is 8 + (32 >> 2) = 16: rows 0 to 8 are scanned, and a
    // shape touching row 16 is kept.
    return scanTop(img, N, N + ((H - N) >> 2), kShortPath, false);
}

bool fnQuindle_Remove_Top_Dirth_New(CImage& img, int N, int L) {
    if (!usable(img, N) || img.GetHeight() < 2)
        return false;
    const int H = img.GetHeight(), W = img.GetWidth();
    // std::clamp needs H - 1 >= 1, hence the height test above.
    L = std::clamp(L, 1, H - 1);
    N = std::min(N, H - 1);
    return scanTop(img, N, L, L * W, true);
}

bool fnQuindle_Remove_Bot_Dirth(CImage& img, int N) {
    if (!usable(img, N))
        return false;
    const int H = img.GetHeight();
    N = std::min(N, H - 1);
    // With H = 40 and N = 8 the limit is 32 - 8 = 24: rows 39 down to 31 are scanned, and a shape
    // touching row 23 is kept.
    return scanBottom(img, N, H - N - ((H - N) >> 2), kShortPath, false);
}

bool fnQuindle_Remove_Bot_Dirth_New(CImage& img, int N, int L) {
    if (!usable(img, N) || img.GetHeight() < 2)
        return false;
    const int H = img.GetHeight(), W = img.GetWidth();
    L = std::clamp(L, 1, H - 1);
    N = std::min(N, H - 1);
    // L is a row counted from the top here too: the band is rows L to H - 1, and the capacity is
    // its pixel count.
    return scanBottom(img, N, L, (H - L) * W, true);
}

void fnQuindle_RemoveTopBotDirth_ByHisto(CImage& img, bool top, bool bottom) {
    if (img.GetBitCount() != 8 || !hasByteRows(img) || img.GetHeight() <= 4)
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const RowTable<BYTE> rows(img);
    const std::vector<int> c = rowInk(rows, W, H);
    // The two outermost rows at each end keep their raw counts; smoothing reads c, so it never
    // feeds on its own results.
    std::vector<int> s(c);
    int most = 0;
    for (int y = 2; y <= H - 3; ++y) {
        const size_t i = static_cast<size_t>(y);
        // The weights add up to 10. A lone row of 30 dark pixels becomes 12, the rows beside it 6
        // and the next ones 3.
        s[i] = (c[i - 2] + 2 * c[i - 1] + 4 * c[i] + 2 * c[i + 1] + c[i + 2]) / 10;
        most = std::max(most, s[i]);
    }
    // With most below 4 the threshold is 0 and nothing is cut. Otherwise the row holding most
    // stops both loops, so they cannot meet.
    const int threshold = most >> 2;
    if (top)
        for (int y = 0; y < H && s[static_cast<size_t>(y)] < threshold; ++y)
            fillRows(rows, W, y, y, 254);
    if (bottom)
        for (int y = H - 1; y >= 1 && s[static_cast<size_t>(y)] < threshold; --y)
            fillRows(rows, W, y, y, 254);
}

void fnQuindle_RemoveTopBotDirth_ByHisto_Tulk(CImage& img, bool top, bool bottom) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    fnQuindle_RemoveTopBotDirth_ByHisto(img, top, bottom);
    const int W = img.GetWidth(), H = img.GetHeight();
    if (H < 2)
        return;
    const RowTable<BYTE> rows(img);
    // Counted afresh, since rows just cut hold 254 and are now blank.
    const std::vector<int> c = rowInk(rows, W, H);
    // The blank row nearest the middle, going up, is the cut; without one the top stays as it is.
    if (top)
        for (int r = H / 2; r >= 1; --r)
            if (c[static_cast<size_t>(r)] == 0) {
                fillRows(rows, W, 0, r - 1, 250);
                break;
            }
    if (bottom) {
        int r = H / 2;
        while (r < H && c[static_cast<size_t>(r)] != 0)
            ++r;
        // When no row from the middle down is blank, r has reached H and the last row alone is
        // filled.
        fillRows(rows, W, r < H ? r : H - 1, H - 1, 250);
    }
}
