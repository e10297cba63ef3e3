// Control record of the TOCR engine stand-in ("TOCRRdll.dll"), found by its test entry
// "TocrStandInControlRecord". Without a script the stand-in recognises a job's image with libtesseract,
// allowing the characters whose disable flag is clear, and answers one item per character (its ANSI
// byte, the confidence, its box on the glyph's ink in the job image's frame, see GlyphInkBoxes.h), a
// space item between words and a carriage return and a line feed between lines.
#pragma once

#include "StandInLog.h"

#include "TOCR_Records.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quindle::engines {

struct TocrStandInControl {
    // Entries: "TOCRSetErrorMode", "TOCRInitialise", "TOCRShutdown", "TOCRDoJob", "TOCRWaitForJob",
    // "TOCRGetJobResults"; an injected answer replaces the entry's result and the entry does nothing else.
    StandInLog log;
    // Answers given once each, before the standing ones of log.answers.
    std::map<std::string, int32_t> answerOnce;
    // When not 0, the answer of "TOCRGetJobResults" called with a buffer (the size call succeeds).
    int32_t bufferedResultsAnswer = 0;
    // When set, a job's results are these items instead of what recognition found.
    bool scripted = false;
    std::vector<TOCRRESULTSITEM> items;
    // When not -2, the job status every wait reports.
    int32_t jobStatus = -2;
    // When not -1, the results size reported (the results written stop there).
    int32_t resultsBytes = -1;
    // When not -1, the item count the results header states.
    int32_t headerItems = -1;

    // What the last job asked for.
    int jobs = 0;
    int32_t jobType = -1;
    std::string inputFile;
    TOCRPROCESSOPTIONS options{};
    std::wstring whitelist; // the characters whose disable flag was clear
    uint8_t startup[kTocrStartupBytes] = {};
    int imageWidth = 0, imageHeight = 0; // of the image the last job read

    void Reset() {
        log.Clear();
        answerOnce.clear();
        bufferedResultsAnswer = 0;
        scripted = false;
        items.clear();
        jobStatus = -2;
        resultsBytes = -1;
        headerItems = -1;
        jobs = 0;
        jobType = -1;
        inputFile.clear();
        options = TOCRPROCESSOPTIONS{};
        whitelist.clear();
        for (uint8_t& b : startup)
            b = 0;
        imageWidth = imageHeight = 0;
    }
};

typedef TocrStandInControl* (*TocrStandInControlFn)();
constexpr const char* kTocrStandInControlEntry = "TocrStandInControlRecord";

// A result item.
inline TOCRRESULTSITEM TocrItem(uint16_t character, float confidence, uint16_t x, uint16_t y, uint16_t width,
                                uint16_t height) {
    return TOCRRESULTSITEM{0, character, confidence, x, y, width, height};
}

} // namespace quindle::engines
