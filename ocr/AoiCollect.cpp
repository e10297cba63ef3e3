// Candidate text areas from text segments: segments grown downwards into areas by overlap, colour,
// gradient and line measure; areas inside others absorbed, overlapping areas joined, areas split where
// their line spacing changes or a table line crosses them.
#include "ocr/SegmentLayer.h"

#include "CContours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Segments from this index on cannot be members (a member is one byte).
constexpr int kMemberLimit = 256;
// Squared colour distance below which grey and dark colours are taken for one ink.
constexpr int kNearColour2 = 700;
// Colour bytes that differ by at most this are taken for one colour.
constexpr int kByteTolerance = 16;
// A line measure below this counts as level in LineMeasureConsistent.
constexpr float kLevelLine = 2.0f;
constexpr int kLineSearch = 500;
// Pixels left free on each side of a table line when an area is cut at it.
constexpr int kLineGap = 5;
// Splits of one area by table lines before it is left as it is.
constexpr int kMaxLineSplits = 64;

// Rounds a half upwards for values from 0 on: 2.4 gives 2 and 2.5 gives 3.
int roundHalf(float v) {
    return static_cast<int>(v + 0.5f);
}

// Byte 0 of a tag is a class code, not a colour value, so the comparison starts at byte 1.
bool bytesClose(const BYTE* a, const BYTE* b) {
    for (int k = 1; k <= 3; ++k)
        if (std::abs(int(a[k]) - int(b[k])) > kByteTolerance)
            return false;
    return true;
}

// Squared distance over bytes 1 to 3, skipping the class code. Against kNearColour2, differences
// of 15, 15, 15 give 675 and are near, while 16, 16, 16 give 768 and are not.
int distance2(const BYTE* a, const BYTE* b) {
    int d = 0;
    for (int k = 1; k <= 3; ++k)
        d += (int(a[k]) - int(b[k])) * (int(a[k]) - int(b[k]));
    return d;
}

// Boxes that only share an edge do not overlap.
bool overlapStrict(const RECT_AOI& a, const RECT_AOI& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Grows the box of a only; its members, flags and tags are left to the caller.
void unite(RECT_AOI& a, const RECT_AOI& b) {
    a.left = std::min(a.left, b.left);
    a.top = std::min(a.top, b.top);
    a.right = std::max(a.right, b.right);
    a.bottom = std::max(a.bottom, b.bottom);
}

long boxArea(long l, long t, long r, long b) {
    // Both sides are clamped before multiplying, since a missing intersection can have two
    // negative sides whose product would look like a real area.
    return std::max(0L, r - l) * std::max(0L, b - t);
}

// The share of segment m's box that segment e's box covers (areas as width x height).
double covered(const OCR_SEG_RESULTS& e, const OCR_SEG_RESULTS& m) {
    const long a = boxArea(m.left, m.top, m.right, m.bottom);
    // An empty box counts as not covered, so its segment is kept as a member of its own.
    if (a <= 0)
        return 0.0;
    return static_cast<double>(boxArea(std::max(e.left, m.left), std::max(e.top, m.top),
                                       std::min(e.right, m.right), std::min(e.bottom, m.bottom))) /
           static_cast<double>(a);
}

// Shrinks or grows the box to exactly its members' boxes. An area without members keeps the box it
// has, and the member indices must already be known to lie within segments.
void boundMembers(RECT_AOI& a, const OCR_SEG_RESULTS* segments) {
    if (a.nMembers <= 0)
        return;
    const OCR_SEG_RESULTS& f = segments[a.members[0]];
    a.left = f.left, a.top = f.top, a.right = f.right, a.bottom = f.bottom;
    for (int k = 1; k < a.nMembers; ++k) {
        const OCR_SEG_RESULTS& s = segments[a.members[k]];
        a.left = std::min(a.left, s.left);
        a.top = std::min(a.top, s.top);
        a.right = std::max(a.right, s.right);
        a.bottom = std::max(a.bottom, s.bottom);
    }
}

// The running state of a growing area: the last member's sides, its text bottom, the running height,
// its text height, and the first member's gradient measure.
struct Growth {
    // L, R, TB, runHeight and textHeight move on to each newly joined member, while grad stays
    // that of the first one. TB starts as the box bottom of the first segment and becomes a text
    // bottom only after a join.
    int L, T, R, B, TB;
    int runHeight;
    float textHeight;
    float grad;
};

} // namespace

// Decides by the class codes in byte 0 first: equal codes pass whatever the colours are, and some
// pairs pass outright or when their colours are near. Pairs the switch does not accept are judged
// by their colour bytes alone.
bool ColoursCompatible(const BYTE* a, const BYTE* b) {
    const int ca = a[0], cb = b[0];
    if (ca == cb)
        return true;
    auto in = [&](std::initializer_list<int> l) { return std::find(l.begin(), l.end(), cb) != l.end(); };
    switch (ca) {
    case 0:
        if (in({1, 2, 4, 6}))
            return true;
        break;
    case 1:
        if (in({0, 20, 21, 22}))
            return true;
        if (in({2, 4, 6}) && distance2(a, b) < kNearColour2)
            return true;
        break;
    case 2:
    case 4:
    case 6:
        // Codes 2, 4 and 6 pair with 8, 10 and 12 in that order, so 2 accepts 8 but not 10 by
        // code.
        if (in({ca + 6, 0}))
            return true;
        if (cb == 1 && distance2(a, b) < kNearColour2)
            return true;
        break;
    case 8:
    case 10:
    case 12:
        if (cb == ca - 6)
            return true;
        break;
    case 20:
        if (cb == 1)
            return true;
        break;
    default:
        break;
    }
    return bytesClose(a, b);
}

// Judges only the last entry of members against those before it. CollectAois therefore writes its
// candidate behind the accepted members and passes a count one higher.
bool LineMeasureConsistent(const OCR_SEG_RESULTS* segments, const BYTE* members, int n) {
    if (n < 2)
        return true;
    int level = 0;
    float sum = 0.0f;
    for (int k = 0; k < n - 1; ++k) {
        const float m = segments[members[k]].lineMeasure;
        if (m < kLevelLine) {
            ++level;
            sum += m;
        }
    }
    const float last = segments[members[n - 1]].lineMeasure;
    if (level == n - 1 && last < kLevelLine)
        return true;
    const float a = sum / static_cast<float>(n - 1);
    const float lo = a < kLevelLine ? 0.0f : 0.75f * a;
    const float hi = a < kLevelLine ? std::max(1.25f * a, kLevelLine) : 1.25f * a;
    return last >= lo && last <= hi;
}

// Compacts areas in place and returns the new count, keeping the order of the survivors. An area
// that absorbs another grows at once, so areas later in the same inner pass are tested against the
// larger box.
int fnQuindle_CancelInternalAois(OCR_SEG_RESULTS* segments, RECT_AOI* areas, int count, int capacity) {
    if (!segments || !areas || count <= 0)
        return 0;
    count = std::min(count, capacity);
    std::vector<char> absorbed(count, 0);
    for (int i = 0; i < count; ++i) {
        if (absorbed[i])
            continue;
        RECT_AOI& a = areas[i];
        for (int j = 0; j < count; ++j) {
            // Areas without members are passed over, because the test below reads the first and
            // last member.
            if (j == i || absorbed[j] || !overlapStrict(a, areas[j]) || areas[j].nMembers <= 0)
                continue;
            const RECT_AOI& b = areas[j];
            const int w = b.right - b.left;
            // Sideways tolerance grows with the width of the inner area: 1 pixel up to width 46, 2
            // from 47, 3 from 79, and 4 from 111 on.
            const int t = w < 32 ? 1 : std::clamp((w + 17) / 32, 1, 4);
            const OCR_SEG_RESULTS& first = segments[b.members[0]];
            const OCR_SEG_RESULTS& last = segments[b.members[b.nMembers - 1]];
            // Sideways the box of b must fit, but vertically only its text must: from the text top
            // of its first member to the text bottom of its last, with 1 pixel to spare. Its box
            // may stick out above or below.
            if (b.left < a.left - t || b.right > a.right + t ||
                a.top > first.top + roundHalf(first.textTopOffset) + 1 ||
                a.bottom < last.top + roundHalf(last.textBottomOffset) - 1)
                continue;
            absorbed[j] = 1;
            unite(a, b);
            for (int k = 0; k < b.nMembers && a.nMembers < RECT_AOI::kMaxMembers; ++k) {
                const OCR_SEG_RESULTS& m = segments[b.members[k]];
                bool held = false;
                for (int e = 0; e < a.nMembers && !held; ++e)
                    held = covered(segments[a.members[e]], m) >= 0.9;
                if (!held)
                    a.members[a.nMembers++] = b.members[k];
            }
        }
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (!absorbed[i])
            areas[kept++] = areas[i];
    return kept;
}

// Merges later areas into earlier ones in place and returns the new count. An area grown late in
// the pass may then overlap an earlier one that is already finished, which is why CollectAois
// repeats the call until the count stays the same.
int fnQuindle_ConnectAois(RECT_AOI* areas, int count) {
    if (!areas || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        RECT_AOI& a = areas[i];
        for (int j = i + 1; j < count;) {
            const RECT_AOI& b = areas[j];
            bool join = false;
            if ((a.flags & kAoiSecondKind) == (b.flags & kAoiSecondKind) &&
                ColoursCompatible(b.textTag, a.textTag) && overlapStrict(a, b) &&
                a.nMembers + b.nMembers <= RECT_AOI::kMaxMembers) {
                // Sides are counted inclusively here, and the strict overlap checked above keeps
                // both factors positive.
                const double x =
                    static_cast<double>(std::min(a.right, b.right) - std::max(a.left, b.left) + 1) *
                    (std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1);
                const double ai = double(a.right - a.left + 1) * (a.bottom - a.top + 1);
                const double aj = double(b.right - b.left + 1) * (b.bottom - b.top + 1);
                // A smaller b joins when over 70 percent of it is overlapped, or from 35 percent
                // when it also lies within the height of a. With a of 2000 pixels and b of 1000 at
                // the same height, an overlap of 400 gives 0.4 and joins. If b is as large or
                // larger, over half of a must be overlapped.
                if (aj < ai)
                    join = x / aj > 0.7 || (b.top >= a.top && b.bottom <= a.bottom && x / aj >= 0.35);
                else
                    join = x / ai > 0.5;
            }
            if (!join) {
                ++j;
                continue;
            }
            // Everything needed from b is taken before the shift below, since b refers to slot j,
            // which then holds the next area.
            unite(a, b);
            std::copy(b.members, b.members + b.nMembers, a.members + a.nMembers);
            a.nMembers += b.nMembers;
            std::copy(areas + j + 1, areas + count, areas + j);
            --count;
            // The box of a has grown, so areas already refused are tried again from the start.
            j = i + 1;
        }
    }
    return count;
}

// Each unused segment seeds an area that grows downwards one member at a time; internal areas are
// then absorbed, overlapping ones connected, and an area for the MICR segments is appended.
// Returns the number of areas written, 0 for null or empty input.
int fnQuindle_CollectAois(OCR_SEG_RESULTS* segments, int count, RECT_AOI* areas, int capacity) {
    if (!segments || !areas || count <= 0 || capacity <= 0)
        return 0;
    count = std::min(count, 2048);
    std::vector<char> used(count);
    for (int i = 0; i < count; ++i)
        used[i] = segments[i].micrFlag != 0 || i >= kMemberLimit;
    int n = 0;
    for (int i = 0; i < count && n < capacity; ++i) {
        if (used[i])
            continue;
        used[i] = 1;
        const OCR_SEG_RESULTS& s = segments[i];
        RECT_AOI& area = areas[n++];
        area = RECT_AOI{};
        area.members[0] = static_cast<BYTE>(i);
        area.nMembers = 1;
        area.flags = s.kind == 3 ? kAoiSecondKind : 0;
        area.left = s.left, area.top = s.top, area.right = s.right, area.bottom = s.bottom;
        Growth g{s.left,
                 s.top,
                 s.right,
                 s.bottom,
                 s.bottom,
                 s.bottom - s.top + 1,
                 s.textBottomOffset - s.textTopOffset,
                 s.gradMeasure};
        // A seed with fewer than two glyphs stays an area of its own.
        while (s.nGlyphs >= 2) {
            int best = -1, bestD = 0, bestO = 0;
            for (int j = 0; j < count; ++j) {
                const OCR_SEG_RESULTS& c = segments[j];
                if (used[j] || c.nGlyphs == 1)
                    continue;
                const int o = std::min(g.R, c.right) - std::max(g.L, c.left) + 1;
                const float a = float(o) / float(g.R - g.L + 1), b = float(o) / float(c.right - c.left + 1);
                // Here a is the overlapped share of the last member's width and b that of the
                // candidate. Under a member 100 wide, a candidate 20 wide passes when wholly
                // beneath it (b = 1.0), but with 18 columns overlapped it fails (a = 0.18, b =
                // 0.9).
                if (!((b > 0.75f && a > 0.25f) || (b > 0.25f && a > 0.75f) || b > 0.96f || a > 0.96f))
                    continue;
                // The distance runs from the text bottom of the last member to the text top of the
                // candidate. An overlap of up to 2 pixels is tolerated; segments higher up are not
                // candidates.
                const int d = roundHalf(c.textTopOffset) + c.top - g.TB;
                if (d < -2)
                    continue;
                // The nearest candidate wins, but one with a wider overlap can displace it if its
                // box top is closer than the best distance so far.
                if (best < 0 || d < bestD || (c.top - g.TB < bestD && o > bestO)) {
                    best = j;
                    bestD = d;
                    bestO = o;
                }
            }
            if (best < 0)
                break;
            const OCR_SEG_RESULTS& c = segments[best];
            const int cHeight = c.bottom - c.top + 1;
            const int minH = std::min(g.runHeight, cHeight), maxH = std::max(g.runHeight, cHeight);
            const float cText = c.textBottomOffset - c.textTopOffset;
            const float minT = std::min(g.textHeight, cText), maxT = std::max(g.textHeight, cText);
            const float minB = std::min(c.textBottomOffset, s.textBottomOffset),
                        maxB = std::max(c.textBottomOffset, s.textBottomOffset);
            // Colour, gradient, kind and band are held against the seed, so an area cannot drift
            // away from it member by member. The gap limit is about three times the smaller
            // height: height 20 gives 242 / 4 = 60, so gaps up to 59 pass. One of the three size
            // ratios is enough. The member limit must be part of this test, as the candidate is
            // written to the next slot right after it.
            bool join = ColoursCompatible(c.colourTag, s.colourTag) && c.gradMeasure >= 0.5f * g.grad &&
                        c.gradMeasure <= 1.5f * g.grad && c.kind == s.kind && c.band == s.band &&
                        bestD < (minH * 12 + 2) / 4 &&
                        ((maxH > 0 && float(minH) / float(maxH) >= 0.8f) ||
                         (maxT > 0 && minT / maxT >= 0.8f) || (maxB > 0 && minB / maxB >= 0.85f)) &&
                        area.nMembers < RECT_AOI::kMaxMembers;
            if (join) {
                area.members[area.nMembers] = static_cast<BYTE>(best);
                join = LineMeasureConsistent(segments, area.members, area.nMembers + 1);
            }
            // The first refusal ends the growth; no second-best candidate is tried. The refused
            // segment stays unused and can seed an area of its own later, and the slot it was
            // written to lies beyond nMembers.
            if (!join)
                break;
            ++area.nMembers;
            used[best] = 1;
            g.textHeight = cText;
            g.R = c.right;
            g.L = c.left;
            g.TB = c.top + roundHalf(c.textBottomOffset);
            g.runHeight = roundHalf(c.textBottomOffset) + 1;
            area.left = std::min(area.left, c.left);
            area.right = std::max(area.right, c.right);
            area.bottom = c.bottom;
        }
        std::copy(std::begin(s.colourTag), std::end(s.colourTag), area.textTag);
        area.backgroundTag[0] = s.colourTag2[0];
        std::copy(s.colourTag + 1, s.colourTag + 4, area.backgroundTag + 1);
    }
    // Absorbing comes before connecting, as it drops duplicate members while connecting simply
    // appends the lists.
    n = fnQuindle_CancelInternalAois(segments, areas, n, capacity);
    for (int before = -1; n > 0 && n != before;) {
        before = n;
        n = fnQuindle_ConnectAois(areas, n);
    }
    // Added only after the merging, so the MICR area is neither absorbed nor connected. It is left
    // out when the array is already full.
    if (n < capacity) {
        RECT_AOI& m = areas[n];
        m = RECT_AOI{};
        bool any = false;
        for (int i = 0; i < count; ++i) {
            const OCR_SEG_RESULTS& s = segments[i];
            if (!s.micrFlag || s.band != g_nMicrBand)
                continue;
            if (!any) {
                m.left = s.left, m.top = s.top, m.right = s.right, m.bottom = s.bottom;
                any = true;
            } else {
                m.left = std::min(m.left, s.left);
                m.top = std::min(m.top, s.top);
                m.right = std::max(m.right, s.right);
                m.bottom = std::max(m.bottom, s.bottom);
            }
        }
        // Without a MICR segment in the band g_nMicrBand the area is still appended, with this
        // small box.
        if (!any)
            m.left = 0, m.top = 0, m.right = 4, m.bottom = 4;
        m.flags = kAoiMicr;
        ++n;
    }
    return n;
}

namespace {

// Cuts an area in two where the spacing of its lines first changes clearly. The lower part is
// appended and reached later by the same loop, so it can be cut again; the upper part is not
// revisited. Areas under four members are left alone, and the last slot of the array is not
// filled.
int separate(RECT_AOI* areas, int count, int capacity, OCR_SEG_RESULTS* segments, int segCount) {
    if (!areas || !segments || count <= 0)
        return std::max(count, 0);
    for (int i = 0; i < count && count < capacity - 1; ++i) {
        RECT_AOI& a = areas[i];
        if (a.nMembers < 4)
            continue;
        // Works on a copy, because the area's own list is overwritten from it when the area is
        // cut.
        std::vector<BYTE> m(a.members, a.members + a.nMembers);
        if (std::any_of(m.begin(), m.end(), [&](BYTE s) { return s >= segCount; }))
            continue;
        std::stable_sort(m.begin(), m.end(),
                         [&](BYTE x, BYTE y) { return segments[x].top < segments[y].top; });
        const int n = static_cast<int>(m.size());
        std::vector<float> r(n - 1);
        for (int k = 0; k + 1 < n; ++k) {
            const OCR_SEG_RESULTS &s = segments[m[k]], &t = segments[m[k + 1]];
            const float h = static_cast<float>(s.bottom - s.top);
            // The gap below a line is measured in heights of that line: a line from 100 to 120
            // followed by one at 130 gives 0.5. Overlapping lines give a negative value.
            r[k] = h != 0.0f ? static_cast<float>(t.top - s.bottom) / h : 0.0f;
        }
        int k = 0;
        // Leading pairs that overlap by more than half a height say nothing about the spacing and
        // are skipped.
        while (k < n - 1 && r[k] < -0.5f)
            ++k;
        int cut = -1;
        for (++k; k < n - 1; ++k) {
            if (!(std::fabs(r[k] - r[k - 1]) > 0.5f && r[k] > -0.5f && r[k - 1] > -0.5f))
                continue;
            // The cut goes through the wide gap. Gaps 0.2, 0.3, 1.5 widen at k = 2, so cut = 3 and
            // the fourth line leaves; gaps 1.5, 0.2, 0.2 narrow at k = 1, so cut = 1 and the first
            // line stands alone. Two wide gaps need a ratio above 2: 0.6 to 1.5 cuts, 0.8 to 1.5
            // does not.
            if (std::fabs(r[k]) < 0.5f && std::fabs(r[k - 1]) > 0.5f)
                cut = k;
            else if ((std::fabs(r[k]) > 0.5f && std::fabs(r[k - 1]) < 0.5f) ||
                     (r[k - 1] > 0.0f && r[k] / r[k - 1] > 2.0f))
                cut = k + 1;
            // Only the first clear change is looked at, even when it gives no cut.
            break;
        }
        if (cut <= 0 || cut >= n)
            continue;
        RECT_AOI& b = areas[count++];
        // The whole area is copied so that the new one inherits flags and tags; members and box
        // are then set for both.
        b = a;
        std::copy(m.begin(), m.begin() + cut, a.members);
        a.nMembers = cut;
        std::copy(m.begin() + cut, m.end(), b.members);
        b.nMembers = n - cut;
        boundMembers(a, segments);
        boundMembers(b, segments);
    }
    return count;
}

} // namespace

// Shares its implementation with fnQuindle_SeparateAois_New, so a change in separate affects both.
int fnQuindle_SeparateAois(RECT_AOI* areas, int count, int capacity, OCR_SEG_RESULTS* segments,
                           int segCount) {
    return separate(areas, count, capacity, segments, segCount);
}

int fnQuindle_SeparateAois_New(RECT_AOI* areas, int count, int capacity, OCR_SEG_RESULTS* segments,
                               int segCount) {
    return separate(areas, count, capacity, segments, segCount);
}

// Cuts areas at table lines, trying the same area again after each cut until no usable line is
// left. Appended pieces are reached later by the outer loop, and the last slot of the array is not
// filled.
int fnQuindle_SeparateAois_HVLines(RECT_AOI* areas, int count, int capacity, OCR_SEG_RESULTS* segments,
                                   int segCount) {
    if (!areas || count <= 0)
        return std::max(count, 0);
    // A line that runs through a segment lying wholly inside the area must not cut it, as that
    // would divide text. A line just touching a segment's edge does not count.
    auto straddled = [&](const RECT_AOI& a, bool vertical, int at) {
        for (int s = 0; segments && s < segCount; ++s) {
            const OCR_SEG_RESULTS& g = segments[s];
            if (g.left < a.left || g.right > a.right || g.top < a.top || g.bottom > a.bottom)
                continue;
            if (vertical ? (g.left < at && at < g.right) : (g.top < at && at < g.bottom))
                return true;
        }
        return false;
    };
    for (int i = 0; i < count && count < capacity - 1; ++i) {
        for (int splits = 0; splits < kMaxLineSplits && count < capacity - 1; ++splits) {
            RECT_AOI& a = areas[i];
            RECT r{a.left, a.top, a.right, a.bottom};
            int x = -1, y = -1;
            mainContours.CheckHVlinesCrossing(r, x, y, kLineSearch);
            // A vertical line is preferred; if it is missing or blocked by a segment, the
            // horizontal one gets its turn.
            if (x >= 0 && !straddled(a, true, x)) {
                RECT_AOI& b = areas[count++];
                b = a;
                // The left piece keeps the member list and the right one starts without members.
                b.nMembers = 0;
                b.left = std::min(x + kLineGap, a.right);
                a.right = std::max(x - kLineGap, 0);
                continue;
            }
            if (y >= 0 && !straddled(a, false, y)) {
                // Held as a copy because the lower piece may be dropped or may replace a. For an
                // area from 10 to 100, a line at 12 leaves no usable upper part, so the area
                // becomes 17 to 100; a line at 93 leaves a lower part only 2 high, which is
                // dropped, and the area ends at 88.
                RECT_AOI b = a;
                b.nMembers = 0;
                b.top = std::min(y + kLineGap, a.bottom);
                a.bottom = std::max(y - kLineGap, 0);
                if (b.bottom - b.top > 4) {
                    if (a.bottom - a.top < 5)
                        a = b;
                    else
                        areas[count++] = b;
                }
                continue;
            }
            break;
        }
    }
    return count;
}
