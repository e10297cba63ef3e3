// Grey levels of a page for the table finder: 64-bin histograms per 256 x 256 block, smoothed over the
// 3 x 3 blocks around each, give the ink and paper peaks of every block and, from the populated bins of
// the whole page, whether the page is a dense scan or a sparse synthetic (two-level) image.
#include "documents/Quindle_Tables.h"

#include "CContours.h"

#include "CImage.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <vector>

namespace {

// A grey value v falls in bin v >> 2, so bin k covers 4k to 4k + 3, and FindHistogramPeaks
// multiplies its bin numbers by 4 to get back to grey values.
constexpr int kBins = 64;
constexpr int kMaxSide = Quindle_Tables::kBlocksPerRow * Quindle_Tables::kBlockSize; // 8192
// Pixels of one block in one bin that make that bin populated on the page.
constexpr UINT32 kPopulatedBin = 128;
// Smoothed block bins below this count are the block's empty ("low") bins...
constexpr UINT32 kLowBin = 40;
// ... and those above this one span the block's grey range.
constexpr UINT32 kRangeBin = 50;
// Counted in bins, so 160 grey levels. A block adds to the page range when its last and first
// filled bins are at least this far apart; a page range of 40 or less therefore means that no
// block qualified.
constexpr int kWideRange = 40;

// Peak over five neighbours on each side: the two nearest may equal it, the others are strictly lower.
bool isPeak(const UINT32* h, int k) {
    // Bins outside the histogram count as empty, so a peak may sit at either end. An empty bin
    // never passes, because the neighbours two bins away must be strictly lower.
    auto at = [h](int i) -> UINT32 { return i < 0 || i >= kBins ? 0u : h[i]; };
    for (int d = 1; d <= 5; ++d) {
        const UINT32 l = at(k - d), r = at(k + d);
        // With lower bins around them, counts 5 9 9 5 pass at both nines and three equal tops pass
        // at the middle one; four equal bins in a row pass nowhere.
        if (d == 1 ? (l > h[k] || r > h[k]) : (l >= h[k] || r >= h[k]))
            return false;
    }
    return true;
}

// No neighbour within reach on either side is lower (outside the histogram counts as 10000).
bool isMinimum(const UINT32* h, int k, int reach) {
    auto at = [h](int i) -> UINT32 { return i < 0 || i >= kBins ? 10000u : h[i]; };
    // Equal neighbours do not disqualify a bin, so a flat or empty stretch counts as a minimum and
    // ends the scans in FindHistogramPeaks.
    for (int d = 1; d <= reach; ++d)
        if (at(k - d) < h[k] || at(k + d) < h[k])
            return false;
    return true;
}

// Blocks still marked -1 are left out of both sum and count, so they do not pull the mean down;
// with no valid block the result is 0, not -1.
int meanOfValid(const int* v, int n) {
    long long sum = 0;
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (v[i] >= 0)
            sum += v[i], ++count;
    return count ? static_cast<int>(sum / count) : 0;
}

} // namespace

// Searches inwards from both ends and takes the first peak met from each side, not the highest.
// The ranges share bins 17 to 55, so a block with a single peak at bin 50 reports 200 as both ink
// and paper peak. Whatever is not found stays -1, the mark FillEmptyBlocks looks for.
void Quindle_Tables::FindHistogramPeaks(const UINT32 hist[64], int* blackPeak, int* blackEnd, int* whitePeak,
                                        int* whiteStart) {
    *blackPeak = *blackEnd = *whitePeak = *whiteStart = -1;
    unsigned long long total = 0;
    for (int k = 0; k < kBins; ++k)
        total += hist[k];

    for (int k = 0; k <= 55; ++k)
        if (isPeak(hist, k)) {
            *blackPeak = k;
            break;
        }
    if (*blackPeak >= 0) {
        unsigned long long sum = 0;
        for (int k = 0; k <= *blackPeak; ++k)
            sum += hist[k];
        // The ink ends where the running count from bin 0 passes 6 % of the pixels or at the first
        // local minimum, whichever comes first. With 10000 pixels the limit is 600: 500 up to the
        // peak, then bins of 80 and 40, give 580 and 620, so the second bin after the peak is the
        // end.
        const unsigned long long limit = total * 6 / 100;
        for (int k = *blackPeak + 1; k <= 55; ++k) {
            sum += hist[k];
            if (sum > limit || isMinimum(hist, k, 4)) {
                *blackEnd = k;
                break;
            }
        }
    }

    for (int k = 63; k >= 17; --k)
        if (isPeak(hist, k)) {
            *whitePeak = k;
            break;
        }
    if (*whitePeak >= 0) {
        unsigned long long sum = 0;
        // The peak and the three bins below it belong to the paper before the search for its start
        // begins. The peak is at bin 17 or above, so the index cannot go under 14. A peak below
        // bin 21 leaves no bin to test and whiteStart stays -1.
        for (int k = 63; k >= *whitePeak - 3; --k)
            sum += hist[k];
        const unsigned long long limit = total * 70 / 100;
        for (int k = *whitePeak - 4; k >= 17; --k) {
            sum += hist[k];
            if (sum > limit || isMinimum(hist, k, 3)) {
                *whiteStart = k;
                break;
            }
        }
    }
    // The result is the lowest grey of the bin, so bin 50 becomes 200. The test keeps -1 from
    // turning into -4.
    for (int* v : {blackPeak, blackEnd, whitePeak, whiteStart})
        if (*v >= 0)
            *v *= 4;
}

// Replaces each -1 by the mean of the valid values in the smallest surrounding square, up to three
// blocks away, that holds one. A fully white block needs this: its peak at bin 62 lies beyond the
// ink search, which stops at bin 55.
void Quindle_Tables::FillEmptyBlocks(int values[kBlocks], int blocksWide, int blocksHigh) {
    blocksWide = std::clamp(blocksWide, 0, kBlocksPerRow);
    blocksHigh = std::clamp(blocksHigh, 0, kBlocksPerRow);
    for (int r = 0; r < blocksHigh; ++r)
        for (int c = 0; c < blocksWide; ++c) {
            // Values are filled in place, so later blocks see earlier fills. In a single row, 200
            // -1 -1 -1 -1 becomes 200 throughout, while in -1 -1 -1 -1 200 the first block is four
            // away from the value and stays -1.
            int& v = values[r * kBlocksPerRow + c];
            if (v >= 0)
                continue;
            for (int d = 1; d <= 3; ++d) {
                long long sum = 0;
                int count = 0;
                for (int rr = std::max(r - d, 0); rr <= std::min(r + d, blocksHigh - 1); ++rr)
                    for (int cc = std::max(c - d, 0); cc <= std::min(c + d, blocksWide - 1); ++cc) {
                        const int n = values[rr * kBlocksPerRow + cc];
                        if (n >= 0)
                            sum += n, ++count;
                    }
                if (count) {
                    v = static_cast<int>(sum / count);
                    break;
                }
            }
        }
}

// Sets the ink, middle and paper levels and the per-block peak arrays that the later steps use,
// and changes the page itself by capping its greys. With detectType false the host's scanned flag
// is kept; LocateStructure calls it that way.
bool Quindle_Tables::FindLowHighThresholds(CImage& img, bool detectType) {
    const int w = img.GetWidth(), h = img.GetHeight();
    if (!quindle::imaging::hasPixels(img, 8) || w > kMaxSide || h > kMaxSide)
        return m_bScannedImage != 0;
    // Cleared after the size check, so a refused page keeps the levels of the previous one.
    m_nBlackLevel = m_nMidLevel = m_nWhiteLevel = -1;

    const int bw = (w + kBlockSize - 1) / kBlockSize, bh = (h + kBlockSize - 1) / kBlockSize;
    std::vector<UINT32> blockHist(static_cast<size_t>(kBlocks) * kBins, 0);
    quindle::imaging::RowTable<BYTE> rows(img);
    for (int y = 0; y < h; ++y) {
        BYTE* row = rows[y];
        UINT32* histRow = &blockHist[static_cast<size_t>(y / kBlockSize) * kBlocksPerRow * kBins];
        for (int x = 0; x < w; ++x) {
            // Capping at 249 keeps page greys out of 250 to 255, the values DrawStructure draws
            // with.
            if (row[x] > 249)
                row[x] = 249;
            ++histRow[(x / kBlockSize) * kBins + (row[x] >> 2)];
        }
    }

    // Smoothed block histograms; a neighbour above or left of the page is left out, one beyond the
    // right or bottom counts as an empty block.
    std::vector<UINT32> smooth(static_cast<size_t>(kBlocks) * kBins, 0);
    bool populated[kBins] = {};
    long long lowBins = 0, rangeSum = 0;
    int pageLow = 0, pageHigh = -1;
    for (int r = 0; r < bh; ++r)
        for (int c = 0; c < bw; ++c) {
            UINT32* out = &smooth[static_cast<size_t>(r * kBlocksPerRow + c) * kBins];
            const UINT32* own = &blockHist[static_cast<size_t>(r * kBlocksPerRow + c) * kBins];
            // The top left block has four contributing blocks and a divisor of 4; an inner block
            // has nine and 9. In the last row an inner column sums six real blocks but still
            // divides by 9.
            const int divisor = (r > 0 ? 3 : 2) * (c > 0 ? 3 : 2);
            for (int b = 0; b < kBins; ++b) {
                UINT32 sum = 0;
                for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, bh - 1); ++rr)
                    for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, bw - 1); ++cc)
                        sum += blockHist[static_cast<size_t>(rr * kBlocksPerRow + cc) * kBins + b];
                out[b] = sum / static_cast<UINT32>(divisor);
                // Uses the block's own count, not the smoothed one, so grey levels spread in from
                // neighbours do not populate a bin.
                if (own[b] > kPopulatedBin)
                    populated[b] = true;
            }
            int low = 0, lo = -1, hi = -1;
            for (int b = 0; b < kBins; ++b) {
                if (out[b] < kLowBin)
                    ++low;
                if (out[b] > kRangeBin) {
                    if (lo < 0)
                        lo = b;
                    hi = b;
                }
            }
            if (lo >= 0 && hi - lo >= kWideRange) {
                lowBins += low;
                // The starting pair 0 and -1 means no range yet. After that the page range is the
                // union: blocks spanning 5 to 50 and 10 to 58 give 5 to 58, or 54 levels.
                if (pageHigh < pageLow) {
                    pageLow = lo;
                    pageHigh = hi;
                } else {
                    pageLow = std::min(pageLow, lo);
                    pageHigh = std::max(pageHigh, hi);
                }
                rangeSum += hi - lo + 1;
            }
        }

    const int grayLevelsRang = pageHigh - pageLow + 1;
    Trace("zeroLevelsCount = %d / %d\n", static_cast<int>(lowBins - (64LL - grayLevelsRang) * bh * bw),
          static_cast<int>(rangeSum));
    int zeroLevelsCount = 0;
    for (int b = pageLow; b < pageHigh; ++b)
        if (!populated[b])
            ++zeroLevelsCount;
    Trace("zeroLevelsCount = %d / %d\n", zeroLevelsCount, grayLevelsRang);

    if (detectType) {
        m_bTwoLevelImage = 0;
        m_bScannedImage = (grayLevelsRang <= kWideRange || zeroLevelsCount <= grayLevelsRang / 3) ? 1 : 0;
        // The count above leaves out pageHigh, so this equality means exactly one populated bin
        // below it. For a range of 2 to 62 there are 61 levels, and 59 empty ones match. Such a
        // page fails the density test, which allows 20, and is marked scanned here.
        if (zeroLevelsCount == grayLevelsRang - 2)
            m_bScannedImage = m_bTwoLevelImage = 1;
    }
    Trace("New Scanned Image = %1d    ZeroLevelsCount=%d   GrayLevelsRang=%d\n", m_bScannedImage,
          zeroLevelsCount, grayLevelsRang);

    // The whole arrays are reset, not just this page's blocks, so nothing remains from a larger
    // page.
    std::fill(std::begin(m_WhitePeak), std::end(m_WhitePeak), -1);
    std::fill(std::begin(m_BlackPeak), std::end(m_BlackPeak), -1);
    std::fill(std::begin(m_WhiteStart), std::end(m_WhiteStart), -1);
    std::fill(std::begin(m_BlackEnd), std::end(m_BlackEnd), -1);
    std::fill(std::begin(m_MidThreshold), std::end(m_MidThreshold), -1);
    for (int r = 0; r < bh; ++r)
        for (int c = 0; c < bw; ++c) {
            const int i = r * kBlocksPerRow + c;
            FindHistogramPeaks(&smooth[static_cast<size_t>(i) * kBins], &m_BlackPeak[i], &m_BlackEnd[i],
                               &m_WhitePeak[i], &m_WhiteStart[i]);
        }
    FillEmptyBlocks(m_WhitePeak, bw, bh);
    FillEmptyBlocks(m_BlackPeak, bw, bh);
    FillEmptyBlocks(m_WhiteStart, bw, bh);
    FillEmptyBlocks(m_BlackEnd, bw, bh);

    std::vector<int> blackPeaks, whiteStarts, blackEnds;
    for (int r = 0; r < bh; ++r)
        for (int c = 0; c < bw; ++c) {
            const int i = r * kBlocksPerRow + c;
            // Must follow the four FillEmptyBlocks calls, otherwise -1 marks would enter the
            // averages of blocks that have valid neighbours.
            m_MidThreshold[i] = (m_WhiteStart[i] + m_BlackEnd[i]) / 2;
            blackPeaks.push_back(m_BlackPeak[i]);
            whiteStarts.push_back(m_WhiteStart[i]);
            blackEnds.push_back(m_BlackEnd[i]);
        }
    const int n = static_cast<int>(blackPeaks.size());
    const int meanBlackPeak = meanOfValid(blackPeaks.data(), n);
    const int meanWhiteStart = meanOfValid(whiteStarts.data(), n);
    const int meanBlackEnd = meanOfValid(blackEnds.data(), n);

    m_nBlackLevel = meanBlackEnd;
    m_nWhiteLevel = meanWhiteStart;
    m_nMidLevel = (meanWhiteStart + meanBlackEnd) / 2;
    // A paper start of 200 and an ink peak of 40 give 160 * 65 / 100 = 104.
    m_nNormalGrad = (meanWhiteStart - meanBlackPeak) * 65 / 100;

    Trace("New Black Level < %d  -  New Mid Level = %d  -  New White Level > %d\n", m_nBlackLevel,
          m_nMidLevel, m_nWhiteLevel);
    Trace("New NormalGrad = %d\n", m_nNormalGrad);
    Trace("\nBlack Level < %d  -  Mid Level = %d  -  White Level > %d\n", m_nBlackLevel, m_nMidLevel,
          m_nWhiteLevel);
    Trace("NormalGrad = %d\n", m_nNormalGrad);
    Trace("Scanned Image = %1d\n", m_bScannedImage);
    return m_bScannedImage != 0;
}

// Needs the levels from FindLowHighThresholds. With an ink level of 60 and a middle level of 130,
// grey 40 becomes 10, 100 stays and 180 becomes 249.
void Quindle_Tables::ClampGrayLevels(CImage& img) {
    if (!quindle::imaging::hasPixels(img, 8))
        return;
    BYTE table[256];
    for (int v = 0; v < 256; ++v) {
        int out = v > m_nMidLevel ? 249 : v;
        if (out < m_nBlackLevel)
            out = 10;
        table[v] = static_cast<BYTE>(out);
    }
    quindle::imaging::RowTable<BYTE> rows(img);
    for (int y = 0; y < rows.height(); ++y) {
        BYTE* row = rows[y];
        for (int x = 0; x < img.GetWidth(); ++x)
            row[x] = table[row[x]];
    }
}

void Quindle_Tables::RejectWeakSpots(CImage& /*img*/, int buf) {
    if (buf < 0 || buf >= CContours::kBuffers || !mainContours.pSpots[buf])
        return;
    SPOT_INFO* spots = mainContours.pSpots[buf];
    for (int i = 0; i < mainContours.nSpots[buf]; ++i) {
        SPOT_INFO& s = spots[i];
        // The darker the spot's average grey, the stronger its edge must be: above 60 for grey 10,
        // above 40 for grey 30, and from grey 50 on the floor of 20 decides. The negated
        // comparison also rejects a gradient that is not a number. LocateStructure skips spots of
        // Kind 2.
        if (s.GradAv < 20.0f || !(s.GradAv > 70.0f - static_cast<float>(s.AvGrey)))
            s.Kind = 2;
    }
}
