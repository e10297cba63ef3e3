// The photo-box finder: pad, edge marks, traces, links, chains and the cut of a drawn double frame.
#include "frame/PicFrameLines.h"

#include "QuindleFilters.h"
#include "QuindleFrame.h"

#include "frame/FrameFixtures.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using fixtures::samePixels;

using namespace quindle::frame;

void fillRgb(CImage& img, int x0, int y0, int x1, int y1, int b, int g, int r) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            BYTE* p = img.GetPtrXY(x, y);
            p[0] = static_cast<BYTE>(b), p[1] = static_cast<BYTE>(g), p[2] = static_cast<BYTE>(r);
        }
}

// A one-colour outline of the given thickness.
void outline(CImage& img, int x0, int y0, int x1, int y1, int thickness, int v) {
    frame_fixtures::fillGrey24(img, x0, y0, x1, y0 + thickness - 1, v);
    frame_fixtures::fillGrey24(img, x0, y1 - thickness + 1, x1, y1, v);
    frame_fixtures::fillGrey24(img, x0, y0, x0 + thickness - 1, y1, v);
    frame_fixtures::fillGrey24(img, x1 - thickness + 1, y0, x1, y1, v);
}

// What the finder leaves when it finds no frame: the image padded and smoothed.
CImage paddedAndSmoothed(const CImage& img) {
    CImage ref(img);
    padWithBorderColours(ref);
    fnQuindle_DoGaussianSmooth(ref);
    return ref;
}

// A photo field: light ground, a double frame (3-pixel lines, the inner one 10 pixels inside the outer),
// and a dark horizontal bar across the photo, turned by angle.
CImage photoField(double angle) {
    CImage img(300, 380, 24);
    img.Set(230);
    outline(img, 15, 15, 284, 364, 3, 40);
    outline(img, 25, 25, 274, 354, 3, 40);
    frame_fixtures::fillGrey24(img, 60, 150, 239, 159, 90);
    img.Rotate(static_cast<float>(angle), 230, 1.0f);
    return img;
}

// First and last row at column x whose green is below 160; -1, -1 for none.
std::pair<int, int> darkRows(const CImage& img, int x) {
    int first = -1, last = -1;
    for (int y = 0; y < img.GetHeight(); ++y)
        if (img.GetPtrXY(x, y)[1] < 160) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

TEST(PicFrameDetectionTest, DoubleFrameIsCutAtItsInnerLineAndStraightened) {
    for (double angle : {0.0, 2.0, -2.0}) {
        SCOPED_TRACE(angle);
        CImage img = photoField(angle);
        fnQuindle_PicFrameDetection_1(img, false, 0);
        // The inside of the inner frame is 244 x 324 pixels; the cut keeps 3 pixels off each side and 6 off
        // the top, 2 off the bottom.
        EXPECT_NEAR(img.GetWidth(), 244, 6);
        EXPECT_NEAR(img.GetHeight(), 324, 8);
        // The bar is level: its rows agree within 3 pixels from the left to the right of the cut.
        const int w = img.GetWidth();
        const auto left = darkRows(img, 40), middle = darkRows(img, w / 2), right = darkRows(img, w - 40);
        ASSERT_GE(left.first, 0);
        ASSERT_GE(right.first, 0);
        EXPECT_NEAR(left.first, right.first, 3);
        EXPECT_NEAR(left.second, right.second, 3);
        EXPECT_NEAR(middle.first, 150 - 28 - 4, 6);
        // No frame line is left along the sides of the cut.
        for (int y = 20; y < img.GetHeight() - 20; y += 10) {
            EXPECT_GT(img.GetPtrXY(0, y)[1], 160) << "row " << y;
            EXPECT_GT(img.GetPtrXY(w - 1, y)[1], 160) << "row " << y;
        }
    }
}

TEST(PicFrameDetectionTest, WithoutAFrameTheImageIsPaddedAndSmoothed) {
    // A photo without a printed frame: one edge per side is no frame.
    CImage img(200, 260, 24);
    img.Set(225);
    fillRgb(img, 40, 50, 159, 209, 90, 110, 140);
    const CImage ref = paddedAndSmoothed(img);
    fnQuindle_PicFrameDetection_1(img, false, 0);
    EXPECT_EQ(img.GetWidth(), 206);
    EXPECT_EQ(img.GetHeight(), 266);
    EXPECT_TRUE(samePixels(img, ref));
}

TEST(PicFrameDetectionTest, OtherDepthsAreLeftUnchanged) {
    for (int bits : {1, 8, 16, 32}) {
        SCOPED_TRACE(bits);
        CImage img(80, 60, bits);
        img.Set(0x5A);
        const CImage before(img);
        fnQuindle_PicFrameDetection_1(img, false, 0);
        EXPECT_TRUE(samePixels(img, before));
    }
    CImage empty;
    fnQuindle_PicFrameDetection_1(empty, false, 0);
    EXPECT_EQ(empty.GetWidth(), 0);
}

TEST(PicFrameDetectionTest, TinyImagesArePaddedWithoutReadingOutside) {
    for (auto [w, h] : {std::pair{5, 5}, std::pair{1, 1}, std::pair{2, 9}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        CImage img(w, h, 24);
        img.Set(100);
        const CImage ref = paddedAndSmoothed(img);
        fnQuindle_PicFrameDetection_1(img, false, 3);
        EXPECT_EQ(img.GetWidth(), w + 6);
        EXPECT_EQ(img.GetHeight(), h + 6);
        EXPECT_TRUE(samePixels(img, ref));
    }
}

TEST(PicFrameDetectionTest, PadTakesTheBrightestBorderColoursInPairs) {
    // A dark 40 x 30 image whose second row holds two coloured pixels at x = 17 and 21 (padded 20, 24).
    CImage img(40, 30, 24);
    img.Set(10);
    fillRgb(img, 17, 1, 17, 1, 200, 150, 100);
    fillRgb(img, 21, 1, 21, 1, 50, 220, 30);
    padWithBorderColours(img);
    ASSERT_EQ(img.GetWidth(), 46);
    ASSERT_EQ(img.GetHeight(), 36);
    auto pad = [&](int x, int y) {
        const BYTE* p = img.GetPtrXY(x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Pad pixel x (and x + 1) samples padded columns x, x + 4, ... x + 32 and x - 4, ... from column 3.
    EXPECT_EQ(pad(4, 0), (std::vector<int>{200, 220, 100})); // samples 20 and 24
    EXPECT_EQ(pad(5, 2), (std::vector<int>{200, 220, 100}));
    EXPECT_EQ(pad(6, 1), (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(pad(40, 0), (std::vector<int>{200, 220, 100}));
    EXPECT_EQ(pad(42, 0), (std::vector<int>{10, 10, 10}));
    // The bottom and side pads see only dark pixels; the crop's white never counts.
    EXPECT_EQ(pad(20, 35), (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(pad(0, 20), (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(pad(45, 20), (std::vector<int>{10, 10, 10}));
    // The image itself is unchanged inside the pad.
    EXPECT_EQ(pad(20, 4), (std::vector<int>{200, 150, 100}));
}

TEST(PicFrameDetectionTest, RisesNearTheLeftBorderCountOnlyInMode3) {
    struct Case {
        const char* name;
        int stepColumn;
        bool rising;
        int mode;
        bool marked;
    };
    const Case cases[] = {
        {"rise at column 10", 10, true, 0, false},         {"rise at column 10, mode 3", 10, true, 3, true},
        {"fall at column 10", 10, false, 0, true},         {"rise at column 40", 40, true, 0, true},
        {"fall at column 40, mode 3", 40, false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(60, 40, 24);
        img.Set(c.rising ? 20 : 220);
        frame_fixtures::fillGrey24(img, c.stepColumn, 0, 59, 39, c.rising ? 220 : 20);
        CImage marks(60, 40, 8);
        markEdges(img, marks, kPicVertical, c.mode);
        int count = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                count += marks.GetPtrXY(x, y)[0] == kPicVertical;
        EXPECT_EQ(count > 0, c.marked);
        if (c.marked) {
            // An ideal step gives two equal ridge columns, each marked on the rows with five ridge rows
            // above or below.
            EXPECT_EQ(count, 2 * (40 - 12));
        }
    }
}

TEST(PicFrameDetectionTest, OnlyTracesOfMoreThan20PixelsBecomePieces) {
    struct Case {
        const char* name;
        BYTE value;
        int length;
        size_t pieces;
    };
    const Case cases[] = {
        {"vertical, 20", kPicVertical, 20, 0},
        {"vertical, 21", kPicVertical, 21, 1},
        {"horizontal, 20", kPicHorizontal, 20, 0},
        {"horizontal, 21", kPicHorizontal, 21, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage marks(60, 60, 8);
        marks.Set(0);
        for (int k = 0; k < c.length; ++k) {
            if (c.value == kPicVertical)
                marks.GetPtrXY(10, 5 + k)[0] = c.value;
            else
                marks.GetPtrXY(5 + k, 10)[0] = c.value;
        }
        std::vector<PIC_LINE> pieces;
        tracePieces(marks, c.value, pieces);
        ASSERT_EQ(pieces.size(), c.pieces);
        if (c.pieces) {
            const PIC_LINE& l = pieces[0];
            EXPECT_EQ(l.points, c.length);
            EXPECT_EQ(l.kind, c.value);
            EXPECT_NEAR(l.slope, 0.0f, 1e-6);
            EXPECT_NEAR(l.intercept, 10.0f, 1e-4);
            EXPECT_EQ(c.value == kPicVertical ? l.y2 - l.y1 : l.x2 - l.x1, c.length - 1);
        }
        // Every traced pixel is lowered by one, so it never starts another trace.
        EXPECT_EQ(c.value == kPicVertical ? marks.GetPtrXY(10, 5)[0] : marks.GetPtrXY(5, 10)[0], c.value - 1);
    }
}

TEST(PicFrameDetectionTest, BentTraceIsNoPiece) {
    // 20 pixels straight down, then 20 diagonal: the residuals of one line are too large.
    CImage marks(80, 80, 8);
    marks.Set(0);
    for (int k = 0; k < 20; ++k)
        marks.GetPtrXY(10, 5 + k)[0] = kPicVertical;
    for (int k = 0; k < 20; ++k)
        marks.GetPtrXY(11 + k, 25 + k)[0] = kPicVertical;
    std::vector<PIC_LINE> pieces;
    tracePieces(marks, kPicVertical, pieces);
    EXPECT_TRUE(pieces.empty());
}

PIC_LINE piece(BYTE kind, int x1, int y1, int x2, int y2, float slope, float intercept) {
    PIC_LINE l;
    l.kind = kind;
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    l.points = std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;
    l.slope = slope;
    l.intercept = intercept;
    return l;
}

TEST(PicFrameDetectionTest, LinkingPassesAllowGrowingGaps) {
    struct Case {
        const char* name;
        BYTE kind;
        int gap;     // between the first piece's end and the second's start, along the line
        int lateral; // offset of the second piece across the line
        float slope2;
        int lastStep;
        bool linked;
    };
    const Case cases[] = {
        {"vertical 10 rows apart, first pass", kPicVertical, 10, 1, 0.0f, 20, true},
        {"vertical 30 rows apart, first pass", kPicVertical, 30, 1, 0.0f, 20, false},
        {"vertical 30 rows apart, second pass", kPicVertical, 30, 1, 0.0f, 40, true},
        {"vertical 4 rows apart", kPicVertical, 4, 1, 0.0f, 220, false},
        {"vertical too far aside", kPicVertical, 10, 26, 0.0f, 220, false},
        {"vertical slopes apart", kPicVertical, 10, 1, 0.11f, 220, false},
        {"horizontal 30 columns apart, first pass", kPicHorizontal, 30, 1, 0.0f, 20, true},
        {"horizontal 5 columns apart", kPicHorizontal, 5, 1, 0.0f, 220, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PIC_LINE> pieces;
        const float off = static_cast<float>(c.lateral);
        if (c.kind == kPicVertical) {
            pieces.push_back(piece(c.kind, 50, 10, 50, 60, 0.0f, 50.0f));
            const int y1 = 60 + c.gap;
            pieces.push_back(piece(c.kind, 50 + c.lateral, y1, 50 + c.lateral, y1 + 50, c.slope2,
                                   50.0f + off - c.slope2 * static_cast<float>(y1)));
        } else {
            pieces.push_back(piece(c.kind, 10, 50, 60, 50, 0.0f, 50.0f));
            const int x1 = 60 + c.gap;
            pieces.push_back(
                piece(c.kind, x1, 50 + c.lateral, x1 + 50, 50 + c.lateral, c.slope2, 50.0f + off));
        }
        linkPieces(pieces, c.kind == kPicVertical, 200, 200, c.lastStep);
        const bool linked =
            (pieces[0].next == 1 && pieces[1].prev == 0) || (pieces[1].next == 0 && pieces[0].prev == 1);
        EXPECT_EQ(linked, c.linked);
    }
}

TEST(PicFrameDetectionTest, ChainsBecomeMergedLines) {
    std::vector<PIC_LINE> pieces;
    pieces.push_back(piece(kPicVertical, 50, 10, 50, 60, 0.0f, 50.0f));
    pieces.push_back(piece(kPicVertical, 50, 75, 50, 125, 0.0f, 50.0f));
    pieces.push_back(piece(kPicVertical, 120, 10, 120, 70, 0.0f, 120.0f)); // alone, over a quarter
    pieces.push_back(piece(kPicVertical, 160, 10, 160, 40, 0.0f, 160.0f)); // alone and short
    linkPieces(pieces, true, 200, 200);
    std::vector<PIC_LINE> merged;
    chainPieces(pieces, true, 200, 200, merged);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].x1, 50);
    EXPECT_EQ(merged[0].y1, 10);
    EXPECT_EQ(merged[0].y2, 125);
    EXPECT_EQ(merged[0].points, 6);
    EXPECT_NEAR(merged[0].intercept, 50.0f, 1e-3);
    EXPECT_EQ(merged[1].x1, 120);
    EXPECT_EQ(merged[1].points, 3);
    for (const PIC_LINE& p : pieces)
        EXPECT_EQ(p.next, -1);
}

TEST(PicFrameDetectionTest, FrameLinesAreTheOuterAndInnerOfEachSide) {
    // Vertical lines of a 300-wide field: the two edges of each frame line (the outer frame the longer)
    // and a shorter line in the middle.
    std::vector<PIC_LINE> lines;
    for (int x : {16, 20, 280, 284})
        lines.push_back(piece(kPicVertical, x, 20, x, 360, 0.0f, static_cast<float>(x)));
    for (int x : {26, 30, 270, 274})
        lines.push_back(piece(kPicVertical, x, 30, x, 350, 0.0f, static_cast<float>(x)));
    lines.push_back(piece(kPicVertical, 150, 100, 150, 280, 0.0f, 150.0f));
    selectFrameLines(lines, true, 300, 380);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NEAR(lines[0].intercept, 18.0f, 1.0f);
    EXPECT_NEAR(lines[1].intercept, 28.0f, 1.0f);
    EXPECT_NEAR(lines[2].intercept, 272.0f, 1.0f);
    EXPECT_NEAR(lines[3].intercept, 282.0f, 1.0f);
}

} // namespace
