// The last steps of frame detection: border lines of the chosen records, their crop positions and side
// rules, the choice of one per side, the rotation by the frame's angle, drawing, and the crop with its
// growth to the card's size, the trim rule, the count of sides cut and the re-apply of a stored frame.
#include "frame/CFrameDetection.h"

#include "frame/FrameFixtures.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fixtures::samePixels;
using frame_fixtures::edgeRecord;
using frame_fixtures::lineRecord;

// The 300-DPI scan of 1256 x 878 pixels whose reduced image is the fixture's 157 x 110.
constexpr int kW = 1256, kH = 878;

class FrameCropTest : public frame_fixtures::ReducedScanTest {
protected:
    void SetUp() override {
        ReducedScanTest::SetUp();
        det->m_slot = 0;
        det->m_detect = true;
    }
    // A border line of a side, valid, in image pixels, with its crop position.
    CBorderLine* addLine(int side, float A, float B, float strength = 100.0f, float position = 0.0f) {
        auto* l = new CBorderLine;
        l->side = side;
        l->orientation =
            side == kSideLeft || side == kSideRight ? CBorderLine::kVertical : CBorderLine::kHorizontal;
        l->A = A, l->B = B;
        l->strength = strength;
        l->position = position;
        l->angle = std::atan(A) * 57.29578f * (l->orientation == CBorderLine::kVertical ? -1.0f : 1.0f);
        det->m_borderLines.Add(l);
        return l;
    }
    // Border lines at the given positions, each chosen for its side.
    void chooseAt(float left, float top, float right, float bottom) {
        const float at[4] = {left, top, right, bottom};
        for (int s = 0; s < 4; ++s) {
            addLine(s, 0.0f, at[s], 100.0f, at[s]);
            det->m_chosen[s] = s;
        }
    }
};

TEST_F(FrameCropTest, BorderLinesOfTheChosenRecords) {
    CVector<TABLE_LINE>& lines = store->tableLines[kFrameBuffer];
    lines.Add(edgeRecord(kMarkLeft, 30, 10, 30, 90));                                        // 0: not chosen
    lines.Add(lineRecord(kLineDir0, 15, 15, 142, 21, 128, 0.05f, 14.25f, 120.0f, kMarkTop)); // 1: top
    lines.Add(edgeRecord(kMarkRight, 142, 15, 142, 95, 90.0f));                              // 2: right
    lines.Add(lineRecord(kLineDir90, 15, 15, 19, 95, 81, 0.05f, 14.25f, 80.0f, kMarkLeft));  // 3: left
    lines.Add(edgeRecord(kMarkBottom, 15, 95, 142, 95, 60.0f));                              // 4: bottom
    det->m_best[kSideLeft] = 3, det->m_best[kSideTop] = 1, det->m_best[kSideRight] = 2,
    det->m_best[kSideBottom] = 4;
    det->MakeBorderLines(*store);
    ASSERT_EQ(det->m_borderLines.count, 4);
    const int sides[4] = {kSideTop, kSideRight, kSideLeft, kSideBottom}; // in record order
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CBorderLine& b = *det->m_borderLines[i];
        const TABLE_LINE& l = lines[det->m_best[sides[i]]];
        EXPECT_EQ(b.side, sides[i]);
        const bool vertical = sides[i] == kSideLeft || sides[i] == kSideRight;
        EXPECT_EQ(b.orientation, vertical ? CBorderLine::kVertical : CBorderLine::kHorizontal);
        EXPECT_EQ(b.valid, 1);
        EXPECT_EQ(b.rejected, 0);
        EXPECT_EQ(b.big, 0);
        EXPECT_EQ(b.A, l.Slope);
        EXPECT_EQ(b.B, l.Intercept);
        EXPECT_EQ(b.start.x, l.X1);
        EXPECT_EQ(b.end.y, l.Y2);
        const float length = std::hypot(static_cast<float>(l.X2 - l.X1), static_cast<float>(l.Y2 - l.Y1));
        EXPECT_FLOAT_EQ(b.length, length);
        EXPECT_FLOAT_EQ(b.strength, length * l.AvGrad / 100.0f);
        EXPECT_TRUE(b.segments.empty());
    }
    // The sense of CImage::Rotate: a top line falling to the right is levelled by a positive turn, a left
    // line leaning the same way by a negative one.
    EXPECT_NEAR(det->m_borderLines[0]->angle, 2.8624f, 1e-3f);
    EXPECT_NEAR(det->m_borderLines[2]->angle, -2.8624f, 1e-3f);

    // A large reduced image makes big lines.
    SetUp();
    det->m_reducedW = 800, det->m_reducedH = 600;
    store->tableLines[kFrameBuffer].Add(edgeRecord(kMarkLeft, 30, 10, 30, 90));
    det->m_best[kSideLeft] = 0;
    det->MakeBorderLines(*store);
    ASSERT_EQ(det->m_borderLines.count, 1);
    EXPECT_EQ(det->m_borderLines[0]->big, 1);
}

TEST_F(FrameCropTest, CropPositionsAndTheirSideRules) {
    // Positions from the centre (628, 439) of the 1256 x 878 image, intercepts in reduced pixels.
    struct Case {
        const char* name;
        int side;
        float A, B;
        bool big, fitsCard;
        bool rejected;
        float position;
    };
    const Case cases[] = {
        {"left edge", kSideLeft, 0, 15, false, false, false, 120},
        {"top edge", kSideTop, 0, 15, false, false, false, 120},
        {"right edge, 8 pixels beyond", kSideRight, 0, 142, false, false, false, 1144},
        {"bottom edge, 8 pixels beyond", kSideBottom, 0, 95, false, false, false, 768},
        {"sloped left edge: its distance from the centre", kSideLeft, 0.05f, 15, false, false, false,
         142.56f},
        {"left beyond 70 % of the width", kSideLeft, 0, 120, false, false, true, 960},
        {"the same on an ID-1 frame", kSideLeft, 0, 120, false, true, false, 960},
        {"the same on a big reduced image (80 %)", kSideLeft, 0, 120, true, false, false, 960},
        {"left beyond 80 % on a big reduced image", kSideLeft, 0, 130, true, false, true, 1040},
        {"bottom within 30 % of the height", kSideBottom, 0, 20, false, false, true, 160},
        {"right within 30 % of the width", kSideRight, 0, 40, false, false, true, 320},
        {"top above the image", kSideTop, 0, -2, false, false, false, 0},
        {"right beyond the image", kSideRight, 0, 160, false, false, false, kW + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_fitsCard = c.fitsCard;
        CBorderLine* l = addLine(c.side, c.A, c.B);
        l->big = c.big;
        ASSERT_TRUE(det->ComputeCropPositions(8, kW, kH));
        EXPECT_EQ(l->B, c.B * 8);
        EXPECT_EQ(l->rejected, c.rejected ? 1 : 0);
        EXPECT_NEAR(l->position, c.position, 0.01f);
    }

    // An invalid line is neither scaled nor positioned; without lines there are no positions.
    SetUp();
    CBorderLine* invalid = addLine(kSideLeft, 0, 15);
    invalid->valid = 0;
    EXPECT_TRUE(det->ComputeCropPositions(8, kW, kH));
    EXPECT_EQ(invalid->B, 15.0f);
    EXPECT_EQ(invalid->position, 0.0f);
    SetUp();
    EXPECT_FALSE(det->ComputeCropPositions(8, kW, kH));
}

TEST_F(FrameCropTest, OneLinePerSideTakesTheStrongestValidLine) {
    addLine(kSideLeft, 0, 100, 500)->valid = 0;
    addLine(kSideLeft, 0, 110, 80);
    addLine(kSideLeft, 0, 120, 90);
    addLine(kSideTop, 0, 100, 200)->rejected = 1;
    addLine(kSideRight, 0, 1100, 0);
    addLine(kSideBottom, 0, 700, 50);
    addLine(kSideBottom, 0, 710, 50);
    EXPECT_TRUE(det->ChooseBorderLines());
    EXPECT_EQ(det->m_chosen[kSideLeft], 2);
    EXPECT_EQ(det->m_chosen[kSideTop], -1);
    EXPECT_EQ(det->m_chosen[kSideRight], -1);
    EXPECT_EQ(det->m_chosen[kSideBottom], 5); // the first of equal strengths

    SetUp();
    addLine(kSideLeft, 0, 100, 500)->valid = 0;
    EXPECT_FALSE(det->ChooseBorderLines());
    EXPECT_EQ(det->m_chosen[kSideLeft], -1);
}

TEST_F(FrameCropTest, RotationTurnsOnlyWhenItMovesTheImageEdge) {
    // A 2000-pixel-wide image: a turn of 0.2 degrees moves its side edges by 3.5 pixels, 0.08 degrees by 1.4.
    CImage base(2000, 700, 8);
    base.Set(200);
    base.FrameRectangle(300, 200, 1700, 500, 0);
    struct Case {
        const char* name;
        float degrees;
        bool turned;
    };
    for (const Case& c : {Case{"0.2 degrees", 0.2f, true}, Case{"0.08 degrees", 0.08f, false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        addLine(kSideTop, std::tan(c.degrees / 57.29578f), 100);
        CImage img(base);
        EXPECT_TRUE(det->RotateToFrame(img));
        EXPECT_NEAR(det->m_angle[0], c.degrees, 1e-4f);
        EXPECT_EQ(!samePixels(img, base), c.turned);
    }

    // Three sides or more: the strength-weighted mean of the sides' angles; fewer: the strongest line.
    struct Mean {
        const char* name;
        int sides;
        float expected;
    };
    for (const Mean& m : {Mean{"three sides", 3, (2 * 1.0f + 2.0f + 3.0f) / 4}, Mean{"two sides", 2, 1.0f}}) {
        SCOPED_TRACE(m.name);
        SetUp();
        const float deg[3] = {1.0f, 2.0f, 3.0f}, strength[3] = {2, 1, 1};
        const int side[3] = {kSideTop, kSideBottom, kSideLeft};
        for (int k = 0; k < m.sides; ++k) {
            const float a = std::tan(deg[k] / 57.29578f);
            addLine(side[k], side[k] == kSideLeft ? -a : a, 100, strength[k]);
        }
        CImage img(base);
        EXPECT_TRUE(det->RotateToFrame(img));
        EXPECT_NEAR(det->m_angle[0], m.expected, 1e-3f);
    }

    // The turn fills with 16 for tuning type 0, else white; a re-apply turns by the slot's angle.
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        SetUp();
        det->m_type = type;
        addLine(kSideTop, std::tan(5.0f / 57.29578f), 100);
        CImage img(base);
        det->RotateToFrame(img);
        EXPECT_EQ(*img.GetPtrXY(0, 0), type == 0 ? 16 : 255);
    }
    SetUp();
    det->m_detect = false;
    det->m_slot = 1;
    det->m_angle[1] = -0.5f;
    addLine(kSideTop, 0.3f, 100);
    CImage img(base);
    EXPECT_TRUE(det->RotateToFrame(img));
    EXPECT_EQ(det->m_angle[1], -0.5f);
    EXPECT_FALSE(samePixels(img, base));

    // Without border lines nothing turns.
    SetUp();
    CImage untouched(base);
    EXPECT_FALSE(det->RotateToFrame(untouched));
    EXPECT_TRUE(samePixels(untouched, base));
}

TEST_F(FrameCropTest, DrawingMarksValidLinesOnly) {
    CImage grey(50, 40, 8);
    grey.Set(0);
    auto* top = addLine(kSideTop, 0.0f, 10.0f);
    auto* edge = addLine(kSideTop, 0.0f, 0.0f); // on row 0, which is never drawn
    auto* right = addLine(kSideRight, 0.0f, 20.0f);
    auto* invalid = addLine(kSideLeft, 0.0f, 30.0f);
    invalid->valid = 0;
    for (CBorderLine* l : {top, edge, right, invalid})
        CFrameDetection::DrawBorderLine(*l, grey, 0xAFAF00);
    int marked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const int v = *grey.GetPtrXY(x, y);
            marked += v != 0;
            if (y == 10 && x != 20)
                EXPECT_EQ(v, 0xFF) << x; // the low byte of the colour less the side (1)
            else if (x == 20)
                EXPECT_EQ(v, 0xFE) << y; // less 2
            else
                EXPECT_EQ(v, 0) << x << "," << y;
        }
    EXPECT_EQ(marked, 50 + 40 - 1);

    CImage colour(50, 40, 24);
    colour.Set(0);
    CFrameDetection::DrawBorderLine(*top, colour, 0xAFAF00);
    const BYTE* p = colour.GetPtrXY(7, 10);
    EXPECT_EQ(p[0], 0x00);
    EXPECT_EQ(p[1], 0xAF);
    EXPECT_EQ(p[2], 0xAF);
}

TEST_F(FrameCropTest, CropCountsTheSidesCutAndJudgesTheHeight) {
    struct Case {
        const char* name;
        float left, top, right, bottom;
        bool trim, tight;
        RECT rect;
        int result;
    };
    const Case cases[] = {
        // 5 pixels kept around the frame; a crop 661 rows high is within 20 of an ID-1 card's 675.
        {"card away from all borders", 120, 120, 1144, 771, false, false, {115, 115, 1149, 776}, 4},
        {"card at the left border", 3, 120, 1030, 771, false, false, {0, 115, 1035, 776}, 3},
        {"card at the left and top borders, 655 rows", 0, 2, 1030, 650, false, false, {0, 0, 1035, 655}, 2},
        // 640 rows grow to the expected 645 (637.5 + 8) and are still no ID-1 crop.
        {"crop 640 rows high", 120, 120, 1144, 750, false, false, {115, 112, 1149, 757}, 0},
        // The trimmed scanner: a crop 670 rows high from row 55 to 725 loses 10 rows at each end.
        {"trimmed scanner, tight landscape card", 120, 60, 1144, 720, true, true, {115, 65, 1149, 715}, 0},
        {"trimmed scanner, 700 rows", 120, 60, 1144, 750, true, true, {115, 65, 1149, 715}, 0},
        {"trimmed scanner without the tight flag", 120, 60, 1144, 720, true, false, {115, 55, 1149, 725}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_tightLandscape = c.tight;
        chooseAt(c.left, c.top, c.right, c.bottom);
        CImage img(kW, kH, 24);
        img.Set(20);
        EXPECT_EQ(det->CropToFrame(img, 8, c.trim), c.result);
        const RECT& r = det->m_rect[0];
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        EXPECT_EQ(det->m_detectSize[0][0], kW);
        EXPECT_EQ(det->m_detectSize[0][1], kH);
        EXPECT_EQ(img.GetWidth(), c.rect.right - c.rect.left + 1);
        EXPECT_EQ(img.GetHeight(), c.rect.bottom - c.rect.top + 1);
    }
}

TEST_F(FrameCropTest, NarrowFrameGrowsToTheCardsWidthWithinTheMargins) {
    // 703 pixels from 295 to 997 (with the 5 kept on each side) against an expected 1027.5: the rectangle
    // grows alternately to both sides while the margins leave room, then to the side that can.
    struct Case {
        const char* name;
        int marginL, marginR; // reduced pixels
        int left, right;
    };
    const Case cases[] = {
        {"room on both sides", 0, 157, 132, 1159},
        {"no room left of the frame", 37, 157, 229, kW - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        det->m_marginL = c.marginL, det->m_marginR = c.marginR;
        chooseAt(300, 120, 992, 771);
        CImage img(kW, kH, 8);
        img.Set(20);
        det->CropToFrame(img, 8, false);
        EXPECT_EQ(det->m_rect[0].left, c.left);
        EXPECT_EQ(det->m_rect[0].right, c.right);
    }
}

TEST_F(FrameCropTest, ReapplyScalesTheStoredRectangle) {
    addLine(kSideLeft, 0, 100);
    det->m_detect = false;
    det->m_rect[0] = RECT{100, 50, 600, 400};
    det->m_detectSize[0][0] = 1000, det->m_detectSize[0][1] = 700;
    CImage twice(2000, 1400, 8);
    twice.Set(90);
    det->CropToFrame(twice, 8, false);
    EXPECT_EQ(twice.GetWidth(), 1001);
    EXPECT_EQ(twice.GetHeight(), 701);
    EXPECT_EQ(det->m_rect[0].left, 100); // the slot keeps its rectangle

    CImage same(1000, 700, 8);
    same.Set(90);
    det->CropToFrame(same, 8, false);
    EXPECT_EQ(same.GetWidth(), 501);
    EXPECT_EQ(same.GetHeight(), 351);

    // A slot that never held a detection, and a detector without border lines, leave the image.
    det->m_detectSize[0][0] = det->m_detectSize[0][1] = 0;
    CImage img(1000, 700, 8);
    img.Set(90);
    const CImage before(img);
    EXPECT_EQ(det->CropToFrame(img, 8, false), 0);
    EXPECT_TRUE(samePixels(img, before));
    SetUp();
    EXPECT_EQ(det->CropToFrame(img, 8, false), 0);
    EXPECT_TRUE(samePixels(img, before));
}

} // namespace
