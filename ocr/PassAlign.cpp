// Aligning the passes of one field: the leftmost pass, the overlap of a record with the records of the
// other passes, the most confident reading, and the Hebrew pair fix; the pass store and its sorting.
#include "ocr/PassMerge.h"

#include "QuindleCorrection.h"
#include "QuindleIdentify.h"

#include "Trace.h"

#include <algorithm>
#include <utility>

// Merges the three readings of a field into one run of glyphs, one choice per call. SortPass puts
// a pass into centre order, FindLeftmostPass names the pass that starts furthest left at its
// cursor, and AlignPasses matches that pass's record against the others and reports which one to
// take. The caller owns the cursors, which carry the progress between calls; the glyphs sit in the
// shared store, and AlignPasses rewrites them when it fuses a Hebrew pair.
PassStore g_passStore;

namespace {

constexpr uint16_t kMem = 0x05DE;
constexpr float kPairConfidence = 0.6f;

// Overlap shares below which two records are not the same glyph, and the wider-record shares that make
// a record a candidate for covering two of the other pass.
constexpr float kMinShare = 0.3333f;
constexpr float kNarrowShare = 0.55f;
constexpr float kWideShare = 0.6f;
constexpr float kPairFit = 1.8f;

int centre(const OCR_RES& r) {
    return (r.left + r.right) / 2;
}

bool isPairReadForMem(uint16_t a, uint16_t b) {
    constexpr uint16_t zayin = 0x05D6, vav = 0x05D5, nun = 0x05E0, kaf = 0x05DB;
    return (a == zayin && b == nun) || (a == vav && b == nun) || (a == nun && b == nun) ||
           (a == zayin && b == kaf);
}

const OCR_RES& at(int pass, int index) {
    return g_passStore.glyphs[pass][index];
}

// Keeps a stored count that is negative or above kPassGlyphs from leading a loop outside the fixed
// array.
int passCount(int pass) {
    return std::clamp(g_passStore.count[pass], 0, kPassGlyphs);
}

} // namespace

int CountNonSpace(const OCR_RES* records, int count) {
    if (!records || count < 1)
        return 0;
    return static_cast<int>(
        std::count_if(records, records + count, [](const OCR_RES& r) { return r.code != 32; }));
}

float NeedReDoOcrForArea(const AOI_INFO* area, const OCR_RES* records, int count) {
    if (!area)
        return 0.0f;
    return fnQuindle_fNeedReDoOcr(const_cast<OCR_RES*>(records), count, area->plane, area->chainIndex);
}

// The first record stays in the list unchanged, so a caller that gets true has to step past it.
// The second keeps its own right edge, top, bottom and confidence.
bool FixHebrewPair(OCR_RES* pair, const OCR_RES& other) {
    OCR_RES& a = pair[0];
    OCR_RES& b = pair[1];
    if (a.code < 0x05D0 || a.code > 0x05F4)
        return false;
    if (other.code != kMem || !isPairReadForMem(a.code, b.code) || other.confidence < kPairConfidence)
        return false;
    b.left = a.left;
    b.code = other.code;
    return true;
}

// Both outputs are -1 when p is no valid pass or its cursor has run out. The loop repeats at most
// once: a record fused in pass p carries mem, which starts none of the known pairs.
void AlignPasses(int p, int cursors[kPasses], int& outPass, int& outIndex) {
    outPass = outIndex = -1;
    if (p < 0 || p >= kPasses)
        return;
    for (;;) {
        if (cursors[p] < 0 || cursors[p] >= passCount(p))
            return;
        // Other passes may already have moved their cursors when a fusion is found, so a copy is
        // needed to rewind them.
        int saved[kPasses];
        std::copy(cursors, cursors + kPasses, saved);
        const int current = cursors[p];
        const int L = at(p, current).left, R = at(p, current).right;
        const int w = R - L + 1;
        int match[kPasses] = {-1, -1, -1};
        bool fused = false;
        for (int q = 0; q < kPasses && !fused; ++q) {
            if (q == p) {
                match[p] = cursors[p]++;
                continue;
            }
            while (cursors[q] < passCount(q)) {
                const int Lq = at(q, cursors[q]).left, Rq = at(q, cursors[q]).right;
                if (Rq < L) {
                    ++cursors[q];
                    continue;
                }
                if (Lq >= R)
                    break;
                const int o = std::min(R, Rq) - std::max(L, Lq) + 1;
                const float wq = static_cast<float>(Rq - Lq + 1);
                const float a = o / wq, b = static_cast<float>(o) / static_cast<float>(w);
                // Too little is shared: the pass goes without a match, and its record stays at the
                // cursor unless the last loop skips it.
                if (a < kMinShare || b < kMinShare)
                    break;
                match[q] = cursors[q]++;
                // With 10-19 and 21-30 in p against 10-30 in q, the overlap is 10, a is 10/21 =
                // 0.48 and b is 1. Both records of p together overlap by 21, and the shares add up
                // to 2, above kPairFit, so the letters decide.
                if (a <= kNarrowShare && b > kWideShare && current + 1 < passCount(p)) {
                    // The record of q is wider: it may cover this record and the next one of p.
                    const int R2 = at(p, current + 1).right;
                    const int o2 = std::min(Rq, R2) - std::max(L, Lq) + 1;
                    if (o2 / wq + static_cast<float>(o2) / static_cast<float>(R2 - L + 1) >= kPairFit &&
                        FixHebrewPair(&g_passStore.glyphs[p][current], at(q, match[q]))) {
                        // The fused pair is the current record now; align it afresh.
                        std::copy(saved, saved + kPasses, cursors);
                        ++cursors[p];
                        fused = true;
                    }
                } else if (a > kWideShare && b < kNarrowShare && match[q] + 1 < passCount(q)) {
                    // The current record is wider: q may have split it.
                    const int R2q = at(q, match[q] + 1).right;
                    const int o2 = std::min(R, R2q) - std::max(L, Lq) + 1;
                    if (static_cast<float>(o2) / static_cast<float>(R2q - Lq + 1) +
                                static_cast<float>(o2) / static_cast<float>(w) >=
                            kPairFit &&
                        FixHebrewPair(&g_passStore.glyphs[q][match[q]], at(p, current))) {
                        // The second half now spans both boxes, so it becomes the match and the
                        // cursor goes past it. The current record is untouched, and no restart is
                        // needed.
                        ++match[q];
                        cursors[q] = match[q] + 1;
                    }
                }
                break;
            }
        }
        if (fused)
            continue;
        int bestPass = p, bestIndex = match[p];
        float bestConfidence = at(p, match[p]).confidence;
        for (int q = 0; q < kPasses; ++q)
            if (match[q] >= 0 && at(q, match[q]).confidence > bestConfidence) {
                bestPass = q;
                bestIndex = match[q];
                bestConfidence = at(q, match[q]).confidence;
            }
        // Passes without a match skip what ends within the chosen record, or it would come out
        // later as an extra glyph. If the choice ends at 30, a leftover 24-29 is skipped and 28-36
        // stays.
        const int Rc = at(bestPass, bestIndex).right;
        for (int q = 0; q < kPasses; ++q)
            if (match[q] < 0)
                while (cursors[q] < passCount(q) && at(q, cursors[q]).right <= Rc)
                    ++cursors[q];
        outPass = bestPass;
        outIndex = bestIndex;
        return;
    }
}

void FindLeftmostPass(const int cursors[kPasses], int& outPass) {
    outPass = -1;
    int left = 0;
    for (int q = 0; q < kPasses; ++q) {
        if (cursors[q] < 0 || cursors[q] >= passCount(q))
            continue;
        if (outPass < 0 || at(q, cursors[q]).left < left) {
            outPass = q;
            left = at(q, cursors[q]).left;
        }
    }
}

// Records with equal centres may change places: with centres 5, 5, 3, swapping the first and last
// reverses the two fives.
void SortByCentre(OCR_RES* records, int count) {
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (centre(records[j]) < centre(records[i]))
                std::swap(records[i], records[j]);
}

void SortPass(int pass) {
    if (pass >= 0 && pass < kPasses)
        SortByCentre(g_passStore.glyphs[pass], passCount(pass));
}

void DumpRecords(const OCR_RES* records, int count) {
    for (int i = 0; records && i < count; ++i) {
        const OCR_RES& r = records[i];
        Trace("%4d) [%4d,%4d - %4d,%4d] - %03x  %8.6f\n", i, r.left, r.top, r.right, r.bottom, r.code,
              static_cast<double>(r.confidence));
    }
}
