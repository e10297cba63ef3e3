// Digit shape rules shared by the Philippine, Indonesian and Mexican fixers: digits re-decided from where
// a glyph's densest column lies and how it stands against the other half, from a few walks through the
// glyph, and digits read out of ink the engine left without a glyph (left of a leading '1', inside a
// space, right of the last glyph). Each rule is written once; a DigitRuleTable holds what differs per
// fixer (rule order, the rows of the ink boxes, the gates, what follows the trailing rule).
#pragma once

#include "QuindleOcr.h"

#include "CString.h"

class CImage;

// The rules by number: 1 zero, 2 nine, 3 eight, 4 five, 5 one, 6 leading ink, 7 trailing ink, 8 space.
enum class DigitRule { Zero = 1, Nine, Eight, Five, One, LeadingInk, TrailingInk, Space };

struct DigitRuleTable {
    // The rules a fixer runs on one place, in order (0 ends the list). The leading-ink rule stands for
    // "6, or 5 when it found no ink" for a '1', and the space rule for "8 for a space or 7 for the last
    // glyph"; the Philippine fixer calls its rules from its own stages and leaves this empty.
    DigitRule order[8];
    int orderCount;
    // The zero rule ends undecided glyphs in 'O' when their top and bottom are narrow and the character
    // set holds 'O'.
    bool zeroToLetterO;
    // The ink boxes of the trailing and space rules take the rows of the nearest digit at or before the
    // place (place 0 when none) instead of the glyph's own (trailing) and the neighbour's (space).
    bool rowsOfNearestDigit;
    // The trailing and space rules need 2 x count(densest) >= the average digit height, and the space rule
    // a first inked row run no taller than 1.5 average digit heights.
    bool digitHeightGates;
    // The space rule widens to left + 50 only when the space is not the last glyph.
    bool wideSpaceOnlyInside;
    // A space rule that fires writes rows 0 .. min(height - 1, 500) into the record.
    bool spaceBoxFullHeight;
    // The pass ends after the trailing rule (else the appended glyph is visited like any other).
    bool endAfterTrailing;
};

extern const DigitRuleTable kPhilippineDigitRules;
extern const DigitRuleTable kIndonesianLicenceDigitRules;
extern const DigitRuleTable kMexicanDigitRules;

// What a rule did at its place.
enum class DigitRuleResult {
    None,     // nothing; later rules may run
    Changed,  // the character changed (or a glyph was inserted or appended): the place is done
    PlaceDone // nothing changed but the place is done (densest column right of the middle, ink found)
};

// The field a rule works on: text and records in step, count records of capacity.
struct DigitField {
    CImage& image;
    const wchar_t* charSet;
    CString& text;
    OCR_RES* glyphs;
    int& count;
    int capacity;
    int averageDigitHeight; // for the gates
};

DigitRuleResult ApplyZeroRule(DigitField& f, int i, const DigitRuleTable& table);
DigitRuleResult ApplyNineRule(DigitField& f, int i);
DigitRuleResult ApplyEightRule(DigitField& f, int i);
DigitRuleResult ApplyFiveRule(DigitField& f, int i);
DigitRuleResult ApplyOneRule(DigitField& f, int i);
// For a '1' at place 0: ink left of it gives the run verdict's digit inserted at place 0 (with the '1''s
// record values, its confidence included); PlaceDone when ink was found without a verdict.
DigitRuleResult ApplyLeadingInkRule(DigitField& f, int i);
// For the last glyph (not a space): a digit read from the ink right of it is appended; the appended
// record takes the confidence of the glyph before it.
DigitRuleResult ApplyTrailingInkRule(DigitField& f, int i, const DigitRuleTable& table);
// For a space: the ink up to the next glyph gives the space its digit, and the space's record the box of
// that ink.
DigitRuleResult ApplySpaceRule(DigitField& f, int i, const DigitRuleTable& table);

// Runs the table's rules on place i in order, each on the character now there, until one ends the place.
DigitRuleResult ApplyDigitRules(DigitField& f, int i, const DigitRuleTable& table);
