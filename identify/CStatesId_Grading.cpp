// Template grading and selection: each template graded per plane at the offsets its anchor fields
// propose, then one template and offset chosen by a vote of the planes, a consensus of their offsets,
// the colour-template search or a signature field found by the automatic detection.
#include "CStatesId.h"

#include "identify/AnchorOffsets.h"

#include "Trace.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <limits>

namespace {

// A plane's best template must grade above this.
constexpr float kMinPlaneGrade = 0.25f;
// Consensus: planes graded above kOffsetWeightGrade weigh the common offset; a plane farther than
// kMaxOffsetSpreadPx from it is dropped.
constexpr float kOffsetWeightGrade = 0.2f;
constexpr float kMinWeightSum = 0.1f;
constexpr double kMaxOffsetSpreadPx = 10.0;
// Characters of "AutoDetSignNN" with its terminator.
constexpr size_t kSignNameChars = 14;

// Rounded to the nearest pixel, halves upward.
int roundOffset(double v) {
    // A plain cast would pull negatives toward zero: -2.7 becomes -3 here rather than -2, and -2.5
    // becomes -2.
    return static_cast<int>(std::floor(v + 0.5));
}

} // namespace

// bestAnchorOffset is given three rules: only fields enabled on this plane serve as anchors, every
// line is accepted, and an offset is worth its TemplateFitQuality. A null template or bad plane
// yields the values of a default AnchorOffset.
float CStatesId::GradeTemplateOnPlane(int /*t*/, int plane, STATE_INFO* tpl, int* dx, int* dy) {
    AnchorOffset best;
    if (tpl && plane >= 0 && plane < kMatcherPlanes)
        best = bestAnchorOffset(
            *tpl, [plane](const FIELD_INFO& f, int p) { return p == plane && f.PlaneEnable[p]; },
            [](const CHAIN_INFO&, const FIELD_INFO&) { return true; },
            [&](int ox, int oy) { return TemplateFitQuality(ox, oy, plane, tpl, false); });
    if (dx)
        *dx = best.dx;
    if (dy)
        *dy = best.dy;
    return best.fit;
}

// Has to run for each plane before a selection: the per-template grades and offsets feed
// ConsensusTemplate, the per-plane best feeds VoteTemplateByPlanes. Templates outside the subset
// keep their old grades, so readers must apply inSubset as well.
void CStatesId::GradeTemplatesOnPlane(int plane) {
    if (plane < 0 || plane >= kMatcherPlanes)
        return;
    int best = -1;
    float bestGrade = 0.0f;
    int bestDx = 0, bestDy = 0;
    for (int t = 0; t < m_nTemplates; ++t) {
        if (!inSubset(t))
            continue;
        int dx = 0, dy = 0;
        float g = GradeTemplateOnPlane(t, plane, &m_pTemplates[t], &dx, &dy);
        g = std::min(g, 1.0f);
        m_grade[t][plane] = g;
        m_gradeDx[t][plane] = static_cast<float>(dx);
        m_gradeDy[t][plane] = static_cast<float>(dy);
        if (best < 0 || g > bestGrade) {
            best = t;
            bestGrade = g;
            bestDx = dx;
            bestDy = dy;
        }
    }
    m_bestGrade[plane] = best >= 0 ? bestGrade : 0.0f;
    m_bestDx[plane] = bestDx;
    m_bestDy[plane] = bestDy;
    // A best grade of 0.25 or less withdraws only the template index; the grade and offset stay
    // stored.
    m_bestTemplate[plane] = best >= 0 && bestGrade > kMinPlaneGrade ? best : -1;
}

// Two planes naming the same template outvote the third whatever the grades. The value -1 votes
// like any other, so -1, -1, 4 selects nothing. With three different answers, plane 0 wins unless
// plane 1 or 2 grades strictly above both others.
int CStatesId::VoteTemplateByPlanes() {
    const int a = m_bestTemplate[0], b = m_bestTemplate[1], c = m_bestTemplate[2];
    const float* g = m_bestGrade;
    int win;
    if (a == b)
        win = a;
    else if (c == b)
        win = b;
    else if (c == a)
        win = a;
    else if (g[1] > g[0] && g[1] > g[2])
        win = b;
    else if (g[2] > g[0] && g[2] > g[1])
        win = c;
    else
        win = a;
    int sx = 0, sy = 0, n = 0;
    for (int p = 0; p < kMatcherPlanes; ++p)
        if (m_bestTemplate[p] == win) {
            sx += m_bestDx[p];
            sy += m_bestDy[p];
            ++n;
        }
    // Only the planes that voted for the winner are averaged, and integer division truncates
    // toward zero: 3 and 4 give 3, -3 and -4 give -3.
    m_dx = n ? sx / n : 0;
    m_dy = n ? sy / n : 0;
    m_selected = win >= 0 && win < m_nTemplates ? win : -1;
    return m_selected;
}

int CStatesId::ConsensusTemplate() {
    m_selected = -1;
    double bestQ = 0.0;
    for (int t = 0; t < m_nTemplates; ++t) {
        if (!inSubset(t))
            continue;
        const float* s = m_grade[t];
        bool active[3] = {true, true, true};
        double sumS = 0.0, sumS2 = 0.0;
        for (int p = 0; p < kMatcherPlanes; ++p) {
            sumS += s[p];
            sumS2 += static_cast<double>(s[p]) * s[p];
        }
        // A mean of the grades weighted by themselves, so strong planes dominate: 0.8, 0.6 and 0.1
        // give 1.01 / 1.5 = 0.67 against a plain mean of 0.5. It is fixed before any plane is
        // dropped, so disagreement on offsets does not lower it.
        const double Q = sumS != 0.0 ? sumS2 / sumS : 0.0;
        double ox = 0.0, oy = 0.0;
        // Each round drops one plane until the rest agree. Grades 0.8, 0.7, 0.3 with x offsets 0,
        // 2, 30 average 5.8; the third lies 24 away, so a plane goes, and the next round gives 0.9
        // with both within range.
        for (int nActive = 3; nActive > 0; --nActive) {
            double wx = 0.0, wy = 0.0, w = 0.0;
            int top = -1;
            for (int p = 0; p < kMatcherPlanes; ++p) {
                if (!active[p])
                    continue;
                if (s[p] > kOffsetWeightGrade) {
                    wx += s[p] * m_gradeDx[t][p];
                    wy += s[p] * m_gradeDy[t][p];
                    w += s[p];
                }
                if (top < 0 || s[p] > s[top])
                    top = p;
            }
            // Any plane that weighs in contributes more than 0.2, so this fails only when none
            // did; the best remaining plane's own offset then stands in.
            if (w > kMinWeightSum) {
                ox = wx / w;
                oy = wy / w;
            } else {
                ox = m_gradeDx[t][top];
                oy = m_gradeDy[t][top];
            }
            double spread = 0.0;
            int lowest = -1;
            for (int p = 0; p < kMatcherPlanes; ++p) {
                if (!active[p])
                    continue;
                // Planes graded too low to weigh in are still measured, so they can force another
                // round.
                spread = std::max(spread, std::hypot(ox - m_gradeDx[t][p], oy - m_gradeDy[t][p]));
                if (lowest < 0 || s[p] < s[lowest])
                    lowest = p;
            }
            if (spread <= kMaxOffsetSpreadPx)
                break;
            // The lowest-graded plane goes, not the one farthest from the common offset.
            active[lowest] = false;
        }
        Trace("Template #%2d - Q=%5.3f ; Xoff=%6.1f ; Yoff=%6.1f\n", t + 1, Q, ox, oy);
        // Q must be above 0 to select anything, and a tie keeps the earlier template. If nothing
        // qualifies, m_dx and m_dy keep their previous values.
        if (Q > bestQ) {
            bestQ = Q;
            m_selected = t;
            m_dx = roundOffset(ox);
            m_dy = roundOffset(oy);
        }
    }
    // The Q the rule selected by is the selection quality, as the colour searches keep their best Q: the
    // last-template record reports it (0 when nothing was selected).
    m_quality = static_cast<float>(bestQ);
    return m_selected;
}

int CStatesId::SelectTemplate(int mode, int side, CImage* image) {
    // Reset before the switch because ConsensusTemplate stores its own quality; after a vote it
    // remains 0.
    m_quality = 0.0f;
    m_scaleX = m_scaleY = 1.0f;
    int index = -1;
    switch (mode) {
    case 0:
        index = VoteTemplateByPlanes();
        break;
    case 1:
        index = ConsensusTemplate();
        break;
    case 2:
        // The colour searches copy the template they select themselves.
        index = m_scaledColour ? MatchColorTemplateScaled(side, false, kMinPlaneGrade, true, image)
                               : MatchColorTemplate(side, false, kMinPlaneGrade, true, image);
        break;
    default:
        m_selected = -1;
        Trace("Selected Template: %d - x:%d  y:%d  SelectedFld=%2d \n", 0, m_dx, m_dy, m_selected);
        return -1;
    }
    // Modes 0 and 1 record only an index and an offset, so the template itself is taken over here.
    if (index >= 0 && mode != 2)
        selectTemplate(index);
    Trace("Selected Template: %d - x:%d  y:%d  SelectedFld=%2d \n", index + 1, m_dx, m_dy, index);
    return index;
}

int CStatesId::SelectTemplateBySign(int n, RECT* found) {
    if (m_nTemplates <= 0 || !found)
        return -1;
    // n counts from 1 and is clamped for the template only, not for the name: with 5 templates, n
    // = 7 searches the last one for AutoDetSign07.
    const int t = std::clamp(n - 1, 0, m_nTemplates - 1);
    wchar_t sought[16];
    std::swprintf(sought, 16, L"AutoDetSign%02d", n);
    const STATE_INFO& tpl = m_pTemplates[t];
    for (int i = 0; i < usedFields(tpl); ++i) {
        const FIELD_INFO& f = tpl.Fields[i];
        // For a two-digit number the 14 characters include the terminator, so a longer name such
        // as AutoDetSign01b does not match.
        if (!f.Name || std::wcsncmp(f.Name, sought, kSignNameChars) != 0)
            continue;
        // The offset brings the field's centre onto the found box's: a field at 100..200 and a box
        // at 130..240 give 185 - 150 = 35. It is set only on a match.
        m_dx = (found->left + found->right) / 2 - (f.Left + f.Right) / 2;
        m_dy = (found->top + found->bottom) / 2 - (f.Top + f.Bottom) / 2;
        selectTemplate(t);
        return t;
    }
    return -1;
}
