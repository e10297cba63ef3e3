// The anchor tests of the shipping-label orientation: the side of a thick dark bar around the anchor,
// the decision over four groups of equal straight lines, and the joining of stored straight lines
// broken along their run.
#pragma once

class CImage;
class ANALYSE_PARAMS;

// A quarter turn (0 to 3; -1 when nothing decided) and the fine slope found with it.
struct ShipTurn {
    int turn = -1;
    float slope = 0.0f;
};

// Reach of the bar test around the anchor: 250 pixels, lowered by 3 at most ten times until the square
// of that half-size fits inside the image; 0 when even 220 does not fit.
int ShipBarReach(int width, int height, int cx, int cy);
// The bar test on an 8-bit image around the anchor (cx, cy): runs of 11 to 30 dark pixels beyond 130
// pixels left, above, right and below the anchor; the side whose runs of one thickness exceed a tenth of
// the search half-height (and any side before it) gives turn 1, 2, 3 or 0 and the slope of the runs.
// Other depths: no turn.
ShipTurn ShipBarTest(const CImage& img, int cx, int cy);
// The decision over the four line groups (A, B horizontal; C, D vertical) by their scores and slopes:
// A alone gives turn 0 with -slope A, B alone turn 2 with -slope B; with B weak, D alone turn 3 (slope D)
// and C alone turn 1 (slope C). "Alone" is a score of at least 101 with the others below 30.
ShipTurn ShipLineGroupDecision(const int score[4], const float slope[4]);
// The line-group test's four groups around the anchor over the stored lines of buffers 0 to 2 of
// lengths lmin to lmax inside the square of half-size max(a, b): horizontal lines right of or below the
// anchor (A) or else left of or above it (B), vertical lines below or left of it (C) or else above or
// right of it (D); each group of more than 100 lines scores the count of its lines within 10 % of a
// dominant length (and their mean slope).
void ShipLineGroupScores(int cx, int cy, int a, int b, int lmin, int lmax, int score[4], float slope[4]);
// Joins, in buffers 0 to 2 of the contour store, each horizontal or vertical stored line longer than
// span / 16 with the undeleted lines of its orientation that continue it (slope within 0.035, near end
// within max(m / 32, 4) pixels along and max(m / 8, 7) across, m the shorter length): the line takes the
// far end, its slope, intercept and length are recomputed, and the joined line is marked deleted (4096).
void ExtendShipLines(int span);
// Kind of a stored line deleted by the joining.
constexpr unsigned short kShipLineDeleted = 4096;

// A fine angle (degrees) of the label applied by the stage: above 0.0087.
bool ShipFineAngleApplies(float angleDeg);
// The orientation stage of fnQuindle_ShipAutoRotation; extendLines joins the stored straight lines
// before the tests (the exported stage does, the line locator's own search does not).
int ShipAutoRotationStage(CImage& img, ANALYSE_PARAMS* params, bool extendLines);
