// Separation of touching characters and middle-bar removal on drawn one-line glyph images: which columns
// become candidates, which groups are cut, and how wide the cuts are.
#include "imaging/binarise/TouchingChars.h"

#include "QuindleBinarise.h"
#include "tests/contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kW = 120;
constexpr int kH = 40; // default text band: rows 18 to 37

CImage white(int w = kW, int h = kH, int bits = 8) {
    CImage img(w, h, bits);
    img.Set(255);
    return img;
}

// Inclusive block of value v.
void block(CImage& img, int x0, int y0, int x1, int y1, BYTE v = 0) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            *img.GetPtrXY(x, y) = v;
}

// A copy of img with the given columns white over the inclusive rows.
CImage withColumnsWhite(const CImage& img, std::initializer_list<int> cols, int y0, int y1) {
    CImage out(img);
    for (int x : cols)
        for (int y = y0; y <= y1; ++y)
            *out.GetPtrXY(x, y) = 255;
    return out;
}

// The first differing pixel as text, or "" when the images are equal.
std::string firstDifference(const CImage& a, const CImage& b) {
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (*a.GetPtrXY(x, y) != *b.GetPtrXY(x, y)) {
                char text[64];
                std::snprintf(text, sizeof(text), "(%d, %d): %d vs %d", x, y, *a.GetPtrXY(x, y),
                              *b.GetPtrXY(x, y));
                return text;
            }
    return "";
}

bool sameBytes(const CImage& a, const CImage& b) {
    return a.GetSize() == b.GetSize() &&
           (a.GetSize() == 0 || std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0);
}

// Two solid glyphs (rows 18 to 36, too tall to be strokes) around a horizontal stroke of the given rows.
CImage joinedGlyphs(int leftGlyph0, int strokeX0, int strokeX1, int rightGlyph1, int strokeY0, int strokeY1) {
    CImage img = white();
    block(img, leftGlyph0, 18, strokeX0 - 1, 36);
    block(img, strokeX1 + 1, 18, rightGlyph1, 36);
    block(img, strokeX0, strokeY0, strokeX1, strokeY1);
    return img;
}

} // namespace

TEST(TouchingCharsTest, InkRunLengthsCountRunsFromBothSides) {
    struct Case {
        const char* name;
        std::vector<int> ink;
        std::vector<int> left, right;
        float average;
    };
    const Case cases[] = {
        // The end columns are never counted; the run still open at column n - 2 does not close.
        {"two closed runs",
         {5, 1, 1, 0, 2, 0, 3, 3, 3, 9},
         {0, 1, 2, 0, 1, 0, 1, 2, 3, 0},
         {0, 2, 1, 0, 1, 0, 3, 2, 1, 0},
         3.0f},
        {"no run closes", {0, 4, 4, 4, 0}, {0, 1, 2, 3, 0}, {0, 3, 2, 1, 0}, 3.0f},
        {"no ink", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.ink.size());
        std::vector<int> runs(2 * n, 0);
        EXPECT_FLOAT_EQ(InkRunLengths(c.ink.data(), runs.data(), n), c.average);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(runs[2 * k], c.left[k]) << "left " << k;
            EXPECT_EQ(runs[2 * k + 1], c.right[k]) << "right " << k;
        }
    }
}

TEST(TouchingCharsTest, TextBandDefaultsAndMeasures) {
    struct Case {
        const char* name;
        int h;
        int top, bottom;
    };
    // (H - 28) / 3 truncates toward zero, (H - 28) >> 2 rounds down.
    const Case defaults[] = {{"40 rows", 40, 18, 37}, {"20 rows", 20, 12, 22}, {"29 rows", 29, 14, 29}};
    for (const Case& c : defaults) {
        SCOPED_TRACE(c.name);
        CImage blank = white(200, c.h);
        int top = -1, bottom = -1;
        EstimateTextBand(blank, &top, &bottom);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
        CImage colour(200, c.h, 24);
        EstimateMidBarBand(colour, &top, &bottom);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    }

    // Glyphs from row 10 to row 29, far enough apart for each to be an extreme of the first-ink rows.
    CImage line = white(200, 40);
    for (int x0 = 10; x0 < 200; x0 += 40)
        block(line, x0, 10, x0 + 5, 29);
    int top = 0, bottom = 0;
    EstimateTextBand(line, &top, &bottom);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bottom, 29);
    EstimateMidBarBand(line, &top, &bottom);
    EXPECT_EQ(top, 10 + 19 / 6);
    EXPECT_EQ(bottom, 29 - 19 / 12);
    EstimateTextBand(line, nullptr, nullptr);
}

TEST(TouchingCharsTest, DisconnectCharsCutsStrokesBetweenCharacters) {
    struct Case {
        const char* name;
        CImage img;
        bool relaxed;
        CImage expected;
    };
    std::vector<Case> cases;
    {
        // A long baseline stroke, not a minimum of the ink profile: the ink region around it runs 16
        // columns each way and is far wider than high, so it is cut, one column wide (no upper ink).
        CImage img = joinedGlyphs(26, 42, 67, 83, 34, 36);
        cases.push_back({"long baseline stroke", img, false, withColumnsWhite(img, {42}, 29, 38)});
    }
    {
        // Top-line strokes over an ink minimum: the width comes from the upper-ink test (the stroke's
        // upper ink doubled beats the next column's), 13 candidates give width 12, of which only the two
        // middle columns 6 - 1 and 6 from its start are whitened.
        CImage img = joinedGlyphs(26, 42, 54, 70, 18, 20);
        cases.push_back({"top stroke of width 12", img, false, withColumnsWhite(img, {47, 48}, 13, 24)});
    }
    {
        CImage img = joinedGlyphs(26, 42, 47, 63, 18, 20);
        cases.push_back(
            {"6 columns qualify unrelaxed", img, false, withColumnsWhite(img, {42, 43, 44, 45, 46}, 13, 24)});
    }
    {
        CImage img = joinedGlyphs(26, 42, 46, 62, 18, 20);
        cases.push_back({"5 columns do not qualify unrelaxed", img, false, img});
        // Relaxed: the width 4 cut whitens all four columns, over 10 rows each side.
        cases.push_back(
            {"5 columns relaxed, width 4", img, true, withColumnsWhite(img, {42, 43, 44, 45}, 8, 29)});
    }
    {
        CImage img = joinedGlyphs(26, 42, 44, 60, 18, 20);
        cases.push_back({"3 columns relaxed", img, true, withColumnsWhite(img, {42, 43}, 8, 29)});
    }
    {
        // Narrow glyphs: the ink region ends within 10 columns, a single glyph with a foot, not cut.
        CImage img = joinedGlyphs(36, 42, 48, 54, 34, 36);
        cases.push_back({"narrow glyphs", img, false, img});
    }
    {
        // A stroke of 5 rows is taller than the largest stroke of 4: no candidate column.
        CImage img = joinedGlyphs(26, 42, 67, 83, 32, 36);
        cases.push_back({"stroke too tall", img, false, img});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisconnectChars(c.img, 4, c.relaxed, false);
        EXPECT_EQ(firstDifference(c.img, c.expected), "");
    }
}

TEST(TouchingCharsTest, DelMidBarsDetachesBarsAtBothEnds) {
    struct Case {
        const char* name;
        int x0, x1, y0, y1; // the bar
        bool extraRunUnderLeftPart;
        std::vector<int> cutColumns; // empty: nothing changes
        int rowFrom, rowTo;
    };
    // Bar rows 24 to 26: run centre 14 rows above the bottom, so y = 26; with the half height 5 the cuts
    // cover rows 20 to 31.
    const Case cases[] = {
        {"bar of 61 columns", 20, 80, 24, 26, false, {19, 20, 21, 79, 80}, 20, 31},
        {"6 columns are a bar", 20, 25, 24, 26, false, {19, 20, 21, 24, 25}, 20, 31},
        {"5 columns are not", 20, 24, 24, 26, false, {}, 0, 0},
        {"7 rows are a bar", 20, 80, 22, 28, false, {19, 20, 21, 79, 80}, 19, 31},
        {"8 rows are not", 20, 80, 22, 29, false, {}, 0, 0},
        // Columns 20 to 50 cross a second run: only columns 51 to 80 are candidates.
        {"columns with two runs are no candidates", 20, 80, 24, 26, true, {50, 51, 52, 79, 80}, 20, 31},
        {"bar above the text band", 20, 80, 3, 5, false, {}, 0, 0},
        // Candidates stop at column W - 2; the cut at the far end stays inside the image.
        {"bar to the right edge", 60, kW - 1, 24, 26, false, {59, 60, 61, kW - 3, kW - 2}, 20, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = white();
        block(img, c.x0, c.y0, c.x1, c.y1);
        if (c.extraRunUnderLeftPart)
            block(img, c.x0, 32, 50, 33);
        CImage expected(img);
        for (int x : c.cutColumns)
            for (int y = c.rowFrom; y <= c.rowTo; ++y)
                *expected.GetPtrXY(x, y) = 255;
        DelMidBars(img, 7, false, false);
        EXPECT_EQ(firstDifference(img, expected), "");
    }

    // tallCut: at least 10 rows each side of the bar.
    CImage img = white();
    block(img, 20, 80, 24, 26);
    block(img, 20, 24, 80, 26);
    CImage expected = withColumnsWhite(img, {19, 20, 21, 79, 80}, 15, 36);
    DelMidBars(img, 7, true, false);
    EXPECT_EQ(firstDifference(img, expected), "");
}

TEST(TouchingCharsTest, DelMidBarsNewFindsTheBandFromRowDarkness) {
    {
        // Blank image: every row has darkness 0, no candidate, nothing changes.
        CImage img = white(60, 30);
        const CImage before(img);
        TraceCapture trace;
        DelMidBars_New(img, 7, false, false);
        EXPECT_TRUE(sameBytes(img, before));
        EXPECT_EQ(trace.text(), "");
    }
    // A bar over rows 19 to 21 is the darkest band: text band 19 to 23, bar row 21, cuts over rows 16 to
    // 25 at both ends and, the bar being wider than 16, one column further in.
    CImage img = white();
    block(img, 20, 19, 80, 21);
    const CImage expected = withColumnsWhite(img, {20, 21, 79, 80}, 16, 25);
    TraceCapture trace;
    DelMidBars_New(img, 7, false, true);
    EXPECT_EQ(firstDifference(img, expected), "");
    EXPECT_TRUE(trace.contains("X:20  - Y:19 - Len:3 \n"));
    EXPECT_TRUE(trace.contains("X:80  - Y:19 - Len:3 \n"));
    EXPECT_FALSE(trace.contains("X:19 "));
}

TEST(TouchingCharsTest, UnsuitableImagesAreLeftUnchanged) {
    struct Case {
        const char* name;
        int w, h, bits;
    };
    const Case cases[] = {
        {"colour", kW, kH, 24},    {"1 bit", kW, kH, 1}, {"4 rows", kW, 4, 8},
        {"10 columns", 10, kH, 8}, {"empty", 0, 0, 8},   {"20 rows for the new variant", kW, 20, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img;
        if (c.w > 0)
            img.Reallocate(c.w, c.h, c.bits);
        // A bar the repairs would cut, where the image has room for one.
        if (c.bits == 8 && c.w >= 11 && c.h >= 4)
            for (int y = 1; y <= 3 && y < c.h; ++y)
                for (int x = 2; x < c.w - 1; ++x)
                    *img.GetPtrXY(x, y) = 0;
        const CImage before(img);
        if (c.h < 21 && c.h >= 5) {
            DelMidBars_New(img, 7, true, false);
        } else {
            DisconnectChars(img, 4, true, true);
            DelMidBars(img, 7, true, true);
            DelMidBars_New(img, 7, true, false);
        }
        EXPECT_TRUE(sameBytes(img, before));
    }
}
