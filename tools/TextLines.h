// Text lines of a page or card image through the library's exported segmentation: the host side of
// quindle_segment, kept in a header so that the tests run exactly the tool's sequence.
#pragma once

#include "QuindleColour.h"
#include "QuindleContours.h"

#include "contours/CContours.h"

#include "CImage.h"

#include <algorithm>
#include <vector>

namespace quindle_tools {

// One text line: the colour plane it was found in (0 the grey page or red, 1 green, 2 blue), its box
// (inclusive pixels) and the slope of its middle line (dy / dx).
struct TextLine {
    int plane;
    int left, top, right, bottom;
    float slope;
};

// The same-line join of the identification and edge-filter pipelines: up to four rounds while chains
// are joined, with a gap of up to 2.5 line heights and 70 % band overlap, each round followed by the
// cancelling of chains that lie inside others.
inline void joinLinePieces(int buf) {
    for (int round = 0; round < 4 && mainContours.ConnectChains_OfSameLine(buf, 1, 2.5f, 0.7f); ++round)
        mainContours.Cancel_Internal_Chains_Enhanced(buf, false);
}

// The join reads the stored rules, the delimiter candidates and the frame chains of buffers 0 to 2; an
// earlier image's must not keep the lines of this one apart (or join them across a comma that was there).
inline void forgetPreviousImage() {
    for (int b = 0; b < 3; ++b) {
        mainContours.Clear_V_Lines(b);
        GetDelimiters(b).RemoveAll();
        mainContours.nChains[b] = 0;
        mainContours.firstChain[b] = 0;
    }
}

// Segments an 8-bit image as one grey plane into buffer 0, or a 24-bit image per colour plane (red,
// green, blue into buffers 0, 1, 2), at grey level threshold, and returns the valid text lines of those
// buffers ordered by plane, then top to bottom. The character location ends a chain at a gap wider than
// a glyph is high (after a full stop, at a double space), so the pieces of one line are joined here.
// img is not changed; other depths give no lines.
inline std::vector<TextLine> findTextLines(CImage& img, unsigned char threshold) {
    forgetPreviousImage();
    std::vector<TextLine> lines;
    int planes = 0;
    if (img.GetBitCount() == 8) {
        Image_Segmentation_Col(img, 0, threshold);
        planes = 1;
    } else if (img.GetBitCount() == 24) {
        CImage band[3];
        Split_Image_RGB(img, band[0], band[1], band[2]);
        for (int b = 0; b < 3; ++b)
            Image_Segmentation_Col(band[b], b, threshold);
        planes = 3;
    }
    for (int b = 0; b < planes; ++b) {
        joinLinePieces(b);
        const CHAIN_INFO* chains = mainContours.pChains[b];
        if (!chains)
            continue;
        for (int i = std::max(mainContours.firstChain[b], 0); i < mainContours.nChains[b]; ++i) {
            const CHAIN_INFO& c = chains[i];
            if (c.Sel == 1 && c.Stat == 1)
                lines.push_back({b, c.Left, c.Top, c.Right, c.Bottom, c.Slope});
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const TextLine& a, const TextLine& b) {
        return a.plane != b.plane ? a.plane < b.plane : a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return lines;
}

// Draws the lines found by findTextLines over img: on an 8-bit image the box of each line and its top
// and bottom lines (grey levels above 249 are cut first to free the palette entries the drawing
// takes), on a 24-bit image the boxes in the colour of their plane.
inline void drawTextLines(CImage& img) {
    if (img.GetBitCount() == 8) {
        img.CropImageTopGrayLevels(249, -1);
        Draw_Segmentation_Res(img, 0, -1);
    } else if (img.GetBitCount() == 24) {
        Draw_Segmentation_Res(img, 0, 0);
    }
}

} // namespace quindle_tools
