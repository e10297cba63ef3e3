// Margins and slope of the card on drawn reduced images: the dark threshold, the walks along the profiles,
// the widening to the card size, the slope of the long records and the drop of records outside.
#include "frame/CFrameDetection.h"

#include "CContours.h"
#include "contours/TraceCapture.h"

#include "frame/FrameFixtures.h"
#include "support/SpotFixtures.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using frame_fixtures::sideRecord;

constexpr BYTE kDark = 5;
constexpr BYTE kBright = 200;

void fillRect(CImage& img, int x0, int y0, int x1, int y1, BYTE v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            img.GetPtrXY(x, y)[0] = v;
}

// A bright card over columns 20 .. 139 and rows 20 .. 79 of a dark 160 x 100 bed.
CImage cardOnBed() {
    CImage img = fixtures::constant(160, 100, kDark);
    fillRect(img, 20, 20, 139, 79, kBright);
    return img;
}

class FrameMarginsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = spot_fixtures::makeStore();
        det = std::make_unique<CFrameDetection>();
    }
    // The margins as the pipeline sets them before this stage, then one variant.
    void run(const CImage& reduced, bool halfRes, bool red = false, bool altMode = false) {
        det->m_reducedW = reduced.GetWidth();
        det->m_reducedH = reduced.GetHeight();
        det->m_marginL = det->m_marginT = 0;
        det->m_marginR = reduced.GetWidth();
        det->m_marginB = reduced.GetHeight();
        if (halfRes)
            det->FindMarginsHalfRes(*store, reduced, red, altMode);
        else
            det->FindMarginsFullRes(*store, reduced);
    }
    void expectMargins(int l, int t, int r, int b) const {
        EXPECT_EQ(det->m_marginL, l);
        EXPECT_EQ(det->m_marginT, t);
        EXPECT_EQ(det->m_marginR, r);
        EXPECT_EQ(det->m_marginB, b);
    }
    CVector<TABLE_LINE>& lines() { return store->tableLines[kFrameBuffer]; }
    std::unique_ptr<CContours> store;
    std::unique_ptr<CFrameDetection> det;
};

TEST_F(FrameMarginsTest, UniformBrightImageKeepsTheBoundsAndDropsNothing) {
    for (bool halfRes : {false, true}) {
        SCOPED_TRACE(halfRes ? "half resolution" : "full resolution");
        SetUp();
        lines().Add(sideRecord(kMarkTop, 10, 5, 100, 5, 91, 100.0f, 0.0f));
        lines().Add(sideRecord(kMarkLeft, 2, 10, 2, 70, 61, 100.0f, 0.0f));
        lines().Add(sideRecord(kMarkBottom, 10, 78, 100, 79, 91, 100.0f, 0.0f));
        run(fixtures::constant(120, 80, kBright), halfRes);
        // The half-resolution profiles leave their unsampled last pair dark: the far margins end on the
        // last row and column.
        if (halfRes)
            expectMargins(0, 0, 119, 79);
        else
            expectMargins(0, 0, 120, 80);
        for (int i = 0; i < lines().count; ++i)
            EXPECT_TRUE(isSideMark(lines()[i].Orient)) << i;
        EXPECT_EQ(det->m_avgSlope, 0.0f);
    }
}

TEST_F(FrameMarginsTest, MarginsFollowTheCardEdges) {
    run(cardOnBed(), false);
    // Full resolution: the last bright row and column before three dark ones.
    expectMargins(20, 20, 139, 79);
    SetUp();
    run(cardOnBed(), true);
    // Half resolution: twice the index of the first dark pair.
    expectMargins(18, 18, 140, 80);
}

TEST_F(FrameMarginsTest, DarkRunLengthDependsOnTheTuning) {
    // A dark band of two row pairs (rows 14 .. 17) inside a bright image.
    CImage img = fixtures::constant(120, 80, kBright);
    fillRect(img, 0, 14, 119, 17, kDark);
    struct Case {
        int type;
        int top;
    };
    for (const Case c : {Case{0, 0}, Case{1, 16}, Case{3, 16}}) {
        SCOPED_TRACE(c.type);
        SetUp();
        det->m_type = c.type;
        run(img, true);
        EXPECT_EQ(det->m_marginT, c.top);
    }
}

TEST_F(FrameMarginsTest, WideDarkShareDoublesTheDarkLimit) {
    // From the top, in raster order, 100 - b pixels of each grey 2b (b = 0 .. 63), then bright: the
    // histogram falls steadily, so its scan stops where the dark share is passed, at grey 32 for 10 % of
    // the 15,000 pixels and at grey 72 for 20 %.
    CImage img = fixtures::constant(100, 150, kBright);
    int p = 0;
    for (int b = 0; b < 64; ++b)
        for (int k = 0; k < 100 - b; ++k, ++p)
            img.GetPtrXY(p % 100, p / 100)[0] = static_cast<BYTE>(2 * b);
    // The rows darken toward the top; the margin is the first row whose mean is not below the threshold.
    auto firstRowNotDarker = [&](int thr) {
        for (int y = 0; y < 150; ++y) {
            int sum = 0;
            for (int x = 0; x < 100; ++x)
                sum += img.GetPtrXY(x, y)[0];
            if (sum / 100 >= thr)
                return y;
        }
        return 150;
    };
    struct Case {
        BYTE wide;
        int threshold;
    };
    for (const Case c : {Case{0, 32}, Case{1, 72}}) {
        SCOPED_TRACE(static_cast<int>(c.wide));
        SetUp();
        det->m_wideDarkShare = c.wide;
        run(img, false);
        EXPECT_EQ(det->m_marginT, firstRowNotDarker(c.threshold));
    }
    EXPECT_NE(firstRowNotDarker(32), firstRowNotDarker(72));
}

TEST_F(FrameMarginsTest, DarkFloorRisesForWideDarkShareOnOtherTunings) {
    // Rows of grey 24 above a bright image: dark only under a floor of 30. Under the floor of 20 the walk
    // ends on the unsampled first pair and the half-sampled second one.
    CImage img = fixtures::constant(120, 80, kBright);
    fillRect(img, 0, 0, 119, 11, 24);
    struct Case {
        BYTE wide;
        int type;
        int top;
    };
    for (const Case c : {Case{0, 1, 2}, Case{1, 0, 0}, Case{1, 1, 10}}) {
        SCOPED_TRACE(testing::Message() << "wide " << static_cast<int>(c.wide) << " type " << c.type);
        SetUp();
        det->m_wideDarkShare = c.wide;
        det->m_type = c.type;
        run(img, true);
        EXPECT_EQ(det->m_marginT, c.top);
    }
}

TEST_F(FrameMarginsTest, CardFillingTheImageGrowsToTheFarBorders) {
    // Bright rows 6 .. 53 of 60; the expected card is larger than the image, and neither side has
    // room: the margins grow symmetrically until they reach the first and the last row.
    CImage img = fixtures::constant(100, 60, kBright);
    fillRect(img, 0, 0, 99, 5, kDark);
    fillRect(img, 0, 54, 99, 59, kDark);
    for (bool halfRes : {true, false}) {
        SCOPED_TRACE(halfRes ? "half resolution" : "full resolution");
        SetUp();
        det->m_cardWr = 110.0f;
        det->m_cardHr = 70.0f;
        run(img, halfRes);
        EXPECT_EQ(det->m_tightLandscape, 1);
        EXPECT_EQ(det->m_marginT, 0);
        EXPECT_EQ(det->m_marginB, 59);
    }
}

TEST_F(FrameMarginsTest, WideningTakesTheBrighterSideFirst) {
    // Full resolution: a card of rows 30 .. 69 with a strip beyond its top (rows 22 .. 25) and one beyond
    // its bottom (rows 74 .. 77), each 8 rows more; the card needs 8 more rows, so only the side with the
    // brighter strip grows.
    struct Case {
        const char* name;
        BYTE above, below;
        int top, bottom;
    };
    const Case cases[] = {
        {"brighter above", 140, 110, 22, 69},
        {"brighter below", 110, 140, 30, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CImage img = fixtures::constant(160, 100, kDark);
        fillRect(img, 0, 30, 159, 69, kBright);
        fillRect(img, 0, 22, 159, 25, c.above);
        fillRect(img, 0, 74, 159, 77, c.below);
        det->m_cardWr = 200.0f;
        det->m_cardHr = 47.0f;
        run(img, false);
        EXPECT_EQ(det->m_marginT, c.top);
        EXPECT_EQ(det->m_marginB, c.bottom);
    }
}

TEST_F(FrameMarginsTest, RedTulk72CardKeepsSixPixelsFromTheBorder) {
    det->m_type = 3;
    run(fixtures::constant(120, 80, kBright), true, true, true);
    expectMargins(6, 6, 114, 79);
    SetUp();
    det->m_type = 3;
    run(fixtures::constant(120, 80, kBright), true, true, false);
    expectMargins(0, 0, 119, 79);
}

TEST_F(FrameMarginsTest, SlopeOfTheLongRecordsWidensTheMargins) {
    struct Case {
        const char* name;
        float slope;
        int widen;
    };
    const Case cases[] = {
        {"8 degrees", 0.14f, 4},
        {"-8 degrees", -0.14f, 4},
        {"5 degrees", 0.087f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Three top records and a left one with the card's slope (a left record's slope counts negated).
        for (int k = 0; k < 3; ++k)
            lines().Add(sideRecord(kMarkTop, 30, 30 + k, 90, 30 + k, 61, 100.0f, c.slope));
        lines().Add(sideRecord(kMarkLeft, 30, 30, 30, 70, 41, 100.0f, -c.slope));
        TraceCapture trace;
        run(cardOnBed(), true);
        EXPECT_NEAR(det->m_avgSlope, c.slope, 1e-5);
        expectMargins(18 - c.widen, 18 - c.widen, 140 + c.widen, 80 + c.widen);
        EXPECT_EQ(trace.contains("Average slope ="), c.widen > 0);
        if (c.widen) {
            EXPECT_TRUE(trace.contains("CorrectionDist =   4\n"));
        }
    }
}

TEST_F(FrameMarginsTest, SlopeNeedsLongStrongRecords) {
    struct Case {
        const char* name;
        int length;
        float grad;
        int count;
        bool found;
    };
    const Case cases[] = {
        {"three of length 61", 61, 100.0f, 3, true},
        {"length 40", 40, 100.0f, 3, false},
        {"gradient 40", 61, 40.0f, 3, false},
        {"one record weighs too little", 61, 100.0f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int k = 0; k < c.count; ++k)
            lines().Add(sideRecord(kMarkBottom, 30, 70 + k, 90, 70 + k, c.length, c.grad, 0.14f));
        run(cardOnBed(), true);
        EXPECT_EQ(det->m_avgSlope != 0.0f, c.found);
    }
}

TEST_F(FrameMarginsTest, AltModeDropsRecordsAgainstTheDominantSlope) {
    for (bool altMode : {false, true}) {
        SCOPED_TRACE(altMode);
        SetUp();
        for (int k = 0; k < 4; ++k)
            lines().Add(sideRecord(kMarkTop, 30, 30 + k, 90, 30 + k, 61, 100.0f, 0.14f));
        lines().Add(sideRecord(kMarkBottom, 30, 70, 90, 70, 61, 100.0f, 0.0f)); // 0.14 off the slope
        lines().Add(sideRecord(kMarkBottom, 30, 72, 60, 72, 31, 100.0f, 0.0f)); // as far off, but short
        run(cardOnBed(), true, false, altMode);
        EXPECT_EQ(lines()[4].Orient == kMarkDropped, altMode);
        EXPECT_EQ(lines()[5].Orient, kMarkBottom);
    }
}

TEST_F(FrameMarginsTest, RecordsMostlyOutsideTheMarginsAreDropped) {
    // Full-resolution margins 20, 20, 139, 79; the overlap counts the margins widened by one.
    struct Case {
        const char* name;
        TABLE_LINE line;
        bool kept;
    };
    const Case cases[] = {
        {"above the card", sideRecord(kMarkTop, 30, 10, 100, 10, 71, 100.0f, 0.0f), false},
        {"left of the card", sideRecord(kMarkLeft, 15, 30, 16, 60, 31, 100.0f, 0.0f), false},
        {"three of four columns inside", sideRecord(kMarkLeft, 18, 30, 21, 60, 31, 100.0f, 0.0f), true},
        {"three of twelve columns inside", sideRecord(kMarkLeft, 10, 30, 21, 60, 31, 100.0f, 0.0f), false},
        {"on the card", sideRecord(kMarkBottom, 30, 79, 100, 79, 71, 100.0f, 0.0f), true},
        {"one row below the card", sideRecord(kMarkBottom, 30, 80, 100, 80, 71, 100.0f, 0.0f), true},
        {"two rows below the card", sideRecord(kMarkBottom, 30, 81, 100, 81, 71, 100.0f, 0.0f), false},
        {"a candidate is not judged", sideRecord(kMarkCandidate, 30, 10, 100, 10, 71, 100.0f, 0.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        lines().Add(c.line);
        run(cardOnBed(), false);
        EXPECT_EQ(lines()[0].Orient != kMarkDropped, c.kept);
    }
}

TEST_F(FrameMarginsTest, TinyImagesLeaveTheMargins) {
    for (auto [w, h] : {std::pair{6, 40}, std::pair{40, 6}, std::pair{1, 1}}) {
        SetUp();
        run(fixtures::constant(w, h, kBright), true);
        expectMargins(0, 0, w, h);
    }
    SetUp();
    run(CImage(40, 40, 24), false);
    expectMargins(0, 0, 40, 40);
}

} // namespace
