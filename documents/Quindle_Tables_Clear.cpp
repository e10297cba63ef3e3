// Clearing of table rules: every final line is paired with the partner edges of its stroke (final lines
// on its dark side with the opposite bright side), the stroke's side and width are decided from the
// partners' cover, and the pixels between the two edges are painted with the block's paper grey wherever
// the pixels just outside the stroke are bright. Stretches without a partner take the width measured on
// the rest of the rule. Horizontal and vertical rules share the code with the axes exchanged.
#include "documents/Quindle_Tables.h"

#include "documents/CCoordsSort.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Grey assumed for pixels outside the image when PaintStrokeAt looks beside a stroke. The paint
// itself comes from the block's m_WhitePeak.
constexpr int kPaper = 249;
// Kept in SideFlags next to the side bits 1, 2, 4 and 8, so it must not collide with them. Once
// set, a line no longer starts a clearing of its own in ClearRules.
constexpr UINT16 kCleared = 16;
// Further separate intervals are dropped beyond this number, which lowers the cover percentage but
// does not reject the partner.
constexpr int kMaxIntervals = 100;
// Rows this close to the top or bottom of the page are never painted by a horizontal rule.
constexpr int kBorderRows = 7;

// Coordinates of a line along (u) and across (v) its direction.
struct Axis {
    bool vertical;
    int u0(const TABLE_LINE& l) const { return vertical ? l.Y1 : l.X1; }
    int u1(const TABLE_LINE& l) const { return vertical ? l.Y2 : l.X2; }
    int v0(const TABLE_LINE& l) const { return vertical ? l.X1 : l.Y1; }
    int v1(const TABLE_LINE& l) const { return vertical ? l.X2 : l.Y2; }
    int midU(const TABLE_LINE& l) const { return (u0(l) + u1(l)) / 2; }
    int midV(const TABLE_LINE& l) const { return (v0(l) + v1(l)) / 2; }
    // Side bits: brighter above / left, brighter below / right.
    UINT16 low() const { return vertical ? 1 : 4; }
    UINT16 high() const { return vertical ? 2 : 8; }
    // Slope and Intercept give v as a function of u, so for a vertical rule they yield x from y
    // and an upright line has slope 0.
    float at(const TABLE_LINE& l, float u) const { return l.Slope * u + l.Intercept; }
};

} // namespace

// Merges a partner's span into the cover of one side. Returns -1 if the span lies strictly inside
// a stored interval and so adds nothing, otherwise 0.
int Quindle_Tables::AddCoverInterval(int start, int end, int* count, std::vector<int>& starts,
                                     std::vector<int>& ends) {
    if (*count == 0) {
        starts.assign(1, start);
        ends.assign(1, end);
        *count = 1;
        return 0;
    }
    bool overlapped = false;
    for (int k = 0; k < *count; ++k) {
        int& s = starts[static_cast<size_t>(k)];
        int& e = ends[static_cast<size_t>(k)];
        if (start > s && end < e)
            return -1;
        // Only the last interval may grow at its end. For an earlier one the rest of the span
        // moves on past its old end: adding 30..70 to 0..40 and 60..100 gives 0..40 and 41..100,
        // closing the gap without counting a pixel twice.
        if (!(s >= end) && !(e <= start)) {
            overlapped = true;
            s = std::min(start, s);
            if (end > e) {
                const int oldEnd = e;
                if (k == *count - 1)
                    e = end;
                start = oldEnd + 1;
            }
        }
    }
    if (!overlapped && *count < kMaxIntervals) {
        starts.push_back(start);
        ends.push_back(end);
        ++*count;
    }
    return 0;
}

int Quindle_Tables::CoverPercent(int lineStart, int lineEnd, int count, const std::vector<int>& starts,
                                 const std::vector<int>& ends) {
    const int len = lineEnd - lineStart + 1;
    if (len <= 0)
        return 0;
    long long sum = 0;
    for (int k = 0; k < count; ++k)
        sum += ends[static_cast<size_t>(k)] - starts[static_cast<size_t>(k)] + 1;
    return static_cast<int>(sum * 100 / len);
}

// Looks for another line that overlaps more than half of this one and lies between it and the
// candidate, more than 3 pixels short of the candidate. With the line at 100 and the candidate
// below at 112, one at 105 blocks it and one at 110 does not. It reads X extents and Y positions,
// so it suits horizontal rules only.
bool Quindle_Tables::HasLineBetween(bool below, int line, const std::vector<int>& ids, int cand, float yLine,
                                    float yCand) const {
    const TABLE_LINE& i = m_FinalLines[line];
    const int half = (i.X2 - i.X1 + 1) / 2;
    for (const int j : ids) {
        if (j == cand || j == line)
            continue;
        const TABLE_LINE& l = m_FinalLines[j];
        if (std::min(i.X2, l.X2) - std::max(i.X1, l.X1) <= half)
            continue;
        const float ym = static_cast<float>((l.Y1 + l.Y2) / 2);
        if (!below && ym < yLine && ym - yCand > 3.0f)
            return true;
        if (below && ym > yLine && yCand - ym > 3.0f)
            return true;
    }
    return false;
}

// Reduces ids and dists to the partners on one side of the line and returns their number, 0 if
// none is usable or -1 if a partner is too long to be led by this line. A side of 0 means partners
// above or left, 1 below or right. When neither side is dropped, side and cover are not written,
// so the caller must initialise them.
int Quindle_Tables::FindParallelSide(bool vertical, int line, std::vector<int>& ids,
                                     std::vector<float>& dists, UINT8* side, UINT32* cover,
                                     float* width) const {
    const Axis ax{vertical};
    const TABLE_LINE& i = m_FinalLines[line];
    const UINT16 lo = ax.low(), hi = ax.high(), pair = lo | hi;
    std::vector<int> aStarts, aEnds, bStarts, bEnds;
    int aCount = 0, bCount = 0;
    float total = 0.0f, aSum = 0.0f, bSum = 0.0f; // low (above / left) and high sides
    float aRun = 0.0f, bRun = 0.0f;               // the vertical rules' running distances
    std::vector<int> keptIds;
    std::vector<float> keptDists;
    std::vector<char> onLow;
    for (size_t k = 0; k < ids.size(); ++k) {
        const int c = ids[k];
        const TABLE_LINE& l = m_FinalLines[c];
        // Two edges of one stroke have their bright sides facing apart, so equal side bits cannot
        // form a pair.
        if ((l.SideFlags & pair) == (i.SideFlags & pair))
            continue;
        const float um = static_cast<float>(ax.midU(l));
        // Both fits are evaluated at the candidate's middle, so a common slant does not distort
        // the distance.
        const float yi = ax.at(i, um), yc = ax.at(l, um);
        const bool low = yi > yc;
        // Here the line and the candidate are both bright towards each other: what lies between
        // them is paper, not a stroke.
        const bool wrongPair =
            low ? ((i.SideFlags & lo) && (l.SideFlags & hi)) : ((i.SideFlags & hi) && (l.SideFlags & lo));
        if (wrongPair || (!vertical && HasLineBetween(!low, line, ids, c, yi, yc)))
            continue;
        const int s = std::max(ax.u0(i), ax.u0(l)), e = std::min(ax.u1(i), ax.u1(l));
        const float d = std::fabs(yi - yc);
        // Vertical rules follow a running distance: 4 and then 6 give 5, after which a partner at
        // 30 is 25 away and is skipped.
        if (vertical) {
            float& run = low ? aRun : bRun;
            if (run == 0.0f)
                run = d;
            else if (std::fabs(d - run) > 20.0f)
                continue;
            else
                run = (d + run) / 2.0f;
        } else {
            const float len = static_cast<float>(e - s);
            total += len;
            (low ? aSum : bSum) += d * len;
        }
        const int r = low ? AddCoverInterval(s, e, &aCount, aStarts, aEnds)
                          : AddCoverInterval(s, e, &bCount, bStarts, bEnds);
        // A partner strictly inside the cover already collected is not kept.
        if (r == -1)
            continue;
        keptIds.push_back(c);
        keptDists.push_back(dists[k]);
        onLow.push_back(low ? 1 : 0);
    }
    const int aPct = CoverPercent(ax.u0(i), ax.u1(i), aCount, aStarts, aEnds);
    const int bPct = CoverPercent(ax.u0(i), ax.u1(i), bCount, bStarts, bEnds);
    const float aMean = vertical ? aRun : (total > 0.0f ? aSum / total : 0.0f);
    const float bMean = vertical ? bRun : (total > 0.0f ? bSum / total : 0.0f);
    float aCmp = vertical ? aRun : aSum, bCmp = vertical ? bRun : bSum;
    bool dropLow = false, dropHigh = false;
    // The side covering at least half of the line beats one that covers less, but is dropped too
    // if its mean distance exceeds 30. If both or neither reach half, the nearer side is kept.
    if (aPct < 50 && bPct >= 50) {
        dropLow = true;
        dropHigh = bMean > 30.0f;
    } else if (aPct >= 50 && bPct < 50) {
        dropHigh = true;
        dropLow = aMean > 30.0f;
    } else if (aPct == 0 && bPct == 0) {
        dropLow = dropHigh = true;
    } else {
        // A side without any cover has distance 0 and would look nearest; 100 stands in for it.
        // With nothing on the low side and a vertical partner at 4 on the high side, 100 > 4 drops
        // the low side.
        if (aCmp == 0.0f && aPct == 0)
            aCmp = 100.0f;
        if (bCmp == 0.0f && bPct == 0)
            bCmp = 100.0f;
        if (aCmp > bCmp)
            dropLow = true;
        else if (bCmp > aCmp)
            dropHigh = true;
    }

    ids.clear();
    dists.clear();
    std::vector<float> offsets;
    double wSum = 0.0, wWeight = 0.0;
    for (size_t k = 0; k < keptIds.size(); ++k) {
        if ((onLow[k] && dropLow) || (!onLow[k] && dropHigh))
            continue;
        const TABLE_LINE& l = m_FinalLines[keptIds[k]];
        const float um = static_cast<float>(ax.midU(l));
        const float d = std::fabs(ax.at(l, um) - ax.at(i, um));
        const float wgt = static_cast<float>(ax.u1(l) - ax.u0(l));
        // The stroke width is the mean distance weighted by partner length: 100 pixels at 4 and 50
        // at 7 give 750 / 150 = 5.
        wSum += d * wgt;
        wWeight += wgt;
        ids.push_back(keptIds[k]);
        dists.push_back(keptDists[k]);
        offsets.push_back(d);
    }
    const float w = wWeight > 0.0 ? static_cast<float>(wSum / wWeight) : 0.0f;
    // Partners well beyond the mean width are removed, while the width itself is not computed
    // again. A mean of 8 allows 12 for vertical rules but only 10 for horizontal ones.
    const float limit = vertical ? 1.5f * w : std::min(1.5f * w, 10.0f);
    size_t n = 0;
    for (size_t k = 0; k < ids.size(); ++k)
        if (!(offsets[k] > limit)) {
            ids[n] = ids[k];
            dists[n] = dists[k];
            ++n;
        }
    ids.resize(n);
    dists.resize(n);
    *width = w;

    // With both sides dropped the line's own bright side decides: bright above or left puts the
    // stroke on the other side, at cover 0.
    if (dropLow && !dropHigh) {
        *side = 1;
        *cover = static_cast<UINT32>(bPct);
    } else if (dropLow && dropHigh) {
        *side = (i.SideFlags & lo) ? 1 : 0;
        *cover = 0;
    } else if (dropHigh) {
        *side = 0;
        *cover = static_cast<UINT32>(aPct);
    }

    const int li = ax.u1(i) - ax.u0(i) + 1;
    // A sixteenth of the length, but at least 10: a line of 320 allows a partner 20 longer. A
    // partner that is longer within this limit must also have both ends within 20 pixels.
    const int tol = std::max(li / 16, 10);
    for (const int c : ids) {
        const TABLE_LINE& l = m_FinalLines[c];
        const int lc = ax.u1(l) - ax.u0(l) + 1;
        if (lc > li + tol)
            return -1;
        if (lc > li && (std::abs(ax.u0(l) - ax.u0(i)) > 20 || std::abs(ax.u1(l) - ax.u1(i)) > 20))
            return -1;
    }
    if (ids.size() == 1) {
        const TABLE_LINE& l = m_FinalLines[ids[0]];
        // Two short edges far apart are two strokes, not one.
        if (li <= 40 && ax.u1(l) - ax.u0(l) + 1 <= 40 && dists[0] >= 16.0f)
            return 0;
    }
    return static_cast<int>(ids.size());
}

int Quindle_Tables::UncoveredStretches(bool vertical, int line, const std::vector<int>& ids,
                                       const std::vector<float>& dists, std::vector<int>& starts,
                                       std::vector<int>& ends, std::vector<float>& widths) const {
    const Axis ax{vertical};
    const TABLE_LINE& i = m_FinalLines[line];
    starts.clear();
    ends.clear();
    widths.clear();
    if (ids.empty()) {
        starts.push_back(ax.u0(i));
        ends.push_back(ax.u1(i));
        widths.push_back(3.0f);
        return 1;
    }
    struct Part {
        int u0, u1;
        float d;
    };
    std::vector<Part> parts;
    for (size_t k = 0; k < ids.size(); ++k) {
        const TABLE_LINE& l = m_FinalLines[ids[k]];
        parts.push_back(Part{ax.u0(l), ax.u1(l), dists[k]});
    }
    // Swaps only when both ends come earlier, so nested parts keep their order. This relation is
    // not a strict weak ordering, which std::sort would require.
    for (size_t a = 0; a < parts.size(); ++a)
        for (size_t b = a + 1; b < parts.size(); ++b)
            if (parts[b].u0 < parts[a].u0 && parts[b].u1 < parts[a].u1)
                std::swap(parts[a], parts[b]);
    if (parts.front().u0 > ax.u0(i)) {
        starts.push_back(ax.u0(i));
        ends.push_back(parts.front().u0 - 1);
        widths.push_back(parts.front().d);
    }
    int largest = parts.front().u1;
    for (size_t k = 1; k < parts.size(); ++k) {
        if (parts[k].u0 > parts[k - 1].u1) {
            starts.push_back(parts[k - 1].u1 + 1);
            ends.push_back(parts[k].u0 - 1);
            widths.push_back((parts[k - 1].d + parts[k].d) / 2.0f);
        }
        largest = std::max(largest, parts[k].u1);
    }
    // Uses the farthest end of all parts, since an earlier one may reach beyond the last.
    if (largest < ax.u1(i)) {
        starts.push_back(largest + 1);
        ends.push_back(ax.u1(i));
        widths.push_back(parts.back().d);
    }
    return static_cast<int>(starts.size());
}

// Paints one cross-section of the stroke between its low edge vA and high edge vB. Each half is
// painted only if the pixel outside its edge is bright, so writing that touches the rule on one
// side keeps the half next to it.
void Quindle_Tables::PaintStrokeAt(CImage& img, bool vertical, int u, int vA, int vB) const {
    quindle::imaging::RowTable<BYTE> rows(img);
    const int w = img.GetWidth(), h = rows.height();
    auto px = [&](int v) -> BYTE* {
        const int x = vertical ? v : u, y = vertical ? u : v;
        return x < 0 || y < 0 || x >= w || y >= h ? nullptr : rows[y] + x;
    };
    auto grey = [&](int v) {
        const BYTE* p = px(v);
        return p ? static_cast<int>(*p) : kPaper;
    };
    const int vm = (vA + vB) / 2;
    const int bx = vertical ? vm : u, by = vertical ? u : vm;
    // Clamping gives pixels beyond the block grid the values of its outermost blocks.
    const int block = std::clamp(by / kBlockSize, 0, kBlocksPerRow - 1) * kBlocksPerRow +
                      std::clamp(bx / kBlockSize, 0, kBlocksPerRow - 1);
    const int paint = m_WhitePeak[block], threshold = m_MidThreshold[block];
    // A negative peak means there is no paper grey to paint with in this block.
    if (paint < 0)
        return;
    const bool scanned = m_bScannedImage != 0;
    // Both outside greys must be read before painting, since the loops below overwrite these
    // pixels. On a scanned page a dark result is tried again one pixel further out.
    int a = grey(vA - 1), b = grey(vB + 1);
    if (scanned && a < threshold)
        a = grey(vA - 2);
    if (scanned && b < threshold)
        b = grey(vB + 2);
    const int s = scanned ? 2 : 1;
    auto set = [&](int v) {
        if (BYTE* p = px(v))
            *p = static_cast<BYTE>(paint);
    };
    // With vA = 50 and vB = 54 on an unscanned page this paints 49..51, the next loop 55 down to
    // 53, and the middle pixel 52 follows last. On scans, an outside pixel at least 10 darker than
    // its inner neighbour is left as it is. Running inwards keeps that neighbour unpainted until
    // it has been compared.
    if (a > threshold)
        for (int v = vA - s; v <= vm - 1; ++v)
            if (!(scanned && v < vA && grey(v + 1) - grey(v) >= 10))
                set(v);
    if (b > threshold)
        for (int v = vB + s; v >= vm + 1; --v)
            if (!(scanned && v > vB && grey(v - 1) - grey(v) >= 10))
                set(v);
    // The middle belongs to both halves, so one bright side is enough.
    if (a > threshold || b > threshold)
        set(vm);
}

// Each uncleared line of the wanted direction leads once: its partners are found and reduced to
// one side, then the stroke is painted along each partner and finally along the stretches without
// one.
void Quindle_Tables::ClearRules(CImage& img, bool vertical) {
    if (!quindle::imaging::hasPixels(img, 8))
        return;
    const Axis ax{vertical};
    const UINT16 orient = vertical ? kVertical : kHorizontal;
    const int height = img.GetHeight();
    std::vector<int> ids, starts, ends;
    std::vector<float> dists, widths;
    CVector<int> ixs, iys, pxs, pys;
    auto lineAt = [&](CVector<int>& xs, CVector<int>& ys, int u) {
        return vertical ? PolylineAtOffset(u, xs, ys, 0.0f) : PolylineAt(u, xs, ys, 0.0f);
    };
    for (int li = 0; li < m_FinalLines.count; ++li) {
        {
            const TABLE_LINE& i = m_FinalLines[li];
            if (!(i.Kind == orient || (i.Kind != kCancelled && i.Orient == orient)))
                continue;
            // A line with both side bits set is bright on either side, so it is not the single
            // edge of a stroke.
            if ((i.SideFlags & kCleared) || (i.SideFlags & (ax.low() | ax.high())) == (ax.low() | ax.high()))
                continue;
        }
        FindParallels(li, true, ids, dists);
        UINT8 side = 0;
        UINT32 cover = 0;
        float width = 0.0f;
        // Lines given up here are not marked, so they can still be taken as partner by another
        // edge.
        if (FindParallelSide(vertical, li, ids, dists, &side, &cover, &width) <= 0)
            continue;
        GetLinePolyline(li, ixs, iys, true);
        m_FinalLines[li].SideFlags |= kCleared;
        const TABLE_LINE i = m_FinalLines[li];
        auto paint = [&](int u, int vi, int vp) {
            // PaintStrokeAt expects the low edge first; side 1 means that the leading line is that
            // edge.
            const int vA = side == 1 ? vi : vp, vB = side == 1 ? vp : vi;
            if (!vertical && (vA < kBorderRows || vA > height - kBorderRows || vB < kBorderRows ||
                              vB > height - kBorderRows))
                return;
            PaintStrokeAt(img, vertical, u, vA, vB);
        };
        for (const int p : ids) {
            // Marking the partner keeps the stroke from being led a second time from its other
            // edge.
            m_FinalLines[p].SideFlags |= kCleared;
            const TABLE_LINE& l = m_FinalLines[p];
            GetLinePolyline(p, pxs, pys, true);
            int from = std::max(ax.u0(i), ax.u0(l)), to = std::min(ax.u1(i), ax.u1(l));
            // Vertical strokes are followed 5 pixels beyond the shared part at both ends, within
            // the page.
            if (vertical) {
                from = std::max(from - 5, 0);
                to = std::min(to + 5, height - 1);
            }
            for (int u = from; u < to; ++u)
                paint(u, lineAt(ixs, iys, u), lineAt(pxs, pys, u));
        }
        const int n = UncoveredStretches(vertical, li, ids, dists, starts, ends, widths);
        for (int k = 0; k < n; ++k) {
            // The fraction is cut off, so a width of 4.7 paints to an edge 4 pixels away.
            const int wpx = static_cast<int>(widths[static_cast<size_t>(k)]);
            // Both ends of a stretch are included, unlike the partner loop above, which stops
            // before its end.
            for (int u = starts[static_cast<size_t>(k)]; u <= ends[static_cast<size_t>(k)]; ++u) {
                const int vi = lineAt(ixs, iys, u);
                paint(u, vi, side == 1 ? vi + wpx : vi - wpx);
            }
        }
    }
}

// The kCleared bit is shared with the vertical pass, so while it stays set a line used in one pass
// does not lead in the other.
void Quindle_Tables::ClearHorizontalRules(CImage& img) {
    ClearRules(img, false);
}

void Quindle_Tables::ClearVerticalRules(CImage& img) {
    ClearRules(img, true);
}
