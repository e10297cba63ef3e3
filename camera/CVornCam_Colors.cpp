// Cell colours of the located chart and their error against the reference colours: the mean of a
// 10 x 10 window at each cell centre, class averages over the inner 7 x 7 cells, per-class and per-channel
// errors and the measured-to-reference ratios.
#include "CVornCam_Utils.h"

#include "ChartPixels.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <cmath>
#include <cstring>

using quindle::camera::ChannelView;

// Averages a small pixel window at the stored centre of each chart cell and turns the cell colours
// into class averages, channel errors and one overall error. MeasureCellColor fills one cell, and
// ComputeColorErrors then reads the cells of m_cells and leaves its results in members and in the
// g_calib channel arrays. RemeasureCellColors runs the two in that order on an image, relying on
// cell centres that are already set. The exported function does this when a chart has been located
// and returns m_colorsError.
void CVornCam_Utils::MeasureCellColor(const CImage& colourImage, CALIB_CELL& cell) {
    const int bits = colourImage.GetBitCount();
    if ((bits != 24 && bits != 8) || !colourImage.GetBits())
        return;
    const int w = colourImage.GetWidth(), h = colourImage.GetHeight();
    const int cx = static_cast<int>(cell.centre.x + 0.5f), cy = static_cast<int>(cell.centre.y + 0.5f);
    // The cell keeps its earlier colour when its window would come too near the border. A centre
    // at 99.6 rounds to 100 and reads columns 95 to 104.
    if (cx < 6 || cx > w - 7 || cy < 6 || cy > h - 7)
        return;
    // A grey image gives its one byte to all three channels.
    const ChannelView blue(colourImage, 0), green(colourImage, bits == 24 ? 1 : 0),
        red(colourImage, bits == 24 ? 2 : 0);
    int sums[3] = {0, 0, 0};
    for (int y = cy - 5; y <= cy + 4; ++y)
        for (int x = cx - 5; x <= cx + 4; ++x) {
            sums[0] += red(x, y);
            sums[1] += green(x, y);
            sums[2] += blue(x, y);
        }
    cell.red = sums[0] / 100;
    cell.green = sums[1] / 100;
    cell.blue = sums[2] / 100;
}

// Works on the colours already in m_cells and reads no image. A non-zero flags adds the table of
// cells to the trace, and cellColors, if given, must have room for kChartCells entries.
void CVornCam_Utils::ComputeColorErrors(int flags, PIX_COLOR* cellColors) {
    int counts[kColorClasses] = {};
    // The class entries serve first as sums and later as averages, so without clearing them a
    // second call would add to the old averages.
    std::memset(m_classColors, 0, sizeof m_classColors);
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 7; ++c) {
            const int k = g_calibChartMap[r * kChartSide + c];
            const CALIB_CELL& cell = m_cells[r * kChartSide + c];
            ++counts[k];
            m_classColors[k].red += cell.red;
            m_classColors[k].green += cell.green;
            m_classColors[k].blue += cell.blue;
        }
    if (flags) {
        for (int r = 0; r < kChartSide; ++r) {
            for (int c = 0; c < kChartSide; ++c)
                Trace("    %6s    ", g_calibClassShortNames[g_calibChartMap[r * kChartSide + c]]);
            Trace("\n");
            for (int c = 0; c < kChartSide; ++c) {
                const CALIB_CELL& cell = m_cells[r * kChartSide + c];
                Trace("[%03d,%03d,%03d] ", cell.red, cell.green, cell.blue);
            }
            Trace("\n\n");
        }
    }
    if (cellColors)
        for (int i = 0; i < kChartCells; ++i)
            cellColors[i] = PIX_COLOR{m_cells[i].red, m_cells[i].green, m_cells[i].blue};

    float sq[3] = {0, 0, 0}, ratios[3] = {0, 0, 0}, errorSum = 0.0f;
    int classes = 0;
    for (int k = 0; k < kColorClasses; ++k) {
        // Classes absent from the inner cells would divide by zero here; they are left out of the
        // means as well.
        if (counts[k] == 0)
            continue;
        ++classes;
        PIX_COLOR& avg = m_classColors[k];
        // Whole-number division drops the remainder: a sum of 1003 over 4 cells gives 250.
        avg.red /= counts[k];
        avg.green /= counts[k];
        avg.blue /= counts[k];
        const PIX_COLOR& ref = g_calibRefColors[k];
        const float dr = static_cast<float>(avg.red - ref.red),
                    dg = static_cast<float>(avg.green - ref.green),
                    db = static_cast<float>(avg.blue - ref.blue);
        // Distance in RGB space: differences of 3, 4 and 0 give an error of 5.
        m_classErrors[k] = std::sqrt(dr * dr + dg * dg + db * db);
        sq[0] += dr * dr;
        sq[1] += dg * dg;
        sq[2] += db * db;
        errorSum += m_classErrors[k];
        // A reference channel of 0 makes its ratio infinite; the references are the host's to choose.
        ratios[0] += static_cast<float>(avg.red) / static_cast<float>(ref.red);
        ratios[1] += static_cast<float>(avg.green) / static_cast<float>(ref.green);
        ratios[2] += static_cast<float>(avg.blue) / static_cast<float>(ref.blue);
        // Goes to the trace alone and does not enter the errors.
        int del;
        if (k == RED_COLOR || k == YELLOW_COLOR)
            del = avg.red - avg.blue;
        else if (k == BLUE_COLOR)
            del = avg.blue - avg.red;
        else
            del = avg.green - avg.blue;
        Trace("Color#%1d - %s: R:%3d, G:%3d, B:%3d - Error=%8.1f Del(%3d)\n", k, g_calibClassLongNames[k],
              avg.red, avg.green, avg.blue, m_classErrors[k], del);
    }
    // Dividing by the classes, not the cells, gives a class with one cell the same weight as a
    // class with many.
    const float n = static_cast<float>(classes);
    for (int i = 0; i < 3; ++i) {
        g_calibChannelErrors[i] = std::sqrt(sq[i] / n);
        // Below 1 the channel measures darker than its reference on average: 180 against 200
        // contributes 0.9.
        g_calibChannelRatios[i] = ratios[i] / n;
    }
    const float* e = g_calibChannelErrors;
    // Root mean square of the channel errors: 3, 4 and 5 give about 4.08.
    m_colorsError = std::sqrt((e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) / 3.0f);
    Trace("RedE:   %7.3f  GrnE:   %7.3f  BluE:    %7.3f         Colors Error = %8.3f\n", e[0], e[1], e[2],
          m_colorsError);
    Trace("RedCorr:%7.4f  GrnCorr:%7.4f  BlueCorr:%7.4f         ", g_calibChannelRatios[0],
          g_calibChannelRatios[1], g_calibChannelRatios[2]);
    Trace("Total Error Sum = %8.1f\n", errorSum / n);
}

// A cell that MeasureCellColor skips still enters the errors with its previous colour.
void CVornCam_Utils::RemeasureCellColors(const CImage& colourImage) {
    for (CALIB_CELL& cell : m_cells)
        MeasureCellColor(colourImage, cell);
    ComputeColorErrors(0, nullptr);
}

float fnQuindle_CalcCalibrationColorsError(CImage& img) {
    return QUINDLE_GUARDED_ENTRY("CalcCalibrationColorsError", g_VornCamUtils.m_colorsError, [&] {
        const int bits = img.GetBitCount();
        // Otherwise the error of the last computation is returned unchanged, so the caller cannot
        // tell it from a new measurement.
        if (g_VornCamUtils.m_bChartLocated && (bits == 8 || bits == 24) && img.GetBits())
            g_VornCamUtils.RemeasureCellColors(img);
        return g_VornCamUtils.m_colorsError;
    });
}
