// The measures by which the template matcher ties text lines to template fields: the line-to-field
// score, the overlapping fields of a line, the field matching that fills the result list and its
// iteration, and the fit of a template to a plane at an offset that all plain grading rests on.
#include "CStatesId.h"

#include "identify/MatcherFields.h"
#include "identify/MatcherLines.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace {

// Overlap of two inclusive ranges; 0 or less when they miss.
inline int overlap(int a0, int a1, int b0, int b1) {
    // Both ends are inclusive, hence the + 1: 3..5 and 5..9 share one pixel and give 1, 3..5 and
    // 6..9 give 0, and a wider gap goes negative, so callers must test or clamp before multiplying
    // two overlaps.
    return std::min(a1, b1) - std::max(a0, b0) + 1;
}

inline bool meets(const FieldBox& f, int l, int t, int r, int b) {
    return l <= f.r && r >= f.l && t <= f.b && b >= f.t;
}

// The line counts for a field when it meets the field and its vertical middle lies strictly inside.
inline bool lineInField(const CHAIN_INFO& c, const FieldBox& f) {
    if (!meets(f, c.Left, c.Top, c.Right, c.Bottom))
        return false;
    // The doubled middle avoids losing a half pixel: rows 10..15 give 25, which is past a field
    // top of 12 (24), while a halved integer middle of 12 would fail the strict test.
    const int twiceMid = c.Top + c.Bottom;
    return twiceMid > 2 * f.t && twiceMid < 2 * f.b;
}

// Bit 1 of the second flag word: the line is scored with its overhang beyond the field pulled back.
constexpr UINT16 kPullBackOverhang = 0x2;

} // namespace

// Scores a line's box against each used field of the working template at the current offset and
// returns the best field's index, or -1 when none overlaps. BuildFieldMatches relies on this to
// give each line to at most one field.
int CStatesId::FindBestFieldForChain(int l, int t, int r, int b, float* score) {
    int best = -1;
    float bestScore = 0.0f;
    const int lineH = b - t + 1;
    for (int i = 0; i < usedFields(m_workTemplate); ++i) {
        const FieldBox f = fieldAt(m_workTemplate.Fields[i], m_dx, m_dy);
        const int oh = overlap(f.t, f.b, t, b);
        const int ow = overlap(f.l, f.r, l, r);
        if (oh <= 0 || ow <= 0 || lineH <= 0 || f.width() <= 0 || f.height() <= 0)
            continue;
        const float s = static_cast<float>(static_cast<double>(oh) * ow / static_cast<double>(f.area()) * oh /
                                           lineH * ow / f.width());
        // Strict comparison: on equal scores the field with the lower index stays.
        if (s > bestScore) {
            bestScore = s;
            best = i;
        }
    }
    // This rescoring runs after the choice, so it changes the reported score but not which field
    // wins.
    if (best >= 0 && (m_workTemplate.Fields[best].Flags2 & kPullBackOverhang)) {
        const FieldBox f = fieldAt(m_workTemplate.Fields[best], m_dx, m_dy);
        // Each overhanging edge is mirrored into the field, so overhang costs as much as a
        // shortfall: with the field's left at 100, a line starting at 95 is scored as if it
        // started at 105.
        const int pl = l < f.l ? 2 * f.l - l : l;
        const int pt = t < f.t ? 2 * f.t - t : t;
        const int pr = r > f.r ? 2 * f.r - r : r;
        const int pb = b > f.b ? 2 * f.b - b : b;
        // Mirroring a large overhang can push the edges past each other, which makes the overlap
        // negative; the clamp stops two negatives from multiplying into a positive score.
        const int ow = std::max(overlap(f.l, f.r, pl, pr), 0);
        const int oh = std::max(overlap(f.t, f.b, pt, pb), 0);
        bestScore = static_cast<float>(static_cast<double>(ow) * oh / static_cast<double>(f.area()));
    }
    if (score)
        *score = best >= 0 ? bestScore : 0.0f;
    return best;
}

// Keeps the n best-covered fields in descending score order by insertion into the caller's arrays,
// which must both hold n entries. Returns how many were filled; the remaining slots read -1 and 0.
int CStatesId::FindOverlappingFields(int l, int t, int r, int b, int* fields, float* scores, int n) {
    if (!fields || !scores || n <= 0)
        return 0;
    for (int k = 0; k < n; ++k) {
        fields[k] = -1;
        scores[k] = 0.0f;
    }
    int filled = 0;
    for (int i = 0; i < usedFields(m_workTemplate); ++i) {
        const FIELD_INFO& fi = m_workTemplate.Fields[i];
        if (!fieldOnAnyPlane(fi))
            continue;
        const FieldBox f = fieldAt(fi, m_dx, m_dy);
        if (t > f.b || b < f.t || l >= f.r || r <= f.l)
            continue;
        // These differences are one less than the inclusive overlap, so the limit of 3 demands at
        // least four shared rows and columns; the score below adds the 1 back.
        const int oh = std::min(b, f.b) - std::max(t, f.t);
        const int ow = std::min(r, f.r) - std::max(l, f.l);
        if (oh < 3 || ow < 3 || f.area() <= 0)
            continue;
        const float s =
            static_cast<float>(static_cast<double>(oh + 1) * (ow + 1) / static_cast<double>(f.area()));
        // The walk stops at an equal score, so a later field goes in front of earlier ones that
        // tie with it.
        int at = 0;
        while (at < filled && scores[at] > s)
            ++at;
        if (at >= n)
            continue;
        // With a full list the shift starts at the last slot and the lowest entry drops off: for n
        // = 3 and three filled, slot 1 moves to 2 and nothing is written past the end.
        const int last = std::min(filled, n - 1);
        for (int k = last; k > at; --k) {
            fields[k] = fields[k - 1];
            scores[k] = scores[k - 1];
        }
        fields[at] = i;
        scores[at] = s;
        filled = std::min(filled + 1, n);
    }
    return filled;
}

// Compacts the list in place to the fields whose height is covered well enough by rows t..b, then
// orders them left to right. n is both input and output and can shrink to fewer entries than were
// passed.
void CStatesId::FilterFieldsByHeight(int t, int b, int* fields, int& n) {
    if (!fields || n <= 0)
        return;
    float cover[kMaxTemplateFields];
    // cover is a fixed array, so entries beyond kMaxTemplateFields are cut off before the loop.
    n = std::min(n, kMaxTemplateFields);
    float largest = 0.0f;
    for (int k = 0; k < n; ++k) {
        cover[k] = 0.0f;
        if (fields[k] < 0 || fields[k] >= usedFields(m_workTemplate))
            continue;
        const FieldBox f = fieldAt(m_workTemplate.Fields[fields[k]], m_dx, m_dy);
        cover[k] = static_cast<float>(overlap(f.t, f.b, t, b)) / static_cast<float>(f.height());
        largest = std::max(largest, cover[k]);
    }
    // The bar adapts to the best field: a largest cover of 0.6 sets it at 0.3, while from 0.75
    // upward it is a flat 0.5, so a line that fits nothing well still keeps its relatively best
    // fields.
    const float threshold = largest < 0.75f ? largest / 2.0f : 0.5f;
    int kept = 0;
    // The index test is repeated because an invalid entry has cover 0, which would pass when the
    // threshold is 0 too.
    for (int k = 0; k < n; ++k)
        if (cover[k] >= threshold && fields[k] >= 0 && fields[k] < usedFields(m_workTemplate))
            fields[kept++] = fields[k];
    n = kept;
    // One offset applies to all fields, so the unshifted Left values give the right order; equal
    // ones keep their incoming order.
    std::stable_sort(fields, fields + n, [this](int a, int c) {
        return m_workTemplate.Fields[a].Left < m_workTemplate.Fields[c].Left;
    });
}

// Works in two passes: every usable line is first tied to its single best field, then each field
// that takes part picks its best line per plane and its best plane. Without a selected template
// the result list is empty.
void CStatesId::BuildFieldMatches(int mode) {
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pl = planeLines(p);
        for (int i = 0; i < pl.count; ++i) {
            CHAIN_INFO& c = pl.lines[i];
            float s = 0.0f;
            int field = -1;
            if (lineUsable(c))
                field = FindBestFieldForChain(c.Left, c.avTopY, c.Right, c.avBotY, &s);
            lineFieldIndex(c) = static_cast<INT16>(field);
            c.TemplateValue = field >= 0 ? s : 0.0f;
        }
    }
    // Planes a field is not enabled on are skipped below without writing their slot, so the -1 has
    // to be in place beforehand.
    for (MATCH_RESULT& r : m_results)
        r.chain[0] = r.chain[1] = r.chain[2] = -1;

    int n = 0;
    const int nFields = m_selected >= 0 ? usedFields(m_workTemplate) : 0;
    for (int i = 0; i < nFields && n < kMaxMatchResults; ++i) {
        const FIELD_INFO& f = m_workTemplate.Fields[i];
        if (!f.ChainMatch)
            continue;
        MATCH_RESULT& e = m_results[n];
        int bestPlane = -1;
        float bestScore = 0.0f;
        for (int p = 0; p < kMatcherPlanes; ++p) {
            if (!f.PlaneEnable[p])
                continue;
            const PlaneLines pl = planeLines(p);
            int bestLine = -1;
            float lineScore = 0.0f;
            for (int k = 0; k < pl.count; ++k) {
                const CHAIN_INFO& c = pl.lines[k];
                if (!lineUsable(c) || lineFieldIndex(c) != i)
                    continue;
                float s = c.TemplateValue;
                // Mode 2 favours lines of higher GradAv, but only among lines already tied to this
                // field; the first pass ignores it. Negative values are raised to 0 to keep the
                // root defined.
                if (mode == 2)
                    s *= std::sqrt(std::max(c.GradAv, 0.0f));
                // The first candidate is taken even at score 0, so a field with any tied line gets
                // a match.
                if (bestLine < 0 || s > lineScore) {
                    bestLine = k;
                    lineScore = s;
                }
            }
            e.chain[p] = bestLine;
            if (bestLine >= 0 && (bestPlane < 0 || lineScore > bestScore)) {
                bestPlane = p;
                bestScore = lineScore;
            }
        }
        // The entry is not consumed, and the next field reuses it; its chain slots are all still
        // -1 at this point.
        if (bestPlane < 0)
            continue;
        // Only the winning plane's line is marked; the other planes' best lines stay in e.chain,
        // where GetMatchedChain finds them.
        planeLines(bestPlane).lines[e.chain[bestPlane]].Stat = kLineMatched;
        e.field = i;
        e.plane = static_cast<INT16>(bestPlane);
        e.altPlane = -1;
        e.score = bestScore;
        ++n;
    }
    // A field of -1 ends the list only when there is room for it, so a full list must be bounded
    // by m_nResults.
    if (n < kMaxMatchResults) {
        m_results[n].field = -1;
        m_results[n].chain[0] = m_results[n].chain[1] = m_results[n].chain[2] = -1;
    }
    m_nResults = n;
}

// Returns signed coverage over the area that ought to be covered. Two role 0 fields of 1000, one
// full and one half covered, give 1500 / 2000 = 0.75; a role 1 field with 200 covered lowers that
// to 0.65. The result can be negative.
float CStatesId::TemplateFitQuality(int dx, int dy, int plane, STATE_INFO* tpl, bool trace) {
    const PlaneLines pl = planeLines(plane);
    if (!tpl || plane < 0 || plane >= kMatcherPlanes)
        return 0.0f;
    double total = 0.0, covered = 0.0;
    for (int i = 0; i < usedFields(*tpl); ++i) {
        const FIELD_INFO& fi = tpl->Fields[i];
        if (!fi.PlaneEnable[plane])
            continue;
        const FieldBox f = fieldAt(fi, dx, dy);
        const double area = static_cast<double>(f.area());
        const int k = fieldRole(fi);
        // Roles 1 and 4 add nothing to the divisor: the first can only cost, the second does not
        // count at all.
        if (k != 1 && k != 4)
            total += area;

        double c = 0.0;
        if (m_areaMode == 0) {
            m_split.Clear();
            int minLeft = 100000, maxRight = 0;
            for (int j = 0; j < pl.count; ++j) {
                const CHAIN_INFO& line = pl.lines[j];
                if (!lineCounts(line) || !lineInField(line, f))
                    continue;
                // Rectangles are clipped to the field and measured as a union, so overlapping
                // lines count once; the extremes below use the unclipped sides because role 5
                // needs the overhang.
                m_split.Add(0, std::max<int>(line.Left, f.l), std::max<int>(line.Top, f.t),
                            std::min<int>(line.Right, f.r), std::min<int>(line.Bottom, f.b), line.GradAv);
                minLeft = std::min<int>(minLeft, line.Left);
                maxRight = std::max<int>(maxRight, line.Right);
            }
            c = static_cast<double>(m_split.UnionArea());
            // With area 1000 and 300 covered, role 1 yields -300, role 2 yields 700 (emptiness is
            // rewarded) and role 3 yields -700, reaching 0 only when full.
            switch (k) {
            case 1:
                c = -c;
                break;
            case 2:
                c = area - c;
                break;
            case 3:
                c = c - area;
                break;
            case 5: {
                // The collected lines' overhang beyond the field's sides, over the field's height.
                const int over = std::max(f.l - minLeft, 0) + std::max(maxRight - f.r, 0);
                // Without lines, minLeft and maxRight still hold their starting values and
                // describe no real overhang.
                if (m_split.Count() > 0)
                    c -= static_cast<double>(f.b - f.t) * over;
                break;
            }
            default:
                break;
            }
        } else {
            for (int j = 0; j < pl.count; ++j) {
                const CHAIN_INFO& line = pl.lines[j];
                if (!lineCounts(line) || !lineInField(line, f))
                    continue;
                const double ov = static_cast<double>(overlap(f.l, f.r, line.Left, line.Right)) *
                                  overlap(f.t, f.b, line.Top, line.Bottom);
                // In this mode every nonzero role counts against the template.
                if (k != 0) {
                    c -= ov;
                    continue;
                }
                // A line reaching well above or below the field counts only with its share inside.
                if (f.t - line.Top > 3 || line.Bottom - f.b >= 4)
                    c += ov * ov / (static_cast<double>(lineWidth(line)) * lineHeight(line));
                else
                    c += ov;
            }
        }
        // Lines are summed one by one in the second mode, so overlapping ones could exceed the
        // field without this cap.
        c = std::min(c, area);
        if (k != 4)
            covered += c;
        if (trace)
            Trace("Fld:%2d  MaxA_Sum=%6.0f  TotArea_Sum=%6d  fldArea=%6d / Area=%6d = %7.4f\n", i, total,
                  static_cast<int>(covered), static_cast<int>(area), static_cast<int>(c),
                  area > 0.0 ? c / area : 0.0);
    }
    // A template with no counted area on this plane fits with 0, whatever its role 1 fields cost.
    return total != 0.0 ? static_cast<float>(covered / total) : 0.0f;
}

// Steps through the list made by BuildFieldMatches, returning the field index or -1 at the end. On
// -1 the outputs and the position are left untouched. Pointer outputs may be null.
int CStatesId::GetNextMatchedField(int* plane, RECT* box, FIELD_INFO** field, CHAIN_INFO** line,
                                   CString& name, int* level) {
    if (m_iter < 0 || m_iter >= m_nResults || m_iter >= kMaxMatchResults)
        return -1;
    const MATCH_RESULT& e = m_results[m_iter];
    if (e.field < 0 || e.field >= usedFields(m_workTemplate))
        return -1;
    // m_curField remembers the entry just handed out, before the advance, so that GetMatchedChain
    // can be asked about it.
    m_curField = m_iter++;
    const PlaneLines pl = planeLines(e.plane);
    const int k = e.chain[e.plane];
    CHAIN_INFO* c = k >= 0 && k < pl.count ? &pl.lines[k] : nullptr;
    if (plane)
        *plane = e.plane;
    if (box)
        *box = c ? RECT{c->Left, c->Top, c->Right, c->Bottom} : RECT{0, 0, 0, 0};
    if (field)
        *field = &m_workTemplate.Fields[e.field];
    if (line)
        *line = c;
    name = GetFieldName(e.field);
    if (level)
        GetChainStrength(e.plane, k, nullptr, level);
    return e.field;
}

// Gives the line that the entry last returned by GetNextMatchedField has on the given plane, which
// need not be the winning one. Returns the plane, or -1 with a null line when there is none.
int CStatesId::GetMatchedChain(int plane, CHAIN_INFO** line) {
    if (line)
        *line = nullptr;
    if (plane < 0 || plane >= kMatcherPlanes || m_curField < 0 || m_curField >= kMaxMatchResults)
        return -1;
    const int k = m_results[m_curField].chain[plane];
    const PlaneLines pl = planeLines(plane);
    if (k < 0 || k >= pl.count)
        return -1;
    if (line)
        *line = &pl.lines[k];
    return plane;
}
