// The computed stretch mapping against the table it replaces: every pair of ends, every value, every
// SIMD target; and whole images of awkward widths stretched as the table loop stretches them.
#include "imaging/edges/HistogramStretchRows.h"
#include "imaging/edges/HistogramStretch.h"

#include "support/EqualityImages.h"
#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The table loop as it was: the formula in double, truncated.
uint8_t tableValue(int v, int low, int high) {
    if (v < low)
        return 0;
    if (v >= high)
        return 250;
    return static_cast<uint8_t>(static_cast<int>((v - low) * 250.0 / (high - low)));
}

TEST(HistogramStretchRowsTest, ComputedMappingEqualsTheTableForEveryPairOfEnds) {
    simd_targets::forEachSimdTarget([&] {
        // Each value twice over, at an odd length, so that the vector loop and the tail both see it.
        std::vector<uint8_t> row(515);
        for (int low = 0; low < 250; ++low)
            for (int high = low + 1; high <= 250; ++high) {
                for (size_t i = 0; i < row.size(); ++i)
                    row[i] = static_cast<uint8_t>(i % 256);
                quindle::simd::stretchRow(row.data(), row.size(), low, high);
                for (size_t i = 0; i < row.size(); ++i)
                    if (row[i] != tableValue(static_cast<int>(i % 256), low, high))
                        FAIL() << "ends " << low << ".." << high << ", value " << i % 256 << " gives "
                               << int{row[i]};
            }
    });
}

// The stretch of whole grey images (computed mapping) against the same band inside a 24-bit image,
// which the table loop still maps: the histograms are the same, so the pixels must be.
TEST(HistogramStretchRowsTest, StretchedImagesEqualTheTableLoop) {
    simd_targets::forEachSimdTarget([&] {
        for (const equality::Size s : equality::awkwardSizes()) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
            const CImage src = equality::randomImage(s.w, s.h, 8, static_cast<uint32_t>(s.w * 7 + s.h), true);
            CImage ours(src);
            Stretch_Band_Histogram(ours, 0, 1, 0.02f, 95);
            // The same stretch through the 24-bit band path, which keeps the table loop.
            CImage colour(s.w, s.h, 24);
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x)
                    for (int c = 0; c < 3; ++c)
                        colour.GetPtrXY(x, y)[c] = src.GetPtrXY(x, y)[0];
            Stretch_Band_Histogram(colour, 1, 3, 0.02f, 95);
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x)
                    ASSERT_EQ(ours.GetPtrXY(x, y)[0], colour.GetPtrXY(x, y)[1]) << x << "," << y;
        }
        const CImage& card = equality::sharedCard(false);
        if (card.GetBits()) {
            SCOPED_TRACE("card");
            CImage ours(card), colour(card.GetWidth(), card.GetHeight(), 24);
            for (int y = 0; y < card.GetHeight(); ++y)
                for (int x = 0; x < card.GetWidth(); ++x)
                    for (int c = 0; c < 3; ++c)
                        colour.GetPtrXY(x, y)[c] = card.GetPtrXY(x, y)[0];
            Stretch_Band_Histogram(ours, 0, 1, 0.02f, 95);
            Stretch_Band_Histogram(colour, 1, 3, 0.02f, 95);
            for (int y = 0; y < card.GetHeight(); ++y)
                for (int x = 0; x < card.GetWidth(); ++x)
                    ASSERT_EQ(ours.GetPtrXY(x, y)[0], colour.GetPtrXY(x, y)[1]) << x << "," << y;
        }
    });
}

} // namespace
