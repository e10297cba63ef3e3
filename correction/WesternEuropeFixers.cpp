// Field fixers of English, Belgian, French, Italian, Swedish, Albanian and Latvian documents: a few letters
// of each language re-decided on the field image by glyph-shape tests (column peaks, row and column gaps,
// dark runs crossed by a walk), the lost field number "4a " of a long English "Issued" field, and the
// digit-letter swaps of the text-only French fixer.
#include "correction/WesternEuropeFixers.h"

#include "QuindleCorrection.h"
#include "correction/AsianGlyphProfileChecks.h"
#include "correction/AsianGlyphRunChecks.h"
#include "correction/FieldGlyphEdits.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

// Bits of the operation mask that switch groups of rules on. The Swedish fixer and the Belgian
// image tests need kMarksAbove, the Albanian and Latvian fixers run on either marks bit, and the
// two shape bits gate letter and digit rules of the English and Italian fixers.
constexpr AOI_OperationMasks kMarksAbove = 0x2000;
constexpr AOI_OperationMasks kMarksBelow = 0x4000;
constexpr AOI_OperationMasks kLetterShapes = 0x400;
constexpr AOI_OperationMasks kDigitShapesBit = 0x800;
// Gaps of fewer rows or columns than this do not split a glyph.
constexpr int kMinGap = 3;

// A null name matches no field: rules bound to a name then stay off, while rules that exclude a
// name, such as the English '8' to 'B', stay on.
bool nameIs(const wchar_t* name, const wchar_t* want) {
    return name && std::wcscmp(name, want) == 0;
}

// The glyphs a fixer may look at: the count, kept within the text and the record array.
int usableCount(const CString& text, int n) {
    // A count of 7 with a text of 5 gives 5, and a negative count gives 0. Fixers that insert or
    // remove glyphs must ask again afterwards, since both the count and the text length move.
    return std::clamp(std::min(n, text.GetLength()), 0, kFieldGlyphCapacity);
}

int letterAt(const CString& text, int i) {
    return static_cast<int>(text.GetAt(i));
}

// The dark pixels of columns x0 .. x0 + cols - 1 over rows y0 .. y1, clipped to the image (outside counts
// as light); cols is at most kMaxGlyphRows.
void columnCounts(const GlyphPixels& px, int x0, int cols, int y0, int y1, int* out) {
    std::fill(out, out + cols, 0);
    const int ya = std::max(y0, 0), yb = std::min(y1, px.height() - 1);
    // out is indexed from the box edge, not the image edge. With x0 = -2 counting starts at k = 2,
    // so out[0] and out[1] stay 0 and the later columns keep their place. A box wholly outside the
    // image leaves the range empty.
    const int ka = std::max(0, -x0), kb = std::min(cols - 1, px.width() - 1 - x0);
    for (int y = ya; y <= yb; ++y) {
        const BYTE* row = px.row(y);
        for (int k = ka; k <= kb; ++k)
            out[k] += row[x0 + k] < kDarkGrey;
    }
}

// Both edges are inclusive. A rectangle that is inverted, or becomes so by the clipping, counts 0.
int darkInRect(const GlyphPixels& px, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, px.width() - 1), y1 = std::min(y1, px.height() - 1);
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        const BYTE* row = px.row(y);
        for (int x = x0; x <= x1; ++x)
            n += row[x] < kDarkGrey;
    }
    return n;
}

// The copy keeps the code, confidence and other fields of g, so a caller that inserts the result
// as a new glyph sets its own code. Edges are narrowed to 16 bits.
OCR_RES boxOf(const OCR_RES& g, int left, int top, int right, int bottom) {
    OCR_RES b = g;
    b.left = static_cast<int16_t>(left);
    b.top = static_cast<int16_t>(top);
    b.right = static_cast<int16_t>(right);
    b.bottom = static_cast<int16_t>(bottom);
    return b;
}

// fill = count(m) / h and pos = m / w for the densest column m of the box; (1, 1), which no rule takes
// for a thin stroke, when the box has fewer than 2 columns.
void columnPeak(const CImage& image, const OCR_RES& g, float& fill, float& pos) {
    // With the preset 1, 1 a box too narrow to measure passes for a right-hand stem, so the
    // callers leave its 'd' or 'g' as it is. Note that the profile call takes pos before fill, the
    // reverse of the order here.
    fill = pos = 1.0f;
    GlyphProfilePeak(image, g, nullptr, pos, fill, true);
}

// The box with its top raised by `rows` (not above row 0) has a first inked run of rows that ends at
// least 3 rows above its bottom; yEnd receives the run's last row.
bool raisedRowGap(const CImage& image, const OCR_RES& g, int rows, int& yEnd) {
    // Raising a copy brings a mark that the engine left outside the box in as the first run of
    // rows, with the letter below it. The glyph record itself is not changed.
    OCR_RES box = g;
    box.top = static_cast<int16_t>(std::max(0, g.top - rows));
    return bGlyphHasRowGap(image, box, nullptr, yEnd, kMinGap);
}

// Some column of c - 3 .. c + 3, walked down from the box top, crosses at least `runs` dark runs
// (collecting form).
bool centreColumnsCross(const CImage& image, const OCR_RES& g, int runs) {
    // Seven columns are tried and one success is enough, so a stroke that is broken or bent at the
    // exact centre does not spoil the test.
    const int c = (g.left + g.right) / 2;
    DarkRunList list;
    for (int x = c - 3; x <= c + 3; ++x)
        if (CollectDarkRunsAlongLine(image, g, list, x, g.top, 0, 1) >= runs)
            return true;
    return false;
}

int rowRuns(const CImage& image, const OCR_RES& g, int y) {
    int x = g.left, yy = y;
    return CountDarkRunsAlongLine(image, g, x, yy, 1, 0, false);
}

int columnRuns(const CImage& image, const OCR_RES& g, int x) {
    int xx = x, y = g.top;
    return CountDarkRunsAlongLine(image, g, xx, y, 0, 1, false);
}

bool quadrantsBalanced(const CImage& image, int left, int top, int right, int bottom, float share) {
    const GlyphPixels px(image);
    // The zones leave a cross in the middle uncounted. For edges 0..40 and 0..60 they are 18
    // columns by 25 rows: columns 0..17 and 23..40, rows 0..24 and 36..60. A box with right - left
    // under 6 or bottom - top under 12 has no zone and counts as balanced.
    const int zw = (right - left) / 2 - 2, zh = (bottom - top) / 2 - 5;
    if (!px.usable() || zw <= 0 || zh <= 0)
        return true;
    const float tl = static_cast<float>(darkInRect(px, left, top, left + zw - 1, top + zh - 1));
    const float tr = static_cast<float>(darkInRect(px, right - zw + 1, top, right, top + zh - 1));
    const float bl = static_cast<float>(darkInRect(px, left, bottom - zh + 1, left + zw - 1, bottom));
    const float br = static_cast<float>(darkInRect(px, right - zw + 1, bottom - zh + 1, right, bottom));
    const float m = (tl + tr + bl) / 3.0f;
    const float dev = std::fabs(tl - m) + std::fabs(tr - m) + std::fabs(bl - m);
    // The difference is signed, so a light lower-right corner passes. Example: zones of 100, 90
    // and 110 give m = 100 and dev = 20. A corner of 140 is 40 over the mean, which fails the
    // limit of 33.3 at a share of 1/3 but passes the limit of 50 at 1/2.
    return br - m <= std::max(m * share, dev);
}

bool quadrantsBalanced(const CImage& image, const OCR_RES& g, bool loose) {
    // The public tests take int references, so the edges go in as local copies. The loose form
    // allows the larger share of one half and so calls fewer glyphs a 'Q'.
    int l = g.left, t = g.top, r = g.right, b = g.bottom;
    return loose ? bQuadrantsBalanced2(image, l, t, r, b) : bQuadrantsBalanced3(image, l, t, r, b);
}

} // namespace

bool bFewInnerColumnGaps(const CImage& image, int& left, int& top, int& right, int& bottom) {
    const GlyphPixels px(image);
    // The counts live in a fixed array, so a wider box is judged by its leftmost kMaxGlyphRows
    // columns.
    const int cols = std::min(right - left + 1, kMaxGlyphRows);
    if (!px.usable() || cols < 1 || top > bottom)
        return true;
    int counts[kMaxGlyphRows];
    columnCounts(px, left, cols, top, bottom, counts);
    int first = -1, last = -1;
    for (int k = 0; k < cols; ++k)
        if (counts[k] > 0) {
            if (first < 0)
                first = k;
            last = k;
        }
    int gaps = 0, firstGap = -1;
    // Blank columns before the first and after the last inked one are margin and are not counted.
    // With ink in columns 0..3 and 6..12, columns 4 and 5 are blank: right becomes left + 4 and
    // the answer is false.
    for (int k = first + 1; first >= 0 && k < last; ++k)
        if (counts[k] == 0) {
            if (firstGap < 0)
                firstGap = k;
            ++gaps;
        }
    // right is rewritten even for a single blank column, where the answer is still true. A caller
    // should therefore pass copies and use the new edge only on false.
    if (firstGap >= 0)
        right = left + firstGap;
    return gaps < 2;
}

bool bCentreCrossesThreeStrokes(const CImage& image, int& left, int& top, int& right, int& bottom) {
    const GlyphPixels px(image);
    if (!px.usable())
        return true;
    const int c = (left + right) / 2;
    int groups = 0;
    bool inGroup = false;
    for (int y = top + 2; y <= bottom - 1; ++y) {
        const int dark = darkInRect(px, c - 2, y, c + 2, y);
        // Opening a group takes two dark pixels and closing it takes a row with none, so a row
        // with one dark pixel changes nothing. Rows of 3, 1, 3, 0, 2 dark pixels make two groups,
        // not three.
        if (dark >= 2 && !inGroup) {
            ++groups;
            inGroup = true;
        } else if (dark == 0) {
            inGroup = false;
        }
    }
    return groups > 2;
}

bool bQuadrantsBalanced3(const CImage& image, int& left, int& top, int& right, int& bottom) {
    return quadrantsBalanced(image, left, top, right, bottom, 1.0f / 3.0f);
}

bool bQuadrantsBalanced2(const CImage& image, int& left, int& top, int& right, int& bottom) {
    return quadrantsBalanced(image, left, top, right, bottom, 0.5f);
}

void fnQuindle_FixEngland_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs, int& n,
                                  float /*scale*/, AOI_OperationMasks& mask) {
    if (!glyphs || n < 1)
        return;
    const bool license = nameIs(fldName, L"License"), issued = nameIs(fldName, L"Issued");
    const bool info = nameIs(fldName, L"InfoLine1") || nameIs(fldName, L"InfoLine2");
    const bool address = nameIs(fldName, L"Address") || nameIs(fldName, L"Address2");
    const bool usable = GlyphPixels(img).usable();
    // The limit is asked for again on each turn because a split 'U' adds a glyph. The new 'I' is
    // then visited as the next i and goes through the same rules.
    for (int i = 0; i < usableCount(text, n); ++i) {
        const int count = usableCount(text, n);
        OCR_RES& g = glyphs[i];
        if (usable && letterAt(text, i) == 'U') {
            int l = g.left, t = g.top, r = g.right, b = g.bottom;
            // A 'U' with two or more blank columns inside is taken as an 'L' and an 'I' read
            // together. For a box 10..30 whose first blank column is 14, the 'L' keeps 10..14 and
            // the 'I' gets 16..30. The copy must be taken before g.right is cut, since the 'I'
            // needs the old right edge.
            if (!bFewInnerColumnGaps(img, l, t, r, b) && count < kFieldGlyphCapacity) {
                OCR_RES rest = g;
                rest.code = 'I';
                rest.left = static_cast<int16_t>(r + 2);
                g.right = static_cast<int16_t>(r);
                SetGlyphCode(text, glyphs, i, 'L');
                InsertGlyph(text, glyphs, n, i + 1, rest);
            }
        }
        // The letter is read again before each rule, because the rule before may have replaced it.
        // An 'A' made from a '6' further down can thus still become an 'R' in the same turn.
        int c = letterAt(text, i);
        if (usable && !issued && (c == 'O' || c == '0') && !quadrantsBalanced(img, glyphs[i], true))
            SetGlyphCode(text, glyphs, i, 'Q');
        c = letterAt(text, i);
        // An '8' at either end of the text is left alone. The index tests stand first because they
        // guard the reads of both neighbours, of which one capital is enough.
        if (!license && !address && c == '8' && i >= 1 && i < usableCount(text, n) - 1 &&
            (bIsUpperLatin(glyphs[i - 1].code) || bIsUpperLatin(glyphs[i + 1].code)))
            SetGlyphCode(text, glyphs, i, 'B');
        c = letterAt(text, i);
        if (usable && license && c == '6') {
            int l = glyphs[i].left, t = glyphs[i].top, r = glyphs[i].right, b = glyphs[i].bottom;
            // Down its middle a '6' shows three strokes (top, waist and bottom), while an 'A'
            // shows two, its tip and its bar. Two or fewer therefore turn the '6' into an 'A'.
            if (!bCentreCrossesThreeStrokes(img, l, t, r, b))
                SetGlyphCode(text, glyphs, i, 'A');
        }
        c = letterAt(text, i);
        if (usable && (mask & kLetterShapes) && !issued && !info) {
            const OCR_RES& h = glyphs[i];
            if (c == 'A' && bHasLeftStemAndFullTopStroke(img, h))
                SetGlyphCode(text, glyphs, i, 'R');
            else if (c == 'C' && bHasLeftStemAndTopBar(img, h))
                SetGlyphCode(text, glyphs, i, 'E');
            else if ((c == 'O' || c == '0') && !quadrantsBalanced(img, h, false))
                SetGlyphCode(text, glyphs, i, 'Q');
            else if (c == 'G' && Choose_G_or_C(img, h) == 'C')
                SetGlyphCode(text, glyphs, i, 'C');
        }
    }
    // The field number "4a " printed before the date is often lost with the ruling it stands in: a long
    // "Issued" field that starts well inside the image gets it back in the space left of its first glyph.
    const int count = usableCount(text, n);
    if (issued && count >= 21 && count + 3 <= kFieldGlyphCapacity && glyphs[0].left > img.GetWidth() / 12) {
        const int L = glyphs[0].left;
        const int codes[3] = {'4', 'a', ' '};
        // The space left of the first glyph is cut into thirds with one free column between them.
        // For L = 90 the boxes span 0..29, 31..59 and 61..89.
        const int lefts[3] = {0, L / 3 + 1, 2 * L / 3 + 1};
        const int rights[3] = {L / 3 - 1, 2 * L / 3 - 1, L - 1};
        OCR_RES added[3];
        // The three boxes are built before anything is inserted, because they borrow top and
        // bottom from the first three glyphs and each insertion moves those records along.
        // Inserting at 0, 1 and 2 afterwards gives the order "4a ".
        for (int k = 0; k < 3; ++k) {
            added[k] = boxOf(glyphs[k], lefts[k], glyphs[k].top, rights[k], glyphs[k].bottom);
            added[k].code = static_cast<uint16_t>(codes[k]);
            added[k].confidence = 1.0f;
        }
        for (int k = 0; k < 3; ++k)
            InsertGlyph(text, glyphs, n, k, added[k]);
    }
}

void fnQuindle_FixBelgic_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs, int n,
                                 AOI_OperationMasks& mask) {
    if (!glyphs)
        return;
    n = usableCount(text, n);
    const bool marks = (mask & kMarksAbove) != 0 && GlyphPixels(img).usable();
    for (int i = 0; marks && i < n; ++i) {
        const OCR_RES& g = glyphs[i];
        const int c = letterAt(text, i);
        OCR_RES probe = g; // the gap tests may cut a box wider than 512 columns
        int xEnd = 0, yEnd = 0;
        if (c == 'd') {
            float fill, pos;
            columnPeak(img, g, fill, pos);
            // A true 'd' has its densest column at least 80% inked and at 60% of the width or
            // further right. A peak at fill 0.9 but position 0.3 is no such stem, so the glyph
            // becomes an e with an acute accent.
            if (fill < 0.8f || pos < 0.6f)
                SetGlyphCode(text, glyphs, i, 0x00E9);
        } else if (c == 'b' || (c == 'h' && !bGlyphHasColumnGap(img, probe, nullptr, xEnd, kMinGap))) {
            if (centreColumnsCross(img, g, 3))
                SetGlyphCode(text, glyphs, i, 0x00E9);
        } else if (c == 'i') {
            const int w = g.right - g.left + 1, h = g.bottom - g.top + 1;
            // The glyph must be split by blank rows, be less than three times as high as wide and
            // show three strokes near its centre, which a thin dotted 'i' does not. The row count
            // then wants at least three rows with exactly two strokes before the letter becomes an
            // e with a circumflex.
            if (bGlyphHasRowGap(img, probe, nullptr, yEnd, kMinGap) && h < 3 * w &&
                centreColumnsCross(img, g, 3)) {
                int twoRunRows = 0;
                for (int y = g.top; y <= g.bottom; ++y)
                    twoRunRows += rowRuns(img, g, y) == 2;
                if (twoRunRows > 2)
                    SetGlyphCode(text, glyphs, i, 0x00EA);
            }
        } else if (c == 'e') {
            const int raisedTop = std::max(0, g.top - 20);
            // raisedTop repeats the raise made inside raisedRowGap, so both look at the same rows.
            // Ink that ends above g.top belongs to a mark, not to the letter. With a top of 50 and
            // a run ending at row 44, only rows 30..44 are tested for the grave slant.
            if (raisedRowGap(img, g, 20, yEnd) && yEnd < g.top &&
                bIsBackSlanted(img, boxOf(g, g.left, raisedTop, g.right, yEnd)))
                SetGlyphCode(text, glyphs, i, 0x00E8);
        }
    }
    const bool names = nameIs(fldName, L"fName") || nameIs(fldName, L"Name");
    const bool address = nameIs(fldName, L"Address") || nameIs(fldName, L"StateZip");
    // These rules read codes alone, so they also run when the mask or the image rules the shape
    // tests out. The first and last glyphs are never changed, which keeps the capital 'L' that
    // starts a name.
    for (int i = 1; i < n - 1; ++i) {
        if (names && glyphs[i].code == 'L' && bIsLatinLetter(glyphs[i - 1].code))
            SetGlyphCode(text, glyphs, i, 'l');
        else if (address && glyphs[i].code == '1' && bIsLowerLatin(glyphs[i - 1].code) &&
                 bIsLowerLatin(glyphs[i + 1].code))
            SetGlyphCode(text, glyphs, i, 'l');
    }
}

void fnQuindle_FixFrance_Results(wchar_t* fldName, CString& text, OCR_RES* glyphs, int n) {
    if (!glyphs ||
        !(nameIs(fldName, L"Address1") || nameIs(fldName, L"Address2") || nameIs(fldName, L"IssuedPlace")))
        return;
    n = usableCount(text, n);
    // Every change turns a digit into a letter, so the passes end.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            const int c = glyphs[i].code;
            const int to = c == '0' ? 'O' : c == '5' ? 'S' : c == '8' ? 'B' : 0;
            // A changed digit counts as a letter for its neighbours. "A05" becomes "AOS" in one
            // pass, while "05A" needs a second one, since the '0' is looked at before the '5'
            // beside it has become an 'S'.
            if (to && ((i > 0 && bIsLatinLetter(glyphs[i - 1].code)) ||
                       (i + 1 < n && bIsLatinLetter(glyphs[i + 1].code)))) {
                SetGlyphCode(text, glyphs, i, to);
                changed = true;
            }
        }
    }
}

void fnQuindle_FixItaly_OcrResults(int /*country*/, CImage& img, wchar_t* fldName, CString& text,
                                   OCR_RES* glyphs, int& n, AOI_OperationMasks mask) {
    if (!glyphs || !(nameIs(fldName, L"License") || nameIs(fldName, L"Birthdate")) ||
        !GlyphPixels(img).usable())
        return;
    const int count = usableCount(text, n);
    for (int i = 0; i < count; ++i) {
        OCR_RES& g = glyphs[i];
        const int c = letterAt(text, i);
        if (c == 'S' && (mask & kLetterShapes)) {
            // This call works on the record alone, without the text. If it leaves the 'S', the row
            // test gives a second opinion, and a '5' from either is then tested against '6', so an
            // 'S' may end as either digit.
            FixS_As5(img, g, mask);
            if (g.code == '5')
                SetGlyphCode(text, glyphs, i, '5'); // the record's new digit goes to the text as well
            if (g.code == 'S' && ClassifyS5ByRows(img, g) == '5')
                SetGlyphCode(text, glyphs, i, '5');
            if (letterAt(text, i) == '5' && ClassifyTopBar5or6(img, g) == 6)
                SetGlyphCode(text, glyphs, i, '6');
        } else if (c == '8' && (mask & kDigitShapesBit) && Classify8or6ByUpperRows(img, g) == '6') {
            SetGlyphCode(text, glyphs, i, '6');
        } else if (c == '6' && (mask & kDigitShapesBit) && ClassifyTopBar5or6(img, g) == 5) {
            SetGlyphCode(text, glyphs, i, '5');
        } else if (c == 'O' && (mask & kLetterShapes) && !bHasNarrowTopAndBottom(img, g)) {
            SetGlyphCode(text, glyphs, i, '0');
        } else if (c == '7' && (mask & kLetterShapes) && Classify1or7ByPeak(img, g) == '1') {
            SetGlyphCode(text, glyphs, i, '1');
        }
    }
}

void fnQuindle_FixSweden_OcrResults(CImage& img, CString& text, OCR_RES* glyphs, int n,
                                    AOI_OperationMasks& mask) {
    if (!glyphs || !(mask & kMarksAbove) || !GlyphPixels(img).usable())
        return;
    n = usableCount(text, n);
    for (int i = 0; i < n; ++i) {
        const OCR_RES& g = glyphs[i];
        const int c = letterAt(text, i);
        if (c == 'A' || c == 'R' || g.code == 0x00C4) {
            DarkRunList runs;
            const int k = CollectDarkRunsAlongLine(img, g, runs, (g.left + g.right) / 2, g.top, 0, 1);
            // The middle column of a plain 'A' crosses its tip and its bar. A third run points to
            // a ring above, and the second and third must be 2 pixels long so that specks do not
            // count. A glyph already read as A with dots needs four runs.
            if ((k == 3 && runs[1].length >= 2 && runs[2].length >= 2 && (c == 'A' || c == 'R')) ||
                (k == 4 && g.code == 0x00C4))
                SetGlyphCode(text, glyphs, i, 0x00C5);
        } else if (c == 'i') {
            int yEnd = 0;
            OCR_RES probe = g;
            // What lies below the gap must be squat, not a thin stem. With right - left = 20 a
            // body of 30 rows is under 40 and makes an a with dots; with a width of 5 it stays an
            // 'i'.
            if (bGlyphHasRowGap(img, probe, nullptr, yEnd, kMinGap) &&
                g.bottom - yEnd < 2 * (g.right - g.left))
                SetGlyphCode(text, glyphs, i, 0x00E4);
        }
    }
}

void fnQuindle_FixAlbania_Results(CImage& img, wchar_t* /*fldName*/, CString& text, OCR_RES* glyphs, int& n,
                                  AOI_OperationMasks& mask) {
    const GlyphPixels px(img);
    if (!glyphs || !(mask & (kMarksAbove | kMarksBelow)) || !px.usable())
        return;
    for (int i = 0; i < usableCount(text, n); ++i) {
        bool inserted = false;
        if (i == 0 && usableCount(text, n) < kFieldGlyphCapacity) {
            // A C with a cedilla that the engine left without a glyph, left of the first one.
            const OCR_RES& first = glyphs[0];
            OCR_RES box = boxOf(first, std::max(0, first.left - 50), std::max(0, first.top - 15),
                                std::max(0, first.left - 1), std::max<int>(0, first.bottom));
            if (bShrinkGlyphBoxToInk(img, box, nullptr)) {
                const int midRow = (first.top + box.top) / 2;
                const int cx = (box.left + box.right) / 2;
                // The ink found must look like a 'C' before a record is added. It goes in as a
                // blank and becomes a letter only if the cedilla test below succeeds; otherwise
                // the blank stays in the text.
                if (rowRuns(img, box, midRow) == 1 && columnRuns(img, box, cx) >= 2) {
                    box.code = ' ';
                    inserted = InsertGlyph(text, glyphs, n, 0, box);
                }
            }
        }
        // The reference is taken after the insertion, so for i = 0 it names the new record rather
        // than the glyph that stood there before.
        OCR_RES& g = glyphs[i];
        const int c = letterAt(text, i);
        if (c == 'C' || inserted) {
            // The cedilla is looked for in up to six rows directly under the box, cut at the last
            // image row. A glyph that leaves fewer than two rows there is not tested.
            const int y0 = g.bottom + 1, y1 = std::min(px.height() - 1, g.bottom + 6);
            int hist[kHistogramEntries];
            OCR_RES below = boxOf(g, g.left, y0, g.right, y1);
            if (y0 >= 0 && y1 > y0) {
                GlyphRowDarkHistogram(img, hist, below);
                int from = 0, to = y1 - y0;
                FindFirstNonZeroRun(hist, y1 - y0, from, to);
                if (to > 2) {
                    SetGlyphCode(text, glyphs, i, 0x00C7);
                    // The engine may have read the cedilla as a comma of its own. Once the letter
                    // carries it, that comma would be a duplicate, so it is taken out.
                    if (i + 1 < usableCount(text, n) && letterAt(text, i + 1) == ',') {
                        RemoveGlyph(text, glyphs, n, i + 1);
                        glyphs[n].code = ' '; // the record freed at the end
                    }
                }
            }
        } else if (c == 'g' || c == 'd') {
            float fill, pos;
            columnPeak(img, g, fill, pos);
            int xEnd = 0;
            // Two dots leave blank columns between them in the first 11 rows. A 'd' without a
            // proper right-hand stem but with such a gap becomes an e with dots.
            OCR_RES topRows = boxOf(g, g.left, g.top, g.right, g.top + 10);
            if (c == 'g' && pos < 0.6f && fill < 0.7f)
                SetGlyphCode(text, glyphs, i, 0x00E7);
            else if (c == 'd' && !(fill >= 0.8f && pos >= 0.6f) &&
                     bGlyphHasColumnGap(img, topRows, nullptr, xEnd, kMinGap))
                SetGlyphCode(text, glyphs, i, 0x00EB);
        }
    }
}

void fnQuindle_FixLatvia_Results(CImage& img, wchar_t* /*fldName*/, CString& text, OCR_RES* glyphs,
                                 AOI_OperationMasks& mask, int& n) {
    if (!glyphs || !(mask & (kMarksAbove | kMarksBelow)) || !GlyphPixels(img).usable())
        return;
    const int count = usableCount(text, n);
    for (int i = 0; i < count; ++i) {
        int yEnd = 0;
        // Ink set apart from the letter, found once the box is raised by ten rows, is taken as the
        // bar over a long E. The replacement keeps the number of glyphs, so the count is read
        // once.
        if (letterAt(text, i) == 'E' && raisedRowGap(img, glyphs[i], 10, yEnd))
            SetGlyphCode(text, glyphs, i, 0x0112);
    }
}
