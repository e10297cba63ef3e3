// The spatial grid: cell sizes and overflow, the scan orders, bands, the stand-alone iterator, the
// gradient buckets, and grids too tall for the row table.
#include "CSort.h"

#include "contours/ContoursAlloc.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads on from wherever the box scan stands, so a scan has to be set first. Draining uses the
// scan up, and a second pass needs a new SetScanBox or SetRowsBand.
std::vector<int> drainBox(CSort& grid) {
    std::vector<int> ids;
    for (int id = grid.GetNextBoxSpot(); id != -1; id = grid.GetNextBoxSpot())
        ids.push_back(id);
    return ids;
}

std::vector<int> drainBoxByColumns(CSort& grid) {
    std::vector<int> ids;
    for (int id = grid.GetNextBoxSpotByColumns(); id != -1; id = grid.GetNextBoxSpotByColumns())
        ids.push_back(id);
    return ids;
}

// The iterator and GetNextSpot return unsigned ids and mark the end with 0xFFFFFFFF, where the box
// scans of the grid return -1.
std::vector<int> drainIterator(CSortBoxIterator& it) {
    std::vector<int> ids;
    for (unsigned id = it.GetNext(); id != 0xFFFFFFFFu; id = it.GetNext())
        ids.push_back(static_cast<int>(id));
    return ids;
}

std::vector<int> drainAll(CSort& grid) {
    std::vector<int> ids;
    for (unsigned id = grid.GetNextSpot(); id != 0xFFFFFFFFu; id = grid.GetNextSpot())
        ids.push_back(static_cast<int>(id));
    return ids;
}

// A 32 x 32 pixel grid of 8-pixel cells; cell (row r, column c) of the top-left 3 x 3 block holds id 10r + c.
void fillBlock(CSort& grid) {
    grid.InitSpotsSort(32, 32, 3, 33);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid.Add_gSpot(10 * r + c, 8 * c + 3, 8 * r + 5);
}

// Lets the given number of allocations succeed, then makes the next one fail, and ends the
// simulation with its scope. The tests open a block around it so that the checks afterwards can
// allocate normally.
struct AllocationFailure {
    explicit AllocationFailure(int after) { quindle::contours::failAllocationsAfter(after); }
    ~AllocationFailure() { quindle::contours::failAllocationsAfter(-1); }
};

} // namespace

TEST(CSortTest, GridHasCeilCellsAndAFullCellThrowsWithoutStoring) {
    CSort grid;
    grid.InitSpotsSort(100, 100, 3, 33);
    EXPECT_EQ(grid.nRows, 13);
    EXPECT_EQ(grid.nCols, 13);
    // Add_gSpot returns the number of ids now in the cell. The capacity argument 33 leaves room
    // for 32 ids.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(grid.Add_gSpot(100 + i, 42, 17), i + 1);
    // Pixel (40, 16) falls into the same cell as (42, 17), row 2 and column 5. The failed add must
    // leave both counters as they were.
    EXPECT_THROW(grid.Add_gSpot(999, 40, 16), CSortBoxOverflowError);
    EXPECT_EQ(grid.nItems, 32u);
    EXPECT_EQ(grid.nCells, 1u);

    // The box is given as the y range first and the x range second, while Add_gSpot takes x before
    // y.
    grid.SetScanBox(1, 2, 16, 16, 40, 40);
    const std::vector<int> ids = drainBox(grid);
    ASSERT_EQ(ids.size(), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(ids[i], 100 + i);
}

TEST(CSortTest, BoxScansWalkCellsInTheOrderOfModeAndOrder) {
    struct Case {
        const char* name;
        int mode, order;
        std::vector<int> expect;
    };
    // Modes 0 and 1 walk row by row, modes 2 and 3 column by column. The meaning of order depends
    // on the mode: for rows, 2 is left to right and 0 right to left; for columns, 1 is top down
    // and 0 bottom up. Mode 3 with order 1 therefore starts in column 2 and reads 2, 12, 22.
    const Case cases[] = {
        {"rows bottom up, left to right", 0, 2, {20, 21, 22, 10, 11, 12, 0, 1, 2}},
        {"rows bottom up, right to left", 0, 0, {22, 21, 20, 12, 11, 10, 2, 1, 0}},
        {"rows top down, right to left", 1, 0, {2, 1, 0, 12, 11, 10, 22, 21, 20}},
        {"rows top down, left to right", 1, 2, {0, 1, 2, 10, 11, 12, 20, 21, 22}},
        {"columns left to right, top down", 2, 1, {0, 10, 20, 1, 11, 21, 2, 12, 22}},
        {"columns left to right, bottom up", 2, 0, {20, 10, 0, 21, 11, 1, 22, 12, 2}},
        {"columns right to left, top down", 3, 1, {2, 12, 22, 1, 11, 21, 0, 10, 20}},
        {"columns right to left, bottom up", 3, 0, {22, 12, 2, 21, 11, 1, 20, 10, 0}},
        {"unknown mode", 7, 0, {}},
    };
    CSort grid;
    fillBlock(grid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.SetScanBox(c.mode, c.order, 0, 16, 0, 16);
        EXPECT_EQ(drainBox(grid), c.expect);

        // The stand-alone iterator must give the same sequence as the grid's own scan for the same
        // box.
        CSortBoxIterator it(&grid);
        it.SetBox(c.mode, c.order, 0, 16, 0, 16, 3);
        EXPECT_EQ(drainIterator(it), c.expect);
    }
}

TEST(CSortTest, BoxEdgesFollowTheCellRules) {
    CSort grid;
    grid.InitSpotsSort(32, 32, 3, 33);
    grid.Add_gSpot(1, 30, 2);  // last column
    grid.Add_gSpot(2, 12, 12); // cell (1, 1)
    grid.Add_gSpot(3, 20, 20); // cell (2, 2)
    grid.Add_gSpot(4, 28, 28); // cell (3, 3)

    SCOPED_TRACE("a negative x1 reaches the last column; rows 0 and 1 are covered");
    grid.SetScanBox(1, 2, 0, 4, 0, -1);
    EXPECT_EQ(drainBox(grid), std::vector<int>({1, 2}));

    SCOPED_TRACE("a box inside one cell also covers the next row and column");
    // Pixel 9 lies in cell 1, but the range reaches cell 2, so id 3 is found along with id 2; id 4
    // in cell (3, 3) is not.
    grid.SetScanBox(1, 2, 9, 9, 9, 9);
    EXPECT_EQ(drainBox(grid), std::vector<int>({2, 3}));

    SCOPED_TRACE("a box off the grid is clamped to its border cells");
    grid.SetScanBox(1, 2, 100, 200, 100, 200);
    EXPECT_EQ(drainBox(grid), std::vector<int>({4}));
    // The clamped box covers row 0 from column 0 on but stops short of column 3, where id 1 lies,
    // so nothing is found.
    grid.SetScanBox(1, 2, -50, -40, -50, 4);
    EXPECT_TRUE(drainBox(grid).empty());
}

TEST(CSortTest, BandAndWholeGridScans) {
    CSort grid;
    fillBlock(grid);
    // This id lies outside the band, so it shows that y = 16 ends the band at row 2, and that the
    // whole-grid scans do reach row 3.
    grid.Add_gSpot(33, 26, 26); // cell (3, 3)

    // Rows covering y 8..16 (cell rows 1 and 2), upward, every column left to right.
    grid.SetRowsBand(0, 8, 16);
    EXPECT_EQ(drainBox(grid), std::vector<int>({20, 21, 22, 10, 11, 12}));
    grid.SetRowsBand(1, 8, 16);
    EXPECT_EQ(drainBox(grid), std::vector<int>({10, 11, 12, 20, 21, 22}));
    // The same band walked column by column.
    grid.SetRowsBand(0, 8, 16);
    EXPECT_EQ(drainBoxByColumns(grid), std::vector<int>({20, 10, 21, 11, 22, 12}));

    // Direction 0 starts at the bottom row, but columns still run left to right within each row.
    grid.StartSpotsScan(0);
    EXPECT_EQ(drainAll(grid), std::vector<int>({33, 20, 21, 22, 10, 11, 12, 0, 1, 2}));
    grid.StartSpotsScan(1);
    EXPECT_EQ(drainAll(grid), std::vector<int>({0, 1, 2, 10, 11, 12, 20, 21, 22, 33}));
}

TEST(CSortTest, IdsRegisteredDuringAScanAreSeenUntilTheirCellIsPassed) {
    CSort grid;
    fillBlock(grid);
    grid.StartSpotsScan(1);
    EXPECT_EQ(grid.GetNextSpot(), 0u);
    // The scan looks at a cell's current contents on each step, so 77 follows 0 directly, and 88
    // comes after 2, the id already in its cell.
    grid.Add_gSpot(77, 3, 5);  // cell (0, 0), already being read: seen next
    grid.Add_gSpot(88, 19, 5); // cell (0, 2), not reached yet
    std::vector<int> rest = drainAll(grid);
    EXPECT_EQ(rest, std::vector<int>({77, 1, 2, 88, 10, 11, 12, 20, 21, 22}));
}

TEST(CSortTest, IteratorsRunBesideEachOtherAndTheGridScan) {
    CSort grid;
    fillBlock(grid);
    // Each iterator keeps its own position, and so does the grid's scan.
    CSortBoxIterator a(&grid), b(&grid);
    a.SetBox(1, 2, 0, 16, 0, 16, 3);
    b.SetBox(2, 1, 0, 16, 0, 16, 3);
    grid.SetScanBox(0, 2, 0, 16, 0, 16);
    std::vector<int> fromA, fromB, fromGrid;
    // One step of each in turn would mix up the sequences if they shared any position.
    for (int i = 0; i < 9; ++i) {
        fromA.push_back(static_cast<int>(a.GetNext()));
        fromB.push_back(static_cast<int>(b.GetNext()));
        fromGrid.push_back(grid.GetNextBoxSpot());
    }
    EXPECT_EQ(fromA, std::vector<int>({0, 1, 2, 10, 11, 12, 20, 21, 22}));
    EXPECT_EQ(fromB, std::vector<int>({0, 10, 20, 1, 11, 21, 2, 12, 22}));
    EXPECT_EQ(fromGrid, std::vector<int>({20, 21, 22, 10, 11, 12, 0, 1, 2}));
    EXPECT_EQ(a.GetNext(), 0xFFFFFFFFu);

    // After the grid is rebuilt with another size, a box set on the old grid yields nothing.
    a.SetBox(1, 2, 0, 16, 0, 16, 3);
    grid.InitSpotsSort(64, 64, 3, 33);
    grid.Add_gSpot(5, 1, 1);
    EXPECT_EQ(a.GetNext(), 0xFFFFFFFFu);
}

TEST(CSortTest, GridTallerThanTheRowTableIsCutAndNeverWrittenPastIt) {
    TraceCapture trace;
    CSort grid;
    // 20,000 rows of 8-pixel cells would need 2,500 row entries.
    grid.InitSpotsSort(64, 20000, 3, 33);
    EXPECT_EQ(grid.nRows, CSort::kMaxRows);
    EXPECT_TRUE(trace.contains("InitSpotsSort"));
    // This is the last pixel row that the cut grid holds. The points after it return 0, meaning
    // not stored, without an exception.
    EXPECT_EQ(grid.Add_gSpot(1, 10, CSort::kMaxRows * 8 - 1), 1);
    EXPECT_EQ(grid.Add_gSpot(2, 10, CSort::kMaxRows * 8), 0);
    EXPECT_EQ(grid.Add_gSpot(3, 10, 19999), 0);
    EXPECT_EQ(grid.Add_gSpot(4, -1, 5), 0);
    EXPECT_EQ(grid.Add_gSpot(5, 64, 5), 0);
    EXPECT_EQ(grid.nItems, 1u);
    grid.StartSpotsScan(0);
    EXPECT_EQ(drainAll(grid), std::vector<int>({1}));
}

TEST(CSortTest, FreedOrUnbuiltGridScansNothing) {
    CSort grid;
    grid.StartSpotsScan(1);
    EXPECT_EQ(grid.GetNextSpot(), 0xFFFFFFFFu);
    EXPECT_EQ(grid.Add_gSpot(1, 0, 0), 0);

    fillBlock(grid);
    grid.SetScanBox(1, 2, 0, 16, 0, 16);
    // Freeing during a pending scan must end that scan, because its cells no longer exist.
    grid.FreeSpotsSort();
    EXPECT_EQ(grid.nRows, 0);
    EXPECT_EQ(grid.nCols, 0);
    EXPECT_EQ(grid.nCells, 0u);
    EXPECT_EQ(grid.GetNextBoxSpot(), -1);

    CSort empty;
    empty.InitSpotsSort(0, 0, 3, 33);
    empty.SetScanBox(1, 2, 0, 10, 0, 10);
    EXPECT_EQ(empty.GetNextBoxSpot(), -1);
}

TEST(CSortTest, DensityGridCountsAndIsNeverReadAsIds) {
    CSort grid;
    grid.InitSpotsSort(32, 32, 3, 33);
    // Fifty counts exceed the 33 entries of a cell, yet nothing overflows: a count only raises the
    // number in the cell's first entry.
    for (int i = 0; i < 50; ++i)
        grid.Add_gCount(5, 5);
    EXPECT_EQ(grid.rows[0][0][0], 50u);
    EXPECT_EQ(grid.nCells, 1u);
    // A grid used for counting refuses ids, even in the same cell, and scans as empty; otherwise
    // the count 50 could be taken for a spot.
    EXPECT_EQ(grid.Add_gSpot(1, 5, 5), 0);
    grid.StartSpotsScan(1);
    EXPECT_EQ(grid.GetNextSpot(), 0xFFFFFFFFu);
}

TEST(CSortTest, GradientBucketsComeStrongestFirstAndSkipBucketZero) {
    CSort grads;
    grads.InitGradSort();
    // The bucket is the gradient divided by 4 and limited to 63: 100 goes to 25, and 1000 would be
    // 250 but shares bucket 63 with 252.
    grads.AddGrad(2, 1, 0, 0);     // bucket 0: never returned
    grads.AddGrad(-7, 2, 0, 0);    // caller error: bucket 0
    grads.AddGrad(8, 3, 4, 5);     // bucket 2
    grads.AddGrad(252, 4, 6, 7);   // bucket 63
    grads.AddGrad(1000, 5, 8, 9);  // bucket 63
    grads.AddGrad(100, 6, 10, 11); // bucket 25
    grads.StartGradScan();
    std::vector<int> ids;
    unsigned x = 0, y = 0;
    for (int id = grads.GetNextGrad(x, y); id != -1; id = grads.GetNextGrad(x, y)) {
        ids.push_back(id);
        if (id == 3) {
            EXPECT_EQ(x, 4u);
            EXPECT_EQ(y, 5u);
        }
    }
    // Ids 4 and 5 share the top bucket and keep their arrival order although 1000 is the stronger
    // value. Ids 1 and 2 are missing because the scan stops before bucket 0.
    EXPECT_EQ(ids, std::vector<int>({4, 5, 6, 3}));
}

TEST(CSortTest, GradientBucketOpensASecondPageAfter512Entries) {
    CSort grads;
    grads.InitGradSort();
    // 40 / 4 is bucket 10. One entry more than a page holds forces the second page, which then has
    // a count of 1.
    for (int i = 0; i < 513; ++i)
        grads.AddGrad(40, static_cast<unsigned>(i), static_cast<unsigned short>(i), 0);
    EXPECT_NE(grads.pFirstPage[10], grads.pLastPage[10]);
    EXPECT_EQ(grads.pLastPage[10]->count, 1);
    grads.StartGradScan();
    unsigned x = 0, y = 0;
    // The order of arrival has to survive the step from one page to the next.
    for (int i = 0; i < 513; ++i)
        ASSERT_EQ(grads.GetNextGrad(x, y), i);
    EXPECT_EQ(grads.GetNextGrad(x, y), -1);

    // Initialising again needs no FreeGradSort before it.
    grads.InitGradSort(); // starts empty again
    grads.StartGradScan();
    EXPECT_EQ(grads.GetNextGrad(x, y), -1);
    grads.FreeGradSort();
    EXPECT_EQ(grads.bGradReady, 0);
}

TEST(CSortTest, AllocationFailuresThrowAndLeaveNothingHalfBuilt) {
    TraceCapture trace;
    CSort grid;
    {
        AllocationFailure fail(2); // the third of five row arrays fails
        EXPECT_THROW(grid.InitSpotsSort(40, 40, 3, 33), CSortAllocT);
    }
    // After a failure in the middle of the row arrays the grid has to look unbuilt, so that scans
    // and adds do not touch the missing rows.
    EXPECT_EQ(grid.bSpotsReady, 0);
    EXPECT_EQ(grid.nRows, 0);
    EXPECT_TRUE(trace.contains("InitSpotsSort: allocation of 5 items failed. Failure: Out of memory."));

    // The same object can be built again after the failure.
    grid.InitSpotsSort(40, 40, 3, 33);
    {
        // The row arrays exist by now; this failure hits the storage that a cell gets with its
        // first id, and the counters must not count the lost id.
        AllocationFailure fail(0);
        EXPECT_THROW(grid.Add_gSpot(1, 3, 3), CSortAllocT);
    }
    EXPECT_EQ(grid.nItems, 0u);
    EXPECT_EQ(grid.nCells, 0u);
    EXPECT_TRUE(trace.contains("Add_gSpot: allocation failed\n"));

    CSort grads;
    {
        // Ten allocations succeed before the failure, so InitGradSort breaks off with part of its
        // memory already obtained.
        AllocationFailure fail(10);
        EXPECT_THROW(grads.InitGradSort(), CSortAllocT);
    }
    EXPECT_EQ(grads.bGradReady, 0);
    EXPECT_TRUE(trace.contains("CSort::InitGradSort: allocation failed. Failure: Out of memory."));
}
