// Fixtures of the chain-location tests: a spot factory that writes spot records with boxes, flags and
// rectangular paths straight into a buffer (as a collector would leave them) and registers them in the
// spot grid, and generated 8-bit pages of dark rectangles collected with the contour collection.
#pragma once

#include "CContours.h"
#include "contours/ChainLocation.h"

#include "support/SpotFixtures.h"

#include "CImage.h"

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace chainloc_fixtures {

constexpr DWORD kOuter = SF_CLOSED | SF_OUTER | SF_TRACED;
constexpr DWORD kInner = SF_CLOSED | SF_INNER | SF_TRACED;

using spot_fixtures::makeStore;

// An inclusive box.
struct Box {
    int left, top, right, bottom;
};

// Writes spots into one buffer of a store, each with a closed rectangular path around its box.
class SpotFactory {
public:
    SpotFactory(CContours& store, int buf) : m_store(store), m_buf(buf) { store.Heap_Clear(buf); }

    // A closed spot on box (l, t, r, b): down the left side, along the bottom, up the right side and
    // back along the top, the walk of an outer contour; an inner spot runs the other way round. Area
    // defaults to the box area (negative for an inner spot).
    int rect(int l, int t, int r, int b, DWORD flags = kOuter, float grad = 100.0f, int area = INT_MIN) {
        const int w = r - l, h = b - t;
        std::vector<BYTE> codes;
        const bool inner = (flags & SF_INNER) != 0;
        auto run = [&](BYTE code, int n) {
            codes.insert(codes.end(), static_cast<size_t>(std::max(n, 0)), code);
        };
        if (inner) {
            run(kCodeRight, w), run(kCodeDown, h), run(kCodeLeft, w), run(kCodeUp, h);
        } else {
            run(kCodeDown, h), run(kCodeRight, w), run(kCodeUp, h), run(kCodeLeft, w);
        }
        const int idx = path(l, t, codes);
        SPOT_INFO& s = spot(idx);
        s.Left = static_cast<UINT16>(l), s.Top = static_cast<UINT16>(t);
        s.Right = static_cast<UINT16>(r), s.Bottom = static_cast<UINT16>(b);
        s.CenterX = (l + r) * 0.5f, s.CenterY = (t + b) * 0.5f;
        s.Flags = flags;
        s.GradAv = grad;
        s.nHorz = static_cast<UINT16>(2 * w), s.nVert = static_cast<UINT16>(2 * h);
        s.Area = area != INT_MIN ? area : (inner ? -w * h : w * h);
        return idx;
    }

    // A spot with the given path from (x, y); box, flags and the rest are cleared.
    int path(int x, int y, const std::vector<BYTE>& codes) {
        const int idx = spot_fixtures::addRawSpot(m_store, m_buf, x, y, codes);
        SPOT_INFO& s = spot(idx);
        s.ChainIndex = s.OuterSpot = -1;
        s.InnerSpot[0] = s.InnerSpot[1] = s.InnerSpot[2] = -1;
        return idx;
    }

    SPOT_INFO& spot(int i) { return m_store.pSpots[m_buf][i]; }

    // Registers every spot in a fresh grid for a width x height image and prepares the kinds.
    void registerAll(int width, int height) { m_store.PrepareForLocateChars(m_buf, width, height, true); }

private:
    CContours& m_store;
    int m_buf;
};

// An 8-bit page, bright, with the given dark pixel boxes.
inline CImage page(int width, int height, const std::vector<Box>& dark) {
    CImage img(width, height, 8);
    img.Set(220);
    for (const Box& b : dark)
        for (int y = std::max(b.top, 0); y <= std::min(b.bottom, height - 1); ++y)
            for (int x = std::max(b.left, 0); x <= std::min(b.right, width - 1); ++x)
                *img.GetPtrXY(x, y) = 20;
    return img;
}

// A rectangular ring of dark pixels, thickness pixels wide, on the outer box b.
inline std::vector<Box> ring(const Box& b, int thickness) {
    return {{b.left, b.top, b.right, b.top + thickness - 1},
            {b.left, b.bottom - thickness + 1, b.right, b.bottom},
            {b.left, b.top, b.left + thickness - 1, b.bottom},
            {b.right - thickness + 1, b.top, b.right, b.bottom}};
}

// A line of n glyph boxes w x h, pitch apart, whose tops follow y = top0 + slope * (x - left0).
inline std::vector<Box> glyphLine(int left0, int top0, int n, int w, int h, int pitch, float slope = 0) {
    std::vector<Box> out;
    for (int i = 0; i < n; ++i) {
        const int x = left0 + i * pitch;
        const int y = top0 + static_cast<int>(std::lround(slope * (x - left0)));
        out.push_back({x, y, x + w - 1, y + h - 1});
    }
    return out;
}

// Collects the dark regions of img into buf as a threshold pipeline does (frame, tag layer, collection,
// level-1 spots), gives every spot edge strength grad and prepares it for chain location with a fresh
// grid. A dark pixel box (x0, y0, x1, y1) becomes a spot with the corner box (x0 - 1, y0 - 1, x1, y1).
inline void collectPage(CContours& store, int buf, const CImage& img, float grad = 100.0f) {
    CImage framed(img);
    store.Fill_Frame(framed, 1);
    CImage tags(framed.GetWidth(), framed.GetHeight(), 8);
    store.Build_Countours_TagLayyer(framed, tags, 128);
    store.Collect_Contours(buf, tags, 0, 128, 0, 0, 0, true);
    store.PrepareSimpleCountours(buf);
    for (int i = 0; i < store.nSpots[buf]; ++i) {
        store.pSpots[buf][i].GradAv = grad;
        store.pSpots[buf][i].EndLink = store.pSpots[buf][i].StartLink = -1;
    }
    store.PrepareForLocateChars(buf, img.GetWidth(), img.GetHeight(), true);
}

// Index of the collected spot whose box is the corner box of the dark pixel box b, -1 for none.
inline int spotOfBox(const CContours& store, int buf, const Box& b) {
    for (int i = 0; i < store.nSpots[buf]; ++i) {
        const SPOT_INFO& s = store.pSpots[buf][i];
        if (s.Left == b.left - 1 && s.Top == b.top - 1 && s.Right == b.right && s.Bottom == b.bottom)
            return i;
    }
    return -1;
}

} // namespace chainloc_fixtures
