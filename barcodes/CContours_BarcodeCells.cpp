// Reading the codeword cells of a PDF417 grid in the contour store: each row's Morse function (one dark
// bit per scan line across the row's band), a first pass that reads every cell as measured and learns
// the row clusters, the parameter check from the row indicators, and a calibrated second pass.
#include "CContours.h"

#include "barcodes/CPdf417.h"
#include "numeric/Rounding.h"

#include "CImage.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMaxHalfBand = 15; // 31 scan lines fit one 32-bit mask per column
constexpr int kMinRowHeightPx = 5;
constexpr float kMaxCellWidthPx = 1000;

} // namespace

float CContours::Bar_Cell_End(int boundary, float slope, float s, float m) const {
    const float X = barColLinesX[boundary] + static_cast<float>(barSymbolRect[2]) * slope;
    const float y = (s * X + m) / (s * s + 1);
    return X - slope * y;
}

bool CContours::Build_Mors_Func(CImage& bin, UINT32* morse, int row, int read) {
    if (row < 0 || row + 1 >= barRowCount || row + 1 >= 100 || barColCount < 1 || barColCount >= 50)
        return false;
    const float s = (barTopSlope + barBotSlope) / 2;
    const float m = (barRowLines[row] + barRowLines[row + 1]) / 2;
    barHalfBand =
        std::clamp(static_cast<int>((barRowLines[row + 1] - barRowLines[row]) / 3), 1, kMaxHalfBand);
    const float first = Bar_Cell_End(0, s, s, m) - 10;
    const float last = Bar_Cell_End(barColCount, s, s, m) + 10;
    barRowGeom[0] = first;
    barRowGeom[1] = last;
    barRowGeom[2] = m;
    if (!read)
        return true;
    const int w = bin.GetWidth(), h = bin.GetHeight();
    if (!morse || bin.GetBitCount() != 8 || !(first <= last) || first < 0 || last > static_cast<float>(w - 1))
        return false;
    bool sampled = false;
    const quindle::imaging::RowTable<const BYTE> rows(bin);
    for (float x = first; x <= last; x += 1) {
        const int c = RoundHalfAway(x);
        const int y = std::max(static_cast<int>(s * x + m + 1), barHalfBand);
        UINT32 mask = 0;
        for (int j = 0; j <= 2 * barHalfBand; ++j) {
            const int yy = y - barHalfBand + j;
            if (yy >= h)
                break;
            if (rows[yy][c] < 128)
                mask |= 1u << j;
        }
        morse[c] = mask;
        sampled = true;
    }
    return sampled;
}

int CContours::Collect_BarCode_tSeq(int /*buf*/, CImage& bin, bool firstPass, bool secondPass) {
    if (!firstPass && !secondPass)
        return -1;
    CPdf417& d = g_Pdf417;
    const int w = bin.GetWidth();
    const int gridRows = std::min({barGridRows, barRowCount - 1, barItems.count});
    const int gridCols = std::min(barGridCols, barColCount);
    if (w <= 0 || bin.GetBitCount() != 8 || gridRows <= 0 || gridCols <= 0)
        return gridRows > 0 && gridCols > 0 ? gridRows * gridCols : 0;
    const float s = (barTopSlope + barBotSlope) / 2;
    std::vector<UINT32> morse(static_cast<size_t>(w), 0u);
    d.m_iMorseWidth = w;
    d.m_iRows = gridRows;
    const auto cellAt = [&](int r, int c) -> BARCODE_CW_ITEM* {
        return c < barItems.data[r].count ? barItems.data[r].data[c] : nullptr;
    };
    const auto rowHeight = [&](int r) { return barRowLines[r + 1] - barRowLines[r]; };
    int unread = 0;

    if (firstPass) {
        d.Reset_Row_Clusters(std::min(barGridRows + 10, 50));
        d.m_bWidthMeans = 0;
        unread = 0;
        for (int k = 0; k < gridRows; ++k) {
            const int r = d.m_bReversed ? gridRows - 1 - k : k;
            std::fill(morse.begin(), morse.end(), 0u);
            if (!Build_Mors_Func(bin, morse.data(), r, 1)) {
                unread += gridCols;
                continue;
            }
            const int lines = 2 * barHalfBand + 1;
            const float m = barRowGeom[2];
            for (int c = 0; c < gridCols; ++c) {
                BARCODE_CW_ITEM* cell = cellAt(r, c);
                if (!cell)
                    continue;
                const float left = Bar_Cell_End(c, barColLinesSlope[c], s, m);
                const float rightSlope = c + 1 < gridCols ? barColLinesSlope[c + 1] : barColLinesSlope[c];
                const float right = Bar_Cell_End(c + 1, rightSlope, s, m);
                if (right - left >= kMaxCellWidthPx || rowHeight(r) < kMinRowHeightPx) {
                    cell->codeword = -1;
                    cell->candCount = 0;
                    cell->invalid = 1;
                    ++unread;
                    continue;
                }
                const int codeword = d.Read_Codeword(morse.data(), lines, static_cast<int>(std::lround(left)),
                                                     static_cast<int>(std::lround(right)), r, cell);
                const bool indicator = c == 0 || c == gridCols - 1;
                if (codeword >= 0 || indicator) {
                    cell->candCodewords[0] = cell->codeword;
                    cell->candWidths[0] = cell->widths;
                    cell->candConfidences[0] = cell->confidence;
                    cell->candCount = 1;
                    cell->invalid = 0;
                } else {
                    cell->candCount = 0;
                    cell->invalid = 1;
                    ++unread;
                }
            }
            d.Vote_Row_Cluster(r, gridCols, barItems);
        }
        const int check = d.Check_BarCode_Params(barGridRows, barGridCols, 0, barItems);
        if (check != 0) {
            Trace("Collect_BarCode_tSeq return with a problem: %d\n", check);
            return 1000 * check;
        }
    }
    if (!secondPass)
        return unread;

    unread = 0;
    const int rows2 = std::min({barGridRows, barRowCount - 1, barItems.count});
    const int columns2 = std::min(barGridCols, barColCount);
    for (int r = 0; r < rows2; ++r) {
        std::fill(morse.begin(), morse.end(), 0u);
        if (!Build_Mors_Func(bin, morse.data(), r, 1)) {
            unread += columns2;
            continue;
        }
        const int lines = 2 * barHalfBand + 1;
        const float m = barRowGeom[2];
        for (int c = 0; c < columns2; ++c) {
            BARCODE_CW_ITEM* cell = cellAt(r, c);
            if (!cell)
                continue;
            const float left = Bar_Cell_End(c, s, s, m), right = Bar_Cell_End(c + 1, s, s, m);
            if (right - left >= kMaxCellWidthPx || rowHeight(r) < kMinRowHeightPx) {
                ++unread;
                continue;
            }
            if (d.Read_Codeword_Calibrated(morse.data(), lines, static_cast<int>(std::lround(left)),
                                           static_cast<int>(std::lround(right)), r, cell) < 0)
                ++unread;
        }
    }
    return unread;
}
