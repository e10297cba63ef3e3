// Flags of the medical-card pipeline read by the settings getters.
#pragma once

// Set by the medical-card line locator when it shrank a large card image before locating its lines;
// false at load (and while no medical-card pipeline has run).
extern bool g_bMedicalNeedScaleDown;
// Set by the medical-card line locator when it doubled a small card image before locating its lines (the
// read-once text builders then halve the boxes they write); false at load.
extern bool g_bMedicalImageZoomed;
