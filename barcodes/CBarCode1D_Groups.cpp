// Bar groups of the linear reader: straight lines fitted (RANSAC) through the tops and the bottoms of the
// edge segments, pairs of lines that share their segments, and the cleaning of each group's edge list:
// late members, merges of split edges, runs of light edges, edges too short for the bars, and gaps.
#include "CBarCode1D.h"

#include "Ransac.h"
#include "numeric/Rounding.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kMaxLines = 1000;    // fitted lines per side
constexpr int kMaxGroups = 1000;   // bar groups of the reader
constexpr int kMaxGapGroups = 999; // groups below which a gap opens a new group
constexpr int kMinLinePoints = 30;
constexpr float kPerpendicular = 0.1f;   // |edge slope + line slope| of an edge on a line
constexpr float kLateSlope = 0.2f;       // the same for a late member
constexpr float kLateBand = 50.0f;       // pixels beyond the group's intercepts where late members join
constexpr float kMergeDistance = 3.0f;   // intercepts closer than this are one edge
constexpr float kLightGrey = 165.0f;     // an edge whose darkest grey is above this may see no real bar
constexpr int kMaxLightRun = 6;          // light edges tolerated after a light edge
constexpr float kGapSplit = 60.0f;       // intercept gap that ends a group
constexpr float kGapAlwaysSplit = 80.0f; // even after a falling edge
// A light edge sees a real bar all the same when its contrast is that of print: 15 % of full scale (38
// grey levels) between a bar and its space, the least edge contrast of a readable linear symbol, which the
// 5-tap derivative (taps -1 -2 0 2 1) of a clean step gives three times over. A symbol printed light, or
// half of one faded, keeps its bars; noise on light paper stays below it.
constexpr int kPrintedEdgeDerivative = 3 * 38;

using quindle::roundHalfUp;

// Vertical distance of (x, y) from the line y = a x + b.
float lineDistance(float a, float b, float x, float y) {
    return a * x + b - y;
}

// An edge that sees no real bar: a light bar grey and no more contrast than noise.
bool seesNoBar(const EDGE_LINE& s) {
    return s.darkest > kLightGrey && std::abs(s.strength) < kPrintedEdgeDerivative;
}

bool sameSign(int a, int b) {
    return (a > 0 && b > 0) || (a < 0 && b < 0);
}

} // namespace

void CBarCode1D::recomputeBox(BAR_GROUP& g) const {
    int xMin = m_iWidth, xMax = 0;
    int guard = m_iEdgeLines;
    for (int e = g.firstEdge; e >= 0 && guard-- > 0; e = m_EdgeLines.data[e].next) {
        const EDGE_LINE& s = m_EdgeLines.data[e];
        xMin = std::min({xMin, s.x0, s.x1});
        xMax = std::max({xMax, s.x0, s.x1});
    }
    if (xMin <= xMax) {
        g.xMin = xMin;
        g.xMax = xMax;
    }
}

int CBarCode1D::FindBarGroups() {
    const int n = m_iEdgeLines;
    EDGE_LINE* seg = m_EdgeLines.data;
    std::vector<int> sets[2]; // top ends, bottom ends
    for (int i = 0; i < n; ++i) {
        if (seg[i].y1 == seg[i].y0 || std::abs(seg[i].strength) < m_iMinEdgeStrength)
            continue;
        sets[0].push_back(i);
        sets[1].push_back(i);
    }
    std::vector<float> lines[2]; // slope, intercept of each fitted line
    int found[2] = {0, 0};
    bool active[2] = {true, true};
    const double minPoints = std::max(30.0, 0.1 * n);
    Ransac<int, RansacLine> fitter(2, 1);
    std::vector<int> points;
    bool fitting = true;
    while (fitting && (active[0] || active[1]) && found[0] < kMaxLines && found[1] < kMaxLines) {
        for (int side = 0; side < 2 && fitting; ++side) {
            if (!active[side])
                continue;
            std::vector<int>& set = sets[side];
            if (double(set.size()) <= minPoints) {
                active[side] = false;
                continue;
            }
            points.clear();
            for (int i : set) {
                points.push_back(side == 0 ? seg[i].x0 : seg[i].x1);
                points.push_back(side == 0 ? seg[i].y0 : seg[i].y1);
            }
            bool ok = false;
            try {
                ok = fitter.test(points.data(), static_cast<uint32_t>(set.size()), 0.99, 0.85, 0.0, 7.0, 1);
            } catch (const NotEnoughEquationsT&) {
                fitting = false;
                break;
            }
            if (!ok) {
                active[side] = false;
                continue;
            }
            const float a = static_cast<float>(fitter.parameters(0, 0));
            const float b = static_cast<float>(fitter.parameters(1, 0));
            const int id = found[side]++;
            std::vector<int> kept;
            for (size_t k = 0; k < set.size(); ++k) {
                EDGE_LINE& s = seg[set[k]];
                if (fitter.model->mask[k] && std::fabs(s.slope + a) < kPerpendicular)
                    (side == 0 ? s.topLine : s.bottomLine) = id;
                else if (std::abs(s.strength) >= m_iMinEdgeStrength)
                    kept.push_back(set[k]);
            }
            if (set.size() - kept.size() < size_t(kMinLinePoints))
                active[side] = false;
            set.swap(kept);
            lines[side].push_back(a);
            lines[side].push_back(b);
        }
    }
    return BuildBarGroups(lines[0].data(), found[0], lines[1].data(), found[1]);
}

int CBarCode1D::BuildBarGroups(const float* topLines, int nTop, const float* bottomLines, int nBottom) {
    Trace("loop top groups");
    const int n = m_iEdgeLines;
    const EDGE_LINE* seg = m_EdgeLines.data;
    // The line of the other side that most segments of a line share, when it holds enough of them.
    const auto partners = [&](int nLines, int nOther, bool ofTop) {
        std::vector<int> partner(nLines, -1);
        std::vector<int> members(nLines, 0);
        std::vector<int> shared(static_cast<size_t>(nLines) * std::max(nOther, 1), 0);
        for (int i = 0; i < n; ++i) {
            const int own = ofTop ? seg[i].topLine : seg[i].bottomLine;
            const int other = ofTop ? seg[i].bottomLine : seg[i].topLine;
            if (own < 0 || own >= nLines)
                continue;
            ++members[own];
            if (other >= 0 && other < nOther)
                ++shared[static_cast<size_t>(own) * nOther + other];
        }
        for (int l = 0; l < nLines; ++l) {
            int best = -1, count = 0;
            for (int o = 0; o < nOther; ++o) {
                const int c = shared[static_cast<size_t>(l) * nOther + o];
                if (c > count) {
                    count = c;
                    best = o;
                }
            }
            if (count > 0) {
                const float ratio = float(members[l]) / float(count);
                if (ratio > 0.5f && ratio < 2.0f)
                    partner[l] = best;
            }
        }
        return partner;
    };
    const std::vector<int> topPartner = partners(nTop, nBottom, true);
    const std::vector<int> bottomPartner = partners(nBottom, nTop, false);

    m_iBarGroups = 0;
    for (int t = 0; t < nTop && m_iBarGroups < kMaxGroups; ++t) {
        Trace("loop lines1\n");
        const int b = topPartner[t];
        if (b < 0 || bottomPartner[b] != t)
            continue;
        buildGroup(m_iBarGroups, t, b, topLines[2 * t], topLines[2 * t + 1], bottomLines[2 * b],
                   bottomLines[2 * b + 1]);
    }
    return m_iBarGroups;
}

void CBarCode1D::buildGroup(int group, int topLine, int bottomLine, float aT, float bT, float aB, float bB) {
    EDGE_LINE* seg = m_EdgeLines.data;
    const int n = m_iEdgeLines;
    const float expected = -(aT + aB) / 2;
    std::vector<int> list;
    int xMin = m_iWidth, xMax = 0;
    float slopeSum = 0;
    long long strengthSum = 0;
    for (int i = 0; i < n; ++i) {
        const EDGE_LINE& s = seg[i];
        if (s.group != -1 || (s.topLine != topLine && s.bottomLine != bottomLine) ||
            std::fabs(s.slope - expected) >= kPerpendicular)
            continue;
        list.push_back(i);
        xMin = std::min({xMin, s.x0, s.x1});
        xMax = std::max({xMax, s.x0, s.x1});
        slopeSum += s.slope;
        strengthSum += std::abs(s.strength);
    }
    if (list.empty())
        return;

    BAR_GROUP g{};
    g.xMin = xMin;
    g.xMax = xMax;
    g.barCount = static_cast<int>(list.size());
    g.yTop = static_cast<int>(std::max(aT * xMin + bT, aT * xMax + bT));
    g.yBottom = static_cast<int>(std::min(aB * xMin + bB, aB * xMax + bB));
    g.barHeight = std::fabs(std::fabs(bT) / std::sqrt(aT * aT + 1) - std::fabs(bB) / std::sqrt(aB * aB + 1));
    g.slope = slopeSum / float(g.barCount);
    const int meanStrength = static_cast<int>(strengthSum / g.barCount);
    g.topSlope = aT;
    g.topIntercept = bT;
    g.bottomSlope = aB;
    g.bottomIntercept = bB;
    const auto refit = [&](EDGE_LINE& s) {
        s.slope = g.slope;
        s.intercept = (s.sumX - float(s.sumY) * g.slope) / float(s.count);
    };
    const auto byIntercept = [&](int a, int b) { return seg[a].intercept < seg[b].intercept; };
    for (int i : list) {
        seg[i].group = group;
        refit(seg[i]);
    }
    std::sort(list.begin(), list.end(), byIntercept);

    // Late members: edges of the same direction near the group that touch its lines or start between them.
    float lowI = seg[list.front()].intercept - kLateBand;
    float highI = seg[list.back()].intercept + kLateBand;
    for (int i = 0; i < n; ++i) {
        EDGE_LINE& s = seg[i];
        if (s.group != -1 || s.intercept < lowI || s.intercept > highI ||
            std::fabs(s.slope + aT) >= kLateSlope || std::fabs(s.slope + aB) >= kLateSlope)
            continue;
        const float t0 = lineDistance(aT, bT, float(s.x0), float(s.y0));
        const float t1 = lineDistance(aT, bT, float(s.x1), float(s.y1));
        const float b0 = lineDistance(aB, bB, float(s.x0), float(s.y0));
        const float b1 = lineDistance(aB, bB, float(s.x1), float(s.y1));
        const bool between = t0 < 0 && b0 > 0;
        if (!(t0 * t1 <= 1e-20f || b0 * b1 <= 1e-20f || between))
            continue;
        s.group = group;
        refit(s);
        s.x0 = roundHalfUp(s.intercept + s.slope * float(s.y0));
        s.x1 = roundHalfUp(s.intercept + s.slope * float(s.y1));
        list.insert(std::upper_bound(list.begin(), list.end(), i, byIntercept), i);
        lowI = std::min(lowI, s.intercept - kLateBand);
        highI = std::max(highI, s.intercept + kLateBand);
    }

    const auto drop = [&](int i) {
        seg[i].group = -1;
        seg[i].next = -1;
    };
    // Merges: one bar edge tracked twice.
    for (size_t k = 0; k + 1 < list.size();) {
        EDGE_LINE& e = seg[list[k]];
        EDGE_LINE& f = seg[list[k + 1]];
        if (f.intercept - e.intercept >= kMergeDistance || !sameSign(e.strength, f.strength)) {
            ++k;
            continue;
        }
        e.darkest = (e.darkest * float(e.count) + f.darkest * float(f.count)) / float(e.count + f.count);
        e.sumX += f.sumX;
        e.sumY += f.sumY;
        e.count += f.count;
        e.y0 = std::min(e.y0, f.y0);
        e.y1 = std::max(e.y1, f.y1);
        e.intercept = (e.sumX - float(e.sumY) * g.slope) / float(e.count);
        drop(list[k + 1]);
        list.erase(list.begin() + static_cast<long>(k) + 1);
    }
    // Light runs: more than six light edges after a light edge see no bars.
    for (size_t k = 0; k < list.size();) {
        if (!seesNoBar(seg[list[k]])) {
            ++k;
            continue;
        }
        size_t end = k + 1;
        while (end < list.size() && seesNoBar(seg[list[end]]))
            ++end;
        const int followers = static_cast<int>(end - k - 1);
        if (followers <= kMaxLightRun) {
            ++k;
            continue;
        }
        for (size_t j = k; j < end; ++j)
            drop(list[j]);
        list.erase(list.begin() + static_cast<long>(k), list.begin() + static_cast<long>(end));
        g.barCount -= followers;
    }
    // Length test on each edge cut to the two lines.
    const float h = g.barHeight;
    for (size_t k = 0; k < list.size();) {
        EDGE_LINE& s = seg[list[k]];
        s.x0 = roundHalfUp(s.intercept + s.slope * float(s.y0));
        s.x1 = roundHalfUp(s.intercept + s.slope * float(s.y1));
        const float dx = float(s.x1 - s.x0), dy = float(s.y1 - s.y0);
        const auto cut = [&](float a, float b, int& px, int& py) {
            const float f0 = lineDistance(a, b, float(s.x0), float(s.y0));
            const float f1 = lineDistance(a, b, float(s.x1), float(s.y1));
            const float denominator = dx * a - dy;
            if (!(f0 * f1 < -1e-20f) || std::fabs(f0) < 1e-20f || std::fabs(denominator) < 1e-20f)
                return;
            const float t = std::clamp(-f0 / denominator, 0.0f, 1.0f);
            px = roundHalfUp(float(s.x0) + t * dx);
            py = roundHalfUp(float(s.y0) + t * dy);
        };
        int nx0 = s.x0, ny0 = s.y0, nx1 = s.x1, ny1 = s.y1;
        cut(aT, bT, nx0, ny0);
        cut(aB, bB, nx1, ny1);
        s.x0 = nx0;
        s.y0 = ny0;
        s.x1 = nx1;
        s.y1 = ny1;
        float q = 0;
        if (h > 1e-20f) {
            const float cx = float(nx1 - nx0) / h, cy = float(ny1 - ny0) / h;
            q = cx * cx + cy * cy;
        }
        const bool weak = std::abs(s.strength) < meanStrength / 2;
        if (q < 1.0f / 9.0f || (weak && (q < 0.5625f || q > 1.5625f))) {
            drop(list[k]);
            list.erase(list.begin() + static_cast<long>(k));
        } else {
            ++k;
        }
    }
    if (list.empty()) {
        // Every edge failed the tests: the group stays, without edges, with the bars it was found with,
        // so that a read of it answers "Failed to read" (bars were found) and not "Not found".
        g.firstEdge = g.leftEdge = g.lastEdge = g.rightEdge = -1;
        m_BarGroups.data[group] = g;
        ++m_iBarGroups;
        return;
    }

    // Gaps: the edges after a wide gap form a group of their own.
    const auto close = [&](BAR_GROUP& piece, size_t from, size_t to) {
        for (size_t j = from; j < to; ++j)
            seg[list[j]].next = j + 1 < to ? list[j + 1] : -1;
        piece.firstEdge = piece.leftEdge = list[from];
        piece.lastEdge = piece.rightEdge = list[to - 1];
        recomputeBox(piece);
    };
    int current = group;
    m_BarGroups.data[current] = g;
    ++m_iBarGroups;
    size_t start = 0;
    for (size_t k = 0; k < list.size(); ++k) {
        if (k > start) {
            const float gap = seg[list[k]].intercept - seg[list[k - 1]].intercept;
            const bool falling = seg[list[k - 1]].strength < 0;
            if (gap >= kGapSplit && !(gap < kGapAlwaysSplit && falling)) {
                BAR_GROUP& piece = m_BarGroups.data[current];
                const int previousCount = piece.barCount;
                const int kept = static_cast<int>(k - start);
                piece.barCount = kept;
                close(piece, start, k);
                if (m_iBarGroups >= kMaxGapGroups) {
                    for (size_t j = k; j < list.size(); ++j)
                        drop(list[j]);
                    list.resize(k);
                    return;
                }
                BAR_GROUP next = piece;
                next.barCount = previousCount - kept;
                current = m_iBarGroups++;
                m_BarGroups.data[current] = next;
                start = k;
            }
        }
        seg[list[k]].group = current;
    }
    close(m_BarGroups.data[current], start, list.size());
}
