// The tools for the infrared and ultraviolet images: the empty-page test, the plane contours and the
// glare removal on drawn infrared and colour images.
#include "QuindleIdentify.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An 8-bit infrared image of grey 100 with bright spots of the given widths in rows 60 to 80, and the
// matching 24-bit colour image of red 100 (the spots drawn into it as well when shown).
struct GlareScene {
    CImage ir{300, 140, 8};
    CImage colour{300, 140, 24};
    GlareScene() {
        ir.Set(100);
        colour.Set(100);
    }
    void spot(int left, int width, bool shown) {
        for (int y = 60; y < 80; ++y)
            for (int x = left; x < left + width; ++x) {
                ir.GetPtrXY(x, y)[0] = 250;
                if (shown)
                    colour.GetPtrXY(x, y)[2] = 250;
            }
    }
};

} // namespace

TEST(InfraredUvToolsTest, AWhitePageIsEmptyAndAPrintedOneIsNot) {
    CImage white(600, 400, 24);
    white.Set(255);
    EXPECT_TRUE(fnQuindle_IsPageEmpty(white));

    CImage printed(900, 700, 24);
    printed.Set(255);
    for (int line = 0; line < 9; ++line)
        printed.AddText(L"PRINTED TEXT LINE 12345", RECT{40, 30 + line * 70, 860, 70 + line * 70}, 0,
                        0x101010, 32);
    EXPECT_FALSE(fnQuindle_IsPageEmpty(printed));

    CImage bits1(64, 64, 1);
    EXPECT_FALSE(fnQuindle_IsPageEmpty(bits1));
    CImage planes[3];
    planes[0].Reallocate(3, 3, 8);
    fnQuindle_UV_Segmentation(bits1, planes, 1);
    EXPECT_EQ(planes[0].GetWidth(), 3) << "a 1-bit image leaves the planes alone";
}

TEST(InfraredUvToolsTest, UvSegmentationGivesThePlanes) {
    CImage uv(200, 120, 24);
    uv.Set(30);
    CImage planes[3];
    fnQuindle_UV_Segmentation(uv, planes, 0);
    for (const CImage& p : planes) {
        EXPECT_EQ(p.GetWidth(), 200);
        EXPECT_EQ(p.GetBitCount(), 8);
    }
}

TEST(InfraredUvToolsTest, GlareIsReplacedOnlyWhereTheColourImageHasNone) {
    struct Case {
        const char* name;
        int width;
        bool shown;
        bool replaced;
    };
    const Case cases[] = {
        {"a glare spot", 20, false, true},
        {"a bright mark shown in the colour image", 20, true, false},
        {"a spot 60 pixels wide", 60, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlareScene s;
        s.spot(120, c.width, c.shown);
        CImage out;
        fnQuindle_IR_UV_Reflection_Remove(s.ir, s.colour, out);
        ASSERT_EQ(out.GetWidth(), 300);
        ASSERT_EQ(out.GetBitCount(), 8);
        const int mid = out.GetPtrXY(120 + c.width / 2, 70)[0];
        if (c.replaced)
            EXPECT_LT(mid, 150);
        else
            EXPECT_EQ(mid, 250);
        EXPECT_EQ(out.GetPtrXY(60, 70)[0], 100);
    }
}

TEST(InfraredUvToolsTest, TheBorderIsCopiedAndOtherSizesLeaveOutAlone) {
    GlareScene s;
    // A glare spot inside the 40-pixel border is never marked.
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            s.ir.GetPtrXY(x, y)[0] = 250;
    CImage out;
    fnQuindle_IR_UV_Reflection_Remove(s.ir, s.colour, out);
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(std::memcmp(out.GetPtrXY(0, y), s.ir.GetPtrXY(0, y), 300), 0);

    CImage small(100, 140, 24), kept(7, 7, 8);
    kept.Set(9);
    fnQuindle_IR_UV_Reflection_Remove(s.ir, small, kept);
    EXPECT_EQ(kept.GetWidth(), 7);
    EXPECT_EQ(kept.GetPtrXY(3, 3)[0], 9);
}
