// The row and column grid of a PDF417 symbol in the contour store: row boundaries cut from a skew-
// corrected projection of the horizontal edge steps (with missed boundaries put back at histogram
// peaks), and column boundaries stepped one codeword width at a time along the vertical-step projection.
#include "CContours.h"

#include "CSafeArray.h"
#include "barcodes/CBarcode2D.h"
#include "barcodes/CPdf417.h"
#include "contours/ChainCodeSteps.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMaxRowLines = 100;
constexpr int kMaxColumns = 50;
constexpr BYTE kStepLeft = kCodeLeft, kStepRight = kCodeRight, kStepUp = kCodeUp, kStepDown = kCodeDown;

bool valleyAt(const int* h, int i) {
    return h[i] <= h[i - 1] && h[i] <= h[i + 1] && h[i] < h[i - 2] && h[i] < h[i + 2];
}
bool peakAt(const int* h, int i) {
    return h[i] >= h[i - 1] && h[i] >= h[i + 1] && h[i] > h[i - 2] && h[i] > h[i + 2];
}

// The area's data edges are measured across the middle of the symbol (the scan lines of the bar-spot
// chain, the mean guard row of the locator) while the column lines are placed where they cross the
// rectangle's top: the edge moves by the mean row slope times the half height. Without the move a
// symbol whose rows fall to the right starts its walk up to half a module inside the start guard, whose
// last bar edge then wins the first window.
float atRectTop(const CContours& store, float x) {
    const float s = (store.barTopSlope + store.barBotSlope) / 2;
    return x + s * static_cast<float>(store.barSymbolRect[3] - store.barSymbolRect[2]) / 2;
}

} // namespace

void CContours::Smooth_Vector(int* values, int count) {
    // In place, left to right, as the row-peak smoothing of the locator.
    for (int i = 1; i + 1 < count; ++i)
        values[i] = (values[i - 1] + values[i] + values[i + 1]) / 3;
}

void CContours::Find_Hlines_From_yHisto(CSafeArray<int>& histo, int first, int last, int expectedRows) {
    barRowCount = 0;
    const int n = histo.count;
    const int from = std::max(first - 2, 0), to = std::min(last + 2, n - 1);
    if (to <= from)
        return;
    const int* h = histo.data;
    const float s = (barTopSlope + barBotSlope) / 2;
    const float offsetAtRight = static_cast<float>(barSymbolRect[1]) * s;
    const int height = std::max(1, barSymbolRect[3] - barSymbolRect[2]);
    long long total = 0;
    for (int i = from; i <= to; ++i)
        total += h[i];
    const long long threshold = total / height;
    const float rowHeight = expectedRows > 0 ? static_cast<float>(last - first + 4) / expectedRows : 0;

    int count = 0;
    for (int i = from; i <= to && count < kMaxRowLines;) {
        if (h[i] <= threshold) {
            ++i;
            continue;
        }
        int end = i;
        long long runSum = 0;
        while (end <= to && h[end] > threshold)
            runSum += h[end++];
        const double half = runSum / 2.0;
        long long cumulative = 0;
        float at = static_cast<float>(i);
        for (int k = i; k < end; ++k) {
            cumulative += h[k];
            if (cumulative >= half) {
                at = static_cast<float>(k - (cumulative - half) / h[k]);
                break;
            }
        }
        const float candidate = at - offsetAtRight;
        bool accept = true;
        if (count > 0) {
            const float gap = candidate - barRowLines[count - 1];
            if (expectedRows > 0)
                accept = gap + 4 > rowHeight;
            else if (count >= 4)
                accept =
                    gap >= 0.5f * (barRowLines[count - 1] - barRowLines[0]) / static_cast<float>(count - 1);
        }
        barRowLines[count] = candidate;
        if (accept)
            ++count;
        i = end;
    }
    if (count >= kMaxRowLines)
        count = 0;
    barRowCount = count;
    if (count < 2)
        return;

    // Boundaries missed between two far neighbours come back at the histogram peak between them.
    const float g = (barRowLines[count - 1] - barRowLines[0]) / static_cast<float>(count - 1);
    for (int k = 0; k + 1 < barRowCount; ++k) {
        const float a = barRowLines[k], b = barRowLines[k + 1];
        if (b - a <= 1.8f * g)
            continue;
        // Valleys and peaks compare the bins two away: keep the search two bins inside the histogram.
        const int lo = std::max(static_cast<int>(a + offsetAtRight) + 1, 2);
        const int hi = std::min(static_cast<int>(b + offsetAtRight), n - 3);
        int valley = -1, peak = -1;
        for (int i = lo; i <= hi && peak < 0; ++i) {
            if (valley < 0) {
                if (valleyAt(h, i))
                    valley = i;
            } else if (peakAt(h, i)) {
                for (int j = i + 1; j <= hi; ++j)
                    if (valleyAt(h, j)) {
                        peak = i;
                        break;
                    }
                if (peak < 0)
                    break;
            }
        }
        if (peak < 0)
            continue;
        const float line = std::round(static_cast<float>(peak) - offsetAtRight);
        if (line - a <= 0.35f * g || b - line <= 0.35f * g)
            continue;
        if (barRowCount + 1 >= kMaxRowLines) {
            barRowCount = 0;
            return;
        }
        std::move_backward(barRowLines + k + 1, barRowLines + barRowCount, barRowLines + barRowCount + 1);
        barRowLines[k + 1] = line;
        ++barRowCount;
    }
}

float CContours::Bar_Codeword_Width() const {
    float w = barAreaCwWidth[0];
    if (std::fabs(w) < 1) {
        Trace("Bad Width - %f\n", static_cast<double>(w));
        w = 1;
    }
    return w;
}

void CContours::Find_Vlines_From_xHisto(CSafeArray<int>& histo, int /*first*/, int /*last*/) {
    const float W = Bar_Codeword_Width();
    const float left = atRectTop(*this, barAreaDataLeft[0]), right = atRectTop(*this, barAreaDataRight[0]);
    const int columns = static_cast<int>(std::lround((right - left) / W));
    barColCount = columns;
    if (columns >= kMaxColumns || columns < 0)
        return;
    const float slope = (barTopSlope + barBotSlope) / 2;
    const int window = static_cast<int>(std::lround(W)) / 8;
    const int step = static_cast<int>(std::lround(W));
    int x = static_cast<int>(left);
    int stored = 0;
    bool stoppedAtEnd = false;
    for (int b = 0; b <= columns; ++b) {
        int best = -1;
        for (int i = std::max(x - window, 0); i < x + window && i < histo.count; ++i)
            if (best < 0 || histo.data[i] > histo.data[best])
                best = i;
        if (best >= 0)
            x = best;
        if (static_cast<float>(x) > right + 10) {
            stoppedAtEnd = true;
            break;
        }
        barColLinesX[stored] = static_cast<float>(x);
        barColLinesSlope[stored] = slope;
        ++stored;
        x += step;
    }
    barColCount = stoppedAtEnd ? stored - 1 : columns;
}

void CContours::Find_Vlines_From_xHisto_New(CSafeArray<int>& histo, int /*first*/, int /*last*/,
                                            CImage& vectors) {
    const float W = Bar_Codeword_Width();
    const float left = atRectTop(*this, barAreaDataLeft[0]), right = atRectTop(*this, barAreaDataRight[0]);
    const int columns = static_cast<int>(std::lround((right - left) / W));
    barColCount = columns;
    if (columns >= kMaxColumns || columns < 0 || vectors.GetBitCount() != 8)
        return;
    const int top = std::max(barSymbolRect[2], 0),
              bottom = std::min(barSymbolRect[3], vectors.GetHeight() - 1);
    const int bandRows = bottom - top;
    if (bandRows <= 0)
        return;
    const float sMean = (barTopSlope + barBotSlope) / 2;
    const int window = static_cast<int>(std::lround(W)) / 8;
    const int w = std::min(histo.count, vectors.GetWidth());
    int x = static_cast<int>(left);
    for (int b = 0; b <= columns; ++b) {
        int bestX = x, bestCount = -1;
        float bestSlope = sMean;
        for (int k = -5; k <= 5; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(bandRows) + sMean;
            const int lo = std::max(x - window, 0), hi = std::min(x + window, w - 1);
            if (hi < lo)
                break;
            std::fill(histo.data + lo, histo.data + hi + 1, 0);
            for (int r = 0; r < bandRows; ++r) {
                const BYTE* row = vectors.GetPtrXY(0, top + r);
                // A column line of slope t runs x = X - t y (CContours::Bar_Cell_End), the rows
                // running at +t: it moves left by t per row down.
                const int dx = -static_cast<int>(std::lround(static_cast<float>(r) * t));
                for (int i = lo; i <= hi; ++i) {
                    const int xx = i + dx;
                    if (xx >= 0 && xx < vectors.GetWidth() && (row[xx] == kStepUp || row[xx] == kStepDown))
                        ++histo.data[i];
                }
            }
            for (int i = lo; i <= hi; ++i)
                if (histo.data[i] > bestCount) {
                    bestCount = histo.data[i];
                    bestX = i;
                    bestSlope = t;
                }
        }
        barColLinesX[b] = static_cast<float>(bestX);
        barColLinesSlope[b] = bestSlope;
        x = bestX + static_cast<int>(std::lround(W));
    }
}

void CContours::FindBar_LinesRows_New(int /*buf*/, CImage& vectors, CImage& img) {
    const int w = vectors.GetWidth(), h = vectors.GetHeight();
    if (w <= 0 || h <= 0 || vectors.GetBitCount() != 8)
        return;
    CSafeArray<int> colHisto, rowHisto;
    try {
        colHisto.init(w + 10);
        rowHisto.init(h + 10);
    } catch (...) {
        Trace("FindBar_LinesRows_New: failed to allocate memory");
        return;
    }
    colHisto.Set(0);
    rowHisto.Set(0);
    const float s = (barTopSlope + barBotSlope) / 2;
    const int left = barSymbolRect[0], right = barSymbolRect[1];
    // The locator's bottom is the last row that showed both guards: the symbol's bottom edge lies on the
    // rows just below it, and a level symbol would lose its last row boundary without them.
    const int top = std::max(barSymbolRect[2], 0), bottom = std::min(barSymbolRect[3] + 2, h);
    const float W = barAreaCwWidth[0];
    const int xFrom = std::max(static_cast<int>(std::lround(left + 0.875f * W)), 0);
    const int xTo = std::min(static_cast<int>(std::lround(right - 0.875f * W)), w - 1);
    for (int y = top; y < bottom; ++y) {
        const BYTE* row = vectors.GetPtrXY(0, y);
        for (int x = xFrom; x <= xTo; ++x) {
            const BYTE v = row[x];
            if (v == kStepLeft || v == kStepRight) {
                const int yy = static_cast<int>(std::lround(right * s + (y - x * s)));
                if (yy >= 0 && yy < rowHisto.count)
                    ++rowHisto.data[yy];
            } else if (v == kStepUp || v == kStepDown) {
                const int xx = static_cast<int>(std::lround(x + (y - top) * s));
                if (xx >= 0 && xx < colHisto.count)
                    ++colHisto.data[xx];
            }
        }
    }
    Grid_From_Histograms(colHisto, rowHisto, w, h, img, &vectors, true);
}

void CContours::FindBar_LinesRows(int buf, int width, int height, CImage& vectors, CImage& img) {
    if (!validBuf(buf) || !pSpots[buf] || width <= 0 || height <= 0)
        return;
    CSafeArray<int> colHisto, rowHisto;
    colHisto.init(width + 10);
    rowHisto.init(height + 10);
    colHisto.Set(0);
    rowHisto.Set(0);
    const float s = (barTopSlope + barBotSlope) / 2;
    const int left = barSymbolRect[0], right = barSymbolRect[1], top = barSymbolRect[2],
              bottom = barSymbolRect[3];
    const int minHeight = static_cast<int>(0.4f * ((bottom - top) - std::fabs((right - left) * s)));
    const auto& steps = quindle::contours::kSteps;
    for (int k = 0; k < nSpots[buf]; ++k) {
        const SPOT_INFO& sp = pSpots[buf][k];
        if (!(sp.Left < right && sp.Right > left && sp.Top < bottom && sp.Bottom > top) || !sp.pPath)
            continue;
        if (sp.Top < top && sp.Bottom > bottom && (sp.Left < left || sp.Right > right))
            continue;
        const bool tall = sp.Bottom - sp.Top >= minHeight;
        int x = sp.StartX, y = sp.StartY;
        for (UINT32 i = 0; i < sp.PathLen; ++i) {
            const BYTE code = sp.pPath[i];
            if (i >= 3) {
                const BYTE a = sp.pPath[i - 2], b = sp.pPath[i - 1];
                const int major = (code == b || code == a) ? code : (a == b ? a : -1);
                if (major == kStepLeft || major == kStepRight) {
                    const int yy = static_cast<int>(std::lround(right * s + (y - x * s)));
                    if (yy >= 0 && yy < height)
                        ++rowHisto.data[yy];
                } else if ((major == kStepUp || major == kStepDown) && tall && y > top && y < bottom) {
                    const int xx = static_cast<int>(std::lround((y - top) * s + x));
                    if (xx >= 0 && xx < width)
                        ++colHisto.data[xx];
                }
            }
            if (steps.isStep[code]) {
                x += steps.dx[code];
                y += steps.dy[code];
            }
        }
    }
    Grid_From_Histograms(colHisto, rowHisto, width, height, img, &vectors, false);
}

void CContours::Grid_From_Histograms(CSafeArray<int>& colHisto, CSafeArray<int>& rowHisto, int w, int h,
                                     CImage& img, CImage* vectors, bool slantedColumns) {
    const int left = barSymbolRect[0], right = barSymbolRect[1];
    const int xRef = std::min(right, w - 5);
    const int rowFirst = std::max(static_cast<int>(barTopSlope * xRef + barTopIntercept) - 5, 3);
    const int rowLast = std::min(static_cast<int>(barBotSlope * xRef + barBotIntercept) + 5, h - 5);
    const int colFirst = std::max(left, 3), colLast = std::min(right, w - 5);
    const auto smoothRange = [](CSafeArray<int>& histo, int first, int last) {
        const int from = std::max(first - 2, 0), to = std::min(last + 1, histo.count - 1);
        if (to > from)
            Smooth_Vector(histo.data + from, to - from + 1);
    };
    smoothRange(rowHisto, rowFirst, rowLast);
    smoothRange(colHisto, colFirst, colLast);

    // The row count the row indicators vote for, from the scan-line detector over the rectangle.
    int expectedRows = 0;
    if (img.GetBitCount() == 8 && vectors && img.GetWidth() == w && img.GetHeight() == h) {
        CBarcode2D detector(w, 2000);
        detector.m_bCompact = g_Pdf417.m_bCompact;
        const float s = (barTopSlope + barBotSlope) / 2;
        if (detector.EstimateStructure(&img, vectors, this, std::max(left - 5, 0),
                                       std::max(barSymbolRect[2] - 5, 0), std::min(right + 5, w - 1),
                                       std::min(barSymbolRect[3] + 5, h - 1), s))
            expectedRows = std::max(detector.GetRowsNumber(), 0);
    }
    Find_Hlines_From_yHisto(rowHisto, rowFirst, rowLast, expectedRows);
    if (vectors && slantedColumns)
        Find_Vlines_From_xHisto_New(colHisto, colFirst, colLast, *vectors);
    else
        Find_Vlines_From_xHisto(colHisto, colFirst, colLast);
    barGridRows = std::max(barRowCount - 1, 0);
    barGridCols = barColCount;
}
