// Flood fills of 8-bit images: with a stop value that blocks steps within a reach, inside a spot's
// box, around the contours of linked spots, and the rebuilding of filled glyph shapes from the closed
// chains of the contour store by alternating fills of glyph bodies and holes.
#include "QuindleBinarise.h"

#include "CContours.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "ImageAccess.h"
#include "Trace.h"
#include "contours/ChainCodeSteps.h"
#include "contours/ContourPaint.h"

#include <algorithm>
#include <cstddef>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

// The four fill steps left, down, right, up.
constexpr int kStepX[4] = {-1, 0, 1, 0};
constexpr int kStepY[4] = {0, 1, 0, -1};

// A negative coordinate becomes a huge unsigned number, so one comparison per axis checks both
// ends.
bool inside(int x, int y, int W, int H) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(W) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(H);
}

} // namespace

// Fills four-connected from the seed, whose old value is not checked. Row counts from the bottom:
// in an image 100 high, row 0 is y = 99. A negative reach turns the stop test off, and then just
// pixels already holding the fill value hold the fill back.
void FillImage(CImage& img, int x, int row, int fill, int stop, int reach) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    // A row outside the image (however far off) puts the seed outside it: nothing to fill.
    if (row < 0 || row >= H)
        return;
    const int y = H - 1 - row;
    if (!inside(x, y, W, H))
        return;
    // The look-ahead ends at the image edge anyway; the cap keeps reach + 1 in range.
    reach = std::min(reach, std::max(W, H));
    const RowTable<BYTE> rows(img);
    const BYTE fillValue = static_cast<BYTE>(fill), stopValue = static_cast<BYTE>(stop);
    // Every queued pixel holds the fill value and is never queued again: width x height entries.
    std::vector<int> queue;
    queue.reserve(static_cast<size_t>(W) * static_cast<size_t>(H) / 4 + 16);
    rows[y][x] = fillValue;
    queue.push_back(y * W + x);
    for (size_t head = 0; head < queue.size(); ++head) {
        const int px = queue[head] % W, py = queue[head] / W;
        for (int d = 0; d < 4; ++d) {
            if (reach >= 0) {
                bool blocked = false;
                // Looks ahead in the step direction alone, starting with the target pixel itself.
                // With reach 2 and a stop pixel at x = 10, the fill steps from 6 to 7, but from 7
                // it sees 8, 9, 10 and goes no further that way.
                for (int k = 1; k <= reach + 1; ++k) {
                    const int bx = px + k * kStepX[d], by = py + k * kStepY[d];
                    if (!inside(bx, by, W, H))
                        break;
                    if (rows[by][bx] == stopValue) {
                        blocked = true;
                        break;
                    }
                }
                if (blocked)
                    continue;
            }
            const int qx = px + kStepX[d], qy = py + kStepY[d];
            if (!inside(qx, qy, W, H) || rows[qy][qx] == fillValue)
                continue;
            rows[qy][qx] = fillValue;
            queue.push_back(qy * W + qx);
        }
    }
}

// Fills the pixels darker than the fill level that connect to the spot's start within its box, and
// returns their number including the start. Without inPlace the work is done on a copy, so the
// caller gets the count and img stays as it was.
int FillSpotArea(CImage& img, SPOT_INFO* spot, int fill, int* queue, bool inPlace) {
    if (img.GetBitCount() != 8 || !hasByteRows(img) || !spot)
        return 0;
    const int W = img.GetWidth(), H = img.GetHeight();
    const int sx = spot->StartX, sy = spot->StartY;
    const int left = std::max<int>(spot->Left, 0), right = std::min<int>(spot->Right, W - 1);
    const int top = std::max<int>(spot->Top, 0), bottom = std::min<int>(spot->Bottom, H - 1);
    if (!inside(sx, sy, W, H) || left > right || top > bottom)
        return 0;
    CImage work;
    if (!inPlace)
        work = img;
    CImage& target = inPlace ? img : work;
    const RowTable<BYTE> rows(target);
    std::vector<int> own;
    if (!queue) {
        // The start need only lie inside the image. If it is outside the box it is queued on top
        // of the box pixels, hence the extra entry: a 10 x 5 box needs 51. A queue passed in by
        // the caller must hold as many.
        own.resize(static_cast<size_t>(right - left + 1) * static_cast<size_t>(bottom - top + 1) + 1);
        queue = own.data();
    }
    // A written pixel must no longer compare below the level, as that is what marks it visited.
    // Unclamped, 300 would be stored as 44, stay below 300 and be queued again and again.
    const int fillLevel = std::clamp(fill, 0, 255);
    const BYTE fillValue = static_cast<BYTE>(fillLevel);
    size_t head = 0, tail = 0;
    rows[sy][sx] = fillValue;
    queue[tail++] = sy * W + sx;
    while (head < tail) {
        const int px = queue[head] % W, py = queue[head] / W;
        ++head;
        for (int d = 0; d < 4; ++d) {
            const int qx = px + kStepX[d], qy = py + kStepY[d];
            if (qx < left || qx > right || qy < top || qy > bottom || rows[qy][qx] >= fillLevel)
                continue;
            rows[qy][qx] = fillValue;
            queue[tail++] = qy * W + qx;
        }
    }
    return static_cast<int>(tail);
}

// Tries to fill the area along a chain of linked contours and keeps the result only if enough of
// the surroundings show the border value. It returns the chain's length in points, not a pixel
// count, and 0 when nothing was kept. The queue needs room for each matching pixel, at most width
// x height.
int FillSpotArea2(CImage& img, SPOT_INFO* spots, int first, int match, int fill, int border, xyOff* queue) {
    if (img.GetBitCount() != 8 || !hasByteRows(img) || !spots || !queue || first < 0 || match == fill)
        return 0;
    const int W = img.GetWidth(), H = img.GetHeight();
    const int span = img.GetSpan();
    const RowTable<BYTE> rows(img);
    const BYTE matchValue = static_cast<BYTE>(match), fillValue = static_cast<BYTE>(fill);
    const BYTE borderValue = static_cast<BYTE>(border);
    // Values that differ as ints can be the same byte, such as 256 and 0; filled pixels would then
    // match again and the fill would not end.
    if (matchValue == fillValue)
        return 0;
    size_t tail = 0;
    long long borderCount = 0;
    auto look = [&](int cx, int cy) {
        for (int d = 0; d < 4; ++d) {
            const int qx = cx + kStepX[d], qy = cy + kStepY[d];
            if (!inside(qx, qy, W, H))
                continue;
            BYTE& v = rows[qy][qx];
            if (v == matchValue) {
                v = fillValue;
                // Coordinates are stored in 16 bits, which limits the image sides. The third value
                // counts rows from the bottom: with height 100 and span 64, pixel (5, 98) gives 1
                // x 64 + 5 = 69.
                queue[tail++] = {static_cast<UINT16>(qx), static_cast<UINT16>(qy), (H - 1 - qy) * span + qx};
            } else if (v == borderValue) {
                ++borderCount;
            }
        }
    };
    const auto& steps = quindle::contours::kSteps;
    long long length = 0;
    // The first spot's Level bounds the walk along EndLink, so a chain that closes on itself still
    // ends.
    const int visits = spots[first].Level;
    int cur = first;
    for (int n = 0; n < visits && cur >= 0; ++n) {
        const SPOT_INFO& s = spots[cur];
        length += static_cast<long long>(s.PathLen) + 1;
        int cx = s.StartX, cy = s.StartY;
        look(cx, cy);
        for (UINT32 i = 0; s.pPath && i < s.PathLen; ++i) {
            const BYTE code = s.pPath[i];
            // Codes that are no steps leave the position alone, yet they are part of the length
            // compared below.
            if (!steps.isStep[code])
                continue;
            cx += steps.dx[code];
            cy += steps.dy[code];
            look(cx, cy);
        }
        cur = s.EndLink;
    }
    // A border pixel counts each time a contour point touches it. A chain of 41 points needs 20
    // such contacts; with enough, the seeds queued along the contour spread through the remaining
    // matching pixels.
    if (borderCount >= length / 2) {
        for (size_t head = 0; head < tail; ++head) {
            const int px = queue[head].x, py = queue[head].y;
            for (int d = 0; d < 4; ++d) {
                const int qx = px + kStepX[d], qy = py + kStepY[d];
                if (!inside(qx, qy, W, H) || rows[qy][qx] != matchValue)
                    continue;
                rows[qy][qx] = fillValue;
                queue[tail++] = {static_cast<UINT16>(qx), static_cast<UINT16>(qy), (H - 1 - qy) * span + qx};
            }
        }
        return static_cast<int>(length);
    }
    // So far the queue holds exactly the pixels changed along the contour, so this restores the
    // image for a later attempt with another border.
    for (size_t k = 0; k < tail; ++k)
        rows[queue[k].y][queue[k].x] = matchValue;
    return 0;
}

void ImageFillCountorsBlobs(CImage& img, int buffer) {
    static CStopWatch watch;
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    QUINDLE_GUARDED_ENTRY_VOID("ImageFillCountorsBlobs", [&] {
        watch.Start();
        constexpr BYTE kContour = 247, kOutside = 249;
        // The incoming pixels are discarded. Zero then means not yet filled, the value
        // FillSpotArea2 is told to match below.
        img.Set(0);
        mainContours.Draw_Selected_Contours(buffer, 13, 1, img, kContour, kContour);
        // Floods the outside from the bottom left corner up to the contours, giving round 0 its
        // border value.
        FillImage(img, 0, 0, kOutside, kContour, 0);
        int count = 0;
        if (quindle::contours::spotCount(mainContours, buffer, count)) {
            SPOT_INFO* spots = mainContours.pSpots[buffer];
            std::vector<xyOff> queue(static_cast<size_t>(img.GetWidth()) *
                                     static_cast<size_t>(img.GetHeight()));
            std::vector<BYTE> filled(static_cast<size_t>(count), 0);
            // Glyph bodies lie against the outside, holes against bodies, islands in holes against holes:
            // each round fills what touches the previous round's fill.
            for (int round = 0; round < 10; ++round) {
                // For a ring-shaped glyph, round 0 fills the body with 50 because its outer
                // contour touches 249. The inner contour finds too little outside and fails; in
                // round 1 it touches 50, and the hole becomes 200.
                const int fill = round % 2 == 0 ? 50 : 200;
                const int border = round == 0 ? kOutside : (round % 2 == 0 ? 200 : 50);
                bool failed = false;
                for (int s = 0; s < count; ++s) {
                    if (filled[static_cast<size_t>(s)] || (spots[s].Flags & 0x81u) != 0x81u)
                        continue;
                    if (FillSpotArea2(img, spots, s, 0, fill, border, queue.data()) != 0)
                        filled[static_cast<size_t>(s)] = 1;
                    else
                        failed = true;
                }
                // A chain that never finds its border keeps the loop going until the tenth round.
                if (!failed)
                    break;
            }
        }
        const RowTable<BYTE> rows(img);
        for (int y = 0; y < img.GetHeight(); ++y) {
            BYTE* p = rows[y];
            // Bodies become 0 and holes take the outside value, while contour pixels keep 247.
            // Areas no round could fill are still 0 and end up like bodies.
            for (int x = 0; x < img.GetWidth(); ++x)
                p[x] = p[x] == 50 ? 0 : p[x] == 200 ? kOutside : p[x];
        }
        Trace("Fill Time = %8.3f\n", watch.ElapsedMicro() / 1000.0);
    });
}
