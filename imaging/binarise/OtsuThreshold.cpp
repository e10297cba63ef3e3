// Otsu's threshold over the 256-bin histogram of an 8-bit image.
#include "imaging/binarise/OtsuThreshold.h"

#include "CImage.h"
#include "ImageAccess.h"

namespace quindle::imaging {

// Counts the greys once, then scores each cut t by the between-class variance of 0 .. t against t
// + 1 .. 255, with running sums.
int OtsuThreshold(const CImage& grey) {
    if (!hasPixels(grey, 8))
        return 128;
    const RowTable<const BYTE> rows(grey);
    long long hist[256] = {};
    for (int y = 0; y < rows.height(); ++y) {
        const BYTE* row = rows[y];
        for (int x = 0; x < rows.width(); ++x)
            ++hist[row[x]];
    }
    double total = 0, sum = 0;
    for (int v = 0; v < 256; ++v) {
        total += double(hist[v]);
        sum += double(v) * double(hist[v]);
    }
    double below = 0, belowSum = 0, best = -1;
    int threshold = 128;
    for (int t = 0; t < 255; ++t) {
        below += double(hist[t]);
        belowSum += double(t) * double(hist[t]);
        // An empty class has no mean and would divide by zero.
        if (below == 0 || below == total)
            continue;
        const double m0 = belowSum / below, m1 = (sum - belowSum) / (total - below);
        const double between = below * (total - below) * (m0 - m1) * (m0 - m1);
        // Ties keep the lowest cut: with greys 10 and 200 only, t = 10 .. 199 score alike and 11
        // is returned.
        if (between > best) {
            best = between;
            threshold = t + 1;
        }
    }
    return threshold;
}

} // namespace quindle::imaging
