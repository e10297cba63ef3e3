// Tag candidates: small spots above the top line or below the base line of a field's letters are paired
// with the letter they belong to, judged by the mark shape tests and the diacritic-mark classifier, kept
// in the candidate tables and handed to the global tag store with the field's id.
#include "CContours.h"

#include "CImage.h"
#include "DiacriticMarks.h"
#include "DocumentGlobals.h"
#include "OCR_CdetectTags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Kind of the dots the pin-dot finder adds to a buffer.
constexpr UINT16 kPinDotKind = 30;

void setUpTag(SPOT_INFO& s, unsigned v) {
    s.Flags = (s.Flags & ~SF_UPTAG) | ((v << 16) & SF_UPTAG);
}

void setLowTag(SPOT_INFO& s, unsigned v) {
    s.Flags = (s.Flags & ~SF_LOWTAG) | ((v << 19) & SF_LOWTAG);
}

bool boxInside(const SPOT_INFO& in, const SPOT_INFO& out) {
    return in.Left >= out.Left && in.Top >= out.Top && in.Right <= out.Right && in.Bottom <= out.Bottom;
}

void addTag(int fieldId, LONG l, LONG t, LONG r, LONG b, int above, int below, int kind, int bufN, int spot1,
            int spot2) {
    const RECT box{l, t, r, b};
    g_detectTags.AddTag(static_cast<uint16_t>(fieldId), &box, static_cast<uint8_t>(above),
                        static_cast<uint8_t>(below), static_cast<uint8_t>(kind), static_cast<uint8_t>(bufN),
                        static_cast<int16_t>(spot1), static_cast<int16_t>(spot2));
}

} // namespace

void CContours::Clear_TagsCandidate() {
    nTagCands = 0;
    nLowTagCands = 0;
}

void CContours::SelectMajorityTags(int) {
    g_detectTags.SelectMajorityTags();
}

void CContours::Find_TagsCandidate(CImage& img, int bufN, int fieldId) {
    if (!validBuf(bufN) || !pChains[bufN])
        return;
    for (int c = std::max(firstChain[bufN], 0); c < nChains[bufN] && c <= maxChainIdx[bufN]; ++c) {
        CHAIN_INFO& ch = pChains[bufN][c];
        if (ch.Stat != kChainValid)
            continue;
        RECT box{ch.Left, ch.Top, ch.Right, ch.Bottom};
        Find_RectTagsCandidate(bufN, fieldId, img, true, false, box,
                               static_cast<int>(ch.TopModeYAtCenter + 0.5f),
                               static_cast<int>(ch.BotModeYAtCenter + 0.5f), false, -1);
    }
}

void CContours::bCheckForDecomposedChar(SPOT_INFO* spots, int charSpot, int markSpot, int& kind) {
    const SPOT_INFO& c = spots[charSpot];
    const SPOT_INFO& s = spots[markSpot];
    for (int e = 0; e < nTagCands; ++e) {
        TAG_CANDIDATE& tc = tagCands[e];
        if (!validBuf(tc.bufN) || !pSpots[tc.bufN] || tc.CharSpot >= nSpots[tc.bufN] ||
            tc.MarkSpot >= nSpots[tc.bufN])
            continue;
        const SPOT_INFO& ec = pSpots[tc.bufN][tc.CharSpot];
        const SPOT_INFO& em = pSpots[tc.bufN][tc.MarkSpot];
        if (boxInside(c, ec) && boxInside(s, ec))
            kind = 0;
        else if (boxInside(ec, c) && boxInside(em, c))
            tc.Kind = 0;
    }
}

void CContours::Find_RectTagsCandidate(int bufN, int fieldId, CImage& img, bool bAbove, bool bBelow,
                                       RECT& rect, int topY, int bottomY, bool bTopLineTest, int chainTop) {
    if (!validBuf(bufN) || !pSpots[bufN])
        return;
    SPOT_INFO* spots = pSpots[bufN];
    const int nSp = std::min(nSpots[bufN], maxSpotIdx[bufN] + 1);
    const int S = workingDocState();
    const int cur = g_docState;
    const int group = g_docGroup;

    const int h = bottomY - topY + 1;
    const int mid = (rect.top + rect.bottom) >> 1;
    const int half = mid - rect.top;
    const int upperLim = rect.top - (half >> 1);
    const int lowerLim = rect.bottom + (half >> 1);
    const int startCount = nTagCands;
    if (group == 10 && S != 35)
        bTopLineTest = false;
    const bool openPieces = cur == 41 || S == 43 || S == 40 || S == 45;

    for (int i = 0; i < nSp; ++i) {
        SPOT_INFO& M = spots[i];
        if (M.Flags & SF_INTERNAL)
            continue;
        const bool open = !(M.Flags & SF_TRACED);
        if (open && !(openPieces && M.Level != 0))
            continue;

        // 1. Box and side.
        int total, x0, y0, x1, y1;
        Get_Spot_RectParams(spots, i, total, x0, y0, x1, y1);
        if (open && y0 == M.Top && y1 > M.Bottom + 3) {
            x0 = std::max<int>(x0, M.Left);
            x1 = std::min<int>(x1, M.Right);
            y1 = std::min<int>(y1, M.Bottom);
        }
        const bool above =
            bAbove && upperLim < y1 && (open ? (y1 <= mid && y1 - y0 <= half) : (y1 < mid && y1 - y0 < half));
        const bool below = bBelow && mid < y0 && y0 < lowerLim && y1 - y0 < half;
        if (!(above || below) || !(rect.left - 2 <= x0 && x1 <= rect.right + 2))
            continue;
        const bool rim = M.Kind == kPinDotKind;

        // 2. Find its letter.
        int best = i, count = 0;
        long long maxMeasure = open ? static_cast<long long>(M.PathLen) : M.Area;
        bool internal = false;
        float g = 0;
        const float gm = M.GradAv;
        const DWORD outer = M.Flags & SF_OUTER;
        for (int k = 0; k < nSp; ++k) {
            const SPOT_INFO& K = spots[k];
            if (!(K.Flags & SF_TRACED) || (K.Flags & SF_INTERNAL))
                continue;
            int kt, kx0, ky0, kx1, ky1;
            Get_Spot_RectParams(spots, k, kt, kx0, ky0, kx1, ky1);
            const int kh = ky1 - ky0 + 1, kw = kx1 - kx0 + 1;
            if (open && k != i && kx0 - 2 <= M.Left && M.Right <= kx1 + 2) {
                if (ky0 == y0 && y1 + 3 < ky1) {
                    ky0 = y0 + 3;
                } else if (y0 < ky0 && ky0 < y1) {
                    y1 = ky0 - 3;
                    x0 = M.Left, x1 = M.Right;
                    if (y1 < y0)
                        continue;
                }
            }
            const bool thin = open ? 2.8 * kw < kh : 3 * kw < kh;
            if (thin && !rim)
                kx0 -= kw, kx1 += kw;
            const bool near = kx0 - 2 <= x0 && x1 <= kx1 + 2 && ky0 < lowerLim && ky1 > upperLim && k != i &&
                              ky1 - ky0 <= 2 * (lowerLim - upperLim);
            if (!near)
                continue;
            if (kx0 <= x0 && x1 <= kx1 && ky0 <= y0 && y1 <= ky1 && kx1 - kx0 < 2 * (ky1 - ky0))
                internal = bIsItInternalSpot(bufN, k, bufN, i);
            auto letterTest = [&]() {
                if (!above) {
                    const bool under = (S == 36 ? ky1 < y0 : ky1 <= y0) && ky0 < y1 && y0 - ky1 <= (h >> 2) &&
                                       1.5 * (y1 - y0) <= y0 - ky0;
                    if (!under)
                        return false;
                }
                return open || (K.Flags & SF_OUTER) == outer;
            };
            auto rimTest = [&]() {
                return std::abs(x0 - kx0) < 3 && std::abs(x1 - kx1) < 3 &&
                       (std::abs(y0 - ky0) < 3 || ky0 - y1 < 5) && 3 * kw < kh && letterTest();
            };
            bool isLetter = false;
            if (open) {
                if (std::abs(y0 - y1) < 2 && ky0 < y0 && y0 < ky1) {
                    internal = false;
                    const int oldY0 = y0;
                    const bool twoRows = y1 - y0 == 1;
                    std::swap(y0, ky0);
                    if (twoRows)
                        y1 = oldY0;
                }
                if (above && cur == 40 && !(ky0 <= y0 && x1 <= kx1 && kx0 <= x0))
                    continue;
                if (!above)
                    isLetter = letterTest();
                else if (rim)
                    isLetter = rimTest();
                else
                    isLetter = y1 < ky0 + 2 && y0 != y1 && y0 < ky1 && ky0 - y1 <= (h >> 2) &&
                               2 * (y1 - y0) <= bottomY - y1 && letterTest();
            } else if (!above) {
                isLetter = letterTest();
            } else if (rim) {
                isLetter = rimTest();
            } else {
                if (S == 21 && !(y1 - y0 + 1 < kh && gm >= 30))
                    continue;
                if (S == 36 && !(x0 < K.Right))
                    continue;
                if (S == 18 && !(2 * (y1 - y0) + 2 < kh || kh >= 2 * kw))
                    continue;
                const int gap = S == 43 ? 6 : (S == 2 && group == 10) ? 8 : S == 40 ? 4 : 2;
                if (S == 40) {
                    if (y1 >= ky0 + 4)
                        continue;
                    if (!(y1 < ky0 + 2 || x1 - x0 + 5 < kw))
                        continue;
                } else if (S == 36 || S == 9 || S == 37) {
                    if (y1 > ky0 + gap)
                        continue;
                } else if (y1 >= ky0 + gap) {
                    continue;
                }
                const int lim = S == 37 ? (2 * h) / 7 : h >> 2;
                if (ky1 > y0 && ky0 - y1 <= lim && 2 * (y1 - y0) <= bottomY - y1)
                    isLetter = (S != 4 || 3 * kw < kh) && letterTest();
            }
            if (!isLetter)
                continue;
            count = std::min(count + 1, 10);
            const long long measure = open ? static_cast<long long>(K.PathLen) : K.Area;
            if (measure > maxMeasure) {
                best = k, maxMeasure = measure, g = K.GradAv;
            }
        }

        // 3. Accept the pair: the mark is neither much weaker nor much stronger in contrast than its letter.
        const SPOT_INFO& L = spots[best];
        float limit = 3 * gm;
        if (!open && (S == 4 || (S == 43 && group != 10))) {
            limit = 2 * gm;
            if (S == 43 && 3 * (L.Right - L.Left + 1) < L.Bottom - L.Top + 1)
                limit = 3 * gm;
        }
        if (internal || count == 0 || !(g < limit) || !(gm < 2.5f * g))
            continue;
        setUpTag(M, above ? 1 : 0);
        setLowTag(M, below ? 1 : 0);

        if (above && nTagCands < kMaxTagCands) {
            // 4. Start an entry.
            TAG_CANDIDATE& e = tagCands[nTagCands];
            e.bufN = static_cast<UINT8>(bufN);
            e.Kind = 0;
            e.MarkSpot = static_cast<UINT16>(i);
            e.CharSpot = static_cast<UINT16>(best);
            Minimaize_Contours_Length(bufN, i);
            const int letterW = L.Right - L.Left + 1;
            const int LW = L.Right - L.Left + 1;
            bool sameStroke = false;
            if ((L.Top == M.Bottom + 1 && y0 - topY == 1) || (cur == 41 && L.Top == M.Bottom && letterW > 10))
                sameStroke = bCheckForSameDir(spots, i, best, M.Bottom, L.Top);
            if (!open) {
                if (L.Top == M.Bottom + 1 && S == 4 && letterW > 10)
                    sameStroke = bCheckForSameDir(spots, i, best, M.Bottom, L.Top);
                if (S == 43 && L.Top == M.Bottom)
                    bTopLineTest = true;
            } else if (S == 43 && !bTopLineTest && topY == chainTop) {
                sameStroke = !((y0 < topY || LW > 9) && y1 > chainTop - 3);
            }
            const bool reach = S == 45 || y1 >= chainTop - 3;
            if (S == 15 && x1 - x0 + 1 > 10)
                continue;
            if (!open) {
                if (group == 10 && S == 2)
                    topY = y0;
                if (S == 37 && topY - chainTop > 20)
                    topY = chainTop;
            }

            // 5. Position test.
            const int d = y0 - topY;
            bool proceed;
            if (open) {
                proceed = bTopLineTest ? y0 < topY : ((S == 40 ? d > -11 : d < 5) && !sameStroke);
            } else {
                bool pos = d < 5;
                bool top = (S == 42 || S == 7 || S == 28) ? y0 <= topY : y0 < topY;
                if (S == 42 && L.Bottom <= topY)
                    continue;
                if (bBelow && bTopLineTest && S == 8)
                    top = true;
                const int lh1 = L.Bottom - L.Top + 1;
                const int lw0 = L.Right - L.Left;
                const int W = x1 - x0 + 1;
                if ((group == 10 && (S == 25 || S == 34)) || S == 43) {
                    pos = -10 < d && d < 5;
                } else if ((group == 10 && (S == 42 || S == 5)) || S == 30) {
                    pos = -8 < d && d < 5;
                } else if ((group == 10 && S == 9) || S == 37) {
                    pos = -15 < d && d < 5 && L.Top - topY < 15;
                } else if (group == 10 && S == 40) {
                    pos = d <= 10;
                } else if (S == 40) {
                    pos = y0 != topY || y1 <= L.Top;
                } else if (S == 36 && lh1 < 3 * lw0 + 3) {
                    pos = -10 < d && d < 5;
                    top = L.Top - topY < 5 && d > -10;
                    if (L.Top == y1 && y1 - topY >= 3)
                        continue;
                    if (L.Top == chainTop && d <= -9)
                        pos = true;
                } else if (S == 36) {
                    pos = -9 < d && d < 6 && W < 2 * lw0 + 2;
                    top = L.Top - topY < 5 && d > -9 && W < 2 * lw0 + 2;
                } else if (S == 4) {
                    if (y0 == chainTop)
                        pos = y1 < topY && d < 5;
                    else if (d == 4)
                        pos = true;
                    else
                        pos = y1 <= topY && -12 < d && d < 5;
                } else if (S == 44 && chainTop == topY) {
                    pos = d < 8;
                }
                if (group == 10 && S == 35)
                    top = y0 <= topY && d > -10;
                proceed = (bTopLineTest && top && reach) || (!bTopLineTest && pos && !sameStroke);
            }
            if (!proceed)
                continue;

            // 6. Dot or accent.
            const int H = y1 - y0 + 1, W = x1 - x0 + 1;
            const int lw = L.Right - L.Left, lh = L.Bottom - L.Top;
            const int c = (L.Left + L.Right) >> 1;
            bool offCentre = false;
            if (y0 >= topY) {
                bool lowEnd;
                if (open) {
                    const int prev = L.PrevInChain;
                    lowEnd = y1 >= L.Top && (prev >= 0 && prev < nSp ? y0 >= spots[prev].Top : y0 >= y1);
                } else {
                    lowEnd = y1 >= L.Top;
                }
                offCentre = x1 < c + 3 || c < x0 + 3 || lowEnd;
            }
            const double ratio = LW <= 10 ? 1.0 : std::max(0.333, 1.333 - 0.045 * LW);
            bool narrow = LW <= 10 || W <= ratio * LW;
            const bool dot = bIsItDotSpot(spots, i);
            bool dotLike;
            if (open) {
                if (cur == 36 || cur == 41)
                    narrow = LW <= 10 || 3 * lw <= lh;
                if (cur == 41 && narrow) {
                    if (L.Right <= M.Left || L.Top + 1 < M.Bottom)
                        continue;
                    x0 = std::max<int>(x0, L.Left);
                    x1 = std::min<int>(x1, L.Right);
                    dotLike = true;
                } else if (cur == 40) {
                    dotLike = dot && narrow && LW <= 10 && 2 * lw <= lh;
                } else {
                    dotLike = dot && narrow;
                }
            } else if (cur == 41) {
                dotLike = LW <= 10 || lh >= (5 * lw) >> 1;
            } else if (S == 9) {
                if (!dot)
                    dotLike = false;
                else if (!narrow)
                    dotLike = true;
                else if (LW > 10 || 3 * lw > lh)
                    dotLike = M.nInnerSpots > 0 ||
                              (CheckVerticalSymmetry(spots, best) && CheckCircularity(spots, i));
                else
                    dotLike = true;
            } else if (S == 5 && dot && narrow) {
                dotLike = LW < 10 && 2 * lw < lh;
            } else if (group == 10 && S == 40 && dot && narrow && LW > 10) {
                continue;
            } else if ((cur == 40 || cur == 36 || S == 42) && dot && narrow) {
                dotLike = LW <= 15 && 2 * lw <= lh;
            } else if (cur == 44) {
                dotLike = dot;
            } else {
                dotLike = dot && narrow;
            }
            if (rim)
                dotLike = true;

            LONG bl = x0 - 1, bt = y0 - 1, br = x1 + 1, bb = y1 + 34;
            bool classifiedDot = false; // a dot by the classifier: kind 7 without a tag of its own
            if (!dotLike) {
                // 8. Classify.
                setUpTag(M, 3);
                if (W >= 2 * H - 2 && bCheckForCombinedDotsSpot(M.DirAngles)) {
                    e.Kind = kTagDiaeresis;
                    addTag(fieldId, bl, bt, br, bb, 1, 0, kTagDiaeresis, bufN, i, i);
                } else {
                    RECT cb{x0 - 1, y0 - 1, x1 + 1, y1 + 1};
                    if (open) {
                        cb.left = std::min<LONG>(x0 - 1, L.Left);
                        cb.right = std::max<LONG>(x1 + 1, L.Right);
                    } else if ((S == 7 || S == 18 || S == 28) && lw > 20) {
                        const int dl = std::abs(static_cast<int>(cb.left) - L.Left);
                        const int dr = std::abs(static_cast<int>(cb.right) - L.Right);
                        if (dl > dr) {
                            if (S != 28)
                                cb.right = std::max<LONG>(cb.right, L.Right);
                            cb.left -= 3;
                        } else if (dl < dr) {
                            cb.left = std::max<LONG>(cb.left, L.Left);
                            cb.right += 3;
                        } else if (S == 28) {
                            cb.right = std::max<LONG>(cb.right, L.Right);
                            cb.left = std::min<LONG>(cb.left, L.Left);
                        }
                    } else {
                        cb.right = std::max<LONG>(cb.right, L.Right);
                        cb.left =
                            S == 9 ? std::max<LONG>(L.Left, cb.left - 3) : std::min<LONG>(cb.left, L.Left);
                    }
                    const bool narrowLetter = !open && S == 37 && lh > 1.5 * lw && lw < 13;
                    int threshold = 250;
                    int kind = ClassifyDiacriticMark(img, bufN, &cb, &threshold, false, narrowLetter);
                    if (!open && (S == 37 || S == 34) && kind == kTagDot) {
                        if (S == 37 && lh > 2.5 * lw && lw < 13)
                            kind = 0;
                        else if (S == 34 && (lw > 13 || 3 * lw > lh))
                            kind = kTagRing;
                        else
                            classifiedDot = true;
                    } else if (kind == kTagDot) {
                        classifiedDot = true;
                    }
                    if (classifiedDot) {
                        e.Kind = kTagDot;
                    } else {
                        if (cur == 37 && offCentre)
                            kind = 0;
                        if (!open && S == 9 && kind == kTagCaron) {
                            bl = M.Left - 1;
                            br = M.Right + 1;
                        } else if (!open && kind == 0 && S == 15) {
                            kind = lh + 1 > 2 * lw + 2 ? kTagDot : kTagDiaeresis;
                        }
                        bCheckForDecomposedChar(spots, best, i, kind);
                        bb = std::min<LONG>(y1 + 34, bottomY);
                        e.Kind = static_cast<UINT8>(kind);
                        addTag(fieldId, bl, bt, br, bb, 1, 0, kind, bufN, i, -1);
                    }
                }
            }
            if (dotLike) {
                // 7. Dot-like: resolved by the pair pass below.
                e.Kind = kTagDot;
                if (cur == 14) {
                    if (LW > 10 && M.Left > c && W <= 4 && H <= 4) {
                        e.Kind = kTagDiaeresis;
                        addTag(fieldId, bl, bt, br, bb, 1, 0, kTagDiaeresis, bufN, i, i);
                    }
                } else if (!open && (cur == 34 || S == 9 || S == 28) && LW > 10) {
                    e.Kind = kTagRing;
                    addTag(fieldId, bl, bt, br, bb, 1, 0, kTagRing, bufN, i, i);
                }
            }

            // 9. Entry completion.
            e.Box[0] = static_cast<INT16>(x0 - 1);
            e.Box[1] = static_cast<INT16>(y0 - 1);
            e.Box[2] = static_cast<INT16>(x1 + 1);
            e.Box[3] = static_cast<INT16>(y1 + 1);
            if (group == 10 && S == 42 && e.Kind == kTagHat)
                e.Box[3] = static_cast<INT16>(e.Box[3] + 4);
            ++nTagCands;
        }

        if (below && nLowTagCands < kMaxTagCands) {
            // 10. Mark below.
            TAG_CANDIDATE& e = lowTagCands[nLowTagCands];
            e.bufN = static_cast<UINT8>(bufN);
            e.Kind = 0;
            e.MarkSpot = static_cast<UINT16>(i);
            e.CharSpot = static_cast<UINT16>(best);
            Minimaize_Contours_Length(bufN, i);
            const int ex = y1 - bottomY;
            bool accepted;
            if (open)
                accepted = ex > 1;
            else if (S == 18)
                accepted = ex > 2;
            else if (S == 37)
                accepted = 1 < ex && ex < 20;
            else if (S == 35)
                accepted = ex > 1 && y0 < bottomY - 1;
            else if (S == 36)
                accepted = y0 - bottomY < 4;
            else
                accepted = ex > 1;
            if (accepted) {
                setLowTag(M, 3);
                e.Kind = kTagSetAside;
                addTag(fieldId, x0 - 1, y0 - 8, x1 + 1, y1, 0, 1, kTagSetAside, bufN, i, -1);
                e.Box[0] = static_cast<INT16>(x0 - 1);
                e.Box[1] = static_cast<INT16>(y0 - 1);
                e.Box[2] = static_cast<INT16>(x1 + 1);
                e.Box[3] = static_cast<INT16>(y1 + 1);
                ++nLowTagCands;
            }
        }
    }

    // Pairs of dots over one letter.
    for (int j = startCount; j < nTagCands; ++j) {
        TAG_CANDIDATE& ej = tagCands[j];
        if (ej.Kind != kTagDot && ej.Kind != kTagDiaeresis)
            continue;
        SPOT_INFO& mj = spots[ej.MarkSpot];
        int partner = -1;
        for (int m = startCount; m < nTagCands; ++m) {
            if (m == j || tagCands[m].CharSpot != ej.CharSpot)
                continue;
            const SPOT_INFO& mm = spots[tagCands[m].MarkSpot];
            if (mj.Right <= mm.Left || mm.Right <= mj.Left) {
                partner = m;
                break;
            }
        }
        if (partner >= 0) {
            TAG_CANDIDATE& em = tagCands[partner];
            SPOT_INFO& mm = spots[em.MarkSpot];
            setUpTag(mj, 2);
            setUpTag(mm, 2);
            int kind = kTagDiaeresis;
            if (S == 5 || S == 36 || S == 37 || S == 40) {
                RECT u{std::min(mj.Left, mm.Left) - 2, std::min(mj.Top, mm.Top) - 2,
                       std::max(mj.Right, mm.Right) + 2, std::max(mj.Bottom, mm.Bottom) + 2};
                int threshold = 250;
                const int k2 = ClassifyDiacriticMark(img, bufN, &u, &threshold, false, false);
                if (k2 > 0)
                    kind = k2;
            } else if (S == 32 || S == 34 || S == 39 || S == 41) {
                kind = kTagDot;
            }
            ej.Kind = em.Kind = static_cast<UINT8>(kind);
            addTag(fieldId, std::min(mj.Left, mm.Left), std::min(mj.Top, mm.Top),
                   std::max(mj.Right, mm.Right), std::min<LONG>(std::max(mj.Bottom, mm.Bottom) + 30, bottomY),
                   1, 0, kind, bufN, ej.MarkSpot, em.MarkSpot);
        } else if (ej.Kind != kTagDiaeresis) {
            addTag(fieldId, mj.Left, mj.Top, mj.Right, mj.Bottom + 30, 1, 0, kTagDot, bufN, ej.MarkSpot, -1);
        }
    }
}
