// The bucket sort of ids by value, the grid of ids with its spiral scan, and the short sorted list.
#include "CSortBuckets.h"

#include "contours/ContoursAlloc.h"

#include "Trace.h"

#include <algorithm>
#include <cstring>

using quindle::contours::allocate;
using quindle::contours::memoryErrorText;
using quindle::contours::release;

namespace {

// Cell offsets (dcolumn, drow) of the spiral scan, centre first: the four edge neighbours, the four
// diagonal ones, the four cells two steps away along the axes, the eight knight's moves, the corners.
constexpr int kSpiral[CSort2D::kSpiralCells][2] = {
    {0, 0},  {0, -1}, {1, 0},  {0, 1},   {-1, 0},  {-1, -1}, {1, -1}, {1, 1},  {-1, 1},
    {0, -2}, {2, 0},  {0, 2},  {-2, 0},  {-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {2, 1},
    {1, 2},  {-1, 2}, {-2, 1}, {-2, -2}, {2, -2},  {2, 2},   {-2, 2}};

// Largest cell shift of CSort2D: cells of 1,024 pixels hold 2 x 4^9 + 3 ids already.
constexpr int kMaxXYShift = 10;
// Largest value shift of CSort1D.
constexpr int kMax1DShift = 24;

} // namespace

// ---------------------------------------------------------------------------------------------------
// CSort1D

CSort1D::CSort1D() = default;

// Owns pIds through Free1DSort, which returns at once when the sort was never set up or is already
// freed.
CSort1D::~CSort1D() {
    Free1DSort();
}

// Sets up an empty sort over values from 0 up, replacing any earlier one. The bucket count is
// maxValue divided by the bucket width, rounded up: 100 with shift 3 gives (100 + 7) >> 3 = 13
// buckets, which take values 0 to 103. A maxValue of 0 or less gives no buckets, so every later
// add is dropped.
void CSort1D::Init1DSort(int maxValue, int valueShift) {
    Free1DSort();
    shift = std::clamp(valueShift, 0, kMax1DShift);
    valueMask = (1u << shift) - 1u;
    // The sum is formed in 64 bits because a maxValue near the int limit plus the rounding term
    // would overflow an int.
    long long buckets = (static_cast<long long>(std::max(maxValue, 0)) + (1LL << shift) - 1) >> shift;
    if (buckets > kMaxBuckets) {
        Trace("Init1DSort: values up to %d need %lld buckets; the sort keeps the first %d (values below "
              "%lld)\n",
              maxValue, buckets, kMaxBuckets, static_cast<long long>(kMaxBuckets) << shift);
        buckets = kMaxBuckets;
    }
    nBuckets = static_cast<INT32>(buckets);
    const int items = nBuckets * kBucketSize;
    pIds = static_cast<UINT32*>(allocate(static_cast<size_t>(items) * sizeof(UINT32)));
    if (!pIds) {
        // Free1DSort has already cleared bReady, so after the throw the object counts as empty:
        // adds are ignored, scans return -1, and Init1DSort may be called again.
        nBuckets = 0;
        wchar_t message[500];
        memoryErrorText(message, 500);
        Trace(L"Init1DSort: allocation of %d items failed. Failure: %s\n", items, message);
        throw CSortAllocT();
    }
    std::fill(counts, counts + nBuckets, 0u);
    scanBucket = scanIndex = fromBucket = fromIndex = 0;
    bReady = 1;
}

// Appends the id to the bucket of its value, so ids of one bucket keep the order in which they
// were added and are not sorted by value among themselves. Before Init1DSort the call does
// nothing; a value out of range or a full bucket costs only that id.
void CSort1D::Add1DSort(unsigned id, int value) {
    if (!bReady)
        return;
    const int bucket = value >> shift;
    if (value < 0 || bucket >= nBuckets) {
        Trace("Add1DSort: value %d lies outside the %d buckets; id %u dropped\n", value, nBuckets, id);
        return;
    }
    if (counts[bucket] >= static_cast<UINT32>(kBucketSize)) {
        Trace("Add1DSort: bucket %d holds %d ids; id %u dropped\n", bucket, kBucketSize, id);
        return;
    }
    // Each bucket owns a fixed run of kBucketSize slots, so with shift 3 the third id with a value
    // of 40 to 47 goes to slot 5 * kBucketSize + 2.
    pIds[bucket * kBucketSize + counts[bucket]++] = id;
}

// Shared step of both scans: the caller's cursor is advanced in place, passing over empty buckets.
// Once the cursor reaches nBuckets it stays there, so further calls keep returning -1.
int CSort1D::next(INT32& bucket, INT32& index) const {
    if (!bReady)
        return -1;
    while (bucket < nBuckets) {
        if (index < static_cast<INT32>(counts[bucket]))
            return static_cast<int>(pIds[bucket * kBucketSize + index++]);
        ++bucket;
        index = 0;
    }
    return -1;
}

void CSort1D::StartScan() {
    scanBucket = 0;
    scanIndex = 0;
}

int CSort1D::GetNext() {
    return next(scanBucket, scanIndex);
}

// Starts one bucket below that of the value, so that ids just under a bucket border are met too:
// with shift 3, value 42 lies in bucket 5 and the scan begins at bucket 4, with values from 32. It
// has its own cursor, so it can run while a StartScan scan is under way.
void CSort1D::StartScanFrom(int value) {
    fromBucket = std::clamp((value >> shift) - 1, 0, std::max(nBuckets - 1, 0));
    fromIndex = 0;
}

// Runs on to the last bucket; there is no upper limit, so the caller decides when the values have
// gone far enough.
int CSort1D::GetNextFrom() {
    return next(fromBucket, fromIndex);
}

void CSort1D::Free1DSort() {
    if (!bReady)
        return;
    release(pIds);
    pIds = nullptr;
    nBuckets = 0;
    bReady = 0;
}

// ---------------------------------------------------------------------------------------------------
// CSort2D

CSort2D::CSort2D() = default;

CSort2D::~CSort2D() {
    FreeXYSort();
}

// Builds only the row tables, with every cell pointer null; the cells themselves are allocated by
// AddXYSort when their first id arrives. Rows beyond kMaxRows are cut off, and points falling
// there are dropped when added.
void CSort2D::InitXYSort(int width, int height, int cellShift) {
    FreeXYSort();
    shift = std::clamp(cellShift, 1, kMaxXYShift);
    shiftM1 = shift - 1;
    // Slot 0 of a cell holds its count, so shift 3 gives 2 * 16 + 4 = 36 slots and room for 35
    // ids.
    cellCap = 2 * (1 << (2 * shiftM1)) + 4;
    const long long side = 1LL << shift;
    nRows = static_cast<INT32>(std::min<long long>((std::max(height, 0) + side - 1) >> shift, kMaxRows));
    nCols = static_cast<INT32>((std::max(width, 0) + side - 1) >> shift);
    nItems = nCells = 0;
    for (int r = 0; r < nRows; ++r) {
        auto* row = static_cast<UINT32**>(allocate(static_cast<size_t>(nCols) * sizeof(UINT32*)));
        if (!row) {
            // bReady is still 0 here, so FreeXYSort would skip these rows; they have to be
            // released by hand before the throw.
            for (int k = 0; k < r; ++k) {
                release(rows[k]);
                rows[k] = nullptr;
            }
            nRows = nCols = 0;
            Trace("InitXYSort: Setting or allocating items failed\n");
            throw CSortErrorT();
        }
        if (nCols > 0)
            std::memset(row, 0, static_cast<size_t>(nCols) * sizeof(UINT32*));
        rows[r] = row;
    }
    spiralPos = spiralCount = 0;
    scanIndex = 1;
    bReady = 1;
}

void CSort2D::AddXYSort(unsigned id, int x, int y) {
    if (!bReady)
        return;
    const int r = y >> shift, c = x >> shift;
    if (r < 0 || r >= nRows || c < 0 || c >= nCols) {
        Trace("AddXYSort: point (%d, %d) lies outside the grid of %d x %d cells; id %u dropped\n", x, y,
              nCols, nRows, id);
        return;
    }
    // A reference into the row table, so that the allocation below is stored in the grid itself.
    UINT32*& cell = rows[r][c];
    if (!cell) {
        cell = static_cast<UINT32*>(allocate(static_cast<size_t>(cellCap) * sizeof(UINT32)));
        if (!cell) {
            Trace("AddXYSort: Allocation failed. Indeces: %d %d, size: %d\n", r, c, cellCap);
            throw CSortAllocT();
        }
        cell[0] = 0;
        ++nCells;
    }
    if (cell[0] >= static_cast<UINT32>(cellCap - 1))
        return; // a full cell drops the id
    cell[++cell[0]] = id;
    ++nItems;
}

// Only mode 8 sets up a scan; any other mode leaves spiralCount at 0 and GetNextXY returns -1 at
// once.
void CSort2D::StartXYScan(int mode, int x, int y, int radius) {
    scanMode = mode;
    spiralPos = 0;
    scanIndex = 1;
    spiralCount = 0;
    if (mode != 8)
        return;
    // The spiral works in cells of 8 pixels, the size every user asks for.
    centreRow = y >> 3;
    centreCol = x >> 3;
    const float r = static_cast<float>(radius) / 8.0f;
    // The radius in cells picks how many leading entries of kSpiral are visited: radius 7 takes
    // the centre alone, 8 gives 1.0 and 5 cells, 12 gives 1.5 and 13 cells, 20 gives 2.5 and all
    // 25.
    spiralCount = r < 1.0f ? 1 : r < 1.25f ? 5 : r < 1.5f ? 9 : r < 2.1f ? 13 : r < 2.5f ? 21 : 25;
    scanRow = centreRow;
    scanCol = centreCol;
}

// Returns the ids of one cell per call until its count is used up, then moves along the spiral.
// Cells off the grid or never filled are passed over, so a centre near the border needs no special
// care.
int CSort2D::GetNextXY() {
    if (!bReady)
        return -1;
    while (spiralPos < spiralCount) {
        scanCol = centreCol + kSpiral[spiralPos][0];
        scanRow = centreRow + kSpiral[spiralPos][1];
        if (scanRow >= 0 && scanRow < nRows && scanCol >= 0 && scanCol < nCols) {
            const UINT32* cell = rows[scanRow][scanCol];
            if (cell && static_cast<UINT32>(scanIndex) <= cell[0])
                return static_cast<int>(cell[scanIndex++]);
        }
        ++spiralPos;
        scanIndex = 1;
    }
    return -1;
}

// The row and column counts tell the release how far the table reaches, so they are zeroed only
// after it.
void CSort2D::FreeXYSort() {
    if (!bReady)
        return;
    quindle::contours::releaseCellRows(rows, nRows, nCols, nCells);
    nRows = nCols = 0;
    bReady = 0;
}

// ---------------------------------------------------------------------------------------------------
// CSortList

CSortList::CSortList(int capacity) {
    const int cap = std::max(capacity, 0);
    pItems = static_cast<Item*>(allocate(static_cast<size_t>(cap) * sizeof(Item)));
    if (!pItems) {
        wchar_t message[500];
        memoryErrorText(message, 500);
        Trace(L"CSortList: allocation of %d items failed. Failure: %s\n", capacity, message);
        throw CSortAllocT();
    }
    nCapacity = cap;
    nCount = 0;
}

CSortList::~CSortList() {
    release(pItems);
}

// Keeps the items in ascending key order by insertion. With capacity 3 and keys 10, 20, 30, adding
// 15 drops 30, moves 20 up and leaves 10, 15, 20.
void CSortList::Add(int id, int key, short a, short b, short c, unsigned tag) {
    if (nCapacity <= 0)
        return;
    const Item item{static_cast<INT16>(id), a, b, c, key, tag};
    if (nCount == 0) {
        pItems[0] = item;
        nCount = 1;
        return;
    }
    const INT32 lastKey = pItems[nCount - 1].key;
    if (key <= lastKey) {
        // An item with the same id and tag stays as it is, even if the new key is smaller. The
        // comparison uses the id as narrowed to 16 bits, the form in which it is stored.
        for (int i = 0; i < nCount; ++i)
            if (pItems[i].id == item.id && pItems[i].tag == tag)
                return;
    }
    const bool full = nCount >= nCapacity;
    if (full && key >= lastKey) {
        pItems[nCount - 1] = item;
        return;
    }
    // Items of larger key move up one place (in a full list the last one falls off); the new item goes
    // after those of equal or smaller key.
    int j = full ? nCount - 1 : nCount;
    while (j > 0 && pItems[j - 1].key > key) {
        pItems[j] = pItems[j - 1];
        --j;
    }
    pItems[j] = item;
    if (!full)
        ++nCount;
}

// Items are numbered from 0, smallest key first; for an index out of range the output arguments
// stay untouched.
int CSortList::GetItem(int i, int& a, int& b, int& c, int& key, unsigned& tag) {
    if (i < 0 || i >= nCount)
        return -1;
    const Item& item = pItems[i];
    a = item.a;
    b = item.b;
    c = item.c;
    key = item.key;
    tag = item.tag;
    return item.id;
}
