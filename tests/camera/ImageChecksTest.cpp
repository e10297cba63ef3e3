#include "QuindleCameraImages.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

namespace {

// A 24-bit image of (blue, green, red) everywhere.
CImage colour(int w, int h, int b, int g, int r) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = img.GetPtrXY(x, y);
            p[0] = static_cast<BYTE>(b);
            p[1] = static_cast<BYTE>(g);
            p[2] = static_cast<BYTE>(r);
        }
    return img;
}

// Grey 120 with n bright one-pixel columns (+10 in every byte) every 8 columns from column first.
CImage striped(int w, int h, int n, int first) {
    CImage img = colour(w, h, 120, 120, 120);
    for (int k = 0; k < n; ++k)
        for (int y = 0; y < h; ++y) {
            BYTE* p = img.GetPtrXY(first + 8 * k, y);
            p[0] = p[1] = p[2] = 130;
        }
    return img;
}

} // namespace

TEST(ImageChecksTest, DarknessFromTheCentralMedians) {
    // A dark frame round a bright centre (the eighths left off) does not count.
    CImage framed = colour(80, 80, 20, 20, 20);
    for (int y = 10; y < 70; ++y)
        for (int x = 10; x < 70; ++x)
            std::memset(framed.GetPtrXY(x, y), 200, 3);
    struct Case {
        const char* name;
        CImage img;
        int skip;
        bool dark;
    };
    const Case cases[] = {
        {"8-bit dark", fixtures::constant(40, 40, 154), 0, true},
        {"8-bit at the limit", fixtures::constant(40, 40, 155), 0, false},
        {"24-bit, two dark bytes", colour(40, 40, 100, 100, 220), 0, true},
        {"24-bit, one dark byte", colour(40, 40, 100, 220, 220), 0, false},
        {"dark frame, bright centre", framed, 0, false},
        {"skip", fixtures::constant(40, 40, 10), 1, false},
        {"16-bit", CImage(40, 40, 16), 0, false},
        {"empty", CImage(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = c.img;
        EXPECT_EQ(fnQuindle_bCheckNeed4Smooth(img, 0, c.skip), c.dark);
    }
    // The median is the bin where the running count reaches half: 51 % dark pixels make it dark.
    CImage half = fixtures::gray(100, 100, [](int x, int) { return x < 13 + 38 ? 50 : 250; });
    EXPECT_TRUE(fnQuindle_bCheckNeed4Smooth(half, 0, 0));
}

TEST(ImageChecksTest, StripesNeedTwentyPairsInTheCentralColumns) {
    struct Case {
        const char* name;
        CImage img;
        bool stripes;
    };
    const Case cases[] = {
        {"24 stripes", striped(400, 200, 24, 100), true},
        {"20 stripes", striped(400, 200, 20, 100), true},
        {"19 stripes", striped(400, 200, 19, 100), false},
        {"24 stripes, most outside the central columns", striped(400, 200, 24, 2), false},
        {"higher than wide", striped(1000, 2000, 24, 300), false},
        {"uniform", colour(400, 200, 120, 120, 120), false},
        {"8-bit", fixtures::constant(400, 200, 120), false},
        {"a few columns wide", striped(7, 3, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = c.img;
        EXPECT_EQ(fnQuindle_bCheck4Stripes(img), c.stripes);
    }
    // A step of 3 in each byte, 9 per row, stays under the peak threshold of 10 per row.
    CImage faint = striped(400, 200, 24, 100);
    for (int k = 0; k < 24; ++k)
        for (int y = 0; y < 200; ++y)
            std::memset(faint.GetPtrXY(100 + 8 * k, y), 123, 3);
    EXPECT_FALSE(fnQuindle_bCheck4Stripes(faint));
}
