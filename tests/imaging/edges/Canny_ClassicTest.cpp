// The classic Canny chain, the directional tracers, ring-mean suppression and thinning: a vertical step,
// the hysteresis thresholds, deep growth without recursion, chain lengths, ring offsets after another
// suppression and the thinning rules.
#include "imaging/edges/CannyFixtures.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using canny_fixtures::Detector;
using canny_fixtures::Maps;
using namespace fixtures;

namespace {

// Columns holding value v in row y.
std::vector<int> columnsOf(const CImage& img, int y, int v) {
    std::vector<int> xs;
    for (int x = 0; x < img.GetWidth(); ++x)
        if (px8(img, x, y) == v)
            xs.push_back(x);
    return xs;
}

} // namespace

TEST(CannyClassicTest, ClassicChainKeepsOneColumnOfAVerticalStep) {
    Detector d;
    CImage src = verticalStep(40, 30, 20, 0, 200), edges;
    d.canny->ClassicCanny(src, 1.4f, 5, 20, edges);
    ASSERT_EQ(edges.GetWidth(), 40);
    for (int y = 4; y <= 25; ++y) {
        SCOPED_TRACE(y);
        const std::vector<int> xs = columnsOf(edges, y, 255);
        ASSERT_EQ(xs.size(), 1u);
        EXPECT_NEAR(xs[0], 19, 1);
    }
    EXPECT_EQ(countValue(edges, 255) + countValue(edges, 0), 40 * 30);
}

TEST(CannyClassicTest, GaussianSmoothingRunsRowsThenColumns) {
    Detector d;
    CImage img = verticalStep(20, 12, 10, 0, 256 - 1);
    const CImage before(img);
    d.canny->GaussianSmooth(img, 1.4f);
    // Rows: x = 3 .. width - 4 smoothed, the three columns at each side kept; columns do not change a
    // vertical step.
    const int k[7] = {7, 27, 57, 74, 57, 27, 7};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            int want = px8(before, x, y);
            if (x >= 3 && x <= 16) {
                int sum = 0;
                for (int i = 0; i < 7; ++i)
                    sum += k[i] * px8(before, x - 3 + i, y);
                want = std::min(sum >> 8, 255);
            }
            ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
        }
    // A depth other than 8 bits is left alone.
    CImage colour = noise(16, 16, 24, 1), copy(colour);
    d.canny->GaussianSmooth(colour, 1.4f);
    EXPECT_TRUE(samePixels(colour, copy));
}

TEST(CannyClassicTest, HysteresisGrowsOnlyAboveLow) {
    struct Case {
        const char* name;
        int neighbour;
        bool grown;
    };
    const Case cases[] = {{"equal to low", 5, false}, {"low + 1", 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        CImage mag(16, 8, 8), edges(16, 8, 8);
        px8(mag, 5, 4) = 30; // at or above high: a seed
        px8(mag, 6, 4) = static_cast<BYTE>(c.neighbour);
        px8(mag, 7, 4) = 15; // below high: reached only through the neighbour
        for (int x = 5; x <= 7; ++x)
            px8(edges, x, 4) = 128;
        uint32_t hist[256];
        d.canny->ApplyHysteresis(mag, hist, 5, 20, edges);
        EXPECT_EQ(px8(edges, 5, 4), 255);
        EXPECT_EQ(px8(edges, 6, 4), c.grown ? 255 : 0);
        EXPECT_EQ(px8(edges, 7, 4), c.grown ? 255 : 0);
        EXPECT_EQ(hist[4], 0u); // bins below low are cleared
    }
}

TEST(CannyClassicTest, HysteresisGrowthIsIterative) {
    // A serpentine of candidates of about 130,000 pixels grown from one seed: a recursive growth would
    // go that deep.
    Detector d;
    const int w = 512, h = 512;
    CImage mag(w, h, 8), edges(w, h, 8);
    int drawn = 0;
    for (int y = 2, row = 0; y <= h - 3; y += 2, ++row) {
        for (int x = 2; x <= w - 3; ++x) {
            px8(mag, x, y) = 50;
            px8(edges, x, y) = 128;
            ++drawn;
        }
        if (y + 2 <= h - 3) {
            const int x = row % 2 ? 2 : w - 3;
            px8(mag, x, y + 1) = 50;
            px8(edges, x, y + 1) = 128;
            ++drawn;
        }
    }
    px8(mag, 2, 2) = 200;
    d.canny->ApplyHysteresis(mag, nullptr, 10, 100, edges);
    EXPECT_EQ(countValue(edges, 255), drawn);
}

TEST(CannyClassicTest, SmoothedChainLeavesTheMagnitudeInTheSource) {
    Detector d;
    CImage src = verticalStep(40, 30, 20, 20, 220), edges;
    uint32_t hist[256] = {};
    d.canny->SmoothedCanny(src, edges, hist);
    EXPECT_GT(countValue(edges, 255), 20);
    // The source now holds the Sobel magnitude: dark away from the step.
    EXPECT_EQ(px8(src, 5, 15), 0);
    EXPECT_GT(px8(src, 19, 15), 50);
}

TEST(CannyClassicTest, TracerOf16CodesKeepsChainsOfFivePixels) {
    for (int length : {4, 5}) {
        SCOPED_TRACE(length);
        Detector d;
        Maps m(32, 16);
        for (int i = 0; i < length; ++i)
            m.candidate(6 + i, 8, 100, 0);
        uint32_t hist[256];
        d.canny->TraceEdges16(m.mag, m.dir, m.edges, hist);
        EXPECT_EQ(m.countEdge(0), length == 5 ? 32 * 16 - 5 : 32 * 16);
        if (length == 5) {
            EXPECT_EQ(m.edge(6, 8), Canny::kChainStart);
            EXPECT_EQ(m.edge(10, 8), Canny::kChainEnd);
        }
    }
}

TEST(CannyClassicTest, DirectionalDriversTraceEdges) {
    Detector d;
    CImage src = gray(64, 48, [](int x, int y) { return x >= 20 && x < 44 && y >= 12 && y < 36 ? 210 : 30; });
    {
        CImage s(src), mag, edges;
        uint32_t hist[256];
        d.canny->DirectionalCanny16(s, mag, edges, 1, hist, 5);
        EXPECT_GT(countValue(edges, 255) + countValue(edges, 250) + countValue(edges, 251), 60);
        EXPECT_EQ(countValue(edges, 128), 0);
        // Buffer 5: suppression only.
        CImage s2(src), mag2, edges2;
        d.canny->DirectionalCanny16(s2, mag2, edges2, 5, hist, 5);
        EXPECT_GT(countValue(edges2, 128), 60);
    }
    {
        TraceCapture trace;
        CImage s(src), mag, edges;
        uint32_t hist[256];
        d.canny->DirectionalCanny8(s, mag, edges, 0, hist, 8);
        EXPECT_GT(countValue(edges, 255), 20);
        EXPECT_EQ(countValue(edges, 255) + countValue(edges, 0), 64 * 48);
        EXPECT_TRUE(trace.contains("Average Grad = "));
    }
}

TEST(CannyClassicTest, EightCodeSuppressionBoundsItsDirectionBytes) {
    Detector d;
    CImage mag(16, 12, 8), dir(16, 12, 8), edges;
    // A horizontal ridge (row 6) with direction byte 2 (one row up), and the same with bytes without an
    // offset.
    for (int x = 0; x < 16; ++x) {
        px8(mag, x, 5) = 20;
        px8(mag, x, 6) = 80;
        px8(mag, x, 7) = 20;
    }
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 12; ++y)
            px8(dir, x, y) = x < 8 ? 2 : 200;
    d.canny->NonMaxSuppress8(mag, dir, edges, 8);
    EXPECT_EQ(columnsOf(edges, 6, 128), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(countValue(edges, 128), 6);
}

TEST(CannyClassicTest, RingSuppressionUsesItsOwnOffsetsAfterAnotherSuppression) {
    Detector d;
    Maps m(24, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            m.set(x, y, x == 10 ? 90 : (x == 9 || x == 11 ? 40 : 10), 4);
    // The 16-code suppression builds its lists for this span first.
    CImage e16;
    d.canny->NonMaxSuppress16(m.mag, m.dir, e16, 5);
    CImage rings;
    d.canny->NonMaxSuppressRings(m.mag, m.dir, rings, 5);
    const int span16 = m.mag.GetSpan() / 2;
    EXPECT_EQ(d.canny->m_nRingSpan, span16);
    for (int code = 0; code < 16; ++code)
        for (int r = 0; r < 3; ++r) {
            const NMS_RING& ring = d.canny->m_Rings[code][r];
            for (int i = 0; i < ring.count; ++i)
                ASSERT_EQ(ring.offset[i], ring.step[i][0] - ring.step[i][1] * span16) << code << " " << r;
        }
    for (int y = 2; y <= 9; ++y)
        EXPECT_EQ(columnsOf(rings, y, 128), std::vector<int>{10}) << y;
    EXPECT_EQ(countValue(rings, 128), 8);
}

TEST(CannyClassicTest, RingSuppressionStopsAtTheBorder) {
    // A plateau along code 0 reaching the top row: the third ring of a pixel in row 2 lies outside.
    Detector d;
    Maps m(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            m.set(x, y, y <= 2 ? 100 : 10, 0);
    CImage rings;
    d.canny->NonMaxSuppressRings(m.mag, m.dir, rings, 5);
    EXPECT_EQ(countValue(rings, 128), 0);
}

TEST(CannyClassicTest, ThinningRules) {
    Detector d;
    // An isolated set pixel goes in the first pass.
    CImage dot(12, 12, 8);
    px8(dot, 5, 5) = 200;
    d.canny->ThinEdges(dot);
    EXPECT_EQ(px8(dot, 5, 5), 32);
    // A one-pixel line stays: its ends have one neighbour, its inner pixels two transitions.
    CImage line(16, 12, 8);
    for (int x = 3; x <= 12; ++x)
        px8(line, x, 6) = 255;
    const CImage lineBefore(line);
    d.canny->ThinEdges(line);
    EXPECT_TRUE(samePixels(line, lineBefore));
    // A solid block thins, keeps some set pixels and never sets new ones.
    CImage block(20, 20, 8);
    for (int y = 5; y <= 14; ++y)
        for (int x = 5; x <= 14; ++x)
            px8(block, x, y) = 255;
    d.canny->ThinEdges(block);
    EXPECT_GT(countValue(block, 255), 0);
    EXPECT_GT(countValue(block, 32), 0);
    EXPECT_EQ(countValue(block, 255) + countValue(block, 32) + countValue(block, 0), 400);
    // Other depths are left alone.
    CImage wide = noise(12, 12, 16, 2), copy(wide);
    d.canny->ThinEdges(wide);
    EXPECT_TRUE(samePixels(wide, copy));
}

TEST(CannyClassicTest, NonGreySourcesAreLeftAlone) {
    Detector d;
    CImage colour = noise(24, 16, 24, 4), copy(colour);
    CImage edges(4, 4, 8);
    edges.Set(9);
    d.canny->ClassicCanny(colour, 1.4f, 5, 20, edges);
    d.canny->SmoothedCanny(colour, edges, nullptr);
    d.canny->DirectionalCanny8(colour, edges, edges, 0, nullptr, 8);
    EXPECT_TRUE(samePixels(colour, copy));
    EXPECT_EQ(edges.GetWidth(), 4);
    EXPECT_EQ(px8(edges, 1, 1), 9);
}
