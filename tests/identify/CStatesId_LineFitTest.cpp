// Fitting text lines to the selected template's fields, on planted line tables: stacked and side-by-side
// splits, joins along one row, trimming, nested duplicates, made-up lines of required fields, stretching
// by field kind and the tilt estimate.
#include "CStatesId.h"

#include "identify/MatcherLines.h"
#include "support/MatcherFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using matcher_fixtures::matcher;
using matcher_fixtures::MatcherScope;
using matcher_fixtures::PlantedLines;
using matcher_fixtures::selectForTest;
using matcher_fixtures::TemplateSet;

TEST(CStatesIdLineFitTest, StackedFieldsSplitALineAtTheirMidpointUnlessThreeShareIt) {
    struct Case {
        const char* name;
        int fieldTops[3], fieldBottoms[3], nFields;
        int lineTop, lineBottom;
        int wantLines, wantSel;
        int wantTop0, wantBottom0, wantTop1, wantBottom1; // the line and its copy
    };
    // Each part takes the outer edge of its field, so the upper one starts at 100 although the
    // line began at 120. In the last case the lower field is covered (172 - 160) / 50 = 0.24, too
    // little to count, and the line keeps its rows. With three fields counting, the line is not
    // cut and just gets another usable byte.
    const Case cases[] = {
        // Coverage 0.6 of the upper field and 0.4 of the lower: cut at (150 + 160) / 2.
        {"0.6 and 0.4", {100, 160, 0}, {150, 210, 0}, 2, 120, 180, 2, 1, 100, 155, 155, 210},
        {"touching fields cut at the shared row",
         {100, 150, 0},
         {150, 200, 0},
         2,
         120,
         180,
         2,
         1,
         100,
         150,
         150,
         200},
        {"three fields above a quarter: usable byte 7",
         {100, 140, 180},
         {130, 170, 210},
         3,
         105,
         205,
         1,
         7,
         105,
         205,
         0,
         0},
        {"a quarter or less of the lower field: no split",
         {100, 160, 0},
         {150, 210, 0},
         2,
         120,
         172,
         1,
         1,
         120,
         172,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        // The fields are wider than the line on both sides, so the rows alone decide the split.
        for (int i = 0; i < c.nFields; ++i)
            set.field(0, 100, c.fieldTops[i], 500, c.fieldBottoms[i], 1);
        selectForTest(set, 0);
        lines.add(0, 150, c.lineTop, 450, c.lineBottom);
        // The return value reports any change, so it is also true when a line was marked with 7
        // without being cut.
        EXPECT_EQ(matcher().SplitChainsAtFieldBorders(), c.wantLines == 2 || c.wantSel != 1);
        ASSERT_EQ(lines.count(0), c.wantLines);
        const CHAIN_INFO& a = lines.at(0, 0);
        EXPECT_EQ(a.Sel, c.wantSel);
        EXPECT_EQ(a.Top, c.wantTop0);
        EXPECT_EQ(a.Bottom, c.wantBottom0);
        if (c.wantLines == 2) {
            const CHAIN_INFO& b = lines.at(0, 1);
            EXPECT_EQ(b.Top, c.wantTop1);
            // The copy's other row values must move with Top and Bottom; left as copied, they
            // would still describe the uncut line.
            EXPECT_EQ(b.avTopY, c.wantTop1);
            EXPECT_EQ(b.Bottom, c.wantBottom1);
            EXPECT_EQ(b.LineBottom, c.wantBottom1);
            EXPECT_EQ(b.Left, a.Left);
            // A cut between stacked fields shares the spots: both parts keep the same columns and
            // start at the same spot. The cut across one row, tested next, divides the spots
            // instead.
            EXPECT_EQ(b.FirstSpot, a.FirstSpot);
            // The end tops and bottoms reach the middle of each part at least.
            EXPECT_LE(a.LTRB[0], (c.wantTop0 + c.wantBottom0) / 2);
            EXPECT_GE(a.LTRB[1], (c.wantTop0 + c.wantBottom0) / 2);
            EXPECT_GE(b.LTRB[0], c.wantTop1);
            EXPECT_LE(b.LTRB[3], c.wantBottom1);
        }
    }
}

// A cut across a row has to divide three things consistently: the columns, the character count and
// the linked list of spots. The gap between the fields is columns 300 to 340, and no planted spot
// reaches into its middle, so each spot belongs clearly to one part.
TEST(CStatesIdLineFitTest, ALineOverTwoFieldsOfOneRowIsCutInTheGapWithItsSpots) {
    MatcherScope scope;
    PlantedLines lines;
    TemplateSet set(1);
    set.field(0, 100, 100, 300, 130, 1);
    set.field(0, 340, 100, 600, 130, 1);
    selectForTest(set, 0);
    const int k = lines.add(0, 110, 102, 590, 128);
    // Six spots, three in each field.
    int prev = -1;
    const int lefts[] = {110, 160, 250, 345, 420, 540};
    int first = -1;
    for (int x : lefts) {
        // Each new spot is linked behind the one before it, so the indices run on from the first:
        // the left part must end at first + 2 and the right part begin at first + 3.
        prev = lines.addSpot(0, 100.0f, prev);
        SPOT_INFO& s = mainContours.pSpots[0][prev];
        s.Left = static_cast<UINT16>(x);
        s.Right = static_cast<UINT16>(x + 40);
        s.Top = 102;
        s.Bottom = 128;
        if (first < 0)
            first = prev;
    }
    // The line is planted without spots, so both ends of the chain and the count are set by hand
    // to agree with the six above.
    lines.at(0, k).FirstSpot = static_cast<INT16>(first);
    lines.at(0, k).LastSpot = static_cast<INT16>(prev);
    lines.at(0, k).nChars = 6;

    EXPECT_TRUE(matcher().SplitChainsAcrossFields());
    ASSERT_EQ(lines.count(0), 2);
    const CHAIN_INFO& a = lines.at(0, 0);
    const CHAIN_INFO& b = lines.at(0, 1);
    EXPECT_EQ(a.Right, 318); // (340 + 300) / 2 - 2
    EXPECT_EQ(b.Left, 322);
    EXPECT_EQ(lineFieldIndex(a), 0);
    EXPECT_EQ(lineFieldIndex(b), 1);
    EXPECT_EQ(a.nChars, 3);
    EXPECT_EQ(b.nChars, 3);
    EXPECT_EQ(a.LastSpot, first + 2);
    EXPECT_EQ(b.FirstSpot, first + 3);
    // The link must be cut in both directions. Otherwise a walk from the left part, such as the
    // one that averages its strength, would run on into the spots of the right part.
    EXPECT_EQ(mainContours.pSpots[0][first + 2].NextInChain, -1);
    EXPECT_EQ(mainContours.pSpots[0][first + 3].PrevInChain, -1);

    // Once cut, each part meets one field only: nothing changes.
    EXPECT_FALSE(matcher().SplitChainsAcrossFields());
    EXPECT_EQ(lines.count(0), 2);
}

TEST(CStatesIdLineFitTest, WordsOfOneRowJoinWithinTenLineHeights) {
    struct Case {
        const char* name;
        int gap;         // columns between the two words
        float strength2; // edge strength of the right word (the left has 100)
        int fieldRight;  // the field's right; the second field starts beyond it
        bool joined;
    };
    const Case cases[] = {
        {"30 apart on a 12-pixel row", 30, 100.0f, 800, true},
        {"130 apart", 130, 100.0f, 800, false},
        {"strengths a factor two apart", 30, 200.0f, 800, false},
        {"different best fields", 30, 100.0f, 215, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        set.field(0, 50, 190, c.fieldRight, 222, 1);
        set.field(0, c.fieldRight + 5, 190, 900, 222, 1);
        selectForTest(set, 0);
        lines.add(0, 100, 200, 199, 211);
        lines.add(0, 200 + c.gap, 201, 299 + c.gap, 212, c.strength2);
        matcher().JoinChainsInSameField();
        // The absorbed word stays in the table and only its state changes, so the indices of the
        // other lines remain valid. The left word takes over the union of both boxes, including
        // the one row by which the right word hangs lower.
        EXPECT_EQ(lines.at(0, 1).Stat, c.joined ? kLineDiscarded : kLineValid);
        EXPECT_EQ(lines.at(0, 0).Right, c.joined ? 299 + c.gap : 199);
        EXPECT_EQ(lines.at(0, 0).Bottom, c.joined ? 212 : 211);
    }
}

TEST(CStatesIdLineFitTest, OnlyTheLineUnderExaminationGrowsBySixRowsAtMost) {
    // A 30-row word beside a 46-row one reaching 8 rows above and below it. The line looked at first
    // (index 0) that takes in its right neighbour grows by 6 rows at most each way; a line on its left
    // that takes it in keeps the whole of both.
    struct Case {
        const char* name;
        bool tallOnTheRight; // the tall word is the right one; index 0 is the left one
        int keeper, wantTop, wantBottom;
    };
    // Index 0 is the 30-row word, rows 200 to 229, in both cases. Growing by 6 rows at most it
    // gets 194 to 235 instead of the tall word's 192 to 237. When the tall word is the one that
    // absorbs, no limit applies and its own rows stay.
    const Case cases[] = {
        {"first line absorbs its right neighbour", true, 0, 194, 235},
        {"left neighbour absorbs the first line", false, 1, 192, 237},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        // One field holds both words, so a difference in best field cannot keep them apart, and
        // the gap of 30 columns is well within ten line heights.
        set.field(0, 50, 150, 900, 280, 1);
        selectForTest(set, 0);
        if (c.tallOnTheRight) {
            lines.add(0, 100, 200, 199, 229);
            lines.add(0, 230, 192, 329, 237);
        } else {
            lines.add(0, 230, 200, 329, 229);
            lines.add(0, 100, 192, 199, 237);
        }
        matcher().JoinChainsInSameField();
        const CHAIN_INFO& kept = lines.at(0, c.keeper);
        EXPECT_EQ(kept.Stat, kLineValid);
        EXPECT_EQ(lines.at(0, 1 - c.keeper).Stat, kLineDiscarded);
        EXPECT_EQ(kept.Left, 100);
        EXPECT_EQ(kept.Right, 329);
        EXPECT_EQ(kept.Top, c.wantTop);
        EXPECT_EQ(kept.Bottom, c.wantBottom);
    }
}

// No gap separates the pieces of each pair, so they are resolved by position. A piece inside
// another is discarded in favour of the outer one; of two that partly overlap, the left one stays.
TEST(CStatesIdLineFitTest, OverlappingPiecesOfARowKeepTheOuterOrLeftmostOne) {
    MatcherScope scope;
    PlantedLines lines;
    TemplateSet set(1);
    set.field(0, 50, 190, 900, 222, 1);
    selectForTest(set, 0);
    lines.add(0, 100, 200, 400, 211); // holds the next one
    lines.add(0, 150, 200, 250, 211);
    lines.add(0, 600, 200, 700, 211); // partly overlaps the next one
    lines.add(0, 650, 200, 760, 211);
    matcher().JoinChainsInSameField();
    EXPECT_EQ(lines.at(0, 0).Stat, kLineValid);
    EXPECT_EQ(lines.at(0, 1).Stat, kLineDiscarded);
    // 400 .. 600 is further than ten line heights: the outer line stays apart from the right pair.
    EXPECT_EQ(lines.at(0, 2).Stat, kLineValid);
    EXPECT_EQ(lines.at(0, 3).Stat, kLineDiscarded);
}

TEST(CStatesIdLineFitTest, TrimmingTakesTheFieldsHeightOrFallsBackToTheInnerExtent) {
    struct Case {
        const char* name;
        int top, bottom, lineTop, lineBottom;
        int wantTop, wantBottom;
    };
    // Field 0 rows 100..130, field 1 rows 140..170, both columns 100..600.
    const Case cases[] = {
        {"mostly in field 0", 90, 134, 98, 128, 98, 130},
        {"mostly in field 0, reaching into field 1", 95, 150, 101, 129, 100, 130},
        {"half of field 0, reaching into field 1 below", 95, 150, 110, 125, 95, 125},
        {"half of field 1, reaching into field 0 above", 120, 175, 145, 160, 145, 175},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        set.field(0, 100, 100, 600, 130, 1);
        set.field(0, 100, 140, 600, 170, 1);
        selectForTest(set, 0);
        const int k = lines.add(0, 150, c.top, 450, c.bottom);
        // The inner rows are set by hand, because they have to differ from the outer box for the
        // two ways of trimming to give different results.
        lines.at(0, k).LineTop = static_cast<INT16>(c.lineTop);
        lines.at(0, k).LineBottom = static_cast<INT16>(c.lineBottom);
        matcher().TrimChainsToFields();
        EXPECT_EQ(matcher().m_trimMarker, 1);
        EXPECT_EQ(lines.at(0, k).Top, c.wantTop);
        EXPECT_EQ(lines.at(0, k).Bottom, c.wantBottom);
    }
}

TEST(CStatesIdLineFitTest, SmallLinesInsideAStrongerLineOfTheFieldAreNestedDuplicates) {
    struct Case {
        const char* name;
        UINT16 flags2;
        int right; // of the small line inside 100..600
        bool nested;
    };
    // The field is 501 columns wide. The small line covers 101 of them in the first case and is
    // dropped, 251 in the second and is kept. The third repeats the first with bit 2 of the second
    // flag word set, which alone saves the line.
    const Case cases[] = {
        {"a fifth of the width", 0, 200, true},
        {"half the width and the full height", 0, 350, false},
        {"field keeps nested lines", 0x4, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        set.field(0, 100, 100, 600, 130, 7).Flags2 = c.flags2;
        selectForTest(set, 0);
        lines.add(0, 100, 100, 600, 130);
        // The small line lies on another plane than the large one, so duplicates have to be looked
        // for across the planes of a field and not just within one.
        lines.add(1, 100, 100, c.right, 130);
        matcher().DropNestedDuplicateChains();
        EXPECT_EQ(lines.at(0, 0).Stat, kLineValid);
        // State and usable byte change together, so code that tests either of them skips the
        // duplicate.
        EXPECT_EQ(lines.at(1, 0).Stat, c.nested ? kLineNested : kLineValid);
        EXPECT_EQ(lines.at(1, 0).Sel, c.nested ? kUseNested : 1);
    }
}

TEST(CStatesIdLineFitTest, ARequiredFieldWithoutALineGetsAMadeUpOne) {
    struct Case {
        const char* name;
        UINT8 kind;
        UINT16 flags2;
        bool matchedLine; // a line of the field already matched
        bool added;
    };
    // A line is made up only if three conditions hold together: the kind marks the field as
    // required, bits 12 to 14 are all set and no matched line has the field. Each later case
    // breaks one of them; 0x3000, for instance, lacks bit 14.
    const Case cases[] = {
        {"no contour near, bits 12 to 14 set", 3, 0x7000, false, true},
        {"no contour near, bits not all set", 3, 0x3000, false, false},
        {"a line already matched", 3, 0x7000, true, false},
        {"not a required field", 1, 0x7000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        // The mask 2 enables plane 1 only, so the new line belongs there and plane 0 has to stay
        // empty.
        FIELD_INFO& f = set.field(0, 100, 100, 600, 130, 2);
        f.Kind = c.kind;
        f.Flags2 = c.flags2;
        selectForTest(set, 0, 7, 3);
        if (c.matchedLine) {
            const int k = lines.add(1, 110, 105, 500, 129);
            lines.at(1, k).Stat = kLineMatched;
            // A matched state alone would not tie the line to this field; the field index does,
            // and it is what makes the field count as served.
            lineFieldIndex(lines.at(1, k)) = 0;
        }
        const int before = lines.count(1);
        matcher().AddMissingFieldChains();
        ASSERT_EQ(lines.count(1), before + (c.added ? 1 : 0));
        EXPECT_EQ(lines.count(0), 0);
        if (!c.added) {
            EXPECT_EQ(matcher().m_nResults, 0);
            continue;
        }
        const CHAIN_INFO& m = lines.at(1, before);
        // The box is the field moved by the found offset (7, 3): 100 + 7 = 107, 100 + 3 = 103, 600
        // + 7 = 607 and 130 + 3 = 133.
        EXPECT_EQ(m.Left, 107);
        EXPECT_EQ(m.Top, 103);
        EXPECT_EQ(m.Right, 607);
        EXPECT_EQ(m.Bottom, 133);
        EXPECT_EQ(m.Stat, kLineMatched);
        EXPECT_FLOAT_EQ(m.GradAv, 50.0f);
        EXPECT_FLOAT_EQ(m.TemplateValue, 0.3f);
        EXPECT_TRUE(m.ChainFlags & kLineMadeUp);
        EXPECT_EQ(m.FirstSpot, 0);
        // The made-up line also gets its own match result, whose entry for plane 1 is the new
        // line's index. Without it, an iteration over the match results would not reach the line.
        ASSERT_EQ(matcher().m_nResults, 1);
        EXPECT_EQ(matcher().m_results[0].field, 0);
        EXPECT_EQ(matcher().m_results[0].plane, 1);
        EXPECT_EQ(matcher().m_results[0].chain[1], before);
        EXPECT_FLOAT_EQ(matcher().m_results[0].score, 1.0f);
    }
}

// No template is selected here: the box is taken as given, without an offset. Unlike the line made
// up for a required field, it goes to all three planes, is valid and not yet matched, and carries
// the strength 150 instead of 50.
TEST(CStatesIdLineFitTest, AddBoxChainAppendsAStrongValidLineToEachPlane) {
    MatcherScope scope;
    PlantedLines lines;
    matcher().AddBoxChain(30, 40, 300, 80);
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(lines.count(p), 1);
        const CHAIN_INFO& c = lines.at(p, 0);
        EXPECT_EQ(c.Stat, kLineValid);
        EXPECT_EQ(c.Sel, 1);
        EXPECT_EQ(c.nChars, 1);
        EXPECT_EQ(c.FirstSpot, -1); // no contour in the store
        EXPECT_FLOAT_EQ(c.GradAv, 150.0f);
        EXPECT_TRUE(c.ChainFlags & kLineMadeUp);
        EXPECT_EQ(c.Right, 300);
        EXPECT_EQ(c.Bottom, 80);
    }
}

TEST(CStatesIdLineFitTest, MatchedLinesAreStretchedOrCutByTheFieldKind) {
    struct Case {
        const char* name;
        UINT8 kind;
        RECT line;
        RECT want;
    };
    // Field columns 100..600, rows 100..130.
    const Case cases[] = {
        {"bit 0: to the field's width", 1, {200, 102, 300, 128}, {100, 102, 600, 128}},
        {"bit 1: two rows beyond the top and bottom", 2, {200, 104, 300, 126}, {200, 98, 300, 132}},
        {"bit 2: ends cut ten columns outside", 4, {60, 102, 660, 128}, {90, 102, 610, 128}},
        {"bit 3: top and bottom cut four rows outside", 8, {200, 80, 300, 150}, {200, 96, 300, 134}},
        {"no kind bits: unchanged", 0, {60, 80, 660, 150}, {60, 80, 660, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        set.field(0, 100, 100, 600, 130, 1).Kind = c.kind;
        selectForTest(set, 0);
        const int k = lines.add(0, c.line.left, c.line.top, c.line.right, c.line.bottom);
        // Stretching works on matched lines, so matching has to come first. Afterwards the matched
        // lines become valid again and lines that were merely valid drop out, which the second
        // line shows. Running it before the matching would take such lines out of use.
        lines.at(0, k).Stat = kLineMatched;
        const int other = lines.add(0, 700, 300, 800, 320); // valid, never matched
        matcher().StretchChainsToFieldEdges();
        const CHAIN_INFO& m = lines.at(0, k);
        EXPECT_EQ(m.Stat, kLineValid);
        EXPECT_EQ(m.Left, c.want.left);
        EXPECT_EQ(m.Top, c.want.top);
        EXPECT_EQ(m.Right, c.want.right);
        EXPECT_EQ(m.Bottom, c.want.bottom);
        // The row before stretching is kept in the line, so the original top can still be read
        // after Top has moved.
        EXPECT_EQ(lineSavedTop(lines.at(0, k)), c.line.top);
        EXPECT_EQ(lineFieldIndex(m), 0);
        EXPECT_EQ(lines.at(0, other).Stat, kLineNotInUse);
    }
}

TEST(CStatesIdLineFitTest, ImageAngleFromTheLineEndsInTheirFields) {
    struct Case {
        const char* name;
        float plantedSlope; // column shift of the line ends per row
        float reference;    // average slope of the planes' lines
        float wantDeg;
        bool steep;
    };
    // The smaller of the measured slope and the reference is converted to degrees: atan(0.02) =
    // 1.146, atan(0.1) = 5.711 and atan(0.03) = 1.718. The last case plants the same 0.1 as the
    // second, but once held to 0.03 it no longer counts as steep.
    const Case cases[] = {
        {"planted slope below the reference", 0.02f, 0.05f, 1.1458f, false},
        {"steep planted slope", 0.1f, 0.2f, 5.7106f, true},
        {"held to the reference", 0.1f, 0.03f, 1.7184f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherScope scope;
        PlantedLines lines;
        TemplateSet set(1);
        const int tops[] = {100, 300, 500};
        for (int i = 0; i < 3; ++i)
            set.field(0, 100, tops[i], 600, tops[i] + 30, 1);
        set.field(0, 700, 100, 720, 400, 1); // narrower than high: not listed
        selectForTest(set, 0);
        for (int i = 0; i < 3; ++i) {
            // The shift follows the middle row of each field. For a slope of 0.02 the rows 115,
            // 315 and 515 give shifts of 2, 6 and 10 columns, and (10 - 2) / 400 is 0.02 again.
            // Rounding to whole columns is why the angle is compared with a tolerance.
            const float mid = tops[i] + 15.0f;
            const int shift = static_cast<int>(std::lround(c.plantedSlope * mid));
            const int k = lines.add(0, 100 - shift, tops[i] + 2, 600 - shift, tops[i] + 28);
            // Which field a line belongs to is normally settled by an earlier step; here it is
            // planted, because the estimate compares each line's ends with those of its own field.
            lineFieldIndex(lines.at(0, k)) = static_cast<INT16>(i);
        }
        for (int p = 0; p < 3; ++p)
            mainContours.AvSlope[p] = c.reference;
        float angle = 0.0f;
        EXPECT_EQ(matcher().EstimateImageAngle(&angle), c.steep);
        EXPECT_NEAR(angle, c.wantDeg, 0.1f);
        // The slopes live in the shared contour store, so they are set back to 0 to keep them out
        // of later cases and tests.
        for (int p = 0; p < 3; ++p)
            mainContours.AvSlope[p] = 0.0f;
    }
}

TEST(CStatesIdLineFitTest, MarkingAndPublishing) {
    MatcherScope scope;
    PlantedLines lines;
    TemplateSet set(2);
    set.field(1, 100, 100, 600, 130, 1);
    set.field(1, 100, 200, 600, 230, 2); // plane 1 only
    selectForTest(set, 1, 10, 20);
    lines.add(0, 120, 122, 500, 148); // meets field 0 at the offset
    lines.add(0, 120, 222, 500, 248); // field 1 is not enabled for plane 0
    lines.add(1, 120, 222, 500, 248);
    matcher().MarkFieldsFound();
    // At the offset (10, 20) field 0 covers rows 120 to 150 and field 1 rows 220 to 250. The
    // second line of plane 0 lies inside field 1, but that field's mask excludes plane 0, so the
    // line goes out of use; the same box on plane 1 is kept.
    EXPECT_EQ(lines.at(0, 0).Stat, kLineValid);
    EXPECT_EQ(lines.at(0, 1).Stat, kLineNotInUse);
    EXPECT_EQ(lines.at(1, 0).Stat, kLineValid);
    EXPECT_EQ(matcher().m_workTemplate.Fields[0].Found, 1);
    EXPECT_EQ(matcher().m_workTemplate.Fields[1].Found, 1);

    // The flagged form leaves the line states: a line set aside marks nothing.
    lines.at(1, 0).Sel = kUseSetAside;
    matcher().MarkFieldsFoundFlagged();
    EXPECT_EQ(matcher().m_workTemplate.Fields[0].Found, 1);
    // Field 1 was marked by the first call, so the 0 also shows that the marks are cleared before
    // they are set anew.
    EXPECT_EQ(matcher().m_workTemplate.Fields[1].Found, 0);
    EXPECT_EQ(lines.at(0, 1).Stat, kLineNotInUse);
    EXPECT_EQ(lines.at(1, 0).Stat, kLineValid);
    lines.at(1, 0).Sel = 1;

    // An excluded line comes back as set aside, not as usable, while a usable line keeps its 1.
    lines.at(0, 1).Sel = kUseExcluded;
    matcher().ResetChainUseFlags();
    EXPECT_EQ(lines.at(0, 0).Sel, 1);
    EXPECT_EQ(lines.at(0, 1).Sel, kUseSetAside);

    matcher().UpdateChainFieldIndex();
    EXPECT_EQ(matcher().m_publishedIndex, 1);
    // The published pointer leads to the entry in the caller's list and not to the work template,
    // so the list has to outlive its use.
    EXPECT_EQ(matcher().m_publishedTemplate, &set[1]);
    EXPECT_EQ(matcher().m_publishedDy, 20);
    EXPECT_EQ(lineFieldIndex(lines.at(0, 0)), 0);
    EXPECT_EQ(lineFieldIndex(lines.at(1, 0)), 1);
}
