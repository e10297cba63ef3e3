// Latin and Hebrew letter tests of the allowed characters of a field, over their first 256 characters.
#include "ocr/ABBYY_Analyse.h"

namespace {

constexpr int kLettersLooked = 256;

template <typename Pred> bool anyOfFirst(const wchar_t* text, Pred pred) {
    if (!text)
        return false;
    for (int i = 0; i < kLettersLooked && text[i]; ++i)
        if (pred(text[i]))
            return true;
    return false;
}

} // namespace

bool ABBYY_Analyse::HasLatinLetter(const wchar_t* text) {
    return anyOfFirst(text, [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); });
}

bool ABBYY_Analyse::HasHebrewLetter(const wchar_t* text) {
    return anyOfFirst(text, [](wchar_t c) { return c >= 0x05D0 && c <= 0x05EA; });
}
