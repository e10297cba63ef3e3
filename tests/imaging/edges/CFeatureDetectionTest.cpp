// Feature matching: the point-set alignment, the pairing rules of two spots, and the exported run over two
// images.
#include "imaging/edges/CFeatureDetection.h"

#include "CContours.h"
#include "imaging/ImageFixtures.h"
#include "imaging/edges/Canny.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fixtures;

namespace {

// Ten points round a small ring, with angles and values that differ from point to point.
std::vector<FEATURE_POINT> ring(float dx = 0, float dy = 0) {
    std::vector<FEATURE_POINT> pts;
    for (int i = 0; i < 10; ++i) {
        const float a = static_cast<float>(i) * 36.0f;
        pts.push_back(FEATURE_POINT{20.0f + 8.0f * std::cos(a * 0.0174533f) + dx,
                                    30.0f + 8.0f * std::sin(a * 0.0174533f) + dy, a, 100.0f + 10.0f * i,
                                    std::fmod(a + 90.0f, 360.0f), 0.0f});
    }
    return pts;
}

SPOT_INFO spot(int left, int top, int right, int bottom, int area, UINT32 flags = 0x80, UINT32 len = 40) {
    SPOT_INFO s{};
    s.Left = static_cast<UINT16>(left);
    s.Top = static_cast<UINT16>(top);
    s.Right = static_cast<UINT16>(right);
    s.Bottom = static_cast<UINT16>(bottom);
    s.Area = area;
    s.Flags = flags;
    s.PathLen = len;
    return s;
}

} // namespace

TEST(CFeatureDetectionTest, IdenticalListsMatchFullyAtTheFirstStart) {
    CFeatureDetection d;
    const std::vector<FEATURE_POINT> a = ring(), b = ring();
    EXPECT_FLOAT_EQ(d.MatchPointSets(a.data(), 10, b.data(), 10, 0, 0, 200.0f), 1.0f);
    EXPECT_FLOAT_EQ(d.BestMatch(a.data(), 10, b.data(), 10, 200.0f), 1.0f);
    float mx = 0, my = 0;
    for (const FEATURE_POINT& p : a) {
        mx += p.x / 10;
        my += p.y / 10;
    }
    EXPECT_NEAR(d.m_fBestAx, mx, 1e-4);
    EXPECT_NEAR(d.m_fBestAy, my, 1e-4);
    EXPECT_NEAR(d.m_fBestBx, mx, 1e-4);
    EXPECT_NEAR(d.m_fBestBy, my, 1e-4);
}

TEST(CFeatureDetectionTest, ShiftedListAlignsByItsOffset) {
    CFeatureDetection d;
    const std::vector<FEATURE_POINT> a = ring(), b = ring(5.0f, -3.0f);
    EXPECT_FLOAT_EQ(d.BestMatch(a.data(), 10, b.data(), 10, 200.0f), 1.0f);
    EXPECT_NEAR(d.m_fBestBx - d.m_fBestAx, 5.0, 1e-4);
    EXPECT_NEAR(d.m_fBestBy - d.m_fBestAy, -3.0, 1e-4);

    // Values beyond 30 apart are not comparable: nothing matches.
    std::vector<FEATURE_POINT> far = ring();
    for (FEATURE_POINT& p : far)
        p.value += 31.0f;
    EXPECT_EQ(d.BestMatch(a.data(), 10, far.data(), 10, 200.0f), 0.0f);
    // Angles compare the short way round: 350 and 10 degrees are 20 apart.
    std::vector<FEATURE_POINT> turned = ring();
    for (FEATURE_POINT& p : turned)
        p.angle1 = std::fmod(p.angle1 + 340.0f, 360.0f);
    EXPECT_GT(d.BestMatch(a.data(), 10, turned.data(), 10, 200.0f), 0.9f);
    // A budget no point reaches scores nothing.
    EXPECT_EQ(d.BestMatch(a.data(), 10, b.data(), 10, 0.0f), 0.0f);
}

TEST(CFeatureDetectionTest, EmptyListsScoreZero) {
    CFeatureDetection d;
    const std::vector<FEATURE_POINT> a = ring();
    EXPECT_EQ(d.MatchPointSets(a.data(), 10, nullptr, 0, 0, 0, 100.0f), 0.0f);
    EXPECT_EQ(d.MatchPointSets(nullptr, 0, a.data(), 10, 0, 0, 100.0f), 0.0f);
    EXPECT_EQ(d.MatchPointSets(nullptr, 0, nullptr, 0, 0, 0, 100.0f), 0.0f);
    EXPECT_EQ(d.MatchPointSets(a.data(), 10, a.data(), 10, 10, 0, 100.0f), 0.0f) << "start outside the list";
    EXPECT_EQ(d.BestMatch(a.data(), 10, nullptr, 0, 100.0f), 0.0f);
    EXPECT_EQ(d.BestMatch(nullptr, 0, nullptr, 0, 100.0f), 0.0f);
}

TEST(CFeatureDetectionTest, PairingRules) {
    const SPOT_INFO a = spot(100, 100, 140, 130, 1200);
    struct Case {
        const char* name;
        SPOT_INFO b;
        int margin;
        bool candidate;
    };
    const Case cases[] = {
        {"same box", spot(100, 100, 140, 130, 1200), 0, true},
        {"shifted within the margin", spot(104, 103, 144, 133, 1200), 5, true},
        {"area ratio 2.0", spot(100, 100, 140, 130, 600), 0, true},
        {"area ratio 0.5", spot(100, 100, 140, 130, 2400), 0, true},
        {"area ratio 2.1", spot(100, 100, 140, 130, 571), 0, false},
        {"area ratio below 0.5", spot(100, 100, 140, 130, 2401), 0, false},
        {"no area", spot(100, 100, 140, 130, 0), 0, false},
        {"inner against outer", spot(100, 100, 140, 130, 1200, 0x80 | SF_INNER), 0, false},
        {"without flag 0x80", spot(100, 100, 140, 130, 1200, 0x01), 0, false},
        {"perimeter 4", spot(100, 100, 140, 130, 1200, 0x80, 4), 0, false},
        {"101 wide", spot(100, 100, 201, 130, 1200), 0, false},
        {"100 wide", spot(100, 100, 200, 130, 1200), 0, true},
        {"overlap under three quarters of the width", spot(111, 100, 151, 130, 1200), 0, false},
        {"overlap of three quarters", spot(110, 100, 150, 130, 1200), 0, true},
        {"disjoint", spot(300, 300, 340, 330, 1200), 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFeatureDetection::IsCandidate(a, c.b, c.margin), c.candidate);
    }
    EXPECT_TRUE(CFeatureDetection::Qualifies(spot(0, 0, 100, 100, 10)));
    EXPECT_FALSE(CFeatureDetection::Qualifies(spot(0, 0, 101, 100, 10)));
    EXPECT_FALSE(CFeatureDetection::Qualifies(spot(0, 0, 100, 101, 10)));
}

TEST(CFeatureDetectionTest, RunLeavesTheSpotsOfBothImagesAndWritesNothing) {
    auto scene = [](int shift) {
        return gray(160, 120, [shift](int x, int y) {
            const int u = x - shift;
            return (u % 40 < 14 && y % 40 < 14) || (u > 100 && u < 130 && y > 70 && y < 100) ? 40 : 210;
        });
    };
    CImage first = scene(0), second = scene(3);
    CImage firstCopy(first), secondCopy(second);
    SFeature out[8];
    for (SFeature& f : out)
        f = SFeature{-1, -1, -1, -1};
    int count = 8;
    fnQuindle_LocateMatchFeatures(first, second, 5, out, count, 2);
    EXPECT_EQ(count, 2) << "no feature-point lists, no pair: count comes back as the first index";
    for (const SFeature& f : out)
        EXPECT_EQ(f.ax, -1);
    const int spots0 = mainContours.nSpots[0], spots1 = mainContours.nSpots[1];
    EXPECT_GT(spots0, 0);
    EXPECT_GT(spots1, 0);

    // The same runs by hand give the same spot counts.
    CImage mag, edges;
    uint32_t hist[256] = {};
    g_Canny.Edges2Contours(firstCopy, mag, edges, 0, hist, 5, 0, 1, 95, false, true, 4);
    EXPECT_EQ(mainContours.nSpots[0], spots0);
    g_Canny.Edges2Contours(secondCopy, mag, edges, 1, hist, 5, 0, 1, 95, false, true, 4);
    EXPECT_EQ(mainContours.nSpots[1], spots1);
    EXPECT_TRUE(g_Canny.m_bTableLines);
    g_Canny.m_bTableLines = false;

    // Beyond the capacity nothing is looked at; a null array is never written.
    count = 3;
    fnQuindle_LocateMatchFeatures(first, second, 5, nullptr, count, 7);
    EXPECT_EQ(count, 7);
}
