// Shape tests of the field fixers on glyphs drawn from "0101" bitmaps: box shrinking, the re-decisions of
// '3', 'Z', '1', '7' and 'S', and the stem, slant, open-top and round-top tests, each against a glyph
// that has the shape and one that has not.
#include "ocr/GlyphShapeChecks.h"

#include "support/GlyphBitmaps.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace glyph_bitmaps;

namespace {

// Bitmaps at a small size; the tests scale most of them by 2 so that the row-pair tests have rows enough.
const Bitmap kFive = {
    "11111111", //
    "11111111", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11111110", //
    "11111111", //
    "00000011", //
    "00000011", //
    "00000011", //
    "00000011", //
    "00000011", //
    "00000011", //
    "11000011", //
    "11111111", //
    "01111110", //
};

// Unlike kFive, the top is an arc with ink at both ends of rows 2 and 3, and rows 6 to 10 form a
// slanting spine instead of a flat bar.
const Bitmap kEss = {
    "00111110", //
    "01111111", //
    "11000011", //
    "11000011", //
    "11000000", //
    "11000000", //
    "11100000", //
    "01111000", //
    "00111100", //
    "00011110", //
    "00000111", //
    "00000011", //
    "00000011", //
    "00000011", //
    "00000011", //
    "11000011", //
    "11000011", //
    "11100111", //
    "01111110", //
    "00111100", //
};

// Below the bar the stroke drifts left about one column every two rows, from columns 8 and 9 in
// row 2 to columns 0 and 1 in row 19. This drift is what sets it apart from the upright stem of
// kOne.
const Bitmap kSeven = {
    "1111111111", //
    "1111111111", //
    "0000000011", //
    "0000000111", //
    "0000000110", //
    "0000001110", //
    "0000001100", //
    "0000011100", //
    "0000011000", //
    "0000111000", //
    "0000110000", //
    "0001110000", //
    "0001100000", //
    "0011100000", //
    "0011000000", //
    "0111000000", //
    "0110000000", //
    "1110000000", //
    "1100000000", //
    "1100000000", //
};

// The stem keeps columns 4 to 6 in every row; the flag in rows 1 to 3 and the foot in the last two
// rows only add ink beside it.
const Bitmap kOne = {
    "0000111000", //
    "0001111000", //
    "0011111000", //
    "0110111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0000111000", //
    "0011111110", //
    "0011111110", //
};

// In rows 7 to 10, below the middle, the ink lies in columns 0 to 4. In kThree the same rows have
// ink in columns 8 and 9 only, so the lower half tells the two apart although their upper halves
// both start with a bar and ink at the right.
const Bitmap kZed = {
    "1111111111", //
    "1111111111", //
    "0000000011", //
    "0000000110", //
    "0000001100", //
    "0000011000", //
    "0000110000", //
    "0001100000", //
    "0011000000", //
    "0110000000", //
    "1100000000", //
    "1111111111", //
    "1111111111", //
};

const Bitmap kThree = {
    "0111111110", //
    "1111111111", //
    "0000000011", //
    "0000000011", //
    "0000000011", //
    "0011111110", //
    "0011111110", //
    "0000000011", //
    "0000000011", //
    "0000000011", //
    "0000000011", //
    "1111111111", //
    "0111111110", //
};

const Bitmap kE = {
    "11111111", //
    "11111111", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11111110", //
    "11111110", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11111111", //
    "11111111", //
};

// Equal to kE down to row 9, but the last two rows are stem alone. Columns 0 and 1 are inked in
// all 12 rows and rows 0 and 1 in all 8 columns, which gives the profile test its full peaks.
const Bitmap kF = {
    "11111111", //
    "11111111", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11111110", //
    "11111110", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
};

// It has the left stem of kF, but its top rows are open between the two stems, so it fails the
// top-bar test on the bar alone.
const Bitmap kH = {
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11111111", //
    "11111111", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
};

// One central stem under a flat bar: the counterexample both for two upper strokes and for a round
// top.
const Bitmap kT = {
    "11111111", //
    "11111111", //
    "00011000", //
    "00011000", //
    "00011000", //
    "00011000", //
    "00011000", //
    "00011000", //
    "00011000", //
    "00011000", //
    "00011000", //
    "00011000", //
};

// The top is open between two stems down to row 9; kO closes the same place with its top arc.
const Bitmap kU = {
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11000011", //
    "11111111", //
    "01111110", //
};

const Bitmap kO = {
    "0001111000", //
    "0110000110", //
    "0100000010", //
    "1000000001", //
    "1000000001", //
    "1000000001", //
    "1000000001", //
    "1000000001", //
    "1000000001", //
    "0100000010", //
    "0110000110", //
    "0001111000", //
};

const Bitmap kC = {
    "0001111100", //
    "0111111111", //
    "1110000011", //
    "1100000000", //
    "1100000000", //
    "1100000000", //
    "1100000000", //
    "1100000000", //
    "1100000000", //
    "1110000011", //
    "0111111111", //
    "0001111100", //
};

// Differs from kC in rows 5 to 8 only, where the bar and the short right stem add ink at the
// right. At scale 2 these are rows 10 to 17 of the glyph.
const Bitmap kG = {
    "0001111100", //
    "0111111111", //
    "1110000011", //
    "1100000000", //
    "1100000000", //
    "1100001111", //
    "1100001111", //
    "1100000011", //
    "1100000011", //
    "1110000011", //
    "0111111111", //
    "0001111100", //
};

const Bitmap kBackslash = {
    "1100000000", //
    "1110000000", //
    "0111000000", //
    "0011100000", //
    "0001110000", //
    "0000111000", //
    "0000011100", //
    "0000001110", //
    "0000000111", //
    "0000000011", //
};

// 16 rows high and 7 columns wide, so it leans forward steeply; kBackslash leans the other way
// over 10 rows and 10 columns.
const Bitmap kSlash = {
    "0000011", //
    "0000011", //
    "0000111", //
    "0000110", //
    "0000110", //
    "0001110", //
    "0001100", //
    "0001100", //
    "0011100", //
    "0011000", //
    "0011000", //
    "0111000", //
    "0110000", //
    "0110000", //
    "1110000", //
    "1100000", //
};

// A left stem like that of kF, but with its full bar at the bottom, so a test that accepted a bar
// at either end would fail here.
const Bitmap kL = {
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11000000", //
    "11111111", //
    "11111111", //
};

// Bars that reach one column left of a stem, as on a serifed 'E' or a '3' with a stem.
const Bitmap kSerifE = {
    "1111111111", //
    "1111111111", //
    "0100000000", //
    "0100000000", //
    "0100000000", //
    "1111111100", //
    "1111111100", //
    "0100000000", //
    "0100000000", //
    "0100000000", //
    "1111111111", //
    "1111111111", //
};

// The box is in the coordinates of this image, so the two are only valid together.
struct Glyph {
    CImage image;
    OCR_RES box;
};

// The bitmap scaled by scale, with a margin of 3 white pixels, and its box.
Glyph drawn(const Bitmap& rows, int code, int scale = 1) {
    // Scaling comes before the margin, so the glyph starts at (3, 3) at every scale. The 3 passed
    // to field and the two passed to recordOver must agree, or the box would miss the ink: kF at
    // scale 1 fills columns 3 to 10 and rows 3 to 14.
    const Bitmap b = scaled(rows, scale);
    return {field(b, 3), recordOver(code, b, 3, 3)};
}

} // namespace

TEST(GlyphShapeChecksTest, ShrinkingABoxToItsInk) {
    // A 6 x 6 square of ink in a box with white around it: left and right move to the ink, but the ink is
    // no taller than wide, so the answer is false and top and bottom stay.
    Bitmap square(12, std::string(14, '0'));
    for (int y = 3; y < 9; ++y)
        square[y].replace(4, 6, "111111");
    const CImage sq = field(square);
    OCR_RES box = record(' ', 0, 0, 13, 11);
    int hist[kHistogramEntries];
    // False does not mean that the box is unchanged: left and right have already moved here, so a
    // caller that needs the old box must keep a copy.
    EXPECT_FALSE(bShrinkGlyphBoxToInk(sq, box, hist));
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.right, 9);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 11);

    // A stem taller than wide takes its own rows.
    Bitmap stem(14, std::string(8, '0'));
    // The ink is 10 rows by 3 columns, so it passes the taller-than-wide condition that the square
    // fails.
    for (int y = 2; y < 12; ++y)
        stem[y].replace(3, 3, "111");
    OCR_RES s = record('l', 0, 0, 7, 13);
    EXPECT_TRUE(bShrinkGlyphBoxToInk(field(stem), s, nullptr));
    EXPECT_EQ(s.left, 3);
    EXPECT_EQ(s.right, 5);
    EXPECT_EQ(s.top, 2);
    EXPECT_EQ(s.bottom, 11);

    // A dot over a stem: the first run of rows (the dot) is short, the second run joins it.
    Bitmap dotted(16, std::string(5, '0'));
    // The dot fills rows 1 and 2, row 3 is blank and the stem fills rows 4 to 13. If only the
    // first run were taken, bottom would be 2 instead of 13.
    for (int y : {1, 2})
        dotted[y] = "01110";
    for (int y = 4; y < 14; ++y)
        dotted[y] = "01110";
    OCR_RES i = record('i', 0, 0, 4, 15);
    EXPECT_TRUE(bShrinkGlyphBoxToInk(field(dotted), i, hist));
    EXPECT_EQ(i.left, 1);
    EXPECT_EQ(i.right, 3);
    EXPECT_EQ(i.top, 1);
    EXPECT_EQ(i.bottom, 13);

    // One inked column is too narrow to shrink to: nothing changes.
    Bitmap thin(6, std::string(5, '0'));
    for (std::string& r : thin)
        r[2] = '1';
    OCR_RES t = record('l', 0, 0, 4, 5);
    EXPECT_FALSE(bShrinkGlyphBoxToInk(field(thin), t, hist));
    // In contrast to the square, false comes here before left and right are moved.
    EXPECT_EQ(t.left, 0);
    EXPECT_EQ(t.right, 4);
}

TEST(GlyphShapeChecksTest, ProfilePeakOfColumnsAndRows) {
    const Glyph f = drawn(kF, 'F');
    // The start values lie outside the possible answers, so an output that was not written would
    // show up.
    float pos = -1, ratio = -1;
    GlyphProfilePeak(f.image, f.box, nullptr, pos, ratio, true);
    // The position is the peak's index divided by the box width: columns 0 and 1 both hold 12 dark
    // pixels, the later one wins, and 1 of 8 columns gives 0.125. The ratio is 12 dark pixels over
    // 12 rows.
    EXPECT_FLOAT_EQ(pos, 1.0f / 8); // the last of the two stem columns
    EXPECT_FLOAT_EQ(ratio, 1.0f);
    GlyphProfilePeak(f.image, f.box, nullptr, pos, ratio, false);
    EXPECT_FLOAT_EQ(pos, 1.0f / 12); // the top bar's second row
    EXPECT_FLOAT_EQ(ratio, 1.0f);
    // A box one column wide writes neither output, so callers must preset both with the values
    // they want in that case.
    pos = ratio = 0.1f;
    GlyphProfilePeak(f.image, record('l', 3, 3, 3, 14), nullptr, pos, ratio, true);
    EXPECT_FLOAT_EQ(pos, 0.1f); // one column: left as it was
    EXPECT_FLOAT_EQ(ratio, 0.1f);
}

TEST(GlyphShapeChecksTest, LetterDigitReDecisions) {
    struct Case {
        const char* name;
        const Bitmap* bitmap;
        // The scale decides whether there are enough rows: kOne has 20 rows at scale 1, where
        // Choose1or7 gives 0, and 40 at scale 2, where it gives '1'.
        int scale;
        int code;
        AOI_OperationMasks mask;
        // The tested functions answer in different ways, so this column brings them to one code.
        // The FixS_As5 lambdas drop its return value and report the code left in the record, while
        // Fix3_Z_ByLowerHalf and Choose1or7 are judged by the code they return.
        std::function<int(const CImage&, OCR_RES&, AOI_OperationMasks)> test;
        // For Choose1or7 a 0 means that no decision was made, and the caller has to keep its own
        // code.
        int becomes;
    } cases[] = {
        {"an S shaped as 5 becomes 5 with 0x800", &kFive, 2, 'S', 0x800,
         [](const CImage& i, OCR_RES& g, AOI_OperationMasks m) { return FixS_As5(i, g, m), int(g.code); },
         '5'},
        {"but never without it", &kFive, 2, 'S', 0,
         [](const CImage& i, OCR_RES& g, AOI_OperationMasks m) { return FixS_As5(i, g, m), int(g.code); },
         'S'},
        {"a real S stays", &kEss, 2, 'S', 0x800,
         [](const CImage& i, OCR_RES& g, AOI_OperationMasks m) { return FixS_As5(i, g, m), int(g.code); },
         'S'},
        {"Z read as 3 becomes Z", &kZed, 2, '3', 0, Fix3_Z_ByLowerHalf, 'Z'},
        {"3 read as Z becomes 3", &kThree, 2, 'Z', 0, Fix3_Z_ByLowerHalf, '3'},
        {"a Z stays", &kZed, 2, 'Z', 0, Fix3_Z_ByLowerHalf, 'Z'},
        {"other codes are left", &kZed, 2, '2', 0, Fix3_Z_ByLowerHalf, '2'},
        {"a 7 is a 7", &kSeven, 2, '1', 0,
         [](const CImage& i, OCR_RES& g, AOI_OperationMasks m) { return Choose1or7(i, g, m); }, '7'},
        {"a 1 is a 1", &kOne, 2, '7', 0,
         [](const CImage& i, OCR_RES& g, AOI_OperationMasks m) { return Choose1or7(i, g, m); }, '1'},
        {"too few row pairs decide nothing", &kOne, 1, '1', 0,
         [](const CImage& i, OCR_RES& g, AOI_OperationMasks m) { return Choose1or7(i, g, m); }, 0},
        {"only 1 and 7 are chosen between", &kSeven, 2, 'T', 0,
         [](const CImage& i, OCR_RES& g, AOI_OperationMasks m) { return Choose1or7(i, g, m); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Glyph g = drawn(*c.bitmap, c.code, c.scale);
        // The fixers may rewrite the code of the record but must leave its edges, so the box is
        // kept for comparison.
        const OCR_RES before = g.box;
        EXPECT_EQ(c.test(g.image, g.box, c.mask), c.becomes);
        EXPECT_EQ(g.box.left, before.left);
        EXPECT_EQ(g.box.bottom, before.bottom);
    }
}

TEST(GlyphShapeChecksTest, StraightThreeOnATallFieldIsStillExamined) {
    // The right stroke of the '3' is a straight bar; the field is taller than 512 rows and the glyph lies
    // below row 512.
    const Bitmap three = scaled(
        {
            "1111111", //
            "0000011", //
            "0000011", //
            "0000011", //
            "0000011", //
            "0000011", //
            "0111111", //
            "0000011", //
            "0000011", //
            "0000011", //
            "0000011", //
            "0000011", //
            "0000011", //
            "1111111", //
        },
        2);
    // The scaled glyph is 14 by 28 pixels and fills columns 20 to 33 and rows 600 to 627. Counted
    // from the top of the box the rows run from 0 to 27, which fits a 512-entry profile; counted
    // from the top of the field they would not.
    CImage tall = field(three, 60, 700, 20, 600);
    OCR_RES g = recordOver('3', three, 20, 600);
    EXPECT_FALSE(Fix3_AsJor1(tall, g, 0x800));
    EXPECT_EQ(g.code, '1');
    // The first call left '1' in the record, so the '3' must be restored before the run without
    // the bit.
    g.code = '3';
    Fix3_AsJor1(tall, g, 0);
    EXPECT_EQ(g.code, 'J');
}

TEST(GlyphShapeChecksTest, ShapePredicates) {
    struct Case {
        const char* name;
        std::function<bool(const CImage&, const OCR_RES&)> test;
        // The counterexample shares much of the shape. For three runs, kSerifE has separate ink in
        // column 0 at rows 0 and 1, 5 and 6, and 10 and 11, while column 0 of kE is one run of 12
        // rows, although both have a stem and three bars.
        const Bitmap* yes;
        const Bitmap* no;
        int scale;
    } cases[] = {
        {"left edge vertical", bIsLeftEdgeVertical, &kE, &kSlash, 2},
        {"left stem with three runs",
         [](const CImage& i, const OCR_RES& g) { return bHasLeftStemWithThreeRuns(i, g, nullptr); }, &kSerifE,
         &kE, 2},
        {"back slanted", bIsBackSlanted, &kBackslash, &kSlash, 2},
        {"steeply forward slanted", bIsSteeplyForwardSlanted, &kSlash, &kBackslash, 2},
        {"top centre open", bIsTopCentreOpen, &kU, &kO, 2},
        {"two upper strokes", bHasTwoUpperStrokes, &kU, &kT, 2},
        {"left stem and top bar", bHasLeftStemAndTopBar, &kF, &kH, 2},
        {"left stem and full top stroke", bHasLeftStemAndFullTopStroke, &kF, &kL, 2},
        {"round top", bIsRoundTopShape, &kO, &kT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both glyphs carry the code 'x', so the two answers can differ only through the pixels
        // and the box.
        const Glyph yes = drawn(*c.yes, 'x', c.scale), no = drawn(*c.no, 'x', c.scale);
        EXPECT_TRUE(c.test(yes.image, yes.box));
        EXPECT_FALSE(c.test(no.image, no.box));
    }
    // The open-top test looks at the glyph wherever it stands in a wide field.
    const Bitmap u = scaled(kU, 2);
    const CImage wide = field(u, 700, 40, 650, 5);
    // The glyph stands in columns 650 to 665, so a profile of 512 columns counted from the field's
    // left edge would not reach it.
    EXPECT_TRUE(bIsTopCentreOpen(wide, recordOver('U', u, 650, 5)));
}

TEST(GlyphShapeChecksTest, GOrC) {
    const Glyph g = drawn(kG, 'G', 2), c = drawn(kC, 'C', 2), o = drawn(kE, 'E', 2);
    EXPECT_EQ(Choose_G_or_C(g.image, g.box), 'G');
    EXPECT_EQ(Choose_G_or_C(c.image, c.box), 'C');
    // The 0 is a third answer beside the two letters, so a caller must test for it before storing
    // the result as a code.
    EXPECT_EQ(Choose_G_or_C(c.image, record('C', 10, 3, 10, 20)), 0); // no column to examine
}

TEST(GlyphShapeChecksTest, NeutralAnswersOnImagesAndBoxesTheyCannotRead) {
    // Images that are not 8-bit (a black colour image, an empty one) answer neutrally for every box; on
    // a readable field, boxes inside out, far outside or over the whole 16-bit range only must not fail.
    CImage empty, colour(30, 30, 24);
    // Black pixels would count as ink if they were read, so a neutral answer here comes from the
    // image format and not from an empty-looking field.
    colour.Set(0);
    Glyph five = drawn(kFive, 'S', 2);
    // The wide box spans 40001 columns, more than a 16-bit difference can hold, and adding one to
    // the edge 32767 leaves the 16-bit range. Sizes must therefore be computed in a wider type.
    const OCR_RES boxes[] = {five.box, record('S', 20, 30, 5, 3), record('S', -20000, -20000, 20000, 20000),
                             record('S', 32000, 32000, 32767, 32767), record('S', 0, 0, 0, 0)};
    for (CImage* img : {&empty, &colour, &five.image})
        for (const OCR_RES& box : boxes) {
            // On the readable field the answers depend on the clipped pixels, so there the calls
            // only have to return; values are compared for the other two images.
            const bool unreadable = img != &five.image;
            int hist[kHistogramEntries];
            float pos = 0.5f, ratio = 0.5f;
            GlyphProfilePeak(*img, box, hist, pos, ratio, true);
            // Shrinking moves the edges, so it works on a copy and the later calls still get the
            // box from the table.
            OCR_RES g = box;
            bShrinkGlyphBoxToInk(*img, g, hist);
            // These are the codes the fixers act on; with another code they could return early and
            // never reach the image.
            for (int code : {'3', 'Z', '1', '7', 'S'}) {
                OCR_RES r = box;
                r.code = static_cast<uint16_t>(code);
                // The calls share one record, so on the readable field a later fixer sees the code
                // an earlier one left. On an unreadable image none may change it, and one
                // comparison after the last call covers them all.
                Fix3_AsJor1(*img, r, 0x800);
                Fix3_Z_ByLowerHalf(*img, r, 0x800);
                const int chosen = Choose1or7(*img, r, 0x800);
                FixS_As5(*img, r, 0x800);
                if (unreadable) {
                    EXPECT_EQ(r.code, code);
                    EXPECT_EQ(chosen, 0);
                }
            }
            // The predicates run for every image and box, also where the answers are not compared.
            // Choose_G_or_C returns a code, so its neutral 0 is turned into false to fit the
            // array.
            const bool answers[] = {bIsLeftEdgeVertical(*img, box),
                                    bHasLeftStemWithThreeRuns(*img, box, hist),
                                    bIsBackSlanted(*img, box),
                                    bIsSteeplyForwardSlanted(*img, box),
                                    bIsTopCentreOpen(*img, box),
                                    bHasTwoUpperStrokes(*img, box),
                                    Choose_G_or_C(*img, box) != 0,
                                    bHasLeftStemAndTopBar(*img, box),
                                    bHasLeftStemAndFullTopStroke(*img, box),
                                    bIsRoundTopShape(*img, box)};
            if (unreadable) {
                for (bool a : answers)
                    EXPECT_FALSE(a);
            }
        }
}
