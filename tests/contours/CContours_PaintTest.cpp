// Contour painters: which spots each paints, with which value, which pixels of the path, the clipping of
// paths that leave the image, feature points, recognised characters and the spot listing.
#include "CContours.h"

#include "CImage.h"
#include "contours/TraceCapture.h"
#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace spot_fixtures;

namespace {

BYTE px(CImage& img, int x, int y) {
    return *img.GetPtrXY(x, y);
}

// Scans the whole image rather than the expected path, so a stray pixel changes the count as well.
// A pixel painted twice counts once: a ring of n steps gives n, an open path that paints its end
// gives n + 1.
int countValue(CImage& img, BYTE v) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            n += px(img, x, y) == v;
    return n;
}

struct PaintFixture {
    std::unique_ptr<CContours> store = makeStore();
    CImage img{40, 30, 8};
    SPOT_INFO& spot(int i) { return store->pSpots[0][i]; }
    int add(int x, int y, const std::string& path, UINT32 flags, INT32 area = 0) {
        const int s = addRawSpot(*store, 0, x, y, codes(path));
        spot(s).Flags = flags;
        spot(s).Area = area;
        return s;
    }
};

} // namespace

TEST(CContoursPaintTest, SelectedContoursByFlagOrKind) {
    PaintFixture f;
    const int outer = f.add(2, 2, "RRRDDDLLLUUU", SF_CLOSED | SF_OUTER); // 12 pixels
    const int inner = f.add(20, 2, "RRDDLLUU", SF_CLOSED | SF_INNER);    // 8 pixels
    const int open = f.add(2, 20, "RRRRR", 0);                           // 6 pixels
    f.spot(open).Kind = 7;
    // Kind -1 leaves the selection to the flag mask. Outer spots get the first value and the
    // others the second; the open spot has no flags and stays unpainted.
    f.store->Draw_Selected_Contours(0, -1, SF_CLOSED, f.img, 200, 100);
    EXPECT_EQ(countValue(f.img, 200), 12);
    EXPECT_EQ(countValue(f.img, 100), 8);
    EXPECT_EQ(px(f.img, 2, 2), 200);
    EXPECT_EQ(px(f.img, 21, 3), 0); // inside the inner ring
    EXPECT_EQ(px(f.img, 2, 20), 0);

    // By kind: the open spot, its last pixel included.
    f.img.Set(0);
    f.store->Draw_Selected_Contours(0, 7, 0, f.img, 200, 100);
    EXPECT_EQ(countValue(f.img, 100), 6);
    EXPECT_EQ(px(f.img, 7, 20), 100);
    (void)outer, (void)inner;
}

TEST(CContoursPaintTest, SelectedContoursFollowStartLinks) {
    PaintFixture f;
    const int a = f.add(2, 2, "RRRR", SF_OUTER);
    const int b = f.add(2, 10, "RRRR", 0);
    const int c = f.add(2, 20, "RRRR", 0);
    f.spot(a).Kind = 5;
    f.spot(a).Level = 3;
    f.spot(a).StartLink = static_cast<INT16>(b);
    f.spot(b).StartLink = static_cast<INT16>(a); // a loop back: painted once
    f.spot(c).StartLink = static_cast<INT16>(b);
    // Only a has kind 5; b is reached through StartLink alone. Each spot is painted by its own
    // flags, so a gets the outer value 200 and b gets 100. No spot links to c, and its own link to
    // b does not bring it in.
    f.store->Draw_Selected_Contours(0, 5, 0, f.img, 200, 100);
    EXPECT_EQ(countValue(f.img, 200), 5);
    EXPECT_EQ(countValue(f.img, 100), 5);
    EXPECT_EQ(px(f.img, 2, 20), 0);

    // A link outside the buffer ends the walk.
    f.img.Set(0);
    f.spot(a).StartLink = 3999;
    f.store->Draw_Selected_Contours(0, 5, 0, f.img, 200, 100);
    EXPECT_EQ(countValue(f.img, 200), 5);
    EXPECT_EQ(countValue(f.img, 100), 0);
}

TEST(CContoursPaintTest, PathsLeavingTheImageAreClipped) {
    PaintFixture f;
    // Starts inside and runs 60 pixels to the right and 50 down, far outside the 40 x 30 image.
    f.add(30, 20, std::string(60, 'R') + std::string(50, 'D'), SF_CLOSED | SF_OUTER, 5);
    // Starts outside: skipped by the selection painter, clipped by the others.
    f.add(-5, 5, std::string(20, 'R'), SF_CLOSED | SF_OUTER, 5);
    f.store->Draw_Selected_Contours(0, -1, SF_CLOSED, f.img, 200, 100);
    // Columns 30 to 39 hold 10 pixels of the first path; its downward part runs at column 90.
    EXPECT_EQ(countValue(f.img, 200), 10);
    f.img.Set(0);
    f.store->Draw_All_Contours(0, f.img, 100, 200);
    // Without its end pixel the second path visits columns -5 to 14, of which 0 to 14 are in the
    // image: 15 pixels. Painting must go on after leading points outside instead of giving up at
    // the first one.
    EXPECT_EQ(countValue(f.img, 200), 10 + 15);
    f.store->Draw_All_Contours_IntegralChains(0, f.img, 0);
    f.store->Draw_Chain(0, 0, f.img, 9);
    f.store->Draw_HV_vects_OnImage(0, f.img);
}

TEST(CContoursPaintTest, WrongDepthOrBufferIsLeftAlone) {
    PaintFixture f;
    f.add(2, 2, "RRRDDDLLLUUU", SF_CLOSED | SF_OUTER);
    CImage colour(40, 30, 24);
    // Draw_All_Contours is left out of this group because it does paint 24-bit images. The mask
    // selects the spot, so the depth alone keeps the image empty.
    f.store->Draw_Selected_Contours(0, -1, SF_CLOSED, colour, 200, 100);
    f.store->Draw_All_Contours_IntegralChains(0, colour, 1);
    f.store->Draw_Chain(0, 0, colour, 1);
    f.store->Draw_Corners(0, -1, SF_CLOSED, colour, 1, 2, 3);
    f.store->Draw_HV_vects_OnImage(0, colour);
    for (DWORD i = 0; i < colour.GetSize(); ++i)
        ASSERT_EQ(colour.GetBits()[i], 0) << i;
    f.store->Draw_Selected_Contours(4, -1, SF_CLOSED, f.img, 200, 100);
    f.store->Draw_All_Contours(-1, f.img, 1, 2);
    f.store->Print_All_Contours(9);
    CImage empty;
    f.store->Draw_All_Contours(0, empty, 1, 2);
    EXPECT_EQ(countValue(f.img, 0), 40 * 30);
}

TEST(CContoursPaintTest, AllContoursByAreaSign) {
    PaintFixture f;
    f.add(2, 2, "RRRDDDLLLUUU", SF_CLOSED, 9);
    f.add(20, 2, "RRDDLLUU", SF_CLOSED, -4);
    f.add(2, 20, "RRRRR", 0, 0);
    // The sign of Area picks the value, not the flags: negative gives the first value, zero or
    // positive the second. So 9 and 0 paint 200 and -4 paints 100. The open spot counts 5 of its 6
    // pixels; a ring loses none because its end pixel is also its start.
    f.store->Draw_All_Contours(0, f.img, 100, 200);
    // The pixel after the last code is left out: the open spot's end pixel stays empty.
    EXPECT_EQ(countValue(f.img, 200), 12 + 5);
    EXPECT_EQ(countValue(f.img, 100), 8);
    EXPECT_EQ(px(f.img, 7, 20), 0);

    // On a 24-bit image one byte per pixel, at byte column 3 x.
    CImage colour(40, 30, 24);
    f.store->Draw_All_Contours(0, colour, 100, 200);
    EXPECT_EQ(colour.GetPtrXY(3, 20)[0], 200);
    EXPECT_EQ(colour.GetPtrXY(3, 20)[1], 0);
}

TEST(CContoursPaintTest, IntegralChainsOrSmallValues) {
    PaintFixture f;
    const int outer = f.add(2, 2, "RRR", SF_CLOSED | SF_OUTER);
    const int other = f.add(2, 10, "RRR", SF_CLOSED | SF_INNER);
    const int skipped = f.add(2, 20, "RRR", SF_CLOSED | SF_OUTER);
    f.spot(outer).Pass = 3;
    f.spot(other).Pass = 3;
    f.spot(skipped).Pass = 2;
    *f.img.GetPtrXY(2, 2) = 4;  // below 16: or-ed
    *f.img.GetPtrXY(3, 2) = 40; // replaced
    // The number 3 does two jobs: it selects the spots whose Pass equals it, and it is the value
    // painted. At (2, 2) the old value stays in the result, 4 | 3 = 7, while the 40 at (3, 2) is
    // lost.
    f.store->Draw_All_Contours_IntegralChains(0, f.img, 3);
    EXPECT_EQ(px(f.img, 2, 2), 7);
    EXPECT_EQ(px(f.img, 3, 2), 3);
    EXPECT_EQ(px(f.img, 5, 2), 3);
    EXPECT_EQ(px(f.img, 2, 10), 11); // not outer: 3 | 8
    EXPECT_EQ(px(f.img, 2, 20), 0);
}

TEST(CContoursPaintTest, ChainOfSpotsAndTheUnclosedTrace) {
    PaintFixture f;
    const int a = f.add(2, 2, "RRDDLLUU", SF_CLOSED);
    const int b = f.add(10, 2, "RRDD", 0);
    f.spot(a).NextInChain = static_cast<INT16>(b);
    f.spot(b).NextInChain = static_cast<INT16>(a); // a loop ends at the first spot again
    TraceCapture trace;
    f.store->Draw_Chain(0, a, f.img, 50);
    // The ring gives 8 pixels and the open path 5, its end included. The trace names index 1, the
    // open spot b; a single line means that the loop brought no second visit.
    EXPECT_EQ(countValue(f.img, 50), 8 + 5);
    EXPECT_EQ(trace.text(), "Bad Spot = 1\n");
}

TEST(CContoursPaintTest, DirectionMapOfMinimisedPaths) {
    PaintFixture f;
    const int s = f.add(5, 5, "RRRRRDDDDDLLLLLUUUUU", SF_CLOSED);
    f.store->Draw_HV_vects_OnImage(0, f.img);
    // The painter minimises the path itself and sets the flag, so PathLen and pPath must be read
    // after the call: the 20 codes added above need not be the ones painted.
    EXPECT_TRUE(f.spot(s).Flags & SF_MINIMISED);
    int codesSeen = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const BYTE v = px(f.img, x, y);
            if (!v)
                continue;
            EXPECT_TRUE(v >= 129 && v <= 138 && v != 133 && v != 134) << int(v);
            ++codesSeen;
        }
    // One pixel for each path step means that no two steps share a pixel. A step is written where
    // it begins, so closing the ring does not overwrite the code at the start point.
    EXPECT_EQ(codesSeen, static_cast<int>(f.spot(s).PathLen));
    // The first step starts at the start point.
    EXPECT_EQ(px(f.img, 5, 5), f.spot(s).pPath[0]);
}

TEST(CContoursPaintTest, CornerPointsInBothLayouts) {
    PaintFixture f;
    const int closed = f.add(2, 2, "RRDDLLUU", SF_CLOSED | SF_OUTER);
    const int open = f.add(2, 20, "RRRR", SF_POINTSEL); // an open spot the mask selects
    // Min/max layout (the default): records by index.
    PATH_MINMAX* mm = f.store->MinMaxPoints(0);
    mm[0] = PATH_MINMAX{};
    mm[0].X = 10.4f, mm[0].Y = 12.6f, mm[0].Flags = 1; // a minimum
    mm[1] = PATH_MINMAX{};
    mm[1].X = 11, mm[1].Y = 12, mm[1].Flags = 0; // a maximum
    mm[2] = PATH_MINMAX{};
    mm[2].X = 30, mm[2].Y = 25, mm[2].Flags = 1;
    f.spot(closed).FirstCorner.index = 0;
    f.spot(closed).nCorners = 2;
    f.spot(open).FirstCorner.index = 2;
    f.spot(open).nCorners = 1;
    // The three values are for inner, outer and open spots, here 60 for the closed outer one and
    // 70 for the open one. A maximum gets its value plus one, hence 61. Coordinates are rounded:
    // (10.4, 12.6) becomes (10, 13).
    f.store->Draw_Corners(0, -1, 0xFFFF, f.img, 50, 60, 70);
    EXPECT_EQ(px(f.img, 10, 13), 60);
    EXPECT_EQ(px(f.img, 11, 12), 61);
    EXPECT_EQ(px(f.img, 30, 25), 70);

    // Records beyond the corner array are not read.
    f.img.Set(0);
    // Two records from the last index on would reach one past the array. The spot is expected to
    // paint nothing at all, not just to drop the second record.
    f.spot(closed).FirstCorner.index = f.store->cornerCap[0] - 1;
    f.store->Draw_Corners(0, -1, SF_CLOSED, f.img, 50, 60, 70);
    EXPECT_EQ(countValue(f.img, 0), 40 * 30);

    // Corner layout: records by pointer; every record after the first is one higher.
    f.store->cornerByPointer = 1;
    CORNER_POINT* cp = f.store->CornerPoints(0);
    cp[0] = {5, 6, 0, 0, 0, 0};
    cp[1] = {7, 8, 0, 0, 0, 1};
    cp[2] = {9, 8, 0, 0, 0, 2};
    f.spot(closed).FirstCorner.pointer = cp;
    f.spot(closed).nCorners = 3;
    // SF_OUTER stays set as well, yet 50 is expected below, so the inner flag takes precedence.
    f.spot(closed).Flags |= SF_INNER;
    f.store->Draw_Corners(0, -1, SF_CLOSED, f.img, 50, 60, 70);
    EXPECT_EQ(px(f.img, 5, 6), 50);
    EXPECT_EQ(px(f.img, 7, 8), 51);
    EXPECT_EQ(px(f.img, 9, 8), 51);

    // A pointer that does not lie in the buffer's corner array is not followed.
    f.img.Set(0);
    // The zero-filled records describe (0, 0), which lies inside the image, so following the
    // pointer would leave a visible 50 there.
    CORNER_POINT elsewhere[3] = {};
    f.spot(closed).FirstCorner.pointer = elsewhere;
    f.store->Draw_Corners(0, -1, SF_CLOSED, f.img, 50, 60, 70);
    EXPECT_EQ(countValue(f.img, 0), 40 * 30);
}

TEST(CContoursPaintTest, RecognisedCharactersInTheirBoxes) {
    PaintFixture f;
    const int shown = f.add(10, 10, "RRRR", SF_TRACED | SF_CLOSED);
    const int weak = f.add(40, 10, "RRRR", SF_TRACED | SF_CLOSED);
    const int untraced = f.add(70, 10, "RRRR", SF_CLOSED);
    for (int s : {shown, weak, untraced}) {
        f.spot(s).Left = f.spot(s).StartX, f.spot(s).Right = f.spot(s).StartX + 12;
        f.spot(s).Top = 10, f.spot(s).Bottom = 26;
        f.spot(s).OcrChar = L'E';
        f.spot(s).OcrScore = 0.5f;
    }
    f.spot(weak).OcrScore = 0.25f;
    CImage out(5, 5, 24);
    // The painter replaces the 5 x 5 colour image by an 8-bit one of the size passed in, with its
    // own palette. The second box stays blank because of its score, the third for want of
    // SF_TRACED.
    f.store->Draw_OcrResults(0, 100, 40, out);
    ASSERT_EQ(out.GetBitCount(), 8);
    ASSERT_EQ(out.GetWidth(), 100);
    ASSERT_EQ(out.GetHeight(), 40);
    EXPECT_EQ(out.GetPaletteColor(1).rgbRed, 255);
    EXPECT_EQ(out.GetPaletteColor(2).rgbGreen, 255);
    EXPECT_EQ(out.GetPaletteColor(3).rgbBlue, 255);
    auto inkIn = [&](int x0, int x1) {
        int ink = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = x0; x <= x1; ++x)
                ink += px(out, x, y) != 255;
        return ink;
    };
    EXPECT_GT(inkIn(0, 30), 20);
    EXPECT_EQ(inkIn(31, 99), 0);
}

TEST(CContoursPaintTest, SpotListing) {
    PaintFixture f;
    const int s = f.add(2, 3, "RRDDLLUU", SF_CLOSED, 9);
    SPOT_INFO& r = f.spot(s);
    r.Left = 2, r.Right = 4, r.Top = 3, r.Bottom = 5, r.CenterX = 3, r.CenterY = 4;
    TraceCapture trace;
    f.store->Print_All_Contours(0);
    EXPECT_EQ(trace.text(), "   0: A=    9 y=   4.0 x=  3.0:(   2/   2) P=    8 : MinY/MaxY(   3/   5)\n");
}
