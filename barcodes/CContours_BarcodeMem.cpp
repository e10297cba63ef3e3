// Memory of the PDF417 codeword cell grid kept in the contour store.
#include "CContours.h"

// Walks the whole store rather than the current grid, so cells left over from a larger grid go
// too. Nulling each pointer makes a repeated call harmless and lets Init_BarCode_Mem allocate
// afresh.
void CContours::Free_BarCode_Mem() {
    for (int r = 0; r < barItems.count; ++r) {
        CSafeArray<BARCODE_CW_ITEM*>& row = barItems.data[r];
        for (int c = 0; c < row.count; ++c) {
            delete row.data[c];
            row.data[c] = nullptr;
        }
    }
}

void CContours::Init_BarCode_Mem() {
    const int gridRows = barGridRows < barItems.count ? barGridRows : barItems.count;
    for (int r = 0; r < gridRows; ++r) {
        CSafeArray<BARCODE_CW_ITEM*>& row = barItems.data[r];
        const int columns = barGridCols < row.count ? barGridCols : row.count;
        for (int c = 0; c < columns; ++c) {
            // A cell still allocated is reused: only the three fields below are reset, the others
            // keep their earlier values.
            if (row.data[c] == nullptr)
                row.data[c] = new BARCODE_CW_ITEM();
            row.data[c]->candCount = 0;
            row.data[c]->codeword = -1;
            row.data[c]->invalid = 1;
        }
    }
}
