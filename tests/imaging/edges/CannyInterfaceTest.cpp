// The exported Canny interface: the recipe table (spot limits, big images, caps, table lines), the
// histogram, the trace, the overlay, the kept gradient and the parameter block.
#include "QuindleFilters.h"

#include "CContours.h"
#include "QuindleImaging.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/ContourOverlay.h"
#include "imaging/edges/KeptImages.h"
#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace fixtures;

namespace {

// Vertical stripes of 10 pixels: strong straight edges, an automatic threshold far above 32.
CImage stripes(int w, int h) {
    // The level depends on x alone: columns 0 to 9 are 240 and columns 10 to 19 are 10, so the
    // picture has only vertical edges, one every 10 columns, each a step of 230 levels.
    return gray(w, h, [](int x, int) { return x % 20 < 10 ? 240 : 10; });
}

// Squares of 10 pixels on a grey ground: closed contours.
CImage squares(int w, int h) {
    // Squares start at multiples of 30, so the first row and column of them touch the image
    // border. In a 120 x 90 image that leaves 6 of the 12 squares with ground on all four sides.
    return gray(w, h, [](int x, int y) { return (x % 30 < 10 && y % 30 < 10) ? 30 : 200; });
}

// Keeps the detector's settings, the store's size and the kept result as they were before each test.
class CannyInterfaceTest : public testing::Test {
protected:
    // The exported functions work on the global detector and store, so whatever a recipe sets
    // there would carry over into the next test.
    void SetUp() override {
        m_maxSpots = g_Canny.m_nMaxSpots;
        m_bigImage = g_Canny.m_bBigImage;
        m_tableLines = g_Canny.m_bTableLines;
        m_lineParam = g_Canny.m_nTableLineParam;
        m_minLine = g_Canny.m_nMinLineLength;
        m_angle = g_Canny.m_nLineAngle;
        // The store keeps the highest valid index, while ReInitializMem takes a number of entries,
        // hence the + 1 here and in the size checks below.
        m_spotCap = mainContours.maxSpotIdx[0] + 1;
        m_chainCap = mainContours.maxChainIdx[0] + 1;
        m_res = g_resImg;
    }
    // The edge threshold is not among the restored values, so a test that relies on the last
    // threshold has to run a mode that sets one first.
    void TearDown() override {
        g_Canny.m_nMaxSpots = m_maxSpots;
        g_Canny.m_bBigImage = m_bigImage;
        g_Canny.m_bTableLines = m_tableLines;
        g_Canny.m_nTableLineParam = m_lineParam;
        g_Canny.m_nMinLineLength = m_minLine;
        g_Canny.m_nLineAngle = m_angle;
        mainContours.ReInitializMem(m_spotCap, m_chainCap);
        g_resImg = m_res;
    }

    // Reads the kept image through the exported call rather than from g_resImg, so the checks
    // cover the path a caller uses.
    static bool keptIs(const CImage& img) {
        CImage kept;
        fnQuindle_img_ResLay(kept);
        return samePixels(kept, img);
    }

private:
    int m_maxSpots = 0, m_lineParam = 0, m_minLine = 0, m_angle = 0, m_spotCap = 0, m_chainCap = 0;
    bool m_bigImage = false, m_tableLines = false;
    CImage m_res;
};

} // namespace

TEST_F(CannyInterfaceTest, BigImageRecipeNeedsBothSizes) {
    struct Case {
        const char* name;
        int w, h;
        int spots;
        bool big;
    };
    // The last two cases each shrink one side only. The big case comes first, so the second one
    // also shows the flag and the store going back, from 5000 spots and 2048 chains to 4000 and
    // 1024.
    const Case cases[] = {
        {"2300 x 3100", 2300, 3100, 5000, true},
        {"2300 x 3000", 2300, 3000, 4000, false},
        {"2200 x 3100", 2200, 3100, 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src(c.w, c.h, 8), gradient(3, 3, 8), edges;
        const CImage gradientBefore(gradient);
        // A tiny 24-bit image stands in as the kept result. A gradient stored over it would differ
        // from it, so an unchanged image proves that nothing was kept.
        g_resImg = CImage(2, 2, 24);
        const CImage resBefore(g_resImg);
        fnQuindle_CannyEdges(src, gradient, edges, 7, nullptr);
        EXPECT_EQ(g_Canny.m_nMaxSpots, c.spots);
        EXPECT_EQ(g_Canny.m_bBigImage, c.big);
        EXPECT_EQ(mainContours.maxSpotIdx[0] + 1, c.spots);
        EXPECT_EQ(mainContours.maxChainIdx[0] + 1, c.big ? 2048 : 1024);
        EXPECT_TRUE(keptIs(resBefore)) << "recipe 7 does not keep the gradient";
    }
    // The next call clears the big-image flag and sizes the store back.
    CImage src = stripes(120, 60), gradient, edges;
    fnQuindle_CannyEdges(src, gradient, edges, 4, nullptr);
    EXPECT_FALSE(g_Canny.m_bBigImage);
    EXPECT_EQ(mainContours.maxSpotIdx[0] + 1, 4000);
}

TEST_F(CannyInterfaceTest, SmallImagesCapTheEdgeThreshold) {
    for (int mode : {11, 12}) {
        SCOPED_TRACE(mode);
        // The two heights sit on either side of the limit: 99 rows are capped and 100 rows are
        // not. The strong stripes matter, because a weak picture could stay at or below 32 without
        // the cap.
        CImage low = stripes(200, 99), tall = stripes(200, 100), gradient, edges;
        EXPECT_EQ(fnQuindle_CannyEdges(low, gradient, edges, mode, nullptr), 32);
        EXPECT_GT(fnQuindle_CannyEdges(tall, gradient, edges, mode, nullptr), 100);
    }
}

TEST_F(CannyInterfaceTest, RecipeSettingsStayInForce) {
    struct Case {
        int mode;
        bool tableLines;
        int lineParam; // -1: unchanged
        int spots;
    };
    const Case cases[] = {
        {6, true, 25, 4000},   {12, true, 25, 4000}, {13, false, -1, 1500},
        {14, false, -1, 1500}, {8, false, -1, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The planted 77 and 5 differ from the 25, 25 and 20 that recipes write, so a value that
        // was set can be told from one that was left alone.
        g_Canny.m_bTableLines = false;
        g_Canny.m_nTableLineParam = 77;
        g_Canny.m_nMinLineLength = 5;
        g_Canny.m_nLineAngle = 5;
        // Without an entry in the list beforehand, the check that modes 13 and 14 empty it would
        // pass on a list that had been empty all along.
        GetDelimiters(0).Add(CAND_SPOT_INFO{});
        CImage src = squares(120, 90), gradient, edges;
        fnQuindle_CannyEdges(src, gradient, edges, c.mode, nullptr);
        EXPECT_EQ(g_Canny.m_bTableLines, c.tableLines);
        EXPECT_EQ(g_Canny.m_nTableLineParam, c.lineParam < 0 ? 77 : c.lineParam);
        EXPECT_EQ(g_Canny.m_nMaxSpots, c.spots);
        EXPECT_EQ(mainContours.maxSpotIdx[0] + 1, c.spots);
        if (c.mode == 6 || c.mode == 12 || c.mode == 14) {
            EXPECT_EQ(g_Canny.m_nMinLineLength, 25);
            EXPECT_EQ(g_Canny.m_nLineAngle, 20);
        }
        if (c.mode == 13 || c.mode == 14) {
            EXPECT_EQ(GetDelimiters(0).GetSize(), 0) << "the delimiter candidates of buffer 0 are emptied";
        }
        // The fixture does not restore this list, and not every mode here is expected to empty it,
        // so the planted candidate is removed before the next round.
        GetDelimiters(0).RemoveAll();
    }
}

TEST_F(CannyInterfaceTest, EveryModeDrawsTracesAndKeeps) {
    for (int mode = 0; mode <= 15; ++mode) {
        SCOPED_TRACE(mode);
        CImage src = squares(120, 90), gradient, edges;
        CANNY_PARAMS params;
        // The image has 120 x 90 = 10800 pixels, so a bin that counts each pixel at most once
        // cannot reach 12345 by itself. Finding that value means the bin was never written.
        std::fill(std::begin(params.histogram), std::end(params.histogram), 12345u);
        TraceCapture trace;
        const int threshold = fnQuindle_CannyEdges(src, gradient, edges, mode, &params);
        EXPECT_EQ(threshold, g_Canny.m_nEdgeThreshold);

        char head[64];
        // The mode is padded to two places, so mode 4 reads "Canny( 4)". The text stops before the
        // time, which changes from run to run.
        std::snprintf(head, sizeof head, "Canny(%2d)  -  Total Spots = %d   Canny Time = ", mode,
                      mainContours.nSpots[0]);
        EXPECT_NE(trace.text().find(head), std::string::npos) << trace.text();
        // Modes 0, 13 and 15 report a time of exactly 0.0. For the others the value depends on the
        // machine and is not compared.
        const bool timed = mode >= 1 && mode <= 14 && mode != 13;
        if (!timed) {
            EXPECT_NE(trace.text().find("Canny Time =      0.0\n"), std::string::npos) << trace.text();
        }

        for (uint32_t v : params.histogram)
            ASSERT_NE(v, 12345u) << "the histogram is zeroed first";
        if (mode != 7) {
            EXPECT_TRUE(keptIs(gradient));
        }

        // The overlay: an 8-bit source keeps grey levels up to 249 and gets the six overlay colours.
        if (src.GetBitCount() == 8) {
            EXPECT_EQ(src.GetPaletteColor(250).rgbRed, 0xD8);
            EXPECT_EQ(src.GetPaletteColor(250).rgbBlue, 0x18);
            EXPECT_EQ(src.GetPaletteColor(255).rgbRed, 0x10);
            EXPECT_EQ(src.GetPaletteColor(255).rgbBlue, 0xD0);
            EXPECT_EQ(src.GetPaletteColor(100).rgbGreen, 100);
        }
    }
}

TEST_F(CannyInterfaceTest, OverlayDrawsOpenAndClosedSpots) {
    // Spots left by an earlier run would be drawn as well and break the pixel-by-pixel comparison
    // below.
    mainContours.Heap_Clear(0);
    // The eight steps go round the 3 x 3 square from (2,2) to (4,4) and end where they began, so
    // the centre (3,3) is not on the path and must keep its grey.
    const int closed = spot_fixtures::addRawSpot(mainContours, 0, 2, 2, spot_fixtures::codes("RRDDLLUU"));
    mainContours.pSpots[0][closed].Flags = SF_CLOSED;
    // Three steps down from (8,1) cover four pixels, rows 1 to 4, since the start counts too.
    const int open = spot_fixtures::addRawSpot(mainContours, 0, 8, 1, spot_fixtures::codes("DDD"));
    mainContours.pSpots[0][open].Flags = SF_OPENCHAIN;
    // Levels run from 240 to 251 across the 12 columns. Columns 10 and 11 start at 250 and 251,
    // which are overlay values, so they must come out as 249 or they would look like drawn spots.
    CImage img = gray(12, 8, [](int x, int) { return 240 + x; });
    Draw_Contours_Overlay(img, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool onSquare = x >= 2 && x <= 4 && y >= 2 && y <= 4 && !(x == 3 && y == 3);
            const bool onLine = x == 8 && y >= 1 && y <= 4;
            const int want = onSquare ? 251 : onLine ? 250 : std::min(240 + x, 249);
            ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
        }
    }
    // A COLORREF holds red in its lowest byte: 0x18A8D8 is red 0xD8, green 0xA8 and blue 0x18, the
    // same colour the previous test expects at palette entry 250.
    const COLORREF colours[6] = {0x18A8D8, 0x1020C0, 0xC000D0, 0xC04000, 0x10E020, 0xD0C010};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(250 + i);
        const RGBQUAD q = img.GetPaletteColor(250 + i);
        EXPECT_EQ(q.rgbRed, GetRValue(colours[i]));
        EXPECT_EQ(q.rgbGreen, GetGValue(colours[i]));
        EXPECT_EQ(q.rgbBlue, GetBValue(colours[i]));
    }
    // The hand-built spots must not stay in the global store for later tests.
    mainContours.Heap_Clear(0);
}

TEST_F(CannyInterfaceTest, ModesThatSetNoThresholdReturnTheLastOne) {
    CImage first = stripes(200, 120), gradient, edges;
    // Mode 6 sets the threshold that the loop expects back. The loop uses a picture of another
    // size and pattern, so a threshold computed afresh would be unlikely to equal it.
    const int t = fnQuindle_CannyEdges(first, gradient, edges, 6, nullptr);
    for (int mode : {1, 2, 3, 5}) {
        SCOPED_TRACE(mode);
        CImage src = squares(64, 48);
        EXPECT_EQ(fnQuindle_CannyEdges(src, gradient, edges, mode, nullptr), t);
    }
}

TEST_F(CannyInterfaceTest, ColourSourcesTurnGrey) {
    CImage src(90, 60, 24), gradient, edges;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x)
            for (int c = 0; c < 3; ++c)
                px24(src, x, y, c) = static_cast<BYTE>(x % 20 < 10 ? 220 : 30);
    // The source is passed by reference and replaced in place, so the caller's 24-bit image is an
    // 8-bit one afterwards.
    fnQuindle_CannyEdges(src, gradient, edges, 6, nullptr);
    EXPECT_EQ(src.GetBitCount(), 8);
}

TEST_F(CannyInterfaceTest, ParameterBlock) {
    // A low-contrast source: the stretch (level 95) spreads it; without it the grey levels stay.
    auto lowContrast = [] { return gray(120, 90, [](int x, int y) { return 100 + (x * 3 + y) % 41; }); };
    // The source after the call equals the expected grey levels (at most 249) wherever the overlay did
    // not paint (250 and above).
    auto sameUnderOverlay = [](const CImage& got, const CImage& want) {
        // The expected image never went through the overlay, so its levels are lowered here: a
        // wanted 250 must appear as 249. Painted pixels are skipped because the overlay has hidden
        // their grey.
        for (int y = 0; y < got.GetHeight(); ++y)
            for (int x = 0; x < got.GetWidth(); ++x)
                if (px8(got, x, y) < 250 && px8(got, x, y) != std::min<int>(px8(want, x, y), 249))
                    return false;
        return true;
    };
    struct Case {
        const char* name;
        int stretch;
        bool stretched;
    };
    // Any nonzero value tried here, even -1, switches the stretch on; only 0 leaves the levels as
    // they were.
    const Case cases[] = {{"stretch -1", -1, true}, {"stretch 1", 1, true}, {"stretch 0", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = lowContrast(), gradient, edges;
        CANNY_PARAMS p{};
        p.threshold = 5;
        p.stretch = c.stretch;
        p.postProcess = 1;
        p.gradientKind = 4;
        std::fill(std::begin(p.histogram), std::end(p.histogram), 9u);
        // Set to true first, so that the false expected after the call can only come from the call
        // itself.
        g_Canny.m_bTableLines = true;
        TraceCapture trace;
        const int t = fnQuindle_CannyEdges_P(src, gradient, edges, &p);
        EXPECT_EQ(t, g_Canny.m_nEdgeThreshold);
        CImage want = lowContrast();
        if (c.stretched)
            fnQuindle_HistogramStratch(want, 0.02f, 95);
        EXPECT_TRUE(sameUnderOverlay(src, want));
        EXPECT_FALSE(g_Canny.m_bTableLines);
        EXPECT_EQ(g_Canny.m_nTableLineParam, 25);
        EXPECT_TRUE(keptIs(gradient));
        char head[64];
        std::snprintf(head, sizeof head,
                      "Canny( 4)  -  Total Spots = %d   Canny Time = ", mainContours.nSpots[0]);
        // The chain post-processing traces its own timing first; the run's line follows it.
        const std::string text = trace.text();
        const size_t at = text.find(head);
        // This has to stop the test before the next check: with npos, the index at - 1 would lie
        // outside the text. The at == 0 test guards the other end in the same way.
        ASSERT_NE(at, std::string::npos) << "the gradient kind stands where the mode would";
        EXPECT_TRUE(at == 0 || text[at - 1] == '\n') << "the run's trace starts a line";
    }

    // The cap bounds the threshold; a null block runs nothing.
    CImage src = stripes(200, 120), gradient, edges;
    CANNY_PARAMS p{};
    p.threshold = 5;
    p.size = 40;
    p.gradientKind = 4;
    // Stripes of this kind gave a threshold above 100 in the uncapped case of the small-image
    // test, so exactly 40 here is the cap at work and not the picture's own value.
    EXPECT_EQ(fnQuindle_CannyEdges_P(src, gradient, edges, &p), 40);
    CImage untouched = stripes(50, 40);
    const CImage before(untouched);
    // Created after the runs above, so an empty text speaks for the null call alone.
    TraceCapture trace;
    EXPECT_EQ(fnQuindle_CannyEdges_P(untouched, gradient, edges, nullptr), g_Canny.m_nEdgeThreshold);
    EXPECT_TRUE(samePixels(untouched, before));
    EXPECT_EQ(trace.text(), "");
}
