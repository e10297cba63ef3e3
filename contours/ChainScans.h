// Grid scans shared by the chain-location stages.
#pragma once

#include "CContours.h"

namespace quindle::contours {

constexpr unsigned kScanEnd = 0xFFFFFFFFu;

// What a band scan's visitor can use, in pixels: spots registered left of colFrom or right of colTo,
// or ending below bottomTo, are of no use to it, nor is any spot ending above the scanned spot's top.
struct BandUse {
    int colFrom = 0;
    int colTo = 0x7FFFFFFF;
    int bottomTo = 0x7FFFFFFF;
};

// Visits the spots registered in the band of grid rows around spot s (one spot height above and below
// it: y from 2 Top - Bottom to 2 Bottom - Top), cell rows from the bottom up, each left to right: the
// order of SetRowsBand(0, ...) with GetNextBoxSpot, walked straight over the cell rows (these scans are
// the bulk of chain location). The scan ends early at a spot that lies above s when the spot after it
// in index order does too: spots are numbered in raster order, so the ones still to come lie higher
// still. Ids outside the buffer's nSp spots (a grid built for another buffer) are passed over.
// visit(id) returns false to end the scan.
//
// With use given and spots registered at (Left, Bottom), cells that can hold nothing of use are not
// read, which changes nothing in what the visitor sees: a cell row below the one of s.Top holds only
// spots ending at or below s.Top, where the early stop cannot fire, so only the columns of use are
// read there; the row of s.Top is read whole, for the early stop; rows above it hold only spots ending
// above s.Top.
template <class Visit>
void scanBandAround(const CContours& store, const SPOT_INFO* spots, int nSp, const SPOT_INFO& s, Visit visit,
                    const BandUse* use = nullptr) {
    if (!store.HoldsIds())
        return;
    const int sh = store.shift;
    const int y0 = 2 * s.Top - s.Bottom, y1 = 2 * s.Bottom - s.Top;
    const int r0 = y0 >> sh;
    int r1 = y1 >> sh;
    if (r1 < r0)
        r1 = r0 + 1;
    const int lastRow = store.nRows - 1, lastCol = store.nCols - 1;
    auto clampTo = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    int rowLo = clampTo(r0, 0, lastRow), rowHi = clampTo(r1, 0, lastRow);
    int topRow = -1, colLo = 0, colHi = lastCol;
    if (use && !store.bRegisterByCenter) {
        topRow = s.Top >> sh;
        rowLo = rowLo > topRow ? rowLo : topRow;
        rowHi = rowHi < (use->bottomTo >> sh) ? rowHi : (use->bottomTo >> sh);
        colLo = clampTo(use->colFrom >> sh, 0, lastCol);
        colHi = clampTo(use->colTo >> sh, 0, lastCol);
    }
    for (int r = rowHi; r >= rowLo; --r) {
        UINT32* const* const row = store.rows[r];
        const int cFrom = r == topRow ? 0 : colLo, cTo = r == topRow ? lastCol : colHi;
        for (int c = cFrom; c <= cTo; ++c) {
            const UINT32* const cell = row[c];
            if (!cell)
                continue;
            const UINT32 n = cell[0];
            for (UINT32 k = 1; k <= n; ++k) {
                const UINT32 q = cell[k];
                if (q >= static_cast<UINT32>(nSp))
                    continue;
                if (spots[q].Bottom < s.Top && static_cast<int>(q) != nSp - 1 && spots[q + 1].Bottom < s.Top)
                    return;
                if (!visit(static_cast<int>(q)))
                    return;
            }
        }
    }
}

// Number of usable spots of a buffer: its count, within its capacity.
inline int bufferSpots(const CContours& store, int bufN) {
    if (bufN < 0 || bufN >= CContours::kBuffers || !store.pSpots[bufN])
        return 0;
    const int n = store.nSpots[bufN], cap = store.maxSpotIdx[bufN] + 1;
    return n < 0 ? 0 : (n < cap ? n : cap);
}

} // namespace quindle::contours
