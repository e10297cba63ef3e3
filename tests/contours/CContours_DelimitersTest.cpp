// Delimiter candidate lists: the exported accessor, the gap query of the same-line joiners and the
// inspection drawing.
#include "CContours.h"

#include "support/SpotFixtures.h"

#include "CImage.h"

#include <gtest/gtest.h>

using namespace spot_fixtures;

namespace {

// The centre is an integer mean that rounds down for these boxes: 117 and 122 give 119, exactly
// the gap's centre in GapQuery. Spot and chain are -1 because no real spot stands behind the
// candidate.
CAND_SPOT_INFO cand(int kind, int left, int top, int right, int bottom) {
    CAND_SPOT_INFO d{};
    d.spot = -1;
    d.kind = kind;
    d.left = left;
    d.top = top;
    d.right = right;
    d.bottom = bottom;
    d.cx = (left + right) / 2;
    d.cy = (top + bottom) / 2;
    d.chain = -1;
    return d;
}

} // namespace

TEST(CContoursDelimitersTest, AccessorReachesTheGlobalLists) {
    // Addresses are compared, not contents, so an accessor that returned a copy or another store's
    // list would fail.
    for (int b = 0; b < CContours::kBuffers; ++b)
        EXPECT_EQ(&GetDelimiters(b), &mainContours.delimiters[b]);
    // An index outside the buffers gets an empty list, whatever was added to it before.
    CVector<CAND_SPOT_INFO>& none = GetDelimiters(4);
    EXPECT_EQ(none.count, 0);
    none.Add(cand(19, 0, 0, 1, 1));
    EXPECT_EQ(GetDelimiters(-1).count, 0);
}

// Every case puts one candidate into a fresh store, and the position rule depends on its kind. For
// full stops the share of the gap left of the centre counts: cx 121 gives 21 / 40 = 0.525 and
// passes in this narrow gap, cx 128 gives 0.7 and fails. A comma must lie left of the middle, so
// cx 120 fails. Colon, semicolon and minus pass right of it too, and a middle dot must avoid both
// the centre and the gap's edge.
TEST(CContoursDelimitersTest, GapQuery) {
    // The gap: columns 100..139 (Wg 40), rows 50..69 (H 20); centre 119, band 99..139.
    const int gl = 100, gt = 50, gr = 139, gb = 69;
    struct Case {
        const char* name;
        CAND_SPOT_INFO d;
        bool found;
    };
    const Case cases[] = {
        {"full stop in the left half", cand(19, 104, 64, 108, 68), true},
        {"full stop just right of the middle (Wg / H = 2)", cand(19, 118, 64, 124, 68), true},
        {"full stop in the right half", cand(19, 126, 64, 130, 68), false},
        {"full stop beside the band", cand(19, 60, 64, 64, 68), false},
        {"full stop below the gap rows", cand(19, 104, 69, 108, 72), false},
        {"comma in the left half", cand(22, 104, 62, 108, 72), true},
        {"comma at the middle", cand(22, 118, 62, 122, 72), false},
        {"colon", cand(21, 130, 52, 133, 68), true},
        {"semicolon", cand(23, 130, 52, 133, 68), true},
        {"minus", cand(24, 125, 58, 139, 60), true},
        {"double-size spot", cand(28, 90, 40, 100, 80), true},
        {"minus outside the gap", cand(24, 140, 58, 150, 60), false},
        {"middle dot off centre", cand(26, 104, 58, 108, 62), true},
        {"middle dot centred", cand(26, 117, 58, 122, 62), false},
        {"middle dot on the gap's edge", cand(26, 100, 58, 104, 62), false},
        {"apostrophe", cand(25, 104, 50, 108, 60), false},
        {"dot near the top line", cand(20, 104, 50, 108, 56), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        // The query runs before the candidate is added and again on buffer 1, which ties a
        // positive answer to this one entry in buffer 0.
        EXPECT_FALSE(store->LocateDelimiter(0, gl, gt, gr, gb)) << "empty list";
        store->delimiters[0].Add(c.d);
        EXPECT_EQ(store->LocateDelimiter(0, gl, gt, gr, gb), c.found);
        EXPECT_FALSE(store->LocateDelimiter(1, gl, gt, gr, gb)) << "other buffer";
    }
    // A wide gap (Wg / H > 3) takes a full stop only left of the middle.
    auto store = makeStore();
    store->delimiters[2].Add(cand(19, 150, 64, 154, 68)); // r = 52 / 100
    // The gap is 199 - 100 + 1 = 100 wide and 20 high, a ratio of 5, so a centre at 0.52 is
    // already too far right. The next call doubles the height and the same candidate passes.
    EXPECT_FALSE(store->LocateDelimiter(2, 100, 50, 199, 69));
    EXPECT_TRUE(store->LocateDelimiter(2, 100, 50, 199, 89)); // H 40: Wg / H = 2.5
    EXPECT_FALSE(store->LocateDelimiter(7, 100, 50, 199, 89));
}

TEST(CContoursDelimitersTest, LongListIsScannedToTheEnd) {
    auto store = makeStore();
    // Thousands of candidates that do not qualify, then one that does.
    for (int i = 0; i < 5000; ++i)
        store->delimiters[1].Add(cand(i % 2 ? 25 : 20, 104, 50, 108, 56));
    // Both filler kinds lie inside the gap's columns and rows, yet neither counts as a delimiter
    // there, so the scan cannot stop early on them.
    EXPECT_FALSE(store->LocateDelimiter(1, 100, 50, 139, 69));
    store->delimiters[1].Add(cand(24, 110, 58, 120, 60));
    EXPECT_EQ(store->delimiters[1].count, 5001);
    EXPECT_TRUE(store->LocateDelimiter(1, 100, 50, 139, 69));
    // Index 5000 is the one qualifying entry, the last of 5001. With it gone the answer must turn
    // false again, so no earlier result may be kept.
    store->delimiters[1].RemoveAt(5000, 1);
    EXPECT_FALSE(store->LocateDelimiter(1, 100, 50, 139, 69));
}

TEST(CContoursDelimitersTest, DrawingOutlinesDotsCommasAndMinus) {
    auto store = makeStore();
    const int kinds[] = {19, 20, 21, 22, 23, 24, 25, 26, 28};
    // The pitch of 10 leaves room between neighbours: a box 5..7 gets its outline at 4 and 8, and
    // the next outline starts at 14.
    for (int i = 0; i < 9; ++i)
        store->delimiters[0].Add(cand(kinds[i], 5 + 10 * i, 5, 7 + 10 * i, 7));
    store->delimiters[0].Add(cand(19, -3, 95, 2, 120)); // reaches past the image: clipped
    CImage img(100, 100, 8);
    img.Set(255);
    store->Draw_Delimiters(0, img, 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(kinds[i]);
        const bool drawn =
            kinds[i] == 19 || kinds[i] == 21 || kinds[i] == 22 || kinds[i] == 23 || kinds[i] == 24;
        // The outline runs one pixel outside the candidate's box, so the box itself, probed at its
        // middle, stays 255.
        const int l = 4 + 10 * i, r = 8 + 10 * i;
        EXPECT_EQ(*img.GetPtrXY(l, 4) == 9, drawn);
        EXPECT_EQ(*img.GetPtrXY(r, 8) == 9, drawn);
        EXPECT_EQ(*img.GetPtrXY(l + 2, 6), 255) << "outline only";
    }
    // The box -3..2 by 95..120 has its right outline at x = 3. Row 99 is the last of the image, so
    // the visible part of that side must be drawn down to the border.
    EXPECT_EQ(*img.GetPtrXY(3, 99), 9);
}
