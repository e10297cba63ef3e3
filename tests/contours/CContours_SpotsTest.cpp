// Spots from point lists, their line and box classes, the field box search, grid registration and
// path reversal. The point lists play the part of the edge detector: two halves traced from a seed.
#include "CContours.h"

#include "contours/TraceCapture.h"
#include "support/SpotFixtures.h"

#include "Trace.h"

#include <gtest/gtest.h>

#include <string>

using namespace spot_fixtures;

namespace {

struct Pt {
    int x, y;
};

// Points of a closed rectangle outline, clockwise on the page from the top-left corner, ending on
// the point below the corner (a tracer stops next to its start).
std::vector<Pt> rectangleRing(int left, int top, int right, int bottom) {
    std::vector<Pt> pts;
    for (int x = left; x <= right; ++x)
        pts.push_back({x, top});
    for (int y = top + 1; y <= bottom; ++y)
        pts.push_back({right, y});
    for (int x = right - 1; x >= left; --x)
        pts.push_back({x, bottom});
    for (int y = bottom - 1; y > top; --y)
        pts.push_back({left, y});
    return pts;
}

// The forward-only list of a path through pts (the seed is the first point).
std::vector<int> forwardList(const std::vector<Pt>& pts) {
    std::vector<int> list;
    for (const Pt& p : pts)
        pushPoint(list, p.x, p.y);
    return list;
}

// The back list of a path through pts: seed-first, so the path start is its last point.
std::vector<int> backList(const std::vector<Pt>& pts) {
    std::vector<int> list;
    for (auto it = pts.rbegin(); it != pts.rend(); ++it)
        pushPoint(list, it->x, it->y);
    return list;
}

SPOT_INFO* addFromPoints(CContours& c, int buf, int idx, const std::vector<Pt>& pts) {
    std::vector<int> fwd = forwardList(pts);
    return c.AddChainFromCoords(buf, idx, fwd.data(), static_cast<int>(fwd.size()), nullptr, 0);
}

} // namespace

TEST(CContoursSpotsTest, HundredPointEdgeFromTwoHalves) {
    auto store = makeStore();
    // Seed at x = 60; the back half runs from the seed to the left end, the forward half to the right.
    std::vector<int> back, fwd;
    for (int x = 60; x >= 10; --x)
        pushPoint(back, x, 50);
    for (int x = 60; x <= 109; ++x)
        pushPoint(fwd, x, 50);
    store->InitSpotsSort(200, 100, 3, 33);
    SPOT_INFO* s = store->AddChainFromCoords(0, 0, fwd.data(), static_cast<int>(fwd.size()), back.data(),
                                             static_cast<int>(back.size()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, &store->pSpots[0][0]);
    EXPECT_EQ(s->StartX, 10);
    EXPECT_EQ(s->StartY, 50);
    EXPECT_EQ(s->PathLen, 99u);
    EXPECT_EQ(pathOf(*s), std::vector<BYTE>(99, kCodeRight));
    EXPECT_EQ(s->nRight, 98);
    EXPECT_EQ(s->nHorz, 98);
    EXPECT_EQ(s->nLeft + s->nUp + s->nDown + s->nVert + s->nDiagDown + s->nDiagUp, 0);
    EXPECT_EQ(s->Area, 100);
    EXPECT_EQ(s->Left, 10);
    EXPECT_EQ(s->Right, 109);
    EXPECT_EQ(s->Top, 50);
    EXPECT_EQ(s->Bottom, 50);
    EXPECT_FLOAT_EQ(s->CenterX, 59.5f);
    EXPECT_FLOAT_EQ(s->CenterY, 50.0f);
    EXPECT_EQ(s->Flags, SF_HLINE);
    EXPECT_EQ(s->Level, 0);
    EXPECT_EQ(s->Kind, 0);
    EXPECT_EQ(s->PrevInChain, -1);
    EXPECT_EQ(s->NextInChain, -1);
    EXPECT_EQ(store->nSpots[0], 1);
    EXPECT_EQ(store->heapInd[0], 99 + 50) << "50 codes are kept free behind the path for joins";
    // Registered at (Left, Bottom).
    UINT32* cell = store->rows[50 >> 3][10 >> 3];
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell[0], 1u);
    EXPECT_EQ(cell[1], 0u);

    // The same edge vertical, and at twice the scale too short for a line.
    std::vector<Pt> column;
    for (int y = 5; y < 105; ++y)
        column.push_back({7, y});
    SPOT_INFO* v = addFromPoints(*store, 0, 1, column);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Flags, SF_VLINE);
    EXPECT_EQ(v->nDown, 98);
    EXPECT_EQ(store->nSpots[0], 2);
    store->minVLineLen = 100;
    v = addFromPoints(*store, 0, 2, column);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Flags, 0u);
}

TEST(CContoursSpotsTest, ListSizesAndIndexLimits) {
    struct Case {
        const char* name;
        int backPoints, fwdPoints;
        int idx;
        bool built;
    };
    const Case cases[] = {
        {"4 back + 1 forward point (10 entries)", 4, 1, 0, true},
        {"8 entries", 3, 1, 0, false},
        {"forward list alone", 0, 5, 0, true},
        {"index 3998 below the last record", 0, 12, 3998, true},
        {"index 3999 is the last record, never filled", 0, 12, 3999, false},
        {"negative index", 0, 12, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        std::vector<int> back, fwd;
        for (int i = 0; i < c.backPoints; ++i)
            pushPoint(back, 20 - i, 30);
        for (int i = 0; i < c.fwdPoints; ++i)
            pushPoint(fwd, 20 + i, 30);
        store->nSpots[0] = c.idx > 0 ? c.idx : 0;
        const int heapBefore = store->heapInd[0];
        SPOT_INFO* s = store->AddChainFromCoords(
            0, c.idx, fwd.empty() ? nullptr : fwd.data(), static_cast<int>(fwd.size()),
            back.empty() ? nullptr : back.data(), static_cast<int>(back.size()));
        EXPECT_EQ(s != nullptr, c.built);
        if (c.built) {
            EXPECT_EQ(store->nSpots[0], c.idx + 1);
            EXPECT_EQ(s->PathLen, static_cast<UINT32>(c.backPoints + c.fwdPoints - (c.backPoints ? 2 : 1)));
        } else {
            EXPECT_EQ(store->heapInd[0], heapBefore);
            EXPECT_EQ(store->nSpots[0], c.idx > 0 ? c.idx : 0);
        }
    }
    // Null lists with counts and a buffer index out of range give null without reading anything.
    auto store = makeStore();
    EXPECT_EQ(store->AddChainFromCoords(0, 1, nullptr, 40, nullptr, 40), nullptr);
    EXPECT_EQ(store->AddChainFromCoords(7, 1, nullptr, 40, nullptr, 40), nullptr);
}

TEST(CContoursSpotsTest, IndexZeroEmptiesTheBufferFirst) {
    auto store = makeStore();
    std::vector<Pt> line;
    for (int x = 0; x < 20; ++x)
        line.push_back({x, 3});
    ASSERT_NE(addFromPoints(*store, 0, 0, line), nullptr);
    ASSERT_NE(addFromPoints(*store, 0, 1, line), nullptr);
    EXPECT_EQ(store->nSpots[0], 2);
    EXPECT_EQ(store->heapInd[0], 2 * (19 + 50));
    // Index 0 clears the buffer even when the new spot is refused.
    std::vector<int> few;
    pushPoint(few, 1, 1);
    EXPECT_EQ(store->AddChainFromCoords(0, 0, few.data(), static_cast<int>(few.size()), nullptr, 0), nullptr);
    EXPECT_EQ(store->nSpots[0], 0);
    EXPECT_EQ(store->heapInd[0], 0);
    EXPECT_EQ(store->heapLeft[0], store->heapSize[0]);
}

TEST(CContoursSpotsTest, ClosedBackListIsTakenAlone) {
    auto store = makeStore();
    // A back list that came round its square to a point next to its start, and a forward list as
    // long as the back list without its seed, that would run along the square again.
    const std::vector<Pt> ring = rectangleRing(10, 10, 20, 20);
    std::vector<int> back = backList(ring);
    std::vector<int> fwd;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        pushPoint(fwd, 10 + static_cast<int>(i % 2), 10);
    ASSERT_EQ(fwd.size() + 2, back.size());
    SPOT_INFO* s = store->AddChainFromCoords(0, 0, fwd.data(), static_cast<int>(fwd.size()), back.data(),
                                             static_cast<int>(back.size()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->PathLen, ring.size() - 1);
    EXPECT_EQ(s->StartX, ring.front().x);
    EXPECT_EQ(s->StartY, ring.front().y);
    int ex, ey;
    walkEnd(*s, ex, ey);
    EXPECT_EQ(ex, ring.back().x);
    EXPECT_EQ(ey, ring.back().y);

    // A forward list with as many points as the back list is the longer one: it follows.
    std::vector<int> longer = fwd;
    pushPoint(longer, 11, 10);
    s = store->AddChainFromCoords(0, 1, longer.data(), static_cast<int>(longer.size()), back.data(),
                                  static_cast<int>(back.size()));
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->PathLen, ring.size() - 1);
}

TEST(CContoursSpotsTest, HeapRoomCoversThePathAndTheJoinReserve) {
    std::vector<Pt> line;
    for (int x = 0; x < 100; ++x)
        line.push_back({x, 7});
    struct Case {
        const char* name;
        int freeBytes;
        bool built;
    };
    const Case cases[] = {
        {"no free byte", 0, false},
        {"room for the path but not the reserve", 99 + 49, false},
        {"exactly the path and the reserve", 99 + 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        ASSERT_NE(addFromPoints(*store, 0, 0, line), nullptr);
        // Fill the heap up to the free room of the case; the guard bytes behind it must stay.
        int left = 0;
        store->Heap_GetFreeSpace(0, left);
        store->Heap_AllocSpace(0, left - c.freeBytes);
        BYTE* free = store->Heap_GetFreeSpace(0, left);
        ASSERT_EQ(left, c.freeBytes);
        const int used = store->heapInd[0];
        SPOT_INFO* s = addFromPoints(*store, 0, 1, line);
        EXPECT_EQ(s != nullptr, c.built);
        EXPECT_EQ(store->nSpots[0], c.built ? 2 : 1);
        EXPECT_EQ(store->heapInd[0], used + (c.built ? 149 : 0));
        EXPECT_EQ(store->heapInd[0] + store->heapLeft[0], store->heapSize[0]);
        if (c.built) {
            EXPECT_EQ(s->pPath, free);
        }
    }
}

TEST(CContoursSpotsTest, PointsApartAreJoinedByKingMoves) {
    auto store = makeStore();
    // Points (0,0) (1,0) then a jump to (5,2), then on by single steps.
    std::vector<Pt> pts = {{0, 0}, {1, 0}, {5, 2}, {6, 2}, {7, 2}, {7, 2}, {8, 3}};
    SPOT_INFO* s = addFromPoints(*store, 0, 0, pts);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(pathOf(*s), codes("R33RRRR3"));
    int ex, ey;
    walkEnd(*s, ex, ey);
    EXPECT_EQ(ex, 8);
    EXPECT_EQ(ey, 3);
    EXPECT_EQ(s->Right, 8);
    EXPECT_EQ(s->Bottom, 3);
}

TEST(CContoursSpotsTest, LineAndBoxClasses) {
    struct Case {
        const char* name;
        std::vector<Pt> pts;
        UINT32 flags;
    };
    std::vector<Pt> diagonal, shortLine;
    for (int i = 0; i < 80; ++i)
        diagonal.push_back({10 + i, 10 + i});
    for (int x = 0; x < 30; ++x)
        shortLine.push_back({x, 5});
    const Case cases[] = {
        {"rectangle 60 x 50", rectangleRing(100, 100, 159, 149), SF_BOX},
        {"tall rectangle 8 x 100: a vertical line", rectangleRing(10, 10, 17, 109), SF_VLINE},
        {"wide rectangle 200 x 4: a horizontal line", rectangleRing(10, 10, 209, 13), SF_HLINE},
        // Too short for a thin stroke, and its long sides lie too close for two projection peaks.
        {"wide rectangle 120 x 4: not confirmed", rectangleRing(10, 10, 129, 13), 0},
        {"small square 20 x 20", rectangleRing(10, 10, 29, 29), 0},
        {"diagonal stroke", diagonal, 0},
        {"horizontal stroke shorter than the minimum", shortLine, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        SPOT_INFO* s = addFromPoints(*store, 0, 0, c.pts);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Flags & (SF_HLINE | SF_VLINE | SF_BOX), c.flags);
        if (c.flags) {
            EXPECT_TRUE(store->IsItRealRectOrLines(s));
        }
    }
}

TEST(CContoursSpotsTest, UnconfirmedClassIsWithdrawn) {
    auto store = makeStore();
    // Counters that claim four straight sides, on a path that wanders through the box: the projection
    // finds no sides, so no class survives, not even one the spot carried before.
    std::string wander;
    for (int i = 0; i < 12; ++i)
        wander += "RRRRRDDDDDLLLLRRRRUUUU3";
    const int idx = addRawSpot(*store, 0, 100, 100, codes(wander));
    SPOT_INFO& s = store->pSpots[0][idx];
    s.Left = 100;
    s.Top = 100;
    s.Right = 159;
    s.Bottom = 149;
    s.nUp = s.nDown = 49;
    s.nLeft = s.nRight = 59;
    s.nHorz = 118;
    s.nVert = 98;
    s.Flags = SF_VLINE | SF_CLOSED;
    EXPECT_FALSE(store->IsItRealRectOrLines(&s));
    store->CheckForRectOrLines(&s, idx, 1, 0, 216);
    EXPECT_EQ(s.Flags, SF_CLOSED);

    // Codes appended by a join may lead far outside the spot's box: they are left out of the
    // projection, nothing is written outside it.
    std::string longJoin = "RRRRRRRRRRRRRRRRRRRRDDDDDDDDDDDDDDDDDDDDLLLLLLLLLLLLLLLLLLLLUUUUUUUUUUUUUUUUUUU";
    for (int i = 0; i < 40; ++i)
        longJoin += "3";
    const int j = addRawSpot(*store, 0, 10, 10, codes(longJoin));
    SPOT_INFO& t = store->pSpots[0][j];
    t.Left = 10;
    t.Top = 10;
    t.Right = 30;
    t.Bottom = 30;
    EXPECT_TRUE(store->IsItRealRectOrLines(&t));
    EXPECT_FALSE(store->IsItRealRectOrLines(nullptr));
    store->CheckForRectOrLines(nullptr, 0, 0, 0, 10);
}

TEST(CContoursSpotsTest, FieldBoxSearchPrefersTheSmallerCoveringBox) {
    TraceCapture trace;
    auto store = makeStore();
    auto addBox = [&](int buf, int l, int t, int r, int b, UINT32 flags) {
        const int i = addRawSpot(*store, buf, l, t, codes("RRRR"));
        SPOT_INFO& s = store->pSpots[buf][i];
        s.Left = static_cast<UINT16>(l);
        s.Top = static_cast<UINT16>(t);
        s.Right = static_cast<UINT16>(r);
        s.Bottom = static_cast<UINT16>(b);
        s.Flags = flags;
        return i;
    };
    const UINT32 traced = SF_CLOSED | SF_TRACED;
    addBox(0, 0, 0, 300, 200, traced);      // covers the field, large
    addBox(1, 95, 45, 210, 110, traced);    // covers the field, smaller
    addBox(2, 100, 50, 140, 100, traced);   // covers only a part of the field
    addBox(2, 98, 48, 205, 105, SF_CLOSED); // not traced: not in the first search
    const RECT field = {100, 50, 200, 100};
    store->FindBoxField_Rectangle(3, field, 0);
    EXPECT_EQ(store->fieldBoxBuf, 1);
    EXPECT_EQ(store->fieldBoxSpot, 0);
    EXPECT_EQ(store->fieldBoxArea, 116 * 66);
    EXPECT_TRUE(trace.text().empty());

    // Only open edges cover the field: answered by the second search.
    auto open = makeStore();
    store.swap(open);
    addBox(0, 90, 40, 220, 120, 0);
    addBox(0, 0, 0, 300, 200, SF_CLOSED);
    store->FindBoxField_Rectangle(3, field, 0);
    EXPECT_EQ(store->fieldBoxBuf, 0);
    EXPECT_EQ(store->fieldBoxSpot, 0);

    // Nothing covers it.
    const RECT elsewhere = {1000, 1000, 1100, 1100};
    store->FindBoxField_Rectangle(12, elsewhere, 0);
    EXPECT_EQ(store->fieldBoxSpot, -1);
    EXPECT_EQ(store->fieldBoxBuf, -1);
    EXPECT_EQ(store->fieldBoxArea, 0x0FFFFFFF);
    EXPECT_EQ(trace.text(), "\n\nField #12 - has no Box related !!!!!!!!!!!!!!\n\n");
}

TEST(CContoursSpotsTest, GridRegistrationAndLineSelection) {
    for (int byCenter = 0; byCenter < 2; ++byCenter) {
        SCOPED_TRACE(byCenter ? "by centre" : "at left, bottom");
        auto store = makeStore();
        store->bRegisterByCenter = byCenter;
        for (int i = 0; i < 3; ++i) {
            const int s = addRawSpot(*store, 2, 0, 0, codes("RRRRR"));
            SPOT_INFO& r = store->pSpots[2][s];
            r.Left = static_cast<UINT16>(10 + 40 * i);
            r.Right = static_cast<UINT16>(r.Left + 20);
            r.Top = 16;
            r.Bottom = 40;
            r.Kind = 3;
        }
        store->ReInit_gSpots(2, 200, 100);
        EXPECT_EQ(store->shift, 3);
        EXPECT_EQ(store->cellCap, 33);
        EXPECT_EQ(store->nItems, 3u);
        for (int i = 0; i < 3; ++i) {
            const SPOT_INFO& r = store->pSpots[2][i];
            const int x = byCenter ? (r.Left + r.Right) >> 1 : r.Left;
            const int y = byCenter ? (r.Top + r.Bottom) >> 1 : r.Bottom;
            UINT32* cell = store->rows[y >> 3][x >> 3];
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell[0], 1u);
            EXPECT_EQ(cell[1], static_cast<UINT32>(i));
        }
        store->Select_H_Lines(2, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(store->pSpots[2][i].Kind, 7);
    }
}

TEST(CContoursSpotsTest, ReversalTwiceRestoresTheSpot) {
    auto store = makeStore();
    std::vector<BYTE> path = codes("RRR3DD1LL7UU9");
    path.insert(path.begin() + 4, kCodeSaddle1); // a byte that is not a step stays in the path
    const int i = addRawSpot(*store, 0, 40, 40, path);
    SPOT_INFO& s = store->pSpots[0][i];
    int ex, ey;
    walkEnd(s, ex, ey);
    s.EndX = static_cast<INT16>(ex);
    s.EndY = static_cast<INT16>(ey);
    s.EndLink = 5;
    s.StartLink = 9;
    s.EndLinkToStart = 1;
    s.nUp = 1;
    s.nDown = 2;
    s.nLeft = 3;
    s.nRight = 4;
    const SPOT_INFO before = s;

    store->SpotRevers(0, i);
    EXPECT_EQ(s.StartX, ex);
    EXPECT_EQ(s.StartY, ey);
    EXPECT_EQ(s.OrgX, ex);
    EXPECT_EQ(s.EndX, 40);
    EXPECT_EQ(s.EndY, 40);
    EXPECT_EQ(s.EndLink, 9);
    EXPECT_EQ(s.StartLink, 5);
    EXPECT_EQ(s.EndLinkToStart, 1);
    EXPECT_EQ(s.nUp, 2);
    EXPECT_EQ(s.nRight, 3);
    EXPECT_EQ(s.PathLen, path.size());
    int rx, ry;
    walkEnd(s, rx, ry);
    EXPECT_EQ(rx, 40);
    EXPECT_EQ(ry, 40);
    store->SpotRevers(0, i);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    EXPECT_EQ(pathOf(s), path);

    // The full reversal computes the new start from the path and changes nothing else.
    store->FullSpotRevers(0, i);
    EXPECT_EQ(s.StartX, ex);
    EXPECT_EQ(s.StartY, ey);
    EXPECT_EQ(s.EndX, before.EndX);
    EXPECT_EQ(s.OrgX, before.OrgX);
    EXPECT_EQ(s.EndLink, before.EndLink);
    EXPECT_EQ(s.nUp, before.nUp);
    walkEnd(s, rx, ry);
    EXPECT_EQ(rx, 40);
    EXPECT_EQ(ry, 40);
    store->FullSpotRevers(0, i);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    EXPECT_EQ(pathOf(s), path);
}

TEST(CContoursSpotsTest, ReversalNeedsNoHeapRoom) {
    auto store = makeStore();
    const int i = addRawSpot(*store, 3, 5, 5, codes("RRDD"));
    int left = 0;
    store->Heap_GetFreeSpace(3, left);
    store->Heap_AllocSpace(3, left); // the heap is full
    store->FullSpotRevers(3, i);
    EXPECT_EQ(pathOf(store->pSpots[3][i]), codes("UULL"));
    EXPECT_EQ(store->pSpots[3][i].StartX, 7);
    EXPECT_EQ(store->pSpots[3][i].StartY, 7);
    // Indices outside the buffer are ignored.
    store->SpotRevers(3, 1);
    store->SpotRevers(3, -1);
    store->FullSpotRevers(4, 0);
    EXPECT_EQ(pathOf(store->pSpots[3][i]), codes("UULL"));
}
