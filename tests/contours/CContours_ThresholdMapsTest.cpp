// Threshold and grey-level maps from contours: clamping of the path thresholds, the 8.8 fixed-point row
// interpolation, the inner-side decision, the diagnostic export and the receipt and chain forms.
#include "CContours.h"

#include "CImage.h"
#include "CMat.h"
#include "WinPath.h"
#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace spot_fixtures;

namespace {

BYTE px(CImage& img, int x, int y) {
    return *img.GetPtrXY(x, y);
}

void fill(CImage& img, BYTE v) {
    img.Set(v);
}

// Dark (inside) on bright (outside) in the box [x0, x1] x [y0, y1].
void darkBox(CImage& img, int x0, int y0, int x1, int y1, BYTE inside, BYTE outside) {
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            *img.GetPtrXY(x, y) = (x >= x0 && x <= x1 && y >= y0 && y <= y1) ? inside : outside;
}

struct MapFixture {
    std::unique_ptr<CContours> store = makeStore();
    CImage src{60, 40, 8};
    CImage map{60, 40, 8};
    SPOT_INFO& spot(int i) { return store->pSpots[0][i]; }
    int add(int x, int y, const std::string& path, UINT32 flags, float grad = 50) {
        const int s = addRawSpot(*store, 0, x, y, codes(path));
        spot(s).Flags = flags;
        spot(s).GradAv = grad;
        return s;
    }
};

std::string rectangle(int w, int h) {
    return std::string(h, 'D') + std::string(w, 'R') + std::string(h, 'U') + std::string(w, 'L');
}

} // namespace

TEST(CContoursThresholdMapsTest, RowsAreInterpolatedBetweenSetPixels) {
    MapFixture f;
    fill(f.src, 128);
    *f.map.GetPtrXY(10, 5) = 100;
    *f.map.GetPtrXY(20, 5) = 200;
    *f.map.GetPtrXY(30, 5) = 201; // next to the one at 31: nothing between
    *f.map.GetPtrXY(31, 5) = 90;
    *f.map.GetPtrXY(10, 0) = 100; // row 0 is not completed
    *f.map.GetPtrXY(20, 0) = 200;
    f.store->Draw_All_Contours_OnTimg(0, f.src, f.map, 0, 255, 0, 0.0f, false);
    EXPECT_EQ(px(f.map, 11, 5), 110);
    EXPECT_EQ(px(f.map, 15, 5), 150);
    EXPECT_EQ(px(f.map, 19, 5), 190);
    EXPECT_EQ(px(f.map, 9, 5), 0);
    EXPECT_EQ(px(f.map, 25, 5), 200);
    EXPECT_EQ(px(f.map, 32, 5), 0);
    EXPECT_EQ(px(f.map, 15, 0), 0);
    // Falling values.
    *f.map.GetPtrXY(0, 8) = 200;
    *f.map.GetPtrXY(3, 8) = 100;
    f.store->Draw_All_Contours_OnTimg(0, f.src, f.map, 0, 255, 0, 0.0f, false);
    EXPECT_EQ(px(f.map, 1, 8), 167);
    EXPECT_EQ(px(f.map, 2, 8), 133);
}

TEST(CContoursThresholdMapsTest, PathThresholdsAreClamped) {
    struct Case {
        const char* name;
        BYTE grey;
        int offset, maxValue;
        BYTE expected;
    } cases[] = {
        {"bright pixels get maxValue", 250, 20, 100, 100},
        {"within the range: grey less offset", 90, 20, 100, 70},
        {"dark pixels never go below 32", 10, 20, 100, 32},
        {"nor below maxValue when it is smaller", 10, 20, 20, 20},
        {"maxValue is taken as a byte", 250, 0, 300, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapFixture f;
        fill(f.src, c.grey);
        f.add(10, 10, rectangle(20, 15), SF_CLOSED | SF_OUTER);
        f.store->Draw_All_Contours_OnTimg(0, f.src, f.map, c.offset, c.maxValue, 0, 0.0f, false);
        EXPECT_EQ(px(f.map, 10, 12), c.expected); // on the path
        EXPECT_EQ(px(f.map, 9, 12), c.expected);  // a neighbour of a path pixel
        EXPECT_EQ(px(f.map, 20, 12), c.expected); // filled along the row
        EXPECT_EQ(px(f.map, 5, 12), 0);           // before the first value of the row
    }
}

TEST(CContoursThresholdMapsTest, WeakSpotsAreSkipped) {
    MapFixture f;
    fill(f.src, 90);
    f.add(10, 10, rectangle(20, 15), SF_CLOSED | SF_OUTER, 9.9f);
    f.store->Draw_All_Contours_OnTimg(0, f.src, f.map, 0, 200, 0, 10.0f, false);
    for (DWORD i = 0; i < f.map.GetSize(); ++i)
        ASSERT_EQ(f.map.GetBits()[i], 0);
}

TEST(CContoursThresholdMapsTest, InnerSideDecidesTheInversFlag) {
    struct Case {
        const char* name;
        UINT32 side; // SF_OUTER or SF_INNER
        bool dark;   // dark inside the box
        bool invers;
    } cases[] = {
        {"outer contour of dark ink", SF_OUTER, true, false},
        {"outer contour of light ink", SF_OUTER, false, true},
        {"inner contour, dark inside", SF_INNER, true, true},
        {"inner contour, light inside", SF_INNER, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapFixture f;
        // The path runs on the box's corner coordinates: its pixels are the box's outermost ones.
        darkBox(f.src, 10, 10, 30, 25, c.dark ? 20 : 230, c.dark ? 230 : 20);
        const int s = f.add(10, 10, rectangle(20, 15), SF_CLOSED | c.side | SF_INVERS);
        const int open = f.add(40, 10, std::string(10, 'R'), SF_INVERS);
        f.store->Draw_All_Contours_OnTimg(0, f.src, f.map, 0, 255, 0, 0.0f, false);
        EXPECT_EQ((f.spot(s).Flags & SF_INVERS) != 0, c.invers);
        EXPECT_EQ(f.spot(open).Flags & SF_INVERS, 0u); // cleared; only closed spots get it
    }
}

TEST(CContoursThresholdMapsTest, DiagnosticMapIsWrittenBeforeTheInterpolation) {
    std::string pattern = (fs::temp_directory_path() / "quindle_tmaps_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    fs::create_directories(dir / "results");
    const CString previous = GetPathBase();
    SetPathBase(dir.wstring().c_str());

    MapFixture f;
    fill(f.src, 90);
    f.add(10, 10, rectangle(20, 15), SF_CLOSED | SF_OUTER);
    f.store->Draw_All_Contours_OnTimg(0, f.src, f.map, 0, 200, 0, 0.0f, true);
    CImage written;
    const bool read = written.ImportFile((dir / "results" / "tImg1.bmp").wstring().c_str()) != 0;
    SetPathBase(previous);
    fs::remove_all(dir);
    ASSERT_TRUE(read);
    ASSERT_EQ(written.GetWidth(), 60);
    EXPECT_EQ(px(written, 10, 12), 90);
    EXPECT_EQ(px(written, 20, 12), 0); // not yet interpolated
    EXPECT_EQ(px(f.map, 20, 12), 90);
}

TEST(CContoursThresholdMapsTest, MismatchedImagesAreLeftAlone) {
    MapFixture f;
    fill(f.src, 90);
    f.add(10, 10, rectangle(20, 15), SF_CLOSED | SF_OUTER);
    CImage smaller(30, 40, 8), colour(60, 40, 24);
    f.store->Draw_All_Contours_OnTimg(0, f.src, smaller, 0, 200, 0, 0.0f, false);
    f.store->Draw_All_Contours_OnTimg(0, colour, f.map, 0, 200, 0, 0.0f, false);
    f.store->Draw_All_Contours_OnTimg_4Recipts(0, f.src, smaller, 0, 200, 0, 0.0f, nullptr);
    f.store->Draw_All_ContoursChains_OnTimg(0, f.src, smaller, 0, 0, true);
    f.store->Draw_ChainsContours_OnTimg(0, f.src, colour);
    f.store->Draw_CloseContours_OnTimg(0, f.src, smaller);
    for (DWORD i = 0; i < f.map.GetSize(); ++i)
        ASSERT_EQ(f.map.GetBits()[i], 0);
    for (DWORD i = 0; i < smaller.GetSize(); ++i)
        ASSERT_EQ(smaller.GetBits()[i], 0);
}

TEST(CContoursThresholdMapsTest, ReceiptMapKeepsToItsRectangle) {
    MapFixture f;
    fill(f.src, 100);
    // Horizontal paths along rows 10 and 20 from x = 5 to 45, and one along row 30; the rectangle less
    // 2 pixels is x 12..38, y 7..23.
    f.add(5, 10, std::string(40, 'R'), 0);
    f.add(5, 20, std::string(40, 'R'), 0);
    f.add(5, 30, std::string(40, 'R'), 0);
    const RECT r{10, 5, 40, 25};
    f.store->Draw_All_Contours_OnTimg_4Recipts(0, f.src, f.map, 0, 200, 0, 0.0f, &r);
    EXPECT_EQ(px(f.map, 20, 10), 100);
    EXPECT_EQ(px(f.map, 20, 11), 100); // a neighbour
    EXPECT_EQ(px(f.map, 38, 10), 100);
    EXPECT_EQ(px(f.map, 20, 20), 100);
    // Every row starts and ends at maxValue and is interpolated to the painted pixels.
    EXPECT_EQ(px(f.map, 0, 10), 200);
    EXPECT_EQ(px(f.map, 59, 10), 200);
    EXPECT_EQ(px(f.map, 5, 10), 158); // 200 at x = 0 to 100 at x = 12
    // Rows without paint, and the path outside the rectangle, are all maxValue.
    EXPECT_EQ(px(f.map, 20, 30), 200);
    EXPECT_EQ(px(f.map, 20, 2), 200);
    // Columns only raise pixels: between the painted rows 11 and 19 the column gives 100, the row 200.
    EXPECT_EQ(px(f.map, 20, 15), 200);
}

TEST(CContoursThresholdMapsTest, ReceiptChainMapKeepsToTheTextBand) {
    MapFixture f;
    fill(f.src, 100);
    f.add(5, 10, std::string(40, 'R'), 0);
    f.add(5, 20, std::string(40, 'R'), 0);
    CHAIN_INFO line{};
    line.Slope = 0.0f;
    line.TopIntercept = 8.0f;
    line.BotIntercept = 12.0f;
    f.store->Draw_All_Contours_OnTimg_4ReciptsChain(0, f.src, f.map, 0, 200, 0, 0.0f, &line);
    EXPECT_EQ(px(f.map, 20, 10), 100);
    EXPECT_EQ(px(f.map, 20, 20), 200); // outside the band: not painted, filled with maxValue

    // Without a line record every column is open (less the 2-pixel margin).
    MapFixture g;
    fill(g.src, 100);
    g.add(5, 20, std::string(40, 'R'), 0);
    g.store->Draw_All_Contours_OnTimg_4ReciptsChain(0, g.src, g.map, 0, 200, 0, 0.0f, nullptr);
    EXPECT_EQ(px(g.map, 20, 20), 100);
    EXPECT_EQ(px(g.map, 1, 20), 180); // 200 at x = 0 to 100 at x = 5
}

TEST(CContoursThresholdMapsTest, ChainByChainMap) {
    MapFixture f;
    fill(f.src, 120);
    const int s = f.add(10, 10, rectangle(20, 10), SF_CLOSED | SF_OUTER);
    f.spot(s).Left = 10, f.spot(s).Right = 30, f.spot(s).Top = 10, f.spot(s).Bottom = 20;
    f.spot(s).Area = 200;
    CHAIN_INFO& ch = f.store->pChains[0][0];
    ch = CHAIN_INFO{};
    ch.Stat = kChainValid;
    ch.Left = 10, ch.Right = 30, ch.Top = 10, ch.Bottom = 20;
    ch.GradAv = 40;
    f.store->nChains[0] = 1;

    // Without a factor the chain's level is 255: grey less offset along the path, rows filled.
    f.store->Draw_All_ContoursChains_OnTimg(0, f.src, f.map, 20, 0, false);
    EXPECT_EQ(px(f.map, 10, 15), 100);
    EXPECT_EQ(px(f.map, 11, 15), 100); // a step toward the inner side
    EXPECT_EQ(px(f.map, 20, 15), 100); // interpolated inside the box
    EXPECT_EQ(px(f.map, 40, 15), 0);   // outside the widened box

    // With a factor the histogram threshold of the chain's box caps the values.
    MapFixture g;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            *g.src.GetPtrXY(x, y) = (x + y) % 3 ? 200 : 40;
    const int t = g.add(10, 10, rectangle(20, 10), SF_CLOSED | SF_OUTER);
    g.spot(t).Left = 10, g.spot(t).Right = 30, g.spot(t).Top = 10, g.spot(t).Bottom = 20;
    g.spot(t).Area = 200;
    g.store->pChains[0][0] = ch;
    g.store->nChains[0] = 1;
    CMat mat;
    HIST_HILL hills[8] = {};
    const CRect box(10, 10, 31, 23);
    const int n = mat.FindImageHistHills(g.src, &box, hills, 8);
    ASSERT_GT(n, 0);
    int confidence = 0;
    const int level = mat.ThresholdFromHills(hills, n, 0, 150, &confidence);
    g.store->Draw_All_ContoursChains_OnTimg(0, g.src, g.map, 0, 150 << 16, false);
    for (int y = 10; y <= 20; ++y)
        EXPECT_LE(px(g.map, 10, y), std::max(level, 32)) << y;
    EXPECT_EQ(px(g.map, 10, 11), std::min(level, std::max<int>(px(g.src, 10, 11), 32)));
}

TEST(CContoursThresholdMapsTest, GreyMapsOfLinesAndClosedSpots) {
    MapFixture f;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            *f.src.GetPtrXY(x, y) = x < 30 ? 80 : 160;
    const int a = f.add(10, 10, rectangle(4, 6), SF_CLOSED | SF_TRACED);
    const int b = f.add(40, 10, rectangle(4, 6), SF_CLOSED | SF_TRACED);
    f.spot(a).Left = 10, f.spot(a).Right = 14, f.spot(a).Top = 10, f.spot(a).Bottom = 16;
    f.spot(b).Left = 40, f.spot(b).Right = 44, f.spot(b).Top = 10, f.spot(b).Bottom = 16;
    f.spot(a).NextInChain = static_cast<INT16>(b);
    CHAIN_INFO& ch = f.store->pChains[0][0];
    ch = CHAIN_INFO{};
    ch.Stat = kChainValid;
    ch.FirstSpot = static_cast<INT16>(a);
    ch.Left = 10, ch.Right = 44, ch.Top = 10, ch.Bottom = 16;
    f.store->nChains[0] = 1;

    f.store->Draw_ChainsContours_OnTimg(0, f.src, f.map);
    // Each spot's mean grey over its x range widened by 5 and the chain's band widened by 5.
    EXPECT_EQ(px(f.map, 5, 5), 80);
    EXPECT_EQ(px(f.map, 19, 21), 80);
    EXPECT_EQ(px(f.map, 35, 13), 160);
    EXPECT_EQ(px(f.map, 4, 13), 0);
    EXPECT_EQ(px(f.map, 12, 22), 0);
    // The gap between the two boxes is filled over the band with the mean of its neighbours.
    EXPECT_EQ(px(f.map, 27, 13), 120);
    EXPECT_EQ(px(f.map, 27, 5), 120);

    MapFixture g;
    g.src = f.src;
    const int c = g.add(10, 10, rectangle(4, 6), SF_CLOSED | SF_TRACED);
    g.spot(c).Left = 10, g.spot(c).Right = 14, g.spot(c).Top = 10, g.spot(c).Bottom = 16;
    g.add(40, 10, rectangle(4, 6), SF_CLOSED); // no flag from 0x80 up: not drawn
    g.store->Draw_CloseContours_OnTimg(0, g.src, g.map);
    // The band runs from min(Top, 10) to max(Bottom, height - 10).
    EXPECT_EQ(px(g.map, 12, 10), 80);
    EXPECT_EQ(px(g.map, 12, 30), 80);
    EXPECT_EQ(px(g.map, 12, 31), 0);
    EXPECT_EQ(px(g.map, 42, 20), 0);
}
