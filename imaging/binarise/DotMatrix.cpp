// Dot-matrix dot detection: seeds are pixels that are minima along their row, column and diagonals with
// a clear contrast to the pixels three steps away; each seed grows depth first over rising levels up to a
// threshold between its own level and the bright paper around it, and blobs of 3 to 15 pixels are dots.
#include "imaging/binarise/DotMatrix.h"

#include "ImageAccess.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"

#include "EntryGuard.h"
#include "GvkMisc.h"

#include <algorithm>
#include <cstdlib>

using quindle::imaging::RowTable;

namespace {

// Seeds closer than this to a border are refused before growth (the level samples reach 8 pixels).
constexpr int kGrowMargin = 8;
// A blob reaching farther than this from its seed in x or y is a stroke, not a dot.
constexpr int kMaxReach = 26;
constexpr int kMinDotPixels = 3;
constexpr int kMaxDotPixels = 15;

// None of the reach pixels from (x, y) along (dx, dy) is darker than c and one of them is brighter.
bool halfLineRises(const BYTE* const* rows, int x, int y, int dx, int dy, int reach, BYTE c) {
    bool brighter = false;
    for (int k = 1; k <= reach; ++k) {
        const BYTE v = rows[y + k * dy][x + k * dx];
        if (v < c)
            return false;
        brighter = brighter || v > c;
    }
    return brighter;
}

bool isPlane(const CImage& img) {
    return img.GetBitCount() == 8 && img.GetBits() != nullptr && img.GetWidth() > 0 && img.GetHeight() > 0;
}

} // namespace

void CCell::AddPoint(int x, int y) {
    for (const auto& p : m_points)
        if (p->m_x == x && p->m_y == y)
            return;
    m_points.push_back(std::make_unique<CDotPoint>(x, y, this));
}

const BYTE* const* CDotMatrix::rowsOf(const CImage& plane) const {
    if (m_rowsOf != &plane || m_rowsBits != plane.GetBits() ||
        static_cast<int>(m_rows.size()) != plane.GetHeight()) {
        m_rows.resize(static_cast<size_t>(plane.GetHeight()));
        for (int y = 0; y < plane.GetHeight(); ++y)
            m_rows[static_cast<size_t>(y)] = plane.GetPtrXY(0, y);
        m_rowsOf = &plane;
        m_rowsBits = plane.GetBits();
    }
    return m_rows.data();
}

std::vector<POINT> CDotMatrix::Dots() const {
    std::vector<POINT> dots;
    for (const auto& column : m_grid)
        for (const CCell& cell : column)
            for (const auto& p : cell.Points())
                dots.push_back(POINT{p->m_x, p->m_y});
    return dots;
}

void CDotMatrix::resetFor(const CImage& plane) {
    m_width = plane.GetWidth();
    m_height = plane.GetHeight();
    m_gridRows = (m_height >> kCellShift) + 1;
    m_grid.clear();
    m_grid.resize(static_cast<size_t>((m_width >> kCellShift) + 1));
    for (auto& column : m_grid)
        column.resize(static_cast<size_t>(m_gridRows));
    m_visited.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
}

void CDotMatrix::Process(CImage& plane, bool draw) {
    if (!isPlane(plane))
        return;
    resetFor(plane);
    m_bDraw = draw;
    if (draw) {
        m_display = plane;
        m_display.SetPaletteColor(kCentreMark, 0xFF0000);
        m_display.SetPaletteColor(kDotMark, 0x00FF00);
        RowTable<BYTE> rows(m_display);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                rows[y][x] = std::min<BYTE>(rows[y][x], kDotMark - 1);
    }
    DetectDots(plane);
    if (draw) {
        for (const POINT& p : Dots())
            *m_display.GetPtrXY(p.x, p.y) = kCentreMark;
        plane = m_display;
    }
    m_display = CImage();
    m_bDraw = false;
}

bool CDotMatrix::IsRowMinimum(const CImage& plane, int x, int y) const {
    if (x - 3 < 0 || x + 3 >= plane.GetWidth())
        return false;
    const BYTE* const* rows = rowsOf(plane);
    const BYTE c = rows[y][x];
    return halfLineRises(rows, x, y, -1, 0, 3, c) && halfLineRises(rows, x, y, 1, 0, 3, c);
}

bool CDotMatrix::IsColumnMinimum(const CImage& plane, int x, int y) const {
    if (y - 3 < 0 || y + 3 >= plane.GetHeight())
        return false;
    const BYTE* const* rows = rowsOf(plane);
    const BYTE c = rows[y][x];
    return halfLineRises(rows, x, y, 0, -1, 3, c) && halfLineRises(rows, x, y, 0, 1, 3, c);
}

bool CDotMatrix::IsDiagonalMinimum(const CImage& plane, int x, int y) const {
    if (x - 2 < 0 || x + 2 >= plane.GetWidth() || y - 2 < 0 || y + 2 >= plane.GetHeight())
        return false;
    const BYTE* const* rows = rowsOf(plane);
    const BYTE c = rows[y][x];
    return halfLineRises(rows, x, y, -1, -1, 2, c) && halfLineRises(rows, x, y, 1, -1, 2, c) &&
           halfLineRises(rows, x, y, -1, 1, 2, c) && halfLineRises(rows, x, y, 1, 1, 2, c);
}

bool CDotMatrix::HasCrossContrast(const CImage& plane, int x, int y) const {
    if (x - 3 < 0 || x + 3 >= plane.GetWidth() || y - 3 < 0 || y + 3 >= plane.GetHeight())
        return false;
    const BYTE* const* rows = rowsOf(plane);
    const int c = rows[y][x];
    const int sum = rows[y - 3][x] + rows[y][x - 3] + rows[y + 3][x] + rows[y][x + 3];
    // mean - c >= 30, with the mean of four taken exactly
    return sum - 4 * c >= 4 * 30;
}

bool CDotMatrix::GrowDot(const CImage& plane, int x, int y, POINT& centre) {
    const int w = plane.GetWidth(), h = plane.GetHeight();
    if (x - kGrowMargin < 0 || x + kGrowMargin >= w || y - kGrowMargin < 0 || y + kGrowMargin >= h)
        return false;
    if (m_width != w || m_height != h)
        resetFor(plane);
    const BYTE* const* rows = rowsOf(plane);
    const int c = rows[y][x];

    // The paper level: the six brightest samples of a checkerboard of 9 x 9 points, two pixels apart,
    // around the seed; the growth threshold lies 40 % of the way from the seed's level up to it.
    int kept[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) {
        const int sy = y + 8 - 2 * i;
        const int x0 = (i % 2 == 0) ? x - 7 : x - 8;
        for (int sx = x0; sx <= x0 + 16; sx += 2) {
            if (sx < 0 || sx >= w || sy < 0 || sy >= h)
                continue;
            const int v = rows[sy][sx];
            int* low = std::min_element(kept, kept + 6);
            if (v > *low)
                *low = v;
        }
    }
    int keptSum = 0;
    for (int v : kept)
        keptSum += v;
    const int level = gvkmisc::round((keptSum / 6.0 - c) * 0.4 + c);

    m_blob.clear();
    m_stack.clear();
    visited(x, y) = kTaken;
    m_blob.push_back(POINT{x, y});
    m_stack.push_back(POINT{x, y});
    static constexpr int kDx[4] = {-1, 1, 0, 0};
    static constexpr int kDy[4] = {0, 0, -1, 1};
    while (!m_stack.empty()) {
        const POINT p = m_stack.back();
        m_stack.pop_back();
        const int pv = rows[p.y][p.x];
        for (int k = 0; k < 4; ++k) {
            const int nx = p.x + kDx[k], ny = p.y + kDy[k];
            if (nx < 0 || nx >= w || ny < 0 || ny >= h || visited(nx, ny) != 0)
                continue;
            const int v = rows[ny][nx];
            if (v <= pv || v > level)
                continue;
            visited(nx, ny) = kTaken;
            m_blob.push_back(POINT{nx, ny});
            m_stack.push_back(POINT{nx, ny});
            // The pixels taken so far stay taken: a stroke is not searched again from its other seeds.
            if (std::abs(nx - x) > kMaxReach || std::abs(ny - y) > kMaxReach)
                return false;
        }
    }
    const int n = static_cast<int>(m_blob.size());
    if (n < kMinDotPixels || n > kMaxDotPixels)
        return false;
    long long sx = 0, sy = 0, sw = 0;
    for (const POINT& p : m_blob) {
        const int wgt = 255 - rows[p.y][p.x];
        sx += static_cast<long long>(p.x) * wgt;
        sy += static_cast<long long>(p.y) * wgt;
        sw += wgt;
    }
    if (sw <= 0)
        return false;
    centre = POINT{static_cast<int>(sx / sw), static_cast<int>(sy / sw)};
    if (m_bDraw)
        for (const POINT& p : m_blob)
            *m_display.GetPtrXY(p.x, p.y) = kDotMark;
    return true;
}

void CDotMatrix::DetectDots(const CImage& plane) {
    if (!isPlane(plane))
        return;
    if (m_width != plane.GetWidth() || m_height != plane.GetHeight())
        resetFor(plane);
    const int w = plane.GetWidth(), h = plane.GetHeight();
    for (int y = 3; y < h - 3; ++y) {
        for (int x = 3; x < w - 3; ++x) {
            if (!IsRowMinimum(plane, x, y) || !IsColumnMinimum(plane, x, y) ||
                !IsDiagonalMinimum(plane, x, y) || !HasCrossContrast(plane, x, y))
                continue;
            POINT centre{};
            if (GrowDot(plane, x, y, centre))
                m_grid[static_cast<size_t>(x >> kCellShift)][static_cast<size_t>(y >> kCellShift)].AddPoint(
                    centre.x, centre.y);
        }
    }
}

void fnQuindle_DotMatrix(CImage& img, bool draw) {
    QUINDLE_GUARDED_ENTRY_VOID("DotMatrix", [&] {
        CDotMatrix dots;
        if (img.GetBitCount() == 8) {
            dots.Process(img, draw);
            return;
        }
        if (img.GetBitCount() != 24 || img.GetBits() == nullptr)
            return;
        CImage bands[3];
        Split_Image_RGB(img, bands[0], bands[1], bands[2]);
        for (CImage& band : bands)
            dots.Process(band, draw);
        // Without draw the planes keep their pixels, so the image is left as it was.
        if (draw)
            Combine_Images_2RGB(bands[0], bands[1], bands[2], img);
    });
}
