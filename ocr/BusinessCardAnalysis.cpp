// The full business-card analysis: the card's text lines are located into the table of areas of
// interest and read by the business-card area text builder, one text per line.
#include "QuindleOcr.h"

#include "QuindleDocuments.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// Lines the analysis can hand back: the builders' segment capacity.
constexpr int kCardLines = 2048;

} // namespace

int fnQuindle_DoFull_BusinessCards_Analysis(wchar_t* file, CString lines[], bool flag) {
    try {
        CImage image(1, 1, 8);
        image.ImportFile(file);
        ANALYSE_PARAMS options;
        const bool flags[6] = {false, false, true, true, flag, false};
        std::copy(std::begin(flags), std::end(flags), options.flags);
        options.value1 = 1;
        options.factor1 = 1.5f;
        options.factor2 = 1.5f;
        options.value2 = 0;
        options.value3 = 0.0f;
        fnQuindle_LocateLines4BusinessCards(image, &options);
        auto segments = std::make_unique<OCR_SEG_RESULTS[]>(kCardLines);
        const int n = fnQuindle_Build_MultyLineText_ForBusiness_AOIs(flag, RECT{0, 0, kCardLines, kCardLines},
                                                                     0, segments.get());
        for (int i = 0; i < n && lines; ++i)
            lines[i] = segments[i].text;
        return n;
    } catch (...) {
        Trace("Exeption on fnQuindle_DoFull_BusinessCards_Analysis!!!!\n");
        return 0;
    }
}
