// The per-buffer line store: records from line and box spots, from coordinates and from table lines,
// the duplicate and gradient rules, and the capacity of 512 records.
#include "CContours.h"

#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

using namespace spot_fixtures;

namespace {

// Builds a spot with only the box, flags and gradient set. The value initialisation leaves all
// other fields zero, so a case depends on nothing but its arguments. Coordinates are narrowed to
// UINT16, so a negative one would wrap to a large value.
SPOT_INFO lineSpot(int l, int t, int r, int b, UINT32 flags, float grad) {
    SPOT_INFO s{};
    s.Left = static_cast<UINT16>(l);
    s.Top = static_cast<UINT16>(t);
    s.Right = static_cast<UINT16>(r);
    s.Bottom = static_cast<UINT16>(b);
    s.Flags = flags;
    s.GradAv = grad;
    return s;
}

// Builds a table line for Add_HV_line. End points are signed 16-bit, but the spot index and point
// count are unsigned, so neither can carry -1 as a marker.
TABLE_LINE tableLine(int spot, UINT16 kind, int x1, int y1, int x2, int y2, int pathPoints) {
    TABLE_LINE t{};
    t.Spot = static_cast<UINT16>(spot);
    t.Kind = kind;
    t.X1 = static_cast<INT16>(x1);
    t.Y1 = static_cast<INT16>(y1);
    t.X2 = static_cast<INT16>(x2);
    t.Y2 = static_cast<INT16>(y2);
    t.PathPoints = static_cast<UINT16>(pathPoints);
    return t;
}

} // namespace

TEST(CContoursLineStoreTest, SpotsGiveVerticalLinesAndBoxes) {
    struct Case {
        const char* name;
        UINT32 flags;
        float grad;
        // Serves both as the expected Kind and as the stored/not stored switch, so a stored case
        // needs a nonzero kind.
        int kind; // 0: nothing stored
    };
    // The last two cases bracket the gradient limit, which is inclusive: 29.9 is dropped and 30.0
    // is kept.
    const Case cases[] = {
        {"vertical line", SF_VLINE, 40, kVLineVertical},
        {"box and vertical line: stored as a box", SF_BOX | SF_VLINE, 40, kVLineBox},
        {"horizontal line spot", SF_HLINE, 40, 0},
        {"gradient 29.9", SF_VLINE, 29.9f, 0},
        {"gradient 30.0", SF_VLINE, 30.0f, kVLineVertical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        SPOT_INFO s = lineSpot(10, 20, 15, 200, c.flags, c.grad);
        store->Add_V_line(1, &s, 7);
        // Must be an ASSERT, because record 0 is read next. A failure leaves the whole test, so
        // the remaining cases do not run.
        ASSERT_EQ(store->nVLines[1], c.kind ? 1 : 0);
        if (!c.kind)
            continue;
        const VLINE_INFO& v = store->vLines[1][0];
        EXPECT_EQ(v.Kind, c.kind);
        EXPECT_EQ(v.Spot, 7);
        EXPECT_FLOAT_EQ(v.Grad, c.grad);
        EXPECT_EQ(v.Flag, 0);
        EXPECT_EQ(v.Y0, 20);
        EXPECT_EQ(v.Y1, 200);
        // A box keeps its left and right sides. A vertical line collapses to its centre column,
        // and integer division gives (10 + 15) / 2 = 12 for Xc, X0 and X1 alike.
        if (c.kind == kVLineBox) {
            EXPECT_EQ(v.X0, 10);
            EXPECT_EQ(v.X1, 15);
        } else {
            EXPECT_EQ(v.Xc, 12);
            EXPECT_EQ(v.X0, 12);
            EXPECT_EQ(v.X1, 12);
        }
    }
}

TEST(CContoursLineStoreTest, DuplicatesAndCoordinateLines) {
    auto store = makeStore();
    SPOT_INFO s = lineSpot(10, 20, 15, 200, SF_VLINE, 50);
    store->Add_V_line(0, &s, 3);
    store->Add_V_line(0, &s, 3);
    EXPECT_EQ(store->nVLines[0], 1) << "the same spot is stored once";

    // A line given by coordinates has no source spot, so the record gets Spot -1 and the fixed
    // gradient 150. Its end points stay as passed, while Xc is their truncated mean, (31 + 40) / 2
    // = 35.
    store->Add_V_line(0, 31, 5, 40, 90);
    ASSERT_EQ(store->nVLines[0], 2);
    const VLINE_INFO& v = store->vLines[0][1];
    EXPECT_EQ(v.Kind, kVLineVertical);
    EXPECT_EQ(v.Spot, -1);
    EXPECT_FLOAT_EQ(v.Grad, 150.0f);
    EXPECT_EQ(v.Xc, 35);
    EXPECT_EQ(v.X0, 31);
    EXPECT_EQ(v.Y0, 5);
    EXPECT_EQ(v.X1, 40);
    EXPECT_EQ(v.Y1, 90);
    EXPECT_EQ(v.Flag, 0);

    // Clearing also makes the spot storable again: the duplicate rule does not hold cleared
    // records against a new one.
    store->Clear_V_Lines(0);
    EXPECT_EQ(store->nVLines[0], 0);
    store->Add_V_line(0, &s, 3);
    EXPECT_EQ(store->nVLines[0], 1);
}

TEST(CContoursLineStoreTest, TableLines) {
    struct Case {
        const char* name;
        UINT16 kind;
        int x1, y1, x2, y2;
        int pathPoints, minPoints;
        float grad;
        int stored; // 0 for nothing
    };
    // The direction must agree with the slope, and 45 degrees counts for both: 40 across and 40
    // down is horizontal for kind 1 and vertical for kind 2. A zero-length line also has equal
    // extents, yet it is rejected. 19 path points fail a minimum of 20.
    const Case cases[] = {
        {"kind 1 horizontal", kLineDir0, 10, 50, 200, 54, 300, 20, 40, kVLineHorizontal},
        {"kind 4 horizontal", kLineDir180, 200, 50, 10, 50, 300, 20, 40, kVLineHorizontal},
        {"kind 1 at 45 degrees: horizontal", kLineDir0, 10, 10, 50, 50, 300, 20, 40, kVLineHorizontal},
        {"kind 2 at 45 degrees: vertical", kLineDir90, 10, 10, 50, 50, 300, 20, 40, kVLineVertical},
        {"kind 8 vertical", kLineDir270, 30, 10, 33, 300, 300, 20, 40, kVLineVertical},
        {"kind 1 steeper than 45 degrees", kLineDir0, 10, 10, 20, 50, 300, 20, 40, 0},
        {"kind 2 flatter than 45 degrees", kLineDir90, 10, 10, 50, 20, 300, 20, 40, 0},
        {"kind 1 without length", kLineDir0, 10, 10, 10, 10, 300, 20, 40, 0},
        {"kind 2 without length", kLineDir90, 10, 10, 10, 10, 300, 20, 40, 0},
        {"other kind", 16, 10, 10, 200, 10, 300, 20, 40, 0},
        {"too few path points", kLineDir0, 10, 50, 200, 50, 19, 20, 40, 0},
        {"weak spot", kLineDir0, 10, 50, 200, 50, 300, 20, 29.9f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        addRawSpot(*store, 2, 0, 0, codes("RR"));
        addRawSpot(*store, 2, 0, 0, codes("RR"));
        // The line refers to spot 1 of two, so the expected gradient is found only if the lookup
        // uses the line's Spot index.
        store->pSpots[2][1].GradAv = c.grad;
        TABLE_LINE t = tableLine(1, c.kind, c.x1, c.y1, c.x2, c.y2, c.pathPoints);
        store->Add_HV_line(2, t, c.minPoints);
        ASSERT_EQ(store->nVLines[2], c.stored ? 1 : 0);
        if (!c.stored)
            continue;
        const VLINE_INFO& v = store->vLines[2][0];
        EXPECT_EQ(v.Kind, c.stored);
        EXPECT_EQ(v.Spot, 1);
        EXPECT_FLOAT_EQ(v.Grad, c.grad);
        // End points are not reordered: the kind 4 case runs from 200 to 10 and keeps X0 = 200.
        EXPECT_EQ(v.X0, c.x1);
        EXPECT_EQ(v.Y0, c.y1);
        EXPECT_EQ(v.X1, c.x2);
        EXPECT_EQ(v.Y1, c.y2);
        if (c.stored == kVLineHorizontal)
            EXPECT_EQ(v.Yc, (c.y1 + c.y2) / 2);
        else
            EXPECT_EQ(v.Xc, (c.x1 + c.x2) / 2);
    }
}

TEST(CContoursLineStoreTest, TableLineTwiceAndUnknownSpot) {
    auto store = makeStore();
    addRawSpot(*store, 0, 0, 0, codes("RR"));
    store->pSpots[0][0].GradAv = 60;
    TABLE_LINE t = tableLine(0, kLineDir0, 0, 5, 100, 5, 200);
    store->Add_HV_line(0, t, 10);
    store->Add_HV_line(0, t, 10);
    EXPECT_EQ(store->nVLines[0], 2) << "table lines are not checked for duplicates";
    // A line of a spot the buffer does not hold is not stored (its gradient is unknown).
    TABLE_LINE stray = tableLine(3000, kLineDir0, 0, 5, 100, 5, 200);
    store->Add_HV_line(0, stray, 10);
    EXPECT_EQ(store->nVLines[0], 2);
}

TEST(CContoursLineStoreTest, StoreHoldsAtMost512Records) {
    auto store = makeStore();
    addRawSpot(*store, 3, 0, 0, codes("RR"));
    store->pSpots[3][0].GradAv = 60;
    TABLE_LINE t = tableLine(0, kLineDir90, 5, 0, 5, 100, 200);
    // 300 coordinate lines plus 212 table lines fill the store to exactly 512 through two
    // different append paths.
    for (int i = 0; i < 300; ++i)
        store->Add_V_line(3, i, 0, i, 50);
    for (int i = 0; i < 212; ++i)
        store->Add_HV_line(3, t, 10);
    ASSERT_EQ(store->nVLines[3], CContours::kMaxVLines);
    // Copied by value; a reference would make the later memcmp compare the record with itself.
    const VLINE_INFO last = store->vLines[3][511];

    // The 513th record of each kind of append is dropped, and nothing past the array is written.
    SPOT_INFO s = lineSpot(1, 1, 2, 100, SF_VLINE, 90);
    store->Add_V_line(3, 700, 0, 700, 50);
    store->Add_HV_line(3, t, 10);
    store->Add_V_line(3, &s, 1);
    EXPECT_EQ(store->nVLines[3], CContours::kMaxVLines);
    EXPECT_EQ(std::memcmp(&store->vLines[3][511], &last, sizeof last), 0);
    EXPECT_EQ(store->nTagCands, 0) << "the member after the line stores is untouched";

    // Other buffers are separate, and bad buffer indices are ignored.
    store->Add_V_line(2, 1, 1, 1, 9);
    EXPECT_EQ(store->nVLines[2], 1);
    // These calls have no expectations of their own; the check is that they return normally.
    store->Add_V_line(4, 1, 1, 1, 9);
    store->Add_V_line(-1, &s, 1);
    store->Clear_V_Lines(9);
    store->Add_HV_line(5, t, 0);
}
