// Characters from spots: character boxes of one field gathered across the chains of three buffers in
// x order, merged, split and trimmed apart, with marks too low to be letters left out and the output
// capacity kept.
#include "CContours.h"

#include "contours/ChainStageFixtures.h"

#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <vector>

using namespace chainstage_fixtures;

namespace {

// Both ends of a span count, so a letter covers 20 rows, 100 to 119, and locate() requires exactly
// these rows of each returned box.
constexpr int kTop = 100, kH = 20; // letters span rows kTop .. kTop + kH - 1

struct Span {
    int left, right;
};

// Buffer buf holds one chain of letters of the given column spans (rows kTop .. kTop + kH - 1, or the
// given rows); returns the chain index.
int chainOf(CContours& store, int buf, const std::vector<Span>& spans, std::vector<Span> marks = {}) {
    ChainBuilder cb(store, buf);
    std::vector<int> ids;
    for (const Span& s : spans)
        ids.push_back(cb.spots().rect(s.left, kTop, s.right, kTop + kH - 1));
    // Marks sit above the line, a quarter of the letter height.
    for (const Span& m : marks)
        ids.push_back(cb.spots().rect(m.left, kTop - 8, m.right, kTop - 4));
    return cb.chainOf(ids);
}

// Runs LocateCharsFromSpots on up to three chains, where -1 stands for a buffer without one, and
// returns the column spans in output order. The callers compare whole vectors, so a wrong order
// fails just like a wrong edge.
std::vector<Span> locate(CContours& store, int c0, int c1, int c2, int maxOut = 32) {
    int chains[3] = {c0, c1, c2};
    std::vector<OCR_RES> out(static_cast<size_t>(maxOut) + 1);
    // One entry more than maxOut is allocated as a guard. Results must carry code 0, so a result
    // written into the guard entry would replace this value and show up.
    out.back().code = 0xBEEF;
    const RECT field{90, 90, 400, 130};
    const int n = store.LocateCharsFromSpots(field, chains, out.data(), maxOut);
    EXPECT_EQ(out.back().code, 0xBEEF) << "nothing written past maxOut";
    std::vector<Span> boxes;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(out[static_cast<size_t>(i)].code, 0);
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)].confidence, 0.0625f);
        // A mark begins at row 92. If one were merged into a letter's box, the top would rise
        // above kTop and fail here, even with the columns unchanged.
        EXPECT_EQ(out[static_cast<size_t>(i)].top, kTop);
        EXPECT_EQ(out[static_cast<size_t>(i)].bottom, kTop + kH - 1);
        boxes.push_back({out[static_cast<size_t>(i)].left, out[static_cast<size_t>(i)].right});
    }
    return boxes;
}

// Comparing vectors of Span needs this operator, which is found through the namespace of Span.
bool operator==(const Span& a, const Span& b) {
    return a.left == b.left && a.right == b.right;
}
std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << "[" << s.left << ".." << s.right << "]";
}

const std::vector<Span> kFive = {{100, 111}, {120, 131}, {140, 151}, {160, 171}, {180, 191}};

} // namespace

TEST(CContoursCharsFromSpotsTest, BoxesAcrossBuffersInXOrder) {
    struct Case {
        const char* name;
        std::vector<Span> b0, b1, b2;
        std::vector<Span> want;
    };
    // The expected edges follow from the overlaps. Boxes 100..111 and 108..127 share 108..111 with
    // middle 109, so one ends at 108, the other starts at 110, and column 109 belongs to neither.
    // Box 105..124 meets the old head at 120 and ends at 119. Box 109..122 may widen 113..124 to
    // the left, but only to 112, the column after its neighbour's last.
    const Case cases[] = {
        {"five separate letters in one buffer", kFive, {}, {}, kFive},
        {"the same letters in two buffers widen to the union",
         kFive,
         {{98, 110}, {121, 133}, {140, 151}, {159, 170}, {181, 192}},
         {},
         {{98, 111}, {120, 133}, {140, 151}, {159, 171}, {180, 192}}},
        {"letters of other buffers fall into the gaps in x order",
         {{100, 111}, {140, 151}, {180, 191}},
         {{120, 131}},
         {{160, 171}, {200, 211}},
         {{100, 111}, {120, 131}, {140, 151}, {160, 171}, {180, 191}, {200, 211}}},
        {"a letter before the head is trimmed to the old head",
         {{120, 131}, {140, 151}},
         {{105, 124}},
         {},
         {{105, 119}, {120, 131}, {140, 151}}},
        {"a new box overlapping its left neighbour: both cut at the middle",
         {{100, 111}, {140, 151}},
         {{108, 127}},
         {},
         {{100, 108}, {110, 127}, {140, 151}}},
        {"a narrow letter inside a double-width box splits it (left part)",
         {{100, 139}, {150, 161}},
         {{100, 115}},
         {},
         {{100, 115}, {116, 139}, {150, 161}}},
        {"a narrow letter inside a double-width box splits it (right part)",
         {{100, 139}, {150, 161}},
         {{124, 139}},
         {},
         {{100, 123}, {124, 139}, {150, 161}}},
        {"widening stops at the neighbour's edge",
         {{100, 111}, {113, 124}},
         {{109, 122}},
         {},
         {{100, 111}, {112, 124}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = spot_fixtures::makeStore();
        const int c0 = c.b0.empty() ? -1 : chainOf(*store, 0, c.b0);
        const int c1 = c.b1.empty() ? -1 : chainOf(*store, 1, c.b1);
        const int c2 = c.b2.empty() ? -1 : chainOf(*store, 2, c.b2);
        EXPECT_EQ(locate(*store, c0, c1, c2), c.want);
    }
}

TEST(CContoursCharsFromSpotsTest, MarksCapacityAndMissingChains) {
    auto store = spot_fixtures::makeStore();
    // The marks stand above the second and fourth letters and are 5 rows high against 20, a ratio
    // of 0.25.
    const int c0 = chainOf(*store, 0, kFive, {{122, 127}, {162, 167}});
    EXPECT_EQ(locate(*store, c0, -1, -1), kFive) << "marks lower than 0.75 of the letters give no box";

    const std::vector<Span> firstThree(kFive.begin(), kFive.begin() + 3);
    // With room for three, the leftmost three letters are expected, and the guard entry in
    // locate() then lies directly behind the third.
    EXPECT_EQ(locate(*store, c0, -1, -1, 3), firstThree);

    EXPECT_TRUE(locate(*store, -1, -1, -1).empty());
    EXPECT_TRUE(locate(*store, 5000, -1, -7).empty()) << "chain indices outside the buffers";
    int chains[3] = {c0, -1, -1};
    OCR_RES out[4];
    // Zero capacity and a null output array both have to return 0, although the chain itself holds
    // letters.
    EXPECT_EQ(store->LocateCharsFromSpots(RECT{0, 0, 10, 10}, chains, out, 0), 0);
    EXPECT_EQ(store->LocateCharsFromSpots(RECT{0, 0, 10, 10}, chains, nullptr, 4), 0);

    // A chain whose links loop back is walked once.
    SPOT_INFO* spots = store->pSpots[0];
    // Joining the last spot to the first makes the links endless, so a walk that waits for -1
    // would not return. The same five boxes also show that no letter is reported twice.
    const int last = store->pChains[0][c0].LastSpot;
    spots[last].NextInChain = store->pChains[0][c0].FirstSpot;
    EXPECT_EQ(locate(*store, c0, -1, -1), kFive);
}
