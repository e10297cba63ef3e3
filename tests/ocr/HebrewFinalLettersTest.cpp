// Vav, yod and final nun corrected from their bottoms against the base-line letters, in visual order
// (a word's last letter leftmost, so a final nun is preceded by a space or starts the text).
#include "ocr/HebrewFinalLetters.h"

#include "ocr/HebrewLetters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr wchar_t kBet = 0x05D1, kVav = kHebrewVav, kYod = kHebrewYod, kNun = kHebrewFinalNun;

struct Glyph {
    wchar_t code;
    int bottom; // every glyph is 20 pixels high above its bottom, so d = 4 against a letter
};

TEST(HebrewFinalLettersTest, LettersCorrectedFromTheirBottoms) {
    struct Case {
        const char* name;
        std::vector<Glyph> in;
        std::wstring out;
    };
    const Case cases[] = {
        {"final nun after a letter", {{kBet, 30}, {kNun, 30}}, {kBet, kVav}},
        {"final nun after a hyphen, sunk", {{kBet, 30}, {L'-', 30}, {kNun, 40}}, {kBet, L'-', kNun}},
        {"word-ending final nun reaching below the base line", {{kNun, 40}, {kBet, 30}}, {kNun, kBet}},
        {"word-ending final nun on the base line", {{kNun, 30}, {kBet, 30}}, {kVav, kBet}},
        {"final nun ending above the base line", {{kNun, 20}, {kBet, 30}, {kBet, 30}}, {kYod, kBet, kBet}},
        {"word-ending vav reaching below the base line", {{kVav, 40}, {kBet, 30}}, {kNun, kBet}},
        {"vav inside a word reaching below", {{kBet, 30}, {kVav, 40}}, {kBet, kVav}},
        {"vav ending above the base line", {{kBet, 30}, {kVav, 20}, {kBet, 30}}, {kBet, kYod, kBet}},
        {"vav as the only base-line letter", {{kVav, 30}, {L'1', 30}}, {kYod, L'1'}},
        {"vav on the base line", {{kBet, 30}, {kVav, 31}, {kBet, 30}}, {kBet, kVav, kBet}},
        {"Latin text", {{L'n', 30}, {L'v', 40}}, {L'n', L'v'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OCR_RES> r;
        CString text;
        for (size_t i = 0; i < c.in.size(); ++i) {
            const int left = static_cast<int>(i) * 20;
            r.push_back(OCR_RES{static_cast<uint16_t>(c.in[i].code), 1.0f, static_cast<int16_t>(left),
                                static_cast<int16_t>(c.in[i].bottom - 20), static_cast<int16_t>(left + 15),
                                static_cast<int16_t>(c.in[i].bottom)});
            text.AppendChar(c.in[i].code);
        }
        FixHebrewFinalLetters(r.data(), static_cast<int>(r.size()), text);
        EXPECT_EQ(std::wstring(text.GetString()), c.out);
        for (size_t i = 0; i < r.size(); ++i)
            EXPECT_EQ(r[i].code, c.out[i]) << "record " << i << " follows the text";
    }
}

TEST(HebrewFinalLettersTest, OnlyTheRecordsCountedAreTouched) {
    // Capacity 1 of a two-letter text: the letter beyond the records keeps its text character.
    OCR_RES r[1] = {{kBet, 1.0f, 0, 10, 15, 30}};
    CString text;
    text.AppendChar(kBet);
    text.AppendChar(kNun);
    FixHebrewFinalLetters(r, 1, text);
    EXPECT_EQ(text.GetAt(1), kNun);
    FixHebrewFinalLetters(nullptr, 3, text);
    EXPECT_EQ(text.GetAt(1), kNun);
}

} // namespace
