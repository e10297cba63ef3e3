// The chain geometry object: its end grid (sizes, repeats, full cells, tall images), the line-walk step
// table, joining two spots by a straight line and by direction following, the chain scans over rings
// and cut rings, chain orientation, the spot label image and the two clear-line tests.
#include "CChains.h"

#include "CContours.h"
#include "contours/ChainFixtures.h"
#include "contours/TraceCapture.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace chain_fixtures;

namespace {

constexpr int kBuf = 0;

std::vector<UINT32> cellEntries(const CChains& c, int x, int y) {
    const UINT32* cell = c.m_pGridRows[y >> 4][x >> 4];
    if (!cell)
        return {};
    return std::vector<UINT32>(cell + 1, cell + 1 + cell[0]);
}

bool kingMovesOnly(const SPOT_INFO& s) {
    for (UINT32 i = 0; i < s.PathLen; ++i)
        if (s.pPath[i] < kCodeLeft || s.pPath[i] > kCodeDownRight || s.pPath[i] == kCodeSaddle1 ||
            s.pPath[i] == kCodeSaddle2)
            return false;
    return true;
}

UINT32 labelAt(CImage& img, int x, int y) {
    UINT32 v;
    std::memcpy(&v, img.GetPtrXY(x, y), sizeof v);
    return v;
}

// An 8-bit edge map (rows bottom-up) with the given set pixels, and a chain object reading it.
struct EdgeMap {
    CImage img;
    explicit EdgeMap(int w, int h) : img(w, h, 8) {}
    void set(int x, int y) { *img.GetPtrXY(x, y) = 255; }
    void attach(CChains& c) {
        c.m_nImgStride = img.GetSpan();
        c.m_nImgWidth = img.GetWidth();
        c.m_nImgHeight = img.GetHeight();
    }
};

} // namespace

TEST(CChainsTest, ConstructionSizesTheGridInSixteenPixelCells) {
    struct Case {
        int w, h, cols, rows;
    };
    for (const Case& c :
         std::vector<Case>{{100, 50, 7, 4}, {16, 16, 1, 1}, {17, 33, 2, 3}, {1011, 638, 64, 40}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        CChains chains(c.w, c.h);
        EXPECT_EQ(chains.m_nGridCols, c.cols);
        EXPECT_EQ(chains.m_nGridRows, c.rows);
        EXPECT_EQ(chains.m_nWidth, c.w);
        EXPECT_EQ(chains.m_nHeight, c.h);
        EXPECT_EQ(chains.m_nPointCap, 128);
        ASSERT_NE(chains.GetChainsParRef(), nullptr);
        EXPECT_EQ(chains.m_nSelectMode, 1);
        EXPECT_EQ(chains.m_bCornerMode, 0);
        EXPECT_EQ(chains.m_nMinLineLen, 25);
        EXPECT_EQ(chains.m_nLineAngTol, 20);
        EXPECT_EQ(chains.m_fMinChainGrad, 0.0f);
        // The last row and column of cells are partial and still usable.
        chains.Add_gChain(1, c.w - 1, c.h - 1, 0);
        EXPECT_EQ(chains.m_nGridEntries, 1u);
    }
    EXPECT_EQ(g_VectNormalize[0], 0);
    EXPECT_EQ(g_VectNormalize[1], 21845);
    EXPECT_EQ(g_VectNormalize[4], 10922);
    EXPECT_EQ(g_VectNormalize[2000], 488);
}

TEST(CChainsTest, AddGChainStoresAnIdOnceInARowWithItsTag) {
    CChains chains(64, 64);
    chains.Add_gChain(5, 3, 3, CChains::kStartEndTag);
    chains.Add_gChain(5, 7, 9, CChains::kOtherEndTag); // same cell, same id: not again
    chains.Add_gChain(6, 1, 1, CChains::kStartEndTag);
    chains.Add_gChain(5, 2, 2, CChains::kOtherEndTag); // another id in between: stored again
    EXPECT_EQ(cellEntries(chains, 0, 0),
              (std::vector<UINT32>{5 + 0x10000000u, 6 + 0x10000000u, 5 + 0x20000000u}));
    EXPECT_EQ(chains.m_nGridEntries, 3u);
    EXPECT_EQ(chains.m_nGridCells, 1u);
    chains.Add_gChain(9, 40, 20, 0);
    EXPECT_EQ(chains.m_nGridCells, 2u);
    // Outside the grid: ignored.
    chains.Add_gChain(7, -1, 5, 0);
    chains.Add_gChain(7, 5, 64, 0);
    EXPECT_EQ(chains.m_nGridEntries, 4u);
    chains.InitChains(64, 64);
    EXPECT_EQ(chains.m_nGridEntries, 0u);
    EXPECT_EQ(chains.m_nGridCells, 0u);
    EXPECT_TRUE(cellEntries(chains, 0, 0).empty());
}

TEST(CChainsTest, AFullCellAndATallImageRefuseEntriesWithATrace) {
    TraceCapture trace;
    CChains chains(32, 32);
    for (int id = 0; id < 300; ++id)
        chains.Add_gChain(id, 4, 4, 0);
    EXPECT_EQ(cellEntries(chains, 4, 4).size(), 256u);
    EXPECT_EQ(chains.m_nGridEntries, 256u);
    EXPECT_TRUE(trace.contains("Add_gChain: cell (0, 0) holds 256 ends"));

    trace.clear();
    CChains tall(40, 20000); // 1,250 rows of cells; the row table has 800
    EXPECT_EQ(tall.m_nGridRows, CChains::kMaxGridRows);
    EXPECT_TRUE(trace.contains("InitChains"));
    tall.Add_gChain(1, 10, 800 * 16 - 1, 0);
    tall.Add_gChain(2, 10, 800 * 16, 0);
    tall.Add_gChain(3, 10, 19999, 0);
    EXPECT_EQ(tall.m_nGridEntries, 1u);
}

TEST(CChainsTest, ConnectSpotsExBridgesGapsUpToSquaredLength2000) {
    // The walk advances a third of a pixel per step, so most of its moves are straight ones: a gap
    // of dx x dy takes nearly dx + dy codes, and the caller's budget may end it early.
    struct Case {
        const char* name;
        int dx, dy, maxCodes;
        bool result;
        int added; // -1: the walk reaches the other start within its budget
    };
    const std::vector<Case> cases = {
        {"ends one pixel apart", 1, 1, 40, true, 0},
        {"30 x 33 (1989)", 30, 33, 100, true, -1},
        {"30 x 33 on the pipeline's budget", 30, 33, 40, true, 40},
        {"40 x 21 (2041)", 40, 21, 100, false, 0},
        {"44 x -8 (2000)", 44, -8, 100, true, -1},
        {"a straight gap", 20, 0, 40, true, 19},
        {"no budget", 20, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_unique<CContours>();
        const int a = addSpot(*store, kBuf, line(10, 60, 30, 60), false, 120);
        const int b = addSpot(*store, kBuf, line(30 + c.dx, 60 + c.dy, 30 + c.dx + 10, 60 + c.dy));
        CChains chains(200, 200);
        SPOT_INFO& sa = store->pSpots[kBuf][a];
        const UINT32 before = sa.PathLen;
        EXPECT_EQ(chains.ConnectSpotsEx(store.get(), a, b, kBuf, c.maxCodes), c.result);
        const Points pts = replay(sa);
        EXPECT_TRUE(kingMovesOnly(sa));
        if (c.added < 0) {
            EXPECT_LT(std::abs(pts.back().first - (30 + c.dx)), 2);
            EXPECT_LT(std::abs(pts.back().second - (60 + c.dy)), 2);
            EXPECT_LE(static_cast<int>(sa.PathLen - before), c.maxCodes);
            EXPECT_GE(static_cast<int>(sa.PathLen - before), std::max(std::abs(c.dx), std::abs(c.dy)) - 1);
        } else {
            EXPECT_EQ(sa.PathLen, before + c.added);
        }
    }
}

TEST(CChainsTest, ConnectSpotsExStaysInsideTheHeap) {
    auto store = std::make_unique<CContours>();
    const int a = addSpot(*store, 3, line(10, 10, 20, 10), false, 0);
    const int b = addSpot(*store, 3, line(40, 10, 50, 10));
    SPOT_INFO& sa = store->pSpots[3][a];
    // Move a's codes to the last bytes of the heap: only 3 bytes of room follow them.
    BYTE* end = store->pHeap[3] + store->heapSize[3];
    std::memmove(end - sa.PathLen - 3, sa.pPath, sa.PathLen);
    sa.pPath = end - sa.PathLen - 3;
    CChains chains(100, 100);
    EXPECT_TRUE(chains.ConnectSpotsEx(store.get(), a, b, 3, 40));
    EXPECT_EQ(sa.PathLen, 13u);
}

TEST(CChainsTest, ConnectSpotsFollowsTheDirectionTowardsTheOtherStart) {
    struct Case {
        int qx, qy;
    };
    for (const Case& c : std::vector<Case>{{30, 14}, {20, 30}, {5, 2}, {21, 11}, {100, 100}}) {
        SCOPED_TRACE(testing::Message() << "to " << c.qx << "," << c.qy);
        auto store = std::make_unique<CContours>();
        const int a = addSpot(*store, kBuf, line(10, 10, 20, 10));
        const int b = addSpot(*store, kBuf, line(c.qx, c.qy, c.qx + 5, c.qy));
        CChains chains(200, 200);
        SPOT_INFO& sa = store->pSpots[kBuf][a];
        const UINT32 before = sa.PathLen;
        chains.ConnectSpots(store.get(), a, b, kBuf);
        const Points pts = replay(sa);
        const int gap = std::max(std::abs(c.qx - 20), std::abs(c.qy - 10));
        if (gap <= 1) {
            EXPECT_EQ(sa.PathLen, before);
        } else if (gap <= 51) {
            // A king's walk needs gap - 1 moves to come within one pixel.
            EXPECT_EQ(static_cast<int>(sa.PathLen - before), gap - 1);
            EXPECT_LE(std::abs(pts.back().first - c.qx), 1);
            EXPECT_LE(std::abs(pts.back().second - c.qy), 1);
        } else {
            EXPECT_EQ(sa.PathLen, before + 50);
        }
    }
}

TEST(CChainsTest, SpotReversalGoesThroughTheStore) {
    auto store = std::make_unique<CContours>();
    const int a = addSpot(*store, kBuf, join(line(10, 10, 20, 10), line(20, 10, 20, 15)));
    SPOT_INFO& s = store->pSpots[kBuf][a];
    s.EndLink = 4;
    s.StartLink = 7;
    const Points forward = replay(s);
    CChains chains(100, 100);
    chains.SpotRevers(kBuf, store.get(), a);
    Points back = replay(s);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, forward);
    EXPECT_EQ(s.EndLink, 7);
    EXPECT_EQ(s.StartLink, 4);
    chains.SpotRevers(kBuf, store.get(), a);
    EXPECT_EQ(replay(s), forward);
    chains.FullSpotRevers(kBuf, store.get(), a);
    EXPECT_EQ(std::make_pair(int(s.StartX), int(s.StartY)), forward.back());
    chains.SpotRevers(kBuf, nullptr, a); // no store: nothing
}

namespace {

// A triangle ring of three spots A (P0 -> P1), B and C (P2 -> P0) joined corner to corner; B runs P1 -> P2
// or, stored reversed, P2 -> P1. Links are set as the nearest-end search sets them.
struct Ring {
    std::unique_ptr<CContours> store = std::make_unique<CContours>();
    int a, b, c;
    SPOT_INFO* spots;

    Ring(bool bReversed, const Points& sideA, const Points& sideB, const Points& sideC) {
        a = addSpot(*store, kBuf, sideA);
        Points pb = sideB;
        if (bReversed)
            std::reverse(pb.begin(), pb.end());
        b = addSpot(*store, kBuf, pb);
        c = addSpot(*store, kBuf, sideC);
        spots = store->pSpots[kBuf];
        // A's end meets B (at B's start, or its end when B is reversed); B's other end meets C's start;
        // C's end meets A's start.
        link(a, true, b, !bReversed);
        link(b, !bReversed, c, true);
        link(c, true, a, true);
    }
    // Links the end (atEnd) or start of spot x with the start (toStart) or end of spot y, both ways.
    void link(int x, bool atEnd, int y, bool toStart) {
        SPOT_INFO& sx = spots[x];
        SPOT_INFO& sy = spots[y];
        (atEnd ? sx.EndLink : sx.StartLink) = static_cast<INT16>(y);
        (atEnd ? sx.EndLinkToStart : sx.StartLinkToStart) = toStart ? 1 : 0;
        (toStart ? sy.StartLink : sy.EndLink) = static_cast<INT16>(x);
        (toStart ? sy.StartLinkToStart : sy.EndLinkToStart) = atEnd ? 0 : 1;
    }
};

Points triangleA() {
    return line(10, 10, 40, 10);
}
Points triangleB() {
    return line(40, 10, 25, 35);
}
Points triangleC() {
    return line(25, 35, 10, 10);
}

} // namespace

TEST(CChainsTest, LeftScanClosesARingOfThreeSpots) {
    for (bool bReversed : {false, true}) {
        SCOPED_TRACE(bReversed ? "middle spot reversed" : "all forward");
        Ring ring(bReversed, triangleA(), triangleB(), triangleC());
        CChains chains(100, 100);
        CHAININFO scan[2 * CChains::kScanSide + 1];
        CHAININFO* list = scan + CChains::kScanSide;
        int n = 0;
        EXPECT_TRUE(chains.ChainsLeftScan(ring.spots, ring.a, list, n));
        ASSERT_EQ(n, 3);
        EXPECT_EQ(list[0].Spot, ring.a);
        EXPECT_EQ(list[0].EntryLink, -1);
        EXPECT_EQ(list[1].Spot, ring.b);
        EXPECT_EQ(list[1].Reversed, bReversed ? 1 : 0);
        EXPECT_EQ(list[1].EntryLink, ring.a);
        EXPECT_EQ(list[1].ExitLink, ring.c);
        EXPECT_EQ(list[2].Spot, ring.c);
        EXPECT_EQ(list[2].Reversed, 0);
        EXPECT_TRUE(chains.bExistSpot(list, n, ring.c));
        EXPECT_FALSE(chains.bExistSpot(list, 2, ring.c));
    }
}

TEST(CChainsTest, ACutRingIsCollectedFromBothSidesOfTheSeed) {
    Ring ring(true, triangleA(), triangleB(), triangleC());
    // Cut C's end from A's start.
    ring.spots[ring.c].EndLink = -1;
    ring.spots[ring.a].StartLink = -1;
    CChains chains(100, 100);
    CHAININFO scan[2 * CChains::kScanSide + 1];
    CHAININFO* list = scan + CChains::kScanSide;
    int nLeft = 0, nRight = 0;
    // Seeded at the reversed middle spot: forward through its end reaches A, backward reaches C.
    EXPECT_FALSE(chains.ChainsLeftScan(ring.spots, ring.b, list, nLeft));
    ASSERT_EQ(nLeft, 2);
    EXPECT_EQ(list[1].Spot, ring.a);
    EXPECT_EQ(list[1].Reversed, 1);
    chains.ChainsRightScan(ring.spots, ring.b, list, nRight, nLeft);
    ASSERT_EQ(nRight, -1);
    EXPECT_EQ(list[0].EntryLink, ring.c);
    EXPECT_EQ(list[-1].Spot, ring.c);
    EXPECT_EQ(list[-1].Reversed, 1);

    // A seed without a start link prepends nothing.
    chains.ChainsLeftScan(ring.spots, ring.a, list, nLeft);
    chains.ChainsRightScan(ring.spots, ring.a, list, nRight, nLeft);
    EXPECT_EQ(nRight, 0);
    EXPECT_EQ(list[0].EntryLink, -1);
}

TEST(CChainsTest, ScansStopAtSpotsOfAnotherKindOrWithoutABackLink) {
    struct Case {
        const char* name;
        void (*spoil)(Ring&);
        int n;
    };
    const std::vector<Case> cases = {
        {"next spot taken", [](Ring& r) { r.spots[r.b].Kind = 13; }, 1},
        {"back link to another spot", [](Ring& r) { r.spots[r.b].StartLink = r.c; }, 1},
        {"back link at the wrong end", [](Ring& r) { r.spots[r.b].StartLinkToStart = 1; }, 1},
        {"next spot linked to itself", [](Ring& r) { r.spots[r.c].EndLink = static_cast<INT16>(r.c); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ring ring(false, triangleA(), triangleB(), triangleC());
        c.spoil(ring);
        CChains chains(100, 100);
        CHAININFO scan[2 * CChains::kScanSide + 1];
        int n = 0;
        EXPECT_FALSE(chains.ChainsLeftScan(ring.spots, ring.a, scan + CChains::kScanSide, n));
        EXPECT_EQ(n, c.n);
    }
}

TEST(CChainsTest, OrientationLeadsEachSpotsEndToTheNextStart) {
    struct Case {
        const char* name;
        Points a, b, c;
        bool listReversed;
    };
    // A long middle spot outweighs the two others: they are reversed instead, and the list with them.
    const std::vector<Case> cases = {
        {"reversed spot shorter", triangleA(), triangleB(), triangleC(), false},
        {"reversed spot longer", line(10, 10, 14, 10),
         join(join(line(14, 10, 60, 10), line(60, 10, 60, 60)), line(60, 60, 12, 14)), line(12, 14, 10, 10),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ring ring(true, c.a, c.b, c.c);
        CChains chains(100, 100);
        CHAININFO scan[2 * CChains::kScanSide + 1];
        CHAININFO* list = scan + CChains::kScanSide;
        int n = 0;
        ASSERT_TRUE(chains.ChainsLeftScan(ring.spots, ring.a, list, n));
        chains.ReversSpotsIfNeeded(kBuf, ring.store.get(), ring.spots, list, n, false);
        ASSERT_EQ(n, 3);
        EXPECT_EQ(list[0].Spot, c.listReversed ? ring.c : ring.a);
        for (int k = 0; k < n; ++k) {
            const SPOT_INFO& cur = ring.spots[list[k].Spot];
            const SPOT_INFO& next = ring.spots[list[(k + 1) % n].Spot];
            const Points pc = replay(cur), pn = replay(next);
            EXPECT_EQ(pc.back(), pn.front()) << "between list entries " << k << " and " << (k + 1) % n;
            // The end fields follow the path.
            EXPECT_EQ(std::make_pair(int(cur.EndX), int(cur.EndY)), pc.back());
        }
    }
}

TEST(CChainsTest, SpotLabelImageHoldsSpotAndPathPosition) {
    auto store = std::make_unique<CContours>();
    const int a = addSpot(*store, kBuf, line(3, 5, 8, 5));
    const int b = addSpot(*store, kBuf, line(3, 7, 3, 9));
    CImage labels = labelImage(*store, kBuf, 20, 12);
    for (int x = 3; x < 8; ++x)
        EXPECT_EQ(labelAt(labels, x, 5), (static_cast<UINT32>(a + 1) << 16) + (x - 3));
    EXPECT_EQ(labelAt(labels, 8, 5), 0u); // the point after the last code is not painted
    EXPECT_EQ(labelAt(labels, 3, 8), (static_cast<UINT32>(b + 1) << 16) + 1);
    EXPECT_EQ(labelAt(labels, 0, 0), 0u);

    // A path leaving the image is painted where it lies inside; other depths are left alone.
    const int c = addSpot(*store, kBuf, line(18, 2, 25, 2));
    store->DrawSpotPath32(c, &store->pSpots[kBuf][c], labels);
    EXPECT_EQ(labelAt(labels, 19, 2), (static_cast<UINT32>(c + 1) << 16) + 1);
    CImage grey(20, 12, 8);
    store->DrawSpotPath32(a, &store->pSpots[kBuf][a], grey);
    EXPECT_EQ(*grey.GetPtrXY(4, 5), 0);
}

TEST(CChainsTest, ClearLineOnTheEdgeMap) {
    CChains chains(60, 40);
    EdgeMap map(60, 40);
    map.attach(chains);
    map.set(30, 21);
    BYTE* bits = map.img.GetBits();
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        bool clear;
    };
    const std::vector<Case> cases = {
        {"crosses the set pixel", 20, 20, 40, 22, false},
        {"passes beside it", 20, 10, 40, 12, true},
        {"neighbours", 30, 20, 31, 21, true},
        {"ends at the set pixel: the last pixel is not read", 20, 21, 30, 21, true},
        {"a point outside the image", 20, 21, 60, 21, true},
        {"negative coordinates", -1, 21, 40, 21, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chains.bCheckIfClearLineSimple(bits, c.x0, c.y0, c.x1, c.y1), c.clear);
    }
    // Lines longer than the step table (squared length above 2000) are walked too.
    CChains wide(200, 40);
    EdgeMap wideMap(200, 40);
    wideMap.attach(wide);
    wideMap.set(100, 20);
    EXPECT_FALSE(wide.bCheckIfClearLineSimple(wideMap.img.GetBits(), 5, 20, 195, 20));
    EXPECT_TRUE(wide.bCheckIfClearLineSimple(wideMap.img.GetBits(), 5, 30, 195, 30));
    EXPECT_TRUE(wide.bCheckIfClearLineSimple(nullptr, 5, 20, 195, 20));
}

TEST(CChainsTest, ClearLineOnTheLabelImage) {
    // self: (10,20)-(30,20); cand: (40,20)-(60,20); block: a vertical stroke at x = 35 below the line,
    // raised into it by the cases that need it.
    struct Case {
        const char* name;
        int blockTop;
        int toX, toY;
        bool clear;
    };
    const std::vector<Case> cases = {
        {"background to the candidate's start", 30, 40, 20, true},
        {"a third spot in between", 15, 40, 20, false},
        {"through the candidate to its far end", 30, 60, 20, false},
        {"a third spot that stops just below the line", 21, 40, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_unique<CContours>();
        const int self = addSpot(*store, kBuf, line(10, 20, 30, 20));
        const int cand = addSpot(*store, kBuf, line(40, 20, 60, 20));
        addSpot(*store, kBuf, line(35, c.blockTop, 35, 35));
        CImage labels = labelImage(*store, kBuf, 80, 40);
        CChains chains(80, 40);
        EXPECT_EQ(chains.bCheckIfClearLine(labels, store->pSpots[kBuf], 30, 20, c.toX, c.toY, self, cand, 0),
                  c.clear);
    }
}

TEST(CChainsTest, ClearLineAcceptsACandidateTouchingTheEndAndRefusesCrossingIt) {
    struct Case {
        const char* name;
        Points cand;
        bool clear;
    };
    // A stroke at x = 35 crosses every line below; a candidate whose start is the first pixel of the
    // line touches this end, and the line is clear whatever lies further on.
    const std::vector<Case> cases = {
        {"candidate starting next to the end",
         join(join(line(31, 20, 31, 30), line(31, 30, 40, 30)), line(40, 30, 40, 25)), true},
        {"candidate starting further away",
         join(join(line(31, 22, 31, 30), line(31, 30, 40, 30)), line(40, 30, 40, 25)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_unique<CContours>();
        const int self = addSpot(*store, kBuf, line(10, 20, 30, 20));
        const int cand = addSpot(*store, kBuf, c.cand);
        addSpot(*store, kBuf, line(35, 15, 35, 27));
        CImage labels = labelImage(*store, kBuf, 80, 40);
        CChains chains(80, 40);
        EXPECT_EQ(chains.bCheckIfClearLine(labels, store->pSpots[kBuf], 30, 20, 40, 25, self, cand, 0),
                  c.clear);
    }

    // A candidate crossed on the way to its own end further on: refused.
    auto store = std::make_unique<CContours>();
    const int self = addSpot(*store, kBuf, line(10, 20, 30, 20));
    const int bar = addSpot(*store, kBuf, join(line(35, 10, 35, 30), line(35, 30, 45, 20)));
    CImage labels = labelImage(*store, kBuf, 80, 40);
    CChains chains(80, 40);
    SPOT_INFO* spots = store->pSpots[kBuf];
    EXPECT_FALSE(chains.bCheckIfClearLine(labels, spots, 30, 20, 45, 20, self, bar, 0));
    // Ends next to each other need no walk.
    EXPECT_TRUE(chains.bCheckIfClearLine(labels, spots, 30, 20, 31, 21, self, bar, 0));
    // An image that cannot be read is all background.
    CImage grey(80, 40, 8);
    EXPECT_TRUE(chains.bCheckIfClearLine(grey, spots, 30, 20, 45, 20, self, bar, 0));
}
