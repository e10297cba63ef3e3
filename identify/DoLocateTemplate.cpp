// The template location run: a card image prepared (infrared into red, 300 DPI, tilt), its three colour
// planes segmented into text lines, the state's templates graded and one chosen with its offset, the lines
// fitted to the chosen template's fields and the run's results published; and fnQuindle_LocateTemplate,
// which runs it on the state or on a copy and validates the choice.
#include "identify/LocateRun.h"

#include "CContours.h"
#include "CStatesId.h"
#include "DocumentGlobals.h"
#include "QuindleBarcodes.h"
#include "QuindleColour.h"
#include "QuindleContours.h"
#include "QuindleFilters.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "identify/AoiTable.h"
#include "identify/AutoDetectHandOver.h"
#include "identify/IdentifySettings.h"
#include "identify/LastTemplateInfo.h"
#include "identify/LocateRunGlobals.h"
#include "identify/PictureFields.h"
#include "identify/TextFieldImages.h"
#include "imaging/colour/CImgTransHisto.h"
#include "imaging/edges/CGrad.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/FindImageTilt.h"
#include "state/AbbyyPassValue.h"
#include "state/IdentifyGlobals.h"

#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace quindle::identify {

LOCATE_RUN_REPORT g_lastLocateRun;

void rescaleTo300Dpi(CImage& img, int dpiX, int dpiY) {
    const int bits = img.GetBitCount();
    if ((bits != 8 && bits != 24) || img.GetWidth() < 1 || img.GetHeight() < 1 || dpiX <= 0 || dpiY <= 0)
        return;
    const int w = std::max(1, static_cast<int>(std::lround(img.GetWidth() * 300.0 / dpiX)));
    const int h = std::max(1, static_cast<int>(std::lround(img.GetHeight() * 300.0 / dpiY)));
    img.Scale(w, h);
}

void rotateImageBy(CImage& img, float angleDeg) {
    const int bits = img.GetBitCount();
    if ((bits != 8 && bits != 24) || img.GetWidth() < 1 || img.GetHeight() < 1)
        return;
    CImage source(img);
    RotateImage2Image(source, 0.5f * static_cast<float>(img.GetWidth() - 1),
                      0.5f * static_cast<float>(img.GetHeight() - 1), img, angleDeg);
}

// The fitting of the lines to the selected template, in the order the field work relies on.
void fitLinesToTemplate(int segMode) {
    // The two splittings feed each other: a line cut across fields may then span stacked fields.
    constexpr int kMaxSplitPasses = 4;
    CStatesId& m = GlobalIdClass;
    m.MarkFieldsFound();
    for (int pass = 0; pass < kMaxSplitPasses; ++pass) {
        const bool vertical = m.SplitChainsAtFieldBorders();
        const bool horizontal = m.SplitChainsAcrossFields();
        if (!vertical && !horizontal)
            break;
    }
    m.DropNestedDuplicateChains();
    m.TrimChainsToFields();
    m.JoinChainsInSameField();
    m.BuildFieldMatches(segMode);
    m.AddMissingFieldChains();
    m.StretchChainsToFieldEdges();
    m.UpdateChainFieldIndex();
}

} // namespace quindle::identify

using namespace quindle::identify;

namespace {

// State flag bit 8 back to what it was when the templates were read (bit 9), at the end of a run.
void restoreIrFlag(STATES_LIST_ITEM& state) {
    state.Flags = static_cast<UINT16>((state.Flags & ~kStateIrIntoRed) |
                                      ((state.Flags & kStateIrIntoRedAsRead) ? kStateIrIntoRed : 0));
}

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 1.0 / kRadToDeg;
constexpr float kSlopeThreshold = 0.0087f;
constexpr float kSpanishSlopeThreshold = 0.0218f;
constexpr int kMobileDevice = 5;

bool sameNoCase(const WCHAR* a, const wchar_t* b) {
    if (!a)
        return false;
    for (; *a && *b; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
    return *a == *b;
}

bool same(const WCHAR* a, const wchar_t* b) {
    return a && std::wcscmp(a, b) == 0;
}

// The edge detector's settings of the run: 4000 spots, edge following off with the values 25 and 20, or
// on with 150 for a Spanish card.
void edgeSettings(bool spanish) {
    g_Canny.m_nMaxSpots = 4000;
    g_Canny.m_bTableLines = spanish;
    if (spanish)
        g_Canny.m_nTableLineParam = 150;
    g_Canny.m_nMinLineLength = 25;
    g_Canny.m_nLineAngle = 20;
}

// The infrared image into the red band of the image, when the state asks for it.
bool infraredWanted(const STATES_LIST_ITEM& state, const CImage* ir, bool noInfrared) {
    return (state.Flags & kStateIrIntoRed) && ir && !noInfrared;
}

// Post-fit plane work by the selected template's flag word; the planes are those the segmentation left.
void postFitPlaneWork(CImage& image, int flags) {
    if (flags < 0)
        return;
    if (flags & kTplSmoothAfterFit) {
        for (CImage& plane : g_bandImg)
            plane.Smooth();
        Combine_Images_2RGB(g_bandImg[0], g_bandImg[1], g_bandImg[2], image);
    }
    if (flags & kTplGaussianAfterFit) {
        Split_Image_RGB(image, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
        for (CImage& plane : g_bandImg)
            g_Grad.DoGaussianSmooth(plane);
    }
    if (flags & kTplPinDots) {
        CImage planes[3];
        Split_Image_RGB(image, planes[0], planes[1], planes[2]);
        for (int p = 0; p < 3; ++p)
            mainContours.FindAndAddPinDotsDelimiters(p, planes[p], false);
    }
}

} // namespace

void DoLocateTemplate(CImage& image, STATES_LIST_ITEM* state, int draw, int tilt, int mode, CImage* ir,
                      CImage* /*uv*/) {
    g_lastLocateRun = LOCATE_RUN_REPORT{};
    if (!state)
        return;
    if (g_bWipeImage)
        g_wipeSourceImg = image;
    g_bTemplateProcess = true;
    g_nAbbyyPass = 1;
    // Until this run selects a template, the validation that follows it must not see the last run's.
    GlobalIdClass.m_publishedIndex = -1;
    GlobalIdClass.m_publishedTemplate = nullptr;
    g_fIdFineAngle = 0.0f;

    const AUTO_DETECT_MARKS marks = TakeAutoDetectMarks();
    CImage work(image);
    if (infraredWanted(*state, ir, marks.noInfrared))
        CopyIrImgIntoRedBand(*ir, image, 0);

    g_ImgTransHisto.Reset();
    g_bFranceCard = same(state->Name, L"France");
    g_bFloridaCard = same(state->Name, L"Florida");
    fnQuindle_LocatBarCodes(image, 0, false);
    fnQuindle_InitOcrStatistics();

    const bool spanish = sameNoCase(state->Name, L"SPAINPOLICE");
    float slopeThreshold = kSlopeThreshold;
    if (spanish) {
        Trace("\n\n\nDoSpainPolice\n\n\n");
        if (image.GetBitCount() == 8)
            image.DitherTo24Bit();
        g_nPicFrameMode = 5;
        slopeThreshold = kSpanishSlopeThreshold;
        image.Rotate90ClockWise(3);
    }
    if (sameNoCase(state->Name, L"EuropHealth-IC"))
        g_bEuropeHealthCard = true;
    if (image.GetBitCount() != 24) {
        // Nothing of this card was located: the areas and the last template of the card before must not
        // be read as this card's.
        fnQuindle_Init_AOIs();
        ResetLastTemplateInfo(&g_LastTemplateInfo);
        return;
    }
    g_lastLocateRun.reachedSegmentation = true;

    g_nGliphsScale = 1;
    image.GetDPI(g_nInputDpiX, g_nInputDpiY);
    if (resolutionIsReset(g_nInputDpiX) || resolutionIsReset(g_nInputDpiY)) {
        if (resolutionIsRescaled(g_nInputDpiX, g_nInputDpiY)) {
            rescaleTo300Dpi(image, g_nInputDpiX, g_nInputDpiY);
            rescaleTo300Dpi(work, g_nInputDpiX, g_nInputDpiY);
            if (ir && (state->Flags & kStateIrIntoRed))
                rescaleTo300Dpi(*ir, g_nInputDpiX, g_nInputDpiY);
        }
        image.SetDPI(300, 300);
        work.SetDPI(300, 300);
    }
    ResetLastTemplateInfo(&g_LastTemplateInfo);

    const bool irInRed = (state->Flags & kStateIrIntoRed) && ir;
    const STATE_INFO* first = state->nTemplates > 0 && state->Templates ? &state->Templates[0] : nullptr;
    const UINT32 firstFlags = first ? first->Flags : 0u;
    float angleDeg = 0.0f;
    const bool slopeRotation = (firstFlags & kTplAllowSlopeRotation) || spanish || g_nConnectedDevice != 0;
    // The working copy as it comes, for the slope re-rotation, which turns it once by the whole angle
    // (the measured tilt and the slope of the lines) rather than a copy already turned by the tilt.
    CImage unturned;
    if (slopeRotation)
        unturned = work;
    if (DeviceTiltFlag(tilt) && !spanish) {
        const bool strip = image.GetWidth() > 1400 && image.GetHeight() < 400;
        angleDeg = (firstFlags & kTplTiltBySides) && !strip ? Find_Image_Tilt_BySides(image, 3)
                                                            : Find_Image_Tilt(image, 3);
        Trace("\nImage Tilt = %f\n", angleDeg);
        const float t = static_cast<float>(std::tan(angleDeg * kDegToRad));
        g_lastLocateRun.tiltDeg = angleDeg;
        if (tiltRotates(image.GetWidth(), t)) {
            rotateImageBy(image, angleDeg);
            rotateImageBy(work, angleDeg);
            if (irInRed)
                rotateImageBy(*ir, angleDeg);
            g_lastLocateRun.tiltRotated = true;
        }
        g_fIdFineAngle = t;
    }

    CStatesId& m = GlobalIdClass;
    m.SetTemplateList(state->Templates, state->nTemplates);
    edgeSettings(spanish);

    F_POINT corners[12] = {};
    bool spanishRect = segmentPlanes(image, *state, spanish, true, corners);
    if (slopeRotation) {
        mainContours.m_AvSlope =
            (mainContours.AvSlope[0] + mainContours.AvSlope[1] + mainContours.AvSlope[2]) / 3.0f;
        mainContours.RemoveAbNormalSlopesFromAv();
        if (std::fabs(mainContours.m_AvSlope) > slopeThreshold) {
            const float extra = static_cast<float>(std::atan(mainContours.m_AvSlope) * kRadToDeg);
            angleDeg += extra;
            g_lastLocateRun.slopeRotationDeg = extra;
            // The image and the working copy end turned by the whole angle: the copy as it came is turned
            // by it, the infrared image (turned in place by a tilt already) by what the tilt left.
            work = std::move(unturned);
            rotateImageBy(work, angleDeg);
            image = work;
            if (irInRed) {
                rotateImageBy(*ir, g_lastLocateRun.tiltRotated ? extra : angleDeg);
                CopyIrImgIntoRedBand(*ir, image, 0);
            }
            spanishRect = segmentPlanes(image, *state, spanish, !spanishRect, corners) || spanishRect;
        }
    }
    g_lastLocateRun.spanishRect = spanishRect;
    if (spanish && spanishRect) {
        CStopWatch watch;
        mainContours.bSelectBestSpanishRect(corners);
        Trace("Clean Signature time = %7.1f\n", watch.ElapsedMicro() / 1000.0);
    }

    const int selectionMode = selectionModeOf(state->Flags);
    g_lastLocateRun.selectionMode = selectionMode;
    if (mode == kSegmentationOnly) {
        if (draw)
            Draw_Segmentation_Res(image, -1, 0);
        return;
    }
    const int fittingMode = state->Param4;
    if (g_nConnectedDevice == kMobileDevice && g_docGroup >= 0 && g_docGroup <= 6 && fittingMode == 2 &&
        g_bTemplateInMemory)
        m.RescaleTemplates(std::max(image.GetWidth(), image.GetHeight()));
    RECT detected = marks.rect;
    const int index = marks.useDetectedTemplate ? m.SelectTemplateBySign(marks.id, &detected)
                                                : m.SelectTemplate(fittingMode, selectionMode, &image);
    g_lastLocateRun.selected = index;
    if (index < 0) {
        fnQuindle_Init_AOIs();
        return;
    }
    const int templateParam = m.GetSelectedTemplateParam();
    const int selectedFlags = m.GetSelectedTemplateFlags();
    SetLastTemplateInfo(&g_LastTemplateInfo, state, index);

    fitLinesToTemplate(state->Param3);
    if (spanish) {
        float estimated = 0.0f;
        if (m.EstimateImageAngle(&estimated)) {
            fnQuindle_Init_AOIs();
            m.m_publishedIndex = -1;
            ResetLastTemplateInfo(&g_LastTemplateInfo);
            return;
        }
    }
    postFitPlaneWork(image, selectedFlags);
    AddTextFieldImages(image, work, *state, selectedFlags, templateParam);
    SIGNATURE_CORNERS signature;
    if (spanish && spanishRect)
        for (int k = 0; k < 4; ++k)
            signature.corner[k] = corners[k];
    AddPictureFields(image, work, spanish, signature, draw);
    restoreIrFlag(*state);
}

void fnQuindle_LocateTemplate(CImage& image, STATES_LIST_ITEM* state, int draw, int tilt, int mode,
                              CImage* ir, CImage* uv) {
    if (!state)
        return;
    if (g_bTemplateInMemory) {
        CTemplateMem mem;
        STATES_LIST_ITEM* copy = nullptr;
        mem.CopyStateList(&copy, state, 1);
        // The scaled colour search writes the scale it found into the selected template's fields, which
        // only a copy may take: it runs while the run works on one.
        GlobalIdClass.m_scaledColour = 1;
        DoLocateTemplate(image, copy, draw, tilt, mode, ir, uv);
        GlobalIdClass.m_scaledColour = 0;
        // The matcher's list pointed into the copy: point it back at the caller's templates before the
        // copy goes, so that nothing reads freed records through it.
        GlobalIdClass.SetTemplateList(state->Templates, state->nTemplates);
        if (GlobalIdClass.m_publishedTemplate)
            GlobalIdClass.m_publishedTemplate =
                GlobalIdClass.m_publishedIndex >= 0 && GlobalIdClass.m_publishedIndex < state->nTemplates
                    ? &state->Templates[GlobalIdClass.m_publishedIndex]
                    : nullptr;
        mem.FreeStateList(copy, 1);
        delete[] copy;
    } else {
        DoLocateTemplate(image, state, draw, tilt, mode, ir, uv);
    }
    g_TemplateValid.ValidateTemplate(image, state, GlobalIdClass.m_publishedIndex);
}
