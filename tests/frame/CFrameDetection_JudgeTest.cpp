// Judging the border lines of the older frame pipeline on drawn region images: the side from the grey
// levels beside a line and the drop of lines without a dark side or a clear step, the bright box, the
// merge of lines lying on one another, the plastic-card outline, the scores of a large region image,
// the outside test with the bright box, opposite sides in the wrong order and weak lines crossing strong
// ones.
#include "frame/CFrameDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Two regions (step 127, threshold 63): region values 0 and 127; 127 counts as near white.
constexpr int kStep = 127, kThreshold = 63;

// A detector set up as the older pipeline leaves it before judging, for a region image of w x h.
std::unique_ptr<CFrameDetection> judgeDetector(int w, int h) {
    auto det = std::make_unique<CFrameDetection>();
    det->m_regionStep = kStep;
    det->m_grayThresholds[0] = kThreshold;
    det->m_brightBox[0] = w, det->m_brightBox[1] = h, det->m_brightBox[2] = det->m_brightBox[3] = 0;
    return det;
}

// A border line on across = A along + B with one segment per along-coordinate from `from` to `to`.
CBorderLine* addLine(CFrameDetection& det, bool horizontal, float A, float B, int from, int to,
                     int side = CBorderLine::kNoSide) {
    auto* l = new CBorderLine;
    l->orientation = horizontal ? CBorderLine::kHorizontal : CBorderLine::kVertical;
    l->side = side;
    l->A = A, l->B = B;
    const float a = std::atan(A) * 57.29578f;
    l->angle = horizontal ? a : -a;
    for (int c = from; c <= to; ++c) {
        CPathPos p;
        const float across = A * static_cast<float>(c) + B;
        p.x = horizontal ? static_cast<float>(c) : across;
        p.y = horizontal ? across : static_cast<float>(c);
        l->segments.push_back(p);
    }
    l->start = l->segments.front();
    l->end = l->segments.back();
    l->length = std::hypot(l->end.x - l->start.x, l->end.y - l->start.y);
    det.m_borderLines.Add(l);
    return l;
}

// A region image split at `at` (a column, or a row for a horizontal split) into `before` and `after`.
CImage splitImage(int w, int h, bool rows, int at, int before, int after) {
    CImage img(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.GetPtrXY(x, y)[0] = static_cast<BYTE>((rows ? y : x) < at ? before : after);
    return img;
}

TEST(FrameBorderTypeTest, TheBrighterSideIsTheCardAndADarkSideWithAClearStepIsNeeded) {
    struct Case {
        const char* name;
        bool horizontal;
        int before, after; // left (above) and right (below) of the line
        int side;
        bool valid;
    };
    const Case cases[] = {
        {"near white right, dark left", false, 0, 127, CBorderLine::kLeft, true},
        {"near white left, dark right", false, 127, 0, CBorderLine::kRight, true},
        {"light below", true, 0, 127, CBorderLine::kTop, true},
        {"light above", true, 127, 0, CBorderLine::kBottom, true},
        {"both sides above the threshold", false, 100, 127, CBorderLine::kLeft, false},
        {"a step under a quarter region", false, 20, 50, CBorderLine::kLeft, false},
        {"a step of a quarter region", false, 20, 51, CBorderLine::kLeft, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto det = judgeDetector(200, 150);
        // The line at 60; the grey levels are read 2 to 6 pixels away (1 to 5 above a horizontal line).
        CBorderLine* l = addLine(*det, c.horizontal, 0.0f, 60.0f, 20, 120);
        det->SetBorderTypes(splitImage(200, 150, c.horizontal, 60, c.before, c.after));
        EXPECT_EQ(l->side, c.side);
        EXPECT_EQ(l->valid, c.valid ? 1 : 0);
        EXPECT_FLOAT_EQ(l->grey1, static_cast<float>(c.before));
        EXPECT_FLOAT_EQ(l->grey2, static_cast<float>(c.after));
    }
}

TEST(FrameBorderTypeTest, NearWhiteBesideALineMovesTheBrightBox) {
    struct Case {
        const char* name;
        bool horizontal;
        int before, after;
        int box[4]; // left, top, right and bottom limits after the stage
    };
    // The box starts as (200, 150, 0, 0); near white is above 255 - 63 - 127 = 65. The line lies at 60
    // (a vertical one) or 50 (a horizontal one).
    const Case cases[] = {
        {"near white right", false, 0, 127, {200, 150, 60, 0}},
        {"near white left", false, 127, 0, {60, 150, 0, 0}},
        // Also from a line that the stage drops (both its sides light).
        {"near white above", true, 127, 100, {200, 50, 0, 0}},
        {"near white below", true, 0, 127, {200, 150, 0, 50}},
        {"light, not near white", false, 0, 60, {200, 150, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto det = judgeDetector(200, 150);
        const int at = c.horizontal ? 50 : 60;
        addLine(*det, c.horizontal, 0.0f, static_cast<float>(at), 20, 120);
        det->SetBorderTypes(splitImage(200, 150, c.horizontal, at, c.before, c.after));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(det->m_brightBox[k], c.box[k]) << k;
        det->Reset(0, 0);
    }
}

TEST(FrameMergeLinesTest, LinesOfOneSideOnOneAnotherMerge) {
    struct Case {
        const char* name;
        float A2, B2;
        int side2;
        bool merged;
    };
    const Case cases[] = {
        {"same line", 0.0f, 40.5f, CBorderLine::kTop, true},
        {"other side", 0.0f, 40.5f, CBorderLine::kBottom, false},
        // Slopes within 0.02, but 1.65 apart at the far end of x = 10 .. 150.
        {"ends apart", 0.011f, 40.0f, CBorderLine::kTop, false},
        {"intercepts 2 apart", 0.0f, 42.0f, CBorderLine::kTop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFrameDetection det;
        CBorderLine* a = addLine(det, true, 0.0f, 40.0f, 10, 80, CBorderLine::kTop);
        CBorderLine* b = addLine(det, true, c.A2, c.B2, 60, 150, c.side2);
        det.MergeBorderLines();
        // The line with more segments absorbs the other and spans both.
        EXPECT_EQ(a->valid, c.merged ? 0 : 1);
        EXPECT_EQ(b->valid, 1);
        if (c.merged) {
            EXPECT_FLOAT_EQ(b->start.x, 10.0f);
            EXPECT_FLOAT_EQ(b->end.x, 150.0f);
            EXPECT_FLOAT_EQ(b->start.y, c.B2);
            EXPECT_NEAR(b->length, 140.0f, 1e-3);
        }
        det.Reset(0, 0);
    }
}

// Card sizes in quarter-size pixels of a 300-DPI scan: 254 x 159.
void setQuarterCard(CFrameDetection& det) {
    det.m_cardWr = 254.0f, det.m_cardHr = 159.0f;
}

TEST(FramePlasticCardTest, OutlinesThatAgreeWithinFourPixelsFixTheCard) {
    struct Case {
        const char* name;
        float secondRight; // a second right line, 0 for none
        bool fits;
    };
    const Case cases[] = {
        {"one outline", 0.0f, true},
        {"right sides 4 apart", 278.0f, true},
        {"right sides 6 apart", 280.0f, false},
        // 30 pixels beyond the first: no outline of its own.
        {"a right line too far", 304.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFrameDetection det;
        setQuarterCard(det);
        CBorderLine* left = addLine(det, false, 0.0f, 20.0f, 30, 189, CBorderLine::kLeft);
        CBorderLine* top = addLine(det, true, 0.0f, 30.0f, 20, 274, CBorderLine::kTop);
        CBorderLine* right = addLine(det, false, 0.0f, 274.0f, 30, 189, CBorderLine::kRight);
        CBorderLine* bottom = addLine(det, true, 0.0f, 189.0f, 20, 274, CBorderLine::kBottom);
        // A top line inside the card, in no outline.
        CBorderLine* inner = addLine(det, true, 0.0f, 100.0f, 20, 274, CBorderLine::kTop);
        // The second right line has more segments: it is kept when it widens the frame.
        CBorderLine* second =
            c.secondRight ? addLine(det, false, 0.0f, c.secondRight, 25, 194, CBorderLine::kRight) : nullptr;
        det.FindPlasticCardFrame();
        EXPECT_EQ(det.m_fitsCard, c.fits ? 1 : 0);
        for (const CBorderLine* l : {left, top, bottom})
            EXPECT_EQ(l->valid, 1);
        EXPECT_EQ(inner->valid, c.fits ? 0 : 1);
        if (!second) {
            EXPECT_EQ(right->valid, 1);
        } else if (!c.fits) {
            EXPECT_EQ(right->valid, 1);
            EXPECT_EQ(second->valid, 1);
        } else {
            // Within 4 pixels the outer one is taken; a line in no outline is dropped all the same.
            const bool outer = c.secondRight < 290.0f;
            EXPECT_EQ(second->valid, outer ? 1 : 0);
            EXPECT_EQ(right->valid, outer ? 0 : 1);
        }
        det.Reset(0, 0);
    }
}

TEST(FramePlasticCardTest, PortraitCardFitsButTiltedOrIncompleteOutlinesDoNot) {
    {
        // The card upright in portrait: its width runs down.
        CFrameDetection det;
        setQuarterCard(det);
        addLine(det, false, 0.0f, 20.0f, 30, 283, CBorderLine::kLeft);
        addLine(det, true, 0.0f, 30.0f, 20, 179, CBorderLine::kTop);
        addLine(det, false, 0.0f, 179.0f, 30, 283, CBorderLine::kRight);
        addLine(det, true, 0.0f, 284.0f, 20, 179, CBorderLine::kBottom);
        det.FindPlasticCardFrame();
        EXPECT_EQ(det.m_fitsCard, 1);
        det.Reset(0, 0);
    }
    // Left and right lines not parallel (slopes 0.04 apart), or no bottom line at all.
    for (bool tilted : {true, false}) {
        SCOPED_TRACE(tilted ? "tilted right line" : "no bottom line");
        CFrameDetection det;
        setQuarterCard(det);
        addLine(det, false, 0.0f, 20.0f, 30, 189, CBorderLine::kLeft);
        addLine(det, true, 0.0f, 30.0f, 20, 274, CBorderLine::kTop);
        addLine(det, false, tilted ? 0.04f : 0.0f, 274.0f, 30, 189, CBorderLine::kRight);
        if (tilted)
            addLine(det, true, 0.0f, 189.0f, 20, 274, CBorderLine::kBottom);
        det.FindPlasticCardFrame();
        EXPECT_EQ(det.m_fitsCard, 0);
        for (int i = 0; i < det.m_borderLines.count; ++i)
            EXPECT_EQ(det.m_borderLines[i]->valid, 1);
        det.Reset(0, 0);
    }
}

TEST(FrameLineFilterTest, LargeRegionImagesNeed130Segments) {
    // 800 x 560: its smaller side exceeds 550 and its larger is at least 751.
    for (int n : {129, 130}) {
        SCOPED_TRACE(n);
        auto det = judgeDetector(800, 560);
        det->m_fitsCard = 1; // no outside test
        CBorderLine* l = addLine(*det, true, 0.0f, 100.0f, 200, 200 + n - 1, CBorderLine::kTop);
        CImage regions(800, 560, 8);
        regions.Set(0);
        EXPECT_TRUE(det->FilterBorderLines(regions));
        EXPECT_EQ(l->big, 1);
        EXPECT_EQ(l->valid, n >= 130 ? 1 : 0);
        if (l->valid) {
            EXPECT_FLOAT_EQ(l->strength, 130.0f);
            EXPECT_FLOAT_EQ(l->score, 130.0f / 250.0f);
        }
        det->Reset(0, 0);
    }
    // A line on the image's own edge scores 1 untested.
    auto det = judgeDetector(800, 560);
    CBorderLine* edge = addLine(*det, true, 0.0f, 2.0f, 200, 220, CBorderLine::kTop);
    CImage regions(800, 560, 8);
    regions.Set(0);
    det->FilterBorderLines(regions);
    EXPECT_EQ(edge->valid, 1);
    EXPECT_FLOAT_EQ(edge->score, 1.0f);
    det->Reset(0, 0);
}

TEST(FrameLineFilterTest, BrightContentBeyondALineOrTheBrightBoxRejectsIt) {
    struct Case {
        const char* name;
        int boxTop;    // bright-box top limit before the filter
        int aboveGrey; // region value above the line (rows 0 to 39), 0 below
        bool rejected;
        int boxTopAfter;
    };
    const Case cases[] = {
        {"dark beyond", 200, 0, false, 200},
        // Light beyond: the outside test rejects the line and moves the box's top to it.
        {"light beyond", 200, 127, true, 40},
        // The line's middle lies below the box's top: rejected at once, the box left as it was.
        {"below the bright box", 30, 0, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto det = judgeDetector(300, 200);
        det->m_brightBox[1] = c.boxTop;
        CBorderLine* l = addLine(*det, true, 0.0f, 40.0f, 50, 250, CBorderLine::kTop);
        const CImage regions = splitImage(300, 200, true, 40, c.aboveGrey, 0);
        EXPECT_TRUE(det->FilterBorderLines(regions));
        EXPECT_EQ(l->valid, 1);
        EXPECT_EQ(l->rejected, c.rejected ? 1 : 0);
        EXPECT_EQ(det->m_brightBox[1], c.boxTopAfter);
        det->Reset(0, 0);
    }
}

TEST(FrameLineFilterTest, OppositeSidesInTheWrongOrderAreBothRejected) {
    struct Case {
        const char* name;
        bool horizontal;
        float first, second; // positions of the top (left) and the bottom (right) line
        bool rejected;
    };
    const Case cases[] = {
        {"top above bottom", true, 40.0f, 160.0f, false},
        {"top below bottom", true, 160.0f, 40.0f, true},
        {"left of right", false, 40.0f, 250.0f, false},
        {"left right of right", false, 250.0f, 40.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto det = judgeDetector(300, 200);
        det->m_fitsCard = 1;
        const int to = c.horizontal ? 280 : 190;
        CBorderLine* a = addLine(*det, c.horizontal, 0.0f, c.first, 20, to,
                                 c.horizontal ? CBorderLine::kTop : CBorderLine::kLeft);
        CBorderLine* b = addLine(*det, c.horizontal, 0.0f, c.second, 20, to,
                                 c.horizontal ? CBorderLine::kBottom : CBorderLine::kRight);
        CImage regions(300, 200, 8);
        regions.Set(0);
        det->FilterBorderLines(regions);
        EXPECT_EQ(a->rejected, c.rejected ? 1 : 0);
        EXPECT_EQ(b->rejected, c.rejected ? 1 : 0);
        det->Reset(0, 0);
    }
}

TEST(FrameLineFilterTest, WeakLineCrossingAFarStrongerOneSteeplyIsDropped) {
    struct Case {
        const char* name;
        float meetDeg; // angle between the two lines
        int weakSegments;
        bool dropped;
    };
    const Case cases[] = {
        {"meets at 30 degrees", 30.0f, 24, true},
        {"meets at 15 degrees", 15.0f, 24, false},
        // Score 0.15 against 0.81: the vertical line is not eight times stronger.
        {"not weak enough", 30.0f, 45, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto det = judgeDetector(300, 200);
        det->m_fitsCard = 1;
        // The strong line: x = 0.1 y + 140 over rows 20 to 180 (161 segments, score 161 / 200); its angle
        // is -5.71 degrees. The weak "horizontal" line crosses it at (150, 100), tilted so that the two
        // meet at meetDeg.
        const CBorderLine* strong = addLine(*det, false, 0.1f, 140.0f, 20, 180, CBorderLine::kLeft);
        const float strongDeg = std::atan(0.1f) * 57.29578f;
        const float weakDeg = 90.0f - strongDeg - c.meetDeg;
        const float A = std::tan(weakDeg / 57.29578f);
        CBorderLine* weak =
            addLine(*det, true, A, 100.0f - 150.0f * A, 140, 140 + c.weakSegments - 1, CBorderLine::kTop);
        CImage regions(300, 200, 8);
        regions.Set(0);
        det->FilterBorderLines(regions);
        EXPECT_NEAR(strong->score, 161.0f / 200.0f, 1e-4);
        EXPECT_EQ(weak->valid, c.dropped ? 0 : 1);
        det->Reset(0, 0);
    }
}

} // namespace
