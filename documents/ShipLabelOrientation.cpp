// Anchor tests of the shipping-label orientation: a dark bar searched on the four sides of the anchor by
// row and column runs, the four-group decision of the line-group test, and the joining of stored lines.
#include "documents/ShipLabelOrientation.h"

#include "contours/CContours.h"
#include "numeric/CMat.h"
#include "numeric/CVector.h"

#include "CImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kStartReach = 250;
constexpr int kReachStep = 3;
constexpr int kReachTries = 10;
// Runs are looked for from this far from the anchor outward: the anchor's own print lies inside.
constexpr int kNearGap = 130;
constexpr int kMinRun = 11, kMaxRun = 30;
constexpr int kScanStep = 7;
constexpr int kThicknessCap = 68;
constexpr int kThicknessBins = 64;
constexpr int kStrongGroup = 101, kWeakGroup = 30;

struct Run {
    float x, y;
    int len;
};

// The longest run darker than t of length kMinRun..kMaxRun among n samples; mustEnd asks that the run
// end before the last sample. Answers its start and length (length 0 when none).
template <typename Sample> void longestRun(int n, Sample at, int t, bool mustEnd, int& start, int& len) {
    start = 0;
    len = 0;
    int i = 0;
    while (i < n) {
        if (at(i) >= t) {
            ++i;
            continue;
        }
        const int s = i;
        while (i < n && at(i) < t)
            ++i;
        const int l = i - s;
        const bool ends = i < n;
        if (l >= kMinRun && l <= kMaxRun && (!mustEnd || ends) && l > len) {
            start = s;
            len = l;
        }
    }
}

// The runs of one side kept at the dominant thickness and their slope; answers the score.
int fitSide(const std::vector<Run>& runs, bool xAgainstY, float& slope) {
    slope = 0.0f;
    int bins[kThicknessCap + 2] = {};
    for (const Run& r : runs) {
        const int t = std::min(r.len, kThicknessCap);
        bins[t - 1] += 1;
        bins[t] += 2;
        bins[t + 1] += 1;
    }
    int best = 0;
    for (int b = 1; b < kThicknessBins; ++b)
        if (bins[b] > bins[best])
            best = b;
    CVector<float> xs, ys;
    int kept = 0;
    for (const Run& r : runs)
        if (std::abs(r.len - best) <= 3) {
            xs.Add(r.x);
            ys.Add(r.y);
            ++kept;
        }
    if (kept >= 2) {
        CMat mat;
        if (xAgainstY)
            mat.PairwiseSlope(ys, xs, &slope);
        else
            mat.PairwiseSlope(xs, ys, &slope);
    }
    return kept;
}

bool isHorizontal(unsigned k) {
    return k == kLineDir0 || k == kLineDir180;
}
bool isVertical(unsigned k) {
    return k == kLineDir90 || k == kLineDir270;
}

} // namespace

int ShipBarReach(int width, int height, int cx, int cy) {
    int r = kStartReach;
    const auto fits = [&](int reach) {
        return cx - reach >= 0 && cy - reach >= 0 && cx + reach <= width - 1 && cy + reach <= height - 1;
    };
    for (int k = 0; k < kReachTries && !fits(r); ++k)
        r -= kReachStep;
    return fits(r) ? r : 0;
}

ShipTurn ShipBarTest(const CImage& img, int cx, int cy) {
    ShipTurn answer;
    if (img.GetBitCount() != 8 || img.GetWidth() < 1 || img.GetHeight() < 1)
        return answer;
    const int r = ShipBarReach(img.GetWidth(), img.GetHeight(), cx, cy);
    if (r == 0)
        return answer;
    const int h = (r + kNearGap) / 2;
    const auto px = [&](int x, int y) -> int { return *img.GetPtrXY(x, y); };

    int hist[256] = {}, n = 0;
    for (int y = cy - h; y <= cy + h; y += 3)
        for (int x = cx - h; x <= cx + h; x += 3) {
            ++hist[px(x, y)];
            ++n;
        }
    int dark = 128, light = 128;
    for (int v = 0, sum = 0; v < 256; ++v)
        if ((sum += hist[v]) > n / 16) {
            dark = v;
            break;
        }
    for (int v = 255, sum = 0; v >= 0; --v)
        if ((sum += hist[v]) > n / 16) {
            light = v;
            break;
        }
    const int t = (dark + light) / 2;

    std::vector<Run> sides[4]; // left, above, right, below
    int start = 0, len = 0;
    for (int y = cy - h; y <= cy + h; y += kScanStep) {
        const int l0 = cx - r, ln = (cx - kNearGap) - l0 + 1;
        longestRun(
            ln, [&](int i) { return px(l0 + i, y); }, t, false, start, len);
        if (len)
            sides[0].push_back({static_cast<float>(l0 + start + len / 2), static_cast<float>(y), len});
        const int r0 = cx + kNearGap, rn = (cx + r) - r0 + 1;
        longestRun(
            rn, [&](int i) { return px(r0 + i, y); }, t, true, start, len);
        if (len)
            sides[2].push_back({static_cast<float>(r0 + start + len / 2), static_cast<float>(y), len});
    }
    for (int x = cx - h; x <= cx + h; x += kScanStep) {
        const int t0 = cy - r, tn = (cy - kNearGap) - t0 + 1;
        longestRun(
            tn, [&](int i) { return px(x, t0 + i); }, t, false, start, len);
        if (len)
            sides[1].push_back({static_cast<float>(x), static_cast<float>(t0 + start + len / 2), len});
        const int b0 = cy + kNearGap, bn = (cy + r) - b0 + 1;
        longestRun(
            bn, [&](int i) { return px(x, b0 + i); }, t, true, start, len);
        if (len)
            sides[3].push_back({static_cast<float>(x), static_cast<float>(b0 + start + len / 2), len});
    }
    constexpr int kTurnOfSide[4] = {1, 2, 3, 0};
    int bestScore = 0;
    for (int s = 0; s < 4; ++s) {
        float slope = 0.0f;
        const int score = fitSide(sides[s], s == 0 || s == 2, slope);
        if (score > h / 10 && score > bestScore) {
            bestScore = score;
            answer.turn = kTurnOfSide[s];
            answer.slope = slope;
        }
    }
    return answer;
}

ShipTurn ShipLineGroupDecision(const int score[4], const float slope[4]) {
    const int a = score[0], b = score[1], c = score[2], d = score[3];
    ShipTurn t;
    if (a >= kStrongGroup && b < kWeakGroup && c < kWeakGroup && d < kWeakGroup) {
        t.turn = 0;
        t.slope = -slope[0];
    } else if (b >= kStrongGroup && a < kWeakGroup && c < kWeakGroup && d < kWeakGroup) {
        t.turn = 2;
        t.slope = -slope[1];
    } else if (b < kWeakGroup) {
        if (d >= kStrongGroup && a < kWeakGroup && c < kWeakGroup) {
            t.turn = 3;
            t.slope = slope[3];
        } else if (c >= kStrongGroup && a < kWeakGroup && d < kWeakGroup) {
            t.turn = 1;
            t.slope = slope[2];
        }
    }
    return t;
}

void ExtendShipLines(int span) {
    const int minLen = span / 16;
    for (int b = 0; b < 3; ++b) {
        CVector<TABLE_LINE>& lines = mainContours.tableLines[b];
        const int n = lines.count;
        for (int i = 0; i < n; ++i) {
            TABLE_LINE& l = lines[i];
            const bool horizontal = isHorizontal(l.Kind);
            if ((!horizontal && !isVertical(l.Kind)) || l.Points <= minLen)
                continue;
            for (bool joined = true; joined;) {
                joined = false;
                for (int j = 0; j < n; ++j) {
                    TABLE_LINE& o = lines[j];
                    if (j == i || o.Kind == kShipLineDeleted || isHorizontal(o.Kind) != horizontal ||
                        !(horizontal || isVertical(o.Kind)) || std::fabs(o.Slope - l.Slope) >= 0.035f)
                        continue;
                    const int m = std::min<int>(l.Points, o.Points);
                    const int along = horizontal ? o.X1 - l.X2 : o.Y1 - l.Y2;
                    const int across = horizontal ? o.Y1 - l.Y2 : o.X1 - l.X2;
                    if (std::abs(along) > std::max(m / 32, 4) || std::abs(across) > std::max(m / 8, 7))
                        continue;
                    l.X2 = o.X2;
                    l.Y2 = o.Y2;
                    const float dx = static_cast<float>(l.X2 - l.X1), dy = static_cast<float>(l.Y2 - l.Y1);
                    if (horizontal) {
                        l.Slope = dx != 0.0f ? dy / dx : 0.0f;
                        l.Intercept = static_cast<float>(l.Y1) - l.Slope * static_cast<float>(l.X1);
                    } else {
                        l.Slope = dy != 0.0f ? dx / dy : 0.0f;
                        l.Intercept = static_cast<float>(l.X1) - l.Slope * static_cast<float>(l.Y1);
                    }
                    l.Points = static_cast<UINT16>(std::lround(std::sqrt(dx * dx + dy * dy)));
                    o.Kind = kShipLineDeleted;
                    joined = true;
                }
            }
        }
    }
}
