// Fields across colour planes: pieces joined under a covering chain and the refusals of the join,
// low-contrast copies, the inside-rectangle guard, common extents and slopes, and the top-to-bottom field
// numbering with the colours measured in a drawn colour page.
#include "CContours.h"

#include "contours/ChainLocFixtures.h"
#include "contours/FieldOrder.h"

#include "CImage.h"
#include "QuindleColour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace chainloc_fixtures;

namespace {

// The links are set in a second pass because each one needs the index of its neighbour, which is
// known only after both spots exist. Writing the condition as i + 1 < size keeps an empty list out
// of the loop, where size - 1 would wrap around.
std::vector<int> linkedSpots(SpotFactory& f, const std::vector<Box>& boxes, float grad = 100.0f) {
    std::vector<int> ids;
    for (const Box& b : boxes) {
        ids.push_back(f.rect(b.left, b.top, b.right, b.bottom, kOuter, grad));
        f.spot(ids.back()).Kind = kSpotInChain;
    }
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        f.spot(ids[i]).NextInChain = static_cast<INT16>(ids[i + 1]);
        f.spot(ids[i + 1]).PrevInChain = static_cast<INT16>(ids[i]);
    }
    return ids;
}

// A located chain c of buffer b over n glyphs 10 x 20 at a pitch of 12 from (x, top).
int glyphChain(CContours& store, SpotFactory& f, int b, int c, int x, int top, int n, float grad = 100.0f) {
    // The last glyph starts at x + 12 * (n - 1) and is 10 wide, so 16 glyphs from 20 end at 20 +
    // 180 + 9 = 209.
    const auto ids = linkedSpots(f, glyphLine(x, top, n, 10, 20, 12), grad);
    store.Calc_Chain_Parameters_New(b, ids[0], c, 7, 0.0f, 0);
    // This has to follow the measuring call, which fills the record: the test's gradient must be
    // the final value.
    store.pChains[b][c].GradAv = grad;
    // Taking the maximum lets chains be made in any order without lowering the count and hiding a
    // record made earlier.
    store.nChains[b] = std::max(store.nChains[b], c + 1);
    return ids[0];
}

// A flat chain record without spots, as the field ordering reads it.
void flatChain(CContours& store, int b, int c, int left, int right, float top, float bottom) {
    CHAIN_INFO& r = store.pChains[b][c];
    std::memset(&r, 0, sizeof r);
    r.Stat = kChainValid;
    // After the memset these would be 0, a valid spot index. The value -1 says that the chain has
    // no spots.
    r.FirstSpot = r.LastSpot = -1;
    r.nChars = 5;
    r.Left = static_cast<INT16>(left), r.Right = static_cast<INT16>(right);
    r.Top = static_cast<INT16>(top), r.Bottom = static_cast<INT16>(bottom);
    r.CenterX = (left + right) * 0.5f;
    // With slope 0 a line has the same height at x = 0 and at the centre, so one value serves
    // both. Tests that set a slope afterwards must keep the two in step where it matters.
    r.TopIntercept = r.TopYAtCenter = top;
    r.BotIntercept = r.BotYAtCenter = bottom;
    // Entries 0 and 2 are the top at the left and right end, 1 and 3 the bottom. The cast cuts off
    // fractions, so 97.5 is stored as 97 here but stays exact in the line fields.
    r.LTRB[0] = r.LTRB[2] = static_cast<INT16>(top);
    r.LTRB[1] = r.LTRB[3] = static_cast<INT16>(bottom);
    store.nChains[b] = std::max(store.nChains[b], c + 1);
}

} // namespace

// The two pieces lie at the places of the covering chain's glyphs 0 to 6 and 9 to 15, leaving two
// glyphs out. The join writes into the left record, which gets 7 + 7 = 14 characters and the right
// end 209, while the right one is marked merged. The covering chain in plane 0 serves as evidence
// and keeps its status.
TEST(CContoursFieldOrderTest, PiecesUnderACoveringChainAreJoined) {
    auto store = makeStore();
    SpotFactory f0(*store, 0), f1(*store, 1);
    glyphChain(*store, f0, 0, 0, 20, 100, 16);                  // x 20 .. 209
    const int first = glyphChain(*store, f1, 1, 0, 20, 100, 7); // x 20 .. 101
    glyphChain(*store, f1, 1, 1, 128, 100, 7);                  // x 128 .. 209
    store->Connect_OcolPartialFields();
    const CHAIN_INFO& head = store->pChains[1][0];
    EXPECT_EQ(store->pChains[1][1].Stat, kChainMerged);
    EXPECT_EQ(head.Stat, kChainValid);
    EXPECT_EQ(head.nChars, 14);
    EXPECT_EQ(head.FirstSpot, first);
    EXPECT_EQ(head.Right, 209);
    EXPECT_EQ(store->pChains[0][0].Stat, kChainValid);
    EXPECT_EQ(store->pChains[0][0].ColorClass, -1);
}

TEST(CContoursFieldOrderTest, JoinIsRefusedOverOtherCharactersOrWhenHeightsDisagree) {
    {
        SCOPED_TRACE("four small characters of another chain in the common box");
        auto store = makeStore();
        SpotFactory f0(*store, 0), f1(*store, 1);
        glyphChain(*store, f0, 0, 0, 20, 100, 16);
        glyphChain(*store, f1, 1, 0, 20, 100, 7);
        glyphChain(*store, f1, 1, 1, 128, 100, 7);
        // Too low to be a piece of the field (a third of its height), but inside the common box.
        const auto dots = linkedSpots(
            f1, {{104, 105, 106, 108}, {108, 105, 110, 108}, {112, 105, 114, 108}, {116, 105, 118, 108}});
        store->Calc_Chain_Parameters_New(1, dots[0], 2, 7, 0.0f, 0);
        // The dots are measured directly and not through glyphChain, so the count has to be raised
        // by hand. Otherwise the join would never look at record 2.
        store->nChains[1] = 3;
        // Four is the number of foreign spots at which the inside-rectangle guard refuses, as
        // InsideRectangleGuard shows. If the measuring dropped a dot, the case would no longer
        // test that limit.
        ASSERT_EQ(store->pChains[1][2].nChars, 4);
        store->Connect_OcolPartialFields();
        EXPECT_EQ(store->pChains[1][1].Stat, kChainValid);
        EXPECT_EQ(store->pChains[1][0].nChars, 7);
    }
    {
        SCOPED_TRACE("a piece lower than the covering chain");
        auto store = makeStore();
        SpotFactory f0(*store, 0), f1(*store, 1);
        glyphChain(*store, f0, 0, 0, 20, 100, 16);
        glyphChain(*store, f1, 1, 0, 20, 100, 7);
        glyphChain(*store, f1, 1, 1, 128, 112, 7); // overlaps 8 of 20 rows
        store->Connect_OcolPartialFields();
        EXPECT_EQ(store->pChains[1][1].Stat, kChainValid);
        EXPECT_EQ(store->pChains[1][0].nChars, 7);
    }
}

// Two conditions must hold before a chain is dropped: it is weak in itself, and its copy is
// clearly stronger. The pair 60 and 130 differs by more than 40 and 90 do, yet both stay because
// 60 is strong enough; 40 beside 70 stays because the copies are alike. The mirrored cases show
// that the plane does not matter.
TEST(CContoursFieldOrderTest, WeakCopiesOfAStrongChainAreDropped) {
    struct Case {
        const char* name;
        float gradA, gradB;
        int statA, statB;
    };
    const Case cases[] = {
        {"weak in plane 0", 40, 90, kChainDropped, kChainValid},
        {"weak in plane 1", 90, 40, kChainValid, kChainDropped},
        {"both strong enough", 60, 130, kChainValid, kChainValid},
        {"weak but alike", 40, 70, kChainValid, kChainValid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        SpotFactory f0(*store, 0), f1(*store, 1);
        // Both planes get the same boxes, so the gradient is the one thing that can decide between
        // them.
        glyphChain(*store, f0, 0, 0, 20, 100, 8, c.gradA);
        glyphChain(*store, f1, 1, 0, 20, 100, 8, c.gradB);
        store->Connect_OcolPartialFields();
        EXPECT_EQ(store->pChains[0][0].Stat, c.statA);
        EXPECT_EQ(store->pChains[1][0].Stat, c.statB);
    }
}

TEST(CContoursFieldOrderTest, InsideRectangleGuard) {
    auto store = makeStore();
    // True means that the rectangle is free of other chains. A null exclusion list is fine with a
    // count of 0, and an empty rectangle counts as free, but an invalid buffer answers false so
    // that the caller does not join.
    EXPECT_TRUE(store->CheckIfOtherChainsInsideRect(0, nullptr, 0, 0, 0, 50, 50));
    EXPECT_TRUE(store->CheckIfOtherChainsInsideRect(0, nullptr, 0, 10, 10, 10, 10));
    EXPECT_FALSE(store->CheckIfOtherChainsInsideRect(7, nullptr, 0, 0, 0, 50, 50));

    SpotFactory f(*store, 0);
    glyphChain(*store, f, 0, 0, 20, 100, 3); // 3 glyphs of 10 x 20 = 600 pixels
    int excl[1] = {0};
    // The covered area is held against a sixteenth of the rectangle: 300 * 300 / 16 = 5625 here,
    // and 45 * 30 / 16 = 84 in the next call, where the same three glyphs are too much.
    EXPECT_TRUE(store->CheckIfOtherChainsInsideRect(0, nullptr, 0, 0, 0, 300, 300));   // 600 <= 5625
    EXPECT_FALSE(store->CheckIfOtherChainsInsideRect(0, nullptr, 0, 15, 95, 60, 125)); // 600 > 84
    // Naming chain 0 in the exclusion list turns the refusal above into a pass. A caller lists the
    // chains it wants to join this way, so that they do not block themselves.
    EXPECT_TRUE(store->CheckIfOtherChainsInsideRect(0, excl, 1, 15, 95, 60, 125));
    glyphChain(*store, f, 0, 1, 20, 200, 4);
    // The area alone would pass: 4 * 200 = 800 pixels against 300 * 110 / 16 = 2062. The number of
    // spots decides here, and chain 0 at rows 100 to 119 lies above the rectangle.
    EXPECT_FALSE(store->CheckIfOtherChainsInsideRect(0, nullptr, 0, 0, 190, 300, 300)); // four spots
}

TEST(CContoursFieldOrderTest, MatchingChainsTakeTheWidestExtent) {
    auto store = makeStore();
    // A's lines spread apart to the right; carried to B's right end they would open by 40 % more.
    flatChain(*store, 0, 0, 0, 100, 97.5f, 122.5f);
    CHAIN_INFO& A = store->pChains[0][0];
    // These lines agree with the centre heights given to flatChain: at x = 50 the top is 100 -
    // 0.05 * 50 = 97.5 and the bottom 122.5. At the right end x = 100 they reach 95 and 125, the
    // height of 30 used below.
    A.TopSlope = -0.05f, A.TopIntercept = 100.0f, A.BotSlope = 0.05f, A.BotIntercept = 120.0f;
    A.LTRB[0] = 100, A.LTRB[1] = 120, A.LTRB[2] = 95, A.LTRB[3] = 125;
    A.nChars = 5;
    flatChain(*store, 1, 0, 0, 200, 98, 122);
    store->pChains[1][0].nChars = 9;
    flatChain(*store, 2, 0, 10, 90, 98, 122); // narrower: widened to A
    store->Select_Maximal_Fields();

    // The record of plane 0 is changed in place, and A is a reference, so the new values are read
    // through it. The centre follows the new extent, (0 + 200) / 2 = 100, and the larger character
    // count, 9, is taken from B.
    EXPECT_EQ(A.Right, 200);
    EXPECT_FLOAT_EQ(A.CenterX, 100.0f);
    EXPECT_EQ(A.nChars, 9);
    // B's right corners, A's old height 30, one pixel of margin.
    EXPECT_EQ(A.LTRB[2], 94);
    // B's right corners 98 and 122 have their middle at 110. Half of the old height on either side
    // gives 95 and 125, and the margin makes 94 and 126.
    EXPECT_EQ(A.LTRB[3], 126);
    // The slope is recomputed from the corners over the new width: (94 - 100) / 200 = -0.03, and
    // (126 - 120) / 200 = 0.03 for the bottom.
    EXPECT_FLOAT_EQ(A.TopSlope, -0.03f);
    EXPECT_FLOAT_EQ(A.TopIntercept, 100.0f);
    EXPECT_FLOAT_EQ(A.BotSlope, 0.03f);
    const CHAIN_INFO& C = store->pChains[2][0];
    EXPECT_EQ(C.Left, 0);
    EXPECT_EQ(C.Right, 200); // from A, already widened
    EXPECT_EQ(C.LTRB[0], 98);
    EXPECT_FLOAT_EQ(C.CenterX, 100.0f);
    EXPECT_EQ(store->pChains[1][0].Left, 0);
    EXPECT_EQ(store->pChains[1][0].Right, 200);
}

TEST(CContoursFieldOrderTest, AFieldOfAllThreePlanesGetsOneSlope) {
    auto store = makeStore();
    // The six slopes add up to 0.066, so their mean is 0.011. No single value may differ much from
    // the common one in this case.
    const float slopes[3][2] = {{0.010f, 0.012f}, {0.011f, 0.010f}, {0.012f, 0.011f}};
    for (int b = 0; b < 3; ++b) {
        // The centre heights differ by plane: tops 100, 100.5 and 101, bottoms 120, 119.5 and 119.
        // This shows which of them the common lines take.
        flatChain(*store, b, 0, 0, 200, 100.0f + 0.5f * b, 120.0f - 0.5f * b);
        store->pChains[b][0].TopSlope = slopes[b][0];
        store->pChains[b][0].BotSlope = slopes[b][1];
    }
    store->FixChainSlops_UsingOcol();
    const float s = store->pChains[0][0].Slope;
    EXPECT_NEAR(s, 0.011f, 0.001f);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        const CHAIN_INFO& c = store->pChains[b][0];
        EXPECT_FLOAT_EQ(c.Slope, s);
        EXPECT_FLOAT_EQ(c.TopSlope, s);
        EXPECT_FLOAT_EQ(c.BotSlope, s);
        // The lines are laid through the common height at CenterX = 100 and carried back to x = 0.
        // With s = 0.011 the top intercept is 100 - 1.1 = 98.9 and the bottom one 119 - 1.1 =
        // 117.9. All three planes end with the same pair, the smallest top and the smallest
        // bottom.
        EXPECT_FLOAT_EQ(c.TopIntercept, 100.0f - 100.0f * s);
        EXPECT_FLOAT_EQ(c.BotIntercept, 119.0f - 100.0f * s); // the smallest bottom
    }

    // Found in two planes only: nothing changes.
    auto two = makeStore();
    flatChain(*two, 0, 0, 0, 200, 100, 120);
    flatChain(*two, 1, 0, 0, 200, 100, 120);
    two->pChains[0][0].TopSlope = 0.02f;
    two->FixChainSlops_UsingOcol();
    EXPECT_FLOAT_EQ(two->pChains[0][0].TopSlope, 0.02f);
    EXPECT_FLOAT_EQ(two->pChains[0][0].Slope, 0.0f);
}

TEST(CContoursFieldOrderTest, FieldsAreGroupedAcrossPlanesAndNumberedTopDown) {
    auto store = makeStore();
    // Field X (top 50) in planes 0 and 2, field Y (top 10) in plane 1 only, field Z (top 30) in all three.
    flatChain(*store, 0, 0, 0, 100, 50, 70);   // X
    flatChain(*store, 0, 1, 0, 100, 30, 45);   // Z
    flatChain(*store, 1, 0, 0, 100, 10, 25);   // Y
    flatChain(*store, 1, 1, 5, 95, 31, 45);    // Z
    flatChain(*store, 2, 0, 10, 100, 31, 44);  // Z
    flatChain(*store, 2, 1, 0, 100, 51, 70);   // X
    flatChain(*store, 2, 2, 300, 400, 50, 70); // beside X: a field of its own
    // The dropped record lies inside the count set in the next line, so the ordering does meet it
    // and must pass over it, leaving its ColorClass at -1.
    store->pChains[1][2].Stat = kChainDropped;
    store->nChains[1] = 3;
    CImage grey(500, 100, 8);
    store->TopDownLeftRight_FieldsCount(grey);

    // An ASSERT, because the checks below index g_FieldOrder by field number and mean nothing if
    // the grouping gave another count.
    ASSERT_EQ(nFieldOrder, 4);
    EXPECT_EQ(store->pChains[1][0].ColorClass, 0);
    EXPECT_EQ(store->pChains[0][1].ColorClass, 1);
    EXPECT_EQ(store->pChains[1][1].ColorClass, 1);
    EXPECT_EQ(store->pChains[2][0].ColorClass, 1);
    EXPECT_EQ(store->pChains[0][0].ColorClass, 2);
    EXPECT_EQ(store->pChains[2][1].ColorClass, 2);
    EXPECT_EQ(store->pChains[2][2].ColorClass, 3);
    EXPECT_EQ(store->pChains[1][2].ColorClass, -1);
    const FIELD_ORDER_INFO& z = g_FieldOrder[1];
    // The entry holds the chain index for each plane, and these differ: field Z is record 1 in
    // planes 0 and 1 but record 0 in plane 2.
    EXPECT_EQ(z.chain[0], 1);
    EXPECT_EQ(z.chain[1], 1);
    EXPECT_EQ(z.chain[2], 0);
    EXPECT_EQ(z.order, 1);
    // Top and centre come from the plane 0 chain, which opened the field: 30 and (30 + 45) / 2 =
    // 37.5. The chains of planes 1 and 2 start at 31 and do not move them.
    EXPECT_FLOAT_EQ(z.top, 30.0f);
    EXPECT_FLOAT_EQ(z.centreY, 37.5f);
    // A plane without a chain in the field holds -1, since 0 would name a real record.
    EXPECT_EQ(g_FieldOrder[3].chain[0], -1);
    EXPECT_EQ(g_FieldOrder[3].chain[2], 2);
    EXPECT_FLOAT_EQ(g_FieldOrder[4].left, -1.0f); // not opened
    // A grey image: no colours, but the numbers are set.
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < store->nChains[b]; ++c) {
            const CHAIN_INFO& r = store->pChains[b][c];
            if (r.Stat != kChainValid)
                continue;
            EXPECT_EQ(r.ColorA[0], eNOCOL);
            EXPECT_EQ(r.ColorB[0], eNOCOL);
            EXPECT_FLOAT_EQ(r.ColorScore, 0.0f);
        }
}

// The result depends on the sort method. With tops 5, 5 and 3 the first and third entries are
// exchanged, which puts chain 0 behind chain 1 and gives the order 2, 1, 0. A stable sort would
// give 2, 0, 1, so replacing the sort changes the numbers of fields with equal tops.
TEST(CContoursFieldOrderTest, EqualTopsEndInExchangeSortOrder) {
    auto store = makeStore();
    flatChain(*store, 0, 0, 0, 50, 5, 20);
    flatChain(*store, 0, 1, 100, 150, 5, 20);
    flatChain(*store, 0, 2, 200, 250, 3, 20);
    CImage grey(300, 40, 8);
    store->TopDownLeftRight_FieldsCount(grey);
    EXPECT_EQ(store->pChains[0][2].ColorClass, 0);
    EXPECT_EQ(store->pChains[0][1].ColorClass, 1);
    EXPECT_EQ(store->pChains[0][0].ColorClass, 2);

    // A chain of plane 2 that lies on two fields joins the first one opened.
    auto two = makeStore();
    flatChain(*two, 0, 0, 0, 100, 10, 30);
    flatChain(*two, 1, 0, 0, 100, 11, 30);
    flatChain(*two, 2, 0, 0, 100, 10, 30);
    two->TopDownLeftRight_FieldsCount(grey);
    EXPECT_EQ(nFieldOrder, 1);
    EXPECT_EQ(g_FieldOrder[0].chain[1], 0);
    EXPECT_EQ(g_FieldOrder[0].chain[2], 0);
}

TEST(CContoursFieldOrderTest, ColoursOfADrawnFieldReachEveryChain) {
    // The colour class table has to be built before colours are measured, as the expected classes
    // eWHITE and eBLUE come from it.
    Init_ColorClasses_LUT();
    // White page; each glyph box 12 x 20 holds two blue bars 3 wide (an "H" without its bar).
    CImage page(300, 80, 24);
    page.Set(255);
    std::vector<Box> glyphs = glyphLine(20, 30, 8, 12, 20, 20);
    for (const Box& g : glyphs)
        for (int y = g.top; y <= g.bottom; ++y)
            for (int x : {g.left, g.left + 1, g.left + 2, g.right - 2, g.right - 1, g.right}) {
                BYTE* p = page.GetPtrXY(x, y);
                // Pixels are stored blue first, so this is a dark blue with red and green at 0.
                p[0] = 200, p[1] = 0, p[2] = 0;
            }
    auto store = makeStore();
    // The glyphs are the same in planes 0 and 1 and plane 2 stays empty, so the two chains must
    // fall into one field and receive the same colours.
    for (int b = 0; b < 2; ++b) {
        SpotFactory f(*store, b);
        const auto ids = linkedSpots(f, glyphs);
        store->Calc_Chain_Parameters_New(b, ids[0], 0, 7, 0.0f, 0);
        store->nChains[b] = 1;
    }
    store->TopDownLeftRight_FieldsCount(page);
    ASSERT_EQ(nFieldOrder, 1);
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        const CHAIN_INFO& c = store->pChains[b][0];
        EXPECT_EQ(c.ColorClass, 0);
        // ColorB is the background and ColorA the text; entry 0 is the class and entries 1 to 3
        // are red, green and blue. The bars take 6 of every 20 columns, so white prevails.
        EXPECT_EQ(c.ColorB[0], eWHITE);
        EXPECT_GE(c.ColorB[1], 240);
        EXPECT_EQ(c.ColorA[0], eBLUE);
        // The bounds are wide around the drawn values, red 0 and blue 200, because the measured
        // colour need not match them exactly.
        EXPECT_LT(c.ColorA[1], 40);  // red
        EXPECT_GT(c.ColorA[3], 160); // blue
        EXPECT_NEAR(c.ColorScore, 3.0f, 1.0f);
    }
    // The field entry repeats the result by role: contrast agrees with the chains' ColorA and
    // dominant with their ColorB.
    EXPECT_EQ(g_FieldOrder[0].contrast[0], eBLUE);
    EXPECT_EQ(g_FieldOrder[0].dominant[0], eWHITE);
}
