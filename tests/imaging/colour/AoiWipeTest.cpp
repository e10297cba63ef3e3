// Wiping of area contents: boxes over the ink runs of drawn field images mapped back to the source,
// near the image corner and at the middle-row limits, and the blur of picture areas with their record's
// rectangle kept.
#include "imaging/colour/AoiWipe.h"

#include "QuindleIdentify.h"
#include "imaging/ImageFixtures.h"
#include "support/BoxMeanReference.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fixtures;

namespace {

constexpr int kPaper = 200;

CImage colourPage(int w, int h, int (*f)(int x, int y, int c)) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                px24(img, x, y, c) = static_cast<BYTE>(f(x, y, c));
    return img;
}

CImage paper(int w, int h) {
    return colourPage(w, h, [](int, int, int) { return kPaper; });
}

// A white field image with ink (0) in the inclusive boxes given.
struct Box {
    int x0, y0, x1, y1;
};
CImage fieldWith(int w, int h, const std::vector<Box>& ink) {
    return gray(w, h, [&](int x, int y) {
        for (const Box& b : ink)
            if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1)
                return 0;
        return 255;
    });
}

// Every source pixel is grey 25 inside one of the boxes and paper outside.
void expectBoxes(const CImage& src, const std::vector<Box>& boxes) {
    for (int y = 0; y < src.GetHeight(); ++y)
        for (int x = 0; x < src.GetWidth(); ++x) {
            bool in = false;
            for (const Box& b : boxes)
                in = in || (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(px24(src, x, y, c), in ? kAoiWipeGrey : kPaper) << x << "," << y << " byte " << c;
        }
}

} // namespace

// The area (40, 30) - (79, 49) cut at scale 2 into a 100 x 60 field image: margins 10 and 10, middle
// row 30. A field column c maps to round((c - 10) / 2) + 40, a row r to round((r - 10) / 2) + 30.
TEST(AoiWipeTest, BoxModeCoversEachInkRunMappedBackToTheSource) {
    struct Case {
        const char* name;
        std::vector<Box> ink;
        std::vector<Box> boxes;
    } cases[] = {
        {"no ink", {}, {}},
        {"ink only in the margin", {{2, 20, 8, 40}, {50, 2, 60, 8}}, {}},
        // Columns 20..29, rows 15..45: the box runs to the column after the run, 30 -> 50.
        {"one run", {{20, 15, 29, 45}}, {{45, 33, 50, 48}}},
        // Two runs share nothing; each gets its own top and bottom.
        {"two runs", {{20, 15, 29, 45}, {60, 25, 69, 35}}, {{45, 33, 50, 48}, {65, 38, 70, 43}}},
        // Ink within two rows of the middle gets rows mid - 2 .. mid + 2 = 28 .. 32 -> 39 .. 41.
        {"ink at the middle row only", {{40, 29, 49, 31}}, {{55, 39, 60, 41}}},
        // Ink above mid - 3 and below mid + 3 is not searched for the edges: rows 28 .. 32 again.
        {"ink just off the middle", {{40, 28, 49, 32}}, {{55, 39, 60, 41}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = paper(120, 80);
        CImage field = fieldWith(100, 60, c.ink);
        RECT area{40, 30, 79, 49};
        unsigned int mask = kAoiOpReDoAllowed;
        Mark_Aoi_Glyphs_In_Source(src, field, &area, &mask, 2.0f);
        expectBoxes(src, c.boxes);
        EXPECT_EQ(area.left, 40);
        EXPECT_EQ(area.bottom, 49);
        EXPECT_EQ(mask, kAoiOpReDoAllowed);
    }
}

TEST(AoiWipeTest, BoxModeAtTheLeftEdgeTakesTenScaledPixelsAsMarginAndClipsToTheSource) {
    // An area starting at column 0 or 1 takes the margin round(10 * 2) = 20, whatever the field width:
    // field column 20 maps to the area's left edge. The source is smaller than the area, so the box is
    // cut at the image's bottom.
    for (int left : {0, 1}) {
        SCOPED_TRACE(left);
        CImage src = paper(30, 15);
        CImage field = fieldWith(100, 60, {{20, 10, 29, 49}});
        RECT area{left, 0, left + 39, 19};
        unsigned int mask = 0;
        Mark_Aoi_Glyphs_In_Source(src, field, &area, &mask, 2.0f);
        // Rows: top 10 -> 0, bottom 49 -> round(19.5) = 20, cut at row 14.
        expectBoxes(src, {{left, 0, left + 5, 14}});
    }
    // Column 2 is no longer the edge: the margin is the centred one, (100 - 80) / 2 = 10.
    CImage src = paper(60, 30);
    CImage field = fieldWith(100, 60, {{20, 10, 29, 49}});
    RECT area{2, 0, 41, 19};
    unsigned int mask = 0;
    Mark_Aoi_Glyphs_In_Source(src, field, &area, &mask, 2.0f);
    expectBoxes(src, {{7, 0, 12, 20}});
}

TEST(AoiWipeTest, BoxModeWithAFieldImageSmallerThanItsAreaStaysInside) {
    // Negative margins: the counted band is clipped to the field image and the box to the source.
    CImage src = paper(40, 30);
    CImage field = fieldWith(20, 10, {{0, 0, 19, 9}});
    RECT area{10, 10, 39, 29};
    unsigned int mask = 0;
    Mark_Aoi_Glyphs_In_Source(src, field, &area, &mask, 2.0f);
    // padX = (20 - 60) / 2 = -20, padY = (10 - 40) / 2 = -15; columns 0 .. 19 form one run (x 20 .. 30,
    // cut at 39), its rows are found at 0 and 9 (y 18 .. 22).
    expectBoxes(src, {{20, 18, 30, 22}});
}

TEST(AoiWipeTest, BlurModeNearTheCornerKeepsTheRecordsRectangle) {
    // A high-contrast checkerboard; the area lies 5 pixels from the top-left corner.
    const CImage original =
        colourPage(80, 60, [](int x, int y, int c) { return ((x / 3 + y / 3) % 2) ? 230 : 20 + 10 * c; });
    CImage src(original);
    CImage noField;
    RECT area{5, 5, 24, 19};
    unsigned int mask = kAoiOpPicture | kAoiOpReDoAllowed;
    Mark_Aoi_Glyphs_In_Source(src, noField, &area, &mask, 1.0f);

    // The record keeps the field's own rectangle: repeated wipes must not let it grow.
    EXPECT_EQ(area.left, 5);
    EXPECT_EQ(area.top, 5);
    EXPECT_EQ(area.right, 24);
    EXPECT_EQ(area.bottom, 19);
    EXPECT_EQ(mask, kAoiOpPicture | kAoiOpReDoAllowed);

    // The widened area (0, 0) - (34, 29) is its 65-pixel local mean, truncated; the rest is unchanged.
    CImage cut;
    ASSERT_TRUE(CImage(original).Crop(RECT{0, 0, 34, 29}, 10, &cut));
    for (int c = 0; c < 3; ++c) {
        CImage band = gray(35, 30, [&](int x, int y) { return px24(cut, x, y, c); });
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                if (x <= 34 && y <= 29) {
                    const float mean = reference::boxMean(band, x, y, 64);
                    ASSERT_NEAR(px24(src, x, y, c), static_cast<int>(mean), 1) << x << "," << y;
                } else {
                    ASSERT_EQ(px24(src, x, y, c), px24(original, x, y, c)) << x << "," << y;
                }
            }
    }

    // A second wipe of the same record covers the same pixels.
    CImage again(original);
    Mark_Aoi_Glyphs_In_Source(again, noField, &area, &mask, 1.0f);
    EXPECT_TRUE(samePixels(again, src));
}

TEST(AoiWipeTest, BlurModeOfATableRecordAtTheBottomRightCorner) {
    fnQuindle_Init_AOIs();
    CImage fieldImage(1, 1, 8), colourImage(1, 1, 24);
    fnQuindle_Add_AOI(RECT{70, 50, 79, 59}, 0, kAoiOpPicture | kAoiOpReDoAllowed, L"photo.bmp", L"", L"", 3,
                      0, 0.0f, fieldImage, colourImage, 1.0f, 0, nullptr);
    AOI_INFO* rec = nullptr;
    ASSERT_EQ(fnQuindle_GetNext_AOIp(0, &rec), 0);
    const CImage original = colourPage(80, 60, [](int x, int y, int) { return (x * 7 + y * 13) % 256; });
    CImage src(original);
    Mark_Aoi_Glyphs_In_Source(src, rec->fieldImage, &rec->rect, &rec->opMask, rec->scale);
    EXPECT_EQ(rec->rect.left, 70);
    EXPECT_EQ(rec->rect.top, 50);
    EXPECT_EQ(rec->rect.right, 79);
    EXPECT_EQ(rec->rect.bottom, 59);
    // Only the widened, clipped area (60, 40) - (79, 59) changes.
    bool changedInside = false;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            for (int c = 0; c < 3; ++c) {
                if (x >= 60 && y >= 40)
                    changedInside = changedInside || px24(src, x, y, c) != px24(original, x, y, c);
                else
                    ASSERT_EQ(px24(src, x, y, c), px24(original, x, y, c)) << x << "," << y;
            }
    EXPECT_TRUE(changedInside);
    fnQuindle_Init_AOIs();
}

TEST(AoiWipeTest, BadInputLeavesTheSourceUnchanged) {
    const CImage original = paper(60, 40);
    CImage field = fieldWith(40, 20, {{10, 5, 20, 15}});
    struct Case {
        const char* name;
        CImage source;
        CImage field;
        unsigned int mask;
        float scale;
        RECT area;
    } cases[] = {
        {"grey source", constant(60, 40, kPaper), field, 0, 1.0f, {10, 10, 49, 29}},
        {"grey source, blur", constant(60, 40, kPaper), field, kAoiWipeBlurBit, 1.0f, {10, 10, 49, 29}},
        {"colour field image", original, noise(40, 20, 24, 1), 0, 1.0f, {10, 10, 49, 29}},
        {"empty field image", original, CImage(), 0, 1.0f, {10, 10, 49, 29}},
        {"zero scale", original, field, 0, 0.0f, {10, 10, 49, 29}},
        {"negative scale", original, field, 0, -2.0f, {10, 10, 49, 29}},
        {"blur of an area outside the source", original, field, kAoiWipeBlurBit, 1.0f, {200, 200, 220, 220}},
        {"blur of an inverted area far to the left",
         original,
         field,
         kAoiWipeBlurBit,
         1.0f,
         {-50, 5, -40, 9}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage before(c.source);
        const RECT areaBefore = c.area;
        Mark_Aoi_Glyphs_In_Source(c.source, c.field, &c.area, &c.mask, c.scale);
        EXPECT_TRUE(samePixels(c.source, before));
        EXPECT_EQ(c.area.left, areaBefore.left);
        EXPECT_EQ(c.area.right, areaBefore.right);
    }
    CImage src(original);
    RECT area{10, 10, 49, 29};
    unsigned int mask = 0;
    Mark_Aoi_Glyphs_In_Source(src, field, nullptr, &mask, 1.0f);
    Mark_Aoi_Glyphs_In_Source(src, field, &area, nullptr, 1.0f);
    EXPECT_TRUE(samePixels(src, original));
}
