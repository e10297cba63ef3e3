// The read-once text builders of medical cards and invoices: a whole image is read once per pass, its
// glyphs are split among the text lines of the table of areas of interest by position, poorly read lines
// are read again from their own images, and the passes of each line are merged into one segment record.
#include "QuindleOcr.h"

#include "QuindleBinarise.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "numeric/Saturate.h"
#include "ocr/ColumnMerge.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/OCR_Analyse.h"
#include "ocr/OcrDriver.h"
#include "ocr/PassMerge.h"
#include "ocr/ReceiptLayout.h"
#include "ocr/TextBuilders.h"
#include "state/OcrFrontState.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>

namespace {

// A line whose reading measures above this against its text line is read again.
constexpr float kReDoMeasure = 1.5f;
// A line whose slope (its first spare value) lies within this is nearly level.
constexpr float kLevelSlope = 0.035f;
// Re-do modes from which ABBYY lines are read again: an unread start ('^'), a poor measure; and the
// mode from which an invoice line read as at most two characters counts as empty.
constexpr int kReDoCaretMode = 3;
constexpr int kReDoMeasureMode = 5;
constexpr int kInvoiceEmptyMode = 6;
constexpr int kInvoiceEmptyChars = 2;
constexpr int kInvoiceReadCapacity = 500;

// Selects between the two builders that share this code: the allowed characters, the split, the
// rule for a second reading, the merge rules and whether the spare measure is written all hang on
// it.
struct Variant {
    bool invoice;
};

// Owns one whole-image reading per pass. The counts start at zero, so a pass without a whole-image
// area adds nothing to the split.
struct ReadingBuffers {
    std::unique_ptr<OCR_RES[]> glyphs[kPasses];
    int count[kPasses] = {};
    ReadingBuffers() {
        for (auto& g : glyphs)
            g = std::make_unique<OCR_RES[]>(kBuilderReadCapacity);
    }
};

// The list of an entry, made with room for capacity records when it has none (the table releases it).
void giveList(SegmentPass& e, int capacity) {
    // A list that is already there keeps its glyphs, its count and its first capacity; a later
    // call with a larger capacity does not enlarge it.
    if (!e.list) {
        e.list = new OCR_RES[capacity];
        e.count = 0;
    }
}

int readArea(const AOI_INFO& a, const Variant& v, bool fromImage, int lastType, OCR_RES* out) {
    // Invoices use the area's character set as it stands, while medical cards pass it through
    // BuilderAllowedChars first.
    const std::wstring allowed =
        v.invoice ? std::wstring(a.charSet.GetString()) : BuilderAllowedChars(a.charSet, true);
    CString text;
    OCR_Analyse ocr;
    // The cast lets the images of the const area be handed on as non-const; the branches that read
    // from the file need only its path and line text.
    AOI_INFO& area = const_cast<AOI_INFO&>(a);
    int n;
    if (v.invoice)
        n = fromImage ? ocr.AnalyseImage(area.fieldImage, allowed.c_str(), text, out, kBuilderReadCapacity,
                                         true, nullptr)
                      : ocr.Analyse(a.imagePath, allowed.c_str(), text, out, kBuilderReadCapacity, true, L"");
    else
        n = fromImage ? ocr.AnalyseImage(area.fieldImage, allowed.c_str(), text, out, kBuilderReadCapacity,
                                         lastType != kOcrAbbyy, &area.colourImage)
                      : ocr.Analyse(a.imagePath, allowed.c_str(), text, out, kBuilderReadCapacity,
                                    lastType != kOcrAbbyy, a.lineText);
    // A negative result, which a failed read can give, becomes zero glyphs, so callers can use the
    // count as a loop bound without testing it.
    return std::clamp(n, 0, kBuilderReadCapacity);
}

void traceCodes(const OCR_RES* r, int n) {
    for (int i = 0; i < n; ++i)
        Trace("%c", static_cast<char>(r[i].code));
}

// Moves boxes measured from the corner of a line's own image to the coordinates of the line
// rectangles. Only the left and top of the rectangle are used: with left 300, a box from 10 to 20
// becomes 310 to 320.
void shiftBoxes(OCR_RES* r, int n, const RECT& by) {
    for (int i = 0; i < n; ++i) {
        // The sum is formed as an int and then held to the 16-bit range, so a large offset stops
        // at the limit instead of wrapping to a negative position.
        r[i].left = quindle::saturateToInt16(r[i].left + by.left);
        r[i].right = quindle::saturateToInt16(r[i].right + by.left);
        r[i].top = quindle::saturateToInt16(r[i].top + by.top);
        r[i].bottom = quindle::saturateToInt16(r[i].bottom + by.top);
    }
}

// The invoice split: line breaks skipped, narrow spaces between letters or digits dropped, every other
// glyph to the line that covers most of it.
void splitInvoice(const ReadingBuffers& b, int lines) {
    for (int q = 0; q < kPasses; ++q) {
        const OCR_RES* in = b.glyphs[q].get();
        const int n = b.count[q];
        for (int i = 0; i < n; ++i) {
            const OCR_RES& r = in[i];
            if (r.code == 13)
                continue;
            // The first and last glyphs are exempt, which also keeps both neighbour accesses
            // inside the reading. A wide gap keeps its space, since it may part two words.
            if (r.code == 32 && i > 0 && i + 1 < n && bIsAlphaNumHeb(in[i - 1].code) &&
                bIsAlphaNumHeb(in[i + 1].code) && IsNarrowGap(in[i - 1], in[i + 1]))
                continue;
            const int s = BestSegmentFor(r, q, lines);
            // A negative index means that no line takes the glyph, and it is dropped.
            if (s < 0)
                continue;
            SegmentPass& e = g_segmentPasses.entries[s][q];
            // A line without an area in this pass has no list and takes nothing. Invoice lists are
            // made with room for kPassGlyphs, so further glyphs are dropped.
            if (e.list && e.count < kPassGlyphs)
                e.list[e.count++] = r;
        }
    }
}

// Changes the area's image in place, so the export that follows in readAgainMedical writes the
// changed picture.
void cleanLevelLine(AOI_INFO& a) {
    CImage& img = a.fieldImage;
    // A fifth of the character width, cut to whole pixels: a width of 24 gives 4.
    const int n = static_cast<int>(a.charWidth * 0.2f);
    ImageClrDirth(img, 20, 0);
    fnQuindle_Remove_Top_Dirth_New(img, n, static_cast<int>(a.topOffset + 0.5f));
    // The bottom offset is counted from the top of the image, so it is turned into a distance from
    // the lower edge: height 40 and offset 30.4 give 10.
    fnQuindle_Remove_Bot_Dirth_New(img, n, img.GetHeight() - static_cast<int>(a.bottomOffset + 0.5f));
    ImageClrDirth(img, 20, 0);
}

// Reads the medical lines that came out poorly again from their own images; a new reading replaces the
// list only with more non-space glyphs.
void readAgainMedical(int lines, int engineType, OCR_RES* fresh) {
    // Each line and pass is judged by itself. The buffer fresh may be overwritten because
    // buildOnce passes the first whole-image reading, whose glyphs have already been split among
    // the lines.
    for (int s = 0; s < lines; ++s)
        for (int q = 0; q < kPasses; ++q) {
            SegmentPass& e = g_segmentPasses.entries[s][q];
            if (!e.area || !e.list)
                continue;
            AOI_INFO& a = *e.area;
            const float m = NeedReDoOcrForArea(&a, e.list, e.count);
            // For engines other than ABBYY the measure alone decides. ABBYY lines also need a high
            // enough mode: with mode 4 and a measure of 2.0 a line is read again only if it starts
            // with '^', with mode 5 the measure is enough.
            const bool again = engineType != kOcrAbbyy
                                   ? m > kReDoMeasure
                                   : (e.count > 0 && e.list[0].code == '^' && a.reDoMode >= kReDoCaretMode) ||
                                         (a.reDoMode >= kReDoMeasureMode && m > kReDoMeasure);
            if (!again)
                continue;
            // The integer field carries the bit pattern of a float, so it is reinterpreted; an
            // ordinary conversion would give a meaningless slope.
            const float slope = std::bit_cast<float>(a.lineInt1);
            if (slope > -kLevelSlope && slope < kLevelSlope && g_bReceiptLayout)
                cleanLevelLine(a);
            // Analyse reads from the path, so the picture has to be written there first, after any
            // cleaning.
            a.fieldImage.ExportFile(a.imagePath);
            const std::wstring allowed = BuilderAllowedChars(a.charSet, true);
            CString text;
            OCR_Analyse ocr;
            const int n = std::clamp(
                ocr.Analyse(a.imagePath, allowed.c_str(), text, fresh, kBuilderReadCapacity, true, L""), 0,
                kBuilderReadCapacity);
            Trace("Old Res: ");
            traceCodes(e.list, e.count);
            Trace("\nNew Res: ");
            traceCodes(fresh, n);
            // An equal count keeps the old reading, and spaces are left out so that a reading with
            // merely more gaps cannot win.
            if (CountNonSpace(fresh, n) > CountNonSpace(e.list, e.count)) {
                Trace("\n - Replaced !");
                // The copy fits because medical lists are made with kBuilderReadCapacity, the
                // limit n was clamped to. Only the new boxes need shifting, as they are relative
                // to the line's image.
                std::copy(fresh, fresh + n, e.list);
                shiftBoxes(e.list, n, a.rect);
                e.count = n;
            }
            Trace("\n\n");
        }
}

// Reads again, from their own images, the invoice lines that every pass left (nearly) empty.
void readAgainInvoice(int lines) {
    for (int s = 0; s < lines; ++s) {
        bool empty = true;
        for (int q = 0; q < kPasses && empty; ++q) {
            const SegmentPass& e = g_segmentPasses.entries[s][q];
            // A pass without an area does not hold the line back. A pass with three non-space
            // glyphs, or one whose mode is below 6, does, and then no pass of that line is read
            // again.
            empty = !e.area || (CountNonSpace(e.list, e.count) <= kInvoiceEmptyChars &&
                                e.area->reDoMode >= kInvoiceEmptyMode);
        }
        if (!empty)
            continue;
        for (int q = 0; q < kPasses; ++q) {
            SegmentPass& e = g_segmentPasses.entries[s][q];
            if (!e.area)
                continue;
            AOI_INFO& a = *e.area;
            giveList(e, kPassGlyphs);
            Trace(L"Empty Field %s - ", a.imagePath.GetString());
            a.fieldImage.ExportFile(a.imagePath);
            CString text;
            OCR_Analyse ocr;
            // Unlike the medical path, the reading goes straight into the list without being
            // compared with the glyphs there; a negative result leaves the count at zero.
            const int n =
                std::clamp(ocr.Analyse(a.imagePath, a.charSet, text, e.list, kInvoiceReadCapacity, true, L""),
                           0, kPassGlyphs);
            shiftBoxes(e.list, n, a.rect);
            e.count = n;
            Trace(L"Res: %s  (len=%d)\n", text.GetString(), n);
        }
    }
}

// Fields not set here keep the defaults of ColumnRules. The engine type is that of the first
// configured language, not of the engine that last worked.
ColumnRules columnRules(const Variant& v, int engineType) {
    ColumnRules r;
    r.leadingBreakAsSpace = false;
    r.vote = false;
    r.skipByLeft = true;
    r.endWhenNothingSkipped = true;
    if (v.invoice) {
        r.width = ColumnRules::Width::TableBelow128;
        r.positiveCandidates = true;
        r.traceLists = true;
    } else {
        r.width = engineType == kOcrAbbyy ? ColumnRules::Width::Pixels : ColumnRules::Width::Table;
        r.firstRightLessOne = false;
        r.inclusiveOverlap = true;
        r.positiveChoice = true;
    }
    return r;
}

// ABBYY's merge: the passes sorted, then aligned glyph by glyph from the left.
int alignMerge(OCR_RES* merged) {
    // Works on g_passStore, so FillPassLists must have run for this line. The loop ends only when
    // no leftmost pass is found, which relies on the two calls below moving the cursors on.
    for (int q = 0; q < kPasses; ++q)
        SortPass(q);
    int cursors[kPasses] = {};
    int n = 0;
    for (;;) {
        int p = -1;
        FindLeftmostPass(cursors, p);
        if (p < 0)
            break;
        int outPass = -1, outIndex = -1;
        AlignPasses(p, cursors, outPass, outIndex);
        // A round that chooses no glyph adds nothing, and glyphs beyond the capacity are dropped
        // while the walk goes on.
        if (outPass >= 0 && outIndex >= 0 && n < kPassGlyphs)
            merged[n++] = g_passStore.glyphs[outPass][outIndex];
    }
    return n;
}

// Writes the record of line s; false when no pass of the line holds glyphs.
bool lineRecord(const Variant& v, int s, int engineType, int lastType, int scale, OCR_SEG_RESULTS& rec) {
    const AOI_INFO* last = nullptr;
    long sum[4] = {};
    float top = 0.0f, bottom = 0.0f, spare = 0.0f;
    int passes = 0;
    const OCR_RES* readings[kPasses] = {};
    int counts[kPasses] = {};
    for (int q = 0; q < kPasses; ++q) {
        const SegmentPass& e = g_segmentPasses.entries[s][q];
        // Passes without glyphs stay out of the averages as well as the merge: lefts of 100 and
        // 103 beside an empty third pass give 101.
        if (!e.area || !e.list || e.count <= 0)
            continue;
        last = e.area;
        sum[0] += last->rect.left;
        sum[1] += last->rect.top;
        sum[2] += last->rect.right;
        sum[3] += last->rect.bottom;
        top += last->topOffset;
        bottom += last->bottomOffset;
        spare += std::bit_cast<float>(last->lineInt1);
        readings[q] = e.list;
        counts[q] = e.count;
        ++passes;
    }
    // Past this point at least one pass was counted, so the divisions by passes never meet zero.
    if (!last)
        return false;
    const ColumnRules rules = columnRules(v, engineType);
    // Must come before either merge, since both take their glyphs from what it stores and not from
    // the readings directly.
    FillPassLists(rules, readings, counts);
    OCR_RES merged[kPassGlyphs];
    int n = 0;
    if (v.invoice || (lastType != kOcrAbbyy && lastType != kOcrTesseract))
        n = MergeColumns(rules, merged);
    else if (lastType == kOcrAbbyy)
        n = alignMerge(merged);
    // Sorting comes before the text and the glyph records are made, so both follow the same order.
    SortByCentre(merged, n);
    rec.text = GlyphText(merged, n, false);
    rec.fieldName = last->fieldName;
    rec.areaName = last->imagePath;
    rec.left = static_cast<int32_t>(sum[0] / passes);
    rec.top = static_cast<int32_t>(sum[1] / passes);
    rec.right = static_cast<int32_t>(sum[2] / passes);
    rec.bottom = static_cast<int32_t>(sum[3] / passes);
    // The averaged offset is enlarged by the glyph scale: offsets 4 and 6 at scale 2 give 10.
    rec.textTopOffset = top / static_cast<float>(passes) * static_cast<float>(scale);
    rec.textBottomOffset = bottom / static_cast<float>(passes) * static_cast<float>(scale);
    // For invoices the field keeps whatever the caller's record held.
    if (!v.invoice)
        rec.spareMeasure = spare / static_cast<float>(passes);
    // These values are not averaged; they come from the last pass that holds glyphs.
    rec.heightMeasure = last->charHeight;
    rec.widthMeasure = last->charWidth;
    rec.chainRef = last->lineValue;
    rec.chainValue = last->lineInt2;
    StoreSegmentGlyphs(rec, merged, n, scale);
    return true;
}

// Collects the line areas and reads the whole-image areas in one walk, splits the glyphs among the
// lines, gives poor lines a second reading, then merges the passes of each line into a record. The
// steps share g_segmentPasses, so their order matters.
int buildOnce(const Variant& v, bool fromImage, OCR_SEG_RESULTS* segments) {
    if (!segments)
        return 0;
    CStopWatch watch;
    const int scale = std::max(fnQuindle_GetGliphsScale(), 1);
    const int engineType = OcrLangEngineType(g_nOcrLang[0]);
    ReadingBuffers b;
    // Starts without lists or area pointers from an earlier run, which giveList would otherwise
    // keep.
    ClearSegmentPasses();
    int maxLine = -1;
    for (int i = 0; i < kMaxAois; ++i) {
        AOI_INFO* a = nullptr;
        if (fnQuindle_GetNext_Medical_AOI(i, &a) < 0 || !a)
            break;
        const int q = a->plane;
        if (q < 0 || q >= kPasses)
            continue;
        // Kind 0 is a text line, which only gets its list here; kind 2 is a whole image, which is
        // read at once. Other kinds are passed over.
        if (a->kind == 0) {
            if (a->fieldIndex < 0 || a->fieldIndex >= kMaxSegments)
                continue;
            SegmentPass& e = g_segmentPasses.entries[a->fieldIndex][q];
            e.area = a;
            // A medical list must be able to take a complete second reading, an invoice list at
            // most kPassGlyphs.
            giveList(e, v.invoice ? kPassGlyphs : kBuilderReadCapacity);
            maxLine = std::max(maxLine, a->fieldIndex);
        } else if (a->kind == 2) {
            b.count[q] = readArea(*a, v, fromImage, g_nLastWorkingOcrType, b.glyphs[q].get());
        }
    }
    // The split and the merge go by the engine that last worked for all languages.
    const int lastType = g_nLastWorkingOcrType;
    const int lines = maxLine + 1;
    Trace("totalFields = %d\n", lines);
    // Names three passes one by one, so it has to change along with kPasses.
    OCR_RES* readings[kPasses] = {b.glyphs[0].get(), b.glyphs[1].get(), b.glyphs[2].get()};
    if (v.invoice)
        splitInvoice(b, lines);
    else if (lastType == kOcrAbbyy)
        DistributeToSegmentsSplit(readings, b.count, b.count, lines);
    else if (lastType != kOcrTesseract)
        DistributeToSegments(readings, b.count, b.count, lines);
    if (!v.invoice) {
        for (int s = 0; s < lines; ++s)
            for (int q = 0; q < kPasses; ++q) {
                const SegmentPass& e = g_segmentPasses.entries[s][q];
                if (!e.area || e.count <= 0)
                    continue;
                const RECT& r = e.area->rect;
                Trace("Field# - [%1d/%3d]: [%4d,%4d - %4d,%4d]", q, s, static_cast<int>(r.left),
                      static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom));
                traceCodes(e.list, e.count);
                Trace("\n");
            }
        readAgainMedical(lines, engineType, b.glyphs[0].get());
    } else {
        readAgainInvoice(lines);
    }
    int written = 0;
    // The position advances only for a kept record; otherwise the next line writes over the same
    // slot.
    for (int s = 0; s < lines; ++s)
        if (lineRecord(v, s, engineType, lastType, scale, segments[written]) &&
            segments[written].left != kNoRect && segments[written].top != kNoRect)
            ++written;
    // The lists are released only now, because lineRecord reads them.
    ClearSegmentPasses();
    if (IsMedicalImageZoomed())
        for (int k = 0; k < written; ++k) {
            OCR_SEG_RESULTS& r = segments[k];
            r.left >>= 1;
            r.top >>= 1;
            r.right >>= 1;
            r.bottom >>= 1;
        }
    Trace("Total OCR Time = %8.1f\n", watch.ElapsedMicro() / 1000.0);
    return written;
}

} // namespace

// Returns the number of records written, 0 for null segments. fromImage applies to the whole-image
// reading only; a second reading of a line always goes through its file.
int fnQuindle_Build_MultyLineText_ForMedical_Once(bool fromImage, OCR_SEG_RESULTS* segments) {
    return buildOnce(Variant{false}, fromImage, segments);
}

int fnQuindle_Build_MultyLineText_ForInvoice_Once(bool fromImage, OCR_SEG_RESULTS* segments) {
    return buildOnce(Variant{true}, fromImage, segments);
}
