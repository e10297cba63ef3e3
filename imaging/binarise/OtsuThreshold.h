// The grey level that best splits an 8-bit image into ink and paper (Otsu's method: the largest variance
// between the two classes of the histogram).
#pragma once

class CImage;

namespace quindle::imaging {

// The first grey of the paper class: pixels below it are ink. 128 for an image that is not 8-bit, is
// empty or has one grey only.
int OtsuThreshold(const CImage& grey);

} // namespace quindle::imaging
