// The two base alphabets from which the ABBYY driver makes a field's excluded characters (every base
// character the field does not allow), and the symbols it always excludes after them. The engine
// stand-in reads the same tables to turn an excluded set back into the characters allowed.
#pragma once

// Digits, capitals, small letters, then 22 signs in the order the excluded set lists them.
inline constexpr wchar_t kAbbyyLatinAlphabet[] = L"0123456789"
                                                 L"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                 L"abcdefghijklmnopqrstuvwxyz"
                                                 L"#-+=.,:;'\"/*()<>$?^\u00A6!\u00AB";
// Alef to tav, geresh, gershayim.
inline constexpr wchar_t kAbbyyHebrewAlphabet[] = L"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8"
                                                  L"\u05D9\u05DA\u05DB\u05DC\u05DD\u05DE\u05DF\u05E0\u05E1"
                                                  L"\u05E2\u05E3\u05E4\u05E5\u05E6\u05E7\u05E8\u05E9\u05EA"
                                                  L"\u05F3\u05F4";
// Black and white squares, bullet, circumflex accent: appended while the set is under 256 characters.
inline constexpr wchar_t kAbbyyExtraExcluded[] = L"\u25A0\u25A1\u2022^";
inline constexpr int kAbbyyExcludedLimit = 256;

static_assert(sizeof(kAbbyyLatinAlphabet) / sizeof(wchar_t) - 1 == 84, "84 Latin base characters");
static_assert(sizeof(kAbbyyHebrewAlphabet) / sizeof(wchar_t) - 1 == 29, "29 Hebrew base characters");
static_assert(sizeof(kAbbyyExtraExcluded) / sizeof(wchar_t) - 1 == 4, "four extra symbols");
