// Lines from the pieces of the line finding: pieces of one line put together into one box, the test of
// a line's shape that tells print from pictures, and the merging of the lines of several planes or
// passes that show the same text.
#pragma once

#include "TextLineBoxes.h"
#include "TextLineFragments.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quindle_tools::text_lines_detail {

// A piece as a line in the making: its glyphs weighted into the slope and the height.
struct Line {
    Box box;
    float slope;
    int glyphs;
    int longestPiece; // glyphs of its longest piece: a line of blobs and marks has none of several
    int glyphHeight;
    float regularShare;
    unsigned planes;
    std::vector<Foot> feet;
    float baseline; // y of the baseline at the box's middle column

    float baselineAt(float x) const {
        return baseline + slope * (x - 0.5f * static_cast<float>(box.left + box.right));
    }
};

// The baseline of a line: the median of its glyphs' feet along its slope (descenders and marks are
// few), or the bottom of its box without feet.
inline void fitBaseline(Line& l) {
    if (l.feet.empty()) {
        l.baseline = static_cast<float>(l.box.bottom);
        return;
    }
    const float cx = 0.5f * static_cast<float>(l.box.left + l.box.right);
    std::vector<float> ys;
    for (const Foot& f : l.feet)
        ys.push_back(f.y - l.slope * (f.x - cx));
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    l.baseline = ys[ys.size() / 2];
}

// Pieces stand on one baseline when their baselines meet within this share of the smaller glyph height
// where they face each other.
constexpr float kBaselineTolerance = 0.25f;

// Either where the two face each other, each along its own slope, or, for glyphs of about one size (within
// a factor 1.25), at the middle of the line of fewer glyphs, whose own slope (from a word or two) may say
// little, along the slope of the other; a line of kFewFeet feet or fewer stands on the other's baseline
// when one of its feet does.
constexpr size_t kFewFeet = 3;
inline bool sameBaseline(const Line& a, const Line& b) {
    const float tolerance =
        std::max(kBaselineTolerance * static_cast<float>(std::min(a.glyphHeight, b.glyphHeight)), 2.0f);
    const float x =
        0.5f * static_cast<float>(std::max(a.box.left, b.box.left) + std::min(a.box.right, b.box.right));
    if (std::fabs(a.baselineAt(x) - b.baselineAt(x)) <= tolerance)
        return true;
    // Only for glyphs of about one size: a mark or emblem beside a line is not carried onto it.
    if (std::max(a.glyphHeight, b.glyphHeight) * 4 > std::min(a.glyphHeight, b.glyphHeight) * 5)
        return false;
    const Line& longer = a.glyphs >= b.glyphs ? a : b;
    const Line& shorter = a.glyphs >= b.glyphs ? b : a;
    const float mid = 0.5f * static_cast<float>(shorter.box.left + shorter.box.right);
    if (std::fabs(longer.baselineAt(mid) - shorter.baseline) <= tolerance)
        return true;
    // A word of a few glyphs, one of them a descender, may have its median foot on the descender.
    if (shorter.feet.size() > kFewFeet)
        return false;
    return std::any_of(shorter.feet.begin(), shorter.feet.end(),
                       [&](const Foot& f) { return std::fabs(longer.baselineAt(f.x) - f.y) <= tolerance; });
}

// The least-squares line through the feet (x, y); false when they do not vary in x.
inline bool fitFeet(const std::vector<Foot>& feet, double& slope, double& intercept) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Foot& f : feet) {
        sx += f.x, sy += f.y;
        sxx += static_cast<double>(f.x) * f.x, sxy += static_cast<double>(f.x) * f.y;
    }
    const double n = static_cast<double>(feet.size());
    const double den = n * sxx - sx * sx;
    if (!(den > 0))
        return false;
    slope = (n * sxy - sx * sy) / den;
    intercept = (sy - slope * sx) / n;
    return true;
}

// The slope of a line from the feet of its glyphs: the least-squares line, fitted again without the feet
// more than a quarter of a glyph height off it (descenders, low marks), when the line has at least
// kMinSlopeFeet feet reaching over four glyph heights; the chains' own otherwise (short chains leave it
// 0), since a few feet of a short word give any slope.
constexpr size_t kMinSlopeFeet = 5;

inline void fitSlope(Line& l) {
    if (l.feet.size() < kMinSlopeFeet)
        return;
    float lo = l.feet.front().x, hi = lo;
    for (const Foot& f : l.feet)
        lo = std::min(lo, f.x), hi = std::max(hi, f.x);
    if (hi - lo < 4.0f * static_cast<float>(l.glyphHeight))
        return;
    double slope = 0, intercept = 0;
    if (!fitFeet(l.feet, slope, intercept))
        return;
    const double tolerance = std::max(0.25 * l.glyphHeight, 1.0);
    std::vector<Foot> near;
    for (const Foot& f : l.feet)
        if (std::fabs(f.y - (slope * f.x + intercept)) <= tolerance)
            near.push_back(f);
    if (near.size() >= kMinSlopeFeet)
        fitFeet(near, slope, intercept);
    l.slope = static_cast<float>(slope);
}

inline Line lineOf(const Piece& p, unsigned planes) {
    Line l{p.box, p.slope, p.glyphs, p.glyphs, p.glyphHeight, p.regularShare, planes, p.feet, 0.0f};
    fitSlope(l);
    fitBaseline(l);
    return l;
}

// The height of a line: its box, for text set at an angle (a slope of kSetAtAngle or more, not the skew
// of a page) less the rise of its slope over its width.
constexpr float kSetAtAngle = 0.05f;

inline int lineHeight(const Line& l) {
    if (std::fabs(l.slope) < kSetAtAngle)
        return l.box.height();
    const int rise = static_cast<int>(std::fabs(l.slope) * static_cast<float>(l.box.width()));
    return std::max(l.box.height() - rise, l.glyphHeight);
}

inline void absorb(Line& into, const Line& other) {
    const int n = into.glyphs + other.glyphs;
    if (n > 0) {
        into.slope = (into.slope * into.glyphs + other.slope * other.glyphs) / n;
        into.regularShare = (into.regularShare * into.glyphs + other.regularShare * other.glyphs) / n;
        into.glyphHeight = (into.glyphHeight * into.glyphs + other.glyphHeight * other.glyphs) / n;
    }
    into.glyphs = n;
    into.longestPiece = std::max(into.longestPiece, other.longestPiece);
    into.box = unite(into.box, other.box);
    into.planes |= other.planes;
    into.feet.insert(into.feet.end(), other.feet.begin(), other.feet.end());
    fitSlope(into);
    fitBaseline(into);
}

// Whether a gutter divides the gap between boxes a and b (a left of b).
inline bool crossesGutter(const std::vector<Gutter>& gutters, const Box& a, const Box& b) {
    for (const Gutter& g : gutters)
        if (g.x > a.right && g.x < b.left && g.top <= std::max(a.top, b.top) &&
            g.bottom >= std::min(a.bottom, b.bottom))
            return true;
    return false;
}

// Removes the lines marked gone (merged into others).
inline void dropMarked(std::vector<Line>& lines, const std::vector<char>& gone) {
    size_t kept = 0;
    for (size_t k = 0; k < lines.size(); ++k)
        if (!gone[k]) {
            if (kept != k)
                lines[kept] = std::move(lines[k]);
            ++kept;
        }
    lines.resize(kept);
}

// The pieces of one plane put together into lines: pieces of one band and baseline whose gap no gutter
// divides (and stays within kWideGapFactor line heights) become one box, and a piece lying inside another of
// its band is taken into it. Neighbours are sought on shared rows, pass after pass while pieces join.
inline std::vector<Line> assembleLines(const std::vector<Piece>& pieces, unsigned planes,
                                       const std::vector<Gutter>& gutters) {
    std::vector<Line> lines;
    for (const Piece& p : pieces)
        lines.push_back(lineOf(p, planes));
    for (bool joined = true; joined;) {
        joined = false;
        std::vector<char> gone(lines.size(), 0);
        forRowNeighbours(
            static_cast<int>(lines.size()), [&](int k) { return lines[static_cast<size_t>(k)].box; },
            [&](int k) {
                return static_cast<int>(kWideGapFactor *
                                        static_cast<float>(lineHeight(lines[static_cast<size_t>(k)])));
            },
            [&](int k) { return gone[static_cast<size_t>(k)] != 0; },
            [&](int i, int j) {
                Line &a = lines[static_cast<size_t>(i)], &b = lines[static_cast<size_t>(j)];
                // A piece lying within the box of another of several glyphs belongs to its line whatever
                // its size (a quote, a mark above a letter; a lone blob holds no line); otherwise pieces
                // of one band and baseline join across a gap of up to kWideGapFactor line heights
                // that no gutter divides.
                const Line& outer = area(a.box) >= area(b.box) ? a : b;
                const long long smaller = std::min(area(a.box), area(b.box));
                const bool inside =
                    outer.longestPiece >= kMinLineGlyphs && intersection(a.box, b.box) * 10 >= smaller * 9;
                if (!inside) {
                    const int h = std::max(lineHeight(a), lineHeight(b));
                    const int gap = b.box.left - a.box.right - 1;
                    if (!sameBand(a.box, a.glyphHeight, b.box, b.glyphHeight) || !sameBaseline(a, b) ||
                        gap >= kWideGapFactor * h || crossesGutter(gutters, a.box, b.box))
                        return true;
                }
                absorb(a, b);
                gone[static_cast<size_t>(j)] = 1;
                joined = true;
                return true;
            });
        dropMarked(lines, gone);
    }
    return lines;
}

// Print: a line with a piece of at least kMinLineGlyphs glyphs, most of whose glyphs share one height
// (the letters of a line differ by their ascenders and descenders, the blobs of a photo or a pattern by
// much more) and stand on its baseline (all but the descenders; the shapes of an emblem stand anywhere),
// and not taller than a few glyph heights.
constexpr float kMinRegularShare = 0.6f;
constexpr float kMinOnBaselineShare = 0.6f;

inline bool looksLikeText(const Line& l) {
    if (l.longestPiece < kMinLineGlyphs || l.regularShare < kMinRegularShare)
        return false;
    if (l.box.height() > 3 * std::max(l.glyphHeight, 1))
        return false;
    const float tolerance = std::max(kBaselineTolerance * static_cast<float>(l.glyphHeight), 2.0f);
    int onBaseline = 0;
    for (const Foot& f : l.feet)
        onBaseline += std::fabs(f.y - l.baselineAt(f.x)) <= tolerance;
    return static_cast<float>(onBaseline) >= kMinOnBaselineShare * static_cast<float>(l.feet.size());
}

// Lines of several planes or passes that show the same text: boxes overlapping by half their union, or
// the smaller lying mostly (kMostlyWithin of its area and of its rows) within the larger, as a part of a
// line that one plane shows only in part does.
constexpr float kMostlyWithin = 0.7f;

inline bool sameText(const Line& a, const Line& b) {
    const long long inter = intersection(a.box, b.box);
    if (inter <= 0)
        return false;
    if (inter * 2 >= area(a.box) + area(b.box) - inter)
        return true;
    const Box& smaller = area(a.box) <= area(b.box) ? a.box : b.box;
    return static_cast<float>(inter) >= kMostlyWithin * static_cast<float>(area(smaller)) &&
           static_cast<float>(rowOverlap(a.box, b.box)) >=
               kMostlyWithin * static_cast<float>(smaller.height());
}

// Adds more to all, and merges the entries that show the same text until none do (an entry grown by a
// merge may then cover another). The merged entry covers both boxes and lists both entries' planes.
inline void mergeInto(std::vector<Line>& all, const std::vector<Line>& more) {
    all.insert(all.end(), more.begin(), more.end());
    for (bool merged = true; merged;) {
        merged = false;
        std::vector<char> gone(all.size(), 0);
        forRowNeighbours(
            static_cast<int>(all.size()), [&](int k) { return all[static_cast<size_t>(k)].box; },
            [](int) { return 0; }, [&](int k) { return gone[static_cast<size_t>(k)] != 0; },
            [&](int i, int j) {
                Line &l = all[static_cast<size_t>(i)], &m = all[static_cast<size_t>(j)];
                if (!sameText(l, m))
                    return true;
                l.box = unite(l.box, m.box);
                l.planes |= m.planes;
                if (m.glyphs > l.glyphs) {
                    l.slope = m.slope;
                    l.glyphs = m.glyphs;
                    l.glyphHeight = m.glyphHeight;
                }
                l.longestPiece = std::max(l.longestPiece, m.longestPiece);
                gone[static_cast<size_t>(j)] = 1;
                merged = true;
                return true;
            });
        dropMarked(all, gone);
    }
}

} // namespace quindle_tools::text_lines_detail
