// Fields across the colour planes: pieces of a field joined when a chain of another plane covers them,
// matching chains given one extent and one slope, and the fields numbered from top to bottom with the
// ground and ink colours of each measured column by column in the colour image.
#include "CContours.h"

#include "CMat.h"
#include "contours/ChainLocation.h"
#include "contours/ChainStages.h"
#include "contours/FieldOrder.h"

#include "CImage.h"
#include "QuindleColour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

using quindle::contours::chainRange;
using quindle::contours::ChainRange;
using quindle::contours::spotLimit;

FIELD_ORDER_INFO g_FieldOrder[kMaxFieldOrder];
INT32 nFieldOrder = 0;

namespace {

constexpr int kMaxJoinCandidates = 64;
constexpr int kMaxFieldColumns = 500;
constexpr int kMaxListedSpots = 256;
constexpr int kClasses = eNOCOL + 1;

float topAt(const CHAIN_INFO& c, float x) {
    return c.TopSlope * x + c.TopIntercept;
}
float bottomAt(const CHAIN_INFO& c, float x) {
    return c.BotSlope * x + c.BotIntercept;
}
float heightAtCentre(const CHAIN_INFO& c) {
    return c.BotYAtCenter - c.TopYAtCenter;
}
// A y taken from a line, as a corner of the field box.
INT16 roundY(float y) {
    return static_cast<INT16>(static_cast<int>(y + 0.5f));
}

struct Overlap {
    float vertical, horizontal;
};

// Overlap of two chains: vertically between their lines at the centres, horizontally between their ends.
Overlap overlapOf(const CHAIN_INFO& a, const CHAIN_INFO& b) {
    return {std::min(a.BotYAtCenter, b.BotYAtCenter) - std::max(a.TopYAtCenter, b.TopYAtCenter),
            static_cast<float>(std::min(a.Right, b.Right) - std::max(a.Left, b.Left))};
}

} // namespace

void CContours::Connect_OcolPartialFields() {
    struct Candidate {
        int chain;
        float key, score;
    };
    for (int b = 0; b < 3; ++b) {
        const ChainRange ra = chainRange(*this, b);
        for (int ai = ra.lo; ai < ra.hi; ++ai) {
            CHAIN_INFO& A = ra.chains[ai];
            if (A.Stat != kChainValid)
                continue;
            A.ColorClass = -1;
            for (int b2 = 0; b2 < 3; ++b2) {
                const ChainRange rb = chainRange(*this, b2);
                if (b2 == b || rb.empty())
                    continue;
                Candidate cand[kMaxJoinCandidates];
                int n = 0;
                for (int bi = rb.lo; bi < rb.hi && n < kMaxJoinCandidates; ++bi) {
                    CHAIN_INFO& B = rb.chains[bi];
                    if (B.Stat != kChainValid || B.TopYAtCenter > A.BotYAtCenter ||
                        A.TopYAtCenter > B.BotYAtCenter || B.Left > A.Right || A.Left > B.Right ||
                        B.Right == B.Left)
                        continue;
                    const float xl = std::max(A.Left, B.Left), xr = std::min(A.Right, B.Right);
                    const float coverage = (xr - xl) / static_cast<float>(B.Right - B.Left);
                    if (coverage < 0.8f)
                        continue;
                    // Both ends of the overlap must agree in height: the piece lies on the covering line.
                    const float aHeight = heightAtCentre(A);
                    auto agreement = [&](float x, float needB, float& ratioB) {
                        const float ov =
                            std::min(bottomAt(A, x), bottomAt(B, x)) - std::max(topAt(A, x), topAt(B, x));
                        const float bHeight = bottomAt(B, x) - topAt(B, x);
                        if (bHeight == 0.0f || aHeight == 0.0f)
                            return false;
                        ratioB = ov / bHeight;
                        return ratioB >= needB && ov / aHeight >= 0.333f;
                    };
                    float rl = 0, rr = 0;
                    if (!agreement(xl, 0.5f, rl) || !agreement(xr, 0.666f, rr))
                        continue;
                    // A weak chain beside one more than twice as strong is a copy of it from another plane.
                    if ((A.GradAv < 50.0f || B.GradAv < 50.0f) &&
                        (A.GradAv < 0.5f * B.GradAv || B.GradAv < 0.5f * A.GradAv)) {
                        if (A.GradAv > B.GradAv) {
                            B.Stat = kChainDropped;
                            continue;
                        }
                        A.Stat = kChainDropped;
                        break;
                    }
                    cand[n++] = {bi, (B.Left + B.Right) * 0.5f, coverage * (rl + rr) * 0.5f};
                }
                if (n < 2)
                    continue;
                for (int i = 0; i < n - 1; ++i)
                    for (int j = i + 1; j < n; ++j)
                        if (cand[j].key < cand[i].key ||
                            (cand[j].key == cand[i].key && cand[j].score > cand[i].score))
                            std::swap(cand[i], cand[j]);
                // Of pieces with one centre only the best placed takes part.
                int kept = 1;
                for (int i = 1; i < n; ++i) {
                    const float previousKey = cand[i - 1].key;
                    if (cand[i].key != previousKey)
                        cand[kept++] = cand[i];
                }
                if (kept < 2)
                    continue;
                n = kept;

                int ids[kMaxJoinCandidates];
                int x0 = INT16_MAX, y0 = INT16_MAX, x1 = INT16_MIN, y1 = INT16_MIN;
                for (int i = 0; i < n; ++i) {
                    const CHAIN_INFO& C = pChains[b2][cand[i].chain];
                    ids[i] = cand[i].chain;
                    x0 = std::min<int>(x0, C.Left), y0 = std::min<int>(y0, C.Top);
                    x1 = std::max<int>(x1, C.Right), y1 = std::max<int>(y1, C.Bottom);
                }
                if (!CheckIfOtherChainsInsideRect(b2, ids, n, x0, y0, x1, y1))
                    continue;

                SPOT_INFO* const spots = pSpots[b2];
                const int limit = spotLimit(*this, spots);
                for (int i = 0; i + 1 < n; ++i) {
                    const CHAIN_INFO& P = pChains[b2][cand[i].chain];
                    CHAIN_INFO& Q = pChains[b2][cand[i + 1].chain];
                    if (P.LastSpot < 0 || P.LastSpot >= limit || Q.FirstSpot < 0 || Q.FirstSpot >= limit)
                        continue;
                    if (spots[Q.FirstSpot].CenterX > spots[P.LastSpot].CenterX) {
                        spots[P.LastSpot].NextInChain = Q.FirstSpot;
                        spots[Q.FirstSpot].PrevInChain = P.LastSpot;
                        Q.Stat = kChainMerged;
                    }
                }
                CHAIN_INFO& head = pChains[b2][cand[0].chain];
                Calc_Chain_Parameters_New(b2, head.FirstSpot, cand[0].chain, 4, 0.0f, head.bVertical);
                if (head.nChars == 0)
                    head.Stat = kChainEnclosing;
            }
        }
    }
}

bool CContours::CheckIfOtherChainsInsideRect(int bufN, int* excl, int nExcl, int x0, int y0, int x1, int y1) {
    if (!validBuf(bufN) || !pChains[bufN] || !pSpots[bufN])
        return false;
    const int64_t limitArea = (int64_t(x1) - x0) * (int64_t(y1) - y0) >> 4;
    const ChainRange range = chainRange(*this, bufN);
    if (range.empty())
        return limitArea >= 0;
    int count = 0;
    int64_t area = 0;
    for (int c = range.lo; c < range.hi; ++c) {
        const CHAIN_INFO& rec = pChains[bufN][c];
        if (rec.Stat != kChainValid ||
            (excl && std::find(excl, excl + std::max(nExcl, 0), c) != excl + std::max(nExcl, 0)))
            continue;
        // The vertical test spans from the smaller top to the larger bottom, not the overlap.
        if (std::min<int>(rec.Right, x1) - std::max<int>(rec.Left, x0) <= 8 ||
            std::max<int>(rec.Bottom, y1) - std::min<int>(rec.Top, y0) <= 8)
            continue;
        FillSpotsList(pSpots[bufN], rec.FirstSpot);
        const ChainSpotList& list = g_chainSpotList;
        for (int i = 0; i < list.count; ++i) {
            const SPOT_INFO& s = pSpots[bufN][list.ids[i]];
            if (s.Left >= x0 && s.Top >= y0 && s.Right <= x1 && s.Bottom <= y1) {
                ++count;
                area += int64_t(s.Right - s.Left + 1) * (s.Bottom - s.Top + 1);
            }
        }
    }
    return count < 4 && area <= limitArea;
}

void CContours::Select_Maximal_Fields() {
    for (int b = 0; b < 2; ++b) {
        const ChainRange ra = chainRange(*this, b);
        for (int ai = ra.lo; ai < ra.hi; ++ai) {
            CHAIN_INFO& A = ra.chains[ai];
            if (A.Stat != kChainValid)
                continue;
            int match[3] = {-1, -1, -1};
            for (int b2 = b + 1; b2 < 3; ++b2) {
                const ChainRange rb = chainRange(*this, b2);
                float best = 0;
                for (int bi = rb.lo; bi < rb.hi; ++bi) {
                    const CHAIN_INFO& B = rb.chains[bi];
                    if (B.Stat != kChainValid)
                        continue;
                    const Overlap ov = overlapOf(A, B);
                    if (ov.vertical <= 0 || ov.vertical / heightAtCentre(A) < 0.85f ||
                        ov.vertical / heightAtCentre(B) < 0.85f || ov.horizontal <= 0 ||
                        ov.horizontal / static_cast<float>(A.Right - A.Left) <= 0.6f)
                        continue;
                    const float score = ov.horizontal * ov.vertical;
                    if (match[b2] < 0 || score > best)
                        match[b2] = bi, best = score;
                }
            }
            for (int b2 = b + 1; b2 < 3; ++b2) {
                if (match[b2] < 0)
                    continue;
                CHAIN_INFO& B = pChains[b2][match[b2]];
                bool aChanged = false, bChanged = false;
                if (B.Left > A.Left) {
                    B.Left = A.Left;
                    B.LTRB[0] = roundY(topAt(B, B.Left)), B.LTRB[1] = roundY(bottomAt(B, B.Left));
                    bChanged = true;
                } else if (B.Left < A.Left) {
                    A.Left = B.Left;
                    A.LTRB[0] = roundY(topAt(A, A.Left)), A.LTRB[1] = roundY(bottomAt(A, A.Left));
                    aChanged = true;
                }
                if (A.Right > B.Right) {
                    B.Right = A.Right;
                    B.LTRB[2] = roundY(topAt(B, B.Right)), B.LTRB[3] = roundY(bottomAt(B, B.Right));
                    bChanged = true;
                } else if (A.Right < B.Right) {
                    const int hOld = A.LTRB[3] - A.LTRB[2];
                    A.Right = B.Right;
                    A.LTRB[2] = roundY(topAt(A, A.Right)), A.LTRB[3] = roundY(bottomAt(A, A.Right));
                    const int hNew = A.LTRB[3] - A.LTRB[2];
                    const int hL = A.LTRB[1] - A.LTRB[0];
                    // A's lines spread when carried to the new end: its right corners follow B's instead,
                    // at A's old height with a pixel of margin, and the lines are refitted through the
                    // corners.
                    if (hL != 0 && static_cast<float>(hNew) / hL > 1.05f * (static_cast<float>(hOld) / hL)) {
                        const float c = (B.LTRB[2] + B.LTRB[3]) * 0.5f;
                        A.LTRB[2] = static_cast<INT16>(static_cast<int>(c - hOld / 2) - 1);
                        A.LTRB[3] = static_cast<INT16>(static_cast<int>(c + hOld / 2) + 1);
                        const float run = static_cast<float>(A.Right - A.Left);
                        if (run != 0.0f) {
                            A.TopSlope = (A.LTRB[2] - A.LTRB[0]) / run;
                            A.TopIntercept = A.LTRB[0] - A.Left * A.TopSlope;
                            A.BotSlope = (A.LTRB[3] - A.LTRB[1]) / run;
                            A.BotIntercept = A.LTRB[1] - A.Left * A.BotSlope;
                        }
                    }
                    aChanged = true;
                }
                if (aChanged) {
                    A.CenterX = (A.Left + A.Right) * 0.5f;
                    A.nChars = std::max(A.nChars, B.nChars);
                }
                if (bChanged) {
                    B.CenterX = (B.Left + B.Right) * 0.5f;
                    B.nChars = std::max(A.nChars, B.nChars);
                }
            }
        }
    }
}

void CContours::FixChainSlops_UsingOcol() {
    const ChainRange ra = chainRange(*this, 0);
    if (ra.empty())
        return;
    CMat mat;
    for (int ai = ra.lo; ai < ra.hi; ++ai) {
        CHAIN_INFO& A = ra.chains[ai];
        if (A.Stat != kChainValid)
            continue;
        CHAIN_INFO* match[2] = {nullptr, nullptr};
        for (int b2 = 1; b2 < 3; ++b2) {
            const ChainRange rb = chainRange(*this, b2);
            float best = 0;
            for (int bi = rb.lo; bi < rb.hi; ++bi) {
                CHAIN_INFO& B = rb.chains[bi];
                if (B.Stat != kChainValid)
                    continue;
                const Overlap ov = overlapOf(A, B);
                if (ov.vertical <= 0 || ov.vertical / heightAtCentre(A) <= 0.85f || ov.horizontal <= 0 ||
                    ov.horizontal / static_cast<float>(A.Right - A.Left) <= 0.9f)
                    continue;
                const float score = ov.horizontal * ov.vertical;
                if (!match[b2 - 1] || score > best)
                    match[b2 - 1] = &B, best = score;
            }
        }
        if (!match[0] || !match[1])
            continue;
        CHAIN_INFO* const three[3] = {&A, match[0], match[1]};
        CVector<float> slopes;
        int left = A.Left, right = A.Right;
        float top = A.TopYAtCenter, bottom = A.BotYAtCenter;
        for (CHAIN_INFO* c : three) {
            slopes.Add(c->TopSlope);
            slopes.Add(c->BotSlope);
            left = std::min<int>(left, c->Left), right = std::max<int>(right, c->Right);
            top = std::min(top, c->TopYAtCenter);
            bottom = std::min(bottom, c->BotYAtCenter);
        }
        const float s = mat.ConsensusMean(slopes, static_cast<float>(right - left));
        for (CHAIN_INFO* c : three) {
            c->Slope = c->TopSlope = c->BotSlope = s;
            c->TopIntercept = top - c->CenterX * s;
            c->BotIntercept = bottom - c->CenterX * s;
            c->Intercept = (c->TopIntercept + c->BotIntercept) * 0.5f;
        }
    }
}

void CContours::TopDownLeftRight_FieldsCount(CImage& img) {
    auto forEachChain = [&](int b, auto&& body) {
        const ChainRange r = chainRange(*this, b);
        for (int c = r.lo; c < r.hi; ++c)
            body(c, r.chains[c]);
    };
    for (int b = 0; b < 3; ++b)
        forEachChain(b, [](int, CHAIN_INFO& c) { c.ColorClass = -1; });
    for (FIELD_ORDER_INFO& f : g_FieldOrder)
        f.left = -1.0f, f.slope = 0.0f;

    // Grouping: a chain opens a field, and chains of the later planes that lie on it join.
    int k = 0;
    for (int b = 0; b < 3 && k < kMaxFieldOrder; ++b) {
        forEachChain(b, [&](int ci, CHAIN_INFO& c) {
            if (k >= kMaxFieldOrder || c.Stat != kChainValid || c.ColorClass >= 0)
                return;
            c.ColorClass = static_cast<INT16>(k);
            FIELD_ORDER_INFO& f = g_FieldOrder[k];
            f.chain[0] = f.chain[1] = f.chain[2] = -1;
            f.chain[b] = ci;
            f.left = c.Left, f.top = c.TopYAtCenter, f.right = c.Right, f.bottom = c.BotYAtCenter;
            f.centreY = (f.top + f.bottom) * 0.5f;
            f.slope = c.Slope;
            f.count = 1.0f;
            f.value = 0.0f;
            f.order = k;
            for (int b2 = b + 1; b2 < 3; ++b2) {
                forEachChain(b2, [&](int di, CHAIN_INFO& d) {
                    if (d.Stat != kChainValid || d.ColorClass >= 0)
                        return;
                    const Overlap ov = overlapOf(c, d);
                    if (ov.vertical <= 0 || ov.horizontal <= 0)
                        return;
                    const float rv1 = ov.vertical / heightAtCentre(c), rv2 = ov.vertical / heightAtCentre(d);
                    const float rh1 = ov.horizontal / static_cast<float>(c.Right - c.Left);
                    const float rh2 = ov.horizontal / static_cast<float>(d.Right - d.Left);
                    if ((rv1 >= 0.7f && rv2 >= 0.7f && (rh1 > 0.75f || rh2 > 0.75f)) ||
                        (rv1 >= 0.96f && rh1 > 0.9f)) {
                        d.ColorClass = static_cast<INT16>(k);
                        f.chain[b2] = di;
                    }
                });
            }
            ++k;
        });
    }
    const int n = k;
    nFieldOrder = n;

    // Top to bottom. The exchange sort does not keep fields of equal tops in their order; the page
    // layout code sees the same order it always has.
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (g_FieldOrder[i].top > g_FieldOrder[j].top)
                std::swap(g_FieldOrder[i], g_FieldOrder[j]);
    int rank[kMaxFieldOrder];
    for (int p = 0; p < n; ++p)
        rank[g_FieldOrder[p].order] = p;

    // Colours, column by column: the clustering measures a box about one character wide at a time.
    const bool colour = img.GetBitCount() == 24;
    RECT columns[kMaxFieldColumns];
    int listed[kMaxListedSpots];
    for (int p = 0; p < n; ++p) {
        FIELD_ORDER_INFO& f = g_FieldOrder[p];
        int domCount[kClasses] = {}, conCount[kClasses] = {};
        INT64 domSums[kClasses][4] = {}, conSums[kClasses][4] = {};
        float conFloatCount[kClasses] = {}, conValue[kClasses] = {};

        int nColumns = 0;
        for (int b = 0; b < 3; ++b) {
            if (f.chain[b] < 0 || !pSpots[b] || !pChains[b])
                continue;
            SPOT_INFO* const spots = pSpots[b];
            const int nListed =
                Get_Spots_List(pChains[b][f.chain[b]].FirstSpot, listed, kMaxListedSpots, spots);
            for (int i = 0; i < nListed; ++i) {
                const SPOT_INFO& s = spots[listed[i]];
                bool joined = false;
                for (int q = 0; q < nColumns && !joined; ++q) {
                    RECT& col = columns[q];
                    const int ov = std::min<int>(col.right, s.Right) - std::max<int>(col.left, s.Left);
                    if (ov > 0 && 2 * ov + 2 >= s.Right - s.Left + 1) {
                        col.left = std::min<int>(col.left, s.Left), col.top = std::min<int>(col.top, s.Top);
                        col.right = std::max<int>(col.right, s.Right),
                        col.bottom = std::max<int>(col.bottom, s.Bottom);
                        joined = true;
                    }
                }
                if (!joined && nColumns < kMaxFieldColumns)
                    columns[nColumns++] = RECT{s.Left, s.Top, s.Right, s.Bottom};
            }
        }
        if (colour) {
            for (int q = 0; q < nColumns; ++q) {
                COLOR_CLASS_STAT stats[kClasses];
                int dominant = -1;
                UINT32 contrastBits = static_cast<UINT32>(-1);
                float value =
                    Field_Colors_Clustering(img, &columns[q], stats, &dominant, &contrastBits, true);
                const int contrast = static_cast<int>(contrastBits);
                if (dominant >= 0 && dominant < kClasses) {
                    ++domCount[dominant];
                    domSums[dominant][0] += stats[dominant].Share;
                    domSums[dominant][1] += stats[dominant].Red;
                    domSums[dominant][2] += stats[dominant].Green;
                    domSums[dominant][3] += stats[dominant].Blue;
                }
                if (contrast >= 0 && contrast < kClasses) {
                    // Grey ink over a ground that is not black is often the anti-aliased edge of a
                    // thinner stroke: it counts half.
                    if ((contrast == eGRAY2 || contrast == eGRAY3) && dominant != eBLACK)
                        value *= 0.5f;
                    ++conCount[contrast];
                    conFloatCount[contrast] += 1.0f;
                    conValue[contrast] += value;
                    conSums[contrast][0] += stats[contrast].Share;
                    conSums[contrast][1] += stats[contrast].Red;
                    conSums[contrast][2] += stats[contrast].Green;
                    conSums[contrast][3] += stats[contrast].Blue;
                }
            }
        }
        int Kd = -1, Kc = -1;
        INT64 bestD = 0, bestC = 0;
        for (int c = 0; c < kClasses; ++c) {
            if (domSums[c][0] >= 1 && domSums[c][0] >= bestD)
                Kd = c, bestD = domSums[c][0];
            if (conSums[c][0] >= 1 && conSums[c][0] >= bestC)
                Kc = c, bestC = conSums[c][0];
        }
        if (Kd >= 0 && Kc >= 0) {
            f.value = conValue[Kc] / std::max(conFloatCount[Kc], 1.0f);
        } else {
            Kd = Kc = eNOCOL;
            f.value = 0.0f;
        }
        f.dominant[0] = static_cast<BYTE>(Kd);
        f.contrast[0] = static_cast<BYTE>(Kc);
        for (int i = 1; i < 4; ++i) {
            f.dominant[i] = static_cast<BYTE>(domSums[Kd][i] / std::max(domCount[Kd], 1));
            f.contrast[i] = static_cast<BYTE>(conSums[Kc][i] / std::max(conCount[Kc], 1));
        }
    }

    for (int b = 0; b < 3; ++b) {
        forEachChain(b, [&](int, CHAIN_INFO& c) {
            if (c.Stat != kChainValid || c.ColorClass < 0 || c.ColorClass >= n)
                return;
            const FIELD_ORDER_INFO& f = g_FieldOrder[rank[c.ColorClass]];
            c.ColorScore = f.value;
            std::memcpy(c.ColorB, f.dominant, 4);
            std::memcpy(c.ColorA, f.contrast, 4);
            c.ColorClass = static_cast<INT16>(rank[c.ColorClass]);
        });
    }
}
