// Dark cells of a binarised page: a shaded header cell with a word in light letters is inverted, blobs
// with few holes or with holes not separated by dark bars are left alone, and the fill of a cell at the
// page border stays on the page.
#include "documents/Quindle_Tables.h"

#include "CContours.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kBuf = 1;
constexpr BYTE kInk = 10, kPaper = 248;

struct Box {
    int x0, y0, x1, y1; // inclusive
};

void fill(CImage& img, const Box& b, BYTE v) {
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x)
            *img.GetPtrXY(x, y) = v;
}

BYTE at(CImage& img, int x, int y) {
    return *img.GetPtrXY(x, y);
}

// A binarised page of paper with one dark cell holding light letters (each a box).
CImage cellPage(int w, int h, const Box& cell, const std::vector<Box>& letters) {
    CImage img(w, h, 8);
    img.Set(kPaper);
    fill(img, cell, kInk);
    for (const Box& l : letters)
        fill(img, l, kPaper);
    return img;
}

// n letters 12 x 20 side by side with dark bars of 10 between them, from x0.
std::vector<Box> word(int n, int x0, int y0) {
    std::vector<Box> letters;
    for (int i = 0; i < n; ++i)
        letters.push_back({x0 + 22 * i, y0, x0 + 22 * i + 11, y0 + 19});
    return letters;
}

bool same(CImage& a, CImage& b) {
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (at(a, x, y) != at(b, x, y))
                return false;
    return true;
}

// The spot of buffer 1 whose box holds (x, y) with the largest area.
int cellSpot(int x, int y) {
    int best = -1;
    for (int i = 0; i < mainContours.nSpots[kBuf]; ++i) {
        const SPOT_INFO& s = mainContours.pSpots[kBuf][i];
        if (s.Area > 0 && s.Left <= x && s.Right >= x && s.Top <= y && s.Bottom >= y &&
            (best < 0 || s.Area > mainContours.pSpots[kBuf][best].Area))
            best = i;
    }
    return best;
}

class InvertCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mainContours.ReInitializMem(4000, 1024);
        mainContours.Heap_Clear(kBuf);
    }
    void TearDown() override { mainContours.Heap_Clear(kBuf); }
};

} // namespace

TEST_F(InvertCellsTest, ShadedHeaderWithAFiveLetterWordIsInverted) {
    const Box cell{20, 10, 159, 49};
    const std::vector<Box> letters = word(5, 30, 20);
    CImage img = cellPage(240, 100, cell, letters);
    GlobalTables().InvertDarkCells(kBuf, img);
    for (const Box& l : letters)
        EXPECT_EQ(at(img, (l.x0 + l.x1) / 2, (l.y0 + l.y1) / 2), kInk) << l.x0;
    // The bars between the letters and the cell's ground are light now, the page around it unchanged.
    EXPECT_EQ(at(img, 47, 30), kPaper);
    EXPECT_EQ(at(img, 25, 15), kPaper);
    EXPECT_EQ(at(img, 140, 45), kPaper);
    EXPECT_EQ(at(img, 10, 30), kPaper);
    EXPECT_EQ(at(img, 170, 30), kPaper);
    const int s = cellSpot(90, 15);
    ASSERT_GE(s, 0);
    EXPECT_EQ(mainContours.pSpots[kBuf][s].Kind, 32);
    EXPECT_EQ(mainContours.pSpots[kBuf][s].nInnerSpots, 5);
    int owned = 0;
    for (int i = 0; i < mainContours.nSpots[kBuf]; ++i) {
        const SPOT_INFO& h = mainContours.pSpots[kBuf][i];
        if (h.Area < 1 && (h.Flags & SF_INTERNAL) && h.OuterSpot == s)
            ++owned;
    }
    EXPECT_EQ(owned, 5);
}

TEST_F(InvertCellsTest, CellsWithoutAWordStayAsTheyAre) {
    struct Case {
        const char* name;
        std::vector<Box> letters;
    };
    const Case cases[] = {
        {"two holes", word(2, 30, 20)},
        // Four holes, but only the two side by side have a dark bar between them.
        {"two of four separated", {{30, 14, 41, 21}, {52, 14, 63, 21}, {80, 26, 91, 33}, {110, 38, 121, 45}}},
        // Holes filling more than half the cell's area: a frame, not a cell.
        {"mostly holes", {{22, 12, 40, 47}, {44, 12, 70, 47}, {74, 12, 100, 47}, {104, 12, 130, 47}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainContours.Heap_Clear(kBuf);
        CImage img = cellPage(240, 100, {20, 10, 159, 49}, c.letters), before(img);
        GlobalTables().InvertDarkCells(kBuf, img);
        EXPECT_TRUE(same(img, before));
        const int s = cellSpot(90, 11);
        ASSERT_GE(s, 0);
        EXPECT_NE(mainContours.pSpots[kBuf][s].Kind, 32);
    }
}

TEST_F(InvertCellsTest, FillOfACellAtThePageBorderStaysOnThePage) {
    // Width 240 stores rows without padding: a fill stepping left of column 0 would land on the last
    // column of a neighbouring row, where a dark bar runs down the right border.
    const Box cell{0, 10, 139, 49};
    const std::vector<Box> letters = word(5, 15, 20);
    CImage img = cellPage(240, 100, cell, letters);
    fill(img, {236, 0, 239, 99}, kInk);
    GlobalTables().InvertDarkCells(kBuf, img);
    for (const Box& l : letters)
        EXPECT_EQ(at(img, (l.x0 + l.x1) / 2, (l.y0 + l.y1) / 2), kInk) << l.x0;
    EXPECT_EQ(at(img, 30, 30), kPaper);
    // Nothing runs out of the cell over the border columns: the paper round it stays paper.
    EXPECT_EQ(at(img, 0, 5), kPaper);
    EXPECT_EQ(at(img, 1, 60), kPaper);
    EXPECT_EQ(at(img, 120, 80), kPaper);
    for (int y = 0; y < 100; ++y)
        ASSERT_EQ(at(img, 239, y), kInk) << y;
}

TEST_F(InvertCellsTest, RowDarknessBetweenLetters) {
    CImage img(40, 3, 8);
    img.Set(kInk);
    *img.GetPtrXY(20, 1) = 129;
    struct Case {
        const char* name;
        int y, xs, xe;
        bool dark;
    };
    const Case cases[] = {
        {"dark row", 0, 5, 30, true},
        {"light pixel inside", 1, 5, 30, false},
        {"light pixel at xe - 1", 1, 5, 21, true},
        {"light pixel at xs + 1", 1, 19, 30, false},
        {"gap too short to look at", 1, 19, 21, true},
        {"row off the page", 3, 5, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlobalTables().IsRowDark(img, c.y, c.xs, c.xe), c.dark);
    }
}

TEST_F(InvertCellsTest, OtherDepthsAreLeftAlone) {
    CImage colour(40, 30, 24), empty;
    colour.Set(0);
    GlobalTables().InvertDarkCells(kBuf, colour);
    GlobalTables().InvertDarkCells(kBuf, empty);
    GlobalTables().InvertDarkCells(9, colour);
    EXPECT_EQ(colour.GetPtrXY(5, 5)[0], 0);
    EXPECT_EQ(GlobalTables().CountRealInternals(kBuf, colour, nullptr, 3), 0);
}
