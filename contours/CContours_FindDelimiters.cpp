// Delimiter search of the contour store: small round, comma-like and bar-like spots beside the valid
// chains of a buffer become delimiter candidates (dots, commas, apostrophes, minus signs), stacked pairs
// become colons and semicolons, and the dots are painted back into glyph images.
#include "CContours.h"

#include "CMat.h"
#include "numeric/Rounding.h"

#include "CImage.h"
#include "GvkMisc.h"
#include "QuindleBinarise.h"
#include "QuindleIdentify.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// IsItDelimiterChain takes every spot kind from this value upwards as a delimiter, so new
// delimiter kinds must not be numbered below it.
constexpr int kDotBase = 19;
constexpr int kDotTop = 20;
constexpr int kColon = 21;
constexpr int kCommaBase = 22;
constexpr int kSemicolon = 23;
constexpr int kMinus = 24;
constexpr int kApostrophe = 25;
constexpr int kDotMiddle = 26;
constexpr int kDoubleSize = 28;
constexpr UINT16 kSpotInChain = 3; // Kind of a spot taken back as a letter

// Lies above all the kind values and still fits the 16-bit Kind of a spot, so it can be added to a
// kind and masked off again.
constexpr int kRunMark = 0x1000;     // on kinds found by the current run
// Too large for the 16-bit Kind of a spot, so it may be set on list entries only.
constexpr int kPairedMark = 0x80000; // on candidates already paired into a colon or semicolon
constexpr int kMaxSide = 50;         // spots with a side this long are never delimiters
// Must not be smaller than kMaxSide, because testAgainst indexes both tables with any side below
// that limit.
constexpr int kTable = 50;

// Roundness floor R[m] and fit-error factor F[m] by the larger box side m. A dot's path is at least as
// long as the ellipse of its box; the floor rises with size because small paths are jagged.
struct DotTables {
    // R runs from about 0.55 at m = 3 to 0.84 at m = 20 and then stays level. It serves twice: as
    // the floor for the roundness and, times aspectFactor, as the floor for the ratio of the box
    // sides.
    float R[kTable];
    float F[kTable];
    DotTables() {
        for (int m = 3; m <= 20; ++m)
            R[m] = m * 0.01691f + 0.5f;
        for (int m = 21; m < kTable; ++m)
            R[m] = R[20];
        R[0] = R[1] = R[2] = R[3];
        for (int m = 3; m <= 30; ++m)
            F[m] = m * 0.001f + 0.09f;
        for (int m = 31; m < kTable; ++m)
            F[m] = F[30];
        F[0] = F[1] = F[2] = 0.0f;
    }
};
const DotTables kDotTables;

// A contour length n with the corners of its box; the corner pixels belong to the box.
struct GroupBox {
    int n, x0, y0, x1, y1;
};

// Compares the whole value, so a kind that carries a run or paired mark does not match. The
// pairing relies on this to pass over candidates already used.
bool isPairKind(int kind) {
    return kind == kDotBase || kind == kDotTop || kind == kCommaBase || kind == kDotMiddle;
}

using quindle::addHalfTruncate;

} // namespace

// Tests each usable spot against the chains near it, drops candidates nested with other spots,
// then adds colons and semicolons. The list is not emptied first, so entries already in it take
// part in the dropping and pairing. With bClamp set, the caller's 8-bit image is changed.
void CContours::MarkDelimitersCandidates(int bufN, CImage& img, int imgScale, bool bClamp,
                                         float aspectFactor) {
    if (!validBuf(bufN) || !pSpots[bufN])
        return;
    // Some callers pass a flag as the spotScale; 0 would zero every scaled limit and turn every spot into a
    // dot candidate.
    const int spotScale = std::max(imgScale, 1);
    const int width = img.GetWidth(), height = img.GetHeight();
    if (bClamp && img.GetBitCount() == 8) {
        for (int y = 0; y < height; ++y) {
            BYTE* row = img.GetPtrXY(0, y);
            for (int x = 0; x < width; ++x)
                row[x] = std::min<BYTE>(row[x], 247);
        }
    }

    SPOT_INFO* const spots = pSpots[bufN];
    CHAIN_INFO* const chains = pChains[bufN];
    CVector<CAND_SPOT_INFO>& list = delimiters[bufN];
    const int nSp = nSpots[bufN];

    CVector<float> xs, ys, smooth;
    xs.SetSize(64), ys.SetSize(64), smooth.SetSize(64);
    // 64 samples share one full turn, 360 / 64 = 5.625 degrees apart.
    for (int i = 0; i < 64; ++i)
        xs[i] = i * 5.625f;
    CMat mat;

    // Marks the list entry and the spot alike. The new Kind shuts the spot out of the comma and
    // bar tests that follow, so a dot is not listed again as a comma.
    auto append = [&](int s, const GroupBox& g, int chain, int kind) {
        const SPOT_INFO& sp = spots[s];
        list.Add(CAND_SPOT_INFO{s, g.x0, g.y0, g.x1, g.y1, static_cast<INT32>(sp.CenterX),
                                static_cast<INT32>(sp.CenterY), chain, kind + kRunMark});
        spots[s].Kind = static_cast<UINT16>(kind + kRunMark);
    };

    // Tries three shapes in turn: round, comma-like, bar-like. The later two only take spots whose
    // Kind is still 0 or kSpotInChain.
    auto testAgainst = [&](int s, const GroupBox& g, int ci) {
        SPOT_INFO& sp = spots[s];
        const CHAIN_INFO& c = chains[ci];
        const int mid = (c.Top + c.Bottom) >> 1;
        const int half = static_cast<int>(c.AvHeight * 0.5f);
        // Short chains reach less far: with an average height of 20, one character reaches 20
        // pixels to each side, three or more reach 60.
        const int reach = static_cast<int>(std::min<int>(c.nChars, 3) * c.AvHeight);
        if (c.Left - reach > g.x1 || g.x0 > c.Right + reach || c.Top - half > g.y1 || g.y0 > c.Bottom + half)
            return;
        // These are differences of inclusive edges, one less than the pixel counts; the ratios
        // below add the one back.
        const int w = g.x1 - g.x0, h = g.y1 - g.y0;
        const int m = std::max(w, h), k = std::min(w, h);
        // A one-pixel box has no roundness (its ellipse has no perimeter) and passes no test.
        if (m >= kMaxSide || m <= 0)
            return;
        // The path length divided by half pi times (w + h), roughly the perimeter of the ellipse
        // in the box. A 10 by 10 box with a path of 31 gives 0.99.
        const float roundness = static_cast<float>(g.n) / ((w + h) * 1.571f);
        const float r = kDotTables.R[m];

        // With m = 10 and an aspectFactor of 1, the sides must have a ratio above 0.669, so 7 by
        // 10 passes and 6 by 10 fails. Small spots may have a slightly longer path, up to 1.2.
        if (r * aspectFactor < static_cast<float>(k) / static_cast<float>(m) && r < roundness &&
            (roundness < 1.15f || (m <= 5 * spotScale && roundness < 1.2f))) {
            // A round contour's direction falls evenly from 360 to 0 along its path.
            float e = 0, q = 0, slope = 0, icpt = 0;
            // An untraced spot keeps errors of 0 and so passes the fit; the main loop lets such
            // spots in only with a short path.
            if (sp.Flags & SF_TRACED) {
                for (int i = 0; i < 64; ++i)
                    ys[i] = sp.DirAngles[i];
                mat.LinearRegression(xs, ys, &slope, &icpt, 0);
                // Measured against the ideal line, 360 falling by one per degree, not the fitted
                // one. The fitted slope and intercept are kept for the second try below.
                e = mat.FitError(xs, ys, -1.0f, 360.0f, &q);
            }
            // Short paths have too few steps for a smooth direction, so the fit is ignored below 8
            // and scaled down to about a tenth up to 32, both times spotScale. For m = 10 an error
            // of 900 becomes 90 and passes.
            if (g.n < 8 * spotScale) {
                e = q = 0;
            } else if (g.n <= 32 * spotScale) {
                e *= kDotTables.F[m], q *= kDotTables.F[m];
                if (spotScale == 2)
                    e *= 0.5f, q *= 0.3f;
            }
            // A long path that failed gets a second try: its angles are averaged over five samples
            // and compared with its own fitted line.
            if ((e > 125 || q > 450) && g.n >= 64 * spotScale) {
                // Continues the falling line past both ends. Sample 63 is ideally 5.6, so index -1
                // gives 365.6; without the added turn the averages at the ends would be badly off.
                auto angle = [&](int i) {
                    if (i < 0)
                        return sp.DirAngles[i + 64] + 360.0f;
                    if (i > 63)
                        return sp.DirAngles[i - 64] - 360.0f;
                    return sp.DirAngles[i];
                };
                for (int i = 0; i < 64; ++i)
                    smooth[i] = (angle(i - 2) + angle(i - 1) + angle(i) + angle(i + 1) + angle(i + 2)) / 5.0f;
                e = mat.FitError(xs, smooth, slope, icpt, &q);
            }
            const int cy = (g.y0 + g.y1) >> 1;
            if (e < 125 && q < 450 && sp.GradAv > 40 &&
                bCheckPixelsForDot(img, (g.x0 + g.x1) >> 1, cy, w, h)) {
                // The nearest of top, middle and bottom of the line's body decides the kind. With
                // a body of 100..120, a centre at 118 is a base dot and one at 111 a middle dot.
                const int dTop = std::abs(cy - c.avTopY);
                const int dMid = std::abs(cy - ((c.avTopY + c.avBotY) >> 1));
                const int dBot = std::abs(cy - c.avBotY);
                int kind = dTop < dBot ? kDotTop : kDotBase;
                if (dMid < dTop && dMid < dBot)
                    kind = kDotMiddle;
                if (dTop < dBot && dTop < dMid)
                    kind = kDotTop;
                if (bIsItSeparateSpotInChain(bufN, s, kind, c.Top, c.Bottom))
                    append(s, g, ci, kind);
            }
        }

        const float tall = static_cast<float>(h + 1) / static_cast<float>(w + 1);
        if ((sp.Kind == 0 || sp.Kind == kSpotInChain) && tall > 1.25f && tall < 3.0f && r < roundness &&
            roundness < 1.3f && sp.Area > 14 && sp.PathLen > 11) {
            for (int i = 0; i < 64; ++i)
                ys[i] = sp.DirAngles[i];
            if (bCheckCurveForComma(xs, ys)) {
                int kind = 0;
                // For a chain on rows 100..140 the middle is 120: a box on 130..145 is a comma,
                // one on 95..108 an apostrophe. A box across the middle, such as 110..130, keeps
                // kind 0 and is refused.
                if (mid <= g.y0 && g.y0 <= c.Bottom)
                    kind = kCommaBase;
                if (c.Top <= g.y1 && g.y1 <= mid)
                    kind = kApostrophe;
                if (kind && bIsItSeparateSpotInChain(bufN, s, kind, c.Top, c.Bottom))
                    append(s, g, ci, kind);
            }
        }

        const float wide = static_cast<float>(w + 1) / static_cast<float>(h + 1);
        if ((sp.Kind == 0 || sp.Kind == kSpotInChain) && wide > 1.3f && r < roundness && roundness < 1.15f &&
            sp.Area > 13 && sp.PathLen > 11) {
            // The middle half of the line's body.
            const float qh = (c.avBotY - c.avTopY + 1) / 4.0f;
            // For a body of 100..119 qh is 5, so the bar must begin above row 114 and end below
            // row 104.
            if (g.y0 < addHalfTruncate(c.avBotY - qh) && addHalfTruncate(c.avTopY + qh - 1) < g.y1) {
                for (int i = 0; i < 64; ++i)
                    ys[i] = sp.DirAngles[i];
                // Copies, because bIsItSeparatePerimeter takes its edges by non-const reference
                // while g is const here.
                int l = g.x0, t = g.y0, rr = g.x1, b = g.y1;
                if (bCheckCurveForMinus(xs, ys) && bIsItSeparatePerimeter(img, l, t, rr, b))
                    append(s, g, ci, kMinus);
            }
        }
    };

    for (int s = 0; s < nSp; ++s) {
        const SPOT_INFO& sp = spots[s];
        if (!((sp.Flags & SF_TRACED) || sp.PathLen < static_cast<UINT32>(8 * spotScale)) || sp.GradAv < 50)
            continue;
        GroupBox g{};
        Get_Spot_RectParams(spots, s, g.n, g.x0, g.y0, g.x1, g.y1);
        const int midY = (g.y0 + g.y1) >> 1;

        int right = -1, left = -1, over = -1;
        int rightGap = INT_MAX, leftGap = INT_MAX, overH = height;
        // Picks up to three chains: the nearest on the right, the nearest on the left, and the
        // lowest in height among those that span the spot. For equal distances the first one found
        // stays.
        for (int ci = firstChain[bufN]; ci < nChains[bufN]; ++ci) {
            const CHAIN_INFO& c = chains[ci];
            if (c.Stat != kChainValid)
                continue;
            const int hc = c.Bottom - c.Top;
            if (hc < 12 * spotScale || (g.y1 - g.y0 < 15 * spotScale && hc < 16 * spotScale))
                continue;
            if (g.y1 < c.Top - 4 * spotScale || g.y0 > c.Bottom + 4 * spotScale)
                continue;
            if (g.x1 < c.Left) {
                if (c.Left - g.x1 < rightGap)
                    rightGap = c.Left - g.x1, right = ci;
            } else if (g.x0 > c.Right) {
                if (g.x0 - c.Right < leftGap)
                    leftGap = g.x0 - c.Right, left = ci;
            } else if (c.Top <= midY && midY <= c.Bottom && hc + 1 < overH &&
                       !(c.nChars == 1 && c.FirstSpot == s)) {
                // A chain made of this spot alone is left out, or the spot would be judged against
                // its own box.
                overH = hc + 1, over = ci;
            }
        }
        // A chain around the spot takes precedence; the side neighbours are tried only without
        // one, and then both of them.
        if (over >= 0) {
            testAgainst(s, g, over);
        } else {
            if (right >= 0)
                testAgainst(s, g, right);
            if (left >= 0)
                testAgainst(s, g, left);
        }
    }

    // Drop candidates that lie inside another traced spot's box or enclose it: parts of a letter, such
    // as the dot of an i inside a merged box. Candidates without a spot (pin dots) are dropped alike but
    // have no spot to mark.
    for (int t = 0; t < nSp && list.count > 0; ++t) {
        if (!(spots[t].Flags & SF_TRACED))
            continue;
        GroupBox g{};
        Get_Spot_RectParams(spots, t, g.n, g.x0, g.y0, g.x1, g.y1);
        // Boxes wider or higher than half the image, such as a frame, would enclose most
        // candidates and wipe them out.
        if (g.x1 - g.x0 + 1 > width / 2 || g.y1 - g.y0 + 1 > height / 2)
            continue;
        // The index moves on only when nothing is removed, because RemoveAt brings the next entry
        // to the same place.
        for (int i = 0; i < list.count;) {
            const CAND_SPOT_INFO& d = list[i];
            const bool inside = d.left >= g.x0 && d.top >= g.y0 && d.right <= g.x1 && d.bottom <= g.y1;
            const bool around = d.left <= g.x0 && d.top <= g.y0 && d.right >= g.x1 && d.bottom >= g.y1;
            if (d.spot != t && (d.kind & ~kRunMark) != kDoubleSize && (inside || around)) {
                // Done before RemoveAt, since d refers to the list slot that is about to go.
                if (d.spot >= 0 && d.spot < nSp)
                    spots[d.spot].Kind = kSpotInChain;
                list.RemoveAt(i, 1);
            } else {
                ++i;
            }
        }
    }

    for (int i = 0; i < list.count; ++i) {
        CAND_SPOT_INFO& d = list[i];
        // Must come before the pairing: isPairKind would not recognise a kind that still carries
        // the run mark.
        d.kind &= ~kRunMark;
        if (d.spot >= 0 && d.spot < nSp)
            spots[d.spot].Kind = static_cast<UINT16>(spots[d.spot].Kind & ~kRunMark);
    }

    // Two dots (or a dot over a comma) of one chain one above the other.
    const int before = list.count;
    for (int i = 0; i < before; ++i) {
        if (!isPairKind(list[i].kind))
            continue;
        for (int j = 0; j < before; ++j) {
            if (j == i)
                continue;
            // Read both each time: Add may move the list.
            const CAND_SPOT_INFO a = list[i], b = list[j];
            if (b.chain != a.chain || !isPairKind(b.kind))
                continue;
            // The boxes must overlap by more than a shared edge column, which keeps dots standing
            // side by side from pairing.
            if (std::max(a.left, b.left) >= std::min(a.right, b.right))
                continue;
            // y grows downwards, so the larger cy is the lower one. Only a comma below makes a
            // semicolon; a comma above a dot gives a colon.
            const CAND_SPOT_INFO& lower = a.cy >= b.cy ? a : b;
            const int kind = lower.kind == kCommaBase ? kSemicolon : kColon;
            list.Add(CAND_SPOT_INFO{a.spot, std::min(a.left, b.left), std::min(a.top, b.top),
                                    std::max(a.right, b.right), std::max(a.bottom, b.bottom),
                                    (a.cx + b.cx) >> 1, (a.cy + b.cy) >> 1, a.chain, kind});
            // Marking both keeps the same pair from being added again with i and j exchanged. The
            // single dots stay in the list beside the new entry.
            list[i].kind |= kPairedMark;
            list[j].kind |= kPairedMark;
        }
    }
    for (int i = 0; i < list.count; ++i)
        list[i].kind &= ~kPairedMark;
}

// Looks for a neighbour that decides the case. Most kinds count as separate unless a spot refutes
// it, while a top dot is refused unless a letter is found below it.
bool CContours::bIsItSeparateSpotInChain(int bufN, int spot, int kind, int lineTop, int lineBottom) {
    if (!validBuf(bufN) || !pSpots[bufN] || spot < 0 || spot >= nSpots[bufN])
        return false;
    const SPOT_INFO* const spots = pSpots[bufN];
    const int L = spots[spot].Left, T = spots[spot].Top, R = spots[spot].Right, B = spots[spot].Bottom;
    for (int k = 0; k < nSpots[bufN]; ++k) {
        const SPOT_INFO& o = spots[k];
        // Faint spots and those reaching more than 4 rows beyond the line have no say.
        if (k == spot || o.GradAv < 50 || o.Top < lineTop - 4 || o.Bottom > lineBottom + 4)
            continue;
        // Shared columns must come to half the spot's width, rounded down: 2 columns for a spot 5
        // wide.
        const bool halfOver = std::min<int>(R, o.Right) - std::max<int>(L, o.Left) + 1 >= ((R - L + 1) >> 1);
        switch (kind) {
        case kDotBase:
            if (L >= o.Left && T >= o.Top && R <= o.Right && B <= o.Bottom)
                return false;
            break;
        case kDotTop:
            // A dot near the top line stands apart only over a letter.
            if (B <= o.Top && halfOver)
                return true;
            break;
        case kDotMiddle:
            if (halfOver && o.Top <= T && o.Bottom >= B)
                return false;
            break;
        // A spot covering the apostrophe's full width refutes it at any height in the line, be it
        // above, below or around it.
        case kApostrophe:
            if (o.Left <= L && o.Right >= R)
                return false;
            break;
        default:
            break;
        }
    }
    return kind != kDotTop;
}

bool CContours::bIsItSeparatePerimeter(CImage& /*img*/, int& /*left*/, int& /*top*/, int& /*right*/,
                                       int& /*bottom*/) {
    return true;
}

void CContours::MarkStrudelsCandidates(int, CImage&, int, bool) {}

bool CContours::IsItDelimiterChain(int bufN, int chain) {
    if (!validBuf(bufN) || !pChains[bufN] || chain < 0 || chain >= nChains[bufN])
        return false;
    const CHAIN_INFO& c = pChains[bufN][chain];
    // A delimiter chain is a single spot whose Kind is in the delimiter range; a spot handed back
    // as kSpotInChain falls below it.
    return c.nChars == 1 && c.FirstSpot >= 0 && c.FirstSpot < nSpots[bufN] &&
           pSpots[bufN][c.FirstSpot].Kind >= kDotBase;
}

void CContours::DrawDelimitersOnGlyphImg(int bufN, CImage& glyphImg) {
    if (!validBuf(bufN) || glyphImg.GetBitCount() != 8)
        return;
    // A scale of 0 would put every dot on the glyph image's centre.
    const int s = std::max(fnQuindle_GetGliphsScale(), 1);
    const int W = glyphImg.GetWidth(), H = glyphImg.GetHeight();
    const CVector<CAND_SPOT_INFO>& list = delimiters[bufN];
    for (int i = 0; i < list.count; ++i) {
        const CAND_SPOT_INFO& d = list[i];
        // Colons and semicolons are passed over, but the dots they were made of are still in the
        // list and get painted.
        if (d.kind != kDotBase && d.kind != kDotTop && d.kind != kDotMiddle)
            continue;
        // Scaled to the glyph image and taken relative to its centre, because the rotation below
        // turns about that point. With cosine 1 and sine 0, a cx of 50 at scale 2 ends up at x =
        // 101.
        const float px = static_cast<float>(d.cx * s + 1 - W / 2);
        const float py = static_cast<float>(d.cy * s + 1 - H / 2);
        const int x = gvkmisc::round(glyphCos * px + glyphSin * py + W / 2);
        const int y = gvkmisc::round(glyphCos * py - glyphSin * px + H / 2);
        for (int dy = -2; dy <= 2; ++dy) {
            const int yy = y + dy;
            if (yy < 0 || yy >= H)
                continue;
            BYTE* row = glyphImg.GetPtrXY(0, yy);
            for (int dx = -2; dx <= 2; ++dx) {
                const int xx = x + dx;
                // Leaves out the four corners of the 5 by 5 square, so a dot has 21 pixels, and
                // clips columns at the image edge as the outer loop does rows.
                if ((std::abs(dx) == 2 && std::abs(dy) == 2) || xx < 0 || xx >= W)
                    continue;
                row[xx] = 9;
            }
        }
    }
}
