// Sensor noise of the camera scanner: strongly textured pixels in the finest Laplacian level of the chart
// image, counted in windows inside the 24 coloured cells of the chart's left (or right) four columns.
#include "CVornCam_Utils.h"

#include "CPyramid.h"
#include "EntryGuard.h"
#include "QuindleCamera.h"
#include "Trace.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

// The coloured cells of the left four columns, (row, column).
constexpr int kNoiseCells[24][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1},
                                    {2, 3}, {3, 0}, {3, 1}, {3, 2}, {5, 0}, {5, 1}, {5, 2}, {6, 0},
                                    {6, 1}, {6, 3}, {7, 0}, {7, 2}, {7, 3}, {8, 1}, {8, 2}, {8, 3}};

// A detail byte above this is a strong one; with the pyramid's offset of 128 it is detail 13 levels
// brighter than its surroundings.
constexpr int kStrongDetail = 140;

} // namespace

bool CVornCam_Utils::DetectCMOSNoise(const CImage& chartImage, bool rightHalf, bool narrow,
                                     const SPoint* cellCentres) {
    if (!cellCentres)
        return false;
    CPyramid pyramid(2, chartImage);
    if (!pyramid.MakeLaplacian(nullptr))
        return false;
    const CImage& fine = *pyramid.m_levels;
    const int w = fine.GetWidth(), h = fine.GetHeight(), bpp = fine.GetBitCount() / 8;

    float hStep = 0, vStep = 0;
    for (int r = 1; r < kChartSide; ++r)
        for (int c = 1; c < kChartSide; ++c) {
            hStep += cellCentres[r * kChartSide + c].x - cellCentres[r * kChartSide + c - 1].x;
            vStep += cellCentres[r * kChartSide + c].y - cellCentres[(r - 1) * kChartSide + c].y;
        }
    hStep /= 64;
    vStep /= 64;
    const float halfH = vStep / (narrow ? 8 : 6), halfW = hStep / (narrow ? 6 : 5);

    int count = 0;
    for (const auto& rc : kNoiseCells) {
        const int row = rightHalf ? 8 - rc[0] : rc[0], col = rightHalf ? 8 - rc[1] : rc[1];
        const SPoint& centre = cellCentres[row * kChartSide + col];
        // The window as the centres give it, read only where it lies in the image.
        const float top = centre.y - halfH, bottom = centre.y + halfH, left = centre.x - halfW,
                    right = centre.x + halfW;
        if (!(std::isfinite(top) && std::isfinite(bottom) && std::isfinite(left) && std::isfinite(right)))
            continue;
        const int y0 = RoundFloatToInt(std::max(top, 0.0f));
        const int y1 = RoundFloatToInt(std::min(bottom, static_cast<float>(h - 1)));
        const int x0 = RoundFloatToInt(std::max(left, 0.0f));
        const int x1 = RoundFloatToInt(std::min(right, static_cast<float>(w - 1)));
        for (int y = y0; y <= y1; ++y) {
            const BYTE* p = fine.GetPtrXY(0, y);
            for (int x = x0; x <= x1; ++x) {
                int strongest = 0;
                for (int b = 0; b < bpp; ++b)
                    strongest = std::max<int>(strongest, p[x * bpp + b]);
                count += strongest > kStrongDetail;
            }
        }
    }
    const int limit = narrow ? 65 : 100;
    Trace("Level of noise detected: %d. Acceptable is bellow %d\n", count, limit);
    return count > limit;
}

bool fnQuindle_DetectCMOSNoise(CImage& chartImage, bool rightHalf, bool narrow, SPoint* cellCentres) {
    return QUINDLE_GUARDED_ENTRY("DetectCMOSNoise", false, [&] {
        return g_VornCamUtils.DetectCMOSNoise(chartImage, rightHalf, narrow, cellCentres);
    });
}
