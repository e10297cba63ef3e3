// Lens distortion of the camera scanner from the located chart: the 324 cell corners, in coordinates
// normalised to -1 .. 1 and turned by the chart's tilt, are compared with a regular lattice of their
// mean cell size and spacing, and the radial model p + p (k1 r^2 + k2 r^4 + k3 r^6) is fitted by least
// squares; the chart image can be corrected with it. A picture of both lattices is written for checking.
// The lattice sits on the mean position of the points that gave its spacing, at their mean cell, row and
// side, so that missing corners do not shift it.
#include "CVornCam_Utils.h"

#include "CMat.h"
#include "EntryGuard.h"
#include "QuindleCamera.h"
#include "VornMatrix.h"
#include "WarpRadial.h"
#include "numeric/Rounding.h"

#include <cmath>

namespace {

constexpr int kLines = 18;      // lattice lines: top and bottom corners of each chart row
constexpr int kLinePoints = 18; // left and right corners of each cell of a row
constexpr float kMissing = 1000.0f;

inline bool missing(const SPoint& p) {
    return p.x == kMissing && p.y == kMissing;
}

// A cross of two 11-pixel strokes at (x, y).
void cross(CImage& picture, int x, int y, int value) {
    picture.Line(x - 5, y, x + 5, y, value);
    picture.Line(x, y - 5, x, y + 5, value);
}

// The picture pixel of a normalised point, when it lies inside the picture.
bool pixelOf(const SPoint& p, int w, int h, int& x, int& y) {
    x = RoundFloatToInt(w * p.x / 2 + w / 2);
    y = RoundFloatToInt(h * p.y / 2 + h / 2);
    return x >= 0 && y >= 0 && x < w && y < h;
}

// Position in the 2048 x 1536 frame the lattice means are taken in.
inline int frameX(float x) {
    return RoundFloatToInt(x * 1024 + 1024);
}
inline int frameY(float y) {
    return RoundFloatToInt(y * 768 + 768);
}

} // namespace

void CVornCam_Utils::CalcLensDistortion(CImage& chartImage, int apply, float* coefficients) {
    if (!m_bChartLocated || !coefficients)
        return;
    const int W = chartImage.GetWidth(), H = chartImage.GetHeight();
    if (W <= 0 || H <= 0)
        return;
    const float cxImg = static_cast<float>(W / 2), cyImg = static_cast<float>(H / 2);

    // Tilt of the inner rows' edges.
    CMat mat;
    float slopeSum = 0;
    int slopes = 0;
    for (int r = 2; r <= 7; ++r) {
        CVector<float> tx, ty, bx, by;
        for (int c = 2; c <= 7; ++c) {
            const CALIB_CELL& cell = m_cells[r * kChartSide + c];
            if (cell.corners[kBottomLeft].x == 0 && cell.corners[kBottomRight].x == 0)
                continue;
            for (int k : {kTopLeft, kTopRight}) {
                tx.Add(cell.corners[k].x - cxImg);
                ty.Add(cell.corners[k].y - cyImg);
            }
            for (int k : {kBottomLeft, kBottomRight}) {
                bx.Add(cell.corners[k].x - cxImg);
                by.Add(cell.corners[k].y - cyImg);
            }
        }
        if (tx.count < 5)
            continue;
        float slope = 0, intercept = 0;
        mat.LinearRegression(tx, ty, &slope, &intercept, -1);
        slopeSum += slope;
        mat.LinearRegression(bx, by, &slope, &intercept, -1);
        slopeSum += slope;
        slopes += 2;
    }
    if (slopes < 4)
        return;
    const float tilt = std::atan(slopeSum / static_cast<float>(slopes));
    const float ct = std::cos(tilt), st = std::sin(tilt);

    m_gridImageSize[0] = W;
    m_gridImageSize[1] = H;
    m_gridCount = 0;
    CImage picture(W, H, 8);
    picture.Set(0);
    m_lensCentre[0] = m_lensCentre[1] = 0.0f;

    // Measured lattice, line by line: the top corners of a chart row, then its bottom corners.
    for (int r = 0; r < kChartSide; ++r)
        for (int side = 0; side < 2; ++side)
            for (int c = 0; c < kChartSide; ++c) {
                const CALIB_CELL& cell = m_cells[r * kChartSide + c];
                const int left = side == 0 ? kTopLeft : kBottomLeft,
                          right = side == 0 ? kTopRight : kBottomRight;
                const bool gone = cell.corners[left].x == 0 && cell.corners[right].x == 0;
                for (int k : {left, right}) {
                    SPoint& out = m_measuredGrid[m_gridCount++];
                    if (gone) {
                        out = SPoint{kMissing, kMissing};
                        continue;
                    }
                    // The tilt is taken out about the image centre in pixels, before the two axes are
                    // scaled apart: turned after the scaling, a tilted chart would stay sheared.
                    const float dx = cell.corners[k].x - cxImg, dy = cell.corners[k].y - cyImg;
                    out = SPoint{(dx * ct + dy * st) * 2 / W, (dy * ct - dx * st) * 2 / H};
                    int px, py;
                    if (pixelOf(out, W, H, px, py))
                        cross(picture, px, py, 255);
                }
            }
    auto measured = [&](int line, int point) -> const SPoint& {
        return m_measuredGrid[line * kLinePoints + point];
    };

    // Ideal lattice from the mean cell width and gap, cell height and row gap, and mean position.
    double widthSum = 0, gapSum = 0, heightSum = 0, rowGapSum = 0;
    int64_t frameXSum = 0, frameYSum = 0;
    // Cell, row and side (0 top, 1 bottom) indices of the points in the mean position, which place the
    // lattice on it.
    int64_t cellSum = 0, rowSum = 0, sideSum = 0;
    int horizontal = 0, vertical = 0, positions = 0;
    for (int line = 0; line < kLines; ++line)
        for (int c = 0; c < kChartSide - 1; ++c) {
            const SPoint &a = measured(line, 2 * c), &b = measured(line, 2 * c + 1),
                         &n = measured(line, 2 * c + 2);
            if (missing(a) || missing(b) || missing(n))
                continue;
            widthSum += b.x - a.x;
            gapSum += n.x - b.x;
            ++horizontal;
            for (const SPoint* p : {&a, &b}) {
                frameXSum += frameX(p->x);
                frameYSum += frameY(p->y);
                cellSum += c;
                rowSum += line / 2;
                sideSum += line % 2;
                ++positions;
            }
        }
    for (int r = 0; r < kChartSide - 1; ++r)
        for (int k = 0; k < kLinePoints; ++k) {
            const SPoint &top = measured(2 * r, k), &bottom = measured(2 * r + 1, k),
                         &next = measured(2 * r + 2, k);
            if (missing(top) || missing(bottom) || missing(next))
                continue;
            heightSum += bottom.y - top.y;
            rowGapSum += next.y - bottom.y;
            ++vertical;
        }
    // Without a triple of points in either direction there is no lattice to compare with.
    if (!horizontal || !vertical)
        return;
    const float width = static_cast<float>(widthSum / horizontal),
                gap = static_cast<float>(gapSum / horizontal);
    const float height = static_cast<float>(heightSum / vertical),
                rowGap = static_cast<float>(rowGapSum / vertical);
    const float meanX = (static_cast<float>(frameXSum) / positions - 1024) / 1024;
    const float meanY = (static_cast<float>(frameYSum) / positions - 768) / 768;
    const float hStep = width + gap, vStep = height + rowGap;
    // The mean position is that of the points' mean cell, row and side. With every point present they
    // are 3.5 (cells 0 to 7 enter), 4 and 1/2.
    const float meanCell = static_cast<float>(cellSum) / positions,
                meanRow = static_cast<float>(rowSum) / positions,
                meanSide = static_cast<float>(sideSum) / positions;
    const float x0 = meanX - (meanCell * hStep + width / 2);
    const float y0 = meanY - (meanRow * vStep + meanSide * height);
    for (int r = 0; r < kChartSide; ++r) {
        const float top = y0 + r * vStep;
        for (int side = 0; side < 2; ++side)
            for (int c = 0; c < kChartSide; ++c) {
                const float left = x0 + c * hStep, y = side == 0 ? top : top + height;
                SPoint* out = &m_idealGrid[(2 * r + side) * kLinePoints + 2 * c];
                out[0] = SPoint{left, y};
                out[1] = SPoint{left + width, y};
                cross(picture, frameX(out[0].x), frameY(out[0].y), 254);
                cross(picture, frameX(out[1].x), frameY(out[1].y), 254);
            }
    }

    // Least squares: two rows per measured point.
    int rows = 0;
    for (int i = 0; i < m_gridCount; ++i)
        rows += missing(m_measuredGrid[i]) ? 0 : 2;
    coefficients[3] = 0.0f;
    if (rows >= 3) {
        VornMatrix::CMatrix<double> a(static_cast<uint32_t>(rows), 3, 0, 0),
            b(static_cast<uint32_t>(rows), 1, 0, 0), k(3, 1, 0, 0);
        uint32_t row = 0;
        for (int i = 0; i < m_gridCount; ++i) {
            const SPoint& p = m_measuredGrid[i];
            if (missing(p))
                continue;
            const double r2 = double(p.x) * p.x + double(p.y) * p.y;
            const double r4 = r2 * r2, r6 = r4 * r2;
            a(row, 0) = p.x * r2;
            a(row, 1) = p.x * r4;
            a(row, 2) = p.x * r6;
            b(row++, 0) = m_idealGrid[i].x - p.x;
            a(row, 0) = p.y * r2;
            a(row, 1) = p.y * r4;
            a(row, 2) = p.y * r6;
            b(row++, 0) = m_idealGrid[i].y - p.y;
        }
        a.SolveLU(b, k);
        for (int i = 0; i < 3; ++i)
            m_lensK[i] = coefficients[i] = static_cast<float>(k(i, 0));
    }

    CImage corrected;
    if (apply) {
        corrected = chartImage;
        WarpRadial(coefficients, chartImage, corrected);
        corrected.ExportFile(L"\\Results\\step0.jpg");
    }
    for (int i = 0; i < m_gridCount; ++i) {
        const SPoint& p = m_measuredGrid[i];
        if (missing(p))
            continue;
        const float r2 = p.x * p.x + p.y * p.y;
        const float f = r2 * (m_lensK[0] + r2 * (m_lensK[1] + r2 * m_lensK[2]));
        int px, py;
        if (pixelOf(SPoint{p.x + p.x * f, p.y + p.y * f}, W, H, px, py))
            cross(picture, px, py, 253);
    }
    picture.SetPaletteColor(255, 0xFF0000);
    picture.SetPaletteColor(254, 0x00FF00);
    picture.SetPaletteColor(253, 0x0000FF);
    picture.ExportFile(L"\\Results\\grid.bmp");
    if (apply)
        chartImage = std::move(corrected);
}

void fnQuindle_CalcLensDistortion(CImage& chartImage, int apply, int, float* coefficients) {
    QUINDLE_GUARDED_ENTRY_VOID("CalcLensDistortion",
                               [&] { g_VornCamUtils.CalcLensDistortion(chartImage, apply, coefficients); });
}
