// Pairing of small Canny spots of two images and the point-set alignment that scores a pair.
#include "CFeatureDetection.h"

#include "CContours.h"
#include "EntryGuard.h"
#include "imaging/edges/Canny.h"

#include <algorithm>
#include <cmath>

namespace {

// A score of this size ends a search early. With a budget of 100, a lone match at squared distance
// 2 scores 0.98 and is enough.
constexpr float kGoodEnough = 0.97f;

// |a - b| in degrees taken the short way round.
float angleDiff(float a, float b) {
    // Holds for angles at most 360 apart: 350 and 10 give d = 340, so the result is 20.
    const float d = std::fabs(a - b);
    return d > 180.0f ? 360.0f - d : d;
}

bool comparable(const FEATURE_POINT& p, const FEATURE_POINT& q) {
    return std::fabs(p.value - q.value) <= 30.0f && angleDiff(p.angle1, q.angle1) <= 30.0f &&
           angleDiff(p.angle2, q.angle2) <= 30.0f;
}

int boxWidth(const SPOT_INFO& s) {
    return s.Right - s.Left;
}
int boxHeight(const SPOT_INFO& s) {
    return s.Bottom - s.Top;
}

} // namespace

bool CFeatureDetection::Qualifies(const SPOT_INFO& s) {
    return s.PathLen >= 5 && boxWidth(s) <= 100 && boxHeight(s) <= 100 && (s.Flags & 0x80) != 0;
}

// Only B is tested for qualifying here; MatchSpots has already tested A before it loops over the
// partners.
bool CFeatureDetection::IsCandidate(const SPOT_INFO& a, const SPOT_INFO& b, int margin) {
    if (!Qualifies(b) || (a.Flags & SF_INNER) != (b.Flags & SF_INNER))
        return false;
    // The margin widens A's box for the overlap, but the 0.75 limit below uses A's own width. With
    // A at 0..40, B at 15..60 and margin 5, the overlap is 15..45, and 30 just meets 0.75 * 40.
    const int left = std::max<int>(a.Left - margin, b.Left), right = std::min<int>(a.Right + margin, b.Right);
    const int top = std::max<int>(a.Top - margin, b.Top), bottom = std::min<int>(a.Bottom + margin, b.Bottom);
    if (left > right || top > bottom)
        return false;
    // A ratio with B's area: a box without area (B's area 0 or less) has no ratio in range.
    if (!(b.Area > 0) || !(a.Area >= 0.5 * b.Area && a.Area <= 2.0 * b.Area))
        return false;
    return right - left >= 0.75 * boxWidth(a) && bottom - top >= 0.75 * boxHeight(a);
}

float CFeatureDetection::MatchPointSets(const FEATURE_POINT* a, int nA, const FEATURE_POINT* b, int nB,
                                        int startA, int startB, float budget) {
    // Empty lists (and starts outside them) align nothing.
    if (nA <= 0 || nB <= 0 || !a || !b || startA < 0 || startA >= nA || startB < 0 || startB >= nB)
        return 0.0f;
    // The offset that lays b's start on a's start. Starts (10, 5) and (4, 1) give (6, 4), so b's
    // point (7, 3) is expected at (13, 7) in a.
    const float dx0 = a[startA].x - b[startB].x, dy0 = a[startA].y - b[startB].y;
    m_fAx = m_fAy = m_fBx = m_fBy = 0.0f;
    int count = 0;
    float product = 1.0f;
    // Both walks begin one past the start pair, so a[startA] comes up last, on step nA - 1.
    int ia = (startA + 1) % nA, b0 = (startB + 1) % nB;
    for (int step = 0; step < nA; ++step) {
        // No point at this squared distance or beyond is taken; bestJ stays -1 when nothing
        // comparable lies nearer.
        float best = 1000000.0f;
        int bestJ = -1;
        for (int t = 0, j = b0; t < nB; ++t, j = (j + 1) % nB) {
            // The first point within squared distance 9 is accepted without looking for a nearer
            // one. b[startB] ends the scan for every point of a except a[startA], which alone may
            // match it.
            if (!(best > 9.0f) || (j == startB && ia != startA))
                break;
            if (!comparable(a[ia], b[j]))
                continue;
            const float ex = std::fabs(a[ia].x - b[j].x - dx0), ey = std::fabs(a[ia].y - b[j].y - dy0);
            const float e = ex * ex + ey * ey;
            if (e < best) {
                best = e;
                bestJ = j;
            }
        }
        if (bestJ >= 0 && best < budget) {
            // A close match moves the start of the next scan by one point, not to bestJ + 1. A
            // poorer match within the budget still counts but leaves b0 in place. Nothing marks
            // points of b as used, so several points of a can share one.
            if (best <= 32.0f)
                b0 = (b0 + 1) % nB;
            ++count;
            // Since best is below budget, each factor is above 0. Distances 10 and 20 with budget
            // 100 give 0.9 * 0.8 = 0.72; unmatched points do not lower the product.
            product *= 1.0f - best / budget;
            m_fAx += a[ia].x;
            m_fAy += a[ia].y;
            m_fBx += b[bestJ].x;
            m_fBy += b[bestJ].y;
            if (ia == startA)
                break;
        }
        ia = (ia + 1) % nA;
    }
    // With nA = 10, two matches fail and three pass. The test also rules out count 0 before the
    // divisions; on this return the centre fields still hold sums, not means.
    if (!(static_cast<float>(count) > 0.2f * static_cast<float>(nA)))
        return 0.0f;
    m_fAx /= static_cast<float>(count);
    m_fAy /= static_cast<float>(count);
    m_fBx /= static_cast<float>(count);
    m_fBy /= static_cast<float>(count);
    return product;
}

float CFeatureDetection::BestMatch(const FEATURE_POINT* a, int nA, const FEATURE_POINT* b, int nB,
                                   float budget) {
    float best = 0.0f, last = 0.0f;
    for (int sa = 0; sa < nA && last < kGoodEnough; ++sa) {
        for (int sb = 0; sb < nB && last < kGoodEnough; ++sb) {
            last = MatchPointSets(a, nA, b, nB, sa, sb, budget);
            // The next alignment overwrites the centres, so a new best must copy them at once.
            // When no score is above 0 the m_fBest fields keep their earlier values, so check the
            // returned score before reading them.
            if (last > best) {
                best = last;
                m_fBestAx = m_fAx;
                m_fBestAy = m_fAy;
                m_fBestBx = m_fBx;
                m_fBestBy = m_fBy;
            }
        }
    }
    return best;
}

void CFeatureDetection::MatchSpots(SFeature* out, int margin, int& count, int firstIndex) {
    int k = firstIndex;
    const SPOT_INFO* spotsA = mainContours.pSpots[0];
    const SPOT_INFO* spotsB = mainContours.pSpots[1];
    // The highest index plus one is a count, and the smaller count limits the loop; a null spot
    // array gives 0 and is not read.
    const int nA = spotsA ? std::min(mainContours.nSpots[0], mainContours.maxSpotIdx[0] + 1) : 0;
    const int nB = spotsB ? std::min(mainContours.nSpots[1], mainContours.maxSpotIdx[1] + 1) : 0;
    for (int i = 0; i < nA && k < count; ++i) {
        const SPOT_INFO& a = spotsA[i];
        if (!Qualifies(a))
            continue;
        // The spots carry no feature-point lists: every pair is scored on two empty lists.
        const FEATURE_POINT* listA = nullptr;
        const FEATURE_POINT* listB = nullptr;
        // The squared diagonal of A's box: 30 by 40 gives 2500. Qualifies caps both sides at 100,
        // so the budget is at most 20000, well under the starting distance in MatchPointSets.
        const float budget = static_cast<float>(boxWidth(a) * boxWidth(a) + boxHeight(a) * boxHeight(a));
        float bestScore = 0.0f;
        SFeature partner{};
        for (int j = 0; j < nB; ++j) {
            if (!IsCandidate(a, spotsB[j], margin))
                continue;
            const float score = BestMatch(listA, 0, listB, 0, budget);
            if (score > bestScore) {
                bestScore = score;
                partner = SFeature{m_fBestAx, m_fBestAy, m_fBestBx, m_fBestBy};
            }
            if (score > kGoodEnough)
                break;
        }
        if (bestScore > 0.0f) {
            if (out && k >= 0)
                out[k] = partner;
            ++k;
        }
    }
    count = k;
}

void fnQuindle_LocateMatchFeatures(CImage& first, CImage& second, int margin, SFeature* out, int& count,
                                   int firstIndex) {
    QUINDLE_GUARDED_ENTRY_VOID("LocateMatchFeatures", [&] {
        CImage magnitude(1, 1, 8), edges(1, 1, 8);
        uint32_t histogram[256] = {};
        // These settings go to the shared g_Canny before either image is processed, so both runs
        // start from the same values; nothing here restores them afterwards.
        g_Canny.m_bBigImage = false;
        g_Canny.m_nMaxSpots = 4000;
        mainContours.ReInitializMem(4000, 1024);
        g_Canny.m_bTableLines = true;
        g_Canny.m_nTableLineParam = 25;
        g_Canny.m_nMinLineLength = 25;
        g_Canny.m_nLineAngle = 20;
        g_Canny.Edges2Contours(first, magnitude, edges, 0, histogram, 5, first.GetHeight() < 100 ? 32 : 0, 1,
                               95, false, true, 4);
        // The fourth argument selects buffer 1, where the first image used 0. Each image picks its
        // own 32 or 0 by height, so heights 90 and 120 get different values.
        g_Canny.Edges2Contours(second, magnitude, edges, 1, histogram, 5, second.GetHeight() < 100 ? 32 : 0,
                               1, 95, false, true, 4);
        CFeatureDetection detector;
        // Must follow both contour runs, because it reads the spots of buffers 0 and 1 from
        // mainContours.
        detector.MatchSpots(out, margin, count, firstIndex);
    });
}
