// The entry points of the six vehicle-document kinds: the kind's template found on a prepared work
// image, every matched field cut into glyph images, all fields read at once and corrected by the kind's
// fixer, the records handed back in the caller's array.
#include "documents/VehicleEntries.h"

#include "CHills_Detection.h"
#include "CStatesId.h"
#include "DocumentGlobals.h"
#include "QuindleColour.h"
#include "QuindleContours.h"
#include "QuindleDocuments.h"
#include "QuindleFrame.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"
#include "documents/VehicleGlyphs.h"
#include "documents/VehicleTemplateSearch.h"
#include "identify/DocumentTemplates.h"
#include "state/IdentifyGlobals.h"

#include "CStopWatch.h"
#include "CString.h"
#include "Trace.h"

#include <cfenv>
#include <string>

// Takes a vehicle page from image to corrected field records. The exported entries all lead to
// runMem, with runFile reading the page from disk first; runMem picks the state that holds the
// templates and turns an exception of runKind into a return code. runKind orients the page, finds
// the template on a work image, cuts the glyphs from the page and has them read and corrected. A
// negative return is a refusal or failure, a positive one the number of records. The document
// group, the last template and the host state are globals, so runs must not overlap.
STATES_LIST_ITEM* g_DVLAHostState = nullptr;
int g_LastDVLATemplate = -1;
bool g_DVLAFloatTrapsRequested = false;
void (*g_DVLAFailurePoint)(int, bool) = nullptr;

namespace {

constexpr int kVehicleGroup = 9;
// The kind numbers double as indices into the label tables, the stopwatches and g_DVLAStates, so
// the state list has to keep this order.
constexpr int kUkV5 = 0, kUkSorn = 1, kUkDeReg = 2, kGermanV5 = 3, kIsraeliVE = 4, kUsaGeorgia = 5;
constexpr int kKinds = 6;
constexpr int kHebrewLanguage = 26;
constexpr int kLargePage = 4500000;
constexpr int kGermanPitch = 29;
constexpr float kFineAngleLimit = 0.25f;
constexpr float kDegToRad = 0.017453292f;

const char* const kMemLabels[kKinds] = {"DVLA_V5", "DVLA_SORN",      "DVLA_DEREG",
                                        "DVLA_V5", "DVLA_ISRAEL_VE", "DVLA_USA_GEORGIA"};
const char* const kFileLabels[kKinds] = {"DVLA_V5", "DVLA_SORN",      "DVLA_DeReg",
                                         "DVLA_V5", "DVLA_ISRAEL_VE", "DVLA_USA_GEORGIA"};

// The trace lines are narrow text: a code of 128 or more shows as a question mark there, while the
// record keeps it.
std::string narrow(const CString& s) {
    std::string r;
    for (const wchar_t* w = s.GetString(); w && *w; ++w)
        r += *w < 128 ? static_cast<char>(*w) : '?';
    return r;
}

void quarterTurn(CImage& img) {
    img.Rotate90ClockWise(1);
}

// Steps 4 to 16 of one run; exceptions reach the caller.
int runKind(CImage& image, int draw, int orient, OCR_SEG_RESULTS* results, int kind, CImage& work,
            STATES_LIST_ITEM* state) {
    if (g_DVLAFailurePoint)
        g_DVLAFailurePoint(kind, false);
    g_docGroup = kVehicleGroup;
    g_docState = kind;
    // Ratio between the page the glyphs are cut from and the image the template is searched on. It
    // must become 1 wherever the search runs at full size, or the cutting positions would be off.
    int scale = 2;
    const int w = image.GetWidth(), h = image.GetHeight();
    switch (kind) {
    case kUkV5:
        ReduceAv2(image, work);
        // This kind is expected wide. A 2000 x 3000 page gives 2000 < 2625 and is turned; the 7/8
        // leaves nearly square pages alone. Work image and page turn together, because positions
        // found on one are used on the other.
        if (w < h * 7 / 8) {
            quarterTurn(work);
            quarterTurn(image);
        }
        break;
    case kUkSorn:
    case kUkDeReg:
        ReduceAv2(image, work);
        // The opposite test for the two upright kinds: 3000 x 2000 gives 2000 < 2625 and is
        // turned.
        if (h < w * 7 / 8) {
            quarterTurn(work);
            quarterTurn(image);
        }
        break;
    case kGermanV5:
        if (w < h * 7 / 8)
            quarterTurn(image);
        scale = 1;
        break;
    default: // kinds 4 and 5
        fnQuindle_FrameDetection(image, false, true, false, -1, -1);
        // The product is formed in 64 bits, so large sides cannot overflow. A page of 2480 x 3508
        // (8,699,840 pixels) is reduced, one of 1240 x 1754 (2,174,960) is searched as it is.
        if (static_cast<long long>(image.GetWidth()) * image.GetHeight() > kLargePage) {
            ReduceAv2(image, work);
        } else {
            work = image;
            scale = 1;
        }
        break;
    }
    if (kind != kGermanV5)
        g_LastDVLATemplate = -1;
    int turns = 0;
    // Has to precede the search, which works on the fields of the templates prepared here.
    fnQuindle_Init_DVLA_Docs();
    if (!state->Templates || state->nTemplates <= 0)
        return -9;
    // The German page is searched and cut where it stands, colour-filtered and stretched first.
    CImage& target = kind == kGermanV5 ? image : work;
    if (kind == kGermanV5) {
        fnQuindle_DVLA_GE_ColorsFilter_Mem(image);
        CHills_Detection hills(image.GetWidth(), image.GetHeight());
        hills.HistogramStratch2D_Col(image, 16, 0.025f, 0.5f);
    }

    // Goes into the search as the limit of the fine angle and is used afterwards as the angle
    // found, in degrees.
    float fine = kFineAngleLimit;
    const int stretch = kind == kGermanV5 ? 0 : 95;
    const int language = kind == kIsraeliVE ? kHebrewLanguage : 0;
    const int selected =
        LocateDVLATemplate(target, state, orient, turns, fine, stretch, false, kind, language);
    g_LastDVLATemplate = selected;
    if (selected < 0)
        return -3;

    CImage cutting;
    // The copy is taken before DrawDVLATemplate marks the target, which is the page itself for
    // this kind; otherwise the drawn frames would end up in the glyph images.
    if (kind == kGermanV5)
        cutting = image;
    DrawDVLATemplate(target, draw);
    if (kind != kGermanV5) {
        // The page repeats what the search did to the work image, quarter turns first and the fine
        // angle after them. The order counts, since the positions found hold only for a page
        // turned the same way.
        if (turns)
            image.Rotate90ClockWise(turns);
        // The search straightened its work image with CImage::Rotate; the same call turns the full page
        // alike.
        if ((kind == kUkV5 || kind == kIsraeliVE || kind == kUsaGeorgia) && fine != 0.0f)
            image.Rotate(fine);
        // The global takes radians: 0.25 degrees is stored as about 0.00436.
        if (kind == kIsraeliVE || kind == kUsaGeorgia)
            g_fIdFineAngle = fine * kDegToRad;
    }

    CImage& source = kind == kGermanV5 ? cutting : image;
    fnQuindle_ExtractGliphs4DVLACards(source, 0, 95, kind == kGermanV5, scale);
    // Joins the paired fields while they are still images, so that the reading below sees one line
    // for each pair.
    if (kind == kUkV5)
        fnQuindle_Connect_DVLA_Fields();

    // No capacity is passed along, so the caller's array must already have room for the records.
    const int n = kind == kIsraeliVE ? fnQuindle_MergeGliphsByLanguage(results)
                                     : fnQuindle_Build_MultyLineText(false, results);
    if (kind == kUkV5)
        fnQuindle_FixUKV5(n, results);
    else if (kind == kGermanV5)
        fnQuindle_FixGermanV5(n, results, kGermanPitch);
    for (int i = 0; i < n; ++i)
        Trace("%-15s:     %s\n", narrow(results[i].fieldName).c_str(), narrow(results[i].text).c_str());

    g_LastImage = kind == kGermanV5 ? image : work;
    // The caller gets the work image back, with any drawing and at its reduced size. This must
    // stay behind the glyph cutting, which still needs the full page.
    if (kind != kGermanV5)
        image = work;
    return n;
}

int runMem(CImage& image, int draw, int orient, OCR_SEG_RESULTS* results, int kind) {
    static CStopWatch watches[kKinds];
    CStopWatch& watch = watches[kind];
    watch.Start();
    CImage work(1, 1, 24);
    STATES_LIST_ITEM* state = g_DVLAHostState;
    // A host's state wins over the list; without one, the list must reach as far as this kind.
    if (!state) {
        if (!g_DVLAStates || g_DVLAStateCount <= kind)
            return -10;
        state = &g_DVLAStates[kind];
    }
    // Refused before runKind starts, so the image is untouched and g_LastDVLATemplate still holds
    // the result of an earlier run.
    if (image.GetBitCount() != 24)
        return -100;
    int n = 0;
    try {
        n = runKind(image, draw, orient, results, kind, work, state);
    } catch (...) {
        // Drops the floating-point flags the broken run may have raised, so that the caller does
        // not find them set. The image may already have been turned or filtered by then.
        std::feclearexcept(FE_ALL_EXCEPT);
        Trace(kind == kGermanV5 ? "!!!Proccess has been trough due to DVLA_GE_V5 General Exception!!!\n"
                                : "!!!Proccess has been trough due to General Exception!!!\n");
        return -2;
    }
    if (n >= 0)
        Trace("Total %s Time %8.3fms\n\n", kMemLabels[kind], watch.ElapsedMicro() / 1000.0);
    return n;
}

int runFile(const wchar_t* path, int draw, int orient, OCR_SEG_RESULTS* results, int kind) {
    static CStopWatch watches[kKinds];
    CStopWatch& watch = watches[kind];
    watch.Start();
    int n = 0;
    try {
        CImage image(1, 1, 24);
        g_docGroup = kVehicleGroup;
        g_docState = kind;
        if (g_DVLAFailurePoint)
            g_DVLAFailurePoint(kind, true);
        // An unreadable file is reported as the identity-card entries report it.
        if (!path || !image.ImportFile(path))
            n = -1;
        else
            n = runMem(image, draw, orient, results, kind);
    } catch (...) {
        std::feclearexcept(FE_ALL_EXCEPT);
        // Exceptions of runKind arrive from runMem as -2; one thrown while the page is being read
        // ends here and gives 0.
        n = 0;
    }
    Trace("Total %s Time Including File Read %8.3fms\n\n", kFileLabels[kind], watch.ElapsedMicro() / 1000.0);
    return n;
}

// Changes only the text: the name, padded to 15 characters, and a colon go in front, so text
// positions no longer match glyph positions. It therefore has to follow the fixers.
void prefixNames(int n, OCR_SEG_RESULTS* results) {
    for (int i = 0; i < n; ++i) {
        CString t;
        t.Format(L"%-15s: %s", results[i].fieldName.GetString(), results[i].text.GetString());
        results[i].text = t;
    }
}

} // namespace

void DrawDVLATemplate(CImage& image, int draw) {
    if (!draw)
        return;
    Draw_Template(image, 0xC020C0, true);
    Draw_Segmentation_Res(image, -1, 0);
}

int fnQuindle_Init_DVLA_Docs() {
    // One preparation serves all later runs until the flag is cleared. fnQuindle_DVLATemplate sets
    // the flag itself to pass by this step.
    if (g_DVLATemplatesReady)
        return 0;
    // The run asks for every floating-point fault but inexact to trap. An unmasked fault is a signal here,
    // which no catch block of the entries would see, so the request is recorded and the traps stay off.
    g_DVLAFloatTrapsRequested = true;
    g_DVLATemplatesReady = 1;
    if (g_DVLAStates)
        for (int s = 0; s < g_DVLAStateCount; ++s)
            if (g_DVLAStates[s].Templates)
                for (int t = 0; t < g_DVLAStates[s].nTemplates; ++t)
                    GlobalIdClass.NormalizeFields(&g_DVLAStates[s].Templates[t]);
    return 0;
}

void fnQuindle_DVLA_GE_ColorsFilter_Mem(CImage& image) {
    const float g = Filter_Green_Pixels(image);
    const float b = Filter_Blue_Pixels(image);
    // Cyan is tried only when green gave less than 8. The two dark filters are fallbacks for a low
    // total: 1.6 runs the dark cyan one, and if that adds 0.5 the total of 2.1 skips the dark
    // brown one.
    const float c = g < 8.0f ? Filter_Cyan_Pixels(image) : 0.0f;
    const float r = Filter_Brown_Pixels(image);
    float s = g + b + c + r;
    if (s < 2.0f) {
        s += Filter_DarkCyan_Pixels(image);
        if (s < 2.0f)
            Filter_DarkBrown_Pixels(image);
    }
}

// Defines the _Mem and _File entry of one kind. Kind must be the number of the matching constant
// above, since it selects the labels, the state and the fixer.
#define QUINDLE_DVLA_ENTRIES(Kind, Name)                                                                     \
    int fnQuindle_DVLA_##Name##_Mem(CImage& image, int draw, int orient, OCR_SEG_RESULTS* results) {         \
        return runMem(image, draw, orient, results, Kind);                                                   \
    }                                                                                                        \
    int fnQuindle_DVLA_##Name##_File(wchar_t* path, int draw, int orient, OCR_SEG_RESULTS* results) {        \
        return runFile(path, draw, orient, results, Kind);                                                   \
    }

QUINDLE_DVLA_ENTRIES(0, UK_V5)
QUINDLE_DVLA_ENTRIES(1, UK_SORN)
QUINDLE_DVLA_ENTRIES(2, UK_DeReg)
QUINDLE_DVLA_ENTRIES(3, GE_V5)
QUINDLE_DVLA_ENTRIES(4, ISRAEL_VE)
QUINDLE_DVLA_ENTRIES(5, USA_GEORGIA)

#undef QUINDLE_DVLA_ENTRIES

int fnQuindle_DoDVLAdocs_Mem(CImage& image, int kind, OCR_SEG_RESULTS* results, int& templateIndex) {
    g_docGroup = kVehicleGroup;
    g_docState = kind;
    // A kind outside 0 to 5 gives 0 records, and templateIndex then repeats the choice of an
    // earlier run.
    const int n = kind >= 0 && kind < kKinds ? runMem(image, 0, 1, results, kind) : 0;
    templateIndex = g_LastDVLATemplate;
    if (n >= 1)
        prefixNames(n, results);
    return n;
}

int fnQuindle_DoDVLAdocs_Analysis(wchar_t* path, int kind, OCR_SEG_RESULTS* results, int& templateIndex) {
    g_docGroup = kVehicleGroup;
    g_docState = kind;
    Trace("Running DVLA file: %s\n\n", narrow(CString(path ? path : L"")).c_str());
    const int n = kind >= 0 && kind < kKinds ? runFile(path, 0, 1, results, kind) : 0;
    templateIndex = g_LastDVLATemplate;
    if (n >= 1)
        prefixNames(n, results);
    return n;
}

int fnQuindle_DVLATemplate(CImage& image, STATES_LIST_ITEM* state, int kind, int draw, int orient,
                           OCR_SEG_RESULTS* results) {
    // The ready flag is forced so that the run does not normalise the templates of the global
    // list, and it gets its old value back afterwards. runMem turns exceptions of runKind into
    // codes, so the restoring lines are still reached. With a null state the run falls back to the
    // list entry of the kind.
    const int oldReady = g_DVLATemplatesReady;
    g_DVLATemplatesReady = 1;
    g_DVLAHostState = state;
    g_docGroup = kVehicleGroup;
    g_docState = kind;
    int n = 0;
    if (kind >= 0 && kind < kUsaGeorgia)
        n = runMem(image, draw, orient, results, kind);
    else if (kind == kUsaGeorgia)
        n = runMem(image, draw, 1, results, kind);
    g_DVLATemplatesReady = oldReady;
    g_DVLAHostState = nullptr;
    return n;
}
