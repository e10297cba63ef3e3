// Fuzz target of the direct PDF417 reader (fnQuindle_Locat2DBarCode with direct set: the plane search
// through the contour store) on small images: byte 0 picks the depth (8 or 24 bits) and the room of the
// text (5 to 260 characters), bytes 1 and 2 the width and height (16 to 271), the rest fills the pixels
// row by row (repeated when shorter). The not-direct reader reads the same image too.
//
// Promises checked: the text length given back lies within the room, and nothing is written past it.
//
// Seeds (seeds/Pdf417Direct/, written by quindle_fuzz_seeds): PDF417 symbols drawn by zint at several
// module sizes and error-correction levels, one in colour, and a page of bars that is no symbol.
#include "QuindleBarcodes.h"
#include "support/FuzzCheck.h"
#include "support/ImageFromBytes.h"

#include "CImage.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const int depth = (data[0] & 1) ? 24 : 8;
    const int room = 5 + (data[0] >> 1) * 2;
    const int w = 16 + data[1], h = 16 + data[2];
    data += 3;
    size -= 3;
    for (bool direct : {true, false}) {
        CImage img = fuzz::imageFromBytes(w, h, depth, data, size);
        std::vector<wchar_t> text(static_cast<size_t>(room) + 8, L'\x7F');
        int length = room, flags = 0;
        const bool read = fnQuindle_Locat2DBarCode(img, text.data(), length, flags, direct);
        FUZZ_CHECK(length >= 0 && length <= room);
        (void)read;
        for (size_t i = static_cast<size_t>(room); i < text.size(); ++i)
            FUZZ_CHECK(text[i] == L'\x7F');
    }
    return 0;
}
