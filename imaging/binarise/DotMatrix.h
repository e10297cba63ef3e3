// Dot detection of dot-matrix prints: small dark spots, each the darkest pixel within a few pixels, that
// grow into blobs of 3 to 15 pixels; their centres are filed in a grid of 16 x 16-pixel cells.
#pragma once

#include "CImage.h"

#include <memory>
#include <vector>

class CCell;

// One dot centre and the cell that holds it.
class CDotPoint {
public:
    CDotPoint(int x, int y, CCell* cell) : m_x(x), m_y(y), m_pCell(cell) {}
    virtual ~CDotPoint() = default;

    int m_x;
    int m_y;
    CCell* m_pCell;
};

// One 16 x 16-pixel cell of the grid with the dots whose seed lies in it.
class CCell {
public:
    CCell() = default;
    // Cells are moved only while the grid is built, before they hold points (whose back pointers would
    // otherwise name the old place).
    CCell(CCell&&) noexcept = default;
    CCell& operator=(CCell&&) noexcept = default;
    CCell(const CCell&) = delete;
    CCell& operator=(const CCell&) = delete;
    virtual ~CCell() = default;
    // Appends a dot at (x, y) unless the cell holds one at that position already.
    void AddPoint(int x, int y);
    const std::vector<std::unique_ptr<CDotPoint>>& Points() const { return m_points; }

private:
    std::vector<std::unique_ptr<CDotPoint>> m_points;
};

// The working object of one detection call. Each plane processed gets a fresh grid and visited map.
class CDotMatrix {
public:
    static constexpr int kCellShift = 4; // cells of 16 x 16 pixels
    static constexpr BYTE kTaken = 128;  // visited map: taken by a dot's growth
    static constexpr BYTE kDotMark = 254;
    static constexpr BYTE kCentreMark = 255;

    virtual ~CDotMatrix() = default;

    // Finds the dots of one 8-bit plane. With draw the plane is replaced by a copy carrying the dot
    // pixels in entry 254 and the centres in 255, its own levels capped at 253; without it
    // the plane keeps its pixels.
    void Process(CImage& plane, bool draw);

    // The grid of the last plane: column i, row j covers x / 16 = i, y / 16 = j.
    int GridColumns() const { return static_cast<int>(m_grid.size()); }
    int GridRows() const { return m_gridRows; }
    const CCell& Cell(int i, int j) const { return m_grid[static_cast<size_t>(i)][static_cast<size_t>(j)]; }
    // All dot centres of the last plane, cell by cell.
    std::vector<POINT> Dots() const;

    // Steps of the detection, public for their tests. The seed tests read the plane at (x, y) and reach
    // at most 3 pixels, so callers keep seeds 3 pixels inside the plane.
    void DetectDots(const CImage& plane);
    bool IsRowMinimum(const CImage& plane, int x, int y) const;
    bool IsColumnMinimum(const CImage& plane, int x, int y) const;
    bool IsDiagonalMinimum(const CImage& plane, int x, int y) const;
    bool HasCrossContrast(const CImage& plane, int x, int y) const;
    // Grows the blob of the seed over rising levels up to the seed's level threshold; true with its
    // weighted centre when it has 3 to 15 pixels and stays within 26 pixels of the seed.
    bool GrowDot(const CImage& plane, int x, int y, POINT& centre);

private:
    void resetFor(const CImage& plane);
    // Row pointers of the plane, built once per plane (rebuilt when another plane or buffer comes).
    const BYTE* const* rowsOf(const CImage& plane) const;
    BYTE& visited(int x, int y) {
        return m_visited[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
    }

    std::vector<std::vector<CCell>> m_grid;
    int m_gridRows = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<BYTE> m_visited;
    CImage m_display;
    bool m_bDraw = false;
    std::vector<POINT> m_blob;
    std::vector<POINT> m_stack;
    mutable std::vector<const BYTE*> m_rows;
    mutable const CImage* m_rowsOf = nullptr;
    mutable const BYTE* m_rowsBits = nullptr;
};
