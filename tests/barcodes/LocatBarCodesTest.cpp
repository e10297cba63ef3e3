// The whole-image barcode location and the single-barcode entry points on drawn scenes: a card back with
// a pasted Code 128 and PDF417, the store's arming rules, and the argument checks of the readers.
#include "QuindleBarcodes.h"

#include "CBarCode1D.h"
#include "barcodes/BarcodeSettings.h"
#include "support/BarcodeScenes.h"
#include "support/ZintSymbols.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

using namespace zint_symbols;

const char* const kPdfText = "IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more";

CImage cardWithBarcodes() {
    CImage card = barcode_scenes::cardBackGrey();
    Drawing d;
    d.modulePx = 3;
    d.barHeightPx = 90;
    const CImage linear = drawSymbol({BARCODE_CODE128, "RP-0042-XY"}, d);
    MatrixDrawing m;
    m.modulePx = 3;
    m.rowHeightPx = 9;
    m.quietModules = 10;
    const CImage pdf = drawMatrixSymbol({BARCODE_PDF417, kPdfText, 8}, m);
    barcode_scenes::paste(card, linear, 40, card.GetHeight() - linear.GetHeight() - 20);
    barcode_scenes::paste(card, pdf, card.GetWidth() - pdf.GetWidth() - 30,
                          card.GetHeight() - pdf.GetHeight() - 140);
    return card;
}

std::vector<std::pair<std::wstring, std::wstring>> storeContents() {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    CString code, type;
    int kind = 0;
    while (fnQuindle_GetNextBarcode(code, type, kind))
        out.push_back({std::wstring(type.GetString()), std::wstring(code.GetString())});
    return out;
}

// Runs the armed whole-image location on a symbol drawn alone and tells whether it stored the text as a
// PDF417.
bool locatesPdf417(CImage& sym, const std::string& text) {
    fnQuindle_SetAutoComputeBarcodes(true);
    fnQuindle_LocatBarCodes(sym, 0, false);
    bool read = false;
    for (const auto& [type, code] : storeContents())
        read |= type == L"Pdf417" && code == std::wstring(text.begin(), text.end());
    fnQuindle_SetAutoComputeBarcodes(false);
    return read;
}

TEST(LocatBarCodesTest, ArmedRunStoresLinearAndPdf417) {
    CImage card = cardWithBarcodes();
    fnQuindle_SetAutoComputeBarcodes(true);
    fnQuindle_LocatBarCodes(card, 0, false);
    EXPECT_FALSE(g_BarcodeResults.autoCompute);
    const auto results = storeContents();
    bool pdf = false;
    for (const auto& [type, code] : results)
        if (type == L"Pdf417")
            pdf = code == std::wstring(kPdfText, kPdfText + strlen(kPdfText));
    EXPECT_TRUE(pdf) << results.size() << " results";
    // Unarmed: the store is emptied and nothing is read.
    CImage again = cardWithBarcodes();
    fnQuindle_LocatBarCodes(again, 0, false);
    EXPECT_EQ(fnQuindle_GetNumOfResultBarcodes(), 0);
}

TEST(LocatBarCodesTest, NarrowPdf417IsStoredUprightAndTurned) {
    // Two and three data columns: too few full-height lines for a linear code, read all the same.
    const struct { int columns, module; } cases[] = {{2, 2}, {2, 3}, {2, 4}, {3, 2}, {3, 3}};
    for (const auto& c : cases)
        for (bool turned : {false, true}) {
            SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.module) + " px" +
                         (turned ? ", turned" : ""));
            MatrixDrawing m;
            m.modulePx = c.module;
            m.rowHeightPx = 3 * c.module;
            m.quietModules = 10;
            const CImage sym = drawMatrixSymbol({BARCODE_PDF417, kPdfText, c.columns}, m);
            ASSERT_GT(sym.GetWidth(), 0);
            CImage page(std::max(900, sym.GetWidth() + 200), std::max(700, sym.GetHeight() + 200), 8);
            page.Set(235);
            barcode_scenes::paste(page, sym, 100, 100);
            if (turned)
                page.Rotate90ClockWise(2);
            fnQuindle_SetAutoComputeBarcodes(true);
            fnQuindle_LocatBarCodes(page, 0, false);
            const auto results = storeContents();
            ResetBarcodeResults();
            fnQuindle_SetAutoComputeBarcodes(false);
            bool pdf = false;
            for (const auto& [type, code] : results)
                pdf |= type == L"Pdf417" && code == std::wstring(kPdfText, kPdfText + strlen(kPdfText));
            EXPECT_TRUE(pdf) << results.size() << " results";
        }
}

// Small PDF417 symbols, modules of 1 and 2 px with rows of 3 and 4 px, alone in an image the size of the
// symbol: the crop detection finds no rectangle in them as they stand (bar lines under 50 px, codewords
// under 30 px) and reads them in the section enlarged.
TEST(LocatBarCodesTest, SmallPdf417AreReadEnlarged) {
    const struct { int module, rowHeight, columns; } cases[] = {{1, 3, 4}, {2, 3, 4}, {2, 4, 8}};
    const std::string text = "-ActiveBarcode-ABCDEFGHIJKLMNOPQRSTUVWXY";
    for (const auto& c : cases)
        for (int turns : {0, 2}) {
            SCOPED_TRACE(std::to_string(c.module) + " px modules, " + std::to_string(c.rowHeight) +
                         " px rows" + (turns ? ", turned" : ""));
            MatrixDrawing m;
            m.modulePx = c.module;
            m.rowHeightPx = c.rowHeight;
            m.quietModules = 8;
            CImage sym = drawMatrixSymbol({BARCODE_PDF417, text, c.columns}, m);
            ASSERT_GT(sym.GetWidth(), 0);
            if (turns)
                sym.Rotate90ClockWise(turns);
            EXPECT_TRUE(locatesPdf417(sym, text));
        }
    ResetBarcodeResults();
}

// A PDF417 cut out of its image without a quiet zone: its start and stop patterns touch the border, and
// it is read with light margins added.
TEST(LocatBarCodesTest, Pdf417WithoutAQuietZoneIsReadWithMargins) {
    const std::string text = "This is just a test. And a longer one.";
    for (int turns : {0, 2}) {
        SCOPED_TRACE(turns);
        MatrixDrawing m;
        m.modulePx = 3;
        m.rowHeightPx = 9;
        m.quietModules = 0;
        CImage sym = drawMatrixSymbol({BARCODE_PDF417, text, 6}, m);
        ASSERT_GT(sym.GetWidth(), 0);
        if (turns)
            sym.Rotate90ClockWise(turns);
        EXPECT_TRUE(locatesPdf417(sym, text));
    }
    ResetBarcodeResults();
}

TEST(LocatBarCodesTest, ImagesThatReadNothingKeepTheStore) {
    g_BarcodeResults.count = 1;
    g_BarcodeResults.kind[0] = 1;
    const struct {
        const char* name;
        CImage image;
    } cases[] = {
        {"16 bits", CImage(200, 100, 16)},
        {"blank page: no section",
         [] {
             CImage i(400, 300, 8);
             i.Set(240);
             return i;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = c.image;
        fnQuindle_SetAutoComputeBarcodes(true);
        fnQuindle_LocatBarCodes(img, 0, false);
        EXPECT_EQ(g_BarcodeResults.count, 1);
    }
    ResetBarcodeResults();
    fnQuindle_SetAutoComputeBarcodes(false);
}

TEST(LocatBarCodesTest, BilevelImagesAreReadOnEveryRoad) {
    // A 1-bit scan (the depth of fax and document scanners) reads as its grey form does.
    CImage card = cardWithBarcodes();
    ASSERT_TRUE(card.DitherTo1Bit());
    ASSERT_EQ(card.GetBitCount(), 1);
    fnQuindle_SetAutoComputeBarcodes(true);
    fnQuindle_LocatBarCodes(card, 0, false);
    const auto results = storeContents();
    bool linear = false, pdf = false;
    for (const auto& [type, code] : results) {
        linear |= type == L"Code 128" && code == L"RP-0042-XY";
        pdf |= type == L"Pdf417" && code == std::wstring(kPdfText, kPdfText + strlen(kPdfText));
    }
    EXPECT_TRUE(linear && pdf) << results.size() << " results";
    fnQuindle_SetAutoComputeBarcodes(false);

    Drawing d;
    d.modulePx = 3;
    d.barHeightPx = 70;
    CImage field = drawSymbol({BARCODE_CODE128, "RP-0042-XY"}, d);
    ASSERT_TRUE(field.DitherTo1Bit());
    wchar_t out[128];
    int length = 128, kind = 0;
    EXPECT_TRUE(fnQuindle_LocatBarCode1D(field, out, length, 0, kind, 2, true));
    EXPECT_EQ(std::wstring(out, size_t(std::max(length, 0))), L"RP-0042-XY");

    MatrixDrawing m;
    m.modulePx = 3;
    m.rowHeightPx = 9;
    m.quietModules = 10;
    CImage pdfField = drawMatrixSymbol({BARCODE_PDF417, kPdfText, 8}, m);
    ASSERT_TRUE(pdfField.DitherTo1Bit());
    int flags = 0;
    length = 128;
    EXPECT_TRUE(fnQuindle_Locat2DBarCode(pdfField, out, length, flags, true));
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(std::wstring(out, size_t(std::max(length, 0))),
              std::wstring(kPdfText, kPdfText + strlen(kPdfText)));
}

// Symbols that no rectangle of the crop detection holds are read whole: a section with no reading by the
// linear reader, and an image whose sections cut its symbol apart.
TEST(LocatBarCodesTest, SymbolsNoRectangleHoldsAreReadWhole) {
    struct Case {
        const char* name;
        CImage image;
        const wchar_t* text;
    };
    const auto page = [](int w, int h, const CImage& symbol, int x, int y) {
        CImage p(w, h, 8);
        p.Set(235);
        barcode_scenes::paste(p, symbol, x, y);
        return p;
    };
    Drawing shortBars;
    shortBars.modulePx = 3;
    shortBars.barHeightPx = 26;
    Drawing wide;
    wide.modulePx = 14;
    wide.barHeightPx = 600;
    wide.quietModules = 4;
    CImage cut = page(1500, 1000, drawSymbol({BARCODE_CODE128, "123456"}, wide), 40, 40);
    // Text under some bars joins them to taller blobs at 1/16, so that the bars become separate sections.
    for (int x : {150, 520, 900})
        for (int y = 700; y < 820; ++y)
            std::fill(cut.GetPtrXY(x, y), cut.GetPtrXY(x + 60, y), BYTE(20));
    Case cases[] = {
        {"2 of 5 with bars 26 px tall on a card",
         [&] {
             CImage card = cardWithBarcodes();
             barcode_scenes::paste(card, drawSymbol({BARCODE_C25INTER, "0053611912"}, shortBars), 420, 60);
             return card;
         }(),
         L"0053611912"},
        {"wide modules cut into sections", cut, L"123456"},
        // Thin bars printed light average out at 1/16 lighter than any section: the small image is read
        // whole as its scan lines cross bars.
        {"a small symbol printed light",
         [&] {
             Drawing thin;
             thin.modulePx = 2;
             thin.barHeightPx = 120;
             CImage p = page(360, 220, drawSymbol({BARCODE_EANX, "400638133393"}, thin), 60, 30);
             for (int y = 0; y < p.GetHeight(); ++y)
                 for (BYTE* px = p.GetPtrXY(0, y); px < p.GetPtrXY(0, y) + p.GetWidth(); ++px)
                     *px = static_cast<BYTE>(255 - (255 - *px) * 2 / 5);
             return p;
         }(),
         L"4006381333931"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fnQuindle_SetAutoComputeBarcodes(true);
        fnQuindle_LocatBarCodes(c.image, 1, false);
        bool read = false;
        std::wstring all;
        for (const auto& [type, code] : storeContents()) {
            read |= code.find(c.text) != std::wstring::npos;
            all += code + L" ";
        }
        EXPECT_TRUE(read) << std::string(all.begin(), all.end());
        fnQuindle_SetAutoComputeBarcodes(false);
    }
    ResetBarcodeResults();
}

// A strip of a few rows cut across a symbol's bars: too low for the scan lines every fourth row and for the
// 1/16 reduction of the sections, it is read with its rows repeated, by the location as its own section.
TEST(LocatBarCodesTest, StripsOfAFewRowsAreRead) {
    Drawing d;
    d.modulePx = 3;
    d.barHeightPx = 60;
    d.marginPx = 0;
    const CImage symbol = drawSymbol({BARCODE_C25INTER, "00123456"}, d);
    for (int rows : {4, 7, 13}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        CImage strip(symbol.GetWidth(), rows, 8);
        for (int y = 0; y < rows; ++y)
            std::copy(symbol.GetPtrXY(0, 20 + y), symbol.GetPtrXY(0, 20 + y) + symbol.GetWidth(),
                      strip.GetPtrXY(0, y));
        CBarCode1D reader(strip);
        const RECT all{0, 0, strip.GetWidth(), strip.GetHeight()};
        EXPECT_EQ(reader.BarCode1D_exist(strip, all, true), 2);
        EXPECT_EQ(reader.m_Text.str(), L"00123456");
        fnQuindle_SetAutoComputeBarcodes(true);
        fnQuindle_LocatBarCodes(strip, 0, false);
        const auto results = storeContents();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].second, L"00123456");
        fnQuindle_SetAutoComputeBarcodes(false);
    }
    ResetBarcodeResults();
}

TEST(LocatBarCodesTest, EntryPointsCheckTheirArguments) {
    wchar_t out[16];
    int length = 2, kind = 5, flags = 5;
    CImage grey(60, 40, 8);
    EXPECT_FALSE(fnQuindle_LocatBarCode1D(grey, out, length, 0, kind, 2, true));
    length = 4;
    EXPECT_FALSE(fnQuindle_Locat2DBarCode2(grey, out, length, flags, 0, true, nullptr));
    length = 16;
    CImage huge(4001, 4001, 8);
    EXPECT_FALSE(fnQuindle_LocatBarCode1D(huge, out, length, 0, kind, 0, false));
    length = 16;
    CImage deep(60, 40, 16);
    EXPECT_FALSE(fnQuindle_Locat2DBarCode2(deep, out, length, flags, 0, true, nullptr));
    // No candidate geometry: the reader finds no structure.
    length = 16;
    EXPECT_FALSE(fnQuindle_Locat2DBarCode2(grey, out, length, flags, 0, true, nullptr));
}

TEST(LocatBarCodesTest, StoredResultsFollowTheKindRules) {
    struct Reading {
        const wchar_t* text;
        int kind;
        bool upsideDown;
        int linearTurn = -1; // 0 or 1 (vertical rectangle): a linear reading; -1 a PDF417 one
        int pdf417Turn = 0;  // 1 for a PDF417 reading of a vertical rectangle
    };
    const struct {
        const char* name;
        std::vector<Reading> readings;
        int kind;
        const wchar_t* text;
        int rotation;
        int count = 1;
    } cases[] = {
        {"unverified then clean: the clean text replaces",
         {{L"OLD TEXT", 8, false}, {L"GOOD", 1, true}},
         1,
         L"GOOD",
         2},
        {"clean then unverified: slot kept, turn too",
         {{L"GOOD", 1, true}, {L"BAD", 8, false}},
         1,
         L"GOOD",
         2},
        {"found then read", {{L"", 4, false}, {L"READ", 1, false}}, 1, L"READ", 0},
        {"a vertical PDF417 keeps its rectangle's turn", {{L"TURNED", 1, false, -1, 1}}, 1, L"TURNED", 1},
        {"a vertical PDF417 read upside down", {{L"TURNED", 1, true, -1, 1}}, 1, L"TURNED", 3},
        {"a vertical PDF417 found without text keeps no turn", {{L"", 4, false, -1, 1}}, 4, L"", 0},
        {"found only: stored without text", {{L"", 4, false}}, 4, L"", 0},
        {"found by the other reader", {{L"", 40, false}}, 4, L"", 0},
        {"pieces join", {{L"AB\0CD", 1, false}}, 1, L"ABCD", 0},
        {"linear found without text: not stored", {{L"", 4, false, 0}}, 0, L"", 0, 0},
        {"linear nothing found: not stored", {{L"", 0, false, 1}}, 0, L"", 0, 0},
        {"linear read upright", {{L"RP-0042", 1, false, 0}}, 1, L"RP-0042", 0},
        {"linear check failed, vertical and turned", {{L"RP-0042", 8, true, 1}}, 8, L"RP-0042", 3},
        {"linear results take a slot each", {{L"A1", 1, false, 0}, {L"A2", 1, false, 0}}, 1, L"A1", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetBarcodeResults();
        g_BarcodeResults.rotation[0] = 7;
        for (const Reading& r : c.readings) {
            g_bBarcodeUpsideDown = r.upsideDown;
            const int length = int(std::wstring_view(r.text, 6).find(L'\0') == 2 ? 6 : wcslen(r.text));
            if (r.linearTurn >= 0) {
                g_LastBarcodeType = L"Code 128";
                StoreLinearResult(r.text, length, r.kind, RECT{1, 2, 3, 4}, r.linearTurn);
            } else {
                g_LastBarcodeType = L"Pdf417";
                StorePdf417Result(r.text, length, r.kind, RECT{1, 2, 3, 4}, r.pdf417Turn);
            }
        }
        ASSERT_EQ(g_BarcodeResults.count, c.count);
        // The slot a reading would have taken has its rotation cleared, stored or not.
        EXPECT_EQ(g_BarcodeResults.rotation[0], c.rotation);
        if (c.count == 0)
            continue;
        EXPECT_EQ(g_BarcodeResults.kind[0], c.kind);
        EXPECT_EQ(std::wstring(g_BarcodeResults.code[0].GetString()), c.text);
        EXPECT_EQ(g_BarcodeResults.rect[0], CRect(1, 2, 3, 4));
    }
    // A full store takes no further result.
    ResetBarcodeResults();
    g_BarcodeResults.count = kMaxBarcodeResults;
    StorePdf417Result(L"LATE", 4, 1, RECT{}, 0);
    StoreLinearResult(L"LATE", 4, 1, RECT{}, 0);
    EXPECT_EQ(g_BarcodeResults.count, kMaxBarcodeResults);
    ResetBarcodeResults();
    g_bBarcodeUpsideDown = false;
}

TEST(LocatBarCodesTest, DriverTable) {
    // Ignored: the store is emptied, nothing is read.
    {
        CImage card = cardWithBarcodes();
        g_bBarcodesIgnore = true;
        fnQuindle_SetAutoComputeBarcodes(true);
        fnQuindle_LocatBarCodes(card, 0, false);
        g_bBarcodesIgnore = false;
        EXPECT_EQ(fnQuindle_GetNumOfResultBarcodes(), 0);
        fnQuindle_SetAutoComputeBarcodes(false);
    }
    // Eleven symbols on a page: ten are stored.
    {
        CImage page(2000, 1500, 8);
        page.Set(235);
        Drawing d;
        d.modulePx = 3;
        d.barHeightPx = 70;
        for (int i = 0; i < 11; ++i) {
            const CImage sym = drawSymbol({BARCODE_CODE128, "SYM-" + std::to_string(i)}, d);
            barcode_scenes::paste(page, sym, 60 + (i % 3) * 640, 60 + (i / 3) * 360);
        }
        fnQuindle_SetAutoComputeBarcodes(true);
        fnQuindle_LocatBarCodes(page, 0, false);
        const auto results = storeContents();
        int read = 0;
        for (const auto& [type, code] : results)
            read += code.rfind(L"SYM-", 0) == 0;
        EXPECT_EQ(results.size(), size_t(kMaxBarcodeResults));
        EXPECT_EQ(read, kMaxBarcodeResults);
        fnQuindle_SetAutoComputeBarcodes(false);
        ResetBarcodeResults();
    }
}

TEST(LocatBarCodesTest, EntryPointTable) {
    Drawing d;
    d.modulePx = 3;
    d.barHeightPx = 70;
    wchar_t out[128];
    const CImage field = drawSymbol({BARCODE_CODE128, "RP-0042-XY"}, d);
    // Only images more than 4000 pixels both wide and high are refused.
    for (const auto& [w, h, read] :
         {std::tuple{4001, 3000, true}, std::tuple{3000, 4001, true}, std::tuple{4001, 4001, false}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        CImage big(w, h, 8);
        big.Set(235);
        barcode_scenes::paste(big, field, w / 2 - 200, h / 2 - 100);
        int length = 128, kind = 0;
        EXPECT_EQ(fnQuindle_LocatBarCode1D(big, out, length, 0, kind, 2, true), read);
        if (read) {
            EXPECT_EQ(std::wstring(out, size_t(length)), L"RP-0042-XY");
        }
    }
    // Colour fields: planes are searched red, green, blue while the last one showed bars. Red bars that
    // cannot be read (the red plane holds only the left part of the symbol) go on to green; red bars on
    // white leave no bars in the red plane, and nothing further is searched.
    const struct {
        const char* name;
        int redBars; // grey of the bars in the red plane
        bool read;
    } planes[] = {{"red plane unreadable", 20, true}, {"red plane without bars", 235, false}};
    for (const auto& c : planes) {
        SCOPED_TRACE(c.name);
        CImage colour(field.GetWidth(), field.GetHeight(), 24);
        const int cut = c.redBars == 20 ? field.GetWidth() * 3 / 5 : field.GetWidth();
        for (int y = 0; y < field.GetHeight(); ++y) {
            const BYTE* g = field.GetPtrXY(0, y);
            BYTE* px = colour.GetPtrXY(0, y);
            for (int x = 0; x < field.GetWidth(); ++x) {
                const bool bar = g[x] < 128;
                px[3 * x] = bar ? 20 : 235;                                   // blue
                px[3 * x + 1] = bar ? 20 : 235;                               // green
                px[3 * x + 2] = bar && x < cut ? BYTE(c.redBars) : BYTE(235); // red
            }
        }
        int length = 128, kind = 0;
        EXPECT_EQ(fnQuindle_LocatBarCode1D(colour, out, length, 0, kind, 2, true), c.read);
        if (c.read) {
            EXPECT_EQ(std::wstring(out, size_t(length)), L"RP-0042-XY");
        }
    }
}

} // namespace
