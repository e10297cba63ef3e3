// A short walk along dark pixels recording positions and directions, the centred band crop of a colour
// image, and the darkness profiles of a date field traced for diagnosis.
#include "QuindleBinarise.h"

#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

// Directions 0 up, 1 up-right, 2 right, 3 down-right, 4 down, 5 down-left, 6 left, 7 up-left.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

} // namespace

// Each entry holds a position and the direction that led to it (startDir for the first), so the
// arrays need room for maxSteps. Coming back to the start does not end the walk; a stopDir outside
// 0 to 7 leaves maxSteps as its only end.
int fnQuindle_SimpleScanCont(CImage& img, int x, int y, int* xs, int* ys, int* dirs, int maxSteps,
                             int startDir, int stopDir) {
    if (img.GetBitCount() != 8 || !hasByteRows(img) || !xs || !ys || !dirs || startDir < 0 || startDir > 7)
        return 0;
    const int W = img.GetWidth(), H = img.GetHeight();
    auto inside = [&](int px, int py) { return px >= 0 && px < W && py >= 0 && py < H; };
    if (!inside(x, y))
        return 0;
    const RowTable<const BYTE> rows(img);
    int dir = startDir;
    int n = 0;
    while (n < maxSteps) {
        // Can hold only on the first pass, when startDir equals stopDir and nothing gets recorded.
        if (dir == stopDir)
            break;
        xs[n] = x, ys[n] = y, dirs[n] = dir;
        ++n;
        // Search from three steps back, turning toward the current direction and past it; with no dark
        // neighbour the search ends where it began.
        const int from = (dir + 5) & 7;
        int found = from;
        for (int k = 0; k < 8; ++k) {
            // Heading right (2), the order is 7, 0, 1, 2, 3, 4, 5, 6: straight back comes last.
            const int d = (from + k) & 7;
            const int nx = x + kDx[d], ny = y + kDy[d];
            if (inside(nx, ny) && rows[ny][nx] < 128) {
                found = d;
                break;
            }
        }
        if (found == stopDir)
            break;
        // Matters for the fallback direction: at a border it turns the walk without moving it, and
        // the same position is recorded again.
        if (inside(x + kDx[found], y + kDy[found])) {
            x += kDx[found];
            y += kDy[found];
        }
        dir = found;
    }
    return n;
}

void fnQuindle_GetMidData(CImage& src, CImage& dst, int band) {
    if (src.GetBitCount() != 24 || dst.GetBitCount() != 8 || !hasByteRows(src) || band < 0 || band > 2)
        return;
    const int sw = src.GetWidth(), sh = src.GetHeight();
    const int dw = dst.GetWidth(), dh = dst.GetHeight();
    // A dst larger in either dimension has no centred crop; it takes the whole of src, all three
    // bands, instead.
    if (dw > sw || dh > sh) {
        dst = src;
        return;
    }
    if (!hasByteRows(dst))
        return;
    const RowTable<const BYTE> in(src);
    const RowTable<BYTE> out(dst);
    // An odd surplus goes to the right and bottom: widths 100 and 61 give x0 = 19, leaving 20
    // columns on the right.
    const int x0 = (sw - dw) / 2, y0 = (sh - dh) / 2;
    for (int y = 0; y < dh; ++y)
        quindle::imaging::extractBand(in[y0 + y] + 3 * x0 + band, 3, out[y], dw);
}

// Only measures and traces; the pixels of img are not changed.
void Clean_California_DOB(CImage& img) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    img.ExportFile(L"\\results\\CalDOB.bmp");
    const int W = img.GetWidth(), H = img.GetHeight();
    const RowTable<const BYTE> rows(img);
    constexpr int kInkRow = 2500; // darkness of a row crossed by ink (about 10 strokes of 250)
    std::vector<int> rowDark(static_cast<size_t>(H), 0);
    for (int y = 0; y < H; ++y) {
        int sum = 0;
        // Samples of 250 and above add nothing. Ten black pixels give exactly 2500, which is not
        // yet an ink row.
        for (int x = 0; x < W; ++x)
            sum += std::max(0, 250 - rows[y][x]);
        rowDark[static_cast<size_t>(y)] = sum;
    }
    auto inkRow = [&](int y) { return y >= 0 && y < H && rowDark[static_cast<size_t>(y)] > kInkRow; };
    int top = H, bottom = H;
    // Three ink rows in succession are required, so a lone dark line is passed over.
    for (int y = 0; y < H / 2; ++y)
        if (inkRow(y) && inkRow(y + 1) && inkRow(y + 2)) {
            top = y;
            break;
        }
    for (int y = H - 1; y > H / 2; --y)
        if (inkRow(y) && inkRow(y - 1) && inkRow(y - 2)) {
            bottom = y;
            break;
        }
    // Rows of the lowest three tenths, without bottom itself: top 20 and bottom 80 give 62 to 79.
    // If neither edge was found, both are H, the range is empty and colDark stays zero.
    const int from = std::max(bottom + (3 * (top - bottom)) / 10, 0);
    const int to = std::min(bottom - 1, H - 1);
    std::vector<int> colDark(static_cast<size_t>(W), 0);
    for (int y = from; y <= to; ++y)
        for (int x = 0; x < W; ++x)
            colDark[static_cast<size_t>(x)] += std::max(0, 250 - rows[y][x]);
    Trace("Yhisto:\n");
    for (int y = 0; y < H; ++y)
        Trace("%3d - %d\n", y, rowDark[static_cast<size_t>(y)]);
    Trace("Xhisto:\n");
    for (int x = 0; x < W; ++x)
        Trace("%4d - %d\n", x, colDark[static_cast<size_t>(x)]);
}
