// Diagnostic drawing of the PDF417 state of the contour store: the chains of bar spots, the symbol's
// edges, row boundaries and column lines, and the module boundaries of every codeword cell.
#include "CContours.h"
#include "barcodes/BarcodeReadersInternal.h"

#include "CImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr UINT16 kChainHead = 10;
constexpr UINT16 kShortChain = 7;
constexpr int kMaxChainSpots = 300;

int roundPx(float v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

void CContours::Draw_HLines(int buf, CImage& img, int colour) {
    if (!validBuf(buf) || !pSpots[buf])
        return;
    SPOT_INFO* const spots = pSpots[buf];
    const int n = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    std::vector<float> xs, ys;
    xs.reserve(kMaxChainSpots);
    ys.reserve(kMaxChainSpots);
    for (int i = 0; i < n; ++i) {
        if (spots[i].Kind != kChainHead)
            continue;
        xs.clear();
        ys.clear();
        int rightmost = spots[i].Right;
        for (int k = i; k >= 0 && k < n && static_cast<int>(xs.size()) < kMaxChainSpots;
             k = spots[k].NextInChain) {
            xs.push_back(spots[k].CenterX);
            ys.push_back(spots[k].CenterY);
            rightmost = std::max(rightmost, static_cast<int>(spots[k].Right));
        }
        if (xs.size() <= 4) {
            spots[i].Kind = kShortChain;
            continue;
        }
        float slope = 0, offset = 0;
        FindBestLine_LinarRegration(xs.data(), ys.data(), static_cast<int>(xs.size()), slope, offset);
        const int x0 = spots[i].Left;
        img.Line(x0, roundPx(slope * x0 + offset), rightmost, roundPx(slope * rightmost + offset), colour);
    }
}

void CContours::Draw_BarCode_HVlines(int /*buf*/, CImage& img) {
    if (barAreaCount <= 0)
        return;
    const int left = barSymbolRect[0], right = barSymbolRect[1];
    const int top = barSymbolRect[2], bottom = barSymbolRect[3];
    img.Line(left, roundPx(barTopSlope * left + barTopIntercept), right,
             roundPx(barTopSlope * right + barTopIntercept), 251);
    img.Line(left, roundPx(barBotSlope * left + barBotIntercept + 1.5f), right,
             roundPx(barBotSlope * right + barBotIntercept + 1.5f), 251);
    const float slope = (barTopSlope + barBotSlope) / 2;
    for (int r = 0; r < std::min(barRowCount, 100); ++r)
        img.Line(left, roundPx(slope * left + barRowLines[r]), right, roundPx(slope * right + barRowLines[r]),
                 250);
    // Column line c runs through barColLinesX[c] at the rectangle's top and moves barColLinesSlope[c]
    // pixels left per pixel down (as Bar_Cell_End takes it).
    const int y0 = top - 10, y1 = bottom + 10;
    for (int c = 0; c < std::min(barColCount + 1, 50); ++c) {
        const float x = barColLinesX[c], s = barColLinesSlope[c];
        img.Line(roundPx(x - s * (y0 - top)), y0, roundPx(x - s * (y1 - top)), y1, 252);
    }
}

void CContours::Draw_BarCode_MorsFunc(CImage& img) {
    const float s = (barTopSlope + barBotSlope) / 2;
    CImage none;
    for (int r = 0; r < barGridRows; ++r) {
        if (!Build_Mors_Func(none, nullptr, r, 0))
            continue;
        const float m = barRowGeom[2];
        for (int c = 0; c < std::min(barGridCols, barColCount); ++c) {
            const float left = Bar_Cell_End(c, barColLinesSlope[c], s, m);
            const float right = Bar_Cell_End(c + 1, barColLinesSlope[std::min(c + 1, 49)], s, m);
            const float module = (right - left) / 17;
            for (int k = 1; k < 17; ++k) {
                const float x = left + module * k;
                const int y = roundPx(s * x + m);
                img.Line(roundPx(x), y - 1, roundPx(x), y + 1, 255);
            }
        }
    }
}

void Draw_BarCode_Graphics(CImage& img) {
    if (img.GetBitCount() != 8)
        return;
    static constexpr COLORREF kPalette[6] = {0xF0C000, 0xF00080, 0x0020F0, 0x20F020, 0xAFAF00, 0x00AFAF};
    for (int i = 0; i < 6; ++i)
        img.SetPaletteColor(250 + i, kPalette[i]);
    mainContours.Draw_HLines(0, img, 253);
    mainContours.Draw_BarCode_HVlines(0, img);
    mainContours.Draw_BarCode_MorsFunc(img);
}
