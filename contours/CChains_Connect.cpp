// Spot-level services of edge chains: path reversal, joining two spots by a straight line or by
// direction following, the chain scans that follow end links, chain orientation and the two clear-line
// tests (on the edge map and on the spot label image).
#include "CChains.h"

#include "CContours.h"
#include "contours/CChainsWalk.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

using quindle::contours::kingMoveCode;
using quindle::contours::LineWalk;

namespace {

bool validBuf(const CContours* store, int buf) {
    return store && buf >= 0 && buf < CContours::kBuffers && store->pSpots[buf];
}

// The index test comes after the buffer test because maxSpotIdx is read with buf. The limit is
// inclusive: with maxSpotIdx 7, spot 7 passes and spot 8 fails.
bool validSpot(const CContours* store, int buf, int spot) {
    return validBuf(store, buf) && spot >= 0 && spot <= store->maxSpotIdx[buf];
}

// Bytes that may be appended right after a spot's last code without leaving the heap array.
int roomAfterPath(const CContours* store, int buf, const SPOT_INFO& s, int wanted) {
    const BYTE* heap = store->pHeap[buf];
    const BYTE* end = s.pPath + s.PathLen;
    // A path ending exactly at the end of the heap array still counts as inside it and gets room
    // 0, so nothing is appended.
    if (heap && end >= heap && end <= heap + store->heapSize[buf])
        return static_cast<int>(std::min<long long>(wanted, heap + store->heapSize[buf] - end));
    return wanted;
}

// Directions clockwise from up, with their steps and codes.
constexpr int kDirDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// y grows downward, so up is a step of -1. The three tables share one index and must stay in the
// same order, since neighbouring directions are found by adding 1 or 7 modulo 8.
constexpr int kDirDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr BYTE kDirCode[8] = {kCodeUp,   kCodeUpRight,  kCodeRight, kCodeDownRight,
                              kCodeDown, kCodeDownLeft, kCodeLeft,  kCodeUpLeft};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Reversal

// The store reverses paths in place; these are the chain object's entry points to it.
void CChains::SpotRevers(int buf, CContours* store, int spot) {
    if (store)
        store->SpotRevers(buf, spot);
}

void CChains::FullSpotRevers(int buf, CContours* store, int spot) {
    if (store)
        store->FullSpotRevers(buf, spot);
}

// ---------------------------------------------------------------------------------------------------
// Joins

bool CChains::ConnectSpotsEx(CContours* store, int a, int b, int buf, int maxCodes) {
    // True means that the spots already touch, that codes were appended, or that spot a has no
    // path to extend. It is no promise that the gap is fully bridged, as the number of codes is
    // limited. Only bad indices or too long a gap give false.
    if (!validSpot(store, buf, a) || !validSpot(store, buf, b))
        return false;
    SPOT_INFO& sa = store->pSpots[buf][a];
    const SPOT_INFO& sb = store->pSpots[buf][b];
    const int px = sa.EndX, py = sa.EndY;
    const int qx = sb.OrgX, qy = sb.OrgY;
    const int dx = qx - px, dy = qy - py;
    if (std::abs(dx) < 2 && std::abs(dy) < 2)
        return true;
    // Squares are formed in 64 bits so that distant points cannot overflow. Within this limit
    // LineWalk takes its step from the table instead of computing it.
    if (static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy > kVectNormalizeMax)
        return false;
    if (!sa.pPath)
        return true;
    const int room = roomAfterPath(store, buf, sa, std::max(maxCodes, 0));
    BYTE* dst = sa.pPath + sa.PathLen;
    int count = 0;
    LineWalk walk(px, py, qx, qy);
    int mx, my;
    // Room is tested first, so no pixel is taken from the walk without being stored. The walk
    // stops one pixel short of the target: a join from (0, 0) to (5, 0) enters x = 1, 2, 3 and 4
    // and appends four codes.
    while (count < room && walk.next(mx, my))
        dst[count++] = kingMoveCode(mx, my);
    // Only the length grows here; EndX and EndY keep the values they had before the join.
    sa.PathLen += count;
    return true;
}

// Greedy variant without the line walk: each step takes the direction that brings the end nearest
// to b's origin, turning from the previous direction. From (0, 0) to (5, 2) it goes down-right
// twice, then right twice, and stops at (4, 2), one pixel from the target.
void CChains::ConnectSpots(CContours* store, int a, int b, int buf) {
    if (!validSpot(store, buf, a) || !validSpot(store, buf, b))
        return;
    SPOT_INFO& sa = store->pSpots[buf][a];
    const SPOT_INFO& sb = store->pSpots[buf][b];
    int cx = sa.EndX, cy = sa.EndY;
    const int qx = sb.OrgX, qy = sb.OrgY;
    auto within = [&] { return std::abs(cx - qx) <= 1 && std::abs(cy - qy) <= 1; };
    if (within() || !sa.pPath)
        return;
    // Squared distance to the target after one step in direction d.
    auto dist = [&](int d) {
        const int ex = cx + kDirDx[d] - qx, ey = cy + kDirDy[d] - qy;
        return ex * ex + ey * ey;
    };
    // The first direction is the best of all eight; on a tie the lower index stays, because only a
    // strictly smaller distance replaces it.
    int dir = 0;
    for (int d = 1; d < 8; ++d)
        if (dist(d) < dist(dir))
            dir = d;

    constexpr int kMaxJoinCodes = 50;
    const int room = roomAfterPath(store, buf, sa, kMaxJoinCodes);
    BYTE* dst = sa.pPath + sa.PathLen;
    int count = 0;
    while (!within() && count < room) {
        int best = dist(dir);
        bool turned = false;
        // Turns clockwise by eighths, at most half a turn, while each turn brings the next
        // position nearer.
        for (int k = 0; k < 4; ++k) {
            const int d = (dir + 1) & 7;
            if (dist(d) >= best)
                break;
            dir = d, best = dist(d), turned = true;
        }
        // The other way round is tried only when no clockwise turn helped; adding 7 modulo 8 is
        // one eighth back.
        if (!turned) {
            for (int k = 0; k < 4; ++k) {
                const int d = (dir + 7) & 7;
                if (dist(d) >= best)
                    break;
                dir = d, best = dist(d);
            }
        }
        dst[count++] = kDirCode[dir];
        cx += kDirDx[dir];
        cy += kDirDy[dir];
    }
    sa.PathLen += count;
}

// ---------------------------------------------------------------------------------------------------
// Chain scans

bool CChains::ChainsLeftScan(SPOT_INFO* spots, int seed, CHAININFO* list, int& n) {
    // Follows the chain from the seed's end and fills list from index 0, so list needs room for
    // kScanSide entries. The result is true only when the chain comes back to the seed; at any
    // other stop n still counts the spots gathered so far.
    n = 0;
    if (!spots || !list || seed < 0)
        return false;
    const SPOT_INFO& head = spots[seed];
    list[0] = {seed, head.EndLink, -1, 0};
    n = 1;
    if (head.EndLink == -1)
        return false;
    int c = seed;
    for (;;) {
        const SPOT_INFO& cur = spots[c];
        const int r = list[n - 1].Reversed;
        // A spot run backwards is left through its start, hence by StartLink. The matching flag f
        // tells which end of the next spot is met: 1 for its start, otherwise its end.
        const int s = r == 1 ? cur.StartLink : cur.EndLink;
        const int f = r == 1 ? cur.StartLinkToStart : cur.EndLinkToStart;
        if (s < 0 || spots[s].Kind != 0)
            return false;
        // Back at the seed: the ring is closed only if the seed's own start link names the spot
        // just left.
        if (s == seed)
            return head.StartLink == c;
        const SPOT_INFO& next = spots[s];
        if (next.EndLink == s || next.StartLink == s)
            return false;
        // Both links naming one spot is accepted only for a ring of two. If spots 4 and 7 link to
        // each other at both ends and 4 is the seed, 7 passes because the seed's StartLink is 7
        // too.
        if (next.EndLink == next.StartLink && (n > 2 || head.StartLink != s))
            return false;
        // The link must be mutual: the end that was met has to point back to c, and to the very
        // end through which c was left. That end is c's start exactly when r is 1, so the
        // neighbour's flag is compared with r.
        const bool backOk = f == 1 ? (next.StartLink == c && next.StartLinkToStart == r)
                                   : (next.EndLink == c && next.EndLinkToStart == r);
        if (!backOk)
            return false;
        if (n >= kScanSide) {
            Trace("ChainsLeftScan: chain of spot %d holds more than %d spots; the scan stops there\n", seed,
                  kScanSide);
            return false;
        }
        const bool forward = f == 1;
        list[n++] = {s, forward ? next.EndLink : next.StartLink, forward ? next.StartLink : next.EndLink,
                     static_cast<UINT8>(forward ? 0 : 1)};
        c = s;
    }
}

// Extends the list to the other side of the seed at negative indices, so list must point into an
// array with kScanSide entries before it, and list[0] must already be filled by the left scan. n
// comes back as 0 or negative: with two spots found, n is -2 and the chain starts at list[-2].
void CChains::ChainsRightScan(SPOT_INFO* spots, int seed, CHAININFO* list, int& n, int nLeft) {
    n = 0;
    if (!spots || !list || seed < 0)
        return;
    const int l = spots[seed].StartLink;
    // In a closed ring the seed's start link is already among the left entries, so there is
    // nothing to add.
    if (bExistSpot(list, nLeft, l))
        return;
    list[0].EntryLink = l;
    if (l == -1)
        return;
    int c = seed;
    for (;;) {
        const SPOT_INFO& cur = spots[c];
        const int r = list[n].Reversed;
        const int s = r == 1 ? cur.EndLink : cur.StartLink;
        const int f = r == 1 ? cur.EndLinkToStart : cur.StartLinkToStart;
        // The flag the neighbour must carry: 1 if c is left through its start, 0 if through its
        // end.
        const int required = r == 1 ? 0 : 1;
        if (bExistSpot(list, nLeft, s) || s < 0)
            return;
        const SPOT_INFO& prev = spots[s];
        if (prev.Kind != 0 || prev.EndLink == prev.StartLink || prev.EndLink == s || prev.StartLink == s)
            return;
        const bool backOk = f == 1 ? (prev.StartLink == c && prev.StartLinkToStart == required)
                                   : (prev.EndLink == c && prev.EndLinkToStart == required);
        if (!backOk)
            return;
        if (-n >= kScanSide) {
            Trace("ChainsRightScan: chain of spot %d holds more than %d spots before it; the scan stops "
                  "there\n",
                  seed, kScanSide);
            return;
        }
        // A spot met at its start runs against the chain order seen from this side.
        const bool reversed = f == 1;
        // The index moves before the write, so the seed's entry at 0 is kept and chain order runs
        // upward from list[n].
        --n;
        list[n] = {s, reversed ? prev.StartLink : prev.EndLink, reversed ? prev.EndLink : prev.StartLink,
                   static_cast<UINT8>(reversed ? 1 : 0)};
        c = s;
    }
}

bool CChains::bExistSpot(CHAININFO* list, int n, int spot) {
    if (!list)
        return false;
    for (int i = 0; i < n; ++i)
        if (list[i].Spot == spot)
            return true;
    return false;
}

// Gives all spots of the list one running direction, reversing the group with the smaller total
// path length. With 30 codes forward and 12 + 10 reversed, the two reversed spots are turned. list
// must point at the first entry of the chain, as indices run from 0.
void CChains::ReversSpotsIfNeeded(int buf, CContours* store, SPOT_INFO* spots, CHAININFO* list, int& n,
                                  bool) {
    if (!spots || !list || n < 2)
        return;
    unsigned long long reversedLen = 0, forwardLen = 0;
    for (int k = 0; k < n; ++k)
        (list[k].Reversed == 1 ? reversedLen : forwardLen) += spots[list[k].Spot].PathLen;
    if (forwardLen > reversedLen) {
        for (int k = 0; k < n; ++k)
            if (list[k].Reversed == 1)
                SpotRevers(buf, store, list[k].Spot);
    } else {
        // Also taken on a tie. With the forward spots turned, all paths run against the list, so
        // the list order is flipped to match.
        for (int k = 0; k < n; ++k)
            if (list[k].Reversed == 0)
                SpotRevers(buf, store, list[k].Spot);
        std::reverse(list, list + n);
    }
}

// ---------------------------------------------------------------------------------------------------
// Clear-line tests

bool CChains::bCheckIfClearLineSimple(unsigned char* edgeMap, int x0, int y0, int x1, int y1) {
    if (std::abs(x1 - x0) <= 1 && std::abs(y1 - y0) <= 1)
        return true;
    auto outside = [&](int x, int y) { return x < 0 || x > m_nWidth - 1 || y < 0 || y > m_nHeight - 1; };
    // An end outside the image counts as clear, without reading the map.
    if (outside(x0, y0) || outside(x1, y1))
        return true;
    if (!edgeMap || m_nImgStride <= 0)
        return true;
    LineWalk walk(x0, y0, x1, y1);
    int mx, my;
    // The start pixel is not tested, nor is the end: from (10, 5) to (15, 5) the map is read at x
    // = 11 to 14.
    while (walk.next(mx, my)) {
        const int x = walk.x(), y = walk.y();
        if (x < 0 || x >= m_nImgWidth || x >= m_nImgStride || y < 0 || y >= m_nImgHeight)
            continue;
        // Rows are stored bottom up: in an image of height 100, y = 0 lies in row 99.
        if (edgeMap[static_cast<size_t>(m_nImgHeight - y - 1) * m_nImgStride + x] != 0)
            return false;
    }
    return true;
}

bool CChains::bCheckIfClearLine(CImage& labels, SPOT_INFO* spots, int x0, int y0, int x1, int y1, int other,
                                int own, int) {
    if (std::abs(x1 - x0) <= 1 && std::abs(y1 - y0) <= 1)
        return true;
    if (!spots || own < 0)
        return false;
    const SPOT_INFO& ownRec = spots[own];
    const long long len = ownRec.PathLen;
    // Own pixels may be touched only near the end of the path that the line leads to: positions 0
    // to 6 at its start, otherwise the last ones, 33 to 40 for a path of 40 codes.
    const bool atOwnStart = x1 == ownRec.StartX && y1 == ownRec.StartY;
    const long long allowedLo = atOwnStart ? 0 : len - 7;
    const long long allowedHi = atOwnStart ? 6 : len;
    const bool readable = labels.GetBitCount() == 32;

    // A pixel that cannot be read (outside the image, or an image of another depth) is background.
    auto label = [&](int x, int y) -> UINT32 {
        if (!readable)
            return 0;
        const BYTE* p = labels.GetPtrXY(x, y);
        if (!p)
            return 0;
        UINT32 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };

    constexpr int kMaxPixels = 50;
    LineWalk walk(x0, y0, x1, y1);
    int crossings = 0, pixels = 0;
    bool background = false;
    int mx, my;
    while (!walk.reached()) {
        if (pixels >= kMaxPixels)
            return false;
        if (!walk.next(mx, my))
            break;
        const int x = walk.x(), y = walk.y();
        const UINT32 v = label(x, y);
        // The high half holds the spot index plus 1 and the low half the path position: 0x00030005
        // is spot 2 at position 5, and 0 gives -1, the background.
        const int spot = static_cast<int>(v >> 16) - 1;
        const long long pos = v & 0xFFFF;
        ++pixels;
        // The first pixel may belong to any spot, even a third one, since the line starts on or
        // beside a path.
        if (pixels == 1) {
            if (spot < 0) {
                background = true;
            } else if (spot == own) {
                const bool nextToStart = std::abs(x - x0) <= 1 && std::abs(y - y0) <= 1;
                // Leaving from within the last few codes at either end of the own path accepts the
                // line at once; for 40 codes these are positions 0 to 3 and from 36 on.
                if (nextToStart && (pos <= 3 || pos >= len - 1 - 3))
                    return true;
                crossings = 1;
            } else {
                background = false;
            }
            continue;
        }
        if (spot < 0) {
            background = true;
        } else if (spot != own && spot != other) {
            return false;
        } else if (spot != own) {
            background = false;
        } else {
            // A crossing counts only when the own path is entered from background, so a run of own
            // pixels counts once; the second crossing blocks the line.
            if (background && ++crossings >= 2)
                return false;
            if (pos < allowedLo || pos > allowedHi)
                return false;
            background = false;
        }
    }
    return true;
}
