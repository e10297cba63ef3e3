// The receipt line locator: the business-card search with the receipt grouping of characters, run on
// three colour planes or on one grey band; a tilted receipt is deskewed once and searched again, and the
// stored vertical rules are painted out of each band before its lines are cut.
#include "documents/ReceiptLines.h"

#include "CContours.h"
#include "QuindleBanks.h"
#include "QuindleColour.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "contours/FieldOrder.h"
#include "documents/AoiAdders.h"
#include "documents/DocumentLines.h"
#include "documents/ShipLabelOrientation.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/KeptImages.h"
#include "ocr/ReceiptLayout.h"
#include "state/IdentifyGlobals.h"
#include "state/OneBandSwitch.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// All four entries are set, one for each quarter turn handed to FindTextOrientation.
constexpr int kAllTurns[4] = {1, 1, 1, 1};
// Group of the ID signature bank that holds the shipping-label anchors.
constexpr int kShipBankGroup = 13;
// The contour store of a receipt search: a till roll holds many more characters than a card.
constexpr int kReceiptSpots = 5000;
// Both limits go to ReInitializMem, and the spot limit is also given to the edge detector, so the
// two must be changed together.
constexpr int kReceiptChains = 2048;
// Entries of the smoothed grey histogram that the low-contrast filter hands back.
constexpr int kWorkHistogram = 190;

double msSince(const CStopWatch& watch) {
    return watch.ElapsedMicro() / 1000.0;
}

// The bands of the search: one grey band under the one-band switch or for an image that is not 24-bit,
// else the three colour planes. Answers the number of bands.
int formBands(const CImage& img, int greyMethod) {
    // A picture that is not 24-bit goes into band 0 as it is, and greyMethod is then ignored. With
    // one band, g_bandImg[1] and [2] are not written and may hold an earlier picture, so callers
    // must go by the number answered.
    if (img.GetBitCount() != 24) {
        g_bandImg[0] = img;
        return 1;
    }
    if (g_bProcessOneBandOnly) {
        g_bandImg[0] = img;
        g_bandImg[0].ColorToGray(greyMethod);
        return 1;
    }
    // The cast is needed because the splitter takes a non-const reference.
    Split_Image_RGB(const_cast<CImage&>(img), g_bandImg[0], g_bandImg[1], g_bandImg[2]);
    return 3;
}

// What the shipping-label search does otherwise than the receipt search.
struct SearchForm {
    // Selects the label edge call, the smaller edge follower setting and the use of optionWord.
    bool ship = false;
    int optionWord = 0;
    // Becomes true once the label has been through the orientation stage; it is handed on to
    // PrepareForLocateChars.
    bool rebuildGrid = false;
};

// Needs g_bandImg filled by formBands for the same picture. It refills the shared contour store,
// so chain and rule data from before a rotation must not be used after it. A receipt can come
// through here three times: first search, after a quarter turn and after the deskew.
void locateChains(CImage& img, int bands, float f1, float f2, const SearchForm& form) {
    g_Canny.m_nMaxSpots = kReceiptSpots;
    mainContours.ReInitializMem(kReceiptSpots, kReceiptChains);
    mainContours.bReceiptMode = 1;
    SetEdgeFollower(true, 100, form.ship ? 10 : 25, 20);
    const int w = img.GetWidth(), h = img.GetHeight();
    for (int b = 0; b < bands; ++b) {
        // The rule count is cleared before the edges are followed, so that rules from the previous
        // orientation do not stay counted.
        mainContours.nVLines[b] = 0;
        if (form.ship) {
            std::vector<uint32_t> table(4096, 0u);
            CImage gradient(1, 1, 8), edges(1, 1, 8);
            g_Canny.Edges2Contours(g_bandImg[b], gradient, edges, b, table.data(), 5, 16, 1, 95, false, true,
                                   4);
        } else {
            BandEdges(g_bandImg[b], b);
        }
        mainContours.PrepareForLocateChars(b, w, h, form.rebuildGrid);
        // For a label the last argument is bit 0x2000 of the option word; a receipt passes 0
        // whatever its options hold.
        mainContours.Locate_Characters_Chains_Optimized_4_Recipt(b, 1.0f, 3584, f1, f2, 25.0f, 0.2f,
                                                                 form.ship ? (form.optionWord & 0x2000) : 0);
        mainContours.MergeDoubleDeckerChars(b);
        mainContours.Cancel_Internal_Chains_Enhanced(b, false);
        mainContours.Replace_Internal_Spots_New(b);
        mainContours.MarkDelimitersCandidates(b, g_bandImg[b], 1, false, 0.8f);
    }
}

// Works on the chains that locateChains has just stored, so it must follow that call. The
// perimeter limit is width plus height, for example 1400 for an 800 by 600 picture.
int textTurn(const CImage& img, int bands) {
    CompareIDs.LoadConfiguredRotationBank();
    CompareIDs.m_imgWidth = img.GetWidth();
    CompareIDs.m_imgHeight = img.GetHeight();
    CompareIDs.m_maxPerimeter = img.GetWidth() + img.GetHeight();
    float spread = 0.0f;
    return CompareIDs.FindTextOrientation(bands, kAllTurns, 0, &spread);
}

// The order matters: chain figures are recalculated first, pieces of one line are joined next, and
// the filters for small, faint and sloping chains come last, so that they judge joined lines and
// not fragments.
void cleanChains(int bands, int optionWord, float f2, bool ship) {
    for (int b = 0; b < bands; ++b)
        mainContours.ReCalcChainsInfo_New(b, 4, 0.0f);
    mainContours.EnlargeChainsApostropheMarked();
    if (!(optionWord & kOptionNoSameLineJoin))
        for (int b = 0; b < bands; ++b) {
            mainContours.ConnectSemiChars_Chains(b);
            // At most four joining rounds, ending early when a round joins nothing. After a join
            // the internal chains are cancelled again, since a longer chain can enclose others.
            for (int round = 0; round < 4 && mainContours.ConnectChains_OfSameLine_New(b, 1, f2, 0.7f);
                 ++round)
                mainContours.Cancel_Internal_Chains_Enhanced(b, false);
        }
    // The steps across colour bands run for three planes, and for a receipt under the one-band
    // switch. A label in one band, or a grey receipt without the switch, skips them.
    if (bands == 3 || (!ship && g_bProcessOneBandOnly)) {
        mainContours.Connect_OcolPartialFields();
        mainContours.Separate_ChainsVLines(false);
        mainContours.Select_Maximal_Fields();
    }
    int histogram[kWorkHistogram];
    for (int b = 0; b < bands; ++b) {
        mainContours.Cancel_Internal_Chains_Enhanced(b, false);
        mainContours.Cancel_SmallAndLowContrast_Chains(b, 5, 50, 2, 0.0f, histogram);
        mainContours.Cancel_Sloppy_Chains(b, 0.1763f);
    }
    mainContours.FixChainSlops_UsingOcol();
}

// A null bankPath selects the receipt search, anything else the label search. The picture is
// turned and deskewed in place, so the caller gets back the upright one that the areas refer to.
void locateLines(CImage& img, ANALYSE_PARAMS* params, const CString* bankPath) {
    CStopWatch watch;
    watch.Start();
    const bool ship = bankPath != nullptr;
    const DocumentRunOptions options = ReadRunOptions(params);
    if (ship) {
        // The anchor bank serves the orientation stage, so it is loaded just when that stage will
        // run. A failed load returns before the results in params or the picture are touched.
        if (options.autoOrientation) {
            CString path = *bankPath;
            fnQuindle_Set_IDbank_FullName(kShipBankGroup, path);
            if (CompareIDs.LoadIDsBank(kShipBankGroup) < 0)
                return;
        }
        CompareIDs.LoadConfiguredRotationBank();
        if (params)
            params->value2 = 0;
    }
    if (params)
        params->value3 = 0.0f;
    // This check follows the reset of value3, so an empty picture still reports an angle of 0.
    if (img.GetWidth() < 1 || img.GetHeight() < 1 || !img.GetBits())
        return;
    SearchForm form;
    form.ship = ship;
    form.optionWord = options.optionWord;
    const float f1 = params ? params->factor1 : kDefaultReceiptFactor;
    const float f2 = params ? params->factor2 : kDefaultReceiptFactor;
    // Rotations are applied to kept and then copied to img, so a deskew builds on an earlier
    // quarter turn.
    CImage kept(img);
    g_bTemplateProcess = false;
    g_bReceiptLayout = true;
    fnQuindle_InitOcrStatistics();
    fnQuindle_SetGliphsScale(1);
    Init_ColorClasses_LUT();
    const double scaled = msSince(watch);

    float slope = 0.0f;
    float angleDeg = 0.0f;
    int bands = 1;
    // The first pass measures the slope; a second one runs if that slope needs a deskew, and it
    // ends at the break whatever it measures. For example, slope 0.02 rotates by about 1.15
    // degrees; if the second pass then finds 0.001, another 0.06 is added after the loop and
    // value3 reports about 1.20.
    for (int pass = 0; pass < 2; ++pass) {
        bands = formBands(img, 10);
        if (ship && pass == 0 && options.autoOrientation) {
            // The label is brought upright (quarter turn and fine angle) before its chains are searched.
            const int turn = ShipAutoRotationStage(kept, params, false);
            if (params && turn >= 1)
                params->value2 = turn;
            // The stage has filled g_bandImg from the picture before its turn, so the bands are
            // formed again. A negative answer does not stop the search.
            img = kept;
            bands = formBands(img, 10);
            form.rebuildGrid = true;
        }
        locateChains(img, bands, f1, f2, form);
        if (!ship && pass == 0 && options.autoOrientation) {
            const int r = textTurn(img, bands);
            if (r >= 1 && r <= 3) {
                // A text turn of r is undone by 4 - r clockwise quarter turns, so r = 1 gives
                // three. The stored chains still lie in the old orientation, hence the new bands
                // and the second search.
                kept.Rotate90ClockWise(4 - r);
                img = kept;
                if (params)
                    params->value2 = r;
                bands = formBands(img, 10);
                locateChains(img, bands, f1, f2, form);
            }
        }
        cleanChains(bands, options.optionWord, f2, ship);
        slope = AverageChainSlope(bands);
        angleDeg = std::atan(slope) * kReceiptDegPerRad;
        if (pass > 0 || !ReceiptNeedsDeskew(slope))
            break;
        if (params)
            params->value3 += angleDeg;
        kept.Rotate(angleDeg);
        img = kept;
    }
    const double edges = msSince(watch);

    // The slope left at the end is reported but not rotated away.
    if (params)
        params->value3 += angleDeg;
    Trace("Average Slope = %5.3f\n", static_cast<double>(angleDeg));
    mainContours.TopDownLeftRight_FieldsCount(img);
    if (ship)
        mainContours.FixOverlapHorizontalChains();
    fnQuindle_Init_AOIs();
    fnQuindle_SetGliphsScale(1);
    // The lines are cut from bands formed afresh; under the one-band switch a colour picture is
    // greyed here by method 0, while the search used method 10.
    bands = formBands(img, 0);
    LineCutRun run;
    run.receipt = !ship;
    run.ship = ship;
    run.slope = slope;
    run.diagnostics = options.diagnostics;
    run.z = 1;
    const int w = img.GetWidth(), h = img.GetHeight();
    StartComposition(run, w, h);
    // All three pointers are filled: with a single band they all point at band 0. They refer to
    // the global images, so what CleanVlines paints shows in the run too.
    for (int b = 0; b < 3; ++b)
        run.bands[b] = &g_bandImg[b < bands ? b : 0];
    SetEdgeFollower(false, g_Canny.m_nTableLineParam, ship ? 10 : 25, 20);
    const double envelope = msSince(watch);

    for (int b = 0; b < bands; ++b) {
        mainContours.CleanVlines(g_bandImg[b], ship ? 200 : 100);
        // nChains is used as the end index and not as a count: the walk goes from firstChain up
        // to, but not including, nChains.
        for (int c = mainContours.firstChain[b]; c < mainContours.nChains[b]; ++c) {
            if (mainContours.pChains[b][c].Stat != kChainValid)
                continue;
            LineCut cut;
            if (!CutChainLine(run, b, c, w, h, cut))
                continue;
            const int fieldNumber = mainContours.pChains[b][c].ColorClass;
            // A delimiter chain or one with a negative class has already been through
            // CutChainLine; it is just not entered as an area.
            if (mainContours.IsItDelimiterChain(b, c) || fieldNumber < 0)
                continue;
            if (ship)
                fnQuindle_Add_Ship_AOI(cut.placed, cut.placed, kAoiLine, cut.name.GetString(),
                                       kReceiptLineCharSet, fieldNumber, b, c, cut.out);
            else
                fnQuindle_Add_Business_AOI(cut.placed, cut.placed, kAoiLine, cut.name.GetString(),
                                           kReceiptLineCharSet, fieldNumber, b, c, cut.out, L"", nullptr);
        }
    }
    // locateChains switched this on in the shared contour object; it is cleared once the last line
    // is cut.
    mainContours.bReceiptMode = 0;

    MarkEnclosedShortLines();
    CapLineAois();
    const double written = msSince(watch);
    for (int b = 0; b < bands; ++b) {
        CImage& composed = run.composed[b];
        composed.SetXPelsPerMeter(img.GetXPelsPerMeter());
        composed.SetYPelsPerMeter(img.GetYPelsPerMeter());
        CString name;
        name.Format(L"%sall_col%d.bmp", g_resultsFolder.GetString(), b);
        // The delimiters of all bands are drawn on every composed image, not just those of its own
        // band.
        for (int d = 0; d < bands; ++d)
            mainContours.DrawDelimitersOnGlyphImg(d, composed);
        const RECT r{0, 0, composed.GetWidth(), composed.GetHeight()};
        // The whole band becomes an area with chain number -1. It carries the file name even when
        // noBandImages leaves the file unwritten.
        fnQuindle_Add_Business_AOI(r, r, kAoiBand, name.GetString(), kDocumentLineCharSet, b, b, -1, composed,
                                   L"", nullptr);
        if (!options.noBandImages)
            composed.ExportFile(name);
        if (options.diagnostics) {
            CString mapName;
            mapName.Format(L"%scnt_col%d.bmp", g_resultsFolder.GetString(), b);
            run.mapComposed[b].ExportFile(mapName);
        }
    }
    // This draws on the caller's picture, so it must stay after the cutting and composing.
    if (options.drawResults) {
        mainContours.Draw_Characters_Chain_Enhanced(1, img, 0xF82000, 0x00FF00, 4096);
        mainContours.Draw_Vlines(img, 0, 0x8040F0);
        g_resImg = img;
    }
    const double total = msSince(watch);
    Trace("Scale&Init            Time = %8.1f\n", scaled);
    if (!ship)
        Trace("Canny                 Time = %8.1f\n", edges - scaled);
    Trace("EnvalopeInit          Time = %8.1f\n", envelope - edges);
    Trace("Write Files Time = %8.1f\n", total - written);
    Trace(ship ? "Locate Line 4 Ship Time = %8.1f\n" : "Locate Line 4 Receipt Time = %8.1f\n", total);
}

} // namespace

bool ReceiptNeedsDeskew(float slope) {
    // The limit itself does not count and both directions do: 0.0087 answers false, -0.02 answers
    // true.
    return std::fabs(slope) > kReceiptDeskewSlope;
}

void fnQuindle_LocateLines4Receipt(CImage& image, ANALYSE_PARAMS* options) {
    QUINDLE_GUARDED_ENTRY_VOID("LocateLines4Receipt", [&] { locateLines(image, options, nullptr); });
}

void fnQuindle_LocateLines4Ship(CImage& image, ANALYSE_PARAMS* options, CString& bankPath) {
    QUINDLE_GUARDED_ENTRY_VOID("LocateLines4Ship", [&] { locateLines(image, options, &bankPath); });
}
