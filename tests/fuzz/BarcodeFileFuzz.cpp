// Fuzz target of barcode image files as the barcode host reads them: the bytes are the image file,
// imported, then read by the host's own steps (tools/BarcodeImageRead.h): the armed whole-image
// location of linear symbols and PDF417, the barcode store's results, and the whole image read by the
// linear reader as it stands and upside down when the location finds nothing. The pixel limit is
// lowered to 2^20, as a host may set it, so that one input stays quick.
//
// Promises checked: every result has a format; the store is empty once its results are taken.
//
// Seeds (seeds/BarcodeFile/, written by quindle_fuzz_seeds): Code 128, EAN-13 and PDF417 symbols drawn
// by zint, as PNG, JPEG and a bilevel BMP, one turned upside down, and a blank image.
#include "support/FuzzCheck.h"
#include "support/ScratchFile.h"
#include "tools/BarcodeImageRead.h"

#include "CImage.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ScratchFile file("barcode", "symbol.img");
    static const bool limited = [] {
        CImage::SetMaxImportPixels(uint64_t(1) << 20);
        return true;
    }();
    (void)limited;
    CImage img;
    if (!img.ImportFile(file.write(data, size)))
        return 0;
    std::vector<quindle_tools::FoundBarcode> symbols;
    int bits = 0;
    if (!quindle_tools::readBarcodeImage(img, symbols, bits))
        return 0;
    for (const quindle_tools::FoundBarcode& s : symbols)
        FUZZ_CHECK(!s.format.empty());
    CString code, type;
    int kind = 0;
    FUZZ_CHECK(!fnQuindle_GetNextBarcode(code, type, kind));
    return 0;
}
