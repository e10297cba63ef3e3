// The table and line-structure finder. This part holds the object and its segment cutter, which turns
// one spot path at a time into straight horizontal and vertical segments (TABLE_LINE records); the chain
// geometry of the contour store makes short-lived instances of it for table and receipt lines.
#pragma once

#include "contours/CChains.h"
#include "contours/ContourRecords.h"
#include "numeric/CVector.h"

#include "WinTypes.h"

class CImage;

class Quindle_Tables {
public:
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

    // Level map of a grey page from its edges: levelMap (8-bit, the page's size) keeps 128 wherever no
    // edge of contour buffer buf contributes. This build has no table finder's block levels yet, so no
    // edge contributes and the map stays at 128; the arguments bound the chains taken (length, area,
    // width and height) and their minimum gradient.
    void BuildEdgeLevelMap(int buf, CImage& grey, CImage& levelMap, int minLength, int maxLength, int minArea,
                           int maxWidth, int maxHeight, float minGradient);
    // 8-bit binarisation against the map, in place: a pixel below the map's pixel becomes 10, any other
    // 248. Nothing is changed unless both images are 8-bit and of one size.
    void BinarizeByLevelMap(CImage& image, CImage& levelMap);

    // Segment store: the segments cut so far, in the order they were cut.
    CVector<TABLE_LINE> m_LineRecs;
    INT32 m_nMinLineWidth = 5;
    INT32 m_nMinLineHeight = 5;
    // Direction tolerance of the labels, degrees.
    INT32 m_nDirTol = 20;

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

// The one table finder of the process, serving the page functions.
Quindle_Tables& GlobalTables();
