// Composed pages of several columns at 300 DPI, built from a page of text lines such as the shipped
// page of eight lines scaled 2x: its block of text set side by side in columns with a white gutter
// between them, repeated down the page. Also the ink bands that give the truth of their lines.
// Shared by the line-finding tests and benchmarks.
#pragma once

#include "CImage.h"
#include "CString.h"

#include <algorithm>
#include <string>
#include <vector>

namespace composed_page {

// An inclusive box.
struct InkBox {
    int left, top, right, bottom;
};

// Bands of rows of an 8-bit image holding ink (grey below 128) between columns x0 and x1, separated by
// rows without ink: for one column of text these are its text lines.
inline std::vector<InkBox> inkBands(const CImage& img, int x0, int x1) {
    std::vector<InkBox> bands;
    bool open = false;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, img.GetWidth() - 1);
    for (int y = 0; y < img.GetHeight(); ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        int first = -1, last = -1;
        for (int x = x0; x <= x1; ++x)
            if (row[x] < 128) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first >= 0 && !open) {
            bands.push_back({first, y, last, y});
            open = true;
        } else if (first >= 0) {
            InkBox& b = bands.back();
            b.left = std::min(b.left, first);
            b.right = std::max(b.right, last);
            b.bottom = y;
        } else {
            open = false;
        }
    }
    return bands;
}

inline std::vector<InkBox> inkBands(const CImage& img) {
    return inkBands(img, 0, img.GetWidth() - 1);
}

struct Page {
    CImage img;                               // 8-bit grey, white paper
    std::vector<int> columnLeft, columnRight; // first and last pixel column of each text column
    std::vector<std::vector<InkBox>> lines;   // the text lines of each column, top to bottom
};

// Builds the page from a page of text lines at sourcePath (such as the shipped 640 x 480 page of eight
// lines), scaled by `scale` and cut to its text: the block repeated `blocks` times down each of
// `columns` columns, with margin pixels of paper around the text and gutter pixels of paper between the
// ink of neighbouring columns. False when the source cannot be read.
inline bool build(const std::string& sourcePath, int scale, int columns, int gutter, int blocks, Page& page,
                  int margin = 60) {
    CImage src;
    if (!src.ImportFile(CString(sourcePath.c_str())) || !src.ColorToGray(0))
        return false;
    if (scale != 1 && !src.Scale(src.GetWidth() * scale, src.GetHeight() * scale))
        return false;
    const std::vector<InkBox> lines = inkBands(src);
    if (lines.size() < 2)
        return false;
    int inkLeft = src.GetWidth(), inkRight = 0;
    for (const InkBox& l : lines)
        inkLeft = std::min(inkLeft, l.left), inkRight = std::max(inkRight, l.right);
    // One block is as many line pitches high as it has lines, so that stacked blocks keep the pitch.
    const int pitch = (lines.back().top - lines.front().top) / static_cast<int>(lines.size() - 1);
    const int blockTop = lines.front().top - (pitch - (lines.front().bottom - lines.front().top)) / 2;
    const int blockHeight = pitch * static_cast<int>(lines.size());
    const int blockWidth = inkRight - inkLeft + 1;
    CImage block;
    const RECT cut{inkLeft, blockTop, inkRight, blockTop + blockHeight - 1};
    if (!src.Crop(cut, 255, &block))
        return false;

    const int width = 2 * margin + columns * blockWidth + (columns - 1) * gutter;
    const int height = 2 * margin + blocks * blockHeight;
    page.img = CImage(width, height, 8);
    page.img.Set(255);
    page.columnLeft.clear(), page.columnRight.clear(), page.lines.clear();
    for (int c = 0; c < columns; ++c) {
        const int x0 = margin + c * (blockWidth + gutter);
        page.columnLeft.push_back(x0);
        page.columnRight.push_back(x0 + blockWidth - 1);
        for (int b = 0; b < blocks; ++b) {
            const int y0 = margin + b * blockHeight;
            for (int y = 0; y < blockHeight; ++y)
                std::copy(block.GetPtrXY(0, y), block.GetPtrXY(0, y) + blockWidth,
                          page.img.GetPtrXY(x0, y0 + y));
        }
        page.lines.push_back(inkBands(page.img, page.columnLeft[c], page.columnRight[c]));
    }
    return true;
}

} // namespace composed_page
