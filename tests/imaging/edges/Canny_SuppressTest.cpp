// Non-maximum suppression over 16 direction codes against a plain reference written from the direction
// lists, ridges, plateaus, the odd-code rule, borders and the automatic edge threshold.
#include "imaging/edges/CannyFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using canny_fixtures::Detector;
using canny_fixtures::Maps;
using namespace fixtures;

namespace {

// The pixel steps along each direction code, nearest first.
const std::vector<std::pair<int, int>> kLists[16] = {
    {{0, -1}, {0, -2}, {0, -3}},
    {{0, -1}, {1, -1}, {1, -2}, {1, -3}},
    {{1, -1}, {2, -2}},
    {{1, 0}, {1, -1}, {2, -1}, {3, -1}},
    {{1, 0}, {2, 0}, {3, 0}},
    {{1, 0}, {1, 1}, {2, 1}, {3, 1}},
    {{1, 1}, {2, 2}},
    {{0, 1}, {1, 1}, {1, 2}, {1, 3}},
    {{0, 1}, {0, 2}, {0, 3}},
    {{0, 1}, {-1, 1}, {-1, 2}, {-1, 3}},
    {{-1, 1}, {-2, 2}},
    {{-1, 0}, {-1, 1}, {-2, 1}, {-3, 1}},
    {{-1, 0}, {-2, 0}, {-3, 0}},
    {{-1, 0}, {-1, -1}, {-2, -1}, {-3, -1}},
    {{-1, -1}, {-2, -2}},
    {{0, -1}, {-1, -1}, {-1, -2}, {-1, -3}},
};

// The suppression as the text states it, on coordinates: a step leaving the image ends the walk.
CImage referenceNms(const CImage& mag, const CImage& dir, int threshold, bool oddRule) {
    const int w = mag.GetWidth(), h = mag.GetHeight();
    CImage out(w, h, 8);
    auto walk = [&](int x, int y, int m, int d, int sign) {
        int v = m;
        for (size_t k = 0; k < kLists[d].size(); ++k) {
            const int nx = x + sign * kLists[d][k].first, ny = y + sign * kLists[d][k].second;
            if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                break;
            v = px16(mag, nx, ny);
            if (oddRule && k == 0 && d % 2 == 1 && v > m)
                continue;
            if (v != m)
                break;
        }
        return v;
    };
    for (int y = 2; y <= h - 3; ++y)
        for (int x = 2; x <= w - 3; ++x) {
            const int m = px16(mag, x, y), d = px8(dir, x, y);
            if (m >= threshold && d < 16 && m > walk(x, y, m, d, 1) && m > walk(x, y, m, d, -1))
                px8(out, x, y) = 128;
        }
    return out;
}

int differences(const CImage& a, const CImage& b) {
    int n = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            n += px8(a, x, y) != px8(b, x, y);
    return n;
}

} // namespace

TEST(CannySuppressTest, OffsetListsFollowTheDirectionsAndAreBuiltOncePerSpan) {
    Detector d;
    Canny& c = *d.canny;
    const int span = 1000;
    c.InitNmsOffsets(span);
    for (int dir = 0; dir < 16; ++dir) {
        SCOPED_TRACE(dir);
        ASSERT_EQ(c.m_NmsCount[dir], static_cast<int>(kLists[dir].size()));
        for (int k = 0; k < c.m_NmsCount[dir]; ++k)
            EXPECT_EQ(c.m_NmsOffsets[dir][k], kLists[dir][k].first - kLists[dir][k].second * span) << k;
    }
    EXPECT_TRUE(c.m_bNmsReady);
    EXPECT_EQ(c.m_nNmsSpan, span);
    // The same span again builds nothing; another span rebuilds.
    c.m_NmsOffsets[4][0] = 12345;
    c.InitNmsOffsets(span);
    EXPECT_EQ(c.m_NmsOffsets[4][0], 12345);
    c.InitNmsOffsets(64);
    EXPECT_EQ(c.m_NmsOffsets[4][0], 1);
    EXPECT_EQ(c.m_NmsOffsets[0][0], 64);
}

TEST(CannySuppressTest, RidgesAndPlateausAcrossAVerticalEdge) {
    struct Case {
        const char* name;
        std::vector<int> profile; // magnitudes of columns 2.. of every row
        std::vector<int> marked;  // columns marked
    };
    const Case cases[] = {
        {"one-pixel ridge", {10, 20, 50, 20, 10, 5}, {4}},
        {"plateau of two", {10, 20, 50, 50, 20, 10}, {4, 5}},
        {"plateau of three", {10, 20, 50, 50, 50, 20, 10}, {4, 5, 6}},
        // The lists reach 3 pixels: the inner pixels of a plateau of four see both of its ends, the outer
        // ones do not; no pixel of a plateau of seven does.
        {"plateau of four", {10, 20, 50, 50, 50, 50, 20, 10}, {5, 6}},
        {"plateau of seven", {10, 20, 50, 50, 50, 50, 50, 50, 50, 20, 10}, {}},
        {"rising to the last column",
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        Maps m(20, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 20; ++x) {
                const int i = x - 2;
                m.set(x, y, i >= 0 && i < static_cast<int>(c.profile.size()) ? c.profile[i] : 0, 4);
            }
        d.canny->NonMaxSuppress16(m.mag, m.dir, m.edges, 5);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool want =
                    y >= 2 && y <= 5 && std::find(c.marked.begin(), c.marked.end(), x) != c.marked.end();
                ASSERT_EQ(m.edge(x, y), want ? 128 : 0) << x << "," << y;
            }
    }
}

TEST(CannySuppressTest, OddCodesPassALargerAxisNeighbour) {
    // Code 1: the neighbour above is larger, the diagonal (1, -1) behind it smaller, the backward side
    // smaller.
    auto build = [](Maps& m) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                m.set(x, y, 10, 1);
        m.set(5, 5, 50, 1);
        m.set(5, 4, 60, 1); // (0, -1)
        m.set(6, 4, 20, 1); // (1, -1)
        m.set(5, 6, 20, 1); // (0, 1)
    };
    Detector d;
    Maps a(12, 12), b(12, 12);
    build(a);
    build(b);
    d.canny->NonMaxSuppress16(a.mag, a.dir, a.edges, 5);
    d.canny->NonMaxSuppress16Plain(b.mag, b.dir, b.edges, 5);
    EXPECT_EQ(a.edge(5, 5), 128);
    EXPECT_EQ(b.edge(5, 5), 0);
}

TEST(CannySuppressTest, NoDirectionBordersAndSmallImagesAreNeverMarked) {
    Detector d;
    // A lone peak in every pixel position of a 12 x 12 image with code 4 (or none).
    for (int code : {4, 254}) {
        Maps m(12, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                m.set(x, y, (x + y) % 2 ? 100 : 10, code);
        d.canny->NonMaxSuppress16(m.mag, m.dir, m.edges, 5);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inner = x >= 2 && x <= 9 && y >= 2 && y <= 9;
                const bool want = code == 4 && inner && (x + y) % 2;
                ASSERT_EQ(m.edge(x, y), want ? 128 : 0) << code << " " << x << "," << y;
            }
    }
    // Fewer than 5 rows: an all-zero edge image of the magnitude's size.
    Maps small(12, 4);
    for (int x = 0; x < 12; ++x)
        small.set(x, 2, x == 5 ? 100 : 10, 4);
    small.edges.Reallocate(4, 4, 8);
    small.edges.Set(7);
    d.canny->NonMaxSuppress16(small.mag, small.dir, small.edges, 5);
    EXPECT_EQ(small.edges.GetWidth(), 12);
    EXPECT_EQ(small.countEdge(0), 48);
}

TEST(CannySuppressTest, PlateauWalksStopAtTheImageBorder) {
    // A plateau running into the top and bottom rows along code 0: the walk from row 2 would read a
    // fourth row up, outside the image. Under the sanitizers a read beyond the buffer fails the test.
    Detector d;
    Maps m(8, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            m.set(x, y, 100, 0);
    m.set(3, 3, 20, 0);
    m.set(3, 4, 20, 0);
    d.canny->NonMaxSuppress16(m.mag, m.dir, m.edges, 5);
    const CImage want = referenceNms(m.mag, m.dir, 5, true);
    EXPECT_EQ(differences(m.edges, want), 0);
    EXPECT_EQ(m.edge(3, 2), 0); // the plateau reaches the border: no maximum
}

TEST(CannySuppressTest, MatchesThePlainReferenceOnRandomAndRealGradients) {
    std::mt19937 rng(7);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Detector d;
        Maps m(40 + 4 * round, 31 + round);
        // Few magnitude levels, so that plateaus and equal neighbours are common.
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                m.set(x, y, static_cast<int>(rng() % 6) * 20,
                      rng() % 5 == 0 ? 254 : static_cast<int>(rng() % 16));
        for (bool odd : {true, false}) {
            if (odd)
                d.canny->NonMaxSuppress16(m.mag, m.dir, m.edges, 20);
            else
                d.canny->NonMaxSuppress16Plain(m.mag, m.dir, m.edges, 20);
            EXPECT_EQ(differences(m.edges, referenceNms(m.mag, m.dir, 20, odd)), 0) << odd;
        }
    }
    // A drawn scene through gradient kind 4: discs and bars at many angles.
    Detector d;
    CImage src = gray(123, 97, [](int x, int y) {
        const int dx = x - 60, dy = y - 45;
        int v = dx * dx + dy * dy < 900 ? 200 : 40;
        if ((x + 2 * y) % 37 < 6)
            v = 120;
        return v;
    });
    CImage mag, dir, edges;
    d.canny->GradMagDir4x4(src, mag, dir);
    d.canny->NonMaxSuppress16(mag, dir, edges, 5);
    EXPECT_GT(
        std::count_if(edges.GetBits(), edges.GetBits() + edges.GetSize(), [](BYTE v) { return v == 128; }),
        100);
    EXPECT_EQ(differences(edges, referenceNms(mag, dir, 5, true)), 0);
}

TEST(CannySuppressTest, ImagesOfUnequalSpanAreRefused) {
    Detector d;
    CImage mag(16, 8, 16), dir(12, 8, 8), edges;
    d.canny->NonMaxSuppress16(mag, dir, edges, 5);
    EXPECT_EQ(edges.GetWidth(), 16);
    EXPECT_EQ(std::count(edges.GetBits(), edges.GetBits() + edges.GetSize(), 0), int(edges.GetSize()));
    CImage mag8(16, 8, 8);
    d.canny->NonMaxSuppress16(mag8, dir, edges, 5);
    EXPECT_EQ(std::count(edges.GetBits(), edges.GetBits() + edges.GetSize(), 0), int(edges.GetSize()));
}

// ---- Automatic edge threshold ------------------------------------------------------------------------

namespace {

struct Threshold {
    int t, peak, minima, firstMinimum;
};

Threshold runThreshold(const std::vector<std::pair<int, int>>& bins, int pixels) {
    Detector d;
    std::vector<uint32_t> h(Canny::kHistBins), s(Canny::kHistBins, 77);
    for (auto [bin, count] : bins)
        h[bin] = count;
    d.canny->m_nPixelCount = pixels;
    d.canny->FindEdgeThreshold(h.data(), s.data(), Canny::kThresholdBins);
    EXPECT_EQ(s[0], 0u);
    EXPECT_EQ(s[Canny::kThresholdBins], 0u);
    return {d.canny->m_nEdgeThreshold, d.canny->m_nFirstPeak, d.canny->m_nMinimaCount,
            d.canny->m_nMinimaCount ? d.canny->m_Minima[0] : -1};
}

std::vector<std::pair<int, int>> run(int from, int to, int count) {
    std::vector<std::pair<int, int>> v;
    for (int i = from; i <= to; ++i)
        v.emplace_back(i, count);
    return v;
}

std::vector<std::pair<int, int>> join(std::vector<std::pair<int, int>> a,
                                      const std::vector<std::pair<int, int>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(CannySuppressTest, EdgeThresholdCases) {
    // A valley of strictly falling and rising bins with its minimum at 20, and a strong hill at 100.
    std::vector<std::pair<int, int>> valley;
    for (int i = 5; i <= 35; ++i)
        valley.emplace_back(i, 10 + 10 * std::abs(i - 20));
    valley = join(valley, run(99, 101, 1000));

    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> bins;
        int pixels;
        Threshold want;
    };
    const Case cases[] = {
        // Smooths to 100 in bins 19..21; no strict peak (p = 1), no minimum; A_high = 300 + 30, the mean
        // 6000 / 330 = 18.
        {"one magnitude", {{20, 300}}, 10000, {18, 1, 0, -1}},
        {"empty histogram", {}, 10000, {10, 1, 0, -1}},
        // Half the image above the mean (38) but 4 x p = 4 lies below it: kept.
        {"tail beyond the peak limit", run(40, 44, 100), 1000, {38, 1, 0, -1}},
        // Noise hill peaking at 10, edges at 30..34 covering half the image: the mean 22 is raised until
        // less than a tenth lies above: bin 33.
        {"tail raised", join({{9, 150}, {10, 300}, {11, 150}}, run(30, 34, 100)), 1000, {33, 10, 0, -1}},
        // The same with the noise peak at 8: the raise stops at 4 x 8 = 32.
        {"tail raised to the limit",
         join({{7, 150}, {8, 300}, {9, 150}}, run(30, 34, 100)),
         1000,
         {32, 8, 0, -1}},
        // The mean lies far above the valley: the first minimum bounds the threshold.
        {"first minimum", valley, 1000000, {20, 6, 1, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Threshold got = runThreshold(c.bins, c.pixels);
        EXPECT_EQ(got.t, c.want.t);
        EXPECT_EQ(got.peak, c.want.peak);
        EXPECT_EQ(got.minima, c.want.minima);
        EXPECT_EQ(got.firstMinimum, c.want.firstMinimum);
    }
}

TEST(CannySuppressTest, EdgeThresholdWritesTheSmoothedHistogram) {
    Detector d;
    std::vector<uint32_t> h(Canny::kHistBins), s(Canny::kHistBins);
    h[10] = 9;
    h[11] = 3;
    h[4000] = 30; // read as the right neighbour of the last bin only
    d.canny->m_nPixelCount = 100;
    d.canny->FindEdgeThreshold(h.data(), s.data(), Canny::kThresholdBins);
    EXPECT_EQ(s[9], 3u);
    EXPECT_EQ(s[10], 4u);
    EXPECT_EQ(s[11], 4u);
    EXPECT_EQ(s[12], 1u);
    EXPECT_EQ(s[3999], 10u);
    EXPECT_EQ(s[4000], 0u);
}
