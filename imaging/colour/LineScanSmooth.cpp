// Streak correction of line-scan images: columns that stay darker than their neighbours along the whole
// scan (a weak sensor element) are remapped by a linear map fitted from their values to the values of
// their flat surroundings.
#include "QuindleColour.h"

#include "CMat.h"
#include "CVector.h"
#include "ImageAccess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using quindle::imaging::bytesPerPixel;
using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

constexpr double kStreakShare = 0.8; // share of rows in which a streak column is a local minimum
constexpr int kFlatRange = 8;        // largest spread of the surroundings that still counts as flat
constexpr int kMinPoints = 8;        // fewer distinct sampled values give no trustworthy fit

// Rows in which each column is strictly below both its horizontal neighbours, columns 2 .. w - 3.
// Step is the pixel step in bytes (0: the runtime step).
template <int Step>
void countMinima(const RowTable<const BYTE>& rows, int offset, int runtimeStep, int w,
                 std::vector<int>& counts) {
    const int step = Step ? Step : runtimeStep;
    for (int y = 0; y < rows.height(); ++y) {
        const BYTE* __restrict p = rows[y] + offset;
        int* __restrict c = counts.data();
        for (int x = 2; x <= w - 3; ++x) {
            const int v = p[x * step];
            c[x] += (v < p[(x - 1) * step]) & (v < p[(x + 1) * step]);
        }
    }
}

// Fits and applies the map of one streak column; false when the column has too few flat samples.
bool correctColumn(const RowTable<BYTE>& rows, int offset, int step, int w, int x) {
    const int h = rows.height();
    // The surroundings: two and three pixels to either side in the row, two to either side in the rows
    // above and below; the direct neighbours are left out, as they may share the sensor's fault.
    // Positions outside the image are left out.
    struct Nb {
        int dx, dy;
    };
    static constexpr Nb kNb[8] = {{-3, 0}, {-2, 0}, {2, 0}, {3, 0}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}};
    std::array<Nb, 8> nb{};
    int nNb = 0;
    for (const Nb& n : kNb)
        if (x + n.dx >= 0 && x + n.dx < w)
            nb[static_cast<size_t>(nNb++)] = n;
    if (nNb == 0)
        return false;

    std::array<int, 256> count{};
    std::array<double, 256> sum{};
    for (int y = 1; y <= h - 2; ++y) {
        int lo = 255, hi = 0, total = 0;
        for (int i = 0; i < nNb; ++i) {
            const int v =
                rows[y + nb[static_cast<size_t>(i)].dy][offset + (x + nb[static_cast<size_t>(i)].dx) * step];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            total += v;
        }
        if (hi - lo > kFlatRange)
            continue;
        const int v = rows[y][offset + x * step];
        ++count[static_cast<size_t>(v)];
        sum[static_cast<size_t>(v)] += static_cast<double>(total) / nNb;
    }

    CVector<float> xs, ys;
    for (int v = 0; v < 256; ++v) {
        if (count[static_cast<size_t>(v)] == 0)
            continue;
        xs.Add(static_cast<float>(v));
        ys.Add(static_cast<float>(sum[static_cast<size_t>(v)] / count[static_cast<size_t>(v)]));
    }
    if (xs.count < kMinPoints)
        return false;
    float a = 0, b = 0;
    CMat().LinearRegression(xs, ys, &a, &b, 0);

    BYTE map[256];
    for (int v = 0; v < 256; ++v) {
        const double m = std::trunc(static_cast<double>(v) * a + b);
        map[v] = static_cast<BYTE>(std::clamp(m, 0.0, 255.0));
    }
    for (int y = 0; y < h; ++y) {
        BYTE& p = rows[y][offset + x * step];
        p = map[p];
    }
    return true;
}

} // namespace

void DoLineScanSmooth(CImage& img, int byteOffset, int step) {
    if (!hasByteRows(img) || step < 1 || byteOffset < 0)
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    // The band must lie inside the stored pixels of a row.
    if (static_cast<long long>(byteOffset) + static_cast<long long>(w - 1) * step >=
        static_cast<long long>(w) * bytesPerPixel(img))
        return;
    if (w <= 4)
        return;

    std::vector<int> counts(static_cast<size_t>(w), 0);
    {
        const RowTable<const BYTE> rows(img);
        if (step == 1)
            countMinima<1>(rows, byteOffset, step, w, counts);
        else if (step == 3)
            countMinima<3>(rows, byteOffset, step, w, counts);
        else
            countMinima<0>(rows, byteOffset, step, w, counts);
    }
    const int streakRows = static_cast<int>(h * kStreakShare);
    const RowTable<BYTE> rows(img);
    // Columns in ascending order, each fitted against the image as corrected so far.
    for (int x = 2; x <= w - 3; ++x)
        if (counts[static_cast<size_t>(x)] >= streakRows)
            correctColumn(rows, byteOffset, step, w, x);
}
