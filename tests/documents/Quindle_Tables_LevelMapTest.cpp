// The level map of a page from its edge paths against a slow weighted-mean reference, the paths it
// takes, the 2 x 2 mean at the page's last row and column, and a drawn page binarised through its Canny
// edges.
#include "documents/Quindle_Tables.h"

#include "CContours.h"
#include "imaging/edges/Canny.h"

#include "support/SpotFixtures.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using spot_fixtures::addRawSpot;
using spot_fixtures::codes;

constexpr int kBuf = 0;

// One edge path in buffer 0 of the global store, taken by every filter of the A4 reader's call unless a
// test changes it.
SPOT_INFO& addPath(int x, int y, const std::string& path) {
    const int idx = addRawSpot(mainContours, kBuf, x, y, codes(path));
    SPOT_INFO& s = mainContours.pSpots[kBuf][idx];
    s.Left = s.Right = static_cast<UINT16>(x);
    s.Top = s.Bottom = static_cast<UINT16>(y);
    s.Level = 2;
    s.Area = 100;
    s.GradAv = 50.0f;
    return s;
}

void buildMap(CImage& grey, CImage& map) {
    GlobalTables().BuildEdgeLevelMap(kBuf, grey, map, 15, 640, 20, 240, 100, 40.0f);
}

// Weight of the spread at offset (dx, dy) from an edge position; 0 outside its reach.
int spreadWeight(int dx, int dy) {
    const int ax = std::abs(dx), ay = std::abs(dy);
    if (ax == 0 && ay == 0)
        return 256;
    if ((ax == 0 || ay == 0) && ax + ay <= 7)
        return 256 >> (ax + ay);
    if (ax == ay && ax <= 3)
        return ax == 1 ? 96 : ax == 2 ? 36 : 12;
    return 0;
}

// The grey of an edge position: the mean of the pixels of its 2 x 2 window that lie on the page.
int windowMean(const CImage& grey, int x, int y) {
    int sum = 0, n = 0;
    for (int yy = y; yy <= y + 1 && yy < grey.GetHeight(); ++yy)
        for (int xx = x; xx <= x + 1 && xx < grey.GetWidth(); ++xx)
            sum += *const_cast<CImage&>(grey).GetPtrXY(xx, yy), ++n;
    return sum / n;
}

struct Position {
    int x, y;
};

// The map the positions should give, pixel by pixel.
std::vector<int> referenceMap(const CImage& grey, const std::vector<Position>& positions, int start) {
    const int w = grey.GetWidth(), h = grey.GetHeight();
    std::vector<int> out(static_cast<size_t>(w) * h, start);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            long long sum = 0, weight = 0;
            for (const Position& p : positions) {
                const int g = windowMean(grey, p.x, p.y);
                const int wt = spreadWeight(x - p.x, y - p.y);
                if (g < 230 && wt > 0)
                    sum += static_cast<long long>(g) * wt, weight += wt;
            }
            if (weight > 0)
                out[static_cast<size_t>(y) * w + x] = static_cast<int>(sum / weight);
        }
    return out;
}

class LevelMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        mainContours.ReInitializMem(4000, 1024);
        mainContours.Heap_Clear(kBuf);
    }
    void TearDown() override { mainContours.Heap_Clear(kBuf); }

    static CImage page(int w, int h, BYTE value) {
        CImage img(w, h, 8);
        img.Set(value);
        return img;
    }
    static void expectMap(CImage& map, const std::vector<int>& expected) {
        int wrong = 0;
        for (int y = 0; y < map.GetHeight(); ++y)
            for (int x = 0; x < map.GetWidth(); ++x)
                if (*map.GetPtrXY(x, y) != expected[static_cast<size_t>(y) * map.GetWidth() + x] &&
                    ++wrong < 5)
                    ADD_FAILURE() << "(" << x << "," << y << ") is " << int(*map.GetPtrXY(x, y))
                                  << ", expected " << expected[static_cast<size_t>(y) * map.GetWidth() + x];
        EXPECT_EQ(wrong, 0);
    }
};

} // namespace

TEST_F(LevelMapTest, OneEdgePositionReachesFortyOnePixels) {
    struct Case {
        const char* name;
        BYTE grey;
        int changed; // map pixels that take the grey
    };
    const Case cases[] = {
        {"grey 100", 100, 41}, {"grey 229", 229, 41}, {"grey 230", 230, 0}, {"white", 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainContours.Heap_Clear(kBuf);
        // One code: the path has exactly one position.
        addPath(20, 20, "R");
        CImage grey = page(40, 40, c.grey), map = page(40, 40, 128);
        buildMap(grey, map);
        int taken = 0, kept = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const int v = *map.GetPtrXY(x, y);
                taken += v == c.grey && spreadWeight(x - 20, y - 20) > 0;
                kept += v == 128;
            }
        EXPECT_EQ(taken, c.changed);
        EXPECT_EQ(kept, 1600 - c.changed);
    }
}

TEST_F(LevelMapTest, OverlappingPositionsGiveTheWeightedMean) {
    // A page whose greys differ from pixel to pixel, so that each position has its own grey.
    CImage grey(48, 36, 8);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            *grey.GetPtrXY(x, y) = static_cast<BYTE>(40 + (x * 7 + y * 13) % 150);
    struct Case {
        const char* name;
        int x, y;
        std::string path;
        std::vector<Position> positions;
    };
    const Case cases[] = {
        {"two positions", 20, 15, "RD", {{20, 15}, {21, 15}}},
        {"a diagonal run", 10, 10, "3333", {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},
        // The 2 x 2 window of the last column and the last row holds only pixels of the page.
        {"along the last column", 47, 30, "DDDDD", {{47, 30}, {47, 31}, {47, 32}, {47, 33}, {47, 34}}},
        {"into the corner", 44, 35, "RRRR", {{44, 35}, {45, 35}, {46, 35}, {47, 35}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainContours.Heap_Clear(kBuf);
        addPath(c.x, c.y, c.path);
        CImage map = page(48, 36, 128);
        buildMap(grey, map);
        expectMap(map, referenceMap(grey, c.positions, 128));
    }
}

TEST_F(LevelMapTest, LastColumnMeanDoesNotReachTheNextRow) {
    // Width 48 stores rows without padding, so the pixel right of the last column would be the first
    // pixel of a neighbouring row: 0 there, 100 in the last column.
    CImage grey = page(48, 8, 200);
    for (int y = 0; y < 8; ++y) {
        *grey.GetPtrXY(0, y) = 0;
        *grey.GetPtrXY(47, y) = 100;
    }
    addPath(47, 3, "U");
    CImage map = page(48, 8, 128);
    buildMap(grey, map);
    EXPECT_EQ(*map.GetPtrXY(47, 3), 100);
    EXPECT_EQ(*map.GetPtrXY(40, 3), 100);
}

TEST_F(LevelMapTest, OnlyTheChosenPathsContribute) {
    struct Case {
        const char* name;
        void (*change)(SPOT_INFO&);
        bool taken;
    };
    const Case cases[] = {
        {"as given", [](SPOT_INFO&) {}, true},
        {"rejected", [](SPOT_INFO& s) { s.Kind = 2; }, false},
        {"weak gradient", [](SPOT_INFO& s) { s.GradAv = 39.5f; }, false},
        {"too wide", [](SPOT_INFO& s) { s.Right = static_cast<UINT16>(s.Left + 240); }, false},
        {"widest taken", [](SPOT_INFO& s) { s.Right = static_cast<UINT16>(s.Left + 239); }, true},
        {"too tall", [](SPOT_INFO& s) { s.Bottom = static_cast<UINT16>(s.Top + 100); }, false},
        {"level 1, small area", [](SPOT_INFO& s) { s.Level = 1, s.Area = 19; }, false},
        {"level 1, short path", [](SPOT_INFO& s) { s.Level = 1, s.PathLen = 14; }, false},
        {"level 1, long enough", [](SPOT_INFO& s) { s.Level = 1, s.Area = 20; }, true},
        {"level 2, small and short", [](SPOT_INFO& s) { s.Area = 0, s.PathLen = 1; }, true},
        {"too long", [](SPOT_INFO& s) { s.PathLen = 641; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainContours.Heap_Clear(kBuf);
        // Sixteen codes that walk round a small square, so any path length up to 16 stays on it; the
        // heap holds 700 codes behind the path for the long case.
        const int idx = addRawSpot(mainContours, kBuf, 30, 30, codes("RRRRDDDDLLLLUUUU"), 700);
        SPOT_INFO& s = mainContours.pSpots[kBuf][idx];
        s.Left = 30, s.Right = 34, s.Top = 30, s.Bottom = 34;
        s.Level = 2, s.Area = 100, s.GradAv = 50.0f;
        c.change(s);
        CImage grey = page(64, 64, 90), map = page(64, 64, 128);
        buildMap(grey, map);
        EXPECT_EQ(*map.GetPtrXY(30, 30), c.taken ? 90 : 128);
    }
}

TEST_F(LevelMapTest, BadImagesLeaveTheMapAlone) {
    addPath(5, 5, "R");
    CImage grey = page(16, 16, 100), map = page(16, 16, 128);
    CImage colour(16, 16, 24), narrow = page(15, 16, 128), empty;
    GlobalTables().BuildEdgeLevelMap(kBuf, colour, map, 15, 640, 20, 240, 100, 40.0f);
    GlobalTables().BuildEdgeLevelMap(kBuf, grey, narrow, 15, 640, 20, 240, 100, 40.0f);
    GlobalTables().BuildEdgeLevelMap(kBuf, empty, map, 15, 640, 20, 240, 100, 40.0f);
    GlobalTables().BuildEdgeLevelMap(7, grey, map, 15, 640, 20, 240, 100, 40.0f);
    for (CImage* m : {&map, &narrow})
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < m->GetWidth(); ++x)
                ASSERT_EQ(*m->GetPtrXY(x, y), 128);
}

TEST_F(LevelMapTest, DrawnPageThroughItsEdgesHoldsOnlyInkAndPaper) {
    // Dark strokes on a page whose paper darkens from left to right, too far for one threshold: the
    // paper beside the right strokes (about 118) is darker than the left ink (130).
    const int w = 400, h = 120;
    CImage grey(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *grey.GetPtrXY(x, y) = static_cast<BYTE>(220 - x * 110 / w);
    struct Stroke {
        int x0, y0, x1, y1;
        BYTE ink;
    };
    const Stroke strokes[] = {
        {20, 30, 27, 60, 130}, {40, 30, 60, 37, 130}, {330, 30, 337, 60, 20}, {350, 30, 370, 37, 20}};
    for (const Stroke& s : strokes)
        for (int y = s.y0; y <= s.y1; ++y)
            for (int x = s.x0; x <= s.x1; ++x)
                *grey.GetPtrXY(x, y) = s.ink;
    CImage page(grey), work1, work2, map = this->page(w, h, 128);
    uint32_t counters[256] = {};
    g_Canny.m_nMaxSpots = 4000;
    g_Canny.Edges2Contours(page, work1, work2, 0, counters, 5, 16, 1, 0, false, true, 4);
    ASSERT_GT(mainContours.nSpots[kBuf], 0);
    buildMap(grey, map);
    GlobalTables().BinarizeByLevelMap(grey, map);
    std::set<int> levels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            levels.insert(*grey.GetPtrXY(x, y));
    EXPECT_EQ(levels, (std::set<int>{10, 248}));
    for (const Stroke& s : strokes) {
        SCOPED_TRACE(s.x0);
        // The middle of each stroke is ink, and the paper just beside it is paper.
        EXPECT_EQ(*grey.GetPtrXY((s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2), 10);
        EXPECT_EQ(*grey.GetPtrXY(s.x1 + 3, (s.y0 + s.y1) / 2), 248);
    }
}
