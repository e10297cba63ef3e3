// The business-card line locator: the text lines of a colour card are found as character chains per
// colour band, straightened by their average angle, cut into binary field images and recorded in the
// table of areas of interest, followed by the composed image of each band.
#include "documents/BusinessCardLines.h"

#include "CContours.h"
#include "QuindleBanks.h"
#include "QuindleColour.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "documents/AoiAdders.h"
#include "documents/DocumentLines.h"
#include "identify/AoiTable.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/KeptImages.h"
#include "ocr/ReceiptLayout.h"
#include "state/IdentifyGlobals.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

namespace {

// The ABBYY engine reads smoothed cards better.
constexpr int kEngineAbbyy = 3;
constexpr int kAllTurns[4] = {1, 1, 1, 1};

// Chain search of the three bands of the card into buffers 0 to 2.
void locateChains(CImage& img) {
    Split_Image_RGB(img, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
    SetSpotLimit(4000);
    SetEdgeFollower(true, 150, 25, 20);
    const int w = img.GetWidth(), h = img.GetHeight();
    for (int b = 0; b < 3; ++b) {
        // The search may run a second time on the turned card, so the vertical-line count of the
        // first run is zeroed before the band is searched again.
        mainContours.nVLines[b] = 0;
        BandEdges(g_bandImg[b], b);
        mainContours.PrepareForLocateChars(b, w, h, false);
        mainContours.Locate_Characters_Chains_Optimized(b, 1, 0, 1.25f, 0.0f, 0.333f);
        mainContours.MergeDoubleDeckerChars(b);
        mainContours.Cancel_Internal_Chains_Enhanced(b, false);
        mainContours.Replace_Internal_Spots_New(b);
        mainContours.MarkDelimitersCandidates(b, g_bandImg[b], 1, false, 1.0f);
    }
}

// The quarter turn of the card's text, 0 when upright.
int textTurn(CImage& img) {
    // The comparer is given the size of img as it stands now; a result outside 1 to 3 makes
    // locateLines leave the card unturned.
    CompareIDs.LoadConfiguredRotationBank();
    CompareIDs.m_imgWidth = img.GetWidth();
    CompareIDs.m_imgHeight = img.GetHeight();
    CompareIDs.m_maxPerimeter = img.GetWidth() + img.GetHeight();
    float spread = 0.0f;
    return CompareIDs.FindTextOrientation(3, kAllTurns, 0, &spread);
}

void cleanChains(int optionWord) {
    for (int b = 0; b < 3; ++b)
        mainContours.ReCalcChainsInfo_New(b, 4, 0.0f);
    mainContours.EnlargeChainsApostropheMarked();
    // A join can make another one possible, so a band gets up to four rounds and stops at the
    // first that reports none. Chains left inside a joined one are cancelled before the next
    // round.
    if (!(optionWord & kOptionNoSameLineJoin))
        for (int b = 0; b < 3; ++b)
            for (int round = 0; round < 4 && mainContours.ConnectChains_OfSameLine_New(b, 1, 2.0f, 0.7f);
                 ++round)
                mainContours.Cancel_Internal_Chains_Enhanced(b, false);
    for (int b = 0; b < 3; ++b) {
        mainContours.Cancel_Internal_Chains_Enhanced(b, false);
        mainContours.Cancel_SmallAndLowContrast_Chains_New(b, 5, 50, 3, 0.0f, nullptr);
        mainContours.CancelSmallChainsInMiddleOfOtherChains(b);
    }
    mainContours.Connect_OcolPartialFields();
    mainContours.FixChainSlops_UsingOcol();
    mainContours.Select_Maximal_Fields();
    for (int b = 0; b < 3; ++b)
        mainContours.Cancel_Internal_Chains_Enhanced(b, false);
    mainContours.Separate_ChainsVLines(false);
    mainContours.SplitNonLinearChains_New();
}

int locateLines(CImage& img, ANALYSE_PARAMS* params) {
    CStopWatch watch;
    watch.Start();
    if (img.GetBitCount() != 24 || img.GetWidth() < 1 || img.GetHeight() < 1)
        return -100;
    // A resolution of 72 DPI (2835 pixels per metre) or none at all (0) is replaced by 300 DPI.
    if (!KeepsCardResolution(img.GetXPelsPerMeter()))
        img.SetDPI(300, 300);
    const int engine = fnQuindle_GetOcrType();
    // Stays -1 unless a turn is found below, so the caller can tell an unturned card from one
    // turned by 1 to 3 quarters.
    if (params)
        params->value2 = -1;
    const DocumentRunOptions options = ReadRunOptions(params);
    g_bTemplateProcess = false;
    g_bReceiptLayout = false;
    // Only a frame of exactly 2048 x 1536 counts as a camera picture and gets twice the gap floor
    // and tolerance; 1536 x 2048 takes the smaller values.
    const bool camera = img.GetWidth() == 2048 && img.GetHeight() == 1536;
    g_fCharGapFloor = camera ? 4.0f : 2.0f;
    g_fCharGapTolerance = camera ? 0.5f : 0.25f;
    Init_ColorClasses_LUT();
    if (engine == kEngineAbbyy)
        img.Smooth(RECT{0, 0, img.GetWidth() - 1, img.GetHeight() - 1});

    locateChains(img);
    if (options.autoOrientation) {
        const int r = textTurn(img);
        if (r >= 1 && r <= 3) {
            // With r = 1 the image makes 4 - 1 = 3 clockwise quarter turns, which completes the
            // circle. The chains found before hold coordinates of the unturned image, so the
            // search is repeated.
            img.Rotate90ClockWise(4 - r);
            if (params)
                params->value2 = r;
            locateChains(img);
        }
    }
    cleanChains(options.optionWord);

    LineCutRun run;
    // Averaged over the three bands after the cleaning, since that joins, splits and cancels
    // chains.
    run.slope = AverageChainSlope(3);
    run.diagnostics = options.diagnostics;
    run.z = CardGlyphScale(img.GetWidth());
    StartComposition(run, img.GetWidth(), img.GetHeight());
    Trace("Average Slope = %5.3f\n", static_cast<double>(run.angleDeg));
    mainContours.TopDownLeftRight_FieldsCount(img);
    fnQuindle_Init_AOIs();

    fnQuindle_SetGliphsScale(run.z);
    Split_Image_RGB(img, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
    for (int b = 0; b < 3; ++b)
        run.bands[b] = &g_bandImg[b];
    // The spot limit of 4000 set for the chain search drops to 250 for the cuts that follow.
    SetSpotLimit(250);
    CutBandLines(run, 3, img.GetWidth(), img.GetHeight(), [&](int b, int c, int fieldNumber, LineCut& cut) {
        const int z = run.z;
        // cut.placed is in the enlarged glyph scale; dividing by the scale gives card pixels. On a
        // card 1000 pixels wide the scale is 2, so left 641 becomes 320, the half being dropped.
        const RECT area{cut.placed.left / z, cut.placed.top / z, cut.placed.right / z, cut.placed.bottom / z};
        fnQuindle_Add_Business_AOI(area, cut.placed, BusinessLineKind(cut.height, cut.spread),
                                   cut.name.GetString(), kDocumentLineCharSet, fieldNumber, b, c, cut.out,
                                   L"", nullptr);
    });

    MarkEnclosedShortLines();
    // Runs before the three band records are added, so they are not among the records it works on.
    CapLineAois();
    for (int b = 0; b < 3; ++b)
        AddBandRecord(run, b, img, options.noBandImages, nullptr);
    if (options.drawResults) {
        mainContours.Draw_Characters_Chain_Enhanced(1, img, 0x00FF00, 0xC0C000, 4096);
        mainContours.Draw_Vlines(img, 0, 0x8040F0);
        g_resImg = img;
    }
    if (options.rotateOutput) {
        // Comes last, because the cuts, records and drawing above use chain coordinates of the
        // image before this rotation.
        img.Rotate(run.angleDeg);
        params->value3 = run.angleDeg;
    }
    Trace("Locate Line 4 BusinessCards Time = %8.1f\n", watch.ElapsedMicro() / 1000.0);
    return 0;
}

} // namespace

bool KeepsCardResolution(long pelsPerMeter) {
    return pelsPerMeter >= 5900 && pelsPerMeter <= 47200;
}

int CardGlyphScale(int width) {
    // A width of 1500 gives 2, a width of 1501 gives 1.
    return width < 1501 ? 2 : 1;
}

int fnQuindle_LocateLines4BusinessCards(CImage& image, ANALYSE_PARAMS* options) {
    return QUINDLE_GUARDED_ENTRY("LocateLines4BusinessCards", -1,
                                 [&] { return locateLines(image, options); });
}
