// The camera library's correspondence table: window coincidences against a plain count, the peak of a
// shifted corner, zeroing, summing and the refusal of other depths.
#include "CCorresTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An 8-bit mask of w x h with the pixels of a pseudo-random pattern (about one in three) set.
CImage patternMask(int w, int h, unsigned seed) {
    CImage img(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            img.GetPtrXY(x, y)[0] = ((seed >> 16) % 3 == 0) ? 255 : 0;
        }
    return img;
}

bool at(const CImage& img, int x, int y) {
    return x >= 0 && y >= 0 && x < img.GetWidth() && y < img.GetHeight() && img.GetPtrXY(x, y)[0] != 0;
}

// Score of displacement (dx, dy), counted plainly.
float plainScore(const CImage& ref, const CImage& img, CPoint p, CPoint o, int window, int dx, int dy) {
    float n = 0;
    for (int qy = -window; qy <= window; ++qy)
        for (int qx = -window; qx <= window; ++qx)
            n += at(ref, p.x + qx, p.y + qy) && at(img, p.x + o.x + dx + qx, p.y + o.y + dy + qy);
    return n;
}

} // namespace

TEST(CCorresTableTest, ScoresCountWindowCoincidencesClippedToTheImages) {
    const CImage ref = patternMask(40, 30, 1), img = patternMask(50, 35, 2);
    struct Case {
        const char* name;
        CPoint point, offset;
        int radius, window;
    };
    const Case cases[] = {
        {"inside", {20, 15}, {3, -2}, 5, 2},           {"coarse radius", {20, 15}, {10, 6}, 10, 2},
        {"point at the corner", {0, 0}, {0, 0}, 3, 2}, {"offset out of the image", {38, 28}, {14, 9}, 4, 2},
        {"far outside", {20, 15}, {200, 0}, 2, 2},     {"one-pixel window", {11, 7}, {-4, 5}, 6, 0},
        {"radius 0", {11, 7}, {1, 1}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCorresTable t(c.radius, c.window);
        t.BuildTable(ref, img, c.point, c.offset);
        ASSERT_EQ(t.GetSide(), 2 * c.radius + 1);
        for (int r = 0; r < t.GetSide(); ++r)
            for (int col = 0; col < t.GetSide(); ++col)
                ASSERT_EQ(t.GetScore(r, col),
                          plainScore(ref, img, c.point, c.offset, c.window, col - c.radius, r - c.radius))
                    << r << "," << col;
    }
}

TEST(CCorresTableTest, AShiftedCornerPeaksAtItsShift) {
    CImage ref(60, 60, 8), img(60, 60, 8);
    ref.Set(0);
    img.Set(0);
    for (int i = 0; i < 20; ++i) { // an L: a row and a column meeting at (20, 20)
        ref.GetPtrXY(20 + i, 20)[0] = ref.GetPtrXY(20, 20 + i)[0] = 255;
        img.GetPtrXY(23 + i, 18)[0] = img.GetPtrXY(23, 18 + i)[0] = 255;
    }
    CCorresTable t(5, 2);
    t.BuildTable(ref, img, CPoint(20, 20), CPoint(0, 0));
    int bestR = -1, bestC = -1;
    float best = 0;
    for (int r = 0; r < t.GetSide(); ++r)
        for (int c = 0; c < t.GetSide(); ++c)
            if (t.GetScore(r, c) > best)
                best = t.GetScore(r, c), bestR = r, bestC = c;
    EXPECT_EQ(bestC - 5, 3);
    EXPECT_EQ(bestR - 5, -2);
    EXPECT_EQ(best, 5.0f) << "the three pixels of each arm in the window, the corner once";
}

TEST(CCorresTableTest, InitZeroesAndSumsAddScoreByScore) {
    const CImage ref = patternMask(30, 30, 3), img = patternMask(30, 30, 4);
    CCorresTable a(3, 2), b(3, 2), sum(3, 2);
    a.BuildTable(ref, img, CPoint(15, 15), CPoint(1, 0));
    b.BuildTable(ref, img, CPoint(10, 12), CPoint(0, 2));
    a.SumTables(sum, sum);
    b.SumTables(sum, sum);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(sum.GetScore(r, c), a.GetScore(r, c) + b.GetScore(r, c));
    CCorresTable other(2, 2);
    a.SumTables(other, other);
    EXPECT_EQ(other.GetRadius(), 3) << "tables of different radii: out := this";
    a.Init(3, 2);
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(a.GetScores()[i], 0.0f);
}

TEST(CCorresTableTest, OtherDepthsAndEmptyImagesGiveNoEvidence) {
    CImage colour(20, 20, 24), grey(20, 20, 8), empty;
    colour.Set(255);
    grey.Set(255);
    for (const auto& [r, i] :
         {std::pair<CImage*, CImage*>{&colour, &grey}, {&grey, &colour}, {&grey, &empty}}) {
        CCorresTable t(2, 2);
        t.BuildTable(*r, *i, CPoint(10, 10), CPoint(0, 0));
        for (int k = 0; k < 25; ++k)
            EXPECT_EQ(t.GetScores()[k], 0.0f);
    }
}
