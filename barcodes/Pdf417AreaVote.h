// The vote of the scan lines across one bar-spot chain whose guards needed a join or belong to a compact
// symbol: module width, data edges, orientation and spot of the area they agree on.
#pragma once

namespace quindle::barcodes {

// One scan line across a chain: its data edges (pixels), codeword width, the guards' join flags and
// the module widths measured on the left and the right guard.
struct ScanRecord {
    int spot;
    bool reversed;
    float dataLeft, dataRight, cwWidth;
    bool leftMerged, rightMerged, compact;
    float leftModule, rightModule;
};

struct VotedArea {
    int spot = -1;
    float dataLeft = 0, dataRight = 0, cwWidth = 0;
    bool reversed = false;
};

// Two records make an area when they agree (same orientation, data edges and codeword widths each
// less than 5 px apart), taken as their means; three or more vote by medians. False when they give no
// area (fewer than two records, disagreement, too few module estimates or data edges).
bool voteScanRecords(const ScanRecord* records, int count, VotedArea& area);

} // namespace quindle::barcodes
