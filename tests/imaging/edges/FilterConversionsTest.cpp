// Conversions, histograms and drawings of the filter interface: ranked grey, squared-colour grey, the
// colour-ratio histogram, the skeleton marking and the bitmap-to-JPEG conversion.
#include "QuindleFilters.h"

#include "QuindleBinarise.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "imaging/edges/KeptImages.h"
#include "state/IdentifyGlobals.h"
#include "state/VehicleDocGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

CImage colour(int w, int h, BYTE blue, BYTE green, BYTE red) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Channel 0 is blue and channel 2 red, the byte order of a 24-bit bitmap.
            px24(img, x, y, 0) = blue;
            px24(img, x, y, 1) = green;
            px24(img, x, y, 2) = red;
        }
    return img;
}

COLORREF rgb(int r, int g, int b) {
    // A COLORREF holds red in its lowest byte, the reverse of the pixel order above: rgb(255, 0,
    // 0) is 0x0000FF.
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

bool greyRampPalette(const CImage& img) {
    // An image without palette entries passes, as the loop has nothing to check.
    for (int i = 0; i < img.GetNumColors(); ++i) {
        const RGBQUAD c = img.GetPaletteColor(i);
        if (c.rgbRed != i || c.rgbGreen != i || c.rgbBlue != i)
            return false;
    }
    return true;
}

// A unique folder under the system's temporary folder, removed at the end of the test.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const char* tag) {
        // The object's address is part of the name, so two folders alive in the same process never
        // share a path, even with equal tags.
        path = std::filesystem::temp_directory_path() /
               (std::string("quindle_") + tag + "_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
        // Clears whatever an interrupted run may have left under the same name, so that the test
        // starts from an empty folder.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

} // namespace

TEST(RankedGreyTest, ColourImagesBecomeTheMeanOfTheirChannels) {
    CImage img = colour(5, 3, 10, 20, 31);
    px24(img, 4, 2, 0) = 255;
    px24(img, 4, 2, 1) = 255;
    px24(img, 4, 2, 2) = 254;
    const CImage original(img);
    fnQuindle_img_RGB2BW(img);
    ASSERT_EQ(img.GetBitCount(), 8);
    ASSERT_EQ(img.GetWidth(), 5);
    ASSERT_EQ(img.GetHeight(), 3);
    EXPECT_EQ(px8(img, 0, 0), 20) << "(10 + 20 + 31) / 3, rounded down";
    // 255 + 255 + 254 = 764, and 764 / 3 = 254.67 is cut to 254. The sum does not fit a byte, so a
    // sum kept in 8 bits would show here.
    EXPECT_EQ(px8(img, 4, 2), 254);
    EXPECT_TRUE(samePixels(g_orgImg, original)) << "the colour input is kept";
}

TEST(RankedGreyTest, GreyRampImagesKeepTheirValues) {
    // With a grey ramp as palette each index equals its brightness and so its rank, which makes
    // the ranking an identity.
    CImage img = noise(31, 7, 8, 4);
    const CImage before(img);
    TraceCapture trace;
    fnQuindle_img_RGB2BW(img);
    EXPECT_TRUE(samePixels(img, before));
    EXPECT_TRUE(trace.contains("Col:255 [255,255,255],255 - ")) << "every entry is traced";
}

TEST(RankedGreyTest, PaletteIndicesBecomeBrightnessRanks) {
    // Entry 0 white and entry 1 black, the others the default ramp: black ranks first, white after all
    // the darker greys, and the grey 255 of entry 255, met later by the exchange order, stays last.
    CImage img = gray(4, 4, [](int x, int y) { return (x + 4 * y) % 3; });
    img.SetPaletteColor(0, rgb(255, 255, 255));
    img.SetPaletteColor(1, rgb(0, 0, 0));
    const CImage before(img);
    TraceCapture trace;
    fnQuindle_img_RGB2BW(img);
    // The last number is the pixel count of the entry: the values 0 to 15 modulo 3 give 0 six
    // times, and 1 and 2 five times each.
    EXPECT_TRUE(trace.contains("Col:  0 [255,255,255],255 -     6")) << trace.text();
    EXPECT_TRUE(trace.contains("Col:  1 [  0,  0,  0],  0 -     5"));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int old = px8(before, x, y);
            // Only 0, 1 and 2 occur in the picture, so old - 1 stands for 2 becoming 1: black has
            // taken rank 0 in front of it. White gets 254 because black and the greys 2 to 254
            // rank before it.
            const int expected = old == 1 ? 0 : old == 0 ? 254 : old - 1;
            EXPECT_EQ(px8(img, x, y), expected) << "old value " << old;
        }
    // The pixels now hold ranks, so the palette has to be the ramp again; the old one would show
    // them in the wrong colours.
    EXPECT_TRUE(greyRampPalette(img));

    // A palette of distinct brightnesses in shuffled order: each value becomes its colour's rank.
    std::vector<int> brightness(256);
    std::iota(brightness.begin(), brightness.end(), 0);
    // Swaps keep the array a permutation of 0 to 255, whatever the partners are; the first one
    // exchanges entries 0 and 31. Without ties, each rank is fully determined and no sorting order
    // among equals matters.
    for (int i = 0; i < 256; ++i)
        std::swap(brightness[static_cast<size_t>(i)], brightness[static_cast<size_t>((i * 97 + 31) % 256)]);
    CImage shuffled = noise(40, 9, 8, 12);
    for (int i = 0; i < 256; ++i) {
        const int b = brightness[static_cast<size_t>(i)];
        shuffled.SetPaletteColor(i, rgb(b, b, b)); // grey b: its brightness is b, its rank b
    }
    const CImage shuffledBefore(shuffled);
    fnQuindle_img_RGB2BW(shuffled);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(px8(shuffled, x, y), brightness[px8(shuffledBefore, x, y)]);
    EXPECT_TRUE(greyRampPalette(shuffled));
}

TEST(RankedGreyTest, OtherDepthsAreOnlyKept) {
    for (int bits : {1, 4, 16}) {
        SCOPED_TRACE(bits);
        CImage img = noise(13, 5, bits, 3);
        const CImage before(img);
        fnQuindle_img_RGB2BW(img);
        EXPECT_TRUE(samePixels(img, before));
        // The input is kept in g_orgImg even when the depth is one that is not converted.
        EXPECT_TRUE(samePixels(g_orgImg, before));
    }
    CImage empty;
    fnQuindle_img_RGB2BW(empty);
    EXPECT_EQ(empty.GetBits(), nullptr);
}

TEST(SquaredGreyTest, ColourBecomesTheMeanSquareIn16Bits) {
    CImage img = colour(6, 4, 255, 255, 255);
    px24(img, 2, 1, 0) = 3;
    px24(img, 2, 1, 1) = 4;
    px24(img, 2, 1, 2) = 5;
    TraceCapture trace;
    fnQuindle_img_Col2_to_Bw(img);
    ASSERT_EQ(img.GetBitCount(), 16);
    // The odd pixel gives (9 + 16 + 25) / 3 = 16.67, cut to 16. White gives 255 * 255 = 65025,
    // which still fits 16 bits, while the sum of its three squares, 195075, does not.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(px16(img, x, y), x == 2 && y == 1 ? 16 : 65025);
    EXPECT_TRUE(trace.contains("Col2 -> BW16 time = "));

    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        CImage other = noise(6, 4, bits, 9);
        const CImage before(other);
        // The text traced by an earlier call would satisfy the check below, so it is cleared
        // before each one.
        trace.clear();
        fnQuindle_img_Col2_to_Bw(other);
        EXPECT_TRUE(samePixels(other, before));
        EXPECT_TRUE(trace.contains("Col2 -> BW16 time = ")) << "traced whatever the depth";
    }
}

TEST(ColourRatioHistogramTest, PixelsLandInTheirRatioCells) {
    struct Case {
        const char* name;
        BYTE blue, green, red;
        int column, row; // expected cell
    };
    // The column follows 128 + 128 ln(red / green) and the row the same with blue over green, cut
    // to whole numbers and held within 0 to 255. In the last case ln 255 is about 5.54, so the
    // column would be 837 and is held at 255; a blue of 0 ends in row 0.
    const Case cases[] = {
        {"grey", 77, 77, 77, 128, 128},
        {"red twice the green, no blue", 0, 50, 100, 216, 0}, // 128 + 128 ln 2 = 216.7
        {"blue half the green", 40, 80, 80, 128, 39},         // 128 - 128 ln 2 = 39.3
        {"black: green taken as 1", 0, 0, 0, 0, 0},
        {"red far above a dark green", 0, 1, 255, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = colour(20, 15, c.blue, c.green, c.red);
        fnQuindle_img_UVhisto_Ref(img);
        ASSERT_EQ(img.GetBitCount(), 8);
        ASSERT_EQ(img.GetWidth(), 256);
        ASSERT_EQ(img.GetHeight(), 256);
        int nonZero = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                nonZero += px8(img, x, y) != 0;
        // All pixels have one colour, so exactly one cell may be filled.
        EXPECT_EQ(nonZero, 1);
        EXPECT_EQ(px8(img, c.column, c.row), 255) << "300 pixels, the count capped at 255";
    }
    // 2 x 3 pixels stay below the cap, so the cell shows the plain count. Counting the padding of
    // the rows as pixels would break the 6.
    CImage small = colour(2, 3, 9, 9, 9);
    fnQuindle_img_UVhisto_Ref(small);
    EXPECT_EQ(px8(small, 128, 128), 6);

    CImage grey = noise(8, 8, 8, 1);
    const CImage before(grey);
    fnQuindle_img_UVhisto_Ref(grey);
    EXPECT_TRUE(samePixels(grey, before)) << "only 24-bit images";
}

// A 120 x 120 page of paper (220 in every band) with count ink squares of 6 x 6 pixels, 12 apart: small
// enough that the bright envelope over them stays the paper's.
CImage inkSquares(int count, BYTE blue, BYTE green, BYTE red) {
    CImage img = colour(120, 120, 220, 220, 220);
    for (int i = 0; i < count; ++i) {
        // Ten squares fit a row: the last starts at 3 + 108 = 111 and ends at 116. A count above
        // 100 would leave the page at the bottom.
        const int x0 = 3 + 12 * (i % 10), y0 = 3 + 12 * (i / 10);
        for (int y = y0; y < y0 + 6; ++y)
            for (int x = x0; x < x0 + 6; ++x) {
                px24(img, x, y, 0) = blue;
                px24(img, x, y, 1) = green;
                px24(img, x, y, 2) = red;
            }
    }
    return img;
}

TEST(UltravioletInkHistogramTest, InkShowsByItsDarknessBelowTheBackground) {
    struct Case {
        const char* name;
        BYTE blue, green, red;
        int expected; // 255 - the summed darkness, clamped
    };
    // The darkness is the sum over the bands of 220 minus the ink. The faint ink gives 20 + 60 +
    // 100 = 180 and so 75; the dark ink gives 3 * 200 = 600, which is clamped to 0.
    const Case cases[] = {{"faint", 200, 160, 120, 255 - (20 + 60 + 100)},
                          {"one band", 220, 220, 170, 255 - 50},
                          {"dark, clamped", 20, 20, 20, 0},
                          {"paper colour", 220, 220, 220, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = inkSquares(10, c.blue, c.green, c.red);
        fnQuindle_img_UVhisto_Full(img);
        ASSERT_EQ(img.GetBitCount(), 8);
        ASSERT_EQ(img.GetWidth(), 120);
        ASSERT_EQ(img.GetHeight(), 120);
        // (5, 5) lies in the first square, which covers 3 to 8 both ways. Ten squares fill only
        // the top row, so (100, 100) is paper.
        EXPECT_EQ(px8(img, 5, 5), c.expected) << "ink";
        EXPECT_EQ(px8(img, 100, 100), 255) << "paper";
        // The pipelines' band images hold the bands (red, green, blue), the plane images their envelopes.
        EXPECT_EQ(px8(g_bandImg[0], 5, 5), c.red);
        EXPECT_EQ(px8(g_bandImg[2], 5, 5), c.blue);
        // The envelope at an ink pixel is still the paper's 220: it is the background that the
        // darkness is measured against.
        for (int b = 0; b < 3; ++b) {
            ASSERT_EQ(g_PlaneGlyphImages[b].GetWidth(), 120);
            EXPECT_EQ(px8(g_PlaneGlyphImages[b], 5, 5), 220);
        }
    }
}

TEST(UltravioletInkHistogramTest, TracesTheLevelAboveWhichFifteenPercentLie) {
    struct Case {
        const char* name;
        int squares;
        const char* trace;
    };
    // 100 squares are 25 % of the pixels, all of darkness 180; 10 squares are 2.5 %, so the walk runs
    // down to the paper's darkness 0.
    const Case cases[] = {{"a quarter ink", 100, "Trheshold = 75\nTime = "},
                          {"little ink", 10, "Trheshold = 255\nTime = "}};
    // The traced level is 255 minus the darkness where the walk stops: 3600 of 14400 pixels at
    // darkness 180 give 75, and with only 360 ink pixels the walk reaches 0 and gives 255. The
    // strings are matched letter by letter and end before the time, which varies.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = inkSquares(c.squares, 200, 160, 120);
        TraceCapture trace;
        fnQuindle_img_UVhisto_Full(img);
        EXPECT_TRUE(trace.contains(c.trace)) << trace.text();
    }
}

TEST(UltravioletInkHistogramTest, OtherDepthsAndEmptyImagesAreLeftAlone) {
    const CImage inputs[] = {CImage(), noise(20, 10, 8, 1), noise(20, 10, 16, 2), noise(20, 10, 32, 3)};
    for (const CImage& input : inputs) {
        SCOPED_TRACE(input.GetBitCount());
        CImage img(input);
        TraceCapture trace;
        fnQuindle_img_UVhisto_Full(img);
        EXPECT_TRUE(samePixels(img, input));
        EXPECT_FALSE(trace.contains("Trheshold"));
    }
    // Images smaller than an ink square must still come through the conversion; only the resulting
    // depth is checked.
    for (int side : {1, 2, 5}) {
        CImage tiny = noise(side, side, 24, 4);
        fnQuindle_img_UVhisto_Full(tiny);
        EXPECT_EQ(tiny.GetBitCount(), 8);
    }
}

TEST(SkeletonMarkingTest, MarksTheSkeletonOfTheSameInkEveryCall) {
    // A bar 5 pixels thick and a ring on a grey paper.
    const CImage original = gray(40, 24, [](int x, int y) {
        // The bar ends at row 8 and the ring starts at row 12, so three rows of paper keep the two
        // shapes apart. The wall of the ring is 3 pixels thick.
        const bool bar = y >= 4 && y < 9 && x >= 3 && x < 36;
        const bool ring = x >= 10 && x < 30 && y >= 12 && y < 22 && !(x >= 13 && x < 27 && y >= 15 && y < 19);
        return bar || ring ? 0 : 200;
    });
    CImage thinned(original);
    // The expected skeleton comes from ImageThinning itself, on a copy, so the test ties the marks
    // to that routine's result and not to fixed coordinates.
    ImageThinning(thinned, 10);
    std::vector<bool> skeleton(40 * 24);
    int skeletonPixels = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            skeleton[static_cast<size_t>(y * 40 + x)] = px8(thinned, x, y) < 128;
            skeletonPixels += px8(thinned, x, y) < 128;
        }
    // With an empty skeleton the comparisons below would hold without a single mark, so the test
    // stops here if too few pixels are left.
    ASSERT_GT(skeletonPixels, 40);

    CImage img(original);
    TraceCapture trace;
    fnQuindle_img_Erosion(img);
    EXPECT_TRUE(trace.contains("Time "));
    // Marked pixels get the value 16, whose palette entry is set to the marker colour. The picture
    // holds only 0 and 200, so a 16 can come from the marking alone.
    const RGBQUAD marker = img.GetPaletteColor(16);
    EXPECT_EQ(marker.rgbRed, 240);
    EXPECT_EQ(marker.rgbGreen, 64);
    EXPECT_EQ(marker.rgbBlue, 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(px8(img, x, y), skeleton[static_cast<size_t>(y * 40 + x)] ? 16 : px8(original, x, y))
                << "first call at " << x << "," << y;

    // The image passed in now carries the marks of the first call. The same skeleton must come out
    // again, but this time all other pixels, ink and paper alike, become 250.
    fnQuindle_img_Erosion(img);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(px8(img, x, y), skeleton[static_cast<size_t>(y * 40 + x)] ? 16 : 250)
                << "second call at " << x << "," << y;

    CImage colourImg = noise(10, 10, 24, 2);
    const CImage before(colourImg);
    // Both earlier calls traced a time, which would make the check for its absence fail.
    trace.clear();
    fnQuindle_img_Erosion(colourImg);
    EXPECT_TRUE(samePixels(colourImg, before));
    EXPECT_FALSE(trace.contains("Time ")) << "other depths are not traced";
}

TEST(BitmapToJpegTest, ConvertsWhateverTheLengthOfTheName) {
    TempFolder folder("img2jpg");
    // A path well beyond 300 characters, through nested folders of legal length.
    std::filesystem::path dir = folder.path;
    // Six names of 70 characters with their separators add 426 characters to the path, while each
    // single name stays within the usual limit of 255.
    for (int i = 0; i < 6; ++i)
        dir /= std::string(70, static_cast<char>('a' + i));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        std::filesystem::path base;
    };
    const Case cases[] = {{"short name", folder.path / "card"}, {"name past 400 characters", dir / "card"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage img = noise(33, 21, 24, 8);
        ASSERT_TRUE(img.ExportFile((c.base.wstring() + L".bmp").c_str()));
        // The name is passed without an extension: the bitmap is read from it with .bmp added and
        // the result is written with .jpg added. The string is not const because data() has to
        // give a writable buffer.
        std::wstring name = c.base.wstring();
        fnQuindle_img2jpg(name.data());
        CImage back;
        ASSERT_TRUE(back.ImportFile((c.base.wstring() + L".jpg").c_str()));
        // JPEG compression loses detail, so the size is compared and not the pixels.
        EXPECT_EQ(back.GetWidth(), 33);
        EXPECT_EQ(back.GetHeight(), 21);
    }
    EXPECT_GT(cases[1].base.native().size(), 400u);

    // Without a bitmap to read, no JPEG file may appear.
    std::wstring missing = (folder.path / "missing").wstring();
    fnQuindle_img2jpg(missing.data());
    EXPECT_FALSE(std::filesystem::exists(folder.path / "missing.jpg"));
    // A null name must simply return; there is no result to check beyond reaching the end of the
    // test.
    fnQuindle_img2jpg(nullptr);
}
