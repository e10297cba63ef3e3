// The shape tests of the Hebrew glyph verification that look only at the field image inside a glyph's
// box: ink profiles and their runs, empty columns and rows, feet, bars and legs, the outline tracer and
// the tests built on it. Boxes are inclusive (left, top, right, bottom) with y downward; w = right - left
// and h = bottom - top. Not exported.
#pragma once

#include "ocr/HebrewGlyphImage.h"

#include <vector>

namespace quindle::ocr {

struct GlyphBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int w() const { return right - left; }
    int h() const { return bottom - top; }
};

// Ink per column (x0 .. x1) over rows y0 .. y1, and ink per row; empty for an empty range.
std::vector<int> ColumnProfile(const GlyphImage& img, int x0, int x1, int y0, int y1);
std::vector<int> RowProfile(const GlyphImage& img, int x0, int x1, int y0, int y1);

// a: the first run of non-zero entries (leading zeros skipped), g: the zero run after it, c: the
// non-zero entries after that.
struct RunTriple {
    int a = 0, g = 0, c = 0;
};
RunTriple RunTripleOf(const std::vector<int>& profile);
// The runs in order, non-zero runs positive, zero runs negative; at most 32.
std::vector<int> RunListOf(const std::vector<int>& profile);
// The number of zero runs with a non-zero run on each side.
int InnerZeroRuns(const std::vector<int>& runs);
// The middle of the plateau round the profile's maximum, searched forward (the first maximum) or
// backward (the last one); 0 for an empty or all-zero profile.
float PeakPlateau(const std::vector<int>& profile, bool forward);

// n or more columns (rows) with at most k ink pixels between the first and the last inked one, which
// must lie 7 or more apart; central counts only the middle half of the columns.
bool EmptyColumns(const GlyphImage& img, const GlyphBox& b, int n, int k, bool central);
bool EmptyRows(const GlyphImage& img, const GlyphBox& b, int n, int k);

bool BottomRightFoot(const GlyphImage& img, const GlyphBox& b);
// 1 a bar ends the top right, 0 nothing there, -1 undecided.
int TopRightBar(const GlyphImage& img, const GlyphBox& b);
bool BottomLeftFoot(const GlyphImage& img, const GlyphBox& b);
bool LeftLeg(const GlyphImage& img, const GlyphBox& b);
// Ends the box at three empty rows of its left half below its top quarter.
void FinalKafTrim(const GlyphImage& img, GlyphBox& b);
// The run triple of the column profile over rows top to bottom - 2; split when a, g and c exceed t.
RunTriple ThreeParts(const GlyphImage& img, const GlyphBox& b);
// The one-or-vav and vav-or-nun tests: true for their first answer (one, nun).
bool OneNotVav(const GlyphImage& img, const GlyphBox& b);
bool NunNotVav(const GlyphImage& img, const GlyphBox& b);
// 1 one, 0 capital I.
bool OneNotI(const GlyphImage& img, const GlyphBox& b);
bool OneNotIWithDigits(const GlyphImage& img, const GlyphBox& b);
bool HeNotHet(const GlyphImage& img, const GlyphBox& b);
bool TopOpen(const GlyphImage& img, const GlyphBox& b, int n);
bool BottomOpen(const GlyphImage& img, const GlyphBox& b, int n);
// True when a column strictly between x1 and x2 holds no ink in rows y0 .. y1.
bool EmptyColumnBetween(const GlyphImage& img, int x1, int x2, int y0, int y1);
// Edges to the box's first and last inked columns and rows (unchanged without ink).
GlyphBox Tighten(const GlyphImage& img, const GlyphBox& b);
// The box grown (never shrunk) to the rows and columns round it that hold 2 or more ink pixels,
// within its surroundings (itself grown by its width and height on each side, inside the image).
GlyphBox Widen(const GlyphImage& img, const GlyphBox& b);

// The outline tracer. Directions: 0 up-left, 1 left, 2 down-left, 3 down, 4 down-right, 5 right,
// 6 up-right, 7 up. Records each point with the current direction, then moves to the first neighbour
// below 128 from the current direction minus 3 onward; stops at the stop direction or after maxSteps.
struct TraceStep {
    int x, y, dir;
};
std::vector<TraceStep> TraceOutline(const GlyphImage& img, int x, int y, int startDir, int stopDir,
                                    int maxSteps);
enum TraceDir { kUpLeft, kLeft, kDownLeft, kDown, kDownRight, kRight, kUpRight, kUp };

// 1 gimel's foot, 0 none (kaf), -1 undecided.
int GimelFoot(const GlyphImage& img, const GlyphBox& b);
// 2 samekh, 1 keep the code, 0 final mem; b is the widened box.
int MemOrSamekh(const GlyphImage& img, const GlyphBox& b);
// The tall strokes of vav, resh and one: the code the narrow-stroke test gives (vav, one or resh), or
// 2048 for a box of negative size.
int NarrowStroke(const GlyphImage& img, const GlyphBox& b, float narrowRatio);
// Double yod (true) rather than gershayim; typicalGap from the glyph statistics.
bool DoubleYodNotGershayim(const GlyphImage& img, const GlyphBox& b, float typicalGap);
// Geresh (true) rather than yod: a slanted first stroke.
bool GereshNotYod(const GlyphImage& img, const GlyphBox& b);
// Qof (true) rather than seven; b is the widened box.
bool QofNotSeven(const GlyphImage& img, const GlyphBox& b);

// The he, het and tet classifications: the code they give (he, het, tet, shin, samekh, pe, or the pair
// codes 1528 vav + resh and 1529 yod + resh). HetSplit also gives the columns where a split pair ends
// and starts again; HeSplit needs the base line and the margin m1 at the glyph.
struct HetSplitResult {
    int code = 0;
    int x1 = 0, x2 = 0;
};
HetSplitResult HetSplit(const GlyphImage& img, const GlyphBox& b);
int HeSplit(const GlyphImage& img, const GlyphBox& b, float baseLine, float m1);
int TetClass(const GlyphImage& img, const GlyphBox& b);

} // namespace quindle::ocr
