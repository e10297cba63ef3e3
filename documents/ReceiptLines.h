// The receipt line locator's rules that a caller or a test may want on their own.
#pragma once

// Slope above which a receipt is deskewed and searched again (0.0087, half a degree).
constexpr float kReceiptDeskewSlope = 0.0087f;
constexpr float kReceiptDegPerRad = 57.29578f;
// The two receipt grouping factors when no options are given.
constexpr float kDefaultReceiptFactor = 1.5f;

// True when a receipt whose average text slope is slope is rotated once and searched again.
bool ReceiptNeedsDeskew(float slope);
