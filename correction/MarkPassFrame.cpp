// The frame of the mark-to-letter passes: field and glyph state, the mark questions on a glyph's search
// box and the tall-capital and case rules of the umlaut passes.
#include "correction/MarkPassFrame.h"

#include "OCR_CdetectTags.h"
#include "correction/MarkSearchGeometry.h"
#include "identify/AoiTable.h"

#include <algorithm>
#include <cstdlib>

// Text and glyphs are held by reference and pointer, not copied, so both must outlive this object
// and every write lands in the caller's data. The index is tested before g_aoiTable is read. With
// m_n at 0 a walk makes no step and both lowering prologues do nothing.
MarkPassField::MarkPassField(int fld, const RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                             AOI_OperationMasks mask, float scale)
    : m_text(text), m_glyphs(glyphs), m_n(glyphs && n > 0 ? n : 0), m_mask(mask), m_scale(scale),
      m_originX(fieldRect.left), m_originY(fieldRect.top),
      m_refSize(fld >= 0 && fld < g_nAoiCount ? g_aoiTable[fld].refGradient : -1.0f) {}

// None passes even when both bits are clear. An enumerator added without its own case would also
// fall through to true.
bool MarkPassField::passesGate(MarkGate gate) const {
    switch (gate) {
    case MarkGate::Above:
        return above();
    case MarkGate::Either:
        return above() || below();
    case MarkGate::None:
        break;
    }
    return true;
}

// Mapped anew from the glyph record on each call, so a box that a rule widened or shifted never
// carries over to another glyph. The index is not checked here.
RECT MarkPassField::searchBox(int i) const {
    RECT box{};
    MapGlyphToSearchBox(&m_glyphs[i], m_originX, m_originY, m_mask, &box, m_scale);
    return box;
}

void MarkPassField::lowerShortCapitals(const wchar_t* allowed) {
    if (m_n > 0)
        LowerShortCapitals(m_text, m_glyphs, m_n, allowed);
}

void MarkPassField::lowerShortCapitalsInWords(const wchar_t* allowed) {
    if (m_n > 0)
        LowerShortCapitalsInWords(m_text, m_glyphs, m_n, allowed);
}

// A partner outside the field passes; one inside passes when it is a capital standing on the same bottom
// (within 2 pixels) and at least 4 pixels shorter.
bool MarkPassField::partnerIsShorterCapital(int i, int j) const {
    if (j < 0 || j >= m_n)
        return true;
    if (!MarkGlyph::isUpperCode(m_glyphs[j].code))
        return false;
    // Example: glyph i spans 10 to 40 (height 30) and j spans 15 to 41 (height 26). The bottoms
    // differ by 1 and the heights by 4, so it passes; at height 27 it would fail.
    const OCR_RES& a = m_glyphs[i];
    const OCR_RES& b = m_glyphs[j];
    return std::abs(b.bottom - a.bottom) < 3 && (a.bottom - a.top) - (b.bottom - b.top) >= 4;
}

// Judged by the glyph codes, not by the text. In a field of one glyph there is nobody to compare
// with and each form answers true.
bool MarkPassField::isTallCapital(int i, TallCapitalForm form) const {
    if (MarkGlyph::isLowerCode(m_glyphs[i].code))
        return false;
    const int last = m_n - 1;
    switch (form) {
    case TallCapitalForm::Pair: {
        // At an end the missing neighbour is replaced by the second glyph inwards: with five
        // glyphs, index 0 is compared with 2 and 1, index 4 with 3 and 2. With two glyphs that
        // substitute lies outside the field and passes.
        const int left = i == 0 ? i + 2 : i - 1;
        const int right = i == last ? i - 2 : i + 1;
        return partnerIsShorterCapital(i, left) && partnerIsShorterCapital(i, right);
    }
    case TallCapitalForm::Turkish:
        return partnerIsShorterCapital(i, i - 1) && partnerIsShorterCapital(i, i + 1);
    case TallCapitalForm::Swedish:
        break;
    }
    // The left partner is the nearest capital within two places; without one the left side fails.
    bool leftOk = true;
    // The first glyph has no left side to fail. When i - 1 is a capital it alone decides: i - 2 is
    // not tried after a failed height test.
    if (i > 0) {
        if (MarkGlyph::isUpperCode(m_glyphs[i - 1].code))
            leftOk = partnerIsShorterCapital(i, i - 1);
        else if (i > 1 && MarkGlyph::isUpperCode(m_glyphs[i - 2].code))
            leftOk = partnerIsShorterCapital(i, i - 2);
        else
            leftOk = false;
    }
    if (!leftOk)
        return false;
    if (i == last)
        return true;
    // On the right a capital within two places suffices, but the heights are always those of i + 1.
    const bool capital = MarkGlyph::isUpperCode(m_glyphs[i + 1].code) ||
                         (i < m_n - 2 && MarkGlyph::isUpperCode(m_glyphs[i + 2].code));
    if (!capital)
        return false;
    // partnerIsShorterCapital cannot serve here, as it would reject an i + 1 that is not a
    // capital. The index is valid because the last glyph has already returned.
    const OCR_RES& a = m_glyphs[i];
    const OCR_RES& b = m_glyphs[i + 1];
    return std::abs(b.bottom - a.bottom) < 3 && (a.bottom - a.top) - (b.bottom - b.top) >= 4;
}

bool MarkPassField::umlautIsSmall(int i) const {
    const wchar_t c = letter(i);
    if (MarkGlyph::isLowerCode(c))
        return true;
    // The range keeps both neighbours inside the field. In "foOt" the O at 2 stands between o and
    // t and counts as small; between two spaces it stays a capital.
    if (c != 'O' || i < 2 || i > m_n - 2)
        return false;
    auto smallOrSpace = [this](int j) {
        return MarkGlyph::isLowerCode(m_glyphs[j].code) || m_glyphs[j].code == ' ';
    };
    return smallOrSpace(i - 1) && smallOrSpace(i + 1) &&
           !(m_glyphs[i - 1].code == ' ' && m_glyphs[i + 1].code == ' ');
}

// `to` must be at least as long as `from`, since the index found in one is used in the other
// unchecked. For a letter repeated in `from` the first place counts.
wchar_t MarkGlyph::pick(const wchar_t* from, const wchar_t* to) const {
    const wchar_t c = letter();
    if (c == 0)
        return 0;
    for (int k = 0; from[k]; ++k)
        if (from[k] == c)
            return to[k];
    return 0;
}

// Only the zero side is limited. A box from 3 to 20 widened by 5 becomes 0 to 25; a box still left
// of 0 after widening collapses to 0.
void MarkGlyph::widenClamped(int px) {
    m_box.left = std::max<LONG>(0, m_box.left - px);
    m_box.right = std::max<LONG>(0, m_box.right + px);
}

bool MarkGlyph::hat3() const {
    return g_detectTags.HasHatMark(&m_box, kTagCaron);
}
bool MarkGlyph::hat9() const {
    return g_detectTags.HasHatMark(&m_box, kTagCircumflex);
}
bool MarkGlyph::grave(wchar_t l) const {
    return g_detectTags.HasGraveMark(&m_box, static_cast<uint16_t>(l));
}
bool MarkGlyph::acuteStrict(float size) const {
    return g_detectTags.HasAcuteMark(&m_box, false, size);
}
bool MarkGlyph::acuteLoose(float size) const {
    return g_detectTags.HasAcuteMark(&m_box, true, size);
}
// The flag shuts out a single dot, so true is the narrower question here, whereas true is the
// looser one in HasAcuteMark.
bool MarkGlyph::topMark() const {
    return g_detectTags.HasMarkAtCharTop(&m_box, true);
}
bool MarkGlyph::topMarkWithDots() const {
    return g_detectTags.HasMarkAtCharTop(&m_box, false);
}
bool MarkGlyph::spanningMark() const {
    return g_detectTags.HasMarkSpanningChar(&m_box);
}
// The store's `relaxed` argument is the strict form of the width rule: true asks the strict question.
bool MarkGlyph::markBelow(float size) const {
    return g_detectTags.HasMarkBelow(&m_box, size, false);
}
bool MarkGlyph::markBelowStrict(float size) const {
    return g_detectTags.HasMarkBelow(&m_box, size, true);
}
bool MarkGlyph::anyMark() const {
    return g_detectTags.HasAnyMark(&m_box);
}
bool MarkGlyph::anyMarkOn(const RECT& box) const {
    return g_detectTags.HasAnyMark(&box);
}
bool MarkGlyph::twoDots() const {
    return g_detectTags.HasDiaeresisMark(&m_box);
}
bool MarkGlyph::touchingTwoDots() const {
    return g_detectTags.TouchesDiaeresisMark(&m_box);
}
bool MarkGlyph::dotOrRing() const {
    return g_detectTags.HasDotOrRingMark(&m_box);
}
bool MarkGlyph::ring() const {
    return g_detectTags.HasRingMark(&m_box);
}
