// The building blocks of the Hebrew glyph tests: the runs and the peak plateau of an ink profile, and the
// outline tracer, with its direction codes, on drawn squares (one at the image's corner, where the
// tracer looks past the image).
#include "ocr/HebrewGlyphShapes.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quindle::ocr;

CImage squareAt(int left, int top, int size) {
    CImage image(30, 30, 8);
    image.Set(255);
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; ++x)
            *image.GetPtrXY(x, y) = 0;
    return image;
}

// Strokes of a 30 x 30 letter box at (5, 5): rectangles relative to the box, inclusive.
struct Stroke {
    int x0, y0, x1, y1;
};

CImage strokes(std::initializer_list<Stroke> parts) {
    CImage image(40, 40, 8);
    image.Set(255);
    for (const Stroke& s : parts)
        for (int y = 5 + s.y0; y <= 5 + s.y1; ++y)
            for (int x = 5 + s.x0; x <= 5 + s.x1; ++x)
                *image.GetPtrXY(x, y) = 0;
    return image;
}

// The stroke tests that tell the letters the engine confuses apart, on letters drawn in bars 4 pixels
// thick: the top-right bar (dalet's bar reaching past its stem, resh's stem at the corner), the he-or-het
// test (he's left leg stands apart from the bar), the left leg and the empty inner columns.
TEST(HebrewGlyphShapesTest, StrokeTestsTellLettersApart) {
    const Stroke bar{0, 0, 29, 3}, leftLegJoined{0, 0, 3, 29}, leftLegApart{0, 10, 3, 29};
    struct Case {
        const char* name;
        CImage image;
        int topRightBar;
        bool heNotHet, leftLeg, emptyColumns;
    } cases[] = {
        {"dalet", strokes({bar, {20, 0, 23, 29}}), 1, false, false, false},
        {"resh", strokes({bar, {25, 0, 29, 29}}), 0, false, false, false},
        {"he", strokes({bar, {25, 0, 29, 29}, leftLegApart}), 0, true, true, false},
        {"het", strokes({bar, {25, 0, 29, 29}, leftLegJoined}), 0, false, true, false},
        // Two stems 10 columns apart: 2 empty inner columns and more; ends 6 apart (under 7): none.
        {"two stems", strokes({{0, 0, 3, 29}, {14, 0, 17, 29}}), 0, false, true, true},
        {"close stems", strokes({{0, 0, 1, 29}, {5, 0, 6, 29}}), 0, false, true, false},
    };
    const GlyphBox box{5, 5, 34, 34};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlyphImage img(c.image);
        EXPECT_EQ(TopRightBar(img, box), c.topRightBar);
        EXPECT_EQ(HeNotHet(img, box), c.heNotHet);
        EXPECT_EQ(LeftLeg(img, box), c.leftLeg);
        EXPECT_EQ(EmptyColumns(img, box, 2, 0, false), c.emptyColumns);
    }
}

TEST(HebrewGlyphShapesTest, RunsOfAProfile) {
    struct Case {
        const char* name;
        std::vector<int> profile;
        RunTriple triple;
        std::vector<int> runs;
        int innerGaps;
    } cases[] = {
        {"empty", {}, {0, 0, 0}, {}, 0},
        {"one run", {1, 1, 1}, {3, 0, 0}, {3}, 0},
        {"leading zeros skipped", {0, 0, 3, 3, 0, 0, 0, 2, 1, 0}, {2, 3, 2}, {-2, 2, -3, 2, -1}, 1},
        {"c counts every inked entry after the gap", {0, 2, 0, 1, 0, 1}, {1, 1, 2}, {-1, 1, -1, 1, -1, 1}, 2},
        {"no ink", {0, 0}, {0, 0, 0}, {-2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunTriple t = RunTripleOf(c.profile);
        EXPECT_EQ(t.a, c.triple.a);
        EXPECT_EQ(t.g, c.triple.g);
        EXPECT_EQ(t.c, c.triple.c);
        EXPECT_EQ(RunListOf(c.profile), c.runs);
        EXPECT_EQ(InnerZeroRuns(RunListOf(c.profile)), c.innerGaps);
    }
    // At most 32 runs are listed.
    std::vector<int> comb;
    for (int k = 0; k < 40; ++k)
        comb.insert(comb.end(), {1, 0});
    EXPECT_EQ(RunListOf(comb).size(), 32u);
}

TEST(HebrewGlyphShapesTest, PeakPlateau) {
    struct Case {
        const char* name;
        std::vector<int> profile;
        float forward, backward;
    } cases[] = {
        // Forward: the first maximum (2), the plateau ends before the 1 at 5: (5 + 2 - 1) / 2. Backward:
        // the last maximum (3) steps back onto the 5 at 2, the plateau ends at 1: (1 + 2 - 1) / 2.
        {"plateau of two", {0, 1, 5, 5, 4, 1, 0}, 3.0f, 1.0f},
        {"peak at the end", {0, 0, 1, 7}, 3.0f, 2.0f},
        {"all zero", {0, 0, 0}, 0.0f, 0.0f},
        {"empty", {}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(PeakPlateau(c.profile, true), c.forward);
        EXPECT_FLOAT_EQ(PeakPlateau(c.profile, false), c.backward);
    }
}

// From the top-right pixel of a 5 x 5 square, starting left and stopping on the first turn upward, the
// tracer runs left along the top, down the left side and right along the bottom.
TEST(HebrewGlyphShapesTest, TracerFollowsTheOutlineWithItsDirectionCodes) {
    for (int corner : {10, 0}) {
        SCOPED_TRACE(corner == 0 ? "square at the image corner" : "square inside");
        const GlyphImage img(squareAt(corner, corner, 5));
        const int l = corner, t = corner, r = corner + 4, b = corner + 4;
        const std::vector<TraceStep> steps = TraceOutline(img, r, t, kLeft, kUp, 100);
        std::string dirs;
        for (const TraceStep& s : steps)
            dirs += static_cast<char>('0' + s.dir);
        EXPECT_EQ(dirs, "1111133335555");
        ASSERT_EQ(steps.size(), 13u);
        EXPECT_EQ(steps[0].x, r);
        EXPECT_EQ(steps[0].y, t);
        EXPECT_EQ(steps[4].x, l);
        EXPECT_EQ(steps[4].y, t);
        EXPECT_EQ(steps[8].x, l);
        EXPECT_EQ(steps[8].y, b);
        EXPECT_EQ(steps[12].x, r);
        EXPECT_EQ(steps[12].y, b);

        // Without a stop direction the tracer goes round the 16 boundary pixels until its step limit.
        const std::vector<TraceStep> round = TraceOutline(img, r, t, kLeft, -1, 40);
        ASSERT_EQ(round.size(), 40u);
        EXPECT_EQ(round[16].dir, kUp);
        for (int k = 1; k + 16 < 40; ++k) {
            EXPECT_EQ(round[k].x, round[k + 16].x) << k;
            EXPECT_EQ(round[k].y, round[k + 16].y) << k;
        }
    }
    // A lone pixel has nowhere to go: one step. Starting on the stop direction: none.
    const GlyphImage dot(squareAt(12, 12, 1));
    EXPECT_EQ(TraceOutline(dot, 12, 12, kLeft, kUp, 100).size(), 1u);
    EXPECT_TRUE(TraceOutline(dot, 12, 12, kUp, kUp, 100).empty());
}

} // namespace
