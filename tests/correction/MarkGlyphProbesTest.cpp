// Glyph probes of the mark-to-letter passes: the run counters on drawn rows and columns, and the probes
// on DejaVu Sans letters rendered with and without their marks, at the image borders too.
#include "correction/MarkGlyphProbes.h"

#include "support/GlyphBitmaps.h"
#include "tools/render/TextRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using BoxProbe = std::function<bool(CImage&, int, int, int, int)>;

struct Rendered {
    CImage img;
    RECT box{};
};

// One character in DejaVu Sans, with the box of all its ink (pixels below 128), mark included, as the
// OCR engines box a marked capital.
bool renderGlyph(wchar_t ch, int px, Rendered& r) {
    const wchar_t text[2] = {ch, 0};
    if (!RenderText(text, kDejaVuSansFont, px, r.img, 6))
        return false;
    r.box = {10000, 10000, -1, -1};
    for (int y = 0; y < r.img.GetHeight(); ++y)
        for (int x = 0; x < r.img.GetWidth(); ++x)
            if (*r.img.GetPtrXY(x, y) < 128) {
                r.box.left = std::min<LONG>(r.box.left, x);
                r.box.right = std::max<LONG>(r.box.right, x);
                r.box.top = std::min<LONG>(r.box.top, y);
                r.box.bottom = std::max<LONG>(r.box.bottom, y);
            }
    return r.box.right >= 0;
}

bool runProbe(const BoxProbe& p, Rendered& r) {
    return p(r.img, r.box.left, r.box.top, r.box.right, r.box.bottom);
}

// Grey rows from a string: '#' 0, '7' 127, '8' 128, '.' 255.
std::vector<BYTE> greys(const std::string& s) {
    std::vector<BYTE> out;
    for (char c : s)
        out.push_back(c == '#' ? 0 : c == '7' ? 127 : c == '8' ? 128 : 255);
    return out;
}

TEST(MarkGlyphProbesTest, RunCountersCountDarkRunsWithCentres) {
    struct Case {
        const char* row;
        std::vector<int> runs;
        std::vector<int> centres;
    };
    const Case cases[] = {
        {"..........", {}, {}},
        {"##..###..#", {2, 3, 1}, {1, 6, 10}},
        {"#8#8#", {1, 1, 1}, {1, 3, 5}}, // 128 is light: it ends a run
        {"#7#7#", {5}, {3}},             // 127 is dark
        {"..8888..", {}, {}},
        {"######", {6}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const std::vector<BYTE> row = greys(c.row);
        const int len = static_cast<int>(row.size());
        std::vector<int> runs(len / 2 + 2, -1), centres(len / 2 + 2, -1);
        const int n = CountRowDarkRunsWithCentres(row.data(), len, runs.data(), centres.data());
        ASSERT_EQ(n, static_cast<int>(c.runs.size()));
        EXPECT_EQ(CountRowDarkRuns(row.data(), len, runs.data()), n);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(runs[k], c.runs[k]);
            EXPECT_EQ(centres[k], c.centres[k]);
        }

        // The same pixels down a column of a bottom-up image (negative row step).
        CImage img(3, len, 8);
        img.Set(255);
        for (int y = 0; y < len; ++y)
            *img.GetPtrXY(1, y) = row[y];
        int step = 0;
        const BYTE* top = img.GetPtrXY(1, 0, &step);
        ASSERT_LT(step, 0);
        std::vector<int> colRuns(len / 2 + 2), colCentres(len / 2 + 2);
        ASSERT_EQ(CountColumnDarkRunsWithCentres(top, step, len, colRuns.data(), colCentres.data()), n);
        EXPECT_EQ(CountColumnDarkRuns(top, step, len, colRuns.data()), n);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(colRuns[k], c.runs[k]);
            EXPECT_EQ(colCentres[k], c.centres[k]);
        }
    }
}

TEST(MarkGlyphProbesTest, PixelOf128IsLight) {
    for (int grey : {127, 128}) {
        SCOPED_TRACE(grey);
        CImage field(30, 30, 8);
        field.Set(static_cast<BYTE>(grey));
        const OCR_RES g = glyph_bitmaps::record('D', 5, 5, 20, 24);
        EXPECT_EQ(bHasDarkColumnRightOfCentre(field, &g), grey == 127);
        EXPECT_EQ(bHasCentralStem(field, 5, 5, 20, 24), grey == 127);
    }
}

// Probes that tell a letter with its mark (or bar) from the letter without, on rendered glyphs.
struct ProbePair {
    const char* name;
    BoxProbe probe;
    wchar_t holds;
    wchar_t fails;
};

std::vector<ProbePair> probePairs() {
    return {
        {"three dark row bands", bHasThreeDarkRowBands, 0x0110, 'D'},
        {"two low dark bands", bHasTwoLowDarkBands, 0x017D, '2'},
        {"loose three-run columns", bIsThreeRunColumnProfileLoose, 'Z', 0x017D},
        {"three-bar columns", bIsThreeBarColumnProfile, 'S', 0x0160},
        {"columns favour two runs", bColumnsFavourTwoRuns, 'C', 0x010C},
        {"central stem", bHasCentralStem, 'I', 0x010C},
        {"two then three run columns", bHasTwoThenThreeRunColumns, 'G', 0x010C},
        {"barred shape with ink above", bIsBarredShapeWithInkAbove, 'D', 0x010C},
        {"even three-run columns", bHasEvenThreeRunColumns, 'E', 0x010C},
        {"bottom rows two runs", bBottomRowsTwoRuns, 'A', 'E'},
        {"few split columns", bFewSplitColumns, 'B', 'C'},
        {"lower half two runs", bLowerHalfTwoRuns, 'D', 'E'},
        {"top rows single run", bTopRowsSingleRun, 0x0106, 0x010C},
        {"crossbar",
         [](CImage& f, int x0, int y0, int x1, int y1) {
             const OCR_RES g = glyph_bitmaps::record('D', x0, y0, x1, y1);
             return bHasLeftCrossbar(f, &g);
         },
         0x0110, 'D'},
        {"dark column right of centre",
         [](CImage& f, int x0, int y0, int x1, int y1) {
             const OCR_RES g = glyph_bitmaps::record('D', x0, y0, x1, y1);
             return bHasDarkColumnRightOfCentre(f, &g);
         },
         'D', 'C'},
    };
}

TEST(MarkGlyphProbesTest, ProbesTellRenderedLettersApart) {
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    for (int px : {24, 32, 48}) {
        for (const ProbePair& p : probePairs()) {
            SCOPED_TRACE(testing::Message() << p.name << " at " << px << " px");
            Rendered with, without;
            ASSERT_TRUE(renderGlyph(p.holds, px, with));
            ASSERT_TRUE(renderGlyph(p.fails, px, without));
            EXPECT_TRUE(runProbe(p.probe, with));
            EXPECT_FALSE(runProbe(p.probe, without));
        }
    }
}

TEST(MarkGlyphProbesTest, ClassifyCSZWithMarkOnRenderedLetters) {
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    for (int px : {24, 32, 48}) {
        for (wchar_t c : {wchar_t(0x0106), wchar_t(0x010C), wchar_t(0x0160), wchar_t(0x017D)}) {
            SCOPED_TRACE(testing::Message() << std::hex << int(c) << std::dec << " at " << px << " px");
            Rendered r;
            ASSERT_TRUE(renderGlyph(c, px, r));
            EXPECT_EQ(ClassifyCSZWithMark(r.img, r.box.left, r.box.top, r.box.right, r.box.bottom, '6'), c);
        }
        // Letters with fewer than two wide bars keep the default letter.
        for (wchar_t c : {L'D', L'I', L'O'}) {
            Rendered r;
            ASSERT_TRUE(renderGlyph(c, px, r));
            EXPECT_EQ(ClassifyCSZWithMark(r.img, r.box.left, r.box.top, r.box.right, r.box.bottom, '6'), '6');
        }
    }
    // One wide bar only: two transitions.
    const glyph_bitmaps::Bitmap bar = {
        "11111111", "1.......", "1.......", "1.......", "1.......", "1.......",
    };
    CImage field = glyph_bitmaps::field(glyph_bitmaps::scaled(bar, 2), 8);
    EXPECT_EQ(ClassifyCSZWithMark(field, 8, 8, 23, 19, 'Z'), 'Z');
}

// The same glyph with its box at the image's top, bottom, left or right edge gives the answers it gives
// inside a white margin (the probes take what lies outside the image as missing, the margin as white).
TEST(MarkGlyphProbesTest, GlyphsAtTheImageEdges) {
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    struct Edge {
        const char* name;
        bool top, bottom, left, right;
    };
    const Edge edges[] = {
        {"top", true, false, false, false},   {"bottom", false, true, false, false},
        {"left", false, false, true, false},  {"right", false, false, false, true},
        {"all four", true, true, true, true},
    };
    // The column probes (and the lower-half column test) walk columns and rows that the margin holds;
    // the row-profile and bar probes are checked only for reading nothing outside the image.
    const std::vector<std::pair<const char*, BoxProbe>> columnProbes = {
        {"favour two runs", bColumnsFavourTwoRuns},
        {"merged top mark", bHasMergedTopMark},
        {"three bars", bIsThreeBarColumnProfile},
        {"top heavy", bIsTopHeavyThreeRunProfile},
        {"loose", bIsThreeRunColumnProfileLoose},
        {"stem", bHasCentralStem},
        {"even three runs", bHasEvenThreeRunColumns},
        {"two then three", bHasTwoThenThreeRunColumns},
        {"few split", bFewSplitColumns},
        {"dark column right",
         [](CImage& f, int x0, int y0, int x1, int y1) {
             const OCR_RES g = glyph_bitmaps::record('D', x0, y0, x1, y1);
             return bHasDarkColumnRightOfCentre(f, &g);
         }},
    };
    const std::vector<BoxProbe> otherProbes = {
        bHasThreeDarkRowBands,
        bHasThreeDarkRowBandsLoose,
        bHasTwoLowDarkBands,
        bIsBarredShapeWithInkAbove,
        bTopRowsSingleRun,
        bBottomRowsTwoRuns,
        bLowerHalfTwoRuns,
        [](CImage& f, int x0, int y0, int x1, int y1) {
            const OCR_RES g = glyph_bitmaps::record('D', x0, y0, x1, y1);
            return bHasLeftCrossbar(f, &g);
        },
        [](CImage& f, int x0, int y0, int x1, int y1) {
            return ClassifyCSZWithMark(f, x0, y0, x1, y1, '6') != '6';
        },
    };
    for (wchar_t c : {L'C', L'D', L'S', wchar_t(0x010C), wchar_t(0x0110), L'E', L'G'}) {
        Rendered r;
        ASSERT_TRUE(renderGlyph(c, 32, r));
        for (const Edge& e : edges) {
            SCOPED_TRACE(testing::Message() << std::hex << int(c) << std::dec << " at the " << e.name);
            // Cut the image at the glyph box on the chosen sides.
            const RECT cut{e.left ? r.box.left : 0, e.top ? r.box.top : 0,
                           e.right ? r.box.right : r.img.GetWidth() - 1,
                           e.bottom ? r.box.bottom : r.img.GetHeight() - 1};
            CImage edge;
            ASSERT_TRUE(r.img.Crop(cut, 255, &edge));
            const int x0 = r.box.left - cut.left, y0 = r.box.top - cut.top;
            const int x1 = r.box.right - cut.left, y1 = r.box.bottom - cut.top;
            // The reference: the cut image inside a white margin of 8 pixels.
            CImage framed;
            ASSERT_TRUE(edge.Crop(RECT{-8, -8, edge.GetWidth() + 7, edge.GetHeight() + 7}, 255, &framed));
            for (const auto& [name, probe] : columnProbes) {
                SCOPED_TRACE(name);
                // Rows above the top are missing at the edge and white in the margin: the column walks
                // start at row 0 and see the same runs.
                EXPECT_EQ(probe(edge, x0, y0, x1, y1), probe(framed, x0 + 8, y0 + 8, x1 + 8, y1 + 8));
            }
            for (const BoxProbe& probe : otherProbes)
                probe(edge, x0, y0, x1, y1);
        }
    }
}

TEST(MarkGlyphProbesTest, BadImagesAndBoxes) {
    CImage grey(40, 40, 8);
    grey.Set(0);
    CImage colour(40, 40, 24);
    CImage empty;
    const std::vector<BoxProbe> probes = {
        bHasThreeDarkRowBands,
        bHasThreeDarkRowBandsLoose,
        bHasTwoLowDarkBands,
        bIsBarredShapeWithInkAbove,
        bTopRowsSingleRun,
        bBottomRowsTwoRuns,
        bLowerHalfTwoRuns,
        bColumnsFavourTwoRuns,
        bHasMergedTopMark,
        bIsThreeBarColumnProfile,
        bIsTopHeavyThreeRunProfile,
        bIsThreeRunColumnProfileLoose,
        bHasCentralStem,
        bHasEvenThreeRunColumns,
        bHasTwoThenThreeRunColumns,
    };
    const RECT boxes[] = {
        {10, 10, 20, 30},     // inside (used for the wrong depths)
        {30, 30, 60, 70},     // beyond the right and bottom edges
        {-20, -20, 5, 5},     // beyond the left and top edges
        {-10, -10, 50, 50},   // larger than the image
        {100, 100, 120, 130}, // wholly outside
        {20, 20, 10, 30},     // right left of left
    };
    for (const BoxProbe& p : probes) {
        EXPECT_FALSE(p(colour, 10, 10, 20, 30));
        EXPECT_FALSE(p(empty, 10, 10, 20, 30));
        for (const RECT& b : boxes)
            p(grey, b.left, b.top, b.right, b.bottom);
    }
    for (const RECT& b : boxes) {
        const OCR_RES g = glyph_bitmaps::record('D', b.left, b.top, b.right, b.bottom);
        bHasLeftCrossbar(grey, &g);
        bHasDarkColumnRightOfCentre(grey, &g);
        ClassifyCSZWithMark(grey, b.left, b.top, b.right, b.bottom, 'C');
    }
    EXPECT_FALSE(bHasLeftCrossbar(grey, nullptr));
    EXPECT_FALSE(bHasDarkColumnRightOfCentre(grey, nullptr));
    EXPECT_EQ(ClassifyCSZWithMark(colour, 10, 10, 20, 30, 'C'), 'C');
    EXPECT_EQ(ClassifyCSZWithMark(grey, 20, 20, 10, 30, 'C'), 'C');
}

} // namespace
