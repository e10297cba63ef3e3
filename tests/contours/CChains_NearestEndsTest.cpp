// Nearest spot ends: links across short clear gaps, the distance limits of candidates and links, a
// blocking spot, links of a spot to its own other end, the close-end count and the eight nearest
// candidates.
#include "CChains.h"

#include "CContours.h"
#include "contours/ChainFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace chain_fixtures;

namespace {

constexpr int kBuf = 0;
constexpr int kW = 200, kH = 200;

// Edge spots in a store with their ends in the grid and their paths in a label image.
struct Scene {
    std::unique_ptr<CContours> store = std::make_unique<CContours>();
    std::unique_ptr<CChains> chains = makeChains(*store, kBuf, kW, kH);
    CImage labels;

    int add(const Points& pts) { return addSpot(*store, kBuf, pts); }
    SPOT_INFO* spots() { return store->pSpots[kBuf]; }
    SPOT_INFO& spot(int i) { return store->pSpots[kBuf][i]; }
    void finish() {
        for (int i = 0; i < store->nSpots[kBuf]; ++i)
            registerEnds(*chains, spot(i), i);
        labels = labelImage(*store, kBuf, kW, kH);
    }
    void linkAll() {
        for (int i = 0; i < store->nSpots[kBuf]; ++i)
            if (spot(i).Kind != 12 && spot(i).Kind != 13)
                chains->FindCloseEdges(spots(), i, labels);
    }
};

} // namespace

TEST(CChainsNearestEndsTest, EndsTwelvePixelsApartAreLinkedBothWays) {
    Scene s;
    const int a = s.add(line(10, 20, 30, 20));
    const int b = s.add(line(42, 20, 60, 20));
    s.finish();
    s.linkAll();
    EXPECT_EQ(s.spot(a).EndLink, b);
    EXPECT_EQ(s.spot(a).EndLinkToStart, 1);
    EXPECT_EQ(s.spot(a).EndLinkCnt, 1);
    EXPECT_EQ(s.spot(a).StartLink, -1);
    EXPECT_EQ(s.spot(b).StartLink, a);
    EXPECT_EQ(s.spot(b).StartLinkToStart, 0);
    EXPECT_EQ(s.spot(b).EndLink, -1);
}

TEST(CChainsNearestEndsTest, CandidatesBelowSquared225AndLinksBelow200) {
    struct Case {
        int dx, dy;
    };
    // Squared gaps 144, 196, 200, 200, 221, 225, 225, 226.
    for (const Case& c :
         std::vector<Case>{{12, 0}, {14, 0}, {14, 2}, {10, 10}, {14, 5}, {12, 9}, {15, 0}, {15, -1}}) {
        const int d2 = c.dx * c.dx + c.dy * c.dy;
        SCOPED_TRACE(testing::Message() << "squared gap " << d2);
        Scene s;
        const int a = s.add(line(40, 60, 60, 60));
        const int b = s.add(line(60 + c.dx, 60 + c.dy, 60 + c.dx + 20, 60 + c.dy));
        s.finish();
        int which = -5, id = -5, px = -5, py = -5, got = -5;
        const int r = s.chains->FindNearestSpot(s.spots(), a, 60, 60, which, id, px, py, got, s.labels);
        const bool candidate = d2 < 225;
        EXPECT_EQ(id, candidate ? b : -1);
        EXPECT_EQ(got, candidate ? d2 : 1000000);
        if (candidate) {
            EXPECT_EQ(which, 1);
            EXPECT_EQ(px, 60 + c.dx);
            EXPECT_EQ(py, 60 + c.dy);
        } else {
            EXPECT_EQ(px, -1);
        }
        EXPECT_EQ(r, d2 < 200 ? 1 : 0);
        s.chains->FindCloseEdges(s.spots(), a, s.labels);
        EXPECT_EQ(s.spot(a).EndLink, d2 < 200 ? b : -1);
    }
}

TEST(CChainsNearestEndsTest, ASpotAcrossTheGapBlocksTheLink) {
    Scene s;
    const int a = s.add(line(10, 20, 30, 20));
    const int b = s.add(line(40, 20, 60, 20));
    s.add(line(35, 5, 35, 35)); // a stroke between the two ends, its own ends far away
    s.finish();
    s.linkAll();
    EXPECT_EQ(s.spot(a).EndLink, -1);
    EXPECT_EQ(s.spot(b).StartLink, -1);
}

TEST(CChainsNearestEndsTest, OwnOtherEndOnlyWhenThePathIsLongBesideTheGap) {
    struct Case {
        const char* name;
        Points path;
        bool linked;
    };
    const std::vector<Case> cases = {
        // Ends 10 apart (squared 100): 14 steps (196 < 200) are too few.
        {"14 steps", join(join(line(20, 20, 20, 22), line(20, 22, 30, 22)), line(30, 22, 30, 20)), false},
        // Ends squared 101 apart: 15 steps (225 >= 202) suffice.
        {"15 steps", join(join(line(20, 20, 20, 23), line(20, 23, 30, 23)), line(30, 23, 30, 21)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        const int a = s.add(c.path);
        s.finish();
        s.linkAll();
        EXPECT_EQ(s.spot(a).EndLink, c.linked ? a : -1);
        EXPECT_EQ(s.spot(a).StartLink, c.linked ? a : -1);
        if (c.linked) {
            EXPECT_EQ(s.spot(a).EndLinkToStart, 1);
            EXPECT_EQ(s.spot(a).StartLinkToStart, 0);
        }
    }
}

TEST(CChainsNearestEndsTest, CloseEndsAreCountedBeforeTheClearLineTest) {
    Scene s;
    const int a = s.add(line(10, 50, 50, 50));
    // Starts at squared 4, 9 and 10 are close, at 17 not; a spot of another kind is no candidate even
    // at squared 2.
    s.add(line(50, 52, 50, 60));
    s.add(line(53, 50, 60, 50));
    s.add(line(51, 47, 51, 40));
    s.add(line(49, 46, 40, 46));
    const int other = s.add(line(51, 51, 58, 58));
    s.spot(other).Kind = 12;
    s.finish();
    int which, id, px, py, d2;
    const int r = s.chains->FindNearestSpot(s.spots(), a, 50, 50, which, id, px, py, d2, s.labels);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(d2, 4);
    s.chains->FindCloseEdges(s.spots(), a, s.labels);
    EXPECT_EQ(s.spot(a).EndLinkCnt, 3);
    EXPECT_EQ(s.spot(a).EndLink, 1);
}

TEST(CChainsNearestEndsTest, OnlyTheEightNearestCandidatesAreTried) {
    Scene s;
    const int a = s.add(line(80, 100, 100, 100));
    // Sixteen blocked ends, squared 36 to 194, behind a wall at x = 103 ...
    for (int k = 0; k < 8; ++k)
        s.add(line(106 + k, 100, 106 + k, 105));
    s.add(line(103, 70, 103, 130));
    // ... and a clear start straight below at squared 196, registered last.
    const int far = s.add(line(100, 114, 100, 118));
    s.finish();
    int which, id, px, py, d2;
    s.chains->FindNearestSpot(s.spots(), a, 100, 100, which, id, px, py, d2, s.labels);
    EXPECT_EQ(id, -1);
    // With fewer blocked candidates the clear one is among the eight and is taken.
    for (int k = 1; k <= 8; ++k)
        s.spot(k).Kind = k <= 5 ? 12 : 0; // three blocked spots, six ends
    s.chains->FindNearestSpot(s.spots(), a, 100, 100, which, id, px, py, d2, s.labels);
    EXPECT_EQ(id, far);
    EXPECT_EQ(d2, 196);
}
