// Growth, removal and copying of the growable record array.
#include "CVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CVector<int> numbered(int n) {
    CVector<int> v;
    for (int i = 0; i < n; ++i)
        v.Add(i);
    return v;
}

// The range runs from GetData() over count elements, so an empty vector gives two equal pointers
// and an empty result, which lets cases that remove everything compare against {}.
std::vector<int> contents(const CVector<int>& v) {
    return std::vector<int>(v.GetData(), v.GetData() + v.count);
}

} // namespace

TEST(CVectorTest, AddAppendsOneElementAtATime) {
    CVector<int> v;
    EXPECT_EQ(v.count, 0);
    v.Add(17);
    ASSERT_EQ(v.count, 1);
    EXPECT_EQ(v[0], 17);
    for (int i = 0; i < 200; ++i)
        v.Add(i);
    EXPECT_EQ(v.GetSize(), 201);
    EXPECT_EQ(v[200], 199);
}

TEST(CVectorTest, AddingOwnElementSurvivesReallocation) {
    CVector<double> v;
    v.Add(1.5);
    // v[0] refers into the storage that Add may have to replace while growing. The value must be
    // taken before the old block is given up, or a later element would differ from 1.5.
    for (int i = 0; i < 64; ++i)
        v.Add(v[0]);
    for (int i = 0; i < v.count; ++i)
        ASSERT_EQ(v[i], 1.5);
}

TEST(CVectorTest, RemoveAtClipsTheRangeToTheVector) {
    struct Case {
        const char* name;
        int index, n;
        std::vector<int> expect;
    };
    // The range is index to index + n, cut to the ten elements: start -2 with count 5 covers -2 to
    // 2, so only 0, 1 and 2 go. With index 4 and count 0x7fffffff the plain int sum would
    // overflow, and the very negative start ends exactly at 0, so nothing is removed.
    const Case cases[] = {
        {"negative start", -2, 5, {3, 4, 5, 6, 7, 8, 9}},
        {"past the end", 8, 5, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"start beyond end", 12, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"zero count", 3, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"negative count", 3, -4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"middle", 2, 3, {0, 1, 5, 6, 7, 8, 9}},
        {"all", 0, 10, {}},
        {"huge count", 4, 0x7fffffff, {0, 1, 2, 3}},
        {"very negative start", -0x7fffffff, 0x7fffffff, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVector<int> v = numbered(10);
        v.RemoveAt(c.index, c.n);
        EXPECT_EQ(contents(v), c.expect);
    }
}

TEST(CVectorTest, CopiesAreIndependentAndRemoveAllEmpties) {
    CVector<int> a = numbered(5);
    CVector<int> b(a);
    b[0] = 99;
    EXPECT_EQ(a[0], 0);
    CVector<int> c;
    // The element 7 must vanish in the assignment, showing that it replaces the contents instead
    // of appending to them.
    c.Add(7);
    c = a;
    EXPECT_EQ(contents(c), contents(a));
    c.Add(5);
    EXPECT_EQ(a.count, 5);

    a.RemoveAll();
    EXPECT_EQ(a.count, 0);
    a.Add(3);
    EXPECT_EQ(contents(a), std::vector<int>{3});
}

TEST(CVectorTest, SetSizeKeepsTheLeadingElementsAndZeroesNewOnes) {
    CVector<int> v = numbered(3);
    v.SetSize(5);
    EXPECT_EQ(contents(v), (std::vector<int>{0, 1, 2, 0, 0}));
    v.SetSize(2);
    EXPECT_EQ(contents(v), (std::vector<int>{0, 1}));
    // A negative size acts as zero, and the vector must still accept elements afterwards.
    v.SetSize(-4);
    EXPECT_EQ(v.count, 0);
    v.Add(9);
    EXPECT_EQ(contents(v), std::vector<int>{9});
}
