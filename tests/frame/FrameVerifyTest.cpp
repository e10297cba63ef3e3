// Verification and repair of the chosen frame: the grey-profile edge check of a side on drawn reduced
// images, the verification and replacement of failing sides, the size flags and the fit against the
// card formats, the repair of lines that run past the corners, and the outward shift of top and bottom.
// The reduced scan is 157 x 110 pixels with an ID-1 card (127 x 80 reduced pixels) at (15, 15).
#include "frame/CFrameDetection.h"

#include "frame/FrameFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using frame_fixtures::edgeRecord;
using frame_fixtures::lineRecord;

constexpr int kW = frame_fixtures::kReducedScanW, kH = frame_fixtures::kReducedScanH;
constexpr int kL = 15, kT = 15, kR = 142, kB = 95;
constexpr float kUnsampled = 999.0f;

CImage drawn(const std::function<int(int x, int y)>& grey) {
    CImage img(kW, kH, 8);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            *img.GetPtrXY(x, y) = static_cast<BYTE>(grey(x, y));
    return img;
}

// The card bright (200) on a dark bed (20).
CImage cardImage() {
    return drawn([](int x, int y) { return x >= kL && x <= kR && y >= kT && y <= kB ? 200 : 20; });
}

CPathPos pos(float x, float y) {
    CPathPos p;
    p.x = x, p.y = y;
    return p;
}

class FrameVerifyTest : public frame_fixtures::ReducedScanTest {
protected:
    void chooseCard() {
        det->m_best[kSideLeft] = add(edgeRecord(kMarkLeft, kL, kT, kL, kB));
        det->m_best[kSideTop] = add(edgeRecord(kMarkTop, kL, kT, kR, kT));
        det->m_best[kSideRight] = add(edgeRecord(kMarkRight, kR, kT, kR, kB));
        det->m_best[kSideBottom] = add(edgeRecord(kMarkBottom, kL, kB, kR, kB));
    }
};

TEST_F(FrameVerifyTest, EdgeCheckReadsTheProfileAcrossTheSide) {
    struct Case {
        const char* name;
        int side;
        CImage image;
        CPathPos a, b;
        bool passes;
        bool sampled;
    };
    const CImage topFall = drawn([](int, int y) { return y >= 31 ? 200 : y == 30 ? 120 : 40; });
    const Case cases[] = {
        {"top falling from 200 to 40 within two offsets", kSideTop, topFall, pos(20, 30), pos(140, 30), true,
         true},
        {"flat 120", kSideTop, drawn([](int, int) { return 120; }), pos(20, 30), pos(140, 30), false, true},
        {"bottom falling outward", kSideBottom, drawn([](int, int y) { return y < 80 ? 200 : 40; }),
         pos(20, 80), pos(140, 80), true, true},
        {"left falling outward", kSideLeft, drawn([](int x, int) { return x > 20 ? 200 : 40; }), pos(20, 15),
         pos(20, 95), true, true},
        {"right falling outward", kSideRight, drawn([](int x, int) { return x < 140 ? 200 : 40; }),
         pos(140, 15), pos(140, 95), true, true},
        {"dark gap and bright again beyond the top", kSideTop,
         drawn([](int, int y) { return y >= 31 || y < 20 ? 200 : 40; }), pos(20, 30), pos(140, 30), false,
         true},
        {"short side, lengthened along itself", kSideTop, topFall, pos(60, 30), pos(80, 30.4f), true, true},
        // A card reaching past the image's edges: its corners lie outside the image, its side runs through.
        {"corners beyond both ends of the image", kSideTop, topFall, pos(-20, 30), pos(kW + 20, 30), true,
         true},
        {"a tilted left side whose ends leave the image", kSideLeft,
         drawn([](int x, int y) { return x > 20 + y / 20 ? 200 : 40; }), pos(20 - 0.5f, -10),
         pos(20 + (kH + 10) / 20.0f, kH + 10), true, true},
        {"top on the image border", kSideTop, drawn([](int, int) { return 120; }), pos(20, 1), pos(140, 1.4f),
         true, false},
        {"right on the image border", kSideRight, drawn([](int, int) { return 120; }), pos(kW - 2, 15),
         pos(kW - 2.6f, 95), true, false},
        {"corners that coincide along the side", kSideTop, topFall, pos(50, 30), pos(50.3f, 34), false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(det->m_edgeProfile[c.side], det->m_edgeProfile[c.side] + 32, kUnsampled);
        EXPECT_EQ(det->CheckEdge(c.image, c.side, c.a, c.b), c.passes);
        EXPECT_EQ(det->m_edgeProfile[c.side][0] != kUnsampled, c.sampled);
    }
    // The profile of the first case: three pixels inside, the step, then the dark outside, and the value
    // after the last offset repeats it.
    det->CheckEdge(topFall, kSideTop, pos(20, 30), pos(140, 30));
    const float* p = det->m_edgeProfile[kSideTop];
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(p[i], 200.0f);
    EXPECT_FLOAT_EQ(p[3], 120.0f);
    EXPECT_FLOAT_EQ(p[4], 40.0f);
    EXPECT_FLOAT_EQ(p[27], 40.0f);
    EXPECT_FLOAT_EQ(p[28], 40.0f);
    // Another depth gives no profile and no pass.
    EXPECT_FALSE(det->CheckEdge(CImage(kW, kH, 24), kSideTop, pos(20, 30), pos(140, 30)));
}

TEST_F(FrameVerifyTest, ChoicesAreCheckedBetweenTheirOwnEnds) {
    // A right choice in the middle of the card sees bright on both sides and goes; the card's edges stay.
    // A top choice on the image border of a tight landscape scan is taken as it is for tuning types 1 to 3.
    struct Case {
        const char* name;
        int type;
        bool topKept;
    };
    const Case cases[] = {{"tuning type 0", 0, false}, {"tuning type 1", 1, true}};
    const CImage reduced = cardImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_type = c.type;
        det->m_tightLandscape = 1;
        det->m_best[kSideLeft] = add(edgeRecord(kMarkLeft, kL, kT, kL, kB));
        det->m_best[kSideTop] = add(edgeRecord(kMarkTop, kL, 5, kR, 5));
        det->m_best[kSideRight] = add(edgeRecord(kMarkRight, 80, kT, 80, kB));
        det->m_best[kSideBottom] = add(edgeRecord(kMarkBottom, kL, kB, kR, kB));
        det->VerifyChosenEdges(*store, reduced);
        EXPECT_EQ(det->m_best[kSideLeft], 0);
        EXPECT_EQ(det->m_best[kSideTop], c.topKept ? 1 : -1);
        EXPECT_EQ(det->m_best[kSideRight], -1);
        EXPECT_EQ(det->m_best[kSideBottom], 3);
    }
}

TEST_F(FrameVerifyTest, FailingSideIsReplacedByTheNearestParallelRecord) {
    // A dark stripe printed across the card just inside its top edge: a top choice below the stripe fails
    // (bright again beyond it), the card's own top edge passes.
    const CImage reduced = drawn([](int x, int y) {
        return x >= kL && x <= kR && y >= kT && y <= kB && !(y >= 19 && y <= 20) ? 200 : 20;
    });
    struct Case {
        const char* name;
        bool parallelRecord;
    };
    for (const Case& c : {Case{"parallel record 7 pixels above", true}, Case{"no parallel record", false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        chooseCard();
        const int failing = add(edgeRecord(kMarkTop, kL, 22, kR, 22));
        det->m_best[kSideTop] = failing;
        const int parallel = c.parallelRecord ? 1 : -1;
        if (!c.parallelRecord)
            lines()[1].Orient = kMarkDropped;
        EXPECT_TRUE(det->ReplaceFailingSides(*store, reduced));
        EXPECT_EQ(lines()[failing].Orient, kMarkDropped);
        if (c.parallelRecord) {
            EXPECT_EQ(det->m_best[kSideTop], parallel);
        } else {
            ASSERT_GT(det->m_best[kSideTop], failing);
            EXPECT_EQ(lines()[det->m_best[kSideTop]].Flags, 0x84);
        }
        EXPECT_EQ(det->m_best[kSideLeft], 0);
        EXPECT_EQ(det->m_best[kSideRight], 2);
        EXPECT_EQ(det->m_best[kSideBottom], 3);
    }

    // A frame whose four sides pass is not changed.
    SetUp();
    chooseCard();
    EXPECT_FALSE(det->ReplaceFailingSides(*store, cardImage()));
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(det->m_best[s], s);
}

TEST_F(FrameVerifyTest, SizeFlagsAgainstTheCardFormats) {
    // Reduced card formats at 300 DPI: ID-1 126.9 x 79.7, medium 148.1 x 102.5, large 181.2 x 112.5.
    struct Case {
        const char* name;
        float shortSide, longSide;
        int device;
        bool altMode, eitherDimension;
        BYTE card, mediumW, medium, large;
    };
    const Case cases[] = {
        {"ID-1", 80, 127, 0, false, false, 1, 0, 0, 0},
        {"ID-1 height, width 4.6 off", 80, 131.5f, 0, false, false, 0, 0, 0, 0},
        {"the same when either dimension suffices", 80, 131.5f, 0, false, true, 1, 0, 0, 0},
        {"ID-1 height, medium width, normal scanner", 80, 148, 0, false, true, 0, 1, 0, 0},
        {"ID-1 height, medium width, camera scanner", 80, 148, 1, false, true, 1, 1, 0, 0},
        {"medium card", 102, 148, 1, false, false, 0, 1, 1, 0},
        {"large card with altMode", 112.5f, 181.2f, 1, true, false, 0, 0, 0, 1},
        {"large card without altMode", 112.5f, 181.2f, 1, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        det->m_shortSide = c.shortSide, det->m_longSide = c.longSide;
        det->m_device = c.device;
        det->SetSizeFlags(c.altMode, c.eitherDimension);
        EXPECT_EQ(det->m_fitsCard, c.card);
        EXPECT_EQ(det->m_fitsMediumW, c.mediumW);
        EXPECT_EQ(det->m_fitsMedium, c.medium);
        EXPECT_EQ(det->m_fitsLarge, c.large);
    }
}

TEST_F(FrameVerifyTest, FrameOfTheCardSizeLeavesTheAlternativesAlone) {
    // The left choice stops well short of the corners; an alternative one pixel beside it reaches them and
    // would fit the corners better.
    struct Case {
        const char* name;
        int right;
        bool alternativeTaken;
    };
    const Case cases[] = {
        {"frame within 5 and 4 reduced pixels of ID-1", kR + 2, false},
        {"frame 30 pixels narrower", kR - 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_device = 1;
        det->m_best[kSideLeft] = add(edgeRecord(kMarkLeft, kL, 40, kL, 70));
        det->m_best[kSideTop] = add(edgeRecord(kMarkTop, kL, kT, c.right, kT));
        det->m_best[kSideRight] = add(edgeRecord(kMarkRight, c.right, kT, c.right, kB));
        det->m_best[kSideBottom] = add(edgeRecord(kMarkBottom, kL, kB, c.right, kB));
        const int alt = add(edgeRecord(kMarkLeft, kL + 1, kT, kL + 1, kB));
        det->AddAlternative(kSideLeft, alt);
        det->CheckFit(*store, false);
        EXPECT_EQ(det->m_best[kSideLeft], c.alternativeTaken ? alt : 0);
    }
}

TEST_F(FrameVerifyTest, OvershootRepairMovesLinesAndStopsAfter21Passes) {
    // Repairable: both side lines start 10 pixels above the top line; the top line moves up to them.
    chooseCard();
    lines()[det->m_best[kSideLeft]] = edgeRecord(kMarkLeft, 20, 10, 20, 90);
    lines()[det->m_best[kSideRight]] = edgeRecord(kMarkRight, 140, 10, 140, 90);
    lines()[det->m_best[kSideTop]] = edgeRecord(kMarkTop, 20, 20, 140, 20);
    lines()[det->m_best[kSideBottom]] = edgeRecord(kMarkBottom, 20, 90, 140, 90);
    det->ComputeCorners(*store);
    EXPECT_EQ(det->RepairOvershoots(*store), 2);
    const TABLE_LINE& top = lines()[det->m_best[kSideTop]];
    EXPECT_FLOAT_EQ(top.Intercept, 10.0f);
    EXPECT_EQ(top.Y1, 10);
    EXPECT_EQ(top.Y2, 10);
    EXPECT_EQ(top.X1, 20);
    EXPECT_EQ(top.X2, 140);
    EXPECT_EQ(top.Points, 120);
    for (float o : det->m_overshoot)
        EXPECT_LE(o, 5.0f);

    // Not repairable: the left record's start lies off its own line (x = 30), so the top line taken through
    // that start still meets the left line 10 pixels below it, pass after pass.
    SetUp();
    chooseCard();
    lines()[det->m_best[kSideLeft]] =
        lineRecord(kLineDir90, 10, 5, 30, 90, 86, 0.0f, 30.0f, 100.0f, kMarkLeft);
    lines()[det->m_best[kSideRight]] = edgeRecord(kMarkRight, 140, 75, 140, 95);
    lines()[det->m_best[kSideTop]] = edgeRecord(kMarkTop, 30, 15, 140, 15);
    lines()[det->m_best[kSideBottom]] =
        lineRecord(kLineDir0, 20, 30, 140, 90, 121, 0.5f, 20.0f, 100.0f, kMarkBottom);
    det->ComputeCorners(*store);
    EXPECT_EQ(det->RepairOvershoots(*store), 21);
    EXPECT_GT(det->m_overshoot[1], 5.0f);
}

TEST_F(FrameVerifyTest, TopAndBottomShiftOutToSmallStrongSpots) {
    // Tuning type 0; the top line at y = 15, the bottom at y = 95. Small spots (4 x 4) centred d pixels
    // outside a line: three within two pixels of each other move it by 2 i + 2 pixels, i the first bin
    // from 1 whose neighbourhood holds three.
    struct Case {
        const char* name;
        int side;
        float offset; // outward distance of the spot centres
        int count, size;
        float strength;
        int shift;
    };
    const Case cases[] = {
        {"three strong spots 3 above the top", kSideTop, 3, 3, 4, 50, 6},
        {"three strong spots 1 above the top", kSideTop, 1, 3, 4, 50, 4},
        {"three strong spots 2 below the bottom", kSideBottom, 2, 3, 4, 50, 4},
        {"two spots", kSideTop, 3, 2, 4, 50, 0},
        {"weak spots", kSideTop, 3, 3, 4, 30, 0},
        {"spots of 10 pixels", kSideTop, 3, 3, 10, 50, 0},
        {"spots 6 above", kSideTop, 6, 3, 4, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        chooseCard();
        const float lineY = c.side == kSideTop ? kT : kB;
        const float centre = c.side == kSideTop ? lineY - c.offset : lineY + c.offset;
        for (int k = 0; k < c.count; ++k) {
            const int x0 = 40 + 20 * k;
            // A box of size pixels whose centre is at (x0 + (size - 1) / 2, centre).
            const int top = static_cast<int>(centre - (c.size - 1) / 2.0f);
            addSpot(x0, top, x0 + c.size - 1, top + c.size - 1, c.strength);
        }
        det->ComputeCorners(*store);
        det->ShiftTopBottomOutward(*store);
        const TABLE_LINE& l = lines()[det->m_best[c.side]];
        const int expected = static_cast<int>(lineY) + (c.side == kSideTop ? -c.shift : c.shift);
        EXPECT_EQ(l.Y1, expected);
        EXPECT_EQ(l.Y2, expected);
        EXPECT_FLOAT_EQ(l.Intercept, static_cast<float>(expected));
    }

    // A top line near the image top is not shifted, and a shift stops at the image edge.
    SetUp();
    chooseCard();
    lines()[det->m_best[kSideTop]] = edgeRecord(kMarkTop, kL, 4, kR, 4);
    lines()[det->m_best[kSideBottom]] = edgeRecord(kMarkBottom, kL, kH - 6, kR, kH - 3);
    for (int k = 0; k < 3; ++k) {
        addSpot(40 + 20 * k, 1, 43 + 20 * k, 4, 50.0f); // centre 1.5 above the top line
        addSpot(40 + 20 * k, kH - 4, 43 + 20 * k, kH - 1, 50.0f);
    }
    det->ComputeCorners(*store);
    det->ShiftTopBottomOutward(*store);
    EXPECT_EQ(lines()[det->m_best[kSideTop]].Y1, 4);
    const TABLE_LINE& bottom = lines()[det->m_best[kSideBottom]];
    EXPECT_EQ(bottom.Y2, kH - 1);
    EXPECT_EQ(bottom.Y1, kH - 2);
    // Refitted through the clamped ends.
    EXPECT_FLOAT_EQ(bottom.Slope, 1.0f / (kR - kL));
}

} // namespace
