// The glyph cutting of the vehicle documents: every field the template search matched becomes one
// clean black-on-white image per colour plane that the field enables, written into the results folder
// and recorded in the table of areas of interest.
#pragma once

#include "QuindleDocuments.h"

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
