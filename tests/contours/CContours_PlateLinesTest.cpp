// Car-plate lines: a drawn plate of characters with minimum points on their top and bottom edges, level
// and sloped; the height, pair-count, validity and point checks that reject a chain; spots beyond a
// column gap that do not vote; and a second chain inside the plate box merged into the first.
#include "CContours.h"

#include "contours/ChainStageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace chainstage_fixtures;

namespace {

constexpr int kBuf = 1, kWidth = 800, kHeight = 300;
constexpr int kLeft0 = 100, kTop0 = 100, kCharW = 24, kCharH = 40, kPitch = 30;
constexpr float kFactor = 10.0f;
constexpr int kMinHeight = 25;

class Plate {
public:
    explicit Plate(CContours& store) : m_store(store), m_cb(store, kBuf) {
        store.nCorners[2][kBuf] = 0;
        store.cornerByIndex = 1;
        store.cornerByPointer = 0;
    }

    // A character at column left whose top row is top; its minimum points lie at the middle of its top
    // and bottom edges (minimum bits cleared when noMinima).
    int character(int left, int top, bool noMinima = false) {
        const int id = m_cb.spots().rect(left, top, left + kCharW - 1, top + kCharH - 1);
        SPOT_INFO& s = m_cb.spot(id);
        const float cx = static_cast<float>(left + kCharW / 2);
        s.FirstCorner.index = m_store.nCorners[2][kBuf];
        s.nCorners = 2;
        for (float y : {static_cast<float>(top), static_cast<float>(top + kCharH - 1)}) {
            PATH_MINMAX& p = m_store.MinMaxPoints(kBuf)[m_store.nCorners[2][kBuf]++];
            p = PATH_MINMAX{};
            p.X = cx;
            p.Y = y;
            p.Spot = static_cast<UINT16>(id);
            p.Flags = noMinima ? 0 : 1;
        }
        return id;
    }

    // n characters kPitch apart from kLeft0, tops rising by slope per pixel; the first as chain c0 of
    // firstChars characters, the rest as a second chain (none when firstChars >= n).
    std::vector<int> line(int n, float slope, int firstChars, bool firstWithoutMinima = false) {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i) {
            const int top = kTop0 + static_cast<int>(std::lround(slope * kPitch * i));
            ids.push_back(character(kLeft0 + kPitch * i, top, firstWithoutMinima && i == 0));
        }
        const int split = std::min(firstChars, n);
        m_cb.chainOf(std::vector<int>(ids.begin(), ids.begin() + split));
        if (split < n)
            m_cb.chainOf(std::vector<int>(ids.begin() + split, ids.end()));
        return ids;
    }

    void grid() { m_cb.grid(kWidth, kHeight); }
    CHAIN_INFO& chain(int c) { return m_cb.chain(c); }
    SPOT_INFO& spot(int s) { return m_cb.spot(s); }

private:
    CContours& m_store;
    ChainBuilder m_cb;
};

} // namespace

TEST(CContoursPlateLinesTest, DrawnPlatesAndRejections) {
    struct Case {
        const char* name;
        int chars;
        float slope;
        int minHeight;
        bool firstWithoutMinima;
        UINT8 stat;
        int plates;
    };
    const Case cases[] = {
        {"six characters on a level line", 6, 0.0f, kMinHeight, false, kChainValid, 1},
        {"six characters on a slope of 0.1", 6, 0.1f, kMinHeight, false, kChainValid, 1},
        {"seven characters", 7, 0.0f, kMinHeight, false, kChainValid, 1},
        {"chain lower than the minimum height", 6, 0.0f, kCharH + 5, false, kChainValid, 0},
        {"five characters: four pairs per line are fewer than factor / 2", 5, 0.0f, kMinHeight, false,
         kChainValid, 0},
        {"first character without minimum points", 6, 0.0f, kMinHeight, true, kChainValid, 0},
        {"chain not valid", 6, 0.0f, kMinHeight, false, kChainSmall, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = spot_fixtures::makeStore();
        Plate plate(*store);
        const std::vector<int> ids = plate.line(c.chars, c.slope, c.chars, c.firstWithoutMinima);
        plate.chain(0).Stat = c.stat;
        plate.grid();
        const int top0 = plate.spot(ids[0]).Top, bot0 = plate.spot(ids[0]).Bottom;
        const float cx0 = kLeft0 + kCharW / 2;

        EXPECT_EQ(store->ConnectChains_forPlates(kBuf, kWidth, kHeight, kFactor, c.minHeight), c.plates);
        const CHAIN_INFO& ch = plate.chain(0);
        EXPECT_EQ(ch.Sel, c.plates);
        if (c.plates == 0)
            continue;
        EXPECT_NEAR(ch.TopSlope, c.slope, 1e-4f);
        EXPECT_NEAR(ch.BotSlope, c.slope, 1e-4f);
        EXPECT_NEAR(ch.Slope, c.slope, 1e-4f);
        // Intercepts of the lines through the first character's top and bottom points.
        EXPECT_NEAR(ch.TopIntercept, top0 - c.slope * cx0, 1e-3f);
        EXPECT_NEAR(ch.BotIntercept, bot0 - c.slope * cx0, 1e-3f);
        EXPECT_NEAR(ch.Intercept, (ch.TopIntercept + ch.BotIntercept) / 2, 1e-3f);
        EXPECT_EQ(ch.Right, plate.spot(ids.back()).Right);
        // A second call counts again, not on top of the first.
        EXPECT_EQ(store->ConnectChains_forPlates(kBuf, kWidth, kHeight, kFactor, c.minHeight), c.plates);
    }
}

TEST(CContoursPlateLinesTest, SpotsBeyondAColumnGapDoNotVote) {
    // The last character's middle column is 262; from there, h empty columns make a gap and the column
    // right after it still counts.
    struct Case {
        const char* name;
        int extraColumns; // empty columns between the last character's middle and the far one's
        bool votes;
    };
    for (const Case& c :
         {Case{"right after a gap of h columns", 0, true}, Case{"one column further", 1, false}}) {
        SCOPED_TRACE(c.name);
        auto store = spot_fixtures::makeStore();
        Plate plate(*store);
        const std::vector<int> ids = plate.line(6, 0.0f, 6);
        const int h = plate.chain(0).AvHeight;
        const int lastMiddle = plate.spot(ids.back()).Left + kCharW / 2;
        const int farMiddle = lastMiddle + h + 1 + c.extraColumns;
        const int far = plate.character(farMiddle - kCharW / 2, kTop0);
        plate.grid();

        EXPECT_EQ(store->ConnectChains_forPlates(kBuf, kWidth, kHeight, kFactor, kMinHeight), 1);
        EXPECT_EQ(plate.chain(0).Right, c.votes ? plate.spot(far).Right : plate.spot(ids.back()).Right);
        EXPECT_EQ(plate.spot(far).ChainIndex, c.votes ? 0 : -1);
    }
}

TEST(CContoursPlateLinesTest, SecondChainInsideThePlateIsMerged) {
    auto store = spot_fixtures::makeStore();
    Plate plate(*store);
    const std::vector<int> ids = plate.line(6, 0.0f, 3);
    ASSERT_EQ(store->nChains[kBuf], 2);
    plate.grid();

    EXPECT_EQ(store->ConnectChains_forPlates(kBuf, kWidth, kHeight, kFactor, kMinHeight), 1);
    const CHAIN_INFO& a = plate.chain(0);
    const CHAIN_INFO& b = plate.chain(1);
    EXPECT_EQ(a.Sel, 1);
    EXPECT_EQ(a.Right, plate.spot(ids.back()).Right) << "the box grows over the second chain";
    EXPECT_EQ(a.LinkedChain, 1);
    EXPECT_EQ(b.Stat, kChainMerged);
    EXPECT_EQ(b.Sel, 0);
    for (size_t i = 3; i < ids.size(); ++i)
        EXPECT_EQ(plate.spot(ids[i]).ChainIndex, 1) << "its spots keep their own chain";

    // A loop in the linked list does not keep the next call going.
    plate.chain(1).LinkedChain = 0;
    plate.chain(1).Stat = kChainValid;
    store->ConnectChains_forPlates(kBuf, kWidth, kHeight, kFactor, kMinHeight);
}

TEST(CContoursPlateLinesTest, BadBuffersCountNothing) {
    auto store = spot_fixtures::makeStore();
    EXPECT_EQ(store->ConnectChains_forPlates(-1, kWidth, kHeight, kFactor, kMinHeight), 0);
    EXPECT_EQ(store->ConnectChains_forPlates(4, kWidth, kHeight, kFactor, kMinHeight), 0);
    Plate plate(*store);
    plate.line(6, 0.0f, 6);
    plate.grid();
    // No image width: no column map, every spot votes.
    EXPECT_EQ(store->ConnectChains_forPlates(kBuf, 0, kHeight, kFactor, kMinHeight), 1);
}
