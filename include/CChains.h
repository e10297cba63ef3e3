// The chain geometry object: a 16-pixel grid of spot ends, the point buffer into which a spot path is
// unrolled, and the geometry computed on it (directions, corners, extrema), with the spot-level services
// of edge chains (path reversal, joining two spots, chain scans, clear-line tests, nearest ends, closing
// and cutting of edge chains).
//
// The declaration is the whole class; its member functions live in files by concern
// (CChains_Grid.cpp: object, grid and shared tables; CChains_Connect.cpp: reversal, joins, chain scans
// and clear-line tests; CChains_Coords.cpp: path coordinates; CChains_Directions.cpp: direction
// functions and corners; CChains_Smooth.cpp: smoothing, angle utilities and direction extrema;
// CChains_NearestEnds.cpp: nearest spot ends; CChains_EdgeChains.cpp: edge chains and internal loops).
#pragma once

#include "ChainFeatureRecords.h"
#include "ContourRecords.h"

#include "CTPoint.h"
#include "QuindleExport.h"
#include "WinTypes.h"

class CContours;
class CImage;
namespace quindle::contours {
class PathArrays;
}
class Quindle_Tables;
template <class T> class CVector;

// One spot of an edge chain as the chain scans collect it.
struct CHAININFO {
    INT32 Spot;      // spot index
    INT32 ExitLink;  // link at the spot's chain-order end (EndLink forward, StartLink reversed)
    INT32 EntryLink; // link at its chain-order start; -1 for the seed until the backward scan fills it
    UINT8 Reversed;  // 1 when the spot's path runs against the chain order
};

// One point of an unrolled path: thirty four-byte fields.
struct CHAIN_COORD_PARAMS {
    float x, y;
    float ang;        // path direction in degrees, (0, 360]: 360 along +x, 90 up, 180 along -x, 270 down
    float dAng;       // change of direction at the point
    float bisAng;     // bisector of the two arms, or the mean of the two half-window directions
    float ordX, ordY; // point that dirFunc at the same index belongs to
    float xSm, ySm;   // smoothed coordinates
    float dirFunc;    // unwrapped direction function
    float gradVal;    // turn strength
    float angF, errF, angB, errB; // forward and backward half-window directions and fit residuals
    float xFit[4];                // local cubic of x along the path: offset, slope, second, third
    float yFit[4];
    float unused[5];
    UINT16 mmKind; // extremum mark
    UINT16 unused2[2];
    UINT16 mmMark; // min/max point mark
};
static_assert(sizeof(CHAIN_COORD_PARAMS) == 30 * 4, "a path point is thirty four-byte fields");

// One extremum of the direction function.
struct DIR_EXTREMUM {
    float Pos;   // path index (a float so that it can be rescaled)
    float Angle; // change of direction across the turn, [-180, 180)
    float Dir;   // a normal of the path at the turn, [0, 360)
    INT32 Kind;  // 3 turn of positive sign, 4 of negative sign
};

// Squared lengths covered by the line-walk step table.
constexpr int kVectNormalizeMax = 2000;

// 16.16 fixed-point step of a line walk of squared length i that advances a third of a pixel per
// iteration: 65536 / (3 sqrt(i)), entry 0 is 0. Built once by the first CChains.
extern INT32 g_VectNormalize[kVectNormalizeMax + 1];
// Slope kernel of the direction functions, shared by all objects (Set_VectorLength).
extern INT32 g_nVectLen;   // kernel length k
extern INT32 g_nVectHalf;  // k / 2
extern INT32 g_nVectLenM1; // k - 1
extern float g_fVectInv;   // 1 / k

class QUINDLE_API CChains {
public:
    // The grid's row table: it covers images up to kMaxGridRows x 16 pixels high; a taller image keeps
    // its top kMaxGridRows rows of cells (traced) and ends below them are not registered.
    static constexpr int kMaxGridRows = 800;
    static constexpr int kGridShift = 4;
    // Entries a grid cell holds; a full cell refuses further entries (traced).
    static constexpr int kCellEntries = 256;
    // Grid entries carry a caller's tag in the bits above the spot index.
    static constexpr UINT32 kEntryIdMask = 0xFFFFFF;
    static constexpr int kStartEndTag = 0x10000000;
    static constexpr int kOtherEndTag = 0x20000000;
    // Room of a chain scan list on each side of its seed entry; the scans stop at it (traced).
    static constexpr int kScanSide = 256;
    static constexpr int kMaxCorners = 125;
    static constexpr int kDirExtremaRoom = 32;
    static constexpr int kMaxDirExtrema = 16;

    CChains(int width, int height);
    // Nothing copies a chain object; a copy would release the same cells and point buffer twice.
    CChains(const CChains&) = delete;
    CChains& operator=(const CChains&) = delete;
    virtual ~CChains();

    // ---- Object, grid and shared tables --------------------------------------------------------------
    // Frees the grid and the point buffer.
    void CleanChains();
    // Empties and re-sizes the grid for an image of width x height and gives a fresh 128-point buffer.
    void InitChains(int width, int height);
    // Builds g_VectNormalize once per process.
    void InitVectNormalize();
    // Registers id (plus tag in the upper bits) in the cell of (x, y); an id equal to the cell's last
    // entry is not stored again.
    void Add_gChain(int id, int x, int y, int tag);
    CHAIN_COORD_PARAMS* GetChainsParRef() { return m_pPoints; }

    // ---- Spot reversal, joins and chain scans ------------------------------------------------------
    // Reverse a spot path in place (CContours::SpotRevers and CContours::FullSpotRevers): the first also
    // exchanges its end fields, links and direction counters, the second only moves its start to the old
    // last point.
    void SpotRevers(int buf, CContours* store, int spot);
    void FullSpotRevers(int buf, CContours* store, int spot);
    // Appends to spot a's path up to 50 codes that follow the direction towards the start of spot b.
    void ConnectSpots(CContours* store, int a, int b, int buf);
    // Appends to spot a's path the straight-line codes to the start of spot b, at most maxCodes; false
    // (nothing added) when the squared gap exceeds 2000.
    bool ConnectSpotsEx(CContours* store, int a, int b, int buf, int maxCodes);
    // Chain scans over edge spots linked end to end. The list points at the seed entry of an array with
    // kScanSide entries on each side; the left scan appends from entry 0 and tells whether the chain
    // closes on itself, the right scan prepends (n ends as minus the number prepended).
    bool ChainsLeftScan(SPOT_INFO* spots, int seed, CHAININFO* list, int& n);
    void ChainsRightScan(SPOT_INFO* spots, int seed, CHAININFO* list, int& n, int nLeft);
    bool bExistSpot(CHAININFO* list, int n, int spot);
    // Reverses spots so that every spot's end leads to the next one's start in list order, reversing
    // the list when the spots running against it are the longer part.
    void ReversSpotsIfNeeded(int buf, CContours* store, SPOT_INFO* spots, CHAININFO* list, int& n,
                             bool unused);
    // True when the straight line between the points crosses no set pixel of the 8-bit edge map.
    bool bCheckIfClearLineSimple(unsigned char* edgeMap, int x0, int y0, int x1, int y1);
    // True when the straight line from (x0, y0) to (x1, y1) reaches spot own's end near (x1, y1) over
    // background, spot other and own's end only (spot label image of DrawSpotPath32).
    bool bCheckIfClearLine(CImage& labels, SPOT_INFO* spots, int x0, int y0, int x1, int y1, int other,
                           int own, int unused);

    // ---- Path coordinates --------------------------------------------------------------------------
    // Unrolls the spot, or the edge chain it heads, into the point buffer; n receives the point count.
    void Path2Coords(SPOT_INFO* spots, int spot, int& n);
    void Path2Coords4AllSpots(SPOT_INFO* spots, int spot, int& n);
    void Path2CoordsSimp(SPOT_INFO* spots, int spot, int& n);
    void SetSpotBoundRect(int& minX, int yFrom, int& maxX, int yTo, int n);
    void CheckPathCoords(const char* text, SPOT_INFO* spot, int pos);

    // ---- Direction functions and corners -----------------------------------------------------------
    void CalcPathSlops(SPOT_INFO* spots, int spot, int n);
    void CalcPathSlopsSm(SPOT_INFO* spots, int spot, int n);
    void CalcPathSlopsK4_N3(SPOT_INFO* spots, int spot, int n);
    void CalcPathSlopsK4_N3_Sm(SPOT_INFO* spots, int spot, int n);
    void CalcPathSlopsK4_N2(SPOT_INFO* spots, int spot, int n);
    void CalcPathSlopsSimp(SPOT_INFO* spots, int spot, int n);
    void CalcPathSlops_FirstVer(SPOT_INFO* spots, int spot, int n);
    float Slope2Ang(float Sxx, float Syy, float Sxy, float dx, float dy, float& err);
    void Normalize_Angles(int n);
    void CalcPathSlopsGradients(float& total, int n);
    void CalcPathSlopsGradientsSimp(float& total, int n);
    int Select_Corners(int n, bool unused, float threshold);
    void NormalizeDirFunc(int n, bool unused);
    void NormalizeDirFuncForRot(int n, bool reverse, float* out, int len);

    // ---- Smoothing, angle utilities and direction extrema ------------------------------------------
    void Set_VectorLength(int n);
    void SmoothXYCoordinates(int n);
    void SetGradValue(float a, float b, int i);
    void LocateMinimasMaximas(int n);
    void Scale_MinimasMaximas(int from, int to);
    void Rotate_Coordinates(int turns, int n);
    int MoveCornersData2SpotStruct(SPOT_INFO* spots, int spot, int n, int nCorners);
    int gCyclicDist(int a, int b, int n);
    int SetNewIndModulu(int i, int n);
    float SubAngles(float a, float b);
    int SubAngles(int a, int b);
    void NormalizeAngle(float& a, float lo, float hi);
    void NormalizeAngle(int& a, int lo, int hi);
    float NormalizeAngle360(float a);
    void NormalizeAngle180(float& a, float lo, float hi);
    float CalcAngle(float dx, float dy);
    float CalcAngle(CTPoint<float>& p1, CTPoint<float>& p2);

    // ---- Nearest spot ends -------------------------------------------------------------------------
    int FindNearestSpot(SPOT_INFO* spots, int self, int x, int y, int& which, int& id, int& px, int& py,
                        int& d2, CImage& labels);
    void FindCloseEdges(SPOT_INFO* spots, int self, CImage& labels);

    // ---- Edge chains, closed spots and internal loops ----------------------------------------------
    void MarkClosedSpots(int buf, CContours* store, int nSpots);
    bool Check_for_internal_loops(int& nextSpot, int* endHalf, int& nEnd, int* startHalf, int& nStart,
                                  unsigned char* edgeMap, float gradAv);
    void AddHVlinesToDataBase(int buf, CContours* store, int nSpots);

    // ---- Path min/max points, area, features and table lines ----------------------------------------
    // Min/max points of the path in the point buffer (m_nPoints, m_nSpot, m_bOuterSpot, m_bClosedPath,
    // m_nBuf and m_pContours set by the caller; x, y, ang, dAng, bisAng, xSm, ySm and the fits computed):
    // extrema of x, y and of x, y rotated by angle degrees, cleaned of wiggles and of extrema on one
    // straight piece, appended as PATH_MINMAX records at out[count..]. The records are cut at the
    // buffer's cornerCap; returns the number written and advances count by it.
    int FindMinMaxPointsByCoords(SPOT_INFO* spots, PATH_MINMAX* out, int& count, float angle);
    // Extrema of one coordinate array of m_nPoints values (orientation order); out must hold
    // max(m_nPoints, 16) + 8 records. Returns how many remain after both filters; half is not read.
    int MarkMinMax4Vect(float* values, float* other, MIN_MAX_INFO* out, int half, int minKind, int maxKind,
                        int minDir, int maxDir, int axis);
    // Merges runs of neighbouring extrema whose values differ by less than tol. Returns 0.
    int FilterNoisyMinMaxPoints(MIN_MAX_INFO* recs, int& count, float tol, float* values);
    void MergeMinMaxPoints(MIN_MAX_INFO* recs, int& count, int& at, int m, bool compact);
    // Removes the records marked Deleted, keeping the order of the others.
    void DeleteMinMax(MIN_MAX_INFO* recs, int& count);
    // Merges the extrema that lie on one nearly axis-parallel straight piece of the path. Returns 0.
    int FilterNoisyMinMaxPointsByLins(MIN_MAX_INFO* recs, int& count, float tol, float* values, float* other);
    void CalcMaxErrors(float* a, float* b, int n, int i, int j, float slope, float& intercept, float& errIn,
                       float& errOut, int& cntIn, int& cntOut);
    int InLinesList(STRATE_LINE* lines, int nLines, int from, int to, int inner, float slope, float intercept,
                    int count, float error);
    int bLinesContained(STRATE_LINE* a, STRATE_LINE* b);
    // True when the directions of the points from..to (orientation order, cyclic when from >= to)
    // spread by less than 20 degrees.
    int bLinarLine(int from, int to);
    // Arms of the extremum at position cur of the sorted order; true when its direction code is
    // adjacent to those of both neighbours.
    bool FindLeftRightAngPos_MM(MIN_MAX_INFO* recs, int* order, int count, int cur, float& angIn,
                                float& angOut, int& lenIn, int& lenOut, float& angBack2, float& angFwd2,
                                int& distBack2, int& distFwd2);
    // Length of the straight run through the arm corner in direction angle; mid its middle index.
    int CalcLiearLineLen(float angle, int& mid);
    // Convex (1), concave (2) or undecided (0) at path point `point`, then by the two arm directions.
    int bFindInOut2bit(int point, int lenIn, int lenOut, int distBack2, int distFwd2);
    int bFindInOut2bit(float angIn, int lenIn, float angOut, int lenOut);
    bool bFindInOut(MIN_MAX_INFO* recs, int* order, int count, int cur);
    void FindLeftRightAngPos(float* values, int n, int pos, int& left, int& right, float tol);
    // Diagnostic check of records lying in the middle of a straight edge (trace only).
    void FixLineCenterPOs(SPOT_INFO* spots, PATH_MINMAX* recs, int count);

    // Area in pixels (path pixels included) enclosed by the spot's path, or by the edge chain it heads,
    // counted by scan lines; pathLen receives the number of path points walked.
    int CalcPathArea(SPOT_INFO* spots, int spot, int& pathLen);
    void AddYcoords(int& y, int& x, CVector<AREA_LINE>& row);
    void ShrinkYcoords(CVector<AREA_LINE>& row);
    int CountConnectedLines(int start, int end, CVector<AREA_LINE>& row, short& left, short& mid,
                            short& right);

    // Features of every selected spot of a buffer: direction signature and min/max points (or corner
    // records in corner mode) into the store, and with withLines the table and receipt lines.
    void Feature_Extruct(int buf, CImage& grad, CContours* store, int nSpots, bool withLines,
                         int maxShortLen);
    void Feature_Extruct_4_Rot(int buf, CContours* store, int spot, int turns);
    int Feature_Extruct_4_Tables(int buf, CContours* store, int spot);
    void LocateSpotChainLines(Quindle_Tables& tables, CHAIN_COORD_PARAMS* points, SPOT_INFO* spotRec,
                              int spot, int n);
    // Clamps the line's ends into grad and measures its mean 16-bit gradient along the fitted line.
    void CalcLineAvGrad(TABLE_LINE& line, CImage& grad);
    void AddShortLines(CVector<TABLE_LINE>& lines, int i, int& total, int& kindMask, int* list, int& nList,
                       int maxLen);
    void AddHVLines4Recipts(int buf, CImage& grad, CContours* store, Quindle_Tables& tables, int first,
                            int maxLen, int& kind);
    void AddTableHVLines(int buf, CImage& grad, Quindle_Tables& tables, CContours* store, int minLen);
    void AddNonCloseHVlines(int buf, CImage& grad, CContours* store, int nSpots, bool flag, int minLen);

    // ---- Data --------------------------------------------------------------------------------------
    UINT32** m_pGridRows[kMaxGridRows] = {};
    INT32 m_nGridRows = 0;
    INT32 m_nGridCols = 0;
    UINT32 m_nGridEntries = 0;
    UINT32 m_nGridCells = 0;
    // The grid's cells are cut from slabs of a few dozen (chained through their first word) and
    // released with them: a page registers thousands of ends, each cell one allocation otherwise.
    void* m_pCellSlabs = nullptr;
    UINT32* m_pFreeCells = nullptr;
    INT32 m_nFreeCells = 0;
    float m_fSpotLeft = 0, m_fSpotTop = 0, m_fSpotRight = 0, m_fSpotBottom = 0;
    float m_fSpotCx = 0, m_fSpotCy = 0;
    INT32 m_nWidth = 0, m_nHeight = 0;
    INT32 m_nDirExtrema = 0;
    UINT8 m_bTakeMarkedSpots = 0;
    INT32 m_nPoints = 0;
    INT32 m_nSpot = 0;
    UINT8 m_bOuterSpot = 0;
    UINT8 m_bClosedPath = 0;
    INT32 m_nPointCap = 0;
    INT32 m_nArmCorner = 0;
    INT32 m_nPrevExt = 0, m_nNextExt = 0;
    INT32 m_nPrevExt2 = 0, m_nNextExt2 = 0;
    INT32 m_nArmLFrom = 0, m_nArmLTo = 0;
    INT32 m_nArmRFrom = 0, m_nArmRTo = 0;
    float m_fArmCx = 0, m_fArmCy = 0;
    float m_fMinChainGrad = 0;
    float m_fCornerAng = 0;
    INT32 m_bCornerMode = 0;
    INT32 m_nSelectMode = 1;
    INT32 m_nBuf = 0;
    // The 8-bit edge map read by bCheckIfClearLineSimple and marked by Check_for_internal_loops.
    INT32 m_nImgStride = 0;
    INT32 m_nImgWidth = 0;
    INT32 m_nImgHeight = 0;
    INT32 m_nMinLineLen = 25;
    INT32 m_nLineAngTol = 20;
    DIR_EXTREMUM m_DirExtrema[kDirExtremaRoom] = {};
    CORNER_POINT m_Corners[kMaxCorners] = {};
    CHAIN_COORD_PARAMS* m_pPoints = nullptr;
    CContours* m_pContours = nullptr;

private:
    // Path2Coords into the arrays of the feature stages (the point buffer is sized as Path2Coords sizes
    // it, but not written).
    void Path2Arrays(SPOT_INFO* spots, int spot, int& n, quindle::contours::PathArrays& arrays);
    template <class Sink> void unrollPath(SPOT_INFO* spots, int spot, int& n, Sink& sink);
    // Records the point buffer holds beyond its capacity: a closed path writes its start point once more
    // after its last code.
    static constexpr int kPointSlack = 8;
    // The point buffer holds m_nPointCap + kPointSlack records; n clamped to that room.
    int pointRoom(int n) const {
        if (!m_pPoints || n <= 0)
            return 0;
        return n < m_nPointCap + kPointSlack ? n : m_nPointCap + kPointSlack;
    }
    // Grows the point buffer (contents lost) so that it holds expected points.
    void reservePoints(long long expected);
    // A grid cell from the current slab (a new slab when it is used up); null when allocation fails.
    UINT32* newGridCell();
    void fitSlopes(int spot, int n, bool closed, bool smoothed, int order, bool allCoefficients);
    // The min/max search and the members it calls, over the point records or the arrays of the working
    // form (quindle::contours::RecordPoints and ArrayPoints, ChainPathArrays.h).
    template <class Points> int findMinMax(const Points& pts, PATH_MINMAX* out, int& count, float angle);
    template <class Points>
    int markExtrema(const Points& pts, float* values, float* other, MIN_MAX_INFO* out, int room, int minKind,
                    int maxKind, int minDir, int maxDir, int axis);
    template <class Points>
    int filterByLines(const Points& pts, MIN_MAX_INFO* recs, int& count, float tol, float* values,
                      float* other);
    template <class Points> int straightDirections(const Points& pts, int from, int to);
    // FindLeftRightAngPos_MM, the directions toward the extrema one further on left out where their
    // pointers are null (the min/max search does not use them).
    template <class Points>
    bool armsOfCorner(const Points& pts, MIN_MAX_INFO* recs, int* order, int count, int cur, float& angIn,
                      float& angOut, int& lenIn, int& lenOut, float* angBack2, float* angFwd2, int& distBack2,
                      int& distFwd2);
    template <class Points> int straightRunLength(const Points& pts, float angle, int& mid);
    template <class Points>
    int convexity(const Points& pts, int point, int lenIn, int lenOut, int distBack2, int distFwd2);
    // An offset inside the edge map (m_nImgStride x m_nImgHeight bytes).
    bool validMapOffset(int offset) const;
};
