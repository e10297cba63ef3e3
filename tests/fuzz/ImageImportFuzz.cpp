// Image import from outside bytes, every format the class reads (the format is found from the first
// bytes). An import must refuse what the scan refuses and what declares more than the import's limit;
// an image it gives must have the size the header declared and keep every promise of the class, and
// must come back with the same colours through PNG and BMP. PNG inputs get their chunk CRCs mended
// after each mutation, or libpng would refuse nearly all of them.
#include "CImage.h"
#include "CImageFile.h"
#include "ImageFileScan.h"

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ImageChecks.h"
#include "fuzz/support/PngChunks.h"
#include "support/ImageColours.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using quindle::detail::ImageFileFormat;

namespace {

// Files declaring more than this are not decoded here: a legitimate image of 16 million pixels or
// more costs the decoders hundreds of megabytes and seconds, which would read as out-of-memory and
// timeout reports. Whether a file is above the import's own limit is still checked.
constexpr uint64_t kMaxDecodedPixels = uint64_t(1) << 24;
// Round trips through PNG and BMP only up to this, to keep the target fast.
constexpr uint64_t kMaxRoundTripPixels = uint64_t(1) << 18;

void checkRoundTrip(const CImage& img, ImageFileFormat format) {
    std::vector<uint8_t> bytes;
    const bool written = quindle::detail::exportImage(img, format, bytes);
    if (format == ImageFileFormat::Bmp && img.GetBitCount() == 16) {
        FUZZ_CHECK(!written); // 16-bit grey has no BMP form
        return;
    }
    FUZZ_CHECK(written);
    CImage back;
    FUZZ_CHECK(quindle::detail::importImage(bytes.data(), bytes.size(), back));
    FUZZ_CHECK(image_colours::sameColours(img, back));
    int xDpi = 0, yDpi = 0, xBack = 0, yBack = 0;
    img.GetDPI(xDpi, yDpi);
    back.GetDPI(xBack, yBack);
    // The BMP reader divides pixels per metre by 39.37 per inch, which moves a resolution above about
    // 200,000 DPI by one or two.
    if (format == ImageFileFormat::Png || (xDpi <= 200000 && yDpi <= 200000)) {
        FUZZ_CHECK(xBack == xDpi && yBack == yDpi);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quindle::detail::ImageFileHeader header;
    const bool scanned = quindle::detail::scanImageFile(data, size, header);
    const bool tooLarge = header.decodedPixels > CImage::GetMaxImportPixels();
    if (scanned && !tooLarge && header.decodedPixels > kMaxDecodedPixels)
        return -1; // not kept in the corpus

    CImage img(3, 2, 8);
    const bool read = quindle::detail::importImage(data, size, img);
    if (!scanned || tooLarge)
        FUZZ_CHECK(!read);
    if (!read) {
        FUZZ_CHECK(img.GetWidth() == 3 && img.GetHeight() == 2 && img.GetBitCount() == 8);
        return 0;
    }

    // The decoders may turn the image a quarter (TIFF orientation); the pixel count is the header's.
    const uint64_t width = uint64_t(img.GetWidth()), height = uint64_t(img.GetHeight());
    FUZZ_CHECK((width == header.width && height == header.height) ||
               (width == header.height && height == header.width));
    const int bits = img.GetBitCount();
    FUZZ_CHECK(bits == 1 || bits == 8 || bits == 16 || bits == 24);
    fuzz::checkImage(img);
    int xDpi = 0, yDpi = 0;
    img.GetDPI(xDpi, yDpi);
    FUZZ_CHECK(xDpi >= 1 && xDpi <= CImage::kMaxDpi && yDpi >= 1 && yDpi <= CImage::kMaxDpi);
    // The bits after the last pixel of each row are zero, so equal images have equal bytes.
    const int usedBits = img.GetWidth() * bits;
    for (int y = 0; y < img.GetHeight(); ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        for (int bit = usedBits; bit < img.GetSpan() * 8; ++bit)
            FUZZ_CHECK(((row[bit / 8] >> (7 - bit % 8)) & 1) == 0);
    }

    if (width * height <= kMaxRoundTripPixels) {
        checkRoundTrip(img, ImageFileFormat::Png);
        checkRoundTrip(img, ImageFileFormat::Bmp);
    }
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int /*seed*/) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    fuzz::fixPngCrcs(data, size);
    return size;
}
