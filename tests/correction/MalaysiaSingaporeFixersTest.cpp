// The Malaysian and Singaporean field fixers on drawn and rendered fields: commas, dashes joined and
// dropped, the '#' built from an 'I' and the bars of the space after it, spaces round dashes, the mask
// bits, and glyphs at the image border.
#include "QuindleCorrection.h"

#include "support/BoxedGlyphField.h"
#include "support/GlyphBitmaps.h"
#include "support/RenderedField.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr AOI_OperationMasks kLetters = 0x400, kDigits = 0x800;

using boxed_field::fill;

struct Field : boxed_field::Field {
    void malaysia(AOI_OperationMasks mask, const wchar_t* set = L"0123456789.,-") {
        wchar_t name[] = L"Address";
        fnQuindle_FixMalaysia_Results(image, name, set, text, glyphs.data(), count, mask);
    }
    void singapore(AOI_OperationMasks mask) {
        wchar_t name[] = L"Address";
        fnQuindle_FixSingapore_Results(image, name, L"0123456789-#", text, glyphs.data(), count, mask);
    }
};

} // namespace

TEST(MalaysiaFixerTest, PointBecomesCommaOnlyWithACommaInTheSetAndBeforeTheLastFourPlaces) {
    const struct {
        const char* name;
        const wchar_t* set;
        const wchar_t* expected;
    } cases[] = {{"comma in the set", L"0123456789.,", L"1,2,3.4.5"},
                 {"no comma in the set", L"0123456789.", L"1.2.3.4.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.read(L"1.2.3.4.5"); // count 9: places 1 and 3 lie below 9 - 4, places 5 and 7 do not
        f.malaysia(kLetters, c.set);
        EXPECT_EQ(f.str(), c.expected);
        EXPECT_EQ(f.glyphs[1].code, static_cast<uint16_t>(c.expected[1]));
    }
}

TEST(MalaysiaFixerTest, WideDashesCloseTogetherJoinAndNarrowDashesGo) {
    const struct {
        const char* name;
        int left1, right1, left2, right2;
        const wchar_t* expected;
        int right0; // the right of the dash at place 1 afterwards (0: no dash there)
    } cases[] = {
        {"two wide dashes 3 columns apart join", 22, 28, 31, 37, L"1-2", 37},
        {"4 columns apart stay two", 22, 28, 32, 38, L"1--2", 28},
        {"a dash 4 pixels wide goes", 22, 25, 60, 66, L"1-2", 66},
        {"a dash of right - left 4 goes too", 22, 26, 60, 66, L"1-2", 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.add('1', 10, 17);
        f.add('-', c.left1, c.right1, 19, 21);
        f.add('-', c.left2, c.right2, 19, 21);
        f.add('2', 80, 87);
        f.malaysia(kLetters);
        EXPECT_EQ(f.str(), c.expected);
        EXPECT_EQ(f.count, static_cast<int>(f.str().size()));
        EXPECT_EQ(f.glyphs[1].right, c.right0);
        EXPECT_EQ(f.glyphs[static_cast<size_t>(f.count - 1)].code, '2'); // records moved with the text
    }
}

TEST(MalaysiaFixerTest, WithoutMaskBitsNothingChanges) {
    Field f;
    f.read(L"1.2-3.4.5.6");
    f.glyphs[3].right = f.glyphs[3].left + 2; // a narrow dash
    f.malaysia(0);
    EXPECT_EQ(f.str(), L"1.2-3.4.5.6");
    EXPECT_EQ(f.count, 11);
}

TEST(SingaporeFixerTest, SpacesNextToDashesGoWhateverTheMask) {
    const struct {
        const char* name;
        const wchar_t* read;
        const wchar_t* expected;
    } cases[] = {
        {"spaces on both sides", L"12 - 34", L"12-34"},
        {"a space before", L"12 -34", L"12-34"},
        {"a space after", L"12- 34", L"12-34"},
        {"a space between digits stays", L"12 34", L"12 34"},
        {"of two spaces after a dash one goes", L"1-  2", L"1- 2"},
    };
    for (AOI_OperationMasks mask : {AOI_OperationMasks{0}, kLetters | kDigits})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", mask " << mask);
            Field f;
            f.read(c.read);
            f.singapore(mask);
            EXPECT_EQ(f.str(), c.expected);
            EXPECT_EQ(f.count, static_cast<int>(f.str().size()));
        }
}

TEST(SingaporeFixerTest, AnIAndASpaceOfTallBarsBecomeOneHash) {
    // A '#' drawn at columns 18..40: bars at 19..22 and 33..36 over rows 10..29, cross bars at rows 15..17
    // and 22..24. The engine read the first bar as an 'I' (18..25) and the rest as a space (26..42).
    const auto drawHash = [](Field& f) {
        fill(f.image, 19, 22, 10, 29);
        fill(f.image, 33, 36, 10, 29);
        fill(f.image, 18, 40, 15, 17);
        fill(f.image, 18, 40, 22, 24);
    };
    const struct {
        const char* name;
        bool drawn;
        int iRight;
        const wchar_t* expected;
    } cases[] = {{"bars in the space", true, 25, L"#7"},
                 {"an empty space", false, 25, L"I 7"},
                 {"an 'I' no wider than a quarter of its height", true, 22, L"I 7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        if (c.drawn)
            drawHash(f);
        f.add('I', c.iRight == 25 ? 18 : 18, c.iRight);
        f.add(' ', 26, 42);
        f.add('7', 60, 67);
        f.singapore(kLetters);
        EXPECT_EQ(f.str(), c.expected);
        EXPECT_EQ(f.count, static_cast<int>(f.str().size()));
        if (f.str() == L"#7") {
            // The right grows by the last bar column found, counted from the column left of the space.
            EXPECT_EQ(f.glyphs[0].left, 18);
            EXPECT_EQ(f.glyphs[0].right, 40);
            EXPECT_EQ(f.glyphs[1].left, 60);
        }
    }
}

TEST(SingaporeFixerTest, LetterRulesByTable) {
    const struct {
        const char* name;
        const wchar_t* read;
        const wchar_t* expected;
    } cases[] = {
        {"'O' after a digit", L"1O", L"10"},
        {"'O' after '#'", L"#O", L"#0"},
        {"'O' before a digit", L"AO5", L"A05"},
        {"'O' between letters stays", L"AOB", L"AOB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.read(c.read);
        f.singapore(kLetters);
        EXPECT_EQ(f.str(), c.expected);
        Field g;
        g.read(c.read);
        g.singapore(kDigits); // the letter rules need 0x400
        EXPECT_EQ(g.str(), c.read);
    }
}

TEST(SingaporeFixerTest, ADashLessThanHalfTheWidthOfTheNextJoinsIt) {
    Field f;
    f.add('1', 10, 17);
    f.add('-', 22, 24, 19, 21);
    f.add('-', 26, 35, 19, 21);
    f.add('2', 40, 47);
    f.singapore(kLetters);
    EXPECT_EQ(f.str(), L"1-2");
    EXPECT_EQ(f.glyphs[1].left, 22);
    EXPECT_EQ(f.glyphs[1].right, 35);
}

namespace {

struct Misreading {
    const char* name;
    const wchar_t* truth;
    int place;
    wchar_t misread;
    AOI_OperationMasks mask;
    const wchar_t* expected;
};

} // namespace

TEST(MalaysiaFixerTest, RenderedGlyphsReadWrongByShape) {
    const Misreading cases[] = {
        {"a Q read as O", L"AQB", 1, L'O', kLetters, L"AQB"},
        {"an I read as 1 beside a letter", L"AIB", 1, L'1', kLetters, L"AIB"},
        {"a one read as seven", L"2123", 1, L'7', kDigits, L"2123"},
        {"a seven stays", L"2723", -1, 0, kDigits, L"2723"},
        {"an eight read as six", L"2823", 1, L'6', kDigits, L"2823"},
        {"a five read as six", L"2523", 1, L'6', kDigits, L"2523"},
        {"digit rules need 0x800", L"2823", 1, L'6', kLetters, L"2623"},
        {"letter rules need 0x400", L"AQB", 1, L'O', kDigits, L"AOB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rendered_field::Field f;
        if (!f.render(c.truth))
            GTEST_SKIP() << "no DejaVu Sans";
        if (c.place >= 0)
            f.misread(c.place, c.misread);
        wchar_t name[] = L"Number";
        fnQuindle_FixMalaysia_Results(f.image, name, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", f.text,
                                      f.glyphs.data(), f.count, c.mask);
        EXPECT_EQ(f.str(), c.expected);
    }
}

TEST(SingaporeFixerTest, RenderedGlyphsReadWrongByShape) {
    const Misreading cases[] = {
        {"a D read as O", L"ADB", 1, L'O', kLetters, L"ADB"},
        {"a B read as D", L"ABC", 1, L'D', kLetters, L"ABC"},
        {"a true D stays", L"ADC", -1, 0, kLetters, L"ADC"},
        {"a one read as seven", L"2123", 1, L'7', kDigits, L"2123"},
        {"an eight read as six", L"2823", 1, L'6', kDigits, L"2823"},
        {"a six read as eight", L"2623", 1, L'8', kDigits, L"2623"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rendered_field::Field f;
        if (!f.render(c.truth))
            GTEST_SKIP() << "no DejaVu Sans";
        if (c.place >= 0)
            f.misread(c.place, c.misread);
        wchar_t name[] = L"Number";
        fnQuindle_FixSingapore_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, c.mask);
        EXPECT_EQ(f.str(), c.expected);
    }
}

TEST(MalaysiaFixerTest, OneAtTheLeftEdgeOfTheImageIsTestedWithoutReadingOutside) {
    // The 1-or-I test starts one column left of the glyph and paints strokes it finds there; for a glyph
    // at column 0 that column lies outside the image: nothing is read or painted there, and the verdict
    // is that of the same glyph drawn one column further in.
    using namespace glyph_bitmaps;
    const Bitmap stem = scaled({"111", "111", "111", "111", "111", "111", "111", "111"}, 3);
    std::wstring results[2];
    for (int x0 = 0; x0 < 2; ++x0) {
        CImage img = field(stem, 40, 24, x0, 0);
        fill(img, 30, 39, 0, 23); // the letter after it, and ink at the far end of every row
        CString text(L"1A");
        OCR_RES g[512] = {recordOver('1', stem, x0, 0), record('A', 30, 0, 38, 23)};
        int count = 2;
        wchar_t name[] = L"Name";
        fnQuindle_FixMalaysia_Results(img, name, L"", text, g, count, kLetters);
        results[x0] = text.GetString();
        for (int y = 0; y < 24; ++y)
            EXPECT_EQ(*img.GetPtrXY(39, y), 0); // the far end is not painted
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(SingaporeFixerTest, AWideSpaceHoldingABarIsADash) {
    const struct {
        const char* name;
        bool bar;
        int cLeft;
        const wchar_t* expected;
    } cases[] = {{"a bar in a wide space", true, 46, L"AB-CD"},
                 {"an empty wide space", false, 46, L"AB CD"},
                 {"a bar in a space narrower than a glyph", true, 29, L"AB CD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.add('A', 2, 9);
        f.add('B', 14, 21);
        f.add(' ', 22, c.cLeft - 1);
        f.add('C', c.cLeft, c.cLeft + 7);
        f.add('D', c.cLeft + 12, c.cLeft + 19);
        if (c.bar)
            fill(f.image, 24, c.cLeft - 3, 19, 20);
        f.singapore(kLetters);
        EXPECT_EQ(f.str(), c.expected);
        EXPECT_EQ(f.glyphs[2].left, 22);
    }
}

TEST(SingaporeFixerTest, HashAtTheLeftEdgeOfTheImage) {
    // The space test starts one column left of the space, the 1-or-I test one column left of the glyph:
    // for an 'I' at column 0 the verdicts match those of the same field drawn one column further in.
    std::wstring results[2];
    int rights[2] = {0, 0};
    for (int dx = 0; dx < 2; ++dx) {
        Field f;
        fill(f.image, dx + 1, dx + 4, 10, 29);
        fill(f.image, dx + 15, dx + 18, 10, 29);
        fill(f.image, dx, dx + 22, 15, 17);
        fill(f.image, dx, dx + 22, 22, 24);
        fill(f.image, 230, 239, 0, 39); // ink at the far end of every row
        f.add('I', dx, dx + 7);
        f.add(' ', dx + 8, dx + 24);
        f.add('7', 60, 67);
        f.singapore(kLetters | kDigits);
        results[dx] = f.str();
        rights[dx] = f.glyphs[0].right - dx;
    }
    EXPECT_EQ(results[0], L"#7");
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(rights[0], rights[1]);
}
