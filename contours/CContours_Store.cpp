// The contour store's memory: construction, the four buffers with their capacity rules, the chain-code
// heaps (bump allocators) and the small switch and marker operations.
#include "CContours.h"

#include "contours/ContoursAlloc.h"

#include "InitOrder.h"
#include "MfcExceptions.h"

#include <algorithm>
#include <climits>

using quindle::contours::allocate;
using quindle::contours::release;

CContours mainContours QUINDLE_INIT_ORDER(QUINDLE_ORDER_CONTOURS);

namespace {

// One record of the feature array holds either a CORNER_POINT or a PATH_MINMAX.
constexpr size_t kCornerRecordBytes = std::max(sizeof(CORNER_POINT), sizeof(PATH_MINMAX));

template <class T> T* allocArray(int n) {
    return static_cast<T*>(allocate(static_cast<size_t>(n) * sizeof(T)));
}

} // namespace

CContours::CContours() {
    barItems.init(kBarItemRows);
    for (int r = 0; r < kBarItemRows; ++r) {
        barItems.data[r].init(kBarItemCols);
        barItems.data[r].Set(nullptr);
    }
    for (int b = 0; b < kBuffers; ++b) {
        delimiters[b].RemoveAll();
        nSpots[b] = 0;
        maxSpotIdx[b] = 0;
        nChains[b] = 0;
        firstChain[b] = 0;
        nCorners[1][b] = 0;
    }
    Init_Contours_Mem(kDefaultHeapBytes, kDefaultSpots, kDefaultChains, kDefaultCorners);
}

CContours::~CContours() {
    Free_Contours_Mem();
    for (CHAIN_INFO*& saved : pSavedChains) {
        delete[] saved;
        saved = nullptr;
    }
}

void CContours::releaseBuffers() {
    for (int b = 0; b < kBuffers; ++b) {
        release(pHeap[b]);
        release(pSpots[b]);
        release(pChains[b]);
        release(pCorners[0][b]);
        pHeap[b] = nullptr;
        pSpots[b] = nullptr;
        pChains[b] = nullptr;
        pCorners[0][b] = pCorners[1][b] = pCorners[2][b] = nullptr;
        tableLines[b].RemoveAll();
    }
}

void CContours::Init_Contours_Mem(int heapBytes, int maxSpots, int maxChains, int maxCorners) {
    if (bMemReady)
        return;
    heapBytes = std::max(heapBytes, 0);
    maxSpots = std::max(maxSpots, 0);
    maxChains = std::max(maxChains, 0);
    maxCorners = std::max(maxCorners, 0);
    bool failed = false;
    for (int b = 0; b < kBuffers && !failed; ++b) {
        const bool small = b == kBuffers - 1;
        const int heapB = small ? heapBytes >> 3 : heapBytes;
        const int spotsB = small ? maxSpots >> 4 : maxSpots;
        const int chainsB = small ? maxChains >> 2 : maxChains;
        const int cornersB = small ? maxCorners >> 2 : maxCorners;

        tableLines[b].RemoveAll();
        pHeap[b] = allocArray<BYTE>(heapB);
        pSpots[b] = pHeap[b] ? allocArray<SPOT_INFO>(spotsB) : nullptr;
        pChains[b] = pSpots[b] ? allocArray<CHAIN_INFO>(chainsB) : nullptr;
        void* corners = pChains[b] ? allocate(static_cast<size_t>(cornersB) * kCornerRecordBytes) : nullptr;
        pCorners[0][b] = pCorners[1][b] = pCorners[2][b] = corners;
        failed = corners == nullptr;

        heapSize[b] = heapLeft[b] = heapB;
        heapInd[b] = 0;
        nSpots[b] = 0;
        maxSpotIdx[b] = spotsB - 1;
        nChains[b] = 0;
        firstChain[b] = 0;
        maxChainIdx[b] = chainsB - 1;
        nCorners[1][b] = nCorners[2][b] = 0;
        cornerCap[b] = cornersB;
    }
    if (failed) {
        // Leave no buffer with storage from this call, nor a capacity that a writer could trust.
        releaseBuffers();
        for (int b = 0; b < kBuffers; ++b) {
            heapSize[b] = heapLeft[b] = heapInd[b] = 0;
            nSpots[b] = nChains[b] = firstChain[b] = 0;
            maxSpotIdx[b] = maxChainIdx[b] = -1;
            nCorners[0][b] = nCorners[1][b] = nCorners[2][b] = 0;
            cornerCap[b] = 0;
        }
        AfxThrowMemoryException();
    }
    scale = 1;
    minHLineLen = 35;
    minVLineLen = 45;
    bMemReady = true;
}

void CContours::Free_Contours_Mem() {
    Free_BarCode_Mem();
    if (!bMemReady)
        return;
    releaseBuffers();
    bMemReady = false;
}

void CContours::ReInitializMem(int maxSpots, int maxChains) {
    if (bMemReady && maxSpotIdx[0] + 1 == maxSpots && maxChainIdx[0] + 1 == maxChains)
        return;
    Free_Contours_Mem();
    const int spots = std::max(maxSpots, 0);
    // Heap: 1 MB up to 4,000 spots, growing with the cube of the spot count above (single precision,
    // truncated), capped to what a 32-bit heap counter holds.
    int heapBytes = kDefaultHeapBytes;
    if (spots > kDefaultSpots) {
        const float q = static_cast<float>(spots) / 4000.0f;
        const float bytes = q * q * q * 1048576.0f;
        heapBytes = bytes >= 2147483648.0f ? INT_MAX : static_cast<int>(bytes);
    }
    // 12.5 corner records per spot.
    const long long corners = static_cast<long long>(spots) * kDefaultCorners / kDefaultSpots;
    Init_Contours_Mem(heapBytes, maxSpots, maxChains,
                      static_cast<int>(std::min<long long>(corners, INT_MAX)));
}

unsigned char* CContours::Heap_GetFreeSpace(int buf, int& left) {
    left = 0;
    if (!validBuf(buf) || !pHeap[buf])
        return nullptr;
    left = std::max(heapLeft[buf], 0);
    return pHeap[buf] + heapInd[buf];
}

void CContours::Heap_AllocSpace(int buf, int n) {
    if (!validBuf(buf))
        return;
    // A reservation never runs past the heap, so the free position stays inside it.
    n = std::clamp(n, 0, std::max(heapLeft[buf], 0));
    heapInd[buf] += n;
    heapLeft[buf] -= n;
}

void CContours::Heap_Clear(int buf) {
    if (!validBuf(buf))
        return;
    heapInd[buf] = 0;
    nSpots[buf] = 0;
    heapLeft[buf] = heapSize[buf];
}

void CContours::SetComputeLinesOnly(int on) {
    bComputeLinesOnly = on;
}

void CContours::StartFunc1() {
    funcMarker = 0;
}
void CContours::EndFunc1() {
    funcMarker = 1;
}
void CContours::StartFunc2() {
    funcMarker = 2;
}
void CContours::EndFunc2() {
    funcMarker = 4;
}
void CContours::StartFunc3() {
    funcMarker = 4;
}
void CContours::EndFunc3() {
    funcMarker = 5;
}
void CContours::StartFunc4() {
    funcMarker = 4;
}
void CContours::EndFunc4() {
    funcMarker = 4;
}
