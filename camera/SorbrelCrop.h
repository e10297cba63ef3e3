// Internal pieces of the camera-scanner crop and tilt: the edge-segment record, the remembered crops
// per side, and the steps of the card-edge search (SorbrelEdges.cpp) and of the brightness search for
// the card's top (SorbrelCardTop.cpp).
#pragma once

#include "CImage.h"
#include "CStopWatch.h"
#include "WinTypes.h"

#include "CVector.h"

#include <cstdint>
#include <memory>

namespace quindle::camera {

// One straight piece of a card edge in the working image, full-resolution pixels. A cleared segment
// has every field 0 except the intercept, -100.
struct EDGE_SEGMENT {
    int32_t x1, y1;  // first point
    int32_t x2, y2;  // last point
    int32_t length;  // x2 - x1
    float strength;  // mean mark value along the traced ridge
    float slope;     // rows per column of the least-squares line
    float intercept; // row = slope * column + intercept
};
static_assert(sizeof(EDGE_SEGMENT) == 32, "EDGE_SEGMENT is eight 32-bit fields");

constexpr int kMaxSegments = 512;     // per band
constexpr int kMaxReducedRows = 4096; // the search refuses working images higher than this

inline EDGE_SEGMENT clearedSegment() {
    EDGE_SEGMENT s{};
    s.intercept = -100.0f;
    return s;
}

// Crops remembered between calls. The rectangle and angle slot of a side is 1 for side 1 and 0 for
// every other side; the size slot is 0 for side 0 and 1 for every other side (so side -1 shares the
// rectangle of side 0 and the size of side 1).
struct SorbrelCropMemory {
    RECT rect[2] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
    float angleDeg[2] = {0, 0};
    int width[2] = {300, 300};
    int height[2] = {300, 300};
    std::unique_ptr<CStopWatch> watch; // made at the first call

    static int rectSlot(int side) { return side == 1 ? 1 : 0; }
    static int sizeSlot(int side) { return side == 0 ? 0 : 1; }
};

// The process-wide memory of the crops.
SorbrelCropMemory& sorbrelCropMemory();

// Scanner class of a device code (0 to 31): 6, 7 -> 3; 8 -> 4; 1, 5 -> 2; 2, 3, 4 -> 1; others 0.
int SorbrelScannerClass(int deviceCode);
// Device code of the camera data's source value: rounded half away from zero, shifted right by 5
// (arithmetic), low 5 bits. Values that are not numbers or lie beyond the 64-bit range give 0.
int SorbrelDeviceCode(double source);

// ---- Edge search (SorbrelEdges.cpp). Mark maps are rows x stride bytes, row-major. -------------------

// Marks the profile peaks of rows [first, last) of column c: a strict rise starts a run, equal values
// continue it, and a strict fall after a run whose value exceeds 40 writes min(value, 255) at the run's
// middle row (the upper one for an even length). The walk starts from the value 0 before row first; a
// run still open at the end is not marked. profile is indexed by row.
void MarkProfilePeaks(BYTE* marks, int stride, const int* profile, int first, int last, int c);

// Follows the ridge of marks starting at (c, y) to the right, erasing it, and appends each point (c *
// factor / bytesPerPixel, y * factor) to xs and ys. Returns the mean mark value of the points summed (0
// for none). rows bounds the map; look-ups outside it read 0.
float TraceRidge(BYTE* marks, int stride, int rows, int c, int y, int factor, int bytesPerPixel,
                 CVector<int>& xs, CVector<int>& ys);

void SortSegmentsByLength(EDGE_SEGMENT* segments, int n);
void MergeSegmentInto(EDGE_SEGMENT* segments, int keep, int absorbed);
void MergeCollinearSegments(EDGE_SEGMENT* segments, int n, int minLength);
// The index of the best-scoring segment at least minLength long, -1 when none scores above 0.
int ChooseEdgeSegment(const EDGE_SEGMENT* segments, int n, int minLength, int expectedRow);
float PointLineDistance(float slope, float intercept, int x, int y);

// ---- Card top by brightness (SorbrelCardTop.cpp). ----------------------------------------------------

constexpr int kCardTopNotFound = INT32_MIN;

// Row of the card's top in rows [r0, r0 + n) of the reduced 8- or 24-bit image, relative to r0 (from a
// dark line just inside the top, 20 rows further; see the source); kCardTopNotFound when too few
// columns show the top, and for other depths.
int FindCardTopByBrightness(const CImage& reduced, int r0, int n);

} // namespace quindle::camera
