// The Philippine field fixer: one pass over the glyphs with a letter stage (punctuation, letters by shape,
// splits of glyphs read for two letters), a digit stage, the digit shape rules and the digits read out of
// unread ink, then the removal of specks too small for a character.
#include "QuindleCorrection.h"

#include "correction/AsianGlyphProfileChecks.h"
#include "correction/AsianGlyphRunChecks.h"
#include "correction/DigitShapeRules.h"
#include "correction/FieldGlyphEdits.h"
#include "correction/NationalLetters.h"
#include "numeric/Saturate.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <algorithm>
#include <cwchar>

using namespace quindle::national_letters;

namespace {

// The mask bits pick the work: this one runs letterStage, the next one digitStage and shapeStage.
// With both set, each place goes through the letters first, so the digit rules see the code the
// letter rules left.
constexpr AOI_OperationMasks kLetterStage = 0x400;
constexpr AOI_OperationMasks kDigitStage = 0x800;
// Changes just the 'R' case of shapeStage: with this bit an 'R' is tested for a gap under its top,
// without it for the digits 4 and 9.
constexpr AOI_OperationMasks kMarksAbove = 0x2000;

using quindle::saturateToInt16;

// Box edges are inclusive, so left 10 and right 14 make a width of 5.
int widthOf(const OCR_RES& g) {
    return g.right - g.left + 1;
}
int heightOf(const OCR_RES& g) {
    return g.bottom - g.top + 1;
}

// What a stage leaves to the pass.
enum class Flow {
    Continue, // the next stage runs
    Next,     // the place is done; the previous right is not updated
    Digits,   // the rest of the letter stage is skipped, the digit stage runs
    Again,    // the glyph at this place was removed: look at the place again
    Stop      // the field ends here
};

// Corrects one field in place: the text, the glyph records and the count are the caller's own,
// held by reference or pointer. Decisions read the codes in the glyph records, and set() writes
// record and text together so that the two stay in step. An object serves one field and one run(),
// because the averages are taken once at construction and m_dateField can switch on during the
// pass.
class PhilippineFieldPass {
public:
    PhilippineFieldPass(CImage& image, const wchar_t* name, const wchar_t* charSet, CString& text,
                        OCR_RES* glyphs, int& count, AOI_OperationMasks mask)
        : m_image(image), m_charSet(charSet), m_text(text), m_g(glyphs), m_count(count), m_mask(mask) {
        m_dateField = name && std::wcscmp(name, L"Expires") == 0;
        m_birthField = name && std::wcscmp(name, L"Birthdate") == 0;
        // One digit anywhere in the character set makes this a field that may hold digits. A null
        // set leaves the flag false, which bars most of the letter-to-digit changes in
        // letterShapes.
        for (const wchar_t* c = charSet; c && *c; ++c)
            m_digitField = m_digitField || bIsDigit(*c);
        long digitH = 0, digitA = 0, capA = 0;
        int digits = 0, caps = 0;
        // The averages come from the reading as it arrived, before a stage changes codes or splits
        // boxes, so later edits do not shift the size limit used in cleanUp.
        for (int i = 0; i < m_count; ++i) {
            const long area = static_cast<long>(widthOf(m_g[i])) * heightOf(m_g[i]);
            if (bIsDigit(m_g[i].code)) {
                digitH += heightOf(m_g[i]);
                digitA += area;
                ++digits;
            } else if (bIsUpperLatin(m_g[i].code)) {
                capA += area;
                ++caps;
            }
        }
        // Zero stands for no digit in the field and also avoids a division by zero; the two area
        // averages follow the same rule.
        m_avgDigitHeight = digits ? static_cast<int>(digitH / digits) : 0;
        m_avgDigitArea = digits ? static_cast<int>(digitA / digits) : 0;
        m_avgCapitalArea = caps ? static_cast<int>(capA / caps) : 0;
    }

    void run() {
        DigitField field{m_image, m_charSet, m_text, m_g, m_count, kFieldGlyphCapacity, m_avgDigitHeight};
        int prevRight = 0;
        // There is no step in the loop header because a removal must look at the same index again.
        // The count is read anew on each turn, since stages insert and remove glyphs; a stem
        // inserted by split() is visited as the next place.
        for (int i = 0; i < m_count;) {
            Flow f = (m_mask & kLetterStage) ? letterStage(i, prevRight) : Flow::Continue;
            if (f == Flow::Stop)
                break;
            if (f == Flow::Again)
                continue;
            // Continue and Digits both lead here. They differ inside letterStage alone, where
            // Digits marks a case that must still be seen by the digit rules.
            if (f != Flow::Next && (m_mask & kDigitStage)) {
                f = digitStage(field, i);
                if (f == Flow::Continue)
                    f = shapeStage(field, i);
                // Reached when no digit or shape rule closed the place. A space is tried first,
                // even in last place, so the trailing rule sees the last glyph only when it is not
                // a space.
                if (f == Flow::Continue) {
                    if (m_g[i].code == ' ') {
                        ApplySpaceRule(field, i, kPhilippineDigitRules);
                        f = Flow::Next;
                    } else if (i == m_count - 1) {
                        ApplyTrailingInkRule(field, i, kPhilippineDigitRules);
                        // The pass ends after the trailing rule whatever its result was; cleanUp
                        // still runs.
                        break;
                    }
                }
            }
            // A place closed with Next leaves the older right edge standing, so the overlap test
            // of the next glyph is made against an earlier glyph.
            if (f != Flow::Next)
                prevRight = m_g[i].right;
            ++i;
        }
        cleanUp();
    }

private:
    // The range check gives false outside the field, so callers may ask for i - 1 at the first
    // place and i + 1 at the last.
    bool isCapital(int i) const { return i >= 0 && i < m_count && bIsUpperLatin(m_g[i].code); }
    bool isDigitAt(int i) const { return i >= 0 && i < m_count && bIsDigit(m_g[i].code); }
    void set(int i, int code) { SetGlyphCode(m_text, m_g, i, code); }

    // The glyph becomes first and an 'I' is inserted after it over its last fifth.
    void split(int i, int first) {
        OCR_RES& g = m_g[i];
        // Kept before the box is narrowed, because the stem has to end where the whole glyph
        // ended. For left 10 and right 60 the first letter gets 10 to 10 + 200 / 5 = 50 and the
        // 'I' gets 51 to 60.
        const int16_t oldRight = g.right;
        set(i, first);
        g.right = saturateToInt16(g.left + (4 * (g.right - g.left)) / 5);
        // Copied after the narrowing, so the stem inherits top, bottom and the other record values
        // of the glyph; code, left and right are then replaced.
        OCR_RES stem = g;
        stem.code = 'I';
        stem.left = saturateToInt16(g.right + 1);
        stem.right = oldRight;
        InsertGlyph(m_text, m_g, m_count, i + 1, stem);
    }

    Flow letterStage(int i, int prevRight) {
        OCR_RES& g = m_g[i];
        int w = widthOf(g);
        const int h = heightOf(g);
        // A glyph that starts more than its own width before the previous right edge has jumped
        // back, and the field is cut in front of it. With a previous right of 200 and a width of
        // 20, a left of 170 ends the field and a left of 185 does not.
        if (g.left < prevRight - w) {
            m_count = i;
            m_text = m_text.Left(i);
            return Flow::Stop;
        }
        if (g.code == '-') {
            // Of two hyphens in a row the second takes over the left edge of the first. Width 1
            // then makes the narrow test below succeed and the date flag turns its result into a
            // removal, so the first one goes and the joined one is examined next. The flag stays
            // on for the rest of the field. Three hyphens shrink to one box in the same way.
            if (i + 1 < m_count && m_g[i + 1].code == '-') {
                m_g[i + 1].left = g.left;
                w = 1;
                m_dateField = true;
            }
            // A real dash must be at least one and a half times as wide as it is tall: 10 by 8
            // gives 20 < 24 and fails, 12 by 8 gives 24 and stays. A mark that fails is dropped in
            // date fields and becomes a full stop elsewhere.
            if (2 * w < 3 * h) {
                if (m_dateField || m_birthField) {
                    RemoveGlyph(m_text, m_g, m_count, i);
                    return Flow::Again;
                }
                set(i, '.');
            }
        }
        if (g.code == 'G' && ClassifyGorQ(m_image, g) == 'Q')
            set(i, 'Q');
        if (g.code == 'O' && bIsQShape(m_image, g)) {
            set(i, 'Q');
            return Flow::Next;
        }
        // Both neighbours must be capitals, and Next keeps the new 'I' away from the digit stage.
        if (g.code == '1' && i > 0 && i < m_count - 1 && isCapital(i - 1) && isCapital(i + 1)) {
            set(i, 'I');
            return Flow::Next;
        }
        // No return here: the new 'D' goes on to letterShapes, where it may still turn out to be a
        // 'B'.
        if ((g.code == '0' || g.code == 'O') && bHasStraightLeftStem(m_image, g))
            set(i, 'D');
        // A digit on the left outweighs a capital on the right: in "A0" the zero becomes 'O', in
        // "10B" it stays.
        if (g.code == '0' && (isCapital(i - 1) || isCapital(i + 1)) && !isDigitAt(i - 1))
            set(i, 'O');
        // Applies from the twelfth place on; an earlier '2' beside a capital is left alone.
        if (g.code == '2' && i >= 11 && (isCapital(i - 1) || isCapital(i + 1))) {
            set(i, 'Z');
            return Flow::Next;
        }
        return letterShapes(i);
    }

    Flow letterShapes(int i) {
        OCR_RES& g = m_g[i];
        const int h = heightOf(g);
        // The switch sees the code as changed by the rules above. Next closes the place, Digits
        // sends it straight to the digit stage, and a break leaves it undecided, which also
        // continues there.
        switch (g.code) {
        case 'D':
            if (ClassifyDorB(m_image, g) == 'B') {
                set(i, 'B');
                return Flow::Next;
            }
            break;
        case 'F':
            if (ClassifyEorF(m_image, g) == 'E') {
                set(i, 'E');
                return Flow::Next;
            }
            break;
        case 'H':
            if (m_digitField && ClassifyHor4(m_image, g) == '4') {
                set(i, '4');
                return Flow::Next;
            }
            break;
        case 'R': {
            // Tested before the digit shapes, because a split changes the box that those tests
            // would measure.
            if (ClassifyFPlusStem(m_image, g) == 'F') {
                split(i, 'F');
                return Flow::Digits;
            }
            // Zero means undecided and lets the 9 test run; any other answer than '4' keeps the
            // 'R'. In a field without digits the 4 test is skipped and v is 0, so the 9 test still
            // runs.
            const int v = m_digitField ? ClassifyRor4(m_image, g) : 0;
            if (v == '4') {
                set(i, '4');
            } else if (v == 0 && ClassifyRor9(m_image, g) == '9') {
                set(i, '9');
            }
            return Flow::Digits;
        }
        case 'W':
        case 'M': {
            const int v = ClassifyMorW(m_image, g);
            if (v) {
                set(i, v);
                return Flow::Next;
            }
            if (g.code == 'M') {
                // With no verdict between M and W, the left half is checked for the stem an M must
                // have. If its densest column holds less than 75 % of the height, below 30 dark
                // pixels for a box 40 high, the glyph becomes '4'. The copy keeps the glyph's own
                // box whole.
                OCR_RES half = g;
                half.right = saturateToInt16((g.left + g.right) / 2);
                int hist[kHistogramEntries] = {};
                GlyphColumnDarkHistogram(m_image, hist, half);
                const int p = FindHistogramMaxIndex(hist, 0, half.right - half.left);
                if (hist[p] < 0.75 * h) {
                    set(i, '4');
                    return Flow::Next;
                }
            }
            break;
        }
        case 'A':
            if (ClassifyFPlusStemLoose(m_image, g) == 'F') {
                split(i, 'F');
            } else if (bHasLeftStemAndFullTopStroke(m_image, g)) {
                set(i, 'R');
            }
            // An 'A' that has just become 'R' meets the 'R' rules of shapeStage in the same visit.
            return Flow::Digits;
        case 'B':
            if (m_digitField && ClassifyBor2(m_image, g) == '2') {
                set(i, '2');
                return Flow::Next;
            }
            break;
        case 'C':
            if (ClassifyCorL(m_image, g) == 'L') {
                set(i, 'L');
                return Flow::Next;
            }
            break;
        case 'U':
            if (ClassifyUorL(m_image, g) == 'L') {
                split(i, 'L');
            }
            return Flow::Digits;
        case 'S':
        case '5': {
            const bool digitNext = isDigitAt(i - 1) || isDigitAt(i + 1);
            const bool capitalNext = isCapital(i - 1) || isCapital(i + 1);
            // In a field with digits, the first ten places count as digit places even without a
            // digit beside them; later places need a digit neighbour.
            const bool digitPlace = m_digitField && (digitNext || i < 10);
            if (digitPlace && Classify5or9(m_image, g) == '9') {
                set(i, '9');
                return Flow::Next;
            }
            // The row test counts only when the surroundings agree: '5' needs a digit place, 'S' a
            // capital neighbour. Otherwise the glyph goes on to the crossbar test.
            const int v = ClassifyS5ByRows(m_image, g);
            if (v == '5' && digitPlace) {
                set(i, '5');
                return Flow::Next;
            }
            if (v == 'S' && capitalNext) {
                set(i, 'S');
                return Flow::Next;
            }
            if (m_digitField && digitNext && bHasFourCrossbar(m_image, g)) {
                set(i, '4');
                return Flow::Next;
            }
            break;
        }
        default:
            break;
        }
        return Flow::Continue;
    }

    Flow digitStage(DigitField& field, int i) {
        OCR_RES& g = m_g[i];
        switch (g.code) {
        case '1':
            // The leading rule is tried at the first place alone, and when it acts the '1' is not
            // tested further.
            if (i == 0 && ApplyLeadingInkRule(field, i) != DigitRuleResult::None)
                return Flow::Next;
            if (bIsNineNotOne(m_image, g)) {
                set(i, '9');
                return Flow::Next;
            }
            if (bHasFourCrossbar(m_image, g)) {
                set(i, '4');
                return Flow::Next;
            }
            break;
        case '3':
            if (bIsEightNotThree(m_image, g)) {
                set(i, '8');
                return Flow::Next;
            }
            break;
        case '4':
            if (Classify1or4(m_image, g) == '1') {
                set(i, '1');
                return Flow::Next;
            }
            break;
        case '5':
        case 'S':
            // Needs no digit place, unlike the same test in letterShapes. A new '9' leaves with
            // Continue and so reaches the nine rule of shapeStage.
            if (Classify5or9(m_image, g) == '9')
                set(i, '9');
            break;
        case '8': {
            if (Classify8or9ByLowerRows(m_image, g) == '9') {
                set(i, '9');
                break;
            }
            int hist[kHistogramEntries] = {};
            OCR_RES box = g;
            GlyphColumnDarkHistogram(m_image, hist, box);
            const int w = widthOf(g);
            // The search covers the left half of the box, capped so that the index stays below
            // kMaxGlyphRows.
            const int p = FindHistogramMaxIndex(hist, 0, std::min(w / 2, kMaxGlyphRows - 1));
            // A column above 70 % of the height, more than 21 pixels for a box 30 high, is a
            // straight left side that an 8 lacks. The upper rows then choose: '8' becomes 'B' if
            // the character set has that letter, '6' becomes '6', and anything else leaves the 8.
            // The place is closed in each case.
            if (w >= 2 && hist[p] > 0.7 * heightOf(g)) {
                const int v = Classify8or6ByUpperRows(m_image, g);
                if (v == '8' && bIsCharInSet(m_charSet, 'B'))
                    set(i, 'B');
                else if (v == '6')
                    set(i, '6');
                return Flow::Next;
            }
            break;
        }
        default:
            break;
        }
        return Flow::Continue;
    }

    // Works on the code digitStage left, so a '5' or '8' turned into '9' there is checked here as
    // a nine. Next also keeps the place from the space and trailing rules in run().
    Flow shapeStage(DigitField& field, int i) {
        OCR_RES& g = m_g[i];
        switch (g.code) {
        case '9':
            return ApplyNineRule(field, i) != DigitRuleResult::None ? Flow::Next : Flow::Continue;
        case '6':
            if (Classify8or6ByUpperRows(m_image, g) == '8') {
                set(i, '8');
                return Flow::Next;
            }
            break;
        case 'R':
            if (!(m_mask & kMarksAbove)) {
                const int v = ClassifyRor4(m_image, g);
                if (v == '4')
                    set(i, '4');
                else if (v == 0 && ClassifyRor9(m_image, g) == '9')
                    set(i, '9');
            } else {
                int yEnd = 0;
                OCR_RES box = g;
                if (bGlyphHasRowGap(m_image, box, nullptr, yEnd, 3)) {
                    // An 'R' with a gap under its top is the N with a tilde.
                    set(i, kCapNTilde);
                    return Flow::Next;
                }
            }
            break;
        case '0':
            return ApplyZeroRule(field, i, kPhilippineDigitRules) != DigitRuleResult::None ? Flow::Next
                                                                                           : Flow::Continue;
        default:
            break;
        }
        return Flow::Continue;
    }

    void cleanUp() {
        if (!(m_mask & (kLetterStage | kDigitStage)))
            return;
        // The larger average sets the scale: with 800 for capitals and 600 for digits the limit is
        // 100, so a box of 9 by 11 goes and one of 10 by 10 stays. If the field had neither, the
        // limit is 0 and no box with a positive area is removed.
        const double limit = std::max(m_avgCapitalArea, m_avgDigitArea) / 8.0;
        for (int i = 0; i < m_count; ++i) {
            const OCR_RES& g = m_g[i];
            // Points, hyphens and spaces are small by nature and are exempt from the size limit.
            if (!bIsDigit(g.code) && !bIsUpperLatin(g.code))
                continue;
            if (static_cast<double>(widthOf(g)) * heightOf(g) < limit) {
                RemoveGlyph(m_text, m_g, m_count, i);
                // The glyph that moved into this place is not examined.
            }
        }
    }

    CImage& m_image;
    const wchar_t* m_charSet;
    CString& m_text;
    OCR_RES* m_g;
    int& m_count;
    AOI_OperationMasks m_mask;
    bool m_dateField = false, m_birthField = false, m_digitField = false;
    int m_avgDigitHeight = 0, m_avgDigitArea = 0, m_avgCapitalArea = 0;
};

} // namespace

void fnQuindle_FixPhilippines_Results(CImage& fieldImage, wchar_t* fieldName, const wchar_t* enChars,
                                      CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks mask) {
    if (!glyphs || !(mask & (kLetterStage | kDigitStage)) || fieldImage.GetBitCount() != 8)
        return;
    // Clamped in the caller's variable before the pass is built, because the constructor and the
    // loop index the records up to this count. The glyph array needs room for kFieldGlyphCapacity
    // records, as splits insert into it.
    count = std::clamp(count, 0, kFieldGlyphCapacity);
    PhilippineFieldPass(fieldImage, fieldName, enChars, text, glyphs, count, mask).run();
}
