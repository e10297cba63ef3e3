// The business-card line locator: the given areas are appended to the table of areas of interest, the
// options of the call kept.
#include "documents/BusinessCardLines.h"

#include "QuindleDocuments.h"
#include "identify/AoiTable.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>

std::vector<AOI_INFO> g_businessCardLines;
BusinessCardRun g_lastBusinessCardRun{};
int g_businessCardRuns = 0;

int fnQuindle_LocateLines4BusinessCards(CImage& image, ANALYSE_PARAMS* options) {
    CStopWatch watch;
    if (image.GetBitCount() != 24)
        return -100;
    ++g_businessCardRuns;
    if (options) {
        BusinessCardRun& run = g_lastBusinessCardRun;
        std::copy(std::begin(options->flags), std::end(options->flags), run.flags);
        run.value1 = options->value1;
        run.factor1 = options->factor1;
        run.factor2 = options->factor2;
        run.value2 = options->value2;
        run.value3 = options->value3;
    }
    for (const AOI_INFO& line : g_businessCardLines) {
        if (g_nAoiCount >= kMaxAois)
            break;
        g_aoiTable[g_nAoiCount++] = line;
    }
    Trace("Average Slope = %5.3f\n", 0.0);
    Trace("Locate Line 4 BusinessCards Time = %8.1f\n", watch.ElapsedMicro() / 1000.0);
    return 0;
}
