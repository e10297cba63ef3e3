// Slovenian field fixer: the letters with caron (Č, Š, Ž) that the engines drop, leaving a gap, or read
// as other letters, found again on the field image; pairs read as one glyph and the reverse; a misplaced
// left part cut off names and addresses; and the rules of the sex field, the first machine-readable line,
// the first address line and the birth date.
#include "QuindleCorrection.h"

#include "correction/CaronFieldTools.h"
#include "correction/MarkGlyphProbes.h"
#include "correction/NationalLetters.h"
#include "correction/SlovenianGlyphChecks.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <algorithm>

using namespace quindle::caron_fields;
using namespace quindle::national_letters;

namespace {

// A neighbour may already have been changed to č, š or ž by an earlier step, so tests for being
// inside a word accept national letters too.
bool latinOrNational(int c) {
    return bIsLatinLetter(c) || bIsNationalLetter(c);
}

// With glyphs present, a Z is replaced by Ž. With none, the letter is looked for in the image
// itself, and a blank row inside the ink, as between a caron and its letter, is the evidence for
// Ž.
void fixSex(CImage& img, FieldEdit& f, OCR_RES* g, int& n) {
    if (n > 0) {
        for (int i = 0; i < n; ++i)
            if (g[i].code == 'Z')
                f.set(i, kCapZCaron);
        return;
    }
    if (!GlyphPixels(img).usable() || f.text().GetLength() != 0)
        return;
    OCR_RES box{};
    // Box edges are inclusive, so the last column and row are the size minus one.
    box = withEdges(box, 0, 0, img.GetWidth() - 1, img.GetHeight() - 1);
    if (!bShrinkGlyphBoxToInk(img, box, nullptr) || !rowGap(img, box))
        return;
    box.code = kCapZCaron;
    // No engine returned a glyph to take a confidence from, so a fixed middle value is given.
    box.confidence = 0.5f;
    f.insert(0, box);
}

// Only replacements are made here, so the count passed by value stays right. After two '<', a D
// with no letter on either side becomes 0: in "<<9D4" it turns into "<<904". A 1 between a letter
// and '<' becomes I, and the scan ends there.
void fixMachineLine(FieldEdit& f, int n) {
    int arrows = 0;
    for (int i = 0; i < n; ++i) {
        const int ch = f.letter(i);
        if (ch == 'D' && i > 0 && arrows >= 2 && !bIsLatinLetter(f.letter(i - 1)) &&
            !bIsLatinLetter(f.letter(i + 1)))
            f.set(i, '0');
        if (ch == '1' && i >= 1 && bIsLatinLetter(f.letter(i - 1)) && f.letter(i + 1) == '<') {
            f.set(i, 'I');
            return;
        }
        // Added after the tests, so arrows holds the '<' signs before glyph i. The comparison adds
        // 1 or 0.
        arrows += ch == '<';
    }
}

// What a rule leaves to the glyph's later rules.
enum class Next { Go, End };

// Runs an ordered chain of rules on each glyph. A rule returns Go to pass the glyph on, or End to
// finish with it. Since one rule may change the letter the next one tests, the order of the calls
// is part of the result.
class SlovenianPass {
public:
    SlovenianPass(CImage& img, const wchar_t* name, CString& text, OCR_RES* glyphs, int& n,
                  AOI_OperationMasks mask)
        : m_img(img), m_name(name), m_f(text, glyphs, n), m_g(glyphs), m_n(n),
          m_marks((mask & kAoiOpMarksAbove) != 0) {
        m_address = sameName(name, L"City") || sameName(name, L"Address") || sameName(name, L"Address1");
        m_nameLike = sameName(name, L"LastName") || sameName(name, L"fName");
    }

    // glyphRules takes i by reference and may change m_n, so both are read afresh at each step.
    // Inserted glyphs are visited in turn unless m_skipNext is set.
    void run() {
        statistics();
        for (int i = 0; i < m_n; ++i)
            glyphRules(i);
    }

private:
    bool addrOrName() const { return m_address || m_nameLike; }
    int letter(int i) const { return m_f.letter(i); }

    // Measures the field as the engines read it; later edits do not update the figures. The
    // lower-case top and the letter bottom are whole rows with the fraction dropped, so tops 21,
    // 22, 22 give 21. A figure with no matching glyph stays 0.
    void statistics() {
        long lowTop = 0, bottoms = 0, upTop = 0;
        int lower = 0, latin = 0;
        for (int i = 0; i < m_n; ++i) {
            const OCR_RES& g = m_g[i];
            if (bIsLowerLatin(g.code)) {
                lowTop += g.top;
                // The largest top is that of the lower-case letter starting lowest on the image.
                // The first one sets the value and later ones can only raise it.
                m_maxTopLower = lower ? std::max(m_maxTopLower, static_cast<int>(g.top)) : g.top;
                ++lower;
            }
            if (bIsLatinLetter(g.code)) {
                bottoms += g.bottom;
                ++latin;
            }
            if (bIsUpperLatin(g.code) || bIsDigit(g.code)) {
                upTop += g.top;
                ++m_upper;
            }
            m_spaces += g.code == ' ';
        }
        m_avgTopLower = lower ? static_cast<int>(lowTop / lower) : 0;
        m_avgBottom = latin ? static_cast<int>(bottoms / latin) : 0;
        m_avgTopUpper = m_upper ? static_cast<float>(upTop) / static_cast<float>(m_upper) : 0.0f;
    }

    // The rules for glyph i; i moves back to 0 when the glyphs before it are dropped.
    void glyphRules(int& i) {
        // The second half of a pair made by nOrB has its letter settled already, so its turn is
        // used up here.
        if (m_skipNext) {
            m_skipNext = false;
            return;
        }
        // A glyph more than 100 columns to the right of its successor shows that the line starts
        // over, so the glyphs up to i are a misplaced part. With 8 glyphs and i = 2, three are
        // dropped, glyphs 3 to 7 move to 0 to 4, slots 5 to 7 are blanked and the count becomes 5.
        if (addrOrName() && i < m_n - 1 && m_g[i].left > m_g[i + 1].left + 100 && m_f.canRemove()) {
            const int drop = i + 1;
            // The target starts before the source, so a forward copy is correct although the
            // ranges overlap.
            std::copy(m_g + drop, m_g + m_n, m_g);
            for (int k = m_n - drop; k < m_n; ++k)
                m_g[k].code = ' ';
            m_f.text().Delete(0, drop);
            m_n -= drop;
            // The rules below go on with the new first glyph.
            i = 0;
            if (m_n < 1)
                return;
        }
        // A lost letter is looked for before the first glyph, or at the second space of a pair
        // that has a glyph after it. The last condition keeps m_g[i + 1] valid inside gapLetter.
        if (m_marks && (i == 0 || (letter(i) == ' ' && letter(i - 1) == ' ' && i < m_n - 1)) &&
            gapLetter(i) == Next::End)
            return;
        if (m_marks && letterGroup(i) == Next::End)
            return;
        if (m_marks && letter(i) == ' ' && i >= 1 && m_g[i - 1].code != ' ' && spaceLetter(i) == Next::End)
            return;
        int ch = letter(i);
        if (m_marks && (ch == 'k' || ch == 'h' || ch == 'M') && i >= 1 && splits(i) == Next::End)
            return;
        // The letter is read again before each rule, because the one before may have replaced it.
        ch = letter(i);
        if (m_marks && (ch == '2' || ch == 'Z') &&
            (i == 0 || (i < m_n - 1 && bIsLatinLetter(letter(i - 1)) && bIsLatinLetter(letter(i + 1)))))
            zCaron(i);
        ch = letter(i);
        OCR_RES& g = m_g[i];
        int yEnd = 0;
        if (ch == 'C' && m_n >= 3 && m_marks && (addrOrName() || sameName(m_name, L"IssuedBy"))) {
            // A C standing at least 4 rows above the average capital top is accepted by height
            // alone. With an average of 30, a top of 26 needs no blank row, while 27 does.
            const bool needsGap = static_cast<float>(g.top + 4) > m_avgTopUpper;
            // At exactly three capitals or digits, the field must also hold something other than
            // spaces. With more than three this does not matter.
            if ((!needsGap || rowGap(m_img, raisedBy(g, 10))) &&
                (m_upper > 3 || (m_upper == 3 && m_spaces != m_n - 3)))
                m_f.set(i, kCapCCaron);
        }
        ch = letter(i);
        // The box is raised by 10 rows because the caron may lie above the box the engine gave.
        // For a small s the gap must also end above the average lower-case top.
        if ((ch == 'S' || ch == 's') && m_marks && rowGap(m_img, raisedBy(g, 10), yEnd)) {
            if (ch == 'S')
                m_f.set(i, kCapSCaron);
            else if (yEnd < m_avgTopLower)
                m_f.set(i, kSmallSCaron);
        }
        ch = letter(i);
        if (ch == 'I' && i > 0 && letter(i - 1) != ' ' && addrOrName())
            m_f.set(i, rowGap(m_img, raisedBy(g, 10)) ? 'i' : 'l');
        ch = letter(i);
        if (ch == '0' || ch == 'o')
            zeroOrO(i);
        ch = letter(i);
        if ((ch == 'g' || ch == 'y') && gOrY(i) == Next::End)
            return;
        ch = letter(i);
        if ((ch == 'n' || ch == 'b') && nOrB(i) == Next::End)
            return;
        if (laterRules(i) == Next::End)
            return;
        if (sameName(m_name, L"Address1"))
            addressLine(i);
        // addressLine can empty the field, so i is checked against m_n before the letter is read.
        if (i < m_n && letter(i) == '8' && sameName(m_name, L"Birthdate"))
            eightAsSix(i);
    }

    // Rule 3: a Č, Š or Ž dropped before the first glyph or into a double space.
    Next gapLetter(int i) {
        // Builds a box over the empty place, measures the ink in it and decides between Č, Š, Ž
        // and nothing. The letter then takes the place of a space or is inserted as a new first
        // glyph.
        const bool leadingSpace = letter(0) == ' ' && m_n >= 2;
        // The box starts 40 rows above the average lower-case top to leave room for a mark, but
        // not above row 0: 55 gives 15 and 40 gives 0.
        const int top = m_avgTopLower - 40 < 1 ? 0 : m_avgTopLower - 40;
        OCR_RES box;
        if (i > 0) {
            box = withEdges(m_g[i], m_g[i - 1].left, top, m_g[i + 1].left, m_g[i + 1].bottom);
        } else {
            const OCR_RES& first = m_g[leadingSpace ? 1 : 0];
            // Up to 50 columns left of the first real glyph are searched. A first glyph at column
            // 62 gives a box from 12 to 61.
            const int left = first.left - 50 < 1 ? 0 : first.left - 50;
            box = withEdges(m_g[0], left, top, first.left - 1, m_g[0].bottom);
        }
        if (widthOf(box) < 2 || heightOf(box) < 2)
            return Next::End;
        const Histogram cols(m_img, box, true);
        int cf = 0, ct = 0;
        cols.firstRun(cf, ct);
        // A run of fewer than two columns is no letter, so nothing was dropped. The first glyph
        // then really starts the field, and in a name or address it becomes a capital. An 'l'
        // there is taken for I, not L.
        if (ct - cf < 1) {
            const int first = letter(0);
            if (i == 0 && addrOrName() && bIsLowerLatin(first))
                m_f.set(0, first == 'l' ? 'I' : ToUpperLatin(first));
            return Next::Go;
        }
        const int m = cols.peak(cols.last);
        int rf = 0, rt = 0;
        Histogram(m_img, box, false).firstRun(rf, rt);
        // Height from the first inked row down to the average letter bottom. It is a divisor
        // below, so zero has to leave first.
        const int hTotal = m_avgBottom - rf;
        if (hTotal == 0)
            return Next::Go;
        const float fill = static_cast<float>(cols.v[m]) / static_cast<float>(hTotal);
        // The height to compare with is that of a real letter: the next glyph when the slot is a
        // space, otherwise the first glyph.
        const int hr = (i > 0 || leadingSpace) && i + 1 < m_n ? heightOf(m_g[i + 1]) : heightOf(m_g[0]);
        // If a blank row parts the mark from the letter, counting starts under it, so that the
        // caron does not add a stroke.
        int y0 = box.top + rf, yEnd = 0;
        if (i < m_n - 1 && rowGap(m_img, box, yEnd) && yEnd < m_g[i + 1].top)
            y0 = yEnd + 1;
        const OCR_RES letterBox = withEdges(box, box.left + cf, box.top + rf, box.left + ct, box.bottom);
        const int runs = verticalRuns(m_img, letterBox, box.left + (cf + ct) / 2, y0);
        // An Š or Ž needs a real stroke, more height than its neighbour to hold a caron, and three
        // strokes down the middle. With hTotal 50 and hr 38 the height test passes.
        if (fill <= 0.2f || hTotal <= hr || runs < 3) {
            if (runs == 2)
                m_f.set(i, kCapCCaron);
            return Next::Go;
        }
        OCR_RES rec = letterBox;
        rec.code = static_cast<uint16_t>(bHasZDiagonal(m_img, letterBox) ? kCapZCaron : kCapSCaron);
        if (i > 0 || leadingSpace) {
            // The slot was a space, so the confidence comes from the letter after it. The whole
            // record is overwritten and the count stays the same.
            rec.confidence = i + 1 < m_n ? m_g[i + 1].confidence : m_g[i].confidence;
            m_g[i] = rec;
            m_f.set(i, rec.code);
        } else {
            // Inserted before the first glyph, which becomes glyph i + 1.
            rec.confidence = m_g[0].confidence;
            m_f.insert(0, rec);
        }
        return Next::Go;
    }

    // Rule 4: 't', 'd', 'i', 'f', 'l', 'a', '6', 'e', 'b', 'c', 'h'.
    Next letterGroup(int i) {
        // Stem letters are sorted here by the fill of their fullest column. A low fill means there
        // is no true stem, and markAnalysis looks for a caron letter. A high fill leads to the
        // tests for each letter below.
        const int ch = letter(i);
        if (!bIsCharInSet(L"tdifla6ebch", ch))
            return Next::Go;
        OCR_RES& g = m_g[i];
        int xEnd = 0;
        // A 'd' or 'a' with a blank column may be an r and the next letter. The left part passes
        // as r if its heaviest column is in its left half and its middle column crosses one
        // stroke.
        if ((ch == 'd' || ch == 'a') && m_f.canInsert() && columnGap(m_img, g, xEnd)) {
            const int runs = verticalRuns(m_img, g, (g.left + xEnd) / 2, g.top);
            const Histogram cols(m_img, g, true);
            const int peak = FindHistogramMaxIndex(cols.v, 0, xEnd - g.left);
            if (peak < (xEnd - g.left) / 2 && runs == 1) {
                OCR_RES r = g;
                r.code = 'r';
                r.right = saturateToInt16(xEnd);
                int from = 0, to = 0;
                Histogram(m_img, r, false).firstRun(from, to);
                r.top = saturateToInt16(g.top + from);
                r.bottom = saturateToInt16(g.top + to);
                // This must come before the insert. Afterwards slot i, which g refers to, holds
                // the new r, and the old glyph is at i + 1.
                g.left = saturateToInt16(xEnd + 1);
                m_f.insert(i, r);
                // Tells the next turn that this 'a' came from a split, which opens the ž test for
                // it.
                m_afterR = letter(i + 1) == 'a';
                return Next::End;
            }
        }
        OCR_RES box = g;
        // Part of a wide letter read as 'l' may lie in the space after it, so the box runs up to
        // the glyph behind that space. The bound on i keeps m_g[i + 2] valid.
        if (ch == 'l' && i < m_n - 2 && letter(i + 1) == ' ')
            box.right = saturateToInt16(m_g[i + 2].left - 1);
        const int wSpan = box.right - box.left;
        const int h = heightOf(g);
        const Histogram cols(m_img, box, true);
        const int m = cols.peak(wSpan);
        int cf = 0, ct = 0;
        cols.firstRun(cf, ct);
        // Ink within 3 columns of both sides counts as the full box width. With wSpan 20, a run
        // from 1 to 18 gives 21, and one from 5 to 15 gives 10.
        int inkW = (cf < 3 && wSpan - ct < 3) ? wSpan + 1 : ct - cf;
        float fill = h > 0 ? static_cast<float>(cols.v[m]) / static_cast<float>(h) : 0.0f;
        if (m > ct + 4) {
            // The peak stands in a further run of ink: the fill is full and the width is that run's.
            fill = 1.0f;
            int f2 = ct + 1, t2 = wSpan;
            FindFirstNonZeroRun(cols.v, wSpan, f2, t2);
            inkW = t2 - f2;
        }
        // True for an 'i' or 'l' that is too wide for a single stem. At height 30, a width of 16
        // is caught (30 < 32) and 15 is not.
        const bool slim = (ch == 'i' || ch == 'l') && h < 2 * inkW;
        if (fill < 0.71f || slim) {
            markAnalysis(i, cf, ct, inkW);
            return Next::Go;
        }
        // In names and addresses a ž can pass for 't', or for the 'a' left by a split. The
        // diagonal decides. A 't' without one but with a blank row, and more than twice as tall as
        // its first run is wide, is an 'i'.
        if ((ch == 't' || (ch == 'a' && m_afterR)) && addrOrName()) {
            if (bHasZDiagonal(m_img, g)) {
                if (ch == 'a')
                    m_afterR = false;
                if (fill < 0.94f)
                    m_f.set(i, kSmallZCaron);
            } else if (ch == 't' && rowGap(m_img, g)) {
                int f = 0, t = 0;
                Histogram(m_img, g, true).firstRun(f, t);
                if (g.bottom - g.top > 2 * (t - f))
                    m_f.set(i, 'i');
            }
            return Next::Go;
        }
        // Five rows of tolerance under the average letter bottom; ink beyond this counts as a
        // descender.
        const int low = m_avgBottom + 5;
        if (ch == 'd') {
            if (fill < 0.8f && bHasMergedTopMark(m_img, g.left, g.top, g.right, g.bottom))
                m_f.set(i, kSmallCCaron);
        } else if (ch == 'f') {
            // Without a descender, a heaviest column in the right half speaks against the stem of
            // an 'f' and gives š. With a descender the letter is a j.
            if (g.bottom <= low && inkW > 0 && static_cast<float>(m) / static_cast<float>(inkW) > 0.5f)
                m_f.set(i, kSmallSCaron);
            else if (g.bottom > low) {
                m_f.set(i, 'j');
                return Next::End;
            }
        } else if (ch == 'l' || ch == 'i') {
            const bool gap = rowGap(m_img, g);
            const bool step = bHasStemTopStep(m_img, g, m_avgTopLower);
            // An 'l' that starts lower than a small letter, or has a blank row under a dot, is an
            // 'i'. Any other 'l' without a descender leaves in the next test, as 't' when its ink
            // centre wanders.
            if ((g.top > m_avgTopLower + 1 || gap) && ch == 'l' && g.bottom <= low) {
                m_f.set(i, 'i');
                return Next::End;
            }
            if (ch == 'l' && g.bottom <= low) {
                if (bInkCentreWanders(m_img, g))
                    m_f.set(i, 't');
                return Next::End;
            }
            // A dot or a stepped stem top together with a descender makes a j, whichever of the
            // two letters was read.
            if ((gap || step) && g.bottom > low) {
                m_f.set(i, 'j');
                return Next::End;
            }
            // An 'i' starting more than 3 rows above the lowest small-letter top, with no step in
            // its stem, is as tall as an 'l'.
            if (ch == 'i' && g.top + 3 < m_maxTopLower && !step) {
                m_f.set(i, 'l');
                return Next::End;
            }
        }
        return Next::Go;
    }

    // The mark of a glyph whose ink is sparse or slim: č, ž or š from the strokes under the mark's row.
    void markAnalysis(int i, int cf, int ct, int inkW) {
        OCR_RES& g = m_g[i];
        int yEnd = 0;
        const bool gap = rowGap(m_img, g, yEnd);
        const bool fromGap = gap && yEnd <= m_avgTopLower + 4;
        // A blank row counts as the edge of the mark only near the top of the small letters.
        // Otherwise the reference row is worked out from the field's glyphs.
        const int markTop = fromGap ? yEnd + 2 : GetMarkReferenceTop(m_g, m_n, i, m_avgTopLower);
        DarkRunList runs;
        int r = verticalRuns(m_img, g, g.left + (cf + ct) / 2, markTop, runs);
        if (r == 3) {
            // Below a gap, a first run that is shorter than 3 pixels, or nearly touches the
            // second, is a remnant of the mark. It is erased so that a č is not counted as having
            // three strokes.
            const bool keep = (runs[1].start - runs[0].end >= 2 && runs[0].length >= 3) || !fromGap;
            if (!keep) {
                runs.erase(runs.begin());
                r = 2;
            }
        }
        DarkRunList row;
        // Halfway down the letter an s or z has one long stroke, while a c has only a short one at
        // its left side.
        const bool wide =
            CollectDarkRunsAlongLine(m_img, g, row, g.left - 3, (g.bottom + markTop) / 2, 1, 0) == 1 &&
            row[0].length > inkW / 2;
        const OCR_RES lower = withEdges(g, g.left, markTop, g.right, g.bottom);
        const Histogram cols(m_img, lower, true);
        int f3 = 0, t3 = 0;
        cols.firstRun(f3, t3);
        const int w3 = t3 - f3 + 1, m3 = cols.peak(cols.last);
        const Histogram rowsH(m_img, g, false);
        int rf = std::max(markTop - g.top, 0), rt = rowsH.last;
        FindFirstNonZeroRun(rowsH.v, rowsH.last, rf, rt);
        // firstRun-style results are valid indexes even without ink, so the height counts as 0
        // when the starting row is blank.
        const int rowsInk = rowsH.v[rf] ? rt - rf + 1 : 0;
        if (r == 2 && !wide) {
            // A c has its weight on the left, and something must stand above the reference row to
            // be its caron. After a digit the reading is left alone.
            if (m3 - f3 < w3 / 2 && i >= 1 && !bIsDigit(letter(i - 1)) && g.top < markTop)
                m_f.set(i, kSmallCCaron);
            return;
        }
        if (r < 2 && !wide)
            return;
        // A body more than twice as tall as it is wide is a narrow letter, not an s or z.
        if (rowsInk > 2 * inkW)
            return;
        if (r == 3) {
            const int y = (runs[1].start + runs[1].end) / 2;
            // Slanted lines run inward from both sides of the middle stroke. If both cross two or
            // more strokes and no blank row sets a mark apart, the glyph stays as it is.
            int xa = g.left - 2, ya = y, xb = g.right, yb = y;
            if (CountDarkRunsAlongLine(m_img, g, xa, ya, 1, 1, false) >= 2 &&
                CountDarkRunsAlongLine(m_img, g, xb, yb, -1, 1, false) >= 2 && !gap)
                return;
        } else if (!gap) {
            return;
        }
        // An 'e' has three strokes and a wide middle bar of its own, so these signs prove nothing
        // for it.
        if (letter(i) == 'e')
            return;
        if (bHasZDiagonal(m_img, lower)) {
            m_f.set(i, kSmallZCaron);
            return;
        }
        m_f.set(i, kSmallSCaron);
        // The letter's ink reaches into the next box, so both edges move to the end of the ink.
        // With left 40, t3 18 and the next glyph at 55, this box ends at 58 and the next starts at
        // 59.
        if (i < m_n - 1 && g.left + t3 > m_g[i + 1].left) {
            const int cut = g.left + t3;
            g.right = saturateToInt16(cut);
            m_g[i + 1].left = saturateToInt16(cut + 1);
        }
    }

    // Rule 5: an 'i', 'č', 'š' or 'ž' read as a space.
    Next spaceLetter(int i) {
        // The caller makes sure that i >= 1 and that the glyph before is no space, so prev is a
        // real letter to measure from.
        const OCR_RES& s = m_g[i];
        const OCR_RES& prev = m_g[i - 1];
        const int left = prev.right + 1;
        int right;
        // After the last glyph there is no right neighbour, so up to 20 columns are searched, kept
        // inside the image.
        if (i == m_n - 1)
            right = std::min(left + 20, m_img.GetWidth() - 1);
        else
            right = m_g[i + 1].code != ' ' ? m_g[i + 1].left - 1 : m_g[i + 1].right - 1;
        const OCR_RES box = withEdges(s, left, s.top, right, s.bottom);
        if (box.right < box.left || box.bottom < box.top)
            return Next::End;
        const Histogram cols(m_img, box, true);
        int f = 0, t = 0;
        cols.firstRun(f, t);
        // One inked column or none is treated as a true space.
        if (f >= t)
            return Next::Go;
        const int peak = cols.v[FindHistogramMaxIndex(cols.v, f, t)];
        const int x0 = box.left + f, x1 = box.left + t;
        // A run much taller than wide may be a stem: with t - f = 3 the peak must exceed 12. It
        // becomes 'i' only if the ink, searched 10 rows beyond the previous letter on both sides,
        // stays between the small letters' top and the average bottom.
        if (peak > 3 * (t - f) + 3) {
            const OCR_RES tall = withEdges(s, x0, std::max(prev.top - 10, 0), x1,
                                           std::min(prev.bottom + 10, m_img.GetHeight() - 1));
            int a = 0, b = 0;
            const Histogram rows(m_img, tall, false);
            rows.firstRun(a, b);
            if (rows.v[a] && tall.top + a >= m_avgTopLower && tall.top + b <= m_avgBottom) {
                m_f.set(i, 'i');
                return Next::Go;
            }
        }
        const OCR_RES around = withEdges(s, x0, prev.top - 15, x1, prev.bottom + 10);
        int r0 = 0, r1 = 0;
        const Histogram rows(m_img, around, false);
        rows.firstRun(r0, r1);
        const int top3 = around.top + r0;
        const float ratio = static_cast<float>(peak) / static_cast<float>(std::max(heightOf(s), 1));
        // A peak outside the 0.2 to 0.75 range needs other evidence: the ink must span over two
        // rows more than the peak, as it does when strokes lie at different heights.
        if (!(ratio > 0.2f && ratio < 0.75f) && r1 - r0 + 1 <= peak + 2)
            return Next::Go;
        const int ref = GetMarkReferenceTop(m_g, m_n, i, m_avgTopLower);
        const int runs = verticalRuns(m_img, box, box.left + (f + t) / 2, ref);
        if (runs == 2) {
            if (prev.code != ' ')
                m_f.set(i, kSmallCCaron);
        } else if (runs >= 3 && ref > top3) {
            bool two = false;
            // In the lower half, a row cutting two separate strokes points to an s. If no row
            // does, the letter is taken for a ž.
            for (int y = (s.top + s.bottom) / 2; y <= s.bottom && !two; ++y)
                two = horizontalRuns(m_img, box, y) == 2;
            m_f.set(i, two ? kSmallSCaron : kSmallZCaron);
        }
        return Next::Go;
    }

    // Rule 6: 'k', 'h' and 'M' read for a letter and a caron letter.
    Next splits(int i) {
        // The first run of ink columns is the first letter, and what is left to its right is the
        // second. The second gets a glyph of its own and is visited on the next turn.
        const int ch = letter(i);
        OCR_RES& g = m_g[i];
        int f = 0, t = 0;
        Histogram(m_img, g, true).firstRun(f, t);
        // A 'k' this tall for its first run is only a stem: with t - f = 4, a height of 21 or more
        // makes it an 'i'.
        if (ch == 'k' && heightOf(g) > 4 * (t - f) + 4) {
            m_f.set(i, 'i');
            return Next::End;
        }
        // With two columns or fewer behind the first run there is no second letter to split off.
        if (g.right - g.left - t <= 2 || !m_f.canInsert())
            return Next::Go;
        OCR_RES added = g;
        added.left = saturateToInt16(g.left + t + 1);
        if (ch == 'k' || ch == 'M') {
            added.code = static_cast<uint16_t>(ch == 'k' ? kSmallCCaron : kSmallSCaron);
            m_f.set(i, ch == 'k' ? kSmallSCaron : 'l');
            g.right = saturateToInt16(g.left + t);
            m_f.insert(i + 1, added);
            return Next::Go;
        }
        // The first part of an 'h' is taken for an 'i', so a blank row must part a dot from it, or
        // it must start below the small letters' average top.
        if (!rowGap(m_img, g) && g.top <= m_avgTopLower)
            return Next::Go;
        added.code = 'r';
        const int ref = GetMarkReferenceTop(m_g, m_n, i, m_avgTopLower);
        // An r is assumed until some column crosses two strokes, which makes the second part a č.
        for (int x = added.left; x <= added.right; ++x)
            if (verticalRuns(m_img, added, x, ref) == 2) {
                added.code = kSmallCCaron;
                break;
            }
        m_f.set(i, 'i');
        g.right = saturateToInt16(g.left + t);
        m_f.insert(i + 1, added);
        return Next::Go;
    }

    // Rule 7: a '2' or 'Z' whose caron widens the rows above its top bar.
    void zCaron(int i) {
        // A caron may touch the letter and leave no blank row, so the first test looks for the
        // sudden widening where the top bar begins. A blank row is only the second sign.
        const OCR_RES& g = m_g[i];
        const OCR_RES raised = raisedBy(g, 10);
        const Histogram rows(m_img, raised, false);
        int rf = 0, rt = 0;
        rows.firstRun(rf, rt);
        // The search skips the first rows of ink and stops short of the middle, where the bar can
        // no longer be. With rf 2 and rt 41 it covers rows 5 to 20, and after a row of 8 pixels
        // the next needs 13.
        for (int k = rf + 3; k <= (rf + rt) / 2 - 1 && k <= rows.last; ++k)
            if (static_cast<float>(rows.v[k]) > 1.5f * static_cast<float>(rows.v[k - 1])) {
                m_f.set(i, i == 0 ? kCapZCaron : kSmallZCaron);
                return;
            }
        if (rowGap(m_img, g))
            m_f.set(i, kSmallZCaron);
    }

    // Rule 11: '0' and 'o'.
    void zeroOrO(int i) {
        const int ch = letter(i);
        OCR_RES& g = m_g[i];
        // A zero is handled like an 'o' only in names and addresses, with a letter on at least one
        // side. Otherwise a final zero after a space can still become D when it is not round.
        const bool near = ch == '0' && i >= 1 && i < m_n - 1 && addrOrName() &&
                          (latinOrNational(letter(i - 1)) || latinOrNational(letter(i + 1)));
        if (ch != 'o' && !near) {
            if (ch == '0' && i == m_n - 1 && i >= 1 && letter(i - 1) == ' ' && !CheckForO(m_img, g, 1.0f))
                m_f.set(i, 'D');
            return;
        }
        if (heightOf(g) > 2 * widthOf(g)) {
            m_f.set(i, 'i');
            return;
        }
        const int mid = (g.top + g.bottom) / 2;
        DarkRunList runs;
        int lastSecond = -1;
        for (int y = mid - 2; y <= mid + 1; ++y) {
            const int k = CollectDarkRunsAlongLine(m_img, g, runs, g.left - 2, y, 1, 0);
            // A second stroke shrinking to under half its last length, say from 12 to 5, shows the
            // right side ending as in an 'e', although the row still cuts two strokes.
            const bool shrunk = k == 2 && lastSecond >= 0 && 2 * runs[1].length < lastSecond;
            if (k == 1 || shrunk) {
                const int span = g.right - g.left;
                const int m = Histogram(m_img, g, true).peak(span);
                // The bar alone is not enough: the heaviest column must also hold less than half
                // as much ink as the box is wide. Either way the glyph is done.
                if (span > 0 && static_cast<float>(m) / static_cast<float>(span) < 0.5f)
                    m_f.set(i, 'e');
                return;
            }
            if (k == 2)
                lastSecond = runs[1].length;
        }
        if (!near)
            return;
        // Letters on both sides make it an 'o'. At the start of a word a shape that is not round
        // is a D.
        if (bIsLatinLetter(letter(i - 1)) && bIsLatinLetter(letter(i + 1)))
            m_f.set(i, 'o');
        else if (!bIsLatinLetter(letter(i - 1)) && !CheckForO(m_img, g, 1.0f))
            m_f.set(i, 'D');
    }

    // Rule 12: 'g' and 'y'.
    Next gOrY(int i) {
        const int ch = letter(i);
        OCR_RES& g = m_g[i];
        int xEnd = 0, yEnd = 0;
        // Without a blank column it is a single letter: a 'y' with no descender is 'v', and a 'g'
        // whose blank row lies above the average bottom is 'd'.
        if (!columnGap(m_img, g, xEnd)) {
            if (ch == 'y' && i >= 1 && g.bottom < m_g[i - 1].bottom + 3)
                m_f.set(i, 'v');
            else if (ch == 'g' && i >= 1 && rowGap(m_img, g, yEnd) && yEnd <= m_avgBottom)
                m_f.set(i, 'd');
            return Next::Go;
        }
        if (heightOf(g) < 2)
            return Next::End;
        int r0 = 0, r1 = 0;
        Histogram(m_img, withEdges(g, g.left, g.top, xEnd, g.bottom), false).firstRun(r0, r1);
        // The left part must be narrow enough for a stem. With xEnd - g.left = 6 it needs at least
        // 15 rows of ink.
        if (r1 - r0 + 1 <= 2 * (xEnd - g.left) + 2)
            return Next::Go;
        // The box is copied before g is narrowed, because the second glyph and the new bottom edge
        // are both worked out from the old one.
        const OCR_RES old = g;
        // A 'y' is split into j and i, a 'g' into i and j. For the 'g', the box must reach more
        // than 3 rows below the ink of the left part, which leaves room for the tail of the j.
        if ((ch == 'y' || g.bottom > g.top + r1 + 3) && m_f.canInsert()) {
            OCR_RES added = old;
            added.code = ch == 'g' ? 'j' : 'i';
            m_f.set(i, ch == 'g' ? 'i' : 'j');
            g.right = saturateToInt16(xEnd);
            g.bottom = saturateToInt16(old.top + r1);
            m_f.insert(i + 1, added);
        } else if (ch == 'g') {
            g.right = saturateToInt16(xEnd);
            g.bottom = saturateToInt16(old.top + r1);
        }
        return Next::Go;
    }

    // Rule 13: 'n' and 'b' read for two letters; the second is not examined.
    Next nOrB(int i) {
        const int ch = letter(i);
        OCR_RES& g = m_g[i];
        int xEnd = 0;
        if (!columnGap(m_img, g, xEnd))
            return Next::Go;
        const int wL = xEnd - g.left + 1, h = heightOf(g);
        if (h < 2 || wL < 2)
            return Next::End;
        const OCR_RES leftPart = withEdges(g, g.left, g.top, xEnd, g.bottom);
        int r0 = 0, r1 = 0;
        Histogram(m_img, leftPart, false).firstRun(r0, r1);
        // The left part must be taller than wide and start within the first 3 rows, as a first
        // letter would, and there must be room for one more glyph.
        if (h <= wL || r0 >= 3 || !m_f.canInsert())
            return Next::Go;
        int first, second;
        if (ch == 'n' && rowGap(m_img, leftPart)) {
            first = 'i';
            second = (r1 + 5 < g.bottom && r0 + 3 < m_avgTopLower) ? 'l' : 'i';
        } else if (ch == 'n') {
            // With no dot and a height over four times its width, the left part is a bare stem, so
            // it is not taken for an r.
            if (h > 4 * wL)
                return Next::End;
            first = 'r', second = 'i';
        } else {
            first = 'l', second = 'i';
        }
        OCR_RES added = g;
        added.code = static_cast<uint16_t>(second);
        added.left = saturateToInt16(xEnd);
        m_f.set(i, first);
        g.right = saturateToInt16(xEnd);
        m_f.insert(i + 1, added);
        // Both letters are settled now: End stops the rules for the first, and the flag skips the
        // second.
        m_skipNext = true;
        return Next::End;
    }

    // Rules 14 to 21.
    Next laterRules(int i) {
        int ch = letter(i);
        OCR_RES& g = m_g[i];
        const int w = widthOf(g), h = heightOf(g), c = centreColumn(g);
        int xEnd = 0;
        if (ch == 's' && addrOrName()) {
            const ColumnPeak p(m_img, g, w - 1);
            // An 'a' has its stem in the right half and a closed bowl below, neither of which an
            // 's' has.
            if (p.m > w / 2 && p.fill > 0.85f && bHasClosedLowerBowl(m_img, g)) {
                m_f.set(i, 'a');
                return Next::End;
            }
        } else if (ch == 'A' && m_marks) {
            DarkRunList runs;
            int k = 0;
            // Three neighbouring columns are tried, so that a break in the strokes at one of them
            // does not hide the third stroke.
            for (int x = c - 1; x <= c + 1; ++x) {
                k = verticalRuns(m_img, g, x, g.top, runs);
                if (k == 3)
                    break;
            }
            if (k >= 3)
                m_f.set(i, kCapSCaron);
        }
        ch = letter(i);
        // An n can be read as 'r' and 'i', an m as 'r' and 'n'. They are joined only if no blank
        // column parts them. The second letter is read before it is removed.
        if (ch == 'r' && i < m_n - 1 && (letter(i + 1) == 'i' || letter(i + 1) == 'n') && m_f.canRemove()) {
            OCR_RES pair = g;
            pair.right = m_g[i + 1].right;
            if (!columnGap(m_img, pair, xEnd)) {
                m_f.set(i, letter(i + 1) == 'i' ? 'n' : 'm');
                g.right = saturateToInt16(xEnd);
                m_f.remove(i + 1);
            }
        }
        ch = letter(i);
        if (ch == 'T') {
            if (i > 0 && bIsLowerLatin(letter(i - 1)) && rowGap(m_img, g))
                m_f.set(i, 'i');
            else if (i == 0 && h > 3 * (g.right - g.left) + 3)
                m_f.set(i, 'I');
        }
        ch = letter(i);
        // The cases go from strict to loose: a narrow 1 between letters is 'l' if it stands high
        // without a dot, else 'i'. One after a space and before two letters is I. Failing both, a
        // blank row under a dot is enough for 'i'.
        if (ch == '1' && addrOrName()) {
            if (i >= 1 && i < m_n - 1 && latinOrNational(letter(i - 1)) && latinOrNational(letter(i + 1)) &&
                h > 3 * (g.right - g.left) + 3)
                m_f.set(i, g.top + 3 < m_avgTopLower && !rowGap(m_img, g) ? 'l' : 'i');
            else if (i < m_n - 2 && latinOrNational(letter(i + 1)) && latinOrNational(letter(i + 2)) &&
                     i >= 1 && letter(i - 1) == ' ')
                m_f.set(i, 'I');
            else if (rowGap(m_img, g))
                m_f.set(i, 'i');
        }
        ch = letter(i);
        if (ch == 'J' && rowGap(m_img, g)) {
            // Here the blank row parts the dot from the stem. For an 'H', the dot must be in the
            // part left of the blank column, and the glyph becomes i and l.
            m_f.set(i, 'j');
        } else if (ch == 'H' && m_f.canInsert() && columnGap(m_img, g, xEnd) &&
                   rowGap(m_img, withEdges(g, g.left, g.top, xEnd, g.bottom))) {
            OCR_RES added = g;
            added.code = 'l';
            added.left = saturateToInt16(xEnd + 8);
            m_f.set(i, 'i');
            g.right = saturateToInt16(xEnd);
            m_f.insert(i + 1, added);
        }
        ch = letter(i);
        if (ch == '5' && addrOrName() && i >= 1 && i < m_n - 1 && latinOrNational(letter(i - 1)) &&
            latinOrNational(letter(i + 1)))
            m_f.set(i, 's');
        ch = letter(i);
        // A capital inside a word is lowered only if a neighbour is lower-case, so words written
        // in capitals keep theirs.
        if (bIsUpperLatin(ch) && i > 0 && addrOrName() && latinOrNational(letter(i - 1)) &&
            (bIsLowerLatin(letter(i - 1)) || bIsLowerLatin(letter(i + 1))))
            m_f.set(i, ToLowerLatin(ch));
        ch = letter(i);
        if ((ch == 'O' || ch == '8') && addrOrName()) {
            // The upper half is tested by itself, because an '8' or an O can look round as a whole
            // while its top is open or flat.
            OCR_RES upper = g;
            upper.bottom = saturateToInt16((g.top + g.bottom) / 2);
            if (CheckForO(m_img, g, 3.5f) && CheckForO(m_img, upper, 2.0f))
                return Next::Go;
            if (ch == '8') {
                m_f.set(i, '6');
            } else {
                // Both letters cross two strokes down the middle. Across the middle a D is cut
                // twice, while a C is open at the right and is cut once.
                const int a = verticalRuns(m_img, g, c, g.top);
                const int b = horizontalRuns(m_img, g, (g.top + g.bottom) / 2);
                if (a == 2 && b == 2)
                    m_f.set(i, 'D');
                else if (a == 2 && b == 1)
                    m_f.set(i, kCapCCaron);
            }
        }
        return Next::Go;
    }

    // Rule 22: the first address line, counted glyph by glyph and settled at its last glyph.
    void addressLine(int i) {
        // The counters carry over from glyph to glyph, and the decisions wait for the last one.
        // m_addrLetterPos holds the last letter before it, and m_addrDigit tells whether a digit
        // has followed that letter.
        const int ch = letter(i);
        const bool last = i == m_n - 1;
        if (bIsLatinLetter(ch)) {
            ++m_addrLetters;
            if (!last) {
                m_addrLetterPos = i;
                m_addrDigit = false;
            }
        } else if (bIsDigit(ch) && !last) {
            m_addrDigit = true;
        }
        if (!last)
            return;
        // Fewer than three letters do not make an address. The text, the first glyph and the
        // caller's count are all cleared, which also ends the loop in run.
        if (m_addrLetters < 3) {
            m_g[0].code = ' ';
            m_f.text().Empty();
            m_n = 0;
            return;
        }
        // A final '8' after a house number is its suffix, so "Trg 12 8" becomes "Trg 12 B". A
        // final letter after a lone G shows that the number was misread: "Ulica G A" becomes
        // "Ulica 6 A".
        if (i >= 1 && letter(i - 1) == ' ') {
            if (ch == '8' && m_addrDigit)
                m_f.set(i, 'B');
            else if (bIsLatinLetter(ch) && m_addrLetterPos > 0 && letter(m_addrLetterPos) == 'G')
                m_f.set(m_addrLetterPos, '6');
        }
    }

    // Rule 23: an '8' of a birth date whose upper half is open on one side.
    void eightAsSix(int i) {
        // A row through the upper loop of an '8' cuts both its sides. One run shorter than half
        // the width means a side is open: at width 20, a run of 9 is enough. The first rows are
        // skipped because the top curve is a single stroke as well.
        const OCR_RES& g = m_g[i];
        DarkRunList runs;
        const int w = widthOf(g);
        for (int y = g.top + 2; y <= (g.top + g.bottom) / 2 - 1; ++y)
            if (CollectDarkRunsAlongLine(m_img, g, runs, g.left - 2, y, 1, 0) == 1 &&
                2 * runs[0].length < w) {
                m_f.set(i, '6');
                return;
            }
    }

    CImage& m_img;
    const wchar_t* m_name;
    FieldEdit m_f;
    OCR_RES* m_g;
    // A reference to the caller's count, so dropped, inserted and cleared glyphs show there at
    // once.
    int& m_n;
    bool m_marks;
    bool m_address = false, m_nameLike = false;
    int m_avgTopLower = 0, m_maxTopLower = 0, m_avgBottom = 0, m_upper = 0, m_spaces = 0;
    float m_avgTopUpper = 0.0f;
    bool m_skipNext = false, m_afterR = false;
    // A position of -1 means that no letter has been seen yet.
    int m_addrLetters = 0, m_addrLetterPos = -1;
    bool m_addrDigit = false;
};

} // namespace

void fnQuindle_FixSlovenia_Results(int country, CImage& img, wchar_t* fldName, CString& text, OCR_RES* glyphs,
                                   AOI_OperationMasks& mask, int& n) {
    (void)country;
    // Zero glyphs are let through here, unlike in the test further down, because the sex field can
    // be rebuilt from the image when nothing was read.
    if (!glyphs || n < 0 || n > kFieldGlyphCapacity)
        return;
    FieldEdit f(text, glyphs, n);
    if (sameName(fldName, L"Sex")) {
        fixSex(img, f, glyphs, n);
        return;
    }
    if (n < 1)
        return;
    // The machine-readable line gets only its own two replacements. The caron rules would put
    // letters into it that such a line cannot hold.
    if (sameName(fldName, L"InfoLine1")) {
        fixMachineLine(f, n);
        return;
    }
    SlovenianPass(img, fldName, text, glyphs, n, mask).run();
}
