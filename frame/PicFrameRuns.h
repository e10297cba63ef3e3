// Photo-box marks on grey images by runs of single rows and columns (fnQuindle_PicFrameDetection_2):
// the run cutting of one scan line and the marking of the border pattern on a black-and-white image.
#pragma once

#include "CImage.h"

#include <vector>

namespace quindle::frame {

// One run of a scan line: positions along the line (inclusive) and its colour.
struct PIC_RUN {
    int start, end;
    bool dark;
    int length() const { return end - start + 1; }
};

// The runs of a scan line with its measures: the number of dark runs and the shortest inner run (all but
// the first and the last; the line's length when there is none).
struct PIC_LINE_RUNS {
    std::vector<PIC_RUN> runs;
    int dark = 0;
    int shortestInner = 0;
    // The border pattern of a photo box: 11 to 13 runs, exactly 6 of them dark.
    bool qualifies() const { return runs.size() >= 11 && runs.size() <= 13 && dark == 6; }
};

// The runs of row index of an 8-bit image (column index, read from the bottom row upward, when column):
// dark below 128; a run under 6 pixels after an earlier run is joined to the runs beside it; the scan
// stops once 46 runs are recorded, the run in progress closed at the line's end.
PIC_LINE_RUNS CutPicLineRuns(const CImage& img, bool column, int index);

// Marks, on an 8-bit black-and-white image, the lines of the outer quarter of each side (rows from the
// top down and from the bottom up, columns from the left and from the right) that cross the pattern:
// each better (or equal) line than those before it gets a plus in 250 (light run) or 10 (dark run) at
// the middle of up to 11 runs from its first dark one; a side's scan ends at the first line that fails
// after one that qualified.
void MarkPicFramePattern(CImage& binary);

} // namespace quindle::frame
