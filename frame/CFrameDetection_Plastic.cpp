// The plastic-card rule of the older frame pipeline: among all combinations of one valid border line per
// side, those whose opposite sides are parallel and as far apart as an ID-1 card (either way round) are
// card outlines; when every outline found agrees within 4 pixels, the frame is taken for the card's and
// the other lines of the four sides are dropped.
#include "frame/CFrameDetection.h"

#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// At most this many lines of one side take part (64^4 combinations at worst).
constexpr size_t kMaxSideLines = 64;
// Opposite sides are parallel within these slopes, and their distance is a card's within 10 pixels.
constexpr float kTopBottomSlope = 0.025f, kLeftRightSlope = 0.035f, kSizeTolerance = 10.0f;
// Outlines that differ by this much or more on any side are distinct.
constexpr int kDistinct = 5;

// Distance of a line from the image origin.
float originDistance(const CBorderLine& l) {
    return std::fabs(l.B) / std::sqrt(1.0f + l.A * l.A);
}

bool near(float d, float size) {
    const float e = d - size;
    return e > -kSizeTolerance && e < kSizeTolerance;
}

struct Corner {
    float x, y;
};

// Crossing of the horizontal line y = A x + B and the vertical line x = A' y + B'.
void crossing(const CBorderLine& h, const CBorderLine& v, Corner& c) {
    c.x = (v.A * h.B + v.B) / (1.0f - h.A * v.A);
    c.y = h.A * c.x + h.B;
}

// Pair classes of two opposite sides: bit 0 for a distance of the card's width (left-right) or height
// (top-bottom), bit 1 for the other way round, so that a combination is an outline when the classes of
// its two pairs share a bit.
std::vector<uint8_t> pairClasses(const std::vector<int>& a, const std::vector<int>& b,
                                 const CVector<CBorderLine*>& lines, float slopeLimit, float size0,
                                 float size1) {
    std::vector<uint8_t> classes(a.size() * b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        const CBorderLine& p = *lines[a[i]];
        for (size_t j = 0; j < b.size(); ++j) {
            const CBorderLine& q = *lines[b[j]];
            if (!(std::fabs(p.A - q.A) < slopeLimit))
                continue;
            const float d = std::fabs(originDistance(p) - originDistance(q));
            classes[i * b.size() + j] =
                static_cast<uint8_t>((near(d, size0) ? 1 : 0) | (near(d, size1) ? 2 : 0));
        }
    }
    return classes;
}

} // namespace

void CFrameDetection::FindPlasticCardFrame() {
    CStopWatch watch;
    std::vector<int> sides[4];
    for (int i = 0; i < m_borderLines.count; ++i) {
        const CBorderLine& l = *m_borderLines[i];
        if (l.valid && l.side >= CBorderLine::kLeft && l.side <= CBorderLine::kBottom &&
            sides[l.side].size() < kMaxSideLines)
            sides[l.side].push_back(i);
    }
    const bool complete = std::all_of(sides, sides + 4, [](const std::vector<int>& s) { return !s.empty(); });
    if (complete) {
        const std::vector<int>&lefts = sides[CBorderLine::kLeft], &tops = sides[CBorderLine::kTop];
        const std::vector<int>&rights = sides[CBorderLine::kRight], &bottoms = sides[CBorderLine::kBottom];
        const std::vector<uint8_t> lr =
            pairClasses(lefts, rights, m_borderLines, kLeftRightSlope, m_cardWr, m_cardHr);
        const std::vector<uint8_t> tb =
            pairClasses(tops, bottoms, m_borderLines, kTopBottomSlope, m_cardHr, m_cardWr);
        // The partners of each line that make a pair of some class, in index order.
        auto partners = [](const std::vector<uint8_t>& classes, size_t rows, size_t cols) {
            std::vector<std::vector<int>> out(rows);
            for (size_t i = 0; i < rows; ++i)
                for (size_t j = 0; j < cols; ++j)
                    if (classes[i * cols + j])
                        out[i].push_back(static_cast<int>(j));
            return out;
        };
        const auto lrPartners = partners(lr, lefts.size(), rights.size());
        const auto tbPartners = partners(tb, tops.size(), bottoms.size());
        // The corners depend on one horizontal and one vertical line each: computed once per pair.
        auto corners = [&](const std::vector<int>& hs, const std::vector<int>& vs) {
            std::vector<Corner> out(hs.size() * vs.size());
            for (size_t h = 0; h < hs.size(); ++h)
                for (size_t v = 0; v < vs.size(); ++v)
                    crossing(*m_borderLines[hs[h]], *m_borderLines[vs[v]], out[h * vs.size() + v]);
            return out;
        };
        const std::vector<Corner> tl = corners(tops, lefts), tr = corners(tops, rights);
        const std::vector<Corner> bl = corners(bottoms, lefts), br = corners(bottoms, rights);

        int run[4] = {10000, 10000, 0, 0}; // left, top, right, bottom
        int chosen[4] = {-1, -1, -1, -1};
        int outlines = 0;
        // One trace per outline: the sink is looked up once, the worst case holding 64^4 outlines.
        const bool tracing = TraceEnabled();
        auto segmentsOf = [&](int index) { return m_borderLines[index]->segments.size(); };
        for (size_t li = 0; li < lefts.size(); ++li)
            for (size_t ti = 0; ti < tops.size(); ++ti)
                for (int ri : lrPartners[li]) {
                    const uint8_t lrClass = lr[li * rights.size() + static_cast<size_t>(ri)];
                    for (int bi : tbPartners[ti]) {
                        if (!(lrClass & tb[ti * bottoms.size() + static_cast<size_t>(bi)]))
                            continue;
                        const int lines[4] = {lefts[li], tops[ti], rights[static_cast<size_t>(ri)],
                                              bottoms[static_cast<size_t>(bi)]};
                        const Corner& cTL = tl[ti * lefts.size() + li];
                        const Corner& cTR = tr[ti * rights.size() + static_cast<size_t>(ri)];
                        const Corner& cBL = bl[static_cast<size_t>(bi) * lefts.size() + li];
                        const Corner& cBR =
                            br[static_cast<size_t>(bi) * rights.size() + static_cast<size_t>(ri)];
                        const int rect[4] = {
                            roundCoord(std::min(cTL.x, cBL.x)), roundCoord(std::min(cTL.y, cTR.y)),
                            roundCoord(std::max(cTR.x, cBR.x)), roundCoord(std::max(cBL.y, cBR.y))};
                        if (outlines == 0) {
                            std::copy(rect, rect + 4, run);
                            std::copy(lines, lines + 4, chosen);
                            outlines = 1;
                        } else {
                            bool distinct = false;
                            for (int s = 0; s < 4; ++s)
                                distinct = distinct || std::abs(rect[s] - run[s]) >= kDistinct;
                            outlines += distinct;
                            // Each side widens the running frame outward on its own, keeping the line
                            // with more segments.
                            for (int s = 0; s < 4; ++s) {
                                const bool wider = s < 2 ? rect[s] < run[s] : rect[s] > run[s];
                                if (!wider)
                                    continue;
                                run[s] = rect[s];
                                if (segmentsOf(chosen[s]) < segmentsOf(lines[s]))
                                    chosen[s] = lines[s];
                            }
                        }
                        if (tracing)
                            Trace("Plastic Card Has been found: l:%3d,t:%3d,r:%3d,b:%3d - "
                                  "Lines:%3d,%3d,%3d,%3d\n",
                                  rect[0], rect[1], rect[2], rect[3], chosen[0], chosen[1], chosen[2],
                                  chosen[3]);
                    }
                }
        if (outlines == 1) {
            m_fitsCard = 1;
            for (int s = 0; s < 4; ++s)
                for (int i : sides[s])
                    if (i != chosen[s])
                        m_borderLines[i]->valid = 0;
        }
    }
    if (m_debug)
        Trace("UpdatePlasticFrame Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
}
