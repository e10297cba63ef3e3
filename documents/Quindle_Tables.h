// The table and line-structure finder: the one object holding what the finder learns about an image
// (segments cut from edge paths, final lines, boxes, check-box tables, row bands, block grey levels, the
// table angle and frames), its segment cutter, which turns one spot path at a time into straight
// horizontal and vertical segments (TABLE_LINE records), and the level-map binarisation of a page with
// the inversion of dark cells. The chain geometry of the contour store makes short-lived instances of it
// for table and receipt lines.
#pragma once

#include "CChains.h"
#include "CVector.h"
#include "ContourRecords.h"
#include "documents/TableRecords.h"

#include "WinTypes.h"

#include <vector>

class CCoordsSort;
class CString;
class CImage;

class Quindle_Tables {
public:
    // Row bands of 128 pixels across the widest image (8192 pixels).
    static constexpr int kRowBands = 64;
    static constexpr int kBandWidth = 128;
    // Grey-level blocks of 256 x 256 pixels, 32 x 32 of them, row-major by block row.
    static constexpr int kBlocks = 1024;
    static constexpr int kBlocksPerRow = 32;
    static constexpr int kBlockSize = 256;

    Quindle_Tables();
    // Nothing copies a finder; its stores are its own.
    Quindle_Tables(const Quindle_Tables&) = delete;
    Quindle_Tables& operator=(const Quindle_Tables&) = delete;
    virtual ~Quindle_Tables();

    // Minimum x and y extent in pixels of a run whose segments are kept (either suffices); 0 means 5.
    void SetMinLineLength(int minX, int minY);
    // Appends the straight segments of one path of nPoints points to m_LineRecs, in path order. The
    // points' x, y and ang are read and their mmKind is overwritten with the direction label; spot is
    // not read, chain is the spot index stored in the segments.
    void SplitChainIntoLines(CHAIN_COORD_PARAMS* points, SPOT_INFO* spot, int chain, int nPoints);
    // The same over the coordinates, directions and label array of a path in separate arrays.
    void SplitChainIntoLines(const float* x, const float* y, const float* ang, UINT16* labels, int chain,
                             int nPoints);
    // Destroys the final-line grid and empties the four stores. The segment grid and the row bands belong
    // to the location run, which releases them itself.
    void ClearLines();

    // ---- Level map and binarisation (Quindle_Tables_LevelMap.cpp) ----------------------------------
    // Level map of a grey page from the edge paths of contour buffer buf of mainContours: at every path
    // position the mean grey g of the 2 x 2 pixels at and right of and below it (those inside the page)
    // is spread, when below 230, over 41 pixels with fixed weights (256 at the position, 128 >> (k - 1)
    // at k = 1..7 pixels straight up, down, left and right, 96, 36, 12 at 1, 2, 3 pixels diagonally);
    // each map pixel that received anything becomes the weighted mean, the others keep their value.
    // Paths taken: not rejected (kind 2), mean gradient at least minGradient, box at most maxWidth x
    // maxHeight, at most maxLength codes, and for a path of level below 2 an area of at least minArea
    // and at least minLength codes. grey and levelMap are 8-bit of one size, else nothing happens.
    // Traces "Total Pixels = ..." with the positions taken and the time.
    // A drawn 2550 x 3300 page with 5,000 edge paths: map and binarisation about 30 ms on one core
    // (OpenCV's 31 x 31 mean adaptive threshold: 14 ms); the binarisation alone 2.2 ms.
    void BuildEdgeLevelMap(int buf, CImage& grey, CImage& levelMap, int minLength, int maxLength, int minArea,
                           int maxWidth, int maxHeight, float minGradient);
    // 8-bit binarisation against the map, in place: a pixel below the map's pixel becomes 10, any other
    // 248. Nothing is changed unless both images are 8-bit and of one size.
    void BinarizeByLevelMap(CImage& image, CImage& levelMap);

    // ---- Inverted cells (Quindle_Tables_InvertCells.cpp) -------------------------------------------
    // Cells printed light on dark in a page binarised to 10 and 248 (8-bit): the contours of the page
    // are collected into buffer buf of mainContours, and every dark spot holding more than three holes
    // that are letters separated by dark bars is inverted in place (kind 32). Other depths: nothing.
    // The drawn page with six such cells: 12 ms with the contour collection, 5 ms for the hole search
    // and fills (OpenCV's flood fills of the same cells from given seeds: 14 ms).
    void InvertDarkCells(int buf, CImage& img);
    // The search over the collected spots: a dark spot's hole count goes to its nInnerSpots, and each
    // hole gets SF_INTERNAL and the spot's index in OuterSpot.
    void FindInvertedSpots(int buf, CImage& img);
    // How many of the n holes (spot indices of buffer buf) have a dark bar between them and their nearest
    // hole to the right or to the left.
    int CountRealInternals(int buf, CImage& img, int* holes, int n);
    // Whether row y is dark (below 129) from xs + 1 to xe - 2; true for a gap that short.
    bool IsRowDark(CImage& img, int y, int xs, int xe);
    // Flood-fills the inside of spot's outline (painted into mark, which is img's size and shared by the
    // spots of one pass) and inverts it: dark pixels become 248, light ones 10. The fill stays inside
    // the outline's box and on the page.
    void InvertSpot(int buf, CImage& img, CImage& mark, int spot);

    // ---- Grey levels and image type (Quindle_Tables_Levels.cpp) ------------------------------------
    // Measures the page's grey levels per 256 x 256 block (white peak and start, black peak and end,
    // mid threshold; blocks without a value take the mean of their nearest valued ring) and the
    // page-wide black, mid and white levels and normal gradient. Pixels above 249 become 249 in img.
    // With detectType the scanned and two-level flags are decided from the page's populated grey bins.
    // Returns the stored scanned flag. Only 8-bit pages of at most 8192 x 8192 pixels are measured;
    // others change nothing. A 2550 x 3300 page in 14 ms (620 Mpixels/s, one thread).
    bool FindLowHighThresholds(CImage& img, bool detectType);
    // Peaks of a 64-bin histogram (bin = grey / 4), as grey levels (bin x 4), -1 where not found.
    static void FindHistogramPeaks(const UINT32 hist[64], int* blackPeak, int* blackEnd, int* whitePeak,
                                   int* whiteStart);
    // Negative block values take the mean of the non-negative ones in the nearest ring (distance 1 to 3)
    // holding any, visited row by row so that filled blocks count for later ones.
    static void FillEmptyBlocks(int values[kBlocks], int blocksWide, int blocksHigh);
    // Pixels above the mid level become 249, then pixels below the black level 10 (8-bit only).
    void ClampGrayLevels(CImage& img);
    // Marks the edge spots of buffer buf of mainContours whose mean gradient is below 20 or not above
    // 70 minus their mean grey as rejected (kind 2).
    void RejectWeakSpots(CImage& img, int buf);

    // ---- End-point grid queries (Quindle_Tables_Queries.cpp) ---------------------------------------
    // Each query fills lines with line indices and values with the number it is sorted by (ascending),
    // and returns the count. Without the grid the query finds nothing.
    // Segments whose opposite end lies within reach of segment seg's first (atEnd false) or second end:
    // same orientation, a common side bit, slopes within SlopeTolerance, less than 3 pixels across the
    // line, not behind the end; the value is the gap along the line.
    int FindEndNeighbours(int seg, bool atEnd, std::vector<int>& lines, std::vector<float>& values) const;
    // Horizontal final lines on one line with final line f (slopes within 0.05, the joint line's four
    // end residuals summing to at most 3); the value is that sum.
    int FindCollinearFinals(int f, std::vector<int>& lines, std::vector<float>& values) const;
    // Lines of the same orientation overlapping line l along its length by more than a quarter
    // (horizontal) or half (vertical) of either length; the value is the distance of the mid lines.
    // finals chooses the final-line store and grid, else the segments.
    int FindParallels(int l, bool finals, std::vector<int>& lines, std::vector<float>& values) const;
    // Segments with an end near (x, y) whose kind has a bit of labelMask: offset squared below 250 across
    // (y with mask bit 1, else x with mask bit 2), extent below maxLen; listed once per end found.
    int FindBoxSideLines(int x, int y, int labelMask, int maxLen, std::vector<int>& lines,
                         std::vector<float>& values) const;
    // Vertical final lines crossing the middle row of rect and covering more than half its height; the
    // value is the line's mid x (once per registered end).
    int FindVerticalsAcross(const RECT& rect, std::vector<int>& lines, std::vector<float>& values) const;
    // The nearest final line not of kind 16, at least 40 pixels tall and reaching row y (10 pixels of
    // slack), on the left of x (*dir < 0) or on its right; its index (-1 none) and the distance in *dir
    // (100000 none).
    int FindNearestVertical(int x, int y, int* dir) const;
    // Replaces the segment grid (finals false) or the final-line grid by one of the image size (cells of
    // 32 pixels) holding both end points of every line of the store, or of those not cancelled.
    void RebuildEndPointGrid(bool finals, bool skipCancelled);
    // Slope difference allowed between two segments of which the shorter is n pixels long.
    static float SlopeTolerance(int n);

    // ---- Segment classification and filtering (Quindle_Tables_Filters.cpp) ------------------------
    // Orientation 16 (labels 1, 4; ends ordered in x) or 32 (labels 2, 8; ends ordered in y).
    void ClassifyOrientation();
    // The rows of the page per 128-pixel band from the horizontal segments' length profiles.
    void BuildRowBands();
    // The rows around the stretch y0..y1 in the band of x and the row pitch (0 when the band holds no
    // row; the stretch's own ends then stand for the rows).
    int FindRowsAround(int x, int y0, int y1, int* rowTop, int* rowBottom) const;
    bool HasInkBetween(CImage& img, int a, int b) const;
    bool HasLineContrast(CImage& img, int seg) const;
    static float ContrastThreshold(float mean);
    void FilterSegments(CImage& img);
    void MarkEdgeSides(CImage& img);
    void CancelStrayHorizontals(CImage& img);

    // ---- Segment connection and final lines (Quindle_Tables_Connect.cpp) --------------------------
    void ConnectHorizontalLines(CImage& img);
    void ConnectVerticalLines(CImage& img);
    void BuildFinalLines();
    void MergeCollinearFinals();
    void RefitFinalLines();
    // Whether the gap xa..xb of a horizontal rule shows ink (pixels more than 30 below the paper beside
    // it) in the rows above (upper) and/or below (lower) its middle line at enough samples.
    bool IsGapInked(CImage& img, int xa, int ya, int xb, int yb, bool upper, bool lower) const;
    // Whether the gap y0..y1 of a vertical rule at column x has no run of blank rows too long.
    bool IsVerticalGapInked(CImage& img, int x, int y0, int y1) const;
    // The points of final line f along its members' steps; monotone drops points that go back.
    void GetLinePolyline(int f, CVector<int>& xs, CVector<int>& ys, bool monotone) const;

    // ---- Table frame, angle and border rules (Quindle_Tables_Frame.cpp) ---------------------------
    // Tables: from the longest horizontal final lines the angle, the top (kind 64) and bottom (128)
    // rules, the lines outside them cancelled, and the verticals closing the long rules as left (256)
    // and right (512) rules. False, with no kind changed, without enough long rules.
    bool LocateTableFrame();
    // A row of at least 11 evenly spaced vertical final lines (the boxes of a form field): its rectangle
    // in m_rcBoxRow and the lines labelled by their place on it. The structure-found flag.
    bool LocateBoxesRow();
    // Keeps the lines of list (final-line indices in mid-x order) lying on the row's most common pitch;
    // their bounding box goes to rect. The number kept.
    int FilterRegularPitch(int* list, int count, RECT* rect);
    // The frame rectangle from the mean corners of the border rules, and the page outside the left and
    // right rules painted with each block's white peak.
    void ComputeFrameRectangle(CImage& img);
    // The y of a horizontal polyline at column x, and the x of a vertical one at row y (lists as
    // GetLinePolyline fills them), interpolated inside and extrapolated outside.
    int PolylineAt(int x, CVector<int>& xs, CVector<int>& ys, float offset) const;
    int PolylineAtOffset(int y, CVector<int>& xs, CVector<int>& ys, float offset) const;

    // ---- Check boxes and check-box tables (Quindle_Tables_CheckBoxes.cpp) -------------------------
    // Empties the box and table stores and finds square boxes (sides 21 to 49 pixels apart) among the
    // short vertical segments; their sides get kind 2048.
    void LocateCheckBoxes(CImage& img);
    // Sets the checked flag of every box whose interior has ink (below 128) in more than half of its
    // columns and rows (8-bit image).
    void MarkCheckedBoxes(CImage& img);
    // Appends the tables of rowsPerTable x columnsPerTable boxes (each 1 to 32) found among the boxes.
    void LocateCBTables(CImage& img, int rowsPerTable, int columnsPerTable);
    // Traces the answer of every row of every table (rightmost column 1; "X" for two ticks).
    void PrintQResults(CString& name);
    // The box overlapping rect the most replaces it; its checked flag (0 or 1), -1 when none.
    int BestMatchBox(RECT& rect) const;
    // Narrows rect to the vertical final lines nearest its centre; 0 without a final-line grid, else 1.
    int CropRectByVerticalLines(RECT& rect) const;
    // Whether a stored box covers at least a quarter of rect.
    bool OverlapsBox(const RECT& rect) const;

    // ---- Clearing table rules (Quindle_Tables_Clear.cpp) -------------------------------------------
    // Paints the strokes of the horizontal (then vertical) rules with the block's paper grey where the
    // pixels beside the stroke are bright; painted lines get side flag 16 (8-bit image).
    void ClearHorizontalRules(CImage& img);
    void ClearVerticalRules(CImage& img);
    // The partner edges of final line `line` among the candidates ids (with their distances, both
    // lists reduced in place): side 1 when they lie below / right of it, the cover in percent and the
    // stroke width. The number of partners, 0 for a pair of short far edges, -1 when a partner is much
    // longer than the line.
    int FindParallelSide(bool vertical, int line, std::vector<int>& ids, std::vector<float>& dists,
                         UINT8* side, UINT32* cover, float* width) const;
    // Whether another candidate long enough lies between the line (at yLine) and candidate cand (at
    // yCand), above or below it.
    bool HasLineBetween(bool below, int line, const std::vector<int>& ids, int cand, float yLine,
                        float yCand) const;
    // The stretches of the line no partner covers, each with the stroke width to paint it with.
    int UncoveredStretches(bool vertical, int line, const std::vector<int>& ids,
                           const std::vector<float>& dists, std::vector<int>& starts, std::vector<int>& ends,
                           std::vector<float>& widths) const;
    // Adds [start, end] to at most 100 disjoint intervals (-1 when it lies strictly inside one).
    static int AddCoverInterval(int start, int end, int* count, std::vector<int>& starts,
                                std::vector<int>& ends);
    // Percentage of lineStart..lineEnd the intervals cover.
    static int CoverPercent(int lineStart, int lineEnd, int count, const std::vector<int>& starts,
                            const std::vector<int>& ends);

    // ---- Location run and drawing (Quindle_Tables_Locate.cpp) --------------------------------------
    // The location run on an 8-bit page of at most 8192 x 8192 pixels (mode 0 tables, 1 a row of
    // boxes); img becomes the cleaned black-and-white page. Other pages: nothing, the previous flag.
    bool LocateStructure(CImage& img, CImage& grad, CImage& edges, int* hist, float& angle, int mode);
    void DrawStructure(CImage& img, CImage& img2, bool contours, bool lines, bool segments);

    // Link slots of a segment record.
    static constexpr int kPrevLink = 2;
    static constexpr int kNextLink = 3;
    // Kinds and orientations beyond the direction labels.
    static constexpr UINT16 kHorizontal = 16;
    static constexpr UINT16 kVertical = 32;
    static constexpr UINT16 kJoined = 1024;
    static constexpr UINT16 kBoxSide = 2048;
    static constexpr UINT16 kCancelled = 4096;

    // ---- State, in the order of the object ---------------------------------------------------------
    INT32 m_nImgWidth = 0;
    INT32 m_nImgHeight = 0;
    float m_fAvRuleLength = 0.0f; // mean length of the longest horizontal final lines
    float m_fLineWidth = 0.0f;    // 40 after a table-frame run
    float m_fTableAngle = 0.0f;   // degrees
    INT32 m_nCancelled = 0;       // segments cancelled by the filters
    INT32 m_nBlackLevel = 0;
    INT32 m_nMidLevel = 0;
    INT32 m_nWhiteLevel = 0;
    INT32 m_nNormalGrad = 0;
    BYTE m_bScannedImage = 0;  // dense grey histogram (a scanned photograph or paper)
    BYTE m_bTwoLevelImage = 0; // practically two grey levels only
    BYTE m_bStructureFound = 0;
    RECT m_rcTableFrame = {};
    RECT m_rcBoxRow = {};
    INT32 m_nMinLineWidth = 5;
    INT32 m_nMinLineHeight = 5;
    // Direction tolerance of the labels, degrees.
    INT32 m_nDirTol = 20;
    CCoordsSort* m_pSegmentGrid = nullptr; // owned
    CCoordsSort* m_pFinalGrid = nullptr;   // owned
    // Band k covers x from 128k to 128k + 127: sorted y positions of horizontal rows.
    CVector<float> m_RowBands[kRowBands];
    // Segment store: the segments cut so far, in the order they were cut.
    CVector<TABLE_LINE> m_LineRecs;
    // Final lines joined from linked segments.
    CVector<TABLE_LINE> m_FinalLines;
    CVector<TABLE_BOX> m_Boxes;
    CVector<CB_TABLE> m_Tables;
    INT32 m_WhitePeak[kBlocks] = {};
    INT32 m_BlackPeak[kBlocks] = {};
    INT32 m_WhiteStart[kBlocks] = {};
    INT32 m_BlackEnd[kBlocks] = {};
    INT32 m_MidThreshold[kBlocks] = {}; // (white start + black end) / 2

private:
    // Cuts the run of points s..e (wrapping over the path end when s > e) into segments. False when
    // nothing was stored or merged.
    template <class Path>
    bool makeChainSegments(const Path& points, int nPoints, int chain, int s, int e, int label,
                           bool allowMerge);
    // SplitChainIntoLines over either form of the points.
    template <class Path> void splitChain(const Path& points, int chain, int nPoints);
    // Length of the longest straight prefix of the lists (0 for none), with its line and end points in
    // rec; the first and last coordinate across the line are replaced by the line's values.
    int fitStraightPrefix(CVector<float>& x, CVector<float>& y, TABLE_LINE& rec);
    bool areSegmentsCollinear(const TABLE_LINE& a, const TABLE_LINE& b, int pathPoints) const;
    void ClearRules(CImage& img, bool vertical);
    // Paints one position u of a stroke between its edges vA (above / left) and vB.
    void PaintStrokeAt(CImage& img, bool vertical, int u, int vA, int vB) const;
    // Merges b into a; false (nothing changed) when their step lists together need 128 steps or more.
    bool mergeSegments(TABLE_LINE& a, const TABLE_LINE& b) const;
};

// The one table finder of the process, serving the page functions; built at load in the page-layout
// group of the globals.
extern Quindle_Tables g_Tables;
inline Quindle_Tables& GlobalTables() {
    return g_Tables;
}
