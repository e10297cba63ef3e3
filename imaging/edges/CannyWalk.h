// Helpers of the Canny edge walks shared by the followers and the 16-code tracer: the three images
// addressed by one pixel index, the neighbour steps of the direction codes, bounded point lists and the
// walk of one half of an edge.
#pragma once

#include "Canny.h"

#include "ImageAccess.h"
#include "imaging/edges/CannySeedRows.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quindle::imaging::canny_detail {

// The neighbour step of a direction code: codes pair onto the eight neighbours, 0 and 1 up, 2 and 3 up
// to the right, 4 and 5 right, ... 14 and 15 up to the left (x to the right, y downward).
constexpr int kStepDx[Canny::kDirections] = {0, 0, 1, 1, 1, 1, 1, 1, 0, 0, -1, -1, -1, -1, -1, -1};
constexpr int kStepDy[Canny::kDirections] = {-1, -1, -1, -1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, -1, -1};

inline bool diagonalCode(int c) {
    return (c & 2) != 0;
}

// The magnitude, direction and edge images of a walk, addressed by one pixel index that counts stored
// rows from the bottom of the picture (index = (height - 1 - y) x span + x), with the step offsets.
struct EdgeMaps {
    const uint16_t* mag = nullptr;
    const BYTE* dir = nullptr;
    BYTE* edge = nullptr;
    int span = 0;
    int width = 0, height = 0;
    int stepOffset[Canny::kDirections] = {};

    // False unless the three images share size and span (the magnitude's span in 16-bit values).
    bool bind(CImage& magnitude, CImage& direction, CImage& edges) {
        width = magnitude.GetWidth();
        height = magnitude.GetHeight();
        if (width <= 0 || height <= 0 || magnitude.GetBitCount() != 16 || !magnitude.GetBits())
            return false;
        span = magnitude.GetSpan() / 2;
        for (const CImage* img : {&direction, &edges})
            if (img->GetBitCount() != 8 || img->GetWidth() != width || img->GetHeight() != height ||
                img->GetSpan() != span)
                return false;
        // The last row of the picture is the first stored row: the base of the pixel index.
        mag = RowTable<const uint16_t>(magnitude)[height - 1];
        dir = RowTable<const BYTE>(direction)[height - 1];
        edge = RowTable<BYTE>(edges)[height - 1];
        for (int c = 0; c < Canny::kDirections; ++c)
            stepOffset[c] = kStepDx[c] - kStepDy[c] * span;
        return true;
    }
    const BYTE* edgeRow(int r) const { return edge + static_cast<size_t>(r) * span; }
    BYTE* edgeRow(int r) { return edge + static_cast<size_t>(r) * span; }
    const uint16_t* magRow(int r) const { return mag + static_cast<size_t>(r) * span; }
};

// Clears the first and last rows and, in every row, column 0 and the columns from width - 1 to the end
// of the stored row, so that no candidate touches the border and every walk stays inside the image.
inline void clearBorder(CImage& edges) {
    const int w = edges.GetWidth(), h = edges.GetHeight(), span = edges.GetSpan();
    if (w <= 0 || h <= 0)
        return;
    const RowTable<BYTE> rows(edges);
    for (int y = 0; y < h; ++y) {
        BYTE* r = rows[y];
        if (y == 0 || y == h - 1) {
            std::memset(r, 0, static_cast<size_t>(span));
        } else {
            r[0] = 0;
            std::memset(r + (w - 1), 0, static_cast<size_t>(span - (w - 1)));
        }
    }
}

// Histogram (kHistBins) of the magnitudes of the candidates; magnitudes beyond the last bin count there.
// On a card about every fourth pixel is a candidate, so a branch per pixel would mispredict often: every
// pixel adds 0 or 1, into four interleaved tables so that neighbours of equal magnitude do not wait on
// each other.
inline void candidateHistogram(const EdgeMaps& maps, uint32_t* hist) {
    constexpr int kTables = 4;
    std::unique_ptr<uint32_t[]> counts(new uint32_t[kTables * Canny::kHistBins]());
    uint32_t* __restrict c = counts.get();
    // Vectors of pixels without a candidate (most of a page) are passed by one SIMD test.
    for (int r = 0; r < maps.height; ++r)
        quindle::simd::cannyCandidateCounts(maps.edgeRow(r), maps.magRow(r), maps.width, Canny::kCandidate, c,
                                            Canny::kHistBins);
    for (int i = 0; i < Canny::kHistBins; ++i)
        hist[i] = c[i] + c[Canny::kHistBins + i] + c[2 * Canny::kHistBins + i] + c[3 * Canny::kHistBins + i];
}

// The seeds of one row, in order: the columns x < width whose edge byte is a candidate and whose
// magnitude is at least threshold, into found (room for width + 1); returns their number. Vectors of
// columns without a seed (most of them) are passed by one SIMD test; the others are gathered without a
// branch.
inline int rowSeeds(const BYTE* __restrict e, const uint16_t* __restrict m, int width, int threshold,
                    int* __restrict found) {
    return quindle::simd::cannyRowSeeds(e, m, width, threshold, Canny::kCandidate, found);
}

// Every candidate not taken by a walk becomes 0, and the chain marks get their colours.
inline void finishEdgeImage(CImage& edges, EdgeMaps& maps) {
    for (int r = 0; r < maps.height; ++r) {
        BYTE* __restrict e = maps.edgeRow(r);
        for (int x = 0; x < maps.width; ++x)
            e[x] = e[x] == Canny::kCandidate ? 0 : e[x];
    }
    edges.SetPaletteColor(Canny::kChainStart, 0x0000C0);
    edges.SetPaletteColor(Canny::kChainEnd, 0x00C000);
    edges.SetPaletteColor(252, 0xC00000);
}

// A point list of a walk: two ints per point, the point packed as (y << 16) + x and its pixel index.
// The room is fixed; a walk stops when its list is full.
struct PointList {
    std::unique_ptr<int[]> data;
    int capacity = 0; // points
    int count = 0;    // points

    explicit PointList(int points)
        : data(new int[2 * static_cast<size_t>(std::max(points, 1))]), capacity(std::max(points, 1)) {}
    bool full() const { return count >= capacity; }
    void push(int x, int y, int index) {
        data[2 * count] = static_cast<int>((static_cast<unsigned>(y) << 16) + static_cast<unsigned>(x));
        data[2 * count + 1] = index;
        ++count;
    }
    int x(int i) const { return static_cast<int>(static_cast<unsigned>(data[2 * i]) & 0xFFFFu); }
    int y(int i) const { return static_cast<int>(static_cast<unsigned>(data[2 * i]) >> 16); }
    int index(int i) const { return data[2 * i + 1]; }
};

// One half of a walk from the current end (x, y, pixel index p). Forward halves (firstCode 0) take the
// codes d, d + 2, ..., d + 8 of the current pixel's code d, backward halves (8) d + 8 ... d + 16: the
// candidate of greatest magnitude wins (the first on ties; a magnitude of 0 never wins), is marked 255,
// appended and its magnitude added to sum. With ClearCorners the two pixels beside a diagonal step become
// 0 unless they are 255. The walk ends when no candidate is left, when the list is full, or (StopNearEnd)
// after more than 7 points in all when the new point lies within one pixel of (stopX, stopY). Candidates
// lie off the border (clearBorder), so every neighbour read is inside the image.
template <bool ClearCorners, bool StopNearEnd>
void walkHalf(const EdgeMaps& maps, PointList& list, int firstCode, int& n, long long& sum, int x, int y,
              int p, int stopX, int stopY) {
    const uint16_t* mag = maps.mag;
    const BYTE* dir = maps.dir;
    BYTE* edge = maps.edge;
    while (!list.full()) {
        const int d = dir[p];
        if (d >= Canny::kDirections)
            return;
        // The five neighbours are read whatever their bytes say and chosen by selects: which of them
        // are candidates changes from step to step, and a branch on it mispredicts.
        int best = 0, bestCode = -1;
        for (int k = 0; k < 5; ++k) {
            const int c = (d + firstCode + 2 * k) & (Canny::kDirections - 1);
            const int q = p + maps.stepOffset[c];
            const int v = edge[q] == Canny::kCandidate ? mag[q] : 0;
            const bool better = v > best;
            best = better ? v : best;
            bestCode = better ? c : bestCode;
        }
        if (bestCode < 0)
            return;
        const int dx = kStepDx[bestCode], dy = kStepDy[bestCode];
        if (ClearCorners && diagonalCode(bestCode)) {
            BYTE& a = edge[p + dx];
            BYTE& b = edge[p - dy * maps.span];
            a = a == Canny::kEdge ? a : 0;
            b = b == Canny::kEdge ? b : 0;
        }
        p += maps.stepOffset[bestCode];
        x += dx;
        y += dy;
        edge[p] = Canny::kEdge;
        list.push(x, y, p);
        sum += best;
        ++n;
        if (StopNearEnd && n > 7 && std::abs(x - stopX) <= 1 && std::abs(y - stopY) <= 1)
            return;
    }
}

} // namespace quindle::imaging::canny_detail
