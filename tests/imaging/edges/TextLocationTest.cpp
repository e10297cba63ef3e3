// The text-location trials of the filter interface on drawn pages: band thresholds, the gradient
// binarisations, the character-location pipelines and the current layer as their contour buffer.
#include "QuindleFilters.h"

#include "CContours.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "imaging/edges/KeptImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

struct Box {
    int left, top, right, bottom; // inclusive
};

// Rows of glyph boxes 12 x 18, 20 pixels apart, 40 rows apart, from (40, 40).
std::vector<Box> glyphRows(int rows, int perRow) {
    std::vector<Box> boxes;
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < perRow; ++i) {
            const int x = 40 + 20 * i, y = 40 + 40 * r;
            boxes.push_back({x, y, x + 11, y + 17});
        }
    return boxes;
}

bool inside(const std::vector<Box>& boxes, int x, int y) {
    for (const Box& b : boxes)
        if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom)
            return true;
    return false;
}

// An 8-bit page: ink on paper.
CImage greyPage(int w, int h, const std::vector<Box>& glyphs, int paper, int ink) {
    return gray(w, h, [&](int x, int y) { return inside(glyphs, x, y) ? ink : paper; });
}

// A 24-bit page with glyphs of one colour (blue, green, red bytes) on a paper colour.
CImage colourPage(int w, int h, const std::vector<Box>& glyphs, const int paper[3], const int ink[3]) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int* c = inside(glyphs, x, y) ? ink : paper;
            for (int k = 0; k < 3; ++k)
                px24(img, x, y, k) = static_cast<BYTE>(c[k]);
        }
    return img;
}

// A white card on black, turned clockwise by angleDeg (the tilt measure reads its edges).
CImage tiltedCard(double angleDeg) {
    CImage img(1000, 640, 24);
    const double a = angleDeg * 3.14159265358979 / 180.0, c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 1000; ++x) {
            const bool in = std::fabs(-(x - 500) * s + (y - 320) * c) <= 290;
            for (int k = 0; k < 3; ++k)
                px24(img, x, y, k) = in ? 235 : 20;
        }
    return img;
}

// Valid character chains of one buffer.
int validChains(int buf) {
    int n = 0;
    if (!mainContours.pChains[buf])
        return 0;
    for (int i = std::max(mainContours.firstChain[buf], 0); i < mainContours.nChains[buf]; ++i)
        if (mainContours.pChains[buf][i].Sel == 1 && mainContours.pChains[buf][i].Stat == 1)
            ++n;
    return n;
}

// Selects layer 0, 1 or 2 through the exported layer switches (which need a 24-bit image).
void selectLayer(int layer) {
    CImage dummy(4, 4, 24);
    if (layer == 0)
        fnQuindle_img_REDLay(dummy);
    else if (layer == 1)
        fnQuindle_img_GREENLay(dummy);
    else
        fnQuindle_img_BLUELay(dummy);
}

void clearBuffers() {
    mainContours.ReInitializMem(4000, 1024);
    for (int b = 0; b < CContours::kBuffers; ++b) {
        mainContours.Heap_Clear(b);
        mainContours.nChains[b] = 0;
        mainContours.firstChain[b] = 0;
    }
}

// The kept images and the layer are restored after each test; the kept input is a 1 x 1 image, whose
// tilt is 0, unless a test keeps another.
class TextLocationTest : public testing::Test {
protected:
    void SetUp() override {
        m_org = g_orgImg;
        m_res = g_resImg;
        m_layer = g_curLayer;
        g_orgImg = CImage(1, 1, 24);
        clearBuffers();
    }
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

// ---- Band thresholds ------------------------------------------------------------------------------

TEST_F(TextLocationTest, BandThresholdFollowsPixelByteOrder) {
    const auto glyphs = glyphRows(2, 6);
    const int paper[3] = {225, 225, 225}, ink[3] = {30, 30, 30};
    struct Case {
        const char* name;
        bool bands[3];
    };
    const Case cases[] = {{"blue only", {true, false, false}},
                          {"green only", {false, true, false}},
                          {"red only", {false, false, true}},
                          {"all", {true, true, true}},
                          {"none", {false, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = colourPage(200, 140, glyphs, paper, ink);
        int levels[3] = {40, 40, 40};
        bool bands[3] = {c.bands[0], c.bands[1], c.bands[2]};
        fnQuindle_img_OCR(img, levels, bands, 100);
        ASSERT_EQ(img.GetBitCount(), 24);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(px24(img, 45, 45, k), c.bands[k] ? 0 : 250) << "glyph";
            EXPECT_EQ(px24(img, 10, 10, k), 250) << "paper";
            EXPECT_EQ(px24(img, 150, 130, k), 250) << "paper";
        }
    }
}

TEST_F(TextLocationTest, BandThresholdTakesEachBandsOwnLevel) {
    // Ink 80 below the paper in every band; a level of 100 keeps it background, 30 makes it ink.
    const auto glyphs = glyphRows(1, 6);
    const int paper[3] = {220, 220, 220}, ink[3] = {140, 140, 140};
    CImage img = colourPage(200, 100, glyphs, paper, ink);
    int levels[3] = {100, 30, 30}; // blue, green, red
    bool bands[3] = {true, true, true};
    fnQuindle_img_OCR(img, levels, bands, 100);
    EXPECT_EQ(px24(img, 45, 45, 0), 250);
    EXPECT_EQ(px24(img, 45, 45, 1), 0);
    EXPECT_EQ(px24(img, 45, 45, 2), 0);
}

TEST_F(TextLocationTest, GreyBandThresholdMarksDarkGlyphsOnly) {
    const auto glyphs = glyphRows(2, 6);
    struct Case {
        const char* name;
        int paper, ink;
        int glyphValue, paperValue; // what glyph and paper pixels become
    };
    // Light ink on dark paper reads inverted: the glyphs are the envelope, and the dark paper below it
    // (and below the envelope's floor of 100) is ink.
    const Case cases[] = {{"dark on light", 225, 30, 0, 250}, {"light on dark", 40, 230, 250, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = greyPage(200, 140, glyphs, c.paper, c.ink);
        int levels[3] = {40, 0, 0};
        fnQuindle_img_OCR(img, levels, nullptr, 100);
        EXPECT_EQ(px8(img, 45, 45), c.glyphValue);
        EXPECT_EQ(px8(img, 10, 10), c.paperValue);
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x)
                ASSERT_TRUE(px8(img, x, y) == 0 || px8(img, x, y) == 250) << x << "," << y;
    }
}

TEST_F(TextLocationTest, BandThresholdWithoutArraysChangesNothing) {
    const auto glyphs = glyphRows(1, 4);
    const int paper[3] = {220, 220, 220}, ink[3] = {30, 30, 30};
    CImage colour = colourPage(120, 80, glyphs, paper, ink);
    const CImage colourBefore(colour);
    int levels[3] = {40, 40, 40};
    fnQuindle_img_OCR(colour, levels, nullptr, 100);
    EXPECT_TRUE(samePixels(colour, colourBefore));
    bool bands[3] = {true, true, true};
    fnQuindle_img_OCR(colour, nullptr, bands, 100);
    EXPECT_TRUE(samePixels(colour, colourBefore));
}

// ---- Wrong depths and empty images ------------------------------------------------------------------

TEST_F(TextLocationTest, WrongDepthsAndEmptyImagesAreLeftAlone) {
    struct Pipeline {
        const char* name;
        std::function<void(CImage&)> run;
        bool handles24; // 24-bit images are worked on
    };
    int levels[3] = {40, 40, 40};
    bool bands[3] = {true, true, true};
    int counts[190] = {};
    const Pipeline pipelines[] = {
        {"img_OCR", [&](CImage& i) { fnQuindle_img_OCR(i, levels, bands, 100); }, true},
        {"img_OCR_ViaGrad", [](CImage& i) { fnQuindle_img_OCR_ViaGrad(i); }, false},
        {"img_OCR_ViaGrad_New", [](CImage& i) { fnQuindle_img_OCR_ViaGrad_New(i); }, false},
        {"LocateChars", [](CImage& i) { fnQuindle_LocateChars(i); }, true},
        {"LocateCharsViaGrad",
         [](CImage& i) {
             CImage g, e;
             fnQuindle_LocateCharsViaGrad(i, g, e, nullptr);
         },
         false},
        {"LocateCharsViaGradOptimized",
         [&](CImage& i) {
             CImage g, e;
             fnQuindle_LocateCharsViaGradOptimized(i, g, e, counts, true, false);
         },
         false},
        {"LocateStrudels", [](CImage& i) { fnQuindle_LocateStrudels(i, true); }, false},
    };
    struct Input {
        const char* name;
        CImage img;
        bool is24;
    };
    const Input inputs[] = {{"empty", CImage(), false},
                            {"1-bit", noise(40, 30, 1, 1), false},
                            {"16-bit", noise(40, 30, 16, 2), false},
                            {"32-bit", noise(40, 30, 32, 3), false},
                            {"24-bit", noise(40, 30, 24, 4), true}};
    for (const Pipeline& p : pipelines)
        for (const Input& in : inputs) {
            if (in.is24 && p.handles24)
                continue;
            SCOPED_TRACE(std::string(p.name) + " " + in.name);
            CImage img(in.img);
            p.run(img);
            EXPECT_TRUE(samePixels(img, in.img));
        }
}

TEST_F(TextLocationTest, TinyGreyImagesDoNotBreakThePipelines) {
    int levels[3] = {40, 40, 40};
    int counts[190] = {};
    for (int side : {1, 2, 3, 5, 9}) {
        SCOPED_TRACE(side);
        const CImage source = noise(side, side, 8, static_cast<unsigned>(side));
        CImage g, e;
        CImage a(source), b(source), c(source), d(source), f(source), h(source), k(source);
        fnQuindle_img_OCR(a, levels, nullptr, 100);
        fnQuindle_img_OCR_ViaGrad(b);
        fnQuindle_img_OCR_ViaGrad_New(c);
        fnQuindle_LocateChars(d);
        fnQuindle_LocateCharsViaGrad(f, g, e, nullptr);
        fnQuindle_LocateCharsViaGradOptimized(h, g, e, counts, true, false);
        fnQuindle_LocateStrudels(k, true);
        CImage colour = noise(side, side, 24, 7);
        fnQuindle_LocateChars(colour);
        EXPECT_EQ(d.GetWidth(), side);
    }
}

// ---- Gradient binarisations -------------------------------------------------------------------------

TEST_F(TextLocationTest, GradientBinarisationMakesGlyphsInkAndKeepsTheResult) {
    const auto glyphs = glyphRows(3, 8);
    for (int layer = 0; layer < 3; ++layer) {
        SCOPED_TRACE(layer);
        selectLayer(layer);
        clearBuffers();
        CImage img = greyPage(240, 180, glyphs, 215, 35);
        TraceCapture trace;
        fnQuindle_img_OCR_ViaGrad(img);
        EXPECT_TRUE(trace.contains("Total Time"));
        EXPECT_EQ(px8(img, 46, 48), 0) << "glyph middle";
        EXPECT_EQ(px8(img, 20, 150), 255) << "paper";
        EXPECT_TRUE(samePixels(g_resImg, img));
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(mainContours.nSpots[b] > 0, b == layer) << "buffer " << b;
    }
}

TEST_F(TextLocationTest, GradientBinarisationOfAColourImageIsOnlyTracedAndKept) {
    const int paper[3] = {220, 200, 180}, ink[3] = {20, 40, 60};
    CImage img = colourPage(120, 80, glyphRows(1, 3), paper, ink);
    const CImage before(img);
    TraceCapture trace;
    fnQuindle_img_OCR_ViaGrad(img);
    EXPECT_TRUE(samePixels(img, before));
    EXPECT_TRUE(samePixels(g_resImg, before));
    EXPECT_TRUE(trace.contains("Total Time"));
}

TEST_F(TextLocationTest, GradientBinarisationWithoutContoursComparesWithAZeroLevel) {
    // A flat image has no edges, so no level is painted (with or without a grey hill): pixels below 15
    // become ink, all others background. (The edge run stretches the image first, which moves the low
    // flat values other than 0.)
    for (int value : {0, 100, 255}) {
        SCOPED_TRACE(value);
        CImage img = constant(60, 40, value);
        fnQuindle_img_OCR_ViaGrad(img);
        const int expected = value < 15 ? 0 : 255;
        EXPECT_EQ(countValue(img, expected), 60 * 40);
    }
}

TEST_F(TextLocationTest, ClosedContourMapGoesToBufferZeroAndIsKept) {
    const auto glyphs = glyphRows(2, 6);
    selectLayer(2);
    CImage img = greyPage(200, 140, glyphs, 215, 35);
    TraceCapture trace;
    fnQuindle_img_OCR_ViaGrad_New(img);
    EXPECT_TRUE(trace.contains("Canny Time = "));
    EXPECT_TRUE(trace.contains("Timg  Time = "));
    EXPECT_TRUE(trace.contains("Total Time"));
    EXPECT_GT(mainContours.nSpots[0], 0);
    EXPECT_EQ(mainContours.nSpots[2], 0);
    ASSERT_EQ(g_resImg.GetBitCount(), 8);
    ASSERT_EQ(g_resImg.GetWidth(), 200);
    ASSERT_EQ(g_resImg.GetHeight(), 140);
    // The map carries grey values near the contours and nothing far from them.
    EXPECT_GT(px8(g_resImg, 40, 40), 0);
    EXPECT_EQ(px8(g_resImg, 190, 130), 0);
}

// ---- Character location -----------------------------------------------------------------------------

// Each location pipeline on an 8-bit page fills and draws the buffer of the current layer and no other.
TEST_F(TextLocationTest, LocationPipelinesUseTheCurrentLayer) {
    struct Pipeline {
        const char* name;
        std::function<void(CImage&)> run;
    };
    int counts[190] = {};
    const Pipeline pipelines[] = {
        {"LocateChars", [](CImage& i) { fnQuindle_LocateChars(i); }},
        {"LocateCharsViaGrad",
         [](CImage& i) {
             CImage g, e;
             fnQuindle_LocateCharsViaGrad(i, g, e, nullptr);
         }},
        {"LocateCharsViaGradOptimized",
         [&](CImage& i) {
             CImage g, e;
             fnQuindle_LocateCharsViaGradOptimized(i, g, e, counts, true, false);
         }},
        {"LocateStrudels", [](CImage& i) { fnQuindle_LocateStrudels(i, true); }},
    };
    // 300 rows, so that the optimised pipeline groups its chains.
    const auto glyphs = glyphRows(3, 10);
    for (const Pipeline& p : pipelines)
        for (int layer = 0; layer < 3; ++layer) {
            SCOPED_TRACE(std::string(p.name) + " layer " + std::to_string(layer));
            selectLayer(layer);
            clearBuffers();
            CImage img = greyPage(320, 300, glyphs, 215, 35);
            p.run(img);
            EXPECT_EQ(validChains(layer), 3);
            for (int b = 0; b < 3; ++b) {
                if (b != layer) {
                    EXPECT_EQ(mainContours.nSpots[b], 0) << "buffer " << b;
                }
            }
        }
}

TEST_F(TextLocationTest, EdgePipelinesFindLinesOfBothPolarities) {
    const auto glyphs = glyphRows(3, 10);
    struct Case {
        const char* name;
        int paper, ink;
    };
    const Case cases[] = {{"dark on light", 215, 35}, {"light on dark", 35, 215}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectLayer(1);
        clearBuffers();
        CImage img = greyPage(320, 300, glyphs, c.paper, c.ink), g, e;
        int counts[190] = {};
        fnQuindle_LocateCharsViaGradOptimized(img, g, e, counts, false, false);
        EXPECT_EQ(validChains(1), 3);
        EXPECT_TRUE(samePixels(g_resImg, g));
    }
}

TEST_F(TextLocationTest, LocateCharsKeepsTheMaskAndDrawsChainsOnTheImage) {
    const auto glyphs = glyphRows(3, 10);
    selectLayer(0);
    CImage img = greyPage(320, 180, glyphs, 215, 35);
    TraceCapture trace;
    fnQuindle_LocateChars(img);
    for (const char* text : {"Rotation Time  = ", "DynamicEnvTime = ", "ThreshTime     = ",
                             "SegTime        = ", "Select Time    = ", "Total Time "})
        EXPECT_TRUE(trace.contains(text)) << text;
    EXPECT_EQ(validChains(0), 3);
    // The kept copy is the plain mask; the image has the chain boxes drawn over it.
    EXPECT_EQ(countValue(g_resImg, 0) + countValue(g_resImg, 250),
              g_resImg.GetWidth() * g_resImg.GetHeight());
    EXPECT_EQ(px8(g_resImg, 45, 45), 0);
    EXPECT_GT(countValue(img, 253), 0);
    EXPECT_EQ(countValue(g_resImg, 253), 0);
}

TEST_F(TextLocationTest, LocateCharsOfAColourPageMasksEveryBandAndKeepsNothing) {
    const auto glyphs = glyphRows(2, 6);
    const int paper[3] = {230, 210, 200}, ink[3] = {40, 60, 30};
    CImage img = colourPage(200, 140, glyphs, paper, ink);
    const CImage kept(g_resImg);
    TraceCapture trace;
    fnQuindle_LocateChars(img);
    EXPECT_TRUE(trace.contains("Total Time"));
    EXPECT_TRUE(samePixels(g_resImg, kept));
    ASSERT_EQ(img.GetBitCount(), 24);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(px24(img, 45, 45, k), 0);
        EXPECT_EQ(px24(img, 150, 120, k), 250);
    }
}

TEST_F(TextLocationTest, LowImagesGetNoChainGrouping) {
    // 200 rows: the optimised pipeline runs the edge detector and the tag search but groups no chains.
    const auto glyphs = glyphRows(3, 10);
    selectLayer(0);
    CImage img = greyPage(320, 200, glyphs, 215, 35), g, e;
    int counts[190] = {};
    fnQuindle_LocateCharsViaGradOptimized(img, g, e, counts, false, false);
    EXPECT_GT(mainContours.nSpots[0], 0);
    EXPECT_EQ(validChains(0), 0);
    // Above 250 rows the contrast histogram of the chains' glyphs (at least 50 of them) is filled.
    CImage tall = greyPage(340, 300, glyphRows(4, 14), 215, 35);
    fnQuindle_LocateCharsViaGradOptimized(tall, g, e, counts, false, false);
    int sum = 0;
    for (int v : counts)
        sum += v;
    EXPECT_GT(sum, 0);
}

TEST_F(TextLocationTest, OptimisedLocationTurnsOnlyTallImagesWithAVisibleTilt) {
    // A 2-degree card kept as input moves the rows of an image w wide by w x tan(2) / 2 across half its
    // width: more than 1.5 pixels from w = 86 on.
    g_orgImg = tiltedCard(2.0);
    const float tilt = Find_Image_Tilt(g_orgImg, 3);
    ASSERT_NEAR(tilt, 2.0f, 0.3f);
    struct Case {
        const char* name;
        int w, h;
        bool turned;
    };
    const Case cases[] = {{"tall and wide", 200, 600, true},
                          {"tall and narrow", 70, 600, false},
                          {"500 rows", 200, 500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 24-bit, so that only the turn can change it.
        CImage img = noise(c.w, c.h, 24, 11), g, e;
        const CImage before(img);
        fnQuindle_LocateCharsViaGradOptimized(img, g, e, nullptr, false, false);
        EXPECT_EQ(!samePixels(img, before), c.turned);
    }
}

TEST_F(TextLocationTest, GradientLocationTurnsEveryDepth) {
    g_orgImg = tiltedCard(2.0);
    CImage img = noise(80, 60, 24, 12), g, e;
    const CImage before(img);
    fnQuindle_LocateCharsViaGrad(img, g, e, nullptr);
    EXPECT_FALSE(samePixels(img, before));
}

TEST_F(TextLocationTest, StrudelsDrawOverTheImageAsItCame) {
    const auto glyphs = glyphRows(3, 10);
    struct Case {
        const char* name;
        bool draw;
    };
    for (const Case c : {Case{"draw", true}, Case{"no draw", false}}) {
        SCOPED_TRACE(c.name);
        selectLayer(1);
        clearBuffers();
        const CImage source = greyPage(320, 180, glyphs, 200, 60);
        CImage img(source);
        TraceCapture trace;
        fnQuindle_LocateStrudels(img, c.draw);
        EXPECT_TRUE(trace.contains("Small Symbols Search Time = "));
        EXPECT_TRUE(samePixels(g_resImg, img));
        EXPECT_EQ(validChains(1), 3);
        if (c.draw) {
            // Chain drawings in 251 to 254; every other pixel keeps its value.
            EXPECT_GT(countValue(img, 251), 0);
            for (int y = 0; y < 180; ++y)
                for (int x = 0; x < 320; ++x) {
                    if (px8(img, x, y) < 251 || px8(img, x, y) > 254) {
                        ASSERT_EQ(px8(img, x, y), px8(source, x, y)) << x << "," << y;
                    }
                }
            const RGBQUAD entry = img.GetPaletteColor(251);
            EXPECT_EQ(entry.rgbRed, 0xF0);
            EXPECT_EQ(entry.rgbGreen, 0x20);
            EXPECT_EQ(entry.rgbBlue, 0xF0);
        } else {
            // The edge run stretched the image in place.
            EXPECT_FALSE(samePixels(img, source));
        }
    }
}

TEST_F(TextLocationTest, StrudelsOfOtherDepthsOnlyKeepTheImage) {
    CImage img = noise(30, 20, 24, 5);
    const CImage before(img);
    fnQuindle_LocateStrudels(img, true);
    EXPECT_TRUE(samePixels(img, before));
    EXPECT_TRUE(samePixels(g_resImg, before));
}
