// Binarisation of text lines by the hills and valleys of their grey profiles: the extremes of a line
// (paper hills, ink valleys) are found, those too close in level dropped, and the line is cut half way
// between neighbouring hill and valley levels, interpolated linearly along the line (ink 10, paper 248).
#include "imaging/binarise/ProfileValleys.h"

#include "ImageAccess.h"
#include "state/IdentifyGlobals.h"

#include "QuindleThresholds.h"
#include "Trace.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using quindle::imaging::RowTable;

namespace {

// Turns grey profiles into ordered lists of hill and valley records and cuts lines against
// thresholds drawn from them. One walk over the samples writes a record at each reversal; the
// cancel passes then change only a record's kind, so the list keeps its length and order and the
// cut skips what was cancelled. The image and row functions smooth their profile first, as the
// mean of two bands of up to four rows. Record arrays come from the caller or are sized to the
// line, which is enough because the walk writes fewer records than it reads samples.
constexpr unsigned char kInk = 10;
constexpr unsigned char kPaper = 248;

// States of the extremum walk.
enum WalkState { kRising = 0, kStart = 1, kFalling = 2 };

// index and level are narrowed to 16 bits, while pos keeps the full offset.
PROFILE_EXTREMUM extremum(INT32 pos, int index, int level, INT32 kind) {
    PROFILE_EXTREMUM r{};
    r.pos = pos;
    r.width = 1;
    r.index = static_cast<UINT16>(index);
    r.level = static_cast<UINT16>(level);
    r.kind = kind;
    return r;
}

// Turns of a line of samples at(k), k = 0 .. n - 1, each placed where place(k, flat) says (the reversing
// step at sample k after flat equal steps).
template <typename At, typename Place>
void findTurns(int n, At at, Place place, PROFILE_EXTREMUM* out, int* count) {
    // A record needs a slope on both sides, so the ends of the line never give one and n samples
    // give at most n - 2. The samples 5 9 9 4 give a single hill of level 9, placed with k = 3 and
    // flat = 1.
    int written = 0;
    if (n >= 2) {
        // In kStart no direction is known yet, so the first slope sets the state without writing a
        // record.
        int state = kStart, flat = 0;
        int prev = at(0);
        for (int k = 1; k < n; ++k) {
            const int v = at(k);
            if (v > prev) {
                if (state == kFalling)
                    out[written++] = place(k, flat, prev, kValleyExtremum);
                state = kRising;
                flat = 0;
            } else if (v < prev) {
                if (state == kRising)
                    out[written++] = place(k, flat, prev, kHillExtremum);
                state = kFalling;
                flat = 0;
            } else {
                // An equal step keeps the direction: a plateau between a rise and a fall is one
                // hill, and a ledge on a slope is nothing.
                ++flat;
            }
            prev = v;
        }
    }
    *count = written;
}

template <bool FloatPos>
void findDarkRuns(const unsigned char* p, int n, int step, int threshold, PROFILE_EXTREMUM* out, int* count) {
    // start is the first sample of the open dark run, or -1 between runs. A record is written when
    // a sample at or above the threshold closes the run.
    int written = 0, start = -1;
    for (int i = 0; i < n; ++i) {
        const bool dark = p[static_cast<ptrdiff_t>(i) * step] < threshold;
        if (dark) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            PROFILE_EXTREMUM r{};
            // i is one past the run, so this is the middle between its two edges: dark samples 3
            // .. 5 have start = 3 and i = 6, giving posF 4.5 or pos 4, with width 3.
            if (FloatPos)
                r.posF = (start + i) * 0.5f;
            else
                r.pos = (start + i) / 2;
            r.width = static_cast<UINT16>(i - start);
            r.kind = kValleyExtremum;
            out[written++] = r;
            start = -1;
        }
    }
    *count = written;
}

template <typename T>
void findLineExtrema(const T* base, int start, int step, int n, PROFILE_EXTREMUM* out, int* count) {
    auto at = [&](int k) { return static_cast<int>(base[start + static_cast<ptrdiff_t>(k) * step]); };
    auto place = [&](int k, int flat, int level, INT32 kind) {
        // The plateau ends at k - 1 and covers flat + 1 samples, and its middle is taken: a
        // reversal at k = 7 with flat = 4 covers samples 2 .. 6 and gives index 4.
        const int index = k - 1 - flat / 2;
        // pos is the offset from base and index the sample number in the line: with start 100 and
        // step 10, sample 3 has pos 130.
        return extremum(start + index * step, index, level, kind);
    };
    findTurns(n, at, place, out, count);
}

// The flat-pair difference of single lines: the capture devices other than the normal scanner give
// softer profiles and take 20, the scanner 30.
int singleLineFlatDiff() {
    return g_nConnectedDevice != 0 ? 20 : 30;
}

} // namespace

void FindDarkRuns(const unsigned char* p, int n, int step, int threshold, PROFILE_EXTREMUM* out, int* count) {
    findDarkRuns<false>(p, n, step, threshold, out, count);
}

void FindDarkRunsF(const unsigned char* p, int n, int step, int threshold, PROFILE_EXTREMUM* out,
                   int* count) {
    findDarkRuns<true>(p, n, step, threshold, out, count);
}

// Unlike the line versions, this places a plateau at its last sample, k - 1. pos counts samples,
// not bytes, whatever the step, so the caller can apply it to a buffer with another step.
void FindProfileExtrema(const unsigned char* p, int n, int step, PROFILE_EXTREMUM* out, int* count) {
    auto at = [&](int k) { return static_cast<int>(p[static_cast<ptrdiff_t>(k) * step]); };
    auto place = [](int k, int, int level, INT32 kind) { return extremum(k - 1, k - 1, level, kind); };
    findTurns(n, at, place, out, count);
}

void FindLineExtrema8(const unsigned char* base, int start, int step, int n, PROFILE_EXTREMUM* out,
                      int* count) {
    findLineExtrema(base, start, step, n, out, count);
}

void FindLineExtrema16(const unsigned short* base, int start, int step, int n, PROFILE_EXTREMUM* out,
                       int* count) {
    findLineExtrema(base, start, step, n, out, count);
}

// A valley stays when it lies at least minDepth below one of its neighbours: level 100 between 105
// and 130 survives a minDepth of 10. A lone record has no neighbour to compare with and is left
// alone.
void CancelShallowValleys(PROFILE_EXTREMUM* recs, int n, int minDepth) {
    if (n < 2)
        return;
    for (int k = 0; k < n; ++k) {
        if (recs[k].kind != kValleyExtremum)
            continue;
        // At either end of the list the only neighbour stands for both sides.
        const int left = recs[k == 0 ? 1 : k - 1].level;
        const int right = recs[k == n - 1 ? n - 2 : k + 1].level;
        const int level = recs[k].level;
        if (left - level < minDepth && right - level < minDepth)
            recs[k].kind = kCancelledExtremum;
    }
}

// Records are dropped in neighbouring pairs, one hill and one valley, so those left still
// alternate. With minDiff 30 the levels 200, 100, 110, 90, 210 lose 100 and 110 and leave 200, 90,
// 210.
void CancelFlatPairs(PROFILE_EXTREMUM* recs, int n, int minDiff) {
    if (n < 3)
        return;
    int prev = recs[0].level;
    int k = 1;
    while (k < n - 1) {
        if (std::abs(recs[k].level - prev) < minDiff) {
            recs[k - 1].kind = kCancelledExtremum;
            recs[k].kind = kCancelledExtremum;
            // The record after a dropped pair becomes the new reference and is not compared
            // itself. k < n - 1 guarantees that it exists.
            prev = recs[k + 1].level;
            k += 2;
        } else {
            prev = recs[k].level;
            k += 1;
        }
    }
}

// The mask is ANDed in, so marks from several calls on the same map accumulate in any order.
void MaskValleys(PROFILE_EXTREMUM* recs, int n, unsigned char* dst, int step, unsigned char mask) {
    for (int k = 0; k < n; ++k) {
        if (recs[k].kind != kValleyExtremum)
            continue;
        for (int j = 0; j < recs[k].width; ++j)
            dst[static_cast<ptrdiff_t>(recs[k].pos + j) * step] &= mask;
    }
}

// Cuts line in place and leaves in thr the threshold used for each sample. Records must come in
// ascending pos, since the segments are filled from left to right.
void BinarizeBetweenExtrema(PROFILE_EXTREMUM* recs, int n, unsigned char* line, int len, float* thr,
                            int offset) {
    auto nextUsable = [&](int from) {
        for (int k = std::max(from, 0); k < n; ++k)
            if (recs[k].kind != kCancelledExtremum)
                return k;
        return -1;
    };
    const int k1 = nextUsable(0);
    int k2 = k1 >= 0 ? nextUsable(k1 + 1) : -1;
    // Interpolating needs two usable records and at least one more entry, of whatever kind, after
    // the second. Otherwise the whole line, last sample included, is cut at 128 and offset is not
    // applied.
    if (k2 < 0 || k2 + 1 >= n) {
        for (int i = 0; i < len; ++i) {
            thr[i] = 128.0f;
            line[i] = line[i] < 128 ? kInk : kPaper;
        }
        return;
    }
    // Samples from .. to (clipped to the ones that get a threshold, all but the last) get t0 + slope
    // (i - from) + offset and are cut against it.
    auto cut = [&](int from, int to, float t0, float slope) {
        // Clipping moves only the loop bounds. The slope still counts from the unclipped start, so
        // the ramp does not shift.
        const int first = std::max(from, 0), last = std::min(to, len - 2);
        for (int i = first; i <= last; ++i) {
            const float t = t0 + slope * static_cast<float>(i - from) + static_cast<float>(offset);
            thr[i] = t;
            // The threshold is truncated before the comparison, so at 120.7 a sample of 120
            // becomes paper, while thr keeps the fraction.
            line[i] = static_cast<int>(line[i]) < static_cast<int>(t) ? kInk : kPaper;
        }
    };
    // t is the threshold at the midpoint m of the current pair. Hill 200 at 10, valley 60 at 20
    // and hill 180 at 40 give 130 at 15 and 120 at 30: samples 0 .. 14 take 130, 15 .. 29 slope
    // down towards 120, and the rest take 120.
    int t = (recs[k1].level + recs[k2].level) / 2;
    int m = (recs[k1].pos + recs[k2].pos) / 2;
    cut(0, m - 1, static_cast<float>(t), 0.0f);
    while (m < len - 1) {
        const int k3 = nextUsable(k2 + 1);
        // No usable record is left, so the last threshold holds to the end.
        if (k3 < 0) {
            cut(m, len - 2, static_cast<float>(t), 0.0f);
            break;
        }
        const int t3 = (recs[k2].level + recs[k3].level) / 2;
        const int m3 = (recs[k2].pos + recs[k3].pos) / 2;
        if (m3 > m)
            cut(m, m3 - 1, static_cast<float>(t), static_cast<float>(t3 - t) / static_cast<float>(m3 - m));
        t = t3;
        m = m3;
        k2 = k3;
    }
}

// Sums are cleared before the image is checked, so an unusable image or columns beyond its width
// give zeros and not old values.
void SumRowBand(CImage& img, unsigned int* sum, int y0, int width, int nRows) {
    if (width <= 0)
        return;
    std::fill(sum, sum + width, 0u);
    if (img.GetBitCount() != 8 || !img.GetBits())
        return;
    // A negative y0 moves the band down instead of shortening it: y0 = -2 with 4 rows sums rows 0
    // .. 3. At the bottom the band is shortened.
    y0 = std::max(y0, 0);
    const int cols = std::min(width, img.GetWidth());
    const int lastRow = std::min(y0 + std::max(nRows, 1), img.GetHeight()) - 1;
    for (int y = y0; y <= lastRow; ++y) {
        const BYTE* __restrict p = img.GetPtrXY(0, y);
        for (int x = 0; x < cols; ++x)
            sum[x] += p[x];
    }
}

// The shift divides by 8, so each sum must cover four rows; the largest total, 8 * 255 = 2040,
// then gives 255.
void MeanOfTwoBands8(unsigned char* out, unsigned int* a, unsigned int* b, int n) {
    for (int x = 0; x < n; ++x)
        out[x] = static_cast<unsigned char>((a[x] + b[x]) >> 3);
}

// d is the number of rows in both sums together.
void MeanOfTwoBands(unsigned char* out, unsigned int* a, unsigned int* b, int n, int d) {
    if (d <= 0)
        return;
    for (int x = 0; x < n; ++x)
        out[x] = static_cast<unsigned char>((a[x] + b[x]) / static_cast<unsigned>(d));
}

void Mark_Valys(CImage& img, int minDepth, int useByte2, int useByte1, int useByte0) {
    if (img.GetBitCount() != 24 || !img.GetBits() || img.GetWidth() < 1 || img.GetHeight() < 1)
        return;
    // img itself becomes the 8-bit map below, so the colour samples are read from source.
    const CImage source(img);
    const int w = source.GetWidth(), h = source.GetHeight();
    if (!img.Reallocate(w, h, 8, 256))
        return;
    // All bits set is the neutral start for the AND masks: a pixel in no valley stays 255.
    img.Set(255);
    std::vector<PROFILE_EXTREMUM> recs(static_cast<size_t>(std::max(w, h)));
    // Channels in the order byte 0, 1, 2 with their masks.
    const struct {
        int byte;
        bool used;
        // Each mask's bits lie within the next larger one, so a pixel marked by several channels
        // ends with the smallest: 7 & 3 = 3, and with 1 it is 1.
        unsigned char mask;
    } channels[3] = {{0, useByte0 != 0, 7}, {1, useByte1 != 0, 3}, {2, useByte2 != 0, 1}};
    auto markLine = [&](const BYTE* line, int n, int step, unsigned char* map, int mapStep) {
        for (const auto& c : channels) {
            if (!c.used)
                continue;
            int count = 0;
            FindProfileExtrema(line + c.byte, n, step, recs.data(), &count);
            CancelShallowValleys(recs.data(), count, minDepth);
            MaskValleys(recs.data(), count, map, mapStep, c.mask);
        }
    };
    for (int y = 0; y < h; ++y)
        markLine(source.GetPtrXY(0, y), w, 3, img.GetPtrXY(0, y), 1);
    // Columns run from the bottom row upward, the first row in memory.
    for (int x = 0; x < w; ++x)
        markLine(source.GetBits() + 3 * x, h, source.GetSpan(), img.GetBits() + x, img.GetSpan());
}

// Each band of four rows is cut by thresholds from the mean of itself and the band above. Fewer
// than five rows give no second band, and the image stays as it is.
void CutImage_ByVallys(CImage& img) {
    if (img.GetBitCount() != 8 || !img.GetBits() || img.GetWidth() < 1)
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<unsigned int> sumA(static_cast<size_t>(w)), sumB(static_cast<size_t>(w));
    std::vector<unsigned char> mean(static_cast<size_t>(w));
    std::vector<PROFILE_EXTREMUM> recs(static_cast<size_t>(w));
    std::vector<float> thr(static_cast<size_t>(w), 128.0f);
    SumRowBand(img, sumA.data(), 0, w, 4);
    if (h < 5)
        return;
    RowTable<BYTE> rows(img);
    for (int y = 4; y < h; y += 4) {
        const int remaining = h - y;
        // The two buffers alternate: y = 4 fills sumB, y = 8 sumA. The other still holds the grey
        // sums of the band above, which could not be summed again once its rows are cut.
        unsigned int* band = (y & 4) ? sumB.data() : sumA.data();
        if (remaining > 4) {
            SumRowBand(img, band, y, w, 4);
            MeanOfTwoBands8(mean.data(), sumA.data(), sumB.data(), w);
        } else {
            // The last band may be short, so the divisor is the real row count: with h = 10, y = 8
            // has 2 rows and divides by 6.
            SumRowBand(img, band, y, w, remaining);
            MeanOfTwoBands(mean.data(), sumA.data(), sumB.data(), w, remaining + 4);
        }
        int count = 0;
        FindProfileExtrema(mean.data(), w, 1, recs.data(), &count);
        CancelFlatPairs(recs.data(), count, 30);
        // This must follow the summing of the band, as it overwrites row y. Its thresholds then
        // serve all rows of the band.
        BinarizeBetweenExtrema(recs.data(), count, rows[y], w, thr.data(), 0);
        // The line cut gives the last column no threshold; it takes the one before it.
        if (w >= 2)
            thr[static_cast<size_t>(w - 1)] = thr[static_cast<size_t>(w - 2)];
        for (int r = y; r < std::min(y + 4, h); ++r) {
            BYTE* __restrict p = rows[r];
            const float* __restrict t = thr.data();
            for (int x = 0; x < w; ++x)
                p[x] = t[x] > static_cast<float>(p[x]) ? kInk : kPaper;
        }
    }
}

void CutSingleLine_ByVallys(unsigned char* line, int n, unsigned char* out, int offset) {
    if (!line || !out || n < 1)
        return;
    std::vector<PROFILE_EXTREMUM> recs(static_cast<size_t>(n));
    std::vector<float> thr(static_cast<size_t>(n));
    int count = 0;
    FindProfileExtrema(line, n, 1, recs.data(), &count);
    CancelFlatPairs(recs.data(), count, singleLineFlatDiff());
    // The cut works in place, so out first receives the grey samples.
    std::copy(line, line + n, out);
    BinarizeBetweenExtrema(recs.data(), count, out, n, thr.data(), offset);
}

// recs needs room for a full image row. The count returned includes cancelled records, and is 0
// when the input is refused.
int RowCutExtrema(CImage& img, int y, PROFILE_EXTREMUM* recs) {
    if (!recs || img.GetBitCount() != 8 || !img.GetBits() || y < 0 || y >= img.GetHeight())
        return 0;
    const int w = img.GetWidth();
    // The work rows of the thread's last call, grown as needed: the barcode binarisation cuts every row of
    // a symbol. Each is written before it is read.
    thread_local std::vector<unsigned int> sumA, sumB;
    const size_t n = static_cast<size_t>(w);
    // Both vectors grow together, so testing one is enough.
    if (sumA.size() < n)
        sumA.resize(n), sumB.resize(n);
    // Near the top the two bands overlap, as the start is clamped to row 0: y = 2 sums rows 0 .. 3
    // and 2 .. 5.
    SumRowBand(img, sumA.data(), y - 4, w, 4);
    SumRowBand(img, sumB.data(), y, w, 4);
    return BandCutExtrema(sumA.data(), sumB.data(), w, recs);
}

// above and below must be sums of four rows each, because the mean divides by 8.
int BandCutExtrema(unsigned int* above, unsigned int* below, int width, PROFILE_EXTREMUM* recs) {
    if (!above || !below || !recs || width < 1)
        return 0;
    thread_local std::vector<unsigned char> mean;
    if (mean.size() < static_cast<size_t>(width))
        mean.resize(static_cast<size_t>(width));
    MeanOfTwoBands8(mean.data(), above, below, width);
    int count = 0;
    FindProfileExtrema(mean.data(), width, 1, recs, &count);
    CancelFlatPairs(recs, count, singleLineFlatDiff());
    return count;
}

// out[0] belongs to column x0, so out needs x1 - x0 + 1 bytes. The whole row is cut first, since a
// threshold inside the range can depend on extrema outside it.
void CutLines_ByVallys(CImage& img, int x0, int x1, int y, unsigned char* out, int offset) {
    if (!out || img.GetBitCount() != 8 || !img.GetBits() || y < 0 || y >= img.GetHeight() || x1 < x0)
        return;
    const int w = img.GetWidth();
    thread_local std::vector<unsigned char> work;
    thread_local std::vector<PROFILE_EXTREMUM> recs;
    thread_local std::vector<float> thr;
    const size_t n = static_cast<size_t>(w);
    if (work.size() < n)
        work.resize(n), recs.resize(n), thr.resize(n);
    // A count of 0 is no error here: the row is then cut at 128.
    const int count = RowCutExtrema(img, y, recs.data());
    const BYTE* row = img.GetPtrXY(0, y);
    std::copy(row, row + w, work.data());
    BinarizeBetweenExtrema(recs.data(), count, work.data(), w, thr.data(), offset);
    // Columns outside the image are not written.
    for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x)
        out[x - x0] = work[static_cast<size_t>(x)];
}

int Find_image_Contrast(CImage& img) {
    if (img.GetBitCount() != 8 || !img.GetBits())
        return 0;
    const int w = img.GetWidth(), h = img.GetHeight();
    // Leaves out about an eighth of the width on each side: w = 80 reads columns 10 .. 69.
    const int from = w / 8, n = w - w / 4;
    std::vector<PROFILE_EXTREMUM> recs(static_cast<size_t>(std::max(n, 1)));
    for (int y = 0; y < h; y += 2) {
        int count = 0;
        FindProfileExtrema(img.GetPtrXY(0, y) + from, n, 1, recs.data(), &count);
        CancelShallowValleys(recs.data(), count, 10);
        // Hill, valley, hill, ...: each taken record adds its level difference to the one taken before.
        long long sum = 0;
        // A hill in first place adds 0 but still counts as taken: levels 200, 100, 180 add 0 + 100
        // + 80 and give 180 / 3 = 60.
        int taken = 0, prevLevel = count > 0 ? recs[0].level : 0;
        INT32 want = kHillExtremum;
        for (int k = 0; k < count; ++k) {
            // After a cancelled valley the next hill is passed over too, because a valley is still
            // awaited.
            if (recs[static_cast<size_t>(k)].kind != want)
                continue;
            sum += std::abs(recs[static_cast<size_t>(k)].level - prevLevel);
            prevLevel = recs[static_cast<size_t>(k)].level;
            ++taken;
            want = want == kHillExtremum ? kValleyExtremum : kHillExtremum;
        }
        const int contrast = taken ? static_cast<int>(sum / taken) : 0;
        Trace(L"bestDelY for %3d = %d\n", y, contrast);
    }
    return 0;
}
