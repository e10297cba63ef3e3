// Pieces that chain location leaves aside, taken back into the chains of a buffer: open edge chains at
// the two ends of a chain, groups of open contour pieces beyond its ends (the box is widened, nothing is
// linked), upper and lower halves of a broken character, and double-size spots at a chain end; with the
// two look-ups of the template chains.
#include "CContours.h"

#include "CChains.h"
#include "contours/ChainLocation.h"
#include "contours/ChainStages.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using quindle::contours::bufferSpots;
using quindle::contours::chainRange;
using quindle::contours::ChainRange;
using quindle::contours::isValidChain;

namespace {

// Capacity of the candidate arrays for one chain end; once it is reached, further pieces of the
// scan are passed over.
constexpr int kMaxEndCandidates = 256;
// Capacity of each side list in widenChain; spots are taken in index order, so with a full list
// the later ones are left out.
constexpr int kMaxSideCandidates = 512;
// An open piece may reach this share of its width past the chain end it is attached to.
constexpr float kMaxPieceOverlap = 0.2f;
// An open piece must exceed this share of the end spot's GradAv to be attached there.
constexpr float kEndGradFactor = 0.7f;
constexpr float kSideGradFactor = 0.75f;
// A group of pieces beyond a chain end must be at least this share of the chain's mean height.
constexpr float kMinGroupHeight = 0.66f;
// Chains whose top and bottom lines both stray more than two degrees from the reference are skipped.
constexpr float kMaxSideAngle = 0.034906585f;
constexpr float kPi = 3.14159265f;
// Stacked halves of one character lie at most this far apart.
constexpr float kMaxHalvesGap = 2.0f;
// More spots than this must share the joint band of two halves: a line of text around them.
constexpr int kMinBandPopulation = 3;

// Side bits an attached piece takes over from the chain's first spot in place of its own.
constexpr DWORD kSideMarks = SF_INNER | SF_OUTER;

// Cuts toward zero, so callers add 0.5 to round a positive value: 41.6 + 0.5 gives 42.
int truncToInt(float v) {
    return static_cast<int>(v);
}

// Widening of one chain over the open pieces beyond its ends (shared by the one-chain and the
// all-chains form).
struct SideWidening {
    int width, height;   // image size
    bool takeCandidates; // also Kind-1 character candidates, closed or not
    bool requireOpenChain;
    // Exclusive bound on Right - Left of a single piece, not of a group of pieces.
    int pieceWidthLimit; // < 0: twice the chain pitch
    // Times the line height, this is the largest distance between a piece and the chain's end
    // before widening.
    float gapFactor;
};

// One scan over the spots sorts the suitable pieces into a left and a right list; each list is
// then walked outward from the chain, group by group. Only the chain's box, corner rows and nChars
// change. Spots are read but never linked or altered, so a piece may serve several chains.
void widenChain(CContours& store, int bufN, CHAIN_INFO& c, const SideWidening& opt) {
    SPOT_INFO* const spots = store.pSpots[bufN];
    const int nSp = bufferSpots(store, bufN);

    int limit = opt.pieceWidthLimit;
    if (limit < 0) {
        // Without characters there is no pitch to divide by; the limit then comes from the full
        // width of the chain.
        if (c.nChars < 1) {
            Trace("'AddNonCloseSpots2Chain' bufN=%1d - [%5d,%5d - %5d,%5d] - nChars=0 !!!", bufN, c.Left,
                  c.Top, c.Right, c.Bottom);
            limit = 2 * (c.Right - c.Left) + 2;
        } else {
            // A chain over columns 100 to 199 with 5 characters has a pitch of 20, so pieces must
            // be narrower than 40.
            limit = 2 * (c.Right - c.Left + 1) / c.nChars;
        }
    }

    const float lineH = c.BotYAtCenter - c.TopYAtCenter;
    const float cx = 0.5f * (c.Left + c.Right);
    // Intercept of a line with the chain's mean slope that meets the top line at the box centre.
    // With cx = 200, TopSlope 0.02, Slope 0.01 and TopIntercept 50, b is 52, and both lines pass
    // through row 54 at column 200.
    const float b = cx * (c.TopSlope - c.Slope) + c.TopIntercept;
    const float yAtRight = c.Slope * opt.width + b;
    // Coarse row limits for the whole image width: the reference line is straight, so its extremes
    // lie at column 0 and at the right border. They reject most distant spots before the reference
    // line is evaluated at a spot's own columns.
    const float yLo = std::max(std::min(b, yAtRight) - 0.25f * lineH, 0.0f);
    const float yHi = std::min(std::max(b, yAtRight) + 1.25f * lineH, static_cast<float>(opt.height - 1));
    const float maxGap = lineH * opt.gapFactor;
    auto yRef = [&](float x) { return c.Slope * x + b; };
    // A chain without a usable end spot compares against no edge strength.
    auto endGrad = [&](int s) { return s >= 0 && s < nSp ? spots[s].GradAv : 0.0f; };
    // With no usable end spot the threshold is 0, and a piece with any positive GradAv passes.
    const float leftGrad = kSideGradFactor * endGrad(c.FirstSpot);
    const float rightGrad = kSideGradFactor * endGrad(c.LastSpot);

    int left[kMaxSideCandidates], right[kMaxSideCandidates];
    int nLeft = 0, nRight = 0;
    for (int k = 0; k < nSp; ++k) {
        const SPOT_INFO& s = spots[k];
        const bool piece =
            opt.takeCandidates && s.Kind == kSpotCandidate
                ? true
                : !(s.Flags & SF_CLOSED) && (!opt.requireOpenChain || (s.Flags & SF_OPENCHAIN));
        if (!piece || s.Top < yLo || s.Bottom > yHi || s.Right - s.Left >= limit)
            continue;
        // The same quarter-height margins as above, now around the line at the piece's own
        // columns, which matters for a sloping chain.
        const float r0 = yRef(s.Left), r1 = yRef(s.Right);
        if (s.Top < std::min(r0, r1) - 0.25f * lineH || s.Bottom > std::max(r0, r1) + 1.25f * lineH)
            continue;
        // The gap may be negative, so a piece overlapping the chain's end still counts. The Right
        // and Left conditions of the two tests exclude each other, and a piece that covers the
        // chain from end to end enters neither list.
        if (nLeft < kMaxSideCandidates && s.Left <= c.Left && s.Right < c.Right &&
            c.Left - s.Right < maxGap && s.GradAv > leftGrad)
            left[nLeft++] = k;
        if (nRight < kMaxSideCandidates && s.Right >= c.Right && s.Left > c.Left &&
            s.Left - c.Right < maxGap && s.GradAv > rightGrad)
            right[nRight++] = k;
    }
    // For a mean height of 30 a group must span at least 20 rows, though its single pieces may be
    // much lower.
    const float minGroupH = kMinGroupHeight * c.AvHeight;

    // Falling right edges put the piece nearest to the chain first; the grouping below relies on
    // this order.
    store.SortSpotsBackWard(spots, left, nLeft);
    // The outer edge reached so far. Each group is measured from it, so accepted groups serve as
    // stepping stones for the next one.
    int L = c.Left;
    for (int k = 0; k < nLeft;) {
        const SPOT_INFO& first = spots[left[k]];
        if (L - first.Right > lineH)
            break;
        int gLeft = first.Left, gTop = first.Top, gBottom = first.Bottom;
        // A piece joins the group while its right edge lies beyond the group's left edge. After
        // 80..95, a piece 70..82 joins and moves the edge to 70; a piece 50..68 then starts a new
        // group.
        for (++k; k < nLeft && spots[left[k]].Right > gLeft; ++k) {
            const SPOT_INFO& s = spots[left[k]];
            gLeft = std::min<int>(gLeft, s.Left);
            gTop = std::min<int>(gTop, s.Top);
            gBottom = std::max<int>(gBottom, s.Bottom);
        }
        // A group that is too low ends the widening altogether, so that a taller one behind it is
        // not reached across it.
        if (gBottom - gTop + 1 < minGroupH)
            break;
        L = gLeft;
    }
    if (L < c.Left) {
        // The count grows by one for the whole side, however many groups were taken.
        ++c.nChars;
        c.Left = static_cast<INT16>(L);
        // The corner rows are read off the chain's top and bottom lines at the new edge, which
        // keeps the box in line with the slope.
        c.LTRB[0] = static_cast<INT16>(truncToInt(c.TopSlope * L + c.TopIntercept + 0.5f));
        c.LTRB[1] = static_cast<INT16>(truncToInt(c.BotSlope * L + c.BotIntercept + 0.5f));
    }

    // Mirror image of the left side: rising left edges put the nearest piece first, and groups
    // grow to the right.
    store.SortSpotsUpWard(spots, right, nRight);
    int R = c.Right;
    for (int k = 0; k < nRight;) {
        const SPOT_INFO& first = spots[right[k]];
        if (first.Left - R > lineH)
            break;
        int gRight = first.Right, gTop = first.Top, gBottom = first.Bottom;
        for (++k; k < nRight && spots[right[k]].Left < gRight; ++k) {
            const SPOT_INFO& s = spots[right[k]];
            gRight = std::max<int>(gRight, s.Right);
            gTop = std::min<int>(gTop, s.Top);
            gBottom = std::max<int>(gBottom, s.Bottom);
        }
        if (gBottom - gTop + 1 < minGroupH)
            break;
        R = gRight;
    }
    if (R > c.Right) {
        ++c.nChars;
        c.Right = static_cast<INT16>(R);
        c.LTRB[2] = static_cast<INT16>(truncToInt(c.TopSlope * R + c.TopIntercept + 0.5f));
        c.LTRB[3] = static_cast<INT16>(truncToInt(c.BotSlope * R + c.BotIntercept + 0.5f));
    }
}

// Angle between two line directions given by their slopes, folded into [0, pi/2].
float angleBetween(float slopeA, float slopeB) {
    // Each arc tangent lies within a quarter turn of zero, so the difference stays below half a
    // turn and one fold is enough. Slopes 10 and -10 differ by about 2.94, which folds to 0.20.
    float d = std::fabs(std::atan(slopeA) - std::atan(slopeB));
    if (d > 0.5f * kPi)
        d = kPi - d;
    return d;
}

} // namespace

// Exchange sort that moves ids and keys together, so ids[i] still belongs to keys[i] afterwards.
// Its cost is quadratic, which suits the short candidate lists here. Entries with equal keys may
// change their order.
void CContours::SortSpotsByDist(int* ids, int* keys, int n, bool ascending) {
    if (!ids || !keys)
        return;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (ascending ? keys[j] < keys[i] : keys[j] > keys[i]) {
                std::swap(keys[i], keys[j]);
                std::swap(ids[i], ids[j]);
            }
}

// Only the index list is reordered; the spots stay where they are, because chains link them by
// index.
void CContours::SortSpotsUpWard(SPOT_INFO* spots, int* list, int n) {
    if (!spots || !list)
        return;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (spots[list[j]].Left < spots[list[i]].Left)
                std::swap(list[i], list[j]);
}

void CContours::SortSpotsBackWard(SPOT_INFO* spots, int* list, int n) {
    if (!spots || !list)
        return;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (spots[list[j]].Right > spots[list[i]].Right)
                std::swap(list[i], list[j]);
}

// The columns start out reversed, x0 at the right edge and x1 at the left, and the path call must
// come first because it supplies the point count n. Callers take x1 > x0 as the sign of a usable
// result; on a bad index both arguments keep the caller's values.
void CContours::SetSpotBoundRect(int bufN, int spot, int& x0, int y0, int& x1, int y1, CChains& chains) {
    const int nSp = bufferSpots(*this, bufN);
    if (spot < 0 || spot >= nSp)
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    x0 = spots[spot].Right;
    x1 = spots[spot].Left;
    int n = 0;
    chains.Path2Coords(spots, spot, n);
    chains.SetSpotBoundRect(x0, y0, x1, y1, n);
}

// For each end of a chain, open pieces are collected beside it, sorted from the chain outward,
// measured again within the chain's rows and linked one after another. Each attached piece becomes
// the new end, so the next one is measured from there. The chain's Top and Bottom stay fixed
// throughout.
void CContours::ConnectNonCloseContours2Chains(int bufN, CImage& img, int minChars) {
    const ChainRange range = chainRange(*this, bufN);
    if (range.empty())
        return;
    SPOT_INFO* const spots = range.spots;
    const int nSp = bufferSpots(*this, bufN);
    CChains chains(img.GetWidth(), img.GetHeight());

    int ids[kMaxEndCandidates], keys[kMaxEndCandidates];
    for (int ci = range.lo; ci < range.hi; ++ci) {
        CHAIN_INFO& c = range.chains[ci];
        if (!isValidChain(c) || c.nChars < minChars || c.FirstSpot < 0 || c.FirstSpot >= nSp)
            continue;
        const int h = c.AvHeight;
        // For a mean height of 24 a piece must share at least 16 rows with the chain, have Bottom
        // - Top of at most 27, and leave a gap of at most 8 columns.
        const int minOverlap = 2 * h / 3, maxSpotH = h + std::max(h / 8, 3), maxGap = h / 3;
        const int top = c.Top, bottom = c.Bottom;
        // Read before the left pass replaces FirstSpot, and used for both ends.
        const DWORD sideMarks = spots[c.FirstSpot].Flags & kSideMarks;

        // Collects the unlinked open-chain heads beside the band of the chain that pass isSide.
        auto collect = [&](float minGrad, auto isSide) {
            int n = 0;
            // The band and the position of the scan are held by the store, so no other scan may be
            // started before this one has run to -1.
            SetRowsBand(0, top - h, bottom + h);
            for (int t = GetNextBoxSpot(); t != -1; t = GetNextBoxSpot()) {
                if (t < 0 || t >= nSp || n >= kMaxEndCandidates)
                    continue;
                const SPOT_INFO& s = spots[t];
                // Requiring both links to be empty keeps a piece attached to an earlier chain, or
                // to the other end of this one, from being taken twice.
                if (!(s.Flags & SF_OPENHEAD) || s.PrevInChain != -1 || s.NextInChain != -1 || !isSide(s) ||
                    !(s.GradAv > minGrad) || s.Bottom - s.Top > maxSpotH ||
                    std::min<int>(s.Bottom, bottom) - std::max<int>(s.Top, top) < minOverlap)
                    continue;
                ids[n] = t;
                // The sort key is the middle column, not a distance; the sort direction chosen for
                // each end turns it into nearest first.
                keys[n] = (s.Left + s.Right) / 2;
                ++n;
            }
            return n;
        };
        // Takes over the columns measured within the chain's rows and leaves the piece's own Top
        // and Bottom alone. The prev and next links are left to the caller, since they differ
        // between the two ends.
        auto attach = [&](int t, int x0, int x1, DWORD marks) {
            SPOT_INFO& s = spots[t];
            s.Left = static_cast<UINT16>(x0);
            s.Right = static_cast<UINT16>(x1);
            s.CenterX = (x0 + x1) / 2.0f;
            s.CenterY = (top + bottom) / 2.0f;
            s.Flags = (s.Flags & ~(kSideMarks | SF_INVERS)) | marks;
            s.Kind = kSpotInChain;
            ++c.nChars;
        };

        // Left end.
        int end = c.FirstSpot;
        const DWORD leftMarks = sideMarks | (spots[end].Flags & SF_INVERS);
        // The threshold comes from the original end spot and stays the same for all pieces of this
        // side.
        int n = collect(kEndGradFactor * spots[end].GradAv, [&](const SPOT_INFO& s) {
            if (s.Left >= c.Left)
                return false;
            // The division is reached only when the piece straddles c.Left, so its width is
            // positive. A piece 90..110 against c.Left = 107 overlaps by 3/20 and passes; against
            // 105 it is 5/20 and fails.
            return s.Right <= c.Left ||
                   static_cast<float>(s.Right - c.Left) / static_cast<float>(s.Right - s.Left) <
                       kMaxPieceOverlap;
        });
        SortSpotsByDist(ids, keys, n, false);
        for (int k = 0; k < n; ++k) {
            int x0 = 0, x1 = 0;
            SetSpotBoundRect(bufN, ids[k], x0, top, x1, bottom, chains);
            // c.Left has moved with each piece attached before, so both the overlap and the gap
            // are judged against the current end. A piece that fails is skipped and the farther
            // ones are still tried.
            if (!(x1 > x0) || c.Left - x1 < 0 || c.Left - x1 > maxGap)
                continue;
            const int t = ids[k];
            attach(t, x0, x1, leftMarks);
            spots[t].NextInChain = static_cast<INT16>(end);
            spots[t].PrevInChain = -1;
            spots[end].PrevInChain = static_cast<INT16>(t);
            c.Left = static_cast<INT16>(x0);
            c.FirstSpot = static_cast<INT16>(t);
            c.LTRB[0] = static_cast<INT16>(top);
            c.LTRB[1] = static_cast<INT16>(bottom);
            end = t;
        }

        // Right end.
        end = c.LastSpot;
        // The left pass can change FirstSpot but never LastSpot, which therefore needs its own
        // range check.
        if (end < 0 || end >= nSp)
            continue;
        const DWORD rightMarks = sideMarks | (spots[end].Flags & SF_INVERS);
        n = collect(kEndGradFactor * spots[end].GradAv, [&](const SPOT_INFO& s) {
            if (s.Right <= c.Right)
                return false;
            return s.Left >= c.Right ||
                   static_cast<float>(c.Right - s.Left) / static_cast<float>(s.Right - s.Left) <
                       kMaxPieceOverlap;
        });
        // Rising middle columns, so that the pieces nearest to the right end come first.
        SortSpotsByDist(ids, keys, n, true);
        for (int k = 0; k < n; ++k) {
            int x0 = 0, x1 = 0;
            SetSpotBoundRect(bufN, ids[k], x0, top, x1, bottom, chains);
            if (!(x1 > x0) || x0 - c.Right < 0 || x0 - c.Right > maxGap)
                continue;
            const int t = ids[k];
            attach(t, x0, x1, rightMarks);
            spots[t].PrevInChain = static_cast<INT16>(end);
            spots[t].NextInChain = -1;
            spots[end].NextInChain = static_cast<INT16>(t);
            c.Right = static_cast<INT16>(x1);
            c.LastSpot = static_cast<INT16>(t);
            c.LTRB[2] = static_cast<INT16>(top);
            c.LTRB[3] = static_cast<INT16>(bottom);
            end = t;
        }
    }
}

void CContours::AddNonCloseSpots2Chain(int bufN, CHAIN_INFO* chain, int width, int height, float /*unused*/,
                                       float gapFactor) {
    if (!chain || bufferSpots(*this, bufN) == 0)
        return;
    // Takes only open pieces marked SF_OPENCHAIN, with the width limit derived from the chain's
    // pitch. The chain must belong to bufN, as its end spots are looked up there.
    widenChain(*this, bufN, *chain, SideWidening{width, height, false, true, -1, gapFactor});
}

// Unlike the one-chain form, this accepts unclosed pieces without the SF_OPENCHAIN mark and limits
// their width to a quarter of the image. The flag switches on two things together: the angle test
// against refSlope and the use of character candidates.
void CContours::AddSideNonCloseContours(int bufN, bool bAngleAndCandidates, float refSlope, float gapFactor) {
    const ChainRange range = chainRange(*this, bufN);
    const SideWidening opt{imgWidth, imgHeight, bAngleAndCandidates, false, imgWidth / 4, gapFactor};
    for (int ci = range.lo; ci < range.hi; ++ci) {
        CHAIN_INFO& c = range.chains[ci];
        if (!isValidChain(c))
            continue;
        // One line close to the reference direction is enough to keep the chain.
        if (bAngleAndCandidates && angleBetween(c.TopSlope, refSlope) > kMaxSideAngle &&
            angleBetween(c.BotSlope, refSlope) > kMaxSideAngle)
            continue;
        widenChain(*this, bufN, c, opt);
    }
}

// Pairs chains of at most one character that lie above each other and share columns. The partner
// is marked as merged, and the first chain and its first spot take on the joint rows; Left, Right
// and the spot links are not touched.
void CContours::ConnectSemiChars_Chains(int bufN) {
    const ChainRange range = chainRange(*this, bufN);
    if (range.empty())
        return;
    SPOT_INFO* const spots = range.spots;
    const int nSp = bufferSpots(*this, bufN);
    CHAIN_INFO* const chains = range.chains;
    for (int a = range.lo; a < range.hi; ++a) {
        if (!isValidChain(chains[a]) || chains[a].nChars > 1)
            continue;
        // Partners are tested against A as it was before its first merge.
        const CHAIN_INFO A = chains[a];
        for (int bi = range.lo; bi < range.hi; ++bi) {
            CHAIN_INFO& B = chains[bi];
            if (bi == a || !isValidChain(B) || B.nChars > 1)
                continue;
            if (!(std::max(A.Left, B.Left) < std::min(A.Right, B.Right)))
                continue;
            // The lower half must start below the other's top, and at most two rows below its
            // bottom. For a half over rows 10..20, one starting at row 22 qualifies and one at row
            // 23 does not; overlapping halves give a negative gap and pass.
            const bool bBelow = B.Top > A.Top && B.Top - A.Bottom <= kMaxHalvesGap;
            const bool aBelow = A.Top > B.Top && A.Top - B.Bottom <= kMaxHalvesGap;
            if (!bBelow && !aBelow)
                continue;
            const float top = std::min(A.Top, B.Top), bottom = std::max(A.Bottom, B.Bottom);
            const float h = bottom - top;
            // Counts spots that cover more than half of the joint height: with rows 10..32, more
            // than 11 of them. At least four are needed.
            int population = 0;
            StartSpotsScan(0);
            for (unsigned id = GetNextSpot(); id != 0xFFFFFFFFu; id = GetNextSpot()) {
                if (id >= static_cast<unsigned>(nSp))
                    continue;
                const SPOT_INFO& s = spots[id];
                if (s.Top <= bottom && s.Bottom >= top &&
                    std::min<float>(s.Bottom, bottom) - std::max<float>(s.Top, top) > h / 2)
                    ++population;
            }
            if (population <= kMinBandPopulation)
                continue;
            B.Stat = kChainMerged;
            CHAIN_INFO& out = chains[a];
            out.TopYAtCenter = top;
            out.BotYAtCenter = bottom;
            out.Slope = 0;
            out.Bottom = out.avBotY = static_cast<INT16>(truncToInt(bottom + 0.5f));
            // The joint top is a whole row here, so a top of 10 becomes 9, while a bottom of 32
            // stays 32.
            out.Top = out.avTopY = static_cast<INT16>(truncToInt(top - 0.5f));
            out.AvHeight = static_cast<INT16>(truncToInt(h));
            if (out.FirstSpot >= 0 && out.FirstSpot < nSp) {
                // The spot's rows are unsigned, so a negative top is held at 0 before the cast.
                spots[out.FirstSpot].Top = static_cast<UINT16>(std::max(truncToInt(top - 0.5f), 0));
                spots[out.FirstSpot].Bottom = static_cast<UINT16>(truncToInt(bottom + 0.5f));
            }
        }
    }
}

// Links at most one double-size spot to each chain per call, at whichever end the scan finds a
// match first. The chain's Top and Bottom are kept, although the new spot may reach beyond them.
void CContours::MergeDoubleDeckerChars(int bufN) {
    const ChainRange range = chainRange(*this, bufN);
    if (range.empty())
        return;
    SPOT_INFO* const spots = range.spots;
    const int nSp = bufferSpots(*this, bufN);
    for (int ci = range.lo; ci < range.hi; ++ci) {
        CHAIN_INFO& c = range.chains[ci];
        if (!isValidChain(c) || c.FirstSpot < 0 || c.LastSpot < 0 || c.FirstSpot >= nSp || c.LastSpot >= nSp)
            continue;
        const int H = c.Bottom - c.Top;
        // A chain with H = 40 allows 5 rows of misalignment and a gap below 10 columns.
        const int tol = std::max(H >> 3, 3), reach = H >> 2;
        const int first = c.FirstSpot, last = c.LastSpot;
        // The band reaches one chain height beyond each side: rows 100 to 140 give 60 to 180.
        SetRowsBand(0, 2 * c.Top - c.Bottom, 2 * c.Bottom - c.Top);
        for (int t = GetNextBoxSpot(); t != -1; t = GetNextBoxSpot()) {
            if (t < 0 || t >= nSp)
                continue;
            SPOT_INFO& s = spots[t];
            // A double-size spot already linked belongs to a chain; taking it again would splice two
            // chains into one another.
            if (s.Kind != kSpotDoubleSize || s.PrevInChain != -1 || s.NextInChain != -1)
                continue;
            const SPOT_INFO& l = spots[last];
            if (s.Left > l.Right && s.Left - l.Right < reach &&
                (std::abs(s.Top - c.Top) <= tol || std::abs(s.Bottom - c.Bottom) <= tol)) {
                spots[last].NextInChain = static_cast<INT16>(t);
                s.PrevInChain = static_cast<INT16>(last);
                c.LastSpot = static_cast<INT16>(t);
                c.Right = static_cast<INT16>(s.Right);
                ++c.nChars;
                // Stopping here keeps the copied indices first and last valid: neither is used
                // after an end has moved.
                break;
            }
            const SPOT_INFO& f = spots[first];
            if (s.Right < f.Left && f.Left - s.Right < reach &&
                (c.Top - s.Top <= tol || s.Bottom - c.Bottom <= tol)) {
                spots[first].PrevInChain = static_cast<INT16>(t);
                s.NextInChain = static_cast<INT16>(first);
                c.FirstSpot = static_cast<INT16>(t);
                c.Left = static_cast<INT16>(s.Left);
                ++c.nChars;
                break;
            }
        }
    }
}

// Returns the traced or open-head spot overlapping the box that has the highest score, the lowest
// index among equals, or -1 if none qualifies.
int CContours::FindNearestFirstSpot(int bufN, int x0, int y0, int x1, int y1) {
    const int nSp = bufferSpots(*this, bufN);
    const SPOT_INFO* const spots = nSp ? pSpots[bufN] : nullptr;
    // Spots of four times the box area or more are ruled out; the 64-bit products keep large boxes
    // from overflowing.
    const int64_t maxArea = 4 * (int64_t(x1) - x0 + 1) * (int64_t(y1) - y0 + 1);
    int best = -1;
    int64_t bestScore = 0;
    for (int k = 0; k < nSp; ++k) {
        const SPOT_INFO& s = spots[k];
        if (!(s.Flags & (SF_TRACED | SF_OPENHEAD)) ||
            !(s.Left < x1 && s.Right > x0 && s.Top < y1 && s.Bottom > y0))
            continue;
        if ((int64_t(s.Right) - s.Left + 1) * (int64_t(s.Bottom) - s.Top + 1) >= maxArea)
            continue;
        // Shared rows times the columns from the spot's left edge to the right side of the box,
        // which favours spots starting far left. In a box 0..99 by 0..19, full-height spots
        // starting at columns 10 and 50 score 1800 and 1000.
        const int64_t score = (int64_t(std::min<int>(s.Bottom, y1)) - std::max<int>(s.Top, y0) + 1) *
                              (int64_t(x1) - std::max<int>(s.Left, x0) + 1);
        if (score > bestScore) {
            bestScore = score;
            best = k;
        }
    }
    return best;
}

// Follows the next links from spot and returns the number of spots passed, the start included,
// with the final one in last. A bad start index returns 0 and leaves last equal to spot.
int CContours::FindNearestChainSpots(int bufN, int spot, int /*x0*/, int /*y0*/, int x1, int /*y1*/,
                                     int& last) {
    last = spot;
    const int nSp = bufferSpots(*this, bufN);
    if (spot < 0 || spot >= nSp)
        return 0;
    const SPOT_INFO* const spots = pSpots[bufN];
    int count = 0;
    // A chain holds no spot twice: more steps than spots means the links loop.
    for (int next = spots[spot].NextInChain; next >= 0 && next < nSp && count < nSp;
         next = spots[next].NextInChain) {
        // The walk ends at the first spot that begins at or beyond x1; the start spot itself is
        // not tested against it.
        if (spots[next].Left >= x1)
            break;
        last = next;
        ++count;
    }
    return count + 1;
}
