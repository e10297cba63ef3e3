// Joining the chains of one text line: chains that continue each other on the same line (a wide word
// gap, a punctuation mark, a change of letter size or a broken letter ended the location walk) are
// linked to their nearest right neighbour and merged, unless a stored vertical line, a frame or a gap
// too wide for the line height separates them. Also the obstacle tests the joiners use.
#include "CContours.h"

#include "contours/ChainLocation.h"
#include "contours/ChainStages.h"
#include "contours/PositionBuckets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using quindle::contours::chainRange;
using quindle::contours::ChainRange;
using quindle::contours::isValidChain;

namespace {

enum class Joiner { kMain, kPassport, kRelative };

// At most this many chains are merged into one per run.
constexpr int kMaxMergeRun = 100;
constexpr int kNoGap = 100000;
// Facing ends this far apart or overlapping by up to this much count as adjacent.
constexpr int kAdjacentOverlap = 5;
// A same-line neighbour's edge strength lies within these factors of the chain's own.
constexpr float kMinGradRatio = 0.5f;
constexpr float kMaxGradRatio = 1.5f;
// Chains of the relative joiner whose character areas differ more than this are not one line.
constexpr long long kMaxAreaRatio = 12;
// The passport joiner takes the edge strength of the facing four spots of chains longer than ten.
constexpr int kPartialGradMinChars = 10;
constexpr int kPartialGradSpots = 4;

float lineHeight(const CHAIN_INFO& c) {
    return c.BotYAtCenter - c.TopYAtCenter;
}

// The chain's top line extended to x.
float topAt(const CHAIN_INFO& c, float x) {
    return c.TopYAtCenter + (x - c.CenterX) * c.Slope;
}

float overlap(float a0, float a1, float b0, float b1) {
    return std::min(a1, b1) - std::max(a0, b0);
}

bool gradsAgree(float gI, float gJ) {
    return kMinGradRatio * gI <= gJ && gJ <= kMaxGradRatio * gI;
}

// Whether j continues i on its line, for the main and the relative joiner.
bool sameLineCandidate(Joiner kind, const CHAIN_INFO& i, const CHAIN_INFO& j, int scale, float minOverlap) {
    const float hI = lineHeight(i), hJ = lineHeight(j);
    int tol = scale == 2 ? 10 : 5;
    if (kind == Joiner::kRelative)
        tol = static_cast<int>(std::max(0.25f * hI, static_cast<float>(tol)));
    const int adj = scale == 2 ? 20 : 10;
    if (!(std::abs(j.AvHeight - i.AvHeight) <= tol || std::fabs(hJ - hI) <= static_cast<float>(tol)))
        return false;
    const int gap = j.Left - i.Right;
    if (kind == Joiner::kRelative) {
        const long long areaI = static_cast<long long>(i.AvWidth) * i.AvHeight;
        const long long areaJ = static_cast<long long>(j.AvWidth) * j.AvHeight;
        if (areaJ > kMaxAreaRatio * areaI || areaI > kMaxAreaRatio * areaJ)
            return false;
        if (gap < 0 && -gap >= ((3 * (j.Right - j.Left) + 3) >> 2))
            return false;
    }

    const float jl = j.Left, jr = j.Right;
    const float oLeft = overlap(topAt(i, jl), topAt(i, jl) + hI, j.LTRB[0], j.LTRB[1]);
    const float oRight = overlap(topAt(i, jr), topAt(i, jr) + hI, j.LTRB[2], j.LTRB[3]);
    float fa = 0, fb = 0;
    if (oLeft > 0 && oRight > 0) {
        fa = oLeft / hI;
        fb = oRight / hI;
    } else {
        const bool adjacent =
            -kAdjacentOverlap <= gap && gap <= adj && overlap(i.LTRB[2], i.LTRB[3], j.LTRB[0], j.LTRB[1]) > 0;
        if (!adjacent)
            return false;
    }
    if (fa < minOverlap || fb < minOverlap) {
        // Seen from j: its band against i's end intervals.
        const float rLeft = overlap(topAt(j, jl), topAt(j, jl) + hJ, i.LTRB[0], i.LTRB[1]);
        const float rRight = overlap(topAt(j, jr), topAt(j, jr) + hJ, i.LTRB[2], i.LTRB[3]);
        if (!(rLeft > 0 && rRight > 0))
            return false;
        fa = rLeft / hJ;
        fb = rRight / hJ;
    }
    return fa >= minOverlap && fb >= minOverlap && gradsAgree(i.GradAv, j.GradAv);
}

// The passport joiner compares the bands at the chains' centres (at the facing end where the partner is
// too short for its slope to be trusted) and the edge strength of the facing ends.
bool passportCandidate(CContours& store, int bufN, CHAIN_INFO& i, CHAIN_INFO& j, float minOverlap) {
    if (!(i.LTRB[2] < j.LTRB[1] && j.LTRB[0] < i.LTRB[3]))
        return false;
    const float maxAvH = static_cast<float>(std::max(i.AvHeight, j.AvHeight));
    if (maxAvH <= 0)
        return false;
    const float hI = lineHeight(i), hJ = lineHeight(j);

    float aTop = i.TopYAtCenter, aBot = i.TopYAtCenter + hI, x = i.CenterX;
    const bool shortJ = j.nChars < 4;
    const bool raisedJ = (j.nChars == 4 || j.nChars == 5) && j.Top < topAt(j, x);
    if (shortJ || raisedJ) {
        const float half = std::fabs(0.5f * (i.Right - i.Left) * i.Slope);
        aTop += half;
        aBot -= half;
        x = i.Right;
    }
    const float first = overlap(aTop, aBot, topAt(j, x), topAt(j, x) + hJ) / maxAvH;

    float bTop = j.TopYAtCenter, bBot = j.TopYAtCenter + hJ;
    x = j.CenterX;
    if (i.nChars < 4) {
        const float half = std::fabs(0.5f * (j.Right - j.Left) * j.Slope);
        bTop -= half;
        bBot += half;
        x = j.Left;
    }
    const float second = overlap(bTop, bBot, topAt(i, x), topAt(i, x) + hI) / maxAvH;
    if (first < minOverlap || second < minOverlap)
        return false;

    const float gI =
        i.nChars > kPartialGradMinChars ? store.CalcChainPartialGrad(&i, bufN, -kPartialGradSpots) : i.GradAv;
    const float gJ =
        j.nChars > kPartialGradMinChars ? store.CalcChainPartialGrad(&j, bufN, kPartialGradSpots) : j.GradAv;
    return gradsAgree(gI, gJ);
}

// The height a joiner takes for the largest linkable gap of a chain: its line height (the passport
// joiner: its mean character height), as a magnitude.
double joinHeight(Joiner kind, const CHAIN_INFO& c) {
    return kind == Joiner::kPassport ? std::abs(static_cast<double>(c.AvHeight))
                                     : std::fabs(static_cast<double>(lineHeight(c)));
}

// Right neighbours by position. Chain j is keyed by (j.Left, j.LTRB[0]). Every candidate test needs j's
// left-end interval [LTRB[0], LTRB[1]] to overlap i's band extended to j.Left or, for adjacent ends (and
// always in the passport joiner), i's right-end interval; that interval is at most maxSpan high. A link
// is made only below a gap of the larger gap factor (the delimiter rule's included) times the larger of
// the two heights, at most maxHeight: a nearest candidate farther away is refused whatever it is, so no
// chain beyond needs looking at.
class RightNeighbours {
public:
    RightNeighbours(Joiner kind, const ChainRange& range) : m_kind(kind), m_byLeftEnd(5) {
        for (int b = range.lo; b < range.hi; ++b) {
            const CHAIN_INFO& j = range.chains[b];
            if (!isValidChain(j))
                continue;
            m_byLeftEnd.add(b, j.Left, j.LTRB[0]);
            m_maxSpan = std::max(m_maxSpan, static_cast<double>(j.LTRB[1]) - j.LTRB[0]);
            // A height that is not a number fails every gap test; it bounds nothing.
            const double h = joinHeight(kind, j);
            if (h > m_maxHeight)
                m_maxHeight = h;
        }
        m_byLeftEnd.finish();
    }

    // Visits a superset of the chains that the candidate test can accept as i's right neighbour at a
    // gap that could still be linked (some of them twice).
    template <class Visit>
    void visit(const CHAIN_INFO& i, int scale, float gapFactor, float delimGapFactor,
               Visit visitChain) const {
        const double factor =
            std::max(std::fabs(static_cast<double>(gapFactor)), static_cast<double>(delimGapFactor));
        // The largest gap that can be linked, and one more for the float products of the gap tests.
        const double maxGap = factor * std::max(joinHeight(m_kind, i), m_maxHeight) + 1.0;
        const double xLo = std::floor(static_cast<double>(i.CenterX)), xHi = i.Right + maxGap;
        const double endLo = i.LTRB[2] - m_maxSpan - 1.0, endHi = i.LTRB[3] + 1.0;
        if (m_kind == Joiner::kPassport) {
            m_byLeftEnd.query(xLo, xHi, endLo, endHi, visitChain);
            return;
        }
        const int adj = scale == 2 ? 20 : 10;
        m_byLeftEnd.query(std::max(xLo, i.Right - static_cast<double>(kAdjacentOverlap)), i.Right + adj,
                          endLo, endHi, visitChain);
        // i's band over the reach: its top line is straight, so the band's extremes lie at the two ends.
        const double hI = lineHeight(i);
        auto top = [&](double x) { return static_cast<double>(i.TopYAtCenter) + (x - i.CenterX) * i.Slope; };
        const double t0 = top(xLo), t1 = top(xHi);
        const double bandLo = std::min({t0, t1, t0 + hI, t1 + hI});
        const double bandHi = std::max({t0, t1, t0 + hI, t1 + hI});
        // Single-precision rounding of the band far from the chain's centre.
        const double slack = 2.0 + 1e-5 * (std::fabs(bandLo) + std::fabs(bandHi));
        m_byLeftEnd.query(xLo, xHi, bandLo - m_maxSpan - slack, bandHi + slack, visitChain);
    }

private:
    Joiner m_kind;
    quindle::contours::PositionBuckets m_byLeftEnd;
    double m_maxSpan = 0;
    double m_maxHeight = 0;
};

bool anyFrameChain(CContours& store) {
    for (int b = 0; b < 3; ++b) {
        const ChainRange range = chainRange(store, b);
        for (int k = range.lo; k < range.hi; ++k)
            if (range.chains[k].Stat == kChainFrame)
                return true;
    }
    return false;
}

// Link pass: each valid chain gets the nearest acceptable right neighbour in LinkedChain: the candidate
// of smallest gap, the lowest index among equal gaps.
void linkPass(CContours& store, int bufN, Joiner kind, int scale, float gapFactor, float minOverlap,
              const ChainRange& range) {
    CHAIN_INFO* const chains = range.chains;
    const int delimMargin = kind == Joiner::kRelative ? 14 : 4;
    const float delimGapFactor = kind == Joiner::kRelative ? 3.0f : 5.0f;
    const RightNeighbours neighbours(kind, range);
    // The frame test scans every chain of three buffers; without a frame chain it always answers none.
    const bool frames = anyFrameChain(store);
    for (int a = range.lo; a < range.hi; ++a) {
        CHAIN_INFO& i = chains[a];
        if (!isValidChain(i))
            continue;
        i.LinkedChain = -1;
        int best = -1, bestGap = kNoGap;
        float maxH = 0;
        neighbours.visit(i, scale, gapFactor, delimGapFactor, [&](int b) {
            CHAIN_INFO& j = chains[b];
            if (b == a || !isValidChain(j) || static_cast<float>(j.Left) - i.CenterX < 0)
                return true;
            const int gap = j.Left - i.Right;
            if (gap > bestGap || (gap == bestGap && b > best))
                return true;
            const bool ok = kind == Joiner::kPassport ? passportCandidate(store, bufN, i, j, minOverlap)
                                                      : sameLineCandidate(kind, i, j, scale, minOverlap);
            if (!ok || (gap == bestGap && b == best))
                return true;
            best = b;
            bestGap = gap;
            maxH = kind == Joiner::kPassport ? static_cast<float>(std::max(i.AvHeight, j.AvHeight))
                                             : std::max(lineHeight(i), lineHeight(j));
            return true;
        });
        if (best < 0)
            continue;
        const CHAIN_INFO& j = chains[best];
        bool delim = false;
        if (store.delimiters[bufN].GetSize() > 0)
            delim = store.LocateDelimiter(bufN, i.Right - delimMargin, std::min(i.Top, j.Top) - 4,
                                          j.Left + delimMargin, std::max(i.Bottom, j.Bottom) + 4);
        const float gap = static_cast<float>(bestGap);
        if (!(gap < maxH * gapFactor || (delim && gap < delimGapFactor * maxH)))
            continue;
        const bool crossed = kind == Joiner::kRelative
                                 ? store.CheckVlinesCrossing_Enhanced(i.Right, i.LTRB[2], i.LTRB[3], j.Left,
                                                                      j.LTRB[0], j.LTRB[1])
                                 : store.CheckVlinesCrossing(bufN, i.Right, i.LTRB[2], i.LTRB[3], j.Left,
                                                             j.LTRB[0], j.LTRB[1]);
        if (crossed || (frames && (store.GetFrameChainOccluding(i.Left, i.Top, i.Right, i.Bottom) != -1 ||
                                   store.GetFrameChainOccluding(j.Left, j.Top, j.Right, j.Bottom) != -1)))
            continue;
        i.LinkedChain = static_cast<INT16>(best);
    }
}

// Merge pass: every run of linked chains is merged into its first chain, from the end backwards, so
// that each recomputed chain already holds the spots of those after it.
bool mergePass(CContours& store, int bufN, Joiner kind, const ChainRange& range) {
    CHAIN_INFO* const chains = range.chains;
    SPOT_INFO* const spots = range.spots;
    const int nSp = quindle::contours::bufferSpots(store, bufN);
    auto validSpot = [&](int s) { return s >= 0 && s < nSp; };
    bool merged = false;
    int run[kMaxMergeRun];
    for (int k = range.lo; k < range.hi; ++k) {
        if (chains[k].Stat == kChainMerged)
            continue;
        int n = 0;
        run[n++] = k;
        for (int c = chains[k].LinkedChain; c != -1 && n < kMaxMergeRun; c = chains[c].LinkedChain) {
            // A link outside the range, or back into the run, ends it: a chain is merged only once.
            if (c < range.lo || c >= range.hi || chains[c].Stat == kChainMerged ||
                std::find(run, run + n, c) != run + n)
                break;
            run[n++] = c;
        }
        for (int t = n - 1; t >= 1; --t) {
            CHAIN_INFO& p = chains[run[t - 1]];
            CHAIN_INFO& c = chains[run[t]];
            if (!validSpot(c.FirstSpot) || !validSpot(p.LastSpot))
                break;
            spots[p.LastSpot].NextInChain = c.FirstSpot;
            spots[c.FirstSpot].PrevInChain = p.LastSpot;
            c.Stat = kChainMerged;
            p.Right = c.Right;
            if (kind == Joiner::kRelative)
                store.Calc_Chain_Parameters_New(bufN, p.FirstSpot, run[t - 1], 4, 0.0f, 0);
            else
                store.Calc_Chain_Parameters(bufN, p.FirstSpot, run[t - 1], false, 0.0f);
            merged = true;
        }
    }
    return merged;
}

bool joinSameLine(CContours& store, int bufN, Joiner kind, int scale, float gapFactor, float minOverlap) {
    const ChainRange range = chainRange(store, bufN);
    if (range.empty())
        return false;
    linkPass(store, bufN, kind, scale, gapFactor, minOverlap, range);
    return mergePass(store, bufN, kind, range);
}

int storedLines(const CContours& store, int b) {
    return std::clamp(store.nVLines[b], 0, CContours::kMaxVLines);
}

} // namespace

bool CContours::ConnectChains_OfSameLine(int bufN, int scaleArg, float gapFactor, float minOverlap) {
    return joinSameLine(*this, bufN, Joiner::kMain, scaleArg, gapFactor, minOverlap);
}

bool CContours::ConnectChains_OfSameLine_Pass(int bufN, int scaleArg, float gapFactor, float minOverlap) {
    return joinSameLine(*this, bufN, Joiner::kPassport, scaleArg, gapFactor, minOverlap);
}

bool CContours::ConnectChains_OfSameLine_New(int bufN, int scaleArg, float gapFactor, float minOverlap) {
    return joinSameLine(*this, bufN, Joiner::kRelative, scaleArg, gapFactor, minOverlap);
}

void CContours::Connect2Chains(int bufN, CHAIN_INFO* chains, SPOT_INFO* spots, int a, int b) {
    if (!chains || !spots || !validBuf(bufN) || a < 0 || b < 0 || a > maxChainIdx[bufN] ||
        b > maxChainIdx[bufN])
        return;
    const int limit = quindle::contours::spotLimit(*this, spots);
    const int last = chains[a].LastSpot, first = chains[b].FirstSpot;
    if (last < 0 || last >= limit || first < 0 || first >= limit)
        return;
    spots[last].NextInChain = static_cast<INT16>(first);
    spots[first].PrevInChain = static_cast<INT16>(last);
    chains[b].Stat = kChainMerged;
    chains[a].Right = chains[b].Right;
    Calc_Chain_Parameters(bufN, chains[a].FirstSpot, a, false, 0.0f);
}

bool CContours::CheckVlinesCrossing(int /*bufN*/, int x0, int top0, int bot0, int x1, int top1, int bot1) {
    const int need = ((bot0 - top0) + (bot1 - top1)) / 2;
    const int lo = std::min(top0, top1), hi = std::max(bot0, bot1);
    for (int b = 0; b < 3; ++b) {
        for (int k = 0; k < storedLines(*this, b); ++k) {
            const VLINE_INFO& v = vLines[b][k];
            bool between = false;
            if (v.Kind == kVLineVertical)
                between = x0 < v.Xc && v.Xc < x1;
            else if (v.Kind == kVLineBox)
                between = (x0 < v.X0 && v.X0 < x1) || (x0 < v.X1 && v.X1 < x1);
            if (!between)
                continue;
            // Lines entered by coordinates may run bottom-up. The overlap counts pixel rows: measured
            // as a plain difference it could never exceed the mean height of two aligned ends, and a
            // ruled line right across them would not keep them apart.
            const int y0 = std::min(v.Y0, v.Y1), y1 = std::max(v.Y0, v.Y1);
            if (std::min(hi, y1) - std::max(lo, y0) + 1 > need)
                return true;
        }
    }
    return false;
}

bool CContours::CheckVlinesCrossing_Enhanced(int x0, int top0, int bot0, int x1, int top1, int bot1) {
    const int minLen = 3 * std::max(bot1 - top1, bot0 - top0) + 3;
    const int commonLo = std::max(top0, top1), commonHi = std::min(bot0, bot1);
    for (int b = 0; b < 3; ++b) {
        for (int k = 0; k < storedLines(*this, b); ++k) {
            const VLINE_INFO& v = vLines[b][k];
            if (v.Spot < 0 || (v.Kind != kVLineVertical && v.Kind != kVLineBox))
                continue;
            const int y0 = std::min(v.Y0, v.Y1), y1 = std::max(v.Y0, v.Y1);
            if (y1 - y0 + 1 < minLen || y0 > commonLo || y1 < commonHi)
                continue;
            auto between = [&](int x) { return x0 < x && x < x1; };
            if (v.Kind == kVLineVertical ? between(v.Xc) : (between(v.X0) || between(v.X1)))
                return true;
        }
    }
    return false;
}

bool CContours::CheckHVlinesCrossing(RECT& r, int& xCross, int& yCross, int minLen) {
    xCross = yCross = -1;
    const int midRow = (r.top + r.bottom) >> 1;
    for (int b = 0; b < 3; ++b) {
        for (int k = 0; k < storedLines(*this, b); ++k) {
            const VLINE_INFO& v = vLines[b][k];
            if (v.Kind == kVLineVertical) {
                if (v.Y0 == v.Y1)
                    continue;
                const bool down = v.Y0 < v.Y1;
                const int xa = down ? v.X0 : v.X1, ya = down ? v.Y0 : v.Y1;
                const int xb = down ? v.X1 : v.X0, yb = down ? v.Y1 : v.Y0;
                const int xm =
                    xa + static_cast<int>(static_cast<long long>(midRow - ya) * (xb - xa) / (yb - ya));
                if (r.left < xm && xm < r.right && yb - ya > minLen &&
                    std::min(yb, static_cast<int>(r.bottom)) - std::max(ya, static_cast<int>(r.top)) >
                        (r.bottom - r.top) / 2) {
                    xCross = xm;
                    return true;
                }
            } else if (v.Kind == kVLineHorizontal) {
                const int xa = std::min(v.X0, v.X1), xb = std::max(v.X0, v.X1);
                if (r.top < v.Yc && v.Yc < r.bottom && xb - xa > minLen &&
                    std::min(xb, static_cast<int>(r.right)) - std::max(xa, static_cast<int>(r.left)) >
                        (r.right - r.left) / 2) {
                    yCross = v.Yc;
                    return true;
                }
            }
        }
    }
    return false;
}

int CContours::GetFrameChainOccluding(int x0, int y0, int x1, int y1) {
    for (int b = 0; b < 3; ++b) {
        const ChainRange range = chainRange(*this, b);
        for (int k = range.lo; k < range.hi; ++k) {
            const CHAIN_INFO& c = range.chains[k];
            if (c.Stat == kChainFrame && c.Left <= x0 && x1 <= c.Right && c.Top <= y0 && y1 <= c.Bottom)
                return k;
        }
    }
    return -1;
}
