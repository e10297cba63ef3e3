// The card's top in the camera-scanner image found by brightness steps, for images where the gradient
// search is switched off: per sampled column the strongest rise from the dark ground to the card and
// the strongest fall below it, robust lines through both, read at the middle column.
#include "camera/SorbrelCrop.h"

#include "CMat.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quindle::camera {

namespace {

// Columns of the rise line and of the fall line that must agree for a result.
constexpr int kMinPoints = 25;

// Integer mean of the nine bytes at byte offsets -6..-4, 0..2 and 6..8 from p.
inline int blockMean(const BYTE* p) {
    int s = 0;
    for (int o : {-6, -5, -4, 0, 1, 2, 6, 7, 8})
        s += p[o];
    return s / 9;
}

struct RobustLine {
    float slope = 0, intercept = 0, tolerance = 0;
    int kept = 0;
};

// Slope as the mode of the pair slopes, intercept as the consensus of y - slope x within the relative
// tolerance given, or else 2 / the mean intercept.
RobustLine fitRobust(const CVector<float>& xs, const CVector<float>& ys, std::optional<float> tolerance) {
    CMat mat;
    RobustLine line;
    mat.PairwiseSlope(xs, ys, &line.slope);
    CVector<float> intercepts;
    intercepts.SetSize(xs.count);
    for (int i = 0; i < xs.count; ++i)
        intercepts[i] = ys[i] - line.slope * xs[i];
    line.tolerance = tolerance ? *tolerance : 2.0f / mat.Mean(intercepts);
    line.intercept = mat.ConsensusMeanRelative(intercepts, line.tolerance, &line.kept);
    return line;
}

} // namespace

int FindCardTopByBrightness(const CImage& reduced, int r0, int n) {
    const int bits = reduced.GetBitCount();
    if ((bits != 8 && bits != 24) || !reduced.GetBits())
        return kCardTopNotFound;
    const int w = reduced.GetWidth(), h = reduced.GetHeight();
    CVector<float> riseX, riseY, fallX, fallY;
    // Rows whose blocks two rows above and below lie in the image.
    const int yFirst = std::max(r0, 2), yEnd = std::min(r0 + n, h - 2);
    for (int x = 8; x < w - 8; x += 4) {
        int riseRow = -1, fallRow = -1, riseBest = 20, fallBest = -60;
        for (int y = yFirst; y < yEnd; ++y) {
            const int upper = blockMean(reduced.GetPtrXY(x, y - 2));
            const int lower = blockMean(reduced.GetPtrXY(x, y + 2));
            const int d = lower - upper;
            if (d > riseBest && upper < 100) {
                riseBest = d;
                riseRow = y;
            }
            if (d < fallBest && lower < 100) {
                fallBest = d;
                fallRow = y;
            }
        }
        if (riseRow >= 0) {
            riseX.Add(static_cast<float>(x));
            riseY.Add(static_cast<float>(riseRow));
        }
        if (fallRow >= 0 && (riseRow < 0 || fallRow > riseRow)) {
            fallX.Add(static_cast<float>(x));
            fallY.Add(static_cast<float>(fallRow));
        }
    }
    if (riseX.count < kMinPoints)
        return kCardTopNotFound;
    const RobustLine rise = fitRobust(riseX, riseY, std::nullopt);
    if (rise.kept < kMinPoints)
        return kCardTopNotFound;
    const RobustLine fall =
        fitRobust(fallX, fallY, fallX.count >= kMinPoints ? std::nullopt : std::optional(rise.tolerance));
    const float mid = static_cast<float>(w / 2);
    const float a = rise.slope * mid + rise.intercept;
    const float b = fall.slope * mid + fall.intercept;
    if (rise.kept > 60 && fall.kept > 60 && std::fabs(rise.slope - fall.slope) < 0.05f && b - a > 1 &&
        b - a < 15)
        return static_cast<int>(b) - r0 + 20;
    return static_cast<int>(a) - r0;
}

} // namespace quindle::camera
