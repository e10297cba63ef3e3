// The scan that runs before any decoder: the size each format's header declares, and the framing of
// TIFF strips and tiles, on files made byte by byte.
#include "ImageFileScan.h"

#include "CImage.h"
#include "CImageFile.h"

#include "support/ImageFileBuilders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace image_files;
using quindle::detail::ImageFileHeader;
using quindle::detail::scanImageFile;

namespace {

// SOI, a frame header of the given marker, one scan and EOI.
std::vector<uint8_t> makeJpeg(uint8_t sof, uint16_t width, uint16_t height, bool scanFirst = false) {
    const std::vector<uint8_t> frame = {
        0xFF,           sof, 0, 11,   8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
        uint8_t(width), 1,   1, 0x11, 0};
    const std::vector<uint8_t> scan = {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0, 0x12, 0x34};
    std::vector<uint8_t> f = {0xFF, 0xD8};
    f.insert(f.end(), scanFirst ? scan.begin() : frame.begin(), scanFirst ? scan.end() : frame.end());
    f.insert(f.end(), scanFirst ? frame.begin() : scan.begin(), scanFirst ? frame.end() : scan.end());
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
}

// A GIF with a 10 x 10 screen and a two-colour table, one image of each size (no pixel data beyond an
// end-of-information code), and the trailer unless cut.
std::vector<uint8_t> makeGif(const std::vector<std::pair<uint16_t, uint16_t>>& frames, bool trailer = true) {
    std::vector<uint8_t> f = bytesOf("GIF89a", {10, 0, 10, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 0});
    f.insert(f.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0}); // graphic control extension
    for (const auto& [w, h] : frames) {
        f.insert(f.end(), {',', 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0});
        f.insert(f.end(), {2, 1, 0x05, 0});
    }
    if (trailer)
        f.push_back(';');
    return f;
}

std::vector<uint8_t> makeWebP(const char* chunk, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> f = bytesOf("RIFF", {});
    putLE(f, uint32_t(12 + body.size()), 4);
    f.insert(f.end(), {'W', 'E', 'B', 'P'});
    f.insert(f.end(), chunk, chunk + 4);
    putLE(f, uint32_t(body.size()), 4);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

std::vector<uint8_t> withTail(std::vector<uint8_t> f, size_t bytes) {
    f.resize(f.size() + bytes, 0x55);
    return f;
}

} // namespace

TEST(ImageFileScanTest, HeadersGiveTheDeclaredSize) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool ok;
        uint64_t width, height, decodedPixels;
    };
    std::vector<uint8_t> pngTooWide = makePng(3, 2, 8, 0, {{1, 2, 3}, {4, 5, 6}});
    pngTooWide[16] = 0x80; // width 2^31 + 3
    std::vector<uint8_t> bmpCore = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0,  0,
                                    0,   12,  0, 0, 0, 7, 0, 5, 0, 1, 0,  24, 0};
    const Case cases[] = {
        {"png", makePng(3, 2, 8, 0, {{1, 2, 3}, {4, 5, 6}}), true, 3, 2, 6},
        {"png declaring 200000 x 500000 with one row of data", makePng(200000, 500000, 8, 0, {{0}}), false, 0,
         0, 0},
        {"png wider than its format allows", pngTooWide, false, 0, 0, 0},
        {"png of no width", makePng(0, 2, 8, 0, {{}, {}}), false, 0, 0, 0},
        {"baseline jpeg", makeJpeg(0xC0, 3, 2), true, 3, 2, 6},
        {"progressive jpeg of 65000 x 65000 with two bytes of scan", makeJpeg(0xC2, 65000, 65000), false, 0,
         0, 0},
        {"arithmetic-coded jpeg of 65000 x 65000", makeJpeg(0xC9, 65000, 65000), true, 65000, 65000,
         4225000000},
        {"jpeg whose scan precedes its frame", makeJpeg(0xC0, 3, 2, true), false, 0, 0, 0},
        {"jpeg of a height given later", makeJpeg(0xC0, 3, 0), false, 0, 0, 0},
        {"gif: the first frame is read, every frame decoded", makeGif({{2, 1}, {4, 3}}), true, 2, 1, 14},
        {"gif of 65535 x 65535 with two bytes of data", makeGif({{65535, 65535}}), false, 0, 0, 0},
        {"gif without its trailer", makeGif({{2, 1}}, false), false, 0, 0, 0},
        {"gif without an image", makeGif({}), false, 0, 0, 0},
        {"bmp", bmpHeaders(7, 5, 24, 0, 54, 0), true, 7, 5, 35},
        {"top-down bmp", bmpHeaders(7, -5, 24, 0, 54, 0), true, 7, 5, 35},
        {"bmp of negative width", bmpHeaders(-7, 5, 24, 0, 54, 0), false, 0, 0, 0},
        {"bmp with the core header", bmpCore, true, 7, 5, 35},
        {"binary pgm", withTail(bytesOf("P5\n# made by hand\n3 2\n255\n", {}), 6), true, 3, 2, 6},
        {"binary pgm one byte short", withTail(bytesOf("P5\n3 2\n255\n", {}), 5), false, 0, 0, 0},
        {"16-bit pgm", withTail(bytesOf("P5 3 2 65535 ", {}), 12), true, 3, 2, 6},
        {"16-bit pgm one row short", withTail(bytesOf("P5 3 2 65535 ", {}), 6), false, 0, 0, 0},
        {"binary pbm", withTail(bytesOf("P4\n9 2\n", {}), 4), true, 9, 2, 18},
        {"binary ppm", withTail(bytesOf("P6\n2 2\n255\n", {}), 12), true, 2, 2, 4},
        {"plain pgm", bytesOf("P2\n2 1\n255\n0 255\n", {}), true, 2, 1, 2},
        {"pam",
         withTail(bytesOf("P7\nWIDTH 2\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", {}),
                  24),
         true, 2, 3, 6},
        {"pam cut short", withTail(bytesOf("P7\nWIDTH 2\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nENDHDR\n", {}), 23),
         false, 0, 0, 0},
        // The decoder takes the last of repeated values, reads past lines it does not know and takes the
        // next line for an empty type: only plain headers are taken, so it reads the size the scan read.
        {"pam giving its width twice",
         withTail(bytesOf("P7\nWIDTH 2000\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nWIDTH 2\nENDHDR\n", {}), 24), false,
         0, 0, 0},
        {"pam with a line of no known key",
         withTail(bytesOf("P7\nWIDTH 2\nHEIGHT 3\nHEIGH\x0c 9\nDEPTH 4\nMAXVAL 255\nENDHDR\n", {}), 24),
         false, 0, 0, 0},
        {"pam of an empty type",
         withTail(bytesOf("P7\nWIDTH 3\nHEIGHT 4\nDEPTH 1\nMAXVAL 255\nTUPLTYPE \nENDHDR\nWIDTH 2\n", {}),
                  24),
         false, 0, 0, 0},
        {"pam without a depth", withTail(bytesOf("P7\nWIDTH 2\nHEIGHT 3\nMAXVAL 255\nENDHDR\n", {}), 24),
         false, 0, 0, 0},
        {"pnm of a maximum of 0", withTail(bytesOf("P5 1 1 0 ", {}), 1), false, 0, 0, 0},
        {"webp extended canvas", makeWebP("VP8X", {0, 0, 0, 0, 0xFF, 0x3F, 0, 0xFF, 0x3F, 0}), true, 16384,
         16384, uint64_t(1) << 28},
        {"webp lossless", makeWebP("VP8L", {0x2F, 0x02, 0x40, 0x00, 0x00}), true, 3, 2, 6},
        {"webp lossy", makeWebP("VP8 ", {0, 0, 0, 0x9D, 0x01, 0x2A, 3, 0, 2, 0}), true, 3, 2, 6},
        {"webp lossy without its start code", makeWebP("VP8 ", {0, 0, 0, 0x9D, 0x01, 0x2B, 3, 0, 2, 0}),
         false, 0, 0, 0},
        {"unknown kind", bytesOf("not an image at all", {}), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFileHeader header;
        ASSERT_EQ(scanImageFile(c.file.data(), c.file.size(), header), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.decodedPixels, c.decodedPixels);
    }
}

TEST(ImageFileScanTest, TiffStripsAndTilesMustCoverTheImage) {
    // 8-bit images of 4 columns (strips of rows of 4 bytes, or 12 in colour) and of 20 x 20 in tiles of
    // 16 x 16 (256 bytes each).
    const auto grey = [](uint32_t height, const std::vector<TiffEntry>& layout) {
        return tiffImage(4, height, 1, layout);
    };
    const auto colour = [](const std::vector<TiffEntry>& layout) { return tiffImage(4, 4, 3, layout); };
    const auto tiled = [](const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts) {
        return tiffImage(20, 20, 1, {{322, 3, {16}}, {323, 3, {16}}, {324, 4, offsets}, {325, 4, counts}});
    };
    const std::vector<uint8_t> data(1200, 0x40);
    struct Case {
        const char* name;
        std::vector<TiffEntry> entries;
        bool ok;
    };
    const Case cases[] = {
        {"two strips of two rows", grey(4, {{273, 4, {8, 16}}, {278, 3, {2}}, {279, 4, {8, 8}}}), true},
        {"one strip for two", grey(4, {{273, 4, {8}}, {278, 3, {2}}, {279, 4, {8}}}), false},
        {"three strips for two", grey(4, {{273, 4, {8, 16, 24}}, {278, 3, {2}}, {279, 4, {8, 8, 8}}}), false},
        {"a strip a byte short", grey(4, {{273, 4, {8, 16}}, {278, 3, {2}}, {279, 4, {8, 7}}}), false},
        {"a last strip of one row", grey(5, {{273, 4, {8, 16, 24}}, {278, 3, {2}}, {279, 4, {8, 8, 4}}}),
         true},
        {"rows per strip beyond the height", grey(4, {{273, 4, {8}}, {278, 4, {1000}}, {279, 4, {16}}}),
         true},
        {"no rows per strip: one strip", grey(4, {{273, 4, {8}}, {279, 4, {16}}}), true},
        {"no byte counts", grey(4, {{273, 4, {8, 16}}, {278, 3, {2}}}), false},
        {"strip past the end of the file", grey(4, {{273, 4, {8, 100000}}, {278, 3, {2}}, {279, 4, {8, 8}}}),
         false},
        {"zero rows per strip", grey(4, {{273, 4, {8}}, {278, 3, {0}}, {279, 4, {16}}}), false},
        {"a strip offset of a signed type", grey(4, {{273, 9, {8}}, {279, 4, {16}}}), true},
        {"a negative strip offset", grey(4, {{273, 9, {0xFFFFFFF8u}}, {279, 4, {16}}}), false},
        {"strip and tile offsets both", grey(4, {{273, 4, {8}}, {279, 4, {16}}, {324, 4, {8}}}), false},
        {"four tiles for 20 x 20", tiled({8, 264, 520, 776}, {256, 256, 256, 256}), true},
        {"one tile for four", tiled({8}, {256}), false},
        {"a tile shorter than its rows", tiled({8, 264, 520, 776}, {256, 256, 256, 100}), false},
        {"planar colour, one strip per plane",
         colour({{273, 4, {8, 24, 40}}, {279, 4, {16, 16, 16}}, {284, 3, {2}}}), true},
        {"planar colour, one strip in all", colour({{273, 4, {8}}, {279, 4, {48}}, {284, 3, {2}}}), false},
        {"interleaved colour, a strip of a third of the rows", colour({{273, 4, {8}}, {279, 4, {16}}}),
         false},
        {"compressed strips are not measured", tiffImage(4, 4, 1, {{273, 4, {8}}, {279, 4, {3}}}, 32773),
         true},
        {"no width",
         {{257, 3, {4}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}, {273, 4, {8}}, {279, 4, {16}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = makeTiff(data, c.entries);
        ImageFileHeader header;
        EXPECT_EQ(scanImageFile(file.data(), file.size(), header), c.ok);
    }

    // A tag given twice counts as the decoder counts it: the first time.
    const std::vector<uint8_t> twice =
        makeTiff(data, grey(4, {{256, 4, {100000}}, {273, 4, {8}}, {279, 4, {16}}}));
    ImageFileHeader header;
    ASSERT_TRUE(scanImageFile(twice.data(), twice.size(), header));
    EXPECT_EQ(header.width, 4u);
    EXPECT_EQ(header.height, 4u);
}

TEST(ImageFileScanTest, ImageAboveTheLimitIsRefusedBeforeDecoding) {
    // The scan reads what the header declares; the import refuses more than the limit in force (the
    // default, or what the host set) before any decoder runs. The lossless WebP header declares the
    // size; its data is missing, so the decoder refuses what the import lets through.
    const auto webp = [](uint32_t width, uint32_t height) {
        const uint32_t bits = (width - 1) | ((height - 1) << 14);
        return makeWebP("VP8L",
                        {0x2F, uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)});
    };
    ImageFileHeader header;
    const std::vector<uint8_t> largest = webp(16384, 16384);
    ASSERT_TRUE(scanImageFile(largest.data(), largest.size(), header));
    EXPECT_EQ(header.decodedPixels, quindle::detail::kMaxImportPixels);
    EXPECT_EQ(CImage::GetMaxImportPixels(), CImage::kDefaultMaxImportPixels);
    CImage img(3, 3, 8);
    EXPECT_FALSE(quindle::detail::importImage(largest.data(), largest.size(), img));
    EXPECT_EQ(img.GetWidth(), 3);

    // A host may set another limit, within 1 to 2^28.
    const struct {
        uint64_t set, inForce;
    } limits[] = {{1000, 1000}, {0, 1}, {uint64_t(1) << 40, quindle::detail::kMaxImportPixels}};
    for (const auto& l : limits) {
        SCOPED_TRACE(l.set);
        CImage::SetMaxImportPixels(l.set);
        EXPECT_EQ(CImage::GetMaxImportPixels(), l.inForce);
    }
    // Raising the limit does not let a small file declare a huge image: a file may declare no more than
    // 4096 pixels a byte of its size (or 2^24, when that is more).
    CImage::SetMaxImportPixels(quindle::detail::kMaxImportPixels);
    EXPECT_FALSE(quindle::detail::importImage(largest.data(), largest.size(), img));
    EXPECT_EQ(img.GetWidth(), 3);
    CImage::SetMaxImportPixels(6);
    const std::vector<uint8_t> png = makePng(3, 2, 8, 0, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_TRUE(quindle::detail::importImage(png.data(), png.size(), img));
    CImage::SetMaxImportPixels(5);
    CImage kept(3, 3, 8);
    EXPECT_FALSE(quindle::detail::importImage(png.data(), png.size(), kept));
    CImage::SetMaxImportPixels(CImage::kDefaultMaxImportPixels);
}

TEST(ImageFileScanTest, CompressedDataTooShortForItsImageIsRefused) {
    // A few hundred bytes cannot hold a large image in any of these codings: each makes at most so
    // much of a byte. The same layouts with data enough for their size pass.
    const std::vector<uint8_t> data(300, 0x40);
    const auto colourStrip = [&](uint32_t side, uint32_t compression, uint32_t bytes) {
        return makeTiff(data, tiffImage(side, side, 3, {{273, 4, {8}}, {279, 4, {bytes}}}, compression));
    };
    std::vector<uint8_t> smallDeflate(1, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool ok;
    };
    const Case cases[] = {
        {"PackBits strip of 150 bytes for 16384 x 16384", colourStrip(16384, 32773, 150), false},
        {"LZW strip of 150 bytes for 16384 x 16384", colourStrip(16384, 5, 150), false},
        {"deflate strip of 150 bytes for 16384 x 16384", colourStrip(16384, 8, 150), false},
        {"old deflate strip of 150 bytes for 16384 x 16384", colourStrip(16384, 32946, 150), false},
        {"PackBits strip of 150 bytes for 32 x 32", colourStrip(32, 32773, 150), true},
        {"LZW strip of 150 bytes for 256 x 256", colourStrip(256, 5, 150), true},
        {"deflate strip of 150 bytes for 128 x 128", colourStrip(128, 8, 150), true},
        {"group 4 strip of 150 bytes for 16384 rows",
         makeTiff(data, {{256, 3, {16}},
                         {257, 3, {16384}},
                         {259, 3, {4}},
                         {262, 3, {0}},
                         {273, 4, {8}},
                         {279, 4, {150}}}),
         false},
        {"group 4 strip of 150 bytes for 1000 rows",
         makeTiff(data, {{256, 3, {16}},
                         {257, 3, {1000}},
                         {259, 3, {4}},
                         {262, 3, {0}},
                         {273, 4, {8}},
                         {279, 4, {150}}}),
         true},
        {"png of 4096 x 4096 from 100 bytes", makePng(4096, 4096, 8, 0, {std::vector<uint8_t>(90, 0)}),
         false},
        {"png of 300 x 300 from 100 bytes", makePng(300, 300, 8, 0, {std::vector<uint8_t>(90, 0)}), true},
        {"baseline jpeg of 4096 x 4096 from 2 bytes", makeJpeg(0xC0, 4096, 4096), false},
        {"baseline jpeg of 64 x 64 from 2 bytes", makeJpeg(0xC0, 64, 64), true},
        {"gif of 1000 x 1000 from 2 bytes", makeGif({{1000, 1000}}), false},
        {"gif of 80 x 80 from 2 bytes", makeGif({{80, 80}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.file.size(), 1024u);
        ImageFileHeader header;
        EXPECT_EQ(scanImageFile(c.file.data(), c.file.size(), header), c.ok);
    }
}

TEST(ImageFileScanTest, APageLargerThanTheSmallFileBoundReadsByDefault) {
    // A 5000 x 4000 grey page (an A4 scan at over 400 DPI, 20 million pixels) in about 20 KB of PNG:
    // more pixels than a small file may declare, far fewer than its size allows.
    CImage page(5000, 4000, 8);
    page.Set(255);
    std::vector<uint8_t> png;
    ASSERT_TRUE(quindle::detail::exportImage(page, quindle::detail::ImageFileFormat::Png, png));
    ASSERT_GT(uint64_t(5000) * 4000, CImage::kSmallFileImportPixels);
    ASSERT_LE(uint64_t(5000) * 4000, CImage::kImportPixelsPerByte * png.size());
    CImage read;
    ASSERT_TRUE(quindle::detail::importImage(png.data(), png.size(), read));
    EXPECT_EQ(read.GetWidth(), 5000);
    EXPECT_EQ(read.GetHeight(), 4000);
}
