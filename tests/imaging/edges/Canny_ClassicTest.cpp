// The classic Canny chain, the directional tracers, ring-mean suppression and thinning: a vertical step,
// the hysteresis thresholds, deep growth without recursion, chain lengths, ring offsets after another
// suppression and the thinning rules.
#include "imaging/edges/CannyFixtures.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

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

// Compares the window of img from (x0, y0) with a picture, one string per row: '.' 0, '#' 255, 'a' 250,
// 'b' 251, 'c' 128. Pixels outside the window must all be 0.
void expectPicture(const CImage& img, int x0, int y0, const std::vector<const char*>& rows) {
    auto valueOf = [](char c) {
        return c == '#' ? 255 : c == 'a' ? 250 : c == 'b' ? 251 : c == 'c' ? 128 : 0;
    };
    int inWindow = 0;
    for (size_t r = 0; r < rows.size(); ++r)
        for (int x = 0; rows[r][x]; ++x) {
            const int want = valueOf(rows[r][x]);
            inWindow += want != 0;
            EXPECT_EQ(px8(img, x0 + x, y0 + static_cast<int>(r)), want) << "at " << x0 + x << "," << y0 + r;
        }
    EXPECT_EQ(img.GetWidth() * img.GetHeight() - countValue(img, 0), inWindow) << "marks outside the window";
}

// A plain classic Canny written from its steps: the 7-tap smoothing of rows then columns (three pixels at
// each end kept), central differences, the magnitude sqrt((gx^2 + gy^2) / 2), suppression against the
// magnitudes interpolated bilinearly one unit step along the gradient on both sides (a tie kept ahead
// only), and 8-connected
// growth inside the border from the candidates at or above high through those above low. 255 marks an
// edge.
std::vector<BYTE> referenceClassicCanny(const CImage& src, int low, int high) {
    const int w = src.GetWidth(), h = src.GetHeight();
    auto idx = [w](int x, int y) { return static_cast<size_t>(y) * w + x; };
    std::vector<int> in(idx(0, h)), rowPass, smooth;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            in[idx(x, y)] = px8(src, x, y);
    const int k[7] = {7, 27, 57, 74, 57, 27, 7};
    rowPass = in;
    for (int y = 0; y < h; ++y)
        for (int x = 3; x <= w - 4; ++x) {
            int sum = 0;
            for (int i = 0; i < 7; ++i)
                sum += k[i] * in[idx(x - 3 + i, y)];
            rowPass[idx(x, y)] = std::min(sum >> 8, 255);
        }
    smooth = rowPass;
    for (int y = 3; y <= h - 4; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int i = 0; i < 7; ++i)
                sum += k[i] * rowPass[idx(x, y - 3 + i)];
            smooth[idx(x, y)] = std::min(sum >> 8, 255);
        }
    std::vector<float> mag(idx(0, h), 0.0f), gx(idx(0, h), 0.0f), gy(idx(0, h), 0.0f);
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x) {
            const float a = static_cast<float>(smooth[idx(x + 1, y)] - smooth[idx(x - 1, y)]);
            const float b = static_cast<float>(smooth[idx(x, y + 1)] - smooth[idx(x, y - 1)]);
            gx[idx(x, y)] = a, gy[idx(x, y)] = b;
            mag[idx(x, y)] = std::min(std::sqrt((a * a + b * b) / 2.0f), 255.0f);
        }
    auto magAt = [&](float x, float y) {
        const int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, w - 2);
        const int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, h - 2);
        const float fx = x - x0, fy = y - y0;
        return (1 - fy) * ((1 - fx) * mag[idx(x0, y0)] + fx * mag[idx(x0 + 1, y0)]) +
               fy * ((1 - fx) * mag[idx(x0, y0 + 1)] + fx * mag[idx(x0 + 1, y0 + 1)]);
    };
    constexpr BYTE kCand = 128, kEdge = 255;
    std::vector<BYTE> e(idx(0, h), 0);
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x) {
            const float m = mag[idx(x, y)];
            if (m <= 0)
                continue;
            const float n = std::hypot(gx[idx(x, y)], gy[idx(x, y)]);
            const float fwd = magAt(x + gx[idx(x, y)] / n, y + gy[idx(x, y)] / n);
            const float back = magAt(x - gx[idx(x, y)] / n, y - gy[idx(x, y)] / n);
            // Of a two-pixel plateau across a step only the pixel whose lower neighbour lies behind it stays.
            if (m >= fwd && m > back)
                e[idx(x, y)] = kCand;
        }
    std::vector<int> stack;
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x)
            if (e[idx(x, y)] == kCand && std::lround(mag[idx(x, y)]) >= high) {
                e[idx(x, y)] = kEdge;
                stack.push_back(static_cast<int>(idx(x, y)));
            }
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int qx = p % w + dx, qy = p / w + dy;
                if (qx < 1 || qy < 1 || qx > w - 2 || qy > h - 2 || e[idx(qx, qy)] != kCand ||
                    std::lround(mag[idx(qx, qy)]) <= low)
                    continue;
                e[idx(qx, qy)] = kEdge;
                stack.push_back(static_cast<int>(idx(qx, qy)));
            }
    }
    for (BYTE& v : e)
        v = v == kEdge ? kEdge : 0;
    return e;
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

TEST(CannyClassicTest, ClassicChainEdgesTheSquaresBorderRing) {
    // The square x 20 .. 43, y 12 .. 35 of 210 on 30: every pixel of its border ring is an edge, nothing
    // else.
    Detector d;
    CImage src = gray(64, 48, [](int x, int y) { return x >= 20 && x < 44 && y >= 12 && y < 36 ? 210 : 30; });
    CImage edges;
    d.canny->ClassicCanny(src, 1.4f, 5, 20, edges);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inSquare = x >= 20 && x <= 43 && y >= 12 && y <= 35;
            const bool ring = inSquare && (x == 20 || x == 43 || y == 12 || y == 35);
            ASSERT_EQ(px8(edges, x, y), ring ? 255 : 0) << x << "," << y;
        }
}

TEST(CannyClassicTest, ClassicChainAgreesWithAPlainReference) {
    // A disc, a sloping bar and a faint box on a dark ground. The chain's magnitudes come from a table
    // that rounds the square root in steps, and its suppression breaks ties on one side: the two may
    // differ by a pixel along an edge, so every edge of one lies within one pixel of an edge of the other
    // and the counts agree within 3 %.
    const int w = 96, h = 72;
    const CImage src = gray(w, h, [](int x, int y) {
        const bool disc = (x - 30) * (x - 30) + (y - 34) * (y - 34) <= 15 * 15;
        const bool bar = std::abs((y - 20) - (x - 60) / 3) <= 4 && x >= 55 && x <= 88;
        const bool faint = x >= 60 && x <= 85 && y >= 45 && y <= 62;
        return disc ? 200 : bar ? 150 : faint ? 70 : 40;
    });
    struct Case {
        int low, high;
    };
    for (const Case c : {Case{5, 20}, Case{2, 8}, Case{10, 40}}) {
        SCOPED_TRACE(std::to_string(c.low) + " / " + std::to_string(c.high));
        Detector d;
        CImage s(src), edges;
        d.canny->ClassicCanny(s, 1.4f, static_cast<float>(c.low), static_cast<float>(c.high), edges);
        const std::vector<BYTE> want = referenceClassicCanny(src, c.low, c.high);
        auto isEdge = [&](bool ours, int x, int y) {
            return x >= 0 && y >= 0 && x < w && y < h &&
                   (ours ? px8(edges, x, y) == 255 : want[static_cast<size_t>(y) * w + x] == 255);
        };
        auto nearEdge = [&](bool ours, int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (isEdge(ours, x + dx, y + dy))
                        return true;
            return false;
        };
        int ours = 0, theirs = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (isEdge(true, x, y)) {
                    ++ours;
                    EXPECT_TRUE(nearEdge(false, x, y))
                        << "edge without a reference edge at " << x << "," << y;
                }
                if (isEdge(false, x, y)) {
                    ++theirs;
                    EXPECT_TRUE(nearEdge(true, x, y)) << "reference edge missed at " << x << "," << y;
                }
            }
        EXPECT_GT(theirs, 150);
        EXPECT_NEAR(ours, theirs, 0.03 * theirs);
    }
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
    // The 16-code driver's ring runs on the ground above and left of the square (row 11, column 19) and
    // on the square's own last row and column (row 35, column 43); the window shown starts at (16, 11).
    {
        CImage s(src), mag, edges;
        uint32_t hist[256];
        d.canny->DirectionalCanny16(s, mag, edges, 1, hist, 5);
        // Traced: the ring without three of its inner corner pixels, the chain starting (250) and ending
        // (251) at the lower left corner.
        expectPicture(edges, 16, 11, {"....#######################.....", "...#.......................#....",
                                      "...#.......................#....", "...#.......................#....",
                                      "...#.......................#....", "...#.......................#....",
                                      "...#.......................#....", "...#.......................#....",
                                      "...#.......................#....", "...#.......................#....",
                                      "...#.......................#....", "...#.......................#....",
                                      "...#.......................#....", "...#.......................#....",
                                      "...#.......................#....", "...#.......................#....",
                                      "...#.......................#....", "...#.......................#....",
                                      "...#.......................#....", "...#.......................#....",
                                      "...#.......................#....", "...#.......................#....",
                                      "...#.......................#....", "...#b......................#....",
                                      "....#a#####################....."});
        // Buffer 5: suppression only, every pixel of the ring a candidate.
        CImage s2(src), mag2, edges2;
        d.canny->DirectionalCanny16(s2, mag2, edges2, 5, hist, 5);
        expectPicture(edges2, 16, 11, {"....ccccccccccccccccccccccc.....", "...cc.....................cc....",
                                       "...c.......................c....", "...c.......................c....",
                                       "...c.......................c....", "...c.......................c....",
                                       "...c.......................c....", "...c.......................c....",
                                       "...c.......................c....", "...c.......................c....",
                                       "...c.......................c....", "...c.......................c....",
                                       "...c.......................c....", "...c.......................c....",
                                       "...c.......................c....", "...c.......................c....",
                                       "...c.......................c....", "...c.......................c....",
                                       "...c.......................c....", "...c.......................c....",
                                       "...c.......................c....", "...c.......................c....",
                                       "...c.......................c....", "...cc.....................cc....",
                                       "....ccccccccccccccccccccccc....."});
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
