// The business-card line locator as far as this build carries it: it appends the areas it has been given
// to the table of areas of interest and keeps the options of its last call.
#pragma once

#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include <vector>

// The areas the next runs append, in order (none at load); tests and hosts of this build fill it.
extern std::vector<AOI_INFO> g_businessCardLines;
// The options of the last run and the number of runs.
struct BusinessCardRun {
    bool flags[6];
    int32_t value1;
    float factor1, factor2;
    int32_t value2;
    float value3;
};
extern BusinessCardRun g_lastBusinessCardRun;
extern int g_businessCardRuns;
