// The ABBYY FineReader Engine driver (engine type 3). The letter tests by which the dispatcher chooses a
// field's languages; the driver's engine calls join this class where the engine is available.
#pragma once

class ABBYY_Analyse {
public:
    // True when one of the first 256 characters of text (up to its terminator) is a letter A to Z or a
    // to z; null gives false.
    static bool HasLatinLetter(const wchar_t* text);
    // The same for the Hebrew letters U+05D0 to U+05EA.
    static bool HasHebrewLetter(const wchar_t* text);
};
