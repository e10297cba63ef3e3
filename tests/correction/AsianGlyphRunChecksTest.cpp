// Run-count and profile tests of the Asian fixers on glyphs drawn from "0101" bitmaps: the majority
// verdicts and their ties, the M/W stretch scoring, the C/L and U/L limits, the steep diagonal, the 1-or-I
// spans with the stroke painting, and walks that start outside the image.
#include "correction/AsianGlyphRunChecks.h"
#include "correction/AsianGlyphProfileChecks.h"

#include "support/GlyphBitmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace glyph_bitmaps;

namespace {

// A 10-column glyph built from row kinds, each repeated: 'b' both sides, 'r' a right stroke, 'l' a left
// stroke, '.' no ink.
Bitmap rowsOf(std::initializer_list<std::pair<int, char>> parts) {
    Bitmap rows;
    for (const auto& [n, kind] : parts)
        for (int k = 0; k < n; ++k)
            rows.push_back(kind == 'b'   ? "11......11"
                           : kind == 'r' ? ".......111"
                           : kind == 'l' ? "111......."
                                         : "..........");
    return rows;
}

constexpr int kMargin = 5;

struct VerdictCase {
    const char* name;
    std::function<int(const CImage&, OCR_RES)> test;
    Bitmap glyph;
    int expected;
};

// The M of 19 columns: two stems and a V from the top corners down to rows 6 and 7, then stems only.
Bitmap mShape(int height) {
    Bitmap rows = {
        "1111...........1111", //
        "11.11.........11.11", //
        "11..11.......11..11", //
        "11...11.....11...11", //
        "11....11...11....11", //
        "11.....11.11.....11", //
        "11......111......11", //
        "11......111......11", //
    };
    while (static_cast<int>(rows.size()) < height)
        rows.push_back("11...............11");
    rows.resize(static_cast<size_t>(height));
    return rows;
}

} // namespace

TEST(AsianGlyphRunChecksTest, MajorityVerdictsNeedALeadOfThree) {
    const VerdictCase cases[] = {
        {"8or9 two-run lower rows", Classify8or9ByLowerRows, rowsOf({{11, '.'}, {9, 'b'}}), '8'},
        {"8or9 right-only lower rows", Classify8or9ByLowerRows, rowsOf({{11, '.'}, {9, 'r'}}), '9'},
        {"8or9 equal counts", Classify8or9ByLowerRows, rowsOf({{11, '.'}, {4, 'b'}, {4, 'r'}, {1, '.'}}), 0},
        {"8or9 lead below 3", Classify8or9ByLowerRows, rowsOf({{11, '.'}, {2, 'b'}, {7, '.'}}), 0},
        {"Hor4 two legs", ClassifyHor4, rowsOf({{15, '.'}, {5, 'b'}}), 'H'},
        {"Hor4 right leg", ClassifyHor4, rowsOf({{15, '.'}, {5, 'r'}}), '4'},
        {"Hor4 equal counts", ClassifyHor4, rowsOf({{15, '.'}, {2, 'b'}, {2, 'r'}, {1, '.'}}), 0},
        {"Hor4 lead below 3", ClassifyHor4, rowsOf({{15, '.'}, {2, 'b'}, {3, '.'}}), 0},
        {"Ror9 two legs", ClassifyRor9, rowsOf({{13, '.'}, {7, 'b'}}), 'R'},
        {"Ror9 right leg", ClassifyRor9, rowsOf({{13, '.'}, {7, 'r'}}), '9'},
        {"Ror9 equal counts", ClassifyRor9, rowsOf({{13, '.'}, {3, 'b'}, {3, 'r'}, {1, '.'}}), 0},
        {"Ror9 lead below 3", ClassifyRor9, rowsOf({{13, '.'}, {2, 'b'}, {5, '.'}}), 0},
        {"Bor2 two-sided rows", ClassifyBor2, rowsOf({{20, 'b'}}), 'B'},
        {"Bor2 right above", ClassifyBor2, rowsOf({{10, 'r'}, {10, '.'}}), '2'},
        {"Bor2 equal counts", ClassifyBor2, rowsOf({{3, 'r'}, {8, '.'}, {3, 'b'}, {6, '.'}}), 0},
        {"Bor2 lead below 3", ClassifyBor2, rowsOf({{11, '.'}, {2, 'b'}, {7, '.'}}), 0},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage img = field(c.glyph, kMargin);
        EXPECT_EQ(c.test(img, recordOver('?', c.glyph, kMargin, kMargin)), c.expected);
    }
}

TEST(AsianGlyphRunChecksTest, MorWScoresTheNarrowingCentreGap) {
    // 16 rows: the gap over the centre narrows from 11 to 1 column before the V closes: 'M'.
    const Bitmap m = mShape(16);
    const CImage img = field(m, kMargin);
    EXPECT_EQ(ClassifyMorW(img, recordOver('W', m, kMargin, kMargin)), 'M');

    // A middle apex from the top that widens and then parts into two legs with a widening gap: 'W'.
    Bitmap w = {
        "11....111....11", //
        "11...11111...11", //
        "11..1111111..11", //
        "11..11...11..11", //
        "11.11.....11.11", //
        "1111.......1111", //
    };
    while (w.size() < 16)
        w.push_back("11...........11");
    const CImage imgW = field(w, kMargin);
    EXPECT_EQ(ClassifyMorW(imgW, recordOver('M', w, kMargin, kMargin)), 'W');

    // Nine rows give ten records at the centre column (the row where a diagonal ends on it gives two):
    // too few for a verdict.
    const Bitmap shortM = mShape(9);
    const CImage imgShort = field(shortM, kMargin);
    EXPECT_EQ(ClassifyMorW(imgShort, recordOver('M', shortM, kMargin, kMargin)), 0);
}

TEST(AsianGlyphRunChecksTest, MorWDropsRecordsWhenTheCentreDriftsTwice) {
    // Rows of two kinds whose record centres move with the column examined: first centre 21, the records
    // pull it to 26, and there they pull it on to 28.5.
    Bitmap rows;
    const std::string a = "11............11........................11";
    const std::string b = "11......................11111111111111..11";
    for (int k = 0; k < 10; ++k)
        rows.push_back(a);
    rows.push_back(b);
    rows.push_back(b);
    const CImage img = field(rows, kMargin);
    EXPECT_EQ(ClassifyMorW(img, recordOver('M', rows, kMargin, kMargin)), 0);
}

TEST(AsianGlyphRunChecksTest, CorLAndUorLLimits) {
    // Column counts are compared with 128 and 129: any glyph lower than 129 rows reads as 'C', however
    // solid; a tall solid block has full columns from the right and none light at the left: 'L'.
    const Bitmap solidLow(128, std::string(20, '1'));
    EXPECT_EQ(ClassifyCorL(field(solidLow, kMargin), recordOver('C', solidLow, kMargin, kMargin)), 'C');
    const Bitmap solidTall(200, std::string(20, '1'));
    EXPECT_EQ(ClassifyCorL(field(solidTall, kMargin), recordOver('C', solidTall, kMargin, kMargin)), 'L');

    // 'U' for every box narrower than 0.8 of its height, counting the extra column at the left: 11 / 20.
    const Bitmap blank(20, std::string(10, '0'));
    EXPECT_EQ(ClassifyUorL(field(blank, kMargin), recordOver('U', blank, kMargin, kMargin)), 'U');
    const Bitmap wideBlank(20, std::string(17, '0'));
    EXPECT_EQ(ClassifyUorL(field(wideBlank, kMargin), recordOver('U', wideBlank, kMargin, kMargin)), 0);
}

TEST(AsianGlyphRunChecksTest, SteepDiagonalNeedsInkInEveryRowBetweenTheBars) {
    // A 'Z': two bars and a stroke two rows down per column left.
    Bitmap z = {std::string(12, '1')};
    for (int r = 1; r <= 20; ++r) {
        std::string row(12, '0');
        const size_t x = static_cast<size_t>(10 - (r - 1) / 2);
        row[x] = row[x + 1] = '1';
        z.push_back(row);
    }
    z.push_back(std::string(12, '1'));
    const OCR_RES box = recordOver('Z', z, kMargin, kMargin);
    EXPECT_TRUE(bHasSteepDiagonal(field(z, kMargin), box, nullptr));
    z[10] = std::string(12, '0');
    EXPECT_FALSE(bHasSteepDiagonal(field(z, kMargin), box, nullptr));
}

TEST(AsianGlyphRunChecksTest, OneOrIBySpansAndPaintsTheNeighboursStroke) {
    // A bar of even spans is an 'I'; a wide flag over the top quarter makes a '1'.
    Bitmap bar(20, "......111.......");
    CImage img = field(bar, kMargin);
    EXPECT_EQ(Classify1orI(img, recordOver('1', bar, kMargin, kMargin)), 'I');
    Bitmap flag = bar;
    for (int r = 0; r < 4; ++r)
        flag[static_cast<size_t>(r)] = "11111111111111..";
    img = field(flag, kMargin);
    EXPECT_EQ(Classify1orI(img, recordOver('I', flag, kMargin, kMargin)), '1');

    // A neighbour whose thick right stroke touches the column left of the tested glyph: the stroke rows
    // become 253 at that column and the two after it, so a walk over the neighbour ends its run there.
    CImage pair(40, 30, 8);
    pair.Set(255);
    draw(pair, Bitmap(16, "111"), 9, 7);   // the neighbour's stroke, columns 9..11, rows 7..22
    draw(pair, Bitmap(20, "1111"), 14, 5); // the tested glyph, columns 14..17
    const OCR_RES tested = record('1', 11, 5, 17, 24);
    Classify1orI(pair, tested);
    EXPECT_EQ(*pair.GetPtrXY(9, 12), 0);
    EXPECT_EQ(*pair.GetPtrXY(10, 12), 253);
    EXPECT_EQ(*pair.GetPtrXY(11, 12), 253);
    const OCR_RES neighbour = record('H', 2, 5, 11, 24);
    DarkRunList runs;
    ASSERT_EQ(CollectDarkRunsAlongLine(pair, neighbour, runs, 2, 12, 1, 0), 1);
    EXPECT_EQ(runs[0].start, 9);
    EXPECT_EQ(runs[0].end, 10);
}

TEST(AsianGlyphRunChecksTest, WalksFromLeftOfTheImageBorderReadBackground) {
    // A glyph at the left border: the tests that start at left - 1 read column -1 as paper and decide as
    // they do for the same glyph one column further in.
    const Bitmap two = rowsOf({{20, 'b'}});
    const CImage atBorder = field(two, 20, 30, 0, 5);
    const CImage inside = field(two, 21, 30, 1, 5);
    const OCR_RES a = recordOver('G', two, 0, 5), b = recordOver('G', two, 1, 5);
    EXPECT_EQ(ClassifyGorQ(atBorder, a), ClassifyGorQ(inside, b));
    EXPECT_EQ(ClassifyDorB(atBorder, a), ClassifyDorB(inside, b));
    EXPECT_EQ(ClassifyUorL(atBorder, a), ClassifyUorL(inside, b));
    EXPECT_EQ(ClassifyFPlusStem(atBorder, a), ClassifyFPlusStem(inside, b));
    int xa = 0, xb = 0;
    EXPECT_EQ(bHasColumnGapWide(atBorder, a, xa), bHasColumnGapWide(inside, b, xb));
    CImage paintA = atBorder, paintB = inside;
    EXPECT_EQ(Classify1orI(paintA, a), Classify1orI(paintB, b));
}

TEST(AsianGlyphRunChecksTest, BarCountsTellEFromFAndFiveFromS) {
    // A stem with bars at the top, the middle and (for the E) the bottom.
    Bitmap f(20, "11........");
    for (int r : {0, 1, 2, 9, 10})
        f[static_cast<size_t>(r)] = "1111111111";
    Bitmap e = f;
    for (int r : {17, 18, 19})
        e[static_cast<size_t>(r)] = "1111111111";
    EXPECT_EQ(ClassifyEorF(field(e, kMargin), recordOver('F', e, kMargin, kMargin)), 'E');
    EXPECT_EQ(ClassifyEorF(field(f, kMargin), recordOver('E', f, kMargin, kMargin)), 'F');

    // Full rows at the top and bottom; a full middle row makes a '5', a thin middle an 'S'.
    Bitmap s(21, "....11....");
    for (int r : {0, 1, 19, 20})
        s[static_cast<size_t>(r)] = "1111111111";
    Bitmap five = s;
    five[9] = five[10] = "1111111111";
    EXPECT_EQ(ClassifyS5ByRows(field(five, kMargin), recordOver('S', five, kMargin, kMargin)), '5');
    EXPECT_EQ(ClassifyS5ByRows(field(s, kMargin), recordOver('5', s, kMargin, kMargin)), 'S');
    // Without the full bottom row neither.
    s[19] = s[20] = "....11....";
    EXPECT_EQ(ClassifyS5ByRows(field(s, kMargin), recordOver('5', s, kMargin, kMargin)), 0);
}

TEST(AsianGlyphRunChecksTest, RightEdgeWaistMakesBBulgeMakesD) {
    // A stem, bars at top and bottom, and a right stroke at the column edge(r) of each row.
    const auto draw = [](int (*edge)(int)) {
        Bitmap rows;
        for (int r = 0; r < 21; ++r) {
            std::string row(12, '.');
            row[0] = row[1] = '1';
            if (r < 2 || r > 18)
                std::fill(row.begin(), row.begin() + 10, '1');
            else
                row[static_cast<size_t>(edge(r) - 1)] = row[static_cast<size_t>(edge(r))] = '1';
            rows.push_back(row);
        }
        return rows;
    };
    const Bitmap d = draw([](int r) { return 11 - std::abs(r - 10) / 2; });
    const Bitmap b = draw([](int r) { return 11 - std::min(std::abs(r - 5), std::abs(r - 15)); });
    EXPECT_EQ(ClassifyDorB(field(d, kMargin), recordOver('B', d, kMargin, kMargin)), 'D');
    EXPECT_EQ(ClassifyDorB(field(b, kMargin), recordOver('D', b, kMargin, kMargin)), 'B');
}
