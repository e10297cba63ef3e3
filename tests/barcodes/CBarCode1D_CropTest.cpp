// Crop detection of the linear reader (its size guard is tested with the whole-image one): zint crops of a
// Code 128 and of PDF417 symbols upright and upside down (codeword width, flip flag, symbol ends), tilted
// crops turned upright, and the line-count and length rules of the classification over hand-made lines.
#include "CBarCode1D.h"

#include "../contours/TraceCapture.h"
#include "CContours.h"
#include "support/BarcodeScenes.h"
#include "support/SpotFixtures.h"
#include "support/ZintSymbols.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>
#include <string>
#include <vector>

// g++ 12 at -O3 warns that the strings of the brace-initialised case records may be used uninitialised
// where they are destroyed; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

using namespace zint_symbols;

constexpr int kModule = 3;
constexpr int kQuiet = 10 * kModule;
constexpr int kCodeword = 17 * kModule;

CImage pdf417(int columns, const char* data, bool upsideDown) {
    MatrixDrawing m;
    m.modulePx = kModule;
    m.rowHeightPx = 3 * kModule;
    m.quietModules = 10;
    CImage img = drawMatrixSymbol({BARCODE_PDF417, data, columns}, m);
    if (upsideDown)
        img.Rotate90ClockWise(2);
    return img;
}

// A Code 128 in the middle of a larger light crop, turned counter-clockwise by deg.
CImage tiltedCode128(float deg) {
    Drawing d;
    d.modulePx = kModule;
    d.barHeightPx = 100;
    const CImage symbol = drawSymbol({BARCODE_CODE128, "RP-0042"}, d);
    CImage crop(900, 700, 8);
    crop.Set(235);
    barcode_scenes::paste(crop, symbol, (900 - symbol.GetWidth()) / 2, (700 - symbol.GetHeight()) / 2);
    if (deg != 0)
        crop.Rotate(deg);
    return crop;
}

bool samePixels(const CImage& a, const CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (*a.GetPtrXY(x, y) != *b.GetPtrXY(x, y))
                return false;
    return true;
}

SLine verticalLine(float x, float y0, float y1) {
    SLine l{};
    l.x1 = l.x2 = x;
    l.y1 = y0, l.y2 = y1;
    l.next = -1;
    l.state = 3;
    return l;
}

} // namespace

TEST(CBarCode1D_CropTest, ACode128CropGivesOneLinearRectangle) {
    Drawing d;
    d.modulePx = kModule;
    d.barHeightPx = 100;
    CImage crop = drawSymbol({BARCODE_CODE128, "RP-0042-QUINDLE"}, d);
    CBarCode1D reader(crop);
    ASSERT_TRUE(reader.BarcodesDetectAndMap(crop));
    ASSERT_EQ(reader.m_iRects, 1);
    const BarcodeRect& r = reader.m_Rects.data[0];
    EXPECT_FALSE(r.is2D);
    EXPECT_FALSE(r.vertical);
    // Over the bars, from the first to the last one.
    EXPECT_LE(r.rect.left, d.quietModules * kModule);
    EXPECT_GE(r.rect.right, crop.GetWidth() - 1 - d.quietModules * kModule);
    EXPECT_GE(int(reader.m_CandidateLines[0].size()), 40);
}

TEST(CBarCode1D_CropTest, PDF417CropsGiveTheirCodewordGeometry) {
    const char* const shortText = "IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more";
    const char* const longText = "IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more text to fill";
    struct Case {
        const char* name;
        int columns;
        const char* data;
        bool upsideDown;
    };
    const Case cases[] = {
        {"8 columns", 8, shortText, false},
        {"8 columns upside down", 8, shortText, true},
        {"10 columns", 10, longText, false},
        {"10 columns upside down", 10, longText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage crop = pdf417(c.columns, c.data, c.upsideDown);
        CBarCode1D reader(crop);
        ASSERT_TRUE(reader.BarcodesDetectAndMap(crop));
        ASSERT_EQ(reader.m_iRects, 1);
        const BarcodeRect& r = reader.m_Rects.data[0];
        ASSERT_TRUE(r.is2D);
        EXPECT_EQ(r.candidate2D, 0);
        const CContours& st = mainContours;
        EXPECT_NEAR(st.barAreaCwWidth[0], float(kCodeword), 0.05f * kCodeword);
        EXPECT_EQ(st.barAreaReversed[0] != 0, c.upsideDown);
        // Codeword boundaries: after the start pattern (17 modules) upright, after the stop pattern
        // (18 modules) upside down, every 17 modules.
        const float firstBoundary = float(kQuiet + (c.upsideDown ? 18 : 17) * kModule);
        const float lastBoundary = firstBoundary + float((c.columns + 2) * kCodeword);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const float end = st.barSymbolEnds[k][0];
            const float off = std::fmod(end - firstBoundary + 1000 * kCodeword, float(kCodeword));
            EXPECT_LE(std::min(off, kCodeword - off), float(kModule));
            EXPECT_GE(end, firstBoundary - kModule);
            EXPECT_LE(end, lastBoundary + kModule);
        }
        EXPECT_LT(st.barSymbolEnds[0][0] + kCodeword, st.barSymbolEnds[2][0]);
        EXPECT_EQ(st.barAreaDataLeft[0], std::min(st.barSymbolEnds[0][0], st.barSymbolEnds[1][0]));
        EXPECT_EQ(st.barAreaDataRight[0], std::max(st.barSymbolEnds[2][0], st.barSymbolEnds[3][0]));
        // The side lines run along the top and the bottom of the rows.
        EXPECT_NEAR(st.barSide1Intercept[0], float(kQuiet), 3.0f);
        EXPECT_NEAR(st.barSide2Intercept[0], float(crop.GetHeight() - kQuiet), 6.0f);
    }
}

TEST(CBarCode1D_CropTest, PDF417EndsAreTheRowIndicatorAndTheStopPattern) {
    // The first end is where the left row indicator begins (17 modules into the symbol), the last where
    // the stop pattern begins, whatever the margin: narrower margins than a codeword (2 and 10 modules
    // at 3 px) as well as wider ones. Turned by half a turn, both are mirrored: the smaller end is the
    // stop pattern's start, the larger one the row indicator's.
    const char* const text = "IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more";
    struct Case {
        int columns, module, quiet;
    };
    const Case cases[] = {{3, 2, 2}, {3, 2, 10}, {5, 2, 25}, {8, 3, 2}, {8, 3, 10}, {8, 3, 25}};
    for (const Case& c : cases)
        for (bool turned : {false, true}) {
            SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.module) + " px, quiet " +
                         std::to_string(c.quiet) + (turned ? ", turned" : ""));
            MatrixDrawing m;
            m.modulePx = c.module;
            m.rowHeightPx = 3 * c.module;
            m.quietModules = c.quiet;
            CImage crop = drawMatrixSymbol({BARCODE_PDF417, text, c.columns}, m);
            ASSERT_GT(crop.GetWidth(), 0);
            const float width = float(crop.GetWidth());
            const float q = float(c.quiet * c.module), cw = float(17 * c.module);
            float first = q + cw, last = q + cw * float(c.columns + 3);
            if (turned) {
                crop.Rotate90ClockWise(2);
                const float mirroredFirst = width - last;
                last = width - first;
                first = mirroredFirst;
            }
            CBarCode1D reader(crop);
            ASSERT_TRUE(reader.BarcodesDetectAndMap(crop));
            ASSERT_GE(reader.m_iRects, 1);
            ASSERT_TRUE(reader.m_Rects.data[0].is2D);
            const CContours& st = mainContours;
            EXPECT_EQ(st.barAreaReversed[0] != 0, turned);
            for (int k = 0; k < 2; ++k) {
                EXPECT_NEAR(st.barSymbolEnds[k][0], first, 1.0f) << k;
                EXPECT_NEAR(st.barSymbolEnds[k + 2][0], last, 1.0f) << k + 2;
            }
            EXPECT_NEAR(st.barAreaDataLeft[0], first, 1.0f);
            EXPECT_NEAR(st.barAreaDataRight[0], last, 1.0f);
        }
}

TEST(CBarCode1D_CropTest, FiveRowsAreMeasuredPastTheGuardBars) {
    // Five rows of ten columns: few sampled rows, so the narrow bars of the start and stop patterns give
    // as many peaks a module or two apart as the codeword boundaries give a codeword apart. The width is
    // the codeword's all the same, and the ends lie after the start pattern and before the stop pattern.
    CImage crop = pdf417(10, "IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more", false);
    CContours& st = mainContours;
    st.barSymbolEnds[0][0] = st.barAreaDataLeft[0] = st.barAreaDataRight[0] = 123;
    CBarCode1D reader(crop);
    ASSERT_TRUE(reader.BarcodesDetectAndMap(crop));
    ASSERT_EQ(reader.m_iRects, 1);
    ASSERT_TRUE(reader.m_Rects.data[0].is2D);
    EXPECT_NEAR(st.barAreaCwWidth[0], float(kCodeword), 0.05f * kCodeword);
    const float first = float(kQuiet + 17 * kModule), last = first + float(12 * kCodeword);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(st.barSymbolEnds[k][0], first, float(kModule)) << k;
        EXPECT_NEAR(st.barSymbolEnds[k + 2][0], last, float(kModule)) << k + 2;
    }
}

TEST(CBarCode1D_CropTest, TiltedCropsAreTurnedUprightFirst) {
    struct Case {
        const char* name;
        float deg;
        bool turned;
    };
    // tan(26.57 deg) = 0.5; 0.3 deg is a slope of 0.005, left as it is.
    const Case cases[] = {
        {"slope 0.5", 26.57f, true}, {"slope -0.5", -26.57f, true}, {"slope 0.005", 0.3f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage original = tiltedCode128(c.deg);
        CImage crop(original);
        CBarCode1D reader(crop);
        ASSERT_TRUE(reader.BarcodesDetectAndMap(crop));
        EXPECT_EQ(!samePixels(crop, original), c.turned);
        EXPECT_EQ(mainContours.bBarSlopeFlag, 0);
        EXPECT_LE(std::fabs(mainContours.barDominantSlope), 0.01f);
        ASSERT_GE(reader.m_iRects, 1);
        EXPECT_FALSE(reader.m_Rects.data[0].is2D);
    }
}

TEST(CBarCode1D_CropTest, ACropThatStaysTiltedEndsTheUprightLoopAtItsBound) {
    // With the edges marked ready the segmentation reads buffer 0 as it is: bars tilted by a slope of
    // 1/50 there stay tilted however the crop is turned.
    CContours& st = mainContours;
    st.nSpots[0] = 0;
    st.Heap_Clear(0);
    for (int k = 0; k < 30; ++k) {
        std::string path;
        for (int i = 1; i <= 150; ++i)
            path += i % 50 == 0 ? '3' : 'D';
        const int s = spot_fixtures::addRawSpot(st, 0, 20 + 7 * k, 40, spot_fixtures::codes(path));
        st.pSpots[0][s].Flags |= SF_MINIMISED;
    }
    CImage crop(400, 300, 8);
    crop.Set(230);
    st.bBarEdgesReady = 1;
    CBarCode1D reader(crop);
    TraceCapture trace;
    const bool found = reader.BarcodesDetectAndMap(crop);
    st.bBarEdgesReady = 0;
    st.nSpots[0] = 0;
    st.Heap_Clear(0);
    EXPECT_FALSE(found);
    EXPECT_EQ(reader.m_iRects, 0);
    EXPECT_TRUE(trace.contains("still tilted after 4 turns"));
    EXPECT_EQ(st.bBarSlopeFlag, 1);
}

TEST(CBarCode1D_CropTest, ClassificationNeedsFortyLinesOfSomeLength) {
    struct Case {
        const char* name;
        int lines;
        float length;
        int kind;
    };
    const Case cases[] = {
        {"39 clean lines", 39, 30, 0},
        {"40 clean lines of 25 px", 40, 25, 1},
        {"40 clean lines of 24 px", 40, 24, 0},
        {"60 clean lines", 60, 80, 1},
    };
    CImage crop(400, 200, 8);
    crop.Set(230);
    CBarCode1D reader(crop);
    // No filler lines anywhere: every gap is clean.
    mainContours.barLines.RemoveAll();
    mainContours.barcodeGrid1.InitSpotsSort(400, 200, 3, 33);
    mainContours.barcodeGrid2.InitSpotsSort(400, 200, 3, 33);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SLine> lines;
        for (int k = 0; k < c.lines; ++k)
            lines.push_back(verticalLine(10.0f + 4.0f * float(k), 20, 20 + c.length));
        EXPECT_EQ(reader.ClassifyCropCandidate(lines, false, 0, crop), c.kind);
    }
}
