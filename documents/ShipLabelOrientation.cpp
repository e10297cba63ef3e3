// Anchor tests of the shipping-label orientation: a dark bar searched on the four sides of the anchor by
// row and column runs, the four-group decision of the line-group test, and the joining of stored lines.
#include "documents/ShipLabelOrientation.h"

#include "CContours.h"
#include "CMat.h"
#include "CVector.h"
#include "QuindleBanks.h"
#include "QuindleColour.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "documents/DocumentLines.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "imaging/edges/Canny.h"
#include "ocr/ReceiptLayout.h"
#include "state/IdentifyGlobals.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// The reach starts at 250 and shrinks by 3 up to ten times, so the smallest one tried is 220.
constexpr int kStartReach = 250;
constexpr int kReachStep = 3;
constexpr int kReachTries = 10;
// Runs are looked for from this far from the anchor outward: the anchor's own print lies inside.
constexpr int kNearGap = 130;
// Shorter runs are taken as print or noise and longer ones as areas; neither counts as a bar.
constexpr int kMinRun = 11, kMaxRun = 30;
constexpr int kScanStep = 7;
// The vote array has two entries more than the cap, so the vote for t + 1 stays inside it.
constexpr int kThicknessCap = 68;
constexpr int kThicknessBins = 64;
// The strong limit agrees with scoreGroup, whose score is either 0 or above 100.
constexpr int kStrongGroup = 101, kWeakGroup = 30;

// The middle of a dark run in picture coordinates, and its thickness across the bar.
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
        // A run that reaches the last sample may go on beyond the searched stretch, so its true
        // thickness is unknown. The right and lower sides, where the index grows away from the
        // anchor, refuse such runs.
        const bool ends = i < n;
        // The range is tested before the longest is chosen: of runs 12, 40 and 20, the 40 is
        // dropped and 20 wins. Of equal lengths the first stays.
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
        // Each length votes 1-2-1 over three neighbouring bins, so thicknesses that differ by a
        // pixel support each other. Index t - 1 is valid because runs are at least kMinRun long.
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
    // One point has no slope; with fewer than two runs it stays 0.
    if (kept >= 2) {
        CMat mat;
        // Bars at the left and right run nearly upright, so their slope is taken as x against y,
        // which stays finite.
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

// The square of this half side round the anchor must lie wholly in the picture. With cx = 240 in a
// large picture the reach falls from 250 over 247, 244 and 241 to 238; with cx = 215 even 220 does
// not fit and the answer is 0, which makes ShipBarTest give up.
int ShipBarReach(int width, int height, int cx, int cy) {
    int r = kStartReach;
    const auto fits = [&](int reach) {
        return cx - reach >= 0 && cy - reach >= 0 && cx + reach <= width - 1 && cy + reach <= height - 1;
    };
    for (int k = 0; k < kReachTries && !fits(r); ++k)
        r -= kReachStep;
    return fits(r) ? r : 0;
}

// Derives a threshold from the anchor's surroundings, collects one dark run for each scan line and
// side, and lets the side with the most consistent thickness decide. It needs an 8-bit band;
// without a decision the default answer goes back, and the caller then tries the line groups.
ShipTurn ShipBarTest(const CImage& img, int cx, int cy) {
    ShipTurn answer;
    if (img.GetBitCount() != 8 || img.GetWidth() < 1 || img.GetHeight() < 1)
        return answer;
    const int r = ShipBarReach(img.GetWidth(), img.GetHeight(), cx, cy);
    if (r == 0)
        return answer;
    // Half the width of the scanned span, 190 for a reach of 250. It cannot exceed the reach,
    // since the reach is at least 220, so all samples stay inside the picture.
    const int h = (r + kNearGap) / 2;
    const auto px = [&](int x, int y) -> int { return *img.GetPtrXY(x, y); };

    // Every third pixel in both directions is enough for the threshold: 127 by 127 samples when h
    // is 190.
    int hist[256] = {}, n = 0;
    for (int y = cy - h; y <= cy + h; y += 3)
        for (int x = cx - h; x <= cx + h; x += 3) {
            ++hist[px(x, y)];
            ++n;
        }
    // The dark and light levels are where the count from either end passes a sixteenth of the
    // samples, so a few extreme pixels do not shift them. Levels 40 and 220 give the threshold
    // 130. In an evenly coloured patch both levels are equal and nothing is darker than the
    // threshold.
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
    // With h = 190 this visits 55 rows, so a side can gather at most 55 runs. One row serves both
    // the left and the right side.
    for (int y = cy - h; y <= cy + h; y += kScanStep) {
        // The stretch runs from the outer limit to the near gap, both included: 121 samples at a
        // reach of 250.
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
    // The same search by columns for the sides above and below; here x is the scan position and y
    // the middle of the run.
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
    // The turn that goes with a bar on each side, in the order of sides. The upright label has its
    // bar below the anchor; a bar at the left means turn 1, which three clockwise quarter turns
    // bring below.
    constexpr int kTurnOfSide[4] = {1, 2, 3, 0};
    int bestScore = 0;
    for (int s = 0; s < 4; ++s) {
        float slope = 0.0f;
        const int score = fitSide(sides[s], s == 0 || s == 2, slope);
        // A side needs more than a tenth of h, so at least 20 runs when h is 190. On equal scores
        // the earlier side stays.
        if (score > h / 10 && score > bestScore) {
            bestScore = score;
            answer.turn = kTurnOfSide[s];
            answer.slope = slope;
        }
    }
    return answer;
}

// Decides when exactly one group is strong and the other three are weak. Scores 120, 10, 0, 5 give
// turn 0; 120, 40, 0, 0 leave the answer undecided, because 40 is not weak.
ShipTurn ShipLineGroupDecision(const int score[4], const float slope[4]) {
    const int a = score[0], b = score[1], c = score[2], d = score[3];
    ShipTurn t;
    if (a >= kStrongGroup && b < kWeakGroup && c < kWeakGroup && d < kWeakGroup) {
        t.turn = 0;
        // Horizontal groups hold dy/dx and vertical ones dx/dy. The same tilt gives these opposite
        // signs, so one pair is negated to yield a common direction.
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

namespace {

// The score of one group: a histogram of lengths in 2-pixel bins; every peak of bins 10 to 245 gathers
// its non-empty neighbours (at most 9 on each side); with 100 lines or more there, the lines within 10 %
// of their mean length L are counted, and more than 100 of them with the longest such L so far score.
void scoreGroup(const std::vector<const TABLE_LINE*>& group, int& score, float& slope) {
    score = 0;
    slope = 0.0f;
    // More than 100 lines of similar length are needed for a score, so a smaller group can stop
    // here with 0.
    if (group.size() <= 100)
        return;
    constexpr int kBins = 256;
    int hist[kBins] = {};
    // Length 260 falls in bin 130; lengths of 510 and more share the last bin.
    for (const TABLE_LINE* l : group)
        ++hist[std::min(l->Points / 2, kBins - 1)];
    float bestLength = 0.0f;
    for (int b = 10; b <= 245; ++b) {
        const int c = hist[b];
        // The comparison with bins two away is strict, so an empty bin cannot be a peak, while two
        // equal neighbouring bins can both pass. The loop limits keep b - 2 and b + 2 inside the
        // array.
        if (!(c > hist[b - 2] && c > hist[b + 2] && c >= hist[b - 1] && c >= hist[b + 1]))
            continue;
        int sum = c;
        double weighted = static_cast<double>(c) * (2 * b);
        for (int side : {-1, 1})
            for (int k = 1; k <= 9; ++k) {
                const int n = b + side * k;
                // An empty bin ends the gathering on that side, so a separate cluster of lengths
                // is not mixed in.
                if (n < 0 || n >= kBins || hist[n] == 0)
                    break;
                sum += hist[n];
                weighted += static_cast<double>(hist[n]) * (2 * n);
            }
        if (sum < 100)
            continue;
        // The mean length weighted by count: 60 lines in bin 130 and 50 in bin 131 give about
        // 260.9, and lines between about 234.8 and 287.0 are then counted.
        const float L = static_cast<float>(weighted / sum);
        int count = 0;
        float slopes = 0.0f;
        for (const TABLE_LINE* l : group)
            if (l->Points > 0.9f * L && l->Points < 1.1f * L) {
                ++count;
                slopes += l->Slope;
            }
        // The longer length wins, not the larger count. The count is above 100 here, so the
        // division for the mean slope is sound.
        if (count > 100 && L > bestLength) {
            bestLength = L;
            score = count;
            slope = slopes / static_cast<float>(count);
        }
    }
}

} // namespace

// Pools the stored lines of all three buffers, so a line stored in several colour planes counts
// once for each. The groups hold pointers into tableLines, which must not change before the
// scoring ends.
void ShipLineGroupScores(int cx, int cy, int a, int b, int lmin, int lmax, int score[4], float slope[4]) {
    // The neighbourhood is a square with the larger of a and b as half side: 850 and 800 give 850.
    // Both ends of a line must lie in it.
    const int s = std::max(a, b);
    std::vector<const TABLE_LINE*> groups[4];
    const auto inside = [&](int x, int y) {
        return x >= cx - s && x <= cx + s && y >= cy - s && y <= cy + s;
    };
    for (int buf = 0; buf < 3; ++buf) {
        const CVector<TABLE_LINE>& lines = mainContours.tableLines[buf];
        for (int i = 0; i < lines.count; ++i) {
            const TABLE_LINE& l = lines[i];
            if (l.Points < lmin || l.Points > lmax || !inside(l.X1, l.Y1) || !inside(l.X2, l.Y2))
                continue;
            const int midX = (l.X1 + l.X2) / 2, midY = (l.Y1 + l.Y2) / 2;
            const int top = std::min(l.Y1, l.Y2), bottom = std::max(l.Y1, l.Y2);
            const int left = std::min(l.X1, l.X2), right = std::max(l.X1, l.X2);
            if (isHorizontal(l.Kind)) {
                // y grows downward, so this takes horizontal lines centred right of the anchor or
                // wholly below it; the rest, left or wholly above, go to the second group. The
                // order settles overlaps: a line to the right and above counts as right. One
                // centred exactly on cx and reaching across cy joins neither.
                if (midX > cx || top > cy)
                    groups[0].push_back(&l);
                else if (midX < cx || bottom < cy)
                    groups[1].push_back(&l);
            } else if (isVertical(l.Kind)) {
                // The vertical counterpart: below or wholly to the left first, then above or
                // wholly to the right.
                if (midY > cy || right < cx)
                    groups[2].push_back(&l);
                else if (midY < cy || left > cx)
                    groups[3].push_back(&l);
            }
        }
    }
    for (int g = 0; g < 4; ++g)
        scoreGroup(groups[g], score[g], slope[g]);
}

// Lengthens a line by pieces that start where it ends. Absorbed lines are marked deleted and stay
// in the list, so indexes and the count n remain valid. For a span of 1210 a line must be longer
// than 75 to grow; the pieces it takes in may be shorter.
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
            // Each join moves the end of the line, so a piece passed over earlier may now fit; the
            // sweep is repeated until nothing joins. It must end, as every join deletes one line.
            for (bool joined = true; joined;) {
                joined = false;
                for (int j = 0; j < n; ++j) {
                    TABLE_LINE& o = lines[j];
                    if (j == i || o.Kind == kShipLineDeleted || isHorizontal(o.Kind) != horizontal ||
                        !(horizontal || isVertical(o.Kind)) || std::fabs(o.Slope - l.Slope) >= 0.035f)
                        continue;
                    // The tolerances follow the shorter line. For lengths 200 and 320 the gap
                    // along the line may be 6 pixels and the sideways step 25; for very short
                    // lines the floors of 4 and 7 apply.
                    const int m = std::min<int>(l.Points, o.Points);
                    // Measured from the end of l to the start of o, so the stored direction of the
                    // lines matters. The absolute value also admits a small overlap.
                    const int along = horizontal ? o.X1 - l.X2 : o.Y1 - l.Y2;
                    const int across = horizontal ? o.Y1 - l.Y2 : o.X1 - l.X2;
                    if (std::abs(along) > std::max(m / 32, 4) || std::abs(across) > std::max(m / 8, 7))
                        continue;
                    l.X2 = o.X2;
                    l.Y2 = o.Y2;
                    const float dx = static_cast<float>(l.X2 - l.X1), dy = static_cast<float>(l.Y2 - l.Y1);
                    if (horizontal) {
                        // Slope and intercept are refitted through the new end points, along x for
                        // horizontal lines and along y for vertical ones. A zero extent gives
                        // slope 0 instead of a division by zero.
                        l.Slope = dx != 0.0f ? dy / dx : 0.0f;
                        l.Intercept = static_cast<float>(l.Y1) - l.Slope * static_cast<float>(l.X1);
                    } else {
                        l.Slope = dy != 0.0f ? dx / dy : 0.0f;
                        l.Intercept = static_cast<float>(l.X1) - l.Slope * static_cast<float>(l.Y1);
                    }
                    // The length becomes the rounded distance between the ends, 300 for (100,50)
                    // to (400,53). Later joins and the length limits of the group scores go by it.
                    l.Points = static_cast<UINT16>(std::lround(std::sqrt(dx * dx + dy * dy)));
                    o.Kind = kShipLineDeleted;
                    joined = true;
                }
            }
        }
    }
}

// ---- The orientation stage

namespace {

constexpr int kShipGroup = 13;
constexpr int kShipSpots = 5000;
constexpr int kShipChains = 2048;
constexpr int kExtensionSpan = 1210;
constexpr float kFineAngleMinDeg = 0.0087f;
constexpr float kDegPerRad = 57.29578f;
constexpr int kAllTurns[4] = {1, 1, 1, 1};

// Uses the same edge arguments as the label branch of locateChains; the two should be kept alike,
// so that orientation and line search work from the same edges.
void shipEdges(CImage& band, int buffer) {
    std::vector<uint32_t> table(4096, 0u);
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    g_Canny.Edges2Contours(band, gradient, edges, buffer, table.data(), 5, 16, 1, 95, false, true, 4);
}

// Compares every band's symbols with the enabled label signatures; the best match's state number (or
// -1), its rotation and buffer.
int compareBands(int bands, int rects[3][4], int& rotation, int& buffer) {
    // Takes part only with the signatures enabled at the moment, so the caller sets the enable
    // states first. It fills rects, from which the stage works out the anchor's centre.
    for (int b = 0; b < bands; ++b) {
        int rot = 0;
        CompareIDs.CompareBuffer(b, 0, rects[b], &rot, 2, 0);
    }
    CString name;
    rotation = -1;
    buffer = -1;
    return CompareIDs.GetBestMatch(0, bands - 1, name, &rotation, nullptr, &buffer, nullptr);
}

} // namespace

bool ShipFineAngleApplies(float angleDeg) {
    return std::fabs(angleDeg) > kFineAngleMinDeg;
}

// Finds the anchor, then asks the bar test, the line groups, a second signature comparison and
// finally the text direction, each when the ones before gave no answer. The picture is rotated in
// place. The answer is the turn found, 0 for upright, or negative when nothing was found, the bank
// did not load or the picture is empty. value3 receives the fine angle.
int ShipAutoRotationStage(CImage& img, ANALYSE_PARAMS* params, bool extendLines) {
    CStopWatch watch;
    watch.Start();
    const int loaded = CompareIDs.LoadIDsBank(kShipGroup);
    if (loaded < 0)
        return loaded;
    CompareIDs.LoadConfiguredRotationBank();
    if (params)
        params->value3 = 0.0f;
    if (img.GetWidth() < 1 || img.GetHeight() < 1 || !img.GetBits())
        return -1;
    const DocumentRunOptions options = ReadRunOptions(params);
    g_bTemplateProcess = false;
    g_bReceiptLayout = true;
    fnQuindle_InitOcrStatistics();
    fnQuindle_SetGliphsScale(1);
    Init_ColorClasses_LUT();

    int bands = 1;
    // Any 24-bit picture is split into three planes here; the one-band switch of the line search
    // is not consulted.
    if (img.GetBitCount() == 24) {
        Split_Image_RGB(img, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
        bands = 3;
    } else {
        g_bandImg[0] = img;
    }
    g_Canny.m_nMaxSpots = kShipSpots;
    mainContours.ReInitializMem(kShipSpots, kShipChains);
    mainContours.bReceiptMode = 1;
    SetEdgeFollower(true, 100, 10, 20);
    const int w = img.GetWidth(), h = img.GetHeight();
    CompareIDs.m_imgWidth = w;
    CompareIDs.m_imgHeight = h;

    CStopWatch canny;
    canny.Start();
    // The first comparison sees entry 0 alone. Its match supplies the anchor's place, while the
    // turn comes from the tests around that place or from the second comparison.
    fnQuindle_Set_IDbank_EnableState(kShipGroup, 0, true);
    fnQuindle_Set_IDbank_EnableState(kShipGroup, 1, false);
    int rects[3][4] = {};
    for (int b = 0; b < bands; ++b) {
        mainContours.nVLines[b] = 0;
        shipEdges(g_bandImg[b], b);
    }
    const double cannyMs = canny.ElapsedMicro() / 1000.0;
    // Must follow the edge search of all bands and come before the group scores, which depend on
    // the line lengths.
    if (extendLines)
        ExtendShipLines(kExtensionSpan);
    int rotation = -1, buffer = -1;
    int match = compareBands(bands, rects, rotation, buffer);
    int turn = match >= 0 ? rotation : -1;
    float fineSlope = 0.0f;
    bool decided = false;
    if (match >= 0 && buffer >= 0 && buffer < bands) {
        const int cx = (rects[buffer][0] + rects[buffer][2]) / 2,
                  cy = (rects[buffer][1] + rects[buffer][3]) / 2;
        // With three planes the bar is looked for in plane 1, whichever plane matched; the planes
        // share their coordinates.
        ShipTurn t = ShipBarTest(g_bandImg[bands == 3 ? 1 : 0], cx, cy);
        if (t.turn < 0) {
            int score[4] = {};
            float slope[4] = {};
            ShipLineGroupScores(cx, cy, 850, 800, 130, 350, score, slope);
            t = ShipLineGroupDecision(score, slope);
        }
        if (t.turn >= 0) {
            turn = t.turn;
            fineSlope = t.slope;
            decided = true;
        }
    }
    // Without an anchor, or when neither test decides, entry 1 is compared instead and its
    // rotation is taken as the turn.
    if (!decided) {
        fnQuindle_Set_IDbank_EnableState(kShipGroup, 0, false);
        fnQuindle_Set_IDbank_EnableState(kShipGroup, 1, true);
        match = compareBands(bands, rects, rotation, buffer);
        turn = match >= 0 ? rotation : -1;
    }
    // Both entries are enabled again, so the next call starts from the same state whichever path
    // was taken.
    fnQuindle_Set_IDbank_EnableState(kShipGroup, 0, true);
    fnQuindle_Set_IDbank_EnableState(kShipGroup, 1, true);

    // The slope is still 0 unless a test decided, so a turn from the second comparison brings no
    // fine rotation. A slope of 0.01 gives about 0.57 degrees.
    const float fineDeg = std::atan(fineSlope) * kDegPerRad;
    bool fine = false;
    if (match >= 0 && ShipFineAngleApplies(fineDeg)) {
        Trace("Fine Rotation Ang = %7.2f\n", static_cast<double>(fineDeg));
        if (params)
            params->value3 = fineDeg;
        img.Rotate(fineDeg);
        fine = true;
    }
    if (turn >= 1) {
        Trace("AutoDetect Rotation: %d\n", turn * 90);
        // Undoes the turn with the remaining clockwise quarter turns: turn 3 needs one, turn 1
        // needs three.
        img.Rotate90ClockWise(4 - turn);
    } else if (match < 0 && !fine) {
        // Neither signature matched, so the text itself is asked. The chains are built from the
        // edges already followed above, which still fit because the picture has not been rotated.
        const float f1 = params ? params->factor1 : 1.5f, f2 = params ? params->factor2 : 1.5f;
        for (int b = 0; b < bands; ++b) {
            mainContours.PrepareForLocateChars(b, w, h, false);
            mainContours.Locate_Characters_Chains_Optimized_4_Recipt(b, 1.0f, 3584, f1, f2, 25.0f, 0.2f,
                                                                     options.optionWord & 0x2000);
            mainContours.MergeDoubleDeckerChars(b);
            mainContours.Cancel_Internal_Chains_Enhanced(b, false);
            mainContours.Replace_Internal_Spots_New(b);
            mainContours.MarkDelimitersCandidates(b, g_bandImg[b], 1, false, 0.8f);
            mainContours.ReCalcChainsInfo_New(b, 4, 0.0f);
        }
        if (options.autoOrientation) {
            CompareIDs.m_imgWidth = w;
            CompareIDs.m_imgHeight = h;
            CompareIDs.m_maxPerimeter = w + h;
            float spread = 0.0f;
            const int t = CompareIDs.FindTextOrientation(bands, kAllTurns, 0, &spread);
            if (t != 0) {
                img.Rotate90ClockWise(4 - t);
                if (params)
                    params->value2 = t;
                turn = t;
            }
        }
    }
    char line[64];
    std::snprintf(line, sizeof(line), "Time = %8.1f", watch.ElapsedMicro() / 1000.0);
    Trace("%s\n", line);
    Trace("Auto Det. Canny time   = %8.3f\n", cannyMs);
    return turn;
}

// Lengthens the stored lines first, unlike the call from the line locator. The picture is rotated
// in place.
int fnQuindle_ShipAutoRotation(CImage& image, ANALYSE_PARAMS* options) {
    return QUINDLE_GUARDED_ENTRY("ShipAutoRotation", -1,
                                 [&] { return ShipAutoRotationStage(image, options, true); });
}

// Turns the picture by 0 to 3 clockwise quarter turns and checks that the stage reports the same
// number. The answer holds one bit for each good turn above bit 15 and their count below: all four
// give mask 15 and count 4, that is 983044; turns 0 and 2 alone give 327682.
int fnQuindle_ShipCheckOrientation(CImage& image) {
    int mask = 0, good = 0;
    try {
        ANALYSE_PARAMS o;
        // A fixed set of options, so the check does not depend on what a caller uses elsewhere.
        std::memset(o.flags, 0, sizeof(o.flags));
        o.flags[2] = true;
        o.flags[3] = true;
        o.value1 = 0x2001;
        o.factor1 = 1.5f;
        o.factor2 = 2.0f;
        o.value2 = 0;
        o.value3 = 0.0f;
        const CImage kept(image);
        for (int k = 0; k < 4; ++k) {
            // The stage rotates its picture, so every trial starts from the untouched copy.
            // Afterwards the caller's image holds the result of the last trial.
            image = kept;
            if (k)
                image.Rotate90ClockWise(k);
            if (ShipAutoRotationStage(image, &o, true) == k) {
                mask |= 1 << k;
                ++good;
            }
        }
    } catch (...) {
        // An exception ends the check, but the turns found good before it are still answered. The
        // floating-point flags are cleared so that they do not reach the caller.
        Trace("Exception On File:%s   Line:%d   Modify:%s   Description:%s\n", "Quindle_Ship", __LINE__,
              __DATE__, "CheckOrientation");
        std::feclearexcept(FE_ALL_EXCEPT);
        return (mask << 16) + good;
    }
    Trace("GoodRes=%1d  /  %02X - ", good, mask);
    for (int k = 0; k < 4; ++k)
        Trace("%03d: %s", k * 90, (mask >> k) & 1 ? "Good  " : "Bad  ");
    Trace("\n");
    return (mask << 16) + good;
}
