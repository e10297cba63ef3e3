// The Philippine field fixer on drawn fields: dashes of the date fields, the end of a field, the split of
// an R read for an F and an I, the two stage bits, and specks removed at the end.
#include "QuindleCorrection.h"
#include "QuindleOcr.h"

#include "CImage.h"

#include "support/BoxedGlyphField.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr AOI_OperationMasks kLetters = 0x400, kDigits = 0x800;

using boxed_field::fill;

struct Field : boxed_field::Field {
    Field() : boxed_field::Field(200) {}
    // Glyphs of 8 x 20 every 12 columns from column 10; a '-' is a narrow box, 4 x 12.
    void read(const wchar_t* s) {
        int x = 10;
        for (; *s; ++s, x += 12) {
            if (*s == L'-')
                add('-', x + 2, x + 5, 14, 25);
            else
                add(*s, x, x + 7);
        }
    }
    void run(const wchar_t* name, AOI_OperationMasks mask, const wchar_t* set = L"0123456789-./") {
        wchar_t buf[32];
        std::wcsncpy(buf, name, 31);
        buf[31] = 0;
        fnQuindle_FixPhilippines_Results(image, buf, set, text, glyphs.data(), count, mask);
    }
};

} // namespace

TEST(PhilippineFieldFixerTest, DateFieldsLoseNarrowDashesOtherFieldsGetDots) {
    const struct {
        const wchar_t* name;
        const wchar_t* expected;
    } cases[] = {{L"Expires", L"12052020"}, {L"Birthdate", L"12052020"}, {L"Issued", L"12.05.2020"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        Field f;
        f.read(L"12-05-2020");
        f.run(c.name, kLetters);
        EXPECT_EQ(f.str(), c.expected);
        EXPECT_EQ(f.count, static_cast<int>(std::wcslen(c.expected)));
    }
}

TEST(PhilippineFieldFixerTest, TwoDashesInARowSwitchDashRemovalOn) {
    Field f;
    f.read(L"1--2-3");
    f.run(L"Remarks", kLetters);
    EXPECT_EQ(f.str(), L"123");
}

TEST(PhilippineFieldFixerTest, GlyphFarLeftOfThePreviousEndsTheField) {
    Field f;
    f.add('A', 10, 19);
    f.add('B', 22, 31);
    f.add('C', 5, 12); // 8 wide, starting 26 columns left of the previous right
    f.add('D', 40, 49);
    f.run(L"Name", kLetters, L"ABCD");
    EXPECT_EQ(f.str(), L"AB");
    EXPECT_EQ(f.count, 2);
}

TEST(PhilippineFieldFixerTest, RWithAnFPartAGapAndAStemIsSplitIntoFAndI) {
    Field f;
    // Columns 20..34: a stem of 3, bars to column 28, three empty columns, a stem of 3.
    fill(f.image, 20, 22, 10, 29);
    fill(f.image, 20, 28, 10, 12);
    fill(f.image, 20, 27, 18, 20);
    fill(f.image, 32, 34, 10, 29);
    f.add('R', 20, 34);
    f.add('S', 60, 74); // blank: left as it is
    f.run(L"Name", kLetters, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_EQ(f.count, 3);
    EXPECT_EQ(f.str(), L"FIS");
    EXPECT_EQ(f.glyphs[0].right, 20 + (4 * 14) / 5);
    EXPECT_EQ(f.glyphs[1].left, f.glyphs[0].right + 1);
    EXPECT_EQ(f.glyphs[1].right, 34);
}

TEST(PhilippineFieldFixerTest, EachStageNeedsItsMaskBit) {
    // A leading '1' with a right-dense blot before it (a digit repair), then a narrow dash (a letter
    // repair).
    const auto make = [](Field& f) {
        fill(f.image, 2, 5, 10, 12);
        fill(f.image, 6, 8, 10, 24);
        fill(f.image, 14, 16, 10, 29);
        f.add('1', 14, 16);
        f.add('2', 22, 29);
        f.add('-', 34, 37, 18, 21);
        f.add('3', 42, 49);
    };
    Field letters, digits, both;
    make(letters);
    make(digits);
    make(both);
    letters.run(L"Number", kLetters);
    digits.run(L"Number", kDigits);
    both.run(L"Number", kLetters | kDigits);
    EXPECT_EQ(letters.str(), L"12.3");
    EXPECT_EQ(digits.str(), L"912-3");
    EXPECT_EQ(both.str(), L"912.3");
    Field none;
    make(none);
    none.run(L"Number", 0x1000);
    EXPECT_EQ(none.str(), L"12-3");
}

TEST(PhilippineFieldFixerTest, SpecksUnderAnEighthOfTheAverageAreaGo) {
    Field f;
    f.add('2', 10, 19);         // 10 x 20
    f.add('7', 24, 25, 14, 16); // 2 x 3: 6 against an eighth of 200
    f.add('5', 30, 39);
    f.add('A', 44, 53);
    f.run(L"Number", kDigits, L"0123456789A");
    EXPECT_EQ(f.str(), L"25A");
}
