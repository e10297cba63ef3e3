// Text segments from the areas of the table of areas of interest, one per segment index: the union of
// its areas' line rectangles at glyph scale, their measures, and its characters cut from the contour
// store; and the magnetic-ink line of a check, read in the upper and the lower band, which turns the page
// upright when it reads better upside down.
#include "ocr/SegmentLayer.h"

#include "CContours.h"
#include "QuindleIdentify.h"
#include "QuindleOcrReaders.h"
#include "identify/AoiTable.h"
#include "ocr/PassMerge.h"
#include "state/IdentifyGlobals.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <climits>

int g_nMicrBand = 0;

namespace {

constexpr int kMicrChars = 255;
// Band limits of the magnetic-ink line, in glyph-scale pixels from the top of the page (upper band) and
// from the bottom of the half-size page (lower band).
constexpr int kUpperTop = 65, kUpperBottom = 75;
constexpr int kLowerFar = 75, kLowerNear = 65, kLowerEdge = 20;
// The band limits follow the outermost segment only when its centre lies within this reach of the
// page edge.
constexpr int kBandReach = 150;
constexpr int kBandOffset = 17;
// A candidate keeps 45 pixels (of the full image) from the left and right edges, and is 16 to 36 tall.
constexpr int kEdgeMargin = 45;
constexpr int kMinMicrHeight = 16, kMaxMicrHeight = 36;

// Sets the count of a segment that owns its glyph array. A smaller positive count keeps the array,
// a larger one replaces it: going from 12 to 30 copies 12 records and leaves 18 zeroed.
void setGlyphCount(OCR_SEG_RESULTS& seg, int count) {
    if (count <= 0) {
        // A count other than zero marks the array as owned, so the pointer is not looked at when
        // the count is zero.
        if (seg.nGlyphs != 0)
            delete[] seg.pGlyphs;
        seg.pGlyphs = nullptr;
        seg.nGlyphs = 0;
        return;
    }
    if (count > seg.nGlyphs) {
        // The line's text may be longer than the characters cut from its spots.
        OCR_RES* grown = new OCR_RES[count]();
        if (seg.nGlyphs > 0)
            std::copy(seg.pGlyphs, seg.pGlyphs + seg.nGlyphs, grown);
        if (seg.nGlyphs != 0)
            delete[] seg.pGlyphs;
        seg.pGlyphs = grown;
    }
    seg.nGlyphs = count;
}

// Reads every band and returns the largest character count, never below zero. The earliest band
// wins a tie: counts 5, 9, 9 choose index 1. Without bands best stays -1, so it may index the
// texts only when the returned count is positive.
int bestBand(CImage& image, MICR_AOI& bands, int rotated, int& best) {
    int count = 0;
    best = -1;
    for (int b = 0; b < bands.nBands; ++b) {
        bands.charCounts[b] = fnOCR_Read_Micr(image, bands.bands[b], rotated, bands.texts[b], kMicrChars);
        if (best < 0 || bands.charCounts[b] > count) {
            best = b;
            count = bands.charCounts[b];
        }
    }
    return std::max(count, 0);
}

} // namespace

void fnQuindle_MarkMicRCandidates(OCR_SEG_RESULTS* segments, int count, CImage& image, CString& micrText,
                                  int& band) {
    // The results are reset before the early return, so a page without segments reports band 0 and
    // an empty text.
    band = 0;
    g_nMicrBand = 0;
    micrText.Empty();
    if (!segments || count <= 0)
        return;
    const int hi = image.GetHeight(), wi = image.GetWidth();
    int minC = INT_MAX, maxC = INT_MIN;
    for (int i = 0; i < count; ++i) {
        const int c = (segments[i].top + segments[i].bottom) / 2;
        minC = std::min(minC, c);
        maxC = std::max(maxC, c);
    }
    int u1 = kUpperTop, u2 = kUpperBottom;
    // Example: a topmost centre of 100 moves the limits to 117 and 134; one of 40 gives 57, which
    // is not beyond 65, so 65 and 75 stay.
    if (minC < kBandReach && minC + kBandOffset > kUpperTop) {
        u1 = minC + kBandOffset;
        u2 = minC + 2 * kBandOffset;
    }
    // Segment coordinates are at half the image's scale, so the lower limits count from half the
    // height.
    const int h = hi / 2;
    int l1 = h - kLowerFar, l2 = h - kLowerNear;
    const int l3 = h - kLowerEdge;
    // The mirror of the upper rule: with h 768 the limits start at 693 and 703, and a lowest
    // centre of 700 moves them to 666 and 683.
    if (h - maxC < kBandReach && maxC - kBandOffset < l2) {
        l2 = maxC - kBandOffset;
        l1 = maxC - 2 * kBandOffset;
    }
    MICR_AOI upper, lower;
    for (int i = 0; i < count; ++i) {
        OCR_SEG_RESULTS& s = segments[i];
        s.micrFlag = 0;
        const int tt = s.top + static_cast<int>(s.textTopOffset);
        // The text offsets are relative to the top of the segment; adding 0.99 rounds the lower
        // edge up, so 14.2 counts as 15.
        const int tb = s.top + static_cast<int>(s.textBottomOffset + 0.99f);
        // Text that reaches below the upper band and also starts above the lower one belongs to
        // neither. What passes satisfies at least one of the two band tests further down.
        if (tb > u2 && tt < l1)
            continue;
        const int c = (s.top + s.bottom) / 2;
        // The centre has its own, narrower range: with the unmoved limits and h 768 it is 21 to 64
        // or 704 to 747.
        if (!(c >= 21 && c <= u1 - 1) && !(c >= l2 + 1 && c <= l3 - 1))
            continue;
        // Doubling brings the edges to the image's scale: a left of 22 gives 44 and is refused, 23
        // gives 46 and passes.
        if (2 * s.left < kEdgeMargin || wi - 2 * s.right < kEdgeMargin)
            continue;
        const int height = s.bottom - s.top + 1;
        const int measured = static_cast<int>(s.heightMeasure + 0.5f);
        auto outside = [](int v) { return v < kMinMicrHeight || v > kMaxMicrHeight; };
        // One fitting height is enough, so a box 40 tall still passes when its measured character
        // height is 24.
        if (outside(height) && outside(measured))
            continue;
        s.micrFlag = 1;
        const RECT box{s.left, s.top, s.right, s.bottom};
        // From here band tells which band the candidate lies in, replacing the layout mark that
        // fnQuindle_FillSegmentsInfo stored there.
        if (tb <= u2) {
            s.band = 1;
            upper.AddBand(box);
        }
        if (tt >= l1) {
            s.band = 0;
            lower.AddBand(box);
        }
    }
    int upBest = -1, loBest = -1;
    const int upCount = bestBand(image, upper, 1, upBest);
    const int loCount = bestBand(image, lower, 0, loBest);
    // A tie, including no characters at all, goes to the lower band, so the page is turned only
    // when the upper band read strictly more.
    const int chosen = upCount > loCount ? 1 : 0;
    const int chosenCount = chosen ? upCount : loCount;
    if (chosenCount > 0)
        micrText = chosen ? upper.texts[upBest] : lower.texts[loBest];
    band = chosen;
    g_nMicrBand = chosen;
    for (int i = 0; i < count; ++i) {
        OCR_SEG_RESULTS& s = segments[i];
        if (!s.micrFlag)
            continue;
        // Candidates of the losing band lose their mark but keep their text and glyphs.
        if (s.band != chosen) {
            s.micrFlag = 0;
            continue;
        }
        s.fieldName.Format(L"MICR%03d", i);
        // Every remaining candidate gets the whole line's text and its character count, not just
        // its own part. With nothing read, the text is empty and the glyphs are released.
        s.text = micrText;
        setGlyphCount(s, chosenCount);
    }
}

// Turns the area table to match a page turned by 180 degrees; segments already built from it have
// to be turned by the caller.
void fnQuindle_RotateGlyphsBy180() {
    int w = 0, h = 0;
    bool page = false;
    for (int i = 0; i < g_nAoiCount && i < kMaxAois; ++i) {
        AOI_INFO& a = g_aoiTable[i];
        if (a.kind != 2)
            continue;
        w = a.fieldImage.GetWidth();
        h = a.fieldImage.GetHeight();
        a.fieldImage.Rotate90ClockWise(2);
        page = true;
    }
    // Without a page area there is no size to turn the text areas about.
    if (!page)
        return;
    for (int i = 0; i < g_nAoiCount && i < kMaxAois; ++i) {
        AOI_INFO& a = g_aoiTable[i];
        if (a.kind != 0 && a.kind != 3)
            continue;
        // Copies are needed because each new edge comes from the opposite old one, which would
        // already be overwritten.
        const RECT r = a.rect, l = a.lineRect;
        // rect is at half the page area's scale and lineRect at full scale: with w 2000, a rect
        // from 100 to 300 becomes 700 to 900, and a lineRect from 200 to 600 becomes 1400 to 1800.
        a.rect = {w / 2 - r.right, h / 2 - r.bottom, w / 2 - r.left, h / 2 - r.top};
        a.lineRect = {w - l.right, h - l.bottom, w - l.left, h - l.top};
    }
}

// Groups the areas by field index and pass, then builds one segment per index, and returns how
// many were kept. Each segment must arrive with nGlyphs zero or with an array it owns, since an
// old array is deleted here.
int fnQuindle_FillSegmentsInfo(OCR_SEG_RESULTS* segments, CImage& image, bool micr, CString& micrText,
                               int& rotation) {
    CStopWatch watch;
    rotation = 0;
    micrText.Empty();
    ClearSegmentPasses();
    if (!segments)
        return 0;
    static int lastPlane[kMaxSegments];
    int maxIndex = -1;
    for (int i = 0; i < g_nAoiCount && i < kMaxAois; ++i) {
        AOI_INFO& a = g_aoiTable[i];
        if ((a.kind != 0 && a.kind != 3) || a.fieldIndex < 0 || a.fieldIndex >= kMaxSegments || a.plane < 0 ||
            a.plane >= kPasses)
            continue;
        // A later area with the same index and pass replaces the earlier one.
        g_segmentPasses.entries[a.fieldIndex][a.plane].area = &a;
        lastPlane[a.fieldIndex] = a.plane;
        maxIndex = std::max(maxIndex, a.fieldIndex);
    }
    const int scale = std::max(g_nGliphsScale, 1);
    int n = 0;
    for (int s = 0; s <= maxIndex; ++s) {
        long left = LONG_MAX, top = LONG_MAX, right = LONG_MIN, bottom = LONG_MIN;
        int reDo = 0, areas = 0;
        bool layout = false;
        float grad = 0.0f, height = 0.0f, width = 0.0f, topOff = 0.0f, bottomOff = 0.0f;
        const AOI_INFO* last = nullptr;
        // A pass without an area keeps -1 as its chain.
        int chains[kPasses] = {-1, -1, -1};
        for (int q = 0; q < kPasses; ++q) {
            const AOI_INFO* a = g_segmentPasses.entries[s][q].area;
            if (!a)
                continue;
            left = std::min<long>(left, a->lineRect.left);
            top = std::min<long>(top, a->lineRect.top);
            right = std::max<long>(right, a->lineRect.right);
            bottom = std::max<long>(bottom, a->lineRect.bottom);
            reDo = std::max(reDo, a->reDoMode);
            layout = layout || a->layoutValue != 0;
            // The first gradient is taken as it is, so the starting 0 cannot win over negative
            // values.
            grad = areas ? std::max(grad, a->refGradient) : a->refGradient;
            height += a->charHeight;
            width += a->charWidth;
            topOff += a->topOffset;
            bottomOff += a->bottomOffset;
            chains[q] = a->chainIndex;
            last = a;
            ++areas;
        }
        if (!last)
            continue;
        left /= scale;
        top /= scale;
        right /= scale;
        bottom /= scale;
        // An index whose areas leave no width after scaling takes no slot.
        if (left >= right)
            continue;
        OCR_SEG_RESULTS& seg = segments[n];
        // This is the area that came last in the table, while last is the one of the highest pass;
        // with pass 2 listed before pass 0 they differ. The pointer leads into the area table and
        // does not own the area.
        seg.pAoi = g_segmentPasses.entries[s][lastPlane[s]].area;
        seg.fieldName = last->fieldName;
        seg.text.Empty();
        // The box is drawn in by two pixels at the sides and one above and below: a line from 200
        // to 600 at scale 2 gives 102 to 298.
        seg.left = static_cast<int32_t>(left + 2);
        seg.top = static_cast<int32_t>(top + 1);
        seg.right = static_cast<int32_t>(right - 2);
        seg.bottom = static_cast<int32_t>(bottom - 1);
        seg.heightMeasure = height / static_cast<float>(areas);
        seg.widthMeasure = width / static_cast<float>(areas);
        seg.textTopOffset = topOff / static_cast<float>(areas);
        seg.textBottomOffset = bottomOff / static_cast<float>(areas);
        seg.gradMeasure = grad;
        seg.lineMeasure = last->consistency;
        seg.chainRef = last->lineValue;
        seg.chainValue = last->lineInt2;
        seg.kind = last->kind;
        seg.band = layout ? 1 : 0;
        seg.micrFlag = 0;
        std::copy(std::begin(last->colourTag), std::end(last->colourTag), seg.colourTag);
        std::copy(std::begin(last->colourTag2), std::end(last->colourTag2), seg.colourTag2);
        // Room grows with the largest mode of the areas, at 7/4 plus 3: a mode of 20 gives 38, and
        // zero or less still gives 3.
        const int capacity = std::max(reDo, 0) * 7 / 4 + 3;
        OCR_RES* glyphs = new OCR_RES[capacity];
        const RECT box{seg.left, seg.top, seg.right, seg.bottom};
        const int found =
            std::clamp(mainContours.LocateCharsFromSpots(box, chains, glyphs, capacity), 0, capacity);
        if (seg.nGlyphs != 0)
            delete[] seg.pGlyphs;
        seg.pGlyphs = nullptr;
        seg.nGlyphs = 0;
        // Without characters the slot is not counted and the next index writes over it, so the new
        // array has to be deleted here.
        if (found == 0) {
            delete[] glyphs;
            continue;
        }
        seg.pGlyphs = glyphs;
        seg.nGlyphs = found;
        ++n;
    }
    if (micr) {
        int band = 0;
        fnQuindle_MarkMicRCandidates(segments, n, image, micrText, band);
        // The line read better upside down, so the image, the area table and the finished segments
        // are all turned, to keep their coordinates in step.
        if (band == 1) {
            image.Rotate90ClockWise(2);
            fnQuindle_RotateGlyphsBy180();
            rotation = 2;
            const int w = image.GetWidth() / 2, h = image.GetHeight() / 2;
            for (int i = 0; i < n; ++i) {
                OCR_SEG_RESULTS& s = segments[i];
                // The old edges are saved first, as left and right, and top and bottom, change
                // places.
                const int l = s.left, t = s.top, r = s.right, b = s.bottom;
                s.left = w - r;
                s.top = h - b;
                s.right = w - l;
                s.bottom = h - t;
            }
        }
        Trace(L"MICR results = [%s]\n", micrText.GetString());
    } else {
        for (int i = 0; i < n; ++i)
            segments[i].micrFlag = 0;
    }
    Trace("Total fnQuindle_FillSegmentsInfo Time = %8.1f\n", watch.ElapsedMicro() / 1000.0);
    return n;
}
