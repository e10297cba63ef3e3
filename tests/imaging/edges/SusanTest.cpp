// SUSAN: the brightness table, the circular mask, smoothing against a direct reference, the USAN
// response and the edge detector on drawn steps.
#include "imaging/edges/Susan.h"

#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

using namespace fixtures;

// Checks a SUSAN implementation from its lookup tables up to finished edge drawings, using small
// synthetic images whose correct result can be worked out by hand. The table and mask are probed
// first through accessors, because the smoothing and edge results build on the same ideas of
// brightness similarity and circular neighbourhood. Smoothing and EdgeImage overwrite the image
// they are given, so tests that need the input afterwards copy it beforehand. MaskImage and
// EdgeImage also fill a second image with the response. The lower-level path is run by hand in one
// test: SetupBrightnessLut, then Edges to get response and code images, then EdgeDraw to paint the
// codes.
TEST(SusanTest, BrightnessTable) {
    Susan s;
    struct Case {
        float t, form;
        int d, expected;
    };
    const Case cases[] = {
        {10, 6, 0, 100},  {10, 6, 10, 36}, {10, 6, -10, 36}, {10, 6, 12, 5},   {10, 6, -12, 5},
        {10, 6, 13, 0},   {10, 6, -13, 0}, {10, 6, 256, 0},  {10, 6, -256, 0}, {10, 3, 10, 36},
        {10, 3, -10, 36}, {10, 3, 16, 1},  {10, 3, -16, 1},  {20, 2, 20, 36},  {20, 2, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " form " << c.form << " d " << c.d);
        s.SetupBrightnessLut(c.t, c.form, 0);
        // The expected values fit 100 * exp(-|d / t|^form) cut down to an integer. For t 10, form
        // 6, d 12: 1.2^6 is about 2.99, exp(-2.99) about 0.0505, so 5. At d = t the form drops out
        // and 100 / e = 36.8 gives 36; rounding would give 37.
        EXPECT_EQ(s.Brightness(c.d), c.expected);
    }
    // The table falls with |d| and is symmetric.
    s.SetupBrightnessLut(10, 3, 0);
    // Differences of two 8-bit pixels span -255 to 255, so running to 256 covers each index a
    // pixel pair can produce, plus one.
    for (int d = 1; d <= 256; ++d) {
        ASSERT_LE(s.Brightness(d), s.Brightness(d - 1)) << d;
        ASSERT_EQ(s.Brightness(d), s.Brightness(-d)) << d;
    }
}

TEST(SusanTest, CircularMask) {
    Susan s;
    // One object serves all the radii, going up and down in size, so a mask left over from a
    // larger radius would show up as points beyond the reach of the next one.
    for (float radius : {2.0f, 2.8f, 1.0f, 0.3f, 5.5f}) {
        SCOPED_TRACE(radius);
        s.MakeCircularMask(radius, 64);
        const int n = s.MaskPointCount();
        ASSERT_GT(n, 0);
        ASSERT_LE(n, Susan::kMaxMaskPoints);
        std::set<std::pair<int, int>> points;
        // The farthest a point may lie from the centre along either axis. Radii below 1 count as
        // 1, and halves round away from zero: 2.8 gives 3 and 5.5 gives 6.
        const int reach = static_cast<int>(std::lround(std::max(1.0f, radius)));
        for (int i = 0; i < n; ++i) {
            const int dx = s.MaskDx(i), dy = s.MaskDy(i);
            EXPECT_FALSE(dx == 0 && dy == 0) << "no centre point";
            EXPECT_LE(std::max(std::abs(dx), std::abs(dy)), reach);
            // Offsets are steps through a buffer whose rows are 64 apart: dy -1, dx 2 gives -62.
            // They are only valid for the span the mask was built with.
            EXPECT_EQ(s.MaskOffset(i), dy * 64 + dx);
            EXPECT_TRUE(points.insert({dy, dx}).second) << "each point once";
            if (i > 0) {
                EXPECT_LT(std::make_pair(s.MaskDy(i - 1), s.MaskDx(i - 1)), std::make_pair(dy, dx))
                    << "sorted by dy, then dx";
            }
        }
        // The two checks together also force (-dy, dx) to be present, so each point implies its
        // reflections in both axes.
        for (const auto& [dy, dx] : points) {
            EXPECT_TRUE(points.count({-dy, -dx})) << "point symmetric " << dx << "," << dy;
            EXPECT_TRUE(points.count({dy, -dx})) << "mirror symmetric " << dx << "," << dy;
        }
    }
    // Radius 1 (and anything below it): the 8 neighbours.
    s.MakeCircularMask(0.5f, 64);
    EXPECT_EQ(s.MaskPointCount(), 8);

    // Built once for the same radius and span; a new span builds again.
    Susan fresh;
    fresh.MakeCircularMask(2.0f, 100);
    fresh.MakeCircularMask(2.0f, 100);
    EXPECT_EQ(fresh.MaskBuilds(), 1);
    fresh.MakeCircularMask(2.0f, 104);
    EXPECT_EQ(fresh.MaskBuilds(), 2);
    // Reusing the mask built for span 100 would leave stale offsets that land on wrong pixels in
    // rows 104 apart.
    EXPECT_EQ(fresh.MaskOffset(0), fresh.MaskDy(0) * 104 + fresh.MaskDx(0));
}

namespace {

// Published SUSAN smoothing written out directly: every pixel at least `reach` from the border (the
// width is a multiple of 4, so the stored row is the image row) becomes the weighted mean of the others in
// its window, weighted by distance and brightness similarity; with no other contribution, the median of
// the 8 neighbours.
CImage referenceSmoothing(const CImage& src, int t, float dt) {
    // Results go to a copy while the reads stay on src, so no mean picks up an already smoothed
    // neighbour, and the border keeps its source values.
    CImage out(src);
    // For dt 1.4, 1.5 * 1.4 = 2.1 is cut to 2, giving a reach of 3 and a 7 x 7 window.
    const int reach = 1 + static_cast<int>(1.5f * dt);
    const int w = src.GetWidth(), h = src.GetHeight();
    // Similarity is cut, not rounded, so it reaches exactly 0 at a finite difference: with t 20, a
    // difference of 42 still weighs 1 and 43 weighs 0.
    auto bright = [t](int d) {
        const float r = static_cast<float>(d) / static_cast<float>(t);
        return static_cast<int>(100.0f * std::exp(-std::fabs(std::pow(r, 2.0f))));
    };
    for (int y = reach; y < h - reach; ++y) {
        for (int x = reach; x < w - reach; ++x) {
            const int c = px8(src, x, y);
            long long area = 0, total = 0;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    if (dx == 0 && dy == 0)
                        continue;
                    // Distance weights, unlike the similarity, are rounded by the added 0.5. For
                    // dt 1.4 a direct neighbour weighs 60, a pixel two away 13, and the window's
                    // corners 0.
                    const int dist = static_cast<int>(
                        100.0f * std::exp(-static_cast<float>(dx * dx + dy * dy) / (dt * dt)) + 0.5f);
                    const int b = px8(src, x + dx, y + dy);
                    area += dist * bright(c - b);
                    total += static_cast<long long>(dist) * bright(c - b) * b;
                }
            }
            // Zero weight means that no other pixel in the window is similar enough. The branch
            // also keeps the division below from dividing by zero.
            if (area == 0) {
                int p[8], k = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy)
                            p[k++] = px8(src, x + dx, y + dy);
                // With eight values the median is the mean of the fourth and fifth, halved in
                // integers. The neighbours are always inside the image because reach is at least
                // 1.
                std::sort(p, p + 8);
                px8(out, x, y) = static_cast<BYTE>((p[3] + p[4]) / 2);
            } else {
                px8(out, x, y) = static_cast<BYTE>(total / area);
            }
        }
    }
    return out;
}

} // namespace

TEST(SusanTest, SmoothingMatchesTheWeightedMean) {
    // Noise over a step: the mean stays on each side of the step.
    CImage img = gray(40, 24, [](int x, int y) { return (x < 20 ? 60 : 180) + ((x * 7 + y * 13) % 11) - 5; });
    // The pixels around it lie between 55 and 65, so the difference is at least 185 and each
    // similarity weight at t 20 is 0. The median must then fall in that same range, which is why
    // the test below expects less than 70.
    px8(img, 9, 9) = 250; // a lone speck: nothing resembles it, so the median replaces it
    const CImage want = referenceSmoothing(img, 20, 1.4f);
    Susan s;
    s.Smoothing(img, 20, false, 1.4f);
    EXPECT_TRUE(samePixels(img, want));
    EXPECT_LT(px8(img, 9, 9), 70);
    EXPECT_EQ(px8(img, 1, 1), px8(want, 1, 1)) << "the three-pixel frame keeps its values";
}

TEST(SusanTest, SmoothingRefusesWhatItCannotDo) {
    struct Case {
        const char* name;
        CImage img;
        float dt;
        const char* message;
    };
    // A reach of 3 needs 7 pixels in both directions, so 7 x 6 fails on its height alone. Distance
    // 16 has a reach of 25 and needs 51 pixels; the 64 x 64 image is large enough, so the distance
    // limit is what gets reported.
    Case cases[] = {
        {"6 x 6 image", noise(6, 6, 8, 1), 1.4f,
         "Mask size (1.5*distance_thresh+1=3) too big for image (6x6).\n"},
        {"7 x 6 image", noise(7, 6, 8, 2), 1.4f,
         "Mask size (1.5*distance_thresh+1=3) too big for image (7x6).\n"},
        {"distance 16", noise(64, 64, 8, 3), 16.0f,
         "Distance_thresh (16.000000) too big for integer arithmetic.\n"},
        {"24-bit", noise(16, 16, 24, 4), 1.4f, ""},
        {"distance 0", noise(16, 16, 8, 5), 0.0f, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage before(c.img);
        TraceCapture trace;
        Susan s;
        s.Smoothing(c.img, 20, false, c.dt);
        EXPECT_TRUE(samePixels(c.img, before));
        EXPECT_TRUE(trace.contains(c.message)) << trace.text();
    }
    TraceCapture trace;
    Susan s;
    CImage img = noise(64, 64, 8, 3);
    s.Smoothing(img, 20, false, 16.0f);
    // Equality rather than a search, so extra or reordered trace output fails too.
    EXPECT_EQ(trace.text(), "Distance_thresh (16.000000) too big for integer arithmetic.\n"
                            "Either reduce it to lt 15 or recompile with variable \"total\"\n"
                            "as a float: see top \"defines\" section.\n");
}

TEST(SusanTest, UniformImagesGiveNoResponseAndNoEdges) {
    for (int v : {0, 90, 255}) {
        SCOPED_TRACE(v);
        Susan s;
        CImage img = constant(30, 20, v);
        // The output starts with the wrong size, depth and content, so the checks below only pass
        // if the call replaces it.
        CImage out = noise(5, 5, 24, 9);
        s.MaskImage(img, out, 10, true, 2.0f);
        ASSERT_EQ(out.GetBitCount(), 8);
        ASSERT_EQ(out.GetWidth(), 30);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(px8(out, x, y), 0);

        // Spoiled again, otherwise the zeros left by MaskImage could pass for a result of
        // EdgeImage.
        out = noise(5, 5, 24, 9);
        s.EdgeImage(img, out, 10, false, 2.8f);
        ASSERT_EQ(out.GetBitCount(), 8);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 30; ++x) {
                ASSERT_EQ(px8(out, x, y), 0);
                ASSERT_EQ(px8(img, x, y), 255) << "no edges: all white";
            }
        }
    }
}

TEST(SusanTest, ResponseRisesAlongAStep) {
    Susan s;
    CImage img = verticalStep(30, 20, 15, 40, 200);
    CImage out;
    s.MaskImage(img, out, 10, true, 2.0f);
    // Columns 5 and 25 are farther from the step than the mask radius of 2, so their masks see a
    // single grey value.
    for (int y = 2; y < 18; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(px8(out, 5, y), 0);
        EXPECT_EQ(px8(out, 25, y), 0);
        // Next to the step half the mask is unlike the nucleus: u about 100 + 100 n / 2, well below the
        // threshold of 0.716 (100 n + 100).
        EXPECT_GT(px8(out, 14, y), 20);
        EXPECT_GT(px8(out, 15, y), 20);
    }
    // The two-pixel frame is never written.
    EXPECT_EQ(px8(out, 14, 0), 0);
    EXPECT_EQ(px8(out, 14, 1), 0);
}

TEST(SusanTest, EdgesOfDrawnStepsLieOnTheSteps) {
    struct Case {
        const char* name;
        CImage img;
        std::function<bool(int, int)> mayBe; // where an edge pixel may lie
        bool vertical;                       // the edge runs down the rows (else along them)
    };
    // A step lies between two columns or rows, and a mark on either side of it is accepted. The
    // one-pixel line at 16 may be marked on itself or on a direct neighbour.
    Case cases[] = {
        {"vertical step", verticalStep(32, 24, 16, 40, 200), [](int x, int) { return x == 15 || x == 16; },
         true},
        {"horizontal step", horizontalStep(32, 24, 12, 200, 40),
         [](int, int y) { return y == 11 || y == 12; }, false},
        {"thin line", gray(32, 24, [](int x, int) { return x == 16 ? 220 : 60; }),
         [](int x, int) { return std::abs(x - 16) <= 1; }, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Susan s;
        CImage out;
        s.EdgeImage(c.img, out, 10, false, 2.8f);
        const int w = c.img.GetWidth(), h = c.img.GetHeight();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const BYTE v = px8(c.img, x, y);
                ASSERT_TRUE(v == 0 || v == 255);
                if (v == 0) {
                    EXPECT_TRUE(c.mayBe(x, y)) << "stray edge at " << x << "," << y;
                    EXPECT_GT(px8(out, x, y), 0) << "an edge has a response";
                }
            }
        }
        // Every row (column) within the detector's reach meets the edge.
        const int along = c.vertical ? h : w, across = c.vertical ? w : h;
        for (int i = 4; i < along - 4; ++i) {
            bool found = false;
            for (int k = 0; k < across && !found; ++k) {
                const int x = c.vertical ? k : i, y = c.vertical ? i : k;
                found = px8(c.img, x, y) == 0;
            }
            EXPECT_TRUE(found) << "no edge at " << i;
        }
    }
}

TEST(SusanTest, EdgesRecordCodesAndResponse) {
    Susan s;
    // Edges takes no brightness threshold of its own, so the table has to be set up before the
    // call.
    s.SetupBrightnessLut(10, 3, 0);
    CImage img = verticalStep(32, 24, 16, 40, 200);
    CImage response, mid;
    s.Edges(img, response, mid, Susan::kEdgeMaxNo);
    ASSERT_EQ(response.GetBitCount(), 16);
    ASSERT_EQ(mid.GetBitCount(), 8);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Three pixels on each side: columns 0 to 2 and 29 to 31, rows 0 to 2 and 21 to 23.
            const bool frame = x < 3 || y < 3 || x > 28 || y > 20;
            if (frame) {
                ASSERT_EQ(px16(response, x, y), 0) << x << "," << y;
            }
            const BYTE code = px8(mid, x, y);
            // 100 marks a pixel without an edge. The edge codes 1 and 2 are both below 8, the
            // limit the later checks use to recognise an edge.
            ASSERT_TRUE(code == 100 || code == 1 || code == 2) << int(code);
            if (code != 100) {
                ASSERT_TRUE(x == 15 || x == 16) << x;
            }
        }
        if (y >= 4 && y < 20) {
            EXPECT_TRUE(px8(mid, 15, y) < 8 || px8(mid, 16, y) < 8) << "row " << y;
        }
    }

    // Drawing mode 0 frames each edge pixel in white before blackening the edges.
    CImage canvas = constant(32, 24, 128);
    s.EdgeDraw(canvas, mid, 0);
    int framed = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            const BYTE v = px8(canvas, x, y);
            if (px8(mid, x, y) < 8) {
                // Edge pixels touch one another down the step, so each lies in the white frame of
                // its neighbours. Blackening has to come after all the framing, or a later frame
                // would wipe out an earlier edge pixel.
                ASSERT_EQ(v, 0);
            } else if (x >= 14 && x <= 17 && y >= 3 && y <= 20) {
                // Edges sit in columns 15 and 16, so a frame one pixel wide reaches 14 to 17. Both
                // values are allowed because an edge in only one of the two columns leaves the far
                // side grey.
                ASSERT_TRUE(v == 255 || v == 128);
                framed += v == 255;
            } else {
                ASSERT_EQ(v, 128) << x << "," << y;
            }
        }
    }
    EXPECT_GE(framed, 16) << "the neighbours of the edge pixels are white";
    // Edges at the very border are framed without writing outside the image.
    CImage corner = constant(8, 8, 128);
    CImage codes = constant(8, 8, 100);
    // Most neighbours of a corner pixel fall outside the 8 x 8 image; the diagonal ones checked
    // below, (1, 1) and (6, 6), are inside and must still turn white.
    px8(codes, 0, 0) = 1;
    px8(codes, 7, 7) = 2;
    s.EdgeDraw(corner, codes, 0);
    EXPECT_EQ(px8(corner, 0, 0), 0);
    EXPECT_EQ(px8(corner, 1, 1), 255);
    EXPECT_EQ(px8(corner, 6, 6), 255);
    EXPECT_EQ(px8(corner, 7, 7), 0);
}

TEST(SusanTest, OtherDepthsAreLeftAlone) {
    Susan s;
    for (int bits : {1, 16, 24}) {
        SCOPED_TRACE(bits);
        CImage img = noise(20, 20, bits, 11);
        // Differs from the input in size and depth, so an output that was reallocated or cleared
        // before the depth was checked would not match its copy.
        CImage out = noise(4, 4, 8, 12);
        const CImage imgBefore(img), outBefore(out);
        s.MaskImage(img, out, 10, true, 2.0f);
        s.EdgeImage(img, out, 10, false, 2.8f);
        EXPECT_TRUE(samePixels(img, imgBefore));
        EXPECT_TRUE(samePixels(out, outBefore));
    }
}
