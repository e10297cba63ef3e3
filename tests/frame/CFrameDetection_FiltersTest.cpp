// The line filters of the frame detector: spot tests, weak lines, far side and the clipping of ends.
#include "frame/CFrameDetection.h"

#include "CContours.h"

#include "frame/FrameFixtures.h"
#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using frame_fixtures::sideRecord;

// A spot in the short form the case tables use. The limits are in the same coordinates as the line
// records and are narrowed to UINT16 by addSpot, so they must lie in 0 .. 65535. The strength ends
// up in GradAv.
struct SpotBox {
    int left, top, right, bottom;
    float strength;
    DWORD flags;
};

// The tests build a store and a detector, fill in only the detector fields the filter under test
// needs, run that one filter and read the record back by its index. Dropping is a mark in Orient
// and not a removal, so index 0 still names the same record afterwards.
class FrameFiltersTest : public ::testing::Test {
protected:
    // Runs before each test through gtest, and once more per case inside the table loops.
    // Replacing both objects there keeps spots, records and detector fields of one case out of the
    // next. Anything set on det has to come after this call, or it is lost with the old detector.
    void SetUp() override {
        store = spot_fixtures::makeStore();
        det = std::make_unique<CFrameDetection>();
        // A global, not a detector field, so a new detector does not reset it. The weak-line cases
        // depend on it: strength 35 passes as strong, while 20 does not.
        g_nFrameEdgeThreshold = 35;
    }
    // Appends behind the spots already in the frame buffer, so the order of the calls decides the
    // spot index. There is no check against the capacity of the array.
    void addSpot(const SpotBox& b) {
        SPOT_INFO& s = store->pSpots[kFrameBuffer][store->nSpots[kFrameBuffer]++];
        // Clears the whole entry first, so that the fields not assigned below are zero and not
        // left to whatever the buffer held.
        std::memset(&s, 0, sizeof s);
        s.Left = static_cast<UINT16>(b.left), s.Top = static_cast<UINT16>(b.top);
        s.Right = static_cast<UINT16>(b.right), s.Bottom = static_cast<UINT16>(b.bottom);
        s.GradAv = b.strength;
        s.Flags = b.flags;
    }
    // The reference belongs to the current store and dangles once SetUp replaces it, so the tests
    // call this anew and do not keep the result.
    CVector<TABLE_LINE>& lines() { return store->tableLines[kFrameBuffer]; }
    std::unique_ptr<CContours> store;
    std::unique_ptr<CFrameDetection> det;
};

// A side record belongs on the matching edge of its own spot: a left record on the left edge, a
// bottom one on the bottom edge. On the opposite edge it is dropped, with some tolerance, as the
// right record at columns 11 to 12 shows against the edge at 10. The test needs a spot that is
// both closed and outer; the last two cases take away one of these flags in turn and the record
// stays.
TEST_F(FrameFiltersTest, RecordAtTheFarEndOfItsClosedSpotIsDropped) {
    // The record's own spot: a closed outer contour over 10 .. 50 x 10 .. 40.
    struct Case {
        const char* name;
        TABLE_LINE line;
        DWORD flags;
        bool kept;
    };
    const Case cases[] = {
        {"left record on the spot's right edge", sideRecord(kMarkLeft, 50, 12, 50, 38, 27, 80),
         SF_CLOSED | SF_OUTER, false},
        {"left record on the spot's left edge", sideRecord(kMarkLeft, 10, 12, 10, 38, 27, 80),
         SF_CLOSED | SF_OUTER, true},
        {"right record on the spot's left edge", sideRecord(kMarkRight, 11, 12, 12, 38, 27, 80),
         SF_CLOSED | SF_OUTER, false},
        {"right record on the spot's right edge", sideRecord(kMarkRight, 50, 12, 50, 38, 27, 80),
         SF_CLOSED | SF_OUTER, true},
        {"top record on the spot's bottom edge", sideRecord(kMarkTop, 12, 40, 48, 39, 37, 80),
         SF_CLOSED | SF_OUTER, false},
        {"top record on the spot's top edge", sideRecord(kMarkTop, 12, 10, 48, 10, 37, 80),
         SF_CLOSED | SF_OUTER, true},
        {"bottom record on the spot's top edge", sideRecord(kMarkBottom, 12, 10, 48, 11, 37, 80),
         SF_CLOSED | SF_OUTER, false},
        {"bottom record on the spot's bottom edge", sideRecord(kMarkBottom, 12, 40, 48, 40, 37, 80),
         SF_CLOSED | SF_OUTER, true},
        {"left record in the middle", sideRecord(kMarkLeft, 30, 12, 30, 38, 27, 80), SF_CLOSED | SF_OUTER,
         true},
        {"open spot: no end test", sideRecord(kMarkLeft, 50, 12, 50, 38, 27, 80), SF_OUTER, true},
        {"closed inner spot: no end test", sideRecord(kMarkLeft, 50, 12, 50, 38, 27, 80),
         SF_CLOSED | SF_INNER, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addSpot({10, 10, 50, 40, 80.0f, c.flags});
        lines().Add(c.line);
        det->FilterBySpots(*store, false);
        // Compares two booleans, so a record wrongly dropped and one wrongly kept both fail here,
        // under the case name from SCOPED_TRACE.
        EXPECT_EQ(lines()[0].Orient != kMarkDropped, c.kept);
    }
}

TEST_F(FrameFiltersTest, StrongStructureJustBeyondARecordDropsIt) {
    // A record of length 40 (limit 0.666 x 80 = 53.3); spot strengths at least 25 count, spans above 30 of
    // the record's extent, within 30 of its middle.
    struct Case {
        const char* name;
        TABLE_LINE line;
        SpotBox other;
        // Strict mode reaches further: a spot of strength 60 then drops the record even with a
        // short span or from 35 columns away, while strength 50 with the short span does not.
        bool strict;
        bool kept;
    };
    // The four base records cover 50 .. 89 along their own direction and lie at 100 across it. A
    // spot ending at 80 is thus 20 away from the left record, one ending at 65 is 35 away and too
    // far. Rows 60 to 84 give a span of about 24, below the 30 needed. Below a bottom record the
    // distance does not matter: 80 rows away still drops it.
    const TABLE_LINE left = sideRecord(kMarkLeft, 100, 50, 100, 89, 40, 60);
    const TABLE_LINE right = sideRecord(kMarkRight, 100, 50, 100, 89, 40, 60);
    const TABLE_LINE top = sideRecord(kMarkTop, 50, 100, 89, 100, 40, 60);
    const TABLE_LINE bottom = sideRecord(kMarkBottom, 50, 100, 89, 100, 40, 60);
    const Case cases[] = {
        {"left: spot beside it", left, {70, 45, 80, 95, 60, 0}, false, false},
        {"left: spot too far", left, {60, 45, 65, 95, 60, 0}, false, true},
        {"left: spot too weak", left, {70, 45, 80, 95, 24, 0}, false, true},
        {"left: spot on the wrong side", left, {120, 45, 130, 95, 60, 0}, false, true},
        {"left: short span", left, {70, 60, 80, 84, 60, 0}, false, true},
        {"left: short span of a strong spot, strict", left, {70, 60, 80, 84, 60, 0}, true, false},
        {"left: short span of a weaker spot, strict", left, {70, 60, 80, 84, 50, 0}, true, true},
        {"right: spot beside it", right, {120, 45, 130, 95, 60, 0}, false, false},
        {"right: spot too far", right, {135, 45, 140, 95, 60, 0}, false, true},
        {"right: spot far but strong, strict", right, {135, 45, 140, 95, 60, 0}, true, false},
        {"top: spot above it", top, {45, 75, 95, 90, 60, 0}, false, false},
        {"top: spot too far above", top, {45, 60, 95, 65, 60, 0}, false, true},
        {"bottom: any distance below", bottom, {45, 180, 95, 190, 60, 0}, false, false},
        {"bottom: short span", bottom, {60, 110, 80, 120, 60, 0}, false, true},
        {"long record is not examined",
         sideRecord(kMarkLeft, 100, 30, 100, 89, 60, 60),
         {70, 25, 80, 95, 60, 0},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_cardHr = 80.0f;
        // Strict runs use type 0 and the others type 1, so the two change together and the table
        // does not tell their effects apart.
        det->m_type = c.strict ? 0 : 1;
        // Must be added before the other spot, as it has to take the first index. Its strength of
        // 0 is under the 25 that counts and it lies far from the records, so it cannot cause a
        // drop itself.
        addSpot({300, 300, 310, 310, 0.0f, 0}); // the record's own spot
        addSpot(c.other);
        lines().Add(c.line);
        det->FilterBySpots(*store, c.strict);
        EXPECT_EQ(lines()[0].Orient != kMarkDropped, c.kept);
    }
}

TEST_F(FrameFiltersTest, SpansOfSeveralSpotsAddUp) {
    // Two spots beside a left record cover 20 and 20 of its 40 rows: together 39 > 30.
    det->m_cardHr = 80.0f;
    det->m_type = 1;
    addSpot({300, 300, 310, 310, 0.0f, 0});
    // Only the rows shared with the record count: 45 .. 70 is cut to 50 .. 70, and the next spot's
    // 70 .. 95 to 70 .. 89. Either part alone is below 30 and would leave the record in place, so
    // the drop proves that the spans are summed.
    addSpot({70, 45, 80, 70, 60, 0});
    addSpot({70, 70, 80, 95, 60, 0});
    lines().Add(sideRecord(kMarkLeft, 100, 50, 100, 89, 40, 60));
    det->FilterBySpots(*store, false);
    EXPECT_EQ(lines()[0].Orient, kMarkDropped);
}

// A line goes only if it is both weak and dark, and two exceptions can still save it. One is a
// long line parallel to a clearly sloped card; the other, for type 1 only, is a line along the
// image border that is neither too short nor as long as a card.
TEST_F(FrameFiltersTest, WeakDarkLines) {
    struct Case {
        const char* name;
        TABLE_LINE line;
        int type;
        float avgSlope;
        bool kept;
    };
    // Parallel means close to the average slope: 0.13 against 0.12 is kept, 0.16 is not. For left
    // records the sign is turned first, so -0.13 matches 0.12. The length matters too, as 99
    // points fail where 100 pass. In the 160 x 100 image, columns 155 and rows 95 are 4 from the
    // last one and count as border, while column 5 does not. The 128 points of the last case
    // exceed the card width of 127.
    const Case cases[] = {
        {"strong", sideRecord(kMarkTop, 20, 40, 139, 40, 120, 35, 0.0f, 150), 0, 0.0f, true},
        {"weak but bright", sideRecord(kMarkTop, 20, 40, 139, 40, 120, 20, 0.0f, 200), 0, 0.0f, true},
        {"weak and dark", sideRecord(kMarkTop, 20, 40, 139, 40, 120, 20, 0.0f, 150), 0, 0.0f, false},
        {"parallel to a sloped card", sideRecord(kMarkTop, 20, 40, 139, 55, 120, 20, 0.13f, 150), 0, 0.12f,
         true},
        {"against a sloped card", sideRecord(kMarkTop, 20, 40, 139, 59, 120, 20, 0.16f, 150), 0, 0.12f,
         false},
        {"parallel but short", sideRecord(kMarkTop, 20, 40, 118, 52, 99, 20, 0.13f, 150), 0, 0.12f, false},
        {"left, parallel (negated)", sideRecord(kMarkLeft, 40, 10, 30, 90, 100, 20, -0.13f, 150), 0, 0.12f,
         true},
        {"slope 0.09 is no sloped card", sideRecord(kMarkTop, 20, 40, 139, 51, 120, 20, 0.09f, 150), 0, 0.09f,
         false},
        {"along the left border", sideRecord(kMarkLeft, 2, 10, 3, 60, 51, 20, 0.0f, 150), 1, 0.0f, true},
        {"along the left border, type 0", sideRecord(kMarkLeft, 2, 10, 3, 60, 51, 20, 0.0f, 150), 0, 0.0f,
         false},
        {"left border too short", sideRecord(kMarkLeft, 2, 10, 3, 49, 40, 20, 0.0f, 150), 1, 0.0f, false},
        {"five columns in", sideRecord(kMarkLeft, 5, 10, 5, 60, 51, 20, 0.0f, 150), 1, 0.0f, false},
        {"along the right border", sideRecord(kMarkRight, 155, 10, 156, 60, 51, 20, 0.0f, 150), 1, 0.0f,
         true},
        {"along the top border", sideRecord(kMarkTop, 10, 4, 80, 4, 71, 20, 0.0f, 150), 1, 0.0f, true},
        {"along the bottom border", sideRecord(kMarkBottom, 10, 95, 80, 95, 71, 20, 0.0f, 150), 1, 0.0f,
         true},
        {"bottom border, a card long", sideRecord(kMarkBottom, 10, 95, 140, 95, 128, 20, 0.0f, 150), 1, 0.0f,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_reducedW = 160, det->m_reducedH = 100;
        det->m_cardWr = 127.0f, det->m_cardHr = 80.0f;
        det->m_type = c.type;
        det->m_avgSlope = c.avgSlope;
        lines().Add(c.line);
        det->FilterWeakLines(*store, false);
        EXPECT_EQ(lines()[0].Orient != kMarkDropped, c.kept);
        // Here a drop also sets the flag, unlike the length drops of the alternative mode, which
        // leave Flags at 0.
        EXPECT_EQ(lines()[0].Flags, c.kept ? 0 : kLineDroppedFlag);
    }
}

TEST_F(FrameFiltersTest, AltModeDropsShortLinesOfLandscapeImages) {
    struct Case {
        const char* name;
        TABLE_LINE line;
        int w, h;
        bool kept;
    };
    // With a card height of 80 the limits are 0.7 x 80 = 56 points for a top line and 0.5 x 80 =
    // 40 for a left one; the limit itself still passes. Strength 90 keeps the weak-line test out
    // of play. The portrait case has just 31 points and stays, since the rule needs an image wider
    // than high.
    const Case cases[] = {
        {"top shorter than 0.7 of the card height", sideRecord(kMarkTop, 20, 40, 74, 40, 55, 90), 160, 100,
         false},
        {"top of 0.7 of the card height", sideRecord(kMarkTop, 20, 40, 75, 40, 56, 90), 160, 100, true},
        {"left shorter than half the card height", sideRecord(kMarkLeft, 40, 10, 40, 48, 39, 90), 160, 100,
         false},
        {"left of half the card height", sideRecord(kMarkLeft, 40, 10, 40, 49, 40, 90), 160, 100, true},
        {"portrait image", sideRecord(kMarkTop, 20, 40, 50, 40, 31, 90), 100, 160, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_reducedW = c.w, det->m_reducedH = c.h;
        det->m_cardWr = 127.0f, det->m_cardHr = 80.0f;
        lines().Add(c.line);
        det->FilterWeakLines(*store, true);
        EXPECT_EQ(lines()[0].Orient != kMarkDropped, c.kept);
        EXPECT_EQ(lines()[0].Flags, 0); // these drops leave the flags
    }
}

// A side line is kept only if the card still fits between it and the opposite margin. Which card
// dimension is asked for depends on the tight flags and, when both are 0, on whether the image has
// the size of one card.
TEST_F(FrameFiltersTest, FarSideNeedsRoomForACard) {
    // Margins 10, 10, 150, 100; card 127 x 80 reduced (1015.5 x 637.5 image pixels).
    struct Case {
        const char* name;
        TABLE_LINE line;
        int type;
        BYTE tightLandscape, tightPortrait;
        // Full image pixels, compared with m_cardW and m_cardH, whereas the records and margins
        // are in reduced pixels, about eight times coarser. 1016 x 638 therefore matches one
        // landscape card and 2000 x 2000 matches none.
        int w, h;
        bool kept;
    };
    const TABLE_LINE top35 = sideRecord(kMarkTop, 20, 35, 140, 35, 121, 90); // 65 above the bottom margin
    const TABLE_LINE top37 = sideRecord(kMarkTop, 20, 37, 140, 37, 121, 90); // 63
    const TABLE_LINE bottom74 = sideRecord(kMarkBottom, 20, 74, 140, 74, 121, 90); // 64 below the top margin
    const TABLE_LINE left50 = sideRecord(kMarkLeft, 50, 15, 50, 95, 81, 90); // 100 left of the right margin
    const TABLE_LINE right112 =
        sideRecord(kMarkRight, 112, 15, 112, 95, 81, 90); // 102 right of the left margin
    // The type 0 results fit a limit of 0.8 of the card: 0.8 x 80 = 64 keeps distances 65 and 64
    // but not 63, and 0.8 x 127 = 101.6 keeps 102 but not 100. Type 1 asks for more: 0.85 x 80 =
    // 68 drops the 65. In the last case the left line at 79 has 150 - 79 = 71 columns, short of
    // 0.9 x 80 = 72.
    const Case cases[] = {
        {"tight landscape, type 0: top 65 from the bottom", top35, 0, 1, 0, 2000, 2000, true},
        {"tight landscape, type 0: top 63 from the bottom", top37, 0, 1, 0, 2000, 2000, false},
        {"tight landscape, type 1: 0.85 of the card height", top35, 1, 1, 0, 2000, 2000, false},
        {"tight landscape: bottom 64 from the top", bottom74, 0, 1, 0, 2000, 2000, true},
        {"tight landscape: left 100 from the right", left50, 0, 1, 0, 2000, 2000, false},
        {"tight landscape: right 102 from the left", right112, 0, 1, 0, 2000, 2000, true},
        {"tight portrait: left against the card height", left50, 0, 0, 1, 2000, 2000, true},
        {"tight portrait: top against the card width", top35, 0, 0, 1, 2000, 2000, false},
        {"one landscape card: left against the width", left50, 0, 0, 0, 1016, 638, false},
        {"one portrait card: left against the height", left50, 0, 0, 0, 638, 1016, true},
        {"one portrait card: top against the width", top35, 0, 0, 0, 638, 1016, false},
        {"another size: both against the height", left50, 0, 0, 0, 2000, 2000, true},
        {"another size: type 1 takes 0.9", sideRecord(kMarkLeft, 79, 15, 79, 95, 81, 90), 1, 0, 0, 2000, 2000,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_marginL = 10, det->m_marginT = 10, det->m_marginR = 150, det->m_marginB = 100;
        det->m_cardWr = 127.0f, det->m_cardHr = 80.0f;
        det->m_cardW = 1015.5f, det->m_cardH = 637.5f;
        det->m_type = c.type;
        det->m_tightLandscape = c.tightLandscape;
        det->m_tightPortrait = c.tightPortrait;
        lines().Add(c.line);
        det->FilterFarSide(*store, c.w, c.h);
        EXPECT_EQ(lines()[0].Orient != kMarkDropped, c.kept);
    }
}

TEST_F(FrameFiltersTest, EndsAreClippedToTheMargins) {
    det->m_marginL = 10, det->m_marginT = 10, det->m_marginR = 150, det->m_marginB = 100;
    // Sticks out at both ends, 5 before the left margin and 10 past the right one. The vertical
    // record after it does the same in rows, so both directions are covered.
    lines().Add(sideRecord(kMarkTop, 5, 20, 160, 22, 156, 90, 0.013f, 100));
    lines().Add(sideRecord(kMarkRight, 140, 0, 142, 120, 121, 90, 0.02f, 100));
    lines().Add(sideRecord(kMarkBottom, 20, 90, 140, 90, 121, 90));
    // Already dropped, so clipping has to pass over it: its ends stay at 0 and 160 although both
    // lie outside the margins.
    lines().Add(sideRecord(kMarkDropped, 0, 20, 160, 20, 161, 90));
    det->ClipLinesToMargins(*store);
    EXPECT_EQ(lines()[0].X1, 10);
    EXPECT_EQ(lines()[0].X2, 150);
    EXPECT_EQ(lines()[0].Y1, 20); // only the ends along the line move
    // The point count and the slope still describe the line as it was found, so after clipping
    // Points can exceed the distance between the ends: 156 against 10 .. 150.
    EXPECT_EQ(lines()[0].Points, 156);
    EXPECT_FLOAT_EQ(lines()[0].Slope, 0.013f);
    EXPECT_EQ(lines()[1].Y1, 10);
    EXPECT_EQ(lines()[1].Y2, 100);
    EXPECT_EQ(lines()[1].X1, 140);
    EXPECT_EQ(lines()[2].X1, 20);
    EXPECT_EQ(lines()[2].X2, 140);
    EXPECT_EQ(lines()[3].X1, 0);
    EXPECT_EQ(lines()[3].X2, 160);
}

} // namespace
