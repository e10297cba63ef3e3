// Three small containers beside the spatial grid: a one-dimensional bucket sort of ids by value, a grid of
// ids with a spiral scan around a point, and a short list of records kept sorted by key.
#pragma once

#include "CSort.h"

#include "QuindleExport.h"
#include "WinTypes.h"

// Thrown by value by CSort2D::InitXYSort when its rows cannot be had.
class QUINDLE_API CSortErrorT {};

// Ids in buckets of 256 by value >> shift, scanned in ascending order.
class QUINDLE_API CSort1D {
public:
    // The counts table: the values a sort covers end at kMaxBuckets << shift.
    static constexpr int kMaxBuckets = 2048;
    static constexpr int kBucketShift = 8;
    static constexpr int kBucketSize = 1 << kBucketShift;

    CSort1D();
    CSort1D(const CSort1D&) = delete;
    CSort1D& operator=(const CSort1D&) = delete;
    virtual ~CSort1D();

    // Buckets for values 0 to maxValue; more than kMaxBuckets buckets are cut to that many (traced).
    // Throws CSortAllocT when the ids cannot be had.
    void Init1DSort(int maxValue, int shift);
    // Appends id to bucket value >> shift; a value outside the buckets or a full bucket drops the id
    // (traced).
    void Add1DSort(unsigned id, int value);
    void StartScan();
    // Next id in ascending bucket order, ids of a bucket in insertion order; -1 when done.
    int GetNext();
    // Second scan, independent of the first, from the bucket just below the value's own.
    void StartScanFrom(int value);
    int GetNextFrom();
    void Free1DSort();

    INT32 bReady = 0;
    UINT32* pIds = nullptr; // bucket b occupies entries b x 256 to b x 256 + 255
    UINT32 counts[kMaxBuckets] = {};
    INT32 bucketShift = kBucketShift;
    INT32 bucketSize = kBucketSize;
    INT32 nBuckets = 0;
    UINT32 valueMask = 0;
    INT32 shift = 0;
    INT32 scanBucket = 0, scanIndex = 0;
    INT32 fromBucket = 0, fromIndex = 0;

private:
    int next(INT32& bucket, INT32& index) const;
};

// A grid of ids over the image plane with a spiral scan of the cells around a point.
class QUINDLE_API CSort2D {
public:
    static constexpr int kMaxRows = 1024;
    static constexpr int kSpiralCells = 25;

    CSort2D();
    CSort2D(const CSort2D&) = delete;
    CSort2D& operator=(const CSort2D&) = delete;
    virtual ~CSort2D();

    // Cells of 2^shift pixels holding up to 2 x 4^(shift-1) + 3 ids; at most kMaxRows rows. Throws
    // CSortErrorT when a row cannot be had.
    void InitXYSort(int width, int height, int shift);
    // Appends id to the cell of (x, y); a full cell or a point outside the grid drops it (the latter
    // traced). Throws CSortAllocT when a cell cannot be had.
    void AddXYSort(unsigned id, int x, int y);
    // Mode 8: spiral scan of the cells around (x, y), 1 to 25 cells by radius; other modes scan nothing.
    void StartXYScan(int mode, int x, int y, int radius);
    // Next id of the scan, -1 after its last cell.
    int GetNextXY();
    void FreeXYSort();

    INT32 bReady = 0;
    UINT32** rows[kMaxRows] = {};
    INT32 nRows = 0, nCols = 0;
    UINT32 nItems = 0, nCells = 0;
    INT32 shiftM1 = 0, shift = 0;
    INT32 cellCap = 0;
    INT32 scanRow = 0, scanCol = 0, scanIndex = 1;
    INT32 centreRow = 0, centreCol = 0;
    INT32 spiralPos = 0, spiralCount = 0;
    INT32 scanMode = 0;
};

// A list of at most a fixed number of records kept in ascending order of key.
class QUINDLE_API CSortList {
public:
    struct Item {
        INT16 id;
        INT16 a, b, c;
        INT32 key;
        UINT32 tag;
    };

    // Throws CSortAllocT when the items cannot be had.
    explicit CSortList(int capacity);
    CSortList(const CSortList&) = delete;
    CSortList& operator=(const CSortList&) = delete;
    virtual ~CSortList();

    // Inserts after the items of equal or smaller key. An item whose id and tag are already present is
    // not added again when its key is not above the last key; in a full list the item of largest key
    // falls off, and a key not below the last one replaces the last item.
    void Add(int id, int key, short a, short b, short c, unsigned tag);
    // The id of item i (its fields stored), -1 when i is not below the count.
    int GetItem(int i, int& a, int& b, int& c, int& key, unsigned& tag);

    Item* pItems = nullptr;
    INT32 nCount = 0;
    INT32 nCapacity = 0;
};
