// The multi-line text builders: every area of the table of areas of interest is read by the OCR front,
// pass by pass, and the passes of each segment are merged column by column into one segment record.
// Gaps between the merged glyphs become spaces counted in the mean glyph width of the segment.
#include "QuindleOcr.h"

#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "ocr/ColumnMerge.h"
#include "ocr/GlyphShapeChecks.h"
#include "ocr/OCR_Analyse.h"
#include "ocr/OcrDriver.h"
#include "ocr/PassMerge.h"
#include "ocr/TextBuilders.h"
#include "state/OcrFrontState.h"

#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Walks the areas in table order and collects consecutive ones with the same field index into a
// pending segment, storing each area's reading under its pass number. When the index changes or
// the areas end, the readings are merged, sorted and written to the next output record, and the
// pending state is reset. The general and medical forms share this loop; the variant selects the
// area source, the merge rules, the glyph corrections and whether glyphs are stored. Areas of one
// segment must be adjacent, since an index that returns later starts a new segment.
constexpr AOI_OperationMasks kAoiOpShapeOf3 = 0x400;
constexpr AOI_OperationMasks kAoiOpGermanUmlauts = 0x200;
constexpr float kMinSpaceUnit = 5.0f;

// How the medical-card form differs from the general one.
struct Variant {
    bool medical;
};

// The medical form merges without the vote and with no lower limit on the space unit, and skips by
// left edge instead; the general form keeps a leading break as a space.
ColumnRules columnRules(const Variant& v) {
    ColumnRules r;
    r.leadingBreakAsSpace = !v.medical;
    r.minSpaceUnit = v.medical ? 0.0f : kMinSpaceUnit;
    r.vote = !v.medical;
    r.skipByLeft = v.medical;
    return r;
}

// The rectangle starts inverted, left and top at kNoRect and right and bottom at 0, so that the
// first widen can take over the area's edges.
struct PendingSegment {
    RECT rect{kNoRect, kNoRect, 0, 0};
    int areas = 0;
    CString path, fieldName;
    float charHeight = 14.0f, charWidth = 14.0f;
    int lineValue = 0, spare2 = 0;
};

// The pass readings of the current segment: the last reading of each pass index.
struct PassBuffers {
    std::unique_ptr<OCR_RES[]> glyphs[kPasses];
    int count[kPasses] = {};
    PassBuffers() {
        for (auto& g : glyphs)
            g = std::make_unique<OCR_RES[]>(kBuilderReadCapacity);
    }
};

// Ends the pending segment into rec; true when the record counts.
bool endSegment(const Variant& v, const PendingSegment& seg, const PassBuffers& passes,
                OCR_SEG_RESULTS& rec) {
    const ColumnRules rules = columnRules(v);
    const OCR_RES* readings[kPasses] = {passes.glyphs[0].get(), passes.glyphs[1].get(),
                                        passes.glyphs[2].get()};
    // Must come before MergeColumns, which is not passed the readings itself.
    FillPassLists(rules, readings, passes.count);
    OCR_RES merged[kPassGlyphs];
    const int n = MergeColumns(rules, merged);
    // The text and the stored glyphs both follow this order, so sorting comes before either is
    // made.
    SortByCentre(merged, n);
    rec.text = GlyphText(merged, n, true);
    if (!v.medical)
        StoreSegmentGlyphs(rec, merged, n, 1);
    rec.fieldName = seg.fieldName;
    rec.areaName = seg.path;
    rec.heightMeasure = seg.charHeight;
    rec.widthMeasure = seg.charWidth;
    rec.chainRef = seg.lineValue;
    rec.chainValue = seg.spare2;
    rec.left = seg.rect.left;
    rec.top = seg.rect.top;
    rec.right = seg.rect.right;
    rec.bottom = seg.rect.bottom;
    // A segment whose rectangle was never set does not count: the caller does not advance, and the
    // next segment overwrites this record.
    return seg.rect.left != kNoRect && seg.rect.top != kNoRect;
}

void widen(RECT& r, const RECT& a) {
    r.left = std::min(r.left, a.left);
    r.top = std::min(r.top, a.top);
    r.right = std::max(r.right, a.right);
    r.bottom = std::max(r.bottom, a.bottom);
}

int buildMultiLineText(const Variant& v, bool fromImage, OCR_SEG_RESULTS* segments) {
    if (!segments)
        return 0;
    CStopWatch watch;
    PassBuffers passes;
    PendingSegment seg;
    int previous = -1, written = 0;
    auto close = [&] {
        if (endSegment(v, seg, passes, segments[written]))
            ++written;
    };
    for (int i = 0; i < kMaxAois; ++i) {
        AOI_INFO* a = nullptr;
        const int found = v.medical ? fnQuindle_GetNext_Medical_AOI(i, &a) : fnQuindle_GetNext_AOIp(i, &a);
        const bool finished = found < 0 || !a || a->kind != 0;
        // At the end an index differing from the previous one is made up, so that the test below
        // closes the last segment. For indexes 0, 0, 0, 1 the fourth area closes the first segment
        // and the end closes the second.
        const int number = finished ? previous + 1 : a->fieldIndex;
        if (number != previous && seg.areas >= 1) {
            close();
            seg = PendingSegment{};
            if (!finished)
                seg.rect = a->rect;
            // Clearing the counts is enough to discard the old glyphs; without it, a pass missing
            // from the new segment would contribute the previous segment's reading.
            std::fill(std::begin(passes.count), std::end(passes.count), 0);
        } else if (!finished) {
            widen(seg.rect, a->rect);
        }
        if (finished)
            break;
        const std::wstring allowed = BuilderAllowedChars(a->charSet, true);
        // These values are overwritten by each area, so the record carries those of the segment's
        // last area, while the rectangle spans them all.
        seg.path = a->imagePath;
        seg.fieldName = a->fieldName;
        seg.charHeight = a->charHeight;
        seg.charWidth = a->charWidth;
        seg.lineValue = a->lineValue;
        seg.spare2 = a->lineInt2;
        const int q = a->plane;
        // An area with another plane number is not read, but it still widens the rectangle and
        // counts towards the segment.
        if (q >= 0 && q < kPasses) {
            CString text;
            OCR_RES* glyphs = passes.glyphs[q].get();
            OCR_Analyse ocr;
            const int count = fromImage ? ocr.AnalyseImage(a->fieldImage, allowed.c_str(), text, glyphs,
                                                           kBuilderReadCapacity, true, nullptr)
                                        : ocr.Analyse(a->imagePath, allowed.c_str(), text, glyphs,
                                                      kBuilderReadCapacity, true, L"");
            passes.count[q] = std::min(count, kBuilderReadCapacity);
            if (!v.medical) {
                // Both corrections work on this pass's glyphs before the merge, so the merged
                // result builds on the corrected readings. The shape check uses the field image
                // even when the text was read from the file.
                if ((a->opMask & kAoiOpShapeOf3) && passes.count[q] > 0)
                    for (int k = 0; k < passes.count[q]; ++k)
                        Fix3_AsJor1(a->fieldImage, glyphs[k], a->opMask);
                if (a->opMask & kAoiOpGermanUmlauts)
                    fnQuindle_Add_GE_DVLA_Tags_2_Results(number, text, glyphs, passes.count[q]);
            }
        }
        ++seg.areas;
        previous = number;
    }
    // Reached with a pending segment when the loop ran through all kMaxAois entries; after a
    // normal end the segment is already closed and its area count is 0.
    if (seg.areas >= 1)
        close();
    Trace("Total OCR Time = %8.1f\n", watch.ElapsedMicro() / 1000.0);
    return written;
}

} // namespace

int fnQuindle_Build_MultyLineText(bool fromImage, OCR_SEG_RESULTS* segments) {
    return buildMultiLineText(Variant{false}, fromImage, segments);
}

int fnQuindle_Build_MultyLineText_ForMedical(bool fromImage, OCR_SEG_RESULTS* segments) {
    return buildMultiLineText(Variant{true}, fromImage, segments);
}
