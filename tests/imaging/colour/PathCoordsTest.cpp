// Path coordinates around a point of a traced contour of the store: the window wraps around a closed
// path, and only a traced spot whose box and path hold the point answers.
#include "QuindleColour.h"

#include "CContours.h"
#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A closed 25 x 25 square of 100 codes starting at (10, 10), going right first.
int addSquare(int buf, DWORD flags) {
    const std::string text =
        std::string(25, 'R') + std::string(25, 'D') + std::string(25, 'L') + std::string(25, 'U');
    const int s = spot_fixtures::addRawSpot(mainContours, buf, 10, 10, spot_fixtures::codes(text));
    SPOT_INFO& rec = mainContours.pSpots[buf][s];
    rec.Flags = flags;
    rec.Left = 10, rec.Top = 10, rec.Right = 35, rec.Bottom = 35;
    return s;
}

struct Window {
    int xs[64] = {}, ys[64] = {};
    float a[4] = {}, b[4] = {};
    float angle = -1, tangent = -1;
    int call(int buf, int x, int y, int half) {
        return LocateAndGetPathCoords(buf, x, y, half, xs, ys, a, b, angle, tangent);
    }
};

} // namespace

TEST(PathCoordsTest, WindowAroundPointZeroWrapsTheClosedPath) {
    mainContours.Heap_Clear(1);
    addSquare(1, SF_TRACED | SF_CLOSED);
    Window w;
    ASSERT_EQ(w.call(1, 10, 10, 2), 5);
    // Points 98, 99, 0, 1, 2 of the path.
    const int ex[] = {10, 10, 10, 11, 12}, ey[] = {12, 11, 10, 10, 10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.xs[i], ex[i]) << i;
        EXPECT_EQ(w.ys[i], ey[i]) << i;
    }
    EXPECT_NEAR(w.tangent, std::tan(w.angle * 0.017453292f), 1e-4f);

    // On the bottom side, moving left: the window runs right to left.
    ASSERT_EQ(w.call(1, 20, 35, 3), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(w.xs[i], 23 - i) << i;
        EXPECT_EQ(w.ys[i], 35) << i;
    }
    // On the top side the path runs along +x: the x fit has slope, the y fit none.
    ASSERT_EQ(w.call(1, 20, 10, 1), 3);
    EXPECT_GT(w.a[1], 0.5f);
    EXPECT_NEAR(w.b[1], 0.0f, 1e-4f);
    EXPECT_NEAR(w.a[0], 0.0f, 1e-4f);
}

TEST(PathCoordsTest, NoAnswerWithoutAPassingTracedSpot) {
    mainContours.Heap_Clear(1);
    addSquare(1, SF_CLOSED); // not traced
    Window w;
    EXPECT_EQ(w.call(1, 10, 10, 2), 0);
    EXPECT_EQ(w.angle, 0.0f);
    EXPECT_EQ(w.tangent, 0.0f);

    mainContours.Heap_Clear(1);
    addSquare(1, SF_TRACED | SF_CLOSED);
    struct Case {
        const char* name;
        int buf, x, y, half;
    };
    const Case cases[] = {
        {"inside the box, off the path", 1, 20, 20, 2},
        {"outside the box", 1, 50, 50, 2},
        {"window longer than the path", 1, 10, 10, 50},
        {"empty buffer", 2, 10, 10, 2},
        {"buffer out of range", 4, 10, 10, 2},
        {"negative buffer", -1, 10, 10, 2},
        {"negative half", 1, 10, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.buf == 2)
            mainContours.Heap_Clear(2);
        EXPECT_EQ(w.call(c.buf, c.x, c.y, c.half), 0);
    }
    int xs[5], ys[5];
    float a[4], b[4], angle, tangent;
    EXPECT_EQ(LocateAndGetPathCoords(1, 10, 10, 2, nullptr, ys, a, b, angle, tangent), 0);
    EXPECT_EQ(LocateAndGetPathCoords(1, 10, 10, 2, xs, ys, a, nullptr, angle, tangent), 0);
}

TEST(PathCoordsTest, LaterSpotAnswersWhenTheFirstMissesThePoint) {
    mainContours.Heap_Clear(1);
    // A first spot whose box holds the point but whose path does not pass it, then the square.
    const int first =
        spot_fixtures::addRawSpot(mainContours, 1, 5, 5, spot_fixtures::codes(std::string(40, 'R')));
    SPOT_INFO& rec = mainContours.pSpots[1][first];
    rec.Flags = SF_TRACED;
    rec.Left = 5, rec.Top = 5, rec.Right = 45, rec.Bottom = 40;
    addSquare(1, SF_TRACED | SF_CLOSED);
    Window w;
    EXPECT_EQ(w.call(1, 35, 20, 2), 5);
    EXPECT_EQ(w.xs[0], 35);
    EXPECT_EQ(w.ys[0], 18);
    EXPECT_EQ(w.ys[4], 22);
}
