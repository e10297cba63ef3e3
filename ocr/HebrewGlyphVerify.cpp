// Hebrew glyph verification of the ABBYY records: for each text line with a line model, every glyph the
// engine read is checked by the rule of its code against the field image and the line (the letters the
// engine confuses differ in small strokes: he and het, dalet and resh, vav, yod and final nun, samekh and
// final mem), touching pairs are separated or joined, and glyphs read as one letter are split in two.
#include "ocr/ABBYY_Analyse.h"

#include "ocr/HebrewGlyphShapes.h"
#include "ocr/HebrewLetters.h"

#include "CImage.h"
#include "QuindleOcr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

using namespace quindle::ocr;

namespace {

constexpr uint16_t kSpace = ' ';
constexpr uint16_t kAlef = 0x05D0, kBet = 0x05D1, kGimel = 0x05D2, kDalet = 0x05D3, kHe = 0x05D4,
                   kVav = 0x05D5, kZayin = 0x05D6, kHet = 0x05D7, kTet = 0x05D8, kYod = 0x05D9,
                   kFinalKaf = 0x05DA, kKaf = 0x05DB, kLamed = 0x05DC, kFinalMem = 0x05DD, kMem = 0x05DE,
                   kFinalNun = 0x05DF, kNun = 0x05E0, kSamekh = 0x05E1, kAyin = 0x05E2, kQof = 0x05E7,
                   kResh = 0x05E8, kShin = 0x05E9, kTav = 0x05EA;
constexpr uint16_t kMaqaf = 0x05BE, kGeresh = 0x05F3, kGershayim = 0x05F4, kSheqel = 0x20AA;
// Pair codes: two letters read as one, split before the line is left (the last two at once).
constexpr uint16_t kYodYod = 1522, kVavResh = 1528, kYodResh = 1529, kGimelResh = 1530, kBetKaf = 1531;
// Deleted, and merged into the record before it.
constexpr uint16_t kDeleted = 2048, kMerged = 0x05B0;

// The most times in a row that verifyLine examines one record; a fourth Again in succession moves
// the walk on instead.
constexpr int kMaxVisits = 4;

// The range test works because the Hebrew letters are contiguous in Unicode from alef to tav, with
// the final forms among them.
bool isLetter(uint16_t c) {
    return c >= kAlef && c <= kTav;
}
// Tav is left out, so it adds nothing to the size classes and does not count as a letter in the
// gershayim and final nun rules.
bool isLetterToShin(uint16_t c) {
    return c >= kAlef && c <= kShin;
}
bool isDigit(uint16_t c) {
    return c >= '0' && c <= '9';
}
// False for spaces, control codes and the two marks of removed records; verifyLine steps over such
// records, and examine does not call touch when one of them follows.
bool isCharacter(uint16_t c) {
    return c > kSpace && c != kDeleted && c != kMerged;
}

// What a rule asks of verifyLine: Next moves on, Again examines the same record under its new
// code, and Back returns to the record before, whose rule now sees a different letter on its
// right.
enum class Step { Next, Again, Back };
enum class Width { Undecided, Narrow, Wide };
enum class Height { Undecided, Short, Tall };

// Works in place on the records and reads count, capacity and line range from the driver at each
// use, so the loops see a split at once. Removing a record marks it and leaves it in its slot,
// while a split shifts the records after it: an index above the split one is stale afterwards, one
// at or below it still holds.
class Verifier {
public:
    // Image, records and list are borrowed and must outlive the verifier. A null list is replaced
    // because wcschr needs a string to search.
    Verifier(ABBYY_Analyse& driver, const GlyphImage& image, OCR_RES* records, const wchar_t* allowed)
        : m_d(driver), m_img(image), m_r(records), m_allowed(allowed ? allowed : L"") {}

    void verifyLine();
    void splitPass();

private:
    int count() const { return m_d.m_count; }
    int last() const { return std::min(m_d.m_lineLast, m_d.m_count - 1); }
    bool allowed(uint16_t c) const { return std::wcschr(m_allowed, static_cast<wchar_t>(c)) != nullptr; }
    // To be checked before each split. One slot stays spare: with a capacity of 100 a split may
    // run at 98 records, giving 99, but not at 99.
    bool room() const { return m_d.m_count < m_d.m_capacity - 1; }
    // Tests against the whole record array, not the line, so at the start of a line i - 1 can be
    // the last record of the line before.
    bool has(int i) const { return i >= 0 && i < count(); }
    uint16_t code(int i) const { return has(i) ? m_r[i].code : 0; }
    // Whether the box of record k lies on the field and is no larger than it. The shape tests read every
    // pixel of a box, several times over; a box beyond these bounds (no engine reads one) is degenerate,
    // and its tests answer their defaults without reading it.
    bool fits(int k) const {
        if (!has(k))
            return false;
        const OCR_RES& r = m_r[k];
        return r.right >= 0 && r.left < m_img.width() && r.bottom >= 0 && r.top < m_img.height() &&
               r.right - r.left <= m_img.width() && r.bottom - r.top <= m_img.height();
    }

    GlyphBox box(int i) const { return GlyphBox{m_r[i].left, m_r[i].top, m_r[i].right, m_r[i].bottom}; }
    void setBox(int i, const GlyphBox& b) {
        m_r[i].left = static_cast<int16_t>(b.left);
        m_r[i].top = static_cast<int16_t>(b.top);
        m_r[i].right = static_cast<int16_t>(b.right);
        m_r[i].bottom = static_cast<int16_t>(b.bottom);
    }
    // The slot and the box stay, so indices held by the callers remain valid; a loop that must not
    // see the record has to test its code.
    void erase(int i) { m_r[i].code = kDeleted; }
    // Record i takes over j (which becomes the merged mark, its left moved to i's).
    void absorb(int i, int j, uint16_t c) {
        m_r[i].code = c;
        // The right edge is the one side of i that grows; its top and bottom stay, even where j
        // reaches higher or lower.
        m_r[i].right = m_r[j].right;
        m_r[j].code = kMerged;
        m_r[j].left = m_r[i].left;
    }
    // Record i becomes first (ending at firstRight) and a new record after it second (starting at
    // secondLeft); the caller has checked the room.
    void split(int i, uint16_t first, int firstRight, uint16_t second, int secondLeft) {
        // Copied before i is changed, so the second letter inherits the original's top, bottom and
        // remaining fields.
        OCR_RES added = m_r[i];
        added.code = second;
        added.left = static_cast<int16_t>(secondLeft);
        m_r[i].code = first;
        m_r[i].right = static_cast<int16_t>(firstRight);
        // The ranges overlap, hence memmove. With 10 records and i = 3, records 4 to 9 move to 5
        // to 10 and slot 4 becomes free for the new one.
        std::memmove(m_r + i + 2, m_r + i + 1, sizeof(OCR_RES) * static_cast<size_t>(m_d.m_count - i - 1));
        m_r[i + 1] = added;
        ++m_d.m_count;
        // VerifyHebrewGlyphs starts the next line at m_lineLast + 1; without this step the line's
        // last record would drop out of the walk and be taken for the start of the next line.
        ++m_d.m_lineLast;
    }

    struct Lines {
        float top, base;
    };
    Lines linesAt(int i) const {
        Lines l;
        m_d.LinePosition(m_r[i], l.top, l.base);
        return l;
    }
    // The finer margin, a twelfth of the letter height but at least 3 pixels: about 4 for a height
    // of 48, and 3 for 24.
    static float m1(const Lines& l) { return std::max(3.0f, (l.base - l.top) * 0.083333f); }
    // The coarser margin, an eighth of the height with the same floor: 6 for a height of 48, and 3
    // for 24.
    static float m2(const Lines& l) { return std::max(3.0f, (l.base - l.top) * 0.125f); }

    Width widthClass(int i) const;
    Height heightClass(int i) const;
    bool ascender(int i) const;
    template <typename Pred> bool neighbour(int i, int dir, Pred pred) const;
    bool merge(int i, uint16_t c);
    uint16_t kafOrNun(int i, uint16_t fallback);
    void touch(int i);
    Step examine(int i);
    Step vavRule(int i);
    Step yodRule(int i);
    Step reshRule(int i);
    Step gereshRule(int i);
    Step gershayimRule(int i);
    void maqafRule(int i);
    void threePartSplit(int i, int threshold, uint16_t pair);

    ABBYY_Analyse& m_d;
    const GlyphImage& m_img;
    OCR_RES* m_r;
    const wchar_t* m_allowed;
};

// The two classes of a line's letters compared with glyph i: the class whose mean size lies closer to
// the glyph's, when its ratio to the glyph lies within (low, 1.3) and the two classes are told apart.
template <typename Size, typename InFirst>
int sizeClass(const OCR_RES* recs, int from, int to, int skip, const OCR_RES& g, Size size, InFirst inFirst,
              float low, float separation) {
    long firstSum = 0, secondSum = 0;
    int firstCount = 0, secondCount = 0;
    for (int k = from; k < to; ++k) {
        if (k == skip || !isLetterToShin(recs[k].code))
            continue;
        const int s = std::max(0, size(recs[k]));
        if (inFirst(recs[k].code)) {
            firstSum += s;
            ++firstCount;
        } else {
            secondSum += s;
            ++secondCount;
        }
    }
    const int gs = size(g) + 1;
    // Without letters of both classes there is nothing to compare, and the means below would
    // divide by zero.
    if (!firstCount || !secondCount || gs <= 0)
        return 0;
    const int first = static_cast<int>(firstSum / firstCount),
              second = static_cast<int>(secondSum / secondCount);
    // Example with the width limits 0.68 and 0.18: wide mean 20, narrow mean 8, glyph 10. The
    // ratios are 2.0 and 0.8, their distances from 1 are 1.0 and 0.2, so the classes are told
    // apart; 8 is nearer to 10 and 0.8 lies inside (0.68, 1.3), giving 2. A glyph of 15 between
    // means of 20 and 10 is equally far from both and gives 0.
    const float rFirst = static_cast<float>(first) / gs, rSecond = static_cast<float>(second) / gs;
    if (std::fabs(std::fabs(rFirst - 1.0f) - std::fabs(rSecond - 1.0f)) <= separation)
        return 0;
    if (std::abs(second - gs) <= std::abs(first - gs))
        return rSecond > low && rSecond < 1.3f ? 2 : 0;
    return rFirst > low && rFirst < 1.3f ? 1 : 0;
}

// Compares the glyph with the line's wide and other letters, leaving the glyph itself out because
// its code is the one in doubt. A line of fewer than five records is undecided, so callers must
// treat Undecided as a case of its own.
Width Verifier::widthClass(int i) const {
    if (m_d.m_lineLast - m_d.m_lineFirst < 4)
        return Width::Undecided;
    const int c = sizeClass(
        m_r, m_d.m_lineFirst, std::min(m_d.m_lineLast, count()), i, m_r[i],
        [](const OCR_RES& g) { return g.right - g.left; },
        [](uint16_t code) { return HebrewLetterHas(code, kHebrewWide); }, 0.68f, 0.18f);
    return c == 1 ? Width::Wide : c == 2 ? Width::Narrow : Width::Undecided;
}

// The classes are yod and the other letters, so a line without a yod gives Undecided. Here the
// glyph counts in its own class, as skip is -1.
Height Verifier::heightClass(int i) const {
    if (m_d.m_lineLast - m_d.m_lineFirst < 4)
        return Height::Undecided;
    const int c = sizeClass(
        m_r, m_d.m_lineFirst, std::min(m_d.m_lineLast, count()), -1, m_r[i],
        [](const OCR_RES& g) { return g.bottom - g.top; }, [](uint16_t code) { return code != kYod; }, 0.7f,
        0.1f);
    return c == 1 ? Height::Tall : c == 2 ? Height::Short : Height::Undecided;
}

// A glyph whose neighbours on both sides mostly start well below its top rises above the letter line.
// Digits stand on both lines and count as letters of it.
bool Verifier::ascender(int i) const {
    const int from = m_d.m_lineFirst, to = std::min(m_d.m_lineLast, count());
    if (to - from < 4)
        return false;
    long topSum = 0, baseSum = 0;
    int topCount = 0, baseCount = 0;
    for (int k = from; k < to; ++k) {
        const uint16_t c = m_r[k].code;
        if (HebrewLetterHas(c, kHebrewTop) || isDigit(c)) {
            topSum += m_r[k].top;
            ++topCount;
        }
        if (HebrewLetterHas(c, kHebrewBase) || isDigit(c)) {
            baseSum += m_r[k].bottom;
            ++baseCount;
        }
    }
    // A mean from a single record is no letter line, so at least two tops and two bases are
    // required.
    if (topCount <= 1 || baseCount <= 1)
        return false;
    const float height = static_cast<float>(baseSum / baseCount - topSum / topCount);
    const auto side = [&](int begin, int end, int step) {
        int walked = 0, lower = 0;
        for (int k = begin; k != end; k += step) {
            ++walked;
            // Measured against the mean letter height: at 40 the limit is 5.6, so a neighbour must
            // start 6 or more pixels lower to count.
            lower += m_r[k].top - m_r[i].top > 0.14f * height;
        }
        // More than 70 percent must start lower, 4 of 5 for example. A side with no records fails,
        // so a glyph at either end of the range is not an ascender.
        return walked > 0 && lower > 0.7f * walked;
    };
    // side runs until k equals end, so an end already passed would never be met; max and min turn
    // that case into an empty range.
    return side(i + 1, std::max(i + 1, to), 1) && side(i - 1, std::min(i - 1, from - 1), -1);
}

// Walks from i over the records beside it on its line (spaces passed over) for one that pred accepts
// within two thirds of i's height.
template <typename Pred> bool Verifier::neighbour(int i, int dir, Pred pred) const {
    // For a glyph 30 pixels high the accepted gap is 20. Overlapping boxes have a negative gap and
    // pass.
    const float reach = 2.0f / 3.0f * (m_r[i].bottom - m_r[i].top);
    for (int k = i + dir; has(k); k += dir) {
        if (m_r[k].code == kSpace)
            continue;
        // The walk has no line limits of its own; a record wholly above or below i marks another
        // line and ends it.
        if (m_r[k].top > m_r[i].bottom || m_r[k].bottom < m_r[i].top)
            return false;
        const int gap = dir > 0 ? m_r[k].left - m_r[i].right : m_r[i].left - m_r[k].right;
        // A record that pred refuses does not end the walk, so a letter behind a punctuation mark
        // still counts if it lies within reach of i.
        if (pred(m_r[k].code) && gap <= reach)
            return true;
    }
    return false;
}

// Record i - 1 and record i are one letter c when the ink of their joined box has no empty column.
bool Verifier::merge(int i, uint16_t c) {
    if (!fits(i - 1))
        return false;
    const OCR_RES& p = m_r[i - 1];
    const GlyphBox joined{p.left, std::min(p.top, m_r[i].top), m_r[i].right,
                          std::max(p.bottom, m_r[i].bottom)};
    if (EmptyColumns(m_img, joined, 1, 0, false))
        return false;
    const int16_t left = p.left;
    // Record i survives, not i - 1, because the walk stands on i. On failure both records are left
    // untouched, so the caller can go on with its other tests.
    erase(i - 1);
    m_r[i].code = c;
    m_r[i].left = left;
    return true;
}

// Tells kaf, nun and vav apart by the longest ink rows of the upper and lower halves, the ink to
// the right of the heaviest column, and the width class. The fallback is returned when the width
// is undecided and NunNotVav holds without the sign for kaf.
uint16_t Verifier::kafOrNun(int i, uint16_t fallback) {
    const GlyphBox b{m_r[i].left - 3, m_r[i].top, m_r[i].right - 1, m_r[i].bottom};
    const int h = b.h();
    const std::vector<int> rows = RowProfile(m_img, b.left, b.right, b.top, b.bottom);
    int topMax = 0, topRow = 0, bottomMax = 0, bottomRow = h / 2 + 1;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        if (y <= h / 2 && rows[y] > topMax) {
            topMax = rows[y];
            topRow = y;
        } else if (y > h / 2 && rows[y] > bottomMax) {
            bottomMax = rows[y];
            bottomRow = y;
        }
    }
    const bool nun = NunNotVav(m_img, box(i));
    // A lower stroke at least twice as long as the upper one settles it: 10 above and 20 below is
    // nun, 11 above and 20 below goes on. A box without ink also ends here, as 0 <= 0.
    if (2 * topMax <= bottomMax)
        return kNun;
    const std::vector<int> cols = ColumnProfile(m_img, b.left, b.right, b.top, b.bottom);
    const int column = static_cast<int>(std::max_element(cols.begin(), cols.end()) - cols.begin());
    // The row of the longer stroke, the upper one on a tie. The ink share is taken from this row
    // down and from the heaviest column to the right edge.
    const int R = topMax >= bottomMax ? topRow : bottomRow;
    int dark = 0, all = 0;
    for (int y = R; y <= h - 2; ++y)
        for (int x = column; x <= b.w(); ++x) {
            dark += m_img.at(b.left + x, b.top + y) < kDarkInk;
            ++all;
        }
    const float share = all ? static_cast<float>(dark) / all : 0.0f;
    const bool lowerHalf = R > h / 2;
    bool remembered = false;
    // When the longer stroke is the lower one and the corner to its right is mostly ink, kaf is
    // ruled out without asking for the width.
    if (share > 0.67f && lowerHalf)
        return nun ? kNun : kVav;
    // An almost empty corner under a lower stroke is weak evidence for kaf; it counts below when
    // the width class is undecided.
    if (share < 0.1f)
        remembered = lowerHalf;
    switch (widthClass(i)) {
    case Width::Wide:
        return kKaf;
    case Width::Narrow:
        return nun ? kNun : kVav;
    default:
        if (!nun)
            return kVav;
        return remembered ? kKaf : fallback;
    }
}

// Two records joined by ink at their facing edges are separated at the middle of their overlap, or,
// for an exclamation mark and resh or zayin and vav without a gap in their top half, made one he or het.
void Verifier::touch(int i) {
    OCR_RES &a = m_r[i], &n = m_r[i + 1];
    const bool aLeft = a.right <= n.right;
    // The facing edges: e1 is where the box that ends first ends, e2 where the other begins. Both
    // orders occur, since the following record may reach less far right than a.
    const int e1 = aLeft ? a.right : n.right, e2 = aLeft ? n.left : a.left;
    bool touching = false;
    // With a on the left the caller's gap limit already ensures this; the test matters when the
    // following record lies to the left of a, possibly far away.
    if (e2 - e1 < 3) {
        int rows1 = 0, rows2 = 0;
        const auto dark3 = [&](int x, int y) {
            // Three dark pixels in a row centred on the edge mean that ink crosses it. Two such
            // rows at either edge count as touching.
            return m_img.at(x - 1, y) < kTraceInk && m_img.at(x, y) < kTraceInk &&
                   m_img.at(x + 1, y) < kTraceInk;
        };
        for (int y = std::min(a.top, n.top); y <= std::max(a.bottom, n.bottom); ++y) {
            rows1 += dark3(e1, y);
            rows2 += dark3(e2, y);
        }
        touching = rows1 >= 2 || rows2 >= 2;
    }
    const auto middleEdge = [&] {
        // With a.right = 52 and n.left = 48 the middle is 50: a then ends at 50 and n starts at
        // 51, so the boxes no longer share a column.
        const int mid = (n.left + a.right) / 2;
        a.right = static_cast<int16_t>(mid);
        n.left = static_cast<int16_t>(mid + 1);
    };
    if (!touching) {
        // Boxes that overlap without joined ink are separated too, unless n ends inside a; such a
        // contained box is left as it is.
        if (n.left <= a.right && n.right > a.right)
            middleEdge();
        return;
    }
    if ((a.code == '!' && n.code == kResh) || (a.code == kZayin && n.code == kVav)) {
        const GlyphBox j{a.left, std::min(a.top, n.top), n.right, std::max(a.bottom, n.bottom)};
        const RunTriple cols = RunTripleOf(ColumnProfile(m_img, j.left, j.right, j.top, j.top + j.h() / 2));
        const RunTriple rows = RunTripleOf(RowProfile(m_img, j.left, j.left + j.w() / 2, j.top, j.bottom));
        // No gap in the upper half means the two strokes share a roof; a single empty column with
        // nothing after it is tolerated as a margin.
        if (cols.g == 0 || (cols.g == 1 && cols.c == 0)) {
            // More than two empty rows in the left half show a left leg detached from the roof,
            // which is he; otherwise the leg is joined, as in het.
            a.code = rows.g > 2 ? kHe : kHet;
            a.right = n.right;
            erase(i + 1);
            // The erased record is moved just past a's new right edge, so that neither overlap
            // test below applies to the joined letter.
            n.left = n.right = static_cast<int16_t>(n.right + 1);
        }
    }
    if (n.left <= a.right && n.right >= a.left) {
        if (a.code == '^')
            erase(i);
        else
            middleEdge();
    } else if (n.right <= a.left) {
        // The following record lies wholly to the left of a although their ink meets, so there is
        // no shared edge to place and it is dropped.
        erase(i + 1);
    }
}

// Compares the mark's height with the nearest record on each side that is not itself a maqaf, the
// left one first.
void Verifier::maqafRule(int i) {
    int before = i - 1, after = i + 1;
    while (has(before) && m_r[before].code == kMaqaf)
        --before;
    while (has(after) && m_r[after].code == kMaqaf)
        ++after;
    const int centre = (m_r[i].top + m_r[i].bottom) / 2;
    for (int k : {before, after}) {
        if (!has(k))
            continue;
        const float third = (m_r[k].bottom - m_r[k].top) / 3.0f;
        // The mark's centre must lie in the middle third of the neighbour: for one from 100 to
        // 130, between 110 and 120. The first neighbour that fits decides, whether or not the
        // hyphen is allowed.
        if (centre - m_r[k].top >= third && m_r[k].bottom - centre >= third) {
            if (allowed('-'))
                m_r[i].code = '-';
            return;
        }
    }
}

// The parts are column counts turned into inner edges. For a box from 100 to 130 with 12 inked, 5
// empty and 14 inked columns, the first letter ends at 112 and the second starts at 116. Nothing
// changes if a part does not exceed the threshold or there is no room.
void Verifier::threePartSplit(int i, int threshold, uint16_t pair) {
    const RunTriple t = ThreeParts(m_img, box(i));
    if (!(t.a > threshold && t.g > threshold && t.c > threshold) || !room())
        return;
    const int left = m_r[i].left, right = m_r[i].right;
    switch (pair) {
    case kBetKaf:
        split(i, kBet, left + t.a, kKaf, right - t.c);
        break;
    case kGimelResh:
        split(i, kGimel, left + t.a, kResh, right - t.c);
        break;
    default: // shin: the narrower part is vav, the other tet
        split(i, t.a <= t.c ? kVav : kTet, left + t.a, t.a <= t.c ? kTet : kVav, right - t.c);
        break;
    }
}

// The order matters: joins with neighbours come first, since they explain the stroke as part of a
// larger letter, then the shape tests, and last the position against the line, which separates vav
// from final nun and yod.
Step Verifier::vavRule(int i) {
    OCR_RES& g = m_r[i];
    if (fits(i - 1) && m_r[i - 1].code == kFinalNun) {
        const OCR_RES& p = m_r[i - 1];
        const GlyphBox joined{p.left, std::min(p.top, g.top), g.right, std::max(p.bottom, g.bottom)};
        // Ink in every column of the joined box shows that the final nun and this stroke are the
        // two parts of one qof.
        if (!EmptyColumns(m_img, joined, 1, 0, false)) {
            const int16_t left = p.left;
            erase(i - 1);
            g.code = kQof;
            g.left = left;
            return Step::Next;
        }
    }
    const Width w = widthClass(i);
    if (has(i + 1)) {
        const OCR_RES& n = m_r[i + 1];
        if (n.code == kResh && n.left - g.right < 2 && allowed(kHet)) {
            absorb(i, i + 1, kHet);
            return Step::Next;
        }
        if (n.code == kAyin && g.right >= n.left && allowed(kShin)) {
            absorb(i, i + 1, kShin);
            return Step::Next;
        }
    }
    if (w != Width::Narrow) {
        if (TopRightBar(m_img, box(i)) >= 1) {
            g.code = kDalet;
            return Step::Next;
        }
        if (ascender(i)) {
            g.code = kLamed;
            return Step::Next;
        }
    }
    const int stroke = NarrowStroke(m_img, box(i), m_d.m_narrowRatio);
    if (stroke == kDeleted) {
        erase(i);
        return Step::Next;
    }
    const bool vavBefore = i > m_d.m_lineFirst && fits(i - 1) && m_r[i - 1].code == kVav;
    if (stroke == kResh) {
        g.code = kResh;
        // A vav and a resh less than 4 pixels apart are one letter if the columns between them
        // hold ink near the top, where the roof runs; HeNotHet then chooses between he and het.
        if (vavBefore && g.left - m_r[i - 1].right < 4) {
            const int top = std::min(m_r[i - 1].top, g.top);
            if (!EmptyColumnBetween(m_img, m_r[i - 1].right, g.left, top, top + 8)) {
                absorb(i - 1, i, kHet);
                if (HeNotHet(m_img, box(i - 1)))
                    m_r[i - 1].code = kHe;
                return Step::Next;
            }
        }
        // Back lets the vav before be examined again, as its rule can join a resh on its right
        // into het. Without such a vav the glyph goes through reshRule.
        return vavBefore ? Step::Back : Step::Again;
    }
    if (stroke == '1') {
        g.code = '1';
        return Step::Next;
    }
    // A maqaf that starts left of the stroke and reaches it is read as the roof of a resh, so its
    // left edge is taken over before the mark is erased.
    if (has(i - 1) && m_r[i - 1].code == kMaqaf && m_r[i - 1].right >= g.left && m_r[i - 1].left < g.left) {
        const int16_t left = m_r[i - 1].left;
        erase(i - 1);
        g.code = kResh;
        g.left = left;
        return Step::Again;
    }
    if (w == Width::Wide)
        return Step::Next;
    const Lines l = linesAt(i);
    if (g.bottom - l.base > m2(l) && g.top - l.top < m2(l)) {
        g.code = kFinalNun;
        return Step::Again;
    }
    // Yod when the bottom is at least two fifths of the way up from the line's bottom to the
    // glyph's top. With the line's bottom at 100 and the top at 50, a bottom of 80 or less
    // qualifies.
    if ((m_d.m_lineBottom - g.bottom) * 5 >= (m_d.m_lineBottom - g.top) * 2)
        g.code = kYod;
    return Step::Next;
}

Step Verifier::yodRule(int i) {
    OCR_RES& g = m_r[i];
    const Width w = widthClass(i);
    const Height h = heightClass(i);
    if (has(i + 1)) {
        OCR_RES& n = m_r[i + 1];
        if (n.code == kResh && g.right >= n.left && allowed(kHe)) {
            absorb(i, i + 1, kHe);
            return Step::Next;
        }
        if (n.code == kYod && n.left - g.right < 2) {
            g.code = kGershayim;
            g.right = n.right;
            erase(i + 1);
        }
    }
    if (w == Width::Wide && h == Height::Tall) {
        g.code = kResh;
        return Step::Next;
    }
    const Lines l = linesAt(i);
    // A yod hangs from the top line; a stroke that comes within the margin of the base line is too
    // long for it and goes to vavRule.
    if (l.base - g.bottom < m1(l)) {
        g.code = kVav;
        return Step::Again;
    }
    // At least half of the glyph lies above the top line: with the line at 100, a glyph from 90 to
    // 108 has 10 above and 8 below and becomes geresh.
    if (l.top - g.top >= g.bottom - l.top) {
        g.code = kGeresh;
        return Step::Again;
    }
    return Step::Next;
}

Step Verifier::reshRule(int i) {
    OCR_RES& g = m_r[i];
    const Width w = widthClass(i);
    if (w != Width::Narrow) {
        if (LeftLeg(m_img, box(i)))
            g.code = kHe;
        else if (TopRightBar(m_img, box(i)) == 1)
            g.code = kDalet;
    }
    // The tests below are for narrow strokes, so a glyph classed wide is finished here.
    if (w == Width::Wide)
        return Step::Next;
    const int stroke = NarrowStroke(m_img, box(i), m_d.m_narrowRatio);
    if (stroke == kDeleted) {
        erase(i);
        return Step::Next;
    }
    g.code = static_cast<uint16_t>(stroke);
    const Lines l = linesAt(i);
    // The stroke stops at least a third of the way above the base line: with the top at 60 and the
    // base at 100, a bottom of 86 is yod and 87 is not.
    if ((l.base - g.bottom) * 3.0f >= l.base - g.top)
        g.code = kYod;
    return Step::Next;
}

Step Verifier::gereshRule(int i) {
    OCR_RES& g = m_r[i];
    if (has(i + 1) && m_r[i + 1].code == kGeresh) {
        g.code = kGershayim;
        g.right = m_r[i + 1].right;
        erase(i + 1);
    } else if (i == 0 || m_r[i - 1].code != kYod) {
        g.code = GereshNotYod(m_img, box(i)) ? kGeresh : kYod;
    } else {
        m_r[i - 1].code = kGershayim;
        m_r[i - 1].right = g.right;
        erase(i);
    }
    // Looking back is needed as well: yodRule can turn this record into a geresh after the geresh
    // before it was examined, when the pair was not yet visible.
    if (g.code == kGeresh && i > 0 && m_r[i - 1].code == kGeresh) {
        m_r[i - 1].code = kGershayim;
        m_r[i - 1].right = g.right;
        erase(i);
    }
    return Step::Next;
}

Step Verifier::gershayimRule(int i) {
    OCR_RES& g = m_r[i];
    Lines l = linesAt(i);
    // A neighbour that starts lower than the model moves the top line down to just above it. With
    // the line at 100, a neighbour at 104 gives 103, so a mark at 99 now rises 4 pixels instead of
    // 1 and can pass the margin.
    for (int k : {i - 1, i + 1})
        if (has(k) && isLetterToShin(m_r[k].code) && HebrewLetterHas(m_r[k].code, kHebrewTop))
            l.top = std::max(l.top, m_r[k].top - 1.0f);
    if (l.top - g.top >= m1(l))
        return Step::Next;
    if (DoubleYodNotGershayim(m_img, box(i), m_d.m_typicalGap) && allowed(kYod)) {
        // A pair code, not two records: splitPass divides it after the line has been walked, so
        // the two yods are not examined and joined again by yodRule.
        g.code = kYodYod;
        return Step::Next;
    }
    if (!BottomOpen(m_img, box(i), 2))
        g.code = kYod;
    return Step::Next;
}

Step Verifier::examine(int i) {
    OCR_RES& g = m_r[i];
    if (g.right <= g.left) {
        erase(i);
        return Step::Next;
    }
    if (!fits(i))
        return Step::Next;
    // Taken before touch, so the switch follows the code the record had on entry. A he or het that
    // touch makes from '!' or zayin thus reaches the default case and stays.
    const uint16_t c = g.code;
    if (i != last() && fits(i + 1) && isCharacter(m_r[i + 1].code) && m_r[i + 1].left - g.right <= 1)
        touch(i);
    switch (c) {
    case kMaqaf:
        maqafRule(i);
        return Step::Next;
    case '"':
        if (!m_d.m_hebrew)
            return Step::Next;
        g.code = kGershayim;
        return Step::Again;
    // An asterisk is read as alef where the field admits alef but not the asterisk.
    case '*':
        if (allowed('*') || !allowed(kAlef))
            return Step::Next;
        g.code = kAlef;
        return Step::Again;
    case '0':
        if (TopOpen(m_img, box(i), 3))
            g.code = kTet;
        else if (i > 0 && i < count() - 1 && (isLetter(m_r[i - 1].code) || isLetter(m_r[i + 1].code)))
            g.code = kSamekh;
        return Step::Next;
    case '1':
        // A one near a letter is tested as a vav first; if it remains a one, the digit test below
        // still applies.
        if (neighbour(i, -1, isLetter) || neighbour(i, 1, isLetter)) {
            const uint16_t v = OneNotVav(m_img, box(i)) ? '1' : kVav;
            if (v != '1' && allowed(v)) {
                g.code = v;
                return Step::Again;
            }
        }
        if (neighbour(i, -1, isDigit) || neighbour(i, 1, isDigit))
            g.code = OneNotIWithDigits(m_img, box(i)) ? '1' : 'I';
        return Step::Next;
    case '7': {
        // A vav up to 2 pixels away that reaches further down is the leg of a qof whose upper part
        // was read as seven, so its left and bottom edges are taken over.
        if (has(i - 1) && m_r[i - 1].code == kVav && m_r[i - 1].right + 1 >= g.left - 1 &&
            m_r[i - 1].bottom > g.bottom + 1) {
            const OCR_RES v = m_r[i - 1];
            erase(i - 1);
            g.code = kQof;
            g.left = v.left;
            g.bottom = v.bottom;
            return Step::Next;
        }
        const GlyphBox wide = Widen(m_img, box(i));
        // The widened box is stored whatever the tests say, and ascender then measures from its
        // top.
        setBox(i, wide);
        if (QofNotSeven(m_img, wide))
            g.code = kQof;
        else if (!isDigit(code(i + 1)) && ascender(i))
            g.code = kLamed;
        return Step::Next;
    }
    case kSheqel: {
        const RunTriple t = ThreeParts(m_img, box(i));
        if (!(t.a > 0 && t.g > 0 && t.c > 0)) {
            g.code = kShin;
            return Step::Next;
        }
        g.code = kTet;
        // Tet remains only if the array has no room for the split into vav and shin.
        if (room())
            split(i, kVav, g.left + t.a, kShin, g.right - t.c);
        return Step::Next;
    }
    case kGimel:
        // An undecided foot (-1) keeps gimel; a definite absence makes it kaf and runs the kaf
        // rule.
        if (GimelFoot(m_img, box(i)) != 0)
            return Step::Next;
        g.code = kKaf;
        return Step::Again;
    case kDalet:
        if (TopRightBar(m_img, box(i)) != 0) {
            if (widthClass(i) == Width::Narrow)
                g.code = kZayin;
            return Step::Next;
        }
        g.code = kResh;
        return Step::Again;
    case kHe: {
        const Lines l = linesAt(i);
        g.code = static_cast<uint16_t>(HeSplit(m_img, box(i), l.base, m1(l)));
        // HeSplit may have given another letter or a pair code, which must not be overwritten by
        // the choice between he and het.
        if (g.code == kHe && !HeNotHet(m_img, box(i)))
            g.code = kHet;
        return Step::Next;
    }
    case kVav:
        return vavRule(i);
    case kHet: {
        const HetSplitResult s = HetSplit(m_img, box(i));
        if (s.code == kVavResh && room()) {
            split(i, kVav, s.x1, kResh, s.x2);
            // Record i is now a vav and gets its own rule, while the new resh is reached by the
            // walk afterwards.
            return Step::Again;
        }
        if (!EmptyColumns(m_img, box(i), 2, 0, false))
            g.code = HeNotHet(m_img, box(i)) ? kHe : kHet;
        return Step::Next;
    }
    case kTet:
        g.code = static_cast<uint16_t>(TetClass(m_img, box(i)));
        if (BottomLeftFoot(m_img, box(i)))
            g.code = kAyin;
        return Step::Next;
    case kYod:
        return yodRule(i);
    case kFinalKaf:
        // Records run from left to right and Hebrew is read from right to left, so a word's last
        // letter has a space or nothing before it. A final kaf elsewhere is trimmed and examined
        // as dalet.
        if (i == 0 || m_r[i - 1].code == kSpace)
            return Step::Next;
        {
            GlyphBox b = box(i);
            FinalKafTrim(m_img, b);
            setBox(i, b);
        }
        g.code = kDalet;
        return Step::Again;
    case kKaf:
        if (i > 0 && m_r[i - 1].code == kZayin && merge(i, kMem))
            return Step::Next;
        g.code = kafOrNun(i, kKaf);
        return Step::Next;
    case kLamed: {
        const Lines l = linesAt(i);
        // Neither rising above the top line nor reaching the base: with lines at 100 and 140, a
        // top of 97 or lower on the page and a bottom of 135 or higher make it yod.
        if (l.top - g.top <= 3.0f && l.base - g.bottom >= (l.base - l.top) * 0.125f)
            g.code = kYod;
        return Step::Next;
    }
    case kFinalMem:
        // With no letter on its left the glyph can end a word, so final mem is possible; inside a
        // word the choice is between tet and samekh.
        if (i == 0 || !isLetter(m_r[i - 1].code)) {
            const GlyphBox wide = Widen(m_img, box(i));
            setBox(i, wide);
            const int s = MemOrSamekh(m_img, wide);
            g.code = s == 2 ? kSamekh : s == 1 ? g.code : kFinalMem;
        } else {
            g.code = TopOpen(m_img, box(i), 2) ? kTet : kSamekh;
        }
        return Step::Next;
    case kMem:
        if (EmptyColumns(m_img, box(i), 4, 0, false) && room()) {
            const int mid = g.left + (g.right - g.left) / 2;
            split(i, kVav, mid, kNun, mid);
        }
        return Step::Next;
    case kFinalNun: {
        const Lines l = linesAt(i);
        // A letter close on the left shows that the word goes on, so a final nun is not expected
        // there; the gap on the right must also exceed 2 pixels.
        if (i > 0 && i < count() - 1 && isLetterToShin(m_r[i - 1].code) &&
            g.left - m_r[i - 1].right < 2.0f * m_d.m_typicalGap && m_r[i + 1].left - g.right > 2) {
            g.code = kVav;
            return Step::Again;
        }
        if (g.bottom - l.base < m2(l)) {
            g.code = kVav;
            return Step::Again;
        }
        return Step::Next;
    }
    case kNun:
        if (i > 0 && (m_r[i - 1].code == kVav || m_r[i - 1].code == kZayin) && merge(i, kMem))
            return Step::Next;
        if (widthClass(i) != Width::Narrow && BottomRightFoot(m_img, box(i))) {
            g.code = kBet;
            return Step::Next;
        }
        g.code = kafOrNun(i, kNun);
        // Runs last and overrides kafOrNun, since a definite gimel foot outweighs the row and
        // column comparison.
        if (GimelFoot(m_img, box(i)) == 1)
            g.code = kGimel;
        return Step::Next;
    case kSamekh: {
        const GlyphBox wide = Widen(m_img, box(i));
        setBox(i, wide);
        const int s = MemOrSamekh(m_img, wide);
        const uint16_t v = s == 2 ? kSamekh : s == 1 ? g.code : kFinalMem;
        if (v != kSamekh && allowed(v))
            g.code = v;
        // Applied after the choice between samekh and final mem, because an open top rules out
        // both closed letters.
        if (TopOpen(m_img, box(i), 2))
            g.code = kTet;
        return Step::Next;
    }
    case kAyin:
        threePartSplit(i, 2, kBetKaf);
        return Step::Next;
    case kResh:
        return reshRule(i);
    case kShin:
        threePartSplit(i, 0, kShin);
        return Step::Next;
    case kTav: {
        const RunTriple t = ThreeParts(m_img, box(i));
        // Tested here as well as in threePartSplit, so that the he test runs when no split is
        // made.
        if (t.a > 2 && t.g > 2 && t.c > 2 && room())
            threePartSplit(i, 2, kGimelResh);
        else if (!BottomLeftFoot(m_img, box(i)) && HeNotHet(m_img, box(i)))
            g.code = kHe;
        return Step::Next;
    }
    case kGeresh:
        return gereshRule(i);
    case kGershayim:
        return gershayimRule(i);
    default:
        return Step::Next;
    }
}

void Verifier::verifyLine() {
    int i = m_d.m_lineFirst, visits = 0;
    // A rule sends the walk back only to a vav before it; the bound keeps a hostile line from turning the
    // walk into a loop between two rules.
    long budget = 16L * kMaxVisits * (m_d.m_lineLast - m_d.m_lineFirst + 2);
    // last() is read anew on each turn, because a split lengthens the line during the walk.
    while (i <= last() && budget-- > 0) {
        if (!isCharacter(m_r[i].code)) {
            ++i;
            visits = 0;
            continue;
        }
        const Step s = examine(i);
        // Two rules can hand a glyph back and forth: a vav below the base becomes final nun, and
        // the spacing test there makes it vav again. The visit count ends this after four
        // examinations.
        if (s == Step::Again && ++visits < kMaxVisits)
            continue;
        if (s == Step::Back && i > m_d.m_lineFirst) {
            --i;
            // Back starts a new count, so a cycle through Back is bounded by the budget alone.
            visits = 0;
            continue;
        }
        ++i;
        visits = 0;
    }
}

void Verifier::splitPass() {
    for (int k = m_d.m_lineFirst; k <= last(); ++k) {
        const uint16_t c = m_r[k].code;
        if (c != kYodYod && c != kVavResh && c != kYodResh)
            continue;
        // Splits never lower the record count, so once there is no room a later pair could not be
        // split either.
        if (!room())
            return;
        const int mid = (m_r[k].left + m_r[k].right) / 2;
        const uint16_t first = c == kVavResh ? kVav : kYod;
        const uint16_t second = c == kYodYod ? kYod : kResh;
        // The middle column belongs to neither half: for a box from 100 to 121 the first ends at
        // 109 and the second starts at 111.
        split(k, first, mid - 1, second, mid + 1);
        ++k;
    }
}

} // namespace

// Changes the records and m_count in place, so the array must really hold m_capacity records. The
// field is turned into one GlyphImage that serves all the lines.
void ABBYY_Analyse::VerifyHebrewGlyphs(const CImage& field, OCR_RES* records, const wchar_t* allowed) {
    if (!records || m_count <= 0)
        return;
    const GlyphImage img(field);
    Verifier v(*this, img, records, allowed);
    m_lineFirst = m_lineLast = 0;
    while (m_lineFirst < m_count) {
        // Without a line model neither pass runs, as the rules depend on the line's positions and
        // statistics.
        if (BuildLineModel(records, m_lineFirst, false, true, true)) {
            v.verifyLine();
            v.splitPass();
        }
        // Read after both passes, when m_lineLast already includes the records that splits have
        // added.
        m_lineFirst = m_lineLast + 1;
    }
}
