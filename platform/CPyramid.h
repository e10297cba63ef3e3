// The camera library's image pyramid: Gaussian levels made by 5-tap binomial reduction (1 4 6 4 1 in
// both directions, then every second pixel), Laplacian levels as a level minus its coarser neighbour
// expanded back to its size.
//
// Five Gaussian levels of a 2048 x 1536 frame take 0.96 ms (8-bit) and 3.6 ms (24-bit), level 0's copy
// included, against 0.83 and 3.7 ms for OpenCV's buildPyramid; the finest Laplacian level of two takes
// 2.9 and 12 ms against 3.1 and 9.3 ms for OpenCV's pyrDown, pyrUp and difference into buffers it keeps
// between calls (PyramidBench, one thread).
#pragma once

#include "CImage.h"

class CPyramid {
public:
    // The levels, finest first: level k is the image reduced by 2^k in both directions, (w + 1) / 2 x
    // (h + 1) / 2 per step. Must stay the first data member: callers read the finest level through it.
    CImage* m_levels;

    // levels is clamped to 1 .. the number of halvings that leave at least one pixel. Level 0 is a copy
    // of the image; the others are made by MakeGaussian. Images of 8, 24 and 32 bits are handled; of
    // other depths only level 0 exists and both makers return false.
    CPyramid(int levels, const CImage& image);
    // A pyramid of blank 8-bit level images for masks that the caller writes directly: levels (at least
    // 1) images, level L just large enough that every coordinate of the image, divided by 2^L and rounded
    // half away from zero, lies inside it (width x height at level 0, 506 x 320 at level 1 for 1011 x 638).
    // The flag is the caller's kind of level images; 1 (masks) is the only kind, and every value gives it.
    CPyramid(int levels, int width, int height, int flag);
    ~CPyramid();
    CPyramid(const CPyramid&) = delete;
    CPyramid& operator=(const CPyramid&) = delete;

    int GetLevels() const { return m_count; }
    CImage& operator[](int k) { return m_levels[k]; }
    const CImage& operator[](int k) const { return m_levels[k]; }

    // Fills the levels from the image as given (level 0 becomes the image again after MakeLaplacian);
    // false for an empty image or an unhandled depth.
    bool MakeGaussian();
    // Turns every level but the coarsest into a Laplacian level: the Gaussian level minus the next one
    // expanded to its size (1 6 1 / 8 and 4 4 / 8 interpolation per axis), plus 128, kept to 0 .. 255,
    // byte by byte at the level's depth; so a byte above 128 is detail brighter than its surroundings.
    // The Gaussian levels are made first when MakeGaussian has not run. With other null the levels are
    // replaced; otherwise other receives the Laplacian levels (as many as this pyramid has) and this
    // pyramid keeps its Gaussian ones. False where MakeGaussian is.
    bool MakeLaplacian(CPyramid* other);

private:
    enum class State { Copied, Gaussian, Laplacian };
    int m_count = 0;
    State m_state = State::Copied;
    CImage m_source; // the image as given while level 0 holds its Laplacian
};
