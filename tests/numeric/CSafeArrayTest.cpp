// Sizing, element lifetime, copying and allocation failure of the fixed-size array.
#include "CSafeArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every construction and destruction in order; can be told to fail its k-th construction the
// way the framework's allocator does.
struct Tracked {
    static std::vector<int> log; // +id on construction, -id on destruction
    static int nextId;
    static int failAt; // construction number that throws; 0 for none
    int id;
    Tracked() {
        if (failAt && nextId + 1 == failAt)
            AfxThrowMemoryException();
        id = ++nextId;
        log.push_back(id);
    }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked& o) {
        value = o.value;
        return *this;
    }
    ~Tracked() { log.push_back(-id); }
    int value = 0;

    static void reset() {
        log.clear();
        nextId = 0;
        failAt = 0;
    }
};
std::vector<int> Tracked::log;
int Tracked::nextId = 0;
int Tracked::failAt = 0;

struct TraceCapture {
    std::vector<std::string> lines;
    QuindleTraceSink old;
    void* oldContext = nullptr;
    TraceCapture() {
        old = SetTraceSink(
            [](const char* text, void* ctx) { static_cast<TraceCapture*>(ctx)->lines.emplace_back(text); },
            this);
    }
    ~TraceCapture() { SetTraceSink(old, oldContext); }
};

} // namespace

TEST(CSafeArrayTest, InitZeroOwnsOneElementAndSetWritesNothing) {
    CSafeArray<int> a;
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
    a.init(0);
    ASSERT_NE(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
    a.data[0] = 7;
    a.Set(1);
    EXPECT_EQ(a.data[0], 7);

    CSafeArray<int> b(4);
    EXPECT_EQ(b.count, 4);
    b.Set(-3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b.data[i], -3);
}

TEST(CSafeArrayTest, ClassElementsAreBuiltAscendingAndRebuiltByEveryInit) {
    Tracked::reset();
    {
        CSafeArray<Tracked> a(3);
        EXPECT_EQ(Tracked::log, (std::vector<int>{1, 2, 3}));
        a.data[1].value = 42;
        a.init(3); // same size: contents are discarded all the same
        EXPECT_EQ(a.count, 3);
        EXPECT_EQ(a.data[1].value, 0);
        ASSERT_EQ(Tracked::log.size(), 9u);
        for (int i = 3; i < 6; ++i)
            EXPECT_LT(Tracked::log[i], 0);
        EXPECT_EQ((std::vector<int>(Tracked::log.begin() + 6, Tracked::log.end())),
                  (std::vector<int>{4, 5, 6}));
    }
    EXPECT_EQ(Tracked::log.size(), 12u); // the destructor destroyed the last three
}

TEST(CSafeArrayTest, AssignmentCopiesElementsAndKeepsDestinationCount) {
    CSafeArray<int> src(3), dst(3);
    for (int i = 0; i < 3; ++i) {
        src.data[i] = i + 10;
        dst.data[i] = 0;
    }
    int* dstStorage = dst.data;
    dst = src;
    EXPECT_EQ(dst.data, dstStorage);
    EXPECT_EQ(dst.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dst.data[i], i + 10);

    // A larger destination keeps its count and its elements past the source's.
    CSafeArray<int> big(5);
    big.Set(9);
    big = src;
    EXPECT_EQ(big.count, 5);
    EXPECT_EQ(big.data[2], 12);
    EXPECT_EQ(big.data[3], 9);
}

TEST(CSafeArrayTest, CopyWritesAtOffsetAndNothingForZeroCount) {
    CSafeArray<short> a(6);
    a.Set(0);
    const short src[] = {5, 6, 7};
    a.Copy(src, 0, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.data[i], 0);
    a.Copy(src, 3, 3);
    const short expect[] = {0, 0, 0, 5, 6, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.data[i], expect[i]);
}

TEST(CSafeArrayTest, ArraysOfArraysCopyDeepAndAssignInnerElements) {
    CSafeArray<CSafeArray<int>> src(2);
    src.data[0].init(2);
    src.data[0].data[0] = 1;
    src.data[0].data[1] = 2;
    src.data[1].init(0);

    CSafeArray<CSafeArray<int>> copy(src);
    ASSERT_EQ(copy.count, 2);
    ASSERT_EQ(copy.data[0].count, 2);
    EXPECT_NE(copy.data[0].data, src.data[0].data);
    EXPECT_EQ(copy.data[0].data[1], 2);
    EXPECT_EQ(copy.data[1].count, 0);
    EXPECT_NE(copy.data[1].data, nullptr);
    copy.data[0].data[0] = 100;
    EXPECT_EQ(src.data[0].data[0], 1);

    // Assignment goes element by element into the inner arrays the destination already owns.
    int* inner = copy.data[0].data;
    copy = src;
    EXPECT_EQ(copy.data[0].data, inner);
    EXPECT_EQ(copy.data[0].data[0], 1);

    // Copying an array never initialised still gives storage of its own.
    CSafeArray<double> never;
    CSafeArray<double> fromNever(never);
    EXPECT_EQ(fromNever.count, 0);
    EXPECT_NE(fromNever.data, nullptr);
}

TEST(CSafeArrayTest, FailedAllocationTracesMessageLeavesArrayEmptyAndThrows) {
    TraceCapture trace;
    Tracked::reset();
    CSafeArray<Tracked> a(2);
    Tracked::log.clear();
    Tracked::failAt = Tracked::nextId + 3; // the third element of the next init fails
    EXPECT_THROW(a.init(5), CSafeArrayErrorT);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
    // The old two were destroyed, the two new ones built before the failure destroyed again.
    EXPECT_EQ(Tracked::log.size(), 6u);
    ASSERT_EQ(trace.lines.size(), 1u);
    EXPECT_EQ(trace.lines[0], "CSafeArray::init: allocation failed. Error Out of memory.\n");

    Tracked::failAt = 0;
    a.init(1); // the array is usable again
    EXPECT_EQ(a.count, 1);
    Tracked::reset();
}

TEST(CSafeArrayTest, OversizedRequestFailsLikeTheFrameworkAllocator) {
    struct Huge {
        char bytes[1ull << 40];
    };
    TraceCapture trace;
    CSafeArray<Huge> a;
    EXPECT_THROW(a.init(1 << 30), CSafeArrayErrorT); // 2^70 bytes
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
    ASSERT_EQ(trace.lines.size(), 1u);
    EXPECT_NE(trace.lines[0].find("allocation failed. Error Out of memory."), std::string::npos);
}
