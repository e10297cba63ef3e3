// One segmentation pass of the line finding: an 8-bit plane collected into buffer 0 of the contour store,
// its spots' edge strength measured, located into chains, the column gutters stored as rules for the
// library's same-line join, joined and filtered, and the valid chains taken out as pieces of lines.
#pragma once

#include "QuindleContours.h"

#include "CContours.h"
#include "TextLineBoxes.h"
#include "TextLineStore.h"

#include "CImage.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace quindle_tools::text_lines_detail {

// A valid chain of buffer 0 as the host keeps it, in image coordinates: its box, slope, glyph count, the
// median height of its glyphs and the share of glyphs whose height lies near that median.
struct Foot {
    float x, y; // middle of a glyph's bottom
};

struct Piece {
    Box box;
    float slope;
    int glyphs;
    int glyphHeight;
    float regularShare;
    std::vector<Foot> feet; // of its glyphs of regular height
};

// Two pieces lie on one text line when their rows overlap by at least half the lower one's height and
// their glyphs differ in height by less than this factor.
constexpr float kSameLineHeightRatio = 1.7f;
// Pieces of one line join across a gap below this share of the line's glyph height: a word space is a
// third to a half of it, a column gutter as wide as a line or more.
constexpr float kJoinGapFactor = 0.8f;

// The assembly of a line's pieces bridges wider gaps, up to this many line heights, where no gutter
// divides them: the word spaces of justified text in narrow columns and the spaced-out words of a title
// reach two to four heights; the gutters between columns are told by the white band they leave through
// the lines above and below, not by their width.
constexpr float kWideGapFactor = 5.0f;
// Gutters are looked for between chains this many glyph heights apart or less (a line's height is about
// one and a half glyph heights), so that every gap the assembly may bridge has been tested.
constexpr int kGutterSearchHeights = 8;

// A text line holds at least this many glyphs: fewer are marks, blobs and the features of pictures.
constexpr int kMinLineGlyphs = 3;

inline bool sameBand(const Box& a, int ha, const Box& b, int hb) {
    const int lower = std::min(a.height(), b.height());
    const float ratio =
        static_cast<float>(std::max(ha, hb)) / static_cast<float>(std::max(std::min(ha, hb), 1));
    return 2 * rowOverlap(a, b) >= lower && ratio < kSameLineHeightRatio;
}

// A column gutter is a band of paper at least this share of the mean glyph height wide: wider than
// the spaces between letters, and than the narrower run that word spaces of three lines leave where they
// happen to line up (a river of loosely set text; on eurotext about 0.7).
constexpr float kMinGutterShare = 0.9f;

// A gutter runs on through the text above or below a line pair for this many glyph heights (four lines
// or so): the spaces of loosely set words that happen to line up (a river), and the paper beside the short
// last line of a paragraph, reach through a line or two.
constexpr int kGutterReachHeights = 20;

// Whether a white vertical band runs through the gap between a and b (a left of b, glyphs h high) on
// through the lines above or below: a run of at least kMinGutterShare h columns of the gap holds no ink
// over the pair's rows and kGutterReachHeights heights of rows on one side, and two lines of those rows or
// more hold text on both sides of it (so the band divides columns of text, not a lone line at a word
// space).
inline bool gutterBetween(const CImage& plane, unsigned char t, const Box& a, const Box& b, int h) {
    const int W = plane.GetWidth(), H = plane.GetHeight();
    const int x0 = a.right + 1, x1 = b.left - 1;
    const int minRun = std::max(static_cast<int>(kMinGutterShare * h), 3);
    if (x1 - x0 + 1 < minRun)
        return false;
    const int top = std::min(a.top, b.top), bottom = std::max(a.bottom, b.bottom);
    const int reach = kGutterReachHeights * h;
    auto inkAt = [&](int x, int y) { return plane.GetPtrXY(x, y)[0] < t; };
    auto clearColumn = [&](int x, int ya, int yb) {
        for (int y = std::max(ya, 0); y <= std::min(yb, H - 1); ++y)
            if (inkAt(x, y))
                return false;
        return true;
    };
    auto inkIn = [&](int xa, int xb, int ya, int yb) {
        xa = std::max(xa, 0), xb = std::min(xb, W - 1);
        for (int y = std::max(ya, 0); y <= std::min(yb, H - 1); ++y)
            for (int xx = xa; xx <= xb; ++xx)
                if (inkAt(xx, y))
                    return true;
        return false;
    };
    const int side = 3 * h;
    // The lines of text on the side that lie on both sides of the band: runs of at least three rows
    // holding ink on both sides. Two are needed, so that the one line next to blank paper at a column's
    // top or bottom does not make a gutter of a word space that it happens to share.
    auto dividedLines = [&](int bandLeft, int bandRight, int ya, int yb) {
        int lines = 0, run = 0;
        for (int y = std::max(ya, 0); y <= std::min(yb, H - 1) + 1; ++y) {
            const bool both = y <= std::min(yb, H - 1) && inkIn(bandLeft - side, bandLeft - 1, y, y) &&
                              inkIn(bandRight + 1, bandRight + side, y, y);
            if (both) {
                ++run;
                continue;
            }
            lines += run >= 3;
            run = 0;
        }
        return lines;
    };
    // The band on one side: the longest run of gap columns clear over the pair's rows and the side's.
    auto bandOnSide = [&](int ya, int yb) {
        if (ya > yb)
            return false;
        int runStart = -1, bestStart = -1, bestLength = 0;
        for (int x = x0; x <= x1 + 1; ++x) {
            const bool clear = x <= x1 && clearColumn(x, std::min(ya, top), std::max(yb, bottom));
            if (clear && runStart < 0)
                runStart = x;
            if (!clear && runStart >= 0) {
                if (x - runStart > bestLength)
                    bestStart = runStart, bestLength = x - runStart;
                runStart = -1;
            }
        }
        if (bestLength < minRun)
            return false;
        const int bandLeft = bestStart, bandRight = bestStart + bestLength - 1;
        return dividedLines(bandLeft, bandRight, ya, yb) >= 2;
    };
    return bandOnSide(std::max(top - reach, 0), top - 1) ||
           bandOnSide(bottom + 1, std::min(bottom + reach, H - 1));
}

// A column gutter found between two chains: its column and rows.
struct Gutter {
    int x, top, bottom;
};

inline Box chainBox(const CHAIN_INFO& c) {
    return {c.Left, c.Top, c.Right, c.Bottom};
}

// The valid chains of buffer 0 from firstChain on.
template <class Visit> void forValidChains(Visit visit) {
    const CHAIN_INFO* chains = mainContours.pChains[0];
    if (!chains)
        return;
    const int n = std::min(mainContours.nChains[0], mainContours.maxChainIdx[0] + 1);
    for (int i = std::max(mainContours.firstChain[0], 0); i < n; ++i)
        if (chains[i].Stat == kChainValid)
            visit(i, chains[i]);
}

// Finds the gutters between neighbouring chains of one band that the join could link, and stores them
// as vertical lines of buffer 0, which the same-line join does not cross.
inline void storeGutters(const CImage& plane, unsigned char t) {
    struct Item {
        Box box;
        int h;
    };
    std::vector<Item> items;
    forValidChains([&](int, const CHAIN_INFO& c) {
        items.push_back({chainBox(c), std::max<int>(c.AvHeight, 1)});
    });
    // The nearest chain to the right on each chain's band, within a gap the join could bridge.
    std::vector<int> nearest(items.size(), -1);
    forRowNeighbours(
        static_cast<int>(items.size()), [&](int k) { return items[static_cast<size_t>(k)].box; },
        [&](int k) { return kGutterSearchHeights * items[static_cast<size_t>(k)].h; },
        [](int) { return false; },
        [&](int i, int j) {
            const Item &a = items[static_cast<size_t>(i)], &b = items[static_cast<size_t>(j)];
            const int gap = b.box.left - a.box.right;
            int& best = nearest[static_cast<size_t>(i)];
            if (gap > 0 && gap <= kGutterSearchHeights * std::max(a.h, b.h) &&
                sameBand(a.box, a.h, b.box, b.h) &&
                (best < 0 || b.box.left < items[static_cast<size_t>(best)].box.left))
                best = j;
            return true;
        });
    for (size_t i = 0; i < items.size(); ++i) {
        if (nearest[i] < 0)
            continue;
        const Item &a = items[i], &b = items[static_cast<size_t>(nearest[i])];
        const int h = std::max(a.h, b.h);
        if (!gutterBetween(plane, t, a.box, b.box, h))
            continue;
        const int x = (a.box.right + b.box.left) / 2;
        mainContours.Add_V_line(0, x, std::min(a.box.top, b.box.top) - h, x,
                                std::max(a.box.bottom, b.box.bottom) + h);
    }
}

// The gutters stored for the join, offset by (dx, dy).
inline std::vector<Gutter> storedGutters(int dx, int dy) {
    std::vector<Gutter> gutters;
    for (int k = 0; k < std::clamp(mainContours.nVLines[0], 0, static_cast<int>(CContours::kMaxVLines));
         ++k) {
        const VLINE_INFO& v = mainContours.vLines[0][k];
        gutters.push_back({v.Xc + dx, std::min(v.Y0, v.Y1) + dy, std::max(v.Y0, v.Y1) + dy});
    }
    return gutters;
}

// The same-line join: up to four rounds while chains are joined, at a gap below kJoinGapFactor line
// heights and half of the band overlapping. (The inner-chain filter that the card pipelines run after
// each round is left out: its frame test of a lone blob holding print costs a tenth of a second on a card,
// and the assembly takes pieces lying inside others into them.)
inline void joinLinePieces() {
    for (int round = 0; round < 4; ++round)
        if (!mainContours.ConnectChains_OfSameLine(0, 1, kJoinGapFactor, 0.5f))
            break;
}

// The glyph statistics of a chain: its spots from FirstSpot along NextInChain.
inline void measureGlyphs(const CHAIN_INFO& c, Piece& p) {
    const SPOT_INFO* spots = mainContours.pSpots[0];
    const int nSp = std::min(mainContours.nSpots[0], mainContours.maxSpotIdx[0] + 1);
    std::vector<int> heights, members;
    for (int s = c.FirstSpot, steps = 0; s >= 0 && s < nSp && steps < nSp;
         s = spots[s].NextInChain, ++steps) {
        heights.push_back(spots[s].Bottom - spots[s].Top + 1);
        members.push_back(s);
    }
    p.glyphs = static_cast<int>(heights.size());
    if (heights.empty()) {
        p.glyphHeight = p.box.height();
        p.regularShare = 0;
        return;
    }
    std::vector<int> sorted(heights);
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    p.glyphHeight = sorted[sorted.size() / 2];
    int regular = 0;
    for (size_t k = 0; k < heights.size(); ++k) {
        const int g = heights[k];
        if (20 * g < 11 * p.glyphHeight || 5 * g > 9 * p.glyphHeight)
            continue;
        ++regular;
        const SPOT_INFO& s = spots[members[k]];
        p.feet.push_back({0.5f * static_cast<float>(s.Left + s.Right), static_cast<float>(s.Bottom)});
    }
    p.regularShare = static_cast<float>(regular) / static_cast<float>(heights.size());
}

// Marks too small to be characters (full stops, commas, quotes, the dots of colons) that lie in a
// piece's band just before or after it are part of its line: its box is widened over them, at most
// kMaxMarks on each side, so that the gap to the next piece is measured from the mark. A mark is at most
// kMarkReach of the glyph height away, at most kMarkSize of it high and wide (a letter of the next word
// is larger), and within half a glyph height of the piece's top and bottom lines where it stands.
constexpr float kMarkReach = 0.5f;
constexpr float kMarkSize = 0.6f;
constexpr int kMaxMarks = 3;

// The small outer spots of buffer 0 that can be marks, by their left and by their right edge.
class MarkIndex {
public:
    MarkIndex() {
        const SPOT_INFO* spots = mainContours.pSpots[0];
        const int nSp = std::min(mainContours.nSpots[0], mainContours.maxSpotIdx[0] + 1);
        for (int i = 0; i < nSp; ++i)
            if (spots[i].Area > 0) {
                m_byLeft.push_back({spots[i].Left, i});
                m_byRight.push_back({spots[i].Right, i});
            }
        std::sort(m_byLeft.begin(), m_byLeft.end());
        std::sort(m_byRight.begin(), m_byRight.end());
    }

    // The marks of chain c (box b in buffer coordinates, glyphs h high) just after (right of) or before
    // its box; -1 when there is none.
    int next(const CHAIN_INFO& c, const Box& b, int h, bool after) const {
        const int reach = std::max(static_cast<int>(kMarkReach * h), 2);
        const std::vector<std::pair<int, int>>& list = after ? m_byLeft : m_byRight;
        auto from = after ? std::upper_bound(list.begin(), list.end(), std::make_pair(b.right, INT32_MAX))
                          : std::lower_bound(list.begin(), list.end(), std::make_pair(b.left - reach, -1));
        for (auto it = from; it != list.end(); ++it) {
            if (after ? it->first > b.right + reach : it->first >= b.left)
                break;
            const SPOT_INFO& s = mainContours.pSpots[0][it->second];
            if (kMarkSize * h < s.Bottom - s.Top + 1 || kMarkSize * h < s.Right - s.Left + 1)
                continue;
            const float x = 0.5f * static_cast<float>(s.Left + s.Right);
            if (s.Top < c.TopSlope * x + c.TopIntercept - 0.5f * h ||
                s.Bottom > c.BotSlope * x + c.BotIntercept + 0.5f * h)
                continue;
            return it->second;
        }
        return -1;
    }

private:
    std::vector<std::pair<int, int>> m_byLeft, m_byRight; // (edge, spot)
};

inline void widenOverMarks(const MarkIndex& marks, const CHAIN_INFO& c, Piece& p, int dx, int dy) {
    Box b{p.box.left - dx, p.box.top - dy, p.box.right - dx, p.box.bottom - dy};
    const int h = std::max(p.glyphHeight, 1);
    for (const bool after : {true, false})
        for (int k = 0; k < kMaxMarks; ++k) {
            const int s = marks.next(c, b, h, after);
            if (s < 0)
                break;
            const SPOT_INFO& m = mainContours.pSpots[0][s];
            if (after)
                b.right = m.Right;
            else
                b.left = m.Left;
            b.top = std::min<int>(b.top, m.Top);
            b.bottom = std::max<int>(b.bottom, m.Bottom);
        }
    p.box = {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
}

// Printed strokes have sharp edges; the soft edges of a photo (eyes, hair, a mouth) differ by much less
// from one pixel to the next. A chain whose glyphs' mean contrast across their outlines, one pixel to
// either side, stays below this is no print (measured on the shared cards: print 46 and more, the
// features of the portraits 10 to 41).
constexpr int kMinEdgeContrast = 36;

// Outlines enclosing more than this many pixels are collected: a full stop of 200-DPI print (ten pixels)
// is kept, so that a line's box reaches over it.
constexpr int kMinSpotArea = 6;

// The colour segmentation's steps on buffer 0 (frame, tag layer, collection of spots, index-order
// location), with each spot's edge strength measured before the location links them, so that the
// location, the joins and the contrast filter compare like with like. The store is grown while the plane
// fills it.
inline void collectAndLocate(CImage& plane, unsigned char t) {
    do {
        forgetPreviousImage();
        CImage framed(plane);
        CImage tags(plane.GetWidth(), plane.GetHeight(), 8);
        mainContours.Fill_Frame(framed, 2);
        mainContours.Build_Countours_TagLayyer(framed, tags, t);
        mainContours.Collect_Contours(0, tags, 1, t, kMinSpotArea, 0, 0, true);
    } while (growWhenFull(0));
    mainContours.Calc_Spots_GvaluesAndInvers(0, plane, 1);
    SPOT_INFO* spots = mainContours.pSpots[0];
    for (int i = 0; i < std::min(mainContours.nSpots[0], mainContours.maxSpotIdx[0] + 1); ++i)
        spots[i].GradAv = spots[i].AvGrey;
    mainContours.Locate_Characters_Chains(0, 0, 1);
    // The location gives its records a unit edge strength; measured again, each takes its spots' mean.
    mainContours.ReCalcChainsInfo(0, false);
}

// Segments an 8-bit plane at threshold t into buffer 0 and returns its text pieces (valid chains after
// the gutters, the joins and the filters), offset by (dx, dy).
inline std::vector<Piece> segmentPlane(CImage& plane, unsigned char t, int dx = 0, int dy = 0) {
    collectAndLocate(plane, t);
    // Blobs that hold text (a band, a picture's outline) go, and the text inside them stays.
    mainContours.Cancel_BigOuter_Chains(0);
    storeGutters(plane, t);
    joinLinePieces();
    // Mode 0 with one character as the least: chains of a side of 5 pixels or less, and chains whose
    // edge strength is below half the value given, go.
    mainContours.Cancel_SmallAndLowContrast_Chains_New(0, 1, 0, 0, 2.0f * kMinEdgeContrast, nullptr);
    mainContours.CancelSmallChainsInMiddleOfOtherChains(0);
    mainContours.Cancel_Sloppy_Chains(0, 0.2f);

    std::vector<Piece> pieces;
    const MarkIndex marks;
    forValidChains([&](int, const CHAIN_INFO& c) {
        Piece p;
        p.box = {c.Left + dx, c.Top + dy, c.Right + dx, c.Bottom + dy};
        p.slope = c.Slope;
        measureGlyphs(c, p);
        widenOverMarks(marks, c, p, dx, dy);
        pieces.push_back(p);
    });
    return pieces;
}

} // namespace quindle_tools::text_lines_detail
