// Czech field fixers: the letters with caron or acute that the engines read as plain or other letters,
// pairs of letters read as one glyph and one glyph read as two, and digits inside words, re-decided glyph
// by glyph on the field image. The first fixer only splits a 'U' read for "LI"; the second runs after the
// Czech mark-to-letter pass.
#include "correction/CzechFixers.h"

#include "QuindleCorrection.h"

#include "correction/CaronFieldTools.h"
#include "correction/MarkGlyphProbes.h"
#include "correction/MarkSearchGeometry.h"
#include "correction/NationalLetters.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <algorithm>
#include <cstdlib>

using namespace quindle::caron_fields;
using namespace quindle::national_letters;

namespace {

// Rows above a glyph that the mark tests of 'e', 'C' and the bowls look into.
constexpr int kMarkRise = 20;

// Both alphabets count here, upper and lower case for the national letters, while
// upperOrUpperNational below leaves the lower-case national letters out. Swapping the two changes
// which neighbours trigger a rule.
bool upperOrNational(int c) {
    return bIsUpperLatin(c) || bIsNationalLetter(c);
}
bool upperOrUpperNational(int c) {
    return bIsUpperLatin(c) || bIsUpperNational(c);
}

// The 'U' split: a 'U' whose right part stands more than 5 empty columns off its left part and reaches
// within 3 rows of the bottom is an 'L' and an 'I'. True when it split.
bool splitU(const CImage& img, FieldEdit& f, int i) {
    // A split adds one glyph record, so room is checked before anything is measured or changed. A
    // full field keeps its 'U'.
    if (!f.canInsert())
        return false;
    const OCR_RES old = f.glyph(i);
    int xEnd = 0;
    if (!columnGap(img, old, xEnd))
        return false;
    const Histogram cols(img, old, true);
    // Counts the empty columns anywhere right of xEnd, up to the last inked column, so blank
    // columns at the right edge do not add to the gap. With xEnd 108 and columns 109 to 114 empty,
    // e is 6 and the split goes on.
    int e = 0;
    for (int x = xEnd + 1; x <= old.right && x - old.left <= cols.last; ++x)
        e += cols.v[x - old.left] == 0;
    if (e <= 5)
        return false;
    int from = 0, to = 0;
    // The rows of the right part alone are profiled. Its first run of inked rows has to end within
    // 3 rows of the bottom: with top 10 and bottom 40, to must be at least 27. A right part that
    // stops higher is not taken for an 'I'.
    Histogram(img, withEdges(old, xEnd + e - 1, old.top, old.right, old.bottom), false).firstRun(from, to);
    if (old.bottom > old.top + to + 3)
        return false;
    // The new record is made from the copy taken at the start, so the 'I' keeps the old right edge
    // although glyph i is cut back to xEnd before the insert.
    OCR_RES added = old;
    added.code = 'I';
    added.left = saturateToInt16(xEnd + 2);
    f.set(i, 'L');
    f.glyph(i).right = saturateToInt16(xEnd);
    f.insert(i + 1, added);
    return true;
}

class CzechPass {
public:
    // The count is held by reference, both here and in the edit helper, so loops that compare with
    // m_n follow the inserts and removals made while they run.
    CzechPass(CImage& img, const wchar_t* name, CString& text, OCR_RES* glyphs, int& n,
              AOI_OperationMasks mask)
        : m_img(img), m_name(name), m_f(text, glyphs, n), m_g(glyphs), m_n(n),
          m_marks((mask & kAoiOpMarksAbove) != 0) {}

    // The order matters. The name and authority rules may add, remove or recode glyphs, so the
    // line averages are taken after them. The main pass then uses those averages unchanged, even
    // while it edits the line itself.
    void run() {
        if (sameName(m_name, L"Name"))
            nameRules();
        if (m_marks && (sameName(m_name, L"Authority") || sameName(m_name, L"Authority1") ||
                        sameName(m_name, L"Autority2")))
            for (int i = 0; i < m_n; ++i)
                authorityRules(i);
        lineAverages();
        for (int i = 0; i < m_n; ++i)
            mainRules(i);
    }

private:
    int letter(int i) const { return m_f.letter(i); }
    // Answers false outside the line, which lets callers pass i - 1 or i + 1 unchecked and then
    // read m_g at that index once it has said yes. codeUpper has no such check, so its callers
    // test the range first.
    bool isUpper(int i) const { return i >= 0 && i < m_n && bIsUpperLatin(letter(i)); }
    bool codeUpper(int i) const { return bIsUpperLatin(m_f.code(i)); }
    // The neighbour a height test compares with: the previous letter when it is upper case, else the next
    // one when it is; -1 when neither is.
    int upperNeighbourPrevFirst(int i) const { return isUpper(i - 1) ? i - 1 : isUpper(i + 1) ? i + 1 : -1; }
    bool adjacentUpperOrNational(int i) const {
        return (i >= 1 && upperOrNational(letter(i - 1))) || (i < m_n - 1 && upperOrNational(letter(i + 1)));
    }

    void nameRules() {
        const int last = m_n - 1;
        // Needs at least one glyph, which fnQuindle_FixCzech_Results makes sure of before it
        // starts the pass.
        OCR_RES& g = m_g[last];
        int xEnd = 0;
        switch (g.code) {
        case 'd':
            if (!columnGap(m_img, g, xEnd))
                m_f.set(last, 'C');
            break;
        case 'M':
            // An 'M' with an empty column inside is taken for "RI". The added record is copied
            // while g still has its full width, and it starts two columns after the left part
            // ends.
            if (m_f.canInsert() && columnGap(m_img, g, xEnd)) {
                OCR_RES added = g;
                added.code = 'I';
                added.left = saturateToInt16(xEnd + 2);
                m_f.set(last, 'R');
                g.right = saturateToInt16(xEnd);
                m_f.insert(m_n, added);
            }
            break;
        case 'S': {
            const ColumnPeak p(m_img, g, widthOf(g) - 1);
            // A peak in the left half that fills over 0.8 is an upright stem, which a 'B' has at
            // its left and an 'S' lacks.
            if (p.pos < 0.5f && p.fill > 0.8f)
                m_f.set(last, 'B');
            break;
        }
        default:
            break;
        }
        for (int i = 0; i < m_n; ++i) {
            OCR_RES& gi = m_g[i];
            if (gi.code == '2') {
                // The text keeps the plain letter; the record carries the caron.
                m_f.text().SetAt(i, L'Z');
                gi.code = kCapZCaron;
            } else if (gi.code == 'B' && i >= 1 && m_marks && bIsLowerLatin(m_g[i - 1].code) &&
                       m_f.canInsert()) {
                int from = 0, to = 0;
                Histogram(m_img, gi, true).firstRun(from, to);
                // The cut is made where the first run of inked columns ends, if more than 3
                // columns remain behind it. With left 50, right 70 and to 9, the 'á' gets columns
                // 50 to 59 and the 'š' 60 to 70. A 'B' inked across its whole width stays.
                if (std::abs(gi.right - (gi.left + to)) > 3) {
                    OCR_RES added = gi;
                    added.code = kSmallSCaron;
                    added.left = saturateToInt16(gi.left + to + 1);
                    m_f.set(i, kSmallAAcute);
                    gi.right = saturateToInt16(gi.left + to);
                    m_f.insert(i + 1, added);
                }
            }
        }
    }

    // The first rule of the authority fields that applies to glyph i.
    void authorityRules(int i) {
        OCR_RES& g = m_g[i];
        const int code = g.code;
        // q is the row at three quarters of the height, for example row 40 in a box from 10 to 50.
        // The lower right of an 'e' is open there, while an 'a' still shows two strokes.
        const int c = centreColumn(g), q = ((g.top + g.bottom) / 2 + g.bottom) / 2;
        if (code == 'A' || code == 'O' || code == kCapAAcute || code == 'b' || code == 'i' || code == 't') {
            DarkRunList runs;
            // More than two dark runs down one of the five middle columns means three stacked
            // strokes, as the bars of an 'e' or the parts of an 'a' give.
            bool hit = columnScan(m_img, g, c - 2, c + 2, true, &runs) > 2;
            // A box over three times as tall as wide is too narrow to hold an 'e' or an 'a', so a
            // real 'i' keeps its code.
            if (code == 'i' && g.bottom - g.top > 3 * (g.right - g.left))
                hit = false;
            // A lowest run that ends 4 or more rows above the bottom leaves the foot open, as
            // between the legs of an 'A', so the letter stays.
            if (code == 'A' && hit && g.bottom - runs.back().end >= 4)
                hit = false;
            if (hit) {
                // 'ě' is assumed until one of three rows around q is crossed at least twice, which
                // makes it 'á'. Three rows are tried so that one broken row does not decide.
                int result = kSmallECaron;
                for (int y = q - 1; y <= q + 1; ++y)
                    if (horizontalRuns(m_img, g, y) >= 2) {
                        result = kSmallAAcute;
                        break;
                    }
                m_f.set(i, result);
                return;
            }
        }
        // A narrow stem followed by 'C' becomes 'K' if the joined box has no empty column, that
        // is, if the two parts touch. The right edge is then taken from xEnd after a false return,
        // so this relies on columnGap setting it in that case too.
        if (i < m_n - 1 && (code == 'l' || code == 'i') && m_g[i + 1].code == 'C' && m_f.canRemove()) {
            OCR_RES pair = g;
            pair.right = m_g[i + 1].right;
            int xEnd = 0;
            if (!columnGap(m_img, pair, xEnd)) {
                m_f.set(i, 'K');
                g.right = saturateToInt16(xEnd);
                m_f.remove(i + 1);
                return;
            }
        }
        if (i >= 1 && code == 'I' && bIsLowerLatin(m_g[i - 1].code)) {
            m_f.set(i, 'l');
            return;
        }
        if (code == 'l' || code == 'S') {
            // The next glyph is preferred here and the previous one is the fallback, the reverse
            // of upperNeighbourPrevFirst. The glyph must start more than 3 rows above that
            // capital: top 20 against 24 passes, against 23 it does not.
            const int nb = (i < m_n - 1 && codeUpper(i + 1)) ? i + 1
                           : (i >= 1 && codeUpper(i - 1))    ? i - 1
                                                             : -1;
            if (nb >= 0 && g.top + 3 < m_g[nb].top) {
                m_f.set(i, code == 'l' ? kCapIAcute : kCapSCaron);
                return;
            }
        }
        if (code == ' ' && i >= 1 && i < m_n - 1 && spaceHoldsE(i))
            return;
        // The box is raised by kMarkRise rows so that ink above the glyph is seen. An empty row
        // inside it means something stands apart over the 'e', which is read as the caron.
        if (letter(i) == 'e' && rowGap(m_img, raisedBy(g, kMarkRise)))
            m_f.set(i, kSmallECaron);
    }

    // An 'ě' read as a space: ink between the neighbours, denser than wide, crossed three times.
    bool spaceHoldsE(int i) {
        const OCR_RES& prev = m_g[i - 1];
        const OCR_RES box = withEdges(m_g[i], prev.right + 1, prev.top, m_g[i + 1].left - 1, prev.bottom);
        if (box.right - box.left < 1)
            return false;
        const Histogram cols(m_img, box, true);
        int from = 0, to = 0;
        cols.firstRun(from, to);
        // The fullest column must hold more dark pixels than the run has columns. A run 8 columns
        // wide needs a column with at least 9, which turns away flat specks, and a run of one
        // column is refused outright.
        if (from == to || cols.v[FindHistogramMaxIndex(cols.v, from, to)] <= to - from + 1)
            return false;
        const int x = box.left + (from + to) / 2;
        for (int cx = x - 1; cx <= x + 1; ++cx)
            if (verticalRuns(m_img, m_g[i], cx, prev.top) > 2) {
                m_f.set(i, kSmallECaron);
                // The box between the neighbours was only a search area, so the record gets the
                // columns of the ink run. Its top and bottom stay as they were.
                m_g[i].left = saturateToInt16(box.left + from);
                m_g[i].right = saturateToInt16(box.left + to);
                return true;
            }
        return false;
    }

    void lineAverages() {
        long widths = 0, tops = 0;
        int latin = 0, upper = 0;
        for (int i = 0; i < m_n; ++i) {
            const int ch = letter(i);
            if (bIsLatinLetter(ch)) {
                widths += widthOf(m_g[i]);
                ++latin;
            }
            if (bIsUpperLatin(ch)) {
                tops += m_g[i].top;
                ++upper;
            }
        }
        // A line without Latin letters or without capitals gets 0 for that average. With a zero
        // top average, the tests for standing above the line fail for glyphs inside the image.
        m_avgW = latin ? static_cast<float>(widths) / static_cast<float>(latin) : 0.0f;
        m_avgTop = upper ? static_cast<float>(tops) / static_cast<float>(upper) : 0.0f;
    }

    // The rows of the main pass for glyph i, each seeing the letter as the rows before left it; a row that
    // says stop returns.
    void mainRules(int i) {
        int ch = letter(i);
        int xEnd = 0;
        if (ch == 'U' && i >= 1 && i < m_n - 1) {
            // The 'I' added by the split is visited on the next step of the loop. As the branches
            // are exclusive, the fresh 'L' and 'I' are not passed to ruleLI, which could turn them
            // into 'I' and 'J'.
            splitU(m_img, m_f, i);
        } else if (i < m_n - 1 && ch == 'L' && letter(i + 1) == 'I' && columnGap(m_img, m_g[i], xEnd)) {
            ruleLI(i, xEnd);
        } else if (i == m_n - 1 && m_g[i].code == 'I' && m_marks) {
            // A final 'I' is 'Í' if it starts more than 3 rows above a capital one or two places
            // before it. Looking two back helps when the glyph directly before is not a capital.
            const int t = m_g[i].top + 3;
            if ((m_n > 2 && bIsUpperLatin(m_g[i - 2].code) && t < m_g[i - 2].top) ||
                (i >= 1 && bIsUpperLatin(m_g[i - 1].code) && t < m_g[i - 1].top))
                m_f.set(i, kCapIAcute);
        }
        const int w = widthOf(m_g[i]), h = heightOf(m_g[i]);
        ch = letter(i);
        if (ch == 'E' && sameName(m_name, L"Address")) {
            // The upright of an 'E' nearly fills one column. If the fullest column stays under
            // 0.7, there is no upright and the glyph is taken for a round letter.
            if (m_marks && h >= 1 && w >= 1 && ColumnPeak(m_img, m_g[i], w - 1).fill < 0.7f)
                m_f.set(i, kSmallCCaron);
        } else if (ch == ' ' && m_marks) {
            spaceHoldsC(i);
        }
        ch = letter(i);
        if (m_marks && (ch == 'C' || ch == 'O' || ch == 'a' || ch == 'i'))
            mergedMarkC(i, ch);
        // A true return leaves a '0' in front of a digit as it is and skips the remaining rows for
        // it.
        if (digitRules(i))
            return;
        ch = letter(i);
        OCR_RES& g = m_g[i];
        if (ch == 'i' && m_marks && i > 0 && i < m_n - 1 && isUpper(i - 1) && isUpper(i + 1) &&
            (g.top + 3 < m_g[i - 1].top || g.top + 3 < m_g[i + 1].top))
            m_f.set(i, kCapIAcute);
        ch = letter(i);
        if ((ch == 'c' || ch == 'r') && i < m_n - 1 && letter(i + 1) == 'i')
            joinCi(i);
        ch = letter(i);
        if (ch == 'h' && m_marks && h >= 1 && w >= 1) {
            const ColumnPeak p(m_img, m_g[i], w - 1);
            // An 'h' has a tall stem near its left edge. A weak peak, or rather one both under 0.8
            // and right of the first third, cannot be that stem, so the glyph becomes 'á'.
            if (p.fill < 0.8f && p.pos > 0.33f)
                m_f.set(i, kSmallAAcute);
        }
        ch = letter(i);
        if (ch == 'n' && m_f.canInsert() && columnGap(m_img, m_g[i], xEnd) &&
            heightOf(m_g[i]) > 2 * (m_g[i].right - xEnd + 1)) {
            OCR_RES added = m_g[i];
            added.code = 'i';
            added.left = saturateToInt16(xEnd + 1);
            m_f.set(i, 'r');
            m_g[i].right = saturateToInt16(xEnd);
            m_f.insert(i + 1, added);
        }
        if (m_marks && lateMarkRules(i))
            return;
        ch = letter(i);
        if (ch == 'e' && eCaronAbove(i))
            return;
        ch = letter(i);
        // Lower-casing comes last because the mark rules above look for capitals and would miss
        // letters already lowered. Glyphs for which an earlier row returned do not get here.
        if (bIsUpperLatin(ch) && sameName(m_name, L"Status"))
            m_f.set(i, ToLowerLatin(ch));
    }

    // 'L' with a gap before an 'I': an 'I' and a 'J' when the L is a tall narrow stem.
    void ruleLI(int i, int xEnd) {
        const OCR_RES& g = m_g[i];
        const Histogram cols(m_img, g, true);
        int gapCols = 0;
        // Measures the blank columns directly after the stem, which are then taken off the joint
        // width so that the gap does not make the pair look wider than its ink.
        for (int k = xEnd - g.left + 1; k <= cols.last && cols.v[k] == 0; ++k)
            ++gapCols;
        const int stemW = xEnd - g.left + 1, h = heightOf(g);
        // The stem must be over three times as tall as wide, and the pair wide enough for its
        // height. With left 100, xEnd 105, height 30, a gap of 3 and the next right edge at 125,
        // the tests are 30 > 18 and 30 < 46, so "LI" becomes "IJ".
        if (h > 3 * stemW && h < 2 * (m_g[i + 1].right - gapCols - g.left) + 2) {
            m_f.set(i, 'I');
            m_f.set(i + 1, 'J');
        }
    }

    // A 'č' read as a space: the ink between the neighbouring letters, shrunk to its box, is sparse and
    // crossed three times down its middle.
    void spaceHoldsC(int i) {
        // Further spaces on either side are stepped over, so the search area reaches from the last
        // real glyph before to the first one after. At an end of the line the space's own edge is
        // used instead.
        int p = i - 1, q = i + 1;
        while (p >= 0 && letter(p) == ' ')
            --p;
        while (q < m_n && letter(q) == ' ')
            ++q;
        const bool hasP = p >= 0, hasQ = q < m_n;
        const OCR_RES& s = m_g[i];
        const int left = hasP ? std::min(m_g[p].right + 1, m_img.GetWidth() - 1) : s.left;
        const int right = hasQ ? std::max(m_g[q].left - 1, 0) : s.right;
        int top = s.top, bottom = s.bottom;
        if (hasP && hasQ) {
            top = std::min(m_g[p].top, m_g[q].top);
            // The higher of the two bottoms is taken, so a neighbour that hangs below the line
            // does not stretch the search area downwards.
            bottom = std::min(m_g[p].bottom, m_g[q].bottom);
        } else if (hasP || hasQ) {
            top = m_g[hasP ? p : q].top;
            bottom = m_g[hasP ? p : q].bottom;
        }
        if (right < left || bottom < top)
            return;
        OCR_RES box = withEdges(s, left, top, right, bottom);
        bShrinkGlyphBoxToInk(m_img, box, nullptr);
        if (widthOf(box) < 2 || heightOf(box) < 2)
            return;
        const float f = ColumnPeak(m_img, box, widthOf(box) - 1).fill;
        const int cx = centreColumn(box);
        // Exactly three runs are the caron, the upper arc and the lower arc of a 'č'. The fill
        // limit of 0.7 keeps out glyphs with an upright stem.
        if (f < 0.7f && columnScan(m_img, box, cx - 1, cx + 1, false) == 3) {
            // The shrunk box replaces the record with its old code still in place, and the new
            // letter is then written through set, as elsewhere in the pass.
            box.code = m_g[i].code;
            m_g[i] = box;
            m_f.set(i, kSmallCCaron);
        }
    }

    // A 'č' whose caron merged with the top of a 'C', 'a' or 'i' (an 'O' is only measured).
    void mergedMarkC(int i, int ch) {
        const OCR_RES& g = m_g[i];
        const int c = centreColumn(g);
        const int runs = columnScan(m_img, g, c - 2, c + 2, false);
        int from = 0, to = 0;
        Histogram(m_img, g, true).firstRun(from, to);
        bool ok = true;
        // Three or more runs down the middle are what a true 'a' shows, so it is left alone.
        if (ch == 'a')
            ok = runs < 3;
        // A very narrow 'i' cannot be a 'č'. Between two capitals it is taken for a capital 'I'
        // instead.
        if (ch == 'i' && g.bottom - g.top > 3 * (g.right - g.left)) {
            ok = false;
            if (i > 0 && i < m_n - 1 && isUpper(i - 1) && isUpper(i + 1))
                m_f.set(i, 'I');
        }
        // The result is a lower-case letter, so both neighbours must exist and neither may be a
        // capital. The mark test gets just the first run of inked columns, not the full box.
        if (ch != 'O' && ok && i >= 1 && i < m_n - 1 && !upperOrUpperNational(letter(i - 1)) &&
            !upperOrUpperNational(letter(i + 1)) &&
            bHasMergedTopMark(m_img, g.left + from, g.top, g.left + to, g.bottom))
            m_f.set(i, kSmallCCaron);
    }

    // Digits inside words and 'I' among digits. True when the glyph is done.
    bool digitRules(int i) {
        int ch = letter(i);
        // Besides a letter next to it, a leading '5' may also be judged by the third glyph. As the
        // pass runs from left to right, "50K" first becomes "S0K" and then "SOK".
        if (ch == '5' && (adjacentUpperOrNational(i) ||
                          (i == 0 && m_n >= 3 && !sameName(m_name, L"Type2") && upperOrNational(letter(2)))))
            m_f.set(i, 'S');
        ch = letter(i);
        if (ch == '0' && adjacentUpperOrNational(i)) {
            // A '0' before a digit stays a digit, so "A01" is kept. A following '5' does not block
            // the change, because it may be an 'S' itself: "A05" turns into "AO5", and the '5'
            // then has a letter beside it.
            if (i < m_n - 1 && bIsDigit(m_f.code(i + 1)) && letter(i + 1) != '5')
                return true;
            m_f.set(i, 'O');
        }
        ch = letter(i);
        // The 'I' becomes '1' at the end of the line or before a digit, provided that the glyph
        // before it is no letter. A first glyph is left unchanged for lack of that evidence.
        if (ch == 'I' && i >= 1 && (i == m_n - 1 || bIsDigit(letter(i + 1))) &&
            !bIsLatinLetter(letter(i - 1)) && !bIsNationalLetter(letter(i - 1)))
            m_f.set(i, '1');
        ch = letter(i);
        if (ch == '8' && adjacentUpperOrNational(i))
            m_f.set(i, 'B');
        ch = letter(i);
        if ((ch == '2' || ch == 'v') && i >= 1 && i < m_n - 1 && isUpper(i - 1) && isUpper(i + 1))
            m_f.set(i, ch == '2' ? 'Z' : 'V');
        // False even after a change, so that the rows that follow can still work on the new
        // letter, such as an 'S' made from a '5' that also carries a caron.
        return false;
    }

    // "ci" or "ri" read for one glyph: the pair joined into a 'd', or, with ink standing apart above it,
    // an 'á' (an 'a' when the marks above were not searched: the mark is not confirmed then).
    void joinCi(int i) {
        if (!m_f.canRemove())
            return;
        OCR_RES pair = m_g[i];
        pair.right = m_g[i + 1].right;
        int xEnd = 0;
        if (columnGap(m_img, pair, xEnd))
            return;
        OCR_RES& g = m_g[i];
        g.right = saturateToInt16(xEnd);
        // The box must cover both parts before the row test, and the second record must be read
        // before it is removed. Otherwise a mark over the 'i' would fall outside the tested box.
        g.top = std::min(g.top, m_g[i + 1].top);
        if (!rowGap(m_img, g))
            m_f.set(i, 'd');
        else
            m_f.set(i, m_marks ? kSmallAAcute : 'a');
        m_f.remove(i + 1);
    }

    // Rows 4k to 4t, all with the marks bit. True when a row says stop.
    bool lateMarkRules(int i) {
        int ch = letter(i);
        OCR_RES& g = m_g[i];
        const int h = heightOf(g), w = widthOf(g);
        int yEnd = 0;
        if (ch == 'S') {
            bool hit;
            // For a first glyph before a capital, the height against that capital decides alone.
            // Elsewhere an empty row in the box is enough, or, in fields under 10 glyphs, a top
            // more than 4 rows above the average capital.
            if (i == 0 && isUpper(1))
                hit = g.top + 4 < m_g[1].top;
            else
                hit = rowGap(m_img, g) || (static_cast<float>(g.top + 4) < m_avgTop && m_n < 10);
            if (hit)
                m_f.set(i, kCapSCaron);
        }
        ch = letter(i);
        if (ch == 'R') {
            const bool up = static_cast<float>(g.top + 4) < m_avgTop;
            const bool gap = rowGap(m_img, g, yEnd);
            // An empty row counts if it lies in the upper half, where a caron would be cut off
            // from the letter. A glyph that stands above the average top passes wherever the gap
            // is.
            if ((gap || up) && (yEnd < (g.top + g.bottom) / 2 || up))
                m_f.set(i, kCapRCaron);
        }
        ch = letter(i);
        if (ch == 'A') {
            bool tall = true;
            // Standing above a neighbour is needed in any case. Between two capitals, a glyph that
            // is not short of the line must also rise over the average top.
            if (i >= 1 && i < m_n - 1 && isUpper(i - 1) && isUpper(i + 1) &&
                !bIsGlyphShortOfLine(m_g, i, m_n))
                tall = static_cast<float>(g.top + 4) < m_avgTop;
            const bool raised = (isUpper(i - 1) && g.top + 3 < m_g[i - 1].top) ||
                                (isUpper(i + 1) && g.top + 3 < m_g[i + 1].top);
            if (raised && tall)
                m_f.set(i, kCapAAcute);
        }
        ch = letter(i);
        if (ch == kCapAAcute) {
            // Placed directly after the 'A' row so that an 'Á' set there is checked as well. A
            // full column in the left quarter is the stem of an 'R', which an 'A' does not have.
            const ColumnPeak p(m_img, g, w);
            if (p.pos < 0.25f && p.fill > 0.7f) {
                m_f.set(i, kCapRCaron);
                return true;
            }
        }
        ch = letter(i);
        if (ch == 'i' || ch == 'l') {
            // The first two glyphs are not turned into 'I' here. Beyond them, a capital on either
            // side is enough, and otherwise an 'l' with an empty row is read as an 'i' with its
            // dot.
            if ((i > 1 && upperOrUpperNational(letter(i - 1))) ||
                (i > 1 && i < m_n - 1 && upperOrUpperNational(letter(i + 1))))
                m_f.set(i, 'I');
            else if (ch == 'l' && rowGap(m_img, g))
                m_f.set(i, 'i');
        }
        ch = letter(i);
        if (ch == 'C') {
            const OCR_RES raised = raisedBy(g, kMarkRise);
            const int nb = upperNeighbourPrevFirst(i);
            // The ink over the 'C' must end no lower than the neighbour's top, or it may be part
            // of the line itself. A row crossed twice in that ink shows the two arms of the caron.
            if (rowGap(m_img, raised, yEnd) && !(nb >= 0 && m_g[nb].top < yEnd) &&
                twoRunRow(raised, raised.top, yEnd, true)) {
                m_f.set(i, kCapCCaron);
                return true;
            }
            // Second way in, for a caron that is inside the glyph's box: the box must be clearly
            // taller than the neighbour and the average width, and the arms are sought in the rows
            // down to the neighbour's top.
            if (nb >= 0 && g.top + 4 < m_g[nb].top && static_cast<float>(h) > m_avgW + 4.0f &&
                twoRunRow(g, g.top, m_g[nb].top, true)) {
                m_f.set(i, kCapCCaron);
                return true;
            }
        }
        ch = letter(i);
        if ((ch == 'P' || ch == 'O' || ch == 'A' || ch == 'a' || ch == 'b') &&
            rowGap(m_img, raisedBy(g, kMarkRise))) {
            if (ch == 'P' || ch == 'b') {
                float pos = 0.0f, ratio = 1.0f;
                GlyphProfilePeak(m_img, g, nullptr, pos, ratio, true);
                // A true 'P' or 'b' has a strong stem at its left. A peak further right than 0.3,
                // or weaker than 0.7, rules that stem out and leaves an 'e' under its caron.
                if (pos > 0.3f || ratio < 0.7f)
                    m_f.set(i, kSmallECaron);
            } else if (ch == 'a') {
                m_f.set(i, kSmallAAcute);
            } else if (columnScan(m_img, g, centreColumn(g) - 2, centreColumn(g) + 2, false) > 2) {
                m_f.set(i, kSmallECaron);
            }
        }
        ch = letter(i);
        if (ch == 'E') {
            const int nb = upperNeighbourPrevFirst(i);
            if (nb >= 0 && g.top + 4 < m_g[nb].top && static_cast<float>(h) > m_avgW + 4.0f) {
                const OCR_RES box = withEdges(g, g.left, g.top, g.right, m_g[nb].top - 1);
                bool two = false;
                int longest = 0;
                DarkRunList runs;
                for (int y = box.top; y <= box.bottom; ++y) {
                    const int k = horizontalRuns(m_img, box, y, runs);
                    if (k == 2) {
                        two = true;
                        break;
                    }
                    if (k == 1)
                        longest = std::max(longest, runs[0].length);
                }
                if (two || static_cast<float>(longest) > 1.5f * static_cast<float>(g.right - g.left)) {
                    m_f.set(i, kCapECaron);
                    return true;
                }
            }
        }
        ch = letter(i);
        if (ch == 'B') {
            float pos = 0.0f, ratio = 1.0f;
            GlyphProfilePeak(m_img, g, nullptr, pos, ratio, true);
            const int q = ((g.top + g.bottom) / 2 + g.bottom) / 2;
            // Three signs are needed together: no strong left stem, two caron arms in one of the
            // top four rows, and a single stroke at three quarters of the height, where a 'B'
            // would show two.
            if ((pos > 0.3f || ratio < 0.7f) && twoRunRow(g, g.top, g.top + 3, false) &&
                horizontalRuns(m_img, g, q) == 1) {
                m_f.set(i, kSmallECaron);
                return true;
            }
        }
        return false;
    }

    // The caron of an 'e' above its bowl, without the marks bit as with it. True when it set 'ě'.
    bool eCaronAbove(int i) {
        const OCR_RES raised = raisedBy(m_g[i], kMarkRise);
        int yEnd = 0;
        // The order of the two tests counts, since yEnd bounds the second one and is meaningful
        // once a gap has been found.
        if (!rowGap(m_img, raised, yEnd) || !twoRunRow(raised, raised.top, yEnd, true))
            return false;
        m_f.set(i, kSmallECaron);
        return true;
    }

    // Some row y0..y1 of the box crossed by exactly 2 runs from its left edge.
    bool twoRunRow(const OCR_RES& box, int y0, int y1, bool counting) const {
        for (int y = y0; y <= y1; ++y)
            if ((counting ? horizontalRunsCounting(m_img, box, y) : horizontalRuns(m_img, box, y)) == 2)
                return true;
        return false;
    }

    CImage& m_img;
    const wchar_t* m_name;
    FieldEdit m_f;
    OCR_RES* m_g;
    // Refers to the caller's count, so the caller sees the new length when the pass ends.
    int& m_n;
    bool m_marks;
    float m_avgW = 0.0f, m_avgTop = 0.0f;
};

} // namespace

bool bIsGlyphShortOfLine(const OCR_RES* glyphs, int i, int n) {
    if (!glyphs || i < 0 || i >= n)
        return false;
    const float tallest = TallestCapitalHeight(glyphs, n);
    const float own = static_cast<float>(heightOf(glyphs[i]));
    // With a tallest capital of 40 rows, a glyph of 30 rows is short and one of 35 is not. Without
    // capitals the tallest is 0 and the answer is false.
    return tallest >= own + 0.2f * tallest;
}

void fnQuindle_FixCzech_Results1(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                 AOI_OperationMasks& mask, int& n) {
    (void)fldName;
    (void)mask;
    // The split looks at inner glyphs, so a line needs at least three. The upper limit keeps the
    // count within the capacity of the glyph array.
    if (!glyphs || n < 3 || n > kFieldGlyphCapacity)
        return;
    FieldEdit f(text, glyphs, n);
    for (int i = 1; i < n - 1; ++i)
        if (f.letter(i) == 'U')
            splitU(img, f, i);
}

void fnQuindle_FixCzech_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                AOI_OperationMasks& mask, int& n) {
    if (!glyphs || n < 1 || n > kFieldGlyphCapacity)
        return;
    if (sameName(fldName, L"InfoLine1") || sameName(fldName, L"InfoLine2") || sameName(fldName, L"InfoLine3"))
        return;
    CzechPass(img, fldName, text, glyphs, n, mask).run();
}
