// The line search and line cut shared by the business-card and medical-card locators: each text line is
// cut from its colour band turned by the average angle, binarised against a threshold map drawn along
// its own edge contours, cleaned, and pasted at its place in the band's composed image.
#include "documents/DocumentLines.h"

#include "CContours.h"
#include "CMat.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleDocuments.h"
#include "QuindleFilters.h"
#include "QuindleImaging.h"
#include "documents/AoiAdders.h"
#include "identify/IdentifySettings.h"
#include "imaging/colour/BackgroundThresholds.h"
#include "imaging/edges/Canny.h"

#include "CRect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

const wchar_t kDocumentLineCharSet[] =
    L"!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]\\^_abcdefghijklmnopqrstuvwxyz{}";
const wchar_t kReceiptLineCharSet[] =
    L"!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]\\^_abcdefghijklmnopqrstuvwxyz{}|";

namespace {

constexpr float kDegPerRad = 57.29578f;
// Field buffer of the contour store: the field-level contours go there, bands 0 to 2 keep theirs.
constexpr int kFieldBuffer = 3;
constexpr int kMaxHills = 8;
constexpr BYTE kPaper = 250;
// A field larger than this on either side is not a text line of a card or page.
constexpr int kMaxFieldSide = 16384;
// Each slope round cancels at least one chain; the bound only guards against a store that never ends.
constexpr int kMaxSlopeRounds = 4096;

struct CannyTable {
    std::vector<uint32_t> entries = std::vector<uint32_t>(4096, 0u);
    uint32_t* data() { return entries.data(); }
};

// The lightness hill of one colour record (class, red, green, blue).
HIST_HILL colourHill(const UINT8* colour) {
    const int lo = std::min({colour[1], colour[2], colour[3]});
    const int hi = std::max({colour[1], colour[2], colour[3]});
    HIST_HILL h{};
    h.position = (lo + hi) / 2;
    h.leftWidth = h.position - lo;
    h.rightWidth = hi - h.position;
    h.height = 1;
    h.mass = 50;
    return h;
}

// With fewer than two hills the chain's colours stand in: the darker record first when none was found,
// the lighter one always next.
int synthesiseHills(const CHAIN_INFO& chain, HIST_HILL* hills, int n) {
    const HIST_HILL a = colourHill(chain.ColorA), b = colourHill(chain.ColorB);
    const HIST_HILL& darker = a.position <= b.position ? a : b;
    const HIST_HILL& lighter = a.position <= b.position ? b : a;
    if (n <= 0) {
        hills[0] = darker;
        n = 1;
    }
    hills[n] = lighter;
    return n + 1;
}

RECT wholeRect(const CImage& img) {
    return RECT{0, 0, img.GetWidth() - 1, img.GetHeight() - 1};
}

} // namespace

DocumentRunOptions ReadRunOptions(const ANALYSE_PARAMS* params) {
    DocumentRunOptions o;
    if (!params)
        return o;
    o.drawResults = params->flags[0];
    o.diagnostics = params->flags[1];
    o.rotateOutput = params->flags[2];
    o.autoOrientation = params->flags[3];
    o.noBandImages = params->flags[4];
    o.optionWord = params->value1;
    return o;
}

void SetEdgeFollower(bool on, int lineParam, int minLength, int angle) {
    g_Canny.m_bTableLines = on;
    g_Canny.m_nTableLineParam = lineParam;
    g_Canny.m_nMinLineLength = minLength;
    g_Canny.m_nLineAngle = angle;
}

void SetSpotLimit(int spots) {
    g_Canny.m_nMaxSpots = spots;
    mainContours.ReInitializMem(4000, 1024);
}

void BandEdges(CImage& band, int buffer) {
    CannyTable table;
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    g_Canny.Edges2Contours(band, gradient, edges, buffer, table.data(), 5, 0, 1, 95, false, true, 4);
}

float AverageChainSlope(int bands) {
    mainContours.DeleteNonStandartSlops_Chains(-1000.0f, 10.0f);
    float s = 0.0f;
    for (int round = 0; round < kMaxSlopeRounds; ++round) {
        float sum = 0.0f, weights = 0.0f;
        for (int b = 0; b < bands; ++b) {
            mainContours.ReCalcChainsInfo_New(b, 6, 0.0f);
            sum += mainContours.AvSlope[b] * mainContours.SlopeWeight[b];
            weights += mainContours.SlopeWeight[b];
        }
        if (!(weights > 0.0f))
            return 0.0f;
        s = sum / weights;
        if (!mainContours.DeleteNonStandartSlops_Chains(s, 10.0f))
            break;
    }
    return s;
}

void StartComposition(LineCutRun& run, int width, int height) {
    for (int b = 0; b < 3; ++b) {
        run.composed[b].Reallocate(run.z * width, run.z * height, 8);
        run.composed[b].Set(kPaper);
        if (run.diagnostics) {
            run.mapComposed[b].Reallocate(run.z * width, run.z * height, 8);
            run.mapComposed[b].Set(kPaper);
        }
    }
    run.angleDeg = std::atan(run.slope) * kDegPerRad;
}

int BusinessLineKind(float h, int m) {
    return (h >= 50.0f || m >= 75) && m >= 15 ? 3 : 0;
}

bool CutChainLine(LineCutRun& run, int b, int c, int imgWidth, int imgHeight, LineCut& cut) {
    CHAIN_INFO& chain = mainContours.pChains[b][c];
    const bool medical = run.medical;
    const bool ship = run.ship && !medical;
    const bool receipt = (run.receipt || ship) && !medical;
    // Both the medical and the receipt forms cut at the image's own scale with a fixed field scale 2.
    const bool ownScale = medical || receipt;

    // Visibility of the line in this band.
    int weight = medical ? 10 : 20;
    const bool sameColour = chain.ColorA[0] == chain.ColorB[0];
    if (!sameColour && !fnQuindle_IsItVisibleBand(b, chain.ColorA, chain.ColorB, chain.ColorScore, weight))
        return false;
    if (medical)
        mainContours.AddNonCloseSpots2Chain(b, &chain, imgWidth, imgHeight, run.slope, 8.0f);

    // Geometry: the line's band straightened by the average slope.
    const float s = run.slope;
    const float x0 = static_cast<float>(chain.Left - 5), x1 = static_cast<float>(chain.Right + 5);
    const float xm = static_cast<float>((chain.Left - 5 + chain.Right + 5) / 2);
    const float t = chain.TopSlope, u = chain.TopIntercept, v = chain.BotSlope, w = chain.BotIntercept;
    const float top = u + std::min((t - s) * x0, (t - s) * x1) + xm * s;
    const float bottom = w + std::max((v - s) * x0, (v - s) * x1) + xm * s;
    int W = static_cast<int>(x1 - x0 + 20.0f + 0.5f);
    int H = static_cast<int>(bottom - top + 10.0f + 0.5f);
    if (!(W > 0 && H > 0 && W <= kMaxFieldSide && H <= kMaxFieldSide))
        return false;
    const float ym = ((t * xm + u) + (v * xm + w)) * 0.5f;
    const int n = std::max<int>(chain.nChars, 1);
    const float d = chain.BotYAtCenter - chain.TopYAtCenter;
    cut.height = static_cast<float>(chain.avBotY - chain.avTopY);
    cut.spread = static_cast<int>(((x1 - x0) - static_cast<float>(n - 1) * d) / static_cast<float>(n));

    // Cut.
    const int z = ownScale ? 1 : run.z;
    CImage field(W, H, 8);
    RotateImage2Image(*run.bands[b], xm, ym, field, run.angleDeg);
    if (z == 2) {
        field.SimpleZoom_x2();
        W *= 2;
        H *= 2;
    } else if (!ownScale) {
        weight /= 2;
    }

    // Contrast and the field's own contours.
    int stretch = 95;
    if (bottom - top > (ownScale ? 70.0f : 35.0f)) {
        fnQuindle_StratchandSmooth(field, 0.1f, 63, true);
        if (!receipt)
            stretch = 0;
    }
    // The receipt form reads grey levels only inside this window, away from the field's margins where
    // neighbouring lines and rules show.
    const RECT inner{10, 5, W - 10, H - 5};
    if (receipt && (inner.right <= inner.left || inner.bottom <= inner.top))
        return false;
    {
        CannyTable table;
        CImage gradient(1, 1, 8), edges(1, 1, 8);
        g_Canny.Edges2Contours(field, gradient, edges, kFieldBuffer, table.data(), 5, ship ? 32 : 0,
                               ownScale ? 2 : z, stretch, false, true, 4);
    }
    if (receipt)
        mainContours.Calc_Spots_Gvalues(kFieldBuffer, field, inner.left, inner.top, inner.right,
                                        inner.bottom);
    else
        mainContours.Calc_Spots_Gvalues(kFieldBuffer, field, -1, -1, -1, -1);

    // The shipping form binarises thin, broken print (field contours mostly open) by local minima.
    bool byMinima = false;
    if (ship) {
        float closed = 0.0f, open = 0.0f;
        mainContours.GetClsNonClsLength(kFieldBuffer, closed, open);
        byMinima = !(closed * 0.5f > open);
    }
    cut.byMinima = byMinima;
    CImage map;
    if (byMinima) {
        fnQuindle_LocateMinimasZones(field, cut.out, 25, 25);
        if (cut.out.GetWidth() != W || cut.out.GetHeight() != H || cut.out.GetBitCount() != 8)
            return false;
        // Its ink classes (below 128) become 0 and every other class paper.
        for (int y = 0; y < H; ++y) {
            BYTE* row = cut.out.GetPtrXY(0, y);
            for (int x = 0; x < W; ++x)
                row[x] = row[x] < 128 ? 0 : kPaper;
        }
    } else {
        // Grey levels.
        HIST_HILL hills[kMaxHills + 1] = {};
        CMat mat;
        // The hill finders read no histogram without a rectangle: the whole field is given as one.
        const CRect window =
            receipt ? CRect(inner.left, inner.top, inner.right, inner.bottom) : CRect(0, 0, W, H);
        int nHills = mat.FindImageHistHillsByDerivative(field, &window, hills, kMaxHills, ownScale ? 8 : 5);
        if (nHills < 2) {
            if (ownScale)
                return false;
            nHills = synthesiseHills(chain, hills, std::max(nHills, 0));
        }

        // Threshold map along the field's contours; the shipping form weighs a strong line more.
        if (ship && chain.GradAv > 100.0f)
            weight += std::min(20, static_cast<int>(chain.ColorScore / 5.0f * 10.0f * chain.GradAv / 100.0f));
        map.Reallocate(W, H, 8);
        map.Set(0);
        const int confidencePreset = receipt ? 10 : 20;
        int confidence = confidencePreset;
        int threshold = mat.ThresholdFromHills(hills, nHills, 0, receipt ? 80 : 171, &confidence);
        const int radius = (H & ~1) < 40 ? 20 : H / 2;
        if (receipt)
            mainContours.Draw_All_Contours_OnTimg_4Recipts(kFieldBuffer, field, map, weight, threshold,
                                                           radius, 10.0f, &inner);
        else
            mainContours.Draw_All_Contours_OnTimg(kFieldBuffer, field, map, weight, threshold, radius, 30.0f,
                                                  false);
        const bool inverted = mainContours.IsIt_Invers_Field(kFieldBuffer) != 0;
        if (inverted) {
            confidence = confidencePreset;
            threshold = mat.ThresholdFromHills(hills, nHills, 1, receipt ? 128 : 171, &confidence);
            field.UnaryOperation(7, wholeRect(field), 0.0f);
            map.Set(0);
            const int redrawWeight = sameColour ? 0 : weight;
            if (receipt)
                mainContours.Draw_All_Contours_OnTimg_4Recipts(kFieldBuffer, field, map, redrawWeight,
                                                               threshold, radius, 10.0f, nullptr);
            else
                mainContours.Draw_All_Contours_OnTimg(kFieldBuffer, field, map, redrawWeight, threshold,
                                                      radius, 30.0f, false);
        }

        // Binarise and clean.
        map.Smooth();
        if (inverted)
            fnQuindle_ClearImgEnvalope(map, 0);
        const int offset = ownScale ? (inverted ? 10 : 0) : weight + (inverted ? 10 : 0);
        Threshold_By_RefImage(field, map, cut.out, false, offset);
        if (cut.out.GetWidth() != W || cut.out.GetHeight() != H || cut.out.GetBitCount() != 8)
            return false;
    }
    if (medical) {
        const int h = static_cast<int>(cut.height);
        ImageClrDirth(cut.out, 20, 0);
        fnQuindle_Remove_Top_Dirth_New(cut.out, 3, h / 2);
        fnQuindle_Remove_Bot_Dirth_New(cut.out, 3, H - h / 2);
        ImageClrDirth(cut.out, 20, 0);
    } else if (ship) {
        ImageClrDirth(cut.out, 10, 0);
    } else if (!receipt) {
        ImageClrDirth(cut.out, 35, 0);
        fnQuindle_Remove_Top_Dirth(cut.out, 2);
        fnQuindle_Remove_Bot_Dirth(cut.out, 2);
        ImageClrDirth(cut.out, 35, 0);
        if (z == 2)
            cut.out.Crop(RECT{16, 8, W - 16, H - 8}, kPaper);
    }
    cut.out.SetXPelsPerMeter(kFieldPelsPerMeter);
    cut.out.SetYPelsPerMeter(kFieldPelsPerMeter);

    cut.name.Format(L"%sBuf%02d_Chain%04d.bmp", g_resultsFolder.GetString(), b, c);
    if (run.diagnostics)
        cut.out.ExportFile(cut.name);

    // Place: the line's centre turned with the image about its centre.
    const int Wo = cut.out.GetWidth(), Ho = cut.out.GetHeight();
    const float A = run.angleDeg / kDegPerRad;
    const float sinA = std::sin(A), cosA = std::cos(A);
    const float cx = static_cast<float>(imgWidth / 2), cy = static_cast<float>(imgHeight / 2);
    const float zf = static_cast<float>(z);
    const int X = static_cast<int>(
        std::lround(zf * ((ym - cy) * sinA + (xm - cx) * cosA + cx - static_cast<float>(Wo) / (2.0f * zf))));
    const int Y = static_cast<int>(
        std::lround(zf * ((ym - cy) * cosA - (xm - cx) * sinA + cy - static_cast<float>(Ho) / (2.0f * zf))));
    fnQuindle_CopyImg2Img(run.composed[b], X, Y, cut.out, 0, 0, Wo, Ho);
    if (run.diagnostics && !medical && !byMinima)
        fnQuindle_CopyImg2Img(run.mapComposed[b], X, Y, map, 0, 0, std::min(Wo, map.GetWidth()),
                              std::min(Ho, map.GetHeight()));
    cut.placed = RECT{X, Y, X + Wo, Y + Ho};
    return true;
}

void CutBandLines(LineCutRun& run, int bands, int imgWidth, int imgHeight,
                  const std::function<void(int, int, int, LineCut&)>& record) {
    for (int b = 0; b < bands; ++b)
        for (int c = mainContours.firstChain[b]; c < mainContours.nChains[b]; ++c) {
            if (mainContours.pChains[b][c].Stat != kChainValid)
                continue;
            LineCut cut;
            if (!CutChainLine(run, b, c, imgWidth, imgHeight, cut))
                continue;
            const int fieldNumber = mainContours.pChains[b][c].ColorClass;
            if (!mainContours.IsItDelimiterChain(b, c) && fieldNumber >= 0)
                record(b, c, fieldNumber, cut);
        }
}

void AddBandRecord(LineCutRun& run, int b, const CImage& source, bool noBandImages, CImage* colourImage) {
    CImage& img = run.composed[b];
    img.SetXPelsPerMeter(source.GetXPelsPerMeter() * run.z);
    img.SetYPelsPerMeter(source.GetYPelsPerMeter() * run.z);
    CString name;
    name.Format(L"%sall_col%d.bmp", g_resultsFolder.GetString(), b);
    mainContours.DrawDelimitersOnGlyphImg(b, img);
    const RECT r{0, 0, img.GetWidth(), img.GetHeight()};
    fnQuindle_Add_Business_AOI(r, r, kAoiBand, name.GetString(), kDocumentLineCharSet, b, b, -1, img, L"",
                               colourImage);
    if (!noBandImages)
        img.ExportFile(name);
    if (run.diagnostics) {
        CString mapName;
        mapName.Format(L"%scnt_col%d.bmp", g_resultsFolder.GetString(), b);
        run.mapComposed[b].ExportFile(mapName);
    }
}
