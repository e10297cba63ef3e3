// The exported filters: kept images, colour layers, traced times, the tilt-driven rotation, SUSAN modes
// and the profile plot.
#include "QuindleFilters.h"

#include "CContours.h"
#include "WinPath.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "imaging/edges/CGrad.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/KeptImages.h"
#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

using namespace fixtures;

namespace {

// A 24-bit image whose three channels differ everywhere.
CImage colourImage(int w, int h) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px24(img, x, y, 0) = static_cast<BYTE>(x * 3 + y);   // blue
            px24(img, x, y, 1) = static_cast<BYTE>(100 + x - y); // green
            px24(img, x, y, 2) = static_cast<BYTE>(200 - 2 * x); // red
        }
    }
    return img;
}

// A white card on black, turned clockwise by angleDeg, filling the width.
CImage tiltedCard(double angleDeg) {
    // With y counted downwards a positive angle makes both card edges descend to the right. At 2
    // degrees the top edge runs from about row 12 at column 0 to row 47 at column 999, the bottom
    // edge from about 592 to 627, so both stay inside the 640 rows.
    CImage img(1000, 640, 24);
    const double a = angleDeg * 3.14159265358979 / 180.0, c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < 640; ++y) {
        for (int x = 0; x < 1000; ++x) {
            const double dx = x - 500, dy = y - 320;
            // The term is the pixel's distance from the card's centre line, measured across the
            // tilted card. The distance along the card is not tested, which is why the card
            // reaches both side borders.
            const bool in = std::fabs(-dx * s + dy * c) <= 290;
            for (int k = 0; k < 3; ++k)
                px24(img, x, y, k) = in ? 235 : 20;
        }
    }
    return img;
}

// Restores the kept images and the layer after each test, so tests do not depend on their order.
class FilterInterfaceTest : public testing::Test {
protected:
    // Covers g_orgImg, g_resImg and g_curLayer. A test that changes other program-wide state, such
    // as mainContours or the path base, has to put it back itself.
    void SetUp() override {
        m_org = g_orgImg;
        m_res = g_resImg;
        m_layer = g_curLayer;
    }
    // Runs even when a failed ASSERT_ has left the test body early, so the next test still starts
    // from the saved state.
    void TearDown() override {
        g_orgImg = m_org;
        g_resImg = m_res;
        g_curLayer = m_layer;
    }

private:
    CImage m_org, m_res;
    int m_layer = 0;
};

} // namespace

TEST_F(FilterInterfaceTest, KeptImagesAreIndependentCopies) {
    CImage img = colourImage(12, 9);
    fnQuindle_KeepImg(img);
    CImage other = colourImage(5, 4);
    fnQuindle_KeepResImg(other);
    // Snapshots for comparison, taken before the arguments are overwritten below. If a kept image
    // shared its pixels with the argument, the Set calls would show up in it.
    const CImage keptInput(img), keptResult(other);
    img.Set(0);
    other.Set(1);

    CImage back;
    fnQuindle_img_OrgLay(back);
    EXPECT_TRUE(samePixels(back, keptInput));
    // Overwrites the fetched image, then fetches again: the getter has to hand out a copy, not a
    // view of the kept pixels.
    back.Set(7);
    fnQuindle_img_OrgLay(back);
    EXPECT_TRUE(samePixels(back, keptInput)) << "changing a fetched copy leaves the kept image";
    fnQuindle_img_ResLay(back);
    EXPECT_TRUE(samePixels(back, keptResult));

    // The second result image is never written: always the 1 x 1, 24-bit image of load time.
    fnQuindle_img_ResLay2(back);
    EXPECT_EQ(back.GetWidth(), 1);
    EXPECT_EQ(back.GetHeight(), 1);
    EXPECT_EQ(back.GetBitCount(), 24);
}

TEST_F(FilterInterfaceTest, ColourLayers) {
    struct Case {
        const char* name;
        void (*select)(CImage&);
        // The two numbers run in opposite directions: byte counts blue, green, red within a pixel,
        // while layer counts red, green, blue. Red is therefore byte 2 but layer 0.
        int byte, layer;
    };
    const Case cases[] = {
        {"red", fnQuindle_img_REDLay, 2, 0},
        {"green", fnQuindle_img_GREENLay, 1, 1},
        {"blue", fnQuindle_img_BLUELay, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At this size the three bytes of a pixel all differ, so a layer taken from the wrong byte
        // fails. Pixel (12, 0), for example, holds blue 36, green 112 and red 176.
        const CImage colour = colourImage(13, 7);
        CImage img(colour);
        // None of the expected layers is -1, so a selection that forgets to store its layer is
        // noticed.
        g_curLayer = -1;
        c.select(img);
        // Stops the test on failure, because px8 below reads the pixels as single bytes.
        ASSERT_EQ(img.GetBitCount(), 8);
        EXPECT_EQ(g_curLayer, c.layer);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(px8(img, x, y), px24(colour, x, y, c.byte));

        // Another depth changes nothing, the current layer included.
        CImage grey = noise(9, 9, 8, 4);
        const CImage before(grey);
        // A value outside 0..2, so that storing any of the three layers would be seen.
        g_curLayer = 5;
        c.select(grey);
        EXPECT_TRUE(samePixels(grey, before));
        EXPECT_EQ(g_curLayer, 5);
    }
}

TEST_F(FilterInterfaceTest, RotationMeasuresTheKeptInputNotItsArgument) {
    // Nothing kept but the 1 x 1 image of load time: the angle is 0.
    g_orgImg = CImage(1, 1, 24);
    CImage img = colourImage(40, 30);
    const CImage before(img);
    TraceCapture trace;
    // The return value is 0 here and also for the 2 degree card below, so it does not carry the
    // angle; the trace does.
    EXPECT_EQ(fnQuindle_img_Rotate(img), 0);
    EXPECT_TRUE(trace.contains(" - Ang= 0.000\n")) << trace.text();
    // Searching backwards from position 0 can match only at index 0, which makes this a test for a
    // prefix. The same idiom is used for the other traces.
    EXPECT_TRUE(trace.text().rfind("Time ", 0) == 0) << trace.text();
    CImage kept;
    fnQuindle_img_ResLay(kept);
    EXPECT_TRUE(samePixels(kept, img));

    // A card kept at 2 degrees turns an unrelated argument by that angle.
    CImage card = tiltedCard(2.0);
    fnQuindle_KeepImg(card);
    CImage target = colourImage(40, 30);
    CImage expected(target);
    // Turns by the measured tilt, not by the nominal 2.0: the comparison is pixel for pixel, and
    // the measure may differ slightly from the drawn angle.
    expected.Rotate(Find_Image_Tilt(card, 3));
    // Drops the text of the first rotation, so the check below sees the second call alone.
    trace.clear();
    EXPECT_EQ(fnQuindle_img_Rotate(target), 0);
    EXPECT_TRUE(samePixels(target, expected));
    // The pattern ends after the first decimal, so with three decimals printed any angle from
    // 2.000 to 2.099 matches.
    EXPECT_TRUE(trace.contains(" - Ang= 2.0")) << trace.text();
    // What is kept as the result is the turned argument, not the card whose tilt was measured.
    fnQuindle_img_ResLay(kept);
    EXPECT_TRUE(samePixels(kept, target));
}

TEST_F(FilterInterfaceTest, TimedFiltersTraceAndKeep) {
    struct Case {
        const char* name;
        // The lambdas give exports with different parameter lists one signature, for instance by
        // fixing the extra 3 of the running gradient.
        std::function<void(CImage&)> run;
        const char* trace;
        bool keeps; // the argument becomes the kept result
    };
    const Case cases[] = {
        {"Gaussian on 1 bit", [](CImage& i) { fnQuindle_DoGaussianSmooth(i); },
         "GaussianSmooth Time = ", false},
        {"gradient smooth on 24 bits", [](CImage& i) { fnQuindle_DoGradientSmooth(i); },
         "GaussianSmooth Time = ", false},
        {"edge marking on 1 bit", [](CImage& i) { fnQuindle_MarkEdges(i); }, "Edes Time = ", false},
        {"running gradient", [](CImage& i) { fnQuindle_RuningGrad_Img(i, 3); }, "Gradient Time = ", true},
        {"Laplacian on 1 bit", [](CImage& i) { fnQuindle_Laplacian_Img(i); }, "Laplasian Time = ", false},
        {"LoG on 1 bit", [](CImage& i) { fnQuindle_LaplacianOfGaussian_Img(i); }, "Laplasian Time = ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The input is chosen by the case's name: a name containing "24" gets the 24-bit picture,
        // any other a 1-bit image. Renaming a case can therefore change what it tests.
        CImage img =
            std::string(c.name).find("24") != std::string::npos ? colourImage(10, 10) : CImage(10, 10, 1);
        const CImage before(img);
        // A result of another size and depth than img, so the final comparison is true only if the
        // filter has stored its argument.
        g_resImg = CImage(2, 2, 8);
        TraceCapture trace;
        c.run(img);
        EXPECT_TRUE(samePixels(img, before)) << "a depth the filter does not handle is left unchanged";
        EXPECT_EQ(trace.text().rfind(c.trace, 0), 0u) << trace.text();
        CImage kept;
        fnQuindle_img_ResLay(kept);
        // Checks both directions: a filter listed with false fails if it does store its argument.
        EXPECT_EQ(samePixels(kept, img), c.keeps);
    }
}

TEST_F(FilterInterfaceTest, FiltersDoTheirOperatorsWork) {
    const CImage src = noise(24, 20, 8, 21);
    // The filters work in place, so the export and the direct call each need their own copy of the
    // same source.
    CImage viaExport(src), direct(src);
    fnQuindle_DoGaussianSmooth(viaExport);
    CGrad grad;
    grad.DoGaussianSmooth(direct);
    EXPECT_TRUE(samePixels(viaExport, direct));

    CImage colour = colourImage(20, 16), colourDirect(colour);
    fnQuindle_DoGaussianSmooth(colour);
    grad.DoGaussianSmooth(colourDirect);
    EXPECT_TRUE(samePixels(colour, colourDirect)) << "24 bits band by band";

    // Both images were smoothed above and are reset, so that the Laplacian is compared on the
    // unfiltered source.
    viaExport = src;
    direct = src;
    fnQuindle_Laplacian_Img(viaExport);
    // Laplacian3x3 takes source and destination as separate images, whereas the export has a
    // single one for both.
    const CImage copy(src);
    grad.Laplacian3x3(copy, direct);
    EXPECT_TRUE(samePixels(viaExport, direct));

    viaExport = src;
    direct = src;
    fnQuindle_MarkEdges(viaExport);
    // The export has no parameter for this number. Comparing with a direct call at 10 ties the
    // export to that value.
    grad.MarkEdges(direct, 10);
    EXPECT_TRUE(samePixels(viaExport, direct));
}

TEST_F(FilterInterfaceTest, GradientTypesKeepTheMagnitude) {
    CImage src = noise(20, 20, 8, 3), mag, dir;
    TraceCapture trace;
    fnQuindle_Grad_Img(src, mag, dir, 9);
    EXPECT_EQ(trace.text().rfind("Gradient Time = ", 0), 0u);
    CImage kept;
    fnQuindle_img_ResLay(kept);
    EXPECT_TRUE(samePixels(kept, mag));
    // Two blank images would also compare equal above; the width shows that mag has been filled.
    EXPECT_GT(mag.GetWidth(), 1);

    // Type 12 is no gradient: nothing changes, but the time is traced and mag kept.
    CImage src12 = noise(20, 20, 8, 4), mag12 = noise(3, 3, 8, 5), dir12;
    // mag12 starts as 3 x 3 noise instead of an empty image, so that any write to it shows, and so
    // that the kept result can be recognised as this very image.
    const CImage before(src12), magBefore(mag12);
    trace.clear();
    fnQuindle_Grad_Img(src12, mag12, dir12, 12);
    EXPECT_TRUE(samePixels(src12, before));
    EXPECT_TRUE(samePixels(mag12, magBefore));
    EXPECT_EQ(trace.text().rfind("Gradient Time = ", 0), 0u);
    fnQuindle_img_ResLay(kept);
    EXPECT_TRUE(samePixels(kept, magBefore));
}

TEST_F(FilterInterfaceTest, SusanModes) {
    // Mode 1 smooths in place and hands the result to out; modes 2 and 3 fill out; others only keep out.
    CImage img = gray(30, 20, [](int x, int y) { return (x < 15 ? 60 : 180) + (x * y) % 5; });
    CImage out, aux;
    int table[256] = {};
    TraceCapture trace;
    fnQuindle_SUSAN_Edges(img, out, aux, table, 1);
    EXPECT_EQ(trace.text().rfind("Susan Time = ", 0), 0u);
    // img is read after the call and already holds the smoothed pixels; the check is that out
    // received the same ones.
    EXPECT_TRUE(samePixels(out, img));
    CImage kept;
    fnQuindle_img_ResLay(kept);
    EXPECT_TRUE(samePixels(kept, out));

    CImage edges = verticalStep(30, 20, 15, 40, 200);
    // Mode 3 also rewrites its input, which is why the next checks read edges and not just out:
    // 255 away from the step, 0 on the edge.
    fnQuindle_SUSAN_Edges(edges, out, aux, table, 3);
    EXPECT_EQ(out.GetBitCount(), 8);
    EXPECT_EQ(px8(edges, 2, 10), 255);
    // The step lies between columns 14 and 15, so the mark may fall on either side of it.
    EXPECT_TRUE(px8(edges, 14, 10) == 0 || px8(edges, 15, 10) == 0);

    CImage flat = constant(30, 20, 77);
    fnQuindle_SUSAN_Edges(flat, out, aux, table, 2);
    // A uniform image has no edge, and out is 0 there. The polarity is the reverse of the image
    // rewritten by mode 3, where an edge is 0.
    EXPECT_EQ(px8(out, 10, 10), 0);

    CImage untouched = noise(10, 10, 8, 2);
    CImage out9 = noise(4, 4, 24, 3);
    const CImage before(untouched), outBefore(out9);
    fnQuindle_SUSAN_Edges(untouched, out9, aux, table, 9);
    EXPECT_TRUE(samePixels(untouched, before));
    EXPECT_TRUE(samePixels(out9, outBefore));
    fnQuindle_img_ResLay(kept);
    // The unknown mode still stores out as the kept result, here with the contents the caller
    // passed in.
    EXPECT_TRUE(samePixels(kept, outBefore));
}

TEST_F(FilterInterfaceTest, JpgSmoothReportsTheLibraryResult) {
    CImage img = noise(32, 32, 8, 8);
    EXPECT_EQ(fnQuindle_DoJpgSmooth(img), 1);
    CImage wrong(8, 8, 1);
    const CImage before(wrong);
    // A 1-bit image is refused with 0, and its pixels stay as they were.
    EXPECT_EQ(fnQuindle_DoJpgSmooth(wrong), 0);
    EXPECT_TRUE(samePixels(wrong, before));
}

TEST(DrawCurvesTest, PlotsTheProfilesBelowTheImage) {
    // The plot takes the last 256 rows, here 44 to 299, and a value v is drawn on row 299 - v. Row
    // 30, the one plotted, lies above it and is not painted over.
    CImage img(40, 300, 24);
    img.Set(9);
    for (int x = 0; x < 40; ++x) {
        px24(img, x, 30, 0) = 0;   // blue on the last row
        px24(img, x, 30, 1) = 128; // green on row 299 - 128
        px24(img, x, 30, 2) = 255; // red on row 44
    }
    // The last argument is the row to plot. Its values 0, 128 and 255 give three level curves on
    // rows 299, 171 and 44.
    EXPECT_TRUE(fnQuindle_DrawCurves(img, 0, 30));
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(px24(img, x, y, 1), y == 30 ? 128 : 9) << "above the plot nothing changes";
    // Column 0 is left out, since the curves are checked from the end of their first segment
    // onwards.
    for (int x = 1; x < 40; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(px24(img, x, 299, 0), 0xFF); // 0x2020FF: low byte in the blue byte
        EXPECT_EQ(px24(img, x, 299, 2), 0x20);
        EXPECT_EQ(px24(img, x, 171, 1), 0xFF);
        EXPECT_EQ(px24(img, x, 44, 2), 0xFF);
        if (x >= 2) { // the first segments climb from the last row at column 0 and 1
            // Row 100 lies between the red curve on row 44 and the green one on row 171, so it
            // shows the fill.
            EXPECT_EQ(px24(img, x, 100, 0), 255) << "the rest of the plot is white";
            EXPECT_EQ(px24(img, x, 100, 1), 255);
        }
    }
}

TEST(DrawCurvesTest, RowAtThePlotTopIsAccepted) {
    // Row height - 256 is the plot's top row: accepted, and plotted after the fill (all white).
    CImage img = noise(20, 300, 24, 6);
    // The fill has turned the noise of this row into 255 before it is read, so the curves run
    // along row 299 - 255 = 44.
    EXPECT_TRUE(fnQuindle_DrawCurves(img, 0, 44));
    EXPECT_EQ(px24(img, 5, 44, 2), 0xFF) << "the red curve of a white row runs along row 44";
}

TEST(DrawCurvesTest, RefusesRowsItCannotPlotAndOtherDepths) {
    struct Case {
        const char* name;
        CImage img;
        int row;
    };
    Case cases[] = {
        {"row inside the plot area", noise(20, 300, 24, 1), 100},
        {"first row below the plot's top", noise(20, 300, 24, 1), 45},
        {"negative row", noise(20, 300, 24, 2), -1},
        {"far negative row", noise(20, 300, 24, 3), -100000},
        {"image lower than 256 rows", noise(20, 200, 24, 4), 0},
        {"8-bit image", noise(20, 300, 8, 5), 10},
        {"1-bit image", CImage(20, 300, 1), 10},
        {"empty image", CImage(), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage before(c.img);
        // With 300 rows the last accepted row is 44, so 45 is the nearest one refused. With 200
        // rows there is no room for the 256 plot rows, and even row 0 is refused.
        EXPECT_FALSE(fnQuindle_DrawCurves(c.img, 0, c.row));
        EXPECT_TRUE(samePixels(c.img, before));
    }
}

TEST_F(FilterInterfaceTest, SusanModeFourRunsTheDirectionalCanny) {
    CImage img = verticalStep(40, 30, 20, 40, 200), out, aux;
    // Copied before the export runs, because mode 4 replaces the pixels of img.
    CImage direct(img), directMag, directEdges;
    int table[256] = {};
    uint32_t directTable[256] = {};
    fnQuindle_SUSAN_Edges(img, out, aux, table, 4);
    // The direct call fixes the settings mode 4 has to use, 0 and 10; the export takes neither
    // from its caller.
    g_Canny.DirectionalCanny8(direct, directMag, directEdges, 0, directTable, 10);
    EXPECT_TRUE(samePixels(out, directMag));
    EXPECT_TRUE(samePixels(aux, directEdges));
    EXPECT_TRUE(samePixels(img, aux)) << "the image becomes the edge image";
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(static_cast<uint32_t>(table[i]), directTable[i]);
    // A null table is allowed.
    CImage again = verticalStep(40, 30, 20, 40, 200);
    // out and aux still hold the results of the first call, so this also runs the mode with output
    // images already in use.
    fnQuindle_SUSAN_Edges(again, out, aux, nullptr, 4);
    EXPECT_TRUE(samePixels(again, directEdges));
}

TEST_F(FilterInterfaceTest, NonMaximumSuppressionByDepth) {
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "quindle_nms_test";
    // A folder left by an interrupted run could still hold the bitmaps and would fail the check
    // that the 8-bit path writes none.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "results");
    // Has to come before the calls to fnQuindle_DoNMS, whose bitmaps are looked for under this
    // folder.
    SetPathBase(base.wstring().c_str());

    // 8 bits: the 8-sector suppression.
    CImage mag = gray(30, 20, [](int x, int) { return x == 15 ? 200 : x == 14 || x == 16 ? 100 : 10; });
    CImage dir = constant(30, 20, 4), out, direct;
    fnQuindle_DoNMS(mag, dir, out, 20);
    g_Canny.NonMaxSuppress8(mag, dir, direct, 20);
    EXPECT_TRUE(samePixels(out, direct));
    // Must be checked before the 16-bit call below, which creates a file of this name.
    EXPECT_FALSE(std::filesystem::exists(base / "results" / "VornOcr_nmsImg.bmp"));

    // 16 bits: ring suppression and thinning, both stages written out.
    CImage mag16(30, 20, 16), dir16 = constant(30, 20, 4), out16, direct16;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            setPx16(mag16, x, y, static_cast<uint16_t>(x == 15 ? 900 : x == 14 || x == 16 ? 400 : 20));
    fnQuindle_DoNMS(mag16, dir16, out16, 20);
    g_Canny.NonMaxSuppressRings(mag16, dir16, direct16, 20);
    // ThinEdges works in place on the suppressed image, so the order matters: out16 has to match
    // the thinned stage, not the first one.
    g_Canny.ThinEdges(direct16);
    EXPECT_TRUE(samePixels(out16, direct16));
    EXPECT_TRUE(std::filesystem::exists(base / "results" / "VornOcr_nmsImg.bmp"));
    EXPECT_TRUE(std::filesystem::exists(base / "results" / "VornOcr_nmsImg_filt.bmp"));

    // Other depths: nothing.
    CImage mag24 = noise(10, 10, 24, 1), out24 = noise(3, 3, 8, 2);
    const CImage before(out24);
    fnQuindle_DoNMS(mag24, dir, out24, 20);
    EXPECT_TRUE(samePixels(out24, before));

    // The path base outlives this test. It is changed before the folder is deleted, so that later
    // output is not aimed at a removed folder.
    SetPathBase(nullptr);
    std::filesystem::remove_all(base);
}

TEST_F(FilterInterfaceTest, SmoothContoursShortensPathsAndDraws) {
    // mainContours is shared by the whole program, so buffer 2 is emptied before use and again at
    // the end.
    mainContours.Heap_Clear(2);
    // A staircase (right, down, right, down ...) becomes diagonal steps; a closed Canny chain is drawn
    // in 255, a line spot in 254.
    const int stairs = spot_fixtures::addRawSpot(mainContours, 2, 1, 1, spot_fixtures::codes("RDRDRDRD"));
    mainContours.pSpots[2][stairs].Kind = 13;
    const int line = spot_fixtures::addRawSpot(mainContours, 2, 1, 8, spot_fixtures::codes("RRRRRRRR"));
    mainContours.pSpots[2][line].Flags = SF_HLINE;
    CImage img = constant(12, 10, 0);
    fnQuindle_SmoothContours(2, img);
    // The eight codes merge in pairs: each right and down become one diagonal step, leaving four
    // from (1, 1) to (5, 5).
    EXPECT_EQ(mainContours.pSpots[2][stairs].PathLen, 4u);
    EXPECT_EQ(px8(img, 1, 1), 255);
    EXPECT_EQ(px8(img, 3, 3), 255);
    EXPECT_EQ(px8(img, 5, 5), 255);
    EXPECT_EQ(px8(img, 2, 1), 0) << "the corner pixels of the old staircase are gone";
    EXPECT_EQ(px8(img, 1, 8), 254);
    // Eight steps right from column 1 end at column 9; a straight line has no corners to merge and
    // keeps its length.
    EXPECT_EQ(px8(img, 9, 8), 254);
    const RGBQUAD q = img.GetPaletteColor(255);
    EXPECT_EQ(q.rgbRed, 0xE0);
    EXPECT_EQ(q.rgbGreen, 0x20);
    EXPECT_EQ(q.rgbBlue, 0x10);

    // A buffer outside 0..3 does nothing.
    CImage untouched = constant(6, 6, 9);
    const CImage before(untouched);
    fnQuindle_SmoothContours(4, untouched);
    fnQuindle_SmoothContours(-1, untouched);
    EXPECT_TRUE(samePixels(untouched, before));
    mainContours.Heap_Clear(2);
}

TEST_F(FilterInterfaceTest, CollectDynamicAoiDataMergesTheAreaOfABandMask) {
    // Red set in the left half, green in the top half, blue nowhere.
    CImage mask(8, 6, 24);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            px24(mask, x, y, 2) = x < 4 ? 255 : 0;
            px24(mask, x, y, 1) = y < 3 ? 255 : 0;
        }
    // The flags follow the byte order of a pixel: blue, green, red.
    bool redGreen[3] = {false, true, true};
    CImage out;
    // The right and bottom of the rectangle are inclusive: rows 1 to 4 give height 4, and columns
    // 2 to 9 are cut to 2 to 7, giving width 6.
    fnQuindle_Collect_Dynamic_AOI_Data(mask, out, RECT{2, 1, 9, 4}, redGreen, false);
    ASSERT_EQ(out.GetWidth(), 6); // clipped at the mask's right edge
    ASSERT_EQ(out.GetHeight(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // Output (x, y) is mask pixel (x + 2, y + 1). Output (1, 1) reads (3, 2), where both
            // bands are set, and gives 255; output (2, 0) reads (4, 1), where only green is set,
            // and gives 0 here but 255 in the second call.
            const bool both = 2 + x < 4 && 1 + y < 3;
            // Output column 5 comes from column 7, the last of the mask, and is expected as 255 in
            // both modes whatever the bands hold there.
            EXPECT_EQ(px8(out, x, y), x == 5 || both ? 255 : 0) << x << "," << y;
        }
    fnQuindle_Collect_Dynamic_AOI_Data(mask, out, RECT{2, 1, 9, 4}, redGreen, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool either = 2 + x < 4 || 1 + y < 3;
            EXPECT_EQ(px8(out, x, y), x == 5 || either ? 255 : 0) << x << "," << y;
        }
    // A grey mask or no band set leaves out as it was.
    CImage grey = constant(8, 6, 255);
    // out still holds the merged result of the last call, so a refused call that cleared or
    // resized it would be noticed.
    const CImage before(out);
    fnQuindle_Collect_Dynamic_AOI_Data(grey, out, RECT{0, 0, 3, 3}, redGreen, false);
    fnQuindle_Collect_Dynamic_AOI_Data(mask, out, RECT{0, 0, 3, 3}, nullptr, false);
    EXPECT_TRUE(samePixels(out, before));
}
