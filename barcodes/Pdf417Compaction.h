// PDF417 text decoding: the data codewords after the length descriptor turned into text by text
// compaction (four sub-modes and their shifts), byte compaction and numeric compaction. One decoder
// serves the PDF417 readers of the library; each passes its rules.
#pragma once

#include "CString.h"
#include "WinTypes.h"

#include <cstddef>
#include <vector>

// Where the PDF417 readers differ in decoding.
struct Pdf417CompactionRules {
    // The scan-line reader knows no macro codewords: 928 and 929 are traced and skipped. (ECI designators
    // are read by both readers.)
    bool eciAndMacro = false;
};

// The scan-line reader's rules.
inline constexpr Pdf417CompactionRules kPdf417ScanLineRules{};

// The Unicode character of every code page 437 byte (the precomposed forms).
extern const wchar_t g_Cp437ToUnicode[256];

// The full groups of five codewords, six bytes each, of a byte run codewords[0 .. n) under mode 901 or 924
// (or the 913 shift): under 901 the byte count is no multiple of six, so a run whose length is a multiple
// of five ends with five single bytes, unless one of them is above 255 and so no byte (a run cut by an ECI
// designator ends with a group); under 924 every full group gives six.
template <class Codeword> size_t Pdf417ByteGroups(const Codeword* codewords, size_t n, int mode) {
    size_t groups = n / 5;
    if (mode != 901 || n % 5 != 0 || groups == 0)
        return groups;
    for (size_t k = n - 5; k < n; ++k)
        if (codewords[k] > 255)
            return groups;
    return groups - 1;
}

class Pdf417TextDecoder {
public:
    explicit Pdf417TextDecoder(Pdf417CompactionRules rules = kPdf417ScanLineRules) : m_Rules(rules) {}

    // Decodes codewords[first ..] and appends to the text. Decoding stops at a codeword above 929 (an
    // unread cell).
    void DecodeCodewords(const std::vector<UINT16>& codewords, size_t first);

    // One text value 0..29 in the current sub-mode: appends at most one character.
    void SubModeStep(int value);
    // A byte run from codewords[first] under mode 901 or 924 (one codeword with singleShift); returns the
    // codewords consumed.
    int ByteStep(const std::vector<UINT16>& codewords, size_t first, int mode, bool singleShift);
    // A numeric run from codewords[first]; returns the codewords consumed.
    int NumericStep(const std::vector<UINT16>& codewords, size_t first);

    // An ECI designator at codewords[first - 1] (925, 926 or 927) with its number codewords from first:
    // the number's codewords are no data; an ECI of a character set the reader knows decodes the byte runs
    // that follow in it. Returns the codewords consumed.
    int EciStep(const std::vector<UINT16>& codewords, size_t first, int designator);

    enum SubMode { kAlpha = 0, kMixed = 1, kLower = 2, kPunct = 3, kAlphaShift = 4, kPunctShift = 5 };

    Pdf417CompactionRules m_Rules;
    INT32 m_iMode = 0; // 0 text compaction, 2 numeric compaction
    INT32 m_iSubMode = kAlpha;
    INT32 m_iReturnMode = kAlpha;
    INT32 m_iNullReplace = 10; // the byte written for a decoded byte 0
    // The ECI number in force, -1 for none: its character set decodes the byte runs (code page 437 without
    // one, or for a number that names no character set read here).
    INT32 m_iEci = -1;
    // The byte or numeric compaction mode (901, 924 or 902) an ECI designator interrupted, 0 for none: the
    // codewords after the designator's number go on in it, as an ECI changes the interpretation and not
    // the mode.
    INT32 m_iResumeMode = 0;
    CString m_Text;
};
