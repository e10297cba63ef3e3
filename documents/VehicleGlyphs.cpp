// The glyph cutting of the vehicle documents: straightened field cuts, the clean-up steps chosen by the
// template's flag words, one binary image per enabled plane and its area record.
#include "documents/VehicleGlyphs.h"

#include "CContours.h"
#include "CMat.h"
#include "CStatesId.h"
#include "CVector.h"
#include "ContourRecords.h"
#include "OCR_CdetectTags.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleDocuments.h"
#include "QuindleFilters.h"
#include "QuindleIdentify.h"
#include "QuindleImaging.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"
#include "documents/VehicleTemplateSearch.h"
#include "identify/AoiTable.h"
#include "identify/TextFieldImages.h"
#include "imaging/colour/BackgroundThresholds.h"
#include "imaging/colour/RingFilter.h"
#include "imaging/edges/CGrad.h"
#include "imaging/edges/Canny.h"
#include "state/IdentifyGlobals.h"
#include "state/VehicleDocGlobals.h"

#include "CRect.h"
#include "CStopWatch.h"
#include "CString.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <vector>

namespace {

// The matched fields of the page are walked one by one, and each goes through cutField: its box is
// scaled, turned level about its centre, optionally enlarged, contrast-stretched and freed of its
// margin. The cut is then split into three colour planes, and each enabled plane is binarised,
// cleaned, exported as a bitmap and recorded. The flag words in FIELD_INFO choose the steps, while
// their order is fixed. Planes, reference images and contours live in shared globals that the next
// field overwrites, so fields must be handled one at a time.
constexpr double kRadToDeg = 57.29578;
constexpr int kFieldSpotLimit = 250;
constexpr int kSpots = 6000;
constexpr int kChains = 1536;
constexpr int kFieldBuffer = 3;
constexpr int kMaxHills = 8;
constexpr int kCannyTable = 4096;
// 300 dots per inch in the pixels-per-metre unit of bitmap headers: 300 / 0.0254 = 11811.
constexpr LONG kPelsPerMetre300 = 11811;

// Mask of flag n, counted from 0, so bit(6) is 64. The flag words are 16 bits wide: for n from 16
// to 31 the cast leaves 0 and the test never succeeds.
constexpr UINT16 bit(int n) {
    return static_cast<UINT16>(1u << n);
}

// The steps of one plane's binary image after the binarisation, in their fixed order.
void cleanPlane(CImage& out, const FIELD_INFO& f, int fieldIndex, CImage& field, CVector<CPoint>& lines,
                float lineAngle) {
    // The cut was enlarged to twice its size, so the bar and dot limits below grow with it (7 to
    // 14, 20 to 30).
    const bool doubled = f.Flags2 & bit(7);
    if (f.Flags1 & bit(3))
        ImageConnect(out);
    if (f.Flags4 & bit(6))
        fnQuindle_RemoveHLines(out, lines, lineAngle);
    if (f.Flags3 & bit(4))
        fnQuindle_Remove_Top_Dirth(out, (f.Flags3 & bit(3)) ? 10 : 5);
    // An eighth of the height but at least 8: 80 rows give 10, 40 rows give 8.
    if (f.Flags3 & bit(5))
        fnQuindle_Remove_Bot_Dirth(out, std::max(out.GetHeight() / 8, 8));
    if (f.Flags3 & bit(6)) {
        // The spots of buffer 3 are those of this field's plane, so the marks are sought on the field's
        // own colour cut, over all of it.
        mainContours.Clear_TagsCandidate();
        RECT whole{0, 0, field.GetWidth() - 1, field.GetHeight() - 1};
        mainContours.Find_RectTagsCandidate(kFieldBuffer, fieldIndex, field, true, false, whole, 0,
                                            field.GetHeight() - 1, false, -1);
        mainContours.ClearLatineTags(out, kFieldBuffer);
    }
    if (f.Flags1 & bit(0))
        DelMidBars(out, doubled ? 14 : 7, false, false);
    if (f.Flags1 & bit(1))
        fnQuindle_Remove_Frames(out, 10);
    if (f.Flags1 & bit(2))
        ImageWidenningSpacial(out);
    if (f.Flags3 & bit(0))
        ImageThinning(out, 1);
    if (f.Flags3 & bit(9))
        fnQuindle_RemoveTopBotDirth_ByHisto(out, true, true);
    if (f.Flags1 & bit(4))
        ImageClrDirth(out, (f.Flags4 & bit(1)) ? f.Params[1] : 8, 0);
    if (f.Flags1 & bit(8))
        ClearDotsLine(out, doubled ? 30 : 20);
    if (f.Flags2 & bit(8))
        fnQuindle_ClearBotLine(out);
    if (f.Flags4 & bit(5))
        fnQuindle_SeparateSlash(out);
}

// Plane p of the field into out: by the ring filter, or by the threshold map drawn along the plane's
// own edges.
void binarisePlane(CImage& plane, CImage& reference, CImage& out, const FIELD_INFO& f, const RECT& area,
                   int stretch, bool smooth) {
    const int offset = static_cast<int>(f.Value);
    // The ring filter needs no edges, so this path leaves the reference image as the caller
    // cleared it, does not refill the contour buffer and ignores stretch and smooth.
    if (f.Flags1 & bit(7)) {
        RECT r = area;
        RingFilter_Threshold(plane, out, &r, offset, (f.Flags2 & bit(1)) != 0);
        return;
    }
    std::vector<uint32_t> table(kCannyTable, 0u);
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    // Size 0 leaves the edge pass unbounded; 32 bounds it.
    g_Canny.Edges2Contours(plane, gradient, edges, kFieldBuffer, table.data(), 5,
                           (f.Flags1 & bit(6)) ? 32 : 0, 1, stretch, smooth, true, 4);
    // Works on the contours that the edge pass has just put into the buffer, so it cannot come
    // before it.
    mainContours.Calc_Spots_Gvalues(kFieldBuffer, plane, -1, -1, -1, -1);
    CMat mat;
    HIST_HILL hills[kMaxHills + 1] = {};
    const CRect rect(area);
    const int n = mat.FindImageHistHills(plane, &rect, hills, kMaxHills);
    // Stays at 250 when the histogram shows no hill; otherwise the hills and g_DVLAHillFactor
    // decide.
    int t = 250;
    if (n >= 1) {
        int confidence = 0;
        t = mat.ThresholdFromHills(hills, n, 0, g_DVLAHillFactor, &confidence);
    }
    // The map is built in the caller's zeroed reference image: contours drawn first, then
    // smoothed, and only then is the plane compared with it.
    mainContours.Draw_All_Contours_OnTimg(kFieldBuffer, plane, reference, 20, t, 10, 0.0f, false);
    reference.Smooth();
    Threshold_By_RefImage(plane, reference, out, false, offset);
}

void cutField(CImage& page, float slopeDeg, int fieldIndex, FIELD_INFO& f, CHAIN_INFO* chain, int scale,
              int stretch, bool smooth) {
    const RECT line{chain->Left, chain->Top, chain->Right, chain->Bottom};
    DvlaFieldCut cut;
    // A box with nothing to cut ends the field here, with neither a file nor an area record.
    if (!DVLAFieldCutBox(line, scale, page.GetWidth(), page.GetHeight(), cut))
        return;
    int w = cut.w, h = cut.h;
    const RECT area{1, 1, w - 1, h - 1};
    const bool ruled = f.Flags4 & bit(6);
    const bool doubled = f.Flags2 & bit(7);

    // A ruled field gets 10 extra pixels on each side. The line search finds no band edge in the
    // outermost four rows, so without the margin a line at the field's border would be missed.
    CImage field(ruled ? w + 20 : w, ruled ? h + 20 : h, 24);
    RotateImage2Image(page, cut.cx, cut.cy, field, slopeDeg);
    int m = 10;
    if (doubled) {
        field.Scale(field.GetWidth() * 2, field.GetHeight() * 2);
        // The new size still includes the margin: a ruled cut 100 wide is 120 with margin and 240
        // doubled, and the crop below brings it to 200.
        w = field.GetWidth();
        h = field.GetHeight();
        m = 20;
    }
    if (f.Flags1 & bit(13))
        fnQuindle_HistogramStratch(field, 0.02f, 255);
    if (f.Flags3 & bit(1)) {
        g_Grad.DoGaussianSmooth(field);
        // This weaker stretch is skipped when the full one has already run.
        if (!(f.Flags1 & bit(13)))
            fnQuindle_HistogramStratch(field, 0.02f, 95);
    }

    CVector<CPoint> lines[3];
    float lineAngle[3] = {0.0f, 0.0f, 0.0f};
    if (ruled) {
        CImage planes[3];
        Split_Image_RGB(field, planes[0], planes[1], planes[2]);
        // The width is in pixels of the enlarged cut. A value below 2 makes the search fit each
        // band's width from its edge strengths.
        const int width = f.Params[6] * (doubled ? 2 : 1);
        for (int p = 0; p < 3; ++p) {
            if (!f.PlaneEnable[p])
                continue;
            fnQuindle_LocateHLines(planes[p], width, lines[p], lineAngle[p], false);
            for (int k = 0; k < lines[p].GetSize(); ++k) {
                // x and y are both rows, the top and bottom edge of a band at the centre column,
                // so both move up by the margin. The crop is symmetric, so the centre column stays
                // the same and the angle still holds.
                lines[p][k].x -= m;
                lines[p][k].y -= m;
            }
        }
        if (doubled) {
            w -= 2 * m;
            h -= 2 * m;
        }
        // Crop takes its rectangle inclusively: the cut keeps w x h pixels inside the margin.
        field.Crop(RECT{m, m, m + w - 1, m + h - 1}, 255);
    }
    // Black extraction wins when both flags are set. It runs after the line search, which
    // therefore sees the unaltered colours.
    if (f.Flags2 & bit(5))
        Extruct_Black_Pixels_Aoi(field, tagRECT{0, 0, w, h});
    else if (f.Flags2 & bit(12))
        Extruct_Red_Pixels_Aoi_Scanner(field, tagRECT{0, 0, w, h});

    Split_Image_RGB(field, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
    const CString name(f.Name ? f.Name : L"");
    for (int p = 0; p < 3; ++p) {
        if (!f.PlaneEnable[p])
            continue;
        CImage& reference = g_PlaneGlyphImages[p];
        reference.Reallocate(w, h, 8);
        reference.Set(0);
        CImage out(w, h, 8);
        out.Set(255);
        out.SetXPelsPerMeter(kPelsPerMetre300);
        out.SetYPelsPerMeter(kPelsPerMetre300);
        binarisePlane(g_bandImg[p], reference, out, f, area, stretch, smooth);
        cleanPlane(out, f, fieldIndex, field, lines[p], lineAngle[p]);
        wchar_t suffix[16];
        std::swprintf(suffix, 16, L"_%1d.bmp", p);
        const CString path = FieldImagePath(name.GetString(), suffix);
        out.ExportFile(path.GetString());
        fnQuindle_Add_DVLA_AOI(area, 0, path.GetString(), &f, fieldIndex, p, chain, out);
    }
}

} // namespace

bool DVLAFieldCutBox(const RECT& line, int scale, int pageW, int pageH, DvlaFieldCut& cut) {
    const float s = static_cast<float>(scale);
    const float x0 = line.left * s, x1 = line.right * s;
    const float y0 = line.top * s, y1 = line.bottom * s;
    // For a line from 100 to 200 at scale 2 this gives (100 + 2) * 2 + 10 = 214.
    int w = std::max((line.right - line.left + 2) * scale, static_cast<int>(x1 - x0 + 0.5f)) + 10;
    int h = std::max((line.bottom - line.top + 2) * scale, static_cast<int>(y1 - y0 + 0.5f)) + 10;
    cut.cx = (x0 + x1) / 2.0f;
    cut.cy = (y0 + y1) / 2.0f;
    const int icx = static_cast<int>(cut.cx), icy = static_cast<int>(cut.cy);
    // Both sides shrink together so that the centre stays put: with 200 rows, centre 190 and
    // height 40, the height becomes 18 and the cut ends at row 199. The next test uses the height
    // already narrowed.
    if (icy + h / 2 >= pageH)
        h = (pageH - icy) * 2 - 2;
    if (icy - h / 2 < 1)
        h = 2 * icy - 2;
    if (icx + w / 2 >= pageW)
        w = (pageW - icx) * 2 - 2;
    if (icx - w / 2 < 1)
        w = 2 * icx - 2;
    cut.w = w;
    cut.h = h;
    // The area rectangle {1, 1, w - 1, h - 1} must hold at least one pixel.
    return w >= 3 && h >= 3;
}

int fnQuindle_ExtractGliphs4DVLACards(CImage& page, int draw, int stretch, bool smooth, int scale) {
    static CStopWatch watch;
    watch.Start();
    const float slopeDeg = static_cast<float>(std::atan(mainContours.m_AvSlope) * kRadToDeg);
    Trace("Average Slope = %5.3f\n", slopeDeg);

    g_detectTags.ClearTags();
    CStatesId& matcher = GlobalIdClass;
    matcher.ResetMatchResults();
    fnQuindle_Init_AOIs();
    fnQuindle_InitOcrStatistics();
    g_Canny.m_nMaxSpots = kFieldSpotLimit;
    mainContours.ReInitializMem(kSpots, kChains);

    // Pages of other depths yield no cuts, yet the tables above are still reset and the result is
    // still 0.
    if (page.GetBitCount() == 24) {
        int plane = 0, level = 0;
        RECT box;
        FIELD_INFO* field = nullptr;
        CHAIN_INFO* chain = nullptr;
        CString name;
        for (;;) {
            const int index = matcher.GetNextMatchedField(&plane, &box, &field, &chain, name, &level);
            if (index < 0)
                break;
            // A match without a field or chain is passed over and the walk goes on; a scale below
            // 1 counts as 1.
            if (field && chain)
                cutField(page, slopeDeg, index, *field, chain, std::max(scale, 1), stretch, smooth);
        }
    }

    // Drawn last because the cuts are taken from this same page, and marks made earlier would end
    // up in the glyph images.
    if (draw) {
        const UINT32 colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
        for (int b = 0; b < 3; ++b)
            mainContours.Draw_Characters_Chain_Enhanced(b, page, colours[b], 0xC0C000, 0);
    }
    Trace("Export Gliphs 4 DVLA Docs Time = %8.1fms\n", watch.ElapsedMicro() / 1000.0);
    return 0;
}
