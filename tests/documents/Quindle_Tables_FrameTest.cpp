// Table frame of the table finder: enough long rules, angle, top and bottom rules, left and right rules
// by their distance to the long rules' ends, the regular pitch of a box row, polyline lookups, and the
// frame rectangle with the painting outside it.
#include "documents/Quindle_Tables.h"

#include "support/TableSegments.h"
#include "support/TraceLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using table_segments::addFinal;
using table_segments::finder;
using table_segments::paper;
using table_segments::segment;

// Six long rules 100 pixels apart from y = 200 with the given slope, and `shorter` rules of 300 pixels
// between them.
void addRules(Quindle_Tables& t, int shorter, int x0 = 200, int x1 = 2200, float slope = 0.0f) {
    // In a fresh finder these six take indices 0 to 5, which the tests below rely on when they
    // read m_FinalLines[0] and m_FinalLines[5].
    for (int k = 0; k < 6; ++k) {
        const int y = 200 + 100 * k;
        // Adding 0.5 before the cut rounds a positive offset: slope 0.02 over 2000 pixels gives
        // 40.5, so the second end lies 40 pixels lower.
        addFinal(t, segment(x0, y, x1, y + static_cast<int>(slope * (x1 - x0) + 0.5f)),
                 Quindle_Tables::kHorizontal);
    }
    // With 25 of them the last lies at y = 685, still above the lowest long rule at 700. The
    // offset of 5 keeps them off the rows of level long rules.
    for (int k = 0; k < shorter; ++k)
        addFinal(t, segment(500, 205 + 20 * k, 800, 205 + 20 * k), Quindle_Tables::kHorizontal);
}

// One short rule decides the outcome: 6 + 25 = 31 rules give a frame, 6 + 24 = 30 do not.
TEST(Quindle_TablesFrameTest, EnoughLongAndMiddleRules) {
    for (const int shorter : {25, 24}) {
        SCOPED_TRACE(shorter);
        auto t = finder(2550, 3300);
        addRules(*t, shorter);
        TraceLog log;
        EXPECT_EQ(t->LocateTableFrame(), shorter == 25);
        EXPECT_EQ(t->m_bStructureFound, shorter == 25 ? 1 : 0);
        // Expected in both cases, so this value must not depend on whether a frame was found.
        EXPECT_FLOAT_EQ(t->m_fLineWidth, 40.0f);
        if (shorter == 25) {
            // Kind 64 marks the top rule and 128 the bottom one, here the first and last long
            // rules added.
            EXPECT_EQ(t->m_FinalLines[0].Kind, 64);
            EXPECT_EQ(t->m_FinalLines[5].Kind, 128);
            // Both ends count towards the length: 2200 - 200 + 1 = 2001.
            EXPECT_NEAR(t->m_fAvRuleLength, 2001.0f, 0.01f);
            EXPECT_TRUE(log.has("Table Angle = "));
        } else {
            // A failed search must leave the kind of each line as it was, with no border marked
            // and nothing cancelled.
            for (int i = 0; i < t->m_FinalLines.count; ++i)
                EXPECT_EQ(t->m_FinalLines[i].Kind, Quindle_Tables::kHorizontal) << i;
        }
    }
}

TEST(Quindle_TablesFrameTest, AngleAndLinesOutsideTheRules) {
    auto t = finder(2550, 3300);
    addRules(*t, 25, 200, 2200, 0.02f);
    // The sloped top rule covers y = 200 to 240 and the bottom one 700 to 740, so 120 and 900 lie
    // clearly outside and 450 between them. The indices stay usable after the search because a
    // dropped line is marked kCancelled, not removed.
    const int above = addFinal(*t, segment(300, 120, 600, 120), Quindle_Tables::kHorizontal);
    const int below = addFinal(*t, segment(300, 900, 600, 900), Quindle_Tables::kHorizontal);
    const int inside = addFinal(*t, segment(300, 450, 600, 450), Quindle_Tables::kHorizontal);
    ASSERT_TRUE(t->LocateTableFrame());
    // The angle is in degrees, about 1.146 for a slope of 0.02.
    EXPECT_NEAR(t->m_fTableAngle, std::atan(0.02f) * 57.29578f, 0.01f);
    EXPECT_EQ(t->m_FinalLines[above].Kind, Quindle_Tables::kCancelled);
    EXPECT_EQ(t->m_FinalLines[below].Kind, Quindle_Tables::kCancelled);
    EXPECT_EQ(t->m_FinalLines[inside].Kind, Quindle_Tables::kHorizontal);
}

TEST(Quindle_TablesFrameTest, LeftAndRightRulesByTheirDistance) {
    struct Case {
        int leftX, rightX;
        bool left, right;
    };
    // Left: 1 to 10 pixels left of the rules' first ends; right: 0 to 10 right of their second ends.
    const Case cases[] = {{190, 2200, true, true}, {200, 2211, false, false}, {189, 2210, false, true}};
    // The cases sit on both sides of each limit: 190 is 10 pixels left and taken, 189 is 11 and
    // refused, 200 is 0 and refused; 2210 is 10 right and taken, 2211 is 11 and refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftX << " / " << c.rightX);
        auto t = finder(2550, 3300);
        addRules(*t, 25);
        // Two long rules in the middle: the top and bottom ones become border rules and are not asked.
        addFinal(*t, segment(200, 350, 2200, 350), Quindle_Tables::kHorizontal);
        const int l = addFinal(*t, segment(c.leftX, 150, c.leftX, 750), Quindle_Tables::kVertical);
        const int r = addFinal(*t, segment(c.rightX, 150, c.rightX, 750), Quindle_Tables::kVertical);
        // Comes after the last addFinal, so that the grid is built with both verticals in place.
        t->RebuildEndPointGrid(true, false);
        ASSERT_TRUE(t->LocateTableFrame());
        // A vertical that misses the distance keeps its kind; it is not cancelled.
        EXPECT_EQ(t->m_FinalLines[l].Kind, c.left ? 256 : Quindle_Tables::kVertical);
        EXPECT_EQ(t->m_FinalLines[r].Kind, c.right ? 512 : Quindle_Tables::kVertical);
    }
}

TEST(Quindle_TablesFrameTest, RegularPitchDropsTheLineBetween) {
    auto t = finder(1000, 400);
    std::vector<int> list;
    for (int k = 0; k < 12; ++k) {
        list.push_back(
            addFinal(*t, segment(100 + 50 * k, 100, 100 + 50 * k, 180), Quindle_Tables::kVertical));
        // The extra line at 375 falls midway between 350 and 400, and adding it here keeps the
        // list ordered from left to right.
        if (k == 5)
            list.push_back(addFinal(*t, segment(375, 100, 375, 180), Quindle_Tables::kVertical));
    }
    // Left unset, so the bounds checked below have to come from the call.
    RECT r;
    TraceLog log;
    EXPECT_EQ(t->FilterRegularPitch(list.data(), static_cast<int>(list.size()), &r), 12);
    EXPECT_TRUE(log.has("Maximum Distance:    50.0"));
    // The filter closes the gap in the caller's array: entry 6 held the line at 375 and must now
    // hold the one at 400.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(t->m_FinalLines[list[static_cast<size_t>(k)]].X1, 100 + 50 * k);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 650);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.bottom, 180);
}

TEST(Quindle_TablesFrameTest, BoxRowOfSquareBoxes) {
    // Twelve boxes of 40 pixels at a pitch of 40: thirteen verticals, a top and a bottom rule.
    auto t = finder(1000, 400);
    for (int k = 0; k <= 12; ++k)
        addFinal(*t, segment(200 + 40 * k, 100, 200 + 40 * k, 140), Quindle_Tables::kVertical);
    const int top = addFinal(*t, segment(200, 100, 680, 100), Quindle_Tables::kHorizontal);
    const int bottom = addFinal(*t, segment(200, 140, 680, 140), Quindle_Tables::kHorizontal);
    // Lies 160 pixels below the row's bottom rule, so it is cancelled.
    const int far = addFinal(*t, segment(200, 300, 680, 300), Quindle_Tables::kHorizontal);
    ASSERT_TRUE(t->LocateBoxesRow());
    EXPECT_EQ(t->m_rcBoxRow.left, 200);
    EXPECT_EQ(t->m_rcBoxRow.right, 680);
    EXPECT_EQ(t->m_FinalLines[0].Kind, 256);
    EXPECT_EQ(t->m_FinalLines[12].Kind, 512);
    EXPECT_EQ(t->m_FinalLines[5].Kind, Quindle_Tables::kVertical);
    EXPECT_EQ(t->m_FinalLines[top].Kind, 64);
    EXPECT_EQ(t->m_FinalLines[bottom].Kind, 128);
    EXPECT_EQ(t->m_FinalLines[far].Kind, Quindle_Tables::kCancelled);

    // Ten lines are not a row.
    auto few = finder(1000, 400);
    for (int k = 0; k < 10; ++k)
        addFinal(*few, segment(200 + 40 * k, 100, 200 + 40 * k, 140), Quindle_Tables::kVertical);
    // Recognisable values show that a failed search does not overwrite the earlier rectangle's
    // right side.
    few->m_rcBoxRow = RECT{1, 2, 3, 4};
    EXPECT_FALSE(few->LocateBoxesRow());
    EXPECT_EQ(few->m_rcBoxRow.right, 3);
}

TEST(Quindle_TablesFrameTest, PolylineLookups) {
    auto t = finder(100, 100);
    CVector<int> xs, ys;
    for (int v : {0, 10, 20})
        xs.Add(v);
    for (int v : {0, 5, 10})
        ys.Add(v);
    // Halfway between keys 0 and 10 the value is 2.5, cut to 2; the last argument is added before
    // the cut, so 0.5 makes it 3.
    EXPECT_EQ(t->PolylineAt(5, xs, ys, 0.0f), 2);
    EXPECT_EQ(t->PolylineAt(5, xs, ys, 0.5f), 3);
    EXPECT_EQ(t->PolylineAt(10, xs, ys, 0.0f), 5);
    // Past the last key the last segment is extended: 10 + 5 / 2 = 12.5, cut to 12. Before the
    // first key the first segment is extended in the same way.
    EXPECT_EQ(t->PolylineAt(25, xs, ys, 0.0f), 12);
    EXPECT_EQ(t->PolylineAt(-4, xs, ys, 0.0f), -2);
    // The vertical form: keys are the ys.
    EXPECT_EQ(t->PolylineAtOffset(7, ys, xs, 0.0f), 3);
    EXPECT_EQ(t->PolylineAtOffset(22, ys, xs, 0.0f), 11);
    EXPECT_EQ(t->PolylineAtOffset(-3, ys, xs, 0.0f), 2);
    CVector<int> flatX, flatY;
    for (int v : {1, 2, 9})
        flatX.Add(v);
    for (int v : {5, 5, 5})
        flatY.Add(v);
    EXPECT_EQ(t->PolylineAtOffset(8, flatX, flatY, 0.0f), 5);
    CVector<int> none;
    // Empty lists have no segment to read and give 0.
    EXPECT_EQ(t->PolylineAt(3, none, none, 0.0f), 0);
}

TEST(Quindle_TablesFrameTest, FrameWithoutRightRulesPaintsOnlyTheLeft) {
    auto t = finder(1000, 600);
    // Differs from the page's grey of 100, so painted pixels can be told from untouched ones.
    std::fill(std::begin(t->m_WhitePeak), std::end(t->m_WhitePeak), 240);
    addFinal(*t, segment(100, 100, 900, 100), 64);
    addFinal(*t, segment(100, 500, 900, 500), 128);
    addFinal(*t, segment(100, 100, 100, 500), 256);
    CImage img = paper(1000, 600, 100);
    TraceLog log;
    t->ComputeFrameRectangle(img);
    EXPECT_EQ(t->m_rcTableFrame.left, 100);
    EXPECT_EQ(t->m_rcTableFrame.top, 50); // the missing top-right corner is (0, 0)
    EXPECT_EQ(t->m_rcTableFrame.right, 0);
    // Each side is the mean of its two corners: with the bottom-right corner also at (0, 0), (500
    // + 0) / 2 = 250, and the right side becomes 0.
    EXPECT_EQ(t->m_rcTableFrame.bottom, 250);
    EXPECT_TRUE(log.has("Frame Rectangle      = [ 100,  50,   0, 250]"));
    EXPECT_EQ(*img.GetPtrXY(50, 300), 240);
    // The column of the left rule is painted too; column 101 is the first one kept.
    EXPECT_EQ(*img.GetPtrXY(100, 300), 240);
    EXPECT_EQ(*img.GetPtrXY(101, 300), 100);
    EXPECT_EQ(*img.GetPtrXY(50, 50), 100);   // above the left side
    // The right side of 0 must not be taken as a real border, or the whole width would count as
    // outside.
    EXPECT_EQ(*img.GetPtrXY(999, 300), 100); // nothing on the right
    EXPECT_EQ(*img.GetPtrXY(950, 300), 100);
}

} // namespace
