// The template matcher's variants: bank checks, where every text line is a field and the lines of the
// three planes covering one text are grouped; the passport readers' measurements of matched lines; the
// non-text fields of the selected template; and its drawing for diagnosis.
#include "CStatesId.h"

#include "QuindleIdentify.h"
#include "identify/MatcherFields.h"
#include "identify/MatcherLines.h"

#include "CImage.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>

namespace {

// Two lines cover the same text when one's columns cover at least this share of the other's width and
// its rows more than kSameRows of the other's height.
constexpr double kSameColumns = 0.85;
constexpr double kSameRows = 0.6;

inline int overlap(int a0, int a1, int b0, int b1) {
    return std::min(a1, b1) - std::max(a0, b0) + 1;
}

// Bank-check grouping: the main plane holds the strongest line of a group, the alternate the second.
void rankPlanes(const int planes[3], const float strength[3], const bool present[3], int& main, int& alt) {
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int a, int b) { return strength[a] > strength[b]; });
    main = planes[order[0]];
    alt = present[order[1]] ? planes[order[1]] : -1;
    const float weakA = strength[order[1]], weakB = strength[order[2]];
    if (present[0] && present[1] && present[2] && strength[0] == strength[1] && strength[1] == strength[2]) {
        main = 1;
        alt = 2;
    } else if (weakA == weakB && weakA > 0.0f && present[order[1]] && present[order[2]]) {
        alt = main == 1 ? 2 : 1;
    }
}

} // namespace

int CStatesId::FindChainByLink(int plane, int line, int otherPlane) {
    if (plane < 0 || plane >= kMatcherPlanes)
        return -1;
    const PlaneLines pl = planeLines(otherPlane);
    for (int k = 0; k < pl.count; ++k)
        if (lineLink(pl.lines[k], plane) == line)
            return k;
    return -1;
}

void CStatesId::FindCheckFields() {
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pl = planeLines(p);
        for (int i = 0; i < pl.count; ++i) {
            CHAIN_INFO& c = pl.lines[i];
            for (int q = 0; q < kMatcherPlanes; ++q)
                lineLink(c, q) = -1;
            c.ChainFlags &= static_cast<UINT16>(~kLineTaken);
        }
    }
    // Links between lines of two planes that cover the same text.
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pa = planeLines(p);
        for (int i = 0; i < pa.count; ++i) {
            CHAIN_INFO& a = pa.lines[i];
            if (!lineUsable(a))
                continue;
            for (int q = 0; q < kMatcherPlanes; ++q) {
                if (q == p || lineLink(a, q) >= 0)
                    continue;
                const PlaneLines pb = planeLines(q);
                for (int j = 0; j < pb.count; ++j) {
                    CHAIN_INFO& b = pb.lines[j];
                    if (!lineUsable(b))
                        continue;
                    const int ow = overlap(a.Left, a.Right, b.Left, b.Right);
                    const int oh = overlap(a.Top, a.Bottom, b.Top, b.Bottom);
                    if (ow <= 0 || oh <= 0)
                        continue;
                    if (ow >= kSameColumns * lineWidth(b) && oh > kSameRows * lineHeight(b))
                        lineLink(b, p) = static_cast<INT16>(i);
                    if (ow >= kSameColumns * lineWidth(a) && oh > kSameRows * lineHeight(a))
                        lineLink(a, q) = static_cast<INT16>(j);
                }
            }
        }
    }
    // One entry per group of lines, from plane 0 on.
    int groups = 0;
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const int planes[3] = {p, (p + 1) % 3, (p + 2) % 3};
        const PlaneLines pa = planeLines(p);
        for (int i = 0; i < pa.count; ++i) {
            CHAIN_INFO& a = pa.lines[i];
            if (!lineUsable(a) || (a.ChainFlags & kLineTaken))
                continue;
            a.ChainFlags |= kLineTaken;
            int members[3] = {i, -1, -1};
            float strength[3] = {a.GradAv, 0.0f, 0.0f};
            bool present[3] = {true, false, false};
            for (int k = 1; k < 3; ++k) {
                const int q = (p + k) % kMatcherPlanes;
                const PlaneLines pq = planeLines(q);
                int b = lineLink(a, q);
                if (b < 0 || b >= pq.count)
                    b = FindChainByLink(p, i, q);
                if (b < 0 || b >= pq.count)
                    continue;
                CHAIN_INFO& partner = pq.lines[b];
                // A partner tied to another line of this plane belongs to that line's group.
                const int back = lineLink(partner, p);
                if (back >= 0 && back != i)
                    continue;
                partner.ChainFlags |= kLineTaken;
                members[k] = b;
                strength[k] = partner.GradAv;
                present[k] = true;
            }
            int mainPlane = p, alt = -1;
            rankPlanes(planes, strength, present, mainPlane, alt);
            MATCH_RESULT& e = m_results[std::min(groups, kMaxMatchResults - 1)];
            e.field = std::min(groups, kMaxMatchResults - 1);
            e.plane = static_cast<INT16>(mainPlane);
            e.altPlane = static_cast<INT16>(alt);
            for (int k = 0; k < 3; ++k)
                e.chain[planes[k]] = members[k];
            e.score = strength[0];
            ++groups;
        }
    }
    m_nResults = std::min(groups, kMaxMatchResults);
    if (m_nResults < kMaxMatchResults)
        m_results[m_nResults].field = -1;
    Trace("%3d Fields has been Found\n", m_nResults);
}

int CStatesId::GetCheckFieldRect(int i, int* mainPlane, CHAIN_INFO** main, int* altPlane, CHAIN_INFO** alt,
                                 RECT* out, CString& name) {
    if (i < 0 || i >= m_nResults || i >= kMaxMatchResults)
        return -1;
    const MATCH_RESULT& e = m_results[i];
    const PlaneLines pm = planeLines(e.plane);
    const int km = e.plane >= 0 && e.plane < kMatcherPlanes ? e.chain[e.plane] : -1;
    if (km < 0 || km >= pm.count)
        return -1;
    m_curField = i;
    CHAIN_INFO* m = &pm.lines[km];
    CHAIN_INFO* a = m;
    int ap = e.plane;
    if (e.altPlane >= 0 && e.altPlane < kMatcherPlanes) {
        const PlaneLines pa = planeLines(e.altPlane);
        const int ka = e.chain[e.altPlane];
        if (ka >= 0 && ka < pa.count) {
            a = &pa.lines[ka];
            ap = e.altPlane;
        }
    }
    if (mainPlane)
        *mainPlane = e.plane;
    if (main)
        *main = m;
    if (altPlane)
        *altPlane = ap;
    if (alt)
        *alt = a;
    if (out)
        *out = RECT{std::min(m->Left, a->Left), std::min(m->Top, a->Top), std::max(m->Right, a->Right),
                    a->Bottom};
    name.Format(L"F%03d.bmp", i);
    return e.field;
}

int CStatesId::GetNextMatchedFieldStats(FIELD_INFO** field, MATCHED_FIELD_STATS* stats, CString& name) {
    while (m_iter >= 0 && m_iter < m_nResults && m_iter < kMaxMatchResults) {
        const int at = m_iter++;
        const MATCH_RESULT& e = m_results[at];
        if (e.field < 0 || e.field >= usedFields(m_workTemplate))
            return -1;
        FIELD_INFO& f = m_workTemplate.Fields[e.field];
        if (e.plane < 0 || e.plane >= kMatcherPlanes || !f.PlaneEnable[e.plane])
            continue;
        const PlaneLines pl = planeLines(e.plane);
        const int k = e.chain[e.plane];
        if (k < 0 || k >= pl.count)
            continue;
        m_curField = at;
        const CHAIN_INFO& c = pl.lines[k];
        if (stats) {
            MATCHED_FIELD_STATS s{};
            s.field = e.field;
            s.plane = e.plane;
            s.line = k;
            s.minLeft = c.Left;
            s.maxRight = c.Right;
            s.maxHeight = c.AvHeight;
            s.leftTop = c.LTRB[0];
            s.leftBottom = c.LTRB[1];
            s.rightTop = c.LTRB[2];
            s.rightBottom = c.LTRB[3];
            for (int p = 0; p < kMatcherPlanes; ++p) {
                const PlaneLines pp = planeLines(p);
                const int kp = e.chain[p];
                if (kp < 0 || kp >= pp.count)
                    continue;
                const CHAIN_INFO& o = pp.lines[kp];
                s.maxHeight = std::max<int>(s.maxHeight, o.AvHeight);
                s.minLeft = std::min<int>(s.minLeft, o.Left);
                s.maxRight = std::max<int>(s.maxRight, o.Right);
                s.leftTop = std::min<int>(s.leftTop, o.LTRB[0]);
                s.leftBottom = std::max<int>(s.leftBottom, o.LTRB[1]);
                s.rightTop = std::min<int>(s.rightTop, o.LTRB[2]);
                s.rightBottom = std::max<int>(s.rightBottom, o.LTRB[3]);
            }
            GetChainStrength(e.plane, k, &s.strength, &s.level);
            s.area = c.AvWidth * c.AvHeight;
            s.slope = c.Slope;
            const float leftMid = (c.LTRB[0] + c.LTRB[1]) / 2.0f;
            const float rightMid = (c.LTRB[2] + c.LTRB[3]) / 2.0f;
            s.intercept = ((rightMid - c.Right * c.Slope) + (leftMid - c.Left * c.Slope)) / 2.0f;
            *stats = s;
        }
        if (field)
            *field = &f;
        name = GetFieldName(e.field);
        return e.field;
    }
    return -1;
}

int CStatesId::GetNthNonTextField(RECT* out, FIELD_INFO** field, CString& name, int n, int* flags, int* bit12,
                                  unsigned char* value) {
    if (m_selected < 0 || n < 1)
        return -1;
    int seen = 0;
    for (int i = 0; i < usedFields(m_workTemplate); ++i) {
        FIELD_INFO& f = m_workTemplate.Fields[i];
        if (fieldOnAnyPlane(f) || ++seen < n)
            continue;
        if (out)
            *out = RECT{f.Left + m_dx, f.Top + m_dy, f.Right + m_dx, f.Bottom + m_dy};
        if (field)
            *field = &f;
        name = GetFieldName(i);
        if (flags)
            *flags = (f.Kind == 3 ? 3 : 0) | (f.Flags & 0x8 ? 0x8000 : 0);
        if (bit12)
            *bit12 = (f.Flags4 >> 12) & 1;
        if (value)
            *value = f.Params[12];
        return i;
    }
    return -1;
}

void Draw_Template(CImage& image, unsigned long colour, bool markBase) {
    QUINDLE_GUARDED_ENTRY_VOID("Draw_Template", [&] {
        const CStatesId& m = GlobalIdClass;
        if (m.m_selected < 0 || !image.GetBits())
            return;
        const STATE_INFO& t = m.m_workTemplate;
        const int value = static_cast<int>(colour);
        const int base = static_cast<int>((t.Flags >> 10) & 0x3F);
        for (int i = 0; i < usedFields(t); ++i) {
            const FieldBox f = fieldAt(t.Fields[i], m.m_dx, m.m_dy);
            image.FrameRectangle(f.l, f.t, f.r, f.b, value);
            if (markBase && i == base)
                for (int d = 1; d <= 4; ++d)
                    image.FrameRectangle(f.l - d, f.t - d, f.r + d, f.b + d, value);
        }
    });
}
