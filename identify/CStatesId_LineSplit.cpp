// Fitting the text lines of the three planes to the selected template's fields, first half: which lines
// meet a field, the published selection, lines cut where two fields share them (stacked or side by side),
// pieces of one row joined, lines trimmed to their field's height and small nested duplicates dropped.
#include "CStatesId.h"

#include "identify/LineEdges.h"
#include "identify/MatcherFields.h"
#include "identify/MatcherLines.h"

#include <algorithm>
#include <vector>

namespace {

using quindle::identify::cutBetween;
using quindle::identify::moveBottom;
using quindle::identify::moveTop;
using quindle::identify::widenInner;

// Overlap of two inclusive ranges; 0 or less when they miss.
inline int overlap(int a0, int a1, int b0, int b1) {
    return std::min(a1, b1) - std::max(a0, b0) + 1;
}

// The share of the field's height that rows t..b cover (negative when they miss it).
inline float heightCover(int t, int b, const FieldBox& f) {
    const int h = f.b - f.t;
    return h > 0 ? static_cast<float>(std::min(b, f.b) - std::max(t, f.t)) / static_cast<float>(h) : 0.0f;
}

inline bool hasSpots(const CHAIN_INFO& c, int plane) {
    return c.FirstSpot >= 0 && c.FirstSpot < mainContours.nSpots[plane] && c.LastSpot >= 0 &&
           c.LastSpot < mainContours.nSpots[plane];
}

// Bit 2 of a field's second flag word: lines nested in other lines of the field are all kept.
constexpr UINT16 kKeepNestedLines = 0x4;

} // namespace

void CStatesId::MarkFieldsFound() {
    const int nFields = usedFields(m_workTemplate);
    for (int i = 0; i < nFields; ++i)
        m_workTemplate.Fields[i].Found = 0;
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pl = planeLines(p);
        for (int k = 0; k < pl.count; ++k) {
            CHAIN_INFO& c = pl.lines[k];
            c.Stat = kLineNotInUse;
            for (int i = 0; i < nFields; ++i) {
                FIELD_INFO& fi = m_workTemplate.Fields[i];
                if (!fi.PlaneEnable[p])
                    continue;
                const FieldBox f = fieldAt(fi, m_dx, m_dy);
                if (c.Top < f.b && c.Bottom > f.t && c.Left < f.r && c.Right > f.l) {
                    c.Stat = kLineValid;
                    fi.Found = 1;
                }
            }
        }
    }
}

void CStatesId::MarkFieldsFoundFlagged() {
    const int nFields = usedFields(m_workTemplate);
    for (int i = 0; i < nFields; ++i)
        m_workTemplate.Fields[i].Found = 0;
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pl = planeLines(p);
        for (int k = 0; k < pl.count; ++k) {
            const CHAIN_INFO& c = pl.lines[k];
            if (!lineCounts(c))
                continue;
            for (int i = 0; i < nFields; ++i) {
                FIELD_INFO& fi = m_workTemplate.Fields[i];
                const FieldBox f = fieldAt(fi, m_dx, m_dy);
                if (fi.PlaneEnable[p] && c.Top < f.b && c.Bottom > f.t && c.Left < f.r && c.Right > f.l)
                    fi.Found = 1;
            }
        }
    }
}

void CStatesId::ResetChainUseFlags() {
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pl = planeLines(p);
        for (int k = 0; k < pl.count; ++k) {
            CHAIN_INFO& c = pl.lines[k];
            c.Sel = (c.Stat == kLineNotInUse || c.Sel == kUseExcluded) ? kUseSetAside : 1;
        }
    }
}

void CStatesId::UpdateChainFieldIndex() {
    const bool any = m_selected >= 0 && m_selected < m_nTemplates && m_pTemplates;
    m_publishedTemplate = any ? &m_pTemplates[m_selected] : nullptr;
    m_publishedIndex = any ? m_selected : -1;
    m_publishedDy = m_dy;
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pl = planeLines(p);
        for (int k = 0; k < pl.count; ++k) {
            CHAIN_INFO& c = pl.lines[k];
            if (lineUsable(c))
                lineFieldIndex(c) =
                    static_cast<INT16>(FindBestFieldForChain(c.Left, c.avTopY, c.Right, c.avBotY, nullptr));
        }
    }
}

bool CStatesId::SplitChainsAtFieldBorders() {
    bool changed = false;
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const int n = planeLines(p).count;
        for (int k = 0; k < n; ++k) {
            CHAIN_INFO& c = planeLines(p).lines[k];
            if (!lineUsable(c))
                continue;
            int fields[3];
            float scores[3];
            const int found = FindOverlappingFields(c.Left, c.avTopY, c.Right, c.avBotY, fields, scores, 3);
            if (found < 2)
                continue;
            FieldBox f[3];
            for (int i = 0; i < found; ++i)
                f[i] = fieldAt(m_workTemplate.Fields[fields[i]], m_dx, m_dy);
            if (found == 3 && overlap(f[0].t, f[0].b, f[1].t, f[1].b) > 0 &&
                overlap(f[0].t, f[0].b, f[2].t, f[2].b) > 0)
                continue;
            float cover[3] = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < found; ++i)
                cover[i] = heightCover(c.avTopY, c.avBotY, f[i]);

            if (cover[0] > 0.25f && cover[1] > 0.25f) {
                if (found == 3 && cover[2] > 0.25f) {
                    c.Sel = kUseThreeFields;
                    changed = true;
                    continue;
                }
                const FieldBox& upper = f[0].t <= f[1].t ? f[0] : f[1];
                const FieldBox& lower = f[0].t <= f[1].t ? f[1] : f[0];
                const int cut = cutBetween(upper.b, lower.t);
                if (cut < 0)
                    continue;
                const int at = appendLine(p, c);
                if (at < 0)
                    continue;
                CHAIN_INFO& top = planeLines(p).lines[k];
                CHAIN_INFO& bottom = planeLines(p).lines[at];
                moveTop(top, upper.t);
                moveBottom(top, cut);
                widenInner(top, (upper.t + cut) / 2);
                moveTop(bottom, cut);
                moveBottom(bottom, lower.b);
                widenInner(bottom, (cut + lower.b) / 2);
                changed = true;
            } else if (cover[0] > 0.5f && cover[1] > 0.5f && overlap(f[0].l, f[0].r, f[1].l, f[1].r) <= 0 &&
                       hasSpots(c, p) && mainContours.nChains[p] <= mainContours.maxChainIdx[p]) {
                const RECT r1{f[0].l, f[0].t, f[0].r, f[0].b};
                const RECT r2{f[1].l, f[1].t, f[1].r, f[1].b};
                const size_t room = static_cast<size_t>(std::max<int>(c.nChars, 0)) + 1;
                std::vector<int> list1(room, -1), list2(room, -1);
                int n1 = 0, n2 = 0;
                mainContours.Split_Chain_2_Fields(p, k, r1, r2, list1.data(), list2.data(), n1, n2);
                if (n1 < 1 || n2 < 1)
                    continue;
                const int at = appendLine(p, c);
                if (at < 0)
                    continue;
                planeLines(p).lines[k].FirstSpot = static_cast<INT16>(list1[0]);
                planeLines(p).lines[at].FirstSpot = static_cast<INT16>(list2[0]);
                mainContours.Calc_Chain_Parameters(p, list1[0], k, false, 0.0f);
                mainContours.Calc_Chain_Parameters(p, list2[0], at, false, 0.0f);
                changed = true;
            }
        }
    }
    return changed;
}

bool CStatesId::SplitChainsAcrossFields() {
    bool changed = false;
    constexpr int kMaxSpots = 255;
    int spotList[kMaxSpots];
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const int n = planeLines(p).count;
        for (int k = 0; k < n; ++k) {
            CHAIN_INFO& c = planeLines(p).lines[k];
            if (!lineUsable(c))
                continue;
            int fields[10];
            float scores[10];
            int found = FindOverlappingFields(c.Left, c.Top, c.Right, c.Bottom, fields, scores, 10);
            FilterFieldsByHeight(c.Top, c.Bottom, fields, found);
            if (found < 2)
                continue;
            const FieldBox a = fieldAt(m_workTemplate.Fields[fields[0]], m_dx, m_dy);
            const FieldBox b = fieldAt(m_workTemplate.Fields[fields[1]], m_dx, m_dy);
            const FieldBox& left = a.l <= b.l ? a : b;
            const FieldBox& right = a.l <= b.l ? b : a;
            const int leftField = a.l <= b.l ? fields[0] : fields[1];
            const int rightField = a.l <= b.l ? fields[1] : fields[0];
            const int rows = overlap(left.t, left.b, right.t, right.b);
            if (overlap(left.l, left.r, right.l, right.r) > 0 || rows <= 0.1f * left.height() ||
                rows <= 0.1f * right.height())
                continue;
            const int at = appendLine(p, c);
            if (at < 0)
                continue;
            CHAIN_INFO& first = planeLines(p).lines[k];
            CHAIN_INFO& second = planeLines(p).lines[at];
            const int x = (right.l + left.r) / 2;
            first.Right = static_cast<INT16>(std::max(x - 2, first.Left + 2));
            second.Left = static_cast<INT16>(std::min(x + 2, second.Right - 2));
            if (hasSpots(first, p)) {
                SPOT_INFO* spots = mainContours.pSpots[p];
                const int ns = mainContours.Get_Spots_List(first.FirstSpot, spotList, kMaxSpots, spots);
                int cut = 0;
                while (cut < ns && spots[spotList[cut]].Left < x - 2)
                    ++cut;
                if (cut > 0 && cut < ns) {
                    spots[spotList[cut - 1]].NextInChain = -1;
                    spots[spotList[cut]].PrevInChain = -1;
                    first.LastSpot = static_cast<INT16>(spotList[cut - 1]);
                    first.nChars = static_cast<INT16>(cut);
                    second.FirstSpot = static_cast<INT16>(spotList[cut]);
                    second.nChars = static_cast<INT16>(ns - cut);
                }
            }
            lineFieldIndex(first) = static_cast<INT16>(leftField);
            lineFieldIndex(second) = static_cast<INT16>(rightField);
            changed = true;
        }
    }
    return changed;
}

void CStatesId::JoinChainsInSameField() {
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pl = planeLines(p);
        for (int i = 0; i < pl.count; ++i) {
            bool again = true;
            while (again) {
                again = false;
                CHAIN_INFO& a = pl.lines[i];
                if (a.Stat != kLineValid || a.Sel > 2)
                    break;
                for (int j = 0; j < pl.count; ++j) {
                    CHAIN_INFO& b = pl.lines[j];
                    if (j == i || b.Stat == kLineNotInUse || b.Stat == kLineDiscarded || b.Sel >= 3)
                        continue;
                    const int rows = overlap(a.Top, a.Bottom, b.Top, b.Bottom);
                    if (rows < 0.6f * lineHeight(a) || rows < 0.6f * lineHeight(b))
                        continue;
                    if (overlap(a.Left, a.Right, b.Left, b.Right) <= 0) {
                        const bool aLeft = a.Left < b.Left;
                        CHAIN_INFO& keep = aLeft ? a : b;
                        CHAIN_INFO& gone = aLeft ? b : a;
                        const int gap = gone.Left - keep.Right - 1;
                        if (gap >= 10 * (a.Bottom - a.Top + 1))
                            continue;
                        const int fa = FindBestFieldForChain(a.Left, a.Top, a.Right, a.Bottom, nullptr);
                        const int fb = FindBestFieldForChain(b.Left, b.Top, b.Right, b.Bottom, nullptr);
                        if (fa != fb || a.GradAv >= 2.0f * b.GradAv || b.GradAv >= 2.0f * a.GradAv)
                            continue;
                        const CHAIN_INFO before = keep, absorbed = gone;
                        const int keepIdx = aLeft ? i : j, goneIdx = aLeft ? j : i;
                        const bool bySpots = hasSpots(keep, p) && hasSpots(gone, p);
                        if (bySpots) {
                            mainContours.Connect2Chains(p, pl.lines, mainContours.pSpots[p], keepIdx,
                                                        goneIdx);
                        } else {
                            keep.Right = std::max(keep.Right, gone.Right);
                            keep.LastSpot = gone.LastSpot >= 0 ? gone.LastSpot : keep.LastSpot;
                        }
                        if (aLeft) {
                            // The line under examination grows toward the one it takes in by at most
                            // 6 rows up and down, so that a taller neighbour does not stretch it.
                            keep.Top = static_cast<INT16>(
                                std::max<int>(std::min(before.Top, absorbed.Top), before.Top - 6));
                            keep.Bottom = static_cast<INT16>(
                                std::min<int>(std::max(before.Bottom, absorbed.Bottom), before.Bottom + 6));
                            for (int e : {0, 2})
                                keep.LTRB[e] =
                                    static_cast<INT16>(std::max<int>(keep.LTRB[e], before.Top - 6));
                            for (int e : {1, 3})
                                keep.LTRB[e] =
                                    static_cast<INT16>(std::min<int>(keep.LTRB[e], before.Bottom + 6));
                        } else if (!bySpots) {
                            // A line on the left taking in the one under examination keeps the join's
                            // box: without spots to recompute it from, the union of the two.
                            keep.Top = std::min(before.Top, absorbed.Top);
                            keep.Bottom = std::max(before.Bottom, absorbed.Bottom);
                        }
                        gone.Stat = kLineDiscarded;
                        // a is looked at again with its new box; when it was absorbed the loop ends.
                        again = aLeft;
                        break;
                    }
                    if (b.Left >= a.Left && b.Right <= a.Right) {
                        b.Stat = kLineDiscarded;
                    } else if (a.Left >= b.Left && a.Right <= b.Right) {
                        a.Stat = kLineDiscarded;
                        break;
                    } else {
                        const bool aLeft = a.Left < b.Left;
                        CHAIN_INFO& keep = aLeft ? a : b;
                        const int keepIdx = aLeft ? i : j;
                        if (hasSpots(keep, p))
                            mainContours.Calc_Chain_Parameters(p, keep.FirstSpot, keepIdx, false, 0.0f);
                        (aLeft ? b : a).Stat = kLineDiscarded;
                        if (!aLeft)
                            break;
                    }
                }
            }
        }
    }
}

void CStatesId::TrimChainsToFields() {
    m_trimMarker = 1;
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pl = planeLines(p);
        for (int k = 0; k < pl.count; ++k) {
            CHAIN_INFO& c = pl.lines[k];
            if (c.Stat != kLineValid)
                continue;
            int fields[3];
            float scores[3];
            const int found = FindOverlappingFields(c.Left, c.Top, c.Right, c.Bottom, fields, scores, 3);
            if (found < 1)
                continue;
            FieldBox f[3];
            float cover[3] = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < found; ++i) {
                f[i] = fieldAt(m_workTemplate.Fields[fields[i]], m_dx, m_dy);
                cover[i] = heightCover(c.LineTop, c.LineBottom, f[i]);
            }
            auto takeField = [&c](const FieldBox& g) {
                c.Top = static_cast<INT16>(std::min<int>(g.t, c.LineTop));
                c.Bottom = static_cast<INT16>(std::max<int>(g.b, c.LineBottom));
            };
            if (cover[0] > 0.75f && cover[1] < 0.25f && cover[2] < 0.25f) {
                takeField(f[0]);
            } else if (cover[0] < 0.25f && found > 1 && cover[1] > 0.75f && cover[2] < 0.25f) {
                takeField(f[1]);
            } else if (cover[0] < 0.25f && found > 2 && cover[1] < 0.25f && cover[2] > 0.75f) {
                takeField(f[2]);
            } else {
                for (int i = 1; i < found; ++i) {
                    if (f[i].t < f[0].t && c.Top < f[i].b)
                        c.Top = c.LineTop;
                    else if (f[i].t > f[0].t && c.Bottom > f[i].t)
                        c.Bottom = c.LineBottom;
                }
            }
        }
    }
}

void CStatesId::DropNestedDuplicateChains() {
    struct Ref {
        int plane, line, field;
        float score;
    };
    std::vector<Ref> refs;
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pl = planeLines(p);
        for (int k = 0; k < pl.count; ++k) {
            const CHAIN_INFO& c = pl.lines[k];
            if (!lineCounts(c))
                continue;
            float s = 0.0f;
            const int f = FindBestFieldForChain(c.Left, c.avTopY, c.Right, c.avBotY, &s);
            refs.push_back({p, k, f, s});
        }
    }
    for (const Ref& ra : refs) {
        CHAIN_INFO& a = planeLines(ra.plane).lines[ra.line];
        if (ra.field < 0 || (m_workTemplate.Fields[ra.field].Flags2 & kKeepNestedLines))
            continue;
        for (const Ref& rc : refs) {
            if (&rc == &ra || rc.field != ra.field || rc.score <= ra.score)
                continue;
            const CHAIN_INFO& c = planeLines(rc.plane).lines[rc.line];
            if (!lineCounts(c) || c.Left > a.Left || c.Right < a.Right || c.Top > a.Top ||
                c.Bottom < a.Bottom)
                continue;
            if (lineWidth(a) < 0.33f * lineWidth(c) || lineHeight(a) < 0.33f * lineHeight(c)) {
                a.Stat = kLineNested;
                a.Sel = kUseNested;
                break;
            }
        }
    }
}
