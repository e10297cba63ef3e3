// Segment classification and filtering of the table finder: orientation, row bands (band sums, plateaus,
// the last band of the widest page), rows around a stretch, bright sides, contrast, and the filters that
// cancel loose and stray pieces.
#include "documents/Quindle_Tables.h"

#include "support/TableSegments.h"

#include <gtest/gtest.h>

namespace {

using table_segments::fillRect;
using table_segments::finder;
using table_segments::paper;
using table_segments::segment;

// Checks the steps that classify segments and cancel those that are no table rules, each on a
// small page with a few hand-made records. Long horizontal segments are summed into vertical bands
// 128 pixels wide, and each band keeps the rows where the sum is large enough. Later filters use
// these rows to judge whether a piece spans from row to row or strays between them. Other filters
// read the page itself for contrast, ink between parallel edges and the brighter side. A cancelled
// segment stays in the list with its Kind changed, so indexes remain valid.
std::vector<float> rowsOf(const Quindle_Tables& t, int band) {
    std::vector<float> r;
    for (int i = 0; i < t.m_RowBands[band].count; ++i)
        r.push_back(t.m_RowBands[band][i]);
    return r;
}

TEST(Quindle_TablesFiltersTest, OrientationOrdersTheEnds) {
    auto t = finder(200, 200);
    // Both records run backwards, right to left and bottom to top. Ordering must swap whole end
    // points: X1 becomes 10 and Y1 takes the 22 that belonged to it.
    TABLE_LINE h = segment(150, 20, 10, 22);
    h.Kind = kLineDir180;
    TABLE_LINE v = segment(40, 180, 42, 30);
    v.Kind = kLineDir270;
    t->m_LineRecs.Add(h);
    t->m_LineRecs.Add(v);
    t->ClassifyOrientation();
    EXPECT_EQ(t->m_LineRecs[0].Orient, Quindle_Tables::kHorizontal);
    EXPECT_EQ(t->m_LineRecs[0].X1, 10);
    EXPECT_EQ(t->m_LineRecs[0].Y1, 22);
    EXPECT_EQ(t->m_LineRecs[1].Orient, Quindle_Tables::kVertical);
    EXPECT_EQ(t->m_LineRecs[1].Y1, 30);
    EXPECT_EQ(t->m_LineRecs[1].X1, 42);
}

TEST(Quindle_TablesFiltersTest, RowBandsFromRuleLengths) {
    {
        SCOPED_TRACE("a 300-pixel rule shows in bands 0 to 2 with the neighbour bands added");
        auto t = finder(300, 200);
        // The rule covers bands 0 and 1 fully and 44 pixels of band 2. Band 2 passes only because
        // its neighbour adds 128, giving 172.
        t->m_LineRecs.Add(segment(0, 50, 299, 50));
        t->BuildRowBands();
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(rowsOf(*t, b), std::vector<float>{50.0f}) << b;
    }
    {
        SCOPED_TRACE("band 2 holds 44 pixels of the rule: with 85 beside it the sum passes 128, with 84 not");
        // 44 + 85 = 129 is above the limit of 128, while 44 + 84 = 128 only reaches it. The second
        // piece starts at 128 and so lies wholly in band 1.
        for (int beside : {85, 84}) {
            auto t = finder(400, 200);
            t->m_LineRecs.Add(segment(256, 60, 299, 60));
            t->m_LineRecs.Add(segment(128, 60, 128 + beside - 1, 60));
            t->BuildRowBands();
            EXPECT_EQ(rowsOf(*t, 2).size(), beside == 85 ? 1u : 0u) << beside;
        }
    }
    {
        SCOPED_TRACE("a plateau at 100 and 101 gives 100.5");
        auto t = finder(128, 200);
        // Two adjacent rows with equal sums are one rule, reported once at their middle. This is
        // why band rows are floats.
        t->m_LineRecs.Add(segment(0, 100, 127, 100));
        t->m_LineRecs.Add(segment(0, 101, 127, 101));
        t->BuildRowBands();
        EXPECT_EQ(rowsOf(*t, 0), std::vector<float>{100.5f});
    }
    {
        SCOPED_TRACE("the last band of an 8192-pixel page");
        auto t = finder(8192, 64);
        // 7936 is 62 x 128, so the segment fills bands 62 and 63. Band 63 is the last one and has
        // no right neighbour to add.
        t->m_LineRecs.Add(segment(7936, 30, 8191, 30));
        t->BuildRowBands();
        EXPECT_EQ(rowsOf(*t, 63), std::vector<float>{30.0f});
        EXPECT_EQ(rowsOf(*t, 62), std::vector<float>{30.0f});
    }
    {
        SCOPED_TRACE("vertical segments and rows near the border add nothing");
        auto t = finder(300, 200);
        t->m_LineRecs.Add(segment(10, 10, 10, 150));
        // This rule is long enough to pass by length, so only its place at row 0 keeps it out.
        t->m_LineRecs.Add(segment(0, 0, 299, 0));
        t->BuildRowBands();
        EXPECT_TRUE(rowsOf(*t, 0).empty());
    }
}

TEST(Quindle_TablesFiltersTest, RowsAroundAStretch) {
    auto t = finder(600, 400);
    for (float y : {100.0f, 150.0f, 200.0f})
        t->m_RowBands[0].Add(y);
    // Starting at -1 shows that both outputs are really written.
    int top = -1, bottom = -1;
    // The first argument is an x that selects the band: 60 falls in band 0, and 300 further down
    // in the empty band 2. The return value is the distance between the two rows, 150 - 100 = 50.
    EXPECT_EQ(t->FindRowsAround(60, 101, 148, &top, &bottom), 50);
    EXPECT_EQ(top, 100);
    EXPECT_EQ(bottom, 150);
    // Ends just short of the next rows take those rows.
    EXPECT_EQ(t->FindRowsAround(60, 140, 195, &top, &bottom), 50);
    EXPECT_EQ(top, 150);
    EXPECT_EQ(bottom, 200);
    // An empty band: pitch 0, the stretch's own ends.
    EXPECT_EQ(t->FindRowsAround(300, 120, 180, &top, &bottom), 0);
    EXPECT_EQ(top, 120);
    EXPECT_EQ(bottom, 180);
}

TEST(Quindle_TablesFiltersTest, VerticalPiecesMustSpanRowToRow) {
    struct Case {
        int y0;
        bool kept;
    };
    // Both pieces end at 148, close to row 150. Starting at 101 reaches row 100, but starting at
    // 110 leaves 10 rows open and the piece is cancelled.
    for (const Case c : {Case{101, true}, Case{110, false}}) {
        SCOPED_TRACE(c.y0);
        auto t = finder(300, 300);
        t->SetMinLineLength(5, 10); // pieces shorter than 80 rows are examined
        t->m_RowBands[0].Add(100.0f);
        t->m_RowBands[0].Add(150.0f);
        CImage img = paper(300, 300);
        fillRect(img, 60, c.y0, 62, 148, 0);
        t->m_LineRecs.Add(segment(60, c.y0, 60, 148, 1));
        // The right edge lies at 63, one past the last inked column. Both edges of the piece must
        // share the same fate, hence the count of 0 or 2.
        t->m_LineRecs.Add(segment(63, c.y0, 63, 148, 2));
        t->RebuildEndPointGrid(false, false);
        t->FilterSegments(img);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(t->m_LineRecs[i].Kind == Quindle_Tables::kCancelled, !c.kept) << i;
        EXPECT_EQ(t->m_nCancelled, c.kept ? 0 : 2);
    }
}

TEST(Quindle_TablesFiltersTest, LooseShortPiecesNeedAnInkedParallel) {
    CImage img = paper(300, 300);
    fillRect(img, 100, 50, 144, 54, 0);
    {
        SCOPED_TRACE("alone: cancelled although it has contrast");
        auto t = finder(300, 300);
        t->m_LineRecs.Add(segment(100, 50, 130, 50));
        t->RebuildEndPointGrid(false, false);
        // Contrast is checked first to show that the cancelling below comes from the missing
        // parallel edge and not from a faint line.
        EXPECT_TRUE(t->HasLineContrast(img, 0));
        t->FilterSegments(img);
        EXPECT_EQ(t->m_LineRecs[0].Kind, Quindle_Tables::kCancelled);
        EXPECT_EQ(t->m_nCancelled, 1);
    }
    {
        SCOPED_TRACE("with the rule's other edge 4 pixels away and ink between: kept");
        auto t = finder(300, 300);
        // The black level is set before the ink test, and the ink of 0 lies well under it.
        t->m_nBlackLevel = 60;
        t->m_LineRecs.Add(segment(100, 50, 130, 50));
        // The two edges share only columns 114 to 130, so a partial overlap is enough to keep
        // both.
        t->m_LineRecs.Add(segment(114, 54, 144, 54, 8));
        t->RebuildEndPointGrid(false, false);
        EXPECT_TRUE(t->HasInkBetween(img, 0, 1));
        t->FilterSegments(img);
        EXPECT_EQ(t->m_LineRecs[0].Kind, kLineDir0);
        EXPECT_EQ(t->m_LineRecs[1].Kind, kLineDir0);
        EXPECT_EQ(t->m_nCancelled, 0);
    }
    {
        SCOPED_TRACE("no contrast on blank paper: cancelled");
        auto t = finder(300, 300);
        CImage blank = paper(300, 300);
        t->m_LineRecs.Add(segment(100, 150, 130, 150));
        // A parallel edge 3 pixels away does not save a piece when the paper around it is blank.
        t->m_LineRecs.Add(segment(100, 153, 130, 153));
        t->RebuildEndPointGrid(false, false);
        t->FilterSegments(blank);
        EXPECT_EQ(t->m_LineRecs[0].Kind, Quindle_Tables::kCancelled);
    }
}

TEST(Quindle_TablesFiltersTest, InkBetweenRanges) {
    auto t = finder(300, 300);
    t->m_nBlackLevel = 60;
    CImage img = paper(300, 300);
    fillRect(img, 0, 50, 299, 54, 0);
    t->m_LineRecs.Add(segment(10, 50, 40, 50));
    t->m_LineRecs.Add(segment(41, 54, 80, 54));   // no common x
    t->m_LineRecs.Add(segment(40, 54, 80, 54));   // one common column
    t->m_LineRecs.Add(segment(10, 290, 40, 299)); // a row past the page reads as paper
    t->m_LineRecs.Add(segment(5, 10, 5, 60));     // vertical beside a horizontal
    // Record 0 ends at column 40 and record 1 starts at 41, so there is nothing to compare. Record
    // 2 starts at 40, and that one shared column is enough because both ends count.
    EXPECT_FALSE(t->HasInkBetween(img, 0, 1));
    EXPECT_TRUE(t->HasInkBetween(img, 0, 2));
    EXPECT_FALSE(t->HasInkBetween(img, 3, 3));
    // An index past the five records gives false instead of a read outside the list.
    EXPECT_FALSE(t->HasInkBetween(img, 0, 99));
}

TEST(Quindle_TablesFiltersTest, BrightSides) {
    CImage img = paper(100, 100);
    fillRect(img, 10, 50, 90, 54, 0);
    fillRect(img, 90, 0, 99, 99, 0);
    auto t = finder(100, 100);
    // Flags start at 0, so the values checked below come from MarkEdgeSides alone.
    t->m_LineRecs.Add(segment(10, 50, 80, 50, 0)); // top edge of the rule: brighter above
    t->m_LineRecs.Add(segment(10, 55, 80, 55, 0)); // bottom edge: brighter below
    t->m_LineRecs.Add(segment(99, 10, 99, 60, 0)); // last column: nothing to sample
    t->m_LineRecs.Add(segment(89, 10, 89, 60, 0)); // left edge of the dark band: brighter left
    TABLE_LINE gone = segment(10, 20, 80, 20, 0);
    gone.Kind = Quindle_Tables::kCancelled;
    t->m_LineRecs.Add(gone);
    t->MarkEdgeSides(img);
    EXPECT_EQ(t->m_LineRecs[0].SideFlags, 4);
    EXPECT_EQ(t->m_LineRecs[1].SideFlags, 8);
    // With no column to the right of 99 the sides cannot be compared, and both bits are set, 1 + 2
    // = 3. A cancelled record is skipped and keeps 0.
    EXPECT_EQ(t->m_LineRecs[2].SideFlags, 3);
    EXPECT_EQ(t->m_LineRecs[3].SideFlags, 1);
    EXPECT_EQ(t->m_LineRecs[4].SideFlags, 0);
}

TEST(Quindle_TablesFiltersTest, ContrastThresholdAlongTheGreyScale) {
    EXPECT_NEAR(Quindle_Tables::ContrastThreshold(0.0f), 70.0f, 1e-4f);
    // The threshold falls from 70 at black to 20 at grey 70 and then rises slowly, so it has to be
    // checked on both slopes.
    EXPECT_NEAR(Quindle_Tables::ContrastThreshold(70.0f), 20.0f, 1e-3f);
    EXPECT_NEAR(Quindle_Tables::ContrastThreshold(249.0f), 34.499f, 1e-3f);
    // Segments at the border cannot be measured and pass.
    auto t = finder(100, 100);
    CImage img = paper(100, 100);
    t->m_LineRecs.Add(segment(10, 1, 40, 1));
    t->m_LineRecs.Add(segment(10, 40, 40, 40));
    // Both segments lie on the same blank paper. Row 1 is too near the border to sample and
    // passes, while row 40 is measured and fails.
    EXPECT_TRUE(t->HasLineContrast(img, 0));
    EXPECT_FALSE(t->HasLineContrast(img, 1));
}

TEST(Quindle_TablesFiltersTest, StrayHorizontalsAwayFromRows) {
    struct Case {
        int y;
        UINT16 flags;
        bool cancelled;
    };
    // Rows lie at 100 and 150. A line at 130 is 20 from the nearer one and goes, while 145 and 105
    // are 5 away and stay. With flags 12 no single side is brighter, and the line stays even at
    // 130.
    const Case cases[] = {{130, 4, true}, {130, 8, true}, {145, 4, false}, {105, 8, false}, {130, 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " flags " << c.flags);
        auto t = finder(300, 300);
        t->m_RowBands[0].Add(100.0f);
        t->m_RowBands[0].Add(150.0f);
        t->m_LineRecs.Add(segment(20, c.y, 60, c.y, c.flags));
        CImage img = paper(300, 300);
        // This filter works from the row bands and the records, so no end point grid is built for
        // it here.
        t->CancelStrayHorizontals(img);
        EXPECT_EQ(t->m_LineRecs[0].Kind == Quindle_Tables::kCancelled, c.cancelled);
    }
}

} // namespace
