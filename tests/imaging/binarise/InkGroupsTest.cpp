#include "imaging/binarise/InkGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quindle::imaging::EightConnectedGroups;
using quindle::imaging::InkGroup;

// A mask drawn as rows of '#' (set) and '.' (clear).
std::vector<uint8_t> maskOf(const std::vector<std::string>& rows) {
    std::vector<uint8_t> mask;
    for (const std::string& r : rows)
        for (char c : r)
            mask.push_back(c == '#');
    return mask;
}

// Diagonal neighbours join a group, groups come in the order of their first cell row by row (a group
// whose first cell lies right of another's but on an earlier row comes first), each with its box and
// pixel count; the mask is left clear.
TEST(InkGroupsTest, DiagonalsJoinAndGroupsComeInTheOrderOfTheirFirstCell) {
    std::vector<uint8_t> mask = maskOf({
        "....##",
        "#...#.",
        ".#..#.",
        "..#...",
        "......",
        "##.#..",
    });
    const std::vector<InkGroup> g = EightConnectedGroups(mask, 6, 6);
    ASSERT_EQ(g.size(), 4u);
    const InkGroup want[] = {{4, 0, 5, 2, 4}, {0, 1, 2, 3, 3}, {0, 5, 1, 5, 2}, {3, 5, 3, 5, 1}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g[i].left, want[i].left);
        EXPECT_EQ(g[i].top, want[i].top);
        EXPECT_EQ(g[i].right, want[i].right);
        EXPECT_EQ(g[i].bottom, want[i].bottom);
        EXPECT_EQ(g[i].area, want[i].area);
    }
    for (uint8_t v : mask)
        EXPECT_EQ(v, 0);
}

// A mask smaller than its stated size, or an empty size, gives no group and is not read past its end.
TEST(InkGroupsTest, AShortMaskOrAnEmptySizeGivesNothing) {
    std::vector<uint8_t> shortMask(5, 1);
    EXPECT_TRUE(EightConnectedGroups(shortMask, 3, 2).empty());
    std::vector<uint8_t> none;
    EXPECT_TRUE(EightConnectedGroups(none, 0, 0).empty());
    EXPECT_TRUE(EightConnectedGroups(shortMask, -1, 5).empty());
}

} // namespace
