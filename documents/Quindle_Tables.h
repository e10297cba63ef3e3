// The table and line-structure finder: the one object holding what the finder learns about an image
// (segments cut from edge paths, final lines, boxes, check-box tables, row bands, block grey levels, the
// table angle and frames), its segment cutter, which turns one spot path at a time into straight
// horizontal and vertical segments (TABLE_LINE records), and the level-map binarisation of a page with
// the inversion of dark cells. The chain geometry of the contour store makes short-lived instances of it
// for table and receipt lines.
#pragma once

#include "contours/CChains.h"
#include "contours/ContourRecords.h"
#include "documents/TableRecords.h"
#include "numeric/CVector.h"

#include "WinTypes.h"

class CCoordsSort;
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
    bool makeChainSegments(const CHAIN_COORD_PARAMS* points, int nPoints, int chain, int s, int e, int label,
                           bool allowMerge);
    // Length of the longest straight prefix of the lists (0 for none), with its line and end points in
    // rec; the first and last coordinate across the line are replaced by the line's values.
    int fitStraightPrefix(CVector<float>& x, CVector<float>& y, TABLE_LINE& rec);
    bool areSegmentsCollinear(const TABLE_LINE& a, const TABLE_LINE& b, int pathPoints) const;
    // Merges b into a; false (nothing changed) when their step lists together need 128 steps or more.
    bool mergeSegments(TABLE_LINE& a, const TABLE_LINE& b) const;
};

// The one table finder of the process, serving the page functions; built at load in the page-layout
// group of the globals.
extern Quindle_Tables g_Tables;
inline Quindle_Tables& GlobalTables() {
    return g_Tables;
}
