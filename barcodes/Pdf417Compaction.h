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
    // The scan-line reader knows no ECI and no macro codewords: 925 to 929 are traced and skipped.
    bool eciAndMacro = false;
};

// The scan-line reader's rules.
inline constexpr Pdf417CompactionRules kPdf417ScanLineRules{};

// The Unicode character of every code page 437 byte (the precomposed forms).
extern const wchar_t g_Cp437ToUnicode[256];

// The full groups of five codewords, six bytes each, of a byte run of n codewords under mode 901 or 924
// (or the 913 shift): under 901 the byte count is no multiple of six, so a run whose length is a multiple
// of five ends with five single bytes; under 924 every full group gives six.
size_t Pdf417ByteGroups(size_t n, int mode);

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

    enum SubMode { kAlpha = 0, kMixed = 1, kLower = 2, kPunct = 3, kAlphaShift = 4, kPunctShift = 5 };

    Pdf417CompactionRules m_Rules;
    INT32 m_iMode = 0; // 0 text compaction, 2 numeric compaction
    INT32 m_iSubMode = kAlpha;
    INT32 m_iReturnMode = kAlpha;
    INT32 m_iNullReplace = 10; // the byte written for a decoded byte 0
    CString m_Text;
};
