// The multi-line text builders: every area of the table of areas of interest is read by the OCR front,
// pass by pass, and the passes of each segment are merged column by column into one segment record.
// Gaps between the merged glyphs become spaces counted in the mean glyph width of the segment.
#include "QuindleOcr.h"

#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "correction/GlyphShapeTests.h"
#include "identify/AoiTable.h"
#include "ocr/OCR_Analyse.h"
#include "ocr/OcrDriver.h"
#include "ocr/OcrFrontState.h"
#include "ocr/PassMerge.h"

#include "AnsiCodePage.h"
#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kReadCapacity = 5000;
// Allowed characters, the terminator not counted.
constexpr int kMaxAllowed = 255;
constexpr AOI_OperationMasks kAoiOpShapeOf3 = 0x400;
constexpr AOI_OperationMasks kAoiOpGermanUmlauts = 0x200;
// The pending rectangle before any area widened it.
constexpr LONG kNoRect = 100000;
// Glyph widths are given in units of which this many make the space unit.
constexpr float kUnitsPerSpace = 25.0f;
constexpr float kMinSpaceUnit = 5.0f;
// A glyph is a candidate of a column when it overlaps it by more than this share of its own width.
constexpr float kColumnShare = 0.33f;

// The letters ABBYY may also read in every field: the Hebrew alphabet with geresh and gershayim.
const wchar_t kAbbyyHebrew[] =
    L"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DA\u05DB\u05DC"
    L"\u05DD\u05DE\u05DF\u05E0\u05E1\u05E2\u05E3\u05E4\u05E5\u05E6\u05E7\u05E8\u05E9"
    L"\u05EA\u05F3\u05F4";
const wchar_t kCurrencies[] = L"\u00A3\u20AC";

// The width of each character (by the low 7 bits of its code) in units of which 25 make a space.
constexpr std::array<float, 128> makeWidthTable() {
    std::array<float, 128> t{};
    for (float& w : t)
        w = 20.0f;
    constexpr std::pair<int, float> kWidths[] = {
        {33, 5},   {34, 11},  {35, 24},  {36, 18},  {37, 35},  {38, 23},  {39, 5},   {40, 10},  {41, 10},
        {42, 18},  {43, 23},  {44, 8},   {45, 11},  {46, 5},   {47, 14},  {49, 15},  {50, 19},  {51, 18},
        {52, 21},  {53, 17},  {55, 18},  {56, 19},  {58, 5},   {59, 9},   {60, 22},  {61, 22},  {62, 22},
        {63, 16},  {91, 11},  {92, 16},  {93, 11},  {94, 25},  {95, 23},  {96, 18},  {97, 19},  {98, 17},
        {99, 19},  {101, 13}, {102, 19}, {103, 17}, {104, 5},  {105, 11}, {106, 19}, {107, 5},  {108, 30},
        {109, 17}, {110, 21}, {112, 19}, {111, 19}, {113, 13}, {114, 16}, {115, 13}, {116, 17}, {117, 21},
        {118, 19}, {119, 22}, {120, 16}, {122, 22}, {123, 17}, {124, 17}};
    for (const auto& [code, width] : kWidths)
        t[code] = width;
    return t;
}
constexpr std::array<float, 128> kGlyphWidths = makeWidthTable();

// How the medical-card form differs from the general one.
struct Variant {
    bool medical;
};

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
            g = std::make_unique<OCR_RES[]>(kReadCapacity);
    }
};

void appendLimited(std::wstring& out, const wchar_t* s) {
    for (; s && *s && static_cast<int>(out.size()) < kMaxAllowed; ++s)
        out += *s;
}

std::wstring allowedCharacters(const CString& charSet) {
    std::wstring allowed;
    appendLimited(allowed, charSet.GetString());
    if (OcrLangEngineType(g_nOcrLang[0]) == kOcrAbbyy) {
        appendLimited(allowed, kAbbyyHebrew);
        if (g_bLocateCurrencies)
            appendLimited(allowed, kCurrencies);
    }
    return allowed;
}

// Copies a pass reading into its pass list and answers the unit width it measures (0 when no glyph gave
// a positive width). A line break ends the list; as the first glyph of a longer general reading it
// stands for a space.
float fillPassList(const Variant& v, int q, const OCR_RES* glyphs, int count) {
    int& n = g_passStore.count[q];
    n = 0;
    float sum = 0.0f;
    int widths = 0;
    const int limit = std::min(count, kPassGlyphs);
    for (int i = 0; i < limit; ++i) {
        OCR_RES g = glyphs[i];
        if (g.code == 13) {
            if (i > 0 || v.medical || count <= 2)
                break;
            g.code = 32;
        }
        g_passStore.glyphs[q][n++] = g;
        if (g.code == 32)
            continue;
        const float w = static_cast<float>(g.right - g.left) * kUnitsPerSpace / kGlyphWidths[g.code & 127];
        if (w > 0.0f) {
            sum += w;
            ++widths;
        }
    }
    return widths > 0 ? sum / static_cast<float>(widths) : 0.0f;
}

// The column merge of the pass lists into merged (at most kPassGlyphs glyphs).
int mergeColumns(const Variant& v, OCR_RES* merged) {
    const float unit = g_passStore.meanGlyphWidth;
    int cur[kPasses] = {};
    auto has = [&](int q) { return cur[q] < g_passStore.count[q]; };
    auto at = [&](int q) -> const OCR_RES& { return g_passStore.glyphs[q][cur[q]]; };
    auto leftmost = [&] {
        int best = -1;
        for (int q = 0; q < kPasses; ++q)
            if (has(q) && (best < 0 || at(q).left < at(best).left))
                best = q;
        return best;
    };
    for (int q = 0; q < kPasses; ++q)
        while (has(q) && at(q).code == 32)
            ++cur[q];
    int opener = leftmost();
    if (opener < 0)
        return 0;
    int openerIndex = cur[opener];
    int L = at(opener).left, R = at(opener).right - 1;
    int n = 0;
    int lastPass = -1, lastIndex = -1;
    for (;;) {
        int cand[kPasses] = {-1, -1, -1};
        int candidates = 0;
        for (int q = 0; q < kPasses; ++q) {
            while (has(q) && at(q).right < L)
                ++cur[q];
            if (!has(q))
                continue;
            const OCR_RES& g = at(q);
            const int overlap = std::min<int>(g.right, R) - std::max<int>(g.left, L);
            if (overlap > 0 && overlap > kColumnShare * (g.right - g.left)) {
                cand[q] = cur[q];
                ++candidates;
            }
        }
        if (candidates > 0) {
            auto glyph = [&](int q) -> const OCR_RES& { return g_passStore.glyphs[q][cand[q]]; };
            int chosen = -1;
            for (int q = 0; q < kPasses; ++q)
                if (cand[q] >= 0 && (chosen < 0 || glyph(q).confidence > glyph(chosen).confidence))
                    chosen = q;
            if (!v.medical && candidates == kPasses) {
                // Two passes that agree outvote the third.
                const uint16_t c0 = glyph(0).code, c1 = glyph(1).code, c2 = glyph(2).code;
                int a = -1, b = -1;
                if (c0 == c1 && c1 != c2)
                    a = 0, b = 1;
                else if (c0 == c2 && c0 != c1)
                    a = 0, b = 2;
                else if (c1 == c2 && c0 != c1)
                    a = 1, b = 2;
                if (a >= 0 && glyph(a).code != 0)
                    chosen = glyph(a).confidence > glyph(b).confidence ? a : b;
            }
            // A glyph narrow enough to open the next column as well may be chosen there again; one
            // record still makes one letter.
            const bool again = chosen == lastPass && cand[chosen] == lastIndex;
            if (!again && n < kPassGlyphs)
                merged[n++] = glyph(chosen);
            lastPass = chosen;
            lastIndex = cand[chosen];
            for (int q = 0; q < kPasses; ++q)
                if (cand[q] >= 0)
                    R = std::min<int>(R, glyph(q).right);
        } else if (cur[opener] == openerIndex) {
            // A glyph without width never becomes a candidate of its own column: pass over it.
            ++cur[opener];
        }
        for (int q = 0; q < kPasses; ++q)
            while (has(q) && (v.medical ? at(q).left < R : at(q).right - R < R - at(q).left))
                ++cur[q];
        opener = leftmost();
        if (opener < 0 || n >= kPassGlyphs)
            break;
        openerIndex = cur[opener];
        const int nextL = at(opener).left, nextR = at(opener).right;
        const int unitPx = static_cast<int>(unit);
        if (unit > 0.0f) {
            for (int k = static_cast<int>((nextL - R) / unit); k > 0 && n < kPassGlyphs; --k) {
                OCR_RES space = n > 0 ? merged[n - 1] : OCR_RES{};
                space.code = 32;
                space.confidence = 1.0f;
                space.left = static_cast<int16_t>(std::clamp(R + 1, -32768, 32767));
                space.right = static_cast<int16_t>(std::clamp(R + unitPx, -32768, 32767));
                merged[n++] = space;
                R += unitPx;
            }
        }
        L = nextL;
        R = nextR;
    }
    return n;
}

// The segment text: each code above 255 as itself, each lower code as a byte of the ANSI code page.
CString textOf(const OCR_RES* glyphs, int n) {
    std::wstring text;
    for (int i = 0; i < n; ++i) {
        const uint16_t code = glyphs[i].code;
        if (code > 255) {
            text += static_cast<wchar_t>(code);
            continue;
        }
        const char byte = static_cast<char>(code);
        text += AnsiToWide(&byte, 1);
    }
    return CString(text);
}

// Ends the pending segment into rec; true when the record counts.
bool endSegment(const Variant& v, const PendingSegment& seg, const PassBuffers& passes,
                OCR_SEG_RESULTS& rec) {
    for (int q = 0; q < kPasses; ++q) {
        if (passes.count[q] <= 0) {
            g_passStore.count[q] = 0;
            continue;
        }
        const float unit = fillPassList(v, q, passes.glyphs[q].get(), passes.count[q]);
        g_passStore.meanGlyphWidth = v.medical ? unit : std::max(unit, kMinSpaceUnit);
    }
    OCR_RES merged[kPassGlyphs];
    const int n = mergeColumns(v, merged);
    SortByCentre(merged, n);
    rec.text = textOf(merged, n);
    if (!v.medical) {
        if (rec.nGlyphs != 0)
            delete[] rec.pGlyphs;
        rec.pGlyphs = nullptr;
        rec.nGlyphs = 0;
        if (n > 0) {
            rec.pGlyphs = new OCR_RES[n];
            std::copy(merged, merged + n, rec.pGlyphs);
            rec.nGlyphs = n;
        }
    }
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
        const int number = finished ? previous + 1 : a->fieldIndex;
        if (number != previous && seg.areas >= 1) {
            close();
            seg = PendingSegment{};
            if (!finished)
                seg.rect = a->rect;
            std::fill(std::begin(passes.count), std::end(passes.count), 0);
        } else if (!finished) {
            widen(seg.rect, a->rect);
        }
        if (finished)
            break;
        const std::wstring allowed = allowedCharacters(a->charSet);
        seg.path = a->imagePath;
        seg.fieldName = a->fieldName;
        seg.charHeight = a->charHeight;
        seg.charWidth = a->charWidth;
        seg.lineValue = a->lineValue;
        seg.spare2 = a->lineInt2;
        const int q = a->plane;
        if (q >= 0 && q < kPasses) {
            CString text;
            OCR_RES* glyphs = passes.glyphs[q].get();
            OCR_Analyse ocr;
            const int count = fromImage ? ocr.AnalyseImage(a->fieldImage, allowed.c_str(), text, glyphs,
                                                           kReadCapacity, true, nullptr)
                                        : ocr.Analyse(a->imagePath, allowed.c_str(), text, glyphs,
                                                      kReadCapacity, true, L"");
            passes.count[q] = std::min(count, kReadCapacity);
            if (!v.medical) {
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
