// Local extrema of integer and float profiles, and the signed distance of a point from a line.
#include "CMat.h"

#include "numeric/CMat_Internal.h"

#include <cmath>

using quindle::detail::findExtrema;
using quindle::detail::Outside;

// The three extremum finders run one shared template scan and differ only in sample type and
// Outside policy; the distance function stands apart and keeps no state.
int CMat::FindLocalExtremaInt(const int* a, int n, EXTREMUM_INFO* out, int radius) {
    return findExtrema<Outside::kSkip>(a, n, out, radius);
}

int CMat::FindLocalExtremaPadded(const float* a, int n, EXTREMUM_INFO* out, int radius) {
    return findExtrema<Outside::kEndValue>(a, n, out, radius);
}

int CMat::FindLocalExtremaFloat(const float* a, int n, EXTREMUM_INFO* out, int radius) {
    return findExtrema<Outside::kMargin>(a, n, out, radius);
}

float CMat::SignedDistToLine(float slope, float intercept, bool yOfX, float p1, float p2) {
    // With yOfX false the line reads p1 = slope * p2 + intercept, so a vertical line has slope 0.
    const float u = yOfX ? p1 : p2;
    const float v = yOfX ? p2 : p1;
    // Foot of the perpendicular from (u, v): slope 1, intercept 0 and point (0, 2) give t = 1, w =
    // 1, d = sqrt(2).
    const float t = (slope * v + u - slope * intercept) / (slope * slope + 1.0f);
    const float w = slope * t + intercept;
    const float d = std::sqrt((t - u) * (t - u) + (w - v) * (w - v));
    // Negative when v lies below the line, whichever coordinate v is.
    return w > v ? -d : d;
}
