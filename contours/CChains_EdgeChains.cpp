// Edge chains of the edge pipeline: groups of spots joined through their end links are oriented one
// way, joined code to code, closed or left open and marked; small rings hanging at the end of a traced
// edge are cut off as closed spots of their own before the edge is stored; line spots go to the line
// store.
#include "CChains.h"

#include "CContours.h"
#include "contours/CChainsWalk.h"

#include "Trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using quindle::contours::packedX;
using quindle::contours::packedY;

namespace {

constexpr UINT16 kKindEdgeChain = 13;
constexpr int kMaxJoinCodes = 40;
// Shortest closed path kept as a chain, and longest open chain that is dropped.
constexpr long long kMinClosedLen = 8;
constexpr long long kMaxDroppedOpenLen = 12;

UINT16 saturate16(long long v) {
    return static_cast<UINT16>(std::clamp<long long>(v, 0, 0xFFFF));
}

// Box, direction counters, length and edge strength summed over the spots of a chain.
struct ChainSums {
    int left, top, right, bottom;
    long long up = 0, down = 0, rightSteps = 0, leftSteps = 0;
    long long length = 0;
    double grad = 0;

    explicit ChainSums(const SPOT_INFO& seed)
        : left(seed.Left), top(seed.Top), right(seed.Right), bottom(seed.Bottom) {}

    void add(const SPOT_INFO& s) {
        left = std::min<int>(left, s.Left);
        top = std::min<int>(top, s.Top);
        right = std::max<int>(right, s.Right);
        bottom = std::max<int>(bottom, s.Bottom);
        up += s.nUp, down += s.nDown, rightSteps += s.nRight, leftSteps += s.nLeft;
        length += s.PathLen;
        grad += s.GradAv;
    }

    void writeHead(SPOT_INFO& head) const {
        head.Left = static_cast<UINT16>(left);
        head.Top = static_cast<UINT16>(top);
        head.Right = static_cast<UINT16>(right);
        head.Bottom = static_cast<UINT16>(bottom);
        head.CenterX = static_cast<float>(left + right) / 2.0f;
        head.CenterY = static_cast<float>(top + bottom) / 2.0f;
        head.nUp = saturate16(up);
        head.nDown = saturate16(down);
        head.nRight = saturate16(rightSteps);
        head.nLeft = saturate16(leftSteps);
        head.nHorz = saturate16(rightSteps + leftSteps);
        head.nVert = saturate16(up + down);
    }
};

} // namespace

void CChains::MarkClosedSpots(int buf, CContours* store, int nSpots) {
    if (!store || buf < 0 || buf >= CContours::kBuffers || !store->pSpots[buf])
        return;
    SPOT_INFO* spots = store->pSpots[buf];
    const int count = std::clamp(nSpots, 0, store->maxSpotIdx[buf] + 1);
    // The scan list: kScanSide entries on each side of the seed entry.
    CHAININFO scan[2 * kScanSide + 1];
    CHAININFO* const seedEntry = scan + kScanSide;
    int chain = 0;

    // A spot closed on itself: joined end to start and kept when long enough.
    auto closeSingle = [&](int i) {
        SPOT_INFO& s = spots[i];
        if (s.Flags & (SF_CLOSED | SF_OPENCHAIN))
            return false;
        if (!ConnectSpotsEx(store, i, i, buf, kMaxJoinCodes))
            return false;
        if (s.PathLen < kMinClosedLen) {
            s.PrevInChain = -1;
            return false;
        }
        s.Flags |= SF_CLOSED | SF_TRACED;
        s.PrevInChain = static_cast<INT16>(chain);
        s.NextInChain = 1;
        s.Level = 1;
        ++chain;
        return true;
    };

    for (int i = 0; i < count; ++i) {
        SPOT_INFO& s = spots[i];
        if (s.Kind == kKindEdgeChain) {
            closeSingle(i);
            continue;
        }
        if (s.Kind != 0)
            continue;
        if (s.EndLink == i && s.StartLink == i) {
            const long long gap = std::abs(s.EndX - s.OrgX) + std::abs(s.EndY - s.OrgY) + 2;
            if (gap < static_cast<long long>(s.PathLen) - s.PathLen / 4 && closeSingle(i))
                s.Kind = kKindEdgeChain;
            continue;
        }

        int nLeft = 0;
        const bool closed = ChainsLeftScan(spots, i, seedEntry, nLeft);
        CHAININFO* list = seedEntry;
        int n = nLeft;
        if (!closed) {
            int nRight = 0;
            ChainsRightScan(spots, i, seedEntry, nRight, nLeft);
            list = seedEntry + nRight;
            n = nLeft - nRight;
        }
        if (n < 1)
            continue;
        ReversSpotsIfNeeded(buf, store, spots, list, n, false);

        ChainSums sums(s);
        for (int k = 0; k < n; ++k) {
            SPOT_INFO& e = spots[list[k].Spot];
            e.Flags |= closed ? SF_CLOSED : SF_OPENCHAIN;
            e.Kind = kKindEdgeChain;
            e.Level = static_cast<UINT16>(n);
            e.PrevInChain = static_cast<INT16>(chain);
            e.NextInChain = static_cast<INT16>(n);
            if (closed)
                ConnectSpotsEx(store, list[k].Spot, list[k + 1 < n ? k + 1 : 0].Spot, buf, kMaxJoinCodes);
            else if (k + 1 < n)
                ConnectSpotsEx(store, list[k].Spot, list[k + 1].Spot, buf, kMaxJoinCodes);
            sums.add(e);
        }
        SPOT_INFO& head = spots[list[0].Spot];
        bool kept;
        if (closed) {
            kept = sums.length >= kMinClosedLen;
            head.Flags |= SF_TRACED;
            sums.writeHead(head);
            // A closed chain has no gap between its ends.
            store->CheckForRectOrLines(&s, i, 0, 0,
                                       static_cast<int>(std::min<long long>(sums.length, 0x7FFFFFFF)));
        } else {
            head.Flags |= SF_OPENHEAD;
            sums.writeHead(head);
            kept = sums.length > kMaxDroppedOpenLen && !(m_fMinChainGrad > sums.grad / n);
        }
        if (kept) {
            ++chain;
        } else {
            for (int k = 0; k < n; ++k)
                spots[list[k].Spot].PrevInChain = -1;
        }
    }
}

void CChains::AddHVlinesToDataBase(int buf, CContours* store, int nSpots) {
    if (!store || buf < 0 || buf >= CContours::kBuffers || !store->pSpots[buf])
        return;
    const int count = std::clamp(nSpots, 0, store->maxSpotIdx[buf] + 1);
    for (int i = 0; i < count; ++i) {
        SPOT_INFO& s = store->pSpots[buf][i];
        if (s.Flags & (SF_HLINE | SF_VLINE | SF_BOX))
            store->Add_V_line(buf, &s, i);
    }
}

// ---------------------------------------------------------------------------------------------------
// Internal loops of a traced edge

bool CChains::validMapOffset(int offset) const {
    return offset >= 0 && m_nImgStride > 0 && m_nImgHeight > 0 &&
           static_cast<long long>(offset) < static_cast<long long>(m_nImgStride) * m_nImgHeight;
}

bool CChains::Check_for_internal_loops(int& nextSpot, int* endHalf, int& nEnd, int* startHalf, int& nStart,
                                       unsigned char* edgeMap, float gradAv) {
    // Counts are in 32-bit values, two per point (packed point, edge-map offset).
    const int ne = endHalf ? std::max(nEnd, 0) & ~1 : 0;
    const int ns = startHalf ? std::max(nStart, 0) & ~1 : 0;
    if (ne + ns < 20 || !m_pContours)
        return false;
    const int sPoint = ns >= 2 ? startHalf[ns - 2] : endHalf[0];
    const int ePoint = ne >= 2 ? endHalf[ne - 2] : startHalf[0];
    auto dist2 = [](int a, int b) {
        const long long dx = packedX(a) - packedX(b), dy = packedY(a) - packedY(b);
        return dx * dx + dy * dy;
    };
    if (dist2(sPoint, ePoint) <= 5)
        return false;

    // Walk from E back to the seed and on to S; keep the nearest approach to each end.
    enum Half { kNone, kEndHalf, kStartHalf };
    const int points = ne / 2 + ns / 2;
    long long dE = 1000, dS = 1000;
    Half eHalf = kNone, sHalf = kNone;
    int e = 0, sPos = 0;
    for (int k = 0; k < points; ++k) {
        const bool inEnd = k < ne / 2;
        const int pos = inEnd ? ne - 2 - 2 * k : 2 * (k - ne / 2);
        const int p = inEnd ? endHalf[pos] : startHalf[pos];
        if (k > 7) {
            const long long d = dist2(p, ePoint);
            if (d < dE)
                dE = d, eHalf = inEnd ? kEndHalf : kStartHalf, e = pos;
        }
        if (points - k > 7) {
            const long long d = dist2(p, sPoint);
            if (d < dS)
                dS = d, sHalf = inEnd ? kEndHalf : kStartHalf, sPos = pos;
        }
    }
    const int tol = m_nSelectMode ? 5 : 4;
    bool eLoop = dE <= tol, sLoop = dS <= tol;
    if (eLoop && sLoop) {
        if (dE <= 2 && dS > 2)
            sLoop = false;
        else if (dE > 2 && dS <= 2)
            eLoop = false;
    }
    if (!eLoop)
        eHalf = kNone;
    if (!sLoop)
        sHalf = kNone;
    if (eHalf == kNone && sHalf == kNone)
        return false;

    // Working counts of the two halves; written back as the cuts shorten them.
    int curEnd = ne, curStart = ns;
    auto commit = [&] {
        nEnd = curEnd;
        nStart = curStart;
    };
    // Stores a loop from the given parts (AddChainFromCoords order: the back list reversed, then the
    // forward list) with its two named ends.
    auto cut = [&](int* fwd, int nFwd, int* back, int nBack, int firstEnd, int secondEnd) {
        SPOT_INFO* loop = m_pContours->AddChainFromCoords(m_nBuf, nextSpot, fwd, nFwd, back, nBack);
        if (!loop)
            return false;
        const int idx = nextSpot;
        loop->OrgX = static_cast<INT16>(packedX(firstEnd));
        loop->OrgY = static_cast<INT16>(packedY(firstEnd));
        loop->EndX = static_cast<INT16>(packedX(secondEnd));
        loop->EndY = static_cast<INT16>(packedY(secondEnd));
        Add_gChain(idx, loop->OrgX, loop->OrgY, kStartEndTag);
        Add_gChain(idx, loop->EndX, loop->EndY, kOtherEndTag);
        loop->Kind = kKindEdgeChain;
        loop->Level = 1;
        loop->EndLink = loop->StartLink = static_cast<INT16>(idx);
        loop->GradAv = gradAv;
        ++nextSpot;
        return true;
    };
    // Marks the two edge pixels beside a cut: 250 the one farther from the seed, 251 the nearer one.
    auto mark = [&](const int* half, int count, int farPos, int nearPos) {
        if (!edgeMap)
            return;
        if (farPos >= 0 && farPos + 1 < count && validMapOffset(half[farPos + 1]))
            edgeMap[half[farPos + 1]] = 250;
        if (nearPos >= 0 && nearPos + 1 < count && validMapOffset(half[nearPos + 1]))
            edgeMap[half[nearPos + 1]] = 251;
    };
    // Drops the first `from` values of a half, keeping the rest at its start.
    auto keepFrom = [](int* half, int& count, int from) {
        from = std::clamp(from, 0, count);
        std::memmove(half, half + from, static_cast<size_t>(count - from) * sizeof(int));
        count -= from;
    };
    const int sEndPt = sHalf == kStartHalf ? startHalf[sPos] : sHalf == kEndHalf ? endHalf[sPos] : 0;
    const int eEndPt = eHalf == kStartHalf ? startHalf[e] : eHalf == kEndHalf ? endHalf[e] : 0;

    // Single cuts, with marks.
    auto cutStartTail = [&](bool withMarks) { // S ... s, the start half ends before s
        if (!cut(nullptr, 0, startHalf + sPos, curStart - sPos, sPoint, sEndPt))
            return false;
        if (withMarks)
            mark(startHalf, curStart, sPos, sPos - 2);
        curStart = sPos;
        return true;
    };
    auto cutEndTail = [&](bool withMarks) { // e ... E, the end half ends before e
        if (!cut(endHalf + e, curEnd - e, nullptr, 0, eEndPt, ePoint))
            return false;
        if (withMarks)
            mark(endHalf, curEnd, e, e - 2);
        curEnd = e;
        return true;
    };

    if (eHalf == kNone && sHalf == kStartHalf) {
        if (!cutStartTail(true))
            return false;
    } else if (eHalf == kNone && sHalf == kEndHalf) {
        // S ... seed ... s; the end half goes on after s.
        if (!cut(endHalf, sPos + 2, startHalf, curStart, sPoint, sEndPt))
            return false;
        mark(endHalf, curEnd, sPos + 2, sPos);
        keepFrom(endHalf, curEnd, sPos + 2);
        curStart = 0;
    } else if (eHalf == kEndHalf && sHalf == kNone) {
        if (!cutEndTail(true))
            return false;
    } else if (eHalf == kStartHalf && sHalf == kNone) {
        // e ... seed ... E; the start half goes on after e.
        if (!cut(endHalf, curEnd, startHalf, e + 2, eEndPt, ePoint))
            return false;
        mark(startHalf, curStart, e + 2, e);
        keepFrom(startHalf, curStart, e + 2);
        curEnd = 0;
    } else if (eHalf == kEndHalf && sHalf == kStartHalf) {
        const bool first = cutEndTail(true);
        commit();
        if (!first || !cutStartTail(true))
            return false;
    } else if (eHalf == kEndHalf && sHalf == kEndHalf) {
        // Only the longer part, without marks.
        if (ns + sPos >= ne - e) {
            // S ... seed ... s: its codes stop before s, which stays the first point of the end half.
            if (!cut(endHalf, sPos, startHalf, curStart, sPoint, sEndPt))
                return false;
            keepFrom(endHalf, curEnd, sPos);
            curStart = 0;
        } else if (!cutEndTail(false)) {
            return false;
        }
    } else if (eHalf == kStartHalf && sHalf == kStartHalf) {
        if (ne + e < ns - sPos) {
            if (!cutStartTail(false))
                return false;
            commit();
            // e ... seed ... E: its codes start after e, which stays the first point of the start half.
            if (dE <= 2 && e < curStart) {
                if (!cut(endHalf, curEnd, startHalf, e, eEndPt, ePoint))
                    return false;
                keepFrom(startHalf, curStart, e);
                curEnd = 0;
            }
        } else {
            // e ... seed ... E including e, which also stays the first point of the start half.
            if (!cut(endHalf, curEnd, startHalf, e + 2, eEndPt, ePoint))
                return false;
            keepFrom(startHalf, curStart, e);
            curEnd = 0;
            commit();
            const int s2 = sPos - e;
            if (dS <= 2 && sPos > e && (ns - sPos) / 2 >= 6) {
                if (!cut(nullptr, 0, startHalf + s2, curStart - s2, sPoint, sEndPt))
                    return false;
                curStart = s2;
            }
        }
    } else { // E-loop in the start half, S-loop in the end half
        const int ex = packedX(ePoint), ey = packedY(ePoint);
        const int sx = packedX(sPoint), sy = packedY(sPoint);
        if (dist2(sPoint, ePoint) <= 20 && bCheckIfClearLineSimple(edgeMap, ex, ey, sx, sy))
            return false; // the whole edge is one closed contour
        if (ne + e < ns + sPos) {
            // S ... seed ... s; the end half starts at s.
            if (!cut(endHalf, sPos + 2, startHalf, curStart, sPoint, sEndPt))
                return false;
            keepFrom(endHalf, curEnd, sPos);
            curStart = 0;
        } else {
            // e ... seed ... E; the start half starts at e.
            if (!cut(endHalf, curEnd, startHalf, e + 2, eEndPt, ePoint))
                return false;
            keepFrom(startHalf, curStart, e);
            curEnd = 0;
        }
    }
    commit();
    return true;
}
