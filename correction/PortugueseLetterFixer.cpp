// The Portuguese letter fixer: after the mark-to-letter pass, one walk over the glyphs of a field that
// repairs on the field image what the engines read for Portuguese letters (accented and cedilla letters
// read as plain ones, a missed leading É, pairs read as one glyph, digits and letters confused).
#include "QuindleCorrection.h"

#include "correction/FieldGlyphEdits.h"
#include "correction/NationalLetters.h"
#include "correction/PortugueseLetterFixer.h"
#include "numeric/Saturate.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"
#include "ocr/GlyphShapeChecks.h"

#include "CContours.h"
#include "identify/AoiTable.h"

#include "CImage.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

using namespace quindle::national_letters;

namespace {

// Ink limit of the profiles in this file; some shape tests pass the other limit, kDarkGrey,
// instead.
constexpr int kProfileDark = 100;
// Room for coded runs; a profile with more runs is cut off at this number, which the tests on run
// counts still read correctly as "many".
constexpr int kMaxRuns = 32;

using quindle::saturateToInt16;

// Pixels of row y, columns x0 .. x1, below limit (rows and columns outside the image count nothing).
int darkInRow(const GlyphPixels& px, int y, int x0, int x1, int limit) {
    if (y < 0 || y >= px.height())
        return 0;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, px.width() - 1);
    const BYTE* row = px.row(y);
    int count = 0;
    for (int x = x0; x <= x1; ++x)
        count += row[x] < limit;
    return count;
}

// Column profile (w entries, at most 512) and row profile of columns cx0 .. cx1 (h entries, at most 512)
// of a box, ink below 100.
int columnProfile(const GlyphPixels& px, int left, int top, int right, int bottom, int* prof) {
    // Entry k stands for column left + k even where that column is outside the image; it then
    // stays 0, so indexes and box columns keep matching.
    const int w = std::clamp(right - left + 1, 0, kMaxGlyphRows);
    std::fill(prof, prof + w, 0);
    for (int y = std::max(top, 0); y <= std::min(bottom, px.height() - 1); ++y) {
        const BYTE* row = px.row(y);
        for (int k = 0; k < w; ++k) {
            const int x = left + k;
            if (x >= 0 && x < px.width() && row[x] < kProfileDark)
                ++prof[k];
        }
    }
    return w;
}
int rowProfile(const GlyphPixels& px, int top, int bottom, int cx0, int cx1, int limit, int* prof) {
    const int h = std::clamp(bottom - top + 1, 0, kMaxGlyphRows);
    for (int k = 0; k < h; ++k)
        prof[k] = darkInRow(px, top + k, cx0, cx1, limit);
    return h;
}

// The first inked run of a histogram of count entries; false when no entry is inked.
struct InkRun {
    // Both ends are inclusive and count from the edge of the box, so callers add the box's left or
    // top to get image coordinates. The bounds are copies and stay valid after the histogram is
    // overwritten.
    int from = 0, to = 0;
    bool found = false;
    int length() const { return found ? to - from + 1 : 0; }
};
InkRun firstInkRun(const int* hist, int count) {
    InkRun r;
    if (count <= 0)
        return r;
    r.from = 0;
    r.to = count - 1;
    FindFirstNonZeroRun(hist, count, r.from, r.to);
    // On a histogram without ink the entry at from is zero, which tells an empty box from a real
    // run.
    r.found = hist[r.from] != 0;
    return r;
}

bool startsWith(const wchar_t* s, const wchar_t* prefix) {
    return std::wcsncmp(s, prefix, std::wcslen(prefix)) == 0;
}
bool equals(const wchar_t* s, const wchar_t* name) {
    return std::wcscmp(s, name) == 0;
}

// One pass over one field. It edits the caller's text, records and count through references and
// must not outlive them. The averages are taken once in the constructor; m_hist and m_runs are
// scratch space shared by the rules, so whatever a rule needs from one measurement has to be read
// before the next one.
class PortugueseLetterPass {
public:
    PortugueseLetterPass(int fld, CImage& img, const wchar_t* fldName, const wchar_t* enChars, CString& text,
                         OCR_RES* glyphs, int& n)
        : m_img(img), m_px(img), m_enChars(enChars), m_text(text), m_g(glyphs), m_n(n) {
        // A field number outside the table leaves both mark flags false and the plane and chain at
        // -1, which switches off the rules for accents and cedillas.
        if (fld >= 0 && fld < g_nAoiCount) {
            const AOI_INFO& a = g_aoiTable[fld];
            m_above = (a.opMask & kAoiOpMarksAbove) != 0;
            m_below = (a.opMask & kAoiOpMarksBelow) != 0;
            m_buffer = a.plane;
            m_chain = a.chainIndex;
        }
        const wchar_t* name = fldName ? fldName : L"";
        // Address fields are matched by prefix, the others by their whole name. Comparison is
        // case-sensitive.
        const bool add = startsWith(name, L"Add");
        m_birthdate = equals(name, L"Birthdate");
        m_issuedBy = equals(name, L"IssuedBy");
        m_fourField = add || m_issuedBy || m_birthdate || equals(name, L"Issued");
        m_ai = add || m_issuedBy;
        m_nm = equals(name, L"LastName") || equals(name, L"Name") || equals(name, L"fName") ||
               equals(name, L"POB") || equals(name, L"PlaceOfBirth") || m_birthdate;
        long lowSum = 0, baseSum = 0;
        int lows = 0, latins = 0;
        // Glyph 0 stays out of the averages. Rows count downwards, so a smaller top is higher:
        // lowercase tops 38, 40 and 42 give m_lowTop 40 and m_lowTopMax 42. Without lowercase
        // letters m_lowTop is 0, and no glyph inside the image can then count as reaching above
        // it. Later edits do not update these values.
        for (int i = 1; i < m_n; ++i) {
            if (bIsLowerLatin(m_g[i].code)) {
                lowSum += m_g[i].top;
                ++lows;
                m_lowTopMax = std::max<int>(m_lowTopMax, m_g[i].top);
            }
            if (bIsLatinLetter(m_g[i].code)) {
                baseSum += m_g[i].bottom;
                ++latins;
            }
        }
        m_lowTop = lows ? static_cast<int>(lowSum / lows) : 0;
        m_baseLine = latins ? static_cast<int>(baseSum / latins) : 0;
    }

    // m_n is the caller's count and may grow or shrink during the walk. A rule that splits a glyph
    // sets m_skipNext so that the new right half is not judged again with the same rules.
    void run() {
        for (int i = 0; i < m_n; ++i) {
            if (m_skipNext) {
                m_skipNext = false;
                continue;
            }
            applyRules(i);
        }
    }

private:
    // ---- Measures and walks
    int code(int i) const { return m_g[i].code; }
    // Gives 0 outside the text, so rules may look at neighbours of the first and last glyph
    // through it; code() has no such check and needs a valid index.
    wchar_t ch(int i) const { return i >= 0 && i < m_text.GetLength() ? m_text[i] : 0; }
    // Counts both edge columns: 10 to 19 is 10 wide.
    int width(int i) const { return m_g[i].right - m_g[i].left + 1; }
    int height(int i) const { return m_g[i].bottom - m_g[i].top + 1; }
    int centre(int i) const { return (m_g[i].left + m_g[i].right) / 2; }
    int middle(int i) const { return (m_g[i].top + m_g[i].bottom) / 2; }
    void set(int i, int c) { SetGlyphCode(m_text, m_g, i, c); }

    // Column (row) histogram of a box and its first ink run; returns the number of entries.
    int colHist(const OCR_RES& box, InkRun& run) {
        OCR_RES b = box;
        const int w = std::clamp(b.right - b.left + 1, 0, kMaxGlyphRows);
        std::fill(m_hist, m_hist + w + 1, 0);
        GlyphColumnDarkHistogram(m_img, m_hist, b);
        run = firstInkRun(m_hist, w);
        return w;
    }
    int rowHist(const OCR_RES& box, InkRun& run) {
        OCR_RES b = box;
        const int h = std::clamp(b.bottom - b.top + 1, 0, kMaxGlyphRows);
        std::fill(m_hist, m_hist + h + 1, 0);
        GlyphRowDarkHistogram(m_img, m_hist, b);
        run = firstInkRun(m_hist, h);
        return h;
    }
    bool columnGap(const OCR_RES& box, int& xEnd) {
        OCR_RES b = box;
        return bGlyphHasColumnGap(m_img, b, nullptr, xEnd, 3);
    }
    bool rowGap(const OCR_RES& box, int& yEnd) {
        OCR_RES b = box;
        return bGlyphHasRowGap(m_img, b, nullptr, yEnd, 3);
    }
    int walkDown(const OCR_RES& box, int x, int& y, bool record) {
        return CountDarkRunsAlongLine(m_img, box, x, y, 0, 1, record);
    }
    int walkRight(const OCR_RES& box, int& x, int y, bool record) {
        return CountDarkRunsAlongLine(m_img, box, x, y, 1, 0, record);
    }
    // A column scan x - 1 .. x + 1 walking down from y: stops at the first column whose count is not
    // `want`; the last count.
    int scanColumns(const OCR_RES& box, int x, int y, int want) {
        int count = 0;
        for (int cx = x - 1; cx <= x + 1; ++cx) {
            int yy = y;
            count = walkDown(box, cx, yy, false);
            if (count != want)
                break;
        }
        return count;
    }
    int scanRows(const OCR_RES& box, int x, int y, int want) {
        int count = 0;
        for (int cy = y - 1; cy <= y + 1; ++cy) {
            int xx = x;
            count = walkRight(box, xx, cy, false);
            if (count != want)
                break;
        }
        return count;
    }

    // ---- Record edits
    // Glyph i becomes first, a copy of it with code second is inserted at i + 1; false (nothing changed)
    // when the array is full.
    bool split(int i, int first, int second) {
        // Both halves still carry the full box afterwards; the caller trims them.
        if (m_n >= kFieldGlyphCapacity)
            return false;
        OCR_RES copy = m_g[i];
        copy.code = static_cast<uint16_t>(second);
        set(i, first);
        InsertGlyph(m_text, m_g, m_n, i + 1, copy);
        return true;
    }
    // Split cutting the box at the centre column: record i ends one column left of it, the new one starts
    // one column right of it.
    bool splitAtCentre(int i, int first, int second) {
        // The cut is computed before the split. A box from 100 to 121 has its centre at 110: the
        // left part ends at 109, the right one starts at 111, and column 110 belongs to neither.
        const int cut = centre(i);
        if (!split(i, first, second))
            return false;
        m_g[i].right = saturateToInt16(cut - 1);
        m_g[i + 1].left = saturateToInt16(cut + 1);
        return true;
    }

    // ---- The rules
    void applyRules(int i) {
        if (m_fourField)
            ruleFour(i);
        if (m_above && code(i) == 'E')
            ruleEAcute(i);
        if (code(i) == 'o' && i > 0 && i < m_n - 1 && ruleSmallO(i))
            return;
        if (code(i) == ' ')
            ruleSpaceCedilla(i);
        if (code(i) == 'O' && i > 0 && i < m_n - 1 && bIsUpperLatin(code(i - 1)) &&
            bIsUpperLatin(code(i + 1)) && ruleCapitalO(i))
            return;
        if (i == 0 && !ruleFirstGlyph(i))
            return;
        if (i >= m_n)
            return;
        // After a leading É was put in, its top gives the height of a capital; a capital starting
        // more than 3 rows lower is a lowercase letter read too large.
        if (m_frontInserted && bIsUpperLatin(code(i)) && m_g[i].top > m_g[0].top + 3)
            set(i, ToLowerLatin(code(i)));
        if (code(i) == 'b' && m_above)
            ruleSmallB(i);
        if (code(i) == 'e' && i >= 1)
            ruleSmallE(i);
        if (ch(i) == L'a' || code(i) == kSmallATilde) {
            // With false, ruleU still examines the box, even if ruleSmallA has just changed the
            // code to ú.
            if (ruleSmallA(i))
                return;
            ruleU(i);
        }
        // An i this broad is an accented a. If the ink at the top lies right of the ink at the
        // lowercase line, the shift is negative and the mark is an acute; otherwise, also when a
        // row has no ink, it is read as a tilde. With right - left = 10, fewer than 22 rows count
        // as broad.
        if (m_above && code(i) == 'i' && height(i) < 2 * (m_g[i].right - m_g[i].left) + 2)
            set(i, InkCentreShift(m_img, m_g[i], m_lowTopMax) < 0.0f ? kSmallAAcute : kSmallATilde);
        if (code(i) == 'H' && (i == 0 || ch(i - 1) == L' '))
            ruleCapitalH(i);
        if (m_nm && code(i) == ' ' && ruleNameSpace(i))
            return;
        if ((code(i) == 'c' || code(i) == 'C') && m_below)
            ruleCedillaC(i);
        if (i >= 1 && ruleSmallI(i))
            return;
        if (m_above && (code(i) == 'd' || code(i) == 'A' || code(i) == kCapATilde))
            ruleDOrA(i);
        if (code(i) == 'h')
            ruleSmallH(i);
        if (code(i) == 'r')
            ruleSmallR(i);
        if (m_above && code(i) == 'G' && i > 0 && i < m_n - 1 && bIsUpperLatin(code(i - 1)) &&
            bIsLowerLatin(code(i + 1)))
            set(i, kSmallUAcute);
        if (m_below && code(i) == 'g')
            ruleSmallGCedilla(i);
        if ((code(i) == 'm' && m_nm) || code(i) == 'n' || code(i) == kSmallUAcute)
            ruleJoined(i);
        if (m_ai && ruleAddress(i))
            return;
        if (code(i) == '8') {
            // The 3 is separated first, so the test for B in address fields applies just to glyphs
            // that really look like an 8.
            if (!bIsEightByLeftHalf(m_img, m_g[i].left, m_g[i].top, m_g[i].right, m_g[i].bottom)) {
                set(i, '3');
                return;
            }
            if (m_ai &&
                ((i >= 1 && bIsUpperLatin(code(i - 1))) || (i < m_n - 1 && bIsUpperLatin(code(i + 1)))))
                set(i, 'B');
        }
        if (code(i) == 'g')
            set(i, ClassifyGOrCedillaC(m_img, m_g[i].left, m_g[i].top, m_g[i].right, m_g[i].bottom));
        if (m_nm && code(i) == 'R')
            ruleCapitalR(i);
        if ((m_nm || m_ai) && (code(i) == 'U' || code(i) == kCapUAcute) && ruleCapitalU(i))
            return;
        if (m_ai && m_below && code(i) == 'Q' && i > 0 && i < m_n - 1) {
            // A capital has no descender, so a Q reaching more than 10 rows below a neighbouring
            // capital is a C with its cedilla.
            const int b = m_g[i].bottom;
            if ((bIsUpperLatin(code(i - 1)) && b > m_g[i - 1].bottom + 10) ||
                (bIsUpperLatin(code(i + 1)) && b > m_g[i + 1].bottom + 10))
                set(i, kCapCCedilla);
        }
        if (code(i) == '1' && i > 0 && i < m_n - 1 && bIsLatinLetter(code(i - 1)) &&
            bIsLatinLetter(code(i + 1))) {
            set(i, 'I');
            return;
        }
        if (code(i) == 't' && ruleSmallT(i))
            return;
        if (code(i) == 'Z' && i < m_n - 1 && bIsDigit(code(i + 1))) {
            // A Z has a full bar at the top, a 2 a curve. The upper half is measured alone, as the
            // bottom bar is common to both; ratio starts at 1 so that the Z stays if no value is
            // set.
            OCR_RES upper = m_g[i];
            upper.bottom = saturateToInt16(middle(i));
            float pos = 0.0f, ratio = 1.0f;
            GlyphProfilePeak(m_img, upper, nullptr, pos, ratio, false);
            if (ratio < 0.8f)
                set(i, '2');
        }
        // A capital in the middle of a word becomes lowercase, provided the field's character set
        // holds the lowercase form.
        if (m_nm && bIsUpperLatin(code(i)) && i > 0 && i < m_n - 1 && bIsLatinLetter(code(i - 1)) &&
            bIsLowerLatin(code(i + 1)) && bIsCharInSet(m_enChars, ToLowerLatin(code(i))))
            set(i, ToLowerLatin(code(i)));
    }

    // A '6' or an 'A' that is a 4 in dates and addresses.
    void ruleFour(int i) {
        const OCR_RES& g = m_g[i];
        if (code(i) == '6') {
            const int c = centre(i);
            int y = g.top - 1;
            bool allThree = true;
            // The middle of a 6 crosses three strokes. One column with fewer is enough to doubt
            // it, and the walk's y must then also be at least 3 rows above the bottom. The same y
            // is handed from column to column.
            for (int x = c - 1; x <= c + 1; ++x)
                if (walkDown(g, x, y, true) < 3) {
                    allThree = false;
                    break;
                }
            if (!allThree && g.bottom - y >= 3)
                set(i, '4');
        } else if (code(i) == 'A' && i >= 3) {
            // Near the foot an A shows two legs and a 4 only one, so two dark runs in one of these
            // rows keep the A.
            int x = g.left;
            for (int y = g.bottom - 4; y <= g.bottom - 2; ++y)
                if (walkRight(g, x, y, true) >= 2)
                    return;
            // The 4 is accepted only in a number after a point: directly behind it, after point
            // and space, or after point, space and one digit. The caller's i >= 3 covers the look
            // three places back.
            const bool point = ch(i - 1) == L'.' || (ch(i - 2) == L'.' && ch(i - 1) == L' ') ||
                               (ch(i - 3) == L'.' && ch(i - 2) == L' ' && bIsDigit(ch(i - 1)));
            if (x - g.left >= 8 && point)
                set(i, '4');
        }
    }

    void ruleEAcute(int i) {
        InkRun run;
        const int h = rowHist(m_g[i], run);
        // Compares the ink of the first six rows with the next six. An accent of 5 pixels a row
        // gives 30 against, say, 120 for the bar of the E below it, so É is set; a plain E has its
        // bar at the top and the thin stem below.
        long upper = 0, lower = 0;
        for (int k = 0; k < 6 && k < h; ++k)
            upper += m_hist[k];
        for (int k = 6; k < 12 && k < h; ++k)
            lower += m_hist[k];
        if (lower > 2 * upper)
            set(i, kCapEAcute);
    }

    // True: stop.
    bool ruleSmallO(int i) {
        const OCR_RES& g = m_g[i];
        InkRun run;
        colHist(g, run);
        // The first ink run must reach within 2 columns of the right edge, so the glyph is in one
        // piece. If its top is also 5 or more rows above the average lowercase top, it carries a
        // mark.
        const int e = g.left + run.to;
        if (m_lowTop - g.top >= 5 && std::abs(e - g.right) <= 2) {
            if (!m_above)
                return false;
            set(i, kSmallUAcute);
            return true;
        }
        if (m_above && g.bottom > m_g[i - 1].bottom + 4 && g.bottom > m_g[i + 1].bottom + 4)
            set(i, kSmallCCedilla);
        return false;
    }

    void ruleSpaceCedilla(int i) {
        if (i <= 0 || i >= m_n - 1 || !bIsLatinLetter(code(i - 1)) || !bIsLatinLetter(code(i + 1)) ||
            m_g[i - 1].bottom >= m_baseLine + 3)
            return;
        // The search box is the gap between the two letters, from the lowercase top to 10 rows
        // below the base line, where a cedilla would hang.
        const int x0 = m_g[i - 1].right + 1, x1 = m_g[i + 1].left - 1;
        const int y0 = m_lowTop, y1 = std::min(m_px.height() - 1, m_baseLine + 10);
        if (x1 < x0 || y1 < y0)
            return;
        const OCR_RES box{
            ' ', 0.0f, saturateToInt16(x0), saturateToInt16(y0), saturateToInt16(x1), saturateToInt16(y1)};
        InkRun cr, rr;
        colHist(box, cr);
        if (cr.length() < 2)
            return;
        const int p = FindHistogramMaxIndex(m_hist, cr.from, cr.to);
        // The peak is read now, because the row histogram below overwrites the same buffer.
        const int peak = m_hist[p];
        rowHist(box, rr);
        if (rr.length() < 2)
            return;
        // The ink must reach 6 rows below the base line and have a column filled for over half its
        // height. With y0 = 40, rr.to = 28 and a base line of 60 it reaches row 68, which is 8
        // below. The record then shrinks from the gap to the ink.
        if (y0 + rr.to - m_baseLine >= 6 && static_cast<float>(peak) / rr.length() > 0.5f && m_below) {
            set(i, kSmallCCedilla);
            m_g[i].left = saturateToInt16(x0 + cr.from);
            m_g[i].top = saturateToInt16(y0 + rr.from);
            m_g[i].right = saturateToInt16(x0 + cr.to);
            m_g[i].bottom = saturateToInt16(y0 + rr.to);
        }
    }

    // True: stop.
    bool ruleCapitalO(int i) {
        const OCR_RES& g = m_g[i];
        // Standing more than 4 rows above both capitals means a mark on top. The rule ends here
        // even if the field allows no such marks, so the tail test below is not tried on it.
        if (g.top < m_g[i - 1].top - 4 && g.top < m_g[i + 1].top - 4) {
            if (m_above)
                set(i, kCapUAcute);
            return true;
        }
        if (!m_below)
            return false;
        // From three quarters down (row 50 for a box from 20 to 60) it looks for the first row
        // with a single dark run and compares its end with that of the row above the bottom. An
        // angle under 0.17453 radians, 10 degrees, means a steep tail and gives Q.
        const int yFrom = (g.top + 3 * g.bottom) / 4;
        int yStop = yFrom, xStop = g.left;
        for (int y = yFrom; y <= g.bottom; ++y) {
            int x = g.left;
            const int count = walkRight(g, x, y, true);
            xStop = x;
            if (count == 1) {
                yStop = y;
                break;
            }
        }
        int xB = g.left;
        if (walkRight(g, xB, g.bottom - 1, true) != 1)
            return false;
        // No rows between the two measurements means no angle, and the division below would be by
        // zero.
        const int den = g.bottom - 1 - yStop;
        if (den == 0)
            return false;
        if (std::atan(static_cast<float>(xStop - xB) / static_cast<float>(den)) < 0.17453f) {
            set(i, 'Q');
            return true;
        }
        return false;
    }

    // Glyph 0. False: stop (also when the field became empty).
    bool ruleFirstGlyph(int i) {
        // These two repairs come before the search for a lost É, which depends on the final glyph
        // 0. When a leading dash is removed, the next glyph moves to place 0 and goes on through
        // the rules.
        if (bIsLowerLatin(code(0)) && m_n > 1 && bIsUpperLatin(code(1)))
            set(0, ToUpperLatin(code(0)));
        if (m_issuedBy && code(0) == '-') {
            RemoveGlyph(m_text, m_g, m_n, 0);
            if (m_n <= 0)
                return false;
        }
        if (!m_nm || !m_above || m_n >= kFieldGlyphCapacity)
            return true;
        const OCR_RES& g0 = m_g[i];
        // e is filled completely before the insertion, because g0 names slot 0 and would
        // afterwards refer to the new É itself.
        OCR_RES e = g0;
        e.code = kCapEAcute;
        // Plane 3 has the letter looked for in the field image, up to 40 columns left of the first
        // glyph and 30 rows above it; planes 0 to 2 take the box from the contour tables instead.
        if (m_buffer == 3) {
            const int x0 = std::max(g0.left - 40, 0);
            const int x1 = g0.left - 1 > 0 ? g0.left - 1 : 0;
            const int y0 = std::max(g0.top - 30, 0), y1 = g0.bottom;
            if (x1 < x0 || y1 < y0)
                return true;
            const OCR_RES box{' ',
                              0.0f,
                              saturateToInt16(x0),
                              saturateToInt16(y0),
                              saturateToInt16(x1),
                              saturateToInt16(y1)};
            InkRun cr, rr;
            colHist(box, cr);
            if (cr.length() < 2)
                return true;
            const int p = FindHistogramMaxIndex(m_hist, cr.from, cr.to);
            const int peak = m_hist[p];
            rowHist(box, rr);
            if (rr.length() < 2)
                return true;
            // The shape of an E: its fullest column is the stem, in the first 30% of the ink, and
            // fills over 80% of the height. For ink from 5 to 24 the stem must be at column 10 or
            // before.
            if (static_cast<float>(p - cr.from) / cr.length() >= 0.3f ||
                static_cast<float>(peak) / rr.length() <= 0.8f)
                return true;
            const int x = x0 + (cr.from + cr.to) / 2;
            // Three columns around the centre must each cross at least three dark runs, the bars
            // of the E; a single one with fewer rejects it.
            for (int cx = x - 1; cx <= x + 1; ++cx) {
                int y = y0 + rr.from - 1;
                if (walkDown(box, cx, y, false) < 3)
                    return true;
            }
            e.left = saturateToInt16(x0 + cr.from);
            e.top = saturateToInt16(y0 + rr.from);
            e.right = saturateToInt16(x0 + cr.to);
            e.bottom = saturateToInt16(y0 + rr.to);
        } else {
            const int b = m_buffer;
            // The chain and its first spot are checked against both the table sizes and the
            // highest index in use before they are read.
            if (b < 0 || b > 2 || !mainContours.pChains[b] || !mainContours.pSpots[b] || m_chain < 0 ||
                m_chain >= mainContours.nChains[b] || m_chain > mainContours.maxChainIdx[b])
                return true;
            const int first = mainContours.pChains[b][m_chain].FirstSpot;
            if (first < 0 || first >= mainContours.nSpots[b] || first > mainContours.maxSpotIdx[b])
                return true;
            const SPOT_INFO& s = mainContours.pSpots[b][first];
            // The spot must end left of the first glyph and be at least 2 by 2 pixels, which rules
            // out the glyph itself and specks.
            if (s.Right >= g0.left || s.Right - s.Left + 1 < 2 || s.Bottom - s.Top + 1 < 2)
                return true;
            e.left = saturateToInt16(s.Left);
            e.top = saturateToInt16(s.Top);
            e.right = saturateToInt16(s.Right);
            e.bottom = saturateToInt16(s.Bottom);
        }
        InsertGlyph(m_text, m_g, m_n, 0, e);
        m_frontInserted = true;
        // False ends the work on place 0 after the insertion; the old first glyph is now at 1 and
        // comes next in the walk.
        return false;
    }

    void ruleSmallB(int i) {
        const OCR_RES& g = m_g[i];
        InkRun rr;
        rowHist(g, rr);
        int yEnd = 0;
        // Either the first ink run ends more than 3 rows above the lowercase line or there is an
        // empty row band: the top part is a separate mark, while the ascender of a b is joined to
        // its bowl.
        if (m_lowTop - (g.top + rr.to) > 3 || rowGap(g, yEnd)) {
            set(i, kSmallOTilde);
            return;
        }
        const int w = width(i), h = height(i);
        InkRun cr;
        const int cols = colHist(g, cr);
        // The peak is looked for over the rows' first ink run, kept to the first inked run of the columns
        // so that it is always a column of the box.
        const int from = std::max(rr.from, cr.from), to = std::min({rr.to, cr.to, cols - 1});
        const int p = from <= to ? FindHistogramMaxIndex(m_hist, from, to) : cr.from;
        const float peakRatio = static_cast<float>(m_hist[p]) / h;
        int xEnd = g.right;
        const bool gap = columnGap(g, xEnd);
        // A b has a stem of nearly full height. A weaker peak in the left 40%, with no column gap,
        // points to a round letter with an accent: three dark runs down the middle make é, while a
        // ring, two down and two across, makes ó.
        if (peakRatio < 0.9f && static_cast<float>(p) / w < 0.4f && !gap) {
            int y = g.top;
            const int x = (xEnd + g.left) / 2;
            if (m_lowTop - g.top > 3) {
                if (walkDown(g, x, y, false) >= 3)
                    set(i, kSmallEAcute);
            } else {
                int xm = g.left;
                if (walkDown(g, x, y, false) == 2 && walkRight(g, xm, middle(i), false) == 2)
                    set(i, kSmallOAcute);
            }
            return;
        }
        if (gap) {
            const int right = g.right;
            // A column gap shows two strokes. The l keeps the left part up to xEnd and goes on
            // through the later rules; the i is skipped by the walk.
            if (split(i, 'l', 'i')) {
                m_g[i].right = saturateToInt16(xEnd);
                m_g[i + 1].left = saturateToInt16(xEnd + 1);
                m_g[i + 1].right = saturateToInt16(right);
                m_skipNext = true;
            }
        }
    }

    void ruleSmallE(int i) {
        OCR_RES& g = m_g[i];
        const int oldTop = g.top;
        // The box is raised by up to 25 rows to take in an accent the engine cut off, and it stays
        // raised in the record even if the letter remains an e. The first ink run then tells
        // whether something stands free above the lowercase line.
        g.top = saturateToInt16(std::max(oldTop - 25, 0));
        InkRun rr;
        rowHist(g, rr);
        if (m_above && (m_lowTop - oldTop > 3 || (m_lowTop - (g.top + rr.to) > 3 && rr.length() > 3)))
            set(i, kSmallEAcute);
    }

    // a and ã read for ú, é, õ. True: stop.
    bool ruleSmallA(int i) {
        const OCR_RES& g = m_g[i];
        const bool tilde = code(i) == kSmallATilde;
        // A plain a must rise more than 3 rows above the average top before it is doubted; an ã,
        // more than 1.
        const bool tall = m_lowTop - g.top > (tilde ? 1 : 3);
        const int c = centre(i);
        if (tall) {
            InkRun rr;
            rowHist(g, rr);
            // The mark stands apart from the body. Below it a u is open at the top, so the centre
            // columns cross a single run, the bowl, where an a crosses more.
            if (g.bottom - (g.top + rr.to) > 4) {
                if (scanColumns(g, c, g.top + rr.to + 1, 1) == 1 && m_above)
                    set(i, kSmallUAcute);
                return false;
            }
            if (!m_above)
                return false;
            int votes = 0, last = 0;
            for (int x = c - 1; x <= c + 1; ++x) {
                last = CollectDarkRunsAlongLine(m_img, g, m_runs, x, g.top, 0, 1);
                // Behind the accent as run 0, an e has three strokes. They must be longer than one
                // pixel to keep specks out, and one of the three columns showing them is enough.
                if (last > 3 && m_runs[1].length > 1 && m_runs[2].length > 1 && m_runs[3].length > 1)
                    ++votes;
            }
            if (votes > 0) {
                set(i, kSmallEAcute);
                return true;
            }
            if (last >= 2) {
                set(i, kSmallOTilde);
                return true;
            }
            return false;
        }
        if (ch(i) != L'a')
            return false;
        int otherTop = g.top;
        for (int j = 0; j < m_n; ++j)
            if (j != i && ch(j) == L'a') {
                otherTop = m_g[j].top;
                break;
            }
        // No separate mark is visible, so the first other a in the field serves as a measure of
        // height. With none, otherTop equals the own top and the test fails.
        if (otherTop >= g.top + 4) {
            const int cols = scanColumns(g, c, otherTop, 1);
            const int rows = scanRows(g, g.left, middle(i), 2);
            if (m_above && cols == 1 && rows == 2) {
                set(i, kSmallUAcute);
                return true;
            }
        }
        return false;
    }

    void ruleU(int i) {
        const OCR_RES& g = m_g[i];
        // One dark run in the three middle columns means the letter is open at the top, unlike an
        // a.
        if (scanColumns(g, centre(i), std::max(g.top - 5, 0), 1) != 1)
            return;
        InkRun cr;
        const int w = colHist(g, cr);
        if (w < 1)
            return;
        const int h = height(i);
        const int p1 = FindHistogramMaxIndex(m_hist, 0, w - 1);
        const bool rightPeak = p1 > w / 2;
        const int p2 =
            rightPeak ? FindHistogramMaxIndex(m_hist, 0, w / 2) : FindHistogramMaxIndex(m_hist, w / 2, w - 1);
        if (m_hist[p1] == 0)
            return;
        const float f1 = static_cast<float>(p1) / w, f2 = static_cast<float>(p2) / w;
        // Two uprights of a u: the fullest column of each half must lie in the outer quarters, be
        // nearly equal, and the stronger one fill over 80% of the height. In a box 20 wide, peaks
        // at columns 2 and 17 give 0.1 and 0.85.
        const bool spread = rightPeak ? (f1 > 0.75f && f2 < 0.25f) : (f2 > 0.75f && f1 < 0.25f);
        if (static_cast<float>(m_hist[p1]) / h > 0.8f && static_cast<float>(m_hist[p2]) / m_hist[p1] > 0.9f &&
            spread)
            set(i, 'u');
    }

    void ruleCapitalH(int i) {
        InkRun rr;
        const int h = rowHist(m_g[i], rr);
        if (h < 1)
            return;
        // The fullest row of an H is its crossbar, at mid-height. If the fullest row covers less
        // than 97% of the width and lies outside 45% to 70% of the height, there is no such bar
        // and the glyph is an M.
        const int r = FindHistogramMaxIndex(m_hist, 0, h - 1);
        const float at = static_cast<float>(r) / height(i);
        if (static_cast<float>(m_hist[r]) / width(i) < 0.97f && (at < 0.45f || at > 0.7f))
            set(i, 'M');
    }

    // Spaces in name fields. True: stop.
    bool ruleNameSpace(int i) {
        OCR_RES& g = m_g[i];
        if (i == 0) {
            if (height(i) > 4 * (g.right - g.left) + 4)
                set(i, 'I');
            return false;
        }
        if (i >= m_n - 1)
            return false;
        if (ch(i - 1) != L' ' && ch(i + 1) != L' ') {
            if (!bIsLowerLatin(code(i - 1)) || !bIsLowerLatin(code(i + 1)))
                return false;
            // The space is widened to the whole gap between the two letters and raised by up to 25
            // rows, so a thin l that the engine passed over falls inside. The record keeps this
            // box even if no l is found.
            g.left = saturateToInt16(m_g[i - 1].right + 1);
            g.right = saturateToInt16(m_g[i + 1].left - 1);
            g.top = saturateToInt16(std::max(g.top - 25, 0));
            InkRun cr, rr;
            colHist(g, cr);
            rowHist(g, rr);
            // Ink over three times as tall as wide is a single upright stroke.
            if (cr.found && rr.found && rr.length() > 3 * cr.length()) {
                set(i, 'l');
                return true;
            }
            return false;
        }
        const int oldTop = g.top;
        const int newTop = std::max(oldTop - 25, 0);
        g.top = saturateToInt16(newTop);
        InkRun rr;
        const int h = rowHist(g, rr);
        if (!m_above || !rr.found)
            return false;
        const int yInk = newTop + rr.from;
        // Accepts the glyph if it already began 4 rows above the lowercase line, or if the raised
        // box shows ink starting that high with a run of 4 rows or more that does not fill the
        // whole box.
        if (m_lowTop - oldTop < 4 && (m_lowTop - yInk < 4 || rr.length() < 4 || rr.length() >= h))
            return false;
        g.top = saturateToInt16(yInk);
        g.bottom = saturateToInt16(newTop + rr.to);
        InkRun cr;
        colHist(g, cr);
        if (!cr.found)
            return false;
        const int x = g.left + (cr.from + cr.to) / 2;
        int crossing = 0;
        for (int cx = x - 1; cx <= x + 1; ++cx) {
            int y = yInk;
            crossing += walkDown(g, cx, y, false) >= 2;
        }
        // Two of the three middle columns have to cross at least two strokes, so one broken column
        // does not decide.
        if (crossing >= 2)
            set(i, kSmallEAcute);
        return false;
    }

    void ruleCedillaC(int i) {
        const int b = m_g[i].bottom;
        const bool low = i > 0 && i < m_n - 1 && bIsLatinLetter(code(i - 1)) && bIsLatinLetter(code(i + 1)) &&
                         b >= m_g[i - 1].bottom + 4 && b >= m_g[i + 1].bottom + 4;
        // A descender is proved by the base line or by the neighbours: 7 rows below the average
        // bottom, or 4 below both adjacent letters. The second test helps where the line of text
        // is tilted.
        if (b - m_baseLine < 7 && !low)
            return;
        if (code(i) == 'c') {
            set(i, kSmallCCedilla);
            return;
        }
        if (!m_nm && !m_ai)
            return;
        // A capital C needs more proof than a small one: at least one adjacent letter must end 4
        // or more rows higher.
        if ((i >= 1 && bIsLatinLetter(code(i - 1)) && b >= m_g[i - 1].bottom + 4) ||
            (i < m_n - 1 && bIsLatinLetter(code(i + 1)) && b >= m_g[i + 1].bottom + 4))
            set(i, kCapCCedilla);
    }

    // i read as I, l or f. True: stop.
    bool ruleSmallI(int i) {
        const OCR_RES& g = m_g[i];
        if (code(i) == 'I') {
            if (i < m_n - 1 && bIsLowerLatin(code(i - 1)) && bIsLowerLatin(code(i + 1)))
                set(i, 'i');
            return false;
        }
        if (code(i) != 'l' && code(i) != 'f')
            return false;
        bool odd = false;
        // The nearest capital before it serves as the yardstick: an l is about as tall, so a
        // height more than 4 rows off is suspicious. Without a capital the top is compared with
        // the lowercase line instead.
        for (int j = i - 1; j >= 0; --j)
            if (bIsUpperLatin(code(j))) {
                odd = std::abs(height(j) - height(i)) > 4;
                break;
            }
        if (!odd) {
            if (std::abs(g.top - m_lowTop) < 3)
                set(i, 'i');
            return false;
        }
        const float shift = InkCentreShift(m_img, g, g.bottom - 2);
        // A slant of more than 0.08727 radians, 5 degrees, keeps the letter as read and stops. An
        // unmeasurable shift is not a number and fails the comparison, so the glyph becomes an i.
        if (std::atan2(shift, static_cast<float>(g.bottom - g.top)) > 0.08727f)
            return true;
        set(i, 'i');
        return false;
    }

    void ruleDOrA(int i) {
        const OCR_RES& g = m_g[i];
        if (code(i) == 'd') {
            InkRun cr;
            const int w = colHist(g, cr);
            if (w < 1)
                return;
            const int p = FindHistogramMaxIndex(m_hist, 0, w - 1);
            // A real d has a tall stem at the right. The doubt needs both a fullest column under
            // 80% of the height and a position left of 70% of the width.
            if (!(static_cast<float>(m_hist[p]) / height(i) < 0.8f &&
                  static_cast<float>(p) / width(i) < 0.7f))
                return;
        } else if (i < 1 || !bIsLowerLatin(code(i - 1))) {
            return;
        }
        const int k = CollectDarkRunsAlongLine(m_img, g, m_runs, centre(i), g.top, 0, 1);
        if (k < 3)
            return;
        const DarkRun& r = m_runs[k - 2];
        // The row is worked out before the next call refills m_runs, which r refers to. With four
        // runs the third is taken; starting at 30 with length 5 it gives row 32.
        const int row = r.start + (r.length - 1) / 2;
        const int across = CollectDarkRunsAlongLine(m_img, g, m_runs, g.left, row, 1, 0);
        const int span = g.right - g.left;
        // At that row a single short stroke decides for kSmallSAcute; a stroke over 75% of the
        // span, or several, is the bar and sides of an e.
        if (across == 1 && span > 0 && static_cast<float>(m_runs[0].length) / span < 0.75f)
            set(i, kSmallSAcute);
        else
            set(i, kSmallEAcute);
    }

    void ruleSmallH(int i) {
        // Next to a capital, after a space or at the start of a longer text the letter is taken as
        // a capital, and no measurement is made.
        if ((i >= 1 && (ch(i - 1) == L' ' || bIsUpperLatin(code(i - 1)))) || (i == 0 && m_n > 1) ||
            (i < m_n - 1 && bIsUpperLatin(code(i + 1)))) {
            set(i, 'M');
            return;
        }
        InkRun cr;
        const int w = colHist(m_g[i], cr);
        if (w < 1)
            return;
        const int p = FindHistogramMaxIndex(m_hist, 0, w - 1);
        const float at = static_cast<float>(p) / width(i);
        // The stem of an h stands in the left fifth. A strong column further right contradicts
        // that: up to 60% of the width it gives é, beyond that ã.
        if (static_cast<float>(m_hist[p]) / height(i) > 0.7f && at > 0.2f)
            set(i, at < 0.6f ? kSmallEAcute : kSmallATilde);
    }

    void ruleSmallR(int i) {
        InkRun cr;
        colHist(m_g[i], cr);
        // Height is compared with the first ink run, not with the box, so white columns at the
        // side do not hide a thin stroke.
        if (cr.found && height(i) > 6 * cr.length())
            set(i, 'i');
    }

    void ruleSmallGCedilla(int i) {
        InkRun cr;
        colHist(m_g[i], cr);
        if (!cr.found)
            return;
        const int p = FindHistogramMaxIndex(m_hist, cr.from, cr.to);
        // The fullest column of a c is its back, in the left fifth, and it fills less than three
        // quarters of a box that includes the cedilla.
        if (static_cast<float>(m_hist[p]) / height(i) < 0.75f && static_cast<float>(p) / width(i) <= 0.2f)
            set(i, kSmallCCedilla);
    }

    void ruleJoined(int i) {
        const OCR_RES& g = m_g[i];
        InkRun cr;
        const int w = colHist(g, cr);
        if (!cr.found)
            return;
        const int e = g.left + cr.to;
        // If the first ink run reaches to within 2 columns of the right edge, there is no white
        // column to cut at and the letter stays whole.
        if (std::abs(g.right - e) <= 2)
            return;
        int first = 0, second = 0;
        if (code(i) == 'm') {
            // a and b are the parts left and right of the cut. For a box from 100 to 135 with the
            // run ending at 103, a is 3 and b is 32: a thin stroke before a broad letter, "in".
            // In-between widths leave the m alone.
            const int a = e - g.left, b = g.right - e;
            if (b < 10 || a > 5)
                first = 'n', second = 'i';
            else if (b > 30)
                first = 'i', second = 'n';
        } else if (code(i) == 'n') {
            InkRun next;
            next.from = cr.to + 1;
            next.to = w - 1;
            if (next.from > next.to)
                return;
            // The second run is taken from the column histogram before the row histogram
            // overwrites it.
            FindFirstNonZeroRun(m_hist, w, next.from, next.to);
            if (m_hist[next.from] == 0)
                return;
            const OCR_RES right{' ', 0.0f, saturateToInt16(e + 1), g.top, g.right, g.bottom};
            InkRun rr;
            rowHist(right, rr);
            const int gap = next.from - cr.to;
            // For "ri" the second part must stand clear of the first, be at least four times as
            // tall as wide, and begin with ink in the first three rows, where the dot is.
            // Birthdates accept a smaller gap.
            if (gap > (m_birthdate ? 3 : 10) && height(i) >= 4 * (next.to - next.from + 1) && rr.found &&
                rr.from <= 2)
                first = 'r', second = 'i';
        } else {
            first = 'l', second = 'i';
        }
        if (!first)
            return;
        // Read before the split, after which slot i + 1 holds the new glyph. The second half is
        // stretched up to the next letter.
        const int after = i < m_n - 1 ? m_g[i + 1].left - 1 : g.right;
        if (!split(i, first, second))
            return;
        m_g[i].right = saturateToInt16(e);
        m_g[i + 1].left = saturateToInt16(e + 1);
        m_g[i + 1].right = saturateToInt16(after);
        m_skipNext = true;
    }

    // Address and issuer fields. True: stop.
    bool ruleAddress(int i) {
        const OCR_RES& g = m_g[i];
        const bool afterCapital = i >= 1 && (bIsUpperLatin(code(i - 1)) || bIsUpperNational(code(i - 1)));
        if (code(i) == 'O' || code(i) == '0') {
            // An O is round at the corners, a D is square at the left. A zero behind the D and
            // before a space is then read as the word "DO".
            if (!bIsRoundByCorners(m_img, g.left, g.top, g.right, g.bottom)) {
                set(i, 'D');
                if (i < m_n - 3 && ch(i + 1) == L'0' && ch(i + 2) == L' ')
                    set(i + 1, 'O');
                return true;
            }
            if (code(i) == '0' && afterCapital)
                set(i, 'O');
        } else if (code(i) == '5' && afterCapital) {
            set(i, 'S');
        }
        return false;
    }

    void ruleCapitalR(int i) {
        const OCR_RES& g = m_g[i];
        const int kind = ClassifyRAsTwoGlyphs(m_img, g.left, g.top, g.right, g.bottom);
        if (kind != kRIsLowerIL && kind != kRIsUpperIL)
            return;
        // Without room for a second glyph the R stays unsplit and the walk does not skip its
        // neighbour.
        if (splitAtCentre(i, kind == kRIsLowerIL ? 'i' : 'I', 'l'))
            m_skipNext = true;
    }

    // True: stop.
    bool ruleCapitalU(int i) {
        const OCR_RES& g = m_g[i];
        if (ClassifyUAsTwoGlyphs(m_img, g.left, g.top, g.right, g.bottom) != kUIsTwoGlyphs)
            return false;
        int first = 't';
        if (code(i) == 'U')
            first = (i == 0 || (i < m_n - 1 && bIsUpperLatin(code(i + 1))) || ch(i - 1) == L'-') ? 'L' : 'l';
        // The follower decides the case of the second stroke; it must be read before the split
        // moves it. At the end of the text ch gives 0, which is no capital.
        const int second = bIsUpperLatin(ch(i + 1)) ? 'I' : 'i';
        if (!splitAtCentre(i, first, second))
            return false;
        m_skipNext = true;
        return true;
    }

    // t read for l, i or "il". True: stop.
    bool ruleSmallT(int i) {
        const OCR_RES& g = m_g[i];
        const int w = width(i), h = height(i);
        if (h <= w || h > 128)
            return true;
        // The crossbar is looked for in the upper three quarters, so the curved foot of the t is
        // not mistaken for it. For 40 rows ending at row 99 the search stops before row 89.
        // Columns start 2 right of the left edge.
        const int barLimit = g.bottom - h / 4;
        bool bar = false;
        for (int y = g.top; y < barLimit && !bar; ++y)
            bar = darkInRow(m_px, y, g.left + 2, g.right, kDarkGrey) > w / 2;
        // Without a crossbar there is no t. A white column after the first stroke makes it "il",
        // otherwise it is one l.
        if (!bar) {
            InkRun cr;
            colHist(g, cr);
            const int e = g.left + cr.to;
            if (cr.found && std::abs(g.right - e) > 2) {
                const int right = g.right;
                if (split(i, 'i', 'l')) {
                    m_g[i].right = saturateToInt16(e);
                    m_g[i + 1].left = saturateToInt16(e + 1);
                    m_g[i + 1].right = saturateToInt16(right);
                    m_skipNext = true;
                }
            } else {
                set(i, 'l');
            }
            return false;
        }
        int yEnd = 0;
        // An empty row band in a glyph over three times as tall as wide is the space under the dot
        // of an i.
        if (rowGap(g, yEnd) && h > 3 * w) {
            set(i, 'i');
            return true;
        }
        return false;
    }

    CImage& m_img;
    GlyphPixels m_px;
    const wchar_t* m_enChars;
    CString& m_text;
    OCR_RES* m_g;
    int& m_n;
    bool m_above = false, m_below = false;
    int m_buffer = -1, m_chain = -1;
    bool m_fourField = false, m_ai = false, m_nm = false, m_birthdate = false, m_issuedBy = false;
    int m_lowTop = 0, m_baseLine = 0, m_lowTopMax = 0;
    bool m_skipNext = false, m_frontInserted = false;
    // Must hold at least kMaxGlyphRows + 1 entries, since colHist and rowHist clear one entry past
    // the largest box.
    int m_hist[kHistogramEntries] = {};
    DarkRunList m_runs;
};

// Distance, in steps, from (sx, sy) along (dx, dy) to the first pixel below 100 before the walk leaves the
// image; -1 when there is none. Steps before the walk enters the image read as light.
int diagonalDistance(CImage& img, int sx, int sy, int dx, int dy) {
    const int w = img.GetWidth(), h = img.GetHeight();
    if (img.GetBitCount() != 8 || w <= 0 || h <= 0)
        return -1;
    // Both helpers assume a step of +1 or -1 along the axis.
    auto stepsToLeave = [](int s, int d, int size) { return d > 0 ? size - 1 - s : s; };
    auto stepsToEnter = [](int s, int d, int size) {
        return d > 0 ? (s < 0 ? -s : 0) : (s > size - 1 ? s - (size - 1) : 0);
    };
    const int kMax = std::min(stepsToLeave(sx, dx, w), stepsToLeave(sy, dy, h));
    // A start outside the image is allowed: the walk skips to where both coordinates are inside.
    // From (-1, 5) along (1, 1) in a 50 by 40 image it reads steps 1 to 34.
    const int k0 = std::max(stepsToEnter(sx, dx, w), stepsToEnter(sy, dy, h));
    if (k0 > kMax)
        return -1;
    int rowStep = 0;
    const uint8_t* p = img.GetPtrXY(sx + k0 * dx, sy + k0 * dy, &rowStep);
    if (!p)
        return -1;
    // rowStep is the signed byte step from one row to the next (rows are stored bottom-up).
    const int k = FirstDarkAlongStep(p, dx + dy * rowStep, kMax - k0 + 1);
    // The skipped steps are added back, so distances from starts inside and outside the image can
    // be compared.
    return k < 0 ? -1 : k0 + k;
}

float cornerDistance(CImage& img, const int (&starts)[3][2], int dx, int dy) {
    float sum = 0.0f;
    int met = 0;
    for (const auto& s : starts) {
        const int d = diagonalDistance(img, s[0], s[1], dx, dy);
        if (d >= 0) {
            sum += static_cast<float>(d);
            ++met;
        }
    }
    // Averages only the starts that met ink. If none did, the result is 0, which bIsRoundByCorners
    // reads as a filled corner.
    return met ? sum / static_cast<float>(met) : 0.0f;
}

} // namespace

int FirstDarkAlongStep(const uint8_t* p, int step, int count) {
    if (!p)
        return -1;
    // A count of zero or less reads nothing and gives -1. The caller must keep all count steps
    // inside the image, as there is no bounds check here.
    for (int k = 0; k < count; ++k)
        if (p[static_cast<std::ptrdiff_t>(k) * step] < kProfileDark)
            return k;
    return -1;
}

// Walks diagonally inwards from three neighbouring starts at each corner; the later the ink comes,
// the rounder the corner. Two left corners under 3 steps mean a straight side, one of 3.5 or more
// means round. In between, the right corners decide: both at 5 or more belong to a D.
bool bIsRoundByCorners(CImage& img, int left, int top, int right, int bottom) {
    const int tl[3][2] = {{left - 1, top + 1}, {left, top}, {left + 1, top - 1}};
    const int bl[3][2] = {{left - 1, bottom - 1}, {left, bottom}, {left + 1, bottom + 1}};
    const int tr[3][2] = {{right - 1, top - 1}, {right, top}, {right + 1, top + 1}};
    const int br[3][2] = {{right - 1, bottom + 1}, {right, bottom}, {right + 1, bottom - 1}};
    const float dTL = cornerDistance(img, tl, 1, 1), dBL = cornerDistance(img, bl, 1, -1);
    const float dTR = cornerDistance(img, tr, -1, 1), dBR = cornerDistance(img, br, -1, -1);
    if (dTL < 3.0f && dBL < 3.0f)
        return false;
    if (dTL >= 3.5f || dBL >= 3.5f)
        return true;
    return !(dTR >= 5.0f && dBR >= 5.0f);
}

// Writes run lengths with a sign, positive for ink and negative for light, so the signs alternate.
// The profile 0 0 3 5 0 becomes -2, 2, -1 and returns 3. With more than maxRuns runs the first
// maxRuns are kept.
int RunLengthCodeProfile(const int* profile, int count, int* runs, int maxRuns) {
    if (!profile || !runs || maxRuns < 1)
        return 0;
    int k = 0;
    int i = 0;
    while (i < count) {
        const bool inked = profile[i] != 0;
        int j = i;
        while (j < count && (profile[j] != 0) == inked)
            ++j;
        if (k == maxRuns)
            return maxRuns;
        runs[k++] = inked ? j - i : -(j - i);
        i = j;
    }
    return k;
}

bool bIsEightByLeftHalf(CImage& img, int left, int top, int right, int bottom) {
    if (img.GetHeight() >= 512)
        return true;
    const GlyphPixels px(img);
    int prof[kMaxGlyphRows];
    const int h = rowProfile(px, top, bottom, left, left + (right - left) / 2, kDarkGrey, prof);
    int runs[kMaxRuns];
    // The left half of an 8 is closed along its height. A 3 is open there and gives ink, gap, ink,
    // gap, ink, which is 5 runs.
    return RunLengthCodeProfile(prof, h, runs, kMaxRuns) < 4;
}

// Copies the glyph before the insertion point, so at must be 1 or more. The array needs room for
// one more record, which the caller has to ensure, and no text is touched here.
void InsertGlyphCopy(OCR_RES* glyphs, int& n, int at, uint16_t code) {
    if (!glyphs || at < 1 || at > n)
        return;
    std::copy_backward(glyphs + at, glyphs + n, glyphs + n + 1);
    glyphs[at] = glyphs[at - 1];
    glyphs[at].code = code;
    ++n;
}

uint16_t ClassifyGOrCedillaC(CImage& img, int left, int top, int right, int bottom) {
    const GlyphPixels px(img);
    int prof[kMaxGlyphRows];
    const int w = right - left + 1;
    const int h = rowProfile(px, top, bottom, left + w / 2, right, kProfileDark, prof);
    int runs[kMaxRuns];
    const int k = RunLengthCodeProfile(prof, h, runs, kMaxRuns);
    // Ink, gap, ink in the right half is the opening of a c; other patterns stay g.
    return k == 3 && runs[1] < 0 ? static_cast<uint16_t>(kSmallCCedilla) : static_cast<uint16_t>('g');
}

int ClassifyRAsTwoGlyphs(CImage& img, int left, int top, int right, int bottom) {
    const GlyphPixels px(img);
    int cols[kMaxGlyphRows], rows[kMaxGlyphRows], colRuns[kMaxRuns], rowRuns[kMaxRuns];
    const int w = columnProfile(px, left, top, right, bottom, cols);
    const int h = rowProfile(px, top, bottom, left, std::min(left + 4, right), kProfileDark, rows);
    const int kC = RunLengthCodeProfile(cols, w, colRuns, kMaxRuns);
    const int kL = RunLengthCodeProfile(rows, h, rowRuns, kMaxRuns);
    // Two strokes with a white column between them give three column runs, or four with light
    // columns at the right. Testing kC first makes colRuns[1] valid to read.
    if ((kC != 3 && kC != 4) || colRuns[1] >= 0 || kL < 1)
        return 'R';
    const int l0 = rowRuns[0];
    const int boxH = bottom - top + 1;
    // The leftmost five columns show the first stroke. If it starts an eighth of the height down
    // (5 rows of 40) it is a small i; if less, a capital I.
    if (l0 < 0)
        return -l0 >= boxH / 8 ? kRIsLowerIL : kRIsUpperIL;
    // Starting at the top, it is still a small i if a break follows or if it ends 3 or more rows
    // short.
    return kL > 2 || l0 <= boxH - 3 ? kRIsLowerIL : kRIsUpperIL;
}

int ClassifyUAsTwoGlyphs(CImage& img, int left, int top, int right, int bottom) {
    const GlyphPixels px(img);
    int cols[kMaxGlyphRows], rows[kMaxGlyphRows], colRuns[kMaxRuns], r[kMaxRuns];
    const int w = columnProfile(px, left, top, right, bottom, cols);
    const int h = rowProfile(px, top, bottom, std::max(right - 4, left), right, kProfileDark, rows);
    const int kC = RunLengthCodeProfile(cols, w, colRuns, kMaxRuns);
    const int kR = RunLengthCodeProfile(rows, h, r, kMaxRuns);
    if (kC == 3)
        return colRuns[1] < 0 && kR >= 2 && r[0] < 0 ? kUIsTwoGlyphs : 'U';
    if (kC != 4)
        return 'U';
    if (colRuns[1] >= 0 || kR < 2)
        return 'U';
    if (r[0] > 0 && r[1] >= 0)
        return 'U';
    // r[3] is read only when it exists. As signs alternate, it can be light only if the right side
    // starts with ink; a second light stretch of 3 rows or more then keeps the U.
    return kR < 4 || !(r[3] < -2) ? kUIsTwoGlyphs : 'U';
}

// Mean ink column of the given row minus that of the glyph's top row: 52 below and 58 at the top
// give -6, a glyph leaning right. A row without ink or outside the image gives NaN, for which
// callers' comparisons are false, so they take their other branch.
float InkCentreShift(CImage& img, const OCR_RES& glyph, int row) {
    const GlyphPixels px(img);
    auto meanColumn = [&](int y) {
        if (y < 0 || y >= px.height())
            return std::nanf("");
        long sum = 0;
        int count = 0;
        const BYTE* p = px.row(y);
        for (int x = std::max<int>(glyph.left, 0); x <= std::min<int>(glyph.right, px.width() - 1); ++x)
            if (p[x] < kDarkGrey) {
                sum += x;
                ++count;
            }
        return count ? static_cast<float>(sum) / static_cast<float>(count) : std::nanf("");
    };
    return meanColumn(row) - meanColumn(glyph.top);
}

void fnQuindle_FixPortugal_OcrResults(int fld, CImage& img, wchar_t* fldName, const wchar_t* enChars,
                                      CString& text, OCR_RES* glyphs, int& n, AOI_OperationMasks /*mask*/) {
    // Text and records run in step; a text shorter than the count (or a count past the array the
    // dispatcher passes) is not a field this pass can edit, and is left as it is.
    if (!glyphs || n <= 0 || n > kFieldGlyphCapacity || text.GetLength() < n)
        return;
    PortugueseLetterPass(fld, img, fldName, enChars, text, glyphs, n).run();
}
