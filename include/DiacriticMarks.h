// The diacritic-mark classifier: the kind of the mark (grave, acute, caron or breve, circumflex, two
// dots, ring, dot, undecided hat, none) in a small box of one colour band, from the thin diagonal
// strokes the box holds, with rules per document state.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

#include "QuindleExport.h"

// One stroke blob of a candidate mark, in crop coordinates.
struct MARK_BLOB {
    int type;  // 1 back stroke (down to the right), 2 forward stroke (up to the right), 3 both; 4 merged away
    int count; // pixels
    int grey;  // mean crop grey of its pixels
    int level; // the box's background level
    int cx, cy;
    int ax, ay; // end A: lower right (type 1), lower left (type 2)
    int bx, by; // end B: upper left (type 1), upper right (type 2)
};

// Stroke codes of the stroke map; 255 is no stroke.
constexpr BYTE kStrokeBack = 1;
constexpr BYTE kStrokeForward = 2;
constexpr BYTE kStrokeBoth = 3;
constexpr int kMaxMarkBlobs = 16;

// The mark kind in box (inclusive, clipped to the image) of band `band` of an 8- or 24-bit image (byte
// 2 - band of a 24-bit pixel; other depths are read one byte per pixel). *level receives 250 and then
// the box's background level. cutFromChar: the box was cut off a tall character; tallNarrow: the tag
// finder judged the candidate tall and narrow. Both matter only for Romanian documents.
QUINDLE_API int ClassifyDiacriticMark(CImage& img, int band, RECT* box, int* level, bool cutFromChar,
                                      bool tallNarrow);

// Steps of the classifier, exposed for testing.
int LabelStrokeBlobs(CImage& crop, CImage& strokeMap, MARK_BLOB* blobs, int maxBlobs, int level);
void SortBlobsByCount(MARK_BLOB* blobs, int n);
void MergeStrokeBlobs(MARK_BLOB* blobs, int* n);
bool bIsRingOfFourStrokes(MARK_BLOB* blobs, int n, int w, int h);
bool bIsRingOfTouchingStrokes(MARK_BLOB* blobs, int n);
bool bIsTwoDotMark(CImage& strokeMap);
bool bHasVerticalBarWithStroke(MARK_BLOB* blobs, int n);
int ClassifyRomanianTallMark(CImage& crop);
int ClassifyBreveOrCircumflex(CImage& crop, int h, int w);

// Per-state shape rules over the sorted, merged blobs; (cx, cy) is the crop's centre.
int ClassifyMarkShape(MARK_BLOB* blobs, int n, int cx, int cy);
int FindBlobOfType(MARK_BLOB* blobs, int k, int type);
int ClassifyCaronPair(MARK_BLOB* blobs, int n, int iA, int iB);
int ClassifyCircumflexPair(MARK_BLOB* blobs, int n, int iF, int iK);
bool bIsBackStroke(MARK_BLOB* blobs, int i);
bool bIsForwardStroke(MARK_BLOB* blobs, int i);
bool bBlobsSurroundPoint(MARK_BLOB* blobs, int n, int skip, int x, int y);
void SubstituteTildeState(int* state);
