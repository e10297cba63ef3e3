// The template search of the vehicle documents: Canny edges and character chains on the three colour
// planes, an optional quarter-turn orientation vote, one straightening by the mean text slope, then the
// template matcher's grading, selection and field assignment with the search's own fixed settings.
#include "documents/VehicleTemplateSearch.h"

#include "CContours.h"
#include "CStatesId.h"
#include "QuindleBanks.h"
#include "QuindleColour.h"
#include "QuindleFilters.h"
#include "QuindleTemplates.h"
#include "identify/AoiTable.h"
#include "identify/LastTemplateInfo.h"
#include "imaging/edges/Canny.h"
#include "ocr/ReceiptLayout.h"
#include "state/IdentifyGlobals.h"

#include "CStopWatch.h"
#include "Trace.h"

#include "InitOrder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

CImage g_DVLAWorkImage QUINDLE_INIT_ORDER(QUINDLE_ORDER_DOCUMENTS + 20)(1, 1, 24);
int g_DVLAHillFactor = 100;

namespace {

constexpr int kSpots = 6000;
constexpr int kChains = 1536;
constexpr int kGermanV5 = 3;
constexpr int kIsraeliVE = 4;
constexpr int kStatisticsEntries = 4096;
constexpr int kMaxJoinPasses = 4;
// Lines steeper than tan(20 degrees) are not text lines of a page that is nearly level.
constexpr float kMaxChainSlope = 0.3639f;
constexpr double kRadToDeg = 57.29578;
constexpr int kDpi = 300;
constexpr int kDpiTolerance = 10;
// The symbol perimeters the orientation vote compares on a page.
constexpr int kOrientMaxPerimeter = 200;
constexpr int kOrientMinPerimeter = 32;

// Edges, characters and first chains of each plane into contour buffers 0 to 2; for the German page the
// thin box rulings are filtered out of each plane first and the filtered planes put back into image.
void locatePlaneChains(CImage& image, int kind, int stretch, bool smooth) {
    std::vector<uint32_t> statistics(kStatisticsEntries, 0u);
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    CImage* planes = g_bandImg;
    Split_Image_RGB(image, planes[0], planes[1], planes[2]);
    const int w = image.GetWidth(), h = image.GetHeight();
    for (int p = 0; p < 3; ++p) {
        if (kind == kGermanV5) {
            Filter_HV_pixels(planes[p]);
            fnQuindle_DoGaussianSmooth(planes[p]);
        }
        GetDelimiters(p).RemoveAll();
        g_Canny.Edges2Contours(planes[p], gradient, edges, p, statistics.data(), 5, 0, 1, stretch, smooth,
                               true, 4);
        mainContours.PrepareForLocateChars(p, w, h, false);
        mainContours.Cancel_Wide_and_Short_Spots(p);
        mainContours.Locate_Characters_Chains_Optimized(p, 1, 3584, 0.5f, 0.0f, 0.2f);
        mainContours.Cancel_Internal_Chains_Enhanced(p, false);
    }
    if (kind == kGermanV5)
        Combine_Images_2RGB(planes[0], planes[1], planes[2], image);
}

// The chains of one text line joined, the buffers cleaned; the mean of the three buffers' slopes.
float joinAndCleanChains() {
    float sum = 0.0f;
    for (int p = 0; p < 3; ++p) {
        for (int pass = 0; pass < kMaxJoinPasses; ++pass) {
            if (!mainContours.ConnectChains_OfSameLine_New(p, 1, 2.5f, 0.7f))
                break;
            mainContours.Cancel_Internal_Chains_Enhanced(p, true);
        }
    }
    for (int p = 0; p < 3; ++p) {
        mainContours.Cancel_Internal_Chains_Enhanced(p, false);
        mainContours.Cancel_SmallAndLowContrast_Chains(p, 2, 100, 0, 30.0f, nullptr);
        mainContours.ReCalcChainsInfo(p, true);
        mainContours.Cancel_Sloppy_Chains(p, kMaxChainSlope);
        mainContours.ReCalcChainsInfo(p, true);
        sum += mainContours.AvSlope[p];
    }
    return sum / 3.0f;
}

// The quarter turn the rotation bank reads off the spots of the three buffers.
int orientationTurn(int w, int h, int kind, int language) {
    int turns[4];
    DVLAAllowedTurns(kind, turns);
    CompareIDs.LoadConfiguredRotationBank();
    CompareIDs.m_imgWidth = w;
    CompareIDs.m_imgHeight = h;
    CompareIDs.m_maxPerimeter = kOrientMaxPerimeter;
    CompareIDs.m_minPerimeter = kOrientMinPerimeter;
    float spread = 0.0f;
    return CompareIDs.FindTextOrientation(3, turns, language, &spread);
}

// The matcher's fitting of the buffers' lines to the fields of the selected template, in the order the
// glyph cutting relies on.
void assignFieldChains() {
    CStatesId& m = GlobalIdClass;
    m.MarkFieldsFound();
    m.SplitChainsAtFieldBorders();
    m.SplitChainsAcrossFields();
    m.DropNestedDuplicateChains();
    m.TrimChainsToFields();
    m.JoinChainsInSameField();
    m.AddMissingFieldChains();
    m.SplitChainsAtFieldBorders();
    m.SplitChainsAcrossFields();
    m.BuildFieldMatches(1);
    m.StretchChainsToFieldEdges();
    m.UpdateChainFieldIndex();
}

} // namespace

void DVLAAllowedTurns(int kind, int turns[4]) {
    const bool anyTurn = kind == kIsraeliVE;
    turns[0] = 1;
    turns[1] = anyTurn ? 1 : 0;
    turns[2] = 1;
    turns[3] = anyTurn ? 1 : 0;
}

int LocateDVLATemplate(CImage& image, STATES_LIST_ITEM* state, int orient, int& quarterTurns,
                       float& fineAngle, int stretch, bool smooth, int kind, int language) {
    static CStopWatch watch;
    watch.Start();
    g_Canny.m_nMaxSpots = kSpots;
    mainContours.ReInitializMem(kSpots, kChains);
    const float angleLimit = fineAngle;
    fineAngle = 0.0f;
    quarterTurns = 0;
    int w = image.GetWidth(), h = image.GetHeight();
    if (image.GetBitCount() != 24 || !state)
        return -1;

    g_bTemplateProcess = false;
    g_bReceiptLayout = false;
    g_DVLAWorkImage = image;
    bool firstPass = true;

    int dpiX = 0, dpiY = 0;
    image.GetDPI(dpiX, dpiY);
    if (std::abs(dpiX - kDpi) > kDpiTolerance || std::abs(dpiY - kDpi) > kDpiTolerance)
        image.SetDPI(kDpi, kDpi);

    CStatesId& m = GlobalIdClass;
    m.SetTemplateList(state->Templates, state->nTemplates);
    g_DVLAHillFactor = static_cast<int>(state->Param1 / 100.0 * 128.0);

    float applied = 0.0f;
    float slope = 0.0f;
    for (;;) {
        locatePlaneChains(image, kind, stretch, smooth);
        if (orient) {
            orient = 0;
            const int t = orientationTurn(w, h, kind, language);
            if (t != 0) {
                image.Rotate90ClockWise(4 - t);
                quarterTurns = 4 - t;
                w = image.GetWidth();
                h = image.GetHeight();
                g_DVLAWorkImage = image;
                continue;
            }
        }
        slope = joinAndCleanChains();
        mainContours.m_AvSlope = slope;
        const float angle = static_cast<float>(std::atan(slope) * kRadToDeg);
        if (std::fabs(angle) > angleLimit && firstPass) {
            firstPass = false;
            image = g_DVLAWorkImage;
            Trace("Fine Rotate Image Angle: %10.8f\n", angle);
            image.Rotate(angle);
            applied = angle;
            continue;
        }
        break;
    }

    fineAngle = applied;
    mainContours.Keep_Chains_Info();
    mainContours.Rotate_Chains_Info(-static_cast<float>(std::atan(slope)), w / 2, h / 2);
    for (int p = 0; p < 3; ++p)
        m.GradeTemplatesOnPlane(p);
    const int selected = m.SelectTemplate(state->Param4, 0, &image);
    mainContours.Recover_Chains_Info();
    if (selected < 0)
        return -1;

    SetLastTemplateInfo(&g_LastTemplateInfo, state, selected);
    assignFieldChains();
    Trace("LocateDVLATemplate Time = %8.1fms\n", watch.ElapsedMicro() / 1000.0);
    return selected;
}
