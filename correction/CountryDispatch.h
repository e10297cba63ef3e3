// The country dispatch of the field correction: rows naming, for an engine flag, document groups and
// states, the fixers to run on a field in order, and the recorder through which a test sees the calls.
#pragma once

#include "QuindleCorrection.h"

#include "CImage.h"

#include <vector>

// One field under correction as the dispatcher hands it to the fixers of a row.
struct FieldUnderCorrection {
    int area;
    wchar_t* fieldName;
    CString& text;
    const wchar_t* enChars;
    OCR_RES* glyphs;
    int& count;
    RECT& fieldRect;          // the dispatcher's copy
    AOI_OperationMasks& mask; // the dispatcher's variable: a pass may set bits that later rows read
    unsigned short options;
    unsigned char* extra;
    float scale;
    CImage& field; // the area's field image (8-bit grey, ink dark)
    int group;
    int state; // the dispatch state: the state index, or for passports the European country index
};

enum class DispatchEngine { Tocr, AbbyyOrTesseract };

struct CountryDispatchRow {
    DispatchEngine engine = DispatchEngine::Tocr;
    std::vector<int> groups;
    std::vector<int> states; // empty: every state of the groups
    // Tested when the row is reached; null: always.
    bool (*condition)(const FieldUnderCorrection&) = nullptr;
    // Runs the row's fixers in order. Answers the Israeli fixer's result (0 or 1) when the row ran it,
    // else -1.
    int (*run)(FieldUnderCorrection&) = nullptr;
};

// The rows in the order they run; every row whose engine flag, group and state match runs. At load they
// are the library's own rows (BuildCountryDispatchRows).
std::vector<CountryDispatchRow>& CountryDispatchRows();
// The library's country rows, in their order: under ABBYY or Tesseract the Israeli fixer; under TOCR the
// US states, the American, European, Australian, Asian and African countries, the operator card and the
// machine-readable lines of group 11.
std::vector<CountryDispatchRow> BuildCountryDispatchRows();

// Sees each fixer, mark pass and shape test a row calls, by its exported name, just before the call.
using CountryDispatchRecorder = void (*)(const char* fixer);
// Installs recorder (null: none, the state at load) and answers the one installed before.
CountryDispatchRecorder SetCountryDispatchRecorder(CountryDispatchRecorder recorder);

extern CountryDispatchRecorder g_countryDispatchRecorder;
// One test of a pointer per call when no recorder is installed.
inline void NoteCountryDispatchCall(const char* fixer) {
    if (g_countryDispatchRecorder)
        g_countryDispatchRecorder(fixer);
}
