// The linear reader on symbols drawn from libzint's modules.
#include "barcodes/CBarCode1D.h"

#include "support/ZintSymbols.h"

#include <gtest/gtest.h>
#include <zint.h>

namespace {

struct Reading {
    int result;
    std::wstring text;
    std::wstring type;
    int flags;
};

Reading readImage(const CImage& img) {
    CBarCode1D reader(img);
    const RECT all{0, 0, img.GetWidth(), img.GetHeight()};
    Reading r;
    r.result = reader.BarCode1D_exist(img, all, true);
    r.text = reader.m_Text.str();
    r.type = reader.m_Type.str();
    r.flags = reader.m_iFlags;
    return r;
}

} // namespace

TEST(CBarCode1D_ZintTest, Probe) {
    using namespace zint_symbols;
    struct Case {
        int symbology;
        const char* data;
    };
    const Case cases[] = {{BARCODE_CODE128, "ABC-1234-xyz"}, {BARCODE_C25INTER, "12345678"},
                          {BARCODE_CODE39, "CODE39 TEST"},   {BARCODE_EANX, "400638133393"},
                          {BARCODE_UPCA, "03600029145"},     {BARCODE_CODABAR, "A40156B"}};
    for (const Case& c : cases) {
        for (float m : {2.0f, 3.0f, 4.0f}) {
            Drawing d;
            d.modulePx = m;
            const CImage img = drawSymbol(Symbol{c.symbology, c.data}, d);
            ASSERT_GT(img.GetWidth(), 0);
            const Reading r = readImage(img);
            printf("%d %s m=%g -> %d [%ls] %ls flags %d\n", c.symbology, c.data, m, r.result, r.text.c_str(),
                   r.type.c_str(), r.flags);
        }
    }
}
