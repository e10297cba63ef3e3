// Removal of printed marks that are not characters from field images: dotted guide lines (blobs of one
// size on a straight line, with the missing dots erased along rays that reach the background), the
// ticks of comb fields at their periodic cell boundaries, a trailing asterisk, and single dark pixels.
#include "QuindleBinarise.h"

#include "CMat.h"
#include "CVector.h"
#include "EntryGuard.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

constexpr BYTE kInkLimit = 128;
// Erased dots stay below 255, the value at which ClearDotAt stops painting along a ray, so its
// rays can run on over dots that are already erased. Being above 128, they still count as
// background when it tests which rays are open.
constexpr BYTE kDotErased = 253;
constexpr BYTE kMarkErased = 250;
constexpr BYTE kMedianMark = 201;
// Stays below kInkLimit, so a marked dot that ClearDotAt decides to keep is still ink.
constexpr BYTE kMissingDot = 10;

// One small dark blob. The centre x is the mean column; the centre y the mean row plus 1 (the height
// less the mean memory row, as the line fit was tuned on).
struct DOT_BLOB {
    std::vector<int> pixels; // x + y * width, y from the top
    int count = 0;
    float cx = 0.0f, cy = 0.0f;
    // Scratch flag of CollectLineDots, valid for one candidate line and reset at the start of each
    // call.
    int used = 0;
};

// Finds the 4-connected ink blobs of fewer than maxSize pixels. Diagonal contact alone does not
// join two blobs.
std::vector<DOT_BLOB> collectBlobs(const RowTable<BYTE>& rows, int W, int H, int maxSize) {
    std::vector<DOT_BLOB> blobs;
    std::vector<BYTE> visited(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
    std::vector<int> queue;
    // The pixel memory runs from the bottom row up.
    for (int y = H - 1; y >= 0; --y)
        for (int x = 0; x < W; ++x) {
            const int start = y * W + x;
            if (rows[y][x] >= kInkLimit || visited[static_cast<size_t>(start)])
                continue;
            queue.clear();
            queue.push_back(start);
            // Pixels are flagged when queued, not when taken out, so none can enter the queue
            // twice and the queue doubles as the blob's pixel list.
            visited[static_cast<size_t>(start)] = 1;
            // Walked by index because push_back may reallocate the vector while it is being read.
            for (size_t head = 0; head < queue.size(); ++head) {
                const int px = queue[head] % W, py = queue[head] / W;
                const int nx[4] = {px + 1, px - 1, px, px};
                const int ny[4] = {py, py, py - 1, py + 1};
                for (int k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || nx[k] >= W || ny[k] < 0 || ny[k] >= H)
                        continue;
                    const int q = ny[k] * W + nx[k];
                    if (visited[static_cast<size_t>(q)] || rows[ny[k]][nx[k]] >= kInkLimit)
                        continue;
                    visited[static_cast<size_t>(q)] = 1;
                    queue.push_back(q);
                }
            }
            // The size is tested only after the whole blob has been filled. Its pixels are then
            // all visited, so a large character cannot come back later as small fragments.
            if (static_cast<long long>(queue.size()) >= maxSize)
                continue;
            DOT_BLOB b;
            b.pixels = queue;
            b.count = static_cast<int>(queue.size());
            double sx = 0, sy = 0;
            for (int p : queue) {
                sx += p % W;
                sy += p / W;
            }
            b.cx = static_cast<float>(sx / b.count);
            // A single pixel in row 7 gets cy = 8. Code that turns a fitted y back into a row has
            // to take this 1 off again.
            b.cy = static_cast<float>(sy / b.count + 1.0);
            blobs.push_back(std::move(b));
        }
    return blobs;
}

// The blobs of similar size lying within 4 pixels of the line through blobs i and j, the line refitted
// through the outermost two whenever the list grows beyond them.
std::vector<int> CollectLineDots(std::vector<DOT_BLOB>& blobs, int i, int j, float slope) {
    // The blobs are shared by all the candidate pairs, so the marks of the previous pair must go
    // first.
    for (DOT_BLOB& b : blobs)
        b.used = 0;
    std::vector<int> list{i, j};
    blobs[static_cast<size_t>(i)].used = blobs[static_cast<size_t>(j)].used = 1;
    int left = i, right = j;
    float c = blobs[static_cast<size_t>(i)].cy - slope * blobs[static_cast<size_t>(i)].cx;
    long long sum = blobs[static_cast<size_t>(i)].count + blobs[static_cast<size_t>(j)].count;
    int meanSize = static_cast<int>(sum / 2);
    bool changed = true;
    // A blob refused earlier in a pass may fit once the line has moved, so the passes repeat until
    // one leaves both ends in place. This terminates because each blob can join only once.
    while (changed) {
        changed = false;
        for (size_t k = 0; k < blobs.size(); ++k) {
            DOT_BLOB& b = blobs[k];
            // The integer half sets the size tolerance: a mean of 10 admits 6 to 14 pixels, a mean
            // of 2 or 3 only the exact size, and a mean of 1 nothing, so such a list stays at its
            // two seeds. The distance to the line is measured vertically.
            if (b.used || std::abs(b.count - meanSize) >= meanSize / 2 ||
                std::fabs(slope * b.cx + c - b.cy) > 4.0f)
                continue;
            list.push_back(static_cast<int>(k));
            b.used = 1;
            sum += b.count;
            // The mean follows the list, so the size limit for the next blob depends on those
            // already accepted.
            meanSize = static_cast<int>(sum / static_cast<long long>(list.size()));
            bool endMoved = false;
            if (b.cx < blobs[static_cast<size_t>(left)].cx) {
                left = static_cast<int>(k);
                endMoved = true;
            }
            if (b.cx > blobs[static_cast<size_t>(right)].cx) {
                right = static_cast<int>(k);
                endMoved = true;
            }
            if (endMoved) {
                const DOT_BLOB& l = blobs[static_cast<size_t>(left)];
                const DOT_BLOB& r = blobs[static_cast<size_t>(right)];
                // The divisor stays positive: the caller passes i strictly left of j, and the ends
                // only ever move outwards.
                slope = (r.cy - l.cy) / (r.cx - l.cx);
                c = l.cy - slope * l.cx;
                changed = true;
            }
        }
    }
    return list;
}

// Result of FitDotLine; xs and ys run in parallel, one entry per dot. ym belongs to the dot at the
// median x and is not the median of ys.
struct DotLine {
    float spacing = 0.0f, xm = 0.0f, ym = 0.0f, slope = 0.0f;
    std::vector<float> xs, ys; // centres sorted by x
};

// Least-squares slope, the median centre, and the dot spacing as the mean gap of the most common of 20
// gap bins of a tenth of the mean spacing each.
bool FitDotLine(const std::vector<DOT_BLOB>& blobs, const std::vector<int>& list, DotLine& line) {
    const int n = static_cast<int>(list.size());
    // Leaves the line at its defaults, whereas the later failures return with slope, centres and
    // median already filled in.
    if (n < 5)
        return false;
    CVector<float> vx, vy;
    for (int id : list) {
        vx.Add(blobs[static_cast<size_t>(id)].cx);
        vy.Add(blobs[static_cast<size_t>(id)].cy);
    }
    CMat mat;
    float intercept = 0.0f;
    mat.LinearRegression(vx, vy, &line.slope, &intercept, 0);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return vx[a] < vx[b]; });
    line.xs.clear();
    line.ys.clear();
    for (int k : order) {
        line.xs.push_back(vx[k]);
        line.ys.push_back(vy[k]);
    }
    line.xm = line.xs[static_cast<size_t>(n / 2)];
    line.ym = line.ys[static_cast<size_t>(n / 2)];
    // The negated test below also refuses a NaN. Dots that all share one x give G = 0, which would
    // otherwise divide the gaps by zero.
    const float G = (line.xs.back() - line.xs.front()) / static_cast<float>(n);
    if (!(G > 0.0f))
        return false;
    int bins[20] = {};
    float sums[20] = {};
    for (int k = 1; k < n; ++k) {
        const float gap = line.xs[static_cast<size_t>(k)] - line.xs[static_cast<size_t>(k - 1)];
        // Ten dots 20 apart with one missing between them span 200, so G = 20: the normal gaps
        // fall in bin 10, while the gap of 40 comes to bin 20 and is dropped. Gaps of about twice
        // G and more thus stay out of the spacing.
        const int bin = static_cast<int>(gap * 10.0f / G + 0.5f);
        if (bin >= 0 && bin < 20) {
            ++bins[bin];
            sums[bin] += gap;
        }
    }
    // On a tie the first bin wins, which is the smaller gap.
    const int best = static_cast<int>(std::max_element(bins, bins + 20) - bins);
    if (bins[best] == 0)
        return false;
    line.spacing = sums[best] / static_cast<float>(bins[best]);
    return line.spacing > 0.0f;
}

// 30 rays, one every 12 degrees, each the pixel steps (dx, dy) out from a centre while the distance
// stays below R. The rays hold as many steps as R gives.
struct DotRays {
    std::vector<std::vector<std::pair<int, int>>> rays;
};

// Steps of 0.4 pixel are fine enough to follow the ray from pixel to pixel, and samples rounding
// to the same pixel are stored once. For R = 6 the distances run from 1.0 to 5.8, and the ray at 0
// degrees holds the six steps x = 1 to 6.
DotRays BuildDotRays(int R) {
    DotRays t;
    t.rays.resize(30);
    const double kPi = 3.14159265358979323846;
    for (int d = 0; d < 30; ++d) {
        const double a = d * 12.0 * kPi / 180.0;
        int px = 0, py = 0;
        for (int s = 0;; ++s) {
            const double dist = 1.0 + 0.4 * s;
            if (!(dist < R))
                break;
            const int rx = static_cast<int>(std::lround(std::cos(a) * dist));
            const int ry = static_cast<int>(std::lround(std::sin(a) * dist));
            if (rx != px || ry != py)
                t.rays[static_cast<size_t>(d)].push_back({rx, ry});
            px = rx, py = ry;
        }
    }
    return t;
}

// A missing dot marked 10 at (x, y): when a run of at least 16 neighbouring rays reaches the background
// (a pixel above 128, or the image edge) within R steps, the pixels along those rays become 253 up to a
// pixel of 255, and the centre 250. A dot enclosed by a character keeps its pixels.
void ClearDotAt(const RowTable<BYTE>& rows, int W, int H, int x, int y, int R, const DotRays& table) {
    // The caller marks only ink, so a position that is already light ends here.
    if (rows[y][x] != kMissingDot)
        return;
    auto inside = [&](int px, int py) { return px >= 0 && px < W && py >= 0 && py < H; };
    bool open[30];
    for (int d = 0; d < 30; ++d) {
        open[d] = false;
        const auto& ray = table.rays[static_cast<size_t>(d)];
        // A ray may hold fewer than R steps because repeated pixels were dropped, so its own
        // length limits the walk too.
        const int steps = std::min<int>(R, static_cast<int>(ray.size()));
        for (int s = 0; s < steps; ++s) {
            const int px = x + ray[static_cast<size_t>(s)].first, py = y + ray[static_cast<size_t>(s)].second;
            if (!inside(px, py) || rows[py][px] > 128) {
                open[d] = true;
                break;
            }
        }
    }
    int bestStart = 0, bestLen = 0;
    for (int start = 0; start < 30; ++start) {
        int len = 0;
        // The run wraps from ray 29 to ray 0, and the cap at 30 ends the loop when all the rays
        // are open.
        while (len < 30 && open[(start + len) % 30])
            ++len;
        if (len > bestLen) {
            bestLen = len;
            bestStart = start;
        }
    }
    // Sixteen rays span a half turn. If two opposite rays, d and d + 15, are both closed, no run
    // can exceed 14, so a stroke passing straight through the dot protects it.
    if (bestLen < 16)
        return;
    for (int k = 0; k < bestLen; ++k) {
        const auto& ray = table.rays[static_cast<size_t>((bestStart + k) % 30)];
        const int steps = std::min<int>(R, static_cast<int>(ray.size()));
        for (int s = 0; s < steps; ++s) {
            const int px = x + ray[static_cast<size_t>(s)].first, py = y + ray[static_cast<size_t>(s)].second;
            // Only an exact 255 ends the painting, so the grey rim of a dot is wiped as well.
            // Lighter pixels short of 255 do not stop it, and ink behind them within the ray's
            // reach is painted too.
            if (!inside(px, py) || rows[py][px] == 255)
                break;
            rows[py][px] = kDotErased;
        }
    }
    rows[y][x] = kMarkErased;
}

// Tries pairs of blobs as the seed of a line and keeps the longest list, erases its dots, then
// looks in the gaps between them for dots that were not collected, such as those merged with a
// character into a larger blob.
void clearLinearDots(CImage& img, int maxSize) {
    const int W = img.GetWidth(), H = img.GetHeight();
    const RowTable<BYTE> rows(img);
    std::vector<DOT_BLOB> blobs = collectBlobs(rows, W, H, maxSize);
    const int n = static_cast<int>(blobs.size());
    // Ends the pair search early, as each pair costs whole passes over the blobs: with 40 blobs, a
    // line of 31 is accepted at once.
    const int enough = (3 * n) / 4;
    // Squared distance, compared without a root. Seeds must lie more than a quarter of the width
    // apart, since the slope between close blobs is dominated by rounding of their centres.
    const float minDist = static_cast<float>(W / 4) * static_cast<float>(W / 4);
    const float maxSlope = std::tan(10.0f * 3.14159265f / 180.0f);
    std::vector<int> best;
    for (int i = 0; i < n && static_cast<int>(best.size()) <= enough; ++i) {
        for (int j = 0; j < n && static_cast<int>(best.size()) <= enough; ++j) {
            const DOT_BLOB& a = blobs[static_cast<size_t>(i)];
            const DOT_BLOB& b = blobs[static_cast<size_t>(j)];
            // Taking only pairs with a on the left tries each pair once and gives CollectLineDots
            // its ends in the order it needs. Equal x passes here and is refused by the dx test
            // below.
            if (j == i || a.cx > b.cx || b.count >= 3 * a.count || a.count >= 3 * b.count)
                continue;
            const float dx = b.cx - a.cx, dy = b.cy - a.cy;
            if (!(dx * dx + dy * dy > minDist) || !(dx > 0.0f) || !(std::fabs(dy / dx) < maxSlope))
                continue;
            std::vector<int> line = CollectLineDots(blobs, i, j, dy / dx);
            // Of several lines of equal length the first one found stays.
            if (line.size() >= 10 && line.size() > best.size())
                best = std::move(line);
        }
    }
    if (best.empty())
        return;
    DotLine fit;
    const bool fitted = FitDotLine(blobs, best, fit);
    // The intercept is chosen so that the line runs through the median dot; the one from the
    // regression is not used.
    const float b = fit.ym - fit.slope * fit.xm;

    long long pixels = 0;
    for (int id : best) {
        const DOT_BLOB& blob = blobs[static_cast<size_t>(id)];
        pixels += blob.count;
        for (int p : blob.pixels)
            rows[p / W][p % W] = kDotErased;
    }
    // Radius of a circle with the mean dot area. Dots of 13 pixels give about 2.03, hence R = 7
    // below, which lets the rays reach a few pixels past the rim of the dot.
    const double radius =
        std::sqrt(static_cast<double>(pixels) / static_cast<double>(best.size()) / 3.14159265358979);
    Trace(L"dostAvRadius = %6.1f\n", radius);
    const int R = static_cast<int>(radius + 5.5);
    const DotRays table = BuildDotRays(R);
    // The collected dots are erased even without a fit; only the search for missing ones needs the
    // spacing.
    if (!fitted)
        return;

    // The row takes off the 1 contained in the centre y and rounds: ym = 8 gives 7.5 and so row 7.
    const int mx = static_cast<int>(fit.xm + 0.5f), my = static_cast<int>(fit.ym - 0.5f);
    if (mx >= 0 && mx < W && my >= 0 && my < H)
        rows[my][mx] = kMedianMark;

    for (size_t k = 1; k < fit.xs.size(); ++k) {
        const float x0 = fit.xs[k - 1], x1 = fit.xs[k];
        // Number of spacings in the gap. From 100 to 160 with a spacing of 20, m is 3 and the
        // positions 120 and 140 are examined; neighbouring dots give 1 and nothing between them.
        // The minimum of 1 keeps the division below valid when two dots share an x.
        const int m = std::max(static_cast<int>((x1 - x0) / fit.spacing + 0.5f), 1);
        const float step = (x1 - x0) / static_cast<float>(m);
        for (int s = 1; s < m; ++s) {
            const float x = x0 + static_cast<float>(s) * step;
            const int px = static_cast<int>(x + 0.5f);
            int py = static_cast<int>(fit.slope * x + b - 0.5f);
            if (py >= H)
                py = H - 2;
            if (py < 0)
                py = 2;
            // Still needed after the row was moved inside, because an image of one or two rows has
            // no row 2 or H - 2.
            if (px < 0 || px >= W || py < 0 || py >= H)
                continue;
            if (rows[py][px] < kInkLimit)
                rows[py][px] = kMissingDot;
            // Runs directly after each mark, so later positions already see the pixels erased
            // here.
            ClearDotAt(rows, W, H, px, py, R, table);
        }
    }
}

} // namespace

void ClearLinearDots(CImage& img, int maxSize) {
    // Blobs must be smaller than maxSize, so a limit of 1 or less could never collect one.
    if (img.GetBitCount() != 8 || !hasByteRows(img) || maxSize <= 1)
        return;
    QUINDLE_GUARDED_ENTRY_VOID("ClearLinearDots", [&] { clearLinearDots(img, maxSize); });
}

// Learns the cell pitch from the columns holding ink in the upper two thirds, then wipes the lower
// third around each multiple of that pitch. Columns with ink above are left alone, which spares
// the lower parts of characters.
void fnQuindle_ClearBotLine(CImage& img) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const RowTable<BYTE> rows(img);
    // One entry per column: 250 while it is free of ink, 0 once any examined row has some.
    std::vector<BYTE> profile(static_cast<size_t>(W), 250);
    for (int y = 4; y < (2 * H) / 3; ++y)
        for (int x = 0; x < W; ++x)
            if (rows[y][x] < kInkLimit)
                profile[static_cast<size_t>(x)] = 0;
    CVector<float> gaps;
    // Starts of ink and starts of space are tracked apart, so each distance runs between edges of
    // the same kind and the stroke width does not enter it. -1 means no edge yet.
    int lastInk = -1, lastSpace = -1;
    for (int x = 1; x < W; ++x) {
        const BYTE prev = profile[static_cast<size_t>(x - 1)], cur = profile[static_cast<size_t>(x)];
        if (prev == 250 && cur == 0) {
            if (lastInk >= 0)
                gaps.Add(static_cast<float>(x - lastInk));
            lastInk = x;
        } else if (prev == 0 && cur == 250) {
            if (lastSpace >= 0)
                gaps.Add(static_cast<float>(x - lastSpace));
            lastSpace = x;
        }
    }
    if (gaps.count == 0)
        return;
    CMat mat;
    int kept = 0;
    const float pitch = mat.ConsensusMeanRelative(gaps, 0.05f, &kept);
    // A pitch that is not positive would keep the loop over u from advancing.
    if (!(pitch > 0.0f))
        return;
    const float phase = mat.FindPeriodPhase(profile.data(), W, pitch);
    // A pitch of 42 gives 8, so up to 15 columns are wiped, from c - 7 to c + 7.
    const int half = static_cast<int>(pitch * 0.2f);
    for (int y = (2 * H) / 3; y < H; ++y) {
        BYTE* p = rows[y];
        for (float u = phase; u < static_cast<float>(W); u += pitch) {
            const int c = static_cast<int>(u + 0.5f);
            for (int i = 0; i < half; ++i) {
                const int x = c - i;
                // Both walks begin at c itself, so a boundary lying under ink wipes nothing on
                // either side. c can also equal W when u rounds up at the right edge.
                if (x < 0 || x >= W || profile[static_cast<size_t>(x)] == 0)
                    break;
                p[x] = kMarkErased;
            }
            for (int i = 0; i < half; ++i) {
                const int x = c + i;
                if (x >= W || profile[static_cast<size_t>(x)] == 0)
                    break;
                p[x] = kMarkErased;
            }
        }
    }
}

// Scans the columns from the right for the first dark block at least 6 columns wide, bounded on
// its left by a nearly empty column.
void fnQuindle_RemoveAsterix(CImage& img) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const RowTable<BYTE> rows(img);
    std::vector<int> black(static_cast<size_t>(W), 0);
    // Only pixels of exactly 0 count; grey edge pixels do not.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            black[static_cast<size_t>(x)] += rows[y][x] == 0;
    int right = -1, left = -1;
    for (int x = W - 1; x >= 0; --x) {
        const int n = black[static_cast<size_t>(x)];
        if (right < 0) {
            // Four black pixels are needed to open a block but only two to continue it, so a thin
            // column inside the mark does not split it.
            if (n >= 4)
                right = x;
        } else if (n < 2) {
            // With right = 100, a gap at column 95 discards the block as too narrow, while one at
            // column 94 accepts it.
            if (right - x < 6) {
                right = -1; // too narrow for a mark: look further left
                continue;
            }
            left = x;
            break;
        }
    }
    if (right < 0)
        return;
    // left is still -1 when the block reaches the image edge without a gap; it then begins at
    // column 0.
    left = std::max(left, 0);
    for (int y = 0; y < H; ++y)
        std::fill(rows[y] + left, rows[y] + right, kMarkErased);
}

// Replaces each pixel that is strictly darker than all eight neighbours. No fixed dark level is
// involved, two adjacent pixels of equal value protect each other, and the outermost rows and
// columns are never changed.
void fnQuindle_RemoveBlackDots(CImage& img) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const RowTable<BYTE> rows(img);
    for (int y = 1; y < H - 1; ++y) {
        const BYTE* up = rows[y - 1];
        BYTE* p = rows[y];
        const BYTE* down = rows[y + 1];
        for (int x = 1; x < W - 1; ++x) {
            const BYTE v = p[x];
            if (up[x - 1] > v && up[x] > v && up[x + 1] > v && p[x - 1] > v && p[x + 1] > v &&
                down[x - 1] > v && down[x] > v && down[x + 1] > v)
                p[x] = static_cast<BYTE>((up[x] + p[x - 1] + down[x] + p[x + 1]) / 4);
        }
    }
}
