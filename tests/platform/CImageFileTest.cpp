// Image file import and export: lossless round trips per format and depth, palettes, resolution,
// JPEG, files made by hand for the depths the library does not write, and damaged files.
#include "CImage.h"
#include "WinPath.h"

#include "CImageFile.h"
#include "ImageFileScan.h"

#include "support/FileSizeLimit.h"
#include "support/ImageColours.h"
#include "support/ImageFileBuilders.h"
#include "support/ImagePatterns.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace image_files;
using namespace image_patterns;
using image_colours::colourAt;

namespace {

// Compares through colourAt, so the two images may differ in depth and palette layout as long as
// each pixel resolves to the same colour. The sizes are asserted first because the loops run over
// the first image's coordinates in both. A failed ASSERT returns from this helper and not from the
// calling test, which carries on with its next statement.
void expectSameColours(const CImage& a, const CImage& b) {
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            ASSERT_EQ(colourAt(a, x, y), colourAt(b, x, y)) << "at " << x << "," << y;
}

// Same depth, the same bytes (padding included: both must keep it zero) and the same palette.
void expectIdentical(const CImage& a, const CImage& b) {
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    ASSERT_EQ(a.GetBitCount(), b.GetBitCount());
    // The byte comparison below reads this many bytes from both buffers, so unequal sizes must
    // stop the helper here.
    ASSERT_EQ(a.GetSize(), b.GetSize());
    EXPECT_EQ(std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()), 0);
    ASSERT_EQ(a.GetNumColors(), b.GetNumColors());
    // Palette entries are compared by red, green and blue; the fourth byte of RGBQUAD is left out.
    // Resolution is not part of this comparison either, so tests that care about it check GetDPI
    // themselves.
    for (int i = 0; i < a.GetNumColors(); ++i) {
        const RGBQUAD p = a.GetPaletteColor(i), q = b.GetPaletteColor(i);
        ASSERT_TRUE(p.rgbRed == q.rgbRed && p.rgbGreen == q.rgbGreen && p.rgbBlue == q.rgbBlue)
            << "entry " << i;
    }
}

// --- Fixture ---------------------------------------------------------------------------------------

class CImageFileTest : public ::testing::Test {
protected:
    // Gives each test its own new folder. If the ASSERT fails, googletest skips the test body but
    // still runs TearDown, which then finds an empty m_dir and has nothing to remove.
    void SetUp() override {
        char pattern[] = "/tmp/CImageFileTest_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // The path base outlives a single test, and one test here points it at its own folder.
        // Clearing it before and after keeps a test's result independent of the order in which
        // tests run.
        SetPathBase(nullptr);
    }
    void TearDown() override {
        SetPathBase(nullptr);
        // The overload taking an error code does not throw, so a failed clean-up cannot raise an
        // exception out of TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // Widens char by char with no decoding, so it gives the right text for ASCII only. The test
    // with accented names passes wide literals instead.
    static std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    bool exportTo(const CImage& img, const std::string& name) const {
        return img.ExportFile(wide(path(name)).c_str());
    }
    // Zero means that the import failed and any other value that it succeeded, which is why the
    // callers compare with 0 where the export gives a bool.
    int importFrom(CImage& img, const std::string& name) const {
        return img.ImportFile(wide(path(name)).c_str());
    }

    // A file that cannot be opened gives an empty vector and no error. Callers therefore assert a
    // minimum size before they index into the result.
    std::vector<uint8_t> readBytes(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Truncating matters where a test reuses one name: a shorter write must not keep the tail of a
    // longer file. A size of 0 with null data creates an empty file.
    void writeBytes(const std::string& name, const uint8_t* data, size_t size) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    void writeBytes(const std::string& name, const std::vector<uint8_t>& v) const {
        writeBytes(name, v.data(), v.size());
    }

    fs::path m_dir;
};

} // namespace

TEST_F(CImageFileTest, LosslessFormatsRoundTripEveryDepthTheyCarry) {
    // Identical asks for the same depth, bytes and palette. SameColours allows another depth or
    // index order. Widened also asks that each 4-bit index comes back unchanged as a whole byte.
    enum class Expect { Identical, SameColours, Widened };
    struct Case {
        int bits;
        Palette palette;
        Expect expect;
        int readBits; // depth read back
    };
    // One row per depth and palette, with the depth that the import must choose. A 1-bit image
    // with a coloured map, for example, comes back as 24 bits, so its bytes cannot be compared and
    // its colours are.
    const Case cases[] = {
        {1, Palette::Default, Expect::Identical, 1},
        {1, Palette::WhiteBlack, Expect::SameColours, 1}, // read back as index 0 black
        {1, Palette::Colour, Expect::SameColours, 24},    // decoders give colour for a coloured bilevel map
        {4, Palette::Default, Expect::SameColours, 8},    // grey levels
        {4, Palette::Colour, Expect::Widened, 8},         // indices and the 16 entries
        {8, Palette::Default, Expect::Identical, 8},
        {8, Palette::Colour, Expect::Identical, 8},
        {8, Palette::PermutedGrey, Expect::Identical, 8},
        {16, Palette::Default, Expect::Identical, 16},
        {24, Palette::Default, Expect::Identical, 24},
    };
    for (const char* ext : {".bmp", ".png", ".tif", ".tiff"}) {
        for (const Case& c : cases) {
            // 16-bit images are not exported as BMP; the test of refused targets covers that pair
            // as f16.bmp.
            if (c.bits == 16 && std::string(ext) == ".bmp")
                continue;
            const std::string name =
                "rt" + std::to_string(c.bits) + "_" + std::to_string(int(c.palette)) + ext;
            SCOPED_TRACE(name);
            CImage src = makePattern(c.bits);
            if (c.bits <= 8)
                setPalette(src, c.palette);
            ASSERT_TRUE(exportTo(src, name));
            CImage back;
            ASSERT_NE(importFrom(back, name), 0);
            EXPECT_EQ(back.GetBitCount(), c.readBits);
            switch (c.expect) {
            case Expect::Identical:
                expectIdentical(src, back);
                break;
            case Expect::SameColours:
                expectSameColours(src, back);
                break;
            case Expect::Widened:
                expectSameColours(src, back);
                for (int y = 0; y < src.GetHeight(); ++y)
                    for (int x = 0; x < src.GetWidth(); ++x) {
                        // Two 4-bit pixels share a byte, the even x in the high half. A packed
                        // byte of 0x3A must come back as 3 at the even x and 10 at the odd one.
                        const BYTE packed = *src.GetPtrXY(x, y);
                        ASSERT_EQ(*back.GetPtrXY(x, y), (x % 2) ? (packed & 15) : (packed >> 4));
                    }
                break;
            }
            // Equal colours alone would not show that the palette is still the plain grey one.
            // This covers the 4-bit default case too, since it is read back at 8 bits.
            if (c.readBits == 8 && c.palette == Palette::Default) {
                EXPECT_TRUE(back.IsItGrayScaleImg());
            }
        }
    }
}

TEST_F(CImageFileTest, BilevelFilesAreWrittenInTheirStandardForm) {
    // A black-on-white image must look the same to other readers: the TIFF is G4 (compression 4)
    // and the PNG a 1-bit grey image (colour type 0).
    const CImage img = makePattern(1);
    ASSERT_TRUE(exportTo(img, "b.tif"));
    ASSERT_TRUE(exportTo(img, "b.png"));
    const std::vector<uint8_t> png = readBytes("b.png");
    // The header fields sit at fixed places: 8 bytes of signature, 4 of chunk length, 4 of chunk
    // type, 4 of width and 4 of height come to 24. So byte 24 is the bit depth and byte 25 the
    // colour type.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 1); // bit depth
    EXPECT_EQ(png[25], 0); // grey
    const std::vector<uint8_t> tif = readBytes("b.tif");
    ASSERT_GT(tif.size(), 8u);
    // The reads below put the low byte first, which holds only for a TIFF marked as little-endian.
    ASSERT_EQ(tif[0], 'I');
    // The top byte is cast to unsigned before the shift, since a value of 0x80 or more shifted by
    // 24 would not fit a signed int.
    const uint32_t ifd = tif[4] | (tif[5] << 8) | (tif[6] << 16) | (uint32_t(tif[7]) << 24);
    ASSERT_LT(ifd + 2, tif.size());
    const int entries = tif[ifd] | (tif[ifd + 1] << 8);
    // Minus one is not a value that the two-byte reads below can give, so a directory without one
    // of these tags fails the checks at the end.
    int compression = -1, photometric = -1;
    for (int i = 0; i < entries; ++i) {
        // A directory starts with a two-byte entry count, followed by entries of 12 bytes: tag at
        // 0, type at 2, count at 4 and value at 8. Entry 3 thus starts 38 bytes after the
        // directory does.
        const size_t e = ifd + 2 + 12 * size_t(i);
        ASSERT_LE(e + 12, tif.size());
        const int tag = tif[e] | (tif[e + 1] << 8);
        // The low two bytes of the value field are enough here, because both tags looked for hold
        // small numbers stored in the entry itself.
        const int value = tif[e + 8] | (tif[e + 9] << 8);
        if (tag == 259)
            compression = value;
        if (tag == 262)
            photometric = value;
    }
    EXPECT_EQ(compression, 4);
    EXPECT_EQ(photometric, 0); // white is zero
}

TEST_F(CImageFileTest, DepthsAndTargetsNotWrittenFailAndLeaveNoFile) {
    struct Case {
        const char* name;
        int bits;
    };
    const Case cases[] = {{"f32.bmp", 32}, {"f32.png", 32}, {"f32.tif", 32}, {"f32.jpg", 32}, {"f16.bmp", 16},
                          {"f16.jpg", 16}, {"f8.gif", 8},   {"f8.webp", 8},  {"f8.xyz", 8},   {"noext", 8}};
    // A false result is not enough: a file that was created and then abandoned would still be
    // found by the second check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(exportTo(makePattern(c.bits), c.name));
        EXPECT_FALSE(fs::exists(path(c.name)));
    }
    // An image without pixels is refused under a name that would otherwise be valid, so the
    // refusal comes from the image and not from the extension.
    EXPECT_FALSE(CImage().ExportFile(wide(path("empty.png")).c_str()));
    EXPECT_FALSE(fs::exists(path("empty.png")));
    EXPECT_FALSE(makePattern(8).ExportFile(nullptr));
}

TEST_F(CImageFileTest, ExtensionsMatchWhateverTheirCase) {
    struct Case {
        const char* name;
        std::vector<uint8_t> magic;
    };
    const Case cases[] = {{"a.PNG", {0x89, 'P', 'N', 'G'}}, {"b.TiF", {'I', 'I', 42, 0}},
                          {"c.Tiff", {'I', 'I', 42, 0}},    {"d.JPEG", {0xFF, 0xD8, 0xFF}},
                          {"e.Jpg", {0xFF, 0xD8, 0xFF}},    {"f.BMP", {'B', 'M'}}};
    const CImage img = makePattern(24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(exportTo(img, c.name));
        const std::vector<uint8_t> bytes = readBytes(c.name);
        ASSERT_GE(bytes.size(), c.magic.size());
        // Importing the file again would succeed whatever format had been written. The leading
        // bytes show that the extension really selected the format.
        EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin()));
        CImage back;
        EXPECT_NE(importFrom(back, c.name), 0);
    }
}

TEST_F(CImageFileTest, ResolutionIsCarriedAndDefaultsTo300) {
    for (const char* name : {"r.bmp", "r.png", "r.tif", "r.jpg"}) {
        SCOPED_TRACE(name);
        // The name is reused for every depth, so each export also has to replace the file before
        // it. JPEG takes part at 1 bit as well, where the pixels become grey but the resolution
        // must survive.
        for (int bits : {1, 8, 24}) {
            CImage img = makePattern(bits);
            img.SetDPI(200, 150);
            ASSERT_TRUE(exportTo(img, name));
            CImage back;
            ASSERT_NE(importFrom(back, name), 0);
            int xDpi = 0, yDpi = 0;
            // The two axes differ on purpose: equal values would hide a swap of x and y, or one
            // axis being copied to both.
            back.GetDPI(xDpi, yDpi);
            EXPECT_EQ(xDpi, 200);
            EXPECT_EQ(yDpi, 150);
        }
    }
    // A PNG without a pHYs chunk.
    writeBytes("nores.png", makePng(2, 1, 8, 0, {{10, 20}}));
    CImage back;
    ASSERT_NE(importFrom(back, "nores.png"), 0);
    EXPECT_EQ(back.GetDPI(), 300);
    EXPECT_EQ(back.GetXPelsPerMeter(), back.GetYPelsPerMeter());
}

TEST_F(CImageFileTest, JpegKeepsSizeAndApproximateValues) {
    // Smooth content, so that the only differences are the coder's rounding.
    CImage colour(64, 40, 24);
    CImage grey(64, 40, 8);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) {
            // The ramps stay inside a byte, so no value wraps into a sharp edge that JPEG would
            // blur. The largest are 63 * 3 = 189, 100 + 39 = 139 and 200, and the smallest third
            // channel is 200 - 63 - 39 = 98. Grey ends at 40 + 126 + 39 = 205.
            BYTE* p = colour.GetPtrXY(x, y);
            p[0] = BYTE(x * 3);
            p[1] = BYTE(100 + y);
            p[2] = BYTE(200 - x - y);
            *grey.GetPtrXY(x, y) = BYTE(40 + x * 2 + y);
        }
    for (const CImage* img : {&colour, &grey}) {
        SCOPED_TRACE(img->GetBitCount());
        ASSERT_TRUE(exportTo(*img, "j.jpg"));
        CImage back;
        ASSERT_NE(importFrom(back, "j.jpg"), 0);
        ASSERT_EQ(back.GetBitCount(), img->GetBitCount());
        ASSERT_EQ(back.GetWidth(), 64);
        ASSERT_EQ(back.GetHeight(), 40);
        if (back.GetBitCount() == 8) {
            EXPECT_TRUE(back.IsItGrayScaleImg());
        }
        // Turns the pixel width into a byte width, so one loop compares all three channels of the
        // colour image and the single one of the grey image.
        const int bytesPerPixel = img->GetBitCount() / 8;
        int worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64 * bytesPerPixel; ++x)
                worst = std::max(worst, std::abs(int(img->GetPtrXY(0, y)[x]) - int(back.GetPtrXY(0, y)[x])));
        EXPECT_LE(worst, 8);
    }
    // A bilevel image becomes grey with its black and white kept.
    CImage bw(16, 16, 1);
    // Starts all white, as index 1 is white under the default palette. The loop then clears one
    // bit per pixel: for x from 0 to 7 the masks run from 0x80 to 0x01, which leaves the first
    // byte of each row at 0.
    bw.Set(0xFF);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            *bw.GetPtrXY(x, y) &= BYTE(~(0x80 >> x)); // left half black
    ASSERT_TRUE(exportTo(bw, "bw.jpg"));
    CImage back;
    ASSERT_NE(importFrom(back, "bw.jpg"), 0);
    ASSERT_EQ(back.GetBitCount(), 8);
    // The samples lie well inside each half, away from the edge at x = 8. The bounds leave room
    // for the coder's rounding while still telling black from white.
    EXPECT_LT(*back.GetPtrXY(1, 8), 40);
    EXPECT_GT(*back.GetPtrXY(14, 8), 215);
}

TEST_F(CImageFileTest, HandMadeFilesOfOtherLayoutsReadAsTheClassDepths) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int bits;
        // The length of this list is also the expected width of the image.
        std::vector<uint32_t> colours; // expected 0xRRGGBB of the pixels of row 0
        bool greyPalette;
    };
    // Four entries of red, green and blue: index 0 is red, 1 green, 2 blue and 3 a dark grey.
    const std::vector<uint8_t> plte = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    // The bytes can be traced by hand. 0x1B is 00 01 10 11, the levels 0 to 3, and each step is
    // worth 85. In the palette file 0x12 0x00 holds the indices 1, 2, 0, hence green, blue, red.
    // Transparency is blended over white: grey 0 with alpha 128 gives 255 - 128 = 127, or 0x7F,
    // and alpha 0 gives pure white.
    const Case cases[] = {
        // 2-bit grey: levels 0, 85, 170, 255 as grey values.
        {"grey2.png", makePng(4, 1, 2, 0, {{0x1B}}), 8, {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}, true},
        // 4-bit grey.
        {"grey4.png", makePng(2, 1, 4, 0, {{0x3F}}), 8, {0x333333, 0xFFFFFF}, true},
        // 4-bit palette: indices with the colour map as palette.
        {"pal4.png", makePng(3, 1, 4, 3, {{0x12, 0x00}}, plte), 8, {0x00FF00, 0x0000FF, 0xFF0000}, false},
        // 16-bit colour: the high bytes.
        {"rgb16.png", makePng(1, 1, 16, 2, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}), 24, {0x12569A}, false},
        // Grey and alpha: opaque, transparent, half.
        {"ga8.png",
         makePng(3, 1, 8, 4, {{100, 255, 50, 0, 0, 128}}),
         24,
         {0x646464, 0xFFFFFF, 0x7F7F7F},
         false},
        // RGBA: opaque, transparent.
        {"rgba.png",
         makePng(2, 1, 8, 6, {{10, 20, 30, 255, 10, 20, 30, 0}}),
         24,
         {0x0A141E, 0xFFFFFF},
         false},
        // 32-bit BMP: blue, green, red, unused.
        {"x32.bmp", makeBmp32({10, 20, 30, 0, 200, 100, 50, 0}), 24, {0x1E140A, 0x3264C8}, false},
        // Binary PGM and PPM.
        {"grey.pgm", bytesOf("P5\n3 1\n255\n", {0, 128, 255}), 8, {0x000000, 0x808080, 0xFFFFFF}, true},
        {"rgb.ppm", bytesOf("P6\n2 1\n255\n", {1, 2, 3, 250, 128, 0}), 24, {0x010203, 0xFA8000}, false},
        // A GIF of one pixel of colour 0 in the table {red, black}.
        {"red.gif",
         bytesOf("GIF89a", {1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0,    0,    0, ',', 0,
                            0, 0, 0, 1, 0,    1, 0, 0,   2, 2, 0x44, 0x01, 0, ';'}),
         1,
         {0xFF0000},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(c.name, c.file);
        CImage img;
        ASSERT_NE(importFrom(img, c.name), 0);
        ASSERT_EQ(img.GetBitCount(), c.bits);
        ASSERT_EQ(img.GetWidth(), int(c.colours.size()));
        for (int x = 0; x < img.GetWidth(); ++x)
            EXPECT_EQ(colourAt(img, x, 0), c.colours[x]) << "pixel " << x;
        EXPECT_EQ(img.IsItGrayScaleImg(), c.greyPalette);
        // The colour check passes for any index whose palette entry is right. This one asks that
        // the stored byte is the grey level itself, such as 0x55 for the second pixel of the 2-bit
        // file.
        if (c.greyPalette) { // grey levels under the identity palette
            EXPECT_EQ(*img.GetPtrXY(1, 0), BYTE(c.colours[1]));
        }
    }
}

TEST_F(CImageFileTest, DamagedFilesFailQuietlyAndLeaveTheImageUnchanged) {
    std::vector<std::string> sources;
    // Between them these cover palette, bilevel, 16-bit and colour data over four formats. The
    // first one is used again further down, where its strip size is patched.
    const struct {
        int bits;
        Palette palette;
        const char* name;
    } writes[] = {{8, Palette::Colour, "s8.tif"},  {1, Palette::Default, "s1.tif"},
                  {24, Palette::Default, "s.png"}, {16, Palette::Default, "s16.png"},
                  {8, Palette::Colour, "s8.bmp"},  {24, Palette::Default, "s.jpg"},
                  {8, Palette::Default, "s8.jpg"}};
    for (const auto& w : writes) {
        CImage img = makePattern(w.bits);
        if (w.bits <= 8)
            setPalette(img, w.palette);
        ASSERT_TRUE(exportTo(img, w.name));
        sources.push_back(w.name);
    }
    // Every refused import starts from a copy of this image and must leave that copy byte for byte
    // the same. Its 5 x 4 size would show a target that had been resized before the failure was
    // noticed.
    const CImage sentinel = makePattern(24, 5, 4);
    auto expectRefused = [&](const std::string& name) {
        CImage img = sentinel;
        EXPECT_EQ(importFrom(img, name), 0);
        expectIdentical(img, sentinel);
    };

    // Truncated copies: every length near both ends and a stride through the middle.
    for (const std::string& name : sources) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> whole = readBytes(name);
        // Keeps the two ranges that are walked byte by byte apart, so the stride through the
        // middle is used for every source.
        ASSERT_GT(whole.size(), 200u);
        // Decoding libraries tend to print their complaints. Capturing the stream lets the test
        // demand that a refused file prints nothing.
        testing::internal::CaptureStderr();
        // For a file of 500 bytes, n runs from 0 to 64 in single steps, then in steps of 29 up to
        // 441, then singly to 499. The full length is excluded, since that file is intact and
        // would be read.
        for (size_t n = 0; n < whole.size(); n += (n < 64 || n + 64 > whole.size()) ? 1 : 29) {
            // The name has no extension, so the importer has only the content to recognise the
            // format by.
            writeBytes("cut", whole.data(), n);
            CImage img = sentinel;
            ASSERT_EQ(importFrom(img, "cut"), 0)
                << "prefix of " << n << " of " << whole.size() << " bytes read";
            expectIdentical(img, sentinel);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    // Random bytes, alone and behind each format's signature.
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(3000);
    for (uint8_t& b : noise)
        b = uint8_t(rng());
    writeBytes("noise.png", noise);
    expectRefused("noise.png");
    const std::vector<std::vector<uint8_t>> signatures = {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
                                                          {0xFF, 0xD8, 0xFF},
                                                          {'I', 'I', 42, 0},
                                                          {'M', 'M', 0, 42},
                                                          {'I', 'I', 43, 0, 8, 0, 0, 0},
                                                          {'B', 'M'},
                                                          {'G', 'I', 'F', '8', '9', 'a'},
                                                          {'P', '5', ' '}};
    // With a valid signature in front, the data gets past format detection and reaches the reader
    // for that format, which plain noise does not.
    for (const auto& sig : signatures) {
        std::vector<uint8_t> f = sig;
        f.insert(f.end(), noise.begin(), noise.end());
        writeBytes("sig", f);
        expectRefused("sig");
    }

    // A TIFF whose strip lies beyond the end of the file, all else intact.
    {
        std::vector<uint8_t> tif = readBytes("s8.tif");
        bool patched = false;
        const uint32_t ifd = tif[4] | (tif[5] << 8) | (tif[6] << 16) | (uint32_t(tif[7]) << 24);
        const int entries = tif[ifd] | (tif[ifd + 1] << 8);
        for (int i = 0; i < entries; ++i) {
            uint8_t* e = tif.data() + ifd + 2 + 12 * i;
            // With a count of one, the byte count is stored in the entry itself at offset 8. With
            // more strips that field would be an offset to a list, and overwriting it would damage
            // something else.
            if ((e[0] | (e[1] << 8)) == 279 && (e[4] | (e[5] << 8)) == 1) { // one strip byte count
                // Twice the file size cannot fit behind any strip offset within the file, so the
                // strip is certain to end past the last byte.
                const uint32_t huge = uint32_t(tif.size()) * 2;
                std::memcpy(e + 8, &huge, 4);
                patched = true;
            }
        }
        // Without this, a file with several strips would go through unpatched and the refusal
        // below would not be testing the strip length.
        ASSERT_TRUE(patched);
        writeBytes("longstrip.tif", tif);
        expectRefused("longstrip.tif");
    }

    writeBytes("zero.png", nullptr, 0);
    expectRefused("zero.png");
    // A folder whose name looks like an image can be found on disk but not read as a file, which
    // is a different failure from the missing name tried next.
    fs::create_directory(path("folder.png"));
    expectRefused("folder.png");
    expectRefused("missing.png");
    CImage img = sentinel;
    EXPECT_EQ(img.ImportFile(nullptr), 0);
    expectIdentical(img, sentinel);
}

TEST_F(CImageFileTest, CorruptedBytesEitherFailOrGiveAWholeImage) {
    // Damage inside the data cannot always be seen; what matters is that nothing reads or writes out
    // of bounds (the sanitizer build runs this) and that a refused file leaves the image alone.
    std::mt19937 rng(11);
    const CImage sentinel = makePattern(8, 3, 3);
    for (const char* name : {"c.bmp", "c.png", "c.tif", "c.jpg"}) {
        SCOPED_TRACE(name);
        for (int bits : {1, 8, 24}) {
            CImage src = makePattern(bits);
            if (bits == 8)
                setPalette(src, Palette::Colour);
            ASSERT_TRUE(exportTo(src, name));
            const std::vector<uint8_t> whole = readBytes(name);
            // Each round starts again from the intact file and overwrites one to four bytes, as
            // round % 4 runs from 0 to 3. Four formats, three depths and 150 rounds make 1800
            // imports.
            for (int round = 0; round < 150; ++round) {
                std::vector<uint8_t> damaged = whole;
                for (int k = 0; k < 1 + round % 4; ++k)
                    damaged[rng() % damaged.size()] = uint8_t(rng());
                writeBytes("damaged", damaged);
                CImage img = sentinel;
                // Both outcomes are accepted, since a changed byte may hit padding or a pixel, or
                // be replaced by the same value. A refusal must keep the sentinel, and a success
                // must give an image with a size and pixels.
                if (importFrom(img, "damaged") == 0) {
                    expectIdentical(img, sentinel);
                } else {
                    ASSERT_GT(img.GetWidth(), 0);
                    ASSERT_GT(img.GetHeight(), 0);
                    ASSERT_NE(img.GetBits(), nullptr);
                }
            }
        }
    }
}

TEST_F(CImageFileTest, WritingWhereNoFileCanBeFails) {
    const CImage img = makePattern(8);
    EXPECT_FALSE(exportTo(img, "no/such/folder/x.png"));
    // The export must not create the missing parent folders on its way to failing.
    EXPECT_FALSE(fs::exists(path("no")));
    fs::create_directory(path("isfolder.bmp"));
    EXPECT_FALSE(exportTo(img, "isfolder.bmp"));
    EXPECT_TRUE(fs::is_directory(path("isfolder.bmp")));
}

TEST_F(CImageFileTest, AFailedExportKeepsTheFileThatWasThereAndRemovesNothing) {
    // A disk that fills up half-way: the card written before stays whole, and no other file is left.
    const CImage before = makePattern(8, 16, 16);
    ASSERT_TRUE(exportTo(before, "card.png"));
    const std::vector<uint8_t> written = readBytes("card.png");
    {
        // The limit allows slightly more than the first card needed, while the new image is far
        // larger, so its export has to fail. The inner braces end the lifetime of this object
        // before the checks that follow.
        ScopedFileSizeLimit full(written.size() + 100);
        EXPECT_FALSE(exportTo(makePattern(24, 400, 300), "card.png"));
    }
    EXPECT_EQ(readBytes("card.png"), written);
    // Counts the entries in the folder: a partial or temporary file left by the failed export
    // would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
    // A device behind the path (here through a link, as "out.bmp"): written as it is and never removed.
    if (fs::exists("/dev/full")) {
        // Writes to /dev/full fail with a "no space" error, which gives a full disk without
        // filling one. The checks after it make sure that neither the link nor the device was
        // replaced or deleted.
        ASSERT_EQ(symlink("/dev/full", path("out.bmp").c_str()), 0);
        EXPECT_FALSE(exportTo(before, "out.bmp"));
        EXPECT_TRUE(fs::is_symlink(path("out.bmp")));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

TEST_F(CImageFileTest, CompressedTiffStripsMustDecodeToTheirRows) {
    // Colour TIFFs in each compression the export and the scanners' software write, whole and with
    // every strip cut to a third: the decoders would fill the missing rows with black. Cut this little,
    // the data could still hold the image (the structure scan lets it pass); only decoding tells.
    CImage colour(64, 64, 24);
    // Noise of 0 to 63 on a ramp of 0 to 191 stays at or below 254, so nothing wraps. The noise
    // also keeps the compressed strips from shrinking to almost nothing.
    std::mt19937 random(7);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * 3; ++x)
            colour.GetPtrXY(0, y)[x] = static_cast<BYTE>(random() % 64 + (x / 3 + y) % 192);
    // The lossless PNG carries the pixels over to Leptonica, which then writes the TIFF
    // compressions that the export does not offer as a choice here.
    std::vector<uint8_t> lossless;
    ASSERT_TRUE(quindle::detail::exportImage(colour, quindle::detail::ImageFileFormat::Png, lossless));
    PIX* pix = pixReadMemPng(lossless.data(), lossless.size());
    ASSERT_NE(pix, nullptr);
    const struct {
        const char* name;
        int compression;
    } cases[] = {{"PackBits", IFF_TIFF_PACKBITS}, {"LZW", IFF_TIFF_LZW}, {"deflate", IFF_TIFF_ZIP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        l_uint8* raw = nullptr;
        size_t size = 0;
        ASSERT_EQ(pixWriteMemTiff(&raw, &size, pix, c.compression), 0);
        // Leptonica allocated this buffer, so the bytes are copied into a vector that can be
        // patched and the original goes back through lept_free.
        std::vector<uint8_t> file(raw, raw + size);
        lept_free(raw);
        // Reading the uncut file first shows that the compression is supported, so the later
        // refusal can only come from the shortened strips.
        CImage whole;
        ASSERT_TRUE(quindle::detail::importImage(file.data(), file.size(), whole));
        expectSameColours(colour, whole);
        // The strip byte counts (tag 279) of the little-endian directory, each cut to a third.
        ASSERT_EQ(file[0], 'I');
        // Reads a little-endian number of the given number of bytes. It captures the file by
        // reference, so it sees the bytes as they are after earlier patches.
        const auto get = [&](size_t at, int bytes) {
            uint32_t v = 0;
            for (int i = 0; i < bytes; ++i)
                v |= uint32_t(file[at + i]) << (8 * i);
            return v;
        };
        const uint32_t ifd = get(4, 4);
        bool cut = false;
        for (uint32_t e = 0; e < get(ifd, 2); ++e) {
            const size_t entry = ifd + 2 + 12 * e;
            if (get(entry, 2) != 279)
                continue;
            // Type 3 is a two-byte number; the other type a byte count may have here takes four
            // bytes.
            const int bytes = get(entry + 2, 2) == 3 ? 2 : 4;
            const uint32_t count = get(entry + 4, 4);
            // Values of up to four bytes in total are stored in the entry, and larger lists at the
            // offset that the entry holds. One four-byte count is inline; two of them take 8 bytes
            // and are elsewhere. The 64-bit product keeps a large count from wrapping.
            const size_t values = uint64_t(count) * bytes <= 4 ? entry + 8 : get(entry + 8, 4);
            for (uint32_t i = 0; i < count; ++i) {
                // The third is written back in the same width and byte order: 900 becomes 300,
                // which is 0x012C, stored as 0x2C and then 0x01.
                const uint32_t third = get(values + i * bytes, bytes) / 3;
                for (int k = 0; k < bytes; ++k)
                    file[values + i * bytes + k] = static_cast<uint8_t>(third >> (8 * k));
            }
            cut = true;
        }
        ASSERT_TRUE(cut);
        quindle::detail::ImageFileHeader header;
        // The structure scan has to accept the file; otherwise the refusal below could come from
        // the scan, and the check on the decoded rows would go untested.
        EXPECT_TRUE(quindle::detail::scanImageFile(file.data(), file.size(), header));
        // A small image of another size and depth, so a target overwritten by the failed import
        // would show in its width.
        CImage kept(3, 2, 8);
        EXPECT_FALSE(quindle::detail::importImage(file.data(), file.size(), kept));
        EXPECT_EQ(kept.GetWidth(), 3);
    }
    pixDestroy(&pix);
}

TEST_F(CImageFileTest, DriveRootedAndNonAsciiPathsGoThroughTheMapping) {
    // From here on, rooted paths are resolved below the test folder. The file exported with a
    // leading backslash is read back through a drive letter, so both forms must lead to the same
    // place.
    SetPathBase(wide(m_dir.string()).c_str());
    fs::create_directory(path("results"));
    const CImage img = makePattern(24);
    ASSERT_TRUE(img.ExportFile(L"\\results\\tImg1.bmp"));
    EXPECT_TRUE(fs::exists(path("results/tImg1.bmp")));
    CImage back;
    ASSERT_NE(back.ImportFile(L"C:\\results\\tImg1.bmp"), 0);
    expectIdentical(img, back);

    ASSERT_TRUE(img.ExportFile(L"\\Z\u00FCrich_\u00DF.png"));
    // The name on disk must be UTF-8: U+00FC becomes the bytes C3 BC and U+00DF becomes C3 9F.
    EXPECT_TRUE(fs::exists(m_dir / fs::u8path("Z\xC3\xBCrich_\xC3\x9F.png")));
    CImage again;
    EXPECT_NE(again.ImportFile(L"\\Z\u00FCrich_\u00DF.png"), 0);
}

TEST_F(CImageFileTest, SharedMaterialReads) {
    const fs::path shared(QUINDLE_SHARED_DATA_DIR);
    if (!fs::exists(shared / "cards"))
        GTEST_SKIP() << "shared data not present: " << shared;
    struct Case {
        const char* file;
        int width, height, bits;
    };
    const Case cases[] = {{"cards/id_card_td1_a_front.png", 1000, 631, 24}, // RGBA
                          {"pages/phototest.tif", 640, 480, 1},
                          {"barcodes/codabar-1/01.webp", 605, 162, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A file absent from the shared folder is passed over, so a partial set of the data still
        // exercises the rest.
        if (!fs::exists(shared / c.file))
            continue;
        CImage img;
        ASSERT_NE(img.ImportFile(wide((shared / c.file).string()).c_str()), 0);
        EXPECT_EQ(img.GetWidth(), c.width);
        EXPECT_EQ(img.GetHeight(), c.height);
        EXPECT_EQ(img.GetBitCount(), c.bits);
        if (c.bits == 1) { // a printed page: mostly white, white being index 1
            long white = 0;
            for (int y = 0; y < img.GetHeight(); ++y)
                for (int x = 0; x < img.GetWidth(); ++x)
                    white += colourAt(img, x, y) == 0xFFFFFF;
            // At least 80 percent must be white, which for 640 x 480 means more than 245760
            // pixels. Swapped black and white would fall far short of that.
            EXPECT_GT(white, long(c.width) * c.height * 8 / 10);
            EXPECT_EQ(colourAt(img, 0, 0), 0xFFFFFFu);
            // The leftmost pixel is the top bit of the first byte. This pins the stored index,
            // where the line before pins the colour it stands for.
            EXPECT_EQ((*img.GetPtrXY(0, 0) >> 7) & 1, 1);
        }
    }
    // The card's corners are transparent and read as white; it carries no resolution.
    CImage card;
    ASSERT_NE(card.ImportFile(wide((shared / cases[0].file).string()).c_str()), 0);
    EXPECT_EQ(card.GetDPI(), 300);
    EXPECT_EQ(colourAt(card, 0, 0), 0xFFFFFFu);
    // A coloured pixel near the middle of the card, with three different channel values, so that
    // swapped red and blue would be noticed.
    EXPECT_EQ(colourAt(card, 500, 315), 0xC1E2F4u);
}

TEST_F(CImageFileTest, ShippedSampleReads) {
    const fs::path sample = fs::path(QUINDLE_TEST_DATA_DIR) / "card_small.png";
    CImage img;
    ASSERT_NE(img.ImportFile(wide(sample.string()).c_str()), 0);
    EXPECT_EQ(img.GetBitCount(), 24);
    // The size is checked with some slack and the proportions against those of the 1000 x 631
    // card, about 1.585, so a slightly different scaling of the sample still passes.
    EXPECT_NEAR(img.GetWidth(), 320, 8);
    EXPECT_NEAR(double(img.GetWidth()) / img.GetHeight(), 1000.0 / 631.0, 0.02);
}

TEST_F(CImageFileTest, FilesFoundByFuzzingAreRefusedQuicklyOrReadWithASaneResolution) {
    enum class Expect { Refused, Read };
    struct Case {
        const char* file;
        Expect expect;
        int bits;
        uint32_t firstPixel; // 0xRRGGBB of pixel (0, 0)
    };
    // A first pixel of 0xFFFFFFFF means that the colour is not checked; no real 0xRRGGBB value can
    // equal it. For refused files the last two columns are unused.
    const Case cases[] = {
        {"oom-png-dimension-bomb.png", Expect::Refused, 0, 0},    // 200000 x 500000 declared
        {"oom-tif-no-bytecounts.min.tif", Expect::Refused, 0, 0}, // no strip byte counts
        {"tiff-rgb-missing-strips-accepted.tif", Expect::Refused, 0,
         0}, // one strip of 60 bytes for 2000 rows
        {"tiff-rgba-missing-strips-accepted.tif", Expect::Refused, 0, 0},    // the same, with alpha
        {"setdpi-png-phys-huge.png", Expect::Read, 8, 0xFFFFFFFF},           // 2^31 - 1 pixels per metre
        {"setdpi-tif-xres-1e8.tif", Expect::Read, 8, 0xFFFFFFFF},            // 10^8 DPI
        {"bmp-roundtrip-highres-from-png.png", Expect::Read, 8, 0xFFFFFFFF}, // 10.6 million DPI
        {"bmp16-rgb555-read-as-16bit-grey.bmp", Expect::Read, 24, 0xFF0000}, // one red 5-5-5 pixel
    };
    const fs::path dir = fs::path(QUINDLE_TEST_DATA_DIR) / "fuzz";
    const CImage sentinel = makePattern(8, 5, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CImage img = sentinel;
        const auto start = std::chrono::steady_clock::now();
        // The timed span holds just the import, so the limit below does not include building or
        // comparing images.
        const int read = img.ImportFile(wide((dir / c.file).string()).c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (c.expect == Expect::Refused) {
            EXPECT_EQ(read, 0);
            expectIdentical(img, sentinel);
            EXPECT_LT(seconds, 1.0); // refused from the header, not after gigabytes are decoded
            continue;
        }
        ASSERT_NE(read, 0);
        EXPECT_EQ(img.GetBitCount(), c.bits);
        if (c.firstPixel != 0xFFFFFFFF) {
            EXPECT_EQ(colourAt(img, 0, 0), c.firstPixel);
        }
        int xDpi = 0, yDpi = 0;
        img.GetDPI(xDpi, yDpi);
        EXPECT_TRUE(xDpi >= 1 && xDpi <= CImage::kMaxDpi && yDpi >= 1 && yDpi <= CImage::kMaxDpi)
            << xDpi << " x " << yDpi;
        // A resolution brought into range on import must also survive being written again. Both
        // formats store pixels per metre, so this shows that the conversion there and back ends at
        // the same DPI.
        for (const char* copy : {"copy.bmp", "copy.png"}) {
            SCOPED_TRACE(copy);
            ASSERT_TRUE(exportTo(img, copy));
            CImage back;
            ASSERT_NE(importFrom(back, copy), 0);
            expectSameColours(img, back);
            int xBack = 0, yBack = 0;
            back.GetDPI(xBack, yBack);
            EXPECT_EQ(xBack, xDpi);
            EXPECT_EQ(yBack, yDpi);
        }
    }
}

TEST_F(CImageFileTest, FileResolutionsOutsideTheSaneRangeTakeTheOtherAxisOrTheDefault) {
    // Builds a small grey PNG around a pHYs chunk: x and y as four-byte big-endian numbers, then
    // the unit byte.
    const auto phys = [](uint32_t x, uint32_t y) {
        std::vector<uint8_t> body;
        putBE32(body, x);
        putBE32(body, y);
        body.push_back(1); // per metre
        return makePng(2, 1, 8, 0, {{10, 20}}, {}, {{"pHYs", body}});
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int xDpi, yDpi;
    };
    // One DPI is 39.37 pixels per metre, so 7874 gives 200, 3937 gives 100 and 2835 gives 72. With
    // 0x7FFFFFFF on the x axis and 3937 on the other, x is out of range and takes the 100 of y;
    // with neither usable, both become 300.
    const Case cases[] = {
        {"both in range", phys(7874, 3937), 200, 100},
        {"both far too high", phys(0x7FFFFFFF, 0x7FFFFFFF), 300, 300},
        {"x too high", phys(0x7FFFFFFF, 3937), 100, 100},
        {"y missing", phys(7874, 0), 200, 200},
        {"both missing", phys(0, 0), 300, 300},
        {"16-bit bmp of 2835 pixels per metre", makeBmp16({{0x7FFF}}, {}, false), 72, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("res", c.file);
        CImage img;
        ASSERT_NE(importFrom(img, "res"), 0);
        int xDpi = 0, yDpi = 0;
        img.GetDPI(xDpi, yDpi);
        EXPECT_EQ(xDpi, c.xDpi);
        EXPECT_EQ(yDpi, c.yDpi);
    }
}

TEST_F(CImageFileTest, WrittenBmpsReadBackWhateverTheResolution) {
    // The BMP reader takes at most 10,000,000 pixels per metre; a higher resolution is written as that
    // (read as 254,001 DPI: the reader divides by 39.37), a negative one as none.
    struct Case {
        LONG pelsPerMetre;
        int dpiBack;
    };
    // The values lie on both sides of the reader's limit. 10000000 / 39.37 is about 254000.5,
    // which rounds to 254001, and everything above the limit must give the same number. Zero and
    // the negative value both end at the default of 300.
    const Case cases[] = {{0x7FFFFFFF, 254001}, {10000001, 254001}, {10000000, 254001}, {39370079, 254001},
                          {7874, 200},          {0, 300},           {-7874, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pelsPerMetre);
        CImage img = makePattern(24);
        img.SetXPelsPerMeter(c.pelsPerMetre);
        img.SetYPelsPerMeter(c.pelsPerMetre);
        ASSERT_TRUE(exportTo(img, "r.bmp"));
        CImage back;
        ASSERT_NE(importFrom(back, "r.bmp"), 0);
        // The pixels have to be intact as well: an extreme resolution must not change anything but
        // the resolution.
        expectIdentical(img, back);
        EXPECT_EQ(back.GetDPI(), c.dpiBack);
    }
}

TEST_F(CImageFileTest, SixteenBitBmpsReadAsColour) {
    // Red has the top five bits, green the middle six and blue the low five.
    const std::vector<uint32_t> masks565 = {0xF800, 0x07E0, 0x001F};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<std::vector<uint32_t>> colours; // rows from the top, 0xRRGGBB
    };
    // Each channel is widened so that its maximum becomes 255. 0x4210 holds 16 of 31 in each
    // five-bit channel, which gives 132, or 0x84. 0x0400 under the 5-6-5 masks is green 32 of 63,
    // which gives 130, or 0x82. 0xFC00 with 5-5-5 masks is full red, its top bit belonging to no
    // mask.
    const Case cases[] = {
        {"5-5-5, bottom-up, an odd width",
         makeBmp16({{0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x0000, 0x4210}}),
         {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x848484}}},
        {"5-5-5, top-down", makeBmp16({{0x7C00}, {0x001F}}, {}, true), {{0xFF0000}, {0x0000FF}}},
        {"5-6-5 bit fields",
         makeBmp16({{0xF800, 0x07E0, 0x0400, 0xFFFF}}, masks565),
         {{0xFF0000, 0x00FF00, 0x008200, 0xFFFFFF}}},
        {"5-5-5 bit fields, the high bit unused",
         makeBmp16({{0xFC00}}, {0x7C00, 0x03E0, 0x001F}),
         {{0xFF0000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("b16.bmp", c.file);
        CImage img;
        ASSERT_NE(importFrom(img, "b16.bmp"), 0);
        ASSERT_EQ(img.GetBitCount(), 24);
        // Both dimensions are asserted before the loops, which use the image's own size to index
        // the expected rows.
        ASSERT_EQ(img.GetHeight(), int(c.colours.size()));
        ASSERT_EQ(img.GetWidth(), int(c.colours[0].size()));
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x)
                EXPECT_EQ(colourAt(img, x, y), c.colours[y][x]) << x << "," << y;
    }

    // Two 16-bit pixels fill a four-byte row exactly, so there is no padding and the byte removed
    // belongs to the last pixel.
    std::vector<uint8_t> truncated = makeBmp16({{0x7C00, 0x7C00}, {0x7C00, 0x7C00}});
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> rle = makeBmp16({{0x7C00}});
    // Byte 30 is the low byte of the compression field: 14 bytes of file header and 16 into the
    // info header.
    rle[30] = 1; // run-length coding is for 8-bit files
    // In the second entry the red mask 0xF00F has bits at both ends and a gap between them, so it
    // describes no single channel value. The mask 0x1F0000 lies wholly above the 16 bits that a
    // pixel has.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } refused[] = {
        {"pixels cut short", truncated},
        {"masks of split runs", makeBmp16({{0x7C00}}, {0xF00F, 0x07E0, 0x0010})},
        {"an empty mask", makeBmp16({{0x7C00}}, {0xF800, 0, 0x001F})},
        {"a mask beyond 16 bits", makeBmp16({{0x7C00}}, {0x1F0000, 0x07E0, 0x001F})},
        {"run-length coded", rle},
    };
    const CImage sentinel = makePattern(8, 5, 4);
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        writeBytes("bad16.bmp", r.file);
        CImage img = sentinel;
        EXPECT_EQ(importFrom(img, "bad16.bmp"), 0);
        expectIdentical(img, sentinel);
    }
}
