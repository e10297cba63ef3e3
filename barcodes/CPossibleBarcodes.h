// Barcode section segmentation: on a 1/16-scale reduction of a page or card, where the bars of a symbol
// melt into one dark, nearly grey blob, dark pixels are labelled by a two-threshold scan-line labelling,
// each group is boxed, boxes that are pieces of one symbol are merged, and each box is cut out of the
// full image with a margin and straightened by the group's least-area rectangle.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

#include <algorithm>
#include <utility>
#include <vector>

// One candidate group: its labels (its own first, merged groups' after it) and its inclusive bounding
// rectangle in the reduced image.
struct BARCODE_SECTION {
    std::vector<UINT16> labels;
    RECT rect{0, 0, 0, 0};
};

// A 16-bit label per pixel, rows top-down.
struct BarcodeLabelImage {
    int width = 0, height = 0;
    std::vector<UINT16> labels;
    UINT16 at(int x, int y) const { return labels[static_cast<size_t>(y) * width + x]; }
};

// The pixel tests and geometry of the section segmentation.
class CPossibleBarcodes {
public:
    static constexpr int kStartThreshold = 150; // a group starts only at a pixel this dark
    static constexpr int kJoinThreshold = 170;  // and grows over pixels this dark

    virtual ~CPossibleBarcodes() = default;

    // One byte per pixel: dark at or below threshold. Three: the darkest channel at or below threshold
    // and the other two within 10 of it, so coloured ink is never dark.
    static bool IsDark(const BYTE* p, int bytesPerPixel, int threshold) {
        if (bytesPerPixel == 1)
            return p[0] <= threshold;
        const int m = std::min({p[0], p[1], p[2]});
        return m <= threshold && p[0] - m < 10 && p[1] - m < 10 && p[2] - m < 10;
    }
    // Crops away the rows and columns along the borders of an 8- or 24-bit image that are nearly all
    // (all but 5 pixels) below 75, plus one more row and column at the top left; left and top receive
    // the offsets of the kept part. An image that would vanish is left whole (offsets 0).
    static void TrimDarkBorders(CImage& img, int& left, int& top);
    // Cross product of (a - o) and (b - o).
    static float Cross(const std::pair<float, float>& o, const std::pair<float, float>& a,
                       const std::pair<float, float>& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    }
    // Larger area first: the order of the merges.
    static bool LargerArea(const BARCODE_SECTION& a, const BARCODE_SECTION& b) {
        return area(a.rect) > area(b.rect);
    }
    // The angle in degrees (-90 .. 90) of the least-area rectangle around the pixels of the section's
    // labels, positive for a group turned counter-clockwise on the page; 0 with fewer than two pixels.
    static float SectionOrientation(const BarcodeLabelImage& labels, const BARCODE_SECTION& section);
    // The full-image rectangle of a reduced-image rectangle (trim offsets added, times 16, 70 pixels
    // of margin, clamped to the image); false when it is under 10 pixels on its short side or under
    // 50 on its long side.
    static bool FullImageRect(const RECT& reduced, int offsetX, int offsetY, int width, int height,
                              RECT& out);

private:
    static long long area(const RECT& r) {
        return static_cast<long long>(r.right - r.left) * static_cast<long long>(r.bottom - r.top);
    }
};

// The scan-line labelling over the pixel test of T.
template <class T> class CScanLine {
public:
    static constexpr int kMaxLabels = 65535;

    virtual ~CScanLine() = default;

    // Labels the dark pixels of an 8- or 24-bit image: a group starts at a pixel passing the start
    // threshold and grows over 8-connected pixels passing the join threshold; every pixel ends with the
    // smallest label of its group. With collect the sections are built, in the order their first pixel
    // comes in a row scan. Returns the number of groups; 0 for another depth, and 0 with a trace when
    // more than 65,535 labels would be needed.
    int Scan(const CImage& img, BarcodeLabelImage& out, int joinThreshold, int startThreshold, bool collect);

    T m_test;
    std::vector<std::pair<UINT16, UINT16>> m_pairs; // equivalent labels, smaller first
    std::vector<BARCODE_SECTION> m_sections;
    std::vector<float> m_orientations;
};

// The sections of an 8- or 24-bit page or card image where barcodes may lie, each cut out of the image
// with a 70-pixel margin (in the image's depth) and straightened when its group is turned by more than
// 2 degrees, appended to sections largest first. Returns the number of groups the labelling found (the
// sections appended may be fewer); 0 for other depths. 0.33 ms for the 1000 x 631 card back with two
// symbols pasted, of which the pyramid is 0.19 ms (four cv::pyrDown: 0.18 ms; BarcodeDetectBench).
int GetPossibleBarcodesSections(CImage& image, std::vector<CImage>& sections);
