// The diacritic-mark classifier on marks drawn in code, its blob steps, and the shape rules by state.
#include "correction/DiacriticMarks.h"

#include "identify/DocumentGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Sets the document the rules read and restores the previous one.
class StateScope {
public:
    StateScope(int group, int state) : m_group(g_docGroup), m_state(g_docState), m_pass(g_passportState) {
        g_docGroup = group, g_docState = state, g_passportState = -1;
    }
    ~StateScope() { g_docGroup = m_group, g_docState = m_state, g_passportState = m_pass; }

private:
    int m_group, m_state, m_pass;
};

// A light 8-bit image with a 2-pixel-wide dark stroke from (x0, y0) to (x1, y1).
CImage strokeImage(int w, int h, std::vector<std::vector<int>> strokes) {
    CImage img(w, h, 8);
    img.Set(230);
    for (const auto& s : strokes) {
        const int n = std::max(std::abs(s[2] - s[0]), std::abs(s[3] - s[1]));
        for (int i = 0; i <= n; ++i) {
            const int x = s[0] + (s[2] - s[0]) * i / std::max(n, 1);
            const int y = s[1] + (s[3] - s[1]) * i / std::max(n, 1);
            for (int d = 0; d < 2; ++d)
                if (x + d < w)
                    *img.GetPtrXY(x + d, y) = 30;
        }
    }
    return img;
}

MARK_BLOB blob(int type, int count, int ax, int ay, int bx, int by) {
    MARK_BLOB b{};
    b.type = type, b.count = count, b.ax = ax, b.ay = ay, b.bx = bx, b.by = by;
    b.cx = (ax + bx) / 2, b.cy = (ay + by) / 2;
    return b;
}

} // namespace

TEST(DiacriticMarkClassifierTest, BlankBoxIsNoMarkAndLevelIsWritten) {
    StateScope st(3, 39);
    CImage img(20, 20, 8);
    img.Set(200);
    RECT box{2, 2, 15, 12};
    int level = -1;
    EXPECT_EQ(ClassifyDiacriticMark(img, 0, &box, &level, false, false), 0);
    EXPECT_GE(level, 196);
    EXPECT_LE(level, 250);
}

TEST(DiacriticMarkClassifierTest, DrawnStrokesByState) {
    struct Case {
        const char* name;
        int state;
        std::vector<std::vector<int>> strokes;
        int expected;
    };
    const Case cases[] = {
        {"acute in Serbia", 39, {{5, 12, 12, 3}}, 2},    {"grave in Serbia", 39, {{5, 3, 12, 12}}, 1},
        {"any mark in Latvia", 26, {{5, 3, 12, 12}}, 3}, {"grave in Sweden", 43, {{5, 3, 12, 12}}, 0},
        {"acute in Belgium", 4, {{5, 12, 12, 3}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateScope st(3, c.state);
        CImage img = strokeImage(18, 16, c.strokes);
        RECT box{0, 0, 17, 15};
        int level = 0;
        EXPECT_EQ(ClassifyDiacriticMark(img, 0, &box, &level, false, false), c.expected);
    }
}

TEST(DiacriticMarkClassifierTest, ColourBandAndClippedBox) {
    StateScope st(3, 39);
    CImage grey = strokeImage(18, 16, {{5, 12, 12, 3}});
    CImage colour(18, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 18; ++x) {
            BYTE* p = colour.GetPtrXY(x, y);
            p[0] = 230, p[1] = 230, p[2] = *grey.GetPtrXY(x, y); // the mark only in the red band
        }
    RECT box{0, 0, 17, 15};
    int level = 0;
    EXPECT_EQ(ClassifyDiacriticMark(colour, 0, &box, &level, false, false), 2);
    EXPECT_EQ(ClassifyDiacriticMark(colour, 2, &box, &level, false, false), 0);
    // A box reaching outside the image is clipped to it; one wholly outside reads nothing.
    RECT wide{-10, -10, 40, 40};
    EXPECT_EQ(ClassifyDiacriticMark(grey, 0, &wide, &level, false, false), 2);
    RECT outside{100, 100, 120, 120};
    EXPECT_EQ(ClassifyDiacriticMark(grey, 0, &outside, &level, false, false), 0);
    EXPECT_EQ(level, 250);
}

TEST(DiacriticMarkClassifierTest, BlobLabellerKeepsDarkBlobsOnly) {
    CImage crop(8, 4, 8), map(8, 4, 8);
    crop.Set(100);
    map.Set(255);
    *map.GetPtrXY(1, 1) = 1; // a single pixel is never a blob
    *map.GetPtrXY(4, 1) = 2, *map.GetPtrXY(5, 2) = 2;
    MARK_BLOB b[4] = {};
    EXPECT_EQ(LabelStrokeBlobs(crop, map, b, 4, 140), 0); // exactly 40 below the level: dropped
    *map.GetPtrXY(4, 1) = 2, *map.GetPtrXY(5, 2) = 2;
    ASSERT_EQ(LabelStrokeBlobs(crop, map, b, 4, 141), 1);
    EXPECT_EQ(b[0].type, 2);
    EXPECT_EQ(b[0].count, 2);
    EXPECT_EQ(b[0].ax, 4); // lower-left end of a forward stroke
    EXPECT_EQ(b[0].ay, 2);
}

TEST(DiacriticMarkClassifierTest, MergeJoinsContinuingPieces) {
    MARK_BLOB b[3] = {blob(2, 5, 0, 10, 4, 6), blob(2, 4, 5, 5, 8, 2), blob(1, 3, 9, 9, 7, 7)};
    int n = 3;
    MergeStrokeBlobs(b, &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(b[0].count, 9);
    EXPECT_EQ(b[0].bx, 8);
    EXPECT_EQ(b[0].by, 2);
    EXPECT_EQ(b[1].type, 1);
}

TEST(MarkShapeRulesTest, SingleBackStrokeByState) {
    struct Case {
        int group, state, expected;
    };
    // cx = 8: the stroke's upper left end (bx = 3) lies left of the centre.
    const Case cases[] = {{3, 39, 1}, {3, 24, 1}, {3, 44, 1}, {3, 11, 1}, {3, 42, 1}, {3, 4, 2},  {3, 14, 2},
                          {3, 21, 2}, {3, 43, 0}, {3, 26, 3}, {3, 28, 3}, {3, 10, 0}, {3, 13, 0}, {3, 50, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        StateScope st(c.group, c.state);
        MARK_BLOB b[1] = {blob(1, 8, 9, 10, 3, 4)};
        EXPECT_EQ(ClassifyMarkShape(b, 1, 8, 7), c.expected);
    }
}

TEST(MarkShapeRulesTest, PairsAndSubstitutions) {
    // A v: a back stroke down to (6, 10) and a forward stroke up from (7, 10).
    {
        StateScope st(3, 39);
        MARK_BLOB b[2] = {blob(1, 6, 6, 10, 2, 5), blob(2, 6, 7, 10, 11, 5)};
        EXPECT_EQ(ClassifyMarkShape(b, 2, 7, 7), 3);
    }
    // Arms too unlike in size: the ring formula decides (never 3).
    {
        StateScope st(3, 39);
        MARK_BLOB b[2] = {blob(1, 12, 6, 10, 2, 5), blob(2, 4, 7, 10, 11, 5)};
        EXPECT_NE(ClassifyMarkShape(b, 2, 7, 7), 3);
    }
    // French two strokes side by side, far apart: two dots; close: acute.
    {
        StateScope st(3, 14);
        MARK_BLOB far[2] = {blob(1, 5, 4, 8, 2, 5), blob(2, 5, 12, 8, 14, 5)};
        EXPECT_EQ(ClassifyMarkShape(far, 2, 8, 6), 5);
        MARK_BLOB close[2] = {blob(1, 5, 4, 8, 2, 5), blob(2, 5, 6, 8, 8, 5)};
        EXPECT_EQ(ClassifyMarkShape(close, 2, 8, 6), 2);
    }
    // Umlaut states: one or two blobs are a dot.
    {
        StateScope st(3, 15);
        MARK_BLOB b[2] = {blob(1, 12, 4, 8, 2, 5), blob(2, 12, 12, 8, 14, 5)};
        EXPECT_EQ(ClassifyMarkShape(b, 2, 8, 6), 7);
    }
    // Swedish thin back stroke beside a forward stroke: a ring.
    {
        StateScope st(3, 43);
        MARK_BLOB b[2] = {blob(1, 5, 3, 8, 2, 5), blob(2, 5, 6, 8, 9, 5)};
        EXPECT_EQ(ClassifyMarkShape(b, 2, 6, 6), 6);
    }
    // Mexican documents follow the Spanish rules.
    {
        StateScope st(2, 9);
        MARK_BLOB b[2] = {blob(2, 10, 3, 8, 9, 2), blob(1, 5, 12, 8, 10, 5)};
        EXPECT_EQ(ClassifyMarkShape(b, 2, 6, 5), 2);
        b[0].count = 6;
        EXPECT_EQ(ClassifyMarkShape(b, 2, 6, 5), 4);
    }
    // n = 4 in the common states without a decision: a dot; n = 5: nothing.
    {
        StateScope st(3, 39);
        MARK_BLOB b[5] = {blob(3, 5, 1, 1, 1, 3), blob(3, 4, 5, 1, 5, 3), blob(3, 4, 9, 1, 9, 3),
                          blob(3, 3, 1, 6, 1, 8), blob(3, 3, 5, 6, 5, 8)};
        EXPECT_EQ(ClassifyMarkShape(b, 4, 5, 5), 7);
        EXPECT_EQ(ClassifyMarkShape(b, 5, 5, 5), 0);
    }
}

TEST(MarkShapeRulesTest, RingOfFourStrokes) {
    StateScope st(3, 39);
    // Forward strokes at the upper left and lower right, back strokes at the upper right and lower left.
    // Among equal end sums the first blob's end counts, so the lower-left back stroke comes first.
    MARK_BLOB b[4] = {blob(2, 4, 1, 4, 4, 1), blob(1, 4, 4, 8, 1, 5), blob(1, 4, 8, 4, 5, 1),
                      blob(2, 4, 5, 8, 8, 5)};
    EXPECT_TRUE(bIsRingOfFourStrokes(b, 4, 10, 10));
    b[0].count = 7; // sizes too different
    EXPECT_FALSE(bIsRingOfFourStrokes(b, 4, 10, 10));
    EXPECT_FALSE(bIsRingOfFourStrokes(b, 3, 10, 10));
}
