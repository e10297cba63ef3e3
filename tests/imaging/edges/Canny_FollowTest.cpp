// Edge following into the contour store on candidate maps drawn in code: closed and open chains with
// their kinds, ends, path order and strength, the minimum lengths, the spot limit, weak seeds, the store's
// refusal and walks longer than their point lists.
#include "imaging/edges/CannyFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using canny_fixtures::Detector;
using canny_fixtures::Maps;
using canny_fixtures::pathPoints;

namespace {

// The outline of the square [x0, x0 + side - 1] x [y0, y0 + side - 1] with the gradient pointing out of
// the square (codes 0 top, 4 right, 8 bottom, 12 left, diagonals at the corners).
void drawSquare(Maps& m, int x0, int y0, int side, int magnitude) {
    const int x1 = x0 + side - 1, y1 = y0 + side - 1;
    for (int i = 1; i < side - 1; ++i) {
        m.candidate(x0 + i, y0, magnitude, 0);
        m.candidate(x1, y0 + i, magnitude, 4);
        m.candidate(x0 + i, y1, magnitude, 8);
        m.candidate(x0, y0 + i, magnitude, 12);
    }
    m.candidate(x1, y0, magnitude, 2);
    m.candidate(x1, y1, magnitude, 6);
    m.candidate(x0, y1, magnitude, 10);
    m.candidate(x0, y0, magnitude, 14);
}

// A horizontal run of candidates with the gradient pointing up (the walk runs along the row).
void drawRow(Maps& m, int x0, int y, int length, int magnitude) {
    for (int i = 0; i < length; ++i)
        m.candidate(x0 + i, y, magnitude, 0);
}

// The main follower; without the chain post-processing unless asked, since the chain geometry joins,
// closes and re-kinds the spots it is given.
void follow(Detector& d, Maps& m, int chainLengthMode = 1, uint32_t* hist = nullptr, int cap = 0,
            bool capGiven = false, bool post = false) {
    d.prepareFollow(0, m.width(), m.height());
    d.canny->ChainEdges(m.mag, m.dir, m.edges, hist, cap, chainLengthMode, post, capGiven);
}

void followRaster(Detector& d, Maps& m, uint32_t* hist = nullptr) {
    d.prepareFollow(0, m.width(), m.height());
    d.canny->ChainEdgesRaster(m.mag, m.dir, m.edges, hist);
}

} // namespace

TEST(CannyFollowTest, ClosedSquareBecomesOneClosedSpot) {
    for (bool raster : {false, true}) {
        SCOPED_TRACE(raster ? "raster follower" : "main follower");
        Detector d;
        Maps m(32, 32);
        drawSquare(m, 8, 10, 11, 100); // 40 outline pixels
        if (raster)
            followRaster(d, m);
        else
            follow(d, m);
        ASSERT_EQ(d.count(0), 1);
        const SPOT_INFO& s = d.spots(0)[0];
        EXPECT_EQ(s.Kind, Canny::kKindClosed);
        EXPECT_EQ(s.Level, 1);
        EXPECT_EQ(s.Left, 8);
        EXPECT_EQ(s.Right, 18);
        EXPECT_EQ(s.Top, 10);
        EXPECT_EQ(s.Bottom, 20);
        EXPECT_EQ(s.EndLink, 0);
        EXPECT_EQ(s.StartLink, 0);
        // The first seed is the bottom-left corner (equal magnitudes keep raster order from the bottom);
        // the walk goes round and ends beside it.
        EXPECT_EQ(m.edge(8, 20), Canny::kChainStart);
        EXPECT_EQ(s.EndX, 8);
        EXPECT_EQ(s.EndY, 20);
        EXPECT_LE(std::abs(s.OrgX - 8) + std::abs(s.OrgY - 20), 2);
        EXPECT_EQ(m.countEdge(Canny::kChainEnd), 1);
        EXPECT_EQ(m.countEdge(Canny::kEdge), 38);
        EXPECT_EQ(m.countEdge(Canny::kCandidate), 0);
        // 39 steps of magnitude 100 over 40 points.
        EXPECT_FLOAT_EQ(s.GradAv, 39 * 100.0f / 40);
        EXPECT_EQ(d.canny->m_nPixelCount, 32 * 32);
    }
}

TEST(CannyFollowTest, StraightEdgeIsAnOpenSpotFromTheForwardEnd) {
    Detector d;
    Maps m(48, 16);
    drawRow(m, 5, 8, 30, 100);
    m.set(20, 8, 150, 0); // the strongest pixel seeds the walk
    uint32_t hist[256];
    std::fill(std::begin(hist), std::end(hist), 99u);
    follow(d, m, 1, hist);
    ASSERT_EQ(d.count(0), 1);
    const SPOT_INFO& s = d.spots(0)[0];
    EXPECT_EQ(s.Kind, Canny::kKindOpen);
    EXPECT_EQ(s.Level, 0);
    // Forward runs right (codes 0..8 of code 0), backward left; the path runs from the forward end
    // through the seed to the backward end.
    EXPECT_EQ(s.StartX, 34);
    EXPECT_EQ(s.OrgX, 34);
    EXPECT_EQ(s.OrgY, 8);
    EXPECT_EQ(s.EndX, 5);
    EXPECT_EQ(s.EndY, 8);
    const auto pts = pathPoints(s);
    ASSERT_EQ(pts.size(), 30u);
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_EQ(pts[i], std::make_pair(34 - static_cast<int>(i), 8)) << i;
    EXPECT_EQ(m.edge(20, 8), Canny::kChainStart);
    EXPECT_EQ(m.edge(34, 8), Canny::kChainEnd);
    EXPECT_EQ(m.edge(5, 8), Canny::kChainEnd);
    // The seed's magnitude is not summed: 29 steps of 100 over 30 points.
    EXPECT_FLOAT_EQ(s.GradAv, 2900.0f / 30);
    // The smoothed histogram of the candidates reaches the caller.
    EXPECT_EQ(hist[0], 0u);
    EXPECT_EQ(hist[98], 0u);
    EXPECT_EQ(hist[99], 9u);
    EXPECT_EQ(hist[100], 9u);
    EXPECT_EQ(hist[101], 9u);
    EXPECT_EQ(hist[150], 0u); // 1 / 3
}

TEST(CannyFollowTest, StraightDiagonalEdgeIsKindTwelve) {
    Detector d;
    Maps m(40, 40);
    for (int i = 0; i < 20; ++i)
        m.candidate(8 + i, 8 + i, 100, 2); // along (1, 1), gradient up to the right
    follow(d, m);
    ASSERT_EQ(d.count(0), 1);
    EXPECT_EQ(d.spots(0)[0].Kind, Canny::kKindDiagonal);
    EXPECT_EQ(d.spots(0)[0].PathLen, 19u);
}

TEST(CannyFollowTest, MinimumChainLengths) {
    struct Case {
        const char* name;
        int length, mode, storeMin;
        bool kept;
    };
    const Case cases[] = {
        {"5 with mode 1", 5, 1, 0, false},
        {"6 with mode 1", 6, 1, 0, true},
        {"10 with mode 2", 10, 2, 0, false},
        {"11 with mode 2", 11, 2, 0, true},
        {"8 under a store minimum of 8", 8, 1, 8, false},
        {"9 under a store minimum of 8", 9, 1, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        d.store->minChainLen = c.storeMin;
        Maps m(32, 12);
        drawRow(m, 4, 6, c.length, 100);
        follow(d, m, c.mode);
        EXPECT_EQ(d.count(0), c.kept ? 1 : 0);
        // An erased walk leaves nothing in the edge image.
        EXPECT_EQ(m.countEdge(0), c.kept ? 32 * 12 - c.length : 32 * 12);
    }
}

TEST(CannyFollowTest, SpotLimitStopsTheMainFollower) {
    Detector d;
    d.canny->m_nMaxSpots = 250;
    Maps m(128, 64);
    // 300 separate runs of 8 pixels.
    for (int k = 0; k < 300; ++k)
        drawRow(m, 2 + 10 * (k % 12), 2 + 2 * (k / 12), 8, 100);
    follow(d, m);
    EXPECT_EQ(d.count(0), 250);
    // Taken runs are 250, 251 and 255; what was left becomes 0.
    EXPECT_EQ(m.countEdge(Canny::kCandidate), 0);
    EXPECT_EQ(m.countEdge(Canny::kChainStart), 250);
    EXPECT_EQ(m.countEdge(0), 128 * 64 - 250 * 8);

    // The raster follower knows no spot limit.
    Detector r;
    r.canny->m_nMaxSpots = 250;
    Maps m2(128, 64);
    for (int k = 0; k < 300; ++k)
        drawRow(m2, 2 + 10 * (k % 12), 2 + 2 * (k / 12), 8, 100);
    followRaster(r, m2);
    EXPECT_EQ(r.count(0), 300);
}

TEST(CannyFollowTest, StoreRefusalEndsFollowingWithTheSpotsStored) {
    for (bool raster : {false, true}) {
        SCOPED_TRACE(raster ? "raster follower" : "main follower");
        Detector d;
        d.store->ReInitializMem(40, 64);
        Maps m(128, 64);
        for (int k = 0; k < 300; ++k)
            drawRow(m, 2 + 10 * (k % 12), 2 + 2 * (k / 12), 8, 100);
        if (raster)
            followRaster(d, m);
        else
            follow(d, m);
        EXPECT_GT(d.count(0), 30);
        EXPECT_LE(d.count(0), 40);
        // Runs of 8 pixels (the raster follower's post-processing may join codes onto them).
        for (int i = 0; i < d.count(0); ++i)
            ASSERT_EQ(raster ? std::min(d.spots(0)[i].PathLen, 7u) : d.spots(0)[i].PathLen, 7u) << i;
    }
}

TEST(CannyFollowTest, WeakSeedsNeverStartAMainChain) {
    // Magnitude 3 lies in the gradient sort's bucket 0, which is never visited, even when the threshold
    // is below 4; the raster follower starts there.
    Detector d;
    Maps m(32, 12);
    drawRow(m, 4, 6, 12, 3);
    follow(d, m, 1, nullptr, 2, true);
    EXPECT_EQ(d.canny->m_nEdgeThreshold, 2);
    EXPECT_EQ(d.count(0), 0);
    EXPECT_EQ(m.countEdge(0), 32 * 12);

    Detector r;
    Maps m2(32, 12);
    drawRow(m2, 4, 6, 12, 3);
    followRaster(r, m2);
    EXPECT_LE(r.canny->m_nEdgeThreshold, 3);
    EXPECT_EQ(r.count(0), 1);
}

TEST(CannyFollowTest, SeedsGoByFallingMagnitudeQuartersThenFromTheBottomRow) {
    // Magnitudes from 252 up share the top quarter, also those beyond the candidate histogram's last
    // bin (4095); within a quarter the lower row of the picture is taken first.
    Detector d;
    Maps m(40, 20);
    drawRow(m, 4, 4, 20, 5000);
    drawRow(m, 4, 8, 20, 260);
    drawRow(m, 4, 12, 20, 100);
    drawRow(m, 4, 16, 20, 20);
    follow(d, m, 1, nullptr, 10, true);
    ASSERT_EQ(d.count(0), 4);
    const int rows[] = {8, 4, 12, 16};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.spots(0)[i].OrgY, rows[i]) << i;
}

TEST(CannyFollowTest, NoCandidatesGiveNoSpotsAndTheDefaultThreshold) {
    struct Case {
        const char* name;
        int cap;
        bool capGiven;
        int want;
    };
    const Case cases[] = {{"no cap", 0, false, 10}, {"lower cap", 6, true, 6}, {"higher cap", 40, true, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        Maps m(32, 16);
        for (int x = 0; x < 32; ++x)
            m.set(x, 0, 200, 4); // magnitude without candidates
        follow(d, m, 1, nullptr, c.cap, c.capGiven);
        EXPECT_EQ(d.count(0), 0);
        EXPECT_EQ(d.canny->m_nEdgeThreshold, c.want);
        EXPECT_EQ(m.countEdge(0), 32 * 16);
    }
}

TEST(CannyFollowTest, CandidatesOnTheBorderAreCleared) {
    Detector d;
    Maps m(32, 16);
    for (int x = 0; x < 32; ++x) {
        m.candidate(x, 0, 100, 0);
        m.candidate(x, 15, 100, 0);
    }
    for (int y = 0; y < 16; ++y) {
        m.candidate(0, y, 100, 4);
        m.candidate(31, y, 100, 4);
    }
    follow(d, m);
    EXPECT_EQ(d.count(0), 0);
    EXPECT_EQ(m.countEdge(0), 32 * 16);
}

TEST(CannyFollowTest, WalksLongerThanTheirListsAreCutAtTheListRoom) {
    // A serpentine of candidates, every other row, turning at the ends: one walk longer than the point
    // list of either follower (10 x (w + h) for the raster follower, 50 x (w + h) for the main one).
    struct Case {
        const char* name;
        int w, h;
        bool raster;
        int room;
    };
    const Case cases[] = {{"raster", 80, 64, true, 10 * 144}, {"main", 400, 400, false, 50 * 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        Maps m(c.w, c.h);
        std::set<std::pair<int, int>> drawn;
        auto put = [&](int x, int y, int magnitude, int code) {
            m.candidate(x, y, magnitude, code);
            drawn.emplace(x, y);
        };
        // From the bottom row up: rows to the right (code 0) and to the left (code 8), three rows apart
        // (so that no part of the walk comes back near its ends, which would cut a loop off it), joined by
        // weaker connectors, so that the first seed (bottom row, leftmost) is one end of the walk.
        const int bottom = c.h - 4;
        for (int y = bottom, row = 0; y >= 2; y -= 3, ++row) {
            const bool right = row % 2 == 0;
            for (int x = 2; x <= c.w - 3; ++x)
                put(x, y, 100, right ? 0 : 8);
            if (y - 3 >= 2) {
                put(right ? c.w - 3 : 2, y - 1, 90, right ? 0 : 8);
                put(right ? c.w - 3 : 2, y - 2, 90, right ? 0 : 8);
            }
        }
        if (c.raster)
            followRaster(d, m);
        else
            follow(d, m);
        ASSERT_GE(d.count(0), 2);
        std::set<std::pair<int, int>> covered;
        UINT32 longest = 0;
        for (int i = 0; i < d.count(0); ++i) {
            const SPOT_INFO& s = d.spots(0)[i];
            longest = std::max(longest, s.PathLen);
            for (auto p : pathPoints(s))
                covered.insert(p);
        }
        // The seed's half reaches the list room exactly (the raster follower's post-processing joins
        // the pieces again); every candidate lies on some spot.
        if (c.raster)
            EXPECT_GE(longest + 1, static_cast<UINT32>(c.room));
        else
            EXPECT_EQ(longest + 1, static_cast<UINT32>(c.room));
        EXPECT_EQ(m.countEdge(Canny::kCandidate), 0);
        for (auto p : drawn)
            ASSERT_TRUE(covered.count(p)) << p.first << "," << p.second;
    }
}

TEST(CannyFollowTest, EndsAreRegisteredInsideTheImageWidth) {
    // Candidates in the padding columns of an aligned map (beyond the source width) report their ends
    // clamped to the last source column.
    Detector d;
    Maps m(32, 16);
    for (int y = 3; y <= 12; ++y)
        m.candidate(29, y, 100, 4);
    d.prepareFollow(0, 32, 16);
    d.canny->m_nWidth = 28;
    d.canny->ChainEdges(m.mag, m.dir, m.edges, nullptr, 0, 1, true, false);
    ASSERT_EQ(d.count(0), 1);
    EXPECT_EQ(d.spots(0)[0].EndX, 27);
    EXPECT_EQ(d.spots(0)[0].OrgX, 27);
}

TEST(CannyFollowTest, MismatchedMapsAreLeftAlone) {
    Detector d;
    CImage mag(32, 16, 16), dir(32, 8, 8), edges(32, 16, 8);
    edges.Set(128);
    d.prepareFollow(0, 32, 16);
    d.canny->ChainEdges(mag, dir, edges, nullptr, 0, 1, true, false);
    EXPECT_EQ(d.count(0), 0);
    EXPECT_EQ(edges.GetBits()[100], 128);
}

TEST(CannyFollowTest, PostProcessingMarksChainsAndCollectsLines) {
    for (bool tableLines : {false, true}) {
        SCOPED_TRACE(tableLines ? "table-line mode" : "line store");
        Detector d;
        d.canny->m_bTableLines = tableLines;
        Maps m(32, 96);
        for (int y = 10; y < 70; ++y)
            m.candidate(12, y, 100, 4); // a vertical run, the gradient pointing right
        d.store->Clear_V_Lines(0);
        follow(d, m, 1, nullptr, 0, false, true);
        ASSERT_EQ(d.count(0), 1);
        const SPOT_INFO& s = d.spots(0)[0];
        EXPECT_TRUE(s.Flags & SF_VLINE);
        // The closed-spot marks have run: the open chain is marked as one.
        EXPECT_TRUE(s.Flags & (SF_OPENCHAIN | SF_CLOSED));
        // A vertical line reaches the line store, except in table-line mode.
        EXPECT_EQ(d.store->nVLines[0], tableLines ? 0 : 1);
    }
}
