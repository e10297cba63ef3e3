// Slovak field fixer: the letters with caron, acute and the L with an apostrophe-like caron (ľ, Ľ) that
// the engines return as plain letters, put back by glyph-shape tests on the field image after the Slovak
// mark-to-letter pass.
#include "QuindleCorrection.h"

#include "correction/CaronFieldTools.h"
#include "correction/NationalLetters.h"

#include "CImage.h"

#include <algorithm>

using namespace quindle::caron_fields;
using namespace quindle::national_letters;

namespace {

// Rows above a 't' or 'f' searched for the caron of a 'ť'.
constexpr int kCaronBand = 8;

// One left-to-right pass over a field's glyphs. Line averages are taken once, before the first
// edit, and serve as fixed references for the shape tests. Letters change through m_f, so the text
// and the glyph array stay in step.
class SlovakPass {
public:
    SlovakPass(CImage& img, const wchar_t* name, CString& text, OCR_RES* glyphs, int& n,
               AOI_OperationMasks mask)
        : m_img(img), m_name(name), m_f(text, glyphs, n), m_g(glyphs), m_n(n),
          m_marks((mask & kAoiOpMarksAbove) != 0),
          m_nameLike(sameName(name, L"LastName") || sameName(name, L"Authority")) {}

    // The loop bound is read again at each step, so a glyph inserted at i + 1 is visited next and
    // meets the rules for its own code.
    void run() {
        lineAverages();
        for (int i = 0; i < m_n; ++i)
            glyphRules(i);
    }

private:
    // Callers pass i - 1 and i + 1 even at the ends of the field, so the index can be -1 or m_n.
    // The lookup has to go through m_f.code, because m_g[-1] lies outside the array.
    bool codeLatin(int i) const { return bIsLatinLetter(m_f.code(i)); }

    void lineAverages() {
        long lowTop = 0, lowBottom = 0, upTop = 0;
        int lower = 0;
        for (int i = 0; i < m_n; ++i) {
            const int c = m_g[i].code;
            if (bIsLowerLatin(c)) {
                lowTop += m_g[i].top;
                lowBottom += m_g[i].bottom;
                ++lower;
            } else if (bIsUpperLatin(c) || bIsDigit(c)) {
                upTop += m_g[i].top;
                ++m_upper;
            }
        }
        // Without a lower-case glyph the averages stay 0, which also avoids a division by zero.
        // Tops of 10 and 12 give 11.0.
        if (lower) {
            m_avgTopLower = static_cast<float>(lowTop) / static_cast<float>(lower);
            m_avgBottomLower = static_cast<float>(lowBottom) / static_cast<float>(lower);
        }
        if (m_upper)
            m_avgTopUpper = static_cast<float>(upTop) / static_cast<float>(m_upper);
    }

    // The rows of the glyph's code; the first whose condition holds acts, and no other code's rows follow.
    void glyphRules(int i) {
        // code is a copy, so tests on it still see the letter as read after m_f.set has changed g.
        OCR_RES& g = m_g[i];
        const int code = g.code;
        const int c = centreColumn(g);
        int xEnd = 0;
        switch (code) {
        case 't':
        case 'f':
            if (m_marks)
                tOrF(i);
            break;
        case 'y':
            // A 'y' needs a descender. With an average bottom of 40, one ending at row 43 becomes
            // 'v' and one ending at 44 stays.
            if (static_cast<float>(g.bottom) < m_avgBottomLower + 4.0f)
                m_f.set(i, 'v');
            break;
        case 'l':
        case kSmallLCaron:
            if (!m_marks)
                break;
            if (sameName(m_name, L"LastName") && m_f.canInsert() && columnGap(m_img, g, xEnd)) {
                // The copy keeps the old right edge, top and bottom, so only the code and the left
                // edge need setting for the second letter.
                OCR_RES added = g;
                added.code = kSmallIAcute;
                added.left = saturateToInt16(xEnd);
                // The mark belongs to the í that is inserted next, so a ľ goes back to a plain l.
                if (code == kSmallLCaron)
                    m_f.set(i, 'l');
                m_f.insert(i + 1, added);
                // The new í is the next glyph visited, and its own rule could split it again into
                // č and i. The flag is not cleared, so that split stays off for the rest of the
                // field.
                m_inserted = true;
            } else {
                const ColumnPeak p(m_img, g, widthOf(g) - 1);
                if (heightOf(g) < 2 * widthOf(g) && p.fill < 0.8f && p.pos > 0.3f)
                    m_f.set(i, kSmallSCaron);
            }
            break;
        case kSmallIAcute:
            // The mirror case: one í covers a č and an i. The left part ends at xEnd and the new
            // glyph starts one column later, so the boxes do not overlap.
            if (m_marks && !m_inserted && m_f.canInsert() && columnGap(m_img, g, xEnd)) {
                OCR_RES added = g;
                added.code = 'i';
                added.left = saturateToInt16(xEnd + 1);
                m_f.set(i, kSmallCCaron);
                g.right = saturateToInt16(xEnd);
                m_f.insert(i + 1, added);
            }
            break;
        case 'E':
            // Only the upper half is searched, because the foot of an L runs under its caron and
            // would close the gap in the lower half.
            if (m_marks && !sameName(m_name, L"Name") &&
                columnGap(m_img, withEdges(g, g.left, g.top, g.right, (g.top + g.bottom) / 2), xEnd))
                m_f.set(i, kCapLCaron);
            break;
        case 'Y':
            if (m_marks && columnGap(m_img, g, xEnd))
                m_f.set(i, kSmallLCaron);
            break;
        case 'b':
            if (m_marks) {
                const ColumnPeak p(m_img, g, widthOf(g) - 1);
                if (p.fill < 0.8f && p.pos > 0.3f && verticalRuns(m_img, g, c, g.top) >= 3)
                    m_f.set(i, kSmallAAcute);
            }
            break;
        case 'S':
            if (!m_marks)
                break;
            // A later S is measured against a capital first glyph: with that top at 20, an S at 14
            // becomes Š and one at 15 does not. A first S is measured against the average, which
            // includes its own top, so at least four capitals or digits are required. Tops 12, 20,
            // 20, 20 average 18, and 13 < 18 gives Š.
            if (i > 0 && bIsUpperLatin(m_g[0].code) && g.top + 5 < m_g[0].top)
                m_f.set(i, kCapSCaron);
            else if (i == 0 && static_cast<float>(g.top + 1) < m_avgTopUpper && m_upper >= 4)
                m_f.set(i, kCapSCaron);
            break;
        case 'A':
            if (m_marks && m_nameLike && i > 0 && i < m_n - 1 && bIsLowerLatin(m_g[i + 1].code) &&
                codeLatin(i - 1))
                m_f.set(i, kSmallECaron);
            break;
        case 'c':
            // An á can be read as 'c' and 'i'. If no blank column divides the joint box, the two
            // become one glyph that takes over the right edge of the 'i'.
            if (i < m_n - 1 && m_g[i + 1].code == 'i' && m_f.canRemove()) {
                OCR_RES pair = g;
                pair.right = m_g[i + 1].right;
                if (!columnGap(m_img, pair, xEnd)) {
                    m_f.set(i, kSmallAAcute);
                    g.right = pair.right;
                    m_f.remove(i + 1);
                }
            }
            break;
        case 'i':
            if (m_marks)
                iAsS(i);
            break;
        default:
            break;
        }
    }

    void tOrF(int i) {
        OCR_RES& g = m_g[i];
        const ColumnPeak p(m_img, g, widthOf(g) - 1);
        // A well-filled peak column is a real stem, so the glyph is a č only in the narrow 0.7 to
        // 0.8 case, or a ť if ink stands above it. Below 0.7 there is no stem and the strokes are
        // counted instead.
        if (p.fill >= 0.7f) {
            if (p.fill < 0.8f && p.pos < 0.3f) {
                m_f.set(i, kSmallCCaron);
                return;
            }
            // The band may reach above the image: rows outside it read as empty.
            const OCR_RES band = withEdges(g, g.left, g.top - kCaronBand, g.right, g.top - 1);
            int from = 0, to = 0;
            const Histogram rows(m_img, band, false);
            rows.firstRun(from, to);
            // firstRun leaves from at a valid index even for an empty band, so the ink there is
            // tested too. Three rows are the least that count as a caron.
            if (rows.v[from] != 0 && to - from + 1 >= 3) {
                m_f.set(i, kSmallTCaron);
                if (i < m_n - 1 && m_f.letter(i + 1) == ',')
                    m_f.remove(i + 1);
            }
            return;
        }
        // The larger row number is the lower one on the image. Starting from the lowest of the
        // three tops keeps the mark out of the stroke count: 20, 22 and 18 give 22.
        float y0 = m_avgTopLower;
        if (codeLatin(i - 1))
            y0 = std::max(y0, static_cast<float>(m_g[i - 1].top));
        if (codeLatin(i + 1))
            y0 = std::max(y0, static_cast<float>(m_g[i + 1].top));
        const int runs = verticalRuns(m_img, g, centreColumn(g), static_cast<int>(y0));
        // A column through a c crosses two strokes, through an s three.
        if (runs == 2) {
            m_f.set(i, kSmallCCaron);
        } else if (runs >= 3 && i >= 1 && m_g[i - 1].code == 'l') {
            int from = 0, to = 0;
            const Histogram rows(m_img, withEdges(g, centreColumn(g), g.top, g.right, g.bottom), false);
            rows.firstRun(from, to);
            // If the right half starts more than 5 rows below the glyph's top, the mark stands at
            // the left and belongs to the 'l' before: the pair becomes ľ and s.
            if (rows.v[from] != 0 && from > 5) {
                m_f.set(i - 1, kSmallLCaron);
                m_f.set(i, 's');
            }
        } else if (runs >= 3) {
            m_f.set(i, kSmallSCaron);
        }
    }

    // An 'i' whose dot is the low, wide caron of an 'š'.
    void iAsS(int i) {
        const OCR_RES& g = m_g[i];
        float lim = m_avgTopLower;
        if (codeLatin(i - 1))
            lim = std::max(lim, static_cast<float>(m_g[i - 1].top));
        if (codeLatin(i + 1))
            lim = std::max(lim, static_cast<float>(m_g[i + 1].top));
        int yEnd = 0;
        // The body under the gap must be wide for its height. With edges 10 and 24 the limit is
        // 30, so a body of 26 rows passes; with edges 10 and 14 the limit is 10 and the 'i' stays.
        if (rowGap(m_img, g, yEnd) && g.bottom - yEnd + 1 < 2 * (g.right - g.left) + 2 &&
            static_cast<float>(yEnd) < lim)
            m_f.set(i, kSmallSCaron);
    }

    CImage& m_img;
    const wchar_t* m_name;
    // m_f, m_g and m_n refer to the same glyph array and count. Box edges may be written through
    // m_g, but a new letter must go through m_f to reach the text.
    FieldEdit m_f;
    OCR_RES* m_g;
    int& m_n;
    bool m_marks;
    bool m_nameLike;
    bool m_inserted = false;
    float m_avgTopLower = 0.0f, m_avgBottomLower = 0.0f, m_avgTopUpper = 0.0f;
    int m_upper = 0;
};

} // namespace

void fnQuindle_FixSlovakia_Results(CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs, int& n,
                                   AOI_OperationMasks& mask) {
    // The pass indexes the array without further checks on n, so an empty field or a count above
    // the capacity is turned away here.
    if (!glyphs || n < 1 || n > kFieldGlyphCapacity)
        return;
    if (sameName(fldName, L"InfoLine1") || sameName(fldName, L"InfoLine2") || sameName(fldName, L"InfoLine3"))
        return;
    SlovakPass(img, fldName, text, glyphs, n, mask).run();
}
