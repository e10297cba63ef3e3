// The whole-image barcode location and the single-barcode entry points on drawn scenes: a card back with
// a pasted Code 128 and PDF417, the store's arming rules, and the argument checks of the readers.
#include "QuindleBarcodes.h"

#include "barcodes/BarcodeSettings.h"
#include "support/BarcodeScenes.h"
#include "support/ZintSymbols.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <cstring>
#include <string>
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

} // namespace
