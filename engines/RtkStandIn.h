// Control record of the RTK engine stand-in ("RTK.dll"), found by its test entry "RtkStandInControlRecord".
// Without a script the stand-in recognises the page image with libtesseract and builds its page result
// from the text lines, words and characters found (substitutes: the engine's other readings).
#pragma once

#include "StandInLog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quindle::engines {

struct RtkScriptChar {
    uint16_t code = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint8_t rating = 0;      // 0 best
    std::string substitutes; // bytes, without the NUL
};

struct RtkScriptWord {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint8_t spaces = 0; // spaces before the word
    std::vector<RtkScriptChar> chars;
};

struct RtkScriptLine {
    std::vector<RtkScriptWord> words;
};

struct RtkScriptBlock {
    std::vector<RtkScriptLine> lines;
};

struct RtkStandInControl {
    StandInLog log;
    // When set, the page result holds these blocks instead of what recognition found.
    bool scripted = false;
    std::vector<RtkScriptBlock> blocks;
    // When set, RTKImageSizeGet answers these six values instead of the image's.
    bool scriptSize = false;
    uint16_t size[6] = {};

    void Reset() {
        log.Clear();
        scripted = false;
        blocks.clear();
        scriptSize = false;
        for (uint16_t& v : size)
            v = 0;
    }
};

typedef RtkStandInControl* (*RtkStandInControlFn)();
constexpr const char* kRtkStandInControlEntry = "RtkStandInControlRecord";

} // namespace quindle::engines
