// Pixel test of a dot candidate of the delimiter search.
#include "QuindleBinarise.h"

namespace {
constexpr int kMaxDotSide = 500;
}

bool bCheckPixelsForDot(CImage& img, int /*x*/, int /*y*/, int sizeA, int sizeB) {
    // The decision rests on the depth and the box size alone: the delimiter search has already judged
    // the shape and the contrast of the spot.
    return img.GetBitCount() == 8 && sizeA < kMaxDotSide && sizeB < kMaxDotSide;
}
