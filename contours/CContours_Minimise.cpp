// Contour length minimisation: 4-connected paths become 8-connected by replacing each pair of
// consecutive steps that sums to one king's move by that move.
//
// A merge pass never writes ahead of what it reads (every output code consumes at least one input code),
// so the passes run in place over the path's own heap bytes and need no work buffer.
#include "CContours.h"

#include "contours/ChainCodeSteps.h"

#include <array>
#include <cstdlib>

using quindle::contours::kSteps;

namespace {

// Paths outside these bounds are only flagged. Below the lower bounds a merge gains next to nothing;
// the upper bound keeps the historical limit of the minimisation.
constexpr UINT32 kMinCodesSinglePass = 6;
constexpr UINT32 kMinCodesRepeated = 9;
constexpr UINT32 kMaxCodes = 99999;

// merged[a][b]: the single code for the step pair (a, b), 0 when the pair does not merge. Two codes
// merge when their steps add up to one non-zero 8-neighbour step: equal and opposite codes never do,
// nor do two diagonals, nor any byte that is not a step code.
struct MergeTable {
    std::array<std::array<BYTE, 256>, 256> merged{};
};

constexpr MergeTable makeMergeTable() {
    MergeTable t{};
    for (int a = 129; a <= 138; ++a) {
        for (int b = 129; b <= 138; ++b) {
            if (!kSteps.isStep[a] || !kSteps.isStep[b])
                continue;
            const int dx = kSteps.dx[a] + kSteps.dx[b], dy = kSteps.dy[a] + kSteps.dy[b];
            if ((dx == 0 && dy == 0) || dx < -1 || dx > 1 || dy < -1 || dy > 1)
                continue;
            const bool diagA = kSteps.dx[a] != 0 && kSteps.dy[a] != 0;
            const bool diagB = kSteps.dx[b] != 0 && kSteps.dy[b] != 0;
            if (diagA && diagB)
                continue;
            t.merged[a][b] = quindle::contours::kMoveCode[3 * (dy + 1) + (dx + 1)];
        }
    }
    return t;
}

// 64 KB, built at compile time: one lookup per pair, no range tests in the pass.
constexpr MergeTable kMerge = makeMergeTable();

// One merge pass over codes[0 .. n - 1] (n >= 2), in place; returns the new count. A merged code is
// not merged again in the same pass: the scan resumes with the code after the pair.
UINT32 mergePass(BYTE* codes, UINT32 n) {
    UINT32 out = 0;
    BYTE cur = codes[0];
    UINT32 k = 1;
    while (k < n) {
        const BYTE nxt = codes[k];
        const BYTE m = kMerge.merged[cur][nxt];
        if (m) {
            codes[out++] = m;
            if (k + 1 < n)
                cur = codes[k + 1];
            k += 2;
        } else {
            codes[out++] = cur;
            cur = nxt;
            ++k;
        }
    }
    if (k == n)
        codes[out++] = cur;
    return out;
}

// Counting pass over the merged codes: stores the direction counts and the new length. The last code
// is dropped when the path already ends within one pixel of its start before it, so a closed path
// ends on a neighbour of its start and its closing step is implied.
void countPass(SPOT_INFO& s, const BYTE* codes, UINT32 m) {
    int dx = 0, dy = 0;
    UINT32 horz = 0, vert = 0, diagDown = 0, diagUp = 0;
    UINT32 len = 0;
    for (UINT32 i = 0; i < m; ++i) {
        const BYTE c = codes[i];
        ++len;
        dx += kSteps.dx[c];
        dy += kSteps.dy[c];
        switch (c) {
        case kCodeLeft:
        case kCodeRight:
            ++horz;
            break;
        case kCodeUp:
        case kCodeDown:
            ++vert;
            break;
        case kCodeUpLeft:
        case kCodeDownRight:
            ++diagDown;
            break;
        case kCodeUpRight:
        case kCodeDownLeft:
            ++diagUp;
            break;
        default:
            break;
        }
        if (i + 2 >= m && std::abs(dx) <= 1 && std::abs(dy) <= 1)
            break;
    }
    s.PathLen = len;
    s.nHorz = static_cast<UINT16>(horz);
    s.nVert = static_cast<UINT16>(vert);
    s.nDiagDown = static_cast<UINT16>(diagDown);
    s.nDiagUp = static_cast<UINT16>(diagUp);
}

// Repeated passes until one gains nothing, then the counting pass.
void minimiseRepeated(SPOT_INFO& s) {
    const UINT32 n = s.PathLen;
    if (n >= kMinCodesRepeated && n <= kMaxCodes && s.pPath) {
        UINT32 len = n;
        for (;;) {
            const UINT32 shorter = mergePass(s.pPath, len);
            if (shorter >= len)
                break;
            len = shorter;
        }
        countPass(s, s.pPath, len);
    }
    s.Flags |= SF_MINIMISED;
}

} // namespace

void CContours::Minimaize_Contours_Length(int buf, int spot) {
    if (!validBuf(buf) || !pSpots[buf] || spot < 0 || spot >= nSpots[buf] || spot > maxSpotIdx[buf])
        return;
    SPOT_INFO& s = pSpots[buf][spot];
    if (s.Flags & SF_MINIMISED)
        return;
    const UINT32 n = s.PathLen;
    if (n >= kMinCodesSinglePass && n <= kMaxCodes && s.pPath)
        countPass(s, s.pPath, mergePass(s.pPath, n));
    s.Flags |= SF_MINIMISED;
}

void CContours::Minimaize_Contours_Length_New(int buf, int spot) {
    if (!validBuf(buf) || !pSpots[buf])
        return;
    const int count = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    if (spot < 0 || spot >= count)
        return;
    SPOT_INFO* const spots = pSpots[buf];
    SPOT_INFO& head = spots[spot];
    if (head.Level == 0) {
        head.EndLink = head.StartLink = -1;
        if (!(head.Flags & SF_MINIMISED))
            minimiseRepeated(head);
        return;
    }
    // The head and the spots joined to it through EndLink, Level spots in all; the walk ends early at a
    // missing link. Minimising changes no link, so each spot is done as the walk reaches it, and a
    // sequence of any length is covered. A link back into the sequence meets flagged spots only.
    int s = spot;
    for (int taken = 0; taken < head.Level; ++taken) {
        if (!(spots[s].Flags & SF_MINIMISED))
            minimiseRepeated(spots[s]);
        const int next = spots[s].EndLink;
        if (next < 0 || next >= count)
            break;
        s = next;
    }
}

void CContours::Minimize_All_Spots(int buf) {
    if (!validBuf(buf))
        return;
    for (int i = 0; i < nSpots[buf]; ++i)
        Minimaize_Contours_Length_New(buf, i);
}
