// Operations on the line store and on lines the text itself implies: chains cut at stored vertical
// lines, thin vertical rules painted out of an image, column lines beside aligned chain ends, and the
// horizontal runs of a line-segmentation buffer.
#include "CContours.h"

#include "state/OneBandSwitch.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A rule is painted out only where it is darker than both pixels three columns away by this much.
constexpr int kMinRuleContrast = 11;
// Half the width of the repainted window; lines nearer the left or right border than kRuleBorder are
// left so that the window stays inside the row.
constexpr int kRuleHalfWidth = 3;
constexpr int kRuleBorder = 4;

// Column lines: grid cells of 16 x 16 pixels, at most 128 rows and 256 columns of cells.
constexpr int kCellShift = 4;
constexpr int kMaxGridRows = 128;
constexpr int kMaxGridCols = 256;
// Points of one column line that are kept; further points still extend the search.
constexpr int kMaxLinePoints = 128;
// Two chain ends belong to one column when their box heights or their character heights differ by no
// more than this ratio.
constexpr float kMinSizeRatio = 0.7f;
// Column lines are entered this far beside the chain ends (left of left ends, right of right ends).
constexpr int kColumnLineOffset = 10;

// Horizontal runs: pieces whose centre rows differ by more than this are not on one line.
constexpr double kRunRowTolerance = 3.0;
// Pieces further apart than kMaxRunGap end a run; kMaxRunSearch bounds the neighbour search.
constexpr int kMaxRunGap = 100;
constexpr int kMaxRunSearch = 200;
constexpr int kMinRunPieces = 5;

// Repaints the seven pixels around column c of one row as a ramp from the left to the right pixel when
// the middle one is darker than both by kMinRuleContrast or more. c - 3 .. c + 3 lie inside the row.
inline void paintRuleOut(BYTE* row, int c) {
    const int p = row[c - kRuleHalfWidth], v = row[c], r = row[c + kRuleHalfWidth];
    if (p - v < kMinRuleContrast || r - v < kMinRuleContrast)
        return;
    // 8.8 fixed point; the division truncates toward zero, so the ramp never passes r.
    const int d = ((r - p) * 256) / (2 * kRuleHalfWidth);
    BYTE* out = row + c - kRuleHalfWidth;
    for (int k = 0; k <= 2 * kRuleHalfWidth; ++k)
        out[k] = static_cast<BYTE>((p * 256 + k * d) >> 8);
}

float sizeRatio(int a, int b) {
    const int hi = std::max(a, b);
    return hi > 0 ? static_cast<float>(std::min(a, b)) / static_cast<float>(hi) : 1.0f;
}

// A run length kept in a spot's GradAv, read back as a count; values no run can have count nothing.
int storedRunLength(float v) {
    return v >= 0.0f && v < 1.0e7f ? static_cast<int>(v) : 0;
}

} // namespace

void CContours::CleanVlines(CImage& img, int minLen) {
    if (img.GetBitCount() != 8 || img.GetWidth() <= 0 || img.GetHeight() <= 0 || !img.GetBits())
        return;
    const int width = img.GetWidth(), height = img.GetHeight();
    const int lastBuf = g_bProcessOneBandOnly ? 0 : 2;
    for (int b = 0; b <= lastBuf; ++b) {
        const int n = std::clamp(nVLines[b], 0, kMaxVLines);
        for (int k = 0; k < n; ++k) {
            const VLINE_INFO& v = vLines[b][k];
            if (v.Kind != kVLineVertical)
                continue;
            const bool down = v.Y0 <= v.Y1;
            const int xt = down ? v.X0 : v.X1, yt = down ? v.Y0 : v.Y1;
            const int xb = down ? v.X1 : v.X0, yb = down ? v.Y1 : v.Y0;
            if (xt < kRuleBorder || xt >= width - kRuleBorder || xb < kRuleBorder ||
                xb >= width - kRuleBorder)
                continue;
            const int64_t lineRows = static_cast<int64_t>(yb) - yt;
            if (lineRows < minLen || lineRows == 0)
                continue;
            // Lines may reach past the top or bottom of the image (lines given by coordinates are not
            // clipped): only the rows inside it are walked, x continuing as from the line's top end.
            const int64_t yFrom = std::max<int64_t>(yt, 0);
            const int64_t yTo = std::min<int64_t>(static_cast<int64_t>(yb) - 1, height - 1);
            if (yFrom > yTo)
                continue;
            // 16.16 fixed point from the middle of the top pixel. Between the ends x stays within the
            // columns of the two ends, so the window c - 3 .. c + 3 never leaves the row.
            const int64_t step = (static_cast<int64_t>(xb - xt) * 65536) / lineRows;
            int64_t x = static_cast<int64_t>(xt) * 65536 + 32768 + step * (yFrom - yt);
            for (int64_t y = yFrom; y <= yTo; ++y, x += step)
                paintRuleOut(img.GetPtrXY(0, static_cast<int>(y)), static_cast<int>(x >> 16));
        }
    }
}

void CContours::Separate_ChainsVLines(bool /*unused*/) {
    std::vector<int> list1, list2;
    for (int b = 0; b < 3; ++b) {
        if (!pChains[b] || !pSpots[b])
            continue;
        // nChains grows while the pass runs: the right parts cut off are examined when it reaches them.
        for (int c = std::max(firstChain[b], 0); c < nChains[b] && c <= maxChainIdx[b]; ++c) {
            if (pChains[b][c].Stat != kChainValid)
                continue;
            const CHAIN_INFO& whole = pChains[b][c];
            RECT box{whole.Left, whole.Top, whole.Right, whole.Bottom};
            const int minLen = ((whole.Bottom - whole.Top) * 3) / 2;
            int xCross = -1, yCross = -1;
            // A horizontal line gives xCross -1 and ends the cutting.
            while (CheckHVlinesCrossing(box, xCross, yCross, minLen) && xCross >= 1) {
                // Checked before the division: the division relinks the spots, and with no record for
                // the right part those spots would drop out of every chain while c kept its old box.
                if (nChains[b] >= maxChainIdx[b])
                    break;
                const size_t room = static_cast<size_t>(std::max<int>(pChains[b][c].nChars, 0)) + 1;
                list1.assign(room, -1);
                list2.assign(room, -1);
                const RECT r1{box.left, box.top, xCross - 5, box.bottom};
                const RECT r2{xCross + 5, box.top, box.right, box.bottom};
                int count1 = 0, count2 = 0;
                Split_Chain_2_Fields(b, c, r1, r2, list1.data(), list2.data(), count1, count2);
                if (count1 < 1 || count2 < 1)
                    break;
                const int k = nChains[b];
                pChains[b][k] = pChains[b][c];
                pChains[b][k].FirstSpot = static_cast<INT16>(list2[0]);
                pChains[b][c].FirstSpot = static_cast<INT16>(list1[0]);
                nChains[b] = k + 1;
                if (bRegisterByCenter) {
                    Calc_Chain_Parameters_New(b, list1[0], c, 4, 0.0f, 0);
                    Calc_Chain_Parameters_New(b, list2[0], k, 4, 0.0f, 0);
                } else {
                    Calc_Chain_Parameters(b, list1[0], c, false, 0.0f);
                    Calc_Chain_Parameters(b, list2[0], k, true, 0.0f);
                }
                box.left = pChains[b][c].Left;
                box.right = pChains[b][c].Right;
            }
        }
    }
}

void CContours::AddImaginaryVlines(int bufN, int height, int width) {
    vlGridRows = std::clamp(height >> kCellShift, 0, kMaxGridRows);
    vlGridCols = std::clamp(width >> kCellShift, 0, kMaxGridCols);
    if (!validBuf(bufN) || !pChains[bufN] || vlGridRows == 0 || vlGridCols == 0)
        return;
    const int gridRows = vlGridRows, cols = vlGridCols;
    const size_t cellCount = static_cast<size_t>(gridRows) * static_cast<size_t>(cols);
    // Zero-filled: every cell starts with a count of 0.
    std::vector<VLINE_POINT> leftGrid(cellCount * kVLineCellPoints), rightGrid(cellCount * kVLineCellPoints);

    auto put = [&](std::vector<VLINE_POINT>& grid, int r, int q, VLINE_POINT pt) {
        if (r < 0 || r >= gridRows || q < 0 || q >= cols)
            return;
        VLINE_POINT* cell = grid.data() + (static_cast<size_t>(r) * cols + q) * kVLineCellPoints;
        const int n = cell[0].n;
        if (n >= kVLineCellPoints)
            return;
        pt.n = 0;
        cell[n] = pt;
        cell[0].n = static_cast<UINT16>(n + 1);
    };

    const int last = std::min(nChains[bufN], maxChainIdx[bufN] + 1);
    for (int c = std::max(firstChain[bufN], 0); c < last; ++c) {
        const CHAIN_INFO& ch = pChains[bufN][c];
        if (ch.Stat != kChainValid)
            continue;
        const int mid = (ch.Top + ch.Bottom) >> 1;
        const int r = mid >> kCellShift;
        VLINE_POINT pt{};
        pt.y = static_cast<UINT16>(mid);
        pt.h = static_cast<UINT16>(ch.Bottom - ch.Top + 1);
        pt.avH = static_cast<UINT16>(ch.avBotY - ch.avTopY + 1);
        pt.line = -1;
        pt.x = static_cast<UINT16>(ch.Left);
        put(leftGrid, r, ch.Left >> kCellShift, pt);
        pt.x = static_cast<UINT16>(ch.Right);
        put(rightGrid, r, ch.Right >> kCellShift, pt);
    }

    int lines = 0;
    for (int r = 0; r < gridRows; ++r) {
        for (int q = 0; q < cols; ++q) {
            const size_t at = (static_cast<size_t>(r) * cols + q) * kVLineCellPoints;
            for (int side = 0; side < 2; ++side) {
                std::vector<VLINE_POINT>& grid = side == 0 ? leftGrid : rightGrid;
                const int xOffset = side == 0 ? -kColumnLineOffset : kColumnLineOffset;
                VLINE_POINT* cell = grid.data() + at;
                const int n = cell[0].n;
                for (int i = 0; i < n; ++i)
                    if (cell[i].line == -1 && LocateVline(bufN, xOffset, grid.data(), &cell[i], lines, r, q))
                        ++lines;
            }
        }
    }
}

bool CContours::LocateVline(int bufN, int xOffset, VLINE_POINT* grid, VLINE_POINT* start, int lineNo, int row,
                            int column) {
    if (!start)
        return false;
    start->line = static_cast<INT16>(lineNo);
    if (!grid || row < 0 || row >= vlGridRows)
        return false;
    const int gridRows = std::min(vlGridRows, kMaxGridRows), cols = std::min(vlGridCols, kMaxGridCols);
    const float sx = start->x, sy = start->y;

    VLINE_POINT* taken[kMaxLinePoints];
    int nTaken = 0;
    int lastY = start->y, lastH = start->h, lastAvH = start->avH;
    bool ended = false;
    for (int r = row; r < gridRows && !ended; ++r) {
        for (int q = column - 1; q <= column + 1 && !ended; ++q) {
            if (q < 0 || q >= cols)
                continue;
            VLINE_POINT* cell = grid + (static_cast<size_t>(r) * cols + q) * kVLineCellPoints;
            const int n = std::min<int>(cell[0].n, kVLineCellPoints);
            for (int i = 0; i < n; ++i) {
                VLINE_POINT& p = cell[i];
                if (p.line >= 0 || (p.x == start->x && p.y == start->y))
                    continue;
                // The column runs across the text at the text slope; the tolerance grows by a pixel every
                // 16 rows.
                const float dy = static_cast<float>(p.y) - sy;
                const float lo = sx + std::trunc(-dy * m_AvSlope - dy / 16.0f - 2.5f);
                const float hi = sx + std::trunc(-dy * m_AvSlope + dy / 16.0f + 2.5f);
                const float px = p.x;
                if (px < lo || px > hi)
                    continue;
                if (sizeRatio(lastH, p.h) < kMinSizeRatio && sizeRatio(lastAvH, p.avH) < kMinSizeRatio)
                    continue;
                const int m = (lastH + p.h) >> 1;
                if (p.y - m - lastY >= (3 * m) >> 1) {
                    ended = true;
                    break;
                }
                if (nTaken < kMaxLinePoints)
                    taken[nTaken++] = &p;
                lastY = p.y, lastH = p.h, lastAvH = p.avH;
            }
        }
    }
    if (nTaken < 1)
        return false;

    Trace(L"vLine St At: %4d,%4d [H=%d]\n", static_cast<int>(start->x), static_cast<int>(start->y),
          static_cast<int>(start->h));
    int topX = start->x, topY = start->y - start->h;
    int botX = start->x, botY = start->y + start->h;
    for (int i = 0; i < nTaken; ++i) {
        VLINE_POINT& p = *taken[i];
        Trace(L"vLine Next: %4d,%4d [H=%d]\n", static_cast<int>(p.x), static_cast<int>(p.y),
              static_cast<int>(p.h));
        p.line = static_cast<INT16>(lineNo);
        if (p.y - p.h < topY)
            topY = p.y - p.h, topX = p.x;
        if (p.y + p.h > botY)
            botY = p.y + p.h, botX = p.x;
    }
    Add_V_line(bufN, topX + xOffset, topY, botX + xOffset, botY);
    return true;
}

void CContours::Locate_HLines_Chains(int bufN) {
    nHLineChains = 0;
    if (!validBuf(bufN) || !pSpots[bufN])
        return;
    const int n = std::min(nSpots[bufN], maxSpotIdx[bufN] + 1);
    if (n <= 0)
        return;
    SPOT_INFO* const s = pSpots[bufN];

    // The neighbour of a piece is searched in index order, skipping the spots that end above its band
    // and stopping at the first that begins below it. The running maximum of Top gives that stop by a
    // binary search (for spot boxes, Top <= Bottom); blocks of kBlock spots that all end above the band
    // are passed over whole, so a buffer of thousands of pieces is not read spot by spot at every step.
    // (A running maximum of Bottom would not do: the inside of the image frame, a tall spot stored
    // first, would keep it at the bottom of the image.)
    constexpr int kBlockShift = 5, kBlock = 1 << kBlockShift;
    std::vector<int> maxTop(static_cast<size_t>(n)),
        blockBottom(static_cast<size_t>((n + kBlock - 1) >> kBlockShift));
    int mt = 0;
    for (int j = 0; j < n; ++j) {
        mt = std::max<int>(mt, s[j].Top);
        maxTop[static_cast<size_t>(j)] = mt;
        int& bb = blockBottom[static_cast<size_t>(j >> kBlockShift)];
        bb = (j & (kBlock - 1)) ? std::max<int>(bb, s[j].Bottom) : s[j].Bottom;
    }
    // reached[j] == i: spot j is already part of the walk that starts at i.
    std::vector<int> reached(static_cast<size_t>(n), -1);
    auto inBuffer = [n](int j) { return j >= 0 && j < n; };

    for (int i = 0; i < n; ++i) {
        if (s[i].Kind != kSpotHLinePiece || s[i].PrevInChain != -1)
            continue;
        reached[static_cast<size_t>(i)] = i;
        int count = 1;
        int cur = i;
        for (;;) {
            const double lo = s[cur].CenterY - kRunRowTolerance, hi = s[cur].CenterY + kRunRowTolerance;
            const int to = static_cast<int>(
                std::partition_point(maxTop.begin(), maxTop.end(), [hi](int v) { return v <= hi; }) -
                maxTop.begin());
            const int curRight = s[cur].Right;
            int best = -1, bestGap = kMaxRunSearch;
            for (int j = 0; j < to; ++j) {
                if ((j & (kBlock - 1)) == 0 && blockBottom[static_cast<size_t>(j >> kBlockShift)] < lo) {
                    j += kBlock - 1;
                    continue;
                }
                const SPOT_INFO& c = s[j];
                if (c.Bottom < lo || c.Left < curRight ||
                    (c.Kind != kSpotHLinePiece && c.Kind != kSpotHLineRun) ||
                    reached[static_cast<size_t>(j)] == i)
                    continue;
                const int gap = c.Left - curRight;
                if (gap < bestGap)
                    bestGap = gap, best = j;
            }
            if (best < 0 || bestGap > kMaxRunGap)
                break;

            SPOT_INFO& next = s[best];
            const int p = next.PrevInChain;
            if (p != -1) {
                // The piece already continues another run: it changes runs when its row lies nearer this
                // one. Otherwise this run ends without a link to it, so that no piece is reached from two
                // runs while linked back to only one of them.
                if (inBuffer(p) &&
                    std::fabs(next.CenterY - s[p].CenterY) > std::fabs(next.CenterY - s[cur].CenterY)) {
                    s[cur].NextInChain = static_cast<INT16>(best);
                    s[p].NextInChain = -1;
                    next.PrevInChain = static_cast<INT16>(cur);
                    for (int k = best; inBuffer(k) && reached[static_cast<size_t>(k)] != i;
                         k = s[k].NextInChain) {
                        reached[static_cast<size_t>(k)] = i;
                        ++count;
                    }
                }
                break;
            }
            s[cur].NextInChain = static_cast<INT16>(best);
            next.PrevInChain = static_cast<INT16>(cur);
            if (next.NextInChain != -1) {
                // The head of an earlier run: that run joins this one with its length.
                if (next.Kind == kSpotHLineRun) {
                    next.Kind = kSpotHLinePiece;
                    --nHLineChains;
                }
                count += storedRunLength(next.GradAv);
                break;
            }
            ++count;
            reached[static_cast<size_t>(best)] = i;
            cur = best;
        }
        if (count >= kMinRunPieces) {
            s[i].Kind = kSpotHLineRun;
            ++nHLineChains;
        }
        s[i].GradAv = static_cast<float>(count);
    }
}
