// The integral image and its mean threshold, both rewritten (SIMD running sums; column sums sliding down
// the image instead of a whole summed-area table), against the loops they replaced, kept here as slow
// references: random images of awkward sizes with windows of every shape, and the shared card.
#include "CContours.h"
#include "QuindleThresholds.h"

#include "ImageAccess.h"
#include "support/EqualityImages.h"
#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using equality::sameImage;
using quindle::imaging::RowTable;

// Each test runs the library routine and a scalar reference on copies of one image and requires
// identical output, so these two levels must match those the library writes. The whole comparison
// is repeated for each SIMD target, and seeds derived from the image size give every target the
// same pixels. The shared card is compared as well, but only when it has loaded.
constexpr BYTE kInk = 10, kBackground = 250;

// Each output is the entry above plus the sum of its own row so far: rows 1 2 and 3 4 become 1 3
// and 4 10. The arguments must be different images, because integral is reallocated before src is
// read.
void referenceIntegral(const CImage& src, CImage& integral) {
    const int w = src.GetWidth(), h = src.GetHeight();
    integral.Reallocate(w, h, 32);
    RowTable<const BYTE> in(src);
    RowTable<uint32_t> out(integral);
    for (int y = 0; y < h; ++y) {
        uint32_t run = 0;
        for (int x = 0; x < w; ++x) {
            run += in[y][x];
            out[y][x] = (y ? out[y - 1][x] : 0u) + run;
        }
    }
}

// The mean threshold as it was, from a whole summed-area table (without the smoothing and zone forms).
void referenceMeanThreshold(CImage& img, int winX, int winY, int offset, bool absolute) {
    const int w = img.GetWidth(), h = img.GetHeight();
    // The relative form divides by winX and winY below, so zero or negative values leave the image
    // as it is.
    if (!absolute && (winX <= 0 || winY <= 0))
        return;
    // The table is complete before the first pixel is overwritten, since later windows reach back
    // over rows already thresholded.
    std::vector<uint32_t> integral(static_cast<size_t>(w) * h);
    RowTable<BYTE> rows(img);
    for (int y = 0; y < h; ++y) {
        uint32_t run = 0;
        for (int x = 0; x < w; ++x) {
            run += rows[y][x];
            integral[static_cast<size_t>(y) * w + x] =
                run + (y ? integral[static_cast<size_t>(y - 1) * w + x] : 0u);
        }
    }
    // Absolute windows are sizes in pixels, relative ones divide the image: winX 4 on a width of
    // 100 gives 25, so 12 columns to either side.
    const int winW = absolute ? winX : w / winX, winH = absolute ? winY : h / winY;
    const int hx = std::max(winW / 2, 0), hy = std::max(winH / 2, 0);
    // Signed, because an offset above 100 makes the factor negative; no pixel can then be ink.
    const int64_t factor = 100 - static_cast<int64_t>(offset);
    for (int y = 0; y < h; ++y) {
        // Row 0 is never summed, because the table row above the window is subtracted and has to
        // exist. With hy 0 the window of row 0 is therefore empty, as it is in an image one row
        // high.
        const int y1 = std::max(y - hy, 1), y2 = std::min(y + hy, h - 1);
        BYTE* p = rows[y];
        if (y2 < y1) {
            std::fill(p, p + w, kBackground);
            continue;
        }
        const uint32_t* bottom = integral.data() + static_cast<size_t>(y2) * w;
        const uint32_t* top = integral.data() + static_cast<size_t>(y1 - 1) * w;
        for (int x = 0; x < w; ++x) {
            const int x1 = std::max(x - hx, 1), x2 = std::min(x + hx, w - 1);
            const int64_t count = static_cast<int64_t>(x2 - x1 + 1) * (y2 - y1 + 1);
            // Entry x + 1 of the column sums is column x; entry 0 the empty sum.
            auto col = [&](int c) { return c == 0 ? 0u : bottom[c - 1] - top[c - 1]; };
            // The unsigned differences stay right even if the table has wrapped, provided the
            // window's own sum fits 32 bits.
            const int64_t sum = static_cast<uint32_t>(col(x2 + 1) - col(x1));
            // Multiplying by count instead of dividing keeps the test exact. For a mean of 100 and
            // offset 10, 89 is ink and 90 is not in both forms: at least 11 below the mean, or
            // strictly under 90 percent of it.
            const bool ink = absolute ? (p[x] + static_cast<int64_t>(offset) + 1) * count <= sum
                                      : 100 * (p[x] * count + 1) <= sum * factor;
            // An empty window, as in column 0 with hx 0, would pass the absolute test as 0 <= 0,
            // so count is checked too.
            p[x] = count > 0 && ink ? kInk : kBackground;
        }
    }
}

TEST(IntegralThresholdsEqualityTest, IntegralImageEqualsTheRunningSumLoop) {
    auto store = std::make_unique<CContours>();
    simd_targets::forEachSimdTarget([&] {
        for (const equality::Size s : equality::awkwardSizes()) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
            const CImage src = equality::randomImage(s.w, s.h, 8, static_cast<uint32_t>(s.w * 7 + s.h));
            CImage a(src), integral, expect;
            store->IntegralImage(a, integral);
            referenceIntegral(src, expect);
            ASSERT_TRUE(sameImage(integral, expect));
            // The 8-bit source is also the 32-bit destination here, so pixels must be read before
            // their storage is replaced.
            store->IntegralImage(a, a); // in place
            ASSERT_TRUE(sameImage(a, expect)) << "in place";
        }
        if (equality::sharedCard(false).GetBits()) {
            CImage src(equality::sharedCard(false)), integral, expect;
            store->IntegralImage(src, integral);
            referenceIntegral(src, expect);
            EXPECT_TRUE(sameImage(integral, expect)) << "card";
        }
    });
}

TEST(IntegralThresholdsEqualityTest, MeanThresholdEqualsTheSummedAreaTableLoop) {
    struct Window {
        int x, y, offset;
        bool absolute;
    };
    const Window windows[] = {{31, 31, 10, true}, {1, 1, 0, true},  {0, 5, -7, true},  {4, 3, 10, false},
                              {2, 7, 95, false},  {60, 2, 3, true}, {9, 200, 1, true}, {1, 1, 110, false}};
    simd_targets::forEachSimdTarget([&] {
        for (const equality::Size s : equality::awkwardSizes())
            for (const Window& win : windows) {
                SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " window " << win.x << "x" << win.y
                                                << " offset " << win.offset << " absolute " << win.absolute);
                const CImage src =
                    equality::randomImage(s.w, s.h, 8, static_cast<uint32_t>(s.w + s.h * 3), true);
                CImage a(src), b(src);
                // The reference has no counterpart for the other three flags, so they stay false.
                OptimizeDynamic_Thresh_IntImg(a, win.x, win.y, win.offset, false, false, win.absolute, false);
                referenceMeanThreshold(b, win.x, win.y, win.offset, win.absolute);
                ASSERT_TRUE(sameImage(a, b));
            }
        if (equality::sharedCard(false).GetBits())
            for (const Window& win : windows) {
                CImage a(equality::sharedCard(false)), b(a);
                OptimizeDynamic_Thresh_IntImg(a, win.x, win.y, win.offset, false, false, win.absolute, false);
                referenceMeanThreshold(b, win.x, win.y, win.offset, win.absolute);
                EXPECT_TRUE(sameImage(a, b)) << "card, window " << win.x << "x" << win.y;
            }
    });
}

} // namespace
