// Drawn forms for the table finder's tests and benchmarks: a ruled grid of known rows and columns on a
// page, a dark header row with white text, a word of DejaVu Sans in every cell, and optionally the look
// of a scan (3 x 3 blur, uniform noise of a fixed seed, a tilt about the page centre).
#pragma once

#include "tools/render/TextRender.h"

#include "CImage.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace table_forms {

struct FormLayout {
    int width = 2550, height = 3300;
    int left = 200, top = 300;
    int rows = 18, cols = 5;
    int rowPitch = 150, colPitch = 420;
    int rule = 4;       // rule thickness, pixels
    bool header = true; // first row dark with white text
    bool text = true;   // a word in every cell
    bool ruled = true;  // false: the same text without any rule
    int blurPasses = 0; // 3 x 3 means
    int noise = 0;      // uniform noise of +-noise grey levels
    unsigned seed = 1;
    float tiltDeg = 0.0f; // counter-clockwise as seen on the page
};

struct Form {
    CImage img;
    RECT frame{};            // outer edges of the outer rules
    std::vector<RECT> cells; // insides of the cells, row by row (before the tilt)
    long long textInk = 0;   // pixels of cell text drawn (below 128)
};

inline void fill(CImage& img, int x0, int y0, int x1, int y1, int v) {
    for (int y = std::max(y0, 0); y <= std::min(y1, img.GetHeight() - 1); ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = std::max(x0, 0); x <= std::min(x1, img.GetWidth() - 1); ++x)
            row[x] = static_cast<BYTE>(v);
    }
}

// Pastes the dark pixels of a rendered word at (x, y); white=true writes them as light ink on a dark
// ground. Returns the number of ink pixels.
inline long long pasteWord(CImage& page, const wchar_t* word, int x, int y, int size, bool white) {
    CImage w;
    if (!RenderText(word, kDejaVuSansFont, size, w, 2))
        return 0;
    long long ink = 0;
    for (int yy = 0; yy < w.GetHeight(); ++yy)
        for (int xx = 0; xx < w.GetWidth(); ++xx) {
            const int v = *w.GetPtrXY(xx, yy);
            if (v >= 160)
                continue;
            BYTE* p = page.GetPtrXY(x + xx, y + yy);
            if (!p)
                continue;
            *p = static_cast<BYTE>(white ? 235 : std::min<int>(*p, v / 2 + 10));
            ++ink;
        }
    return ink;
}

inline Form drawForm(const FormLayout& s) {
    Form f;
    f.img = CImage(s.width, s.height, 8);
    f.img.Set(245);
    const int right = s.left + s.cols * s.colPitch, bottom = s.top + s.rows * s.rowPitch;
    f.frame = RECT{s.left, s.top, right + s.rule - 1, bottom + s.rule - 1};
    if (s.header)
        fill(f.img, s.left, s.top, right, s.top + s.rowPitch, 45);
    if (s.ruled) {
        for (int r = 0; r <= s.rows; ++r)
            fill(f.img, s.left, s.top + r * s.rowPitch, right + s.rule - 1,
                 s.top + r * s.rowPitch + s.rule - 1, 20);
        for (int c = 0; c <= s.cols; ++c)
            fill(f.img, s.left + c * s.colPitch, s.top, s.left + c * s.colPitch + s.rule - 1,
                 bottom + s.rule - 1, 20);
    }
    static const wchar_t* kWords[] = {L"Name", L"Amount", L"Date", L"Total", L"Code", L"Remarks", L"Price"};
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.cols; ++c) {
            const int x0 = s.left + c * s.colPitch + s.rule, y0 = s.top + r * s.rowPitch + s.rule;
            const int x1 = s.left + (c + 1) * s.colPitch - 1, y1 = s.top + (r + 1) * s.rowPitch - 1;
            f.cells.push_back(RECT{x0, y0, x1, y1});
            if (!s.text)
                continue;
            const long long ink = pasteWord(f.img, kWords[(r * 3 + c) % 7], x0 + 30, y0 + s.rowPitch / 2 - 30,
                                            40, s.header && r == 0);
            if (!(s.header && r == 0))
                f.textInk += ink;
        }
    for (int k = 0; k < s.blurPasses; ++k)
        f.img.Smooth();
    if (s.tiltDeg != 0.0f)
        f.img.Rotate(s.tiltDeg, 245, 1.0f);
    if (s.noise > 0) {
        std::mt19937 rng(s.seed);
        std::uniform_int_distribution<int> d(-s.noise, s.noise);
        for (int y = 0; y < s.height; ++y) {
            BYTE* row = f.img.GetPtrXY(0, y);
            for (int x = 0; x < s.width; ++x)
                row[x] = static_cast<BYTE>(std::clamp(row[x] + d(rng), 0, 255));
        }
    }
    return f;
}

} // namespace table_forms
