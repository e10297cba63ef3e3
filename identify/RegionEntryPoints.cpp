// The region entry points of card identification: one pair per region (an image form and a file form)
// that checks the state index against the region's list, prepares the region's templates, runs the
// template location and validation, keeps the processed image and traces the time; Europe, Africa and
// general cards may first turn the card upright, and Europe picks one of three template sets by the kind
// of image.
#include "QuindleIdentify.h"

#include "DocumentGlobals.h"
#include "QuindleBanks.h"
#include "QuindleBinarise.h"
#include "identify/AutoDetectHandOver.h"
#include "identify/AutoOrientation.h"
#include "identify/IdentifySettings.h"
#include "identify/RegionTemplates.h"
#include "imaging/edges/KeptImages.h"
#include "state/IdentifyGlobals.h"

#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

namespace {

constexpr int kRegionUsa = 0, kRegionCanada = 1, kRegionAmerica = 2, kRegionAustralia = 4, kRegionAsia = 5,
              kRegionAfrica = 6, kRegionGeneral = 7;
// The Europe state whose images are never analysed for their kind.
constexpr int kEuropeStateAlwaysSlot0 = 23;

// What a _Mem form hands the location run.
struct LocateArgs {
    int draw, tilt, mode;
    CImage* ir;
    CImage* uv;
};

double elapsedMs(const CStopWatch& watch) {
    return watch.ElapsedMicro() / 1000.0;
}

void finish(CImage& image, const CStopWatch& watch) {
    g_resImg = image;
    Trace("Total Time %8.3f\n\n", elapsedMs(watch));
}

int (*const kInitOps[kRegionCount])() = {fnQuindle_Init_USA_States,
                                         fnQuindle_Init_Canada_States,
                                         fnQuindle_Init_SouthAmerica_States,
                                         fnQuindle_Init_Europe_States,
                                         fnQuindle_Init_Australia_States,
                                         fnQuindle_Init_Asia_States,
                                         fnQuindle_Init_Africa_States,
                                         fnQuindle_Init_GeneralCards_States,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         fnQuindle_Init_MedicalCards,
                                         nullptr,
                                         nullptr,
                                         nullptr};

// Steps 4 to 7 of an image form: current region and state, the region's templates prepared, the state's
// templates located and validated, the image kept. -9 for a state without templates.
int locateState(int region, STATES_LIST_ITEM* list, int state, CImage& image, const LocateArgs& a,
                const CStopWatch& watch, int result = 0) {
    g_docGroup = region;
    g_docState = state;
    if (kInitOps[region])
        kInitOps[region]();
    if (!list || list[state].nTemplates == 0)
        return -9;
    fnQuindle_LocateTemplate(image, &list[state], a.draw, a.tilt, a.mode, a.ir, a.uv);
    finish(image, watch);
    return result;
}

// The plain image form of a region with one template list.
int plainRegion(int region, CImage& image, int state, const LocateArgs& a, const CStopWatch& watch) {
    int count = 0;
    STATES_LIST_ITEM* list = RegionStateList(region, count);
    if (state < 0 || state >= count)
        return -10;
    if (region == kRegionUsa)
        Trace(L"Analyse USA state #%s\n", list[state].Name ? list[state].Name : L"");
    if (region == kRegionAsia) {
        bool small = false, grey = false;
        AnalyseImageType(image, small, grey);
    }
    return locateState(region, list, state, image, a, watch);
}

// The quarter turns that bring the card's text upright among the allowed ones ({right, down, left, up}
// as 0 or 1): the text-orientation vote over the planes' spots, without a spread.
int orientationTurns(CImage& image, const int allowed[4]) {
    return AnalyseTextOrientation(image, allowed, nullptr);
}

// The orientation step of Europe, Africa and general cards: r turns found, the image turned 4 - r
// quarter turns clockwise.
int turnUpright(CImage& image, const int allowed[4]) {
    const int r = orientationTurns(image, allowed);
    if (r != 0)
        image.Rotate90ClockWise(4 - r);
    return r;
}

int europeMem(CImage& image, int state, int draw, int tilt, int orient, CImage* ir, CImage* uv) {
    static CStopWatch watch;
    watch.Start();
    const int count = g_regionStateCount[kRegionEurope];
    if (state < 0 || state >= count)
        return -10;
    bool small = false, grey = false;
    if (state != kEuropeStateAlwaysSlot0 && g_nConnectedDevice == 0 &&
        AnalyseImageType(image, small, grey) < 0)
        return -1;
    int turns = 0;
    if (orient) {
        static const int kHalfTurns[4] = {1, 0, 1, 0}, kAllTurns[4] = {1, 1, 1, 1};
        CompareIDs.LoadConfiguredRotationBank();
        turns = turnUpright(image, small ? kHalfTurns : kAllTurns);
    }
    fnQuindle_SelectEuropeLanguage(state);
    fnQuindle_Init_Europe_States();
    STATES_LIST_ITEM* list = small  ? g_europeStates[0]
                             : grey ? g_europeStates[1]
                                    : g_regionStates[kRegionEurope];
    return locateState(kRegionEurope, list, state, image, LocateArgs{draw, tilt, 0, ir, uv}, watch, turns);
}

int africaMem(CImage& image, int state, int draw, int tilt, int orient, CImage* ir, CImage* uv) {
    static CStopWatch watch;
    watch.Start();
    int count = 0;
    STATES_LIST_ITEM* list = RegionStateList(kRegionAfrica, count);
    if (state < 0 || state >= count)
        return -10;
    int turns = 0;
    if (orient) {
        static const int kAllTurns[4] = {1, 1, 1, 1};
        CompareIDs.LoadRotationBank(g_engRotBankPath, 0);
        turns = turnUpright(image, kAllTurns);
    }
    return locateState(kRegionAfrica, list, state, image, LocateArgs{draw, tilt, 0, ir, uv}, watch, turns);
}

int generalMem(CImage& image, int state, int draw, int tilt, int& orient, CImage* ir, CImage* uv) {
    static CStopWatch watch;
    watch.Start();
    int count = 0;
    STATES_LIST_ITEM* list = RegionStateList(kRegionGeneral, count);
    if (state < 0 || state >= count)
        return -10;
    if (orient) {
        if (image.GetBitCount() != 24 && image.GetBitCount() != 8)
            return -1;
        static const int kHalfTurns[4] = {1, 0, 1, 0}, kAllTurns[4] = {1, 1, 1, 1};
        const bool firstStates = state <= 2;
        if (firstStates && image.GetWidth() < image.GetHeight())
            image.Rotate90ClockWise(1);
        CompareIDs.LoadRotationBank(g_engRotBankPath, 0);
        orient = turnUpright(image, firstStates ? kHalfTurns : kAllTurns);
    }
    return locateState(kRegionGeneral, list, state, image, LocateArgs{draw, tilt, 0, ir, uv}, watch);
}

// The file forms' common part: the state index checked, the image imported (-1 when it cannot be
// read or the import throws), the infrared and ultraviolet companions found beside it (medical cards:
// none). The description names the import in the trace of an exception.
int importCard(const wchar_t* path, CImage& image, CImage& irImg, CImage& uvImg, CImage*& ir, CImage*& uv,
               bool companions, const char* importName) {
    ir = uv = nullptr;
    const int imported =
        QUINDLE_GUARDED_ENTRY(importName, -1, [&] { return image.ImportFile(path) ? 0 : -1; });
    if (imported < 0)
        return -1;
    if (companions)
        fnQuindle_Get_IR_UV_fNames(const_cast<wchar_t*>(path), irImg, uvImg, &ir, &uv);
    return 0;
}

// A plain region's file form.
int plainFile(int region, const wchar_t* path, int state, int draw, int mode, const char* importName,
              const char* name) {
    static CStopWatch watch;
    watch.Start();
    int count = 0;
    RegionStateList(region, count);
    if (state < 0 || state >= count)
        return -10;
    if (region == kRegionUsa)
        Trace(L"\nUSA File: %s\n", path ? path : L"");
    CImage image, irImg(1, 1, 24), uvImg(1, 1, 24);
    CImage *ir = nullptr, *uv = nullptr;
    if (!path || importCard(path, image, irImg, uvImg, ir, uv, region != kRegionMedical, importName) < 0)
        return -1;
    return QUINDLE_GUARDED_ENTRY(name, -2, [&] {
        return plainRegion(region, image, state, LocateArgs{draw, 1, mode, ir, uv}, watch);
    });
}

// The file forms of Europe, Africa and general cards: the image form's negative result passed on, 0
// otherwise (the turns found are visible only in the kept image).
template <typename MemForm>
int fileViaMem(const wchar_t* path, int state, int count, const char* importName, MemForm&& mem) {
    static CStopWatch watch;
    watch.Start();
    if (state < 0 || state >= count)
        return -10;
    CImage image, irImg(1, 1, 24), uvImg(1, 1, 24);
    CImage *ir = nullptr, *uv = nullptr;
    if (!path || importCard(path, image, irImg, uvImg, ir, uv, true, importName) < 0)
        return -1;
    const int r = mem(image, ir, uv);
    if (r < 0)
        return r;
    finish(image, watch);
    return 0;
}

int regionCount(int region) {
    int count = 0;
    RegionStateList(region, count);
    return count;
}

} // namespace

int fnQuindle_USA_DL_Mem(CImage& image, int state, int draw, int tilt, int mode, CImage* ir, CImage* uv) {
    static CStopWatch watch;
    watch.Start();
    return QUINDLE_GUARDED_ENTRY("USA_DL_Mem", -2, [&] {
        return plainRegion(kRegionUsa, image, state, LocateArgs{draw, tilt, mode, ir, uv}, watch);
    });
}

int fnQuindle_Canada_DL_Mem(CImage& image, int state, int draw, int tilt, int mode, CImage* ir, CImage* uv) {
    static CStopWatch watch;
    watch.Start();
    return QUINDLE_GUARDED_ENTRY("", -2, [&] {
        return plainRegion(kRegionCanada, image, state, LocateArgs{draw, tilt, mode, ir, uv}, watch);
    });
}

int fnQuindle_Australia_DL_Mem(CImage& image, int state, int draw, int tilt, int mode, CImage* ir,
                               CImage* uv) {
    static CStopWatch watch;
    watch.Start();
    return QUINDLE_GUARDED_ENTRY("Australia_DL_Mem", -2, [&] {
        return plainRegion(kRegionAustralia, image, state, LocateArgs{draw, tilt, mode, ir, uv}, watch);
    });
}

int fnQuindle_Asia_DL_Mem(CImage& image, int state, int draw, int tilt, int /*ignored*/, CImage* ir,
                          CImage* uv) {
    static CStopWatch watch;
    watch.Start();
    return QUINDLE_GUARDED_ENTRY("Asia_DL_Mem", -2, [&] {
        return plainRegion(kRegionAsia, image, state, LocateArgs{draw, tilt, 0, ir, uv}, watch);
    });
}

int fnQuindle_America_DL_Mem(CImage& image, int state, int draw, int tilt, CImage* ir, CImage* uv) {
    static CStopWatch watch;
    watch.Start();
    return QUINDLE_GUARDED_ENTRY("", -2, [&] {
        return plainRegion(kRegionAmerica, image, state, LocateArgs{draw, tilt, 0, ir, uv}, watch);
    });
}

int fnQuindle_MedicalCards_Mem(CImage& image, int state, int draw, int tilt, int mode) {
    static CStopWatch watch;
    watch.Start();
    return QUINDLE_GUARDED_ENTRY("", -2, [&] {
        return plainRegion(kRegionMedical, image, state, LocateArgs{draw, tilt, mode, nullptr, nullptr},
                           watch);
    });
}

int fnQuindle_Europe_DL_Mem(CImage& image, int state, int draw, int tilt, int orient, CImage* ir,
                            CImage* uv) {
    return QUINDLE_GUARDED_ENTRY("", -2, [&] { return europeMem(image, state, draw, tilt, orient, ir, uv); });
}

int fnQuindle_Africa_DL_Mem(CImage& image, int state, int draw, int tilt, int orient, CImage* ir,
                            CImage* uv) {
    return QUINDLE_GUARDED_ENTRY("", -2, [&] { return africaMem(image, state, draw, tilt, orient, ir, uv); });
}

int fnQuindle_GeneralCards_DL_Mem(CImage& image, int state, int draw, int tilt, int& orient, CImage* ir,
                                  CImage* uv) {
    return QUINDLE_GUARDED_ENTRY("", -2,
                                 [&] { return generalMem(image, state, draw, tilt, orient, ir, uv); });
}

int fnQuindle_USA_DL(wchar_t* path, int state, int draw, int mode) {
    return plainFile(kRegionUsa, path, state, draw, mode, "USA_DL:ImportFile", "USA_DL");
}

int fnQuindle_Canada_DL(wchar_t* path, int state, int draw, int mode) {
    return plainFile(kRegionCanada, path, state, draw, mode, "", "");
}

int fnQuindle_Australia_DL(wchar_t* path, int state, int draw, int mode) {
    return plainFile(kRegionAustralia, path, state, draw, mode, "Australia_DL:ImportFile", "Australia_DL");
}

int fnQuindle_Asia_DL(wchar_t* path, int state, int draw, int, int) {
    return plainFile(kRegionAsia, path, state, draw, 0, "Asia_DL:ImportFile", "Asia_DL");
}

int fnQuindle_America_DL(wchar_t* path, int state, int draw) {
    return plainFile(kRegionAmerica, path, state, draw, 0, "", "");
}

int fnQuindle_MedicalCards(wchar_t* path, int state, int draw, int mode) {
    return plainFile(kRegionMedical, path, state, draw, mode, "", "");
}

int fnQuindle_Europe_DL(wchar_t* path, int state, int draw, int orient) {
    const int count = g_regionStateCount[kRegionEurope];
    if (path && path[0] == L'\0') {
        // The image the auto-detection kept, without a file and without tilt correction.
        static CStopWatch watch;
        watch.Start();
        if (state < 0 || state >= count)
            return -10;
        CImage image(g_findIdKeptImg);
        const int r = fnQuindle_Europe_DL_Mem(image, state, draw, 0, orient, nullptr, nullptr);
        g_findIdKeptImg.Reallocate(1, 1, 24);
        if (r < 0)
            return r;
        finish(image, watch);
        return 0;
    }
    return fileViaMem(path, state, count, "", [&](CImage& image, CImage* ir, CImage* uv) {
        return fnQuindle_Europe_DL_Mem(image, state, draw, 1, orient, ir, uv);
    });
}

int fnQuindle_Africa_DL(wchar_t* path, int state, int draw, int orient) {
    return fileViaMem(path, state, regionCount(kRegionAfrica), "",
                      [&](CImage& image, CImage* ir, CImage* uv) {
                          return fnQuindle_Africa_DL_Mem(image, state, draw, 1, orient, ir, uv);
                      });
}

int fnQuindle_GeneralCards_DL(wchar_t* path, int state, int draw, int orient) {
    return fileViaMem(path, state, regionCount(kRegionGeneral), "",
                      [&](CImage& image, CImage* ir, CImage* uv) {
                          int turns = orient;
                          return fnQuindle_GeneralCards_DL_Mem(image, state, draw, 1, turns, ir, uv);
                      });
}
