// The Hebrew letter table: for each letter U+05D0 (alef) to U+05EA (tav), where it stands against the
// text line and how wide it is, as the line model, the glyph verification and the final-letter fixes of
// the OCR drivers read it.
#pragma once

#include <cstdint>

// Flag bits of a letter.
constexpr uint8_t kHebrewTop = 0x01;    // its top lies on the text line's top line
constexpr uint8_t kHebrewBase = 0x02;   // its bottom lies on the base line
constexpr uint8_t kHebrewBroad = 0x04;  // counted with the broad glyphs of the line statistics
constexpr uint8_t kHebrewNarrow = 0x08; // counted with the narrow glyphs
constexpr uint8_t kHebrewWide = 0x10;   // a letter of full width

constexpr wchar_t kHebrewFirst = 0x05D0; // alef
constexpr wchar_t kHebrewLast = 0x05EA;  // tav
constexpr int kHebrewLetterCount = kHebrewLast - kHebrewFirst + 1;

constexpr wchar_t kHebrewVav = 0x05D5;
constexpr wchar_t kHebrewYod = 0x05D9;
constexpr wchar_t kHebrewFinalNun = 0x05DF;

namespace quindle::detail::hebrew_rows {
constexpr uint8_t T = kHebrewTop, B = kHebrewBase, R = kHebrewBroad, N = kHebrewNarrow, W = kHebrewWide;
// One row per letter, in code order.
constexpr uint8_t kHebrewLetterFlags[kHebrewLetterCount] = {
    T | B | R | W, // U+05D0 alef
    T | B | R | W, // U+05D1 bet
    T | B,         // U+05D2 gimel
    T | B | R | W, // U+05D3 dalet
    T | B | R | W, // U+05D4 he
    T | B | N,     // U+05D5 vav
    T | B,         // U+05D6 zayin
    T | B | R | W, // U+05D7 het
    T | B | R | W, // U+05D8 tet
    T | N,         // U+05D9 yod
    T | R,         // U+05DA final kaf
    T | B | R | W, // U+05DB kaf
    B | W,         // U+05DC lamed
    T | B | R | W, // U+05DD final mem
    T | B | R | W, // U+05DE mem
    T | N,         // U+05DF final nun
    T | B,         // U+05E0 nun
    T | B | R | W, // U+05E1 samekh
    T | B | W,     // U+05E2 ayin
    T,             // U+05E3 final pe
    T | B | W,     // U+05E4 pe
    T,             // U+05E5 final tsadi
    T | B | W,     // U+05E6 tsadi
    T | W,         // U+05E7 qof
    T | B | W,     // U+05E8 resh
    T | B | W,     // U+05E9 shin
    T | B | W,     // U+05EA tav
};
static_assert(sizeof(kHebrewLetterFlags) == 27, "one row per letter from alef to tav");
} // namespace quindle::detail::hebrew_rows

constexpr bool IsHebrewLetter(wchar_t c) {
    return c >= kHebrewFirst && c <= kHebrewLast;
}

// The letter's flags; 0 for a character that is not a Hebrew letter.
constexpr uint8_t HebrewLetterFlags(wchar_t c) {
    return IsHebrewLetter(c) ? quindle::detail::hebrew_rows::kHebrewLetterFlags[c - kHebrewFirst] : 0;
}

constexpr bool HebrewLetterHas(wchar_t c, uint8_t flag) {
    return (HebrewLetterFlags(c) & flag) != 0;
}

static_assert(HebrewLetterHas(kHebrewVav, kHebrewBase) && !HebrewLetterHas(kHebrewYod, kHebrewBase) &&
                  !HebrewLetterHas(kHebrewFinalNun, kHebrewBase),
              "the final-letter fixes rest on vav standing on the base line and yod and final nun not");
static_assert(!HebrewLetterHas(0x05DC, kHebrewTop), "lamed rises above the top line");
