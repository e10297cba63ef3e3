// The possible barcode sections of a page or card: the groups of dark pixels of the image's 1/16-scale
// Gaussian level, merged where they are pieces of one symbol, cut out of the full image and turned
// upright.
#include "barcodes/CPossibleBarcodes.h"

#include "CPyramid.h"
#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPyramidLevels = 5; // level 4: 1/16 of the width and the height
constexpr int kSectionInflate = 4;
constexpr int kSameSide = 2;            // pixels by which merged boxes' common sides may differ
constexpr float kStraightEnough = 2.0f; // degrees of tilt left as it is

double millis(const CStopWatch& w) {
    return w.ElapsedMicro() / 1000.0;
}

// Boxes that overlap on nearly a whole side (their common width or height within 2 pixels of both):
// two halves of one symbol.
bool pieceOfOneSymbol(const RECT& a, const RECT& b) {
    RECT common;
    if (!::IntersectRect(&common, &a, &b))
        return false;
    const LONG w = common.right - common.left, h = common.bottom - common.top;
    const auto near = [](LONG v, LONG ref) { return std::abs(v - ref) <= kSameSide; };
    return (near(w, a.right - a.left) && near(w, b.right - b.left)) ||
           (near(h, a.bottom - a.top) && near(h, b.bottom - b.top));
}

} // namespace

int GetPossibleBarcodesSections(CImage& image, std::vector<CImage>& sections) {
    CPyramid pyramid(kPyramidLevels, image);
    if (pyramid.GetLevels() < kPyramidLevels || !pyramid.MakeGaussian())
        return 0;
    CImage level = pyramid[kPyramidLevels - 1];
    if (level.GetBitCount() != 8 && level.GetBitCount() != 24)
        return 0;
    CStopWatch watch;

    int offsetX = 0, offsetY = 0;
    CPossibleBarcodes::TrimDarkBorders(level, offsetX, offsetY);

    CScanLine<CPossibleBarcodes> scan;
    BarcodeLabelImage labels;
    const int groups =
        scan.Scan(level, labels, CPossibleBarcodes::kJoinThreshold, CPossibleBarcodes::kStartThreshold, true);
    if (groups <= 0)
        return 0;
    Trace("Segmentation time: %f\n", millis(watch));
    CStopWatch orientWatch;

    std::vector<BARCODE_SECTION> found = scan.m_sections;
    for (BARCODE_SECTION& s : found)
        ::InflateRect(&s.rect, kSectionInflate, kSectionInflate);
    std::stable_sort(found.begin(), found.end(), CPossibleBarcodes::LargerArea);

    for (size_t i = 0; i < found.size(); ++i)
        for (size_t j = i + 1; j < found.size();) {
            if (!pieceOfOneSymbol(found[i].rect, found[j].rect)) {
                ++j;
                continue;
            }
            RECT both;
            ::UnionRect(&both, &found[i].rect, &found[j].rect);
            found[i].rect = both;
            found[i].labels.insert(found[i].labels.end(), found[j].labels.begin(), found[j].labels.end());
            found.erase(found.begin() + static_cast<std::ptrdiff_t>(j));
        }

    const int w = image.GetWidth(), h = image.GetHeight();
    for (const BARCODE_SECTION& s : found) {
        RECT full;
        if (!CPossibleBarcodes::FullImageRect(s.rect, offsetX, offsetY, w, h, full))
            continue;
        CImage crop;
        if (!image.Crop(full, 0, &crop))
            continue;
        const float angle = CPossibleBarcodes::SectionOrientation(labels, s);
        if (std::fabs(angle) > kStraightEnough)
            crop.Rotate(-angle);
        sections.push_back(std::move(crop));
    }
    Trace("Found all groups orientation at %f\n", millis(orientWatch));
    return groups;
}
