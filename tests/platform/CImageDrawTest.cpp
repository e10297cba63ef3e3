// Drawing on the image class: lines, thick colour lines, rectangle outlines, crosses and text.
#include "CImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

namespace {

int px8(const CImage& img, int x, int y) {
    return img.GetPtrXY(x, y)[0];
}

// Blue, green, red bytes read back as 0x00RRGGBB.
DWORD px24(const CImage& img, int x, int y) {
    const BYTE* p = img.GetPtrXY(x, y);
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16);
}

std::set<std::pair<int, int>> marked(const CImage& img, int background) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (img.GetBitCount() == 8 ? px8(img, x, y) != background : px24(img, x, y) != DWORD(background))
                s.insert({x, y});
    return s;
}

RECT rc(int l, int t, int r, int b) {
    return RECT{l, t, r, b};
}

} // namespace

TEST(CImageDrawTest, LineDrawsBresenhamPixelsBetweenItsEnds) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        std::set<std::pair<int, int>> expect;
    };
    const Case cases[] = {
        {"horizontal", 1, 2, 4, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"vertical upward", 3, 4, 3, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"steep backwards", 2, 5, 0, 0, {{2, 5}, {2, 4}, {1, 3}, {1, 2}, {0, 1}, {0, 0}}},
        {"point", 2, 2, 2, 2, {{2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(6, 6, 8);
        img.Line(c.x0, c.y0, c.x1, c.y1, 9);
        EXPECT_EQ(marked(img, 0), c.expect);
        EXPECT_EQ(px8(img, c.x0, c.y0), 9);
    }
}

TEST(CImageDrawTest, LinesAreClippedAtTheBorder) {
    CImage img(50, 40, 8);
    img.Line(-1000, -1000, 2000, 2000, 200);
    const auto s = marked(img, 0);
    EXPECT_EQ(s.size(), 40u);
    for (const auto& p : s)
        EXPECT_EQ(p.first, p.second);
    CImage other(50, 40, 8);
    other.Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1);
    other.Line(INT_MAX, 0, INT_MIN, 39, 1);
    other.Line(49, -5, 49, 100, 1);
    EXPECT_EQ(px8(other, 49, 0), 1);
    EXPECT_EQ(px8(other, 49, 39), 1);
    CImage outside(50, 40, 8);
    outside.Line(-10, 5, -1, 5, 1);
    outside.Line(0, 40, 49, 60, 1);
    outside.Line(-5, 3, 3, -5, 1); // passes just outside the top-left corner
    EXPECT_TRUE(marked(outside, 0).empty());
    CImage empty;
    empty.Line(0, 0, 10, 10, 1);
    empty.LineRGB(0, 0, 10, 10, 1, 5);
    empty.FrameRectangle(0, 0, 3, 3, 1);
    empty.DrawCross(1, 1, 3, 1);
    empty.AddText(L"x", rc(0, 0, 10, 10), 0, 1, 8);
    EXPECT_EQ(empty.GetBits(), nullptr);
}

TEST(CImageDrawTest, ColourValuesPutTheLowByteIntoBlue) {
    CImage img(8, 8, 24);
    img.LineRGB(0, 1, 7, 1, 0x00112233);
    const BYTE* p = img.GetPtrXY(3, 1);
    EXPECT_EQ(p[0], 0x33); // blue
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11);
    img.Line(0, 5, 7, 5, 0x00AABBCC);
    EXPECT_EQ(px24(img, 0, 5), 0x00AABBCCu);
    EXPECT_EQ(img.GetPtrXY(0, 5)[0], 0xCC);

    CImage bw(16, 2, 1);
    bw.Line(0, 0, 15, 0, 1);
    EXPECT_EQ(bw.GetPtrXY(0, 0)[0], 0xFF);
    EXPECT_EQ(bw.GetPtrXY(0, 0)[1], 0xFF);
    EXPECT_EQ(bw.GetPtrXY(0, 1)[0], 0x00);

    CImage wide(32, 2, 32);
    wide.Line(31, 1, 31, 1, 0x01020304);
    const BYTE* q = wide.GetPtrXY(31, 1);
    EXPECT_EQ(q[0], 4);
    EXPECT_EQ(q[2], 2);
}

TEST(CImageDrawTest, ThickLineCoversItsWidthAndStaysInside) {
    CImage img(30, 20, 24);
    img.LineRGB(2, 10, 27, 10, 0x00FF0000, 5);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(px24(img, 15, y) == 0x00FF0000u, y >= 8 && y <= 12) << y;
    CImage edge(10, 10, 24);
    edge.LineRGB(-5, 0, 20, 0, 0x0000FF00, 7); // half of it above the image
    edge.LineRGB(0, 0, 9, 9, 0x000000FF, INT_MAX);
    EXPECT_EQ(px24(edge, 5, 5), 0x000000FFu);
}

TEST(CImageDrawTest, FrameRectangleDrawsOnlyTheOutline) {
    CImage img(12, 10, 8);
    img.FrameRectangle(8, 7, 2, 3, 50); // corners in either order
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inBox = x >= 2 && x <= 8 && y >= 3 && y <= 7;
            const bool onEdge = inBox && (x == 2 || x == 8 || y == 3 || y == 7);
            ASSERT_EQ(px8(img, x, y), onEdge ? 50 : 0) << x << "," << y;
        }
    CImage clipped(12, 10, 8);
    clipped.FrameRectangle(-3, -3, 5, 20, 1);
    EXPECT_EQ(marked(clipped, 0).size(), 10u); // only the right side x = 5 is inside
}

TEST(CImageDrawTest, CrossHasTwoArmsOfSize) {
    CImage img(11, 11, 8);
    img.DrawCross(5, 5, 3, 7);
    const auto s = marked(img, 0);
    EXPECT_EQ(s.size(), 13u);
    EXPECT_TRUE(s.count({2, 5}) && s.count({8, 5}) && s.count({5, 2}) && s.count({5, 8}));
    EXPECT_FALSE(s.count({1, 5}));
    CImage corner(11, 11, 8);
    corner.DrawCross(0, 0, 100, 7);
    EXPECT_EQ(marked(corner, 0).size(), 21u);
}

TEST(CImageDrawTest, TextDrawsInsideTheRectangleOnly) {
    struct Case {
        const char* name;
        const wchar_t* text;
        RECT rect;
        int turns;
        int height;
    };
    const Case cases[] = {
        {"plain", L"Hello 42", rc(10, 10, 120, 40), 0, 16},
        {"clipped by rectangle", L"A long line that does not fit", rc(5, 50, 60, 58), 0, 16},
        {"turned", L"ABC", rc(150, 5, 190, 100), 1, 12},
        {"upside down", L"xyz", rc(10, 70, 80, 95), 2, 10},
        {"counter-clockwise", L"Q", rc(100, 60, 130, 99), 3, 20},
        {"unknown character", L"\u05D0", rc(150, 60, 170, 80), 0, 8},
        {"two lines", L"ab\ncd", rc(20, 100, 60, 140), 0, 8},
        {"reaching outside the image", L"edge", rc(180, 90, 300, 300), 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(200, 120, 24);
        img.Set(255);
        img.AddText(c.text, c.rect, c.turns, 0x000000FF, c.height);
        const auto s = marked(img, 0xFFFFFF);
        EXPECT_FALSE(s.empty());
        for (const auto& p : s) {
            ASSERT_TRUE(p.first >= c.rect.left && p.first <= c.rect.right && p.second >= c.rect.top &&
                        p.second <= c.rect.bottom)
                << p.first << "," << p.second;
            ASSERT_EQ(px24(img, p.first, p.second), 0x0000FFu);
        }
    }
}

TEST(CImageDrawTest, TextHeightAndTurnShapeTheInk) {
    auto inkBox = [](const CImage& img) {
        int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x)
                if (img.GetPtrXY(x, y)[0] != 255)
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        return RECT{x0, y0, x1, y1};
    };
    CImage flat(200, 200, 8);
    flat.Set(255);
    flat.AddText(L"HHHH", rc(0, 0, 199, 199), 0, 0, 32);
    const RECT a = inkBox(flat);
    EXPECT_EQ(a.bottom - a.top + 1, 28); // 7 of 8 font rows at 4 pixels a row
    EXPECT_GT(a.right - a.left, a.bottom - a.top);

    CImage turned(200, 200, 8);
    turned.Set(255);
    turned.AddText(L"HHHH", rc(0, 0, 199, 199), 1, 0, 32);
    const RECT b = inkBox(turned);
    EXPECT_EQ(b.right - b.left + 1, 28);
    EXPECT_EQ(b.bottom - b.top, a.right - a.left);
}

TEST(CImageDrawTest, ExtremeArgumentsDrawNothingOutsideOnEveryDepth) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        CImage img(13, 9, bits);
        img.Line(INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0xFFFFFF);
        img.LineRGB(-50, 4, 50, 4, 0xFFFFFF, -3);
        img.LineRGB(INT_MIN, 0, INT_MAX, 8, 0xFFFFFF, 4);
        img.FrameRectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1);
        img.DrawCross(INT_MAX, INT_MIN, INT_MIN, 1);
        img.DrawCross(6, 4, INT_MAX, 1);
        img.AddText(L"Wide text\nand more", rc(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 1, 0xFFFFFF, INT_MAX);
        img.AddText(L"tiny", rc(-4, -4, 20, 20), -7, 0xFFFFFF, -5);
        img.AddText(L"", rc(0, 0, 12, 8), 0, 1, 8);
        img.AddText(nullptr, rc(0, 0, 12, 8), 0, 1, 8);
        EXPECT_NE(img.GetPtrXY(6, 4)[0], 0);
    }
}
