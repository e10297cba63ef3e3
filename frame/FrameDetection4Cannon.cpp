// The frame finder of the single scanner whose lid gives a bright ground: the brightness of every second
// row and every second byte column is averaged, and the image is cut to where the averages first and last
// fall clearly below the ground, a box of at least 33 pixels each way.
#include "QuindleFrame.h"

#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>
#include <vector>

namespace {

constexpr float kByteScale = 0.00390625f; // 1 / 256
// The threshold lies a tenth of each profile's range below its maximum, averaged over the two profiles.
constexpr float kBelowMax = 0.1f;
constexpr int kMinBox = 32;

// First and last entries below t (searched down to entry 1); count and 0 when there are none.
void darkRange(const std::vector<float>& profile, float t, int& first, int& last) {
    const int n = static_cast<int>(profile.size());
    first = n;
    for (int i = 0; i < n; ++i)
        if (profile[i] < t) {
            first = i;
            break;
        }
    last = 0;
    for (int i = n - 1; i >= 1; --i)
        if (profile[i] < t) {
            last = i;
            break;
        }
}

// A box narrower than 32 pixels grows to 32 to the far side, or lies against the far edge of the image.
void smallestBox(int& lo, int& hi, int size) {
    if (hi - lo >= kMinBox)
        return;
    hi = lo + kMinBox;
    if (hi >= size) {
        hi = size - 1;
        lo = size - kMinBox - 1;
    }
}

void findCardByProfiles(CImage& image) {
    CStopWatch watch;
    const int W = image.GetWidth(), H = image.GetHeight();
    const int p = image.GetBitCount() >> 3;
    const int B = p * W;
    // Every second row and byte; an odd last row or byte has no entry of its own and is left out, so
    // that each entry is the mean of the H / 2 rows (B / 2 bytes) it is divided by.
    std::vector<float> columns(static_cast<size_t>(B / 2), 0.0f), rows(static_cast<size_t>(H / 2), 0.0f);
    for (int y = 0; y + 1 < H; y += 2) {
        const BYTE* row = image.GetPtrXY(0, y);
        float sum = 0.0f;
        for (int b = 0; b + 1 < B; b += 2) {
            const float v = static_cast<float>(row[b]) * kByteScale;
            columns[static_cast<size_t>(b / 2)] += v;
            sum += v;
        }
        rows[static_cast<size_t>(y / 2)] += sum;
    }
    // An image under 2 rows or 2 bytes has an empty profile and nothing to divide the other by; its box
    // follows from the empty profile by the smallest-box rule.
    float maxCol = 0.0f, minCol = 1.0f, maxRow = 0.0f, minRow = 1.0f;
    for (float& c : columns) {
        if (H >> 1)
            c /= static_cast<float>(H >> 1);
        maxCol = std::max(maxCol, c), minCol = std::min(minCol, c);
    }
    for (float& r : rows) {
        if (B >> 1)
            r /= static_cast<float>(B >> 1);
        maxRow = std::max(maxRow, r), minRow = std::min(minRow, r);
    }
    const float t =
        ((maxRow - kBelowMax * (maxRow - minRow)) + (maxCol - kBelowMax * (maxCol - minCol))) * 0.5f;
    int c1, c2, r1, r2;
    darkRange(columns, t, c1, c2);
    darkRange(rows, t, r1, r2);
    int minX = 2 * c1 / p, maxX = 2 * c2 / p;
    int top = 2 * r1, bottom = 2 * r2;
    smallestBox(minX, maxX, W);
    smallestBox(top, bottom, H);
    image.Crop(RECT{minX, top, maxX, bottom}, 255);
    Trace("FrameDetection 4 Cannon Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
    Trace("MinX = %4d  - MaxX=%4d\n", minX, maxX);
}

} // namespace

void fnQuindle_FrameDetection4Cannon(CImage& image, bool /*unused*/) {
    if (image.GetBitCount() != 24 && image.GetBitCount() != 8)
        throw "Must be 24-bit or 8-bit per pixel image";
    QUINDLE_GUARDED_ENTRY_VOID("FrameDetection4Cannon", [&] { findCardByProfiles(image); });
}
