// The frame shared by the mark-to-letter passes: the field under a pass, the walk over its glyphs, the
// search box of a glyph among the tags, the mark questions on that box, the writing of a national letter
// into the glyph record and the text, and the capital-height tests of the umlaut passes.
#pragma once

#include "CString.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "WinTypes.h"

#include <cstdint>

// The mask condition a pass needs before it looks at any glyph.
enum class MarkGate {
    Above,  // bit 0x2000
    Either, // bit 0x2000 or 0x4000
    None,   // no condition (the pass tests its bits rule by rule)
};

// Which neighbours the tall-capital test compares a capital with.
enum class TallCapitalForm {
    Pair,    // i - 1 and i + 1, or i + 2 and i - 2 at the ends
    Swedish, // the nearest capital on the left within two places; i + 1 on the right
    Turkish, // i - 1 and i + 1 only
};

// One field under a pass: its glyphs and text, and what the mark questions need of its area.
class MarkPassField {
public:
    MarkPassField(int fld, const RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                  AOI_OperationMasks mask, float scale);

    bool passesGate(MarkGate gate) const;
    bool above() const { return (m_mask & kAoiOpMarksAbove) != 0; }
    bool below() const { return (m_mask & kAoiOpMarksBelow) != 0; }
    // Glyphs walked: 0 for a null array or a negative count.
    int count() const { return m_n; }
    // The area's reference size for the acute and below questions that ask for it; -1 (no size limit)
    // for an area index outside the table.
    float referenceSize() const { return m_refSize; }

    // The text character of glyph i (0 past the end of the text).
    wchar_t letter(int i) const { return m_text.GetAt(i); }
    // As letter(i), but 0 for an index outside the field's glyphs as well.
    wchar_t letterInField(int i) const { return i >= 0 && i < m_n ? letter(i) : 0; }
    uint16_t code(int i) const { return m_glyphs[i].code; }
    const OCR_RES& glyph(int i) const { return m_glyphs[i]; }
    void writeGlyph(int i, wchar_t c) { m_glyphs[i].code = static_cast<uint16_t>(c); }
    // Writes the text character only (ignored past the end of the text).
    void writeText(int i, wchar_t c) { m_text.SetAt(i, c); }
    void writeBoth(int i, wchar_t c) {
        writeGlyph(i, c);
        writeText(i, c);
    }

    // The glyph's box moved into the document coordinates of the tags.
    RECT searchBox(int i) const;
    // Runs rule(g) for each glyph from left to right, each starting from a fresh search box.
    template <class Rule> void forEachGlyph(Rule&& rule);

    // The shared prologues: capitals that are too short for capitals made small letters (by the allowed
    // characters), over the whole field or within words only.
    void lowerShortCapitals(const wchar_t* allowed);
    void lowerShortCapitalsInWords(const wchar_t* allowed);

    // Decides from glyph heights alone whether the capital at i is taller than its capital neighbours
    // by a diaeresis; false for a glyph whose code is a small letter.
    bool isTallCapital(int i, TallCapitalForm form) const;
    // The umlaut passes' case: small when the letter is small, and for a capital O at 2 .. n - 2 between
    // small letters or a small letter and a space.
    bool umlautIsSmall(int i) const;

    CString& text() { return m_text; }
    OCR_RES* glyphs() { return m_glyphs; }

private:
    bool partnerIsShorterCapital(int i, int j) const;

    CString& m_text;
    OCR_RES* m_glyphs;
    int m_n;
    AOI_OperationMasks m_mask;
    float m_scale;
    LONG m_originX, m_originY;
    float m_refSize;
};

// One glyph during a pass: its index, letter and code, the search box the rules may widen or shift, and
// the mark questions asked on that box.
class MarkGlyph {
public:
    MarkGlyph(MarkPassField& field, int i) : m_f(field), m_i(i), m_box(field.searchBox(i)) {}

    int index() const { return m_i; }
    // The text character, read afresh: a rule that rewrote it changes what later rules see.
    wchar_t letter() const { return m_f.letter(m_i); }
    uint16_t code() const { return m_f.code(m_i); }
    const OCR_RES& glyph() const { return m_f.glyph(m_i); }
    bool is(wchar_t c) const { return letter() == c; }
    // The letter of the glyph d places away (0 outside the field's glyphs).
    wchar_t neighbour(int d) const { return m_f.letterInField(m_i + d); }
    // The Latin capital `upper` or its small letter.
    bool isEither(wchar_t upper) const {
        const wchar_t c = letter();
        return c == upper || c == upper + 32;
    }
    bool isSmall() const { return isLowerCode(letter()); }
    // The letter at the same place of `to` as the glyph's letter holds in `from`; 0 when the letter is
    // not in `from` (or is 0).
    wchar_t pick(const wchar_t* from, const wchar_t* to) const;

    void writeBoth(wchar_t c) { m_f.writeBoth(m_i, c); }
    void writeGlyph(wchar_t c) { m_f.writeGlyph(m_i, c); }
    void writeText(wchar_t c) { m_f.writeText(m_i, c); }

    // Box changes for the later questions about this glyph.
    void widen(int px) { widen(px, px); }
    void widen(int leftPx, int rightPx) {
        m_box.left -= leftPx;
        m_box.right += rightPx;
    }
    // Widens and keeps both edges at 0 or more.
    void widenClamped(int px);
    void shift(int dx) {
        m_box.left += dx;
        m_box.right += dx;
    }
    const RECT& box() const { return m_box; }
    // The glyph's search box as the walk gave it, before any rule changed it.
    RECT freshBox() const { return m_f.searchBox(m_i); }

    // The mark questions (the tag store's queries on the current box).
    bool hat3() const;
    bool hat9() const;
    bool grave(wchar_t l) const;
    bool graveOfLetter() const { return grave(letter()); }
    bool graveOfCode() const { return grave(static_cast<wchar_t>(code())); }
    bool acuteStrict(float size = -1.0f) const;
    bool acuteLoose(float size = -1.0f) const;
    bool topMark() const;         // a single dot does not count
    bool topMarkWithDots() const; // a single dot counts
    bool spanningMark() const;
    bool markBelow(float size = -1.0f) const;
    bool markBelowStrict(float size = -1.0f) const;
    bool anyMark() const;
    bool anyMarkOn(const RECT& box) const;
    bool twoDots() const;
    bool touchingTwoDots() const;
    bool dotOrRing() const;
    bool ring() const;

    bool isTallCapital(TallCapitalForm form) const { return m_f.isTallCapital(m_i, form); }
    // A/ä, O/ö, U/ü (and E/ë) under the umlaut passes' case rule.
    wchar_t umlautWithCase(wchar_t upperResult) const {
        return m_f.umlautIsSmall(m_i) ? static_cast<wchar_t>(smallOf(upperResult)) : upperResult;
    }

    MarkPassField& field() { return m_f; }
    float referenceSize() const { return m_f.referenceSize(); }

    static bool isUpperCode(int c) { return c >= 'A' && c <= 'Z'; }
    static bool isLowerCode(int c) { return c >= 'a' && c <= 'z'; }
    // The small letter of a capital of Latin-1 (+32) or of Latin Extended-A (+1).
    static int smallOf(int c) { return c < 0x100 ? c + 32 : c + 1; }

private:
    MarkPassField& m_f;
    int m_i;
    RECT m_box;
};

template <class Rule> void MarkPassField::forEachGlyph(Rule&& rule) {
    for (int i = 0; i < m_n; ++i) {
        MarkGlyph g(*this, i);
        rule(g);
    }
}
