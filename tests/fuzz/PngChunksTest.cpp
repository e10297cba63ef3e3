// The CRC mending of the import target's mutator: a PNG changed inside a chunk is refused (or loses
// the chunk) until its CRCs are mended, then reads with the change.
#include "CImage.h"
#include "CImageFile.h"

#include "fuzz/support/PngChunks.h"
#include "support/ImageFileBuilders.h"

#include <gtest/gtest.h>

#include <vector>

using namespace image_files;

namespace {

// Offset of the body of the first chunk of the type.
size_t chunkBody(const std::vector<uint8_t>& png, const char* type) {
    for (size_t pos = 8; pos + 12 <= png.size();) {
        const size_t length =
            (size_t(png[pos]) << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
        if (std::equal(type, type + 4, png.begin() + long(pos) + 4))
            return pos + 8;
        pos += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

} // namespace

TEST(PngChunksTest, MendedCrcsLetAChangedFileRead) {
    std::vector<uint8_t> phys;
    putBE32(phys, 7874); // 200 DPI
    putBE32(phys, 7874);
    phys.push_back(1);
    // One pixel of palette entry 0, red.
    std::vector<uint8_t> png = makePng(1, 1, 8, 3, {{0}}, {255, 0, 0}, {{"pHYs", phys}});
    png[chunkBody(png, "PLTE") + 1] = 255;  // red becomes yellow
    png[chunkBody(png, "pHYs") + 3] = 0x61; // 7777 pixels per metre: 198 DPI

    CImage img;
    const bool readBroken = quindle::detail::importImage(png.data(), png.size(), img);
    EXPECT_TRUE(!readBroken || img.GetPaletteColor(0).rgbGreen == 0);

    fuzz::fixPngCrcs(png.data(), png.size());
    ASSERT_TRUE(quindle::detail::importImage(png.data(), png.size(), img));
    const RGBQUAD q = img.GetPaletteColor(*img.GetPtrXY(0, 0));
    EXPECT_EQ(q.rgbRed, 255);
    EXPECT_EQ(q.rgbGreen, 255);
    EXPECT_EQ(q.rgbBlue, 0);
    EXPECT_EQ(img.GetDPI(), 198);

    // Only whole chunks of a PNG are touched.
    const size_t idat = chunkBody(png, "IDAT");
    std::vector<uint8_t> cut(png.begin(), png.begin() + long(idat) + 3);
    cut[idat] ^= 1;
    const std::vector<uint8_t> cutBefore = cut;
    fuzz::fixPngCrcs(cut.data(), cut.size());
    EXPECT_EQ(cut, cutBefore);
    std::vector<uint8_t> other = bytesOf("GIF89a", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    const std::vector<uint8_t> otherBefore = other;
    fuzz::fixPngCrcs(other.data(), other.size());
    EXPECT_EQ(other, otherBefore);
}
