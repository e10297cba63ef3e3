// Chain filters: valid chains that are no text are moved to a cancelling state (inside another chain,
// enclosing others, small or low in contrast, a weak copy of a stronger chain of another colour plane,
// too sloped, caught between two lines). No record is deleted; later stages read only valid chains.
#include "CContours.h"

#include "contours/ChainLocation.h"
#include "contours/ChainStages.h"
#include "contours/PositionBuckets.h"

#include "CMat.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using quindle::contours::bufferSpots;
using quindle::contours::chainRange;
using quindle::contours::ChainRange;
using quindle::contours::isValidChain;
using quindle::contours::spotLimit;

namespace {

constexpr int kListCapacity = 255;
constexpr int kMaxInnerCandidates = 200;
constexpr int kMaxWalkSpots = 256;
constexpr int kHistBins = 64;
// Chain gradients are binned three units wide.
constexpr float kBinScale = 0.3333f;
constexpr float kRadToDeg = 57.29578f;
// Coverage of one chain by another at an abscissa: share of the outer chain's height, or of the inner
// chain's own height there.
constexpr float kOuterCover = 0.5f;
constexpr float kInnerCover = 0.55f;
// Inner chains covered this much at both ends are inside without looking at their spots.
constexpr float kFullCover = 0.96f;

float topAt(const CHAIN_INFO& c, float x) {
    return c.TopSlope * x + c.TopIntercept;
}
float bottomAt(const CHAIN_INFO& c, float x) {
    return c.BotSlope * x + c.BotIntercept;
}

struct Cover {
    bool covered;
    float rInner;
};

// How much outer chain P covers chain Q vertically at x.
Cover coverAt(const CHAIN_INFO& P, const CHAIN_INFO& Q, float x) {
    const float ov = std::min(bottomAt(P, x), bottomAt(Q, x)) - std::max(topAt(P, x), topAt(Q, x));
    const float hQ = bottomAt(Q, x) - topAt(Q, x);
    const float rInner = hQ >= 1.0f ? ov / hQ : 0.0f;
    // A chain of zero height covers whatever it overlaps at all (the ratio is infinite).
    const float avH = static_cast<float>(P.AvHeight);
    const bool outer = avH != 0 ? ov / avH > kOuterCover : ov > 0;
    return {outer || rInner > kInnerCover, rInner};
}

int gradBin(float grad) {
    const int bin = static_cast<int>(grad * kBinScale);
    return std::clamp(bin, 0, kHistBins - 1);
}

// The histogram output: each smoothed bin with two values interpolated towards the next.
void writeHistOut(const int* s, int* histOut) {
    if (!histOut)
        return;
    for (int k = 0; k < kHistBins; ++k) {
        histOut[3 * k] = s[k];
        if (k < kHistBins - 1) {
            histOut[3 * k + 1] = (s[k + 1] + 2 * s[k]) / 3;
            histOut[3 * k + 2] = (s[k] + 2 * s[k + 1]) / 3;
        }
    }
}

// Bin of the steepest fall of the first hill of the smoothed histogram; fromStart false seeks the fall
// only beyond the starting bin 10.
int steepestFallBin(const int* s, bool anyBin) {
    int riseMax = 0, riseBin = 0, fallMax = 0, fallBin = 10, prev = 0;
    for (int b = 2; b <= 59; ++b) {
        const int d = 3 * (s[b + 2] - s[b - 2]) + s[b + 1] - s[b - 1];
        if (prev <= 0 && d >= 0)
            riseMax = 0;
        if (d > riseMax) {
            riseMax = d;
            riseBin = b;
        }
        if (-d > fallMax && riseBin < 20 && (anyBin || b > fallBin)) {
            fallMax = -d;
            fallBin = b;
        }
        prev = d;
    }
    return fallBin;
}

int chainWidth(const CHAIN_INFO& c) {
    return c.Right - c.Left + 1;
}
int chainHeight(const CHAIN_INFO& c) {
    return c.Bottom - c.Top + 1;
}

// Chains that may lie inside another by position. Chain B is keyed by (B.Left, its top line at B.Left);
// being inside A needs B within A's width widened by a tenth of B's width (so B is at most 1.25 times as
// wide as A, and starts at most an eighth of A's width before it or after its end), and A to cover B at
// B.Left, which needs B's interval there, at most maxSpan high, to overlap A's lines at that abscissa.
// Chains whose key is not a number are visited always; an outer chain whose lines are not numbers, or
// whose height is negative (so that a negative overlap would count), takes every chain.
class InnerChainSearch {
public:
    explicit InnerChainSearch(const ChainRange& range) : m_range(range), m_byLeftTop(5) {
        for (int b = range.lo; b < range.hi; ++b) {
            const CHAIN_INFO& B = range.chains[b];
            if (!isValidChain(B))
                continue;
            const float x = B.Left;
            const double top = topAt(B, x), span = static_cast<double>(bottomAt(B, x)) - top;
            if (std::isfinite(top) && std::isfinite(span) && B.Right >= B.Left && std::fabs(top) < 1e9) {
                m_byLeftTop.add(b, B.Left, static_cast<int>(std::floor(top)));
                m_maxSpan = std::max(m_maxSpan, span);
            } else {
                m_byLeftTop.addUnplaced(b);
            }
        }
        m_byLeftTop.finish();
    }

    // The chains that may lie inside A, in ascending index order (a superset; each is tested in full).
    void collect(const CHAIN_INFO& A, std::vector<int>& out) const {
        out.clear();
        const double reachX = 0.125 * (static_cast<double>(A.Right) - A.Left + 1.0) + 2.0;
        const double x0 = A.Left - reachX, x1 = A.Right + reachX;
        const double t0 = topAt(A, static_cast<float>(x0)), t1 = topAt(A, static_cast<float>(x1));
        const double b0 = bottomAt(A, static_cast<float>(x0)), b1 = bottomAt(A, static_cast<float>(x1));
        const double lo = std::min({t0, t1, b0, b1}), hi = std::max({t0, t1, b0, b1});
        if (A.AvHeight < 0 || !std::isfinite(lo) || !std::isfinite(hi)) {
            for (int b = m_range.lo; b < m_range.hi; ++b)
                out.push_back(b);
            return;
        }
        // Single-precision rounding of A's lines and of the keys.
        const double slack = 2.0 + 1e-5 * (std::fabs(lo) + std::fabs(hi));
        m_byLeftTop.query(x0, x1, lo - m_maxSpan - slack, hi + slack, [&](int b) {
            out.push_back(b);
            return true;
        });
        std::sort(out.begin(), out.end());
    }

private:
    ChainRange m_range;
    quindle::contours::PositionBuckets m_byLeftTop;
    double m_maxSpan = 0;
};

} // namespace

int CContours::Get_Spots_List(int first, int* list, int capacity, SPOT_INFO* spots) {
    if (!list || capacity < 1)
        return 0;
    list[0] = first;
    if (first < 0 || !spots)
        return 0;
    const int limit = spotLimit(*this, spots);
    if (first >= limit)
        return 0;
    int n = 1;
    int cur = first;
    while (n < capacity) {
        const int next = spots[cur].NextInChain;
        if (next < 0 || next >= limit)
            break;
        if (std::find(list, list + n, next) != list + n) {
            // The link that closes the loop is cut; the chain keeps every spot before it.
            spots[cur].NextInChain = -1;
            break;
        }
        list[n++] = next;
        cur = next;
    }
    return n;
}

bool CContours::isInternal(SPOT_INFO* spots, int* outer, int nOuter, int* inner, int nInner) {
    if (nInner <= 0)
        return true;
    if (!spots || !outer || !inner)
        return false;
    const int limit = spotLimit(*this, spots);
    auto ok = [&](int s) { return s >= 0 && s < limit; };
    int count = 0;
    for (int i = 0; i < nInner; ++i) {
        if (!ok(inner[i]))
            continue;
        const SPOT_INFO& q = spots[inner[i]];
        for (int o = 0; o < nOuter; ++o) {
            if (!ok(outer[o]))
                continue;
            const SPOT_INFO& p = spots[outer[o]];
            if (p.Left <= q.Left && p.Right >= q.Right && p.Top <= q.Top && p.Bottom >= q.Bottom) {
                ++count;
                break;
            }
        }
    }
    return count >= (nInner + 1) / 2;
}

void CContours::Cancel_Internal_Chains(int bufN) {
    const ChainRange range = chainRange(*this, bufN);
    CHAIN_INFO* const chains = range.chains;
    for (int p = range.lo; p < range.hi; ++p) {
        const CHAIN_INFO& P = chains[p];
        if (!isValidChain(P))
            continue;
        for (int q = range.lo; q < range.hi; ++q) {
            CHAIN_INFO& Q = chains[q];
            if (q == p || !isValidChain(Q) || Q.Left < P.Left || Q.Right > P.Right)
                continue;
            if (coverAt(P, Q, Q.Left).covered && coverAt(P, Q, Q.Right).covered)
                Q.Stat = kChainInside;
        }
    }
}

void CContours::Cancel_Internal_Chains_Enhanced(int bufN, bool /*unused*/) {
    const ChainRange range = chainRange(*this, bufN);
    CHAIN_INFO* const chains = range.chains;
    SPOT_INFO* const spots = range.spots;
    const int nSp = bufferSpots(*this, bufN);
    struct Candidate {
        int chain;
        float rLeft, rRight;
    };
    Candidate cands[kMaxInnerCandidates];
    int outerList[kListCapacity], innerList[kListCapacity];
    const InnerChainSearch search(range);
    std::vector<int> inner;

    for (int a = range.lo; a < range.hi; ++a) {
        CHAIN_INFO& A = chains[a];
        if (!isValidChain(A))
            continue;
        // The chains that may lie inside A, in index order: the order decides which are recorded and
        // where a chain holding a longer one stops the scan.
        search.collect(A, inner);
        int nCand = 0, innerSpots = 0;
        for (const int b : inner) {
            const CHAIN_INFO& B = chains[b];
            if (b == a || !isValidChain(B))
                continue;
            const float tol = 0.1f * (B.Right - B.Left + 1.0f);
            if (A.Left - B.Left > tol || B.Right - A.Right > tol)
                continue;
            const Cover atLeft = coverAt(A, B, B.Left), atRight = coverAt(A, B, B.Right);
            if (!atLeft.covered || !atRight.covered)
                continue;
            if (nCand < kMaxInnerCandidates) {
                // A single spot, or a short flat piece lying within B's rows, that holds a longer chain
                // is itself the one to go.
                const bool selfInside =
                    B.nChars > 3 &&
                    (A.nChars == 1 ||
                     (A.nChars < B.nChars && (A.LineBottom - A.LineTop) < ((A.Bottom - A.Top) >> 2) &&
                      A.LineTop >= B.Top && A.LineBottom <= B.Bottom));
                if (selfInside) {
                    cands[0] = {a, 0, 0};
                    nCand = 1;
                    break;
                }
                cands[nCand++] = {b, atLeft.rInner, atRight.rInner};
            }
            innerSpots += B.nChars;
        }
        if (nCand == 0)
            continue;
        if (innerSpots <= 2 * A.nChars) {
            if (A.FirstSpot < 0) {
                A.Stat = kChainInside;
            } else if (!(A.nChars <= 1 && A.FirstSpot < nSp && (spots[A.FirstSpot].Flags & SF_BOX))) {
                const int nOuter = Get_Spots_List(A.FirstSpot, outerList, kListCapacity, spots);
                for (int k = 0; k < nCand; ++k) {
                    const Candidate& e = cands[k];
                    CHAIN_INFO& E = chains[e.chain];
                    if (e.chain == a) {
                        A.Stat = kChainInside;
                    } else if (e.rLeft >= kFullCover && e.rRight >= kFullCover) {
                        E.Stat = kChainInside;
                    } else {
                        const int nInner = Get_Spots_List(E.FirstSpot, innerList, kListCapacity, spots);
                        if (isInternal(spots, outerList, nOuter, innerList, nInner))
                            E.Stat = kChainInside;
                    }
                }
            }
        }
        if (A.nChars == 1 && innerSpots > 3 &&
            Check4FrameSpot(bufN, A.FirstSpot, A.Left, A.Top, A.Right, A.Bottom))
            A.Stat = kChainFrame;
    }
}

void CContours::Cancel_BigOuter_Chains(int bufN) {
    const ChainRange range = chainRange(*this, bufN);
    CHAIN_INFO* const chains = range.chains;
    for (int o = range.lo; o < range.hi; ++o) {
        CHAIN_INFO& O = chains[o];
        if (!isValidChain(O))
            continue;
        for (int i = range.lo; i < range.hi; ++i) {
            const CHAIN_INFO& I = chains[i];
            if (i == o || !isValidChain(I))
                continue;
            if (I.Left > O.Right || I.Right < O.Left || I.Top > O.Bottom || I.Bottom < O.Top)
                continue;
            const int oy = std::min(I.Bottom, O.Bottom) - std::max(I.Top, O.Top);
            const int ox = std::min(I.Right, O.Right) - std::max(I.Left, O.Left);
            if (oy > static_cast<int>(0.4f * I.AvHeight) && ox > I.AvWidth && I.nChars >= O.nChars) {
                O.Stat = kChainEnclosing;
                break;
            }
        }
    }
}

void CContours::Cancel_SmallAndLowContrast_Chains(int bufN, int minChars, int minPop, int mode,
                                                  float thrValue, int* histOut) {
    const ChainRange range = chainRange(*this, bufN);
    CHAIN_INFO* const chains = range.chains;
    int hist[kHistBins] = {}, s[kHistBins] = {};
    int nValid = 0;
    for (int c = range.lo; c < range.hi; ++c)
        if (isValidChain(chains[c])) {
            ++hist[gradBin(chains[c].GradAv)];
            ++nValid;
        }
    if (nValid < minPop || !chains)
        return;
    int need = nValid / 32;
    if (mode == 1)
        need >>= 1;
    need = std::max(need, 2);
    CMat().RunningSumInt(hist, s, kHistBins, 5);

    float thr = thrValue;
    if (mode != 0) {
        writeHistOut(s, histOut);
        if (mode == 1) {
            int top = -1, sum = 0;
            for (int b = kHistBins - 1; b >= 0; --b) {
                sum += s[b];
                if (sum >= need) {
                    top = b;
                    break;
                }
            }
            thr = 3.0f * top - thrValue;
        } else if (mode == 2) {
            thr = 3.0f * steepestFallBin(s, true) - thrValue;
        }
        Trace("BufN=%1d  -  Up2MinGrad_Delta=%7.2f    ", bufN, static_cast<double>(thr));
    }

    int deleted = 0;
    for (int c = range.lo; c < range.hi; ++c) {
        CHAIN_INFO& C = chains[c];
        if (!isValidChain(C))
            continue;
        const int w = C.Right - C.Left, h = C.Bottom - C.Top;
        bool cancel = w < 3;
        if (mode != 2 && C.nChars >= minChars)
            cancel = cancel || thr / 2 > C.GradAv;
        else
            cancel = cancel || thr > C.GradAv || (w <= 15 && h <= 18 && C.GradAv < 60.0f);
        if (cancel) {
            C.Stat = kChainSmall;
            ++deleted;
        }
    }
    if (mode != 0)
        Trace("%3d of %3d has been deleted\n", deleted, nValid);
}

void CContours::Cancel_SmallAndLowContrast_Chains_New(int bufN, int minChars, int minPop, int mode,
                                                      float thrValue, int* histOut) {
    const ChainRange range = chainRange(*this, bufN);
    CHAIN_INFO* const chains = range.chains;
    const SPOT_INFO* const spots = range.spots;
    const int nSp = bufferSpots(*this, bufN);
    int hist[kHistBins] = {}, s[kHistBins] = {};
    int nValid = 0, population = 0;
    int walked[kMaxWalkSpots];
    for (int c = range.lo; c < range.hi; ++c) {
        if (!isValidChain(chains[c]))
            continue;
        ++nValid;
        int n = 0;
        for (int cur = chains[c].FirstSpot; cur >= 0 && cur < nSp && n < kMaxWalkSpots;
             cur = spots[cur].NextInChain) {
            if (std::find(walked, walked + n, cur) != walked + n)
                break;
            walked[n++] = cur;
            ++hist[gradBin(spots[cur].GradAv)];
        }
        population += n;
    }
    if (population < minPop || !chains)
        return;
    CMat().RunningSumInt(hist, s, kHistBins, 5);

    float thr = thrValue;
    if (mode == 2)
        thr = 3.0f * steepestFallBin(s, false) - thrValue;
    else if (mode == 3)
        thr = 35.0f;
    if (mode != 0) {
        writeHistOut(s, histOut);
        Trace("BufN=%1d  -  Up2MinGrad_Delta=%7.2f    ", bufN, static_cast<double>(thr));
    }

    int deleted = 0;
    for (int c = range.lo; c < range.hi; ++c) {
        CHAIN_INFO& C = chains[c];
        if (!isValidChain(C))
            continue;
        const int w = chainWidth(C), h = chainHeight(C);
        const bool small = w <= 16 && h <= 16;
        bool cancel = w <= 5 || h <= 5;
        if (C.nChars < minChars)
            cancel = cancel || thr > C.GradAv || small;
        if (mode == 3)
            cancel = cancel || thr > C.GradAv || small;
        else if (mode != 2)
            cancel = cancel || thr / 2 > C.GradAv;
        if (cancel) {
            C.Stat = kChainSmall;
            ++deleted;
        }
    }
    if (mode != 0)
        Trace("%3d of %3d has been deleted totChains=%4d, totSpots=%4d\n", deleted, nValid, nChains[bufN],
              nSpots[bufN]);
}

void CContours::Cancel_LowContrastSamePlaceChains() {
    for (int b1 = 0; b1 < 3; ++b1) {
        const ChainRange r1 = chainRange(*this, b1);
        for (int a = r1.lo; a < r1.hi; ++a) {
            const CHAIN_INFO& A = r1.chains[a];
            if (!isValidChain(A))
                continue;
            // A may cancel itself (a chain without edge strength), so its values are taken first.
            const CHAIN_INFO ref = A;
            for (int b2 = 0; b2 < 3; ++b2) {
                const ChainRange r2 = chainRange(*this, b2);
                for (int k = r2.lo; k < r2.hi; ++k) {
                    CHAIN_INFO& B = r2.chains[k];
                    if (!isValidChain(B) || ref.GradAv * 0.5f < B.GradAv)
                        continue;
                    const int ox = std::min(ref.Right, B.Right) - std::max(ref.Left, B.Left);
                    const int oy = std::min(ref.Bottom, B.Bottom) - std::max(ref.Top, B.Top);
                    if (ox <= 0 || oy <= 0)
                        continue;
                    const bool xSame = ox + 1 >= 0.75f * chainWidth(ref) || ox + 1 >= 0.75f * chainWidth(B);
                    const bool ySame = oy + 1 >= 0.25f * chainHeight(ref) || oy + 1 >= 0.25f * chainHeight(B);
                    if (xSame && ySame)
                        B.Stat = kChainDropped;
                }
            }
        }
    }
}

namespace {

// The sloped-chain filters judge chains of five or more spots, and shorter ones of three or four only
// when they are wider than 100 pixels: a short word's slope says little.
bool slopeCounts(const CHAIN_INFO& c) {
    if (c.nChars < 3)
        return false;
    return c.nChars >= 5 || c.Right - c.Left > 100;
}

} // namespace

void CContours::Cancel_Sloppy_Chains(int bufN, float maxSlope) {
    const ChainRange range = chainRange(*this, bufN);
    for (int c = range.lo; c < range.hi; ++c) {
        CHAIN_INFO& C = range.chains[c];
        if (isValidChain(C) && slopeCounts(C) && std::fabs(C.Slope) > maxSlope)
            C.Stat = kChainSloped;
    }
}

void CContours::Cancel_Sloppy_Chains_Dif(int bufN, float maxDiff, float refSlope) {
    const ChainRange range = chainRange(*this, bufN);
    for (int c = range.lo; c < range.hi; ++c) {
        CHAIN_INFO& C = range.chains[c];
        if (isValidChain(C) && slopeCounts(C) && std::fabs(C.Slope - refSlope) > maxDiff)
            C.Stat = kChainSloped;
    }
}

bool CContours::DeleteNonStandartSlops_Chains(float refSlope, float maxDeg) {
    if (refSlope < -10.0f)
        return true;
    const float refDeg = std::atan(refSlope) * kRadToDeg;
    bool any = false;
    for (int b = 0; b < 3; ++b) {
        const ChainRange range = chainRange(*this, b);
        for (int c = range.lo; c < range.hi; ++c) {
            CHAIN_INFO& C = range.chains[c];
            if (isValidChain(C) && C.nChars >= 3 &&
                std::fabs(std::atan(C.Slope) * kRadToDeg - refDeg) > maxDeg) {
                C.Stat = kChainSloped;
                any = true;
            }
        }
    }
    return any;
}

void CContours::CancelSmallChainsInMiddleOfOtherChains(int bufN) {
    const ChainRange range = chainRange(*this, bufN);
    CHAIN_INFO* const chains = range.chains;
    for (int si = range.lo; si < range.hi; ++si) {
        CHAIN_INFO& S = chains[si];
        if (!isValidChain(S) || S.nChars >= 3)
            continue;
        const int w = chainWidth(S);
        int u = -1, l = -1;
        for (int d = range.lo; d < range.hi && (u < 0 || l < 0); ++d) {
            const CHAIN_INFO& D = chains[d];
            if (!(D.Left < S.Left && S.Left < D.Right && w < 3 * D.AvWidth))
                continue;
            if (u < 0 && isValidChain(D) && D.nChars > 10 && D.Top < S.Top && S.Top <= D.Bottom)
                u = d;
            if (l < 0 && D.Top <= S.Bottom && S.Bottom < D.Bottom)
                l = d;
        }
        if (u < 0)
            continue;
        const CHAIN_INFO& U = chains[u];
        if (l >= 0) {
            const CHAIN_INFO& L = chains[l];
            if (L.Top - U.Bottom + 1 < std::min(U.AvHeight, L.AvHeight))
                S.Stat = kChainSmall;
        } else if (S.nChars == 1) {
            const int ov = std::min(S.Bottom, U.Bottom) - std::max(S.Top, U.Top) + 1;
            if (ov >= ((S.Bottom - S.Top + 1) >> 2) && S.AvHeight <= (U.AvHeight >> 1) &&
                S.AvWidth <= U.AvWidth)
                S.Stat = kChainSmall;
        }
    }
}
