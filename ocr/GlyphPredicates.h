// Character-class predicates and the ASCII case conversions of the field fixers. Arguments are
// character codes.
#pragma once

#include <cwchar>

inline bool bIsDigit(int c) {
    return c >= '0' && c <= '9';
}
inline bool bIsUpperLatin(int c) {
    return c >= 'A' && c <= 'Z';
}
inline bool bIsLowerLatin(int c) {
    return c >= 'a' && c <= 'z';
}
inline bool bIsLatinLetter(int c) {
    return bIsUpperLatin(c) || bIsLowerLatin(c);
}
inline bool bIsAlphaNum(int c) {
    return bIsDigit(c) || bIsLatinLetter(c);
}
// ASCII digits, Latin letters and the Hebrew letters U+05D0 to U+05EA.
inline bool bIsAlphaNumHeb(int c) {
    return bIsAlphaNum(c) || (c >= 0x05D0 && c <= 0x05EA);
}
inline bool bIsDescenderLetter(int c) {
    return c == 'p' || c == 'q' || c == 'g' || c == 'y' || c == 'j';
}
inline bool bIsUpperOrSpace(int c) {
    return bIsUpperLatin(c) || c == ' ';
}
// U+00C0 to U+00DF, and the even code points of U+0100 to U+017E (the capitals of Latin Extended-A).
inline bool bIsUpperNational(int c) {
    return (c >= 0x00C0 && c <= 0x00DF) || (c >= 0x0100 && c <= 0x017E && (c & 1) == 0);
}
inline bool bIsNationalLetter(int c) {
    return c >= 0x00C0 && c <= 0x017F;
}

// The code plus 32 and minus 32, without any test: callers pass a letter of the other case.
inline int ToLowerLatin(int c) {
    return c + 32;
}
inline int ToUpperLatin(int c) {
    return c - 32;
}

// True when c occurs in the zero-terminated set; an empty or null set gives false (and so does c = 0).
inline bool bIsCharInSet(const wchar_t* set, int c) {
    if (!set || c == 0)
        return false;
    for (; *set; ++set)
        if (static_cast<int>(*set) == c)
            return true;
    return false;
}
