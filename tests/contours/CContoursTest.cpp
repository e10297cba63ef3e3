// The contour store: capacities after construction and after a re-size, the heap protocol, the barcode
// cells released with the buffers, and the state left by an allocation failure.
#include "CContours.h"

#include "contours/ContoursAlloc.h"

#include "CImage.h"
#include "MfcExceptions.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Expected sizes of one buffer. Spots and chains are given as counts, while the store keeps the
// highest valid index, so 4000 spots here correspond to maxSpotIdx 3999.
struct Capacity {
    int heap, spots, chains, corners;
};

// Checks a buffer that is allocated and still empty: the whole heap is free, the write position is
// 0 and no spots or chains are counted. It suits a fresh store or one that has just been re-sized,
// not a buffer already in use.
void expectCapacity(const CContours& store, int buf, const Capacity& c) {
    SCOPED_TRACE(buf);
    EXPECT_EQ(store.heapSize[buf], c.heap);
    EXPECT_EQ(store.heapLeft[buf], c.heap);
    EXPECT_EQ(store.heapInd[buf], 0);
    EXPECT_EQ(store.maxSpotIdx[buf] + 1, c.spots);
    EXPECT_EQ(store.maxChainIdx[buf] + 1, c.chains);
    EXPECT_EQ(store.cornerCap[buf], c.corners);
    EXPECT_EQ(store.nSpots[buf], 0);
    EXPECT_EQ(store.nChains[buf], 0);
    EXPECT_NE(store.pHeap[buf], nullptr);
    EXPECT_NE(store.pSpots[buf], nullptr);
    EXPECT_NE(store.pChains[buf], nullptr);
    EXPECT_NE(store.pCorners[0][buf], nullptr);
    // The three corner pointers of a buffer must name one shared block, so cornerCap is the size
    // of that block and not of three separate ones.
    EXPECT_EQ(store.pCorners[1][buf], store.pCorners[0][buf]);
    EXPECT_EQ(store.pCorners[2][buf], store.pCorners[0][buf]);
}

// Scope guard for the allocation hook. The setting lies outside the store, so the destructor puts
// -1 back even when an exception leaves the scope; otherwise later allocations would fail too.
struct AllocationFailure {
    explicit AllocationFailure(int after) { quindle::contours::failAllocationsAfter(after); }
    ~AllocationFailure() { quindle::contours::failAllocationsAfter(-1); }
};

} // namespace

TEST(CContoursTest, ConstructionSizesFourBuffersWithTheSmallLast) {
    auto store = std::make_unique<CContours>();
    EXPECT_TRUE(store->bMemReady);
    for (int b = 0; b < 3; ++b)
        expectCapacity(*store, b, {1048576, 4000, 1024, 50000});
    // Against the big buffers the last one has an eighth of the heap (1048576 / 8), a sixteenth of
    // the spots, and a quarter of the chains and corners.
    expectCapacity(*store, 3, {131072, 250, 256, 12500});
    EXPECT_EQ(store->scale, 1);
    EXPECT_EQ(store->minHLineLen, 35);
    EXPECT_EQ(store->minVLineLen, 45);
    EXPECT_EQ(store->cornerByPointer, 0);
    EXPECT_EQ(store->cornerByIndex, 1);
    EXPECT_EQ(store->bRegisterByCenter, 0);
    EXPECT_EQ(store->funcMarker, 0);
    ASSERT_EQ(store->barItems.count, 100);
    for (int r = 0; r < 100; ++r) {
        // A fatal check, because the inner loop indexes 50 cells of this row and would read past a
        // shorter one.
        ASSERT_EQ(store->barItems.data[r].count, 50);
        for (int c = 0; c < 50; ++c)
            ASSERT_EQ(store->barItems.data[r].data[c], nullptr);
    }
    // The global store is built the same way at load.
    EXPECT_TRUE(mainContours.bMemReady);
    EXPECT_EQ(mainContours.maxSpotIdx[3], 249);
}

TEST(CContoursTest, ReInitializMemFollowsTheCapacityRule) {
    struct Case {
        const char* name;
        int spots, chains;
        Capacity big, small;
    };
    // Heap size scales with (spots / 4000) cubed from 1 MB and does not drop below it: 6000 spots
    // give 1.5^3 = 3.375, so 3538944 bytes, while 3000 spots stay at 1048576. Corners are 12.5 per
    // spot. The small buffer's shares round down: 1500 / 16 = 93 spots and 18750 / 4 = 4687
    // corners.
    const Case cases[] = {
        {"5000 spots: heap grows with the cube",
         5000,
         2048,
         {2048000, 5000, 2048, 62500},
         {256000, 312, 512, 15625}},
        {"6000 spots", 6000, 1536, {3538944, 6000, 1536, 75000}, {442368, 375, 384, 18750}},
        {"3000 spots keep the 1 MB heap", 3000, 1024, {1048576, 3000, 1024, 37500}, {131072, 187, 256, 9375}},
        {"1500 spots", 1500, 1024, {1048576, 1500, 1024, 18750}, {131072, 93, 256, 4687}},
        {"back to the defaults", 4000, 1024, {1048576, 4000, 1024, 50000}, {131072, 250, 256, 12500}},
    };
    auto store = std::make_unique<CContours>();
    // One store runs through the rows in order, so each row re-sizes from the capacities of the
    // row before, upward and downward. Neighbouring rows must differ, or the call would keep the
    // old contents.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Non-zero counts make the zero checks in expectCapacity prove that the re-size resets
        // them.
        store->nSpots[0] = 7;
        store->nSpots[3] = 2;
        store->ReInitializMem(c.spots, c.chains);
        for (int b = 0; b < 3; ++b)
            expectCapacity(*store, b, c.big);
        expectCapacity(*store, 3, c.small);
    }
}

TEST(CContoursTest, ReInitializMemWithTheSameCapacitiesKeepsTheContents) {
    auto store = std::make_unique<CContours>();
    BYTE* heap = store->pHeap[1];
    store->nSpots[1] = 12;
    store->Heap_AllocSpace(1, 100);
    store->barItems.data[3].data[7] = new BARCODE_CW_ITEM();
    store->ReInitializMem(4000, 1024);
    EXPECT_EQ(store->pHeap[1], heap);
    EXPECT_EQ(store->nSpots[1], 12);
    EXPECT_EQ(store->heapInd[1], 100);
    EXPECT_NE(store->barItems.data[3].data[7], nullptr);

    // A real re-size drops the barcode cells with the buffers.
    store->barItems.data[99].data[49] = new BARCODE_CW_ITEM();
    store->ReInitializMem(5000, 2048);
    EXPECT_EQ(store->barItems.data[3].data[7], nullptr);
    EXPECT_EQ(store->barItems.data[99].data[49], nullptr);
    EXPECT_EQ(store->nSpots[1], 0);
    // The cells are emptied, but the table keeps its row length.
    EXPECT_EQ(store->barItems.data[0].count, 50);
}

TEST(CContoursTest, HeapProtocolMovesTheFreePositionAndNeverPastTheHeap) {
    auto store = std::make_unique<CContours>();
    int left = 0;
    // Asking for free space reserves nothing; the position moves in Heap_AllocSpace, once the
    // caller knows how much it used.
    unsigned char* start = store->Heap_GetFreeSpace(2, left);
    EXPECT_EQ(start, store->pHeap[2]);
    EXPECT_EQ(left, 1048576);

    store->Heap_AllocSpace(2, 300);
    EXPECT_EQ(store->Heap_GetFreeSpace(2, left), start + 300);
    EXPECT_EQ(left, 1048576 - 300);
    // Invariant of the heap: used plus free equals its size, here 300 + 1048276 = 1048576.
    EXPECT_EQ(store->heapInd[2] + store->heapLeft[2], store->heapSize[2]);

    // A reservation larger than what is free ends at the end of the heap.
    store->Heap_AllocSpace(2, 2000000);
    EXPECT_EQ(store->Heap_GetFreeSpace(2, left), start + 1048576);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(store->heapInd[2] + store->heapLeft[2], store->heapSize[2]);

    store->nSpots[2] = 40;
    store->Heap_Clear(2);
    EXPECT_EQ(store->nSpots[2], 0);
    EXPECT_EQ(store->Heap_GetFreeSpace(2, left), start);
    EXPECT_EQ(left, 1048576);

    // Buffer indices outside 0..3 touch nothing.
    EXPECT_EQ(store->Heap_GetFreeSpace(4, left), nullptr);
    // left still held 1048576 from the call before, so the 0 shows that a refused request
    // overwrites it.
    EXPECT_EQ(left, 0);
    EXPECT_EQ(store->Heap_GetFreeSpace(-1, left), nullptr);
    // These two calls have no result to compare; they must simply return.
    store->Heap_AllocSpace(-1, 5);
    store->Heap_Clear(4);
}

TEST(CContoursTest, MarkersAndSwitches) {
    auto store = std::make_unique<CContours>();
    struct Case {
        void (CContours::*op)();
        int marker;
    };
    const Case cases[] = {{&CContours::StartFunc1, 0}, {&CContours::EndFunc1, 1},
                          {&CContours::StartFunc2, 2}, {&CContours::EndFunc2, 4},
                          {&CContours::StartFunc3, 4}, {&CContours::EndFunc3, 5},
                          {&CContours::StartFunc4, 4}, {&CContours::EndFunc4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        // No row expects -1, so each operation has to store its own marker. Several rows expect 4,
        // and a value left by an earlier row could otherwise pass.
        store->funcMarker = -1;
        (store.get()->*c.op)();
        EXPECT_EQ(store->funcMarker, c.marker);
    }
    store->SetComputeLinesOnly(3);
    EXPECT_EQ(store->bComputeLinesOnly, 3);
}

TEST(CContoursTest, AllocationFailureLeavesNoBufferWithReleasedStorage) {
    auto store = std::make_unique<CContours>();
    // The three counts make the re-size fail at different depths, so the clean-up is checked with
    // different amounts already allocated.
    for (int failAfter : {0, 5, 14}) {
        SCOPED_TRACE(failAfter);
        bool thrown = false;
        {
            AllocationFailure fail(failAfter);
            try {
                store->ReInitializMem(5000, 2048);
            } catch (CMemoryException* e) {
                thrown = true;
                // MFC throws its exceptions by pointer, and the handler that ends one has to
                // release it with Delete.
                e->Delete();
            }
        }
        ASSERT_TRUE(thrown);
        EXPECT_FALSE(store->bMemReady);
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(store->pHeap[b], nullptr);
            EXPECT_EQ(store->pSpots[b], nullptr);
            EXPECT_EQ(store->pChains[b], nullptr);
            EXPECT_EQ(store->pCorners[0][b], nullptr);
            // A highest index of -1 means a capacity of 0, so an index check against it rejects
            // index 0 as well.
            EXPECT_EQ(store->maxSpotIdx[b], -1);
            EXPECT_EQ(store->heapLeft[b], 0);
            EXPECT_EQ(store->nSpots[b], 0);
        }
        int left = 5;
        EXPECT_EQ(store->Heap_GetFreeSpace(0, left), nullptr);
        EXPECT_EQ(left, 0);

        // A collection into the unallocated store stores nothing and touches no storage.
        CImage tags(16, 16, 8);
        // One tagged pixel gives the collection something to find; on an empty image the zero spot
        // count below would prove nothing.
        tags.GetPtrXY(4, 4)[0] = kCodeDown;
        store->Collect_Contours(0, tags, 0, 128, 0, 0, 0, true);
        EXPECT_EQ(store->nSpots[0], 0);

        // The same request succeeds once memory is there again.
        store->ReInitializMem(5000, 2048);
        EXPECT_TRUE(store->bMemReady);
        expectCapacity(*store, 0, {2048000, 5000, 2048, 62500});
        // Back to the default capacities, so that the next round's request for 5000 and 2048 is a
        // real re-size. With equal capacities nothing would be allocated and nothing thrown.
        store->ReInitializMem(4000, 1024);
    }
}

// Negative capacities count as 0: -5 spots give a highest index of -1, not -6. bMemReady tells
// this state from a failed allocation, which also shows -1 but has no heap; here the heap keeps
// its 1 MB minimum.
TEST(CContoursTest, EmptyOrNegativeCapacitiesGiveBuffersThatHoldNothing) {
    auto store = std::make_unique<CContours>();
    store->ReInitializMem(0, 0);
    EXPECT_TRUE(store->bMemReady);
    EXPECT_EQ(store->maxSpotIdx[0], -1);
    EXPECT_EQ(store->heapSize[0], 1048576);
    store->ReInitializMem(-5, -3);
    EXPECT_TRUE(store->bMemReady);
    EXPECT_EQ(store->maxSpotIdx[1], -1);
    EXPECT_EQ(store->maxChainIdx[1], -1);
    EXPECT_EQ(store->cornerCap[1], 0);
}
