// Spot marks of chain location: spots lying inside a small enclosing spot (the hole of a letter, the
// letters inside a frame), box-like spots inside stored boxes, and double-size spots that stand beside
// two small characters stacked one above the other; and the ordering of kind-13 spots.
#include "CContours.h"

#include "contours/ChainLocation.h"
#include "contours/ChainScans.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using quindle::contours::bufferSpots;
using quindle::contours::kScanEnd;
using quindle::contours::scanBandAround;

namespace {

constexpr int kMaxInner = 256;
// A spot with this many spots inside (or more) is not a character holding its holes.
constexpr int kMaxInnerOfChar = 4;
constexpr int kMaxSideSpots = 8;
constexpr int kMaxReceiptSpots = 16;

int height1(const SPOT_INFO& s) {
    return s.Bottom - s.Top + 1;
}

// Records spot id as a double-size spot: a delimiter candidate of kind 28 and the spot kind.
void markDoubleSize(CContours& c, int bufN, int id) {
    SPOT_INFO& s = c.pSpots[bufN][id];
    CAND_SPOT_INFO rec{};
    rec.spot = id;
    rec.left = s.Left;
    rec.top = s.Top;
    rec.right = s.Right;
    rec.bottom = s.Bottom;
    rec.cx = static_cast<int>(s.CenterX);
    rec.cy = static_cast<int>(s.CenterY);
    rec.chain = -1;
    rec.kind = kSpotDoubleSize;
    c.delimiters[bufN].Add(rec);
    s.Kind = kSpotDoubleSize;
}

} // namespace

void CContours::Mark_Internal_Spots(int bufN) {
    const int nSp = bufferSpots(*this, bufN);
    if (nSp == 0)
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int maxH = imgHeight < 801 ? imgHeight >> 1 : imgHeight >> 2;
    const int maxW = imgWidth < 1201 ? imgWidth >> 1 : imgWidth >> 2;
    int inner[kMaxInner];
    StartSpotsScan(0);
    for (unsigned id = GetNextSpot(); id != kScanEnd; id = GetNextSpot()) {
        if (id >= static_cast<unsigned>(nSp))
            continue;
        SPOT_INFO& S = spots[id];
        if (!(S.Flags & SF_CLOSED) || S.Kind != kSpotCandidate || (S.Flags & SF_INTERNAL))
            continue;
        if (!(S.Right - S.Left + 1 < maxW) || !(S.Bottom - S.Top + 1 <= maxH))
            continue;
        int count = 0;
        quindle::contours::BandUse use;
        use.colFrom = S.Left + 1;
        use.colTo = S.Right - 1;
        use.bottomTo = S.Bottom - 1;
        scanBandAround(
            *this, spots, nSp, S,
            [&](int q) {
                const SPOT_INFO& Q = spots[q];
                if (!(Q.Flags & SF_CLOSED) || (Q.Flags & SF_INTERNAL))
                    return true;
                if (Q.Kind != kSpotTraced && Q.Kind != kSpotCandidate)
                    return true;
                if (S.Left < Q.Left && Q.Right < S.Right && S.Top < Q.Top && Q.Bottom < S.Bottom) {
                    inner[count++] = q;
                    return count < kMaxInner;
                }
                return true;
            },
            &use);
        if (count == 0)
            continue;
        const bool frame = Check4FrameSpot(bufN, static_cast<int>(id), S.Left, S.Top, S.Right, S.Bottom);
        S.nInnerSpots = static_cast<UINT16>(count);
        if (count < kMaxInnerOfChar && !frame) {
            for (int k = 0; k < count; ++k) {
                spots[inner[k]].Flags |= SF_INTERNAL;
                spots[inner[k]].OuterSpot = static_cast<INT16>(id);
                S.InnerSpot[k] = static_cast<INT16>(inner[k]);
            }
        } else if (bRegisterByCenter && (count > kMaxInnerOfChar || frame)) {
            S.Kind = kSpotOpen;
        }
    }
}

void CContours::MarkPartialRects_NearRects(int bufN) {
    const int nSp = bufferSpots(*this, bufN);
    if (nSp == 0)
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int nLines = std::clamp(nVLines[bufN], 0, kMaxVLines);
    const VLINE_INFO* const lines = vLines[bufN];
    bool anyBox = false;
    for (int k = 0; k < nLines && !anyBox; ++k)
        anyBox = lines[k].Kind == kVLineBox;
    if (!anyBox)
        return;
    for (int i = 0; i < nSp; ++i) {
        SPOT_INFO& s = spots[i];
        if (s.Kind != kSpotCandidate || (s.Flags & SF_BOX) || s.PathLen == 0)
            continue;
        const int cx = static_cast<int>(s.CenterX), cy = static_cast<int>(s.CenterY);
        for (int k = 0; k < nLines; ++k) {
            const VLINE_INFO& r = lines[k];
            if (r.Kind != kVLineBox || !(r.X0 < cx && cx < r.X1 && r.Y0 < cy && cy < r.Y1))
                continue;
            const int near = (std::abs(s.Left - r.X0) < 5) + (std::abs(s.Top - r.Y0) < 5) +
                             (std::abs(s.Right - r.X1) < 5) + (std::abs(s.Bottom - r.Y1) < 5);
            const float straight = static_cast<float>(s.nHorz + s.nVert) / static_cast<float>(s.PathLen);
            if (near >= 2 && straight > 0.6f) {
                s.Flags |= SF_BOX;
                s.Kind = kSpotBoxLike;
                break;
            }
        }
    }
}

void CContours::MarkDoubleSizeSpots(int bufN) {
    const int nSp = bufferSpots(*this, bufN);
    if (nSp == 0)
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    StartSpotsScan(0);
    for (unsigned id = GetNextSpot(); id != kScanEnd; id = GetNextSpot()) {
        if (id >= static_cast<unsigned>(nSp))
            continue;
        const SPOT_INFO& S = spots[id];
        if (!(S.Flags & SF_CLOSED) || S.Kind != kSpotCandidate || (S.Flags & SF_INTERNAL))
            continue;
        const int H = height1(S), W = S.Right - S.Left + 1;
        const int reach = bRegisterByCenter ? std::min(W, H) : std::min(W, H / 2);
        int left[kMaxSideSpots], right[kMaxSideSpots];
        int nLeft = 0, nRight = 0;
        bool sameSize = false;
        quindle::contours::BandUse use;
        use.colTo = S.Right + reach;
        scanBandAround(
            *this, spots, nSp, S,
            [&](int q) {
                const SPOT_INFO& Q = spots[q];
                if (q == static_cast<int>(id) || !(Q.Flags & SF_CLOSED) || (Q.Flags & SF_INTERNAL) ||
                    Q.Kind != kSpotCandidate || Q.Top > S.Bottom || Q.Bottom < S.Top)
                    return true;
                const bool onRight = Q.CenterX >= S.Right && Q.Left <= S.Right + reach;
                const bool onLeft = Q.CenterX <= S.Left && Q.Right >= S.Left - reach;
                if (!(onRight || onLeft) || ((Q.Flags ^ S.Flags) & SF_OUTER))
                    return true;
                const int ch = height1(Q);
                const int ov = std::min(Q.Bottom, S.Bottom) - std::max(Q.Top, S.Top) + 1;
                if (ov >= (ch * 5) >> 3 && ch <= (H * 5) >> 3) {
                    if (onRight && nRight < kMaxSideSpots)
                        right[nRight++] = q;
                    if (onLeft && nLeft < kMaxSideSpots)
                        left[nLeft++] = q;
                } else if (std::abs(ch - H) <= 2 && std::abs(Q.Top - S.Top) <= 1 &&
                           std::abs(Q.Bottom - S.Bottom) <= 1) {
                    // A neighbour of the same size: S is a character of an ordinary line.
                    sameSize = true;
                    return false;
                }
                return true;
            },
            &use);
        if (sameSize)
            continue;
        if (nLeft >= 2 && IsItDoubleDeckChars(spots, left, nLeft) < H / 2)
            nLeft = 0;
        if (nRight >= 2 && IsItDoubleDeckChars(spots, right, nRight) < H / 2)
            nRight = 0;
        if (nLeft >= 1 || nRight >= 2)
            markDoubleSize(*this, bufN, static_cast<int>(id));
    }
}

int CContours::IsItDoubleDeckChars(SPOT_INFO* spots, int* list, int n) {
    if (!spots || !list || n < 2)
        return 0;
    int best = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const SPOT_INFO& a = spots[list[i]];
            const SPOT_INFO& b = spots[list[j]];
            if (!(std::max(a.Left, b.Left) < std::min(a.Right, b.Right)))
                continue;
            const SPOT_INFO& up = a.CenterY <= b.CenterY ? a : b;
            const SPOT_INFO& low = a.CenterY <= b.CenterY ? b : a;
            int stack = 0;
            if (up.Bottom < low.Top) {
                stack = height1(up) + height1(low);
            } else {
                const int overlap = up.Bottom - low.Top + 1;
                if (overlap <= height1(up) >> 2 && overlap <= height1(low) >> 2)
                    stack = low.Bottom - up.Top + 1;
            }
            best = std::max(best, stack);
        }
    }
    return best;
}

void CContours::MarkDoubleSizeSpots_4_Recipts(int bufN, int spot, int* list, int n) {
    const int nSp = bufferSpots(*this, bufN);
    if (!list || spot < 0 || spot >= nSp)
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const SPOT_INFO& S = spots[spot];
    const int H = height1(S);
    int kept[kMaxReceiptSpots];
    int nKept = 0;
    for (int i = 0; i < n; ++i) {
        if (list[i] < 0 || list[i] >= nSp)
            continue;
        const SPOT_INFO& Q = spots[list[i]];
        if (Q.Top > S.Bottom || Q.Bottom < S.Top)
            continue;
        const int ch = height1(Q);
        const int ov = std::min(Q.Bottom, S.Bottom) - std::max(Q.Top, S.Top) + 1;
        if (ov >= (ch * 5) >> 3 && ch <= (H * 5) >> 3) {
            if (nKept < kMaxReceiptSpots)
                kept[nKept++] = list[i];
        } else if (std::abs(ch - H) <= 2 &&
                   ((std::abs(Q.Top - S.Top) <= 1 && std::abs(Q.Bottom - S.Bottom) <= 1) ||
                    static_cast<float>(ov) / ch > 0.9f)) {
            return;
        }
    }
    if (nKept < 2)
        return;
    for (int i = 0; i < nKept; ++i) {
        for (int j = i + 1; j < nKept; ++j) {
            const SPOT_INFO& a = spots[kept[i]];
            const SPOT_INFO& b = spots[kept[j]];
            const bool sideBySide = std::min(a.Right, b.Right) - std::max(a.Left, b.Left) > 4;
            const bool stacked = a.Bottom < b.Top || b.Bottom < a.Top;
            const int span = std::max(a.Bottom, b.Bottom) - std::min(a.Top, b.Top) + 1;
            if (sideBySide && stacked && span >= (H * 5) >> 3) {
                markDoubleSize(*this, bufN, spot);
                return;
            }
        }
    }
}

void CContours::SortSpots(int bufN) {
    const int nSp = bufferSpots(*this, bufN);
    if (nSp == 0)
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    for (int i = 0; i < nSp; ++i) {
        if (spots[i].Kind != kSpotSorted)
            continue;
        for (int j = i + 1; j < nSp; ++j)
            if (spots[j].Kind == kSpotSorted && spots[j].CenterY > spots[i].CenterY)
                std::swap(spots[i], spots[j]);
    }
}
