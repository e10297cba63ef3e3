// The MRZ-only road: the machine-readable lines of a page found among its text chains, fitted to the
// built-in MRZ template and cut, with the page's other fields, into the table of areas of interest.
#include "documents/MrzLines.h"
#include "documents/MrzTextFixes.h"
#include "documents/PassportFieldCut.h"
#include "documents/PassportPageChains.h"
#include "identify/DocumentTemplates.h"

#include "CContours.h"
#include "CStatesId.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "identify/LastTemplateInfo.h"
#include "imaging/edges/KeptImages.h"
#include "state/IdentifyGlobals.h"

#include "QuindleBanks.h"
#include "QuindleBinarise.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"
#include "Trace.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurnAngle = 0.0043633; // 0.25 degrees

// A machine-readable zone stands upright or upside down on every document that carries one: the vote
// chooses between those two only.
constexpr int kUprightOrUpsideDown[4] = {1, 0, 1, 0};

void releaseWorkImage() {
    g_PassportWorkImage = CImage(1, 1, 8);
}

// The character chains of the page's planes; with the search asked for, the quarter turns of its text
// voted by the rotation bank on their spots, and a page found turned is turned back (and its work copy
// with it) and its chains located again. The turns found, 0 when none.
int locateUpright(CImage& page, bool search) {
    LocatePassportPageCharacters(page, PassportChainRoad::MrzOnly);
    if (!search)
        return 0;
    CompareIDs.m_imgWidth = page.GetWidth();
    CompareIDs.m_imgHeight = page.GetHeight();
    CompareIDs.m_maxPerimeter = page.GetWidth() + page.GetHeight();
    const int turns = CompareIDs.FindTextOrientation(3, kUprightOrUpsideDown, 0, nullptr);
    if (turns == 0)
        return 0;
    page.Rotate90ClockWise(4 - turns);
    g_PassportWorkImage = page;
    LocatePassportPageCharacters(page, PassportChainRoad::MrzOnly);
    return turns;
}

} // namespace

void fnQuindle_LocateMRZline(CImage& page, STATES_LIST_ITEM* states, int draw, int& orient,
                             int /*reserved*/) {
    if (page.GetBitCount() != 24)
        return;
    g_bTemplateProcess = false;
    g_MRZCardIndex = -1;
    bool lowRes = false;
    const bool dpiWas300 = PreparePassportPage(page, lowRes);
    if (states && states[0].nTemplates > 0)
        GlobalIdClass.SetTemplateList(states[0].Templates, states[0].nTemplates);
    ResetLastTemplateInfo(&g_LastTemplateInfo);
    g_PassportWorkImage = page;
    if (orient)
        CompareIDs.LoadRotationBank(g_engRotBankPath, 0);
    const int turns = locateUpright(page, orient != 0);
    orient = turns;
    JoinPassportPageChains(PassportChainRoad::MrzOnly, lowRes);
    const float slope = (mainContours.AvSlope[0] + mainContours.AvSlope[1] + mainContours.AvSlope[2]) / 3.0f;
    const double angle = std::atan(slope);
    g_PassportAngle = static_cast<float>(angle * 180.0 / kPi);
    const int width = page.GetWidth(), height = page.GetHeight();
    mainContours.Rotate_Chains_Info(static_cast<float>(-angle), width / 2, height / 2);
    if (std::fabs(angle) >= kTurnAngle)
        g_PassportWorkImage.Rotate(g_PassportAngle);

    STATES_LIST_ITEM* mrz = GetMRZTemplateState();
    const int lines = FindMRZLineCandidates(width, height, 1, 3, dpiWas300);
    if (lines < 1 || lines > 3 || SetMRZTemplatLines(&mrz->Templates[0], 3, true, false, false) != 0) {
        Trace("\n\nMRZ Not Found !!!!!!!\n\n");
        releaseWorkImage();
        return;
    }
    GlobalIdClass.SetTemplateList(mrz->Templates, 1);
    Trace(L"MRZ lines has been found - %s\n\n", mrz->Name);
    SetLastTemplateInfo(&g_LastTemplateInfo, mrz, 0);
    GlobalIdClass.MarkFieldsFound();
    GlobalIdClass.ResetChainUseFlags();
    GlobalIdClass.BuildFieldMatches(2);
    GlobalIdClass.GetSelectedTemplateParam();
    GlobalIdClass.GetSelectedTemplateFlags();
    GlobalIdClass.StretchChainsToFieldEdges();
    mainContours.Rotate_Chains_Info(static_cast<float>(angle), width / 2, height / 2);

    const AOI_OperationMasks mask =
        CutPassportTextFields(page, slope, g_PassportAngle, PassportCutRoad::MrzOnly);
    CutPassportNonTextFields(page, page, mask);
    if (draw) {
        Draw_Template(page, 0xC020C0, false);
        for (int p = 0; p < 3; ++p)
            mainContours.Draw_Full_Img_Chains(p, page, 0xFF0000u >> (8 * p));
        g_resImg = page;
    }
    releaseWorkImage();
}
