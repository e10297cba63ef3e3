// Glyph generation of the filter interface: a 24-bit field becomes a one-band glyph mask from the colour
// bands selected, by the per-band binarisation and by the ring-filter threshold.
#include "QuindleFilters.h"

#include "identify/TemplateRecords.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace fixtures;

namespace {

// A 200 x 60 field on light paper with two rows of glyph boxes 10 x 24: the left four in an ink that
// shows only in the red band (cyan), the right four in an ink that shows only in the blue band (yellow).
constexpr int kW = 200, kH = 60;
// (25 - 20) / 24 is cell 0, offset 5, in the red-band ink; (125 - 20) / 24 is cell 4, offset 9,
// the last column of a box in the blue-band ink.
constexpr int kRedInkX = 25, kBlueInkX = 125, kInkY = 30; // a pixel inside a glyph of each ink

CImage field() {
    CImage img(kW, kH, 24);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int blue = 225, green = 225, red = 225;
            const bool glyphRow = y >= 18 && y < 42;
            // Each cell is 24 columns wide, 10 of ink and 14 of paper; the eighth box covers
            // columns 188 to 197. Division truncates towards zero, so x = 15 would also give cell
            // 0 with a negative offset; the test x >= 20 keeps the left margin free of ink.
            const int cell = (x - 20) / 24, within = (x - 20) % 24;
            if (glyphRow && x >= 20 && cell < 8 && within < 10) {
                if (cell < 4)
                    red = 40;
                else
                    blue = 40;
            }
            px24(img, x, y, 0) = static_cast<BYTE>(blue);
            px24(img, x, y, 1) = static_cast<BYTE>(green);
            px24(img, x, y, 2) = static_cast<BYTE>(red);
        }
    return img;
}

struct Generator {
    const char* name;
    std::function<void(CImage&, CImage&, bool*, int*)> run;
};

// The lambdas bring both generators to one signature; the normal one takes a further field record,
// passed here as null.
const Generator kGenerators[] = {
    {"normal", [](CImage& img, CImage& out, bool* b,
                  int* l) { fnQuindle_GenerateGlyphNormal(img, out, b, l, nullptr); }},
    {"old", [](CImage& img, CImage& out, bool* b, int* l) { fnQuindle_GenerateGlyphOld(img, out, b, l); }},
};

} // namespace

TEST(GlyphGenerationTest, MaskShowsTheInkOfTheSelectedBands) {
    struct Case {
        const char* name;
        bool bands[3];       // blue, green, red
        int redInk, blueInk; // the mask under each ink
    };
    // 0 is ink and 255 paper. Neither ink darkens the green byte, so green alone shows nothing,
    // while with red and blue together a mark in either band is enough.
    const Case cases[] = {{"red", {false, false, true}, 0, 255},
                          {"blue", {true, false, false}, 255, 0},
                          {"green", {false, true, false}, 255, 255},
                          {"red and blue", {true, false, true}, 0, 0}};
    for (const Generator& g : kGenerators)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(g.name) + " " + c.name);
            CImage img = field(), out;
            // The generators take a pointer to non-const flags, so the constant case data is
            // copied for each run.
            bool bands[3] = {c.bands[0], c.bands[1], c.bands[2]};
            int levels[3] = {20, 20, 20};
            g.run(img, out, bands, levels);
            ASSERT_EQ(out.GetBitCount(), 8);
            ASSERT_EQ(out.GetWidth(), kW);
            ASSERT_EQ(out.GetHeight(), kH);
            EXPECT_EQ(px8(out, kRedInkX, kInkY), c.redInk);
            EXPECT_EQ(px8(out, kBlueInkX, kInkY), c.blueInk);
            // Row 8 lies above the glyph rows, which start at 18.
            EXPECT_EQ(px8(out, 110, 8), 255) << "paper";
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    ASSERT_TRUE(px8(out, x, y) == 0 || px8(out, x, y) == 255) << x << "," << y;
        }
}

TEST(GlyphGenerationTest, NormalGenerationLeavesTheBandMasksInTheImage) {
    CImage img = field(), out;
    bool bands[3] = {false, false, true};
    int levels[3] = {20, 20, 20};
    fnQuindle_GenerateGlyphNormal(img, out, bands, levels, nullptr);
    ASSERT_EQ(img.GetBitCount(), 24);
    EXPECT_EQ(px24(img, kRedInkX, kInkY, 2), 0);
    EXPECT_EQ(px24(img, 110, 8, 2), 255);
    // At this pixel the field's blue byte was 40, yet 255 is expected: the bytes of unselected
    // bands are overwritten with paper, not left as they were.
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(px24(img, kBlueInkX, kInkY, k), 255) << "unselected byte " << k;
}

TEST(GlyphGenerationTest, FieldRecordWithoutRoundSpotMarkingMatchesNoRecord) {
    FIELD_INFO record{};
    record.Params[0] = 0x80; // wider marking, without the switch that enables marking
    // Two separate fields are needed, because the normal generation writes its band masks into the
    // image it is given.
    CImage a = field(), b = field(), outA, outB;
    bool bands[3] = {true, true, true};
    int levels[3] = {20, 20, 20};
    fnQuindle_GenerateGlyphNormal(a, outA, bands, levels, nullptr);
    fnQuindle_GenerateGlyphNormal(b, outB, bands, levels, &record);
    EXPECT_TRUE(samePixels(outA, outB));
}

TEST(GlyphGenerationTest, OldGenerationLeavesTheImageAlone) {
    CImage img = field(), out;
    const CImage before(img);
    bool bands[3] = {true, true, true};
    // One level is enough here although three bands are selected; the call relies on the old
    // generation reading no further than levels[0].
    int levels[1] = {20};
    fnQuindle_GenerateGlyphOld(img, out, bands, levels);
    EXPECT_TRUE(samePixels(img, before));
}

TEST(GlyphGenerationTest, OtherInputsLeaveBothImagesUnchanged) {
    struct Input {
        const char* name;
        CImage img;
        bool nullBands, nullLevels;
    };
    const Input inputs[] = {
        {"8-bit", noise(40, 30, 8, 1), false, false},   {"1-bit", noise(40, 30, 1, 2), false, false},
        {"32-bit", noise(40, 30, 32, 3), false, false}, {"empty", CImage(), false, false},
        {"null bands", field(), true, false},           {"null levels", field(), false, true}};
    for (const Generator& g : kGenerators)
        for (const Input& in : inputs) {
            SCOPED_TRACE(std::string(g.name) + " " + in.name);
            // The inputs are shared by both generators, so each run works on a copy and is
            // compared with the original.
            CImage img(in.img);
            // Neither the size nor the value 99 could come from a generated mask, which holds just
            // 0 and 255, so any write to out shows.
            CImage out = constant(7, 5, 99);
            const CImage outBefore(out);
            bool bands[3] = {true, true, true};
            int levels[3] = {20, 20, 20};
            g.run(img, out, in.nullBands ? nullptr : bands, in.nullLevels ? nullptr : levels);
            EXPECT_TRUE(samePixels(img, in.img));
            EXPECT_TRUE(samePixels(out, outBefore));
        }
}

TEST(GlyphGenerationTest, TinyFieldsDoNotBreakTheGenerators) {
    for (const Generator& g : kGenerators)
        for (int side : {1, 2, 3, 6}) {
            SCOPED_TRACE(std::string(g.name) + " " + std::to_string(side));
            // The side doubles as the seed, so each size gets the same noise in every run.
            CImage img = noise(side, side, 24, static_cast<unsigned>(side)), out;
            bool bands[3] = {true, true, true};
            int levels[3] = {20, 20, 20};
            g.run(img, out, bands, levels);
            // The pixels come from noise and are not checked; what counts is that the call returns
            // and gives a mask as wide as the field.
            EXPECT_EQ(out.GetWidth(), side);
        }
}
