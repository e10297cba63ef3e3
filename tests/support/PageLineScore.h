// The score of a line finder on a typeset page against the lines as the renderer drew them: the share of
// lines found as one box, and the share of the text ink that some found box covers. Shared by the
// line-finding tests and benchmarks.
#pragma once

#include "tools/render/PageRender.h"

#include "CImage.h"

#include <algorithm>
#include <vector>

namespace page_score {

// An inclusive box of a finder.
struct Found {
    int left, top, right, bottom;
};

struct Score {
    int lines = 0;    // lines drawn
    int oneBox = 0;   // lines found as one box
    int found = 0;    // boxes the finder gave
    long ink = 0;     // ink pixels of the lines drawn
    long covered = 0; // of those, the pixels inside a found box
    double recall() const { return lines ? double(oneBox) / lines : 0.0; }
    double coverage() const { return ink ? double(covered) / double(ink) : 0.0; }
};

// The ink pixels (darker than 128) of line l inside box b.
inline long inkIn(const CImage& img, const PageLine& l, const Found& b) {
    const int x0 = std::max(l.left, b.left), x1 = std::min(l.right, b.right);
    const int y0 = std::max(l.top, b.top), y1 = std::min(l.bottom, b.bottom);
    long n = 0;
    for (int y = y0; y <= y1; ++y) {
        const BYTE* row = const_cast<CImage&>(img).GetPtrXY(0, y);
        for (int x = x0; x <= x1; ++x)
            n += row[x] < 128;
    }
    return n;
}

inline bool meets(const PageLine& l, const Found& b) {
    return l.left <= b.right && b.left <= l.right && l.top <= b.bottom && b.top <= l.bottom;
}

// A line is found as one box when one box holds at least 95 % of its ink and no more than 5 % of the ink
// of any other line (a box that runs into the next line or across the gutter holds another line whole).
// The figures are no text: their pixels count nowhere.
inline Score score(const RenderedPage& page, const std::vector<Found>& boxes) {
    Score s;
    s.lines = static_cast<int>(page.lines.size());
    s.found = static_cast<int>(boxes.size());
    const CImage& img = page.img;
    for (const PageLine& l : page.lines) {
        s.ink += l.ink;
        std::vector<const Found*> near;
        for (const Found& b : boxes)
            if (meets(l, b))
                near.push_back(&b);
        bool one = false;
        for (const Found* b : near) {
            if (inkIn(img, l, *b) < 0.95 * double(l.ink))
                continue;
            bool alone = true;
            for (const PageLine& o : page.lines)
                if (&o != &l && meets(o, *b) && inkIn(img, o, *b) > 0.05 * double(o.ink)) {
                    alone = false;
                    break;
                }
            if (alone) {
                one = true;
                break;
            }
        }
        s.oneBox += one;
        for (int y = l.top; y <= l.bottom; ++y) {
            const BYTE* row = const_cast<CImage&>(img).GetPtrXY(0, y);
            for (int x = l.left; x <= l.right; ++x) {
                if (row[x] >= 128)
                    continue;
                for (const Found* b : near)
                    if (x >= b->left && x <= b->right && y >= b->top && y <= b->bottom) {
                        ++s.covered;
                        break;
                    }
            }
        }
    }
    return s;
}

} // namespace page_score
