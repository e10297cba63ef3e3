// The offset search of template grading, shared by the plain and the colour fit: every valid, usable line
// of an anchor field's size proposes the offset that centres the field on it, and the best fit of the
// proposals wins (the first on equal fits).
#pragma once

#include "identify/MatcherFields.h"
#include "identify/MatcherLines.h"

#include <cstdlib>

// The best proposal: its fit, offset and anchor field; found is false when no line proposed one (fit 0,
// offset 0, 0, field -1).
struct AnchorOffset {
    bool found = false;
    float fit = 0.0f;
    int dx = 0, dy = 0;
    int field = -1;
};

// Over the anchor fields of tpl and, for each, the planes p with onPlane(field, p): the lines of the
// plane that lineMay(line, field) admits and whose size lies within max(W / 20, 4) and max(H / 10, 4) of
// the field's propose the offset, which fitAt(dx, dy) measures.
template <class OnPlane, class LineMay, class FitAt>
AnchorOffset bestAnchorOffset(const STATE_INFO& tpl, OnPlane onPlane, LineMay lineMay, FitAt fitAt) {
    AnchorOffset best;
    for (int i = 0; i < usedFields(tpl); ++i) {
        const FIELD_INFO& f = tpl.Fields[i];
        if (!f.Anchor)
            continue;
        const int W = f.Right - f.Left + 1, H = f.Bottom - f.Top + 1;
        const int tx = std::max(W / 20, 4), ty = std::max(H / 10, 4);
        for (int p = 0; p < kMatcherPlanes; ++p) {
            if (!onPlane(f, p))
                continue;
            const PlaneLines pl = planeLines(p);
            for (int j = 0; j < pl.count; ++j) {
                const CHAIN_INFO& c = pl.lines[j];
                if (!lineCounts(c) || !lineMay(c, f))
                    continue;
                const int lw = lineWidth(c), lh = lineHeight(c);
                if (std::abs(lh - H) > ty || std::abs(lw - W) > tx)
                    continue;
                const int ox = c.Left + (lw - W) / 2 - f.Left;
                const int oy = c.Top + (lh - H) / 2 - f.Top;
                const float q = fitAt(ox, oy);
                if (!best.found || q > best.fit)
                    best = AnchorOffset{true, q, ox, oy, i};
            }
        }
    }
    return best;
}
