// The glyph sheet of the Latin rotation bank: the alphabet of the bank with i and j dotless, so that
// every character is one contour with its holes.
#pragma once

#include "QuindleBanks.h"

#include "identify/RotationAlphabets.h"

#include <string>

inline std::wstring latinSheetText() {
    const char* a = quindle::banks::RotationAlphabet(0).characters;
    std::wstring text;
    for (int i = 0; i < kRotAlphabetSize; ++i) {
        if (i)
            text += L' ';
        text += a[i] == 'i' ? L'\u0131' : a[i] == 'j' ? L'\u0237' : wchar_t(a[i]);
    }
    return text;
}
