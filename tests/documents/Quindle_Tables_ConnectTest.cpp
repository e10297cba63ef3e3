// Segment connection and final lines of the table finder: short gaps link without an ink test, wide gaps
// need ink in most samples (half on scanned pages), vertical gaps by their blank rows, the choice between
// near candidates, chains into final lines, polylines, and the collinear join of scanned pages.
#include "documents/Quindle_Tables.h"

#include "support/TableSegments.h"

#include <gtest/gtest.h>

namespace {

using table_segments::fillRect;
using table_segments::finder;
using table_segments::paper;
using table_segments::segment;

// Feeds hand-made segments through the stages that turn them into final lines and checks the
// result after each stage. Connecting writes the index of the neighbour into the previous and next
// links of both records, with -1 for an open end. Building the final lines then follows these
// links and turns each chain, or a segment without links, into one final line. On scanned pages a
// later merge joins final lines that were not linked, and a refit follows it. The end point grid
// is rebuilt whenever the records it indexes have changed, before the stage that searches them.
int prevOf(const Quindle_Tables& t, int i) {
    return t.m_LineRecs[i].Links[Quindle_Tables::kPrevLink];
}
int nextOf(const Quindle_Tables& t, int i) {
    return t.m_LineRecs[i].Links[Quindle_Tables::kNextLink];
}

TEST(Quindle_TablesConnectTest, ShortHorizontalGapLinksWithoutInk) {
    auto t = finder(600, 300);
    CImage img = paper(600, 300);
    t->m_LineRecs.Add(segment(100, 100, 199, 100));
    // The gap runs from 199 to 207 over blank paper, so only its width can justify the link.
    t->m_LineRecs.Add(segment(207, 100, 306, 100));
    t->RebuildEndPointGrid(false, false);
    t->ConnectHorizontalLines(img);
    EXPECT_EQ(nextOf(*t, 0), 1);
    EXPECT_EQ(prevOf(*t, 1), 0);
    EXPECT_EQ(prevOf(*t, 0), -1);
    EXPECT_EQ(nextOf(*t, 1), -1);
}

TEST(Quindle_TablesConnectTest, WideHorizontalGapNeedsInkAboveTheLine) {
    // Gap 199..229: samples every 3 pixels from 5 inside, 7 of them; ink above the middle line at k.
    struct Case {
        bool scanned;
        int inked;
        bool linked;
    };
    // The cases sit on both sides of each limit: 6 of 7 samples on a synthetic page, 4 of 7 on a
    // scanned one.
    const Case cases[] = {
        {false, 5, false}, {false, 6, true}, {false, 7, true}, {true, 3, false}, {true, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.scanned ? "scanned " : "synthetic ") << c.inked << " of 7");
        auto t = finder(600, 300);
        t->m_bScannedImage = c.scanned ? 1 : 0;
        CImage img = paper(600, 300);
        // Ink goes on single pixels at x = 204, 207 and so on up to 222, three rows above the
        // line. A change to the sample start, step or row offset makes these pixels miss.
        for (int k = 0; k < c.inked; ++k)
            fillRect(img, 204 + 3 * k, 97, 204 + 3 * k, 97, 20);
        t->m_LineRecs.Add(segment(100, 100, 199, 100, 4));
        t->m_LineRecs.Add(segment(229, 100, 328, 100, 4));
        t->RebuildEndPointGrid(false, false);
        EXPECT_EQ(t->IsGapInked(img, 199, 100, 229, 100, true, false), c.linked);
        // Ink above does not count for a rule brighter below.
        EXPECT_FALSE(t->IsGapInked(img, 199, 100, 229, 100, false, true));
        t->ConnectHorizontalLines(img);
        // The connection must agree with the direct gap test above, which saw the same page and
        // the same ends.
        EXPECT_EQ(nextOf(*t, 0), c.linked ? 1 : -1);
    }
}

TEST(Quindle_TablesConnectTest, GapTestsReadNothingOutsideThePage) {
    auto t = finder(60, 20);
    CImage img = paper(60, 20);
    // The reference and the samples reach past the left, right and top borders.
    EXPECT_FALSE(t->IsGapInked(img, -10, 1, 55, 1, true, true));
    EXPECT_FALSE(t->IsVerticalGapInked(img, 0, -5, 30));
    // Three blank rows, 11 to 13, pass without ink, just as the 3-pixel gap links in the next
    // test.
    EXPECT_TRUE(t->IsVerticalGapInked(img, 0, 10, 14));
}

TEST(Quindle_TablesConnectTest, VerticalGapsByTheirBlankRows) {
    struct Case {
        const char* name;
        int gapEnd; // the second segment starts here; the first ends at 199
        bool inkInGap;
        bool linked;
    };
    const Case cases[] = {{"3-pixel gap", 203, false, true},
                          {"blank 10-pixel gap", 210, false, false},
                          {"inked 10-pixel gap", 210, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = finder(400, 400);
        CImage img = paper(400, 400);
        // Only the gap is drawn, not the segments, so the ink between the two ends is all that
        // separates the last two cases.
        if (c.inkInGap)
            fillRect(img, 99, 199, 101, c.gapEnd, 0);
        t->m_LineRecs.Add(segment(100, 100, 100, 199, 1));
        t->m_LineRecs.Add(segment(100, c.gapEnd, 100, 300, 1));
        t->RebuildEndPointGrid(false, false);
        t->ConnectVerticalLines(img);
        EXPECT_EQ(nextOf(*t, 0), c.linked ? 1 : -1);
        EXPECT_EQ(prevOf(*t, 1), c.linked ? 0 : -1);
    }
}

TEST(Quindle_TablesConnectTest, NearCandidatesFarBeforeAndNearAfter) {
    auto t = finder(600, 300);
    CImage img = paper(600, 300);
    t->m_LineRecs.Add(segment(200, 100, 299, 100)); // 0: i
    t->m_LineRecs.Add(segment(100, 100, 190, 100)); // 1: before, gap 10
    t->m_LineRecs.Add(segment(120, 100, 195, 100)); // 2: before, gap 5
    t->m_LineRecs.Add(segment(305, 100, 400, 100)); // 3: after, gap 6
    t->m_LineRecs.Add(segment(308, 100, 400, 100)); // 4: after, gap 9
    t->RebuildEndPointGrid(false, false);
    t->ConnectHorizontalLines(img);
    // The choice is not symmetric. Before the segment, record 1 with gap 10 wins over record 2
    // with gap 5; after it, record 3 with gap 6 wins over record 4 with gap 9.
    EXPECT_EQ(prevOf(*t, 0), 1);
    EXPECT_EQ(nextOf(*t, 0), 3);
    // Links have to match from both ends, otherwise a chain walked forward would differ from one
    // walked back.
    EXPECT_EQ(nextOf(*t, 1), 0);
    EXPECT_EQ(prevOf(*t, 3), 0);
}

TEST(Quindle_TablesConnectTest, ChainsBecomeFinalLines) {
    auto t = finder(800, 400);
    CImage img = paper(800, 400);
    t->m_LineRecs.Add(segment(100, 100, 199, 100));
    t->m_LineRecs.Add(segment(205, 100, 304, 101));
    t->m_LineRecs.Add(segment(310, 101, 409, 101));
    TABLE_LINE box = segment(500, 200, 530, 200);
    box.Kind = Quindle_Tables::kBoxSide;
    t->m_LineRecs.Add(box);
    TABLE_LINE gone = segment(100, 300, 300, 300);
    gone.Kind = Quindle_Tables::kCancelled;
    t->m_LineRecs.Add(gone);
    t->m_LineRecs.Add(segment(600, 50, 600, 250, 1));
    t->RebuildEndPointGrid(false, false);
    t->ConnectHorizontalLines(img);
    t->BuildFinalLines();
    // Six records give three final lines: the chain of three, the box side and the vertical. The
    // cancelled one is dropped.
    ASSERT_EQ(t->m_FinalLines.count, 3);
    const TABLE_LINE& f = t->m_FinalLines[0];
    EXPECT_EQ(f.Kind, Quindle_Tables::kHorizontal);
    EXPECT_EQ(f.Orient, Quindle_Tables::kHorizontal);
    // For a final line ShapeSteps counts the member segments, and the Shape bytes hold their
    // record indexes as 16-bit numbers.
    EXPECT_EQ(f.ShapeSteps, 3);
    const UINT16* m = reinterpret_cast<const UINT16*>(&f.Shape[0][0]);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 1);
    EXPECT_EQ(m[2], 2);
    EXPECT_EQ(f.X1, 100);
    EXPECT_EQ(f.X2, 409);
    EXPECT_NEAR(f.Slope * 250 + f.Intercept, 100.5f, 0.6f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t->m_LineRecs[i].Orient, Quindle_Tables::kJoined);
    EXPECT_EQ(t->m_FinalLines[1].Kind, Quindle_Tables::kBoxSide);
    EXPECT_EQ(t->m_FinalLines[1].Orient, Quindle_Tables::kBoxSide);
    EXPECT_EQ(t->m_FinalLines[2].Orient, Quindle_Tables::kVertical);
    // For a vertical line the fit gives x, so the intercept is its column.
    EXPECT_NEAR(t->m_FinalLines[2].Intercept, 600.0f, 1e-3f);

    // The polyline walks every member's steps; the monotone form never goes back.
    CVector<int> xs, ys;
    t->GetLinePolyline(0, xs, ys, false);
    ASSERT_GT(xs.count, 6);
    EXPECT_EQ(xs[0], 100);
    t->GetLinePolyline(0, xs, ys, true);
    for (int i = 1; i < xs.count; ++i)
        EXPECT_GE(xs[i], xs[i - 1]) << i;
    // An index past the list leaves the output empty, even though the same vectors still held the
    // points of the call before.
    t->GetLinePolyline(99, xs, ys, true);
    EXPECT_EQ(xs.count, 0);
}

TEST(Quindle_TablesConnectTest, ScannedPagesJoinCollinearFinals) {
    auto t = finder(1000, 400);
    t->m_bScannedImage = 1;
    t->m_LineRecs.Add(segment(100, 100, 399, 100));
    t->m_LineRecs.Add(segment(410, 100, 699, 100));    // 10 pixels on, never linked
    t->m_LineRecs.Add(segment(100, 110, 399, 110, 8)); // other side: stays apart
    // No connect step runs here, so each segment starts as its own final line and only the merge
    // can join the first two.
    t->BuildFinalLines();
    ASSERT_EQ(t->m_FinalLines.count, 3);
    t->RebuildEndPointGrid(true, false);
    t->MergeCollinearFinals();
    t->RefitFinalLines();
    const TABLE_LINE& a = t->m_FinalLines[0];
    EXPECT_EQ(a.Orient, Quindle_Tables::kHorizontal);
    EXPECT_EQ(a.X2, 699);
    EXPECT_EQ(a.ShapeSteps, 2);
    // The absorbed line is cancelled but keeps its place in the list, so index 2 still names the
    // third line.
    EXPECT_EQ(t->m_FinalLines[1].Kind, Quindle_Tables::kCancelled);
    EXPECT_EQ(t->m_FinalLines[2].Orient, Quindle_Tables::kHorizontal);
    EXPECT_NEAR(a.Intercept, 100.0f, 1e-3f);
}

} // namespace
