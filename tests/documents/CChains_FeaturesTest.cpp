// The feature driver over a buffer: selection, min/max and corner records in the store with their
// capacity rules, orientation flags, table lines and the receipt kinds; and the smaller drivers.
#include "CChains.h"
#include "CContours.h"
#include "documents/Quindle_Tables.h"

#include "CImage.h"
#include "support/PathWalk.h"
#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace spot_fixtures;

namespace {

std::string repeat(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

// Counter-clockwise on the page (an outer contour): down the left side, right, up, left along the top.
std::string rectangle(int w, int h) {
    return repeat('D', h) + repeat('R', w) + repeat('U', h) + repeat('L', w);
}
// The same outline clockwise (a hole).
std::string rectangleClockwise(int w, int h) {
    return repeat('R', w) + repeat('D', h) + repeat('L', w) + repeat('U', h);
}
std::string triangle(int n) {
    return repeat('D', n) + repeat('R', n) + repeat('7', n);
}

// A traced closed spot with its box, as the collection leaves it.
int addClosed(CContours& store, int buf, int x, int y, const std::string& text, float gradAv = 100.0f) {
    const int s = addRawSpot(store, buf, x, y, codes(text));
    SPOT_INFO& r = store.pSpots[buf][s];
    r.Flags = SF_TRACED | SF_CLOSED;
    r.Level = 1;
    r.GradAv = gradAv;
    int px = x, py = y;
    r.Left = r.Right = static_cast<UINT16>(x);
    r.Top = r.Bottom = static_cast<UINT16>(y);
    for (BYTE c : codes(text)) {
        path_walk::step(c, px, py);
        r.Left = std::min<UINT16>(r.Left, px), r.Right = std::max<UINT16>(r.Right, px);
        r.Top = std::min<UINT16>(r.Top, py), r.Bottom = std::max<UINT16>(r.Bottom, py);
    }
    r.CenterX = (r.Left + r.Right) / 2.0f;
    r.CenterY = (r.Top + r.Bottom) / 2.0f;
    return s;
}

struct FeatureFixture {
    std::unique_ptr<CContours> store = makeStore();
    CChains chains{600, 600};
    CImage grad{600, 600, 16};
    FeatureFixture() {
        chains.m_pContours = store.get();
        chains.m_nBuf = 0;
    }
    void run(int buf, bool withLines, int maxShortLen = 300) {
        chains.Feature_Extruct(buf, grad, store.get(), store->nSpots[buf], withLines, maxShortLen);
    }
    SPOT_INFO& spot(int i, int buf = 0) { return store->pSpots[buf][i]; }
};

} // namespace

TEST(CChainsFeaturesTest, MinMaxModeGivesEverySelectedSpotItsRecords) {
    FeatureFixture f;
    const int small = addClosed(*f.store, 0, 5, 5, "DRRULL"); // 7 points
    const int outer = addClosed(*f.store, 0, 20, 20, rectangle(100, 60));
    const int hole = addClosed(*f.store, 0, 200, 20, rectangleClockwise(80, 40));
    const int untraced = addClosed(*f.store, 0, 20, 200, rectangle(30, 30));
    f.spot(untraced).Flags = SF_CLOSED;
    for (int i = 0; i < 4; ++i)
        f.spot(i).nInnerSpots = 5, f.spot(i).nCorners = -7;

    f.run(0, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.spot(i).nInnerSpots, 0) << i;
    EXPECT_EQ(f.spot(small).nCorners, 0);
    EXPECT_EQ(f.spot(untraced).nCorners, -7); // not selected: untouched

    const SPOT_INFO& o = f.spot(outer);
    const SPOT_INFO& h = f.spot(hole);
    EXPECT_EQ(o.Flags & (SF_OUTER | SF_INNER), SF_OUTER);
    EXPECT_EQ(h.Flags & (SF_OUTER | SF_INNER), SF_INNER);
    EXPECT_EQ(o.nCorners, 8);
    EXPECT_EQ(o.FirstCorner.index, 0);
    EXPECT_GT(h.nCorners, 0);
    EXPECT_EQ(h.FirstCorner.index, o.nCorners);
    EXPECT_EQ(f.store->nCorners[0][0], 2);
    EXPECT_EQ(f.store->nCorners[2][0], o.nCorners + h.nCorners);
    for (int i = 0; i < o.nCorners + h.nCorners; ++i)
        EXPECT_EQ(f.store->MinMaxPoints(0)[i].Spot, i < o.nCorners ? outer : hole);
    // The direction signature: 64 values, the mean brought into (0, 360].
    float sum = 0;
    for (float a : o.DirAngles)
        sum += a;
    EXPECT_GT(sum / 64, 0.0f);
    EXPECT_LE(sum / 64, 360.0f);
    // Without lines nothing reaches the table lines and no kind is set.
    EXPECT_EQ(f.store->tableLines[0].count, 0);
    EXPECT_EQ(o.Kind, 0);

    // A second run finds every spot already taken into a point list.
    f.run(0, false);
    EXPECT_EQ(f.store->nCorners[0][0], 0);
    EXPECT_EQ(f.store->nCorners[2][0], 0);
}

TEST(CChainsFeaturesTest, SelectionFollowsTheModes) {
    struct Case {
        const char* name;
        int selectMode, cornerMode, takeMarked;
        UINT32 flags;
        bool selected;
    } cases[] = {
        {"traced, select mode", 1, 0, 0, SF_TRACED | SF_CLOSED, true},
        {"already in a point list", 1, 0, 0, SF_TRACED | SF_CLOSED | SF_POINTLIST, false},
        {"open head without the switch", 1, 0, 0, SF_OPENHEAD, false},
        {"open head with the switch", 1, 0, 1, SF_OPENHEAD, true},
        {"corner mode takes traced spots", 0, 1, 1, SF_TRACED | SF_CLOSED, true},
        {"corner mode leaves open heads", 0, 1, 1, SF_OPENHEAD, false},
        {"neither mode selects nothing", 0, 0, 1, SF_TRACED | SF_CLOSED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureFixture f;
        const int s = addClosed(*f.store, 0, 20, 20, rectangle(40, 30));
        f.spot(s).Flags = c.flags;
        f.chains.m_nSelectMode = c.selectMode;
        f.chains.m_bCornerMode = c.cornerMode;
        f.chains.m_bTakeMarkedSpots = static_cast<UINT8>(c.takeMarked);
        f.run(0, false);
        EXPECT_EQ(f.store->nCorners[0][0], c.selected ? 1 : 0);
    }
}

TEST(CChainsFeaturesTest, ReceiptOutlinesBecomeLinesAndBoxes) {
    struct Case {
        const char* name;
        int w, h;
        int lines;
        UINT16 kind;
        UINT32 flag;
    } cases[] = {
        {"rectangle: four sides make a box", 100, 60, 4, 16, SF_BOX},
        {"flat: two horizontal lines", 200, 2, 2, 15, SF_HLINE},
        {"tall: two vertical lines", 2, 200, 2, 14, SF_VLINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureFixture f;
        f.store->bRegisterByCenter = 1;
        const int s = addClosed(*f.store, 0, 20, 20, rectangle(c.w, c.h));
        f.run(0, true, 300);
        EXPECT_EQ(f.store->tableLines[0].count, c.lines);
        EXPECT_EQ(f.spot(s).Kind, c.kind);
        EXPECT_EQ(f.spot(s).Flags & (SF_HLINE | SF_VLINE | SF_BOX), c.flag);
        for (int i = 0; i < f.store->tableLines[0].count; ++i)
            EXPECT_EQ(f.store->tableLines[0][i].Spot, s);
    }
}

TEST(CChainsFeaturesTest, ReceiptLinesReachTheLineStore) {
    FeatureFixture f;
    f.store->bRegisterByCenter = 1;
    addClosed(*f.store, 0, 20, 20, rectangle(100, 60));
    // The path has 321 points: long enough for lines passed on with minimum 300, and its four sides
    // are longer than 50 and shorter than 300, so the receipt step stores them as well as the table step.
    f.run(0, true, 300);
    EXPECT_EQ(f.store->nVLines[0], 8);
    int vertical = 0, horizontal = 0;
    for (int i = 0; i < f.store->nVLines[0]; ++i)
        (f.store->vLines[0][i].Kind == kVLineVertical ? vertical : horizontal) += 1;
    EXPECT_EQ(vertical, 4);
    EXPECT_EQ(horizontal, 4);

    // Without the receipt switch the kind stays and only the table step passes the lines on.
    FeatureFixture g;
    const int s = addClosed(*g.store, 0, 20, 20, rectangle(100, 60));
    g.run(0, true, 300);
    EXPECT_EQ(g.spot(s).Kind, 0);
    EXPECT_EQ(g.store->tableLines[0].count, 4);
    EXPECT_EQ(g.store->nVLines[0], 4);
}

TEST(CChainsFeaturesTest, CornerRecordsStopAtTheArrayAndResumeForSmallerSpots) {
    // 200 spots per buffer give buffer 0 a corner array of 2500 records. A rectangle takes 20 records
    // (four corners, five records each), a triangle 15 and a plus sign 60.
    FeatureFixture f;
    f.store->ReInitializMem(200, 1024);
    ASSERT_EQ(f.store->cornerCap[0], 2500);
    f.chains.m_bCornerMode = 1;
    f.chains.m_nSelectMode = 0;
    for (int i = 0; i < 123; ++i)
        addClosed(*f.store, 0, 10 + (i % 20) * 20, 10 + (i / 20) * 20, rectangle(8, 8));
    const std::string plus = repeat('R', 4) + repeat('D', 4) + repeat('R', 4) + repeat('D', 4) +
                             repeat('L', 4) + repeat('D', 4) + repeat('L', 4) + repeat('U', 4) +
                             repeat('L', 4) + repeat('U', 4) + repeat('R', 4) + repeat('U', 4);
    const int big = addClosed(*f.store, 0, 450, 300, plus);             // 2460 + 60 > 2500: none
    const int tri = addClosed(*f.store, 0, 450, 400, triangle(6));      // 2475
    const int rect = addClosed(*f.store, 0, 450, 450, rectangle(8, 8)); // 2495
    const int tri2 = addClosed(*f.store, 0, 450, 500, triangle(6));     // 2510 > 2500: none
    f.run(0, false);
    for (int i = 0; i < 123; ++i)
        ASSERT_EQ(f.spot(i).nCorners, 20) << i;
    EXPECT_EQ(f.spot(big).nCorners, 0);
    EXPECT_EQ(f.spot(tri).nCorners, 15);
    EXPECT_EQ(f.spot(rect).nCorners, 20);
    EXPECT_EQ(f.spot(tri2).nCorners, 0);
    EXPECT_EQ(f.store->nCorners[1][0], 2495);
    EXPECT_EQ(f.store->nCorners[0][0], 127);
    // Each spot's records follow the previous spot's in the array.
    const CORNER_POINT* base = f.store->CornerPoints(0);
    EXPECT_EQ(f.spot(0).FirstCorner.pointer, base);
    EXPECT_EQ(f.spot(tri).FirstCorner.pointer, base + 2460);
    EXPECT_EQ(f.spot(rect).FirstCorner.pointer, base + 2475);
    // The first record of each corner group is a corner of the path.
    const CORNER_POINT& c0 = *f.spot(rect).FirstCorner.pointer;
    float nearest = 1000;
    for (float cx : {450.0f, 458.0f})
        for (float cy : {450.0f, 458.0f})
            nearest = std::min(nearest, std::fabs(c0.x - cx) + std::fabs(c0.y - cy));
    EXPECT_LE(nearest, 2.0f);
}

TEST(CChainsFeaturesTest, CornerRecordsStopAtFiftyThousandPerBuffer) {
    // With 5000 spots the corner array holds 62,500 records, but a buffer takes at most 50,000.
    FeatureFixture f;
    f.store->ReInitializMem(5000, 2048);
    ASSERT_EQ(f.store->cornerCap[0], 62500);
    f.chains.m_bCornerMode = 1;
    f.chains.m_nSelectMode = 0;
    for (int i = 0; i < 2500; ++i)
        addClosed(*f.store, 0, 10 + (i % 50) * 11, 10 + (i / 50) * 11, rectangle(8, 8));
    const int tri = addClosed(*f.store, 0, 560, 560, triangle(6));
    f.run(0, false);
    EXPECT_EQ(f.spot(2499).nCorners, 20);
    EXPECT_EQ(f.spot(tri).nCorners, 0);
    EXPECT_EQ(f.store->nCorners[1][0], 50000);
}

TEST(CChainsFeaturesTest, LineGradientOnTheClampedLine) {
    CChains chains(64, 64);
    CImage grad(40, 30, 16);
    // Gradient 10 x + y at every pixel.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const UINT16 v = static_cast<UINT16>(10 * x + y);
            std::memcpy(grad.GetPtrXY(x, y), &v, 2);
        }
    struct Case {
        const char* name;
        TABLE_LINE line;
        INT16 x1, y1, x2, y2;
        float avGrad;
    };
    auto line = [](UINT16 kind, INT16 x1, INT16 y1, INT16 x2, INT16 y2, float slope, float intercept) {
        TABLE_LINE l;
        std::memset(&l, 0, sizeof l);
        l.Kind = kind, l.X1 = x1, l.Y1 = y1, l.X2 = x2, l.Y2 = y2, l.Slope = slope, l.Intercept = intercept;
        l.AvGrad = -1;
        return l;
    };
    const Case cases[] = {
        // x 0..39 on y = 5 after clamping: mean of 10 x + 5.
        {"horizontal line sticking out on both sides", line(1, -10, 5, 60, 5, 0, 5), 0, 5, 39, 5, 200.0f},
        // x = 3 for y 0..29 (the fitted x clamps too): mean of 30 + y.
        {"vertical line", line(8, 3, -4, 3, 44, 0, 3), 3, 0, 3, 29, 44.5f},
        // y = x / 2 - 20 lies above the image for x < 40: every sample on row 0.
        {"sloped line clamped to the top row", line(4, 0, 0, 39, 0, 0.5f, -40), 0, 0, 39, 0, 195.0f},
        {"other kinds are only clamped", line(16, -3, 50, 70, -2, 0, 0), 0, 29, 39, 0, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TABLE_LINE l = c.line;
        chains.CalcLineAvGrad(l, grad);
        EXPECT_EQ(l.X1, c.x1);
        EXPECT_EQ(l.Y1, c.y1);
        EXPECT_EQ(l.X2, c.x2);
        EXPECT_EQ(l.Y2, c.y2);
        EXPECT_FLOAT_EQ(l.AvGrad, c.avGrad);
    }
    // An 8-bit image is no gradient image: the ends are clamped, nothing is measured.
    CImage grey(40, 30, 8);
    TABLE_LINE l = line(1, -5, 5, 60, 5, 0, 5);
    chains.CalcLineAvGrad(l, grey);
    EXPECT_EQ(l.X1, 0);
    EXPECT_EQ(l.X2, 39);
    EXPECT_EQ(l.AvGrad, -1.0f);
}

TEST(CChainsFeaturesTest, OpenSpotsGiveTheirLines) {
    FeatureFixture f;
    const int open = addRawSpot(*f.store, 0, 10, 100, codes(repeat('R', 80)));
    f.spot(open).GradAv = 100;
    f.spot(open).Level = 0;
    const int shortOpen = addRawSpot(*f.store, 0, 10, 200, codes(repeat('R', 8)));
    f.spot(shortOpen).GradAv = 100;
    addClosed(*f.store, 0, 20, 20, rectangle(60, 40));
    f.chains.AddNonCloseHVlines(0, f.grad, f.store.get(), f.store->nSpots[0], false, 5);
    EXPECT_EQ(f.spot(open).Level, 1);
    ASSERT_EQ(f.store->tableLines[0].count, 1);
    const TABLE_LINE& l = f.store->tableLines[0][0];
    EXPECT_EQ(l.Spot, open);
    EXPECT_EQ(l.Kind, kLineDir0);
    EXPECT_EQ(l.X1, 10);
    EXPECT_EQ(l.X2, 90);
    EXPECT_EQ(f.store->nVLines[0], 1);
}

TEST(CChainsFeaturesTest, SmallerDrivers) {
    FeatureFixture f;
    const int sq = addClosed(*f.store, 0, 50, 50, rectangle(40, 40));
    const int lone = addRawSpot(*f.store, 0, 10, 10, codes("RRRR"));
    f.spot(lone).Level = 0;

    // A square turned by a quarter is the same square: the same direction signature except for a
    // sample or two at each corner, where the path's start point differs.
    f.chains.m_bClosedPath = 1;
    f.chains.Feature_Extruct_4_Rot(0, f.store.get(), sq, 0);
    float upright[64];
    std::memcpy(upright, f.spot(sq).DirAngles, sizeof upright);
    f.chains.Feature_Extruct_4_Rot(0, f.store.get(), sq, 1);
    int same = 0;
    for (int i = 0; i < 64; ++i)
        same += std::fabs(f.spot(sq).DirAngles[i] - upright[i]) < 1.0f;
    EXPECT_GE(same, 56);

    EXPECT_EQ(f.chains.Feature_Extruct_4_Tables(0, f.store.get(), sq), 161);
    EXPECT_FLOAT_EQ(f.chains.GetChainsParRef()[0].x, 50.0f);
    EXPECT_EQ(f.chains.Feature_Extruct_4_Tables(0, f.store.get(), lone), 0);
}

TEST(CChainsFeaturesTest, BadInputChangesNothing) {
    FeatureFixture f;
    const int s = addClosed(*f.store, 0, 20, 20, rectangle(30, 30));
    f.chains.Feature_Extruct(0, f.grad, nullptr, 10, true, 300);
    f.chains.Feature_Extruct(7, f.grad, f.store.get(), 10, true, 300);
    f.chains.Feature_Extruct(-1, f.grad, f.store.get(), 10, true, 300);
    EXPECT_EQ(f.spot(s).Flags & SF_POINTLIST, 0u);
    f.chains.Feature_Extruct_4_Rot(0, f.store.get(), 5, 1);
    EXPECT_EQ(f.chains.Feature_Extruct_4_Tables(0, f.store.get(), -1), 0);
    EXPECT_EQ(f.chains.Feature_Extruct_4_Tables(9, f.store.get(), 0), 0);
    // More spots asked for than the buffer holds: only those held are visited.
    f.run(0, true);
    f.chains.Feature_Extruct(0, f.grad, f.store.get(), 100000, true, 300);
    EXPECT_EQ(f.store->nCorners[0][0], 0);
    // An empty gradient image: lines are cut but not measured.
    FeatureFixture g;
    CImage empty;
    addClosed(*g.store, 0, 20, 20, rectangle(60, 40));
    g.chains.Feature_Extruct(0, empty, g.store.get(), 1, true, 300);
    EXPECT_EQ(g.store->tableLines[0].count, 4);
    // The object gets its own buffer and store back.
    EXPECT_EQ(g.chains.m_pContours, g.store.get());
    EXPECT_EQ(g.chains.m_nBuf, 0);
}
