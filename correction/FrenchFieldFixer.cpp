// The French field fixer on the field image: after the French mark-to-letter pass, one walk over the
// glyphs that puts back accented capitals read as spaces or plain letters (É, é, Ç, ç), mends letter and
// digit confusions in the place fields (the department number in brackets after a place name) and a few
// joined or split letter pairs.
#include "QuindleCorrection.h"

#include "correction/FieldGlyphEdits.h"
#include "correction/NationalLetters.h"
#include "numeric/Saturate.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"

#include "CImage.h"

#include <algorithm>
#include <cwchar>

using namespace quindle::national_letters;

namespace {

using quindle::saturateToInt16;

// Both ends are inclusive and count from the box's first column or row, not from the image edge,
// so a caller adds the box's left or top to get a pixel position. A run from 3 to 9 has length 7;
// without ink the length is 0.
struct InkRun {
    int from = 0, to = 0;
    bool found = false;
    int length() const { return found ? to - from + 1 : 0; }
};

// One object serves one field and edits the caller's text, records and count in place. The
// histogram and the run list are scratch members shared by all the tests, so a result must be
// taken out of them before the next test overwrites them.
class FrenchFieldPass {
public:
    // The name is compared exactly, case included. A name that matches none of the four leaves all
    // flags false, and run() then applies only letterRules and the joining of 'L' and 'J'.
    FrenchFieldPass(CImage& img, const wchar_t* name, CString& text, OCR_RES* glyphs, int& n)
        : m_img(img), m_px(img), m_text(text), m_g(glyphs), m_n(n) {
        const wchar_t* fn = name ? name : L"";
        m_placeOfBirth = std::wcscmp(fn, L"PlaceOfBirth") == 0;
        m_address1 = std::wcscmp(fn, L"Address1") == 0;
        m_address2 = std::wcscmp(fn, L"Address2") == 0;
        m_issuedPlace = std::wcscmp(fn, L"IssuedPlace") == 0;
    }

    void run() {
        // m_n is read again on each turn because merge() lowers it. letterRules goes first, so the
        // field rules see its result: a '0' between two capitals is already 'O' when placeOfBirth
        // weighs 'O' against 'D'.
        for (int i = 0; i < m_n; ++i) {
            letterRules(i);
            if (m_placeOfBirth)
                placeOfBirth(i);
            else if (m_address1)
                address1(i);
            else if (m_address2)
                address2(i);
            else if (m_issuedPlace)
                issuedPlace(i);
            // A 'U' split in two reads as 'L' and 'J'. The pair is joined only if the ink run of
            // the 'L' box differs from the box width by at most 2: ink over 11 of 12 columns
            // joins, ink over 9 does not.
            if (i < m_n - 1 && ch(i) == L'L' && ch(i + 1) == L'J') {
                InkRun cr;
                colHist(m_g[i], cr);
                if (cr.found && std::abs(cr.length() - width(i)) < 3)
                    merge(i, 'U');
            }
        }
    }

private:
    // An index outside the field gives 0, which equals none of the characters the rules compare
    // with, so they may ask for i - 1 or i + 2 at the ends. code(), width() and the other record
    // readers have no such check and need a valid index.
    wchar_t ch(int i) const { return i >= 0 && i < m_n ? m_text[i] : 0; }
    int code(int i) const { return m_g[i].code; }
    int width(int i) const { return m_g[i].right - m_g[i].left + 1; }
    int height(int i) const { return m_g[i].bottom - m_g[i].top + 1; }
    int centre(int i) const { return (m_g[i].left + m_g[i].right) / 2; }
    void set(int i, int c) { SetGlyphCode(m_text, m_g, i, c); }
    bool latin(int i) const { return bIsLatinLetter(ch(i)); }
    bool digit(int i) const { return bIsDigit(ch(i)); }
    // The platform run-time's upper-case test on the text character: A to Z.
    bool upperRt(int i) const { return bIsUpperLatin(ch(i)); }

    int colHist(const OCR_RES& box, InkRun& run) { return hist(box, run, true); }
    int rowHist(const OCR_RES& box, InkRun& run) { return hist(box, run, false); }
    // Each call overwrites m_hist, with entry 0 standing for the box's first column or row. The
    // count is held to kMaxGlyphRows, and a box with its edges crossed gives count 0 and no run.
    int hist(const OCR_RES& box, InkRun& run, bool columns) {
        OCR_RES b = box;
        const int count = std::clamp(columns ? b.right - b.left + 1 : b.bottom - b.top + 1, 0, kMaxGlyphRows);
        std::fill(m_hist, m_hist + count + 1, 0);
        if (columns)
            GlyphColumnDarkHistogram(m_img, m_hist, b);
        else
            GlyphRowDarkHistogram(m_img, m_hist, b);
        run = InkRun{};
        if (count > 0) {
            run.to = count - 1;
            FindFirstNonZeroRun(m_hist, count, run.from, run.to);
            // The search leaves only two indexes behind, so the entry at the run's start decides
            // whether there was any ink at all.
            run.found = m_hist[run.from] != 0;
        }
        return count;
    }
    // Returns the densest column counted from the box's left edge, and its dark pixels through
    // peak. Both are 0 for a box without width.
    int peakOverWidth(int i, int& peak) {
        InkRun cr;
        const int w = colHist(m_g[i], cr);
        const int p = w > 0 ? FindHistogramMaxIndex(m_hist, 0, w - 1) : 0;
        peak = w > 0 ? m_hist[p] : 0;
        return p;
    }
    int walkDown(const OCR_RES& box, int x, int y) {
        return CountDarkRunsAlongLine(m_img, box, x, y, 0, 1, false);
    }

    // Glyphs i and i + 1 become one glyph with the letter, spanning both.
    void merge(int i, int letter) {
        // The right edge is saved before the removal, since afterwards index i + 1 no longer means
        // the second half. Left, top and bottom stay those of glyph i. The caller must make sure
        // that glyph i + 1 exists.
        const int16_t right = m_g[i + 1].right;
        RemoveGlyph(m_text, m_g, m_n, i + 1);
        set(i, letter);
        m_g[i].right = right;
    }

    // The two-row test: runs crossed from column left - 4 along the rows a quarter and three quarters
    // down, and the densest column's place and fill.
    void twoRows(int i, int& c1, int& c2, float& pos, float& ratio) {
        const OCR_RES& g = m_g[i];
        // With top 10 and bottom 50 the middle is 30, and the rows crossed are 20 and 40. A '6'
        // has its stem on the left and two strokes in the lower row; a '9' is the reverse.
        const int m = (g.top + g.bottom) / 2;
        int x = g.left - 4, y = (g.top + m) / 2;
        c1 = CountDarkRunsAlongLine(m_img, g, x, y, 1, 0, false);
        x = g.left - 4;
        y = (m + g.bottom) / 2;
        c2 = CountDarkRunsAlongLine(m_img, g, x, y, 1, 0, false);
        int peak = 0;
        const int p = peakOverWidth(i, peak);
        pos = static_cast<float>(p) / width(i);
        ratio = static_cast<float>(peak) / height(i);
    }

    void letterRules(int i) {
        const wchar_t c = ch(i);
        const OCR_RES& g = m_g[i];
        if (c == L'Q' || c == L'g') {
            int open = 0;
            // Counts the rows whose right half holds no dark pixel. A closed 'Q' or 'g' has almost
            // none, while two or more show the open side of a C. The top two and bottom six rows
            // are left out, so a glyph under ten rows high cannot change.
            for (int y = g.top + 2; y <= g.bottom - 6; ++y) {
                bool dark = false;
                for (int x = centre(i); x <= g.right && !dark; ++x)
                    dark = m_px.at(x, y) < kDarkGrey;
                open += !dark;
            }
            if (open >= 2) {
                // The text takes the plain letter, the record the cedilla letter.
                const bool capital = c == L'Q';
                m_text.SetAt(i, capital ? L'C' : L'c');
                m_g[i].code = static_cast<uint16_t>(capital ? kCapCCedilla : kSmallCCedilla);
            }
        } else if (c == L'E' || c == L'e') {
            // The box is raised by up to 12 rows to take in an accent lying above it. With the
            // glyph's top at 30 the search starts at row 18; ink in rows 20 to 26 followed by a
            // blank row ends above 30, and the letter becomes the accented one.
            OCR_RES raised = g;
            raised.top = saturateToInt16(std::max(g.top - 12, 0));
            InkRun rr;
            rowHist(raised, rr);
            if (!rr.found)
                return;
            const int inkEnd = raised.top + rr.to;
            // A first run that ends inside the box can still be an accent the box took in. It
            // counts as one only if it stops at least 4 rows above the bottom and above the
            // previous glyph's top; the first glyph has no neighbour to compare with and stays
            // plain.
            if (inkEnd >= g.top && (g.bottom - inkEnd < 4 || i == 0 || m_g[i - 1].top <= inkEnd)) {
                if (rr.length() > 4 * width(i))
                    set(i, 'I');
            } else {
                set(i, c == L'E' ? kCapEAcute : kSmallEAcute);
            }
        } else if (c == static_cast<wchar_t>(kCapEDiaeresis) || c == static_cast<wchar_t>(kSmallEDiaeresis)) {
            // Nothing to mend in the letter; the field rules follow.
        } else if (c == L'0' || c == L'1') {
            // A '0' or '1' between two capitals is a letter. In the issuing place a last '0' or
            // '1' close behind a digit is the closing bracket instead, so "(751" becomes "(75)".
            if (i > 0 && i < m_n - 1 && upperRt(i - 1) && upperRt(i + 1))
                set(i, c == L'0' ? 'O' : 'I');
            else if (m_issuedPlace && i == m_n - 1 && m_n > 2 && (digit(i - 1) || digit(i - 2)))
                set(i, ')');
        } else if (c == L' ') {
            spaceAsEAcute(i);
        }
    }

    void spaceAsEAcute(int i) {
        // The neighbours are tested by their record codes and must both be plain capitals, so a
        // space at either end of the field, or beside an accented capital, stays a space.
        if (i <= 0 || i >= m_n - 1 || !bIsUpperLatin(code(i - 1)) || !bIsUpperLatin(code(i + 1)))
            return;
        const int x0 = m_g[i - 1].right + 1, x1 = m_g[i + 1].left - 1;
        const int y0 = m_g[i - 1].top, y1 = m_g[i - 1].bottom;
        if (x1 < x0 || y1 < y0)
            return;
        // The box covers the gap between the two neighbours at the height of the left one: with
        // edges at 40 and 62 it spans columns 41 to 61. A true space shows no ink there and is
        // left alone.
        const OCR_RES box{
            ' ', 0.0f, saturateToInt16(x0), saturateToInt16(y0), saturateToInt16(x1), saturateToInt16(y1)};
        InkRun cr, rr;
        colHist(box, cr);
        if (!cr.found)
            return;
        const int p = FindHistogramMaxIndex(m_hist, cr.from, cr.to);
        // Taken now, because the row histogram below reuses the same array.
        const int peak = m_hist[p];
        rowHist(box, rr);
        if (!rr.found)
            return;
        const float fill = static_cast<float>(peak) / rr.length();
        // The ink needs the stem of an E: a column in its left third, filled over 80 percent. Ink
        // from column 2 to 16 with the peak at 4 gives 2/15 = 0.13, and 27 dark pixels over 30
        // rows give 0.9, so it passes. A fill above 1 means dark pixels outside the measured row
        // run.
        if (static_cast<float>(p - cr.from) / cr.length() >= 0.33f || fill <= 0.8f || fill > 1.0f)
            return;
        const int x = x0 + (cr.from + cr.to) / 2;
        int last = 0;
        // Three neighbouring columns at the middle of the ink must each cross at least three
        // strokes, the bars of an E, and the last of them exactly three. One column alone could be
        // misled by a speck.
        for (int cx = x - 1; cx <= x + 1; ++cx) {
            last = walkDown(box, cx, y0 + rr.from - 1);
            if (last < 3)
                return;
        }
        if (last == 3)
            set(i, kCapEAcute);
    }

    void placeOfBirth(int i) {
        const wchar_t c = ch(i);
        // The last four glyphs are left out because a bracketed department number may stand there:
        // in "PARIS (75)" only the first six are open to these repairs, so the digits survive.
        if (m_n >= 5 && i < m_n - 4) {
            if ((c == L'8' || c == L'0' || c == L'5') && (latin(i + 1) || latin(i + 2))) {
                set(i, c == L'8' ? 'B' : c == L'0' ? 'O' : 'S');
                return;
            }
            if (c == L'I' && ch(i + 1) == L'1') {
                const OCR_RES& a = m_g[i];
                const OCR_RES& b = m_g[i + 1];
                const OCR_RES box{'M',
                                  0.0f,
                                  a.left,
                                  std::min(a.top, b.top),
                                  saturateToInt16(b.right + 1),
                                  std::max(a.bottom, b.bottom)};
                for (int x = a.left; x <= b.right + 1; ++x)
                    if (walkDown(box, x, a.top - 1) == 0) {
                        merge(i, 'M');
                        return;
                    }
            }
        }
        if (c == L'D' || c == L'O') {
            int peak = 0;
            const int p = peakOverWidth(i, peak);
            const float fill = static_cast<float>(peak) / height(i);
            const int span = m_g[i].right - m_g[i].left;
            // A straight stem fills its column, a curve does not. 28 dark pixels in a height of 30
            // give 0.93, and with the peak at column 3 of a span of 20 (0.15) the letter is 'D'. A
            // full column farther right leaves the letter as it was.
            if (fill < 0.9f)
                set(i, 'O');
            else if (fill > 0.9f && span > 0 && static_cast<float>(p) / span < 0.33f)
                set(i, 'D');
        }
    }

    void address1(int i) {
        const wchar_t c = ch(i);
        const OCR_RES& g = m_g[i];
        if (i >= 1 && latin(i - 1)) {
            if (c == L'0' || c == L'5' || c == L'7') {
                set(i, c == L'0' ? 'O' : c == L'5' ? 'S' : 'T');
            } else if (c == L'T' || c == L'I') {
                int peak = 0;
                const int p = peakOverWidth(i, peak);
                int crossed = 0;
                // An 'E' read as 'T' or 'I' still crosses three strokes in columns right of its
                // stem. Two such columns are needed, and the width must be more than half the
                // height, so a narrow 'I' is kept.
                for (int x = g.left + p; x <= g.right; ++x)
                    crossed += walkDown(g, x, g.top - 2) >= 3;
                if (crossed >= 2 && height(i) < 2 * width(i))
                    set(i, 'E');
            } else if (c == L'C') {
                int peak = 0;
                const int p = peakOverWidth(i, peak);
                for (int x = g.left + p; x <= g.right; ++x) {
                    const int k = CollectDarkRunsAlongLine(m_img, g, m_runs, x, g.top, 0, 1);
                    if (k <= 2)
                        continue;
                    // The first column with more than two runs decides alone. It must hold exactly
                    // three, none a single pixel thick, beside a stem filled over 90 percent;
                    // otherwise the 'C' stays.
                    const bool thin = std::any_of(m_runs.begin(), m_runs.end(),
                                                  [](const DarkRun& r) { return r.length == 1; });
                    if (k == 3 && !thin && static_cast<float>(peak) / height(i) > 0.9f)
                        set(i, 'E');
                    break;
                }
            }
        }
        // Read again because the block above may have changed the glyph. This step also covers the
        // start of a word, where no letter precedes: "RUE 8OIS" becomes "RUE BOIS".
        const wchar_t now = ch(i);
        if (i >= 1 && i < m_n - 2 && (now == L'0' || now == L'8') && (latin(i + 1) || latin(i + 2)) &&
            (latin(i - 1) || ch(i - 1) == L' '))
            set(i, now == L'0' ? 'O' : 'B');
    }

    // An 'I' before the department number is its opening bracket, unless the bracket is already there:
    // then it is the number's first digit.
    void bracketOrOne(int i) { set(i, ch(i - 1) == L'(' ? '1' : '('); }

    void address2(int i) {
        const wchar_t c = ch(i);
        const wchar_t before = ch(i - 1);
        // Only the last six places can hold the department number, so a 'B' or 'S' elsewhere stays
        // a letter. The row test then tells '6' from '9', and an undecided glyph is left alone.
        if ((c == L'B' || c == L'S') && i >= m_n - 6 && i >= 1 &&
            (before == L' ' || before == L'(' || bIsDigit(before))) {
            int c1 = 0, c2 = 0;
            float pos = 0.0f, ratio = 0.0f;
            twoRows(i, c1, c2, pos, ratio);
            if (ratio > 0.5f) {
                if (c1 >= 1 && c2 == 2 && pos < 0.5f)
                    set(i, '6');
                else if (c1 == 2 && c2 >= 1 && pos > 0.5f)
                    set(i, '9');
            }
        } else if (i == m_n - 1 && m_n >= 3 && latin(i) && (digit(i - 1) || digit(i - 2))) {
            set(i, ')');
        } else if (c == L'I' && i >= 1 && i < m_n - 2 && (digit(i + 1) || digit(i + 2)) && !latin(i - 1)) {
            bracketOrOne(i);
        }
        if (i < 1 || i >= m_n - 2)
            return;
        // Works on the characters as the rules above left them. "R(IE" and "R15E" both become
        // "RUE"; the letter required after the pair keeps a real bracket or number from being
        // joined.
        const wchar_t a = ch(i), b = ch(i + 1);
        if (((a == L'(' && b == L'I') || (a == L'1' && b == L'5')) && latin(i + 2)) {
            merge(i, 'U');
        } else if ((a == L'I' && ch(i - 1) == L' ' && ch(i + 2) != L' ') || (a == L')' && b == L'E')) {
            set(i, '1');
        }
    }

    void issuedPlace(int i) {
        const wchar_t c = ch(i);
        // Only the second or third place after the opening bracket is tested. '9' comes first and
        // needs just the two row counts, so a glyph with two strokes in both rows becomes '9',
        // whereas address2 also looks at the stem's side.
        if ((c == L'S' || c == L'3') && i >= 3 && (ch(i - 2) == L'(' || ch(i - 3) == L'(')) {
            int c1 = 0, c2 = 0;
            float pos = 0.0f, ratio = 0.0f;
            twoRows(i, c1, c2, pos, ratio);
            if (c1 == 2 && c2 >= 1)
                set(i, '9');
            else if (c1 == 1 && c2 == 2 && pos < 0.5f && ratio > 0.5f)
                set(i, '6');
        } else if (i == m_n - 1 && m_n >= 2 && latin(i) && (digit(i - 1) || digit(i - 2))) {
            set(i, ')');
        } else if (c == L'I' && i >= 1 && i < m_n - 2 && (digit(i + 1) || digit(i + 2)) && !latin(i - 1)) {
            bracketOrOne(i);
        } else if ((i == 0 || (i < m_n - 1 && latin(i + 1))) && (c == L'0' || c == L'5')) {
            set(i, c == L'0' ? 'O' : 'S');
        }
    }

    CImage& m_img;
    GlyphPixels m_px;
    CString& m_text;
    OCR_RES* m_g;
    int& m_n;
    bool m_placeOfBirth = false, m_address1 = false, m_address2 = false, m_issuedPlace = false;
    int m_hist[kHistogramEntries] = {};
    DarkRunList m_runs;
};

} // namespace

// n may come back smaller, since joined pairs lose a record. When the check below refuses the
// field, text, records and count stay untouched.
void fnQuindle_FixFrance_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs, int& n,
                                 float /*unused*/) {
    // Text and records run in step; a text shorter than the count is not a field this pass can edit.
    if (!glyphs || n <= 0 || n > kFieldGlyphCapacity || text.GetLength() < n)
        return;
    FrenchFieldPass(img, fldName, text, glyphs, n).run();
}
