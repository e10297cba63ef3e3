// Scale factors to 300 DPI from the printed cell size and the measured pitch of the matched cells, and
// the frame around the chart's cells from lines fitted through the corners of the outer cells.
#include "CVornCam_Utils.h"

#include "CMat.h"
#include "Trace.h"

#include <algorithm>

namespace {

constexpr float kDefaultScale = 0.544f;

// Printed cell size in millimetres by mode (0 to 2) and version (below 4, 4 or more).
struct CellSize {
    double width, height;
};
constexpr CellSize kCellSizes[3][2] = {
    {{9.62, 5.66}, {5.68, 3.68}},
    {{14.04, 8.6}, {8.123, 6.26}},
    {{5.682, 4.102}, {5.682, 4.102}},
};

} // namespace

void CVornCam_Utils::ComputeScales(int mode, int version) {
    m_xScale = m_yScale = kDefaultScale;
    // Pitch along rows and along columns over every pair of matched cells: summed centre distance over
    // summed index distance.
    double dx = 0, nx = 0, dy = 0, ny = 0;
    for (int line = 0; line < kChartSide; ++line) {
        for (int j = 0; j < kChartSide; ++j) {
            for (int k = j + 1; k < kChartSide; ++k) {
                const CALIB_CELL& rj = m_cells[line * kChartSide + j];
                const CALIB_CELL& rk = m_cells[line * kChartSide + k];
                if (rj.matched == 1 && rk.matched == 1) {
                    dx += rk.centre.x - rj.centre.x;
                    nx += k - j;
                }
                const CALIB_CELL& cj = m_cells[j * kChartSide + line];
                const CALIB_CELL& ck = m_cells[k * kChartSide + line];
                if (cj.matched == 1 && ck.matched == 1) {
                    dy += ck.centre.y - cj.centre.y;
                    ny += k - j;
                }
            }
        }
    }
    const double pitchX = nx > 0 ? dx / nx : 0.0, pitchY = ny > 0 ? dy / ny : 0.0;
    if (mode < 0 || mode > 2) {
        Trace("ComputeScales: no cell size for mode %d, scales kept at %.3f\n", mode, kDefaultScale);
    } else if (pitchX > 0.0 && pitchY > 0.0) {
        const CellSize& size = kCellSizes[mode][version < 4 ? 0 : 1];
        m_xScale = static_cast<float>(size.width * 300.0 / (pitchX * 25.4));
        m_yScale = static_cast<float>(size.height * 300.0 / (pitchY * 25.4));
    }
    Trace("X Scale Factor: %7.4f   xDPI=%8.2f\n", m_xScale, 300.0 / m_xScale);
    Trace("Y Scale Factor: %7.4f   yDPI=%8.2f\n", m_yScale, 300.0 / m_yScale);
}

void CVornCam_Utils::LocateFrame() {
    m_frameRect = RECT{26, 134, 1990, 1387};
    CMat mat;
    CVector<float> xs, ys;
    for (int r = 0; r < kChartSide; ++r) {
        const CALIB_CELL& cell = m_cells[r * kChartSide + 4];
        if (cell.matched == 1)
            xs.Add(cell.centre.x);
    }
    const float mx = xs.count ? mat.Mean(xs) : 0.0f;

    // Left and right: x = a * y + b through the outer corners of the matched cells of the first and the
    // last column, evaluated at the smallest and largest corner y of the column.
    const auto side = [&](int column, int upper, int lower, bool left, LONG& out) {
        CVector<float> x, y;
        float yMin = 0.0f, yMax = 0.0f;
        for (int r = 0; r < kChartSide; ++r) {
            const CALIB_CELL& cell = m_cells[r * kChartSide + column];
            if (cell.matched != 1)
                continue;
            for (int corner : {upper, lower}) {
                const SPoint& p = cell.corners[corner];
                yMin = x.count ? std::min(yMin, p.y) : p.y;
                yMax = x.count ? std::max(yMax, p.y) : p.y;
                x.Add(p.x);
                y.Add(p.y);
            }
        }
        if (!x.count)
            return;
        float a = 0.0f, b = 0.0f;
        mat.LinearRegression(y, x, &a, &b, -1);
        const float atTop = a * yMin + b, atBottom = a * yMax + b;
        out = static_cast<LONG>(left ? std::min(atTop, atBottom) : std::max(atTop, atBottom));
    };
    side(0, kTopLeft, kBottomLeft, true, m_frameRect.left);
    side(8, kTopRight, kBottomRight, false, m_frameRect.right);

    // Top and bottom: y = a * x + b through the corners of the first and the last row, 30 pixels out,
    // at the middle column's mean x.
    const auto edge = [&](int row, int first, int second, float offset, LONG& out) {
        CVector<float> x, y;
        for (int c = 0; c < kChartSide; ++c) {
            const CALIB_CELL& cell = m_cells[row * kChartSide + c];
            if (cell.matched != 1)
                continue;
            for (int corner : {first, second}) {
                x.Add(cell.corners[corner].x);
                y.Add(cell.corners[corner].y);
            }
        }
        if (!x.count)
            return;
        float a = 0.0f, b = 0.0f;
        mat.LinearRegression(x, y, &a, &b, -1);
        out = static_cast<LONG>(a * mx + b + offset);
    };
    edge(0, kTopLeft, kTopRight, -30.0f, m_frameRect.top);
    edge(8, kBottomLeft, kBottomRight, 30.0f, m_frameRect.bottom);
    Trace("Frame Position = [%4d,%4d,%4d,%4d]\n", static_cast<int>(m_frameRect.left),
          static_cast<int>(m_frameRect.top), static_cast<int>(m_frameRect.right),
          static_cast<int>(m_frameRect.bottom));
}
