// The quick look for bars before the readers run: drawn symbols show their bars upright or lying, also
// tilted and blurred, a stacked symbol shows its guard patterns, and textures and text of bent or short
// edges show none; an image too small to judge counts as showing bars.
#include "barcodes/BarEvidence.h"

#include "support/ZintSymbols.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <cstdint>

using quindle::barcodes::BarEvidence;
using quindle::barcodes::measureBarEvidence;

namespace {

// Blobs of random grey on a grid of cells, cell side px, each pixel varied a little (a carpet, gravel).
CImage texture(int w, int h, int cellPx, uint32_t seed) {
    CImage img(w, h, 8);
    uint32_t state = seed;
    const auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    std::vector<int> cells(static_cast<size_t>((w / cellPx + 2) * (h / cellPx + 2)));
    for (int& c : cells)
        c = 40 + int(next() % 180);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Cells shifted row by row, so that their borders are neither straight nor level.
            const int cx = (x + (y / cellPx) * 3) / cellPx, cy = y / cellPx;
            *img.GetPtrXY(x, y) =
                BYTE(cells[size_t(cy * (w / cellPx + 2) + cx % (w / cellPx + 2))] + int(next() % 16));
        }
    return img;
}

// Rows of letter-like strokes: short upright strokes 10 px tall, in lines 24 px apart.
CImage textLines(int w, int h) {
    CImage img(w, h, 8);
    img.Set(235);
    for (int top = 8; top + 12 < h; top += 24)
        for (int x = 6; x + 2 < w; x += 5 + (x / 5) % 3)
            for (int y = top; y < top + 10; ++y)
                for (int dx = 0; dx < 2; ++dx)
                    *img.GetPtrXY(x + dx, y) = 30;
    return img;
}

} // namespace

TEST(BarEvidenceTest, SymbolsShowTheirBarsTexturesShowNone) {
    const zint_symbols::Symbol code128{BARCODE_CODE128, "QUINDLE-64"};
    const zint_symbols::Symbol ean13{BARCODE_EANX, "400638133393"};
    zint_symbols::Drawing plain;
    plain.barHeightPx = 120;
    zint_symbols::Drawing lying = plain;
    lying.quarterTurns = 1;
    zint_symbols::Drawing tiltedBlurred = plain;
    tiltedBlurred.turnDeg = 12;
    tiltedBlurred.blurSigma = 1.2f;
    tiltedBlurred.modulePx = 2;
    zint_symbols::Drawing faint = plain;
    faint.ink = 150;
    faint.paper = 190;
    struct Case {
        const char* name;
        CImage image;
        bool upright, lying;
    };
    const Case cases[] = {
        {"Code 128 upright", zint_symbols::drawSymbol(code128, plain), true, false},
        {"Code 128 lying", zint_symbols::drawSymbol(code128, lying), false, true},
        {"EAN-13 tilted and blurred", zint_symbols::drawSymbol(ean13, tiltedBlurred), true, false},
        {"EAN-13 of little contrast", zint_symbols::drawSymbol(ean13, faint), true, false},
        {"PDF417", zint_symbols::drawMatrixSymbol({BARCODE_PDF417, "Quindle PDF417 sample text"}), true,
         false},
        {"texture", texture(640, 480, 6, 7), false, false},
        {"texture of larger blobs", texture(640, 480, 11, 3), false, false},
        {"text", textLines(400, 300), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.image.GetWidth(), 0);
        const BarEvidence e = measureBarEvidence(c.image);
        EXPECT_TRUE(e.measured);
        EXPECT_EQ(e.uprightBars(), c.upright) << e.acrossRows;
        EXPECT_EQ(e.lyingBars(), c.lying) << e.acrossColumns;
        EXPECT_EQ(e.anyBars(), c.upright || c.lying);
    }
}

TEST(BarEvidenceTest, WhatCannotBeJudgedShowsBars) {
    struct Case {
        const char* name;
        CImage image;
    };
    const Case cases[] = {
        {"a strip of 20 rows", CImage(300, 20, 8)},
        {"a column of 20 pixels", CImage(20, 300, 8)},
        {"a 24-bit image", CImage(300, 300, 24)},
        {"no image", CImage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BarEvidence e = measureBarEvidence(c.image);
        EXPECT_FALSE(e.measured);
        EXPECT_TRUE(e.uprightBars());
        EXPECT_TRUE(e.lyingBars());
    }
}
