// Matching of small contours between two images of one scene: the spots of contour-store buffers 0 and 1
// are paired by overlap, size and kind, and each pair is scored by aligning their feature-point lists.
#pragma once

#include "ContourRecords.h"
#include "QuindleFilters.h"

// One point of a feature-point list along a contour.
struct FEATURE_POINT {
    float x, y;
    float angle1; // degrees
    float value;
    float angle2; // degrees
    float unused;
};

class CFeatureDetection {
public:
    CFeatureDetection() = default;
    virtual ~CFeatureDetection() = default;

    // Writes at out[firstIndex], out[firstIndex + 1], ... (while below count, the capacity on entry) the
    // best partner in buffer 1 of every qualifying spot of buffer 0; count becomes the next free index.
    void MatchSpots(SFeature* out, int margin, int& count, int firstIndex);
    // The best alignment score (0 to 1) of the two lists over all pairs of start points, stopping at the
    // first of 0.97 or more; its centres go to m_fBestAx .. m_fBestBy. 0 when either list is empty.
    float BestMatch(const FEATURE_POINT* a, int nA, const FEATURE_POINT* b, int nB, float budget);
    // Aligns list b to list a with a[startA] on b[startB] and walks a once around, matching each point to
    // the nearest comparable point of b (value within 30, both angles within 30 degrees) within the squared
    // distance budget. The product of (1 - distance / budget) over the matches, with the centres of the
    // matched points kept, or 0 when no more than a fifth of a matched (or a list is empty).
    float MatchPointSets(const FEATURE_POINT* a, int nA, const FEATURE_POINT* b, int nB, int startA,
                         int startB, float budget);

    // A spot of either image takes part: perimeter 5 or more, a box at most 100 wide and high, flag 0x80.
    static bool Qualifies(const SPOT_INFO& s);
    // B may be A's partner: B qualifies, its box meets A's box inflated by margin over at least 0.75 of A's
    // width and height, A's area over B's lies in 0.5 .. 2.0, and both are inner or both outer contours.
    static bool IsCandidate(const SPOT_INFO& a, const SPOT_INFO& b, int margin);

    float m_fBestAx = 0, m_fBestAy = 0, m_fBestBx = 0, m_fBestBy = 0;
    // Sums of the matched positions of the alignment being scored, then their means.
    float m_fAx = 0, m_fAy = 0, m_fBx = 0, m_fBy = 0;
};
