// A quick look for bars in a grey image before the costly readers run: the edges that run straight over
// several scan lines, counted along the rows (upright bars) and along the columns (bars lying down).
#pragma once

#include "CImage.h"

namespace quindle::barcodes {

struct BarEvidence {
    // The most straight tracks of edges of one polarity, five scan lines long or longer, that the edges
    // of one scan line continue: along the rows (upright bars) and along the columns (bars lying). Each
    // is counted only until it reaches the eleven tracks of a bar group.
    int acrossRows = 0;
    int acrossColumns = 0;
    // False for an image too small to be judged (fewer scan lines than a run needs): it is read anyway.
    bool measured = false;

    bool uprightBars() const;
    bool lyingBars() const;
    bool anyBars() const { return uprightBars() || lyingBars(); }
};

// An 8-bit image; any other depth is not measured.
BarEvidence measureBarEvidence(const CImage& grey);

} // namespace quindle::barcodes
