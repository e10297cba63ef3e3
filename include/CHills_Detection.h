// Hills and valleys of one-dimensional grey-level profiles (rows, columns, histograms, projections), the
// extremes of a profile's derivative, and the local contrast stretches by vertical strips and tiles.
#pragma once

#include "CImage.h"
#include "QuindleExport.h"

#include <cstdint>

// A point of a tracked line: the row first, then the column.
struct HILL_POINT {
    float y;
    float x;
};

// One flat extreme of a profile: a hill top (kind 3) or a valley bottom (kind 4). Callers step through
// arrays of these, so the layout (thirteen 32-bit fields in this order) is part of the interface.
struct ST_HILL_VALLY {
    int32_t first;       // first sample of the extreme's flat run
    int32_t last;        // last sample of that run (first == last for a single sample)
    int32_t line;        // the caller's profile number
    int32_t level;       // profile value at last (byte and int profiles)
    float fLevel;        // profile value at last (float profiles)
    int32_t depth;       // amplitude against the neighbouring extremes (byte and int profiles)
    float fDepth;        // amplitude (float profiles)
    float grad;          // half the steepest scaled slope of the run leading here (> 0 hill, < 0 valley)
    int32_t gradPos;     // sample where that slope was measured
    float nextGrad;      // grad of the run leaving this extreme
    int32_t nextGradPos; // its sample
    int32_t kind;        // 3 hill, 4 valley, 5 cancelled
    int32_t spare;       // never written by the analysers
};
static_assert(sizeof(ST_HILL_VALLY) == 13 * 4, "ST_HILL_VALLY is thirteen 32-bit fields");

// One extreme of a profile's five-tap derivative.
struct ST_GRAD {
    int32_t line;  // the caller's profile number
    int32_t pos;   // sample index
    int32_t value; // the derivative there
    int32_t spare; // never written
    int32_t kind;  // 2 local maximum of the derivative, 1 local minimum
};
static_assert(sizeof(ST_GRAD) == 5 * 4, "ST_GRAD is five 32-bit fields");

// Profiles are given as a pointer p, a sample count n and a step in elements (not bytes): sample k is
// p[k * step]. The step may be negative; a column of an image read from the top row steps by minus the
// row span, since rows are stored bottom-up. The analysers never check the room of their output arrays:
// out holds n records.
class QUINDLE_API CHills_Detection {
public:
    static constexpr int kMaxLines = 100;
    static constexpr int kMaxRoots = 10;

    // maxPoints is the capacity of each tracked line (callers pass the image width), height is kept for
    // the caller (the image height, or 1). Allocates the 100 point arrays.
    CHills_Detection(int maxPoints, int height);
    // Copies are deep: each object owns its own point arrays.
    CHills_Detection(const CHills_Detection& other);
    CHills_Detection& operator=(const CHills_Detection& other);
    virtual ~CHills_Detection();

    // The flat extremes of a profile, hills and valleys alternating in sample order; returns their
    // number (0 for fewer than three samples). Sample n - 1 is never examined. The byte form writes
    // depth only for valleys and leaves nextGrad and depth unwritten when it finds a single extreme; the
    // int and float forms write depth (fDepth) for every record.
    int FillHillsVallys(unsigned char* p, int line, ST_HILL_VALLY* out, int step, int n);
    int FillHillsVallys(int* p, int line, ST_HILL_VALLY* out, int step, int n);
    int FillHillsVallys(float* p, int line, ST_HILL_VALLY* out, int step, int n);
    // Rewrites depth as the larger amplitude against the neighbouring extremes of opposite kind and
    // cancels (kind 5) every record below 20, in place; returns the number of cancelled records.
    int CancelLowGradHillsVallys(ST_HILL_VALLY* recs, int n);
    // work (n ints) receives the derivative -1 -2 0 2 1 (0 at the two samples of each end), out its
    // local extremes whose magnitude exceeds threshold; returns their number (0 below five samples).
    int FillGrads(unsigned char* p, int line, ST_GRAD* out, int step, int n, int* work, int threshold);

    // Local contrast stretches of 8-bit images in place (other depths are left unchanged).
    //
    // Vertical strips (at most 16): each strip's histogram over itself and its two neighbours cuts frac
    // of the pixels at each end and maps the rest onto 0..250; neighbouring strips' tables are blended.
    void HistogramStratch(CImage& img, int nStrips, float frac);
    // Tiles (at most 32 across): each tile's histogram cuts fracLow dark and fracHigh light pixels and
    // maps the range onto 20..240 (a tile of range 25 or less keeps its levels); the four tables around a
    // pixel are blended bilinearly. The last column and row keep their values.
    void HistogramStratch2D(CImage& img, int nTiles, float fracLow, float fracHigh);
    // 24-bit images: tiles (at most 16 x 16) over all three channels, each tile's range averaged with the
    // tiles within two of it and mapped onto 10..230, without blending. Other depths are left unchanged.
    void HistogramStratch2D_Col(CImage& img, int nTiles, float fracLow, float fracHigh);
    // Diagnostic painters: the levels are capped at 249 and the hills and valleys of the row and column
    // profiles are painted in the overlay entries 250..255 (MinMax), or the rises and falls between the
    // extremes of the derivative in 10, 90, 170 and 250 (Grad). The floats of MinMax are not used.
    void HistogramStratch2D_HillsVallysByMinMax(CImage& img, float, float);
    void HistogramStratch2D_HillsVallysByGrad(CImage& img, int threshold);

    // ---- Line tracking over hills ------------------------------------------------------------------
    // Bright, roughly horizontal ridges of an 8-bit image followed from left to right as polylines of one
    // point per column, joined across gaps, filtered, smoothed and crossed with the reference circle of
    // the blade roots. Images of other depths, or smaller than 33 pixels either way, give no marks and no
    // lines. Mark value 0 is a hill pixel, 2 a pixel already taken into a line.
    //
    // dst = 0 where src has a hill pixel: nothing within 3 rows above or below is brighter, everything 4
    // to 15 rows away is darker. Other pixels of dst are kept. dst must have src's size.
    void MarkVerticalHills(CImage& src, CImage& dst);
    // Inside the 16-pixel margin: dst = 0 on the 0 pixels of marks whose traced line (16 steps each way)
    // makes 15 steps or more, 1 on shorter ones, and at least 5 elsewhere.
    void FilterNonLineHils(CImage& marks, CImage& dst);
    // Traces the 0 pixels of img (set to 2 as they are taken) into at most 100 lines, column by column.
    void CollectLines(CImage& img);
    // Every point of line i becomes (0, 0); an index outside the table does nothing.
    void CleanLine(int i);
    // m_start and m_end of every collected line from its points; with activate every line takes part.
    void InitLinesParameters(bool activate);
    // Drops one-point lines that another line starts beside (same column, within 3 rows).
    void Remove1pixLines();
    // Joins each active line to the nearest admissible start to its right, bridging the gap with a
    // straight segment; returns the number of joins. A join that would overflow the line's capacity
    // (m_nMaxPoints points) is not made.
    int ConnectLines();
    // Drops lines shorter than a sixth of the mean length of the five longest.
    void FilterLines();
    // Rows of every active line averaged over +-r points in place, left to right.
    void SmoothLines(int r);
    // Drops a line whose columns lie within a longer line's and whose rows overlap it.
    void RemoveIdenticalLines();
    // Draws the reference arc (value 0) into img and keeps its points in m_arc.
    void Draw_BladesRoots(CImage& img);
    // Where the active lines enter the reference circle (at most 10, further crossings are dropped),
    // sorted by row and traced.
    void FindBladesRoots();
    // The whole chain: the lines' points are drawn into img with value 3, the arc with 0, and palette
    // entries 0 to 3 are set for display.
    void Locate_Hills(CImage& img);

    int m_nMaxPoints;
    int m_nHeight;
    HILL_POINT* m_pLine[kMaxLines];
    int m_nLinePoints[kMaxLines];
    int m_bActive[kMaxLines];
    HILL_POINT m_start[kMaxLines];
    HILL_POINT m_end[kMaxLines];
    HILL_POINT m_arc[kMaxLines];
    int m_nLines;
    int m_nArc;
    HILL_POINT m_roots[kMaxRoots];
    int m_nRoots;

private:
    void copyFrom(const CHills_Detection& other);
    void releaseLines();
};
