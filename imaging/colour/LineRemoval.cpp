// Removal of thin printed lines from field areas: a vertical coloured rule crossing a field of a colour
// image is located in the bands of rows just above and below the field and repainted with the colour
// beside it, except where darker ink crosses it; the ink of the rows around a horizontal line of a field's
// mask is counted, and the mask left unchanged.
#include "QuindleColour.h"

#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using quindle::imaging::RowTable;

namespace {

// Bands of rows searched above and below a field, and the reach of the column search around the
// expected line (in pixels).
constexpr int kBandRows = 10;
constexpr int kSearchReach = 20;
// Fewer samples than this in either band is no line.
constexpr int kMinSamples = 6;
// The background is read this many pixels to each side of the line.
constexpr int kBesideOffset = 6;

struct ChannelSums {
    int sum[3] = {0, 0, 0};
};

} // namespace

void Remove_Vertical_Line_Aoi(CImage& img, tagRECT area, int linePos) {
    if (img.GetBitCount() != 24 || img.GetBits() == nullptr)
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    // The sides are widened in 64 bits: an area near the ends of the int range must not wrap round.
    const int left = static_cast<int>(std::clamp<int64_t>(int64_t(area.left) - 2, 0, w));
    const int top = static_cast<int>(std::clamp<int64_t>(int64_t(area.top) - 2, kBandRows, h));
    const int right = static_cast<int>(std::clamp<int64_t>(int64_t(area.right) + 2, -1, w - 1));
    // The bands reach kBandRows rows above top and kBandRows - 1 below bot, so both stay in the image;
    // an image too low for them (or an area without rows or columns) has no line to find.
    const int bot = static_cast<int>(std::clamp<int64_t>(int64_t(area.bottom) + 2, -1, h - 1 - kBandRows));
    if (right <= left || top >= bot)
        return;
    const int n = 3 * (right - left) + 3;
    // The line is searched in the columns linePos - kSearchReach .. linePos + kSearchReach - 1 of the
    // widened area: a position with none of them in the area finds nothing.
    if (linePos <= -kSearchReach || linePos >= n + kSearchReach)
        return;
    std::vector<int> upper(static_cast<size_t>(n), 0), lower(static_cast<size_t>(n), 0);
    const int X = linePos + left;
    const int rowBytes = 3 * w;
    RowTable<BYTE> rows(img);

    // Line samples: a byte below 250 that is a local minimum of its channel and at least 10 below the
    // pixels two and three away on both sides. Offsets whose bytes j - 9 .. j + 9 leave the row are not
    // examined.
    const int j0 = std::max(3 * X - 60, 9), j1 = std::min(3 * X + 60, rowBytes - 10);
    for (int y = top - kBandRows; y <= bot + kBandRows - 1; ++y) {
        if (y > top && y < bot)
            continue;
        const BYTE* row = rows[y];
        for (int j = j0; j <= j1; ++j) {
            const int v = row[j];
            if (v >= 250 || row[j - 3] < v || row[j + 3] < v)
                continue;
            if (row[j - 6] < v + 10 || row[j + 6] < v + 10 || row[j - 9] < v + 10 || row[j + 9] < v + 10)
                continue;
            const int c = j / 3 - left;
            if (c < 0 || c >= n)
                continue;
            if (y <= top)
                ++upper[static_cast<size_t>(c)];
            if (y >= bot)
                ++lower[static_cast<size_t>(c)];
        }
    }

    int upCol = 0, upCount = 0, lowCol = 0, lowCount = 0;
    for (int c = std::max(linePos - kSearchReach, 0); c <= std::min(linePos + kSearchReach - 1, n - 1); ++c) {
        if (upper[static_cast<size_t>(c)] > upCount)
            upCount = upper[static_cast<size_t>(c)], upCol = c;
        if (lower[static_cast<size_t>(c)] > lowCount)
            lowCount = lower[static_cast<size_t>(c)], lowCol = c;
    }
    if (std::abs(upCol - lowCol) > 2 || upCount < kMinSamples || lowCount < kMinSamples)
        return;
    const int L = left + (upCol + lowCol) / 2;
    // The colour beside the line is read 6 pixels to each side; a line nearer the image's edge than that
    // is left alone.
    if (L - kBesideOffset < 0 || L + kBesideOffset > w - 1)
        return;

    // Line colour (the darkest of the three pixels around L, per channel) and background colour (the
    // pixels 6 to each side) in the bands, without the rows top and bottom themselves.
    ChannelSums lineUp, bgUp, lineLow, bgLow;
    int rowsUp = 0, rowsLow = 0;
    for (int y = top - kBandRows; y <= bot + kBandRows - 1; ++y) {
        if (y >= top && y <= bot)
            continue;
        const BYTE* row = rows[y];
        ChannelSums& line = y < top ? lineUp : lineLow;
        ChannelSums& bg = y < top ? bgUp : bgLow;
        for (int c = 0; c < 3; ++c) {
            line.sum[c] += std::min({row[3 * (L - 1) + c], row[3 * L + c], row[3 * (L + 1) + c]});
            bg.sum[c] += row[3 * (L - kBesideOffset) + c] + row[3 * (L + kBesideOffset) + c];
        }
        ++(y < top ? rowsUp : rowsLow);
    }
    int lineColUp[3], bgColUp[3], lineColLow[3], bgColLow[3];
    for (int c = 0; c < 3; ++c) {
        lineColUp[c] = lineUp.sum[c] / rowsUp;
        bgColUp[c] = bgUp.sum[c] / (2 * rowsUp);
        lineColLow[c] = lineLow.sum[c] / rowsLow;
        bgColLow[c] = bgLow.sum[c] / (2 * rowsLow);
    }
    Trace("TopLinePos\t= %d [%3d,%3d,%3d] , BotLinePos = %d [%3d,%3d,%3d]\n", upCol + left, lineColUp[2],
          lineColUp[1], lineColUp[0], lowCol + left, lineColLow[2], lineColLow[1], lineColLow[0]);

    // Repaint the 5-pixel strip of the line, keeping pixels darker than the (upper) line colour by 20 or
    // more in any channel: the text crossing the line.
    const int middle = (top + bot) / 2;
    for (int y = top - 2; y <= bot + 1; ++y) {
        BYTE* row = rows[y];
        const int* bg = y <= middle ? bgColUp : bgColLow;
        for (int x = std::max(L - 2, 0); x <= std::min(L + 2, w - 1); ++x) {
            BYTE* p = row + 3 * x;
            if (p[2] - lineColUp[2] > -20 && p[1] - lineColUp[1] > -20 && p[0] - lineColUp[0] > -20)
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<BYTE>(bg[c]);
        }
    }
}

namespace {

// Ink of a mask is below this value.
constexpr int kInkBelow = 128;
// The rows counted around the given row: row - 16 .. row + 15.
constexpr int kCountAbove = 16, kCountBelow = 15;

} // namespace

void Remove_Horizontal_Line(CImage& mask, int row) {
    if (mask.GetBitCount() != 8 || mask.GetBits() == nullptr || mask.GetWidth() <= 0)
        return;
    const int w = mask.GetWidth(), h = mask.GetHeight();
    // In 64 bits: a row near the ends of the int range must not wrap round into the image.
    const int y0 = static_cast<int>(std::clamp<int64_t>(int64_t(row) - kCountAbove, 0, h));
    const int y1 = static_cast<int>(std::clamp<int64_t>(int64_t(row) + kCountBelow, -1, h - 1));
    const RowTable<BYTE> rows(mask);
    // The ink of the rows around the line is measured; no removal rule goes with the measure, so the mask
    // is left as it is.
    int peakCount = 0;
    for (int y = y0; y <= y1; ++y) {
        const BYTE* p = rows[y];
        int count = 0;
        for (int x = 0; x < w; ++x)
            count += p[x] < kInkBelow;
        peakCount = std::max(peakCount, count);
    }
    (void)peakCount;
}
