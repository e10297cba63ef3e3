// Distributing the glyphs of the passes over the text segments by position, and taking out spaces too
// narrow to be word gaps.
#include "ocr/PassMerge.h"

#include "QuindleIdentify.h"
#include "state/IdentifyGlobals.h"

#include "ocr/GlyphPredicates.h"

#include "Trace.h"

#include <algorithm>
#include <climits>

// Sorts the glyphs of the passes into lists per segment and, separately, disables narrow spaces in
// the flat pass arrays. Both distribution forms share one template, which asks BestSegmentFor for
// a segment, gets its list from SegmentPassList and appends a copy. The area pointers must be set
// beforehand, and ClearSegmentPasses wipes them along with the lists, so clearing comes first.
// Distributing twice without clearing adds the glyphs twice.
SegmentPassTable g_segmentPasses;

namespace {

// A taken-out space moves this far right, past the field's characters.
constexpr int kRemovedShift = 10000;
constexpr uint16_t kRemovedSpace = 127;

// Saturates, so a scaled edge of 40000 becomes 32767 instead of wrapping to a negative number.
int16_t toInt16(long v) {
    return static_cast<int16_t>(std::clamp<long>(v, SHRT_MIN, SHRT_MAX));
}

OCR_RES scaledRecord(const OCR_RES& r, int scale) {
    OCR_RES s = r;
    s.left = toInt16(static_cast<long>(r.left) * scale);
    s.top = toInt16(static_cast<long>(r.top) * scale);
    s.right = toInt16(static_cast<long>(r.right) * scale);
    s.bottom = toInt16(static_cast<long>(r.bottom) * scale);
    return s;
}

template <bool Split>
void distribute(OCR_RES* const results[kPasses], const int counts[kPasses], const int firstNew[kPasses],
                int segments) {
    segments = std::clamp(segments, 0, kMaxSegments);
    const int scale = g_nGliphsScale;
    for (int q = 0; q < kPasses; ++q) {
        const OCR_RES* in = results[q];
        const int n = in ? std::max(counts[q], 0) : 0;
        // Returns a copy in one common scale on either side of firstNew, so the space test below
        // compares like with like even where the neighbours straddle that index. The input stays
        // unchanged.
        auto record = [&](int i) { return i >= firstNew[q] ? scaledRecord(in[i], scale) : in[i]; };
        for (int i = 0; i < n; ++i) {
            const OCR_RES r = record(i);
            if (r.code == 13)
                continue;
            if (r.code == 32 && i > 0 && i + 1 < n) {
                // A space between two letters or digits that is no wider than half the narrower of them.
                const OCR_RES prev = record(i - 1), next = record(i + 1);
                if (bIsAlphaNum(prev.code) && bIsAlphaNum(next.code) && IsNarrowGap(prev, next))
                    continue;
            }
            const int s = BestSegmentFor(r, q, segments);
            if (s < 0)
                continue;
            SegmentPass& e = g_segmentPasses.entries[s][q];
            OCR_RES* list = SegmentPassList(s, q);
            // Glyphs beyond kPassGlyphs in a list are dropped, as are those that no area touches.
            if (!list || e.count >= kPassGlyphs)
                continue;
            list[e.count] = r;
            OCR_RES& added = list[e.count++];
            if (e.count < 2)
                continue;
            OCR_RES& prev = list[e.count - 2];
            if (added.left >= prev.right)
                continue;
            // The plain form leaves the boxes alone and returns with the flag still set, as the
            // sorting loop below runs for the split form.
            if (!Split) {
                e.needsSort = 1;
            } else if (added.right > prev.right) {
                // Overlapping neighbours are cut apart in the middle of their overlap.
                const int mid = (prev.right + added.left) / 2;
                // For 10-30 followed by 24-44 the middle is 27, giving 10-26 and 28-44. The outer
                // bounds keep both right edges at least one beyond their left edges.
                prev.right = toInt16(std::max(mid - 1, prev.left + 1));
                added.left = toInt16(std::min(added.right - 1, mid + 1));
            } else {
                // The new glyph ends inside the previous one, so a cut in the middle would not
                // part them; sorting settles their order.
                e.needsSort = 1;
            }
        }
    }
    if (!Split)
        return;
    for (int s = 0; s < segments; ++s)
        for (int q = 0; q < kPasses; ++q) {
            SegmentPass& e = g_segmentPasses.entries[s][q];
            if (!e.area || !e.needsSort)
                continue;
            Trace("fld:%3d - Need sort !!\n", s);
            DumpRecords(e.list, e.count);
            SortByCentre(e.list, e.count);
            Trace("fld:%3d - After sort !!\n", s);
            DumpRecords(e.list, e.count);
            e.needsSort = 0;
        }
}

bool isAsciiLetter(uint16_t c) {
    return bIsLatinLetter(c);
}

} // namespace

SegmentPassTable::~SegmentPassTable() {
    for (auto& segment : entries)
        for (SegmentPass& e : segment)
            delete[] e.list;
}

void ClearSegmentPasses() {
    for (auto& segment : g_segmentPasses.entries)
        for (SegmentPass& e : segment) {
            // Deleting has to come before the reset, which overwrites the table's pointer to the
            // list.
            delete[] e.list;
            e = SegmentPass{};
        }
}

// Takes q and segments as already in range. A box inverted in one direction has an area of 0 or
// less and belongs to no segment; the test also prevents a division by zero. For a box of 20 by 20
// pixels, an area over its right half gives 200 / 400 = 0.5.
int BestSegmentFor(const OCR_RES& r, int q, int segments) {
    const long area = (static_cast<long>(r.right) - r.left + 1) * (static_cast<long>(r.bottom) - r.top + 1);
    if (area <= 0)
        return -1;
    int best = -1;
    double bestShare = 0.0;
    for (int s = 0; s < segments; ++s) {
        const AOI_INFO* a = g_segmentPasses.entries[s][q].area;
        if (!a)
            continue;
        const long w =
            std::min<long>(a->lineRect.right, r.right) - std::max<long>(a->lineRect.left, r.left) + 1;
        const long h =
            std::min<long>(a->lineRect.bottom, r.bottom) - std::max<long>(a->lineRect.top, r.top) + 1;
        if (w <= 0 || h <= 0)
            continue;
        const double share = static_cast<double>(w * h) / static_cast<double>(area);
        if (share > bestShare) {
            bestShare = share;
            best = s;
        }
    }
    return best;
}

// Widths of 20 and 12 allow a gap of 6: after 10-29, a glyph at 34-45 gives 34 - 29 + 1 = 6 and is
// narrow, while one at 35-46 gives 7 and is not.
bool IsNarrowGap(const OCR_RES& prev, const OCR_RES& next) {
    const int gap = next.left - prev.right + 1;
    return gap <= std::min(prev.right - prev.left + 1, next.right - next.left + 1) / 2;
}

OCR_RES* SegmentPassList(int segment, int pass) {
    if (segment < 0 || segment >= kMaxSegments || pass < 0 || pass >= kPasses)
        return nullptr;
    SegmentPass& e = g_segmentPasses.entries[segment][pass];
    if (!e.list) {
        e.list = new OCR_RES[kPassGlyphs];
        e.count = 0;
    }
    return e.list;
}

void DistributeToSegments(OCR_RES* const results[kPasses], const int counts[kPasses],
                          const int firstNew[kPasses], int segments) {
    distribute<false>(results, counts, firstNew, segments);
}

void DistributeToSegmentsSplit(OCR_RES* const results[kPasses], const int counts[kPasses],
                               const int firstNew[kPasses], int segments) {
    distribute<true>(results, counts, firstNew, segments);
}

// Works in two sweeps: the first measures gaps in the passes with more than five records, the
// second disables spaces in all passes, short ones included.
void RemoveNarrowSpaces(OCR_RES* const results[kPasses], const int counts[kPasses]) {
    int letterGaps = 0, wordGaps = 0;
    long gapSum = 0, heightSum = 0;
    int smallestWordGap = INT_MAX;
    for (int q = 0; q < kPasses; ++q) {
        if (!results[q] || counts[q] <= 5)
            continue;
        int prevRight = -1;
        bool spaceSeen = false;
        for (int i = 0; i < counts[q]; ++i) {
            const OCR_RES& r = results[q][i];
            // A line end forgets the previous glyph, so the jump to the start of the next line is
            // not taken for a gap.
            if (r.code == 13) {
                prevRight = -1;
                spaceSeen = false;
                continue;
            }
            if (r.code == 32) {
                spaceSeen = true;
                continue;
            }
            if (prevRight >= 0) {
                const int gap = r.left - prevRight;
                if (spaceSeen) {
                    smallestWordGap = std::min(smallestWordGap, gap);
                    ++wordGaps;
                } else {
                    gapSum += gap;
                    heightSum += r.bottom - r.top;
                    ++letterGaps;
                }
            }
            spaceSeen = false;
            prevRight = r.right;
        }
    }
    // Fewer than four letter gaps say too little about the spacing; the test also rules out a
    // division by zero below.
    if (letterGaps < 4)
        return;
    const float meanHeight = static_cast<float>(heightSum) / static_cast<float>(letterGaps);
    const float meanGap = static_cast<float>(gapSum) / static_cast<float>(letterGaps);
    // With a mean height of 24 and a mean gap of 2 the limit is max(6, 5) = 6; a mean gap of 4
    // raises it to max(6, 9) = 9.
    const float t = std::max(meanHeight * 0.25f, meanGap * 2.0f + 1.0f);
    if (wordGaps == 0 || !(t > static_cast<float>(smallestWordGap)))
        return;
    for (int q = 0; q < kPasses; ++q) {
        OCR_RES* r = results[q];
        for (int i = 1; r && i + 1 < counts[q]; ++i) {
            if (r[i].code != 32)
                continue;
            const OCR_RES &prev = r[i - 1], &next = r[i + 1];
            const float g = static_cast<float>(next.left - prev.right + 1);
            bool remove = false;
            // Digits face a stricter limit, half the mean letter gap, so a mean of 4 gives 2. A
            // space between a letter and a digit stays.
            if (isAsciiLetter(prev.code) && isAsciiLetter(next.code))
                remove = g < t;
            else if (bIsDigit(prev.code) && bIsDigit(next.code))
                remove = g < meanGap * 0.5f;
            if (remove) {
                // The record keeps its slot, so the counts and indices of the pass still hold.
                r[i].code = kRemovedSpace;
                r[i].left = toInt16(static_cast<long>(r[i].left) + kRemovedShift);
                r[i].right = toInt16(static_cast<long>(r[i].right) + kRemovedShift);
            }
        }
    }
}
