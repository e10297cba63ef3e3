// Bank checks: the preparation (frame crop, landscape turn, half-size search image, tilt, optional
// upside-down decision, chain location with a gradient spot filter, check-field pairing) and its two
// cuts: every small text line at full resolution as a line field, or every matched check field in
// colour, binarised per band and merged into one mask, in reading order.
#include "documents/BankChecks.h"

#include "CContours.h"
#include "CMat.h"
#include "CStatesId.h"
#include "QuindleBanks.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleDocuments.h"
#include "QuindleFilters.h"
#include "QuindleFrame.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "QuindleOcrReaders.h"
#include "documents/AoiAdders.h"
#include "documents/BusinessCardLines.h"
#include "documents/DocumentLines.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "imaging/colour/BackgroundThresholds.h"
#include "imaging/colour/BandMasks.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/FindImageTilt.h"
#include "imaging/edges/KeptImages.h"
#include "ocr/ReceiptLayout.h"
#include "state/IdentifyGlobals.h"

#include "CImage.h"
#include "CRect.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

float g_fCheckAngle = 0.0f;
float g_fCheckAngleSin = 0.0f;
float g_fCheckAngleCos = 1.0f;

const wchar_t kCheckSegmentCharSet[] =
    L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#-+=.,:;'\"/*()<>$";

namespace {

constexpr float kDegPerRad = 57.29578f;
constexpr int kCheckSpots = 3000;
constexpr int kCheckChains = 1024;
constexpr int kFieldBuffer = 3;
constexpr int kMaxHills = 8;
constexpr BYTE kPaper = 250;
constexpr int kMaxFieldSide = 16384;
// The fields of a check's magnetic-ink line (routing number, account, check number, amount) stand one or
// more blank character positions apart, and a blank E-13B position is 1.4 character heights wide (the
// pitch 0.125 in against the height 0.117 in, with the white of the narrow symbols beside it): the
// joining of chains of one line at the caller's gap factor (1.5 heights as a rule) leaves such a line
// in pieces, and a host gets each field as a line record of its own (59 of the 109 real tuning lines
// ending in a digit or a tall symbol, printed on a check). After those rounds, chains of one line are
// joined again across gaps of up to kMicrFieldGapFactor heights (two blank positions), and with a
// vertical overlap of kMicrFieldOverlap of their heights (the amount field is printed on the check
// later, by another encoder, often a few rows off the rest of the line): 6 of the 109 stay in pieces,
// most with wider gaps (an amount field far to the right among them) or symbols whose parts come out
// as lines of their own. The other tests of the joining (heights, edge strength, lines
// crossed) are unchanged, so lines of other heights or rows stay apart.
constexpr float kMicrFieldGapFactor = 3.0f;
constexpr float kMicrFieldOverlap = 0.6f;
// Each slope round cancels at least one chain; the bound only guards against a store that never ends.
constexpr int kMaxSlopeRounds = 4096;
constexpr int kUprightOrUpsideDown[4] = {1, 0, 1, 0};

struct CannyTable {
    std::vector<uint32_t> entries = std::vector<uint32_t>(4096, 0u);
    uint32_t* data() { return entries.data(); }
};

void edges(CImage& img, int buffer, int size) {
    CannyTable table;
    CImage gradient(1, 1, 8), edgeMap(1, 1, 8);
    g_Canny.Edges2Contours(img, gradient, edgeMap, buffer, table.data(), 5, size, 1, 95, false, true, 4);
}

void checkStore(int spotLimit) {
    g_Canny.m_nMaxSpots = spotLimit;
    mainContours.ReInitializMem(kCheckSpots, kCheckChains);
}

// Chain search of the half-size image's three bands; thresholds receives each band's gradient threshold.
void locateChains(CImage& work, float f1, int thresholds[3]) {
    Split_Image_RGB(work, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
    checkStore(kCheckSpots);
    const int w = work.GetWidth(), h = work.GetHeight();
    for (int b = 0; b < 3; ++b) {
        mainContours.nVLines[b] = 0;
        // The delimiter candidates are found with the chains of this search; candidates left in the
        // store before it (by other searches, on this image or an earlier one) would let the joining
        // link chains across a gap where the check has no delimiter.
        mainContours.delimiters[b].RemoveAll();
        edges(g_bandImg[b], b, 16);
        mainContours.PrepareForLocateChars(b, w, h, false);
        int peak = 0;
        thresholds[b] = 0;
        mainContours.CancelLowGradsSpots(b, peak, thresholds[b]);
        mainContours.Locate_Characters_Chains_Optimized(b, 1, 0, f1, 0.0f, 0.2f);
        mainContours.Cancel_Internal_Chains_Enhanced(b, false);
    }
}

float checkSlope() {
    float slope = -1000.0f;
    if (!mainContours.DeleteNonStandartSlops_Chains(-1000.0f, 3.0f))
        return slope;
    for (int round = 0; round < kMaxSlopeRounds; ++round) {
        for (int b = 0; b < 3; ++b)
            mainContours.ReCalcChainsInfo(b, true);
        slope = (mainContours.AvSlope[0] + mainContours.AvSlope[1] + mainContours.AvSlope[2]) / 3.0f;
        if (!mainContours.DeleteNonStandartSlops_Chains(slope, 3.0f))
            break;
    }
    return slope;
}

RECT wholeRect(const CImage& img) {
    return RECT{0, 0, img.GetWidth() - 1, img.GetHeight() - 1};
}

void setFieldResolution(CImage& img) {
    img.SetXPelsPerMeter(kCheckPelsPerMeter);
    img.SetYPelsPerMeter(kCheckPelsPerMeter);
}

// A field's threshold map along its own contours (weight 20, factor 171, no gradient floor) and its
// binary image: 250 paper, 0 ink. inverted receives whether the field is light print on dark; keptMap,
// when given, the smoothed threshold map the field was cut with.
bool binariseField(CImage& field, int radius, CImage& out, bool& inverted, CImage* keptMap = nullptr) {
    const int W = field.GetWidth(), H = field.GetHeight();
    HIST_HILL hills[kMaxHills + 1] = {};
    CMat mat;
    const CRect whole(0, 0, W, H);
    const int nHills = mat.FindImageHistHillsSmooth(field, &whole, hills, kMaxHills);
    if (nHills < 1)
        return false;
    CImage map(W, H, 8);
    map.Set(0);
    int confidence = 20;
    int threshold = mat.ThresholdFromHills(hills, nHills, 0, 171, &confidence);
    mainContours.Draw_All_Contours_OnTimg(kFieldBuffer, field, map, 20, threshold, radius, 0.0f, false);
    inverted = mainContours.IsIt_Invers_Field(kFieldBuffer) != 0;
    if (inverted) {
        confidence = 20;
        threshold = mat.ThresholdFromHills(hills, nHills, 1, 171, &confidence);
        field.UnaryOperation(7, wholeRect(field), 0.0f);
        map.Set(0);
        mainContours.Draw_All_Contours_OnTimg(kFieldBuffer, field, map, 20, threshold, radius, 0.0f, false);
    }
    map.Smooth();
    if (inverted)
        fnQuindle_ClearImgEnvalope(map, 0);
    Threshold_By_RefImage(field, map, out, false, inverted ? 10 : 0);
    if (keptMap)
        *keptMap = map;
    return out.GetWidth() == W && out.GetHeight() == H && out.GetBitCount() == 8;
}

// The line geometry of the business-card cut on the half-size image: field centre, size measures and
// the field size at full resolution.
struct CheckLineGeometry {
    float x0 = 0, x1 = 0, xm = 0, ym = 0, top = 0, bottom = 0;
    float h = 0;
    int m = 0;
};

CheckLineGeometry lineGeometry(const CHAIN_INFO& chain, float s) {
    CheckLineGeometry g;
    g.x0 = static_cast<float>(chain.Left - 5);
    g.x1 = static_cast<float>(chain.Right + 5);
    g.xm = static_cast<float>((chain.Left - 5 + chain.Right + 5) / 2);
    const float t = chain.TopSlope, u = chain.TopIntercept, v = chain.BotSlope, w = chain.BotIntercept;
    g.top = u + std::min((t - s) * g.x0, (t - s) * g.x1) + g.xm * s;
    g.bottom = w + std::max((v - s) * g.x0, (v - s) * g.x1) + g.xm * s;
    g.ym = ((t * g.xm + u) + (v * g.xm + w)) * 0.5f;
    const int n = std::max<int>(chain.nChars, 1);
    const float d = chain.BotYAtCenter - chain.TopYAtCenter;
    g.h = static_cast<float>(chain.avBotY - chain.avTopY);
    g.m = static_cast<int>(((g.x1 - g.x0) - static_cast<float>(n - 1) * d) / static_cast<float>(n));
    return g;
}

double msSince(const CStopWatch& watch) {
    return watch.ElapsedMicro() / 1000.0;
}

void keepCardResolution(CImage& img) {
    if (!KeepsCardResolution(img.GetXPelsPerMeter()))
        img.SetDPI(300, 300);
}

void drawChains(CImage& img) {
    for (int b = 0; b < 3; ++b)
        mainContours.Draw_Characters_Chain_Enhanced(b, img, 0xFF0000u >> (8 * b), 0xC0C000, 0);
    g_resImg = img;
}

} // namespace

void RecordCheckLines(CImage& img, CImage& full, const ANALYSE_PARAMS* params) {
    const DocumentRunOptions options = ReadRunOptions(params);
    fnQuindle_Init_AOIs();
    fnQuindle_SetGliphsScale(2);
    Split_Image_RGB(full, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
    const int fw = full.GetWidth(), fh = full.GetHeight();
    CImage composed[3], mapComposed[3];
    for (int b = 0; b < 3; ++b) {
        composed[b].Reallocate(fw, fh, 8);
        composed[b].Set(kPaper);
        if (options.diagnostics) {
            mapComposed[b].Reallocate(fw, fh, 8);
            mapComposed[b].Set(kPaper);
        }
    }
    checkStore(250);
    const float cx = static_cast<float>(img.GetWidth() / 2), cy = static_cast<float>(img.GetHeight() / 2);
    const float s = std::tan(g_fCheckAngle / kDegPerRad);
    const float sinA = g_fCheckAngleSin, cosA = g_fCheckAngleCos;

    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < mainContours.nChains[b]; ++c) {
            CHAIN_INFO& chain = mainContours.pChains[b][c];
            if (chain.Stat != kChainValid)
                continue;
            const CheckLineGeometry g = lineGeometry(chain, s);
            if (!CheckLineIsCut(g.h, g.m))
                continue;
            const int W = 2 * static_cast<int>(g.x1 - g.x0 + 20.0f);
            const int H = 2 * static_cast<int>(g.bottom - g.top + 10.0f);
            if (!(W > 32 && H > 16 && W <= kMaxFieldSide && H <= kMaxFieldSide))
                continue;
            CImage field(W, H, 8);
            RotateImage2Image(g_bandImg[b], 2.0f * g.xm, 2.0f * g.ym, field, g_fCheckAngle);
            edges(field, kFieldBuffer, 0);
            mainContours.Calc_Spots_Gvalues(kFieldBuffer, field, -1, -1, -1, -1);
            const int radius = (H & ~1) < 40 ? 20 : H / 2;
            CImage out, map;
            bool inverted = false;
            if (!binariseField(field, radius, out, inverted, options.diagnostics ? &map : nullptr))
                continue;
            if (inverted)
                chain.ChainFlags |= CF_INVERS;
            else
                chain.ChainFlags &= static_cast<UINT16>(~CF_INVERS);
            fnQuindle_Remove_Top_Dirth(out, 0);
            fnQuindle_Remove_Bot_Dirth(out, 0);
            out.Crop(RECT{16, 8, W - 16, H - 8}, kPaper);
            setFieldResolution(out);
            CString name;
            name.Format(L"%sBuf%02d_Chain%04d.bmp", g_resultsFolder.GetString(), b, c);
            if (options.diagnostics && !options.noBandImages)
                out.ExportFile(name);

            const int Wo = out.GetWidth(), Ho = out.GetHeight();
            const int X = static_cast<int>(std::lround(
                2.0f * ((g.ym - cy) * sinA + (g.xm - cx) * cosA + cx - static_cast<float>(Wo) / 4.0f)));
            const int Y = static_cast<int>(std::lround(
                2.0f * ((g.ym - cy) * cosA - (g.xm - cx) * sinA + cy - static_cast<float>(Ho) / 4.0f)));
            fnQuindle_CopyImg2Img(composed[b], X, Y, out, 0, 0, Wo, Ho);
            // The map goes where its binary image went, cut to the same part of the field.
            if (options.diagnostics && map.GetWidth() == W && map.GetHeight() == H)
                fnQuindle_CopyImg2Img(mapComposed[b], X, Y, map, 16, 8, 16 + Wo, 8 + Ho);
            const RECT placed{X, Y, X + Wo, Y + Ho};
            const RECT area{X / 2, Y / 2, (X + Wo) / 2, (Y + Ho) / 2};
            fnQuindle_Add_ChecksOnce_AOI(area, placed, kAoiLine, name.GetString(), kDocumentLineCharSet,
                                         chain.ColorClass, b, c, inverted ? 1 : 0, out);
        }
    if (g_nAoiCount > kMaxCheckLineAois)
        g_nAoiCount = kMaxCheckLineAois;
    for (int b = 0; b < 3; ++b) {
        composed[b].SetXPelsPerMeter(2 * img.GetXPelsPerMeter());
        composed[b].SetYPelsPerMeter(2 * img.GetYPelsPerMeter());
        CString name;
        name.Format(L"%sall_col%d.bmp", g_resultsFolder.GetString(), b);
        const RECT r{0, 0, composed[b].GetWidth(), composed[b].GetHeight()};
        fnQuindle_Add_ChecksOnce_AOI(r, r, kAoiBand, name.GetString(), kDocumentLineCharSet, b, b, -1, 0,
                                     composed[b]);
        composed[b].ExportFile(name);
        if (options.diagnostics) {
            CString mapName;
            mapName.Format(L"%scnt_col%d.bmp", g_resultsFolder.GetString(), b);
            mapComposed[b].ExportFile(mapName);
        }
    }
}

namespace {

// The line variant after the preparation.
int analyseLines(CImage& img, CImage& full, ANALYSE_PARAMS* params) {
    CStopWatch watch;
    watch.Start();
    keepCardResolution(img);
    g_bTemplateProcess = false;
    g_bReceiptLayout = false;
    const int prepared = PrepareCheck(img, full, params);
    if (prepared != 0)
        return prepared;
    RecordCheckLines(img, full, params);
    if (ReadRunOptions(params).drawResults)
        drawChains(img);
    Trace("Checks Analysis Time = %8.1f\n", msSince(watch));
    return 0;
}

// The segment variant after the preparation.
int analyseSegments(CImage& img, ANALYSE_PARAMS* params) {
    CStopWatch watch;
    watch.Start();
    keepCardResolution(img);
    CImage full;
    const int prepared = PrepareCheck(img, full, params);
    if (prepared != 0)
        return prepared;
    const DocumentRunOptions options = ReadRunOptions(params);

    fnQuindle_Init_AOIs();
    fnQuindle_SetGliphsScale(1);
    checkStore(250);
    for (int i = 0;; ++i) {
        int mainPlane = -1, altPlane = -1;
        CHAIN_INFO *mainChain = nullptr, *altChain = nullptr;
        RECT rect{};
        CString imageName;
        const int index = GlobalIdClass.GetCheckFieldRect(i, &mainPlane, &mainChain, &altPlane, &altChain,
                                                          &rect, imageName);
        if (index < 0)
            break;
        if (!mainChain || mainPlane < 0 || mainPlane > 2)
            continue;
        const CheckLineGeometry g = lineGeometry(*mainChain, std::tan(g_fCheckAngle / kDegPerRad));
        if (!CheckLineIsCut(g.h, g.m))
            continue;
        bool used[3] = {};
        used[mainPlane] = true;
        if (altPlane >= 0 && altPlane <= 2)
            used[altPlane] = true;
        const int W = 2 * static_cast<int>(rect.right - rect.left) + 40;
        const int H = 2 * static_cast<int>(rect.bottom - rect.top) + 20;
        if (!(W > 0 && H > 0 && W <= kMaxFieldSide && H <= kMaxFieldSide))
            continue;
        const float xm = static_cast<float>((mainChain->Left + mainChain->Right) / 2);
        const float centreY = (mainChain->TopSlope * xm + mainChain->TopIntercept) +
                              (mainChain->BotSlope * xm + mainChain->BotIntercept);
        CImage colour(W, H, 24);
        RotateImage2Image(full, static_cast<float>(rect.left + rect.right), centreY, colour, g_fCheckAngle);
        CImage bandField[3], out[3];
        Split_Image_RGB(colour, bandField[0], bandField[1], bandField[2]);
        bool inverted = false;
        for (int b = 0; b < 3; ++b) {
            out[b].Reallocate(W, H, 8);
            out[b].Set(255);
            setFieldResolution(out[b]);
            if (!used[b])
                continue;
            edges(bandField[b], kFieldBuffer, 32);
            mainContours.Calc_Spots_Gvalues(kFieldBuffer, bandField[b], -1, -1, -1, -1);
            CImage binary;
            bool bandInverted = false;
            if (!binariseField(bandField[b], std::max(H / 2, 10), binary, bandInverted))
                continue;
            inverted = inverted || bandInverted;
            out[b] = binary;
            setFieldResolution(out[b]);
            fnQuindle_Remove_Top_Dirth(out[b], 5);
            fnQuindle_Remove_Bot_Dirth(out[b], 12);
            ImageClrDirth(out[b], 9, 0);
        }
        CImage mask;
        Merge_BandMasks_Aligned(out[0], out[1], out[2], mask, used);
        mask.SetXPelsPerMeter(img.GetXPelsPerMeter());
        mask.SetYPelsPerMeter(img.GetYPelsPerMeter());
        CString name;
        name.Format(L"%s%s.bmp", g_resultsFolder.GetString(), imageName.GetString());
        if (!options.noBandImages)
            mask.ExportFile(name);
        fnQuindle_Add_AOI_4SegChecks(rect, kAoiLine, 0, name.GetString(), imageName.GetString(),
                                     kCheckSegmentCharSet, index, inverted ? 1 : 0, 0, 0.0f, mask);
    }
    fnQuindle_Sort_AOIs_4Checks();
    if (options.drawResults)
        drawChains(img);
    Trace("Checks Analysis Time = %8.1f\n", msSince(watch));
    return 0;
}

} // namespace

bool CheckTiltIsCorrected(float tiltDeg) {
    return std::fabs(tiltDeg) >= 0.5f;
}

bool CheckLineIsCut(float h, int m) {
    return h <= 50.0f && m <= 75;
}

int PrepareCheck(CImage& img, CImage& full, ANALYSE_PARAMS* params) {
    CStopWatch watch;
    watch.Start();
    fnQuindle_FrameDetection(img, false, true, false, -1, -1);
    if (params) {
        params->flags[2] = false;
        params->value2 = -1;
    }
    if (img.GetBitCount() != 24 || img.GetWidth() < 2 || img.GetHeight() < 2)
        return -100;
    fnOCR_Load_MicrOcr_DataBase();
    const DocumentRunOptions options = ReadRunOptions(params);
    const float f1 = params ? params->factor1 : 1.5f;
    const float f2 = params ? params->factor2 : 1.5f;
    int turn = -1;
    if (img.GetWidth() < img.GetHeight()) {
        img.Rotate90ClockWise(1);
        turn = 1;
    }
    full = img;
    ReduceAv2(full, img);

    float avgSlope = 0.0f, topOffset = 0.0f, bottomOffset = 0.0f;
    const float tilt = Find_Image_Tilt_TopBottom(img, 6, avgSlope, topOffset, bottomOffset);
    if (CheckTiltIsCorrected(tilt)) {
        img.Rotate(tilt);
        full.Rotate(tilt);
    }

    int thresholds[3] = {};
    locateChains(img, f1, thresholds);
    if (options.autoOrientation) {
        CString bank;
        int language = 0;
        fnQuindle_Get_RotBank_FullName(bank, language);
        CompareIDs.LoadRotationBank(bank.GetString(), 0);
        CompareIDs.m_imgWidth = img.GetWidth();
        CompareIDs.m_imgHeight = img.GetHeight();
        CompareIDs.m_maxPerimeter = img.GetWidth() + img.GetHeight();
        float spread = 0.0f;
        const int t = CompareIDs.FindTextOrientation(3, kUprightOrUpsideDown, 0, &spread);
        if (t >= 1 && t <= 3) {
            img.Rotate90ClockWise(4 - t);
            full.Rotate90ClockWise(4 - t);
            turn = turn == -1 ? t : turn + t;
            locateChains(img, f1, thresholds);
        }
    }
    if (params)
        params->value2 = turn;

    g_orgImg = img;
    mainContours.workImgHeight = img.GetHeight();
    // Up to 4 rounds of joining the chains of one line across gaps of up to factor heights.
    const auto joinSameLine = [](int b, float factor, float minOverlap) {
        for (int round = 0; round < 4 && mainContours.ConnectChains_OfSameLine(b, 1, factor, minOverlap);
             ++round)
            mainContours.Cancel_Internal_Chains_Enhanced(b, false);
    };
    if (!(options.optionWord & kOptionNoSameLineJoin))
        for (int b = 0; b < 3; ++b) {
            mainContours.Cancel_BigOuter_Chains(b);
            mainContours.AddSideNonCloseContours(b, false, 0.0f, 2.0f);
            joinSameLine(b, f2, 0.8f);
            // Then the fields of a magnetic-ink line.
            if (kMicrFieldGapFactor > f2)
                joinSameLine(b, kMicrFieldGapFactor, kMicrFieldOverlap);
        }
    const float slope = checkSlope();
    mainContours.Connect_OcolPartialFields();
    mainContours.Select_Maximal_Fields();
    for (int b = 0; b < 3; ++b) {
        mainContours.Cancel_Internal_Chains_Enhanced(b, false);
        mainContours.Cancel_SmallAndLowContrast_Chains(
            b, 2, 100, 0, static_cast<float>(std::max(thresholds[b], 30)), nullptr);
    }
    mainContours.FixChainSlops_UsingOcol();
    mainContours.Separate_NonLinear_Fields();
    mainContours.TopDownLeftRight_FieldsCount(full);
    // A store whose chains all went leaves no slope: the text is taken as level.
    const float textSlope = slope > -999.0f ? slope : 0.0f;
    for (int b = 0; b < 3; ++b) {
        mainContours.AddSideNonCloseContours(b, true, textSlope, 4.0f);
        mainContours.Cancel_BigOuter_Chains(b);
    }
    GlobalIdClass.FindCheckFields();
    g_fCheckAngle = std::atan(textSlope) * kDegPerRad;
    g_fCheckAngleSin = std::sin(g_fCheckAngle / kDegPerRad);
    g_fCheckAngleCos = std::cos(g_fCheckAngle / kDegPerRad);
    Trace("Average Slope = %5.3f\n", static_cast<double>(g_fCheckAngle));
    return 0;
}

int fnQuindle_ChecksAnalyse(CImage& image, CImage& full, ANALYSE_PARAMS* options) {
    return QUINDLE_GUARDED_ENTRY("ChecksAnalyse", -1, [&] { return analyseLines(image, full, options); });
}

int fnQuindle_ChecksAnalyse_File(wchar_t* path, CImage& full, ANALYSE_PARAMS* options) {
    return QUINDLE_GUARDED_ENTRY("ChecksAnalyse_File", -1, [&] {
        CImage img;
        if (path)
            img.ImportFile(path);
        return analyseLines(img, full, options);
    });
}

int fnQuindle_ChecksAnalyse_BySegments(CImage& image, ANALYSE_PARAMS* options) {
    return QUINDLE_GUARDED_ENTRY("ChecksAnalyse_BySegments", -1,
                                 [&] { return analyseSegments(image, options); });
}
