// Clearing of table rules: a rule on paper painted over, a rule beside a dark cell painted from its
// bright side to the middle, the border rows left alone, edges without a bright side never started from,
// vertical rules, short far edges, and the cover intervals.
#include "documents/Quindle_Tables.h"

#include "support/TableSegments.h"

#include <gtest/gtest.h>

namespace {

using table_segments::addFinal;
using table_segments::fillRect;
using table_segments::finder;
using table_segments::paper;
using table_segments::segment;

// Paints rules as dark rectangles on a blank page, registers both edges of each as final lines,
// rebuilds the end point grid and then checks which pixels the clearing repainted. The finder
// built here gets one white peak, 249, and one threshold, 128, for the whole page, so a cleared
// pixel reads 249 and ink is whatever lies below 128. The side flags given to an edge name its
// brighter side: 1 left, 2 right, 4 above, 8 below. The cover interval test needs no page and
// calls static functions only.
std::unique_ptr<Quindle_Tables> clearingFinder(int w, int h) {
    auto t = finder(w, h);
    std::fill(std::begin(t->m_WhitePeak), std::end(t->m_WhitePeak), 249);
    std::fill(std::begin(t->m_MidThreshold), std::end(t->m_MidThreshold), 128);
    return t;
}

// Ink pixels (below 128) in the inclusive rectangle.
int inkIn(CImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    // Both ends are included, so rows 100 to 103 count as four.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += *img.GetPtrXY(x, y) < 128;
    return n;
}

TEST(Quindle_TablesClearTest, RuleOnPaperIsPaintedOver) {
    auto t = clearingFinder(400, 200);
    CImage img = paper(400, 200);
    fillRect(img, 50, 100, 349, 103, 0);
    addFinal(*t, segment(50, 100, 349, 100, 4), Quindle_Tables::kHorizontal);
    addFinal(*t, segment(50, 103, 349, 103, 8), Quindle_Tables::kHorizontal);
    // The grid is rebuilt after the last edge is added and before the clearing. Tests on final
    // lines pass true first, those on raw segments pass false.
    t->RebuildEndPointGrid(true, false);
    t->ClearHorizontalRules(img);
    EXPECT_EQ(inkIn(img, 50, 100, 348, 103), 0);
    EXPECT_EQ(*img.GetPtrXY(200, 101), 249);
    // Clearing sets bit 16 on both edges of the rule. The mask leaves the bright side bits 4 and 8
    // out of the check.
    EXPECT_TRUE(t->m_FinalLines[0].SideFlags & 16);
    EXPECT_TRUE(t->m_FinalLines[1].SideFlags & 16);
}

TEST(Quindle_TablesClearTest, RuleBesideADarkCellIsPaintedToTheMiddle) {
    auto t = clearingFinder(400, 200);
    CImage img = paper(400, 200);
    fillRect(img, 50, 100, 349, 103, 0);
    // At 40 the cell itself counts as ink, so this test reads single pixels instead of calling
    // inkIn. Of the four rule rows the two on the bright side, 100 and 101, turn to paper, while
    // 102 and 103 stay.
    fillRect(img, 50, 104, 349, 150, 40);
    addFinal(*t, segment(50, 100, 349, 100, 4), Quindle_Tables::kHorizontal);
    addFinal(*t, segment(50, 103, 349, 103, 8), Quindle_Tables::kHorizontal);
    t->RebuildEndPointGrid(true, false);
    t->ClearHorizontalRules(img);
    for (int x : {60, 200, 340}) {
        EXPECT_EQ(*img.GetPtrXY(x, 100), 249) << x;
        EXPECT_EQ(*img.GetPtrXY(x, 101), 249) << x;
        EXPECT_EQ(*img.GetPtrXY(x, 102), 0) << x;
        EXPECT_EQ(*img.GetPtrXY(x, 103), 0) << x;
        EXPECT_EQ(*img.GetPtrXY(x, 104), 40) << x;
    }
}

TEST(Quindle_TablesClearTest, RulesNotCleared) {
    struct Case {
        const char* name;
        int y0, y1; // the two edges
        int x0, x1; // their extent
        UINT16 f0, f1;
    };
    // Flags 12 are 4 and 8 together, which names no single brighter side. The last case has edges
    // only 31 columns long.
    const Case cases[] = {{"within 7 rows of the top", 3, 6, 50, 349, 4, 8},
                          {"no bright side on either edge", 100, 103, 50, 349, 12, 12},
                          {"two short edges 20 apart", 100, 120, 50, 80, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = clearingFinder(400, 200);
        CImage img = paper(400, 200);
        fillRect(img, c.x0, c.y0, c.x1, c.y1, 0);
        addFinal(*t, segment(c.x0, c.y0, c.x1, c.y0, c.f0), Quindle_Tables::kHorizontal);
        addFinal(*t, segment(c.x0, c.y1, c.x1, c.y1, c.f1), Quindle_Tables::kHorizontal);
        t->RebuildEndPointGrid(true, false);
        // Comparing totals over the whole page also catches paint that lands away from the rule.
        // The first case starts with 300 x 4 = 1200 ink pixels.
        const int before = inkIn(img, 0, 0, 399, 199);
        t->ClearHorizontalRules(img);
        EXPECT_EQ(inkIn(img, 0, 0, 399, 199), before);
    }
}

TEST(Quindle_TablesClearTest, VerticalRulesIncludingThePageEdge) {
    auto t = clearingFinder(300, 300);
    CImage img = paper(300, 300);
    fillRect(img, 100, 50, 103, 250, 0);
    // This rule starts in column 0, so there is no paper to its left to sample or to paint from.
    fillRect(img, 0, 50, 2, 250, 0);
    addFinal(*t, segment(100, 50, 100, 250, 1), Quindle_Tables::kVertical);
    addFinal(*t, segment(103, 50, 103, 250, 2), Quindle_Tables::kVertical);
    addFinal(*t, segment(0, 50, 0, 250, 1), Quindle_Tables::kVertical);
    addFinal(*t, segment(2, 50, 2, 250, 2), Quindle_Tables::kVertical);
    t->RebuildEndPointGrid(true, false);
    t->ClearVerticalRules(img);
    EXPECT_EQ(inkIn(img, 100, 50, 103, 249), 0);
    EXPECT_EQ(inkIn(img, 0, 50, 2, 249), 0);
}

TEST(Quindle_TablesClearTest, CoverIntervals) {
    std::vector<int> s, e;
    int n = 0;
    EXPECT_EQ(Quindle_Tables::AddCoverInterval(0, 10, &n, s, e), 0);
    EXPECT_EQ(Quindle_Tables::AddCoverInterval(2, 5, &n, s, e), -1);
    // 5 to 20 overlaps the stored 0 to 10 and stretches it to 0 to 20, so the count stays 1. The 2
    // to 5 before it was already covered and gave -1.
    EXPECT_EQ(Quindle_Tables::AddCoverInterval(5, 20, &n, s, e), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(e[0], 20);
    EXPECT_EQ(Quindle_Tables::AddCoverInterval(30, 35, &n, s, e), 0);
    EXPECT_EQ(n, 2);
    // Intervals include both ends: 0 to 20 is 21 long, 30 to 35 is 6, and 27 of 41 gives 65
    // percent in whole numbers.
    EXPECT_EQ(Quindle_Tables::CoverPercent(0, 40, n, s, e), (21 + 6) * 100 / 41);
    // Neighbours lie 5 apart and cannot merge. With two intervals stored already, 98 of these 200
    // fill the list to its limit of 100.
    for (int k = 0; k < 200; ++k)
        Quindle_Tables::AddCoverInterval(100 + 10 * k, 105 + 10 * k, &n, s, e);
    EXPECT_EQ(n, 100);
    // A reversed range has length 4 - 5 + 1 = 0 and must give 0, not a division by zero.
    EXPECT_EQ(Quindle_Tables::CoverPercent(5, 4, n, s, e), 0);
}

} // namespace
