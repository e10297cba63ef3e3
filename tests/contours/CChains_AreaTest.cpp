// Scan-line path area against a plain reference: the outline's pixels plus every pixel that a flood fill
// from outside the outline's box cannot reach.
#include "CChains.h"
#include "CContours.h"
#include "CVector.h"
#include "contours/ChainCodeSteps.h"

#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace spot_fixtures;

namespace {

// Pixels of the outline and those enclosed by it (4-connected fill of the outside).
int filledPolygonArea(int startX, int startY, const std::vector<BYTE>& path) {
    // The start is stored first, so n codes give n + 1 points and an empty path still gives one.
    std::vector<std::pair<int, int>> pts{{startX, startY}};
    int x = startX, y = startY;
    for (BYTE c : path) {
        x += quindle::contours::kSteps.dx[c];
        y += quindle::contours::kSteps.dy[c];
        pts.emplace_back(x, y);
    }
    // x and y hold the last point, which is in pts, so the limits start from a real pixel.
    int minX = x, maxX = x, minY = y, maxY = y;
    for (auto [px, py] : pts)
        minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py),
        maxY = std::max(maxY, py);
    // An inclusive span is max - min + 1; the other 2 leave a free margin of one cell on each
    // side, so the outside is one connected region. A 10 x 5 outline gets a 12 x 7 grid.
    const int w = maxX - minX + 3, h = maxY - minY + 3;
    std::vector<char> grid(static_cast<size_t>(w) * h, 0); // 1 outline, 2 outside
    for (auto [px, py] : pts)
        grid[(py - minY + 1) * w + (px - minX + 1)] = 1;
    // Cell 0 is a corner of the margin, so it cannot be an outline pixel.
    std::vector<int> stack{0};
    grid[0] = 2;
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        const int px = p % w, py = p / w;
        // Diagonal moves are left out because they would slip between two outline pixels joined by
        // a diagonal step, and the diamond would lose its interior.
        const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (auto& q : next) {
            // The check must precede the index: column -1 would otherwise address the last cell of
            // the row above.
            if (q[0] < 0 || q[1] < 0 || q[0] >= w || q[1] >= h)
                continue;
            char& g = grid[q[1] * w + q[0]];
            if (g == 0) {
                // Marking at the push keeps a cell from being stacked twice.
                g = 2;
                stack.push_back(q[1] * w + q[0]);
            }
        }
    }
    // Outline cells (1) and unreached cells (0) both count: for 10 x 5, 84 cells less 34 in the
    // margin give 50.
    return static_cast<int>(std::count_if(grid.begin(), grid.end(), [](char g) { return g != 2; }));
}

std::string repeat(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

// The store is declared before chains, which holds a raw pointer to it, so it is destroyed after
// chains. m_nBuf is 0 because add() puts its spots in buffer 0.
struct AreaFixture {
    std::unique_ptr<CContours> store = makeStore();
    CChains chains{200, 200};
    AreaFixture() {
        chains.m_pContours = store.get();
        chains.m_nBuf = 0;
    }
    // Returns the spot's index in pSpots[0]. Level defaults to 1, so the spot is measured alone; a
    // chain needs a higher Level on its first spot and an EndLink set by the test.
    int add(int x, int y, const std::string& text, int level = 1) {
        const int s = addRawSpot(*store, 0, x, y, codes(text));
        SPOT_INFO& rec = store->pSpots[0][s];
        rec.Level = static_cast<UINT16>(level);
        // The box of the path, as the collectors leave it.
        int px = x, py = y;
        // Starting the box at the first pixel gives an empty path a box of one pixel.
        rec.Left = rec.Right = static_cast<UINT16>(x);
        rec.Top = rec.Bottom = static_cast<UINT16>(y);
        for (BYTE c : codes(text)) {
            px += quindle::contours::kSteps.dx[c], py += quindle::contours::kSteps.dy[c];
            // px is narrowed to UINT16 for the comparison, so paths must stay at coordinates of 0
            // or more: -1 would become 65535 and spoil Right.
            rec.Left = std::min<UINT16>(rec.Left, px), rec.Right = std::max<UINT16>(rec.Right, px);
            rec.Top = std::min<UINT16>(rec.Top, py), rec.Bottom = std::max<UINT16>(rec.Bottom, py);
        }
        return s;
    }
};

} // namespace

TEST(CChainsAreaTest, OutlinesMatchTheFilledPolygon) {
    struct Case {
        const char* name;
        int x, y;
        std::string path;
    } cases[] = {
        {"rectangle 10 x 5", 3, 4, "RRRRRRRRRDDDDLLLLLLLLLUUUU"},
        {"the same, the other way round", 3, 4, "DDDDRRRRRRRRRUUUULLLLLLLLL"},
        {"square 1 x 1 (a single pixel)", 5, 5, ""},
        {"two pixels", 5, 5, "RL"},
        {"L shape", 2, 2,
         repeat('R', 4) + repeat('D', 6) + repeat('R', 6) + repeat('D', 3) + repeat('L', 10) +
             repeat('U', 9)},
        {"U shape", 2, 2,
         repeat('R', 3) + repeat('D', 6) + repeat('R', 4) + repeat('U', 6) + repeat('R', 3) + repeat('D', 9) +
             repeat('L', 10) + repeat('U', 9)},
        {"T shape", 2, 2,
         repeat('R', 12) + repeat('D', 3) + repeat('L', 4) + repeat('D', 6) + repeat('L', 4) +
             repeat('U', 6) + repeat('L', 4) + repeat('U', 3)},
        {"plus sign", 10, 2,
         repeat('R', 4) + repeat('D', 4) + repeat('R', 4) + repeat('D', 4) + repeat('L', 4) + repeat('D', 4) +
             repeat('L', 4) + repeat('U', 4) + repeat('L', 4) + repeat('U', 4) + repeat('R', 4) +
             repeat('U', 4)},
        {"diamond of diagonal steps", 10, 2,
         repeat('3', 6) + repeat('1', 6) + repeat('7', 6) + repeat('9', 6)},
        {"notch from the right", 2, 2,
         repeat('R', 10) + repeat('D', 3) + repeat('L', 6) + repeat('D', 3) + repeat('R', 6) +
             repeat('D', 3) + repeat('L', 10) + repeat('U', 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaFixture f;
        const int s = f.add(c.x, c.y, c.path);
        // The result is at least 1 in these cases, so -1 cannot pass if the call leaves pathLen
        // untouched.
        int pathLen = -1;
        const int area = f.chains.CalcPathArea(f.store->pSpots[0], s, pathLen);
        EXPECT_EQ(area, filledPolygonArea(c.x, c.y, codes(c.path)));
        // The start pixel counts too: "RL" has length 3 although it covers two pixels, and the
        // empty path has length 1.
        EXPECT_EQ(pathLen, static_cast<int>(c.path.size()) + 1);
    }
}

// Fixed numbers keep this check independent of the reference fill: 9 + 4 + 9 + 4 = 26 codes plus
// the start make 27.
TEST(CChainsAreaTest, RectangleOfTenByFive) {
    AreaFixture f;
    const int s = f.add(0, 0, "RRRRRRRRRDDDDLLLLLLLLLUUUU");
    int pathLen = 0;
    EXPECT_EQ(f.chains.CalcPathArea(f.store->pSpots[0], s, pathLen), 50);
    EXPECT_EQ(pathLen, 27);
}

// Areas are written out here because the reference does not close an open outline: its fill could
// enter through the gap.
TEST(CChainsAreaTest, RevisitedPixelsAndOpenEnds) {
    struct Case {
        const char* name;
        std::string path;
        int area;
    } cases[] = {
        // A spur into the region and back visits its pixels twice.
        {"spur inside", "RRRRDURRRRRDDDDLLLLLLLLLUUUU", 50},
        // The outline stops short of its start: the gap is closed vertically at the last x.
        {"open, closed at the last x", "RRRRRRRRRDDDDLLLLLLLLL", 50},
        {"open, ending one row below the start", "RRRRRRRRRDDDDLLLLLLLLLUUU", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaFixture f;
        const int s = f.add(1, 1, c.path);
        int pathLen = 0;
        EXPECT_EQ(f.chains.CalcPathArea(f.store->pSpots[0], s, pathLen), c.area);
    }
}

// The first spot ends at (9, 2) and the second starts at (9, 3), so together they outline rows 0
// to 4 without sharing a pixel. Level 2 on the first spot lets the walk take both.
TEST(CChainsAreaTest, ChainOfSpotsIsOneOutline) {
    AreaFixture f;
    const int a = f.add(0, 0, "RRRRRRRRRDD", 2);
    const int b = f.add(9, 3, "DLLLLLLLLLUUU", 1);
    f.store->pSpots[0][a].EndLink = static_cast<INT16>(b);
    int pathLen = 0;
    EXPECT_EQ(f.chains.CalcPathArea(f.store->pSpots[0], a, pathLen), 50);
    EXPECT_EQ(pathLen, 11 + 1 + 13 + 1);

    // With Level 1 only the first spot counts; the gap down to its start row is closed vertically.
    f.store->pSpots[0][a].Level = 1;
    // The link to b is still set, so Level alone ends the walk. Ten pixels in row 0 and one each
    // in rows 1 and 2 make 12.
    EXPECT_EQ(f.chains.CalcPathArea(f.store->pSpots[0], a, pathLen), 10 + 1 + 1);
    EXPECT_EQ(pathLen, 12);
}

TEST(CChainsAreaTest, NothingToMeasure) {
    AreaFixture f;
    const int s = f.add(0, 0, "RRDDLLUU", 0);
    // A nonzero start value shows that pathLen is reset even when no spot is measured.
    int pathLen = 7;
    EXPECT_EQ(f.chains.CalcPathArea(f.store->pSpots[0], s, pathLen), 0);
    EXPECT_EQ(pathLen, 0);
    EXPECT_EQ(f.chains.CalcPathArea(nullptr, 0, pathLen), 0);
    EXPECT_EQ(f.chains.CalcPathArea(f.store->pSpots[0], -1, pathLen), 0);
    // A spot index the buffer does not hold.
    EXPECT_EQ(f.chains.CalcPathArea(f.store->pSpots[0], 5, pathLen), 0);
    // A link to a spot the buffer does not hold is not followed.
    f.store->pSpots[0][s].Level = 3;
    f.store->pSpots[0][s].EndLink = 3000;
    // The first spot is still measured: 8 outline pixels and the enclosed centre.
    EXPECT_EQ(f.chains.CalcPathArea(f.store->pSpots[0], s, pathLen), 9);
}

TEST(CChainsAreaTest, RunsOfOneRow) {
    CChains chains(16, 16);
    CVector<AREA_LINE> row;
    int y = 3;
    for (int x : {5, 6, 4, 9, 5, 10}) {
        int px = x;
        chains.AddYcoords(y, px, row);
    }
    // 5 starts a run, 6 and 4 grow it, 9 starts another, 5 (inside) a third, 10 grows the second.
    ASSERT_EQ(row.count, 3);
    EXPECT_EQ(row[0].Start, 4);
    EXPECT_EQ(row[0].End, 6);
    EXPECT_EQ(row[1].Start, 9);
    EXPECT_EQ(row[1].End, 10);
    EXPECT_EQ(row[2].Start, 5);
    EXPECT_EQ(row[2].Y, 3);
    EXPECT_EQ(row[2].Partner, -1);

    // Sorted, the inner run merges into the first.
    std::swap(row[1].Start, row[2].Start);
    std::swap(row[1].End, row[2].End);
    // The swaps above put the runs in order of Start: [4, 6], [5, 5], [9, 10]. The merged run must
    // keep End 6 and not take the inner run's 5.
    chains.ShrinkYcoords(row);
    ASSERT_EQ(row.count, 2);
    EXPECT_EQ(row[0].End, 6);

    short left, mid, right;
    CVector<AREA_LINE> above;
    int ay = 2;
    for (int x : {0, 1, 2, 3}) {
        int px = x;
        chains.AddYcoords(ay, px, above);
    }
    for (int x : {12, 13}) {
        int px = x;
        chains.AddYcoords(ay, px, above);
    }
    // [4, 6] against [0, 3] (left, touching diagonally) and [12, 13] (not touching).
    EXPECT_EQ(chains.CountConnectedLines(4, 6, above, left, mid, right), 1);
    // left, mid and right receive indices into above, or -1 where no run has that role.
    EXPECT_EQ(left, 0);
    EXPECT_EQ(mid, -1);
    EXPECT_EQ(right, -1);
    // [1, 2] lies strictly inside [0, 3].
    EXPECT_EQ(chains.CountConnectedLines(1, 2, above, left, mid, right), 1);
    EXPECT_EQ(mid, 0);
}
