// The column merge of the multi-line text builders and the pass lists it reads: glyph widths measured in
// a space unit, columns of overlapping glyphs of the three passes, spaces from the gaps between columns.
#include "ocr/ColumnMerge.h"

#include "AnsiCodePage.h"
#include "CString.h"
#include "Trace.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// Glyph widths are given in units of which this many make the space unit.
constexpr float kUnitsPerSpace = 25.0f;
// A glyph is a candidate of a column when it overlaps it by more than this share of its own width.
constexpr float kColumnShare = 0.33f;

// The width of each character (by the low 7 bits of its code) in units of which 25 make a space.
constexpr std::array<float, 128> makeWidthTable() {
    std::array<float, 128> t{};
    // Codes without an entry below, such as 48 or the capitals, keep 20, so no width is 0 and
    // unitWidth can divide by each of them.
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

// Turns one glyph's pixel width into an estimate of the space unit in pixels: a glyph of code 53
// (width 17) that is 34 pixels wide gives 34 * 25 / 17 = 50. In Pixels mode the width itself is
// the estimate.
float unitWidth(ColumnRules::Width mode, const OCR_RES& g) {
    const float px = static_cast<float>(g.right - g.left);
    switch (mode) {
    case ColumnRules::Width::Pixels:
        return px;
    case ColumnRules::Width::TableBelow128:
        // The table index keeps only the low 7 bits, so code 233 would be measured as code 105;
        // this mode uses the pixel width for such codes instead.
        if (g.code >= 128)
            return px;
        break;
    case ColumnRules::Width::Table:
        break;
    }
    return px * kUnitsPerSpace / kGlyphWidths[g.code & 127];
}

float fillPassList(const ColumnRules& rules, int q, const OCR_RES* glyphs, int count) {
    int& n = g_passStore.count[q];
    n = 0;
    float sum = 0.0f;
    int widths = 0;
    // Glyphs past the room of a pass list are dropped and do not enter the mean either.
    const int limit = std::min(count, kPassGlyphs);
    for (int i = 0; i < limit; ++i) {
        OCR_RES g = glyphs[i];
        if (g.code == 13) {
            // With the rule set, codes 13, 65, 66 give a list that starts with a space, while 13,
            // 65 give an empty list. A break after the first glyph ends the list in either case.
            if (!rules.leadingBreakAsSpace || i > 0 || count <= 2)
                break;
            g.code = 32;
        }
        g_passStore.glyphs[q][n++] = g;
        if (rules.traceLists)
            Trace("%c", static_cast<char>(g.code));
        // Spaces stay in the list for the merge but have no say in the mean width.
        if (g.code == 32)
            continue;
        const float w = unitWidth(rules.width, g);
        // A glyph whose right edge is not past its left one is stored yet left out of the mean.
        if (w > 0.0f) {
            sum += w;
            ++widths;
        }
    }
    return widths > 0 ? sum / static_cast<float>(widths) : 0.0f;
}

} // namespace

void FillPassLists(const ColumnRules& rules, const OCR_RES* const readings[kPasses],
                   const int counts[kPasses]) {
    for (int q = 0; q < kPasses; ++q) {
        if (counts[q] <= 0 || !readings[q]) {
            g_passStore.count[q] = 0;
            continue;
        }
        const float unit = fillPassList(rules, q, readings[q], counts[q]);
        // A pass with glyphs but no measurable width still sets the unit, to the lower bound or 0,
        // replacing what an earlier pass gave.
        g_passStore.meanGlyphWidth = std::max(unit, rules.minSpaceUnit);
        if (rules.traceLists) {
            Trace("\n");
            Trace("                   charW=%6.1f\n", g_passStore.meanGlyphWidth);
        }
    }
}

// Needs the lists and the unit that FillPassLists leaves in g_passStore. One cursor per pass moves
// only forward; each round takes the column [L, R] of the leftmost glyph, picks at most one glyph
// for it, moves the cursors past it and fills the gap to the next column with spaces.
int MergeColumns(const ColumnRules& rules, OCR_RES* merged) {
    const float unit = g_passStore.meanGlyphWidth;
    const int firstLess = rules.firstRightLessOne ? 1 : 0;
    const int inclusive = rules.inclusiveOverlap ? 1 : 0;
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
    int L = at(opener).left, R = at(opener).right - firstLess;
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
            // For a column 10 to 30, a glyph at 20 to 40 overlaps by 10 of its 20 pixels and is a
            // candidate; one at 26 to 46 overlaps by 4, under the 6.6 needed, and waits for a
            // later column.
            const int overlap = std::min<int>(g.right, R) - std::max<int>(g.left, L) + inclusive;
            const int width = g.right - g.left + inclusive;
            if (overlap > 0 && overlap > kColumnShare * width &&
                (!rules.positiveCandidates || g.confidence > 0.0f)) {
                cand[q] = cur[q];
                ++candidates;
            }
        }
        int skipped = 0;
        if (candidates > 0) {
            auto glyph = [&](int q) -> const OCR_RES& { return g_passStore.glyphs[q][cand[q]]; };
            int chosen = -1;
            for (int q = 0; q < kPasses; ++q) {
                if (cand[q] < 0)
                    continue;
                const float c = glyph(q).confidence;
                // Equal confidences keep the earlier pass, except for two zeros under
                // zeroConfidenceLastWins.
                if (chosen < 0 || c > glyph(chosen).confidence ||
                    (rules.zeroConfidenceLastWins && c == 0.0f && glyph(chosen).confidence == 0.0f))
                    chosen = q;
            }
            if (rules.vote && candidates == kPasses) {
                // Two passes that agree outvote the third.
                const uint16_t c0 = glyph(0).code, c1 = glyph(1).code, c2 = glyph(2).code;
                int a = -1, b = -1;
                if (c0 == c1 && c1 != c2)
                    a = 0, b = 1;
                else if (c0 == c2 && c0 != c1)
                    a = 0, b = 2;
                else if (c1 == c2 && c0 != c1)
                    a = 1, b = 2;
                // Codes A, A, B with confidences 0.4, 0.5 and 0.9 give the A of the second pass.
                // When all three agree, or the agreeing code is 0, the choice by confidence
                // stands.
                if (a >= 0 && glyph(a).code != 0)
                    chosen = glyph(a).confidence > glyph(b).confidence ? a : b;
            }
            // A glyph narrow enough to open the next column as well may be chosen there again; one
            // record still makes one letter.
            const bool again = chosen == lastPass && cand[chosen] == lastIndex;
            if (!again && n < kPassGlyphs && (!rules.positiveChoice || glyph(chosen).confidence > 0.0f))
                merged[n++] = glyph(chosen);
            lastPass = chosen;
            lastIndex = cand[chosen];
            // The column shrinks to its shortest candidate, so a wide glyph covering two letters
            // in one pass does not hide the second letter the other passes hold.
            for (int q = 0; q < kPasses; ++q)
                if (cand[q] >= 0)
                    R = std::min<int>(R, glyph(q).right);
        } else if (cur[opener] == openerIndex) {
            // A glyph that is no candidate of its own column (no width, or unrated where only rated
            // glyphs count) is passed over.
            ++cur[opener];
            ++skipped;
        }
        // The centre rule compares left + right with 2R: for R = 30 a glyph at 12 to 40 is skipped
        // (52 < 60), one at 25 to 45 stays (70).
        for (int q = 0; q < kPasses; ++q)
            while (has(q) && (rules.skipByLeft ? at(q).left < R : at(q).right - R < R - at(q).left)) {
                ++cur[q];
                ++skipped;
            }
        if (rules.endWhenNothingSkipped && skipped == 0)
            break;
        opener = leftmost();
        if (opener < 0 || n >= kPassGlyphs)
            break;
        openerIndex = cur[opener];
        const int nextL = at(opener).left, nextR = at(opener).right;
        const int unitPx = static_cast<int>(unit);
        if (unit > 0.0f) {
            // Only whole units count: with unit 12.5, R = 100 and the next glyph at 130, 30 / 12.5
            // = 2.4 gives two spaces, at 101 to 112 and 113 to 124. Overlapping columns give a
            // count of 0 or less, hence none.
            for (int k = static_cast<int>((nextL - R) / unit); k > 0 && n < kPassGlyphs; --k) {
                // Fields not set here carry over from the preceding record, or are zero when
                // nothing has been merged yet.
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
        // The full right edge is taken here; firstRightLessOne affects the first column alone.
        R = nextR;
    }
    return n;
}

CString GlyphText(const OCR_RES* glyphs, int n, bool ansi) {
    std::wstring text;
    for (int i = 0; i < n; ++i) {
        const uint16_t code = glyphs[i].code;
        if (!ansi || code > 255) {
            text += static_cast<wchar_t>(code);
            continue;
        }
        const char byte = static_cast<char>(code);
        // The single byte has no terminator, so its length is passed.
        text += AnsiToWide(&byte, 1);
    }
    return CString(text);
}
