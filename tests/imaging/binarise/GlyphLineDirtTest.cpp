// Dirt removal along the edges of glyph-line images: specks touching the edge are erased and strokes
// crossing the band kept by all four tracers, single pixels stay, and the row-histogram cutters clear
// sparse edge rows.
#include "QuindleBinarise.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

constexpr int kW = 60, kH = 30;

// A speck of 8 x 3 pixels at columns 5..12 touching the top (or bottom) edge, a stroke of columns 30..32
// through the whole height, and a lone dark pixel at column 45 on the edge row.
CImage glyphLine(bool top, int speckRows = 3) {
    return gray(kW, kH, [=](int x, int y) {
        const bool speckRow = top ? y < speckRows : y >= kH - speckRows;
        const bool edgeRow = top ? y == 0 : y == kH - 1;
        if ((speckRow && x >= 5 && x <= 12) || (x >= 30 && x <= 32) || (edgeRow && x == 45))
            return 0;
        return 240;
    });
}

struct TracerCase {
    const char* name;
    bool top;
    BYTE erased;
    std::function<bool(CImage&, int)> run; // (image, N)
};

const std::vector<TracerCase>& tracerCases() {
    static const std::vector<TracerCase> cases = {
        {"top", true, 251, [](CImage& i, int n) { return fnQuindle_Remove_Top_Dirth(i, n); }},
        {"top new", true, 251, [](CImage& i, int n) { return fnQuindle_Remove_Top_Dirth_New(i, n, 8); }},
        {"bottom", false, 250, [](CImage& i, int n) { return fnQuindle_Remove_Bot_Dirth(i, n); }},
        {"bottom new", false, 250,
         [](CImage& i, int n) { return fnQuindle_Remove_Bot_Dirth_New(i, n, kH - 8); }},
    };
    return cases;
}

} // namespace

TEST(GlyphLineDirtTest, TracersEraseSpecksAndKeepStrokes) {
    for (const TracerCase& c : tracerCases()) {
        SCOPED_TRACE(c.name);
        CImage img = glyphLine(c.top);
        c.run(img, 2);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const BYTE v = px8(img, x, y);
                const bool speck = (c.top ? y < 3 : y >= kH - 3) && x >= 5 && x <= 12;
                if (speck) {
                    ASSERT_EQ(v, c.erased) << x << "," << y;
                } else if (x >= 30 && x <= 32) {
                    ASSERT_EQ(v, 0) << x << "," << y;
                }
            }
        EXPECT_EQ(px8(img, 45, c.top ? 0 : kH - 1), 0); // the lone pixel never goes
    }
}

TEST(GlyphLineDirtTest, ResultTellsWhetherTheLastScannedRowErased) {
    for (const TracerCase& c : tracerCases()) {
        SCOPED_TRACE(c.name);
        // A speck of rows 2..3 from the edge starts on the last scanned row (N = 2) and is erased there.
        CImage low = gray(kW, kH, [&](int x, int y) {
            const int d = c.top ? y : kH - 1 - y;
            return d >= 2 && d <= 3 && x >= 5 && x <= 12 ? 0 : 240;
        });
        EXPECT_TRUE(c.run(low, 2));
        // The speck touching the edge is erased while row 0 is scanned, not on the last row.
        CImage edge = glyphLine(c.top);
        EXPECT_FALSE(c.run(edge, 2));
    }
}

TEST(GlyphLineDirtTest, BadInputChangesNothing) {
    for (const TracerCase& c : tracerCases()) {
        SCOPED_TRACE(c.name);
        CImage colour(kW, kH, 24);
        const CImage colourBefore = colour;
        EXPECT_FALSE(c.run(colour, 2));
        EXPECT_TRUE(samePixels(colour, colourBefore));
        CImage img = glyphLine(c.top);
        const CImage before = img;
        EXPECT_FALSE(c.run(img, -1));
        EXPECT_TRUE(samePixels(img, before));
        // A row count beyond the image is clipped to it: the stroke still reaches past the band.
        c.run(img, 500);
        EXPECT_EQ(px8(img, 31, kH / 2), 0);
        CImage empty;
        EXPECT_FALSE(c.run(empty, 2));
    }
    // Band limits outside the image are clipped.
    CImage img = glyphLine(true);
    fnQuindle_Remove_Top_Dirth_New(img, 2, 9999);
    fnQuindle_Remove_Bot_Dirth_New(img, 2, -40);
    fnQuindle_Remove_Top_Dirth_New(img, 2, 0);
    EXPECT_EQ(px8(img, 31, kH / 2), 0);
}

TEST(GlyphLineDirtTest, HistogramCutClearsSparseEdgeRows) {
    // Text rows 8..21 full of ink on 40 columns; rows 1 and 27 hold a few dark pixels of dirt.
    CImage img = gray(kW, kH, [](int x, int y) {
        if (y >= 8 && y <= 21 && x >= 10 && x < 50)
            return 0;
        return (y == 1 || y == 27) && x < 3 ? 0 : 240;
    });
    fnQuindle_RemoveTopBotDirth_ByHisto(img, true, false);
    // s of row 7 is (2 x 40 + 40) / 10 = 12, below 40 / 4: rows 0..5 go, row 6 ((40) / 10 = 4) too.
    for (int y = 0; y < kH; ++y) {
        SCOPED_TRACE(y);
        const bool cleared = y <= 6;
        EXPECT_EQ(px8(img, 20, y) == 254, cleared);
    }
    fnQuindle_RemoveTopBotDirth_ByHisto(img, false, true);
    EXPECT_EQ(px8(img, 0, 27), 254);
    EXPECT_EQ(px8(img, 20, 21), 0);

    CImage shallow = constant(20, 4, 0);
    const CImage before = shallow;
    fnQuindle_RemoveTopBotDirth_ByHisto(shallow, true, true);
    EXPECT_TRUE(samePixels(shallow, before));
}

TEST(GlyphLineDirtTest, TulkCutLosesTheUpperHalfAboveAnEmptyMiddleRow) {
    // Ink on rows 2..13 and 16..27: the middle row 15 is empty.
    CImage img = gray(kW, kH, [](int x, int y) {
        return ((y >= 2 && y <= 13) || (y >= 16 && y <= 27)) && x % 3 == 0 ? 0 : 240;
    });
    fnQuindle_RemoveTopBotDirth_ByHisto_Tulk(img, true, false);
    for (int y = 0; y < 15; ++y)
        EXPECT_EQ(px8(img, 0, y), 250) << y;
    EXPECT_EQ(px8(img, 0, 16), 0);
    // Going down from the middle, row 15 is already ink-free: everything from it down goes.
    fnQuindle_RemoveTopBotDirth_ByHisto_Tulk(img, false, true);
    EXPECT_EQ(px8(img, 0, 20), 250);

    // No ink-free row below the middle: only the last row is cleared.
    CImage full = constant(10, 10, 0);
    fnQuindle_RemoveTopBotDirth_ByHisto_Tulk(full, false, true);
    EXPECT_EQ(px8(full, 3, 9), 250);
    EXPECT_EQ(px8(full, 3, 8), 0);
    CImage colour(10, 10, 24);
    const CImage before = colour;
    fnQuindle_RemoveTopBotDirth_ByHisto_Tulk(colour, true, true);
    EXPECT_TRUE(samePixels(colour, before));
}
