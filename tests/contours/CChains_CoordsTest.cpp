// Path coordinates: single spots and edge chains unrolled into the point buffer, the enclosed area of a
// closed result, the marks on the spots taken, invalid codes, buffer growth and the band extent.
#include "CChains.h"

#include "CContours.h"
#include "contours/ChainFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace chain_fixtures;

namespace {

constexpr int kBuf = 0;

// Coordinates are cut to int, which is exact for the whole-pixel positions used here. n must not
// exceed the records in the buffer.
Points bufferPoints(CChains& c, int n) {
    Points pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(static_cast<int>(c.m_pPoints[i].x), static_cast<int>(c.m_pPoints[i].y));
    return pts;
}

} // namespace

// Area here is that of the polygon through the pixel centres, not a pixel count: x and y from 10
// to 14 give 4 * 4 = 16, although the square covers 25 pixels. Both directions must give the same
// positive value.
TEST(CChainsCoordsTest, ClosedSpotGivesItsPointsAndEnclosedArea) {
    struct Case {
        const char* name;
        Points outline;
        int area;
    };
    const std::vector<Case> cases = {
        {"4 x 4 square, counter-clockwise", rectangle(10, 10, 14, 14, true), 16},
        {"4 x 4 square, clockwise", rectangle(10, 10, 14, 14, false), 16},
        {"20 x 7 rectangle", rectangle(30, 40, 50, 47, true), 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_unique<CContours>();
        const int idx = addSpot(*store, kBuf, c.outline, true);
        SPOT_INFO& s = store->pSpots[kBuf][idx];
        s.Flags = SF_CLOSED;
        // A stale link is planted so that the check for -1 below proves it was cleared.
        s.EndLink = 3;
        CChains chains(100, 100);
        int n = 0;
        chains.Path2Coords(store->pSpots[kBuf], idx, n);
        // A closed spot has as many codes as outline points, since the last code leads back to the
        // start. The 4 x 4 square gives 16.
        EXPECT_EQ(n, static_cast<int>(c.outline.size()));
        EXPECT_EQ(bufferPoints(chains, n), c.outline);
        // The point after the last code, the start again, lies just beyond n.
        EXPECT_EQ(chains.m_pPoints[n].x, c.outline[0].first);
        EXPECT_EQ(s.Area, c.area);
        EXPECT_EQ(s.EndLink, -1);
        EXPECT_EQ(s.StartLink, -1);
        EXPECT_EQ(s.Flags & (SF_POINTLIST | SF_POINTSEL), 0u);
    }
}

TEST(CChainsCoordsTest, EightConnectedCircleAreaIsNearTheDiscArea) {
    auto store = std::make_unique<CContours>();
    const Points ring = circle(100, 100, 60);
    const int idx = addSpot(*store, kBuf, ring, true);
    store->pSpots[kBuf][idx].Flags = SF_CLOSED;
    CChains chains(200, 200);
    int n = 0;
    chains.Path2Coords(store->pSpots[kBuf], idx, n);
    EXPECT_EQ(n, static_cast<int>(ring.size()));
    EXPECT_GE(chains.m_nPointCap, n); // grown past its first 128 records
    EXPECT_EQ(bufferPoints(chains, n), ring);
    // A pixel ring only approximates the circle, so the area may differ from about 11310 by 3
    // percent, roughly 339.
    EXPECT_NEAR(store->pSpots[kBuf][idx].Area, M_PI * 60 * 60, 0.03 * M_PI * 60 * 60);
}

TEST(CChainsCoordsTest, OpenSpotGetsItsBoxArea) {
    auto store = std::make_unique<CContours>();
    const int idx = addSpot(*store, kBuf, join(line(10, 10, 30, 10), line(30, 10, 30, 25)));
    CChains chains(100, 100);
    int n = 0;
    chains.Path2Coords(store->pSpots[kBuf], idx, n);
    // 20 steps right and 15 down make 35 codes; the end point is not counted in n.
    EXPECT_EQ(n, 35);
    // The two strokes enclose nothing, so the value comes from the extent of the box, 30 - 10 by
    // 25 - 10, and not from its 21 x 16 pixels.
    EXPECT_EQ(store->pSpots[kBuf][idx].Area, 20 * 15);
}

// The table varies the two modes and the open-chain flag, which affect the selection mark alone.
// Points, area, links and the list marks must come out the same in each row.
TEST(CChainsCoordsTest, EdgeChainUnrollsEverySpotAndMarksThem) {
    struct Case {
        const char* name;
        int selectMode, cornerMode;
        DWORD headFlags;
        bool selected;
    };
    const std::vector<Case> cases = {
        {"selection mode", 1, 0, 0, true},
        {"corner mode, closed chain", 0, 1, 0, true},
        {"corner mode, open chain", 0, 1, SF_OPENCHAIN, false},
        {"neither", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_unique<CContours>();
        // A 10 x 10 square in two halves: down and right, then up and left.
        const Points first = join(line(10, 10, 10, 20), line(10, 20, 20, 20));
        const Points second = join(line(20, 20, 20, 10), line(20, 10, 10, 10));
        const int a = addSpot(*store, kBuf, first);
        const int b = addSpot(*store, kBuf, second);
        SPOT_INFO* spots = store->pSpots[kBuf];
        // The Level of the head bounds the walk, so the link from b back to a does not make it go
        // round again.
        spots[a].Level = spots[b].Level = 2;
        spots[a].EndLink = static_cast<INT16>(b);
        spots[b].EndLink = static_cast<INT16>(a); // a closed chain links back to its head
        spots[a].Flags = spots[b].Flags = SF_CLOSED | c.headFlags;
        CChains chains(100, 100);
        chains.m_nSelectMode = c.selectMode;
        chains.m_bCornerMode = c.cornerMode;
        int n = 0;
        chains.Path2Coords(spots, a, n);
        // Each half has 20 codes and adds its start, so a chain counts 21 per spot, where a spot
        // on its own counts just its codes.
        EXPECT_EQ(n, 21 + 21);
        Points both = first; // each spot's start is written, so the shared corner comes twice
        both.insert(both.end(), second.begin(), second.end());
        EXPECT_EQ(bufferPoints(chains, n), both);
        EXPECT_TRUE(spots[a].Flags & SF_POINTLIST);
        EXPECT_TRUE(spots[b].Flags & SF_POINTLIST);
        // The selection mark goes on the head alone, while the list mark goes on both spots.
        EXPECT_EQ((spots[a].Flags & SF_POINTSEL) != 0, c.selected);
        EXPECT_FALSE(spots[b].Flags & SF_POINTSEL);
        // The total is stored on the head. The enclosed area and the box are both 10 x 10 here, so
        // this value does not tell the two apart.
        EXPECT_EQ(spots[a].Area, 100);
        EXPECT_EQ(spots[a].EndLink, b); // chains keep their links
    }
}

// The spots hold 11, 10 and 10 points. Level 5 asks for more spots than are linked, so the walk
// ends at c with 31 points; Levels 2 and 1 end it earlier, at 21 and 11.
TEST(CChainsCoordsTest, ChainWalkStopsAtAMissingLinkAndAtItsLevel) {
    auto store = std::make_unique<CContours>();
    const int a = addSpot(*store, kBuf, line(10, 10, 20, 10));
    const int b = addSpot(*store, kBuf, line(21, 10, 30, 10));
    const int c = addSpot(*store, kBuf, line(31, 10, 40, 10));
    SPOT_INFO* spots = store->pSpots[kBuf];
    spots[a].EndLink = static_cast<INT16>(b);
    spots[b].EndLink = static_cast<INT16>(c);
    CChains chains(100, 100);
    struct Case {
        int level, n;
    };
    for (const Case& k : std::vector<Case>{{5, 11 + 10 + 10}, {2, 11 + 10}, {1, 11}}) {
        SCOPED_TRACE(k.level);
        spots[a].Level = static_cast<UINT16>(k.level);
        int n = 0;
        chains.Path2Coords(spots, a, n);
        EXPECT_EQ(n, k.n);
        n = 0;
        // Path2Coords marks the spots it takes, c among them at Level 5, so the flag is cleared to
        // let the check below judge the second call alone.
        spots[c].Flags = 0;
        chains.Path2Coords4AllSpots(spots, a, n);
        EXPECT_EQ(n, k.n);
        EXPECT_FALSE(spots[c].Flags & SF_POINTLIST); // no marks from the table-line variant
    }
    spots[a].Level = 0;
    // The nonzero start value shows that n is reset when Level 0 leaves no spot to unroll.
    int n = 5;
    chains.Path2Coords4AllSpots(spots, a, n);
    EXPECT_EQ(n, 0);
}

TEST(CChainsCoordsTest, InvalidCodesWriteNoPointAndAreTraced) {
    TraceCapture trace;
    auto store = std::make_unique<CContours>();
    const int idx = addSpot(*store, kBuf, line(10, 10, 20, 10));
    SPOT_INFO& s = store->pSpots[kBuf][idx];
    // Ten codes step from x = 10 to x = 20; positions 3 and 6 are spoiled, which leaves eight
    // valid steps.
    s.pPath[3] = kCodeSaddle1;
    s.pPath[6] = 0; // counted, not traced
    CChains chains(100, 100);
    int n = 0;
    chains.Path2Coords(store->pSpots[kBuf], idx, n);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(chains.m_pPoints[4].x, 14.0f); // the step after the bad byte follows on directly
    EXPECT_TRUE(trace.contains("BadContour: Buf:0  Spt:   0, pos:  3( 10) "));
    // The trace shows the bad byte between its two neighbours, here ordinary right steps with code
    // 82.
    EXPECT_TRUE(trace.contains(":82 85 82\n"));
    EXPECT_EQ(trace.text().find("pos:  6"), std::string::npos);

    trace.clear();
    // Path2Coords4AllSpots takes as many spots as Level says, so at Level 0 it would write no
    // points.
    s.Level = 1;
    chains.Path2Coords4AllSpots(store->pSpots[kBuf], idx, n);
    // The line has 11 points with its start; each bad byte costs one, so 9 remain.
    EXPECT_EQ(n, 11 - 2);
    EXPECT_TRUE(trace.contains("BadContour: 0, pos: 3  V=85\n"));

    // The simple variant repeats the point for a bad byte and always gives PathLen.
    chains.Path2CoordsSimp(store->pSpots[kBuf], idx, n);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(chains.m_pPoints[4].x, chains.m_pPoints[3].x);
    // Bad bytes do not move the position, so eight valid steps from 10 end at 18. This end point
    // has index 10, just past n.
    EXPECT_EQ(chains.m_pPoints[10].x, 18.0f);
}

// The count meets the capacity exactly, which leaves no record beyond n for the returning start
// point. The area must still be 50 * 50, and the condition is reported in the trace.
TEST(CChainsCoordsTest, ClosedSpotFillingTheBufferExactlyIsTraced) {
    TraceCapture trace;
    auto store = std::make_unique<CContours>();
    const int idx = addSpot(*store, kBuf, rectangle(10, 10, 60, 60, true), true); // 200 codes
    store->pSpots[kBuf][idx].Flags = SF_CLOSED;
    CChains chains(100, 100);
    int n = 0;
    chains.Path2Coords(store->pSpots[kBuf], idx, n);
    EXPECT_EQ(chains.m_nPointCap, 200);
    EXPECT_EQ(n, 200);
    EXPECT_EQ(store->pSpots[kBuf][idx].Area, 2500);
    EXPECT_TRUE(trace.contains("Bad Spot = 0\n"));
}

TEST(CChainsCoordsTest, BandExtentWidensOnlyByPointsInTheBand) {
    CChains chains(100, 100);
    // The path rises to (40, 40) and falls again, 61 points in all with the peak taken once.
    loadPoints(chains, join(line(10, 10, 40, 40), line(40, 40, 70, 10)));
    struct Case {
        int yFrom, yTo, minX, maxX;
    };
    // Both limits belong to the band: y = 10 alone finds the two ends, x = 10 and 70. From y = 35
    // up, the points run from x = 35 to 45. A band without points leaves the start values as they
    // were.
    for (const Case& c : std::vector<Case>{{35, 45, 35, 45}, {10, 10, 10, 70}, {50, 60, 1000, -1000}}) {
        SCOPED_TRACE(testing::Message() << c.yFrom << ".." << c.yTo);
        int minX = 1000, maxX = -1000;
        chains.SetSpotBoundRect(minX, c.yFrom, maxX, c.yTo, 61);
        EXPECT_EQ(minX, c.minX);
        EXPECT_EQ(maxX, c.maxX);
    }
    // n beyond the buffer reads no further than its room.
    int minX = 1000, maxX = -1000;
    chains.SetSpotBoundRect(minX, 0, maxX, 100, 1 << 30);
    // Records after the 61 loaded points may be read as well, so minX is bounded from above
    // instead of compared exactly.
    EXPECT_LE(minX, 10);
}

TEST(CChainsCoordsTest, CheckPathCoordsTracesTheCodesAroundAPosition) {
    TraceCapture trace;
    auto store = std::make_unique<CContours>();
    const int idx = addSpot(*store, kBuf, join(line(10, 10, 12, 10), line(12, 10, 12, 12)));
    CChains chains(100, 100);
    chains.CheckPathCoords("probe", &store->pSpots[kBuf][idx], 2);
    EXPECT_TRUE(trace.contains("Checking Spot - probe    "));
    // The codes are 82 82 84 84; position 2 is printed between its neighbours at 1 and 3.
    EXPECT_TRUE(trace.contains(":82 84 84\n"));
    trace.clear();
    chains.CheckPathCoords("start", &store->pSpots[kBuf][idx], 0); // nothing before the first code
    EXPECT_TRUE(trace.contains(": 0 82 82\n"));
}
