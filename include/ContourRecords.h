// Plain records kept in the contour store: spots with their chain codes, character chains, table lines,
// stored vertical lines, delimiter candidates, tag candidates and the per-spot feature records.
// Every record is plain data, copied as bytes and never constructed one by one.
#pragma once

#include "WinTypes.h"

#include <type_traits>

// Chain codes: one byte per step of a spot path. Rows are stored bottom-up, so a step up (y - 1) is
// one row span further on in memory.
constexpr BYTE kCodeLeft = 129;      // (-1, 0)
constexpr BYTE kCodeRight = 130;     // (+1, 0)
constexpr BYTE kCodeUp = 131;        // (0, -1)
constexpr BYTE kCodeDown = 132;      // (0, +1)
constexpr BYTE kCodeSaddle1 = 133;   // tag layer only: top-left and bottom-right pixels dark
constexpr BYTE kCodeSaddle2 = 134;   // tag layer only: top-right and bottom-left pixels dark
constexpr BYTE kCodeUpLeft = 135;    // (-1, -1)
constexpr BYTE kCodeUpRight = 136;   // (+1, -1)
constexpr BYTE kCodeDownLeft = 137;  // (-1, +1)
constexpr BYTE kCodeDownRight = 138; // (+1, +1)

// Flags of SPOT_INFO.
constexpr DWORD SF_CLOSED = 0x1;
constexpr DWORD SF_INNER = 0x8;
constexpr DWORD SF_OUTER = 0x10;
constexpr DWORD SF_POINTSEL = 0x20;  // selected for the point buffer of the chain geometry
constexpr DWORD SF_POINTLIST = 0x40; // taken into a point list of the chain geometry
constexpr DWORD SF_TRACED = 0x80;
constexpr DWORD SF_INTERNAL = 0x100;
constexpr DWORD SF_HLINE = 0x200;
constexpr DWORD SF_VLINE = 0x400;
constexpr DWORD SF_BOX = 0x800;
constexpr DWORD SF_TURNS = 0x3000; // quarter turns since collection, modulo 4
constexpr DWORD SF_INVERS = 0x4000;
constexpr DWORD SF_UPTAG = 0x70000;
constexpr DWORD SF_LOWTAG = 0x380000;
constexpr DWORD SF_MINIMISED = 0x400000;
constexpr DWORD SF_VCHAIN = 0x1000000;
constexpr DWORD SF_HCHAIN = 0x2000000;
constexpr DWORD SF_OPENCHAIN = 0x4000000;
constexpr DWORD SF_OPENHEAD = 0x8000000;

// One corner of a spot path (corner mode of the feature extraction).
struct CORNER_POINT {
    float x;
    float y;
    float bisAng;
    float dAng;
    float ang;
    INT32 position; // index of the point in the path
};

// One minimum or maximum point of a spot path (min/max mode of the feature extraction).
struct PATH_MINMAX {
    float X;
    float Y;
    UINT16 Spot;
    UINT16 Index;
    UINT16 Flags; // bit 0 minimum; bits 1-3 direction code; bits 4-6 kind; bits 7-8 convex/concave
    INT16 AngIn;
    INT16 AngOut;
    INT16 LenIn;
    INT16 LenOut;
    INT16 BisAng;
    INT16 PathAng;
    UINT16 Reserved[3];
};

// The spot's feature records: an index into the buffer's PATH_MINMAX view in min/max mode, a pointer
// to its first CORNER_POINT in corner mode.
union SPOT_FEATURE_REF {
    INT32 index;
    CORNER_POINT* pointer;
};

// One contour ("spot") of a buffer. Coordinates of collected spots are corner coordinates of the tag
// layer (see CContours_Collect.cpp).
struct SPOT_INFO {
    INT16 StartX, StartY; // first point of the path
    INT16 EndX, EndY;     // last point of an open path
    INT16 OrgX, OrgY;     // first point of the path as it was begun
    INT16 EndLink;        // spot joined at the path end, -1 for none
    UINT8 EndLinkCnt;
    UINT8 EndLinkToStart;
    INT16 StartLink; // spot joined at the path start, -1 for none
    UINT8 StartLinkCnt;
    UINT8 StartLinkToStart;
    UINT32 PathLen; // number of chain codes
    UINT16 Left, Right, Top, Bottom;
    UINT16 Level; // collection level (threshold); other meanings for edge chains
    UINT16 Pass;  // collection pass number
    UINT16 nHorz, nVert, nDiagDown, nDiagUp;
    UINT16 nUp, nDown, nRight, nLeft;
    UINT32 Flags; // SF_ bits
    INT32 Area;   // > 0 outer contour, <= 0 inner contour (a hole)
    BYTE* pPath;  // first chain code in the buffer's heap
    INT16 PrevInChain, NextInChain;
    INT16 InnerSpot[3];
    UINT16 nInnerSpots;
    INT16 OuterSpot;
    UINT16 Kind;
    UINT8 MinGrey, AvGrey, MaxGrey;
    UINT16 OcrChar;
    float OcrScore;
    float CenterX, CenterY;
    float GradAv;
    UINT32 Reserved; // cleared by the collectors; nothing reads it
    float DirAngles[64];
    INT16 ChainIndex;
    INT32 nCorners;
    SPOT_FEATURE_REF FirstCorner;
};

// State of a character chain (CHAIN_INFO::Stat). Only chains in kChainValid are used by later stages.
enum ChainStat : BYTE {
    kChainNotSet = 0,
    kChainValid = 1,
    kChainMerged = 2,    // merged into another chain
    kChainInside = 3,    // inside another chain
    kChainSmall = 4,     // small or low contrast
    kChainDropped = 5,   // dropped
    kChainSloped = 6,    // too sloped
    kChainFrame = 7,     // made of a frame spot
    kChainEnclosing = 8, // encloses other chains, or a joined chain left without characters
};

// CHAIN_INFO::ChainFlags.
constexpr UINT16 CF_INVERS = 0x4;        // the chain's spots are mostly light on dark
constexpr UINT16 CF_FROM_TEMPLATE = 0x8; // added from a template field
constexpr UINT16 CF_SLOPE_USED = 0x10;   // the slope counts in the buffer's average slope

// One character chain, text line or field.
struct CHAIN_INFO {
    INT16 FirstSpot;
    INT16 LastSpot;
    INT16 LinkedChain;
    INT16 Reserved1[3];
    INT16 Left, Right, Top, Bottom;
    INT16 LineTop;
    INT16 LineBottom;
    INT16 avTopY;
    INT16 avBotY;
    INT16 Reserved2[2];
    INT16 AvHeight;
    INT16 AvWidth;
    INT16 nChars;
    INT16 ColorClass;
    INT16 Reserved3;
    INT16 Sel;
    UINT8 Stat; // ChainStat
    UINT8 bVertical;
    UINT8 ColorA[4]; // colour class, then a mean colour
    UINT8 ColorB[4];
    float GradAv;
    float TemplateValue; // 0.3 in chains made from template fields
    float CenterX;
    float TopYAtCenter, BotYAtCenter;
    float TopModeYAtCenter, BotModeYAtCenter;
    float TopSlope, TopIntercept;
    float BotSlope, BotIntercept;
    float TopInterceptMode, BotInterceptMode;
    float Slope;
    float Intercept;
    float HeightWidthRatio;
    float ColorScore;
    INT16 LTRB[4]; // y of the sloped field box: top and bottom at Left, top and bottom at Right
    INT16 Reserved4;
    UINT16 ChainFlags; // CF_ bits
};

// Direction class of a table line (TABLE_LINE::Kind): 1 and 4 horizontal, 2 and 8 vertical.
constexpr UINT16 kLineDir0 = 1;
constexpr UINT16 kLineDir90 = 2;
constexpr UINT16 kLineDir180 = 4;
constexpr UINT16 kLineDir270 = 8;

// One straight horizontal or vertical piece of a spot path.
struct TABLE_LINE {
    UINT16 Spot;
    UINT16 PathPoints;
    UINT16 FirstPoint;
    UINT16 LastPoint;
    UINT16 Kind; // kLineDir*
    // 16 horizontal, 32 vertical (table finder); the card frame detector keeps its side mark here
    // (0 dropped, 1 candidate, 256 left, 512 top, 1024 right, 2048 bottom).
    UINT16 Orient;
    UINT16 Flags; // frame detector: 0x20 on a record it dropped; camera calibration: the edge's side
    INT16 X1, Y1;
    INT16 X2, Y2;
    UINT16 Points; // length: path points of the piece (the frame detector's joins: pixels along it)
    float Slope, Intercept;
    INT16 Links[4];
    INT32 Work[5]; // work area of the table finder
    float AvGrad;
    float MeanGrey; // frame detector: mean grey along the line on its reduced image
    UINT16 SideFlags;
    UINT16 ShapeSteps; // valid Shape steps, at most 128
    INT8 Shape[128][2];
};

// Kinds of VLINE_INFO.
constexpr INT32 kVLineVertical = 14;
constexpr INT32 kVLineHorizontal = 15;
constexpr INT32 kVLineBox = 16;

// One record of a buffer's line store.
struct VLINE_INFO {
    INT32 Kind;
    INT32 Spot; // -1 for a line given by coordinates
    float Grad;
    INT32 Xc; // vertical lines only
    INT32 Yc; // horizontal lines only
    INT32 X0, Y0;
    INT32 X1, Y1;
    INT32 Flag;
};

// One delimiter candidate of a buffer.
struct CAND_SPOT_INFO {
    INT32 spot; // -1 for a candidate without a spot
    INT32 left, top, right, bottom;
    INT32 cx, cy;
    INT32 chain; // -1 for none
    INT32 kind;
};

// One candidate pair of a mark and its letter.
struct TAG_CANDIDATE {
    UINT8 bufN;
    UINT8 Kind; // 0 for no mark or withdrawn
    UINT16 MarkSpot;
    UINT16 CharSpot;
    INT16 Box[4];
};

static_assert(std::is_trivially_copyable_v<SPOT_INFO> && std::is_trivially_copyable_v<CHAIN_INFO> &&
                  std::is_trivially_copyable_v<TABLE_LINE> && std::is_trivially_copyable_v<VLINE_INFO> &&
                  std::is_trivially_copyable_v<CAND_SPOT_INFO> && std::is_trivially_copyable_v<TAG_CANDIDATE>,
              "store records are plain data");

// A point in floating-point pixel coordinates (corners of the Spanish layout rectangle).
struct F_POINT {
    float x;
    float y;
};
// ---- Imaginary column lines and horizontal runs
// One chain end in a 16 x 16-pixel cell of the column-line grids; a cell holds up to 32 records and its
// first record carries the cell's count in n.
struct VLINE_POINT {
    UINT16 n;   // records in the cell (first record only)
    UINT16 x;   // Left or Right of the chain
    UINT16 y;   // middle row of the chain's box
    UINT16 h;   // height of the chain's box
    UINT16 avH; // mean character height of the chain
    INT16 line; // imaginary line the point belongs to, -1 for none yet
};

// SPOT_INFO::Kind of the line-segmentation spots: every spot is a horizontal piece; the first spot of a
// run of at least five pieces is a horizontal line.
constexpr UINT16 kSpotHLinePiece = 7;
constexpr UINT16 kSpotHLineRun = 10;

static_assert(std::is_trivially_copyable_v<VLINE_POINT>, "grid records are plain data");
