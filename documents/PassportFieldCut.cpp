// Cutting the matched fields of a passport page into the table of areas of interest.
#include "documents/PassportFieldCut.h"

#include "documents/MrzLines.h"
#include "identify/DocumentTemplates.h"
#include "state/VehicleDocGlobals.h"

#include "CContours.h"
#include "CStatesId.h"
#include "identify/AoiTable.h"
#include "identify/FieldPreProcessing.h"
#include "identify/IdentifySettings.h"
#include "imaging/binarise/CNormalIDhandling.h"
#include "imaging/colour/BandMasks.h"
#include "imaging/colour/RingFilter.h"

#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleFilters.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The OCR engine type (ABBYY) for which no tall characters are cut.
constexpr int kEngineAbbyy = 3;

bool bit(unsigned v, int b) {
    return ((v >> b) & 1u) != 0;
}

// Translates the field's flags into the selection word handed to ApplyFieldPreProcessing. Flags2
// bits 12 and 13 together give 0x3. The bits from Flags3 11 to 14 are added on the passport road
// only, and the last of them is 0x1000, not the next power of two after 0x400.
unsigned preProcessingMask(const FIELD_INFO& f, PassportCutRoad road) {
    unsigned m = 0;
    m |= bit(f.Flags2, 12) ? 0x1u : 0u;
    m |= bit(f.Flags2, 13) ? 0x2u : 0u;
    m |= bit(f.Flags2, 14) ? 0x4u : 0u;
    m |= bit(f.Flags2, 5) ? 0x8u : 0u;
    m |= bit(f.Flags3, 10) ? 0x8000u : 0u;
    if (road == PassportCutRoad::Passport) {
        m |= bit(f.Flags3, 11) ? 0x100u : 0u;
        m |= bit(f.Flags3, 12) ? 0x200u : 0u;
        m |= bit(f.Flags3, 13) ? 0x400u : 0u;
        m |= bit(f.Flags3, 14) ? 0x1000u : 0u;
    }
    return m;
}

// Builds the mask stored with a passport text area. The low three bits are the enabled planes, so
// planes 0 and 2 with Flags2 bit 7 give 0x1005. CutPassportTextFields reads 0x1000 back to choose
// the area's offset.
AOI_OperationMasks operationMask(const FIELD_INFO& f) {
    AOI_OperationMasks m = 0;
    for (int p = 0; p < 3; ++p)
        if (f.PlaneEnable[p])
            m |= 1u << p;
    m |= bit(f.Flags2, 9) ? 0x400u : 0u;
    m |= bit(f.Flags2, 10) ? 0x800u : 0u;
    m |= bit(f.Flags2, 7) ? 0x1000u : 0u;
    m |= bit(f.Flags3, 6) ? 0x2000u : 0u;
    m |= bit(f.Flags3, 7) ? 0x4000u : 0u;
    m |= bit(f.Flags1, 14) ? 0x8000u : 0u;
    m |= bit(f.Flags1, 9) ? 0x10000u : 0u;
    m |= bit(f.Flags1, 10) ? 0x20000u : 0u;
    m |= bit(f.Flags4, 9) ? 0x40000u : 0u;
    m |= bit(f.Flags1, 15) ? 0x100000u : 0u;
    return m;
}

// Right and bottom are inclusive, hence the - 1. A rectangle wholly outside comes back inverted:
// 700 to 720 on a page 640 wide becomes 700 to 639, so a caller has to compare the edges before
// cropping.
RECT clipped(RECT r, const CImage& img) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, img.GetWidth() - 1);
    r.bottom = std::min<LONG>(r.bottom, img.GetHeight() - 1);
    return r;
}

// The field's glyph image from the per-band inks (or one minima-zone pass of the recombined bands).
void bandGlyphs(CImage& fieldImage, CImage& glyphs, FIELD_INFO& f, int i, RECT& r, MATCHED_FIELD_STATS& stats,
                CNormalIDhandling& handler) {
    const int w = fieldImage.GetWidth(), h = fieldImage.GetHeight();
    bool bands[3] = {f.PlaneEnable[0] != 0, f.PlaneEnable[1] != 0, f.PlaneEnable[2] != 0};
    const bool above = bit(f.Flags3, 6), below = bit(f.Flags3, 7);
    const bool oneBinarisation = bit(f.Flags4, 9);
    CImage planes[3];
    // Blue in plane 0 and red in plane 2 here.
    Split_Image_RGB(fieldImage, planes[2], planes[1], planes[0]);
    if (oneBinarisation) {
        CImage combined;
        Combine_Images_2RGB(planes[2], planes[1], planes[0], combined);
        // The cap keeps the level below 64, leaving that bit free for the flag added next. A Value
        // of 80 becomes 60 and 63 stays 63; with Flags5 bit 5 they become 124 and 127.
        int level = static_cast<int>(f.Value) > 63 ? 60 : static_cast<int>(f.Value);
        if (bit(f.Flags5, 5))
            level += 64;
        fnQuindle_LocateMinimasZonesCol(combined, glyphs, bands, level, f.Params[9]);
        // The single result is cleaned under plane number 1, and the return skips the merge
        // because there are no separate band masks.
        CleanFieldGlyphImage(1, i, &r, glyphs, g_PassportWorkImage, &f, &stats, above, below);
        return;
    }
    CImage masks[3];
    for (int p = 0; p < 3; ++p) {
        // Every mask starts white, so a disabled plane adds no ink and the merge still receives
        // three images of one size.
        masks[p] = CImage(w, h, 8);
        masks[p].Set(255);
        masks[p].SetDPI(300, 300);
    }
    int levels[3] = {static_cast<int>(f.Value), static_cast<int>(f.Value), static_cast<int>(f.Value)};
    for (int p = 0; p < 3; ++p) {
        if (!bands[p])
            continue;
        g_PlaneGlyphImages[p] = CImage(w, h, 8);
        CImage band(planes[p]);
        // Flags1 bit 12 chooses the binarisation for the whole field. Either way it works on band,
        // a copy, and the result replaces the blank mask before cleaning.
        if (bit(f.Flags1, 12)) {
            fnQuindle_img_OCR(band, levels, bands, 100);
        } else {
            handler.BinarizeBand(band, static_cast<int>(f.Value), &f, p);
        }
        masks[p] = band;
        CleanFieldGlyphImage(p, i, &r, masks[p], g_PassportWorkImage, &f, &stats, above, below);
    }
    glyphs = CImage(w, h, 8);
    Merge_BandMasks_Aligned(masks[0], masks[1], masks[2], glyphs, bands);
}

} // namespace

// Takes its marks from mainContours, whose candidates are emptied once per field before the glyph
// image is made. It therefore has to run after the glyph work of the same field and before the
// next field starts. With neither mark flag set, glyphs stays untouched.
void ClearPassportFieldMarks(int fieldIndex, const FIELD_INFO& f, CImage& glyphs, const RECT& r,
                             int templateFlags) {
    const bool above = bit(f.Flags3, 6), below = bit(f.Flags3, 7);
    if (!above && !below)
        return;
    const bool pairsOnly = (templateFlags & 0x10) != 0;
    // The marks are mapped into the glyph image at its own scale, doubled for a scale-2 field, below as
    // above (a scale of 0 would fold every mark below onto the corner pixel).
    const float markScale = bit(f.Flags2, 7) ? 2.0f : 1.0f;
    for (int p = 0; p < 3; ++p) {
        if (!f.PlaneEnable[p])
            continue;
        if (above)
            mainContours.ClearLatinUpperTags2(fieldIndex, glyphs, r.left, r.top, pairsOnly, -1, markScale);
        if (below)
            mainContours.ClearLatinLowerTags2(fieldIndex, glyphs, r.left, r.top - 1, pairsOnly, -1,
                                              markScale);
    }
}

// Returns the mask of the last field cut, or 0 when none was cut or the page is not 24-bit. The
// page is altered on the way: marks painted out and colours filtered for one field stay so for
// later fields that overlap it. The passport road turns fields by slope, the MRZ road by angleDeg.
AOI_OperationMasks CutPassportTextFields(CImage& page, float meanSlope, float angleDeg,
                                         PassportCutRoad road) {
    AOI_OperationMasks lastMask = 0;
    if (page.GetBitCount() != 24)
        return lastMask;
    const bool mrz = road == PassportCutRoad::MrzOnly;
    GlobalIdClass.ResetMatchResults();
    fnQuindle_Init_AOIs();
    CNormalIDhandling handler(&mainContours);
    FIELD_INFO* field = nullptr;
    MATCHED_FIELD_STATS stats{};
    CString name;
    // The limit ends the loop even if the matcher never reports the end of its list.
    for (int guard = 0; guard < kMaxMatchResults; ++guard) {
        const int i = GlobalIdClass.GetNextMatchedFieldStats(&field, &stats, name);
        if (i < 0 || !field)
            break;
        FIELD_INFO& f = *field;
        // a. The field's size, centre and turn.
        int w = stats.maxRight - stats.minLeft + 20;
        // The taller end of the line sets the height, so a line whose ends differ is not cut short
        // at the higher one.
        const int bandHeight = std::max(stats.leftBottom - stats.leftTop, stats.rightBottom - stats.rightTop);
        int h = bandHeight + (mrz ? 15 : 11);
        // The width above includes 20 spare pixels, 10 on each side: edges 100 and 300 give a
        // width of 220, a centre of 200 and a rectangle from 90 to 310.
        const int cx = (stats.minLeft + stats.maxRight) / 2;
        // The height of the fitted line at the centre: slope 0.02 and intercept 500 at x 200 give
        // 504.
        const int cy = static_cast<int>(stats.slope * cx + stats.intercept);
        // As 11 or 15 was added to the height, this skips only bands whose bottom lies above their
        // top, such as -4 + 11 = 7.
        if (h <= 7)
            continue;
        // On the passport road a field wider than 800 pixels follows its own slope and a narrower
        // one the mean, since an error of one pixel tilts a short line more. A slope of 0.02 is
        // about 1.15 degrees.
        const double fieldAngle = mrz ? angleDeg : std::atan(w > 800 ? stats.slope : meanSlope) * 180.0 / kPi;
        // b. Its rectangle in the page.
        RECT r{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
        const bool scale2 = bit(f.Flags2, 7) || bit(f.Flags4, 7);
        float glyphScale = scale2 ? 2.0f : 1.0f;
        // Params[7] counts sixteenths: 24 gives 1.5. This replaces the 2.0 set above, also when
        // both scale flags are on.
        if (bit(f.Flags4, 7))
            glyphScale = f.Params[7] * 0.0625f;
        g_fFieldScale = glyphScale;
        const bool above = bit(f.Flags3, 6), below = bit(f.Flags3, 7);
        // c. Marks merged with their letters cut off the characters that stand taller than the line,
        // on every enabled plane that has the field's line, and painted out of the page.
        if (bit(f.Flags3, 8) && fnQuindle_GetOcrType() != kEngineAbbyy) {
            // Emptied for each field, so that ClearTagsAOIs below paints out only the areas
            // gathered by this field's planes.
            mainContours.ClearTagsAOIsVect();
            for (int p = 0; p < 3; ++p) {
                CHAIN_INFO* chain = nullptr;
                if (!f.PlaneEnable[p] || GlobalIdClass.GetMatchedChain(p, &chain) < 0 || !chain)
                    continue;
                mainContours.CutTallChars(p, i, page, chain, above, below, true, -1, -1);
            }
            mainContours.ClearTagsAOIs(page);
        }
        // d. The colour cut.
        const bool colourCut = !bit(f.Flags4, 14);
        CImage colour;
        if (colourCut) {
            // Cropped before the colour filters below change the page, so the colour image keeps
            // the unfiltered colours; the marks of step c are already gone from it. The passport
            // road adds two pixels on every side.
            RECT c = mrz ? r : RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
            c = clipped(c, page);
            if (c.right >= c.left && c.bottom >= c.top)
                page.Crop(c, 255, &colour);
        }
        // e. Colour filters on the page.
        const RECT inPage = clipped(r, page);
        if (bit(f.Flags2, 5))
            Extruct_Black_Pixels_Aoi(page, inPage);
        if (bit(f.Flags3, 11))
            Filter_Red_Pixels_Aoi(page, inPage);
        if (!mrz && bit(f.Flags3, 12))
            Filter_Green_Pixels_Aoi(page, inPage);
        if (bit(f.Flags3, 13))
            Filter_Blue_Pixels_Aoi(page, inPage);
        if (!mrz && bit(f.Flags3, 14))
            Filter_Yellow_Pixels_Aoi(page, inPage);
        // f. The field image, straightened.
        int fw = w, fh = h;
        if (mrz && bit(f.Flags2, 7))
            fw *= 2, fh *= 2;
        CImage fieldImage(fw, fh, 24);
        RotateImage2Image(page, static_cast<float>(cx), static_cast<float>(cy), fieldImage,
                          static_cast<float>(fieldAngle));
        fieldImage.SetXPelsPerMeter(page.GetXPelsPerMeter());
        fieldImage.SetYPelsPerMeter(page.GetYPelsPerMeter());
        // g. Pre-processing, with F1 bit 13 and F2 bit 4 exchanged around it.
        RECT inner{0, 0, fw - 1, fh - 1};
        unsigned selection = preProcessingMask(f, road);
        // Both new words are computed from these saved copies, because the second exchange would
        // otherwise read a bit the first had already changed. f refers to the matcher's own field
        // record, so the originals must be put back after the call for later readers of the flags.
        const UINT16 f1 = f.Flags1, f2 = f.Flags2;
        f.Flags1 = static_cast<UINT16>((f1 & ~0x2000u) | (bit(f2, 4) ? 0x2000u : 0u));
        f.Flags2 = static_cast<UINT16>((f2 & ~0x10u) | (bit(f1, 13) ? 0x10u : 0u));
        ApplyFieldPreProcessing(fieldImage, colourCut ? &colour : nullptr, &inner, &f, 2, &selection);
        f.Flags1 = f1;
        f.Flags2 = f2;
        // Pre-processing may have resized a scale-2 field, and the ring and crop rectangles below
        // must fit the image as it is now.
        if (bit(f.Flags2, 7)) {
            fw = fieldImage.GetWidth();
            fh = fieldImage.GetHeight();
        }
        // h. to j. The glyph image.
        mainContours.Clear_TagsCandidate();
        CImage glyphs;
        if (!bit(f.Flags1, 7)) {
            bandGlyphs(fieldImage, glyphs, f, i, r, stats, handler);
        } else {
            RECT ring{5, 5, fw - 6, fh - 6};
            bool bands[3] = {f.PlaneEnable[0] != 0, f.PlaneEnable[1] != 0, f.PlaneEnable[2] != 0};
            CImage combined;
            RingFilter_Threshold_Aoi_Col(fieldImage, combined, &ring, static_cast<int>(f.Value), bands,
                                         bit(f.Flags2, 1));
            // Inclusive edges: 220 by 51 is cut to 216 by 49, the same size that the fallback
            // below computes.
            const RECT crop{2, 1, fw - 3, fh - 2};
            CImage cut;
            // Without an 8-bit filter result a white image of the same size stands in, so the
            // later steps run unchanged. The minimum of 1 keeps its size positive for tiny fields.
            if (combined.GetBitCount() == 8)
                combined.Crop(crop, 255, &cut);
            else
                cut = CImage(std::max(1, fw - 4), std::max(1, fh - 2), 8), cut.Set(255);
            CImage masks[3];
            for (int p = 0; p < 3; ++p) {
                // The ring filter gives one result for all planes, so each enabled plane cleans
                // its own copy of it, and a disabled one is blanked to add nothing to the merge.
                masks[p] = cut;
                if (bands[p])
                    CleanFieldGlyphImage(p, i, &r, masks[p], g_PassportWorkImage, &f, &stats,
                                         bit(f.Flags3, 6), bit(f.Flags3, 7));
                else
                    masks[p].Set(255);
            }
            glyphs = CImage(cut.GetWidth(), cut.GetHeight(), 8);
            Merge_BandMasks_Aligned(masks[0], masks[1], masks[2], glyphs, bands);
        }
        // k. The marks found above and below the letters, cleared from the glyph image.
        ClearPassportFieldMarks(i, f, glyphs, r, GlobalIdClass.GetSelectedTemplateFlags());
        // l. The files.
        glyphs.SetXPelsPerMeter(page.GetXPelsPerMeter());
        glyphs.SetYPelsPerMeter(page.GetYPelsPerMeter());
        const CString stem = FieldFileStem(name);
        CString path;
        path.Format(L"%s%s.bmp", g_resultsFolder.GetString(), stem.GetString());
        glyphs.ExportFile(path);
        if (colourCut) {
            CString colourPath;
            colourPath.Format(L"%s%s_color.bmp", g_resultsFolder.GetString(), stem.GetString());
            colour.ExportFile(colourPath);
        }
        // m. The area record.
        AOI_OperationMasks mask = mrz ? (bit(f.Flags2, 7) ? 0x1000u : 0u) : operationMask(f);
        RECT area = r;
        // Both edges of each axis move together, so the size is kept: 90 to 310 is stored as 105
        // to 325, or as 97 to 317 with the area 10 lower for scale 2. Only the copy moves; r stays
        // as cut.
        const int dx = (mask & 0x1000u) ? 7 : 15, dy = (mask & 0x1000u) ? 10 : 0;
        area.left += dx, area.right += dx, area.top += dy, area.bottom += dy;
        fnQuindle_Add_AOI(area, 0, mask, path, name, f.CharSet, i, 0, 0.0f, glyphs, colour, glyphScale,
                          mrz ? 0 : f.Flags4, mrz ? nullptr : f.Params);
        // Fields skipped by the height test never get here, so they do not affect the returned
        // mask.
        lastMask = mask;
    }
    Trace("End of Field Analysis 4 Passport ....\n");
    return lastMask;
}

// Pixels come from source; page supplies only the resolution. The given mask is stored unchanged
// with every area.
void CutPassportNonTextFields(CImage& source, const CImage& page, AOI_OperationMasks mask) {
    RECT r{};
    FIELD_INFO* field = nullptr;
    CString name;
    int flags = 0, bit12 = 0;
    unsigned char value = 0;
    // Fields are numbered from 1, and the first negative answer ends the list.
    for (int n = 1; n <= kMaxTemplateFields; ++n) {
        const int i = GlobalIdClass.GetNthNonTextField(&r, &field, name, n, &flags, &bit12, &value);
        if (i < 0)
            break;
        // The edges are inclusive: 10 to 19 is 10 pixels wide. The copy below takes its right and
        // bottom as exclusive, hence its + 1.
        const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
        if (w <= 0 || h <= 0)
            continue;
        CImage image(w, h, 24);
        image.Set(255);
        fnQuindle_CopyImg2Img(image, 0, 0, source, r.left, r.top, r.right + 1, r.bottom + 1);
        image.SetXPelsPerMeter(page.GetXPelsPerMeter());
        image.SetYPelsPerMeter(page.GetYPelsPerMeter());
        CString path;
        path.Format(L"%s%s.bmp", g_resultsFolder.GetString(), FieldFileStem(name).GetString());
        image.ExportFile(path);
        CImage colour(image);
        // The rectangle is stored without the offset that text areas get, at scale 1.0, and the
        // colour image is a plain copy because nothing was binarised.
        fnQuindle_Add_AOI(r, 0, mask, path, L"", L"", i, 0, 0.0f, image, colour, 1.0f, 0, nullptr);
    }
}
