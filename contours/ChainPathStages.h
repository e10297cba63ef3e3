// The stages of the path features over the arrays of the working form (ChainPathArrays.h): smoothing,
// the nine-point fits with their directions, the unwrapped direction function, the change of direction
// with the bisectors, and the fixed-length direction signature. The chain object's point-record members
// run the same stages on copies of the records' values, so each stage is written once.
//
// Arrays passed as "with margins" have PathArrays::kMargin slots before and after their n points; the
// stage fills the margins it reads.
#pragma once

namespace quindle::contours::path_stages {

// Gaussian smoothing of the n points x, y (with margins) into xSm, ySm; a path whose ends lie within
// 4 pixels of each other is smoothed as closed. The taps (2 to 7) grow with the path length.
void smooth(float* x, float* y, int n, float* xSm, float* ySm);

// The nine-point least-squares fits (cubic, else quadratic in the path parameter) of the n points x, y
// (with margins; wrapped when closed, else held at the ends): coefficients into xFit[0..3], yFit[0..3]
// and the path direction into ang, in degrees (0, 360]. A point whose fit has no slope takes the step to
// the next point, and where that is none too the direction before it (spot names it in the trace).
void fitDirections(float* x, float* y, int n, bool closed, bool cubic, float* const xFit[4],
                   float* const yFit[4], float* ang, int spot);

// The direction function: ang unwrapped along the path (each value within half a turn of the one
// before), shifted by whole turns so that its mean lies within (-270, 270), into out (may be ang).
void unwrapDirections(const float* ang, float* out, int n);

// The change of direction at every point from the directions one and two points away (ang with
// margins, wrapped) into dAng, the bisector of the arms into bisAng; returns the sum of the changes.
float turnsAndBisectors(float* ang, int n, float* dAng, float* bisAng);

// The direction signature: the direction function from the topmost crossing of x = cx (above bottom)
// once round the path, forward or (reverse) backward and turned by half a turn, into dirFunc with the
// points it belongs to in ordX, ordY, and its len samples, less the whole turns of its mean, into out.
void signature(const float* x, const float* y, const float* ang, int n, bool reverse, float cx, float bottom,
               float* dirFunc, float* ordX, float* ordY, float* out, int len);

} // namespace quindle::contours::path_stages
