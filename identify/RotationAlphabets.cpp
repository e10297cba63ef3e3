// The Latin and Hebrew rotation alphabets and their orientation tables. A character that looks alike in
// several turns ("0", "O", "X", "l") casts no vote; one that turns into another character of the
// alphabet after half a turn ("6" and "9", "b" and "q") votes for both turns; characters whose shape
// tells the turn best ("A", "E", "R") weigh most.
#include "identify/RotationAlphabets.h"

#include <array>
#include <cstring>

namespace quindle::banks {
namespace {

constexpr char kLatin[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<";
constexpr char kHebrew[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "\xE0\xE1\xE2\xE3\xE5\xE6\xE7\xE8\xE9\xEB\xEC\xEE\xF0\xF1\xF2\xF4\xF6\xF7\xF8\xF9\xFA"
    "\xEA\xED\xEF\xF3\xF5<";
static_assert(sizeof(kLatin) == kRotAlphabetSize + 1 && sizeof(kHebrew) == kRotAlphabetSize + 1,
              "63 characters per alphabet");

bool in(const char* set, char c) {
    return c && std::strchr(set, c);
}

ORIENT_CHAR_INFO latinRow(char c) {
    ORIENT_CHAR_INFO row{static_cast<unsigned char>(c), 1, 1, 0, 0, 1.0f};
    if (in("0IOXijlox", c))
        row.vote = 0;
    if (in("689HMNPSWZbdghmnpquz", c))
        row.symmetric = 1, row.turnOffset = 2;
    else if (in("Cc", c))
        row.symmetric = 1, row.turnOffset = 3;
    else if (c == 'U')
        row.symmetric = 1, row.turnOffset = 1;
    if (in("AEFKRYak", c))
        row.weight = 4.0f;
    else if (in("3y", c))
        row.weight = 3.0f;
    else if (in("2457JTeg", c))
        row.weight = 2.0f;
    return row;
}

using Table = std::array<ORIENT_CHAR_INFO, kRotAlphabetSize>;

Table latinTable() {
    Table t{};
    for (int i = 0; i < kRotAlphabetSize; ++i)
        t[size_t(i)] = latinRow(kLatin[i]);
    return t;
}

// Rows 36 to 62 carry labels that do not follow the alphabet's order; the flags and weights belong to
// the row index, as the bank's symbol of the same index matches, and the labels are used for nothing.
Table hebrewTable() {
    Table t = latinTable();
    constexpr unsigned char kLabels[27] = {0xF5, 0xF3, 0xED, 0xEA, 0xFA, 0xF9, 0xF8, 0xF7, 0xF6,
                                           0xF4, 0xF2, 0xF1, 0xF0, 0xEE, 0xEC, 0xEB, 0xE9, 0xE8,
                                           0xE7, 0xE6, 0xE5, 0xE3, 0xE2, 0xE1, 0xE0, '<',  0xF5};
    for (int r = 36; r < kRotAlphabetSize; ++r)
        t[size_t(r)] = ORIENT_CHAR_INFO{kLabels[r - 36], 1, 1, 0, 0, 1.0f};
    for (int r : {38, 47, 52, 56, 57})
        t[size_t(r)].vote = 0;
    for (int r : {42, 54})
        t[size_t(r)].symmetric = 1, t[size_t(r)].turnOffset = 1;
    for (int r : {48, 51})
        t[size_t(r)].symmetric = 1, t[size_t(r)].turnOffset = 3;
    for (int r : {36, 37, 41, 44, 46, 60, 62})
        t[size_t(r)].weight = 4.0f;
    t[50].weight = 2.0f;
    return t;
}

const Table kLatinTable = latinTable();
const Table kHebrewTable = hebrewTable();

const ROT_ALPHABET kLatinAlphabet{kLatin,
                                  L"basicABC24_ForRot_Bold.bmp",
                                  "English Basic Characters",
                                  L"\\MyBin\\EngRotDB.bin",
                                  L"EngRotDB.bin",
                                  kLatinTable.data()};
const ROT_ALPHABET kHebrewAlphabet{kHebrew,
                                   L"basicHeb24_ForRot_Bold.bmp",
                                   "Hebrew Basic Characters",
                                   L"\\MyBin\\HebRotDB.bin",
                                   L"HebRotDB.bin",
                                   kHebrewTable.data()};

} // namespace

const ROT_ALPHABET& RotationAlphabet(int language) {
    return language == kRotLanguageHebrew ? kHebrewAlphabet : kLatinAlphabet;
}

} // namespace quindle::banks
