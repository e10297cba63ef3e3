// Min/max points of a path: extrema of one coordinate array, the wiggle and straight-piece filters, the
// straight-run measure and the driver over a whole outline, with the store's capacity cut.
#include "CChains.h"
#include "CContours.h"

#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace spot_fixtures;

namespace {

// A chain object whose path has n points, all running in one direction.
std::unique_ptr<CChains> chainsWithPoints(int n, bool closed, float ang = 10.0f) {
    auto c = std::make_unique<CChains>(256, 256);
    int unused = 0;
    SPOT_INFO s{};
    s.PathLen = static_cast<UINT32>(n);
    c->Path2CoordsSimp(&s, 0, unused); // grows the point buffer to n points
    for (int i = 0; i < n; ++i)
        c->m_pPoints[i].ang = ang;
    c->m_nPoints = n;
    c->m_bClosedPath = closed;
    c->m_bOuterSpot = 1;
    return c;
}

MIN_MAX_INFO rec(int index, float value, int kind) {
    MIN_MAX_INFO r{};
    r.Index = index;
    r.Value = value;
    r.Kind = kind;
    return r;
}

// Counter-clockwise on the page: down the left side, right along the bottom, up, left along the top.
std::string rectangle(int w, int h) {
    return std::string(h, 'D') + std::string(w, 'R') + std::string(h, 'U') + std::string(w, 'L');
}

} // namespace

TEST(CChainsMinMaxTest, ExtremaOfOneCoordinate) {
    struct Case {
        const char* name;
        bool closed;
        std::vector<float> values;
        std::vector<std::pair<int, int>> expected; // (index, kind); kinds 1 minimum, 3 maximum
    } cases[] = {
        {"single-point minimum", false, {9, 8, 7, 6, 5, 6, 7, 8, 9, 10, 11, 12}, {{4, 1}}},
        {"single-point maximum", false, {1, 2, 3, 4, 5, 4, 3, 2, 1, 0, -1}, {{4, 3}}},
        {"flat bottom of three: the last", false, {9, 8, 7, 5, 5, 5, 7, 8, 9, 10}, {{5, 1}}},
        {"flat bottom of four: the third", false, {9, 8, 7, 5, 5, 5, 5, 7, 8, 9, 10}, {{5, 1}}},
        {"closed: minimum at the first point", true, {1, 2, 3, 4, 5, 6, 5, 4, 3, 2}, {{0, 1}, {5, 3}}},
        {"closed: maximum across the path end", true, {4, 3, 2, 1, 2, 3, 4, 5, 6, 7}, {{9, 3}, {3, 1}}},
        {"open: the end points are no extrema", false, {1, 2, 3, 4, 5, 6, 7, 8}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.values.size());
        auto chains = chainsWithPoints(n, c.closed);
        std::vector<float> values = c.values, other(n, 0.0f);
        std::vector<MIN_MAX_INFO> out(std::max(n, 16) + 8);
        const int count =
            chains->MarkMinMax4Vect(values.data(), other.data(), out.data(), n / 2, 1, 3, 0, 4, 0);
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(out[i].Index, c.expected[i].first);
            EXPECT_EQ(out[i].Kind, c.expected[i].second);
            EXPECT_EQ(out[i].Value, values[out[i].Index]);
            EXPECT_EQ(out[i].DirCode, out[i].Kind == 1 ? 0 : 4);
            EXPECT_EQ(out[i].DirAngle, out[i].DirCode * 45.0f);
        }
    }
}

TEST(CChainsMinMaxTest, MergingRunsOfRecords) {
    struct Case {
        const char* name;
        std::vector<MIN_MAX_INFO> recs;
        int at, m;
        std::vector<int> keptIndices;
        int atAfter;
    } cases[] = {
        {"pair 0.1 apart, 2 points apart: both go",
         {rec(0, 1, 1), rec(5, 1.1f, 3), rec(7, 1.2f, 1)},
         1,
         1,
         {0},
         0},
        {"pair 0.3 apart stays", {rec(0, 1, 1), rec(5, 1.3f, 3), rec(7, 2, 1)}, 0, 1, {0, 5, 7}, 1},
        {"pair 3 points apart stays", {rec(2, 1, 1), rec(5, 1.1f, 3)}, 0, 1, {2, 5}, 1},
        {"run of three: the middle one",
         {rec(1, 1, 1), rec(4, 1.2f, 3), rec(8, 1.1f, 1), rec(20, 9, 3)},
         0,
         2,
         {4, 20},
         0},
        {"run of four (odd m): both ends stay",
         {rec(1, 1, 1), rec(4, 1.2f, 3), rec(8, 1.1f, 1), rec(12, 1, 3)},
         0,
         3,
         {1, 12},
         0},
        {"run of five (even m): the middle one",
         {rec(1, 1, 1), rec(4, 1.2f, 3), rec(8, 1.1f, 1), rec(12, 1, 3), rec(15, 1, 1)},
         0,
         4,
         {8},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chains = chainsWithPoints(32, false);
        std::vector<MIN_MAX_INFO> recs = c.recs;
        int count = static_cast<int>(recs.size());
        int at = c.at;
        chains->MergeMinMaxPoints(recs.data(), count, at, c.m, true);
        ASSERT_EQ(count, static_cast<int>(c.keptIndices.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(recs[i].Index, c.keptIndices[i]);
        EXPECT_EQ(at, c.atAfter);
    }
}

TEST(CChainsMinMaxTest, WiggleFilterRemovesASmallWiggle) {
    auto chains = chainsWithPoints(64, false);
    std::vector<MIN_MAX_INFO> recs = {rec(2, 0, 1),     rec(10, 10, 3), rec(20, 5, 1),
                                      rec(21, 5.1f, 3), rec(30, 0, 1),  rec(40, 10, 3)};
    int count = static_cast<int>(recs.size());
    EXPECT_EQ(chains->FilterNoisyMinMaxPoints(recs.data(), count, 0.5f, nullptr), 0);
    ASSERT_EQ(count, 4);
    const int expected[] = {2, 10, 30, 40};
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(recs[i].Index, expected[i]);
}

TEST(CChainsMinMaxTest, OfTwoOverlappingStraightPiecesTheLongerIsDropped) {
    // Nine extrema: 0..3 lie on y = 0, 3..8 on a line rising by 0.09 from extremum 3; no piece across
    // the bend fits within the tolerance. The piece over 3..8 (six extrema) overlaps the one over 0..3
    // (four) and is dropped, so only 1 and 2 are merged away (keeping 3..8 would remove 4 to 7).
    auto chains = chainsWithPoints(30, false);
    std::vector<float> values(30, 0.0f), other(30, 0.0f);
    std::vector<MIN_MAX_INFO> recs;
    for (int k = 0; k < 9; ++k) {
        const float a = 10.0f * k, b = k <= 3 ? 0.0f : 0.09f * (a - 30.0f);
        recs.push_back(rec(3 * k, a, k % 2 ? 3 : 1));
        values[3 * k] = a;
        other[3 * k] = b;
    }
    int count = 9;
    EXPECT_EQ(chains->FilterNoisyMinMaxPointsByLins(recs.data(), count, 0.2f, values.data(), other.data()),
              0);
    ASSERT_EQ(count, 7);
    const int expected[] = {0, 9, 12, 15, 18, 21, 24};
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(recs[i].Index, expected[i]);

    // The overlap test itself: an end of b inside the closed range of a.
    STRATE_LINE p{}, q{};
    p.From = 0, p.To = 3, q.From = 3, q.To = 7;
    EXPECT_TRUE(chains->bLinesContained(&p, &q));
    q.From = 4;
    EXPECT_FALSE(chains->bLinesContained(&p, &q));
}

TEST(CChainsMinMaxTest, PiecesOfScatteredDirectionsAreNotStraight) {
    auto chains = chainsWithPoints(20, false);
    EXPECT_TRUE(chains->bLinarLine(0, 10));
    EXPECT_FALSE(chains->bLinarLine(0, 2)); // fewer than 4 points
    for (int i = 0; i < 20; i += 2)
        chains->m_pPoints[i].ang = 80.0f;
    EXPECT_FALSE(chains->bLinarLine(0, 10));
}

TEST(CChainsMinMaxTest, PieceAlongPlusXIsStraightWhetherItRisesOrFalls) {
    // Directions of a jagged edge along +x straddle 0/360: a rising edge alternates 358 and 5, a falling
    // one 355 and 2. Both are straight pieces, as is the same edge turned by 90 degrees.
    struct Case {
        const char* name;
        float a, b;
    };
    const Case cases[] = {{"rising", 358.0f, 5.0f}, {"falling", 355.0f, 2.0f}, {"upward", 88.0f, 95.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chains = chainsWithPoints(20, false);
        for (int i = 0; i < 20; ++i)
            chains->m_pPoints[i].ang = (i % 2) ? c.b : c.a;
        EXPECT_TRUE(chains->bLinarLine(0, 10));
        EXPECT_TRUE(chains->bLinarLine(15, 4)); // cyclic range
    }
}

TEST(CChainsMinMaxTest, StraightRunThroughTheCornerAndItsMiddle) {
    // Points on y = 5 from x = 0 to 39, then rising steeply: the run within 2.1 pixels of the horizontal
    // line through the arms' mean point ends where the path leaves it.
    auto chains = chainsWithPoints(100, false);
    for (int i = 0; i < 100; ++i) {
        chains->m_pPoints[i].x = i < 40 ? static_cast<float>(i) : 39.0f;
        chains->m_pPoints[i].y = i < 40 ? 5.0f : 5.0f - static_cast<float>(i - 39);
    }
    chains->m_nArmCorner = 10;
    chains->m_nArmLFrom = 0;
    chains->m_nArmRTo = 99;
    chains->m_fArmCx = 20.0f;
    chains->m_fArmCy = 5.0f;
    int mid = -1;
    // Runs back to the arm's start (0) and forward to the first point 3 pixels above the line (42).
    EXPECT_EQ(chains->CalcLiearLineLen(0.0f, mid), 43);
    EXPECT_EQ(mid, 21);
}

TEST(CChainsMinMaxTest, RectangleOutlineGivesItsSideMiddlesAndCorners) {
    auto store = makeStore();
    const int spot = addRawSpot(*store, 0, 10, 10, codes(rectangle(100, 60)));
    SPOT_INFO& s = store->pSpots[0][spot];
    s.Flags = SF_TRACED | SF_CLOSED;
    s.Level = 1;
    CChains chains(300, 300);
    chains.m_pContours = store.get();
    chains.m_nBuf = 0;
    chains.m_bClosedPath = 1;
    int n = 0;
    chains.Path2Coords(store->pSpots[0], spot, n);
    chains.m_nPoints = n;
    chains.m_nSpot = spot;
    chains.Set_VectorLength(n);
    chains.SmoothXYCoordinates(n);
    chains.CalcPathSlopsK4_N3_Sm(store->pSpots[0], spot, n);
    chains.NormalizeDirFunc(n, true);
    float turning = 0;
    chains.CalcPathSlopsGradients(turning, n);
    ASSERT_GT(turning, 0.0f);
    chains.m_bOuterSpot = 1;

    PATH_MINMAX* out = store->MinMaxPoints(0);
    int count = 0;
    const int found = chains.FindMinMaxPointsByCoords(store->pSpots[0], out, count, 45.0f);
    ASSERT_EQ(found, 8);
    ASSERT_EQ(count, 8);
    struct Expect {
        int kind;
        float x, y;
    };
    // In path order from the top-left corner: left side, bottom-left, bottom, bottom-right, right side,
    // top-right, top side; the top-left corner comes first.
    const Expect expected[8] = {{6, 10, 10},  {1, 10, 40},  {5, 10, 70},  {4, 60, 70},
                                {8, 110, 70}, {3, 110, 40}, {7, 110, 10}, {2, 60, 10}};
    int marks = 0;
    for (int i = 0; i < n; ++i)
        marks += chains.m_pPoints[i].mmMark == 9;
    EXPECT_EQ(marks, 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const PATH_MINMAX& r = out[i];
        const int kind = (r.Flags >> 4) & 7;
        EXPECT_EQ(kind, expected[i].kind & 7);
        EXPECT_NEAR(r.X, expected[i].x, 1.6f);
        EXPECT_NEAR(r.Y, expected[i].y, 1.6f);
        EXPECT_EQ(r.Spot, spot);
        const bool isMin =
            expected[i].kind == 1 || expected[i].kind == 2 || expected[i].kind == 5 || expected[i].kind == 6;
        EXPECT_EQ(r.Flags & 1, isMin ? 1 : 0);
        if (i > 0) {
            EXPECT_GT(r.Index, out[i - 1].Index);
        }
        EXPECT_EQ(chains.m_pPoints[r.Index].mmMark, 9);
        EXPECT_EQ(r.Reserved[0] | r.Reserved[1] | r.Reserved[2], 0);
    }
    // The side middles lie between two corners on a straight edge; the arms run from corner to corner.
    EXPECT_NEAR(out[1].LenIn, out[1].LenOut, 3);
    EXPECT_NEAR(out[1].LenIn + out[1].LenOut, 60, 4);
}

TEST(CChainsMinMaxTest, RecordsAreCutAtTheCornerCapacity) {
    // Buffer 3 holds a quarter of the corner records; every record written lies inside its array.
    auto store = makeStore();
    const int buf = 3;
    const int cap = store->cornerCap[buf];
    ASSERT_EQ(cap, 12500);
    const int spot = addRawSpot(*store, buf, 10, 10, codes(rectangle(40, 30)));
    store->pSpots[buf][spot].Flags = SF_TRACED | SF_CLOSED;
    store->pSpots[buf][spot].Level = 1;
    CChains chains(300, 300);
    chains.m_pContours = store.get();
    chains.m_nBuf = buf;
    chains.m_bClosedPath = 1;
    chains.m_bOuterSpot = 1;
    int n = 0;
    chains.Path2Coords(store->pSpots[buf], spot, n);
    chains.m_nPoints = n;
    chains.Set_VectorLength(n);
    chains.SmoothXYCoordinates(n);
    chains.CalcPathSlopsK4_N3_Sm(store->pSpots[buf], spot, n);
    chains.NormalizeDirFunc(n, true);
    float turning = 0;
    chains.CalcPathSlopsGradients(turning, n);

    struct Case {
        int countBefore;
        int found;
    } cases[] = {{0, 8}, {cap - 8, 8}, {cap - 3, 3}, {cap, 0}, {cap + 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countBefore);
        int count = c.countBefore;
        const int found =
            chains.FindMinMaxPointsByCoords(store->pSpots[buf], store->MinMaxPoints(buf), count, 45.0f);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(count, c.countBefore + c.found);
    }
}

TEST(CChainsMinMaxTest, ConvexOrConcaveByTheArmDirections) {
    auto chains = chainsWithPoints(16, true);
    struct Case {
        bool outer;
        float angIn, angOut;
        int lenIn, lenOut;
        int result;
    } cases[] = {
        // t = angOut - (angIn + 180); arms of 10 points give a tolerance of 13.2 degrees.
        {true, 90, 240, 10, 10, 2},  // t = -30
        {true, 90, 300, 10, 10, 1},  // t = +30
        {false, 90, 240, 10, 10, 1}, // the sense flips on an inner contour
        {true, 90, 280, 10, 10, 0},  // t = +10, within the tolerance
        {true, 90, 250, 10, 10, 2},  // t = -20
        {true, 90, 250, 2, 10, 0},   // a short arm widens the tolerance to 22.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angOut);
        chains->m_bOuterSpot = c.outer;
        EXPECT_EQ(chains->bFindInOut2bit(c.angIn, c.lenIn, c.angOut, c.lenOut), c.result);
    }
}
