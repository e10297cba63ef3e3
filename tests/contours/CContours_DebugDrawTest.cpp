// Debug drawing and printing of chains: chain marks and boxes, the segmentation picture, stored lines,
// RGB contour painting, the printouts, and the grey rendering around closed contours.
#include "CContours.h"

#include "QuindleContours.h"
#include "contours/TraceCapture.h"
#include "support/SpotFixtures.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using spot_fixtures::addRawSpot;
using spot_fixtures::codes;
using spot_fixtures::makeStore;

namespace {

// Reads one byte per pixel, so it suits 8-bit images. The tests use the total to prove that
// nothing beyond the expected pixels was painted, which single pixel probes cannot show.
int countValue(CImage& img, BYTE v) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            n += *img.GetPtrXY(x, y) == v;
    return n;
}

// Buffer buf: three spots at centres (10, 10), (20, 10), (30, 10) linked into one valid chain with box
// (6, 5)-(34, 15), avTopY 6, avBotY 14, slope 0, and a second chain that is not valid.
void chainFixture(CContours& c, int buf) {
    // The buffer has to be emptied first: FirstSpot = 0 below and the k + 1 links rely on the
    // three spots taking the indices 0, 1 and 2.
    c.Heap_Clear(buf);
    for (int i = 0; i < 3; ++i) {
        // The outline runs two steps each way, so for i = 0 it spans (6, 6)-(8, 8) with its middle
        // at 7. The centres are therefore written by hand, and the drawing tests look for marks
        // around (10, 10), not around the outline.
        const int k = addRawSpot(c, buf, 6 + 10 * i, 6, codes("RRDDLLUU"));
        c.pSpots[buf][k].CenterX = 10.0f + 10.0f * i;
        c.pSpots[buf][k].CenterY = 10.0f;
        // The link may name a spot that is added one turn later, because indices are handed out in
        // sequence. The last spot gets -1, the end of the chain.
        c.pSpots[buf][k].NextInChain = static_cast<INT16>(i < 2 ? k + 1 : -1);
    }
    for (int i = 0; i < 2; ++i) {
        CHAIN_INFO& ch = c.pChains[buf][i];
        // Zeroing gives every field not set below a defined value, among them bVertical = 0, which
        // EnhancedFieldBoxes depends on.
        std::memset(&ch, 0, sizeof ch);
        ch.FirstSpot = 0;
        ch.Left = 6, ch.Top = 5, ch.Right = 34, ch.Bottom = 15;
        ch.avTopY = 6, ch.avBotY = 14;
        ch.Sel = 1;
        // Both records share the first spot, the selection and the heights, so the status is what
        // decides whether a chain is drawn.
        ch.Stat = i == 0 ? kChainValid : kChainMerged;
        ch.GradAv = 12.5f;
        ch.LTRB[0] = 5, ch.LTRB[1] = 15, ch.LTRB[2] = 5, ch.LTRB[3] = 15;
    }
    // Columns 40 to 45 lie clear of the first chain's right side at 34, so the two chains'
    // pictures cannot be confused.
    c.pChains[buf][1].Left = 40, c.pChains[buf][1].Right = 45;
    c.nChains[buf] = 2;
    c.firstChain[buf] = 0;
}

} // namespace

// Each mode is checked for its marks and for its trace line. The traced box is the stored one
// grown by 1 on each side: 6, 5, 34, 15 prints as 5, 4, 35, 16. S is still the area of the ungrown
// box, (34 - 6 + 1) * (15 - 5 + 1) = 29 * 11 = 319. Mode 3 adds GradAv as G, and mode -1 drops the
// marks but keeps the box and the average lines.
TEST(CContoursDebugDrawTest, CharacterChainModes) {
    auto c = makeStore();
    chainFixture(*c, 1);
    struct Case {
        int mode;
        bool marks;
        std::string trace;
    };
    const Case cases[] = {
        {0, true, ""},
        {-1, false, ""},
        {1, true, "Chain:  0 -   5,  4, 35, 16 - S=   319\n"},
        {3, true, "Chain:  0 -    5,   4,  35,  16 - S=   319 G= 12.5\n"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.mode);
        CImage img(50, 25, 8);
        img.Set(0);
        // A new capture per case keeps the text of the previous mode out of the exact comparison.
        TraceCapture trace;
        c->Draw_Characters_Chain(1, img, 100, tc.mode);
        EXPECT_EQ(trace.text(), tc.trace);
        EXPECT_EQ(*img.GetPtrXY(6, 10), 100);              // box
        // The average lines use the passed colour plus one, 101 for a box colour of 100, so they
        // can be told from the box.
        EXPECT_EQ(*img.GetPtrXY(20, 6), 101);              // average top line
        EXPECT_EQ(*img.GetPtrXY(20, 14), 101);             // average bottom line
        EXPECT_EQ(*img.GetPtrXY(42, 10), 0);               // the merged chain is not drawn
        // Comparing the pixel test with tc.marks checks both directions at once: the mark must be
        // there when expected and absent otherwise. The point (8, 12) is on a diagonal arm, 2 left
        // of and 2 below the centre (10, 10). The first spot has its own value 253, while later
        // ones use the box colour.
        EXPECT_EQ(*img.GetPtrXY(8, 12) == 253, tc.marks);  // first X
        EXPECT_EQ(*img.GetPtrXY(18, 12) == 100, tc.marks); // second X
        EXPECT_EQ(*img.GetPtrXY(15, 10) == 100, tc.marks); // line between the centres
    }
}

// Nothing is asserted about pixels. The test passes when every call returns, since a walk that
// trusted the links would circle 0, 1, 2, 0 for ever or read outside the arrays.
TEST(CContoursDebugDrawTest, ChainWalkStopsAtALoopAndBadIndices) {
    auto c = makeStore();
    chainFixture(*c, 0);
    c->pSpots[0][2].NextInChain = 0; // back to the first spot
    CImage img(50, 25, 8);
    c->Draw_Characters_Chain(0, img, 100, 0);
    c->Draw_Characters_Chain_Enhanced(0, img, 100, 120, 0);
    c->pSpots[0][1].NextInChain = 3000;
    c->pChains[0][0].FirstSpot = -5;
    c->Draw_Characters_Chain(0, img, 100, 0);
    // Buffer indices run from 0 to 3, so these are the nearest values outside on either side.
    for (int buf : {-1, 4})
        c->Draw_Characters_Chain(buf, img, 100, 0);
    SUCCEED();
}

TEST(CContoursDebugDrawTest, EnhancedFieldBoxes) {
    auto c = makeStore();
    chainFixture(*c, 2);
    CImage img(50, 25, 24);
    img.Set(0);
    TraceCapture trace;
    // The two colours have no bits in common, so each probed byte shows which of them painted the
    // pixel. Boxes use the first colour and centre marks the second.
    c->Draw_Characters_Chain_Enhanced(2, img, 0x0000FF, 0x00FF00, 1);
    EXPECT_EQ(trace.text(), "Chain:  0 -   5,  4, 35, 16 - S=319\n");
    const BYTE* top = img.GetPtrXY(20, 5);
    EXPECT_EQ(top[0], 0xFF); // boxColour's low byte lands in blue
    const BYTE* mark = img.GetPtrXY(10, 10);
    EXPECT_EQ(mark[1], 0xFF);
    const BYTE* joint = img.GetPtrXY(15, 10);
    // The joining line uses the inverted box colour: 0x0000FF ^ 0xFFFFFF = 0xFFFF00, which leaves
    // blue at 0 and sets green and red to 0xFF.
    EXPECT_EQ(joint[2], 0xFF); // boxColour ^ 0xFFFFFF
    EXPECT_EQ(joint[0], 0x00);

    CImage plain(50, 25, 24);
    plain.Set(0);
    // With mode 0 a vertical chain leaves the box position black. The same image can then serve
    // for the next call, where 0x80 brings the box but no centre marks.
    c->pChains[2][0].bVertical = 1;
    c->Draw_Characters_Chain_Enhanced(2, plain, 0x0000FF, 0x00FF00, 0);
    EXPECT_EQ(plain.GetPtrXY(20, 5)[0], 0);
    c->pChains[2][0].bVertical = 0;
    c->Draw_Characters_Chain_Enhanced(2, plain, 0x0000FF, 0x00FF00, 0x80);
    EXPECT_EQ(plain.GetPtrXY(20, 5)[0], 0xFF);
    EXPECT_EQ(plain.GetPtrXY(10, 10)[1], 0);
}

TEST(CContoursDebugDrawTest, SegmentationPicture) {
    CImage bw(20, 20, 1);
    bw.Set(0);
    // The copy is taken before the call so that the whole bitmap, row padding included, can be
    // compared: a 1-bit image must come back unchanged.
    const CImage before(bw);
    Draw_Segmentation_Res(bw, 0, 2);
    EXPECT_EQ(std::memcmp(bw.GetBits(), before.GetBits(), static_cast<size_t>(bw.GetSpan()) * 20), 0);

    // Draw_Segmentation_Res takes no store and reads the global mainContours, so the test fills
    // that object and has to empty the buffers it used.
    mainContours.Heap_Clear(3);
    const int k = addRawSpot(mainContours, 3, 2, 2, codes("RRRRDDLLLLUU"));
    // The outline is 4 steps wide and 2 high, hence Area = 8. The pixel (4, 2) probed below lies
    // on its top side, which runs from x = 2 to 6.
    mainContours.pSpots[3][k].Area = 8;
    CImage img(20, 20, 8);
    img.Set(0);
    Draw_Segmentation_Res(img, 3, 2);
    EXPECT_EQ(*img.GetPtrXY(4, 2), 255);
    EXPECT_EQ(img.GetPaletteColor(253).rgbRed, 0x00);
    EXPECT_EQ(img.GetPaletteColor(253).rgbBlue, 0xF0);
    mainContours.Heap_Clear(3);

    chainFixture(mainContours, 1);
    CImage colour(50, 25, 24);
    colour.Set(0);
    Draw_Segmentation_Res(colour, 1, 0);
    EXPECT_EQ(colour.GetPtrXY(6, 10)[1], 0xFF); // buffer 1 in green
    EXPECT_EQ(colour.GetPtrXY(6, 10)[2], 0x00);
    mainContours.Heap_Clear(1);
    // The fixture left the count at 2 in the global store. It returns to 0 so that later tests do
    // not walk chain records whose spots are gone.
    mainContours.nChains[1] = 0;
}

TEST(CContoursDebugDrawTest, SelectedContours24AndVlines) {
    auto c = makeStore();
    c->Heap_Clear(0);
    const int outer = addRawSpot(*c, 0, 1, 1, codes("RRDDLLUU"));
    c->pSpots[0][outer].Area = 4;
    c->pSpots[0][outer].Kind = 5;
    const int hole = addRawSpot(*c, 0, 6, 1, codes("RRDDLLUU"));
    // The negative area marks a hole, and holes are painted in the second colour b, outer contours
    // in a. The RGBQUAD members start with blue, so a{1, 2, 3} shows as byte 0 = 1 and byte 2 = 3
    // in the picture.
    c->pSpots[0][hole].Area = -4;
    c->pSpots[0][hole].Kind = 5;
    const int other = addRawSpot(*c, 0, 1, 6, codes("RRDD"));
    c->pSpots[0][other].Flags = SF_HLINE;
    CImage img(12, 10, 24);
    img.Set(0);
    const RGBQUAD a{1, 2, 3, 0}, b{7, 8, 9, 0};
    c->Draw_Selected_Contours_24(0, 5, 0, img, a, b);
    EXPECT_EQ(img.GetPtrXY(3, 3)[0], 1);
    EXPECT_EQ(img.GetPtrXY(3, 3)[2], 3);
    EXPECT_EQ(img.GetPtrXY(8, 1)[0], 7);
    EXPECT_EQ(img.GetPtrXY(2, 6)[0], 0);
    // Kind -1 leaves the kind open and lets the flag choose. That reaches the third spot, whose
    // path RRDD from (1, 6) ends at (3, 8).
    c->Draw_Selected_Contours_24(0, -1, SF_HLINE, img, a, b);
    EXPECT_EQ(img.GetPtrXY(3, 8)[0], 7);
    CImage grey(12, 10, 8);
    grey.Set(0);
    c->Draw_Selected_Contours_24(0, 5, 0, grey, a, b);
    // All 12 * 10 = 120 pixels stay 0, because this painting needs a 24-bit image.
    EXPECT_EQ(countValue(grey, 0), 120);

    c->nVLines[1] = 2;
    c->vLines[1][0] = VLINE_INFO{kVLineVertical, -1, 0, 2, 0, 2, 0, 2, 9, 0};
    c->vLines[1][1] = VLINE_INFO{kVLineVertical, 0, 0, 5, 0, 5, 0, 5, 9, 0};
    c->nVLines[3] = 1;
    c->vLines[3][0] = VLINE_INFO{kVLineHorizontal, -1, 0, 0, 4, 0, 4, 11, 4, 0};
    grey.Set(0);
    // With 0 only the line whose second member is -1 appears, 10 pixels in column 2. With 1 the
    // line in column 5 joins it, and as the image is not cleared in between the total becomes 20.
    // The line held in buffer 3 would add pixels along row 4, so both totals also show that it is
    // left out.
    c->Draw_Vlines(grey, 0, 77);
    EXPECT_EQ(countValue(grey, 77), 10);
    EXPECT_EQ(*grey.GetPtrXY(2, 5), 77);
    c->Draw_Vlines(grey, 1, 77);
    EXPECT_EQ(*grey.GetPtrXY(5, 5), 77);
    EXPECT_EQ(countValue(grey, 77), 20);
}

TEST(CContoursDebugDrawTest, Printouts) {
    auto c = makeStore();
    chainFixture(*c, 1);
    // The expected text still begins with chain 0, so the printout does not start at firstChain.
    // It also lists the merged chain, Stat 2, which the drawing skips.
    c->firstChain[1] = 1;
    {
        TraceCapture trace;
        c->Print_All_Chains(1);
        EXPECT_EQ(trace.text(), "bufN=1  Chain:  0 - Sel:1  Stat:1  - [   6,   5,  34,  15]  GradAv:  12.50  "
                                "LTRB:[   5,  15,   5,  15]  avTopY:   6.000  avBotY:  14.000\n"
                                "bufN=1  Chain:  1 - Sel:1  Stat:2  - [  40,   5,  45,  15]  GradAv:  12.50  "
                                "LTRB:[   5,  15,   5,  15]  avTopY:   6.000  avBotY:  14.000\n");
    }
    c->Heap_Clear(2);
    // Four codes give five points, as the start is printed too. Code 3 is the diagonal step right
    // and down, from (5, 7) to (6, 8), and the saddle code does not move, so (6, 7) appears twice.
    std::vector<BYTE> path = codes("R3U");
    path.push_back(kCodeSaddle1);
    const int k = addRawSpot(*c, 2, 4, 7, path);
    {
        TraceCapture trace;
        c->Print_Spot_Coords(2, k);
        EXPECT_EQ(trace.text(), "Spot Num: 0\n"
                                "   0) x:   4, y:   7\n"
                                "   1) x:   5, y:   7\n"
                                "   2) x:   6, y:   8\n"
                                "   3) x:   6, y:   7\n"
                                "   4) x:   6, y:   7\n\n");
    }
    // Spot 0 is the only one in buffer 2, so index 1 is the first beyond the end. Bad spot or
    // buffer indices must print nothing at all.
    TraceCapture none;
    c->Print_Spot_Coords(2, 1);
    c->Print_Spot_Coords(2, -1);
    c->Print_Spot_Coords(7, 0);
    c->Print_All_Chains(-2);
    EXPECT_EQ(none.text(), "");
}

TEST(CContoursDebugDrawTest, CloseContoursGreyRendering) {
    auto c = makeStore();
    c->Heap_Clear(0);
    // A long closed contour, bright source: many contour pixels meet under each cell.
    std::string square =
        std::string(40, 'R') + std::string(40, 'D') + std::string(40, 'L') + std::string(40, 'U');
    const int k = addRawSpot(*c, 0, 10, 10, codes(square));
    c->pSpots[0][k].Flags = SF_TRACED | SF_CLOSED;
    c->pSpots[0][k].Level = 1;
    // Level matches the first contour and just the flags are missing, so a grey pixel at (72, 72)
    // could come from nowhere but this spot: the big square ends at 50, 22 pixels away on both
    // axes.
    const int untraced = addRawSpot(*c, 0, 70, 70, codes("RRDDLLUU"));
    c->pSpots[0][untraced].Level = 1;
    CImage src(80, 80, 8);
    src.Set(255);
    CImage out;
    c->Draw_CloseContours_OnTimg_New(0, src, out);
    ASSERT_EQ(out.GetBitCount(), 8);
    ASSERT_EQ(out.GetWidth(), 80);
    ASSERT_EQ(out.GetHeight(), 80);
    // Near the contour: a weighted mean of 255 less margins of at most 2 x 14; far from it nothing.
    for (auto [x, y] : {std::pair{10, 10}, std::pair{30, 12}, std::pair{30, 18}, std::pair{50, 45}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        // The largest margin gives 255 - 28 = 227, the lowest value allowed here. A result of 255
        // would mean that no margin was taken off.
        EXPECT_GT(*out.GetPtrXY(x, y), 226);
        EXPECT_LT(*out.GetPtrXY(x, y), 255);
    }
    EXPECT_EQ(*out.GetPtrXY(30, 30), 0); // more than 10 pixels from the contour
    EXPECT_EQ(*out.GetPtrXY(72, 72), 0); // the untraced spot adds nothing
    EXPECT_EQ(*out.GetPtrXY(0, 79), 0);

    CImage colour(20, 20, 24);
    // The output still holds the 80 x 80 picture. A 24-bit source must replace it with an empty
    // 8-bit one of the source's size, 20 * 20 = 400 zero pixels.
    c->Draw_CloseContours_OnTimg_New(0, colour, out);
    EXPECT_EQ(out.GetBitCount(), 8);
    EXPECT_EQ(countValue(out, 0), 400);
}
