// The whole-image barcode location that the identification run calls before it locates the template.
#include "QuindleBarcodes.h"

void fnQuindle_LocatBarCodes(CImage& /*image*/, int /*mode*/, bool /*flag*/) {
    // The card and page location of barcodes fills the result store; until it does, a call leaves the
    // store as it is.
}
