// The edge check of a frame side: a grey profile across the side on the reduced image, three pixels inside
// to 24 outside, must fall clearly from the card to a dark outside that stays dark. With it the choices
// are verified between their own ends, and sides failing between the corners are replaced by a parallel
// record or made along the border.
#include "frame/CFrameDetection.h"

#include "CContours.h"
#include "CMat.h"

#include "GvkMisc.h"

#include <algorithm>
#include <cmath>

namespace {

// Offsets of the profile across a side: from kInside pixels inside the line to kOutside outside it.
constexpr int kInside = -3;
constexpr int kOutside = 24;
constexpr int kProfileLength = kOutside - kInside + 1;
static_assert(kProfileLength + 1 <= 32, "the profile and its padding value fit m_edgeProfile");
// Pixels above this are bright in the count that tells a dark outside from print.
constexpr int kBrightGrey = 156;
// A side this near the image border lies on it and is not sampled.
constexpr int kBorderBand = 3;
constexpr float kMaxReplacementDistance = 8.0f;

// The profile's verdict (the steps after sampling), with bright[i] the bright pixels at index i (one value
// past last).
bool judgeProfile(const float* p, int last, const int* bright, int extent) {
    float pmax = p[0], pmin = p[0];
    float drop = p[0] - p[1];
    int s = 0;
    for (int i = 0; i <= last; ++i) {
        pmax = std::max(pmax, p[i]);
        pmin = std::min(pmin, p[i]);
        if (p[i] - p[i + 1] > drop)
            drop = p[i] - p[i + 1], s = i;
        if (i > 0 && p[i - 1] - p[i + 1] > drop)
            drop = p[i - 1] - p[i + 1], s = i;
    }
    float threshold = 35.0f;
    if (pmax < 96.0f)
        threshold = std::clamp((pmax - pmin) / 2.0f, 20.0f, 30.0f);

    float maxB = 0.0f, minB = 255.0f;
    for (int i = 0; i < s; ++i) {
        maxB = std::max(maxB, p[i]);
        minB = std::min(minB, p[i]);
    }
    float maxA = 0.0f, minA = 255.0f;
    int maxAAt = -1, minAAt = -1;
    for (int i = s + 1; i <= last; ++i) {
        if (p[i] > maxA)
            maxA = p[i], maxAAt = i;
        if (p[i] < minA)
            minA = p[i], minAAt = i;
    }

    if (drop < threshold)
        drop = maxB - maxA;
    if (drop <= threshold)
        return drop > 20.0f;
    if (minB <= maxA)
        return false;
    const bool varied = maxA - minA > 50.0f;
    // Outside, the profile dips and rises again to something bright: the line is not the card's edge.
    const bool brightBeyond = varied && maxB - maxA > 40.0f && maxAAt > minAAt;
    bool result = false;
    if (!brightBeyond) {
        const int lim = std::clamp(extent / 6, 10, 20);
        for (int i = s; i <= last && !result; ++i)
            result = bright[i] < lim && bright[i + 1] < lim;
    }
    if (minA > 60.0f && maxA > 0.9f * maxB && maxAAt > minAAt && varied)
        return false;
    return result;
}

} // namespace

bool CFrameDetection::CheckEdge(const CImage& reduced, int side, const CPathPos& a, const CPathPos& b) {
    const int W = reduced.GetWidth(), H = reduced.GetHeight();
    if (reduced.GetBitCount() != 8 || W <= 0 || H <= 0 || side < 0 || side > 3)
        return false;
    const bool horizontal = side == kSideTop || side == kSideBottom;
    // Along: x of a horizontal side, y of a vertical one; across the other.
    int sA = roundCoord(horizontal ? a.x : a.y), sB = roundCoord(horizontal ? b.x : b.y);
    int cA = roundCoord(horizontal ? a.y : a.x), cB = roundCoord(horizontal ? b.y : b.x);
    // Corners that coincide along the side leave no side to sample (and no slope to lengthen it by).
    if (sA == sB)
        return false;
    const int alongSize = horizontal ? W : H;
    float L = static_cast<float>(sB - sA + 1);
    if (std::abs(cB - cA + 1) > 10)
        L = std::hypot(static_cast<float>(sB - sA + 1), static_cast<float>(cB - cA + 1));
    if (m_cardHr - L > 4.0f) {
        // A short side is sampled over a card height, lengthened along its own direction.
        const float e = (m_cardHr - static_cast<float>(sB - sA + 1)) / 2.0f;
        const int acrossStep = gvkmisc::round(e * static_cast<float>(cB - cA) / static_cast<float>(sB - sA));
        const int alongStep = gvkmisc::round(e);
        sA = std::max(sA - alongStep, 0);
        sB = std::min(sB + alongStep, alongSize - 1);
        cA -= acrossStep;
        cB += acrossStep;
    }
    switch (side) {
    case kSideTop:
        if (cA < kBorderBand && cB < kBorderBand)
            return true;
        break;
    case kSideBottom:
        if (cA >= H - kBorderBand && cB >= H - kBorderBand)
            return true;
        break;
    case kSideLeft:
        if (cA < kBorderBand && cB < kBorderBand)
            return true;
        break;
    default:
        if (cA >= W - kBorderBand && cB >= W - kBorderBand)
            return true;
        break;
    }

    const float da = horizontal ? b.x - a.x : b.y - a.y, dc = horizontal ? b.y - a.y : b.x - a.x;
    const float slope = da != 0.0f ? dc / da : 0.0f;
    const int wx0 = std::max(m_marginL - 2, 0), wx1 = std::min(W - 1, m_marginR + 2);
    const int wy0 = std::max(m_marginT - 2, 0), wy1 = std::min(H - 1, m_marginB + 2);
    auto outsideWindow = [&](int x, int y) { return x < wx0 || x >= wx1 || y < wy0 || y >= wy1; };
    const int outward = side == kSideTop || side == kSideLeft ? -1 : 1;

    float* p = m_edgeProfile[side];
    std::fill(p, p + 32, 0.0f);
    int bright[kProfileLength + 1] = {};
    int last = -1;
    for (int k = kInside; k <= kOutside; ++k) {
        const int idx = k - kInside;
        const int c0 = cA + outward * k;
        long long sum = 0;
        int n = 0, nBright = 0, inWindow = 0;
        int across = c0;
        float acc = 0.0f;
        for (int s = sA; s <= sB; ++s) {
            const int x = horizontal ? s : across, y = horizontal ? across : s;
            inWindow += !outsideWindow(x, y);
            if (x >= 0 && x < W && y >= 0 && y < H) {
                const int v = *reduced.GetPtrXY(x, y);
                sum += v;
                ++n;
                nBright += v > kBrightGrey;
            }
            acc += slope;
            while (acc > 1.0f)
                ++across, acc -= 1.0f;
            while (acc < -1.0f)
                --across, acc += 1.0f;
        }
        // An offset whose segment lies wholly outside the window is not sampled. Its two ends alone do
        // not tell: the corners of a card that reaches past the image's edge lie outside it while the
        // side runs through it.
        if (inWindow == 0)
            continue;
        bright[idx] = nBright;
        if (n >= 2) {
            p[idx] = static_cast<float>(sum) / static_cast<float>(n);
            last = idx;
        }
    }
    if (last < 0)
        return false;
    p[last + 1] = p[last];
    const int extent = std::max(std::abs(sB - sA), std::abs(cB - cA)) + 1;
    return judgeProfile(p, last, bright, extent);
}

void CFrameDetection::VerifyChosenEdges(CContours& store, const CImage& reduced) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const int cornersOf[4][2] = {
        {kCornerTL, kCornerBL}, {kCornerTL, kCornerTR}, {kCornerTR, kCornerBR}, {kCornerBL, kCornerBR}};
    for (int s = 0; s < 4; ++s) {
        if (m_best[s] < 0)
            continue;
        const TABLE_LINE& l = lines[m_best[s]];
        if (m_type != 0 && ((s == kSideTop && lineMiddleY(l) < 10.0f) ||
                            (s == kSideBottom && static_cast<float>(m_reducedH) - lineMiddleY(l) < 10.0f))) {
            // A card that fills the image across: its long side along the border is taken as it is.
            const float len = static_cast<float>(l.Points);
            if ((m_tightLandscape && len > 0.9f * m_cardWr) || (m_tightPortrait && len > 0.9f * m_cardHr))
                continue;
        }
        CPathPos& a = m_corner[cornersOf[s][0]];
        CPathPos& b = m_corner[cornersOf[s][1]];
        a.x = l.X1, a.y = l.Y1;
        b.x = l.X2, b.y = l.Y2;
        if (!CheckEdge(reduced, s, a, b))
            m_best[s] = -1;
    }
}

int CFrameDetection::FindParallelReplacement(CContours& store, int index, float minLength) const {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const TABLE_LINE& ref = lines[index];
    const bool yOfX = !isVerticalMark(ref.Orient);
    CMat mat;
    int best = -1;
    float bestScore = 0.0f;
    for (int j = 0; j < lines.count; ++j) {
        const TABLE_LINE& l = lines[j];
        if (j == index || l.Orient != ref.Orient || !(static_cast<float>(l.Points) > minLength))
            continue;
        const float d1 = mat.SignedDistToLine(ref.Slope, ref.Intercept, yOfX, lineMiddleX(l), lineMiddleY(l));
        const float d2 = mat.SignedDistToLine(l.Slope, l.Intercept, yOfX, lineMiddleX(ref), lineMiddleY(ref));
        const float f = std::max(std::fabs(d1), std::fabs(d2)) > 10.0f ? 0.125f : 0.5f;
        // Parallel lines see each other at opposite signed distances of about the same size.
        const float score =
            std::fabs(d1 + d2) <= (std::fabs(d1) + std::fabs(d2)) * f ? std::fabs(d1 - d2) / 2.0f : 10000.0f;
        if (best < 0 || score < bestScore)
            best = j, bestScore = score;
    }
    return best >= 0 && bestScore <= kMaxReplacementDistance ? best : -1;
}

bool CFrameDetection::ReplaceFailingSides(CContours& store, const CImage& reduced) {
    m_cornerFit = ComputeCorners(store);
    struct Order {
        int side, a, b;
    };
    const Order order[4] = {{kSideTop, kCornerTL, kCornerTR},
                            {kSideBottom, kCornerBL, kCornerBR},
                            {kSideLeft, kCornerTL, kCornerBL},
                            {kSideRight, kCornerTR, kCornerBR}};
    bool changed = false;
    for (const Order& o : order) {
        while (m_best[o.side] >= 0 && !CheckEdge(reduced, o.side, m_corner[o.a], m_corner[o.b])) {
            const CPathPos &a = m_corner[o.a], &b = m_corner[o.b];
            const float extent = o.side == kSideTop || o.side == kSideBottom ? b.x - a.x : b.y - a.y;
            const int failing = m_best[o.side];
            const int j =
                FindParallelReplacement(store, failing, 0.7f * static_cast<float>(truncCoord(extent)));
            store.tableLines[kFrameBuffer][failing].Orient = kMarkDropped;
            changed = true;
            if (j < 0) {
                m_best[o.side] = -1;
                SynthesiseMissingSides(store);
                break;
            }
            m_best[o.side] = j;
            m_cornerFit = ComputeCorners(store);
        }
    }
    return changed;
}
