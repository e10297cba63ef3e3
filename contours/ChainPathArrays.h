// The working form of one unrolled path for the feature stages: every per-point value in an array of its
// own, so that the stages run over plain float arrays in vector lanes and touch only the values they use
// (a point record holds thirty of them), and the point accessors through which the min/max search reads
// either this form or the chain object's point records.
//
// Each array has kMargin slots before and after its points; a stage that reads neighbours past the path
// ends fills the margins it reads first (wrapped on a closed path, held at the end points of an open one).
#pragma once

#include "CChains.h"

#include "WinTypes.h"

#include <cstddef>
#include <vector>

namespace quindle::contours {

class PathArrays {
public:
    static constexpr int kMargin = 8;

    // Room for n points in every array; a grown form loses its values.
    void reserve(int n);

    float* x = nullptr; // path coordinates
    float* y = nullptr;
    float* xSm = nullptr; // smoothed coordinates
    float* ySm = nullptr;
    float* xFit[4] = {}; // local cubic of x and y along the path
    float* yFit[4] = {};
    float* ang = nullptr; // direction, then the unwrapped direction function
    float* dAng = nullptr;
    float* bisAng = nullptr;
    float* dirFunc = nullptr; // the direction function from the signature's start point on
    float* ordX = nullptr;
    float* ordY = nullptr;
    UINT16* mark = nullptr;  // min/max point marks
    UINT16* label = nullptr; // direction labels of the table finder

private:
    static constexpr int kFloatArrays = 18;
    static constexpr int kShortArrays = 2;
    std::vector<float> m_floats;
    std::vector<UINT16> m_shorts;
    int m_room = -1;
};

// The two forms the feature extraction works in by turns (one path in each, so that the last path done
// is still at hand while the next is unrolled), and the one the point-record members copy through; each
// per thread, kept from path to path.
PathArrays& featureArrays(int which);
PathArrays& recordArrays();

// The values a path stage leaves in the point records, written from the arrays for points 0..n-1: x, y,
// the smoothed coordinates, fits, directions, turns, bisectors, the direction function with its points,
// the direction labels (mmKind) and the min/max marks.
void writePointRecords(const PathArrays& a, int n, CHAIN_COORD_PARAMS* pts);

// Point access of the min/max search: path point i of the chain object's records, or of the arrays. Both
// give the same floats for the same path; identity() tells one set of points from another.
struct RecordPoints {
    CHAIN_COORD_PARAMS* p;
    float x(int i) const { return p[i].x; }
    float y(int i) const { return p[i].y; }
    float xSm(int i) const { return p[i].xSm; }
    float ySm(int i) const { return p[i].ySm; }
    float ang(int i) const { return p[i].ang; }
    float dAng(int i) const { return p[i].dAng; }
    float bisAng(int i) const { return p[i].bisAng; }
    float xFit(int i, int c) const { return p[i].xFit[c]; }
    float yFit(int i, int c) const { return p[i].yFit[c]; }
    void setMark(int i, UINT16 v) const { p[i].mmMark = v; }
    const void* identity() const { return p; }
};

struct ArrayPoints {
    const PathArrays* a;
    float x(int i) const { return a->x[i]; }
    float y(int i) const { return a->y[i]; }
    float xSm(int i) const { return a->xSm[i]; }
    float ySm(int i) const { return a->ySm[i]; }
    float ang(int i) const { return a->ang[i]; }
    float dAng(int i) const { return a->dAng[i]; }
    float bisAng(int i) const { return a->bisAng[i]; }
    float xFit(int i, int c) const { return a->xFit[c][i]; }
    float yFit(int i, int c) const { return a->yFit[c][i]; }
    void setMark(int i, UINT16 v) const { a->mark[i] = v; }
    const void* identity() const { return a->ang; }
};

} // namespace quindle::contours
