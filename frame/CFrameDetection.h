// The card frame detector: finds the four outer edges of a card lying on a scanner bed in an 8- or 24-bit
// image from the edge lines of a 1/8 reduced image (or, in the older pipeline, from the spot contours of
// the grey-level regions of a quarter-size image), and keeps the frame rectangle, the rotation angle and
// the time taken per result slot. One process-wide object, g_FrameDetection, lives from load to unload.
//
// The declaration is the whole class; its members live in files by concern (CFrameDetection.cpp: object
// and reset; CFrameDetection_Pipeline.cpp: the entry gates and the pipeline driver;
// CFrameDetection_Reduce.cpp: the reduced image; CFrameDetection_SideLines.cpp: edges, side marks and
// joins; CFrameDetection_Bands.cpp: thin bands; CFrameDetection_Margins.cpp: margins and slope;
// CFrameDetection_Filters.cpp: line filters; CFrameDetection_Choice.cpp: one line per side;
// CFrameDetection_Corners.cpp: corners, side lengths and the consistency rules of the choice;
// CFrameDetection_EdgeCheck.cpp: the grey-profile check of a side and the replacement of failing sides;
// CFrameDetection_Fit.cpp: the fit against the card formats and the repairs of the frame;
// CFrameDetection_Crop.cpp: border lines, rotation and crop; the older pipeline in
// CFrameDetection_OldPipeline.cpp: its entry and pass driver; CFrameDetection_Regions.cpp: presence test,
// min-max image, grey regions and thresholds; CFrameDetection_ContourLines.cpp: border lines from spot
// contours; CFrameDetection_Judge.cpp and CFrameDetection_Plastic.cpp: judging the border lines).
//
// Line records are the TABLE_LINE records of contour-store buffer 3: the side mark in Orient, the length
// in Points, the average gradient (GradV) in AvGrad, flags in Flags and the mean grey in MeanGrey. The
// stages take the store as an argument; the pipeline passes mainContours.
#pragma once

#include "frame/CBorderLine.h"
#include "frame/CPathPos.h"

#include "CMat.h"
#include "CVector.h"
#include "ContourRecords.h"

#include "CImage.h"
#include "WinTypes.h"

class CContours;
class FrameDumps;
struct CHAIN_COORD_PARAMS;

// Contour-store buffer of the frame detector.
constexpr int kFrameBuffer = 3;

// Side marks of a line record (TABLE_LINE::Orient).
constexpr UINT16 kMarkDropped = 0;
constexpr UINT16 kMarkCandidate = 1;
constexpr UINT16 kMarkLeft = 256;
constexpr UINT16 kMarkTop = 512;
constexpr UINT16 kMarkRight = 1024;
constexpr UINT16 kMarkBottom = 2048;
// TABLE_LINE::Flags bit of a record that a filter dropped.
constexpr UINT16 kLineDroppedFlag = 0x20;

inline bool isSideMark(int mark) {
    return mark == kMarkLeft || mark == kMarkTop || mark == kMarkRight || mark == kMarkBottom;
}
inline bool isVerticalMark(int mark) {
    return mark == kMarkLeft || mark == kMarkRight;
}
// Kinds 1 and 4 run along x (y = A x + B), kinds 2 and 8 along y (x = A y + B).
inline bool isHorizontalKind(int kind) {
    return kind == kLineDir0 || kind == kLineDir180;
}
inline bool isVerticalKind(int kind) {
    return kind == kLineDir90 || kind == kLineDir270;
}
inline float lineMiddleX(const TABLE_LINE& l) {
    return 0.5f * static_cast<float>(l.X1 + l.X2);
}
inline float lineMiddleY(const TABLE_LINE& l) {
    return 0.5f * static_cast<float>(l.Y1 + l.Y2);
}

// A coordinate truncated toward zero into the range of the store's 16-bit coordinates (0 for a value that
// is not a number), and rounded (add 0.5, truncate) likewise.
inline int truncCoord(float v) {
    if (!(v > -32768.0f))
        return v != v ? 0 : -32768;
    return v < 32767.0f ? static_cast<int>(v) : 32767;
}
inline int roundCoord(float v) {
    return truncCoord(v + 0.5f);
}
// The nearest integer (halves away from zero, as gvkmisc::round) within the same range.
inline int nearestCoord(float v) {
    return truncCoord(v < 0.0f ? v - 0.5f : v + 0.5f);
}

// Sides in the detector's order (m_best, m_chosen, m_edgeProfile): left, top, right, bottom.
constexpr int kSideLeft = 0, kSideTop = 1, kSideRight = 2, kSideBottom = 3;
// The left and right sides are vertical lines (x = A y + B), the top and bottom horizontal ones.
inline bool isVerticalSide(int side) {
    return side == kSideLeft || side == kSideRight;
}
constexpr UINT16 kSideMarks[4] = {kMarkLeft, kMarkTop, kMarkRight, kMarkBottom};
// The side of a side mark, -1 for any other mark.
inline int sideOfMark(int mark) {
    for (int s = 0; s < 4; ++s)
        if (kSideMarks[s] == mark)
            return s;
    return -1;
}
// Corners in the detector's order (m_corner).
constexpr int kCornerTL = 0, kCornerTR = 1, kCornerBR = 2, kCornerBL = 3;
// Corner-fit measure of a frame that lacks a side: larger than any real one.
constexpr float kNoCornerFit = 1.0e12f;
// Flags of a record made for a side that has no line: left, top, right, bottom.
constexpr UINT16 kSynthesisedFlags[4] = {0x81, 0x84, 0x82, 0x88};

// The edge threshold of the frame detector's line stages: 35 for tuning type 0, 25 for the others, 45 for
// a red card; 35 at load.
extern int g_nFrameEdgeThreshold;

class CFrameDetection {
public:
    CFrameDetection();
    CFrameDetection(const CFrameDetection&) = delete;
    CFrameDetection& operator=(const CFrameDetection&) = delete;
    // The reset with (0, 0), then the border lines are released.
    virtual ~CFrameDetection();

    // ---- Entry and pipeline (CFrameDetection_Pipeline.cpp) --------------------------------------------
    // fnQuindle_FrameDetection: the entry gates (device, depth, resolution, tuning type) and one pass of
    // the pipeline; non-zero when a frame was found.
    int Detect(CImage& image, bool debug, bool detect, bool altMode, int device, int slot);
    // One pass of the pipeline on image (w x h at entry) with the tuning set by Detect.
    bool RunPipeline(CImage& image, bool debug, bool altMode, bool specialSize, int pass);
    // Destroys the border lines, clears m_found and m_timeMs and sets the rectangle of the slot in use
    // (the second for m_slot 1, else the first) to (0, 0, width, height) and its angle to 0.
    void Reset(int width, int height);
    // With debug: one trace per line record of buffer 3 that is not dropped, with its side and a star on
    // the side's chosen record.
    void TraceLineRecords(CContours& store);
    // The image size at 300 DPI (width 1701 to 1799, height 1201 to 1299) that several stages treat
    // apart.
    static bool IsSpecialSize(const CImage& image);

    // ---- Reduced image (CFrameDetection_Reduce.cpp) ---------------------------------------------------
    // The reduced image of an 8- or 24-bit image: channel and reducer chosen by device, trim flag, altMode
    // and colour (a red card raises g_nFrameEdgeThreshold to 45 and sets red). False, with reduced
    // untouched, for another depth or an image too small to reduce.
    bool MakeReducedImage(const CImage& image, CImage& reduced, bool altMode, bool& red);

    // ---- Edges, side marks and joins (CFrameDetection_SideLines.cpp) ----------------------------------
    // Clears the border rows (trim flag; fullW x fullH the image) or columns (device 6) of the reduced
    // image, runs the library's edge detector (g_Canny, bound to mainContours) into buffer 3 and sets the
    // tight flags.
    void FindReducedEdges(CImage& reduced, int fullW, int fullH);
    // Tight flags from the reduced size and the expected card width.
    void SetTightFlags(int reducedW, int reducedH);
    // Marks every line record of buffer 3 with the side it could bound, measured on the reduced image,
    // and sets its mean grey.
    void MarkLineSides(CContours& store, const CImage& reduced);
    // Joins collinear pieces of one side (in index order, each record until it finds no partner).
    void JoinCollinearLines(CContours& store);
    // Whether pieces i and j (same side, j after i along the line) are collinear.
    static bool AreCollinear(const TABLE_LINE& i, const TABLE_LINE& j, bool horizontal);

    // ---- Thin bands (CFrameDetection_Bands.cpp) -------------------------------------------------------
    // Tuning type 2: drops top lines under the vertical lines of a band along the top border and pairs of
    // close opposite lines, lowering m_topLimit to them.
    void RemoveBands(CContours& store);

    // ---- Margins and slope (CFrameDetection_Margins.cpp) ----------------------------------------------
    // Margins from profiles of pairs of rows and columns, the dominant slope and the drop of records
    // outside the margins (devices other than 0).
    void FindMarginsHalfRes(CContours& store, const CImage& reduced, bool red, bool altMode);
    // Margins from profiles of single rows and columns, no slope (device 0).
    void FindMarginsFullRes(CContours& store, const CImage& reduced);

    // ---- Line filters (CFrameDetection_Filters.cpp) ---------------------------------------------------
    // Drops records at the wrong end of their own spot or with strong structure beyond them.
    void FilterBySpots(CContours& store, bool altMode);
    // Drops weak, dark records that are neither along the border nor parallel to the card.
    void FilterWeakLines(CContours& store, bool altMode);
    // Drops records too close to the opposite margin; w x h is the full image.
    void FilterFarSide(CContours& store, int w, int h);
    // Clips the ends of the records to the margin rectangle.
    void ClipLinesToMargins(CContours& store);

    // ---- One line per side (CFrameDetection_Choice.cpp) -----------------------------------------------
    // The whole choice-and-fit step on the filtered records: first choice, consistency rules, edge checks,
    // repairs, and the border lines of the chosen records (w x h the full image). Nothing is chosen and no
    // border line made when buffer 3 holds no records.
    void ChooseAndFit(CContours& store, const CImage& reduced, bool altMode, int w, int h);
    // First choice per side in index order; displaced choices become alternatives.
    void ChooseFirstLines(CContours& store);
    // Where candidate c lies against reference b of the same side (size: the reduced height for vertical
    // sides, the width for horizontal ones; outer: true for left and top): 0 outside b, 1 inside, -1 the
    // lines cross with no clear winner, -2 no comparison (too little overlap, or a short c at another slope).
    static int CompareSideLines(const TABLE_LINE& c, const TABLE_LINE& b, int size, bool outer);
    // The alternatives pass: stronger records outside a choice replace it, others become alternatives.
    void CollectAlternatives(CContours& store);
    // Appends record index to the side's alternatives while it holds fewer than 16.
    void AddAlternative(int side, int index);

    // ---- Corners and consistency (CFrameDetection_Corners.cpp) ----------------------------------------
    // Corners of the chosen lines (a missing side stands for the image edge; lines that do not meet leave
    // the corner at (-1, -1)) and the corner-fit measure: the mean squared distance from each corner to the
    // nearer end of its farther line; kNoCornerFit unless all four sides have a line.
    float ComputeCorners(CContours& store);
    // Side lengths between the corners, m_shortSide, m_longSide and m_verticalShort.
    void ComputeSideLengths();
    // Four lines whose corners fit and whose frame has the card's size: the choice needs no repair.
    bool QuickAccept(CContours& store);
    // Tuning type 0: a short weak side whose middle lies well inside a long strong perpendicular one is
    // dropped.
    void DropPerpendicularConflicts(CContours& store);
    // Choices whose slope disagrees with the others are dropped or replaced by a parallel record.
    void CheckSlopeConsistency(CContours& store);
    // Opposite choices closer than a third of the card height: the weaker and shorter is dropped; sides
    // too short for a card that fills the image across are dropped.
    void DropClosePairs(CContours& store);
    // A side without a choice gets a record along the image border (the margin with m_trimCrop), appended
    // to buffer 3: GradV 100, flags kSynthesisedFlags.
    void SynthesiseMissingSides(CContours& store);

    // ---- Edge check of a side (CFrameDetection_EdgeCheck.cpp) ------------------------------------------
    // Reads the grey profile across the side from corner a to corner b, three pixels inside to 24 outside,
    // into m_edgeProfile[side], and whether it shows a card edge: a clear fall from the card to a dark
    // outside that stays dark. A side on the image border passes unsampled; corners that coincide along
    // the side fail.
    bool CheckEdge(const CImage& reduced, int side, const CPathPos& a, const CPathPos& b);
    // Each choice is checked between its own end points; a failing one is dropped.
    void VerifyChosenEdges(CContours& store, const CImage& reduced);
    // Each side failing the check between its corners is replaced by a parallel record within 8 pixels
    // (the failing record is dropped), or made along the border when there is none; whether any changed.
    bool ReplaceFailingSides(CContours& store, const CImage& reduced);
    // The record of record index's side, longer than minLength, nearest parallel to it within 8 pixels;
    // -1 for none.
    int FindParallelReplacement(CContours& store, int index, float minLength) const;

    // ---- Fit and repair of the frame (CFrameDetection_Fit.cpp) ----------------------------------------
    // Size flags against the card formats, alternatives tried where the frame fits none, sides improved
    // where one fits, outer top and bottom lines taken, and on the normal scanner top and bottom pushed
    // apart to the medium format.
    void CheckFit(CContours& store, bool altMode);
    // m_fitsCard (both dimensions, or either with eitherDimension), m_fitsMediumW, m_fitsMedium and
    // m_fitsLarge from the side lengths.
    void SetSizeFlags(bool altMode, bool eitherDimension);
    // Tries every other record of the side as its choice and keeps those that lower the corner-fit measure
    // while the frame stays at least the card's size.
    void ImproveSide(CContours& store, int side);
    // Longer bottom (then top) records outside the choice replace it until the frame's height reaches the
    // card's.
    void ReplaceOuterTopBottom(CContours& store);
    // m_overshoot from the chosen lines and the corners.
    void MeasureOvershoots(CContours& store);
    // Side lines that run past a corner by more than 5 pixels are replaced or moved, at most 21 passes;
    // returns the number of passes made.
    int RepairOvershoots(CContours& store);
    // Tuning type 0: top and bottom lines off the border move out to small strong spots just beyond them.
    void ShiftTopBottomOutward(CContours& store);

    // ---- Border lines, rotation and crop (CFrameDetection_Crop.cpp) -----------------------------------
    // One border line per chosen record, in index order.
    void MakeBorderLines(CContours& store);
    // The slopes of the chosen sides refitted through the card's edge found across each on the full
    // image to a fraction of a pixel, each side about its middle (CFrameDetection_Refine.cpp); a side
    // made along the border, or one whose edge is not found on enough of its length, takes the turn of
    // the measured sides.
    void RefineChosenSlopes(CContours& store, const CImage& image);
    // One side's line refitted so; false (line unchanged) when the edge was not found enough.
    bool RefineSideSlope(TABLE_LINE& line, int side, const CImage& image) const;
    // Intercepts to image pixels (scale: image pixels per reduced pixel) and each line's crop position,
    // with the side rules that reject a line on the wrong half; false when there is no border line.
    bool ComputeCropPositions(int scale, int w, int h);
    // m_chosen: the strongest valid line per side; false when no side has one.
    bool ChooseBorderLines();
    // Turns the image by the frame's angle (detect mode) or by the slot's stored angle, when the turn
    // moves the image's edge by more than 1.5 pixels, and stores the angle; false, the image untouched,
    // without a border line to take it from.
    bool RotateToFrame(CImage& image);
    // Draws a valid border line (image pixels) across an 8-bit (colour - side) or 24-bit image.
    static void DrawBorderLine(const CBorderLine& line, CImage& image, DWORD colour);
    // The end of the search of either pipeline: with the dumps on, the chosen border lines drawn into the
    // image (0xAFAF00) and the image dumped as "Frame"; m_timeMs from the elapsed time, traced.
    void EndFrameSearch(CImage& image, FrameDumps& dumps, int elapsedMicro);
    // Crops the image to the frame (detect mode: the chosen lines' positions, grown to the expected card
    // size, stored in the slot) or to the slot's stored rectangle scaled to the image; returns the number of
    // sides cut, or 0 when the frame's height is not about an ID-1 card's at 300 DPI. 0, the image untouched,
    // without border lines, or on a re-apply to a slot that holds no frame.
    int CropToFrame(CImage& image, int scale, bool trim);
    // The re-apply of a stored rotation and crop (detect false); 0, the image untouched, when nothing
    // was applied.
    int ReapplyStoredFrame(CImage& image, bool trim);

    // ---- Older pipeline: entry and pass driver (CFrameDetection_OldPipeline.cpp) -----------------------
    // fnQuindle_FrameDetection_Old after its depth check: the re-apply (detect false), or a pass on the
    // quarter-size images, its dilated retry on scans wider than 5.5 inches, and a further pass on a crop
    // that came out too wide for an ID-1 card; 1 when a pass found the card.
    int DetectOld(CImage& image, bool debug, bool detect, bool altMode);
    // One pass of the older pipeline (image W x H at entry): card-presence test, min-max reduction, grey
    // regions and thresholds, spot contours, border lines and their judging, crop positions at scale 4,
    // rotation and crop. A pass above 1 adds the slot's frame, angle and time of the pass before. False,
    // the slot reset to the whole image and the image untouched, when a step fails.
    bool RunOldPipeline(CImage& image, bool debug, bool dilate, bool specialSize, int pass);
    // The special-size test, then resolutions of 1301 DPI or more on both axes, or 0 on both, become 300
    // DPI (not on a special-size image); whether the image has the special size.
    static bool ApplyResolutionRule(CImage& image);
    // Expected card formats in image pixels from the resolution, and the same scaled by reducedScale.
    void SetCardSizes(int xDpi, int yDpi, float reducedScale);
    // The minimum image size of a pass, given for 300 DPI, at another resolution: when both resolutions
    // are known and neither is 300, across := 1050 x xDpi / 300 and down := 650 x yDpi / 300.
    static void ScaleMinimumSize(int xDpi, int yDpi, int& across, int& down);
    // The start of a pass that met the minimum size: card formats, the debug flag with its trace, and no
    // border line chosen yet.
    void BeginPass(bool debug, int xDpi, int yDpi, float reducedScale);

    // ---- Grey-level regions of the older pipeline (CFrameDetection_Regions.cpp) ------------------------
    // Whether a 40-pixel band along one of the image borders (left, top, right, bottom) holds 200
    // consecutive rows (columns) with 90 % dark pixels (no channel at 128 or above), the window ending
    // at entry 200 or later.
    static bool HasDarkBorderBand(const CImage& image);
    // The min-max image of factor 4: (W / 4 - 1) x (H / 4 - 1), each pixel the mean of 8 checkerboard
    // samples of the 4 x 4 block one block to the right of its own (24-bit: the largest channel mean,
    // the green mean on the special size). False, minMax untouched, when the presence test fails, for
    // another depth, or for an image too small to reduce.
    bool MakeMinMaxImage(const CImage& image, CImage& minMax, bool specialSize) const;
    // The region image of the min-max image (same size; pixel i x m_regionStep for grey region i) and the
    // grey thresholds of the segmentation; false, regions untouched, when the histogram has fewer than two
    // hills.
    bool MakeRegionImage(const CImage& minMax, CImage& regions);
    // The 128-bin histogram (grey / 2) of the min-max pixels outside its central quarter, smoothed.
    static void RegionHistogram(const CImage& minMax, int hist[128]);
    static void SmoothRegionHistogram(int hist[128]);
    // Hills of the smoothed histogram (at most 8, in position order), filtered of those too close to the
    // next or too light; their number.
    int FindRegionHills(const int hist[128], HIST_HILL hills[8]) const;
    // Grey bounds b0 = 0 < ... < bk = 255 of the k regions (bounds[0..k]).
    static void RegionBounds(const HIST_HILL* hills, int k, int* bounds);
    // m_grayThresholds from the regions of the image border bands.
    void SetGrayThresholds(const CImage& regions, const HIST_HILL* hills, int k);

    // ---- Border lines from spot contours (CFrameDetection_ContourLines.cpp) -----------------------------
    // Spot selection (SPOT_INFO::Kind 1) of buffer buf: spots long and large enough, not the image's
    // outline, not a bed region that runs round the frame, not inside another selected spot; qw x qh the
    // region image.
    void SelectCandidateContours(CContours& store, int buf, int qw, int qh) const;
    // Straight runs of at least 21 contour points of the selected spots of m_buffer become border lines,
    // runs of one edge merged; whether any border line exists.
    bool FindContourLines(CContours& store, int qw, int qh);
    // The runs of one spot's contour points (pts[0..n-1] in path order, with their directions) and their
    // merge, appended to m_borderLines.
    void AddContourRuns(const CHAIN_COORD_PARAMS* pts, int n, int qw, int qh);
    // Least-squares line of the segments (y on x horizontal, x on y vertical) and its angle.
    static void FitBorderLine(CBorderLine& line);
    // Each valid line collects again every contour point of m_buffer on it (fewer than 20: not valid) and
    // keeps one mean point per column (row).
    void ExpandBorderLines(CContours& store, int qw, int qh);
    // Lines that do not run along a grey edge of the min-max image for 100 positions become not valid.
    void ValidateBorderLines(const CImage& minMax);
    // The border lines into an 8-bit image (lineColour less the side) and the points of the valid ones.
    void DrawContourLines(CImage& img, BYTE pointColour, BYTE lineColour) const;

    // ---- Judging the border lines of the older pipeline (CFrameDetection_Judge.cpp) --------------------
    // Side by the grey levels beside each line (the card is the brighter side), dropping lines without a
    // dark side or a clear step, and m_brightBox from lines with a near-white side.
    void SetBorderTypes(const CImage& regions);
    // Lines of one side that lie on one another: the one with more segments absorbs the other.
    void MergeBorderLines();
    // An outline of the card's size among the combinations of one valid line per side: when all such
    // outlines agree, m_fitsCard is set and every other line of the sides becomes not valid.
    void FindPlasticCardFrame();
    // Straightness scores, the outside test (bright content beyond a line), side pairs in the wrong order,
    // weak lines crossing strong ones; whether any border line remains.
    bool FilterBorderLines(const CImage& regions);

    // ---- Data (the fields in their order) -------------------------------------------------------------
    INT32 m_type = 0; // tuning type 0 to 3 derived from the device
    bool m_detect = true;
    INT32 m_doubleScanner = 0;
    INT32 m_device = 0;
    INT32 m_slot = -1;
    float m_cardW = 0, m_cardH = 0;   // ID-1 card in image pixels
    float m_cardWr = 0, m_cardHr = 0; // in reduced pixels
    float m_largeW = 0, m_largeH = 0, m_largeWr = 0, m_largeHr = 0;
    float m_mediumW = 0, m_mediumH = 0, m_mediumWr = 0, m_mediumHr = 0;
    BYTE m_fitsCard = 0, m_fitsLarge = 0, m_fitsMedium = 0, m_fitsMediumW = 0;
    float m_shortSide = 0, m_longSide = 0;
    float m_leftLen = 0, m_topLen = 0, m_rightLen = 0, m_bottomLen = 0;
    BYTE m_verticalShort = 0;
    float m_cornerFit = 0;
    INT32 m_reducedW = 0, m_reducedH = 0;
    float m_overshoot[8] = {};
    float m_topLimit = 0;
    INT32 m_marginL = 0, m_marginT = 0, m_marginR = 0, m_marginB = 0; // reduced pixels
    float m_avgSlope = 0;
    BYTE m_tightLandscape = 0, m_tightPortrait = 0;
    BYTE m_trimCrop = 0;
    INT32 m_best[4] = {}; // left, top, right, bottom; -1 for none
    INT32 m_cornerLines[4] = {};
    float m_meanWidth = 0, m_meanHeight = 0;
    bool m_found = false;
    RECT m_rect[2] = {};   // frame rectangle in image pixels, per slot
    float m_angle[2] = {}; // degrees, per slot
    float m_edgeProfile[4][32] = {};
    float m_timeMs = 0;
    INT32 m_altCount[4] = {};
    INT32 m_alternates[4][16] = {};
    CPathPos m_corner[4]; // top-left, top-right, bottom-right, bottom-left
    INT32 m_detectSize[2][2] = {};
    CVector<CBorderLine*> m_borderLines; // owned
    bool m_debug = false;
    INT32 m_chosen[4] = {};
    INT32 m_regionStep = 0;
    INT32 m_grayThresholds[3] = {-1, -1, -1}; // at most two thresholds and the end mark -1
    INT32 m_buffer = kFrameBuffer;
    INT32 m_brightBox[4] = {};
    BYTE m_wideDarkShare = 0;
    // The image of the current detection pass, on which the chosen sides' slopes are refined; none
    // outside a pass.
    const CImage* m_passImage = nullptr;

private:
    // The margin steps shared by both variants (halfRes: profiles of pairs of rows and columns).
    void findMargins(CContours& store, const CImage& reduced, bool halfRes, bool red, bool altMode);
    // The dominant slope of the long records and the widening of the margins by it (w x h reduced).
    void estimateSlope(CContours& store, bool altMode, int w, int h);
    void dropRecordsOutsideMargins(CContours& store);
    void destroyBorderLines();
    // Replaces a vertical choice whose slope disagrees (m mean slope, t tolerance) by the nearest parallel
    // record of its side.
    int nearestParallelVertical(CContours& store, int side, float m, float t) const;
    // Sets the side's choice to index and returns the corner-fit measure of the frame.
    float tryChoice(CContours& store, int side, int index);
    // Grows the crop rectangle to the expected card size (scale: image pixels per reduced pixel).
    void growToExpected(RECT& r, int width, int height, int W, int H, float expW, float expH,
                        int scale) const;
    // Score of a spot-contour line on the region image (W' x H'); the line may become not valid.
    void scoreBorderLine(CBorderLine& line, int W, int H) const;
    // The outside test of a line on the region image: rejected when bright content lies beyond it.
    void testOutside(CBorderLine& line, const CImage& regions);
};

// The library's card frame detector.
extern CFrameDetection g_FrameDetection;
