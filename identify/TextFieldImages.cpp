// The text-field step of the location run: each matched text field of the selected template becomes a
// black-on-white field image (plane paths by colour reference or pre-processing, the low-level path, or
// the ring threshold of mode 0), cleaned by the field's flag words, framed, written and recorded.
#include "identify/TextFieldImages.h"

#include "CContours.h"
#include "CStatesId.h"
#include "DocumentGlobals.h"
#include "identify/AoiTable.h"
#include "identify/EuropStateCodes.h"
#include "identify/FieldFlagWords.h"
#include "identify/FieldPreProcessing.h"
#include "identify/IdentifySettings.h"
#include "identify/LocateRunGlobals.h"
#include "imaging/binarise/CNormalIDhandling.h"
#include "imaging/colour/AreaTools.h"
#include "imaging/colour/BackgroundThresholds.h"
#include "imaging/colour/BandMasks.h"
#include "imaging/colour/ColourExtractors.h"
#include "imaging/colour/RingFilter.h"
#include "state/IdentifyGlobals.h"

#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleFilters.h"
#include "QuindleImaging.h"
#include "QuindleOcr.h"

#include <algorithm>
#include <cmath>

using namespace quindle::field_words;

namespace {

// The OCR engine types that change the step: ABBYY cuts its own tall characters, and the VORN library
// reads middle bars better than their removal leaves them.
constexpr int kEngineAbbyy = 3;
constexpr int kEngineVorn = 7;
// Template flag bits: chains drawn with their levels and open lines, upper marks in pairs only.
constexpr int kTplAllChains = 0x002;
constexpr int kTplPairTags = 0x010;
constexpr int kTplOpenChains = 0x100;
// State flag bit: tag search on all three planes.
constexpr UINT16 kStateAllPlaneTags = 0x0400;
// Asia's state 21 on capture devices other than the scanner marks the colours of its minima zones and
// extracts no black ink.
constexpr int kRegionAsia = 5;
constexpr int kAsiaColourMarkState = 21;
// The border of the final image around the mask, on each side.
constexpr int kBorder = 10;

RECT clipTo(const CImage& img, RECT r) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, img.GetWidth() - 1);
    r.bottom = std::min<LONG>(r.bottom, img.GetHeight() - 1);
    return r;
}

RECT widen(RECT r, int by) {
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

bool isEmpty(const RECT& r) {
    return r.right < r.left || r.bottom < r.top;
}

RECT atOrigin(const RECT& r) {
    return RECT{0, 0, r.right - r.left, r.bottom - r.top};
}

RECT wholeOf(const CImage& img) {
    return RECT{0, 0, img.GetWidth() - 1, img.GetHeight() - 1};
}

bool planeUsed(const FIELD_INFO& f, int p, const STATES_LIST_ITEM& state) {
    return (state.Flags & kStateAllPlaneTags) || f.PlaneEnable[p];
}

// The colour filters of the plane paths on one image over the field.
void colourFilters(CImage& img, const FIELD_INFO& f, RECT r, RECT r0, bool asiaColours) {
    if (f.Flags3 & kF3FilterBlack)
        Filter_Black_Pixels_Aoi(img, r);
    if (f.Flags3 & kF3FilterRed)
        FilterRedInk(img, r);
    if (f.Flags3 & kF3FilterYellow)
        Filter_Yellow_Pixels_Aoi(img, r);
    if (f.Flags3 & kF3FilterBlue)
        Filter_Blue_Pixels_Aoi(img, r);
    if ((f.Flags2 & kF2ExtractBlack) && !asiaColours)
        Extruct_Black_Pixels_Aoi(img, clipTo(img, widen(r0, 2)));
}

} // namespace

bool FieldIsInverted(CImage& img, const FIELD_INFO& f, RECT r) {
    if (f.Flags2 & kF2Inverted)
        return true;
    if (f.Flags2 & kF2AutoInvert) {
        unsigned char planes[3] = {f.PlaneEnable[0], f.PlaneEnable[1], f.PlaneEnable[2]};
        return Need_Invert(img, r, planes);
    }
    return false;
}

namespace {

void writeImage(const CImage& img, const wchar_t* name, const wchar_t* suffix) {
    img.ExportFile(FieldImagePath(name, suffix));
}

// The chain image of modes 1 and 2: each plane's chains drawn into a black image of the card's size,
// smoothed, the three recombined.
void buildChainImage(CImage& image, CImage& chains, int segMode, int templateFlags, int levelBits) {
    CImage drawn[3];
    for (int p = 0; p < 3; ++p) {
        drawn[p].Reallocate(image.GetWidth(), image.GetHeight(), 8);
        drawn[p].Set(0);
        if (templateFlags & kTplAllChains)
            mainContours.Draw_All_ContoursChains_OnTimg(p, g_bandImg[p], drawn[p], 0,
                                                        segMode == 2 ? levelBits : 0,
                                                        (templateFlags & kTplOpenChains) != 0);
        else
            mainContours.Draw_ChainsContours_OnTimg(p, g_bandImg[p], drawn[p]);
        drawn[p].Smooth();
    }
    chains.Reallocate(image.GetWidth(), image.GetHeight(), 24);
    Combine_Images_2RGB(drawn[0], drawn[1], drawn[2], chains);
}

struct FieldRun {
    CImage& image;
    CImage& work;
    const STATES_LIST_ITEM& state;
    int templateFlags;
    int templateParam;
    int segMode;
    CImage enhanced;
    CImage chains;
    CImage colourCut;
    int ringOffset;
    bool asiaColours;
};

// One field through the step: its source rectangle R0, the rectangle r being cut, the bands and levels
// it is thresholded by, and the images each stage hands to the next (the field image k, the mask m and
// the final image fin).
struct FieldCut {
    FieldCut(FIELD_INFO& field, int fieldIndex, int matchedPlane, CHAIN_INFO* matchedLine,
             const CString& fieldName)
        : f(field), index(fieldIndex), plane(matchedPlane), line(matchedLine), name(fieldName) {}
    FIELD_INFO& f;
    int index;
    int plane;
    CHAIN_INFO* line;
    const CString& name;
    RECT r0{};
    RECT r{};
    unsigned int sel = 0;
    bool colourField = false;
    bool bands[3] = {};     // blue, green, red: the enables of planes 2, 1, 0
    BYTE bandBytes[3] = {}; // the same as bytes
    int levels[3] = {};
    bool lowLevel = false;
    bool minima = false;
    bool inverted = false;
    bool mergedWhole = false; // the mask is made of the whole of k
    CImage k, m, fin;
};

// Marks: the mark searches above and below the letters of the field, cleared from the mask.
void clearMarks(FieldRun& run, FieldCut& c) {
    const FIELD_INFO& f = c.f;
    mainContours.Clear_TagsCandidate();
    const bool above = f.Flags3 & kF3MarksAbove, below = f.Flags3 & kF3MarksBelow;
    if (!(above || below) || !c.line)
        return;
    const int top = static_cast<int>(std::lround(c.line->TopYAtCenter));
    const int bottom = static_cast<int>(std::lround(c.line->BotYAtCenter));
    RECT src = c.r0;
    for (int p = 0; p < 3; ++p)
        if (planeUsed(f, p, run.state))
            mainContours.Find_RectTagsCandidate(p, c.index, run.work, above, below, src, top, bottom,
                                                (f.Flags3 & kF3TallChars) != 0, c.line->Top);
    mainContours.SelectMajorityTags(bottom);
    int x0 = c.r0.left - 3, y0 = c.r0.top - 2;
    if (f.Flags4 & kF4MinimaZones) {
        x0 -= 3;
        y0 -= 3;
    } else if (f.Flags1 & kF1LowLevelCut) {
        x0 += 2;
        y0 += 2;
    }
    for (int p = 0; p < 3; ++p) {
        if (!planeUsed(f, p, run.state))
            continue;
        if (above)
            mainContours.ClearLatinUpperTags2(c.index, c.m, x0, y0, (run.templateFlags & kTplPairTags) != 0,
                                              top, g_fFieldScale);
        if (below)
            mainContours.ClearLatinLowerTags2(c.index, c.m, x0, y0, false, bottom, g_fFieldScale);
    }
}

// The low-level cut: the field with a margin of 10, pre-processed with the thresholds' own switches off,
// ring-thresholded and cut back to the field. k receives the 24-bit mask, r the field inside it.
void lowLevelCut(FieldRun& run, FieldCut& c) {
    CImage& image = run.image;
    FIELD_INFO& f = c.f;
    RECT& r = c.r;
    const RECT rw = clipTo(image, widen(r, 10));
    int dx = r.left - rw.left, dy = r.top - rw.top;
    if (f.Flags3 & kF3FilterRed)
        FilterRedInk(image, rw);
    if (f.Flags3 & kF3FilterBlue)
        Filter_Blue_Pixels_Aoi(image, r);
    c.inverted = FieldIsInverted(image, f, r);
    CImage k2;
    RECT cut = rw;
    Crop_Rect_2_Img(image, k2, &cut, c.inverted);
    if (!(f.Flags4 & kF4ColourExport))
        run.colourCut = k2;
    const UINT16 f1 = f.Flags1, f2 = f.Flags2, f4 = f.Flags4;
    f.Flags1 &= static_cast<UINT16>(~kF1Stretch);
    f.Flags2 &= static_cast<UINT16>(~kF2HillsStretch);
    f.Flags4 &= static_cast<UINT16>(~kF4MinimaZones);
    RECT rwCall = rw;
    ApplyFieldPreProcessing(k2, &run.colourCut, &rwCall, &f, 2, &c.sel);
    f.Flags1 = f1;
    f.Flags2 = f2;
    f.Flags4 = f4;
    if (f.Flags1 & kF1ReDo)
        writeImage(k2, c.name, L"_ReDo.bmp");
    if (f.Flags2 & kF2ExtractBlack)
        Extruct_Black_Pixels_Aoi(k2, wholeOf(k2));
    const float scale = g_fFieldScale;
    r = atOrigin(r);
    if (f.Flags2 & kF2Enlarged) {
        r.left = std::lround(r.left * scale);
        r.top = std::lround(r.top * scale);
        r.right = std::lround((r.right + 1) * scale) - 1;
        r.bottom = std::lround((r.bottom + 1) * scale) - 1;
        dx = static_cast<int>(std::lround(dx * scale));
        dy = static_cast<int>(std::lround(dy * scale));
    }
    r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    const int grow = !(f.Flags2 & kF2Enlarged) && scale <= 1.0f ? 2 : 4;
    r = widen(r, grow);
    r.right = std::min<LONG>(r.right, 10000);
    r.bottom = std::min<LONG>(r.bottom, 10000);
    CImage mask(k2.GetWidth(), k2.GetHeight(), 24);
    mask.Set(255);
    RingFilter_Threshold_Aoi_Col(k2, mask, &r, static_cast<int>(f.Value), c.bands, false);
    const int shrink = (f.Flags2 & kF2Enlarged) ? 4 : 2;
    r = widen(r, -shrink);
    if (!(f.Flags4 & kF4ColourExport) && !isEmpty(r))
        run.colourCut.Crop(r, 255);
    RECT kr = r;
    Crop_Rect_2_Img(mask, c.k, &kr);
    r = atOrigin(r);
    // A later mode-0 field of this run thresholds with the field value alone.
    run.ringOffset = 0;
}

// Tall characters: unless ABBYY reads the field (it cuts its own), the characters of each plane's
// matched line that reach above or below it are cut in the image and in the enhanced colour image, and
// the tag rectangles they leave are erased from the image.
void cutTallCharacters(FieldRun& run, const FieldCut& c) {
    const FIELD_INFO& f = c.f;
    if (!(f.Flags3 & kF3TallChars) || fnQuindle_GetOcrType() == kEngineAbbyy)
        return;
    CStatesId& matcher = GlobalIdClass;
    mainContours.ClearTagsAOIsVect();
    for (int p = 0; p < 3; ++p) {
        CHAIN_INFO* chain = nullptr;
        if (!planeUsed(f, p, run.state) || matcher.GetMatchedChain(p, &chain) < 0 || !chain)
            continue;
        const bool top = f.Flags3 & kF3MarksAbove, bottom = f.Flags3 & kF3MarksBelow;
        mainContours.CutTallChars(p, c.index, run.image, chain, top, bottom, true, 0, 0);
        mainContours.CutTallChars(p, c.index, run.enhanced, chain, top, bottom, false, 0, 0);
    }
    mainContours.ClearTagsAOIs(run.image);
}

// The cut's scale and rectangle (widened by 3 for minima zones), the field's colour cut from the working
// copy, and the bands and levels the field is thresholded by.
void startCut(FieldRun& run, FieldCut& c) {
    FIELD_INFO& f = c.f;
    g_fFieldScale = FieldCutScale(f);
    c.r = (f.Flags4 & kF4MinimaZones) ? clipTo(run.image, widen(c.r0, 3)) : c.r0;
    if (!(f.Flags4 & kF4ColourExport)) {
        RECT cut = clipTo(run.work, widen(c.r, 2));
        Crop_Rect_2_Img(run.work, run.colourCut, &cut);
    }
    for (int b = 0; b < 3; ++b) {
        c.bands[b] = f.PlaneEnable[2 - b] != 0;
        c.bandBytes[b] = f.PlaneEnable[2 - b];
        c.levels[b] = static_cast<int>(f.Value);
    }
    c.lowLevel = f.Flags1 & kF1LowLevelCut;
    c.minima = f.Flags4 & kF4MinimaZones;
}

// The plane paths, before the cut: colour filters on the image and the enhanced colour image, the
// vertical line, the inversion decision, the ridges, the colour export and the chain image's widening.
void prepareForPlanes(FieldRun& run, FieldCut& c) {
    CImage& image = run.image;
    const FIELD_INFO& f = c.f;
    RECT& r = c.r;
    colourFilters(image, f, r, c.r0, run.asiaColours);
    colourFilters(run.enhanced, f, r, c.r0, run.asiaColours);
    if (f.Flags4 & kF4RemoveVerticalLine)
        Remove_Vertical_Line_Aoi(image, r, f.Params[3]);
    c.inverted = FieldIsInverted(image, f, r);
    if (f.Flags4 & kF4AmplifyRidges)
        fnQuindle_Amplify_Vertical_Ridges(image, r, f.Params[13]);
    if (f.Flags4 & kF4ColourExport) {
        const int mx = static_cast<int>(50.0 * g_nInputDpiX / 565 + 0.5);
        const int my = static_cast<int>(10.0 * g_nInputDpiY / 570 + 0.5);
        RECT e = clipTo(image, RECT{r.left - mx, r.top - my, r.right + mx, r.bottom + my});
        CImage cut;
        Crop_Rect_2_Img(image, cut, &e);
        if (g_nInputDpiX >= 500 && cut.GetBitCount() == 24) {
            CImage red, green, blue;
            Split_Image_RGB(cut, red, green, blue);
            cut = c.name.CompareNoCase(L"Name") == 0 ? green : blue;
        }
        writeImage(cut, c.name, L"_color.bmp");
    }
    if (run.templateFlags & kTplAllChains) {
        if (c.inverted || (f.Flags2 & kF2WidenChainImage)) {
            const RECT e = clipTo(image, widen(r, 4));
            for (int b = 0; b < 3; ++b)
                fnQuindle_Expand_Timg(e, run.chains, b, 14);
        }
        r.bottom += 2;
    }
}

// The pre-processed path: the image cut to the field, pre-processed, ring-thresholded when inverted and
// binarised band by band (by the per-band level reader or the card binariser); minima zones are left to
// the mask.
void preProcessedCut(FieldRun& run, FieldCut& c, CNormalIDhandling& binariser) {
    CImage& image = run.image;
    FIELD_INFO& f = c.f;
    RECT& r = c.r;
    r = clipTo(image, widen(r, 2));
    RECT cut = r;
    Crop_Rect_2_Img(image, c.k, &cut);
    ApplyFieldPreProcessing(c.k, &run.colourCut, &r, &f, 2, &c.sel);
    r = wholeOf(c.k);
    if (f.Flags1 & kF1ReDo)
        writeImage(c.k, c.name, L"_ReDo.bmp");
    if (!c.minima) {
        if (c.inverted) {
            CImage ring(c.k.GetWidth(), c.k.GetHeight(), 24);
            ring.Set(255);
            RingFilter_Threshold_Aoi_Col(c.k, ring, &r, static_cast<int>(f.Value), c.bands, true);
            r.bottom -= (f.Flags2 & kF2Enlarged) ? 6 : 3;
            RECT c2 = r;
            Crop_Rect_2_Img(ring, c.k, &c2);
        }
        if (f.Flags1 & kF1BandLevels)
            fnQuindle_img_OCR(c.k, c.levels, c.bands, 100);
        else
            binariser.BinarizeByBands(c.k, c.levels, c.bandBytes, &f);
    }
    c.mergedWhole = (f.Flags2 & kF2Enlarged) || (f.Flags3 & kF3Gaussian);
}

// The plain path: inks extracted into the enhanced colour image, which is thresholded against the chain
// image (or cut as it is, for minima zones); the colour cut is taken from it.
void plainCut(FieldRun& run, FieldCut& c) {
    const FIELD_INFO& f = c.f;
    RECT& r = c.r;
    r = clipTo(run.image, r);
    for (int b = 0; b < 3; ++b)
        if (f.Flags2 & (kF2ExtractRed << b))
            ExtractInk(run.enhanced, r, b);
    if (f.Flags1 & kF1ReDo) {
        CImage redo;
        RECT e = clipTo(run.enhanced, widen(r, 5));
        Crop_Rect_2_Img(run.enhanced, redo, &e);
        writeImage(redo, c.name, L"_ReDo.bmp");
    }
    if (!c.minima) {
        Threshold_By_RefImage_Aoi_Col(run.enhanced, run.chains, c.k, &r, c.bands, c.inverted, c.levels);
    } else {
        RECT cut = r;
        Crop_Rect_2_Img(run.enhanced, c.k, &cut);
    }
    if (!(f.Flags4 & kF4ColourExport)) {
        RECT cut = clipTo(run.enhanced, r);
        Crop_Rect_2_Img(run.enhanced, run.colourCut, &cut);
    }
}

// The pre-processed path when the field asks for enlargement, smoothing, coloured-pixel filtering,
// the per-band level reader, stretching or skew; the plain path otherwise.
bool wantsPreProcessing(const FIELD_INFO& f) {
    return (f.Flags2 & kF2Enlarged) || (f.Flags3 & kF3Gaussian) || (f.Flags3 & kF3FilterColoured) ||
           (f.Flags1 & kF1BandLevels) || (f.Flags1 & kF1Stretch) || (f.Flags4 & kF4Skew);
}

// The field image k by the field's path: the low-level cut, the plane paths of segmentation modes 1 and
// 2, or the ring threshold of mode 0 over the whole image.
void cutField(FieldRun& run, FieldCut& c, CNormalIDhandling& binariser) {
    const FIELD_INFO& f = c.f;
    if (c.lowLevel) {
        lowLevelCut(run, c);
    } else if (run.segMode == 1 || run.segMode == 2) {
        prepareForPlanes(run, c);
        if (wantsPreProcessing(f))
            preProcessedCut(run, c, binariser);
        else
            plainCut(run, c);
        c.r = wholeOf(c.k);
    } else {
        c.k.Reallocate(run.image.GetWidth(), run.image.GetHeight(), 24);
        c.k.Set(255);
        c.inverted = (f.Flags2 & kF2Inverted) != 0;
        RingFilter_Threshold_Aoi_Col(run.image, c.k, &c.r, run.ringOffset + static_cast<int>(f.Value),
                                     c.bands, c.inverted);
    }
}

// The 8-bit mask m of the field image: its bands merged (over the whole of k or over r), or its minima
// zones, marked by colour for Asia's colour-marking state.
void buildMask(FieldRun& run, FieldCut& c) {
    const FIELD_INFO& f = c.f;
    CImage& k = c.k;
    RECT& r = c.r;
    if (!c.minima) {
        if (c.mergedWhole && !c.lowLevel) {
            Merge_BandMasks(k, c.m, c.bands);
        } else {
            Merge_BandMasks_Aoi(k, c.m, &r, c.bands, c.inverted);
            r = atOrigin(r);
        }
    } else {
        if (c.inverted)
            k.UnaryOperation(7, wholeOf(k), 0.0f);
        const int radius = FieldMinimaZoneRadius(f);
        fnQuindle_LocateMinimasZonesCol(k, c.m, c.bands, radius, f.Params[9]);
        if (run.asiaColours && (f.Flags2 & kF2ExtractBlack)) {
            unsigned long code = (f.Flags2 & kF2ColourMark91) ? 0x91 : 0x11;
            if (f.Flags2 & kF2ExtractRed)
                code |= 0x4;
            RECT frame = c.r0;
            if (Is_Frame_YellowOrRed(run.image, &frame))
                code |= 0x84;
            fnQuindle_MarkColorsOnMinimaZone(k, c.m, code);
        }
    }
    // A mask step that made nothing (an empty or unselected field) leaves a blank mask of the field.
    if (c.m.GetBitCount() != 8 || c.m.GetWidth() < 1) {
        c.m.Reallocate(std::max<LONG>(1, r.right - r.left + 1), std::max<LONG>(1, r.bottom - r.top + 1), 8);
        c.m.Set(255);
    }
}

// Clean-up of the mask: linear dots (after a thinning of an enlarged field) and the dirt at its top and
// bottom.
void cleanMask(FieldCut& c) {
    const FIELD_INFO& f = c.f;
    CImage& m = c.m;
    if (f.Flags1 & kF1ClearLinearDots) {
        if (f.Flags2 & kF2Enlarged) {
            if (f.Flags3 & kF3Thinning)
                ImageThinning(m, 1);
            ClearLinearDots(m, 160);
        } else {
            ClearLinearDots(m, 40);
        }
    }
    int dirt = 1;
    if (f.Flags3 & kF3EdgeDirt)
        dirt = (f.Flags2 & kF2Enlarged) ? std::max(8, m.GetHeight() / 8) : 4;
    if (!(f.Flags2 & kF2KeepTopDirt))
        fnQuindle_Remove_Top_Dirth(m, dirt);
    if (!(f.Flags2 & kF2KeepBottomDirt))
        fnQuindle_Remove_Bot_Dirth(m, dirt);
}

// The final image: the mask (inverted when found so) framed by a white border, turned when vertical,
// filtered, its edge rows cleaned; a colour field keeps the working copy's pixels instead.
void finalImage(FieldRun& run, FieldCut& c) {
    const FIELD_INFO& f = c.f;
    if ((f.Flags2 & kF2AutoInvert) && !(run.templateFlags & kTplAllChains))
        If_Need_Invert_Do(c.m);
    c.fin = CImage(c.m.GetWidth() + 2 * kBorder, c.m.GetHeight() + 2 * kBorder, 8);
    CImage& fin = c.fin;
    fin.Set(255);
    RECT mr = wholeOf(c.m);
    Copy_Rect_2_ImgCenter(c.m, fin, &mr);
    const int turns = FieldQuarterTurns(f, c.m.GetWidth(), c.m.GetHeight());
    if (turns)
        fin.Rotate90ClockWise(turns);
    FilterFinalFieldImage(f, fin, run.segMode);
    if (f.Flags5 & kF5CleanEdgeRows) {
        CStatesId& matcher = GlobalIdClass;
        RECT cols = mr, src = c.r0;
        if (f.Flags3 & kF3CleanTopRows)
            matcher.CleanFieldEdgeRows(fin, &cols, &src, (f.Flags2 & kF2Enlarged) != 0, g_fFieldScale,
                                       c.index, true, false);
        if (f.Flags3 & kF3CleanBottomRows)
            matcher.CleanFieldEdgeRows(fin, &cols, &src, (f.Flags2 & kF2Enlarged) != 0, g_fFieldScale,
                                       c.index, false, true);
    }
    if (c.colourField) {
        const RECT& r0 = c.r0;
        fin.Reallocate(r0.right - r0.left + 1, r0.bottom - r0.top + 1, 24);
        fin.Set(255);
        fnQuindle_CopyImg2Img(fin, 0, 0, run.work, r0.left, r0.top, r0.right + 1, r0.bottom + 1);
    }
}

// The field's files and record: the final image at the field's resolution (a barcode field as the image
// around it), the European health card's state read from it, the colour cut, and the area record.
void writeAndRecord(FieldRun& run, FieldCut& c) {
    CImage& image = run.image;
    FIELD_INFO& f = c.f;
    CImage& fin = c.fin;
    CStatesId& matcher = GlobalIdClass;
    LONG xppm = 0, yppm = 0;
    FieldImageResolution(image, run.templateParam, xppm, yppm);
    fin.SetXPelsPerMeter(xppm);
    fin.SetYPelsPerMeter(yppm);
    const CString path = FieldImagePath(c.name, L".bmp");
    fin.ExportFile(path);

    RECT recordRect = c.r0;
    const bool barcode1 = c.name.Compare(L"BarCode_1D") == 0;
    const bool barcode2 = c.name.Compare(L"BarCode_2D") == 0 || c.name.Compare(L"BarCode_2DCompact") == 0;
    if ((barcode1 || barcode2) && f.ChainMatch == 1) {
        recordRect = clipTo(image, widen(c.r0, 20));
        image.Crop(recordRect, 255, &fin);
        if (barcode2 && 3 * fin.GetWidth() < 2 * fin.GetHeight())
            fin.Rotate90ClockWise(1);
        fin.SetXPelsPerMeter(xppm);
        fin.SetYPelsPerMeter(yppm);
        fin.ExportFile(path);
    }
    if (g_bEuropeHealthCard && c.name.Compare(L"State") == 0) {
        CString file = path;
        FindEuropStateByCode(file, fin);
    }
    if (!(f.Flags4 & kF4ColourExport))
        writeImage(run.colourCut, c.name, L"_color.bmp");
    const int recordPlane = (f.Flags3 & (kF3MarksAbove | kF3MarksBelow)) ? 3 : c.plane;
    fnQuindle_Add_AOI(recordRect, 0, AoiOperationMaskFromField(f), path, matcher.GetFieldName(c.index),
                      matcher.GetFieldCharSet(c.index), c.index, recordPlane, c.line ? c.line->GradAv : 0.0f,
                      fin, run.colourCut, g_fFieldScale, f.Flags4, f.Params);
}

void addField(FieldRun& run, int index, int plane, RECT box, FIELD_INFO& f, CHAIN_INFO* line,
              const CString& name, CNormalIDhandling& binariser) {
    FieldCut c(f, index, plane, line, name);
    c.r0 = clipTo(run.image, box);
    if (isEmpty(c.r0) || box.right <= box.left || box.bottom <= box.top)
        return;
    c.sel = FieldPreProcessingSelection(f, &c.colourField);
    cutTallCharacters(run, c);
    startCut(run, c);
    cutField(run, c, binariser);
    buildMask(run, c);
    cleanMask(c);
    clearMarks(run, c);
    finalImage(run, c);
    writeAndRecord(run, c);
}

} // namespace

void FilterFinalFieldImage(const FIELD_INFO& f, CImage& fin, int segMode) {
    const bool enlarged = f.Flags2 & kF2Enlarged;
    if (f.Flags1 & kF1RemoveFrames)
        fnQuindle_Remove_Frames(fin, (f.Flags2 & (kF2AutoInvert | kF2Inverted)) ? 8 : 20);
    if (f.Flags3 & kF3Thinning)
        ImageThinning(fin, 1);
    int dirt = 0;
    if (f.Flags1 & kF1Dirt9)
        dirt = 9;
    if (f.Flags1 & kF1Dirt20)
        dirt = 20;
    if (f.Flags4 & kF4DirtFromParam)
        dirt = f.Params[1];
    if (enlarged && segMode == 2)
        dirt *= 2;
    if (dirt > 0)
        ImageClrDirth(fin, dirt, (f.Flags4 & kF4DirtSecondParam) ? f.Params[10] : 0);
    const bool highRes = g_nInputDpiX > 500 && g_nInputDpiY > 500;
    const int barSize = enlarged || highRes ? 14 : 7;
    if ((f.Flags1 & kF1DelMidBars) && fnQuindle_GetOcrType() != kEngineVorn)
        DelMidBars(fin, barSize, enlarged, g_bFloridaCard);
    if (f.Flags5 & kF5DisconnectChars)
        DisconnectChars(fin, barSize, enlarged, true);
    if (f.Flags3 & kF3HistogramDirt) {
        const bool top = !(f.Flags2 & kF2KeepTopDirt), bottom = !(f.Flags2 & kF2KeepBottomDirt);
        if (g_nConnectedDevice == 0) {
            fnQuindle_RemoveTopBotDirth_ByHisto(fin, top, bottom);
        } else {
            fnQuindle_RemoveTopBotDirth_ByHisto_Tulk(fin, top, bottom);
            fnQuindle_RemoveTopBotDirth_ByHisto(fin, (f.Flags3 & kF3CleanTopRows) != 0,
                                                (f.Flags3 & kF3CleanBottomRows) != 0);
        }
    }
    if (f.Flags3 & kF3RemoveAsterisks)
        fnQuindle_RemoveAsterix(fin);
    if (f.Flags1 & kF1WidenSpacing)
        ImageWidenningSpacial(fin);
    if (f.Flags1 & kF1ConnectStrokes)
        ImageConnect(fin);
}

unsigned int FieldPreProcessingSelection(const FIELD_INFO& f, bool* colourField) {
    unsigned int sel = (f.Flags2 >> 12) & 0x7;
    if (f.Flags2 & kF2ExtractBlack)
        sel |= kSelExtractBlack;
    sel |= static_cast<unsigned int>((f.Flags3 >> 11) & 0x7) << 8;
    if (f.Flags3 & kF3FilterYellow)
        sel |= kSelFilterYellow;
    if (f.Flags3 & kF3FilterColoured)
        sel |= kSelFilterColoured;
    const bool colour = (sel & 0x7) == 0x7;
    if (colour)
        sel &= ~0xFu;
    if (colourField)
        *colourField = colour;
    return sel;
}

float FieldCutScale(FIELD_INFO& f) {
    if (f.Flags4 & kF4ScaleByte) {
        f.Flags2 |= kF2Enlarged;
        return f.Params[7] / 16.0f;
    }
    return (f.Flags2 & kF2Enlarged) ? 2.0f : 1.0f;
}

int FieldMinimaZoneRadius(const FIELD_INFO& f) {
    int radius = f.Value >= 64 ? 60 : static_cast<int>(f.Value);
    if ((f.Flags5 & kF5WideMinimaRadius) && !(f.Flags1 & kF1BandLevels) && !(f.Flags1 & kF1LowLevelCut))
        radius += 64;
    return radius;
}

int FieldQuarterTurns(const FIELD_INFO& f, int innerWidth, int innerHeight) {
    if (innerHeight <= 4 * innerWidth || innerWidth <= 20)
        return 0;
    return (f.Flags4 & kF4TurnsFromParam) ? (f.Params[12] & 3) : 1;
}

void FieldImageResolution(const CImage& img, int templateDpi, LONG& xPelsPerMeter, LONG& yPelsPerMeter) {
    constexpr LONG k300Dpi = 11811;
    const LONG x = img.GetXPelsPerMeter(), y = img.GetYPelsPerMeter();
    xPelsPerMeter = x >= 5900 && x <= 47200 ? x : k300Dpi;
    yPelsPerMeter = y == x ? xPelsPerMeter : k300Dpi;
    if (templateDpi >= 50)
        xPelsPerMeter = yPelsPerMeter = static_cast<LONG>(templateDpi * 10000LL / 254);
}

CString FieldImagePath(const wchar_t* fieldName, const wchar_t* suffix) {
    CString path = g_resultsFolder;
    path += FieldFileStem(fieldName);
    path += suffix;
    return path;
}

void AddTextFieldImages(CImage& image, CImage& work, const STATES_LIST_ITEM& state, int templateFlags,
                        int templateParam) {
    CStatesId& matcher = GlobalIdClass;
    matcher.ResetMatchResults();
    fnQuindle_Init_AOIs();
    const int levelBits = static_cast<int>(state.Param1 / 100.0 * 128) << 16;
    FieldRun run{image, work, state, templateFlags, templateParam, state.Param3,
                 {},    {},   {},    state.Param2,  false};
    run.asiaColours =
        g_docGroup == kRegionAsia && g_docState == kAsiaColourMarkState && g_nConnectedDevice != 0;
    const bool planes = run.segMode == 1 || run.segMode == 2;
    if (planes) {
        run.enhanced.Reallocate(image.GetWidth(), image.GetHeight(), 24);
        Combine_Images_2RGB(g_bandImg[0], g_bandImg[1], g_bandImg[2], run.enhanced);
        buildChainImage(image, run.chains, run.segMode, templateFlags, levelBits);
    }
    CNormalIDhandling binariser(&mainContours);
    for (;;) {
        int plane = 0, level = 0;
        RECT box{};
        FIELD_INFO* field = nullptr;
        CHAIN_INFO* line = nullptr;
        CString name;
        const int index = matcher.GetNextMatchedField(&plane, &box, &field, &line, name, &level);
        if (index < 0)
            break;
        if (field)
            addField(run, index, plane, box, *field, line, name, binariser);
    }
    if (planes)
        run.chains.ExportFile(FieldImagePath(L"Timg", L".bmp"));
}
