// The national letters the field fixers write: each code is the letter its name says, and the cedilla
// letter of a base letter.
#include "correction/NationalLetters.h"

#include <gtest/gtest.h>

using namespace quindle::national_letters;

// The expected values are typed as letters, so the compiler must read this source in the encoding
// it is saved in; otherwise the literals change and correct codes fail.
TEST(NationalLettersTest, EachCodeIsTheLetterItNames) {
    struct Case {
        const char* name;
        // Held as int because the codes from kCapABreve onward are above 255 and would not fit in
        // a byte: Ł is 0x141, or 321.
        int code;
        wchar_t letter;
    };
    // The S and T entries are the cedilla letters, such as Ş at 0x15E. The comma-below letters
    // look much the same but have other codes, Ș being 0x218, so retyping an entry with the wrong
    // one breaks the match.
    const Case cases[] = {
        {"kCapAAcute", kCapAAcute, L'Á'},
        {"kCapACircumflex", kCapACircumflex, L'Â'},
        {"kCapATilde", kCapATilde, L'Ã'},
        {"kCapARing", kCapARing, L'Å'},
        {"kCapAE", kCapAE, L'Æ'},
        {"kCapCCedilla", kCapCCedilla, L'Ç'},
        {"kCapEAcute", kCapEAcute, L'É'},
        {"kCapEDiaeresis", kCapEDiaeresis, L'Ë'},
        {"kCapIAcute", kCapIAcute, L'Í'},
        {"kCapNTilde", kCapNTilde, L'Ñ'},
        {"kCapOAcute", kCapOAcute, L'Ó'},
        {"kCapOUmlaut", kCapOUmlaut, L'Ö'},
        {"kCapOSlash", kCapOSlash, L'Ø'},
        {"kCapUAcute", kCapUAcute, L'Ú'},
        {"kCapUUmlaut", kCapUUmlaut, L'Ü'},
        {"kSmallSharpS", kSmallSharpS, L'ß'},
        {"kSmallAAcute", kSmallAAcute, L'á'},
        {"kSmallACircumflex", kSmallACircumflex, L'â'},
        {"kSmallATilde", kSmallATilde, L'ã'},
        {"kSmallARing", kSmallARing, L'å'},
        {"kSmallCCedilla", kSmallCCedilla, L'ç'},
        {"kSmallEGrave", kSmallEGrave, L'è'},
        {"kSmallEAcute", kSmallEAcute, L'é'},
        {"kSmallEDiaeresis", kSmallEDiaeresis, L'ë'},
        {"kSmallIAcute", kSmallIAcute, L'í'},
        {"kSmallICircumflex", kSmallICircumflex, L'î'},
        {"kSmallOAcute", kSmallOAcute, L'ó'},
        {"kSmallOTilde", kSmallOTilde, L'õ'},
        {"kSmallOUmlaut", kSmallOUmlaut, L'ö'},
        {"kSmallUAcute", kSmallUAcute, L'ú'},
        {"kSmallUUmlaut", kSmallUUmlaut, L'ü'},
        {"kCapABreve", kCapABreve, L'Ă'},
        {"kSmallABreve", kSmallABreve, L'ă'},
        {"kCapCAcute", kCapCAcute, L'Ć'},
        {"kSmallCAcute", kSmallCAcute, L'ć'},
        {"kCapCCaron", kCapCCaron, L'Č'},
        {"kSmallCCaron", kSmallCCaron, L'č'},
        {"kCapECaron", kCapECaron, L'Ě'},
        {"kSmallECaron", kSmallECaron, L'ě'},
        {"kCapIDot", kCapIDot, L'İ'},
        {"kCapLCaron", kCapLCaron, L'Ľ'},
        {"kSmallLCaron", kSmallLCaron, L'ľ'},
        {"kCapLStroke", kCapLStroke, L'Ł'},
        {"kCapRCaron", kCapRCaron, L'Ř'},
        {"kSmallSAcute", kSmallSAcute, L'ś'},
        {"kCapSCedilla", kCapSCedilla, L'Ş'},
        {"kSmallSCedilla", kSmallSCedilla, L'ş'},
        {"kCapSCaron", kCapSCaron, L'Š'},
        {"kSmallSCaron", kSmallSCaron, L'š'},
        {"kCapTCedilla", kCapTCedilla, L'Ţ'},
        {"kSmallTCedilla", kSmallTCedilla, L'ţ'},
        {"kSmallTCaron", kSmallTCaron, L'ť'},
        {"kCapZDot", kCapZDot, L'Ż'},
        {"kCapZCaron", kCapZCaron, L'Ž'},
        {"kSmallZCaron", kSmallZCaron, L'ž'},
    };
    for (const Case& c : cases) {
        // The name goes into the failure message, which would otherwise show only two numbers. The
        // check does not stop the loop, so one run reports every wrong code.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, static_cast<int>(c.letter));
    }
}

TEST(NationalLettersTest, CedillaLetterOfEachBase) {
    struct Case {
        int base;
        wchar_t letter;
    };
    // The case of the base carries over to the result: 'S' gives 0x15E and 's' gives 0x15F, 'T'
    // gives 0x162 and 't' gives 0x163.
    const Case cases[] = {{'S', L'Ş'}, {'s', L'ş'}, {'T', L'Ţ'}, {'t', L'ţ'}};
    for (const Case& c : cases) {
        // The base is an int, so a failure shows it as a number, 83 for 'S'.
        SCOPED_TRACE(c.base);
        EXPECT_EQ(cedillaOf(c.base), static_cast<int>(c.letter));
    }
}
