// Levels the glyphs of a wavy text line: each glyph is moved up or down so that the glyphs of the usual
// heights share one top and one bottom.
#include "QuindleDocuments.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// All four edges are inclusive, so a single pixel has left equal to right, and bottom - top is the
// height less one.
struct GlyphBox {
    int left, top, right, bottom;
};

// The boxes of the connected black (0) runs, row by row from the top, merged while their column ranges
// overlap or touch, sorted by their centre column.
std::vector<GlyphBox> findGlyphBoxes(const CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<GlyphBox> boxes;
    for (int y = 0; y < h; ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < w;) {
            if (row[x] != 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && row[x] == 0)
                ++x;
            const int end = x - 1;
            bool joined = false;
            // A box already extended on this row has its bottom at y and no longer matches, so the
            // second leg of an arch starts a box of its own. A run that bridges two boxes joins
            // only the first. The merge by columns below unites both cases.
            for (GlyphBox& b : boxes)
                if (b.bottom == y - 1 && b.left <= end && start <= b.right) {
                    b.left = std::min(b.left, start);
                    b.right = std::max(b.right, end);
                    b.bottom = y;
                    joined = true;
                    break;
                }
            if (!joined)
                boxes.push_back({start, y, end, y});
        }
    }
    // A merged box is wider and may now reach one that was passed over earlier, so passes repeat
    // until nothing changes. Columns 3..7 and 8..12 merge, while 3..7 and 9..12 stay apart. The
    // boxes left share no column.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                GlyphBox& a = boxes[i];
                const GlyphBox& b = boxes[j];
                if (a.left <= b.right + 1 && b.left <= a.right + 1) {
                    a = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                         std::max(a.bottom, b.bottom)};
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    changed = true;
                    --j;
                }
            }
    }
    auto key = [](const GlyphBox& b) { return (b.left + b.right) & ~1; };
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < boxes.size(); ++i)
            if (key(boxes[i]) > key(boxes[i + 1])) {
                std::swap(boxes[i], boxes[i + 1]);
                swapped = true;
            }
    }
    return boxes;
}

int nearest(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

// Works in place on an 8-bit image with ink at 0. It finds the usual glyph heights from a
// histogram, averages the position of the glyphs of those heights and redraws each box shifted
// towards it. The image stays untouched when it has another depth, no ink or no clear usual
// height.
void fnQuindle_CentarlizeNonLinearLines(CImage& img8, int debug) {
    if (img8.GetBitCount() != 8 || img8.GetWidth() < 1 || img8.GetHeight() < 1)
        return;
    const int h = img8.GetHeight();
    std::vector<GlyphBox> boxes = findGlyphBoxes(img8);
    if (boxes.empty())
        return;
    // Indexed by bottom - top, which is at most h - 1.
    std::vector<int> counts(static_cast<size_t>(h), 0);
    for (const GlyphBox& b : boxes)
        ++counts[static_cast<size_t>(b.bottom - b.top)];
    if (debug)
        for (int c : counts)
            Trace("%d\n", c);
    auto count = [&](int k) { return k >= 0 && k < h ? counts[static_cast<size_t>(k)] : 0; };
    const int needed = nearest(0.12 * static_cast<double>(boxes.size()));
    int smallest = -1, largest = -1;
    // A usual height is a local peak of at least two glyphs, with no larger count within two bins
    // and a lower one among the two bins on either side. Of three equal bins only the middle
    // passes; a flat run of four or more gives no peak.
    for (int k = 0; k < h; ++k) {
        const int peak = counts[static_cast<size_t>(k)];
        if (peak <= 1)
            continue;
        bool larger = false;
        for (int d = -2; d <= 2; ++d)
            larger = larger || (d != 0 && count(k + d) > peak);
        if (larger || !(count(k - 1) < peak || count(k - 2) < peak) ||
            !(count(k + 1) < peak || count(k + 2) < peak))
            continue;
        // The hill around a peak of 20 takes in neighbouring bins while they hold more than 2 and
        // at most 20. Its sum must reach 12 % of the boxes, 5 for 44 boxes.
        const int floor = nearest(0.1 * peak);
        int hill = peak;
        for (int j = k - 1; j >= 0 && count(j) <= peak && count(j) > floor; --j)
            hill += count(j);
        for (int j = k + 1; j < h && count(j) <= peak && count(j) > floor; ++j)
            hill += count(j);
        if (hill < needed)
            continue;
        if (smallest < 0)
            smallest = k;
        largest = k;
    }
    if (smallest < 0)
        return;
    // Peaks at 20 and 30 accept 18 to 33, including the heights between them.
    const int lo = nearest(0.9 * smallest), hi = nearest(1.1 * largest);
    auto inRange = [&](const GlyphBox& b) { return b.bottom - b.top >= lo && b.bottom - b.top <= hi; };
    double sumTop = 0, sumBottom = 0;
    int n = 0;
    for (const GlyphBox& b : boxes)
        if (inRange(b))
            sumTop += b.top, sumBottom += b.bottom, ++n;
    if (n == 0)
        return;
    const int meanTop = nearest(sumTop / n), meanBottom = nearest(sumBottom / n);
    // Aligns centres, positive meaning down: with means 10 and 30, a glyph at 14..32 gets (40 -
    // 46) / 2 = -3 and lands at 11..29.
    auto ownShift = [&](const GlyphBox& b) { return (meanTop + meanBottom - b.top - b.bottom) / 2; };

    CImage out(img8); // same size, palette and resolution
    out.Set(255);
    const int count8 = static_cast<int>(boxes.size());
    for (int i = 0; i < count8; ++i) {
        const GlyphBox& b = boxes[static_cast<size_t>(i)];
        int shift = 0;
        if (inRange(b)) {
            shift = ownShift(b);
        } else {
            // A box of unusual height, such as a comma, would lose its place in the line if
            // centred, so it follows its nearest usual neighbours. This relies on the boxes being
            // sorted from left to right.
            int before = -1, after = -1;
            for (int j = i - 1; j >= 0 && before < 0; --j)
                if (inRange(boxes[static_cast<size_t>(j)]))
                    before = j;
            for (int j = i + 1; j < count8 && after < 0; ++j)
                if (inRange(boxes[static_cast<size_t>(j)]))
                    after = j;
            if (before >= 0 && after >= 0)
                shift = (ownShift(boxes[static_cast<size_t>(before)]) +
                         ownShift(boxes[static_cast<size_t>(after)])) /
                        2;
            else if (before >= 0)
                shift = ownShift(boxes[static_cast<size_t>(before)]);
            else if (after >= 0)
                shift = ownShift(boxes[static_cast<size_t>(after)]);
        }
        for (int y = b.top; y <= b.bottom; ++y) {
            const int ty = y + shift;
            if (ty < 0 || ty >= h)
                continue;
            // Reads from the untouched input, so shifted glyphs cannot overwrite ink still to be
            // copied. Only 0 is carried over; all else becomes 255.
            const BYTE* src = img8.GetPtrXY(0, y);
            BYTE* dst = out.GetPtrXY(0, ty);
            for (int x = b.left; x <= b.right; ++x)
                if (src[x] == 0)
                    dst[x] = 0;
        }
    }
    // The frames show the boxes before the shift and stay in the image handed back.
    if (debug) {
        out.SetPaletteColor(254, 0x40FF);
        for (const GlyphBox& b : boxes) {
            for (int x = b.left; x <= b.right; ++x) {
                *out.GetPtrXY(x, b.top) = 254;
                *out.GetPtrXY(x, b.bottom) = 254;
            }
            for (int y = b.top; y <= b.bottom; ++y) {
                *out.GetPtrXY(b.left, y) = 254;
                *out.GetPtrXY(b.right, y) = 254;
            }
        }
    }
    img8 = out;
}
