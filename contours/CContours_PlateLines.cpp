// Car-plate text lines: the minimum points of a chain's first character paired with those of the
// characters around it vote for the line direction; the pairs on the highest and the lowest line of that
// direction give the top and bottom lines, and what lies inside them joins the chain.
#include "CContours.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Bins are 0.1 of slope wide and centred on 0, 0.1, 0.2 and so on; the two end bins also take
// everything steeper.
constexpr int kSlopeBins = 11;
constexpr int kMiddleBin = 5;
// Two intercepts within this many pixels lie on one line.
constexpr float kLineTol = 3.0f;
// Open contours weaker than this are noise beside a plate.
constexpr float kMinOpenGrad = 30.0f;
constexpr UINT16 kMinimumBit = 1;
constexpr UINT16 kOpenKind = 2;

// The spot index travels with each point, so votes, exclusions and merges can be traced back to a
// whole spot.
struct PlatePoint {
    float x, y;
    int spot;
};

// A chain point and a candidate point.
struct PlatePair {
    PlatePoint p, q;
};

// slopeSum holds slope times pair length and weightSum the lengths, so their quotient is the
// length-weighted mean slope of the bin.
struct SlopeBin {
    int count = 0;
    float slopeSum = 0, weightSum = 0;
    std::vector<PlatePair> pairs;
};

// Bin 5 is the flat one, lower bins hold negative slopes. For s = -0.2, k is 2 and 5.5 - 2
// truncates to bin 3; for s = 0.2, k is -2, k + 6.5 truncates to 4 and the bin is 11 - 4 = 7. The
// two branches mirror each other because the cast truncates toward zero.
int slopeBin(float s) {
    if (s <= -0.45f)
        return 0;
    if (s >= 0.45f)
        return 10;
    const float k = s / -0.1f;
    const int bin = s < 0 ? static_cast<int>(5.5f - k) : 11 - static_cast<int>(k + 6.5f);
    return std::clamp(bin, 0, kSlopeBins - 1);
}

// Mean of the intercepts of the pair's two points on a line of slope s.
float pairIntercept(const PlatePair& pr, float s) {
    return ((pr.q.y - s * pr.q.x) + (pr.p.y - s * pr.p.x)) / 2;
}

// Weighted slope and mean intercept of the pairs of one line.
void fitLine(const std::vector<PlatePair>& pairs, float& slope, float& intercept) {
    // Each pair's slope is weighted by its length, as a pixel of error tilts a long pair less than
    // a short one. Pairs with dx of 0 give no slope but still count in the intercept; an empty
    // list gives 0 for both results.
    float sw = 0, sws = 0;
    for (const PlatePair& pr : pairs) {
        const float dx = pr.q.x - pr.p.x, dy = pr.q.y - pr.p.y;
        if (dx == 0)
            continue;
        const float w = std::sqrt(dx * dx + dy * dy);
        sws += w * dy / dx;
        sw += w;
    }
    slope = sw > 0 ? sws / sw : 0.0f;
    float sum = 0;
    for (const PlatePair& pr : pairs)
        sum += pairIntercept(pr, slope);
    intercept = pairs.empty() ? 0.0f : sum / static_cast<float>(pairs.size());
}

// Looks only at the candidate side of the pairs; the chain's own first character is never matched.
bool holds(const std::vector<PlatePair>& pairs, int spot) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const PlatePair& pr) { return pr.q.spot == spot; });
}

} // namespace

int CContours::ConnectChains_forPlates(int buf, int width, int height, float factor, int minHeight) {
    if (!validBuf(buf) || !pChains[buf] || !pSpots[buf])
        return 0;
    CHAIN_INFO* const chains = pChains[buf];
    SPOT_INFO* const spots = pSpots[buf];
    // The limits are highest valid indices, hence the + 1; the counts are cut to them so that
    // later index checks need only nCh and nSp.
    const int nCh = std::min(nChains[buf], maxChainIdx[buf] + 1);
    const int nSp = std::clamp(nSpots[buf], 0, maxSpotIdx[buf] + 1);
    const int cap = cornerCap[buf];
    const PATH_MINMAX* const minMax = MinMaxPoints(buf);

    // The minimum points of spot t, appended to pts; a record range outside the feature array is read
    // as no points.
    auto minimumPoints = [&](int t, std::vector<PlatePoint>& pts) {
        const SPOT_INFO& s = spots[t];
        // Held in 64 bits so that adding nCorners cannot overflow before the comparison with cap.
        const long long at = s.FirstCorner.index;
        if (!minMax || s.nCorners <= 0 || at < 0 || at + s.nCorners > cap)
            return;
        for (int k = 0; k < s.nCorners; ++k)
            if (minMax[at + k].Flags & kMinimumBit)
                pts.push_back({minMax[at + k].X, minMax[at + k].Y, t});
    };
    // The last chain of the LinkedChain list that starts at c; the walk stops at a chain met before.
    auto lastLinked = [&](int c) {
        int last = c;
        // The step limit ends the walk even when the links form a loop that does not lead back to
        // c.
        for (int steps = 0; steps < nCh; ++steps) {
            const int next = chains[last].LinkedChain;
            if (next < 0 || next >= nCh || next == c)
                break;
            last = next;
        }
        return last;
    };

    std::vector<int> columns(static_cast<size_t>(std::max(width, 0)));
    std::vector<PlatePoint> chainPts, candPts;
    std::vector<int> excluded;
    int plates = 0;

    for (int c = std::max(firstChain[buf], 0); c < nCh; ++c) {
        CHAIN_INFO& ch = chains[c];
        // This also passes over chains that an earlier round of this loop merged into its own
        // plate.
        if (ch.Stat != kChainValid) {
            ch.Sel = 0;
            continue;
        }
        const int h = ch.AvHeight;
        // A chain without height can form no line.
        if (h < minHeight || h <= 0 || ch.FirstSpot < 0 || ch.FirstSpot >= nSp) {
            ch.Sel = 0;
            continue;
        }
        // factor is used twice: here as the reach in character heights, and below, halved, as the
        // least number of pairs per line.
        const float reach = static_cast<float>(h) * factor;

        chainPts.clear();
        minimumPoints(ch.FirstSpot, chainPts);
        if (chainPts.empty()) {
            ch.Sel = 0;
            continue;
        }

        candPts.clear();
        // The band is one character height taller than the chain on both sides; the overlap test
        // in the loop then narrows it to the chain's own rows.
        SetRowsBand(0, std::max(0, ch.Top - h), std::min(height, ch.Bottom + h));
        for (int t = GetNextBoxSpot(); t != -1; t = GetNextBoxSpot()) {
            if (t < 0 || t >= nSp)
                continue;
            const SPOT_INFO& s = spots[t];
            if (t == ch.FirstSpot && s.ChainIndex == c)
                continue;
            if (s.Kind == kOpenKind && s.GradAv < kMinOpenGrad)
                continue;
            if (ch.Top > s.Bottom || s.Top > ch.Bottom)
                continue;
            // Both outer distances must fit. With a chain from 100 to 300 and a reach of 200, a
            // spot from 310 to 320 fails because 320 - 100 is 220.
            if (std::abs(s.Right - ch.Left) > reach || std::abs(ch.Right - s.Left) > reach)
                continue;
            if (static_cast<float>(s.Bottom - s.Top) < 0.3f * static_cast<float>(h))
                continue;
            minimumPoints(t, candPts);
        }

        // Spots beyond a gap of h empty columns on either side of the first character do not vote.
        std::fill(columns.begin(), columns.end(), -1);
        // Only minimum points mark a column, not the width of a spot, and the last point written
        // to a column wins.
        for (const PlatePoint& q : candPts) {
            const int col = static_cast<int>(q.x + 0.5f);
            if (col >= 0 && col < width)
                columns[static_cast<size_t>(col)] = q.spot;
        }
        int xmin = static_cast<int>(chainPts[0].x + 0.5f), xmax = xmin;
        for (const PlatePoint& p : chainPts) {
            xmin = std::min(xmin, static_cast<int>(p.x + 0.5f));
            xmax = std::max(xmax, static_cast<int>(p.x + 0.5f));
        }
        excluded.clear();
        auto exclude = [&](int from, int to) {
            for (int col = std::max(from, 0); col <= std::min(to, width - 1); ++col) {
                const int t = columns[static_cast<size_t>(col)];
                if (t >= 0 && std::find(excluded.begin(), excluded.end(), t) == excluded.end())
                    excluded.push_back(t);
            }
        };
        int run = 0;
        // With h = 20 and xmin = 200, columns 199 to 180 being empty brings run to 20 at column
        // 180, and the spots marked in columns 0 to 178 are excluded with all their points.
        for (int col = std::min(xmin - 1, width - 1); col >= 0; --col) {
            run = columns[static_cast<size_t>(col)] < 0 ? run + 1 : 0;
            if (run >= h) {
                exclude(0, col - 2);
                break;
            }
        }
        run = 0;
        for (int col = std::max(xmax + 1, 0); col < width; ++col) {
            run = columns[static_cast<size_t>(col)] < 0 ? run + 1 : 0;
            if (run >= h) {
                exclude(col + 2, width - 1);
                break;
            }
        }

        SlopeBin bins[kSlopeBins];
        // Integer division gives 0 for h below 5, so the separate dx == 0 test below is what
        // prevents a division by zero.
        const int minDx = h / 5;
        for (const PlatePoint& p : chainPts) {
            for (const PlatePoint& q : candPts) {
                const float dx = q.x - p.x, dy = q.y - p.y;
                if (std::fabs(dx) < static_cast<float>(minDx) || dx == 0)
                    continue;
                if (std::find(excluded.begin(), excluded.end(), q.spot) != excluded.end())
                    continue;
                const float s = dy / dx, w = std::sqrt(dx * dx + dy * dy);
                SlopeBin& bin = bins[slopeBin(s)];
                ++bin.count;
                bin.slopeSum += w * s;
                bin.weightSum += w;
                bin.pairs.push_back({p, q});
            }
        }

        // The fullest of bins 1 to 9; on equal counts the one nearer the middle, then the lower one.
        int best = kMiddleBin;
        // Bins 0 and 10, slopes of 0.45 and steeper, are never candidates for the text direction.
        for (int d = 1; d <= 4; ++d)
            for (int bi : {kMiddleBin - d, kMiddleBin + d})
                if (bins[bi].count > bins[best].count)
                    best = bi;
        const SlopeBin& bin = bins[best];
        if (bin.count == 0 || !(bin.weightSum > 0)) {
            ch.Sel = 0;
            continue;
        }
        const float sStar = bin.slopeSum / bin.weightSum;

        std::vector<PlatePair> topList, botList;
        // y grows downward, so the bottom line has the largest intercept. A level is set by the
        // pair that opens its list and does not move when others join: intercepts 50, 52, 54 put
        // 50 and 52 together, then 54 exceeds 50 by more than 3 and starts the bottom list afresh.
        // The result therefore depends on the order of the pairs.
        float botLevel = -100000.0f, topLevel = 100000.0f;
        for (const PlatePair& pr : bin.pairs) {
            const float b = pairIntercept(pr, sStar);
            if (b - botLevel > kLineTol) {
                botLevel = b;
                botList.clear();
            }
            if (std::fabs(b - botLevel) <= kLineTol)
                botList.push_back(pr);
            if (topLevel - b > kLineTol) {
                topLevel = b;
                topList.clear();
            }
            if (std::fabs(b - topLevel) <= kLineTol)
                topList.push_back(pr);
        }
        // With factor 10 and h = 20, each line needs 5 pairs and the levels must lie 14 pixels
        // apart, which keeps one line from serving as both top and bottom.
        const float minPairs = factor * 0.5f;
        if (static_cast<float>(topList.size()) < minPairs || static_cast<float>(botList.size()) < minPairs ||
            botLevel - topLevel < 0.7f * static_cast<float>(h)) {
            ch.Sel = 0;
            continue;
        }

        // At least three characters must reach both lines.
        int common[3];
        int nCommon = 0;
        for (const PlatePair& pr : topList) {
            if (nCommon == 3)
                break;
            if (holds(botList, pr.q.spot) &&
                std::find(common, common + nCommon, pr.q.spot) == common + nCommon)
                common[nCommon++] = pr.q.spot;
        }
        if (nCommon < 3) {
            ch.Sel = 0;
            continue;
        }

        // The line fields are written only after every test has passed, so a rejected chain keeps
        // its former values.
        fitLine(topList, ch.TopSlope, ch.TopIntercept);
        fitLine(botList, ch.BotSlope, ch.BotIntercept);
        ch.Slope = (ch.TopSlope + ch.BotSlope) / 2;
        ch.Intercept = (ch.TopIntercept + ch.BotIntercept) / 2;

        auto grow = [&](const std::vector<PlatePair>& pairs) {
            for (const PlatePair& pr : pairs) {
                const SPOT_INFO& s = spots[pr.q.spot];
                ch.Left = static_cast<INT16>(std::min<int>(ch.Left, s.Left));
                ch.Right = static_cast<INT16>(std::max<int>(ch.Right, s.Right));
                ch.Top = static_cast<INT16>(std::min<int>(ch.Top, s.Top));
                ch.Bottom = static_cast<INT16>(std::max<int>(ch.Bottom, s.Bottom));
            }
        };
        // The box must have grown over both lines before the loop below, which uses it to decide
        // what belongs to the plate.
        grow(topList);
        grow(botList);

        int last = lastLinked(c);
        // A spot appears once per minimum point. Repeats do no harm: a free spot already carries c
        // by then, and a chain already taken is no longer kChainValid.
        for (const PlatePoint& q : candPts) {
            SPOT_INFO& s = spots[q.spot];
            if (s.Left < ch.Left || s.Right > ch.Right || s.Top < ch.Top || s.Bottom > ch.Bottom)
                continue;
            if (s.ChainIndex < 0 || s.ChainIndex == c) {
                s.ChainIndex = static_cast<INT16>(c);
                continue;
            }
            const int t = s.ChainIndex;
            if (t >= nCh || chains[t].Stat != kChainValid)
                continue;
            // The other chain is taken whole through its link; its spots keep their own
            // ChainIndex.
            chains[t].Stat = kChainMerged;
            chains[t].Sel = 0;
            chains[last].LinkedChain = static_cast<INT16>(t);
            // The chain just added may bring a list of its own, so the end is searched again;
            // otherwise the next link would overwrite that list.
            last = lastLinked(c);
        }

        ch.Sel = 1;
        ++plates;
    }
    return plates;
}
