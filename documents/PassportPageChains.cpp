// Chain location on the three colour planes of a passport page.
#include "documents/PassportPageChains.h"

#include "CContours.h"
#include "imaging/edges/Canny.h"

#include "CImage.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include <cstdlib>
#include <vector>

void LocatePassportPageCharacters(CImage& page, PassportChainRoad road) {
    if (page.GetBitCount() != 24)
        return;
    const bool passport = road == PassportChainRoad::Passport;
    CImage planes[3];
    Split_Image_RGB(page, planes[0], planes[1], planes[2]);
    g_Canny.m_nMaxSpots = passport ? 1500 : 2500;
    // The store is emptied once, before the loop, because all three planes must stay in it
    // together for the cross-plane steps of JoinPassportPageChains.
    mainContours.ReInitializMem(1500, 1024);
    const int width = page.GetWidth(), height = page.GetHeight();
    std::vector<uint32_t> statistics(4096, 0u);
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    for (int p = 0; p < 3; ++p) {
        mainContours.delimiters[p].RemoveAll();
        // The buffer is shared by the three runs, so it is zeroed to give each plane its own
        // counts.
        std::fill(statistics.begin(), statistics.end(), 0u);
        CImage source(planes[p]);
        g_Canny.Edges2Contours(source, gradient, edges, p, statistics.data(), 5, 0, 1, 95, false, true, 4);
        mainContours.PrepareForLocateChars(p, width, height, false);
        mainContours.Locate_Characters_Chains_Optimized(p, 1, 0, 1.0f, 0.0f, 0.2f);
        mainContours.Cancel_Internal_Chains_Enhanced(p, false);
    }
}

void JoinPassportPageChains(PassportChainRoad road, bool lowRes) {
    const bool passport = road == PassportChainRoad::Passport;
    // Each plane gets up to four joining passes and stops at the first that joins nothing.
    // Internal chains are cancelled after every successful pass, before the next one looks for
    // neighbours.
    for (int p = 0; p < 3; ++p)
        for (int pass = 0; pass < 4; ++pass) {
            const bool joined = passport ? mainContours.ConnectChains_OfSameLine_Pass(p, 1, 3.5f, 0.7f)
                                         : mainContours.ConnectChains_OfSameLine(p, 1, 2.5f, 0.7f);
            if (!joined)
                break;
            mainContours.Cancel_Internal_Chains_Enhanced(p, false);
        }
    // These two calls take no plane number; they run once, after the last plane has finished its
    // own joins and before the filters below.
    mainContours.Connect_OcolPartialFields();
    mainContours.Select_Maximal_Fields();
    for (int p = 0; p < 3; ++p) {
        mainContours.Cancel_Internal_Chains_Enhanced(p, false);
        mainContours.Cancel_SmallAndLowContrast_Chains(p, 5, lowRes ? 10 : 50, passport ? 3 : 2,
                                                       passport ? 30.0f : 0.0f, nullptr);
        mainContours.ReCalcChainsInfo(p, false);
        mainContours.Cancel_Sloppy_Chains(p, 0.3639f);
    }
    // The slopes are corrected only after all planes are filtered, and the chain figures are then
    // recalculated so that the slopes the caller reads follow the correction.
    mainContours.FixChainSlops_UsingOcol();
    for (int p = 0; p < 3; ++p)
        mainContours.ReCalcChainsInfo(p, true);
}

void LocatePassportPageChains(CImage& page, PassportChainRoad road, bool lowRes) {
    if (page.GetBitCount() != 24)
        return;
    LocatePassportPageCharacters(page, road);
    JoinPassportPageChains(road, lowRes);
}

bool PreparePassportPage(CImage& page, bool& lowRes) {
    bool wasGrey = false;
    lowRes = false;
    AnalyseImageType(page, lowRes, wasGrey);
    fnQuindle_SetGliphsScale(1);
    fnQuindle_InitOcrStatistics();
    int xDpi = 0, yDpi = 0;
    page.GetDPI(xDpi, yDpi);
    // One axis out of range is enough: 310 by 300 still counts as 300 DPI, while 311 by 300 is set
    // to 300 on both axes and gives false.
    if (std::abs(xDpi - 300) > 10 || std::abs(yDpi - 300) > 10) {
        page.SetDPI(300, 300);
        return false;
    }
    return true;
}
