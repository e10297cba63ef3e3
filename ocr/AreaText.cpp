// The area text builders of business cards and bank checks: within one region of the page, each pass's
// whole image is cut to the region and read once, its glyphs are split among the text lines of the table
// of areas of interest that lie in the region, and the passes of each line are merged into one record.
#include "QuindleOcr.h"

#include "QuindleBinarise.h"
#include "QuindleContours.h"
#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "numeric/Saturate.h"
#include "ocr/ColumnMerge.h"
#include "ocr/OCR_Analyse.h"
#include "ocr/OcrDriver.h"
#include "ocr/PassMerge.h"
#include "ocr/TextBuilders.h"
#include "state/OcrFrontState.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// A text line is taken when it lies inside the region widened by this on every side.
constexpr int kRegionMargin = 4;
// A reading image with fewer dark pixels than this in the region holds no text.
constexpr int kMinInkPixels = 30;
// Characters of the image path the reading-image name leaves out (the band image's own file name).
constexpr int kBandNameChars = 12;
constexpr int kReadingDpi = 300;
// Reading areas carry the pass in their field index; others are only written.
constexpr int kReadingPasses = 3;

// Selects the behaviour of the shared code below: true for bank checks, false for business cards.
struct Variant {
    bool checks;
};

// One flag per variant, kept between calls so that a field image is written once per run of calls;
// call 0 clears it.
bool writtenOnceBusiness = false;
bool writtenOnceChecks = false;

// What the text-line areas met so far in the table walk tell the reading areas that follow them. A
// line area that comes after a reading area has no effect on how that one is read.
struct LineSet {
    int maxLine = -1;
    int seen = 0;    // lines with at least one pass entered
    int counted = 0; // text-line areas since the last mean height
    float height = 0.0f;
    bool kind3 = false;
};

// Touching edges count as inside. With a region left of 100, the widened left is 96, so a line
// starting at 96 is taken and one at 95 is not.
bool inside(const RECT& r, const RECT& region) {
    return r.left >= region.left && r.top >= region.top && r.right <= region.right &&
           r.bottom <= region.bottom;
}

// Registers a line area under its line number and pass. The index check guards the fixed table, so
// an area outside it is dropped without a trace in the counts.
void enterLine(const Variant& v, AOI_INFO* a, LineSet& lines) {
    const int s = a->fieldIndex, q = a->plane;
    if (s < 0 || s >= kMaxSegments || q < 0 || q >= kPasses)
        return;
    // This must be worked out before the area is stored below; otherwise no line would ever look
    // new and seen would stay 0.
    bool first = true;
    for (int p = 0; p < kPasses; ++p)
        first = first && !g_segmentPasses.entries[s][p].area;
    g_segmentPasses.entries[s][q].area = a;
    SegmentPassList(s, q);
    if (first)
        ++lines.seen;
    lines.maxLine = std::max(lines.maxLine, s);
    if (v.checks)
        return;
    // Heights are summed over areas, not lines, so a line found in three passes adds three heights
    // and counts three times.
    lines.height += a->charHeight;
    ++lines.counted;
    if (a->kind == 3)
        lines.kind3 = true;
}

// "<path less its band name>R<call>_B<pass>.bmp"; an empty prefix for a path shorter than the band name.
CString readingName(const CString& path, int call, int pass) {
    const std::wstring p = path.GetString();
    const std::wstring prefix = p.size() >= kBandNameChars ? p.substr(0, p.size() - kBandNameChars) : L"";
    wchar_t tail[64];
    // The width of 2 pads a one-digit call with a space: call 3, pass 1 gives "R 3_B1.bmp".
    swprintf(tail, 64, L"R%2d_B%1d.bmp", call, pass);
    return CString((prefix + tail).c_str());
}

// Reads one reading area into its pass buffer; answers the glyph count (0 for none).
int readReadingArea(const Variant& v, bool fromImage, int call, AOI_INFO& a, RECT& work, LineSet& lines,
                    OCR_RES* out) {
    const std::wstring allowed = BuilderAllowedChars(a.charSet, false);
    CImage copy(a.fieldImage);
    if (!v.checks) {
        const int w = copy.GetWidth(), h = copy.GetHeight();
        // A work rectangle wholly off the image, or one clipped to nothing, gives -1. Clipping
        // changes the caller's rectangle, so later passes start from the clipped one, and the
        // glyph offsets at the end rely on its left and top being the real crop origin.
        if (work.top >= h - 1 || work.bottom < 0 || work.left >= w - 1 || work.right < 0)
            return -1;
        work.left = std::max<LONG>(work.left, 0);
        work.top = std::max<LONG>(work.top, 0);
        work.right = std::min<LONG>(work.right, w - 1);
        work.bottom = std::min<LONG>(work.bottom, h - 1);
        if (work.left == work.right || work.top == work.bottom)
            return -1;
    }
    bool& writtenOnce = v.checks ? writtenOnceChecks : writtenOnceBusiness;
    // Comes before the index check below, so an area whose field index is beyond the reading
    // passes can still be the one written.
    if (!fromImage && !writtenOnce) {
        a.fieldImage.ExportFile(a.imagePath);
        writtenOnce = true;
    }
    // Passing this check guarantees that out is a real buffer and that the caller may index its
    // counts by plane.
    if (a.fieldIndex < 0 || a.fieldIndex >= kReadingPasses || a.plane < 0 || a.plane >= kPasses)
        return -1;
    // A single text line with an area of kind 3 is read at half size; its glyph boxes are doubled
    // again after reading.
    const bool halved = !v.checks && lines.kind3 && lines.seen == 1;
    // Turns the summed heights into a mean at the scale of the reading image. Heights of 20 and 24
    // give 22, doubled to 44, or left at 22 when the image is halved. Zeroing counted keeps the
    // next pass from dividing and doubling the finished mean again.
    if (!v.checks && lines.counted > 0) {
        lines.height /= static_cast<float>(lines.counted);
        if (!halved)
            lines.height *= 2.0f;
        lines.counted = 0;
    }
    copy.Crop(work, 255);
    if (halved) {
        copy.Scale(copy.GetWidth() / 2, copy.GetHeight() / 2);
        copy.ColorToGray();
        Image_Threshold(copy, 128);
    }
    copy.SetDPI(kReadingDpi, kReadingDpi);
    const CString name = readingName(a.imagePath, call, a.plane);
    if (isImageEmpty(copy, kMinInkPixels))
        return 0;
    if (!fromImage) {
        if (!v.checks) {
            // A mean height of 44 gives a band of 13 rows: the top cleaning gets the limits 3 and
            // 16, the bottom cleaning 3 and the image height less 13.
            const int band = static_cast<int>(0.3f * lines.height);
            ImageClrDirth(copy, 20, 0);
            fnQuindle_Remove_Top_Dirth_New(copy, 3, 3 + band);
            fnQuindle_Remove_Bot_Dirth_New(copy, 3, copy.GetHeight() - band);
            ImageClrDirth(copy, 20, 0);
        }
        // The file must exist before the reading below, which opens it by this name when fromImage
        // is false.
        copy.ExportFile(name);
    }
    CStopWatch watch;
    CString text;
    OCR_Analyse ocr;
    int n = fromImage
                ? ocr.AnalyseImage(copy, allowed.c_str(), text, out, kBuilderReadCapacity, true, nullptr)
                : ocr.Analyse(name, allowed.c_str(), text, out, kBuilderReadCapacity, true, L"");
    if (!v.checks)
        g_fOcrTime += static_cast<float>(watch.ElapsedMicro() / 1000.0);
    // A negative result from the reader becomes 0, so a failed reading counts as one without
    // glyphs.
    n = std::clamp(n, 0, kBuilderReadCapacity);
    for (int i = 0; i < n; ++i) {
        OCR_RES& g = out[i];
        const int f = halved ? 2 : 1;
        // Moves the box from the cropped image back to the coordinates of the uncropped one. With
        // a halved image and work.left at 100, a glyph left of 15 becomes 15 * 2 + 100 = 130. The
        // sum is done in long and then saturated, so a large page offset cannot wrap the 16-bit
        // field.
        g.left = quindle::saturateToInt16(static_cast<long>(g.left) * f + work.left);
        g.right = quindle::saturateToInt16(static_cast<long>(g.right) * f + work.left);
        g.top = quindle::saturateToInt16(static_cast<long>(g.top) * f + work.top);
        g.bottom = quindle::saturateToInt16(static_cast<long>(g.bottom) * f + work.top);
    }
    return n;
}

ColumnRules columnRules(const Variant& v) {
    ColumnRules r;
    r.vote = false;
    r.skipByLeft = true;
    r.endWhenNothingSkipped = true;
    r.zeroConfidenceLastWins = !v.checks && fnQuindle_GetOcrType() == kOcrAbbyy;
    r.traceLists = v.checks;
    return r;
}

// Merges the passes of line s into rec. Passes without an area or glyphs are skipped, and a line
// with none left returns false before rec is touched. Position and offsets combine the remaining
// passes, while names, character sizes and chain values come from the last of them.
bool lineRecord(const Variant& v, int s, int scale, int call, OCR_SEG_RESULTS& rec) {
    const AOI_INFO* last = nullptr;
    // Left and top start at kNoRect so that the first real rectangle wins the minimum; the return
    // value tests for the same mark.
    RECT box{LONG(kNoRect), LONG(kNoRect), 0, 0};
    long sum[4] = {};
    float top = 0.0f, bottom = 0.0f;
    int passes = 0;
    const OCR_RES* readings[kPasses] = {};
    int counts[kPasses] = {};
    for (int q = 0; q < kPasses; ++q) {
        const SegmentPass& e = g_segmentPasses.entries[s][q];
        if (!e.area || !e.list || e.count <= 0)
            continue;
        last = e.area;
        const RECT& r = last->rect;
        box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
        sum[0] += r.left;
        sum[1] += r.top;
        sum[2] += r.right;
        sum[3] += r.bottom;
        top += last->topOffset;
        bottom += last->bottomOffset;
        readings[q] = e.list;
        counts[q] = e.count;
        ++passes;
    }
    if (!last)
        return false;
    const ColumnRules rules = columnRules(v);
    // MergeColumns gets no readings of its own and works on the lists loaded here, so the two
    // calls must stay together, in this order and with the same rules.
    FillPassLists(rules, readings, counts);
    OCR_RES merged[kPassGlyphs];
    const int n = MergeColumns(rules, merged);
    SortByCentre(merged, n);
    rec.text = GlyphText(merged, n, v.checks);
    if (!v.checks)
        Trace(L"->%s\n", rec.text.GetString());
    rec.fieldName = last->fieldName;
    rec.areaName = last->imagePath;
    // Checks take the mean rectangle, business cards the union. Lefts of 100, 102 and 107 give 103
    // for a check and 100 for a card. The division is safe because passes is at least 1 once last
    // is set.
    if (v.checks)
        box = {LONG(sum[0] / passes), LONG(sum[1] / passes), LONG(sum[2] / passes), LONG(sum[3] / passes)};
    rec.left = box.left;
    rec.top = box.top;
    rec.right = box.right;
    rec.bottom = box.bottom;
    // Offsets of 3 and 5 average to 4, which a business card stores as 8 whatever the glyph scale
    // is.
    const float offsetScale = v.checks ? static_cast<float>(scale) : 2.0f;
    rec.textTopOffset = top / static_cast<float>(passes) * offsetScale;
    rec.textBottomOffset = bottom / static_cast<float>(passes) * offsetScale;
    rec.heightMeasure = last->charHeight;
    rec.widthMeasure = last->charWidth;
    rec.chainRef = last->lineValue;
    rec.chainValue = last->lineInt2;
    rec.callIndex = call;
    rec.micrFlag = 0;
    if (!v.checks) {
        std::copy(std::begin(last->colourTag), std::end(last->colourTag), rec.colourTag);
        std::copy(std::begin(last->colourTag2), std::end(last->colourTag2), rec.colourTag2);
        rec.lineMeasure = last->consistency;
    }
    StoreSegmentGlyphs(rec, merged, n, scale);
    return rec.left != kNoRect && rec.top != kNoRect;
}

// Returns the number of records written to segments, which needs room for one per line number, up
// to kMaxSegments. The line lists live in the shared g_segmentPasses, cleared on entry and again
// before returning, so two builds must not overlap.
int buildAreaText(const Variant& v, bool fromImage, RECT region, int call, OCR_SEG_RESULTS* segments) {
    // Runs ahead of the region check, so call 0 resets the state even when its region is empty.
    if (call == 0) {
        if (!v.checks)
            g_fOcrTime = 0.0f;
        (v.checks ? writtenOnceChecks : writtenOnceBusiness) = false;
    }
    if (region.left >= region.right || region.top >= region.bottom || !segments)
        return 0;
    std::unique_ptr<OCR_RES[]> buffers[kPasses];
    for (auto& b : buffers)
        b = std::make_unique<OCR_RES[]>(kBuilderReadCapacity);
    int counts[kPasses] = {};
    ClearSegmentPasses();
    const int scale = std::max(fnQuindle_GetGliphsScale(), 1);
    const RECT widened{region.left - kRegionMargin, region.top - kRegionMargin, region.right + kRegionMargin,
                       region.bottom + kRegionMargin};
    RECT work = widened;
    // The areas' rectangles are compared with the undoubled region, while work addresses the
    // reading image, which is taken at twice that size for checks or at glyph scale 2.
    if (v.checks || scale == 2)
        work = {widened.left * 2, widened.top * 2, widened.right * 2, widened.bottom * 2};
    LineSet lines;
    for (int i = 0; i < kMaxAois; ++i) {
        AOI_INFO* a = nullptr;
        if (fnQuindle_GetNext_AOIp(i, &a) < 0 || !a)
            break;
        const bool lineKind = a->kind == 0 || (!v.checks && a->kind == 3);
        if (lineKind && inside(a->rect, widened)) {
            enterLine(v, a, lines);
        } else if (a->kind == 2) {
            const int q = a->plane;
            const int n = readReadingArea(v, fromImage, call, *a, work, lines,
                                          q >= 0 && q < kPasses ? buffers[q].get() : nullptr);
            // A result of -1 leaves the count alone, which also keeps an out-of-range plane from
            // being used as an index here.
            if (n >= 0)
                counts[q] = n;
        }
    }
    OCR_RES* readings[kPasses] = {buffers[0].get(), buffers[1].get(), buffers[2].get()};
    if (!v.checks)
        RemoveNarrowSpaces(readings, counts);
    // Line numbers may have gaps, so this is the highest number plus one rather than the number of
    // lines found.
    const int nLines = lines.maxLine + 1;
    for (int q = 0; q < kPasses; ++q)
        for (int i = 0; i < counts[q]; ++i) {
            const OCR_RES& g = readings[q][i];
            if (g.code == 13)
                continue;
            const int s = BestSegmentFor(g, q, nLines);
            if (s < 0)
                continue;
            SegmentPass& e = g_segmentPasses.entries[s][q];
            // Glyphs are copied into the line's list, which is why the buffers can be freed below;
            // those beyond kPassGlyphs are dropped.
            if (e.list && e.count < kPassGlyphs)
                e.list[e.count++] = g;
        }
    for (auto& b : buffers)
        b.reset();
    if (v.checks)
        for (int s = 0; s < nLines; ++s)
            for (int q = 0; q < kPasses; ++q) {
                const SegmentPass& e = g_segmentPasses.entries[s][q];
                if (!e.area || e.count <= 0)
                    continue;
                for (int k = 0; k < e.count; ++k)
                    Trace("%c", static_cast<char>(e.list[k].code));
                Trace("\n");
            }
    int written = 0;
    for (int s = 0; s < nLines; ++s)
        if (lineRecord(v, s, scale, call, segments[written]))
            ++written;
    ClearSegmentPasses();
    return written;
}

} // namespace

int fnQuindle_Build_MultyLineText_ForBusiness_AOIs(bool fromImage, RECT region, int call,
                                                   OCR_SEG_RESULTS* segments) {
    return buildAreaText(Variant{false}, fromImage, region, call, segments);
}

int fnQuindle_Build_MultyLineText_ForChecks_AOIs(bool fromImage, RECT region, int call,
                                                 OCR_SEG_RESULTS* segments) {
    return buildAreaText(Variant{true}, fromImage, region, call, segments);
}
