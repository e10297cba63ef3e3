// The diacritic-mark classifier on marks drawn in code, its blob steps, and the shape rules by state.
#include "DiacriticMarks.h"

#include "DocumentGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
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

// A light image of w by h with dark speckles and short diagonal strokes, from a seeded generator: a
// texture that reaches the stroke map, the blob labeller and the shape rules in many ways.
CImage speckledImage(int w, int h, unsigned seed) {
    CImage img(w, h, 8);
    img.Set(225);
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 0x7fff);
    };
    const int strokes = 1 + (w * h) / 60;
    for (int k = 0; k < strokes; ++k) {
        const int x = next() % w, y = next() % h, len = 2 + next() % 5, dir = next() % 3 - 1;
        for (int i = 0; i < len; ++i) {
            const int px = x + i, py = y + dir * i;
            if (px < w && py >= 0 && py < h)
                *img.GetPtrXY(px, py) = static_cast<BYTE>(20 + next() % 60);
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

TEST(DiacriticMarkClassifierTest, ReusedWorkBuffersGiveTheResultsOfFreshOnes) {
    // The classifier keeps its crop, stroke map and fill queues between calls. Every case is classified
    // first alone on a new thread (fresh buffers), then all in one sequence on this thread, large boxes
    // before small ones and back, so each call finds the buffers left by a call of another size.
    struct Case {
        int state;
        bool cutFromChar, tallNarrow;
        CImage img;
    };
    std::vector<Case> cases;
    const int states[] = {39, 43, 18, 37, 15, 14, 9, 35};
    const int sizes[][2] = {{70, 44}, {6, 5}, {18, 16}, {40, 12}, {9, 30}, {25, 25}, {4, 4}, {64, 64}};
    unsigned seed = 7;
    for (const int state : states)
        for (const auto& size : sizes) {
            seed += 101;
            cases.push_back({state, (seed & 1) != 0, (seed & 2) != 0, speckledImage(size[0], size[1], seed)});
        }
    cases.push_back({39, false, false, strokeImage(18, 16, {{5, 12, 12, 3}})});
    cases.push_back({43, false, false, strokeImage(18, 16, {{3, 4, 5, 6}, {11, 4, 13, 6}})});

    auto classify = [](Case& c, int* level) {
        StateScope st(3, c.state);
        RECT box{0, 0, c.img.GetWidth() - 1, c.img.GetHeight() - 1};
        return ClassifyDiacriticMark(c.img, 0, &box, level, c.cutFromChar, c.tallNarrow);
    };
    std::vector<int> kinds(cases.size()), levels(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        std::thread fresh([&] { kinds[i] = classify(cases[i], &levels[i]); });
        fresh.join();
    }
    int nonZero = 0;
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < cases.size(); ++k) {
            const size_t i = round == 0 ? k : cases.size() - 1 - k;
            SCOPED_TRACE(testing::Message() << "case " << i << " round " << round);
            int level = -1;
            EXPECT_EQ(classify(cases[i], &level), kinds[i]);
            EXPECT_EQ(level, levels[i]);
            nonZero += kinds[i] != 0;
        }
    EXPECT_GT(nonZero, 0); // the cases reach the shape rules, not only the early returns
}

TEST(DiacriticMarkClassifierTest, SeventeenthBlobIsIgnored) {
    // Seventeen separate two-pixel blobs across one dark crop: the labeller keeps sixteen and stops its
    // scan there, leaving the last blob unvisited in the map and the record after the table untouched.
    const int w = 36, h = 4;
    CImage crop(w, h, 8), map(w, h, 8);
    crop.Set(20);
    map.Set(255);
    for (int k = 0; k < 17; ++k) {
        const BYTE code = k % 2 ? kStrokeForward : kStrokeBack;
        *map.GetPtrXY(2 * k, 1) = code, *map.GetPtrXY(2 * k, 2) = code;
    }
    MARK_BLOB b[kMaxMarkBlobs + 1] = {};
    b[kMaxMarkBlobs].type = -1;
    ASSERT_EQ(LabelStrokeBlobs(crop, map, b, kMaxMarkBlobs, 250), kMaxMarkBlobs);
    EXPECT_EQ(b[kMaxMarkBlobs - 1].ax, 30);
    EXPECT_EQ(b[kMaxMarkBlobs - 1].count, 2);
    EXPECT_EQ(b[kMaxMarkBlobs].type, -1);
    EXPECT_LT(*map.GetPtrXY(32, 1), 128);
}

TEST(MarkShapeRulesTest, UmlautStatesReadOneOrTwoBlobsAsADot) {
    // Austria, Germany and Norway: any mark of one or two blobs is a dot, whatever its strokes.
    const std::vector<std::vector<MARK_BLOB>> marks = {
        {blob(2, 12, 3, 10, 12, 2)},                             // one long forward stroke
        {blob(1, 9, 11, 10, 3, 3)},                              // one back stroke
        {blob(1, 12, 4, 8, 2, 5), blob(2, 12, 12, 8, 14, 5)},    // two strokes far apart
        {blob(1, 10, 6, 10, 2, 5), blob(2, 10, 7, 10, 11, 5)},   // a v
        {blob(2, 20, 1, 12, 14, 1), blob(3, 4, 20, 12, 20, 14)}, // a big acute and a bar
    };
    for (const int state : {2, 15, 34})
        for (size_t k = 0; k < marks.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "state " << state << " mark " << k);
            StateScope st(3, state);
            std::vector<MARK_BLOB> b = marks[k];
            EXPECT_EQ(ClassifyMarkShape(b.data(), static_cast<int>(b.size()), 8, 7), 7);
        }
}

TEST(MarkShapeRulesTest, DenmarkAndFinlandReadNoMark) {
    const std::vector<std::vector<MARK_BLOB>> marks = {
        {blob(2, 8, 3, 10, 9, 4)},
        {blob(1, 8, 9, 10, 3, 4)},
        {blob(3, 5, 6, 2, 6, 6)},
        {blob(1, 6, 6, 10, 2, 5), blob(2, 6, 7, 10, 11, 5)}, // a v
        {blob(2, 6, 2, 10, 6, 5), blob(1, 6, 11, 10, 7, 5)}, // a ^
        {blob(1, 5, 4, 8, 2, 5), blob(2, 5, 12, 8, 14, 5)},  // two dots
        {blob(2, 4, 1, 4, 4, 1), blob(1, 4, 4, 8, 1, 5), blob(1, 4, 8, 4, 5, 1), blob(2, 4, 5, 8, 8, 5)},
        std::vector<MARK_BLOB>(8, blob(3, 3, 5, 5, 5, 7)),
    };
    for (const int group : {3, 10})
        for (const int state : {10, 13})
            for (size_t k = 0; k < marks.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "group " << group << " state " << state << " mark " << k);
                StateScope st(group, state);
                g_passportState = state; // a passport of the country reads the same
                std::vector<MARK_BLOB> b = marks[k];
                EXPECT_EQ(ClassifyMarkShape(b.data(), static_cast<int>(b.size()), 8, 7), 0);
            }
    // Drawn end to end, an acute and a grave on a Danish or Finnish card read nothing.
    for (const int state : {10, 13})
        for (const auto& stroke : {std::vector<int>{5, 12, 12, 3}, std::vector<int>{5, 3, 12, 12}}) {
            StateScope st(3, state);
            CImage img = strokeImage(18, 16, {stroke});
            RECT box{0, 0, 17, 15};
            int level = 0;
            EXPECT_EQ(ClassifyDiacriticMark(img, 0, &box, &level, false, false), 0);
        }
}

TEST(MarkShapeRulesTest, CaronPairWithUnlikeArmsIsDotOrNothing) {
    // A back arm a (lower right end at x 6) and a forward arm b whose lower left end lies dx from it. With
    // one arm under half the other the ring formula decides: m = (a + b) / 2 = 6 gives 7 only at dx = -3.
    struct Case {
        int countA, countB, dx, expected;
    };
    const Case cases[] = {
        {3, 9, 1, 0},  {9, 3, 1, 0}, {3, 9, -3, 7},
        {9, 3, -3, 7}, {3, 9, 3, 0}, {5, 9, 1, 3}, // arms alike enough: the same geometry is a caron
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.countA << " " << c.countB << " " << c.dx);
        MARK_BLOB b[2] = {blob(1, c.countA, 6, 10, 4, 8), blob(2, c.countB, 6 + c.dx, 10, 11 + c.dx, 5)};
        EXPECT_EQ(ClassifyCaronPair(b, 2, 0, 1), c.expected);
    }
}
