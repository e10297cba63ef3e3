// The gradient binarisation of an 8-bit image against a level map drawn along its own edge contours,
// shared by the filter interface's and the medical-card pipeline's entry points.
#pragma once

class CImage;

// An 8-bit image binarised in place: its Canny contours go into contour buffer `buffer` (the spot limit
// set to 4000 and the store sized for 4000 spots and 1024 chains), their grey thresholds are drawn into
// a level map (when the histogram shows a hill) that is smoothed, and each pixel darker than its level
// plus 15 becomes 0, every other 255. Other depths are left unchanged.
void BinariseAlongEdgeLevels(CImage& img, int buffer);
