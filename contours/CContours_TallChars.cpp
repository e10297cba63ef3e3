// Tall characters: a mark merged with its letter makes the character stand taller than its neighbours
// (an accented capital) or reach below the base line (a cedilla or ogonek). The part that sticks out is
// cut off, classified and kept as a tag area, which is later painted out of the colour image.
#include "CContours.h"

#include "CImage.h"
#include "CMat.h"
#include "DiacriticMarks.h"
#include "DocumentGlobals.h"
#include "ImageAccess.h"
#include "OCR_CdetectTags.h"
#include "contours/ChainCodeSteps.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using quindle::contours::kSteps;

namespace {

// Contrasting characters past this number get no entry, although the walk over the chain still
// goes on to its end.
constexpr int kMaxTallEntries = 256;
constexpr UINT32 kTopAreaCode = 250;
constexpr UINT32 kBottomAreaCode = 251;

// Working copy of a spot's box. Smoothing changes offset, top and bottom here only, so the cuts
// can still use the true box of the spot table.
struct CharEntry {
    // Horizontal distance from the chain's centre; slope times offset gives the shift of a sloping
    // line at this character.
    float offset;
    int left, top, right, bottom;
    bool inner;
    float grad;
    int spot;
};

using quindle::addHalfTruncate;

} // namespace

// Walks every contour path of the group headed by s and returns the x range of the points in rows
// yFrom..yTo, both ends included. Both results are -1 when no point lies there, and callers must
// test for that.
void CContours::Get_Tag_X0X1(SPOT_INFO* spots, int s, int, int, int yFrom, int yTo, int& x0, int& x1) {
    x0 = x1 = -1;
    int cur = s;
    // The head's Level bounds the walk, so links that close into a ring end it too.
    for (int m = 0; m < spots[s].Level && cur >= 0; ++m) {
        const SPOT_INFO& sp = spots[cur];
        int x = sp.StartX, y = sp.StartY;
        auto take = [&]() {
            if (y < yFrom || y > yTo)
                return;
            if (x0 < 0 || x < x0)
                x0 = x;
            if (x1 < 0 || x > x1)
                x1 = x;
        };
        for (UINT32 k = 0; k < sp.PathLen; ++k) {
            x += kSteps.dx[sp.pPath[k]];
            y += kSteps.dy[sp.pPath[k]];
            take();
        }
        // A spot without steps never enters the loop above, so its start point is counted here;
        // for the others this repeats the last point without effect.
        take();
        cur = sp.EndLink;
    }
}

// Unlike Get_Tag_X0X1, which takes every point in the rows, this one measures only the stretch of
// contour connected to the topmost point. A second peak counts only if the contour reaches it
// without leaving yFrom..yTo. Both results stay -1 when the topmost point is outside the rows.
void CContours::Get_UpperTag_X0X1(SPOT_INFO* spots, int s, int, int, int yFrom, int yTo, int& x0, int& x1) {
    x0 = x1 = -1;
    // The group's members (s first, then by EndLink) and where the walk may go from each: forward to the
    // member its EndLink names, backward to the one its StartLink names, when that is a member too.
    std::vector<int> members;
    for (int cur = s, m = 0; m < spots[s].Level && cur >= 0; ++m, cur = spots[cur].EndLink)
        members.push_back(cur);
    // Returns a position in members, not a spot index, and -1 for a link that leaves the group.
    auto memberOf = [&](int link) {
        const auto it = std::find(members.begin(), members.end(), link);
        return it == members.end() ? -1 : static_cast<int>(it - members.begin());
    };

    // The topmost point: the first point with the smallest y, the points being those after each step.
    int topMember = -1, topStep = 0, topX = 0, topY = 0;
    size_t points = 0;
    for (size_t m = 0; m < members.size(); ++m) {
        const SPOT_INFO& sp = spots[members[m]];
        int x = sp.StartX, y = sp.StartY;
        for (UINT32 k = 0; k < sp.PathLen; ++k) {
            x += kSteps.dx[sp.pPath[k]];
            y += kSteps.dy[sp.pPath[k]];
            if (topMember < 0 || y < topY)
                topMember = static_cast<int>(m), topStep = static_cast<int>(k), topX = x, topY = y;
        }
        points += sp.PathLen + 1;
    }
    if (topMember < 0 || topY < yFrom || topY > yTo)
        return;
    x0 = x1 = topX;

    // Forward from the point after step topStep, and backward by reversing the steps, each while the rows
    // stay inside yFrom..yTo. A member change carries the position over (the members join end to start);
    // a closed group brings the walk round to its start, so no walk takes more steps than the group has
    // points, nor passes more members without a step than the group has.
    for (const int dir : {1, -1}) {
        int m = topMember, k = topStep, x = topX, y = topY;
        for (size_t taken = 0; taken < points; ++taken) {
            const SPOT_INFO* sp = &spots[members[static_cast<size_t>(m)]];
            if (dir > 0) {
                // Here k is the step that led to the current point. Once the path is used up, k
                // becomes -1 so that the next increment takes step 0; the loop repeats to pass
                // over members with empty paths.
                for (size_t hops = 0; k + 1 >= static_cast<int>(sp->PathLen); ++hops) {
                    m = hops < members.size() ? memberOf(sp->EndLink) : -1;
                    if (m < 0)
                        break;
                    sp = &spots[members[static_cast<size_t>(m)]];
                    k = -1;
                }
                if (m < 0)
                    break;
                ++k;
                x += kSteps.dx[sp->pPath[k]];
                y += kSteps.dy[sp->pPath[k]];
            } else {
                for (size_t hops = 0; k < 0; ++hops) {
                    m = hops < members.size() ? memberOf(sp->StartLink) : -1;
                    if (m < 0)
                        break;
                    sp = &spots[members[static_cast<size_t>(m)]];
                    k = static_cast<int>(sp->PathLen) - 1;
                }
                if (m < 0)
                    break;
                // Undoing step k leads to the point before it, so the position changes first and k
                // moves back afterwards.
                x -= kSteps.dx[sp->pPath[k]];
                y -= kSteps.dy[sp->pPath[k]];
                --k;
            }
            if (y < yFrom || y > yTo)
                break;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
        }
    }
}

// Packs the buffer into the high 16 bits and the code into the low 16: buffer 1 with code 250
// gives 65536 + 250 = 65786. Rectangle and code are added together because they are paired by
// index.
void CContours::AddTagsAOIpInfo(RECT& r, int bufN, int code) {
    tagAoiRects.Add(r);
    tagCodes.Add((static_cast<UINT32>(bufN) << 16) + static_cast<UINT32>(code));
}

void CContours::ClearTagsAOIsVect() {
    tagAoiRects.RemoveAll();
    tagCodes.RemoveAll();
}

// Fills each area with the brightest value found in it, in the one colour channel that belongs to
// the area's buffer, which removes darker marks. The lists are emptied even when the image has an
// unsuitable format, so areas don't carry over to the next call.
void CContours::ClearTagsAOIs(CImage& img) {
    // The areas are addressed as three-byte pixels; any other image is left alone rather than written
    // past its rows.
    if (img.GetBitCount() == 24 && img.GetWidth() > 0 && img.GetHeight() > 0 && img.GetBits()) {
        quindle::imaging::RowTable<BYTE> pixRows(img);
        const int w = img.GetWidth(), h = img.GetHeight();
        const int n = std::min(tagAoiRects.count, tagCodes.count);
        for (int i = 0; i < n; ++i) {
            const int plane = static_cast<int>(tagCodes[i] >> 16);
            if (plane < 0 || plane > 2)
                continue;
            // Buffer 0 addresses the last byte of a pixel and buffer 2 the first.
            const int byteIdx = 2 - plane;
            const RECT& r = tagAoiRects[i];
            const int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
            const int rr = std::min<int>(r.right, w - 1), b = std::min<int>(r.bottom, h - 1);
            if (l > rr || t > b)
                continue;
            // The maximum has to be complete before the fill starts, hence two passes over the
            // same pixels.
            BYTE v = 0;
            for (int y = t; y <= b; ++y)
                for (int x = l; x <= rr; ++x)
                    v = std::max(v, pixRows[y][3 * x + byteIdx]);
            for (int y = t; y <= b; ++y)
                for (int x = l; x <= rr; ++x)
                    pixRows[y][3 * x + byteIdx] = v;
        }
    }
    ClearTagsAOIsVect();
}

// Compares each character's top and bottom with its neighbours and with a reference for the whole
// line, then records the part that sticks out. The image is not painted here: the areas wait in
// the lists until ClearTagsAOIs. Needs at least three characters, since each one is compared with
// two others.
void CContours::CutTallChars(int bufN, int fieldId, CImage& img, CHAIN_INFO* chain, bool bTop, bool bBottom,
                             bool bAddTags, int, int) {
    if (!chain || chain->nChars < 3 || !validBuf(bufN) || !pSpots[bufN])
        return;
    const int S = workingDocState();
    const int group = g_docGroup;
    SPOT_INFO* spots = pSpots[bufN];
    const int nSp = std::min(nSpots[bufN], maxSpotIdx[bufN] + 1);

    // 2. The chain's contrasting characters, in chain order; a link back to a spot already walked is cut.
    std::vector<CharEntry> e;
    std::vector<BYTE> walked(static_cast<size_t>(std::max(nSp, 0)), 0);
    int prev = -1;
    for (int s = chain->FirstSpot; s >= 0 && s < nSp;) {
        if (walked[static_cast<size_t>(s)]) {
            // This changes the stored chain, so later walks along NextInChain end here as well.
            if (prev >= 0)
                spots[prev].NextInChain = -1;
            break;
        }
        walked[static_cast<size_t>(s)] = 1;
        const SPOT_INFO& sp = spots[s];
        if (sp.GradAv > 35 && static_cast<int>(e.size()) < kMaxTallEntries)
            e.push_back({sp.CenterX - chain->CenterX, sp.Left, sp.Top, sp.Right, sp.Bottom,
                         (sp.Flags & SF_INNER) != 0, sp.GradAv, s});
        prev = s;
        s = sp.NextInChain;
    }
    const int n = static_cast<int>(e.size());
    // Checked again because low-contrast spots were left out; the neighbour indices k + 2 and k -
    // 2 below rely on it.
    if (n < 3)
        return;

    // 3. Smooth the middle entries.
    for (int k = 1; k <= n - 2; ++k) {
        CharEntry &c = e[k], &p = e[k - 1], &q = e[k + 1];
        // An entry out of order takes the mean of its neighbours: offsets 10, 8, 20 turn the 8
        // into 15.
        if (p.offset > c.offset) {
            c.offset = (p.offset + q.offset) / 2;
            c.top = (p.top + q.top) >> 1;
            c.bottom = (p.bottom + q.bottom) >> 1;
        }
        // When the next box covers at least half of this one, both take the joint vertical extent,
        // so stacked pieces don't look tall against each other. With c at 10..30 and q starting at
        // 18, 10 <= 12 holds.
        if (((c.right - c.left) >> 1) <= c.right - q.left) {
            c.top = q.top = std::min(c.top, q.top);
            c.bottom = q.bottom = std::max(c.bottom, q.bottom);
        }
        if (((c.right - c.left) >> 1) <= p.right - c.left) {
            c.top = p.top = std::min(c.top, p.top);
            c.bottom = p.bottom = std::max(c.bottom, p.bottom);
        }
    }

    // 4. Line references.
    const float slope = n >= 6 ? chain->Slope : 0.0f;
    std::vector<int> tops(static_cast<size_t>(n)), bottoms(static_cast<size_t>(n));
    float meanTop = 0;
    int maxTop = e[0].top;
    for (int k = 0; k < n; ++k) {
        tops[static_cast<size_t>(k)] = e[k].top;
        bottoms[static_cast<size_t>(k)] = e[k].bottom;
        meanTop += e[k].top;
        maxTop = std::max(maxTop, e[k].top);
    }
    meanTop /= n;
    CMat mat;
    const int medTop = mat.MedianInt(tops.data(), n);
    const int medBottom = mat.MedianInt(bottoms.data(), n);
    const int aw = chain->AvWidth;
    // A width limit, despite the height in its name: for an average width of 24 it is 27 in states
    // 5 and 44, otherwise 36.
    const int tallLim = (S == 5 || S == 44) ? (9 * aw) >> 3 : (3 * aw) >> 1;
    const int halfW = aw >> 1;
    const int botLine = addHalfTruncate(chain->BotModeYAtCenter);

    bool prevCut = false;
    for (int k = 0; k < n; ++k) {
        // The end characters have one neighbour only, so they borrow the character two places away
        // as the second.
        const int prevIdx = k == 0 ? k + 2 : k - 1;
        const int nextIdx = k == n - 1 ? k - 2 : k + 1;
        const SPOT_INFO& sp = spots[e[k].spot];
        const int s = e[k].spot;
        const int L = sp.Left, R = sp.Right;

        if (bTop) {
            const float line = slope * e[k].offset + chain->avTopY;
            // Rows grow downwards, so maxTop is the lowest top of the line. The median resists
            // single outliers, the mean does not, and the sloping line follows a tilted text.
            int refTop;
            if (S == 7 || (S == 9 && n >= 5))
                refTop = medTop;
            else if ((S == 9 && n < 5) || (S == 5 && group == 10))
                refTop = maxTop;
            else if (S == 45 || S == 28 || (S == 0 && group != 10) || (S == 1 && group == 10))
                refTop = addHalfTruncate(line);
            else
                refTop = addHalfTruncate(meanTop);
            const int top = e[k].top;
            int prevTop = k == 0 ? refTop : e[k - 1].top;
            int nextTop = k == n - 1 ? refTop : e[k + 1].top;
            if (n == 3 && (k == 0 || k == n - 1))
                prevTop = nextTop = refTop;
            // Both values tell how far this top stands above a neighbour's, positive when it is
            // higher.
            int dUp = prevTop - top, dDown = nextTop - top;
            int bp = e[k].bottom - e[prevIdx].bottom, bn = e[k].bottom - e[nextIdx].bottom;
            // The previous character was itself cut as tall and would hide the rise of this one,
            // so the reference takes its place.
            if (S == 9 && prevCut) {
                dUp = refTop - top;
                if (dDown < 0)
                    dDown = dUp;
            }
            if (S == 36 || S == 35)
                bp = bn = 0;
            const int minN = S == 45 ? 2 : S == 12 ? 4 : 3;
            if (n > minN) {
                // A neighbour lying low would exaggerate the rise. With refTop 100, a previous top
                // of 110 and an own top of 98, the rise drops from 12 to 2.
                if (e[prevIdx].top - refTop >= 2) {
                    dUp = refTop - top;
                    if (dUp > 20 && S == 36 && group == 10) {
                        dUp = e[prevIdx].top - refTop;
                        bp = chain->avBotY - e[prevIdx].bottom;
                    }
                }
                if (e[nextIdx].top - refTop >= 2)
                    dDown = refTop - top;
            }
            const int tol = (S == 9 || S == 45 || S == 5 || (S == 35 && group == 10)) ? 5 : 3;
            const bool exact = !(S == 35 && group == 10) && dUp == 3 && dDown == 3 && S != 9;
            // Rising above one neighbour is enough, but the bottoms must agree with both;
            // otherwise the character is merely shifted or larger.
            const bool tall = (dUp > 3 || dDown > 3 || exact) && std::abs(bp) < tol && std::abs(bn) < tol;
            prevCut = false;
            if (tall) {
                prevCut = true;
                const int rise = std::max(dUp, dDown);
                // Small rises are padded to a total of seven rows, larger ones by one: rise 4 gets
                // pad 3, rise 10 gets pad 1.
                const int pad = rise < 6 ? 7 - rise : 1;
                const int top0 = sp.Top - 1;
                int cutY = top0 + rise + pad;
                if ((S == 9 || S == 28) && R - L > 20 && cutY - 2 > top0)
                    cutY -= 2;
                int x0 = L, x1 = R;
                bool higherCut = false;
                if (cutY - top0 + 1 > 2) {
                    int tx0, tx1;
                    Get_Tag_X0X1(spots, s, 0, 0, top0, cutY, tx0, tx1);
                    if (tx0 < 0)
                        tx0 = L, tx1 = R;
                    const int dl = tx0 - L, dr = R - tx1, w = tx1 - tx0, full = R - L;
                    const bool sideRule = (S == 5 && group == 10) || S == 28;
                    if (sideRule && (std::abs(dr) < halfW || std::abs(dl) < halfW)) {
                        x0 = dl < halfW ? L : tx0;
                        x1 = dr < halfW ? R : tx1;
                    } else if (w >= tallLim && (S == 7 || S == 12 || S == 26 || S == 5 || S == 44)) {
                        int c2 = cutY - pad;
                        if (c2 > 3) {
                            --c2;
                            higherCut = true;
                        }
                        Get_Tag_X0X1(spots, s, 0, 0, top0, c2, tx0, tx1);
                        if (tx0 < 0)
                            tx0 = L, tx1 = R;
                        x0 = tx0 - 3, x1 = tx1 + 3;
                        cutY = c2 + pad;
                    } else if ((w < 8 && full <= 20 && S != 43) ||
                               (2 * w >= full && w < full && S == 7 && group != 10)) {
                        x0 = L, x1 = R;
                    } else {
                        x0 = tx0 - 2, x1 = tx1 + 2;
                    }
                }
                RECT area{x0, top0, x1, cutY};
                int threshold = 250;
                // Classification gets the area with its padding; the padding comes off only
                // afterwards, before the area is stored.
                int kind = ClassifyDiacriticMark(img, bufN, &area, &threshold, true, false);
                if (higherCut && S == 44)
                    area.bottom += 1;
                if (!(S == 9 && rise <= 4))
                    area.bottom -= pad;
                // Stored whatever the classification says; only the detection tag below depends on
                // bAddTags and a non-zero kind.
                AddTagsAOIpInfo(area, bufN, kTopAreaCode);
                // A remaining body more than about twice as high as wide is taken for a thin stem,
                // and its mark for a dot. Height 30, cut depth 8 and width 8 give 23 > 18.
                if (S == 45 && (sp.Bottom - sp.Top) - cutY + top0 + 1 > 2 * (R - L) + 2)
                    kind = kTagDot;
                if (bAddTags && kind != 0) {
                    const int d = ((x1 - x0) >> 3) + 1;
                    // The box is narrowed on each side, by 4 for a width of 24, and reaches up to
                    // 32 rows below the cut but not past the base line.
                    const RECT box{x0 + d, top0, x1 - d, std::min(cutY + 32, botLine)};
                    g_detectTags.AddTag(static_cast<uint16_t>(fieldId), &box, 1, 0,
                                        static_cast<uint8_t>(kind), static_cast<uint8_t>(bufN),
                                        static_cast<int16_t>(s), -1);
                }
            }
        }

        if (bBottom) {
            const int bot = e[k].bottom;
            const int pb = e[prevIdx].bottom, nb = e[nextIdx].bottom;
            int dp = bot - pb, dn = bot - nb;
            if (S == 45) {
                const int prevBot = k == 0 ? medBottom : e[k - 1].bottom;
                const int nextBot = k == n - 1 ? medBottom : e[k + 1].bottom;
                dp = bot - prevBot, dn = bot - nextBot;
                if (n >= 4) {
                    if (medBottom - pb >= 2)
                        dp = bot - medBottom;
                    if (medBottom - nb >= 2)
                        dn = bot - medBottom;
                }
            }
            // Long lines drop the neighbours and measure against the average bottom line,
            // replacing the values worked out above.
            if (n > 10)
                dp = dn = bot - addHalfTruncate(slope * e[k].offset + chain->avBotY);
            // Stricter than at the top: the character must reach below both references.
            if (dp > 2 && dn > 2) {
                int cutY = (pb + nb) >> 1;
                const int ext = sp.Bottom - cutY;
                if (ext + 1 > 2) {
                    int tx0, tx1, x0, x1;
                    Get_Tag_X0X1(spots, s, 0, 0, cutY, sp.Bottom, tx0, tx1);
                    // Also covers the case of no point found, where -1 minus -1 gives 0 and the
                    // full width is used.
                    if (tx1 - tx0 < 8) {
                        x0 = L, x1 = R;
                    } else {
                        x0 = tx0, x1 = tx1;
                        // A part as wide as the whole character suggests that the cut runs through
                        // the body, so it moves down one row and the width is measured again.
                        if (S == 35 && tx1 - tx0 == R - L && ext > 2) {
                            ++cutY;
                            Get_Tag_X0X1(spots, s, 0, 0, cutY, sp.Bottom, tx0, tx1);
                            if (tx0 >= 0)
                                x0 = tx0, x1 = tx1;
                        }
                    }
                    RECT area{x0, cutY, x1, sp.Bottom};
                    AddTagsAOIpInfo(area, bufN, kBottomAreaCode);
                    if (bAddTags) {
                        const RECT box{x0 + 2, cutY - 4, x1 - 2, sp.Bottom};
                        g_detectTags.AddTag(static_cast<uint16_t>(fieldId), &box, 0, 1, kTagHat,
                                            static_cast<uint8_t>(bufN), static_cast<int16_t>(s), -1);
                    }
                }
            }
        }
    }
}
