// The card frame detector: finds the four outer edges of a card lying on a scanner bed in an 8- or 24-bit
// image from the edge lines of a 1/8 reduced image, and keeps the frame rectangle, the rotation angle and
// the time taken per result slot. One process-wide object, g_FrameDetection, lives from load to unload.
//
// The declaration is the whole class; its members live in files by concern (CFrameDetection.cpp: object
// and reset; CFrameDetection_Pipeline.cpp: the entry gates and the pipeline driver;
// CFrameDetection_Reduce.cpp: the reduced image; CFrameDetection_SideLines.cpp: edges, side marks and
// joins; CFrameDetection_Bands.cpp: thin bands; CFrameDetection_Margins.cpp: margins and slope;
// CFrameDetection_Filters.cpp: line filters).
//
// Line records are the TABLE_LINE records of contour-store buffer 3: the side mark in Orient, the length
// in Points, the average gradient (GradV) in AvGrad, flags in Flags and the mean grey in MeanGrey. The
// stages take the store as an argument; the pipeline passes mainContours.
#pragma once

#include "frame/CBorderLine.h"
#include "frame/CPathPos.h"

#include "contours/ContourRecords.h"
#include "numeric/CVector.h"

#include "CImage.h"
#include "WinTypes.h"

class CContours;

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

private:
    // The margin steps shared by both variants (halfRes: profiles of pairs of rows and columns).
    void findMargins(CContours& store, const CImage& reduced, bool halfRes, bool red, bool altMode);
    // The dominant slope of the long records and the widening of the margins by it (w x h reduced).
    void estimateSlope(CContours& store, bool altMode, int w, int h);
    void dropRecordsOutsideMargins(CContours& store);
    void destroyBorderLines();
};

// The library's card frame detector.
extern CFrameDetection g_FrameDetection;
