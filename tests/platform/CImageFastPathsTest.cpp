// The image class's vectorised and memory-keeping paths against the plain code they replaced, kept here
// as slow references: the 3 x 3 mean, and the storage kept across re-sizes and assignments.
#include "CImage.h"

#include "ImageAccess.h"
#include "SimdTarget.h"
#include "support/EqualityImages.h"
#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using equality::sameImage;
using Rows = quindle::imaging::RowTable<BYTE>;

// The row loop of the 3 x 3 mean before it went through the SIMD row passes.
void referenceSmooth(const Rows& img, int ch, int x0, int y0, int x1, int y1) {
    const int xa = x0 > 0 ? x0 - 1 : 0;
    const int xb = x1 < img.width() - 1 ? x1 + 1 : img.width() - 1;
    const size_t n = static_cast<size_t>(xb - xa + 1) * ch;
    std::vector<BYTE> saved(2 * n);
    std::vector<uint16_t> vsum(n);
    BYTE* prev = saved.data();
    BYTE* cur = saved.data() + n;
    const size_t off = static_cast<size_t>(xa) * ch;
    for (int y = y0; y <= y1; ++y) {
        BYTE* out = img[y] + off;
        std::memcpy(cur, out, n);
        const BYTE* up = y == 0 ? cur : (y - 1 >= y0 ? prev : img[y - 1] + off);
        const BYTE* down = y + 1 < img.height() ? img[y + 1] + off : cur;
        for (size_t i = 0; i < n; ++i)
            vsum[i] = static_cast<uint16_t>(up[i] + cur[i] + down[i]);
        const uint16_t* v = vsum.data();
        for (int x = x0; x <= x1; ++x) {
            const int i = (x - xa) * ch;
            const int il = x > 0 ? i - ch : i;
            const int ir = x < img.width() - 1 ? i + ch : i;
            for (int c = 0; c < ch; ++c)
                out[i + c] = static_cast<BYTE>((v[il + c] + v[i + c] + v[ir + c] + 4) / 9);
        }
        std::swap(prev, cur);
    }
}

CImage referenceSmoothed(const CImage& src, const RECT& r) {
    CImage out(src);
    int x0, y0, x1, y1;
    if (quindle::imaging::clipInclusive(r, src.GetWidth(), src.GetHeight(), x0, y0, x1, y1))
        referenceSmooth(Rows(out), src.GetBitCount() / 8, x0, y0, x1, y1);
    return out;
}

TEST(CImageFastPathsTest, SmoothEqualsTheRowLoopOnAwkwardSizesAndTheCard) {
    simd_targets::forEachSimdTarget([] {
        for (const int bits : {8, 24})
            for (const equality::Size s : equality::awkwardSizes()) {
                SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << "x" << bits);
                const CImage src =
                    equality::randomImage(s.w, s.h, bits, static_cast<uint32_t>(s.w * 31 + s.h));
                const RECT all{0, 0, s.w - 1, s.h - 1};
                // An inner rectangle, one touching the right edge and one reaching past every edge.
                const RECT parts[] = {
                    all, {1, 1, s.w - 2, s.h - 2}, {s.w / 2, 0, s.w + 3, s.h / 2}, {-4, -1, 2, 90}};
                for (const RECT& r : parts) {
                    CImage img(src);
                    const bool hit = img.Smooth(r);
                    const CImage expect = referenceSmoothed(src, r);
                    if (hit) {
                        ASSERT_TRUE(sameImage(img, expect))
                            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
                    }
                }
            }
        for (const bool colour : {false, true}) {
            const CImage& card = equality::sharedCard(colour);
            if (!card.GetBits())
                continue;
            CImage img(card);
            ASSERT_TRUE(img.Smooth());
            EXPECT_TRUE(
                sameImage(img, referenceSmoothed(card, {0, 0, card.GetWidth() - 1, card.GetHeight() - 1})));
        }
    });
}

// The equality tests reach every target: forcing one makes the dispatched loops run at it.
TEST(CImageFastPathsTest, ForcedTargetsAreTheOnesDispatched) {
    std::vector<std::string> seen;
    simd_targets::forEachSimdTarget([&] { seen.push_back(quindle::simd::dispatchedTarget()); });
    ASSERT_FALSE(seen.empty());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], hwy::TargetName(simd_targets::targets()[i]));
    // A run held to the fallback (QUINDLE_SIMD_FALLBACK) dispatches to it outside the loops as well.
    if (simd_targets::heldMask()) {
        EXPECT_STREQ(quindle::simd::dispatchedTarget(), hwy::TargetName(simd_targets::heldMask()));
    }
}

// Re-sizing keeps memory it can use and still hands out zeroed pixels and the default palette; the
// assignment into an image of the same geometry copies pixels, palette and resolution.
TEST(CImageFastPathsTest, KeptStorageBehavesLikeFreshStorage) {
    CImage img = equality::randomImage(40, 30, 8, 3u);
    img.SetPaletteColor(7, 0x123456);
    const BYTE* before = img.GetBits();
    ASSERT_TRUE(img.Reallocate(40, 30, 8));
    EXPECT_EQ(img.GetBits(), before) << "the same size keeps its memory";
    EXPECT_TRUE(sameImage(img, CImage(40, 30, 8)));
    ASSERT_TRUE(img.Reallocate(30, 40, 8));
    EXPECT_TRUE(sameImage(img, CImage(30, 40, 8)));
    ASSERT_TRUE(img.Reallocate(10, 30, 24));
    EXPECT_TRUE(sameImage(img, CImage(10, 30, 24)));
    ASSERT_TRUE(img.Reallocate(500, 400, 8));
    EXPECT_TRUE(sameImage(img, CImage(500, 400, 8)));
    ASSERT_TRUE(img.Reallocate(3, 3, 1));
    EXPECT_TRUE(sameImage(img, CImage(3, 3, 1)));

    CImage src = equality::randomImage(21, 13, 8, 5u);
    src.SetPaletteColor(3, 0x00FF00);
    src.SetDPI(200, 150);
    CImage dst = equality::randomImage(21, 13, 8, 6u);
    const BYTE* kept = dst.GetBits();
    dst = src;
    EXPECT_EQ(dst.GetBits(), kept);
    EXPECT_TRUE(sameImage(dst, src));
    int xd = 0, yd = 0;
    dst.GetDPI(xd, yd);
    EXPECT_EQ(xd, 200);
    EXPECT_EQ(yd, 150);
    CImage other = equality::randomImage(22, 13, 24, 7u);
    other = src;
    EXPECT_TRUE(sameImage(other, src));
    CImage empty;
    other = empty;
    EXPECT_EQ(other.GetBits(), nullptr);
    EXPECT_EQ(other.GetWidth(), 0);
}

} // namespace
