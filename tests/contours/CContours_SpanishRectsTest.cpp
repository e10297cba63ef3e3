// Spanish layout rectangles: ruled outlines drawn into a buffer's line store (whole, tilted, broken,
// doubled, one side missing, too short, overfull sides), the duplicate filter of one side and the merge
// of the corners of three buffers.
#include "CContours.h"

#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using spot_fixtures::makeStore;

namespace {

// The card layout: a 1015 x 349 rectangle at 300 DPI, found with a tolerance of 20 pixels.
constexpr int kW = 1015, kH = 349, kTol = 20;
constexpr int kLeft = 40, kTop = 30;

void addLine(CContours& c, int buf, int kind, int x0, int y0, int x1, int y1) {
    VLINE_INFO& v = c.vLines[buf][c.nVLines[buf]++];
    v = VLINE_INFO{};
    v.Kind = kind;
    v.Spot = -1;
    v.X0 = x0, v.Y0 = y0, v.X1 = x1, v.Y1 = y1;
    v.Xc = (x0 + x1) >> 1;
    v.Yc = (y0 + y1) >> 1;
}
void hLine(CContours& c, int x0, int y0, int x1, int y1) {
    addLine(c, 0, kVLineHorizontal, x0, y0, x1, y1);
}
void vLine(CContours& c, int x0, int y0, int x1, int y1) {
    addLine(c, 0, kVLineVertical, x0, y0, x1, y1);
}

// An outline through four corners (top-left, top-right, bottom-right, bottom-left): top, bottom, left,
// right side, in this order in the store.
void outline(CContours& c, F_POINT tl, F_POINT tr, F_POINT br, F_POINT bl) {
    auto i = [](float v) { return static_cast<int>(v); };
    hLine(c, i(tl.x), i(tl.y), i(tr.x), i(tr.y));
    hLine(c, i(bl.x), i(bl.y), i(br.x), i(br.y));
    vLine(c, i(tl.x), i(tl.y), i(bl.x), i(bl.y));
    vLine(c, i(tr.x), i(tr.y), i(br.x), i(br.y));
}
void uprightOutline(CContours& c) {
    outline(c, {kLeft, kTop}, {kLeft + kW, kTop}, {kLeft + kW, kTop + kH}, {kLeft, kTop + kH});
}

struct RectCase {
    const char* name;
    std::function<void(CContours&)> draw;
    int result;
    float P;
    F_POINT corners[4]; // checked when the rectangle is found
};

} // namespace

TEST(CContoursSpanishRectsTest, OutlinesDrawnInTheLineStore) {
    constexpr float R = kLeft + kW, B = kTop + kH;
    constexpr float kPerimeter = 2.0f * (kW + kH);
    const RectCase cases[] = {
        {"whole outline",
         uprightOutline,
         0,
         1.0f,
         {{kLeft, kTop + 1}, {R, kTop + 1}, {R, B - 1}, {kLeft, B - 1}}},
        {"tilted outline: corners where the sides cross",
         [](CContours& c) {
             outline(c, {40, 30}, {1055, 40}, {1045, 389}, {30, 379});
         },
         0,
         1.0f,
         {{40, 31}, {1055, 41}, {1045, 388}, {30, 378}}},
        {"top and bottom broken by gaps of 100",
         [](CContours& c) {
             hLine(c, kLeft, kTop, kLeft + 400, kTop);
             hLine(c, kLeft + 500, kTop, R, kTop);
             hLine(c, kLeft, B, kLeft + 400, B);
             hLine(c, kLeft + 500, B, R, B);
             vLine(c, kLeft, kTop, kLeft, B);
             vLine(c, R, kTop, R, B);
         },
         0,
         (2.0f * (kW - 100) + 2 * kH) / kPerimeter,
         {{kLeft, kTop + 1}, {R, kTop + 1}, {R, B - 1}, {kLeft, B - 1}}},
        {"doubled left rule: the inner one is kept",
         [](CContours& c) {
             uprightOutline(c);
             vLine(c, kLeft + 4, kTop, kLeft + 4, B);
         },
         0,
         1.0f,
         {{kLeft + 4, kTop + 1}, {R, kTop + 1}, {R, B - 1}, {kLeft + 4, B - 1}}},
        {"right side missing: placed two pixels inside the width",
         [](CContours& c) {
             hLine(c, kLeft, kTop, R, kTop);
             hLine(c, kLeft, B, R, B);
             vLine(c, kLeft, kTop, kLeft, B);
         },
         0,
         (2.0f * kW + kH) / kPerimeter,
         {{kLeft, kTop + 1}, {R - 2, kTop + 1}, {R - 2, B - 1}, {kLeft, B - 1}}},
        {"top side missing: too little of the outline",
         [](CContours& c) {
             hLine(c, kLeft, B, R, B);
             vLine(c, kLeft, kTop, kLeft, B);
             vLine(c, R, kTop, R, B);
         },
         -1,
         (1.0f * kW + 2 * kH) / kPerimeter,
         {}},
        {"no vertical within the length tolerance (21)",
         [](CContours& c) {
             hLine(c, kLeft, kTop, R, kTop);
             hLine(c, kLeft, B, R, B);
             vLine(c, kLeft, kTop, kLeft, B - 21);
             vLine(c, R, kTop + 21, R, B);
         },
         -1,
         0.0f,
         {}},
        {"second full-width top line ends the gathering",
         [](CContours& c) {
             hLine(c, kLeft, kTop, R, kTop);
             hLine(c, kLeft - 2, kTop + 3, R + 2, kTop + 3); // 4 longer than the width
             hLine(c, kLeft, B, R, B);
             vLine(c, kLeft, kTop, kLeft, B);
             vLine(c, R, kTop, R, B);
         },
         -1,
         static_cast<float>(kW) / kPerimeter,
         {}},
        {"a top line 5 longer than the width is listed like a short one",
         [](CContours& c) {
             hLine(c, kLeft, kTop, R, kTop);
             hLine(c, kLeft - 2, kTop + 3, R + 3, kTop + 3);
             hLine(c, kLeft, B, R, B);
             vLine(c, kLeft, kTop, kLeft, B);
             vLine(c, R, kTop, R, B);
         },
         0,
         1.0f,
         {{kLeft, kTop + 4}, {R, kTop + 4}, {R, B - 1}, {kLeft, B - 1}}},
        {"more dashes on a side than its list holds",
         [](CContours& c) {
             uprightOutline(c);
             for (int i = 0; i < 150; ++i)
                 vLine(c, kLeft + 1, kTop + 2 * i, kLeft + 1, kTop + 2 * i + 1);
         },
         0,
         1.0f,
         {}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        store->Clear_V_Lines(0);
        c.draw(*store);
        int x0 = -1, y0 = -1;
        float P = -1;
        F_POINT corners[4];
        for (F_POINT& p : corners)
            p = {-5, -5};
        EXPECT_EQ(store->LocateSpanishRects(0, kW, kH, x0, y0, P, corners, kTol), c.result);
        EXPECT_NEAR(P, c.P, 1e-3f);
        if (c.result != 0) {
            for (const F_POINT& p : corners) {
                EXPECT_EQ(p.x, 0.0f);
                EXPECT_EQ(p.y, 0.0f);
            }
            continue;
        }
        EXPECT_NEAR(x0, kLeft, 5);
        EXPECT_EQ(y0, kTop - 4);
        if (c.corners[0].x == 0 && c.corners[0].y == 0)
            continue;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "corner " << k);
            EXPECT_NEAR(corners[k].x, c.corners[k].x, 0.05f);
            EXPECT_NEAR(corners[k].y, c.corners[k].y, 0.05f);
        }
    }
}

TEST(CContoursSpanishRectsTest, BadArgumentsFindNothing) {
    auto store = makeStore();
    store->Clear_V_Lines(0);
    uprightOutline(*store);
    int x0 = 9, y0 = 9;
    float P = 9;
    F_POINT corners[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    EXPECT_EQ(store->LocateSpanishRects(4, kW, kH, x0, y0, P, corners, kTol), -1);
    EXPECT_EQ(P, 0.0f);
    EXPECT_EQ(corners[2].x, 0.0f);
    EXPECT_EQ(store->LocateSpanishRects(-1, kW, kH, x0, y0, P, corners, kTol), -1);
    EXPECT_EQ(store->LocateSpanishRects(0, 0, kH, x0, y0, P, corners, kTol), -1);
    EXPECT_EQ(store->LocateSpanishRects(0, kW, kH, x0, y0, P, nullptr, kTol), -1);
    EXPECT_EQ(P, 0.0f);
    EXPECT_EQ(x0, 0);
}

TEST(CContoursSpanishRectsTest, SideFilterKeepsTheLineNearerTheMiddle) {
    struct Line {
        int x0, y0, x1, y1;
    };
    struct Case {
        const char* name;
        int kind;
        std::vector<Line> lines;
        std::vector<int> kept; // store indices, in list order
        int covered;
    };
    const int cx = 500, cy = 200, W = 1000, H = 300;
    const Case cases[] = {
        {"two full rules: the inner stays", kVLineVertical, {{10, 50, 10, 350}, {14, 52, 14, 348}}, {1}, 297},
        {"a piece overlapping less than half of both stays",
         kVLineVertical,
         {{10, 50, 10, 200}, {10, 150, 10, 349}},
         {0, 1},
         151 + 200},
        // The second covers more than half of the short first piece; it is nearer the middle (x 14).
        {"a short piece mostly covered by a long one goes",
         kVLineVertical,
         {{10, 50, 10, 70}, {14, 40, 14, 340}},
         {1},
         301},
        // Over half of the long line, but the shorter one is under a quarter of the height (75).
        {"a short piece over half of nothing stays",
         kVLineVertical,
         {{10, 40, 10, 340}, {10, 100, 10, 160}},
         {0, 1},
         301 + 61},
        // The far rule goes to the first line; the piece at y 201 then replaces it with its own extent.
        {"horizontal lines are measured along x and judged by cy",
         kVLineHorizontal,
         {{0, 198, 1000, 198}, {5, 10, 995, 10}, {20, 201, 600, 201}},
         {2},
         581},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        store->Clear_V_Lines(0);
        std::vector<int> ids;
        for (const Line& l : c.lines) {
            ids.push_back(store->nVLines[0]);
            addLine(*store, 0, c.kind, l.x0, l.y0, l.x1, l.y1);
        }
        int count = static_cast<int>(ids.size());
        const int covered = store->FilterSpanishRectsLines(0, ids.data(), count, cx, cy, W, H);
        EXPECT_EQ(covered, c.covered);
        EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + count), c.kept);
    }
}

TEST(CContoursSpanishRectsTest, CornersOfThreeBuffersAreMerged) {
    struct Case {
        const char* name;
        F_POINT sets[12];
        bool ok;
        F_POINT merged[4];
    };
    const F_POINT a[4] = {{40, 31}, {1055, 31}, {1055, 378}, {40, 378}};
    auto shifted = [&](float d, F_POINT* out) {
        for (int k = 0; k < 4; ++k)
            out[k] = {a[k].x + d, a[k].y + d};
    };
    std::vector<Case> cases;
    {
        Case c{"three buffers: the nearest pair", {}, true, {}};
        shifted(0, c.sets), shifted(2, c.sets + 4), shifted(20, c.sets + 8);
        shifted(1, c.merged);
        cases.push_back(c);
    }
    {
        Case c{"first buffer empty: buffers 1 and 2 confirm", {}, true, {}};
        shifted(4, c.sets + 4), shifted(6, c.sets + 8);
        shifted(5, c.merged);
        cases.push_back(c);
    }
    {
        Case c{"only one buffer found it", {}, false, {}};
        shifted(0, c.sets);
        cases.push_back(c);
    }
    {
        Case c{"pairs 32 pixels apart in x and y are too far", {}, false, {}};
        shifted(0, c.sets), shifted(32, c.sets + 4);
        cases.push_back(c);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        EXPECT_EQ(store->bSelectBestSpanishRect(c.sets), c.ok);
        if (!c.ok)
            continue;
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(c.sets[k].x, c.merged[k].x);
            EXPECT_FLOAT_EQ(c.sets[k].y, c.merged[k].y);
        }
    }
    auto store = makeStore();
    EXPECT_FALSE(store->bSelectBestSpanishRect(nullptr));
}
