// The PDF417 reading driver of the contour store on drawn zint symbols: clean readings at several
// levels, widths and module sizes upright and upside down, no symbol, illegal grid sizes, unread cells,
// the read again with the stored grid, and the diagnostic drawing of the state.
#include "CContours.h"

#include "Pdf417Grids.h"
#include "barcodes/BarcodeReadersInternal.h"
#include "barcodes/CPdf417.h"
#include "support/SpotFixtures.h"
#include "support/TraceLog.h"
#include "support/ZintSymbols.h"

#include "CImage.h"
#include "MfcCollections.h"
#include "QuindleThresholds.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kPaper = 235, kInk = 20;

struct DrawnField {
    CImage page;
    std::string text; // what the symbol holds
    int left = 0, top = 0;
};

// A zint symbol with the given data columns, level and rows, on a page with a 40 px margin.
DrawnField drawnField(int dataColumns, int level, int rows, int modulePx, int rowHeightPx,
                      bool turned = false) {
    DrawnField f;
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(dataColumns, level, rows);
    f.text = s.data;
    zint_symbols::MatrixDrawing how;
    how.modulePx = modulePx;
    how.rowHeightPx = rowHeightPx;
    how.ink = kInk;
    how.paper = kPaper;
    CImage symbol = zint_symbols::drawMatrixSymbol(s, how);
    if (symbol.GetWidth() <= 0)
        return f;
    f.left = f.top = 40;
    f.page = CImage(symbol.GetWidth() + 80, symbol.GetHeight() + 80, 8);
    f.page.Set(kPaper);
    for (int y = 0; y < symbol.GetHeight(); ++y)
        std::copy(symbol.GetPtrXY(0, y), symbol.GetPtrXY(0, y) + symbol.GetWidth(),
                  f.page.GetPtrXY(40, 40 + y));
    if (turned)
        f.page.Rotate90ClockWise(2);
    return f;
}

std::string decodedText() {
    std::vector<wchar_t> out(5000, 0);
    int length = 4096;
    g_Pdf417.Get_Result_Text(out.data(), length);
    return std::string(out.begin(), out.begin() + length);
}

void freshStore() {
    CContours& store = mainContours;
    store.bBarEdgesReady = 0;
    store.pBarDebugList = nullptr;
    store.barAreaCount = 0;
    store.barRowCount = 0;
    store.barColCount = 0;
    g_Pdf417.m_bReversed = 0;
}

// Paints the data cell (row r, data column c) of a field drawn by drawnField paper-white.
void blankCell(DrawnField& f, int r, int c, int modulePx, int rowHeightPx) {
    const int quiet = 2 * modulePx;
    const int x0 = f.left + quiet + (17 + 17 + 17 * c) * modulePx;
    const int y0 = f.top + quiet + r * rowHeightPx;
    for (int y = y0; y < y0 + rowHeightPx; ++y) {
        BYTE* p = f.page.GetPtrXY(x0, y);
        std::fill(p, p + 17 * modulePx, BYTE(kPaper));
    }
}

} // namespace

TEST(CContoursBarcodeSegmentationTest, ZintFieldsReadCleanlyUprightAndUpsideDown) {
    struct Case {
        int dataColumns, level, rows, modulePx, rowHeightPx;
        bool turned;
    };
    // The symbol of 5 columns, level 0, 8 rows is read by no mechanism: see the test below.
    const Case cases[] = {
        {5, 2, 10, 3, 9, false},  {10, 1, 9, 3, 9, false}, {10, 3, 12, 3, 9, false}, {3, 4, 20, 3, 9, false},
        {16, 5, 14, 3, 9, false}, {28, 2, 8, 3, 9, false}, {6, 2, 7, 4, 12, false},  {12, 2, 10, 4, 12, true},
        {8, 3, 12, 4, 12, true},  {12, 2, 10, 3, 9, true}, {20, 4, 16, 3, 9, true},  {29, 1, 6, 3, 9, false},
        {30, 2, 7, 3, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("columns " + std::to_string(c.dataColumns) + " level " + std::to_string(c.level) +
                     " module " + std::to_string(c.modulePx) + (c.turned ? " turned" : ""));
        DrawnField f = drawnField(c.dataColumns, c.level, c.rows, c.modulePx, c.rowHeightPx, c.turned);
        ASSERT_GT(f.page.GetWidth(), 0);
        freshStore();
        int flags = 0;
        EXPECT_TRUE(mainContours.Image_Segmentation_For_BarCode(f.page, 0, flags, false));
        EXPECT_EQ(flags, 1);
        EXPECT_EQ(mainContours.barRowCount - 1, c.rows);
        EXPECT_EQ(mainContours.barColCount, c.dataColumns + 2);
        EXPECT_EQ(g_Pdf417.m_bReversed != 0, c.turned);
        EXPECT_EQ(decodedText(), f.text);
    }
}

// The Canny step leaves edge-chain numbers in the spot links; the bar chains are built regardless, so
// the bar-spot mechanism finds clean symbols itself, and the guard-pattern locator runs only when no
// bar-spot area was found. A symbol whose spot grid misses a faint row boundary (5 columns, level 0, 8
// rows: the boundary under the third row holds 13 edge steps against a threshold of 7) is then not read.
TEST(CContoursBarcodeSegmentationTest, BarSpotAreaFirstAndTheLocatorOnlyWithoutOne) {
    struct Case {
        int dataColumns, level, rows;
        bool turned, read;
    };
    const Case cases[] = {
        {10, 1, 9, false, true},
        {16, 5, 14, false, true},
        {12, 2, 10, true, true},
        {5, 0, 8, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("columns " + std::to_string(c.dataColumns) + " level " + std::to_string(c.level));
        DrawnField f = drawnField(c.dataColumns, c.level, c.rows, 3, 9, c.turned);
        ASSERT_GT(f.page.GetWidth(), 0);
        freshStore();
        TraceLog log;
        int flags = 0;
        const bool read = mainContours.Image_Segmentation_For_BarCode(f.page, 0, flags, false);
        EXPECT_TRUE(log.has("Found barcode using first mechanism"));
        EXPECT_FALSE(log.has("Found Pdf417 using second mechanism"));
        EXPECT_EQ(read && flags == 1, c.read);
        if (c.read) {
            EXPECT_EQ(mainContours.barRowCount - 1, c.rows);
            EXPECT_EQ(decodedText(), f.text);
        }
    }
}

TEST(CContoursBarcodeSegmentationTest, NoSymbolIsNoAreaAndTrue) {
    CImage page(300, 200, 8);
    page.Set(kPaper);
    for (int y = 60; y < 90; ++y)
        std::fill(page.GetPtrXY(50, y), page.GetPtrXY(50, y) + 120, BYTE(kInk));
    freshStore();
    TraceLog log;
    int flags = 0;
    EXPECT_TRUE(mainContours.Image_Segmentation_For_BarCode(page, 0, flags, false));
    EXPECT_EQ(flags, 40);
    EXPECT_EQ(mainContours.barAreaCount, 0);
    EXPECT_FALSE(log.has("Illegal Pdf417 size"));
}

TEST(CContoursBarcodeSegmentationTest, StoredGridsOfIllegalSizeAreRefused) {
    DrawnField f = drawnField(5, 2, 10, 3, 9);
    struct Case {
        int rows, columns;
        bool legal;
    };
    // Columns with the two row indicators: 3 to 32 (1 to 30 data columns).
    const Case cases[] = {{2, 7, false}, {91, 7, false}, {10, 33, false}, {10, 2, false}, {3, 7, true},
                          {90, 7, true}, {10, 3, true},  {10, 31, true},  {10, 32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        freshStore();
        CContours& store = mainContours;
        store.barAreaCount = 1;
        store.barRowCount = c.rows + 1;
        store.barColCount = c.columns;
        store.barGridRows = c.rows;
        store.barGridCols = c.columns;
        store.barSymbolRect[0] = 40, store.barSymbolRect[1] = 60, store.barSymbolRect[2] = 40;
        store.barSymbolRect[3] = 60;
        TraceLog log;
        int flags = 2; // read again with the stored grid
        const bool read = store.Image_Segmentation_For_BarCode(f.page, 0, flags, false);
        EXPECT_EQ(log.has("Illegal Pdf417 size"), !c.legal);
        if (!c.legal) {
            EXPECT_FALSE(read);
            EXPECT_EQ(flags, 2);
            EXPECT_EQ(store.barAreaCount, 0);
            if (c.columns >= 3 && c.rows >= 1) {
                const std::string expected = "Illegal Pdf417 size: " + std::to_string(c.rows) +
                                             " (should be < 90 and > 3) " + std::to_string(c.columns);
                EXPECT_TRUE(log.has(expected.c_str())) << log.text;
            }
        }
        EXPECT_FALSE(log.has("Found Pdf417 using second mechanism"));
    }
}

TEST(CContoursBarcodeSegmentationTest, StoredGridIsReadAgainAndUnreadCellsGiveFour) {
    const int module = 3, rowHeight = 9;
    DrawnField f = drawnField(6, 2, 10, module, rowHeight);
    freshStore();
    CContours& store = mainContours;
    int flags = 0;
    ASSERT_TRUE(store.Image_Segmentation_For_BarCode(f.page, 0, flags, false));
    ASSERT_EQ(flags, 1);
    {
        // Entry flags 1: the same grid, no area search.
        TraceLog log;
        g_Pdf417.m_iTextLen = 0;
        flags = 1;
        EXPECT_TRUE(store.Image_Segmentation_For_BarCode(f.page, 0, flags, false));
        EXPECT_EQ(flags, 1);
        EXPECT_EQ(decodedText(), f.text);
        EXPECT_FALSE(log.has("Found Pdf417 using second mechanism"));
    }
    // Twelve blank data cells stay unread at every threshold: more than level 2 corrects, more than the
    // erasure search takes, and too many to decode.
    for (int k = 0; k < 12; ++k)
        blankCell(f, 1 + k % 8, k / 8 * 3 + 1, module, rowHeight);
    CStringArray lines;
    store.pBarDebugList = &lines;
    g_Pdf417.m_iTextLen = 777; // decoding would reset it
    flags = 1;
    EXPECT_FALSE(store.Image_Segmentation_For_BarCode(f.page, 0, flags, false));
    store.pBarDebugList = nullptr;
    EXPECT_EQ(flags, 4);
    EXPECT_EQ(g_Pdf417.m_iTextLen, 777);
    ASSERT_GT(lines.GetSize(), 0);
    EXPECT_EQ(CString(lines.GetAt(lines.GetSize() - 1)),
              CString(L"# Finished computation using 5 thresholds"));
    // Every one of the five thresholds left at least the twelve blank cells unread (their neighbours'
    // edges may go with them).
    int attempts = 0;
    for (int i = 0; i < lines.GetSize(); ++i) {
        int unread = -1;
        if (swscanf(lines.GetAt(i).GetString(), L"# known errors in reading %d", &unread) == 1) {
            ++attempts;
            EXPECT_GE(unread, 12);
        }
    }
    EXPECT_EQ(attempts, 5);
}

TEST(CContoursBarcodeSegmentationTest, OneUnreadCellIsRepairedAfterOneThreshold) {
    const int module = 3, rowHeight = 9;
    DrawnField f = drawnField(6, 2, 10, module, rowHeight);
    blankCell(f, 4, 2, module, rowHeight);
    freshStore();
    CStringArray lines;
    mainContours.pBarDebugList = &lines;
    int flags = 0;
    EXPECT_TRUE(mainContours.Image_Segmentation_For_BarCode(f.page, 0, flags, false));
    mainContours.pBarDebugList = nullptr;
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(decodedText(), f.text);
    ASSERT_GT(lines.GetSize(), 0);
    EXPECT_EQ(CString(lines.GetAt(lines.GetSize() - 1)),
              CString(L"# Finished computation using 1 thresholds"));
}

TEST(CContoursBarcodeSegmentationTest, DrawingShowsTheStoredGrid) {
    DrawnField f = drawnField(5, 2, 10, 3, 9);
    freshStore();
    int flags = 0;
    ASSERT_TRUE(mainContours.Image_Segmentation_For_BarCode(f.page, 0, flags, false));
    CImage drawn(f.page.GetWidth(), f.page.GetHeight(), 8);
    drawn.Set(0);
    mainContours.barGridRows = mainContours.barRowCount - 1;
    mainContours.barGridCols = mainContours.barColCount;
    Draw_BarCode_Graphics(drawn);
    int counts[256] = {};
    for (int y = 0; y < drawn.GetHeight(); ++y)
        for (int x = 0; x < drawn.GetWidth(); ++x)
            ++counts[drawn.GetPtrXY(x, y)[0]];
    EXPECT_GT(counts[250], f.page.GetWidth()); // row boundaries
    EXPECT_GT(counts[251], 100);               // top and bottom lines
    EXPECT_GT(counts[252], 100);               // column lines
    // Sixteen 3-pixel ticks inside every cell.
    EXPECT_GE(counts[255], 10 * 7 * 16 * 2);
}

TEST(CContoursBarcodeSegmentationTest, ChainLinesAreDrawnAndShortChainsMarked) {
    auto store = spot_fixtures::makeStore();
    // Chains of n bars 10 px apart along y = 40 + x / 10, heads of kind 10.
    const auto chain = [&](int n, int x0) {
        int head = -1, previous = -1;
        for (int k = 0; k < n; ++k) {
            const int x = x0 + 10 * k;
            const int i = spot_fixtures::addRawSpot(*store, 0, x, 30, {});
            SPOT_INFO& s = store->pSpots[0][i];
            s.Left = UINT16(x - 2), s.Right = UINT16(x + 2), s.Top = 30, s.Bottom = 60;
            s.CenterX = float(x), s.CenterY = 40 + x / 10.0f;
            s.Kind = k == 0 ? 10 : 9;
            if (previous >= 0)
                store->pSpots[0][previous].NextInChain = INT16(i);
            else
                head = i;
            previous = i;
        }
        return head;
    };
    const int shortHead = chain(4, 20);
    const int longHead = chain(8, 100);
    CImage img(260, 100, 8);
    img.Set(0);
    store->Draw_HLines(0, img, 253);
    EXPECT_EQ(store->pSpots[0][shortHead].Kind, 7);
    EXPECT_EQ(store->pSpots[0][longHead].Kind, 10);
    // The line runs from the head's left (98) to the largest right (172) through the centres.
    EXPECT_EQ(img.GetPtrXY(98, 50)[0], 253);
    EXPECT_EQ(img.GetPtrXY(140, 54)[0], 253);
    EXPECT_EQ(img.GetPtrXY(172, 57)[0], 253);
    EXPECT_EQ(img.GetPtrXY(60, 46)[0], 0); // nothing for the short chain
    EXPECT_EQ(img.GetPtrXY(180, 58)[0], 0);
}

TEST(CContoursBarcodeSegmentationTest, SymbolBinarisationIsTheValleyCutOfEachRow) {
    // A drawn symbol under uneven light, binarised by the reading at each of its offsets: every row of
    // the symbol rectangle (widened by 5 columns, its bottom at most four rows above the image's) is the
    // valley cut of that row, and everything else stays white. Rectangles reaching past the image are
    // clamped to it.
    DrawnField f = drawnField(4, 2, 6, 2, 6);
    CImage& page = f.page;
    for (int y = 0; y < page.GetHeight(); ++y) {
        BYTE* row = page.GetPtrXY(0, y);
        for (int x = 0; x < page.GetWidth(); ++x)
            row[x] =
                static_cast<BYTE>(std::clamp(int(row[x]) - (x * 40) / page.GetWidth() + (y % 7), 0, 255));
    }
    const int w = page.GetWidth(), h = page.GetHeight();
    CContours& store = mainContours;
    const int saved[4] = {store.barSymbolRect[0], store.barSymbolRect[1], store.barSymbolRect[2],
                          store.barSymbolRect[3]};
    const struct {
        const char* name;
        int rect[4]; // left, right, top, bottom
    } cases[] = {
        {"inside", {f.left + 3, w - f.left - 3, f.top + 2, h - f.top - 2}},
        {"past every side", {-20, w + 20, -10, h + 10}},
        {"one column", {30, 30, 10, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::copy(c.rect, c.rect + 4, store.barSymbolRect);
        const int x0 = std::max(c.rect[0] - 5, 0), x1 = std::min(c.rect[1] + 5, w - 1);
        const int top = std::max(c.rect[2], 0), bottom = std::min(c.rect[3], h - 4);
        for (const int offset : {0, -3, -6, 3, 6}) {
            SCOPED_TRACE(offset);
            CImage bin;
            store.BarCode2BW(page, bin, offset);
            ASSERT_EQ(bin.GetWidth(), w);
            ASSERT_EQ(bin.GetHeight(), h);
            std::vector<unsigned char> cut(static_cast<size_t>(x1 - x0 + 1));
            for (int y = 0; y < h; ++y) {
                const bool inRows = y >= top && y <= bottom;
                if (inRows)
                    CutLines_ByVallys(page, x0, x1, y, cut.data(), offset);
                const BYTE* got = bin.GetPtrXY(0, y);
                for (int x = 0; x < w; ++x) {
                    const int want = inRows && x >= x0 && x <= x1 ? cut[size_t(x - x0)] : 255;
                    ASSERT_EQ(got[x], want) << x << "," << y;
                }
            }
        }
    }
    std::copy(saved, saved + 4, store.barSymbolRect);
}
