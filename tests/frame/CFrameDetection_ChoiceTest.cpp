// The choice of one line per side: the quick accept of a clean card frame, the first choice and its
// alternatives, the comparison of two records of a side, corners, the consistency rules and the records
// made for sides that have no line. Records are drawn on a reduced scan of 157 x 110 pixels with an
// ID-1 card (127 x 80 reduced pixels) at (15, 15).
#include "frame/CFrameDetection.h"

#include "frame/FrameFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using frame_fixtures::edgeRecord;
using frame_fixtures::lineRecord;
using frame_fixtures::sideRecord;

constexpr int kW = frame_fixtures::kReducedScanW, kH = frame_fixtures::kReducedScanH;
constexpr int kL = 15, kT = 15, kR = 142, kB = 95;

class FrameChoiceTest : public frame_fixtures::ReducedScanTest {
protected:
    // The four edges of the card.
    void addCard(int right = kR) {
        add(edgeRecord(kMarkLeft, kL, kT, kL, kB));
        add(edgeRecord(kMarkTop, kL, kT, right, kT));
        add(edgeRecord(kMarkRight, right, kT, right, kB));
        add(edgeRecord(kMarkBottom, kL, kB, right, kB));
    }
    // A reduced image of one grey.
    static CImage flat(BYTE v) {
        CImage img(kW, kH, 8);
        img.Set(v);
        return img;
    }
};

TEST_F(FrameChoiceTest, CleanCardFramePassesTheQuickAccept) {
    // On a flat reduced image every edge check fails: a frame that is not accepted at once loses its lines
    // to records along the border; an accepted one goes straight to its border lines.
    struct Case {
        const char* name;
        int right;
        bool accepted;
    };
    const Case cases[] = {
        {"card of the expected size", kR, true},
        {"frame a sixth narrower", kR - 21, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addCard(c.right);
        const CImage reduced = flat(120);
        det->ChooseAndFit(*store, reduced, false, 8 * kW, 8 * kH);
        ASSERT_EQ(det->m_borderLines.count, 4);
        for (int s = 0; s < 4; ++s) {
            if (c.accepted) {
                EXPECT_EQ(det->m_best[s], s);
                EXPECT_EQ(lines()[s].Orient, kSideMarks[s]);
            } else {
                ASSERT_GE(det->m_best[s], 4);
                EXPECT_EQ(lines()[det->m_best[s]].Flags, kSynthesisedFlags[s]);
            }
        }
        if (c.accepted) {
            EXPECT_LT(det->m_cornerFit, 32.0f);
        }
    }
}

TEST_F(FrameChoiceTest, CardRunningOffTheImageGetsTwoSidesAlongTheBorder) {
    // Only the left and top edges of a card that runs off the right and bottom of the image show.
    det->m_type = 1;
    CImage reduced = flat(20);
    for (int y = kT; y < kH; ++y)
        for (int x = kL; x < kW; ++x)
            *reduced.GetPtrXY(x, y) = 200;
    const int left = add(edgeRecord(kMarkLeft, kL, kT, kL, kH - 1));
    const int top = add(edgeRecord(kMarkTop, kL, kT, kW - 1, kT));
    det->ChooseAndFit(*store, reduced, false, 8 * kW, 8 * kH);
    EXPECT_EQ(det->m_best[kSideLeft], left);
    EXPECT_EQ(det->m_best[kSideTop], top);
    ASSERT_EQ(lines().count, 4);
    const TABLE_LINE& right = lines()[det->m_best[kSideRight]];
    const TABLE_LINE& bottom = lines()[det->m_best[kSideBottom]];
    EXPECT_EQ(right.Flags, 0x82);
    EXPECT_EQ(right.Intercept, kW - 1.0f);
    EXPECT_EQ(right.AvGrad, 100.0f);
    EXPECT_EQ(bottom.Flags, 0x88);
    EXPECT_EQ(bottom.Intercept, kH - 1.0f);
    EXPECT_EQ(det->m_borderLines.count, 4);
}

TEST_F(FrameChoiceTest, MissingSidesAreMadeAlongTheBorderOrTheMargins) {
    struct Made {
        int side;
        UINT16 kind, flags;
        int x1, y1, x2, y2, length;
        float intercept;
    };
    struct Case {
        const char* name;
        bool leftTop; // the left and top sides are seen, else the right and bottom ones
        bool trim;
        std::vector<Made> made;
    };
    // Margins (10, 12, 150, 100) and a top limit of 3.4 for every case.
    const Case cases[] = {
        {"left and top seen",
         true,
         false,
         {{kSideRight, kLineDir90, 0x82, kW - 1, kT, kW - 1, kH - 1, kH - kT, kW - 1.0f},
          {kSideBottom, kLineDir0, 0x88, kL, kH - 1, kW - 1, kH - 1, kW - kL, kH - 1.0f}}},
        {"left and top seen, trimmed scanner",
         true,
         true,
         {{kSideRight, kLineDir90, 0x82, kW - 1, kT, kW - 1, kH - 1, kH - kT, 150.0f},
          {kSideBottom, kLineDir0, 0x88, kL, kH - 1, kW - 1, kH - 1, kW - kL, 100.0f}}},
        {"right and bottom seen",
         false,
         false,
         {{kSideLeft, kLineDir90, 0x81, 0, 0, 0, kB, kB + 1, 0.0f},
          {kSideTop, kLineDir0, 0x84, 0, 3, kR, 3, kR + 1, 3.4f}}},
        {"right and bottom seen, trimmed scanner",
         false,
         true,
         {{kSideLeft, kLineDir90, 0x81, 0, 0, 0, kB, kB + 1, 10.0f},
          {kSideTop, kLineDir0, 0x84, 0, 3, kR, 3, kR + 1, 12.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_marginL = 10, det->m_marginT = 12, det->m_marginR = 150, det->m_marginB = 100;
        det->m_topLimit = 3.4f;
        det->m_trimCrop = c.trim;
        if (c.leftTop) {
            det->m_best[kSideLeft] = add(edgeRecord(kMarkLeft, kL, kT, kL, kB));
            det->m_best[kSideTop] = add(edgeRecord(kMarkTop, kL, kT, kR, kT));
        } else {
            det->m_best[kSideRight] = add(edgeRecord(kMarkRight, kR, kT, kR, kB));
            det->m_best[kSideBottom] = add(edgeRecord(kMarkBottom, kL, kB, kR, kB));
        }
        det->SynthesiseMissingSides(*store);
        ASSERT_EQ(lines().count, 4);
        for (const Made& m : c.made) {
            SCOPED_TRACE(m.side);
            ASSERT_GE(det->m_best[m.side], 2);
            const TABLE_LINE& l = lines()[det->m_best[m.side]];
            EXPECT_EQ(l.Orient, kSideMarks[m.side]);
            EXPECT_EQ(l.Kind, m.kind);
            EXPECT_EQ(l.Flags, m.flags);
            EXPECT_EQ(l.AvGrad, 100.0f);
            EXPECT_EQ(l.Slope, 0.0f);
            EXPECT_FLOAT_EQ(l.Intercept, m.intercept);
            EXPECT_EQ(l.X1, m.x1);
            EXPECT_EQ(l.Y1, m.y1);
            EXPECT_EQ(l.X2, m.x2);
            EXPECT_EQ(l.Y2, m.y2);
            EXPECT_EQ(l.Points, m.length);
        }
    }
}

TEST_F(FrameChoiceTest, ShorterParallelTopJustAboveReplacesTheChoice) {
    // The choice runs along y = 20 from 15 to 135 (121 pixels).
    struct Case {
        const char* name;
        TABLE_LINE candidate;
        bool replaces;
    };
    const Case cases[] = {
        {"5 higher, parallel, 8 shorter", edgeRecord(kMarkTop, 19, 15, 131, 15), true},
        {"5 lower", edgeRecord(kMarkTop, 19, 25, 131, 25), false},
        {"slope off by 0.027", edgeRecord(kMarkTop, 19, 15, 131, 18), false},
        {"12 shorter", edgeRecord(kMarkTop, 25, 15, 133, 15), false},
        {"10 higher", edgeRecord(kMarkTop, 19, 10, 131, 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int b = add(edgeRecord(kMarkTop, 15, 20, 135, 20));
        const int cand = add(c.candidate);
        det->ChooseFirstLines(*store);
        EXPECT_EQ(det->m_best[kSideTop], c.replaces ? cand : b);
        ASSERT_EQ(det->m_altCount[kSideTop], c.replaces ? 1 : 0);
        if (c.replaces) {
            EXPECT_EQ(det->m_alternates[kSideTop][0], b);
        }
    }
}

TEST_F(FrameChoiceTest, SeventeenthAlternativeIsIgnored) {
    // Eighteen left records, each a pixel longer than the one before: each displaces the choice, and the
    // displaced ones become alternatives while the side holds fewer than 16.
    for (int i = 0; i < 18; ++i)
        add(edgeRecord(kMarkLeft, kL, kT, kL, kT + 59 + i));
    det->ChooseFirstLines(*store);
    EXPECT_EQ(det->m_best[kSideLeft], 17);
    ASSERT_EQ(det->m_altCount[kSideLeft], 16);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(det->m_alternates[kSideLeft][k], k);
    det->AddAlternative(kSideLeft, 99);
    EXPECT_EQ(det->m_altCount[kSideLeft], 16);
}

TEST_F(FrameChoiceTest, ComparisonOfTwoRecordsOfOneSide) {
    struct Case {
        const char* name;
        TABLE_LINE c, b;
        int size;
        bool outer;
        int expected;
    };
    const TABLE_LINE left = edgeRecord(kMarkLeft, kL, kT, kL, kB);
    const TABLE_LINE right = edgeRecord(kMarkRight, kR, kT, kR, kB);
    const TABLE_LINE top = edgeRecord(kMarkTop, kL, kT, kR, kT);
    const TABLE_LINE bottom = edgeRecord(kMarkBottom, kL, kB, kR, kB);
    // x = 0.1 y + 11 crosses the left edge at y = 40.
    const TABLE_LINE crossing = lineRecord(kLineDir90, 12, kT, 20, kB, 81, 0.1f, 11.0f, 100.0f, kMarkLeft);
    TABLE_LINE strongCrossing = crossing;
    strongCrossing.AvGrad = 400.0f;
    TABLE_LINE weakCrossing = crossing;
    weakCrossing.AvGrad = 25.0f;
    const Case cases[] = {
        {"left outside", edgeRecord(kMarkLeft, 10, kT, 10, kB), left, kH, true, 0},
        {"left inside", edgeRecord(kMarkLeft, 20, kT, 20, kB), left, kH, true, 1},
        {"right outside", edgeRecord(kMarkRight, 150, kT, 150, kB), right, kH, false, 0},
        {"right inside", edgeRecord(kMarkRight, 135, kT, 135, kB), right, kH, false, 1},
        {"top outside", edgeRecord(kMarkTop, kL, 10, kR, 10), top, kW, true, 0},
        {"bottom outside", edgeRecord(kMarkBottom, kL, 100, kR, 100), bottom, kW, false, 0},
        {"shorter c inside b samples at c's ends", edgeRecord(kMarkTop, 40, 20, 100, 20), top, kW, true, 1},
        {"too little overlap", edgeRecord(kMarkLeft, 10, kT, 10, 30), edgeRecord(kMarkLeft, kL, 28, kL, kB),
         kH, true, -2},
        {"short c at another slope",
         lineRecord(kLineDir90, 12, 20, 15, 49, 30, 0.1f, 10.0f, 100.0f, kMarkLeft), left, kH, true, -2},
        {"crossing, c much stronger", strongCrossing, left, kH, true, 0},
        {"crossing, b much stronger", weakCrossing, left, kH, true, 1},
        {"crossing, no clear winner", crossing, left, kH, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFrameDetection::CompareSideLines(c.c, c.b, c.size, c.outer), c.expected);
    }
}

TEST_F(FrameChoiceTest, CornersOfTheChosenLines) {
    struct Case {
        const char* name;
        bool withRight;
        bool crossingLeftTop; // left x = y and top y = x + 5: parallel, they never meet
        CPathPos tl, tr;
        bool fitDefined;
    };
    auto pos = [](float x, float y) {
        CPathPos p;
        p.x = x, p.y = y;
        return p;
    };
    const Case cases[] = {
        {"four sides", true, false, pos(kL, kT), pos(kR, kT), true},
        {"no right side: the image edge", false, false, pos(kL, kT), pos(kW - 1, kT), false},
        // The top line y = x + 5 still meets the right edge x = 142, at y = 147.
        {"left and top do not cross", true, true, pos(-1, -1), pos(kR, kR + 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_best[kSideLeft] =
            c.crossingLeftTop ? add(lineRecord(kLineDir90, 20, 20, 90, 90, 71, 1.0f, 0.0f, 100, kMarkLeft))
                              : add(edgeRecord(kMarkLeft, kL, kT, kL, kB));
        det->m_best[kSideTop] =
            c.crossingLeftTop ? add(lineRecord(kLineDir0, 20, 25, 80, 85, 61, 1.0f, 5.0f, 100, kMarkTop))
                              : add(edgeRecord(kMarkTop, kL, kT, kR, kT));
        if (c.withRight)
            det->m_best[kSideRight] = add(edgeRecord(kMarkRight, kR, kT, kR, kB));
        det->m_best[kSideBottom] = add(edgeRecord(kMarkBottom, kL, kB, kR, kB));
        const float fit = det->ComputeCorners(*store);
        EXPECT_FLOAT_EQ(det->m_corner[kCornerTL].x, c.tl.x);
        EXPECT_FLOAT_EQ(det->m_corner[kCornerTL].y, c.tl.y);
        EXPECT_FLOAT_EQ(det->m_corner[kCornerTR].x, c.tr.x);
        EXPECT_FLOAT_EQ(det->m_corner[kCornerTR].y, c.tr.y);
        EXPECT_EQ(fit < kNoCornerFit, c.fitDefined);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(det->m_cornerLines[s], det->m_best[s]);
    }
}

TEST_F(FrameChoiceTest, SideWhoseSlopeDisagreesIsDroppedOrReplaced) {
    // Card slopes (-A for left and right, A for top and bottom) of the four choices, the deviating ones on
    // short records; type 0 (tolerance 0.0875). A fifth record, a parallel left line at x = 16, can stand
    // in for a left choice that disagrees when the top and bottom lines exist.
    struct Case {
        const char* name;
        float slope[4];
        int expected[4]; // indices of the choices after the check; 4 is the parallel left record
    };
    const Case cases[] = {
        {"all agree", {0, 0, 0, 0}, {0, 1, 2, 3}},
        {"left off by 0.15 alone", {0.15f, 0, 0, 0}, {-1, 1, 2, 3}},
        {"top off by 0.15 alone", {0, 0.15f, 0, 0}, {0, -1, 2, 3}},
        {"right off by 0.15 alone", {0, 0, 0.15f, 0}, {0, 1, -1, 3}},
        {"bottom off by 0.15 alone", {0, 0, 0, 0.15f}, {0, 1, 2, -1}},
        {"left off by 0.07: within the tolerance", {0.07f, 0, 0, 0}, {0, 1, 2, 3}},
        {"left and top off by 0.2: left replaced, top dropped", {0.2f, 0.2f, 0, 0}, {4, -1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const TABLE_LINE recs[4] = {sideRecord(kMarkLeft, kL, kT, kL, kB, 81, 100.0f),
                                    sideRecord(kMarkTop, kL, kT, kR, kT, 128, 100.0f),
                                    sideRecord(kMarkRight, kR, kT, kR, kB, 81, 100.0f),
                                    sideRecord(kMarkBottom, kL, kB, kR, kB, 128, 100.0f)};
        for (int s = 0; s < 4; ++s) {
            TABLE_LINE l = recs[s];
            const bool vertical = s == kSideLeft || s == kSideRight;
            l.Slope = vertical ? -c.slope[s] : c.slope[s];
            if (c.slope[s] != 0.0f)
                l.Points = 60;
            det->m_best[s] = add(l);
        }
        add(sideRecord(kMarkLeft, 16, kT, 16, kB, 81, 100.0f));
        det->CheckSlopeConsistency(*store);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(det->m_best[s], c.expected[s]) << "side " << s;
    }
}

TEST_F(FrameChoiceTest, ClosePairsAndPerpendicularConflicts) {
    // Close opposite pairs: a right line 15 pixels right of a stronger, longer left line goes.
    det->m_best[kSideLeft] = add(sideRecord(kMarkLeft, kL, kT, kL, kB, 81, 200.0f));
    det->m_best[kSideRight] = add(sideRecord(kMarkRight, 30, 20, 30, 90, 71, 100.0f));
    det->m_best[kSideTop] = add(sideRecord(kMarkTop, kL, kT, kR, kT, 128, 100.0f));
    det->m_best[kSideBottom] = add(sideRecord(kMarkBottom, kL, kB, kR, kB, 128, 100.0f));
    det->DropClosePairs(*store);
    EXPECT_EQ(det->m_best[kSideRight], -1);
    EXPECT_EQ(det->m_best[kSideLeft], 0);
    EXPECT_EQ(det->m_best[kSideTop], 2);

    // A short weak left line just below the middle of a long strong top line goes; the top line stays.
    struct Case {
        const char* name;
        int leftX, leftLength;
        bool dropped;
    };
    const Case cases[] = {
        {"short weak line across the top's middle", 70, 10, true},
        {"the same line near the top's end", 25, 10, false},
        {"a longer line", 70, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_best[kSideLeft] =
            add(sideRecord(kMarkLeft, c.leftX, kT + 5, c.leftX, kT + 4 + c.leftLength, c.leftLength, 50.0f));
        det->m_best[kSideTop] = add(sideRecord(kMarkTop, kL, kT, kR, kT, 128, 400.0f));
        det->DropPerpendicularConflicts(*store);
        EXPECT_EQ(det->m_best[kSideLeft], c.dropped ? -1 : 0);
        EXPECT_EQ(det->m_best[kSideTop], 1);
    }
}

} // namespace
