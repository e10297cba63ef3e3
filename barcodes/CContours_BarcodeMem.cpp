// Memory of the PDF417 codeword cell grid kept in the contour store.
#include "contours/CContours.h"

void CContours::Free_BarCode_Mem() {
    for (int r = 0; r < barItems.count; ++r) {
        CSafeArray<BARCODE_CW_ITEM*>& row = barItems.data[r];
        for (int c = 0; c < row.count; ++c) {
            delete row.data[c];
            row.data[c] = nullptr;
        }
    }
}
