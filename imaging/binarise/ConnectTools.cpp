// Gap bridging between stroke ends (three-pixel wedges looked at one, two and three steps ahead in each
// of eight directions) and the bounded removal of small dark groups by limited flood fills.
#include "QuindleBinarise.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cstddef>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

constexpr BYTE kInkLimit = 128;
constexpr BYTE kErased = 250;

// The eight directions down, down-right, right, up-right, up, up-left, left, down-left.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {1, 1, 0, -1, -1, -1, 0, 1};

// The image's pixels top-down in one block of width x height bytes.
std::vector<BYTE> packedCopy(const RowTable<BYTE>& rows, int W, int H) {
    std::vector<BYTE> out(static_cast<size_t>(W) * static_cast<size_t>(H));
    for (int y = 0; y < H; ++y)
        std::copy(rows[y], rows[y] + W, out.data() + static_cast<size_t>(y) * W);
    return out;
}

} // namespace

void ImageConnect(CImage& img) {
    ImageClrDirth(img, 2, 0);
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    if (W < 7 || H < 7)
        return;
    const RowTable<BYTE> rows(img);
    const std::vector<BYTE> copy = packedCopy(rows, W, H);
    // For each direction k the three wedges {D(k-1), Dk, D(k+1)} one, two and three steps out, as offsets
    // in the copy; the frame of 3 keeps all of them inside.
    ptrdiff_t ring[8][3][3];
    for (int k = 0; k < 8; ++k)
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 3; ++j) {
                const int d = (k + 7 + j) & 7;
                const int dx = kDx[d] + r * kDx[k], dy = kDy[d] + r * kDy[k];
                ring[k][r][j] = static_cast<ptrdiff_t>(dy) * W + dx;
            }
    for (int y = 3; y <= H - 4; ++y) {
        const BYTE* c = copy.data() + static_cast<size_t>(y) * W;
        for (int x = 3; x <= W - 4; ++x) {
            if (c[x] >= kInkLimit)
                continue;
            const BYTE* p = c + x;
            for (int k = 0; k < 8; ++k) {
                const ptrdiff_t* r1 = ring[k][0];
                if (p[r1[0]] < kInkLimit || p[r1[1]] < kInkLimit || p[r1[2]] < kInkLimit)
                    continue;
                bool beyond = false;
                for (int r = 1; r < 3 && !beyond; ++r)
                    for (int j = 0; j < 3; ++j)
                        beyond |= p[ring[k][r][j]] < kInkLimit;
                if (beyond)
                    rows[y + kDy[k]][x + kDx[k]] = 0;
            }
        }
    }
}

void ClearDotsLine(CImage& img, int size) {
    if (img.GetBitCount() != 8 || !hasByteRows(img) || size <= 1)
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const RowTable<BYTE> rows(img);
    // Per pixel: whether a fill has taken it.
    constexpr BYTE kFree = 0, kDone = 1;
    std::vector<BYTE> state(static_cast<size_t>(W) * static_cast<size_t>(H), kFree);
    auto at = [&](int x, int y) -> BYTE& { return state[static_cast<size_t>(y) * W + x]; };
    // A fill takes no new pixels from its queue once it holds size of them, and each pixel adds at most
    // eight, so size + 8 entries always suffice; no fill holds more than the image's pixels, so a size
    // beyond them asks for no larger queue.
    struct Pt {
        int x, y;
    };
    const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
    std::vector<Pt> queue(std::min(static_cast<size_t>(size), pixels) + 8);

    // The walk runs over the pixel memory: bottom row first, each row left to right.
    for (int y = H - 1; y >= 0; --y) {
        for (int x = 0; x < W; ++x) {
            if (rows[y][x] >= kInkLimit || at(x, y) != kFree)
                continue;
            size_t head = 0, tail = 0;
            queue[tail++] = {x, y};
            at(x, y) = kDone;
            while (head < tail && tail < static_cast<size_t>(size)) {
                const Pt p = queue[head++];
                for (int dy = -1; dy <= 1; ++dy) {
                    const int yy = p.y + dy;
                    if (yy < 0 || yy >= H)
                        continue;
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = p.x + dx;
                        if ((dx == 0 && dy == 0) || xx < 0 || xx >= W || rows[yy][xx] >= kInkLimit)
                            continue;
                        BYTE& s = at(xx, yy);
                        if (s == kFree) {
                            s = kDone;
                            queue[tail++] = {xx, yy};
                        }
                    }
                }
            }
            // A fill that ran out of pixels is a small group, or the remainder of a large blob that
            // earlier, stopped fills did not reach: either way it goes.
            if (tail < static_cast<size_t>(size))
                for (size_t k = 0; k < tail; ++k)
                    rows[queue[k].y][queue[k].x] = kErased;
            // The rest of this dark run was either filled or belongs to the same group.
            while (x + 1 < W && rows[y][x + 1] < kInkLimit)
                ++x;
        }
    }
}
