// Side marks of the frame detector's line records, the joins of collinear pieces and the tight flags.
#include "frame/CFrameDetection.h"

#include "CContours.h"

#include "frame/FrameFixtures.h"
#include "support/SpotFixtures.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using frame_fixtures::lineRecord;

// A horizontal record along y = 10 over x = 0 .. 20 and a vertical one along x = 10 over y = 0 .. 20:
// ten sample positions each (0, 2, ... 18).
TABLE_LINE horizontalAt10() {
    return lineRecord(kLineDir0, 0, 10, 20, 10, 60, 0.0f, 10.0f);
}
TABLE_LINE verticalAt10() {
    return lineRecord(kLineDir90, 10, 0, 10, 20, 60, 0.0f, 10.0f);
}

void put(CImage& img, int x, int y, BYTE v) {
    img.GetPtrXY(x, y)[0] = v;
}

class FrameSideLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = spot_fixtures::makeStore();
        det = std::make_unique<CFrameDetection>();
        g_nFrameEdgeThreshold = 35;
    }
    CVector<TABLE_LINE>& lines() { return store->tableLines[kFrameBuffer]; }
    void addOuterSpot(DWORD flags) {
        SPOT_INFO& s = store->pSpots[kFrameBuffer][store->nSpots[kFrameBuffer]++];
        std::memset(&s, 0, sizeof s);
        s.Flags = flags;
    }
    std::unique_ptr<CContours> store;
    std::unique_ptr<CFrameDetection> det;
};

TEST_F(FrameSideLinesTest, SideByTheBrighterNeighbour) {
    struct Case {
        const char* name;
        bool vertical;
        int brighterFar; // sample positions (of ten) where the pixel above / left is the brighter
        UINT16 mark;
    };
    const Case cases[] = {
        {"half brighter above: bottom", false, 5, kMarkBottom},
        {"four brighter above: top", false, 4, kMarkTop},
        {"all brighter above: bottom", false, 10, kMarkBottom},
        {"half brighter left: right", true, 5, kMarkRight},
        {"four brighter left: left", true, 4, kMarkLeft},
        {"none brighter left: left", true, 0, kMarkLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines().RemoveAll();
        CImage img = fixtures::constant(40, 30, 100);
        for (int k = 0; k < 10; ++k) {
            const bool far = k < c.brighterFar;
            const int along = 2 * k;
            if (c.vertical) {
                put(img, 8, along, far ? 200 : 50);
                put(img, 12, along, far ? 50 : 200);
            } else {
                put(img, along, 8, far ? 200 : 50);
                put(img, along, 12, far ? 50 : 200);
            }
        }
        lines().Add(c.vertical ? verticalAt10() : horizontalAt10());
        det->MarkLineSides(*store, img);
        EXPECT_EQ(lines()[0].Orient, c.mark);
        EXPECT_EQ(lines()[0].Flags, 0);
    }
}

TEST_F(FrameSideLinesTest, EqualNeighboursGoToTopAndRight) {
    CImage img = fixtures::constant(40, 30, 100);
    lines().Add(horizontalAt10());
    lines().Add(verticalAt10());
    det->MarkLineSides(*store, img);
    // Equal is not brighter: a horizontal line counts it for the top, a vertical one for the right.
    EXPECT_EQ(lines()[0].Orient, kMarkTop);
    EXPECT_EQ(lines()[1].Orient, kMarkRight);
}

TEST_F(FrameSideLinesTest, MeanGreyOfTheLineAndItsNeighbours) {
    CImage img = fixtures::constant(40, 30, 100);
    for (int x = 0; x < 40; ++x)
        put(img, x, 10, 40); // the line row
    for (int y = 0; y < 30; ++y)
        put(img, 30, y, 70); // the line column
    lines().Add(horizontalAt10());
    lines().Add(lineRecord(kLineDir90, 30, 0, 30, 20, 60, 0.0f, 30.0f));
    det->MarkLineSides(*store, img);
    EXPECT_FLOAT_EQ(lines()[0].MeanGrey, 40.0f);
    EXPECT_FLOAT_EQ(lines()[1].MeanGrey, 70.0f);
}

TEST_F(FrameSideLinesTest, RecordWithoutSamplesCountsAsBrightAndSurvivesTheWeakLineFilter) {
    CImage img = fixtures::constant(40, 30, 30);
    // Both ends at x = 5: the sample range [5, 5) is empty.
    lines().Add(lineRecord(kLineDir0, 5, 10, 5, 14, 60, 0.0f, 10.0f, 5.0f));
    lines().Add(lineRecord(kLineDir90, 12, 7, 16, 7, 60, 0.0f, 12.0f, 5.0f));
    det->MarkLineSides(*store, img);
    EXPECT_EQ(lines()[0].Orient, kMarkBottom);
    EXPECT_EQ(lines()[1].Orient, kMarkRight);
    EXPECT_FLOAT_EQ(lines()[0].MeanGrey, 255.0f);
    EXPECT_FLOAT_EQ(lines()[1].MeanGrey, 255.0f);
    det->m_reducedW = 40, det->m_reducedH = 30;
    det->FilterWeakLines(*store, false);
    EXPECT_EQ(lines()[0].Orient, kMarkBottom);
    EXPECT_EQ(lines()[1].Orient, kMarkRight);
}

TEST_F(FrameSideLinesTest, ShortRecordsOfOuterSpotsAreDropped) {
    struct Case {
        const char* name;
        DWORD spotFlags;
        int length;
        bool tightPortrait, tightLandscape;
        bool vertical;
        bool dropped;
    };
    const Case cases[] = {
        {"45 on an outer spot", SF_OUTER, 45, false, false, false, true},
        {"50 on an outer spot", SF_OUTER, 50, false, false, false, false},
        {"45 on a spot that is not outer", SF_CLOSED, 45, false, false, false, false},
        {"45 horizontal, tight portrait", SF_OUTER, 45, true, false, false, false},
        {"45 horizontal, tight landscape", SF_OUTER, 45, false, true, false, true},
        {"45 vertical, tight landscape", SF_OUTER, 45, false, true, true, false},
        {"39 vertical, tight landscape", SF_OUTER, 39, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addOuterSpot(c.spotFlags);
        det->m_tightPortrait = c.tightPortrait;
        det->m_tightLandscape = c.tightLandscape;
        TABLE_LINE l = c.vertical ? verticalAt10() : horizontalAt10();
        l.Spot = 0;
        l.Points = static_cast<UINT16>(c.length);
        lines().Add(l);
        det->MarkLineSides(*store, fixtures::constant(40, 30, 100));
        EXPECT_EQ(lines()[0].Orient == kMarkDropped, c.dropped);
        EXPECT_EQ(lines()[0].Flags, c.dropped ? kLineDroppedFlag : 0);
    }
}

TEST_F(FrameSideLinesTest, DoubleScannerDropsItsSeamAndOtherKindsStayCandidates) {
    det->m_device = 4;
    lines().Add(lineRecord(kLineDir0, 0, 3, 30, 4, 60, 0.0f, 3.0f));     // top rows
    lines().Add(lineRecord(kLineDir90, 2, 6, 3, 26, 60, 0.0f, 2.0f));    // left columns
    lines().Add(lineRecord(kLineDir90, 20, 6, 20, 26, 60, 0.0f, 20.0f)); // inside
    lines().Add(lineRecord(16, 0, 15, 30, 15, 60, 0.0f, 15.0f));         // a kind without a side
    det->MarkLineSides(*store, fixtures::constant(40, 30, 100));
    EXPECT_EQ(lines()[0].Orient, kMarkDropped);
    EXPECT_EQ(lines()[0].Flags, kLineDroppedFlag);
    EXPECT_EQ(lines()[1].Orient, kMarkDropped);
    EXPECT_TRUE(isSideMark(lines()[2].Orient));
    EXPECT_EQ(lines()[3].Orient, kMarkCandidate);
}

TEST_F(FrameSideLinesTest, FlatterEndPointSlopeReplacesTheFit) {
    lines().Add(lineRecord(kLineDir0, 0, 10, 20, 10, 60, 0.05f, 10.0f));  // ends level
    lines().Add(lineRecord(kLineDir0, 0, 10, 20, 12, 60, 0.05f, 10.0f));  // ends steeper
    lines().Add(lineRecord(kLineDir90, 10, 0, 11, 20, 60, -0.2f, 10.0f)); // ends 0.05
    det->MarkLineSides(*store, fixtures::constant(40, 30, 100));
    EXPECT_FLOAT_EQ(lines()[0].Slope, 0.0f);
    EXPECT_FLOAT_EQ(lines()[1].Slope, 0.05f);
    EXPECT_FLOAT_EQ(lines()[2].Slope, 0.05f);
    EXPECT_FLOAT_EQ(lines()[2].Intercept, 10.0f);
}

TEST_F(FrameSideLinesTest, TightFlagsFromTheExpectedCardWidth) {
    struct Case {
        int w, h;
        BYTE landscape, portrait;
    };
    det->m_cardWr = 127.0f; // 0.9 x 127 = 114.3
    for (const Case c :
         {Case{157, 110, 1, 0}, Case{157, 120, 0, 0}, Case{110, 157, 0, 1}, Case{120, 157, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        det->m_tightLandscape = det->m_tightPortrait = 1;
        det->SetTightFlags(c.w, c.h);
        EXPECT_EQ(det->m_tightLandscape, c.landscape);
        EXPECT_EQ(det->m_tightPortrait, c.portrait);
    }
}

TEST(FrameCollinearityTest, PiecesOnOneLine) {
    struct Case {
        const char* name;
        TABLE_LINE i, j;
        bool collinear;
    };
    const TABLE_LINE base = lineRecord(kLineDir0, 0, 10, 49, 10, 50, 0.0f, 10.0f);
    const Case cases[] = {
        {"one pixel lower", base, lineRecord(kLineDir0, 60, 11, 109, 11, 50, 0.0f, 11.0f), true},
        {"1.6 lower", base, lineRecord(kLineDir0, 60, 12, 109, 12, 50, 0.0f, 11.6f), false},
        {"1.9 lower but touching", base, lineRecord(kLineDir0, 50, 11, 99, 11, 50, 0.0f, 11.9f), true},
        {"2.3 lower and touching", base, lineRecord(kLineDir0, 50, 11, 99, 11, 50, 0.0f, 12.3f), false},
        {"sloped the other way", base, lineRecord(kLineDir0, 60, 13, 109, 17, 50, 0.08f, 8.2f), false},
        {"short piece on the long line", lineRecord(kLineDir0, 0, 10, 9, 10, 10, 0.3f, 10.0f),
         lineRecord(kLineDir0, 20, 11, 69, 11, 50, 0.0f, 10.5f), true},
        {"short piece off the long line", lineRecord(kLineDir0, 0, 12, 9, 12, 10, 0.0f, 12.0f),
         lineRecord(kLineDir0, 20, 10, 69, 10, 50, 0.0f, 10.0f), false},
        {"long piece through a short one's ends", base,
         lineRecord(kLineDir0, 60, 10, 69, 10, 10, 1.0f, -50.0f), true},
        {"vertical, one pixel right", lineRecord(kLineDir90, 10, 0, 10, 49, 50, 0.0f, 10.0f),
         lineRecord(kLineDir90, 11, 60, 11, 109, 50, 0.0f, 11.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFrameDetection::AreCollinear(c.i, c.j, c.i.Kind == kLineDir0), c.collinear);
    }
}

TEST_F(FrameSideLinesTest, JoinsOfCollinearPieces) {
    struct Case {
        const char* name;
        UINT16 mark;
        int type;
        int y;        // row of the horizontal pieces
        int gapStart; // x1 of the second piece (the first ends at 59)
        float g1, g2;
        int reducedW;
        bool joined;
    };
    const Case cases[] = {
        {"gradients 40 and 70 join", kMarkTop, 0, 40, 90, 40.0f, 70.0f, 200, true},
        {"gradients 30 and 70 stay apart", kMarkTop, 0, 40, 90, 30.0f, 70.0f, 200, false},
        {"any gap for type 0", kMarkBottom, 0, 40, 150, 40.0f, 70.0f, 200, true},
        {"gap not below the reduced width", kMarkBottom, 0, 40, 150, 40.0f, 70.0f, 91, false},
        {"near the top, type 1, strong, gap below both lengths", kMarkTop, 1, 5, 90, 40.0f, 70.0f, 200, true},
        {"near the top, type 1, one piece weak", kMarkTop, 1, 5, 90, 30.0f, 40.0f, 200, false},
        {"near the top, type 1, gap of 60", kMarkTop, 1, 5, 119, 40.0f, 70.0f, 200, false},
        {"near the top, type 0, gap of 60", kMarkTop, 0, 5, 119, 40.0f, 70.0f, 200, true},
        {"different marks", kMarkCandidate, 0, 40, 90, 40.0f, 70.0f, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_type = c.type;
        det->m_reducedW = c.reducedW;
        g_nFrameEdgeThreshold = 35;
        lines().Add(
            lineRecord(kLineDir0, 10, c.y, 59, c.y, 50, 0.0f, static_cast<float>(c.y), c.g1, kMarkTop));
        // The second piece ends a row lower, so that the refit through the new ends has a slope.
        lines().Add(lineRecord(kLineDir0, c.gapStart, c.y, c.gapStart + 49, c.y + 1, 50, 0.0f,
                               static_cast<float>(c.y), c.g2, c.mark == kMarkBottom ? kMarkTop : c.mark));
        if (c.mark == kMarkBottom)
            lines()[0].Orient = lines()[1].Orient = kMarkBottom;
        det->JoinCollinearLines(*store);
        const TABLE_LINE& a = lines()[0];
        if (c.joined) {
            EXPECT_EQ(a.X2, c.gapStart + 49);
            EXPECT_EQ(a.Y2, c.y + 1);
            EXPECT_EQ(a.Points, c.gapStart + 49 - 10 + 1);
            EXPECT_FLOAT_EQ(a.AvGrad, (50 * c.g1 + 50 * c.g2) / 100);
            const float slope = 1.0f / (c.gapStart + 49 - 10);
            EXPECT_FLOAT_EQ(a.Slope, slope);
            EXPECT_FLOAT_EQ(a.Intercept, c.y - slope * 10);
            EXPECT_EQ(lines()[1].Orient, kMarkDropped);
        } else {
            EXPECT_EQ(a.X2, 59);
            EXPECT_EQ(a.Points, 50);
            EXPECT_NE(lines()[1].Orient, kMarkDropped);
        }
    }
}

TEST_F(FrameSideLinesTest, VerticalJoinsNeedAGapWithinBothLengths) {
    struct Case {
        int secondStart;
        bool joined;
    };
    for (const Case c : {Case{45, true}, Case{49, true}, Case{50, false}}) {
        SCOPED_TRACE(c.secondStart);
        SetUp();
        det->m_reducedW = 200;
        lines().Add(lineRecord(kLineDir90, 30, 10, 30, 29, 20, 0.0f, 30.0f, 80.0f, kMarkLeft));
        lines().Add(lineRecord(kLineDir90, 30, c.secondStart, 30, c.secondStart + 19, 20, 0.0f, 30.0f, 80.0f,
                               kMarkLeft));
        det->JoinCollinearLines(*store);
        EXPECT_EQ(lines()[0].Y2, c.joined ? c.secondStart + 19 : 29);
        EXPECT_EQ(lines()[1].Orient == kMarkDropped, c.joined);
    }
}

TEST_F(FrameSideLinesTest, ARecordJoinsUntilNoPartnerIsLeft) {
    det->m_reducedW = 300;
    lines().Add(lineRecord(kLineDir0, 0, 20, 49, 20, 50, 0.0f, 20.0f, 60.0f, kMarkBottom));
    lines().Add(lineRecord(kLineDir0, 130, 20, 179, 20, 50, 0.0f, 20.0f, 60.0f, kMarkBottom)); // farther
    lines().Add(lineRecord(kLineDir0, 60, 20, 109, 20, 50, 0.0f, 20.0f, 60.0f, kMarkBottom));  // nearer
    det->JoinCollinearLines(*store);
    EXPECT_EQ(lines()[0].X2, 179);
    EXPECT_EQ(lines()[0].Points, 180);
    EXPECT_EQ(lines()[1].Orient, kMarkDropped);
    EXPECT_EQ(lines()[2].Orient, kMarkDropped);
}

} // namespace
