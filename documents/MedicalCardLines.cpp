// The medical-card line locator: as the business-card search, tuned for small cards (doubled first,
// optionally deskewed, lines cut at the image's own scale), a line dropped when a much larger line of its
// field is recorded; and the gradient binarisation of an 8-bit card image.
#include "documents/MedicalCardLines.h"

#include "state/MedicalCardGlobals.h"

#include "CContours.h"
#include "QuindleColour.h"
#include "QuindleDocuments.h"
#include "QuindleFilters.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "contours/FieldOrder.h"
#include "documents/AoiAdders.h"
#include "documents/DocumentLines.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/EdgeLevelBinarise.h"
#include "imaging/edges/KeptImages.h"
#include "ocr/ReceiptLayout.h"
#include "state/IdentifyGlobals.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>

namespace {

// The maker's OCR library reads the plain band image beside the composed one.
constexpr int kEngineVorn = 7;

double msSince(const CStopWatch& watch) {
    return watch.ElapsedMicro() / 1000.0;
}

// The sides are widened before they are multiplied, so the area of a large box cannot overflow 32
// bits.
long long areaOf(const RECT& r) {
    return static_cast<long long>(r.right - r.left) * static_cast<long long>(r.bottom - r.top);
}

// Fills one contour buffer per band, the buffer number being the band number. The edges must come
// first, as the chains are built from them; unclosed contours and delimiter marks are then added
// to chains that already exist.
void locateChains(int bands, int w, int h) {
    SetSpotLimit(4000);
    SetEdgeFollower(true, 100, 25, 20);
    for (int b = 0; b < bands; ++b) {
        mainContours.nVLines[b] = 0;
        BandEdges(g_bandImg[b], b);
        mainContours.PrepareForLocateChars(b, w, h, false);
        mainContours.Locate_Characters_Chains_Optimized(b, 1, 3584, 1.0f, 0.0f, 0.2f);
        mainContours.ConnectNonCloseContours2Chains(b, g_bandImg[b], 3);
        mainContours.MarkDelimitersCandidates(b, g_bandImg[b], 2, false, 1.0f);
    }
}

void cleanChains(int bands, int optionWord) {
    for (int b = 0; b < bands; ++b)
        mainContours.ReCalcChainsInfo_New(b, 4, 0.0f);
    mainContours.EnlargeChainsApostropheMarked();
    // Each round that joins something is followed by a cancelling of internal chains, and the next
    // round then works on the cleaned result. It stops at the first round that joins nothing, or
    // after four.
    if (!(optionWord & kOptionNoSameLineJoin))
        for (int b = 0; b < bands; ++b)
            for (int round = 0; round < 4 && mainContours.ConnectChains_OfSameLine_New(b, 1, 1.75f, 0.7f);
                 ++round)
                mainContours.Cancel_Internal_Chains(b);
    // These steps compare or combine the colour planes, so a single-band image skips them and
    // keeps the chains as they were joined above.
    if (bands == 3) {
        mainContours.Connect_OcolPartialFields();
        mainContours.Separate_ChainsVLines(false);
        mainContours.Select_Maximal_Fields();
        for (int b = 0; b < 3; ++b) {
            mainContours.Cancel_Internal_Chains(b);
            mainContours.Cancel_SmallAndLowContrast_Chains(b, 2, 100, 0, 30.0f, nullptr);
        }
        mainContours.FixChainSlops_UsingOcol();
    }
}

// Works on the caller's image in place: it can come back converted to 24 bits, doubled, rotated
// and drawn on.
void locateLines(CImage& img, ANALYSE_PARAMS* params) {
    CStopWatch watch;
    watch.Start();
    // An empty image returns before any shared flag or table has been touched.
    if (img.GetWidth() < 1 || img.GetHeight() < 1)
        return;
    if (img.GetBitCount() == 8) {
        img.DitherTo24Bit();
        img.SetDPI(300, 300);
    }
    g_bTemplateProcess = false;
    g_bReceiptLayout = false;
    // Cleared on each run and set again only when this card is doubled, so the value of an earlier
    // card does not carry over.
    g_bMedicalImageZoomed = false;
    const DocumentRunOptions options = ReadRunOptions(params);
    if (MedicalCardNeedsZoom(img.GetWidth(), img.GetHeight())) {
        CStopWatch zoom;
        zoom.Start();
        img.SimpleZoom_x2();
        fnQuindle_DoGaussianSmooth(img);
        g_bMedicalImageZoomed = true;
        Trace("Zoom Time = %8.3f\n", msSince(zoom));
    }
    img.SetDPI(500, 500);
    fnQuindle_SetGliphsScale(1);
    fnQuindle_InitOcrStatistics();
    Init_ColorClasses_LUT();
    // The tilt is removed before the bands are split off and before the size is read, so bands,
    // chains and composed images all share the rotated geometry.
    if (options.rotateOutput)
        img.Rotate(Find_Image_Tilt(img, 3));
    const int bands = img.GetBitCount() == 24 ? 3 : 1;
    // Called twice. The first split feeds the chain search; the second renews the bands before
    // lines are cut from them, since BandEdges takes a band by non-const reference and may alter
    // it.
    const auto split = [&] {
        if (bands == 3)
            Split_Image_RGB(img, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
        else
            g_bandImg[0] = img;
    };
    split();
    const double scaled = msSince(watch);

    const int w = img.GetWidth(), h = img.GetHeight();
    locateChains(bands, w, h);
    const double edges = msSince(watch);
    cleanChains(bands, options.optionWord);

    LineCutRun run;
    run.medical = true;
    // The slope is stored before StartComposition, and the angle, which is not set here, is read
    // only after that call.
    run.slope = AverageChainSlope(bands);
    run.diagnostics = options.diagnostics;
    run.z = 1;
    StartComposition(run, w, h);
    Trace("Average Slope = %5.3f\n", static_cast<double>(run.angleDeg));
    if (params)
        params->value3 = run.angleDeg;
    mainContours.TopDownLeftRight_FieldsCount(img);
    fnQuindle_Init_AOIs();

    fnQuindle_SetGliphsScale(1);
    split();
    // A single band leaves buffers 1 and 2 without chains; their band images stay empty paper.
    for (int b = 0; b < 3; ++b)
        run.bands[b] = &g_bandImg[b < bands ? b : 0];
    // The card-wide search is over, so edge following is switched off, and the spot limit then
    // falls from 4000 to 250 for the single fields cut next.
    SetEdgeFollower(false, g_Canny.m_nTableLineParam, 25, 20);
    for (int i = 0; i < kMaxFieldOrder; ++i)
        g_FieldOrder[i].mark = 0;
    SetSpotLimit(250);
    const double envelope = msSince(watch);
    // LineDwarfedByField sees only what the table already holds, so a large line suppresses small
    // ones of its field that are cut after it, not before it.
    CutBandLines(run, bands, w, h, [](int b, int c, int fieldNumber, LineCut& cut) {
        if (!LineDwarfedByField(cut.placed, fieldNumber, b, c))
            fnQuindle_Add_Business_AOI(cut.placed, cut.placed, kAoiLine, cut.name.GetString(),
                                       kDocumentLineCharSet, fieldNumber, b, c, cut.out, L"", nullptr);
    });

    MarkEnclosedShortLines();
    CapLineAois();
    const bool vorn = fnQuindle_GetLangOcrType(0) == kEngineVorn;
    const double written = msSince(watch);
    for (int b = 0; b < bands; ++b) {
        AddBandRecord(run, b, img, options.noBandImages, vorn ? &g_bandImg[b] : nullptr);
        // For this engine each band is also written as a file of its own, gray_col0.bmp for band
        // 0, unless band images are turned off.
        if (vorn && !options.noBandImages) {
            CString grey;
            grey.Format(L"%sgray_col%d.bmp", g_resultsFolder.GetString(), b);
            g_bandImg[b].ExportFile(grey);
        }
    }
    // Drawing comes last because the band records above take the same image as their source; drawn
    // earlier, the marks would already be in it.
    if (options.drawResults) {
        mainContours.Draw_Characters_Chain_Enhanced(0, img, 0xF82000, 0xFF0000, 4096);
        mainContours.Draw_Vlines(img, 0, 0x8040F0);
        g_resImg = img;
    }
    const double total = msSince(watch);
    Trace("Scale&Init            Time = %8.1f\n", scaled);
    Trace("Canny                 Time = %8.1f\n", edges - scaled);
    Trace("EnvalopeInit          Time = %8.1f\n", envelope - edges);
    Trace("Write Files Time = %8.1f\n", total - written);
    Trace("Locate Line 4 Medical Time = %8.1f\n", total);
}

} // namespace

// One failed limit is enough. A card of 1400 x 900 meets both side limits but has only 1,260,000
// pixels, so it is doubled; 1600 x 1200 gives 1,920,000 and is left alone.
bool MedicalCardNeedsZoom(int width, int height) {
    return width < 1400 || height < 900 || static_cast<long long>(width) * height < 1800000;
}

// Both boxes are compared by area alone, wherever they lie. For a 200 x 20 line of 4000 pixels,
// another record of its field and buffer must exceed 40,000; exactly ten times is not enough. The
// record of the same chain is skipped, and the loop is held to the table size.
bool LineDwarfedByField(const RECT& rect, int fieldNumber, int buffer, int chainIndex) {
    const long long area = areaOf(rect);
    for (int i = 0; i < std::min(g_nAoiCount, kMaxAois); ++i) {
        const AOI_INFO& a = g_aoiTable[i];
        if (a.fieldIndex == fieldNumber && a.plane == buffer && a.chainIndex != chainIndex &&
            areaOf(a.rect) > 10 * area)
            return true;
    }
    return false;
}

void fnQuindle_LocateLines4Medical(CImage& image, ANALYSE_PARAMS* options) {
    QUINDLE_GUARDED_ENTRY_VOID("LocateLines4Medical", [&] { locateLines(image, options); });
}

void fnQuindle_img_OCR_ViaGrad_Medical(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("img_OCR_ViaGrad_Medical", [&] {
        CStopWatch watch;
        watch.Start();
        // The field buffer keeps the bands' chains of the last search.
        BinariseAlongEdgeLevels(img, 3);
        Trace("Total Time %8.3f\n", msSince(watch));
        g_resImg = img;
    });
}
