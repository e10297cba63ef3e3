// The uncovered share of a text line: spots of a chain of the contour store against the glyphs read.
#include "QuindleCorrection.h"

#include "contours/CContours.h"
#include "support/ChainInStore.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kBuf = 3;
using ChainInStore = ChainInStoreBuffer<kBuf>;

OCR_RES glyph(wchar_t c, int l, int r) {
    return OCR_RES{static_cast<uint16_t>(c), 0.9f, static_cast<int16_t>(l), 10, static_cast<int16_t>(r), 30};
}

} // namespace

TEST(FieldReReadingTest, UncoveredSpotsInCharacterWidths) {
    // Four spots of 9 columns on a pitch of 10: the chain is 40 wide, its average character 10.
    ChainInStore chain({{0, 9}, {10, 19}, {20, 29}, {30, 39}});
    struct Case {
        const char* name;
        std::vector<OCR_RES> glyphs;
        float expected;
    } cases[] = {
        {"every spot covered",
         {glyph('A', 0, 9), glyph('B', 10, 19), glyph('C', 20, 29), glyph('D', 30, 39)},
         0.0f},
        {"one glyph over two spots", {glyph('M', 0, 19), glyph('C', 20, 29), glyph('D', 30, 39)}, 0.0f},
        {"one spot without a glyph", {glyph('A', 0, 9), glyph('B', 10, 19), glyph('D', 30, 39)}, 0.9f},
        {"a space covers nothing",
         {glyph('A', 0, 9), glyph('B', 10, 19), glyph(' ', 20, 29), glyph('D', 30, 39)},
         0.9f},
        {"half a spot covered",
         {glyph('A', 0, 9), glyph('B', 10, 19), glyph('C', 20, 24), glyph('D', 30, 39)},
         0.5f},
        {"no glyphs", {}, 3.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OCR_RES> g = c.glyphs;
        EXPECT_FLOAT_EQ(fnQuindle_fNeedReDoOcr(g.data(), static_cast<int>(g.size()), kBuf, 0), c.expected);
    }
}

TEST(FieldReReadingTest, OneUncoveredSpotOfTheMeanWidthIsOneCharacter) {
    // Spots 10 columns apart, each of extent 10 (left to right): the mean width (41 / 4, rounded) is 10.
    ChainInStore chain({{0, 10}, {10, 20}, {20, 30}, {30, 40}});
    std::vector<OCR_RES> g = {glyph('A', 0, 10), glyph('B', 10, 20), glyph('D', 30, 40)};
    EXPECT_FLOAT_EQ(fnQuindle_fNeedReDoOcr(g.data(), 3, kBuf, 0), 1.0f);
}

TEST(FieldReReadingTest, ChainsOutsideTheStoreGiveZero) {
    ChainInStore chain({{0, 9}, {10, 19}});
    OCR_RES g = glyph('A', 0, 9);
    for (auto [buffer, index] : {std::pair{-1, 0}, {4, 0}, {kBuf, 1}, {kBuf, -1}, {kBuf, 5000}}) {
        SCOPED_TRACE(testing::Message() << buffer << "/" << index);
        EXPECT_EQ(fnQuindle_fNeedReDoOcr(&g, 1, buffer, index), 0.0f);
    }
}
