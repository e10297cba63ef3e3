// The diacritic tag store: a growable list of marks and the per-kind geometric queries over character
// boxes, the split of two-dot marks that span two glyphs, and the majority vote over overlapping marks.
#include "OCR_CdetectTags.h"

#include "CContours.h"
#include "InitOrder.h"
#include "QuindleOcr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Keeps diacritic marks as a list of records and answers, for one character box, whether a mark of
// a given sort sits on it. AddTag fills the list, and the queries walk it from the front and stop
// at the first record that settles the question. SplitDoubleDotTags and SelectMajorityTags rewrite
// kinds in place, so queries made after them see the new kinds. A record names its contours by
// buffer and index into mainContours, so the shape tests describe what that store holds at the
// time of the query.
OCR_CdetectTags g_detectTags QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 1);

namespace {

struct BoxDims {
    int w, h;
};

// Right and bottom belong to the box, so columns 10..19 are 10 wide and the box {0, 0, -1, -1}
// measures 0 by 0.
BoxDims dims(const RECT& r) {
    return {r.right - r.left + 1, r.bottom - r.top + 1};
}

// The strict comparison asks for two shared columns: 10..20 and 20..30 share column 20 but do not
// overlap here, though overlapWidth gives 1. A box one column wide therefore overlaps nothing.
bool overlapX(const RECT& a, const RECT& b) {
    return std::min(a.right, b.right) > std::max(a.left, b.left);
}

bool overlapY(const RECT& a, const RECT& b) {
    return std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
}

int overlapWidth(const RECT& a, const RECT& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
}

// The tag starts at or above the character's top row and reaches down to it.
bool reachesTop(const RECT& ch, const RECT& tg) {
    // One shared row is enough, unlike overlapY: with the character's top at 50, a tag on rows
    // 40..50 passes and one on 40..49 fails.
    return std::max(ch.top, tg.top) <= std::min(ch.bottom, tg.bottom) && tg.top <= ch.top;
}

// The mark's spot in the global contour store, or null when the record has none (or names a spot the
// store does not hold).
const SPOT_INFO* spotOf(const TAG_INFO& t, int16_t index) {
    // The buffer number must be checked before it indexes pSpots and nSpots. The pointer returned
    // belongs to the contour store, so it is for use at once, not for keeping.
    if (index < 0 || t.bufN >= CContours::kBuffers)
        return nullptr;
    const SPOT_INFO* spots = mainContours.pSpots[t.bufN];
    if (!spots || index >= mainContours.nSpots[t.bufN])
        return nullptr;
    return spots + index;
}

int spotW(const SPOT_INFO& s) {
    return s.Right - s.Left + 1;
}

int spotH(const SPOT_INFO& s) {
    return s.Bottom - s.Top + 1;
}

} // namespace

OCR_CdetectTags::~OCR_CdetectTags() {
    ClearTags();
}

// The capacity tells whether there is an array to free. Resetting all three members lets the list
// be cleared twice or filled again.
void OCR_CdetectTags::ClearTags() {
    if (m_capacity > 0)
        delete[] m_tags;
    m_tags = nullptr;
    m_capacity = 0;
    m_count = 0;
}

void OCR_CdetectTags::AddTag(uint16_t fieldId, const RECT* box, uint8_t active, uint8_t flag, uint8_t kind,
                             uint8_t bufN, int16_t spot, int16_t spot2) {
    if (m_count >= m_capacity) {
        // The new array is allocated before a member changes, so a failed allocation leaves the
        // list whole. The byte copy needs TAG_INFO to stay trivially copyable. Growth moves the
        // records, so references into m_tags do not survive an AddTag.
        TAG_INFO* grown = new TAG_INFO[static_cast<size_t>(m_capacity) + kGrowth];
        if (m_count > 0)
            std::memcpy(grown, m_tags, sizeof(TAG_INFO) * static_cast<size_t>(m_count));
        if (m_capacity > 0)
            delete[] m_tags;
        m_tags = grown;
        m_capacity += kGrowth;
    }
    TAG_INFO& t = m_tags[m_count++];
    // A missing box becomes an empty one, which fails overlapX against a character at non-negative
    // coordinates.
    t.box = box ? *box : RECT{0, 0, -1, -1};
    t.kind = kind;
    t.active = active;
    t.flag = flag;
    t.bufN = bufN;
    t.fieldId = fieldId;
    t.spot = spot;
    t.spot2 = spot2;
}

bool OCR_CdetectTags::HasMarkSpanningChar(const RECT* ch) const {
    const BoxDims c = dims(*ch);
    for (int i = 0; i < m_count; ++i) {
        const TAG_INFO& t = m_tags[i];
        if (!t.active || !overlapX(*ch, t.box))
            continue;
        const BoxDims g = dims(t.box);
        // For a character 20 wide the tag must share at least 19 columns and be at most 60 wide.
        if (overlapWidth(*ch, t.box) < c.w - 1 || g.w > 3 * c.w || !overlapY(*ch, t.box))
            continue;
        // A known contour must also be wider than high; without one the box alone decides.
        const SPOT_INFO* s = spotOf(t, t.spot);
        if (!s || spotW(*s) > spotH(*s))
            return true;
    }
    return false;
}

bool OCR_CdetectTags::HasHatMark(const RECT* ch, int kind) const {
    const BoxDims c = dims(*ch);
    for (int i = 0; i < m_count; ++i) {
        const TAG_INFO& t = m_tags[i];
        if (!t.active || (t.kind != kind && t.kind != kTagHat))
            continue;
        if (!overlapX(*ch, t.box))
            continue;
        const int ov = overlapWidth(*ch, t.box);
        // Half the character's width or 8 columns will do, whichever is less: 6 for a width of 12,
        // 8 for a width of 20.
        if (ov < c.w / 2 && ov < 8)
            continue;
        const SPOT_INFO* s = spotOf(t, t.spot);
        const BoxDims g = dims(t.box);
        // A tag box can be much wider than the letter while its contour is not, so the contour is
        // measured instead. Without a contour the width stays the tag's own and the tag is
        // skipped.
        if (g.w > c.w + 3) {
            const int bw = s ? spotW(*s) : g.w;
            const LONG sl = s ? s->Left : ch->left, sr = s ? s->Right : ch->right;
            if (bw > c.w + 3 || !(std::min<LONG>(sr, ch->right) > std::max<LONG>(sl, ch->left)))
                continue;
        }
        if (!overlapY(*ch, t.box) || t.box.top > ch->top)
            continue;
        if (!s)
            return true;
        // Measures only the part of the contour above the character, which must be wider than this
        // height. With Top 10, Bottom 18 and the character's top at 16 it gives 5, so a contour 6
        // wide passes.
        const int above = std::min<int>(ch->top, s->Bottom) - s->Top - 1;
        if (spotW(*s) > above)
            return true;
    }
    return false;
}

bool OCR_CdetectTags::HasMarkAtCharTop(const RECT* ch, bool skipDots) const {
    const BoxDims c = dims(*ch);
    for (int i = 0; i < m_count; ++i) {
        const TAG_INFO& t = m_tags[i];
        if (!t.active || (skipDots && t.kind == kTagDot) || !overlapX(*ch, t.box))
            continue;
        const BoxDims g = dims(t.box);
        if (overlapWidth(*ch, t.box) < (3 * g.w) / 4 || g.w > g.h)
            continue;
        // The mark may float free of the letter by a quarter of its height: up to 10 rows for a
        // character 40 high.
        const bool above = t.box.bottom <= ch->top && ch->top - t.box.bottom <= c.h / 4;
        if (above || reachesTop(*ch, t.box))
            return true;
    }
    return false;
}

bool OCR_CdetectTags::HasGraveMark(const RECT* ch, uint16_t letter) const {
    const BoxDims c = dims(*ch);
    for (int i = 0; i < m_count; ++i) {
        const TAG_INFO& t = m_tags[i];
        // A dot can stand for a grave over 'E', but it then has to pass the slope test below,
        // which a tag of the grave kind is spared.
        if (!t.active || !(t.kind == kTagGrave || (t.kind == kTagDot && letter == 'E')))
            continue;
        // Equal widths mean that the whole tag lies within the character's columns.
        if (!overlapX(*ch, t.box) || overlapWidth(*ch, t.box) != dims(t.box).w || !reachesTop(*ch, t.box))
            continue;
        const SPOT_INFO* s = spotOf(t, t.spot);
        if (!s)
            continue;
        if (t.kind == kTagGrave)
            return true;
        // The first dot to get here gives the answer for the whole list. Counts of 9 down, 4 up
        // and 10 horizontal pass, since 9 > 8 and 10 >= 10.
        return spotH(*s) < c.h / 2 && s->nDiagDown > 2 * s->nDiagUp && s->nDiagDown + 1 >= s->nHorz;
    }
    return false;
}

bool OCR_CdetectTags::HasAcuteMark(const RECT* ch, bool loose, float refGrad) const {
    const BoxDims c = dims(*ch);
    for (int i = 0; i < m_count; ++i) {
        const TAG_INFO& t = m_tags[i];
        if (!t.active || t.kind != kTagAcute || !overlapX(*ch, t.box))
            continue;
        // Unless loose, the tag may stick out of the character's columns by one column at most.
        if (!loose && dims(t.box).w - overlapWidth(*ch, t.box) > 1)
            continue;
        if (!reachesTop(*ch, t.box))
            continue;
        const SPOT_INFO* s = spotOf(t, t.spot);
        if (!s)
            continue;
        // An edge stronger than 0.38 of the reference is enough by itself; a weaker one is judged
        // by the shape test below, the mirror image of the one for graves, and that result ends
        // the search.
        if (static_cast<double>(s->GradAv) > 0.38 * static_cast<double>(refGrad))
            return true;
        return spotH(*s) < c.h / 2 && s->nDiagUp > 2 * s->nDiagDown && s->nDiagUp + 1 >= s->nHorz;
    }
    return false;
}

bool OCR_CdetectTags::HasMarkBelow(const RECT* ch, float refGrad, bool relaxed) const {
    // The tag finder stores its marks below the base line (and the parts it cuts from below tall
    // characters) with the mark-below flag and without the mark-above flag; they count here as well, or
    // no mark below could ever be found.
    const BoxDims c = dims(*ch);
    for (int i = 0; i < m_count; ++i) {
        const TAG_INFO& t = m_tags[i];
        if ((!t.active && !t.flag) || !overlapX(*ch, t.box))
            continue;
        const int ov = overlapWidth(*ch, t.box);
        const int tw = dims(t.box).w;
        const SPOT_INFO* s = spotOf(t, t.spot);
        // A refGrad of exactly -1 switches the edge test off, and a tag without a contour passes
        // it too.
        const bool edgeOk = refGrad == -1.0f || !s || s->GradAv > 0.38f * refGrad;
        const bool nearFull = std::abs(ov - c.w) <= 1;
        // For a character 20 wide, the strict form takes a tag up to 40 wide that shares 4
        // columns, or one of whatever width that shares 19; relaxed drops the minimum of 4.
        const bool widthOk = relaxed ? (tw <= 2 * c.w || nearFull) : ((ov >= 4 && tw <= 2 * c.w) || nearFull);
        const bool posOk =
            t.box.bottom > ch->bottom && t.box.top <= ch->bottom && t.box.right - ch->right < 4;
        if (widthOk && posOk && edgeOk)
            return true;
    }
    return false;
}

bool OCR_CdetectTags::hasMarkOverlapping(const RECT* ch, bool (*kindOk)(uint8_t)) const {
    for (int i = 0; i < m_count; ++i) {
        const TAG_INFO& t = m_tags[i];
        if (!t.active || !kindOk(t.kind) || !overlapX(*ch, t.box))
            continue;
        // The share is taken of the tag's width, not the character's, and rounds down: a tag 10
        // wide needs 7 shared columns.
        if (overlapWidth(*ch, t.box) >= (3 * dims(t.box).w) / 4 && overlapY(*ch, t.box))
            return true;
    }
    return false;
}

bool OCR_CdetectTags::HasAnyMark(const RECT* ch) const {
    return hasMarkOverlapping(ch, [](uint8_t) { return true; });
}

bool OCR_CdetectTags::HasDiaeresisMark(const RECT* ch) const {
    return hasMarkOverlapping(ch, [](uint8_t k) { return k == kTagDiaeresis; });
}

bool OCR_CdetectTags::HasRingMark(const RECT* ch) const {
    return hasMarkOverlapping(ch, [](uint8_t k) { return k == kTagRing; });
}

bool OCR_CdetectTags::HasDotOrRingMark(const RECT* ch) const {
    return hasMarkOverlapping(ch, [](uint8_t k) { return k == kTagRing || k == kTagDot; });
}

// Weaker than HasDiaeresisMark: two shared columns and two shared rows are enough, so a mark
// reaching over from a neighbouring glyph counts as well.
bool OCR_CdetectTags::TouchesDiaeresisMark(const RECT* ch) const {
    for (int i = 0; i < m_count; ++i) {
        const TAG_INFO& t = m_tags[i];
        if (t.active && t.kind == kTagDiaeresis && overlapX(*ch, t.box) && overlapY(*ch, t.box))
            return true;
    }
    return false;
}

// kind is written before the position is tested. After false it holds the last diaeresis or dot
// kind seen in the field, or is untouched if there was none, so it means a match only together
// with true.
bool OCR_CdetectTags::FindFieldDotMark(uint16_t fieldId, const RECT* ch, int* kind) const {
    const BoxDims c = dims(*ch);
    const LONG mid = (ch->left + ch->right) / 2;
    for (int i = 0; i < m_count; ++i) {
        const TAG_INFO& t = m_tags[i];
        if (!t.active || t.fieldId != fieldId)
            continue;
        if (t.kind == kTagDiaeresis) {
            *kind = kTagDiaeresis;
            if (overlapX(*ch, t.box) && overlapWidth(*ch, t.box) >= (3 * dims(t.box).w) / 4 &&
                overlapY(*ch, t.box))
                return true;
        } else if (t.kind == kTagDot) {
            *kind = kTagDot;
            const bool inside = ch->left <= t.box.left && t.box.right <= ch->right;
            // The dot must keep to one half of the character: for columns 10..30 the middle is 20,
            // so 12..20 and 20..26 pass and 18..22 fails.
            const bool oneSide = t.box.left >= mid || t.box.right <= mid;
            if (inside && oneSide && t.box.bottom - 20 <= ch->top + c.h / 4)
                return true;
        }
    }
    return false;
}

void OCR_CdetectTags::SplitDoubleDotTags(int fieldId, const RECT* field, const OCR_RES* glyphs, int n,
                                         float scale) {
    if (!field || (!glyphs && n > 0))
        return;
    // Records appended below are single dots, so the loop may run over them without splitting them.
    for (int i = 0; i < m_count; ++i) {
        if (m_tags[i].kind != kTagDiaeresis)
            continue;
        // A copy, because the AddTag below may move the array; for the same reason the record is
        // fetched again by index afterwards.
        const TAG_INFO tg = m_tags[i];
        if (!overlapX(tg.box, *field) || !overlapY(tg.box, *field))
            continue;
        const SPOT_INFO* s1 = spotOf(tg, tg.spot);
        const SPOT_INFO* s2 = spotOf(tg, tg.spot2);
        if (!s1 || !s2)
            continue;
        int owner1 = -1, owner2 = -1;
        for (int g = 0; g + 1 < n; ++g) {
            int a, b;
            if (scale > 1.0f) {
                // Brings the glyph's columns into the coordinates of the contours. With scale 2, a
                // glyph left of 40 and a field left of 100 this gives 114; the unscaled branch
                // gives 126.
                a = static_cast<int>(glyphs[g].left / scale) + field->left - 6;
                b = static_cast<int>(glyphs[g].right / scale) + field->left - 6;
            } else {
                a = glyphs[g].left + field->left - 14;
                b = glyphs[g].right + field->left - 14;
            }
            if (a <= s1->Left && b >= s1->Right)
                owner1 = g;
            if (a <= s2->Left && b >= s2->Right)
                owner2 = g;
            // The mark is split only when two different glyphs hold one dot each; two dots over
            // one glyph stay a diaeresis.
            if (owner1 >= 0 && owner2 >= 0 && owner1 != owner2) {
                // Each half keeps the rows of the old tag and takes the columns of its own dot,
                // widened by one on both sides.
                const RECT second{s2->Left - 1, tg.box.top, s2->Right + 1, tg.box.bottom};
                const LONG left1 = s1->Left - 1, right1 = s1->Right + 1;
                AddTag(static_cast<uint16_t>(fieldId), &second, 1, 0, kTagDot, tg.bufN, tg.spot2, -1);
                TAG_INFO& old = m_tags[i];
                old.kind = kTagDot;
                old.spot2 = -1;
                old.box.left = left1;
                old.box.right = right1;
                break;
            }
        }
    }
}

// Groups each tag with later tags that overlap it and gives a mixed group its commonest kind. The
// new kinds are written at once, so groups formed later in the loop vote with them.
void OCR_CdetectTags::SelectMajorityTags() {
    int members[kMaxGroup];
    for (int i = 0; i < m_count; ++i) {
        const TAG_INFO& ti = m_tags[i];
        if (ti.kind == kTagNone || ti.kind == kTagSetAside)
            continue;
        int n = 0;
        members[n++] = i;
        bool mixed = false;
        for (int j = i + 1; j < m_count && n < kMaxGroup; ++j) {
            const TAG_INFO& tj = m_tags[j];
            if (tj.kind == kTagNone || tj.kind == kTagSetAside)
                continue;
            if (!overlapX(ti.box, tj.box))
                continue;
            // Asks for more than 30 shared rows: 10..60 and 20..70 join, since 30 > 20, while
            // 10..50 and 20..70 do not, since 20 > 20 fails.
            if (std::min(ti.box.bottom - 30, tj.box.bottom - 30) <= std::max(ti.box.top, tj.box.top))
                continue;
            members[n++] = j;
            mixed = mixed || tj.kind != ti.kind;
        }
        if (!mixed)
            continue;
        int counts[256] = {};
        for (int k = 0; k < n; ++k)
            ++counts[m_tags[members[k]].kind];
        int winner = ti.kind, best = 1;
        // Only a strictly higher count replaces the winner, so among kinds 0 to 9 with equal
        // counts of two or more the lowest number wins.
        for (int k = 0; k <= 9; ++k)
            if (counts[k] > best) {
                best = counts[k];
                winner = k;
            }
        int kindsAtBest = 0;
        for (int k = 0; k < 256; ++k)
            if (counts[k] == best)
                ++kindsAtBest;
        // Equality means that all the kinds differ, so there is no majority and the group is left
        // alone: kinds 4 and 6 stay, while 4, 4, 6 all become 4.
        if (n == kindsAtBest)
            continue;
        for (int k = 0; k < n; ++k)
            m_tags[members[k]].kind = static_cast<uint8_t>(winner);
    }
}
