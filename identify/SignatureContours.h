// The contours that ID signatures are made of: the Canny edge chains of an image in a contour-store
// buffer, each chain that the feature extraction took one symbol. The bank builder runs it on sample
// images and the detection on every colour plane, so both sides compare like with like.
#pragma once

class CImage;

namespace quindle::banks {

// The spot limit and chain capacity the identification runs size the contour store to.
constexpr int kStoreSpots = 4000;
constexpr int kStoreChains = 1024;

// Edges of the 8- or 24-bit image into buffer buf (threshold 5, default kernel, stretch level 95, no
// smoothing, edge following, gradient kind 4).
void ExtractSignatureContours(CImage& image, int buf);

} // namespace quindle::banks
