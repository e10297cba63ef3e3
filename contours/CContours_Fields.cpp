// Cutting chains into fields: the spots of a chain divided between two rectangles, chains cut where their
// characters jump vertically or bend, the two-segment trace of long chains, and outer chain lines pulled
// back from the body of a neighbouring chain.
#include "CContours.h"

#include "CMat.h"
#include "contours/ChainLocation.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

using quindle::contours::spotLimit;

namespace {

constexpr float kRadToDeg = 57.29578f;
// Chains of this many characters and more are cut; the spot list of one never exceeds 255 + 2.
constexpr int kMinCutChars = 10;
constexpr int kMaxCutChars = 255;
// The cut scan looks three spots back and three ahead, from index 3 to n - 4, so with 7 spots
// index 3 is the only one it can test.
constexpr int kMinCutSpots = 7;
// A bend between the three characters before and the three after a position, in degrees.
constexpr float kMaxBendDeg = 20.0f;
constexpr int kMinTwoSegmentChars = 20;
// Bounds the walk in Separate_NonLinear_Fields, so that links running in a loop still end; of a
// longer chain only the first 256 spots are measured.
constexpr int kMaxWalk = 256;

int height(const SPOT_INFO& s) {
    return s.Bottom - s.Top + 1;
}

int vOverlap(const SPOT_INFO& a, const SPOT_INFO& b) {
    return std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top) + 1;
}

// Direction of the step from a to b in degrees; near-vertical steps are 90 (up) or 270 (down).
float stepAngle(const SPOT_INFO& a, const SPOT_INFO& b) {
    const float dx = b.CenterX - a.CenterX, dy = b.CenterY - a.CenterY;
    // Steps of 0.1 or less across are kept away from the division. Other steps fold into -90 to 90
    // degrees, and since y grows downwards a positive angle falls to the right: dx 10 and dy 10
    // give 45.
    if (dx > 0.1f || dx < -0.1f)
        return std::atan(dy / dx) * kRadToDeg;
    return dy < 0 ? 90.0f : 270.0f;
}

// One rectangle grown by half its height on every side, each side stopping at the middle of the gap when
// growing would land strictly inside the other rectangle's span on that axis.
RECT growTowards(const RECT& r, const RECT& o) {
    // The height sets the growth on all four sides, sideways as well.
    const int g = (r.bottom - r.top + 1) / 2;
    RECT e;
    e.left = r.left - g;
    if (o.left < e.left && e.left < o.right)
        e.left = (o.right + r.left) / 2;
    e.top = r.top - g;
    // With r on rows 100..119, g is 10 and the top would go to 90. If o covers rows 60..95, 90
    // falls inside it, so the top becomes (95 + 100) / 2 = 97.
    if (o.top < e.top && e.top < o.bottom)
        e.top = (o.bottom + r.top) / 2;
    e.right = r.right + g;
    if (o.left < e.right && e.right < o.right)
        e.right = (r.right + o.left) / 2;
    e.bottom = r.bottom + g;
    if (o.top < e.bottom && e.bottom < o.bottom)
        e.bottom = (o.top + r.bottom) / 2;
    return e;
}

// Gives the part of the spot's box that lies inside e, from 0 to 1. The area must be the box's own
// and above zero, which the caller checks first.
float boxShare(const SPOT_INFO& s, const RECT& e, float area) {
    const int w = std::min<int>(s.Right, e.right) - std::max<int>(s.Left, e.left) + 1;
    const int h = std::min<int>(s.Bottom, e.bottom) - std::max<int>(s.Top, e.top) + 1;
    // Each side is clamped before multiplying, because two negative sides (-3 and -4) would
    // otherwise give an overlap of 12.
    return static_cast<float>(std::max(w, 0) * std::max(h, 0)) / area;
}

// Rewrites the links in both directions to follow the list order, with -1 at both ends. The
// FirstSpot of the chain record is not touched.
void relinkList(SPOT_INFO* spots, const int* list, int n) {
    for (int i = 0; i < n; ++i) {
        SPOT_INFO& s = spots[list[i]];
        s.NextInChain = static_cast<INT16>(i + 1 < n ? list[i + 1] : -1);
        s.PrevInChain = static_cast<INT16>(i > 0 ? list[i - 1] : -1);
    }
}

bool listed(const int* list, int n, int spot) {
    return std::find(list, list + n, spot) != list + n;
}

} // namespace

// Walks the chain once, gives each spot to the rectangle whose grown box covers more of it, then
// links each list as a chain of its own. The chain record itself is not changed, so the caller has
// to work from the lists and counts. Spots that went to neither list keep their old links.
void CContours::Split_Chain_2_Fields(int bufN, int chain, RECT r1, RECT r2, int* list1, int* list2,
                                     int& count1, int& count2) {
    // Zeroed before the checks, so a refused call reports two empty lists.
    count1 = count2 = 0;
    if (!validBuf(bufN) || !pChains[bufN] || !pSpots[bufN] || !list1 || !list2 || chain < 0 ||
        chain > maxChainIdx[bufN])
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int limit = spotLimit(*this, spots);
    // The callers size each list for the chain's spots and the end mark.
    const int capacity = std::max<int>(pChains[bufN][chain].nChars, 0);
    const int H1 = r1.bottom - r1.top + 1, H2 = r2.bottom - r2.top + 1;
    const RECT e1 = growTowards(r1, r2), e2 = growTowards(r2, r1);

    // A walk longer than the buffer's spot count runs round a loop of spots that went to neither list.
    int steps = 0;
    for (int cur = pChains[bufN][chain].FirstSpot; cur >= 0 && cur < limit && steps < limit;
         cur = spots[cur].NextInChain, ++steps) {
        // A spot met a second time means the links loop. Listing it twice would make relinkList
        // build a loop of its own.
        if (listed(list1, count1, cur) || listed(list2, count2, cur))
            break;
        const SPOT_INFO& s = spots[cur];
        const int hS = s.Bottom - s.Top + 1;
        const float area = static_cast<float>((s.Right - s.Left + 1) * hS);
        // An empty or inverted box would divide by zero or a negative in boxShare. The loop header
        // still moves on to the next spot.
        if (area <= 0)
            continue;
        const float ov1 = boxShare(s, e1, area), ov2 = boxShare(s, e2, area);
        // A spot is judged against one rectangle only: if it leans to r1 but fails the limits
        // there, r2 is not tried. Equal shares go to the second branch. With H1 = 20 the height
        // limit is 30, so a spot of 29 rows passes and one of 30 does not.
        if (ov1 > ov2) {
            if (ov1 > 0.5f && hS < H1 + (H1 >> 1)) {
                if (count1 >= capacity)
                    break;
                list1[count1++] = cur;
            }
        } else if (ov2 > 0.5f && hS < H2 + (H2 >> 1)) {
            if (count2 >= capacity)
                break;
            list2[count2++] = cur;
        }
    }
    // With one side empty there is nothing to divide: the links stay as they were, and the list
    // that did fill gets no end mark, so callers must go by the counts.
    if (count1 == 0 || count2 == 0)
        return;
    // The count can equal the capacity here, so each list needs one entry more than the chain has
    // characters.
    list1[count1] = -1;
    list2[count2] = -1;
    relinkList(spots, list1, count1);
    relinkList(spots, list2, count2);
}

// Cuts a chain in two at its first vertical jump or, without one, at its sharpest bend. The first
// part stays in the old record and the second is appended as a new chain. The first part is not
// looked at again in this pass.
void CContours::SplitNonLinearChains_New() {
    const float refDeg = std::atan(m_AvSlope) * kRadToDeg;
    std::vector<int> L;
    for (int b = 0; b < 3; ++b) {
        if (!pChains[b] || !pSpots[b])
            continue;
        SPOT_INFO* const spots = pSpots[b];
        const int limit = spotLimit(*this, spots);
        // The count is read again after every chain: chains made here are examined in the same pass.
        for (int c = std::max(firstChain[b], 0); c < std::min(nChains[b], maxChainIdx[b] + 1); ++c) {
            CHAIN_INFO& rec = pChains[b][c];
            if (rec.Stat != kChainValid || rec.nChars < kMinCutChars || rec.nChars > kMaxCutChars)
                continue;
            L.clear();
            for (int s = rec.FirstSpot; s >= 0 && s < limit && static_cast<int>(L.size()) < rec.nChars + 2;
                 s = spots[s].NextInChain)
                L.push_back(s);
            const int n = static_cast<int>(L.size());
            if (n < kMinCutSpots)
                continue;
            auto S = [&](int i) -> const SPOT_INFO& { return spots[L[size_t(i)]]; };
            // Low against either box is enough here, unlike the test of the neighbouring pair
            // below, which needs both. An overlap of 8 between heights 20 and 10 is low at 0.5,
            // since 8 < 10.
            auto lowOverlap = [&](int i, int j, float f) {
                const float ov = static_cast<float>(vOverlap(S(i), S(j)));
                return ov < f * height(S(i)) || ov < f * height(S(j));
            };

            int at = -1;
            bool brk = false;
            float bestD = 0, a1Best = 0, a2Best = 0;
            for (int i = 3; i <= n - 4; ++i) {
                const float ov = static_cast<float>(vOverlap(S(i), S(i + 1)));
                // A jump must also show in the pairs (i - 2, i + 1) and (i - 1, i + 2). A single
                // raised mark at i + 1 fails the second pair, because the characters around it
                // still share their rows. The first jump ends the scan and outranks any bend seen
                // before it.
                if (ov < 0.45f * height(S(i)) && ov < 0.45f * height(S(i + 1)) &&
                    lowOverlap(i - 2, i + 1, 0.5f) && lowOverlap(i - 1, i + 2, 0.5f)) {
                    at = i, brk = true;
                    break;
                }
                // Each angle spans three steps, which evens out the differing centres of single
                // characters.
                const float a1 = stepAngle(S(i - 3), S(i)), a2 = stepAngle(S(i), S(i + 3));
                const float d = std::fabs(a2 - a1);
                if (d > bestD)
                    bestD = d, at = i, a1Best = a1, a2Best = a2;
            }
            if (at < 0 || (!brk && bestD <= kMaxBendDeg))
                continue;

            // Anchors: the nearest chain members three and more places before and after the cut.
            int left = -1, right = -1;
            for (int k = at - 3; k >= 1 && left < 0; --k)
                if (S(k).Kind == kSpotInChain)
                    left = k;
            for (int k = at + 3; k < n && right < 0; ++k)
                if (S(k).Kind == kSpotInChain)
                    right = k;
            // Neither end spot may serve as an anchor, so a cut too near an end is dropped. With 9
            // spots only index 4 can pass, with anchors 1 and 7.
            if (left < 0 || right < 0 || right == n - 1)
                continue;
            if (!brk) {
                const SPOT_INFO &l = S(left), &r = S(right);
                const int m = std::min(l.Bottom - l.Top, r.Bottom - r.Top);
                // A bend is ignored while both anchors still lie on about the same line. Rows
                // 100..120 and 110..130 give m = 20 and differences of 10, so the chain stays
                // whole.
                if (l.Top < r.Bottom && r.Top < l.Bottom && std::abs(l.Top - r.Top) < m &&
                    std::abs(l.Bottom - r.Bottom) < m)
                    continue;
            }
            // Tested before any link is cut, so a full table leaves the chain as it was.
            if (nChains[b] >= maxChainIdx[b])
                continue;

            int before = L[size_t(at)], after = L[size_t(at) + 1];
            // A bend is cut on the side that strays further from the text slope.
            if (!brk && std::fabs(a1Best - refDeg) > std::fabs(a2Best - refDeg)) {
                // The bend spot itself moves to the second part. With a text slope of 0, angles of
                // 30 before and 2 after the bend lead here.
                const int prev = spots[before].PrevInChain;
                after = before;
                before = prev >= 0 && prev < limit ? prev : L[size_t(at) - 1];
            }
            // Both directions are cut before measuring; otherwise a walk from the first part would
            // run on into the second.
            spots[before].NextInChain = -1;
            spots[after].PrevInChain = -1;

            // Read before the record is recalculated, so the new chain gets the value the whole
            // chain had.
            const UINT8 vertical = rec.bVertical;
            Calc_Chain_Parameters_New(b, rec.FirstSpot, c, 5, 0.0f, 0);
            const int k = nChains[b];
            CHAIN_INFO& added = pChains[b][k];
            added.Sel = 1;
            added.Stat = kChainValid;
            added.FirstSpot = static_cast<INT16>(after);
            added.ColorClass = -1;
            added.ChainFlags = 0;
            added.bVertical = vertical;
            Calc_Chain_Parameters_New(b, after, k, 5, 0.0f, 0);
            // Raised only once the new record is filled; the loop condition then picks the chain
            // up for further cuts.
            nChains[b] = k + 1;
        }
    }
}

// Cuts nothing: it collects the centres, tops and bottoms of each long chain and traces those that
// CMat reports as two segments.
void CContours::Separate_NonLinear_Fields() {
    CMat mat;
    const int debug = 0;
    for (int b = 0; b < 3; ++b) {
        if (!pChains[b] || !pSpots[b])
            continue;
        const SPOT_INFO* const spots = pSpots[b];
        const int limit = spotLimit(*this, spots);
        for (int c = std::max(firstChain[b], 0); c < std::min(nChains[b], maxChainIdx[b] + 1); ++c) {
            const CHAIN_INFO& rec = pChains[b][c];
            if (rec.Stat != kChainValid || rec.nChars < kMinTwoSegmentChars)
                continue;
            CVector<float> x, top, bottom;
            int n = 0;
            for (int s = rec.FirstSpot; s >= 0 && s < limit && n < kMaxWalk; s = spots[s].NextInChain, ++n) {
                x.Add(spots[s].CenterX);
                top.Add(static_cast<float>(spots[s].Top));
                bottom.Add(static_cast<float>(spots[s].Bottom));
            }
            if (mat.IsDoubleSegmentLine(x, top, bottom, n, &debug))
                Trace(L" [%3d, %3d, %3d, %3d] bufN=%d\n", rec.Left, rec.Top, rec.Right, rec.Bottom, b);
        }
    }
}

// Compares each valid chain c with the other valid chains of all three buffers and moves only c; d
// gets its own turn as c. A pull changes the intercepts at once, so later comparisons in the same
// pass see the moved line.
void CContours::FixOverlapHorizontalChains() {
    struct Lines {
        float top, bottom, topMode, bottomMode;
    };
    // The mode lines use the slope of the outer lines, so the distance between the two is the same
    // at every x.
    auto at = [](const CHAIN_INFO& r, float x) {
        return Lines{r.TopSlope * x + r.TopIntercept, r.BotSlope * x + r.BotIntercept,
                     r.TopSlope * x + r.TopInterceptMode, r.BotSlope * x + r.BotInterceptMode};
    };
    for (int b = 0; b < 3; ++b) {
        if (!pChains[b])
            continue;
        for (int ci = 0; ci < std::min(nChains[b], maxChainIdx[b] + 1); ++ci) {
            CHAIN_INFO& c = pChains[b][ci];
            if (c.Stat != kChainValid)
                continue;
            // A mode line more than 3 outside its outer line contradicts it, as with a top at 104
            // and a mode top at 100. The new state also keeps the chain from being used as d
            // later.
            if (c.TopYAtCenter - c.TopModeYAtCenter > 3.0f || c.BotModeYAtCenter - c.BotYAtCenter > 3.0f) {
                c.Stat = kChainSloped;
                continue;
            }
            // Only chains whose outer lines spread well beyond their mode lines can reach into a neighbour.
            if (c.nChars < 5 ||
                (c.BotModeYAtCenter - c.TopModeYAtCenter) > 0.6666f * (c.BotYAtCenter - c.TopYAtCenter))
                continue;
            // A chain with 40 between its outer lines gets here when its mode lines are at most
            // about 26 apart.
            for (int b2 = 0; b2 < 3; ++b2) {
                if (!pChains[b2])
                    continue;
                for (int di = 0; di < std::min(nChains[b2], maxChainIdx[b2] + 1); ++di) {
                    const CHAIN_INFO& d = pChains[b2][di];
                    if ((b2 == b && di == ci) || d.Stat != kChainValid)
                        continue;
                    const int minRight = std::min(c.Right, d.Right), maxLeft = std::max(c.Left, d.Left);
                    if (minRight <= maxLeft)
                        continue;
                    // The lines may slope, so they are compared at the middle of the columns both
                    // chains share.
                    const float xm = (minRight + maxLeft) * 0.5f;
                    const Lines cl = at(c, xm), dl = at(d, xm);
                    const float need = 0.75f * (dl.bottomMode - dl.topMode);
                    float lo = std::max(dl.topMode, cl.bottomMode), hi = std::min(cl.bottom, dl.bottomMode);
                    // The test hi > lo is needed on its own, since need is zero or negative when
                    // d's mode lines coincide or cross.
                    if (hi > lo && hi - lo > need) {
                        // With c's mode bottom at 120 and bottom at 150, and d's top at 122 and
                        // body at 125..145, the overlap 20 exceeds 15. The pull is 150 - 122 = 28,
                        // which puts c's bottom on d's top but not above c's own mode line.
                        const float pull = cl.bottom - std::max(dl.top, cl.bottomMode);
                        c.BotIntercept -= pull;
                        c.BotYAtCenter -= pull;
                        // Entries 1 and 3 follow the bottom line, 0 and 2 the top line; the pull
                        // loses its fraction here, so 28.7 moves them by 28.
                        c.LTRB[1] = static_cast<INT16>(c.LTRB[1] - static_cast<int>(pull));
                        c.LTRB[3] = static_cast<INT16>(c.LTRB[3] - static_cast<int>(pull));
                        continue;
                    }
                    lo = std::max(cl.top, dl.topMode), hi = std::min(cl.topMode, dl.bottomMode);
                    if (hi > lo && hi - lo > need) {
                        // The pull is zero or negative here, so subtracting it moves the top line
                        // down: a top at 60 and a limit of 88 give -28 and a new top of 88.
                        const float pull = cl.top - std::min(dl.bottom, cl.topMode);
                        c.TopIntercept -= pull;
                        c.TopYAtCenter -= pull;
                        c.LTRB[0] = static_cast<INT16>(c.LTRB[0] - static_cast<int>(pull));
                        c.LTRB[2] = static_cast<INT16>(c.LTRB[2] - static_cast<int>(pull));
                    }
                }
            }
        }
    }
}
