// The settling of a read machine-readable line by its zone's structure: which format a line is taken
// for, what its digit and letter places become, the check digits choosing between twins and the names'
// tail of fillers. The lines are those of the ICAO specimen zones and of real cards, with the misreads an
// engine makes of them.
#include "documents/MrzLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring settled(const std::wstring& read) {
    CString text(read.c_str());
    FixMRZLineByStructure(text, nullptr, 0);
    return text.GetString();
}

struct Case {
    const char* name;
    const wchar_t* read;
    const wchar_t* expected;
};

} // namespace

TEST(MrzLineStructureTest, LinesAreSettledByTheFieldsOfTheirFormat) {
    const Case cases[] = {
        // The first line of a three-line card: a document number of digits is not taken for two dates,
        // its document code and issuing state read letters ("D<<" for Germany), and a start the card
        // table names is taken where the characters read are its look-alikes.
        {"card first line, German", L"I0D<<1234567897<<<<<<<<<<<<<<<", L"IDD<<1234567897<<<<<<<<<<<<<<<"},
        {"card first line, code misread", L"100<<7220001293<<<<<<<<<<<<<<<",
         L"IDD<<7220001293<<<<<<<<<<<<<<<"},
        {"card first line, Croatian", L"I0HRV1234567897<<<<<<<<<<<<<<<", L"IOHRV1234567897<<<<<<<<<<<<<<<"},
        {"card first line, specimen", L"I<UT0D231458907<<<<<<<<<<<<<<<", L"I<UTOD231458907<<<<<<<<<<<<<<<"},
        // ... and its second line still reads as one.
        {"card second line", L"74O8122F12O4159UT0<<<<<<<<<<<6", L"7408122F1204159UTO<<<<<<<<<<<6"},
        // The passport's numbers line: the personal number's check and the composite are digits.
        {"passport numbers line, checks", L"L898902C36UTO7408122F1204159ZE184226B<<<<<1Q",
         L"L898902C36UTO7408122F1204159ZE184226B<<<<<10"},
        // ... and a letter alone among the fillers of an empty personal number is a filler where its
        // check holds so.
        {"passport numbers line, letter in the fillers", L"9256654166GBR8812049F2010050<<<<<<<<<<<<C<08",
         L"9256654166GBR8812049F2010050<<<<<<<<<<<<<<08"},
        // A letter alone in the fillers after the names is a filler.
        {"passport names, letter in the tail", L"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<S<<<<",
         L"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"},
        {"card names, letter at the end", L"MUSTERMANN<<ERIKA<<<<<<<<<<<<A",
         L"MUSTERMANN<<ERIKA<<<<<<<<<<<<<"},
        // ... but a name of more letters after them, or a single letter within the names, stays.
        {"card names, letters kept", L"ERIKSSON<<ANNA<B<<<<<MARIA<<<<", L"ERIKSSON<<ANNA<B<<<<<MARIA<<<<"},
        // The second line of the French identity card: the card number's twins chosen by its check, the
        // given names letters, the birth date digits.
        {"French card second line", L"O00675C001SS9ASTR1D<<CAMILL79O7290F9",
         L"000675C001559ASTRID<<CAMILL7907290F9"},
        // An O between digits of a document number or of optional data is a zero; the O of a state and
        // one next to a letter stay.
        {"card first line, O in the number", L"C1USA000O000204SRC0000000020<<",
         L"C1USA0000000204SRC0000000020<<"},
        {"card first line, run of O in the number", L"C1USA00OO000204SRC0000000020<<",
         L"C1USA0000000204SRC0000000020<<"},
        {"passport numbers line, O by letters", L"L898902C36UTO7408122F1204159ZE184226B<<<<<10",
         L"L898902C36UTO7408122F1204159ZE184226B<<<<<10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settled(c.read), c.expected);
    }
}

TEST(MrzLineStructureTest, DigitPlacesHoldingLettersAreFoundForAReadingOfDigits) {
    const struct {
        const char* name;
        const wchar_t* read;
        std::vector<int> places;
    } cases[] = {
        // The composite of a card's second line read 'E', a birth date's digit read 'P'.
        {"card second line", L"7512098F2004264IRL<<<<<<<<<<<E", {29}},
        {"passport numbers line", L"L898902C36UTO74P8122F1204159ZE184226B<<<<<10", {15}},
        // Fillers may stand in check places.
        {"fillers", L"L898902C36UTO7408122F1204159<<<<<<<<<<<<<<<<", {}},
        {"names line", L"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", {}},
        {"no zone format", L"12E45", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MRZDigitPlacesReadOtherwise(CString(c.read)), c.places);
    }
}

TEST(MrzLineStructureTest, PlacesAreGivenTheKindOfTheirField) {
    const struct {
        const char* name;
        const wchar_t* line;
        const wchar_t* kinds;
    } cases[] = {
        {"passport numbers line", L"L898902C36UTO7408122F1204159ZE184226B<<<<<10",
         L"AAAAAAAAADLLLDDDDDDDLDDDDDDDAAAAAAAAAAAAAADD"},
        {"passport names line", L"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
         L"LALLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},
        {"card second line", L"7408122F1204159UTO<<<<<<<<<<<6", L"DDDDDDDLDDDDDDDLLLAAAAAAAAAAAD"},
        {"no zone format", L"12E45", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::wstring(MRZPlaceKinds(CString(c.line)).GetString()), c.kinds);
    }
}

TEST(MrzLineStructureTest, AFailingDateCheckTakesTheChangeItsGlyphsBearOut) {
    // The passport's numbers line, its birth date 740812 (check 2) read 740872.
    const std::wstring truth = L"L898902C36UTO7408122F1204159ZE184226B<<<<<10";
    std::wstring read = truth;
    read[17] = L'7';
    // Every glyph cell matches the character read far better than any other, but the cell read 7, whose
    // glyph is 'gap' liker than the 1's.
    const auto likeness = [&](float gap) {
        std::vector<MRZGlyphMatch> out(read.size());
        for (size_t i = 0; i < read.size(); ++i) {
            MRZGlyphMatch& m = out[i];
            m.best = read[i];
            m.scores.fill(0.1f);
            for (int c = 0; kMRZGlyphChars[c]; ++c)
                if (kMRZGlyphChars[c] == read[i])
                    m.scores[static_cast<size_t>(c)] = 0.9f;
        }
        out[17].scores[1] = 0.9f - gap;
        return out;
    };
    const struct {
        const char* name;
        float gap;
        const std::wstring& expected;
    } cases[] = {{"the 1 nearly as like", 0.05f, truth}, {"the 1 far less like", 0.3f, read}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CString text(read.c_str());
        MendMRZDigitChecksByGlyphs(text, likeness(c.gap), 0.1f);
        EXPECT_EQ(std::wstring(text.GetString()), c.expected);
    }
}
