// The tag layer in SIMD rows against the window-by-window loop it replaced (kept here as the slow
// reference), separate and in place, on random images of awkward sizes, on the shared card and on the
// three images the speed comparison with OpenCV runs on.
#include "CContours.h"

#include "support/EqualityImages.h"
#include "support/SimdTargets.h"
#include "support/SpeedImageSet.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using equality::sameImage;

constexpr BYTE kCodes[16] = {0, 130, 131, 130, 132, 132, 133, 132, 129, 134, 131, 130, 129, 129, 131, 0};

// The window-by-window tag row of the builder before it went to SIMD.
void referenceTagLayer(CImage& src, CImage& tags, unsigned t) {
    const int w = src.GetWidth(), h = src.GetHeight();
    for (int y = 0; y <= h - 2; ++y) {
        const BYTE* top = src.GetPtrXY(0, y);
        const BYTE* bot = src.GetPtrXY(0, y + 1);
        BYTE* out = tags.GetPtrXY(0, y);
        unsigned tl = top[0] < t, bl = bot[0] < t;
        for (int x = 0; x < w - 1; ++x) {
            const unsigned tr = top[x + 1] < t, br = bot[x + 1] < t;
            out[x] = kCodes[tr | (tl << 1) | (br << 2) | (bl << 3)];
            tl = tr;
            bl = br;
        }
    }
}

TEST(TagLayerRowsTest, RowsEqualTheWindowLoopSeparateAndInPlace) {
    auto store = std::make_unique<CContours>();
    auto check = [&](const CImage& src, BYTE t) {
        CImage a(src), tags(src.GetWidth(), src.GetHeight(), 8), b(src),
            expect(src.GetWidth(), src.GetHeight(), 8);
        tags.Set(99);
        expect.Set(99);
        store->Build_Countours_TagLayyer(a, tags, t);
        referenceTagLayer(b, expect, t);
        ASSERT_TRUE(sameImage(tags, expect)) << "separate layer, threshold " << int(t);
        CImage inPlace(src), expectInPlace(src);
        store->Build_Countours_TagLayyer(inPlace, inPlace, t);
        referenceTagLayer(expectInPlace, expectInPlace, t);
        ASSERT_TRUE(sameImage(inPlace, expectInPlace)) << "in place, threshold " << int(t);
    };
    simd_targets::forEachSimdTarget([&] {
        for (const equality::Size s : equality::awkwardSizes()) {
            if (s.h < 2)
                continue;
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
            const CImage src = equality::randomImage(s.w, s.h, 8, static_cast<uint32_t>(s.w * 13 + s.h));
            for (const BYTE t : {BYTE{0}, BYTE{1}, BYTE{128}, BYTE{200}, BYTE{255}})
                check(src, t);
        }
        if (equality::sharedCard(false).GetBits())
            for (const BYTE t : {BYTE{96}, BYTE{160}, BYTE{210}})
                check(equality::sharedCard(false), t);
        for (const char* role : speed_image_set::kRoles)
            if (const CImage* grey = speed_image_set::load(role, false)) {
                SCOPED_TRACE(role);
                for (const BYTE t : {BYTE{128}, BYTE{180}})
                    check(*grey, t);
            }
    });
}

} // namespace
