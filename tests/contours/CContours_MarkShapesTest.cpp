// Mark shape tests: group boxes, dots against squares, round rings, two merged dots, spots inside others.
#include "CContours.h"

#include "ChainLocFixtures.h"
#include "contours/ChainCodeSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace chainloc_fixtures;

namespace {

// An 8-connected closed path around a digital circle of radius r centred on (cx, cy), with the corners
// that a king's move cuts taken out (as an 8-connected collector leaves it), and its polygon area.
std::vector<BYTE> circleCodes(int cx, int cy, int r, int& sx, int& sy, int& area) {
    std::vector<std::pair<int, int>> pts;
    // The 2880 samples lie an eighth of a degree apart, so at the small radius used here the
    // rounded point never moves more than one pixel between samples. Subtracting the sine makes
    // the path run counter-clockwise on screen, since y grows downward.
    for (int i = 0; i < 2880; ++i) {
        const double a = i * M_PI / 1440.0;
        const int x = static_cast<int>(std::floor(cx + r * std::cos(a) + 0.5));
        const int y = static_cast<int>(std::floor(cy - r * std::sin(a) + 0.5));
        if (pts.empty() || pts.back() != std::make_pair(x, y))
            pts.push_back({x, y});
    }
    // The lap ends on the pixel it began with. Keeping both would give a step of length zero when
    // the path is closed below.
    if (pts.back() == pts.front())
        pts.pop_back();
    for (bool changed = true; changed;) {
        changed = false;
        const size_t n = pts.size();
        std::vector<bool> keep(n, true);
        for (size_t i = 0; i < n; ++i) {
            const auto& p = pts[(i + n - 1) % n];
            const auto& q = pts[(i + 1) % n];
            // A point goes when its two neighbours already touch: in (0,0), (1,0), (1,1) the outer
            // two are one king's move apart, so (1,0) is cut. The previous point must still be
            // kept because the distance is measured from it. Cuts change who is next to whom,
            // hence the repeated passes.
            if (keep[(i + n - 1) % n] &&
                std::max(std::abs(p.first - q.first), std::abs(p.second - q.second)) == 1)
                keep[i] = false, changed = true;
        }
        std::vector<std::pair<int, int>> kept;
        for (size_t i = 0; i < n; ++i)
            if (keep[i])
                kept.push_back(pts[i]);
        pts.swap(kept);
    }
    sx = pts[0].first, sy = pts[0].second;
    std::vector<BYTE> codes;
    long twice = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const auto& p = pts[i];
        const auto& q = pts[(i + 1) % pts.size()];
        // Shoelace sum over the pixel centres, wrapping from the last point to the first. Its sign
        // depends on the direction of travel, so the absolute value is halved afterwards: a square
        // with corners (0,0), (2,0), (2,2), (0,2) sums to 8 and gives area 4.
        twice += static_cast<long>(p.first) * q.second - static_cast<long>(q.first) * p.second;
        const int dx = q.first - p.first, dy = q.second - p.second;
        // Offsets of -1 to 1 become a row and column of a 3 by 3 table: a step right (1, 0) reads
        // entry 5, up-left (-1, -1) reads entry 0.
        codes.push_back(quindle::contours::kMoveCode[3 * (dy + 1) + (dx + 1)]);
    }
    area = static_cast<int>(std::labs(twice) / 2);
    return codes;
}

} // namespace

TEST(CContours_MarkShapesTest, GroupBoxFollowsEndLinks) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const int a = f.rect(10, 10, 14, 14), b = f.rect(20, 8, 22, 18);
    SPOT_INFO* sp = store->pSpots[0];
    int total, x0, y0, x1, y1;
    store->Get_Spot_RectParams(sp, a, total, x0, y0, x1, y1);
    EXPECT_EQ(total, 0); // Level 0: own box, no points
    EXPECT_EQ(x1, 14);
    // With Level 2 the call goes on from a through EndLink to b. The box becomes the union of
    // both, and each spot adds its path length plus one to the total.
    sp[a].Level = 2;
    sp[a].EndLink = static_cast<INT16>(b);
    store->Get_Spot_RectParams(sp, a, total, x0, y0, x1, y1);
    EXPECT_EQ(total, static_cast<int>(sp[a].PathLen + 1 + sp[b].PathLen + 1));
    EXPECT_EQ(x0, 10);
    EXPECT_EQ(y0, 8);
    EXPECT_EQ(x1, 22);
    EXPECT_EQ(y1, 18);
    sp[a].Level = 0;
    EXPECT_TRUE(store->bIsItDotSpot(sp, a)); // no points at all: a dot
}

TEST(CContours_MarkShapesTest, DotsAgainstSquares) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const int dot = f.rect(10, 10, 21, 21), square = f.rect(40, 10, 51, 21), big = f.rect(60, 0, 112, 20);
    const int tiny = f.rect(120, 10, 121, 11);
    SPOT_INFO* sp = store->pSpots[0];
    // A spot with Level 0 counts no points and passes as a dot, so without this line the square
    // would be accepted too.
    for (int i : {dot, square, big, tiny})
        sp[i].Level = 1;
    // The big spot shares the dot's angles and the tiny one the square's, so their results below
    // come from size, not from the angles.
    for (int k = 0; k < 64; ++k) {
        sp[dot].DirAngles[k] = k * 5.625f;          // climbs evenly round the contour
        sp[square].DirAngles[k] = 90.0f * (k / 16); // four straight sides
        sp[big].DirAngles[k] = k * 5.625f;
        sp[tiny].DirAngles[k] = 90.0f * (k / 16);
    }
    EXPECT_TRUE(store->bIsItDotSpot(sp, dot));
    EXPECT_FALSE(store->bIsItDotSpot(sp, square));
    EXPECT_FALSE(store->bIsItDotSpot(sp, big)); // wider than 50 pixels
    EXPECT_TRUE(store->bIsItDotSpot(sp, tiny)); // fewer than 8 points
    // The same spot passed a few lines above, so the edge strength alone turns the answer.
    sp[dot].GradAv = 15;                        // too weak an edge for a dot
    EXPECT_FALSE(store->bIsItDotSpot(sp, dot));
}

TEST(CContours_MarkShapesTest, CircleIsRoundSquareIsNot) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    int sx, sy, area;
    const std::vector<BYTE> codes = circleCodes(30, 30, 6, sx, sy, area);
    const int ring = f.path(sx, sy, codes);
    SPOT_INFO* sp = store->pSpots[0];
    sp[ring].Level = 1;
    // Centre, area and box are filled in by hand to agree with the drawn ring: centre 30 and
    // radius 6 give 24 to 36.
    sp[ring].CenterX = 30, sp[ring].CenterY = 30;
    sp[ring].Area = area;
    sp[ring].Left = 24, sp[ring].Right = 36, sp[ring].Top = 24, sp[ring].Bottom = 36;
    EXPECT_TRUE(store->CheckCircularity(sp, ring));
    EXPECT_TRUE(store->CheckVerticalSymmetry(sp, ring));

    const int square = f.rect(50, 50, 60, 60);
    sp[square].Level = 1;
    EXPECT_FALSE(store->CheckCircularity(sp, square));
}

TEST(CContours_MarkShapesTest, CombinedDotsNeedTwoPeaksAndTwoValleys) {
    // Knots of a piecewise linear lap: peak at 5, valley at 30, peak at 37, valley at 60.
    auto lap = [](float valley2) {
        std::vector<float> a(64);
        const int kx[] = {5, 30, 37, 60, 69};
        const float ky[] = {400, 100, 250, valley2, 400 - 360};
        // The angle falls by 360 over a lap, so knot 69 is knot 5 again, 360 lower. Entries from
        // 64 on wrap to the front with 360 added: k = 64 lies 4/9 of the way from 5 to 40, about
        // 20.6, and is stored in a[0] as about 380.6.
        for (int k = 5; k < 69; ++k) {
            int s = 0;
            while (k > kx[s + 1])
                ++s;
            const float t = float(k - kx[s]) / float(kx[s + 1] - kx[s]);
            const float v = ky[s] + t * (ky[s + 1] - ky[s]);
            if (k < 64)
                a[k] = v;
            else
                a[k - 64] = v + 360;
        }
        return a;
    };
    auto store = makeStore();
    std::vector<float> a = lap(5);
    EXPECT_TRUE(store->bCheckForCombinedDotsSpot(a.data()));
    // The climb out of this valley to the next peak at 40 shrinks from 35 to 20, while the other
    // knots stay put.
    a = lap(20); // the second valley is not deep enough
    EXPECT_FALSE(store->bCheckForCombinedDotsSpot(a.data()));
    a = lap(5);
    // The curve is near 133 here, between about 144 and 122, so this one entry stands out as a
    // peak on an otherwise accepted lap.
    a[48] = 300; // a third peak
    EXPECT_FALSE(store->bCheckForCombinedDotsSpot(a.data()));
}

TEST(CContours_MarkShapesTest, InternalSpotBySide) {
    auto store = makeStore();
    SpotFactory f(*store, 0);
    const int outer = f.rect(10, 10, 40, 40), hole = f.rect(20, 20, 24, 24), apart = f.rect(50, 10, 54, 14);
    EXPECT_TRUE(store->bIsItInternalSpot(0, outer, 0, hole));
    EXPECT_FALSE(store->bIsItInternalSpot(0, outer, 0, apart));
    EXPECT_FALSE(store->bIsItInternalSpot(0, outer, 7, hole)); // no such buffer
    // Only three spots were added, so an index past the count must give false, as the bad buffer
    // number does.
    EXPECT_FALSE(store->bIsItInternalSpot(0, outer, 0, 999));
}
