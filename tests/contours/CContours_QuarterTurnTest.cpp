// Quarter-turn rotation of a buffer: point turns of every coordinate type, spots, table lines, chains,
// stored lines, delimiter candidates, tag areas and barcode records, and four turns back to the start.
#include "CContours.h"

#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using spot_fixtures::addRawSpot;
using spot_fixtures::codes;
using spot_fixtures::makeStore;
using spot_fixtures::pathOf;

namespace {

// A spot at (0, 0) with box (0, 0)-(9, 4), centre (4.5, 2.0) and path left, left, up in buffer buf.
int addBoxSpot(CContours& c, int buf) {
    // Box, centre, end point and path are set independently and do not describe one real outline,
    // so each field's turn is checked by itself.
    const int k = addRawSpot(c, buf, 0, 0, codes("LLU"));
    SPOT_INFO& s = c.pSpots[buf][k];
    s.Left = 0, s.Top = 0, s.Right = 9, s.Bottom = 4;
    s.CenterX = 4.5f, s.CenterY = 2.0f;
    s.EndX = 3, s.EndY = 1;
    return k;
}

} // namespace

TEST(CContoursQuarterTurnTest, PointTurnsOfEveryType) {
    struct Case {
        int t, x, y, wantX, wantY;
    };
    const Case cases[] = {{1, 0, 0, 49, 0},    {2, 0, 0, 99, 49},   {3, 0, 0, 0, 99},   {1, 9, 4, 45, 9},
                          {3, 10, 20, 20, 89}, {0, 10, 20, 10, 20}, {4, 10, 20, 10, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t << " (" << c.x << "," << c.y << ")");
        INT16 sx = static_cast<INT16>(c.x), sy = static_cast<INT16>(c.y);
        // The size is that of the image before the turn, here W = 100 and H = 50. One turn maps
        // (x, y) to (H - 1 - y, x), two to (W - 1 - x, H - 1 - y), three to (y, W - 1 - x). So (9,
        // 4) becomes (45, 9) after one. Counts 0 and 4 leave the point as it is.
        CContours::RotatePt90ClockWise(c.t, sx, sy, 100, 50);
        EXPECT_EQ(sx, c.wantX);
        EXPECT_EQ(sy, c.wantY);
        INT32 ix = c.x, iy = c.y;
        CContours::RotatePt90ClockWise(c.t, ix, iy, 100, 50);
        EXPECT_EQ(ix, c.wantX);
        EXPECT_EQ(iy, c.wantY);
        UINT16 ux = static_cast<UINT16>(c.x), uy = static_cast<UINT16>(c.y);
        CContours::RotatePt90ClockWise(c.t, ux, uy, 100, 50);
        EXPECT_EQ(ux, c.wantX);
        EXPECT_EQ(uy, c.wantY);
        BYTE bx = static_cast<BYTE>(c.x), by = static_cast<BYTE>(c.y);
        CContours::RotatePt90ClockWise(c.t, bx, by, 100, 50);
        EXPECT_EQ(bx, c.wantX);
        EXPECT_EQ(by, c.wantY);
        float fx = static_cast<float>(c.x), fy = static_cast<float>(c.y);
        CContours::RotatePt90ClockWise(c.t, fx, fy, 100, 50);
        EXPECT_FLOAT_EQ(fx, static_cast<float>(c.wantX));
        EXPECT_FLOAT_EQ(fy, static_cast<float>(c.wantY));
    }
    // The integer forms wrap in 16 bits; the 32-bit form sign-extends: y 40000 in a 1-high image.
    INT32 x = 0, y = 40000;
    // 1 - 1 - 40000 = -40000 does not fit 16 bits and comes out as 25536, although the variable
    // has 32. The byte case below keeps the low 8 bits in the same way: 299 becomes 43.
    CContours::RotatePt90ClockWise(1, x, y, 1, 1);
    EXPECT_EQ(x, static_cast<INT16>(-40000));
    UINT16 ux = 0, uy = 5;
    CContours::RotatePt90ClockWise(1, ux, uy, 10, 3);
    EXPECT_EQ(ux, 65533); // 3 - 1 - 5 in 16 bits
    BYTE bx = 0, by = 0;
    CContours::RotatePt90ClockWise(3, bx, by, 300, 10);
    EXPECT_EQ(by, static_cast<BYTE>(299));
}

TEST(CContoursQuarterTurnTest, SpotTurnedOnceClockwise) {
    auto c = makeStore();
    const int k = addBoxSpot(*c, 0);
    SPOT_INFO& s = c->pSpots[0][k];
    // The counters of each group differ from one another, so a value moved to the wrong direction
    // shows up.
    s.nUp = 5, s.nDown = 4, s.nRight = 3, s.nLeft = 2;
    s.nHorz = 7, s.nVert = 8, s.nDiagDown = 1, s.nDiagUp = 6;
    s.Flags = SF_CLOSED | SF_TURNS; // three turns so far
    s.DirAngles[0] = 300, s.DirAngles[1] = 270, s.DirAngles[2] = 90;
    c->Rotate_Spots90ClockWise(0, 1, 100, 50);
    EXPECT_EQ(s.StartX, 49);
    EXPECT_EQ(s.StartY, 0);
    EXPECT_EQ(s.OrgX, 49);
    EXPECT_EQ(s.EndX, 48);
    EXPECT_EQ(s.EndY, 3);
    // The turned corners are (49, 0) and (45, 9). The spot's box is put back in order, so the old
    // bottom edge gives Left and the old top edge gives Right.
    EXPECT_EQ(s.Left, 45);
    EXPECT_EQ(s.Top, 0);
    EXPECT_EQ(s.Right, 49);
    EXPECT_EQ(s.Bottom, 9);
    EXPECT_FLOAT_EQ(s.CenterX, 47.0f);
    EXPECT_FLOAT_EQ(s.CenterY, 4.5f);
    // Left becomes up and up becomes right. The step counters move with the codes: the 2 left
    // steps are now up steps and the 5 up steps right steps. Horizontal and vertical counts change
    // places, as do the two diagonals.
    EXPECT_EQ(pathOf(s), codes("UUR"));
    EXPECT_EQ(s.nUp, 2);
    EXPECT_EQ(s.nRight, 5);
    EXPECT_EQ(s.nDown, 3);
    EXPECT_EQ(s.nLeft, 4);
    EXPECT_EQ(s.nHorz, 8);
    EXPECT_EQ(s.nVert, 7);
    EXPECT_EQ(s.nDiagDown, 6);
    EXPECT_EQ(s.nDiagUp, 1);
    EXPECT_EQ(s.Flags, SF_CLOSED); // 3 + 1 turns = 0 modulo 4, other bits kept
    // Angles grow by 90 and wrap only above 360: 300 becomes 30, but 270 becomes 360 and not 0.
    // The unset 0 in the last slot turns to 90 like any other.
    EXPECT_FLOAT_EQ(s.DirAngles[0], 30.0f);
    EXPECT_FLOAT_EQ(s.DirAngles[1], 360.0f);
    EXPECT_FLOAT_EQ(s.DirAngles[2], 180.0f);
    EXPECT_FLOAT_EQ(s.DirAngles[3], 90.0f);
}

TEST(CContoursQuarterTurnTest, CodeTableForEveryTurn) {
    struct Case {
        int turns;
        const char* want;
    };
    // L R U D 7 9 1 3, then the saddle codes and a foreign byte.
    const Case cases[] = {
        {1, "UDRL9371"}, {2, "RLDU3197"}, {3, "DULR1739"}, {5, "UDRL9371"}, {6, "RLDU3197"}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.turns);
        auto c = makeStore();
        std::vector<BYTE> path = codes("LRUD7913");
        path.push_back(kCodeSaddle1);
        path.push_back(kCodeSaddle2);
        path.push_back(7);
        const int k = addRawSpot(*c, 1, 5, 5, path);
        // Counts above 4 are reduced, so 5 turns act as 1 and 6 as 2. The digits stand for
        // diagonals as on a numeric keypad: one turn takes 7, up-left, to 9, up-right. The last
        // three bytes are no directions and must pass through unchanged.
        c->Rotate_Spots90ClockWise(1, tc.turns, 20, 20);
        std::vector<BYTE> want = codes(tc.want);
        want.push_back(kCodeSaddle1);
        want.push_back(kCodeSaddle2);
        want.push_back(7);
        EXPECT_EQ(pathOf(c->pSpots[1][k]), want);
        EXPECT_EQ((c->pSpots[1][k].Flags & SF_TURNS) >> 12, static_cast<UINT32>(tc.turns % 4));
    }
}

TEST(CContoursQuarterTurnTest, NoTurnCountsAndBadInputChangeNothing) {
    // Multiples of 4 are no turn at all, and -1 is refused rather than taken as three turns.
    for (int turns : {0, 4, -1, 8}) {
        SCOPED_TRACE(turns);
        auto c = makeStore();
        const int k = addBoxSpot(*c, 0);
        TABLE_LINE line{};
        line.X1 = 3;
        c->tableLines[0].Add(line);
        const SPOT_INFO before = c->pSpots[0][k];
        c->Rotate_Spots90ClockWise(0, turns, 100, 50);
        EXPECT_EQ(std::memcmp(&before, &c->pSpots[0][k], sizeof before), 0);
        EXPECT_EQ(pathOf(c->pSpots[0][k]), codes("LLU"));
        EXPECT_EQ(c->tableLines[0][0].X1, 3);
    }
    auto c = makeStore();
    for (int buf : {-1, 4, 1000})
        c->Rotate_Spots90ClockWise(buf, 1, 100, 50);
    // An empty buffer turns nothing, not even its table lines.
    c->Heap_Clear(2);
    TABLE_LINE line{};
    line.X1 = 3, line.Y1 = 4;
    c->tableLines[2].Add(line);
    c->Rotate_Spots90ClockWise(2, 1, 100, 50);
    EXPECT_EQ(c->tableLines[2][0].X1, 3);
    EXPECT_EQ(c->tableLines[2][0].Y1, 4);
}

TEST(CContoursQuarterTurnTest, TableLineTurned) {
    auto c = makeStore();
    addBoxSpot(*c, 0);
    TABLE_LINE line{};
    line.Kind = kLineDir0;
    line.Orient = 16;
    line.X1 = 10, line.Y1 = 20, line.X2 = 30, line.Y2 = 20;
    line.SideFlags = 0x50 | 0x1 | 0x4; // left and top, with foreign high bits
    const float wx = 10.0f, wy = 20.0f;
    // The slots Work[1] and Work[2] carry the bits of two floats, x and then y. They are copied
    // bytewise because an assignment would convert the number instead.
    std::memcpy(&line.Work[1], &wx, 4);
    std::memcpy(&line.Work[2], &wy, 4);
    line.ShapeSteps = 2;
    line.Shape[0][0] = 1, line.Shape[0][1] = 0;
    line.Shape[1][0] = 0, line.Shape[1][1] = 1;
    line.Shape[2][0] = 5, line.Shape[2][1] = 5;
    c->tableLines[0].Add(line);
    TABLE_LINE other = line;
    other.Kind = kLineDir180;
    other.Slope = 0.5f, other.Intercept = 7.0f;
    c->tableLines[0].Add(other);

    c->Rotate_Spots90ClockWise(0, 1, 100, 50);
    const TABLE_LINE& l = c->tableLines[0][0];
    EXPECT_EQ(l.X1, 29);
    EXPECT_EQ(l.Y1, 10);
    EXPECT_EQ(l.X2, 29);
    EXPECT_EQ(l.Y2, 30);
    EXPECT_EQ(l.Kind, kLineDir0);
    EXPECT_EQ(l.Orient, 16);
    // The turned line is vertical, with both ends at x = 29. The expected slope treats the x
    // difference of 0 as 1: (30 - 10) / 1 = 20, and the intercept follows as 10 - 20 * 29 = -570.
    // Kind and Orient stay as they were.
    EXPECT_FLOAT_EQ(l.Slope, 20.0f);
    EXPECT_FLOAT_EQ(l.Intercept, -570.0f);
    float x, y;
    std::memcpy(&x, &l.Work[1], 4);
    std::memcpy(&y, &l.Work[2], 4);
    EXPECT_FLOAT_EQ(x, 29.0f);
    EXPECT_FLOAT_EQ(y, 10.0f);
    EXPECT_EQ(l.SideFlags, 0x50 | 0x4 | 0x2); // left -> top, top -> right
    // Steps turned as differences: right becomes down, down becomes left; past ShapeSteps untouched.
    EXPECT_EQ(l.Shape[0][0], 0);
    // A step is a difference and takes no image size: (dx, dy) becomes (-dy, dx), so (1, 0) gives
    // (0, 1) and (0, 1) gives (-1, 0).
    EXPECT_EQ(l.Shape[0][1], 1);
    EXPECT_EQ(l.Shape[1][0], -1);
    EXPECT_EQ(l.Shape[1][1], 0);
    EXPECT_EQ(l.Shape[2][0], 5);
    // Other kinds keep slope and intercept.
    EXPECT_FLOAT_EQ(c->tableLines[0][1].Slope, 0.5f);
    EXPECT_FLOAT_EQ(c->tableLines[0][1].Intercept, 7.0f);

    // A half turn exchanges left with right and top with bottom.
    c->tableLines[0][1].SideFlags = 0x1 | 0x8;
    // The first turn left an image 50 wide and 100 high, so the sizes are exchanged here.
    c->Rotate_Spots90ClockWise(0, 2, 50, 100);
    EXPECT_EQ(c->tableLines[0][1].SideFlags, 0x2 | 0x4);
}

TEST(CContoursQuarterTurnTest, StoredLinesChainsAndCandidates) {
    auto c = makeStore();
    addBoxSpot(*c, 1);
    c->nVLines[1] = 2;
    VLINE_INFO& v = c->vLines[1][0];
    v = VLINE_INFO{kVLineVertical, -1, 0, 10, 0, 10, 5, 10, 50, 0};
    VLINE_INFO& box = c->vLines[1][1];
    box = VLINE_INFO{kVLineBox, 3, 0, 0, 0, 20, 20, 40, 40, 0};
    CHAIN_INFO& ch = c->pChains[1][0];
    std::memset(&ch, 0, sizeof ch);
    ch.Left = 10, ch.Top = 20, ch.Right = 40, ch.Bottom = 30;
    ch.AvHeight = 9, ch.AvWidth = 6;
    c->nChains[1] = 1;
    c->firstChain[1] = 0;
    c->delimiters[1].Add(CAND_SPOT_INFO{-1, 10, 20, 12, 24, 11, 22, -1, 0});

    c->Rotate_Spots90ClockWise(1, 1, 100, 60);
    // The line ran from (10, 5) to (10, 50). With H = 60 its ends turn to (54, 10) and (9, 10),
    // and they are exchanged so that the smaller x comes first. The vertical line becomes a
    // horizontal one, while a box keeps its kind.
    EXPECT_EQ(v.X0, 9);
    EXPECT_EQ(v.Y0, 10);
    EXPECT_EQ(v.X1, 54);
    EXPECT_EQ(v.Y1, 10);
    EXPECT_EQ(v.Kind, kVLineHorizontal);
    EXPECT_EQ(box.Kind, kVLineBox);
    EXPECT_EQ(box.X0, 19); // (40, 40) -> (19, 40) comes first after the exchange
    EXPECT_EQ(box.Y0, 40);
    EXPECT_EQ(ch.Left, 29);
    EXPECT_EQ(ch.Right, 39);
    EXPECT_EQ(ch.Top, 10);
    EXPECT_EQ(ch.Bottom, 40);
    EXPECT_EQ(ch.AvHeight, 6);
    EXPECT_EQ(ch.AvWidth, 9);
    const CAND_SPOT_INFO& d = c->delimiters[1][0];
    // Left comes from the old top, 59 - 20 = 39, and right from the old bottom, 59 - 24 = 35, so
    // left is now the larger. The chain above is put in order instead.
    EXPECT_EQ(d.left, 39); // the box is not put back in order
    EXPECT_EQ(d.top, 10);
    EXPECT_EQ(d.right, 35);
    EXPECT_EQ(d.bottom, 12);
    EXPECT_EQ(d.cx, 37);
    EXPECT_EQ(d.cy, 11);
}

TEST(CContoursQuarterTurnTest, BarcodeAndTagAreasTurnWithBufferZeroOnly) {
    for (int buf : {0, 2}) {
        SCOPED_TRACE(buf);
        auto c = makeStore();
        // The buffer needs a spot, because an empty one is not turned and the checks for buffer 2
        // would then prove nothing.
        addBoxSpot(*c, buf);
        // y1, y2, x1, x2
        c->barLineEnds[0] = 5, c->barLineEnds[1] = 6, c->barLineEnds[2] = 10, c->barLineEnds[3] = 90;
        c->tagAoiRects.Add(RECT{10, 20, 30, 40});
        SLine bar{};
        bar.x1 = 10, bar.y1 = 5, bar.x2 = 90, bar.y2 = 6;
        c->barLines.Add(bar);
        c->Rotate_Spots90ClockWise(buf, 1, 100, 50);
        // The four line ends turn with either buffer, unlike the two lists checked below. The
        // point (10, 5) becomes (44, 10) and (90, 6) becomes (43, 90); the indices 2, 0, 3, 1 are
        // x1, y1, x2, y2.
        EXPECT_FLOAT_EQ(c->barLineEnds[2], 44.0f);
        EXPECT_FLOAT_EQ(c->barLineEnds[0], 10.0f);
        EXPECT_FLOAT_EQ(c->barLineEnds[3], 43.0f);
        EXPECT_FLOAT_EQ(c->barLineEnds[1], 90.0f);
        const RECT& r = c->tagAoiRects[0];
        const SLine& l = c->barLines[0];
        if (buf == 0) {
            EXPECT_EQ(r.left, 29);
            EXPECT_EQ(r.top, 10);
            EXPECT_EQ(r.right, 9);
            EXPECT_EQ(r.bottom, 30);
            EXPECT_FLOAT_EQ(l.x1, 44.0f);
            EXPECT_FLOAT_EQ(l.y1, 10.0f);
            EXPECT_FLOAT_EQ(l.x2, 43.0f);
            EXPECT_FLOAT_EQ(l.y2, 90.0f);
        } else {
            EXPECT_EQ(r.left, 10);
            EXPECT_EQ(r.bottom, 40);
            EXPECT_FLOAT_EQ(l.x1, 10.0f);
        }
    }
}

TEST(CContoursQuarterTurnTest, FeaturePointsByIndexAndByPointer) {
    auto c = makeStore();
    const int k = addBoxSpot(*c, 0);
    SPOT_INFO& s = c->pSpots[0][k];
    PATH_MINMAX* mm = c->MinMaxPoints(0);
    mm[3].X = 2, mm[3].Y = 3;
    mm[4].X = 4, mm[4].Y = 1;
    s.FirstCorner.index = 3;
    s.nCorners = 2;
    c->cornerByPointer = 0, c->cornerByIndex = 1;
    c->Rotate_Spots90ClockWise(0, 1, 100, 50);
    EXPECT_FLOAT_EQ(mm[3].X, 46.0f);
    EXPECT_FLOAT_EQ(mm[3].Y, 2.0f);
    EXPECT_FLOAT_EQ(mm[4].X, 48.0f);

    // By pointer: the head record of each group of five is turned, the others kept.
    CORNER_POINT* cp = c->CornerPoints(0);
    for (int i = 0; i < 10; ++i)
        cp[i] = CORNER_POINT{static_cast<float>(i), 1.0f, 0, 0, 0, 0};
    s.FirstCorner.pointer = cp;
    // Seven records fill one group of five and start a second, so the heads are 0 and 5. The half
    // turn takes x = 5 to 50 - 1 - 5 = 44, while records 1 and 6 keep their x.
    s.nCorners = 7;
    c->cornerByPointer = 1;
    c->Rotate_Spots90ClockWise(0, 2, 50, 100);
    EXPECT_FLOAT_EQ(cp[0].x, 49.0f);
    EXPECT_FLOAT_EQ(cp[0].y, 98.0f);
    EXPECT_FLOAT_EQ(cp[1].x, 1.0f);
    EXPECT_FLOAT_EQ(cp[5].x, 44.0f);
    EXPECT_FLOAT_EQ(cp[6].x, 6.0f);
    // A pointer outside the buffer's corner array is not followed.
    CORNER_POINT outside{1, 1, 0, 0, 0, 0};
    s.FirstCorner.pointer = &outside;
    s.nCorners = 1;
    c->Rotate_Spots90ClockWise(0, 1, 50, 100);
    EXPECT_FLOAT_EQ(outside.x, 1.0f);
}

TEST(CContoursQuarterTurnTest, FourTurnsBringEverythingBack) {
    auto c = makeStore();
    const int a = addBoxSpot(*c, 0);
    const int b = addRawSpot(*c, 0, 30, 12, codes("RRDD3LLUU7"));
    c->pSpots[0][b].Left = 28, c->pSpots[0][b].Top = 11, c->pSpots[0][b].Right = 33,
    c->pSpots[0][b].Bottom = 15;
    // Halves and quarters are exact in binary, so the repeated subtractions bring back the same
    // bits and the bytewise comparison below can hold.
    c->pSpots[0][b].CenterX = 30.5f, c->pSpots[0][b].CenterY = 13.25f;
    c->pSpots[0][b].nUp = 1, c->pSpots[0][b].nLeft = 2, c->pSpots[0][b].nRight = 3;
    // Angles lie in (0, 360]: an unset 0 would come back as 360.
    for (int i = 0; i < 64; ++i)
        c->pSpots[0][a].DirAngles[i] = c->pSpots[0][b].DirAngles[i] = static_cast<float>(5 * i + 1);
    // The upper end of the range must survive too: 360 goes to 90, 180, 270 and back to 360.
    c->pSpots[0][b].DirAngles[5] = 360.0f;
    c->nVLines[0] = 1;
    c->vLines[0][0] = VLINE_INFO{kVLineVertical, 0, 0, 12, 0, 12, 3, 12, 40, 0};
    CHAIN_INFO& ch = c->pChains[0][0];
    std::memset(&ch, 0, sizeof ch);
    ch.Left = 3, ch.Top = 4, ch.Right = 60, ch.Bottom = 20;
    ch.LineTop = 6, ch.LineBottom = 18, ch.avTopY = 7, ch.avBotY = 17;
    c->nChains[0] = 1;
    const SPOT_INFO sa = c->pSpots[0][a], sb = c->pSpots[0][b];
    const std::vector<BYTE> pa = pathOf(sa), pb = pathOf(sb);
    const VLINE_INFO v = c->vLines[0][0];
    const CHAIN_INFO chainBefore = ch;

    int w = 100, h = 50;
    for (int i = 0; i < 4; ++i) {
        c->Rotate_Spots90ClockWise(0, 1, w, h);
        // Each quarter turn exchanges width and height, and the next call needs the size of the
        // image as it then is.
        std::swap(w, h);
    }
    EXPECT_EQ(std::memcmp(&sa, &c->pSpots[0][a], sizeof sa), 0);
    EXPECT_EQ(std::memcmp(&sb, &c->pSpots[0][b], sizeof sb), 0);
    EXPECT_EQ(pathOf(c->pSpots[0][a]), pa);
    EXPECT_EQ(pathOf(c->pSpots[0][b]), pb);
    EXPECT_EQ(std::memcmp(&v, &c->vLines[0][0], sizeof v), 0);
    EXPECT_EQ(ch.Left, chainBefore.Left);
    EXPECT_EQ(ch.Bottom, chainBefore.Bottom);
    // Two half turns give the chain's line heights back as well.
    c->Rotate_Spots90ClockWise(0, 2, 100, 50);
    // Both lines are mirrored and change places: LineTop comes from the old LineBottom 18, giving
    // 31, and avBotY from the old avTopY 7, giving 42. Starting from 18 and 7 also shows that the
    // four quarter turns left these heights at their first values.
    EXPECT_EQ(ch.LineTop, 50 - 1 - 18);
    EXPECT_EQ(ch.avBotY, 50 - 1 - 7);
    c->Rotate_Spots90ClockWise(0, 2, 100, 50);
    EXPECT_EQ(std::memcmp(&chainBefore, &ch, sizeof ch), 0);
}
