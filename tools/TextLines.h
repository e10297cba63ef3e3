// Text lines of a page or card image through the library's exported segmentation: the host side of
// quindle_segment, kept in headers so that the tests and benchmarks run exactly the tool's sequence.
//
// Each colour plane (or the grey page) is cut at a threshold from its own grey histogram and segmented
// into character chains in buffer 0 of the contour store, sized for the image; column gutters found
// between the chains are stored as rules so that the library's same-line join does not cross them, and
// the chain filters drop what is no text (TextLineFragments.h). Regions holding light print on a darker
// ground, which the library's inversion test finds, are segmented again inverted (TextLineLevels.h). The
// pieces of one line are put together into one box, lines shaped unlike print are dropped, and the lines
// of the several planes are merged into one entry that names the planes it was seen in
// (TextLineAssembly.h).
//
// Speed, one thread (LineFindingBench): 2.2 ms on eurotext (1024 x 800), 36 ms on a composed 300-DPI
// page of two columns (2508 x 3384, 4.3 ns a pixel), 8.6 ms on a 1000 x 631 card front (13.7 ns a pixel:
// three planes); Tesseract's layout analysis alone on the same images takes 45, 543 and 46 ms.
#pragma once

#include "QuindleColour.h"
#include "QuindleContours.h"

#include "CContours.h"
#include "TextLineAssembly.h"
#include "TextLineFragments.h"
#include "TextLineLevels.h"
#include "TextLineStore.h"

#include "CImage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quindle_tools {

// One text line: the colour planes it was seen in (bit 0 the grey page or red, bit 1 green, bit 2 blue),
// its box (inclusive pixels) and the slope of its middle line (dy / dx).
struct TextLine {
    unsigned planes;
    int left, top, right, bottom;
    float slope;
};

// "grey", or the plane names of a colour image joined by '+' ("red+green+blue").
inline std::string planeNames(unsigned planes, bool colour) {
    if (!colour)
        return "grey";
    static const char* const kNames[3] = {"red", "green", "blue"};
    std::string out;
    for (int p = 0; p < 3; ++p)
        if (planes & (1u << p)) {
            if (!out.empty())
                out += '+';
            out += kNames[p];
        }
    return out;
}

namespace text_lines_detail {

// The lines of one 8-bit plane (bit `planes`): the plane at its threshold, and its regions of light
// print inverted.
inline std::vector<Line> planeLines(CImage& plane, int threshold, unsigned planes) {
    const unsigned char t = threshold > 0 ? static_cast<unsigned char>(threshold) : histogramThreshold(plane);
    std::vector<Line> dark;
    const std::vector<Piece> pieces = segmentPlane(plane, t);
    for (const Line& l : assembleLines(pieces, planes, storedGutters(0, 0)))
        if (looksLikeText(l))
            dark.push_back(l);
    std::vector<Line> lines(dark);
    for (const Box& r : lightPrintRegions(plane)) {
        // The region inverted, its threshold from its own histogram, on a canvas of white paper four
        // times as high and wide as the tallest print the region can hold (the location takes glyphs up
        // to a quarter of the image): no more than the region without its margin of a tile above and
        // below, nor than half of it.
        CImage part;
        const RECT box{r.left, r.top, r.right, r.bottom};
        if (!plane.Crop(box, 255, &part))
            continue;
        const RECT all{0, 0, part.GetWidth() - 1, part.GetHeight() - 1};
        part.UnaryOperation(7, all, 0.0f);
        const unsigned char rt =
            threshold > 0 ? static_cast<unsigned char>(255 - threshold) : histogramThreshold(part, true);
        const int tallest =
            std::max(std::min(part.GetHeight() - 2 * kLightTile, part.GetHeight() / 2), kLightTile);
        CImage region(std::max(part.GetWidth(), 4 * tallest), std::max(part.GetHeight(), 4 * tallest), 8);
        region.Set(255);
        for (int y = 0; y < part.GetHeight(); ++y)
            std::copy(part.GetPtrXY(0, y), part.GetPtrXY(0, y) + part.GetWidth(), region.GetPtrXY(0, y));
        const std::vector<Piece> lightPieces = segmentPlane(region, rt, r.left, r.top);
        std::vector<Line> inverted;
        // A line the region's edge cuts (where the edge is not the image's) is only part of one.
        auto cut = [&](const Box& b) {
            return (b.left <= r.left + 1 && r.left > 0) ||
                   (b.right >= r.right - 1 && r.right < plane.GetWidth() - 1) ||
                   (b.top <= r.top + 1 && r.top > 0) ||
                   (b.bottom >= r.bottom - 1 && r.bottom < plane.GetHeight() - 1);
        };
        // Where the plane shows dark print, the light shapes between its strokes are no print of their own.
        auto overDarkPrint = [&](const Line& l) {
            return std::any_of(dark.begin(), dark.end(), [&](const Line& d) { return sameText(d, l); });
        };
        for (const Line& l : assembleLines(lightPieces, planes, storedGutters(r.left, r.top))) {
            if (looksLikeText(l) && !cut(l.box) && !overDarkPrint(l))
                inverted.push_back(l);
        }
        mergeInto(lines, inverted);
    }
    return lines;
}

} // namespace text_lines_detail

// Finds the text lines of an 8-bit image (one grey plane) or a 24-bit image (red, green and blue planes)
// and returns them top to bottom, each once, with the planes it was seen in. threshold 1 to 255 is the
// grey level below which pixels count as ink; 0 takes each plane's own from its grey histogram. img is not
// changed; other depths give no lines. The contour store is sized for the image.
inline std::vector<TextLine> findTextLines(CImage& img, int threshold = 0) {
    using namespace text_lines_detail;
    std::vector<Line> lines;
    const int bits = img.GetBitCount();
    if ((bits != 8 && bits != 24) || img.GetWidth() < 1 || img.GetHeight() < 1)
        return {};
    sizeStore(storeSizeFor(img.GetWidth(), img.GetHeight()));
    if (bits == 8) {
        lines = planeLines(img, threshold, 1u);
    } else {
        CImage band[3];
        Split_Image_RGB(img, band[0], band[1], band[2]);
        for (int b = 0; b < 3; ++b)
            mergeInto(lines, planeLines(band[b], threshold, 1u << b));
    }
    forgetPreviousImage();
    std::vector<TextLine> out;
    for (const Line& l : lines)
        out.push_back({l.planes, l.box.left, l.box.top, l.box.right, l.box.bottom, l.slope});
    std::sort(out.begin(), out.end(), [](const TextLine& a, const TextLine& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return out;
}

// Draws lines found by findTextLines over img: on an 8-bit image each box and its middle line in the
// overlay palette entries (grey levels above 249 are cut first to free them), on a 24-bit image each box
// in the colour of the planes it was seen in (red, green, blue; the mix where it was seen in several).
inline void drawTextLines(CImage& img, const std::vector<TextLine>& lines) {
    auto middle = [](const TextLine& l, int x) {
        const float cx = 0.5f * static_cast<float>(l.left + l.right),
                    cy = 0.5f * static_cast<float>(l.top + l.bottom);
        return static_cast<int>(std::lround(cy + (static_cast<float>(x) - cx) * l.slope));
    };
    if (img.GetBitCount() == 8) {
        img.CropImageTopGrayLevels(249, -1);
        img.SetPaletteColor(253, 0xF04000);
        img.SetPaletteColor(254, 0x0040FF);
        for (const TextLine& l : lines) {
            img.FrameRectangle(l.left, l.top, l.right, l.bottom, 253);
            img.Line(l.left, middle(l, l.left), l.right, middle(l, l.right), 254);
        }
    } else if (img.GetBitCount() == 24) {
        for (const TextLine& l : lines) {
            const DWORD rgb = ((l.planes & 1u) ? 0xFF0000u : 0u) | ((l.planes & 2u) ? 0x00FF00u : 0u) |
                              ((l.planes & 4u) ? 0x0000FFu : 0u);
            img.FrameRectangle(l.left, l.top, l.right, l.bottom, static_cast<int>(rgb));
        }
    }
}

} // namespace quindle_tools
