// Small images into the whole-image barcode location, armed: byte 0 picks the depth (8, 24 or 16 bits)
// and the mode (both kinds, linear only, PDF417 only), bytes 1 and 2 the width and height (8 to 263),
// the rest fills the pixels (repeated when shorter; a run of zeros stays zero, 255 stays light).
//
// Seeds (seeds/LocatBarCodes/): a flat grey image, vertical bars, horizontal stripes in 24 bits and a
// 16-bit image.
#include "QuindleBarcodes.h"

#include "CImage.h"
#include "support/ImageFromBytes.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    static const int depths[3] = {8, 24, 16};
    const int depth = depths[data[0] % 3];
    const int mode = (data[0] / 3) % 3;
    const int w = 8 + data[1], h = 8 + data[2];
    data += 3;
    size -= 3;
    CImage img = fuzz::imageFromBytes(w, h, depth, data, size);
    fnQuindle_SetAutoComputeBarcodes(true);
    fnQuindle_LocatBarCodes(img, mode, false);
    CString code, type;
    int kind = 0;
    while (fnQuindle_GetNextBarcode(code, type, kind))
        ;
    fnQuindle_SetAutoComputeBarcodes(false);
    return 0;
}
