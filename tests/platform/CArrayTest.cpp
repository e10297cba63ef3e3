// The framework's growable arrays: indices out of range throw instead of reaching outside the storage, and
// elements passed from the array itself survive its growth.
#include "MfcCollections.h"

#include "MfcExceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

template <class A> std::wstring joined(const A& a) {
    std::wstring s;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        s += a[i].str() + L";";
    return s;
}

CStringArray abc() {
    CStringArray a;
    a.Add(L"a");
    a.Add(L"b");
    a.Add(L"c");
    return a;
}

} // namespace

TEST(CArrayTest, OutOfRangeIndexThrowsInvalidArgument) {
    const struct {
        const char* name;
        std::function<void(CStringArray&)> op;
    } cases[] = {
        {"GetAt negative", [](CStringArray& a) { a.GetAt(-1); }},
        {"GetAt at size", [](CStringArray& a) { a.GetAt(3); }},
        {"operator[] past end", [](CStringArray& a) { a[7] = L"x"; }},
        {"SetAt past end", [](CStringArray& a) { a.SetAt(3, L"x"); }},
        {"ElementAt negative", [](CStringArray& a) { a.ElementAt(-2); }},
        {"SetAtGrow negative", [](CStringArray& a) { a.SetAtGrow(-1, L"x"); }},
        {"InsertAt negative", [](CStringArray& a) { a.InsertAt(-1, L"x"); }},
        {"InsertAt zero count", [](CStringArray& a) { a.InsertAt(1, L"x", 0); }},
        {"RemoveAt past end", [](CStringArray& a) { a.RemoveAt(2, 2); }},
        {"RemoveAt negative", [](CStringArray& a) { a.RemoveAt(-1); }},
        {"RemoveAt negative count", [](CStringArray& a) { a.RemoveAt(0, -1); }},
        {"SetSize negative", [](CStringArray& a) { a.SetSize(-1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStringArray a = abc();
        bool thrown = false;
        try {
            c.op(a);
        } catch (CInvalidArgException* e) {
            thrown = true;
            e->Delete();
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(joined(a), L"a;b;c;");
    }
}

TEST(CArrayTest, GrowingKeepsElementsPassedFromTheArrayItself) {
    CStringArray a = abc();
    a.SetAtGrow(40, a[0]); // the growth moves the storage a[0] lives in
    ASSERT_EQ(a.GetSize(), 41);
    EXPECT_EQ(a[40], L"a");
    EXPECT_TRUE(a[39].IsEmpty());

    CStringArray b = abc();
    b.InsertAt(50, b[2], 2); // past the end: grows to 50 first, then inserts
    ASSERT_EQ(b.GetSize(), 52);
    EXPECT_EQ(b[50], L"c");
    EXPECT_EQ(b[51], L"c");

    CStringArray c = abc();
    EXPECT_EQ(c.Append(c), 3);
    EXPECT_EQ(joined(c), L"a;b;c;a;b;c;");
}

TEST(CArrayTest, EditsInTheMiddle) {
    CStringArray a = abc();
    a.InsertAt(1, L"x", 2);
    EXPECT_EQ(joined(a), L"a;x;x;b;c;");
    a.RemoveAt(1, 2);
    EXPECT_EQ(joined(a), L"a;b;c;");
    a.RemoveAt(0, 3);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetUpperBound(), -1);

    CWordArray w;
    w.SetSize(3);
    EXPECT_EQ(w[2], 0);
    w.SetAt(1, 0xFFFF);
    CWordArray copy;
    copy.Copy(w);
    w[1] = 1;
    EXPECT_EQ(copy[1], 0xFFFF);
    EXPECT_EQ(copy.GetCount(), 3);
}
