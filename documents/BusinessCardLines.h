// The business-card line locator's rules that a caller or a test may want on their own.
#pragma once

class CImage;

// True when a horizontal resolution (pixels per metre) is taken as it is: 5,900 to 47,200 (150 to
// 1198 DPI); the locator sets others to 300 DPI.
bool KeepsCardResolution(long pelsPerMeter);
// Glyph scale of a card of that width: 2 below 1501 pixels, else 1.
int CardGlyphScale(int width);
// The address-label texture test: a fine periodic print over more than 50 sampled columns or rows of a
// 24-bit image (other depths: false).
bool NeedToPrepareImage4AddressLabels(CImage& img);
