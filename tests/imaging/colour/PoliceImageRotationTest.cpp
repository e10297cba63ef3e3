// Upright turn of the police-document layout: the bar search in profiles, the bar pairs at the two
// layout distances, and the quarter turns chosen for drawn portrait and landscape layouts.
#include "imaging/colour/PoliceImageRotation.h"

#include "QuindleColour.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fixtures;

namespace {

constexpr int kPaper = 200, kInk = 20;

// A 24-bit paper image with dark bars 4 pixels thick at the given 4-pixel band indices: rows when
// acrossRows, else columns; the bars cover only the first `extent` pixels of their length (all when 0).
CImage layout(int w, int h, bool acrossRows, const std::vector<int>& bands, int extent = 0) {
    CImage img(w, h, 24);
    img.Set(kPaper);
    for (int band : bands)
        for (int k = 0; k < 4; ++k) {
            const int at = band * 4 + k;
            const int length = extent ? extent : (acrossRows ? w : h);
            for (int t = 0; t < length; ++t) {
                BYTE* p = acrossRows ? img.GetPtrXY(t, at) : img.GetPtrXY(at, t);
                p[0] = p[1] = p[2] = kInk;
            }
        }
    return img;
}

bool isInk(const CImage& img, int x, int y) {
    return px24(img, x, y, 1) == kInk;
}

} // namespace

TEST(PoliceImageRotationTest, BarPairsAtTheLayoutDistances) {
    using quindle::colour::findBarPair;
    struct Case {
        const char* name;
        std::vector<int> bars;
        int period, expected;
    };
    const Case cases[] = {
        {"95 apart, within 6 of 94", {10, 105}, 94, 57},
        {"88 apart, the tolerance's edge", {10, 98}, 94, 54},
        {"101 apart is too far", {10, 111}, 94, -1},
        {"first pair in list order", {5, 50, 99, 144}, 94, 52},
        {"261 within 16", {0, 277}, 261, 138},
        {"17 off 261", {0, 278}, 261, -1},
        {"one bar", {40}, 94, -1},
        {"no bars", {}, 94, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findBarPair(c.bars, c.period), c.expected);
    }
}

TEST(PoliceImageRotationTest, BarsAreDeepMinimaBetweenHighShoulders) {
    using quindle::colour::findProfileBars;
    std::vector<int64_t> flat(60, 1000);
    EXPECT_TRUE(findProfileBars(flat).empty());
    std::vector<int64_t> two(flat);
    two[15] = 100, two[40] = 100;
    EXPECT_EQ(findProfileBars(two), (std::vector<int>{15, 40}));
    // A shallow dip stays above the level a quarter of the way up from the reference.
    std::vector<int64_t> shallow(two);
    shallow[28] = 850;
    EXPECT_EQ(findProfileBars(shallow), (std::vector<int>{15, 40}));
    // Two dips 5 apart: the second lies within the skip after the first.
    std::vector<int64_t> close(two);
    close[20] = 100;
    EXPECT_EQ(findProfileBars(close), (std::vector<int>{15, 40}));
    EXPECT_TRUE(findProfileBars({}).empty());
}

TEST(PoliceImageRotationTest, DrawnLayoutsTurnUpright) {
    struct Case {
        const char* name;
        CImage img;
        int turns;
    };
    std::vector<Case> cases;
    // Portrait 300 x 1000: row bars 94 bands apart, their middle in the upper half of the profile.
    cases.push_back({"portrait, pair high", layout(300, 1000, true, {10, 104}), 2});
    cases.push_back({"portrait, pair low", layout(300, 1000, true, {150, 244}), 0});
    // Landscape 1000 x 300: column bars; the middle left of the centre gives three turns, right one.
    cases.push_back({"landscape, pair left", layout(1000, 300, false, {10, 104}), 3});
    cases.push_back({"landscape, pair right", layout(1000, 300, false, {150, 244}), 1});
    // No main pair: column bars 261 bands apart in the top half of a portrait image.
    cases.push_back({"portrait, cross pair on top", layout(1100, 1200, false, {10, 271}, 600), 2});
    // No main pair: row bars in the second (right) half of a landscape image give one turn.
    {
        CImage img(1200, 1100, 24);
        img.Set(kPaper);
        for (int band : {10, 271})
            for (int k = 0; k < 4; ++k)
                for (int x = 601; x < 1200; ++x) {
                    BYTE* p = img.GetPtrXY(x, band * 4 + k);
                    p[0] = p[1] = p[2] = kInk;
                }
        cases.push_back({"landscape, cross pair on the right", std::move(img), 1});
    }
    cases.push_back({"plain paper", layout(300, 1000, true, {}), 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = c.img.GetWidth(), h = c.img.GetHeight();
        const CImage before(c.img);
        int code = 0;
        EXPECT_EQ(RotateSpainPoliceImage(c.img, code), c.turns);
        EXPECT_EQ(code, 5);
        if (c.turns == 0) {
            EXPECT_TRUE(samePixels(c.img, before));
        } else {
            CImage expected(before);
            expected.Rotate90ClockWise(c.turns);
            EXPECT_TRUE(samePixels(c.img, expected));
            EXPECT_EQ(c.img.GetWidth(), c.turns == 2 ? w : h);
        }
    }
}

TEST(PoliceImageRotationTest, HalfTurnMovesTheBarsToTheBottom) {
    CImage img = layout(300, 1000, true, {10, 104});
    int code = 0;
    TraceCapture trace;
    ASSERT_EQ(RotateSpainPoliceImage(img, code), 2);
    EXPECT_TRUE(isInk(img, 150, 999 - 41));
    EXPECT_FALSE(isInk(img, 150, 41));
    EXPECT_TRUE(trace.contains("\n\nyBarPos:\n   0)       10,"));
    EXPECT_TRUE(trace.contains("   1)      104,"));
    EXPECT_TRUE(trace.contains("\n\nxBarPos-Top:\n"));
    EXPECT_TRUE(trace.contains("nxBarPos-Bot:\n"));
}

TEST(PoliceImageRotationTest, GreyImagesBecomeColourAndOtherDepthsAreRefused) {
    CImage grey = constant(40, 60, 200);
    int code = 0;
    EXPECT_EQ(RotateSpainPoliceImage(grey, code), 0);
    EXPECT_EQ(grey.GetBitCount(), 24);
    EXPECT_EQ(code, 5);

    CImage wide = noise(40, 60, 16, 1), empty;
    const CImage wideCopy(wide);
    code = 0;
    EXPECT_EQ(RotateSpainPoliceImage(wide, code), 0);
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(samePixels(wide, wideCopy));
    EXPECT_EQ(RotateSpainPoliceImage(empty, code), 0);
    EXPECT_EQ(code, -1);
}
