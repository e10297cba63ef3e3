// Stateless numeric toolkit for one-dimensional signal work: profile smoothing and local extrema,
// histogram hills and grey thresholds, least-squares and robust line fits, and the two-segment line test.
// A CMat carries no data; callers make one on the stack and every operation ignores the object. Exported
// for hosts that threshold by the histogram hills themselves.
#pragma once

#include "CImage.h"
#include "CRect.h"
#include "CVector.h"
#include "QuindleExport.h"

// One local extremum of a profile.
struct EXTREMUM_INFO {
    int position; // index in the profile; the centre of a plateau for a minimum
    int value;    // the profile value there (float profiles: value + 0.5 truncated)
    int type;     // 1 maximum, 2 minimum
};

// One hill of a histogram. Each finder writes only its own fields; the others keep what the caller's
// array held.
struct HIST_HILL {
    int height;       // count at the peak
    int position;     // peak: a bin in FindHistHills, a grey level (4 x bin) in the image finders
    int leftWidth;    // peak to the hill's left border
    int leftSlope;    // half the peak height over the steepest rise of the left flank
    int risePosition; // bin of the steepest rise
    int leftMass;     // percent of the histogram's total in the left half of the hill
    int rightWidth;   // peak to the hill's right border
    int rightSlope;   // half the peak height over the steepest fall of the right flank
    int fallPosition; // bin of the steepest fall
    int rightMass;    // percent of the total in the right half
    int mass;         // percent of the total in the hill (smoothed count sum in two image finders)
    int area;         // pixels of the examined rectangle (image finders)
};
static_assert(sizeof(HIST_HILL) == 12 * sizeof(int), "HIST_HILL is twelve 32-bit fields");
static_assert(sizeof(EXTREMUM_INFO) == 3 * sizeof(int), "EXTREMUM_INFO is three 32-bit fields");

class QUINDLE_API CMat {
public:
    CMat() = default;
    virtual ~CMat() = default;

    // --- Profiles (CMat_Smooth.cpp). Output arrays hold n elements and are distinct from the input.

    // Median of a[0..n-1], sorting a ascending in place; even n gives the lower-rounded mean of the two
    // middle values. 0 for n < 1.
    int MedianInt(int* a, int n);
    // Moving average over a padded copy; out[i] is the mean of window samples starting h = window/2
    // before in[i]. borderMode: 0 constant fill, 1 mirror (edge repeated), 2 replicate, 3 wrap,
    // other values pad with 0.
    void SmoothPadded(const float* in, float* out, int n, int window, int borderMode, float fill);
    // Integer moving average whose window shrinks at the borders; for window >= n every output is the
    // mean of the samples within window/2 of it.
    void SmoothInt(const int* in, int* out, int n, int window);
    // Float moving average with shrinking borders (the left border one sample shorter than SmoothInt's).
    void SmoothFloat(const float* in, float* out, int n, int window);
    // Centred moving average of width 2*(window/2)+1 replacing the input; needs n >= that width
    // (shorter profiles are left unchanged).
    void SmoothInPlace(float* a, int n, int window);
    // Fills valleys narrower than w in place: a sample below half the maxima within w on both sides
    // becomes the mean of those maxima. Returns the sum of the profile afterwards. Needs n > 2w (a
    // shorter profile is only summed).
    int FillNarrowDips(int* a, int n, int w);
    // Moving sum with the borders of SmoothFloat.
    void RunningSumInt(const int* in, int* out, int n, int window);
    // Phase (0 <= phase < period, steps of 0.35) at which the rising edges of a square wave of the given
    // period fall on the most pixels above 128; the middle of the last run of best phases.
    float FindPeriodPhase(const unsigned char* line, int n, float period);

    // Local minima and maxima within radius; neighbours farther than radius/2 must be strictly
    // greater (minimum) or smaller (maximum). At most two records per sample; returns the count.
    int FindLocalExtremaInt(const int* a, int n, EXTREMUM_INFO* out, int radius);
    // The float twin, with the end values repeated beyond the ends.
    int FindLocalExtremaPadded(const float* a, int n, EXTREMUM_INFO* out, int radius);
    // The float twin reading radius margin samples before a[0] and after a[n-1], which the caller
    // provides.
    int FindLocalExtremaFloat(const float* a, int n, EXTREMUM_INFO* out, int radius);
    // Perpendicular distance of point (p1, p2) from p2 = slope*p1 + intercept (yOfX) or
    // p1 = slope*p2 + intercept; negative when the line lies above the point along the dependent axis.
    float SignedDistToLine(float slope, float intercept, bool yOfX, float p1, float p2);

    // --- Histogram hills and thresholds (CMat_Hills.cpp).

    // Hills of an n-bin histogram above its noise level, at most maxHills, in ascending position.
    // *bestValue and *bestIndex are raised to the highest hill (not reset, so a caller can carry them
    // over several calls). Returns the number stored.
    int FindHistHills(const int* hist, int n, HIST_HILL* out, int maxHills, int* bestIndex, int* bestValue);
    // Hills of the 64-bin histogram of a rectangle (right and bottom exclusive, clipped to the image)
    // of an 8-bit image. Return the number stored; 0 for other depths, an empty rectangle or none.
    // Speed: about 2.6 Gpixel/s on a 1011 x 638 card, nearly all of it the counting pass.
    int FindImageHistHills(CImage& image, const CRect* rect, HIST_HILL* out, int maxHills);
    int FindImageHistHillsSmooth(CImage& image, const CRect* rect, HIST_HILL* out, int maxHills);
    // Hills from the maxima of the smoothed histogram, widened to the enclosing rise and fall of its
    // derivative; a single hill is paired with a second one where the histogram shows one.
    int FindImageHistHillsByDerivative(CImage& image, const CRect* rect, HIST_HILL* out, int maxHills,
                                       int radius);
    // Grey threshold below the background hill by factor/128 of its left width (inverted: above the
    // dark hill by its right width, mirrored). *confidence (normal mode only) is 10, lowered for
    // narrow heavy hills. 255 for an empty list.
    int ThresholdFromHills(const HIST_HILL* hills, int n, int inverted, int factor, int* confidence);

    // --- Line fits and robust estimates (CMat_LineFit.cpp). Lines are y = slope*x + intercept.

    // Least-squares line of the first n points (n < 1: all); slope 0 and intercept y[0] when x and y
    // differ in length or the x do not vary, both 0 for no points.
    void LinearRegression(const CVector<float>& x, const CVector<float>& y, float* slope, float* intercept,
                          int n);
    void LinearRegressionInt(const CVector<int>& x, const CVector<int>& y, float* slope, float* intercept,
                             int n);
    // Mean squared residual; *maxSq the largest. 10000 (maxSq untouched) when the lengths differ.
    float FitErrorInt(const CVector<int>& x, const CVector<int>& y, float slope, float intercept,
                      float* maxSq);
    // As FitErrorInt, measuring along the axis of smaller extent (x = slope*y + intercept for a set
    // that extends further in y).
    float FitError(const CVector<float>& x, const CVector<float>& y, float slope, float intercept,
                   float* maxSq);
    float Mean(const CVector<float>& v);
    // Mean of the values that at most half of the others lie farther than 2n/factor from.
    float ConsensusMean(const CVector<float>& v, float factor);
    // Mean of the values that at most half of the others differ from by more than tolerance relative
    // to their mean (retried at twice the tolerance); *kept the number used.
    float ConsensusMeanRelative(const CVector<float>& v, float tolerance, int* kept);
    // Weighted mean of the values in the heaviest bin of a weighted histogram whose bin count follows
    // the number of values (at most maxBins - 1; binWidth > 0 caps the bin width).
    void WeightedHistMode(const CVector<float>& v, const CVector<float>& w, float* result, int maxBins,
                          float binWidth);
    // Mode of b/a.
    void DominantRatio(const CVector<float>& a, const CVector<float>& b, float* result);
    // Mode of dy/dx over |dx| > 1, long differences weighing more.
    void DominantSlope(const CVector<float>& dx, const CVector<float>& dy, float* result);
    // As DominantSlope over dx > 1 with a pixel of slack taken off both differences.
    void DominantSlopeSlack(const CVector<float>& dx, const CVector<float>& dy, float* result);
    // DominantSlope of the differences of all point pairs.
    void PairwiseSlope(const CVector<float>& x, const CVector<float>& y, float* slope);
    void PairwiseSlopeTwoSets(const CVector<float>& x1, const CVector<float>& y1, const CVector<float>& x2,
                              const CVector<float>& y2, float* slope);
    // Slope from pairs half the list apart, intercept from the densest band of residuals.
    void RobustLineFit(const CVector<float>& x, const CVector<float>& y, float* slope, float* intercept);
    // Extreme and typical intercept of the points for a given slope.
    void InterceptMaxAndMode(const CVector<float>& x, const CVector<float>& y, float slope,
                             float* maxIntercept, float* intercept);
    void InterceptMinAndMode(const CVector<float>& x, const CVector<float>& y, float slope,
                             float* minIntercept, float* intercept);
    void InterceptMinAndModeMasked(const CVector<float>& x, const CVector<float>& y, const int* mask,
                                   float slope, float* minIntercept, float* intercept);
    void InterceptMaxAndModeMasked(const CVector<float>& x, const CVector<float>& y, const int* mask,
                                   float slope, float* maxIntercept, float* intercept);

    // --- Two-segment line test (CMat_TwoSegment.cpp).

    // True when the first and last parts of a character chain (centres x, box tops and bottoms) do not
    // share a common band of text. Needs n >= 8 and vectors of at least n elements (false otherwise).
    bool IsDoubleSegmentLine(const CVector<float>& x, const CVector<float>& yTop,
                             const CVector<float>& yBottom, int n, const int* debug);
    // The two dominant levels of the heights of the points moved along the slope to x0, in levels[0..1]
    // with their point counts (entries 2 and 3 are scratch). Returns 0 for fewer than 2 points, else 2.
    int FindLineLevels(const CVector<float>& x, const CVector<float>& y, float slope, float x0, float* levels,
                       int* counts, bool second);
};
