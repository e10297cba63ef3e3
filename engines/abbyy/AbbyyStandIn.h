// Control record of the ABBYY engine stand-in ("FREngine.dll"), found by its test entry
// "AbbyyStandInControlRecord". Without a script the stand-in recognises each text block of the layout
// with libtesseract, in the block's text language (English, Hebrew or both) and, for one language, the
// characters its excluded set leaves; the page analysis gives one text block over the whole image.
//
// Calls are logged as "Interface::Method" (with their arguments where they matter) and any of them can
// be made to fail by giving that name a negative answer in log.answers.
#pragma once

#include "../StandInLog.h"

#include <array>
#include <string>
#include <vector>

namespace quindle::engines {

struct AbbyyScriptChar {
    char16_t code = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int rating = 0;      // 0 sure to 255; above 255 the driver drops the character
    bool variant = true; // false: the character has no variant object
};

struct AbbyyScriptParagraph {
    std::vector<AbbyyScriptChar> chars;
};

// One block the page analysis finds: a text block (kind 0) with paragraphs, a table block (kind 2) with
// cells of paragraphs, or a block of another kind (which the driver removes).
struct AbbyyScriptBlock {
    int kind = 0;
    std::vector<AbbyyScriptParagraph> paragraphs;
    std::vector<std::vector<AbbyyScriptParagraph>> cells;
};

// A block of the layout as the recognition found it.
struct AbbyyBlockSeen {
    int kind = 0;
    std::wstring name;
    std::vector<std::array<int, 4>> rects; // left, top, right, bottom
    std::vector<std::wstring> languages;   // the names of its text language
    std::wstring languageName;             // the text language's own name
    std::wstring excluded;                 // its excluded characters
    int switches[3] = {};
};

struct AbbyyStandInControl {
    StandInLog log;
    // When set, the page analysis finds these blocks, and recognition gives the text of the scripted
    // kind-0 block (its first one) to a block the driver added itself.
    bool scripted = false;
    std::vector<AbbyyScriptBlock> blocks;
    // What the page analysis reports of the document.
    int rotation = 0;
    double skew = 0.0;
    // DeinitializeEngine answers deinitResult; a negative one with a description leaves it as the
    // thread's error information.
    int deinitResult = 0;
    std::wstring deinitDescription;

    // Seen: the start-up values of the last GetEngineObject, the blocks of the last recognition, and
    // the objects alive (engine objects apart).
    std::wstring startupKey, startupParameter;
    int startupFlags = 0;
    std::vector<AbbyyBlockSeen> recognised;
    int liveObjects = 0;
    int liveEngines = 0;

    void Reset() {
        log.Clear();
        scripted = false;
        blocks.clear();
        rotation = 0;
        skew = 0.0;
        deinitResult = 0;
        deinitDescription.clear();
        startupKey.clear();
        startupParameter.clear();
        startupFlags = 0;
        recognised.clear();
    }
};

typedef AbbyyStandInControl* (*AbbyyStandInControlFn)();
constexpr const char* kAbbyyStandInControlEntry = "AbbyyStandInControlRecord";

} // namespace quindle::engines
