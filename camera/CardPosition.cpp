// Card position on a raw 24-bit bitmap of the scanner: brightness is summed into 8-pixel column and row
// bins, the strongest steps of the two profiles are the card's edges, and the pair of edges nearest to a
// card's width (155 bins) and height (100 bins) tells whether and where a card lies.
#include "CVornCam_Utils.h"

#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kColumnBins = 256, kRowBins = 192;
constexpr int kMaxColumnPeaks = 64, kMaxRowPeaks = 48;

struct PEAK {
    int64_t strength;
    int bin;
};

int traceInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Strongest first; equal strengths keep their bin order.
void SortPeaksDescending(std::vector<PEAK>& peaks) {
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const PEAK& a, const PEAK& b) { return a.strength > b.strength; });
}

// Edges of one profile: bins first..last whose step |bin(i + 1) - bin(i - 1)| exceeds that of the three
// bins on each side, strongest first, cut at the first weaker than a third of the strongest.
std::vector<PEAK> profilePeaks(const int64_t* bins, int first, int last, size_t maxPeaks) {
    const auto strength = [&](int i) { return std::llabs(bins[i + 1] - bins[i - 1]); };
    std::vector<PEAK> peaks;
    for (int i = first; i <= last && peaks.size() < maxPeaks; ++i) {
        const int64_t s = strength(i);
        bool peak = true;
        for (int k = 1; k <= 3 && peak; ++k)
            peak = s > strength(i - k) && s > strength(i + k);
        if (peak)
            peaks.push_back(PEAK{s, i});
    }
    SortPeaksDescending(peaks);
    if (!peaks.empty()) {
        const int64_t floor = peaks.front().strength / 3;
        const auto weak =
            std::find_if(peaks.begin(), peaks.end(), [&](const PEAK& p) { return p.strength < floor; });
        peaks.erase(weak, peaks.end());
    }
    return peaks;
}

// The pair of peaks whose distance is nearest to target: its distance and the mean of its bins.
void nearestPair(const std::vector<PEAK>& peaks, int target, int& size, int& position) {
    int bestDiff = 10000;
    size = 10000;
    position = 0;
    for (size_t i = 0; i < peaks.size(); ++i)
        for (size_t j = i + 1; j < peaks.size(); ++j) {
            const int d = std::abs(peaks[i].bin - peaks[j].bin);
            if (std::abs(d - target) < bestDiff) {
                bestDiff = std::abs(d - target);
                size = d;
                position = (peaks[i].bin + peaks[j].bin) / 2;
            }
        }
}

void CheckCardPosition(const BITMAPINFOHEADER* header, const uint8_t* bits, int& found, int& centred) {
    found = 0;
    centred = 0;
    // Only what the card scanner delivers is read: 24 bits, positive size, rows bottom-up.
    if (!header || !bits || header->biBitCount != 24 || header->biWidth <= 0 || header->biHeight <= 0)
        return;
    const int64_t width = header->biWidth, height = header->biHeight;
    const int64_t rowBytes = width * 3;
    int64_t columns[kColumnBins] = {}, rows[kRowBins] = {};
    // Per row: the pixel values (sum of the three bytes / 8) first, then their bin sums, so that the
    // inner loops vectorise.
    const int64_t x0 = 2, x1 = width - 3; // inclusive
    const int64_t lastBin = x1 >= x0 ? std::min<int64_t>(x1 / 8, kColumnBins - 1) : -1;
    std::vector<int> values(static_cast<size_t>(std::max<int64_t>(x1 + 1, 0)), 0);
    for (int64_t y = 5; y <= height - 6; ++y) {
        const uint8_t* row = bits + (height - 1 - y) * rowBytes;
        int* v = values.data();
        int64_t rowSum = 0;
        for (int64_t x = x0; x <= x1; ++x) {
            v[x] = (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) >> 3;
            rowSum += v[x];
        }
        for (int64_t b = 0; b <= lastBin; ++b) {
            int sum = 0;
            for (int64_t x = std::max(8 * b, x0); x <= std::min(8 * b + 7, x1); ++x)
                sum += v[x];
            columns[b] += sum;
        }
        if (y / 8 < kRowBins)
            rows[y / 8] += rowSum;
    }

    const std::vector<PEAK> xPeaks = profilePeaks(columns, 5, 249, kMaxColumnPeaks);
    const std::vector<PEAK> yPeaks = profilePeaks(rows, 5, 185, kMaxRowPeaks);
    int cardWidth, xPos, cardHeight, yPos;
    nearestPair(xPeaks, 155, cardWidth, xPos);
    nearestPair(yPeaks, 100, cardHeight, yPos);
    for (size_t i = 0; i < xPeaks.size(); ++i)
        Trace("xPeek:%2d - %5d,%5d\n", static_cast<int>(i), xPeaks[i].bin, traceInt(xPeaks[i].strength));
    Trace("\n\n");
    for (size_t i = 0; i < yPeaks.size(); ++i)
        Trace("yPeek:%2d - %5d,%5d\n", static_cast<int>(i), yPeaks[i].bin, traceInt(yPeaks[i].strength));
    Trace("\n\n");
    const bool onX = std::abs(cardWidth - 155) < 7, onY = std::abs(cardHeight - 100) < 7;
    if (onX)
        Trace("Card Has been found on X histo - Size=%3d pos=%3d\n", cardWidth, xPos);
    else
        Trace("Card Not Found on X direction !!!\n");
    if (onY)
        Trace("Card Has been found on Y histo - Size=%3d pos=%3d\n", cardHeight, yPos);
    else
        Trace("Card Not Found on Y direction !!!\n");
    if (onX && onY) {
        found = 1;
        if (std::abs(xPos - 130) < 11 && std::abs(yPos - 100) < 11)
            centred = 1;
    }
}

} // namespace

void fnQuindle_Check4PassportAdjustments(BITMAPINFOHEADER* header, uint8_t* bits, int& found, int& centred) {
    found = 0;
    centred = 0;
    QUINDLE_GUARDED_ENTRY_VOID("Check4PassportAdjustments",
                               [&] { CheckCardPosition(header, bits, found, centred); });
}
