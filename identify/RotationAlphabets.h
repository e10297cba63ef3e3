// The two alphabets of the rotation banks (63 characters each; index = symbol index of the bank = row
// of the orientation table) with their glyph sheets, bank names and orientation tables.
#pragma once

#include "QuindleBanks.h"

namespace quindle::banks {

struct ROT_ALPHABET {
    const char* characters; // kRotAlphabetSize bytes in the ANSI code page (1255 for Hebrew)
    const wchar_t* sheet;
    const char* description;
    const wchar_t* bankPath; // default bank of the language
    const wchar_t* bankName; // file name tried in the application folder
    const ORIENT_CHAR_INFO* table;
};

// Hebrew for language 26, Latin otherwise.
const ROT_ALPHABET& RotationAlphabet(int language);

} // namespace quindle::banks
