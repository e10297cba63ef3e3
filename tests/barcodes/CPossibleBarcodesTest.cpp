// The barcode section segmentation: the dark-pixel test, the two-threshold labelling and its label cap,
// the least-area orientation, the crop size filter, and whole images whose blocks merge or stay apart.
#include "barcodes/CPossibleBarcodes.h"

#include "../contours/TraceCapture.h"
#include "support/BarcodeScenes.h"
#include "support/ZintSymbols.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace {

// One pixel high, so groups can form only between left and right neighbours and each case can be
// read as a list of grey values.
CImage rowImage(const std::vector<int>& values) {
    CImage img(int(values.size()), 1, 8);
    for (size_t i = 0; i < values.size(); ++i)
        *img.GetPtrXY(int(i), 0) = BYTE(values[i]);
    return img;
}

// Returns the number of groups. The start threshold decides which pixels may open a group, the
// join threshold which may extend one.
int scan(const CImage& img, BarcodeLabelImage& labels, CScanLine<CPossibleBarcodes>& s) {
    return s.Scan(img, labels, CPossibleBarcodes::kJoinThreshold, CPossibleBarcodes::kStartThreshold, true);
}

// A label image holding one filled rectangle of w x h turned counter-clockwise by deg about its centre.
BarcodeLabelImage turnedBlock(int w, int h, float deg, BARCODE_SECTION& section) {
    BarcodeLabelImage img;
    img.width = img.height = 300;
    // 0 marks pixels of no group; 7 is just a nonzero label that has to match section.labels.
    img.labels.assign(300 * 300, 0);
    const float a = deg * std::numbers::pi_v<float> / 180.0f, c = std::cos(a), s = std::sin(a);
    section.labels = {7};
    // The whole image rather than the tight bounds of the block, so the rectangle gives no hint of
    // the angle.
    section.rect = RECT{0, 0, 299, 299};
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            // Back into the block's frame; image y points down, so a counter-clockwise turn on the
            // page is clockwise in image coordinates.
            const float dx = float(x) - 150, dy = float(y) - 150;
            // For 10 degrees, the point 100 pixels along the block's axis lies at dx = 98.5, dy =
            // -17.4, which comes back as u = 100, v = 0. The half diagonal of a 200 x 60 block is
            // about 104, so it stays inside the image at every angle.
            const float u = dx * c - dy * s, v = dx * s + dy * c;
            if (std::fabs(u) <= w / 2.0f && std::fabs(v) <= h / 2.0f)
                img.labels[size_t(y) * 300 + x] = 7;
        }
    return img;
}

// Both corners are inclusive, and nothing is clipped, so the caller has to keep them inside the
// image.
void fillBlock(CImage& img, int x0, int y0, int x1, int y1, BYTE v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            *img.GetPtrXY(x, y) = v;
}

} // namespace

TEST(CPossibleBarcodesTest, DarkMeansDarkAndGrey) {
    struct Case {
        const char* name;
        std::vector<BYTE> pixel; // blue, green, red for three bytes
        int threshold;
        bool dark;
    };
    // Darkness alone is not enough: {200, 30, 30} averages below 150 but its channels lie far
    // apart. A spread of 8 (100 to 108) still passes as grey, a spread of 10 (40 to 50) does not.
    const Case cases[] = {
        {"grey at the start threshold", {150}, 150, true},
        {"grey above it", {151}, 150, false},
        {"grey 160 joins", {160}, 170, true},
        {"near grey colour", {100, 105, 108}, 150, true},
        {"dark grey colour above", {171, 171, 171}, 170, false},
        {"dark blue", {200, 30, 30}, 150, false},
        {"dark cyan", {200, 200, 0}, 150, false},
        {"one channel 10 off", {40, 40, 50}, 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pixel's byte count tells IsDark whether it gets one grey value or three channels.
        EXPECT_EQ(CPossibleBarcodes::IsDark(c.pixel.data(), int(c.pixel.size()), c.threshold), c.dark);
    }
}

TEST(CPossibleBarcodesTest, GroupsStartDarkAndGrowOverLighterGrey) {
    struct Case {
        const char* name;
        std::vector<int> row;
        int groups;
    };
    // 140 is dark enough to open a group, 160 only to extend one that is already open, and 255
    // ends it.
    const Case cases[] = {
        {"blank", {255, 255, 255, 255}, 0},
        {"160 alone never starts", {255, 160, 160, 255}, 0},
        {"140 starts, 160 joins", {255, 140, 160, 160, 255}, 1},
        {"160 before 140 stays out of its group", {160, 140, 255}, 1},
        {"two groups", {140, 255, 140}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScanLine<CPossibleBarcodes> s;
        BarcodeLabelImage labels;
        EXPECT_EQ(scan(rowImage(c.row), labels, s), c.groups);
        EXPECT_EQ(int(s.m_sections.size()), c.groups);
    }
    // The 160 of "140 starts, 160 joins" takes the label of its group.
    CScanLine<CPossibleBarcodes> s;
    BarcodeLabelImage labels;
    scan(rowImage({255, 140, 160, 160, 255}), labels, s);
    EXPECT_EQ(labels.at(3, 0), labels.at(1, 0));
    ASSERT_EQ(s.m_sections.size(), 1u);
    // The rectangle is inclusive on both sides: the dark pixels are columns 1 to 3.
    EXPECT_EQ(s.m_sections[0].rect.left, 1);
    EXPECT_EQ(s.m_sections[0].rect.right, 3);
}

TEST(CPossibleBarcodesTest, ArmsThatMeetBelowBecomeOneGroupWithTheSmallestLabel) {
    // A W: three arms started apart, joined by the bottom row; and a separate dot.
    CImage img(12, 6, 8);
    // White background first, so that column 10 stays blank and keeps the dot at column 11 out of
    // the W.
    img.Set(255);
    for (int y = 0; y < 5; ++y)
        *img.GetPtrXY(1, y) = *img.GetPtrXY(5, y) = *img.GetPtrXY(9, y) = 100;
    fillBlock(img, 1, 5, 9, 5, 100);
    *img.GetPtrXY(11, 0) = 100;
    CScanLine<CPossibleBarcodes> s;
    BarcodeLabelImage labels;
    EXPECT_EQ(scan(img, labels, s), 2);
    // The top of the third arm is scanned five rows before the arms meet, yet it must read back
    // the label of the first arm. A label fixed at first sight would still be different here.
    EXPECT_EQ(labels.at(9, 0), 1);
    EXPECT_EQ(labels.at(5, 3), 1);
    EXPECT_EQ(labels.at(9, 5), 1);
    ASSERT_EQ(s.m_sections.size(), 2u);
    EXPECT_EQ(s.m_sections[0].rect.left, 1);
    EXPECT_EQ(s.m_sections[0].rect.right, 9);
    EXPECT_EQ(s.m_sections[0].rect.bottom, 5);
    EXPECT_EQ(s.m_sections[1].rect.left, 11);
}

TEST(CPossibleBarcodesTest, LabellingStopsAtItsCap) {
    // 600 x 600 isolated dots: 90,000 groups, more labels than 16 bits hold.
    CImage img(1200, 1200, 8);
    img.Set(255);
    // Steps of 2 over 1200 pixels give 600 dots each way, 360,000 in all. The blank pixel between
    // them keeps them from touching, even diagonally.
    for (int y = 0; y < 1200; y += 2)
        for (int x = 0; x < 1200; x += 2)
            *img.GetPtrXY(x, y) = 0;
    CScanLine<CPossibleBarcodes> s;
    BarcodeLabelImage labels;
    // Has to exist before the scan, since it is the scan that writes the message.
    TraceCapture trace;
    // Past the cap the scan gives up as a whole: it returns 0 and leaves no sections, rather than
    // a partial list.
    EXPECT_EQ(scan(img, labels, s), 0);
    EXPECT_TRUE(s.m_sections.empty());
    EXPECT_TRUE(trace.contains("more than 65535 labels"));
    // 255 x 255 dots still fit.
    CImage fits(510, 510, 8);
    fits.Set(255);
    for (int y = 0; y < 510; y += 2)
        for (int x = 0; x < 510; x += 2)
            *fits.GetPtrXY(x, y) = 0;
    // 65,025 groups, just under 65,535; 256 x 256 would be one too many. s and labels are reused
    // from the scan that gave up, so Scan also has to start from a clean state.
    EXPECT_EQ(scan(fits, labels, s), 255 * 255);
}

TEST(CPossibleBarcodesTest, OrientationOfTurnedGroups) {
    // Positive angles are counter-clockwise on the page. 1.5 and 3 lie on either side of the 2
    // degree limit tested below.
    const float angles[] = {0, 1.5f, 3, -3, 10, -25};
    for (float deg : angles) {
        SCOPED_TRACE(deg);
        BARCODE_SECTION section;
        const BarcodeLabelImage labels = turnedBlock(200, 60, deg, section);
        const float got = CPossibleBarcodes::SectionOrientation(labels, section);
        EXPECT_NEAR(got, deg, 0.5f);
        // Needed beside the tolerance: 1.5 measured as 2.0 or 3 as 2.5 is near enough, but the
        // result must not cross 2 degrees.
        EXPECT_EQ(std::fabs(got) > 2.0f, std::fabs(deg) > 2.0f);
    }
    // A section whose label occurs nowhere in the image has no pixels to measure and must give 0.
    BARCODE_SECTION none;
    none.labels = {3};
    none.rect = RECT{0, 0, 9, 9};
    BarcodeLabelImage empty;
    empty.width = empty.height = 10;
    empty.labels.assign(100, 0);
    EXPECT_EQ(CPossibleBarcodes::SectionOrientation(empty, none), 0.0f);
}

TEST(CPossibleBarcodesTest, CropsTooThinOrShortAreDropped) {
    struct Case {
        const char* name;
        int w, h;
        bool kept;
    };
    const Case cases[] = {{"60 x 8", 60, 8, false},
                          {"60 x 10", 60, 10, true},
                          {"49 x 30", 49, 30, false},
                          {"50 x 30", 50, 30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT out;
        // Unclamped, the right and bottom edges would be 1 * 16 + 70 = 86, past every image here,
        // so they are cut to the last pixel. The rectangle is filled in even when the crop is
        // refused.
        EXPECT_EQ(CPossibleBarcodes::FullImageRect(RECT{0, 0, 1, 1}, 0, 0, c.w, c.h, out), c.kept);
        EXPECT_EQ(out.right, c.w - 1);
        EXPECT_EQ(out.bottom, c.h - 1);
    }
    RECT out;
    // Large enough that no edge is clamped. The two 1s shift the rectangle before it is scaled by
    // 16 and padded by 70: left is 11 * 16 - 70 = 106, right 21 * 16 + 70 = 406.
    CPossibleBarcodes::FullImageRect(RECT{10, 5, 20, 8}, 1, 1, 2000, 2000, out);
    EXPECT_EQ(out.left, 11 * 16 - 70);
    EXPECT_EQ(out.top, 6 * 16 - 70);
    EXPECT_EQ(out.right, 21 * 16 + 70);
    EXPECT_EQ(out.bottom, 9 * 16 + 70);
}

TEST(CPossibleBarcodesTest, WholeImagesMergeHalvesAndKeepCornersApart) {
    struct Case {
        const char* name;
        RECT a, b; // dark blocks of a 1600 x 960 page
        int sections;
    };
    // {0, 0, -1, -1} stands for no block. Both pairs have a gap of 96 pixels: the halves only in
    // x, with the same rows, the corner pair in x and in y.
    const Case cases[] = {
        {"blank", {0, 0, -1, -1}, {0, 0, -1, -1}, 0},
        {"one block", {320, 320, 799, 479}, {0, 0, -1, -1}, 1},
        {"two halves side by side", {320, 320, 639, 479}, {736, 320, 1055, 479}, 1},
        {"touching at a corner", {320, 320, 639, 479}, {736, 576, 1055, 735}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage page(1600, 960, 8);
        page.Set(240);
        for (const RECT& r : {c.a, c.b})
            if (r.right >= r.left)
                fillBlock(page, r.left, r.top, r.right, r.bottom, 30);
        std::vector<CImage> out;
        TraceCapture trace;
        const int groups = GetPossibleBarcodesSections(page, out);
        EXPECT_EQ(int(out.size()), c.sections);
        // The return value counts groups, which can be more than the crops put into out.
        EXPECT_GE(groups, c.sections);
        if (c.sections) {
            EXPECT_TRUE(trace.contains("Segmentation time: "));
        }
    }
}

TEST(CPossibleBarcodesTest, UnusableImagesGiveNoSection) {
    struct Case {
        const char* name;
        int w, h, bits;
    };
    const Case cases[] = {{"empty", 0, 0, 8},
                          {"too small for five levels", 8, 8, 8},
                          {"1 bit", 320, 320, 1},
                          {"32 bits", 320, 320, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A width of 0 selects a default-constructed image instead of one allocated with no
        // pixels.
        CImage img = c.w ? CImage(c.w, c.h, c.bits) : CImage();
        std::vector<CImage> out;
        EXPECT_EQ(GetPossibleBarcodesSections(img, out), 0);
        EXPECT_TRUE(out.empty());
    }
    // A dark 24-bit block is found like a grey one.
    CImage colour(640, 480, 24);
    colour.Set(235);
    for (int y = 160; y < 320; ++y)
        for (int x = 160; x < 480; ++x) {
            BYTE* p = colour.GetPtrXY(x, y);
            // Equal channels make the pixel grey; a saturated dark colour would not count as dark.
            p[0] = p[1] = p[2] = 30;
        }
    std::vector<CImage> out;
    EXPECT_EQ(GetPossibleBarcodesSections(colour, out), 1);
    ASSERT_EQ(out.size(), 1u);
    // The crop keeps the depth of the source image, not that of an 8-bit working copy.
    EXPECT_EQ(out[0].GetBitCount(), 24);
}

TEST(CPossibleBarcodesTest, ACode128OnTheCardBackGivesASectionAroundIt) {
    bool real = false;
    CImage card = barcode_scenes::cardBackGrey(&real);
    if (!real)
        GTEST_SKIP() << "the shared card back is not present (the drawn card's photo block lies where the "
                        "symbol goes)";
    zint_symbols::Drawing d;
    d.modulePx = 2;
    d.barHeightPx = 70;
    d.quietModules = 10;
    d.marginPx = 6;
    const CImage symbol = zint_symbols::drawSymbol({BARCODE_CODE128, "RP-0042-QUINDLE"}, d);
    std::vector<CImage> bare;
    // Must run before paste, which draws the symbol into card itself; this is the baseline for the
    // last check.
    GetPossibleBarcodesSections(card, bare);
    const RECT truth = barcode_scenes::paste(card, symbol, 180, 240);
    std::vector<CImage> out;
    ASSERT_GT(GetPossibleBarcodesSections(card, out), 0);
    // A section as wide as the symbol and its margins, and not much wider.
    const int w = truth.right - truth.left + 1;
    // Each comparison adds 0 or 1. Of the 200 pixels allowed beyond the symbol, the padding of 70
    // on each side already takes 140.
    int around = 0;
    for (const CImage& s : out)
        around += s.GetWidth() >= w && s.GetWidth() <= w + 200 && s.GetHeight() >= 80;
    EXPECT_GE(around, 1);
    // The symbol may add one section at most, so it must not be split into several crops.
    EXPECT_LE(out.size(), bare.size() + 1);
}
