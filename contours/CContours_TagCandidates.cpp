// Tag candidates: small spots above the top line or below the base line of a field's letters are paired
// with the letter they belong to, judged by the mark shape tests and the diacritic-mark classifier, kept
// in the candidate tables and handed to the global tag store with the field's id.
#include "CContours.h"

#include "CImage.h"
#include "DiacriticMarks.h"
#include "DocumentGlobals.h"
#include "OCR_CdetectTags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Kind of the dots the pin-dot finder adds to a buffer.
constexpr UINT16 kPinDotKind = 30;

void setUpTag(SPOT_INFO& s, unsigned v) {
    s.Flags = (s.Flags & ~SF_UPTAG) | ((v << 16) & SF_UPTAG);
}

void setLowTag(SPOT_INFO& s, unsigned v) {
    s.Flags = (s.Flags & ~SF_LOWTAG) | ((v << 19) & SF_LOWTAG);
}

bool boxInside(const SPOT_INFO& in, const SPOT_INFO& out) {
    return in.Left >= out.Left && in.Top >= out.Top && in.Right <= out.Right && in.Bottom <= out.Bottom;
}

void addTag(int fieldId, LONG l, LONG t, LONG r, LONG b, int above, int below, int kind, int bufN, int spot1,
            int spot2) {
    const RECT box{l, t, r, b};
    g_detectTags.AddTag(static_cast<uint16_t>(fieldId), &box, static_cast<uint8_t>(above),
                        static_cast<uint8_t>(below), static_cast<uint8_t>(kind), static_cast<uint8_t>(bufN),
                        static_cast<int16_t>(spot1), static_cast<int16_t>(spot2));
}

// The state indices with mark rules of their own, named as in the European state list (identity cards
// by their state, passports by their issuing state); a rule applies to its index in every group.
enum MarkState : int {
    kAustria = 2,
    kBelgium = 4,
    kBosnia = 5,
    kCroatia = 7,
    kCyprus = 8,
    kCzech = 9,
    kFrance = 14,
    kGermany = 15,
    kHolland = 18,
    kIceland = 21,
    kKosovo = 25,
    kLithuania = 28,
    kPhilippines = 30, // no European state has index 30; in the Asian group's list it is the Philippines
    kMoldova = 32,
    kNorway = 34,
    kPoland = 35,
    kPortugal = 36,
    kRomania = 37,
    kSerbia = 39,
    kSlovakia = 40,
    kSlovenia = 41,
    kSpain = 42,
    kSweden = 43,
    kSwitzerland = 44,
    kTurkey = 45,
};

// The document group of passports, whose rules read the passport's issuing state.
constexpr int kPassportGroup = 10;

// A spot under examination as a mark: its group box (cut back and moved by the letter search of an open
// piece) and what the letter search found.
struct MarkCandidate {
    int spot = -1;
    bool open = false; // an open piece of contour, not a traced closed spot
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool above = false, below = false;
    bool rim = false; // a dot the pin-dot finder added
    int letter = -1;  // the largest letter found (the spot itself when none)
    int letterCount = 0;
    bool internal = false;
    float letterGrad = 0; // GradAv of the letter
    float markGrad = 0;   // GradAv of the mark
};

// A letter's group box as the letter search tests it (widened for a thin letter, its top moved for an
// open piece) and its height and width as taken before either change.
struct LetterBox {
    int x0, y0, x1, y1;
    int w, h;
};

// The mark-above tests of one entry between its start and its completion: the letter's box measures
// and what the dot-or-accent decision found.
struct AboveMark {
    bool sameStroke = false;  // the mark continues the letter's stroke
    bool reach = false;       // the mark reaches the chain's top
    int markW = 0, markH = 0; // before an open piece is cut to the letter's columns
    int letterCentre = 0;
    bool offCentre = false;
    bool dotLike = false;
};

// One call of the tag-candidate search: the field, the line and the state rules in force, with the
// reference top and the top-line test that the call may change for its remaining spots.
class MarkSearch {
public:
    MarkSearch(CContours& contours, int bufN, int fieldId, CImage& img, bool bAbove, bool bBelow,
               const RECT& rect, int topY, int bottomY, bool bTopLineTest, int chainTop)
        : m_c(contours), m_buf(bufN), m_field(fieldId), m_img(img), m_wantAbove(bAbove), m_wantBelow(bBelow),
          m_rect(rect), m_topY(topY), m_bottomY(bottomY), m_topLineTest(bTopLineTest), m_chainTop(chainTop),
          m_spots(contours.pSpots[bufN]),
          m_nSpots(std::min(contours.nSpots[bufN], contours.maxSpotIdx[bufN] + 1)),
          m_state(workingDocState()), m_current(g_docState), m_passport(g_docGroup == kPassportGroup),
          m_h(bottomY - topY + 1), m_mid((rect.top + rect.bottom) >> 1), m_half(m_mid - rect.top),
          m_upperLim(rect.top - (m_half >> 1)), m_lowerLim(rect.bottom + (m_half >> 1)) {
        if (m_passport && m_state != kPoland)
            m_topLineTest = false;
        m_openPieces =
            m_current == kSlovenia || m_state == kSweden || m_state == kSlovakia || m_state == kTurkey;
    }

    int spotCount() const { return m_nSpots; }
    bool boxAndSide(int i, MarkCandidate& m) const;
    void findLetter(MarkCandidate& m) const;
    bool pairAccepted(const MarkCandidate& m) const;
    void markAbove(MarkCandidate& m);
    void markBelow(const MarkCandidate& m);
    void resolveDotPairs(int startCount);

private:
    bool letterTest(const MarkCandidate& m, const SPOT_INFO& k, int ky0, int ky1) const;
    bool rimLetter(const MarkCandidate& m, const SPOT_INFO& k, const LetterBox& b) const;
    bool closedAboveLetter(const MarkCandidate& m, const SPOT_INFO& k, const LetterBox& b) const;
    TAG_CANDIDATE& startEntry(TAG_CANDIDATE* table, int count, const MarkCandidate& m);
    bool strokeAndReferenceTop(const MarkCandidate& m, AboveMark& a);
    bool positionHolds(const MarkCandidate& m, const AboveMark& a) const;
    bool dotOrAccent(MarkCandidate& m, AboveMark& a) const;
    void classify(const MarkCandidate& m, const AboveMark& a, TAG_CANDIDATE& e) const;
    void dotLikeKinds(const MarkCandidate& m, const AboveMark& a, TAG_CANDIDATE& e) const;
    void tag(LONG l, LONG t, LONG r, LONG b, int above, int below, int kind, int spot1, int spot2) const {
        addTag(m_field, l, t, r, b, above, below, kind, m_buf, spot1, spot2);
    }
    const SPOT_INFO& letterOf(const MarkCandidate& m) const { return m_spots[m.letter]; }
    bool stateIs(int s) const { return m_state == s; }
    bool passportStateIs(int s) const { return m_passport && m_state == s; }

    CContours& m_c;
    const int m_buf, m_field;
    CImage& m_img;
    const bool m_wantAbove, m_wantBelow;
    const RECT& m_rect;
    int m_topY;
    const int m_bottomY;
    bool m_topLineTest;
    const int m_chainTop;
    SPOT_INFO* const m_spots;
    const int m_nSpots;
    const int m_state;   // the state whose rules apply
    const int m_current; // the current state, also in the passport group
    const bool m_passport;
    const int m_h, m_mid, m_half, m_upperLim, m_lowerLim;
    bool m_openPieces = false;
};

// Box and side: the spot's group box lies in the band above the field's middle (a mark above) or below
// it (a mark below) and within the field sideways.
bool MarkSearch::boxAndSide(int i, MarkCandidate& m) const {
    const SPOT_INFO& s = m_spots[i];
    if (s.Flags & SF_INTERNAL)
        return false;
    m.spot = i;
    m.open = !(s.Flags & SF_TRACED);
    if (m.open && !(m_openPieces && s.Level != 0))
        return false;
    int total;
    m_c.Get_Spot_RectParams(m_spots, i, total, m.x0, m.y0, m.x1, m.y1);
    if (m.open && m.y0 == s.Top && m.y1 > s.Bottom + 3) {
        m.x0 = std::max<int>(m.x0, s.Left);
        m.x1 = std::min<int>(m.x1, s.Right);
        m.y1 = std::min<int>(m.y1, s.Bottom);
    }
    const int y0 = m.y0, y1 = m.y1;
    m.above = m_wantAbove && m_upperLim < y1 &&
              (m.open ? (y1 <= m_mid && y1 - y0 <= m_half) : (y1 < m_mid && y1 - y0 < m_half));
    m.below = m_wantBelow && m_mid < y0 && y0 < m_lowerLim && y1 - y0 < m_half;
    if (!(m.above || m.below) || !(m_rect.left - 2 <= m.x0 && m.x1 <= m_rect.right + 2))
        return false;
    m.rim = s.Kind == kPinDotKind;
    return true;
}

// The letter test of every side: a mark below lies under the letter, close to it, at most two thirds of
// its own height apart; a closed mark has the letter's outer-contour kind.
bool MarkSearch::letterTest(const MarkCandidate& m, const SPOT_INFO& k, int ky0, int ky1) const {
    const int y0 = m.y0, y1 = m.y1;
    if (!m.above) {
        const bool under = (stateIs(kPortugal) ? ky1 < y0 : ky1 <= y0) && ky0 < y1 &&
                           y0 - ky1 <= (m_h >> 2) && 1.5 * (y1 - y0) <= y0 - ky0;
        if (!under)
            return false;
    }
    return m.open || (k.Flags & SF_OUTER) == (m_spots[m.spot].Flags & SF_OUTER);
}

// A pin dot belongs to a thin letter of its own width whose top it shares or sits just above.
bool MarkSearch::rimLetter(const MarkCandidate& m, const SPOT_INFO& k, const LetterBox& b) const {
    return std::abs(m.x0 - b.x0) < 3 && std::abs(m.x1 - b.x1) < 3 &&
           (std::abs(m.y0 - b.y0) < 3 || b.y0 - m.y1 < 5) && 3 * b.w < b.h && letterTest(m, k, b.y0, b.y1);
}

// A closed mark above a letter: the state's own shape rule, the overlap with the letter's top, and a
// gap to the letter of at most a quarter of the line height.
bool MarkSearch::closedAboveLetter(const MarkCandidate& m, const SPOT_INFO& k, const LetterBox& b) const {
    const int x0 = m.x0, y0 = m.y0, x1 = m.x1, y1 = m.y1;
    const int ky0 = b.y0, ky1 = b.y1, kh = b.h, kw = b.w;
    if (stateIs(kIceland) && !(y1 - y0 + 1 < kh && m.markGrad >= 30))
        return false;
    if (stateIs(kPortugal) && !(x0 < k.Right))
        return false;
    if (stateIs(kHolland) && !(2 * (y1 - y0) + 2 < kh || kh >= 2 * kw))
        return false;
    const int gap = stateIs(kSweden) ? 6 : passportStateIs(kAustria) ? 8 : stateIs(kSlovakia) ? 4 : 2;
    if (stateIs(kSlovakia)) {
        if (y1 >= ky0 + 4)
            return false;
        if (!(y1 < ky0 + 2 || x1 - x0 + 5 < kw))
            return false;
    } else if (stateIs(kPortugal) || stateIs(kCzech) || stateIs(kRomania)) {
        if (y1 > ky0 + gap)
            return false;
    } else if (y1 >= ky0 + gap) {
        return false;
    }
    const int lim = stateIs(kRomania) ? (2 * m_h) / 7 : m_h >> 2;
    if (ky1 > y0 && ky0 - y1 <= lim && 2 * (y1 - y0) <= m_bottomY - y1)
        return (!stateIs(kBelgium) || 3 * kw < kh) && letterTest(m, k, ky0, ky1);
    return false;
}

// Find its letter: of the traced spots near the mark that pass the letter tests, the largest (by area,
// for an open piece by path length); an open piece is cut back to the part above the letter's top.
void MarkSearch::findLetter(MarkCandidate& m) const {
    const int i = m.spot;
    const SPOT_INFO& mark = m_spots[i];
    m.letter = i;
    m.letterCount = 0;
    m.internal = false;
    m.letterGrad = 0;
    m.markGrad = mark.GradAv;
    long long maxMeasure = m.open ? static_cast<long long>(mark.PathLen) : mark.Area;
    for (int k = 0; k < m_nSpots; ++k) {
        const SPOT_INFO& K = m_spots[k];
        if (!(K.Flags & SF_TRACED) || (K.Flags & SF_INTERNAL))
            continue;
        int kt, kx0, ky0, kx1, ky1;
        m_c.Get_Spot_RectParams(m_spots, k, kt, kx0, ky0, kx1, ky1);
        const int kh = ky1 - ky0 + 1, kw = kx1 - kx0 + 1;
        if (m.open && k != i && kx0 - 2 <= mark.Left && mark.Right <= kx1 + 2) {
            if (ky0 == m.y0 && m.y1 + 3 < ky1) {
                ky0 = m.y0 + 3;
            } else if (m.y0 < ky0 && ky0 < m.y1) {
                m.y1 = ky0 - 3;
                m.x0 = mark.Left, m.x1 = mark.Right;
                if (m.y1 < m.y0)
                    continue;
            }
        }
        const bool thin = m.open ? 2.8 * kw < kh : 3 * kw < kh;
        if (thin && !m.rim)
            kx0 -= kw, kx1 += kw;
        const bool near = kx0 - 2 <= m.x0 && m.x1 <= kx1 + 2 && ky0 < m_lowerLim && ky1 > m_upperLim &&
                          k != i && ky1 - ky0 <= 2 * (m_lowerLim - m_upperLim);
        if (!near)
            continue;
        if (kx0 <= m.x0 && m.x1 <= kx1 && ky0 <= m.y0 && m.y1 <= ky1 && kx1 - kx0 < 2 * (ky1 - ky0))
            m.internal = m_c.bIsItInternalSpot(m_buf, k, m_buf, i);
        const LetterBox b{kx0, ky0, kx1, ky1, kw, kh};
        bool isLetter = false;
        if (m.open) {
            if (std::abs(m.y0 - m.y1) < 2 && ky0 < m.y0 && m.y0 < ky1) {
                // A flat piece inside the letter's rows takes the letter's top.
                m.internal = false;
                const int oldY0 = m.y0;
                const bool twoRows = m.y1 - m.y0 == 1;
                std::swap(m.y0, ky0);
                if (twoRows)
                    m.y1 = oldY0;
            }
            if (m.above && m_current == kSlovakia && !(ky0 <= m.y0 && m.x1 <= kx1 && kx0 <= m.x0))
                continue;
            if (!m.above)
                isLetter = letterTest(m, K, ky0, ky1);
            else if (m.rim)
                isLetter = rimLetter(m, K, LetterBox{kx0, ky0, kx1, ky1, kw, kh});
            else
                isLetter = m.y1 < ky0 + 2 && m.y0 != m.y1 && m.y0 < ky1 && ky0 - m.y1 <= (m_h >> 2) &&
                           2 * (m.y1 - m.y0) <= m_bottomY - m.y1 && letterTest(m, K, ky0, ky1);
        } else if (!m.above) {
            isLetter = letterTest(m, K, ky0, ky1);
        } else if (m.rim) {
            isLetter = rimLetter(m, K, b);
        } else {
            isLetter = closedAboveLetter(m, K, b);
        }
        if (!isLetter)
            continue;
        m.letterCount = std::min(m.letterCount + 1, 10);
        const long long measure = m.open ? static_cast<long long>(K.PathLen) : K.Area;
        if (measure > maxMeasure) {
            m.letter = k, maxMeasure = measure, m.letterGrad = K.GradAv;
        }
    }
}

// Accept the pair: a letter was found, the mark is not inside it, and the mark is neither much weaker
// nor much stronger in contrast than its letter.
bool MarkSearch::pairAccepted(const MarkCandidate& m) const {
    const SPOT_INFO& L = letterOf(m);
    const float gm = m.markGrad, g = m.letterGrad;
    float limit = 3 * gm;
    if (!m.open && (stateIs(kBelgium) || (stateIs(kSweden) && !m_passport))) {
        limit = 2 * gm;
        if (stateIs(kSweden) && 3 * (L.Right - L.Left + 1) < L.Bottom - L.Top + 1)
            limit = 3 * gm;
    }
    return !(m.internal || m.letterCount == 0 || !(g < limit) || !(gm < 2.5f * g));
}

// The candidate entry at the end of a table, counted only when the mark is kept; the mark's path is
// made 8-connected.
TAG_CANDIDATE& MarkSearch::startEntry(TAG_CANDIDATE* table, int count, const MarkCandidate& m) {
    TAG_CANDIDATE& e = table[count];
    e.bufN = static_cast<UINT8>(m_buf);
    e.Kind = 0;
    e.MarkSpot = static_cast<UINT16>(m.spot);
    e.CharSpot = static_cast<UINT16>(m.letter);
    m_c.Minimaize_Contours_Length(m_buf, m.spot);
    return e;
}

// A mark above: whether it continues the letter's stroke, whether it reaches the chain's top, and the
// reference top and top-line test that some states move for the rest of the call. False gives the
// mark up.
bool MarkSearch::strokeAndReferenceTop(const MarkCandidate& m, AboveMark& a) {
    const SPOT_INFO& M = m_spots[m.spot];
    const SPOT_INFO& L = letterOf(m);
    const int letterW = L.Right - L.Left + 1;
    a.sameStroke = false;
    if ((L.Top == M.Bottom + 1 && m.y0 - m_topY == 1) ||
        (m_current == kSlovenia && L.Top == M.Bottom && letterW > 10))
        a.sameStroke = m_c.bCheckForSameDir(m_spots, m.spot, m.letter, M.Bottom, L.Top);
    if (!m.open) {
        if (L.Top == M.Bottom + 1 && stateIs(kBelgium) && letterW > 10)
            a.sameStroke = m_c.bCheckForSameDir(m_spots, m.spot, m.letter, M.Bottom, L.Top);
        if (stateIs(kSweden) && L.Top == M.Bottom)
            m_topLineTest = true;
    } else if (stateIs(kSweden) && !m_topLineTest && m_topY == m_chainTop) {
        a.sameStroke = !((m.y0 < m_topY || letterW > 9) && m.y1 > m_chainTop - 3);
    }
    a.reach = stateIs(kTurkey) || m.y1 >= m_chainTop - 3;
    if (stateIs(kGermany) && m.x1 - m.x0 + 1 > 10)
        return false;
    if (!m.open) {
        if (passportStateIs(kAustria))
            m_topY = m.y0;
        if (stateIs(kRomania) && m_topY - m_chainTop > 20)
            m_topY = m_chainTop;
    }
    return true;
}

// Position test: the mark's top against the reference top, by the state's band; with the top-line
// test the mark must start above the line's top.
bool MarkSearch::positionHolds(const MarkCandidate& m, const AboveMark& a) const {
    const int y0 = m.y0, y1 = m.y1;
    const int d = y0 - m_topY;
    if (m.open)
        return m_topLineTest ? y0 < m_topY : ((stateIs(kSlovakia) ? d > -11 : d < 5) && !a.sameStroke);
    const SPOT_INFO& L = letterOf(m);
    bool pos = d < 5;
    bool top = (stateIs(kSpain) || stateIs(kCroatia) || stateIs(kLithuania)) ? y0 <= m_topY : y0 < m_topY;
    if (stateIs(kSpain) && L.Bottom <= m_topY)
        return false;
    if (m_wantBelow && m_topLineTest && stateIs(kCyprus))
        top = true;
    const int lh1 = L.Bottom - L.Top + 1;
    const int lw0 = L.Right - L.Left;
    const int W = m.x1 - m.x0 + 1;
    if (passportStateIs(kKosovo) || passportStateIs(kNorway) || stateIs(kSweden)) {
        pos = -10 < d && d < 5;
    } else if (passportStateIs(kSpain) || passportStateIs(kBosnia) || stateIs(kPhilippines)) {
        pos = -8 < d && d < 5;
    } else if (passportStateIs(kCzech) || stateIs(kRomania)) {
        pos = -15 < d && d < 5 && L.Top - m_topY < 15;
    } else if (passportStateIs(kSlovakia)) {
        pos = d <= 10;
    } else if (stateIs(kSlovakia)) {
        pos = y0 != m_topY || y1 <= L.Top;
    } else if (stateIs(kPortugal) && lh1 < 3 * lw0 + 3) {
        pos = -10 < d && d < 5;
        top = L.Top - m_topY < 5 && d > -10;
        if (L.Top == y1 && y1 - m_topY >= 3)
            return false;
        if (L.Top == m_chainTop && d <= -9)
            pos = true;
    } else if (stateIs(kPortugal)) {
        pos = -9 < d && d < 6 && W < 2 * lw0 + 2;
        top = L.Top - m_topY < 5 && d > -9 && W < 2 * lw0 + 2;
    } else if (stateIs(kBelgium)) {
        if (y0 == m_chainTop)
            pos = y1 < m_topY && d < 5;
        else if (d == 4)
            pos = true;
        else
            pos = y1 <= m_topY && -12 < d && d < 5;
    } else if (stateIs(kSwitzerland) && m_chainTop == m_topY) {
        pos = d < 8;
    }
    if (passportStateIs(kPoland))
        top = y0 <= m_topY && d > -10;
    return (m_topLineTest && top && a.reach) || (!m_topLineTest && pos && !a.sameStroke);
}

// Dot or accent: whether the mark is dot-like (resolved by the pair pass) or goes to the classifier, by
// its shape, its width against the letter's and the state's rules. False gives the mark up. An open
// piece of a narrow letter in the Slovenian current state is cut to the letter's columns.
bool MarkSearch::dotOrAccent(MarkCandidate& m, AboveMark& a) const {
    const SPOT_INFO& M = m_spots[m.spot];
    const SPOT_INFO& L = letterOf(m);
    a.markW = m.x1 - m.x0 + 1;
    a.markH = m.y1 - m.y0 + 1;
    const int W = a.markW;
    const int lw = L.Right - L.Left, lh = L.Bottom - L.Top;
    const int LW = lw + 1;
    a.letterCentre = (L.Left + L.Right) >> 1;
    const int c = a.letterCentre;
    a.offCentre = false;
    if (m.y0 >= m_topY) {
        bool lowEnd;
        if (m.open) {
            const int prev = L.PrevInChain;
            lowEnd =
                m.y1 >= L.Top && (prev >= 0 && prev < m_nSpots ? m.y0 >= m_spots[prev].Top : m.y0 >= m.y1);
        } else {
            lowEnd = m.y1 >= L.Top;
        }
        a.offCentre = m.x1 < c + 3 || c < m.x0 + 3 || lowEnd;
    }
    const double ratio = LW <= 10 ? 1.0 : std::max(0.333, 1.333 - 0.045 * LW);
    bool narrow = LW <= 10 || W <= ratio * LW;
    const bool dot = m_c.bIsItDotSpot(m_spots, m.spot);
    bool dotLike;
    if (m.open) {
        if (m_current == kPortugal || m_current == kSlovenia)
            narrow = LW <= 10 || 3 * lw <= lh;
        if (m_current == kSlovenia && narrow) {
            if (L.Right <= M.Left || L.Top + 1 < M.Bottom)
                return false;
            m.x0 = std::max<int>(m.x0, L.Left);
            m.x1 = std::min<int>(m.x1, L.Right);
            dotLike = true;
        } else if (m_current == kSlovakia) {
            dotLike = dot && narrow && LW <= 10 && 2 * lw <= lh;
        } else {
            dotLike = dot && narrow;
        }
    } else if (m_current == kSlovenia) {
        dotLike = LW <= 10 || lh >= (5 * lw) >> 1;
    } else if (stateIs(kCzech)) {
        if (!dot)
            dotLike = false;
        else if (!narrow)
            dotLike = true;
        else if (LW > 10 || 3 * lw > lh)
            dotLike = M.nInnerSpots > 0 ||
                      (m_c.CheckVerticalSymmetry(m_spots, m.letter) && m_c.CheckCircularity(m_spots, m.spot));
        else
            dotLike = true;
    } else if (stateIs(kBosnia) && dot && narrow) {
        dotLike = LW < 10 && 2 * lw < lh;
    } else if (passportStateIs(kSlovakia) && dot && narrow && LW > 10) {
        return false;
    } else if ((m_current == kSlovakia || m_current == kPortugal || stateIs(kSpain)) && dot && narrow) {
        dotLike = LW <= 15 && 2 * lw <= lh;
    } else if (m_current == kSwitzerland) {
        dotLike = dot;
    } else {
        dotLike = dot && narrow;
    }
    a.dotLike = dotLike || m.rim;
    return true;
}

// Classify: two merged dots by their direction function, else the diacritic-mark classifier over a box
// that takes in the letter's columns as the state asks; a mark the classifier calls a dot is left
// dot-like for the pair pass, without a tag of its own.
void MarkSearch::classify(const MarkCandidate& m, const AboveMark& a, TAG_CANDIDATE& e) const {
    SPOT_INFO& M = m_spots[m.spot];
    const SPOT_INFO& L = letterOf(m);
    const int x0 = m.x0, y0 = m.y0, x1 = m.x1, y1 = m.y1;
    const int H = a.markH, W = a.markW;
    const int lw = L.Right - L.Left, lh = L.Bottom - L.Top;
    LONG bl = x0 - 1, bt = y0 - 1, br = x1 + 1, bb = y1 + 34;
    setUpTag(M, 3);
    if (W >= 2 * H - 2 && m_c.bCheckForCombinedDotsSpot(M.DirAngles)) {
        e.Kind = kTagDiaeresis;
        tag(bl, bt, br, bb, 1, 0, kTagDiaeresis, m.spot, m.spot);
        return;
    }
    RECT cb{x0 - 1, y0 - 1, x1 + 1, y1 + 1};
    if (m.open) {
        cb.left = std::min<LONG>(x0 - 1, L.Left);
        cb.right = std::max<LONG>(x1 + 1, L.Right);
    } else if ((stateIs(kCroatia) || stateIs(kHolland) || stateIs(kLithuania)) && lw > 20) {
        // Over a wide letter the box takes in the letter's end the mark sits nearer to.
        const int dl = std::abs(static_cast<int>(cb.left) - L.Left);
        const int dr = std::abs(static_cast<int>(cb.right) - L.Right);
        if (dl > dr) {
            if (!stateIs(kLithuania))
                cb.right = std::max<LONG>(cb.right, L.Right);
            cb.left -= 3;
        } else if (dl < dr) {
            cb.left = std::max<LONG>(cb.left, L.Left);
            cb.right += 3;
        } else if (stateIs(kLithuania)) {
            cb.right = std::max<LONG>(cb.right, L.Right);
            cb.left = std::min<LONG>(cb.left, L.Left);
        }
    } else {
        cb.right = std::max<LONG>(cb.right, L.Right);
        cb.left = stateIs(kCzech) ? std::max<LONG>(L.Left, cb.left - 3) : std::min<LONG>(cb.left, L.Left);
    }
    const bool narrowLetter = !m.open && stateIs(kRomania) && lh > 1.5 * lw && lw < 13;
    int threshold = 250;
    int kind = ClassifyDiacriticMark(m_img, m_buf, &cb, &threshold, false, narrowLetter);
    bool classifiedDot = false;
    if (!m.open && (stateIs(kRomania) || stateIs(kNorway)) && kind == kTagDot) {
        if (stateIs(kRomania) && lh > 2.5 * lw && lw < 13)
            kind = 0;
        else if (stateIs(kNorway) && (lw > 13 || 3 * lw > lh))
            kind = kTagRing;
        else
            classifiedDot = true;
    } else if (kind == kTagDot) {
        classifiedDot = true;
    }
    if (classifiedDot) {
        e.Kind = kTagDot;
        return;
    }
    if (m_current == kRomania && a.offCentre)
        kind = 0;
    if (!m.open && stateIs(kCzech) && kind == kTagCaron) {
        bl = M.Left - 1;
        br = M.Right + 1;
    } else if (!m.open && kind == 0 && stateIs(kGermany)) {
        kind = lh + 1 > 2 * lw + 2 ? kTagDot : kTagDiaeresis;
    }
    m_c.bCheckForDecomposedChar(m_spots, m.letter, m.spot, kind);
    bb = std::min<LONG>(y1 + 34, m_bottomY);
    e.Kind = static_cast<UINT8>(kind);
    tag(bl, bt, br, bb, 1, 0, kind, m.spot, -1);
}

// Dot-like: kind 7, resolved by the pair pass; a small dot right of a wide letter's centre is two dots
// in the French current state, and a dot over a wide letter a ring in the states that write rings.
void MarkSearch::dotLikeKinds(const MarkCandidate& m, const AboveMark& a, TAG_CANDIDATE& e) const {
    const SPOT_INFO& M = m_spots[m.spot];
    const SPOT_INFO& L = letterOf(m);
    const int H = a.markH, W = a.markW;
    const int LW = L.Right - L.Left + 1;
    const LONG bl = m.x0 - 1, bt = m.y0 - 1, br = m.x1 + 1, bb = m.y1 + 34;
    e.Kind = kTagDot;
    if (m_current == kFrance) {
        if (LW > 10 && M.Left > a.letterCentre && W <= 4 && H <= 4) {
            e.Kind = kTagDiaeresis;
            tag(bl, bt, br, bb, 1, 0, kTagDiaeresis, m.spot, m.spot);
        }
    } else if (!m.open && (m_current == kNorway || stateIs(kCzech) || stateIs(kLithuania)) && LW > 10) {
        e.Kind = kTagRing;
        tag(bl, bt, br, bb, 1, 0, kTagRing, m.spot, m.spot);
    }
}

// A mark above, from its entry's start to its completion (its box widened by 1 and counted); a mark
// given up on the way leaves its entry to be overwritten.
void MarkSearch::markAbove(MarkCandidate& m) {
    TAG_CANDIDATE& e = startEntry(m_c.tagCands, m_c.nTagCands, m);
    AboveMark a;
    if (!strokeAndReferenceTop(m, a) || !positionHolds(m, a) || !dotOrAccent(m, a))
        return;
    if (a.dotLike)
        dotLikeKinds(m, a, e);
    else
        classify(m, a, e);
    e.Box[0] = static_cast<INT16>(m.x0 - 1);
    e.Box[1] = static_cast<INT16>(m.y0 - 1);
    e.Box[2] = static_cast<INT16>(m.x1 + 1);
    e.Box[3] = static_cast<INT16>(m.y1 + 1);
    if (passportStateIs(kSpain) && e.Kind == kTagHat)
        e.Box[3] = static_cast<INT16>(e.Box[3] + 4);
    ++m_c.nTagCands;
}

// Mark below: kept (kind 8, set aside) when it reaches below the base line as the state asks.
void MarkSearch::markBelow(const MarkCandidate& m) {
    TAG_CANDIDATE& e = startEntry(m_c.lowTagCands, m_c.nLowTagCands, m);
    const int x0 = m.x0, y0 = m.y0, x1 = m.x1, y1 = m.y1;
    const int ex = y1 - m_bottomY;
    bool accepted;
    if (m.open)
        accepted = ex > 1;
    else if (stateIs(kHolland))
        accepted = ex > 2;
    else if (stateIs(kRomania))
        accepted = 1 < ex && ex < 20;
    else if (stateIs(kPoland))
        accepted = ex > 1 && y0 < m_bottomY - 1;
    else if (stateIs(kPortugal))
        accepted = y0 - m_bottomY < 4;
    else
        accepted = ex > 1;
    if (!accepted)
        return;
    setLowTag(m_spots[m.spot], 3);
    e.Kind = kTagSetAside;
    tag(x0 - 1, y0 - 8, x1 + 1, y1, 0, 1, kTagSetAside, m.spot, -1);
    e.Box[0] = static_cast<INT16>(x0 - 1);
    e.Box[1] = static_cast<INT16>(y0 - 1);
    e.Box[2] = static_cast<INT16>(x1 + 1);
    e.Box[3] = static_cast<INT16>(y1 + 1);
    ++m_c.nLowTagCands;
}

// Pairs of dots over one letter, over the entries this call added: two dots side by side over the same
// letter become one mark (two dots, or what the classifier or the state makes of the pair); a dot
// without a partner gets a dot tag of its own. The pair's second entry meets the pair again and adds a
// second tag with the spots exchanged.
void MarkSearch::resolveDotPairs(int startCount) {
    TAG_CANDIDATE* const tagCands = m_c.tagCands;
    const int nTagCands = m_c.nTagCands;
    for (int j = startCount; j < nTagCands; ++j) {
        TAG_CANDIDATE& ej = tagCands[j];
        if (ej.Kind != kTagDot && ej.Kind != kTagDiaeresis)
            continue;
        SPOT_INFO& mj = m_spots[ej.MarkSpot];
        int partner = -1;
        for (int m = startCount; m < nTagCands; ++m) {
            if (m == j || tagCands[m].CharSpot != ej.CharSpot)
                continue;
            const SPOT_INFO& mm = m_spots[tagCands[m].MarkSpot];
            if (mj.Right <= mm.Left || mm.Right <= mj.Left) {
                partner = m;
                break;
            }
        }
        if (partner >= 0) {
            TAG_CANDIDATE& em = tagCands[partner];
            SPOT_INFO& mm = m_spots[em.MarkSpot];
            setUpTag(mj, 2);
            setUpTag(mm, 2);
            int kind = kTagDiaeresis;
            if (stateIs(kBosnia) || stateIs(kPortugal) || stateIs(kRomania) || stateIs(kSlovakia)) {
                RECT u{std::min(mj.Left, mm.Left) - 2, std::min(mj.Top, mm.Top) - 2,
                       std::max(mj.Right, mm.Right) + 2, std::max(mj.Bottom, mm.Bottom) + 2};
                int threshold = 250;
                const int k2 = ClassifyDiacriticMark(m_img, m_buf, &u, &threshold, false, false);
                if (k2 > 0)
                    kind = k2;
            } else if (stateIs(kMoldova) || stateIs(kNorway) || stateIs(kSerbia) || stateIs(kSlovenia)) {
                kind = kTagDot;
            }
            ej.Kind = em.Kind = static_cast<UINT8>(kind);
            tag(std::min(mj.Left, mm.Left), std::min(mj.Top, mm.Top), std::max(mj.Right, mm.Right),
                std::min<LONG>(std::max(mj.Bottom, mm.Bottom) + 30, m_bottomY), 1, 0, kind, ej.MarkSpot,
                em.MarkSpot);
        } else if (ej.Kind != kTagDiaeresis) {
            tag(mj.Left, mj.Top, mj.Right, mj.Bottom + 30, 1, 0, kTagDot, ej.MarkSpot, -1);
        }
    }
}

} // namespace

void CContours::Clear_TagsCandidate() {
    nTagCands = 0;
    nLowTagCands = 0;
}

void CContours::SelectMajorityTags(int) {
    g_detectTags.SelectMajorityTags();
}

void CContours::Find_TagsCandidate(CImage& img, int bufN, int fieldId) {
    if (!validBuf(bufN) || !pChains[bufN])
        return;
    for (int c = std::max(firstChain[bufN], 0); c < nChains[bufN] && c <= maxChainIdx[bufN]; ++c) {
        CHAIN_INFO& ch = pChains[bufN][c];
        if (ch.Stat != kChainValid)
            continue;
        RECT box{ch.Left, ch.Top, ch.Right, ch.Bottom};
        Find_RectTagsCandidate(bufN, fieldId, img, true, false, box,
                               static_cast<int>(ch.TopModeYAtCenter + 0.5f),
                               static_cast<int>(ch.BotModeYAtCenter + 0.5f), false, -1);
    }
}

void CContours::bCheckForDecomposedChar(SPOT_INFO* spots, int charSpot, int markSpot, int& kind) {
    const SPOT_INFO& c = spots[charSpot];
    const SPOT_INFO& s = spots[markSpot];
    for (int e = 0; e < nTagCands; ++e) {
        TAG_CANDIDATE& tc = tagCands[e];
        if (!validBuf(tc.bufN) || !pSpots[tc.bufN] || tc.CharSpot >= nSpots[tc.bufN] ||
            tc.MarkSpot >= nSpots[tc.bufN])
            continue;
        const SPOT_INFO& ec = pSpots[tc.bufN][tc.CharSpot];
        const SPOT_INFO& em = pSpots[tc.bufN][tc.MarkSpot];
        if (boxInside(c, ec) && boxInside(s, ec))
            kind = 0;
        else if (boxInside(ec, c) && boxInside(em, c))
            tc.Kind = 0;
    }
}

void CContours::Find_RectTagsCandidate(int bufN, int fieldId, CImage& img, bool bAbove, bool bBelow,
                                       RECT& rect, int topY, int bottomY, bool bTopLineTest, int chainTop) {
    if (!validBuf(bufN) || !pSpots[bufN])
        return;
    MarkSearch search(*this, bufN, fieldId, img, bAbove, bBelow, rect, topY, bottomY, bTopLineTest, chainTop);
    const int startCount = nTagCands;
    for (int i = 0; i < search.spotCount(); ++i) {
        MarkCandidate m;
        if (!search.boxAndSide(i, m))
            continue;
        search.findLetter(m);
        if (!search.pairAccepted(m))
            continue;
        SPOT_INFO& mark = pSpots[bufN][i];
        setUpTag(mark, m.above ? 1 : 0);
        setLowTag(mark, m.below ? 1 : 0);
        // A spot lies either above the field's middle or below it, never both.
        if (m.above && nTagCands < kMaxTagCands)
            search.markAbove(m);
        if (m.below && nLowTagCands < kMaxTagCands)
            search.markBelow(m);
    }
    search.resolveDotPairs(startCount);
}
