// Ultraviolet card images drawn in code (fluorescent marks on a dark card, moved by an offset) and UV
// references made from them the way a bank-editing host makes them: contours of the image, drawn into
// the reference, written as a bank record and read back.
#pragma once

#include "QuindleIdentify.h"
#include "QuindleUV.h"

#include "CImage.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace uvscenes {

constexpr int kCardWidth = 1011, kCardHeight = 638;

struct Mark {
    enum Kind { Ring, Box, TriangleDown, TriangleUp } kind;
    int x, y, w, h; // ring: centre, outer and inner radius; box and triangles: top-left and size
};

// A seal in the card's middle: a ring around a six-pointed star, one cluster of 32-pixel cells, edges
// about 20 pixels apart or more.
inline std::vector<Mark> sealMarks() {
    return {{Mark::Ring, 505, 320, 110, 75},
            {Mark::TriangleDown, 455, 272, 100, 86},
            {Mark::TriangleUp, 455, 282, 100, 86}};
}

// Another state's marks: three bars across the card.
inline std::vector<Mark> barMarks() {
    return {{Mark::Box, 200, 180, 600, 40}, {Mark::Box, 200, 300, 400, 40}, {Mark::Box, 200, 420, 250, 40}};
}

// Marks that lie within 30 pixels of the border only: bars along the four sides.
inline std::vector<Mark> borderMarks() {
    return {{Mark::Box, 6, 100, 18, 400},
            {Mark::Box, kCardWidth - 24, 100, 18, 400},
            {Mark::Box, 100, 6, 800, 18},
            {Mark::Box, 100, kCardHeight - 24, 800, 18}};
}

// Paints the marks moved by (dx, dy) in the three bytes (blue, green, red) of a 24-bit image.
inline void paintMarks(CImage& img, const std::vector<Mark>& marks, int dx, int dy, const BYTE bgr[3]) {
    const int w = img.GetWidth(), h = img.GetHeight();
    const auto inside = [](const Mark& m, int x, int y) {
        switch (m.kind) {
        case Mark::Ring: {
            const int d2 = (x - m.x) * (x - m.x) + (y - m.y) * (y - m.y);
            return d2 <= m.w * m.w && d2 > m.h * m.h;
        }
        case Mark::Box:
            return x >= m.x && x < m.x + m.w && y >= m.y && y < m.y + m.h;
        default: { // apex at the bottom or top middle
            if (y < m.y || y >= m.y + m.h)
                return false;
            const double down = double(y - m.y) / m.h;
            const double half = 0.5 * m.w * (m.kind == Mark::TriangleDown ? 1.0 - down : down);
            return std::abs(x - (m.x + 0.5 * m.w)) <= half;
        }
        }
    };
    for (int y = 0; y < h; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            for (const Mark& m : marks)
                if (inside(m, x - dx, y - dy)) {
                    for (int c = 0; c < 3; ++c)
                        row[3 * x + c] = bgr[c];
                    break;
                }
    }
}

// A dark card of kCardWidth x kCardHeight with the marks moved by (dx, dy), in blue unless told.
inline CImage drawCard(const std::vector<Mark>& marks, int dx, int dy, const BYTE bgr[3] = nullptr) {
    static const BYTE kBlue[3] = {230, 0, 0};
    CImage img(kCardWidth, kCardHeight, 24);
    img.Set(0);
    paintMarks(img, marks, dx, dy, bgr ? bgr : kBlue);
    return img;
}

// A reference of the image's marks, as a host makes it and the bank reads it back; width 0 when the
// record cannot be read back.
inline CUVImage referenceOf(CImage& uv, const wchar_t* name, int state) {
    CImage planes[3];
    fnQuindle_UV_Segmentation(uv, planes, 0);
    CUVImage made;
    made.m_width = uv.GetWidth(), made.m_height = uv.GetHeight();
    made.m_name = name;
    made.m_state = state;
    made.ImportContours();
    CUVImage back;
    std::FILE* f = std::tmpfile();
    if (f && made.ToFile(f) == 1) {
        std::rewind(f);
        if (back.FromFile(f) != 1)
            back.m_width = 0;
    }
    if (f)
        std::fclose(f);
    return back;
}

} // namespace uvscenes
