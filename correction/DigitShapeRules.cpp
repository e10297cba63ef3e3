// Digit shape rules: column-peak balance of '0', '9', '8' and '5', centre and quarter-row walks of '1' and
// '9', and the digits read out of unread ink before a leading '1', in a space and after the last glyph.
#include "correction/DigitShapeRules.h"

#include "correction/AsianGlyphRunChecks.h"
#include "correction/FieldGlyphEdits.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"

#include "CImage.h"

#include <algorithm>

// This table has an empty order and a count of 0, so ApplyDigitRules returns None for it without
// looking at a glyph. Its flags take effect only where a rule function is handed the table
// directly.
const DigitRuleTable kPhilippineDigitRules = {{},
                                              0,
                                              /*zeroToLetterO=*/true,
                                              /*rowsOfNearestDigit=*/true,
                                              /*digitHeightGates=*/true,
                                              /*wideSpaceOnlyInside=*/true,
                                              /*spaceBoxFullHeight=*/true,
                                              /*endAfterTrailing=*/true};

// The order decides the outcome, because the first rule that answers anything but None ends the
// pass. DigitRule::One and DigitRule::TrailingInk are not listed, yet both still run, through
// LeadingInk and Space. The count must match the length of the list.
const DigitRuleTable kIndonesianLicenceDigitRules = {
    {DigitRule::Zero, DigitRule::Nine, DigitRule::Eight, DigitRule::LeadingInk, DigitRule::Space},
    5,
    false,
    false,
    false,
    false,
    false,
    false};

// Space stands before Eight and Five here, so ink after a final '8' or '5' is read and appended
// before that glyph's own shape is tested.
const DigitRuleTable kMexicanDigitRules = {{DigitRule::Nine, DigitRule::LeadingInk, DigitRule::Space,
                                            DigitRule::Eight, DigitRule::Zero, DigitRule::Five},
                                           6,
                                           false,
                                           false,
                                           false,
                                           false,
                                           false,
                                           false};

namespace {

// Counts are indexed from the left edge of the box, not of the image, so callers add the box's
// left column to get image positions. The array starts zeroed.
struct Hist {
    int v[kHistogramEntries] = {};
    int w = 0, h = 0;
};

// The column histogram of a glyph box; false for a box of fewer than 2 columns or rows.
bool columnHistogram(const CImage& image, OCR_RES box, Hist& out) {
    out.w = box.right - box.left + 1;
    out.h = box.bottom - box.top + 1;
    if (out.w < 2 || out.h < 1 || !GlyphPixels(image).usable())
        return false;
    GlyphColumnDarkHistogram(image, out.v, box);
    // The clamp comes after the count, so later scans and midpoints work on the leftmost
    // kMaxGlyphRows columns of a wider box, while h keeps the full height.
    out.w = std::min(out.w, kMaxGlyphRows);
    return true;
}

// The walks of the one and nine rules: down the columns centre - 1, centre, centre + 1, and along the rows
// r - 1, r, r + 1 with r a quarter down. True when one of them crosses exactly `runs` dark runs.
bool centreWalkCrosses(const CImage& image, const OCR_RES& g, int runs) {
    // Three neighbouring columns are tried and one match is enough, so a stroke that sits a pixel
    // off the exact middle is still found.
    const int centre = (g.left + g.right) / 2;
    for (int dx = -1; dx <= 1; ++dx) {
        int x = centre + dx, y = g.top;
        if (CountDarkRunsAlongLine(image, g, x, y, 0, 1, false) == runs)
            return true;
    }
    return false;
}
bool quarterRowCrosses(const CImage& image, const OCR_RES& g, int runs) {
    // With top 10 and bottom 50 this gives (50 + 30) / 4 = 20, a quarter of the way down.
    const int r = (g.bottom + 3 * g.top) / 4;
    for (int dy = -1; dy <= 1; ++dy) {
        int x = g.left, y = r + dy;
        if (CountDarkRunsAlongLine(image, g, x, y, 1, 0, false) == runs)
            return true;
    }
    return false;
}

// The digit the ink run [from, to] of a histogram reads as: a dense right part over twice the left gives
// '9', a flatter one '4' (only 11 columns wide or more when limited), a dense left part over twice the
// right '6'; 0 for none. peak receives count(p).
int runVerdict(const int* hist, int from, int to, bool limitFour, int& peak) {
    const int p = FindHistogramMaxIndex(hist, from, to);
    const int runW = to - from + 1, mid = (from + to) / 2;
    peak = hist[p];
    // The offset of the peak inside the run picks the branch. For columns 4 to 15 the run is 12
    // wide, so a peak at column 10 or later counts as right-heavy.
    if (p - from >= runW / 2) {
        const int r = FindHistogramMaxIndex(hist, from, mid);
        // A right peak of 20 against a left peak of 9 passes, since 20 > 18, and reads '9'.
        // Against 12 it fails and falls through to the '4' test.
        if (hist[p] > 2 * hist[r])
            return '9';
        // The conditional applies to the whole || expression: without the limit a flat right-heavy
        // run is a '4' at any width, with it a run of 10 columns gives 0.
        return !limitFour || runW >= 11 ? '4' : 0;
    }
    const int r = FindHistogramMaxIndex(hist, mid, to);
    // A left-heavy run has no second candidate, so a peak at most twice the right one stays
    // unread.
    return hist[p] > 2 * hist[r] ? '6' : 0;
}

// The ink run of columns x0 .. x1 over rows top .. bottom: from and to as column indices of the box; false
// when the box holds no ink (from == to).
bool inkRun(const CImage& image, int x0, int x1, int top, int bottom, Hist& h, int& from, int& to) {
    OCR_RES box{' ',
                0.0f,
                static_cast<int16_t>(x0),
                static_cast<int16_t>(top),
                static_cast<int16_t>(x1),
                static_cast<int16_t>(bottom)};
    // The x1 < x0 test covers a search area that does not exist, such as the ink before a glyph
    // that already starts at column 0.
    if (x1 < x0 || !columnHistogram(image, box, h))
        return false;
    // from and to are both input and output: they go in as the search range and come back as the
    // first inked run. A run that comes back with equal ends is treated as no ink.
    from = 0;
    to = h.w - 2;
    FindFirstNonZeroRun(h.v, h.w - 1, from, to);
    return from != to;
}

int nearestDigitAtOrBefore(const OCR_RES* g, int i) {
    for (int j = i; j >= 0; --j)
        if (bIsDigit(g[j].code))
            return j;
    // Falling back to index 0 keeps the result usable as an index, but that glyph need not be a
    // digit.
    return 0;
}

// The 8 and 9 rules' common end: a column peak right of the middle settles the place; a peak in the
// left half more than twice the right half's makes the glyph a '6'.
DigitRuleResult leftPeakMakesSix(DigitField& f, int i, const Hist& h) {
    const int p = FindHistogramMaxIndex(h.v, 0, h.w - 1);
    if (p > h.w / 2)
        return DigitRuleResult::PlaceDone;
    const int q = FindHistogramMaxIndex(h.v, h.w / 2, h.w - 1);
    // With a left peak of 20, a right peak of 9 gives '6' because 20 > 18, while a right peak of
    // 10 leaves the glyph alone and lets later rules look at it.
    if (h.v[p] > 2 * h.v[q]) {
        SetGlyphCode(f.text, f.glyphs, i, '6');
        return DigitRuleResult::Changed;
    }
    return DigitRuleResult::None;
}

} // namespace

// Tests run from the strongest imbalance to the weakest: more than twice gives '6' or '9', more
// than 1.2 times on the right may give '4', and only a '0' that passes both can become the letter
// O.
DigitRuleResult ApplyZeroRule(DigitField& f, int i, const DigitRuleTable& table) {
    OCR_RES& g = f.glyphs[i];
    Hist h;
    if (g.code != '0' || !columnHistogram(f.image, g, h))
        return DigitRuleResult::None;
    const int w = h.w, p = FindHistogramMaxIndex(h.v, 0, w - 1), m = w / 2;
    // q is the peak of the half opposite p, so the two counts compare the strokes on either side.
    const int q = p < m ? FindHistogramMaxIndex(h.v, m, w - 1) : FindHistogramMaxIndex(h.v, 0, m);
    if (h.v[p] > 2 * h.v[q]) {
        SetGlyphCode(f.text, f.glyphs, i, q >= m ? '6' : '9');
        return DigitRuleResult::Changed;
    }
    // q < m means the heavier stroke is on the right. Peaks of 20 and 15 pass, since 20 > 18, but
    // the centre must also cross a single dark run before the glyph becomes '4'. Peaks of 20 and
    // 17 fail, since 20 < 20.4.
    if (h.v[p] > 1.2 * h.v[q] && q < m && centreWalkCrosses(f.image, g, 1)) {
        SetGlyphCode(f.text, f.glyphs, i, '4');
        return DigitRuleResult::Changed;
    }
    // The letter is offered only when both the table and the field's character set allow it, and
    // the shape test runs last.
    if (table.zeroToLetterO && bIsCharInSet(f.charSet, 'O') && bHasNarrowTopAndBottom(f.image, g)) {
        SetGlyphCode(f.text, f.glyphs, i, 'O');
        return DigitRuleResult::Changed;
    }
    return DigitRuleResult::None;
}

DigitRuleResult ApplyNineRule(DigitField& f, int i) {
    OCR_RES& g = f.glyphs[i];
    if (g.code != '9')
        return DigitRuleResult::None;
    // This comes before the histogram because a '4' is also heavy on the right: leftPeakMakesSix
    // would settle it as a finished '9'.
    if (centreWalkCrosses(f.image, g, 1)) {
        SetGlyphCode(f.text, f.glyphs, i, '4');
        return DigitRuleResult::Changed;
    }
    Hist h;
    if (!columnHistogram(f.image, g, h))
        return DigitRuleResult::None;
    return leftPeakMakesSix(f, i, h);
}

DigitRuleResult ApplyEightRule(DigitField& f, int i) {
    OCR_RES& g = f.glyphs[i];
    Hist h;
    if (g.code != '8' || !columnHistogram(f.image, g, h))
        return DigitRuleResult::None;
    return leftPeakMakesSix(f, i, h);
}

DigitRuleResult ApplyFiveRule(DigitField& f, int i) {
    OCR_RES& g = f.glyphs[i];
    Hist h;
    if (g.code != '5' || !columnHistogram(f.image, g, h))
        return DigitRuleResult::None;
    const int p = FindHistogramMaxIndex(h.v, 0, h.w - 1);
    // Both limits are strict. In a box 20 wide and 30 high the peak must be at column 13 or later
    // and hold at least 28 dark pixels, a nearly unbroken stroke on the right.
    if (static_cast<float>(p) / h.w > 0.6f && static_cast<float>(h.v[p]) / h.h > 0.9f) {
        SetGlyphCode(f.text, f.glyphs, i, '9');
        return DigitRuleResult::Changed;
    }
    return DigitRuleResult::None;
}

DigitRuleResult ApplyOneRule(DigitField& f, int i) {
    const OCR_RES& g = f.glyphs[i];
    if (g.code != '1')
        return DigitRuleResult::None;
    // Both walks must cross two runs, so a '1' with a second mark in only one direction keeps its
    // reading.
    if (centreWalkCrosses(f.image, g, 2) && quarterRowCrosses(f.image, g, 2)) {
        SetGlyphCode(f.text, f.glyphs, i, '9');
        return DigitRuleResult::Changed;
    }
    return DigitRuleResult::None;
}

DigitRuleResult ApplyLeadingInkRule(DigitField& f, int i) {
    // The glyph is copied because InsertGlyph at index 0 changes the array while these values are
    // still needed.
    const OCR_RES one = f.glyphs[i];
    if (i != 0 || one.code != '1')
        return DigitRuleResult::None;
    Hist h;
    int from = 0, to = 0;
    if (!inkRun(f.image, 0, one.left - 1, one.top, one.bottom, h, from, to))
        return DigitRuleResult::None;
    int peak = 0;
    const int digit = runVerdict(h.v, from, to, false, peak);
    // Ink that is present but unreadable ends the place, so ApplyDigitRules does not go on to
    // ApplyOneRule. With no ink the result is None and it does.
    if (digit == 0)
        return DigitRuleResult::PlaceDone;
    OCR_RES rec = one;
    rec.code = static_cast<uint16_t>(digit);
    // The searched box starts at column 0, so from and to are already image columns. Rows and
    // confidence are inherited from the '1'.
    rec.left = static_cast<int16_t>(from);
    rec.right = static_cast<int16_t>(to);
    return InsertGlyph(f.text, f.glyphs, f.count, 0, rec, f.capacity) ? DigitRuleResult::Changed
                                                                      : DigitRuleResult::PlaceDone;
}

DigitRuleResult ApplyTrailingInkRule(DigitField& f, int i, const DigitRuleTable& table) {
    const GlyphPixels px(f.image);
    if (!px.usable() || i != f.count - 1 || f.glyphs[i].code == ' ')
        return DigitRuleResult::None;
    const OCR_RES last = f.glyphs[i];
    const OCR_RES& rows = table.rowsOfNearestDigit ? f.glyphs[nearestDigitAtOrBefore(f.glyphs, i)] : last;
    // The clamp matters when the last glyph touches the right edge: in an image 200 wide both ends
    // become 199, and columnHistogram refuses a box one column wide.
    const int x0 = std::min(px.width() - 1, last.right + 1);
    Hist h;
    int from = 0, to = 0;
    if (!inkRun(f.image, x0, px.width() - 1, rows.top, rows.bottom, h, from, to))
        return DigitRuleResult::None;
    int peak = 0;
    const int digit = runVerdict(h.v, from, to, true, peak);
    // With an average digit height of 30, a run whose densest column holds fewer than 15 dark
    // pixels is ignored.
    if (digit == 0 || (table.digitHeightGates && 2 * peak < f.averageDigitHeight))
        return DigitRuleResult::None;
    OCR_RES rec{static_cast<uint16_t>(digit),  last.confidence, static_cast<int16_t>(from + x0), rows.top,
                static_cast<int16_t>(to + x0), rows.bottom};
    return InsertGlyph(f.text, f.glyphs, f.count, f.count, rec, f.capacity) ? DigitRuleResult::Changed
                                                                            : DigitRuleResult::None;
}

DigitRuleResult ApplySpaceRule(DigitField& f, int i, const DigitRuleTable& table) {
    const GlyphPixels px(f.image);
    OCR_RES& g = f.glyphs[i];
    if (!px.usable() || g.code != ' ')
        return DigitRuleResult::None;
    const int W = px.width();
    const int x0 = i > 0 ? f.glyphs[i - 1].right + 1 : 0;
    const bool last = i == f.count - 1;
    int x1 = W - 1;
    // The search ends before the next glyph, or before the one after it when the next is also a
    // space. Failing both, it reaches 50 columns past the space's left edge if that lies inside
    // the image, or the image edge otherwise. With wideSpaceOnlyInside, a final space is searched
    // to the image edge.
    if (i + 1 < f.count && f.glyphs[i + 1].code != ' ')
        x1 = f.glyphs[i + 1].left - 1;
    else if (i + 2 < f.count)
        x1 = f.glyphs[i + 2].left - 1;
    else if (g.left + 50 < W - 1 && !(table.wideSpaceOnlyInside && last))
        x1 = g.left + 50;
    // Without rowsOfNearestDigit the rows come from the previous glyph, then the next; the space's
    // own rows serve only when it is the sole glyph.
    const OCR_RES* rows = &g;
    if (table.rowsOfNearestDigit)
        rows = &f.glyphs[nearestDigitAtOrBefore(f.glyphs, i)];
    else if (i > 0)
        rows = &f.glyphs[i - 1];
    else if (i + 1 < f.count)
        rows = &f.glyphs[i + 1];
    // The rows are copied out because rows may point at g, whose box is rewritten below.
    const int top = rows->top, bottom = rows->bottom;
    Hist h;
    int from = 0, to = 0;
    if (!inkRun(f.image, x0, x1, top, bottom, h, from, to))
        return DigitRuleResult::None;
    int peak = 0;
    const int digit = runVerdict(h.v, from, to, true, peak);
    const int fullBottom = std::min(px.height() - 1, 500);
    if (table.digitHeightGates) {
        if (2 * peak < f.averageDigitHeight)
            return DigitRuleResult::None;
        // The first inked run of rows over the searched columns, from the top of the field.
        int rowsHist[kHistogramEntries] = {};
        OCR_RES band{' ',
                     0.0f,
                     static_cast<int16_t>(x0),
                     0,
                     static_cast<int16_t>(x1),
                     static_cast<int16_t>(fullBottom)};
        GlyphRowDarkHistogram(f.image, rowsHist, band);
        int rf = 0, rt = (x1 - x0 + 1) - 1;
        FindFirstNonZeroRun(rowsHist, fullBottom, rf, rt);
        // With an average height of 30, a first inked band of more than 45 rows is rejected as too
        // tall for a digit.
        if (rf != rt && rt - rf + 1 > 1.5 * f.averageDigitHeight)
            return DigitRuleResult::None;
    }
    // The box moves onto the ink before the digit is tested, so a None result from here on can
    // still leave the space with new edges.
    g.left = static_cast<int16_t>(from + x0);
    g.right = static_cast<int16_t>(to + x0);
    g.top = static_cast<int16_t>(table.spaceBoxFullHeight ? 0 : top);
    g.bottom = static_cast<int16_t>(table.spaceBoxFullHeight ? fullBottom : bottom);
    if (digit == 0)
        return DigitRuleResult::None;
    // The digit takes the space's slot, so the glyph count and later indices do not change.
    SetGlyphCode(f.text, f.glyphs, i, digit);
    return DigitRuleResult::Changed;
}

// At most one rule acts per call. Changed and PlaceDone both stop the pass, and a glyph that was
// rewritten is not tested again by the rules after it.
DigitRuleResult ApplyDigitRules(DigitField& f, int i, const DigitRuleTable& table) {
    for (int k = 0; k < table.orderCount && i < f.count; ++k) {
        DigitRuleResult r = DigitRuleResult::None;
        switch (table.order[k]) {
        case DigitRule::Zero:
            r = ApplyZeroRule(f, i, table);
            break;
        case DigitRule::Nine:
            r = ApplyNineRule(f, i);
            break;
        case DigitRule::Eight:
            r = ApplyEightRule(f, i);
            break;
        case DigitRule::Five:
            r = ApplyFiveRule(f, i);
            break;
        case DigitRule::One:
            r = ApplyOneRule(f, i);
            break;
        case DigitRule::LeadingInk:
            if (f.glyphs[i].code == '1') {
                // A leading '1' is first checked for ink before it, and its own shape is tested
                // only when that search returns None. Any later '1' goes straight to the shape
                // test.
                r = i == 0 ? ApplyLeadingInkRule(f, i) : DigitRuleResult::None;
                if (r == DigitRuleResult::None)
                    r = ApplyOneRule(f, i);
            }
            break;
        case DigitRule::Space:
        case DigitRule::TrailingInk:
            // Both names lead to the same choice, made on the glyph itself: a space is searched
            // inside its gap, and any other glyph gets the trailing search, which acts only on the
            // last one.
            r = f.glyphs[i].code == ' ' ? ApplySpaceRule(f, i, table) : ApplyTrailingInkRule(f, i, table);
            break;
        }
        if (r != DigitRuleResult::None)
            return r;
    }
    return DigitRuleResult::None;
}
