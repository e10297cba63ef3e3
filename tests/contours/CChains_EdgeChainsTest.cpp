// Edge chains: single spots closed on themselves, broken rings linked by the nearest-end search and
// closed into one chain, open chains kept or dropped by length and edge strength, chains longer than
// the scan lists, the line spots handed to the line store, and rings cut off the ends of traced edges
// with the loop tolerance.
#include "CChains.h"

#include "CContours.h"
#include "contours/ChainFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace chain_fixtures;

namespace {

constexpr int kBuf = 0;
constexpr int kW = 200, kH = 200;

struct Scene {
    std::unique_ptr<CContours> store = std::make_unique<CContours>();
    std::unique_ptr<CChains> chains = makeChains(*store, kBuf, kW, kH);

    int add(const Points& pts, UINT16 kind = 0, float grad = 100) {
        const int i = addSpot(*store, kBuf, pts);
        spot(i).Kind = kind;
        spot(i).GradAv = grad;
        return i;
    }
    SPOT_INFO* spots() { return store->pSpots[kBuf]; }
    SPOT_INFO& spot(int i) { return store->pSpots[kBuf][i]; }
    // Registers the ends, paints the labels and links every spot as the edge pipeline does.
    void link() {
        const int n = store->nSpots[kBuf];
        for (int i = 0; i < n; ++i)
            registerEnds(*chains, spot(i), i);
        CImage labels = labelImage(*store, kBuf, kW, kH);
        for (int i = 0; i < n; ++i)
            if (spot(i).Kind != 12 && spot(i).Kind != 13)
                chains->FindCloseEdges(spots(), i, labels);
    }
    void mark() { chains->MarkClosedSpots(kBuf, store.get(), store->nSpots[kBuf]); }
    // Links the end of spot x to the start of spot y both ways.
    void chainLink(int x, int y) {
        spot(x).EndLink = static_cast<INT16>(y);
        spot(x).EndLinkToStart = 1;
        spot(y).StartLink = static_cast<INT16>(x);
        spot(y).StartLinkToStart = 0;
    }
};

} // namespace

TEST(CChainsEdgeChainsTest, ASpotLinkedToItselfClosesWhenItsEndsAreNear) {
    struct Case {
        const char* name;
        Points path;
        bool closed;
    };
    const std::vector<Case> cases = {
        // 37 codes, ends 3 pixels apart: 3 + 2 < 37 - 9.
        {"ends 3 apart",
         join(join(join(line(20, 20, 30, 20), line(30, 20, 30, 30)), line(30, 30, 20, 30)),
              line(20, 30, 20, 23)),
         true},
        {"ends 40 apart", line(20, 50, 60, 50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        const int a = s.add(c.path);
        s.spot(a).EndLink = s.spot(a).StartLink = static_cast<INT16>(a);
        const UINT32 len = s.spot(a).PathLen;
        s.mark();
        const SPOT_INFO& sp = s.spot(a);
        EXPECT_EQ((sp.Flags & (SF_CLOSED | SF_TRACED)) == (SF_CLOSED | SF_TRACED), c.closed);
        EXPECT_EQ(sp.Kind, c.closed ? 13 : 0);
        if (c.closed) {
            EXPECT_EQ(sp.PrevInChain, 0);
            EXPECT_EQ(sp.NextInChain, 1);
            EXPECT_EQ(sp.Level, 1);
            EXPECT_EQ(sp.PathLen, len + 2); // joined back to its start
            EXPECT_EQ(replay(sp).back(), Pt(20, 21));
        } else {
            EXPECT_EQ(sp.PathLen, len);
        }
    }
}

TEST(CChainsEdgeChainsTest, ClosedSpotsFromThePipelineAreJoinedAndNumbered) {
    Scene s;
    const Points ring = circle(50, 50, 10);
    const Points open(ring.begin(), ring.end() - 2); // the ring without its last two points
    const int a = s.add(open, 13);
    const int b =
        s.add(join(join(line(100, 20, 104, 20), line(104, 20, 104, 22)), line(104, 22, 101, 22)), 13);
    const int done = s.add(line(10, 150, 20, 150), 13);
    s.spot(done).Flags = SF_OPENCHAIN; // already taken into a chain
    const int tiny = s.add(line(120, 120, 122, 120), 13);
    s.mark();
    EXPECT_TRUE(s.spot(a).Flags & SF_CLOSED);
    EXPECT_EQ(s.spot(a).PrevInChain, 0);
    EXPECT_LE(std::abs(replay(s.spot(a)).back().first - ring.front().first), 1);
    EXPECT_TRUE(s.spot(b).Flags & SF_CLOSED);
    EXPECT_EQ(s.spot(b).PrevInChain, 1);
    EXPECT_EQ(s.spot(done).PrevInChain, -1);
    EXPECT_FALSE(s.spot(done).Flags & SF_CLOSED);
    // Two codes and one more to close are fewer than 8: no chain number.
    EXPECT_FALSE(s.spot(tiny).Flags & SF_CLOSED);
    EXPECT_EQ(s.spot(tiny).PrevInChain, -1);
}

TEST(CChainsEdgeChainsTest, BrokenRingIsLinkedAndClosedIntoOneChain) {
    for (bool middleReversed : {false, true}) {
        SCOPED_TRACE(middleReversed ? "middle arc traced backwards" : "arcs traced one way");
        Scene s;
        // A circle of radius 40 broken into three arcs with gaps of a few pixels.
        const int a = s.add(arc(100, 100, 40, 5, 115));
        Points mid = arc(100, 100, 40, 125, 235);
        if (middleReversed)
            std::reverse(mid.begin(), mid.end());
        const int b = s.add(mid);
        const int c = s.add(arc(100, 100, 40, 245, 355));
        s.link();
        s.mark();
        for (int i : {a, b, c}) {
            SCOPED_TRACE(i);
            const SPOT_INFO& sp = s.spot(i);
            EXPECT_TRUE(sp.Flags & SF_CLOSED);
            EXPECT_EQ(sp.Kind, 13);
            EXPECT_EQ(sp.Level, 3);
            EXPECT_EQ(sp.PrevInChain, 0);
            EXPECT_EQ(sp.NextInChain, 3);
        }
        // The spots were turned one way and joined: each path now reaches the next start.
        int heads = 0;
        for (int i : {a, b, c}) {
            const SPOT_INFO& sp = s.spot(i);
            heads += (sp.Flags & SF_TRACED) != 0;
            const SPOT_INFO& next = s.spot(sp.EndLink);
            const Pt end = replay(sp).back(), start = replay(next).front();
            EXPECT_LE(std::max(std::abs(end.first - start.first), std::abs(end.second - start.second)), 1);
        }
        EXPECT_EQ(heads, 1);
        // The head carries the box of the whole ring.
        for (int i : {a, b, c}) {
            const SPOT_INFO& sp = s.spot(i);
            if (sp.Flags & SF_TRACED) {
                EXPECT_EQ(sp.Left, 60);
                EXPECT_EQ(sp.Right, 140);
                EXPECT_EQ(sp.Top, 60);
                EXPECT_EQ(sp.Bottom, 140);
                EXPECT_FLOAT_EQ(sp.CenterX, 100.0f);
            }
        }
        // Path coordinates follow the chain from its head round the whole ring.
        int head = a;
        for (int i : {a, b, c})
            if (s.spot(i).Flags & SF_TRACED)
                head = i;
        int n = 0;
        s.chains->Path2Coords(s.spots(), head, n);
        EXPECT_NEAR(s.spot(head).Area, M_PI * 40 * 40, 0.05 * M_PI * 40 * 40);
    }
}

TEST(CChainsEdgeChainsTest, TinyRingKeepsItsMarksWithoutAChainNumber) {
    Scene s;
    const int a = s.add(line(10, 10, 12, 10));
    const int b = s.add(line(12, 10, 12, 12));
    const int c = s.add(line(12, 12, 10, 11)); // back next to a's start: 6 codes in all
    s.chainLink(a, b);
    s.chainLink(b, c);
    s.chainLink(c, a);
    const int later = s.add(line(50, 50, 50, 40));
    s.spot(later).EndLink = s.spot(later).StartLink = static_cast<INT16>(later);
    s.spot(later).EndX = 50, s.spot(later).EndY = 48;
    s.mark();
    for (int i : {a, b, c}) {
        EXPECT_TRUE(s.spot(i).Flags & SF_CLOSED);
        EXPECT_EQ(s.spot(i).Kind, 13);
        EXPECT_EQ(s.spot(i).PrevInChain, -1);
    }
    // The counter did not move: the next chain is number 0.
    EXPECT_EQ(s.spot(later).PrevInChain, 0);
}

TEST(CChainsEdgeChainsTest, OpenChainsAreKeptByLengthAndEdgeStrength) {
    struct Case {
        const char* name;
        int secondLen;
        float grad, minGrad;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"total 12", 6, 50, 0, false},
        {"total 13", 7, 50, 0, true},
        {"total 13, mean strength at the minimum", 7, 50, 50, true},
        {"total 13, mean strength below the minimum", 7, 50, 50.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.chains->m_fMinChainGrad = c.minGrad;
        const int a = s.add(line(10, 10, 16, 10), 0, c.grad);
        const int b = s.add(line(17, 10, 17 + c.secondLen, 10), 0, c.grad);
        s.chainLink(a, b);
        const int next = s.add(line(60, 60, 60, 100)); // a single open spot: a chain of one
        s.mark();
        for (int i : {a, b}) {
            EXPECT_TRUE(s.spot(i).Flags & SF_OPENCHAIN);
            EXPECT_FALSE(s.spot(i).Flags & SF_CLOSED);
            EXPECT_EQ(s.spot(i).Kind, 13);
            EXPECT_EQ(s.spot(i).Level, 2);
            EXPECT_EQ(s.spot(i).NextInChain, 2);
            EXPECT_EQ(s.spot(i).PrevInChain, c.kept ? 0 : -1);
        }
        EXPECT_TRUE(s.spot(a).Flags & SF_OPENHEAD);
        EXPECT_FALSE(s.spot(b).Flags & SF_OPENHEAD);
        EXPECT_EQ(s.spot(a).Right, 17 + c.secondLen);
        EXPECT_EQ(s.spot(a).nRight, 6 + c.secondLen);
        EXPECT_EQ(s.spot(a).nHorz, 6 + c.secondLen);
        EXPECT_EQ(s.spot(next).PrevInChain, c.kept ? 1 : 0);
        EXPECT_TRUE(s.spot(next).Flags & SF_OPENHEAD);
    }
}

TEST(CChainsEdgeChainsTest, ChainsLongerThanTheScanListsAreCutThere) {
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "chain in index order" : "chain against index order");
        TraceCapture trace;
        Scene s;
        constexpr int kSpots = 600;
        for (int k = 0; k < kSpots; ++k)
            s.add(line(3 * (k % 60), 3 * (k / 60), 3 * (k % 60) + 1, 3 * (k / 60)));
        for (int k = 0; k + 1 < kSpots; ++k) {
            if (forward)
                s.chainLink(k, k + 1);
            else
                s.chainLink(k + 1, k);
        }
        s.mark();
        EXPECT_TRUE(trace.contains(forward ? "ChainsLeftScan: chain of spot 0 holds more than 256 spots"
                                           : "ChainsRightScan: chain of spot 0 holds more than 256 spots"));
        for (int k = 0; k < kSpots; ++k)
            ASSERT_EQ(s.spot(k).Kind, 13) << k;
        // Seeded at spot 0: 256 spots on its side of the list (plus the seed on the backward side).
        const int first = forward ? 256 : 257;
        EXPECT_EQ(s.spot(0).Level, first);
        EXPECT_EQ(s.spot(first - 1).PrevInChain, 0);
        EXPECT_EQ(s.spot(first).PrevInChain, 1);
    }
}

TEST(CChainsEdgeChainsTest, LineAndBoxSpotsGoToTheLineStore) {
    Scene s;
    const int v = s.add(line(10, 10, 10, 100), 0, 80);
    s.spot(v).Flags = SF_VLINE;
    const int box = s.add(line(50, 10, 90, 10), 0, 80);
    s.spot(box).Flags = SF_BOX;
    const int plain = s.add(line(50, 50, 60, 60), 0, 80);
    (void)plain;
    s.chains->AddHVlinesToDataBase(kBuf, s.store.get(), s.store->nSpots[kBuf]);
    ASSERT_EQ(s.store->nVLines[kBuf], 2);
    EXPECT_EQ(s.store->vLines[kBuf][0].Spot, v);
    EXPECT_EQ(s.store->vLines[kBuf][0].Kind, kVLineVertical);
    EXPECT_EQ(s.store->vLines[kBuf][1].Spot, box);
    EXPECT_EQ(s.store->vLines[kBuf][1].Kind, kVLineBox);
    s.chains->AddHVlinesToDataBase(7, s.store.get(), 3); // no such buffer
    s.chains->AddHVlinesToDataBase(kBuf, nullptr, 3);
}

// ---------------------------------------------------------------------------------------------------
// Rings at the ends of traced edges

namespace {

// A traced edge: the full path from S to E, split at a seed into the two halves of the edge pipeline
// (the start half from the seed back to S, the end half from after the seed to E), with the pixel
// offsets of an edge map.
struct Edge {
    Points path;
    std::vector<int> start, end;
    int nStart = 0, nEnd = 0;
    CImage map{kW, kH, 8};

    Edge(const Points& full, Pt seed) : path(full) {
        const int q = static_cast<int>(std::find(full.begin(), full.end(), seed) - full.begin());
        EXPECT_LT(q, static_cast<int>(full.size()));
        Points startPts(full.begin(), full.begin() + q + 1);
        std::reverse(startPts.begin(), startPts.end());
        const Points endPts(full.begin() + q + 1, full.end());
        start = pointList(startPts, map.GetSpan(), kH);
        end = pointList(endPts, map.GetSpan(), kH);
        start.resize(start.size() + 8);
        end.resize(end.size() + 8);
        nStart = static_cast<int>(startPts.size()) * 2;
        nEnd = static_cast<int>(endPts.size()) * 2;
    }
    void attach(CChains& c) {
        c.m_nImgStride = map.GetSpan();
        c.m_nImgWidth = kW;
        c.m_nImgHeight = kH;
    }
    Pt startPoint(int i) const { return unpack(start[2 * i]); }
    Pt endPoint(int i) const { return unpack(end[2 * i]); }
    BYTE mapAt(Pt p) { return *map.GetPtrXY(p.first, p.second); }
    bool cut(CChains& c, int& next) {
        return c.Check_for_internal_loops(next, end.data(), nEnd, start.data(), nStart, map.GetBits(), 77.0f);
    }
};

// A diagonal from (20, 20) to (80, 80) with a ring at its far end that comes back to (76 + ex, 74):
// the nearest point of the diagonal lies at squared distance 2 (ex 0), 5 (ex 1) or 8 (ex 2).
Points lassoAtEnd(int ex) {
    Points p = line(20, 20, 80, 80);
    p = join(p, line(80, 80, 90, 80));
    p = join(p, line(90, 80, 90, 65));
    p = join(p, line(90, 65, 76 + ex, 65));
    return join(p, line(76 + ex, 65, 76 + ex, 74));
}

// The same diagonal with a ring before its start as well: S at (24, 26), squared 2 from (25, 25).
Points lassoAtBothEnds() {
    Points p = line(24, 26, 24, 35);
    p = join(p, line(24, 35, 10, 35));
    p = join(p, line(10, 35, 10, 20));
    p = join(p, line(10, 20, 20, 20));
    return join(p, lassoAtEnd(0));
}

int spotsOf(CContours& store) {
    return store.nSpots[kBuf];
}

} // namespace

TEST(CChainsEdgeChainsTest, RingAtTheEndIsCutWithinTheLoopTolerance) {
    struct Case {
        int ex, selectMode;
        bool cut;
    };
    // Squared 2 is always a loop, 5 only with the wider tolerance, 8 never.
    for (const Case& c :
         std::vector<Case>{{0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, true}, {2, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "squared "
                                        << (c.ex == 0   ? 2
                                            : c.ex == 1 ? 5
                                                        : 8)
                                        << ", mode " << c.selectMode);
        Scene s;
        s.chains->m_nSelectMode = c.selectMode;
        Edge e(lassoAtEnd(c.ex), {30, 30});
        e.attach(*s.chains);
        const int nEnd = e.nEnd, nStart = e.nStart;
        int next = 0;
        EXPECT_EQ(e.cut(*s.chains, next), c.cut);
        EXPECT_EQ(e.nStart, nStart);
        if (!c.cut) {
            EXPECT_EQ(next, 0);
            EXPECT_EQ(e.nEnd, nEnd);
            continue;
        }
        ASSERT_EQ(next, 1);
        // The loop runs from its diagonal point to E; the end half stops just before that point.
        const Pt loopPoint = c.ex == 0 ? Pt{75, 75} : Pt{76, 76};
        const SPOT_INFO& loop = s.spot(0);
        EXPECT_EQ(replay(loop).front(), loopPoint);
        EXPECT_EQ(replay(loop).back(), e.path.back());
        EXPECT_EQ(Pt(loop.OrgX, loop.OrgY), loopPoint);
        EXPECT_EQ(Pt(loop.EndX, loop.EndY), e.path.back());
        EXPECT_EQ(loop.Kind, 13);
        EXPECT_EQ(loop.Level, 1);
        EXPECT_EQ(loop.EndLink, 0);
        EXPECT_EQ(loop.StartLink, 0);
        EXPECT_EQ(loop.GradAv, 77.0f);
        EXPECT_EQ(e.endPoint(e.nEnd / 2 - 1), Pt(loopPoint.first - 1, loopPoint.second - 1));
        // Marks beside the cut: 250 on the loop's side, 251 on the rest.
        EXPECT_EQ(e.mapAt(loopPoint), 250);
        EXPECT_EQ(e.mapAt({loopPoint.first - 1, loopPoint.second - 1}), 251);
        // Both ends of the loop lie in one grid cell: one entry.
        EXPECT_EQ(s.chains->m_nGridEntries, 1u);
    }
}

TEST(CChainsEdgeChainsTest, RingReachingOverTheSeedTakesThePartBeyondTheSeed) {
    Scene s;
    Edge e(lassoAtEnd(0), {90, 72}); // the seed lies on the ring
    e.attach(*s.chains);
    int next = 0;
    ASSERT_TRUE(e.cut(*s.chains, next));
    ASSERT_EQ(next, 1);
    // Loop: from (75, 75) over the seed to E; the start half goes on after (75, 75), the end half is empty.
    EXPECT_EQ(replay(s.spot(0)).front(), Pt(75, 75));
    EXPECT_EQ(replay(s.spot(0)).back(), e.path.back());
    EXPECT_EQ(e.nEnd, 0);
    EXPECT_EQ(e.startPoint(0), Pt(74, 74));
    EXPECT_EQ(e.startPoint(e.nStart / 2 - 1), Pt(20, 20));
    EXPECT_EQ(e.mapAt({74, 74}), 250);
    EXPECT_EQ(e.mapAt({75, 75}), 251);
}

TEST(CChainsEdgeChainsTest, RingsAtBothEndsAreBothCut) {
    {
        SCOPED_TRACE("seed between the rings");
        Scene s;
        Edge e(lassoAtBothEnds(), {50, 50});
        e.attach(*s.chains);
        int next = 0;
        ASSERT_TRUE(e.cut(*s.chains, next));
        ASSERT_EQ(next, 2);
        EXPECT_EQ(replay(s.spot(0)).front(), Pt(75, 75)); // the end ring first
        EXPECT_EQ(replay(s.spot(1)).front(), Pt(24, 26)); // then the start ring, from S
        EXPECT_EQ(replay(s.spot(1)).back(), Pt(25, 25));
        EXPECT_EQ(e.endPoint(e.nEnd / 2 - 1), Pt(74, 74));
        EXPECT_EQ(e.startPoint(e.nStart / 2 - 1), Pt(26, 26));
        EXPECT_EQ(e.mapAt({25, 25}), 250);
        EXPECT_EQ(e.mapAt({26, 26}), 251);
    }
    {
        SCOPED_TRACE("seed on the end ring");
        Scene s;
        Edge e(lassoAtBothEnds(), {90, 72});
        e.attach(*s.chains);
        int next = 0;
        ASSERT_TRUE(e.cut(*s.chains, next));
        ASSERT_EQ(next, 2);
        // The start ring first, then the end ring over the seed, its codes from after (75, 75); the
        // start half keeps (75, 75) to just before (25, 25), no marks.
        EXPECT_EQ(replay(s.spot(0)).front(), Pt(24, 26));
        EXPECT_EQ(replay(s.spot(1)).front(), Pt(76, 76));
        EXPECT_EQ(Pt(s.spot(1).OrgX, s.spot(1).OrgY), Pt(75, 75));
        EXPECT_EQ(e.nEnd, 0);
        EXPECT_EQ(e.startPoint(0), Pt(75, 75));
        EXPECT_EQ(e.startPoint(e.nStart / 2 - 1), Pt(26, 26));
        EXPECT_EQ(e.mapAt({75, 75}), 0);
    }
}

TEST(CChainsEdgeChainsTest, EndsPassingEachOtherCloseTheEdgeUnlessTheGapIsBlocked) {
    // S at (20, 12) runs right, round, and back along y = 10 to E at (24, 10): each end lies 2 pixels
    // beside the other strand, and the ends are squared 20 apart.
    Points p = line(20, 12, 60, 12);
    p = join(p, line(60, 12, 60, 40));
    p = join(p, line(60, 40, 16, 40));
    p = join(p, line(16, 40, 16, 10));
    p = join(p, line(16, 10, 24, 10));
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "a set pixel between the ends" : "a clear gap");
        Scene s;
        Edge e(p, {60, 30});
        e.attach(*s.chains);
        if (blocked)
            *e.map.GetPtrXY(22, 11) = 255;
        const int nStart = e.nStart, nEnd = e.nEnd;
        int next = 0;
        EXPECT_EQ(e.cut(*s.chains, next), blocked);
        if (!blocked) {
            EXPECT_EQ(next, 0);
            EXPECT_EQ(e.nStart, nStart);
            EXPECT_EQ(e.nEnd, nEnd);
        } else {
            EXPECT_EQ(next, 1);
            EXPECT_TRUE((e.nStart == 0) != (e.nEnd == 0));
        }
    }
}

TEST(CChainsEdgeChainsTest, ShortEdgesAndNearEndsAreNeverCut) {
    struct Case {
        const char* name;
        Points path;
        Pt seed;
    };
    const std::vector<Case> cases = {
        {"9 points", join(line(10, 10, 14, 10), line(14, 10, 14, 14)), {12, 10}},
        {"ends squared 4 apart",
         join(join(line(10, 10, 30, 10), line(30, 10, 30, 20)), line(30, 20, 10, 12)),
         {30, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        Edge e(c.path, c.seed);
        e.attach(*s.chains);
        int next = 0;
        EXPECT_FALSE(e.cut(*s.chains, next));
        EXPECT_EQ(next, 0);
    }
}

TEST(CChainsEdgeChainsTest, AStoreWithoutRoomEndsTheCutting) {
    Scene s;
    s.store->maxSpotIdx[kBuf] = 3; // AddChainFromCoords takes indices below 3
    Edge e(lassoAtBothEnds(), {50, 50});
    e.attach(*s.chains);
    const int nStart = e.nStart;
    int next = 2; // the end ring fits, the start ring does not
    EXPECT_FALSE(e.cut(*s.chains, next));
    EXPECT_EQ(next, 3);
    EXPECT_LT(e.nEnd, static_cast<int>(e.end.size()) - 8); // the first cut stays
    EXPECT_EQ(e.nStart, nStart);
    EXPECT_EQ(spotsOf(*s.store), 3);
}
