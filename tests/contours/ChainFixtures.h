// Fixtures of the chain geometry tests: point lists drawn in code (lines, rectangles, circles), edge
// spots written into a store buffer the way the edge pipeline leaves them (start, end, links, 50 codes
// of room behind the path), and replays of spot paths and point buffers.
#pragma once

#include "CChains.h"
#include "CContours.h"
#include "contours/ChainCodeSteps.h"

#include "support/PathWalk.h"
#include "support/SpotFixtures.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace chain_fixtures {

using Pt = std::pair<int, int>;
using Points = std::vector<Pt>;

// The code of the king's move from a to b (neighbours), 0 when they are not neighbours.
inline BYTE moveCode(Pt a, Pt b) {
    const int dx = b.first - a.first, dy = b.second - a.second;
    if (std::abs(dx) > 1 || std::abs(dy) > 1)
        return 0;
    return quindle::contours::kMoveCode[3 * (dy + 1) + (dx + 1)];
}

// Points of a straight king-move line from (x0, y0) to (x1, y1), both included.
inline Points line(int x0, int y0, int x1, int y1) {
    Points pts;
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) {
        const double t = n ? static_cast<double>(i) / n : 0.0;
        pts.emplace_back(static_cast<int>(std::lround(x0 + t * (x1 - x0))),
                         static_cast<int>(std::lround(y0 + t * (y1 - y0))));
    }
    return pts;
}

// Appends b to a, leaving out b's first point when it repeats a's last.
inline Points join(Points a, const Points& b) {
    for (const Pt& p : b)
        if (a.empty() || a.back() != p)
            a.push_back(p);
    return a;
}

// The 4-connected outline of a rectangle from its top-left corner: counter-clockwise on the page
// (down the left side first) or clockwise; the start is not repeated at the end.
inline Points rectangle(int left, int top, int right, int bottom, bool counterClockwise) {
    Points pts;
    auto add = [&](int x, int y) { pts.emplace_back(x, y); };
    if (counterClockwise) {
        for (int y = top; y < bottom; ++y)
            add(left, y);
        for (int x = left; x < right; ++x)
            add(x, bottom);
        for (int y = bottom; y > top; --y)
            add(right, y);
        for (int x = right; x > left; --x)
            add(x, top);
    } else {
        for (int x = left; x < right; ++x)
            add(x, top);
        for (int y = top; y < bottom; ++y)
            add(right, y);
        for (int x = right; x > left; --x)
            add(x, bottom);
        for (int y = bottom; y > top; --y)
            add(left, y);
    }
    return pts;
}

// An 8-connected circle, counter-clockwise on the page from its rightmost point (or clockwise),
// covering the angles [from, to) in degrees; the whole circle does not repeat its start.
inline Points arc(double cx, double cy, double r, double fromDeg, double toDeg,
                  bool counterClockwise = true) {
    Points pts;
    const int steps = static_cast<int>(std::ceil(std::fabs(toDeg - fromDeg) / 360.0 * 2 * M_PI * r * 4)) + 1;
    for (int i = 0; i < steps; ++i) {
        const double deg = fromDeg + (toDeg - fromDeg) * i / steps;
        const double a = (counterClockwise ? deg : -deg) * M_PI / 180.0;
        const Pt p{static_cast<int>(std::lround(cx + r * std::cos(a))),
                   static_cast<int>(std::lround(cy - r * std::sin(a)))};
        if (pts.empty() || pts.back() != p)
            pts.push_back(p);
    }
    return pts;
}

inline Points circle(double cx, double cy, double r, bool counterClockwise = true) {
    Points pts = arc(cx, cy, r, 0, 360, counterClockwise);
    while (pts.size() > 1 && pts.back() == pts.front())
        pts.pop_back();
    return pts;
}

// Chain codes through consecutive points (each a neighbour of the one before).
inline std::vector<BYTE> codesThrough(const Points& pts) {
    std::vector<BYTE> codes;
    for (size_t i = 1; i < pts.size(); ++i)
        codes.push_back(moveCode(pts[i - 1], pts[i]));
    return codes;
}

// A spot at index nSpots[buf] whose path runs through the points (closed: back to the first point),
// with Org = Start = the first point, End = the last point written, box, step counters (every step of
// a direction), Kind 0, Level 0, no links and 50 codes of room behind the path. Returns its index.
inline int addSpot(CContours& store, int buf, const Points& pts, bool closed = false, int room = 50) {
    Points all = pts;
    if (closed)
        all.push_back(pts.front());
    const std::vector<BYTE> codes = codesThrough(all);
    const int idx = spot_fixtures::addRawSpot(store, buf, pts.front().first, pts.front().second, codes, room);
    SPOT_INFO& s = store.pSpots[buf][idx];
    std::memset(s.pPath + codes.size(), 0, room);
    s.EndX = static_cast<INT16>(all.back().first);
    s.EndY = static_cast<INT16>(all.back().second);
    int l = pts[0].first, r = l, t = pts[0].second, b = t;
    for (const Pt& p : pts) {
        l = std::min(l, p.first), r = std::max(r, p.first);
        t = std::min(t, p.second), b = std::max(b, p.second);
    }
    s.Left = static_cast<UINT16>(l), s.Right = static_cast<UINT16>(r);
    s.Top = static_cast<UINT16>(t), s.Bottom = static_cast<UINT16>(b);
    for (BYTE c : codes) {
        s.nUp += c == kCodeUp, s.nDown += c == kCodeDown;
        s.nRight += c == kCodeRight, s.nLeft += c == kCodeLeft;
    }
    s.nHorz = static_cast<UINT16>(s.nRight + s.nLeft);
    s.nVert = static_cast<UINT16>(s.nUp + s.nDown);
    s.CenterX = (l + r) * 0.5f;
    s.CenterY = (t + b) * 0.5f;
    return idx;
}

// All points of a spot path from its start (PathLen + 1 of them); bytes that are no step repeat nothing.
inline Points replay(const SPOT_INFO& s) {
    return path_walk::pathPoints(s);
}

// The points into the chain object's point buffer (x, y only), as an unrolled path.
inline void loadPoints(CChains& chains, const Points& pts) {
    CHAIN_COORD_PARAMS* buf = chains.GetChainsParRef();
    ASSERT_LE(static_cast<int>(pts.size()), chains.m_nPointCap + 8);
    for (size_t i = 0; i < pts.size(); ++i) {
        buf[i].x = static_cast<float>(pts[i].first);
        buf[i].y = static_cast<float>(pts[i].second);
    }
}

// Edge point list entries for AddChainFromCoords and the loop cutter: the packed point and the byte
// offset of its pixel in an edge map of the given stride and height (rows bottom-up).
inline std::vector<int> pointList(const Points& pts, int stride = 0, int height = 0) {
    std::vector<int> list;
    for (const Pt& p : pts) {
        list.push_back((p.second << 16) | (p.first & 0xFFFF));
        list.push_back(stride ? (height - 1 - p.second) * stride + p.first : 0);
    }
    return list;
}

inline Pt unpack(int v) {
    return {static_cast<INT16>(v & 0xFFFF), static_cast<INT16>(static_cast<unsigned>(v) >> 16)};
}

// A chain object working on buffer buf of the store, as the edge pipeline sets it up.
inline std::unique_ptr<CChains> makeChains(CContours& store, int buf, int width, int height) {
    auto chains = std::make_unique<CChains>(width, height);
    chains->m_pContours = &store;
    chains->m_nBuf = buf;
    return chains;
}

// Registers both ends of a spot in the chain grid, as the edge pipeline does.
inline void registerEnds(CChains& chains, const SPOT_INFO& s, int idx) {
    chains.Add_gChain(idx, s.OrgX, s.OrgY, CChains::kStartEndTag);
    chains.Add_gChain(idx, s.EndX, s.EndY, CChains::kOtherEndTag);
}

// A 32-bit label image with every spot of the buffer painted in.
inline CImage labelImage(CContours& store, int buf, int width, int height) {
    CImage labels(width, height, 32);
    for (int i = 0; i < store.nSpots[buf]; ++i)
        store.DrawSpotPath32(i, &store.pSpots[buf][i], labels);
    return labels;
}

} // namespace chain_fixtures
