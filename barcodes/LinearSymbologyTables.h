// The symbology tables of the linear decoders: element widths in modules of every Code 128 value,
// Interleaved 2 of 5 digit, Code 39 and Codabar character and EAN digit, with the EAN-13 first-digit
// parity patterns. The patterns are the standards' (ISO/IEC 15417, 16388, 15420 and the Codabar and
// 2 of 5 definitions).
#pragma once

#include <cstdint>

namespace quindle::linear_tables {

// Code 128 values 0 to 106: bar, space, bar, space, bar, space (11 modules); the stop (106) is matched
// on its first six elements and ends with a bar of 2.
constexpr int kCode128Values = 107;
constexpr int kCode128Start = 103; // Start A; Start B and Start C follow
constexpr int kCode128Stop = 106;
constexpr char kCode128[kCode128Values][7] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "233111",
};

// Interleaved 2 of 5 digits 0 to 9: five elements, 1 narrow, 2 wide.
constexpr char k2of5[10][6] = {"11221", "21112", "12112", "22111", "11212",
                               "21211", "12211", "11122", "21121", "12121"};

// Code 39: characters in table order with their nine elements (bar first), 1 narrow, 2 wide, and the
// value of each in the modulo-43 check (-1 for the start/stop character).
constexpr int kCode39Chars = 44;
constexpr char kCode39Symbols[kCode39Chars + 1] = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
constexpr char kCode39[kCode39Chars][10] = {
    "211211112", "112211112", "212211111", "111221112", "211221111", "112221111", "111211212", "211211211",
    "112211211", "111221211", "211112112", "112112112", "212112111", "111122112", "211122111", "112122111",
    "111112212", "211112211", "112112211", "111122211", "211111122", "112111122", "212111121", "111121122",
    "211121121", "112121121", "111111222", "211111221", "112111221", "111121221", "221111112", "122111112",
    "222111111", "121121112", "221121111", "122121111", "121111212", "221111211", "122111211", "121212111",
    "121211121", "121112121", "111212121", "121121211",
};
constexpr char kCode39ValueOrder[44] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// EAN digits 0 to 9: the four widths of the odd-parity (L) code; the even-parity (G) code is the reverse
// and the right-half (R) code has the widths of L.
constexpr char kEan[10][5] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
// The left-half parity of each first digit, as a six-digit decimal number (0 odd, 1 even).
constexpr int kEanParity[10] = {0, 1011, 1101, 1110, 10011, 11001, 11100, 10101, 10110, 11010};

// Codabar: characters in table order (start/stop characters A to D in lower case) with their seven
// elements, 1 narrow, 2 wide.
constexpr int kCodabarChars = 20;
constexpr char kCodabarSymbols[kCodabarChars + 1] = "0123456789-$:/.+abcd";
constexpr char kCodabar[kCodabarChars][8] = {
    "1111122", "1111221", "1112112", "2211111", "1121121", "2111121", "1211112",
    "1211211", "1221111", "2112111", "1112211", "1122111", "2111212", "2121112",
    "2121211", "1121212", "1122121", "1212112", "1112122", "1112221",
};

inline int width(char c) {
    return c - '0';
}

} // namespace quindle::linear_tables
