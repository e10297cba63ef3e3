// The glyph-shape tests of Latin text on Thai documents on glyphs drawn from "0101" bitmaps: vertical
// growth to the ink, the row profiles, the interpolated threshold function, and the i/l/t, closed d,
// d or cl and O or Q verdicts, each against a glyph that has the shape and one that has not; the colour
// tests on small and border boxes.
#include "CThaiFunctions.h"

#include "support/GlyphBitmaps.h"
#include "support/TraceLog.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace glyph_bitmaps;

namespace {

// The tests' box excludes its right column and bottom row: the box of a bitmap drawn at (x0, y0).
void boxOver(CThaiFunctions& t, const Bitmap& b, int x0, int y0) {
    t.SetBox(x0, y0, x0 + static_cast<int>(b[0].size()), y0 + static_cast<int>(b.size()));
}

// A 24-bit copy of an 8-bit image (grey in all three channels).
CImage colourOf(const CImage& grey) {
    CImage c(grey.GetWidth(), grey.GetHeight(), 24);
    for (int y = 0; y < grey.GetHeight(); ++y)
        for (int x = 0; x < grey.GetWidth(); ++x) {
            BYTE* p = c.GetPtrXY(x, y);
            p[0] = p[1] = p[2] = *grey.GetPtrXY(x, y);
        }
    return c;
}

Bitmap stem(int rows, const char* row) {
    return Bitmap(static_cast<size_t>(rows), row);
}

Bitmap join(std::initializer_list<Bitmap> parts) {
    Bitmap out;
    for (const Bitmap& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An i: a dot, an empty row, a stem.
const Bitmap kDottedI = join({stem(3, "0011100"), stem(2, "0000000"), stem(19, "0011100")});
// An l with a serif to the left at its top and a foot low on the stem.
const Bitmap kSerifL =
    join({stem(3, "1111100"), stem(18, "0011100"), stem(2, "1111111"), stem(2, "0011100")});
// A plain bar: neither a dot nor a serif.
const Bitmap kBar = stem(24, "0011100");

TEST(CThaiFunctionsTest, TopAndBottomGrowToTheInkAroundTheGlyph) {
    // A bar over rows 2 .. 20 of a 30-row image and one over the whole height.
    CImage img(20, 30, 8);
    img.Set(255);
    draw(img, stem(19, "111"), 3, 2);
    draw(img, stem(30, "111"), 12, 0);
    CThaiFunctions t;
    struct Case {
        const char* name;
        int left, right, top, bottom;
        int wantTop, wantBottom;
    };
    const Case cases[] = {
        {"bar", 3, 6, 10, 12, 2, 20},
        {"full height stops at row 1 and the last row but one", 12, 15, 10, 12, 1, 28},
        {"one shared column is not enough", 4, 5, 10, 12, 10, 12},
        {"left >= right", 6, 3, 10, 12, 10, 12},
        {"box beyond the image", 18, 40, -5, 60, -5, 60},
        {"box above the image", 3, 6, -3, -1, -3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int top = c.top, bottom = c.bottom;
        t.CheckTopBotGliph(img, c.left, c.right, top, bottom);
        EXPECT_EQ(top, c.wantTop);
        EXPECT_EQ(bottom, c.wantBottom);
    }
}

TEST(CThaiFunctionsTest, ThresholdFunctionIsInterpolated) {
    CThaiFunctions t;
    struct Case {
        std::vector<int> in, out;
        int result;
    };
    const Case cases[] = {
        {{0, 0, 4, 0, 0, 10, 0}, {4, 4, 4, 6, 8, 10, 10}, 1},
        {{9, 0, 0, 0, 1}, {9, 7, 5, 3, 1}, 1},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{0, 5}, {5, 5}, 1},
        {{-3, 0, 3}, {-3, 0, 3}, 1},
    };
    for (Case c : cases) {
        EXPECT_EQ(t.Build_Th_Func(c.in.data(), static_cast<int>(c.in.size())), c.result);
        EXPECT_EQ(c.in, c.out);
    }
    EXPECT_EQ(t.Build_Th_Func(nullptr, 4), 0);
    int one = 0;
    EXPECT_EQ(t.Build_Th_Func(&one, 0), 0);
}

TEST(CThaiFunctionsTest, RowProfilesSmoothInkedRowsAndHoldEmptyOnes) {
    // Rows 0 .. 2 empty, a bar of columns 2 .. 4 over rows 3 .. 9, a wider row 10, rows 11 .. 13 empty.
    const Bitmap b =
        join({stem(3, "00000000"), stem(7, "00111000"), stem(1, "01111110"), stem(3, "00000000")});
    CImage img = field(b, 2);
    CThaiFunctions t;
    boxOver(t, b, 2, 2);
    t.Find_Y_Histograms_And_LocateMinMax(img);
    ASSERT_EQ(t.m_WidthProfile.size(), 14u);
    EXPECT_FLOAT_EQ(t.m_WidthProfile[0], 0.0f);
    EXPECT_FLOAT_EQ(t.m_LeftProfile[0], 3.0f); // the middle of the last inked row of rows 2 .. 6
    EXPECT_FLOAT_EQ(t.m_LeftProfile[1], 3.0f);
    EXPECT_FLOAT_EQ(t.m_WidthProfile[3], 3.0f); // rows 3 and 4
    EXPECT_FLOAT_EQ(t.m_LeftProfile[5], 2.0f);
    EXPECT_FLOAT_EQ(t.m_WidthProfile[9], 4.0f);   // (3 + 3 + 6) / 3
    EXPECT_FLOAT_EQ(t.m_LeftProfile[10], 1.5f);   // (2 + 1) / 2
    EXPECT_FLOAT_EQ(t.m_RightProfile[10], 5.0f);  // (4 + 6) / 2
    EXPECT_FLOAT_EQ(t.m_LeftProfile[11], 3.25f);  // an empty row stands at the middle of the last
    EXPECT_FLOAT_EQ(t.m_RightProfile[12], 3.25f); // inked row before it
    EXPECT_FLOAT_EQ(t.m_LeftProfile[13], t.m_LeftProfile[12]);
    EXPECT_GT(t.m_nWidthHills, 0);
}

// Copies are member-wise and own their profiles: a copy taken between the profile builder and a test
// holds the same values and outlives the original.
TEST(CThaiFunctionsTest, CopiesHoldTheirOwnProfiles) {
    CImage img = field(kSerifL, 2);
    auto* t = new CThaiFunctions;
    boxOver(*t, kSerifL, 2, 2);
    t->Find_Y_Histograms_And_LocateMinMax(img);
    CThaiFunctions copy(*t);
    CThaiFunctions assigned;
    assigned = *t;
    EXPECT_EQ(copy.m_LeftProfile, t->m_LeftProfile);
    EXPECT_EQ(assigned.m_nLeftHills, t->m_nLeftHills);
    EXPECT_EQ(assigned.m_nBottom, t->m_nBottom);
    delete t;
    EXPECT_EQ(copy.m_nLeftHills, 3);
    EXPECT_EQ(copy.CheckIf_i_l_Or_t_By_Glyph(img), L'l');
    EXPECT_EQ(assigned.CheckIf_i_l_Or_t_By_Glyph(img), L'l');
}

TEST(CThaiFunctionsTest, ILOrTFromTheGlyph) {
    struct Case {
        const char* name;
        Bitmap b;
        wchar_t want;
    };
    const Case cases[] = {
        {"dot over a stem", kDottedI, L'i'},
        {"serif at the top", kSerifL, L'l'},
        {"plain bar", kBar, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = field(c.b, 3);
        CThaiFunctions t;
        boxOver(t, c.b, 3, 3);
        EXPECT_EQ(t.CheckIf_i_l_Or_t_By_Glyph(img), c.want);
        EXPECT_TRUE(t.m_WidthProfile.empty()); // released before the test returned
        EXPECT_EQ(t.m_nLeftHills, 0);
    }
}

TEST(CThaiFunctionsTest, ClosedDAndDOrCl) {
    // A d: a bowl joined to its stem at the bottom.
    const Bitmap d =
        join({stem(8, "0000000110"), stem(2, "0011111110"), stem(8, "0110000110"), stem(3, "0011111110")});
    // r and i side by side: two stems with a wide gap at the bottom.
    const Bitmap ri = join({stem(6, "1100000011"), stem(2, "1111100011"), stem(13, "1100000011")});
    // c and l: a bowl open on the right and a stem, two empty columns apart.
    const Bitmap cl =
        join({stem(8, "0000000011"), stem(2, "0111100011"), stem(8, "1100000011"), stem(3, "0111100011")});
    // The same with one empty column between them.
    const Bitmap cl1 =
        join({stem(8, "0000000011"), stem(2, "0111111011"), stem(8, "1100000011"), stem(3, "0111111011")});
    struct Case {
        const char* name;
        Bitmap b;
        bool closed;
        bool dNotCl; // at a pitch of 11
    };
    const Case cases[] = {
        {"d", d, true, true},
        {"r i", ri, false, false},
        {"c l", cl, false, false},
        {"c l one column apart", cl1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = field(c.b, 2);
        CThaiFunctions t;
        boxOver(t, c.b, 2, 2);
        EXPECT_EQ(t.CheckIf_Close_d(img), c.closed);
        EXPECT_EQ(t.CheckIf_d_or_cl(img, 11), c.dNotCl);
        EXPECT_FALSE(t.CheckIf_d_or_cl(img, 0));  // a pitch of 0 is always false
        EXPECT_FALSE(t.CheckIf_d_or_cl(img, 10)); // the box is 10 wide: not narrower than the pitch
    }
}

TEST(CThaiFunctionsTest, TailLowOnTheRightMakesAQ) {
    const Bitmap o = {
        "0001111000", "0111111110", "1110000111", "1100000011", "1100000011", "1100000011", "1100000011",
        "1100000011", "1110000111", "0111111110", "0001111000", "0000000000", "0000000000", "0000000000",
    };
    Bitmap q = o;
    q[11] = "0000011100";
    q[12] = "0000001111";
    q[13] = "0000000111";
    struct Case {
        const char* name;
        Bitmap b;
        wchar_t want;
    };
    for (const Case& c : {Case{"O", o, 0}, Case{"Q", q, L'Q'}}) {
        SCOPED_TRACE(c.name);
        const Bitmap big = scaled(c.b, 3);
        CImage img = field(big, 2);
        CThaiFunctions t;
        boxOver(t, big, 2, 2);
        EXPECT_EQ(t.CheckIf_O_or_Q(img), c.want);
    }
}

// Every test on boxes at and beyond the image's borders, on images of the wrong depth and on boxes
// without rows or columns: answers, no reads outside the images (the sanitizer build checks).
TEST(CThaiFunctionsTest, BoxesAtTheBordersReadOnlyTheImage) {
    CImage grey = field(scaled(kSerifL, 2), 0);
    CImage colour = colourOf(grey);
    CImage small(3, 3, 24);
    small.Set(0);
    const int w = grey.GetWidth(), h = grey.GetHeight();
    const std::vector<std::vector<int>> boxes = {
        {0, 0, w, h},       {-3, -3, w + 3, h + 3}, {w - 2, h - 2, w + 10, h + 10},
        {-20, -20, -5, -5}, {0, 0, 5, 5},           {0, 0, 0, 0},
        {4, 4, 2, 2},       {0, 0, 1, 40},
    };
    for (const auto& b : boxes) {
        CThaiFunctions t;
        t.SetBox(b[0], b[1], b[2], b[3]);
        t.CheckIf_i_l_Or_t_By_Glyph(grey);
        t.CheckIf_Close_d(grey);
        t.CheckIf_d_or_cl(grey, 1000);
        t.CheckIf_t_or_r(grey);
        t.CheckIf_h_or_k(grey);
        t.CheckIf_O_or_Q(grey);
        t.CheckIf_m_Or_rn(grey, colour);
        t.CheckIf_m_Or_rn(grey, small); // a colour image smaller than the grey one, centred on it
        t.CheckIf_m_Or_rn(grey, grey);  // not 24-bit: no light gaps are read
        t.CheckIf_i_l_Or_t_By_Color(grey, colour);
        t.CheckIf_i_l_Or_t_By_Color(grey, small);
        EXPECT_FALSE(t.CheckIf_i_l_Or_t_By_Color(grey, grey)); // not 24-bit
        int top = b[1], bottom = b[3];
        t.CheckTopBotGliph(grey, b[0], b[2], top, bottom);
        EXPECT_TRUE(t.m_LeftHills.empty());
    }
}

// The colour test on its open points: boxes lower than 12 rows (smoothing window 1), paper without any
// valley (no records at all: false), and a stem whose red edge gives a hill and a notch.
TEST(CThaiFunctionsTest, ColourStemTestOnSmallBoxesAndPaper) {
    CImage paper(30, 30, 8);
    paper.Set(255);
    CImage paperColour = colourOf(paper);
    CThaiFunctions t;
    t.SetBox(2, 2, 20, 25);
    EXPECT_FALSE(t.CheckIf_i_l_Or_t_By_Color(paper, paperColour));

    for (int rows : {1, 5, 11, 12}) {
        SCOPED_TRACE(rows);
        CImage grey = field(scaled(kBar, 2), 2);
        CImage colour = colourOf(grey);
        t.SetBox(2, 2, 16, 2 + rows);
        EXPECT_FALSE(t.CheckIf_i_l_Or_t_By_Color(grey, colour)); // a straight stem has no notch
    }
}

// The colour test on a stem under a dot: the rows of the gap make a hill of the darkest-valley function;
// a crossbar right under the gap pulls the red ink edge left, a notch that ends before the hill's fall
// (true); the plain dotted stem keeps its edge (false).
TEST(CThaiFunctionsTest, ColourStemTestSeesAnEdgeNotchUnderTheDotGap) {
    const Bitmap dotted =
        join({stem(6, "0000000001111000"), stem(4, "0000000000000000"), stem(22, "0000000001111000")});
    const Bitmap barred = join({stem(6, "0000000001111000"), stem(4, "0000000000000000"),
                                stem(4, "0111111111111000"), stem(18, "0000000001111000")});
    const Bitmap low =
        join({stem(6, "0000000001111000"), stem(4, "0000000000000000"), stem(10, "0000000001111000"),
              stem(4, "0111111111111000"), stem(8, "0000000001111000")});
    struct Case {
        const char* name;
        Bitmap b;
        bool want;
    };
    for (const Case& c : {Case{"dotted stem", dotted, false}, Case{"bar under the gap", barred, true},
                          Case{"bar far below the gap", low, false}}) {
        SCOPED_TRACE(c.name);
        CImage grey = field(c.b, 2);
        CImage colour = colourOf(grey);
        CThaiFunctions t;
        boxOver(t, c.b, 2, 2);
        EXPECT_EQ(t.CheckIf_i_l_Or_t_By_Color(grey, colour), c.want);
        // A colour image two pixels larger each way, centred on the grey one, gives the same answer.
        CImage larger(grey.GetWidth() + 4, grey.GetHeight() + 4, 24);
        for (int y = 0; y < larger.GetHeight(); ++y)
            for (int x = 0; x < larger.GetWidth(); ++x) {
                BYTE* p = larger.GetPtrXY(x, y);
                const CImage& g = grey;
                const bool in = x >= 2 && y >= 2 && x - 2 < g.GetWidth() && y - 2 < g.GetHeight();
                p[0] = p[1] = p[2] = in ? *g.GetPtrXY(x - 2, y - 2) : 255;
            }
        EXPECT_EQ(t.CheckIf_i_l_Or_t_By_Color(grey, larger), c.want);
    }
}

// h or k: a k's arms meet the stem at the crotch (one run left of it); an h's right edge only grows.
TEST(CThaiFunctionsTest, HOrKFromTheCrotch) {
    const Bitmap k = join({stem(6, "111000000000"),
                           Bitmap{"111000000011", "111000000110", "111000001100", "111000011000",
                                  "111000110000", "111001100000"},
                           stem(2, "111111000000"),
                           Bitmap{"111001100000", "111000110000", "111000011000", "111000001100",
                                  "111000000110", "111000000011", "111000000011"},
                           stem(2, "111000000000")});
    const Bitmap h =
        join({stem(8, "110000000000"), Bitmap{"110011111000", "110111111100", "111100000110", "111000000011"},
              stem(11, "110000000011")});
    struct Case {
        const char* name;
        Bitmap b;
        wchar_t hk;
    };
    for (const Case& c : {Case{"k", k, L'k'}, Case{"h", h, 0}}) {
        SCOPED_TRACE(c.name);
        const Bitmap big = scaled(c.b, 2);
        CImage img = field(big, 2);
        CThaiFunctions t;
        boxOver(t, big, 2, 2);
        EXPECT_EQ(t.CheckIf_h_or_k(img), c.hk);
        EXPECT_TRUE(t.m_RightHills.empty());
    }
}

TEST(CThaiFunctionsTest, HillRecordsAreTraced) {
    TraceLog log;
    CThaiFunctions t;
    ST_HILL_VALLY recs[2] = {};
    recs[0].kind = 3;
    recs[0].fLevel = 12.5f;
    recs[0].first = 4, recs[0].last = 6, recs[0].gradPos = 3, recs[0].nextGradPos = 8;
    recs[1].kind = 4;
    recs[1].fLevel = 2.0f;
    wchar_t title[] = L"Left edge";
    t.Print_HillVallyVect(recs, 2, title);
    EXPECT_EQ(log.text, "Left edge\nH:   12.5  [  3-  5-  8]\nV:    2.0  [  0-  0-  0]\n\n");
}

} // namespace
