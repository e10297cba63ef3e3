// The text-field step of the location run: each matched text field of the selected template becomes a
// black-on-white field image (plane paths by colour reference or pre-processing, the low-level path, or
// the ring threshold of mode 0), cleaned by the field's flag words, framed, written and recorded.
#include "identify/TextFieldImages.h"

#include "CContours.h"
#include "CStatesId.h"
#include "DocumentGlobals.h"
#include "identify/AoiTable.h"
#include "identify/EuropStateCodes.h"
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

namespace {

// Works for n from 0 to 15 only: a higher bit is lost in the cast to UINT16 and its test would
// never be true. Flags5 is tested with a plain 1u shift instead.
constexpr UINT16 bit(int n) {
    return static_cast<UINT16>(1u << n);
}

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

// Edges are inclusive, so right and bottom stop at the last pixel. A rectangle wholly outside
// comes back reversed rather than moved: 120 to 130 in an image 100 wide gives left 120, right 99,
// which isEmpty catches.
RECT clipTo(const CImage& img, RECT r) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, img.GetWidth() - 1);
    r.bottom = std::min<LONG>(r.bottom, img.GetHeight() - 1);
    return r;
}

// Does not clip, so a caller that reads pixels has to pass the result through clipTo. A negative
// amount shrinks, as the low-level cut does after its threshold.
RECT widen(RECT r, int by) {
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// With inclusive edges a rectangle whose left equals its right is still one pixel wide and not
// empty.
bool isEmpty(const RECT& r) {
    return r.right < r.left || r.bottom < r.top;
}

// Keeps the inclusive extent: columns 10 to 19 become 0 to 9, still ten pixels.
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
    if (f.Flags3 & bit(15))
        Filter_Black_Pixels_Aoi(img, r);
    if (f.Flags3 & bit(11))
        FilterRedInk(img, r);
    if (f.Flags3 & bit(14))
        Filter_Yellow_Pixels_Aoi(img, r);
    if (f.Flags3 & bit(13))
        Filter_Blue_Pixels_Aoi(img, r);
    // This step works on the unwidened field plus 2 pixels, whatever r is by now. It is left out
    // for asiaColours because there the same flag bit drives the colour marking of the minima
    // zones in addField.
    if ((f.Flags2 & bit(5)) && !asiaColours)
        Extruct_Black_Pixels_Aoi(img, clipTo(img, widen(r0, 2)));
}

} // namespace

// A fixed inversion (Flags2 bit 1) wins over the measured one (bit 0), so the image is examined
// only when the template leaves the question open. The pixels measured are those of the moment, so
// the callers filter colours first.
bool FieldIsInverted(CImage& img, const FIELD_INFO& f, RECT r) {
    if (f.Flags2 & bit(1))
        return true;
    if (f.Flags2 & bit(0)) {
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
    // Every plane gets its own 8-bit black drawing, so the chains of one plane end up in one
    // channel of the combined image. The level bits reach the drawing in mode 2 only; mode 1
    // passes 0.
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

// What the fields of one run share. image and work are references to the caller's images, so ink
// filtered out for one field stays out for those after it, and ringOffset can be changed by an
// earlier field too. AddTextFieldImages fills the struct by position, so the member order must
// match that initialiser.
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

// The mark searches above and below the letters of the field, cleared from the mask.
void clearMarks(FieldRun& run, const FIELD_INFO& f, int index, CHAIN_INFO* line, const RECT& r0, CImage& m) {
    // Runs before the early return, so that candidates of the previous field are dropped even when
    // this field searches no marks or has no line.
    mainContours.Clear_TagsCandidate();
    const bool above = f.Flags3 & bit(6), below = f.Flags3 & bit(7);
    if (!(above || below) || !line)
        return;
    const int top = static_cast<int>(std::lround(line->TopYAtCenter));
    const int bottom = static_cast<int>(std::lround(line->BotYAtCenter));
    RECT src = r0;
    for (int p = 0; p < 3; ++p)
        if (planeUsed(f, p, run.state))
            mainContours.Find_RectTagsCandidate(p, index, run.work, above, below, src, top, bottom,
                                                (f.Flags3 & bit(8)) != 0, line->Top);
    // Has to follow the search over all used planes, since it chooses among the candidates that
    // search gathered, and precede the clearing below.
    mainContours.SelectMajorityTags(bottom);
    // The offset handed over with the mask follows the margin the field was cut with. For a field
    // starting at column 100 it is 97; minima fields, widened by 3 more in addField, use 94, and
    // the low-level cut uses 99.
    int x0 = r0.left - 3, y0 = r0.top - 2;
    if (f.Flags4 & bit(9)) {
        x0 -= 3;
        y0 -= 3;
    } else if (f.Flags1 & bit(7)) {
        x0 += 2;
        y0 += 2;
    }
    for (int p = 0; p < 3; ++p) {
        if (!planeUsed(f, p, run.state))
            continue;
        if (above)
            mainContours.ClearLatinUpperTags2(index, m, x0, y0, (run.templateFlags & kTplPairTags) != 0, top,
                                              g_fFieldScale);
        if (below)
            mainContours.ClearLatinLowerTags2(index, m, x0, y0, false, bottom, g_fFieldScale);
    }
}

// The low-level cut: the field with a margin of 10, pre-processed with the thresholds' own switches off,
// ring-thresholded and cut back to the field. k receives the 24-bit mask, r the field inside it.
void lowLevelCut(FieldRun& run, FIELD_INFO& f, const wchar_t* name, RECT& r, bool bands[3], unsigned int sel,
                 CImage& k, bool& inverted) {
    CImage& image = run.image;
    const RECT rw = clipTo(image, widen(r, 10));
    // The field's place inside the widened cut: 10 each way in the middle of the card, less at its
    // edge. A field starting at column 4 has its cut start at 0, so dx is 4.
    int dx = r.left - rw.left, dy = r.top - rw.top;
    if (f.Flags3 & bit(11))
        FilterRedInk(image, rw);
    if (f.Flags3 & bit(13))
        Filter_Blue_Pixels_Aoi(image, r);
    inverted = FieldIsInverted(image, f, r);
    CImage k2;
    RECT cut = rw;
    Crop_Rect_2_Img(image, k2, &cut, inverted);
    if (!(f.Flags4 & bit(14)))
        run.colourCut = k2;
    // The three switches are off only for the call below. The field record is not a copy but the
    // one the matcher handed out, so without the restore they would stay off for the recording
    // step and for later uses of the record.
    const UINT16 f1 = f.Flags1, f2 = f.Flags2, f4 = f.Flags4;
    f.Flags1 &= static_cast<UINT16>(~bit(13));
    f.Flags2 &= static_cast<UINT16>(~bit(4));
    f.Flags4 &= static_cast<UINT16>(~bit(9));
    RECT rwCall = rw;
    ApplyFieldPreProcessing(k2, &run.colourCut, &rwCall, &f, 2, &sel);
    f.Flags1 = f1;
    f.Flags2 = f2;
    f.Flags4 = f4;
    if (f.Flags1 & bit(10))
        writeImage(k2, name, L"_ReDo.bmp");
    if (f.Flags2 & bit(5))
        Extruct_Black_Pixels_Aoi(k2, wholeOf(k2));
    const float scale = g_fFieldScale;
    r = atOrigin(r);
    if (f.Flags2 & bit(7)) {
        r.left = std::lround(r.left * scale);
        r.top = std::lround(r.top * scale);
        // The right and bottom edges are inclusive, so the pixel count is scaled and 1 taken off.
        // Columns 0 to 39 at scale 2 become 0 to 79, which is 80 pixels; scaling 39 itself would
        // give 78 and lose a column.
        r.right = std::lround((r.right + 1) * scale) - 1;
        r.bottom = std::lround((r.bottom + 1) * scale) - 1;
        dx = static_cast<int>(std::lround(dx * scale));
        dy = static_cast<int>(std::lround(dy * scale));
    }
    r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    // The threshold area is larger than the field by this margin, and the shrink further down
    // takes the same amount off. Without Flags2 bit 7, FieldCutScale has returned 1.0, so both are
    // 2; with it both are 4.
    const int grow = !(f.Flags2 & bit(7)) && scale <= 1.0f ? 2 : 4;
    r = widen(r, grow);
    r.right = std::min<LONG>(r.right, 10000);
    r.bottom = std::min<LONG>(r.bottom, 10000);
    CImage mask(k2.GetWidth(), k2.GetHeight(), 24);
    mask.Set(255);
    RingFilter_Threshold_Aoi_Col(k2, mask, &r, static_cast<int>(f.Value), bands, false);
    const int shrink = (f.Flags2 & bit(7)) ? 4 : 2;
    r = widen(r, -shrink);
    if (!(f.Flags4 & bit(14)) && !isEmpty(r))
        run.colourCut.Crop(r, 255);
    RECT kr = r;
    Crop_Rect_2_Img(mask, k, &kr);
    // r now counts from the corner of k, no longer from the card, which the merge in addField
    // relies on.
    r = atOrigin(r);
    // A later mode-0 field of this run thresholds with the field value alone.
    run.ringOffset = 0;
}

// Carries one field from its box to its recorded image. One of three paths fills k (low-level,
// planes of modes 1 and 2, or ring threshold), k is reduced to the 8-bit mask m, m is cleaned and
// framed into fin, and fin is written and recorded. Along the way r changes from card coordinates
// to those of k, while r0 keeps the card position for the marks, the colour copy and the record.
void addField(FieldRun& run, int index, int plane, RECT box, FIELD_INFO& f, CHAIN_INFO* line,
              const CString& name, CNormalIDhandling& binariser) {
    CImage& image = run.image;
    const RECT r0 = clipTo(image, box);
    // The box is tested before clipping as well, and more strictly: one that is a single pixel
    // wide or high is dropped although isEmpty would accept it.
    if (isEmpty(r0) || box.right <= box.left || box.bottom <= box.top)
        return;
    bool colourField = false;
    unsigned int sel = FieldPreProcessingSelection(f, &colourField);
    const int engine = fnQuindle_GetOcrType();
    CStatesId& matcher = GlobalIdClass;

    if ((f.Flags3 & bit(8)) && engine != kEngineAbbyy) {
        mainContours.ClearTagsAOIsVect();
        for (int p = 0; p < 3; ++p) {
            CHAIN_INFO* chain = nullptr;
            if (!planeUsed(f, p, run.state) || matcher.GetMatchedChain(p, &chain) < 0 || !chain)
                continue;
            const bool top = f.Flags3 & bit(6), bottom = f.Flags3 & bit(7);
            mainContours.CutTallChars(p, index, image, chain, top, bottom, true, 0, 0);
            mainContours.CutTallChars(p, index, run.enhanced, chain, top, bottom, false, 0, 0);
        }
        mainContours.ClearTagsAOIs(image);
    }
    // Must come before the first test of Flags2 bit 7 here, because FieldCutScale sets that bit in
    // the field when the template gives its own scale.
    g_fFieldScale = FieldCutScale(f);
    RECT r = (f.Flags4 & bit(9)) ? clipTo(image, widen(r0, 3)) : r0;
    if (!(f.Flags4 & bit(14))) {
        RECT c = clipTo(run.work, widen(r, 2));
        Crop_Rect_2_Img(run.work, run.colourCut, &c);
    }
    // The bands run in the reverse order of the planes: band 0 takes PlaneEnable[2]. The bool and
    // the byte array hold the same choice for the different binarising calls and must stay in
    // step.
    bool bands[3] = {f.PlaneEnable[2] != 0, f.PlaneEnable[1] != 0, f.PlaneEnable[0] != 0};
    BYTE bandBytes[3] = {f.PlaneEnable[2], f.PlaneEnable[1], f.PlaneEnable[0]};
    int levels[3] = {static_cast<int>(f.Value), static_cast<int>(f.Value), static_cast<int>(f.Value)};
    const bool lowLevel = f.Flags1 & bit(7);
    const bool minima = f.Flags4 & bit(9);
    bool inverted = false;
    bool mergedWhole = false; // the mask is made of the whole of K
    CImage k;

    // The low-level flag is looked at first, so it overrides the segmentation mode of the state.
    if (lowLevel) {
        lowLevelCut(run, f, name, r, bands, sel, k, inverted);
    } else if (run.segMode == 1 || run.segMode == 2) {
        // Both images are filtered because the pre-processed branch cuts from image while the
        // reference threshold reads enhanced.
        colourFilters(image, f, r, r0, run.asiaColours);
        colourFilters(run.enhanced, f, r, r0, run.asiaColours);
        if (f.Flags4 & bit(3))
            Remove_Vertical_Line_Aoi(image, r, f.Params[3]);
        inverted = FieldIsInverted(image, f, r);
        if (f.Flags4 & bit(13))
            fnQuindle_Amplify_Vertical_Ridges(image, r, f.Params[13]);
        if (f.Flags4 & bit(14)) {
            // The margins grow with the resolution and are rounded by the added 0.5. At 300 dpi
            // they are 27 columns (26.55 + 0.5, cut) and 5 rows (5.26 + 0.5, cut).
            const int mx = static_cast<int>(50.0 * g_nInputDpiX / 565 + 0.5);
            const int my = static_cast<int>(10.0 * g_nInputDpiY / 570 + 0.5);
            RECT e = clipTo(image, RECT{r.left - mx, r.top - my, r.right + mx, r.bottom + my});
            CImage cut;
            Crop_Rect_2_Img(image, cut, &e);
            if (g_nInputDpiX >= 500 && cut.GetBitCount() == 24) {
                CImage red, green, blue;
                Split_Image_RGB(cut, red, green, blue);
                cut = name.CompareNoCase(L"Name") == 0 ? green : blue;
            }
            writeImage(cut, name, L"_color.bmp");
        }
        if (run.templateFlags & kTplAllChains) {
            if (inverted || (f.Flags2 & bit(3))) {
                const RECT e = clipTo(image, widen(r, 4));
                for (int b = 0; b < 3; ++b)
                    fnQuindle_Expand_Timg(e, run.chains, b, 14);
            }
            // May push r below the card's last row; both branches that follow clip it again before
            // cutting.
            r.bottom += 2;
        }
        // Any one of these flags needs the field as a cut of its own that can be enlarged or
        // altered. Without them the field is thresholded in place against the chain image.
        const bool preProcessed = (f.Flags2 & bit(7)) || (f.Flags3 & bit(1)) || (f.Flags3 & bit(10)) ||
                                  (f.Flags1 & bit(12)) || (f.Flags1 & bit(13)) || (f.Flags4 & bit(2));
        if (preProcessed) {
            r = clipTo(image, widen(r, 2));
            RECT c = r;
            Crop_Rect_2_Img(image, k, &c);
            ApplyFieldPreProcessing(k, &run.colourCut, &r, &f, 2, &sel);
            // The pre-processing can change the size of k, so r is taken anew from k and not
            // computed from the old rectangle.
            r = wholeOf(k);
            if (f.Flags1 & bit(10))
                writeImage(k, name, L"_ReDo.bmp");
            // Minima fields keep their unthresholded cut, since the search for minima zones
            // further down works on it.
            if (!minima) {
                if (inverted) {
                    CImage ring(k.GetWidth(), k.GetHeight(), 24);
                    ring.Set(255);
                    RingFilter_Threshold_Aoi_Col(k, ring, &r, static_cast<int>(f.Value), bands, true);
                    // Leaves out the lowest rows of the ring result, 3 or, when enlarged, 6. A cut
                    // 50 rows high has bottom 49, which becomes 46, so 47 rows remain.
                    r.bottom -= (f.Flags2 & bit(7)) ? 6 : 3;
                    RECT c2 = r;
                    Crop_Rect_2_Img(ring, k, &c2);
                }
                if (f.Flags1 & bit(12))
                    fnQuindle_img_OCR(k, levels, bands, 100);
                else
                    binariser.BinarizeByBands(k, levels, bandBytes, &f);
            }
            mergedWhole = (f.Flags2 & bit(7)) || (f.Flags3 & bit(1));
        } else {
            r = clipTo(image, r);
            for (int b = 0; b < 3; ++b)
                if (f.Flags2 & bit(12 + b))
                    ExtractInk(run.enhanced, r, b);
            if (f.Flags1 & bit(10)) {
                CImage redo;
                RECT e = clipTo(run.enhanced, widen(r, 5));
                Crop_Rect_2_Img(run.enhanced, redo, &e);
                writeImage(redo, name, L"_ReDo.bmp");
            }
            if (!minima) {
                Threshold_By_RefImage_Aoi_Col(run.enhanced, run.chains, k, &r, bands, inverted, levels);
            } else {
                RECT c = r;
                Crop_Rect_2_Img(run.enhanced, k, &c);
            }
            if (!(f.Flags4 & bit(14))) {
                RECT c = clipTo(run.enhanced, r);
                Crop_Rect_2_Img(run.enhanced, run.colourCut, &c);
            }
        }
        // In the plane modes k holds just the field, so r spans all of it. In the ring path below,
        // k is as large as the card and r stays in card coordinates until the merge cuts the field
        // out.
        r = wholeOf(k);
    } else {
        k.Reallocate(image.GetWidth(), image.GetHeight(), 24);
        k.Set(255);
        inverted = (f.Flags2 & bit(1)) != 0;
        RingFilter_Threshold_Aoi_Col(image, k, &r, run.ringOffset + static_cast<int>(f.Value), bands,
                                     inverted);
    }

    CImage m;
    if (!minima) {
        if (mergedWhole && !lowLevel) {
            Merge_BandMasks(k, m, bands);
        } else {
            Merge_BandMasks_Aoi(k, m, &r, bands, inverted);
            r = atOrigin(r);
        }
    } else {
        if (inverted)
            k.UnaryOperation(7, wholeOf(k), 0.0f);
        const int radius = FieldMinimaZoneRadius(f);
        fnQuindle_LocateMinimasZonesCol(k, m, bands, radius, f.Params[9]);
        if (run.asiaColours && (f.Flags2 & bit(5))) {
            // The code is built by OR. Starting from 0x11, Flags2 bit 12 makes it 0x15 and a
            // yellow or red frame makes it 0x95. The frame is looked up in image at the field's
            // card position, not in the cut.
            unsigned long code = (f.Flags2 & bit(15)) ? 0x91 : 0x11;
            if (f.Flags2 & bit(12))
                code |= 0x4;
            RECT frame = r0;
            if (Is_Frame_YellowOrRed(image, &frame))
                code |= 0x84;
            fnQuindle_MarkColorsOnMinimaZone(k, m, code);
        }
    }
    // A mask step that made nothing (an empty or unselected field) leaves a blank mask of the field.
    if (m.GetBitCount() != 8 || m.GetWidth() < 1) {
        // The lower limit of 1 keeps the mask at least one pixel each way even when r is reversed,
        // so the copy into the framed image always has a source.
        m.Reallocate(std::max<LONG>(1, r.right - r.left + 1), std::max<LONG>(1, r.bottom - r.top + 1), 8);
        m.Set(255);
    }

    if (f.Flags1 & bit(11)) {
        if (f.Flags2 & bit(7)) {
            if (f.Flags3 & bit(0))
                ImageThinning(m, 1);
            // The limit is four times the normal 40 because a cut enlarged to double size has four
            // times as many pixels in the same dot.
            ClearLinearDots(m, 160);
        } else {
            ClearLinearDots(m, 40);
        }
    }
    // The default is 1. With Flags3 bit 3 it is 4, or for an enlarged field an eighth of the mask
    // height but not under 8: 120 rows give 15, 40 rows give 8.
    int dirt = 1;
    if (f.Flags3 & bit(3))
        dirt = (f.Flags2 & bit(7)) ? std::max(8, m.GetHeight() / 8) : 4;
    if (!(f.Flags2 & bit(6)))
        fnQuindle_Remove_Top_Dirth(m, dirt);
    if (!(f.Flags2 & bit(11)))
        fnQuindle_Remove_Bot_Dirth(m, dirt);

    // Has to come before the border is added, since the offsets used there refer to the bare mask.
    clearMarks(run, f, index, line, r0, m);
    if ((f.Flags2 & bit(0)) && !(run.templateFlags & kTplAllChains))
        If_Need_Invert_Do(m);

    CImage fin(m.GetWidth() + 2 * kBorder, m.GetHeight() + 2 * kBorder, 8);
    fin.Set(255);
    RECT mr = wholeOf(m);
    Copy_Rect_2_ImgCenter(m, fin, &mr);
    // Judged on the mask without its border; the 20 added pixels would make a narrow field look
    // less tall.
    const int turns = FieldQuarterTurns(f, m.GetWidth(), m.GetHeight());
    if (turns)
        fin.Rotate90ClockWise(turns);
    FilterFinalFieldImage(f, fin, run.segMode);
    if (f.Flags5 & (1u << 8)) {
        RECT cols = mr, src = r0;
        if (f.Flags3 & bit(4))
            matcher.CleanFieldEdgeRows(fin, &cols, &src, (f.Flags2 & bit(7)) != 0, g_fFieldScale, index, true,
                                       false);
        if (f.Flags3 & bit(5))
            matcher.CleanFieldEdgeRows(fin, &cols, &src, (f.Flags2 & bit(7)) != 0, g_fFieldScale, index,
                                       false, true);
    }
    // A colour field drops the mask made so far: the file gets the untouched 24-bit cut of work
    // instead. The copy is given right and bottom plus 1, matching the inclusive size of r0.
    if (colourField) {
        fin.Reallocate(r0.right - r0.left + 1, r0.bottom - r0.top + 1, 24);
        fin.Set(255);
        fnQuindle_CopyImg2Img(fin, 0, 0, run.work, r0.left, r0.top, r0.right + 1, r0.bottom + 1);
    }
    // Set only now because fin may have been rotated or reallocated above; the values must be in
    // place before the export.
    LONG xppm = 0, yppm = 0;
    FieldImageResolution(image, run.templateParam, xppm, yppm);
    fin.SetXPelsPerMeter(xppm);
    fin.SetYPelsPerMeter(yppm);
    const CString path = FieldImagePath(name, L".bmp");
    fin.ExportFile(path);

    RECT recordRect = r0;
    const bool barcode1 = name.Compare(L"BarCode_1D") == 0;
    const bool barcode2 = name.Compare(L"BarCode_2D") == 0 || name.Compare(L"BarCode_2DCompact") == 0;
    // Barcodes are written a second time to the same path, replacing the mask by a cut of the card
    // with up to 20 pixels more on each side. The record then carries the wider rectangle too.
    if ((barcode1 || barcode2) && f.ChainMatch == 1) {
        recordRect = clipTo(image, widen(r0, 20));
        image.Crop(recordRect, 255, &fin);
        // Turns a clearly upright 2D code: 100 by 160 is turned (300 < 320), 100 by 150 is not
        // (300 against 300).
        if (barcode2 && 3 * fin.GetWidth() < 2 * fin.GetHeight())
            fin.Rotate90ClockWise(1);
        fin.SetXPelsPerMeter(xppm);
        fin.SetYPelsPerMeter(yppm);
        fin.ExportFile(path);
    }
    if (g_bEuropeHealthCard && name.Compare(L"State") == 0) {
        CString file = path;
        FindEuropStateByCode(file, fin);
    }
    if (!(f.Flags4 & bit(14)))
        writeImage(run.colourCut, name, L"_color.bmp");
    // 3 is no plane index, as planes run from 0 to 2; it stands for fields with a mark search,
    // which draws on several planes.
    const int recordPlane = (f.Flags3 & (bit(6) | bit(7))) ? 3 : plane;
    fnQuindle_Add_AOI(recordRect, 0, AoiOperationMaskFromField(f), path, matcher.GetFieldName(index),
                      matcher.GetFieldCharSet(index), index, recordPlane, line ? line->GradAv : 0.0f, fin,
                      run.colourCut, g_fFieldScale, f.Flags4, f.Params);
}

} // namespace

// Changes fin in place, each step switched by its own flag bits. The order matters, since every
// step works on what the one before left: frames and specks go first, characters are widened and
// joined last.
void FilterFinalFieldImage(const FIELD_INFO& f, CImage& fin, int segMode) {
    const bool enlarged = f.Flags2 & bit(7);
    if (f.Flags1 & bit(1))
        fnQuindle_Remove_Frames(fin, (f.Flags2 & (bit(0) | bit(1))) ? 8 : 20);
    if (f.Flags3 & bit(0))
        ImageThinning(fin, 1);
    // The later settings override the earlier ones: 9, then 20, then the template's own number.
    // Only an enlarged field in mode 2 doubles the result, 20 becoming 40, and 0 or less skips the
    // step.
    int dirt = 0;
    if (f.Flags1 & bit(4))
        dirt = 9;
    if (f.Flags1 & bit(8))
        dirt = 20;
    if (f.Flags4 & bit(1))
        dirt = f.Params[1];
    if (enlarged && segMode == 2)
        dirt *= 2;
    if (dirt > 0)
        ImageClrDirth(fin, dirt, (f.Flags4 & bit(10)) ? f.Params[10] : 0);
    const bool highRes = g_nInputDpiX > 500 && g_nInputDpiY > 500;
    // Doubled once for an enlarged field or a card above 500 dpi in both directions; both together
    // still give 14.
    const int barSize = enlarged || highRes ? 14 : 7;
    if ((f.Flags1 & bit(0)) && fnQuindle_GetOcrType() != kEngineVorn)
        DelMidBars(fin, barSize, enlarged, g_bFloridaCard);
    if (f.Flags5 & (1u << 3))
        DisconnectChars(fin, barSize, enlarged, true);
    if (f.Flags3 & bit(9)) {
        // The same two bits that spare the top and bottom edge in addField spare them here.
        const bool top = !(f.Flags2 & bit(6)), bottom = !(f.Flags2 & bit(11));
        if (g_nConnectedDevice == 0) {
            fnQuindle_RemoveTopBotDirth_ByHisto(fin, top, bottom);
        } else {
            fnQuindle_RemoveTopBotDirth_ByHisto_Tulk(fin, top, bottom);
            fnQuindle_RemoveTopBotDirth_ByHisto(fin, (f.Flags3 & bit(4)) != 0, (f.Flags3 & bit(5)) != 0);
        }
    }
    if (f.Flags3 & bit(2))
        fnQuindle_RemoveAsterix(fin);
    if (f.Flags1 & bit(2))
        ImageWidenningSpacial(fin);
    if (f.Flags1 & bit(3))
        ImageConnect(fin);
}

// Packs the field's colour switches into one word. Flags2 bits 12 to 14 become bits 0 to 2 and
// Flags3 bits 11 to 13 become bits 8 to 10, so Flags3 0x2800 gives 0x500. All three low bits
// together mean a colour field, not three extractions, and the low four bits are then cleared.
// colourField may be null.
unsigned int FieldPreProcessingSelection(const FIELD_INFO& f, bool* colourField) {
    unsigned int sel = (f.Flags2 >> 12) & 0x7;
    if (f.Flags2 & bit(5))
        sel |= kSelExtractBlack;
    sel |= static_cast<unsigned int>((f.Flags3 >> 11) & 0x7) << 8;
    if (f.Flags3 & bit(14))
        sel |= kSelFilterYellow;
    if (f.Flags3 & bit(10))
        sel |= kSelFilterColoured;
    const bool colour = (sel & 0x7) == 0x7;
    if (colour)
        sel &= ~0xFu;
    if (colourField)
        *colourField = colour;
    return sel;
}

// Not a pure query: a template scale also sets Flags2 bit 7 in the caller's record, and the bit
// stays set. The parameter counts sixteenths, so 24 gives 1.5.
float FieldCutScale(FIELD_INFO& f) {
    if (f.Flags4 & bit(7)) {
        f.Flags2 |= bit(7);
        return f.Params[7] / 16.0f;
    }
    return (f.Flags2 & bit(7)) ? 2.0f : 1.0f;
}

// Values of 64 and more are held to 60, so a result of 64 or above comes only from the added 64:
// value 20 gives 20 or 84, value 100 gives 60 or 124.
int FieldMinimaZoneRadius(const FIELD_INFO& f) {
    int radius = f.Value >= 64 ? 60 : static_cast<int>(f.Value);
    if ((f.Flags5 & (1u << 5)) && !(f.Flags1 & bit(12)) && !(f.Flags1 & bit(7)))
        radius += 64;
    return radius;
}

// Both limits are strict: 30 by 121 is turned, 30 by 120 and 20 by 200 are not. A template may
// choose 0 to 3 turns itself, where 0 leaves the tall image as it is; otherwise it is one.
int FieldQuarterTurns(const FIELD_INFO& f, int innerWidth, int innerHeight) {
    if (innerHeight <= 4 * innerWidth || innerWidth <= 20)
        return 0;
    return (f.Flags4 & bit(12)) ? (f.Params[12] & 3) : 1;
}

// The card's own resolution is used when it lies between about 150 and 1200 dpi, else 300 dpi. A
// template value of 50 or more overrides both axes: 500 dpi gives 500 * 10000 / 254 = 19685 pixels
// per metre.
void FieldImageResolution(const CImage& img, int templateDpi, LONG& xPelsPerMeter, LONG& yPelsPerMeter) {
    constexpr LONG k300Dpi = 11811;
    const LONG x = img.GetXPelsPerMeter(), y = img.GetYPelsPerMeter();
    xPelsPerMeter = x >= 5900 && x <= 47200 ? x : k300Dpi;
    yPelsPerMeter = y == x ? xPelsPerMeter : k300Dpi;
    if (templateDpi >= 50)
        xPelsPerMeter = yPelsPerMeter = static_cast<LONG>(templateDpi * 10000LL / 254);
}

// Joins the three parts as they are and puts no separator between folder and name.
CString FieldImagePath(const wchar_t* fieldName, const wchar_t* suffix) {
    CString path = g_resultsFolder;
    path += FieldFileStem(fieldName);
    path += suffix;
    return path;
}

// Resets the match results and the recorded fields first, so the run starts from nothing, then
// asks the matcher for one field after another. The band images must already be filled for modes 1
// and 2.
void AddTextFieldImages(CImage& image, CImage& work, const STATES_LIST_ITEM& state, int templateFlags,
                        int templateParam) {
    CStatesId& matcher = GlobalIdClass;
    matcher.ResetMatchResults();
    fnQuindle_Init_AOIs();
    // Turns a percentage into a level of 128 in the upper half of the word: 50 gives 64, stored as
    // 0x400000.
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
        // A negative index ends the run; a match without a field record is passed over and the
        // loop goes on.
        const int index = matcher.GetNextMatchedField(&plane, &box, &field, &line, name, &level);
        if (index < 0)
            break;
        if (field)
            addField(run, index, plane, box, *field, line, name, binariser);
    }
    // Written after the loop, so the file also shows the chains expanded for single fields.
    if (planes)
        run.chains.ExportFile(FieldImagePath(L"Timg", L".bmp"));
}
