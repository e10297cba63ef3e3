// Colour classes: the class of known colours in both tables, table invariants and the once-only builds,
// the class map of an area, the dominant class and the basic-class histogram.
#include "imaging/colour/ColorClasses.h"

#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace fixtures;
using quindle::colour::classIndex;

namespace {

// One row of a class table: the name labels a failure, r, g and b go to classIndex, and cls is the
// entry expected in that cell of the lookup table.
struct KnownColour {
    const char* name;
    int r, g, b;
    int cls;
};

// A 24-bit pixel stores its bytes as blue, green, red, so the arguments are written in reverse
// order. The image must be 24-bit and (x, y) inside it.
void setRgb(CImage& img, int x, int y, int r, int g, int b) {
    px24(img, x, y, 0) = static_cast<BYTE>(b);
    px24(img, x, y, 1) = static_cast<BYTE>(g);
    px24(img, x, y, 2) = static_cast<BYTE>(r);
}

} // namespace

TEST(ColorClassesTest, MainTableClassesKnownColours) {
    // The table has to be built before it is read. Repeating the call in each test lets the tests
    // run alone or in any order, because a later call leaves a built table as it is.
    Init_ColorClasses_LUT();
    const KnownColour cases[] = {
        {"black", 0, 0, 0, eBLACK},
        {"white", 255, 255, 255, eWHITE},
        {"dark grey", 96, 96, 96, eGRAY},
        {"mid grey", 128, 128, 128, eGRAY1},
        {"light grey", 176, 176, 176, eGRAY2},
        {"lighter grey", 208, 208, 208, eGRAY3},
        {"near-black grey", 40, 40, 40, eBLACK},
        {"red", 200, 0, 0, eRED},
        {"green", 0, 200, 0, eGREEN},
        {"blue", 0, 0, 200, eBLUE},
        {"cyan", 0, 200, 200, eCYAN},
        {"magenta", 200, 0, 200, eMAGENTA},
        {"yellow", 200, 200, 0, eYELLOW},
        // Full brightness makes the light variant; a saturated colour below 164 the dark one.
        {"full red", 255, 0, 0, eLIGHTRED},
        {"pink", 248, 120, 120, eLIGHTRED},
        {"dark red", 100, 0, 0, eDARKRED},
        {"saturated mid red", 160, 0, 0, eDARKRED},
        {"chromatic but dark", 64, 0, 0, eBLACK},
        // The yellow sector below value 160 is olive: a grey class, never a dark yellow.
        {"olive", 152, 152, 96, eGRAY1},
        {"dark olive", 136, 136, 0, eGRAY},
    };
    for (const KnownColour& c : cases) {
        SCOPED_TRACE(c.name);
        // The table has 32768 cells, 32 steps for each channel, so a cell stands for a small cube
        // of neighbouring colours and not for one exact RGB value.
        EXPECT_EQ(g_ColorClassLUT[classIndex(c.r, c.g, c.b)], c.cls);
    }
}

TEST(ColorClassesTest, BasicTableClassesKnownColours) {
    Init_BasicColorClasses_LUT();
    // Here eWHITE also takes the colours without a hue, such as grey and black. Yellow needs red
    // and green at most two steps of 8 apart: 248 and 232 differ by 16 and pass, while 248 and 224
    // differ by 24, so the stronger channel decides and the class is red.
    const KnownColour cases[] = {
        {"white", 255, 255, 255, eWHITE}, {"red", 248, 0, 0, eRED},
        {"green", 0, 248, 0, eGREEN},     {"blue", 0, 0, 248, eBLUE},
        {"yellow", 248, 248, 0, eYELLOW}, {"yellow within 2", 248, 232, 0, eYELLOW},
        {"orange", 248, 224, 0, eRED},    {"grey", 128, 128, 128, eWHITE},
        {"black", 0, 0, 0, eWHITE},       {"yellow-green", 200, 248, 0, eGREEN},
    };
    for (const KnownColour& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g_BasicColorClassLUT[classIndex(c.r, c.g, c.b)], c.cls);
    }
}

TEST(ColorClassesTest, TablesHoldOnlyTheirClassesAndMeansCountEveryCell) {
    Init_ColorClasses_LUT();
    Init_BasicColorClasses_LUT();
    int cells = 0;
    // Column 3 of a means row is the number of cells in that class. Each cell has exactly one
    // class below eNOCOL, so the counts must add up to 32 * 32 * 32 = 32768.
    for (int c = 0; c < eNOCOL; ++c)
        cells += g_ColorClassMeans[c][3];
    EXPECT_EQ(cells, 32768);
    EXPECT_EQ(g_ColorClassMeans[eNOCOL][3], 0);
    for (int i = 0; i < 32768; ++i) {
        ASSERT_LT(g_ColorClassLUT[i], eNOCOL) << i;
        const int b = g_BasicColorClassLUT[i];
        ASSERT_TRUE(b == eRED || b == eBLUE || b == eGREEN || b == eYELLOW || b == eWHITE) << i;
    }
    // The mean of the white cells is light, that of the black cells dark, that of red reddest.
    EXPECT_GE(g_ColorClassMeans[eWHITE][0], 224);
    // Columns 0 to 2 are the mean red, green and blue. A sum under 216 means that the black cells
    // average less than 72 per channel.
    EXPECT_LT(g_ColorClassMeans[eBLACK][0] + g_ColorClassMeans[eBLACK][1] + g_ColorClassMeans[eBLACK][2],
              3 * 72);
    EXPECT_GT(g_ColorClassMeans[eRED][0], g_ColorClassMeans[eRED][1]);
    EXPECT_STREQ(g_ColorClassNames[eNCOLORS], L"eNCOLORS");
    EXPECT_STREQ(g_ColorClassNames[eLIGHTYELL], L"eLIGHTYELL");
}

TEST(ColorClassesTest, BuildersRunOnceAndTheBasicBuildKeepsTheMeans) {
    Init_ColorClasses_LUT();
    Init_BasicColorClasses_LUT();
    // The copy takes 32 * 4 * 4 = 512 bytes, so these dimensions have to stay in step with
    // g_ColorClassMeans.
    INT32 means[32][4];
    std::memcpy(means, g_ColorClassMeans, sizeof means);
    const int at = classIndex(0, 0, 0);
    const BYTE mainWas = g_ColorClassLUT[at], basicWas = g_BasicColorClassLUT[at];
    // 99 is no class number, so it serves as a marker: a second build would overwrite it with the
    // real class, and finding it afterwards shows that the repeated calls returned early.
    g_ColorClassLUT[at] = 99;
    g_BasicColorClassLUT[at] = 99;
    Init_ColorClasses_LUT();
    Init_BasicColorClasses_LUT();
    EXPECT_EQ(g_ColorClassLUT[at], 99);
    EXPECT_EQ(g_BasicColorClassLUT[at], 99);
    // The tables are global and are not built again, so a marker left behind would spoil later
    // tests. The checks above are EXPECT, not ASSERT, so that a failure still reaches this
    // restore.
    g_ColorClassLUT[at] = mainWas;
    g_BasicColorClassLUT[at] = basicWas;
    EXPECT_EQ(std::memcmp(means, g_ColorClassMeans, sizeof means), 0);
}

TEST(ColorClassesTest, DominantClassLeavesWhiteOutAndKeepsTheLowerOfTies) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, UINT32>> counts;
        int expected;
    };
    // The counts are indexed by class, so the order of the pairs in a row has no effect. In the
    // tie, green is listed first but red has the lower class number and wins. eWHITE is also the
    // answer when no other class has a count.
    const Case cases[] = {
        {"all zero", {}, eWHITE},
        {"only white", {{eWHITE, 500}}, eWHITE},
        {"white is ignored", {{eWHITE, 500}, {eBLUE, 3}}, eBLUE},
        {"largest wins", {{eRED, 4}, {eBLUE, 9}, {eGREEN, 7}}, eBLUE},
        {"tie keeps the lower", {{eGREEN, 7}, {eRED, 7}}, eRED},
        {"no-colour counts too", {{eNOCOL, 8}, {eGRAY, 2}}, eNOCOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Classes that a row doesn't list stay at zero. The array must reach eNOCOL, which one row
        // sets.
        UINT32 counts[25] = {};
        for (auto [cls, n] : c.counts)
            counts[cls] = n;
        EXPECT_EQ(Get_Dominant_ColorClass(counts), c.expected);
    }
}

TEST(ColorClassesTest, ClassMapCoversOnlyTheAreaAndKeepsTheRestNoColour) {
    Init_ColorClasses_LUT();
    CImage src(12, 8, 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            setRgb(src, x, y, x < 6 ? 200 : 0, 0, x < 6 ? 0 : 200);
    CImage dst(12, 8, 8);
    // The map starts with a value other than eNOCOL, so the check outside the area proves that the
    // call resets the whole destination and not just the area.
    dst.Set(7);
    // Right and bottom belong to the area: columns 3 to 8 and rows 2 to 5, 24 pixels. The change
    // from red to blue at column 6 falls inside it.
    RECT area{3, 2, 8, 5};
    // The capture has to exist before the call whose trace output it checks.
    TraceCapture trace;
    ColorClasses_MapImage(src, dst, &area);
    EXPECT_TRUE(trace.contains("Colors Mapping Time "));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x <= 8 && y >= 2 && y <= 5;
            ASSERT_EQ(px8(dst, x, y), inside ? (x < 6 ? eRED : eBLUE) : eNOCOL) << x << "," << y;
        }
    // The call also gives the destination a palette with a display colour for each class number
    // checked here.
    const RGBQUAD nocol = dst.GetPaletteColor(eNOCOL);
    EXPECT_EQ(nocol.rgbRed, 241);
    EXPECT_EQ(nocol.rgbGreen, 192);
    EXPECT_EQ(nocol.rgbBlue, 16);
    EXPECT_EQ(dst.GetPaletteColor(eLIGHTBLUE).rgbBlue, 240);
}

TEST(ColorClassesTest, ClassMapOfGreyAndOfBadInput) {
    Init_ColorClasses_LUT();
    // An 8-bit value v is the colour (v, v, v); an area past the image is clipped.
    CImage grey = gray(6, 4, [](int x, int) { return x < 3 ? 0 : 255; });
    CImage dst(6, 4, 8);
    RECT wide{-5, -5, 50, 50};
    ColorClasses_MapImage(grey, dst, &wide);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(px8(dst, x, 3), x < 3 ? eBLACK : eWHITE);

    // A 16-bit source is not read as colour pixels: the map stays eNOCOL.
    CImage deep(6, 4, 16);
    // dst still holds the black and white classes of the grey source, so reading eNOCOL now shows
    // that they were cleared and not merely left alone.
    ColorClasses_MapImage(deep, dst, &wide);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(px8(dst, x, 0), eNOCOL);

    // A destination that is not 8-bit, or a smaller one, is never written past.
    CImage colourDst(6, 4, 24);
    colourDst.Set(3);
    const CImage before(colourDst);
    ColorClasses_MapImage(grey, colourDst, &wide);
    EXPECT_TRUE(samePixels(colourDst, before));
    CImage small(2, 2, 8);
    // The work is limited to the part both images share, here 2 x 2 pixels. Pixel (1, 1) comes
    // from a source value of 0, hence black.
    ColorClasses_MapImage(grey, small, &wide);
    EXPECT_EQ(px8(small, 1, 1), eBLACK);
    // Without an area no pixel is classed, so the map holds eNOCOL throughout.
    ColorClasses_MapImage(grey, dst, nullptr);
    EXPECT_EQ(px8(dst, 0, 0), eNOCOL);
}

TEST(ColorClassesTest, HistogramAddsBasicClassesOfTheArea) {
    Init_BasicColorClasses_LUT();
    CImage img(10, 6, 24);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            setRgb(img, x, y, y < 3 ? 248 : 0, y < 3 ? 0 : 248, 0);
    UINT32 counts[25] = {};
    // A starting count that the image can't add to, since it holds only red and green, shows
    // whether the call clears the array first.
    counts[eWHITE] = 5;
    RECT area{2, 1, 5, 4}; // 4 columns, rows 1, 2 red and 3, 4 green
    ColorClasses_Histogram_Aoi(img, &area, counts);
    EXPECT_EQ(counts[eRED], 8u);
    EXPECT_EQ(counts[eGREEN], 8u);
    EXPECT_EQ(counts[eWHITE], 5u); // added to, not cleared

    RECT past{8, 4, 40, 40}; // clipped to 2 x 2 green pixels
    ColorClasses_Histogram_Aoi(img, &past, counts);
    // The earlier 8 green pixels plus the 4 of the clipped area, columns 8 and 9 of rows 4 and 5.
    EXPECT_EQ(counts[eGREEN], 12u);
    CImage grey(10, 6, 8);
    ColorClasses_Histogram_Aoi(grey, &area, counts);
    ColorClasses_Histogram_Aoi(img, nullptr, counts);
    // The 8-bit source and the null area add nothing, so the total stays at 12 green + 8 red + 5
    // white = 25.
    EXPECT_EQ(counts[eGREEN] + counts[eRED] + counts[eWHITE], 25u);
}
