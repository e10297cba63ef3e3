// The bucket sort by value, the grid with its spiral scan and the short sorted list: orders, capacities,
// limits of the tables (values, rows, cells) and allocation failures.
#include "CSortBuckets.h"

#include "contours/ContoursAlloc.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using quindle::contours::failAllocationsAfter;

namespace {

// Collects ids until the scan returns -1, so -1 cannot serve as an id. It continues from the
// scan's current position; the caller starts the scan and uses second to pick the one begun by
// StartScanFrom.
std::vector<int> drain1D(CSort1D& s, bool second = false) {
    std::vector<int> ids;
    for (int id; (id = second ? s.GetNextFrom() : s.GetNext()) != -1;)
        ids.push_back(id);
    return ids;
}

std::vector<int> drainXY(CSort2D& s) {
    std::vector<int> ids;
    for (int id; (id = s.GetNextXY()) != -1;)
        ids.push_back(id);
    return ids;
}

// Switches the simulated allocation failure off when the test ends, also when an assertion leaves
// it early, so that later tests can allocate again.
struct AllocGuard {
    ~AllocGuard() { failAllocationsAfter(-1); }
};

} // namespace

TEST(CSort1DTest, ScansBucketsInAscendingOrderAndIdsInInsertionOrder) {
    CSort1D s;
    s.Init1DSort(1000, 2);
    EXPECT_EQ(s.nBuckets, 250);
    // The bucket is value >> 2: 4 and 7 fall into bucket 1, 3 and 0 into bucket 0, 999 into bucket
    // 249. Within a bucket values are not sorted, so id 11 (value 3) comes before id 12 (value 0).
    s.Add1DSort(10, 4);
    s.Add1DSort(11, 3);
    s.Add1DSort(12, 0);
    s.Add1DSort(13, 999);
    s.Add1DSort(14, 7);
    s.StartScan();
    EXPECT_EQ(drain1D(s), (std::vector<int>{11, 12, 10, 14, 13}));
}

TEST(CSort1DTest, SecondScanStartsOneBucketBelowAndRunsIndependently) {
    CSort1D s;
    s.Init1DSort(100, 2);
    s.Add1DSort(1, 0);  // bucket 0
    s.Add1DSort(2, 5);  // bucket 1
    s.Add1DSort(3, 8);  // bucket 2
    s.Add1DSort(4, 13); // bucket 3
    s.StartScan();
    EXPECT_EQ(s.GetNext(), 1);
    // 8 >> 2 is bucket 2 and the scan begins one lower, at bucket 1, so id 2 with value 5 is
    // returned as well.
    s.StartScanFrom(8);
    EXPECT_EQ(drain1D(s, true), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(s.GetNext(), 2); // the main scan went on where it was
    s.StartScanFrom(0);        // clamped to bucket 0
    EXPECT_EQ(s.GetNextFrom(), 1);
    // Nothing was added above bucket 3, so a start at the upper end finds no id.
    s.StartScanFrom(100000); // clamped to the last bucket
    EXPECT_EQ(s.GetNextFrom(), -1);
}

TEST(CSort1DTest, ValuesBeyondTheCountsTableAndFullBucketsAreRefused) {
    TraceCapture trace;
    CSort1D s;
    // 1,000,000 >> 2 would need 250,000 buckets: the 2,048-entry counts table bounds the sort.
    s.Init1DSort(1000000, 2);
    EXPECT_EQ(s.nBuckets, CSort1D::kMaxBuckets);
    EXPECT_TRUE(trace.contains("Init1DSort"));
    // 8191 >> 2 = 2047 is the highest index of the table; 8192 would give 2048, one past it.
    s.Add1DSort(1, 2048 * 4 - 1); // the last bucket
    s.Add1DSort(2, 2048 * 4);     // beyond it
    s.Add1DSort(3, -1);
    // All 300 ids go to bucket 20 >> 2 = 5, which takes 256; the other 44 are dropped with a trace
    // message and no exception.
    for (int i = 0; i < 300; ++i)
        s.Add1DSort(100 + i, 20);
    EXPECT_EQ(s.counts[5], 256u);
    s.StartScan();
    const std::vector<int> ids = drain1D(s);
    // 256 ids from bucket 5 plus id 1 from bucket 2047, which comes last because its bucket is the
    // highest.
    EXPECT_EQ(ids.size(), 257u);
    EXPECT_EQ(ids.back(), 1);
    EXPECT_TRUE(trace.contains("dropped"));
}

TEST(CSort1DTest, EmptyAndFreedSortsScanNothing) {
    CSort1D s;
    s.StartScan();
    EXPECT_EQ(s.GetNext(), -1);
    s.Add1DSort(1, 0); // not initialised: ignored
    // A value range of 0 is accepted and gives a sort without buckets, so the add that follows has
    // nowhere to go.
    s.Init1DSort(0, 2);
    EXPECT_EQ(s.nBuckets, 0);
    s.Add1DSort(1, 0);
    s.StartScan();
    EXPECT_EQ(s.GetNext(), -1);
    // The same object can be initialised again after an empty start.
    s.Init1DSort(40, 2);
    s.Add1DSort(7, 1);
    s.Free1DSort();
    EXPECT_EQ(s.nBuckets, 0);
    s.StartScan();
    EXPECT_EQ(s.GetNext(), -1);
}

TEST(CSort1DTest, AllocationFailureThrowsAndLeavesTheSortEmpty) {
    AllocGuard guard;
    TraceCapture trace;
    CSort1D s;
    // The argument is the number of allocations that still succeed, so 0 makes the very next one
    // fail.
    failAllocationsAfter(0);
    EXPECT_THROW(s.Init1DSort(1000, 2), CSortAllocT);
    failAllocationsAfter(-1);
    // 64000 is 250 buckets times 256 ids each.
    EXPECT_TRUE(trace.contains("Init1DSort: allocation of 64000 items failed. Failure:"));
    EXPECT_EQ(s.bReady, 0);
    s.StartScan();
    EXPECT_EQ(s.GetNext(), -1);
}

TEST(CSort2DTest, CellsHoldThirtyFiveIdsAtShiftThree) {
    CSort2D s;
    s.InitXYSort(100, 100, 3);
    // 100 pixels in cells of 8 need 12.5 cells, rounded up to 13.
    EXPECT_EQ(s.nRows, 13);
    EXPECT_EQ(s.nCols, 13);
    EXPECT_EQ(s.cellCap, 36);
    // The 36th id is refused quietly and nItems stays at 35, unlike the full cell of CSort, which
    // throws.
    for (int i = 0; i < 36; ++i)
        s.AddXYSort(i, 10, 10);
    EXPECT_EQ(s.nItems, 35u);
    // Radius 0 visits only the cell that contains the point.
    s.StartXYScan(8, 10, 10, 0);
    const std::vector<int> ids = drainXY(s);
    ASSERT_EQ(ids.size(), 35u);
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 34);
}

TEST(CSort2DTest, SpiralCoversCellsByRadiusAndSkipsCellsOutsideTheGrid) {
    CSort2D s;
    s.InitXYSort(80, 80, 3); // 10 x 10 cells
    // One id per cell, id = row * 100 + column.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            s.AddXYSort(r * 100 + c, c * 8, r * 8);
    struct Case {
        const char* name;
        int x, y, radius;
        std::vector<int> ids;
    };
    // Point (44, 44) lies in cell row 5, column 5, id 505. Each ring starts with the neighbours
    // above, right, below and left, followed by the diagonals clockwise from the upper left. At
    // the corner the same walk leaves 0, 1 (right), 100 (below) and 101 (diagonal) once the cells
    // outside are skipped.
    const std::vector<Case> cases = {
        {"radius 7: the centre only", 44, 44, 7, {505}},
        {"radius 8: the edge neighbours", 44, 44, 8, {505, 405, 506, 605, 504}},
        {"radius 11: the diagonal ones", 44, 44, 11, {505, 405, 506, 605, 504, 404, 406, 606, 604}},
        {"radius 20: the whole 5 x 5 block", 44, 44, 20, {505, 405, 506, 605, 504, 404, 406, 606, 604,
                                                          305, 507, 705, 503, 403, 304, 306, 407, 607,
                                                          706, 704, 603, 303, 307, 707, 703}},
        {"corner cell: outside cells skipped", 0, 0, 11, {0, 1, 100, 101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.StartXYScan(8, c.x, c.y, c.radius);
        EXPECT_EQ(drainXY(s), c.ids);
    }
    // An unsupported mode yields an empty scan rather than an error.
    s.StartXYScan(3, 44, 44, 20); // no other mode is in use
    EXPECT_EQ(s.GetNextXY(), -1);
}

TEST(CSort2DTest, TallImagesKeepTheRowTableAndPointsOutsideAreDropped) {
    TraceCapture trace;
    CSort2D s;
    s.InitXYSort(64, 20000, 3); // 2,500 rows of cells wanted
    EXPECT_EQ(s.nRows, CSort2D::kMaxRows);
    // y = 8191 is the last pixel of row 1023, so the cut grid still accepts it, while y = 8192
    // would index row 1024.
    s.AddXYSort(1, 10, 1024 * 8 - 1);
    s.AddXYSort(2, 10, 1024 * 8); // below the last row
    s.AddXYSort(3, -1, 10);
    // x = 64 is one past the last pixel of a 64 pixel wide grid.
    s.AddXYSort(4, 64, 10);
    EXPECT_EQ(s.nItems, 1u);
    EXPECT_TRUE(trace.contains("AddXYSort: point"));
    s.StartXYScan(8, 10, 1024 * 8 - 1, 0);
    EXPECT_EQ(drainXY(s), std::vector<int>{1});
    s.FreeXYSort();
    EXPECT_EQ(s.nRows, 0);
    EXPECT_EQ(s.nCells, 0u);
    s.StartXYScan(8, 10, 10, 20);
    EXPECT_EQ(s.GetNextXY(), -1);
}

TEST(CSort2DTest, AllocationFailuresThrowTheirExceptions) {
    AllocGuard guard;
    TraceCapture trace;
    {
        CSort2D s;
        // Three allocations succeed and the fourth fails, so Init stops halfway; nRows must still
        // read 0 afterwards.
        failAllocationsAfter(3);
        EXPECT_THROW(s.InitXYSort(100, 100, 3), CSortErrorT);
        failAllocationsAfter(-1);
        EXPECT_TRUE(trace.contains("InitXYSort: Setting or allocating items failed\n"));
        EXPECT_EQ(s.nRows, 0);
    }
    {
        CSort2D s;
        s.InitXYSort(100, 100, 3);
        // Storage for a cell is allocated with its first id, so the failure hits the add and not
        // the Init.
        failAllocationsAfter(0);
        EXPECT_THROW(s.AddXYSort(1, 20, 30), CSortAllocT);
        failAllocationsAfter(-1);
        // The indices are row and column: 30 >> 3 = 3 and 20 >> 3 = 2. The size is the cell
        // capacity of 36.
        EXPECT_TRUE(trace.contains("AddXYSort: Allocation failed. Indeces: 3 2, size: 36\n"));
        EXPECT_EQ(s.nItems, 0u);
    }
}

TEST(CSortListTest, KeepsKeysAscendingAndEqualKeysInArrivalOrder) {
    struct Item {
        int id, key;
        unsigned tag;
    };
    struct Case {
        const char* name;
        int capacity;
        std::vector<Item> adds;
        std::vector<std::pair<int, int>> expect; // (id, key)
    };
    // A full list still takes a new item. With capacity 2 and keys 1 and 4, adding 2 pushes out 4;
    // adding 7, which is not below the last key 2, then overwrites that last item, leaving 1 and
    // 7. The check for a repeated id and tag is made only when the new key is not above the last
    // one.
    const std::vector<Case> cases = {
        {"5 3 9 3", 8, {{1, 5, 0}, {2, 3, 0}, {3, 9, 0}, {4, 3, 0}}, {{2, 3}, {4, 3}, {1, 5}, {3, 9}}},
        {"same id and tag, key not above the last: not added",
         8,
         {{1, 5, 7}, {2, 9, 0}, {1, 2, 7}},
         {{1, 5}, {2, 9}}},
        {"same id, other tag: added", 8, {{1, 5, 7}, {2, 9, 0}, {1, 2, 8}}, {{1, 2}, {1, 5}, {2, 9}}},
        {"same id and tag above the last key: not checked", 8, {{1, 5, 7}, {1, 6, 7}}, {{1, 5}, {1, 6}}},
        {"full: the largest falls off",
         3,
         {{1, 5, 0}, {2, 7, 0}, {3, 9, 0}, {4, 6, 0}},
         {{1, 5}, {4, 6}, {2, 7}}},
        {"full 1 4, add 2, add 7", 2, {{1, 1, 0}, {2, 4, 0}, {3, 2, 0}, {4, 7, 0}}, {{1, 1}, {4, 7}}},
        {"full: an equal last key replaces the last", 2, {{1, 1, 0}, {2, 4, 0}, {3, 4, 0}}, {{1, 1}, {3, 4}}},
        {"capacity 0 holds nothing", 0, {{1, 1, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSortList list(c.capacity);
        for (const Item& it : c.adds)
            list.Add(it.id, it.key, static_cast<short>(it.id * 10), 0, 0, it.tag);
        std::vector<std::pair<int, int>> got;
        // GetItem reports the end with -1, so the loop needs no item count, and a list that holds
        // too many items would show up in the comparison.
        for (int i = 0;; ++i) {
            int a = 0, b = 0, cc = 0, key = 0;
            unsigned tag = 0;
            const int id = list.GetItem(i, a, b, cc, key, tag);
            if (id == -1)
                break;
            EXPECT_EQ(a, id * 10);
            got.emplace_back(id, key);
        }
        EXPECT_EQ(got, c.expect);
    }
}

TEST(CSortListTest, ItemsCarryTheirFieldsAndIdsAreSixteenBit) {
    CSortList list(4);
    // The id keeps its low 16 bits, 0x12345 becoming 0x2345, while the tag keeps 32 bits and the
    // field with -3 keeps its sign.
    list.Add(0x12345, 10, -3, 4, 1, 0xDEADBEEF);
    int a, b, c, key;
    unsigned tag;
    EXPECT_EQ(list.GetItem(0, a, b, c, key, tag), 0x2345);
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(key, 10);
    EXPECT_EQ(tag, 0xDEADBEEFu);
    EXPECT_EQ(list.GetItem(1, a, b, c, key, tag), -1);
    EXPECT_EQ(list.GetItem(-1, a, b, c, key, tag), -1);
}

TEST(CSortListTest, AllocationFailureThrows) {
    AllocGuard guard;
    TraceCapture trace;
    failAllocationsAfter(0);
    // The constructor itself allocates, so on failure no list object exists.
    EXPECT_THROW(CSortList list(8), CSortAllocT);
    failAllocationsAfter(-1);
    EXPECT_TRUE(trace.contains("CSortList: allocation of 8 items failed. Failure:"));
}
