// The template search of the vehicle documents: text lines on the three colour planes, the page turned
// upright by quarter turns and straightened once, then a template of the kind's state graded, selected
// and its fields given their lines.
#pragma once

#include "CImage.h"

struct STATES_LIST_ITEM;

// The reference copy of the page the search works on: taken at the start and again after a quarter turn,
// restored before the page is straightened (so the straightening starts from the unfiltered page).
extern CImage g_DVLAWorkImage;
// The state's percentage scaled to 128, the grey-threshold factor of the field cutting; 100 until the
// first search.
extern int g_DVLAHillFactor;

// The quarter turns the orientation search may report for a kind: upright or upside down for every kind
// but the Israeli one (kind 4), which may stand at any turn.
void DVLAAllowedTurns(int kind, int turns[4]);

// Finds the template of state on image (24 bits; changed in place: 300 DPI when its resolution is more
// than 10 off, the quarter turns, the straightening, and for kind 3 the line-filtered, smoothed planes of
// the last pass). With orient set, the text orientation is searched once (turns as DVLAAllowedTurns) and
// an upside-down page turned; quarterTurns receives the clockwise quarter turns made. fineAngle holds the
// slope limit in degrees on entry (0.25 from every entry point): a page whose mean text slope is steeper
// is turned once by that angle (CImage::Rotate, counter-clockwise positive) and fineAngle receives the
// angle applied, else 0. stretch and smooth go to the edge detector; language to the orientation vote.
// Returns the selected template index with the matcher's field matches in place, or -1 (not 24 bits,
// no state, no template selected). Measured (VehicleTemplateSearchBench, one thread, a loaded shared
// machine): 24 ms on the rendered 1200 x 850 UK V5 page, where OpenCV's Canny with findContours on the
// same three planes takes 10 ms.
int LocateDVLATemplate(CImage& image, STATES_LIST_ITEM* state, int orient, int& quarterTurns,
                       float& fineAngle, int stretch, bool smooth, int kind, int language);
