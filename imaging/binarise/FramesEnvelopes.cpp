// Reshaping of field and glyph ink: removal of the frame lines around a field's content, growth of the
// regions of one grey value, diagonal widening of dark pixels, and the grow-then-fill expansion of the
// zeros of one byte plane of a 24-bit rectangle.
#include "imaging/binarise/FramesEnvelopes.h"

#include "QuindleBinarise.h"

#include "ImageAccess.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

constexpr int kDark = 128;
constexpr BYTE kErased = 255;
constexpr int kMaxPeaks = 20;

// The frame line chosen from the peaks of one profile against a threshold: with two peaks only the
// greater one may qualify (the first as the near line, the second as the far line); with more, the first
// qualifying peak of the first half and the last of the second half. -1 where there is none.
void frameLines(const int* values, const int* positions, int k, int threshold, int& nearLine, int& farLine) {
    nearLine = farLine = -1;
    if (k == 2) {
        if (values[0] > values[1]) {
            if (values[0] > threshold)
                nearLine = positions[0];
        } else if (values[1] > threshold) {
            farLine = positions[1];
        }
    } else if (k > 2) {
        for (int i = 0; i < k / 2; ++i)
            if (values[i] > threshold) {
                nearLine = positions[i];
                break;
            }
        for (int i = k - 1; i > k / 2; --i)
            if (values[i] > threshold) {
                farLine = positions[i];
                break;
            }
    }
}

} // namespace

namespace quindle::binarise {

int FindProfilePeaks(const int* profile, int n, int* values, int* positions, int maxPeaks) {
    if (!profile || n <= 0 || maxPeaks <= 0)
        return 0;
    int slot = 0;
    for (int i = 0; i < n;) {
        const int v = profile[i];
        bool peak = v > 0;
        for (int d = 1; peak && d <= 7; ++d) {
            const bool near = d <= 3;
            if (i - d >= 0 && (near ? profile[i - d] > v : profile[i - d] >= v))
                peak = false;
            if (i + d < n && (near ? profile[i + d] > v : profile[i + d] >= v))
                peak = false;
        }
        if (!peak) {
            ++i;
            continue;
        }
        values[slot] = v;
        positions[slot] = i;
        if (slot < maxPeaks - 1)
            ++slot;
        i += 4;
    }
    return slot;
}

void ClearDarkRegion(CImage& img, int x, int y) {
    if (!hasByteRows(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    if (x < 0 || x >= w || y < 0 || y >= h)
        return;
    const RowTable<BYTE> rows(img);
    if (rows[y][x] >= kDark)
        return;
    // Each pixel enters the queue once, as it is erased when it enters: w x h positions at most.
    std::vector<int> queue;
    queue.reserve(256);
    rows[y][x] = kErased;
    queue.push_back(y * w + x);
    for (size_t head = 0; head < queue.size(); ++head) {
        const int cx = queue[head] % w, cy = queue[head] / w;
        const int nb[4][2] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
        for (const auto& p : nb) {
            if (p[0] < 0 || p[0] >= w || p[1] < 0 || p[1] >= h || rows[p[1]][p[0]] >= kDark)
                continue;
            rows[p[1]][p[0]] = kErased;
            queue.push_back(p[1] * w + p[0]);
        }
    }
}

} // namespace quindle::binarise

using quindle::binarise::ClearDarkRegion;
using quindle::binarise::FindProfilePeaks;

void fnQuindle_Remove_Frames(CImage& img, int margin) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<int> colCount(static_cast<size_t>(w), 0), rowCount(static_cast<size_t>(h), 0);
    {
        const RowTable<const BYTE> rows(img);
        for (int y = 0; y < h; ++y) {
            const BYTE* __restrict p = rows[y];
            int* __restrict cols = colCount.data();
            int n = 0;
            for (int x = 0; x < w; ++x) {
                const int dark = p[x] < kDark;
                cols[x] += dark;
                n += dark;
            }
            rowCount[static_cast<size_t>(y)] = n;
        }
    }
    int colValues[kMaxPeaks], colPositions[kMaxPeaks], rowValues[kMaxPeaks], rowPositions[kMaxPeaks];
    const int kCols = FindProfilePeaks(colCount.data(), w, colValues, colPositions, kMaxPeaks);
    const int kRows = FindProfilePeaks(rowCount.data(), h, rowValues, rowPositions, kMaxPeaks);

    // The outermost long rows bound the height a frame column must span.
    // The thresholds in 64 bits: a margin near the ends of the int range must not wrap them round.
    const int64_t t = (int64_t(h) - 2 * int64_t(margin)) >> 1;
    int top = h / 2;
    for (int y = 0; y < h / 2; ++y)
        if (rowCount[static_cast<size_t>(y)] >= t) {
            top = y;
            break;
        }
    int bottom = h - 1 > h / 2 ? h / 2 : h - 1;
    for (int y = h - 1; y > h / 2; --y)
        if (rowCount[static_cast<size_t>(y)] >= t) {
            bottom = y;
            break;
        }
    const int colThreshold = ((bottom - top) * 7) >> 3;
    int64_t rowThreshold = ((int64_t(w) - margin) * 3) >> 2;

    int left, right;
    frameLines(colValues, colPositions, kCols, colThreshold, left, right);
    if (left >= 0 && right >= 0 && right - left <= rowThreshold + 10)
        rowThreshold = ((right - left) * 3) >> 2;
    int topRow, bottomRow;
    frameLines(rowValues, rowPositions, kRows,
               static_cast<int>(std::clamp<int64_t>(rowThreshold, INT_MIN, INT_MAX)), topRow, bottomRow);

    const RowTable<BYTE> rows(img);
    for (int y = 0; y < h; ++y) {
        if (left >= 0 && rows[y][left] < kDark)
            ClearDarkRegion(img, left, y);
        if (right >= 0 && rows[y][right] < kDark)
            ClearDarkRegion(img, right, y);
    }
    for (int line : {topRow, bottomRow}) {
        if (line < 0)
            continue;
        for (int x = 0; x < w; ++x)
            if (rows[line][x] < kDark)
                ClearDarkRegion(img, x, line);
    }
}

void fnQuindle_ClearImgEnvalope(CImage& img, int value) {
    if (!hasByteRows(img) || value < 0 || value > 255)
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    if (w < 3 || h < 3)
        return;
    const CImage copy(img);
    const RowTable<const BYTE> src(copy);
    const RowTable<BYTE> dst(img);
    const BYTE v = static_cast<BYTE>(value);
    for (int y = 1; y < h - 1; ++y) {
        const BYTE* __restrict up = src[y - 1];
        const BYTE* __restrict row = src[y];
        const BYTE* __restrict down = src[y + 1];
        BYTE* __restrict out = dst[y];
        for (int x = 1; x < w - 1; ++x) {
            const bool touches = up[x] == v || down[x] == v || row[x - 1] == v || row[x + 1] == v;
            if (row[x] != v && touches)
                out[x] = v;
        }
    }
}

void fnQuindle_WideImg(CImage& img, int r) {
    if (!hasByteRows(img) || r < 0)
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const CImage copy(img);
    const RowTable<const BYTE> src(copy);
    const RowTable<BYTE> dst(img);
    for (int y = r; y < h - r; ++y) {
        const BYTE* row = src[y];
        for (int x = r; x < w - r; ++x) {
            if (row[x] >= kDark)
                continue;
            for (int k = r; k >= -r; --k)
                dst[y - k][x + k] = 0;
        }
    }
}

void fnQuindle_Expand_Timg(RECT rect, CImage& img, int plane, int passes) {
    if (img.GetBitCount() != 24 || !hasByteRows(img) || plane < 0 || plane > 2)
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const int left = std::max<int>(rect.left, 2), top = std::max<int>(rect.top, 2);
    const int right = std::min<int>(rect.right, w - 3), bottom = std::min<int>(rect.bottom, h - 3);
    if (right < left || bottom < top)
        return;
    const RowTable<BYTE> rows(img);
    auto at = [&](int x, int y) -> BYTE& { return rows[y][3 * x + plane]; };
    for (int y : {top, top + 1, bottom, bottom - 1})
        if (y >= top && y <= bottom)
            for (int x = left; x <= right; ++x)
                at(x, y) = 0;

    // One change list per pass (position and new value), grown as needed: a busy plane can change more
    // pixels in one pass than the 4 x (width + height) entries a frame of the rectangle would need.
    struct Change {
        int x, y;
        BYTE value;
    };
    std::vector<Change> changes;
    changes.reserve(static_cast<size_t>(4) * (w + h));
    for (int pass = 0; pass == 0 || pass < passes; ++pass) {
        changes.clear();
        if (pass < 3) {
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    if (at(x, y) != 0 &&
                        (at(x - 1, y) == 0 || at(x + 1, y) == 0 || at(x, y - 1) == 0 || at(x, y + 1) == 0))
                        changes.push_back({x, y, 0});
        } else {
            for (int y = top + 1; y <= bottom - 1; ++y) {
                for (int x = left; x <= right; ++x) {
                    if (at(x, y) != 0 ||
                        !(at(x - 1, y) > 0 || at(x + 1, y) > 0 || at(x, y - 1) > 0 || at(x, y + 1) > 0))
                        continue;
                    BYTE best = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (dx || dy)
                                best = std::max(best, at(x + dx, y + dy));
                    changes.push_back({x, y, best});
                }
            }
        }
        for (const Change& c : changes)
            at(c.x, c.y) = c.value;
        if (changes.empty())
            break;
    }
}
