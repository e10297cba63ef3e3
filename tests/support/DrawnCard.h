// A colour card of text lines drawn with FreeType on white, with the ink box of each line as the truth of
// a line search; and the overlap measure that compares a found box with a drawn one. Shared by the
// document line tests and benchmarks.
#pragma once

#include "tools/render/TextRender.h"

#include "CImage.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace drawn_card {

// An inclusive box.
struct Box {
    int left, top, right, bottom;
};

struct Line {
    std::wstring text;
    int pixelSize;
    int x, y;     // where the rendered line image's top-left corner goes
    DWORD colour; // 0xRRGGBB
};

struct Card {
    CImage img;             // 24 bits, white paper
    std::vector<Box> truth; // ink box of each line
};

// Draws the lines into a width x height card of paper grey `paper` (blended by the rendered grey), with a
// fixed pseudo-random noise of +-noise grey levels over every byte as a scanner leaves it. False when a
// line cannot be rendered (the font is missing).
inline bool draw(int width, int height, const std::vector<Line>& lines, Card& card, const char* font,
                 int paper = 236, int noise = 6) {
    card.img.Reallocate(width, height, 24);
    card.img.Set(static_cast<BYTE>(paper));
    card.truth.clear();
    for (const Line& l : lines) {
        CImage g;
        if (!RenderText(l.text.c_str(), font, l.pixelSize, g, 4))
            return false;
        Box ink{width, height, -1, -1};
        const int rgb[3] = {static_cast<int>(l.colour & 0xFF), static_cast<int>((l.colour >> 8) & 0xFF),
                            static_cast<int>((l.colour >> 16) & 0xFF)};
        for (int y = 0; y < g.GetHeight(); ++y)
            for (int x = 0; x < g.GetWidth(); ++x) {
                const int X = l.x + x, Y = l.y + y;
                if (X < 0 || Y < 0 || X >= width || Y >= height)
                    continue;
                const int grey = *g.GetPtrXY(x, y);
                BYTE* p = card.img.GetPtrXY(X, Y);
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<BYTE>((paper * grey + rgb[k] * (255 - grey)) / 255);
                if (grey < 128) {
                    ink.left = std::min(ink.left, X);
                    ink.top = std::min(ink.top, Y);
                    ink.right = std::max(ink.right, X);
                    ink.bottom = std::max(ink.bottom, Y);
                }
            }
        card.truth.push_back(ink);
    }
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        BYTE* p = card.img.GetPtrXY(0, y);
        for (int x = 0; x < 3 * width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int v =
                p[x] + static_cast<int>((seed >> 24) % static_cast<uint32_t>(2 * noise + 1)) - noise;
            p[x] = static_cast<BYTE>(std::clamp(v, 0, 255));
        }
    }
    return true;
}

inline double iou(const Box& a, const Box& b) {
    const double iw = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
    const double ih = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
    if (iw <= 0 || ih <= 0)
        return 0.0;
    const double inter = iw * ih;
    const double areaA = double(a.right - a.left + 1) * (a.bottom - a.top + 1);
    const double areaB = double(b.right - b.left + 1) * (b.bottom - b.top + 1);
    return inter / (areaA + areaB - inter);
}

// The card of the line tests: a name, a title in blue and a number, DejaVu Sans.
inline std::vector<Line> threeLines() {
    return {{L"Jonathan Meyer", 56, 80, 90, 0x000000},
            {L"Senior Design Engineer", 40, 80, 230, 0x1030C0},
            {L"Phone 0161 496 0735", 40, 80, 380, 0x000000}};
}

} // namespace drawn_card
