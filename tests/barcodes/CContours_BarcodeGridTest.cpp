// The PDF417 grid of the contour store: row boundaries from drawn row histograms, column boundaries at
// codeword steps, and a turned symbol on a page located by its guard patterns, gridded and read cell
// for cell.
#include "CContours.h"

#include "Pdf417Grids.h"
#include "barcodes/CPdf417.h"
#include "barcodes/Pdf417AreaVote.h"
#include "imaging/edges/Canny.h"
#include "numeric/Median.h"
#include "support/SpotFixtures.h"
#include "support/ZintSymbols.h"

#include "CImage.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A histogram of n bins with a spike of the given height at each listed bin.
CSafeArray<int> spikes(int n, const std::vector<int>& at, int height = 50, int base = 0) {
    CSafeArray<int> h;
    h.init(n);
    h.Set(base);
    for (int i : at) {
        h.data[i - 1] = height / 2;
        h.data[i] = height;
        h.data[i + 1] = height / 2;
    }
    return h;
}

void levelRect(CContours& store, int left, int right, int top, int bottom) {
    store.barTopSlope = store.barBotSlope = 0;
    store.barSymbolRect[0] = left;
    store.barSymbolRect[1] = right;
    store.barSymbolRect[2] = top;
    store.barSymbolRect[3] = bottom;
}

} // namespace

TEST(CContoursBarcodeGridTest, RowBoundariesFromTheHistogram) {
    auto store = std::make_unique<CContours>();
    levelRect(*store, 0, 200, 0, 100);
    // Twelve even rows: thirteen boundaries at their centres.
    std::vector<int> at;
    for (int k = 0; k <= 12; ++k)
        at.push_back(10 + 9 * k);
    CSafeArray<int> h = spikes(140, at, 50, 3);
    store->Find_Hlines_From_yHisto(h, 10, 118, 0);
    ASSERT_EQ(store->barRowCount, 13);
    for (int k = 0; k <= 12; ++k)
        EXPECT_NEAR(store->barRowLines[k], at[size_t(k)], 0.5);

    // A boundary too weak for the runs comes back at its peak between the far neighbours.
    const int weak[5] = {1, 6, 10, 6, 1};
    std::copy(weak, weak + 5, h.data + 44);
    store->Find_Hlines_From_yHisto(h, 10, 118, 0);
    ASSERT_EQ(store->barRowCount, 13);
    EXPECT_FLOAT_EQ(store->barRowLines[4], 46);

    // Ten expected rows over 100 pixels: a candidate 5 pixels below the one before is refused.
    levelRect(*store, 0, 200, 0, 100);
    CSafeArray<int> close = spikes(140, {10, 20, 25, 30});
    store->Find_Hlines_From_yHisto(close, 2, 98, 10);
    ASSERT_EQ(store->barRowCount, 3);
    EXPECT_NEAR(store->barRowLines[2], 30, 0.5);

    // 100 runs above the mean leave no row boundary.
    std::vector<int> many;
    for (int k = 0; k < 100; ++k)
        many.push_back(5 + 4 * k);
    CSafeArray<int> crowded = spikes(420, many);
    levelRect(*store, 0, 200, 0, 410);
    store->Find_Hlines_From_yHisto(crowded, 5, 401, 0);
    EXPECT_EQ(store->barRowCount, 0);
}

TEST(CContoursBarcodeGridTest, ColumnBoundariesStepByCodewords) {
    auto store = std::make_unique<CContours>();
    levelRect(*store, 0, 400, 0, 100);
    store->barAreaDataLeft[0] = 40;
    store->barAreaDataRight[0] = 40 + 5 * 51;
    store->barAreaCwWidth[0] = 51;
    std::vector<int> at;
    for (int k = 0; k <= 5; ++k)
        at.push_back(40 + 51 * k + (k == 3 ? 3 : 0)); // one boundary 3 px late: found there
    CSafeArray<int> h = spikes(420, at);
    store->Find_Vlines_From_xHisto(h, 3, 395);
    EXPECT_EQ(store->barColCount, 5);
    for (int k = 0; k <= 5; ++k)
        EXPECT_EQ(store->barColLinesX[k], at[size_t(k)]);

    // A codeword width of half a pixel is traced and taken as one.
    pdf417_grids::TraceCapture trace;
    store->barAreaCwWidth[0] = 0.5f;
    store->barAreaDataRight[0] = 60;
    store->Find_Vlines_From_xHisto(h, 3, 395);
    EXPECT_NE(trace.text.find("Bad Width - 0.500000\n"), std::string::npos);
    EXPECT_EQ(store->barColCount, 20);
    // 50 columns or more store none.
    store->barAreaCwWidth[0] = 1;
    store->barAreaDataRight[0] = 40 + 50;
    store->barColLinesX[0] = -7;
    store->Find_Vlines_From_xHisto(h, 3, 395);
    EXPECT_EQ(store->barColCount, 50);
    EXPECT_EQ(store->barColLinesX[0], -7);

    int v[6] = {0, 3, 6, 9, 0, 3};
    CContours::Smooth_Vector(v, 6);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 3); // (0 + 3 + 6) / 3
    EXPECT_EQ(v[2], 6); // (3 + 6 + 9) / 3, the smoothed left neighbour
    EXPECT_EQ(v[5], 3);
}

TEST(CContoursBarcodeGridTest, LocatedSymbolIsGriddedAndRead) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(6, 2, 18);
    zint_symbols::MatrixDrawing how;
    how.modulePx = 3;
    how.rowHeightPx = 9;
    CImage symbol = zint_symbols::drawMatrixSymbol(s, how);
    pdf417_grids::Grid truth;
    ASSERT_TRUE(pdf417_grids::fromZint(truth, s, false, false));
    // The grid from the vector image (after the guard-pattern locator) and from the spots' chain codes
    // (after the bar-spot areas), turned both ways: at 2 degrees a column slope of the wrong sign strays
    // 4 px by the bottom row, and with rows falling to the right a walk started from the data edge of
    // the middle row (not the top) takes the start guard's last bar for the first column line.
    struct Case {
        const char* name;
        float angleDeg;
        bool fromSpots;
    };
    const Case cases[] = {
        {"vectors, 0.6 deg", 0.6f, false}, {"vectors, 2 deg", 2.0f, false}, {"vectors, -1 deg", -1.0f, false},
        {"vectors, -2 deg", -2.0f, false}, {"spots, 0.6 deg", 0.6f, true},  {"spots, 2 deg", 2.0f, true},
        {"spots, -1 deg", -1.0f, true},    {"spots, -2 deg", -2.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage page(760, 400, 8);
        page.Set(235);
        for (int y = 0; y < symbol.GetHeight(); ++y)
            std::copy(symbol.GetPtrXY(0, y), symbol.GetPtrXY(0, y) + symbol.GetWidth(),
                      page.GetPtrXY(100, 80 + y));
        page.Rotate(c.angleDeg);

        CImage source(page), magnitude, edges;
        g_Canny.Edges2Contours(source, magnitude, edges, 0, nullptr, 5, 32, 1, 95, false, true, 4);
        CImage vectors(page.GetWidth(), page.GetHeight(), 8);
        vectors.Set(0);
        CContours& store = mainContours;
        store.Draw_HV_vects_OnImage(0, vectors);
        CPdf417& d = g_Pdf417;
        ASSERT_EQ(d.Locate_By_Patterns(page, vectors), 1);

        // What the reading driver takes over from the locator.
        int corners[8];
        d.Get_Corners(corners);
        d.Get_Bounding_Rect(store.barSymbolRect[0], store.barSymbolRect[2], store.barSymbolRect[1],
                            store.barSymbolRect[3]);
        const float rowSlope = -d.m_fSkew;
        store.barTopSlope = store.barBotSlope = rowSlope;
        store.barTopIntercept = corners[5] - rowSlope * corners[4];
        store.barBotIntercept = corners[7] - rowSlope * corners[6];
        store.barAreaCount = 1;
        store.barAreaDataLeft[0] = d.m_iStartX + d.m_fStartWidth;
        store.barAreaDataRight[0] = static_cast<float>(d.m_iStopX);
        store.barAreaCwWidth[0] = 17 * (d.m_fStartWidth / 17 + d.m_fStopWidth / 15) / 2;
        store.barAreaReversed[0] = d.m_bReversed;

        if (c.fromSpots)
            store.FindBar_LinesRows(0, page.GetWidth(), page.GetHeight(), vectors, page);
        else
            store.FindBar_LinesRows_New(0, vectors, page);
        EXPECT_EQ(store.barRowCount - 1, truth.rows);
        EXPECT_EQ(store.barColCount, truth.columns);
        ASSERT_EQ(store.barGridRows, truth.rows);
        ASSERT_EQ(store.barGridCols, truth.columns);

        CImage bin(page);
        for (int y = 0; y < bin.GetHeight(); ++y) {
            BYTE* p = bin.GetPtrXY(0, y);
            for (int x = 0; x < bin.GetWidth(); ++x)
                p[x] = p[x] < 128 ? 0 : 255;
        }
        store.Free_BarCode_Mem();
        store.Init_BarCode_Mem();
        EXPECT_EQ(store.Collect_BarCode_tSeq(0, bin, true, true), 0);
        int wrong = 0;
        for (int r = 0; r < truth.rows; ++r)
            for (int col = 0; col < truth.columns; ++col)
                wrong += store.barItems.data[r].data[col]->codeword != truth.at(r, col)->codeword;
        EXPECT_EQ(wrong, 0);
        store.Free_BarCode_Mem();
    }
}

namespace {

// A chain of n bar spots (head kind 10) standing side by side from x0 to x1 between rows top and bottom.
int barChain(CContours& store, int n, int x0, int x1, int top, int bottom) {
    int head = -1, previous = -1;
    for (int k = 0; k < n; ++k) {
        const int left = x0 + (x1 - x0) * k / n, right = x0 + (x1 - x0) * (k + 1) / n;
        const int i = spot_fixtures::addRawSpot(store, 0, left, top, {});
        SPOT_INFO& s = store.pSpots[0][i];
        s.Left = UINT16(left), s.Right = UINT16(right), s.Top = UINT16(top), s.Bottom = UINT16(bottom);
        s.CenterX = (left + right) / 2.0f, s.CenterY = (top + bottom) / 2.0f;
        s.Kind = k == 0 ? 10 : 9;
        if (previous >= 0)
            store.pSpots[0][previous].NextInChain = INT16(i);
        else
            head = i;
        previous = i;
    }
    return head;
}

} // namespace

TEST(CContoursBarcodeGridTest, BarSpotChainsAreConfirmedByTheirGuards) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(5, 2, 10);
    zint_symbols::MatrixDrawing how;
    how.modulePx = 3;
    how.rowHeightPx = 9;
    how.quietModules = 4;
    CImage img = zint_symbols::drawMatrixSymbol(s, how);
    const int quiet = 4 * 3, width = img.GetWidth(), height = img.GetHeight();
    auto store = spot_fixtures::makeStore();
    const int four = barChain(*store, 4, 0, width - 1, quiet, height - quiet);
    const int narrow = barChain(*store, 6, 0, 50, quiet, height - quiet);
    const int symbol = barChain(*store, 8, 2, width - 3, quiet, height - quiet);
    EXPECT_EQ(store->Find_Bar_Area(0, img), 0);
    EXPECT_EQ(store->pSpots[0][four].Kind, 7);
    EXPECT_EQ(store->pSpots[0][narrow].Kind, 10); // no wider than 50 px: never tested
    EXPECT_EQ(store->pSpots[0][symbol].Kind, 11);
    ASSERT_EQ(store->barAreaCount, 1);
    EXPECT_EQ(store->barAreaSpot[0], symbol);
    // The data begin after the 17-module start and end where the stop begins.
    EXPECT_NEAR(store->barAreaDataLeft[0], quiet + 17 * 3, 0.5);
    EXPECT_NEAR(store->barAreaDataRight[0], width - quiet - 18 * 3, 0.5);
    EXPECT_NEAR(store->barAreaCwWidth[0], 17 * 3, 0.5);
    EXPECT_EQ(store->barAreaReversed[0], 0);

    store->SetBarCodeRect(0, width, height);
    EXPECT_EQ(store->barSymbolRect[0], 2);
    EXPECT_EQ(store->barSymbolRect[2], quiet);
    EXPECT_EQ(store->barSymbolRect[3], height - quiet);
    EXPECT_NEAR(store->barTopSlope, 0, 1e-4);
    EXPECT_NEAR(store->barBotIntercept, height - quiet, 1e-2);
}

TEST(CContoursBarcodeGridTest, ScanLineRecordsVoteForOneArea) {
    using quindle::barcodes::ScanRecord;
    // A scan line whose left guard needed a join: data edges 100 and 400, 3 px modules.
    const ScanRecord joined{7, false, 100, 400, 51, true, false, false, 3, 3};
    const auto moved = [&](float left, float right, float cw) {
        ScanRecord r = joined;
        r.dataLeft = left, r.dataRight = right, r.cwWidth = cw;
        return r;
    };
    struct Case {
        const char* name;
        std::vector<ScanRecord> records;
        bool area;
        float left, right;
    };
    // Compact lines whose right modules are far from the module voted: a single right value is taken.
    ScanRecord compactLeft = joined;
    compactLeft.compact = true;
    compactLeft.rightMerged = true;
    compactLeft.rightModule = 5;
    // Joined left guards measuring 5 px against a 7 px module vote: no left value at all.
    ScanRecord compactNone = joined;
    compactNone.compact = true;
    compactNone.leftModule = 5;
    compactNone.rightModule = 7;
    ScanRecord reversed = joined;
    reversed.reversed = true;
    const Case cases[] = {
        {"one record", {joined}, false, 0, 0},
        {"two within 5 px", {joined, moved(104, 396, 55)}, true, 102, 398},
        {"two, data left 5 px apart", {joined, moved(105, 400, 51)}, false, 0, 0},
        {"two, data right 5 px apart", {joined, moved(100, 405, 51)}, false, 0, 0},
        {"two, codeword width 5 px apart", {joined, moved(100, 400, 56)}, false, 0, 0},
        {"two of either orientation", {joined, reversed}, false, 0, 0},
        {"three: medians", {joined, moved(90, 410, 51), moved(101, 401, 51)}, true, 100, 401},
        {"compact majority, one right value", {compactLeft, compactLeft, joined}, true, 100, 400},
        {"compact majority, no left value", {compactNone, compactNone, compactNone}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quindle::barcodes::VotedArea area;
        ASSERT_EQ(quindle::barcodes::voteScanRecords(c.records.data(), int(c.records.size()), area), c.area);
        if (!c.area)
            continue;
        EXPECT_FLOAT_EQ(area.dataLeft, c.left);
        EXPECT_FLOAT_EQ(area.dataRight, c.right);
        EXPECT_EQ(area.spot, 7);
        EXPECT_FALSE(area.reversed);
    }
}

TEST(CContoursBarcodeGridTest, SelectionAndLineTurn) {
    float v[7] = {5, 1, 4, 1, 9, 2, 6};
    int index[7] = {0, 1, 2, 3, 4, 5, 6};
    const float original[7] = {5, 1, 4, 1, 9, 2, 6};
    for (int k = 0; k < 7; ++k) {
        const float* at = Median_Float(v, 7, k, index);
        ASSERT_EQ(at, v + k);
        std::vector<float> sorted(original, original + 7);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(*at, sorted[size_t(k)]);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(v[i], original[index[i]]); // the indices follow every move
    }
    int n[3] = {3, 2, 1};
    EXPECT_EQ(*Median_Int(n, 3, 1), 2);
    EXPECT_EQ(Median_Int(n, 3, 3), nullptr);
    EXPECT_EQ(Median_Int(n, 0, 0), nullptr);

    // A quarter turn about (50, 25) of a 101 x 51 image (halves taken as integers).
    SLine line{};
    line.x1 = 60, line.y1 = 25, line.x2 = 50, line.y2 = 35;
    CContours::LineRotate(static_cast<float>(M_PI / 2), line, 101, 51);
    EXPECT_NEAR(line.x1, 50, 1e-4);
    EXPECT_NEAR(line.y1, 35, 1e-4);
    EXPECT_NEAR(line.x2, 40, 1e-4);
    EXPECT_NEAR(line.y2, 25, 1e-4);

    auto store = std::make_unique<CContours>();
    store->barAreaCount = 3;
    CImage img(10, 10, 8);
    EXPECT_EQ(store->Find_Bar_Area2(img), 0);
    EXPECT_EQ(store->barAreaCount, 0);
}
