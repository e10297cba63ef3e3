// The Win32 rectangle functions (right and bottom one past the rectangle) and the CRect operators on them.
#include "CRect.h"

#include <gtest/gtest.h>

namespace {

// Compares the four edges directly, so a check on IntersectRect or UnionRect does not rest on
// EqualRect, which is itself under test.
bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Gives a failed check readable text: RECT{5, 5, 10, 10} becomes "(5,5,10,10)".
std::string show(const RECT& r) {
    std::string text("(");
    text.append(std::to_string(r.left)).append(",").append(std::to_string(r.top)).append(",");
    text.append(std::to_string(r.right)).append(",").append(std::to_string(r.bottom)).append(")");
    return text;
}

// One call on two rectangles: wantOk is the return value and want the rectangle written. Rows that
// expect FALSE want all zeros, so the destination must be cleared as well as the failure reported.
struct PairCase {
    const char* name;
    RECT a;
    RECT b;
    BOOL wantOk;
    RECT want;
};

} // namespace

// Right and bottom are exclusive, so a right edge of 10 ends at column 9. A second rectangle
// starting at 10 shares nothing with it, while one starting at 9 shares column 9 and gives {9, 0,
// 10, 10}.
TEST(RectTest, IntersectRectOfDisjointTouchingOverlappingAndNested) {
    const PairCase cases[] = {
        {"disjoint", {0, 0, 10, 10}, {20, 20, 30, 30}, FALSE, {0, 0, 0, 0}},
        {"touching at the right edge", {0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}},
        {"touching at the bottom edge", {0, 0, 10, 10}, {0, 10, 10, 20}, FALSE, {0, 0, 0, 0}},
        {"one column in common", {0, 0, 10, 10}, {9, 0, 20, 10}, TRUE, {9, 0, 10, 10}},
        {"overlapping corner", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}},
        {"nested", {0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}},
        {"identical", {-5, -5, 5, 5}, {-5, -5, 5, 5}, TRUE, {-5, -5, 5, 5}},
        {"empty input", {3, 3, 3, 8}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The 99s match no expected result, so a function that returns without writing its
        // destination fails the comparison, also in the FALSE rows.
        RECT dst{99, 99, 99, 99};
        EXPECT_EQ(IntersectRect(&dst, &c.a, &c.b), c.wantOk);
        EXPECT_TRUE(same(dst, c.want)) << show(dst);
        // Both orders, and the result written over an input.
        RECT inPlace = c.b;
        // The destination is also the second input here, so the function must not overwrite an
        // edge it still has to read.
        EXPECT_EQ(IntersectRect(&inPlace, &c.a, &inPlace), c.wantOk);
        EXPECT_TRUE(same(inPlace, c.want)) << show(inPlace);
    }
    RECT dst{1, 1, 2, 2};
    // A null source fails the call and must still empty the destination, which starts as the
    // non-empty {1, 1, 2, 2}.
    EXPECT_FALSE(IntersectRect(&dst, nullptr, &cases[0].a));
    EXPECT_TRUE(IsRectEmpty(&dst));
}

// An empty input adds no corners to the union: {0, 0, 0, 0} with {5, 5, 10, 10} stays {5, 5, 10,
// 10} and does not stretch to the origin. Empty means no width or height, or edges the wrong way
// round.
TEST(RectTest, UnionRectIgnoresEmptyInputs) {
    const PairCase cases[] = {
        {"disjoint", {0, 0, 10, 10}, {20, 5, 30, 30}, TRUE, {0, 0, 30, 30}},
        {"nested", {0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {0, 0, 10, 10}},
        {"empty at the origin", {0, 0, 0, 0}, {5, 5, 10, 10}, TRUE, {5, 5, 10, 10}},
        {"inverted counts as empty", {5, 5, 10, 10}, {40, 40, 30, 30}, TRUE, {5, 5, 10, 10}},
        {"zero width counts as empty", {5, 5, 10, 10}, {50, 0, 50, 100}, TRUE, {5, 5, 10, 10}},
        {"both empty", {1, 1, 1, 1}, {7, 7, 2, 2}, FALSE, {0, 0, 0, 0}},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        RECT dst{99, 99, 99, 99};
        EXPECT_EQ(UnionRect(&dst, &c.a, &c.b), c.wantOk);
        EXPECT_TRUE(same(dst, c.want)) << show(dst);
        EXPECT_EQ(UnionRect(&dst, &c.b, &c.a), c.wantOk);
        EXPECT_TRUE(same(dst, c.want)) << show(dst);
    }
}

TEST(RectTest, PtInRectHoldsLeftAndTopButNotRightAndBottom) {
    const RECT r{0, 0, 10, 10};
    const struct {
        POINT p;
        BOOL in;
    } cases[] = {{{0, 0}, TRUE},   {{9, 9}, TRUE},   {{9, 0}, TRUE},   {{10, 5}, FALSE},
                 {{5, 10}, FALSE}, {{-1, 5}, FALSE}, {{5, -1}, FALSE}, {{10, 10}, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(PtInRect(&r, c.p), c.in);
    }
    // Left and top would admit (5, 5), but right and bottom exclude it, so an empty rectangle does
    // not hold even its own corner.
    const RECT empty{5, 5, 5, 5};
    EXPECT_FALSE(PtInRect(&empty, POINT{5, 5}));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

// The result has to be one rectangle, so a cut is made only where the second spans the first fully
// in one direction. {-5, -1, 4, 11} spans rows 0 to 10 and moves the left edge from 0 to 4; a hole
// would leave a frame, so nothing is cut.
TEST(RectTest, SubtractRectCutsOnlyAFullSide) {
    const PairCase cases[] = {
        {"full height from the left", {0, 0, 10, 10}, {-5, -1, 4, 11}, TRUE, {4, 0, 10, 10}},
        {"full width from the bottom", {0, 0, 10, 10}, {0, 6, 10, 20}, TRUE, {0, 0, 10, 6}},
        {"a hole leaves it whole", {0, 0, 10, 10}, {3, 3, 6, 6}, TRUE, {0, 0, 10, 10}},
        {"disjoint leaves it whole", {0, 0, 10, 10}, {20, 20, 30, 30}, TRUE, {0, 0, 10, 10}},
        {"covered entirely", {0, 0, 10, 10}, {-1, -1, 11, 11}, FALSE, {0, 0, 0, 0}},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        RECT dst{99, 99, 99, 99};
        EXPECT_EQ(SubtractRect(&dst, &c.a, &c.b), c.wantOk);
        EXPECT_TRUE(same(dst, c.want)) << show(dst);
    }
}

TEST(RectTest, SmallFunctionsAndNullArguments) {
    RECT r;
    ASSERT_TRUE(SetRect(&r, 1, 2, 3, 4));
    // The steps build on each other. Inflating moves every edge outwards, so {1, 2, 3, 4} by (2,
    // 1) gives {-1, 1, 5, 5}; the offset (1, -1) then gives {0, 0, 6, 4}.
    EXPECT_TRUE(InflateRect(&r, 2, 1));
    EXPECT_TRUE(same(r, RECT{-1, 1, 5, 5}));
    EXPECT_TRUE(OffsetRect(&r, 1, -1));
    EXPECT_TRUE(same(r, RECT{0, 0, 6, 4}));
    RECT copy;
    EXPECT_TRUE(CopyRect(&copy, &r));
    EXPECT_TRUE(EqualRect(&copy, &r));
    EXPECT_TRUE(SetRectEmpty(&copy));
    EXPECT_TRUE(IsRectEmpty(&copy));
    // Two empty rectangles at different places are not equal.
    const RECT e1{1, 1, 1, 1}, e2{2, 2, 2, 2};
    EXPECT_FALSE(EqualRect(&e1, &e2));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(CopyRect(nullptr, &r));
    // Here r is {0, 0, 6, 4} and not empty, so FALSE can only come from the null destination.
    EXPECT_FALSE(UnionRect(nullptr, &r, &r));
}

TEST(RectTest, CRectOperatorsUseTheRectangleFunctions) {
    const CRect a(0, 0, 10, 10), b(5, 5, 20, 20), far(30, 30, 40, 40);
    EXPECT_EQ(a & b, CRect(5, 5, 10, 10));
    EXPECT_EQ(a | b, CRect(0, 0, 20, 20));
    // IsRectNull asks for all four edges to be zero, which is stricter than IsRectEmpty.
    EXPECT_TRUE((a & far).IsRectNull());
    EXPECT_EQ(a | CRect(), a);
    CRect c = a;
    c &= b;
    EXPECT_EQ(c, CRect(5, 5, 10, 10));
    c |= far;
    EXPECT_EQ(c, CRect(5, 5, 40, 40));
    EXPECT_NE(c, a);

    EXPECT_EQ(b.Width(), 15);
    EXPECT_EQ(b.Height(), 15);
    // The middle is (5 + 20) / 2 = 12.5, cut to 12 in both directions.
    EXPECT_EQ(b.CenterPoint(), CPoint(12, 12));
    EXPECT_TRUE(a.PtInRect(CPoint(0, 9)));
    EXPECT_FALSE(a.PtInRect(CPoint(10, 9)));

    // Left exceeds right and top exceeds bottom, so this counts as empty until NormalizeRect swaps
    // each pair.
    CRect d(10, 20, 0, 5);
    EXPECT_TRUE(d.IsRectEmpty());
    d.NormalizeRect();
    EXPECT_EQ(d, CRect(0, 5, 10, 20));
    // Deflating moves all edges inwards: 0 + 1, 5 + 2, 10 - 1 and 20 - 2.
    d.DeflateRect(1, 2);
    EXPECT_EQ(d, CRect(1, 7, 9, 18));
    d.OffsetRect(CPoint(-1, -7));
    EXPECT_EQ(d.TopLeft(), CPoint(0, 0));
    EXPECT_EQ(CRect(CPoint(2, 3), CSize(4, 5)), CRect(2, 3, 6, 8));
}
