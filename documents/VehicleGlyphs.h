// The glyph cutting of the vehicle documents: every field the template search matched becomes one
// clean black-on-white image per colour plane that the field enables, written into the results folder
// and recorded in the table of areas of interest.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

// The cut of one matched field on the page: size and centre in page coordinates.
struct DvlaFieldCut {
    int w = 0, h = 0;
    float cx = 0.0f, cy = 0.0f;
};

// The cut of a line box (left, top, right, bottom in the search's coordinates) on a page of
// pageW x pageH that is scale times larger: the box scaled, 2 scaled pixels and 10 more added to each
// side's length, then narrowed so that it stays on the page about its (truncated) centre. False, and
// nothing to cut, when the narrowed box holds no pixel inside its one-pixel border (a line on the
// first or last rows or columns of the page).
bool DVLAFieldCutBox(const RECT& line, int scale, int pageW, int pageH, DvlaFieldCut& cut);

// Cuts the fields of the matcher's result list (left by the vehicle-document template search) out of
// page (24 bits, scale times the size the search worked on), each straightened by the page's text slope
// and cleaned by the steps its flag words ask for, binarises it per enabled plane (by edges, or by the
// ring filter) into 8-bit images of ink 0 on 250 at 300 DPI, writes them to "<results><field>_<plane>.bmp"
// and appends one area record each; the table and the tag list are emptied first. With draw the chains of
// buffers 0 to 2 are drawn on page. stretch and smooth go to the edge detector. Always 0.
int fnQuindle_ExtractGliphs4DVLACards(CImage& page, int draw, int stretch, bool smooth, int scale);
