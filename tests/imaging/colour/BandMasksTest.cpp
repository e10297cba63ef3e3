// Band-mask merges: every combination of set bytes against every band selection, areas clipped to the
// mask, and the aligned merge of three masks with and without the shift search.
#include "imaging/colour/BandMasks.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace fixtures;

namespace {

// A 24-bit mask whose column x carries the byte combination x % 8: byte b is set (200) when bit b of it
// is, else 0.
CImage comboMask(int w, int h) {
    CImage m(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < 3; ++b)
                px24(m, x, y, b) = ((x % 8) >> b & 1) ? 200 : 0;
    return m;
}

int bandBits(const bool* bands) {
    return (bands[0] ? 1 : 0) | (bands[1] ? 2 : 0) | (bands[2] ? 4 : 0);
}

struct Selection {
    const char* name;
    bool bands[3];
};
const Selection kSelections[] = {{"none", {false, false, false}},   {"blue", {true, false, false}},
                                 {"green", {false, true, false}},   {"red", {false, false, true}},
                                 {"blue+red", {true, false, true}}, {"all", {true, true, true}}};

// An 8-bit mask, light (250) with ink (0) where the drawing has '#'.
CImage drawnMask(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    return gray(w, h, [&](int x, int y) {
        return rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 0 : 250;
    });
}

// The mask moved by (dx, dy): pixel (x, y) of the result is pixel (x - dx, y - dy) of m, light outside.
CImage shifted(const CImage& m, int dx, int dy) {
    return gray(m.GetWidth(), m.GetHeight(), [&](int x, int y) {
        const int sx = x - dx, sy = y - dy;
        return sx >= 0 && sy >= 0 && sx < m.GetWidth() && sy < m.GetHeight() ? px8(m, sx, sy) : 250;
    });
}

// Bars of ink over the middle of a 16 x 9 mask, irregular enough that only the true shift matches best.
CImage barsMask() {
    return drawnMask({"................", "................", "....##...#......", "....##..###.....",
                      "....#....#..##..", ".......#.....#..", "......###.......", "................",
                      "................"});
}

} // namespace

TEST(BandMasksTest, WholeMaskMergeOfEverySelection) {
    const CImage mask = comboMask(16, 3);
    for (const Selection& s : kSelections) {
        SCOPED_TRACE(s.name);
        CImage src(mask), dst(5, 5, 24);
        bool bands[3] = {s.bands[0], s.bands[1], s.bands[2]};
        Merge_BandMasks(src, dst, bands);
        ASSERT_EQ(dst.GetBitCount(), 8);
        ASSERT_EQ(dst.GetWidth(), 16);
        ASSERT_EQ(dst.GetHeight(), 3);
        const int selected = bandBits(bands);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(px8(dst, x, y), ((x % 8) & selected) == selected ? 255 : 0) << x << "," << y;
    }
}

TEST(BandMasksTest, AreaMergeAllAndAnyClippedToTheMask) {
    const CImage mask = comboMask(16, 6);
    struct Case {
        const char* name;
        RECT area;
        int left, top, w, h; // the clipped area
    };
    const Case cases[] = {{"inside", {2, 1, 12, 4}, 2, 1, 11, 4},
                          {"over the top left", {-5, -3, 6, 2}, 0, 0, 7, 3},
                          {"over the bottom right", {9, 3, 40, 30}, 9, 3, 7, 3},
                          {"covering everything", {-1, -1, 16, 6}, 0, 0, 16, 6}};
    for (const Case& c : cases)
        for (bool anyMode : {false, true})
            for (const Selection& s : kSelections) {
                SCOPED_TRACE(std::string(c.name) + (anyMode ? " any " : " all ") + s.name);
                CImage src(mask), dst;
                RECT area = c.area;
                bool bands[3] = {s.bands[0], s.bands[1], s.bands[2]};
                Merge_BandMasks_Aoi(src, dst, &area, bands, anyMode);
                ASSERT_EQ(dst.GetWidth(), c.w);
                ASSERT_EQ(dst.GetHeight(), c.h);
                ASSERT_EQ(dst.GetBitCount(), 8);
                const int selected = bandBits(bands);
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x) {
                        const int set = (c.left + x) % 8 & selected;
                        const bool pass = anyMode ? set != 0 : set == selected;
                        const int want = x == c.w - 1 ? 255 : (pass ? 255 : 0);
                        EXPECT_EQ(px8(dst, x, y), want) << x << "," << y;
                    }
            }
}

TEST(BandMasksTest, MergesRefuseBadInputAndLeaveTheDestination) {
    bool all[3] = {true, true, true};
    CImage grey = constant(8, 8, 200), mask = comboMask(8, 8);
    CImage dst = constant(3, 3, 77);
    const CImage before(dst);
    Merge_BandMasks(grey, dst, all);
    EXPECT_TRUE(samePixels(dst, before));
    Merge_BandMasks(mask, dst, nullptr);
    EXPECT_TRUE(samePixels(dst, before));
    RECT outside = {20, 20, 30, 30}, inverted = {5, 5, 2, 2}, inside = {1, 1, 4, 4};
    Merge_BandMasks_Aoi(mask, dst, &outside, all, false);
    EXPECT_TRUE(samePixels(dst, before));
    Merge_BandMasks_Aoi(mask, dst, &inverted, all, false);
    EXPECT_TRUE(samePixels(dst, before));
    Merge_BandMasks_Aoi(grey, dst, &inside, all, false);
    EXPECT_TRUE(samePixels(dst, before));
    Merge_BandMasks_Aoi(mask, dst, nullptr, all, false);
    EXPECT_TRUE(samePixels(dst, before));
    CImage empty;
    Merge_BandMasks(empty, dst, all);
    EXPECT_TRUE(samePixels(dst, before));
}

TEST(BandMasksTest, MergeIntoItsOwnMask) {
    CImage mask = comboMask(8, 2);
    bool bands[3] = {true, false, true};
    Merge_BandMasks(mask, mask, bands);
    ASSERT_EQ(mask.GetBitCount(), 8);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(px8(mask, x, 1), (x & 5) == 5 ? 255 : 0) << x;
}

TEST(BandMasksTest, AlignedMergeOfIdenticalMasksKeepsTheirInkInsideAFrame) {
    const CImage m = barsMask();
    bool options[2] = {false, true};
    CImage a(m), b(m), c(m), dst;
    Merge_BandMasks_Aligned(a, b, c, dst, options);
    ASSERT_EQ(dst.GetWidth(), m.GetWidth());
    ASSERT_EQ(dst.GetHeight(), m.GetHeight());
    for (int y = 0; y < m.GetHeight(); ++y)
        for (int x = 0; x < m.GetWidth(); ++x) {
            const bool frame = x == 0 || y == 0 || x == m.GetWidth() - 1 || y == m.GetHeight() - 1;
            EXPECT_EQ(px8(dst, x, y), frame || px8(m, x, y) >= 128 ? 250 : 0) << x << "," << y;
        }
}

TEST(BandMasksTest, AlignedMergeFindsOnePixelShiftsOnlyWhenAsked) {
    const CImage b = barsMask();
    struct Case {
        const char* name;
        int dxa, dya, dxc, dyc;
    };
    const Case cases[] = {{"a right", 1, 0, 0, 0},
                          {"c up", 0, 0, 0, -1},
                          {"a left, c down", -1, 0, 0, 1},
                          {"diagonals", 1, 1, -1, -1},
                          {"none", 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage a = shifted(b, c.dxa, c.dya), cc = shifted(b, c.dxc, c.dyc), bb(b);
        CImage aligned, plain, reference;
        bool search[2] = {false, true}, noSearch[2] = {true, false};
        Merge_BandMasks_Aligned(a, bb, cc, aligned, search);
        Merge_BandMasks_Aligned(a, bb, cc, plain, noSearch);
        CImage b1(b), b2(b), b3(b);
        Merge_BandMasks_Aligned(b1, b2, b3, reference, nullptr);
        // Aligned, the shifted copies land back on b: the merge is b's own.
        EXPECT_TRUE(samePixels(aligned, reference));
        // Without the search the shifted ink adds to b's wherever a shift is not zero.
        const bool moved = c.dxa || c.dya || c.dxc || c.dyc;
        EXPECT_EQ(samePixels(plain, reference), !moved);
    }
}

TEST(BandMasksTest, AlignedMergeOfTinyOrMismatchedMasks) {
    bool search[2] = {false, true};
    for (int w : {1, 2, 3, 4})
        for (int h : {1, 2, 3, 5}) {
            SCOPED_TRACE(::testing::Message() << w << " x " << h);
            CImage a = constant(w, h, 0), b = constant(w, h, 0), c = constant(w, h, 0), dst;
            Merge_BandMasks_Aligned(a, b, c, dst, search);
            ASSERT_EQ(dst.GetWidth(), w);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                    EXPECT_EQ(px8(dst, x, y), frame ? 250 : 0);
                }
        }
    CImage a = constant(6, 6, 0), b = constant(6, 5, 0), c = constant(6, 6, 0), colour(6, 6, 24);
    CImage dst = constant(2, 2, 77);
    const CImage before(dst);
    Merge_BandMasks_Aligned(a, b, c, dst, search);
    EXPECT_TRUE(samePixels(dst, before));
    Merge_BandMasks_Aligned(colour, a, c, dst, search);
    EXPECT_TRUE(samePixels(dst, before));
    // The destination may be one of the inputs.
    CImage m = barsMask(), m2(m), m3(m), expected;
    Merge_BandMasks_Aligned(m2, m3, m, expected, search);
    Merge_BandMasks_Aligned(m, m2, m3, m, search);
    EXPECT_TRUE(samePixels(m, expected));
}
