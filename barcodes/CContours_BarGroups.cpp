// Bar groups of the contour store: bands across which many parallel bar lines overlap are found from a
// projection of the lines along the dominant slope, and each band's lines of about one length are
// linked into bar groups (first line state 3, members state 4, through next), pieces of broken bars
// being bridged on the way; groups that are parts of one symbol are chained together.
#include "CContours.h"

#include "barcodes/BarLineGeometry.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quindle::barcodes;

namespace {

// CSortBoxIterator hands out unsigned ids and this value ends a scan, so it has to be compared
// before the id is cast to int.
constexpr unsigned kEnd = 0xFFFFFFFFu;
constexpr int kMinSpan = 10;      // positions a line must cover in the projection
constexpr int kMinCounted = 20;   // lines needed for any band
constexpr int kMinBandCount = 16; // overlapping lines that make a band
constexpr int kMinBand = 10;
constexpr float kMinRunSpan = 50; // positions a line must cover for the dominant-slope runs
constexpr int kReferenceLines = 5;
constexpr float kSlopeSpread = 0.025f;
constexpr int kGroupFrame = 40; // pixels across the bars added to a group's box

// The coordinate along the bars of an end point, turned by the slope's angle about the image centre
// and offset into the projection (size / 2 at the centre).
float bandCoord(float x, float y, float a, bool horizontal, int w, int h, int size) {
    // With angle 0 and size equal to the image's extent along the bars, the result is the plain x
    // or y; other angles can carry an end point below 0 or past size.
    const float c = std::cos(a), s = std::sin(a);
    return horizontal ? (x - float(w / 2)) * c - (y - float(h / 2)) * s + float(size / 2)
                      : (y - float(h / 2)) * c + (x - float(w / 2)) * s + float(size / 2);
}

// Projects the valid lines of one orientation of the grid onto the axis along the bars (size + 2 (size / 4)
// positions, the image centre at size / 2 + size / 4): every line spanning at least minSpan positions adds
// one to each position it covers. Each line is turned by its own slope's angle, or by angle when given.
// Returns the number of lines counted.
int projectAlongBars(CSort& grid, const CVector<SLine>& lines, bool horizontal, int w, int h, int size,
                     float minSpan, const float* angle, std::vector<int>& counts) {
    // A quarter of size is kept free on either side for ends that turning pushes outside the
    // image: size 480 gives q = 120 and n = 720.
    const int q = size / 4, n = size + 2 * q;
    counts.assign(static_cast<size_t>(std::max(n, 0)), 0);
    int counted = 0;
    // The scan position lives in the grid itself, so one such scan runs per grid at a time; the
    // grouping below uses separate iterators and can nest them.
    grid.SetScanBox(1, 0, 0, 10000, 0, -1);
    for (int id = grid.GetNextBoxSpot(); id >= 0; id = grid.GetNextBoxSpot()) {
        if (id >= lines.GetSize())
            continue;
        const SLine& l = lines[id];
        // State 1 marks the lines that came out of joining; pieces absorbed into another line have
        // state 2 and would count the same bar twice.
        if (l.state != 1 || bool(l.horizontal) != horizontal)
            continue;
        const float a = angle ? *angle : std::atan(l.slope);
        // Both ends are clamped so that adding q gives an index from 0 to n - 1: for size 480,
        // -120 becomes 0 and 599 becomes 719. The span is tested after clamping, and a line whose
        // ends are in reverse order gives a negative span and is not counted.
        const float p1 = std::max(float(-q), bandCoord(l.x1, l.y1, a, horizontal, w, h, size));
        const float p2 = std::min(float(size + q - 1), bandCoord(l.x2, l.y2, a, horizontal, w, h, size));
        if (p2 - p1 < minSpan)
            continue;
        ++counted;
        for (int i = RoundFloatToInt(p1 + float(q)); float(i) <= p2 + float(q) && i < n; ++i)
            if (i >= 0)
                ++counts[size_t(i)];
    }
    return counted;
}

struct Box {
    float x0, y0, x1, y1;
    void take(float x, float y) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    void take(const SLine& l) {
        take(l.x1, l.y1);
        take(l.x2, l.y2);
    }
};

// Starting from the first end and taking the second makes the box independent of the order of the
// ends.
Box boxOf(const SLine& l) {
    Box b{l.x1, l.y1, l.x1, l.y1};
    b.take(l.x2, l.y2);
    return b;
}

} // namespace

// Cuts the projection into bands and hands each one to ConnectLines4Hspots. A size equal to height
// selects vertical bars, another value horizontal ones. The projection reads lines but the
// grouping works on barLines, so lines has to be that same list for the grid's ids to match.
void CContours::SpotsToLines(CSort& grid, CVector<SLine>& lines, int width, int height, int size) {
    const bool horizontal = size != height;
    const int q = size / 4;
    const int n = size + 2 * q;
    if (size <= 0 || n <= 2)
        return;
    std::vector<int> counts;
    const int counted =
        projectAlongBars(grid, lines, horizontal, width, height, size, kMinSpan, nullptr, counts);
    if (counted < kMinCounted)
        return;
    // The highest count since the last position below the threshold, and the first place it was
    // reached.
    int m = 0, mPos = 0;
    bool open = false;
    for (int i = 1; i < n; ++i) {
        if (counts[size_t(i)] > m) {
            m = counts[size_t(i)];
            mPos = i;
        }
        // The threshold rises with the peak, so a dense band is trimmed to its core: a peak of 60
        // demands 20, while a peak of up to 50 leaves it at 16.
        const int t = std::max(kMinBandCount, m / 3);
        if (counts[size_t(i)] >= t) {
            if (!open && m >= 1)
                open = true;
            continue;
        }
        m = 0;
        if (!open)
            continue;
        open = false;
        // The start is found backwards from the peak with the final threshold, since the band
        // opened under a lower one. Counts 16, 18, 60, 60, 19 open at 16, close at 19 because the
        // threshold is now 20, and the band keeps just the two 60s.
        int p = mPos;
        while (p > 0 && counts[size_t(p - 1)] >= t)
            --p;
        const int len = i - p;
        if (len >= kMinBand)
            ConnectLines4Hspots(grid, len, p - q, i - q, width, height, horizontal);
    }
}

// Works in stages on the lines between start and end along the bars: a reference length R is taken
// from the band, groups grow sideways from lines near that length, and groups side by side are
// chained. States of barLines carry the result, so lines grouped by an earlier call are no longer
// in state 1 and are not grouped again.
void CContours::ConnectLines4Hspots(CSort& grid, int n, int start, int end, int width, int height,
                                    bool horizontal) {
    const int nLines = barLines.GetSize();
    std::vector<int> band;
    {
        // The box is given as top, bottom, left, right, so the band limits are columns for
        // horizontal bars and rows for vertical ones.
        CSortBoxIterator it(&grid);
        if (horizontal)
            it.SetBox(2, 0, 0, 10000, start, end, grid.shift);
        else
            it.SetBox(1, 0, start, end, 0, -1, grid.shift);
        for (unsigned u = horizontal ? it.GetNextByColumns() : it.GetNext(); u != kEnd;
             u = horizontal ? it.GetNextByColumns() : it.GetNext())
            if (int(u) < nLines && bool(barLines[int(u)].horizontal) == horizontal)
                band.push_back(int(u));
    }
    float longest[kReferenceLines] = {};
    int kept = 0;
    // A line clearly longer than the band is no bar of it and must not raise the reference length.
    const float maxRef = 1.15f * float(n);
    for (int id : band) {
        SLine& l = barLines[id];
        if (l.state != 1)
            continue;
        orderEnds(l);
        const float len = lineLength(l);
        if (len > maxRef)
            continue;
        // Replacing the smallest slot keeps the five longest lengths. The slots start at 0, so the
        // first five accepted lines fill them, and kept reaching 5 proves that no initial zero is
        // left.
        float* smallest = std::min_element(longest, longest + kReferenceLines);
        if (len >= *smallest) {
            *smallest = len;
            ++kept;
        }
    }
    if (kept < kReferenceLines)
        return;
    // R is the fifth longest length, which keeps a few overlong lines from setting it: 110, 102,
    // 101, 100, 99 and 60 give 99.
    const float R = float(RoundFloatToInt(*std::min_element(longest, longest + kReferenceLines)));
    const float cx = float(width / 2), cy = float(height / 2);

    std::vector<int> heads, candidates;
    std::vector<Box> headBoxes;
    for (int first : band) {
        SLine& F = barLines[first];
        const float L = lineLength(F);
        if (F.state != 1 || L < 0.85f * R || L > 1.15f * R)
            continue;
        // Leaving state 1 at once keeps the first line from being picked up as a member of its own
        // group.
        F.state = 3;
        float slopeSum = F.slope;
        int count = 1;
        int lastMember = first;
        Box extent = boxOf(F);
        // E is how far the search reaches across the bars beyond the group, A how far ends may lie
        // outside the first line's along them. A length of 120 gives E = 80 and A = 35; a length
        // of 60 gives 50 and 35.
        const int E = std::max(50, RoundFloatToInt(L * 0.666667f));
        const int A = std::max(35, RoundFloatToInt(L) / 8);
        const float aF = std::atan(F.slope);
        const float t1 = alongTurned(F.x1, F.y1, aF, horizontal, cx, cy);
        const float t2 = alongTurned(F.x2, F.y2, aF, horizontal, cx, cy);
        const float tLo = std::min(t1, t2) - float(A), tHi = std::max(t1, t2) + float(A);
        // The range along the bars stays that of the first line however far the group grows, so
        // members line up with it and the group cannot creep along the bars.
        const float fAlongLo = horizontal ? std::min(F.x1, F.x2) : std::min(F.y1, F.y2);
        const float fAlongHi = horizontal ? std::max(F.x1, F.x2) : std::max(F.y1, F.y2);
        bool grew = true;
        // Each pass searches a box widened by the lines accepted so far. It ends because grew
        // needs a line in state 1, and no line returns to that state before all groups of the band
        // are built.
        while (grew) {
            grew = false;
            CSortBoxIterator it(&grid);
            const float crossLo = (horizontal ? extent.y0 : extent.x0) - float(E);
            const float crossHi = (horizontal ? extent.y1 : extent.x1) + float(E);
            const int aLo = RoundFloatToInt(fAlongLo - float(A)), aHi = RoundFloatToInt(fAlongHi + float(A));
            if (horizontal)
                it.SetBox(1, 0, RoundFloatToInt(crossLo), RoundFloatToInt(crossHi), aLo, aHi, grid.shift);
            else
                it.SetBox(1, 0, aLo, aHi, RoundFloatToInt(crossLo), RoundFloatToInt(crossHi), grid.shift);
            for (unsigned u = it.GetNext(); u != kEnd; u = it.GetNext()) {
                const int id = int(u);
                if (id == first || id >= nLines)
                    continue;
                SLine& l = barLines[id];
                // State 5 lines widened a search box but are not linked yet; they stay eligible
                // here because a later pass may still bridge them to full length. They cannot
                // start a group, which needs state 1.
                if ((l.state != 1 && l.state != 5) || bool(l.horizontal) != horizontal)
                    continue;
                // Compared with the mean slope of the members so far, which lets the group follow
                // a gradual change.
                if (std::fabs(l.slope - slopeSum / float(count)) > kSlopeSpread)
                    continue;
                orderEnds(l);
                float len = lineLength(l);
                if (len > 1.1f * R || 0.8f * len > L)
                    continue;
                const float al = std::atan(l.slope);
                const float e1 = alongTurned(l.x1, l.y1, al, horizontal, cx, cy);
                const float e2 = alongTurned(l.x2, l.y2, al, horizontal, cx, cy);
                if (std::min(e1, e2) < tLo || std::max(e1, e2) > tHi)
                    continue;
                // A line shorter than 0.8 of the first may be a piece of a broken bar. Each piece
                // joined moves an end, so the search restarts around the longer line until nothing
                // more fits.
                if (len < 0.8f * L) {
                    bool joined = true;
                    while (joined) {
                        joined = false;
                        CSortBoxIterator pieces(&grid);
                        const float lc1 = acrossOf(l.x1, l.y1, horizontal),
                                    lc2 = acrossOf(l.x2, l.y2, horizontal);
                        const int cLo = RoundFloatToInt(std::min(lc1, lc2) - 5);
                        const int cHi = RoundFloatToInt(std::max(lc1, lc2) + 5);
                        if (horizontal)
                            pieces.SetBox(1, 0, cLo, cHi, aLo, aHi, grid.shift);
                        else
                            pieces.SetBox(1, 0, aLo, aHi, cLo, cHi, grid.shift);
                        for (unsigned v = pieces.GetNext(); v != kEnd && !joined; v = pieces.GetNext()) {
                            const int pid = int(v);
                            if (pid == id || pid >= nLines)
                                continue;
                            // A copy, so ordering its ends leaves the stored piece as it was;
                            // joining does not change the piece's state either.
                            SLine pc = barLines[pid];
                            if ((pc.state != 1 && pc.state != 5) || bool(pc.horizontal) != horizontal)
                                continue;
                            if (lineLength(pc) > len)
                                continue;
                            orderEnds(pc);
                            // Beyond the lower (right) end, or beyond the upper (left) end.
                            const float lHiA = alongOf(l.x2, l.y2, horizontal),
                                        lLoA = alongOf(l.x1, l.y1, horizontal);
                            const float pLoA = alongOf(pc.x1, pc.y1, horizontal),
                                        pHiA = alongOf(pc.x2, pc.y2, horizontal);
                            // The join is tried on a copy first, as the piece may touch the line
                            // and still make it too long.
                            SLine grown = l;
                            bool near = false;
                            if (pLoA > lHiA && pLoA - lHiA < 10 &&
                                std::fabs(acrossOf(pc.x1, pc.y1, horizontal) -
                                          acrossOf(l.x2, l.y2, horizontal)) < 4) {
                                grown.x2 = pc.x2, grown.y2 = pc.y2;
                                near = true;
                            } else if (pHiA < lLoA && lLoA - pHiA < 10 &&
                                       std::fabs(acrossOf(pc.x2, pc.y2, horizontal) -
                                                 acrossOf(l.x1, l.y1, horizontal)) < 4) {
                                grown.x1 = pc.x1, grown.y1 = pc.y1;
                                near = true;
                            }
                            if (!near)
                                continue;
                            const float J = lineLength(grown);
                            // With R and L both 100 the joined length may reach about 105. A
                            // longer result leaves the line unchanged and the next piece is tried.
                            if (0.95f * J <= R && 0.8f * J <= L) {
                                l.x1 = grown.x1, l.y1 = grown.y1, l.x2 = grown.x2, l.y2 = grown.y2;
                                len = J;
                                joined = true;
                            }
                        }
                    }
                }
                const float M = len;
                // Two tolerances: from 0.65 of the first line's length a line widens the search,
                // from 0.8 it becomes a member. With L = 100, a length of 70 only carries the
                // search across a damaged bar, while 90 is linked too.
                if (0.65f * L <= M && 0.65f * M <= L && l.state == 1) {
                    extent.take(l);
                    l.state = 5;
                    candidates.push_back(id);
                    grew = true;
                }
                if (0.8f * L <= M && 0.8f * M <= L) {
                    // Appended at the tail, so next follows the order of discovery and not the
                    // position across the bars.
                    l.state = 4;
                    l.next = -1;
                    barLines[lastMember].next = id;
                    lastMember = id;
                    slopeSum += l.slope;
                    ++count;
                }
            }
        }
        heads.push_back(first);
    }
    // Lines that only widened a search go back to state 1 and are free for another band; those
    // that became members have state 4 by now and keep it.
    for (int id : candidates)
        if (barLines[id].state == 5)
            barLines[id].state = 1;

    // Each group's box of its lines' rounded ends, widened across the bars.
    for (int head : heads) {
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        // Bounds the walk to the number of lines, so a loop in the next links cannot hang it.
        int guard = nLines;
        for (int id = head; id >= 0 && guard-- > 0; id = barLines[id].next) {
            const SLine& l = barLines[id];
            b.take(float(RoundFloatToInt(l.x1)), float(RoundFloatToInt(l.y1)));
            b.take(float(RoundFloatToInt(l.x2)), float(RoundFloatToInt(l.y2)));
        }
        // With 40 pixels on each side, groups up to 80 pixels apart across the bars have touching
        // boxes and can be chained.
        if (horizontal)
            b.y0 -= kGroupFrame, b.y1 += kGroupFrame;
        else
            b.x0 -= kGroupFrame, b.x1 += kGroupFrame;
        headBoxes.push_back(b);
    }
    const auto lastOf = [&](int head) {
        int id = head, guard = nLines;
        while (barLines[id].next >= 0 && guard-- > 0)
            id = barLines[id].next;
        return id;
    };
    // Each group is appended to the first later group that matches, and its head drops to state 4.
    // The later one has not been visited as g yet, so it is still a head and no loop can form:
    // three matching groups 0, 1, 2 end as 2, 1, 0 with one head in state 3.
    for (size_t g = 0; g < heads.size(); ++g)
        for (size_t k = g + 1; k < heads.size(); ++k) {
            const Box& a = headBoxes[g];
            const Box& b = headBoxes[k];
            if (a.x0 > b.x1 || b.x0 > a.x1 || a.y0 > b.y1 || b.y0 > a.y1)
                continue;
            const float aLo = horizontal ? a.x0 : a.y0, aHi = horizontal ? a.x1 : a.y1;
            const float bLo = horizontal ? b.x0 : b.y0, bHi = horizontal ? b.x1 : b.y1;
            if (bHi - bLo <= 0)
                continue;
            const float ratio = (aHi - aLo) / (bHi - bLo);
            if (!(ratio > 0.9f && ratio < 1.11111f))
                continue;
            // Similar height is not enough; both ends must also agree within a tenth of R, so that
            // groups shifted along the bars stay apart.
            if (std::fabs(aLo - bLo) >= 0.1f * R || std::fabs(aHi - bHi) >= 0.1f * R)
                continue;
            barLines[lastOf(heads[k])].next = heads[g];
            barLines[heads[g]].state = 4;
            break;
        }
}

// Handles vertical bars that may be tilted: unlike Mark_1DBarcode_Spots it does not stop on
// bBarSlopeFlag but projects all lines along the dominant slope. The grids must be set up first,
// because collecting the lines enters them there.
void CContours::Mark_Hspots_Chains2(int width, int height) {
    barcodeGrid1.InitSpotsSort(width, height, 3, 33);
    barcodeGrid2.InitSpotsSort(width, height, 3, 33);
    CollectHorizontalVerticalLines(0, width, height, 5);
    const float a = std::atan(barDominantSlope);
    const int q = height / 4, n = height + 2 * q;
    if (height <= 0)
        return;
    std::vector<int> counts;
    const int counted =
        projectAlongBars(barcodeGrid2, barLines, false, width, height, height, kMinRunSpan, &a, counts);
    // With fewer lines than this no position can reach the band count.
    if (counted < kMinBandCount)
        return;
    const float c = std::cos(a), s = std::sin(a);
    // Turns a projection position back into an image row; for slope 0 it is simply pos - q.
    const auto rowAt = [&](int pos, float x) {
        return (float(pos - q) - float(height / 2)) * c - (x - float(width / 2)) * s + float(height / 2);
    };
    int runStart = -1;
    for (int i = 0; i < n; ++i) {
        if (counts[size_t(i)] >= kMinBandCount) {
            if (runStart < 0)
                runStart = i;
            continue;
        }
        if (runStart >= 0 && i - runStart >= 50) {
            // A tilted band lies at different rows at the left and right image edges, so the
            // outermost of both is taken, with 20 pixels to spare, and then limited to the image.
            const float top = std::min(rowAt(runStart, 0), rowAt(runStart, float(width))) - 20;
            const float bottom = std::max(rowAt(i, 0), rowAt(i, float(width))) + 20;
            const int t = top > 0 ? RoundFloatToInt(top) : 0;
            const int b = bottom < float(height - 1) ? RoundFloatToInt(bottom) : height - 1;
            // The length passed is that of the run, not of the taller row range, so the limit on
            // reference lengths is not loosened by the tilt.
            ConnectLines4Hspots(barcodeGrid2, i - runStart, t, b, width, height, false);
        }
        runStart = -1;
    }
}
