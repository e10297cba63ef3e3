// The four exported entries of the passport and MRZ-only roads. They catch every exception without a
// log line, clear the floating-point status and answer -2.
#include "identify/DocumentTemplates.h"

#include "DocumentGlobals.h"
#include "identify/LastTemplateInfo.h"
#include "imaging/edges/KeptImages.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "QuindleBinarise.h"
#include "QuindleCorrection.h"
#include "QuindleDocuments.h"
#include "QuindleFrame.h"
#include "QuindleIdentify.h"
#include "Trace.h"

#include <cfenv>
#include <cstdlib>

namespace {

// Covers only what runs inside f. The file entries import before they call it, so importPage has a
// try of its own: a throwing import ends in -1, a throw inside f in -2.
template <typename F> int guarded(F&& f) {
    try {
        return f();
    } catch (...) {
        std::feclearexcept(FE_ALL_EXCEPT);
        return -2;
    }
}

// The division is by a double, so the fraction is kept: a count of 12345 prints as 12.345.
void traceTime(const CStopWatch& watch) {
    Trace("Total Time %8.3f\n\n", watch.ElapsedMicro() / 1000.0);
}

// The tests run left to right, so list[0] is read only once the list is known to be non-null and
// non-empty. Later states are not looked at.
bool firstStateHasTemplates(const STATES_LIST_ITEM* list, int count) {
    return list && count > 0 && list[0].nTemplates > 0 && list[0].Templates;
}

// Imports a file; false when the import throws.
bool importPage(const wchar_t* path, CImage& page, bool& threw) {
    threw = false;
    try {
        // False has two sources, told apart by threw: ImportFile returning 0 leaves it false, an
        // exception sets it.
        return page.ImportFile(path) != 0;
    } catch (...) {
        std::feclearexcept(FE_ALL_EXCEPT);
        threw = true;
        return false;
    }
}

} // namespace

int fnQuindle_PassPorts_Mem(CImage& img, int draw, int reserved, CImage* ir, CImage* uv) {
    static CStopWatch watch;
    watch.Start();
    return guarded([&] {
        bool lowRes = false, wasGrey = false;
        if (AnalyseImageType(img, lowRes, wasGrey) < 0)
            return -10;
        if (img.GetBitCount() == 8)
            img.DitherTo24Bit();
        int x = 0, y = 0;
        img.GetDPI(x, y);
        // Values from 290 to 310 are kept. One axis outside that range resets both: 305 by 200
        // becomes 300 by 300.
        if (std::abs(x - 300) > 10 || std::abs(y - 300) > 10)
            img.SetDPI(300, 300);
        fnQuindle_SetGroupNo_stateNum(10, -1);
        // Cleared before the search, so the value returned at the end cannot be left over from an
        // earlier call.
        g_docState = -1;
        LoadTemplates_Passports(0);
        fnQuindle_Init_PassPorts();
        // Tested after loading and initialising. Leaving here keeps g_resImg as the previous call
        // left it.
        if (!firstStateHasTemplates(g_PassportStates, g_PassportStateCount))
            return -9;
        fnQuindle_LocateTemplate4Pasport(img, g_PassportStates, draw, reserved, 0, ir, uv);
        g_resImg = img;
        traceTime(watch);
        return g_docState;
    });
}

int fnQuindle_PassPorts(wchar_t* path, int draw) {
    static CStopWatch watch;
    watch.Start();
    if (g_PassportStateCount < 0)
        return -10;
    CImage page;
    bool threw = false;
    importPage(path, page, threw);
    if (threw)
        return -1;
    return guarded([&] {
        // The two images share the scope of the locator call because ir and uv may come to point
        // at them. Both pointers stay null unless the lookup below sets them.
        CImage irImage(1, 1, 24), uvImage(1, 1, 24);
        CImage* ir = nullptr;
        CImage* uv = nullptr;
        fnQuindle_Get_IR_UV_fNames(path, irImage, uvImage, &ir, &uv);
        bool lowRes = false, wasGrey = false;
        if (AnalyseImageType(page, lowRes, wasGrey) < 0)
            return -10;
        fnQuindle_SetGroupNo_stateNum(10, -1);
        g_docState = -1;
        LoadTemplates_Passports(0);
        fnQuindle_Init_PassPorts();
        if (!firstStateHasTemplates(g_PassportStates, g_PassportStateCount))
            return -9;
        fnQuindle_LocateTemplate4Pasport(page, g_PassportStates, draw, 1, 0, ir, uv);
        g_resImg = page;
        traceTime(watch);
        // Once the locator has run the answer is 0 whatever g_docState holds, whereas
        // fnQuindle_PassPorts_Mem returns the state itself.
        return 0;
    });
}

namespace {

// The MRZ-only road on a 24-bit page: document group 11 at the last passport state, the MRZ state list
// loaded, the lines located and cut; the page becomes the last image. -9 without MRZ templates.
int readMrzLines(CImage& page, int draw, int& orient, CStopWatch& watch) {
    fnQuindle_SetGroupNo_stateNum(11, g_LastPassportState);
    LoadTemplates_MRZlines(0);
    fnQuindle_Init_MRZlines();
    if (!firstStateHasTemplates(g_MRZStates, g_MRZStateCount))
        return -9;
    fnQuindle_LocateMRZline(page, g_MRZStates, draw, orient, 0);
    g_resImg = page;
    traceTime(watch);
    return 0;
}

} // namespace

int fnQuindle_FindMRZlines_Mem(CImage& img, int draw, int& orient) {
    static CStopWatch watch;
    watch.Start();
    return guarded([&] {
        // Done first, so that a call that ends early does not leave the record of an earlier
        // document behind.
        ResetLastTemplateInfo(&g_LastTemplateInfo);
        if (img.GetBitCount() == 8)
            img.DitherTo24Bit();
        // Follows the conversion so that an 8-bit image reaches frame detection with 24 bits.
        // fnQuindle_FindMRZline has no such step and reads the page as imported.
        fnQuindle_FrameDetection(img, false, true, true, -1, -1);
        return readMrzLines(img, draw, orient, watch);
    });
}

int fnQuindle_FindMRZline(wchar_t* path, int draw, int& orient) {
    static CStopWatch watch;
    watch.Start();
    CImage page;
    bool threw = false;
    importPage(path, page, threw);
    if (threw)
        return -1;
    return guarded([&] {
        if (page.GetBitCount() == 8)
            page.DitherTo24Bit();
        return readMrzLines(page, draw, orient, watch);
    });
}
